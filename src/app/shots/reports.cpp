/*
 * Renders the first page of several reports over the demo database as PNG files. firstPage copies
 * the build's blk*.lrf templates into the program folder. It installs a preview handler that
 * exports the shown report to PDF, runs the report through TRDM, and restores the previous handler
 * on every path. It then converts page one with the external pdftoppm tool. Each shot starts from
 * a condition over a period and changes some of its fields. The group-document shot inserts the
 * rows it needs and deletes them whether the report succeeds or throws.
 */
#include "app/shots/shots.h"

#include "core/dm.h"
#include "platform/dataset/query.h"
#include "platform/report/preview.h"
#include "printing/rdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Prepares report `cnd` over the demo database and writes the first page of its PDF as `<name>.png`.
void firstPage(const shots::Context &ctx, const TRptCnd &cnd, const QString &name)
{
    const QDir built(QCoreApplication::applicationDirPath());
    for (const QString &file : built.entryList({u"blk*.lrf"_s}))
        QFile::copy(built.filePath(file), QDir(ctx.programDir).filePath(file));
    const QString pdf = QDir(ctx.outDir).filePath(name + u".pdf"_s);
    TRDM rdm(DM());
    bool shown = false;
    // The handler replaces the preview for this run only; previous is put back both on normal
    // return and on an exception.
    const auto previous = report::setPreviewHandler([&](report::TfrReport &r) {
        r.ExportPdf(pdf);
        shown = true;
    });
    try {
        rdm.ShowRpt(cnd);
    } catch (...) {
        report::setPreviewHandler(previous);
        throw;
    }
    report::setPreviewHandler(previous);
    // A report that never reached the preview leaves no PDF, so this case fails before pdftoppm
    // runs.
    if (!shown)
        throw std::runtime_error("the report showed nothing");
    QProcess p;
    // This converts page 1 only, at 110 dpi; -singlefile makes pdftoppm write <name>.png without a
    // page-number suffix.
    p.start(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"110"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, pdf,
                            QDir(ctx.outDir).filePath(name)});
    // The wait is up to 60 seconds. A timeout or a nonzero exit fails the shot and leaves the PDF
    // in place.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("pdftoppm failed");
    QFile::remove(pdf);
}

/// The demo data's months.
TRptCnd demoPeriod(int item)
{
    TRptCnd cnd = TRptCnd::ForItem(item);
    cnd.FDt = QDate(2025, 3, 1);
    cnd.LDt = QDate(2025, 4, 30);
    return cnd;
}

// Returns what ExecSQL returns for the statement; the callers here ignore it.
int execSql(const QString &sql)
{
    dataset::TQuery q;
    q.SetConnection(&DM().DB);
    q.SQL = QStringList{sql};
    return q.ExecSQL();
}

} // namespace

GMR_SHOT(reports_rpt2_materials)
{
    TRptCnd cnd = demoPeriod(riRpt2);
    // Only the start moves, so this report covers 20 March to 30 April 2025.
    cnd.FDt = QDate(2025, 3, 20);
    firstPage(ctx, cnd, u"reports_rpt2_materials"_s);
}

GMR_SHOT(reports_rpt4_cash)
{
    firstPage(ctx, demoPeriod(riRpt4), u"reports_rpt4_cash"_s);
}

GMR_SHOT(reports_rpt8_orders)
{
    TRptCnd cnd = demoPeriod(riRpt8);
    cnd.FDt = QDate(2025, 1, 1);
    firstPage(ctx, cnd, u"reports_rpt8_orders"_s);
}

GMR_SHOT(reports_rpt12_receipts)
{
    TRptCnd cnd = demoPeriod(riRpt12);
    cnd.FDt = QDate(2025, 2, 1);
    cnd.Rpt12StsIDs = {1, 2, 3, 4, 5, 6};
    cnd.Rpt12Sts = QStringList{u"Принят"_s, u"В работе"_s, u"Готов"_s, u"Выдан"_s, u"Передан"_s, u"Продан"_s};
    dataset::TQuery serv;
    serv.SetConnection(&DM().DB);
    serv.SQL = QStringList{u"SELECT ServTpID, Nm FROM ServTp ORDER BY ServTpID"_s};
    serv.Open();
    // The first row of the ordered query is taken, which is the service type with the lowest
    // ServTpID.
    cnd.Rpt12ServTp = serv.FieldByName(u"ServTpID"_s).Value();
    cnd.Rpt12ServText = serv.FieldByName(u"Nm"_s).AsString();
    firstPage(ctx, cnd, u"reports_rpt12_receipts"_s);
}

// A group document of the demo's issued receipts and sold or written-off items, removed afterwards.
GMR_SHOT(reports_rpt11_utd)
{
    // The document is given to the lowest ClntID among the clients with slf = 0.
    execSql(u"INSERT INTO GrpDoc (Dt, N, ClntID) SELECT #2025-04-25#, 'УПД-1', Min(ClntID) FROM Clnt WHERE slf = 0"_s);
    dataset::TQuery doc;
    doc.SetConnection(&DM().DB);
    // The key of the new document is read back as Max(GrpDocID).
    doc.SQL = QStringList{u"SELECT Max(GrpDocID) AS ID FROM GrpDoc"_s};
    doc.Open();
    const int id = doc.FieldByName(u"ID"_s).AsInteger();
    // Every receipt whose LSts is 4, 5 or 6 becomes a row of the document.
    execSql(u"INSERT INTO GrpDocRec (GrpDocID, DocID) SELECT %1, DvcID FROM Dvc WHERE LSts In (4,5,6)"_s.arg(id));
    TRptCnd cnd = TRptCnd::ForItem(riRpt11);
    cnd.GrpDocID = id;
    try {
        firstPage(ctx, cnd, u"reports_rpt11_utd"_s);
    } catch (...) {
        // The rows are deleted before their document on both paths, so the inserted records do not
        // stay in the demo database.
        execSql(u"DELETE FROM GrpDocRec WHERE GrpDocID = %1"_s.arg(id));
        execSql(u"DELETE FROM GrpDoc WHERE GrpDocID = %1"_s.arg(id));
        throw;
    }
    execSql(u"DELETE FROM GrpDocRec WHERE GrpDocID = %1"_s.arg(id));
    execSql(u"DELETE FROM GrpDoc WHERE GrpDocID = %1"_s.arg(id));
}
