/*
 * Implements the file dialogs with one QFileDialog run per call; each method picks a file mode and
 * an accept mode, and the one-path methods return the first path chosen.
 */
#pragma once

#include "platform/gui/filedialogs.h"

namespace gui {

/// File dialogs on QFileDialog.
class QtFileDialogs final : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget *parent, const FileDialog &dialog) override;
    QStringList openFiles(QWidget *parent, const FileDialog &dialog) override;
    std::optional<QString> saveFile(QWidget *parent, const FileDialog &dialog) override;
    std::optional<QString> folder(QWidget *parent, const FileDialog &dialog) override;
};

} // namespace gui
