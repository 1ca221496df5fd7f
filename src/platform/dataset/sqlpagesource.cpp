#include "platform/dataset/sqlpagesource.h"

#include "platform/dataset/connection.h"
#include "platform/dataset/params.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

const QString kKeyOrder = u"kOrder"_s;
const QString kKeyId = u"kId"_s;

} // namespace

TSqlPageSource::TSqlPageSource(TConnection &connection, QString orderColumn, QString idColumn)
    : m_query(u"qrPage"_s), m_order(u"P.["_s + orderColumn + u']'), m_id(u"P.["_s + idColumn + u']')
{
    m_query.SetConnection(&connection);
}

void TSqlPageSource::SetText(const QStringList &lines, const TParams &params)
{
    QStringList kept = lines;
    while (!kept.isEmpty() && kept.back().trimmed().isEmpty())
        kept.removeLast();
    if (!kept.isEmpty() && kept.back().trimmed().startsWith(u"ORDER BY"_s, Qt::CaseInsensitive))
        kept.removeLast();
    m_base = kept.join(u'\n').trimmed();
    while (m_base.endsWith(u';'))
        m_base.chop(1);
    m_params.clear();
    for (int i = 0; i < params.Count(); ++i)
        m_params.emplace_back(params.Items(i).Name, params.Items(i).Value);
}

QString TSqlPageSource::statement(const QString &select, const QString &tail) const
{
    return select + u" FROM ("_s + m_base + u") AS P "_s + tail;
}

QString TSqlPageSource::orderBy(Order order) const
{
    const QString direction = order == Order::Listed ? u" DESC"_s : QString();
    return u"ORDER BY "_s + m_order + direction + u", "_s + m_id + direction;
}

void TSqlPageSource::open(const QString &text, const std::optional<TPageKey> &key)
{
    m_query.Close();
    m_query.SQL = QStringList{text};
    TParams &params = m_query.Params();
    for (const auto &[name, value] : m_params) {
        if (TParam *p = params.FindParam(name))
            p->Value = value;
    }
    if (key) {
        if (TParam *p = params.FindParam(kKeyOrder))
            p->Value = key->Order;
        if (TParam *p = params.FindParam(kKeyId))
            p->Value = key->Id;
    }
    m_query.Open();
}

TPageKey TSqlPageSource::keyOfRow() const
{
    // The derived table's first columns are the list's own: the key fields are found by name.
    const QString order = m_order.mid(3, m_order.size() - 4);
    const QString id = m_id.mid(3, m_id.size() - 4);
    return {m_query.FieldByName(order).Value(), m_query.FieldByName(id).Value().toLongLong()};
}

void TSqlPageSource::readRows(int count, const QString &where, Order order, const std::optional<TPageKey> &key,
                              std::vector<TPagedRow> &out)
{
    if (count <= 0)
        return;
    const QString select = u"SELECT TOP %1 P.*"_s.arg(count);
    open(statement(select, (where.isEmpty() ? QString() : u"WHERE "_s + where + u' ') + orderBy(order)), key);
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_query.FieldCount(); ++i)
            m_columns.append(m_query.Fields(i).FieldName());
    }
    for (m_query.First(); !m_query.Eof(); m_query.Next()) {
        TPagedRow row;
        row.Key = keyOfRow();
        row.Values.reserve(size_t(m_query.FieldCount()));
        for (int i = 0; i < m_query.FieldCount(); ++i)
            row.Values.push_back(m_query.Fields(i).Value());
        out.push_back(std::move(row));
    }
    m_query.Close();
}

std::vector<TPagedRow> TSqlPageSource::ReadAfter(const std::optional<TPageKey> &from, int count)
{
    std::vector<TPagedRow> rows;
    const QString isNull = m_order + u" Is Null"_s;
    if (!from) {
        readRows(count, {}, Order::Listed, std::nullopt, rows);
    } else if (from->Order.isValid()) {
        // The index range bounds the numbers; the second term cuts the ties before the key. Past the numbers
        // come the rows without one.
        readRows(count, u"%1 <= :kOrder AND (%1 < :kOrder OR %2 < :kId)"_s.arg(m_order, m_id), Order::Listed, from,
                 rows);
        readRows(count - int(rows.size()), isNull, Order::Listed, std::nullopt, rows);
    } else {
        readRows(count, isNull + u" AND %1 < :kId"_s.arg(m_id), Order::Listed, from, rows);
    }
    return rows;
}

std::vector<TPagedRow> TSqlPageSource::ReadBefore(const std::optional<TPageKey> &before, int count)
{
    // Read turned round (nearest first), then turned back.
    std::vector<TPagedRow> rows;
    const QString isNull = m_order + u" Is Null"_s;
    const QString notNull = m_order + u" Is Not Null"_s;
    if (!before) {
        readRows(count, isNull, Order::Reversed, std::nullopt, rows);
        readRows(count - int(rows.size()), notNull, Order::Reversed, std::nullopt, rows);
    } else if (before->Order.isValid()) {
        readRows(count, u"%1 >= :kOrder AND (%1 > :kOrder OR %2 > :kId)"_s.arg(m_order, m_id), Order::Reversed, before,
                 rows);
    } else {
        readRows(count, isNull + u" AND %1 > :kId"_s.arg(m_id), Order::Reversed, before, rows);
        readRows(count - int(rows.size()), notNull, Order::Reversed, std::nullopt, rows);
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::optional<TPageKey> TSqlPageSource::KeyAt(qint64 position)
{
    if (position < 0)
        return std::nullopt;
    // The keys of the rows up to the position in the list's order, the last of them taken: the index steps
    // that far and only the key columns are read.
    const QString keys = u"SELECT TOP %1 %2 AS kO, %3 AS kI"_s.arg(position + 1).arg(m_order, m_id);
    const QString inner = statement(keys, orderBy(Order::Listed));
    open(u"SELECT TOP 1 K.kO, K.kI FROM ("_s + inner + u") AS K ORDER BY K.kO, K.kI"_s, std::nullopt);
    std::optional<TPageKey> key;
    if (!m_query.Eof())
        key = TPageKey{m_query.Fields(0).Value(), m_query.Fields(1).Value().toLongLong()};
    m_query.Close();
    return key;
}

qint64 TSqlPageSource::Count()
{
    open(statement(u"SELECT Count(*) AS C"_s, {}), std::nullopt);
    const qint64 count = m_query.Fields(0).Value().toLongLong();
    m_query.Close();
    return count;
}

qint64 TSqlPageSource::CountBefore(const TPageKey &key)
{
    const QString where = key.Order.isValid()
                              ? u"WHERE %1 >= :kOrder AND (%1 > :kOrder OR %2 > :kId)"_s.arg(m_order, m_id)
                              : u"WHERE %1 Is Not Null OR %2 > :kId"_s.arg(m_order, m_id);
    open(statement(u"SELECT Count(*) AS C"_s, where), key);
    const qint64 count = m_query.Fields(0).Value().toLongLong();
    m_query.Close();
    return count;
}

std::optional<TPageKey> TSqlPageSource::KeyOf(qint64 id)
{
    open(statement(u"SELECT %1 AS kO, %2 AS kI"_s.arg(m_order, m_id), u"WHERE %1 = :kId"_s.arg(m_id)),
         TPageKey{{}, id});
    std::optional<TPageKey> key;
    if (!m_query.Eof())
        key = TPageKey{m_query.Fields(0).Value(), m_query.Fields(1).Value().toLongLong()};
    m_query.Close();
    return key;
}

} // namespace dataset
