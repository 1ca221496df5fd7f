/*
 * A fixture database gets two device types and three items. A connection over the ADO Jet driver
 * opens the type table and an item query whose lookup field shows each item's type name. A
 * five-column grid that includes that lookup is bound to the query, grabbed as an image and saved.
 */
#include "controls/vemrarxdbgrid.h"
#include "db/adodriver.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "support/fixturedb.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Renders an editing grid over items read from a fixture database to a PNG beside the test binary, for
// a person to look at; the test only checks that something was drawn and written.
TEST(GridScreenshot, RendersItemListOverFixtureDatabase)
{
    FixtureDb fx;
    fx.insert(u"DvcTp"_s, {{u"DvcTpID"_s, 1}, {u"DvcTpNm"_s, "Кольцо"}});
    fx.insert(u"DvcTp"_s, {{u"DvcTpID"_s, 2}, {u"DvcTpNm"_s, "Серьги"}});
    fx.item(ItemRow{.id = 1, .n = u"25-0001"_s, .clntNm = u"Иванов"_s, .dvcNm = u"Кольцо с топазом"_s, .dvcTp = 1});
    fx.item(ItemRow{.id = 2, .n = u"25-0002"_s, .clntNm = u"Петрова"_s, .dvcNm = u"Серьги"_s, .dvcTp = 2});
    fx.item(ItemRow{.id = 3, .n = u"25-0003"_s, .clntNm = u"Сидоров"_s, .dvcNm = u"Цепь"_s, .dvcTp = 1});
    // Registered before any dataset opens over the "ado" protocol set below.
    ado::jet::registerJetProvider();
    db::registerAdoDriver();
    dataset::TConnection DB;
    DB.Protocol = u"ado"_s;
    DB.Database = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + fx.path()
                  + u";Persist Security Info=False;Jet OLEDB:Database Password=;"_s;
    DB.Properties = {u"codepage=CP_ADO"_s, u"controls_cp=CP_UTF8"_s, u"AutoEncodeStrings=ON"_s, u"ismdb=yes"_s};
    DB.SetAutoCommit(false);
    dataset::TTable tbDvcTp(u"tbDvcTp"_s);
    tbDvcTp.SetConnection(&DB);
    tbDvcTp.SetTableName(u"DvcTp"_s);
    dataset::TQuery qrLst(u"qrLst"_s);
    qrLst.SetConnection(&DB);
    qrLst.SQL = QStringList{u"SELECT Dvc.* FROM Dvc ORDER BY Dvc.N;"_s};
    // luDvcTp takes DvcTpNm from the tbDvcTp row whose DvcTpID equals the item's DvcTp: item
    // 25-0001 has DvcTp 1, so it shows Кольцо.
    qrLst.AddLookupField(u"luDvcTp"_s, dataset::TFieldType::ftString, u"DvcTp"_s, &tbDvcTp, u"DvcTpID"_s,
                         u"DvcTpNm"_s);
    // The type table is opened before the list, so its rows are there when the list fills luDvcTp.
    tbDvcTp.Open();
    qrLst.Open();
    dataset::TDataSource dsLst(&qrLst);

    {
        // The grid lives in its own block so it is destroyed before the connection is closed.
        TvemraRxDBGrid dbg;
        dbg.resize(520, 160);
        dbg.SetOptions(dbg.Options() | controls::dgHeaderPushedLook);
        dbg.AddColumn(u"N"_s, u"№"_s, 80);
        dbg.AddColumn(u"Dt"_s, u"Принят"_s, 110);
        dbg.AddColumn(u"luDvcTp"_s, u"Тип"_s, 80);
        dbg.AddColumn(u"DvcNm"_s, u"Наименование"_s, 130);
        dbg.AddColumn(u"ClntNm"_s, u"Клиент"_s, 100);
        dbg.SetDataSource(&dsLst);
        dbg.SetSortMarker(0, controls::SortMarker::smUp);
        // Moves the current record from 25-0001 to 25-0002, since the list is ordered by N.
        qrLst.Next();
        const QImage shot = dbg.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(u"grid_screenshot.png"_s);
        ASSERT_TRUE(shot.save(path));
        EXPECT_TRUE(QFileInfo::exists(path));
        // Column 2 is luDvcTp and row 0 is 25-0001, so the model must give the looked-up name and
        // not the key.
        EXPECT_EQ(dbg.model()->index(0, 2).data().toString(), u"Кольцо"_s);
    }
    DB.Disconnect();
}
