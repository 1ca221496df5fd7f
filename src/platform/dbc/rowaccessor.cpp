/*
 * Reads and writes the cells of one row buffer by 1-based column, converting values through the
 * variant manager. Getters convert a cell's stored value to the kind asked for. SetValue first
 * converts the incoming value to the kind that the column's SQL type maps to, so each set cell
 * holds its column's kind. The buffer is borrowed, not owned, and must be set before any cell is
 * touched.
 */
#include "platform/dbc/rowaccessor.h"

#include "platform/dbc/abstractblob.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/variantmanager.h"

using namespace Qt::Literals::StringLiterals;

namespace dbc {

TRowAccessor::TRowAccessor(std::shared_ptr<const TColumnsInfo> columns, std::shared_ptr<const TVariantManager> manager,
                           TRowBuffer *buffer)
    : m_columns(std::move(columns)), m_manager(std::move(manager)), m_buffer(buffer)
{}

TRowBuffer TRowAccessor::NewRow() const
{
    // Columns gets one default cell per described column; Index and UpdateType keep their
    // defaults.
    TRowBuffer row;
    row.Columns.resize(m_columns->size());
    return row;
}

Variant &TRowAccessor::Cell(int column) const
{
    Q_ASSERT(m_buffer);
    // The bound is the buffer's own size, not the description count, so a pending row with empty
    // Columns throws EZSQLException for any column.
    if (column < 1 || column > int(m_buffer->Columns.size()))
        throw EZSQLException(u"Column index out of range: "_s + QString::number(column));
    return m_buffer->Columns[size_t(column - 1)];
}

bool TRowAccessor::IsNull(int column) const
{
    return Cell(column).isNull();
}
const Variant &TRowAccessor::GetValue(int column) const
{
    return Cell(column);
}
bool TRowAccessor::GetBoolean(int column) const
{
    return m_manager->GetAsBoolean(Cell(column));
}
qint64 TRowAccessor::GetLong(int column) const
{
    return m_manager->GetAsInteger(Cell(column));
}
double TRowAccessor::GetDouble(int column) const
{
    return m_manager->GetAsDouble(Cell(column));
}
Money TRowAccessor::GetCurrency(int column) const
{
    return m_manager->GetAsCurrency(Cell(column));
}
QByteArray TRowAccessor::GetString(int column) const
{
    return m_manager->GetAsString(Cell(column));
}
QString TRowAccessor::GetUnicodeString(int column) const
{
    return m_manager->GetAsUnicodeString(Cell(column));
}
QByteArray TRowAccessor::GetBytes(int column) const
{
    return m_manager->GetAsBytes(Cell(column));
}
double TRowAccessor::GetTimestamp(int column) const
{
    return m_manager->GetAsDateTime(Cell(column));
}
IBlobPtr TRowAccessor::GetBlob(int column) const
{
    return m_manager->GetAsBlob(Cell(column));
}

void TRowAccessor::SetNull(int column)
{
    // Assigning a default Variant stores the Null value.
    Cell(column) = Variant();
}

TVariantType TRowAccessor::StorageKind(TSQLType type)
{
    using ST = TSQLType;
    using VT = TVariantType;
    // Every integer width, including stLongWord and stLong, maps to the signed integer kind and
    // only stULong to unsigned; date, time and timestamp share the date-time kind; types without a
    // storage kind fall through to vtNull.
    switch (type) {
    case ST::stBoolean: return VT::vtBoolean;
    case ST::stByte:
    case ST::stShort:
    case ST::stWord:
    case ST::stSmall:
    case ST::stLongWord:
    case ST::stInteger:
    case ST::stLong: return VT::vtInteger;
    case ST::stULong: return VT::vtUInteger;
    case ST::stFloat:
    case ST::stDouble: return VT::vtDouble;
    case ST::stCurrency: return VT::vtCurrency;
    case ST::stBigDecimal: return VT::vtBigDecimal;
    case ST::stString: return VT::vtString;
    case ST::stUnicodeString: return VT::vtUnicodeString;
    case ST::stBytes: return VT::vtBytes;
    case ST::stGUID: return VT::vtGUID;
    case ST::stDate:
    case ST::stTime:
    case ST::stTimestamp: return VT::vtDateTime;
    case ST::stAsciiStream:
    case ST::stUnicodeStream:
    case ST::stBinaryStream: return VT::vtInterface;
    case ST::stUnknown:
    case ST::stArray:
    case ST::stDataSet: break;
    }
    return VT::vtNull;
}

void TRowAccessor::SetValue(int column, const Variant &value)
{
    Variant &cell = Cell(column);
    const TSQLType type = GetColumnInfo(column).ColumnType;
    const TVariantType kind = StorageKind(type);
    // Null values, and columns whose type has no storage kind, are stored exactly as given,
    // without conversion.
    if (value.isNull() || kind == TVariantType::vtNull) {
        cell = value;
        return;
    }
    if (kind == TVariantType::vtInterface) {
        // Streams keep a large object of their own kind, never one shared with the caller.
        IBlobPtr blob;
        // A binary stream gets a new binary object built from the value's bytes, a text stream a
        // new character object from its Unicode text, so the caller's object is never held.
        if (type == TSQLType::stBinaryStream)
            blob = std::make_shared<TAbstractBlob>(m_manager->GetAsBytes(value));
        else
            blob = std::make_shared<TAbstractCLob>(m_manager->GetAsUnicodeString(value));
        cell = Variant::fromBlob(std::move(blob));
        return;
    }
    cell = m_manager->Convert(value, kind);
}

void TRowAccessor::SetString(int column, const QString &text)
{
    // The text is passed in as a Unicode value and converted to the column's kind by SetValue,
    // like any other value.
    SetValue(column, Variant::fromUnicodeString(text));
}

} // namespace dbc
