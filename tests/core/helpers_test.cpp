/*
 * Unit tests for small shared helpers: the TUsrPrm rights bitmap and its hex text, the even-length
 * padding of byte streams and their round trip through a blob field of an in-memory table, money
 * and quantity formatting under a Russian locale, and the folder layout set by AppPaths::init.
 * Each table-driven test loops over a case array under SCOPED_TRACE, so a failure names its case.
 * The formats test changes the shared defaultFormats() object and copies it back at the end, so
 * later tests see the settings they started with.
 */
#include "core/blobpad.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/usrprm.h"

#include "platform/dataset/memtable.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// TUsrPrm(1) holds a one-byte bitmap. FromHex keeps only as many leading pairs as the bitmap has
// bytes, so "011F" leaves 01 and drops 1F. A text of odd length or an empty text clears every bit
// instead of raising.
TEST(UsrPrm, HexRoundTripAndSizeIsKept)
{
    struct Case
    {
        const char *name;
        QString hex;
        QString want;
        bool bit4;
    };
    const Case cases[] = {
        {"all five rights", u"1F"_s, u"1F"_s, true},
        {"extra byte ignored", u"011F"_s, u"01"_s, false},
        {"odd length clears", u"1"_s, u"00"_s, false},
        {"empty clears", u""_s, u"00"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TUsrPrm p(1);
        // Starting from every bit set is what makes the clearing cases visible: without SetAll,
        // "00" would also be the untouched state.
        p.SetAll();
        p.FromHex(c.hex);
        EXPECT_EQ(p.ToHex(), c.want);
        // prmNoEdClnt is set by 1F but not by 01, so this bit tells the first case from the
        // truncated one.
        EXPECT_EQ(p.GetBitN(prmNoEdClnt), c.bit4);
    }
    // A pair that is not two hex digits raises, signs and blanks included.
    // Characters past ASCII whose low byte is a hex digit (U+0141, U+0661, U+FF21) are no digits either.
    for (const QString &bad : {u"ZZ"_s, u" 1"_s, u"+1"_s, u"-1"_s, u"1 "_s, u"0x"_s, u"１２"_s, u"0\u0141"_s,
                               u"\u06610"_s, u"\uFF21\uFF21"_s, u"0\uFFFF"_s}) {
        SCOPED_TRACE(bad.toStdString());
        TUsrPrm p(1);
        // Malformed pairs throw, unlike the odd-length and empty texts above, which clear
        // silently.
        EXPECT_THROW(p.FromHex(bad), std::invalid_argument);
    }
}

TEST(UsrPrm, BitsOutsideTheBitmapAreRefused)
{
    TUsrPrm p(1);
    // Bit 8 lies past a one-byte bitmap: SetBitN returns false and writes nothing, so the hex
    // stays 00.
    EXPECT_FALSE(p.SetBitN(8, true));
    EXPECT_FALSE(p.GetBitN(8));
    EXPECT_FALSE(p.GetBit(0, 8));
    EXPECT_EQ(p.ToHex(), u"00"_s);
    p.SetAll();
    // SetAdm after SetAll leaves only 01, so it replaces the whole bitmap rather than adding one
    // bit to it.
    p.SetAdm();
    EXPECT_EQ(p.ToHex(), u"01"_s);
}

TEST(BlobPad, PadsToEvenLengthAndUnpads)
{
    struct Case
    {
        const char *name;
        QByteArray in;
        QByteArray padded;
    };
    // The last pad byte holds the pad count: "abc" (3 bytes) gains one 0x01 to reach 4, and "abcd"
    // (4) gains two 0x02 to reach 6, because an even input still needs a pad byte to count. Empty
    // stays empty.
    const Case cases[] = {
        {"odd", QByteArray("abc"), QByteArray("abc\x01", 4)},
        {"even", QByteArray("abcd"), QByteArray("abcd\x02\x02", 6)},
        {"empty", QByteArray(), QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data = c.in;
        PadStrm(data);
        EXPECT_EQ(data, c.padded);
        UnpadStrm(data);
        EXPECT_EQ(data, c.in);
    }
    // Unpadded data that happens to end in 2 loses two bytes: the convention cannot tell.
    QByteArray raw("ab\x00\x02", 4);
    // The trailing 0x02 is read as a pad count, so two bytes go and "ab" is left.
    UnpadStrm(raw);
    EXPECT_EQ(raw, QByteArray("ab"));
}

// A blob field keeps the padded form; loading gives back the stream as saved, at position 0.
TEST(BlobPad, SaveAndLoadThroughABlobField)
{
    // A one-field in-memory table is enough for SaveBlob and LoadBlob to work on.
    dataset::TMemTable tb{u"tbFiles"_s};
    tb.AddField(u"Data"_s, dataset::TFieldType::ftBlob);
    tb.CreateDataSet();
    for (const QByteArray &content : {QByteArray("abc"), QByteArray("abcd"), QByteArray()}) {
        SCOPED_TRACE(content.toStdString());
        tb.Append();
        QBuffer source;
        source.setData(content);
        source.open(QIODevice::ReadOnly);
        // The source is left at position 1 (0 when empty) to show that SaveBlob stores the stream
        // from its start, not from where it stands.
        source.seek(std::min<qint64>(1, content.size())); // the whole stream is stored, wherever it stands
        SaveBlob(tb.FieldByName(u"Data"_s), source);
        // Posting must succeed before the field is read back, otherwise the comparisons below
        // would read an unposted record.
        ASSERT_TRUE(tb.Post());
        QByteArray padded = content;
        PadStrm(padded);
        // The field holds the padded bytes, e.g. "abc\x01" for "abc".
        EXPECT_EQ(tb.FieldByName(u"Data"_s).AsBytes(), padded);
        QBuffer target;
        target.open(QIODevice::ReadWrite);
        LoadBlob(tb.FieldByName(u"Data"_s), target);
        // LoadBlob strips the padding and rewinds the target, so a caller can read it at once.
        EXPECT_EQ(target.pos(), 0);
        EXPECT_EQ(target.readAll(), content);
    }
}

TEST(Formats, CurrencyAndQuantitiesInARussianLocale)
{
    // defaultFormats() returns a shared object that other code reads. The copy in saved is written
    // back on the last line, and because only EXPECTs follow, that line always runs.
    FormatSettings &f = defaultFormats();
    const FormatSettings saved = f;
    f = FormatSettings::fromLocale(QLocale(QLocale::Russian, QLocale::Russia));
    f.currencySymbol = u"₽"_s;
    // 1234.5 gets grouped thousands, a decimal comma, two decimals and the symbol directly after
    // the number.
    EXPECT_EQ(FmtCurr(Money::fromDouble(1234.5)), u"1 234,50₽"_s);
    // A raw value of -12345 prints as -1,23, so the raw count is in ten-thousandths and the output
    // shows two decimals.
    EXPECT_EQ(FmtCurr(Money::fromRaw(-12345)), u"-1,23₽"_s);
    // The tie .125 comes out as .12, which matches the half-to-even rounding tested for roundTo.
    EXPECT_EQ(FmtQnt(1234567.125), u"1 234 567,12"_s);
    EXPECT_EQ(PrmColNm(3), u"prm3"_s);
    f = saved;
}

TEST(AppPaths, FoldersHangOffTheProgramFolderAndTheConfigFolderIsMade)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(u"cfg/Gildmore"_s);
    // The config folder is created along with its missing "cfg" parent. The database and image
    // folder hang off the program folder, and the ini file lives in the config folder.
    AppPaths::init(dir.path(), config);
    EXPECT_TRUE(QDir(config).exists());
    EXPECT_EQ(AppPaths::dbPath(), dir.path() + u"/gmr.mdb"_s);
    EXPECT_EQ(AppPaths::wrkImgDir(), dir.path() + u"/WrkImg"_s);
    EXPECT_EQ(AppPaths::localIniPath(), config + u"/Gildmore.ini"_s);
}
