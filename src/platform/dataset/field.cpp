/*
 * A field is a thin front over its dataset: value reads and writes go through the dataset's
 * fieldValue, setFieldValue, fieldCell and fieldText. The As getters coerce the stored variant to
 * one type and give 0, false or an empty value for null. Display and edit text come from OnGetText
 * when it is assigned, otherwise from the dataset, with formatValue and formatCell choosing a
 * pattern by field type. Setters of visible properties raise deLayoutChange or deDataSetChange on
 * the dataset so that its sources refresh.
 */
#include "platform/dataset/field.h"

#include "platform/base/dberror.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/dataset/formatsettings.h"

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {
constexpr int kDefaultTextWidth = 20; // memo and unsized text columns
constexpr int kNumberWidth = 10;
}

TField::TField(TDataSet &dataSet, QString name, TFieldType type, TFieldKind kind, int size)
    : m_dataSet(dataSet), m_name(std::move(name)), m_type(type), m_kind(kind), m_size(size)
{
    // Only string types get the 255 default when no size is given; other types keep the size
    // passed, zero included.
    if (m_size == 0 && (type == TFieldType::ftString || type == TFieldType::ftWideString))
        m_size = 255;
}

int TField::Index() const
{
    // Finds the field by address among the dataset's fields in a linear scan, giving -1 for a
    // field not listed there.
    for (int i = 0; i < m_dataSet.FieldCount(); ++i) {
        if (&m_dataSet.Fields(i) == this)
            return i;
    }
    return -1;
}

bool TField::IsBlob() const
{
    switch (m_type) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftTypedBinary: return true;
    default: return false;
    }
}

void TField::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    m_dataSet.DataEvent(TDataEvent::deLayoutChange);
}

void TField::SetDisplayLabel(const QString &value)
{
    m_displayLabel = value;
    m_dataSet.DataEvent(TDataEvent::deLayoutChange);
}

int TField::DisplayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    // For strings the size is the width, so a ftString created with size 0 shows 255 wide; a
    // non-positive size falls back to 20.
    if (m_type == TFieldType::ftString || m_type == TFieldType::ftWideString)
        return m_size > 0 ? m_size : kDefaultTextWidth;
    if (isNumericType(m_type))
        return kNumberWidth;
    if (m_type == TFieldType::ftDateTime)
        return 18;
    if (m_type == TFieldType::ftBoolean)
        return 5;
    return kDefaultTextWidth;
}

void TField::SetDisplayWidth(int value)
{
    m_displayWidth = value;
    m_dataSet.DataEvent(TDataEvent::deLayoutChange);
}

void TField::SetDisplayFormat(const QString &value)
{
    m_displayFormat = value;
    // A new format changes the cell text but not the columns, so the whole data is redrawn instead
    // of the layout.
    m_dataSet.DataEvent(TDataEvent::deDataSetChange);
}

void TField::SetDisplayValues(const QString &value)
{
    m_displayValues = value;
    m_dataSet.DataEvent(TDataEvent::deDataSetChange);
}

QVariant TField::Value() const
{
    return m_dataSet.fieldValue(*this);
}

void TField::SetValue(const QVariant &value)
{
    m_dataSet.setFieldValue(*this, value);
}

QVariant TField::OldValue() const
{
    // Lookup and calculated fields have no stored old value, so their current value is returned.
    if (m_kind != TFieldKind::fkData)
        return Value();
    if (m_dataSet.m_baseState == TDataSetState::dsInsert)
        return {};
    // During an edit this reads the row as it was before the edit began, otherwise the stored
    // current row.
    const TRecord *r = m_dataSet.m_editOrigin ? m_dataSet.m_editOrigin : m_dataSet.currentStored();
    return r ? m_dataSet.DataValue(*r, m_slot) : QVariant();
}

QString TField::AsString() const
{
    TTypedCell cell = m_dataSet.fieldCell(*this);
    // Fast path: text cells are returned without building a QVariant; Other cells go through
    // Value().
    if (cell.kind == TTypedCell::Kind::Text)
        return std::move(cell.text);
    const QVariant v = cell.kind == TTypedCell::Kind::Other ? Value() : std::move(cell).value(m_type);
    if (!v.isValid())
        return {};
    // Booleans read "True" or "False" here, whatever the field's display values say.
    if (m_type == TFieldType::ftBoolean)
        return v.toBool() ? u"True"_s : u"False"_s;
    return coerceValue(v, TFieldType::ftString).toString();
}

void TField::SetAsString(const QString &value)
{
    // For text types only an empty text clears the field; a text of spaces is stored as given.
    if (isTextType(m_type)) {
        // An empty text is no value: a cleared field is stored as Null, never as ''.
        if (value.isEmpty())
            Clear();
        else
            SetValue(value);
        return;
    }
    if (value.trimmed().isEmpty()) {
        Clear();
        return;
    }
    // With display values "Yes;No", "yes" stores true and "NO" stores false; any other text goes
    // to SetValue unchanged.
    if (m_type == TFieldType::ftBoolean && !m_displayValues.isEmpty()) {
        const QStringList parts = m_displayValues.split(u';');
        if (value.compare(parts.value(0), Qt::CaseInsensitive) == 0) {
            SetValue(true);
            return;
        }
        if (value.compare(parts.value(1), Qt::CaseInsensitive) == 0) {
            SetValue(false);
            return;
        }
    }
    SetValue(value);
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    return v.isValid() ? coerceValue(v, TFieldType::ftInteger).toInt() : 0;
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    return v.isValid() ? coerceValue(v, TFieldType::ftLargeint).toLongLong() : 0;
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    return v.isValid() ? coerceValue(v, TFieldType::ftFloat).toDouble() : 0.0;
}

Money TField::AsCurrency() const
{
    const QVariant v = Value();
    return v.isValid() ? coerceValue(v, TFieldType::ftCurrency).value<Money>() : Money();
}

void TField::SetAsCurrency(Money value)
{
    SetValue(QVariant::fromValue(value));
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    return v.isValid() ? coerceValue(v, TFieldType::ftDateTime).toDateTime() : QDateTime();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    return v.isValid() && coerceValue(v, TFieldType::ftBoolean).toBool();
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    return v.isValid() ? coerceValue(v, TFieldType::ftBlob).toByteArray() : QByteArray();
}

QString TField::formatValue(const QVariant &v, bool display) const
{
    if (!v.isValid())
        return {};
    // When there is no edit format, edit text uses the display format here; numberPattern below
    // instead gives an empty pattern in that case.
    const QString &pattern = display || m_editFormat.isEmpty() ? m_displayFormat : m_editFormat;
    switch (m_type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: {
        const QString &numbers = numberPattern(display);
        // Integers without a pattern print as plain digits; with a pattern they are formatted
        // through a double.
        return numbers.isEmpty() ? v.toString() : formatFloat(numbers, v.toDouble());
    }
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return formatFloat(numberPattern(display), v.toDouble());
    case TFieldType::ftCurrency: {
        const Money m = coerceValue(v, TFieldType::ftCurrency).value<Money>();
        // Edit text without an edit format shows two to four decimals and no thousands separator,
        // for example 1234.5 as 1234.50.
        if (!display && m_editFormat.isEmpty())
            return formatMoney(u"0.00##"_s, m);
        return formatMoney(pattern.isEmpty() ? u",#0.00"_s : pattern, m);
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    // Dates use the display format only for display text; edit text passes an empty pattern.
    case TFieldType::ftTimeStamp: return formatDateTime(display ? m_displayFormat : QString(), v.toDateTime());
    case TFieldType::ftBoolean: {
        // A display values text without a semicolon gives an empty text for false, since value(1)
        // is then out of range.
        const QStringList parts = (m_displayValues.isEmpty() ? u"True;False"_s : m_displayValues).split(u';');
        return v.toBool() ? parts.value(0) : parts.value(1);
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftBytes:
    // Binary values show "(BLOB)" for display; edit text decodes the bytes as UTF-8.
    case TFieldType::ftVarBytes: return display ? u"(BLOB)"_s : QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

const QString &TField::numberPattern(bool display) const
{
    // A static empty string, so the returned reference stays valid after the call.
    static const QString plain;
    if (display)
        return m_displayFormat;
    return m_editFormat.isEmpty() ? plain : m_editFormat;
}

QString TField::formatCell(TTypedCell &&cell, bool display) const
{
    using Kind = TTypedCell::Kind;
    // A cell whose kind matches the field type is formatted straight from its typed member; a
    // mismatch, such as a Text cell for a number field, falls through to formatValue on the
    // converted value.
    switch (cell.kind) {
    case Kind::Null: return {};
    case Kind::Text:
        if (isTextType(m_type))
            return std::move(cell.text);
        break;
    case Kind::Integer:
        if (isIntegerType(m_type)) {
            const QString &numbers = numberPattern(display);
            return numbers.isEmpty() ? QString::number(cell.integer) : formatFloat(numbers, double(cell.integer));
        }
        break;
    case Kind::Real:
        if (m_type == TFieldType::ftFloat || m_type == TFieldType::ftBCD || m_type == TFieldType::ftFMTBcd)
            return formatFloat(numberPattern(display), cell.real);
        break;
    case Kind::DateTime:
        if (isDateTimeType(m_type))
            return formatDateTime(display ? m_displayFormat : QString(), cell.dateTime);
        break;
    default: break;
    }
    return formatValue(std::move(cell).value(m_type), display);
}

QString TField::DisplayText() const
{
    QString text;
    // An assigned OnGetText replaces the dataset's text entirely; if the handler leaves text
    // untouched the result is empty.
    if (OnGetText) {
        OnGetText(const_cast<TField &>(*this), text, true);
        return text;
    }
    return m_dataSet.fieldText(*this, true);
}

QString TField::Text() const
{
    QString text;
    if (OnGetText) {
        OnGetText(const_cast<TField &>(*this), text, false);
        return text;
    }
    return m_dataSet.fieldText(*this, false);
}

void TField::SetText(const QString &text)
{
    // OnSetText takes over completely: no conversion and no clearing of empty text happen.
    if (OnSetText) {
        OnSetText(*this, text);
        return;
    }
    SetAsString(text);
}

bool TField::CanModify() const
{
    // Calculated fields are never modifiable; lookup fields are, unless read-only or the dataset
    // refuses.
    return !m_readOnly && m_kind != TFieldKind::fkCalculated && m_dataSet.CanModify();
}

void TField::FocusControl()
{
    // The field is passed with the event so that only its own control takes the focus.
    m_dataSet.DataEvent(TDataEvent::deFocusControl, this);
}

} // namespace dataset
