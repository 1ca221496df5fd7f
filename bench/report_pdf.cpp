// A 10,000-row period report prepared by the report engine and written to PDF, against QTextDocument
// printing an HTML table of the same rows to PDF.
#include "platform/dataset/memtable.h"
#include "platform/report/report.h"
#include "printing/dsbridge.h"
#include "benchdb.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

constexpr int kRows = 10000;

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
    return u"<memo name=\"%1\" x=\"%2\" y=\"0\" w=\"%3\" h=\"5\" size=\"8\" frame=\"lrtb\" valign=\"center\" %4>%5</memo>"_s
        .arg(QLatin1String(name))
        .arg(x)
        .arg(w)
        .arg(QLatin1String(extra), text.toHtmlEscaped());
}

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
    report::TfrDBDataSet bridge{u"frDBDS"_s, &source};
    report::TfrReport r;
    r.Data.AddBridge(&bridge);
    r.Template() = report::TfrTemplate::FromXml(kTemplate);
    r.PrepareReport();
    r.ExportPdf(path);
    Tally t;
    t.rows = table.RecordCount();
    t.textChars = QFileInfo(path).size();
    return t;
}

Tally textDocument(const std::vector<Row> &rows, const QString &path)
{
    QString html = u"<html><body><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">"_s;
    html.reserve(kRows * 260);
    const QLocale ru(QLocale::Russian);
    Money sum;
    for (const Row &row : rows) {
        html += u"<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td align=\"right\">%5</td></tr>"_s.arg(
            row.n, row.dt.toString(u"dd.MM.yyyy"_s), row.clnt.toHtmlEscaped(), row.dvc.toHtmlEscaped(),
            ru.toString(row.amt.toDouble(), 'f', 2));
        sum += row.amt;
    }
    html += u"</table><p align=\"right\"><b>Итого: %1</b></p></body></html>"_s.arg(ru.toString(sum.toDouble(), 'f', 2));
    QTextDocument doc;
    QFont f(u"DejaVu Sans"_s);
    f.setPointSizeF(8);
    doc.setDefaultFont(f);
    doc.setHtml(html);
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
    doc.print(&writer);
    Tally t;
    t.rows = kRows;
    t.textChars = QFileInfo(path).size();
    return t;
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
    const double baseMs = bestMs([&] { return textDocument(rows, dir.filePath(u"base.pdf"_s)); }, base);
    std::printf("BENCH report_pdf_10k: ratio %.2f (%.0f ms vs %.0f ms; %lld rows each, PDF %lld KB vs %lld KB)\n",
                oursMs / baseMs, oursMs, baseMs, static_cast<long long>(ours.rows),
                static_cast<long long>(ours.textChars / 1024), static_cast<long long>(base.textChars / 1024));
    return 0;
}
