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
inline constexpr TThemeIcon kAddFile{"list-add", QStyle::SP_FileIcon};
inline constexpr TThemeIcon kCamera{"camera-photo", QStyle::SP_ComputerIcon};
inline constexpr TThemeIcon kRename{"insert-text", QStyle::SP_FileLinkIcon};
inline constexpr TThemeIcon kSaveAs{"document-save-as", QStyle::SP_DialogSaveButton};
inline constexpr TThemeIcon kOpenFolder{"folder-open", QStyle::SP_DirOpenIcon};
} // namespace themeicons

QIcon themeIcon(const TThemeIcon &icon);

class QPainter;
class QRect;

/// The record-type filter's mode button: a green tick when several types may be chosen, a green dot when
/// one; drawn here, without the style's icon lookup.
const QIcon &multiSelectIcon(bool multi);

/// The direction mark of a money line in a grid cell: an arrow up for money received, down for money paid
/// out, drawn in the program's own colours (the themes' arrows are too pale for a cell).
void paintMoneyMark(QPainter &painter, const QRect &cell, Qt::LayoutDirection direction, bool paidOut);
