#include "core/appicon.h"

#include "platform/gui/drawnicon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap ring(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    // The band: a gold ellipse outline, thick enough to read at 16 px.
    QLinearGradient gold(0, 10, 0, 30);
    gold.setColorAt(0, QColor(0xf6, 0xd3, 0x65));
    gold.setColorAt(1, QColor(0xb8, 0x86, 0x0b));
    p.setPen(QPen(QBrush(gold), 4.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 12, 22, 17));
    // The stone on top.
    QLinearGradient stone(16, 2, 16, 13);
    stone.setColorAt(0, QColor(0x9b, 0xd8, 0xff));
    stone.setColorAt(1, QColor(0x1e, 0x6f, 0xc8));
    p.setPen(QPen(QColor(0x15, 0x4c, 0x8a), 1));
    p.setBrush(stone);
    const QPointF gem[] = {{10, 7}, {13, 2.5}, {19, 2.5}, {22, 7}, {16, 14}};
    p.drawPolygon(gem, 5);
    return pm;
}

} // namespace

const QIcon &AppIcon()
{
    // Each size drawn when first shown: the start-up shows two of them.
    static const QIcon icon = gui::drawnIcon({16, 24, 32, 48, 64, 128}, ring);
    return icon;
}
