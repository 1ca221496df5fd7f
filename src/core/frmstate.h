#pragma once

#include <QString>

class QWidget;

namespace ini {
class IniStore;
}

/// What a grid offers to the form-state store: its columns by field name, widths and order.
class TFrmStateColumns
{
public:
    virtual ~TFrmStateColumns() = default;
    virtual int frmStateColumnCount() const = 0;
    virtual QString frmStateFieldName(int column) const = 0;
    virtual int frmStateColumnWidth(int column) const = 0;
    virtual void setFrmStateColumnWidth(int column, int width) = 0;
    /// Moves the column of that field to position `index`.
    virtual void moveFrmStateColumn(const QString &fieldName, int index) = 0;
};

/// Stores a window's or grid's position and size (and a window's screen size and state, a grid's column
/// order and widths) under keys "<name>-PsX" and so on. Nothing happens without a store, section or name.
void SaveFrmState(QWidget *control, ini::IniStore *ini, const QString &section, const QString &name);
/// Restores it, scaled to the current screen (window) or the control's current width (grid columns).
/// A missing stored screen or grid size keeps the stored values unscaled rather than shrinking them to 0.
void LoadFrmState(QWidget *control, ini::IniStore *ini, const QString &section, const QString &name);
