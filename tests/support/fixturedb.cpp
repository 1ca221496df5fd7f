/*
 * Implements FixtureDb's set-up, statements and row builders, and SqlArg's date conversions. The
 * default constructor has the schema code create and open the file. The DDL constructor registers
 * the Jet provider, creates an empty database and runs the test's own statements. Every statement
 * goes through `runJetSql` with (name, variant) parameters. `insert` writes the INSERT text from
 * column pairs and works out the new row's key. The item, client, material and work builders each
 * fill one table through `insert`.
 */
#include "support/fixturedb.h"

#include "core/dbtool.h"
#include "core/schema.h"
#include "platform/ado/ado.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/base/oledate.h"

#include <QStringList>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the caller's order and strips each SqlArg down to its variant.
std::vector<NamedValue> toNamed(SqlArgs params)
{
    std::vector<NamedValue> named;
    named.reserve(params.size());
    for (const auto &[name, arg] : params)
        named.push_back({name, arg.v});
    return named;
}

// Applies ItemRow's rule that empty texts and 0 keys or counts are stored as Null.
SqlArg textOrNull(const QString &s)
{
    return s.isEmpty() ? SqlArg(nullptr) : SqlArg(s);
}

SqlArg keyOrNull(int key)
{
    return key == 0 ? SqlArg(nullptr) : SqlArg(key);
}

} // namespace

// A null date becomes Null instead of being converted to a date value.
SqlArg::SqlArg(QDate d) : v(d.isNull() ? OleVariant::null() : OleVariant::fromDate(oledate::fromDate(d))) {}

SqlArg::SqlArg(const QDateTime &dt)
    : v(dt.isNull() ? OleVariant::null() : OleVariant::fromDate(oledate::fromDateTime(dt)))
{}

// `m_dir` is declared before `m_path`, so the temporary directory already exists when the file
// path is taken from it.
FixtureDb::FixtureDb(const QString &password) : m_path(m_dir.filePath(u"gmr.mdb"_s))
{
    createDatabaseFile(m_path, password);
    m_conn = openDatabase(m_path, password);
}

FixtureDb::FixtureDb(const QStringList &jetDdl) : m_path(m_dir.filePath(u"own.mdb"_s))
{
    // The provider is registered before the database file is created and opened through it.
    ado::jet::registerJetProvider();
    ado::jet::createDatabase(m_path);
    m_conn = openDatabase(m_path, {});
    for (const QString &ddl : jetDdl)
        exec(ddl);
}

FixtureDb::~FixtureDb()
{
    // Closes only an open connection. The temporary directory and the file go afterwards, when
    // `m_dir` is destroyed.
    if (m_conn && m_conn->state() == ado::adStateOpen)
        m_conn->close();
}

std::shared_ptr<ado::Recordset> FixtureDb::exec(const QString &jetSql, SqlArgs params, qint64 *rowsAffected)
{
    return runJetSql(m_conn, jetSql, toNamed(params), rowsAffected);
}

OleVariant FixtureDb::scalar(const QString &jetSql, SqlArgs params)
{
    const auto rs = exec(jetSql, params);
    // Returns Empty in three cases: no recordset, a closed one (a statement without rows), or one
    // with no rows.
    if (!rs || rs->state() != ado::adStateOpen || rs->eof())
        return {};
    return rs->fields().item(0).value();
}

int FixtureDb::insert(const QString &table, const std::vector<std::pair<QString, SqlArg>> &values)
{
    QStringList columns;
    QStringList markers;
    std::vector<NamedValue> named;
    std::optional<int> givenKey;
    for (const auto &[column, arg] : values) {
        columns.append(u'[' + column + u']');
        // Markers are numbered in column order. For example, {Nm, slf} on Clnt gives "INSERT INTO
        // Clnt ([Nm], [slf]) VALUES (:p0, :p1)".
        markers.append(u":p%1"_s.arg(markers.size()));
        named.push_back({markers.last(), arg.v});
        // The key column is recognised as the table name plus "ID", in any case (DvcID for Dvc).
        // If the caller set it, that value is returned without another query.
        if (column.compare(table + u"ID"_s, Qt::CaseInsensitive) == 0)
            givenKey = int(arg.v.toInt64());
    }
    runJetSql(m_conn, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), markers.join(u", "_s)),
              named);
    if (givenKey)
        return *givenKey;
    // Otherwise the key is the auto-number last generated on the same connection.
    return int(scalar(u"SELECT @@IDENTITY"_s).toInt64());
}

int FixtureDb::item(const ItemRow &row)
{
    std::vector<std::pair<QString, SqlArg>> values = {
        {u"RecTp"_s, row.recTp},
        {u"LSts"_s, row.lSts},
        {u"Dt"_s, row.dt},
        {u"N"_s, textOrNull(row.n)},
        {u"ClntNm"_s, textOrNull(row.clntNm)},
        {u"ClntTel"_s, textOrNull(row.clntTel)},
        {u"DvcNm"_s, textOrNull(row.dvcNm)},
        {u"UIN"_s, textOrNull(row.uin)},
        {u"DvcTp"_s, keyOrNull(row.dvcTp)},
        {u"ServTp"_s, keyOrNull(row.servTp)},
        {u"ODt"_s, row.oDt},
        {u"PrtQnt"_s, keyOrNull(row.prtQnt)},
        {u"PrtIn"_s, keyOrNull(row.prtIn)},
    };
    // DvcID is sent only when a key is asked for. Leaving it out lets the table assign the next
    // auto-number.
    if (row.id != 0)
        values.insert(values.begin(), {u"DvcID"_s, row.id});
    return insert(u"Dvc"_s, values);
}

int FixtureDb::client(const QString &nm, QDate addDate)
{
    return insert(u"Clnt"_s, {{u"Nm"_s, nm}, {u"slf"_s, 0}, {u"AddDate"_s, addDate}});
}

int FixtureDb::material(const QString &nm, int upId, double ratio, Money prcIn, Money prcOut)
{
    return insert(u"TMC"_s, {{u"TMCNm"_s, nm},
                             {u"UpID"_s, upId},
                             {u"IsFld"_s, 0},
                             {u"Ratio"_s, ratio},
                             {u"PrcIn"_s, prcIn},
                             {u"PrcOut"_s, prcOut}});
}

int FixtureDb::work(const QString &nm, const QString &art, double prc)
{
    return insert(u"Wrk"_s,
                  {{u"WrkNm"_s, nm}, {u"WrkArt"_s, art}, {u"WrkPrc"_s, prc}, {u"UpID"_s, 0}, {u"IsFld"_s, 0}});
}
