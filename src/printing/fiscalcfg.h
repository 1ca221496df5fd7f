#pragma once

/// The model number the register must answer for an index of the model list ("Атол 30Ф", "Атол 77Ф",
/// "Атол FPrint-22ПТК"); 61 for any other index.
int FRModelNumber(int mdlIndex);
/// Whether the fiscal dialog sends to the state register ([DMDKTM] Send of the per-user settings), and
/// storing that choice.
bool ReadDMDKSend();
void WriteDMDKSend(bool send);
