// Row scrolling of the grid: a table view scrolled to its end lines the last row up with the bottom
// edge, which leaves the top row half under the titles; the grid keeps whole rows at the top instead.
#include "controls/dbgrid.h"

#include <QHeaderView>
#include <QScrollBar>

namespace controls {

namespace {

/// Puts the row the scroll bar stands on at the top of the view; the rows below it fit whole, as the
/// scroll bar's range counts only rows that fit.
void alignTopRow(QTableView &view)
{
    if (view.verticalScrollMode() != QAbstractItemView::ScrollPerItem)
        return;
    const QScrollBar *bar = view.verticalScrollBar();
    QHeaderView *rows = view.verticalHeader();
    if (bar->maximum() <= 0 || bar->value() != bar->maximum() || rows->count() == 0)
        return;
    const int before = rows->offset();
    rows->setOffsetToSectionPosition(bar->value());
    if (rows->offset() != before)
        view.viewport()->update();
}

} // namespace

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        alignTopRow(*this);
}

void DBGrid::updateGeometries()
{
    if (m_addingHidden) {
        m_geometriesPending = true;
        return;
    }
    m_geometriesPending = false;
    QTableView::updateGeometries();
    alignTopRow(*this);
}

void DBGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (m_geometriesPending)
        updateGeometries();
}

} // namespace controls
