// Filling a write-off from its batch, and the line copier it uses, over a fixture database.
#include "dmfixture.h"

#include "core/prtfill.h"
#include "core/rectypes.h"
#include "platform/ado/ado.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using PrtFill = DmFixture;

} // namespace

// parsePrtCount trims blanks (" 12 " gives 12) but returns nullopt for zero, negatives, fractions,
// letters and empty text, so a count is always at least 1.
TEST(PrtCount, OnlyAWholeNumberOfAtLeastOnePieceIsACount)
{
    const std::vector<std::pair<QString, std::optional<int>>> cases = {{u"3"_s, 3},
                                                                       {u" 12 "_s, 12},
                                                                       {u"1"_s, 1},
                                                                       {u"0"_s, std::nullopt},
                                                                       {u"-2"_s, std::nullopt},
                                                                       {u"x"_s, std::nullopt},
                                                                       {u""_s, std::nullopt},
                                                                       {u"1.5"_s, std::nullopt}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parsePrtCount(text), expected) << text.toStdString();
}

TEST_F(PrtFill, AWriteOffOfThreePiecesMirrorsItsBatchAtTodaysPrices)
{
    const int type = db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, "Кольца"}});
    const int brand = db.insert(u"Brnd"_s, {{u"BrndNm"_s, "Мастер"}});
    const int gold = db.material(u"Золото"_s, 3, 1.0, money("100"), money("150"));
    const int ruby = db.material(u"Рубин"_s, 2, 0.2, money("10"), money("20"));
    const int cast = db.work(u"Литьё"_s, u"L-1"_s, 50.0);
    // The batch holds five pieces and the write-off takes three of them. The count passed to
    // FillFromPrt is 3, and PrtQnt on the write-off must become 3, not the batch's 5.
    const int prt = db.item(ItemRow{.recTp = rtPrtIn, .uin = u"UIN-7"_s, .dvcTp = type, .prtQnt = 5});
    db.exec(u"UPDATE Dvc SET Brnd = :pB WHERE DvcID = :pID"_s, {{u"pB"_s, brand}, {u"pID"_s, prt}});
    // The batch line's PrcIn of 1.0 is deliberately off. The expected rows show 100 and 150 from
    // the gold card, so the copier prices lines from the material, not from the batch line.
    matLine(prt, gold, {{u"IBQnt"_s, 4.5}, {u"PrcIn"_s, 1.0}});
    matLine(prt, ruby, {{u"IBQnt"_s, 0.4}});
    // Likewise the work line's Prc of 1.0 differs from the work card's 50.0, which is what the
    // write-off must end up with.
    wrkLine(prt, cast, {{u"Qnt"_s, 2.0}, {u"Foto"_s, true}, {u"Prc"_s, 1.0}});
    db.insert(u"DocADt"_s, {{u"DocID"_s, prt}, {u"ADtID"_s, 1}, {u"Vle"_s, "проба 585"}});

    // The write-off already has more material lines and a work line: they are overwritten or deleted.
    const int off = db.item(ItemRow{.recTp = rtPrtOut, .n = u"24-0009"_s});
    // Three silver lines against two in the batch. The first two must be rewritten with gold and
    // ruby and the third removed, which the exact two-row comparison below checks.
    const int silver = db.material(u"Серебро"_s, 3, 1.0);
    for (int i = 0; i < 3; ++i)
        matLine(off, silver, {{u"IBQnt"_s, 9.0}});
    wrkLine(off, cast, {{u"Foto"_s, false}});
    openItem(off);

    // Brand, type and UIN are set only on the batch, so the five Dvc checks below prove they are
    // copied across.
    ASSERT_TRUE(FillFromPrt(dm, prt, 3));

    EXPECT_EQ(stored(u"Dvc"_s, u"PrtQnt"_s, u"DvcID"_s, off).toInt64(), 3);
    EXPECT_EQ(stored(u"Dvc"_s, u"PrtIn"_s, u"DvcID"_s, off).toInt64(), prt);
    EXPECT_EQ(stored(u"Dvc"_s, u"DvcTp"_s, u"DvcID"_s, off).toInt64(), type);
    EXPECT_EQ(stored(u"Dvc"_s, u"Brnd"_s, u"DvcID"_s, off).toInt64(), brand);
    EXPECT_EQ(stored(u"Dvc"_s, u"UIN"_s, u"DvcID"_s, off).toString(), u"UIN-7"_s);

    auto rows = db.exec(u"SELECT TMCMv.TMC, TMCMv.IBQnt, TMCMv.Loss, TMCMv.InArt, TMCMv.Rmd, TMCMv.PrcIn, TMCMv.PrcOut "
                        u"FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE TMCDoc.Dvc = :pID "
                        u"ORDER BY TMCMv.TMCMvID"_s,
                        {{u"pID"_s, off}});
    QList<QStringList> lines;
    for (; !rows->eof(); rows->moveNext()) {
        QStringList line;
        for (int i = 0; i < 7; ++i)
            line << rows->fields().item(i).value().toString();
        lines << line;
    }
    // Quantities are the batch's own 4.5 and 0.4, not scaled by three of five pieces. Rmd starts
    // at 0 on each copied line.
    const QList<QStringList> expected = {
        {QString::number(gold), u"4.5"_s, u"8"_s, u"4.5"_s, u"0"_s, u"100"_s, u"150"_s},
        {QString::number(ruby), u"0.4"_s, u"8"_s, u"0.4"_s, u"0"_s, u"10"_s, u"20"_s}};
    EXPECT_EQ(lines, expected);

    // One work line is left: the write-off's own line is reused or replaced, not added to. It
    // carries the batch's Qnt 2 and the card price 50.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM DvcWrk WHERE Dvc = :pID"_s, {{u"pID"_s, off}}).toInt64(), 1);
    EXPECT_EQ(db.scalar(u"SELECT Qnt FROM DvcWrk WHERE Dvc = :pID"_s, {{u"pID"_s, off}}).toDouble(), 2.0);
    EXPECT_EQ(db.scalar(u"SELECT Prc FROM DvcWrk WHERE Dvc = :pID"_s, {{u"pID"_s, off}}).toDouble(), 50.0);
    EXPECT_EQ(db.scalar(u"SELECT Vle FROM DocADt WHERE DocID = :pID"_s, {{u"pID"_s, off}}).toString(), u"проба 585"_s);
    // main records the calls the fill makes on it, and this one must be among them.
    EXPECT_TRUE(main.calls.contains(u"UpdSkth(all)"_s));
}

TEST_F(PrtFill, ANewWriteOffGetsAMaterialDocumentAndAnEmptyBatchEmptiesItsWorkLines)
{
    const int gold = db.material(u"Золото"_s, 3, 1.0);
    const int cast = db.work(u"Литьё"_s, u"L-1"_s, 50.0);
    const int prt = db.item(ItemRow{.recTp = rtPrtIn, .prtQnt = 5});
    matLine(prt, gold, {{u"IBQnt"_s, 1.0}});
    const int off = db.item(ItemRow{.recTp = rtPrtOut, .n = u"24-0010"_s});
    wrkLine(off, cast);
    openItem(off);

    ASSERT_TRUE(FillFromPrt(dm, prt, 1));
    // The write-off had no material document. One is created, numbered with the write-off's N
    // behind a "P-" prefix.
    EXPECT_EQ(db.scalar(u"SELECT N FROM TMCDoc WHERE Dvc = :pID"_s, {{u"pID"_s, off}}).toString(), u"P-24-0010"_s);
    // The batch has no work lines, so the write-off's single work line is removed rather than
    // kept.
    EXPECT_EQ(db.scalar(u"SELECT COUNT(*) FROM DvcWrk WHERE Dvc = :pID"_s, {{u"pID"_s, off}}).toInt64(), 0);
}
