/*
 * Draws the reference-book icons in code with QPainter on transparent pixmaps, mixed with the
 * current style's standard icons. Each list is built once in a function-local static on its first
 * call. TreeImages and FotoStateImages add their pixmaps in an order that must match the TImg
 * indices and the state numbers in the header; blank canvases keep the unused slots so that later
 * indices stay in place. TreeIcon turns the tree list into QIcons once, and the tool-icon
 * functions return fresh icons on every call. A QApplication must exist before any of these is
 * called, since they draw through its style.
 */
#include "ui/refbookicons.h"

#include "platform/gui/imagelist.h"
#include "ui/themeicons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>

#include <vector>

namespace refbookicons {

namespace {

// Edge lengths of the tree list's images and of the picture frame's state images.
constexpr int kSmall = 16;
constexpr int kLarge = 48;

QPixmap canvas(int size)
{
    // A new QPixmap's contents are not initialised, so the fill gives every drawing a clear
    // background.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap standard(QStyle::StandardPixmap which, int size)
{
    // Uses the style that is current at the call; the cached lists keep whatever it gave on their
    // first call.
    return QApplication::style()->standardIcon(which).pixmap(size, size);
}

/// Two thick strokes in one colour: the add and delete marks.
QPixmap strokes(const QColor &colour, QLineF first, QLineF second)
{
    QPixmap pm = canvas(kSmall);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are in the 16-pixel grid; the 3-pixel round-capped pen gives the marks their
    // weight.
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(first);
    p.drawLine(second);
    return pm;
}

QPixmap plus()
{
    // A green vertical and a green horizontal stroke, crossing at (8, 8).
    return strokes(QColor(0x2e, 0x8b, 0x3a), QLineF(8, 3, 8, 13), QLineF(3, 8, 13, 8));
}

QPixmap cross()
{
    // Two red diagonals crossing at (8, 8); ClearIcon reuses this drawing.
    return strokes(QColor(0xc6, 0x28, 0x28), QLineF(4, 4, 12, 12), QLineF(12, 4, 4, 12));
}

QPixmap pencil()
{
    QPixmap pm = canvas(kSmall);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(QColor(0xf0, 0xc0, 0x40));
    // The yellow body runs diagonally from lower left to upper right, and the dark tip shares its
    // lower-left edge from (3, 11) to (5, 13).
    const QPointF body[] = {{3, 11}, {11, 3}, {13, 5}, {5, 13}};
    p.drawPolygon(body, 4);
    p.setBrush(QColor(0x55, 0x55, 0x55));
    const QPointF tip[] = {{3, 11}, {5, 13}, {2, 14}};
    p.drawPolygon(tip, 3);
    return pm;
}

// A solid arrow up to the parent folder: the style's own is drawn in the pale tone of a disabled button.
QPixmap upArrow()
{
    QPixmap pm = canvas(kSmall);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(0x1f, 0x5f, 0xa8);
    p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft runs from the bottom right, left to x 7 and up to y 6; the head's base at y 7.5
    // covers the shaft's end.
    p.drawPolyline(QPolygonF{QPointF(13, 13), QPointF(7, 13), QPointF(7, 6)});
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPointF head[] = {{2.5, 7.5}, {7, 2}, {11.5, 7.5}};
    p.drawPolygon(head, 3);
    return pm;
}

QPixmap sheets()
{
    QPixmap pm = canvas(kSmall);
    QPainter p(&pm);
    p.setPen(QColor(0x50, 0x60, 0x80));
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 8, 10);
    // The second sheet is drawn after the first and offset by (3, 2), so its white fill covers
    // part of the first one's outline.
    p.drawRect(5, 4, 8, 10);
    return pm;
}

QPixmap element()
{
    QPixmap pm = canvas(kSmall);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x60, 0x90));
    p.setBrush(QColor(0xd8, 0xe6, 0xf6));
    // The half-pixel origin puts the 1-pixel pen on pixel centres, so the edges stay sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 2, 2);
    return pm;
}

// A folder tinted gold: the class folders of the materials and the root of the tree.
QPixmap tinted(const QPixmap &folder)
{
    QPixmap pm = folder;
    QPainter p(&pm);
    // SourceAtop paints only where the folder is already opaque, so the background stays
    // transparent; an alpha of 150 lets the folder's own shading show through the gold.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(pm.rect(), QColor(0xd4, 0xa0, 0x17, 150));
    return pm;
}

QPixmap picture(int size, const QColor &frame)
{
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn in units of size / 16, so one drawing serves both sizes: at 48, u is 3
    // and the frame is a 39 × 30 rectangle at (4.5, 9).
    const qreal u = size / 16.0;
    p.setPen(QPen(frame, u));
    p.setBrush(QColor(0xf4, 0xf6, 0xf9));
    p.drawRoundedRect(QRectF(1.5 * u, 3 * u, 13 * u, 10 * u), u, u);
    p.setPen(Qt::NoPen);
    // The hills and the sun share the frame's colour, lightened to 130 percent.
    p.setBrush(frame.lighter(130));
    QPainterPath hills;
    hills.moveTo(2.5 * u, 12 * u);
    hills.lineTo(6.5 * u, 7 * u);
    hills.lineTo(9 * u, 10 * u);
    hills.lineTo(10.5 * u, 8.5 * u);
    hills.lineTo(13.5 * u, 12 * u);
    hills.closeSubpath();
    p.drawPath(hills);
    p.drawEllipse(QPointF(11 * u, 5.8 * u), 1.2 * u, 1.2 * u);
    return pm;
}

QPixmap hourglass(int size)
{
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    p.setPen(QPen(QColor(0x60, 0x70, 0x80), u));
    p.setBrush(QColor(0xe8, 0xd9, 0xa8));
    // Six points, the top edge to the centre and then the bottom edge back to the centre, give two
    // triangles that meet at (8u, 8u).
    const QPointF glass[] = {{4 * u, 2 * u},   {12 * u, 2 * u}, {8 * u, 8 * u},
                             {12 * u, 14 * u}, {4 * u, 14 * u}, {8 * u, 8 * u}};
    p.drawPolygon(glass, 6);
    return pm;
}

} // namespace

const gui::ImageList &TreeImages()
{
    static const gui::ImageList list = [] {
        gui::ImageList l(QSize(kSmall, kSmall));
        const QPixmap folder = standard(QStyle::SP_DirClosedIcon, kSmall);
        const QPixmap folderOpen = standard(QStyle::SP_DirOpenIcon, kSmall);
        // Position in this array is the TImg index: 18 and 19 are the tinted folders and 20 is the
        // sheets, so an insertion or removal here shifts every later index.
        const QPixmap items[] = {
            plus(),
            pencil(),
            cross(),
            canvas(kSmall),
            folder,
            folderOpen,
            standard(QStyle::SP_DirIcon, kSmall),
            upArrow(),
            element(),
            canvas(kSmall),
            canvas(kSmall),
            picture(kSmall, QColor(0x40, 0x60, 0x90)),
            canvas(kSmall),
            canvas(kSmall),
            canvas(kSmall),
            canvas(kSmall),
            canvas(kSmall),
            canvas(kSmall),
            tinted(folder),
            tinted(folderOpen),
            sheets(),
        };
        for (const QPixmap &pm : items)
            l.add(pm);
        return l;
    }();
    return list;
}

const QIcon &TreeIcon(int index)
{
    static const std::vector<QIcon> icons = [] {
        std::vector<QIcon> all;
        // Each call to TreeImages returns the list that is already built, so the loop does not
        // draw again.
        for (int i = 0; i < TreeImages().count(); ++i)
            all.push_back(TreeImages().icon(i));
        return all;
    }();
    static const QIcon none;
    // An index outside the list returns a static empty icon, so the returned reference stays
    // valid.
    return index >= 0 && index < int(icons.size()) ? icons[size_t(index)] : none;
}

const gui::ImageList &FotoStateImages()
{
    static const gui::ImageList list = [] {
        gui::ImageList l(QSize(kLarge, kLarge));
        const QPixmap none = canvas(kLarge);
        // Slots 0, 1, 2 and 6 are blank; 3 is the grey picture, 4 and 5 the hourglass, and 7 the
        // style's warning icon.
        const QPixmap items[] = {
            none,
            none,
            none,
            picture(kLarge, QColor(0xa0, 0xa8, 0xb4)),
            hourglass(kLarge),
            hourglass(kLarge),
            none,
            standard(QStyle::SP_MessageBoxWarning, kLarge),
        };
        for (const QPixmap &pm : items)
            l.add(pm);
        return l;
    }();
    return list;
}

QIcon LoadIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_DialogOpenButton);
}

QIcon ClearIcon()
{
    return QIcon(cross());
}

QIcon SaveIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton);
}

QIcon ExportIcon()
{
    return themeIcon(themeicons::kSaveAs);
}

QToolButton *ToolButton(QWidget *parent, const QString &name, const QIcon &icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setToolTip(hint);
    // Auto-raise gives the flat look: the frame appears only under the mouse.
    b->setAutoRaise(true);
    return b;
}

} // namespace refbookicons
