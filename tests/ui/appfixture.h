#pragma once

// The data module over a fixture database, installed as the program's `DM()`, for the main window, the
// login and the users window.
#include "core/dm.h"
#include "core/login.h"
#include "core/paths.h"
#include "core/settings.h"
#include "support/fixturedb.h"
#include "support/guifakes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <vector>

class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppPaths::init(db.dir(), cfgDir.path());
        OpenLocalIni();
        dm.PasswordSetting = [] { return QString(); };
        dm.Terminate = [this](int code) { exitCodes.push_back(code); };
        m_previousDM = installDM(&dm);
        CurrentUser() = TCurrentUser();
        CurrentUser().Rights.SetAdm();
    }
    void TearDown() override
    {
        dm.CloseDB();
        installDM(m_previousDM);
    }

    /// The stored value of one column of the user `name`.
    QString usrValue(const QString &name, const QString &column)
    {
        return db
            .scalar(QStringLiteral("SELECT [%1] FROM Usr WHERE UsrNm = :pNm").arg(column),
                    {{QStringLiteral("pNm"), name}})
            .toString();
    }
    int addUser(const QString &name, const SqlArg &pwd, const SqlArg &prm, bool enabled = true)
    {
        return db.insert(QStringLiteral("Usr"), {{QStringLiteral("UsrNm"), name},
                                                 {QStringLiteral("UsrPwd"), pwd},
                                                 {QStringLiteral("UsrPrm"), prm},
                                                 {QStringLiteral("Enabled"), enabled}});
    }

    /// SQLite's own SQL on the fixture file, past the program's Jet (a trigger that refuses writes).
    void rawSql(const char *sql)
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db.path()).constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }

    FixtureDb db;
    QTemporaryDir cfgDir;
    test::GuiFakes gui;
    TDM dm;
    std::vector<int> exitCodes;

private:
    TDM *m_previousDM = nullptr;
};
