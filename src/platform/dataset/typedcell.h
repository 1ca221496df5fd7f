#pragma once

#include "platform/base/money.h"
#include "platform/dataset/dsdefs.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace dataset {

/// A stored cell read as the value `TDataSet::ReadStoredValue` gives for a field of its type, in a plain
/// typed form: readers of many cells (the grid's display texts, lookup keys) take it without making,
/// converting and destroying a QVariant for each. `Other` when only `ReadStoredValue` can tell.
struct TTypedCell
{
    enum class Kind : quint8 { Null, Integer, Real, Currency, DateTime, Boolean, Text, Other };
    Kind kind = Kind::Other;
    qint64 integer = 0; ///< Integer (cut to the field's width), Boolean (0 is false)
    double real = 0;    ///< Real
    Money money;        ///< Currency
    QDateTime dateTime; ///< DateTime
    QString text;       ///< Text

    /// The value `ReadStoredValue` gives (a field of `type` holds it as int unless it is a large integer);
    /// invalid for Null and Other.
    QVariant value(TFieldType type) &&
    {
        switch (kind) {
        case Kind::Integer:
            return type == TFieldType::ftLargeint ? QVariant(qlonglong(integer)) : QVariant(int(integer));
        case Kind::Real: return real;
        case Kind::Currency: return QVariant::fromValue(money);
        case Kind::DateTime: return dateTime;
        case Kind::Boolean: return integer != 0;
        case Kind::Text: return std::move(text);
        case Kind::Null:
        case Kind::Other: break;
        }
        return {};
    }
};

} // namespace dataset
