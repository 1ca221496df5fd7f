/*
 * Tests the cached result set layer and the resolvers that write its changes, using MemFixture's
 * in-memory Dvc table with columns DvcID, Nm, Qnt and Flg. A result set from fx.Open() reads and
 * scrolls rows with 1-based columns. Changes are either written at once or, with cached updates,
 * queued and sent by PostUpdates. TGenericCachedResolver builds UPDATE, INSERT and DELETE texts
 * from old and new row accessors, according to fixture options such as WhereMode,
 * ValidateUpdateCount and defaults. TAbstractResultSetMetadata and the connection metadata supply
 * table names and column listings. A TUpdateSQL installed with SetResolver replaces the generated
 * texts with its own, fires its events and can refresh rows.
 */
#include "memfixture.h"

#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/genericcachedresolver.h"
#include "platform/dbc/resultsetmetadata.h"
#include "platform/dbc/updatesql.h"
#include "platform/dbc/virtualresultset.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace dbc;

namespace {
// Runs f and returns the message of any DbError it throws, or an empty string when f completes.
QString errorText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

// Names of the table's rows in storage order.
QStringList tableNames(MemFixture &fx)
{
    QStringList out;
    for (const auto &row : fx.db->Get(u"Dvc"_s).Rows)
        out.append(row[1].isNull() ? u"<null>"_s : row[1].unicodeString());
    return out;
}
} // namespace

TEST(CachedResultSet, ReadsRowsAndScrolls)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    fx.AddRow(2, u"chain"_s, 5);
    const auto rs = fx.Open();
    EXPECT_TRUE(rs->IsBeforeFirst());
    ASSERT_TRUE(rs->Last());
    EXPECT_EQ(rs->GetUnicodeStringByName(u"nm"_s), u"chain"_s);
    ASSERT_TRUE(rs->Previous());
    EXPECT_EQ(rs->GetLong(1), 1);
    // Moving five rows past the second of two fails and leaves the cursor after the last row.
    EXPECT_FALSE(rs->MoveRelative(5));
    EXPECT_TRUE(rs->IsAfterLast());
    EXPECT_TRUE(rs->MoveAbsolute(2));
    EXPECT_EQ(rs->GetRowCount(), 2);
    // An unknown column name throws EZSQLException.
    EXPECT_THROW(rs->GetIntByName(u"Nope"_s), EZSQLException);
}

TEST(CachedResultSet, NullReadsSetTheLastWasNullFlagButIsNullDoesNot)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    // Storage index 2 is Qnt, which is column 3 in the 1-based result set.
    fx.db->Get(u"Dvc"_s).Rows[0][2] = Variant();
    const auto rs = fx.Open();
    ASSERT_TRUE(rs->Next());
    // A null read as an int gives 0 and sets WasNull; the next non-null read clears the flag.
    EXPECT_EQ(rs->GetInt(3), 0);
    EXPECT_TRUE(rs->WasNull());
    EXPECT_EQ(rs->GetUnicodeString(2), u"ring"_s);
    EXPECT_FALSE(rs->WasNull());
    EXPECT_TRUE(rs->IsNull(3));
    // IsNull does not touch the flag, which stays false from the string read above.
    EXPECT_FALSE(rs->WasNull());
}

// With cached updates, edits, inserts and deletes are only queued: the table keeps its rows until
// PostUpdates sends them in the order they were made.
TEST(CachedResultSet, CachedUpdatesKeepKindsAndPostInOrder)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    fx.AddRow(2, u"chain"_s, 5);
    const auto rs = fx.Open();
    rs->SetCachedUpdates(true);

    ASSERT_TRUE(rs->First());
    rs->UpdateUnicodeString(2, u"gold ring"_s);
    EXPECT_EQ(rs->GetUnicodeString(2), u"gold ring"_s); // the edit buffer reads back
    rs->UpdateRow();
    EXPECT_EQ(rs->GetUpdateType(), TRowUpdateType::utModified);

    rs->MoveToInsertRow();
    rs->UpdateUnicodeString(2, u"pendant"_s);
    rs->UpdateInt(3, 1);
    rs->InsertRow();
    EXPECT_EQ(rs->GetUpdateType(), TRowUpdateType::utInserted);

    ASSERT_TRUE(rs->MoveAbsolute(2));
    EXPECT_EQ(rs->GetUnicodeString(2), u"chain"_s);
    rs->DeleteRow();
    // The deleted row leaves the view at once, so two of the three rows remain visible while three
    // changes wait.
    EXPECT_EQ(rs->GetRowCount(), 2);
    EXPECT_EQ(rs->GetPendingCount(), 3);
    EXPECT_EQ(tableNames(fx), (QStringList{u"ring"_s, u"chain"_s})); // nothing written yet

    const size_t before = fx.db->Log.size();
    rs->PostUpdates();
    // The insert omits DvcID, and the identity select after it fetches the new key.
    EXPECT_EQ(fx.Executed(before),
              (QStringList{u"UPDATE Dvc SET Nm=? WHERE DvcID=?"_s, u"INSERT INTO Dvc (Nm,Qnt,Flg) VALUES (?,?,?)"_s,
                           u"SELECT @@IDENTITY"_s, u"DELETE FROM Dvc WHERE DvcID=?"_s}));
    EXPECT_EQ(tableNames(fx), (QStringList{u"gold ring"_s, u"pendant"_s}));
    EXPECT_EQ(rs->GetPendingCount(), 0);
    ASSERT_TRUE(rs->Last());
    EXPECT_EQ(rs->GetUpdateType(), TRowUpdateType::utUnmodified);
    // Key 3 follows the existing keys 1 and 2.
    EXPECT_EQ(rs->GetLong(1), 3); // the generated key came back into the row
}

TEST(CachedResultSet, CancelRevertsEditsAndPendingChanges)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    fx.AddRow(2, u"chain"_s, 5);
    fx.AddRow(3, u"brooch"_s, 1);
    const auto rs = fx.Open();
    rs->SetCachedUpdates(true);

    ASSERT_TRUE(rs->First());
    rs->UpdateUnicodeString(2, u"dropped"_s);
    rs->CancelRowUpdates();
    EXPECT_EQ(rs->GetUnicodeString(2), u"ring"_s);
    EXPECT_EQ(rs->GetPendingCount(), 0);

    rs->UpdateUnicodeString(2, u"changed"_s);
    rs->UpdateRow();
    ASSERT_TRUE(rs->MoveAbsolute(2));
    rs->DeleteRow();
    rs->MoveToInsertRow();
    rs->UpdateUnicodeString(2, u"new"_s);
    rs->InsertRow();
    // Deleting a row that was only inserted in the cache drops both changes, so two remain
    // pending: the modify and the delete.
    rs->DeleteRow(); // an inserted row that never reached the database just goes
    EXPECT_EQ(rs->GetPendingCount(), 2);

    // CancelUpdates restores every row, including the deleted chain, to its loaded, unmodified
    // form.
    rs->CancelUpdates();
    EXPECT_EQ(rs->GetPendingCount(), 0);
    QStringList names;
    rs->BeforeFirst();
    while (rs->Next()) {
        names.append(rs->GetUnicodeString(2));
        EXPECT_EQ(rs->GetUpdateType(), TRowUpdateType::utUnmodified);
    }
    EXPECT_EQ(names, (QStringList{u"ring"_s, u"chain"_s, u"brooch"_s}));
    // The log holding one entry shows nothing was ever written.
    EXPECT_TRUE(fx.db->Log.size() == 1u); // only the select ran
}

// Without cached updates UpdateRow writes at once; with the stored row gone the update count is 0
// and the resolver raises the count error.
TEST(CachedResultSet, FailedImmediatePostLeavesTheRowAsItWas)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    const auto rs = fx.Open();
    ASSERT_TRUE(rs->First());
    fx.db->Get(u"Dvc"_s).Rows.clear(); // someone else deleted it
    rs->UpdateUnicodeString(2, u"gold ring"_s);
    EXPECT_EQ(errorText([&] { rs->UpdateRow(); }), u"0 record(s) updated. Only one record should have been updated."_s);
    rs->CancelRowUpdates();
    EXPECT_EQ(rs->GetUnicodeString(2), u"ring"_s);
    EXPECT_EQ(rs->GetUpdateType(), TRowUpdateType::utUnmodified);
    // The delete meets the same zero-count check, so the row stays in the result set.
    EXPECT_THROW(rs->DeleteRow(), EZSQLException);
    EXPECT_EQ(rs->GetRowCount(), 1);
}

TEST(CachedResultSet, ReadOnlyRefusesEdits)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    const auto rs = fx.Open();
    // rcReadOnly refuses both column updates and moving to the insert row.
    rs->SetConcurrency(TResultSetConcurrency::rcReadOnly);
    ASSERT_TRUE(rs->First());
    EXPECT_THROW(rs->UpdateInt(3, 1), EZSQLException);
    EXPECT_THROW(rs->MoveToInsertRow(), EZSQLException);
}

TEST(GenericResolver, BuildsStatementsWithOldAndNewParameters)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    const auto rs = fx.Open();
    const auto resolver = std::dynamic_pointer_cast<TGenericCachedResolver>(rs->GetNativeResolver());
    ASSERT_TRUE(resolver);
    ASSERT_TRUE(rs->First());
    // NewRow on an accessor with no buffer yields a buffer sized to the columns; it is filled from
    // the current row's four columns.
    TRowBuffer oldBuf = rs->MakeAccessor(nullptr).NewRow();
    for (int i = 1; i <= 4; ++i)
        oldBuf.Columns[size_t(i - 1)] = rs->GetValue(i);
    oldBuf.Columns[3] = Variant(); // Flg Null: found with IS NULL in an all-columns WHERE
    TRowBuffer newBuf = oldBuf;
    TRowAccessor oldRow = rs->MakeAccessor(&oldBuf);
    TRowAccessor newRow = rs->MakeAccessor(&newBuf);
    newRow.SetValue(2, Variant::fromUnicodeString(u"gold"_s));
    newRow.SetValue(3, Variant::fromInt(3));

    std::vector<TResolverParameter> params;
    // Only the changed columns Nm and Qnt go into SET, and by default the key alone forms the
    // WHERE; params[0] carries a new value and params[2] the old key.
    EXPECT_EQ(resolver->FormUpdateStatement(oldRow, newRow, params), u"UPDATE Dvc SET Nm=?,Qnt=? WHERE DvcID=?"_s);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_TRUE(params[0].NewValue);
    EXPECT_FALSE(params[2].NewValue);
    EXPECT_EQ(params[2].ColumnName, u"DvcID"_s);

    params.clear();
    EXPECT_EQ(resolver->FormDeleteStatement(oldRow, params), u"DELETE FROM Dvc WHERE DvcID=?"_s);
    params.clear();
    // DvcID and Qnt are set to null; the expected text lists only Nm and Flg, so Flg stays in the
    // insert even though it is also null.
    newRow.SetNull(1);
    newRow.SetNull(3); // Null with a default: left to the database
    EXPECT_EQ(resolver->FormInsertStatement(newRow, params), u"INSERT INTO Dvc (Nm,Flg) VALUES (?,?)"_s);
    params.clear();
    // With no column changed no statement is built, and the resolver returns an empty string.
    EXPECT_EQ(resolver->FormUpdateStatement(oldRow, oldRow, params), QString()); // nothing changed

    // The parameter record names each marker after its column; the key repeats as one parameter.
    const auto st = resolver->CreateResolverStatement(u"UPDATE Dvc SET DvcID=? WHERE DvcID=? AND Nm=?"_s,
                                                      {{1, u"DvcID"_s, TSQLType::stLong, true},
                                                       {1, u"DvcID"_s, TSQLType::stLong, false},
                                                       {2, u"Nm"_s, TSQLType::stUnicodeString, false}});
    ASSERT_TRUE(st->GetParamsInfo());
    EXPECT_EQ(st->GetParamsInfo()->ParamNames, (QStringList{u"NEW_DvcID"_s, u"OLD_DvcID"_s, u"OLD_Nm"_s}));
}

TEST(GenericResolver, WhereModeAllUsesEveryColumnAndNulls)
{
    MemFixture fx({u"WhereMode=all"_s});
    fx.AddRow(1, u"ring"_s, 2);
    // Storage index 3 is Flg, now null.
    fx.db->Get(u"Dvc"_s).Rows[0][3] = Variant();
    const auto rs = fx.Open();
    ASSERT_TRUE(rs->First());
    rs->DeleteRow();
    // In WhereMode=all every column goes into the WHERE, and the null Flg becomes IS NULL, so the
    // delete still finds the row.
    EXPECT_EQ(fx.db->Log.back().SQL, u"DELETE FROM Dvc WHERE DvcID=? AND Nm=? AND Qnt=? AND Flg IS NULL"_s);
    EXPECT_TRUE(fx.db->Get(u"Dvc"_s).Rows.empty());
}

TEST(GenericResolver, InsertWritesTheGeneratedKeyAndClearsIt)
{
    MemFixture fx;
    fx.AddRow(41, u"ring"_s, 2);
    const auto rs = fx.Open();
    rs->MoveToInsertRow();
    rs->UpdateUnicodeString(2, u"chain"_s);
    rs->InsertRow();
    // The new key follows the largest existing key, 41; once written into the row, the last
    // generated value is cleared.
    EXPECT_EQ(rs->GetLong(1), 42);
    EXPECT_TRUE(rs->GetLastGeneratedValue().isNull());
    // Qnt was never set, so the insert leaves it out and the database default of 7 fills it.
    EXPECT_EQ(fx.db->Get(u"Dvc"_s).Rows.back()[2].integer(), 7); // the database default took Qnt
    rs->MoveToInsertRow();
    rs->InsertRow();
    EXPECT_EQ(rs->GetLong(1), 43);
}

// With ValidateUpdateCount=false an update that changes 0 rows raises nothing, and the row keeps
// its new value.
TEST(GenericResolver, UpdateCountCheckCanBeSwitchedOff)
{
    MemFixture fx({u"ValidateUpdateCount=false"_s});
    fx.AddRow(1, u"ring"_s, 2);
    const auto rs = fx.Open();
    ASSERT_TRUE(rs->First());
    fx.db->Get(u"Dvc"_s).Rows.clear();
    rs->UpdateInt(3, 9);
    EXPECT_NO_THROW(rs->UpdateRow());
    EXPECT_EQ(rs->GetInt(3), 9);
}

TEST(GenericResolver, DefaultsFillNewRowsOnlyWhenSwitchedOn)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Each pass builds its own fixture, so the option applies only to that pass's result set.
        MemFixture fx({on ? u"defaults=true"_s : u"defaults=false"_s});
        const auto rs = fx.Open();
        rs->MoveToInsertRow();
        rs->CalculateRowDefaults();
        // The reader knows no default: it comes from the catalogue's column listing.
        EXPECT_EQ(rs->IsNull(3), !on);
        if (on) {
            // 7 is the Qnt default from the column listing.
            EXPECT_EQ(rs->GetInt(3), 7);
        }
    }
}

TEST(GenericResolver, RefreshAndIdentityAreNotItsBusiness)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    const auto rs = fx.Open();
    // A resolver built directly, with no update object, supports neither identity fetching nor row
    // refresh, and says so in its error text.
    TGenericCachedResolver plain(fx.conn->CreatePreparedStatement(u"SELECT * FROM Dvc"_s, {}), rs->GetMetadata());
    EXPECT_EQ(errorText([&] { plain.GetIdentity(); }), u"Unsupported operation"_s);
    ASSERT_TRUE(rs->First());
    TRowBuffer buf;
    TRowAccessor row = rs->MakeAccessor(&buf);
    EXPECT_EQ(errorText([&] { plain.RefreshCurrentRow(*rs, row); }),
              u"The refreshrow method is only supported with an update object"_s);
}

// The table name is taken only when the FROM clause names exactly one table, with or without alias
// and quotes; lists, joins and sub-selects give an empty name.
TEST(ResultSetMetadata, TakesTheTableOfSingleTableSelectsOnly)
{
    struct Case
    {
        const char *name;
        QString sql;
        QString table;
    };
    const Case cases[] = {
        {"plain", u"SELECT DvcID, Amt FROM Dvc"_s, u"Dvc"_s},
        {"alias and where", u"select d.DvcID, Amt from \"Dvc\" d where d.DvcID = ? order by 1"_s, u"Dvc"_s},
        {"list of tables", u"SELECT DvcID, Amt FROM Dvc, Csh"_s, QString()},
        {"join", u"SELECT DvcID, Amt FROM Dvc JOIN Csh ON 1=1"_s, QString()},
        {"sub-select", u"SELECT DvcID, Amt FROM (SELECT * FROM Dvc)"_s, QString()},
    };
    MemFixture fx;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto cols = std::make_shared<TColumnsInfo>(
            TColumnsInfo{testdb::Column(u"DvcID"_s, TSQLType::stLong), testdb::Column(u"Amt"_s, TSQLType::stDouble)});
        TAbstractResultSetMetadata md(cols, c.sql, fx.conn);
        EXPECT_EQ(md.GetTableName(1), c.table);
        EXPECT_EQ(md.GetTableName(2), QString()); // the catalogue does not list it: a computed column
    }
}

TEST(GenericResolver, ResultWithoutTableCannotBeUpdated)
{
    MemFixture fx;
    fx.AddRow(1, u"ring"_s, 2);
    const auto rs = fx.Open(u"SELECT Nm FROM Dvc"_s);
    auto cols = std::make_shared<TColumnsInfo>(TColumnsInfo{testdb::Column(u"Nm"_s, TSQLType::stUnicodeString)});
    TGenericCachedResolver resolver(fx.conn->CreatePreparedStatement(u"x"_s, {}),
                                    std::make_shared<TAbstractResultSetMetadata>(cols, u"SELECT 1"_s, fx.conn));
    TRowBuffer buf = rs->MakeAccessor(nullptr).NewRow();
    TRowAccessor row = rs->MakeAccessor(&buf);
    std::vector<TResolverParameter> params;
    // Metadata built from "SELECT 1" has no table, so the delete statement cannot be formed.
    EXPECT_EQ(errorText([&] { resolver.FormDeleteStatement(row, params); }), u"Cannot update this query type"_s);
    EXPECT_EQ(fx.db->ColumnListings, 0); // nothing to look up for a text without a table
}

// Column listings are cached per argument set: the same arguments reuse one listing but hand each
// caller a new cursor, while another table triggers a second listing.
TEST(DatabaseMetadata, KeepsEachListingPerArguments)
{
    MemFixture fx;
    auto *md = fx.conn->GetMetadata();
    const auto first = md->GetColumns(QString(), QString(), u"Dvc"_s, QString());
    EXPECT_EQ(first->GetRowCount(), 4);
    ASSERT_TRUE(first->Next());
    const auto second = md->GetColumns(QString(), QString(), u"Dvc"_s, QString());
    EXPECT_TRUE(second->IsBeforeFirst()); // each caller gets its own cursor
    EXPECT_EQ(fx.db->ColumnListings, 1);
    md->GetColumns(QString(), QString(), u"Csh"_s, QString());
    EXPECT_EQ(fx.db->ColumnListings, 2);
    // The best row identifier for Dvc is its single key column, DvcID, of type stLong.
    const auto best = md->GetBestRowIdentifier(QString(), QString(), u"Dvc"_s, 0, true);
    ASSERT_TRUE(best->Next());
    EXPECT_EQ(best->GetUnicodeStringByName(u"COLUMN_NAME"_s), u"DvcID"_s);
    EXPECT_EQ(best->GetIntByName(u"DATA_TYPE"_s), int(TSQLType::stLong));
    EXPECT_FALSE(best->Next());
}

namespace {
// Installs a TUpdateSQL whose texts mix NEW_, OLD_ and plain parameter names, and logs each
// whole-operation event and each per-statement event with its index.
struct UpdateSqlFixture : MemFixture
{
    std::shared_ptr<TUpdateSQL> us = std::make_shared<TUpdateSQL>();
    std::shared_ptr<TAbstractCachedResultSet> rs;
    QStringList events;

    UpdateSqlFixture()
    {
        AddRow(1, u"ring"_s, 2);
        us->InsertSQL = u"INSERT INTO Dvc (Nm, Qnt) VALUES (:Nm, :NEW_Qnt)"_s;
        us->ModifySQL =
            u"UPDATE Dvc SET Nm=:NEW_Nm WHERE DvcID=:OLD_DvcID; UPDATE Dvc SET Qnt=:Qnt WHERE DvcID=:DvcID"_s;
        us->DeleteSQL = u"DELETE FROM Dvc WHERE DvcID=:OLD_DvcID AND Nm=:Extra"_s;
        us->RefreshSQL = u"SELECT Qnt, Flg FROM Dvc WHERE DvcID=:NEW_DvcID"_s;
        // Extra has no OLD_ or NEW_ prefix and is not a column, so the delete takes it from
        // Params; its value "ring" matches the seeded row.
        us->Params.push_back({u"Extra"_s, TFieldType::ftString, 0, 0, 0, Variant::fromUnicodeString(u"ring"_s), false});
        // Builds a handler that appends the given event name to events.
        const auto log = [this](const char *name) {
            return [this, name](TUpdateSQL &) { events.append(QString::fromLatin1(name)); };
        };
        const auto logStatement = [this](const char *name) {
            // Per-statement events receive the statement index, which is appended to the name.
            return [this, name](TUpdateSQL &, int index, bool &) {
                events.append(QString::fromLatin1(name) + QString::number(index));
            };
        };
        us->BeforeInsertSQL = log("BeforeInsert");
        us->AfterInsertSQL = log("AfterInsert");
        us->BeforeModifySQL = log("BeforeModify");
        us->AfterModifySQL = log("AfterModify");
        us->BeforeDeleteSQL = log("BeforeDelete");
        us->AfterDeleteSQL = log("AfterDelete");
        us->BeforeInsertSQLStatement = logStatement("BeforeInsertStatement");
        us->AfterInsertSQLStatement = logStatement("AfterInsertStatement");
        us->BeforeModifySQLStatement = logStatement("BeforeModifyStatement");
        us->AfterModifySQLStatement = logStatement("AfterModifyStatement");
        rs = Open();
        rs->SetResolver(us);
    }
};
} // namespace

TEST(UpdateSQL, ResolverRolesStayApart)
{
    UpdateSqlFixture fx;
    EXPECT_EQ(fx.rs->GetResolver(), fx.us);
    // The generic resolver stays available as the native resolver while the update object serves
    // as the resolver.
    EXPECT_NE(fx.rs->GetNativeResolver(), fx.us);
}

TEST(UpdateSQL, InsertRunsItsTextFetchesTheKeyAndRefreshes)
{
    UpdateSqlFixture fx;
    // The insert never sets Flg, so a true Flg must come back through RefreshSQL.
    fx.db->Get(u"Dvc"_s).Columns[3].DefaultValue = u"True"_s; // the refresh must bring it back
    const size_t before = fx.db->Log.size();
    fx.rs->MoveToInsertRow();
    fx.rs->UpdateUnicodeString(2, u"chain"_s);
    fx.rs->UpdateInt(3, 4);
    fx.rs->InsertRow();
    // Insert, identity fetch and refresh run in that order; the parameter names are recorded as
    // they appear in the text.
    EXPECT_EQ(fx.Executed(before), (QStringList{u"INSERT INTO Dvc (Nm, Qnt) VALUES (?, ?)"_s, u"SELECT @@IDENTITY"_s,
                                                u"SELECT Qnt, Flg FROM Dvc WHERE DvcID=?"_s}));
    EXPECT_EQ(fx.db->Log[before].ParamNames, (QStringList{u"Nm"_s, u"NEW_Qnt"_s}));
    // The fetched key 2 is written into the row before the refresh reads Qnt and Flg by NEW_DvcID.
    EXPECT_EQ(fx.rs->GetLong(1), 2);
    EXPECT_TRUE(fx.rs->GetBoolean(4));
    EXPECT_EQ(fx.events, (QStringList{u"BeforeInsert"_s, u"BeforeInsertStatement0"_s, u"AfterInsertStatement0"_s,
                                      u"AfterInsert"_s}));
}

TEST(UpdateSQL, AfterStatementFlagVetoesTheKeyWrite)
{
    UpdateSqlFixture fx;
    // Setting the after-statement flag to false stops the fetched key from being written into the
    // row; clearing RefreshSQL keeps a refresh from filling it either.
    fx.us->AfterInsertSQLStatement = [](TUpdateSQL &, int, bool &flag) { flag = false; };
    fx.us->RefreshSQL.clear();
    fx.rs->MoveToInsertRow();
    fx.rs->InsertRow();
    EXPECT_TRUE(fx.rs->IsNull(1));
    EXPECT_EQ(fx.rs->GetLastGeneratedValue().integer(), 2); // fetched and kept, not written
}

TEST(UpdateSQL, ModifyRunsEveryStatementWithOldNewAndPlainNames)
{
    UpdateSqlFixture fx;
    ASSERT_TRUE(fx.rs->First());
    fx.rs->UpdateUnicodeString(2, u"gold"_s);
    fx.rs->UpdateInt(3, 9);
    // The plain :Qnt takes the new value 9 and the plain :DvcID takes the key.
    fx.rs->UpdateRow();
    const auto &row = fx.db->Get(u"Dvc"_s).Rows[0];
    EXPECT_EQ(row[1].unicodeString(), u"gold"_s);
    EXPECT_EQ(row[2].integer(), 9);
    EXPECT_EQ(fx.events, (QStringList{u"BeforeModify"_s, u"BeforeModifyStatement0"_s, u"AfterModifyStatement0"_s,
                                      u"BeforeModifyStatement1"_s, u"AfterModifyStatement1"_s, u"AfterModify"_s}));
}

TEST(UpdateSQL, BeforeStatementCanSkipAStatement)
{
    UpdateSqlFixture fx;
    // Setting execute to false skips statement 1, so Qnt keeps its stored value 2.
    fx.us->BeforeModifySQLStatement = [](TUpdateSQL &, int index, bool &execute) { execute = index != 1; };
    ASSERT_TRUE(fx.rs->First());
    fx.rs->UpdateUnicodeString(2, u"gold"_s);
    fx.rs->UpdateInt(3, 9);
    fx.rs->UpdateRow();
    EXPECT_EQ(fx.db->Get(u"Dvc"_s).Rows[0][2].integer(), 2);
}

TEST(UpdateSQL, DeleteUsesOwnParamsAndChecksTheCount)
{
    UpdateSqlFixture fx;
    ASSERT_TRUE(fx.rs->First());
    // With Extra set to "other" the WHERE matches no row, so the count check fails and the row
    // stays.
    fx.us->Params[0].Value = Variant::fromUnicodeString(u"other"_s);
    EXPECT_EQ(errorText([&] { fx.rs->DeleteRow(); }),
              u"0 record(s) updated. Only one record should have been updated."_s);
    fx.us->Params[0].Value = Variant::fromUnicodeString(u"ring"_s);
    fx.rs->DeleteRow();
    EXPECT_TRUE(fx.db->Get(u"Dvc"_s).Rows.empty());
    EXPECT_EQ(fx.rs->GetRowCount(), 0);
}

TEST(UpdateSQL, RefreshRowReadsTheRowBack)
{
    UpdateSqlFixture fx;
    ASSERT_TRUE(fx.rs->First());
    // Storage index 2 is Qnt; RefreshRow re-reads it through RefreshSQL.
    fx.db->Get(u"Dvc"_s).Rows[0][2] = Variant::fromInt(11);
    fx.rs->RefreshRow();
    EXPECT_EQ(fx.rs->GetInt(3), 11);
}

TEST(UpdateSQL, InstalledInsertStepReplacesTheInsert)
{
    UpdateSqlFixture fx;
    int calls = 0;
    // The installed step replaces the insert; calling PostStatements from it still runs InsertSQL,
    // so the row is stored.
    fx.us->SetInsertStep([&](TUpdateSQL &self, TAbstractCachedResultSet &sender, TRowAccessor &o, TRowAccessor &n) {
        ++calls;
        self.PostStatements(sender, TRowUpdateType::utInserted, o, n);
    });
    fx.rs->MoveToInsertRow();
    fx.rs->InsertRow();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fx.db->Get(u"Dvc"_s).Rows.size(), 2u);
    ASSERT_TRUE(fx.rs->First());
    fx.rs->UpdateInt(3, 1);
    fx.rs->UpdateRow();
    // The update goes through ModifySQL without calling the step.
    EXPECT_EQ(calls, 1); // only inserts take the step
}
