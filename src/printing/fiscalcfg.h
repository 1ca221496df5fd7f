#pragma once

#include <QString>

/// The per-user settings of the fiscal register and the state-register transport module, as the
/// settings window keeps them.
struct TFRCfg {
    bool UseFR = false;      ///< [FR] Enable
    int Mdl = 0;             ///< [FR] Mdl: index of the model list
    int Port = 4;            ///< [FR] Port: 1 to 256
    int PortSpeed = 0;       ///< [FR] PortSpeed: index of the speed list
    bool UseDMDK = false;    ///< [DMDKTM] Enabled
    QString TMAdr = QStringLiteral("localhost"); ///< [DMDKTM] Adr
    int TMPort = 15243;      ///< [DMDKTM] Port
};

/// The settings as stored in `LocalIni`.
TFRCfg ReadFRCfg();
/// The model number the register must answer for an index of the model list ("Атол 30Ф", "Атол 77Ф",
/// "Атол FPrint-22ПТК"); 61 for any other index.
int FRModelNumber(int mdlIndex);
/// Whether the fiscal dialog sends to the state register ([DMDKTM] Send), and storing that choice.
bool ReadDMDKSend();
void WriteDMDKSend(bool send);
