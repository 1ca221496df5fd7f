/*
 * Implements the cursor and value plumbing shared by result sets. The constructor copies
 * connection, settings, variant manager, row limit and cursor kind from the statement, falling
 * back to new settings and a new manager when there is none. Each base cursor move routes through
 * MoveAbsolute, which the base refuses as forward-only, so a scrolling driver overrides it.
 * GetValue dispatches on the column's SQL type to the typed getters, whose defaults in turn call
 * GetValue through the variant manager; a reentry flag breaks that loop.
 */
#include "platform/dbc/abstractresultset.h"

#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractstatement.h"
#include "platform/dbc/clientvariantmanager.h"
#include "platform/dbc/dbcutils.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/resultsetmetadata.h"

#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

TAbstractResultSet::TAbstractResultSet(const std::shared_ptr<TAbstractStatement> &statement, QString sql,
                                       std::shared_ptr<TConSettings> settings)
    : m_statement(statement), m_settings(std::move(settings)), m_sql(std::move(sql)),
      m_columns(std::make_shared<TColumnsInfo>())
{
    if (statement) {
        m_connection = statement->GetConnection();
        // Settings passed in explicitly take precedence over the statement's.
        if (!m_settings)
            m_settings = statement->GetConSettings();
        m_variantManager = statement->GetClientVariantManager();
        m_maxRows = statement->GetMaxRows();
        m_type = statement->GetResultSetType();
        m_concurrency = statement->GetResultSetConcurrency();
    }
    if (!m_settings)
        m_settings = std::make_shared<TConSettings>();
    if (!m_variantManager)
        m_variantManager = std::make_shared<TClientVariantManager>(m_settings);
    // The metadata holds the same column list pointer, so columns filled in later are visible to
    // it.
    m_metadata = std::make_shared<TAbstractResultSetMetadata>(m_columns, m_sql, m_connection);
}

TAbstractResultSet::~TAbstractResultSet() = default;

bool TAbstractResultSet::Next()
{
    // Each move maps to an absolute row: Next is the current row plus one, Last is m_lastRowNo,
    // BeforeFirst is 0 and AfterLast one past the last row, so overriding MoveAbsolute serves them
    // all.
    return MoveAbsolute(GetRow() + 1);
}

bool TAbstractResultSet::Last()
{
    return MoveAbsolute(m_lastRowNo);
}

void TAbstractResultSet::BeforeFirst()
{
    MoveAbsolute(0);
}

void TAbstractResultSet::AfterLast()
{
    MoveAbsolute(m_lastRowNo + 1);
}

bool TAbstractResultSet::MoveAbsolute(int)
{
    RaiseForwardOnly();
}

void TAbstractResultSet::RaiseForwardOnly() const
{
    throw EZSQLException(u"Operation is not allowed in forward-only mode"_s);
}

void TAbstractResultSet::ResetCursor()
{
    // Zero for both numbers means before the first row with no known last row, so IsLast and
    // IsAfterLast report false.
    m_rowNo = 0;
    m_lastRowNo = 0;
    m_lastWasNull = false;
}

void TAbstractResultSet::Close()
{
    // A second Close does nothing; the statement reference is dropped but the connection is kept.
    if (m_closed)
        return;
    m_closed = true;
    ResetCursor();
    m_statement.reset();
}

Money TAbstractResultSet::GetCurrency(int column)
{
    return Money::fromDouble(GetBigDecimal(column));
}

QUuid TAbstractResultSet::GetGUID(int column)
{
    const QByteArray b = GetBytes(column);
    // Exactly 16 bytes are read as a binary GUID; any other length is parsed as GUID text.
    return b.size() == 16 ? utils::BytesToGUID(b) : QUuid(QString::fromUtf8(b));
}

Variant TAbstractResultSet::GetValue(int column)
{
    // The range and Null checks come before any getter, so a Null cell gives an empty Variant and
    // sets the last-was-null flag without reading a typed getter.
    if (column < 1 || column > GetColumnCount())
        throw EZSQLException(u"Column index out of range: "_s + QString::number(column));
    if (IsNull(column)) {
        m_lastWasNull = true;
        return {};
    }
    // The primary getters' defaults read GetValue: a driver that overrides neither would go round for ever.
    if (m_derivingValue)
        throw EZSQLException(u"The driver reads neither its getters nor GetValue"_s);
    // The scope guard clears the flag on every exit, including a getter that throws, so a later
    // call is not rejected.
    m_derivingValue = true;
    const auto done = qScopeGuard([this] { m_derivingValue = false; });
    using ST = TSQLType;
    Variant v;
    // Each SQL type picks its own getter; e.g. stLongWord reads GetUInt, whose default cuts
    // GetLong to 32 bits.
    switch ((*m_columns)[size_t(column - 1)].ColumnType) {
    case ST::stBoolean: v = Variant::fromBool(GetBoolean(column)); break;
    case ST::stByte: v = Variant::fromInt(GetByte(column)); break;
    case ST::stShort: v = Variant::fromInt(GetShort(column)); break;
    case ST::stWord: v = Variant::fromInt(GetWord(column)); break;
    case ST::stSmall: v = Variant::fromInt(GetSmall(column)); break;
    case ST::stLongWord: v = Variant::fromInt(GetUInt(column)); break;
    case ST::stInteger: v = Variant::fromInt(GetInt(column)); break;
    case ST::stULong: v = Variant::fromUInt(GetULong(column)); break;
    case ST::stLong: v = Variant::fromInt(GetLong(column)); break;
    case ST::stFloat: v = Variant::fromDouble(double(GetFloat(column))); break;
    case ST::stDouble: v = Variant::fromDouble(GetDouble(column)); break;
    case ST::stCurrency: v = Variant::fromCurrency(GetCurrency(column)); break;
    case ST::stBigDecimal: v = Variant::fromBigDecimal(GetBigDecimal(column)); break;
    case ST::stString: v = Variant::fromString(GetString(column)); break;
    case ST::stUnicodeString: v = Variant::fromUnicodeString(GetUnicodeString(column)); break;
    case ST::stBytes: v = Variant::fromBytes(GetBytes(column)); break;
    case ST::stGUID: v = Variant::fromGUID(GetGUID(column)); break;
    case ST::stDate: v = Variant::fromDateTime(GetDate(column)); break;
    case ST::stTime: v = Variant::fromDateTime(GetTime(column)); break;
    case ST::stTimestamp: v = Variant::fromDateTime(GetTimestamp(column)); break;
    case ST::stAsciiStream:
    case ST::stUnicodeStream:
    case ST::stBinaryStream:
        // A null blob leaves the result empty.
        if (auto blob = GetBlob(column))
            v = Variant::fromBlob(std::move(blob));
        break;
    case ST::stUnknown:
    case ST::stArray:
    // Types without a dedicated getter are read as text.
    case ST::stDataSet: v = Variant::fromUnicodeString(GetUnicodeString(column)); break;
    }
    return v;
}

int TAbstractResultSet::FindColumn(const QString &name) const
{
    return m_metadata->FindColumn(name);
}

int TAbstractResultSet::GetColumnIndex(const QString &name) const
{
    const int index = FindColumn(name);
    // FindColumn reports a miss as 0, never a valid 1-based index.
    if (index == 0)
        throw EZSQLException(u"Column with name \"%1\" was not found"_s.arg(name));
    return index;
}

void TAbstractResultSet::ShareColumns(std::shared_ptr<TColumnsInfo> columns,
                                      std::shared_ptr<TAbstractResultSetMetadata> metadata)
{
    // Both pointers are replaced together so the columns and the metadata built on them stay
    // consistent.
    m_columns = std::move(columns);
    m_metadata = std::move(metadata);
}

} // namespace dbc
