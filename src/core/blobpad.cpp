/*
 * Pads blob bytes to even length before a field stores them and strips the padding on load, for
 * both byte arrays and I/O devices.
 */
#include "core/blobpad.h"

#include "platform/dataset/field.h"

#include <QIODevice>

void PadStrm(QByteArray &data)
{
    if (data.isEmpty())
        return;
    // A 4-byte blob gains bytes 2,2 and becomes 6 bytes. A 5-byte blob gains a 1 and becomes 6.
    if (data.size() % 2 == 0)
        data.append(2, char(2));
    else
        data.append(char(1));
}

void UnpadStrm(QByteArray &data)
{
    if (data.isEmpty() || data.size() % 2 != 0)
        return;
    const char last = data.back();
    if (last == 1 || last == 2)
        data.chop(last);
}

void SaveBlob(dataset::TField &field, QByteArray data)
{
    PadStrm(data);
    field.SetAsBytes(data);
}

void SaveBlob(dataset::TField &field, QIODevice &source)
{
    // Sequential devices cannot seek, so they are read from where they stand.
    if (!source.isSequential())
        source.seek(0);
    SaveBlob(field, source.readAll());
}

QByteArray LoadBlob(const dataset::TField &field)
{
    QByteArray data = field.AsBytes();
    UnpadStrm(data);
    return data;
}

void LoadBlob(const dataset::TField &field, QIODevice &target)
{
    target.write(LoadBlob(field));
    target.seek(0);
}
