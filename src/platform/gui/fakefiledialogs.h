#pragma once

#include "platform/gui/filedialogs.h"

#include <deque>
#include <vector>

namespace gui {

/// Records every file dialog and answers from a script; a dialog with nothing scripted is reported
/// through `reportFakeMisuse` and counts as cancelled, as does a script of several files for a
/// dialog that takes one.
class FakeFileDialogs final : public FileDialogs
{
public:
    enum class Kind { OpenFile, OpenFiles, SaveFile, Folder };
    struct Request
    {
        Kind kind = Kind::OpenFile;
        FileDialog dialog;
    };

    std::optional<QString> openFile(QWidget *parent, const FileDialog &dialog) override;
    QStringList openFiles(QWidget *parent, const FileDialog &dialog) override;
    std::optional<QString> saveFile(QWidget *parent, const FileDialog &dialog) override;
    std::optional<QString> folder(QWidget *parent, const FileDialog &dialog) override;

    /// Queues the path the next dialog returns.
    void answer(const QString &path);
    /// Queues the files the next (multiple-choice) open dialog returns.
    void answer(QStringList paths);
    /// Queues a cancelled dialog.
    void cancel();
    std::size_t pendingAnswers() const { return m_answers.size(); }

    const std::vector<Request> &shown() const { return m_shown; }
    void clear();

private:
    QStringList next(Kind kind, const FileDialog &dialog);
    std::optional<QString> single(Kind kind, const FileDialog &dialog);

    std::vector<Request> m_shown;
    std::deque<QStringList> m_answers;
};

} // namespace gui
