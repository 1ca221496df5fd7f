#pragma once

#include "platform/base/money.h"
#include "platform/dbc/columninfo.h"
#include "platform/dbc/iblob.h"
#include "platform/dbc/variant.h"
#include "platform/dbc/variantmanager.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace dbc {

class TAbstractConnection;
class TAbstractResultSetMetadata;
class TAbstractStatement;
class TVariantManager;
struct TConSettings;

/// A cell of a row a result set keeps, in the plain form of what `GetValue` gives on that row, for readers
/// that convert it to their own values without a driver variant. `Other` when only `GetValue` can tell.
struct TStoredCell
{
    enum class Kind : quint8 { Null, Integer, Float, Currency, DateTime, Boolean, Text, Other };
    Kind kind = Kind::Other;
    qint64 integer = 0; ///< Integer (cut to the column's width), Boolean (0 is false)
    double real = 0;    ///< Float, DateTime (an OLE date)
    Money money;        ///< Currency
    QString text;       ///< Text
    /// Text asked for in `TTextForm::Stored` that the source keeps as it gives it: the UTF-8 bytes (UTF-16
    /// when `storedUtf16`), valid while the source keeps the row, with `text` left empty.
    QByteArrayView stored;
    bool isStored = false;
    bool storedUtf16 = false;
};

/// How a stored text cell is handed out: decoded into `TStoredCell::text`, or as the bytes the source keeps
/// where it can (`TStoredCell::stored`), for a reader that decodes them itself.
enum class TTextForm : quint8 { Decoded, Stored };

/// Base of every result set. Columns are numbered from 1; the cursor stands before the first row (0)
/// after opening. A result set refers to its statement without owning it and keeps its connection alive.
///
/// Drivers implement the primary getters or `GetValue`; the rest derive from them. A getter of a Null
/// value gives false, 0 or empty and sets the last-was-null flag (`WasNull`); `IsNull` leaves it alone.
class TAbstractResultSet : public std::enable_shared_from_this<TAbstractResultSet>
{
public:
    /// `statement` may be null (listings built in memory); the settings then come from `settings`.
    TAbstractResultSet(const std::shared_ptr<TAbstractStatement> &statement, QString sql,
                       std::shared_ptr<TConSettings> settings = nullptr);
    virtual ~TAbstractResultSet();
    TAbstractResultSet(const TAbstractResultSet &) = delete;
    TAbstractResultSet &operator=(const TAbstractResultSet &) = delete;

    // Cursor. The base moves through MoveAbsolute, which a forward-only result set refuses.
    virtual bool Next();
    virtual bool Previous() { return MoveRelative(-1); }
    virtual bool First() { return MoveAbsolute(1); }
    virtual bool Last();
    virtual void BeforeFirst();
    virtual void AfterLast();
    virtual bool MoveAbsolute(int row);
    virtual bool MoveRelative(int rows) { return MoveAbsolute(GetRow() + rows); }
    virtual int GetRow() const { return m_rowNo; }
    virtual bool IsBeforeFirst() const { return m_rowNo == 0; }
    virtual bool IsAfterLast() const { return m_lastRowNo > 0 && m_rowNo > m_lastRowNo; }
    virtual bool IsLast() const { return m_lastRowNo > 0 && m_rowNo == m_lastRowNo; }
    virtual void ResetCursor();
    /// Marks the result set closed, resets the cursor and lets go of the statement.
    virtual void Close();
    bool IsClosed() const { return m_closed; }

    // Primary getters. A driver overrides either these or `GetValue` (a driver that keeps whole values, as
    // the cached result sets do, only `IsNull` and `GetValue`): the defaults of each read the other.
    virtual bool IsNull(int column) = 0;
    virtual bool GetBoolean(int column) { return ValueAs(column, &TVariantManager::GetAsBoolean); }
    virtual quint64 GetULong(int column) { return ValueAs(column, &TVariantManager::GetAsUInteger); }
    virtual qint64 GetLong(int column) { return ValueAs(column, &TVariantManager::GetAsInteger); }
    virtual double GetDouble(int column) { return ValueAs(column, &TVariantManager::GetAsDouble); }
    virtual double GetBigDecimal(int column) { return ValueAs(column, &TVariantManager::GetAsBigDecimal); }
    /// Text in the controls code page (UTF-8).
    virtual QByteArray GetString(int column) { return ValueAs(column, &TVariantManager::GetAsString); }
    virtual QString GetUnicodeString(int column) { return ValueAs(column, &TVariantManager::GetAsUnicodeString); }
    virtual QByteArray GetBytes(int column) { return ValueAs(column, &TVariantManager::GetAsBytes); }
    virtual double GetDate(int column) { return ValueAs(column, &TVariantManager::GetAsDateTime); } ///< OLE date
    virtual double GetTimestamp(int column) { return ValueAs(column, &TVariantManager::GetAsDateTime); }
    /// The column's large object, or null for Null.
    virtual IBlobPtr GetBlob(int column) { return ValueAs(column, &TVariantManager::GetAsBlob); }

    // Derived getters: the narrower types cut the wider getter's value to their width.
    virtual quint8 GetByte(int column) { return quint8(GetLong(column)); }
    virtual qint16 GetSmall(int column) { return qint16(GetLong(column)); }
    virtual qint32 GetInt(int column) { return qint32(GetLong(column)); }
    virtual float GetFloat(int column) { return float(GetDouble(column)); }
    virtual double GetTime(int column) { return GetDate(column); }
    virtual qint8 GetShort(int column) { return qint8(GetInt(column)); }
    virtual quint16 GetWord(int column) { return quint16(GetInt(column)); }
    virtual quint32 GetUInt(int column) { return quint32(GetLong(column)); }
    /// `GetBigDecimal` in ten-thousandths, rounded to the nearest.
    virtual Money GetCurrency(int column);
    virtual QByteArray GetUTF8String(int column) { return GetUnicodeString(column).toUtf8(); }
    virtual QByteArray GetAnsiString(int column) { return GetString(column); }
    virtual QByteArray GetRawByteString(int column) { return GetString(column); }
    virtual QUuid GetGUID(int column);
    /// The value read with the getter of the column's SQL type.
    virtual Variant GetValue(int column);

    /// Rows this result set keeps and reads again by number (`MoveAbsolute`, `GetStoredCell`) without
    /// fetching them again; -1 when it reads forward only.
    virtual int GetStoredRowCount() const { return -1; }
    /// Of a result set that keeps its rows and reads them in parts: reads up to `count` more (they are kept
    /// as the others); false once every row is kept. Throws what the driver throws.
    virtual bool ReadMoreStoredRows(int count)
    {
        (void)count;
        return false;
    }
    /// Column `column` of kept row `row` (both 1-based) without moving the cursor; `Other` when the
    /// caller must move there and use `GetValue`.
    virtual TStoredCell GetStoredCell(int row, int column, TTextForm form = TTextForm::Decoded) const
    {
        (void)row;
        (void)column;
        (void)form;
        return {};
    }
    /// The whole numbers `GetStoredCell` gives for column `column` of every kept row, in row order (nullopt
    /// for Null), read at once; false when a cell is of another kind or no rows are kept.
    virtual bool GetStoredIntegers(int column, std::vector<std::optional<qint64>> &out) const
    {
        (void)column;
        (void)out;
        return false;
    }
    bool WasNull() const { return m_lastWasNull; }

    // By column label; a label that is not found throws EZSQLException.
    bool IsNullByName(const QString &name) { return IsNull(GetColumnIndex(name)); }
    bool GetBooleanByName(const QString &name) { return GetBoolean(GetColumnIndex(name)); }
    qint16 GetSmallByName(const QString &name) { return GetSmall(GetColumnIndex(name)); }
    qint32 GetIntByName(const QString &name) { return GetInt(GetColumnIndex(name)); }
    qint64 GetLongByName(const QString &name) { return GetLong(GetColumnIndex(name)); }
    Money GetCurrencyByName(const QString &name) { return GetCurrency(GetColumnIndex(name)); }
    QString GetUnicodeStringByName(const QString &name) { return GetUnicodeString(GetColumnIndex(name)); }
    double GetTimestampByName(const QString &name) { return GetTimestamp(GetColumnIndex(name)); }
    Variant GetValueByName(const QString &name) { return GetValue(GetColumnIndex(name)); }

    int GetColumnCount() const { return int(m_columns->size()); }
    const TColumnsInfo &GetColumnsInfo() const { return *m_columns; }
    /// The description list itself, shared with the metadata (and with a cache over this result set).
    const std::shared_ptr<TColumnsInfo> &GetColumnsInfoPtr() const { return m_columns; }
    /// 1-based index of the column labelled `name` (exact, then without letter case), else 0.
    int FindColumn(const QString &name) const;
    /// The same; a label that is not found throws EZSQLException.
    int GetColumnIndex(const QString &name) const;
    const std::shared_ptr<TAbstractResultSetMetadata> &GetMetadata() const { return m_metadata; }

    std::shared_ptr<TAbstractStatement> GetStatement() const { return m_statement.lock(); }
    const std::shared_ptr<TAbstractConnection> &GetConnection() const { return m_connection; }
    const std::shared_ptr<TConSettings> &GetConSettings() const { return m_settings; }
    const std::shared_ptr<const TVariantManager> &GetVariantManager() const { return m_variantManager; }
    const QString &GetSQL() const { return m_sql; }

    int GetMaxRows() const { return m_maxRows; }
    void SetMaxRows(int value) { m_maxRows = value; }
    void SetType(TResultSetType value) { m_type = value; }
    TResultSetConcurrency GetConcurrency() const { return m_concurrency; }
    void SetConcurrency(TResultSetConcurrency value) { m_concurrency = value; }

protected:
    TColumnsInfo &ColumnsInfo() { return *m_columns; }
    /// Shares another result set's columns and metadata (a cache over a forward reader).
    void ShareColumns(std::shared_ptr<TColumnsInfo> columns, std::shared_ptr<TAbstractResultSetMetadata> metadata);
    void SetLastWasNull(bool value) { m_lastWasNull = value; }
    void SetRowNo(int row) { m_rowNo = row; }
    int GetLastRowNo() const { return m_lastRowNo; }
    void SetLastRowNo(int row) { m_lastRowNo = row; }
    void SetClosed(bool closed) { m_closed = closed; }
    [[noreturn]] void RaiseForwardOnly() const;
    /// The column's `GetValue` as the variant manager's `get` converts it.
    template<class T> T ValueAs(int column, T (TVariantManager::*get)(const Variant &) const)
    {
        return (*m_variantManager.*get)(GetValue(column));
    }

private:
    std::weak_ptr<TAbstractStatement> m_statement;
    std::shared_ptr<TAbstractConnection> m_connection;
    std::shared_ptr<TConSettings> m_settings;
    std::shared_ptr<const TVariantManager> m_variantManager;
    QString m_sql;
    std::shared_ptr<TColumnsInfo> m_columns;
    std::shared_ptr<TAbstractResultSetMetadata> m_metadata;
    int m_rowNo = 0;
    int m_lastRowNo = 0;
    int m_maxRows = 0;
    TResultSetType m_type = TResultSetType::rtForwardOnly;
    TResultSetConcurrency m_concurrency = TResultSetConcurrency::rcReadOnly;
    bool m_lastWasNull = false;
    bool m_derivingValue = false; // the default GetValue is reading the primary getters
    bool m_closed = false;
};

} // namespace dbc
