/*
 * Returns `def` for an invalid value and otherwise coerces `value` through the dataset field type
 * that matches the type of `def`, so the caller gets back a value shaped like its default.
 */
#include "core/nvl.h"

#include "platform/dataset/fieldvalue.h"

using dataset::TFieldType;

QVariant Nvl(const QVariant &value, const QVariant &def)
{
    if (!value.isValid())
        return def;
    dataset::registerValueTypes();
    const int type = def.typeId();
    // Money is tested before the switch because `qMetaTypeId` yields a runtime id, which cannot be
    // a case label.
    if (type == qMetaTypeId<Money>())
        return dataset::coerceValue(value, TFieldType::ftCurrency);
    switch (type) {
    case QMetaType::Int: return dataset::coerceValue(value, TFieldType::ftInteger);
    // Unsigned has no field type of its own, so it is coerced as a large integer and then narrowed
    // to uint.
    case QMetaType::UInt: return QVariant(uint(dataset::coerceValue(value, TFieldType::ftLargeint).toLongLong()));
    case QMetaType::Float: return QVariant(float(dataset::coerceValue(value, TFieldType::ftFloat).toDouble()));
    case QMetaType::Double: return dataset::coerceValue(value, TFieldType::ftFloat);
    case QMetaType::Bool: return dataset::coerceValue(value, TFieldType::ftBoolean);
    case QMetaType::QString: return dataset::coerceValue(value, TFieldType::ftString);
    // Any other default type, such as a date, hands back `value` as it came.
    default: return value;
    }
}
