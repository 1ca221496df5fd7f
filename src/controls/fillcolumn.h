#pragma once

namespace controls {

class DBGrid;

/// Lets column `fill` of `grid` take the width the other columns leave free: each other visible column is as
/// wide as its title and its texts need, at most as wide as it is now, and `fill` gets the rest of the
/// viewport (at least its title's width). Follows the grid's resizes and its rows' changes, for a grid of a
/// few rows (every row's text is measured). Owned by the grid.
void fillWithColumn(DBGrid &grid, int fill);

} // namespace controls
