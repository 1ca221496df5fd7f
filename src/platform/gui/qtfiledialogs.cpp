#include "platform/gui/qtfiledialogs.h"

#include <QFileDialog>

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

QStringList run(QWidget *parent, const FileDialog &d, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dlg(parent, d.title, d.directory);
    dlg.setFileMode(mode);
    dlg.setAcceptMode(accept);
    if (mode == QFileDialog::Directory) {
        dlg.setOption(QFileDialog::ShowDirsOnly);
    } else if (!d.filter.isEmpty()) {
        dlg.setNameFilter(qtFileFilter(d.filter));
    }
    // The callers replace an existing file on purpose.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    QString suffix = d.defaultSuffix;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dlg.setDefaultSuffix(suffix);
    if (!d.fileName.isEmpty())
        dlg.selectFile(d.fileName);
    dlg.setLabelText(QFileDialog::Reject, u"Отмена"_s);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

std::optional<QString> first(const QStringList &chosen)
{
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front();
}

} // namespace

std::optional<QString> QtFileDialogs::openFile(QWidget *parent, const FileDialog &dialog)
{
    return first(run(parent, dialog, QFileDialog::ExistingFile, QFileDialog::AcceptOpen));
}

QStringList QtFileDialogs::openFiles(QWidget *parent, const FileDialog &dialog)
{
    return run(parent, dialog, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

std::optional<QString> QtFileDialogs::saveFile(QWidget *parent, const FileDialog &dialog)
{
    return first(run(parent, dialog, QFileDialog::AnyFile, QFileDialog::AcceptSave));
}

std::optional<QString> QtFileDialogs::folder(QWidget *parent, const FileDialog &dialog)
{
    return first(run(parent, dialog, QFileDialog::Directory, QFileDialog::AcceptOpen));
}

} // namespace gui
