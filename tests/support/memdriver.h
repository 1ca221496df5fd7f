#pragma once

#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractdriver.h"
#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/abstractresultset.h"
#include "platform/dbc/columninfo.h"
#include "platform/dbc/databasemetadata.h"
#include "platform/dbc/genericcachedresolver.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A tiny driver over in-memory tables for the tests. It understands exactly the statement forms the
// resolver and the tests produce: SELECT */columns FROM t [WHERE ...], SELECT @@IDENTITY,
// INSERT INTO t (..) VALUES (?,..), UPDATE t SET c=?,.. WHERE .., DELETE FROM t WHERE ..,
// with conditions "c=?" and "c IS NULL" joined by AND, optionally in parentheses. `Fail` lets a test make
// the next writes fail with a text of its choosing.
namespace testdb {

struct Table
{
    QString Name;
    dbc::TColumnsInfo Columns; // AutoIncrement, DefaultValue and Nullable are the table's definition
    QStringList Key;
    std::vector<std::vector<dbc::Variant>> Rows;
    qint64 NextId = 1;
};

struct Executed
{
    QString SQL;
    std::vector<dbc::Variant> Params;
    QStringList ParamNames; // names of the markers from the statement's parameter record
};

struct Database
{
    std::map<QString, Table> Tables; // by upper-case name
    dbc::Variant LastIdentity;
    std::vector<Executed> Log;
    int ColumnListings = 0;
    /// Called before every INSERT, UPDATE and DELETE; a non-empty answer fails the statement with that text.
    std::function<QString(const QString &sql)> Fail;

    Table &AddTable(const QString &name, dbc::TColumnsInfo columns, QStringList key);
    Table &Get(const QString &name);
};

class MemDriver final : public dbc::TAbstractDriver
{
public:
    static constexpr auto kProtocol = "memtest";
    explicit MemDriver(std::shared_ptr<Database> db);
    std::shared_ptr<dbc::TAbstractConnection> Connect(const dbc::TURL &url) override;

private:
    std::shared_ptr<Database> m_db;
};

class MemConnection final : public dbc::TAbstractConnection
{
public:
    MemConnection(std::shared_ptr<dbc::TAbstractDriver> driver, const dbc::TURL &url,
                  std::shared_ptr<dbc::TAbstractPlainDriver> plain, std::shared_ptr<Database> db);
    ~MemConnection() override;

    using TAbstractConnection::CreatePreparedStatement;
    std::shared_ptr<dbc::TAbstractPreparedStatement> CreatePreparedStatement(const QString &sql,
                                                                             const QStringList &info) override;
    std::shared_ptr<dbc::TAbstractPreparedStatement> CreatePreparedStatement(
        const QString &sql, const QStringList &info, std::shared_ptr<const dbc::TSQLParamsInfo> params) override;
    bool AcceptsParamsInfo() const override { return true; }
    void Open() override;
    void Close() override;

    const std::shared_ptr<Database> &Db() const { return m_db; }

private:
    std::shared_ptr<Database> m_db;
};

class MemStatement final : public dbc::TAbstractPreparedStatement
{
public:
    MemStatement(std::shared_ptr<MemConnection> connection, const QString &sql, const QStringList &info,
                 std::shared_ptr<const dbc::TSQLParamsInfo> params);

    std::shared_ptr<dbc::TAbstractResultSet> ExecuteQueryPrepared() override;
    int ExecuteUpdatePrepared() override;

private:
    Database &Db() const;
};

/// The native resolver: the generic one plus the identity of the last insert.
class MemResolver final : public dbc::TGenericCachedResolver
{
public:
    MemResolver(const std::shared_ptr<dbc::TAbstractStatement> &statement,
                std::shared_ptr<dbc::TAbstractResultSetMetadata> metadata)
        : TGenericCachedResolver(statement, std::move(metadata))
    {}
    /// Asks the connection, as a real driver would.
    dbc::Variant GetIdentity() override;
};

/// Forward-only reader over copied rows.
class MemResultSet final : public dbc::TAbstractResultSet
{
public:
    MemResultSet(const std::shared_ptr<dbc::TAbstractStatement> &statement, const QString &sql,
                 dbc::TColumnsInfo columns, std::vector<std::vector<dbc::Variant>> rows);

    bool Next() override;
    bool IsNull(int column) override;
    bool GetBoolean(int column) override;
    quint64 GetULong(int column) override;
    qint64 GetLong(int column) override;
    double GetDouble(int column) override;
    double GetBigDecimal(int column) override;
    QByteArray GetString(int column) override;
    QString GetUnicodeString(int column) override;
    QByteArray GetBytes(int column) override;
    double GetDate(int column) override;
    double GetTimestamp(int column) override;
    dbc::IBlobPtr GetBlob(int column) override;

private:
    const dbc::Variant &Cell(int column);

    std::vector<std::vector<dbc::Variant>> m_rows;
    size_t m_pos = 0;
};

class MemMetadata final : public dbc::TAbstractDatabaseMetadata
{
public:
    MemMetadata(dbc::TAbstractConnection &connection, const dbc::TURL &url, std::shared_ptr<Database> db)
        : TAbstractDatabaseMetadata(connection, url), m_db(std::move(db))
    {}

protected:
    ResultSet ListColumns(const QString &catalog, const QString &schemaPattern, const QString &tableNamePattern,
                          const QString &columnNamePattern) override;
    ResultSet ListPrimaryKeys(const QString &catalog, const QString &schema, const QString &table) override;

private:
    std::shared_ptr<Database> m_db;
};

/// A column description as the driver reports it for a result set.
dbc::TColumnInfo Column(const QString &name, dbc::TSQLType type, bool autoInc = false, const QString &def = {});

} // namespace testdb
