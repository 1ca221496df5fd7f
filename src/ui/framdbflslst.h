#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QToolButton;
class TThrImgOut;

namespace gui {
class ImageList;
}

/// The files attached to one folder (an item's `GldFiles/<DvcID>/`), shown as large icons with thumbnails
/// built in the background: add (copied in under a stamped name), webcam photos, rename, delete, save a
/// copy, open a file or the folder, refresh. Every operation does nothing until a folder is set.
///
/// The item card embeds it: `SetItem` with the item's key when the files tab is shown (`HideItem` when it
/// is hidden). An item not saved yet has key 0; the frame then asks `SetPostItem`'s callback to save it
/// before anything would be written, and does nothing when the item stays unsaved.
class TframDBFlsLst final : public QWidget
{
    Q_OBJECT

public:
    /// Roles of the list entries: the entry's image in `ImgLst` and what it shows.
    enum Role { ImageIndexRole = Qt::UserRole + 1, ThumbKindRole };
    enum class ThumbKind { Placeholder = 0, Picture = 1, Icon = 2 };

    explicit TframDBFlsLst(QWidget *parent = nullptr);
    ~TframDBFlsLst() override;

    /// An empty text changes nothing; otherwise the folder (a trailing separator is added) and folder mode.
    void SetFolder(const QString &folder);
    QString Folder() const { return m_folder; }
    bool InFolderMode() const { return m_folderMode; }
    void RefreshList();
    void StartImgOut();
    void StopImgOut();
    void ClearList();
    /// Full path of the selected entry; empty when nothing is selected.
    QString GetSelectedItemID() const;
    /// The full paths of the entries, in list order (sorted by name).
    QStringList FilePaths() const { return m_files; }
    /// Whether a thumbnail worker is running.
    bool ImgOutRunning() const;

    /// The card's calls: the item's folder, list and thumbnails (key 0: an unsaved item, nothing listed);
    /// and the list emptied when the tab is hidden.
    void SetItem(int dvcId);
    void HideItem();
    /// Saves the card's unsaved item; returns its new key, or 0 when it was not saved.
    void SetPostItem(std::function<int()> postItem) { m_postItem = std::move(postItem); }
    /// An item's attachment folder: program folder + "GldFiles/" + key + "/".
    static QString ItemFolder(int dvcId);

    /// "yyyy-mm-dd hh-nn-ss (0001)": the time and the number padded to 4 digits (never cut).
    static QString MakeFileStamp(qint64 n, const QDateTime &time);
    /// Why a typed file name cannot be used (separators, ".", "..", control characters, empty); empty
    /// when it can.
    static QString BadFileName(const QString &name);

    QToolButton *btAdd;
    QToolButton *btWebCam;
    QToolButton *btRen;
    QToolButton *btDel;
    QToolButton *btSaveImg;
    QToolButton *btRefresh;
    QToolButton *btOpenFolder;
    QListWidget *lv;
    QMenu *pm;
    QAction *miEdit;
    QAction *miSave;
    QAction *miDel;

private:
    /// Folder mode with a folder that exists or was created (with its parents); saves an unsaved item first.
    bool ensureFolder();
    bool ensureItem();
    QString selectedCaption() const;
    void setEntryImage(int index, const QPixmap &image, ThumbKind kind);
    void rebuild();

    void btAddClick();
    void btWebCamClick();
    void btRenClick();
    void btDelClick();
    void btSaveImgClick();
    void btRefreshClick();
    void btOpenFolderClick();
    void lvDblClick();
    void lvSelectItem();
    void pmPopup(const QPoint &at);
    void fotoName(QString &name);
    void fotoDone(const QString &name);
    void thumbnailReady(int run, int index, const QImage &image);
    void iconWanted(int run, int index);

    QString m_folder;
    bool m_folderMode = false;
    int m_dvcId = -1;
    QStringList m_files;
    std::unique_ptr<gui::ImageList> ImgLst;
    std::unique_ptr<TThrImgOut> m_worker;
    int m_run = 0;
    QAction *m_openFolderAction = nullptr;
    std::function<int()> m_postItem;
};
