// Folder operations of the tree reference book: loading the tree, create, rename, copy, delete, and
// moving a grid row dropped on a folder.
#include "ui/frmtreehb.h"

#include "controls/vemrarxdbgrid.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/readonlyquery.h"
#include "platform/gui/boundary.h"
#include "platform/gui/imagelist.h"
#include "platform/gui/messageboxes.h"
#include "ui/framdbimg.h"
#include "ui/refbookicons.h"
#include "ui/treehbbusy.h"

#include <QAbstractItemDelegate>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TDataSetState;

namespace {

// acceptsDrag also requires the payload to be this window's own address, so only a row dragged
// from this same window can be dropped.
const QString kRowMime = u"application/x-gmr-treehb-row"_s;
constexpr int kNameRole = Qt::UserRole + 2; // the stored name of a node, to tell a real rename

// Table and field names are wrapped in brackets wherever they are pasted into SQL text.
QString bracket(const QString &name)
{
    return u'[' + name + u']';
}

// A null, invalid or non-numeric value reads as 0, so a folder with no parent value lands under
// the root, which has key 0.
int keyOf(const QVariant &value)
{
    bool ok = false;
    const int key = value.toInt(&ok);
    return value.isValid() && ok ? key : 0;
}

} // namespace

// Opens a fresh read-only query on the book's connection; the caller owns it, and it goes when the
// pointer is dropped.
std::unique_ptr<dataset::TReadOnlyQuery> TfrmTreeHB::openQuery(const QString &sql) const
{
    auto query = std::make_unique<dataset::TReadOnlyQuery>(u"qrTreeHBFld"_s);
    query->SetConnection(m_call.Conn);
    query->SQL = QStringList{sql};
    query->Open();
    return query;
}

// ---- loading ----

void TfrmTreeHB::LoadTree()
{
    // The signal blocker keeps clearing and rebuilding the tree from firing selection handlers.
    const TreeHBBusy busy(*this, *m_ds, m_busyCount);
    const QSignalBlocker quiet(tv);
    tv->clear();

    // One query for every folder; the tree is built in memory: each folder under its parent, siblings in
    // name order as the database compares names (letter case folded), at most kMaxDepth levels below the
    // root.
    struct Folder
    {
        int key;
        QString name;
        bool cls;
    };
    // Maps each parent key to its folders; top-level folders sit under key 0.
    QHash<int, std::vector<Folder>> children;
    {
        QStringList columns{bracket(m_call.KeyField), bracket(m_call.UpField), bracket(m_call.NameField)};
        if (!m_call.ClassField.isEmpty())
            columns << bracket(m_call.ClassField);
        m_query->Close();
        m_query->SQL = QStringList{u"SELECT %1 FROM %2 WHERE %3 > 0"_s.arg(
            columns.join(u", "_s), bracket(m_call.TableName), bracket(m_call.FolderField))};
        m_query->Open();
        const dataset::TField &key = m_query->FieldByName(m_call.KeyField);
        const dataset::TField &up = m_query->FieldByName(m_call.UpField);
        const dataset::TField &name = m_query->FieldByName(m_call.NameField);
        // A folder counts as a class folder when its class value is negative; without a class
        // field no folder does.
        const dataset::TField *cls = m_call.ClassField.isEmpty() ? nullptr : &m_query->FieldByName(m_call.ClassField);
        // Rows are numbered from 1, and the record scope puts the query on each row for the body.
        for (int row = 1, n = m_query->FetchAllAndCount(); row <= n; ++row) {
            const TDataSet::TRecordScope scope(*m_query, row);
            children[keyOf(up.Value())].push_back(
                {keyOf(key.Value()), name.AsString(), cls && keyOf(cls->Value()) < 0});
        }
        m_query->Close();
    }
    for (std::vector<Folder> &list : children) {
        // stable_sort keeps the database's order among names that are equal when letter case is
        // ignored.
        std::stable_sort(list.begin(), list.end(), [](const Folder &a, const Folder &b) {
            return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
        });
    }

    // Built away from the view, so the view hears of the whole tree once.
    auto *root = new QTreeWidgetItem;
    root->setText(0, u"Все"_s);
    // The root is not a row: it carries key 0 and the class flag.
    root->setData(0, Qt::UserRole, 0);
    root->setData(0, Qt::UserRole + 1, true);
    root->setData(0, kNameRole, root->text(0));
    root->setIcon(0, refbookicons::TreeIcon(refbookicons::imgClassOpen));
    // Only folders whose parent chain reaches key 0 are shown, and the recursion stops kMaxDepth
    // levels below the root.
    const std::function<void(QTreeWidgetItem *, int, int)> addChildren = [&](QTreeWidgetItem *node, int key,
                                                                             int depth) {
        if (depth >= kMaxDepth)
            return;
        const auto found = children.constFind(key);
        if (found == children.constEnd())
            return;
        for (const Folder &f : *found) {
            QTreeWidgetItem *child = addNode(node, f.name, f.key, f.cls);
            child->setData(0, kNameRole, f.name);
            addChildren(child, f.key, depth + 1);
        }
    };
    addChildren(root, 0, 0);
    // The tree is added to the view only once it is complete.
    tv->addTopLevelItem(root);
    root->setExpanded(true);
    tv->setCurrentItem(root);
}

// ---- the tree's menu ----

void TfrmTreeHB::pmtvPopup()
{
    // With no current node, all four items are disabled and their texts carry no name.
    QTreeWidgetItem *node = tv->currentItem();
    if (!node) {
        miNewNode->setText(u"Создать папку."_s);
        miRenNode->setText(u"Переименовать."_s);
        miDelNode->setText(u"Удалить..."_s);
        miCopyNode->setText(u"Создать копию папки <%1>..."_s.arg(QString()));
        for (QAction *a : {miNewNode, miRenNode, miDelNode, miCopyNode})
            a->setEnabled(false);
        return;
    }
    const QString text = node->text(0);
    miNewNode->setText(u"Создать папку вложенную в <%1>"_s.arg(text));
    miRenNode->setText(u"Переименовать <%1>"_s.arg(text));
    miDelNode->setText(u"Удалить <%1>..."_s.arg(text));
    miCopyNode->setText(u"Создать копию папки <%1>..."_s.arg(text));
    miNewNode->setEnabled(editable());
    // The root can receive new folders, but it has no row to rename, delete or copy.
    const bool isRoot = node->parent() == nullptr;
    miRenNode->setEnabled(!isRoot && editable());
    miDelNode->setEnabled(!isRoot && editable());
    miCopyNode->setEnabled(!isRoot && editable() && m_folderCopyAllowed);
}

void TfrmTreeHB::miNewNodeClick()
{
    if (!editable())
        return;
    // Without a current node the new folder goes under the root.
    QTreeWidgetItem *parent = tv->currentItem() ? tv->currentItem() : tv->topLevelItem(0);
    QTreeWidgetItem *item = nullptr;
    {
        // If the insert cannot be posted, tvNodeAdded deletes the item and throws dataset::Abort,
        // so the selection and the rename are skipped.
        const QSignalBlocker quiet(tv);
        item = addNode(parent, u"Новый"_s, 0, false);
        tvNodeAdded(item);
    }
    selectNode(item);
    // The in-place editor opens at once so the user can replace "Новый"; the rename is saved by
    // tvEdited.
    miRenNodeClick();
}

void TfrmTreeHB::miRenNodeClick()
{
    QTreeWidgetItem *item = tv->currentItem();
    if (!item || !item->parent() || !editable())
        return;
    // An item becomes editable only on request, and m_editItem marks the single edit tvEdited
    // should save.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_editItem = item;
    tv->editItem(item, 0);
}

void TfrmTreeHB::tvNodeAdded(QTreeWidgetItem *item)
{
    const TreeHBBusy busy(*this, *m_ds, m_busyCount);
    // Filtering is switched off so the current folder's filter does not hide the inserted row.
    m_ds->SetFiltered(false); // the next folder selection filters again
    {
        // The pass flag is raised only for the insert and restored afterwards, so the hooks treat
        // this insert as the window's own.
        const TreeHBPass pass(m_passAfterInsert);
        m_ds->Insert();
    }
    m_ds->FieldByName(m_call.NameField).SetAsString(item->text(0));
    m_ds->FieldByName(m_call.FolderField).SetAsInteger(1);
    // The parent key comes from the tree item; a folder under the root gets 0.
    m_ds->FieldByName(m_call.UpField).SetAsInteger(nodeKey(item->parent()));
    bool posted = false;
    {
        const TreeHBPass pass(m_passBeforePost);
        posted = m_ds->Post();
    }
    if (!posted) {
        delete item;
        throw dataset::Abort(); // the dataset has reported why
    }
    // The key is read after the post, so the node carries the posted row's key.
    item->setData(0, Qt::UserRole, m_ds->FieldByName(m_call.KeyField).AsInteger());
    item->setData(0, kNameRole, item->text(0));
    if (!m_call.ClassField.isEmpty()) {
        const bool cls = keyOf(m_ds->FieldByName(m_call.ClassField).Value()) < 0;
        item->setData(0, Qt::UserRole + 1, cls);
    }
}

void TfrmTreeHB::tvEdited(QTreeWidgetItem *item)
{
    // Only the item opened by miRenNodeClick is saved; any other item change that arrives here is
    // ignored.
    if (item != m_editItem)
        return;
    m_editItem = nullptr;
    const QString name = item->text(0);
    // The stored name is kept in kNameRole, so an edit that leaves the text unchanged runs no
    // UPDATE.
    if (name == item->data(0, kNameRole).toString())
        return;
    const TreeHBBusy busy(*this, *m_ds, m_busyCount);
    dataset::TQuery update(u"qrTreeHBRen"_s);
    update.SetConnection(m_call.Conn);
    // The new name is passed as a parameter, while the key is a number written into the text.
    update.SQL = QStringList{
        u"UPDATE %1 SET %2 = :pNm WHERE %3 = %4 ;"_s.arg(bracket(m_call.TableName), bracket(m_call.NameField),
                                                         bracket(m_call.KeyField), QString::number(nodeKey(item)))};
    update.ParamByName(u"pNm"_s).SetAsString(name);
    update.ExecSQL();
    item->setData(0, kNameRole, name);
    item->setToolTip(0, name);
    // The dataset is refreshed so the grid shows the new name.
    m_ds->Refresh();
    m_changed = true;
}

void TfrmTreeHB::miCopyNodeClick()
{
    QTreeWidgetItem *node = tv->currentItem();
    if (!node || !node->parent() || !editable() || !m_folderCopyAllowed)
        return;
    if (!gui::boxes().confirm(this, u"Копировать папку <%1> и ее содержимое?"_s.arg(node->text(0))))
        return;
    const TreeHBBusy busy(*this, *m_ds, m_busyCount);
    {
        const QSignalBlocker quiet(tv);
        // Depth 1 marks the top copy, the only one whose name gets the copy suffix.
        copyFolder(nodeKey(node), node->text(0), node->parent(), node, 1);
    }
    m_ds->Refresh();
    applyFolderFilter(false);
}

QTreeWidgetItem *TfrmTreeHB::copyFolder(int sourceKey, const QString &name, QTreeWidgetItem *parent,
                                        QTreeWidgetItem *sibling, int depth)
{
    // Nothing deeper than kMaxDepth is copied, matching how deep the tree is shown.
    if (!parent || depth > kMaxDepth)
        return nullptr;
    // Only the top copy is renamed: "Кольца" becomes "Кольца(копия)", while nested folders keep
    // their names.
    const QString copyName = depth == 1 ? name + u"("_s + u"копия"_s + u")"_s : name;
    // At the top the sibling is the source node, so the copy sits beside it; below that, the
    // sibling is null or a previous copy under the same parent, so the child goes under `copy`.
    QTreeWidgetItem *under = sibling && sibling->parent() ? sibling->parent() : parent;
    QTreeWidgetItem *copy = addNode(under, copyName, 0, false);
    // A failed post throws dataset::Abort, which ends the whole copy.
    tvNodeAdded(copy);
    const int copyKey = nodeKey(copy);

    const auto children = openQuery(u"SELECT * FROM %1 WHERE %2 = %3 ORDER BY %4"_s.arg(
        bracket(m_call.TableName), bracket(m_call.UpField), QString::number(sourceKey), bracket(m_call.NameField)));
    dataset::TQuery target(u"qrTreeHBCopy"_s);
    target.SetConnection(m_call.Conn);
    target.SQL = QStringList{
        u"SELECT * FROM %1 WHERE %2 = 0"_s.arg(bracket(m_call.TableName), bracket(m_call.KeyField))};
    // The target query is opened only to append rows through it.
    target.Open();

    QTreeWidgetItem *lastSub = nullptr;
    for (int row = 1, n = children->FetchAllAndCount(); row <= n; ++row) {
        children->SetRecNo(row);
        const int childKey = keyOf(children->FieldByName(m_call.KeyField).Value());
        // A row with folder field 0 is an element and is copied field by field; a folder row is
        // copied by recursion.
        if (keyOf(children->FieldByName(m_call.FolderField).Value()) == 0) {
            target.Append();
            for (int f = 0; f < children->FieldCount(); ++f) {
                const dataset::TField &from = children->Fields(f);
                // Non-data fields and the key are skipped, so the new row gets its own key; the
                // parent field is pointed at the copy.
                if (from.FieldKind() != dataset::TFieldKind::fkData
                    || from.FieldName().compare(m_call.KeyField, Qt::CaseInsensitive) == 0)
                    continue;
                dataset::TField *to = target.FindField(from.FieldName());
                if (!to)
                    continue;
                if (from.FieldName().compare(m_call.UpField, Qt::CaseInsensitive) == 0)
                    to->SetAsInteger(copyKey);
                else
                    to->SetValue(from.Value());
            }
            target.Post();
            // In file mode a picture's file name comes from the row key, so the file is copied
            // under the new key. The old target file is removed first because QFile::copy does not
            // overwrite.
            if (framImg->Mode() == TframDBImg::TMode::File) {
                const QString from = framImg->ImgFileName(childKey);
                const QString to = framImg->ImgFileName(keyOf(target.FieldByName(m_call.KeyField).Value()));
                // A picture that cannot be copied is left out; the element is copied all the same.
                if (QFile::exists(from)) {
                    QFile::remove(to);
                    QFile::copy(from, to);
                }
            }
        } else {
            // The previous sub-copy is passed as the sibling, so each new sub-copy goes under the
            // same parent copy.
            lastSub = copyFolder(childKey, children->FieldByName(m_call.NameField).AsString(), copy, lastSub,
                                 depth + 1);
        }
    }
    return copy;
}

void TfrmTreeHB::miDelNodeClick()
{
    QTreeWidgetItem *node = tv->currentItem();
    if (!node || !node->parent() || !editable())
        return;
    // A pending edit is posted first, so the count reads the stored rows.
    if (m_ds->State() != TDataSetState::dsBrowse)
        m_ds->Post();
    const int key = nodeKey(node);
    // Any row whose parent is this folder, folder or element, stops the delete.
    const auto count = openQuery(u"SELECT Count(%1) AS Cnt FROM %2 WHERE %3 = %4"_s.arg(
        bracket(m_call.KeyField), bracket(m_call.TableName), bracket(m_call.UpField), QString::number(key)));
    if (count->FieldByName(u"Cnt"_s).AsInteger() > 0) {
        gui::boxes().information(this, u"Невозможно удалить <%1>. Имеются вложенные элементы."_s.arg(node->text(0)));
        return;
    }
    if (!gui::boxes().confirm(this, u"Удалить <%1>."_s.arg(node->text(0))))
        return;
    const TreeHBBusy busy(*this, *m_ds, m_busyCount);
    // The parent is selected first; the row is then found by key, and if it cannot be found
    // nothing is deleted.
    selectNode(node->parent());
    applyFolderFilter(false);
    if (!m_ds->Locate(m_call.KeyField, key))
        return;
    bool deleted = false;
    {
        const TreeHBPass pass(m_passBeforeDelete);
        deleted = m_ds->Delete();
    }
    // The node is removed only after its row has been deleted.
    if (deleted)
        delete node;
}

// ---- moving a row by drag and drop ----

bool TfrmTreeHB::acceptsDrag(const QMimeData *mime) const
{
    return mime && mime->data(kRowMime) == QByteArray::number(quintptr(this));
}

void TfrmTreeHB::tvDragDrop(QTreeWidgetItem *target)
{
    // Nothing happens unless the add button is enabled and there is a current row to move.
    if (!btAdd->isEnabled() || !m_ds || !m_ds->Active() || m_ds->IsEmpty() || !target)
        return;
    if (!m_call.ClassField.isEmpty() && keyOf(m_ds->FieldByName(m_call.ClassField).Value()) < 0)
        return; // class folders stay where they are
    const int targetKey = nodeKey(target);
    const int rowKey = keyOf(m_ds->FieldByName(m_call.KeyField).Value());
    // Dropping a row on the folder it already sits in does nothing.
    if (keyOf(m_ds->FieldByName(m_call.UpField).Value()) == targetKey)
        return;
    const bool folder = keyOf(m_ds->FieldByName(m_call.FolderField).Value()) != 0;
    if (rowKey == targetKey) {
        gui::boxes().information(this, u"Нельзя переместить папку саму в себя."_s);
        return;
    }
    // A folder dropped into its own subtree would cut the subtree off the tree.
    for (const QTreeWidgetItem *up = target->parent(); folder && up; up = up->parent()) {
        if (nodeKey(up) == rowKey) {
            gui::boxes().information(this, u"Нельзя переместить папку во вложенную в неё папку."_s);
            return;
        }
    }

    const TreeHBBusy busy(*this, *m_ds, m_busyCount);
    // Filtering is switched off for the edit, and the bookmark brings back the same row; the old
    // filter state is restored on every way out.
    const bool filtered = m_ds->Filtered();
    const dataset::TBookmark row = m_ds->GetBookmark();
    m_ds->SetFiltered(false);
    m_ds->GotoBookmark(row);
    {
        const TreeHBPass passEdit(m_passBeforeEdit);
        const TreeHBPass passPost(m_passBeforePost);
        m_ds->Edit();
        m_ds->FieldByName(m_call.UpField).SetAsInteger(targetKey);
        // A failed post restores the filter and leaves the tree as it was.
        if (!m_ds->Post()) {
            m_ds->SetFiltered(filtered);
            return;
        }
    }
    if (folder && !m_call.ClassField.isEmpty()) {
        // A moved folder passes its class value down to every folder below it.
        setClassBelow(rowKey, m_ds->FieldByName(m_call.ClassField).Value(), 0);
        m_ds->Refresh();
    }
    m_ds->SetFiltered(filtered);
    // AfterScroll is fired by hand so that whatever follows the current row catches up after the
    // refiltering.
    m_ds->AfterScroll(*m_ds);
    // Moving a folder changes the tree, so the tree is reloaded and the folder shown before is
    // selected again by its key without firing selection handlers.
    if (folder) {
        const int shown = m_folderKey;
        LoadTree();
        const QSignalBlocker quiet(tv);
        if (QTreeWidgetItem *node = findNode(shown))
            selectNode(node);
    }
}

void TfrmTreeHB::setClassBelow(int key, const QVariant &cls, int depth)
{
    // The recursion stops at kMaxDepth, the same limit the tree uses.
    if (depth >= kMaxDepth)
        return;
    dataset::TQuery folders(u"qrTreeHBCls"_s);
    folders.SetConnection(m_call.Conn);
    folders.SQL = QStringList{u"SELECT * FROM %1 WHERE %2 = %3 AND %4 > 0"_s.arg(
        bracket(m_call.TableName), bracket(m_call.UpField), QString::number(key), bracket(m_call.FolderField))};
    folders.Open();
    std::vector<int> below;
    // Child keys are collected during the pass and visited after it, each level with its own
    // query.
    for (folders.First(); !folders.Eof(); folders.Next()) {
        below.push_back(keyOf(folders.FieldByName(m_call.KeyField).Value()));
        folders.Edit();
        folders.FieldByName(m_call.ClassField).SetValue(cls);
        folders.Post();
    }
    for (const int sub : below)
        setClassBelow(sub, cls, depth + 1);
}
