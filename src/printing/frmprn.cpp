/*
 * Builds the print dialog's widgets in code: a list of report radio buttons, a condition area with
 * a period row above a stack of per-report pages, and a preview button. Choosing a report runs
 * rgRptClick, which decides which parts of the condition area are visible. FormShow enables or
 * disables reports for the calling context before each exec, and Cnd copies the widget state into
 * a TRptCnd that the preview hands to RDM().ShowRpt. The constructor must build, bind and connect
 * every widget before FormCreate, which reads them all. The fiscal flag g_frInUse and the first
 * dialog g_frmPrn are shared with UpdateFRControls, which can run before any dialog exists.
 */
#include "printing/frmprn.h"

#include "controls/dblookupcombobox.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbchecklistmemo.h"
#include "core/dm.h"
#include "core/mainlink.h"
#include "core/printhooks.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "printing/rdm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stack indices follow the order of the page() calls in buildConditionPages, because a
// QStackedWidget numbers its pages as they are added, so the two must be changed together.
enum TCndPage { pgTMCJrn = 0, pgOrd = 1, pgFR = 2, pgCsh = 3, pgRpt12 = 4 };

// Kept outside any dialog so that a dialog created later starts with the setting as it stands now.
bool g_frInUse = false;
// QPointer becomes null when the dialog is destroyed, so UpdateFRControls skips a deleted dialog
// instead of touching it.
QPointer<TfrmPrn> g_frmPrn;

// FormShow compares the current item's LSts with this value to decide which reports it offers.
constexpr int kStsLSold = 6;            // status "sold": no receipt or work order for it
constexpr int kCheckColumnPadding = 12; // px around the status list's check box

TvemraDateEdit *dateEdit(const QString &name, QWidget *parent)
{
    auto *e = new TvemraDateEdit(parent);
    e->setObjectName(name);
    return e;
}

QRadioButton *radio(const QString &name, const QString &text, QWidget *parent, QLayout *layout)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    layout->addWidget(r);
    return r;
}

// Appending to the stack gives the page the next index, which is what TCndPage counts on.
QWidget *page(const QString &name, QStackedWidget *pc)
{
    auto *w = new QWidget(pc);
    w->setObjectName(name);
    pc->addWidget(w);
    return w;
}

/// Ends the busy state of the dialog however the builder ends.
class PreviewScope
{
public:
    // The report list, conditions and preview button are disabled so a second preview cannot start
    // while the build runs; repaint and processEvents make the disabled state and the wait cursor
    // show before the build blocks the event loop.
    explicit PreviewScope(TfrmPrn &dlg) : m_dlg(dlg)
    {
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_dlg.repaint();
        QApplication::processEvents();
    }
    // Runs on return and on exception alike, so the dialog never stays disabled with a wait
    // cursor.
    ~PreviewScope()
    {
        setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    PreviewScope(const PreviewScope &) = delete;
    PreviewScope &operator=(const PreviewScope &) = delete;

private:
    void setEnabled(bool on)
    {
        m_dlg.btPreview->setEnabled(on);
        m_dlg.rgRpt->setEnabled(on);
        m_dlg.gpCnd->setEnabled(on);
    }
    TfrmPrn &m_dlg;
};

} // namespace

TfrmPrn::TfrmPrn(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"frmPrn"_s);
    // Only the first dialog is registered; later ones are never reached by UpdateFRControls or
    // frmPrn.
    if (!g_frmPrn)
        g_frmPrn = this; // the one instance the fiscal settings switch
    setWindowTitle(u"Печать"_s);
    auto *root = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);
    body->addWidget(buildReportList());
    body->addWidget(buildConditions(), 1);
    root->addWidget(buildButtons());
    bindServiceBoxes();
    connectWidgets();
    // Made when first used: the shift buttons follow the switch as it stands now.
    btFROpenSession->setEnabled(g_frInUse);
    btFRCloseSession->setEnabled(g_frInUse);
    FormCreate();
}

TfrmPrn::~TfrmPrn() = default;

QGroupBox *TfrmPrn::buildReportList()
{
    rgRpt = new QGroupBox(this);
    rgRpt->setObjectName(u"rgRpt"_s);
    auto *rgLayout = new QVBoxLayout(rgRpt);
    m_group = new QButtonGroup(this);
    // Each button's group id equals its index, so checkedId() is the item index and rgRptItems[i]
    // is the button of item i; RptCaptions() must hold at least riCount captions for at() to
    // succeed.
    for (int i = 0; i < riCount; ++i) {
        auto *r = radio(u"rgRpt_%1"_s.arg(i), RptCaptions().at(i), rgRpt, rgLayout);
        m_group->addButton(r, i);
        rgRptItems.push_back(r);
    }
    rgLayout->addStretch(1);
    return rgRpt;
}

/// The period above a page of conditions for each kind of report.
QGroupBox *TfrmPrn::buildConditions()
{
    gpCnd = new QGroupBox(u"Условия отчета"_s, this);
    gpCnd->setObjectName(u"gpCnd"_s);
    auto *cndLayout = new QVBoxLayout(gpCnd);
    gbPrd = new QGroupBox(u" Период "_s, gpCnd);
    gbPrd->setObjectName(u"gbPrd"_s);
    auto *prdLayout = new QHBoxLayout(gbPrd);
    deFDt = dateEdit(u"deFDt"_s, gbPrd);
    lbPrd = new QLabel(u"----"_s, gbPrd);
    lbPrd->setObjectName(u"lbPrd"_s);
    deLDt = dateEdit(u"deLDt"_s, gbPrd);
    prdLayout->addWidget(deFDt);
    prdLayout->addWidget(lbPrd);
    prdLayout->addWidget(deLDt);
    prdLayout->addStretch(1);
    cndLayout->addWidget(gbPrd);

    pc = new QStackedWidget(gpCnd);
    pc->setObjectName(u"pc"_s);
    cndLayout->addWidget(pc, 1);
    cndLayout->addStretch(); // takes the room of a hidden page, so the period stays at the top
    buildConditionPages();
    return gpCnd;
}

void TfrmPrn::buildConditionPages()
{
    tsTMCJrn = page(u"tsTMCJrn"_s, pc);
    auto *l0 = new QVBoxLayout(tsTMCJrn);
    rbRpt2_M = radio(u"rbRpt2_M"_s, u"Металлы"_s, tsTMCJrn, l0);
    rbRpt2_S = radio(u"rbRpt2_S"_s, u"Камни"_s, tsTMCJrn, l0);
    rbRpt2_P = radio(u"rbRpt2_P"_s, u"Изделия"_s, tsTMCJrn, l0);
    // Default material choice; Cnd maps it to TMCCls 3.
    rbRpt2_M->setChecked(true);
    l0->addStretch(1);

    tsOrd = page(u"tsOrd"_s, pc);
    auto *l1 = new QVBoxLayout(tsOrd);
    rbRpt1_OnBlank = radio(u"rbRpt1_OnBlank"_s, u"На бланке"_s, tsOrd, l1);
    rbRpt1_Blank = radio(u"rbRpt1_Blank"_s, u"Только бланк (образец для типографии)"_s, tsOrd, l1);
    rbRpt1_All = radio(u"rbRpt1_All"_s, u"Бланк и содержание"_s, tsOrd, l1);
    // Default print mode; Cnd maps it to PrnMode 2, which leaves every memo untouched.
    rbRpt1_All->setChecked(true);
    l1->addStretch(1);

    tsFR = page(u"tsFR"_s, pc);
    auto *l2 = new QVBoxLayout(tsFR);
    btFROpenSession = new QPushButton(u"Открыть смену ФР"_s, tsFR);
    btFROpenSession->setObjectName(u"btFROpenSession"_s);
    btFRCloseSession = new QPushButton(u"Закрыть смену ФР"_s, tsFR);
    btFRCloseSession->setObjectName(u"btFRCloseSession"_s);
    l2->addWidget(btFROpenSession);
    l2->addWidget(btFRCloseSession);
    l2->addStretch(1);

    tsCsh = page(u"tsCsh"_s, pc);
    auto *l3 = new QVBoxLayout(tsCsh);
    cbRpt4_Serv = new QCheckBox(u"Только по услуге:"_s, tsCsh);
    cbRpt4_Serv->setObjectName(u"cbRpt4_Serv"_s);
    lcbRpt4_Serv = new controls::DBLookupComboBox(tsCsh);
    lcbRpt4_Serv->setObjectName(u"lcbRpt4_Serv"_s);
    l3->addWidget(cbRpt4_Serv);
    l3->addWidget(lcbRpt4_Serv);
    l3->addStretch(1);

    tsRpt12 = page(u"tsRpt12"_s, pc);
    auto *l4 = new QVBoxLayout(tsRpt12);
    auto *servRow = new QHBoxLayout;
    lbRpt12_Serv = new QLabel(u"Услуга:"_s, tsRpt12);
    lbRpt12_Serv->setObjectName(u"lbRpt12_Serv"_s);
    lcbRpt12_Serv = new controls::DBLookupComboBox(tsRpt12);
    lcbRpt12_Serv->setObjectName(u"lcbRpt12_Serv"_s);
    servRow->addWidget(lbRpt12_Serv);
    servRow->addWidget(lcbRpt12_Serv, 1);
    l4->addLayout(servRow);
    gbRpt12_Sts = new QGroupBox(u"Статусы"_s, tsRpt12);
    gbRpt12_Sts->setObjectName(u"gbRpt12_Sts"_s);
    l4->addWidget(gbRpt12_Sts, 1);
}

QWidget *TfrmPrn::buildButtons()
{
    pnlBtn = new QWidget(this);
    pnlBtn->setObjectName(u"pnlBtn"_s);
    auto *btnLayout = new QHBoxLayout(pnlBtn);
    btnLayout->setContentsMargins(0, 0, 0, 0);
    btPreview = new QPushButton(u"Просмотр"_s, pnlBtn);
    btPreview->setObjectName(u"btPreview"_s);
    btnLayout->addStretch(1);
    btnLayout->addWidget(btPreview);
    return pnlBtn;
}

void TfrmPrn::bindServiceBoxes()
{
    // Both service boxes list the same dsServTp rows, keyed by ServTpID and showing Nm.
    for (auto *lcb : {lcbRpt4_Serv, lcbRpt12_Serv}) {
        lcb->SetKeyField(u"ServTpID"_s);
        lcb->SetListField(u"Nm"_s);
        lcb->SetListSource(&DM().dsServTp);
    }
}

void TfrmPrn::connectWidgets()
{
    // idClicked fires only on user clicks, not on setChecked, so SetItemIndex and FormCreate call
    // rgRptClick themselves.
    connect(m_group, &QButtonGroup::idClicked, this, [this] { rgRptClick(); });
    // toggled also fires on programmatic changes, so the lookup box follows the check box either
    // way.
    connect(cbRpt4_Serv, &QCheckBox::toggled, this, [this] { cbRpt4_ServChange(); });
    connect(btPreview, &QPushButton::clicked, this, [this] { btPreviewClick(); });
    connect(btFROpenSession, &QPushButton::clicked, this, [this] { btFROpenSessionClick(); });
    connect(btFRCloseSession, &QPushButton::clicked, this, [this] { btFRCloseSessionClick(); });
}

void TfrmPrn::FormCreate()
{
    deLDt->SetDate(gui::clock().today());
    // For example, starting from the 31st of a month that follows a 30-day month, the first date
    // becomes the 30th.
    deFDt->SetDate(deLDt->Date().addMonths(-1)); // the day is clamped to the shorter month

    // The status list is created here, not in buildConditionPages, so it goes into the already
    // built gbRpt12_Sts.
    StsChkLst = new TvemraDBCheckListMemo_List(gbRpt12_Sts);
    StsChkLst->setObjectName(u"StsChkLst"_s);
    auto *stsLayout = new QVBoxLayout(gbRpt12_Sts);
    stsLayout->addWidget(StsChkLst);
    // A check column as wide as its box; the names take the rest of the list.
    StsChkLst->Column(0).Width = StsChkLst->style()->pixelMetric(QStyle::PM_IndicatorWidth) + kCheckColumnPadding;
    StsChkLst->Column(1).FieldName = u"StsNm"_s;
    StsChkLst->Column(1).Width = 0;
    StsChkLst->horizontalHeader()->setStretchLastSection(true);
    StsChkLst->ColumnsChanged();
    StsChkLst->SetDataSource(&DM().dsSts);
    auto &sts = DM().tbSts;
    // Every status starts selected; if the table is not open, nothing is selected. The cursor is
    // moved back to the first row afterwards.
    if (sts.Active()) {
        for (sts.First(); !sts.Eof(); sts.Next())
            StsChkLst->SetCurrentRowSelected(true);
        sts.First();
    }
    // The conditions keep the room of the fullest report (the period above a page) also while hidden, so
    // the dialog is laid out for every report whichever one it opens on.
    ensurePolished();
    gpCnd->setMinimumSize(gpCnd->sizeHint());
    QSizePolicy policy = gpCnd->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    gpCnd->setSizePolicy(policy);
    // The first report is checked and rgRptClick runs by hand, since setChecked raises no click,
    // so the visible pages match it from the start.
    rgRptItems.front()->setChecked(true);
    rgRptClick();
    cbRpt4_ServChange();
    for (auto *lcb : {lcbRpt4_Serv, lcbRpt12_Serv})
        lcb->setCurrentIndex(lcb->count() > 0 ? 0 : -1);
    btFROpenSession->setEnabled(g_frInUse);
    btFRCloseSession->setEnabled(g_frInUse);
}

int TfrmPrn::ItemIndex() const
{
    // Returns -1 when no button is checked.
    return m_group->checkedId();
}

void TfrmPrn::SetItemIndex(int index)
{
    // Out-of-range indices are ignored, leaving the current choice and pages as they are.
    if (index < 0 || index >= riCount)
        return;
    rgRptItems[size_t(index)]->setChecked(true);
    rgRptClick();
}

bool TfrmPrn::ItemEnabled(int index) const
{
    return index >= 0 && index < riCount && rgRptItems[size_t(index)]->isEnabled();
}

void TfrmPrn::rgRptClick()
{
    const int i = ItemIndex();
    // The parameters are: whole area visible, stack visible, page to show (-1 keeps the current
    // one), period visible.
    const auto area = [&](bool cnd, bool pcShown, int page, bool prd) {
        gpCnd->setVisible(cnd);
        pc->setVisible(pcShown);
        if (page >= 0)
            pc->setCurrentIndex(page);
        gbPrd->setVisible(prd);
    };
    switch (i) {
    case riRpt1: area(true, true, pgOrd, false); break;
    case riRpt2: area(true, true, pgTMCJrn, true); break;
    case riRpt4: area(true, true, pgCsh, true); break;
    case riRpt6:
    case riRpt7:
    case riRpt8: area(true, false, -1, true); break;
    case riRpt9: area(true, true, pgFR, false); break;
    // The status table is moved back to its first row each time this report is chosen.
    case riRpt12:
        if (DM().tbSts.Active())
            DM().tbSts.First();
        area(true, true, pgRpt12, true);
        break;
    default: area(false, false, -1, false); break; // 3, 5, 10, 11
    }
}

void TfrmPrn::cbRpt4_ServChange()
{
    lcbRpt4_Serv->setVisible(cbRpt4_Serv->isChecked());
}

// Only the reports named here change state; others keep it. The selection moves to the default
// only if the current report is disabled. For example, with itemSts 6 on the item page and report
// 1 chosen, reports 1, 5 and 10 are disabled and the choice moves to report 9.
void TfrmPrn::FormShow(bool docsPageShown, int itemSts)
{
    int dflt = riRpt1;
    const auto enable = [&](std::initializer_list<int> items, bool on) {
        for (const int i : items)
            rgRptItems[size_t(i)]->setEnabled(on);
    };
    if (docsPageShown) {
        enable({riRpt1, riRpt5, riRpt9, riRpt10}, false);
        enable({riRpt11}, true);
        dflt = riRpt11;
    } else {
        enable({riRpt11}, false);
        enable({riRpt9}, true);
        const bool sold = itemSts == kStsLSold;
        enable({riRpt1, riRpt5, riRpt10}, !sold);
        dflt = sold ? riRpt9 : riRpt1;
    }
    if (!ItemEnabled(ItemIndex()))
        SetItemIndex(dflt);
}

TRptCnd TfrmPrn::Cnd() const
{
    // Every condition widget is read whatever report is chosen; the builders pick the fields they
    // need.
    TRptCnd c = TRptCnd::ForItem(ItemIndex());
    c.FDt = deFDt->Date();
    c.LDt = deLDt->Date();
    // Metals give 3, stones 2 and items 0.
    c.TMCCls = rbRpt2_M->isChecked() ? 3 : (rbRpt2_S->isChecked() ? 2 : 0);
    // On blank gives 0, blank only 1 and all gives 2; ApplyPrnMode and LoadSkthPics read these
    // values.
    c.PrnMode = rbRpt1_OnBlank->isChecked() ? 0 : (rbRpt1_Blank->isChecked() ? 1 : 2);
    c.Rpt4Serv = cbRpt4_Serv->isChecked();
    c.Rpt4ServTp = lcbRpt4_Serv->KeyValue();
    c.Rpt4ServText = lcbRpt4_Serv->currentText();
    c.Rpt12ServTp = lcbRpt12_Serv->KeyValue();
    c.Rpt12ServText = lcbRpt12_Serv->currentText();
    auto &sts = DM().tbSts;
    // Rows are numbered from 1, and the loop stops at once if the status table is closed. Each
    // selected row adds both its name and its id, so the two lists stay parallel.
    for (int i = 1; sts.Active() && i <= sts.FetchAllAndCount(); ++i) {
        if (!StsChkLst->IsRowSelected(i))
            continue;
        const dataset::TDataSet::TRecordScope row(sts, i);
        c.Rpt12Sts << sts.FieldByName(u"StsNm"_s).AsString();
        c.Rpt12StsIDs << sts.FieldByName(u"StsID"_s).AsInteger();
    }
    return c;
}

void TfrmPrn::btPreviewClick()
{
    // The scope is built before the report runs and restores the controls when this method
    // returns.
    const PreviewScope scope(*this);
    gui::atBoundary(this, [&] { RDM().ShowRpt(Cnd()); });
}

void TfrmPrn::runShiftOp(const std::function<QString()> &op)
{
    // An empty function means the fiscal part installed no operation; an empty returned message
    // means success, so no box is shown.
    const QString msg = op ? op() : u"(): FR not connected."_s;
    if (!msg.isEmpty())
        gui::boxes().error(this, u"Ошибка ФР.\n\r"_s + msg);
}

void TfrmPrn::btFROpenSessionClick()
{
    runShiftOp(FRShiftOps().Open);
}

void TfrmPrn::btFRCloseSessionClick()
{
    runShiftOp(FRShiftOps().Close);
}

// Stores the flag even when no dialog exists, so a dialog built later starts with it. Then each
// listener is called in the order it registered.
void UpdateFRControls(bool useFR)
{
    g_frInUse = useFR;
    if (g_frmPrn) {
        g_frmPrn->btFROpenSession->setEnabled(useFR);
        g_frmPrn->btFRCloseSession->setEnabled(useFR);
    }
    for (const auto &listener : OnFRInUseChanged())
        listener(useFR);
}

bool FRInUse()
{
    return g_frInUse;
}

std::vector<std::function<void(bool)>> &OnFRInUseChanged()
{
    // Function-local static created on first use, so listeners can register before or after any
    // dialog exists.
    static std::vector<std::function<void(bool)>> listeners;
    return listeners;
}

TFRShiftOps &FRShiftOps()
{
    static TFRShiftOps ops;
    return ops;
}

void InstallPrintHooks()
{
    // Both hooks call into this module when the settings window needs them; the fiscal hook reads
    // the live setting at call time.
    PrintHooks().DesignReport = [](QWidget *parent) { ShowRptDesigner(parent); };
    PrintHooks().UpdateFRControls = [] { UpdateFRControls(LiveCfg().UseFR); };
}

TfrmPrn &frmPrn()
{
    Q_ASSERT(g_frmPrn);
    return *g_frmPrn;
}

void ShowPrnDlg(QWidget *parent, bool docsPageShown)
{
    // frmPrn asserts that a dialog has already been created.
    TfrmPrn &dlg = frmPrn();
    // Passing the current window flags keeps the dialog a top-level window when it is reparented,
    // because setParent otherwise resets its flags.
    if (parent && dlg.parentWidget() != parent)
        dlg.setParent(parent, dlg.windowFlags());
    const auto &lst = DM().qrLst;
    // The status of the current list row, or 0 when the list shows no rows.
    const int sts = lst.RowsInView() > 0 ? TDM::VarToID(lst.FieldByName(u"LSts"_s).Value()) : 0;
    dlg.FormShow(docsPageShown, sts);
    dlg.exec();
}
