#pragma once

#include <QByteArray>

class QIODevice;
namespace dataset {
class TField;
}

/// Pictures and files in blob fields are padded to even length with one or two bytes holding the pad
/// count; an empty blob stays empty.
void PadStrm(QByteArray &data);
/// Undoes `PadStrm`; data of odd length or not ending in 1 or 2 is left as it is.
void UnpadStrm(QByteArray &data);

/// Stores `data` padded into a blob field of a record being edited. Throws what the field throws.
void SaveBlob(dataset::TField &field, QByteArray data);
/// Stores the whole of `source` (from its start) into a blob field, padded.
void SaveBlob(dataset::TField &field, QIODevice &source);
/// The content of a blob field without its padding; empty for Null.
QByteArray LoadBlob(const dataset::TField &field);
/// Writes a blob field's data, unpadded, into `target` and rewinds it to position 0.
void LoadBlob(const dataset::TField &field, QIODevice &target);
