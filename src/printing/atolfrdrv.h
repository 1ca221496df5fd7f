#pragma once

#include "platform/fiscal/driver.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

namespace dataset {
class TDataSet;
}

/// The driver object's program id, as the register maker publishes it.
inline constexpr const char *FptrProgID = "AddIn.Fptr10";

/// Registration data and the last receipt, as the state-register dialog shows them.
struct TFRLasDocInfo
{
    QString OrgName; ///< tag 1048
    QString INN;     ///< tag 1018
    QString Adr;     ///< tag 1009
    QString FN;      ///< serial number of the fiscal storage
    QString Shift;   ///< number of the open shift
    QString ChkN;    ///< number of the last fiscal document
    QDateTime ChkDt;
    double ChkAm = 0;
};

/// Measure units of tag 2108: code, driver constant, name.
struct TFRMsrUnit
{
    int Code;
    const char *Constant;
    const char *Name;
};
extern const std::array<TFRMsrUnit, 24> FRMsrUnits;

/// Makes the driver object `CreateDrvObject` wraps; throws fiscal::DriverError when there is none.
using FRDriverFactory = std::function<std::unique_ptr<fiscal::Driver>()>;
/// Installs a factory (empty: the default one) and returns the previous. The default makes the driver
/// of the library named in the per-user settings ([FR] DrvLib), else the emulated register with its tape
/// "FRTape.txt" and its counters "FRState.json" in the program folder.
FRDriverFactory SetFRDriverFactory(FRDriverFactory factory);

/// One fiscal-register driver object: connection, model check, format version, cashier login. Reports
/// through `ErrCode` / `ErrText`, never by a throw.
class TAtolFRDrv final
{
public:
    TAtolFRDrv();
    ~TAtolFRDrv();
    TAtolFRDrv(const TAtolFRDrv &) = delete;
    TAtolFRDrv &operator=(const TAtolFRDrv &) = delete;

    bool CreateDrvObject();
    bool IsOpened();
    bool Connect(int model, int port, int speedIndex, bool checkModel);
    void Close();
    /// 0 (unknown) to 4 (1.2). Throws fiscal::DriverError.
    int GetFFDVersion();
    /// Throws fiscal::DriverError.
    int CashierLogin(const QString &name);

    int ErrCode() const { return FErrCode; }
    const QString &ErrText() const { return FErrText; }
    /// The driver object; null until `CreateDrvObject` succeeded.
    fiscal::Driver *Fptr() const { return FFptr.get(); }
    /// A driver constant by name. Throws fiscal::DriverError.
    int Const(const char *name) const;

private:
    void takeDriverError();

    std::unique_ptr<fiscal::Driver> FFptr;
    QString FErrText;
    int FErrCode = 0;
};

void CloseIfAssigned(TAtolFRDrv *drv);
void CheckConnection(TAtolFRDrv *drv, int model, int port, int speedIndex, bool checkModel, QString &Msg);
/// Prints one receipt of the rows of `lines` (fields Nm, Qnt, Prc, Amt, DscSum, Tp, MsrUnt). A receipt
/// left open by a failing step is cancelled, unless its closing was only heard to fail and the register
/// did close it: then it counts as printed and Msg stays empty. A receipt the register still has open
/// from before (its cancelling failed too) is cancelled first, and `Notice` says so.
void PrintCheck(TAtolFRDrv *drv, int taxSys, int taxTp, int payTp, dataset::TDataSet &lines, int payDir,
                const QString &cashier, int method, QString &Msg, QString *Notice = nullptr);
void FROpenShift(TAtolFRDrv *drv, const QString &cashier, QString &Msg);
void FRCloseShift(TAtolFRDrv *drv, const QString &cashier, QString &Msg);
void GetLastDocInfo(TAtolFRDrv *drv, TFRLasDocInfo &info, QString &Msg);

QString FRVarToStr(const QVariant &value);
double FRVarToFloat(const QVariant &value);
int FRVarToInt(const QVariant &value);
