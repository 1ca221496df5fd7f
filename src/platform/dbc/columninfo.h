#pragma once

#include "platform/dbc/dbctypes.h"

#include <QString>

#include <vector>

namespace dbc {

/// Description of one result-set column. The defaults are those of a column nobody has described yet:
/// read-only and not writable until a driver or the metadata loading says otherwise.
struct TColumnInfo
{
    bool AutoIncrement = false;
    bool CaseSensitive = false;
    bool Searchable = false;
    bool Currency = false;
    TColumnNullableType Nullable = TColumnNullableType::ntNullableUnknown;
    bool Signed = false;
    qint32 ColumnDisplaySize = 0;
    qint32 CharOctedLength = 0; ///< length in bytes
    QString ColumnLabel;
    QString ColumnName;
    QString SchemaName;
    QString TableName;
    QString CatalogName;
    QString DefaultValue; ///< default value text ("" = none)
    QString DefaultExpression;
    qint32 Precision = 0; ///< also the size of text and byte columns
    qint32 Scale = 0;
    TSQLType ColumnType = TSQLType::stUnknown;
    bool ReadOnly = true;
    bool Writable = false;
    bool DefinitelyWritable = false;
    quint16 ColumnCodePage = 0;
};

using TColumnsInfo = std::vector<TColumnInfo>;

} // namespace dbc
