/*
 * Shows the files stored in one item's folder as a thumbnail list, with tool buttons and a context
 * menu to add files or web camera photos, rename, delete, save a copy and open them. A refresh
 * lists the folder by name into the list widget and into m_files in the same order, so a row
 * number is also an index into m_files. A TThrImgOut worker then makes the thumbnails and sends
 * each one back through a queued signal tagged with a run number. Most file operations stop the
 * worker first and then call rebuild, which lists the folder again and starts a new worker. For an
 * item with no key, ensureItem can store it through m_postItem before the first file is added.
 */
#include "ui/framdbflslst.h"

#include "core/busy.h"
#include "core/paths.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/imagelist.h"
#include "platform/gui/inputboxes.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/shell.h"
#include "ui/frmwebcam.h"
#include "ui/picturefile.h"
#include "ui/themeicons.h"
#include "ui/thrimgout.h"

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Size of each thumbnail cell and of the images in ImgLst.
constexpr QSize kThumbSize(64, 64);
// Read and write block size for copyOver, which is 1 MiB.
constexpr qint64 kCopyChunk = 1024 * 1024;

// The grey page image at ImgLst index 0. Every entry shows it until the worker or iconWanted
// supplies a real image.
QPixmap placeholder()
{
    QPixmap pm(kThumbSize);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawRect(QRect(QPoint(8, 4), QSize(47, 55)));
    p.drawLine(18, 20, 45, 20);
    p.drawLine(18, 30, 45, 30);
    p.drawLine(18, 40, 38, 40);
    return pm;
}

/// A copy of `source` at `target`, replacing it whole or not at all; the error text, empty on success.
QString copyOver(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    // Copies block by block. An empty read is an error only when the file reports one; otherwise
    // it is the end of the file.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return in.errorString();
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    // The target is replaced only by commit. On any early return the QSaveFile is never committed,
    // so an existing target stays untouched.
    return out.commit() ? QString() : out.errorString();
}

QToolButton *toolButton(QToolBar *bar, const QString &name, const TThemeIcon &icon, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(themeIcon(icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace

TframDBFlsLst::TframDBFlsLst(QWidget *parent) : QWidget(parent), ImgLst(std::make_unique<gui::ImageList>(kThumbSize))
{
    setObjectName(u"framDBFlsList"_s);
    // Added first so the placeholder is index 0. Every later truncate(1) keeps it.
    ImgLst->add(placeholder());

    auto *ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setIconSize(QSize(16, 16));
    btAdd = toolButton(ToolBar1, u"btAdd"_s, themeicons::kAddFile, u"Добавить файл..."_s);
    btWebCam = toolButton(ToolBar1, u"btWebCam"_s, themeicons::kCamera, u"Получить изображение с Web-камеры"_s);
    ToolBar1->addSeparator()->setObjectName(u"tbSpr1"_s);
    btRen = toolButton(ToolBar1, u"btRen"_s, themeicons::kRename, u"Переименовывать..."_s);
    btDel = toolButton(ToolBar1, u"btDel"_s, themeicons::kDelete, u"Удалить..."_s);
    ToolBar1->addSeparator()->setObjectName(u"tbSpr2"_s);
    btSaveImg = toolButton(ToolBar1, u"btSaveImg"_s, themeicons::kSaveAs, u"Сохранить в файл..."_s);
    ToolBar1->addSeparator()->setObjectName(u"tbSpr3"_s);
    btRefresh = toolButton(ToolBar1, u"btRefresh"_s, themeicons::kRefresh, u"Обновить"_s);
    btOpenFolder = toolButton(ToolBar1, u"btOpenFolder"_s, themeicons::kOpenFolder, QString());
    // A tool bar hides its widgets through their actions.
    m_openFolderAction = ToolBar1->actions().constLast();
    m_openFolderAction->setVisible(false);
    btRen->setEnabled(false);
    btDel->setEnabled(false);
    btSaveImg->setEnabled(false);

    lv = new QListWidget(this);
    lv->setObjectName(u"lv"_s);
    lv->setViewMode(QListView::IconMode);
    lv->setIconSize(kThumbSize);
    // Room for three lines of a stamped name under the thumbnail.
    lv->setGridSize(QSize(kThumbSize.width() + 96, kThumbSize.height() + 3 * lv->fontMetrics().height() + 12));
    lv->setTextElideMode(Qt::ElideMiddle);
    lv->setResizeMode(QListView::Adjust);
    lv->setMovement(QListView::Static);
    lv->setWordWrap(true);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setContextMenuPolicy(Qt::CustomContextMenu);

    pm = new QMenu(this);
    pm->setObjectName(u"pm"_s);
    miEdit = pm->addAction(u"Переименовать..."_s);
    miEdit->setObjectName(u"miEdit"_s);
    miSave = pm->addAction(u"Сохранить в файл..."_s);
    miSave->setObjectName(u"miSave"_s);
    pm->addSeparator();
    miDel = pm->addAction(u"Удалить..."_s);
    miDel->setObjectName(u"miDel"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(lv, 1);

    // Wraps a handler so that it runs inside gui::atBoundary. The selection and context menu
    // handlers below are connected without it.
    const auto guarded = [this](void (TframDBFlsLst::*handler)()) {
        return [this, handler] { gui::atBoundary(this, [&] { (this->*handler)(); }); };
    };
    connect(btAdd, &QToolButton::clicked, this, guarded(&TframDBFlsLst::btAddClick));
    connect(btWebCam, &QToolButton::clicked, this, guarded(&TframDBFlsLst::btWebCamClick));
    connect(btRen, &QToolButton::clicked, this, guarded(&TframDBFlsLst::btRenClick));
    connect(miEdit, &QAction::triggered, this, guarded(&TframDBFlsLst::btRenClick));
    connect(btDel, &QToolButton::clicked, this, guarded(&TframDBFlsLst::btDelClick));
    connect(miDel, &QAction::triggered, this, guarded(&TframDBFlsLst::btDelClick));
    connect(btSaveImg, &QToolButton::clicked, this, guarded(&TframDBFlsLst::btSaveImgClick));
    connect(miSave, &QAction::triggered, this, guarded(&TframDBFlsLst::btSaveImgClick));
    connect(btRefresh, &QToolButton::clicked, this, guarded(&TframDBFlsLst::btRefreshClick));
    connect(btOpenFolder, &QToolButton::clicked, this, guarded(&TframDBFlsLst::btOpenFolderClick));
    connect(lv, &QListWidget::itemDoubleClicked, this, guarded(&TframDBFlsLst::lvDblClick));
    connect(lv, &QListWidget::itemSelectionChanged, this, &TframDBFlsLst::lvSelectItem);
    connect(lv, &QListWidget::customContextMenuRequested, this, &TframDBFlsLst::pmPopup);
}

TframDBFlsLst::~TframDBFlsLst()
{
    // Joins the worker before the list and image list it posts to are destroyed.
    StopImgOut();
}

void TframDBFlsLst::SetFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // Separators are normalised and one trailing slash is ensured. For example, "C:\files\12"
    // becomes "C:/files/12/". The rest of the class builds paths as m_folder + name.
    m_folder = QDir::fromNativeSeparators(folder);
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
    m_folderMode = true;
    m_openFolderAction->setVisible(true);
}

void TframDBFlsLst::RefreshList()
{
    if (!m_folderMode || m_folder.isEmpty())
        return;
    StopImgOut();
    lv->clear();
    m_files.clear();
    const QDir dir(m_folder);
    // Hidden and system files are listed too, sorted by name with case ignored. m_files is
    // appended in the same order as the rows.
    const QFileInfoList found = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : found) {
        auto *item = new QListWidgetItem(ImgLst->icon(0), info.completeBaseName(), lv);
        item->setData(ImageIndexRole, 0);
        item->setData(ThumbKindRole, int(ThumbKind::Placeholder));
        item->setToolTip(info.fileName());
        m_files.append(m_folder + info.fileName());
    }
    // Rows were recreated with nothing selected, so the buttons that need a selection are switched
    // off.
    lvSelectItem();
}

void TframDBFlsLst::StartImgOut()
{
    // Every entry goes back to the placeholder, and ImgLst drops all earlier thumbnails before a
    // new run adds its own.
    StopImgOut();
    for (int i = 0; i < lv->count(); ++i) {
        lv->item(i)->setIcon(ImgLst->icon(0));
        lv->item(i)->setData(ImageIndexRole, 0);
        lv->item(i)->setData(ThumbKindRole, int(ThumbKind::Placeholder));
    }
    ImgLst->truncate(1);
    if (!m_folderMode)
        return;
    picturefile::AllowLargePictures(); // before the worker: the limit is the whole process's
    // The new worker gets a new run number. Results still queued from an earlier run then fail the
    // run == m_run checks.
    m_worker = std::make_unique<TThrImgOut>(++m_run, m_files, kThumbSize);
    connect(m_worker.get(), &TThrImgOut::thumbnailReady, this, &TframDBFlsLst::thumbnailReady, Qt::QueuedConnection);
    connect(m_worker.get(), &TThrImgOut::iconWanted, this, &TframDBFlsLst::iconWanted, Qt::QueuedConnection);
    m_worker->start(QThread::LowPriority);
}

void TframDBFlsLst::StopImgOut()
{
    if (!m_worker)
        return;
    // The worker never waits for this thread, so joining it cannot block; what it queued before it
    // saw the request carries the old run's number and is dropped.
    m_worker->requestInterruption();
    m_worker->wait();
    m_worker.reset();
    // Raised again so anything the stopped worker had already queued no longer matches m_run.
    ++m_run;
}

bool TframDBFlsLst::ImgOutRunning() const
{
    return m_worker && m_worker->isRunning();
}

void TframDBFlsLst::ClearList()
{
    StopImgOut();
    lv->clear();
    m_files.clear();
    ImgLst->truncate(1);
    lvSelectItem();
}

QString TframDBFlsLst::GetSelectedItemID() const
{
    const int row = lv->currentRow();
    // A path is returned only for a row that exists in m_files and whose item is actually
    // selected. Otherwise the result is empty.
    if (row < 0 || row >= m_files.size() || !lv->currentItem() || !lv->currentItem()->isSelected())
        return {};
    return m_files.at(row);
}

void TframDBFlsLst::SetItem(int dvcId)
{
    StopImgOut();
    m_dvcId = dvcId;
    // A key of zero or below leaves folder mode, so listing and file actions stay off until
    // ensureItem gives the item a key.
    if (dvcId <= 0) {
        // Nothing is listed for an unsaved item; its folder comes with its key.
        m_folderMode = false;
        m_folder.clear();
        ClearList();
        return;
    }
    SetFolder(ItemFolder(dvcId));
    RefreshList();
    StartImgOut();
}

void TframDBFlsLst::HideItem()
{
    StopImgOut();
    ClearList();
}

QString TframDBFlsLst::ItemFolder(int dvcId)
{
    // Example: key 12 gives filesDir + "/12/". The trailing slash matches what SetFolder keeps.
    return AppPaths::filesDir() + u'/' + QString::number(dvcId) + u'/';
}

QString TframDBFlsLst::MakeFileStamp(qint64 n, const QDateTime &time)
{
    // Example: n = 3 gives "yyyy-MM-dd hh-mm-ss (0003)". Padding is to four digits, and larger
    // numbers are not cut.
    return time.toString(u"yyyy-MM-dd hh-mm-ss"_s) + u" ("_s + QString::number(n).rightJustified(4, u'0') + u')';
}

QString TframDBFlsLst::BadFileName(const QString &name)
{
    static const QString invalid = u"Недопустимое имя файла <%1>."_s;
    // Empty or blank names, ".", and ".." are refused with the short message.
    if (name.trimmed().isEmpty() || name == u"."_s || name == u".."_s)
        return invalid.arg(name);
    for (const QChar c : name) {
        // Folder separators and control characters get the longer message. Any other character is
        // allowed.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return invalid.arg(name) + u" Имя не может содержать разделители папок и управляющие символы."_s;
    }
    return {};
}

// Already in folder mode, the item is usable. Otherwise only a key of exactly zero with an
// m_postItem callback can proceed: the callback stores the item, and a positive key it returns
// becomes the item's folder.
bool TframDBFlsLst::ensureItem()
{
    if (m_folderMode)
        return true;
    if (m_dvcId != 0 || !m_postItem)
        return false;
    const int key = m_postItem();
    if (key <= 0)
        return false;
    m_dvcId = key;
    SetFolder(ItemFolder(key));
    return true;
}

bool TframDBFlsLst::ensureFolder()
{
    if (!ensureItem() || m_folder.isEmpty())
        return false;
    // mkpath creates the folder with its parents, and it also returns true when the folder already
    // exists.
    return QDir().mkpath(m_folder);
}

QString TframDBFlsLst::selectedCaption() const
{
    return lv->currentItem() ? lv->currentItem()->text() : QString();
}

void TframDBFlsLst::setEntryImage(int index, const QPixmap &image, ThumbKind kind)
{
    if (index < 0 || index >= lv->count())
        return;
    // Each image is appended to ImgLst, and its index is kept on the row in ImageIndexRole.
    const int at = ImgLst->add(image);
    QListWidgetItem *item = lv->item(index);
    item->setIcon(ImgLst->icon(at));
    item->setData(ImageIndexRole, at);
    item->setData(ThumbKindRole, int(kind));
}

void TframDBFlsLst::rebuild()
{
    RefreshList();
    StartImgOut();
}

void TframDBFlsLst::btAddClick()
{
    if (!ensureItem())
        return;
    gui::FileDialog dialog;
    dialog.filter = u"Any file|*.*"_s;
    const QStringList chosen = gui::files().openFiles(this, dialog);
    if (chosen.isEmpty() || !ensureFolder())
        return;
    BusyScope busyScope(u"Загрузка файлов"_s);
    busy().SetProgress(0);
    StopImgOut();
    const QDateTime time = gui::clock().now();
    QStringList skipped;
    // Each chosen file is stored as "<base> - <stamp>", with the stamp numbered i + 1 and all
    // stamps sharing one time. For example, the second file "photo.png" becomes "photo - <time>
    // (0002).jpg". Only lower-case .jpg, .bmp and .png suffixes count as pictures and are
    // converted to JPEG; every other file keeps its own extension.
    for (int i = 0; i < chosen.size(); ++i) {
        const QFileInfo source(chosen.at(i));
        const QString suffix = source.suffix();
        const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix;
        const QString base = m_folder + source.completeBaseName() + u" - "_s + MakeFileStamp(i + 1, time);
        const bool picture = ext == u".jpg"_s || ext == u".bmp"_s || ext == u".png"_s;
        // Reading, decoding and copying one file may take seconds: a worker does it, the busy window repaints.
        const bool stored = busyStepResult([&] {
            if (!picture) {
                (void)QFile::copy(source.filePath(), base + ext); // a failed copy is ignored
                return true;
            }
            QFile file(source.filePath());
            const QByteArray jpeg = file.open(QIODevice::ReadOnly) ? picturefile::toJpeg(file.readAll()) : QByteArray();
            if (jpeg.isEmpty())
                return false;
            (void)picturefile::writeWhole(base + u".jpg"_s, jpeg); // a failed write is ignored
            return true;
        });
        // Pictures that could not be read or converted are collected for one warning, and they do
        // not advance the progress.
        if (!stored) {
            skipped << source.filePath();
            continue;
        }
        // Example: with 3 files, the first stored file gives 33 and the third gives 100.
        const int progress = int((i + 1) * 100 / chosen.size());
        busy().DoText(u"Загрузка файлов"_s + u" - "_s + QString::number(progress) + u'%');
        busy().SetProgress(progress);
    }
    rebuild();
    if (!skipped.isEmpty()) {
        // The busy window is closed before the warning, so it does not cover the message box.
        busyScope.end();
        gui::boxes().warning(this, picturefile::notAPictureText(skipped));
    }
}

void TframDBFlsLst::btWebCamClick()
{
    if (!ensureItem())
        return;
    // The camera window is one shared instance. Its callbacks point at this frame only during the
    // modal call and are cleared afterwards.
    TfrmWebCam &cam = TfrmWebCam::Instance(window());
    cam.WebCamOptions = TfrmWebCam::woAutoConnect;
    cam.OnGetFotoName = [this](QString &name) { fotoName(name); };
    cam.OnFotoDone = [this](const QString &name) { fotoDone(name); };
    cam.OnGetVideoName = nullptr;
    cam.ShowModal();
    cam.OnGetFotoName = nullptr;
    cam.OnFotoDone = nullptr;
}

void TframDBFlsLst::fotoName(QString &name)
{
    if (!ensureFolder())
        return;
    const QDateTime now = gui::clock().now();
    // The milliseconds of the shot time serve as the stamp's number. For example, 45 ms gives
    // "(0045)". If the folder cannot be made, name is left as it was given.
    name = m_folder + u"WebCam - "_s + MakeFileStamp(now.time().msec(), now) + u".jpg"_s;
}

void TframDBFlsLst::fotoDone(const QString &)
{
    StopImgOut();
    rebuild();
}

void TframDBFlsLst::btRenClick()
{
    const QString path = GetSelectedItemID();
    if (!m_folderMode || path.isEmpty())
        return;
    const QString caption = selectedCaption();
    // A cancelled input yields the old caption, which ends the method just like an unchanged name.
    const QString answer =
        gui::inputs().text(this, u"Переименовать..."_s, u"Новое наименование:"_s, caption).value_or(caption);
    if (answer == caption)
        return;
    if (const QString bad = BadFileName(answer); !bad.isEmpty()) {
        gui::boxes().warning(this, bad);
        return;
    }
    StopImgOut();
    const QFileInfo file(path);
    if (file.exists()) {
        // The new name keeps the file's own extension.
        const QString target = m_folder + answer + (file.suffix().isEmpty() ? QString() : u'.' + file.suffix());
        // An existing target is reported and never overwritten.
        if (QFileInfo::exists(target))
            gui::boxes().information(this, u"Файл <%1> уже существует."_s.arg(answer));
        else if (!QFile::rename(path, target))
            gui::boxes().warning(this, u"Не удалось создать файл <%1>."_s.arg(answer));
    }
    rebuild();
}

void TframDBFlsLst::btDelClick()
{
    const QString path = GetSelectedItemID();
    if (!m_folderMode || path.isEmpty())
        return;
    if (gui::boxes().ask(this, gui::BoxKind::Warning, u"Удалить <%1>?"_s.arg(selectedCaption()),
                         gui::Button::Yes | gui::Button::No, gui::Button::Yes)
        != gui::Button::Yes)
        return;
    StopImgOut();
    if (QFileInfo::exists(path)) {
        QFile::remove(path);
        const QDir dir(m_folder);
        // The folder is removed only when this file was the last entry and nothing else, hidden
        // files included, is left in it.
        if (lv->count() <= 1 && dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QDir().rmdir(m_folder);
    }
    rebuild();
}

void TframDBFlsLst::btSaveImgClick()
{
    const QString path = GetSelectedItemID();
    if (!m_folderMode || path.isEmpty())
        return;
    const QFileInfo file(path);
    const QString ext = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    gui::FileDialog dialog;
    dialog.fileName = file.fileName();
    dialog.defaultSuffix = ext;
    // The filter offers only the file's own extension. For example, ".pdf" gives ".pdf|*.pdf". A
    // file with no extension gets the any-file filter.
    dialog.filter = ext.isEmpty() ? u"Any file|*.*"_s : ext + u"|*"_s + ext;
    const std::optional<QString> target = gui::files().saveFile(this, dialog);
    if (!target)
        return;
    StopImgOut();
    if (file.exists() && !copyOver(path, *target).isEmpty())
        gui::boxes().warning(this, u"Не удалось создать файл <%1>."_s.arg(*target));
    // Saving a copy leaves the folder unchanged, so the list is only repainted and the thumbnails
    // restarted, not listed again.
    lv->viewport()->update();
    StartImgOut();
}

void TframDBFlsLst::btRefreshClick()
{
    StopImgOut();
    ClearList();
    rebuild();
}

void TframDBFlsLst::btOpenFolderClick()
{
    if (!m_folderMode)
        return;
    // A missing folder is created only after the user confirms.
    if (!QFileInfo(m_folder).isDir()) {
        if (!gui::boxes().confirm(this, u"Папка не существует, создать?"_s) || !QDir().mkpath(m_folder))
            return;
    }
    gui::shell().openPath(m_folder);
}

void TframDBFlsLst::lvDblClick()
{
    const QString path = GetSelectedItemID();
    if (m_folderMode && !path.isEmpty() && QFileInfo::exists(path))
        gui::shell().openPath(path);
}

void TframDBFlsLst::lvSelectItem()
{
    const bool selected = !GetSelectedItemID().isEmpty();
    btRen->setEnabled(selected);
    btSaveImg->setEnabled(selected);
    btDel->setEnabled(selected);
}

void TframDBFlsLst::pmPopup(const QPoint &at)
{
    const bool selected = !GetSelectedItemID().isEmpty();
    miEdit->setEnabled(selected);
    miSave->setEnabled(selected);
    miDel->setEnabled(selected);
    pm->popup(lv->viewport()->mapToGlobal(at));
}

void TframDBFlsLst::thumbnailReady(int run, int index, const QImage &image)
{
    // Results from a stopped run carry an old number and are dropped.
    if (run == m_run)
        setEntryImage(index, QPixmap::fromImage(image), ThumbKind::Picture);
}

void TframDBFlsLst::iconWanted(int run, int index)
{
    // The worker asks for a file's system icon instead of a picture. The icon is looked up here,
    // on the list's thread, and scaled into the thumbnail box by TThrImgOut::Fit.
    if (run != m_run || index < 0 || index >= m_files.size())
        return;
    const QIcon icon = QFileIconProvider().icon(QFileInfo(m_files.at(index)));
    if (icon.isNull())
        return;
    const QImage image = icon.pixmap(kThumbSize).toImage();
    setEntryImage(index, QPixmap::fromImage(TThrImgOut::Fit(image, kThumbSize)), ThumbKind::Icon);
}
