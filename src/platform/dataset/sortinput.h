#pragma once

#include <QByteArrayView>
#include <QVariant>

#include <utility>

namespace dataset {

/// A sort key's value as a reader hands it to the client sort (`TRowOrder`): a value, or a text as the bytes
/// its store keeps (UTF-8, or UTF-16), which must stay valid until the sort returns. Such a text sorts as the
/// value read from the store would (`utf8Text` of the bytes).
struct TSortInput
{
    TSortInput(QVariant value = {}) : Value(std::move(value)) {} // implicit: a value is an input as it is
    static TSortInput storedText(QByteArrayView bytes, bool utf16)
    {
        TSortInput in;
        in.Stored = bytes;
        in.IsStored = true;
        in.Utf16 = utf16;
        return in;
    }

    QVariant Value;
    QByteArrayView Stored;
    bool IsStored = false;
    bool Utf16 = false;
};

} // namespace dataset
