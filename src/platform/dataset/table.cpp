/*
 * Reads a whole table by name, and, for a narrowed read, the same statement with a WHERE comparing
 * one column to a whole number.
 */
#include "platform/dataset/table.h"

using namespace Qt::Literals::StringLiterals;

namespace dataset {

TTable::TTable(QString name) : TSqlDataSet(std::move(name)) {}

void TTable::SetTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    Close();
    m_tableName = name;
}

QString TTable::SqlText() const
{
    return u"SELECT * FROM ["_s + m_tableName + u']';
}

QString TTable::SqlTextWhereEquals(const QString &column, qint64 number) const
{
    return SqlText() + u" WHERE ["_s + column + u"] = "_s + QString::number(number);
}

} // namespace dataset
