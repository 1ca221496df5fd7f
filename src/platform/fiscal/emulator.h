#pragma once

#include "platform/fiscal/driver.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace fiscal {

/// One printed receipt line as the emulated register keeps it.
struct EmulatedPosition
{
    QString name;
    double price = 0;
    double quantity = 0;
    double sum = 0;
};

/// The cash register the emulator stands for: its configuration, its state (shift, open receipt,
/// document counter, last receipt), a journal of the calls made on it, injected faults, and a text
/// "tape" of what it printed. Every driver object made for it shares it, as drivers share a device.
class EmulatedRegister
{
public:
    // Configuration.
    int model = 61;                                         ///< answered for LIBFPTR_PARAM_MODEL
    QString ffdVersion = QStringLiteral("LIBFPTR_FFD_1_2"); ///< constant name answered for the format version
    QString portName;                                       ///< "COM4": Open fails on another port; empty: any
    QString orgName = QStringLiteral("ООО \"Мастерская\"");
    QString inn = QStringLiteral("7701234567");
    QString address = QStringLiteral("г. Москва, ул. Ювелирная, д. 1");
    QString fnSerial = QStringLiteral("9999078900001234");
    QString tapePath; ///< the tape file; empty: nothing is written
    /// The file that keeps the counters over restarts (see `keepStateIn`); empty: they live in memory only.
    QString statePath;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // State.
    bool shiftOpen = false;
    int shiftNumber = 0;
    int documentNumber = 0; ///< the last fiscal document's number
    bool receiptOpen = false;
    bool receiptSell = true;
    std::vector<EmulatedPosition> positions;
    double paidCash = 0;
    double paidElectronically = 0;
    bool lastDocumentClosed = true;
    int lastReceiptNumber = 0;
    QDateTime lastReceiptTime;
    double lastReceiptSum = 0;

    /// "op(arguments)" for every operation made, in order (constants by name); the getters are left out.
    QStringList journal;
    /// The operation names of the journal alone.
    QStringList journalOps() const;

    /// The `nth` call (from now, counting from 1) of operation `op` answers `code`, with `description` or
    /// the register's own text for the code. With `afterEffect` the operation is carried out first and
    /// the answer is lost (the register did it, the caller hears an error).
    void failOn(const QString &op, int code, int nth = 1, bool afterEffect = false, const QString &description = {});
    /// The `nth` call of `op` raises DriverError with `text` and does nothing.
    void raiseOn(const QString &op, const QString &text, int nth = 1);

    /// The register's text of one of its error codes.
    static QString describe(int code);
    void printTape(const QStringList &lines);
    /// Keeps the shift, the document counter and the last receipt in `path` from now on, as a register's
    /// memory keeps them over a power cut: reads them now (a missing or damaged file reads as a new register)
    /// and writes them after every document.
    void keepStateIn(const QString &path);
    /// Writes the state to `statePath`, whole or not at all.
    void saveState() const;

    struct Fault
    {
        QString op;
        int nth = 0;
        int code = 0;
        QString text;
        bool raise = false;
        bool after = false;
    };
    std::vector<Fault> faults;
    /// Journals a call and takes the fault injected for it, if any.
    std::optional<Fault> record(const QString &op, const QString &args);
    QHash<QString, int> calls;
};

/// Error codes of the emulated register.
enum EmulatorError : int {
    kErrNotConnected = 2,
    kErrPort = 3,
    kErrBadParam = 7,
    kErrNotSupported = 9,
    kErrShiftOpened = 68,
    kErrShiftClosed = 69,
    kErrReceiptOpened = 81,
    kErrReceiptClosed = 82,
    kErrPaymentShort = 84,
    kErrPositionSum = 85,
};

/// A driver object over an emulated register.
class Emulator final : public Driver
{
public:
    explicit Emulator(std::shared_ptr<EmulatedRegister> device);

    EmulatedRegister &device() const { return *m_device; }

    int constant(const QString &name) const override;
    /// The name of a constant's value; empty when it is none.
    static QString constantName(int value);

    bool isOpened() override { return m_opened; }
    int Open() override;
    int Close() override;
    int setSingleSetting(int setting, const QString &value) override;
    int applySingleSettings() override;
    int setParam(int param, const QVariant &value) override;
    int getParamInt(int param) override;
    QString getParamString(int param) override;
    double getParamDouble(int param) override;
    QDateTime getParamDateTime(int param) override;
    int queryData() override;
    int fnQueryData() override;
    int operatorLogin() override;
    int openReceipt() override;
    int cancelReceipt() override;
    int Registration() override;
    int Payment() override;
    int closeReceipt() override;
    int report() override;
    int openShift() override;
    int checkDocumentClosed() override;
    int errorCode() override { return m_errorCode; }
    QString errorDescription() override { return m_errorDescription; }

private:
    /// Journals the call, applies injected faults, checks the connection, runs `body`, and clears the
    /// input parameters as the driver does after every operation.
    int run(const QString &op, const QString &args, bool needsOpen, const std::function<int()> &body);
    int fail(int code, const QString &text = {});
    int c(const char *name) const { return constant(QString::fromLatin1(name)); }
    QVariant in(const char *name) const { return m_in.value(c(name)); }
    void openShiftOnDevice();

    std::shared_ptr<EmulatedRegister> m_device;
    bool m_opened = false;
    QHash<int, QString> m_pending;
    QHash<int, QString> m_settings;
    QHash<int, QVariant> m_in;
    QHash<int, QVariant> m_out;
    int m_errorCode = 0;
    QString m_errorDescription = QStringLiteral("Ошибок нет");
};

/// The register every default driver object is made for (one per process, like the one device on the
/// desk).
std::shared_ptr<EmulatedRegister> defaultRegister();

} // namespace fiscal
