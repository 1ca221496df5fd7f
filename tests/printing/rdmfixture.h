#pragma once

// The report data module over a fixture database, with the templates of the build and a preview that
// writes the prepared report to a PDF instead of opening a window.
#include "core/dmfixture.h"
#include "platform/report/report.h"
#include "printing/rdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

class RdmFixture : public DmFixture
{
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        const QDir built(QCoreApplication::applicationDirPath() + QStringLiteral("/../program"));
        for (const QString &name : built.entryList({QStringLiteral("blk*.lrf")}))
            QFile::copy(built.filePath(name), QDir(db.dir()).filePath(name));
        previous = report::setPreviewHandler([this](report::TfrReport &r) {
            shown << r.Title;
            pages = r.PreparedPages();
            r.ExportPdf(pdfPath());
        });
        rdm = std::make_unique<TRDM>(dm);
    }
    void TearDown() override
    {
        rdm.reset();
        report::setPreviewHandler(previous);
        DmFixture::TearDown();
    }

    QString pdfPath() const { return QDir(db.dir()).filePath(QStringLiteral("shown.pdf")); }

    /// The text of the last shown report, as a PDF reader extracts it.
    QString pdfText() const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath(), QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    /// Texts of the items named `name` on the prepared pages.
    QStringList itemTexts(const QString &name) const
    {
        QStringList out;
        for (const auto &page : pages)
            for (const auto &item : page.Items)
                if (item.Name == name)
                    out << item.Text;
        return out;
    }

    TRptCnd cnd(int item, int dvc = 0) const
    {
        TRptCnd c = TRptCnd::ForItem(item);
        if (dvc)
            c.DvcID = dvc;
        return c;
    }

    report::TfrPreviewFn previous;
    std::unique_ptr<TRDM> rdm;
    QStringList shown;
    std::vector<report::TfrPreparedPage> pages;
};
