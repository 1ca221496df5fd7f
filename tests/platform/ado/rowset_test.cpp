/*
 * Tests a row store that keeps values of many kinds in blocks, and the Recordset that decodes its
 * cells on read. The first tests fill a Rowset by appending cells in row-major order, with the
 * column list setting where each row wraps. They then read every cell back through cell, cellType
 * and view, including after copies, moves, long values and in-place edits. The fixture tests
 * register a fake provider, serve a built Rowset for a command text, and check that Fields values
 * follow cursor moves, stay at fixed addresses on one row, and reset when the recordset is closed
 * and reopened.
 */
#include "platform/ado/ado.h"
#include "platform/ado/fake/fakeprovider.h"
#include "platform/ado/provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace ado;

namespace {

// One named value used as a whole column, so a failing check shows the case name through
// SCOPED_TRACE.
struct RoundTripCase
{
    // Becomes the column name, so it must be Latin-1.
    const char *name;
    OleVariant value;
};

// Covers every variant kind at the ends of its range, plus texts and bytes too large for one
// storage block, so a kind stored in the wrong width or split wrongly across blocks reads back
// changed.
std::vector<RoundTripCase> roundTripCases()
{
    // A lone surrogate is not valid UTF-16, so this case passes only if the text is kept as raw
    // UTF-16 code units rather than passed through UTF-8.
    const QString loneSurrogate(QChar(0xD800));
    return {
        {"empty", OleVariant()},
        {"null", OleVariant::null()},
        {"I1 minimum", OleVariant::fromI1(std::numeric_limits<qint8>::min())},
        {"UI1 maximum", OleVariant::fromUI1(255)},
        {"I2 minimum", OleVariant::fromI2(std::numeric_limits<qint16>::min())},
        {"UI2 maximum", OleVariant::fromUI2(65535)},
        {"I4 minimum", OleVariant::fromI4(std::numeric_limits<qint32>::min())},
        {"UI4 maximum", OleVariant::fromUI4(std::numeric_limits<quint32>::max())},
        {"I8 minimum", OleVariant::fromI8(std::numeric_limits<qint64>::min())},
        {"UI8 maximum", OleVariant::fromUI8(std::numeric_limits<quint64>::max())},
        {"R4 keeps single precision", OleVariant::fromR4(0.1f)},
        {"R8 smallest denormal", OleVariant::fromR8(std::numeric_limits<double>::denorm_min())},
        {"R8 infinity", OleVariant::fromR8(-std::numeric_limits<double>::infinity())},
        {"decimal", OleVariant::fromDecimal(12345.678)},
        {"date before 1899-12-30", OleVariant::fromDate(-1.25)},
        {"currency extreme", OleVariant::fromCurrency(Money::fromRaw(std::numeric_limits<qint64>::min()))},
        {"bool true", OleVariant::fromBool(true)},
        {"bool false", OleVariant::fromBool(false)},
        {"error", OleVariant::fromError(qint32(0x80004005))},
        {"missing argument", OleVariant::missing()},
        {"empty text", OleVariant::fromString(u""_s)},
        {"Cyrillic text", OleVariant::fromString(u"Кольцо обручальное, 585 пр."_s)},
        {"text with NUL and a lone surrogate", OleVariant::fromString(u"a"_s + QChar(0) + loneSurrogate + u"z"_s)},
        {"text longer than an arena block", OleVariant::fromString(QString(600'000, u'ж'))},
        {"empty bytes", OleVariant::fromBytes(QByteArray(""))},
        {"bytes with zeros", OleVariant::fromBytes(QByteArray("\0\1\xFF\0", 4))},
        {"bytes longer than an arena block", OleVariant::fromBytes(QByteArray(3 << 20, '\x7F'))},
        {"array", OleVariant::fromArray({OleVariant::fromI4(1), OleVariant::fromString(u"x"_s), OleVariant::null()})},
    };
}

/// One column per case, two rows: the values, then the same values again (so nothing only works once).
Rowset rowsetOf(const std::vector<RoundTripCase> &cases)
{
    // Columns must be declared before appending, since each append fills the next column and moves
    // to a new row after the last one.
    Rowset rs;
    for (const auto &c : cases)
        rs.columns.push_back({QString::fromLatin1(c.name)});
    // Both rows use the same case order, so cell (row, i) always holds cases[i].
    for (int row = 0; row < 2; ++row)
        for (const auto &c : cases)
            rs.appendVariant(c.value);
    return rs;
}

// Checks the kind both from the decoded value and from cellType, so a stored tag that disagrees
// with what decoding returns fails on its own.
void expectRowsetHolds(const Rowset &rs, const std::vector<RoundTripCase> &cases)
{
    // ASSERT stops here, because the loops below index both rows without checking.
    ASSERT_EQ(rs.rowCount(), 2);
    for (qsizetype row = 0; row < 2; ++row) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            const OleVariant got = rs.cell(row, qsizetype(i));
            EXPECT_EQ(got.type(), cases[i].value.type());
            EXPECT_EQ(rs.cellType(row, qsizetype(i)), cases[i].value.type());
            EXPECT_EQ(got, cases[i].value);
            // An empty text must decode as an empty QString, not a null one, and its length must
            // match the original, which catches texts cut short at an embedded NUL.
            if (got.isText()) {
                EXPECT_FALSE(got.stringValue().isNull());
                EXPECT_EQ(got.stringValue().size(), cases[i].value.stringValue().size());
            }
        }
    }
}

TEST(RowsetStore, EveryKindOfValueReadsBackUnchanged)
{
    const auto cases = roundTripCases();
    expectRowsetHolds(rowsetOf(cases), cases);
}

TEST(RowsetStore, CopiesAndMovesKeepTheValues)
{
    const auto cases = roundTripCases();
    Rowset original = rowsetOf(cases);
    // The copy and the move both come from the same original, so each must own its cells
    // separately.
    const Rowset copy(original);
    Rowset moved(std::move(original));
    expectRowsetHolds(copy, cases);
    expectRowsetHolds(moved, cases);

    // The moved-from rowset is empty and usable; filling it leaves the new owner's cells alone.
    EXPECT_EQ(original.rowCount(), 0);
    // Adding a column and a cell to the moved-from rowset makes a one-column row, so cell (0, 0)
    // is the new text.
    original.columns.push_back({u"X"_s});
    original.appendText(u"other"_s);
    EXPECT_EQ(original.cell(0, 0), OleVariant::fromString(u"other"_s));
    expectRowsetHolds(moved, cases);

    Rowset assigned;
    // Copy-assigns into a default-constructed rowset, then move-assigns over a rowset that already
    // holds cells, so the old contents are replaced in both.
    assigned = copy;
    expectRowsetHolds(assigned, cases);
    assigned = std::move(moved);
    expectRowsetHolds(assigned, cases);
}

TEST(RowsetStore, TypedAppendsDecodeToTheirKinds)
{
    const QByteArray utf8 = u"Серьги с фианитом"_s.toUtf8();
    Rowset rs;
    // Nine columns and nine appends make exactly one row; want is indexed by column.
    rs.columns.resize(9);
    rs.appendInt(-7, vtI4);
    // With vtBool the integer 1 decodes as Boolean true, not as I4.
    rs.appendInt(1, vtBool);
    // With vtCy the integer is the raw currency value, so it must equal Money::fromRaw(15000) with
    // no scaling.
    rs.appendInt(15000, vtCy);
    rs.appendReal(44197.5, vtDate);
    // With no kind given, appendReal stores an R8, as want[4] shows.
    rs.appendReal(2.5);
    rs.appendUtf8(utf8.constData(), utf8.size());
    // A zero-length UTF-8 append is column 6, checked at the end to be an empty text and not Null.
    rs.appendUtf8("", 0);
    rs.appendText(u"Брошь"_s);
    rs.appendBytes(QByteArrayView("\x01\x02", 2));
    const OleVariant want[] = {OleVariant::fromI4(-7),
                               OleVariant::fromBool(true),
                               OleVariant::fromCurrency(Money::fromRaw(15000)),
                               OleVariant::fromDate(44197.5),
                               OleVariant::fromR8(2.5),
                               OleVariant::fromString(u"Серьги с фианитом"_s),
                               OleVariant::fromString(u""_s),
                               OleVariant::fromString(u"Брошь"_s),
                               OleVariant::fromBytes(QByteArray("\x01\x02", 2))};
    ASSERT_EQ(rs.rowCount(), 1);
    for (qsizetype c = 0; c < rs.columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rs.cell(0, c), want[c]);
    }
    EXPECT_FALSE(rs.cell(0, 6).stringValue().isNull()); // an empty text is no Null
}

TEST(RowsetStore, ManyRowsSpanningSeveralBlocksStayAddressable)
{
    // More cells than one block holds and more text than one arena block, with odd-sized texts
    // between UTF-16 ones so alignment is exercised.
    constexpr int kRows = 70'000;
    // Each row holds an I4, a UTF-8 text of the row number, and a UTF-16 text with the "№" prefix.
    // The decimal texts change between odd and even byte lengths as i grows.
    Rowset rs;
    rs.columns.resize(3);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        rs.appendInt(i, vtI4);
        rs.appendUtf8(n.constData(), n.size());
        rs.appendText(u"№"_s + QString::number(i));
    }
    ASSERT_EQ(rs.rowCount(), kRows);
    // Neighbouring indices are checked in pairs, so an off-by-one at the point where one block
    // ends shows up as a mismatch.
    for (int i : {0, 1, 21'845, 21'846, 43'690, 65'535, 65'536, kRows - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rs.cell(i, 0), OleVariant::fromI4(i));
        EXPECT_EQ(rs.cell(i, 1), OleVariant::fromString(QString::number(i)));
        EXPECT_EQ(rs.cell(i, 2), OleVariant::fromString(u"№"_s + QString::number(i)));
    }
}

TEST(RowsetStore, SetCellReplacesAValueOfAnotherKind)
{
    // Cell (0,0) starts as text and cell (0,1) as an integer. Each setCell swaps the kind in place
    // within the same row.
    Rowset rs;
    rs.columns.resize(2);
    rs.appendText(u"12"_s);
    rs.appendInt(5);
    rs.setCell(0, 0, OleVariant::fromI4(12));
    rs.setCell(0, 1, OleVariant::fromString(u"пять"_s));
    EXPECT_EQ(rs.cell(0, 0), OleVariant::fromI4(12));
    EXPECT_EQ(rs.cell(0, 1), OleVariant::fromString(u"пять"_s));
}

// --- The compact row form: rows of different shapes, long values, edits ----------------------------------

/// Every cell of `rs` against `want` (row by row), its type and, for texts and bytes, its stored view.
void expectCells(const Rowset &rs, const std::vector<std::vector<OleVariant>> &want)
{
    // The expected table fixes the row count. Each inner vector must have at least columnCount
    // entries.
    ASSERT_EQ(rs.rowCount(), qsizetype(want.size()));
    for (qsizetype r = 0; r < rs.rowCount(); ++r) {
        for (qsizetype c = 0; c < rs.columnCount(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
            const OleVariant &w = want[size_t(r)][size_t(c)];
            EXPECT_EQ(rs.cell(r, c), w);
            EXPECT_EQ(rs.cell(r, c).type(), w.type());
            EXPECT_EQ(rs.cellType(r, c), w.type());
            // A view exposes the stored form of the cell. A text must have non-null data even when
            // it is empty.
            const Rowset::CellView v = rs.view(r, c);
            if (w.isText()) {
                EXPECT_FALSE(rs.cell(r, c).stringValue().isNull());
                EXPECT_NE(v.data, nullptr);
            }
            // UTF-16 data must sit on a char16_t boundary, or it could not be read as char16_t.
            // Odd-length UTF-8 before it in the same row is what could break this.
            if (v.form == Rowset::CellView::Form::Utf16) {
                EXPECT_EQ(reinterpret_cast<quintptr>(v.data) % alignof(char16_t), 0u);
            }
        }
    }
}

// rows must not be empty, because front() sets the column count; every row should have that width.
Rowset rowsetOf(const std::vector<std::vector<OleVariant>> &rows)
{
    Rowset rs;
    rs.columns.resize(rows.front().size());
    for (const auto &row : rows)
        for (const OleVariant &v : row)
            rs.appendVariant(v);
    return rs;
}

TEST(RowsetStore, RowsOfEveryNullPatternReadBackUnchanged)
{
    // Each column Null or not by the bits of the row's number: 128 shapes, in an order that changes the
    // shape from one row to the next. UTF-8 texts of odd lengths sit before UTF-16 ones and bytes.
    const QByteArray oddUtf8 = u"Кольцо!"_s.toUtf8();
    // appends and values are parallel lists: entry c writes column c and gives its expected value,
    // so they must stay in the same order.
    const std::vector<std::function<void(Rowset &, int)>> appends = {
        [](Rowset &rs, int i) { rs.appendInt(i, vtI4); },
        [](Rowset &rs, int i) { rs.appendInt(qint64(1) << 40 | i, vtI8); },
        [&](Rowset &rs, int) { rs.appendUtf8(oddUtf8.constData(), oddUtf8.size()); },
        [](Rowset &rs, int i) { rs.appendText(u"№"_s + QString::number(i)); },
        [](Rowset &rs, int) { rs.appendUtf8("", 0); },
        [](Rowset &rs, int i) { rs.appendBytes(QByteArray(i % 5, '\0')); },
        [](Rowset &rs, int i) { rs.appendReal(44197.5 + i, vtDate); },
    };
    const std::vector<std::function<OleVariant(int)>> values = {
        [](int i) { return OleVariant::fromI4(i); },
        [](int i) { return OleVariant::fromI8(qint64(1) << 40 | i); },
        [](int) { return OleVariant::fromString(u"Кольцо!"_s); },
        [](int i) { return OleVariant::fromString(u"№"_s + QString::number(i)); },
        [](int) { return OleVariant::fromString(u""_s); },
        [](int i) { return OleVariant::fromBytes(QByteArray(i % 5, '\0')); },
        [](int i) { return OleVariant::fromDate(44197.5 + i); },
    };
    // Seven columns give 128 null patterns.
    const int shapes = 1 << appends.size();
    Rowset rs;
    rs.columns.resize(appends.size());
    std::vector<std::vector<OleVariant>> want;
    for (int i = 0; i < 3 * shapes; ++i) {
        // 37 is odd and so has no factor in common with 128. Over 384 rows, (i * 37) % 128
        // therefore hits every pattern three times. For example, i = 1 gives 37 = 0b0100101, so
        // columns 0, 2 and 5 are Null.
        const int nulls = (i * 37) % shapes;
        want.emplace_back();
        for (size_t c = 0; c < appends.size(); ++c) {
            if (nulls & (1 << c)) {
                rs.appendNull();
                want.back().push_back(OleVariant::null());
            } else {
                appends[c](rs, i);
                want.back().push_back(values[c](i));
            }
        }
    }
    expectCells(rs, want);
    // A copy must read the same, with every pattern carried over.
    expectCells(Rowset(rs), want);
}

TEST(RowsetStore, LongValuesLeaveTheirNeighboursAlone)
{
    // 40'000 UTF-16 units are 80'000 bytes.
    const OleVariant memo = OleVariant::fromString(QString(40'000, u'ж')); // past 64 KiB of UTF-16
    // 2 << 20 bytes is 2 MiB.
    const OleVariant blob = OleVariant::fromBytes(QByteArray(2 << 20, '\x5A'));
    const OleVariant tail = OleVariant::fromString(u"после"_s);
    const OleVariant small = OleVariant::fromI4(1);
    const OleVariant empty = OleVariant::fromString(u""_s);
    // Rows 0 and 3 are the same, so a long value in rows 1 and 2 that spilled into later storage
    // would show up as a difference in row 3.
    const std::vector<std::vector<OleVariant>> rows = {
        {small, tail, empty, OleVariant::null()},
        {small, memo, empty, tail},
        {OleVariant::fromI4(2), blob, tail, memo},
        {small, tail, empty, OleVariant::null()},
    };
    expectCells(rowsetOf(rows), rows);
}

TEST(RowsetStore, RowsPastOneBlockOfRowsStayAddressable)
{
    // A single I4 column keeps each row small, so the row count alone must go past the block
    // boundary probed at 131'071 and 131'072.
    constexpr int kRows = 140'000;
    Rowset rs;
    rs.columns.resize(1);
    for (int i = 0; i < kRows; ++i)
        rs.appendInt(i, vtI4);
    ASSERT_EQ(rs.rowCount(), kRows);
    for (int i : {0, 131'071, 131'072, kRows - 1})
        EXPECT_EQ(rs.cell(i, 0), OleVariant::fromI4(i)) << i;
}

TEST(RowsetStore, SetCellChangesOneRowWhateverTheWidthOrKindOfItsValues)
{
    const OleVariant text = OleVariant::fromString(u"Серьги"_s);
    const OleVariant array = OleVariant::fromArray({OleVariant::fromI4(1), OleVariant::null()});
    struct EditCase
    {
        const char *name;
        OleVariant before;
        OleVariant after;
        bool beforeAsUtf8 = false; // a text as the Jet provider hands it out
    };
    // Each case swaps a value for one of another kind or width: integers wider than 32 bits,
    // doubles, Null, longer or empty texts, Empty, arrays and bytes.
    const EditCase cases[] = {
        {"I4 past 32 bits", OleVariant::fromI4(7), OleVariant::fromI8(qint64(1) << 33)},
        {"I8 narrowed to I4 (same width)", OleVariant::fromI8(12), OleVariant::fromI4(12)},
        {"integer to double", OleVariant::fromI4(3), OleVariant::fromR8(3.5)},
        {"double to small integer", OleVariant::fromR8(2.5), OleVariant::fromI4(2)},
        {"double to big integer (same width)", OleVariant::fromR8(2.5), OleVariant::fromI8(qint64(1) << 40)},
        {"Null to text", OleVariant::null(), text},
        {"text to Null", text, OleVariant::null()},
        {"text to a longer one", text, OleVariant::fromString(QString(70'000, u'ё'))},
        {"text to an empty one", text, OleVariant::fromString(u""_s)},
        {"UTF-8 text to UTF-16", OleVariant::fromString(u"x"_s), text, true},
        {"bytes to Empty", OleVariant::fromBytes("\x01\x02\x03"), OleVariant()},
        {"integer to an array", OleVariant::fromI4(5), array},
        {"array to bytes", array, OleVariant::fromBytes(QByteArray("\0", 1))},
    };
    // Three bytes, so the column after it starts at an odd offset when the row is packed.
    const QByteArray oddUtf8("abc");
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Three rows of one shape, the edited value between an odd UTF-8 text and a UTF-16 one.
        Rowset rs;
        rs.columns.resize(4);
        for (int r = 0; r < 3; ++r) {
            rs.appendUtf8(oddUtf8.constData(), oddUtf8.size());
            // Appending the before text as UTF-8 makes the edit start from the UTF-8 stored form.
            if (c.beforeAsUtf8) {
                const QByteArray utf8 = c.before.stringValue().toUtf8();
                rs.appendUtf8(utf8.constData(), utf8.size());
            } else {
                rs.appendVariant(c.before);
            }
            rs.appendText(u"Брошь"_s);
            rs.appendInt(r, vtI4);
        }
        // The view of row 1's UTF-16 neighbour is taken before the edit, to check that setCell
        // does not release the bytes it points at.
        const Rowset::CellView kept = rs.view(1, 2);
        rs.setCell(1, 1, c.after);
        const OleVariant utf8 = OleVariant::fromString(u"abc"_s);
        const OleVariant utf16 = OleVariant::fromString(u"Брошь"_s);
        std::vector<std::vector<OleVariant>> want = {
            {utf8, c.before, utf16, OleVariant::fromI4(0)},
            {utf8, c.after, utf16, OleVariant::fromI4(1)},
            {utf8, c.before, utf16, OleVariant::fromI4(2)},
        };
        // Rows 0 and 2 must keep their before values, so an edit that changes a row's width must
        // not move or overwrite the other rows.
        expectCells(rs, want);
        // A view taken before the edit still shows its bytes.
        EXPECT_EQ(QStringView(reinterpret_cast<const char16_t *>(kept.data), kept.size / 2), u"Брошь");

        // Editing the edited row again, and back.
        rs.setCell(1, 3, OleVariant::fromI8(qint64(1) << 50));
        // A second edit of the same row widens the last column, then column 1 goes back to its
        // before value. This checks that a row already rewritten can be rewritten again.
        rs.setCell(1, 1, c.before);
        want[1] = {utf8, c.before, utf16, OleVariant::fromI8(qint64(1) << 50)};
        expectCells(rs, want);
    }
}

// --- Decoding on read through the Recordset --------------------------------------------------------------

class RecordsetDecode : public ::testing::Test
{
protected:
    // The fake member is built before conn because it is declared first, so the provider name is
    // registered before open. Destruction runs in reverse, so the connection goes first.
    RecordsetDecode() { conn->open(u"Provider=Fake.Decode.1;Data Source=x"_s); }

    std::shared_ptr<Recordset> select(std::shared_ptr<const Rowset> rows)
    {
        // Registers the rows for the exact command text "SELECT", then executes that text, so each
        // call serves the rowset passed in.
        fake->on(u"SELECT"_s).rows(std::move(rows));
        return conn->execute(u"SELECT"_s);
    }

    fake::ScopedFake fake{u"Fake.Decode.1"_s};
    std::shared_ptr<Connection> conn = Connection::create();
};

std::shared_ptr<const Rowset> people()
{
    fake::RowsetBuilder b;
    b.column(u"Id"_s, adInteger).column(u"Nm"_s, adVarWChar).column(u"Nts"_s, adLongVarWChar);
    b.row({1, u"Иванов", u"первый"});
    // nullptr gives a Null in the Nts column of the second row.
    b.row({2, u"Петрова", nullptr});
    b.row({3, u"Сидоров", u"третий"});
    return b.build();
}

TEST_F(RecordsetDecode, ValueReferencesHoldUntilTheRecordsetMoves)
{
    auto rs = select(people());
    Fields &f = rs->fields();
    // References to decoded values are kept across later reads on the same row.
    const OleVariant &id = f.item(0).value();
    const OleVariant &name = f.item(1).value();
    // Reading the other fields, and the same ones again, leaves the references handed out alone.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < f.count(); ++i)
            (void)f.item(i).value();
    // The reference must still point at the same object, so reads on the same row reuse what was
    // decoded and do not rebuild it.
    EXPECT_EQ(&f.item(1).value(), &name);
    EXPECT_EQ(id, OleVariant::fromI4(1));
    EXPECT_EQ(name, OleVariant::fromString(u"Иванов"_s));
    EXPECT_EQ(f.item(2).value(), OleVariant::fromString(u"первый"_s));
}

TEST_F(RecordsetDecode, EveryWayOfMovingShowsTheNewRow)
{
    struct MoveCase
    {
        const char *name;
        std::function<void(Recordset &)> move;
        int id;
        OleVariant notes;
    };
    // Each case names where the cursor should land. ids are 1, 2 and 3 in people() order, and only
    // row 2 has Null notes.
    const MoveCase cases[] = {
        {"next", [](Recordset &r) { r.moveNext(); }, 2, OleVariant::null()},
        {"last", [](Recordset &r) { r.moveLast(); }, 3, OleVariant::fromString(u"третий"_s)},
        {"last, then previous",
         [](Recordset &r) {
             r.moveLast();
             r.movePrevious();
         },
         2, OleVariant::null()},
        {"absolute position", [](Recordset &r) { r.setAbsolutePosition(3); }, 3, OleVariant::fromString(u"третий"_s)},
        {"move by count", [](Recordset &r) { r.move(2); }, 3, OleVariant::fromString(u"третий"_s)},
        {"away and back",
         [](Recordset &r) {
             // Decoding row 2's notes and then going back checks that moveFirst does not keep
             // showing row 2's cached value.
             r.moveNext();
             (void)r.fields().item(2).value();
             r.moveFirst();
         },
         1, OleVariant::fromString(u"первый"_s)},
        {"sort then first",
         [](Recordset &r) {
             r.setSort(u"Id DESC"_s);
             r.moveFirst();
         },
         3, OleVariant::fromString(u"третий"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recordset per case, so no case starts where the last one left the cursor.
        auto rs = select(people());
        // f is taken before the move and used after it, so the same Fields object must show the
        // new row.
        Fields &f = rs->fields();
        ASSERT_EQ(f.item(0).value(), OleVariant::fromI4(1)); // row 1 decoded before the move
        ASSERT_EQ(f.item(2).value(), OleVariant::fromString(u"первый"_s));
        c.move(*rs);
        EXPECT_EQ(f.item(0).value(), OleVariant::fromI4(c.id));
        EXPECT_EQ(f.item(2).value(), c.notes);
    }
}

TEST_F(RecordsetDecode, ReopenedRecordsetDoesNotShowTheOldRow)
{
    auto rs = select(people());
    EXPECT_EQ(rs->fields().item(1).value(), OleVariant::fromString(u"Иванов"_s));
    rs->close();
    // A closed recordset throws on reading rather than handing back the old row.
    EXPECT_THROW((void)rs->currentValue(1), OleError);

    fake::RowsetBuilder other;
    other.column(u"Id"_s, adInteger).column(u"Nm"_s, adVarWChar).row({9, u"Кузнецова"});
    fake->on(u"SELECT 2"_s).rows(other.build());
    // Reopening the same object on another command must show the new first row, not a value
    // decoded before close.
    rs->open(u"SELECT 2"_s, conn);
    EXPECT_EQ(rs->fields().item(1).value(), OleVariant::fromString(u"Кузнецова"_s));
}

} // namespace
