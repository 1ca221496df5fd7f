#pragma once

namespace controls {
class DBGrid;
}

/// Widens each bound column of a reference book's grid to its title and to the texts of its first rows
/// (a sample, so a table of any length costs the same), within a sensible cap.
void FitColumnWidths(controls::DBGrid &grid);
