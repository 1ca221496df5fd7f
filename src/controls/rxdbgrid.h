#pragma once

#include "controls/dbgrid.h"
#include "controls/sortmarkers.h"

#include <QImage>

#include <map>

namespace controls {

/// The grid pack's grid beneath the editing grid and the lookup popup grid: a data grid that shows sort
/// markers on its titles from the four marker images it loads when created.
class RxDBGrid : public DBGrid
{
    Q_OBJECT

public:
    explicit RxDBGrid(QWidget *parent = nullptr);

    /// The marker of a column's title; `position` > 0 numbers it in a sort over several columns.
    void SetSortMarker(int column, SortMarker kind, int position = 0);
    SortMarker ColumnSortMarker(int column) const;
    void ClearSortMarkers();

    /// The image the grid draws for a marker kind.
    const QImage &MarkerImage(SortMarker kind) const;

protected:
    void DrawTitle(QPainter &painter, const QRect &rect, int column) const override;
    /// The room of a column's marker: held for a marker to come on a title without one.
    int TitleReserve(int column) const override;
    /// Draws a marker into a title cell.
    virtual void DrawSortMarker(QPainter &painter, const QRect &rect, SortMarker kind, int position) const;

private:
    struct Mark
    {
        SortMarker kind = SortMarker::smNone;
        int position = 0;
    };
    std::map<int, Mark> m_marks;
    QImage m_up, m_down, m_upGray, m_downGray;
};

} // namespace controls
