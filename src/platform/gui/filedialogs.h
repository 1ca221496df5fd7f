#pragma once

#include "platform/gui/scopedinstall.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace gui {

/// What a file dialog is opened with. `filter` is written as the application writes it,
/// "Description|*.ext;*.ext2|Description 2|*.x"; a text without "|" is taken as a Qt filter.
struct FileDialog
{
    QString title;
    QString filter;
    QString directory;
    QString fileName;      ///< preset name (save dialog)
    QString defaultSuffix; ///< added to a name typed without one; a leading "." is allowed
};

/// "Any file|*.*" → "Any file (*)": the application's filter form in Qt's; "*.*" means every file,
/// as it does on the system the filters were written for.
QString qtFileFilter(const QString &filter);

/// File and folder dialogs. Windows reach them through `files()` so that a test scripts the answers.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;

    /// The chosen file, nullopt when cancelled.
    virtual std::optional<QString> openFile(QWidget *parent, const FileDialog &dialog) = 0;
    /// The chosen files in the dialog's order; empty when cancelled.
    virtual QStringList openFiles(QWidget *parent, const FileDialog &dialog) = 0;
    /// The chosen path (an existing file is not asked about), nullopt when cancelled.
    virtual std::optional<QString> saveFile(QWidget *parent, const FileDialog &dialog) = 0;
    /// The chosen folder (title and directory are used), nullopt when cancelled.
    virtual std::optional<QString> folder(QWidget *parent, const FileDialog &dialog) = 0;
};

/// The installed implementation: the QFileDialog one unless a test installed a fake.
FileDialogs &files();
/// Makes `impl` (not owned; null: the real one) the answer of `files()`; returns the previous one.
FileDialogs *installFiles(FileDialogs *impl);
using ScopedFiles = ScopedInstall<FileDialogs, &installFiles>;

} // namespace gui
