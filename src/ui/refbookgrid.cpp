#include "ui/refbookgrid.h"

#include "controls/dbgrid.h"
#include "platform/dataset/dataset.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

namespace {

constexpr int kSampleRows = 50; // enough rows to see the usual length of a column's texts
constexpr int kMaxWidth = 280;  // a long note or address still leaves room for the other columns
constexpr int kPadding = 16;    // cell margins and the sort marker

} // namespace

void FitColumnWidths(controls::DBGrid &grid)
{
    dataset::TDataSet *ds = grid.DataSet();
    const QFontMetrics cells(grid.font());
    const QFontMetrics titles(grid.horizontalHeader()->font());
    const int rows = ds && ds->Active() ? std::min(ds->RowsInView(), kSampleRows) : 0;
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        controls::DBGridColumn &column = grid.Column(c);
        if (!column.Field)
            continue;
        int width = titles.horizontalAdvance(column.ShownTitle()) + kPadding;
        for (int row = 1; row <= rows; ++row) {
            const dataset::TDataSet::TRecordScope scope(*ds, row);
            width = std::max(width, cells.horizontalAdvance(column.Field->DisplayText()) + kPadding);
        }
        column.Width = std::min(width, kMaxWidth);
    }
    grid.ColumnsChanged();
}
