/*
 * Exercises the workbook reader end to end. Each fixture test builds a book with the test writer,
 * saves it into a temporary directory and reads it back with Sheet::read, sometimes under Limits,
 * then checks typed cells, sheet sizes and XlsxError texts. Raw parts put hand-written XML in
 * place of a sheet or the shared-string table, so truncated, oversized or partly broken input
 * reaches the reader. The plainDecimal cases are pure string checks that need no file.
 */
#include "platform/xlsx/xlsxreader.h"
#include "support/xlsxwriter.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using xlsx::CellType;
using xlsx::Sheet;
using xlsx::XlsxError;

namespace {

// Every test gets a fresh QTemporaryDir, so the fixed file names used below never meet files left
// by another test.
class XlsxReader : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // EXPECT_TRUE is used because gtest's ASSERT macros only work in functions returning void; a
    // failed save therefore still goes on to Sheet::read, whose error then shows. Default Limits
    // are the reader's own defaults, and each call overwrites the same book.xlsx.
    Sheet write(const test::XlsxWriter &book, const xlsx::Limits &limits = {})
    {
        const QString file = path(QStringLiteral("book.xlsx"));
        EXPECT_TRUE(book.save(file));
        return Sheet::read(file, limits);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(XlsxReader, CellsComeBackTyped)
{
    test::XlsxWriter book;
    book.set(1, 1, QStringLiteral("TOVAR"));
    book.set(1, 2, 12.5);
    book.set(2, 1, true);
    // Markup characters and Cyrillic must survive escaping on write and unescaping on read; column
    // 28 lies past Z, so its reference takes two letters (AB, since AA is 27).
    book.set(3, 28, QStringLiteral("Кольцо <с> камнем & \"вставкой\""));
    // An inline string lives in the cell itself rather than in the shared table, so the reader
    // must handle both kinds.
    book.sheet().inlineTexts.insert({4, 2}, QStringLiteral("в строке"));
    const Sheet sheet = write(book);

    EXPECT_EQ(sheet.cell(1, 1).type, CellType::Text);
    EXPECT_EQ(sheet.cell(1, 1).text(), QStringLiteral("TOVAR"));
    EXPECT_EQ(sheet.cell(1, 2).type, CellType::Number);
    EXPECT_DOUBLE_EQ(sheet.cell(1, 2).number, 12.5);
    EXPECT_EQ(sheet.cell(2, 1).type, CellType::Boolean);
    // A boolean keeps its own type yet still counts as numeric.
    EXPECT_TRUE(sheet.cell(2, 1).isNumeric());
    EXPECT_EQ(sheet.cell(3, 28).text(), QStringLiteral("Кольцо <с> камнем & \"вставкой\""));
    EXPECT_EQ(sheet.cell(4, 2).text(), QStringLiteral("в строке"));
    EXPECT_TRUE(sheet.cell(2, 2).isEmpty());
    // Reading far outside the filled area yields an empty cell rather than an error.
    EXPECT_TRUE(sheet.cell(200, 200).isEmpty());
    // The sizes come from the furthest filled cell, row 4 and column 28, not from the number of
    // filled cells.
    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.columnCount(), 28);
}

TEST_F(XlsxReader, ReadsTheActiveSheet)
{
    test::XlsxWriter book;
    book.set(1, 1, QStringLiteral("first"), 0);
    book.set(1, 1, QStringLiteral("second"), 1);
    // The reader follows the active tab rather than taking the first sheet; the name checked is
    // the one the writer gives the second tab.
    book.activeTab = 1;
    const Sheet sheet = write(book);
    EXPECT_EQ(sheet.name(), QStringLiteral("Лист2"));
    EXPECT_EQ(sheet.cell(1, 1).text(), QStringLiteral("second"));
}

TEST_F(XlsxReader, LongNumbersKeepEveryDigit)
{
    test::XlsxWriter book;
    // The same value as plain digits, in exponent form and as a text cell must all read back as
    // the same 16 plain digits, with no exponent and no digits lost.
    book.sheet().numberLiterals.insert({1, 1}, QStringLiteral("6430000000000001"));
    book.sheet().numberLiterals.insert({2, 1}, QStringLiteral("6.430000000000001E+15"));
    book.set(3, 1, QStringLiteral("6430000000000001"));
    const Sheet sheet = write(book);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(sheet.cell(row, 1).text(), QStringLiteral("6430000000000001")) << "row " << row;
}

TEST(XlsxPlainDecimal, WritesNumbersInShortestPlainDigits)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the expected output only comes
    // out if it is built from the digits rather than through a double. Input that is not a finite
    // plain decimal (a huge exponent, letters, an exponent with no mantissa, a lone dot, two dots)
    // comes back unchanged, and -0.0 loses its sign.
    const std::pair<const char *, const char *> cases[] = {
        {"6.43E+15", "6430000000000000"},
        {"1.5e-3", "0.0015"},
        {"-2.50E1", "-25"},
        {"12", "12"},
        {"0.1", "0.1"},
        {"1E+9999", "1E+9999"},
        {"abc", "abc"},
        {"E5", "E5"},
        // Without an exponent: a whole number loses its ".0", a decimal its trailing zeros, digit by digit.
        {"6431234567890123.0", "6431234567890123"},
        {"17.50", "17.5"},
        {"-0.0", "0"},
        {"007.10", "7.1"},
        {"9007199254740993", "9007199254740993"},
        {".", "."},
        {"1.2.3", "1.2.3"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(xlsx::plainDecimal(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// A file that cannot be opened is named in Russian, not in the system's words.
TEST_F(XlsxReader, FilesThatCannotBeOpenedAreReportedInRussian)
{
    // Each case pairs a path with its expected message; the message for an absent file carries the
    // full path.
    const struct
    {
        QString path;
        QString text;
    } cases[] = {
        {QString(), QStringLiteral("Не указано имя файла.")},
        {path(QStringLiteral("missing.xlsx")),
         QStringLiteral("Файл %1 не найден.").arg(path(QStringLiteral("missing.xlsx")))},
    };
    for (const auto &c : cases) {
        try {
            Sheet::read(c.path);
            // Reaching this line means nothing was thrown; the path printed tells which case
            // passed wrongly.
            ADD_FAILURE() << c.path.toStdString();
        } catch (const XlsxError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.text);
        }
    }
}

TEST_F(XlsxReader, DamagedFilesGiveErrors)
{
    // Not a zip at all.
    QFile text(path(QStringLiteral("text.xlsx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("TOVAR;SH_KOD;TIP\n");
    text.close();
    EXPECT_THROW(Sheet::read(text.fileName()), XlsxError);

    // A zip cut short.
    test::XlsxWriter book;
    book.set(1, 1, QStringLiteral("TOVAR"));
    ASSERT_TRUE(book.save(path(QStringLiteral("good.xlsx"))));
    QFile good(path(QStringLiteral("good.xlsx")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    // Keeping only the first half drops the end of the zip, where the archive keeps its central
    // directory, so the archive cannot be listed. Reading from a QBuffer also covers the QIODevice
    // overload of Sheet::read.
    QByteArray cut = bytes.left(bytes.size() / 2);
    QBuffer cutBuffer(&cut);
    cutBuffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(Sheet::read(&cutBuffer), XlsxError);

    // A zip without a workbook; a sheet of broken XML; a shared string index out of range.
    EXPECT_TRUE(test::XlsxWriter::writeZip(path(QStringLiteral("empty.xlsx")), {{QStringLiteral("a.txt"), "a"}}));
    EXPECT_THROW(Sheet::read(path(QStringLiteral("empty.xlsx"))), XlsxError);
    test::XlsxWriter broken;
    broken.set(1, 1, 1.0);
    // The sheet XML stops inside a cell tag, so parsing fails partway through the document.
    broken.rawParts.insert(QStringLiteral("xl/worksheets/sheet1.xml"),
                           "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"");
    EXPECT_THROW(write(broken), XlsxError);
    // A shared-string reference beyond the table, or not a number, is named as such, not as a row number.
    for (const char *index : {"7", "x"}) {
        test::XlsxWriter badIndex;
        badIndex.set(1, 1, 1.0);
        badIndex.rawParts.insert(QStringLiteral("xl/worksheets/sheet1.xml"),
                                 QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>") + index
                                     + "</v></c></row></sheetData></worksheet>");
        try {
            write(badIndex);
            ADD_FAILURE() << "index " << index << " was read";
        } catch (const XlsxError &e) {
            // The book holds no text cell, so index 7 points past the shared strings; the message
            // quotes the index exactly as written, including the non-numeric "x".
            EXPECT_EQ(e.text(), QStringLiteral("Неверная ссылка на текст %1 из таблицы общих строк книги.").arg(index));
        }
    }
    test::XlsxWriter badRef;
    badRef.set(1, 1, 1.0);
    badRef.rawParts.insert(
        QStringLiteral("xl/worksheets/sheet1.xml"),
        "<worksheet><sheetData><row r=\"1\"><c r=\"A99999999\"><v>1</v></c></row></sheetData></worksheet>");
    EXPECT_THROW(write(badRef), XlsxError);
}

TEST_F(XlsxReader, ZipBombIsRefused)
{
    // 24 MiB of one repeated cell inflate from a few dozen KiB; the part cap stops reading early.
    QByteArray huge = "<worksheet><sheetData><row r=\"1\">";
    // Thousands of copies of one cell compress to almost nothing, so the part is small inside the
    // zip and huge once inflated.
    const QByteArray cell = "<c r=\"A1\"><v>1</v></c>";
    huge.reserve(24 * 1024 * 1024 + 64);
    while (huge.size() < 24 * 1024 * 1024)
        huge += cell;
    test::XlsxWriter bomb;
    bomb.set(1, 1, 1.0);
    bomb.rawParts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), huge);
    // Clearing and squeezing releases this buffer's hold on the 24 MiB; the part in rawParts still
    // holds the data.
    huge.clear();
    huge.squeeze();
    xlsx::Limits limits;
    // A 4 MiB cap is a sixth of the 24 MiB part, so reading stops long before the part is fully
    // inflated. Only a fragment of the message is checked.
    limits.maxPartBytes = 4 * 1024 * 1024;
    try {
        write(bomb, limits);
        FAIL() << "the bomb was read";
    } catch (const XlsxError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("слишком велика"))) << e.what();
    }
}

TEST_F(XlsxReader, CellCapHolds)
{
    test::XlsxWriter book;
    for (int row = 1; row <= 20; ++row)
        book.set(row, 1, double(row));
    xlsx::Limits limits;
    // With 20 filled cells, a cap of 10 is refused and a cap of exactly 20 is accepted.
    limits.maxCells = 10;
    EXPECT_THROW(write(book, limits), XlsxError);
    limits.maxCells = 20;
    EXPECT_EQ(write(book, limits).rowCount(), 20);
}

TEST_F(XlsxReader, AWindowReadsNothingBeyondItsRowsAndColumns)
{
    // Row 1 holds the window's cells and one past its columns; from row 3 on the sheet is far over the
    // part cap, and after that broken; the shared strings past the ones used are broken too.
    QByteArray sheet = "<worksheet><sheetData>"
                       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.5</v></c>"
                       "<c r=\"C1\" t=\"s\"><v>5</v></c><c r=\"D1\"><v>not a number</v></c></row>"
                       "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row><row r=\"3\">";
    const QByteArray filler = "<c><v>1</v></c>";
    while (sheet.size() < 3 * 1024 * 1024)
        sheet += filler;
    sheet += "</row><row r=\"4\"><c r=\"A4\"><v>x</v></c>";
    test::XlsxWriter book;
    book.set(1, 1, 1.0);
    book.rawParts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    book.rawParts.insert(QStringLiteral("xl/sharedStrings.xml"),
                         "<sst><si><t>TOVAR</t></si><si><r><t>Коль</t></r><r><t>цо</t></r></si><si><t>unclosed");
    xlsx::Limits limits;
    limits.maxPartBytes = 1024 * 1024;
    // These limits give a 2 by 2 window. Reading must stop before row 3's oversized filler and row
    // 4's bad value, must skip C1 (shared index 5, which does not exist) and D1 (text in a number
    // cell), and must not parse the unclosed third shared string. A clean read shows that cells
    // outside the window are never interpreted.
    limits.readRows = 2;
    limits.readColumns = 2;
    const Sheet read = write(book, limits);
    EXPECT_EQ(read.cell(1, 1).text(), QStringLiteral("TOVAR"));
    EXPECT_DOUBLE_EQ(read.cell(1, 2).number, 2.5);
    // Shared string 1 is made of two rich-text runs, and the reader joins them into one text.
    EXPECT_EQ(read.cell(2, 1).text(), QStringLiteral("Кольцо"));
    EXPECT_TRUE(read.cell(1, 3).isEmpty());
    EXPECT_TRUE(read.cell(3, 1).isEmpty());
    EXPECT_EQ(read.rowCount(), 2);
    EXPECT_EQ(read.columnCount(), 2);

    // The whole sheet is refused as before.
    limits.readRows = 0;
    limits.readColumns = 0;
    EXPECT_THROW(write(book, limits), XlsxError);
}
