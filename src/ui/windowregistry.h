#pragma once

#include "core/mainlink.h"
#include "ui/refbooks.h"

#include <QObject>

class QWidget;

#include <functional>
#include <memory>

/// The windows and services that start-up and the main window reach but that other parts of the program
/// build. Each part fills its slots in `RegisterWindows`; an empty slot is a piece not built yet, whose
/// start-up step is skipped and whose command stays disabled. A command whose window has not been made
/// makes it with its slot's factory and hands it to `Keep`.
struct TWindowRegistry
{
    /// A window or data module made at start-up; the start-up owns it and frees it in reverse order.
    using Factory = std::function<std::unique_ptr<QObject>()>;

    /// Takes a window made on first use; the start-up keeps it until it ends. Unset: no window is made.
    std::function<void(std::unique_ptr<QObject>)> Keep;

    // Start-up steps, in their order.
    std::function<void()> LoadLRStrings;
    Factory HdBk;
    Factory TreeHB;
    Factory LoadFromFile;
    /// The print dialog, made when the print command is first used.
    Factory Prn;
    Factory FindPrt;
    Factory DMDK;
    Factory WebCam;

    // Commands of the main window.
    /// Opens the print dialog over the main window; true when the documents page is shown.
    std::function<void(QWidget *, bool)> ShowPrn;
    std::function<void()> ShowLoadFromFile;
    /// Opens a flat reference book from the menu (in browse mode, with the current user's rights).
    std::function<void(THdBk)> ShowHdBk;
    /// Opens the tree reference book.
    std::function<void(const TTreeHBArgs &)> ShowTreeHB;
    /// The item search dialog (`TfrmFindPrt::FindPrt`): mode, chosen id, status out; QDialog::Accepted on OK.
    std::function<int(int, QString &, int *)> FindPrtDlg;
    /// The clients reference book as a picker: the chosen ClntID, 0 when none.
    std::function<int()> PickClnt;
};

/// The program's registry (filled by `RegisterWindows` at start-up).
TWindowRegistry &Windows();
/// The data module's picker of materials and works: the tree window, made on first use.
TTreeHBLink &TreeHBOnUse();
/// Fills the registry with every window built so far; later parts add their lines here.
void RegisterWindows(TWindowRegistry &registry);
