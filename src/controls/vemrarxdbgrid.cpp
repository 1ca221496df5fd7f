/*
 * Replaces the grid's tooltip with text from OnGetCellHint, which starts from the cell's display
 * text, and falls back to the base handling when no handler is set.
 */
#include "controls/vemrarxdbgrid.h"

#include <QHelpEvent>
#include <QToolTip>

TvemraRxDBGrid::TvemraRxDBGrid(QWidget *parent) : EditingGrid(parent) {}

bool TvemraRxDBGrid::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !OnGetCellHint)
        return EditingGrid::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex at = indexAt(help->pos());
    QString text;
    if (at.isValid()) {
        text = at.data(Qt::DisplayRole).toString();
        if (dataset::TDataSet *ds = DataSet()) {
            // Positions the dataset on the hovered record. Records count from 1, so view row 0 is
            // record 1.
            const dataset::TDataSet::TRecordScope row(*ds, at.row() + 1);
            gui::atBoundary(this, [&] { OnGetCellHint(this, at.column(), text); });
        }
    }
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport());
    // Returning true keeps the base class from showing its own tooltip.
    return true;
}
