/*
 * Turns template objects into positioned primitives and paints prepared pages onto any Qt device.
 * Text is measured by `textSizeMm` on a fixed 720 dpi image and painted by `paintText` through the
 * same `layoutText` routine with point-sized fonts, so the lines chosen while preparing are the
 * lines drawn on screen, printer and PDF. `paintPage` converts each item's millimetres to device
 * dots and draws lines, pictures, text and then frames. `paintPages` gives every device page its
 * own size and orientation before painting it, and `writePdf` runs `paintPages` on a PDF writer.
 */
#include "platform/report/painter.h"

#include "platform/base/dberror.h"
#include "platform/report/model.h"

#include <QFile>
#include <QTextLayout>

#include <algorithm>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMeasureDpi = 720; // text is measured at a high resolution so rounding stays far below 0.1 mm

// Built once on first use: a 1x1 image whose dots per metre give 720 dpi (720 / 25.4 * 1000, about
// 28346 dots per metre), so a QTextLayout bound to it measures in those dots.
QImage &measureDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(kMeasureDpi / kMmPerInch * 1000));
        i.setDotsPerMeterY(qRound(kMeasureDpi / kMmPerInch * 1000));
        return i;
    }();
    return image;
}

// About 28.35 dots per mm: a text laid out 283.5 dots tall measures 10 mm.
constexpr double kMeasureDotsPerMm = kMeasureDpi / kMmPerInch;

// `layoutText` reads only the horizontal alignment bits and the wrap bit from these flags.
int textFlags(const TfrPreparedItem &item)
{
    return item.Align | (item.WordWrap ? Qt::TextWordWrap : 0);
}

/// The text set into lines `width` dots wide, for measuring and for painting alike; its size in dots.
QSizeF layoutText(QTextLayout &layout, double width, int flags)
{
    // Vertical alignment is not given to the layout; `paintText` places the block itself from its
    // measured height.
    QTextOption option(Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
    // Breaks inside a word only when the word is longer than the line, so wrapped lines never
    // exceed `width`.
    option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    // Lines are stacked top down at the running height; the returned width is the widest line's
    // natural width, not `width`.
    double height = 0, widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(widest, height);
}

/// A memo's text as the layout takes it: line feeds break lines, carriage returns are dropped.
QString layoutInput(const QString &text)
{
    QString s = text;
    s.remove(u'\r');
    s.replace(u'\n', QChar::LineSeparator);
    // An empty text becomes one space so the layout still makes one line and an empty memo
    // measures one line high, not zero.
    return s.isEmpty() ? u" "_s : s;
}

} // namespace

// `Kind` defaults to Text, so the Memo case leaves it as is. A line's `Width` goes into
// `FrameWidth`, which `paintPage` uses as its pen width.
TfrPreparedItem preparedItem(const TfrView &obj)
{
    TfrPreparedItem item;
    item.Name = obj.Name;
    item.Rect = obj.Rect;
    switch (obj.Kind) {
    case TfrObjectKind::Memo: {
        const auto &m = static_cast<const TfrMemoView &>(obj);
        item.Text = m.Text;
        item.FontName = m.FontName;
        item.FontSize = m.FontSize;
        item.Bold = m.Bold;
        item.Italic = m.Italic;
        item.Align = m.Align;
        item.WordWrap = m.WordWrap;
        item.Frame = m.Frame;
        item.FrameWidth = m.FrameWidth;
        break;
    }
    case TfrObjectKind::Picture: {
        const auto &p = static_cast<const TfrPictureView &>(obj);
        item.Kind = TfrItemKind::Picture;
        item.Picture = p.Picture;
        item.KeepAspect = p.KeepAspect;
        item.Frame = p.Frame;
        break;
    }
    case TfrObjectKind::Line:
        item.Kind = TfrItemKind::Line;
        item.FrameWidth = static_cast<const TfrLineView &>(obj).Width;
        break;
    }
    return item;
}

// A size of zero or less falls back to 10 points. Kerning and hinting are off so glyph advances do
// not follow the device's resolution, keeping measured and painted lines alike.
QFont itemFont(const QString &family, double pointSize, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(pointSize > 0 ? pointSize : 10);
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QSizeF textSizeMm(const QFont &font, const QString &text, double widthMm, int flags)
{
    QTextLayout layout(layoutInput(text), font, &measureDevice());
    // The layout width leaves out the padding on both sides and is at least one dot: a memo 50 mm
    // wide lays out (50 - 2) * 28.35, about 1361 dots.
    const double width = std::max(1.0, (widthMm - 2 * kMemoPadding) * kMeasureDotsPerMm);
    const QSizeF size = layoutText(layout, width, flags);
    // The full padding is added back horizontally but only half of it (1 mm in all) vertically:
    // 283.5 dots of text give 10 + 1 = 11 mm.
    return QSizeF(size.width() / kMeasureDotsPerMm + 2 * kMemoPadding,
                  size.height() / kMeasureDotsPerMm + 2 * kMemoPadding * 0.5);
}

namespace {

/// Lays the text out as `textSizeMm` does, on the painter's device (sizes in points keep the lines the
/// same at every resolution), and paints it inside the memo's padding; a text too large is clipped to its
/// box.
void paintText(QPainter &p, const TfrPreparedItem &item, const QRectF &box, double dotsPerMm)
{
    const int flags = textFlags(item);
    QTextLayout layout(layoutInput(item.Text), itemFont(item.FontName, item.FontSize, item.Bold, item.Italic),
                       p.device());
    // The same width rule as `textSizeMm`, but in the painter device's dots.
    const double width = std::max(1.0, (item.Rect.width() - 2 * kMemoPadding) * dotsPerMm);
    const QSizeF size = layoutText(layout, width, flags);
    // The room for text is the height less half a padding above and half below.
    const double room = (item.Rect.height() - kMemoPadding) * dotsPerMm;
    double top = 0;
    // With 100 dots of room and 60 of text, AlignBottom puts the text at 40 and AlignVCenter at
    // 20; a text taller than the room gets a negative offset.
    if (item.Align & Qt::AlignBottom)
        top = room - size.height();
    else if (item.Align & Qt::AlignVCenter)
        top = (room - size.height()) / 2;
    // The clip is set only when the text overflows its box, inside save/restore so it does not
    // reach the next item.
    const bool clip = size.height() > room || size.width() > width;
    if (clip) {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
    }
    p.setPen(Qt::black);
    // The origin is shifted by the full padding on the left and half a padding at the top,
    // matching the measurement.
    layout.draw(&p, box.topLeft() + QPointF(kMemoPadding * dotsPerMm, kMemoPadding * 0.5 * dotsPerMm + top));
    if (clip)
        p.restore();
}

} // namespace

void paintPage(QPainter &p, const TfrPreparedPage &page, double dotsPerMm)
{
    // Converts a rectangle from millimetres to device dots.
    const auto dev = [dotsPerMm](const QRectF &r) {
        return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
    };
    // Saved and restored so the render hints and pens set here do not leak to the caller's
    // painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TfrPreparedItem &item : page.Items) {
        const QRectF r = dev(item.Rect);
        switch (item.Kind) {
        case TfrItemKind::Line:
            // Pens are at least one dot wide so a very thin line stays visible at low resolutions.
            p.setPen(QPen(Qt::black, std::max(1.0, item.FrameWidth * dotsPerMm)));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TfrItemKind::Picture:
            if (!item.Picture.isNull()) {
                QRectF target = r;
                if (item.KeepAspect) {
                    // The picture is scaled to fit inside the rectangle and centred in it.
                    QSizeF s = QSizeF(item.Picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
                }
                p.drawImage(target, item.Picture);
            }
            break;
        case TfrItemKind::Text:
            if (!item.Text.isEmpty())
                paintText(p, item, r, dotsPerMm);
            break;
        }
        // Frames are drawn after the content so they stay on top; the bits are those of
        // TfrFrameBorder (1 left, 2 top, 4 right, 8 bottom), and lines take no frame.
        if (item.Frame && item.Kind != TfrItemKind::Line) {
            p.setPen(QPen(Qt::black, std::max(1.0, item.FrameWidth * dotsPerMm), Qt::SolidLine, Qt::SquareCap,
                          Qt::MiterJoin));
            // A whole frame is one rectangle: the same corners as four square-capped lines, a quarter of the
            // drawing in a PDF.
            if ((item.Frame & 15) == 15) {
                // No brush, so the rectangle does not cover the content just painted.
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            } else {
                if (item.Frame & 1)
                    p.drawLine(r.topLeft(), r.bottomLeft());
                if (item.Frame & 2)
                    p.drawLine(r.topLeft(), r.topRight());
                if (item.Frame & 4)
                    p.drawLine(r.topRight(), r.bottomRight());
                if (item.Frame & 8)
                    p.drawLine(r.bottomLeft(), r.bottomRight());
            }
        }
    }
    p.restore();
}

// Each page may have its own size; the layout must be set before `begin` for the first page and
// before `newPage` for the others.
void paintPages(QPagedPaintDevice &device, const std::vector<TfrPreparedPage> &pages)
{
    QPainter painter;
    for (size_t i = 0; i < pages.size(); ++i) {
        const QSizeF size = pages[i].Size;
        // A page wider than tall is landscape; QPageSize gets the portrait sides, so a 297 x 210
        // page becomes a 210 x 297 size turned landscape.
        const auto orientation = size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
        const QPageSize pageSize(orientation == QPageLayout::Landscape ? size.transposed() : size,
                                 QPageSize::Millimeter);
        device.setPageLayout(QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0)));
        if (i == 0) {
            if (!painter.begin(&device))
                throw dbc::DbError(kCannotPrint);
        } else {
            device.newPage();
        }
        // Device dots per millimetre from its logical DPI: 300 dpi gives about 11.81.
        const double dotsPerMm = device.logicalDpiX() / kMmPerInch;
        // A printer keeps its own hardware margins: paint in paper coordinates.
        const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
        const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        painter.save();
        painter.translate(paper.topLeft() - paint.topLeft());
        paintPage(painter, pages[i], dotsPerMm);
        painter.restore();
    }
    // The painter is inactive only when there were no pages, since the first page begins it.
    if (painter.isActive())
        painter.end();
}

void writePdf(const QString &path, const std::vector<TfrPreparedPage> &pages, const QString &title)
{
    {
        // A throwaway open reports an unwritable path as DbError before the writer is made; the
        // file is closed at the end of the block.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw dbc::DbError(u"Не удается записать файл %1"_s.arg(path));
    }
    QPdfWriter writer(path);
    // 300 dots per inch, about 11.81 dots per mm for `paintPages`.
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(u"Gildmore"_s);
    // With no pages a painter is still begun and ended on the writer, so a document is written all
    // the same.
    if (pages.empty()) {
        QPainter p(&writer);
        return;
    }
    paintPages(writer, pages);
}
} // namespace report
