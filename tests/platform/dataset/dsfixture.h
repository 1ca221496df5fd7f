/*
 * Builds a shared in-memory database with three tables, registers a driver over it and points a
 * connection component at it, while EventLog records a dataset's events by name. A test fills
 * tables through add, opens datasets on conn, and checks what reached the tables through stored,
 * which reads the rows straight from the database rather than through a dataset. The constructor
 * registers the driver, so it runs before any dataset on conn can open; the destructor disconnects
 * and only then deregisters the driver.
 */
#pragma once

#include "support/memdriver.h"

#include "platform/dataset/connection.h"
#include "platform/dataset/dataset.h"
#include "platform/dbc/drivermanager.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// A registered in-memory database with the tables the dataset tests use, and a connection component on
// it. Dvc: DvcID key, N text, Nm text, Qnt integer, Amt money, Dt date-time, Flg Boolean, DvcTp integer;
// DvcTp: DvcTpID, DvcTpNm; Wrk (lines of an item): WrkID key, Dvc integer, WrkNm text, Foto Boolean.
struct DsFixture
{
    std::shared_ptr<testdb::Database> db = std::make_shared<testdb::Database>();
    // The driver wraps the same database object, so add and stored work on the very rows the
    // driver serves.
    std::shared_ptr<testdb::MemDriver> driver = std::make_shared<testdb::MemDriver>(db);
    // Only Protocol and Database are set here; nothing is connected until a dataset on it is
    // opened.
    dataset::TConnection conn;

    DsFixture()
    {
        using dbc::TSQLType;
        using testdb::Column;
        db->AddTable(
            QStringLiteral("Dvc"),
            {Column(QStringLiteral("DvcID"), TSQLType::stInteger, true),
             Column(QStringLiteral("N"), TSQLType::stUnicodeString),
             Column(QStringLiteral("Nm"), TSQLType::stUnicodeString),
             Column(QStringLiteral("Qnt"), TSQLType::stInteger), Column(QStringLiteral("Amt"), TSQLType::stCurrency),
             Column(QStringLiteral("Dt"), TSQLType::stTimestamp), Column(QStringLiteral("Flg"), TSQLType::stBoolean),
             Column(QStringLiteral("DvcTp"), TSQLType::stInteger)},
            {QStringLiteral("DvcID")});
        db->AddTable(QStringLiteral("DvcTp"),
                     {Column(QStringLiteral("DvcTpID"), TSQLType::stInteger, true),
                      Column(QStringLiteral("DvcTpNm"), TSQLType::stUnicodeString)},
                     {QStringLiteral("DvcTpID")});
        db->AddTable(QStringLiteral("Wrk"),
                     {Column(QStringLiteral("WrkID"), TSQLType::stInteger, true),
                      Column(QStringLiteral("Dvc"), TSQLType::stInteger),
                      Column(QStringLiteral("WrkNm"), TSQLType::stUnicodeString),
                      Column(QStringLiteral("Foto"), TSQLType::stBoolean)},
                     {QStringLiteral("WrkID")});
        dbc::DriverManager().RegisterDriver(driver);
        conn.Protocol = QString::fromLatin1(testdb::MemDriver::kProtocol);
        conn.Database = QStringLiteral("mem");
    }
    ~DsFixture()
    {
        // Disconnects while the driver is still registered, then removes the driver.
        conn.Disconnect();
        dbc::DriverManager().DeregisterDriver(driver);
    }
    // Copies are barred because each copy would share the same driver and deregister it again in
    // its own destructor.
    DsFixture(const DsFixture &) = delete;
    DsFixture &operator=(const DsFixture &) = delete;

    // An invalid QVariant gives a default-constructed Variant, Int and LongLong both become 64-bit
    // integers, and every other type, dates included, is stored as Unicode text.
    static dbc::Variant v(const QVariant &q)
    {
        if (!q.isValid())
            return {};
        switch (q.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong: return dbc::Variant::fromInt(q.toLongLong());
        case QMetaType::Bool: return dbc::Variant::fromBool(q.toBool());
        case QMetaType::Double: return dbc::Variant::fromDouble(q.toDouble());
        default: return dbc::Variant::fromUnicodeString(q.toString());
        }
    }

    /// A row of a table by value list in column order; auto keys given explicitly.
    void add(const QString &table, const QVariantList &values)
    {
        auto &t = db->Get(table);
        std::vector<dbc::Variant> row;
        for (const QVariant &q : values)
            row.push_back(v(q));
        // Pads a short value list with default Variants up to the column count, or cuts a long
        // one, so trailing columns can be left out.
        row.resize(t.Columns.size());
        // The first value is taken as the integer key and NextId is raised past it, so later
        // generated keys skip it: adding key 5 at NextId 2 makes it 6, and adding key 1 afterwards
        // leaves it at 6.
        t.NextId = std::max(t.NextId, row[0].integer() + 1);
        t.Rows.push_back(std::move(row));
    }

    /// Column `column` of the stored row whose first column is `id`.
    QVariant stored(const QString &table, qint64 id, int column)
    {
        // Scans the rows in order with no index and answers from the first row whose first column
        // equals id.
        for (const auto &row : db->Get(table).Rows) {
            if (row[0].integer() == id) {
                const dbc::Variant &c = row[size_t(column)];
                // A Null cell gives an invalid QVariant; currency, timestamp and any other type
                // not listed below come back as the text "?", so only integers, Booleans and texts
                // can be compared exactly.
                if (c.isNull())
                    return {};
                switch (c.type()) {
                case dbc::TVariantType::vtInteger: return qlonglong(c.integer());
                case dbc::TVariantType::vtBoolean: return c.boolean();
                case dbc::TVariantType::vtUnicodeString: return c.unicodeString();
                case dbc::TVariantType::vtString: return QString::fromUtf8(c.bytes());
                default: return QStringLiteral("?");
                }
            }
        }
        // A missing row gives a marker text, so it can't be mistaken for a Null cell, which gives
        // an invalid QVariant.
        return QStringLiteral("<no row>");
    }
};

/// Records the names of a dataset's events in order.
struct EventLog
{
    QStringList names;

    // Overwrites each listed handler of the dataset; every lambda keeps this, so the log must
    // outlive the dataset's use of these handlers.
    void attach(dataset::TDataSet &ds)
    {
        const auto rec = [this](const char *name) {
            // Each handler appends its own fixed name, so the list holds the events in the order
            // the dataset fired them.
            return [this, name](dataset::TDataSet &) { names.append(QString::fromLatin1(name)); };
        };
        ds.BeforeOpen = rec("BeforeOpen");
        ds.AfterOpen = rec("AfterOpen");
        ds.BeforeClose = rec("BeforeClose");
        ds.AfterClose = rec("AfterClose");
        ds.BeforeInsert = rec("BeforeInsert");
        ds.AfterInsert = rec("AfterInsert");
        ds.BeforeEdit = rec("BeforeEdit");
        ds.AfterEdit = rec("AfterEdit");
        ds.BeforePost = rec("BeforePost");
        ds.AfterPost = rec("AfterPost");
        ds.BeforeCancel = rec("BeforeCancel");
        ds.AfterCancel = rec("AfterCancel");
        ds.BeforeDelete = rec("BeforeDelete");
        ds.AfterDelete = rec("AfterDelete");
        ds.BeforeScroll = rec("BeforeScroll");
        ds.AfterScroll = rec("AfterScroll");
        ds.BeforeRefresh = rec("BeforeRefresh");
        ds.AfterRefresh = rec("AfterRefresh");
        ds.OnNewRecord = rec("OnNewRecord");
    }
    // Returns the events since the last take as one comma-joined text, such as
    // "BeforeOpen,AfterOpen", and empties the list so the next check starts fresh.
    QString take()
    {
        const QString s = names.join(u',');
        names.clear();
        return s;
    }
};
