#pragma once

#include "monkey/failure.h"

#include <QString>

#include <optional>

class QWidget;
struct sqlite3;

namespace monkey {

/// The card's totals under its tabs («Осталось в мастерской…», «Добавлено клиенту…», «Выдано…») against the
/// same totals worked out here from the item's stored material lines. Checked when the card shows new totals
/// or another item: the totals are worked out again only as the card opens and after a material line is
/// posted or deleted, so a count of pieces changed since may leave them behind on purpose.
class CardTotalsWatch final
{
public:
    /// After every step; `mainWindow` may be null (no session).
    std::optional<Failure> check(sqlite3 *db, QWidget *mainWindow);

private:
    QString m_shown;
    qint64 m_item = -1;
};

} // namespace monkey
