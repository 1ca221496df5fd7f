// The fiscal part wired into the print dialog and the report data module: report 9 and the shift buttons.
#include "printing/fiscalpart.h"
#include "rdmfixture.h"

#include "core/printhooks.h"
#include "platform/fiscal/emulator.h"
#include "printing/atolfrdrv.h"
#include "printing/frmfprn.h"
#include "printing/frmprn.h"
#include "support/widgettest.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture that swaps the register driver factory for one making an emulator over the shared
// `device`. Each test can then read what the register received, such as shift state, receipt sum
// and journal, straight from that object.
class FiscalPart : public RdmFixture
{
protected:
    void SetUp() override
    {
        RdmFixture::SetUp();
        // The factory captures `this`, so any emulator it builds writes into this fixture's
        // `device`. The factory in place before is kept so TearDown can put it back.
        previousFactory = SetFRDriverFactory([this] { return std::make_unique<fiscal::Emulator>(device); });
        LiveCfg().UseFR = true;
        // Tax system 1 and tax type 3 on the service type feed report 9. The report test then
        // looks for the matching tax-system parameter in the register journal.
        const int serv = db.insert(u"ServTp"_s, {{u"Nm"_s, u"Ремонт"_s}, {u"TaxSys"_s, 1}, {u"TaxTp"_s, 3}});
        dvc = db.item(ItemRow{.n = u"000321"_s, .servTp = serv, .oDt = QDate(2025, 3, 4)});
        // A single work line at price 1500 and quantity 1, so the receipt that report 9 prints for
        // this item must total 1500.
        wrkLine(dvc, db.work(u"Пайка"_s, u"Р-01"_s), {{u"Prc"_s, Money::fromUnits(1500)}, {u"Qnt"_s, 1.0}});
        ASSERT_TRUE(dm.OpenDB());
        installDM(&dm);
        SetRDM(rdm.get());
        InstallPrintHooks();
        part = std::make_unique<TFiscalPart>(*rdm);
        prn = std::make_unique<TfrmPrn>(); // made on first use, after the register was switched on
    }
    void TearDown() override
    {
        // Widgets go first, then the hooks, the register control state and its listeners are reset
        // and the old factory restored. No later test then inherits the emulator or a switched-on
        // register.
        part.reset();
        prn.reset();
        PrintHooks() = TPrintHooks();
        UpdateFRControls(false);
        OnFRInUseChanged().clear();
        SetFRDriverFactory(previousFactory);
        SetRDM(nullptr);
        installDM(nullptr);
        RdmFixture::TearDown();
    }

    // Clicks 8 pixels in from the left at mid-height, so radio buttons are hit on their mark even
    // when the widget is wider than its text.
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); }

    std::shared_ptr<fiscal::EmulatedRegister> device = std::make_shared<fiscal::EmulatedRegister>();
    FRDriverFactory previousFactory;
    int dvc = 0;
    std::unique_ptr<TfrmPrn> prn;
    std::unique_ptr<TFiscalPart> part;
};

TEST_F(FiscalPart, ConnectedAtStartUpAndTheShiftButtonsUseTheRegister)
{
    // The driver is already open before any button is pressed, so connecting happens during SetUp
    // rather than on the first shift action.
    ASSERT_TRUE(FRDrv && FRDrv->IsOpened());
    prn->show();
    click(prn->rgRptItems[size_t(riRpt9)]);
    ASSERT_TRUE(prn->btFROpenSession->isEnabled());
    click(prn->btFROpenSession);
    EXPECT_TRUE(device->shiftOpen);
    // A second open on an already open shift must surface the register's own error in exactly one
    // message box.
    click(prn->btFROpenSession);
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Ошибка ФР.\n\r(68): Смена уже открыта"_s});
    click(prn->btFRCloseSession);
    EXPECT_FALSE(device->shiftOpen);
    // Closing adds no box: the only message is still the error from the second open.
    EXPECT_EQ(gui.boxes.texts().size(), 1);
}

TEST_F(FiscalPart, Report9FromThePrintDialogPrintsTheItemsDue)
{
    // Report 9 works on the current row of the list, so the cursor is placed on the fixture item
    // first.
    ASSERT_TRUE(dm.qrLst.Locate(u"DvcID"_s, dvc));
    prn->show();
    click(prn->rgRptItems[size_t(riRpt9)]);
    QString line;
    // The fiscal dialog is modal. This callback runs while it is shown, reads the first receipt
    // line's name and presses print from inside the dialog.
    test::ModalAction act([&](QWidget *w) {
        ASSERT_EQ(w, part->frmFPrn.get());
        line = part->qrRpt9.FieldByName(u"Nm"_s).AsString();
        EXPECT_TRUE(part->frmFPrn->btPrn->isEnabled());
        QTest::mouseClick(part->frmFPrn->btPrn, Qt::LeftButton);
    });
    QTest::mouseClick(prn->btPreview, Qt::LeftButton);
    EXPECT_TRUE(act.done());
    EXPECT_EQ(line, u"Оплата по наряд-заказу № 000321"_s);
    EXPECT_EQ(device->lastReceiptSum, 1500);
    EXPECT_TRUE(device->journal.contains(u"setParam(1055, LIBFPTR_TT_USN_INCOME)"_s)) << "the service's tax system";
    EXPECT_EQ(gui.boxes.texts(), QStringList());
    // After a successful print the receipt dataset is either inactive or has no rows.
    EXPECT_FALSE(rdm->bdsRpt1_2.Active() && rdm->bdsRpt1_2.FetchAllAndCount() > 0) << "receipt data cleared";
}

} // namespace
