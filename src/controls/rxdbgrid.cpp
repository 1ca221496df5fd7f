/*
 * Stores a sort marker kind and sort number for each grid column and paints them on the titles,
 * repainting the header after each change. Both the painting and the title room reserved place the
 * marker through placeSortMarker, so the room held matches where the arrow and number are drawn.
 */
#include "controls/rxdbgrid.h"

#include <QHeaderView>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace controls {

RxDBGrid::RxDBGrid(QWidget *parent)
    : DBGrid(parent), m_up(sortMarkerImage(u"vemra_rx_mkup"_s)), m_down(sortMarkerImage(u"vemra_rx_mkdown"_s)),
      m_upGray(sortMarkerImage(u"vemra_rx_mkup_gray"_s)), m_downGray(sortMarkerImage(u"vemra_rx_mkdown_gray"_s))
{}

void RxDBGrid::SetSortMarker(int column, SortMarker kind, int position)
{
    // smNone removes the entry instead of storing it, so ColumnSortMarker and DrawTitle treat the
    // column as unmarked.
    if (kind == SortMarker::smNone)
        m_marks.erase(column);
    else
        m_marks[column] = Mark{kind, position};
    horizontalHeader()->viewport()->update();
}

SortMarker RxDBGrid::ColumnSortMarker(int column) const
{
    const auto it = m_marks.find(column);
    return it == m_marks.end() ? SortMarker::smNone : it->second.kind;
}

void RxDBGrid::ClearSortMarkers()
{
    m_marks.clear();
    horizontalHeader()->viewport()->update();
}

const QImage &RxDBGrid::MarkerImage(SortMarker kind) const
{
    const bool pushed = Options() & dgHeaderPushedLook;
    // Blue images with the pushed-header look, grey without; any kind but smUp, smNone included,
    // gets a down image.
    if (kind == SortMarker::smUp)
        return pushed ? m_up : m_upGray;
    return pushed ? m_down : m_downGray;
}

void RxDBGrid::DrawTitle(QPainter &painter, const QRect &rect, int column) const
{
    const auto it = m_marks.find(column);
    if (it != m_marks.end())
        DrawSortMarker(painter, rect, it->second.kind, it->second.position);
}

int RxDBGrid::TitleReserve(int column) const
{
    const auto it = m_marks.find(column);
    // A column without a marker is measured as an unnumbered up arrow, so adding a marker later
    // does not move its title text.
    const SortMarker kind = it == m_marks.end() ? SortMarker::smUp : it->second.kind;
    const int position = it == m_marks.end() ? 0 : it->second.position;
    const QImage &image = MarkerImage(kind);
    // A wide cell at the origin turns the image's x into a distance from the right edge: with the
    // 10-pixel arrow and no number, x is 1000 - 10 - 6 = 984, so 16 pixels are held.
    const QRect cell(0, 0, 1000, image.height());
    return cell.width() - placeSortMarker(cell, kind, position, horizontalHeader()->font(), image.size()).image.x();
}

void RxDBGrid::DrawSortMarker(QPainter &painter, const QRect &rect, SortMarker kind, int position) const
{
    if (kind == SortMarker::smNone)
        return;
    const QImage &image = MarkerImage(kind);
    const SortMarkerPlace place = placeSortMarker(rect, kind, position, horizontalHeader()->font(), image.size());
    // Save and restore keep the smaller font and pen out of the header's own title painting.
    painter.save();
    painter.drawImage(place.image, image);
    if (!place.text.isEmpty()) {
        QFont small = horizontalHeader()->font();
        small.setPointSize(place.fontPointSize);
        painter.setFont(small);
        painter.setPen(horizontalHeader()->palette().color(QPalette::ButtonText));
        painter.drawText(QRect(place.textAt, QSize(rect.width(), image.height())), Qt::AlignLeft | Qt::AlignTop,
                         place.text);
    }
    painter.restore();
}

} // namespace controls
