#pragma once

#include "controls/dbgridcolumn.h"
#include "controls/editinggrid.h"

/// A column of `TvemraDBGrid`; its pick list belongs to the form unless the field is a lookup field.
struct TvemraColumn : controls::DBGridColumn
{
};

/// The editing grid on the standard data grid: the card's other-data and money grids and the cash desk.
/// `MultiSelectMode` turns it into a row picker with a check mark in the indicator column.
class TvemraDBGrid final : public controls::EditingGrid<controls::DBGrid>
{
public:
    explicit TvemraDBGrid(QWidget *parent = nullptr);

    bool MultiSelectMode() const { return m_multiSelectMode; }
    /// On: the options are saved, editing goes, row select and multi-select come. Off: the saved options
    /// come back.
    void SetMultiSelectMode(bool value);
    /// Options without the mode's own set (editing off, row select and multi-select on) end the mode.
    void SetOptions(controls::DBGridOptions options) override;

protected:
    std::unique_ptr<controls::DBGridColumn> CreateColumn() const override { return std::make_unique<TvemraColumn>(); }
    void mousePressEvent(QMouseEvent *event) override;
    void DrawIndicator(QPainter &painter, const QRect &rect, int row) const override;
    void PrepareCell(QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_multiSelectMode = false;
    controls::DBGridOptions m_savedOptions;
};
