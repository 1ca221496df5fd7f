/*
 * Answers the keyset pager's questions about one list query with Jet SQL statements over the
 * list's text as the derived table "P". Every read goes through open, which loads the statement
 * into the single query m_query, fills the list's parameters and the key parameters, and opens it.
 * The list falls into two parts: the rows with an order number, descending, then those without
 * one, by id descending. ReadAfter, ReadBefore, Skip and CountBetween walk these parts in turn.
 * partEnd caches each part's last key in m_ends until Forget or SetText clears it.
 */
#include "platform/dataset/sqlpagesource.h"

#include "platform/dataset/connection.h"
#include "platform/dataset/params.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// Only parameters the statement declares get a value, so a read that never mentions ":bId" passes
// over it without error.
void setParam(dataset::TParams &params, const QString &name, const QVariant &value)
{
    if (dataset::TParam *p = params.FindParam(name))
        p->Value = value;
}

} // namespace

TSqlPageSource::TSqlPageSource(TConnection &connection, QString orderColumn, QString idColumn)
    : m_query(u"qrPage"_s), m_order(u"P.["_s + orderColumn + u']'), m_id(u"P.["_s + idColumn + u']')
{
    m_query.SetConnection(&connection);
}

void TSqlPageSource::SetText(const QStringList &lines, const TParams &params)
{
    // Trailing blank lines go first so the ORDER BY check looks at the last line that holds text.
    // Only that one line is dropped, since the pages bring their own order.
    QStringList kept = lines;
    while (!kept.isEmpty() && kept.back().trimmed().isEmpty())
        kept.removeLast();
    if (!kept.isEmpty() && kept.back().trimmed().startsWith(u"ORDER BY"_s, Qt::CaseInsensitive))
        kept.removeLast();
    // A trailing semicolon would end the statement inside the derived table's parentheses.
    m_base = kept.join(u'\n').trimmed();
    while (m_base.endsWith(u';'))
        m_base.chop(1);
    m_params.clear();
    // New text can hold other rows, so the part ends read for the old text no longer hold.
    m_ends = {};
    for (int i = 0; i < params.Count(); ++i)
        m_params.emplace_back(params.Items(i).Name, params.Items(i).Value);
}

QString TSqlPageSource::statement(const QString &select, const QString &tail) const
{
    return select + u" FROM ("_s + m_base + u") AS P "_s + tail;
}

QString TSqlPageSource::orderBy(Order order) const
{
    // Listed is the list's own order, with both columns descending. Reversed sorts both ascending,
    // nearest first for reads going backwards.
    const QString direction = order == Order::Listed ? u" DESC"_s : QString();
    return u"ORDER BY "_s + m_order + direction + u", "_s + m_id + direction;
}

void TSqlPageSource::open(const QString &text, const std::optional<TPageKey> &from,
                          const std::optional<TPageKey> &before, std::optional<qint64> rowId)
{
    m_query.Close();
    m_query.SQL = QStringList{text};
    TParams &params = m_query.Params();
    for (const auto &[name, value] : m_params)
        setParam(params, name, value);
    if (from) {
        setParam(params, u"kOrder"_s, from->Order);
        setParam(params, u"kId"_s, from->Id);
    }
    if (before) {
        setParam(params, u"bOrder"_s, before->Order);
        setParam(params, u"bId"_s, before->Id);
    }
    if (rowId)
        setParam(params, u"rId"_s, *rowId);
    m_query.Open();
}

// Strips the "P.[" prefix and the closing bracket: "P.[Date]" has 8 characters, and mid(3, 4)
// gives "Date".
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
    // A zero or negative count reads nothing, so topping up a page that is already full costs no
    // statement.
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

// A numbered key reads the numbered rows past it, then fills the page with rows without a number.
// A key without a number has only such rows after it. For key (5, 12), the first condition passes
// (5, 10) and (3, 99) but not (5, 14).
std::vector<TPagedRow> TSqlPageSource::ReadAfter(const std::optional<TPageKey> &from, int count)
{
    std::vector<TPagedRow> rows;
    const QString isNull = m_order + u" Is Null"_s;
    // With no key, the descending order already puts the rows without a number last, so one
    // statement reads the start of the list.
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

// With no key, the rows without a number are nearest the end, so they are read first. A numbered
// key has only numbered rows before it. A key without a number has the greater ids, then every
// numbered row.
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

// No key gives both parts whole. A numbered key gives the numbered rows past it, then every row
// without a number. A key without a number leaves only the smaller ids without one.
std::vector<TSqlPageSource::Part> TSqlPageSource::partsAfter(const std::optional<TPageKey> &from) const
{
    const QString isNull = m_order + u" Is Null"_s;
    if (!from)
        return {{m_order + u" Is Not Null"_s, true}, {isNull, false}};
    if (from->Order.isValid())
        return {{u"%1 <= :kOrder AND (%1 < :kOrder OR %2 < :kId)"_s.arg(m_order, m_id), true}, {isNull, false}};
    return {{isNull + u" AND %1 < :kId"_s.arg(m_id), false}};
}

std::optional<QString> TSqlPageSource::beforeIn(const Part &part, const TPageKey &key) const
{
    // Every row with a number comes before a row without one.
    if (key.Order.isValid())
        return part.Numbers ? std::optional(u"%1 >= :bOrder AND (%1 > :bOrder OR %2 > :bId)"_s.arg(m_order, m_id))
                            : std::nullopt;
    // Before a key without a number lie the whole numbered part (the empty condition) and the
    // greater ids of the other part.
    return part.Numbers ? QString() : u"%1 > :bId"_s.arg(m_id);
}

std::optional<TPageKey> TSqlPageSource::readKey(const QString &text, const std::optional<TPageKey> &from)
{
    open(text, from);
    std::optional<TPageKey> key;
    if (!m_query.Eof())
        key = TPageKey{m_query.FieldByName(u"kO"_s).Value(), m_query.FieldByName(u"kI"_s).Value().toLongLong()};
    m_query.Close();
    return key;
}

qint64 TSqlPageSource::readCount(const QString &text, const std::optional<TPageKey> &from,
                                 const std::optional<TPageKey> &before, std::optional<qint64> rowId)
{
    open(text, from, before, rowId);
    const qint64 count = m_query.Fields(0).Value().toLongLong();
    m_query.Close();
    return count;
}

void TSqlPageSource::Forget()
{
    m_ends = {};
}

// The outer optional says whether the end was read, the inner one whether the part has rows. Slot
// 0 is the numbered part.
std::optional<TPageKey> TSqlPageSource::partEnd(bool numbers)
{
    std::optional<std::optional<TPageKey>> &end = m_ends[numbers ? 0 : 1];
    if (!end) {
        const QString where = m_order + (numbers ? u" Is Not Null"_s : u" Is Null"_s);
        // TOP 1 in reversed order gives the part's last row. It holds for any key, since the rows
        // after a key are a tail of the part.
        end = readKey(statement(u"SELECT TOP 1 %1 AS kO, %2 AS kI"_s.arg(m_order, m_id),
                                u"WHERE "_s + where + u' ' + orderBy(Order::Reversed)),
                      std::nullopt);
    }
    return *end;
}

// Returns where it stopped and how many rows it passed, which is fewer than `steps` when the list
// runs out. For 5 steps past 3 numbered rows and 4 rows without a number, the first part ends
// within the steps and counts 3. The second part then takes 2 and returns its 2nd row with 5.
std::pair<std::optional<TPageKey>, qint64> TSqlPageSource::Skip(const std::optional<TPageKey> &from, qint64 steps)
{
    qint64 stepped = 0;
    std::optional<TPageKey> at = from;
    for (const Part &part : partsAfter(from)) {
        const qint64 wanted = steps - stepped;
        if (wanted <= 0)
            break;
        // The last of the part's first `wanted` keys: the index steps that far, reading only the key columns.
        const QString first = statement(u"SELECT TOP %1 %2 AS kO, %3 AS kI"_s.arg(wanted).arg(m_order, m_id),
                                        u"WHERE "_s + part.Where + u' ' + orderBy(Order::Listed));
        // The ascending outer order puts first the row that comes last in list order among those
        // taken.
        const std::optional<TPageKey> key = readKey(
            u"SELECT TOP 1 K.kO, K.kI FROM ("_s + first + u") AS K ORDER BY K.kO, K.kI"_s, from);
        if (!key)
            continue; // an empty part
        if (key != partEnd(part.Numbers))
            return {key, steps}; // short of the part's end: every step taken
        // The part ends within the steps: how many it held.
        stepped += readCount(u"SELECT Count(*) AS C FROM ("_s + first + u") AS K"_s, from, std::nullopt);
        at = key;
    }
    return {at, stepped};
}

qint64 TSqlPageSource::CountBetween(const std::optional<TPageKey> &from, const TPageKey &key)
{
    qint64 count = 0;
    for (const Part &part : partsAfter(from)) {
        const std::optional<QString> before = beforeIn(part, key);
        if (!before)
            continue;
        const QString where = before->isEmpty() ? part.Where : part.Where + u" AND ("_s + *before + u')';
        count += readCount(statement(u"SELECT Count(*) AS C"_s, u"WHERE "_s + where), from, key);
    }
    return count;
}

// Only the row's id is used: a row the list does not hold gives false.
bool TSqlPageSource::RowBefore(const TPageKey &row, const TPageKey &key)
{
    const QString before = key.Order.isValid() ? u"%1 >= :bOrder AND (%1 > :bOrder OR %2 > :bId)"_s.arg(m_order, m_id)
                                               : u"%1 Is Not Null OR %2 > :bId"_s.arg(m_order, m_id);
    return readCount(statement(u"SELECT Count(*) AS C"_s, u"WHERE %1 = :rId AND (%2)"_s.arg(m_id, before)),
                     std::nullopt, key, row.Id)
           > 0;
}

// An id the list does not hold gives nullopt.
std::optional<TPageKey> TSqlPageSource::KeyOf(qint64 id)
{
    return readKey(statement(u"SELECT %1 AS kO, %2 AS kI"_s.arg(m_order, m_id), u"WHERE %1 = :kId"_s.arg(m_id)),
                   TPageKey{{}, id});
}

} // namespace dataset
