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

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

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

int pick(const TTreeHBArgs &args)
{
    TTreeHBLink *link = DM().TreeHBLink();
    return link ? link->ShowTreeHB(args) : 0;
}

/// The item must be stored before lines refer to it.
void postNewItem()
{
    TDM &dm = DM();
    if (dm.qrLst.State() == dataset::TDataSetState::dsInsert)
        dm.qrLst.Post();
}

void selectColumn(TvemraDBGrid *grid, const QString &field)
{
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Column(i).FieldName == field) {
            grid->SetSelectedIndex(i);
            break;
        }
}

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
    const std::pair<QToolButton *, void (TframCard::*)()> buttons[] = {
        {btAddTMC, &TframCard::btAddTMCClick},       {btEdtTMC, &TframCard::btEdtTMCClick},
        {btDelTMC, &TframCard::btDelTMCClick},       {btAddTMCWrk, &TframCard::btAddTMCWrkClick},
        {btEdtTMCWrk, &TframCard::btEdtTMCWrkClick}, {btDelTMCWrk, &TframCard::btDelTMCWrkClick}};
    for (const auto &[button, handler] : buttons)
        connect(button, &QToolButton::clicked, this,
                [this, handler] { gui::atBoundary(this, [&] { (this->*handler)(); }); });
    pcDtls->onChanging = [this] {
        gui::atBoundary(this, [&] { pcDtlsChanging(); });
        return true;
    };
}

void TframCard::btAddTMCClick()
{
    DM().qrDvc_TMCMv.Append();
    dbgTMCEditButtonClick();
}

void TframCard::btEdtTMCClick()
{
    editInGrid(dbgTMCArt, DM().qrDvc_TMCMv);
}

void TframCard::btDelTMCClick()
{
    deleteLine(this, DM().qrDvc_TMCMv);
}

void TframCard::dbgTMCEditButtonClick()
{
    TDM &dm = DM();
    dataset::TDataSet &mv = dm.qrDvc_TMCMv;
    if (mv.IsEmpty() && !editing(mv))
        return;
    const int cur = TDM::VarToID(mv.FieldByName(u"TMC"_s).Value());
    const int id = pick(dm.MatTreeHBArgs(cur));
    if (id <= 0) {
        dm.CancelIfEdit(mv);
        return;
    }
    postNewItem();
    const int cls = std::abs(dm.TMCCls(id));
    dataset::TDataSet &doc = dm.qrDvc_TMCDoc;
    // The material document is made once, after the post: the item's number is given at its first post.
    if (doc.IsEmpty()) {
        doc.Append();
        doc.FieldByName(u"Dvc"_s).SetValue(dm.qrLst.FieldByName(u"DvcID"_s).Value());
        doc.FieldByName(u"Dt"_s).SetAsDateTime(QDateTime(gui::clock().now().date(), QTime(0, 0)));
        doc.FieldByName(u"N"_s).SetAsString(u"R-"_s + TDM::VarToStrDef(dm.qrLst.FieldByName(u"N"_s).Value()));
        doc.Post();
    }
    const QVariant docId = doc.FieldByName(u"TMCDocID"_s).Value();
    editLine(mv);
    const int recTp = dm.GetRecTp();
    std::optional<double> servLoss;
    if (recTp == rtRcpt && cls == clsMetals) {
        const QVariant serv = dm.qrLst.FieldByName(u"ServTp"_s).Value();
        const dataset::TDataSet::TRecordScope keep(dm.tbServTp, dm.tbServTp.RecNo());
        if (!serv.isNull() && dm.tbServTp.Locate(u"ServTpID"_s, serv))
            servLoss = TDM::VarToFloatDef(dm.tbServTp.FieldByName(u"Loss"_s).Value());
    }
    mv.FieldByName(u"Loss"_s).SetAsFloat(newMatLineLoss(recTp, cls, servLoss));
    mv.FieldByName(u"TMC"_s).SetAsInteger(id);
    mv.FieldByName(u"TMCDoc"_s).SetValue(docId);
    Money prcIn, prcOut;
    dm.GetTMCPrc(id, dm.qrLst.FieldByName(u"DvcTp"_s).Value(), prcIn, prcOut);
    mv.FieldByName(u"PrcIn"_s).SetAsFloat(prcIn.toDouble());
    mv.FieldByName(u"PrcOut"_s).SetAsFloat(prcOut.toDouble());
    selectColumn(dbgTMCArt, u"IBQnt"_s);
    dbgTMCArt->SetEditorMode(true);
    dbgTMCArt->setFocus();
}

void TframCard::btAddTMCWrkClick()
{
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
    postNewItem();
    TMainLink &link = dm.MainLink();
    const Money price = dm.GetWrkPrc(id, TDM::VarToID(dm.qrLst.FieldByName(u"DvcTp"_s).Value()));
    editLine(wrk);
    const bool inserting = wrk.State() == dataset::TDataSetState::dsInsert;
    // The first work line of an item carries its sketch.
    const bool first = inserting && wrk.RecordCount() == 1; // the row being inserted counts
    if (wrk.FieldByName(u"Dvc"_s).IsNull())
        wrk.FieldByName(u"Dvc"_s).SetValue(dm.qrLst.FieldByName(u"DvcID"_s).Value());
    wrk.FieldByName(u"Wrk"_s).SetAsInteger(id);
    wrk.FieldByName(u"Prc"_s).SetValue(QVariant::fromValue(price));
    wrk.FieldByName(u"Qnt"_s).SetAsFloat(LiveCfg().WrkPrcOnWgh ? link.WghWrkQnt.toDouble() : 1.0);
    if (inserting) {
        dataset::TField &foto = wrk.FieldByName(u"Foto"_s);
        const auto onChange = std::move(foto.OnChange);
        foto.OnChange = nullptr;
        foto.SetAsBoolean(first);
        foto.OnChange = onChange;
        if (first)
            UpdSkth(true);
    }
    selectColumn(dbgWrk, u"Qnt"_s);
    dbgWrk->SetEditorMode(true);
    dbgWrk->setFocus();
}

void TframCard::pcDtlsChanging()
{
    if (pcDtls->activePage() != tsDtlsTMC)
        return;
    TDM &dm = DM();
    dm.PostIfEdit(dm.qrDvc_TMCMv);
    TMainLink &link = dm.MainLink();
    if (link.WrkPrcDirty && LiveCfg().WrkPrcOnWgh)
        dm.SetWrkQntPrc(link.WghWrkQnt, std::nullopt);
}

void TframCard::UpdSkth(bool CurrentOnly)
{
    imgSkth->clear();
    dataset::TDataSet &wrk = DM().qrDvc_Wrk;
    if (!wrk.Active() || wrk.IsEmpty())
        return;
    if (CurrentOnly) {
        if (wrk.FieldByName(u"Foto"_s).AsBoolean() && !wrk.FieldByName(u"Wrk"_s).IsNull())
            ShowWrkImg();
        return;
    }
    for (int recNo = 1; recNo <= wrk.RecordCount(); ++recNo) {
        const dataset::TDataSet::TRecordScope row(wrk, recNo);
        if (wrk.FieldByName(u"Foto"_s).AsBoolean() && !wrk.FieldByName(u"Wrk"_s).IsNull()) {
            ShowWrkImg();
            return;
        }
    }
}

void TframCard::ShowWrkImg()
{
    const QString path = QDir(AppPaths::wrkImgDir())
                             .filePath(QString::number(TDM::VarToID(DM().qrDvc_Wrk.FieldByName(u"Wrk"_s).Value()))
                                       + u".jpg"_s);
    if (!QFileInfo::exists(path))
        return;
    QPixmap picture;
    if (!picture.load(path))
        return;
    imgSkth->setPixmap(picture.scaled(imgSkth->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
