/*
 * Tests the report engine: expressions in square brackets inside memo texts, preparing a template
 * into pages (bands, page breaks, reprinted headers, stretching and shrinking text), XML templates
 * with their validation, error messages that name the report, file, line and object, PDF export,
 * and the preview window. Table feeds rows to the engine as a data set; memo, band and page build
 * template XML as strings; evalText prepares a single title memo and returns its text. Failures
 * come as dbc::DbError, which errorOf turns into its message.
 */
#include "platform/base/dberror.h"
#include "platform/base/money.h"
#include "platform/report/expr.h"
#include "platform/report/painter.h"
#include "platform/report/preview.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include "platform/report/report.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QTimer>
#include <QScreen>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace report;

namespace {

/// A small in-memory table: rows of named values.
class Table final : public TfrDataSource
{
public:
    // Records are numbered from 1, so FieldValue reads row m_rec - 1 at the column of the named
    // field.
    Table(QStringList fields, std::vector<QVariantList> rows) : m_fields(std::move(fields)), m_rows(std::move(rows)) {}
    int RecordCount() override { return int(m_rows.size()); }
    int RecNo() override { return m_rec; }
    void SetRecNo(int recNo) override { m_rec = recNo; }
    bool HasField(const QString &name) override { return m_fields.contains(name, Qt::CaseInsensitive); }
    QVariant FieldValue(const QString &name) override
    {
        return m_rows.at(size_t(m_rec - 1)).at(m_fields.indexOf(name));
    }

private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    // Starts on the first record, so a title band sees row one without any SetRecNo call.
    int m_rec = 1;
};

// A memo 100 mm wide at x 0. The text is HTML-escaped so that brackets, ampersands and angle
// brackets survive the XML, and extra is dropped into the tag as attributes.
QString memo(const QString &name, const QString &text, double y = 0, double h = 5, const QString &extra = {})
{
    return u"<memo name=\"%1\" x=\"0\" y=\"%2\" w=\"100\" h=\"%3\" %4>%5</memo>"_s.arg(name).arg(y).arg(h).arg(
        extra, text.toHtmlEscaped());
}

QString band(const QString &name, const QString &type, double height, const QString &body, const QString &extra = {})
{
    return u"<band name=\"%1\" type=\"%2\" height=\"%3\" %4>%5</band>"_s.arg(name, type).arg(height).arg(extra, body);
}

// A 210 mm wide page with 10 mm margins all round, so its body is height minus 20 mm high: 277 mm
// by default, 80 mm at a height of 100.
QString page(const QString &bands, double height = 297)
{
    return u"<report version=\"1\"><page name=\"Page1\" width=\"210\" height=\"%1\" left=\"10\" top=\"10\" "
           "right=\"10\" bottom=\"10\">%2</page></report>"_s.arg(height)
               .arg(bands);
}

/// Texts of the prepared items named `name`, page by page ("p1:text").
QStringList texts(const TfrReport &r, const QString &name)
{
    // Each text is prefixed with its 1-based page number, "p2:4" being the text 4 on the second
    // page.
    QStringList out;
    for (size_t p = 0; p < r.PreparedPages().size(); ++p)
        for (const auto &item : r.PreparedPages()[p].Items)
            if (item.Name == name)
                out << u"p%1:%2"_s.arg(p + 1).arg(item.Text);
    return out;
}

QString errorOf(TfrReport &r)
{
    // An empty string means PrepareReport succeeded; any other exception than DbError passes
    // through to fail the test.
    try {
        r.PrepareReport();
    } catch (const dbc::DbError &e) {
        return e.message();
    }
    return {};
}

/// The text of one memo expression over the table, prepared once.
QString evalText(TfrReport &r, const QString &text)
{
    // Replaces the template each call, so one report can evaluate many texts. The only prepared
    // item is the memo, so it is item 0 of page 1.
    r.Template() = TfrTemplate::FromXml(page(band(u"b"_s, u"reportTitle"_s, 10, memo(u"m"_s, text))));
    r.PrepareReport();
    return r.PreparedPages().at(0).Items.at(0).Text;
}

} // namespace

TEST(ReportExpr, TableOfExpressions)
{
    struct Case
    {
        const char *name;
        const char *text;
        const char *want;
    };
    // Numbers print with a decimal comma. FORMATFLOAT groups thousands with a no-break space,
    // rounds -0.04 at one decimal to "0,0" with no minus sign, copies text around the placeholder,
    // and prints a format with no placeholder as it stands. Null prints empty, joins as empty and
    // equals both '' and 0.
    const Case cases[] = {
        {"precedence", "[1 + 2 * 3]", "7"},
        {"brackets group", "[(1 + 2) * 3]", "9"},
        {"nested square brackets", "[IF([t.\"N\"] > 1, 'big', 'small')]", "small"},
        {"text joins with +", "['a' + 'b' + t.\"Nm\"]", "abИванов"},
        {"number joins text", "['N=' + t.\"N\"]", "N=1"},
        {"money stays exact", "[0.1 + 0.2]", "0,3"},
        {"money field sums exactly", "[t.\"Amt\" + t.\"Amt\"]", "2,46"},
        {"division gives a fraction", "[7 / 2]", "3,5"},
        {"comparison and logic", "[IF((1 < 2) and not (3 = 4) or false, 'yes', 'no')]", "yes"},
        {"text comparison", "[IF('a' <> 'b', 1, 0)]", "1"},
        {"Null prints empty", "<[t.\"Nul\"]>", "<>"},
        {"Null equals empty text and zero", "[IF((t.\"Nul\" = '') and (t.\"Nul\" = 0), 'yes', 'no')]", "yes"},
        {"Null joins as empty", "['x' + t.\"Nul\"]", "x"},
        {"format float", "[FORMATFLOAT('#,##0.00', 1234.5)]", "1\u00a0234,50"},
        {"format float negative money", "[FORMATFLOAT('0.00', -2.005)]", "-2,00"},
        {"format float rounded to zero, with text around", "[FORMATFLOAT('Итого: #0.0 г', -0.04)]", "Итого: 0,0 г"},
        {"format float without a placeholder", "[FORMATFLOAT('нет', 5)]", "нет"},
        {"format date", "[FORMATDATETIME('dd.mm.yyyy', t.\"Dt\")]", "05.03.2025"},
        {"month name", "[FORMATDATETIME('mmmm yyyy', t.\"Dt\")]", "март 2025"},
        {"literal text around", "Итого: [2*2] шт.", "Итого: 4 шт."},
        {"quoted bracket", "['[x]']", "[x]"},
        {"variable", "[vX]", "42"},
        {"unary minus", "[-t.\"N\" - 1]", "-2"},
    };
    // One row. Amt holds Money::fromRaw(12300), which doubled prints "2,46"; Nul is an empty
    // QVariant; Dt falls in March for the month name case.
    Table t({u"N"_s, u"Nm"_s, u"Amt"_s, u"Nul"_s, u"Dt"_s},
            {{qint64(1), u"Иванов"_s, QVariant::fromValue(Money::fromRaw(12300)), QVariant(),
              QDateTime(QDate(2025, 3, 5), QTime(0, 0))}});
    TfrReport r;
    r.Data.AddDataSet(u"t"_s, &t);
    r.Variables.insert(u"vX"_s, 42);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evalText(r, QString::fromUtf8(c.text)), QString::fromUtf8(c.want));
    }
}

TEST(ReportExpr, UnknownNamesFailNamingThem)
{
    Table t({u"N"_s}, {{1}});
    TfrReport r;
    r.Data.AddDataSet(u"t"_s, &t);
    // A bridge with no data set behind it: referring to it fails with the bridge's name in the
    // message.
    TfrDBDataSet bridge{u"frDBDS"_s, nullptr};
    r.Data.AddBridge(&bridge);
    struct Case
    {
        const char *text;
        const char *named;
    };
    const Case cases[] = {
        {"[vMissing]", "vMissing"},
        {"[qrNone.\"N\"]", "qrNone"},
        {"[t.\"Nope\"]", "t.Nope"},
        {"[NOSUCH(1)]", "NOSUCH"},
        {"[frDBDS.\"N\"]", "frDBDS"},
        {"[1 +]", "1 +"},
        {"[(1]", "(1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        r.Template() = TfrTemplate::FromXml(
            page(band(u"b"_s, u"reportTitle"_s, 10, memo(u"Memo7"_s, QString::fromUtf8(c.text)))));
        const QString err = errorOf(r);
        // The message quotes the unknown name, or for a syntax error the piece of text at fault,
        // such as "1 +".
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.named))) << err.toStdString();
    }
    // A typo in a data band fails even when the band prints no row.
    Table empty({u"N"_s}, {});
    r.Data.AddDataSet(u"e"_s, &empty);
    r.Template() = TfrTemplate::FromXml(
        page(band(u"d"_s, u"masterData"_s, 5, memo(u"Memo8"_s, u"[e.\"Nn\"]"_s), u"dataset=\"e\""_s)));
    EXPECT_TRUE(errorOf(r).contains(u"Memo8"_s) && errorOf(r).contains(u"e.Nn"_s)) << errorOf(r).toStdString();
}

TEST(ReportExpr, WholeNumbersAndMoneyPast64BitsFailInsteadOfWrapping)
{
    // A money value at the largest raw amount, so doubling, tripling or squaring it must overflow.
    Table t({u"Amt"_s}, {{QVariant::fromValue(Money::fromRaw(std::numeric_limits<qint64>::max()))}});
    TfrReport r;
    r.Data.AddDataSet(u"t"_s, &t);
    for (const char *text : {"[9223372036854775807 + 1]", "[-9223372036854775807 - 2]", "[4611686018427387904 * 2]",
                             "[t.\"Amt\" + t.\"Amt\"]", "[t.\"Amt\" * 3]", "[t.\"Amt\" * t.\"Amt\"]"}) {
        SCOPED_TRACE(text);
        r.Template() = TfrTemplate::FromXml(
            page(band(u"b"_s, u"reportTitle"_s, 10, memo(u"Memo1"_s, QString::fromUtf8(text)))));
        // Each case fails with a DbError whose message holds "переполнение", instead of printing a
        // wrapped value.
        EXPECT_TRUE(errorOf(r).contains(u"переполнение"_s)) << errorOf(r).toStdString();
    }
}

// Money times money (grams × price) is exact past a double's fifteen digits.
TEST(ReportExpr, MoneyTimesMoneyIsExact)
{
    // 149999999995.5 × 4200 = 629999999981100, shown with two decimals; a product carried in a
    // double would lose its last digits.
    Table t({u"Q"_s, u"P"_s},
            {{QVariant::fromValue(*Money::parse(u"149999999995.5"_s)), QVariant::fromValue(Money::fromUnits(4200))}});
    TfrReport r;
    r.Data.AddDataSet(u"t"_s, &t);
    EXPECT_EQ(evalText(r, u"[FORMATFLOAT('0.00', t.\"Q\" * t.\"P\")]"_s), u"629999999981100,00"_s);
}

TEST(ReportExpr, NamesResolveThroughHookThenStoreThenBuiltIns)
{
    TfrReport r;
    QStringList asked;
    // The hook is asked for every name first, built-ins included, as the list in asked shows. A
    // false return passes the name on to Variables, and only then to the built-ins, so a variable
    // named PAGE# shadows the page number. LINE# reads 0 in a title band.
    r.OnGetValue = [&](const QString &name, QVariant &v) {
        asked << name;
        if (name != u"vHook"_s)
            return false;
        v = u"hook"_s;
        return true;
    };
    r.Variables.insert(u"vHook"_s, u"store"_s);
    r.Variables.insert(u"vStore"_s, u"store"_s);
    r.Variables.insert(u"PAGE#"_s, u"shadowed"_s);
    EXPECT_EQ(evalText(r, u"[vHook] [vStore] [PAGE#] [LINE#]"_s), u"hook store shadowed 0");
    EXPECT_EQ(asked, (QStringList{u"vHook"_s, u"vStore"_s, u"PAGE#"_s, u"LINE#"_s}));

    QVariantList got;
    // The hook gets the function name in capitals, "Twice" being matched as "TWICE", and its
    // arguments already evaluated: 1 + 2 arrives as qint64 3.
    r.OnUserFunction = [&](const QString &name, const QVariantList &args, QVariant &v) {
        if (name != u"TWICE"_s)
            return false;
        got = args;
        v = args.at(0).toLongLong() * 2;
        return true;
    };
    EXPECT_EQ(evalText(r, u"[Twice(1 + 2)]"_s), u"6");
    EXPECT_EQ(got, (QVariantList{qint64(3)}));
}

TEST(ReportPrepare, HeadersFootersAndSums)
{
    std::vector<QVariantList> rows;
    // Amt holds 1, 2, 3 and 4 units, so the footer's SUM is 10 and COUNT() is 4.
    for (int i = 1; i <= 4; ++i)
        rows.push_back({i, QVariant::fromValue(Money::fromUnits(i))});
    Table t({u"N"_s, u"Amt"_s}, rows);
    TfrReport r;
    // The bridge exposes the table under the name frDBDS, and the data band walks it through that
    // name.
    TfrDBDataSet bridge{u"frDBDS"_s, &t};
    r.Data.AddBridge(&bridge);
    r.Template() = TfrTemplate::FromXml(page(
        band(u"Title"_s, u"reportTitle"_s, 10, memo(u"mTitle"_s, u"Отчет"_s))
        + band(u"Hdr"_s, u"header"_s, 5, memo(u"mHdr"_s, u"N"_s))
        + band(u"Data"_s, u"masterData"_s, 5, memo(u"mRow"_s, u"[LINE#]:[frDBDS.\"N\"]"_s), u"dataset=\"frDBDS\""_s)
        + band(u"Ftr"_s, u"footer"_s, 5, memo(u"mSum"_s, u"[SUM(frDBDS.\"Amt\")] [COUNT()]"_s))
        + band(u"PgFtr"_s, u"pageFooter"_s, 5, memo(u"mPage"_s, u"[PAGE#]/[TOTALPAGES]"_s))));
    r.PrepareReport();
    ASSERT_EQ(r.PreparedPages().size(), 1u);
    // LINE# counts the data band's rows from 1, matching N here.
    EXPECT_EQ(texts(r, u"mRow"_s), (QStringList{u"p1:1:1"_s, u"p1:2:2"_s, u"p1:3:3"_s, u"p1:4:4"_s}));
    EXPECT_EQ(texts(r, u"mSum"_s), QStringList{u"p1:10 4"_s});
    const auto &items = r.PreparedPages()[0].Items;
    const auto find = [&](const QString &n) {
        return std::find_if(items.begin(), items.end(), [&](const auto &i) { return i.Name == n; })->Rect;
    };
    EXPECT_DOUBLE_EQ(find(u"mTitle"_s).top(), 10);           // top margin
    EXPECT_DOUBLE_EQ(find(u"mHdr"_s).top(), 20);             // after the title
    // The footer follows the last of the four 5 mm rows: 20 + 5 + 4 * 5 = 45.
    EXPECT_DOUBLE_EQ(find(u"mSum"_s).top(), 20 + 5 + 4 * 5); // after four rows
    EXPECT_DOUBLE_EQ(find(u"mPage"_s).top(), 297 - 10 - 5);  // at the bottom margin
    EXPECT_DOUBLE_EQ(find(u"mTitle"_s).left(), 10);
}

TEST(ReportPrepare, BandThatDoesNotFitMovesToNextPageWithReprintedHeader)
{
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({i});
    Table t({u"N"_s}, rows);
    TfrReport r;
    r.Data.AddDataSet(u"t"_s, &t);
    // Body: 100 - 20 margins - 10 page footer = 70 mm; header 10 + rows of 20: three rows fit on page 1.
    r.Template() = TfrTemplate::FromXml(
        page(band(u"Hdr"_s, u"header"_s, 10, memo(u"mHdr"_s, u"H[PAGE#]"_s), u"reprint=\"1\""_s)
                 + band(u"Data"_s, u"masterData"_s, 20, memo(u"mRow"_s, u"[t.\"N\"]"_s), u"dataset=\"t\""_s)
                 + band(u"PgFtr"_s, u"pageFooter"_s, 10, memo(u"mPage"_s, u"[PAGE#] из [TOTALPAGES]"_s)),
             100));
    // With reprint="1" the header is printed again at the top of page 2, where PAGE# is 2.
    // TOTALPAGES already reads 2 on page 1.
    r.PrepareReport();
    ASSERT_EQ(r.PreparedPages().size(), 2u);
    EXPECT_EQ(texts(r, u"mRow"_s), (QStringList{u"p1:1"_s, u"p1:2"_s, u"p1:3"_s, u"p2:4"_s, u"p2:5"_s}));
    EXPECT_EQ(texts(r, u"mHdr"_s), (QStringList{u"p1:H1"_s, u"p2:H2"_s}));
    EXPECT_EQ(texts(r, u"mPage"_s), (QStringList{u"p1:1 из 2"_s, u"p2:2 из 2"_s}));
}

TEST(ReportPrepare, ForceNewPageFromBeginBandAndStretch)
{
    TfrReport r;
    r.Template() = TfrTemplate::FromXml(
        page(band(u"A"_s, u"reportTitle"_s, 10, memo(u"mA"_s, u"a"_s))
             + band(u"Rpt5_2Hdr"_s, u"header"_s, 10,
                    memo(u"mLong"_s, QString(u"слово "_s).repeated(200), 0, 5, u"stretch=\"1\""_s))
             + band(u"C"_s, u"summary"_s, 10, memo(u"mC"_s, u"c"_s))));
    QStringList began;
    bool force = true;
    // OnBeginBand runs once for each band before it is placed and may set ForceNewPage; set on the
    // header, it sends the header and the summary after it to page 2.
    r.OnBeginBand = [&](TfrBand &b) {
        began << b.Name;
        if (b.Name == u"Rpt5_2Hdr"_s)
            b.ForceNewPage = force;
    };
    r.PrepareReport();
    EXPECT_EQ(began, (QStringList{u"A"_s, u"Rpt5_2Hdr"_s, u"C"_s}));
    ASSERT_EQ(r.PreparedPages().size(), 2u);
    EXPECT_EQ(texts(r, u"mC"_s).value(0).left(2), u"p2");
    const auto &items = r.PreparedPages()[1].Items;
    const double longHeight = items[0].Rect.height();
    // 200 words in a 5 mm memo with stretch="1": the memo grows past 20 mm, and the summary band
    // starts below the grown header at the top margin of page 2.
    EXPECT_GT(longHeight, 20);                                // grew to fit its text
    EXPECT_NEAR(items[1].Rect.top(), 10 + longHeight, 0.001); // the next band follows the stretched one

    // The same report prepared again without the forced break fits on one page, so a second
    // PrepareReport starts from scratch.
    force = false;
    r.PrepareReport();
    EXPECT_EQ(r.PreparedPages().size(), 1u);
}

TEST(ReportPrepare, DataBandKeepsItsRowWhenAFunctionWalksTheDataset)
{
    Table t({u"N"_s}, {{1}, {2}, {3}});
    TfrReport r;
    r.Data.AddDataSet(u"t"_s, &t);
    // The function leaves the data set on its last record, yet each row's memo still prints that
    // row's own N.
    r.OnUserFunction = [&](const QString &, const QVariantList &, QVariant &v) {
        for (int i = 1; i <= t.RecordCount(); ++i) // walks to the end and leaves the cursor there
            t.SetRecNo(i);
        v = true;
        return true;
    };
    r.Template() = TfrTemplate::FromXml(
        page(band(u"D"_s, u"masterData"_s, 5, memo(u"mWalk"_s, u"[WALK()]"_s) + memo(u"mRow"_s, u"[t.\"N\"]"_s),
                  u"dataset=\"t\""_s)));
    r.PrepareReport();
    EXPECT_EQ(texts(r, u"mRow"_s), (QStringList{u"p1:1"_s, u"p1:2"_s, u"p1:3"_s}));
}

TEST(ReportTemplate, XmlRoundTripKeepsObjects)
{
    // Covers escaped text, frame sides, tag, alignment, bold, font size, a line and a picture, and
    // band attributes. The round trip must give the same XML a second time.
    const QString xml = page(band(
        u"B"_s, u"masterData"_s, 12,
        memo(u"m1"_s, u"[a] & <b>"_s, 1, 6, u"frame=\"lb\" tag=\"nn\" align=\"right\" bold=\"1\" size=\"8\""_s)
            + u"<line name=\"l1\" x=\"0\" y=\"1\" w=\"50\" h=\"0\" width=\"0.5\"/><picture name=\"pic\" x=\"1\" y=\"1\" w=\"5\" h=\"5\"/>"_s,
        u"dataset=\"frDBDS2\" forceNewPage=\"1\""_s));
    const TfrTemplate a = TfrTemplate::FromXml(xml);
    const TfrTemplate b = TfrTemplate::FromXml(a.ToXml());
    EXPECT_EQ(a.ToXml(), b.ToXml());
    const auto *m = static_cast<const TfrMemoView *>(b.FindObject(u"m1"_s));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Text, u"[a] & <b>");
    // frame="lb" reads as the left and bottom sides.
    EXPECT_EQ(m->Frame, frbLeft | frbBottom);
    EXPECT_EQ(m->Tag, u"nn");
    EXPECT_EQ(m->Align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The band was named "B": FindBand finds it by "b", so band names are matched without regard
    // to case.
    EXPECT_TRUE(b.FindBand(u"b"_s)->ForceNewPage);
    EXPECT_EQ(b.FindObject(u"pic"_s)->Kind, TfrObjectKind::Picture);
    // An unknown band type fails the load with a DbError.
    EXPECT_THROW(TfrTemplate::FromXml(u"<report><page><band type=\"bogus\"/></page></report>"_s), dbc::DbError);
}

TEST(ReportPdf, CyrillicTextReachesThePdf)
{
    QTemporaryDir dir;
    TfrReport r;
    r.Title = u"Проверка"_s;
    // Prepares the report so there are pages to export. The check below reads the PDF back through
    // pdftotext and needs the Cyrillic words as text, not only drawn.
    evalText(r, u"Квитанция № [12] Ёжик"_s);
    const QString path = dir.filePath(u"r.pdf"_s);
    r.ExportPdf(path);
    QProcess p;
    p.start(u"pdftotext"_s, {path, u"-"_s});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(u"Квитанция № 12 Ёжик"_s));
}

TEST(ReportPreview, TitleZoomAndSaveAsPdf)
{
    // The fakes answer the save dialog with path and record each dialog shown.
    test::GuiFakes gui;
    QTemporaryDir dir;
    TfrReport r;
    r.Title = u"3. Клиенты в справочнике"_s;
    evalText(r, u"Строка"_s);
    TfrmPreview preview(r);
    preview.show();
    EXPECT_EQ(preview.windowTitle(), r.Title);
    EXPECT_EQ(preview.lbPages->text(), u"Страница 1 из 1");
    const int width = preview.pvPages->width();
    preview.cbZoom->setCurrentIndex(preview.cbZoom->findText(u"200%"_s));
    // At 200% the page view must become more than half again as wide as at the starting zoom.
    EXPECT_GT(preview.pvPages->width(), width * 3 / 2);

    const QString path = dir.filePath(u"out.pdf"_s);
    gui.files.answer(path);
    test::clickButton(&preview, u"Сохранить в PDF..."_s);
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    ASSERT_EQ(gui.files.shown().size(), 1u);
}

// A computer without a printer: the print dialog offers no file of its own to print to (the preview saves
// its PDF through the program's file dialog), and accepting it tells the user nothing was printed, without
// a warning of Qt's.
TEST(ReportPreview, PrintingWithoutAPrinterSaysSo)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this computer has a printer";
    test::GuiFakes gui;
    TfrReport r;
    evalText(r, u"Строка"_s);
    TfrmPreview preview(r);
    preview.show();
    bool offeredFile = true;
    // The zero-time timer runs once the print dialog's own event loop is running: it looks for a
    // visible file name field and then accepts the dialog.
    QTimer::singleShot(0, &preview, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        offeredFile = dialog->findChild<QLineEdit *>(u"filename"_s)
                      && dialog->findChild<QLineEdit *>(u"filename"_s)->isVisibleTo(dialog);
        dialog->accept();
    });
    test::clickButton(&preview, u"Печать..."_s);
    EXPECT_FALSE(offeredFile);
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    // Accepting the dialog leads to exactly one message box with kCannotPrint, shown through the
    // fake.
    EXPECT_EQ(gui.boxes.shown()[0].text, kCannotPrint);
}

// The preview's own size is taller than a small screen: it opens shrunk into the screen.
TEST(ReportPreview, OpensWithinTheScreen)
{
    TfrReport r;
    evalText(r, u"Строка"_s);
    TfrmPreview preview(r);
    const QRect area = preview.screen()->availableGeometry();
    // On a screen 1000 pixels tall or more the preview would fit anyway and the test would prove
    // nothing.
    ASSERT_LT(area.height(), 1000) << "the test screen holds the preview whole";
    EXPECT_LE(preview.width(), area.width());
    EXPECT_LE(preview.height(), area.height());
    EXPECT_TRUE(area.contains(preview.pos())) << preview.pos().x() << "," << preview.pos().y();
}

TEST(ReportExpr, DeepExpressionsAreRefusedBeforeTheyReachTheStack)
{
    const auto repeat = [](const QString &piece, int times) { return piece.repeated(times); };
    struct Case
    {
        const char *name;
        QString text;
    };
    // Each case goes past a limit by nesting or by length. It must be refused while parsing with a
    // message holding "слишком" and shorter than 300 characters.
    const Case cases[] = {
        {"nested brackets", repeat(u"("_s, 10000) + u"1"_s + repeat(u")"_s, 10000)},
        {"nested square brackets", repeat(u"["_s, 10000) + u"1"_s + repeat(u"]"_s, 10000)},
        {"not after not", repeat(u"not "_s, 100000) + u"true"_s},
        {"minus after minus", repeat(u"-"_s, 100000) + u"1"_s},
        {"nested calls", repeat(u"IF(true, "_s, 10000) + u"1"_s + repeat(u", 0)"_s, 10000)},
        {"a long chain of +", u"1"_s + repeat(u" + 1"_s, 200000)},
        {"a longer chain of +", u"1"_s + repeat(u"+1"_s, 2000000)},
        {"a chain of and", u"true"_s + repeat(u" and true"_s, 200000)},
        {"a chain of or", u"false"_s + repeat(u" or false"_s, 200000)},
        {"a chain of *", u"1"_s + repeat(u" * 1"_s, 200000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TfrExpr e(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const dbc::DbError &e) {
            EXPECT_TRUE(e.message().contains(u"слишком"_s)) << e.message().left(300).toStdString();
            EXPECT_LT(e.message().size(), 300); // a piece of the text, not all of it
        }
    }
    // Within the limits expressions still parse and evaluate.
    TfrReport r;
    // One followed by kMaxDepth - 1 further "+ 1" terms: a chain just inside the limit, whose sum
    // the expected text puts at 1000.
    EXPECT_EQ(evalText(r, u"["_s + u"1"_s + repeat(u" + 1"_s, TfrExpr::kMaxDepth - 1) + u"]"_s), u"1000");
    const int levels = TfrExpr::kMaxNesting - 1; // and one more for the minus
    EXPECT_EQ(evalText(r, u"["_s + repeat(u"("_s, levels) + u"-1"_s + repeat(u")"_s, levels) + u"]"_s), u"-1");
}

TEST(ReportTemplate, ErrorsNameFileLineAndObjectInRussian)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QString xml;
        QStringList want;
    };
    const QString head = u"<report version=\"1\">\n<page name=\"P\">\n<band name=\"B\" type=\"reportTitle\">\n"_s;
    const Case cases[] = {
        {"cut short", head + u"<memo name=\"mCut\" x=\"0\">text"_s, {u"строка 4"_s, u"обрывается"_s}},
        {"tags that do not match", head + u"<memo name=\"mBad\">a</band>"_s, {u"строка 4"_s, u"разметка XML"_s}},
        {"an element inside a memo",
         head + u"<memo name=\"mIn\"><b/></memo></band></page></report>"_s,
         {u"строка 4"_s, u"объект «mIn»"_s}},
        {"a bad number",
         head + u"\n<memo name=\"mNum\" x=\"abc\"/></band></page></report>"_s,
         {u"строка 5"_s, u"объект «mNum»"_s, u"атрибуте x"_s}},
        {"an unknown band type",
         u"<report>\n<page>\n<band type=\"bogus\"/></page></report>"_s,
         {u"строка 3"_s, u"bogus"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(u"blk9.lrf"_s);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.xml.toUtf8());
        f.close();
        try {
            // Each file is written to the same path and truncated first, so the name in the
            // message is always blk9.lrf.
            TfrTemplate::LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const dbc::DbError &e) {
            const QString msg = e.message();
            // The message gives the file's name alone, not its folder.
            EXPECT_TRUE(msg.startsWith(u"Ошибка в шаблоне отчета «blk9.lrf», "_s)) << msg.toStdString();
            for (const QString &w : c.want)
                EXPECT_TRUE(msg.contains(w)) << msg.toStdString();
            // Qt's own explanations are English; none of them reaches the user.
            for (const char *english : {"Premature", "Expected", "mismatch", "document", "Opening"})
                EXPECT_FALSE(msg.contains(QLatin1String(english))) << msg.toStdString();
        }
    }
}

TEST(ReportTemplate, NumbersOutOfTheirBoundsAreRefused)
{
    const QString okPage = u"width=\"210\" height=\"297\""_s;
    // The page and band attributes are filled in separately, so each bound can be broken on its
    // own while the rest stays valid.
    const auto tmpl = [](const QString &pageAttrs, const QString &bandAttrs, const QString &object) {
        return u"<report><page name=\"P\" %1>\n<band name=\"B\" type=\"reportTitle\" %2>\n%3</band></page></report>"_s
            .arg(pageAttrs, bandAttrs, object);
    };
    const QString memoOk = u"<memo name=\"m\" x=\"1\" y=\"1\" w=\"10\" h=\"5\"/>"_s;
    struct Case
    {
        const char *name;
        QString xml;
        const char *attr; ///< named in the message
    };
    // NaN, zero, negative, infinite and absurdly large values are all refused. Top and bottom
    // margins of 150 each leave no body on a 297 mm page. A minSize above the size is refused too.
    const Case cases[] = {
        {"page width nan", tmpl(u"width=\"nan\""_s, {}, memoOk), "width"},
        {"page width zero", tmpl(u"width=\"0\""_s, {}, memoOk), "width"},
        {"page width negative", tmpl(u"width=\"-210\""_s, {}, memoOk), "width"},
        {"page height absurd", tmpl(u"height=\"1e9\""_s, {}, memoOk), "height"},
        {"page height infinite", tmpl(u"height=\"inf\""_s, {}, memoOk), "height"},
        {"margin nan", tmpl(okPage + u" left=\"nan\""_s, {}, memoOk), "left"},
        {"margins leave no room", tmpl(okPage + u" top=\"150\" bottom=\"150\""_s, {}, memoOk), "поля"},
        {"band height nan", tmpl(okPage, u"height=\"nan\""_s, memoOk), "height"},
        {"band height negative", tmpl(okPage, u"height=\"-1\""_s, memoOk), "height"},
        {"object x nan", tmpl(okPage, {}, u"<memo name=\"m\" x=\"nan\"/>"_s), "x"},
        {"object width negative", tmpl(okPage, {}, u"<picture name=\"p\" w=\"-5\"/>"_s), "w"},
        {"object height absurd", tmpl(okPage, {}, u"<memo name=\"m\" h=\"1e300\"/>"_s), "h"},
        {"font size zero", tmpl(okPage, {}, u"<memo name=\"m\" size=\"0\"/>"_s), "size"},
        {"font size nan", tmpl(okPage, {}, u"<memo name=\"m\" size=\"nan\"/>"_s), "size"},
        {"font size absurd", tmpl(okPage, {}, u"<memo name=\"m\" size=\"5000\"/>"_s), "size"},
        {"smallest size above the size", tmpl(okPage, {}, u"<memo name=\"m\" size=\"8\" minSize=\"9\"/>"_s), "minSize"},
        {"line width nan", tmpl(okPage, {}, u"<line name=\"l\" width=\"nan\"/>"_s), "width"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TfrTemplate::FromXml(c.xml);
            ADD_FAILURE() << "accepted";
        } catch (const dbc::DbError &e) {
            // The message names the attribute at fault and a line, "строка".
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.attr))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"строка"_s)) << e.message().toStdString();
        }
    }
    // A line may run up and to the left.
    const TfrTemplate t = TfrTemplate::FromXml(tmpl(okPage, {}, u"<line name=\"l\" x=\"50\" w=\"-20\" h=\"-3\"/>"_s));
    // A line's width may be negative, unlike an object's: the -20 is kept.
    EXPECT_DOUBLE_EQ(t.FindObject(u"l"_s)->Rect.width(), -20);
}

TEST(ReportPrepare, FaultsNameTheTemplateLineAndObject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"blk8.lrf"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(u"<report>\n<page name=\"P\">\n<band name=\"B\" type=\"reportTitle\" height=\"10\">\n"
            "<memo name=\"mOk\">ok</memo>\n<memo name=\"mVar\">[vNope]</memo>\n<memo name=\"mDiv\">[1 / 0]</memo>\n"
            "<memo name=\"mSyntax\">[1 +]</memo>\n</band></page></report>"_s.toUtf8());
    f.close();
    struct Case
    {
        const char *object;
        int line;
        const char *what;
    };
    // Each case lists the object, its line in the file, and a piece of the expected reason.
    const Case cases[] = {{"mSyntax", 7, "Ошибка в выражении"}, {"mVar", 5, "vNope"}, {"mDiv", 6, "деление на ноль"}};
    ASSERT_TRUE(QFileInfo::exists(path));
    TfrReport r;
    r.Title = u"8. Отчет"_s;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.object);
        // Loading anew each time brings back every object that the previous pass erased.
        r.LoadFromFile(path);
        // Only the object at fault stays, so each fault is met on its own.
        auto &objects = r.Template().Pages[0]->Bands[0]->Objects;
        std::erase_if(objects, [&](const auto &o) { return o->Name != QLatin1String(c.object); });
        const QString err = errorOf(r);
        // The message starts with the report's title, the file's name, the line and the object, in
        // that order.
        EXPECT_TRUE(err.startsWith(u"Отчет «8. Отчет», шаблон «blk8.lrf», строка %1, объект «%2»: "_s.arg(c.line).arg(
            QLatin1String(c.object))))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.what))) << err.toStdString();
    }
}

TEST(ReportPrepare, HeaderStaysWithItsFirstRow)
{
    Table t({u"N"_s}, {{1}, {2}});
    TfrReport r;
    r.Data.AddDataSet(u"t"_s, &t);
    // Body: 100 - 20 margins = 80 mm. A title of 62 mm leaves 18: room for the 10 mm header, not for a row too.
    for (const char *reprint : {"reprint=\"1\"", ""}) {
        SCOPED_TRACE(reprint);
        r.Template() = TfrTemplate::FromXml(
            page(band(u"T"_s, u"reportTitle"_s, 62, memo(u"mT"_s, u"t"_s))
                     + band(u"Hdr"_s, u"header"_s, 10, memo(u"mHdr"_s, u"H"_s), QString::fromLatin1(reprint))
                     + band(u"Data"_s, u"masterData"_s, 10, memo(u"mRow"_s, u"[t.\"N\"]"_s), u"dataset=\"t\""_s),
                 100));
        r.PrepareReport();
        EXPECT_EQ(texts(r, u"mHdr"_s), QStringList{u"p2:H"_s});
        EXPECT_EQ(texts(r, u"mRow"_s), (QStringList{u"p2:1"_s, u"p2:2"_s}));
    }
    // A header that already heads its page stays there, whatever the row's size.
    r.Template() = TfrTemplate::FromXml(
        page(band(u"Hdr"_s, u"header"_s, 10, memo(u"mHdr"_s, u"H"_s))
                 + band(u"Data"_s, u"masterData"_s, 75, memo(u"mRow"_s, u"[t.\"N\"]"_s), u"dataset=\"t\""_s),
             100));
    r.PrepareReport();
    EXPECT_EQ(texts(r, u"mHdr"_s), QStringList{u"p1:H"_s});
    EXPECT_EQ(texts(r, u"mRow"_s), (QStringList{u"p2:1"_s, u"p3:2"_s}));
}

TEST(ReportPrepare, LongTextShrinksToItsFloorThenGrowsItsRow)
{
    const QString longer = u"Преображенский Александр Вячеславович, ООО «Ювелирный дом на Большой Никитской улице»"_s;
    const QString shorter = u"Преображенский Александр Вячеславович"_s;
    TfrReport r;
    // Builds one template row and returns the prepared items by name; each name is used once, so
    // none is overwritten.
    const auto prepare = [&](const QString &text) {
        // One row: a shrinking, stretching field with its stretching neighbour and a label; a row below.
        r.Template() = TfrTemplate::FromXml(
            page(band(u"B"_s, u"reportTitle"_s, 14,
                      u"<memo name=\"lb\" x=\"0\" y=\"0\" w=\"20\" h=\"6\">Клиент:</memo>"
                      "<memo name=\"mNm\" x=\"20\" y=\"0\" w=\"60\" h=\"6\" size=\"10\" minSize=\"7\" frame=\"b\" "
                      "stretch=\"1\">%1</memo>"
                      "<memo name=\"mTel\" x=\"80\" y=\"0\" w=\"30\" h=\"6\" frame=\"b\" stretch=\"1\">тел.</memo>"
                      "<memo name=\"mBelow\" x=\"0\" y=\"7\" w=\"110\" h=\"5\">ниже</memo>"_s.arg(text))));
        r.PrepareReport();
        std::map<QString, TfrPreparedItem> out;
        for (const auto &i : r.PreparedPages().at(0).Items)
            out[i.Name] = i;
        return out;
    };
    // The shorter name fits on one line at a font between the size 10 and the floor 7, so the row
    // keeps its 6 mm. mBelow sits at the top margin plus its own y: 10 + 7.
    auto items = prepare(shorter);
    EXPECT_LT(items[u"mNm"_s].FontSize, 10); // smaller, on its one line
    EXPECT_GE(items[u"mNm"_s].FontSize, 7);
    EXPECT_DOUBLE_EQ(items[u"mNm"_s].Rect.height(), 6);
    EXPECT_DOUBLE_EQ(items[u"mBelow"_s].Rect.top(), 10 + 7);

    // The longer name does not fit on one line even at the floor, so the font stays at 7 and the
    // memo grows to more lines.
    items = prepare(longer);
    const QRectF nm = items[u"mNm"_s].Rect;
    EXPECT_DOUBLE_EQ(items[u"mNm"_s].FontSize, 7); // at its floor, on more lines
    EXPECT_GT(nm.height(), 6);
    // The stretching neighbour grows to the same bottom, the label without stretch keeps 6 mm, and
    // mBelow moves down by just the growth, nm.height() - 6.
    EXPECT_DOUBLE_EQ(items[u"mTel"_s].Rect.bottom(), nm.bottom()); // the row grows as one
    EXPECT_DOUBLE_EQ(items[u"lb"_s].Rect.height(), 6);             // a label keeps its size
    EXPECT_NEAR(items[u"mBelow"_s].Rect.top(), 10 + 7 + nm.height() - 6, 1e-9);
    // The grown height is exactly the text's wrapped height at 7 points in the memo's 60 mm width.
    const double need = textHeightMm(itemFont(u"DejaVu Sans"_s, 7, false, false), longer, 60, Qt::TextWordWrap);
    EXPECT_NEAR(nm.height(), need, 1e-9);
}

TEST(ReportPdf, AWordLongerThanItsBoxBreaksInsideTheBox)
{
    const QString word = u"Константинопольский-Преображенский"_s;
    const QFont font = itemFont(u"DejaVu Sans"_s, 10, false, false);
    // oneLine measures the word in a box wide enough for it; narrow forces it into 20 mm.
    const QSizeF oneLine = textSizeMm(font, word, 500, Qt::TextWordWrap);
    const QSizeF narrow = textSizeMm(font, word, 20, Qt::TextWordWrap);
    EXPECT_LE(narrow.width(), 20);
    // The word fits within the 20 mm and takes more than two lines' height, so it is broken inside
    // the box.
    EXPECT_GT(narrow.height(), oneLine.height() * 2);
    // Words that fit are not broken: two short words in a box for one of them take two lines.
    const QSizeF two = textSizeMm(font, u"один два"_s, textSizeMm(font, u"один"_s, 500, 0).width() + 0.5,
                                  Qt::TextWordWrap);
    EXPECT_NEAR(two.height(), 2 * oneLine.height() - 1, 0.2);
}

TEST(ReportPdf, AWholeFrameLooksAsItsFourSidesDrawnOneByOne)
{
    // 10 dots a millimetre and a 0.2 mm pen: every edge on whole dots, so the two drawings compare exactly.
    const auto render = [](const std::vector<int> &frames) {
        TfrPreparedPage page;
        page.Size = QSizeF(8, 6);
        for (int frame : frames) {
            TfrPreparedItem item;
            item.Rect = QRectF(1, 1, 5, 3);
            item.Frame = frame;
            page.Items.push_back(item);
        }
        QImage image(80, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintPage(painter, page, 10);
        return image;
    };
    const QImage whole = render({frbLeft | frbTop | frbRight | frbBottom});
    // A frame with all four sides set draws the same dots as four items with one side each, while
    // leaving the bottom out changes the picture.
    EXPECT_EQ(whole, render({frbLeft, frbTop, frbRight, frbBottom}));
    EXPECT_NE(whole, render({frbLeft, frbTop, frbRight})); // the drawing shows each side
}
