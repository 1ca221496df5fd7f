#pragma once

#include "monkey/failure.h"

#include <QString>

#include <optional>

class QWidget;
struct sqlite3;

namespace monkey {

/// The item card shows the item it names. As it opens on an item, its client edits (which no field is bound
/// to) hold the item's stored client. Its totals under the tabs («Осталось в мастерской…», «Добавлено
/// клиенту…», «Выдано…») are those worked out here from the item's stored material lines, checked when the
/// card shows new totals or another item: the totals are worked out again only as the card opens and after a
/// material line is posted or deleted, so a count of pieces changed since may leave them behind on purpose.
class CardWatch final
{
public:
    /// After every step; `mainWindow` may be null (no session).
    std::optional<Failure> check(sqlite3 *db, QWidget *mainWindow);

private:
    std::optional<Failure> checkClient(sqlite3 *db, QWidget *card, qint64 item) const;

    /// The item the card showed at the last check (-1: no card shown; 0: a new item).
    qint64 m_item = -1;
    /// The totals last checked, and the item they were of.
    QString m_shown;
    qint64 m_totalsItem = -1;
};

} // namespace monkey
