#pragma once

#include "core/mainlink.h"
#include "ui/refbooks.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace dataset {
class TConnection;
class TDataSet;
} // namespace dataset

/// The windows and services that start-up and the main window reach but that other parts of the program
/// build. Each part fills its slots in `RegisterWindows`; an empty slot is a piece not built yet, whose
/// start-up step is skipped and whose command stays disabled.
struct TWindowRegistry {
    /// A window or data module made at start-up; the start-up owns it and frees it in reverse order.
    using Factory = std::function<std::unique_ptr<QObject>()>;

    // Start-up steps, in their order.
    std::function<void()> LoadLRStrings;
    /// Shows the splash: title, status text, description.
    std::function<void(const QString &, const QString &, const QString &)> ShowSplh;
    std::function<void()> HideSplh;
    Factory HdBk;
    Factory TreeHB;
    Factory LoadFromFile;
    Factory Cfg;
    Factory FPrn;
    /// Hands the connection and `qrDBInfo` to the update check and reads its cached reply.
    std::function<void(dataset::TConnection &, dataset::TDataSet &)> ReadUpdData;
    std::function<void()> LoadPlugin;
    Factory RDM;
    Factory Prn;
    /// Installs the update-available callback and calls it once with the current flag.
    std::function<void(std::function<void(bool)>)> SetUpdAvlCallback;
    /// Hands the update-site address to the update check and enables its timer.
    std::function<void()> StartUpdChk;
    std::function<void()> UpdateFRControls;
    /// Connects the fiscal register when the settings ask for it; the result is not shown.
    std::function<void()> ConnectFR;
    Factory FindPrt;
    Factory DMDK;
    Factory WebCam;

    // Commands of the main window.
    std::function<void()> ShowPrn;
    std::function<void()> ShowCfg;
    std::function<void()> ShowAbout;
    std::function<void()> OpenUpdPage;
    std::function<void()> ShowLoadFromFile;
    /// Opens a flat reference book from the menu (in browse mode, with the current user's rights).
    std::function<void(THdBk)> ShowHdBk;
    /// Opens the tree reference book.
    std::function<void(const TTreeHBArgs &)> ShowTreeHB;
};

/// The program's registry (filled by `RegisterWindows` at start-up).
TWindowRegistry &Windows();
/// Fills the registry with every window built so far; later parts add their lines here.
void RegisterWindows(TWindowRegistry &registry);
