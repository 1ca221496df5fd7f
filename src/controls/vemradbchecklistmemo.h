#pragma once

#include "controls/dbgrid.h"

/// The rows of a dataset as a list of check boxes: a row is ticked while it is in the selected-rows list,
/// and every click ticks or unticks the clicked row. Column 0 is the check column; column 1 is left for
/// the caller to bind.
class TvemraDBCheckListMemo_List final : public controls::DBGrid
{
public:
    explicit TvemraDBCheckListMemo_List(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void PrepareCell(QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void DrawColumnCell(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
};
