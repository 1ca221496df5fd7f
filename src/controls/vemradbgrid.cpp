/*
 * Adds a multi-select mode to the editing grid. Turning the mode on saves the current options,
 * then switches editing off and row select and multi-select on. Turning it off, or passing options
 * without that set to SetOptions, puts the saved options back. While the mode is on, every mouse
 * press reaches the base grid as a Ctrl-click, so a click toggles its row, and Shift adds a range
 * from an anchor row. The indicator column draws a check mark for selected rows, and cells take
 * their selected look from the selected-rows list.
 */
#include "controls/vemradbgrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

using controls::DBGridOptions;

// Saved from the start, so turning the mode off without ever turning it on restores the grid's own
// options.
TvemraDBGrid::TvemraDBGrid(QWidget *parent) : EditingGrid(parent), m_savedOptions(Options()) {}

void TvemraDBGrid::SetMultiSelectMode(bool value)
{
    if (value == m_multiSelectMode)
        return;
    if (value) {
        // Saved before the change, so that turning the mode off brings back exactly what the grid
        // had.
        m_savedOptions = Options();
        m_multiSelectMode = true;
        EditingGrid::SetOptions((Options() & ~DBGridOptions(controls::dgEditing)) | controls::dgRowSelect
                                | controls::dgMultiSelect);
    } else {
        m_multiSelectMode = false;
        EditingGrid::SetOptions(m_savedOptions);
    }
    viewport()->update();
}

void TvemraDBGrid::SetOptions(DBGridOptions options)
{
    // True only for editing off with both row select and multi-select on.
    const bool modeSet = !(options & controls::dgEditing) && (options & controls::dgRowSelect)
                         && (options & controls::dgMultiSelect);
    // Any other options end the mode, and the saved options apply instead of the ones passed:
    // SetOptions(dgEditing | dgRowSelect) in the mode restores the saved set and drops the
    // argument.
    if (!modeSet && m_multiSelectMode) {
        SetMultiSelectMode(false);
        return;
    }
    EditingGrid::SetOptions(options);
}

void TvemraDBGrid::mousePressEvent(QMouseEvent *event)
{
    if (!m_multiSelectMode) {
        EditingGrid::mousePressEvent(event);
        return;
    }
    dataset::TDataSet *ds = DataSet();
    // A range needs Shift and a dataset.
    const bool range = (event->modifiers() & Qt::ShiftModifier) && ds;
    int anchor = 0;
    if (range) {
        // The anchor is the last row selected, or the current one when none is.
        anchor = ds->RecNo();
        if (!SelectedRows().empty()) {
            // Looks for the last selected bookmark's record among the rows in view, numbered from
            // 1. If it is not among them, the anchor stays the current RecNo.
            for (int rec = 1, n = ds->RowsInView(); rec <= n; ++rec) {
                if (ds->BookmarkAt(rec).Record.lock() == SelectedRows().back().Record.lock()) {
                    anchor = rec;
                    break;
                }
            }
        }
    }
    // Every click toggles the clicked row, as a Ctrl-click does.
    QMouseEvent toggle(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                       event->button(), event->buttons(),
                       (event->modifiers() & ~Qt::ShiftModifier) | Qt::ControlModifier);
    EditingGrid::mousePressEvent(&toggle);
    const QModelIndex at = indexAt(event->position().toPoint());
    // Row indexes count from 0 and RecNo from 1, so view row 4 is RecNo 5. The range is added only
    // when the press landed on a row and the dataset moved to it.
    if (range && at.isValid() && ds->RecNo() == at.row() + 1)
        SelectRange(anchor, at.row() + 1);
}

void TvemraDBGrid::DrawIndicator(QPainter &painter, const QRect &rect, int row) const
{
    if (!m_multiSelectMode) {
        EditingGrid::DrawIndicator(painter, rect, row);
        return;
    }
    // The indicator's row counts from 0, and IsRowSelected counts from 1.
    if (!IsRowSelected(row + 1))
        return;
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    painter.save();
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 2));
    // A 12×16 rect at the origin gives the points (2,6), (4,12) and (8,4): a tick that dips to the
    // bottom middle.
    const QPoint mark[] = {QPoint(left + 2, top + (bottom - top - 4) / 2),
                           QPoint(left + (right - left - 4) / 2, bottom - 4), QPoint(right - 4, top + 4)};
    painter.drawPolyline(mark, 3);
    painter.restore();
}

void TvemraDBGrid::PrepareCell(QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Without a dataset the base grid prepares the cell.
    if (!m_multiSelectMode || !DataSet()) {
        EditingGrid::PrepareCell(option, index);
        return;
    }
    // The selected look comes from the selected-rows list, not from the view's own selection.
    if (IsRowSelected(index.row() + 1)) {
        option.state |= QStyle::State_Selected;
        option.palette.setColor(QPalette::HighlightedText, palette().color(QPalette::HighlightedText));
    } else {
        option.state &= ~QStyle::State_Selected;
    }
}
