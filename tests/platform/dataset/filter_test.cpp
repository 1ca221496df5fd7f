/*
 * Exercises a memory table's filtering, sorting, locating and bookmarks on five fixed rows, and
 * the text of fields under changed format settings. Rows builds the table with IDs 1 to 5, row 4
 * Null apart from its ID, and ids() reads back which IDs are visible and in what order, so each
 * filter or sort case reduces to one list. The FieldText tests install global format settings and
 * compare fields' display text, edit text and parsed input with expected strings.
 */
#include "dsfixture.h"

#include "platform/dataset/formatsettings.h"
#include "platform/dataset/memtable.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TFieldType;
using dataset::TLocateOption;
using dataset::TMemTable;

namespace {

class Rows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.AddField(u"ID"_s, TFieldType::ftInteger);
        t.AddField(u"Nm"_s, TFieldType::ftString, 50);
        t.AddField(u"Qnt"_s, TFieldType::ftInteger);
        t.AddField(u"Amt"_s, TFieldType::ftCurrency);
        t.AddField(u"Flg"_s, TFieldType::ftBoolean);
        t.AddField(u"Dt"_s, TFieldType::ftDateTime);
        t.CreateDataSet();
        const auto money = [](double v) { return QVariant::fromValue(Money::fromDouble(v)); };
        const auto day = [](int d) { return QDateTime(QDate(2024, 3, d), QTime(0, 0)); };
        t.AppendRecord({1, u"Кольцо"_s, 3, money(10.5), true, day(5)});
        t.AppendRecord({2, u"кольцо малое"_s, 5, money(20), false, day(1)});
        t.AppendRecord({3, u"Серьги"_s, 10, money(0), true, day(9)});
        // Row 4 has only its ID, so each other field is Null and shows how filters, sorts and
        // Locate treat Null.
        t.AppendRecord({4, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        // Row 5 shares its date with row 1, so a sort on Dt needs a second field to order them.
        t.AppendRecord({5, u"Ёлочка"_s, 7, money(99.99), false, day(5)});
        t.First();
    }

    QList<int> ids()
    {
        QList<int> out;
        // FetchAllAndCount counts the rows visible under the current filter; record numbers run
        // from 1 in the current sort order.
        for (int r = 1; r <= t.FetchAllAndCount(); ++r) {
            // The scope holds row r only for this read; the sort test relies on the current row
            // being unchanged after ids().
            const TDataSet::TRecordScope scope(t, r);
            out.append(t.FieldByName(u"ID"_s).AsInteger());
        }
        return out;
    }

    TMemTable t{u"t"_s};
};

} // namespace

TEST_F(Rows, FilterTexts)
{
    struct Case
    {
        const char *name;
        QString filter;
        QList<int> want;
    };
    // Traced on the rows: in NOT (Qnt = 5) row 4's Qnt is Null, so the comparison is unknown, NOT
    // keeps it unknown and row 4 stays out; in Qnt = 5 OR ID = 4 the true side decides, so row 4
    // is in. The star pattern is case-sensitive, so 'Кол*' misses row 2's lower-case кольцо.
    const Case cases[] = {
        {"greater", u"Qnt > 5"_s, {3, 5}},
        {"range with AND", u"Qnt >= 5 AND Qnt <= 7"_s, {2, 5}},
        {"text equal is exact", u"Nm = 'Кольцо'"_s, {1}},
        {"bracketed name", u"[Nm] = 'кольцо малое'"_s, {2}},
        {"prefix with a star", u"Nm = 'Кол*'"_s, {1}},
        {"not of Null stays unknown", u"NOT (Qnt = 5)"_s, {1, 3, 5}},
        {"unknown OR true", u"Qnt = 5 OR ID = 4"_s, {2, 4}},
        {"Null never compares", u"Qnt <> 3"_s, {2, 3, 5}},
        {"compared with Null", u"Qnt = NULL"_s, {}},
        {"is null", u"Nm IS NULL"_s, {4}},
        {"is not null", u"Nm IS NOT NULL AND Flg = 1"_s, {1, 3}},
        {"Boolean against a number", u"Flg = 1"_s, {1, 3}},
        {"or with parentheses", u"(Qnt < 4 OR Qnt > 9) AND Flg = True"_s, {1, 3}},
        {"money against a decimal", u"Amt > 10.4 AND Amt < 21"_s, {1, 2}},
        {"negative number", u"Qnt > -1 AND ID <> 5"_s, {1, 2, 3}},
        {"quote doubled", u"Nm <> 'O''Neil'"_s, {1, 2, 3, 5}},
    };
    // Filtering is on before the loop, so each SetFilter takes effect at once.
    t.SetFiltered(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.SetFilter(c.filter);
        EXPECT_EQ(ids(), c.want);
    }
    // With case ignored, = still compares whole texts, so 'кольцо' matches row 1 but not кольцо
    // малое.
    t.SetFilterCaseInsensitive(true);
    t.SetFilter(u"Nm = 'кольцо'"_s);
    EXPECT_EQ(ids(), (QList<int>{1}));
    // A dangling operator and an unknown field name both throw when set.
    EXPECT_THROW(t.SetFilter(u"Qnt >"_s), dbc::DbError);
    EXPECT_THROW(t.SetFilter(u"Nope = 1"_s), dbc::DbError);
    EXPECT_EQ(t.Filter(), u"Nm = 'кольцо'"_s); // a bad text leaves the filter as it was
}

TEST_F(Rows, FilterHandlerAndTextTogetherAndRestoredAfterwards)
{
    t.SetFilter(u"Qnt > 1"_s);
    t.SetFiltered(true);
    // Row 4's Null Qnt fails Qnt > 1.
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 5}));

    // A popup installs its own filter and puts everything back when it closes.
    const auto savedHandler = t.OnFilterRecord;
    const QString savedText = t.Filter();
    const bool savedFiltered = t.Filtered();
    QString search = u"С"_s;
    // The handler reads search by reference, so a changed search takes effect only when Refilter
    // runs the handler over the rows again.
    t.OnFilterRecord = [&](TDataSet &ds, bool &accept) {
        accept = ds.FieldByName(u"Nm"_s).AsString().startsWith(search, Qt::CaseInsensitive);
    };
    // The text is cleared so the handler alone decides; Filtered stays on from before.
    t.SetFilter(QString());
    t.Refilter();
    // Only Серьги starts with С; row 4's Null name does not match.
    EXPECT_EQ(ids(), (QList<int>{3}));
    search = u"к"_s;
    t.Refilter();
    // Case is ignored, so both Кольцо and кольцо малое match.
    EXPECT_EQ(ids(), (QList<int>{1, 2}));
    t.OnFilterRecord = savedHandler;
    t.SetFilter(savedText);
    t.SetFiltered(savedFiltered);
    EXPECT_TRUE(t.OnFilterRecord == savedHandler);
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 5}));
    t.SetFiltered(false);
    // With filtering off neither the text nor the handler applies, and all five rows count.
    EXPECT_EQ(t.FetchAllAndCount(), 5);
}

TEST_F(Rows, SortsRussianTextsAndSeveralFields)
{
    // Last makes ID 5 current before sorting, so the check below shows the sort keeps the current
    // record.
    t.Last();
    t.SetSortedFields(u"Nm"_s);
    EXPECT_EQ(ids(), (QList<int>{4, 5, 1, 2, 3}));    // Null first; Ё (right after Е) before К and С
    EXPECT_EQ(t.FieldByName(u"ID"_s).AsInteger(), 5); // the current row stays current
    EXPECT_EQ(t.SortedFields(), u"Nm"_s);

    TMemTable words(u"w"_s);
    words.AddField(u"W"_s, TFieldType::ftString);
    words.CreateDataSet();
    // Mixed-case words sort as one alphabet regardless of case, Latin before Cyrillic, and ё after
    // every Е word but before ж.
    for (const QString &w : {u"жук"_s, u"ёж"_s, u"Ель"_s, u"Яблоко"_s, u"арбуз"_s, u"Ежевика"_s, u"apple"_s})
        words.AppendRecord({w});
    words.SetIndexFieldNames(u"W"_s);
    QStringList got;
    for (words.First(); !words.Eof(); words.Next())
        got.append(words.FieldByName(u"W"_s).AsString());
    EXPECT_EQ(got, (QStringList{u"apple"_s, u"арбуз"_s, u"Ежевика"_s, u"Ель"_s, u"ёж"_s, u"жук"_s, u"Яблоко"_s}));

    // Traced: row 3 has the latest date; rows 1 and 5 tie on 5 March and Nm puts Ёлочка (5) before
    // Кольцо (1); row 2 has the earliest date.
    t.SetSortedFields(u"Dt DESC;Nm"_s);
    EXPECT_EQ(ids(), (QList<int>{3, 5, 1, 2, 4})); // Null last when descending
    t.SetSortedFields(u"Amt DESC"_s);
    // Amounts 99.99, 20, 10.5 and 0, then the Null amount.
    EXPECT_EQ(ids(), (QList<int>{5, 2, 1, 3, 4}));
    t.SetSortedFields(QString());
    // An empty sort text returns to the order the rows were appended in.
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_THROW(t.SetSortedFields(u"Nope"_s), dbc::DbError);

    // A posted change takes its place in the order.
    t.SetSortedFields(u"Qnt"_s);
    t.Locate(u"ID"_s, 1);
    t.Edit();
    t.FieldByName(u"Qnt"_s).SetAsInteger(50);
    t.Post();
    EXPECT_EQ(ids(), (QList<int>{4, 2, 5, 3, 1}));
    EXPECT_EQ(t.RecNo(), 5);
}

TEST_F(Rows, LocateOnOneOrSeveralFields)
{
    struct Case
    {
        const char *name;
        QString fields;
        QVariant values;
        dataset::TLocateOptions options;
        int want; // 0: not found
    };
    // Values are compared by field type: the text 7 finds Qnt 7, the number 20.0 finds the money
    // 20, and an invalid value finds row 4's Null name.
    const Case cases[] = {
        {"integer", u"ID"_s, 3, {}, 3},
        {"integer as text", u"Qnt"_s, u"7"_s, {}, 5},
        {"text exact", u"Nm"_s, u"Серьги"_s, {}, 3},
        {"text other case not found", u"Nm"_s, u"серьги"_s, {}, 0},
        {"text case-insensitive", u"Nm"_s, u"серьги"_s, TLocateOption::loCaseInsensitive, 3},
        {"Ё case-insensitive", u"Nm"_s, u"ёлочка"_s, TLocateOption::loCaseInsensitive, 5},
        {"partial", u"Nm"_s, u"Кол"_s, TLocateOption::loPartialKey, 1},
        {"partial and case", u"Nm"_s, u"кольцо м"_s,
         dataset::TLocateOptions(TLocateOption::loPartialKey) | TLocateOption::loCaseInsensitive, 2},
        {"two fields of mixed types", u"Nm;Qnt"_s, QVariantList{u"кольцо малое"_s, 5}, {}, 2},
        {"date and Boolean", u"Dt;Flg"_s, QVariantList{QDateTime(QDate(2024, 3, 5), QTime(0, 0)), false}, {}, 5},
        {"money", u"Amt"_s, 20.0, {}, 2},
        {"Null", u"Nm"_s, QVariant(), {}, 4},
        {"absent", u"ID"_s, 42, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from row 2, so a failed Locate can be seen to leave the current row at
        // ID 2.
        t.First();
        t.Next();
        EXPECT_EQ(t.Locate(c.fields, c.values, c.options), c.want != 0);
        EXPECT_EQ(t.FieldByName(u"ID"_s).AsInteger(), c.want != 0 ? c.want : 2);
    }
    // Lookup returns the result field's value, or a list in the given order when several fields
    // are named.
    EXPECT_EQ(t.Lookup(u"ID"_s, 3, u"Nm"_s), QVariant(u"Серьги"_s));
    EXPECT_EQ(t.Lookup(u"Nm"_s, u"Серьги"_s, u"ID;Qnt"_s), QVariant(QVariantList{3, 10}));
    EXPECT_EQ(t.FieldByName(u"ID"_s).AsInteger(), 2); // Lookup does not move
}

TEST_F(Rows, BookmarksSurviveScrollFilterAndSort)
{
    t.Locate(u"ID"_s, 3);
    const auto b3 = t.GetBookmark();
    t.First();
    const auto b1 = t.GetBookmark();
    // Bookmarks compare by position in the current order: -1 while row 1 comes first.
    EXPECT_EQ(t.CompareBookmarks(b1, b3), -1);
    EXPECT_EQ(t.CompareBookmarks(b3, b3), 0);
    t.SetSortedFields(u"Qnt DESC"_s);
    // With Qnt descending, row 3 (10) precedes row 1 (3), so the same pair now compares as 1.
    EXPECT_EQ(t.CompareBookmarks(b1, b3), 1);
    t.GotoBookmark(b3);
    EXPECT_EQ(t.FieldByName(u"ID"_s).AsInteger(), 3);

    t.SetFilter(u"ID <> 3"_s);
    t.SetFiltered(true);
    // A bookmark to a row hidden by the filter is invalid and going to it throws; lifting the
    // filter makes it valid again.
    EXPECT_FALSE(t.BookmarkValid(b3));
    EXPECT_THROW(t.GotoBookmark(b3), dbc::DbError);
    t.SetFiltered(false);
    EXPECT_TRUE(t.BookmarkValid(b3));
    t.GotoBookmark(b3);
    // Deleting the row invalidates its bookmark, and an empty bookmark is not valid either.
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(b3));
    EXPECT_FALSE(t.BookmarkValid({}));
}

TEST(FieldText, DefaultDateTextsFollowTheValueAndTheSettings)
{
    // The texts of the default pattern are kept by moment and offset; a change of the settings makes them anew.
    const dataset::TFormatSettings saved = dataset::formatSettings();
    dataset::TFormatSettings fs;
    // The slash in ShortDateFormat stands for the date separator, so '.' gives 05.03.2024 and '-'
    // later gives 05-03-2024.
    fs.ShortDateFormat = u"dd/mm/yyyy"_s;
    fs.DateSeparator = u'.';
    dataset::setFormatSettings(fs);
    const int hour = 3600;
    const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0), Qt::OffsetFromUTC, 3 * hour);
    // sameMoment is the same instant as midnight but at offset +2, so its text is 23:00 on the
    // previous day: the text follows the offset, not only the instant.
    const QDateTime sameMoment(QDate(2024, 3, 4), QTime(23, 0), Qt::OffsetFromUTC, 2 * hour);
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7), Qt::OffsetFromUTC, 3 * hour);
    const QDateTime local(QDate(2024, 3, 5), QTime(0, 0));
    // Midnight shows the date alone; any other time adds hh:nn:ss.
    for (int pass = 0; pass < 2; ++pass) { // made, then kept
        EXPECT_EQ(dataset::formatDateTime({}, midnight), u"05.03.2024"_s);
        EXPECT_EQ(dataset::formatDateTime({}, sameMoment), u"04.03.2024 23:00:00"_s);
        EXPECT_EQ(dataset::formatDateTime({}, afternoon), u"05.03.2024 14:07:00"_s);
        EXPECT_EQ(dataset::formatDateTime({}, local), u"05.03.2024"_s);
    }
    // A changed separator must give new texts, not those kept from the passes above.
    fs.DateSeparator = u'-';
    dataset::setFormatSettings(fs);
    EXPECT_EQ(dataset::formatDateTime({}, midnight), u"05-03-2024"_s);
    EXPECT_EQ(dataset::formatDateTime({}, afternoon), u"05-03-2024 14:07:00"_s);
    dataset::setFormatSettings(saved);
}

TEST(FieldText, DisplayAndEditFormats)
{
    // Comma decimals and space grouping are used by every case below.
    dataset::TFormatSettings fs;
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u' ';
    dataset::setFormatSettings(fs);

    TMemTable t(u"t"_s);
    struct Case
    {
        const char *name;
        TFieldType type;
        QString format;
        QVariant value;
        QString display;
        QString edit;
    };
    // A leading comma turns on grouping: 1234.5 under ,#0.00 shows 1 234,50, while the edit text
    // is the bare value with the decimal comma. In 0.00;(0.00);'zero' the second section serves
    // negatives, so -3.5 shows (3,50) with no minus. Money counts ten-thousandths: raw 12345678 is
    // 1234,5678 as edit text and 1 234,57 by default; raw 1250 is 0,125, which rounds half to even
    // to 0,12.
    const Case cases[] = {
        {"grouped two decimals", TFieldType::ftFloat, u",#0.00"_s, 1234.5, u"1 234,50"_s, u"1234,5"_s},
        {"three decimals", TFieldType::ftFloat, u",#0.000"_s, 0.5, u"0,500"_s, u"0,5"_s},
        {"negative", TFieldType::ftFloat, u"#0.00"_s, -2.25, u"-2,25"_s, u"-2,25"_s},
        {"rounded to zero has no sign", TFieldType::ftFloat, u"0.0"_s, -0.01, u"0,0"_s, u"-0,01"_s},
        {"optional decimals", TFieldType::ftFloat, u"#,##0.##"_s, 1234567.0, u"1 234 567"_s, u"1234567"_s},
        {"sections", TFieldType::ftFloat, u"0.00;(0.00);'zero'"_s, -3.5, u"(3,50)"_s, u"-3,5"_s},
        {"money default", TFieldType::ftCurrency, QString(), QVariant::fromValue(Money::fromRaw(12345678)),
         u"1 234,57"_s, u"1234,5678"_s},
        {"money as 2 decimals, half to even", TFieldType::ftCurrency, u",#0.00"_s,
         QVariant::fromValue(Money::fromRaw(1250)), u"0,12"_s, u"0,125"_s},
        {"integer grouped", TFieldType::ftInteger, u",#0"_s, 1234567, u"1 234 567"_s, u"1234567"_s},
        {"date and time", TFieldType::ftDateTime, u"dd.mm.yyyy hh:nn"_s, QDateTime(QDate(2024, 3, 5), QTime(14, 7)),
         u"05.03.2024 14:07"_s, u"05.03.2024 14:07:00"_s},
        {"date default", TFieldType::ftDateTime, QString(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)), u"05.03.2024"_s,
         u"05.03.2024"_s},
        {"short parts, minutes after hours, quoted text", TFieldType::ftDateTime, u"d/m/yy h:m:s.zzz 'в' \"ч\" hh:mm"_s,
         QDateTime(QDate(2024, 3, 5), QTime(9, 7, 4, 6)), u"5.3.24 9:7:4.006 в ч 09:07"_s, u"05.03.2024 09:07:04"_s},
        {"unclosed quote, month after a date letter", TFieldType::ftDateTime, u"YYYY-MM-DD 'rest"_s,
         QDateTime(QDate(2024, 11, 25), QTime(0, 0)), u"2024-11-25 rest"_s, u"25.11.2024"_s},
        {"Boolean", TFieldType::ftBoolean, QString(), true, u"True"_s, u"True"_s},
        {"Null", TFieldType::ftFloat, u",#0.00"_s, QVariant(), QString(), QString()},
    };
    // Each case gets its own field named after it, so all cases fit in the one appended record.
    for (const Case &c : cases)
        t.AddField(QString::fromLatin1(c.name), c.type).SetDisplayFormat(c.format);
    t.CreateDataSet();
    t.Append();
    for (const Case &c : cases)
        t.FieldByName(QString::fromLatin1(c.name)).SetValue(c.value);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto &f = t.FieldByName(QString::fromLatin1(c.name));
        // For dates, nn and an mm after an hour are minutes, an m after a day is the month, quoted
        // text is copied, and an unclosed quote copies the rest; the edit text drops the time only
        // at midnight.
        EXPECT_EQ(f.DisplayText(), c.display);
        EXPECT_EQ(f.Text(), c.edit);
    }
}

TEST(FieldText, TextInputAndConversions)
{
    dataset::TFormatSettings fs;
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u' ';
    dataset::setFormatSettings(fs);
    TMemTable t(u"t"_s);
    auto &n = t.AddField(u"N"_s, TFieldType::ftInteger);
    auto &d = t.AddField(u"D"_s, TFieldType::ftFloat);
    auto &m = t.AddField(u"M"_s, TFieldType::ftCurrency);
    auto &s = t.AddField(u"S"_s, TFieldType::ftString, 5);
    auto &b = t.AddField(u"B"_s, TFieldType::ftBoolean);
    auto &dt = t.AddField(u"Dt"_s, TFieldType::ftDateTime);
    b.SetDisplayValues(u"Да;Нет"_s);
    t.CreateDataSet();
    t.Append();
    // Spaces around and between digit groups are dropped before parsing.
    n.SetText(u" 1 234 "_s);
    EXPECT_EQ(n.AsInteger(), 1234);
    d.SetText(u"1 234,5"_s);
    EXPECT_DOUBLE_EQ(d.AsFloat(), 1234.5);
    // A point is also read as the decimal mark, although the settings use a comma.
    d.SetText(u"0.25"_s);
    EXPECT_DOUBLE_EQ(d.AsFloat(), 0.25);
    // Money is held in ten-thousandths, so 10,015 is raw 100150.
    m.SetText(u"10,015"_s);
    EXPECT_EQ(m.AsCurrency(), Money::fromRaw(100150));
    EXPECT_EQ(m.Value().toDouble(), 10.015); // money converts through QVariant
    // A string field of size 5 keeps the first five characters.
    s.SetText(u"слишком длинный"_s);
    EXPECT_EQ(s.AsString(), u"слишк"_s);
    // With display values Да;Нет the first text reads as true and is also what DisplayText shows.
    b.SetText(u"Да"_s);
    EXPECT_TRUE(b.AsBoolean());
    EXPECT_EQ(b.DisplayText(), u"Да"_s);
    // The two-digit year 24 is read as 2024.
    dt.SetText(u"05.03.24 10:30"_s);
    EXPECT_EQ(dt.AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    // Empty text makes the field Null, and AsInteger then reads 0.
    n.SetText(QString());
    EXPECT_TRUE(n.IsNull());
    EXPECT_EQ(n.AsInteger(), 0);
    try {
        n.SetText(u"abc"_s);
        FAIL() << "accepted";
    } catch (const dbc::DbError &e) {
        EXPECT_EQ(e.message(), u"'abc' is not a valid integer value"_s);
    }
    // A number money cannot hold says so rather than calling the number invalid.
    try {
        // The limit in the message is the largest 64-bit raw value at four decimal places.
        m.SetText(u"1000000000000000"_s);
        FAIL() << "accepted";
    } catch (const dbc::DbError &e) {
        EXPECT_EQ(e.message(),
                  u"Сумма 1000000000000000 вне допустимого диапазона: по модулю не более 922 337 203 685 477,5807."_s);
    }
    // An impossible date such as 31 February throws instead of rolling over.
    EXPECT_THROW(dt.SetText(u"31.02.2024"_s), dbc::DbError);

    // The handler sets both texts; display tells DisplayText (true) apart from Text (false).
    n.OnGetText = [](dataset::TField &f, QString &text, bool display) {
        text = display ? u"#"_s + QString::number(f.AsInteger()) : QString::number(f.AsInteger());
    };
    n.SetAsInteger(7);
    EXPECT_EQ(n.DisplayText(), u"#7"_s);
    EXPECT_EQ(n.Text(), u"7"_s);
    // Throwing from OnValidate rejects the value, and the field keeps 7.
    n.OnValidate = [](dataset::TField &f) {
        if (f.AsInteger() < 0)
            throw dbc::DbError(u"negative"_s);
    };
    EXPECT_THROW(n.SetAsInteger(-1), dbc::DbError);
    EXPECT_EQ(n.AsInteger(), 7); // rejected value not kept
}
