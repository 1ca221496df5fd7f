// The emulated register answers as a register does: state, errors with their texts, and its tape.
#include "platform/fiscal/emulator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace fiscal;

namespace {

class EmulatorTest : public ::testing::Test
{
protected:
    // A fixed clock makes taped and queried times predictable (13.03.26 15:07), and the tape goes
    // into the temporary directory, which is removed with the fixture.
    void SetUp() override
    {
        device->clock = [] { return QDateTime(QDate(2026, 3, 13), QTime(15, 7)); };
        device->tapePath = dir.filePath(u"tape.txt"_s);
    }

    // Maps a constant's name to the driver's number; an unknown name throws DriverError from
    // constant.
    int c(const char *name) const { return drv.constant(QString::fromLatin1(name)); }

    void openReceipt(bool sell = true)
    {
        on->setParam(c("LIBFPTR_PARAM_RECEIPT_TYPE"), c(sell ? "LIBFPTR_RT_SELL" : "LIBFPTR_RT_BUY"));
        // An ASSERT inside a helper ends only the helper; the failure is still recorded against
        // the test.
        ASSERT_EQ(on->openReceipt(), 0);
    }
    int position(const QString &name, double price, double qty, double sum)
    {
        on->setParam(c("LIBFPTR_PARAM_COMMODITY_NAME"), name);
        on->setParam(c("LIBFPTR_PARAM_PRICE"), price);
        on->setParam(c("LIBFPTR_PARAM_QUANTITY"), qty);
        on->setParam(c("LIBFPTR_PARAM_POSITION_SUM"), sum);
        // Returns the driver's code, where 0 means accepted. The register checks that the sum
        // equals price times quantity, so 33.33 × 3 = 99.99 against a sum of 100 is refused.
        return on->Registration();
    }
    int pay(double sum, const char *type = "LIBFPTR_PT_CASH")
    {
        on->setParam(c("LIBFPTR_PARAM_PAYMENT_TYPE"), c(type));
        on->setParam(c("LIBFPTR_PARAM_PAYMENT_SUM"), sum);
        return on->Payment();
    }
    /// A sale of one position of `sum` paid by `type`.
    void sale(double sum, const char *type = "LIBFPTR_PT_CASH")
    {
        openReceipt();
        ASSERT_EQ(position(u"Оплата"_s, sum, 1, sum), 0);
        ASSERT_EQ(pay(sum, type), 0);
        ASSERT_EQ(on->closeReceipt(), 0);
    }
    QString tape() const
    {
        QFile f(device->tapePath);
        // A tape file that does not exist reads as an empty string.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    /// The error of the last call as "(code) text".
    QString err() { return u"(%1) %2"_s.arg(drv.errorCode()).arg(drv.errorDescription()); }

    QTemporaryDir dir;
    // Declared before drv because members are built in declaration order and drv is constructed
    // from device.
    std::shared_ptr<EmulatedRegister> device = std::make_shared<EmulatedRegister>();
    Emulator drv{device};
    // Helpers go through this pointer, so a test can repoint it at another Emulator to drive that
    // one instead.
    Emulator *on = &drv; ///< the driver object the helpers work through
};

TEST_F(EmulatorTest, ConstantsByNameOnly)
{
    EXPECT_NE(c("LIBFPTR_PARAM_PRICE"), c("LIBFPTR_PARAM_QUANTITY"));
    EXPECT_EQ(Emulator::constantName(c("LIBFPTR_TAX_VAT20")), u"LIBFPTR_TAX_VAT20"_s);
    EXPECT_GT(c("LIBFPTR_PARAM_PRICE"), 2108); // never taken for a fiscal tag
    EXPECT_THROW(drv.constant(u"LIBFPTR_NO_SUCH"_s), DriverError);
}

TEST_F(EmulatorTest, RefusesWhatARegisterRefuses)
{
    // Any operation before Open fails with code 2.
    EXPECT_NE(drv.openShift(), 0);
    EXPECT_EQ(err(), u"(2) Соединение не установлено"_s);

    device->portName = u"COM4"_s;
    // Settings made with setSingleSetting take effect only when applySingleSettings runs, so COM3
    // against the register's COM4 is refused, and so is COM4 before it is applied.
    drv.setSingleSetting(c("LIBFPTR_SETTING_COM_FILE"), u"COM3"_s);
    drv.applySingleSettings();
    EXPECT_NE(drv.Open(), 0);
    drv.setSingleSetting(c("LIBFPTR_SETTING_COM_FILE"), u"COM4"_s);
    EXPECT_NE(drv.Open(), 0) << "settings count once applied";
    drv.applySingleSettings();
    ASSERT_EQ(drv.Open(), 0);

    EXPECT_EQ(drv.openShift(), 0);
    EXPECT_NE(drv.openShift(), 0);
    EXPECT_EQ(err(), u"(68) Смена уже открыта"_s);

    // A registration with no open receipt is refused with code 82.
    EXPECT_NE(drv.Registration(), 0);
    EXPECT_EQ(err(), u"(82) Чек не открыт"_s);

    openReceipt();
    drv.setParam(c("LIBFPTR_PARAM_RECEIPT_TYPE"), c("LIBFPTR_RT_SELL"));
    EXPECT_NE(drv.openReceipt(), 0);
    EXPECT_EQ(err(), u"(81) Чек уже открыт"_s);
    EXPECT_NE(position(u"Кольцо"_s, 33.33, 3, 100), 0);
    EXPECT_EQ(err(), u"(85) Сумма позиции не равна произведению цены на количество"_s);
    EXPECT_EQ(position(u"Кольцо"_s, 100, 1, 100), 0);
    // An underpayment is accepted when paid but refused at close, with the code kErrPaymentShort.
    EXPECT_EQ(pay(99.99), 0);
    EXPECT_NE(drv.closeReceipt(), 0);
    EXPECT_EQ(err(), u"(84) Сумма оплаты меньше суммы чека"_s);
    EXPECT_EQ(drv.errorCode(), kErrPaymentShort);

    drv.setParam(c("LIBFPTR_PARAM_REPORT_TYPE"), c("LIBFPTR_RT_CLOSE_SHIFT"));
    EXPECT_NE(drv.report(), 0) << "no closing report over an open receipt";
    EXPECT_EQ(drv.cancelReceipt(), 0);
    EXPECT_EQ(drv.checkDocumentClosed(), 0);
    // After the cancel, the register reports its document as closed.
    EXPECT_EQ(drv.getParamInt(c("LIBFPTR_PARAM_DOCUMENT_CLOSED")), 1);
}

TEST_F(EmulatorTest, ReceiptUpdatesCountersAndTape)
{
    drv.Open();
    // A buy receipt, taped as "РАСХОД", opens the shift by itself, which adds the shift's opening
    // report as document 1.
    openReceipt(false); // opens the shift by itself
    ASSERT_EQ(position(u"Оплата по квитанции № 7"_s, 1500, 1, 1500), 0);
    // Paying 2000 against 1500 leaves 500 change, which the tape shows below.
    ASSERT_EQ(pay(2000), 0);
    ASSERT_EQ(drv.closeReceipt(), 0);
    EXPECT_TRUE(device->shiftOpen);
    EXPECT_EQ(device->documentNumber, 2); // the shift's opening report, then the receipt

    // Querying the last receipt fills the number, sum and time parameters read back below.
    drv.setParam(c("LIBFPTR_PARAM_FN_DATA_TYPE"), c("LIBFPTR_FNDT_LAST_RECEIPT"));
    ASSERT_EQ(drv.fnQueryData(), 0);
    EXPECT_EQ(drv.getParamInt(c("LIBFPTR_PARAM_DOCUMENT_NUMBER")), 2);
    EXPECT_EQ(drv.getParamDouble(c("LIBFPTR_PARAM_RECEIPT_SUM")), 1500);
    EXPECT_EQ(drv.getParamDateTime(c("LIBFPTR_PARAM_DATE_TIME")), device->clock());

    QFile tape(device->tapePath);
    ASSERT_TRUE(tape.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(tape.readAll());
    for (const QString &want : {u"ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"_s, u"РАСХОД"_s, u"Оплата по квитанции № 7"_s,
                                u"ИТОГ =1500.00"_s, u"СДАЧА =500.00"_s, u"13.03.26 15:07"_s})
        EXPECT_TRUE(text.contains(want)) << want.toStdString();
}

// A cashless receipt is taped as paid by card, with neither cash received nor change.
TEST_F(EmulatorTest, TapesThePaymentType)
{
    drv.Open();
    sale(1500, "LIBFPTR_PT_ELECTRONICALLY");
    const QString card = tape();
    EXPECT_TRUE(card.contains(u"БЕЗНАЛИЧНЫМИ =1500.00"_s)) << card.toStdString();
    EXPECT_FALSE(card.contains(u"ПОЛУЧЕНО"_s) || card.contains(u"СДАЧА"_s)) << card.toStdString();
    // The tape is removed between the two sales so the second read holds only the cash sale; cash
    // paid exactly leaves "СДАЧА =0.00".
    QFile::remove(device->tapePath);
    sale(700);
    const QString cash = tape();
    EXPECT_TRUE(cash.contains(u"ПОЛУЧЕНО НАЛИЧНЫМИ =700.00"_s) && cash.contains(u"СДАЧА =0.00"_s))
        << cash.toStdString();
    EXPECT_FALSE(cash.contains(u"БЕЗНАЛИЧНЫМИ"_s));
}

// After a restart the register goes on with its shift and numbers, as its memory keeps them.
TEST_F(EmulatorTest, CountersSurviveARestart)
{
    const QString state = dir.filePath(u"state.json"_s);
    // keepStateIn loads the counters from the file and writes them back as they change, so a
    // second register pointed at the same file starts from them.
    device->keepStateIn(state);
    drv.Open();
    sale(1500); // the shift's opening report 1, the receipt 2

    auto restarted = std::make_shared<EmulatedRegister>();
    restarted->keepStateIn(state);
    EXPECT_TRUE(restarted->shiftOpen);
    EXPECT_EQ(restarted->shiftNumber, 1);
    EXPECT_EQ(restarted->documentNumber, 2);
    EXPECT_EQ(restarted->lastReceiptNumber, 2);
    EXPECT_EQ(restarted->lastReceiptTime, QDateTime(QDate(2026, 3, 13), QTime(15, 7)));
    EXPECT_EQ(restarted->lastReceiptSum, 1500);

    // The next receipt on the restarted register is the third document of the same shift; a shift closed
    // before a restart stays closed, and the next opens shift 2.
    Emulator again{restarted};
    // Repointed so that sale drives the restarted register and not drv.
    on = &again;
    again.Open();
    sale(10);
    EXPECT_EQ(restarted->documentNumber, 3);
    EXPECT_EQ(restarted->shiftNumber, 1);
    again.setParam(c("LIBFPTR_PARAM_REPORT_TYPE"), c("LIBFPTR_RT_CLOSE_SHIFT"));
    // The closing report is document 4, so the next register sees the shift closed with number 1
    // and the last receipt still number 3.
    ASSERT_EQ(again.report(), 0);

    EmulatedRegister third;
    third.keepStateIn(state);
    EXPECT_FALSE(third.shiftOpen);
    EXPECT_EQ(third.shiftNumber, 1);
    EXPECT_EQ(third.documentNumber, 4);
    EXPECT_EQ(third.lastReceiptNumber, 3);
}

// A missing or damaged state file starts the register from zero, and it still prints and keeps its state.
TEST_F(EmulatorTest, DamagedStateStartsAfresh)
{
    struct Case
    {
        const char *name;
        QByteArray content; // empty: no file
    };
    const Case cases[] = {
        {"no file", {}},
        {"not JSON", "\xff{garbage"},
        {"cut short", R"({"shiftOpen": true, "shiftNumber": 4, "docu)"},
        {"a counter missing", R"({"shiftOpen": true, "shiftNumber": 4, "lastReceiptNumber": 2, "lastReceiptSum": 5,
                                  "lastReceiptTime": "2026-03-13T15:07:00"})"},
        {"a negative counter", R"({"shiftOpen": true, "shiftNumber": -4, "documentNumber": 9, "lastReceiptNumber": 2,
                                   "lastReceiptSum": 5, "lastReceiptTime": "2026-03-13T15:07:00"})"},
        {"a number as text", R"({"shiftOpen": true, "shiftNumber": "4", "documentNumber": 9, "lastReceiptNumber": 2,
                                 "lastReceiptSum": 5, "lastReceiptTime": "2026-03-13T15:07:00"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString state = dir.filePath(QString::fromLatin1(c.name) + u".json"_s);
        // Empty content means no file is written at all.
        if (!c.content.isEmpty()) {
            QFile f(state);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // A new register per case; drv still holds the earlier one, so a fresh Emulator is built
        // over this one below.
        device = std::make_shared<EmulatedRegister>();
        device->tapePath = dir.filePath(u"tape.txt"_s);
        // Set before loading to show that unreadable state resets the counters to zero instead of
        // keeping what the object held.
        device->shiftNumber = 7; // what the register held before reading its memory
        device->keepStateIn(state);
        EXPECT_FALSE(device->shiftOpen);
        EXPECT_EQ(device->shiftNumber, 0);
        EXPECT_EQ(device->documentNumber, 0);
        EXPECT_EQ(device->lastReceiptNumber, 0);
        QFile::remove(device->tapePath);
        Emulator fresh{device};
        fresh.Open();
        ASSERT_EQ(fresh.openShift(), 0);
        EXPECT_TRUE(tape().contains(u"Смена: 1"_s));
        EmulatedRegister reread;
        reread.keepStateIn(state);
        EXPECT_EQ(reread.shiftNumber, 1);
        // Opening a shift after the reset gives shift 1 as document 1, and this state is written
        // back and read by a new register.
        EXPECT_EQ(reread.documentNumber, 1);
    }
}

TEST_F(EmulatorTest, InjectedFaults)
{
    drv.Open();
    // The test shows the first openShift succeeding and the second failing with code 200; raiseOn
    // makes queryData throw DriverError instead of returning a code.
    device->failOn(u"openShift"_s, 200, 2);
    device->raiseOn(u"queryData"_s, u"Обрыв связи"_s);
    EXPECT_EQ(drv.openShift(), 0);
    drv.setParam(c("LIBFPTR_PARAM_REPORT_TYPE"), c("LIBFPTR_RT_CLOSE_SHIFT"));
    EXPECT_EQ(drv.report(), 0);
    EXPECT_NE(drv.openShift(), 0);
    EXPECT_EQ(err(), u"(200) Ошибка ККТ 200"_s);
    // The report closed the shift, and the failing openShift left it closed.
    EXPECT_FALSE(device->shiftOpen) << "a fault before the effect leaves the register as it was";
    EXPECT_THROW(drv.queryData(), DriverError);
    // The journal records every driver call in order, including setParam and the calls that failed
    // or threw.
    EXPECT_EQ(device->journalOps(),
              (QStringList{u"Open"_s, u"openShift"_s, u"setParam"_s, u"report"_s, u"openShift"_s, u"queryData"_s}));
}

/// The text of the DriverError a load raises; empty when it loaded.
QString loadError(const QString &path)
{
    // Returns the text of the DriverError raised by the load, or an empty string when the library
    // loaded.
    try {
        loadDriverLibrary(path);
    } catch (const DriverError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(DriverLibrary, LoadFailuresNameTheLibrary)
{
    // A missing file gives an error naming the path; a library that loads but lacks the factory
    // symbol gives an error naming both the library and the symbol.
    EXPECT_TRUE(
        loadError(u"/nonexistent/libfr.so"_s).startsWith(u"Cannot load the driver library /nonexistent/libfr.so"_s));
    EXPECT_EQ(loadError(u"libz.so.1"_s), u"The driver library libz.so.1 has no gmr_fiscal_driver_create"_s);
}

} // namespace
