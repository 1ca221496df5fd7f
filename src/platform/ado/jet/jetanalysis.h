#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

/// A light reading of translated (SQLite) statements: what kind of statement it is, which column a
/// bound parameter is written into, and which base column an expression of the select list stands
/// over. It never changes the text; anything it does not understand gives "unknown".
namespace ado::jet {

enum class StatementKind { Select, Insert, Update, Delete, Create, Drop, Alter, Other };

struct ParamTarget
{
    int param = 0; ///< 1-based ?N
    QString column;
};

struct StatementShape
{
    StatementKind kind = StatementKind::Other;
    QString table;                    ///< target of INSERT/UPDATE/DELETE/CREATE/ALTER/DROP
    std::vector<ParamTarget> targets; ///< INSERT/UPDATE: parameters written as a column's whole value
    std::vector<QString> selectItems; ///< top-level items of the first select list, as written
    QStringList identifiers;          ///< every identifier of the text (for table lookups)
};

StatementShape analyseStatement(const QString &sql);

/// The base column an expression stands for when it is a column reference, or an aggregate or
/// pass-through function (Sum, Min, Max, First, Last, Nz, IIf, Coalesce) over one. `resolve` gets a
/// (table or alias, column) pair and returns whether the column was found; the first found wins.
/// Returns false when the expression is anything else.
bool baseColumnOfExpression(const QString &item,
                            const std::function<bool(const QString &table, const QString &column)> &resolve);

} // namespace ado::jet
