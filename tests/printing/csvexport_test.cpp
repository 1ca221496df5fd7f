/*
 * Checks the CSV export of two reports, and the helpers beneath it, against exact bytes.
 * CsvExportTest fills the database through the fixture's db helpers before dm.OpenDB() is called.
 * It fixes the clock so that the output file name is known in advance, then runs rdm->ShowRpt with
 * a condition from march(). Each test reads the written file back through bytes() and compares it
 * with kBom, a header and rows built by hand. The fake message boxes and shell record what the
 * user was asked and which file was opened; the answer queued in gui.boxes decides whether the
 * file goes to the shell. The free tests pin down CsvValue's quoting and formula guard, how
 * CsvBytes joins lines and the text FldToCsv gives for each field type.
 */
#include "printing/csvexport.h"
#include "rdmfixture.h"

#include "core/frmwait.h"
#include "platform/dataset/memtable.h"
#include "support/busywatch.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Passed as the second argument to db.material for the one material line in receipts().
constexpr int kMetals = 1;
// Expected at the front of every exported file and of every CsvBytes result, even an empty one.
const QByteArray kBom("\xEF\xBB\xBF");
// Header of report riRpt6: semicolons between the columns and a CR LF ending, like each data row,
// compared as UTF-8 bytes.
const QByteArray kHeader6 = u"Дата квит.;№ квит.;Клиент;Тел.;Услуга;Примечание;Стоимость работ;Получено денег(работы);"
                            "Выдано денег (работы);Получено денег(материалы);Выдано денег (материалы)\r\n"_s.toUtf8();
// Header of riRpt7: the money line's date and its four amount columns come first, then the item's
// first six columns from kHeader6, without the work cost and the money sums.
const QByteArray kHeader7 = u"Дата;Получено денег(работы);Выдано денег (работы);Получено денег(материалы);"
                            "Выдано денег (материалы);Дата квит.;№ квит.;Клиент;Тел.;Услуга;Примечание\r\n"_s.toUtf8();

} // namespace

// Fixture giving each test a clock fixed in SetUp, a period condition, and the path and bytes of
// the file a report writes.
class CsvExportTest : public RdmFixture
{
protected:
    void SetUp() override
    {
        RdmFixture::SetUp();
        // The export names its file from this clock, down to the second, so this time must match
        // the stamp hard-coded in outFile().
        gui.clock.setNow(QDateTime(QDate(2026, 3, 13), QTime(9, 5, 7)));
    }

    // Condition for the given report item over the whole period from FDt to LDt; rows dated after
    // LDt, such as the last cash line and item 000003 in receipts(), fall outside it.
    TRptCnd march(int item) const
    {
        TRptCnd c = cnd(item);
        c.FDt = QDate(2025, 3, 1);
        c.LDt = QDate(2025, 3, 31);
        return c;
    }
    QString outFile(int report) const
    {
        // The export writes into an Out folder beside the database, and the file name carries the
        // report number and the clock's time.
        return QDir(db.dir()).filePath(u"Out/gm_rpt%1_2026-03-13-09-05-07.csv"_s.arg(report));
    }
    QByteArray bytes(int report) const
    {
        QFile f(outFile(report));
        // A missing file yields a marker text rather than empty bytes, so an expectation of empty
        // output still fails when nothing was written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }
    /// A receipt with a two-line note, a client name holding ";", a phone a spreadsheet would run, money on its work
    /// and material lines.
    void receipts()
    {
        const int repair = db.insert(u"ServTp"_s, {{u"Nm"_s, u"Ремонт"_s}});
        // The client name holds both the separator and quotes, so the export must quote it and
        // double the inner quotes; the phone starts with a formula sign.
        const int r1 = db.item(
            ItemRow{.n = u"000001"_s, .clntNm = u"Петров; \"П.\""_s, .clntTel = u"+7 900"_s, .servTp = repair});
        // The note is set after insertion with CR LF inside; the output turns each of the two
        // characters into a space, giving "a  b".
        db.exec(u"UPDATE Dvc SET Nts = :n WHERE DvcID = :id"_s, {{u"n"_s, u"a\r\nb"_s}, {u"id"_s, r1}});
        // Work line: the raw price 1005000 is 100.5 units, since -202500 raw is written as -20,25;
        // with Qnt 2 the work cost column comes to 201.
        const int w = wrkLine(r1, db.work(u"Пайка"_s, u"Р-1"_s),
                              {{u"Prc"_s, Money::fromRaw(1005000)}, {u"Qnt"_s, 2.0}});
        // Material line; cash rows linked through TMCMv count towards the material money columns.
        const int m = matLine(r1, db.material(u"Золото"_s, kMetals), {{u"IBQnt"_s, 1.0}});
        // Money received on the work line: this 150, plus the 5 and the 7 below, gives the 162 of
        // report 6.
        cash(QDateTime(QDate(2025, 3, 3), QTime(10, 30)), Money::fromUnits(150), {{u"DvcWrk"_s, w}});
        // A negative amount counts as money paid out and is written as -20,25.
        cash(QDateTime(QDate(2025, 3, 3), QTime(11, 0)), Money::fromRaw(-202500), {{u"DvcWrk"_s, w}});
        // Raw 1000 and 2000 are written as 0,1 and 0,2; together with the 5 below they sum to
        // report 6's material receipts of 5,3.
        cash(QDateTime(QDate(2025, 3, 4), QTime(0, 0)), Money::fromRaw(1000), {{u"TMCMv"_s, m}});
        cash(QDateTime(QDate(2025, 3, 5), QTime(0, 0)), Money::fromRaw(2000), {{u"TMCMv"_s, m}});
        // Linked to both lines, so report 6 adds it to both the work and the material receipts,
        // while report 7 leaves it out because it is not tied to a single work or material.
        cash(QDateTime(QDate(2025, 3, 6), QTime(0, 0)), Money::fromUnits(5), {{u"TMCMv"_s, m}, {u"DvcWrk"_s, w}});
        // Appears neither as a line of report 7 nor in any sum of report 6.
        cash(QDateTime(QDate(2025, 3, 6), QTime(0, 0)), Money::fromUnits(6));                     // linked to nothing
        // Dated after the period, yet report 6 still counts it in the item's sums, which ignore
        // cash dates; report 7 drops it.
        cash(QDateTime(QDate(2025, 4, 1), QTime(0, 0)), Money::fromUnits(7), {{u"DvcWrk"_s, w}}); // after
        // An item with no client, service or money, which yields a row of empty columns that keeps
        // every separator.
        db.item(ItemRow{.dt = QDate(2025, 3, 4), .n = u"000002"_s});
        db.item(ItemRow{.dt = QDate(2025, 4, 1), .n = u"000003"_s}); // after the period
    }
    void cash(const QDateTime &dt, Money amt, std::vector<std::pair<QString, SqlArg>> links = {})
    {
        // Dt and Amt are appended to whatever links the caller passed, so a call without links
        // inserts a cash row tied to nothing.
        links.emplace_back(u"Dt"_s, dt);
        links.emplace_back(u"Amt"_s, amt);
        db.insert(u"Csh"_s, links);
    }
};

TEST_F(CsvExportTest, ReceiptsFileIsByteExactAndOffersToOpenIt)
{
    receipts();
    ASSERT_TRUE(dm.OpenDB());
    // Queued before the export, so the question asked after writing is answered Yes and the file
    // goes to the shell.
    gui.boxes.answer(gui::Button::Yes);
    rdm->ShowRpt(march(riRpt6));
    // The money columns sum every line of the item's works and materials, whatever its date.
    const QByteArray want =
        kBom + kHeader6
        + u"03.03.2025;000001;\"Петров; \"\"П.\"\"\";'+7 900;Ремонт;a  b;201;162;-20,25;5,3;\r\n"_s.toUtf8()
        + u"04.03.2025;000002;;;;;;;;;\r\n"_s.toUtf8();
    // Row one has the client quoted with doubled quotes, the phone with a leading apostrophe and
    // the note's CR LF as two spaces.
    EXPECT_EQ(bytes(6), want);
    // Exactly one box is shown: the question naming the file with native separators.
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(gui.boxes.shown()[0].text,
              u"Данные выгружены в файл %1.\nОткрыть файл сейчас?"_s.arg(QDir::toNativeSeparators(outFile(6))));
    // Answering Yes hands the shell the path exactly as outFile() builds it.
    EXPECT_EQ(gui.shell.paths(), QStringList{outFile(6)});
}

// A big period is read and written in parts with the messages processed between them (input dropped): the
// busy window appears once its delay has passed, while the export goes on; the file holds every row.
TEST_F(CsvExportTest, ABigExportShowsTheBusyWindowWhenDue)
{
    // Starting from one item, the loop below doubles the rows until the ids reach kItems.
    constexpr int kItems = 20000;
    db.item(ItemRow{.dt = QDate(2025, 3, 4), .n = u"1"_s});
    // Each pass copies every row whose id plus k stays within kItems, shifting the id and the
    // number by k: one row becomes 2, then 4, and the pass with k 16384 fills the ids up to 20000;
    // Dt is copied, so every row is in the period.
    for (int k = 1; k < kItems; k *= 2)
        db.exec(u"INSERT INTO Dvc (DvcID, RecTp, LSts, Dt, N) SELECT DvcID + %1, RecTp, LSts, Dt, Format(DvcID + %1) "
                u"FROM Dvc WHERE DvcID + %1 <= %2"_s.arg(k)
                    .arg(kItems));
    // The busy window the export should bring up once its delay has passed.
    TfrmWait wait;
    ASSERT_TRUE(dm.OpenDB());
    gui.boxes.answer(gui::Button::No);
    const test::BusyWhile busy = test::busyWindowWhile([&] { rdm->ShowRpt(march(riRpt6)); }, wait, gui.clock);
    EXPECT_TRUE(busy.shown) << "the export blocked the messages until it ended";
    EXPECT_TRUE(busy.inputDropped);
    // One CR LF for the header and one for each of the kItems rows.
    EXPECT_EQ(bytes(6).count("\r\n"), kItems + 1);
}

TEST_F(CsvExportTest, MoneyLinesFileTakesOnlyLinesOfOneWorkOrMaterial)
{
    receipts();
    ASSERT_TRUE(dm.OpenDB());
    // Answering No keeps the file away from the shell, which is checked at the end.
    gui.boxes.answer(gui::Button::No);
    rdm->ShowRpt(march(riRpt7));
    // The item's columns repeated after each money line; the leading semicolon closes the last
    // money column.
    const QString item = u";03.03.2025;000001;\"Петров; \"\"П.\"\"\";'+7 900;Ремонт;a  b\r\n"_s;
    // Four lines qualify. The 150 and -20,25 work lines have times other than midnight and keep
    // the time of day; the 0,1 and 0,2 material lines are written as a date only. The 5 linked to
    // both lines, the unlinked 6 and the 7 after the period are left out.
    const QByteArray want = kBom + kHeader7
                            + (u"03.03.2025 10:30:00;150;;;"_s + item + u"03.03.2025 11:00:00;;-20,25;;"_s + item
                               + u"04.03.2025;;;0,1;"_s + item + u"05.03.2025;;;0,2;"_s + item)
                                  .toUtf8();
    EXPECT_EQ(bytes(7), want);
    EXPECT_TRUE(gui.shell.paths().isEmpty());
}

TEST_F(CsvExportTest, EmptyPeriodWritesTheHeaderOnlyAndStillAsks)
{
    ASSERT_TRUE(dm.OpenDB());
    gui.boxes.answer(gui::Button::No);
    rdm->ShowRpt(march(riRpt6));
    // With no items in the period the file still holds kBom and the header.
    EXPECT_EQ(bytes(6), kBom + kHeader6);
    // The question about opening the file is asked even for an empty export.
    EXPECT_EQ(gui.boxes.shown().size(), 1u);
}

TEST_F(CsvExportTest, FolderThatCannotBeMadeIsReported)
{
    ASSERT_TRUE(dm.OpenDB());
    QFile blocker(QDir(db.dir()).filePath(u"Out"_s)); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // No answer is queued: the only box expected is the error, and no file reaches the shell.
    rdm->ShowRpt(march(riRpt7));
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(gui.boxes.shown()[0].kind, gui::BoxKind::Error);
    EXPECT_TRUE(gui.boxes.shown()[0].text.startsWith(u"Не удалось создать папку"_s))
        << gui.boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(gui.shell.paths().isEmpty());
}

TEST(CsvValue, QuotesOnlyWhatWouldBreakTheRow)
{
    struct Case
    {
        QString in, out;
    };
    // Only a semicolon, a quote, LF or CR forces quotes, and inner quotes are doubled; decimal
    // commas and Cyrillic text pass unchanged.
    const Case cases[] = {
        {u""_s, u""_s},
        {u"Иванов"_s, u"Иванов"_s},
        {u"12,5"_s, u"12,5"_s},
        {u"a;b"_s, u"\"a;b\""_s},
        {u"5\" кольцо"_s, u"\"5\"\" кольцо\""_s},
        {u"a\nb"_s, u"\"a\nb\""_s},
        {u"a\rb"_s, u"\"a\rb\""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CsvValue(c.in), c.out) << c.in.toStdString();
    // CsvBytes puts kBom first and ends each given line with CR LF, so an empty list gives kBom
    // alone.
    EXPECT_EQ(CsvBytes({}), kBom);
    EXPECT_EQ(CsvBytes({u"a"_s, u"b"_s}), kBom + "a\r\nb\r\n");
}

TEST(CsvValue, TextsASpreadsheetWouldRunAsFormulasStartWithAnApostrophe)
{
    struct Case
    {
        QString in, out;
    };
    // A text starting with =, @, +, - or a tab gets an apostrophe, unless the whole text reads as
    // a number. A leading CR also gets one, and the CR then still forces quotes around the result,
    // as a quote inside a formula does.
    const Case cases[] = {
        {u"=1+2"_s, u"'=1+2"_s},
        {u"@SUM(A1)"_s, u"'@SUM(A1)"_s},
        {u"-2+3"_s, u"'-2+3"_s},
        {u"+7 900"_s, u"'+7 900"_s},
        {u"\tx"_s, u"'\tx"_s},
        {u"\r=1"_s, u"\"'\r=1\""_s},
        {u"=HYPERLINK(\"x\";1)"_s, u"\"'=HYPERLINK(\"\"x\"\";1)\""_s},
        {u"-"_s, u"'-"_s},
        {u"-e5"_s, u"'-e5"_s},
        // Numbers stay numbers, and a formula sign later in a text is harmless.
        {u"-20,25"_s, u"-20,25"_s},
        {u"+5"_s, u"+5"_s},
        {u"-0.5"_s, u"-0.5"_s},
        {u"-1,5E-5"_s, u"-1,5E-5"_s},
        {u"-,5"_s, u"-,5"_s},
        {u"1+2"_s, u"1+2"_s},
        {u"a=b"_s, u"a=b"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CsvValue(c.in), c.out) << c.in.toStdString();
}

TEST(FldToCsv, WritesEachTypeInItsPlainForm)
{
    // A memory table with one field of each type under test; each case appends a record and reads
    // all five fields back.
    dataset::TMemTable t;
    t.AddField(u"F"_s, dataset::TFieldType::ftFloat);
    t.AddField(u"C"_s, dataset::TFieldType::ftCurrency);
    t.AddField(u"D"_s, dataset::TFieldType::ftDateTime);
    t.AddField(u"M"_s, dataset::TFieldType::ftMemo);
    t.AddField(u"S"_s, dataset::TFieldType::ftString, 50);
    t.CreateDataSet();
    struct Case
    {
        const char *name;
        QVariantList row;
        QStringList want;
    };
    // A float is written with fifteen significant digits and a decimal comma, so 0.1 + 0.2 becomes
    // 0,3, and large values get no grouping. Currency comes out as -20,25 and a midnight time as
    // the date alone. A memo turns each CR and LF into a space, while a string field keeps its LF;
    // a null of any type is empty.
    const Case cases[] = {
        {"fifteen digits, not the shortest round trip",
         {0.1 + 0.2, QVariant::fromValue(Money::fromRaw(-202500)), QDateTime(QDate(2025, 3, 3), QTime(0, 0)),
          u"a\r\nb"_s, u"x\ny"_s},
         {u"0,3"_s, u"-20,25"_s, u"03.03.2025"_s, u"a  b"_s, u"x\ny"_s}},
        {"no grouping, time when not midnight",
         {1234567.5, QVariant::fromValue(Money::fromUnits(1000000)), QDateTime(QDate(2025, 3, 3), QTime(10, 30)),
          u"\n\r"_s, u"ok"_s},
         {u"1234567,5"_s, u"1000000"_s, u"03.03.2025 10:30:00"_s, u"  "_s, u"ok"_s}},
        {"null is empty",
         {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {u""_s, u""_s, u""_s, u""_s, u""_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        t.AppendRecord(c.row);
        QStringList got;
        for (const char *f : {"F", "C", "D", "M", "S"})
            got << FldToCsv(t.FieldByName(QLatin1String(f)));
        EXPECT_EQ(got, c.want);
    }
}
