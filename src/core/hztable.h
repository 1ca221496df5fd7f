#pragma once

#include "core/hzwrite.h"
#include "platform/dataset/table.h"

/// The table of the data module; a refused write is reported and undone (`THZWrites`).
class THZTable : public THZWrites<dataset::TTable>
{
public:
    using THZWrites::THZWrites;
};
