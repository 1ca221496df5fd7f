#pragma once

#include <QByteArray>

/// Pictures and files in blob fields are padded to even length with one or two bytes holding the pad
/// count; an empty blob stays empty.
void PadStrm(QByteArray &data);
/// Undoes `PadStrm`; data of odd length or not ending in 1 or 2 is left as it is.
void UnpadStrm(QByteArray &data);
