#pragma once

// Shared by the report benchmarks: the baseline a programmer would write by hand (rows of framed cells drawn
// with QPainter into QPdfWriter, a new page when the page is full) and the text of a PDF read back. The cells
// are framed as the templates frame them, with a 0.2 mm line; Qt writes a line that thin (the default pen,
// one dot at 300 dpi) as an outline to fill, which doubles the file and the work.
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace bench {

/// A column of a drawn table: its width in mm and how its texts align.
struct PdfColumn
{
    double WidthMm;
    Qt::Alignment Align = Qt::AlignLeft;
};

/// Lines and tables drawn into a PDF at 300 dpi, A4 with 10 mm margins; each page starts with `pageTitle`.
class PdfTable final
{
public:
    PdfTable(const QString &path, QPageLayout::Orientation orientation, double pointSize, QString pageTitle)
        : m_writer(path), m_pageTitle(std::move(pageTitle))
    {
        m_writer.setResolution(300);
        m_writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        m_painter.begin(&m_writer);
        m_font = QFont(QStringLiteral("DejaVu Sans"));
        m_font.setPointSizeF(pointSize);
        m_bold = m_font;
        m_bold.setBold(true);
        m_painter.setFont(m_font);
        m_painter.setPen(QPen(Qt::black, mm(kFrameMm), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        m_pageHeight = m_writer.height();
        startPage(false);
    }

    void setColumns(std::vector<PdfColumn> columns) { m_columns = std::move(columns); }

    /// A line of bold text across the page.
    void line(const QString &text, Qt::Alignment align = Qt::AlignLeft)
    {
        room(mm(6));
        m_painter.setFont(m_bold);
        m_painter.drawText(QRectF(0, m_y, m_writer.width(), mm(6)), int(align | Qt::AlignVCenter), text);
        m_painter.setFont(m_font);
        m_y += mm(6);
    }

    /// A row of framed cells, one text per column.
    void row(const QStringList &cells)
    {
        room(mm(5));
        double x = 0;
        for (qsizetype i = 0; i < cells.size() && size_t(i) < m_columns.size(); ++i) {
            const QRectF cell(x, m_y, mm(m_columns[size_t(i)].WidthMm), mm(5));
            m_painter.drawRect(cell);
            m_painter.drawText(cell.adjusted(mm(0.5), 0, -mm(0.5), 0),
                               int(m_columns[size_t(i)].Align | Qt::AlignVCenter), cells[i]);
            x += cell.width();
        }
        m_y += mm(5);
    }

    void finish() { m_painter.end(); }
    int pages() const { return m_page; }

private:
    static constexpr double kFrameMm = 0.2;

    double mm(double v) const { return v * m_writer.resolution() / 25.4; }
    void room(double height)
    {
        if (m_y + height > m_pageHeight)
            startPage(true);
    }
    void startPage(bool next)
    {
        if (next)
            m_writer.newPage();
        ++m_page;
        m_y = 0;
        if (!m_pageTitle.isEmpty()) {
            m_painter.setFont(m_bold);
            m_painter.drawText(QRectF(0, 0, m_writer.width(), mm(8)), int(Qt::AlignLeft | Qt::AlignVCenter),
                               m_pageTitle + QStringLiteral(" — лист %1").arg(m_page));
            m_painter.setFont(m_font);
            m_y = mm(8);
        }
    }

    QPdfWriter m_writer;
    QPainter m_painter;
    QFont m_font;
    QFont m_bold;
    QString m_pageTitle;
    std::vector<PdfColumn> m_columns;
    double m_pageHeight = 0;
    double m_y = 0;
    int m_page = 0;
};

/// The text of a PDF as `pdftotext` reads it; empty when that tool is missing.
inline QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The distinct matches of `pattern` in `text`.
inline QSet<QString> matchesOf(const QString &text, const QRegularExpression &pattern)
{
    QSet<QString> out;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

} // namespace bench
