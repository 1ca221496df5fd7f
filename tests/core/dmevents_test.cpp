// The dataset and field events of the data module (users, the item list, money lines, reference tables and group
// documents), run through the datasets over a fixture database.
#include "dmevents_fixture.h"

#include "core/paths.h"
#include "core/rectypes.h"
#include "core/settings.h"
#include "platform/base/abort.h"
#include "platform/base/oledate.h"
#include "platform/dataset/event.h"
#include "platform/dataset/field.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using dataset::TField;

namespace {

// Tests that expect "today" compare against this day at midnight, or at the time set on the fake
// clock.
const QDate kToday(2024, 3, 15); // the fake clock's date

/// The tree reference book: records what it was asked and answers a fixed key.
class FakeTreeHB final : public TTreeHBLink
{
public:
    // Each call is recorded before the fixed answer is returned, so a test can check how many
    // times the picker was opened and with what arguments.
    int ShowTreeHB(const TTreeHBArgs &args) override
    {
        asked.push_back(args);
        return answer;
    }
    // The key handed back as the chosen record; the price-row test uses 0 for "nothing chosen".
    int answer = 0;
    // One entry per call, in call order.
    std::vector<TTreeHBArgs> asked;
};

/// A stored date column: Null, or that day at midnight.
void expectStoredDate(const OleVariant &value, QDate want)
{
    // An invalid QDate means the column must be Null. isNull is used here, not isEmptyOrNull, so
    // the empty-but-not-Null case is not accepted.
    if (!want.isValid()) {
        EXPECT_TRUE(value.isNull());
        return;
    }
    // ASSERT ends the helper before realValue is read from an empty or Null value.
    ASSERT_FALSE(value.isEmptyOrNull());
    EXPECT_EQ(oledate::toDateTime(value.realValue()), QDateTime(want, QTime(0, 0)));
}

} // namespace

// ---- users ----

TEST_F(DmEvents, AdminCannotBeDeleted)
{
    // Deleting Admin aborts with dataset::Abort after one Information box; the dataset stays on
    // Admin and the row stays stored.
    ASSERT_TRUE(dm.OpenDB());
    ASSERT_TRUE(dm.tbUsr.Locate(u"UsrNm"_s, u"Admin"_s));
    EXPECT_THROW(dm.tbUsr.Delete(), dataset::Abort);
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Пользователя <Admin> удалить нельзя."_s});
    EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Information);
    EXPECT_EQ(dm.tbUsr.FieldByName(u"UsrNm"_s).AsString(), u"Admin"_s);
    EXPECT_EQ(count(u"SELECT Count(*) FROM Usr WHERE UsrNm = 'Admin'"_s), 1);
}

TEST_F(DmEvents, AdminIsNeitherRenamedNorDisabled)
{
    ASSERT_TRUE(dm.OpenDB());
    // The key is read once so that each case can find Admin again by id, whatever name the
    // previous case typed.
    const int admin = int(db.scalar(u"SELECT UsrID FROM Usr WHERE UsrNm = 'Admin'"_s).toInt64());
    struct Case
    {
        const char *name;
        QString newName;
        bool enabled;
        bool refused;
    };
    // Only the case that keeps the name "Admin" and keeps it enabled posts without a message; each
    // other case shows the refusal.
    const Case cases[] = {
        {"renamed", u"Boss"_s, true, true},
        {"disabled", u"Admin"_s, false, true},
        {"renamed and disabled", u"Root"_s, false, true},
        {"rights only", u"Admin"_s, true, false},
    };
    // Each case gets its own rights string ("01", "02", ...), so the check on the stored rights
    // proves that this case's post was written.
    int prm = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gui.boxes.clear();
        ASSERT_TRUE(dm.tbUsr.Locate(u"UsrID"_s, admin));
        const QString rights = u"0%1"_s.arg(++prm);
        dm.tbUsr.Edit();
        dm.tbUsr.FieldByName(u"UsrNm"_s).SetAsString(c.newName);
        dm.tbUsr.FieldByName(u"Enabled"_s).SetAsBoolean(c.enabled);
        dm.tbUsr.FieldByName(u"UsrPrm"_s).SetAsString(rights);
        // Post succeeds even when refused: afterwards the stored name is still Admin and Enabled
        // is still true, while the new rights are written.
        EXPECT_TRUE(dm.tbUsr.Post());
        EXPECT_EQ(gui.boxes.texts(), c.refused
                                         ? QStringList{u"Пользователя <Admin> нельзя переименовать или отключить."_s}
                                         : QStringList{});
        EXPECT_EQ(stored(u"Usr"_s, u"UsrNm"_s, u"UsrID"_s, admin).toString(), u"Admin"_s);
        EXPECT_TRUE(stored(u"Usr"_s, u"Enabled"_s, u"UsrID"_s, admin).toBool());
        EXPECT_EQ(stored(u"Usr"_s, u"UsrPrm"_s, u"UsrID"_s, admin).toString(), rights); // the rest is stored
    }
}

TEST_F(DmEvents, OtherUsersAreDeletedOnlyOnYes)
{
    // Inserted before OpenDB so the user list already holds Петров when it opens.
    const int petrov = db.insert(u"Usr"_s, {{u"UsrNm"_s, "Петров"}, {u"UsrPrm"_s, "00"}, {u"Enabled"_s, true}});
    ASSERT_TRUE(dm.OpenDB());
    struct Case
    {
        const char *name;
        gui::Button answer;
        bool deleted;
    };
    // "No" must run first, because the "Yes" case removes the row that the "No" case needs.
    const Case cases[] = {{"No keeps the user", gui::Button::No, false}, {"Yes deletes", gui::Button::Yes, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gui.boxes.clear();
        ASSERT_TRUE(dm.tbUsr.Locate(u"UsrID"_s, petrov));
        gui.boxes.answer(c.answer);
        // On "No" the delete aborts with dataset::Abort; on "Yes" Delete returns true. Either way
        // exactly one Yes/No question is shown.
        if (c.deleted) {
            EXPECT_TRUE(dm.tbUsr.Delete());
        } else {
            EXPECT_THROW(dm.tbUsr.Delete(), dataset::Abort);
        }
        ASSERT_EQ(gui.boxes.shown().size(), 1u);
        EXPECT_EQ(gui.boxes.shown().front().text, u"Удалить <Петров>?"_s);
        EXPECT_EQ(gui.boxes.shown().front().buttons, gui::Button::Yes | gui::Button::No);
        EXPECT_EQ(count(u"SELECT Count(*) FROM Usr WHERE UsrNm = 'Петров'"_s), c.deleted ? 0 : 1);
    }
    // Only Admin is left once Петров has been deleted.
    EXPECT_EQ(dm.tbUsr.FetchAllAndCount(), 1);
}

TEST_F(DmEvents, NewUserNeedsANameAndStartsWithoutPassword)
{
    ASSERT_TRUE(dm.OpenDB());
    dm.tbUsr.Append();
    // Without a name, Post returns false, shows the message and drops the appended row (state back
    // to browse, table still holding only Admin).
    EXPECT_FALSE(dm.tbUsr.Post());
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Сначала введите имя пользователя."_s});
    EXPECT_EQ(dm.tbUsr.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(count(u"SELECT Count(*) FROM Usr"_s), 1);

    gui.boxes.clear();
    dm.tbUsr.Append();
    // A freshly appended user has an empty password, and it is stored empty once posted.
    EXPECT_TRUE(dm.tbUsr.FieldByName(u"UsrPwd"_s).AsString().isEmpty());
    dm.tbUsr.FieldByName(u"UsrNm"_s).SetAsString(u"Петров"_s);
    dm.tbUsr.FieldByName(u"Enabled"_s).SetAsBoolean(true);
    EXPECT_TRUE(dm.tbUsr.Post());
    EXPECT_TRUE(gui.boxes.shown().empty());
    EXPECT_TRUE(db.scalar(u"SELECT UsrPwd FROM Usr WHERE UsrNm = 'Петров'"_s).toString().isEmpty());

    // Renaming an ordinary user is no concern of the Admin rule.
    dm.tbUsr.Edit();
    dm.tbUsr.FieldByName(u"UsrNm"_s).SetAsString(u"Сидоров"_s);
    EXPECT_TRUE(dm.tbUsr.Post());
    EXPECT_TRUE(gui.boxes.shown().empty());
    EXPECT_EQ(count(u"SELECT Count(*) FROM Usr WHERE UsrNm = 'Сидоров'"_s), 1);
}

// ---- item list ----

TEST_F(DmEvents, NewRecordIsAReceiptNumberedAfterItsFirstPost)
{
    // An item already numbered 24-0100 does not affect the next number. The number comes from the
    // Cfg counter, which starts Null here.
    db.item(ItemRow{.id = 1, .n = u"24-0100"_s});
    ASSERT_TRUE(dm.OpenDB());
    // Re-read on every call so that each check sees the counter as it is now.
    const auto counter = [&] { return db.scalar(u"SELECT DocCntr FROM Cfg"_s); };

    // A cancelled insert uses no number.
    dm.qrLst.Append();
    // Append followed by Cancel leaves the counter Null.
    dm.qrLst.Cancel();
    EXPECT_TRUE(counter().isNull());

    main.calls.clear();
    dm.qrLst.Append();
    // Append makes the row a receipt and leaves N Null; the number is given only when the row is
    // posted.
    EXPECT_EQ(dm.qrLst.FieldByName(u"RecTp"_s).AsInteger(), rtRcpt);
    EXPECT_TRUE(dm.qrLst.FieldByName(u"N"_s).IsNull());
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(1);
    ASSERT_TRUE(dm.qrLst.Post());
    const int id = dm.qrLst.FieldByName(u"DvcID"_s).AsInteger();
    EXPECT_EQ(dm.qrLst.State(), TDataSetState::dsBrowse);
    // Worked case: a Null counter gives 24-0001 and stores 2, so the counter holds the next number
    // to give.
    EXPECT_EQ(dm.qrLst.FieldByName(u"N"_s).AsString(), u"24-0001"_s);
    EXPECT_EQ(stored(u"Dvc"_s, u"N"_s, u"DvcID"_s, id).toString(), u"24-0001"_s);
    EXPECT_EQ(stored(u"Dvc"_s, u"RecTp"_s, u"DvcID"_s, id).toInt64(), rtRcpt);
    EXPECT_EQ(counter().toInt64(), 2);
    // The first post of a new record switches the new-record controls off exactly once. Append did
    // not switch them on.
    EXPECT_EQ(main.calls.count(u"NewRecCtrls(off)"_s), 1);
    EXPECT_FALSE(main.calls.contains(u"NewRecCtrls(on)"_s));

    // Editing a numbered record neither numbers it again nor touches the new-record controls.
    main.calls.clear();
    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"ClntNm"_s).SetAsString(u"Иванов"_s);
    ASSERT_TRUE(dm.qrLst.Post());
    EXPECT_EQ(stored(u"Dvc"_s, u"N"_s, u"DvcID"_s, id).toString(), u"24-0001"_s);
    EXPECT_EQ(counter().toInt64(), 2);
    EXPECT_FALSE(main.calls.contains(u"NewRecCtrls(off)"_s));

    // A cleared number is given anew on the next post.
    dm.qrLst.Edit();
    // With N cleared, the next post numbers the record again. The counter at 2 gives 24-0002 and
    // then stores 3.
    dm.qrLst.FieldByName(u"N"_s).Clear();
    ASSERT_TRUE(dm.qrLst.Post());
    EXPECT_EQ(stored(u"Dvc"_s, u"N"_s, u"DvcID"_s, id).toString(), u"24-0002"_s);
    EXPECT_EQ(counter().toInt64(), 3);
}

// A number format cleared in the settings numbers as the default one (an empty number would have the
// record numbered again by its own post, without end).
TEST_F(DmEvents, AClearedNumberFormatNumbersAsTheDefault)
{
    ASSERT_TRUE(dm.OpenDB());
    // An empty format is written to the shared settings, and SaveCfg applies it to the data
    // module.
    SharedIni().writeString(u"AutoNum"_s, u"Fmt"_s, QString());
    dm.SaveCfg();
    dm.qrLst.Append();
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(1);
    ASSERT_TRUE(dm.qrLst.Post());
    EXPECT_EQ(dm.qrLst.State(), TDataSetState::dsBrowse);
    // Same number as with the format left alone, and the post ends in browse instead of posting
    // again.
    EXPECT_EQ(dm.qrLst.FieldByName(u"N"_s).AsString(), u"24-0001"_s);
    EXPECT_EQ(db.scalar(u"SELECT DocCntr FROM Cfg"_s).toInt64(), 2);
}

// A counter that cannot be advanced after the record is stored fails like any write: the message, the
// list back in browse, and the number given on the record's next post.
TEST_F(DmEvents, FailedNumberingIsReportedAndTheNextPostNumbers)
{
    ASSERT_TRUE(dm.OpenDB());
    // A second sqlite connection to the same file changes the schema outside the data module.
    // ASSERT inside this lambda returns only from the lambda.
    const auto rawExec = [&](const char *sql) {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db.path()).constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    };
    // Every UPDATE of Cfg now fails, so the Dvc row is inserted but the counter cannot be
    // advanced.
    rawExec("CREATE TRIGGER CfgLocked BEFORE UPDATE ON Cfg BEGIN SELECT RAISE(ABORT, 'counter locked'); END");
    dm.qrLst.Append();
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(1);
    // The failure is not thrown to the caller. It is shown as one "could not save" box, the list
    // returns to browse, and the stored row keeps a Null N.
    EXPECT_NO_THROW(dm.qrLst.Post());
    EXPECT_EQ(dm.qrLst.State(), TDataSetState::dsBrowse);
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_TRUE(gui.boxes.shown().front().text.startsWith(u"Не удалось сохранить изменения."_s));
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Dvc WHERE N Is Null"_s).toInt64(), 1);

    gui.boxes.clear();
    rawExec("DROP TRIGGER CfgLocked");
    // The unnumbered row is the one checked; the ASSERT confirms its N is still Null before the
    // edit.
    dm.qrLst.First();
    ASSERT_TRUE(dm.qrLst.FieldByName(u"N"_s).IsNull());
    // Any later post of an unnumbered record numbers it, not only a post that cleared N. Here only
    // the client name changes.
    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"ClntNm"_s).SetAsString(u"Иванов"_s);
    ASSERT_TRUE(dm.qrLst.Post());
    EXPECT_FALSE(dm.qrLst.FieldByName(u"N"_s).IsNull());
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Dvc WHERE N Is Null"_s).toInt64(), 0);
    EXPECT_TRUE(gui.boxes.shown().empty());
}

TEST_F(DmEvents, IssueDateDrivesTheStatusByRecordType)
{
    // "typed" is the date entered in the cases. "before" is a date already stored in the row.
    const QDate typed(2024, 3, 10);
    const QDate before(2024, 3, 1);
    // storedODt is the row's date before the edit. An invalid newODt means the field is cleared.
    // typeFirst enters "typed" before that clear. wantSts is checked before and after the post.
    struct Case
    {
        const char *name;
        int recTp;
        int sts;
        QDate storedODt;
        bool typeFirst;
        QDate newODt;
        int wantSts;
        QDate wantODt;
    };
    // Worked cases. A receipt in status 2 or 1 that gets a date goes to 4, and losing the date
    // takes it to 1. A card goes 1→5 on a date and back to 1 when the date is cleared. A batch
    // receipt drops any typed date. A write-off whose date is cleared gets back its stored date,
    // or today when none was stored.
    const Case cases[] = {
        {"receipt in work gets a date: issued", rtRcpt, 2, {}, false, typed, 4, typed},
        {"receipt accepted gets a date: issued", rtRcpt, 1, {}, false, typed, 4, typed},
        {"issued receipt loses its date: accepted", rtRcpt, 4, before, false, {}, 1, {}},
        {"issued receipt, other date: still issued", rtRcpt, 4, before, false, typed, 4, typed},
        {"new item card gets a date: handed over", rtCard, 1, {}, false, typed, 5, typed},
        {"handed-over card loses its date: new", rtCard, 5, before, false, {}, 1, {}},
        {"sold card loses its date: new", rtCard, 6, before, false, {}, 1, {}},
        {"batch receipt never keeps a date", rtPrtIn, 1, {}, false, typed, 1, {}},
        {"write-off keeps its stored date", rtPrtOut, 5, before, false, {}, 5, before},
        {"write-off without a stored date gets today", rtPrtOut, 1, {}, true, {}, 1, kToday},
    };
    std::vector<int> items;
    // One item per case, in case order, so items[i] belongs to cases[i].
    for (const Case &c : cases)
        items.push_back(
            db.item(ItemRow{.recTp = c.recTp, .lSts = c.sts, .n = u"N%1"_s.arg(items.size()), .oDt = c.storedODt}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        openItem(items[i]);
        TField &oDt = dm.qrLst.FieldByName(u"ODt"_s);
        dm.qrLst.Edit();
        if (c.typeFirst)
            oDt.SetAsDateTime(QDateTime(typed, QTime(0, 0)));
        if (c.newODt.isValid())
            oDt.SetAsDateTime(QDateTime(c.newODt, QTime(0, 0)));
        else
            oDt.Clear();
        // The status follows the date change at once, before the post.
        EXPECT_EQ(dm.qrLst.FieldByName(u"LSts"_s).AsInteger(), c.wantSts);
        ASSERT_TRUE(dm.qrLst.Post());
        EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, items[i]).toInt64(), c.wantSts);
        expectStoredDate(stored(u"Dvc"_s, u"ODt"_s, u"DvcID"_s, items[i]), c.wantODt);
    }
}

TEST_F(DmEvents, StatusChosenInTheStatusBoxIsPostedAtOnce)
{
    // A receipt in status 2, the same row for both cases.
    db.item(ItemRow{.id = 1, .recTp = rtRcpt, .lSts = 2, .n = u"1"_s});
    struct Case
    {
        const char *name;
        bool boxActive;
        TDataSetState wantState;
    };
    const Case cases[] = {
        {"field changed by code: the edit stays open", false, TDataSetState::dsEdit},
        {"status box: posted", true, TDataSetState::dsBrowse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openItem(1);
        // The flag tells the data module that the status box is writing the field. Only then is
        // the change posted at once.
        main.stsBoxWriting = c.boxActive;
        dm.qrLst.Edit();
        dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(4);
        EXPECT_EQ(dm.qrLst.State(), c.wantState);
        // Setting status 4 fills the issue date with today in both cases, and the details controls
        // are refreshed.
        EXPECT_EQ(dm.qrLst.FieldByName(u"ODt"_s).AsDateTime(), QDateTime(kToday, QTime(0, 0)));
        EXPECT_TRUE(main.calls.contains(u"UpdDtlsCtrls"_s));
        // In the first case this discards the open edit. In the second the row is already posted,
        // so the stored status 4 checked below comes from the status-box case.
        dm.qrLst.Cancel();
    }
    EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, 1).toInt64(), 4);
}

// ---- money lines ----

class DmEventsCash : public DmEvents
{
protected:
    void SetUp() override
    {
        // Builds a ruby counted in carats and a soldering work. Item 1 gets a material line (+5,
        // −3) and a work line (2 × 150). Item 2 gets one material line of its own.
        DmEvents::SetUp();
        const int carat = unit(u"карат"_s);
        ruby = db.material(u"Рубин"_s, 2, 0.2);
        setUnit(ruby, carat);
        solder = db.work(u"Пайка"_s, u"П1"_s);
        db.item(ItemRow{.id = 1, .dt = QDate(2025, 3, 3), .n = u"24-0007"_s});
        db.item(ItemRow{.id = 2, .dt = QDate(2025, 3, 4), .n = u"24-0008"_s});
        mvLine = matLine(1, ruby, {{u"IQnt"_s, 5.0}, {u"Qnt"_s, 3.0}});
        wrkLn = wrkLine(1, solder, {{u"Qnt"_s, 2.0}, {u"Prc"_s, Money::fromUnits(150)}});
        otherMv = matLine(2, ruby, {{u"IQnt"_s, 1.0}});
    }
    // Takes the link columns by value, adds a fixed amount and date, and returns the key of the
    // new Csh row.
    int cash(std::vector<std::pair<QString, SqlArg>> links)
    {
        links.emplace_back(u"Amt"_s, Money::fromUnits(100));
        links.emplace_back(u"Dt"_s, QDate(2025, 3, 5));
        return db.insert(u"Csh"_s, links);
    }
    // Moves the dataset to the money line and reads its calculated link text. A failed Locate is
    // reported but does not stop the test.
    QString lnk(dataset::TDataSet &ds, int csh)
    {
        EXPECT_TRUE(ds.Locate(u"CshID"_s, csh));
        return ds.FieldByName(u"clcLnk"_s).AsString();
    }

    int ruby = 0;
    int solder = 0;
    int mvLine = 0;
    int wrkLn = 0;
    int otherMv = 0;
};

TEST_F(DmEventsCash, CardShowsWhatEachMoneyLineIsFor)
{
    // One money line per kind of link, plus one that points at both the item and a work line.
    const int toItem = cash({{u"Dvc"_s, 1}});
    const int toMaterial = cash({{u"TMCMv"_s, mvLine}});
    const int toWork = cash({{u"DvcWrk"_s, wrkLn}});
    const int twoLinks = cash({{u"Dvc"_s, 1}, {u"DvcWrk"_s, wrkLn}});
    // Second lines are made and selected so the test can check that building the texts does not
    // move the detail datasets.
    const int secondMv = matLine(1, ruby, {{u"IQnt"_s, 1.0}});
    const int secondWrk = wrkLine(1, solder);
    openItem(1);
    // The lines looked up for the texts stay where the card has them.
    ASSERT_TRUE(locate(dm.qrDvc_TMCMv, u"TMCMvID"_s, secondMv));
    ASSERT_TRUE(locate(dm.qrDvc_Wrk, u"DvcWrkID"_s, secondWrk));
    struct Case
    {
        const char *name;
        int csh;
        QString want;
    };
    const Case cases[] = {
        {"the item", toItem, u"Эта квитанция"_s},
        {"a material line", toMaterial, u"Материал этой квитанции: ДК->Рубин ( +5карат; -3карат)"_s},
        {"a work line", toWork, u"Работа этой квитанции: Пайка (2x150,00)"_s},
        {"two links", twoLinks, u"??"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lnk(dm.qrDvc_Csh, c.csh), c.want);
    }
    EXPECT_EQ(dm.qrDvc_TMCMv.FieldByName(u"TMCMvID"_s).AsInteger(), secondMv);
    EXPECT_EQ(dm.qrDvc_Wrk.FieldByName(u"DvcWrkID"_s).AsInteger(), secondWrk);

    // With the material lines closed only the prefix remains.
    dm.qrDvc_TMCMv.Close();
    dm.qrDvc_Csh.Close();
    dm.qrDvc_Csh.Open();
    EXPECT_EQ(lnk(dm.qrDvc_Csh, toMaterial), u"Материал этой квитанции: "_s);

    // A new money line is linked to nothing yet.
    dm.qrDvc_Csh.Append();
    EXPECT_EQ(dm.qrDvc_Csh.FieldByName(u"clcLnk"_s).AsString(), u"??"_s);
    dm.qrDvc_Csh.Cancel();
}

TEST_F(DmEventsCash, CashDeskShowsTheLinkedReceipt)
{
    const int unlinked = cash({});
    const int toItem = cash({{u"Dvc"_s, 1}});
    const int toMaterial = cash({{u"TMCMv"_s, otherMv}});
    const int toWork = cash({{u"DvcWrk"_s, wrkLn}});
    const int twoLinks = cash({{u"Dvc"_s, 1}, {u"TMCMv"_s, mvLine}});
    const int unknownItem = cash({{u"Dvc"_s, 99}});
    ASSERT_TRUE(dm.OpenDB());
    dm.qrCshAll.Open();
    struct Case
    {
        const char *name;
        int csh;
        QString want;
    };
    const Case cases[] = {
        {"unlinked", unlinked, u"-"_s},
        {"the item", toItem, u"Квитанция № 24-0007 от 03.03.2025"_s},
        {"a material line of another item", toMaterial, u"Квитанция № 24-0008 от 04.03.2025, материалы"_s},
        {"a work line", toWork, u"Квитанция № 24-0007 от 03.03.2025, работы"_s},
        {"two links", twoLinks, u"??"_s},
        {"item not found", unknownItem, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lnk(dm.qrCshAll, c.csh), c.want);
    }

    // Opened again, the cash desk reads the items again.
    db.exec(u"UPDATE Dvc SET N = '24-0100' WHERE DvcID = 1"_s);
    dm.qrCshAll.Close();
    dm.qrCshAll.Open();
    EXPECT_EQ(lnk(dm.qrCshAll, toItem), u"Квитанция № 24-0100 от 03.03.2025"_s);
    EXPECT_EQ(lnk(dm.qrCshAll, toWork), u"Квитанция № 24-0100 от 03.03.2025, работы"_s);
}

TEST_F(DmEventsCash, NewMoneyLinesAreDatedNowAndLinkedToNothing)
{
    // Seconds are set so that the check proves money lines keep the time of day, not only the
    // date.
    const QDateTime now(kToday, QTime(14, 25, 36));
    gui.clock.setNow(now);
    openItem(1);
    dm.qrCshAll.Open();
    // The same defaults hold for the card's money lines and for the cash desk.
    for (dataset::TDataSet *ds : std::initializer_list<dataset::TDataSet *>{&dm.qrDvc_Csh, &dm.qrCshAll}) {
        SCOPED_TRACE(ds->Name().toStdString());
        ds->Append();
        EXPECT_EQ(ds->FieldByName(u"Dt"_s).AsDateTime(), now);
        for (const QString &link : {u"Dvc"_s, u"TMCMv"_s, u"DvcWrk"_s})
            EXPECT_TRUE(ds->FieldByName(link).IsNull()) << link.toStdString();
        // Linking to item 1 before the post; the stored Dt must still be the full time.
        ds->FieldByName(u"Dvc"_s).SetAsInteger(1);
        ds->FieldByName(u"Amt"_s).SetAsCurrency(Money::fromUnits(10));
        ASSERT_TRUE(ds->Post());
        const int id = ds->FieldByName(u"CshID"_s).AsInteger();
        EXPECT_EQ(oledate::toDateTime(stored(u"Csh"_s, u"Dt"_s, u"CshID"_s, id).realValue()), now);
    }
}

// ---- reference tables ----

TEST_F(DmEvents, NewRowsOfReferenceTablesGetTheirDefaults)
{
    // The clock is at 18:45, yet AddDate and the group document date come out at midnight: these
    // defaults keep the day only.
    gui.clock.setNow(QDateTime(kToday, QTime(18, 45)));
    ASSERT_TRUE(dm.OpenDB());

    dm.tbClnt.Append();
    // slf is 0, not Null, on a new client.
    EXPECT_EQ(dm.tbClnt.FieldByName(u"slf"_s).AsInteger(), 0);
    EXPECT_FALSE(dm.tbClnt.FieldByName(u"slf"_s).IsNull());
    EXPECT_EQ(dm.tbClnt.FieldByName(u"AddDate"_s).AsDateTime(), QDateTime(kToday, QTime(0, 0)));
    dm.tbClnt.FieldByName(u"Nm"_s).SetAsString(u"Иванов"_s);
    ASSERT_TRUE(dm.tbClnt.Post());
    const int client = dm.tbClnt.FieldByName(u"ClntID"_s).AsInteger();
    EXPECT_EQ(stored(u"Clnt"_s, u"slf"_s, u"ClntID"_s, client).toInt64(), 0);
    expectStoredDate(stored(u"Clnt"_s, u"AddDate"_s, u"ClntID"_s, client), kToday);

    dm.qrGrpDoc.Open();
    dm.qrGrpDoc.Append();
    EXPECT_EQ(dm.qrGrpDoc.FieldByName(u"Dt"_s).AsDateTime(), QDateTime(kToday, QTime(0, 0)));
    dm.qrGrpDoc.Cancel();
}

TEST_F(DmEvents, OwnRequisitesRefuseInsertAndDeleteSilently)
{
    ASSERT_TRUE(dm.OpenDB());
    // Both Append and Delete abort without any box, the dataset stays in browse, and the one
    // own-requisites client (slf = 1) remains.
    EXPECT_THROW(dm.tbSelf.Append(), dataset::Abort);
    EXPECT_THROW(dm.tbSelf.Delete(), dataset::Abort);
    EXPECT_EQ(dm.tbSelf.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(gui.boxes.shown().empty());
    EXPECT_EQ(count(u"SELECT Count(*) FROM Clnt WHERE slf = 1"_s), 1);
}

TEST_F(DmEvents, MaterialPriceRowTakesItsMaterialFromTheTreePicker)
{
    const int ruby = db.material(u"Рубин"_s, 2, 0.2);
    const int gold = db.material(u"Золото"_s, 1, 1.0);
    // One price row for gold and one for key 999, which matches no material, so its full name
    // shows "?".
    db.insert(u"PrcTMC"_s, {{u"TMC"_s, gold}, {u"PrcOut"_s, Money::fromUnits(5000)}});
    db.insert(u"PrcTMC"_s, {{u"TMC"_s, 999}});
    ASSERT_TRUE(dm.OpenDB());
    FakeTreeHB tree;
    // Installs the local fake. It is unset at the end so the data module holds no pointer to it
    // once the test ends.
    dm.SetTreeHBLink(&tree);

    // The full path of the material is shown on every row.
    ASSERT_TRUE(dm.tbPrcTMC.Locate(u"TMC"_s, gold));
    EXPECT_EQ(dm.tbPrcTMC.FieldByName(u"clcFullTMCNm"_s).AsString(), u"ДМ->Золото"_s);
    ASSERT_TRUE(dm.tbPrcTMC.Locate(u"TMC"_s, 999));
    EXPECT_EQ(dm.tbPrcTMC.FieldByName(u"clcFullTMCNm"_s).AsString(), u"?"_s);

    tree.answer = ruby;
    // Appending a price row opens the picker once with the material tree's settings. The key it
    // answers goes into TMC while the row stays in insert.
    dm.tbPrcTMC.Append();
    ASSERT_EQ(tree.asked.size(), 1u);
    const TTreeHBArgs &args = tree.asked.front();
    EXPECT_EQ(args.Conn, &dm.DB);
    EXPECT_EQ(args.DataSet, &dm.tbTMC);
    EXPECT_EQ(args.TableName, u"TMC"_s);
    EXPECT_EQ(args.KeyField, u"TMCID"_s);
    EXPECT_EQ(args.UpField, u"UpID"_s);
    EXPECT_EQ(args.NameField, u"TMCNm"_s);
    EXPECT_EQ(args.FolderField, u"IsFld"_s);
    EXPECT_EQ(args.ClassField, u"ClsID"_s);
    EXPECT_EQ(args.Caption, u"Справочник: <ТМЦ>"_s);
    EXPECT_EQ(args.ImageFolder, AppPaths::matImgDir());
    EXPECT_EQ(args.FieldNames,
              (QStringList{u"TMCArt"_s, u"TMCNm"_s, u"Dsc"_s, u"luUnt"_s, u"Ratio"_s, u"PrcIn"_s, u"PrcOut"_s}));
    EXPECT_EQ(args.Captions, (QStringList{u"Артикул"_s, u"Наименование"_s, u"Примечания"_s, u"Ед. изм."_s,
                                          u"Коэффициент"_s, u"Цена покупки"_s, u"Цена продажи"_s}));
    ASSERT_EQ(dm.tbPrcTMC.State(), TDataSetState::dsInsert);
    EXPECT_EQ(dm.tbPrcTMC.FieldByName(u"TMC"_s).AsInteger(), ruby);
    EXPECT_EQ(dm.tbPrcTMC.FieldByName(u"clcFullTMCNm"_s).AsString(), u"ДК->Рубин"_s);
    dm.tbPrcTMC.FieldByName(u"PrcOut"_s).SetAsCurrency(Money::fromUnits(700));
    ASSERT_TRUE(dm.tbPrcTMC.Post());
    EXPECT_EQ(count(u"SELECT Count(*) FROM PrcTMC WHERE TMC = %1"_s.arg(ruby)), 1);

    // Nothing chosen, or no picker at all: no row.
    struct Case
    {
        const char *name;
        TTreeHBLink *link;
    };
    // With answer 0, or with no picker set, Append leaves the dataset in browse. The three rows
    // are gold, 999 and ruby.
    const Case cases[] = {{"nothing chosen", &tree}, {"no picker", nullptr}};
    tree.answer = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dm.SetTreeHBLink(c.link);
        dm.tbPrcTMC.Append();
        EXPECT_EQ(dm.tbPrcTMC.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(dm.tbPrcTMC.FetchAllAndCount(), 3);
    }
    dm.SetTreeHBLink(nullptr);
    EXPECT_EQ(count(u"SELECT Count(*) FROM PrcTMC"_s), 3);
}

// ---- group documents ----

TEST_F(DmEvents, GroupDocumentScrollSwitchesTheDetailsToTheWaitPage)
{
    ASSERT_TRUE(dm.OpenDB());
    // Closed is never opened, Empty is opened with no rows, and Rows is opened with one document.
    enum class List { Closed, Empty, Rows };
    struct Case
    {
        const char *name;
        bool withDataSet;
        List list;
        bool onWaitPage;
        QStringList want;
    };
    // Expected main-window calls. StopTimer always comes first. WaitImage is off only for an open,
    // empty list. Without a dataset, WaitPage is always called; with one, only when not already
    // waiting. StartTimer follows only a scroll over rows.
    const Case cases[] = {
        {"main window, list closed", false, List::Closed, true, {u"StopTimer"_s, u"WaitImage(on)"_s, u"WaitPage"_s}},
        {"main window, list empty", false, List::Empty, true, {u"StopTimer"_s, u"WaitImage(off)"_s, u"WaitPage"_s}},
        {"main window, details shown", false, List::Rows, false, {u"StopTimer"_s, u"WaitImage(on)"_s, u"WaitPage"_s}},
        {"scroll, details shown",
         true,
         List::Rows,
         false,
         {u"StopTimer"_s, u"WaitImage(on)"_s, u"WaitPage"_s, u"StartTimer"_s}},
        {"scroll, already waiting", true, List::Rows, true, {u"StopTimer"_s, u"WaitImage(on)"_s, u"StartTimer"_s}},
        {"scroll, empty list", true, List::Empty, true, {u"StopTimer"_s, u"WaitImage(off)"_s}},
        {"scroll, empty list, details shown",
         true,
         List::Empty,
         false,
         {u"StopTimer"_s, u"WaitImage(off)"_s, u"WaitPage"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a closed list and an empty table, so rows and open state from the
        // previous case do not carry over.
        dm.qrGrpDoc.Close();
        db.exec(u"DELETE FROM GrpDoc"_s);
        if (c.list == List::Rows)
            db.insert(u"GrpDoc"_s, {{u"Dt"_s, QDate(2024, 3, 1)}, {u"N"_s, "1"}});
        if (c.list != List::Closed)
            dm.qrGrpDoc.Open();
        main.onWaitPage = c.onWaitPage;
        main.calls.clear();
        // A null sender is the "main window" case of the table.
        dm.qrGrpDocBeforeScroll(c.withDataSet ? &dm.qrGrpDoc : nullptr);
        EXPECT_EQ(main.calls, c.want);
    }
}

TEST_F(DmEvents, GroupDocumentTimerRunsOnlyWhileThereAreDocuments)
{
    db.insert(u"GrpDoc"_s, {{u"Dt"_s, QDate(2024, 3, 2)}, {u"N"_s, "2"}});
    db.insert(u"GrpDoc"_s, {{u"Dt"_s, QDate(2024, 3, 1)}, {u"N"_s, "1"}});
    ASSERT_TRUE(dm.OpenDB());
    dm.qrGrpDoc.Open();

    main.calls.clear();
    // The before-scroll part matches the "scroll, already waiting" case. The final extra
    // StartTimer comes from after-scroll.
    dm.qrGrpDoc.Next();
    EXPECT_EQ(main.calls, (QStringList{u"StopTimer"_s, u"WaitImage(on)"_s, u"StartTimer"_s, u"StartTimer"_s}));

    // Deleting: before-scroll, after-delete (as before-scroll), after-scroll.
    main.calls.clear();
    ASSERT_TRUE(dm.qrGrpDoc.Delete());
    EXPECT_EQ(main.calls, (QStringList{u"StopTimer"_s, u"WaitImage(on)"_s, u"StartTimer"_s, u"StopTimer"_s,
                                       u"WaitImage(on)"_s, u"StartTimer"_s, u"StartTimer"_s}));

    // The last one gone, the timer stays stopped and the wait picture hidden.
    main.calls.clear();
    // No longer on the wait page, so the next before-scroll also calls WaitPage.
    main.onWaitPage = false;
    ASSERT_TRUE(dm.qrGrpDoc.Delete());
    // Before-scroll still sees a row. After-delete then sees an empty list, so the wait image goes
    // off with no StartTimer, and after-scroll stops the timer once more.
    EXPECT_EQ(main.calls, (QStringList{u"StopTimer"_s, u"WaitImage(on)"_s, u"WaitPage"_s, u"StartTimer"_s,
                                       u"StopTimer"_s, u"WaitImage(off)"_s, u"StopTimer"_s}));
    EXPECT_EQ(count(u"SELECT Count(*) FROM GrpDoc"_s), 0);
}
