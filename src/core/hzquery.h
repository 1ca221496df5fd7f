#pragma once

#include "platform/dataset/query.h"

/// The editable query of the data module: a post or delete the database refuses is reported and undone
/// here (`reportFailedWrite`) instead of reaching the caller as an exception; the caller still sees the
/// failure (`Post()`/`Delete()` false, `LastPostFailed()`/`LastDeleteFailed()`), and the after-post or
/// after-delete handlers do not run for it.
class THZQuery : public dataset::TQuery
{
public:
    explicit THZQuery(QString name = {});

protected:
    void InternalDelete() override;
    void InternalPost() override;
};
