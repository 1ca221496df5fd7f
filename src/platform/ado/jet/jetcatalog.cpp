#include "platform/ado/jet/jetcatalog.h"

#include "platform/ado/ado.h"
#include "platform/base/oledate.h"

#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

namespace {

QString columnText(sqlite3_stmt *stmt, int i)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    // SQL NULL gives a null pointer and so a null QString; the byte count is read after the text
    // call, so it measures the UTF-8 form.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, i)) : QString();
}

void bindText(sqlite3_stmt *stmt, int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `utf8` is destroyed when this function
    // returns, before the statement is stepped.
    sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool tableExists(sqlite3 *db, const char *name)
{
    const StmtPtr stmt = prepareStatement(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    // SQLITE_STATIC needs `name` to outlive the statement; callers pass constant strings such as
    // kDefaultsTable.
    sqlite3_bind_text(stmt.get(), 1, name, -1, SQLITE_STATIC);
    // Only whether a first row exists matters; the statement is finalized on return.
    return stepRow(stmt.get());
}

} // namespace

void StmtDeleter::operator()(sqlite3_stmt *stmt) const
{
    sqlite3_finalize(stmt);
}

StmtPtr prepareStatement(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    // A length of -1 reads up to the terminating NUL, and the tail is ignored, so only the first
    // statement in `sql` is compiled.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw OleError(QString::fromUtf8(sqlite3_errmsg(db)), kEFail);
    return StmtPtr(stmt);
}

bool stepRow(sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code, such as SQLITE_BUSY, is raised with the message of the statement's own
    // connection.
    throw OleError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))), kEFail);
}

void execSql(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw OleError(QString::fromUtf8(sqlite3_errmsg(db)), kEFail);
}

bool isSystemTable(const QString &name)
{
    // The case-insensitive match makes "SQLITE_sequence" and "__JET_defaults" system tables too.
    return name.startsWith(u"__jet_"_s, Qt::CaseInsensitive) || name.startsWith(u"sqlite_"_s, Qt::CaseInsensitive);
}

std::vector<TableEntry> listTables(sqlite3 *db)
{
    std::vector<TableEntry> out;
    const StmtPtr stmt = prepareStatement(
        db, "SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view') ORDER BY name");
    while (stepRow(stmt.get())) {
        const QString name = columnText(stmt.get(), 0);
        const bool view = columnText(stmt.get(), 1) == u"view"_s;
        // A view is always "VIEW", even when its name has a system prefix.
        out.push_back({name, view ? u"VIEW"_s : isSystemTable(name) ? u"SYSTEM TABLE"_s : u"TABLE"_s});
    }
    return out;
}

std::vector<TableColumn> tableColumns(sqlite3 *db, const QString &table)
{
    std::vector<TableColumn> out;
    // This is kept for the whole loop because it is bound with SQLITE_STATIC and passed to every
    // metadata call.
    const QByteArray tableUtf8 = table.toUtf8();
    {
        const StmtPtr stmt = prepareStatement(
            db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
        sqlite3_bind_text(stmt.get(), 1, tableUtf8.constData(), int(tableUtf8.size()), SQLITE_STATIC);
        while (stepRow(stmt.get())) {
            TableColumn c;
            c.name = columnText(stmt.get(), 0);
            const QByteArray nameUtf8 = c.name.toUtf8();
            int autoInc = 0;
            // table_info does not report AUTOINCREMENT, so the flag is read from the column
            // metadata and passed to columnTypeOfDecl with the declared type.
            sqlite3_table_column_metadata(db, nullptr, tableUtf8.constData(), nameUtf8.constData(), nullptr, nullptr,
                                          nullptr, nullptr, &autoInc);
            const auto *decl = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 1));
            // A column declared without a type gets empty text.
            c.type = columnTypeOfDecl(QByteArrayView(decl ? decl : ""), autoInc != 0);
            c.notNull = sqlite3_column_int(stmt.get(), 2) != 0;
            c.sqliteDefault = columnText(stmt.get(), 3);
            c.pkOrdinal = sqlite3_column_int(stmt.get(), 4);
            c.jetDefault = jetDefaultFromSqlite(c.sqliteDefault, c.type.type);
            out.push_back(std::move(c));
        }
    }
    // An empty result means there is no such table. Without __jet_defaults, preparing the query
    // below would throw.
    if (out.empty() || !tableExists(db, kDefaultsTable))
        return out;
    const StmtPtr stmt = prepareStatement(
        db, "SELECT column_name, jet_default FROM __jet_defaults WHERE table_name = ?1 COLLATE NOCASE");
    bindText(stmt.get(), 1, table);
    while (stepRow(stmt.get())) {
        const QString column = columnText(stmt.get(), 0);
        // Each column whose name matches case-insensitively takes the stored text, and a later row
        // for the same column wins.
        for (TableColumn &c : out)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                c.jetDefault = columnText(stmt.get(), 1);
    }
    return out;
}

QString jetDefaultFromSqlite(const QString &sqliteDefault, JetType type)
{
    const QString t = sqliteDefault.trimmed();
    if (t.isEmpty() || t.compare(u"NULL"_s, Qt::CaseInsensitive) == 0)
        return {};
    // A quoted literal is unescaped and then requoted Jet's way: 'it''s' becomes "it's", and 'say
    // "hi"' becomes "say ""hi""".
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\'')) {
        QString inner = t.mid(1, t.size() - 2).replace(u"''"_s, u"'"_s);
        return u'"' + inner.replace(u"\""_s, u"\"\""_s) + u'"';
    }
    // Numbers are rewritten only for YesNo (any nonzero value is True) and DateTime (an OLE day,
    // shown with a time only when it is not midnight).
    if (const auto n = parseNumber(t)) {
        if (type == JetType::YesNo)
            return *n != 0 ? u"True"_s : u"False"_s;
        if (type == JetType::DateTime) {
            const QDateTime dt = oledate::toDateTime(*n);
            const QString date = dt.toString(u"M/d/yyyy"_s);
            return u'#' + (dt.time().msecsSinceStartOfDay() == 0 ? date : date + dt.toString(u" HH:mm:ss"_s)) + u'#';
        }
    }
    // Anything else, such as an unquoted number for a Long column or an expression, is returned
    // trimmed.
    return t;
}

} // namespace ado::jet
