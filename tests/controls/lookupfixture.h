/*
 * Test base for lookup controls: the constructor seeds clients and a group document into a fixture
 * database, connects DB to it and opens the sorted client query and the GrpDoc table. The
 * destructor closes both datasets before disconnecting.
 */
#pragma once

#include "core/jetconnection.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "support/fixturedb.h"
#include "support/guifakes.h"

#include <QWidget>

#include <gtest/gtest.h>

// A database with four clients (the list `qrClnt`, ordered by name: Иваненко, Иванов, Петров, Сидоров)
// and one group document (`tbGrpDoc`, whose ClntID is the bound key, dated 03.03.2025 14:30), with the fake clock
// installed.
class LookupFixture : public ::testing::Test
{
protected:
    LookupFixture()
    {
        ivanov = db.client(QStringLiteral("Иванов"));
        ivanenko = db.client(QStringLiteral("Иваненко"));
        petrov = db.client(QStringLiteral("Петров"));
        sidorov = db.client(QStringLiteral("Сидоров"));
        // Jet's & joins text, so each client's Tel becomes '+7 900 ' followed by its own ClntID,
        // which gives every row a distinct phone.
        db.exec(QStringLiteral("UPDATE Clnt SET Tel = '+7 900 ' & ClntID"));
        db.insert(QStringLiteral("GrpDoc"), {{QStringLiteral("N"), "1"},
                                             {QStringLiteral("Dt"), QDateTime(QDate(2025, 3, 3), QTime(14, 30))},
                                             {QStringLiteral("ClntID"), petrov}});
        // The connection is made only after all rows are written, so the datasets opened next read
        // the seeded data.
        setupJetConnection(DB, db.path());
        qrClnt.SetConnection(&DB);
        qrClnt.SQL = QStringList{QStringLiteral("SELECT ClntID, Nm, Tel FROM Clnt WHERE slf = 0 ORDER BY Nm")};
        qrClnt.Open();
        tbGrpDoc.SetConnection(&DB);
        tbGrpDoc.SetTableName(QStringLiteral("GrpDoc"));
        tbGrpDoc.Open();
        window.resize(400, 200);
    }
    ~LookupFixture() override
    {
        qrClnt.Close();
        tbGrpDoc.Close();
        DB.Disconnect();
    }

    test::GuiFakes fakes;
    FixtureDb db;
    int ivanov = 0, ivanenko = 0, petrov = 0, sidorov = 0;
    // Declared before the datasets and data sources, so members are destroyed in reverse order:
    // data sources, then datasets, then the connection.
    dataset::TConnection DB;
    dataset::TQuery qrClnt{QStringLiteral("qrClnt")};
    dataset::TTable tbGrpDoc{QStringLiteral("tbGrpDoc")};
    dataset::TDataSource dsClnt{&qrClnt};
    dataset::TDataSource dsGrpDoc{&tbGrpDoc};
    QWidget window;
};
