#pragma once

#include <QByteArray>

/// Pictures and files in blob fields are padded to even length with one or two bytes holding the pad
/// count; an empty blob stays empty.
void PadStrm(QByteArray &data);
/// Undoes `PadStrm`; data of odd length or not ending in 1 or 2 is left as it is.
void UnpadStrm(QByteArray &data);

class QIODevice;
namespace dataset {
class TField;
}

/// Stores the whole of `source` (from its start) into a blob field, padded.
void SaveBlob(dataset::TField &field, QIODevice &source);
/// Writes a blob field's data, unpadded, into `target` and rewinds it to position 0.
void LoadBlob(const dataset::TField &field, QIODevice &target);
