#include "platform/dataset/roworder.h"

#include "platform/base/money.h"
#include "platform/base/utf8text.h"
#include "platform/dataset/fieldvalue.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TRowOrder;

namespace {

struct ParseCase
{
    const char *name;
    QString text;
    std::vector<std::pair<QString, bool>> keys;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class RowOrderParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(RowOrderParse, ReadsNamesAndDirections)
{
    const ParseCase &c = GetParam();
    const auto keys = TRowOrder::Parse(c.text);
    ASSERT_EQ(keys.size(), c.keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].Name, c.keys[i].first);
        EXPECT_EQ(keys[i].Descending, c.keys[i].second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RowOrderParse,
    ::testing::Values(
        ParseCase{"empty", u""_s, {}}, ParseCase{"one", u"Nm"_s, {{u"Nm"_s, false}}},
        ParseCase{
            "semicolons and commas", u"Nm; Dt DESC, N asc"_s, {{u"Nm"_s, false}, {u"Dt"_s, true}, {u"N"_s, false}}},
        ParseCase{"brackets and a blank in the name", u"[Client name] desc"_s, {{u"Client name"_s, true}}},
        ParseCase{"a last word that is no direction", u"Client name"_s, {{u"Client name"_s, false}}},
        ParseCase{"empty parts", u";; Nm ;"_s, {{u"Nm"_s, false}}}));

struct Row
{
    int id;
    QVariant name;
    QVariant amount;
};

std::vector<int> ids(const std::vector<Row> &rows)
{
    std::vector<int> out;
    for (const Row &r : rows)
        out.push_back(r.id);
    return out;
}

QVariant valueOf(const Row &r, size_t k)
{
    return k == 0 ? r.name : r.amount;
}

TEST(RowOrderSort, StableByKeysWithoutLetterCaseAndNullFirst)
{
    std::vector<Row> rows = {{1, u"б"_s, 2}, {2, u"А"_s, 1}, {3, u"Б"_s, 1}, {4, QVariant(), 5}, {5, u"а"_s, 3}};
    TRowOrder::Sort(rows, {false, true}, valueOf);
    // Null first; "а"/"А" and "б"/"Б" are equal names, the amount (descending) decides, ties keep their order.
    EXPECT_EQ(ids(rows), (std::vector<int>{4, 5, 2, 1, 3}));
}

TEST(RowOrderSort, RowsAlreadyInOrderStayAsTheyAre)
{
    std::vector<Row> rows = {{1, u"a"_s, 1}, {2, u"A"_s, 2}, {3, u"b"_s, 3}};
    int reads = 0;
    TRowOrder::Sort(rows, {false}, [&reads](const Row &r, size_t k) {
        ++reads;
        return valueOf(r, k);
    });
    EXPECT_EQ(ids(rows), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(reads, 3); // one pass, each row's key read once
}

TEST(RowOrderSort, OrdersAsComparingTheValuesWouldAndReadsEachKeyOnce)
{
    // Names in several alphabets and cases (Ё right after Е), repeated, with Nulls, numbers and amounts
    // that decide between equal names, short names, names alike in their first letters, and long names that
    // first differ further on (in a letter's high byte only, too); the order must be the one `compareValues`
    // gives, stably, by the name alone (either way) and by the name then the amount.
    const QVariant names[] = {u"ёлка"_s,   u"Елена"_s,        u"Жанна"_s,      u"ЕЛЕНА"_s,  u"Ёлка"_s,    u"ÄRGER"_s,
                              u"ärger"_s,  u"Zeta"_s,         u"alpha"_s,      u"ALPHA"_s,  u"Ωmega"_s,   u"ωMEGA"_s,
                              u""_s,       QVariant(),        u"жук"_s,        u"ЯБЛОКО"_s, u"е\uFFFF"_s, u"Ё\uFFFE"_s,
                              u"\uFFFF"_s, u"\uFFFE\uFFFE"_s, u"\U0001F600"_s, u"\uFF21"_s, u"ＡＢ"_s,    u"ab"_s,
                              u"ab\0"_s,   u"ab\u0001"_s,     u"Ab\0c"_s,      u"abcd"_s,   u"ABCDe"_s,   u"abcc"_s,
                              u"ж"_s,      u"Жан"_s};
    const QVariant longNames[] = {
        u"Иванов Пётр 12"_s,   u"иванов ПЕТР 120"_s, u"ИВАНОВ петр 12"_s, u"Иванова Анна"_s,
        u"abcdefgh"_s,         u"abcdefgH"_s,        u"abcdefgi"_s,       u"abcdefg\u0161"_s,
        u"abcdefga"_s,         u"abcd\u0101fgh"_s,   u"abcd\u0001fgh"_s,  u"abcdefghijklmnoq"_s,
        u"ABCDEFGHIJKLMNOP"_s, u"abcdef"_s,          u"abcdef\0"_s,       u"ABCDEF\0\1"_s};
    std::vector<QVariant> allNames(std::begin(names), std::end(names));
    allNames.insert(allNames.end(), std::begin(longNames), std::end(longNames));
    std::vector<Row> rows;
    for (int i = 0; i < 600; ++i)
        rows.push_back({i, allNames[(i * 7) % allNames.size()], (i * 13) % 5});
    const std::vector<bool> keySets[] = {{false, true}, {false}, {true}};
    for (const std::vector<bool> &descending : keySets) {
        SCOPED_TRACE(descending.size() == 2 ? "name, amount descending" : descending[0] ? "name descending" : "name");
        std::vector<Row> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [&](const Row &a, const Row &b) {
            const int c = dataset::compareValues(a.name, b.name, true);
            if (c != 0 || descending.size() == 1)
                return descending[0] ? c > 0 : c < 0;
            return dataset::compareValues(a.amount, b.amount, true) > 0;
        });
        std::vector<Row> sorted = rows;
        int reads = 0;
        TRowOrder::Sort(sorted, descending, [&reads](const Row &r, size_t k) {
            ++reads;
            return valueOf(r, k);
        });
        EXPECT_EQ(ids(sorted), ids(expected));
        EXPECT_LE(reads, int(2 * descending.size() * 600)); // the check for order, then each key once
    }
}

TEST(RowOrderSort, NumbersOrderAsComparingTheValuesWould)
{
    // Whole numbers past a double's precision stay apart; whole and real numbers, money, number texts and Null
    // mixed in one column.
    const qlonglong big = qlonglong(1) << 62;
    const QVariant amounts[] = {3,
                                QVariant(big + 1),
                                QVariant(big),
                                2.5,
                                -1e300,
                                -7,
                                QVariant(),
                                3.0,
                                QVariant(big),
                                u"10"_s,
                                0.0,
                                -0.0,
                                1e300,
                                QVariant::fromValue(Money::fromDouble(2.75)),
                                qlonglong(-8),
                                2};
    std::vector<Row> rows;
    for (int i = 0; i < 170; ++i)
        rows.push_back({i, QVariant(), amounts[(i * 7) % std::size(amounts)]});
    for (const bool descending : {false, true}) {
        std::vector<Row> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [&](const Row &a, const Row &b) {
            const int c = dataset::compareValues(a.amount, b.amount, true);
            return descending ? c > 0 : c < 0;
        });
        std::vector<Row> sorted = rows;
        TRowOrder::Sort(sorted, {descending}, [](const Row &r, size_t) { return r.amount; });
        EXPECT_EQ(ids(sorted), ids(expected)) << (descending ? "descending" : "ascending");
    }
}

// Texts handed over as the bytes a store keeps sort as their decoded values do: valid UTF-8 of several
// alphabets and cases, a leading U+FEFF, four-byte letters, and bytes that are no valid UTF-8 or hold
// noncharacters (decoded with replacement characters, as a read does); UTF-16 bytes too, with Nulls and a
// number among them. The decoded values, handed over as values, must sort the same way.
TEST(RowOrderSort, StoredTextsSortAsTheirDecodedValues)
{
    const QByteArray utf8[] = {
        "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB8\xD0\xBD 2",  // Ёлкин 2
        "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB8\xD0\xBD 10", // ёлкин 10
        "\xD0\x95\xD0\xBB\xD0\xBA\xD0\xB8\xD0\xBD",    // Елкин
        "\xD0\xB5\xD0\xBB\xD0\xBA\xD0\xB0",            // елка
        "Smith 7",
        "smith 7",
        "SMITH 70",
        "\xC5\xA0imek",
        "\xC5\xA1IMEK 1",
        "12",
        "2",
        "",
        "\xEF\xBB\xBF"
        "Anna",
        "anna",
        "\xF0\x9F\x98\x80 x",
        "\xF0\x9F\x98\x81",
        "\xEF\xBF\xBF",
        "\xEF\xBF\xBE",
        "\xEF\xB7\x90",
        QByteArray("a\0b", 3),
        "\xD0",
        "\xC0\x80",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "A\xFF"
        "B",
        "a\x80",
        "\xF0\x9F\x98",
        "Abcdefgh\xD0",
        "abcdefgh",
    };
    const QString utf16[] = {u"Ёлкин 3"_s, u"ёлкин 3"_s, QString(QChar(0xD83D)), u"a\uFFFF"_s, u"z"_s};
    struct Case
    {
        QVariant value;
        QByteArray bytes; // a text's, kept alive for its stored input
        bool isUtf16 = false;
    };
    std::vector<Case> cases;
    for (const QByteArray &b : utf8)
        cases.push_back({utf8Text(b), b});
    for (const QString &t : utf16)
        cases.push_back({t, QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2), true});
    cases.push_back({QVariant()});
    cases.push_back({12});
    const auto storedOf = [](const Case &c) {
        return c.value.typeId() == QMetaType::QString ? TRowOrder::Input::storedText(c.bytes, c.isUtf16)
                                                      : TRowOrder::Input(c.value);
    };
    std::vector<std::pair<int, size_t>> rows; // id, case
    for (int i = 0; i < 400; ++i)
        rows.push_back({i, size_t(i) * 11 % cases.size()});
    const auto ids = [](const std::vector<std::pair<int, size_t>> &r) {
        std::vector<int> out;
        for (const auto &[id, c] : r)
            out.push_back(id);
        return out;
    };
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        auto expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [&](const auto &a, const auto &b) {
            const int c = dataset::compareValues(cases[a.second].value, cases[b.second].value, true);
            return descending ? c > 0 : c < 0;
        });
        auto stored = rows;
        TRowOrder::Sort(stored, {descending}, [&](const auto &r, size_t) { return storedOf(cases[r.second]); });
        EXPECT_EQ(ids(stored), ids(expected));
        auto values = rows;
        TRowOrder::Sort(values, {descending}, [&](const auto &r, size_t) { return cases[r.second].value; });
        EXPECT_EQ(ids(values), ids(expected));
    }
}

TEST(RowOrderSort, NoKeysLeaveTheRows)
{
    std::vector<Row> rows = {{2, u"b"_s, 1}, {1, u"a"_s, 1}};
    TRowOrder::Sort(rows, {}, valueOf);
    EXPECT_EQ(ids(rows), (std::vector<int>{2, 1}));
}

} // namespace
