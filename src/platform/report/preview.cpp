/*
 * Shows prepared pages in a modal dialog. TfrPagesView keeps a reference to the page vector it is
 * given, stacks the pages one under another with grey gaps, and paints only the sheets that meet
 * the exposed area, scaled by its zoom. TfrmPreview puts that view in a scroll area, turns the
 * scroll position into a page number for its label, and prints chosen pages or saves a PDF through
 * the report. The pages the view refers to must stay alive and unchanged while the dialog is open.
 */
#include "platform/report/preview.h"

#include "platform/gui/boundary.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/screenfit.h"
#include "platform/report/painter.h"
#include "platform/report/report.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {
constexpr int kGapPx = 12; // grey space around the sheets
// Percentages offered by the zoom box; the dialog selects index 2, 100%.
constexpr int kZooms[] = {50, 75, 100, 125, 150, 200};
} // namespace

// The view stores a reference to `pages`, not a copy. It sizes itself to `sizeHint` because inside
// a scroll area its size sets the scroll range.
TfrPagesView::TfrPagesView(const std::vector<TfrPreparedPage> &pages, QWidget *parent) : QWidget(parent), m_pages(pages)
{
    setObjectName(u"pvPages"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    resize(sizeHint());
}

// Screen pixels per millimetre at the current zoom: 96 dpi at 150% gives 96 / 25.4 * 1.5, about
// 5.67.
double TfrPagesView::pxPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom;
}

void TfrPagesView::setZoom(double zoom)
{
    m_zoom = zoom;
    // Resizing makes the scroll area's range follow the new zoom.
    resize(sizeHint());
    update();
}

// Sums the heights of earlier pages, each followed by a gap. Two A4 pages at 96 dpi and 100%: page
// 0 starts at 12, page 1 at 12 + 297 * 3.78 + 12, about 1146. An index past the last page gives
// the total height, trailing gap included.
int TfrPagesView::pageTop(int index) const
{
    double y = kGapPx;
    for (int i = 0; i < index && i < int(m_pages.size()); ++i)
        y += m_pages[size_t(i)].Size.height() * pxPerMm() + kGapPx;
    return int(y);
}

// Scans from the last page down and returns the first whose top is no more than a gap below `y`;
// with no pages it gives 0.
int TfrPagesView::pageAt(int y) const
{
    for (int i = int(m_pages.size()) - 1; i >= 0; --i)
        if (pageTop(i) <= y + kGapPx)
            return i;
    return 0;
}

QSize TfrPagesView::sizeHint() const
{
    double w = 0;
    for (const auto &p : m_pages)
        w = std::max(w, p.Size.width());
    // The widest page plus a gap on each side; the height is the top of the page after the last.
    return QSize(int(w * pxPerMm()) + 2 * kGapPx, pageTop(int(m_pages.size())));
}

void TfrPagesView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Dots per millimetre without zoom: the zoom reaches `paintPage` through the painter's scale
    // instead.
    const double dpm = logicalDpiX() / 25.4;
    for (int i = 0; i < int(m_pages.size()); ++i) {
        const auto &page = m_pages[size_t(i)];
        // Each sheet is centred horizontally in the view.
        const QRect sheet((width() - int(page.Size.width() * pxPerMm())) / 2, pageTop(i),
                          int(page.Size.width() * pxPerMm()), int(page.Size.height() * pxPerMm()));
        // Sheets outside the exposed rectangle are skipped, so only visible pages are painted.
        if (!sheet.intersects(event->rect()))
            continue;
        // A darker rectangle 3 px down and right, drawn before the sheet, shows as its shadow.
        p.fillRect(sheet.translated(3, 3), QColor(0x50, 0x50, 0x50));
        p.fillRect(sheet, Qt::white);
        p.save();
        p.translate(sheet.topLeft());
        p.scale(m_zoom, m_zoom); // fonts are in points: the transform scales them with the page
        paintPage(p, page, dpm);
        p.restore();
    }
}

// The dialog keeps a reference to `report`, which must outlive it.
TfrmPreview::TfrmPreview(const TfrReport &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(u"frmPreview"_s);
    setWindowTitle(report.Title.isEmpty() ? u"Предварительный просмотр"_s : report.Title);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);

    btPrint = new QPushButton(u"Печать..."_s, this);
    btPrint->setObjectName(u"btPrint"_s);
    btSavePdf = new QPushButton(u"Сохранить в PDF..."_s, this);
    btSavePdf->setObjectName(u"btSavePdf"_s);
    auto *lbZoom = new QLabel(u"Масштаб:"_s, this);
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(u"cbZoom"_s);
    for (const int z : kZooms)
        cbZoom->addItem(u"%1%"_s.arg(z), z);
    // Selected before the zoom box is connected, so no zoom change fires; the view starts at its
    // default zoom of 1.0, matching 100%.
    cbZoom->setCurrentIndex(2);
    lbPages = new QLabel(this);
    lbPages->setObjectName(u"lbPages"_s);
    btClose = new QPushButton(u"Закрыть"_s, this);
    btClose->setObjectName(u"btClose"_s);
    bar->addWidget(btPrint);
    bar->addWidget(btSavePdf);
    bar->addSpacing(12);
    bar->addWidget(lbZoom);
    bar->addWidget(cbZoom);
    bar->addSpacing(12);
    bar->addWidget(lbPages);
    bar->addStretch(1);
    bar->addWidget(btClose);

    sbPages = new QScrollArea(this);
    sbPages->setObjectName(u"sbPages"_s);
    sbPages->setAlignment(Qt::AlignHCenter);
    // The view is made the scroll area's widget, so scrolling moves it.
    pvPages = new TfrPagesView(report.PreparedPages(), sbPages);
    sbPages->setWidget(pvPages);
    sbPages->setBackgroundRole(QPalette::Dark);
    layout->addWidget(sbPages, 1);

    connect(btPrint, &QPushButton::clicked, this, [this] { gui::atBoundary(this, [&] { btPrintClick(); }); });
    connect(btSavePdf, &QPushButton::clicked, this, [this] { gui::atBoundary(this, [&] { btSavePdfClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // The item data is a percentage: 150 gives a zoom of 1.5. The label is refreshed because the
    // page tops move with the zoom.
    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this] {
        pvPages->setZoom(cbZoom->currentData().toInt() / 100.0);
        updatePageLabel();
    });
    // The page label follows the scroll position.
    connect(sbPages->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePageLabel(); });
    updatePageLabel();
    resize(900, 1000);
    gui::fitToScreen(this);
}

// Shows the current page and the count; with no pages it shows 0 of 0.
void TfrmPreview::updatePageLabel()
{
    const int count = int(m_report.PreparedPages().size());
    const int page = pvPages->pageAt(sbPages->verticalScrollBar()->value());
    lbPages->setText(u"Страница %1 из %2"_s.arg(count ? page + 1 : 0).arg(count));
}

void TfrmPreview::btPrintClick()
{
    // High resolution mode gives the printer a fine logical DPI, which `paintPages` turns into
    // dots per millimetre.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report.Title);
    QPrintDialog dialog(&printer, this);
    // A file is written through "Сохранить в PDF...", whose name the program's own file dialog gives.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // The dialog's page range is limited to the prepared pages.
    dialog.setMinMax(1, int(m_report.PreparedPages().size()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // No printer installed (the printer falls back to a file it has no name for): the painter would
    // refuse it only with a warning of Qt's own.
    if (!printer.isValid() || (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())) {
        gui::boxes().error(this, kCannotPrint);
        return;
    }
    std::vector<TfrPreparedPage> pages;
    // A page of 0 means no range was chosen: all pages are printed. A range 2 to 3 copies pages at
    // indices 1 and 2.
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? printer.toPage() : int(m_report.PreparedPages().size());
    for (int i = from; i <= to; ++i)
        pages.push_back(m_report.PreparedPages()[size_t(i - 1)]);
    // Throws DbError with kCannotPrint when the printer cannot start.
    paintPages(printer, pages);
}

void TfrmPreview::btSavePdfClick()
{
    gui::FileDialog d;
    d.title = u"Сохранить в PDF"_s;
    d.filter = u"Файлы PDF|*.pdf"_s;
    d.defaultSuffix = u"pdf"_s;
    // The default name is the report's title with .pdf, or report.pdf when it has no title.
    d.fileName = m_report.Title.isEmpty() ? u"report.pdf"_s : m_report.Title + u".pdf"_s;
    // A cancelled dialog yields no path and writes nothing.
    if (const auto path = gui::files().saveFile(this, d))
        m_report.ExportPdf(*path);
}

void showPreview(TfrReport &report)
{
    // The dialog lives on the stack and `exec` blocks until it closes.
    TfrmPreview preview(report);
    preview.exec();
}

} // namespace report
