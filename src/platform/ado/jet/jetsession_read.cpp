// The session's reads: the column plan of a statement (names and Jet types of its columns), the rows read at
// once, and the feed that reads the rest when they are asked for.
#include "platform/ado/jet/jetsession.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetsession_p.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

using namespace cells;

bool JetSession::Feed::readMore(qint64 count)
{
    if (m_error)
        throw *m_error; // the rows after a failed read are not known: it fails again, never ends quietly
    if (!m_stmt)
        return false;
    for (qint64 i = 0; i < count; ++i) {
        const int rc = sqlite3_step(m_stmt.get());
        try {
            if (rc == SQLITE_ROW) {
                readRow(*m_rowset, m_stmt.get(), m_kinds, m_rowset->columns);
                continue;
            }
            if (rc != SQLITE_DONE)
                m_session->throwSqlite(rc);
        } catch (const OleError &e) {
            m_error = e;
            m_stmt.reset();
            throw;
        }
        m_stmt.reset();
        return false;
    }
    return true;
}

namespace {

// SQLite renames a "T.*" column that repeats a name elsewhere in a parenthesised join ("Dvc:1"); Jet keeps
// the column's own name, and "T.C" only where two result columns would otherwise share it.
QStringList resultColumnNames(sqlite3_stmt *stmt)
{
    static const QRegularExpression renamed(u"^(.*):\\d+$"_s);
    const int n = sqlite3_column_count(stmt);
    QStringList names;
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char *origin = sqlite3_column_origin_name(stmt, i);
        const QRegularExpressionMatch m = renamed.match(name);
        if (m.hasMatch() && origin && m.captured(1) == QString::fromUtf8(origin))
            name = m.captured(1);
        names.append(name);
    }
    for (int i = 0; i < n; ++i) {
        if (names.count(names[i]) < 2)
            continue;
        const QString clash = names[i];
        for (int j = i; j < n; ++j) {
            const char *table = sqlite3_column_table_name(stmt, j);
            if (names[j] == clash && table)
                names[j] = QString::fromUtf8(table) + u'.' + clash;
        }
    }
    return names;
}

} // namespace

void JetSession::buildColumnPlan(Prepared &entry)
{
    sqlite3_stmt *stmt = entry.stmt.get();
    const int n = sqlite3_column_count(stmt);
    entry.kinds.clear();
    entry.columns.clear();
    entry.planParamDates.clear();
    const auto &items = entry.shape.selectItems;
    const auto &itemDates = entry.translation.itemDates;
    const QStringList names = resultColumnNames(stmt);
    for (int i = 0; i < n; ++i) {
        const QString &name = names[i];
        const char *origin = sqlite3_column_origin_name(stmt, i);
        const char *table = sqlite3_column_table_name(stmt, i);
        ColumnInfo info = expressionColumn(name);
        if (origin && table) {
            const char *decl = nullptr;
            int notNull = 0, primaryKey = 0, autoInc = 0;
            sqlite3_table_column_metadata(m_db, sqlite3_column_database_name(stmt, i), table, origin, &decl, nullptr,
                                          &notNull, &primaryKey, &autoInc);
            const ColumnType type = columnTypeOfDecl(QByteArrayView(decl ? decl : ""), autoInc != 0);
            const bool counter = type.type == JetType::Counter;
            info.flags = (counter ? 0u : quint32(dbColumnFlagWrite))
                         | (notNull || counter ? 0u : quint32(dbColumnFlagIsNullable | dbColumnFlagMaybeNull));
            describeAs(info, type);
            info.properties = {{u"BASECOLUMNNAME"_s, OleVariant::fromString(QString::fromUtf8(origin))},
                               {u"BASETABLENAME"_s, OleVariant::fromString(QString::fromUtf8(table))},
                               {u"ISAUTOINCREMENT"_s, OleVariant::fromBool(autoInc != 0)},
                               {u"KEYCOLUMN"_s, OleVariant::fromBool(primaryKey != 0)}};
            entry.kinds.push_back(cellKindOf(type.type));
            entry.columns.push_back(std::move(info));
            continue;
        }
        // A computed column over a currency or date column keeps that type, as Jet reports it.
        QString item;
        if (items.size() == size_t(n))
            item = items[size_t(i)];
        else
            for (const QString &candidate : items)
                if (candidate.endsWith(name, Qt::CaseInsensitive)
                    || candidate.endsWith(u'[' + name + u']', Qt::CaseInsensitive)
                    || candidate.endsWith(u'"' + name + u'"', Qt::CaseInsensitive))
                    item = candidate;
        JetType hint = JetType::Unknown;
        const auto resolve = [&](const QString &tableName, const QString &column) {
            auto lookIn = [&](const QString &t) {
                for (const TableColumn &c : columnsOf(t))
                    if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                        hint = c.type.type;
                        return true;
                    }
                return false;
            };
            if (!tableName.isEmpty() && lookIn(tableName))
                return true;
            for (const QString &identifier : std::as_const(entry.shape.identifiers))
                if (identifier.compare(column, Qt::CaseInsensitive) != 0 && lookIn(identifier))
                    return true;
            return false;
        };
        if (!item.isEmpty())
            baseColumnOfExpression(item, resolve);
        // Jet types date arithmetic, date functions, #date# literals and date parameters as Date.
        if (hint == JetType::Unknown && itemDates.size() == size_t(n)) {
            const DateSource &source = itemDates[size_t(i)];
            switch (source.kind) {
            case DateSource::Kind::Date: hint = JetType::DateTime; break;
            case DateSource::Kind::Column:
                resolve(source.qualifier, source.column);
                if (hint != JetType::DateTime)
                    hint = JetType::Unknown;
                break;
            case DateSource::Kind::Param:
                entry.planParamDates = entry.paramDates;
                if (size_t(source.param - 1) < entry.paramDates.size() && entry.paramDates[size_t(source.param - 1)])
                    hint = JetType::DateTime;
                break;
            case DateSource::Kind::None: break;
            }
        }
        if (hint == JetType::Currency || hint == JetType::DateTime) {
            describeAs(info, {hint, 0});
            entry.kinds.push_back(cellKindOf(hint));
        } else {
            entry.kinds.push_back(CellKind::Raw);
        }
        entry.columns.push_back(std::move(info));
    }
    entry.planned = true;
}

// A plain read of a whole table whose caller skips some columns steps a statement that leaves them out, Null
// in their place, scanning the table as a whole as the plain read does (so the rows come in the same order).
sqlite3_stmt *JetSession::narrowedRead(Prepared &entry, const std::vector<CellKind> &kinds)
{
    static const QRegularExpression wholeTable(u"^SELECT \\* FROM (\"(?:[^\"]|\"\")+\")$"_s);
    if (entry.narrowStmt && entry.narrowKinds == kinds)
        return entry.narrowStmt.get();
    const QRegularExpressionMatch m = wholeTable.match(entry.translation.sql);
    if (!m.hasMatch() || !entry.translation.params.empty() || kinds.size() != entry.columns.size())
        return nullptr;
    QString list;
    for (size_t c = 0; c < kinds.size(); ++c) {
        if (c > 0)
            list += u", "_s;
        QString name = entry.columns[c].name;
        list += kinds[c] == CellKind::Skip ? u"NULL"_s : u'"' + name.replace(u'"', u"\"\""_s) + u'"';
    }
    entry.narrowStmt = prepareStatement(
        m_db, (u"SELECT "_s + list + u" FROM "_s + m.captured(1) + u" NOT INDEXED"_s).toUtf8().constData());
    entry.narrowKinds = kinds;
    return entry.narrowStmt.get();
}

void JetSession::readRow(Rowset &rowset, sqlite3_stmt *stmt, const CellKindList &kinds,
                         const std::vector<ColumnInfo> &columns)
{
    for (int c = 0; c < int(kinds.size()); ++c) {
        try {
            readCell(rowset, stmt, c, kinds[size_t(c)]);
        } catch (const dbc::DbError &e) {
            // A computed value that overflowed is the expression's overflow; a stored value the
            // column's type cannot hold says which column, and nothing is invented.
            if (kinds[size_t(c)] == CellKind::Raw)
                throw OleError(e.message(), kDbCantConvertValue);
            throw OleError(
                u"%1: the value stored in column '%2' cannot be read."_s.arg(e.message(), columns[size_t(c)].name),
                kDbCantConvertValue);
        }
    }
}

void JetSession::finishFeeds()
{
    // A feed read to its end is dropped; one that throws stays, and the write waits for the error's fix.
    while (!m_feeds.empty()) {
        if (const std::shared_ptr<Feed> feed = m_feeds.back().lock(); feed && feed->reading()) {
            while (feed->readMore(std::numeric_limits<qint64>::max())) {}
        }
        m_feeds.pop_back();
    }
}

std::shared_ptr<const Rowset> JetSession::readRows(Prepared &entry, const ReadOptions &read,
                                                   std::shared_ptr<RowFeed> &feed)
{
    // A column typed by a parameter follows the type of the value bound this time.
    if (!entry.planned || (!entry.planParamDates.empty() && entry.planParamDates != entry.paramDates))
        buildColumnPlan(entry);
    auto rowset = std::make_shared<Rowset>();
    rowset->columns = entry.columns;
    const int n = int(entry.kinds.size());
    // Cells of columns the caller does not read are skipped; a computed column is read all the same, as its
    // values settle its type.
    std::vector<CellKind> wanted;
    if (!read.columns.isEmpty()) {
        wanted = entry.kinds;
        for (int c = 0; c < n; ++c) {
            if (wanted[size_t(c)] != CellKind::Raw
                && !read.columns.contains(entry.columns[size_t(c)].name, Qt::CaseInsensitive))
                wanted[size_t(c)] = CellKind::Skip;
        }
    }
    const std::vector<CellKind> &kinds = wanted.empty() ? entry.kinds : wanted;
    sqlite3_stmt *narrowed = wanted.empty() ? nullptr : narrowedRead(entry, wanted);
    const ResetGuard resetNarrowed(narrowed);
    sqlite3_stmt *stmt = narrowed ? narrowed : entry.stmt.get();
    // Only stored columns can be fed: a computed column's type is settled by all its values.
    const bool feeds = read.firstRows > 0 && read.maxRecords <= 0 && !narrowed
                       && std::ranges::find(kinds, CellKind::Raw) == kinds.end();
    const qint64 maxRecords = feeds ? read.firstRows : read.maxRecords;
    qint64 rows = 0;
    int rc = SQLITE_ROW;
    while ((maxRecords <= 0 || rows < maxRecords) && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        readRow(*rowset, stmt, kinds, entry.columns);
        ++rows;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwSqlite(rc);
    if (feeds && rc == SQLITE_ROW) {
        // The feed takes the statement where it stopped; the entry gets a fresh one for its next run.
        StmtPtr taken = std::move(entry.stmt);
        entry.stmt = prepareStatement(m_db, sqlite3_sql(taken.get()));
        auto kept = std::make_shared<Feed>(this, std::move(taken), rowset, kinds);
        std::erase_if(m_feeds, [](const std::weak_ptr<Feed> &f) { return f.expired(); });
        m_feeds.push_back(kept);
        feed = std::move(kept);
        return rowset;
    }
    for (int c = 0; c < n; ++c)
        if (kinds[size_t(c)] == CellKind::Raw)
            settleExpressionColumn(*rowset, c);
    return rowset;
}

} // namespace ado::jet
