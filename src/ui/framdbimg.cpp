/*
 * Shows the picture of a data set's current record, kept either in a blob field or as a JPEG file
 * named after the record's key in a folder, and lets the user load, clear or save it. Bind hooks
 * the frame into the data set's scroll events, and for files also its delete events, keeping the
 * earlier handlers to call first and to restore in Unbind. A scroll shows a loading or busy icon
 * and starts a timer. When the timer fires, tmrFotoTimer reads the bytes, decodes them scaled on a
 * worker, and shows the picture or a state icon. Each edit ends with fireAfterScroll, which runs
 * the same path to show the stored result.
 */
#include "ui/framdbimg.h"

#include "controls/dbtext.h"
#include "core/blobpad.h"
#include "core/busy.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/imagelist.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/timer.h"
#include "ui/picturefile.h"
#include "ui/refbookicons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;

namespace {

// A picture is stored once the record has stayed put this long, so scrolling reads no file per row.
constexpr int kLoadDelayMs = 300;
// The frame shows a picture no larger than a screen: a bigger one is scaled while it is read.
constexpr QSize kShowBound(2560, 2560);

// Shows the path with native separators and the error text; btSaveClick also uses it when the
// source file cannot be opened.
void reportWriteFailure(QWidget *parent, const QString &path, const QString &error)
{
    gui::boxes().error(
        parent, u"Не удалось записать изображение в файл \"%1\".\n%2"_s.arg(QDir::toNativeSeparators(path), error));
}

} // namespace

// Builds the toolbar, a label for state icons, a hidden label for the picture and the record's
// name text; the frame starts on the no-picture icon.
TframDBImg::TframDBImg(QWidget *parent)
    : QWidget(parent), m_icons(std::make_unique<gui::ImageList>(refbookicons::FotoStateImages()))
{
    setObjectName(u"framImg"_s);
    auto *tblFoto = new QToolBar(this);
    tblFoto->setObjectName(u"tblFoto"_s);
    tblFoto->setIconSize(QSize(16, 16));
    btLoadFoto = refbookicons::ToolButton(tblFoto, u"btLoadFoto"_s, refbookicons::LoadIcon(),
                                          u"Загрузить фото из файла..."_s);
    btClearFoto = refbookicons::ToolButton(tblFoto, u"btClearFoto"_s, refbookicons::ClearIcon(), u"Очистить фото..."_s);
    btSave = refbookicons::ToolButton(tblFoto, u"btSave"_s, refbookicons::SaveIcon(),
                                      u"Сохранить изображение в файл..."_s);
    tblFoto->addWidget(btLoadFoto);
    tblFoto->addWidget(btClearFoto);
    tblFoto->addSeparator();
    tblFoto->addWidget(btSave);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(u"imgIcon"_s);
    imgIcon->setAlignment(Qt::AlignCenter);
    imgFoto = new QLabel(this);
    imgFoto->setObjectName(u"imgFoto"_s);
    imgFoto->setAlignment(Qt::AlignCenter);
    // The 1x1 minimum and the Ignored size policy keep the pixmap from setting the label's size,
    // so the panel can shrink and resizeEvent rescales the picture to the new room.
    imgFoto->setMinimumSize(1, 1);
    imgFoto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgFoto->hide();
    dbtNm = new controls::DBText(this);
    dbtNm->setObjectName(u"dbtNm"_s);
    dbtNm->setWordWrap(true);
    dbtNm->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tblFoto);
    layout->addWidget(imgIcon, 1);
    layout->addWidget(imgFoto, 1);
    layout->addWidget(dbtNm);

    // The timer delays the read after a scroll; tmrFotoTimer stops it on each tick, so every start
    // gives at most one read.
    tmrFoto = gui::clock().createTimer(this);
    tmrFoto->setInterval(kLoadDelayMs);
    connect(tmrFoto, &gui::Timer::timeout, this, [this] { gui::atBoundary(this, [&] { tmrFotoTimer(); }); });
    connect(btLoadFoto, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btLoadFotoClick(); }); });
    connect(btClearFoto, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btClearFotoClick(); }); });
    connect(btSave, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btSaveClick(); }); });
    showIcon(isNoFoto);
}

// Unbind puts the data set's earlier handlers back, so its hooks no longer point at this frame.
TframDBImg::~TframDBImg()
{
    Unbind();
}

// File mode needs a key field and a folder that exists or can be made (mkpath makes its parents
// too); without these, or without a data set, the frame ends unbound. Otherwise the earlier
// binding is undone first, so the handlers saved below are the data set's own and not this frame's
// hooks.
void TframDBImg::Bind(dataset::TDataSource *DataSource, const QString &FolderOrField, const QString &NameField,
                      bool AsFile, const QString &KeyField)
{
    if (AsFile && (KeyField.isEmpty() || !QDir().mkpath(FolderOrField))) {
        Unbind();
        return;
    }
    TDataSet *ds = DataSource ? DataSource->DataSet() : nullptr;
    if (!ds) {
        Unbind();
        return;
    }
    Unbind();
    m_source = DataSource;
    m_boundSet = ds;
    m_folderOrField = FolderOrField;
    m_keyField = KeyField;
    m_mode = AsFile ? TMode::File : TMode::Blob;
    dbtNm->SetDataField(NameField);
    dbtNm->SetDataSource(DataSource);
    // std::exchange installs the frame's hook and keeps the previous handler, which each hook
    // calls first and Unbind restores.
    m_ownAfterScroll = std::exchange(ds->AfterScroll, [this](TDataSet &d) { afterScroll(d); });
    m_ownBeforeScroll = std::exchange(ds->BeforeScroll, [this](TDataSet &d) { beforeScroll(d); });
    // The delete hooks only remove a deleted record's file, so blob mode leaves them untouched.
    if (AsFile) {
        m_ownBeforeDelete = std::exchange(ds->BeforeDelete, [this](TDataSet &d) { beforeDelete(d); });
        m_ownAfterDelete = std::exchange(ds->AfterDelete, [this](TDataSet &d) { afterDelete(d); });
    }
}

void TframDBImg::Unbind()
{
    // Handlers go back to the data set they came from, not to the source's current one. The delete
    // pair is restored only in file mode, the same as in Bind.
    if (m_boundSet) {
        m_boundSet->AfterScroll = std::move(m_ownAfterScroll);
        m_boundSet->BeforeScroll = std::move(m_ownBeforeScroll);
        if (m_mode == TMode::File) {
            m_boundSet->BeforeDelete = std::move(m_ownBeforeDelete);
            m_boundSet->AfterDelete = std::move(m_ownAfterDelete);
        }
    }
    m_ownAfterScroll = m_ownBeforeScroll = m_ownBeforeDelete = m_ownAfterDelete = nullptr;
    m_boundSet = nullptr;
    m_source = nullptr;
    m_folderOrField.clear();
    m_keyField.clear();
    dbtNm->SetDataSource(nullptr);
    dbtNm->SetDataField({});
    // Re-enabled so a later Bind starts editable, whatever SetEditable last set.
    btLoadFoto->setEnabled(true);
    btClearFoto->setEnabled(true);
    tmrFoto->stop();
    m_mode = TMode::Unbound;
    showIcon(isNoFoto);
}

// Key 0 means the current record's key field. For example, folder "D:/Foto" and key 42 give
// "D:/Foto/42.jpg". The result is empty outside file mode, on an inactive data set, or when the
// key is null or not an integer.
QString TframDBImg::ImgFileName(int Key) const
{
    if (m_mode != TMode::File)
        return {};
    if (Key == 0) {
        const TDataSet *ds = dataSet();
        if (!ds || !ds->Active())
            return {};
        const QVariant v = ds->FieldByName(m_keyField).Value();
        bool ok = false;
        Key = v.toInt(&ok);
        if (!v.isValid() || !ok)
            return {};
    }
    return m_folderOrField + u'/' + QString::number(Key) + u".jpg"_s;
}

void TframDBImg::SetImgBusy(bool Busy)
{
    // Only stores the flag; the next RefreshImg, scroll or timer tick shows the busy icon instead
    // of reading.
    m_busy = Busy;
}

void TframDBImg::RefreshImg()
{
    // A hidden frame does no work; a visible one shows a state icon and reads once the timer
    // fires.
    if (!isVisible())
        return;
    showIcon(m_busy ? isBusy : isLoading);
    tmrFoto->start();
}

int TframDBImg::ShownIcon() const
{
    // Returns -1 while a picture is shown; otherwise the index of the state icon.
    return imgFoto->isHidden() ? m_shownIcon : -1;
}

void TframDBImg::SetEditable(bool editable)
{
    // Save stays enabled because it only reads the stored picture.
    btLoadFoto->setEnabled(editable);
    btClearFoto->setEnabled(editable);
}

void TframDBImg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scalePicture();
}

TDataSet *TframDBImg::dataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TframDBImg::showIcon(int index)
{
    imgFoto->hide();
    imgIcon->show();
    // The pixmap is replaced only when the icon changes, so repeated calls while scrolling cost
    // nothing.
    if (index != m_shownIcon) {
        imgIcon->setPixmap(m_icons->pixmap(index));
        m_shownIcon = index;
    }
}

void TframDBImg::showPicture(const QImage &image)
{
    m_picture = image;
    imgIcon->hide();
    imgFoto->show();
    scalePicture();
}

void TframDBImg::scalePicture()
{
    // Before the first picture, or while an icon is shown, there is nothing to scale. Each resize
    // scales from m_picture, not from the last pixmap.
    if (m_picture.isNull() || imgFoto->isHidden())
        return;
    // Centred, proportional and stretched: a small picture grows to the panel as a large one shrinks to it.
    const QSize room = imgFoto->size();
    // For example, a 4000x3000 picture in a 400x400 panel becomes 400x300, and a 200x100 one
    // becomes 400x200.
    imgFoto->setPixmap(QPixmap::fromImage(m_picture.scaled(room.isValid() && !room.isEmpty() ? room : m_picture.size(),
                                                           Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TframDBImg::fireAfterScroll()
{
    // When bound, this calls the frame's own hook, which runs the earlier handler and then
    // RefreshImg.
    if (TDataSet *ds = dataSet())
        ds->AfterScroll(*ds);
}

void TframDBImg::tmrFotoTimer()
{
    tmrFoto->stop();
    if (m_mode == TMode::Unbound || !isVisible())
        return;
    if (m_busy) {
        showIcon(isBusy);
        return;
    }
    showIcon(isLoading);
    TDataSet *ds = dataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) {
        showIcon(isNoFoto);
        return;
    }
    QByteArray data;
    if (m_mode == TMode::Blob) {
        const dataset::TField &field = ds->FieldByName(m_folderOrField);
        // A field that is not a blob gives no data, and so the no-picture icon.
        if (field.IsBlob())
            data = LoadBlob(field);
    } else {
        const QString path = ImgFileName();
        QFile file(path);
        if (path.isEmpty() || !file.exists()) {
            showIcon(isNoFoto);
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            showIcon(isError);
            return;
        }
        data = file.readAll();
    }
    // An empty blob means no picture, but an existing empty file counts as an error.
    if (data.isEmpty()) {
        showIcon(m_mode == TMode::Blob ? isNoFoto : isError);
        return;
    }
    // A huge photo takes seconds to decode: a worker does it while the window repaints its loading icon.
    const QImage image = busyStepResult([&] { return picturefile::readScaled(data, kShowBound); });
    if (image.isNull())
        showIcon(isError);
    else
        showPicture(image);
}

void TframDBImg::btLoadFotoClick()
{
    TDataSet *ds = dataSet();
    if (m_mode == TMode::Unbound || !ds)
        return;
    const auto chosen = gui::files().openFile(this, {.filter = u"Pictures|*.jpg;*.jpeg;*.bmp;*.png"_s});
    if (!chosen)
        return;
    // Pending edits are posted first, so the record is in browse state before storePicture edits
    // it.
    if (ds->State() != dataset::TDataSetState::dsBrowse)
        ds->Post();
    showIcon(isLoading);
    // Lets the loading icon paint before the busy window and the worker take over.
    QCoreApplication::processEvents();
    QByteArray jpeg;
    {
        // Decoding and encoding a huge photo takes seconds: a worker does it while the busy window shows.
        const BusyScope busyScope(u"Загрузка файла..."_s);
        const QString path = *chosen;
        jpeg = busyStepResult([&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? picturefile::toJpeg(file.readAll()) : QByteArray();
        });
    }
    // A file that cannot be opened and a file that is not a picture both give empty bytes and the
    // same warning.
    if (!jpeg.isEmpty())
        storePicture(jpeg);
    else
        gui::boxes().warning(this, picturefile::notAPictureText({*chosen}));
    fireAfterScroll();
}

// Returns whether the bytes were stored. In blob mode this is Post's result; in file mode the key
// must give a path and the whole file must be written.
bool TframDBImg::storePicture(const QByteArray &jpeg)
{
    TDataSet *ds = dataSet();
    if (m_mode == TMode::Blob) {
        const dataset::DetachEvent keepEdit(ds->BeforeEdit);
        const dataset::DetachEvent keepPost(ds->BeforePost);
        ds->Edit();
        SaveBlob(ds->FieldByName(m_folderOrField), jpeg);
        return ds->Post();
    }
    const QString path = ImgFileName();
    if (path.isEmpty())
        return false;
    if (const QString error = picturefile::writeWhole(path, jpeg); !error.isEmpty()) {
        reportWriteFailure(this, path, error);
        return false;
    }
    return true;
}

void TframDBImg::btClearFotoClick()
{
    TDataSet *ds = dataSet();
    if (m_mode == TMode::Unbound || !ds)
        return;
    // Nothing is changed unless the user confirms.
    if (!gui::boxes().confirm(this, u"Очистить изображение?"_s))
        return;
    showIcon(isLoading);
    QCoreApplication::processEvents();
    if (m_mode == TMode::Blob) {
        const dataset::DetachEvent keepEdit(ds->BeforeEdit);
        const dataset::DetachEvent keepPost(ds->BeforePost);
        ds->Edit();
        ds->FieldByName(m_folderOrField).Clear();
        ds->Post();
    } else if (const QString path = ImgFileName(); !path.isEmpty() && QFile::exists(path)) {
        QFile file(path);
        if (!file.remove())
            gui::boxes().error(
                this, u"Не удалось удалить файл \"%1\".\n%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    fireAfterScroll();
}

// Copies the stored bytes as they are, with no re-encoding. In file mode, a missing picture
// returns without a message.
void TframDBImg::btSaveClick()
{
    TDataSet *ds = dataSet();
    if (m_mode == TMode::Unbound || !ds || !ds->Active())
        return;
    const auto target = gui::files().saveFile(this, {.filter = u"Файлы JPEG|*.jpg"_s, .defaultSuffix = u".jpg"_s});
    if (!target)
        return;
    QByteArray data;
    if (m_mode == TMode::Blob) {
        data = LoadBlob(ds->FieldByName(m_folderOrField));
    } else {
        QFile source(ImgFileName());
        if (source.fileName().isEmpty() || !source.exists())
            return;
        if (!source.open(QIODevice::ReadOnly)) {
            reportWriteFailure(this, *target, source.errorString());
            return;
        }
        data = source.readAll();
    }
    if (const QString error = picturefile::writeWhole(*target, data); !error.isEmpty())
        reportWriteFailure(this, *target, error);
}

void TframDBImg::afterScroll(TDataSet &ds)
{
    // The earlier handler runs first, so the new record is settled before the picture is
    // refreshed.
    m_ownAfterScroll(ds);
    RefreshImg();
}

void TframDBImg::beforeScroll(TDataSet &ds)
{
    m_ownBeforeScroll(ds);
    // A hidden frame still chains the handler but leaves the timer and icon alone.
    if (!isVisible())
        return;
    // Cancels a pending read of the record being left, so its picture does not appear after the
    // move.
    tmrFoto->stop();
    showIcon(m_busy ? isBusy : isLoading);
    // A scroll that cannot move fires no after-scroll; the picture must still come back.
    if (ds.RecNo() <= 1 || (ds.RecNo() >= ds.RowsInView() && !ds.CanFetchMore()))
        ds.AfterScroll(ds);
}

void TframDBImg::beforeDelete(TDataSet &ds)
{
    m_ownBeforeDelete(ds);
    // The key is read now because after the delete the current record is another one. A null key
    // becomes 0, which skips the clean-up.
    const QVariant key = ds.FieldByName(m_keyField).Value();
    m_deletingKey = key.isValid() ? key.toInt() : 0;
}

void TframDBImg::afterDelete(TDataSet &ds)
{
    m_ownAfterDelete(ds);
    // The exchange clears the stored key, so each key serves only one delete.
    const int key = std::exchange(m_deletingKey, 0);
    if (key == 0)
        return;
    // The record may have come back (a refused delete re-reads the rows): its picture stays then.
    const TDataSet::TRecordScope still(ds, m_keyField, key);
    if (still.Found())
        return;
    // The path comes from the saved key because the record is gone; a failed removal is not
    // reported.
    if (const QString path = ImgFileName(key); QFile::exists(path))
        QFile::remove(path);
}
