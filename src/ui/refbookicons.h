#pragma once

#include <QIcon>

class QToolButton;
class QWidget;

namespace gui {
class ImageList;
}

// The images of the reference-book windows, drawn here so that they need no image files.
namespace refbookicons {

/// Indices of the tree window's list (`ImgLst`).
enum TImg {
    imgAdd = 0,
    imgRename = 1,
    imgDelete = 2,
    imgFolder = 4,
    imgFolderOpen = 5,
    imgTree = 6,
    imgUp = 7,
    imgElement = 8,
    imgPhoto = 11,
    imgClass = 18,
    imgClassOpen = 19,
    imgCopy = 20,
};

/// The tree window's list, 16 × 16, by the indices above.
const gui::ImageList &TreeImages();
/// Image `index` of the tree window's list as an icon, made once (a tree of thousands of folders shares it).
const QIcon &TreeIcon(int index);
/// The picture frame's state icons (3 no picture, 4 loading, 5 busy, 7 unreadable), 48 × 48.
const gui::ImageList &FotoStateImages();
/// Tool icons of the picture frame and the flat window.
QIcon LoadIcon();
QIcon ClearIcon();
QIcon SaveIcon();
QIcon ExportIcon();

/// A flat tool button named `name` with an icon and a hint.
QToolButton *ToolButton(QWidget *parent, const QString &name, const QIcon &icon, const QString &hint);

} // namespace refbookicons
