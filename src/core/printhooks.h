#pragma once

#include <QString>

#include <functional>

class QWidget;

/// What the settings window and the start-up need of the printing part, which fills these at start-up
/// (each may stay empty while that part is missing).
struct TPrintHooks
{
    /// Switches the fiscal buttons of the print and fiscal dialogs from the settings window's "use the
    /// fiscal register" box (`UpdateFRControls`).
    std::function<void()> UpdateFRControls;
    /// (Re)connects the fiscal register with the settings window's current values; "" on success,
    /// otherwise the driver's error text (`ConnectFR`).
    std::function<QString()> ConnectFR;
    /// Opens the report designer on an empty report, for editing the report templates.
    std::function<void(QWidget *parent)> DesignReport;
};

TPrintHooks &PrintHooks();

/// `UpdateFRControls` when the printing part filled it; nothing otherwise.
void RunUpdateFRControls();
