#pragma once

#include "platform/dbc/columninfo.h"

#include <QString>

#include <memory>

namespace dbc {

class TAbstractConnection;

/// Column descriptions of a result set, shared with it. On the first question about tables, defaults or
/// nullability it completes them once from the SQL text and the connection's catalogue (`LoadColumns`).
class TAbstractResultSetMetadata
{
public:
    TAbstractResultSetMetadata(std::shared_ptr<TColumnsInfo> columns, QString sql,
                               std::shared_ptr<TAbstractConnection> connection);
    virtual ~TAbstractResultSetMetadata() = default;
    TAbstractResultSetMetadata(const TAbstractResultSetMetadata &) = delete;
    TAbstractResultSetMetadata &operator=(const TAbstractResultSetMetadata &) = delete;

    int GetColumnCount() const { return int(m_columns->size()); }
    /// 1-based; loads the columns first.
    const TColumnInfo &GetColumnInfo(int column);
    QString GetColumnName(int column) const { return Raw(column).ColumnName; }
    TSQLType GetColumnType(int column) const { return Raw(column).ColumnType; }
    bool IsAutoIncrement(int column) const { return Raw(column).AutoIncrement; }
    bool IsReadOnly(int column) const { return Raw(column).ReadOnly; }
    bool IsWritable(int column) const { return Raw(column).Writable; }
    QString GetTableName(int column) { return GetColumnInfo(column).TableName; }
    QString GetSchemaName(int column) { return GetColumnInfo(column).SchemaName; }
    QString GetDefaultValue(int column) { return GetColumnInfo(column).DefaultValue; }

    /// 1-based index of the column labelled `name` (exact first, then without letter case), else 0.
    int FindColumn(const QString &name) const;

    /// Completes table names (single-table selects), default values and nullability once.
    virtual void LoadColumns();
    /// Drivers that describe everything themselves switch the loading off.
    void SetMetadataLoaded(bool loaded) { m_loaded = loaded; }

private:
    const TColumnInfo &Raw(int column) const;

    std::shared_ptr<TColumnsInfo> m_columns;
    QString m_sql;
    std::shared_ptr<TAbstractConnection> m_connection;
    bool m_loaded = false;
};

} // namespace dbc
