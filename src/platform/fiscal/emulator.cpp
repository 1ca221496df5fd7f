/*
 * Emulates a fiscal register behind the Driver interface. Each Emulator keeps its own connection
 * flag, settings, gathered parameters and results. The shared EmulatedRegister holds the shift,
 * receipt and document counters, the call journal and the scripted faults. Every operation except
 * setParam passes through run, which journals the call, applies any fault due, checks the
 * connection, runs the body and clears the parameters. Constants are numbered from kConstantBase
 * by their list position; counters can persist to a JSON state file, and printed documents go to a
 * text tape.
 */
#include "platform/fiscal/emulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <optional>

namespace fiscal {

using namespace Qt::Literals::StringLiterals;

namespace {

// Constant values start far above the fiscal tag numbers, which share the parameter id space.
constexpr int kConstantBase = 100000;

// Order fixes the values: the name at index i is worth kConstantBase + i, so LIBFPTR_SETTING_MODEL
// is 100000 and LIBFPTR_SETTING_PORT is 100001. Inserting or reordering names shifts every later
// value.
const QStringList &constantNames()
{
    static const QStringList names = {
        u"LIBFPTR_SETTING_MODEL"_s,
        u"LIBFPTR_SETTING_PORT"_s,
        u"LIBFPTR_SETTING_COM_FILE"_s,
        u"LIBFPTR_SETTING_BAUDRATE"_s,
        u"LIBFPTR_MODEL_ATOL_AUTO"_s,
        u"LIBFPTR_PORT_COM"_s,
        u"LIBFPTR_PORT_BR_1200"_s,
        u"LIBFPTR_PORT_BR_2400"_s,
        u"LIBFPTR_PORT_BR_4800"_s,
        u"LIBFPTR_PORT_BR_9600"_s,
        u"LIBFPTR_PORT_BR_19200"_s,
        u"LIBFPTR_PORT_BR_38400"_s,
        u"LIBFPTR_PORT_BR_57600"_s,
        u"LIBFPTR_PORT_BR_115200"_s,
        u"LIBFPTR_PORT_BR_230400"_s,
        u"LIBFPTR_PORT_BR_460800"_s,
        u"LIBFPTR_PORT_BR_921600"_s,
        u"LIBFPTR_PARAM_DATA_TYPE"_s,
        u"LIBFPTR_PARAM_MODEL"_s,
        u"LIBFPTR_PARAM_FN_DATA_TYPE"_s,
        u"LIBFPTR_PARAM_FFD_VERSION"_s,
        u"LIBFPTR_PARAM_RECEIPT_TYPE"_s,
        u"LIBFPTR_PARAM_COMMODITY_NAME"_s,
        u"LIBFPTR_PARAM_PRICE"_s,
        u"LIBFPTR_PARAM_QUANTITY"_s,
        u"LIBFPTR_PARAM_POSITION_SUM"_s,
        u"LIBFPTR_PARAM_INFO_DISCOUNT_SUM"_s,
        u"LIBFPTR_PARAM_TAX_TYPE"_s,
        u"LIBFPTR_PARAM_TAX_SUM"_s,
        u"LIBFPTR_PARAM_TAX_MODE"_s,
        u"LIBFPTR_PARAM_DEPARTMENT"_s,
        u"LIBFPTR_PARAM_PAYMENT_TYPE"_s,
        u"LIBFPTR_PARAM_PAYMENT_SUM"_s,
        u"LIBFPTR_PARAM_REPORT_TYPE"_s,
        u"LIBFPTR_PARAM_SERIAL_NUMBER"_s,
        u"LIBFPTR_PARAM_DOCUMENT_NUMBER"_s,
        u"LIBFPTR_PARAM_DATE_TIME"_s,
        u"LIBFPTR_PARAM_RECEIPT_SUM"_s,
        u"LIBFPTR_PARAM_DOCUMENT_CLOSED"_s,
        u"LIBFPTR_PARAM_SHIFT_NUMBER"_s,
        u"LIBFPTR_PARAM_SHIFT_STATE"_s,
        u"LIBFPTR_DT_STATUS"_s,
        u"LIBFPTR_DT_SHIFT_STATE"_s,
        u"LIBFPTR_FNDT_FFD_VERSIONS"_s,
        u"LIBFPTR_FNDT_REG_INFO"_s,
        u"LIBFPTR_FNDT_FN_INFO"_s,
        u"LIBFPTR_FNDT_LAST_RECEIPT"_s,
        u"LIBFPTR_FFD_UNKNOWN"_s,
        u"LIBFPTR_FFD_1_0"_s,
        u"LIBFPTR_FFD_1_0_5"_s,
        u"LIBFPTR_FFD_1_1"_s,
        u"LIBFPTR_FFD_1_2"_s,
        u"LIBFPTR_TT_OSN"_s,
        u"LIBFPTR_TT_USN_INCOME"_s,
        u"LIBFPTR_TT_USN_INCOME_OUTCOME"_s,
        u"LIBFPTR_TT_ENVD"_s,
        u"LIBFPTR_TT_ESN"_s,
        u"LIBFPTR_TT_PATENT"_s,
        u"LIBFPTR_TAX_VAT0"_s,
        u"LIBFPTR_TAX_VAT10"_s,
        u"LIBFPTR_TAX_VAT18"_s,
        u"LIBFPTR_TAX_NO"_s,
        u"LIBFPTR_TAX_VAT110"_s,
        u"LIBFPTR_TAX_VAT118"_s,
        u"LIBFPTR_TAX_VAT20"_s,
        u"LIBFPTR_TAX_VAT120"_s,
        u"LIBFPTR_TAX_DEPARTMENT"_s,
        u"LIBFPTR_PT_CASH"_s,
        u"LIBFPTR_PT_ELECTRONICALLY"_s,
        u"LIBFPTR_RT_SELL"_s,
        u"LIBFPTR_RT_BUY"_s,
        u"LIBFPTR_RT_CLOSE_SHIFT"_s,
        u"LIBFPTR_TM_POSITION"_s,
        u"LIBFPTR_IU_PIECE"_s,
        u"LIBFPTR_IU_GRAM"_s,
        u"LIBFPTR_IU_KILOGRAM"_s,
        u"LIBFPTR_IU_TON"_s,
        u"LIBFPTR_IU_CENTIMETER"_s,
        u"LIBFPTR_IU_DECIMETER"_s,
        u"LIBFPTR_IU_METER"_s,
        u"LIBFPTR_IU_SQUARE_CENTIMETER"_s,
        u"LIBFPTR_IU_SQUARE_DECIMETER"_s,
        u"LIBFPTR_IU_SQUARE_METER"_s,
        u"LIBFPTR_IU_MILLILITER"_s,
        u"LIBFPTR_IU_LITER"_s,
        u"LIBFPTR_IU_CUBIC_METER"_s,
        u"LIBFPTR_IU_KILOWATT_HOUR"_s,
        u"LIBFPTR_IU_GKAL"_s,
        u"LIBFPTR_IU_DAY"_s,
        u"LIBFPTR_IU_HOUR"_s,
        u"LIBFPTR_IU_MINUTE"_s,
        u"LIBFPTR_IU_SECOND"_s,
        u"LIBFPTR_IU_KILOBYTE"_s,
        u"LIBFPTR_IU_MEGABYTE"_s,
        u"LIBFPTR_IU_GIGABYTE"_s,
        u"LIBFPTR_IU_TERABYTE"_s,
        u"LIBFPTR_IU_OTHER"_s,
        u"LIBFPTR_DT_RECEIPT_STATE"_s,
        u"LIBFPTR_RT_CLOSED"_s,
    };
    return names;
}

const QHash<QString, int> &constantTable()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        const QStringList &names = constantNames();
        for (int i = 0; i < names.size(); ++i)
            t.insert(names[i], kConstantBase + i);
        return t;
    }();
    return table;
}

// Strings are quoted, and integers in the constant range print as their name, so 100023 prints as
// LIBFPTR_PARAM_PRICE. Other integers print as digits, and doubles with up to 15 significant
// digits, so 0.1 stays 0.1.
QString journalValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return u'"' + v.toString() + u'"';
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const QString name = Emulator::constantName(v.toInt());
        return name.isEmpty() ? v.toString() : name;
    }
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

QString paramName(int param)
{
    const QString name = Emulator::constantName(param);
    return name.isEmpty() ? QString::number(param) : name;
}

qint64 kopecks(double value)
{
    return std::llround(value * 100.0);
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// Cuts each entry at its first parenthesis, which record always writes, so
// "setParam(LIBFPTR_PARAM_PRICE, 10)" gives "setParam".
QStringList EmulatedRegister::journalOps() const
{
    QStringList ops;
    for (const QString &line : journal)
        ops << line.left(line.indexOf(u'('));
    return ops;
}

// nth counts from the calls already made: after two Payment calls, nth 1 fails the third. With
// afterEffect the body still changes the register before the code is reported; without it the body
// does not run. An empty description takes describe's text.
void EmulatedRegister::failOn(const QString &op, int code, int nth, bool afterEffect, const QString &description)
{
    faults.push_back(
        {op, calls.value(op) + nth, code, description.isEmpty() ? describe(code) : description, false, afterEffect});
}

// Throws DriverError with the text on the nth later call of op instead of answering a code; nth
// counts as in failOn.
void EmulatedRegister::raiseOn(const QString &op, const QString &text, int nth)
{
    faults.push_back({op, calls.value(op) + nth, 0, text, true, false});
}

QString EmulatedRegister::describe(int code)
{
    switch (code) {
    case 0: return u"Ошибок нет"_s;
    case kErrNotConnected: return u"Соединение не установлено"_s;
    case kErrPort: return u"Порт недоступен"_s;
    case kErrBadParam: return u"Неверный параметр"_s;
    case kErrNotSupported: return u"Не поддерживается в данной версии"_s;
    case kErrShiftOpened: return u"Смена уже открыта"_s;
    case kErrShiftClosed: return u"Смена не открыта"_s;
    case kErrReceiptOpened: return u"Чек уже открыт"_s;
    case kErrReceiptClosed: return u"Чек не открыт"_s;
    case kErrPaymentShort: return u"Сумма оплаты меньше суммы чека"_s;
    case kErrPositionSum: return u"Сумма позиции не равна произведению цены на количество"_s;
    default: return u"Ошибка ККТ %1"_s.arg(code);
    }
}

// Without a tape path nothing is printed.
void EmulatedRegister::printTape(const QStringList &lines)
{
    if (tapePath.isEmpty())
        return;
    QFile f(tapePath);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return; // the tape is for reading along; a register without paper still works
    for (const QString &line : lines)
        f.write((line + u'\n').toUtf8());
}

// Counters are reset before reading, so a missing, unreadable or incomplete file leaves a fresh
// register with the shift closed and every number zero.
void EmulatedRegister::keepStateIn(const QString &path)
{
    statePath = path;
    shiftOpen = false;
    shiftNumber = 0;
    documentNumber = 0;
    lastReceiptNumber = 0;
    lastReceiptTime = {};
    lastReceiptSum = 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    // A missing or non-integer field reads as -1 and fails the check below.
    const auto count = [&](const char *key) { return o.value(QLatin1String(key)).toInt(-1); };
    const QDateTime time = QDateTime::fromString(o.value("lastReceiptTime"_L1).toString(), Qt::ISODate);
    // The receipt time may be invalid only while no receipt has been closed, as saveState writes
    // it for a fresh register.
    const bool whole = o.value("shiftOpen"_L1).isBool() && count("shiftNumber") >= 0 && count("documentNumber") >= 0
                       && count("lastReceiptNumber") >= 0 && o.value("lastReceiptSum"_L1).isDouble()
                       && (time.isValid() || count("lastReceiptNumber") == 0);
    if (!whole)
        return; // a damaged memory starts the register afresh; printing goes on
    shiftOpen = o.value("shiftOpen"_L1).toBool();
    shiftNumber = count("shiftNumber");
    documentNumber = count("documentNumber");
    lastReceiptNumber = count("lastReceiptNumber");
    lastReceiptTime = time;
    lastReceiptSum = o.value("lastReceiptSum"_L1).toDouble();
}

// Keeps only the shift flag and the counters; an open receipt, with its positions and payments, is
// not saved. QSaveFile replaces the old file only on commit, so an interrupted write keeps the
// previous state.
void EmulatedRegister::saveState() const
{
    if (statePath.isEmpty())
        return;
    const QJsonObject o{{u"shiftOpen"_s, shiftOpen},
                        {u"shiftNumber"_s, shiftNumber},
                        {u"documentNumber"_s, documentNumber},
                        {u"lastReceiptNumber"_s, lastReceiptNumber},
                        {u"lastReceiptTime"_s, lastReceiptTime.toString(Qt::ISODate)},
                        {u"lastReceiptSum"_s, lastReceiptSum}};
    QSaveFile f(statePath);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(o).toJson());
        f.commit(); // like the tape: a state that cannot be written leaves the register working
    }
}

// Emulators sharing one register, as with defaultRegister, see the same shift and receipt.
// Connection, settings and parameters stay per emulator.
Emulator::Emulator(std::shared_ptr<EmulatedRegister> device) : m_device(std::move(device)) {}

int Emulator::constant(const QString &name) const
{
    const auto it = constantTable().constFind(name);
    if (it == constantTable().constEnd())
        throw DriverError("Unknown constant: " + name.toStdString());
    return *it;
}

QString Emulator::constantName(int value)
{
    const int i = value - kConstantBase;
    return i >= 0 && i < constantNames().size() ? constantNames()[i] : QString();
}

// The call is journaled and counted before faults are checked, so a failing call still appears and
// advances the count. A matching fault is erased, so each one fires once.
std::optional<EmulatedRegister::Fault> EmulatedRegister::record(const QString &op, const QString &args)
{
    journal << op + u'(' + args + u')';
    const int n = ++calls[op];
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->op == op && it->nth == n) {
            const Fault fault = *it;
            faults.erase(it);
            return fault;
        }
    }
    return std::nullopt;
}

// A raising fault throws first. A fault without after-effect answers its code without running the
// body, and a call that needs a connection fails with kErrNotConnected until Open succeeds.
// Otherwise the error resets to success, the body runs, and an after-effect fault turns its
// success into a failure. Parameters are cleared on every return, so each operation sees only
// those set since the previous one.
int Emulator::run(const QString &op, const QString &args, bool needsOpen, const std::function<int()> &body)
{
    const auto fault = m_device->record(op, args);
    if (fault && fault->raise)
        throw DriverError(fault->text.toStdString());
    int rc = 0;
    if (fault && !fault->after)
        rc = fail(fault->code, fault->text);
    else if (needsOpen && !m_opened)
        rc = fail(kErrNotConnected);
    else {
        m_errorCode = 0;
        m_errorDescription = EmulatedRegister::describe(0);
        rc = body();
        if (rc == 0 && fault)
            rc = fail(fault->code, fault->text);
    }
    m_in.clear();
    return rc;
}

// Every failing operation answers -1; errorCode and errorDescription then read what is stored
// here.
int Emulator::fail(int code, const QString &text)
{
    m_errorCode = code;
    m_errorDescription = text.isEmpty() ? EmulatedRegister::describe(code) : text;
    return -1;
}

// Only an applied port setting counts; one still pending is ignored. A register with no port name
// accepts any port.
int Emulator::Open()
{
    return run(u"Open"_s, {}, false, [&] {
        const QString port = m_settings.value(c("LIBFPTR_SETTING_COM_FILE"));
        if (!m_device->portName.isEmpty() && port != m_device->portName)
            return fail(kErrPort);
        m_opened = true;
        return 0;
    });
}

int Emulator::Close()
{
    return run(u"Close"_s, {}, false, [&] {
        m_opened = false;
        return 0;
    });
}

int Emulator::setSingleSetting(int setting, const QString &value)
{
    return run(u"setSingleSetting"_s, paramName(setting) + u", "_s + journalValue(value), false, [&] {
        m_pending.insert(setting, value);
        return 0;
    });
}

// Pending values overwrite applied ones with the same id.
int Emulator::applySingleSettings()
{
    return run(u"applySingleSettings"_s, {}, false, [&] {
        m_settings.insert(m_pending);
        m_pending.clear();
        return 0;
    });
}

int Emulator::setParam(int param, const QVariant &value)
{
    // Parameters gather for the next operation, so setting one must not clear the others.
    if (const auto fault = m_device->record(u"setParam"_s, paramName(param) + u", "_s + journalValue(value))) {
        // Any scripted fault fails or throws this call without storing the value.
        if (fault->raise)
            throw DriverError(fault->text.toStdString());
        return fail(fault->code, fault->text);
    }
    m_in.insert(param, value);
    m_errorCode = 0;
    m_errorDescription = EmulatedRegister::describe(0);
    return 0;
}

// Results stay until the next query replaces them; a missing one converts from an empty QVariant
// to 0, "" or an invalid date.
int Emulator::getParamInt(int param)
{
    return m_out.value(param).toInt();
}
QString Emulator::getParamString(int param)
{
    return m_out.value(param).toString();
}
double Emulator::getParamDouble(int param)
{
    return m_out.value(param).toDouble();
}
QDateTime Emulator::getParamDateTime(int param)
{
    return m_out.value(param).toDateTime();
}

// Results are cleared before the type is checked, so an unsupported type leaves none.
int Emulator::queryData()
{
    return run(u"queryData"_s, {}, true, [&] {
        const int type = in("LIBFPTR_PARAM_DATA_TYPE").toInt();
        m_out.clear();
        if (type == c("LIBFPTR_DT_STATUS")) {
            m_out.insert(c("LIBFPTR_PARAM_MODEL"), m_device->model);
            m_out.insert(c("LIBFPTR_PARAM_SHIFT_STATE"), m_device->shiftOpen ? 1 : 0);
            m_out.insert(c("LIBFPTR_PARAM_DATE_TIME"), m_device->clock());
            return 0;
        }
        if (type == c("LIBFPTR_DT_RECEIPT_STATE")) {
            const char *state = !m_device->receiptOpen  ? "LIBFPTR_RT_CLOSED"
                                : m_device->receiptSell ? "LIBFPTR_RT_SELL"
                                                        : "LIBFPTR_RT_BUY";
            m_out.insert(c("LIBFPTR_PARAM_RECEIPT_TYPE"), c(state));
            return 0;
        }
        if (type == c("LIBFPTR_DT_SHIFT_STATE")) {
            m_out.insert(c("LIBFPTR_PARAM_SHIFT_STATE"), m_device->shiftOpen ? 1 : 0);
            m_out.insert(c("LIBFPTR_PARAM_SHIFT_NUMBER"), m_device->shiftNumber);
            return 0;
        }
        return fail(kErrNotSupported);
    });
}

// The FFD version is turned from the register's version name through constant(), so an unknown
// name throws DriverError. Registration info is keyed by fiscal tag numbers rather than constants.
int Emulator::fnQueryData()
{
    return run(u"fnQueryData"_s, {}, true, [&] {
        const EmulatedRegister &d = *m_device;
        const int type = in("LIBFPTR_PARAM_FN_DATA_TYPE").toInt();
        m_out.clear();
        if (type == c("LIBFPTR_FNDT_FFD_VERSIONS")) {
            m_out.insert(c("LIBFPTR_PARAM_FFD_VERSION"), constant(d.ffdVersion));
        } else if (type == c("LIBFPTR_FNDT_REG_INFO")) {
            m_out.insert(1048, d.orgName);
            m_out.insert(1018, d.inn);
            m_out.insert(1009, d.address);
        } else if (type == c("LIBFPTR_FNDT_FN_INFO")) {
            m_out.insert(c("LIBFPTR_PARAM_SERIAL_NUMBER"), d.fnSerial);
        } else if (type == c("LIBFPTR_FNDT_LAST_RECEIPT")) {
            m_out.insert(c("LIBFPTR_PARAM_DOCUMENT_NUMBER"), d.lastReceiptNumber);
            m_out.insert(c("LIBFPTR_PARAM_DATE_TIME"), d.lastReceiptTime);
            m_out.insert(c("LIBFPTR_PARAM_RECEIPT_SUM"), d.lastReceiptSum);
        } else {
            return fail(kErrNotSupported);
        }
        return 0;
    });
}

int Emulator::operatorLogin()
{
    return run(u"operatorLogin"_s, {}, true, [&] { return 0; });
}

// Opening a shift is itself a closed document: from shift 3 and document 40 it gives shift 4 and
// document 41.
void Emulator::openShiftOnDevice()
{
    EmulatedRegister &d = *m_device;
    d.shiftOpen = true;
    ++d.shiftNumber;
    ++d.documentNumber;
    d.lastDocumentClosed = true;
    d.saveState();
    d.printTape({u"--------------------------------"_s, u"ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"_s, u"Смена: %1"_s.arg(d.shiftNumber),
                 d.clock().toString(u"dd.MM.yy HH:mm"_s), u"ФД: %1  ФН: %2"_s.arg(d.documentNumber).arg(d.fnSerial)});
}

// Checks run before the shift opens, so a second receipt or a bad type leaves the shift untouched.
// A new receipt drops old positions and payments, and the last document reads as unclosed until it
// is closed or cancelled.
int Emulator::openReceipt()
{
    return run(u"openReceipt"_s, {}, true, [&] {
        EmulatedRegister &d = *m_device;
        if (d.receiptOpen)
            return fail(kErrReceiptOpened);
        const int type = in("LIBFPTR_PARAM_RECEIPT_TYPE").toInt();
        if (type != c("LIBFPTR_RT_SELL") && type != c("LIBFPTR_RT_BUY"))
            return fail(kErrBadParam);
        if (!d.shiftOpen)
            openShiftOnDevice(); // a register opens the shift with the first receipt
        d.receiptOpen = true;
        d.receiptSell = type == c("LIBFPTR_RT_SELL");
        d.positions.clear();
        d.paidCash = 0;
        d.paidElectronically = 0;
        d.lastDocumentClosed = false;
        return 0;
    });
}

// Cancelling takes no document number and saves no state.
int Emulator::cancelReceipt()
{
    return run(u"cancelReceipt"_s, {}, true, [&] {
        EmulatedRegister &d = *m_device;
        if (!d.receiptOpen)
            return fail(kErrReceiptClosed);
        d.receiptOpen = false;
        d.positions.clear();
        d.paidCash = 0;
        d.paidElectronically = 0;
        d.lastDocumentClosed = true;
        d.printTape({u"--------------------------------"_s, u"ЧЕК АННУЛИРОВАН"_s});
        return 0;
    });
}

// The sum is optional and defaults to price times quantity; a given sum must match that to the
// kopeck. Price 19.99 and quantity 3 accept 59.97 but fail 59.96 with kErrPositionSum.
int Emulator::Registration()
{
    return run(u"Registration"_s, {}, true, [&] {
        EmulatedRegister &d = *m_device;
        if (!d.receiptOpen)
            return fail(kErrReceiptClosed);
        const QString name = in("LIBFPTR_PARAM_COMMODITY_NAME").toString();
        const double price = in("LIBFPTR_PARAM_PRICE").toDouble();
        const double qty = in("LIBFPTR_PARAM_QUANTITY").toDouble();
        const QVariant sumParam = in("LIBFPTR_PARAM_POSITION_SUM");
        if (name.isEmpty() || price < 0 || qty <= 0)
            return fail(kErrBadParam);
        const double sum = sumParam.isValid() ? sumParam.toDouble() : price * qty;
        if (kopecks(sum) != kopecks(price * qty))
            return fail(kErrPositionSum);
        d.positions.push_back({name, price, qty, sum});
        return 0;
    });
}

// Payments add up per kind, so two cash payments of 50 make 100. A zero sum is accepted.
int Emulator::Payment()
{
    return run(u"Payment"_s, {}, true, [&] {
        EmulatedRegister &d = *m_device;
        if (!d.receiptOpen)
            return fail(kErrReceiptClosed);
        const double sum = in("LIBFPTR_PARAM_PAYMENT_SUM").toDouble();
        const int type = in("LIBFPTR_PARAM_PAYMENT_TYPE").toInt();
        if (sum < 0 || (type != c("LIBFPTR_PT_CASH") && type != c("LIBFPTR_PT_ELECTRONICALLY")))
            return fail(kErrBadParam);
        (type == c("LIBFPTR_PT_CASH") ? d.paidCash : d.paidElectronically) += sum;
        return 0;
    });
}

// Closes once the payments reach the total in kopecks, and overpaying is allowed. The receipt
// takes the next document number, which fnQueryData then reports as the last receipt. A receipt
// without positions totals 0 and closes with no payment.
int Emulator::closeReceipt()
{
    return run(u"closeReceipt"_s, {}, true, [&] {
        EmulatedRegister &d = *m_device;
        if (!d.receiptOpen)
            return fail(kErrReceiptClosed);
        double total = 0;
        for (const auto &p : d.positions)
            total += p.sum;
        if (kopecks(d.paidCash + d.paidElectronically) < kopecks(total))
            return fail(kErrPaymentShort);
        d.receiptOpen = false;
        d.lastDocumentClosed = true;
        ++d.documentNumber;
        d.lastReceiptNumber = d.documentNumber;
        d.lastReceiptTime = d.clock();
        d.lastReceiptSum = total;
        d.saveState();
        QStringList tape{u"--------------------------------"_s,
                         u"КАССОВЫЙ ЧЕК"_s,
                         d.receiptSell ? u"ПРИХОД"_s : u"РАСХОД"_s,
                         d.orgName,
                         d.address,
                         u"ИНН "_s + d.inn};
        for (const auto &p : d.positions) {
            tape << p.name
                 << u"  %1 x %2 = %3"_s.arg(money(p.price), QString::number(p.quantity, 'g', 15), money(p.sum));
        }
        tape << u"ИТОГ =%1"_s.arg(money(total));
        // Change is given in cash only: a card pays the total to the kopeck.
        if (d.paidElectronically > 0)
            tape << u"БЕЗНАЛИЧНЫМИ =%1"_s.arg(money(d.paidElectronically));
        if (d.paidCash > 0)
            tape << u"ПОЛУЧЕНО НАЛИЧНЫМИ =%1"_s.arg(money(d.paidCash))
                 << u"СДАЧА =%1"_s.arg(money(d.paidCash + d.paidElectronically - total));
        tape << d.lastReceiptTime.toString(u"dd.MM.yy HH:mm"_s)
             << u"Смена: %1  ФД: %2  ФН: %3"_s.arg(d.shiftNumber).arg(d.documentNumber).arg(d.fnSerial);
        d.printTape(tape);
        d.positions.clear();
        return 0;
    });
}

// Only closing the shift is supported, and it needs an open shift and no open receipt. It takes a
// document number but keeps the shift number, which the next opening advances.
int Emulator::report()
{
    return run(u"report"_s, {}, true, [&] {
        EmulatedRegister &d = *m_device;
        if (in("LIBFPTR_PARAM_REPORT_TYPE").toInt() != c("LIBFPTR_RT_CLOSE_SHIFT"))
            return fail(kErrNotSupported);
        if (d.receiptOpen)
            return fail(kErrReceiptOpened);
        if (!d.shiftOpen)
            return fail(kErrShiftClosed);
        d.shiftOpen = false;
        ++d.documentNumber;
        d.saveState();
        d.printTape({u"--------------------------------"_s, u"ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ"_s,
                     u"Смена: %1"_s.arg(d.shiftNumber), d.clock().toString(u"dd.MM.yy HH:mm"_s),
                     u"ФД: %1  ФН: %2"_s.arg(d.documentNumber).arg(d.fnSerial)});
        return 0;
    });
}

int Emulator::openShift()
{
    return run(u"openShift"_s, {}, true, [&] {
        if (m_device->shiftOpen)
            return fail(kErrShiftOpened);
        openShiftOnDevice();
        return 0;
    });
}

// Answers 0 only between openReceipt and its close or cancel, including after a failed
// closeReceipt.
int Emulator::checkDocumentClosed()
{
    return run(u"checkDocumentClosed"_s, {}, true, [&] {
        m_out.clear();
        m_out.insert(c("LIBFPTR_PARAM_DOCUMENT_CLOSED"), m_device->lastDocumentClosed ? 1 : 0);
        return 0;
    });
}

// One register serves the whole process. C++ creates it once, on the first call, even when first
// calls run at the same time.
std::shared_ptr<EmulatedRegister> defaultRegister()
{
    static const std::shared_ptr<EmulatedRegister> device = std::make_shared<EmulatedRegister>();
    return device;
}

} // namespace fiscal
