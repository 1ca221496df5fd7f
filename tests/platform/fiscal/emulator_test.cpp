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
    void SetUp() override
    {
        device->clock = [] { return QDateTime(QDate(2026, 3, 13), QTime(15, 7)); };
        device->tapePath = dir.filePath(u"tape.txt"_s);
    }

    int c(const char *name) const { return drv.constant(QString::fromLatin1(name)); }

    void openReceipt(bool sell = true)
    {
        drv.setParam(c("LIBFPTR_PARAM_RECEIPT_TYPE"), c(sell ? "LIBFPTR_RT_SELL" : "LIBFPTR_RT_BUY"));
        ASSERT_EQ(drv.openReceipt(), 0);
    }
    int position(const QString &name, double price, double qty, double sum)
    {
        drv.setParam(c("LIBFPTR_PARAM_COMMODITY_NAME"), name);
        drv.setParam(c("LIBFPTR_PARAM_PRICE"), price);
        drv.setParam(c("LIBFPTR_PARAM_QUANTITY"), qty);
        drv.setParam(c("LIBFPTR_PARAM_POSITION_SUM"), sum);
        return drv.Registration();
    }
    int pay(double sum)
    {
        drv.setParam(c("LIBFPTR_PARAM_PAYMENT_TYPE"), c("LIBFPTR_PT_CASH"));
        drv.setParam(c("LIBFPTR_PARAM_PAYMENT_SUM"), sum);
        return drv.Payment();
    }
    /// The error of the last call as "(code) text".
    QString err() { return u"(%1) %2"_s.arg(drv.errorCode()).arg(drv.errorDescription()); }

    QTemporaryDir dir;
    std::shared_ptr<EmulatedRegister> device = std::make_shared<EmulatedRegister>();
    Emulator drv{device};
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
    EXPECT_NE(drv.openShift(), 0);
    EXPECT_EQ(err(), u"(2) Соединение не установлено"_s);

    device->portName = u"COM4"_s;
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

    EXPECT_NE(drv.Registration(), 0);
    EXPECT_EQ(err(), u"(82) Чек не открыт"_s);

    openReceipt();
    drv.setParam(c("LIBFPTR_PARAM_RECEIPT_TYPE"), c("LIBFPTR_RT_SELL"));
    EXPECT_NE(drv.openReceipt(), 0);
    EXPECT_EQ(err(), u"(81) Чек уже открыт"_s);
    EXPECT_NE(position(u"Кольцо"_s, 33.33, 3, 100), 0);
    EXPECT_EQ(err(), u"(85) Сумма позиции не равна произведению цены на количество"_s);
    EXPECT_EQ(position(u"Кольцо"_s, 100, 1, 100), 0);
    EXPECT_EQ(pay(99.99), 0);
    EXPECT_NE(drv.closeReceipt(), 0);
    EXPECT_EQ(err(), u"(84) Сумма оплаты меньше суммы чека"_s);
    EXPECT_EQ(drv.errorCode(), kErrPaymentShort);

    drv.setParam(c("LIBFPTR_PARAM_REPORT_TYPE"), c("LIBFPTR_RT_CLOSE_SHIFT"));
    EXPECT_NE(drv.report(), 0) << "no closing report over an open receipt";
    EXPECT_EQ(drv.cancelReceipt(), 0);
    EXPECT_EQ(drv.checkDocumentClosed(), 0);
    EXPECT_EQ(drv.getParamInt(c("LIBFPTR_PARAM_DOCUMENT_CLOSED")), 1);
}

TEST_F(EmulatorTest, ReceiptUpdatesCountersAndTape)
{
    drv.Open();
    openReceipt(false); // opens the shift by itself
    ASSERT_EQ(position(u"Оплата по квитанции № 7"_s, 1500, 1, 1500), 0);
    ASSERT_EQ(pay(2000), 0);
    ASSERT_EQ(drv.closeReceipt(), 0);
    EXPECT_TRUE(device->shiftOpen);
    EXPECT_EQ(device->documentNumber, 2); // the shift's opening report, then the receipt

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

TEST_F(EmulatorTest, InjectedFaults)
{
    drv.Open();
    device->failOn(u"openShift"_s, 200, 2);
    device->raiseOn(u"queryData"_s, u"Обрыв связи"_s);
    EXPECT_EQ(drv.openShift(), 0);
    drv.setParam(c("LIBFPTR_PARAM_REPORT_TYPE"), c("LIBFPTR_RT_CLOSE_SHIFT"));
    EXPECT_EQ(drv.report(), 0);
    EXPECT_NE(drv.openShift(), 0);
    EXPECT_EQ(err(), u"(200) Ошибка ККТ 200"_s);
    EXPECT_FALSE(device->shiftOpen) << "a fault before the effect leaves the register as it was";
    EXPECT_THROW(drv.queryData(), DriverError);
    EXPECT_EQ(device->journalOps(),
              (QStringList{u"Open"_s, u"openShift"_s, u"setParam"_s, u"report"_s, u"openShift"_s, u"queryData"_s}));
}

/// The text of the DriverError a load raises; empty when it loaded.
QString loadError(const QString &path)
{
    try {
        loadDriverLibrary(path);
    } catch (const DriverError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(DriverLibrary, LoadFailuresNameTheLibrary)
{
    EXPECT_TRUE(
        loadError(u"/nonexistent/libfr.so"_s).startsWith(u"Cannot load the driver library /nonexistent/libfr.so"_s));
    EXPECT_EQ(loadError(u"libz.so.1"_s), u"The driver library libz.so.1 has no gmr_fiscal_driver_create"_s);
}

} // namespace
