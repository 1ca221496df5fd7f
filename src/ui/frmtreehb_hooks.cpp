// The tree reference book's handlers stacked on the dataset's own: installed when the window opens, the
// dataset's own given back when it closes.
#include "ui/frmtreehb.h"

#include "controls/vemradblookupedit.h"
#include "controls/vemrarxdbgrid.h"
#include "core/treelookup.h"
#include "platform/dataset/datasource.h"
#include "platform/gui/boundary.h"
#include "platform/gui/messageboxes.h"
#include "ui/framdbimg.h"
#include "ui/treehbbusy.h"

#include <QCheckBox>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {
// Shown whenever the grid refuses a folder rename, both on entering edit and on posting.
const QString kRenameInTree = u"Для переименования папки воспользуйтесь контекстным меню дерева папок."_s;
} // namespace
using dataset::TDataSet;
using dataset::TDataSetState;

// Saves all ten event slots, the filter and the filtered flag into m_own, then points each slot at
// a member hook that ends by calling the saved one. restoreHooks must run before installHooks runs
// again, or the saved originals are overwritten by the window's own hooks.
void TfrmTreeHB::installHooks()
{
    TDataSet &ds = *m_ds;
    m_own = {ds.BeforeInsert, ds.AfterInsert, ds.BeforeEdit,   ds.AfterEdit,   ds.BeforePost, ds.AfterPost,
             ds.BeforeDelete, ds.AfterDelete, ds.BeforeScroll, ds.AfterScroll, ds.Filter(),   ds.Filtered()};
    // Builds a callable from a member pointer, so each dataset event forwards to the matching
    // member of this window.
    auto hook = [this](void (TfrmTreeHB::*handler)(TDataSet &)) {
        return [this, handler](TDataSet &d) { (this->*handler)(d); };
    };
    ds.BeforeInsert = hook(&TfrmTreeHB::hkBeforeInsert);
    ds.AfterInsert = hook(&TfrmTreeHB::hkAfterInsert);
    ds.BeforeEdit = hook(&TfrmTreeHB::hkBeforeEdit);
    ds.AfterEdit = hook(&TfrmTreeHB::hkAfterEdit);
    ds.BeforePost = hook(&TfrmTreeHB::hkBeforePost);
    ds.AfterPost = hook(&TfrmTreeHB::hkAfterPost);
    ds.BeforeDelete = hook(&TfrmTreeHB::hkBeforeDelete);
    ds.AfterDelete = hook(&TfrmTreeHB::hkAfterDelete);
    // Both scroll events share one handler.
    ds.BeforeScroll = hook(&TfrmTreeHB::hkScroll);
    ds.AfterScroll = hook(&TfrmTreeHB::hkScroll);
}

void TfrmTreeHB::restoreHooks()
{
    TDataSet &ds = *m_ds;
    // The events, the filter and the flag go back while controls are disabled, so bound widgets
    // see no intermediate states.
    const dataset::DisableControlsScope quiet(ds);
    ds.BeforeInsert = m_own.BeforeInsert;
    ds.AfterInsert = m_own.AfterInsert;
    ds.BeforeEdit = m_own.BeforeEdit;
    ds.AfterEdit = m_own.AfterEdit;
    ds.BeforePost = m_own.BeforePost;
    ds.AfterPost = m_own.AfterPost;
    ds.BeforeDelete = m_own.BeforeDelete;
    ds.AfterDelete = m_own.AfterDelete;
    ds.BeforeScroll = m_own.BeforeScroll;
    ds.AfterScroll = m_own.AfterScroll;
    gui::atBoundary(this, [&] {
        ds.SetFilter(m_own.Filter);
        ds.SetFiltered(m_own.Filtered);
    });
    // Cleared so that a later call starts from an empty saved set.
    m_own = {};
}

// ---- dataset hooks ----

void TfrmTreeHB::hkBeforeInsert(TDataSet &)
{
    // Inserts are refused unless m_editable is exactly 1; dataset::Abort stops the operation.
    if (!editable())
        throw dataset::Abort();
}

void TfrmTreeHB::hkAfterInsert(TDataSet &ds)
{
    // A new row starts as an element (folder flag 0), unless the window's own insert sets
    // m_passAfterInsert to keep the value it put there.
    if (!m_passAfterInsert)
        ds.FieldByName(m_call.FolderField).SetAsInteger(0);
    m_own.AfterInsert(ds);
    // After an insert, the grid's selection moves to the second column when the grid has more than
    // one.
    if (dbg->ColumnCount() > 1)
        dbg->SetSelectedIndex(1);
}

void TfrmTreeHB::hkBeforeEdit(TDataSet &ds)
{
    if (!m_passBeforeEdit) {
        const QVariant flag = ds.FieldByName(m_call.FolderField).Value();
        // Only a folder (flag 1) with the name column selected is stopped here; a null flag falls
        // through to the dataset's own handler.
        if (flag.isValid() && flag.toInt() == 1 && nameColumnSelected()) {
            gui::boxes().information(this, kRenameInTree);
            throw dataset::Abort();
        }
    }
    m_own.BeforeEdit(ds);
}

void TfrmTreeHB::hkAfterEdit(TDataSet &ds)
{
    if (!editable()) {
        // Cancel comes before Abort so the dataset leaves edit state.
        ds.Cancel();
        throw dataset::Abort();
    }
    m_own.AfterEdit(ds);
}

void TfrmTreeHB::hkBeforePost(TDataSet &ds)
{
    if (!m_passBeforePost) {
        // Every row posted through the grid is placed in the selected folder, 0 at the top level.
        ds.FieldByName(m_call.UpField).SetAsInteger(selectedFolder());
        const QVariant flag = ds.FieldByName(m_call.FolderField).Value();
        // A row whose folder flag is null is not posted at all.
        if (!flag.isValid()) {
            ds.Cancel();
            throw dataset::Abort();
        }
        // A folder is renamed through the tree only. What decides is whether its name was changed, not which
        // column the person left selected: a folder's other fields typed and then left for the name column
        // are stored, and a rename is refused aloud, not dropped in silence.
        if (flag.toInt() != 0 && folderRenamed(ds)) {
            gui::boxes().information(this, kRenameInTree);
            ds.Cancel();
            throw dataset::Abort();
        }
    }
    m_own.BeforePost(ds);
}

void TfrmTreeHB::hkAfterPost(TDataSet &ds)
{
    m_changed = true;
    // Only when a class field is set: a folder whose class is not negative gets the class it
    // inherits, made a non-negative integer, so -3.7 becomes 3, and is posted again when that
    // differs.
    if (!m_call.ClassField.isEmpty()) {
        const QVariant flag = ds.FieldByName(m_call.FolderField).Value();
        const QVariant cls = ds.FieldByName(m_call.ClassField).Value();
        if (flag.isValid() && flag.toInt() == 1 && !(cls.isValid() && cls.toInt() < 0)) {
            const int key = ds.FieldByName(m_call.KeyField).AsInteger();
            QVariant inherited = GetInheritedVal(key, ds, m_call.ClassField, m_call.KeyField, m_call.UpField);
            if (inherited.isValid())
                inherited = int(std::trunc(std::abs(inherited.toDouble())));
            if (inherited != cls) {
                // DetachEvent keeps AfterPost off during the second post so this hook does not run
                // again for it, and the two passes let Edit and Post skip the checks above.
                const dataset::DetachEvent keep(ds.AfterPost);
                const TreeHBPass passEdit(m_passBeforeEdit);
                const TreeHBPass passPost(m_passBeforePost);
                ds.Edit();
                ds.FieldByName(m_call.ClassField).SetValue(inherited);
                ds.Post();
            }
        }
    }
    // The dataset's own AfterPost runs once, after the correction.
    m_own.AfterPost(ds);
}

void TfrmTreeHB::hkBeforeDelete(TDataSet &ds)
{
    // Editability is checked even for the window's own deletes; m_passBeforeDelete skips only the
    // folder check and the confirmation.
    if (!editable())
        throw dataset::Abort();
    if (!m_passBeforeDelete) {
        const QVariant flag = ds.FieldByName(m_call.FolderField).Value();
        if (!flag.isValid())
            throw dataset::Abort();
        if (flag.toInt() != 0) {
            gui::boxes().information(this, u"Для удаления папки воспользуйтесь контекстным меню дерева папок."_s);
            throw dataset::Abort();
        }
        const QString name = ds.FieldByName(m_call.NameField).AsString();
        // Declining the confirmation aborts the delete.
        if (!gui::boxes().confirm(this, u"Удалить <%1> ?"_s.arg(name)))
            throw dataset::Abort();
    }
    m_own.BeforeDelete(ds);
}

void TfrmTreeHB::hkAfterDelete(TDataSet &ds)
{
    // A delete counts as a change just as a post does.
    m_changed = true;
    m_own.AfterDelete(ds);
}

void TfrmTreeHB::hkScroll(TDataSet &)
{
    // While the quick-find popup moves the dataset, the picture waits for the popup to close.
    framImg->SetImgBusy(lcbFind->PopupVisible());
}
