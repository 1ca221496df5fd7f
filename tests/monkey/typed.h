#pragma once

#include "monkey/failure.h"
#include "platform/dataset/dataset.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <vector>

struct sqlite3;

namespace monkey {

/// Typed is stored: what the person typed into a control holding a pending edit (a data-aware edit, a grid's
/// open cell editor) is, once its dataset has left edit and insert state, the value stored in that row,
/// unless the edit was cancelled or refused, or a rule of the program rewrites the value on post.
class TypedWatch final
{
public:
    /// After a step sent to `w` that typed into it (nothing refused meanwhile): its edit is kept.
    void typed(QWidget *w);
    /// The pending edits are dropped: cancelled (Escape, a cancel button, a window closed) or refused (a box).
    void drop() { m_pending.clear(); }
    /// After every step: the kept edits whose dataset left edit and insert state, compared with the stored row.
    std::optional<Failure> check(sqlite3 *db);

private:
    struct Pending
    {
        QPointer<QWidget> control; ///< the edit, or the grid of a cell editor
        QPointer<QWidget> editor;  ///< where the text is read while it is being typed
        dataset::TDataSet *ds = nullptr;
        QString table, key, column;
        dataset::TFieldType type = dataset::TFieldType::ftString;
        QVariant keyValue;
        dataset::TBookmark bookmark;
        QString text;
    };
    std::optional<Pending> pendingAt(QWidget *w) const;
    /// Still on the record and the field it was typed into.
    bool sameEdit(const Pending &a, const Pending &b) const;
    std::optional<Failure> compare(sqlite3 *db, Pending &p);

    std::vector<Pending> m_pending;
};

} // namespace monkey
