// The item search dialog: a batch for a write-off, or an item for a group document.
#include "ui/frmfindprt.h"

#include "controls/vemrarxdbgrid.h"
#include "core/busy.h"
#include "core/dm.h"
#include "core/lstfltr.h"
#include "core/nvl.h"
#include "core/rectypes.h"
#include "platform/gui/boundary.h"
#include "ui/browsegrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;

// Builds the filter box, a six-column grid bound to `DM().dsFindPrt`, and a bottom row with the
// status choice and the OK and Cancel buttons. Each click handler is connected through the `at`
// helper, so it runs inside `gui::atBoundary`.
TfrmFindPrt::TfrmFindPrt(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmFindPrt"_s);
    setWindowTitle(u"Поиск изделия"_s);

    gbFltr = new QGroupBox(u"Фильтр"_s, this);
    gbFltr->setObjectName(u"gbFltr"_s);
    lbFltr = new QLabel(u"Фильтр по колонке <Артикул>:"_s, gbFltr);
    lbFltr->setObjectName(u"lbFltr"_s);
    edFltr = new QLineEdit(gbFltr);
    edFltr->setObjectName(u"edFltr"_s);
    btFltr = new QToolButton(gbFltr);
    btFltr->setObjectName(u"btFltr"_s);
    btFltr->setToolTip(u"Вкл./Откл. фильтр"_s);
    btFltr->setCheckable(true);
    btFltr->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cbOnlyAvl = new QCheckBox(u"Только в наличии"_s, gbFltr);
    cbOnlyAvl->setObjectName(u"cbOnlyAvl"_s);
    auto *fltr = new QHBoxLayout(gbFltr);
    fltr->addWidget(lbFltr);
    fltr->addWidget(edFltr, 1);
    fltr->addWidget(btFltr);
    fltr->addSpacing(12);
    fltr->addWidget(cbOnlyAvl);

    dbg = new TvemraRxDBGrid(this);
    dbg->setObjectName(u"dbg"_s);
    setBrowseGrid(*dbg);
    const std::pair<QString, QString> columns[] = {
        {u"luRecTp"_s, u"Тип документа"_s}, {u"Dt"_s, u"Принят"_s},   {u"DvcTpNm"_s, u"Тип изделия"_s},
        {u"DvcArt"_s, u"Артикул"_s},        {u"UIN"_s, u"УИН/ИНП"_s}, {u"PrtQnt_Rmd"_s, u"Остаток"_s},
    };
    // Widths pair with `columns` by index, so both arrays must keep the same length and order.
    const int widths[] = {170, 80, 140, 100, 130, 70};
    for (size_t i = 0; i < std::size(columns); ++i)
        dbg->AddColumn(columns[i].first, columns[i].second, widths[i]);
    dbg->ColumnsChanged();
    dbg->SetDataSource(&DM().dsFindPrt);

    pnlBtn = new QWidget(this);
    pnlBtn->setObjectName(u"pnlBtn"_s);
    lbChStsTo = new QLabel(u"При добавлении в документ сменить статус на"_s, pnlBtn);
    lbChStsTo->setObjectName(u"lbChStsTo"_s);
    cbChStsTo = new QComboBox(pnlBtn);
    cbChStsTo->setObjectName(u"cbChStsTo"_s);
    cbChStsTo->setMinimumContentsLength(14);
    btOK = new QPushButton(u"OK"_s, pnlBtn);
    btOK->setObjectName(u"btOK"_s);
    btOK->setDefault(true);
    btCancel = new QPushButton(u"Отмена"_s, pnlBtn);
    btCancel->setObjectName(u"btCancel"_s);
    auto *btns = new QHBoxLayout(pnlBtn);
    btns->setContentsMargins(0, 0, 0, 0);
    btns->addWidget(lbChStsTo);
    btns->addWidget(cbChStsTo);
    btns->addStretch(1);
    btns->addWidget(btOK);
    btns->addWidget(btCancel);

    auto *page = new QVBoxLayout(this);
    page->addWidget(gbFltr);
    page->addWidget(dbg, 1);
    page->addWidget(pnlBtn);
    ensurePolished();
    resize(760, 440);
    // Runs after `resize`. It only ever widens the window, because it takes the larger of the
    // current width and the width the grid needs.
    fitWidthToColumns();

    // Turns a pointer to a member handler into a slot that calls that handler inside
    // `gui::atBoundary`.
    const auto at = [this](void (TfrmFindPrt::*handler)()) {
        return [this, handler] { gui::atBoundary(this, [&] { (this->*handler)(); }); };
    };
    connect(btFltr, &QToolButton::clicked, this, at(&TfrmFindPrt::btFltrClick));
    connect(cbOnlyAvl, &QCheckBox::clicked, this, at(&TfrmFindPrt::cbOnlyAvlClick));
    connect(btOK, &QPushButton::clicked, this, at(&TfrmFindPrt::btOKClick));
    connect(btCancel, &QPushButton::clicked, this, at(&TfrmFindPrt::btCancelClick));
    connect(dbg, &QAbstractItemView::doubleClicked, this, at(&TfrmFindPrt::dbgDblClick));
}

TfrmFindPrt::~TfrmFindPrt() = default;

// Resets the outputs and the mode, adjusts the controls to the mode, opens the query through
// `btFltrClick`, and runs the dialog modally. It then reads the status from the row that is
// current after the run, closes the query, and hands out the id stored by `btOKClick`.
int TfrmFindPrt::FindPrt(int Mode, QString &DvcID, int *StsOut)
{
    DvcID.clear();
    FindSelID.clear();
    FindMode = Mode;
    // Disabled here so that `btFltrClick` below flips it back on. The dialog then opens with the
    // filter off, the edit ready for typing, and `pArt` set to "%".
    edFltr->setEnabled(false);
    if (Mode == fmPrt) {
        cbOnlyAvl->hide();
        lbChStsTo->hide();
        cbChStsTo->hide();
    } else if (Mode == fmGrpDoc) {
        cbOnlyAvl->show();
        cbOnlyAvl->setEnabled(false);
        // In group-document mode the "only available" box is shown but locked on, so
        // `ApplyFindFltr` always filters.
        cbOnlyAvl->setChecked(true);
        lbChStsTo->show();
        cbChStsTo->show();
    } else {
        // An unknown mode returns 0 without opening the query or the dialog.
        return 0;
    }
    TDM &dm = DM();
    btFltrClick();
    fitWidthToColumns(); // the open query gives the date column its width
    edFltr->setFocus();

    int result = 0;
    {
        // The block limits `saved` to the modal run. Inside it, the query's `AfterScroll` calls
        // `FindPrtAfterScroll`.
        const dataset::DetachEvent saved(dm.qrFindPrt.AfterScroll);
        dm.qrFindPrt.AfterScroll = [this](TDataSet &) { FindPrtAfterScroll(); };
        // Called once by hand because the row that is current on opening gets no scroll event.
        FindPrtAfterScroll();
        result = exec();
        // The index is kept only when both choices were offered. A one-item list for a receipt
        // then cannot overwrite the choice between handed over and sold that the next run
        // restores.
        if (cbChStsTo->count() == 2)
            ChStsToIdx = cbChStsTo->currentIndex();
    }

    // Taken from the current row even after Cancel. `rtRcpt` gives `stsIssued`. `rtCard` or
    // `rtPrtIn` gives `stsHandedOver` for index 0 and `stsSold` otherwise. Any other record type
    // gives 0.
    if (StsOut) {
        *StsOut = 0;
        const int recTp = dm.qrFindPrt.Active() ? Nvl(dm.qrFindPrt.FieldByName(u"RecTp"_s).Value(), 0).toInt() : 0;
        if (recTp == rtRcpt)
            *StsOut = stsIssued;
        else if (recTp == rtCard || recTp == rtPrtIn)
            *StsOut = cbChStsTo->currentIndex() == 0 ? stsHandedOver : stsSold;
    }
    dm.qrFindPrt.Close();
    // `FindSelID` is set only by `btOKClick`, so after Cancel the id is empty.
    DvcID = FindSelID;
    return result;
}

// The button is checked while the filter is on. In that state the edit is locked and its text is
// applied. Example: type "12", click, and `pArt` becomes "%" + `ALikeText("12")` + "%".
void TfrmFindPrt::btFltrClick()
{
    edFltr->setEnabled(!edFltr->isEnabled());
    btFltr->setChecked(!edFltr->isEnabled());
    btFltr->setIcon(style()->standardIcon(edFltr->isEnabled() ? QStyle::SP_FileDialogContentsView
                                                              : QStyle::SP_FileDialogDetailedView));
    ApplyFindFltr();
}

void TfrmFindPrt::cbOnlyAvlClick()
{
    ApplyFindFltr();
}

void TfrmFindPrt::btOKClick()
{
    TDataSet &qr = DM().qrFindPrt;
    FindSelID = qr.IsEmpty() ? QString() : TDM::VarToStrDef(qr.FieldByName(u"DvcID"_s).Value());
    accept();
}

void TfrmFindPrt::dbgDblClick()
{
    if (!DM().qrFindPrt.IsEmpty())
        btOKClick();
}

void TfrmFindPrt::btCancelClick()
{
    reject();
}

void TfrmFindPrt::ApplyFindFltr()
{
    const BusyScope busyWindow(u"Обработка...."_s);
    auto &query = DM().qrFindPrt;
    query.Close();
    // `cbOnlyAvl` is hidden in batch mode, so that mode always filters. Batch mode keeps rows with
    // `PrtQnt_Rmd>0` and `RecTp=3`. Group mode keeps rows with a remainder above zero or any
    // `RecTp` other than 3.
    if (cbOnlyAvl->isChecked() || cbOnlyAvl->isHidden()) {
        query.ParamByName(u"pIssued"_s).SetAsString(u"N"_s);
        query.SetFilter(FindMode == fmPrt ? u"(PrtQnt_Rmd>0) AND (RecTp=3)"_s : u"(PrtQnt_Rmd>0) OR (RecTp<>3)"_s);
        query.SetFiltered(true);
    } else {
        query.ParamByName(u"pIssued"_s).SetAsString(u"%"_s);
        query.SetFiltered(false);
    }
    const QString text = edFltr->text();
    // While the edit is enabled (filter off) or empty, any article matches.
    query.ParamByName(u"pArt"_s).SetAsString(edFltr->isEnabled() || text.isEmpty() ? u"%"_s
                                                                                   : u"%"_s + ALikeText(text) + u"%"_s);
    query.Open();
}

void TfrmFindPrt::fitWidthToColumns()
{
    // Every column at the width the grid gives it, beside the indicator and a vertical scroll bar.
    const QMargins margins = layout()->contentsMargins();
    // Header length plus the indicator column, a scroll-bar extent and both grid frames. The
    // dialog's layout margins are added below.
    const int grid = dbg->horizontalHeader()->length() + dbg->verticalHeader()->sizeHint().width()
                     + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dbg) + 2 * dbg->frameWidth();
    resize(std::max(width(), grid + margins.left() + margins.right()), height());
}

void TfrmFindPrt::fillStatuses(std::initializer_list<int> ids, int index)
{
    // Rebuilt only when the number of choices changes, so moving between rows of the same kind
    // keeps the list and only resets the selection.
    if (cbChStsTo->count() != int(ids.size())) {
        cbChStsTo->clear();
        for (int id : ids)
            cbChStsTo->addItem(TDM::VarToStrDef(DM().tbSts.Lookup(u"StsID"_s, id, u"StsNm"_s)));
    }
    cbChStsTo->setCurrentIndex(index);
}

void TfrmFindPrt::FindPrtAfterScroll()
{
    // Only group-document mode offers a status choice; batch mode leaves the box hidden.
    if (FindMode != fmGrpDoc)
        return;
    TDataSet &qr = DM().qrFindPrt;
    const int recTp = qr.Active() ? Nvl(qr.FieldByName(u"RecTp"_s).Value(), 0).toInt() : 0;
    if (recTp == rtRcpt)
        fillStatuses({stsIssued}, 0);
    else if (recTp == rtCard || recTp == rtPrtIn)
        fillStatuses({stsHandedOver, stsSold}, ChStsToIdx);
    else
        cbChStsTo->clear();
}
