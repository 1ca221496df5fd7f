#include "controls/fillcolumn.h"

#include "controls/dbgrid.h"

#include <QEvent>
#include <QHeaderView>

#include <algorithm>
#include <vector>

namespace controls {

namespace {

class FillColumn final : public QObject
{
public:
    FillColumn(DBGrid &grid, int fill) : QObject(&grid), m_grid(grid), m_fill(fill)
    {
        for (int i = 0; i < grid.ColumnCount(); ++i)
            m_widest.push_back(grid.Column(i).Width);
        grid.viewport()->installEventFilter(this);
        QAbstractItemModel *model = grid.model();
        const auto refit = [this] { fit(); };
        connect(model, &QAbstractItemModel::modelReset, this, refit);
        connect(model, &QAbstractItemModel::layoutChanged, this, refit);
        connect(model, &QAbstractItemModel::rowsInserted, this, refit);
        connect(model, &QAbstractItemModel::rowsRemoved, this, refit);
        connect(model, &QAbstractItemModel::dataChanged, this, refit);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    /// What column `c` needs: its title, and its widest text as the grid's delegate lays it out.
    int needed(int c) const
    {
        const QAbstractItemView &view = m_grid;
        return std::max(m_grid.horizontalHeader()->sectionSizeHint(c), view.sizeHintForColumn(c));
    }

    void fit()
    {
        QHeaderView &header = *m_grid.horizontalHeader();
        const int columns = std::min(int(m_widest.size()), m_grid.ColumnCount());
        if (m_fill >= columns)
            return;
        int used = 0;
        for (int c = 0; c < columns; ++c) {
            if (c == m_fill || m_grid.isColumnHidden(c))
                continue;
            // A column without a field (a painted mark) keeps its width.
            const int width = m_grid.Column(c).FieldName.isEmpty() ? m_widest[size_t(c)]
                                                                   : std::min(m_widest[size_t(c)], needed(c));
            if (header.sectionSize(c) != width)
                header.resizeSection(c, width);
            used += header.sectionSize(c); // the header may keep a section wider than asked
        }
        const int rest = std::max(header.sectionSizeHint(m_fill), m_grid.viewport()->width() - used);
        if (header.sectionSize(m_fill) != rest)
            header.resizeSection(m_fill, rest);
    }

    DBGrid &m_grid;
    const int m_fill;
    /// Each column's width as it was built: the most the fit gives it.
    std::vector<int> m_widest;
};

} // namespace

void fillWithColumn(DBGrid &grid, int fill)
{
    new FillColumn(grid, fill);
}

} // namespace controls
