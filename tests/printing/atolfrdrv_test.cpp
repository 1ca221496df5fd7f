// The fiscal wrapper against the emulated register: the calls it makes, in order, and the texts it reports.
#include "printing/atolfrdrv.h"
#include "printing/frmfprn.h"
#include "printing/rpt9.h"

#include "core/formats.h"
#include "core/mainlink.h"
#include "platform/dataset/memtable.h"
#include "platform/fiscal/emulator.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The driver factory hands the wrapper an emulator bound to the single EmulatedRegister, so each
// test sets failures on that register and inspects its state and journal of driver calls.
class FiscalWrapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed clock makes the document time read back in LastDocumentInfo known in advance.
        device->clock = [] { return QDateTime(QDate(2026, 3, 13), QTime(15, 7)); };
        // The earlier factory is kept and restored in TearDown, so a factory replaced in one test
        // never reaches another.
        previous = SetFRDriverFactory([this] { return std::make_unique<fiscal::Emulator>(device); });
        // The lines table is given the report's fields and created empty; line() appends records
        // in that field order.
        DefineRpt9Fields(lines);
        lines.CreateDataSet();
    }
    void TearDown() override
    {
        // FreeFR drops the global driver that ConnectFR creates, and LiveCfg is reset because a
        // test writes the model index and port into it.
        FreeFR();
        SetFRDriverFactory(previous);
        LiveCfg() = TLiveCfg();
    }

    /// A connected wrapper with an empty journal.
    void connect()
    {
        QString msg;
        // The second argument is the model the register must report (61 passes the emulator's
        // default) and the third is the port, turned into a COM name. Clearing the journal leaves
        // only the calls made by the step under test.
        CheckConnection(&drv, 61, 4, 0, true, msg);
        ASSERT_EQ(msg, QString());
        device->journal.clear();
    }

    // The type tp fills both the type-name column and the last field; with the default 4 it
    // appears in the journal as setParam(1212, 4) and setParam(1214, 4).
    void line(const QString &nm, double prc, double qnt, double amt, int tp = 4)
    {
        lines.AppendRecord({1, Rpt9TpNm(tp), nm, QVariant::fromValue(Money::fromDouble(prc)), qnt, 0, u"штука"_s,
                            QVariant::fromValue(Money::fromDouble(amt)), QVariant::fromValue(Money()), tp});
    }

    // Returns the error text, empty on success.
    QString print(int taxSys = 0, int taxTp = 3, int payTp = 0, int payDir = 0, const QString &cashier = {})
    {
        QString msg;
        PrintCheck(&drv, taxSys, taxTp, payTp, lines, payDir, cashier, 4, msg);
        return msg;
    }

    // Every emulator the factory makes shares this register, so state set on it here (model, port
    // name, failures, open receipt) reaches whichever driver the wrapper creates.
    std::shared_ptr<fiscal::EmulatedRegister> device = std::make_shared<fiscal::EmulatedRegister>();
    FRDriverFactory previous;
    TAtolFRDrv drv;
    dataset::TMemTable lines{u"qrRpt9"_s};
};

TEST_F(FiscalWrapper, ConnectAppliesSettingsAndChecksTheModel)
{
    QString msg;
    // Port 256 becomes the device name COM256. The journal shows all settings applied, then Open,
    // then a status query that supplies the model for the check.
    CheckConnection(&drv, 61, 256, 7, true, msg);
    EXPECT_EQ(msg, QString());
    EXPECT_TRUE(drv.IsOpened());
    EXPECT_EQ(
        device->journal,
        (QStringList{u"setSingleSetting(LIBFPTR_SETTING_MODEL, \"%1\")"_s.arg(drv.Const("LIBFPTR_MODEL_ATOL_AUTO")),
                     u"setSingleSetting(LIBFPTR_SETTING_PORT, \"%1\")"_s.arg(drv.Const("LIBFPTR_PORT_COM")),
                     u"setSingleSetting(LIBFPTR_SETTING_COM_FILE, \"COM256\")"_s,
                     u"setSingleSetting(LIBFPTR_SETTING_BAUDRATE, \"%1\")"_s.arg(drv.Const("LIBFPTR_PORT_BR_115200")),
                     u"applySingleSettings()"_s, u"Open()"_s, u"setParam(LIBFPTR_PARAM_DATA_TYPE, LIBFPTR_DT_STATUS)"_s,
                     u"queryData()"_s}));
}

TEST_F(FiscalWrapper, ConnectFailures)
{
    QString msg;
    // The register reports 69 while 61 is expected, so the mismatch comes back under code -1 and
    // the wrapper ends unopened. mid(8) skips the eight connect calls seen in the test above (four
    // settings, apply, Open, setParam, queryData), leaving only Close.
    device->model = 69;
    CheckConnection(&drv, 61, 4, 0, true, msg);
    EXPECT_EQ(msg, u"(-1): FR model(69) not match."_s);
    EXPECT_FALSE(drv.IsOpened());
    EXPECT_EQ(device->journalOps().mid(8), (QStringList{u"Close"_s}));

    CheckConnection(&drv, 61, 4, 0, false, msg); // no model check: any model will do
    EXPECT_EQ(msg, QString());

    // When the register answers only on COM5, a request for COM4 finds no register.
    device->portName = u"COM5"_s;
    CheckConnection(&drv, 69, 4, 0, true, msg);
    EXPECT_EQ(msg, u"(-1): Not enable FR."_s);

    device->portName.clear();
    // A failing driver call is reported as its error code in parentheses followed by the
    // register's text; an exception thrown from Open instead comes back under -1 with the
    // exception text.
    device->failOn(u"queryData"_s, fiscal::kErrNotSupported);
    CheckConnection(&drv, 69, 4, 0, true, msg);
    EXPECT_EQ(msg, u"(9): Не поддерживается в данной версии"_s);

    device->raiseOn(u"Open"_s, u"Порт занят другой программой"_s);
    CheckConnection(&drv, 69, 4, 0, true, msg);
    EXPECT_EQ(msg, u"(-1): Порт занят другой программой"_s);

    // With a null wrapper no register was reached, so the parentheses stay empty.
    CheckConnection(nullptr, 69, 4, 0, true, msg);
    EXPECT_EQ(msg, u"(): Object not created."_s);

    // A factory that loads a library from a path that does not exist makes the connection fail
    // with the load error, still under -1.
    SetFRDriverFactory(
        []() -> std::unique_ptr<fiscal::Driver> { return fiscal::loadDriverLibrary(u"/nonexistent/libfr.so"_s); });
    CheckConnection(&drv, 69, 4, 0, true, msg);
    EXPECT_TRUE(msg.startsWith(u"(-1): Cannot load the driver library /nonexistent/libfr.so"_s)) << msg.toStdString();
}

TEST_F(FiscalWrapper, PrintCheckCallOrderByFormatVersion)
{
    line(u"Оплата по наряд-заказу № 12"_s, 1500, 1, 1500);
    // The call order expected: format-version query, receipt-state query, tax system (1055),
    // cashier tags 1021 and 1203, operatorLogin, receipt type (sell for direction 0), then the
    // line's name, price, quantity, sum and tax, one Registration, payment of 1500 as electronic
    // for payment type 1, and closeReceipt.
    const QStringList common = {u"setParam(LIBFPTR_PARAM_FN_DATA_TYPE, LIBFPTR_FNDT_FFD_VERSIONS)"_s,
                                u"fnQueryData()"_s,
                                u"setParam(LIBFPTR_PARAM_DATA_TYPE, LIBFPTR_DT_RECEIPT_STATE)"_s,
                                u"queryData()"_s,
                                u"setParam(1055, LIBFPTR_TT_USN_INCOME)"_s,
                                u"setParam(1021, \"Иванова\")"_s,
                                u"setParam(1203, \"\")"_s,
                                u"operatorLogin()"_s,
                                u"setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL)"_s,
                                u"openReceipt()"_s,
                                u"setParam(LIBFPTR_PARAM_COMMODITY_NAME, \"Оплата по наряд-заказу № 12\")"_s,
                                u"setParam(LIBFPTR_PARAM_PRICE, 1500)"_s,
                                u"setParam(LIBFPTR_PARAM_QUANTITY, 1)"_s};
    const QStringList rest = {u"setParam(LIBFPTR_PARAM_POSITION_SUM, 1500)"_s,
                              u"setParam(LIBFPTR_PARAM_INFO_DISCOUNT_SUM, 0)"_s,
                              u"setParam(1212, 4)"_s,
                              u"setParam(LIBFPTR_PARAM_TAX_TYPE, LIBFPTR_TAX_NO)"_s,
                              u"setParam(LIBFPTR_PARAM_TAX_SUM, 0)"_s,
                              u"setParam(LIBFPTR_PARAM_TAX_MODE, LIBFPTR_TM_POSITION)"_s,
                              u"setParam(1214, 4)"_s,
                              u"setParam(LIBFPTR_PARAM_DEPARTMENT, 0)"_s,
                              u"Registration()"_s,
                              u"setParam(LIBFPTR_PARAM_PAYMENT_TYPE, LIBFPTR_PT_ELECTRONICALLY)"_s,
                              u"setParam(LIBFPTR_PARAM_PAYMENT_SUM, 1500)"_s,
                              u"Payment()"_s,
                              u"closeReceipt()"_s};
    connect();

    EXPECT_EQ(print(1, 3, 1, 0, u"Иванова"_s), QString());
    // Under the register's default format version each line also gets setParam(2108, 0); once the
    // register reports version 1.0.5, that one call is left out and the rest stays the same.
    EXPECT_EQ(device->journal, common + QStringList{u"setParam(2108, 0)"_s} + rest);
    EXPECT_EQ(device->lastReceiptSum, 1500);
    EXPECT_FALSE(device->receiptOpen);

    device->ffdVersion = u"LIBFPTR_FFD_1_0_5"_s;
    device->journal.clear();
    EXPECT_EQ(print(1, 3, 1, 0, u"Иванова"_s), QString());
    EXPECT_EQ(device->journal, common + rest);
}

TEST_F(FiscalWrapper, PrintCheckSendsNoCashierForAnEmptyNameAndBuysForDirectionOne)
{
    line(u"Оплата по квитанции № 7"_s, 250, 1, 250);
    connect();
    // Direction 1 opens a buy receipt, and an empty cashier name sends neither tag 1021 nor
    // operatorLogin.
    EXPECT_EQ(print(0, 3, 0, 1), QString());
    const QStringList ops = device->journal;
    EXPECT_FALSE(ops.join(u'\n').contains(u"1021"_s));
    EXPECT_FALSE(ops.contains(u"operatorLogin()"_s));
    EXPECT_TRUE(ops.contains(u"setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_BUY)"_s));
    EXPECT_FALSE(device->receiptSell);
}

TEST_F(FiscalWrapper, PrintCheckRefusesBeforeSendingAnything)
{
    struct Case
    {
        const char *name;
        double prc, qnt, amt;
        int taxSys, taxTp, payTp, payDir;
        QString want;
    };
    // Every case must be refused before openReceipt is sent. The sum check multiplies price by
    // quantity: 33.33 x 3 is 99.99, not 100, and 100 x 0 is 0. The first case's line is exact, so
    // only its tax system of -1 is wrong.
    const Case cases[] = {
        {"exact line passes the check", 100, 1, 100, -1, 3, 0, 0, u"(): Unknown tax system."_s},
        {"negative amount", 100, 1, -100, 0, 3, 0, 0, u"(): Negative value not allowed: \"Работа\""_s},
        {"price not sum / quantity", 33.33, 3, 100, 0, 3, 0, 0, u"(): Sum not match: \"Работа\" - 33,33x3 <> 100"_s},
        {"zero quantity", 100, 0, 100, 0, 3, 0, 0, u"(): Sum not match: \"Работа\" - 100x0 <> 100"_s},
        {"tax system 6", 100, 1, 100, 6, 3, 0, 0, u"(): Unknown tax system."_s},
        {"tax type 9", 100, 1, 100, 0, 9, 0, 0, u"(): Unknown tax type."_s},
        {"payment type 2", 100, 1, 100, 0, 3, 2, 0, u"(): Unknown payment type."_s},
    };
    // The comma separator shapes the numbers in the sum message (33,33); the old separator is put
    // back after the loop.
    const QChar oldSep = defaultFormats().decimalSeparator;
    defaultFormats().decimalSeparator = u',';
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lines.EmptyTable();
        line(u"Работа"_s, c.prc, c.qnt, c.amt, 3);
        device->journal.clear();
        EXPECT_EQ(print(c.taxSys, c.taxTp, c.payTp, c.payDir), c.want);
        EXPECT_FALSE(device->journalOps().contains(u"openReceipt"_s));
    }
    defaultFormats().decimalSeparator = oldSep;

    lines.EmptyTable();
    line(u"Работа"_s, 100, 1, 100);
    // Tax type 8 passes the checks, so the refusal comes from direction 2, still before any
    // receipt is opened.
    EXPECT_EQ(print(0, 8, 0, 2), u"(): Unknown pay direction."_s); // department tax type is accepted
    EXPECT_FALSE(device->journalOps().contains(u"openReceipt"_s));

    // Both a closed wrapper and a null one stop printing with the same not-connected text.
    drv.Close();
    EXPECT_EQ(print(), u"(): FR not connected."_s);
    QString msg;
    PrintCheck(nullptr, 0, 3, 0, lines, 0, {}, 4, msg);
    EXPECT_EQ(msg, u"(): FR not connected."_s);
}

TEST_F(FiscalWrapper, PrintCheckReportsTheFirstFailureAndCancelsTheOpenReceipt)
{
    line(u"Оплата"_s, 100, 1, 100);
    connect();

    // A failed openReceipt leaves nothing open, so no cancel follows. A failure after the receipt
    // is open, as in Registration below, ends with cancelReceipt as the last call.
    device->failOn(u"openReceipt"_s, fiscal::kErrShiftClosed);
    EXPECT_EQ(print(), u"(69): Смена не открыта"_s);
    EXPECT_FALSE(device->journalOps().contains(u"cancelReceipt"_s));

    device->journal.clear();
    device->failOn(u"Registration"_s, fiscal::kErrPositionSum);
    EXPECT_EQ(print(), u"(85): Сумма позиции не равна произведению цены на количество"_s);
    EXPECT_EQ(device->journalOps().mid(device->journal.size() - 2),
              (QStringList{u"Registration"_s, u"cancelReceipt"_s}));
    EXPECT_FALSE(device->receiptOpen);

    device->journal.clear();
    // An exception from Payment comes back with empty parentheses, and the open receipt is still
    // cancelled.
    device->raiseOn(u"Payment"_s, u"Нет связи с ККТ"_s);
    EXPECT_EQ(print(), u"(): Нет связи с ККТ"_s);
    EXPECT_FALSE(device->receiptOpen);

    device->failOn(u"setParam"_s, 150, 3, false, u"Ошибка параметра"_s); // 1055, after the two queries
    EXPECT_EQ(print(), u"(150): Ошибка параметра"_s);

    // The next receipt prints: nothing was left open.
    EXPECT_EQ(print(), QString());
}

TEST_F(FiscalWrapper, AReceiptLeftOpenIsCancelledBeforeTheNextAndTold)
{
    line(u"Оплата"_s, 100, 1, 100);
    connect();
    // This passes the optional notice argument, which is filled only when a receipt left open by
    // an earlier print had to be cancelled first.
    const auto printWithNotice = [&](QString &notice) {
        QString msg;
        PrintCheck(&drv, 0, 3, 0, lines, 0, {}, 4, msg, &notice);
        return msg;
    };

    // A failed receipt whose cancelling failed too stays open on the register.
    device->failOn(u"Registration"_s, fiscal::kErrPositionSum);
    // With both Registration and the cancel failing, the receipt stays open and the notice stays
    // empty.
    device->failOn(u"cancelReceipt"_s, 999, 1, false, u"Нет ответа"_s);
    QString notice;
    EXPECT_EQ(printWithNotice(notice), u"(85): Сумма позиции не равна произведению цены на количество"_s);
    EXPECT_TRUE(device->receiptOpen);
    EXPECT_EQ(notice, QString());

    // The next one cancels it first, says so, and prints.
    device->journal.clear();
    EXPECT_EQ(printWithNotice(notice), QString());
    EXPECT_EQ(notice, u"На ФР оставался открытым прошлый чек: он аннулирован."_s);
    const QStringList ops = device->journalOps();
    ASSERT_TRUE(ops.contains(u"cancelReceipt"_s));
    EXPECT_LT(ops.indexOf(u"cancelReceipt"_s), ops.indexOf(u"openReceipt"_s));
    EXPECT_FALSE(device->receiptOpen);
    // The sum of 100 belongs to the new receipt, so the closed document is the new one, not the
    // cancelled leftover.
    EXPECT_EQ(device->lastReceiptSum, 100);

    // Nothing open: nothing cancelled, nothing said.
    notice.clear();
    device->journal.clear();
    EXPECT_EQ(printWithNotice(notice), QString());
    EXPECT_EQ(notice, QString());
    EXPECT_FALSE(device->journalOps().contains(u"cancelReceipt"_s));

    // A left-open receipt that still cannot be cancelled stops before a new one is opened.
    device->receiptOpen = true;
    device->failOn(u"cancelReceipt"_s, 999, 1, false, u"Нет ответа"_s);
    device->journal.clear();
    EXPECT_EQ(printWithNotice(notice), u"(999): Нет ответа"_s);
    EXPECT_FALSE(device->journalOps().contains(u"openReceipt"_s));
    EXPECT_EQ(print(), QString()) << "without a notice asked for, it is still cancelled";
    EXPECT_FALSE(device->receiptOpen);
}

TEST_F(FiscalWrapper, FailingCloseReceiptCountsAsPrintedOnlyWhenTheRegisterClosedIt)
{
    line(u"Оплата"_s, 100, 1, 100);
    connect();
    device->shiftOpen = true;
    const int before = device->documentNumber;

    // The last argument says whether the register printed despite the error. After a failed
    // closeReceipt the wrapper asks checkDocumentClosed. If the document was closed, the print
    // counts as done and nothing is cancelled. If it was not, the error is returned and the
    // receipt is cancelled, and documentNumber stays at before + 1 because the unprinted receipt
    // takes no number.
    device->failOn(u"closeReceipt"_s, 999, 1, true, u"Нет ответа"_s); // printed, the answer was lost
    EXPECT_EQ(print(), QString());
    EXPECT_EQ(device->documentNumber, before + 1);
    EXPECT_FALSE(device->journalOps().contains(u"cancelReceipt"_s));
    EXPECT_TRUE(device->journalOps().contains(u"checkDocumentClosed"_s));

    device->journal.clear();
    device->failOn(u"closeReceipt"_s, 999, 1, false, u"Нет ответа"_s); // not printed
    EXPECT_EQ(print(), u"(999): Нет ответа"_s);
    EXPECT_EQ(device->journalOps().mid(device->journal.size() - 3),
              (QStringList{u"closeReceipt"_s, u"checkDocumentClosed"_s, u"cancelReceipt"_s}));
    EXPECT_FALSE(device->receiptOpen);
    EXPECT_EQ(device->documentNumber, before + 1);
}

TEST_F(FiscalWrapper, Shifts)
{
    QString msg;
    // Before connect the shift call is refused without reaching the register.
    FROpenShift(&drv, {}, msg);
    EXPECT_EQ(msg, u"(): FR not connected."_s);
    connect();

    FROpenShift(&drv, u"Петров"_s, msg);
    EXPECT_EQ(msg, QString());
    // A cashier name is sent as two parameters and operatorLogin before openShift, and a check
    // that the document closed follows.
    EXPECT_EQ(device->journalOps(), (QStringList{u"setParam"_s, u"setParam"_s, u"operatorLogin"_s, u"openShift"_s,
                                                 u"checkDocumentClosed"_s}));
    EXPECT_TRUE(device->shiftOpen);

    FROpenShift(&drv, {}, msg);
    // A second open returns the register's own code and text.
    EXPECT_EQ(msg, u"(68): Смена уже открыта"_s);

    device->journal.clear();
    FRCloseShift(&drv, {}, msg);
    EXPECT_EQ(msg, QString());
    // Closing the shift is a close-shift report with no cashier calls.
    EXPECT_EQ(device->journal,
              (QStringList{u"setParam(LIBFPTR_PARAM_REPORT_TYPE, LIBFPTR_RT_CLOSE_SHIFT)"_s, u"report()"_s}));
    FRCloseShift(&drv, {}, msg);
    EXPECT_EQ(msg, u"(69): Смена не открыта"_s);

    device->raiseOn(u"openShift"_s, u"Сбой"_s);
    FROpenShift(&drv, {}, msg);
    EXPECT_EQ(msg, u"(): Сбой"_s);
}

TEST_F(FiscalWrapper, LastDocumentInfo)
{
    // 1234.5 checks that the fractional sum reaches ChkAm. ChkN and ChkDt come from the register's
    // document number and fixed clock.
    line(u"Оплата"_s, 1234.5, 1, 1234.5);
    connect();
    ASSERT_EQ(print(), QString());
    TFRLasDocInfo info;
    QString msg;
    GetLastDocInfo(&drv, info, msg);
    EXPECT_EQ(msg, QString());
    EXPECT_EQ(info.OrgName, device->orgName);
    EXPECT_EQ(info.INN, device->inn);
    EXPECT_EQ(info.Adr, device->address);
    EXPECT_EQ(info.FN, device->fnSerial);
    EXPECT_EQ(info.ChkN, QString::number(device->documentNumber));
    EXPECT_EQ(info.Shift, u"1"_s);
    EXPECT_EQ(info.ChkDt, QDateTime(QDate(2026, 3, 13), QTime(15, 7)));
    EXPECT_DOUBLE_EQ(info.ChkAm, 1234.5);

    // An exception from fnQueryData comes back as its bare text, without the parenthesised code
    // the other calls use.
    device->raiseOn(u"fnQueryData"_s, u"Нет связи с ФН"_s, 2);
    GetLastDocInfo(&drv, info, msg);
    EXPECT_EQ(msg, u"Нет связи с ФН"_s);

    drv.Close();
    GetLastDocInfo(&drv, info, msg);
    EXPECT_EQ(msg, u"(): FR not connected."_s);
}

TEST(FiscalValues, NullAndUnconvertibleValues)
{
    // Null and unconvertible values become empty text or zero; Money converts to its double value.
    EXPECT_EQ(FRVarToStr(QVariant()), QString());
    EXPECT_EQ(FRVarToFloat(QVariant()), 0.0);
    EXPECT_EQ(FRVarToFloat(u"abc"_s), 0.0);
    EXPECT_EQ(FRVarToFloat(QVariant::fromValue(Money::fromDouble(12.34))), 12.34);
    EXPECT_EQ(FRVarToInt(QVariant()), 0);
}

TEST_F(FiscalWrapper, ConnectFRChecksTheModelOfTheChosenListItem)
{
    struct Case
    {
        const char *name;
        int mdl, model;
    };
    // The list index picks the model the register must report: 0 needs 61, 1 needs 69, 2 needs 63,
    // and an index outside the list falls back to 61.
    const Case cases[] = {{"30F", 0, 61}, {"77F", 1, 69}, {"22PTK", 2, 63}, {"unknown index", 7, 61}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        device->model = c.model;
        LiveCfg().FRMdl = c.mdl;
        LiveCfg().FRPort = 256;
        QString msg;
        ConnectFR(msg);
        EXPECT_EQ(msg, QString());
        ASSERT_TRUE(FRDrv);
        EXPECT_TRUE(FRDrv->IsOpened());
    }
    // FRPort 256 from the live settings reached the register as COM256.
    EXPECT_TRUE(device->journal.contains(u"setSingleSetting(LIBFPTR_SETTING_COM_FILE, \"COM256\")"_s));
    device->model = 69;
    QString msg;
    // The default settings expect 61, so a register reporting 69 fails the model check.
    LiveCfg() = TLiveCfg();
    ConnectFR(msg);
    EXPECT_EQ(msg, u"(-1): FR model(69) not match."_s);
    // FreeFR leaves the global FRDrv empty.
    FreeFR();
    EXPECT_FALSE(FRDrv);
}

} // namespace
