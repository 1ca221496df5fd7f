/*
 * Tests the file-list frame for one item. Each test writes files into the item's folder or a
 * source folder under a temporary root, drives the frame through SetItem and its buttons, then
 * checks the folder, the list captions and the thumbnail kind stored in each row. The fixture
 * points AppPaths at the temporary root before it builds the frame, so ItemFolder(kItem) resolves
 * inside it. GuiFakes scripts the answers of file dialogs, input and message boxes, the clock and
 * the shell. Thumbnails come from a worker, so tests wait with settle or firstThumbnail before
 * reading kinds.
 */
#include "ui/framdbflslst.h"

#include "core/frmwait.h"
#include "core/paths.h"
#include "platform/capture/fakecamera.h"
#include "support/busywatch.h"
#include "support/guifakes.h"
#include "support/widgettest.h"
#include "ui/frmwebcam.h"
#include "ui/thrimgout.h"
#include "bigpicture.h"
#include "slowfile.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using Kind = TframDBFlsLst::ThumbKind;

namespace {

// The item number every test uses; its folder path is cached in the fixture's folder field during
// SetUp.
constexpr int kItem = 17;

class FramDBFlsLst : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This must run before ItemFolder and before the frame is built, because both read
        // AppPaths.
        AppPaths::init(m_dir.path() + u"/program"_s, m_dir.path() + u"/config"_s);
        QDir().mkpath(AppPaths::programDir());
        folder = TframDBFlsLst::ItemFolder(kItem);
        frm = std::make_unique<TframDBFlsLst>();
        frm->resize(500, 400);
        frm->show();
    }

    // Destroys the frame before the fixture's other members, fakes included. A test may already
    // have reset or replaced it.
    void TearDown() override { frm.reset(); }

    /// A file in the item's folder (or a source folder) with the given bytes.
    QString file(const QString &name, const QByteArray &data = "data", const QString &in = {})
    {
        // An empty `in` means the item's folder. Other folders must end with a slash, because name
        // is appended directly.
        const QString dir = in.isEmpty() ? folder : in;
        QDir().mkpath(dir);
        QFile f(dir + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        // Returns the full path, so callers can hand it straight to the fake file dialog.
        return f.fileName();
    }

    // The format and the extension in name are independent, so a file such as UPPER.PNG can be
    // written as a PNG under an upper-case extension.
    QString photo(const QString &name, const char *format = "JPG", QSize size = QSize(80, 40), const QString &in = {})
    {
        const QString dir = in.isEmpty() ? folder : in;
        QDir().mkpath(dir);
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkRed);
        EXPECT_TRUE(img.save(dir + name, format));
        return dir + name;
    }

    QStringList captions() const
    {
        QStringList out;
        for (int i = 0; i < frm->lv->count(); ++i)
            out.append(frm->lv->item(i)->text());
        return out;
    }

    // Sorted by name, so expected lists are in name order whatever the creation order was.
    QStringList folderFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    /// Waits until the worker has ended and its results have arrived.
    void settle()
    {
        // Polls for up to 5000 ms. The following processEvents delivers results the worker queued
        // just before it ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->ImgOutRunning(); }, 5000))
            << "the thumbnail worker is still running after 5 s";
        QApplication::processEvents();
    }

    /// Waits until the first thumbnail has arrived while the worker may still run.
    void firstThumbnail()
    {
        // Returns as soon as row 0 is a Picture, which lets a test act while later rows are still
        // pending.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frm->lv->count() > 0 && kind(0) == Kind::Picture; }, 5000))
            << "no thumbnail arrived within 5 s";
    }

    Kind kind(int row) const { return Kind(frm->lv->item(row)->data(TframDBFlsLst::ThumbKindRole).toInt()); }

    void select(int row)
    {
        QListWidget *lv = frm->lv;
        // A real click at the item's centre, so selection goes through the view the way a user's
        // would and buttons such as btDel follow it.
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(lv->item(row)).center());
    }

    QTemporaryDir m_dir;
    test::GuiFakes fakes;
    QString folder;
    std::unique_ptr<TframDBFlsLst> frm;
};

} // namespace

TEST_F(FramDBFlsLst, ListsTheItemsFilesSortedWithThumbnails)
{
    file(u"zeta.txt"_s);
    photo(u"Beta.JPG"_s);
    photo(u"alpha.jpg"_s, "JPG", QSize(30, 90));
    photo(u"gamma.png"_s, "PNG");
    photo(u"delta.jpeg"_s);
    file(u"broken.jpg"_s, "not a picture");
    file(u"same.txt"_s);
    file(u"same.doc"_s);

    // Eight files give eight rows. Captions drop the extension and sort without regard to letter
    // case, so Beta falls between alpha and broken, and both same files keep their own row.
    frm->SetItem(kItem);
    settle();

    EXPECT_EQ(captions(), (QStringList{u"alpha"_s, u"Beta"_s, u"broken"_s, u"delta"_s, u"gamma"_s, u"same"_s, u"same"_s,
                                       u"zeta"_s}));
    // FilePaths keeps full names with extensions, in the same order as the captions.
    EXPECT_EQ(frm->FilePaths().first(), folder + u"alpha.jpg"_s);
    // Only ".jpg" in any letter case shows its picture; an undecodable one gets its icon and the rest go on.
    const QList<Kind> kinds{Kind::Picture, Kind::Picture, Kind::Icon, Kind::Icon,
                            Kind::Icon,    Kind::Icon,    Kind::Icon, Kind::Icon};
    for (int row = 0; row < kinds.size(); ++row)
        EXPECT_EQ(kind(row), kinds.at(row)) << captions().at(row).toStdString();
    EXPECT_TRUE(frm->btOpenFolder->isVisible());
}

TEST_F(FramDBFlsLst, ThumbnailIsCentredOnWhite)
{
    QImage tall(30, 90, QImage::Format_RGB32);
    tall.fill(Qt::black);
    const QString path = folder + u"tall.jpg"_s;
    QDir().mkpath(folder);
    ASSERT_TRUE(tall.save(path, "JPG"));
    // Calls the worker's static Thumbnail directly, with no frame involved.
    const QImage thumb = TThrImgOut::Thumbnail(path, QSize(64, 64));
    ASSERT_EQ(thumb.size(), QSize(64, 64));
    // 30 × 90 scaled by 64/90: 21 × 64, left (64 − 21) / 2 = 21.
    EXPECT_EQ(QColor(thumb.pixel(5, 32)), QColor(Qt::white));
    // Column 32 lies inside the picture's span, columns 21 to 42, so it is the black image. The
    // limit of 40 allows for JPEG noise.
    EXPECT_LT(qGray(thumb.pixel(32, 32)), 40);
    // Column 58 is beyond column 42, so it is white padding.
    EXPECT_EQ(QColor(thumb.pixel(58, 32)), QColor(Qt::white));
}

TEST_F(FramDBFlsLst, AddCopiesUnderOneStampConvertingLowerCasePictures)
{
    // A fixed clock makes the date-time part of every stored name predictable.
    fakes.clock.setNow(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    const QString src = m_dir.path() + u"/src/"_s;
    // The counter in each stamp is the file's position in the choice: ring 0001, UPPER 0002, note
    // 0003, bad 0004, big 0005.
    const QStringList chosen{photo(u"ring.png"_s, "PNG", QSize(40, 30), src),
                             photo(u"UPPER.PNG"_s, "PNG", QSize(40, 30), src), file(u"note.txt"_s, "hello", src),
                             file(u"bad.jpg"_s, "junk", src), file(u"big.jpg"_s, test::bigPicture("jpeg"), src)};
    frm->SetItem(kItem);
    fakes.files.answer(chosen);
    frm->btAdd->click();

    // ring.png, with a lower-case extension, is stored as a .jpg. UPPER.PNG keeps its format and
    // extension. bad.jpg is not stored, and its number 0004 is not reused.
    EXPECT_EQ(folderFiles(),
              (QStringList{u"UPPER - 2024-05-06 07-08-09 (0002).PNG"_s, u"big - 2024-05-06 07-08-09 (0005).jpg"_s,
                           u"note - 2024-05-06 07-08-09 (0003).txt"_s, u"ring - 2024-05-06 07-08-09 (0001).jpg"_s}));
    // Checks the content, not the name, to prove the lower-case PNG was really converted.
    EXPECT_EQ(QImageReader(folder + u"ring - 2024-05-06 07-08-09 (0001).jpg"_s).format(), "jpeg");
    QFile big(folder + u"big - 2024-05-06 07-08-09 (0005).jpg"_s);
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    EXPECT_EQ(big.readAll(), test::bigPicture("jpeg")) << "a photo over Qt's decode limit is attached unchanged";
    EXPECT_EQ(frm->lv->count(), 4);
    // A single box names the skipped file, written with native separators.
    EXPECT_EQ(fakes.boxes.texts(), QStringList{u"Файл не прочитан как изображение и пропущен:\n"_s
                                               + QDir::toNativeSeparators(src + u"bad.jpg"_s)});
    // The number is printed in full inside the parentheses. For example, 123456 is not cut to four
    // digits.
    EXPECT_EQ(TframDBFlsLst::MakeFileStamp(123456, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
              u"2024-01-02 03-04-05 (123456)"_s);
}

namespace {

/// A JPEG of `size` with detail in it, so its coded data is long.
QByteArray noisyJpeg(QSize size)
{
    // Each pixel differs in a pattern, so the encoded JPEG stays long. The test below needs more
    // than 2000 bytes, so that its cut copies lose real data.
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return bytes;
}

} // namespace

TEST_F(FramDBFlsLst, AJpegCutShortIsSkippedAndNamedWithTheBrokenPictures)
{
    fakes.clock.setNow(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    const QString src = m_dir.path() + u"/src/"_s;
    const QByteArray small = noisyJpeg(QSize(200, 150));
    ASSERT_GT(small.size(), 2000);
    // head keeps the first 700 bytes, bighead keeps the first 5000 bytes of the big picture, and
    // noend drops the last two bytes. Only whole is complete, and bad.png is not a picture at all.
    const QStringList chosen{file(u"head.jpg"_s, small.left(700), src), file(u"whole.jpg"_s, small, src),
                             file(u"bighead.jpg"_s, test::bigPicture("jpeg").left(5000), src),
                             file(u"noend.jpg"_s, small.chopped(2), src), file(u"bad.png"_s, "junk", src)};
    frm->SetItem(kItem);
    fakes.files.answer(chosen);
    frm->btAdd->click();

    // whole is the second file chosen, hence (0002).
    EXPECT_EQ(folderFiles(), QStringList{u"whole - 2024-05-06 07-08-09 (0002).jpg"_s});
    QFile whole(folder + folderFiles().value(0));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), small) << "a whole JPEG is stored unchanged";
    QStringList skipped;
    // Indices 0, 2, 3 and 4 are the skipped files in chosen order. With several files, one box
    // with a plural heading lists them, one per line.
    for (const int i : {0, 2, 3, 4})
        skipped << QDir::toNativeSeparators(chosen.at(i));
    EXPECT_EQ(fakes.boxes.texts(),
              QStringList{u"Файлы не прочитаны как изображения и пропущены:\n"_s + skipped.join(u'\n')});
}

TEST_F(FramDBFlsLst, TheBusyWindowAppearsAndPaintsWhileAFileIsRead)
{
    // The test's own busy window. The test expects it to paint during the add and to be hidden
    // afterwards.
    TfrmWait frmWait;
    test::PaintCount count;
    // Counts the paint events of the busy window's lbText label.
    frmWait.findChild<QWidget *>(u"lbText"_s)->installEventFilter(&count);
    const QString src = m_dir.path() + u"/src/"_s;
    QDir().mkpath(src);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.save(&buffer, "PNG");
    }
    // The file is read while the busy window's delay runs out.
    const test::SlowFile slow(
        src + u"slow.png"_s, png, [&] { fakes.clock.advance(300); }, [&] { return count.paints > 0; });
    ASSERT_TRUE(slow.made());
    frm->SetItem(kItem);
    fakes.files.answer(QStringList{src + u"slow.png"_s});
    frm->btAdd->click();
    // Flushes events still queued after the click has returned.
    QApplication::processEvents();

    EXPECT_TRUE(slow.opened());
    EXPECT_TRUE(slow.readyInTime()) << "the busy window was not painted while the file was read";
    EXPECT_EQ(folderFiles().size(), 1);
    // The busy window must be gone once the add has finished.
    EXPECT_FALSE(frmWait.isVisible());
}

TEST_F(FramDBFlsLst, RenameRefusesUnsafeNamesAndExistingTargets)
{
    file(u"a.txt"_s);
    file(u"b.txt"_s);
    frm->SetItem(kItem);
    settle();

    // Parent paths, either slash, the dot names, the empty name and a tab are each refused with a
    // box. The row is selected again before every try.
    for (const QString &bad : {u"../../x"_s, u"sub/x"_s, u"sub\\x"_s, u".."_s, u"."_s, u""_s, u"a\tb"_s}) {
        select(0);
        fakes.inputs.answer(bad);
        frm->btRen->click();
        EXPECT_TRUE(fakes.boxes.texts().constLast().startsWith(u"Недопустимое имя файла"_s)) << bad.toStdString();
    }
    EXPECT_EQ(folderFiles(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    // No file appeared in the temporary root, so "../../x" created nothing outside the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());

    select(0);
    // The extension is kept, so "b" would become b.txt, which already exists.
    fakes.inputs.answer(u"b"_s);
    frm->btRen->click();
    EXPECT_EQ(fakes.boxes.texts().constLast(), u"Файл <b> уже существует."_s);

    // Counting the boxes shows that renaming a file to its own caption opens none.
    const std::size_t boxes = fakes.boxes.shown().size();
    select(0);
    fakes.inputs.answer(u"a"_s); // its own caption: nothing happens
    frm->btRen->click();
    EXPECT_EQ(fakes.boxes.shown().size(), boxes);

    select(0);
    // A non-ASCII name is accepted. The .txt extension stays, and the list is sorted again.
    fakes.inputs.answer(u"кольцо"_s);
    frm->btRen->click();
    EXPECT_EQ(folderFiles(), (QStringList{u"b.txt"_s, u"кольцо.txt"_s}));
    EXPECT_EQ(captions(), (QStringList{u"b"_s, u"кольцо"_s}));
}

TEST_F(FramDBFlsLst, DeleteRemovesTheFolderWithItsLastFile)
{
    file(u"a.txt"_s);
    file(u"b.txt"_s);
    frm->SetItem(kItem);
    // No settle is needed, because the rows exist as soon as SetItem returns and only their
    // thumbnails come later.
    select(0);
    EXPECT_TRUE(frm->btDel->isEnabled());
    fakes.boxes.answer(gui::Button::Yes);
    frm->btDel->click();
    EXPECT_EQ(fakes.boxes.texts().constLast(), u"Удалить <a>?"_s);
    EXPECT_EQ(folderFiles(), QStringList{u"b.txt"_s});
    // After a delete nothing is selected, so the delete button is disabled.
    EXPECT_FALSE(frm->btDel->isEnabled());

    select(0);
    fakes.boxes.answer(gui::Button::No);
    frm->btDel->click();
    EXPECT_EQ(folderFiles(), QStringList{u"b.txt"_s});

    // b is still selected from the refused delete, so this click deletes it without another
    // select.
    fakes.boxes.answer(gui::Button::Yes);
    frm->btDel->click();
    // Deleting the last file removes the item's folder as well.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(frm->lv->count(), 0);
}

TEST_F(FramDBFlsLst, SaveCopyAndOpen)
{
    file(u"a.txt"_s, "payload");
    frm->SetItem(kItem);
    select(0);
    const QString target = m_dir.path() + u"/copy.txt"_s;
    // The target already exists with other content, and saving overwrites it.
    file(u"copy.txt"_s, "old", m_dir.path() + u'/');
    fakes.files.answer(target);
    frm->btSaveImg->click();
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "payload");

    // The double-click opens the file and the button opens the folder. The fake shell records both
    // paths in that order.
    QTest::mouseDClick(frm->lv->viewport(), Qt::LeftButton, {}, frm->lv->visualItemRect(frm->lv->item(0)).center());
    frm->btOpenFolder->click();
    EXPECT_EQ(fakes.shell.paths(), (QStringList{folder + u"a.txt"_s, folder}));
}

TEST_F(FramDBFlsLst, UnsavedItemIsPostedFirstAndNeverUsesFolderZero)
{
    // Item 0 has no folder, so the frame is not in folder mode, and without a callback adding does
    // nothing.
    frm->SetItem(0);
    EXPECT_FALSE(frm->InFolderMode());
    frm->btAdd->click(); // no callback: nothing happens, no dialog

    int posts = 0;
    // A callback that returns 0 means the item was not posted. The add stops after one call,
    // without a dialog, and no folder for item 0 is created.
    frm->SetPostItem([&] {
        ++posts;
        return 0; // the item did not post
    });
    frm->btAdd->click();
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(QFileInfo::exists(TframDBFlsLst::ItemFolder(0)));

    // Once the callback returns kItem, the frame switches to that item's folder and then asks for
    // files.
    frm->SetPostItem([] { return kItem; });
    const QString src = file(u"x.txt"_s, "x", m_dir.path() + u"/src/"_s);
    fakes.files.answer(QStringList{src});
    frm->btAdd->click();
    EXPECT_EQ(frm->Folder(), folder);
    EXPECT_EQ(folderFiles().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(TframDBFlsLst::ItemFolder(0)));
}

TEST_F(FramDBFlsLst, ClosingWhileThumbnailsLoadStopsTheWorker)
{
    // Forty large JPEGs keep the worker busy after the first result, so the close comes mid-run.
    QImage big(1600, 1200, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    QDir().mkpath(folder);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(big.save(folder + u"p%1.jpg"_s.arg(i, 2, 10, QChar(u'0')), "JPG"));
    frm->SetItem(kItem);
    EXPECT_TRUE(frm->ImgOutRunning());
    firstThumbnail();
    frm.reset();                   // the card goes away mid-way
    QApplication::processEvents(); // results queued by the stopped worker are dropped with their receiver

    // A refresh mid-way drops the old run's results: every entry ends with one thumbnail.
    frm = std::make_unique<TframDBFlsLst>();
    frm->SetItem(kItem);
    firstThumbnail();
    frm->btRefresh->click();
    settle();
    for (int row = 0; row < frm->lv->count(); ++row)
        EXPECT_EQ(kind(row), Kind::Picture);
}

TEST_F(FramDBFlsLst, WebCamPhotoLandsInTheItemsFolder)
{
    capture::FakeBackend camera;
    // Installs the fake camera backend for the rest of this test.
    const capture::ScopedBackend installed(camera);
    // The milliseconds, 345, become the counter in the stamp, which gives (0345).
    fakes.clock.setNow(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 345)));
    frm->SetItem(kItem);

    // The window connects from its activation, which lets messages run while it connects; the photo is
    // taken from the window's own loop once the connection has settled.
    int ticks = 0;
    bool photographed = false;
    test::ModalAction act([&](QWidget *modal) {
        auto *cam = qobject_cast<TfrmWebCam *>(modal);
        ASSERT_NE(cam, nullptr);
        // The timer is parented to the camera window, so it is destroyed with the window.
        auto *poll = new QTimer(cam);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, cam, [&, cam, poll] {
            // Waits until the window and its photo button are enabled. After 300 ticks, about 3 s
            // at 10 ms each, it stops waiting and runs the checks, so a stall fails the test
            // instead of hanging it.
            if (!(cam->isEnabled() && cam->btFoto->isEnabled()) && ++ticks < 300)
                return;
            poll->stop();
            // In photo mode the file-name edit, the record button and the audio combo are all
            // hidden.
            EXPECT_FALSE(cam->fneFoto->isVisible());
            EXPECT_FALSE(cam->btRec->isVisible());
            EXPECT_FALSE(cam->cbAudio->isVisible());
            EXPECT_EQ(cam->PreviewCaption(), u"Просмотр"_s);
            EXPECT_TRUE(cam->btFoto->isEnabled());
            QTest::mouseClick(cam->btFoto, Qt::LeftButton);
            photographed = true;
            // Closing the window ends its modal loop, so btWebCam->click returns.
            cam->close();
        });
        poll->start();
    });
    frm->btWebCam->click();
    EXPECT_TRUE(act.done());
    EXPECT_TRUE(photographed);

    const QString name = u"WebCam - 2024-05-06 07-08-09 (0345).jpg"_s;
    EXPECT_EQ(folderFiles(), QStringList{name});
    EXPECT_EQ(QImageReader(folder + name).format(), "jpeg");
    EXPECT_EQ(captions(), QStringList{u"WebCam - 2024-05-06 07-08-09 (0345)"_s});
}
