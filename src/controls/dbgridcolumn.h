#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace dataset {
class TField;
}

namespace controls {

/// How a column's editor offers its button: by the field (a lookup or pick list gets a drop-down), an
/// ellipsis button that calls the grid's edit-button hook, or none.
enum class ColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

/// One column of a data grid: the field it shows (none for an unbound column the grid's drawing fills) and
/// how it looks. The grid binds `Field` whenever its dataset opens or its layout changes.
struct DBGridColumn
{
    virtual ~DBGridColumn() = default;

    QString FieldName;
    QString Title; ///< empty: the field's display label
    Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int Width = 64;
    bool Visible = true;
    bool ReadOnly = false;
    QColor Color; ///< invalid: the grid's own colour
    QColor FontColor;
    Qt::Alignment Alignment = {}; ///< empty: by the field (numbers right)
    QStringList PickList;
    ColumnButtonStyle ButtonStyle = ColumnButtonStyle::cbsAuto;

    dataset::TField *Field = nullptr;

    /// The title as shown: "|" separates stacked header levels, shown as lines.
    QString ShownTitle() const;
};

} // namespace controls
