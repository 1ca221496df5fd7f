#include "platform/gui/qtfiledialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTimer>
#include <QTreeView>

#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

/// "2,93 КБ": a size in the program's language. The file system model writes sizes in the system locale,
/// whose units stay English ("KiB") also in Russian.
QString sizeText(qint64 bytes)
{
    static const QString units[] = {u"КБ"_s, u"МБ"_s, u"ГБ"_s, u"ТБ"_s};
    if (bytes < 1024)
        return u"%1 байт"_s.arg(bytes);
    double value = double(bytes) / 1024;
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return QLocale().toString(value, 'f', 2) + u' ' + units[unit];
}

/// The file list with the sizes of its files in the program's language.
class LocalSizes final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        constexpr int kSizeColumn = 1;
        if (role == Qt::DisplayRole && index.column() == kSizeColumn) {
            const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
            const QModelIndex source = mapToSource(index);
            if (files && !files->isDir(source))
                return sizeText(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

/// The detail columns (size, type, date) as wide as their texts; the name takes the rest. Set once the
/// dialog shows, after it has restored the header it saved last time.
void fitDetailColumns(QFileDialog &dlg)
{
    auto *view = dlg.findChild<QTreeView *>(u"treeView"_s);
    if (!view)
        return;
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QStringList run(QWidget *parent, const FileDialog &d, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dlg(parent, d.title, d.directory);
    dlg.setProxyModel(new LocalSizes(&dlg));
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
    QTimer::singleShot(0, &dlg, [&dlg] { fitDetailColumns(dlg); });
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
