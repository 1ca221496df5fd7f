/*
 * Maps an index of the model list to the register's model number, and keeps the state-register
 * send choice in the per-user settings, off by default.
 */
#include "printing/fiscalcfg.h"

#include "core/settings.h"

using namespace Qt::Literals::StringLiterals;

int FRModelNumber(int mdlIndex)
{
    switch (mdlIndex) {
    case 1: return 69;
    case 2: return 63;
    default: return 61;
    }
}

bool ReadDMDKSend()
{
    return LocalIni().readBool(u"DMDKTM"_s, u"Send"_s, false);
}

void WriteDMDKSend(bool send)
{
    LocalIni().writeBool(u"DMDKTM"_s, u"Send"_s, send);
}
