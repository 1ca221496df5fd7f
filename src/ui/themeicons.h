#pragma once

#include <QIcon>
#include <QStyle>

/// A picture by its freedesktop name in the desktop's icon theme, with the style's picture for a theme
/// that has none. Each command meaning has one picture.
struct TThemeIcon
{
    const char *name;
    QStyle::StandardPixmap fallback;
};

namespace themeicons {
inline constexpr TThemeIcon kNew{"document-new", QStyle::SP_FileIcon};
inline constexpr TThemeIcon kEdit{"accessories-text-editor", QStyle::SP_FileDialogInfoView};
inline constexpr TThemeIcon kDelete{"edit-delete", QStyle::SP_TrashIcon};
inline constexpr TThemeIcon kOpenFile{"document-open", QStyle::SP_DialogOpenButton};
inline constexpr TThemeIcon kRefBooks{"x-office-address-book", QStyle::SP_FileDialogContentsView};
inline constexpr TThemeIcon kRefresh{"view-refresh", QStyle::SP_BrowserReload};
inline constexpr TThemeIcon kPrint{"document-print", QStyle::SP_FileDialogDetailedView};
inline constexpr TThemeIcon kSettings{"preferences-system", QStyle::SP_FileDialogListView};
inline constexpr TThemeIcon kAbout{"help-about", QStyle::SP_MessageBoxInformation};
inline constexpr TThemeIcon kUpdateAvailable{"software-update-available", QStyle::SP_BrowserReload};
/// The direction of a money line: received (up) or paid out (down).
inline constexpr TThemeIcon kMoneyIn{"go-up", QStyle::SP_ArrowUp};
inline constexpr TThemeIcon kMoneyOut{"go-down", QStyle::SP_ArrowDown};
} // namespace themeicons

QIcon themeIcon(const TThemeIcon &icon);
