/*
 * Drives the item card. It opens the detail datasets and client edits when the details page shows,
 * lays out controls by record type and status, posts or cancels on leaving, keeps the
 * batch-receipt lock and computes material totals. Showing goes through tsDtlsShow into openDtls.
 * Hiding goes through tsDtlsHide, which posts first when DtlsPostOnHide is set. SetRecTpLayout
 * ends in UpdDtlsCtrls, which applies the lock again. clntEdits pairs the three client edits with
 * qrLst fields, and their change events are switched off around every write made by code.
 */
#include "ui/framcard.h"

#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/dblookupcombobox.h"
#include "controls/dbmemo.h"
#include "controls/dbtext.h"
#include "controls/textinput.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbgrid.h"
#include "controls/vemradblookupedit.h"
#include "controls/vemrarxdbgrid.h"
#include "core/cardttl.h"
#include "core/dm.h"
#include "core/formats.h"
#include "core/jetconnection.h"
#include "core/login.h"
#include "core/prtfill.h"
#include "core/rectypes.h"
#include "core/usrprm.h"
#include "platform/base/dberror.h"
#include "platform/base/moneyproduct.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/framdbflslst.h"
#include "ui/frmhdbk.h"
#include "ui/refbooks.h"
#include "ui/windowregistry.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The statuses a record type offers.
QString stsIdsOf(int recTp)
{
    // These ids become the second SQL line of qrStsDtls in SetRecTpLayout. Any other type yields
    // an empty string.
    switch (recTp) {
    case rtRcpt: return u"1,2,3,4"_s;
    case rtCard: return u"1,5,6"_s;
    case rtPrtIn: return u"1"_s;
    case rtPrtOut: return u"5,6"_s;
    }
    return {};
}

bool editing(const dataset::TDataSet &ds)
{
    // True while a record is edited or inserted. Callers test it so Edit is called only once
    // before fields are written.
    return ds.State() == dataset::TDataSetState::dsEdit || ds.State() == dataset::TDataSetState::dsInsert;
}

} // namespace

std::vector<std::pair<TvemraDBLookupEdit *, QString>> TframCard::clntEdits() const
{
    // The order name, address, phone matters: btClntFromHBClick pairs these edits by index with
    // the tbClnt fields Nm, Adr and Tel.
    return {{dbleClntNm, u"ClntNm"_s}, {dbleClntAdr, u"ClntAdr"_s}, {dbleClntTel, u"ClntTel"_s}};
}

void TframCard::tsDtlsShow()
{
    // Saved on leaving only once it opened whole: a card read in part would write what its controls still
    // hold of the item shown before over this one. The page control leaves a card that failed to open.
    DtlsPostOnHide = false;
    try {
        openDtls();
    } catch (const dbc::DbError &e) {
        DM().CancelIfEdit(DM().qrLst); // a new record goes with its card
        // The error's code is kept, and its message is wrapped in the card's failure text.
        throw dbc::DbError(readFailureText(u"Не удалось открыть карточку изделия."_s, e.message()), e.code());
    }
    DtlsPostOnHide = true;
}

void TframCard::openDtls()
{
    TDM &dm = DM();
    // Reset on every opening, so cancel undoes only a record first stored by a batch fill during
    // this opening.
    m_newStoredByFill = 0;
    dm.MainLink().WrkPrcDirty = false;
    // The detail queries open before the totals and layout are computed, because UpdTtl reads
    // qrDvc_TMCMv.
    for (dataset::TDataSet *ds : std::initializer_list<dataset::TDataSet *>{
             &dm.qrDvc_TMCDoc, &dm.qrDvc_TMCMv, &dm.qrDvc_ADt, &dm.qrDvc_Wrk, &dm.qrDvc_Csh})
        ds->Open();
    pcDtls->setActivePage(tsDtlsTMC);
    UpdSkth(false);
    // Events stay off while the edits are loaded, so loading one does not fire dbleClntChange into
    // the others.
    SetClntEditEvents(false);
    for (const auto &[edit, field] : clntEdits()) {
        controls::LimitInput(*edit->Edit(), &dm.qrLst.FieldByName(field));
        // The key is cleared so the edit shows the stored text rather than a looked-up client.
        edit->SetKeyValue(QVariant());
        edit->SetText(TDM::VarToStrDef(dm.qrLst.FieldByName(field).Value()));
    }
    SetClntEditEvents(true);
    UpdTtl();
    // Record type, part count and a batch receipt's UIN are editable only before the first save.
    SetNewRecCtrlsEnabled(dm.qrLst.State() == dataset::TDataSetState::dsInsert);
    // Called with the box's current value; when that equals the stored type, only the layout is
    // redone.
    lcbRecTpChange();
    dm.qrStsDtls.Open();
    lcbDocSts->SetListSource(&dm.dsStsDtls);
    dm.qrDocInGrpDoc.Open();
    // A document already in a group document keeps its status read-only. The query is opened only
    // for this test.
    lcbDocSts->SetReadOnly(!dm.qrDocInGrpDoc.IsEmpty());
    dm.qrDocInGrpDoc.Close();
    // A stored batch receipt is read-only but for its money lines.
    if (dm.GetRecTp() == rtPrtIn)
        keepCardLock();
}

void TframCard::keepCardLock()
{
    // The grids without a meta-object of their own match as the grid they are made on.
    static const TControlAvialable_ClassArray kCardLockClasses = {
        {&TvemraDBLookupEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&TvemraDBDateEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&controls::DBEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&controls::DBCheckBox::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&controls::DBText::staticMetaObject, TControlAvialable_Property::capEnabled},
        {&QPushButton::staticMetaObject, TControlAvialable_Property::capEnabled},
        {&controls::DBMemo::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&QToolButton::staticMetaObject, TControlAvialable_Property::capEnabled},
        {&TvemraDBGrid::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&controls::DBLookupComboBox::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&QListWidget::staticMetaObject, TControlAvialable_Property::capEnabled},
        {&TvemraRxDBGrid::staticMetaObject, TControlAvialable_Property::capReadOnly},
    };
    // The lock is applied when nothing has been saved yet, or when the saved properties no longer
    // hold after a layout pass enabled a control again. ApplyLockProps stores the replaced
    // properties in CardLockSaved and skips CardLockExcl.
    if (CardLockSaved.empty() || !ChkLockProps(CardLockSaved))
        ApplyLockProps(this, kCardLockClasses, CardLockExcl, CardLockSaved);
}

void TframCard::tsDtlsHide()
{
    TDM &dm = DM();
    // Saved before anything is taken down: a value a control refuses to write keeps the card whole.
    if (DtlsPostOnHide)
        btDtlsOKClick(false);
    // The files page is taken down before the client events and detail datasets.
    tsFlsHide();
    SetClntEditEvents(false);
    imgSkth->clear();
    for (dataset::TDataSet *ds : std::initializer_list<dataset::TDataSet *>{
             &dm.qrDvc_Csh, &dm.qrDvc_TMCMv, &dm.qrDvc_Wrk, &dm.qrDvc_TMCDoc, &dm.qrDvc_ADt, &dm.qrStsDtls})
        ds->Close();
    // The lock is restored, then forgotten, so the next opening starts unlocked and saves afresh.
    RestoreLockProps(CardLockSaved);
    CardLockSaved.clear();
}

void TframCard::PostDtls(bool withClient)
{
    TDM &dm = DM();
    if (withClient)
        for (const auto &[edit, field] : clntEdits()) {
            // Only edits whose text differs from the stored field are written, so an untouched
            // card never puts qrLst into edit mode.
            if (edit->Text() == TDM::VarToStrDef(dm.qrLst.FieldByName(field).Value()))
                continue;
            if (!editing(dm.qrLst))
                dm.qrLst.Edit();
            dm.qrLst.FieldByName(field).SetAsString(edit->Text());
        }
    PostLines();
}

void TframCard::PostLines()
{
    TDM &dm = DM();
    TMainLink &link = dm.MainLink();
    // qrLst is posted first, then the material lines.
    dm.PostIfEdit(dm.qrLst);
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    // The weight-based work quantity is set before qrDvc_Wrk is posted, so the change goes out
    // with the work lines.
    if (link.WrkPrcDirty && LiveCfg().WrkPrcOnWgh)
        dm.SetWrkQntPrc(link.WghWrkQnt, std::nullopt);
    dm.PostIfEdit(dm.qrDvc_Wrk);
    dm.PostIfEdit(dm.qrDvc_Csh);
    dm.PostIfEdit(dm.qrDvc_ADt);
}

void TframCard::CancelDtls()
{
    TDM &dm = DM();
    SetClntEditEvents(false);
    // The edits are set back to the stored values with events off, so restoring one does not fill
    // the others.
    for (const auto &[edit, field] : clntEdits()) {
        const QString stored = TDM::VarToStrDef(dm.qrLst.FieldByName(field).Value());
        if (edit->Text() != stored) {
            edit->SetKeyValue(QVariant());
            edit->SetText(stored);
        }
    }
    SetClntEditEvents(true);
    // The lines are cancelled before qrLst.
    dm.CancelIfEdit(dm.qrDvc_TMCMv);
    dm.CancelIfEdit(dm.qrDvc_Wrk);
    dm.CancelIfEdit(dm.qrLst);
}

void TframCard::btDtlsOKClick(bool leave)
{
    TDM &dm = DM();
    // OK arms posting on hide again, after Cancel or a failed open cleared it.
    DtlsPostOnHide = true;
    std::vector<dataset::TDataSet *> pending;
    // Only datasets editing before the post are remembered. A failure counts for them only, seen
    // by their failure flag or by their still editing.
    for (dataset::TDataSet *ds :
         {static_cast<dataset::TDataSet *>(&dm.qrLst), static_cast<dataset::TDataSet *>(&dm.qrDvc_TMCMv),
          static_cast<dataset::TDataSet *>(&dm.qrDvc_Wrk), static_cast<dataset::TDataSet *>(&dm.qrDvc_Csh),
          static_cast<dataset::TDataSet *>(&dm.qrDvc_ADt)})
        if (editing(*ds))
            pending.push_back(ds);
    dm.MainLink().PostDtls();
    // A refused post was reported by its dataset; the card stays open so nothing is lost unseen.
    const bool failed = std::any_of(pending.begin(), pending.end(),
                                    [](const dataset::TDataSet *ds) { return ds->LastPostFailed() || editing(*ds); });
    // The list is shown only when asked for and when every pending post succeeded.
    if (leave && ShowList && !failed)
        ShowList();
}

void TframCard::btDtlsCancelClick()
{
    // Cleared first, so the hide that ShowList may bring about does not post what was just
    // cancelled.
    DtlsPostOnHide = false;
    CancelDtls();
    // A record that a batch fill stored during this opening is undone by its key.
    if (m_newStoredByFill != 0) {
        UndoFillFromPrt(DM(), m_newStoredByFill);
        m_newStoredByFill = 0;
    }
    if (ShowList)
        ShowList();
}

void TframCard::btClearOutDtClick()
{
    TDM &dm = DM();
    if (!editing(dm.qrLst))
        dm.qrLst.Edit();
    // Clearing sets the out date to null in the edited record.
    dm.qrLst.FieldByName(u"ODt"_s).Clear();
}

void TframCard::lcbRecTpChange()
{
    TDM &dm = DM();
    const QVariant key = lcbRecTp->currentData();
    // With no choice, or with the stored type chosen again, only the layout is redone.
    if (key.isNull() || key == dm.qrLst.FieldByName(u"RecTp"_s).Value()) {
        SetRecTpLayout();
        return;
    }
    // Switching to rtPrtOut fills the card from a batch. The fill may store a new record, and its
    // key is remembered so that cancel can undo it.
    if (key.toInt() == rtPrtOut && FillFromBatch) {
        const bool wasNew = dm.qrLst.State() == dataset::TDataSetState::dsInsert;
        const bool filled = FillFromBatch();
        // A record that was new but is no longer inserting was posted by the fill.
        if (wasNew && dm.qrLst.State() != dataset::TDataSetState::dsInsert)
            m_newStoredByFill = dm.qrLst.FieldByName(u"DvcID"_s).AsInteger();
        if (!filled) {
            // No batch picked (or a write refused): the box shows the record's own type again.
            lcbRecTp->setCurrentIndex(lcbRecTp->findData(dm.qrLst.FieldByName(u"RecTp"_s).Value()));
            return;
        }
    }
    if (!editing(dm.qrLst))
        dm.qrLst.Edit();
    // RecTp is written before the layout runs, because SetRecTpLayout reads it from qrLst.
    dm.qrLst.FieldByName(u"RecTp"_s).SetValue(key);
    SetRecTpLayout();
    // The status follows the new type; its change event runs the status rules.
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(key.toInt() == rtPrtOut ? stsHandedOver : stsAccepted);
}

void TframCard::SetRecTpLayout()
{
    TDM &dm = DM();
    const QVariant keyValue = dm.qrLst.FieldByName(u"RecTp"_s).Value();
    // A null type counts as 0. Outside the known range only the control states are refreshed.
    const int t = keyValue.isNull() ? 0 : keyValue.toInt();
    if (t < rtRcpt || t > rtPrtOut) {
        UpdDtlsCtrls();
        return;
    }
    const bool inserting = dm.qrLst.State() == dataset::TDataSetState::dsInsert;
    lbServ->setVisible(t == rtRcpt);
    lcbServ->setVisible(t == rtRcpt);
    lbPrcIn->setVisible(t != rtRcpt);
    dbePrcIn->setVisible(t != rtRcpt);
    // A batch receipt's UIN is editable only while it is being inserted.
    dbeUIN->setEnabled(t == rtRcpt || t == rtCard || (t == rtPrtIn && inserting));
    // Only the shown materials grid is bound: a receipt's simple or extended one, else the item grid.
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    // Example: rtRcpt with tag 0 shows dbgTMCSmpl, and with tag 1 shows dbgTMC. Any other type
    // shows dbgTMCArt.
    TvemraDBGrid *shown = t != rtRcpt ? dbgTMCArt : m_tmcSmplModeTag == 0 ? dbgTMCSmpl : dbgTMC;
    for (TvemraDBGrid *grid : {dbgTMCSmpl, dbgTMC, dbgTMCArt})
        if (grid != shown)
            grid->SetDataSource(nullptr);
    shown->SetDataSource(&dm.dsDvc_TMCMv);
    nbDtlsTMC->setCurrentWidget(shown);
    btTMCSmplMode->setVisible(t == rtRcpt);
    btTMCSmplMode->setText(m_tmcSmplModeTag == 0 ? u"Переключить в расширенный режим"_s
                                                 : u"Переключить в простой режим"_s);
    lbPrtQnt->setVisible(t >= rtPrtIn);
    dbePrtQnt->setVisible(t >= rtPrtIn);
    btClearOutDt->setVisible(t <= rtCard);
    // A data-aware box is enabled by its link: disabling goes through its read-only flag.
    lcbBrnd->SetReadOnly(t == rtPrtOut);
    lcbTp->SetReadOnly(t == rtPrtOut);

    dataset::TDataSet &ds = dm.qrLst;
    // Writes only when the value or its nullness differs, so a layout pass over unchanged fields
    // leaves qrLst out of edit mode. A null value goes through Clear.
    auto set = [&ds](const QString &field, const QVariant &value) {
        dataset::TField &f = ds.FieldByName(field);
        if (f.Value() == value && f.IsNull() == value.isNull())
            return;
        if (!editing(ds))
            ds.Edit();
        value.isNull() ? f.Clear() : f.SetValue(value);
    };
    // Keeps a value the user already entered and fills only an empty field.
    auto setIfNull = [&ds, &set](const QString &field, const QVariant &value) {
        if (ds.FieldByName(field).IsNull())
            set(field, value);
    };
    if (t == rtRcpt)
        set(u"PrcIn"_s, QVariant());
    else
        set(u"ServTp"_s, QVariant());
    if (t <= rtCard)
        set(u"PrtQnt"_s, QVariant());
    else
        setIfNull(u"PrtQnt"_s, 1);
    if (t == rtPrtIn)
        set(u"ODt"_s, QVariant());
    if (t == rtPrtOut)
        setIfNull(u"ODt"_s, QDateTime(gui::clock().now().date(), QTime(0, 0)));

    const QString ids = stsIdsOf(t);
    // The query is reopened only when its status list changes, and only if it was open. A closed
    // query stays closed until openDtls opens it.
    if (dm.qrStsDtls.SQL.value(1) != ids) {
        const bool wasOpen = dm.qrStsDtls.Active();
        dm.qrStsDtls.Close();
        dm.qrStsDtls.SQL[1] = ids;
        if (wasOpen)
            dm.qrStsDtls.Open();
    }
    UpdDtlsCtrls();
}

void TframCard::btTMCSmplModeClick()
{
    // Toggles between 0 and 1, then lays the card out again to rebind the grids.
    m_tmcSmplModeTag = 1 - m_tmcSmplModeTag;
    SetRecTpLayout();
}

TvemraDBGrid *TframCard::tmcGrid() const
{
    // The current page is set by SetRecTpLayout to one of the three material grids.
    return static_cast<TvemraDBGrid *>(nbDtlsTMC->currentWidget());
}

void TframCard::setColEditable(TvemraDBGrid *grid, const QString &field, bool editable)
{
    // Every column bound to the field changes. Read-only columns take the disabled text colour,
    // editable ones go back to the default colour, and ColumnsChanged makes the grid apply both.
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        controls::DBGridColumn &column = grid->Column(i);
        if (column.FieldName != field)
            continue;
        column.ReadOnly = !editable;
        column.FontColor = editable ? QColor() : palette().color(QPalette::Disabled, QPalette::Text);
    }
    grid->ColumnsChanged();
}

void TframCard::UpdDtlsCtrls()
{
    TDM &dm = DM();
    const QVariant rt = dm.qrLst.FieldByName(u"RecTp"_s).Value();
    const QVariant st = dm.qrLst.FieldByName(u"LSts"_s).Value();
    const int t = rt.isNull() ? 0 : rt.toInt();
    const int s = st.isNull() ? 0 : st.toInt();
    // An item's files live in a folder named by its key: none before the item is stored.
    pcDtls->tabBar()->setTabEnabled(pcDtls->indexOf(tsFls), !dm.qrLst.FieldByName(u"DvcID"_s).IsNull());
    if (t < rtRcpt || t > rtPrtOut)
        return;
    // Material columns Loss / IBQnt / clcFullTMCNm / Rmd: 1 editable, 0 read-only, -1 unchanged.
    std::array<int, 4> mat{-1, -1, -1, -1};
    int matButtons = -1; // 1 all enabled, 0 all disabled, 2 only edit enabled, -1 unchanged
    int wrkButtons = 1;
    bool wrkEditable = true;
    int accDate = 1; // 1 visible, 0 hidden, -1 unchanged
    bool outDate = true;
    // Example: rtCard in status stsAccepted makes Loss, IBQnt and the name editable and Rmd
    // read-only, and enables every material button.
    switch (t) {
    case rtRcpt:
        mat = {1, 1, 1, 1};
        matButtons = 1;
        break;
    case rtCard:
        // A card status other than 0, handed over, accepted or sold leaves the columns and
        // material buttons unchanged.
        if (s == 0 || s == stsHandedOver) {
            mat = {1, 1, 0, 1};
            matButtons = 0;
        } else if (s == stsAccepted) {
            mat = {1, 1, 1, 0};
            matButtons = 1;
        } else if (s == stsSold) {
            mat = {1, 0, 0, 0};
            matButtons = 0;
        }
        break;
    case rtPrtIn:
        mat = {0, 1, 1, 0};
        matButtons = 1;
        outDate = false;
        break;
    case rtPrtOut:
        // For rtPrtOut both grids keep only their edit button, and the work columns turn
        // read-only.
        matButtons = wrkButtons = 2;
        wrkEditable = false;
        if (s == stsHandedOver)
            mat = {1, 1, 0, 1};
        else if (s == stsSold) {
            mat = {1, 0, 0, 0};
            accDate = 0;
        } else {
            // Other rtPrtOut statuses leave IBQnt, Rmd and the document date as they were.
            mat = {1, -1, 0, -1};
            accDate = -1;
        }
        break;
    }
    const QString matFields[] = {u"Loss"_s, u"IBQnt"_s, u"clcFullTMCNm"_s, u"Rmd"_s};
    for (size_t i = 0; i < mat.size(); ++i)
        if (mat[i] >= 0)
            setColEditable(dbgTMCArt, matFields[i], mat[i] == 1);
    // Mode 1 enables all three buttons, 0 none, and 2 only the edit button.
    auto setButtons = [](int mode, QToolButton *add, QToolButton *edt, QToolButton *del) {
        if (mode < 0)
            return;
        add->setEnabled(mode == 1);
        edt->setEnabled(mode != 0);
        del->setEnabled(mode == 1);
    };
    setButtons(matButtons, btAddTMC, btEdtTMC, btDelTMC);
    setButtons(wrkButtons, btAddTMCWrk, btEdtTMCWrk, btDelTMCWrk);
    setColEditable(dbgWrk, u"luWrk"_s, wrkEditable);
    setColEditable(dbgWrk, u"Foto"_s, wrkEditable);
    if (accDate >= 0) {
        lbDocDt->setVisible(accDate == 1);
        dbeDocDt->setVisible(accDate == 1);
    }
    lbOutDt->setVisible(outDate);
    dbeOutDt->setVisible(outDate);
    // What the layout enabled again stays locked while the lock holds.
    if (!CardLockSaved.empty())
        keepCardLock();
}

void TframCard::UpdTtl()
{
    TDM &dm = DM();
    TMainLink &link = dm.MainLink();
    dataset::TDataSet &mv = dm.qrDvc_TMCMv;
    // With no open movements, all three totals are emptied.
    if (!mv.Active()) {
        mTtlIn->clear();
        mTtlOut->clear();
        lbTtl->clear();
        return;
    }
    std::vector<TTtlLine> lines;
    lines.reserve(size_t(mv.FetchAllAndCount()));
    auto money = [&mv](const QString &name) { return TDM::VarToCurr(mv.FieldByName(name).Value()); };
    TCardTtl ttl;
    try {
        for (int recNo = 1, n = mv.FetchAllAndCount(); recNo <= n; ++recNo) {
            const dataset::TDataSet::TRecordScope row(mv, recNo);
            lines.push_back({TDM::VarToID(mv.FieldByName(u"TMC"_s).Value()),
                             TDM::VarToID(mv.FieldByName(u"clcTMCCls"_s).Value()),
                             mv.FieldByName(u"clcFullTMCNm"_s).AsString(), money(u"IBQnt"_s), money(u"BQnt"_s),
                             money(u"InArt"_s), money(u"Rmd"_s), money(u"PrcIn"_s), money(u"PrcOut"_s)});
        }
        // Totals are computed from the collected lines and the item's part count.
        ttl = calcTtl(lines, dm.qrLst.FieldByName(u"PrtQnt"_s).Value());
    } catch (const dbc::DbError &) {
        // Lines stored with quantities money cannot hold: the card opens all the same, without totals.
        ttl = TCardTtl();
        ttl.TtlText = u"Итоги не подсчитаны: суммы строк слишком велики."_s;
    }
    mTtlIn->setPlainText(ttl.InText);
    mTtlOut->setPlainText(ttl.OutText);
    // The text breaks its lines with a line feed and a carriage return; a label draws the latter as a space.
    lbTtl->setText(QString(ttl.TtlText).remove(u'\r'));
    const bool onWgh = LiveCfg().WrkPrcOnWgh;
    // The weight-based price for the item's type is read only when that setting is on; otherwise
    // the price and quantity are zero.
    link.WghWrkPrc = onWgh ? dm.GetWrkPrc(0, TDM::VarToID(dm.qrLst.FieldByName(u"DvcTp"_s).Value())) : Money();
    link.WghWrkQnt = onWgh ? ttl.WghWrkQnt : Money();
    // The amount column offers an ellipsis button only under weight pricing.
    for (int i = 0; i < dbgWrk->ColumnCount(); ++i)
        if (dbgWrk->Column(i).FieldName == u"clcAmnt"_s)
            dbgWrk->Column(i).ButtonStyle = onWgh ? controls::ColumnButtonStyle::cbsEllipsis
                                                  : controls::ColumnButtonStyle::cbsAuto;
    dbgWrk->ColumnsChanged();
    QString byWeight = u"-"_s;
    if (onWgh) {
        QString amount;
        try {
            amount = FmtCurr(link.WghWrkQnt * link.WghWrkPrc);
        } catch (const dbc::DbError &) {
            amount = u"?"_s; // beyond money: the grams and the price still show
        }
        // The menu text gives the amount, then the grams and the price per gram that produced it.
        byWeight = amount + u" (цена от веса изделия, "_s + FmtQnt(link.WghWrkQnt.toDouble()) + u"гр. x "_s
                   + FmtCurr(link.WghWrkPrc) + u")"_s;
    }
    miWrkPrcOnWgh->setText(byWeight);
}

void TframCard::ApplyUsrPrm()
{
    // The user's right bit prmNoEdRcptDtN locks the date and number of the document.
    const bool noEd = CurrentUser().Rights.GetBitN(prmNoEdRcptDtN);
    dbeDocDt->SetEnabled(!noEd);
    dbeDocN->setEnabled(!noEd);
}

void TframCard::tsFlsShow()
{
    framDBFlsList->SetItem(TDM::VarToID(DM().qrLst.FieldByName(u"DvcID"_s).Value()));
}

void TframCard::tsFlsHide()
{
    framDBFlsList->HideItem();
}

void TframCard::SetNewRecCtrlsEnabled(bool enabled)
{
    // The files tab needs a stored item, so it is enabled exactly when new-record controls are
    // not.
    pcDtls->tabBar()->setTabEnabled(pcDtls->indexOf(tsFls), !enabled);
    lcbRecTp->SetReadOnly(!enabled);
    dbePrtQnt->setEnabled(enabled);
    // A batch receipt's UIN is chosen before its first save too.
    if (DM().GetRecTp() == rtPrtIn)
        dbeUIN->setEnabled(enabled);
}

void TframCard::SetClntEditEvents(bool on)
{
    for (const auto &[edit, field] : clntEdits()) {
        // Switching off sets the handler to null, so text or keys written by code cause no
        // filling.
        if (on)
            edit->OnChangedKeyValue = [this](QObject *sender) { dbleClntChange(sender); };
        else
            edit->OnChangedKeyValue = nullptr;
    }
}

void TframCard::dbleClntChange(QObject *sender)
{
    auto *from = qobject_cast<TvemraDBLookupEdit *>(sender);
    // Nothing is copied from an unknown sender or an empty edit.
    if (!from || from->Text().isEmpty())
        return;
    for (const auto &[edit, field] : clntEdits()) {
        // Only empty edits other than the sender take its key. Each one's handler is set aside
        // during the write, so it does not fire back in turn.
        if (edit == from || !edit->Text().isEmpty())
            continue;
        auto saved = std::move(edit->OnChangedKeyValue);
        edit->OnChangedKeyValue = nullptr;
        edit->SetKeyValue(from->KeyValue());
        edit->OnChangedKeyValue = std::move(saved);
    }
}

void TframCard::btClntFromHBClick()
{
    TDM &dm = DM();
    // Without a reference-book window factory the button does nothing.
    if (!Windows().HdBk)
        return;
    // The window is owned here and destroyed on return.
    const std::unique_ptr<QObject> window = Windows().HdBk();
    auto *frm = qobject_cast<TfrmHdBk *>(window.get());
    if (!frm)
        return;
    const int id = PickClnt(*frm, dm, CurrentUser().Rights);
    // An id of 0 means no client was picked.
    if (id == 0)
        return;
    const auto edits = clntEdits();
    const bool filled = std::any_of(edits.begin(), edits.end(),
                                    [](const auto &e) { return !e.first->Text().isEmpty(); });
    if (filled && !gui::boxes().confirm(this, u"Заменить уже введенные данные о клиенте данными из справочника ?"_s))
        return;
    // A client that can no longer be found changes nothing.
    if (!dm.tbClnt.Locate(u"ClntID"_s, id))
        return;
    if (!editing(dm.qrLst))
        dm.qrLst.Edit();
    // Only the edits receive the values here; PostDtls(true) writes them into qrLst. The index
    // pairing relies on the order of clntEdits.
    SetClntEditEvents(false);
    const QString fields[] = {u"Nm"_s, u"Adr"_s, u"Tel"_s};
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i].first->SetText(TDM::VarToStrDef(dm.tbClnt.FieldByName(fields[i]).Value()));
    SetClntEditEvents(true);
}

void TframCard::btClntToHBClick()
{
    // The texts come from the edits, so values typed but not yet posted are offered to the
    // reference book.
    AddClntToHB(this, DM(), CurrentUser().Rights, dbleClntNm->Text(), dbleClntAdr->Text(), dbleClntTel->Text());
}
