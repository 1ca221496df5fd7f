#pragma once

#include "core/hzwrite.h"
#include "platform/dataset/query.h"

/// The editable query of the data module; a refused write is reported and undone (`THZWrites`).
class THZQuery : public THZWrites<dataset::TQuery>
{
public:
    using THZWrites::THZWrites;
};
