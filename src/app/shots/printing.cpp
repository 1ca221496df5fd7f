#include "app/shots/shots.h"

#include "core/dm.h"
#include "platform/dataset/readonlyquery.h"
#include "platform/report/designer.h"
#include "platform/report/preview.h"
#include "printing/frmprn.h"
#include "printing/rdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The build's templates in the demo program folder.
void copyTemplates(const shots::Context &ctx)
{
    const QDir built(QCoreApplication::applicationDirPath());
    for (const QString &name : built.entryList({u"blk*.lrf"_s}))
        QFile::copy(built.filePath(name), QDir(ctx.programDir).filePath(name));
}

/// The demo receipt with the most material and work lines.
int demoReceipt()
{
    dataset::TReadOnlyQuery q;
    q.SetConnection(&DM().DB);
    q.SQL = QStringList{u"SELECT Dvc.DvcID, (SELECT Count(*) FROM DvcWrk WHERE DvcWrk.Dvc = Dvc.DvcID) + "
                        "(SELECT Count(*) FROM TMCMv INNER JOIN TMCDoc ON TMCMv.TMCDoc = TMCDoc.TMCDocID "
                        "WHERE TMCDoc.Dvc = Dvc.DvcID) AS Lines FROM Dvc WHERE Dvc.RecTp = 1 AND Dvc.ODt Is Not Null "
                        "ORDER BY 2 DESC, Dvc.DvcID"_s};
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(u"DvcID"_s).AsInteger();
}

/// Runs report `item` of the demo receipt and hands the shown report to `show`.
void runReport(const shots::Context &ctx, int item, const std::function<void(report::TfrReport &)> &show)
{
    copyTemplates(ctx);
    TRDM rdm(DM());
    const auto previous = report::setPreviewHandler(show);
    TRptCnd cnd = TRptCnd::ForItem(item);
    cnd.DvcID = demoReceipt();
    try {
        rdm.ShowRpt(cnd);
    } catch (...) {
        report::setPreviewHandler(previous);
        throw;
    }
    report::setPreviewHandler(previous);
}

} // namespace

// The receipt's first page as the PDF prints it.
GMR_SHOT(printing_receipt)
{
    const QString pdf = QDir(ctx.outDir).filePath(u"printing_receipt.pdf"_s);
    runReport(ctx, riRpt1, [&](report::TfrReport &r) { r.ExportPdf(pdf); });
    QProcess p;
    p.start(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"110"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, pdf,
                            QDir(ctx.outDir).filePath(u"printing_receipt"_s)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("pdftoppm failed");
    QFile::remove(pdf);
}

// The preview window over the work order.
GMR_SHOT(printing_preview)
{
    runReport(ctx, riRpt5, [](report::TfrReport &r) {
        report::TfrmPreview preview(r);
        preview.resize(1000, 760);
        shots::save(preview, u"printing_preview"_s);
    });
}

// The print dialog on the receipt with its print modes, on the list of receipts with its statuses, and on
// an export that asks for the period alone.
GMR_SHOT(printing_dialog)
{
    TfrmPrn dlg;
    dlg.FormShow(false, 1);
    dlg.adjustSize();
    shots::save(dlg, u"printing_dialog"_s);
    dlg.SetItemIndex(riRpt12);
    dlg.adjustSize();
    shots::save(dlg, u"printing_dialog_rpt12"_s);
    dlg.SetItemIndex(riRpt6);
    dlg.adjustSize();
    shots::save(dlg, u"printing_dialog_rpt6"_s);
}

// The template designer with the receipt open and the client's field selected.
GMR_SHOT(printing_designer)
{
    copyTemplates(ctx);
    report::TfrDesigner designer;
    designer.LoadFromFile(TRDM::TemplatePath(1));
    designer.SelectByName(u"mClnt"_s);
    designer.resize(1280, 860);
    shots::save(designer, u"printing_designer"_s);
}
