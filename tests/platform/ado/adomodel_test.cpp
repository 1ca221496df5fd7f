/*
 * Tests the ado object model (connections, recordsets, fields, commands and parameters) against a
 * fake provider that a ScopedFake registers by name for the length of a test. The AdoModel fixture
 * opens a connection and then empties the fake's call log, so each test's log holds only the
 * provider calls its own body causes. Tests script the fake's answers per command text, drive the
 * model, and compare results, cursor positions and OleError codes and messages. Many also check
 * that the log stays empty, which proves the model refused a call itself before reaching the
 * provider.
 */
#include "platform/ado/ado.h"
#include "platform/ado/fake/fakeprovider.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace ado;
using fake::RowsetBuilder;

namespace {

// kConnStr names kProvider in its Provider key, so the fixture's open finds the fake that the
// fixture registers under that same name.
const QString kProvider = u"Fake.Model.1"_s;
const QString kConnStr = u"Provider=Fake.Model.1;Data Source=shop.db"_s;

/// The error a call raises; fails the test when it raises none.
OleError errorOf(const std::function<void()> &call)
{
    // Returns the OleError the call throws; any other exception type passes straight through to
    // the test.
    try {
        call();
    } catch (const OleError &e) {
        return e;
    }
    // When nothing is thrown, the failure is recorded without stopping the test, and an error with
    // an empty message and code 0 is returned, so the caller's checks on code or message also fail
    // instead of reading garbage.
    ADD_FAILURE() << "no OleError raised";
    return OleError(QString(), 0);
}

class AdoModel : public ::testing::Test
{
protected:
    // The log is cleared after the open, so a test that expects an empty log or an exact list is
    // not thrown off by the open's own provider calls.
    AdoModel()
    {
        conn->open(kConnStr);
        fake->clearLog();
    }

    /// The recordset of a select the fake answers with `rows`.
    std::shared_ptr<Recordset> select(std::shared_ptr<const Rowset> rows)
    {
        // Each call re-registers the answer for the exact text "SELECT", so loops that call select
        // once per case get a fresh recordset over the rows given for that case.
        fake->on(u"SELECT"_s).rows(std::move(rows));
        return conn->execute(u"SELECT"_s);
    }

    // Members are built in declaration order, so the fake is registered before the constructor's
    // open, and destroyed in reverse order, so the connection goes before the fake is
    // unregistered.
    fake::ScopedFake fake{kProvider};
    std::shared_ptr<Connection> conn = Connection::create();
};

// One integer column N holding 1 up to count, so a row's value equals its 1-based position; the
// move tests rely on this to check which row is current.
std::shared_ptr<const Rowset> numbers(int count)
{
    RowsetBuilder b;
    b.column(u"N"_s, adInteger);
    for (int i = 1; i <= count; ++i)
        b.row({i});
    return b.build();
}

// --- Connection ---------------------------------------------------------------------------------------

TEST(AdoConnection, ProviderIsFoundByNameInAnyLetterCase)
{
    // The fake is registered in upper case while the string below uses lower case; the name still
    // matches, and provider() reports the registered spelling.
    const fake::ScopedFake fake(u"SQLOLEDB.1"_s);
    auto conn = Connection::create();
    conn->open(u"Provider=sqloledb.1;Data Source=srv"_s);
    EXPECT_EQ(conn->state(), adStateOpen);
    EXPECT_EQ(conn->provider(), u"SQLOLEDB.1"_s);
}

TEST(AdoConnection, MissingOrUnknownProviderRaisesProviderNotFound)
{
    // Three ways to fail: no Provider key, an empty value, and a name that no fake registered; all
    // give the same code and message.
    const QString texts[] = {u"Data Source=x.mdb"_s, u"Provider=;Data Source=x"_s, u"Provider=No.Such.Provider"_s};
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        auto conn = Connection::create();
        const OleError e = errorOf([&] { conn->open(t); });
        EXPECT_EQ(e.code(), kAdErrProviderNotFound);
        EXPECT_EQ(e.message(), u"Provider cannot be found. It may not be properly installed."_s);
        EXPECT_EQ(conn->state(), adStateClosed);
    }
}

TEST(AdoConnection, MalformedConnectionStringRaisesBeforeAnyProviderCall)
{
    const fake::ScopedFake fake(kProvider);
    auto conn = Connection::create();
    // The quote after Password is never closed; the error comes from parsing alone, since the
    // fake's log stays empty.
    EXPECT_EQ(errorOf([&] { conn->open(u"Provider=Fake.Model.1;Password=\"open"_s); }).code(), kEInvalidArg);
    EXPECT_TRUE(fake->log().isEmpty());
}

TEST(AdoConnection, FailedOpenStaysClosedAndCanBeRetried)
{
    const fake::ScopedFake fake(kProvider);
    // Only the first Open fails, as the retry below succeeding shows; the connection must be left
    // closed so that open may be called again.
    fake->failOn(fake::Call::Open, u"Not a valid password."_s, kDbSecAuthFailed, 1);
    auto conn = Connection::create();
    const OleError e = errorOf([&] { conn->open(kConnStr); });
    EXPECT_EQ(e.message(), u"Not a valid password."_s);
    EXPECT_EQ(e.code(), kDbSecAuthFailed);
    EXPECT_EQ(conn->state(), adStateClosed);
    conn->open(kConnStr);
    EXPECT_EQ(conn->state(), adStateOpen);
}

TEST(AdoConnection, UserAndPasswordArgumentsWinOverTheString)
{
    const fake::ScopedFake fake(kProvider);
    auto conn = Connection::create();
    conn->setMode(adModeRead);
    // With no user or password arguments, those in the string reach the provider, and the mode set
    // before open is passed on too.
    conn->open(kConnStr + u";User ID=admin;Password=fromstring"_s);
    EXPECT_EQ(fake->lastOpen().user, u"admin"_s);
    EXPECT_EQ(fake->lastOpen().password, u"fromstring"_s);
    EXPECT_EQ(fake->lastOpen().mode, adModeRead);
    conn->close();
    // Explicit arguments replace the string's User ID and Password, even though the string still
    // carries them.
    conn->open(kConnStr + u";User ID=admin;Password=fromstring"_s, u"boss"_s, u"arg"_s);
    EXPECT_EQ(fake->lastOpen().user, u"boss"_s);
    EXPECT_EQ(fake->lastOpen().password, u"arg"_s);
}

TEST_F(AdoModel, OpenOnOpenConnectionRaisesObjectOpen)
{
    // The fixture has already opened conn, so both a second open and a mode change are refused
    // before any provider call.
    const OleError e = errorOf([&] { conn->open(kConnStr); });
    EXPECT_EQ(e.code(), kAdErrObjectOpen);
    EXPECT_EQ(e.message(), u"Operation is not allowed when the object is open."_s);
    EXPECT_EQ(errorOf([&] { conn->setMode(adModeRead); }).code(), kAdErrObjectOpen);
    EXPECT_TRUE(fake->log().isEmpty());
}

TEST_F(AdoModel, OperationsOnClosedConnectionRaiseObjectClosed)
{
    // This close is the only call that reaches the provider; the close in the list below, made on
    // a closed connection, raises without being logged.
    conn->close();
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"close", [&] { conn->close(); }},
        {"execute", [&] { conn->execute(u"SELECT 1"_s); }},
        {"beginTrans", [&] { conn->beginTrans(); }},
        {"commitTrans", [&] { conn->commitTrans(); }},
        {"openSchema", [&] { conn->openSchema(adSchemaTables); }},
        {"provider", [&] { conn->provider(); }},
        {"version", [&] { conn->version(); }},
        {"defaultDatabase", [&] { conn->defaultDatabase(); }},
        {"setDefaultDatabase", [&] { conn->setDefaultDatabase(u"x"_s); }},
    };
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        const OleError e = errorOf(call);
        EXPECT_EQ(e.code(), kAdErrObjectClosed);
        EXPECT_EQ(e.message(), u"Operation is not allowed when the object is closed."_s);
    }
    EXPECT_EQ(fake->log(), QStringList{u"close"_s});
}

TEST_F(AdoModel, VersionAndDefaultDatabaseComeFromTheSession)
{
    // The values are read from the fake's session, and setDefaultDatabase is passed through to it,
    // which is the only call logged.
    fake->setDbmsVersion(u"09.00.1399"_s);
    fake->setDefaultDatabase(u"master"_s);
    EXPECT_EQ(conn->version(), u"09.00.1399"_s);
    EXPECT_EQ(conn->defaultDatabase(), u"master"_s);
    conn->setDefaultDatabase(u"shop"_s);
    EXPECT_EQ(conn->defaultDatabase(), u"shop"_s);
    EXPECT_EQ(fake->log(), QStringList{u"setdefaultdb shop"_s});
}

TEST_F(AdoModel, TransactionsNestAndPassTheIsolationLevel)
{
    // beginTrans returns the new nesting level; every begin carries the isolation level, which the
    // log shows as a number, and each commit or rollback ends one level.
    conn->setIsolationLevel(adXactSerializable);
    EXPECT_EQ(conn->beginTrans(), 1);
    EXPECT_EQ(conn->beginTrans(), 2);
    conn->commitTrans();
    conn->rollbackTrans();
    EXPECT_EQ(fake->log(), (QStringList{u"begin 1048576"_s, u"begin 1048576"_s, u"commit"_s, u"rollback"_s}));
}

TEST_F(AdoModel, CommitOrRollbackWithoutTransactionRaisesWithoutCallingTheProvider)
{
    for (const auto &call :
         {std::function<void()>([&] { conn->commitTrans(); }), std::function<void()>([&] { conn->rollbackTrans(); })}) {
        const OleError e = errorOf(call);
        EXPECT_EQ(e.code(), kXactNoTransaction);
        EXPECT_EQ(e.message(), u"No transaction is active."_s);
    }
    EXPECT_TRUE(fake->log().isEmpty());
}

TEST_F(AdoModel, RefusedNestedTransactionLeavesTheLevel)
{
    // The fake refuses a second level, so the refused begin must leave the count at 1; otherwise
    // the commit below would leave it at 1 and a further commit would be allowed.
    fake->setMaxTransactionDepth(1);
    EXPECT_EQ(conn->beginTrans(), 1);
    EXPECT_THROW(conn->beginTrans(), OleError);
    conn->commitTrans();
    // Level back at 0: a further commit is refused by the object model itself.
    EXPECT_EQ(errorOf([&] { conn->commitTrans(); }).code(), kXactNoTransaction);
}

TEST_F(AdoModel, FailedCommitKeepsTheTransactionOpen)
{
    conn->beginTrans();
    // After the failed commit the level is still 1, so the rollback is allowed and brings the
    // fake's depth back to 0.
    fake->failOn(fake::Call::Commit, u"Could not update; currently locked."_s, kEFail, 1);
    EXPECT_EQ(errorOf([&] { conn->commitTrans(); }).message(), u"Could not update; currently locked."_s);
    conn->rollbackTrans();
    EXPECT_EQ(fake->transactionDepth(), 0);
}

// --- Execute and results --------------------------------------------------------------------------------

TEST_F(AdoModel, ExecuteGivesRowsAffectedAndAClosedRecordsetForNoRows)
{
    // The scripted result has no rows: execute still returns a recordset object, but a closed one,
    // and writes the affected count.
    fake->on(u"UPDATE T SET A=1"_s).affected(3);
    qint64 affected = 0;
    auto rs = conn->execute(u"UPDATE T SET A=1"_s, &affected);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->state(), adStateClosed);
    EXPECT_EQ(affected, 3);
    // Any cursor call on that closed recordset raises ObjectClosed rather than answering BOF or
    // EOF.
    EXPECT_EQ(errorOf([&] { rs->eof(); }).code(), kAdErrObjectClosed);

    // With adExecuteNoRecords no recordset object is made at all, while the affected count is
    // still written.
    EXPECT_EQ(conn->execute(u"UPDATE T SET A=1"_s, &affected, adExecuteNoRecords), nullptr);
    EXPECT_EQ(affected, 3);
}

TEST_F(AdoModel, ProviderErrorTextReachesTheCallerUnchanged)
{
    // The provider's message and code are kept unchanged, and source() gives the provider name,
    // kProvider.
    fake->on(u"SELECT * FROM Nope"_s)
        .fail(u"The Microsoft Jet database engine cannot find the input table or query 'Nope'."_s, kDbNoTable);
    const OleError e = errorOf([&] { conn->execute(u"SELECT * FROM Nope"_s); });
    EXPECT_EQ(e.message(), u"The Microsoft Jet database engine cannot find the input table or query 'Nope'."_s);
    EXPECT_EQ(e.code(), kDbNoTable);
    EXPECT_EQ(e.source(), kProvider);
}

TEST_F(AdoModel, NextRecordsetWalksEveryResultThenGivesNull)
{
    // Four results in order: 1 row affected, two rows, 5 rows affected, then one text row; each
    // nextRecordset closes the recordset it is called on and returns the next result.
    fake->on(u"batch"_s)
        .affected(1)
        .rows(numbers(2))
        .affected(5)
        .rows(RowsetBuilder().column(u"S"_s, adVarWChar).row({u"x"}).build());
    qint64 affected = 0;
    auto first = conn->execute(u"batch"_s, &affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(first->state(), adStateClosed);

    auto second = first->nextRecordset(&affected);
    ASSERT_TRUE(second);
    // A result carrying rows reports -1 as its affected count, and the same -1 is given once no
    // result is left.
    EXPECT_EQ(affected, -1);
    EXPECT_EQ(second->recordCount(), 2);
    // first was closed by the call that produced second, so asking it again raises instead of
    // skipping ahead.
    EXPECT_EQ(errorOf([&] { first->nextRecordset(); }).code(), kAdErrObjectClosed);

    auto third = second->nextRecordset(&affected);
    EXPECT_EQ(second->state(), adStateClosed);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->state(), adStateClosed);
    EXPECT_EQ(affected, 5);

    auto fourth = third->nextRecordset(&affected);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->fields().item(0).value(), OleVariant::fromString(u"x"_s));
    // A recordset reached through nextRecordset still reports the connection that executed the
    // batch.
    EXPECT_EQ(fourth->activeConnection(), conn);

    EXPECT_EQ(fourth->nextRecordset(&affected), nullptr);
    EXPECT_EQ(affected, -1);
    EXPECT_EQ(fourth->state(), adStateClosed);
}

TEST_F(AdoModel, RecordsetKeepsItsRowsAfterTheConnectionCloses)
{
    // The rows are held by the recordset itself, so after the connection closes moveLast still
    // lands on the third row, whose value is 3.
    auto rs = select(numbers(3));
    conn->close();
    rs->moveLast();
    EXPECT_EQ(rs->fields().item(0).value(), OleVariant::fromI4(3));
}

// --- Cursor movement -------------------------------------------------------------------------------------

TEST_F(AdoModel, EmptyRecordsetIsBofAndEof)
{
    // With no rows the cursor is at BOF and EOF at once, and the position is adPosUnknown rather
    // than either sentinel.
    auto rs = select(RowsetBuilder().column(u"N"_s, adInteger).build());
    EXPECT_TRUE(rs->bof());
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->recordCount(), 0);
    EXPECT_EQ(rs->absolutePosition(), adPosUnknown);
    // moveFirst and moveLast are allowed on an empty set and change nothing; every move relative
    // to a current row and every value read raise NoCurrentRecord.
    rs->moveFirst();
    rs->moveLast();
    EXPECT_TRUE(rs->bof() && rs->eof());
    const std::pair<const char *, std::function<void()>> failing[] = {
        {"moveNext", [&] { rs->moveNext(); }},
        {"movePrevious", [&] { rs->movePrevious(); }},
        {"move", [&] { rs->move(1); }},
        {"move from first", [&] { rs->move(0, adBookmarkFirst); }},
        {"value", [&] { rs->fields().item(0).value(); }},
    };
    for (const auto &[name, call] : failing) {
        SCOPED_TRACE(name);
        const OleError e = errorOf(call);
        EXPECT_EQ(e.code(), kAdErrNoCurrentRecord);
        EXPECT_EQ(e.message(), u"Either BOF or EOF is True, or the current record has been deleted. Requested "
                               u"operation requires a current record."_s);
    }
}

// A list of moves run on a fresh recordset and the absolute position wanted afterwards, either a
// 1-based row or the adPosBOF or adPosEOF sentinel.
struct MoveCase
{
    const char *name;
    std::function<void(Recordset &)> moves;
    qint64 want; // absolute position after the moves
};

// Each case runs on its own four-row numbers() recordset, which opens on row 1.
TEST_F(AdoModel, MovesFollowAdoSemantics)
{
    const MoveCase cases[] = {
        {"opens on the first row", [](Recordset &) {}, 1},
        {"next past the last is EOF",
         [](Recordset &r) {
             r.moveLast();
             r.moveNext();
         },
         adPosEOF},
        {"previous from EOF is the last",
         [](Recordset &r) {
             r.moveLast();
             r.moveNext();
             r.movePrevious();
         },
         4},
        {"previous before the first is BOF", [](Recordset &r) { r.movePrevious(); }, adPosBOF},
        {"next from BOF is the first",
         [](Recordset &r) {
             r.movePrevious();
             r.moveNext();
         },
         1},
        {"move counts from the current row",
         [](Recordset &r) {
             r.moveNext();
             // moveNext goes from row 1 to 2, and move(2) counts from there to 4.
             r.move(2);
         },
         4},
        {"move back",
         [](Recordset &r) {
             r.moveLast();
             r.move(-2);
         },
         2},
        {"move zero stays",
         [](Recordset &r) {
             r.moveNext();
             r.move(0);
         },
         2},
        {"n-th row from the first",
         [](Recordset &r) {
             r.moveLast();
             // adBookmarkFirst ignores the current row: from the last row, the first row 1 plus 2
             // gives 3.
             r.move(2, adBookmarkFirst);
         },
         3},
        {"zero from the last is the last", [](Recordset &r) { r.move(0, adBookmarkLast); }, 4},
        {"one past the last is EOF", [](Recordset &r) { r.move(1, adBookmarkLast); }, adPosEOF},
        {"back from the last", [](Recordset &r) { r.move(-1, adBookmarkLast); }, 3},
        {"far past the end is EOF", [](Recordset &r) { r.move(100); }, adPosEOF},
        {"far before the start is BOF", [](Recordset &r) { r.move(-4, adBookmarkLast); }, adPosBOF},
        {"huge counts do not overflow", [](Recordset &r) { r.move(std::numeric_limits<qint64>::max()); }, adPosEOF},
        {"huge negative counts", [](Recordset &r) { r.move(std::numeric_limits<qint64>::min()); }, adPosBOF},
        {"start bookmark works from EOF",
         [](Recordset &r) {
             // From row 1, move(9) would pass row 4, so the cursor stops at EOF without raising;
             // the first bookmark then counts from row 1 as usual.
             r.move(9);
             r.move(0, adBookmarkFirst);
         },
         1},
        {"back in from EOF",
         [](Recordset &r) {
             r.move(9);
             // From EOF, move(-1) gives row 4, so EOF counts as position 5 of a four-row set.
             r.move(-1);
         },
         4},
        {"in from BOF",
         [](Recordset &r) {
             r.movePrevious();
             // From BOF, move(2) gives row 2, so BOF counts as position 0.
             r.move(2);
         },
         2},
        {"absolute position set", [](Recordset &r) { r.setAbsolutePosition(3); }, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto rs = select(numbers(4));
        c.moves(*rs);
        EXPECT_EQ(rs->absolutePosition(), c.want);
        // For a real row neither flag is set, and the row's value equals its position.
        if (c.want > 0) {
            EXPECT_FALSE(rs->bof() || rs->eof());
            EXPECT_EQ(rs->fields().item(0).value(), OleVariant::fromI4(int(c.want)));
        }
        // BOF and EOF must each hold exactly when the wanted position is its sentinel, also for
        // row cases.
        EXPECT_EQ(rs->bof(), c.want == adPosBOF);
        EXPECT_EQ(rs->eof(), c.want == adPosEOF);
    }
}

TEST_F(AdoModel, MovingFurtherOutOfBofOrEofRaises)
{
    // Each case first reaches BOF or EOF legally, then moves further out or reads a value; that
    // step raises, and the cursor must stay on the sentinel.
    const MoveCase cases[] = {
        {"next at EOF",
         [](Recordset &r) {
             // move(9) on a two-row set stops at EOF without an error; only the moveNext that
             // follows raises.
             r.move(9);
             r.moveNext();
         },
         adPosEOF},
        {"previous at BOF",
         [](Recordset &r) {
             r.movePrevious();
             r.movePrevious();
         },
         adPosBOF},
        {"forward at EOF",
         [](Recordset &r) {
             r.move(9);
             r.move(1);
         },
         adPosEOF},
        {"backward at BOF",
         [](Recordset &r) {
             r.movePrevious();
             r.move(-1);
         },
         adPosBOF},
        {"value at EOF",
         [](Recordset &r) {
             r.move(9);
             r.fields().item(0).value();
         },
         adPosEOF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto rs = select(numbers(2));
        EXPECT_EQ(errorOf([&] { c.moves(*rs); }).code(), kAdErrNoCurrentRecord);
        EXPECT_EQ(rs->absolutePosition(), c.want);
    }
}

TEST_F(AdoModel, AbsolutePositionOutsideTheRowsRaisesAndStays)
{
    auto rs = select(numbers(3));
    rs->moveNext();
    // 0, 4 and -1 all lie outside rows 1 to 3; each raises InvalidArgument and leaves the cursor
    // on row 2, where moveNext put it.
    for (const qint64 p : {qint64(0), qint64(4), qint64(-1)}) {
        EXPECT_EQ(errorOf([&] { rs->setAbsolutePosition(p); }).code(), kAdErrInvalidArgument);
        EXPECT_EQ(rs->absolutePosition(), 2);
    }
}

TEST_F(AdoModel, MaxRecordsCapsRowsAndReachesTheProvider)
{
    fake->on(u"SELECT N"_s).rows(numbers(10));
    auto rs = Recordset::create();
    rs->setMaxRecords(3);
    // MaxRecords reaches the provider and caps the rows to 3; a forward-only request is reported
    // back as a static cursor, while the lock type is kept.
    rs->open(u"SELECT N"_s, conn, adOpenForwardOnly, adLockOptimistic, adAsyncFetch);
    EXPECT_EQ(fake->lastMaxRecords(), 3);
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->cursorType(), adOpenStatic);
    EXPECT_EQ(rs->lockType(), adLockOptimistic);
    // MaxRecords cannot change while open, and a second close raises ObjectClosed.
    EXPECT_EQ(errorOf([&] { rs->setMaxRecords(5); }).code(), kAdErrObjectOpen);
    rs->close();
    EXPECT_EQ(errorOf([&] { rs->close(); }).code(), kAdErrObjectClosed);
    // Zero lifts the cap, so the same command now yields all 10 rows; opening again while open is
    // refused.
    rs->setMaxRecords(0);
    rs->open(u"SELECT N"_s, nullptr); // the active connection from the last open
    EXPECT_EQ(rs->recordCount(), 10);
    EXPECT_EQ(errorOf([&] { rs->open(u"SELECT N"_s, conn); }).code(), kAdErrObjectOpen);
}

TEST(AdoRecordset, OpenWithoutUsableConnectionRaises)
{
    auto rs = Recordset::create();
    // Both no connection and a connection that was never opened give InvalidConnection; the
    // recordset stays closed with an empty field list.
    EXPECT_EQ(errorOf([&] { rs->open(u"SELECT 1"_s, nullptr); }).code(), kAdErrInvalidConnection);
    EXPECT_EQ(errorOf([&] { rs->open(u"SELECT 1"_s, Connection::create()); }).code(), kAdErrInvalidConnection);
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }).code(), kAdErrObjectClosed);
    EXPECT_EQ(rs->fields().count(), 0);
}

// --- Fields ----------------------------------------------------------------------------------------------

TEST_F(AdoModel, FieldsAreFoundByNameIgnoringCaseAndCarryTheColumnDescription)
{
    // Three columns: an auto-increment integer with provider properties, a wide text column with a
    // Cyrillic name, and a currency column with precision 19 and scale 4.
    auto rs = select(RowsetBuilder()
                         .column(u"ItmID"_s, adInteger, 4, dbColumnFlagIsFixedLength)
                         .property(u"ISAUTOINCREMENT"_s, OleVariant::fromBool(true))
                         .property(u"BASECOLUMNNAME"_s, OleVariant::fromString(u"ItmID"_s))
                         .column(u"Наименование"_s, adVarWChar, 255)
                         .column(u"Amt"_s, adCurrency)
                         .precision(19, 4)
                         .row({1, u"Кольцо", Money::fromRaw(125000)})
                         .build());
    Fields &f = rs->fields();
    ASSERT_EQ(f.count(), 3);
    // Lookup by name ignores letter case, Cyrillic included, and returns the same Field object as
    // lookup by index.
    EXPECT_EQ(&f.item(u"itmid"_s), &f.item(0));
    EXPECT_EQ(f.item(u"НАИМЕНОВАНИЕ"_s).value(), OleVariant::fromString(u"Кольцо"_s));
    EXPECT_EQ(f.find(u"nope"_s), nullptr);
    // item raises ItemNotFound for an unknown name and for indexes 3 and -1, while find returns
    // null instead of raising.
    EXPECT_EQ(errorOf([&] { f.item(u"nope"_s); }).code(), kAdErrItemNotFound);
    EXPECT_EQ(errorOf([&] { f.item(3); }).code(), kAdErrItemNotFound);
    EXPECT_EQ(errorOf([&] { f.item(-1); }).code(), kAdErrItemNotFound);

    const Field &id = f.item(0);
    EXPECT_EQ(id.type(), adInteger);
    EXPECT_EQ(id.columnFlags(), quint32(dbColumnFlagIsFixedLength));
    EXPECT_EQ(rs->columnFlags(0), quint32(dbColumnFlagIsFixedLength));
    // The properties collection's item ignores case, unlike its find.
    EXPECT_TRUE(id.properties().item(u"isautoincrement"_s).value.boolValue());
    EXPECT_NE(id.properties().find(u"BASECOLUMNNAME"_s), nullptr);
    EXPECT_EQ(id.properties().find(u"basecolumnname"_s), nullptr); // find compares exactly
    EXPECT_EQ(errorOf([&] { id.properties().item(2); }).code(), kAdErrItemNotFound);
    EXPECT_EQ(f.item(2).precision(), 19);
    EXPECT_EQ(f.item(2).numericScale(), 4);
    EXPECT_EQ(f.item(1).definedSize(), 255);
}

TEST_F(AdoModel, ActualSizeCountsBytesOfTheCurrentValue)
{
    struct SizeCase
    {
        const char *name;
        DataType type;
        OleVariant value;
        qint64 want;
    };
    // Narrow text counts one byte per character, even the Cyrillic one; wide text counts two, so
    // six characters give 12; fixed-size types give their storage size, a GUID gives 16 whatever
    // its text, a variant column sizes its held value, and Null gives 0.
    const SizeCase cases[] = {
        {"narrow text: characters", adVarChar, OleVariant::fromString(u"abcd"_s), 4},
        {"fixed narrow text", adChar, OleVariant::fromString(u"ab  "_s), 4},
        {"long narrow text", adLongVarChar, OleVariant::fromString(u"Ж"_s), 1},
        {"wide text: two bytes a character", adVarWChar, OleVariant::fromString(u"abcd"_s), 8},
        {"fixed wide text", adWChar, OleVariant::fromString(u"ab"_s), 4},
        {"memo", adLongVarWChar, OleVariant::fromString(u"Кольцо"_s), 12},
        {"BSTR", adBSTR, OleVariant::fromString(QString()), 0},
        {"binary", adLongVarBinary, OleVariant::fromBytes(QByteArray(5, 'x')), 5},
        {"integer", adInteger, OleVariant::fromI4(7), 4},
        {"currency", adCurrency, OleVariant::fromCurrency(Money::fromUnits(1)), 8},
        {"boolean", adBoolean, OleVariant::fromBool(true), 2},
        {"date", adDate, OleVariant::fromDate(45000.5), 8},
        {"GUID held as text", adGUID, OleVariant::fromString(u"{00000000-0000-0000-0000-000000000000}"_s), 16},
        {"variant column, text value", adVariant, OleVariant::fromString(u"abc"_s), 6},
        {"variant column, double value", adVariant, OleVariant::fromR8(1.5), 8},
        {"Null", adVarWChar, OleVariant::null(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a one-row recordset, so the cursor is on the value measured.
        auto rs = select(RowsetBuilder().column(u"C"_s, c.type).row({c.value}).build());
        EXPECT_EQ(rs->fields().item(0).actualSize(), c.want);
    }
}

// --- Sort ------------------------------------------------------------------------------------------------

std::shared_ptr<const Rowset> sortRows()
{
    // Seven rows chosen to test sorting: groups differing only in case, Cyrillic letters in both
    // cases, a Null group (Id 3), a Null quantity (Id 4), and a tied quantity of 10 for Ids 1 and
    // 5.
    return RowsetBuilder()
        .column(u"Id"_s, adInteger)
        .column(u"Grp"_s, adVarWChar)
        .column(u"Qty"_s, adDouble)
        .row({1, u"b", 10.0})
        .row({2, u"A", 2.5})
        .row({3, nullptr, 7.0})
        .row({4, u"a", nullptr})
        .row({5, u"B", 10.0})
        .row({6, u"ж", 100.0})
        .row({7, u"Ж", -1.0})
        .build();
}

// Collects the Id column from the first row to EOF, which leaves the cursor at EOF.
QList<int> ids(Recordset &rs)
{
    QList<int> out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << int(rs.fields().item(0).value().intValue());
    return out;
}

TEST_F(AdoModel, SortOrdersRowsStablyByTheGivenKeys)
{
    struct SortCase
    {
        const char *name;
        QString sort;
        QList<int> want;
    };
    // Grp: Null first (3), then a/A in input order (2, 4), b/B (1, 5), ж/Ж (6, 7). Qty: the Null
    // (4), -1 (7), 2.5 (2), 7 (3), the tie 1 then 5, 100 (6). Qty then Id descending: 100 (6), 10
    // as 5 then 1, 7 (3), 2.5 (2), -1 (7), Null (4) last.
    const SortCase cases[] = {
        {"text ignores case, Null first, ties keep order", u"Grp"_s, {3, 2, 4, 1, 5, 6, 7}},
        {"descending puts Null last", u"Grp DESC"_s, {6, 7, 1, 5, 2, 4, 3}},
        {"numbers compare as numbers", u"Qty ASC"_s, {4, 7, 2, 3, 1, 5, 6}},
        {"several keys", u"qty desc, id desc"_s, {6, 5, 1, 3, 2, 7, 4}},
        {"bracketed name", u"[Grp] asc, [Id] DESC"_s, {3, 4, 2, 5, 1, 7, 6}},
        {"empty sort restores the provider's order", QString(), {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto rs = select(sortRows());
        rs->setSort(u"Id DESC"_s); // every case starts from the natural order, not the last sort
        rs->setSort(c.sort);
        EXPECT_EQ(ids(*rs), c.want);
        EXPECT_EQ(rs->sort(), c.sort);
    }
}

TEST_F(AdoModel, SortKeepsTheCurrentRow)
{
    auto rs = select(sortRows());
    rs->setAbsolutePosition(4); // Id 4
    // Sorting by Qty puts Id 4, whose Qty is Null, first, and the cursor follows that row to
    // position 1; clearing the sort puts it back at position 4.
    rs->setSort(u"Qty"_s);
    EXPECT_EQ(rs->fields().item(u"Id"_s).value(), OleVariant::fromI4(4));
    EXPECT_EQ(rs->absolutePosition(), 1);
    rs->setSort(QString());
    EXPECT_EQ(rs->absolutePosition(), 4);
    rs->move(9);
    // A cursor at EOF stays at EOF after a new sort rather than moving onto a row.
    rs->setSort(u"Grp"_s);
    EXPECT_TRUE(rs->eof());
}

TEST_F(AdoModel, SortOnUnknownColumnRaisesAndKeepsTheOrder)
{
    auto rs = select(sortRows());
    rs->setSort(u"Id DESC"_s);
    // One unknown column makes the whole sort raise; the previous sort text and order stay, so
    // under Id DESC the first Id is still 7.
    EXPECT_EQ(errorOf([&] { rs->setSort(u"Grp, Nope"_s); }).code(), kAdErrItemNotFound);
    EXPECT_EQ(rs->sort(), u"Id DESC"_s);
    EXPECT_EQ(ids(*rs).first(), 7);
}

// --- Schemas ---------------------------------------------------------------------------------------------

TEST(AdoSchemaGuid, PublishedGuidsMapBothWays)
{
    EXPECT_EQ(schemaGuid(adSchemaColumns), QUuid(u"{C8B52214-5CF3-11CE-ADE5-00AA0044773D}"_s));
    EXPECT_EQ(schemaGuid(adSchemaTables), QUuid(u"{C8B52229-5CF3-11CE-ADE5-00AA0044773D}"_s));
    EXPECT_EQ(schemaGuid(adSchemaPrimaryKeys), QUuid(u"{C8B522C5-5CF3-11CE-ADE5-00AA0044773D}"_s));
    // Reading back the Columns GUID gives 4, the same number the fake logs for adSchemaColumns
    // below; an unknown or null GUID gives -1.
    EXPECT_EQ(schemaFromGuid(QUuid(u"{C8B52214-5CF3-11CE-ADE5-00AA0044773D}"_s)), 4);
    EXPECT_EQ(schemaFromGuid(QUuid(u"{C8B52228-5CF3-11CE-ADE5-00AA0044773D}"_s)), -1);
    EXPECT_EQ(schemaFromGuid(QUuid()), -1);
    QSet<QUuid> seen;
    // Every number from 0 to 39 except the two DBInfo schemas must have a distinct GUID that maps
    // back to that number; those two have a null GUID.
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        const QUuid g = schemaGuid(Schema(n));
        if (n == adSchemaDBInfoKeywords || n == adSchemaDBInfoLiterals) {
            EXPECT_TRUE(g.isNull());
            continue;
        }
        EXPECT_FALSE(seen.contains(g));
        seen.insert(g);
        EXPECT_EQ(schemaFromGuid(g), n);
    }
    EXPECT_TRUE(schemaGuid(Schema(40)).isNull());
    EXPECT_TRUE(schemaGuid(Schema(-1)).isNull());
}

TEST_F(AdoModel, OpenSchemaPassesRestrictionsAsValues)
{
    // The fake offers Columns with restriction mask 0xF, two rows and four restriction columns in
    // order.
    fake->offerSchema(adSchemaColumns, 0xF,
                      RowsetBuilder()
                          .column(u"TABLE_NAME"_s, adVarWChar)
                          .column(u"COLUMN_NAME"_s, adVarWChar)
                          .row({u"Itm", u"ItmID"})
                          .row({u"Csh", u"Amt"})
                          .build(),
                      {u"TABLE_CATALOG"_s, u"TABLE_SCHEMA"_s, u"TABLE_NAME"_s, u"COLUMN_NAME"_s});
    // Restrictions go by position: the first two are empty, one given as missing, and 'csh'
    // applies to TABLE_NAME and matches "Csh" despite the case, leaving one row.
    auto rs = conn->openSchema(adSchemaColumns, OleVariant::fromArray({OleVariant(), OleVariant::missing(),
                                                                       OleVariant::fromString(u"csh"_s)}));
    EXPECT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->fields().item(u"COLUMN_NAME"_s).value(), OleVariant::fromString(u"Amt"_s));
    EXPECT_EQ(rs->activeConnection(), conn);
    // The log shows a missing restriction as Empty, the same as an empty one.
    EXPECT_EQ(fake->log(), QStringList{u"schema 4 [Empty, Empty, 'csh']"_s});

    fake->clearLog();
    // A Null restriction sends no list at all, so both rows come back.
    EXPECT_EQ(conn->openSchema(adSchemaColumns, OleVariant::null())->recordCount(), 2);
    EXPECT_EQ(fake->log(), QStringList{u"schema 4"_s});
    ASSERT_EQ(conn->supportedSchemas().size(), 1u);
    EXPECT_EQ(conn->supportedSchemas()[0].restrictionMask, 0xFu);
}

TEST_F(AdoModel, OpenSchemaOfASchemaNotOfferedRaisesNotCapable)
{
    // Only Tables is offered; Columns, the GUID-less DBInfoKeywords and the out-of-range 99 all
    // raise not-capable.
    fake->offerSchema(adSchemaTables, 0xF);
    for (const int schema : {int(adSchemaColumns), int(adSchemaDBInfoKeywords), 99}) {
        SCOPED_TRACE(schema);
        const OleError e = errorOf([&] { conn->openSchema(schema); });
        EXPECT_EQ(e.code(), qint32(0x800A0CB3));
        EXPECT_EQ(e.message(), u"Object or provider is not capable of performing requested operation."_s);
    }
    // A lone string instead of an array of restrictions raises InvalidArgument, and none of these
    // calls reach the provider.
    EXPECT_EQ(errorOf([&] { conn->openSchema(adSchemaTables, OleVariant::fromString(u"T"_s)); }).code(),
              kAdErrInvalidArgument);
    EXPECT_TRUE(fake->log().isEmpty());
}

// --- Command and parameters -------------------------------------------------------------------------------

class AdoCommand : public AdoModel
{
protected:
    // Every AdoCommand test starts from a command bound to the open fixture connection, whose text
    // has two placeholders.
    AdoCommand()
    {
        cmd->setActiveConnection(conn);
        cmd->setCommandText(u"UPDATE T SET A=? WHERE B=?"_s);
    }
    std::shared_ptr<Command> cmd = Command::create();
};

TEST_F(AdoCommand, RefreshBuildsParametersFromTheProviderDescription)
{
    // The provider describes three parameters: a named nullable input, an unnamed one with no
    // direction bits, and an unnamed currency output.
    ParamInfo named;
    named.name = u":DBC_ADO_Param_0"_s;
    named.type = adVarWChar;
    named.size = 255;
    named.flags = dbParamFlagsIsInput | dbParamFlagsIsNullable;
    ParamInfo unnamed;
    unnamed.type = adInteger;
    unnamed.flags = dbParamFlagsIsSigned; // no direction bits: input
    ParamInfo out;
    out.type = adCurrency;
    out.flags = dbParamFlagsIsOutput;
    out.precision = 19;
    out.numericScale = 4;
    fake->describe(cmd->commandText(), {named, unnamed, out});

    // Refresh asks the provider once; unnamed parameters are named Param plus their 1-based
    // position, and attributes keep the nullable bit while direction bits become direction().
    cmd->parameters().refresh();
    Parameters &ps = cmd->parameters();
    ASSERT_EQ(ps.count(), 3);
    EXPECT_EQ(ps.item(0).name(), u":DBC_ADO_Param_0"_s);
    EXPECT_EQ(ps.item(0).type(), adVarWChar);
    EXPECT_EQ(ps.item(0).size(), 255);
    EXPECT_EQ(ps.item(0).attributes(), quint32(dbParamFlagsIsNullable));
    EXPECT_EQ(ps.item(1).name(), u"Param2"_s);
    EXPECT_EQ(ps.item(1).direction(), adParamInput);
    EXPECT_EQ(ps.item(2).name(), u"Param3"_s);
    EXPECT_EQ(ps.item(2).direction(), adParamOutput);
    EXPECT_EQ(ps.item(2).precision(), 19);
    EXPECT_EQ(ps.item(2).numericScale(), 4);
    // Lookup of parameters by name ignores case, as for fields.
    EXPECT_EQ(&ps.item(u"param2"_s), &ps.item(1));
    EXPECT_EQ(ps.find(u":dbc_ado_param_0"_s), &ps.item(0));
    EXPECT_EQ(errorOf([&] { ps.item(u"Param4"_s); }).code(), kAdErrItemNotFound);
    EXPECT_EQ(errorOf([&] { ps.item(3); }).code(), kAdErrItemNotFound);
    EXPECT_EQ(fake->log(), QStringList{u"describe UPDATE T SET A=? WHERE B=?"_s});
}

TEST_F(AdoCommand, ExecuteBindsTheCollectionAndCallValuesByPosition)
{
    // A is a wide text input of size 10 holding "x", B an integer input holding 1; the fake
    // reports 2 rows affected.
    cmd->parameters().append(
        cmd->createParameter(u"A"_s, adVarWChar, adParamInput, 10, OleVariant::fromString(u"x"_s)));
    cmd->parameters().append(cmd->createParameter(u"B"_s, adInteger, adParamInput, 0, OleVariant::fromI4(1)));
    fake->on(cmd->commandText()).affected(2);

    qint64 affected = 0;
    // With adExecuteNoRecords no recordset is returned, and the collection's values are sent as
    // they are: A='x', B=1.
    EXPECT_EQ(cmd->execute(&affected, {}, adExecuteNoRecords), nullptr);
    EXPECT_EQ(affected, 2);
    cmd->parameters().item(u"b"_s).setValue(OleVariant::null());
    // A single missing argument leaves the collection untouched, so B's Null set just before is
    // what is sent.
    cmd->execute(&affected, OleVariant::missing());
    // A missing element keeps the collection's value; elements beyond it go by position.
    cmd->execute(nullptr,
                 OleVariant::fromArray({OleVariant::missing(), OleVariant::fromI4(9), OleVariant::fromR8(0.5)}));
    // A single scalar replaces the first parameter only; B is still 9 from the call before, so the
    // values passed are kept in the collection.
    cmd->execute(nullptr, OleVariant::fromString(u"solo"_s));
    EXPECT_EQ(fake->log(), (QStringList{
                               u"execute UPDATE T SET A=? WHERE B=? [A='x', B=1]"_s,
                               u"execute UPDATE T SET A=? WHERE B=? [A='x', B=Null]"_s,
                               u"execute UPDATE T SET A=? WHERE B=? [A='x', B=9, 0.5]"_s,
                               u"execute UPDATE T SET A=? WHERE B=? [A='solo', B=9]"_s,
                           }));
    EXPECT_EQ(cmd->parameters().item(1).value(), OleVariant::fromI4(9));
    // The bound parameters keep the collection's types and sizes, not just the values.
    EXPECT_EQ(fake->lastParams()[1].type, adInteger);
    EXPECT_EQ(fake->lastParams()[0].size, 10);
}

TEST_F(AdoCommand, StoredProcedureWritesOutputValuesBack)
{
    // A stored procedure with a return value, an input, an output and an input-output parameter,
    // in that order.
    cmd->setCommandText(u"sp_NextNo"_s);
    cmd->setCommandType(adCmdStoredProc);
    Parameters &ps = cmd->parameters();
    ps.append(cmd->createParameter(u"@RETURN_VALUE"_s, adInteger, adParamReturnValue, 0));
    ps.append(cmd->createParameter(u"@Kind"_s, adInteger, adParamInput, 0, OleVariant::fromI4(3)));
    ps.append(cmd->createParameter(u"@No"_s, adVarWChar, adParamOutput, 20));
    ps.append(cmd->createParameter(u"@Cnt"_s, adInteger, adParamInputOutput, 0, OleVariant::fromI4(1)));
    // The fake's procedure name and its output names differ in case from the command's and still
    // match; an output may also be addressed by index, as 3 addresses @Cnt.
    fake->onProcedure(u"SP_NEXTNO"_s)
        .rows(numbers(2))
        .output(u"@return_value"_s, OleVariant::fromI4(0))
        .output(u"@No"_s, OleVariant::fromString(u"A-0042"_s))
        .output(3, OleVariant::fromI4(2))
        .output(u"@Kind"_s, OleVariant::fromI4(99)); // a provider writing an input is not taken

    auto rs = cmd->execute();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->activeConnection(), conn);
    // The return value, output and input-output values are written back; @Kind keeps 3.
    EXPECT_EQ(ps.item(0).value(), OleVariant::fromI4(0));
    EXPECT_EQ(ps.item(1).value(), OleVariant::fromI4(3));
    EXPECT_EQ(ps.item(2).value(), OleVariant::fromString(u"A-0042"_s));
    EXPECT_EQ(ps.item(3).value(), OleVariant::fromI4(2));
    // Output-only parameters and the return value are sent as Empty, while inputs and the
    // input-output carry their values.
    EXPECT_EQ(fake->log(), QStringList{u"proc sp_NextNo [@RETURN_VALUE=Empty, @Kind=3, @No=Empty, @Cnt=1]"_s});
}

TEST_F(AdoCommand, RecordsetOpensOnACommand)
{
    // A recordset opened on a command runs it with its parameters through the command's connection
    // and applies its own MaxRecords of 2 to the five rows.
    cmd->setCommandText(u"SELECT N FROM T WHERE N>?"_s);
    cmd->parameters().append(cmd->createParameter(u"P"_s, adInteger, adParamInput, 0, OleVariant::fromI4(0)));
    fake->on(cmd->commandText()).rows(numbers(5));
    auto rs = Recordset::create();
    rs->setMaxRecords(2);
    rs->open(cmd, adOpenForwardOnly, adLockOptimistic, adAsyncFetch);
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->activeConnection(), conn);
    EXPECT_EQ(fake->lastMaxRecords(), 2);
    EXPECT_EQ(fake->log(), QStringList{u"execute SELECT N FROM T WHERE N>? [P=0]"_s});
}

TEST_F(AdoCommand, CommandWithoutUsableConnectionOrTextRaises)
{
    // A command with no connection raises InvalidConnection with the full message.
    auto lone = Command::create();
    lone->setCommandText(u"SELECT 1"_s);
    const OleError e = errorOf([&] { lone->execute(); });
    EXPECT_EQ(e.code(), kAdErrInvalidConnection);
    EXPECT_EQ(e.message(), u"The connection cannot be used to perform this operation. It is either closed or "
                           u"invalid in this context."_s);
    // An empty command text raises kDbNoCommand both for execute and for refresh.
    cmd->setCommandText(QString());
    EXPECT_EQ(errorOf([&] { cmd->execute(); }).code(), kDbNoCommand);
    EXPECT_EQ(errorOf([&] { cmd->parameters().refresh(); }).code(), kDbNoCommand);
    cmd->setCommandText(u"SELECT 1"_s);
    // A connection that is set but closed is refused the same way as no connection at all.
    conn->close();
    EXPECT_EQ(errorOf([&] { cmd->execute(); }).code(), kAdErrInvalidConnection);
}

TEST_F(AdoCommand, ParametersAppendAndRemoveCheckTheirArguments)
{
    Parameters &ps = cmd->parameters();
    // Appending null raises InvalidArgument; removing index 2 of two raises ItemNotFound; removing
    // index 0 shifts B down to index 0.
    EXPECT_EQ(errorOf([&] { ps.append(nullptr); }).code(), kAdErrInvalidArgument);
    ps.append(cmd->createParameter(u"A"_s, adInteger, adParamInput, 0));
    ps.append(cmd->createParameter(u"B"_s, adInteger, adParamInput, 0));
    EXPECT_EQ(errorOf([&] { ps.remove(2); }).code(), kAdErrItemNotFound);
    ps.remove(0);
    ASSERT_EQ(ps.count(), 1);
    EXPECT_EQ(ps.item(0).name(), u"B"_s);
}

} // namespace
