#pragma once

#include <QByteArray>

namespace dataset {
class TField;
}

/// Pictures and files in blob fields are padded to even length with one or two bytes holding the pad
/// count; an empty blob stays empty.
void PadStrm(QByteArray &data);
/// Undoes `PadStrm`; data of odd length or not ending in 1 or 2 is left as it is.
void UnpadStrm(QByteArray &data);

/// Stores `data` padded into a blob field of a record being edited (`SaveBlob`). Throws what the field throws.
void SaveBlob(dataset::TField &field, QByteArray data);
/// The content of a blob field without its padding (`LoadBlob`); empty for Null.
QByteArray LoadBlob(const dataset::TField &field);
