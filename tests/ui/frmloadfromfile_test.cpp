/*
 * Tests TfrmLoadFromFile, which imports supplier rows from an .xlsx workbook into item cards. Each
 * test writes a workbook with test::XlsxWriter (header in row 1, data from row 2), types its path
 * and presses Load, then checks the message boxes and database rows. A successful read asks for
 * confirmation with the count, weight and sum; Yes writes the cards, and No or any read error
 * writes nothing. Errors carry a field code and the sheet row. The fixture installs its own data
 * module and restores the previous one after the form is destroyed; the last tests watch the busy
 * window's calls and repaints.
 */
#include "ui/frmloadfromfile.h"

#include "core/busy.h"
#include "core/frmwait.h"
#include "support/busywatch.h"
#include "support/xlsxwriter.h"
#include "uifixture.h"

#include <QLineEdit>
#include <QWindow>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Elements of filler in a workbook slow to read (about a second here).
constexpr int kFillerElements = 4'000'000;

/// One supplier row: the columns the import reads.
struct Row
{
    // The defaults make one valid row; tests change only the fields they need.
    QString tovar = u"А-100"_s;
    QString tip = u"Кольцо"_s;
    QString razmer = u"17.5"_s;
    // The fineness carries letters. A bare number such as "585" is refused with error code 3.
    QVariant proba = u"AU585"_s;
    // QVariant, so cases can store text or numbers beyond the money range in the price and weight.
    QVariant vsego = 12500.5;
    QVariant vesMetall = 2.35;
    QString cvet = u"жёлтый"_s;
    QString producer = u"Завод"_s;
    QString uin = u"6430000000000001"_s;
    bool uinAsNumber = false; ///< `uin` written as a number literal
};

class FrmLoadFromFile : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // `installDM` returns the module it replaced, which TearDown puts back.
        m_previousDM = installDM(&dm);
        open();
        frm = std::make_unique<TfrmLoadFromFile>();
        path = db.dir() + u"/items.xlsx"_s;
    }

    void TearDown() override
    {
        // The form is destroyed first, while its data module is still installed and open, and only
        // then is the previous module restored.
        frm.reset();
        UiFixture::TearDown();
        installDM(m_previousDM);
    }

    // Data rows start at sheet row 2 and fill columns 1, 2, 3, 6, 7, 11, 13, 20, 21 and 25, with
    // column 2 always "штрих". A UIN marked as a number is written as a raw number literal, and
    // `more` adds extra cells before saving.
    void writeBook(const QList<Row> &rows, const QStringList &header = TfrmLoadFromFile::XlsHdrNames,
                   const std::function<void(test::XlsxWriter &)> &more = {})
    {
        test::XlsxWriter book;
        for (int c = 0; c < header.size(); ++c)
            book.set(1, c + 1, header.at(c));
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows.at(i);
            const int row = i + 2;
            book.set(row, 1, r.tovar);
            book.set(row, 2, u"штрих"_s);
            book.set(row, 3, r.tip);
            book.set(row, 6, r.razmer);
            book.set(row, 7, r.proba);
            book.set(row, 11, r.vsego);
            book.set(row, 13, r.vesMetall);
            book.set(row, 20, r.cvet);
            book.set(row, 21, r.producer);
            if (r.uinAsNumber)
                book.sheet().numberLiterals.insert({row, 25}, r.uin);
            else
                book.set(row, 25, r.uin);
        }
        if (more)
            more(book);
        ASSERT_TRUE(book.save(path));
    }

    /// Types the file name and presses the button, as a person does.
    void load()
    {
        // The path is typed into the file name editor rather than set directly, as a user would.
        test::enterText(frm->fneFileName, path);
        QTest::mouseClick(frm->btLoad, Qt::LeftButton);
    }

    int count(const QString &sql) { return int(db.scalar(sql).toInt64()); }

    std::unique_ptr<TfrmLoadFromFile> frm;
    QString path;
    TDM *m_previousDM = nullptr;
};

} // namespace

// The second and third rows share article "Б-200" and type "Кольцо". The checks at the end expect
// one work and one type for them, plus a "Золото" folder holding a "750" fineness entry.
TEST_F(FrmLoadFromFile, ThreeRowsBecomeThreeCardsWithTheirLines)
{
    Row second;
    second.tovar = u"Б-200"_s;
    second.proba = u"au750"_s; // compared in upper case
    second.uin = u"6430000000000002"_s;
    Row third = second; // same article and type: one work, one type
    third.uin = u"6430000000000003"_s;
    third.vesMetall = 1.0;
    writeBook({Row(), second, third});
    const int cardsBefore = count(u"SELECT Count(*) FROM Dvc WHERE RecTp=2"_s);

    gui.boxes.answer(gui::Button::Yes);
    load();

    const QStringList texts = gui.boxes.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(u" | "_s).toStdString();
    // Only the start and end of the confirmation are checked; the weight and sum lie between.
    EXPECT_TRUE(texts.at(0).startsWith(u"Прочитано из файла 3 позиций.\n Вес: "_s)) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(0).endsWith(u"\n Продолжить?"_s));
    EXPECT_EQ(gui.boxes.shown().at(0).kind, gui::BoxKind::Information);
    EXPECT_EQ(texts.at(1), u"Загрузка завершена успешно."_s);

    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc WHERE RecTp=2"_s), cardsBefore + 3);
    const int id = count(u"SELECT DvcID FROM Dvc WHERE UIN='6430000000000001'"_s);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db.scalar(u"SELECT DvcNm FROM Dvc WHERE DvcID=%1"_s.arg(id)).toString(), u"А-100"_s);
    EXPECT_EQ(count(u"SELECT LSts FROM Dvc WHERE DvcID=%1"_s.arg(id)), 1);
    EXPECT_FALSE(db.scalar(u"SELECT N FROM Dvc WHERE DvcID=%1"_s.arg(id)).toString().isEmpty());
    // The material document is numbered "L-" followed by the card's own number, and its movement
    // quantity equals the row's metal weight, 2.35.
    EXPECT_EQ(db.scalar(u"SELECT TMCDoc.N FROM TMCDoc WHERE Dvc=%1"_s.arg(id)).toString(),
              u"L-"_s + db.scalar(u"SELECT N FROM Dvc WHERE DvcID=%1"_s.arg(id)).toString());
    EXPECT_DOUBLE_EQ(db.scalar(u"SELECT TMCMv.IBQnt FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID=TMCMv.TMCDoc "
                               "WHERE TMCDoc.Dvc=%1"_s.arg(id))
                         .toDouble(),
                     2.35);
    EXPECT_EQ(db.scalar(u"SELECT TMC.TMCNm FROM (TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID=TMCMv.TMCDoc) INNER JOIN "
                        "TMC ON TMC.TMCID=TMCMv.TMC WHERE TMCDoc.Dvc=%1"_s.arg(id))
                  .toString(),
              u"585"_s);
    EXPECT_EQ(count(u"SELECT Count(*) FROM DvcWrk WHERE Dvc=%1 AND Foto=True"_s.arg(id)), 1);
    EXPECT_EQ(
        db.scalar(u"SELECT Wrk.WrkNm FROM DvcWrk INNER JOIN Wrk ON Wrk.WrkID=DvcWrk.Wrk WHERE DvcWrk.Dvc=%1"_s.arg(id))
            .toString(),
        u"Изд. типа: \"Кольцо\" (арт.А-100)"_s);
    // Each card gets two additional attribute rows, one of them the size "17.5".
    EXPECT_EQ(count(u"SELECT Count(*) FROM DocADt WHERE DocID=%1"_s.arg(id)), 2);
    EXPECT_EQ(db.scalar(u"SELECT DocADt.Vle FROM DocADt INNER JOIN ADt ON ADt.ADtID=DocADt.ADtID WHERE DocADt.DocID=%1 "
                        "AND ADt.ADtNm='Размер'"_s.arg(id))
                  .toString(),
              u"17.5"_s);

    EXPECT_EQ(count(u"SELECT Count(*) FROM Wrk WHERE WrkArt='Б-200'"_s), 1);
    EXPECT_EQ(count(u"SELECT Count(*) FROM DvcTp WHERE DvcTpNm='Кольцо'"_s), 1);
    EXPECT_EQ(count(u"SELECT Count(*) FROM TMC WHERE TMCNm='Золото' AND IsFld=1"_s), 1);
    EXPECT_EQ(count(u"SELECT Count(*) FROM TMC WHERE TMCNm='750' AND IsFld=0"_s), 1);
}

// The first UIN is an exponent literal that must come out as 16 plain digits. The extra cell at
// (4, 6) is the third data row's size as the number "17.50", which must be stored as "17.5".
TEST_F(FrmLoadFromFile, UinAsNumberOrTextKeepsSixteenDigits)
{
    Row asNumber;
    asNumber.uin = u"6.430000000000005E+15"_s;
    asNumber.uinAsNumber = true;
    Row asText;
    asText.uin = u"6430000000000006"_s;
    Row asFloat; // as spreadsheet writers store a float; above 2^53, so a double would change its last digit
    asFloat.uin = u"6431234567890123.0"_s;
    asFloat.uinAsNumber = true;
    writeBook({asNumber, asText, asFloat}, TfrmLoadFromFile::XlsHdrNames, [](test::XlsxWriter &book) {
        book.sheet().numberLiterals.insert({4, 6}, u"17.50"_s); // the third row's size as a number
    });
    gui.boxes.answer(gui::Button::Yes);
    load();
    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc WHERE UIN='6430000000000005'"_s), 1);
    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc WHERE UIN='6430000000000006'"_s), 1);
    const int id = count(u"SELECT DvcID FROM Dvc WHERE UIN='6431234567890123'"_s);
    ASSERT_GT(id, 0);
    EXPECT_EQ(db.scalar(u"SELECT DocADt.Vle FROM DocADt INNER JOIN ADt ON ADt.ADtID=DocADt.ADtID WHERE DocADt.DocID=%1 "
                        "AND ADt.ADtNm='Размер'"_s.arg(id))
                  .toString(),
              u"17.5"_s);
}

TEST_F(FrmLoadFromFile, RefusedFilesWriteNothing)
{
    const int before = count(u"SELECT Count(*) FROM Dvc"_s);
    struct Case
    {
        const char *what;
        std::function<void()> write;
        QString message;
    };
    // Only the first header name is lowered, and the import then refuses the file as wrongly
    // formatted.
    QStringList lowerHeader = TfrmLoadFromFile::XlsHdrNames;
    lowerHeader[0] = u"tovar"_s;
    Row textWeight;
    textWeight.vesMetall = u"два"_s;
    Row bareFineness;
    bareFineness.proba = u"585"_s;
    // Money holds up to 922 337 203 685 477,5807: one row past it, or two that fit but not their total.
    const auto rowWith = [](QVariant price, QVariant weight) {
        Row r;
        r.vsego = std::move(price);
        r.vesMetall = std::move(weight);
        return r;
    };
    // Codes follow the field: 1 for weight, 2 for price, 3 for fineness, and the row is the sheet
    // row, so the second data row is row 3. Weights 5e14 + 1e14 fit, but adding 4e14 makes 1e15,
    // past the money limit, at row 4; prices 9e14 + 9e14 fail at row 3.
    const QList<Case> cases = {
        {"lower-case header", [&] { writeBook({Row()}, lowerHeader); }, u"Неверный формат файла."_s},
        {"text weight",
         [&] {
             writeBook({Row(), textWeight});
         },
         u"Ошибка загрузки данных 1 (row:3)"_s},
        {"fineness without letters", [&] { writeBook({bareFineness}); }, u"Ошибка загрузки данных 3 (row:2)"_s},
        {"weight beyond money",
         [&] {
             writeBook({Row(), rowWith(100, 1e300)});
         },
         u"Ошибка загрузки данных 1 (row:3)"_s},
        {"price beyond money", [&] { writeBook({rowWith(9.9e20, 2)}); }, u"Ошибка загрузки данных 2 (row:2)"_s},
        {"negative price beyond money",
         [&] {
             writeBook({Row(), rowWith(-9.9e20, 2)});
         },
         u"Ошибка загрузки данных 2 (row:3)"_s},
        {"total of the weights beyond money",
         [&] {
             writeBook({rowWith(1, 5e14), rowWith(1, 1e14), rowWith(1, 4e14)});
         },
         u"Ошибка загрузки данных 1 (row:4)"_s},
        {"total of the prices beyond money",
         [&] {
             writeBook({rowWith(9e14, 1), rowWith(9e14, 1)});
         },
         u"Ошибка загрузки данных 2 (row:3)"_s},
    };
    // Each refused file must produce exactly one Error box with the expected text.
    for (const Case &c : cases) {
        gui.boxes.clear();
        c.write();
        load();
        ASSERT_EQ(gui.boxes.texts().size(), 1) << c.what;
        EXPECT_EQ(gui.boxes.texts().first(), c.message) << c.what;
        EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error) << c.what;
    }

    // A damaged zip and a file that is no workbook at all.
    for (const QByteArray &junk : {QByteArray("PK\x03\x04garbage"), QByteArray("TOVAR;TIP\n")}) {
        gui.boxes.clear();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
        f.close();
        load();
        ASSERT_EQ(gui.boxes.texts().size(), 1);
        EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error);
    }
    // None of the refused files added a card.
    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc"_s), before);
}

TEST_F(FrmLoadFromFile, ReadsAtMostAHundredRowsAndNoWritesNothing)
{
    // 101 data rows are written, but only 100 are read. No then stops before any card is written.
    QList<Row> rows(101);
    writeBook(rows);
    const int before = count(u"SELECT Count(*) FROM Dvc"_s);
    gui.boxes.answer(gui::Button::No);
    load();
    ASSERT_EQ(gui.boxes.texts().size(), 1);
    EXPECT_TRUE(gui.boxes.texts().first().startsWith(u"Прочитано из файла 100 позиций."_s));
    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc"_s), before);

    // An empty sheet reads 0 positions, weight 0 and sum 0.
    writeBook({});
    gui.boxes.clear();
    gui.boxes.answer(gui::Button::Yes);
    load();
    // Even after Yes, an empty sheet writes no card.
    EXPECT_TRUE(gui.boxes.texts().first().startsWith(u"Прочитано из файла 0 позиций.\n Вес: 0"_s))
        << gui.boxes.texts().first().toStdString();
    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc"_s), before);
}

namespace {

/// Whether the busy window, asked by the window system to repaint (as when a window that covered it moves
/// away) while `work` runs and `when` holds, repainted before the work ended.
bool busyWindowRepaintsWhile(TfrmWait &frmWait, const std::function<void()> &work, const std::function<bool()> &when)
{
    // Paints of the busy window's label are counted through an event filter. The predicate ignores
    // the time before `when()` holds and the window is visible and exposed; the first time they
    // hold, it records the count and asks for a repaint, then succeeds only on a later paint.
    test::PaintCount count;
    frmWait.findChild<QWidget *>(u"lbText"_s)->installEventFilter(&count);
    int paintsAsked = -1;
    return test::heldWhile(work, [&] {
        if (!when() || !frmWait.isVisible() || !frmWait.windowHandle()->isExposed())
            return false;
        if (paintsAsked < 0) {
            paintsAsked = count.paints;
            frmWait.update();
        }
        return count.paints > paintsAsked;
    });
}

/// The busy state's calls, in order.
class RecordingBusy final : public BusyIndicator
{
public:
    // Only show, the immediate-show request and hide are recorded, so `calls` shows their order;
    // text and progress updates are ignored.
    void DoShow(const QString &text) override { calls << u"show "_s + text; }
    void ChkShow() override { calls << u"at once"_s; }
    void DoHide(bool) override { calls << u"hide"_s; }
    void DoText(const QString &) override {}
    void SetProgress(int) override {}

    QStringList calls;
};

} // namespace

TEST_F(FrmLoadFromFile, ReadsOnlyTheRowsAndColumnsItUsesWithTheBusyWindowShownAtOnce)
{
    // Past row 101 and column 27 the sheet holds what the import cannot read: it must not look there.
    writeBook(QList<Row>(130), TfrmLoadFromFile::XlsHdrNames, [](test::XlsxWriter &book) {
        // Row 102 lies past the hundred rows read, and column 28 past the columns used. A
        // non-number there, or the numbers in rows 150–2000, would break the import if it looked
        // at them.
        book.sheet().numberLiterals.insert({102, 13}, u"не число"_s);
        book.sheet().numberLiterals.insert({2, 28}, u"не число"_s);
        for (int row = 150; row <= 2000; ++row)
            book.set(row, 1, double(row));
    });
    RecordingBusy recording;
    // The previous indicator is put back before any assertion, so a failed ASSERT cannot leave the
    // recorder installed.
    BusyIndicator *previous = installBusy(&recording);
    gui.boxes.answer(gui::Button::No);
    load();
    installBusy(previous);
    ASSERT_EQ(gui.boxes.texts().size(), 1);
    EXPECT_TRUE(gui.boxes.texts().first().startsWith(u"Прочитано из файла 100 позиций."_s))
        << gui.boxes.texts().first().toStdString();
    EXPECT_EQ(recording.calls, (QStringList{u"show Загрузка файла..."_s, u"at once"_s, u"hide"_s}));
}

TEST_F(FrmLoadFromFile, ARowWhoseCardDoesNotPostStopsThereWithItsNumber)
{
    // A unique index on UIN plus an existing "dup" card makes the second row's card fail to post.
    // The import must stop there naming sheet row 3, keep the first card, skip the third, and
    // write no lines or work for the failed row.
    db.exec(u"CREATE UNIQUE INDEX uxUIN ON Dvc (UIN)"_s);
    db.item(ItemRow{.recTp = 2, .uin = u"dup"_s});
    Row first;
    first.uin = u"first"_s;
    Row dup;
    dup.uin = u"dup"_s;
    dup.tovar = u"DUP-ART"_s;
    Row third;
    third.uin = u"third"_s;
    writeBook({first, dup, third});
    const int lines = count(u"SELECT Count(*) FROM DvcWrk"_s);

    gui.boxes.answer(gui::Button::Yes);
    load();

    const QStringList texts = gui.boxes.texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts.constLast().contains(u"строка 3"_s)) << texts.join(u" | "_s).toStdString();
    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc WHERE UIN='first'"_s), 1);
    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc WHERE UIN='third'"_s), 0);
    // Only the first row's work line was written: the failed row's lines went nowhere.
    EXPECT_EQ(count(u"SELECT Count(*) FROM DvcWrk"_s), lines + 1);
    EXPECT_EQ(count(u"SELECT Count(*) FROM Wrk WHERE WrkArt='DUP-ART'"_s), 0);
}

TEST_F(FrmLoadFromFile, TheBusyWindowRepaintsWhileAWorkbookSlowToReadIsRead)
{
    // Millions of elements the reader passes over before the rows: a workbook that takes a while to read.
    writeBook({Row()}, TfrmLoadFromFile::XlsHdrNames,
              [](test::XlsxWriter &book) { book.sheet().filler = QByteArray("<x/>").repeated(kFillerElements); });
    TfrmWait frmWait;
    gui.boxes.answer(gui::Button::No);
    const bool repainted = busyWindowRepaintsWhile(
        frmWait, [&] { load(); }, [] { return true; });
    EXPECT_TRUE(repainted) << "the busy window did not repaint while the workbook was read";
    ASSERT_EQ(gui.boxes.texts().size(), 1);
    EXPECT_TRUE(gui.boxes.texts().first().startsWith(u"Прочитано из файла 1 позиций."_s))
        << gui.boxes.texts().first().toStdString();
    EXPECT_FALSE(frmWait.isVisible());
}

// After «Да» the cards are written on the main thread: the busy window is up at once and repaints between
// cards.
TEST_F(FrmLoadFromFile, TheBusyWindowShowsAndRepaintsWhileTheCardsAreWritten)
{
    writeBook(QList<Row>(20));
    TfrmWait frmWait;
    const int before = count(u"SELECT Count(*) FROM Dvc"_s);
    gui.boxes.answer(gui::Button::Yes);
    // Only the confirmation asked so far: the cards are being written.
    const bool repainted = busyWindowRepaintsWhile(
        frmWait, [&] { load(); }, [&] { return gui.boxes.texts().size() == 1; });
    EXPECT_TRUE(repainted) << "no busy window repainted while the cards were written";
    EXPECT_EQ(gui.boxes.texts().constLast(), u"Загрузка завершена успешно."_s);
    EXPECT_EQ(count(u"SELECT Count(*) FROM Dvc"_s), before + 20);
    EXPECT_FALSE(frmWait.isVisible());
}
