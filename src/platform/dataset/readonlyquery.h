#pragma once

#include "platform/dataset/query.h"

namespace dataset {

/// A query that is never written to.
class TReadOnlyQuery : public TQuery
{
public:
    explicit TReadOnlyQuery(QString name = {});

    bool CanModify() const override { return false; }
};

} // namespace dataset
