#include "controls/sortmarkers.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

using namespace Qt::Literals::StringLiterals;

namespace controls {

namespace {

constexpr int kMarkerWidth = 10;
constexpr int kMarkerHeight = 12;
constexpr int kPlainReserve = 6;       // gap between an unnumbered marker and the cell's right edge
constexpr int kDefaultSmallPoints = 7; // a font of size 0 shrinks to this

QImage drawArrow(bool up, const QColor &color)
{
    QImage img(kMarkerWidth, kMarkerHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Head: a triangle over the full width, 5 rows high; shaft: 4 pixels wide over the other rows.
    if (up) {
        p.drawPolygon(QPolygon({QPoint(5, 0), QPoint(10, 5), QPoint(0, 5)}));
        p.drawRect(3, 5, 4, 7);
    } else {
        p.drawPolygon(QPolygon({QPoint(0, 7), QPoint(10, 7), QPoint(5, 12)}));
        p.drawRect(3, 0, 4, 7);
    }
    return img;
}

} // namespace

QImage sortMarkerImage(const QString &resource)
{
    const QColor blue(0x1e, 0x5a, 0xc8);
    const QColor grey(0x80, 0x80, 0x80);
    if (resource == u"vemra_rx_mkup")
        return drawArrow(true, blue);
    if (resource == u"vemra_rx_mkdown")
        return drawArrow(false, blue);
    if (resource == u"vemra_rx_mkup_gray")
        return drawArrow(true, grey);
    if (resource == u"vemra_rx_mkdown_gray")
        return drawArrow(false, grey);
    return {};
}

QString sortMarkerResource(SortMarker kind, bool pushedLook)
{
    if (kind == SortMarker::smNone)
        return {};
    QString name = kind == SortMarker::smUp ? u"vemra_rx_mkup"_s : u"vemra_rx_mkdown"_s;
    if (!pushedLook)
        name += u"_gray"_s;
    return name;
}

SortMarkerPlace placeSortMarker(const QRect &cell, SortMarker kind, int position, const QFont &font,
                                const QSize &imageSize)
{
    SortMarkerPlace place;
    int reserve = kPlainReserve;
    if (kind != SortMarker::smNone && position > 0) {
        QFont small = font;
        const int points = font.pointSize() > 0 ? font.pointSize() - 2 : kDefaultSmallPoints;
        small.setPointSize(std::max(1, points));
        place.fontPointSize = small.pointSize();
        place.text = u"("_s + QString::number(position) + u")"_s;
        reserve = QFontMetrics(small).horizontalAdvance(place.text) + kMarkerWidth;
    }
    // The cell's right and bottom edges are exclusive, as the title cells are laid out.
    const int right = cell.x() + cell.width();
    const int bottom = cell.y() + cell.height();
    place.image = QPoint(right - imageSize.width() - reserve, (cell.y() + bottom - imageSize.height()) / 2);
    place.textAt = QPoint(place.image.x() + kMarkerWidth, place.image.y());
    return place;
}

} // namespace controls
