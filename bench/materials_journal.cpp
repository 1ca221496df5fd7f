// The materials journal (report 2) of one year over 100,000 items (GMR_BENCH_ROWS), prepared by the report
// engine and written to PDF, against the same four statements written for bare SQLite and their rows drawn
// with QPainter into a PDF; both PDFs are read back to check they show the same items.
#include "benchdm.h"
#include "benchpdf.h"
#include "printing/rdm.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

const int kItems = bench::itemCount();

/// Three metals under the metals folder; one metal line per item, in a material document of its own.
void fillMaterialLines(const RawDb &db)
{
    // The one transaction around all the inserts means they commit together at COMMIT instead of
    // one by one.
    db.exec("BEGIN");
    db.exec("INSERT INTO Unt (UntNm) VALUES ('г')");
    // The three metals sit under the row with key 1, and IsFld = 0 marks them as elements, not
    // folders.
    db.exec("INSERT INTO TMC (TMCNm, UpID, IsFld, Unt, Ratio) VALUES ('Золото 585', 1, 0, 1, 0.585)");
    db.exec("INSERT INTO TMC (TMCNm, UpID, IsFld, Unt, Ratio) VALUES ('Золото 750', 1, 0, 1, 0.75)");
    db.exec("INSERT INTO TMC (TMCNm, UpID, IsFld, Unt, Ratio) VALUES ('Серебро 925', 1, 0, 1, 0.925)");
    // The smallest element key is taken as the first metal, and the other two are reached as
    // metal0 + 1 and metal0 + 2. This holds when these three are the only elements and got
    // consecutive keys.
    const Statement firstMetal(db.handle(), "SELECT Min(TMCID) FROM TMC WHERE IsFld = 0");
    sqlite3_step(firstMetal.get());
    const int metal0 = sqlite3_column_int(firstMetal.get(), 0);
    // Each item gets a material document of its own, tied to the Dvc key i + 1.
    const Statement doc(db.handle(), "INSERT INTO TMCDoc (Dvc) VALUES (?1)");
    // ?3 fills both IQnt and IBQnt, and ?4 fills both Qnt and BQnt, so the two balances built from
    // them carry the same numbers.
    const Statement line(db.handle(),
                         "INSERT INTO TMCMv (TMCDoc, TMC, IQnt, IBQnt, Qnt, BQnt) VALUES (?1, ?2, ?3, ?3, ?4, ?4)");
    for (int i = 0; i < kItems; ++i) {
        // A prepared statement must be reset before it runs again. Its bindings survive the reset,
        // and each bind below overwrites them.
        sqlite3_reset(doc.get());
        sqlite3_bind_int(doc.get(), 1, i + 1);
        if (sqlite3_step(doc.get()) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
        sqlite3_reset(line.get());
        // The document insert must step first: its new key, read here, is the line's TMCDoc.
        sqlite3_bind_int64(line.get(), 1, sqlite3_last_insert_rowid(db.handle()));
        // The metals are used in turn: i = 0 takes metal0, i = 4 takes metal0 + 1, i = 5 takes
        // metal0 + 2.
        sqlite3_bind_int(line.get(), 2, metal0 + i % 3);
        // The quantity in is 1.5 to 3.0 in steps of 0.25. For example, i = 9 gives 9 % 7 = 2, so
        // 2.0.
        sqlite3_bind_double(line.get(), 3, 1.5 + (i % 7) * 0.25);
        // The quantity out is 1.0 to 2.0. For example, i = 9 gives 9 % 5 = 4, so 2.0.
        sqlite3_bind_double(line.get(), 4, 1.0 + (i % 5) * 0.25);
        if (sqlite3_step(line.get()) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
    }
    db.exec("COMMIT");
}

// Records of type 3 or 4 count PrtQnt times, or once when PrtQnt is null; every other type counts
// once. For example, RecTp 4 with PrtQnt 2 doubles its quantities.
const char *const kWeight = "(CASE WHEN d.RecTp IN (3,4) THEN IFNULL(d.PrtQnt,1) ELSE 1 END)";
// The joins run from the record through its document and line to the material t and its parent c.
// The unit is a left join, so materials without a unit still appear with an empty unit name.
const char *const kFrom =
    " FROM Dvc d JOIN TMCDoc td ON d.DvcID = td.Dvc JOIN TMCMv m ON td.TMCDocID = m.TMCDoc "
    "JOIN TMC t ON t.TMCID = m.TMC JOIN TMC c ON c.TMCID = t.UpID LEFT JOIN Unt u ON u.UntID = t.Unt ";

// Builds the balance before the date ?1. A line adds its incoming quantity when d.Dt < ?1 and
// subtracts its outgoing quantity when d.ODt < ?1. n uses IQnt/Qnt and g uses IBQnt/BQnt, both
// weighted by kWeight. For example, 2.0 in and 1.5 out before ?1 leaves 0.5. HAVING repeats both
// sums so that materials with both balances zero are dropped. ?2 is the class of the parent
// folder.
QByteArray balanceSql()
{
    const QByteArray n = QByteArray("Sum(") + kWeight
                         + "*((CASE WHEN d.Dt < ?1 THEN IFNULL(m.IQnt,0) ELSE 0 END)-(CASE WHEN d.ODt < ?1 THEN "
                           "IFNULL(m.Qnt,0) ELSE 0 END)))";
    const QByteArray g = QByteArray("Sum(") + kWeight
                         + "*((CASE WHEN d.Dt < ?1 THEN IFNULL(m.IBQnt,0) ELSE 0 END)-(CASE WHEN d.ODt < ?1 THEN "
                           "IFNULL(m.BQnt,0) ELSE 0 END)))";
    return "SELECT t.TMCID, t.TMCNm, u.UntNm, " + n + ", " + g + kFrom
           + "WHERE (d.Dt < ?1 OR d.ODt < ?1) AND abs(c.ClsID) = ?2 GROUP BY t.TMCID, t.TMCNm, u.UntNm, t.Ratio HAVING "
           + n + " <> 0 OR " + g + " <> 0";
}

// Makes four columns in a fixed order: in and out, then the IB/B pair. Each counts a quantity only
// when its date lies within [?1, ?2], weighted by kWeight. With sum set, each is wrapped in Sum()
// for the grouped totals.
QByteArray moveCols(bool sum)
{
    QByteArray out;
    for (const char *c : {"d.Dt:m.IQnt", "d.ODt:m.Qnt", "d.Dt:m.IBQnt", "d.ODt:m.BQnt"}) {
        // Each pair names a date column and a quantity column. For example, "d.ODt:m.Qnt" gives
        // p[0] = "d.ODt" and p[1] = "m.Qnt".
        const QList<QByteArray> p = QByteArray(c).split(':');
        const QByteArray e = "CASE WHEN " + p[0] + " >= ?1 AND " + p[0] + " <= ?2 THEN " + p[1] + "*" + kWeight
                             + " ELSE 0 END";
        out += ", " + (sum ? "Sum(" + e + ")" : e);
    }
    return out;
}

// A line enters the period when either its in date or its out date falls within it. The class here
// is ?3, not ?2 as in balanceSql, so callers pass {from, to, 3} rather than {from, 3}.
const char *const kPeriod =
    "WHERE ((d.Dt >= ?1 AND d.Dt <= ?2) OR (d.ODt >= ?1 AND d.ODt <= ?2)) AND abs(c.ClsID) = ?3 ";

QString number(sqlite3_stmt *s, int col)
{
    // The number is written with three decimals in the Russian format, so 1.5 becomes "1,500".
    return QLocale(QLocale::Russian).toString(sqlite3_column_double(s, col), 'f', 3);
}

QString text(sqlite3_stmt *s, int col)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, col));
    // A NULL column yields a null pointer, which becomes an empty cell.
    return p ? QString::fromUtf8(p) : QString();
}

QString date(sqlite3_stmt *s, int col)
{
    // A NULL date gives an empty cell. Any other value is read as an OLE date and written as
    // dd.MM.yyyy.
    return sqlite3_column_type(s, col) == SQLITE_NULL
               ? QString()
               : oledate::toDate(sqlite3_column_double(s, col)).toString(u"dd.MM.yyyy"_s);
}

/// Runs `sql` and draws its rows as a table: dates, texts and numbers by the column kinds `kinds` (d, t, n,
/// and f for the material's full name from its key).
qint64 table(const RawDb &db, const QByteArray &sql, const QList<double> &params, const char *kinds,
             const QHash<int, QString> &names, PdfTable &pdf)
{
    const Statement q(db.handle(), sql.constData());
    // Every parameter is bound as a double by position: params[0] goes to ?1.
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_double(q.get(), i + 1, params[i]);
    std::vector<PdfColumn> columns;
    // kinds ends at its terminating zero and has one letter per result column, in the query's
    // order. Any letter other than d, t or f gets a right-aligned number column.
    for (int c = 0; kinds[c]; ++c) {
        switch (kinds[c]) {
        case 'd': columns.push_back({22}); break;
        case 't': columns.push_back({30}); break;
        case 'f': columns.push_back({60}); break;
        default: columns.push_back({25, Qt::AlignRight}); break;
        }
    }
    pdf.setColumns(std::move(columns));
    qint64 rows = 0;
    QStringList cells;
    // One PDF row is drawn per result row. The count returned is compared with the engine's record
    // count.
    while (sqlite3_step(q.get()) == SQLITE_ROW) {
        cells.clear();
        for (int c = 0; kinds[c]; ++c) {
            switch (kinds[c]) {
            case 'd': cells << date(q.get(), c); break;
            case 't': cells << text(q.get(), c); break;
            // Keys missing from names give an empty cell, since QHash::value returns a default
            // QString.
            case 'f': cells << names.value(sqlite3_column_int(q.get(), c)); break;
            default: cells << number(q.get(), c); break;
            }
        }
        pdf.row(cells);
        ++rows;
    }
    return rows;
}

/// The same statements run on bare SQLite, their rows drawn by hand with QPainter into a PDF.
Tally bare(const RawDb &db, const QString &path)
{
    // The parent->child names are built inside bare, so that query's cost is part of the timed
    // baseline.
    QHash<int, QString> names;
    {
        const Statement q(db.handle(),
                          "SELECT t.TMCID, p.TMCNm || '->' || t.TMCNm FROM TMC t JOIN TMC p ON p.TMCID = t.UpID");
        while (sqlite3_step(q.get()) == SQLITE_ROW)
            names.insert(sqlite3_column_int(q.get(), 0), text(q.get(), 1));
    }
    // The period is the same year that main gives the report, as OLE dates.
    const double from = oledate::fromDate(QDate(2021, 1, 1)), to = oledate::fromDate(QDate(2021, 12, 31));
    PdfTable pdf(path, QPageLayout::Landscape, 7.5, u"Журнал учета ТМЦ"_s);
    Tally t;
    pdf.line(u"Остатки на начало периода"_s);
    t.rows += table(db, balanceSql(), {from, 3}, "ftnn", names, pdf);
    pdf.line(u"Движение за период"_s);
    t.rows += table(db,
                    "SELECT d.Dt, d.N, d.ODt, d.ClntNm, t.TMCID, u.UntNm" + moveCols(false) + kFrom + kPeriod
                        + "ORDER BY d.Dt, d.DvcID",
                    {from, to, 3}, "dtdtftnnnn", names, pdf);
    pdf.line(u"Итоги за период"_s);
    t.rows += table(db,
                    "SELECT t.TMCID, u.UntNm" + moveCols(true) + kFrom + kPeriod
                        + "GROUP BY t.TMCID, t.TMCNm, u.UntNm, t.Ratio",
                    {from, to, 3}, "ftnnnn", names, pdf);
    pdf.line(u"Остатки на конец периода"_s);
    // The closing balance is taken before to + 1, one day after the last day, so that lines dated
    // any time on 31 December count. For example, noon on that day is to + 0.5.
    t.rows += table(db, balanceSql(), {to + 1, 3}, "ftnn", names, pdf);
    pdf.finish();
    // textChars carries the PDF's size in bytes here, which is printed later in KB.
    t.textChars = QFileInfo(path).size();
    return t;
}

/// The item numbers ("20-00001") a PDF shows, read back from its text.
qsizetype numbersShown(const QString &path)
{
    // The pattern matches numbers such as "20-00001": digits, a dash, then at least five digits.
    // It is compiled once for both calls.
    static const QRegularExpression number(u"\\b\\d+-\\d{5,}\\b"_s);
    return matchesOf(pdfText(path), number).size();
}

} // namespace

int main(int argc, char **argv)
{
    // An offscreen platform is used unless the caller chose one, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    DmBench b("materials_journal", kItems);
    // The lines are written through the bare connection before the data module opens the database.
    fillMaterialLines(*b.raw);
    if (!b.dm->OpenDB())
        return 1;
    // QFile::copy does not overwrite, so a template already at TemplatePath(2) stays as it is.
    QFile::copy(QCoreApplication::applicationDirPath() + u"/../program/blk2.lrf"_s, TRDM::TemplatePath(2));
    TRDM rdm(*b.dm);
    TRptCnd cnd = TRptCnd::ForItem(riRpt2);
    // This is the same year that bare() uses, so both sides select the same lines.
    cnd.FDt = QDate(2021, 1, 1);
    cnd.LDt = QDate(2021, 12, 31);
    const QString pdf = QDir(AppPaths::programDir()).filePath(u"ours.pdf"_s);
    qint64 rows = 0;
    // Instead of a preview, the handler sums the records of the four datasets and exports the
    // prepared report to PDF. rows is reset on each call because the timed lambda runs more than
    // once. The previous handler is kept so it can be put back.
    const auto previous = report::setPreviewHandler([&](report::TfrReport &r) {
        rows = 0;
        for (auto *ds : {&rdm.frDBDS, &rdm.frDBDS2, &rdm.frDBDS3, &rdm.frDBDS4})
            rows += ds->DataSet ? ds->DataSet->RecordCount() : 0;
        r.ExportPdf(pdf);
    });
    Tally ours, base;
    const double oursMs = bestMs(
        [&] {
            rdm.ShowRpt(cnd);
            // The Tally takes the rows counted by the handler and the PDF's size in bytes.
            return Tally{rows, QFileInfo(pdf).size(), 0, {}};
        },
        ours, 2);
    const double baseMs = bestMs([&] { return bare(*b.raw, QDir(AppPaths::programDir()).filePath(u"base.pdf"_s)); },
                                 base, 2);
    report::setPreviewHandler(previous);
    // Both files must show the same items (an empty text: the tool to read PDFs is missing).
    const qsizetype oursShown = numbersShown(pdf);
    const qsizetype baseShown = numbersShown(QDir(AppPaths::programDir()).filePath(u"base.pdf"_s));
    if (oursShown != baseShown) {
        std::fprintf(stderr, "materials_journal: the PDFs show %lld and %lld item numbers\n",
                     static_cast<long long>(oursShown), static_cast<long long>(baseShown));
        return 1;
    }
    // Equal row counts are required, and b.boxes.failed also fails the run.
    if (ours.rows != base.rows || b.boxes.failed) {
        std::fprintf(stderr, "materials_journal: %lld rows vs %lld\n", static_cast<long long>(ours.rows),
                     static_cast<long long>(base.rows));
        return 1;
    }
    // A ratio above 1 means the report engine took longer than the bare baseline.
    std::printf("BENCH %s: ratio %.2f (%.0f ms vs %.0f ms; %lld rows each, PDF %lld KB vs %lld KB, "
                "%lld item numbers read back from each)\n",
                sizedName("materials_journal", kItems).constData(), oursMs / baseMs, oursMs, baseMs,
                static_cast<long long>(ours.rows), static_cast<long long>(ours.textChars / 1024),
                static_cast<long long>(base.textChars / 1024), static_cast<long long>(oursShown));
    return 0;
}
