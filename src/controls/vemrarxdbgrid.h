#pragma once

#include "controls/editinggrid.h"
#include "controls/rxdbgrid.h"

#include <functional>

/// Which cell hints the grid shows first.
enum class TCellHintPriority { chpAll, chpAllNoDefault, chpTruncOnly, chpTruncOnlyNoDefault };

/// The editing grid on the grid pack's grid: the card's material and work grids, the tree reference
/// book's grid, the users window's rights grid.
class TvemraRxDBGrid final : public controls::EditingGrid<controls::RxDBGrid>
{
public:
    explicit TvemraRxDBGrid(QWidget *parent = nullptr);

    /// (Sender, column, text): the hint of a cell.
    std::function<void(QObject *sender, int column, QString &text)> OnGetCellHint;
    TCellHintPriority CellHintPriority = TCellHintPriority::chpAllNoDefault;

protected:
    bool viewportEvent(QEvent *event) override;
};
