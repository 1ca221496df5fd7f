// Report 9 and the fiscal dialog over a fixture database and the emulated register, driven as a person does.
#include "printing/frmfprn.h"

#include "core/dm.h"
#include "core/formats.h"
#include "core/mainlink.h"
#include "core/paths.h"
#include "core/settings.h"
#include "platform/ado/ado.h"
#include "platform/dataset/memtable.h"
#include "platform/fiscal/emulator.h"
#include "printing/atolfrdrv.h"
#include "printing/frmdmdk.h"
#include "printing/rpt9.h"
#include "support/fixturedb.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture for the fiscal dialog alone. Every TRpt9Source callback is a lambda: totals come from
// `totals`, each CalcRcptTotals call appends its mode to `modes`, and each ClearRcptData call
// counts in `cleared`.
class FiscalDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppPaths::init(db.dir(), cfgDir.path());
        OpenLocalIni();
        installDM(&dm);
        dm.PasswordSetting = [] { return QString(); };
        // Ending the program is turned into a test failure, so a path that would terminate shows
        // up as an error and the test keeps running.
        dm.Terminate = [](int code) { ADD_FAILURE() << "the program was ended with " << code; };
        // Settings are reset before UseFR is set, so nothing changed by an earlier test carries
        // over.
        LiveCfg() = TLiveCfg();
        LiveCfg().UseFR = true;
        // DMDK sending starts off, so the DMDK box starts unticked unless a test writes true and
        // rebuilds the dialog.
        LocalIni().writeBool(u"DMDKTM"_s, u"Send"_s, false);
        // The shift is already open, so receipts print without a shift-open step.
        device->shiftOpen = true;
        previous = SetFRDriverFactory([this] { return std::make_unique<fiscal::Emulator>(device); });
        SetFRInUse(true);
        DefineRpt9Fields(qrRpt9);
        source.PrepareRcptData = [] { return true; };
        source.CalcRcptTotals = [this](bool mode, TRpt9Totals &t) {
            modes.push_back(mode);
            t = totals;
            return true;
        };
        source.TaxSys = [] { return 0; };
        source.TaxTp = [] { return 3; };
        source.ClearRcptData = [this] { ++cleared; };
    }
    void TearDown() override
    {
        // The driver is freed before the previous factory returns, so no emulator bound to this
        // fixture's `device` outlives it.
        FreeFR();
        SetFRDriverFactory(previous);
        SetFRInUse(false);
        dm.CloseDB();
        LiveCfg() = TLiveCfg();
    }

    /// Opens the database on item `row` and makes the dialog.
    int openItem(const ItemRow &row)
    {
        // The row is inserted before OpenDB so the list query contains it. The dialog is built
        // after this, and tests that change DMDK settings rebuild `dlg` so it starts from them.
        const int id = db.item(row);
        EXPECT_TRUE(dm.OpenDB());
        EXPECT_TRUE(dm.qrLst.Locate(u"DvcID"_s, id));
        dlg = std::make_unique<TfrmFPrn>(qrRpt9);
        return id;
    }

    /// Runs report 9; `inDialog` acts on the fiscal dialog while it is shown (it ends it or presses print).
    void report9(const std::function<void(TfrmFPrn &)> &inDialog)
    {
        // The action is armed before ShowRpt9, which blocks while the dialog is modal; done()
        // confirms the dialog really appeared.
        test::ModalAction act([&](QWidget *) { inDialog(*dlg); });
        ShowRpt9(source, qrRpt9, *dlg);
        EXPECT_TRUE(act.done());
    }
    static void print(TfrmFPrn &d) { QTest::mouseClick(d.btPrn, Qt::LeftButton); }
    /// Clicks a check box or radio button on its mark (the widget may be wider than its text).
    static void tick(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }

    // Collects every Amt recorded in Csh for the item, in recordset order.
    QList<double> moneyLines(int id)
    {
        QList<double> out;
        auto rs = db.exec(u"SELECT Amt FROM Csh WHERE Dvc = :p"_s, {{u"p"_s, id}});
        for (; !rs->eof(); rs->moveNext())
            out << rs->currentValue(0).toDouble();
        return out;
    }
    int status(int id) { return int(db.scalar(u"SELECT LSts FROM Dvc WHERE DvcID = :p"_s, {{u"p"_s, id}}).toInt64()); }

    FixtureDb db;
    QTemporaryDir cfgDir;
    test::GuiFakes gui;
    TDM dm;
    std::shared_ptr<fiscal::EmulatedRegister> device = std::make_shared<fiscal::EmulatedRegister>();
    FRDriverFactory previous;
    dataset::TMemTable qrRpt9{u"qrRpt9"_s};
    std::unique_ptr<TfrmFPrn> dlg;
    TRpt9Source source;
    TRpt9Totals totals;
    std::vector<bool> modes;
    int cleared = 0;
};

TEST_F(FiscalDialog, NegativeDueIsAPurchaseReceiptAndANegativeMoneyLine)
{
    const int id = openItem({.recTp = rtRcpt, .lSts = 3, .n = u"12"_s});
    // The expected receipt equals the three totals added: 1500 − 2000 + 0 = −500. A negative
    // result gives a 500 receipt with receiptSell false and a Csh line of −500.
    totals = {Money::fromUnits(1500), Money::fromUnits(-2000), Money()};
    QString caption;
    report9([&](TfrmFPrn &d) {
        caption = d.btPrn->text();
        EXPECT_TRUE(d.cbSetIssued->isVisible());
        print(d);
    });
    EXPECT_EQ(caption, u"Печать чека (Выдано из кассы; "_s + FmtCurr(Money::fromUnits(500)) + u"; Наличными)"_s);
    ASSERT_EQ(device->lastReceiptSum, 500);
    EXPECT_FALSE(device->receiptSell);
    EXPECT_TRUE(device->journal.contains(u"setParam(LIBFPTR_PARAM_COMMODITY_NAME, \"Оплата по квитанции № 12\")"_s));
    EXPECT_EQ(moneyLines(id), (QList<double>{-500}));
    // A receipt item at status 3 moves to 4 once the receipt is printed and recorded.
    EXPECT_EQ(status(id), 4);
    EXPECT_EQ(gui.boxes.texts(), QStringList());
    // The receipt data is cleared exactly once and the report dataset is closed afterwards.
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(qrRpt9.Active());
}

TEST_F(FiscalDialog, NoNumberAndCardPayment)
{
    // No number is given, so the commodity name must end in "--".
    openItem({.recTp = rtRcpt, .lSts = 3});
    totals = {Money::fromUnits(700), Money(), Money::fromUnits(300)};
    report9([](TfrmFPrn &d) {
        // Choosing card payment updates the caption before printing. The sum is 700 + 0 + 300 =
        // 1000.
        tick(test::findByName(&d, u"rbPayCard"_s));
        EXPECT_EQ(d.btPrn->text(),
                  u"Печать чека (Принято в кассу; "_s + FmtCurr(Money::fromUnits(1000)) + u"; Безналичными)"_s);
        print(d);
    });
    EXPECT_TRUE(device->receiptSell);
    EXPECT_TRUE(device->journal.contains(u"setParam(LIBFPTR_PARAM_COMMODITY_NAME, \"Оплата по наряд-заказу № --\")"_s));
    EXPECT_TRUE(device->journal.contains(u"setParam(LIBFPTR_PARAM_PAYMENT_TYPE, LIBFPTR_PT_ELECTRONICALLY)"_s));
}

TEST_F(FiscalDialog, CardsAndWriteOffsKeepTheirStatus)
{
    // Each case gives the record type, the starting status and the mode CalcRcptTotals must get:
    // true only for the two status 6 cases.
    struct Case
    {
        const char *name;
        int recTp, lSts;
        bool mode;
    };
    const Case cases[] = {
        {"item card", rtCard, 1, false},
        {"sold item card", rtCard, 6, true},
        {"sold write-off", rtPrtOut, 6, true},
        {"write-off", rtPrtOut, 5, false},
    };
    totals = {Money::fromUnits(100), Money(), Money()};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = openItem({.recTp = c.recTp, .lSts = c.lSts, .n = u"5"_s});
        // Cleared for each case, so each case expects exactly one totals call.
        modes.clear();
        report9([](TfrmFPrn &d) {
            EXPECT_FALSE(d.cbSetIssued->isVisible());
            print(d);
        });
        EXPECT_EQ(modes, std::vector<bool>{c.mode});
        // Cards and write-offs keep their status, yet a money line of 100 is still recorded.
        EXPECT_EQ(status(id), c.lSts);
        EXPECT_EQ(moneyLines(id), (QList<double>{100}));
        // Closed so the next openItem reopens the database with its new row.
        dm.CloseDB();
    }
}

TEST_F(FiscalDialog, FailureRecordsNothing)
{
    // UIN present, DMDK in use and sending on. The dialog is rebuilt so it reads these and starts
    // with DMDK ticked.
    const int id = openItem({.recTp = rtRcpt, .lSts = 3, .n = u"12"_s, .uin = u"1234567890123456"_s});
    LiveCfg().UseDMDK = true;
    LocalIni().writeBool(u"DMDKTM"_s, u"Send"_s, true);
    dlg = std::make_unique<TfrmFPrn>(qrRpt9);
    totals = {Money::fromUnits(100), Money(), Money()};
    // Registration fails with the position-sum error. Nothing may be recorded, the status stays 3,
    // no receipt is left open and the dialog closes.
    device->failOn(u"Registration"_s, fiscal::kErrPositionSum);
    report9([](TfrmFPrn &d) {
        EXPECT_TRUE(d.cbDMDK->isChecked());
        print(d);
    });
    EXPECT_EQ(gui.boxes.texts(),
              QStringList{u"Ошибка ФР.\n\r(85): Сумма позиции не равна произведению цены на количество"_s});
    EXPECT_EQ(moneyLines(id), QList<double>());
    EXPECT_EQ(status(id), 3);
    EXPECT_FALSE(device->receiptOpen);
    EXPECT_FALSE(dlg->isVisible()) << "the dialog closes after every attempt";

    gui.boxes.clear();
    // A tax system of −1 fails before the register reports a code, so the brackets in the message
    // stay empty.
    source.TaxSys = [] { return -1; };
    report9(print);
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Ошибка ФР.\n\r(): Unknown tax system."_s});
}

TEST_F(FiscalDialog, AReceiptLeftOpenOnTheRegisterIsCancelledAndTheUserTold)
{
    const int id = openItem({.recTp = rtRcpt, .lSts = 3, .n = u"12"_s});
    totals = {Money::fromUnits(100), Money(), Money()};
    device->receiptOpen = true; // an earlier receipt whose cancelling failed
    report9(print);
    // The user is told once that the leftover receipt was cancelled, then the new receipt prints
    // and is recorded as usual.
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"На ФР оставался открытым прошлый чек: он аннулирован."_s});
    EXPECT_FALSE(device->receiptOpen);
    EXPECT_EQ(device->lastReceiptSum, 100);
    EXPECT_EQ(moneyLines(id), QList<double>{100});
    EXPECT_EQ(status(id), 4);
}

TEST_F(FiscalDialog, AFailedSaveAfterThePrintSaysTheReceiptWasPrinted)
{
    const int id = openItem({.recTp = rtRcpt, .lSts = 3, .n = u"12"_s});
    totals = {Money::fromUnits(100), Money(), Money()};
    // Without the Csh table the money line cannot be saved after the receipt has printed.
    db.exec(u"DROP TABLE Csh"_s);
    report9(print);
    EXPECT_EQ(device->lastReceiptSum, 100);
    // Checked first because last() needs a non-empty list.
    ASSERT_FALSE(gui.boxes.texts().isEmpty());
    EXPECT_EQ(gui.boxes.texts().last(),
              u"Чек на ФР напечатан, но сумма чека не записана на вкладке \"Деньги\". Внесите это вручную."_s);
    // The status still advances to 4 even though saving the money line failed.
    EXPECT_EQ(status(id), 4);
}

TEST_F(FiscalDialog, StateRegisterAfterThePrint)
{
    openItem({.recTp = rtRcpt, .lSts = 3, .n = u"12"_s, .uin = u"1234567890123456"_s});
    LiveCfg().UseDMDK = true;
    // Sending stays off from SetUp, so ticking the box below turns it on.
    dlg = std::make_unique<TfrmFPrn>(qrRpt9);
    totals = {Money::fromUnits(1000), Money(), Money()};
    QString uin, sum;
    report9([&](TfrmFPrn &d) {
        ASSERT_TRUE(d.cbDMDK->isEnabled());
        tick(d.cbDMDK);
        // Armed inside the outer callback, before print, because the DMDK window opens as a second
        // modal dialog during printing.
        test::ModalAction closeDmdk([&](QWidget *w) {
            auto *dmdk = qobject_cast<TfrmDMDK *>(w);
            ASSERT_NE(dmdk, nullptr);
            uin = dmdk->edUIN->text();
            sum = dmdk->edChkAm->text();
            QTest::mouseClick(dmdk->btClose, Qt::LeftButton);
        });
        print(d);
        EXPECT_TRUE(closeDmdk.done());
    });
    EXPECT_EQ(uin, u"1234567890123456"_s);
    // The receipt sum of 1000 reaches the DMDK window with two decimals.
    EXPECT_EQ(sum, u"1000.00"_s);
    // The dialog is destroyed before the setting is read, so the ticked choice must already be
    // saved by then.
    dlg.reset();
    EXPECT_TRUE(LocalIni().readBool(u"DMDKTM"_s, u"Send"_s, false)) << "the choice is kept";
}

TEST_F(FiscalDialog, InvalidUinStopsBeforePrinting)
{
    // Fifteen digits, sixteen with a letter, and sixteen Arabic-Indic digits are all refused.
    // Sixteen ASCII zeros pass.
    for (const QString &bad : {u"123456789012345"_s, u"123456789012345A"_s, u"١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦"_s.left(16)}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(IsValidUIN(bad));
    }
    EXPECT_TRUE(IsValidUIN(u"0000000000000000"_s));

    openItem({.recTp = rtRcpt, .lSts = 3, .n = u"12"_s, .uin = u"123456789012345"_s});
    LiveCfg().UseDMDK = true;
    LocalIni().writeBool(u"DMDKTM"_s, u"Send"_s, true);
    dlg = std::make_unique<TfrmFPrn>(qrRpt9);
    totals = {Money::fromUnits(100), Money(), Money()};
    report9([](TfrmFPrn &d) {
        print(d);
        // The invalid UIN stops the first print with a message and leaves the dialog open for
        // correction.
        EXPECT_TRUE(d.isVisible());
        tick(d.cbDMDK); // not sending: the UIN is not checked
        print(d);
    });
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"УИН/ИНП должен состоять из 16 цифр."_s});
    // Only one message appears, and the second print, without sending, reaches the register.
    EXPECT_EQ(device->lastReceiptSum, 100);
}

TEST_F(FiscalDialog, WithoutTheRegisterOrOffTheListNothingPrints)
{
    openItem({.recTp = rtRcpt, .lSts = 3, .n = u"12"_s});
    totals = {Money::fromUnits(100), Money(), Money()};
    // With the register off the button is disabled, but its caption still shows the kind, sum and
    // payment.
    SetFRInUse(false);
    report9([](TfrmFPrn &d) {
        EXPECT_FALSE(d.btPrn->isEnabled());
        EXPECT_EQ(d.btPrn->text(),
                  u"Печать чека (Принято в кассу; "_s + FmtCurr(Money::fromUnits(100)) + u"; Наличными)"_s);
        d.reject();
    });
    // All-zero totals replace the caption with a message and disable the button even with the
    // register on.
    totals = {};
    SetFRInUse(true);
    report9([](TfrmFPrn &d) {
        EXPECT_EQ(d.btPrn->text(), u"Сумма чека должна быть больше нуля."_s);
        EXPECT_FALSE(d.btPrn->isEnabled());
        d.reject();
    });

    // Off the list and details pages ShowRpt9 gives a message and shows no dialog, so no modal
    // action is armed. The empty journal shows the register got nothing.
    source.OnListOrDetailsPage = [] { return false; };
    ShowRpt9(source, qrRpt9, *dlg);
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Перейдите на вкладку \"Список\" или \"Подрробно\"."_s});
    EXPECT_TRUE(device->journal.isEmpty());
}

} // namespace
