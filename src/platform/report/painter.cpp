#include "platform/report/painter.h"

#include "platform/base/dberror.h"
#include "platform/report/model.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMeasureDpi = 720; // text is measured at a high resolution so rounding stays far below 0.1 mm

const QImage &measureDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(kMeasureDpi / kMmPerInch * 1000));
        i.setDotsPerMeterY(qRound(kMeasureDpi / kMmPerInch * 1000));
        return i;
    }();
    return image;
}

int textFlags(const TfrPreparedItem &item)
{
    return item.Align | (item.WordWrap ? Qt::TextWordWrap : 0);
}

} // namespace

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

double textHeightMm(const QFont &font, const QString &text, double widthMm, int flags)
{
    const double dotsPerMm = kMeasureDpi / kMmPerInch;
    const QFontMetricsF fm(font, &measureDevice());
    const double width = std::max(1.0, (widthMm - 2 * kMemoPadding) * dotsPerMm);
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e7), flags, text.isEmpty() ? u" "_s : text);
    return r.height() / dotsPerMm + 2 * kMemoPadding * 0.5;
}

void paintPage(QPainter &p, const TfrPreparedPage &page, double dotsPerMm)
{
    const auto dev = [dotsPerMm](const QRectF &r) {
        return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TfrPreparedItem &item : page.Items) {
        const QRectF r = dev(item.Rect);
        switch (item.Kind) {
        case TfrItemKind::Line:
            p.setPen(QPen(Qt::black, std::max(1.0, item.FrameWidth * dotsPerMm)));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TfrItemKind::Picture:
            if (!item.Picture.isNull()) {
                QRectF target = r;
                if (item.KeepAspect) {
                    QSizeF s = QSizeF(item.Picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
                }
                p.drawImage(target, item.Picture);
            }
            break;
        case TfrItemKind::Text:
            if (!item.Text.isEmpty()) {
                p.setFont(itemFont(item.FontName, item.FontSize, item.Bold, item.Italic));
                p.setPen(Qt::black);
                const double pad = kMemoPadding * dotsPerMm;
                p.drawText(r.adjusted(pad, pad * 0.5, -pad, 0), textFlags(item), item.Text);
            }
            break;
        }
        if (item.Frame && item.Kind != TfrItemKind::Line) {
            p.setPen(QPen(Qt::black, std::max(1.0, item.FrameWidth * dotsPerMm), Qt::SolidLine, Qt::SquareCap));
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
    p.restore();
}

void paintPages(QPagedPaintDevice &device, const std::vector<TfrPreparedPage> &pages)
{
    QPainter painter;
    for (size_t i = 0; i < pages.size(); ++i) {
        const QSizeF size = pages[i].Size;
        const auto orientation = size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
        const QPageSize pageSize(orientation == QPageLayout::Landscape ? size.transposed() : size,
                                 QPageSize::Millimeter);
        device.setPageLayout(QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0)));
        if (i == 0) {
            if (!painter.begin(&device))
                throw dbc::DbError(u"Не удается начать печать"_s);
        } else {
            device.newPage();
        }
        const double dotsPerMm = device.logicalDpiX() / kMmPerInch;
        // A printer keeps its own hardware margins: paint in paper coordinates.
        const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
        const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        painter.save();
        painter.translate(paper.topLeft() - paint.topLeft());
        paintPage(painter, pages[i], dotsPerMm);
        painter.restore();
    }
    if (painter.isActive())
        painter.end();
}

void writePdf(const QString &path, const std::vector<TfrPreparedPage> &pages, const QString &title)
{
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw dbc::DbError(u"Не удается записать файл %1"_s.arg(path));
    }
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(u"Gildmore"_s);
    if (pages.empty()) {
        QPainter p(&writer);
        return;
    }
    paintPages(writer, pages);
}
} // namespace report
