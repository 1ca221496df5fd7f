#pragma once

#include "controls/dbgrid.h"

/// A grid that only browses: whole rows selected, no editing, inserting or deleting.
inline void setBrowseGrid(controls::DBGrid &grid)
{
    using namespace controls;
    grid.SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgRowSelect
                    | dgAlwaysShowSelection | dgDisableDelete | dgDisableInsert);
    grid.SetReadOnly(true);
}
