#pragma once

#include <QString>
#include <QStringList>

namespace ini {
class IniStore;
}

/// The settings the settings window edits, with their defaults: the shared ones (kept in `Cfg.Data`) and
/// this user's (in "Gildmore.ini").
struct TCfgValues
{
    // shared
    QString DocNFmt = QStringLiteral("[YY]-[N]"); ///< [AutoNum] Fmt
    QString DocNCharCnt = QStringLiteral("4");    ///< [AutoNum] NumCharCnt, as typed
    bool NotShowZeroWrk = true;                   ///< [Other] NotShowZeroWrk
    bool WrkPrcOnWgh = false;                     ///< [WrkPrcOnWgh] Enable: the work price follows the weight
    double WrkPrcOnWghPrc = 0;                    ///< [WrkPrcOnWgh] Prc: the default work price per gram
    int TaxSysDflt = 0;                           ///< [FR] TaxSys
    int TaxTpDflt = 0;                            ///< [FR] TaxType
    // this user's
    bool UseFR = false;                               ///< [FR] Enable
    int FRMdl = 0;                                    ///< [FR] Mdl: index into `kFRModels`
    int FRPort = 4;                                   ///< [FR] Port, 1 to 256
    int FRPSpd = 0;                                   ///< [FR] PortSpeed: index into `kFRPortSpeeds`
    bool UseDMDK = false;                             ///< [DMDKTM] Enabled
    QString TMDMDK_Adr = QStringLiteral("localhost"); ///< [DMDKTM] Adr
    int TMDMDK_Port = 15243;                          ///< [DMDKTM] Port
};

/// The fiscal register models and port speeds, in the order of their stored indexes.
extern const QStringList kFRModels;
extern const QStringList kFRPortSpeeds;

/// Every value from the two stores, the default where one is missing or unreadable.
TCfgValues ReadCfgValues(const ini::IniStore &shared, const ini::IniStore &local);
/// Writes every value; the digit count only when its text is a whole number from 0 to `kMaxDocNDigits`
/// (otherwise the stored one stays).
void WriteCfgValues(const TCfgValues &values, ini::IniStore &shared, ini::IniStore &local);
