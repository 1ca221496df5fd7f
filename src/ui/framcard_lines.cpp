// The item card's material and work lines: adding them through the tree pickers, and the sketch.
#include "ui/framcard.h"

#include "controls/vemradbgrid.h"
#include "core/dm.h"
#include "core/itemrules.h"
#include "core/paths.h"
#include "core/rectypes.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/themeicons.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// True while the dataset holds an unposted edit or insert.
bool editing(const dataset::TDataSet &ds)
{
    return ds.State() == dataset::TDataSetState::dsEdit || ds.State() == dataset::TDataSetState::dsInsert;
}

/// Puts the current line into edit state; an empty dataset (its pending insert dropped when the new item
/// was posted) gets the line again.
void editLine(dataset::TDataSet &ds)
{
    if (editing(ds))
        return;
    if (ds.IsEmpty())
        ds.Append();
    else
        ds.Edit();
}

// The tree picker's chosen ID. When DM has no tree link, this is 0, which the callers treat the
// same as a cancelled pick.
int pick(const TTreeHBArgs &args)
{
    TTreeHBLink *link = DM().TreeHBLink();
    return link ? link->ShowTreeHB(args) : 0;
}

/// Stores the item when it is new: its lines refer to it. False when there is no stored item for them: the
/// database refused the new one (the refusal is reported and the insert undone), or the list shows none.
bool postNewItem()
{
    TDM &dm = DM();
    if (dm.qrLst.State() == dataset::TDataSetState::dsInsert && !dm.qrLst.Post())
        return false;
    return !dm.qrLst.IsEmpty() && !dm.qrLst.FieldByName(u"DvcID"_s).Value().isNull();
}

// Selects the first grid column bound to field. If no column matches, the selection is left
// unchanged.
void selectColumn(TvemraDBGrid *grid, const QString &field)
{
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Column(i).FieldName == field) {
            grid->SetSelectedIndex(i);
            break;
        }
}

// Picks the first column that is visible, writable and bound to a field.
void selFirstEditCol(TvemraDBGrid *grid)
{
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const controls::DBGridColumn &c = grid->Column(i);
        if (c.Visible && !c.ReadOnly && c.Field) {
            grid->SetSelectedIndex(i);
            return;
        }
    }
}

/// The grid's first editable column of the current line, in edit state with its editor shown.
void editInGrid(TvemraDBGrid *grid, dataset::TDataSet &ds)
{
    if (ds.IsEmpty())
        return;
    selFirstEditCol(grid);
    ds.Edit();
    grid->SetEditorMode(true);
}

// Deletes the current line only after the user confirms. Returns false for an empty dataset or a
// refusal.
bool deleteLine(QWidget *parent, dataset::TDataSet &ds)
{
    if (ds.IsEmpty() || !gui::boxes().confirm(parent, u"Удалить строку?"_s))
        return false;
    ds.Delete();
    return true;
}

} // namespace

void TframCard::connectLines()
{
    // The buttons paired with their handlers. Each click runs its handler through gui::atBoundary.
    const std::pair<QToolButton *, void (TframCard::*)()> buttons[] = {
        {btAddTMC, &TframCard::btAddTMCClick},       {btEdtTMC, &TframCard::btEdtTMCClick},
        {btDelTMC, &TframCard::btDelTMCClick},       {btAddTMCWrk, &TframCard::btAddTMCWrkClick},
        {btEdtTMCWrk, &TframCard::btEdtTMCWrkClick}, {btDelTMCWrk, &TframCard::btDelTMCWrkClick}};
    for (const auto &[button, handler] : buttons)
        connect(button, &QToolButton::clicked, this,
                [this, handler = handler] { gui::atBoundary(this, [&] { (this->*handler)(); }); });
    pmWrkPrc = new QMenu(this);
    pmWrkPrc->setObjectName(u"pmWrkPrc"_s);
    // The item's text is a placeholder here.
    miWrkPrcOnWgh = pmWrkPrc->addAction(u"-"_s);
    miWrkPrcOnWgh->setObjectName(u"miWrkPrcOnWgh"_s);
    miWrkPrcOnWghCancel = pmWrkPrc->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton), u"Отменить ввод"_s);
    miWrkPrcOnWghCancel->setObjectName(u"miWrkPrcOnWghCancel"_s);
    connect(pmWrkPrc, &QMenu::aboutToShow, this, [this] { pmWrkPrcPopup(); });
    connect(miWrkPrcOnWgh, &QAction::triggered, this, [this] { gui::atBoundary(this, [&] { miWrkPrcOnWghClick(); }); });
    connect(miWrkPrcOnWghCancel, &QAction::triggered, this,
            [this] { gui::atBoundary(this, [&] { miWrkPrcOnWghCancelClick(); }); });
    // The three material grids share one picker handler.
    for (TvemraDBGrid *grid : {dbgTMCSmpl, dbgTMC, dbgTMCArt})
        grid->OnEditButtonClick = [this](controls::DBGrid &) {
            gui::atBoundary(this, [&] { dbgTMCEditButtonClick(); });
        };
    dbgWrk->OnEditButtonClick = [this](controls::DBGrid &grid) {
        gui::atBoundary(this, [&] {
            const int column = grid.currentIndex().column();
            const QString field = column >= 0 && column < grid.ColumnCount() ? grid.Column(column).FieldName
                                                                             : QString();
            // In the work grid, the amount column opens the price menu and the work column opens
            // the work picker. Other columns do nothing.
            if (field == u"clcAmnt"_s)
                pmWrkPrc->popup(QCursor::pos());
            else if (field == u"luWrk"_s)
                dbgWrkEditButtonClick();
        });
    };
    pcDtls->onChanging = [this] {
        gui::atBoundary(this, [&] { pcDtlsChanging(); });
        // The page change is always allowed, whatever pcDtlsChanging does.
        return true;
    };
}

void TframCard::btAddTMCClick()
{
    // The new line stays pending until the picker returns. A cancelled pick undoes it in
    // dbgTMCEditButtonClick.
    DM().qrDvc_TMCMv.Append();
    dbgTMCEditButtonClick();
}

void TframCard::btEdtTMCClick()
{
    editInGrid(tmcGrid(), DM().qrDvc_TMCMv);
}

void TframCard::btDelTMCClick()
{
    deleteLine(this, DM().qrDvc_TMCMv);
}

void TframCard::dbgTMCEditButtonClick()
{
    TDM &dm = DM();
    dataset::TDataSet &mv = dm.qrDvc_TMCMv;
    // Without a current line there is nothing to fill.
    if (mv.IsEmpty() && !editing(mv))
        return;
    const int cur = TDM::VarToID(mv.FieldByName(u"TMC"_s).Value());
    const int id = pick(dm.MatTreeHBArgs(cur));
    // A cancelled pick, or no picker at all, drops the pending line, including the row appended by
    // btAddTMCClick.
    if (id <= 0) {
        dm.CancelIfEdit(mv);
        return;
    }
    // The line refers to the item, so an item that could not be stored also drops the line.
    if (!postNewItem()) {
        dm.CancelIfEdit(mv);
        return;
    }
    // The class's sign is dropped before it is compared with clsMetals.
    const int cls = std::abs(dm.TMCCls(id));
    dataset::TDataSet &doc = dm.qrDvc_TMCDoc;
    // The material document is made once, after the post: the item's number is given at its first post.
    if (doc.IsEmpty()) {
        doc.Append();
        doc.FieldByName(u"Dvc"_s).SetValue(dm.qrLst.FieldByName(u"DvcID"_s).Value());
        doc.FieldByName(u"Dt"_s).SetAsDateTime(QDateTime(gui::clock().now().date(), QTime(0, 0)));
        // The document number is "R-" followed by the item's number. For example, item 125 gives
        // "R-125".
        doc.FieldByName(u"N"_s).SetAsString(u"R-"_s + TDM::VarToStrDef(dm.qrLst.FieldByName(u"N"_s).Value()));
        doc.Post();
    }
    const QVariant docId = doc.FieldByName(u"TMCDocID"_s).Value();
    // Posting the item may have dropped the pending line, so editLine brings it back before it is
    // filled.
    editLine(mv);
    const int recTp = dm.GetRecTp();
    std::optional<double> servLoss;
    // Only receipt records of metals class look up a loss for the item's service type. In every
    // other case, servLoss stays empty and newMatLineLoss decides alone.
    if (recTp == rtRcpt && cls == clsMetals) {
        const QVariant serv = dm.qrLst.FieldByName(u"ServTp"_s).Value();
        // The service type table is visited through a record scope opened at its current record,
        // around the Locate that moves it.
        const dataset::TDataSet::TRecordScope keep(dm.tbServTp, dm.tbServTp.RecNo());
        if (!serv.isNull() && dm.tbServTp.Locate(u"ServTpID"_s, serv))
            servLoss = TDM::VarToFloatDef(dm.tbServTp.FieldByName(u"Loss"_s).Value());
    }
    mv.FieldByName(u"Loss"_s).SetAsFloat(newMatLineLoss(recTp, cls, servLoss));
    mv.FieldByName(u"TMC"_s).SetAsInteger(id);
    mv.FieldByName(u"TMCDoc"_s).SetValue(docId);
    Money prcIn, prcOut;
    // The purchase and sale prices are looked up for the material and the item's type. Both are
    // stored as floats.
    dm.GetTMCPrc(id, dm.qrLst.FieldByName(u"DvcTp"_s).Value(), prcIn, prcOut);
    mv.FieldByName(u"PrcIn"_s).SetAsFloat(prcIn.toDouble());
    mv.FieldByName(u"PrcOut"_s).SetAsFloat(prcOut.toDouble());
    TvemraDBGrid *grid = tmcGrid();
    // The quantity column differs between grids: dbgTMC edits IQnt, and the other material grids
    // edit IBQnt.
    selectColumn(grid, grid == dbgTMC ? u"IQnt"_s : u"IBQnt"_s);
    grid->SetEditorMode(true);
    grid->setFocus();
}

void TframCard::btAddTMCWrkClick()
{
    // The work column is selected before the append, so the picker's column is current when the
    // new line opens.
    selectColumn(dbgWrk, u"luWrk"_s);
    DM().qrDvc_Wrk.Append();
    dbgWrkEditButtonClick();
}

void TframCard::btEdtTMCWrkClick()
{
    editInGrid(dbgWrk, DM().qrDvc_Wrk);
}

void TframCard::btDelTMCWrkClick()
{
    deleteLine(this, DM().qrDvc_Wrk);
}

void TframCard::dbgWrkEditButtonClick()
{
    TDM &dm = DM();
    dataset::TDataSet &wrk = dm.qrDvc_Wrk;
    if (wrk.IsEmpty() && !editing(wrk))
        return;
    const int id = pick(dm.WrkTreeHBArgs(TDM::VarToID(wrk.FieldByName(u"Wrk"_s).Value())));
    if (id < 1) {
        dm.CancelIfEdit(wrk);
        return;
    }
    if (!postNewItem()) {
        dm.CancelIfEdit(wrk);
        return;
    }
    TMainLink &link = dm.MainLink();
    const Money price = dm.GetWrkPrc(id, TDM::VarToID(dm.qrLst.FieldByName(u"DvcTp"_s).Value()));
    editLine(wrk);
    const bool inserting = wrk.State() == dataset::TDataSetState::dsInsert;
    // The first work line of an item carries its sketch.
    const bool first = inserting && wrk.FetchAllAndCount() == 1; // the row being inserted counts
    // An existing item reference is kept. Only an empty one is filled from the item.
    if (wrk.FieldByName(u"Dvc"_s).IsNull())
        wrk.FieldByName(u"Dvc"_s).SetValue(dm.qrLst.FieldByName(u"DvcID"_s).Value());
    wrk.FieldByName(u"Wrk"_s).SetAsInteger(id);
    wrk.FieldByName(u"Prc"_s).SetValue(QVariant::fromValue(price));
    // The quantity is the weighed amount when pricing by weight is on, otherwise 1.
    wrk.FieldByName(u"Qnt"_s).SetAsFloat(LiveCfg().WrkPrcOnWgh ? link.WghWrkQnt.toDouble() : 1.0);
    if (inserting) {
        dataset::TField &foto = wrk.FieldByName(u"Foto"_s);
        // The Foto change handler is detached while the default is set, so setting it does not run
        // that handler. It is restored afterwards.
        const auto onChange = std::move(foto.OnChange);
        foto.OnChange = nullptr;
        foto.SetAsBoolean(first);
        foto.OnChange = onChange;
        // Only the item's first work line shows its sketch at once.
        if (first)
            UpdSkth(true);
    }
    selectColumn(dbgWrk, u"Qnt"_s);
    dbgWrk->SetEditorMode(true);
    dbgWrk->setFocus();
}

void TframCard::pcDtlsChanging()
{
    // Only leaving the material page needs work. There, a pending material line is posted, and a
    // pending weight-based work price is applied.
    if (pcDtls->activePage() != tsDtlsTMC)
        return;
    TDM &dm = DM();
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    TMainLink &link = dm.MainLink();
    if (link.WrkPrcDirty && LiveCfg().WrkPrcOnWgh)
        dm.SetWrkQntPrc(link.WghWrkQnt, std::nullopt);
}

void TframCard::pmWrkPrcPopup()
{
    // Cancelling is offered only while a work line is being edited.
    miWrkPrcOnWghCancel->setEnabled(editing(DM().qrDvc_Wrk));
}

void TframCard::miWrkPrcOnWghClick()
{
    TDM &dm = DM();
    dataset::TDataSet &wrk = dm.qrDvc_Wrk;
    // With no work line, nothing changes.
    if (wrk.IsEmpty())
        return;
    const TMainLink &link = dm.MainLink();
    if (!editing(wrk))
        wrk.Edit();
    // The price and quantity come from the weighed values held in MainLink.
    wrk.FieldByName(u"Prc"_s).SetValue(QVariant::fromValue(link.WghWrkPrc));
    wrk.FieldByName(u"Qnt"_s).SetAsFloat(link.WghWrkQnt.toDouble());
    selectColumn(dbgWrk, u"Qnt"_s);
}

void TframCard::miWrkPrcOnWghCancelClick()
{
    DM().CancelIfEdit(DM().qrDvc_Wrk);
}

void TframCard::UpdSkth(bool CurrentOnly)
{
    // The sketch is cleared first, so no image is shown when no line qualifies or the file is
    // missing.
    imgSkth->clear();
    dataset::TDataSet &wrk = DM().qrDvc_Wrk;
    if (!wrk.Active() || wrk.IsEmpty())
        return;
    // With CurrentOnly, only the current line is checked. Otherwise the first line marked Foto
    // that has a work shows its image.
    if (CurrentOnly) {
        if (wrk.FieldByName(u"Foto"_s).AsBoolean() && !wrk.FieldByName(u"Wrk"_s).IsNull())
            ShowWrkImg();
        return;
    }
    // Rows are visited 1..n through a record scope for each row.
    for (int recNo = 1, n = wrk.FetchAllAndCount(); recNo <= n; ++recNo) {
        const dataset::TDataSet::TRecordScope row(wrk, recNo);
        if (wrk.FieldByName(u"Foto"_s).AsBoolean() && !wrk.FieldByName(u"Wrk"_s).IsNull()) {
            ShowWrkImg();
            return;
        }
    }
}

void TframCard::ShowWrkImg()
{
    // The image file is named by the work's ID. For example, work 17 gives "17.jpg" in the work
    // image folder.
    const QString path = QDir(AppPaths::wrkImgDir())
                             .filePath(QString::number(TDM::VarToID(DM().qrDvc_Wrk.FieldByName(u"Wrk"_s).Value()))
                                       + u".jpg"_s);
    if (!QFileInfo::exists(path))
        return;
    QPixmap picture;
    if (!picture.load(path))
        return;
    // Scaled to fit the label, with its aspect ratio kept.
    imgSkth->setPixmap(picture.scaled(imgSkth->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// ---- other data and money lines ----

void TframCard::connectMny()
{
    // The same button-to-handler wiring as in connectLines.
    const std::pair<QToolButton *, void (TframCard::*)()> buttons[] = {{btAddADt, &TframCard::btAddADtClick},
                                                                       {btEdtADt, &TframCard::btEdtADtClick},
                                                                       {btDelADt, &TframCard::btDelADtClick},
                                                                       {btEdtDtlsMny, &TframCard::btEdtDtlsMnyClick},
                                                                       {btDelDtlsMny, &TframCard::btDelDtlsMnyClick}};
    for (const auto &[button, handler] : buttons)
        connect(button, &QToolButton::clicked, this,
                [this, handler = handler] { gui::atBoundary(this, [&] { (this->*handler)(); }); });
    pmAddDtlsMny = new QMenu(this);
    pmAddDtlsMny->setObjectName(u"pmAddDtlsMny"_s);
    connect(btAddDtlsMny, &QToolButton::clicked, this, &TframCard::btAddDtlsMnyClick);
    connect(pmAddDtlsMny, &QMenu::triggered, this,
            [this](QAction *item) { gui::atBoundary(this, [&] { miAddDtlsMnyClick(item->data().toInt()); }); });
    // The direction mark of a money line: money in or money out.
    dbgDtlsCsh->OnDrawColumnCell = [](controls::DBGrid &grid, QPainter &painter, const QRect &rect, int column, bool) {
        // Only column 1 gets the mark. A zero amount gets none, and a negative amount gets the
        // money-out mark.
        if (column != 1)
            return;
        const Money amt = TDM::VarToCurr(DM().qrDvc_Csh.FieldByName(u"Amt"_s).Value());
        if (amt == Money())
            return;
        paintMoneyMark(painter, rect, grid.layoutDirection(), amt < Money());
    };
    // Hiding the money page drops the proposals and posts a pending money line.
    tsDtlsMny->onHide = [this] { gui::atBoundary(this, [&] { tsDtlsMnyHide(); }); };
}

void TframCard::btAddADtClick()
{
    // Other-data lines need a stored item as well.
    if (!postNewItem())
        return;
    DM().qrDvc_ADt.Append();
    dbgDtlsADt->SetSelectedIndex(0);
    dbgDtlsADt->SetEditorMode(true);
}

void TframCard::btEdtADtClick()
{
    editInGrid(dbgDtlsADt, DM().qrDvc_ADt);
}

void TframCard::btDelADtClick()
{
    deleteLine(this, DM().qrDvc_ADt);
}

void TframCard::pmAddDtlsMnyPopup()
{
    TDM &dm = DM();
    pmAddDtlsMny->clear();
    AddCshRecs.clear();
    // Pending edits of the item, material and work lines are posted first, so the proposals read
    // stored values.
    dm.PostIfEdit(dm.qrLst);
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    dm.PostIfEdit(dm.qrDvc_Wrk);
    auto money = [](dataset::TDataSet &ds, const QString &name) {
        return TDM::VarToCurr(ds.FieldByName(name).Value());
    };
    std::vector<TCshMatLine> mat;
    dataset::TDataSet &mv = dm.qrDvc_TMCMv;
    // Each material line is copied into a TCshMatLine with its quantities and prices. Each work
    // line below is copied the same way.
    for (int recNo = 1; mv.Active() && recNo <= mv.FetchAllAndCount(); ++recNo) {
        const dataset::TDataSet::TRecordScope row(mv, recNo);
        mat.push_back({TDM::VarToID(mv.FieldByName(u"TMCMvID"_s).Value()), mv.FieldByName(u"clcFullTMCNm"_s).AsString(),
                       mv.FieldByName(u"clcUntNm"_s).AsString(), money(mv, u"IQnt"_s), money(mv, u"Qnt"_s),
                       money(mv, u"PrcIn"_s), money(mv, u"PrcOut"_s)});
    }
    std::vector<TCshWrkLine> wrk;
    dataset::TDataSet &wl = dm.qrDvc_Wrk;
    for (int recNo = 1; wl.Active() && recNo <= wl.FetchAllAndCount(); ++recNo) {
        const dataset::TDataSet::TRecordScope row(wl, recNo);
        wrk.push_back({TDM::VarToID(wl.FieldByName(u"DvcWrkID"_s).Value()), wl.FieldByName(u"luWrk"_s).AsString(),
                       money(wl, u"Qnt"_s), money(wl, u"Prc"_s)});
    }
    // cshProposals turns the record type, part quantity, item key and lines into the menu's
    // entries.
    AddCshRecs = cshProposals(dm.GetRecTp(), dm.qrLst.FieldByName(u"PrtQnt"_s).Value(),
                              TDM::VarToID(dm.qrLst.FieldByName(u"DvcID"_s).Value()), mat, wrk);
    const QIcon icons[] = {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DriveHDIcon),
                           style()->standardIcon(QStyle::SP_DialogApplyButton)};
    for (size_t i = 0; i < AddCshRecs.size(); ++i) {
        const TAddCshRec &rec = AddCshRecs[i];
        if (rec.isSeparator()) {
            // Separators are tagged -2, which miAddDtlsMnyClick refuses.
            pmAddDtlsMny->addSeparator()->setData(-2);
            continue;
        }
        // rec.Kind picks one of the three icons, so it must lie in 0..2.
        QAction *item = pmAddDtlsMny->addAction(icons[rec.Kind], rec.Caption);
        // The entry's index in AddCshRecs travels as the action's data and comes back as the tag
        // in miAddDtlsMnyClick.
        item->setData(int(i));
    }
    if (dbgDtlsCsh->isVisible() && dbgDtlsCsh->isEnabled())
        dbgDtlsCsh->setFocus();
}

void TframCard::btAddDtlsMnyClick()
{
    // The proposals are made before the menu opens: a menu already open when they fail would stay, empty and
    // unseen, taking the next click.
    if (gui::atBoundary(this, [&] { pmAddDtlsMnyPopup(); }) && !pmAddDtlsMny->isEmpty())
        pmAddDtlsMny->exec(QCursor::pos());
}

void TframCard::miAddDtlsMnyClick(int tag)
{
    // Tags outside AddCshRecs, such as the separators' -2, and separator entries add nothing.
    if (tag < 0 || tag >= int(AddCshRecs.size()) || AddCshRecs[size_t(tag)].isSeparator())
        return;
    const TAddCshRec &rec = AddCshRecs[size_t(tag)];
    dataset::TDataSet &csh = DM().qrDvc_Csh;
    csh.Append();
    const QVariant id = rec.ID;
    // The kind decides which one of Dvc, TMCMv or DvcWrk gets the ID. The other two stay null.
    csh.FieldByName(u"Dvc"_s).SetValue(rec.Kind == TAddCshRec::lkItem ? id : QVariant());
    csh.FieldByName(u"Amt"_s).SetValue(QVariant::fromValue(rec.Amount));
    csh.FieldByName(u"TMCMv"_s).SetValue(rec.Kind == TAddCshRec::lkMatLine ? id : QVariant());
    csh.FieldByName(u"DvcWrk"_s).SetValue(rec.Kind == TAddCshRec::lkWrkLine ? id : QVariant());
    btEdtDtlsMnyClick();
}

void TframCard::btEdtDtlsMnyClick()
{
    dataset::TDataSet &csh = DM().qrDvc_Csh;
    if (csh.IsEmpty())
        return;
    selectColumn(dbgDtlsCsh, u"Amt"_s);
    if (!editing(csh))
        csh.Edit();
    dbgDtlsCsh->SetEditorMode(true);
    dbgDtlsCsh->setFocus();
}

void TframCard::btDelDtlsMnyClick()
{
    deleteLine(this, DM().qrDvc_Csh);
}

void TframCard::tsDtlsMnyHide()
{
    pmAddDtlsMny->clear();
    AddCshRecs.clear();
    DM().PostIfEdit(DM().qrDvc_Csh);
}
