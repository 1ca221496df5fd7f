#include "ui/themeicons.h"

#include <QApplication>
#include <QPainter>
#include <QPolygonF>

QIcon themeIcon(const TThemeIcon &icon)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(icon.name));
    return themed.isNull() ? QApplication::style()->standardIcon(icon.fallback) : themed;
}

void paintMoneyMark(QPainter &painter, const QRect &cell, Qt::LayoutDirection direction, bool paidOut)
{
    const int side = std::min(14, cell.height() - 2);
    if (side < 6)
        return;
    const int left = direction == Qt::RightToLeft ? cell.right() - side - 3 : cell.left() + 3;
    const QRectF box(left, cell.top() + (cell.height() - side) / 2.0, side, side);
    // An arrow pointing up: head over the upper half, stem below; paid out is the same arrow upside down.
    const double w = box.width();
    const double h = box.height();
    QPolygonF arrow{{0.5, 0.0}, {1.0, 0.5}, {0.68, 0.5}, {0.68, 1.0}, {0.32, 1.0}, {0.32, 0.5}, {0.0, 0.5}};
    for (QPointF &p : arrow)
        p = QPointF(box.left() + p.x() * w, paidOut ? box.bottom() - p.y() * h : box.top() + p.y() * h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paidOut ? QColor(0xc6, 0x28, 0x28) : QColor(0x2e, 0x7d, 0x32));
    painter.drawPolygon(arrow);
    painter.restore();
}
