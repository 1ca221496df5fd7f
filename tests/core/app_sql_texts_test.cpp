// Every SQL text of the data module, the windows and the updater goes through the Jet provider on a small
// workshop database, with plausible parameters, and gives the rows the application relies on. The report
// data module's texts are checked the same way in tests/printing/rdm_sql_test.cpp.
#include "support/fixturesqltexts.h"

#include "core/dm.h"
#include "platform/dbc/updatesql.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace sqltexts;

namespace {

/// Parameters of the item list that let every record through, as the data module sets them first.
std::vector<NamedValue> listParams(const QString &clntNm = u"%"_s, const SqlArg &fDt = nullptr,
                                   const SqlArg &lDt = nullptr)
{
    // Every text filter is '%', which LIKE and ALike match against any text, and null dates leave
    // the period open. clntNm and the two dates can be set per case.
    return {p(u"pClntNm"_s, clntNm), p(u"pClntTel"_s, u"%"_s), p(u"pN"_s, u"%"_s), p(u"pServTp"_s, u"%"_s),
            p(u"pUIN"_s, u"%"_s),    p(u"pFDt"_s, fDt),        p(u"pLDt"_s, lDt)};
}

// Parameters for the Csh update texts. The item key, amount and note vary; both dates are
// 15.03.2025 09:00, the user is Admin, and the line is tied to no material move or work.
std::vector<NamedValue> cshParams(const SqlArg &dvc, Money amt, const QString &nts)
{
    return {p(u"Dvc"_s, dvc),       p(u"Dt"_s, at(2025, 3, 15, 9)),  p(u"Amt"_s, amt),
            p(u"Nts"_s, nts),       p(u"_Dt"_s, at(2025, 3, 15, 9)), p(u"_Usr"_s, u"Admin"_s),
            p(u"TMCMv"_s, nullptr), p(u"DvcWrk"_s, nullptr)};
}

// Each case is a name, the SQL lines, the parameters and a check run on the Result. A data module
// is built only to read its texts.
std::vector<SqlTextCase> sqlTextCases()
{
    // The data module's own texts, read from its datasets and update objects.
    const TDM dm;
    // References into dm, read only inside this function while dm exists.
    const QStringList &kQrLst = dm.qrLst.SQL;
    const QStringList &kQrDvcTMCMv = dm.qrDvc_TMCMv.SQL;
    const QStringList &kQrDvcCsh = dm.qrDvc_Csh.SQL;
    const QStringList &kQrCshAll = dm.qrCshAll.SQL;
    const QStringList &kQrGrpDocRec = dm.qrGrpDocRec.SQL;
    const QStringList &kQrChkGrpDocRecExist = dm.qrChkGrpDocRecExist.SQL;
    const QStringList &kQrDocInGrpDoc = dm.qrDocInGrpDoc.SQL;
    const QStringList &kQrStsDtls = dm.qrStsDtls.SQL;
    const QStringList &kQrFindPrt = dm.qrFindPrt.SQL;
    const dbc::TUpdateSQL &usCsh = *dm.usDvc_Csh;
    const dbc::TUpdateSQL &usGrpDocRec = *dm.usGrpDocRec;
    // For datasets used in a single case, the SQL is read straight from the dataset.
    const auto sql = [](const auto &q) { return lines(q.SQL); };
    std::vector<SqlTextCase> c;
    // Data module: the item list and its filters.
    c.push_back({"qrLst every record, newest number first", lines(kQrLst), listParams(), [](const Result &r) {
                     // All six items come back; the first row is С-2 and the last is 25-0001.
                     ASSERT_EQ(r.count(), 6);
                     EXPECT_EQ(r.text(0, u"N"_s), u"С-2"_s);
                     EXPECT_EQ(r.text(5, u"N"_s), u"25-0001"_s);
                 }});
    // A lower-case pattern with a leading % finds only item 2, so the comparison ignores Cyrillic
    // case.
    c.push_back({"qrLst client name, Cyrillic ALike ignores case", lines(kQrLst), listParams(u"%петрова анна"_s),
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 2);
                 }});
    // A trailing % makes it a prefix match, which gives only Иванов Пётр.
    c.push_back({"qrLst client name prefix", lines(kQrLst), listParams(u"иванов%"_s), [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"ClntNm"_s), u"Иванов Пётр"_s);
                 }});
    // Dates from 03.03.2025 to 05.03.2025 give three rows, so records on both bound days are
    // counted.
    c.push_back({"qrLst period bounds included", lines(kQrLst),
                 listParams(u"%"_s, QDate(2025, 3, 3), QDate(2025, 3, 5)), rowCount(3)});
    // The service type is passed as the text '1' and still matches item 1 alone.
    c.push_back({"qrLst service type number ALike text",
                 lines(kQrLst),
                 {p(u"pClntNm"_s, u"%"_s), p(u"pClntTel"_s, u"%"_s), p(u"pN"_s, u"%"_s), p(u"pServTp"_s, u"1"_s),
                  p(u"pUIN"_s, u"%"_s), p(u"pFDt"_s, nullptr), p(u"pLDt"_s, nullptr)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 1);
                 }});
    c.push_back({"qrLst record-type condition line", lines(withLine(kQrLst, 3, u"AND (RecTp In (3,4))"_s)),
                 listParams(), rowCount(3)});
    c.push_back({"qrDvc_TMCDoc", sql(dm.qrDvc_TMCDoc), {p(u"DvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"N"_s), u"L-25-0001"_s);
                 }});
    c.push_back({"qrDvc_TMCMv", lines(kQrDvcTMCMv), {p(u"DvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_DOUBLE_EQ(r.num(0, u"InArt"_s), 4.8);
                 }});
    c.push_back({"qrDvc_Wrk", sql(dm.qrDvc_Wrk), {p(u"DvcID"_s, 1)}, rowCount(2)});
    c.push_back({"qrDvc_Csh lines linked to the item, its works and its materials, not another item's work",
                 lines(kQrDvcCsh),
                 {p(u"DvcID"_s, 1)},
                 [](const Result &r) {
                     // Item 1 has three cash lines, CshID 3 first and 1 last; another item's work
                     // line stays out.
                     ASSERT_EQ(r.count(), 3);
                     EXPECT_EQ(r.at(0, u"CshID"_s).toInt64(), 3); // Dt descending
                     EXPECT_EQ(r.at(2, u"CshID"_s).toInt64(), 1);
                 }});
    c.push_back({"qrDvc_ADt", sql(dm.qrDvc_ADt), {p(u"DvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"Vle"_s), u"жёлтый"_s);
                 }});
    c.push_back({"qrCshAll items of the work and material lines", lines(kQrCshAll), {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 5);
                     EXPECT_EQ(r.at(0, u"CshID"_s).toInt64(), 4);
                     EXPECT_EQ(r.where(u"CshID"_s, 2, u"WrkDvc"_s).toInt64(), 1);
                     EXPECT_TRUE(r.where(u"CshID"_s, 2, u"TMCDvc"_s).isEmptyOrNull());
                     EXPECT_EQ(r.where(u"CshID"_s, 3, u"TMCDvc"_s).toInt64(), 1);
                     EXPECT_TRUE(r.where(u"CshID"_s, 3, u"WrkDvc"_s).isEmptyOrNull());
                     EXPECT_EQ(r.where(u"CshID"_s, 5, u"WrkDvc"_s).toInt64(), 3);
                     for (const qint64 id : {1, 4}) { // on the item itself, on nothing
                         EXPECT_TRUE(r.where(u"CshID"_s, id, u"WrkDvc"_s).isEmptyOrNull());
                         EXPECT_TRUE(r.where(u"CshID"_s, id, u"TMCDvc"_s).isEmptyOrNull());
                     }
                 }});
    c.push_back({"qrCshAll_Dvc", sql(dm.qrCshAll_Dvc), {}, rowCount(6)});
    c.push_back({"tbClnt", sql(dm.tbClnt), {}, rowCount(2)});
    c.push_back({"qrGrpDoc", sql(dm.qrGrpDoc), {}, rowCount(1)});
    c.push_back({"qrDBInfo", sql(dm.qrDBInfo), {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     // The same version text that the updater case writes into DBInfo.
                     EXPECT_EQ(r.text(0, u"DBVer"_s), u"20230228"_s);
                 }});
    // User 1 has no stored permissions, so the query returns nothing.
    c.push_back({"qrCurrUsrSthPrm", sql(dm.qrCurrUsrSthPrm), {p(u"pUsrID"_s, 1)}, rowCount(0)});
    c.push_back(
        {"usDvc_Csh insert", usCsh.InsertSQL, cshParams(2, Money::fromRaw(2507500), u"аванс"_s), [](const Result &r) {
             EXPECT_EQ(r.affected, 1);
             const OleVariant amt = r.db.scalar(u"SELECT Amt FROM Csh WHERE Nts = 'аванс'"_s);
             EXPECT_EQ(amt.type(), vtCy);
             EXPECT_EQ(amt.toMoney(), Money::fromRaw(2507500));
         }});
    {
        auto params = cshParams(nullptr, Money::fromUnits(20), u"сдача"_s);
        // Modify needs the old key: CshID 4 gets the note сдача and no item.
        params.push_back(p(u"OLD_CshID"_s, 4));
        c.push_back({"usDvc_Csh modify", usCsh.ModifySQL, params, [](const Result &r) {
                         EXPECT_EQ(r.affected, 1);
                         EXPECT_EQ(r.db.scalar(u"SELECT Nts FROM Csh WHERE CshID = 4"_s).toString(), u"сдача"_s);
                     }});
    }
    c.push_back({"usDvc_Csh delete", usCsh.DeleteSQL, {p(u"OLD_CshID"_s, 4)}, affected(1)});
    c.push_back(
        {"qrGrpDocRec article of the photo work", lines(kQrGrpDocRec), {p(u"GrpDocID"_s, 1)}, [](const Result &r) {
             ASSERT_EQ(r.count(), 2);
             EXPECT_EQ(r.where(u"DocID"_s, 1, u"Art"_s).toString(), u"А-100"_s);
             EXPECT_EQ(r.where(u"DocID"_s, 1, u"StsNm"_s).toString(), u"Выдан"_s);
             EXPECT_EQ(r.where(u"DocID"_s, 1, u"DvcTpNm"_s).toString(), u"Кольцо"_s);
             EXPECT_TRUE(r.where(u"DocID"_s, 4, u"Art"_s).isEmptyOrNull());
         }});
    // Removes the GrpDocRec row with key 2.
    c.push_back({"usGrpDocRec delete", usGrpDocRec.DeleteSQL, {p(u"NEW_GrpDocRecID"_s, 2)}, affected(1)});
    // Adds document 5 to group document 1.
    c.push_back({"usGrpDocRec insert", usGrpDocRec.InsertSQL, {p(u"GrpDocID"_s, 1), p(u"DocID"_s, 5)}, affected(1)});
    c.push_back({"usGrpDocRec modify",
                 usGrpDocRec.ModifySQL,
                 {p(u"GrpDocID"_s, 1), p(u"DocID"_s, 6), p(u"OLD_GrpDocRecID"_s, 1)},
                 [](const Result &r) {
                     EXPECT_EQ(r.affected, 1);
                     EXPECT_EQ(r.db.scalar(u"SELECT DocID FROM GrpDocRec WHERE GrpDocRecID = 1"_s).toInt64(), 6);
                 }});
    c.push_back({"usGrpDocRec refresh", usGrpDocRec.RefreshSQL, {p(u"NEW_GrpDocRecID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DocID"_s).toInt64(), 1);
                 }});
    // Item 4 is in group document 1 with status 5; with status 6 nothing matches.
    c.push_back({"qrChkGrpDocRecExist finds the write-off",
                 lines(kQrChkGrpDocRecExist),
                 {p(u"pPrtIn"_s, 3), p(u"pGrpDoc"_s, 1), p(u"pSts"_s, 5)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 4);
                 }});
    c.push_back({"qrChkGrpDocRecExist other status",
                 lines(kQrChkGrpDocRecExist),
                 {p(u"pPrtIn"_s, 3), p(u"pGrpDoc"_s, 1), p(u"pSts"_s, 6)},
                 rowCount(0)});
    c.push_back({"qrDocInGrpDoc", lines(kQrDocInGrpDoc), {p(u"DvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"N"_s), u"Д-1"_s);
                 }});
    c.push_back({"qrStsDtls receipt", lines(kQrStsDtls), {}, rowCount(4)});
    c.push_back({"qrStsDtls write-off", lines(withLine(kQrStsDtls, 1, u"5,6"_s)), {}, rowCount(2)});
    c.push_back({"qrFindPrt remainders and articles",
                 lines(kQrFindPrt),
                 {p(u"pIssued"_s, u"%"_s), p(u"pArt"_s, u"%"_s)},
                 [](const Result &r) {
                     // Six parts come back, newest first. For item 3 the remainder is 10 in minus
                     // 5 out, which is 5. Item 1 has no remainder but has article А-100, and item
                     // 2 has no article.
                     ASSERT_EQ(r.count(), 6);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 5); // Dt descending
                     EXPECT_EQ(r.where(u"DvcID"_s, 3, u"PrtQnt_In"_s).toInt64(), 10);
                     EXPECT_EQ(r.where(u"DvcID"_s, 3, u"PrtQnt_Out"_s).toInt64(), 5);
                     EXPECT_EQ(r.where(u"DvcID"_s, 3, u"PrtQnt_Rmd"_s).toInt64(), 5);
                     EXPECT_EQ(r.where(u"DvcID"_s, 3, u"DvcArt"_s).toString(), u"Р-1"_s);
                     EXPECT_TRUE(r.where(u"DvcID"_s, 1, u"PrtQnt_Rmd"_s).isEmptyOrNull());
                     EXPECT_EQ(r.where(u"DvcID"_s, 1, u"DvcArt"_s).toString(), u"А-100"_s);
                     EXPECT_TRUE(r.where(u"DvcID"_s, 2, u"DvcArt"_s).isEmptyOrNull());
                 }});
    // pIssued N keeps three of the six.
    c.push_back(
        {"qrFindPrt not issued", lines(kQrFindPrt), {p(u"pIssued"_s, u"N"_s), p(u"pArt"_s, u"%"_s)}, rowCount(3)});
    // %а-1% matches А-100 but not Р-1, so only item 1 is returned.
    c.push_back({"qrFindPrt article, Cyrillic ALike ignores case",
                 lines(kQrFindPrt),
                 {p(u"pIssued"_s, u"%"_s), p(u"pArt"_s, u"%а-1%"_s)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 1);
                 }});

    // Texts the windows put together around a key.
    c.push_back(
        {"spreadsheet import material document", u"SELECT * FROM TMCDoc WHERE Dvc="_s + u"1"_s, {}, rowCount(1)});
    // Item 3 has PrtQnt 10, the same incoming 10 that qrFindPrt reports for it.
    c.push_back({"FillFromPrt batch", u"SELECT * FROM Dvc WHERE DvcID="_s + u"3"_s, {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"PrtQnt"_s).toInt64(), 10);
                 }});
    c.push_back(
        {"FillFromPrt material lines",
         u"SELECT TMCMv.* FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE (((TMCDoc.Dvc)="_s
             + u"3"_s + u"));"_s,
         {},
         rowCount(1)});
    c.push_back({"FillFromPrt work lines", u"SELECT * FROM DvcWrk WHERE Dvc="_s + u"3"_s, {}, rowCount(1)});
    c.push_back({"FillFromPrt other data", u"SELECT * FROM DocADt WHERE DocID="_s + u"3"_s, {}, rowCount(0)});
    // TMC 4 sits under node 1.
    c.push_back({"tree reference book parent of InitialID",
                 u"SELECT "_s + u"UpID"_s + u" FROM "_s + u"TMC"_s + u" WHERE "_s + u"TMCID"_s + u" = "_s + u"4"_s,
                 {},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"UpID"_s).toInt64(), 1);
                 }});
    // Three TMC rows are folders.
    c.push_back(
        {"tree folders", u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"IsFld"_s + u" > 0"_s, {}, rowCount(3)});
    // There are three top-level folders under UpID 0, and by name ДК comes first.
    c.push_back({"tree children of a node",
                 u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"UpID"_s + u" = "_s + u"0"_s + u" AND "_s + u"IsFld"_s
                     + u" > 0 ORDER BY "_s + u"TMCNm"_s,
                 {},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 3);
                     EXPECT_EQ(r.text(0, u"TMCNm"_s), u"ДК"_s);
                 }});
    // The new name goes in as :pNm while the key is inlined.
    c.push_back({"tree folder rename",
                 u"UPDATE "_s + u"TMC"_s + u" SET "_s + u"TMCNm"_s + u" = :pNm WHERE "_s + u"TMCID"_s + u" = "_s
                     + u"4"_s + u" ;"_s,
                 {p(u"pNm"_s, u"Золото 750"_s)},
                 [](const Result &r) {
                     EXPECT_EQ(r.affected, 1);
                     EXPECT_EQ(r.db.scalar(u"SELECT TMCNm FROM TMC WHERE TMCID = 4"_s).toString(), u"Золото 750"_s);
                 }});
    c.push_back(
        {"tree folder copy source",
         u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"UpID"_s + u" = "_s + u"1"_s + u" ORDER BY "_s + u"TMCNm"_s,
         {},
         rowCount(1)});
    // No TMC row has key 0, so the target lookup is empty.
    c.push_back({"tree folder copy target",
                 u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"TMCID"_s + u" = 0"_s,
                 {},
                 rowCount(0)});
    // Node 1 has one child, which matches the tree parent case above.
    c.push_back({"tree folder delete check",
                 u"SELECT Count("_s + u"TMCID"_s + u") AS Cnt FROM "_s + u"TMC"_s + u" WHERE "_s + u"UpID"_s + u" = "_s
                     + u"1"_s,
                 {},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"Cnt"_s).toInt64(), 1);
                 }});
    // Node 1's only child is not a folder, so no subfolders are found.
    c.push_back({"tree folder move subfolders",
                 u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"UpID"_s + u" = "_s + u"1"_s + u" AND "_s + u"IsFld"_s
                     + u" > 0"_s,
                 {},
                 rowCount(0)});

    // Updater.
    c.push_back({"updater DBUpdateSQL", u"UPDATE DBInfo SET DBInfo.DBVer = \"20230228\";"_s, {}, affected(1)});
    // There is one user in Usr.
    c.push_back({"updater MigrateUsrPrm", u"SELECT * FROM Usr"_s, {}, rowCount(1)});
    return c;
}

// An empty subclass gives the parameterised cases their own suite name.
class AppSqlTexts : public SqlTextsTest
{
};

TEST_P(AppSqlTexts, RunsThroughTheProviderWithTheRowsTheApplicationExpects)
{
    runCase();
}

// Cases are built once at registration, and caseName makes each test name from its case.
INSTANTIATE_TEST_SUITE_P(Texts, AppSqlTexts, ::testing::ValuesIn(sqlTextCases()), caseName);

/// Every text the data module's datasets and their update objects hold.
std::vector<NamedText> dataModuleTexts(const TDM &dm)
{
    // Queries and tables are passed as two lists. This covers texts that have no case above, such
    // as qrAuth and the plain tables.
    return datasetTexts({&dm.tbClnt, &dm.qrLst, &dm.qrDvc_TMCDoc, &dm.qrDvc_TMCMv, &dm.qrDvc_Wrk, &dm.qrDvc_Csh,
                         &dm.qrDvc_ADt, &dm.qrCshAll_Dvc, &dm.qrCshAll, &dm.qrGrpDoc, &dm.qrGrpDocRec,
                         &dm.qrChkGrpDocRecExist, &dm.qrDocInGrpDoc, &dm.qrStsDtls, &dm.qrFindPrt, &dm.qrDBInfo,
                         &dm.qrAuth, &dm.qrCurrUsrSthPrm},
                        {&dm.tbSelf, &dm.tbDvcTp, &dm.tbBrnd, &dm.tbUnt, &dm.tbTMC, &dm.tbWrk, &dm.tbSts, &dm.tbServTp,
                         &dm.tbCfg, &dm.tbUsr, &dm.tbADt, &dm.tbPrcTMC, &dm.tbPrcWrk});
}

// Checks only that each text prepares on the fixture schema; no rows are read.
TEST(DataModuleSqlTexts, EveryTextTranslatesAndPreparesOnTheProgramsSchema)
{
    const TDM dm;
    const FixtureDb db;
    expectEveryTextPrepares(db.path(), dataModuleTexts(dm));
}

TEST(DataModuleSqlTexts, WindowsLineBreaksAndTrailingBlanksDoNotMatter)
{
    // Needs no database, only the texts.
    const TDM dm;
    expectLineBreaksDoNotMatter(dataModuleTexts(dm));
}

} // namespace
