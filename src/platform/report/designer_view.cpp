// The designer's page canvas: bands and objects drawn to scale, selection, moving and resizing.
#include "platform/report/designer.h"

#include "platform/report/painter.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// Every band's title strip is counted in the vertical layout (bandTopMm, pageHeightMm), so the
// canvas runs 4.5 mm longer than the printed page for each band.
constexpr double kTitleMm = 4.5; // the strip above each band with its name and kind
constexpr double kGridMm = 0.5;  // objects snap to half millimetres
constexpr int kHandlePx = 7;     // grip of a resize handle
// Scales both pxPerMm and the painter transform; at 1.0 a millimetre is logicalDpiX()/25.4 pixels,
// about 3.78 px at 96 dpi.
constexpr double kZoom = 1.0;

// Rounds to the nearest multiple of kGridMm: 12.3 mm gives round(24.6) = 25, so 12.5 mm; 12.2 mm
// gives 24, so 12.0 mm. Exact halves round away from zero.
double snap(double mm)
{
    return std::round(mm / kGridMm) * kGridMm;
}

// An unknown band type gets an empty kind, because QHash::value returns a default string; the
// dataset is appended in brackets only when set.
QString bandCaption(const TfrBand &b)
{
    static const QHash<TfrBandType, QString> kinds = {
        {TfrBandType::ReportTitle, u"Заголовок отчета"_s}, {TfrBandType::PageHeader, u"Заголовок страницы"_s},
        {TfrBandType::Header, u"Заголовок данных"_s},      {TfrBandType::MasterData, u"Данные"_s},
        {TfrBandType::Footer, u"Подвал данных"_s},         {TfrBandType::PageFooter, u"Подвал страницы"_s},
        {TfrBandType::Summary, u"Итог отчета"_s}};
    QString s = kinds.value(b.Type) + u": "_s + b.Name;
    if (!b.DataSet.isEmpty())
        s += u" [%1]"_s.arg(b.DataSet);
    if (b.ForceNewPage)
        s += u", с новой страницы"_s;
    return s;
}

} // namespace

// ---- design view ----

TfrDesignView::TfrDesignView(TfrDesigner &designer, QWidget *parent) : QWidget(parent), m_d(designer)
{
    setObjectName(u"dvPage"_s);
    // Move events then arrive with no button held, which mouseMoveEvent needs to switch the cursor
    // over resize grips.
    setMouseTracking(true);
    setAutoFillBackground(true);
    // The grey window colour fills the area around the white sheet and its shadow.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
    setPalette(pal);
}

double TfrDesignView::pxPerMm() const
{
    // The horizontal DPI is used for both axes, so vertical millimetres are scaled with the same
    // factor.
    return logicalDpiX() / 25.4 * kZoom;
}

// Returns the top of the band's body in page millimetres: from the top margin, each band adds a
// title strip before it and its height after it. With a 10 mm margin and a 20 mm first band, the
// first body starts at 14.5 and the second at 14.5 + 20 + 4.5 = 39. Gives 0 with no page and -1
// when the band is not on the current page, which bandRect tests for.
double TfrDesignView::bandTopMm(const TfrBand *band) const
{
    const TfrPage *page = m_d.CurrentPage();
    if (!page)
        return 0;
    double y = page->MarginTop;
    for (const auto &b : page->Bands) {
        y += kTitleMm;
        if (b.get() == band)
            return y;
        y += b->Height;
    }
    return -1;
}

// The larger of the page height and the height the stacked bands and title strips need, so the
// canvas grows when bands overflow the page; 297 mm stands in while there is no page.
double TfrDesignView::pageHeightMm() const
{
    const TfrPage *page = m_d.CurrentPage();
    if (!page)
        return 297;
    double y = page->MarginTop;
    for (const auto &b : page->Bands)
        y += kTitleMm + b->Height;
    return std::max(page->Height, y + page->MarginBottom);
}

QSize TfrDesignView::sizeHint() const
{
    const TfrPage *page = m_d.CurrentPage();
    const double w = page ? page->Width : 210;
    // The sheet is drawn 20 px in from the top-left (the offset used by every rect here), and the
    // extra 40 px leaves that border on both sides.
    return QSize(int(w * pxPerMm()) + 40, int(pageHeightMm() * pxPerMm()) + 40);
}

void TfrDesignView::relayout()
{
    // The widget size only follows the template through this call, so it must run after page size
    // or band heights change.
    resize(sizeHint());
    update();
}

QRect TfrDesignView::bandRect(const TfrBand *band) const
{
    const TfrPage *page = m_d.CurrentPage();
    const double top = bandTopMm(band);
    if (!page || top < 0)
        return {};
    const double k = pxPerMm();
    // A band's body spans the printable width between the left and right margins, not the full
    // sheet.
    return QRectF(20 + page->MarginLeft * k, 20 + top * k, (page->Width - page->MarginLeft - page->MarginRight) * k,
                  band->Height * k)
        .toRect();
}

// Finds the object by a linear search of the current page's bands; its Rect is relative to its
// band's body and the left margin. The normalized rect keeps a negative size from inverting the
// area, and the 2 px minimum keeps zero-height lines visible and clickable.
QRect TfrDesignView::objectRect(const TfrView *obj) const
{
    const TfrPage *page = m_d.CurrentPage();
    if (!page)
        return {};
    for (const auto &b : page->Bands)
        for (const auto &o : b->Objects)
            if (o.get() == obj) {
                const double k = pxPerMm();
                const QRectF r = obj->Rect.normalized();
                return QRectF(20 + (page->MarginLeft + r.x()) * k, 20 + (bandTopMm(b.get()) + r.y()) * k,
                              std::max(r.width() * k, 2.0), std::max(r.height() * k, 2.0))
                    .toRect();
            }
    return {};
}

// No 20 px offset is removed: the result is only used in differences in mouseMoveEvent, where the
// offset cancels.
QPointF TfrDesignView::toMm(const QPoint &p) const
{
    return QPointF(p) / pxPerMm();
}

void TfrDesignView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TfrPage *page = m_d.CurrentPage();
    if (!page)
        return;
    const double k = pxPerMm();
    // The sheet uses pageHeightMm, so bands taller than the page extend the white area instead of
    // spilling onto the grey.
    const QRectF sheet(20, 20, page->Width * k, pageHeightMm() * k);
    p.fillRect(sheet.translated(3, 3), QColor(0x60, 0x60, 0x60));
    p.fillRect(sheet, Qt::white);

    // The objects as they print, their texts unexpanded.
    TfrPreparedPage preview;
    preview.Size = QSizeF(page->Width, pageHeightMm());
    for (const auto &b : page->Bands) {
        const QRectF body = bandRect(b.get());
        p.fillRect(QRectF(sheet.left(), body.top() - kTitleMm * k, sheet.width(), kTitleMm * k),
                   QColor(0xE4, 0xE8, 0xF0));
        p.setPen(QColor(0x40, 0x50, 0x70));
        QFont f = font();
        f.setPointSizeF(7.5);
        p.setFont(f);
        p.drawText(QRectF(sheet.left() + 4, body.top() - kTitleMm * k, sheet.width() - 8, kTitleMm * k),
                   Qt::AlignVCenter | Qt::AlignLeft, bandCaption(*b));
        p.setPen(QPen(QColor(0xB0, 0xB8, 0xC8), 1, Qt::DashLine));
        p.drawLine(QPointF(sheet.left(), body.bottom()), QPointF(sheet.right(), body.bottom()));
        // The band tint shows only while the band is selected without an object, which is how
        // Select(band, nullptr) is displayed.
        if (b.get() == m_d.SelectedBand() && !m_d.Selected())
            p.fillRect(body, QColor(0x30, 0x70, 0xD0, 0x20));
        const double top = bandTopMm(b.get());
        for (const auto &o : b->Objects) {
            // preparedItem gives the rect in band coordinates; shifting by the left margin and the
            // band's top puts it in page millimetres, the same place objectRect computes in
            // pixels.
            TfrPreparedItem item = preparedItem(*o);
            item.Rect.translate(page->MarginLeft, top);
            preview.Items.push_back(std::move(item));
        }
    }
    // save/restore keeps the sheet translation from applying to the outlines and handles drawn
    // afterwards in widget pixels.
    p.save();
    p.translate(sheet.topLeft());
    p.scale(kZoom, kZoom); // fonts are in points: the transform scales them with the page
    paintPage(p, preview, logicalDpiX() / 25.4);
    p.restore();

    // Outlines of memos without frames and of pictures, so they can be found; the selection on top.
    for (const auto &b : page->Bands)
        for (const auto &o : b->Objects) {
            const QRect r = objectRect(o.get());
            if (o->Kind == TfrObjectKind::Picture) {
                p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DashLine));
                p.drawRect(r);
                p.drawText(r, Qt::AlignCenter, u"Рисунок %1"_s.arg(o->Name));
            } else if (o->Kind == TfrObjectKind::Memo && static_cast<const TfrMemoView &>(*o).Frame == 0) {
                p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1, Qt::DotLine));
                p.drawRect(r);
            }
        }
    // Handles are 7 px squares centred on the four corners; mousePressEvent takes only points near
    // the right or bottom edge as grips.
    if (const TfrView *sel = m_d.Selected()) {
        const QRect r = objectRect(sel);
        p.setPen(QPen(QColor(0x20, 0x60, 0xE0), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-1, -1, 1, 1));
        p.setBrush(QColor(0x20, 0x60, 0xE0));
        for (const QPoint &c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            p.drawRect(QRect(c - QPoint(kHandlePx / 2, kHandlePx / 2), QSize(kHandlePx, kHandlePx)));
    }
}

// Order of hit tests: a grip of the selected object, then objects in reverse order so the last
// drawn (topmost) wins within a 2 px margin, then a band body together with its title strip; a
// click on none of these clears the selection.
void TfrDesignView::mousePressEvent(QMouseEvent *event)
{
    const TfrPage *page = m_d.CurrentPage();
    if (!page || event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // The selected object's handles first, then the topmost object under the mouse, then a band.
    if (TfrView *sel = m_d.Selected()) {
        const QRect r = objectRect(sel);
        // A grip is within kHandlePx of the right or bottom edge and inside the rect grown by
        // kHandlePx on every side; near both edges means the corner.
        const bool right = std::abs(pos.x() - r.right()) <= kHandlePx;
        const bool bottom = std::abs(pos.y() - r.bottom()) <= kHandlePx;
        if ((right || bottom) && r.adjusted(-kHandlePx, -kHandlePx, kHandlePx, kHandlePx).contains(pos)) {
            m_drag = right && bottom ? Drag::ResizeCorner : (right ? Drag::ResizeRight : Drag::ResizeBottom);
            m_pressPos = pos;
            m_startRect = sel->Rect;
            // m_moved stays false until the mouse travels, so a plain click records no undo step
            // and marks nothing modified.
            m_moved = false;
            return;
        }
    }
    for (auto b = page->Bands.rbegin(); b != page->Bands.rend(); ++b)
        for (auto o = (*b)->Objects.rbegin(); o != (*b)->Objects.rend(); ++o)
            if (objectRect(o->get()).adjusted(-2, -2, 2, 2).contains(pos)) {
                m_d.Select(b->get(), o->get());
                m_drag = Drag::Move;
                m_pressPos = pos;
                m_startRect = (*o)->Rect;
                m_moved = false;
                return;
            }
    for (const auto &b : page->Bands) {
        const QRect body = bandRect(b.get());
        if (body.adjusted(0, -int(kTitleMm * pxPerMm()), 0, 0).contains(pos)) {
            m_d.Select(b.get(), nullptr);
            return;
        }
    }
    m_d.Select(nullptr, nullptr);
}

void TfrDesignView::mouseMoveEvent(QMouseEvent *event)
{
    TfrView *sel = m_d.Selected();
    const QPoint pos = event->position().toPoint();
    // Without a drag the move only picks the cursor; the tests here match the grips
    // mousePressEvent accepts.
    if (m_drag == Drag::None || !sel) {
        if (sel) {
            const QRect r = objectRect(sel);
            const bool right = std::abs(pos.x() - r.right()) <= kHandlePx && pos.y() >= r.top() - kHandlePx
                               && pos.y() <= r.bottom() + kHandlePx;
            const bool bottom = std::abs(pos.y() - r.bottom()) <= kHandlePx && pos.x() >= r.left() - kHandlePx
                                && pos.x() <= r.right() + kHandlePx;
            setCursor(right && bottom ? Qt::SizeFDiagCursor
                      : right         ? Qt::SizeHorCursor
                      : bottom        ? Qt::SizeVerCursor
                                      : Qt::ArrowCursor);
        }
        return;
    }
    // The rect is always recomputed from m_startRect plus the total mouse offset, so snapping
    // errors do not build up over many move events. At 96 dpi, a 19 px move of an object at x = 10
    // mm is 5.03 mm, and snap(15.03) puts it at 15.0.
    const QPointF d = toMm(pos) - toMm(m_pressPos);
    if (!m_moved) {
        // Moves under 3 px (Manhattan) are taken as a shaky click, not a drag.
        if ((pos - m_pressPos).manhattanLength() < 3)
            return;
        // BeginChange runs once, before the first change to the rect, so the whole drag undoes as
        // one step.
        m_d.BeginChange();
        m_moved = true;
    }
    QRectF r = m_startRect;
    switch (m_drag) {
    case Drag::Move: r.moveTo(snap(r.x() + d.x()), snap(r.y() + d.y())); break;
    // Width never drops below one grid step; height may reach 0, which a horizontal line needs.
    case Drag::ResizeRight: r.setWidth(std::max(kGridMm, snap(r.width() + d.x()))); break;
    case Drag::ResizeBottom: r.setHeight(std::max(0.0, snap(r.height() + d.y()))); break;
    case Drag::ResizeCorner:
        r.setWidth(std::max(kGridMm, snap(r.width() + d.x())));
        r.setHeight(std::max(0.0, snap(r.height() + d.y())));
        break;
    case Drag::None: break;
    }
    sel->Rect = r;
    update();
}

void TfrDesignView::mouseReleaseEvent(QMouseEvent *)
{
    // Changed pairs with the BeginChange of a real drag: it marks the template modified, redraws
    // and refills the property panel.
    if (m_drag != Drag::None && m_moved)
        m_d.Changed();
    m_drag = Drag::None;
}

} // namespace report
