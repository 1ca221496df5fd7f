// The money-lines export (report 7) of 100,000 lines on works (GMR_BENCH_ROWS), against a bare SQLite loop
// that runs the same statement written for SQLite and writes the same bytes.
#include "benchdm.h"
#include "printing/csvexport.h"
#include "printing/rdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

// Items and money lines use the same count, so the 1 + i % kItems below gives item number i + 1
// exactly one work line.
const int kItems = bench::itemCount();
const int kLines = bench::itemCount();

/// One work line per item and one money line on each, over the year 2021.
void fillMoneyLines(const RawDb &db)
{
    // One transaction around all inserts, closed by the COMMIT after the loop.
    db.exec("BEGIN");
    // The work lines inserted below all refer to work 1.
    db.exec("INSERT INTO Wrk (WrkNm, WrkArt, WrkPrc, UpID, IsFld) VALUES ('Пайка', 'Р-1', 100, 0, 0)");
    const Statement wrk(db.handle(), "INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Foto) VALUES (?1, 1, 100, 1, 0)");
    const Statement csh(db.handle(), "INSERT INTO Csh (DvcWrk, Dt, Amt) VALUES (?1, ?2, ?3)");
    const double firstDay = oledate::fromDate(QDate(2021, 1, 1));
    for (int i = 0; i < kLines; ++i) {
        sqlite3_reset(wrk.get());
        sqlite3_bind_int(wrk.get(), 1, 1 + i % kItems);
        if (sqlite3_step(wrk.get()) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
        sqlite3_reset(csh.get());
        // The money line points at the work line just stepped, so the work insert must come before
        // this read of the last row id.
        sqlite3_bind_int64(csh.get(), 1, sqlite3_last_insert_rowid(db.handle()));
        // Days wrap at 360, so every date stays in 2021, and the hour is i % 7. For example, i = 8
        // gives day 8 at 01:00 (9 January), while i = 7 gives midnight.
        sqlite3_bind_double(csh.get(), 2, firstDay + (i % 360) + (i % 7) / 24.0);
        // Every fifth line is money paid out. For example, i = 0 gives -50.25, while i = 3 gives
        // 100.5 + 3 = 103.5.
        sqlite3_bind_double(csh.get(), 3, i % 5 == 0 ? -(50.25 + i % 300) : 100.5 + i % 900);
        if (sqlite3_step(csh.get()) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
    }
    db.exec("COMMIT");
}

/// Answers the "open now?" question with No; any other box fails the bench.
class NoBoxes final : public gui::MessageBoxes
{
public:
    // Always answers No; a box that offers no No button is printed and marks the run as failed.
    gui::Button exec(QWidget *, const gui::Box &box) override
    {
        if (!(box.buttons & gui::Button::No)) {
            std::fprintf(stderr, "csv_export: %s\n", qPrintable(box.text));
            failed = true;
        }
        return gui::Button::No;
    }
    bool failed = false;
};

QString text(sqlite3_stmt *s, int col)
{
    // A Null column yields a null QString, so it writes an empty field.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, col)) : QString();
}

QString number(sqlite3_stmt *s, int col)
{
    if (sqlite3_column_type(s, col) == SQLITE_NULL)
        return {};
    // Uses fifteen significant digits and a comma as the decimal mark, so 103.5 becomes "103,5".
    return QString::number(sqlite3_column_double(s, col), 'g', 15).replace(u'.', u',');
}

QString date(sqlite3_stmt *s, int col)
{
    if (sqlite3_column_type(s, col) == SQLITE_NULL)
        return {};
    const QDateTime dt = oledate::toDateTime(sqlite3_column_double(s, col));
    // A value at exactly midnight shows only the day; any other time adds the clock.
    return dt.time() == QTime(0, 0) ? dt.toString(u"dd.MM.yyyy"_s) : dt.toString(u"dd.MM.yyyy HH:mm:ss"_s);
}

/// The same file from the same statement written for SQLite: a line per money line on exactly one work or
/// material line.
QByteArray bare(const RawDb &db)
{
    // Counts, per money line, whether its work or material line reaches an item. It keeps only
    // lines tied to exactly one of the two, within a half-open date range, in date order.
    const Statement q(
        db.handle(),
        "SELECT Csh.Dt, Csh.Amt, LnkWrk, LnkTMC, CASE WHEN LnkWrk > 0 THEN wd.Dt ELSE td.Dt END, "
        "CASE WHEN LnkWrk > 0 THEN wd.N ELSE td.N END, CASE WHEN LnkWrk > 0 THEN wd.ClntNm ELSE td.ClntNm END, "
        "CASE WHEN LnkWrk > 0 THEN wd.ClntTel ELSE td.ClntTel END, "
        "Trim(CASE WHEN LnkWrk > 0 THEN ws.Nm ELSE ts.Nm END), CASE WHEN LnkWrk > 0 THEN wd.Nts ELSE td.Nts END "
        "FROM (SELECT Csh.*, (SELECT Count(Dvc.DvcID) FROM Dvc JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc "
        "WHERE DvcWrk.DvcWrkID = Csh.DvcWrk) AS LnkWrk, (SELECT Count(Dvc.DvcID) FROM Dvc JOIN TMCDoc ON "
        "Dvc.DvcID = TMCDoc.Dvc JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE TMCMv.TMCMvID = Csh.TMCMv) "
        "AS LnkTMC FROM Csh) AS Csh "
        "LEFT JOIN TMCMv m ON Csh.TMCMv = m.TMCMvID LEFT JOIN TMCDoc tdoc ON m.TMCDoc = tdoc.TMCDocID "
        "LEFT JOIN Dvc td ON tdoc.Dvc = td.DvcID LEFT JOIN DvcWrk w ON Csh.DvcWrk = w.DvcWrkID "
        "LEFT JOIN Dvc wd ON w.Dvc = wd.DvcID LEFT JOIN ServTp ts ON ts.ServTpID = td.ServTp "
        "LEFT JOIN ServTp ws ON ws.ServTpID = wd.ServTp "
        "WHERE Csh.Dt >= ?1 AND Csh.Dt < ?2 AND ((Csh.TMCMv IS NOT NULL) <> (Csh.DvcWrk IS NOT NULL)) "
        "ORDER BY Csh.Dt");
    sqlite3_bind_double(q.get(), 1, oledate::fromDate(QDate(2021, 1, 1)));
    // The exclusive bound of 1 January 2022 matches the report's inclusive last day of 31 December
    // 2021.
    sqlite3_bind_double(q.get(), 2, oledate::fromDate(QDate(2022, 1, 1)));
    QStringList lines{u"Дата;Получено денег(работы);Выдано денег (работы);Получено денег(материалы);"
                      "Выдано денег (материалы);Дата квит.;№ квит.;Клиент;Тел.;Услуга;Примечание"_s};
    while (sqlite3_step(q.get()) == SQLITE_ROW) {
        // Columns 2 and 3 are the link counts; a line with neither link writes no amount.
        const bool wrk = sqlite3_column_int(q.get(), 2) > 0;
        const bool tmc = sqlite3_column_int(q.get(), 3) > 0;
        // A zero amount counts as money received.
        const bool in = sqlite3_column_double(q.get(), 1) >= 0;
        const QString amt = number(q.get(), 1);
        // Notes lose their line breaks, so each money line stays on one line of the file.
        QStringList v{date(q.get(), 0),
                      wrk && in ? amt : QString(),
                      wrk && !in ? amt : QString(),
                      tmc && in ? amt : QString(),
                      tmc && !in ? amt : QString(),
                      date(q.get(), 4),
                      text(q.get(), 5),
                      CsvValue(text(q.get(), 6)),
                      CsvValue(text(q.get(), 7)),
                      CsvValue(text(q.get(), 8)),
                      CsvValue(text(q.get(), 9).replace(u'\n', u' ').replace(u'\r', u' '))};
        lines << v.join(u';');
    }
    return CsvBytes(lines);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DmBench b("csv_export", kItems);
    // The rows are written through the raw handle before the data module opens the database.
    fillMoneyLines(*b.raw);
    NoBoxes boxes;
    // Installed before OpenDB and the report, so every box either raises goes to NoBoxes.
    const gui::ScopedBoxes boxesInstalled(boxes);
    if (!b.dm->OpenDB())
        return 1;
    TRDM rdm(*b.dm);
    TRptCnd cnd = TRptCnd::ForItem(riRpt7);
    cnd.FDt = QDate(2021, 1, 1);
    cnd.LDt = QDate(2021, 12, 31);
    const QString out = QDir(AppPaths::programDir()).filePath(u"Out"_s);

    QByteArray ours, base;
    Tally seenOurs, seenBase;
    const double oursMs = bestMs(
        [&] {
            // Emptying the folder first leaves only this run's file. If no file appears, value(0)
            // gives an empty name, ours stays empty and the comparison below fails.
            QDir(out).removeRecursively();
            rdm.ShowRpt(cnd);
            const QStringList files = QDir(out).entryList({u"*.csv"_s});
            QFile f(QDir(out).filePath(files.value(0)));
            f.open(QIODevice::ReadOnly);
            ours = f.readAll();
            // Rows are counted as newline bytes.
            return Tally{ours.count('\n'), ours.size(), 0, {}};
        },
        seenOurs);
    const double baseMs = bestMs(
        [&] {
            base = bare(*b.raw);
            QFile f(QDir(AppPaths::programDir()).filePath(u"bare.csv"_s));
            f.open(QIODevice::WriteOnly);
            f.write(base);
            return Tally{base.count('\n'), base.size(), 0, {}};
        },
        seenBase);
    // Byte-for-byte equality is required, and any unexpected box also fails the run.
    if (ours != base || boxes.failed) {
        std::fprintf(stderr, "csv_export: the files differ (%lld vs %lld bytes)\n", static_cast<long long>(ours.size()),
                     static_cast<long long>(base.size()));
        return 1;
    }
    // A ratio above 1 means the report's export took longer than the bare loop.
    std::printf("BENCH %s: ratio %.2f (%.0f ms vs %.0f ms; %lld lines, %lld KB each)\n",
                sizedName("csv_export", kLines).constData(), oursMs / baseMs, oursMs, baseMs,
                static_cast<long long>(seenOurs.rows), static_cast<long long>(ours.size() / 1024));
    return 0;
}
