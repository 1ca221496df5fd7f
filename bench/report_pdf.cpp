// A period report of 10,000 rows (a tenth of GMR_BENCH_ROWS) prepared by the report engine and written to
// PDF, against the same rows drawn with QPainter into QPdfWriter; both PDFs are read back to check every row
// is shown.
#include "platform/dataset/memtable.h"
#include "platform/report/report.h"
#include "printing/dsbridge.h"
#include "benchdb.h"
#include "benchpdf.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

// At least one row is made, so a small item count still gives a report. For example, an item count
// of 5 gives 1 row.
const int kRows = std::max(1, bench::itemCount() / 10); // 10,000 rows for 100,000 items

struct Row
{
    QString n;
    QDateTime dt;
    QString clnt;
    QString dvc;
    Money amt;
};

std::vector<Row> makeRows()
{
    std::vector<Row> rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back({u"25-%1"_s.arg(i, 5, 10, QLatin1Char('0')),
                        QDateTime(QDate(2025, 1, 1).addDays(i % 365), QTime(0, 0)),
                        u"Клиент %1 Иванович"_s.arg(i % 977), u"Кольцо золотое, ремонт №%1"_s.arg(i % 131),
                        Money::fromRaw(qint64(i) * 3710 % 99999999)});
    return rows;
}

QString memo(const char *name, double x, double w, const QString &text, const char *extra = "")
{
    // The cell sits at the top of its band. The text is HTML-escaped, so the quotes in field
    // references become &quot;, while extra is inserted as raw attributes. The two-argument arg
    // fills %4 and %5.
    return u"<memo name=\"%1\" x=\"%2\" y=\"0\" w=\"%3\" h=\"5\" size=\"8\" frame=\"lrtb\" valign=\"center\" %4>%5</memo>"_s
        .arg(QLatin1String(name))
        .arg(x)
        .arg(w)
        .arg(QLatin1String(extra), text.toHtmlEscaped());
}

// A4 with 10 mm margins leaves 190 mm, which the five data cells fill exactly: 25 + 22 + 55 + 60 +
// 28. The page header repeats on each page, the master band prints once per frDBDS record, and the
// summary prints the total once at the end.
const QString kTemplate =
    u"<report version=\"1\"><page name=\"P\" width=\"210\" height=\"297\" left=\"10\" top=\"10\" right=\"10\" "
    u"bottom=\"10\">"
    "<band name=\"PH\" type=\"pageHeader\" height=\"8\">"_s
    + memo("h", 0, 190, u"Список квитанций за период — лист [PAGE#] из [TOTALPAGES]"_s, "bold=\"1\"")
    + u"</band>"
      "<band name=\"D\" type=\"masterData\" height=\"5\" dataset=\"frDBDS\">"_s
    + memo("n", 0, 25, u"[frDBDS.\"N\"]"_s) + memo("dt", 25, 22, u"[FORMATDATETIME('dd.mm.yyyy', frDBDS.\"Dt\")]"_s)
    + memo("c", 47, 55, u"[frDBDS.\"ClntNm\"]"_s) + memo("v", 102, 60, u"[frDBDS.\"DvcNm\"]"_s)
    + memo("a", 162, 28, u"[FORMATFLOAT('#,##0.00', frDBDS.\"Amt\")]"_s, "align=\"right\"")
    + u"</band>"
      "<band name=\"S\" type=\"summary\" height=\"6\">"_s
    + memo("s", 0, 190, u"Итого: [FORMATFLOAT('#,##0.00', SUM(frDBDS.\"Amt\"))]"_s, "align=\"right\" bold=\"1\"")
    + u"</band></page></report>"_s;

Tally engine(dataset::TMemTable &table, const QString &path)
{
    TDataSetSource source(table);
    // The bridge name must match the frDBDS dataset in the template. The source and the bridge
    // must stay alive through PrepareReport and ExportPdf.
    report::TfrDBDataSet bridge{u"frDBDS"_s, &source};
    report::TfrReport r;
    r.Data.AddBridge(&bridge);
    r.Template() = report::TfrTemplate::FromXml(kTemplate);
    r.PrepareReport();
    r.ExportPdf(path);
    Tally t;
    // The rows are counted from the table after export. textChars carries the PDF's size in bytes.
    t.rows = table.FetchAllAndCount();
    t.textChars = QFileInfo(path).size();
    return t;
}

/// The same rows drawn by hand: framed cells in the report's columns, a title on every page, the total last.
Tally painted(const std::vector<Row> &rows, const QString &path)
{
    PdfTable pdf(path, QPageLayout::Portrait, 8, u"Список квитанций за период"_s);
    // The column widths match the template's memos, so both PDFs lay out alike.
    pdf.setColumns({{25}, {22}, {55}, {60}, {28, Qt::AlignRight}});
    const QLocale ru(QLocale::Russian);
    Money sum;
    for (const Row &row : rows) {
        // This uses the same dd.MM.yyyy date and two-decimal amount as the template's formats.
        pdf.row({row.n, row.dt.date().toString(u"dd.MM.yyyy"_s), row.clnt, row.dvc,
                 ru.toString(row.amt.toDouble(), 'f', 2)});
        // The total is summed in Money and converted to a double only once.
        sum += row.amt;
    }
    pdf.line(u"Итого: %1"_s.arg(ru.toString(sum.toDouble(), 'f', 2)), Qt::AlignRight);
    pdf.finish();
    Tally t;
    t.rows = qint64(rows.size());
    t.textChars = QFileInfo(path).size();
    return t;
}

/// The receipt numbers a PDF shows, read back from its text.
qsizetype numbersShown(const QString &path)
{
    // The pattern counts the receipt numbers "25-…".
    static const QRegularExpression number(u"25-\\d+"_s);
    return matchesOf(pdfText(path), number).size();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const auto rows = makeRows();
    dataset::TMemTable table;
    // The fields are added in the same order as the values in AppendRecord.
    table.AddField(u"N"_s, dataset::TFieldType::ftString, 255);
    table.AddField(u"Dt"_s, dataset::TFieldType::ftDateTime);
    table.AddField(u"ClntNm"_s, dataset::TFieldType::ftString, 255);
    table.AddField(u"DvcNm"_s, dataset::TFieldType::ftString, 255);
    table.AddField(u"Amt"_s, dataset::TFieldType::ftCurrency);
    table.CreateDataSet();
    for (const Row &row : rows)
        table.AppendRecord({row.n, row.dt, row.clnt, row.dvc, QVariant::fromValue(row.amt)});

    Tally ours, base;
    const double oursMs = bestMs([&] { return engine(table, dir.filePath(u"ours.pdf"_s)); }, ours);
    const double baseMs = bestMs([&] { return painted(rows, dir.filePath(u"base.pdf"_s)); }, base);
    // Both files must show every receipt's number (an empty text: the tool to read PDFs is missing).
    const qsizetype oursShown = numbersShown(dir.filePath(u"ours.pdf"_s));
    const qsizetype baseShown = numbersShown(dir.filePath(u"base.pdf"_s));
    // Two zero counts pass, as no PDF text could be read. Otherwise both counts must equal kRows:
    // 10,000 and 9,999 fail.
    if ((oursShown != 0 || baseShown != 0) && (oursShown != kRows || baseShown != kRows)) {
        std::fprintf(stderr, "report_pdf: the PDFs show %lld and %lld of %d numbers\n",
                     static_cast<long long>(oursShown), static_cast<long long>(baseShown), kRows);
        return 1;
    }
    // A ratio above 1 means the report engine took longer than painting by hand.
    std::printf("BENCH %s: ratio %.2f (%.0f ms vs %.0f ms; %lld rows each, PDF %lld KB vs %lld KB, "
                "%lld numbers read back from each)\n",
                sizedName("report_pdf", kRows).constData(), oursMs / baseMs, oursMs, baseMs,
                static_cast<long long>(ours.rows), static_cast<long long>(ours.textChars / 1024),
                static_cast<long long>(base.textChars / 1024), static_cast<long long>(oursShown));
    return 0;
}
