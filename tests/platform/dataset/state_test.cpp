/*
 * Tests the dataset layer against the DsFixture database, which supplies conn, db, add, stored and
 * EventLog. The tests cover state changes between inactive, browse, edit and insert, the order in
 * which events fire, vetoes raised with Abort, and writes that go through to storage. They also
 * cover failure flags, handlers that call back into the dataset, read-only checks, navigation,
 * query parameters, update objects and connection settings. Most tests either open the fixture's
 * qr or build a fresh TQuery on the same connection. They then check State(), the event log and
 * storage through stored(table, key, column).
 */
#include "dsfixture.h"

#include "platform/base/abort.h"
#include "platform/dataset/query.h"
#include "platform/dataset/readonlyquery.h"
#include "platform/dataset/table.h"
#include "platform/dbc/updatesql.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TQuery;

namespace {

// Seeds three Dvc rows with keys 1 to 3 before each test and leaves qr configured but closed, so
// each test chooses when to Open.
class DataSetState : public ::testing::Test, public DsFixture
{
protected:
    void SetUp() override
    {
        // Later stored() calls read these values by position: 1 is N, 2 is Nm and 3 is Qnt, with
        // the key at 0.
        add(u"Dvc"_s, {1, u"24-0001"_s, u"Кольцо"_s, 3});
        add(u"Dvc"_s, {2, u"24-0002"_s, u"Серьги"_s, 5});
        add(u"Dvc"_s, {3, u"24-0003"_s, u"Цепь"_s, 7});
        qr.SetConnection(&conn);
        qr.SQL = QStringList{u"SELECT * FROM Dvc"_s};
    }

    TQuery qr{u"qrLst"_s};
};

// The data module's dataset classes report a failed write themselves: message, cancel, refresh.
class ReportingQuery final : public TQuery
{
public:
    using TQuery::TQuery;
    QStringList messages;

protected:
    void InternalPost() override
    {
        try {
            TQuery::InternalPost();
        } catch (const dbc::DbError &e) {
            report(e);
        }
    }
    void InternalDelete() override
    {
        try {
            TQuery::InternalDelete();
        } catch (const dbc::DbError &e) {
            report(e);
        }
    }

private:
    void report(const dbc::DbError &e)
    {
        // On an inactive dataset the error is still swallowed, but no message is logged and there
        // is no cancel or refresh.
        if (!Active())
            return;
        messages.append(Name() + u": "_s + e.message());
        // Cancel comes first so the failed edit buffer is dropped; Refresh then re-reads the row,
        // which is why the field shows its stored value again afterwards.
        Cancel();
        Refresh();
    }
};

} // namespace

// Each case names an operation, the comma-joined event names it must fire and the state it must
// leave behind.
TEST_F(DataSetState, OperationsFireTheirEventsInOrder)
{
    struct Case
    {
        const char *name;
        std::function<void(TQuery &)> op;
        const char *events;
        TDataSetState state;
    };
    const Case cases[] = {
        {"edit", [](TQuery &q) { q.Edit(); }, "BeforeEdit,AfterEdit", TDataSetState::dsEdit},
        {"insert", [](TQuery &q) { q.Insert(); }, "BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll",
         TDataSetState::dsInsert},
        {"edit and post",
         [](TQuery &q) {
             q.Edit();
             q.FieldByName(u"Nm"_s).SetAsString(u"x"_s);
             q.Post();
         },
         "BeforeEdit,AfterEdit,BeforePost,AfterPost", TDataSetState::dsBrowse},
        {"scrolling posts a modified edit",
         [](TQuery &q) {
             q.Edit();
             q.FieldByName(u"Nm"_s).SetAsString(u"x"_s);
             q.Next();
         },
         "BeforeEdit,AfterEdit,BeforePost,AfterPost,BeforeScroll,AfterScroll", TDataSetState::dsBrowse},
        {"scrolling cancels an untouched insert",
         [](TQuery &q) {
             q.Append();
             q.First();
         },
         "BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll,BeforeCancel,AfterCancel,"
         "BeforeScroll,AfterScroll",
         TDataSetState::dsBrowse},
        {"cancel",
         [](TQuery &q) {
             q.Edit();
             q.Cancel();
         },
         "BeforeEdit,AfterEdit,BeforeCancel,AfterCancel", TDataSetState::dsBrowse},
        {"delete", [](TQuery &q) { q.Delete(); }, "BeforeDelete,BeforeScroll,AfterDelete,AfterScroll",
         TDataSetState::dsBrowse},
        {"refresh", [](TQuery &q) { q.Refresh(); }, "BeforeRefresh,AfterRefresh", TDataSetState::dsBrowse},
        {"close", [](TQuery &q) { q.Close(); }, "BeforeClose,AfterClose", TDataSetState::dsInactive},
        {"next at the end still scrolls",
         [](TQuery &q) {
             q.Last();
             q.Next();
         },
         "BeforeScroll,AfterScroll,BeforeScroll,AfterScroll", TDataSetState::dsBrowse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh query per case keeps one case's state, such as an unposted insert, from leaking
        // into the next.
        TQuery q(u"q"_s);
        q.SetConnection(&conn);
        q.SQL = qr.SQL;
        EventLog log;
        log.attach(q);
        q.Open();
        // Draining the log here leaves only the operation's own events for the next check; note
        // that opening fires AfterScroll without a BeforeScroll.
        EXPECT_EQ(log.take(), u"BeforeOpen,AfterOpen,AfterScroll"_s);
        c.op(q);
        EXPECT_EQ(log.take(), QString::fromLatin1(c.events));
        EXPECT_EQ(q.State(), c.state);
    }
}

// A Before handler that throws Abort must let the Abort escape while leaving state, cursor, row
// count and stored data as they were.
TEST_F(DataSetState, AbortInABeforeEventVetoesSilently)
{
    struct Case
    {
        const char *name;
        // A pointer to member lets one table pick which event of the query to hook.
        dataset::Event<TDataSet &> TDataSet::*event;
        std::function<void(TQuery &)> op;
        TDataSetState state;
    };
    const Case cases[] = {
        {"insert", &TDataSet::BeforeInsert, [](TQuery &q) { q.Insert(); }, TDataSetState::dsBrowse},
        {"edit", &TDataSet::BeforeEdit, [](TQuery &q) { q.Edit(); }, TDataSetState::dsBrowse},
        {"delete", &TDataSet::BeforeDelete, [](TQuery &q) { q.Delete(); }, TDataSetState::dsBrowse},
        {"post", &TDataSet::BeforePost,
         [](TQuery &q) {
             q.Edit();
             q.FieldByName(u"Nm"_s).SetAsString(u"vetoed"_s);
             q.Post();
         },
         TDataSetState::dsEdit},
        {"scroll", &TDataSet::BeforeScroll, [](TQuery &q) { q.Next(); }, TDataSetState::dsBrowse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQuery q(u"q"_s);
        q.SetConnection(&conn);
        q.SQL = qr.SQL;
        q.Open();
        (q.*c.event) = [](TDataSet &) { throw dataset::Abort(); };
        EXPECT_THROW(c.op(q), dataset::Abort);
        EXPECT_EQ(q.State(), c.state);
        // RecNo 1 shows the vetoed scroll did not move; a count of 3 shows insert and delete added
        // or removed nothing; the stored name shows the post wrote nothing.
        EXPECT_EQ(q.RecNo(), 1);
        EXPECT_EQ(q.FetchAllAndCount(), 3);
        EXPECT_EQ(stored(u"Dvc"_s, 1, 2), QVariant(u"Кольцо"_s));
    }
}

// Edit plus Post updates the stored row; Append plus Post inserts and reads back the generated
// key, here 4 after the seeded 1 to 3; Delete removes key 1 from storage.
TEST_F(DataSetState, PostAndInsertWriteThroughAndReadTheNewKeyBack)
{
    qr.Open();
    qr.Edit();
    qr.FieldByName(u"Nm"_s).SetAsString(u"Браслет"_s);
    EXPECT_TRUE(qr.Post());
    EXPECT_EQ(stored(u"Dvc"_s, 1, 2), QVariant(u"Браслет"_s));

    qr.Append();
    qr.FieldByName(u"Nm"_s).SetAsString(u"Новое"_s);
    EXPECT_TRUE(qr.FieldByName(u"DvcID"_s).IsNull());
    EXPECT_TRUE(qr.Post());
    EXPECT_EQ(qr.FieldByName(u"DvcID"_s).AsInteger(), 4);
    EXPECT_EQ(qr.FetchAllAndCount(), 4);
    EXPECT_EQ(stored(u"Dvc"_s, 4, 2), QVariant(u"Новое"_s));

    qr.First();
    EXPECT_TRUE(qr.Delete());
    EXPECT_EQ(qr.FetchAllAndCount(), 3);
    EXPECT_EQ(stored(u"Dvc"_s, 1, 2), QVariant(u"<no row>"_s));
}

TEST_F(DataSetState, FailedPostStaysInEditAndIsTold)
{
    qr.Open();
    // db->Fail returns a non-empty message to make a statement fail; only UPDATE texts fail here.
    db->Fail = [](const QString &sql) { return sql.startsWith(u"UPDATE"_s) ? u"Disk full"_s : QString(); };
    qr.Edit();
    qr.FieldByName(u"Nm"_s).SetAsString(u"Браслет"_s);
    try {
        qr.Post();
        FAIL() << "no error";
    } catch (const dbc::DbError &e) {
        EXPECT_EQ(e.message(), u"Disk full"_s);
    }
    // After a thrown failure the dataset stays in dsEdit with the edited value kept, so the second
    // Post succeeds once Fail is cleared and also resets LastPostFailed.
    EXPECT_TRUE(qr.LastPostFailed());
    EXPECT_EQ(qr.State(), TDataSetState::dsEdit);
    EXPECT_EQ(qr.FieldByName(u"Nm"_s).AsString(), u"Браслет"_s);
    db->Fail = nullptr;
    EXPECT_TRUE(qr.Post());
    EXPECT_FALSE(qr.LastPostFailed());
    EXPECT_EQ(stored(u"Dvc"_s, 1, 2), QVariant(u"Браслет"_s));
}

// An empty required field makes Post throw DbError before anything is written: storage keeps 3
// rows and the insert stays open.
TEST_F(DataSetState, RequiredFieldFailsThePostLikeTheDatabaseWould)
{
    qr.Open();
    qr.FieldByName(u"Nm"_s).SetRequired(true);
    qr.Append();
    qr.FieldByName(u"Qnt"_s).SetAsInteger(1);
    EXPECT_THROW(qr.Post(), dbc::DbError);
    EXPECT_TRUE(qr.LastPostFailed());
    EXPECT_EQ(qr.State(), TDataSetState::dsInsert);
    EXPECT_EQ(db->Get(u"Dvc"_s).Rows.size(), 3u);
}

TEST_F(DataSetState, SwallowedFailuresAreDetectableByTheCaller)
{
    ReportingQuery q(u"qrLst"_s);
    q.SetConnection(&conn);
    q.SQL = qr.SQL;
    q.Open();
    // Every statement now fails with "Locked".
    db->Fail = [](const QString &) { return u"Locked"_s; };

    q.Edit();
    q.FieldByName(u"Nm"_s).SetAsString(u"Браслет"_s);
    EXPECT_FALSE(q.Post());
    EXPECT_TRUE(q.LastPostFailed());
    EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(q.FieldByName(u"Nm"_s).AsString(), u"Кольцо"_s); // cancelled and re-read
    EXPECT_EQ(q.messages, QStringList{u"qrLst: Locked"_s});

    // A loop that deletes until the list is empty stops at the first failure.
    int rounds = 0;
    while (!q.IsEmpty() && rounds < 10) {
        ++rounds;
        if (!q.Delete())
            break;
    }
    EXPECT_EQ(rounds, 1);
    EXPECT_TRUE(q.LastDeleteFailed());
    EXPECT_EQ(q.FetchAllAndCount(), 3);

    db->Fail = nullptr;
    EXPECT_TRUE(q.Delete());
    EXPECT_FALSE(q.LastDeleteFailed());
}

// OnPostError picks daRetry, daFail or daAbort from the error message.
TEST_F(DataSetState, PostErrorHandlerCanRetryOrAbort)
{
    qr.Open();
    int failures = 1;
    // With failures at 1, the first call sees 1 > 0 and returns "Busy"; the retry sees 0 > 0 and
    // succeeds, so Post returns true.
    db->Fail = [&](const QString &) { return failures-- > 0 ? u"Busy"_s : QString(); };
    qr.OnPostError = [](TDataSet &, const dbc::DbError &e, dataset::TDataAction &action) {
        action = e.message() == u"Busy"_s ? dataset::TDataAction::daRetry : dataset::TDataAction::daFail;
    };
    qr.Edit();
    qr.FieldByName(u"Qnt"_s).SetAsInteger(9);
    EXPECT_TRUE(qr.Post());

    db->Fail = [](const QString &) { return u"Busy"_s; };
    qr.OnPostError = [](TDataSet &, const dbc::DbError &, dataset::TDataAction &action) {
        action = dataset::TDataAction::daAbort;
    };
    qr.Edit();
    qr.FieldByName(u"Qnt"_s).SetAsInteger(10);
    // daAbort turns the failure into an Abort exception, and the dataset stays in dsEdit.
    EXPECT_THROW(qr.Post(), dataset::Abort);
    EXPECT_EQ(qr.State(), TDataSetState::dsEdit);
}

TEST_F(DataSetState, ReentrantUseFromHandlers)
{
    qr.Open();
    EventLog log;

    // Cancel inside BeforePost: nothing is stored, no AfterPost.
    qr.BeforePost = [](TDataSet &ds) { ds.Cancel(); };
    qr.AfterPost = [&](TDataSet &) { log.names.append(u"AfterPost"_s); };
    qr.Edit();
    qr.FieldByName(u"Nm"_s).SetAsString(u"x"_s);
    EXPECT_FALSE(qr.Post());
    EXPECT_EQ(qr.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(stored(u"Dvc"_s, 1, 2), QVariant(u"Кольцо"_s));
    EXPECT_TRUE(log.names.isEmpty());

    // Post inside AfterPost: a new record gets its number after its first post.
    qr.BeforePost = nullptr;
    qr.AfterPost = [&](TDataSet &ds) {
        log.names.append(u"AfterPost"_s);
        // Only the first AfterPost sees an empty N; the nested Post fills it, and its own
        // AfterPost skips the branch, so the log holds exactly two entries.
        if (ds.FieldByName(u"N"_s).AsString().isEmpty()) {
            ds.Edit();
            ds.FieldByName(u"N"_s).SetAsString(u"24-0004"_s);
            ds.Post();
        }
    };
    qr.Append();
    qr.FieldByName(u"Nm"_s).SetAsString(u"Новое"_s);
    EXPECT_TRUE(qr.Post());
    EXPECT_EQ(log.take(), u"AfterPost,AfterPost"_s);
    EXPECT_EQ(stored(u"Dvc"_s, 4, 1), QVariant(u"24-0004"_s));
    EXPECT_EQ(qr.FieldByName(u"N"_s).AsString(), u"24-0004"_s);
}

TEST_F(DataSetState, FieldChangeHandlerEditsOtherRows)
{
    // At most one line has Foto set: ticking it posts the line and clears it on the others.
    add(u"Wrk"_s, {1, 1, u"a"_s, true});
    add(u"Wrk"_s, {2, 1, u"b"_s, false});
    add(u"Wrk"_s, {3, 1, u"c"_s, false});
    TQuery wrk(u"qrDvc_Wrk"_s);
    wrk.SetConnection(&conn);
    wrk.SQL = QStringList{u"SELECT * FROM Wrk"_s};
    wrk.Open();
    dataset::TField &foto = wrk.FieldByName(u"Foto"_s);
    foto.OnChange = [&wrk](dataset::TField &f) {
        // Detaching OnChange for the handler's scope stops the SetAsBoolean(false) calls on other
        // rows from re-entering this handler; it is restored on exit, as the last check confirms.
        const dataset::DetachEvent quiet(f.OnChange);
        // Posting first writes the ticked row itself, before the cursor leaves it.
        wrk.Post();
        if (!f.AsBoolean())
            return;
        // The bookmark and key are taken before the scan so the cursor can return to this row and
        // skip it by key, not by position.
        const auto here = wrk.GetBookmark();
        const int self = wrk.FieldByName(u"WrkID"_s).AsInteger();
        wrk.DisableControls();
        wrk.First();
        while (!wrk.Eof()) {
            if (wrk.FieldByName(u"WrkID"_s).AsInteger() != self && wrk.FieldByName(u"Foto"_s).AsBoolean()) {
                wrk.Edit();
                wrk.FieldByName(u"Foto"_s).SetAsBoolean(false);
                wrk.Post();
            }
            wrk.Next();
        }
        wrk.GotoBookmark(here);
        wrk.EnableControls();
    };
    // Row 3 is ticked while row 1 already has Foto set, so the handler must clear row 1 and leave
    // the cursor on 3 in browse mode.
    wrk.Locate(u"WrkID"_s, 3);
    wrk.Edit();
    foto.SetAsBoolean(true);
    EXPECT_EQ(wrk.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(wrk.FieldByName(u"WrkID"_s).AsInteger(), 3);
    EXPECT_EQ(stored(u"Wrk"_s, 1, 3), QVariant(false));
    EXPECT_EQ(stored(u"Wrk"_s, 3, 3), QVariant(true));
    EXPECT_TRUE(foto.OnChange); // re-attached
}

TEST_F(DataSetState, CancelInsideAFieldChangeDropsTheNewRow)
{
    qr.Open();
    // Ticking Flg on a new row whose Nm is still null cancels the insert from inside the field
    // change.
    qr.FieldByName(u"Flg"_s).OnChange = [this](dataset::TField &) {
        if (qr.FieldByName(u"Nm"_s).IsNull())
            qr.Cancel();
    };
    qr.Locate(u"DvcID"_s, 2);
    qr.Insert();
    qr.FieldByName(u"Flg"_s).SetAsBoolean(true);
    EXPECT_EQ(qr.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(qr.FetchAllAndCount(), 3);
    // After the cancel the cursor is back on key 2, where Insert began, and no row was added.
    EXPECT_EQ(qr.FieldByName(u"DvcID"_s).AsInteger(), 2);
}

// Event equality compares handler identity: a copy equals its source, while a newly assigned
// lambda does not.
TEST(DataSetEvents, HandlersAreSavedReplacedAndRestoredByIdentity)
{
    dataset::Event<TDataSet &> ev;
    EXPECT_FALSE(ev);
    int calls = 0;
    ev = [&](TDataSet &) { ++calls; };
    const auto saved = ev;
    EXPECT_TRUE(saved == ev);
    ev = [&](TDataSet &) { calls += 10; };
    EXPECT_FALSE(saved == ev); // same behaviour is not the same handler
    ev = saved;
    EXPECT_TRUE(saved == ev);
    {
        // DetachEvent empties the event for its scope and puts the saved handler back on exit,
        // including when an exception unwinds the scope.
        const dataset::DetachEvent keep(ev);
        EXPECT_FALSE(ev);
    }
    EXPECT_TRUE(saved == ev);
    try {
        const dataset::DetachEvent keep(ev);
        throw dataset::Abort();
    } catch (const dataset::Abort &) {}
    EXPECT_TRUE(saved == ev);
}

// A TReadOnlyQuery reports CanModify false and throws DbError on Edit and Delete; SetReadOnly
// blocks Insert on a normal query.
TEST_F(DataSetState, CheckBrowseModeAndCanModify)
{
    dataset::TReadOnlyQuery ro(u"qrFindPrt"_s);
    ro.SetConnection(&conn);
    ro.SQL = qr.SQL;
    ro.Open();
    EXPECT_FALSE(ro.CanModify());
    EXPECT_THROW(ro.Edit(), dbc::DbError);
    EXPECT_THROW(ro.Delete(), dbc::DbError);

    qr.Open();
    qr.SetReadOnly(true);
    EXPECT_THROW(qr.Insert(), dbc::DbError);
    qr.SetReadOnly(false);
    EXPECT_THROW(qr.FieldByName(u"Nm"_s).SetAsString(u"x"_s), dbc::DbError); // not editing
    EXPECT_THROW(qr.FieldByName(u"DvcID"_s).SetAsInteger(9), dbc::DbError);  // the key is read-only
    qr.Edit();
    // An edit with no changes is cancelled, not posted, and the state returns to dsBrowse.
    qr.CheckBrowseMode(); // unmodified: cancelled
    EXPECT_EQ(qr.State(), TDataSetState::dsBrowse);
}

TEST_F(DataSetState, NavigationFlagsAndRecNo)
{
    qr.Open();
    EXPECT_TRUE(qr.Bof());
    EXPECT_FALSE(qr.Eof());
    int seen = 0;
    for (qr.First(); !qr.Eof(); qr.Next())
        ++seen;
    EXPECT_EQ(seen, 3);
    // After the loop the cursor is at Eof, yet RecNo still reports the last row, 3.
    EXPECT_EQ(qr.RecNo(), 3);
    // From row 3 only two steps back are possible, so MoveBy returns the distance actually moved,
    // -2, and sets Bof.
    EXPECT_EQ(qr.MoveBy(-5), -2);
    EXPECT_TRUE(qr.Bof());
    qr.SetRecNo(2);
    EXPECT_EQ(qr.FieldByName(u"DvcID"_s).AsInteger(), 2);
    qr.Last();
    EXPECT_TRUE(qr.Eof());
    EXPECT_TRUE(qr.Delete());
    EXPECT_TRUE(qr.Eof()); // deleting the last row leaves the cursor at the end
    // Deleting the last of three rows leaves two, with the cursor at the end on record 2.
    EXPECT_EQ(qr.RecNo(), 2);
    // Refresh keeps the row by its key.
    qr.First();
    qr.Next();
    add(u"Dvc"_s, {9, u"x"_s, u"x"_s, 1});
    // Adding key 9 and swapping the first and third stored rows changes storage order; Refresh
    // must still land on key 2 and see three rows.
    std::swap(db->Get(u"Dvc"_s).Rows[0], db->Get(u"Dvc"_s).Rows[2]);
    qr.Refresh();
    EXPECT_EQ(qr.FieldByName(u"DvcID"_s).AsInteger(), 2);
    EXPECT_EQ(qr.FetchAllAndCount(), 3);
}

TEST_F(DataSetState, QueryTextParametersAndTable)
{
    // SQL is a list of lines; the empty second line is filled with a WHERE clause later, after
    // Close.
    qr.SQL = QStringList{u"SELECT * FROM Dvc"_s, QString()};
    qr.Open();
    EXPECT_EQ(qr.FetchAllAndCount(), 3);
    qr.Close();
    qr.SQL[1] = u"WHERE Qnt = :pQnt AND DvcTp IS NULL"_s;
    qr.ParamByName(u"pQnt"_s).Value = 5;
    qr.Open();
    // Only the seeded row with Qnt 5 matches.
    EXPECT_EQ(qr.FetchAllAndCount(), 1);
    EXPECT_THROW(qr.ParamByName(u"nope"_s), dbc::DbError);

    TQuery twice(u"q"_s);
    twice.SetConnection(&conn);
    twice.SQL = QStringList{u"SELECT * FROM Dvc WHERE Qnt = :p AND DvcTp = :p"_s};
    twice.ParamByName(u"p"_s).Value = QVariant();
    // A name used twice in the text makes one parameter, yet the log shows its value bound to both
    // markers.
    EXPECT_EQ(twice.Params().Count(), 1);
    twice.Open();
    // Comparing with a null parameter matches no row.
    EXPECT_TRUE(twice.IsEmpty());
    EXPECT_EQ(db->Log.back().ParamNames, QStringList{u"p"_s});
    EXPECT_EQ(db->Log.back().Params.size(), 2u);

    dataset::TTable tb(u"tbDvcTp"_s);
    tb.SetConnection(&conn);
    tb.SetTableName(u"DvcTp"_s);
    tb.Open();
    // TTable builds its own select from the table name, with the name in brackets.
    EXPECT_EQ(db->Log.back().SQL, u"SELECT * FROM [DvcTp]"_s);
}

TEST_F(DataSetState, UpdateObjectWritesWithItsOwnTexts)
{
    add(u"Wrk"_s, {1, 1, u"a"_s, false});
    auto us = std::make_shared<dbc::TUpdateSQL>();
    // The update object's texts use named parameters such as OLD_WrkID; the logged SQL shows them
    // sent as positional markers.
    us->ModifySQL = u"UPDATE Wrk SET WrkNm = :WrkNm WHERE WrkID = :OLD_WrkID"_s;
    us->DeleteSQL = u"DELETE FROM Wrk WHERE WrkID = :OLD_WrkID"_s;
    TQuery q(u"qrGrpDocRec"_s);
    q.SetConnection(&conn);
    q.SQL = QStringList{u"SELECT * FROM Wrk"_s};
    q.SetUpdateObject(us);
    q.Open();
    q.Edit();
    q.FieldByName(u"WrkNm"_s).SetAsString(u"b"_s);
    EXPECT_TRUE(q.Post());
    EXPECT_EQ(db->Log.back().SQL, u"UPDATE Wrk SET WrkNm = ? WHERE WrkID = ?"_s);
    EXPECT_EQ(stored(u"Wrk"_s, 1, 2), QVariant(u"b"_s));
    EXPECT_TRUE(q.Delete());
    EXPECT_EQ(db->Log.back().SQL, u"DELETE FROM Wrk WHERE WrkID = ?"_s);
    EXPECT_TRUE(db->Get(u"Wrk"_s).Rows.empty());
}

TEST_F(DataSetState, ConnectionSettingsHourglassAndDisconnect)
{
    // AutoCommit off is passed to the underlying connection on connect; SQLHourGlass routes busy
    // signals to WaitCursor.
    conn.SetAutoCommit(false);
    conn.SQLHourGlass = true;
    QStringList busy;
    conn.WaitCursor = [&](bool on) { busy.append(on ? u"on"_s : u"off"_s); };
    qr.Open();
    ASSERT_TRUE(conn.Connected());
    EXPECT_FALSE(conn.DbcConnection()->GetAutoCommit());
    EXPECT_EQ(conn.DbcConnection()->GetTransactionIsolation(), dbc::TTransactionIsolation::tiNone);
    EXPECT_FALSE(busy.isEmpty());
    // Calls to WaitCursor come in on/off pairs and end with off.
    EXPECT_EQ(busy.count(u"on"_s), busy.count(u"off"_s));
    EXPECT_EQ(busy.last(), u"off"_s);
    conn.Disconnect();
    // Disconnecting the connection closes the datasets that use it.
    EXPECT_FALSE(qr.Active());

    dataset::TConnection bad;
    bad.Protocol = u"nosuch"_s;
    EXPECT_THROW(bad.Connect(), dbc::DbError);
}
