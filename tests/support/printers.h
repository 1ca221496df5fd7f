#pragma once

#include "platform/base/olevariant.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable failure messages for the Qt and value types the tests compare.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << "0x" << b.toHex().toStdString();
}
inline void PrintTo(const OleVariant &v, std::ostream *os)
{
    *os << "OleVariant(" << v.type() << ", " << v.toString().toStdString() << ')';
}
