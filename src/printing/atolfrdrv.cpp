/*
 * Drives a fiscal cash register through a `fiscal::Driver` object. It creates the driver from a
 * factory, from a library named in the local ini, or as an emulator that writes its tape and state
 * beside the program. It then connects it over a COM port and prints sell or buy receipts from
 * dataset rows. `TAtolFRDrv` holds the driver and the last error code and text. The free functions
 * take a `TAtolFRDrv` pointer, report through `Msg` as "(code): text" (empty on success) and turn
 * `DriverError` exceptions into that text. `CreateDrvObject` and then `Connect` must run before
 * `PrintCheck`, the shift operations or `GetLastDocInfo`; a receipt that fails after opening is
 * cancelled.
 */
#include "printing/atolfrdrv.h"

#include "core/formats.h"
#include "core/paths.h"
#include "core/settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/fiscal/emulator.h"

using namespace Qt::Literals::StringLiterals;
using fiscal::DriverError;

// Each entry pairs a unit code with the driver constant's name and a display name; the declared
// size must stay equal to the number of entries listed.
const std::array<TFRMsrUnit, 24> FRMsrUnits = {{
    {0, "LIBFPTR_IU_PIECE", "штука"},
    {10, "LIBFPTR_IU_GRAM", "грамм"},
    {11, "LIBFPTR_IU_KILOGRAM", "килограмм"},
    {12, "LIBFPTR_IU_TON", "тонна"},
    {20, "LIBFPTR_IU_CENTIMETER", "сантиметр"},
    {21, "LIBFPTR_IU_DECIMETER", "дециметр"},
    {22, "LIBFPTR_IU_METER", "метр"},
    {30, "LIBFPTR_IU_SQUARE_CENTIMETER", "квадратный сантиметр"},
    {31, "LIBFPTR_IU_SQUARE_DECIMETER", "квадратный дециметр"},
    {32, "LIBFPTR_IU_SQUARE_METER", "квадратный метр"},
    {40, "LIBFPTR_IU_MILLILITER", "миллилитр"},
    {41, "LIBFPTR_IU_LITER", "литр"},
    {42, "LIBFPTR_IU_CUBIC_METER", "кубический метр"},
    {50, "LIBFPTR_IU_KILOWATT_HOUR", "киловатт час"},
    {51, "LIBFPTR_IU_GKAL", "гигакалория"},
    {70, "LIBFPTR_IU_DAY", "сутки"},
    {71, "LIBFPTR_IU_HOUR", "час"},
    {72, "LIBFPTR_IU_MINUTE", "минута"},
    {73, "LIBFPTR_IU_SECOND", "секунда"},
    {80, "LIBFPTR_IU_KILOBYTE", "килобайт"},
    {81, "LIBFPTR_IU_MEGABYTE", "мегабайт"},
    {82, "LIBFPTR_IU_GIGABYTE", "гигабайт"},
    {83, "LIBFPTR_IU_TERABYTE", "терабайт"},
    {255, "LIBFPTR_IU_OTHER", "иные единицы измерения"},
}};

namespace {

// Fiscal tags are sent by number.
constexpr int kTagTaxSystem = 1055;
constexpr int kTagCashier = 1021;
constexpr int kTagCashierInn = 1203;
// Sent with each receipt row only when `GetFFDVersion` gives at least `kFfdWithMeasure`.
constexpr int kTagMeasure = 2108;
constexpr int kTagSubject = 1212;
constexpr int kTagMethod = 1214;
// These three are read back by `GetLastDocInfo` from the registration data of the fiscal storage.
constexpr int kTagOrgName = 1048;
constexpr int kTagOrgInn = 1018;
constexpr int kTagAddress = 1009;
// Measure units exist from format 1.2 on.
constexpr int kFfdWithMeasure = 4;

// Indexed by the caller's speed index; `Connect` falls back to the first entry when the index is
// out of range.
constexpr const char *kSpeeds[] = {
    "LIBFPTR_PORT_BR_1200",   "LIBFPTR_PORT_BR_2400",   "LIBFPTR_PORT_BR_4800",   "LIBFPTR_PORT_BR_9600",
    "LIBFPTR_PORT_BR_19200",  "LIBFPTR_PORT_BR_38400",  "LIBFPTR_PORT_BR_57600",  "LIBFPTR_PORT_BR_115200",
    "LIBFPTR_PORT_BR_230400", "LIBFPTR_PORT_BR_460800", "LIBFPTR_PORT_BR_921600",
};
// Indexed by `PrintCheck`'s `taxSys`, so the position of each name is the value callers pass;
// reordering changes what every caller selects.
constexpr const char *kTaxSystems[] = {
    "LIBFPTR_TT_OSN",  "LIBFPTR_TT_USN_INCOME", "LIBFPTR_TT_USN_INCOME_OUTCOME",
    "LIBFPTR_TT_ENVD", "LIBFPTR_TT_ESN",        "LIBFPTR_TT_PATENT",
};
// Indexed by `PrintCheck`'s `taxTp`; as with the tax systems, the position is the caller's code.
constexpr const char *kTaxTypes[] = {
    "LIBFPTR_TAX_VAT0",   "LIBFPTR_TAX_VAT10", "LIBFPTR_TAX_VAT18",  "LIBFPTR_TAX_NO",         "LIBFPTR_TAX_VAT110",
    "LIBFPTR_TAX_VAT118", "LIBFPTR_TAX_VAT20", "LIBFPTR_TAX_VAT120", "LIBFPTR_TAX_DEPARTMENT",
};
// `payTp` 0 selects cash, 1 electronic; any other value is rejected by `PrintCheck`.
constexpr const char *kPayTypes[] = {"LIBFPTR_PT_CASH", "LIBFPTR_PT_ELECTRONICALLY"};
// `GetFFDVersion` returns the position of the matching constant here, so format 1.2 is index 4,
// the value `kFfdWithMeasure` tests against.
constexpr const char *kFfdVersions[] = {
    "LIBFPTR_FFD_UNKNOWN", "LIBFPTR_FFD_1_0", "LIBFPTR_FFD_1_0_5", "LIBFPTR_FFD_1_1", "LIBFPTR_FFD_1_2",
};

// Bounds-checked lookup: a negative index or one at or past N gives null. For example,
// `pick(kPayTypes, 2)` is null, which callers turn into an "Unknown ..." message.
template<std::size_t N> const char *pick(const char *const (&table)[N], int index)
{
    return index >= 0 && std::size_t(index) < N ? table[index] : nullptr;
}

QString raisedText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Used when no factory is set. A non-empty FR/DrvLib key in the local ini loads that library;
// otherwise the default register is emulated. An emulated register without a tape path gets
// FRTape.txt, with its state kept in FRState.json, both appended to the program directory.
std::unique_ptr<fiscal::Driver> defaultDriver()
{
    const QString lib = LocalIni().readString(u"FR"_s, u"DrvLib"_s, {});
    if (!lib.isEmpty())
        return fiscal::loadDriverLibrary(lib);
    auto device = fiscal::defaultRegister();
    if (device->tapePath.isEmpty() && !AppPaths::programDir().isEmpty()) {
        device->tapePath = AppPaths::programDir() + u"FRTape.txt"_s;
        device->keepStateIn(AppPaths::programDir() + u"FRState.json"_s);
    }
    return std::make_unique<fiscal::Emulator>(device);
}

FRDriverFactory &factory()
{
    // Function-local static, built on first use; an empty factory makes `CreateDrvObject` fall
    // back to `defaultDriver`.
    static FRDriverFactory f;
    return f;
}

bool connected(TAtolFRDrv *drv)
{
    return drv && drv->IsOpened();
}

/// "(code): description" of the driver's last error; "(): text" when even reading it fails.
QString driverMsg(fiscal::Driver &f)
{
    // Reading the error can itself throw; then the exception text is returned with an empty code
    // instead.
    try {
        const int code = f.errorCode();
        return u"("_s + QString::number(code) + u"): "_s + f.errorDescription();
    } catch (const DriverError &e) {
        return u"(): "_s + raisedText(e);
    }
}

/// A number as the program writes floats: shortest round-trip digits, the locale's decimal separator.
QString floatToStr(double value)
{
    // Fifteen significant digits in %g style; the point is then swapped for the locale separator,
    // so 17.5 with a comma separator reads "17,5".
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', defaultFormats().decimalSeparator);
    return s;
}

QString quoted(const QString &s)
{
    return u'"' + s + u'"';
}

/// The rows' validation: no negative numbers, price exactly sum / quantity. Empty when they pass.
QString validateLines(dataset::TDataSet &lines)
{
    // Held for the whole walk; the loop moves the dataset cursor and leaves it past the last row.
    const dataset::DisableControlsScope quiet(lines);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const double qnt = FRVarToFloat(lines.FieldByName(u"Qnt"_s).Value());
        const double prc = FRVarToFloat(lines.FieldByName(u"Prc"_s).Value());
        const double amt = FRVarToFloat(lines.FieldByName(u"Amt"_s).Value());
        const QString nm = FRVarToStr(lines.FieldByName(u"Nm"_s).Value());
        // Checked before the division, so a negative row is named as such rather than as a sum
        // mismatch.
        if (qnt < 0 || prc < 0 || amt < 0)
            return u"(): Negative value not allowed: "_s + quoted(nm);
        // An exact double comparison: price 10, amount 30, quantity 3 passes, while price 3.33 for
        // amount 10, quantity 3 fails. A zero quantity makes amt / qnt infinite or NaN, so such a
        // row always fails.
        if (prc != amt / qnt) {
            return u"(): Sum not match: "_s + quoted(nm) + u" - "_s + floatToStr(prc) + u"x"_s + floatToStr(qnt)
                   + u" <> "_s + floatToStr(amt);
        }
    }
    return {};
}

/// True when the register reports its last document closed.
bool documentClosed(TAtolFRDrv &drv)
{
    try {
        fiscal::Driver &f = *drv.Fptr();
        // Both the check call must succeed and the closed flag must be non-zero. Any `DriverError`
        // gives false, which makes `PrintCheck` cancel the receipt.
        return f.checkDocumentClosed() == 0 && f.getParamInt(drv.Const("LIBFPTR_PARAM_DOCUMENT_CLOSED")) != 0;
    } catch (const DriverError &) {
        return false; // unknown: the receipt is treated as still open
    }
}

/// Cancels a receipt the register still has open. Empty when none is open now; `cancelled` tells
/// whether one was. A register that cannot tell its receipt state is taken at its word at openReceipt.
QString cancelLeftOpenReceipt(TAtolFRDrv &drv, bool &cancelled)
{
    fiscal::Driver &f = *drv.Fptr();
    f.setParam(drv.Const("LIBFPTR_PARAM_DATA_TYPE"), drv.Const("LIBFPTR_DT_RECEIPT_STATE"));
    // A failed state query or a closed receipt both return empty, with `cancelled` left as the
    // caller set it.
    if (f.queryData() != 0 || f.getParamInt(drv.Const("LIBFPTR_PARAM_RECEIPT_TYPE")) == drv.Const("LIBFPTR_RT_CLOSED"))
        return {};
    // On a failed cancel, the driver's text is returned and `cancelled` stays false, so
    // `PrintCheck` stops before opening a new receipt.
    if (f.cancelReceipt() != 0)
        return driverMsg(f);
    cancelled = true;
    return {};
}

void cancelOpenReceipt(fiscal::Driver &f)
{
    try {
        // The return code is ignored as well as any exception.
        f.cancelReceipt();
    } catch (const DriverError &) {
        // The first failure is the one reported; a receipt that cannot be cancelled is cancelled before the next one.
    }
}

/// Registers the rows, pays and closes the open receipt. Empty when it was printed; `closing` tells
/// whether the failure came from closing it.
QString fillAndClose(TAtolFRDrv &drv, int taxTpConst, int payTpConst, int ffd, dataset::TDataSet &lines, int method,
                     bool &closing)
{
    fiscal::Driver &f = *drv.Fptr();
    Money total;
    {
        const dataset::DisableControlsScope quiet(lines);
        // All rows are fetched first so that the loop runs a known count rather than testing for
        // the end.
        const int count = lines.FetchAllAndCount();
        lines.First();
        for (int i = 0; i < count; ++i, lines.Next()) {
            try {
                f.setParam(drv.Const("LIBFPTR_PARAM_COMMODITY_NAME"), FRVarToStr(lines.FieldByName(u"Nm"_s).Value()));
                f.setParam(drv.Const("LIBFPTR_PARAM_PRICE"), FRVarToFloat(lines.FieldByName(u"Prc"_s).Value()));
                f.setParam(drv.Const("LIBFPTR_PARAM_QUANTITY"), FRVarToFloat(lines.FieldByName(u"Qnt"_s).Value()));
                if (ffd >= kFfdWithMeasure)
                    f.setParam(kTagMeasure, FRVarToInt(lines.FieldByName(u"MsrUnt"_s).Value()));
                const QVariant amt = lines.FieldByName(u"Amt"_s).Value();
                f.setParam(drv.Const("LIBFPTR_PARAM_POSITION_SUM"), FRVarToFloat(amt));
                f.setParam(drv.Const("LIBFPTR_PARAM_INFO_DISCOUNT_SUM"),
                           FRVarToFloat(lines.FieldByName(u"DscSum"_s).Value()));
                const int tp = FRVarToInt(lines.FieldByName(u"Tp"_s).Value());
                // A row type of 0 is sent as 1; any other value goes as stored.
                f.setParam(kTagSubject, tp == 0 ? 1 : tp);
                f.setParam(drv.Const("LIBFPTR_PARAM_TAX_TYPE"), taxTpConst);
                f.setParam(drv.Const("LIBFPTR_PARAM_TAX_SUM"), 0.0);
                f.setParam(drv.Const("LIBFPTR_PARAM_TAX_MODE"), drv.Const("LIBFPTR_TM_POSITION"));
                f.setParam(kTagMethod, method);
                f.setParam(drv.Const("LIBFPTR_PARAM_DEPARTMENT"), 0);
                // A non-zero code stops at this row with the driver's text. Because `closing` is
                // still false, `PrintCheck` cancels the receipt.
                if (f.Registration() != 0)
                    return driverMsg(f);
                // Added in `Money` only after the row is registered, so the payment equals the
                // registered positions; for example, rows of 10.5 and 4.25 pay 14.75.
                total = total + Money::fromDouble(FRVarToFloat(amt));
            } catch (const DriverError &e) {
                return u"(): "_s + raisedText(e);
            }
        }
    }
    f.setParam(drv.Const("LIBFPTR_PARAM_PAYMENT_TYPE"), payTpConst);
    f.setParam(drv.Const("LIBFPTR_PARAM_PAYMENT_SUM"), total.toDouble());
    if (f.Payment() != 0)
        return driverMsg(f);
    // Set before `closeReceipt`, so `PrintCheck` asks the register whether the document closed
    // despite an error code, instead of cancelling a receipt that may already be printed.
    closing = true;
    if (f.closeReceipt() != 0)
        return driverMsg(f);
    return {};
}

} // namespace

FRDriverFactory SetFRDriverFactory(FRDriverFactory f)
{
    // Returns the previous factory; installing an empty one restores the default driver choice.
    return std::exchange(factory(), std::move(f));
}

TAtolFRDrv::TAtolFRDrv() = default;
TAtolFRDrv::~TAtolFRDrv() = default;

bool TAtolFRDrv::CreateDrvObject()
{
    // The old driver is dropped first, so a failure leaves `FFptr` null. A factory that yields
    // null is reported as "No driver object." with code -1.
    FFptr.reset();
    try {
        FFptr = factory() ? factory()() : defaultDriver();
        if (!FFptr)
            throw DriverError("No driver object.");
        return true;
    } catch (const DriverError &e) {
        FFptr.reset();
        FErrCode = -1;
        FErrText = raisedText(e);
        return false;
    }
}

bool TAtolFRDrv::IsOpened()
{
    try {
        // Any `DriverError` from the driver counts as not opened.
        return FFptr && FFptr->isOpened();
    } catch (const DriverError &) {
        return false;
    }
}

int TAtolFRDrv::Const(const char *name) const
{
    if (!FFptr)
        throw DriverError("Object not created.");
    // Resolved by the driver on every call; throws when no driver has been created.
    return FFptr->constant(QString::fromLatin1(name));
}

void TAtolFRDrv::takeDriverError()
{
    // Expects `FFptr` to be set; both values are taken from the driver's last error.
    FErrText = FFptr->errorDescription();
    FErrCode = FFptr->errorCode();
}

bool TAtolFRDrv::Connect(int model, int port, int speedIndex, bool checkModel)
{
    try {
        // Looked up before the driver check; an out-of-range index falls back to the first speed.
        const char *speed = pick(kSpeeds, speedIndex);
        if (!FFptr)
            throw DriverError("Object not created.");
        fiscal::Driver &f = *FFptr;
        const auto num = [&](const char *name) { return QString::number(Const(name)); };
        f.setSingleSetting(Const("LIBFPTR_SETTING_MODEL"), num("LIBFPTR_MODEL_ATOL_AUTO"));
        f.setSingleSetting(Const("LIBFPTR_SETTING_PORT"), num("LIBFPTR_PORT_COM"));
        // The port number becomes the device name, e.g. port 3 gives "COM3".
        f.setSingleSetting(Const("LIBFPTR_SETTING_COM_FILE"), u"COM"_s + QString::number(port));
        f.setSingleSetting(Const("LIBFPTR_SETTING_BAUDRATE"), num(speed ? speed : kSpeeds[0]));
        f.applySingleSettings();
        // An open failure reports a fixed text with code -1, not the driver's own error.
        if (f.Open() != 0) {
            FErrCode = -1;
            FErrText = u"Not enable FR."_s;
            return false;
        }
        f.setParam(Const("LIBFPTR_PARAM_DATA_TYPE"), Const("LIBFPTR_DT_STATUS"));
        FErrCode = f.queryData();
        if (FErrCode != 0)
            takeDriverError();
        // The model is compared only after a successful status query. On a mismatch the port is
        // closed and the error stays -1, e.g. "FR model(61) not match." when 61 is reported.
        if (FErrCode == 0 && checkModel) {
            const int actual = f.getParamInt(Const("LIBFPTR_PARAM_MODEL"));
            if (actual != model) {
                FErrCode = -1;
                FErrText = u"FR model("_s + QString::number(actual) + u") not match."_s;
                f.Close();
            }
        }
        return FErrCode == 0;
    } catch (const DriverError &e) {
        FErrCode = -1;
        FErrText = raisedText(e);
        return false;
    }
}

void TAtolFRDrv::Close()
{
    // Not opened (or no driver) leaves the stored error untouched.
    if (!IsOpened())
        return;
    try {
        // The close code replaces `FErrCode`; on an exception only the text changes.
        FErrCode = FFptr->Close();
        if (FErrCode != 0)
            takeDriverError();
    } catch (const DriverError &e) {
        FErrText = raisedText(e);
    }
}

int TAtolFRDrv::GetFFDVersion()
{
    fiscal::Driver &f = *FFptr;
    // The fiscal storage reports its format version; the result is its index in `kFfdVersions`, or
    // 0 when none matches.
    f.setParam(Const("LIBFPTR_PARAM_FN_DATA_TYPE"), Const("LIBFPTR_FNDT_FFD_VERSIONS"));
    f.fnQueryData();
    const int version = f.getParamInt(Const("LIBFPTR_PARAM_FFD_VERSION"));
    for (int i = 0; i < int(std::size(kFfdVersions)); ++i) {
        if (version == Const(kFfdVersions[i]))
            return i;
    }
    return 0;
}

int TAtolFRDrv::CashierLogin(const QString &name)
{
    if (!IsOpened()) {
        FErrCode = -1;
        FErrText = u"CashierLogin: FR not connected."_s;
        return -1;
    }
    // An empty name sends nothing and counts as success, so shift operations and receipts go ahead
    // without a login.
    if (name.isEmpty())
        return 0;
    fiscal::Driver &f = *FFptr;
    // Sets the cashier name, an empty cashier INN, then logs in, stopping at the first non-zero
    // code, which is returned with the driver's error stored.
    int rc = f.setParam(kTagCashier, name);
    if (rc == 0)
        rc = f.setParam(kTagCashierInn, QString());
    if (rc == 0)
        rc = f.operatorLogin();
    if (rc != 0)
        takeDriverError();
    return rc;
}

void CloseIfAssigned(TAtolFRDrv *drv)
{
    if (drv)
        drv->Close();
}

void CheckConnection(TAtolFRDrv *drv, int model, int port, int speedIndex, bool checkModel, QString &Msg)
{
    // An empty `Msg` on return means connected; any earlier connection is closed and the driver
    // rebuilt from scratch.
    Msg.clear();
    if (!drv) {
        Msg = u"(): Object not created."_s;
        return;
    }
    const auto failed = [&] { return u"("_s + QString::number(drv->ErrCode()) + u"): "_s + drv->ErrText(); };
    CloseIfAssigned(drv);
    if (!drv->CreateDrvObject()) {
        Msg = failed();
        drv->Close();
        return;
    }
    if (drv->Connect(model, port, speedIndex, checkModel)) {
        // A successful `Connect` with a closed port is still reported as a failure.
        if (!drv->IsOpened()) {
            Msg = u"(): Not enable FR."_s;
            drv->Close();
        }
        return;
    }
    Msg = failed();
    drv->Close();
}

void PrintCheck(TAtolFRDrv *drv, int taxSys, int taxTp, int payTp, dataset::TDataSet &lines, int payDir,
                const QString &cashier, int method, QString &Msg, QString *Notice)
{
    // Preset so that the early return reports no connection.
    Msg = u"(): FR not connected."_s;
    if (!connected(drv))
        return;
    // The rows are validated before anything is sent to the register.
    Msg = validateLines(lines);
    if (!Msg.isEmpty())
        return;
    fiscal::Driver &f = *drv->Fptr();
    try {
        // Read before any receipt command; it decides whether rows carry a measure unit.
        const int ffd = drv->GetFFDVersion();
        const char *taxSysName = pick(kTaxSystems, taxSys);
        const char *taxTpName = pick(kTaxTypes, taxTp);
        const char *payTpName = pick(kPayTypes, payTp);
        if (!taxSysName) {
            Msg = u"(): Unknown tax system."_s;
            return;
        }
        if (!taxTpName) {
            Msg = u"(): Unknown tax type."_s;
            return;
        }
        if (!payTpName) {
            Msg = u"(): Unknown payment type."_s;
            return;
        }
        // 0 prints a sell receipt, 1 a buy receipt.
        if (payDir != 0 && payDir != 1) {
            Msg = u"(): Unknown pay direction."_s;
            return;
        }
        bool cancelled = false;
        Msg = cancelLeftOpenReceipt(*drv, cancelled);
        // The notice is set whenever a left-open receipt was cancelled, even if a later step then
        // fails.
        if (cancelled && Notice)
            *Notice = u"На ФР оставался открытым прошлый чек: он аннулирован."_s;
        if (!Msg.isEmpty())
            return;
        // Short-circuits: the login is tried only when the tax system was accepted, and either
        // failure reports the driver's current error.
        if (f.setParam(kTagTaxSystem, drv->Const(taxSysName)) != 0 || drv->CashierLogin(cashier) != 0) {
            Msg = driverMsg(f);
            return;
        }
        f.setParam(drv->Const("LIBFPTR_PARAM_RECEIPT_TYPE"),
                   drv->Const(payDir == 0 ? "LIBFPTR_RT_SELL" : "LIBFPTR_RT_BUY"));
        if (f.openReceipt() != 0) {
            Msg = driverMsg(f);
            return;
        }
        // From here a failure must not leave the receipt open: it would block every later one.
        bool closing = false;
        QString err;
        try {
            err = fillAndClose(*drv, drv->Const(taxTpName), drv->Const(payTpName), ffd, lines, method, closing);
        } catch (const DriverError &e) {
            err = u"(): "_s + raisedText(e);
        }
        // `Msg` is still empty here, so full success, or a close error after which the register
        // reports the document closed, both count as printed.
        if (err.isEmpty() || (closing && documentClosed(*drv)))
            return;
        // Otherwise the open receipt is cancelled and the first error is reported.
        cancelOpenReceipt(f);
        Msg = err;
    } catch (const DriverError &e) {
        Msg = u"(): "_s + raisedText(e);
    }
}

namespace {

/// Cashier login, then the shift operation; the first failure's driver text.
void shiftOperation(TAtolFRDrv *drv, const QString &cashier, QString &Msg, const std::function<int()> &steps)
{
    // `Msg` is cleared only after the connection check; the steps run only after a successful
    // login, and a non-zero code from either reports the driver's last error.
    if (!connected(drv)) {
        Msg = u"(): FR not connected."_s;
        return;
    }
    Msg.clear();
    fiscal::Driver &f = *drv->Fptr();
    try {
        if (drv->CashierLogin(cashier) != 0 || steps() != 0)
            Msg = driverMsg(f);
    } catch (const DriverError &e) {
        Msg = u"(): "_s + raisedText(e);
    }
}

} // namespace

void FROpenShift(TAtolFRDrv *drv, const QString &cashier, QString &Msg)
{
    shiftOperation(drv, cashier, Msg, [drv] {
        fiscal::Driver &f = *drv->Fptr();
        const int rc = f.openShift();
        // The open code, if it is non-zero; otherwise the result of checking that the shift-open
        // document closed.
        return rc != 0 ? rc : f.checkDocumentClosed();
    });
}

void FRCloseShift(TAtolFRDrv *drv, const QString &cashier, QString &Msg)
{
    shiftOperation(drv, cashier, Msg, [drv] {
        fiscal::Driver &f = *drv->Fptr();
        // The shift is closed by printing the close-shift report.
        f.setParam(drv->Const("LIBFPTR_PARAM_REPORT_TYPE"), drv->Const("LIBFPTR_RT_CLOSE_SHIFT"));
        return f.report();
    });
}

void GetLastDocInfo(TAtolFRDrv *drv, TFRLasDocInfo &info, QString &Msg)
{
    // Preset so that the early return reports no connection; on an exception `Msg` holds the raw
    // text without the "(): " prefix, and the fields already read keep their values.
    Msg = u"(): FR not connected."_s;
    if (!connected(drv))
        return;
    Msg.clear();
    try {
        fiscal::Driver &f = *drv->Fptr();
        // Sets the storage data type before each query; the query's return code is not looked at.
        const auto fnQuery = [&](const char *type) {
            f.setParam(drv->Const("LIBFPTR_PARAM_FN_DATA_TYPE"), drv->Const(type));
            f.fnQueryData();
        };
        fnQuery("LIBFPTR_FNDT_REG_INFO");
        info.OrgName = f.getParamString(kTagOrgName);
        info.INN = f.getParamString(kTagOrgInn);
        info.Adr = f.getParamString(kTagAddress);
        fnQuery("LIBFPTR_FNDT_FN_INFO");
        info.FN = f.getParamString(drv->Const("LIBFPTR_PARAM_SERIAL_NUMBER"));
        fnQuery("LIBFPTR_FNDT_LAST_RECEIPT");
        info.ChkN = QString::number(f.getParamInt(drv->Const("LIBFPTR_PARAM_DOCUMENT_NUMBER")));
        info.ChkDt = f.getParamDateTime(drv->Const("LIBFPTR_PARAM_DATE_TIME"));
        info.ChkAm = f.getParamDouble(drv->Const("LIBFPTR_PARAM_RECEIPT_SUM"));
        // The shift the receipt belongs to: the state register asks for it.
        f.setParam(drv->Const("LIBFPTR_PARAM_DATA_TYPE"), drv->Const("LIBFPTR_DT_SHIFT_STATE"));
        // An empty shift means the register state query failed.
        info.Shift = f.queryData() == 0 ? QString::number(f.getParamInt(drv->Const("LIBFPTR_PARAM_SHIFT_NUMBER")))
                                        : QString();
    } catch (const DriverError &e) {
        Msg = raisedText(e);
    }
}

QString FRVarToStr(const QVariant &value)
{
    // An invalid variant gives an empty string.
    return value.isValid() ? value.toString() : QString();
}

double FRVarToFloat(const QVariant &value)
{
    if (!value.isValid())
        return 0;
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().toDouble();
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0;
}

int FRVarToInt(const QVariant &value)
{
    // Invalid or non-numeric values give 0.
    return value.isValid() ? value.toInt() : 0;
}
