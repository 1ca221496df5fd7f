#include "printing/fiscalcfg.h"

#include "core/settings.h"

using namespace Qt::Literals::StringLiterals;

TFRCfg ReadFRCfg()
{
    const ini::IniFile &ini = LocalIni();
    const TFRCfg def;
    TFRCfg cfg;
    cfg.UseFR = ini.readBool(u"FR"_s, u"Enable"_s, def.UseFR);
    cfg.Mdl = ini.readInteger(u"FR"_s, u"Mdl"_s, def.Mdl);
    cfg.Port = ini.readInteger(u"FR"_s, u"Port"_s, def.Port);
    cfg.PortSpeed = ini.readInteger(u"FR"_s, u"PortSpeed"_s, def.PortSpeed);
    cfg.UseDMDK = ini.readBool(u"DMDKTM"_s, u"Enabled"_s, def.UseDMDK);
    cfg.TMAdr = ini.readString(u"DMDKTM"_s, u"Adr"_s, def.TMAdr);
    cfg.TMPort = ini.readInteger(u"DMDKTM"_s, u"Port"_s, def.TMPort);
    return cfg;
}

int FRModelNumber(int mdlIndex)
{
    switch (mdlIndex) {
    case 1: return 69;
    case 2: return 63;
    default: return 61;
    }
}

bool ReadDMDKSend() { return LocalIni().readBool(u"DMDKTM"_s, u"Send"_s, false); }

void WriteDMDKSend(bool send) { LocalIni().writeBool(u"DMDKTM"_s, u"Send"_s, send); }
