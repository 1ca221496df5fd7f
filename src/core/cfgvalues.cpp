/*
 * Reads and writes the settings struct against two INI stores: the shared store holds document
 * numbering, display, work-price and tax defaults, and the local store holds the fiscal register
 * and DMDK connection settings. Each read passes the struct's own member as the fallback, so a
 * missing or unreadable key keeps the default declared in TCfgValues. Writing covers the same
 * keys, but the digit count is checked before it is stored.
 */
#include "core/cfgvalues.h"

#include "core/itemrules.h"
#include "platform/ini/inistore.h"

using namespace Qt::Literals::StringLiterals;

// FRMdl and FRPSpd store indexes into these lists, so moving an entry would change what an already
// stored setting selects.
const QStringList kFRModels = {u"Атол 30Ф"_s, u"Атол 77Ф"_s, u"Атол FPrint-22ПТК"_s};
const QStringList kFRPortSpeeds = {u"1200"_s,  u"2400"_s,   u"4800"_s,   u"9600"_s,   u"19200"_s, u"38400"_s,
                                   u"57600"_s, u"115200"_s, u"230400"_s, u"460800"_s, u"921600"_s};

namespace {

// Reading and writing share these section names, so a key is always written back under the section
// it was read from.
const QString kAutoNum = u"AutoNum"_s;
const QString kOther = u"Other"_s;
const QString kWrkPrcOnWgh = u"WrkPrcOnWgh"_s;
// Both stores use the FR section: TaxSys and TaxType sit in the shared store, while Enable, Mdl,
// Port and PortSpeed sit in the local one.
const QString kFR = u"FR"_s;
const QString kDMDKTM = u"DMDKTM"_s;

} // namespace

TCfgValues ReadCfgValues(const ini::IniStore &shared, const ini::IniStore &local)
{
    TCfgValues v;
    v.DocNFmt = shared.readString(kAutoNum, u"Fmt"_s, v.DocNFmt);
    // The struct keeps the digit count as text because the window edits it as typed, so the stored
    // integer is turned into text here; the fallback 4 matches the struct's default "4".
    v.DocNCharCnt = QString::number(shared.readInteger(kAutoNum, u"NumCharCnt"_s, 4));
    v.NotShowZeroWrk = shared.readBool(kOther, u"NotShowZeroWrk"_s, v.NotShowZeroWrk);
    v.WrkPrcOnWgh = shared.readBool(kWrkPrcOnWgh, u"Enable"_s, v.WrkPrcOnWgh);
    v.WrkPrcOnWghPrc = shared.readFloat(kWrkPrcOnWgh, u"Prc"_s, v.WrkPrcOnWghPrc);
    v.TaxSysDflt = shared.readInteger(kFR, u"TaxSys"_s, v.TaxSysDflt);
    v.TaxTpDflt = shared.readInteger(kFR, u"TaxType"_s, v.TaxTpDflt);
    v.UseFR = local.readBool(kFR, u"Enable"_s, v.UseFR);
    v.FRMdl = local.readInteger(kFR, u"Mdl"_s, v.FRMdl);
    v.FRPort = local.readInteger(kFR, u"Port"_s, v.FRPort);
    v.FRPSpd = local.readInteger(kFR, u"PortSpeed"_s, v.FRPSpd);
    v.UseDMDK = local.readBool(kDMDKTM, u"Enabled"_s, v.UseDMDK);
    v.TMDMDK_Adr = local.readString(kDMDKTM, u"Adr"_s, v.TMDMDK_Adr);
    v.TMDMDK_Port = local.readInteger(kDMDKTM, u"Port"_s, v.TMDMDK_Port);
    return v;
}

void WriteCfgValues(const TCfgValues &v, ini::IniStore &shared, ini::IniStore &local)
{
    shared.writeInteger(kFR, u"TaxType"_s, v.TaxTpDflt);
    shared.writeInteger(kFR, u"TaxSys"_s, v.TaxSysDflt);
    local.writeInteger(kFR, u"Mdl"_s, v.FRMdl);
    local.writeInteger(kFR, u"Port"_s, v.FRPort);
    local.writeInteger(kFR, u"PortSpeed"_s, v.FRPSpd);
    local.writeString(kDMDKTM, u"Adr"_s, v.TMDMDK_Adr);
    local.writeInteger(kDMDKTM, u"Port"_s, v.TMDMDK_Port);
    shared.writeString(kAutoNum, u"Fmt"_s, v.DocNFmt);
    // The count is written only when the trimmed text is a whole number in range: " 6 " is stored
    // as 6 if kMaxDocNDigits allows it, while "4a" or "-1" is skipped and the stored value stays.
    bool isInteger = false;
    const int digits = v.DocNCharCnt.trimmed().toInt(&isInteger);
    if (isInteger && digits >= 0 && digits <= kMaxDocNDigits)
        shared.writeInteger(kAutoNum, u"NumCharCnt"_s, digits);
    shared.writeBool(kOther, u"NotShowZeroWrk"_s, v.NotShowZeroWrk);
    shared.writeBool(kWrkPrcOnWgh, u"Enable"_s, v.WrkPrcOnWgh);
    shared.writeFloat(kWrkPrcOnWgh, u"Prc"_s, v.WrkPrcOnWghPrc);
    local.writeBool(kFR, u"Enable"_s, v.UseFR);
    local.writeBool(kDMDKTM, u"Enabled"_s, v.UseDMDK);
}
