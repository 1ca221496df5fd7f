/*
 * Tests the print dialog over the report data module as a user drives it. The dialog's context
 * decides which report is selected and enabled, and the chosen report decides what the condition
 * area shows and how it is sized. Preview runs a report builder on the Cnd() snapshot with the
 * controls disabled and re-enables them after a failure. The shift buttons follow the fiscal
 * setting, and the date edits hold back stray keys after a refused date. The fixture fixes the
 * fake clock before the dialog is built, so the default period is predictable.
 */
#include "printing/frmprn.h"
#include "rdmfixture.h"

#include "platform/base/dberror.h"
#include "support/widgettest.h"

#include "controls/dblookupcombobox.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbchecklistmemo.h"
#include "core/printhooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QScrollBar>
#include <QStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

class FrmPrnTest : public RdmFixture
{
protected:
    void SetUp() override
    {
        RdmFixture::SetUp();
        // Set before the dialog is made, since the last date defaults to this day.
        gui.clock.setNow(QDateTime(QDate(2025, 3, 31), QTime(10, 0)));
        ASSERT_TRUE(dm.OpenDB());
        installDM(&dm);
        SetRDM(rdm.get());
        dlg = std::make_unique<TfrmPrn>();
    }
    void TearDown() override
    {
        dlg.reset();
        SetRDM(nullptr);
        installDM(nullptr);
        RdmFixture::TearDown();
    }

    // Clicks 8 pixels in from the left at mid-height, so check and radio buttons are hit on their
    // mark.
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); }
    void pick(int item) { click(dlg->rgRptItems[size_t(item)]); }

    std::unique_ptr<TfrmPrn> dlg;
};

TEST_F(FrmPrnTest, StartsOnTheReceiptWithAMonthBackClampedToFebruary)
{
    EXPECT_EQ(dlg->ItemIndex(), riRpt1);
    EXPECT_EQ(dlg->deLDt->Date(), QDate(2025, 3, 31));
    // A month back from 31 March has no 31 February, so the first date is clamped to 28 February.
    EXPECT_EQ(dlg->deFDt->Date(), QDate(2025, 2, 28));
    EXPECT_TRUE(dlg->rbRpt1_All->isChecked());
    EXPECT_EQ(dlg->Cnd().Rpt12Sts.size(), 6); // every status starts checked
}

TEST_F(FrmPrnTest, ItemsOfferedByContext)
{
    // `before` is selected first and `docs` and `sts` go to FormShow. `after` is the item expected
    // selected, and `disabled` lists every item expected disabled, with all others enabled.
    struct Case
    {
        const char *name;
        int before;
        bool docs;
        int sts;
        int after;
        std::vector<int> disabled;
    };
    const Case cases[] = {
        {"group documents move a receipt to the transfer document",
         riRpt1,
         true,
         0,
         riRpt11,
         {riRpt1, riRpt5, riRpt9, riRpt10}},
        {"group documents keep the cash report", riRpt4, true, 0, riRpt4, {riRpt1, riRpt5, riRpt9, riRpt10}},
        {"a sold item moves the work order to the fiscal receipt",
         riRpt10,
         false,
         6,
         riRpt9,
         {riRpt1, riRpt5, riRpt10, riRpt11}},
        {"a sold item keeps an always-offered report", riRpt12, false, 6, riRpt12, {riRpt1, riRpt5, riRpt10, riRpt11}},
        {"an open item falls back to the receipt", riRpt11, false, 2, riRpt1, {riRpt11}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case first shows the dialog with no documents and status 0 before selecting
        // `before`, so each case starts from the same context.
        dlg->FormShow(false, 0);
        dlg->SetItemIndex(c.before);
        dlg->FormShow(c.docs, c.sts);
        EXPECT_EQ(dlg->ItemIndex(), c.after);
        for (int i = 0; i < riCount; ++i)
            EXPECT_EQ(dlg->ItemEnabled(i), std::find(c.disabled.begin(), c.disabled.end(), i) == c.disabled.end())
                << "item " << i;
    }
}

TEST_F(FrmPrnTest, ConditionAreaFollowsTheReport)
{
    struct Case
    {
        // `cnd` is the condition group, `pc` the page control and `prd` the period group being
        // visible. `page` is the expected page, with −1 meaning it is not checked.
        int item;
        bool cnd;
        bool pc;
        int page;
        bool prd;
    };
    const Case cases[] = {
        {riRpt1, true, true, 1, false},  {riRpt2, true, true, 0, true},     {riRpt3, false, false, -1, false},
        {riRpt4, true, true, 3, true},   {riRpt5, false, false, -1, false}, {riRpt6, true, false, -1, true},
        {riRpt8, true, false, -1, true}, {riRpt9, true, true, 2, false},    {riRpt11, false, false, -1, false},
        {riRpt12, true, true, 4, true},
    };
    dlg->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        pick(c.item);
        ASSERT_EQ(dlg->ItemIndex(), c.item);
        EXPECT_EQ(!dlg->gpCnd->isHidden(), c.cnd);
        // The page control and period are checked only where the condition area is shown.
        if (c.cnd) {
            EXPECT_EQ(!dlg->pc->isHidden(), c.pc);
            EXPECT_EQ(!dlg->gbPrd->isHidden(), c.prd);
        }
        if (c.page >= 0) {
            EXPECT_EQ(dlg->pc->currentIndex(), c.page);
        }
        if (c.prd) {
            // The period keeps its own height at the top of the area, whatever stands below it.
            QApplication::processEvents();
            EXPECT_EQ(dlg->gbPrd->height(), dlg->gbPrd->sizeHint().height());
            EXPECT_LT(dlg->gbPrd->y(), dlg->gpCnd->height() / 4);
        }
    }
    // The service lookup for report 4 appears only once its check box is ticked.
    pick(riRpt4);
    EXPECT_TRUE(dlg->lcbRpt4_Serv->isHidden());
    click(dlg->cbRpt4_Serv);
    EXPECT_FALSE(dlg->lcbRpt4_Serv->isHidden());
}

TEST_F(FrmPrnTest, PreviewRunsTheBuilderOnASnapshotAndReEnablesAfterAFailure)
{
    bool disabledWhileRunning = false;
    TRptCnd seen;
    // The builder records the condition it got and whether preview, report list and conditions
    // were disabled during the call, then throws. The error text must appear as the only box, and
    // all three controls must come back enabled.
    rdm->SetBuilder(riRpt6, [&](TRDM &, const TRptCnd &c) {
        disabledWhileRunning = !dlg->btPreview->isEnabled() && !dlg->rgRpt->isEnabled() && !dlg->gpCnd->isEnabled();
        seen = c;
        throw dbc::DbError(u"диск полон"_s);
    });
    dlg->show();
    pick(riRpt6);
    click(dlg->btPreview);
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_EQ(seen.Title, u"6. Выгрузка данных квитанций в CSV файл");
    // The snapshot carries the dialog's default first date.
    EXPECT_EQ(seen.FDt, QDate(2025, 2, 28));
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"диск полон"_s});
    EXPECT_TRUE(dlg->btPreview->isEnabled() && dlg->rgRpt->isEnabled() && dlg->gpCnd->isEnabled());

    pick(riRpt3);
    click(dlg->btPreview);
    // Report 3 keeps the fixture's builder, which is expected to leave just its title in `shown`.
    EXPECT_EQ(shown, QStringList{u"3. Клиенты в справочнике"_s});
}

TEST_F(FrmPrnTest, ShiftButtonsFollowTheSettingAndReportTheDriver)
{
    UpdateFRControls(false);
    EXPECT_FALSE(dlg->btFROpenSession->isEnabled());
    bool listened = false;
    // The listener captures a local by reference, so it is removed right after the single call it
    // is meant to see.
    OnFRInUseChanged().push_back([&](bool on) { listened = on; });
    UpdateFRControls(true);
    OnFRInUseChanged().clear();
    EXPECT_TRUE(listened);
    EXPECT_TRUE(FRInUse());
    dlg->show();
    pick(riRpt9);
    click(dlg->btFROpenSession);
    // No driver is connected in this fixture, so opening a shift reports that in an error box.
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Ошибка ФР.\n\r(): FR not connected."_s});
    FRShiftOps().Close = [] { return QString(); };
    click(dlg->btFRCloseSession);
    // Close returns an empty string, and no new box appears for it.
    EXPECT_EQ(gui.boxes.texts().size(), 1);

    // The settings window switches the buttons through its hook, from its live value.
    InstallPrintHooks();
    LiveCfg().UseFR = false;
    RunUpdateFRControls();
    EXPECT_FALSE(dlg->btFROpenSession->isEnabled());
    LiveCfg().UseFR = true;
    RunUpdateFRControls();
    EXPECT_TRUE(dlg->btFRCloseSession->isEnabled());
    // Hooks and register state are reset here because this fixture's TearDown does not do it.
    PrintHooks() = TPrintHooks();
    UpdateFRControls(false);
}

TEST_F(FrmPrnTest, SnapshotTakesTheLiveSettings)
{
    // Settings changed after the dialog was built still show in Cnd(), so the snapshot reads them
    // when it is taken.
    LiveCfg().NotShowZeroWrk = false;
    LiveCfg().TaxTpDflt = 3;
    pick(riRpt1);
    click(dlg->rbRpt1_Blank);
    const TRptCnd c = dlg->Cnd();
    EXPECT_FALSE(c.NotShowZeroWrk);
    EXPECT_EQ(c.TaxTpDflt.toInt(), 3);
    EXPECT_EQ(c.PrnMode, 1);
    EXPECT_EQ(c.Title, u"1. Квитанция БО-10ДМ");
}

TEST_F(FrmPrnTest, OpenedOnTheTransferDocumentItHasRoomForEveryReport)
{
    dlg->FormShow(true, 0); // the documents page: report 11, no conditions
    ASSERT_EQ(dlg->ItemIndex(), riRpt11);
    ASSERT_TRUE(dlg->gpCnd->isHidden());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // The size at opening must not change when switching to reports with fuller conditions, and
    // each listed widget keeps at least its size hint.
    const QSize opened = dlg->size();
    for (const int item : {riRpt2, riRpt12, riRpt4}) {
        SCOPED_TRACE(item);
        pick(item);
        QApplication::processEvents();
        EXPECT_EQ(dlg->size(), opened); // laid out for the fullest conditions from the start
        for (QWidget *w : std::initializer_list<QWidget *>{dlg->deFDt, dlg->deLDt, dlg->gbPrd, dlg->pc}) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
            EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
        }
    }
    // The whole date shows, not its last digits.
    pick(riRpt2);
    QApplication::processEvents();
    // The first date's edit is at least as wide as a full date in its own font.
    EXPECT_GE(dlg->deFDt->width(), dlg->deFDt->fontMetrics().horizontalAdvance(u"28.02.2025"_s));
}

TEST_F(FrmPrnTest, StatusListHasANarrowCheckColumnAndNoScrollBarWithRoom)
{
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    pick(riRpt12);
    QApplication::processEvents();
    auto *list = dlg->StsChkLst;
    // The check column is at least one indicator wide and at most 16 pixels wider.
    const int box = list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    EXPECT_LE(list->columnWidth(0), box + 16);
    EXPECT_GE(list->columnWidth(0), box);
    EXPECT_EQ(list->ColumnCount(), 2);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // The names fill the rest of the row.
    EXPECT_GE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width() - 1);
    EXPECT_FALSE(list->Model().index(0, 1).data().toString().isEmpty()); // the status names
    // A click on a row's box unticks it.
    const QRect cell = list->visualRect(list->Model().index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    // A click on the first row's mark unticks it, leaving five of the six statuses.
    EXPECT_EQ(dlg->Cnd().Rpt12Sts.size(), 5);
}

// After «Неверная дата.» in the first date its edit is disabled for the blink: the keys typed meanwhile do
// not land in the second date, and the focus is back in the first one afterwards.
TEST_F(FrmPrnTest, KeysTypedWhileARefusedDateBlinksReachNoOtherDate)
{
    dlg->show();
    pick(riRpt2); // a report of a period
    ASSERT_TRUE(dlg->deFDt->isVisible());
    // Typing 3102 over the start gives 31.02, which is not a date.
    test::enterOverStart(dlg->deFDt, u"3102"_s);
    ASSERT_EQ(gui.boxes.texts(), QStringList{u"Неверная дата."_s});
    // The key goes to whatever has focus. With the first date disabled it must not change the
    // second date.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_7); // as the keyboard sends it: to the focus
    EXPECT_EQ(dlg->deLDt->Date(), QDate(2025, 3, 31));
    EXPECT_TRUE(dlg->isVisible());
    // Advancing the fake clock by 1000 ms ends the blink; focus returns to the first date, which
    // keeps its earlier value.
    gui.clock.advance(1000);
    EXPECT_EQ(QApplication::focusWidget(), dlg->deFDt);
    EXPECT_EQ(dlg->deFDt->Date(), QDate(2025, 2, 28));
}
