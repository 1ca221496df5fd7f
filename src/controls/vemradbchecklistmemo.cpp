/*
 * Turns a data grid into a checklist. The grid is read-only, has no titles, indicator or lines,
 * and allows multiple selection; its first column draws a checkbox ticked for selected rows. Each
 * click is rewritten as a Ctrl-click, so it toggles only its own row's selection. The wheel moves
 * the dataset one record per event. Cells drop the selection highlight, leaving the ticks to show
 * the choice.
 */
#include "controls/vemradbchecklistmemo.h"

#include "platform/gui/boundary.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QWheelEvent>

using namespace controls;

TvemraDBCheckListMemo_List::TvemraDBCheckListMemo_List(QWidget *parent) : DBGrid(parent)
{
    SetReadOnly(true);
    SetOptions((Options() & ~DBGridOptions(dgTitles | dgIndicator | dgColLines | dgRowLines | dgAlwaysShowSelection))
               | dgMultiSelect | dgThumbTracking);
    AddColumn(QString()).Alignment = Qt::AlignCenter;
    AddColumn(QString());
}

void TvemraDBCheckListMemo_List::mousePressEvent(QMouseEvent *event)
{
    // Whatever keys are held, a click toggles the clicked row alone.
    QMouseEvent toggle(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                       event->button(), event->buttons(),
                       (event->modifiers() & ~Qt::ShiftModifier) | Qt::ControlModifier);
    // The rewritten event replaces Shift with Control, so the grid's multi-selection toggles the
    // clicked row instead of extending a range.
    DBGrid::mousePressEvent(&toggle);
}

void TvemraDBCheckListMemo_List::wheelEvent(QWheelEvent *event)
{
    // Accepted even when nothing moves, so the wheel never scrolls a parent. Turning down
    // (negative delta) moves to the next record, one record per event whatever the delta's size.
    event->accept();
    dataset::TDataSet *ds = DataSet();
    const int delta = event->angleDelta().y();
    if (!ds || delta == 0)
        return;
    gui::atBoundary(this, [&] { ds->SetRecNo(ds->RecNo() + (delta < 0 ? 1 : -1)); });
}

void TvemraDBCheckListMemo_List::PrepareCell(QStyleOptionViewItem &option, const QModelIndex &index) const
{
    (void)index;
    option.state &= ~QStyle::State_Selected; // the ticks show the choice, not a highlight
    option.state &= ~QStyle::State_HasFocus;
}

void TvemraDBCheckListMemo_List::DrawColumnCell(QPainter &painter, const QStyleOptionViewItem &option,
                                                const QModelIndex &index)
{
    DBGrid::DrawColumnCell(painter, option, index);
    if (index.column() != 0)
        return;
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (IsRowSelected(index.row() + 1) ? QStyle::State_On : QStyle::State_Off);
    const QStyle *s = style();
    const int w = s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int h = s->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // The indicator is centred in the cell, sized by the style's checkbox metrics.
    box.rect = QRect(option.rect.center() - QPoint(w / 2, h / 2), QSize(w, h));
    s->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
}
