#pragma once

// The data module over a fixture database with a recording main window, for the item rules and events.
#include "core/dm.h"
#include "core/paths.h"
#include "core/settings.h"
#include "support/fixturedb.h"
#include "support/guifakes.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

/// A money value from its text ("12.50").
inline Money money(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

/// Records what the data module asks of the main window.
class FakeMainLink final : public TMainLink
{
public:
    void PostDtls() override { calls.append(QStringLiteral("PostDtls")); }
    void UpdDtlsCtrls() override { calls.append(QStringLiteral("UpdDtlsCtrls")); }
    void UpdTtl() override { calls.append(QStringLiteral("UpdTtl")); }
    void UpdSkth(bool onlyCurrent) override
    {
        calls.append(onlyCurrent ? QStringLiteral("UpdSkth(current)") : QStringLiteral("UpdSkth(all)"));
    }
    bool DocStsBoxWriting() const override { return stsBoxWriting; }
    QVariant RecTpBoxValue() const override { return recTpBox; }
    void SetNewRecCtrlsEnabled(bool enabled) override
    {
        calls.append(enabled ? QStringLiteral("NewRecCtrls(on)") : QStringLiteral("NewRecCtrls(off)"));
    }
    void StartDocDtlsTimer() override { calls.append(QStringLiteral("StartTimer")); }
    void StopDocDtlsTimer() override { calls.append(QStringLiteral("StopTimer")); }
    void ShowDocDtlsWaitImage(bool visible) override
    {
        calls.append(visible ? QStringLiteral("WaitImage(on)") : QStringLiteral("WaitImage(off)"));
    }
    bool DocDtlsOnWaitPage() const override { return onWaitPage; }
    void ShowDocDtlsWaitPage() override
    {
        onWaitPage = true;
        calls.append(QStringLiteral("WaitPage"));
    }

    QStringList calls;
    bool stsBoxWriting = false;
    QVariant recTpBox;
    bool onWaitPage = true;
};

class DmFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppPaths::init(db.dir(), cfgDir.path());
        OpenLocalIni();
        dm.PasswordSetting = [] { return QString(); };
        dm.Terminate = [](int code) { ADD_FAILURE() << "the program was ended with " << code; };
        dm.SetMainLink(&main);
        LiveCfg() = TLiveCfg();
    }
    void TearDown() override
    {
        dm.CloseDB();
        LiveCfg() = TLiveCfg();
    }

    /// Opens the database and moves the list to item `id` with its detail datasets open.
    void openItem(int id)
    {
        if (!dm.DB.Connected()) {
            ASSERT_TRUE(dm.OpenDB());
        }
        ASSERT_TRUE(dm.qrLst.Locate(QStringLiteral("DvcID"), id));
        for (THZQuery *ds : {&dm.qrDvc_TMCDoc, &dm.qrDvc_TMCMv, &dm.qrDvc_Wrk, &dm.qrDvc_Csh, &dm.qrDvc_ADt})
            ds->Open();
        main.calls.clear();
    }

    /// A material line of item `dvc` (in a material document of its own) with the given grams.
    int matLine(int dvc, int tmc, std::vector<std::pair<QString, SqlArg>> values = {})
    {
        const int doc = db.insert(QStringLiteral("TMCDoc"), {{QStringLiteral("Dvc"), dvc}});
        values.emplace_back(QStringLiteral("TMCDoc"), doc);
        values.emplace_back(QStringLiteral("TMC"), tmc);
        return db.insert(QStringLiteral("TMCMv"), values);
    }

    /// A work line of item `dvc`.
    int wrkLine(int dvc, int wrk, std::vector<std::pair<QString, SqlArg>> values = {})
    {
        values.emplace_back(QStringLiteral("Dvc"), dvc);
        values.emplace_back(QStringLiteral("Wrk"), wrk);
        return db.insert(QStringLiteral("DvcWrk"), values);
    }

    /// The stored value of a column of one row.
    OleVariant stored(const QString &table, const QString &column, const QString &keyColumn, int key)
    {
        return db.scalar(QStringLiteral("SELECT [%1] FROM [%2] WHERE [%3] = :pKey").arg(column, table, keyColumn),
                         {{QStringLiteral("pKey"), key}});
    }

    FixtureDb db;
    QTemporaryDir cfgDir;
    test::GuiFakes gui;
    FakeMainLink main;
    TDM dm;
};
