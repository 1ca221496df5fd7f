/*
 * Builds an in-memory database with one table, registers a driver over it with the global
 * DriverManager, and connects through the "MemTest" protocol, adding any extra URL properties. The
 * destructor deregisters the driver, and copying is deleted so each registration is undone once.
 * AddRow writes rows directly into the table without SQL. Open prepares and runs a query and
 * returns it as a cached result set. Executed reads back the SQL texts the database has logged.
 */
#pragma once

#include "support/memdriver.h"

#include "platform/dbc/abstractcachedresultset.h"
#include "platform/dbc/drivermanager.h"
#include "platform/dbc/url.h"

#include <QString>

// A registered in-memory driver with the table Dvc (DvcID auto-increment key, Nm text, Qnt integer with
// the default "7", Flg boolean) and an open connection to it.
struct MemFixture
{
    std::shared_ptr<testdb::Database> db = std::make_shared<testdb::Database>();
    std::shared_ptr<testdb::MemDriver> driver = std::make_shared<testdb::MemDriver>(db);
    std::shared_ptr<dbc::TAbstractConnection> conn;

    explicit MemFixture(QStringList urlProperties = {})
    {
        using dbc::TSQLType;
        db->AddTable(QStringLiteral("Dvc"),
                     {testdb::Column(QStringLiteral("DvcID"), TSQLType::stLong, true),
                      testdb::Column(QStringLiteral("Nm"), TSQLType::stUnicodeString),
                      testdb::Column(QStringLiteral("Qnt"), TSQLType::stInteger, false, QStringLiteral("7")),
                      testdb::Column(QStringLiteral("Flg"), TSQLType::stBoolean)},
                     {QStringLiteral("DvcID")});
        // The driver must be registered before Connect, which finds it by the URL's protocol.
        dbc::DriverManager().RegisterDriver(driver);
        dbc::TURL url;
        url.Protocol = QStringLiteral("MemTest");
        url.Database = QStringLiteral("mem");
        url.Properties = std::move(urlProperties);
        conn = dbc::DriverManager().Connect(url);
    }
    // Without deregistration, the driver would stay in the global manager for later tests.
    ~MemFixture() { dbc::DriverManager().DeregisterDriver(driver); }
    MemFixture(const MemFixture &) = delete;
    MemFixture &operator=(const MemFixture &) = delete;

    void AddRow(qint64 id, const QString &nm, qint32 qnt)
    {
        auto &t = db->Get(QStringLiteral("Dvc"));
        t.Rows.push_back({dbc::Variant::fromInt(id), dbc::Variant::fromUnicodeString(nm), dbc::Variant::fromInt(qnt),
                          dbc::Variant::fromBool(false)});
        // Keeps the generated key above any id inserted by hand: with NextId 1, AddRow(5, ...)
        // raises it to 6, so the next generated row cannot reuse 5.
        t.NextId = std::max(t.NextId, id + 1);
    }

    std::shared_ptr<dbc::TAbstractCachedResultSet> Open(const QString &sql = QStringLiteral("SELECT * FROM Dvc"),
                                                        const QStringList &info = {})
    {
        auto st = conn->CreatePreparedStatement(sql, info);
        // The cast yields null if the driver's result set is not a cached one.
        return std::dynamic_pointer_cast<dbc::TAbstractCachedResultSet>(st->ExecuteQueryPrepared());
    }

    /// The SQL texts executed so far, from the n-th on.
    QStringList Executed(size_t from = 0) const
    {
        QStringList out;
        // A start past the log's end gives an empty list.
        for (size_t i = from; i < db->Log.size(); ++i)
            out.append(db->Log[i].SQL);
        return out;
    }
};
