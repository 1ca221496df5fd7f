/*
 * Every dialog call is recorded in shown() and then consumes the front of one shared FIFO of
 * scripted answers, whatever the dialog's kind. An answer is a list of paths, and an empty list
 * means cancelled. The one-path dialogs turn anything but exactly one path into nullopt, so
 * answer("") yields an empty string rather than a cancel.
 */
#include "platform/gui/fakefiledialogs.h"

#include "platform/gui/fakemisuse.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace gui {

std::optional<QString> FakeFileDialogs::openFile(QWidget *, const FileDialog &dialog)
{
    return single(Kind::OpenFile, dialog);
}

QStringList FakeFileDialogs::openFiles(QWidget *, const FileDialog &dialog)
{
    return next(Kind::OpenFiles, dialog);
}

std::optional<QString> FakeFileDialogs::saveFile(QWidget *, const FileDialog &dialog)
{
    return single(Kind::SaveFile, dialog);
}

std::optional<QString> FakeFileDialogs::folder(QWidget *, const FileDialog &dialog)
{
    return single(Kind::Folder, dialog);
}

void FakeFileDialogs::answer(const QString &path)
{
    m_answers.push_back({path});
}

void FakeFileDialogs::answer(QStringList paths)
{
    m_answers.push_back(std::move(paths));
}

void FakeFileDialogs::cancel()
{
    m_answers.emplace_back();
}

void FakeFileDialogs::clear()
{
    m_shown.clear();
    m_answers.clear();
}

// The request is recorded before the script is checked, so an unscripted dialog still appears in
// shown().
QStringList FakeFileDialogs::next(Kind kind, const FileDialog &dialog)
{
    m_shown.push_back({kind, dialog});
    if (m_answers.empty()) {
        reportFakeMisuse(u"Unexpected file dialog (no answer scripted): \"%1\""_s.arg(dialog.title));
        return {};
    }
    QStringList answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

std::optional<QString> FakeFileDialogs::single(Kind kind, const FileDialog &dialog)
{
    const QStringList chosen = next(kind, dialog);
    // A queued list of two paths reports misuse and returns nullopt; an empty list from cancel()
    // returns nullopt without a report.
    if (chosen.size() > 1)
        reportFakeMisuse(u"Several files scripted for the one-file dialog \"%1\""_s.arg(dialog.title));
    if (chosen.size() != 1)
        return std::nullopt;
    return chosen.front();
}

} // namespace gui
