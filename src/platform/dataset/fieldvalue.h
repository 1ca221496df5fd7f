#pragma once

#include "platform/base/money.h"
#include "platform/dataset/dsdefs.h"
#include "platform/dbc/variant.h"

#include <QMetaType>
#include <QVariant>

#include <optional>

namespace dbc {
class TVariantManager;
}

/// Values of fields and parameters are QVariant:
/// - Null is an invalid QVariant (`QVariant()`); any valid QVariant is a value, an empty text included;
/// - integers are `int` (`qlonglong` for large integers), floats `double`, money `Money` (convertible to
///   and from double and text through QVariant), texts and memos `QString`, Booleans `bool`, blobs
///   `QByteArray`, date-times `QDateTime` in local time without a zone (an OLE date underneath).
namespace dataset {

/// Registers the Money conversions with QVariant; cheap after the first call.
void registerValueTypes();

/// The value of a driver variant as a field of `type` keeps it.
QVariant fromDbc(const dbc::Variant &value, TFieldType type, const dbc::TVariantManager &vm);
/// A field value as a driver variant (Null stays Null).
dbc::Variant toDbc(const QVariant &value);
/// The field type a column of that SQL type gets.
TFieldType fieldTypeOf(dbc::TSQLType type);

bool isTextType(TFieldType type);
bool isNumericType(TFieldType type);
bool isDateTimeType(TFieldType type);
bool isIntegerType(TFieldType type);

/// The value in the storage kind of `type`. Throws DbError when it cannot be converted.
QVariant coerceValue(const QVariant &value, TFieldType type);

/// Ordering of two values for sorting, locating and filtering: Null first, numbers of any kind (money and
/// Booleans included) numerically, texts in Russian alphabetical order (Ё right after Е), dates by time.
/// A text against a number compares as a number when it reads as one.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive = true);
/// Russian alphabetical order: letter case ignored when asked; Ё sorts right after Е.
int compareText(const QString &a, const QString &b, bool caseInsensitive);
/// What the client sort compares for a value of a date-time field: dates become their timeline number
/// (`oledate::timeline`), anything else stays. Orders as `compareValues` orders the dates.
QVariant dateSortValue(const QVariant &value);
/// Exact sameness for change tracking: both Null, or the same kind and value.
bool sameValue(const QVariant &a, const QVariant &b);
/// A hashable text of a value for key indexes: equal numbers of any kind give the same text.
QString keyText(const QVariant &value);
/// The whole number a value's key text stands for ("n" and its digits), if it is one.
std::optional<qint64> integerKey(const QVariant &value);
/// Appends `keyText(value)` to `out` (no temporary text for integers, the common key).
void appendKeyText(QString &out, const QVariant &value);

} // namespace dataset
