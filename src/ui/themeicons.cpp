/*
 * Looks up command icons in the desktop theme, falling back to the style's standard picture, and
 * paints two marks of the program's own. The filter's mode picture is drawn at 16, 24 and 32
 * pixels and built once per process, and the money-direction arrow is painted straight into a grid
 * cell. Both marks are laid out in unit coordinates scaled to the target size.
 */
#include "ui/themeicons.h"

#include "platform/gui/drawnicon.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

QPixmap modeMark(int size, bool multi)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing happens in a 32×32 space: at size 16 the scale is 0.5, so the 24-unit dot comes out
    // 12 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    const QColor edge(0x3f, 0x6b, 0x1f);
    QLinearGradient green(0, 4, 0, 28);
    green.setColorAt(0, QColor(0xa8, 0xd0, 0x78));
    green.setColorAt(1, QColor(0x5a, 0x8f, 0x2e));
    if (multi) {
        QPainterPath tick;
        tick.moveTo(5, 17);
        tick.lineTo(13, 25);
        tick.lineTo(27, 7);
        // The tick is stroked twice on the same path: a wide dark pen gives the outline, then a
        // narrower gradient pen fills it.
        p.setPen(QPen(edge, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        p.setPen(QPen(QBrush(green), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else {
        p.setPen(QPen(edge, 1.5));
        p.setBrush(green);
        p.drawEllipse(QRectF(4, 4, 24, 24));
    }
    return pm;
}

} // namespace

QIcon themeIcon(const TThemeIcon &icon)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(icon.name));
    // A null themed icon means the theme has no picture under that name.
    return themed.isNull() ? QApplication::style()->standardIcon(icon.fallback) : themed;
}

const QIcon &multiSelectIcon(bool multi)
{
    // Each icon is built on the first call only and returned by reference, so a caller may keep
    // the reference.
    static const auto make = [](bool many) {
        return gui::drawnIcon({16, 24, 32}, [many](int size) { return modeMark(size, many); });
    };
    static const QIcon several = make(true);
    static const QIcon one = make(false);
    return multi ? several : one;
}

void paintMoneyMark(QPainter &painter, const QRect &cell, Qt::LayoutDirection direction, bool paidOut)
{
    // The side is at most 14 and 2 less than the cell's height: a cell 20 high gives 14, while a
    // cell 7 high gives 5 and nothing is drawn.
    const int side = std::min(14, cell.height() - 2);
    if (side < 6)
        return;
    // In a right-to-left layout the mark sits 3 pixels in from the right edge instead of the left.
    const int left = direction == Qt::RightToLeft ? cell.right() - side - 3 : cell.left() + 3;
    const QRectF box(left, cell.top() + (cell.height() - side) / 2.0, side, side);
    // An arrow pointing up: head over the upper half, stem below; paid out is the same arrow upside down.
    const double w = box.width();
    const double h = box.height();
    QPolygonF arrow{{0.5, 0.0}, {1.0, 0.5}, {0.68, 0.5}, {0.68, 1.0}, {0.32, 1.0}, {0.32, 0.5}, {0.0, 0.5}};
    for (QPointF &p : arrow)
        p = QPointF(box.left() + p.x() * w, paidOut ? box.bottom() - p.y() * h : box.top() + p.y() * h);
    // save/restore hands the caller back its pen, brush and hints for the rest of the cell.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paidOut ? QColor(0xc6, 0x28, 0x28) : QColor(0x2e, 0x7d, 0x32));
    painter.drawPolygon(arrow);
    painter.restore();
}
