#pragma once

#include "platform/dataset/event.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QToolButton;

namespace controls {
class DBText;
}
namespace dataset {
class TDataSet;
class TDataSource;
}
namespace gui {
class ImageList;
class Timer;
}

/// The picture of the current record of a dataset: a JPEG file per record named by its key (file mode) or
/// the content of a blob column (blob mode). It follows the dataset's scrolling through its scroll events
/// and loads the picture once the record has stayed put for 300 ms, and only while it is visible. Binding
/// takes over the dataset's scroll events (and, in file mode, its delete events) and calls the handlers it
/// found; unbinding puts them back, so whoever installed handlers before binding restores them after
/// unbinding.
class TframDBImg final : public QWidget
{
    Q_OBJECT

public:
    /// Indices of the state icons.
    enum TImgState { isNoFoto = 3, isLoading = 4, isBusy = 5, isError = 7 };
    enum class TMode { Unbound = 0, Blob = 1, File = 2 };

    explicit TframDBImg(QWidget *parent = nullptr);
    ~TframDBImg() override;

    /// File mode (AsFile): pictures in `FolderOrField` (created when missing) named by KeyField; without a
    /// key field, or when the folder cannot be made, the frame stays unbound. Blob mode: the blob column
    /// `FolderOrField`. `NameField` is shown under the picture.
    void Bind(dataset::TDataSource *DataSource, const QString &FolderOrField, const QString &NameField, bool AsFile,
              const QString &KeyField);
    void Unbind();
    TMode Mode() const { return m_mode; }

    /// The picture file of `Key`; Key 0: of the current record (empty when its key is Null or not a number).
    QString ImgFileName(int Key = 0) const;
    /// While busy (the tree window's quick-find popup moves the dataset) the busy icon shows instead.
    void SetImgBusy(bool Busy);
    /// Shows the busy or loading icon and loads the picture 300 ms later.
    void RefreshImg();

    /// The state icon shown, -1 while the picture is shown.
    int ShownIcon() const;
    /// Load and clear are offered (the tree window allows them only when editable).
    void SetEditable(bool editable);

    QToolButton *btLoadFoto;
    QToolButton *btClearFoto;
    QToolButton *btSave;
    controls::DBText *dbtNm;
    QLabel *imgIcon;
    QLabel *imgFoto;
    gui::Timer *tmrFoto;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    dataset::TDataSet *dataSet() const;
    void showIcon(int index);
    void showPicture(const QImage &image);
    void scalePicture();
    void fireAfterScroll();
    void tmrFotoTimer();
    void btLoadFotoClick();
    void btClearFotoClick();
    void btSaveClick();
    /// Writes the picture bytes of the current record (file or blob); false after the failure box.
    bool storePicture(const QByteArray &jpeg);
    void afterScroll(dataset::TDataSet &ds);
    void beforeScroll(dataset::TDataSet &ds);
    void beforeDelete(dataset::TDataSet &ds);
    void afterDelete(dataset::TDataSet &ds);

    dataset::TDataSource *m_source = nullptr;
    dataset::TDataSet *m_boundSet = nullptr;
    QString m_folderOrField;
    QString m_keyField;
    TMode m_mode = TMode::Unbound;
    bool m_busy = false;
    int m_shownIcon = -1;
    int m_deletingKey = 0;
    dataset::Event<dataset::TDataSet &> m_ownAfterScroll, m_ownBeforeScroll, m_ownBeforeDelete, m_ownAfterDelete;
    std::unique_ptr<gui::ImageList> m_icons;
    QImage m_picture;
};
