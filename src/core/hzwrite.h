#pragma once

#include "platform/base/dberror.h"

#include <QString>

namespace dataset {
class TDataSet;
}

/// How a data-module dataset reports a write the database refused: every busy level ends, a warning box
/// shows "Не удалось сохранить изменения." with the component name and the error in the user's words
/// (`dbErrorText`: a row changed by another user, a busy or damaged database), the edit is cancelled
/// and the rows are read again. Nothing happens for a dataset that is closed by now. Throws only what the
/// re-read throws.
void reportFailedWrite(dataset::TDataSet &dataSet, const QString &error);

/// A data-module dataset over `Base` (a table or a query): a post or delete the database refuses is
/// reported and undone here (`reportFailedWrite`) instead of reaching the caller as an exception; the
/// caller still sees the failure (`Post()`/`Delete()` false, `LastPostFailed()`/`LastDeleteFailed()`), and
/// the after-post or after-delete handlers do not run for it.
template<class Base> class THZWrites : public Base
{
public:
    explicit THZWrites(QString name = {}) : Base(std::move(name)) {}

protected:
    void InternalDelete() override
    {
        reported([this] { Base::InternalDelete(); });
    }
    void InternalPost() override
    {
        reported([this] { Base::InternalPost(); });
    }

private:
    template<class Write> void reported(Write write)
    {
        try {
            write();
        } catch (const dbc::DbError &e) {
            reportFailedWrite(*this, e.message());
        }
    }
};
