/*
 * Tests the single-picture frame bound to a dataset, in two modes. File mode keeps each record's
 * picture as a .jpg named by its key in a folder, and Blob mode keeps it in a blob field of the
 * record. The fixture adds two work records through db, binds a data source over dm.tbWrk and
 * shows the frame. Pictures are loaded through the fake file dialog and the frame's buttons. The
 * frame reads a record's picture only after the record has stayed put for kDelayMs, so tests
 * advance the fake clock with settled and then read ShownIcon. There, -1 means a picture is shown,
 * and isNoFoto, isLoading and isError name icons.
 */
#include "ui/framdbimg.h"

#include "core/blobpad.h"
#include "core/frmwait.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memtable.h"
#include "uifixture.h"
#include "bigpicture.h"
#include "support/busywatch.h"
#include "support/qtwarnings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

// The wait after a scroll before the frame reads the picture. The huge-photo test also uses it to
// run out the busy window's delay.
constexpr int kDelayMs = 300;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Yields empty bytes when the file cannot be opened, so a comparison with expected bytes fails
    // rather than throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isJpeg(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Judges the format by the content, not by any file name.
    return QImageReader(&buffer).format() == "jpeg";
}

class FramDBImg : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // work returns the record's key, which the tests use for Locate and for file names.
        ring = db.work(u"Кольцо"_s, u"К-1"_s);
        chain = db.work(u"Цепь"_s, u"Ц-1"_s);
        open();
        // The folder given to Bind. The first test checks that binding creates it.
        folder = db.dir() + u"/pictures/WrkImg"_s;
        frm.resize(240, 320);
        frm.show();
    }

    /// A picture file of the given format in the temporary folder.
    QString picture(const char *format, Qt::GlobalColor colour = Qt::darkYellow)
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        // The name depends only on the format, such as source.png, so each call overwrites the
        // previous file of that format.
        const QString path = db.dir() + u"/source."_s + QString::fromLatin1(format).toLower();
        EXPECT_TRUE(img.save(path, format));
        return path;
    }

    void bindFiles()
    {
        // true selects File mode, and WrkID is the key that names each record's file.
        frm.Bind(&source, folder, u"WrkNm"_s, true, u"WrkID"_s);
        ASSERT_EQ(frm.Mode(), TframDBImg::TMode::File);
    }

    QString fileOf(int key) const { return folder + u"/%1.jpg"_s.arg(key); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    /// What the frame shows once the record has stayed put for the delay.
    int settled()
    {
        // Advancing exactly the delay lets the pending read run before the icon is read.
        gui.clock.advance(kDelayMs);
        return frm.ShownIcon();
    }

    int ring = 0, chain = 0;
    QString folder;
    dataset::TDataSource source{&dm.tbWrk};
    TframDBImg frm;
};

TEST_F(FramDBImg, FileModeLoadsStoresClearsAndSavesJpegFilesByKey)
{
    bindFiles();
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_TRUE(dm.tbWrk.Locate(u"WrkID"_s, ring));
    // Calling the handler by hand does what the dataset would do after moving to ring.
    dm.tbWrk.AfterScroll(dm.tbWrk);
    EXPECT_EQ(settled(), TframDBImg::isNoFoto);

    // Whatever the source format, the record's file is a JPEG named by its key, replacing the old one.
    for (const char *format : {"PNG", "BMP", "JPEG"}) {
        SCOPED_TRACE(format);
        // Each round starts from a file with other content, to prove the load replaces it.
        QFile::remove(fileOf(ring));
        QFile old(fileOf(ring));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();
        gui.files.answer(picture(format));
        frm.btLoadFoto->click();
        // Straight after a load the loading icon shows, until the delay has run out.
        EXPECT_EQ(frm.ShownIcon(), TframDBImg::isLoading);
        EXPECT_TRUE(isJpeg(readAll(fileOf(ring))));
        EXPECT_EQ(settled(), -1);
    }
    // A JPEG is stored as it came.
    EXPECT_EQ(readAll(fileOf(ring)), readAll(picture("JPEG")));

    // Something that is no picture stores nothing.
    const QByteArray kept = readAll(fileOf(ring));
    QFile junk(db.dir() + u"/junk.png"_s);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    gui.files.answer(junk.fileName());
    frm.btLoadFoto->click();
    EXPECT_EQ(readAll(fileOf(ring)), kept);
    const QString skipped = u"Файл не прочитан как изображение и пропущен:\n"_s
                            + QDir::toNativeSeparators(junk.fileName());
    EXPECT_EQ(gui.boxes.texts(), QStringList{skipped}) << "the file is named, not skipped silently";

    const QString target = db.dir() + u"/saved.jpg"_s;
    gui.files.answer(target);
    frm.btSave->click();
    // Save copies the record's stored file byte for byte.
    EXPECT_EQ(readAll(target), kept);

    gui.boxes.answer(gui::Button::No);
    frm.btClearFoto->click();
    EXPECT_TRUE(QFile::exists(fileOf(ring)));
    gui.boxes.answer(gui::Button::Yes);
    frm.btClearFoto->click();
    EXPECT_FALSE(QFile::exists(fileOf(ring)));
    EXPECT_EQ(settled(), TframDBImg::isNoFoto);
    // The box history holds the skip notice and one confirmation for each clear, including the
    // refused one.
    EXPECT_EQ(gui.boxes.texts(), (QStringList{skipped, u"Очистить изображение?"_s, u"Очистить изображение?"_s}));
}

TEST_F(FramDBImg, APhotoOverQtsDecodeLimitIsStoredAndShown)
{
    bindFiles();
    ASSERT_TRUE(dm.tbWrk.Locate(u"WrkID"_s, ring));
    const QString photo = db.dir() + u"/photo.jpg"_s;
    // A JPEG over Qt's decode limit is stored unchanged and shown, and no box appears.
    writeFile(photo, test::bigPicture("jpeg"));
    gui.files.answer(photo);
    frm.btLoadFoto->click();
    EXPECT_EQ(readAll(fileOf(ring)), test::bigPicture("jpeg"));
    EXPECT_EQ(settled(), -1) << "shown, not the error icon";
    EXPECT_TRUE(gui.boxes.texts().isEmpty());
}

// A huge photo is converted and decoded on a worker: the busy window appears after its delay while the
// photo is converted, and the frame repaints while the picture is decoded for showing.
TEST_F(FramDBImg, AHugePhotoIsConvertedAndShownWhileTheWindowsRepaint)
{
    bindFiles();
    ASSERT_TRUE(dm.tbWrk.Locate(u"WrkID"_s, ring));
    const QString photo = db.dir() + u"/photo.png"_s;
    writeFile(photo, test::bigPicture("PNG"));

    TfrmWait frmWait;
    test::PaintCount busyPaints;
    frmWait.findChild<QWidget *>(u"lbText"_s)->installEventFilter(&busyPaints);
    gui.files.answer(photo);
    // The check advances the fake clock until the busy window is visible, then requires it to be
    // exposed and painted. The test expects this to hold while the click is still converting.
    const bool busyShown = test::heldWhile([&] { frm.btLoadFoto->click(); },
                                           [&] {
                                               if (!frmWait.isVisible())
                                                   gui.clock.advance(kDelayMs); // the busy window's delay runs out
                                               return frmWait.isVisible() && frmWait.windowHandle()->isExposed()
                                                      && busyPaints.paints > 0;
                                           });
    EXPECT_TRUE(busyShown) << "the busy window was not on screen and painted while the photo was converted";
    EXPECT_FALSE(frmWait.isVisible());
    EXPECT_TRUE(isJpeg(readAll(fileOf(ring))));

    // A record's file that holds a huge PNG: it cannot be decoded scaled, so showing it takes a while.
    writeFile(fileOf(ring), test::bigPicture("PNG"));
    dm.tbWrk.AfterScroll(dm.tbWrk);
    test::PaintCount iconPaints;
    frm.imgIcon->installEventFilter(&iconPaints);
    // Stays -1 until the first check, which records the paint count and asks for a repaint. A
    // higher count later means the frame painted while decoding went on.
    int paintsAsked = -1;
    const bool repainted = test::heldWhile(
        [&] { gui.clock.advance(kDelayMs); },
        [&] {
            if (paintsAsked < 0) {
                paintsAsked = iconPaints.paints;
                frm.imgIcon->update(); // as when a window that covered the frame moves away
            }
            return iconPaints.paints > paintsAsked;
        });
    EXPECT_TRUE(repainted) << "the frame did not repaint while the picture was decoded";
    EXPECT_EQ(frm.ShownIcon(), -1) << "shown, not the error icon";
}

// The picture is shown proportional and stretched to the panel: a small one grows as a large one shrinks.
TEST_F(FramDBImg, APictureFillsThePanelInProportionWhateverItsSize)
{
    bindFiles();
    ASSERT_TRUE(dm.tbWrk.Locate(u"WrkID"_s, ring));
    // Small, tall and large sources must each fit inside imgFoto, reach one of its sides and keep
    // their ratio within 0.05. For example, 1600 × 1200 keeps 1.33.
    for (const QSize size : {QSize(64, 48), QSize(30, 90), QSize(1600, 1200)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString path = db.dir() + u"/sized.png"_s;
        ASSERT_TRUE(img.save(path, "PNG"));
        gui.files.answer(path);
        frm.btLoadFoto->click();
        ASSERT_EQ(settled(), -1);
        const QSize room = frm.imgFoto->size();
        const QSize shown = frm.imgFoto->pixmap().size();
        EXPECT_TRUE(shown.width() <= room.width() && shown.height() <= room.height());
        EXPECT_TRUE(shown.width() == room.width() || shown.height() == room.height())
            << shown.width() << "x" << shown.height() << " in " << room.width() << "x" << room.height();
        EXPECT_NEAR(double(shown.width()) / shown.height(), double(size.width()) / size.height(), 0.05);
    }
}

TEST_F(FramDBImg, UnreadableFileShowsTheErrorIconAndAFailedWriteIsReported)
{
    bindFiles();
    ASSERT_TRUE(dm.tbWrk.Locate(u"WrkID"_s, chain));
    QFile corrupt(fileOf(chain));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("\xFF\xD8 broken");
    corrupt.close();
    {
        // Allows the decoder's warnings matching "JPEG" while this scope lasts.
        const AllowQtWarning junk(QRegularExpression(u"JPEG"_s)); // the decoder's own complaint about the file
        dm.tbWrk.AfterScroll(dm.tbWrk);
        EXPECT_EQ(settled(), TframDBImg::isError);
    }

    // The picture cannot be written where a folder stands in its way: a box says so.
    ASSERT_TRUE(dm.tbWrk.Locate(u"WrkID"_s, ring));
    // A folder at the record's file path makes writing fail, and one Error box follows.
    ASSERT_TRUE(QDir().mkpath(fileOf(ring)));
    gui.files.answer(picture("PNG"));
    frm.btLoadFoto->click();
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error);
    EXPECT_TRUE(gui.boxes.shown().front().text.startsWith(u"Не удалось записать изображение в файл"_s));
}

TEST_F(FramDBImg, PictureFollowsTheRecordOnlyOnceItStaysPut)
{
    bindFiles();
    // Only chain has a picture file.
    QImage(8, 8, QImage::Format_RGB32).save(fileOf(chain), "JPEG");
    dm.tbWrk.First();
    ASSERT_EQ(dm.tbWrk.FieldByName(u"WrkID"_s).AsInteger(), ring);
    // Next moves from ring to chain. After 200 ms the delay has not run out, so the loading icon
    // still shows.
    dm.tbWrk.Next();
    gui.clock.advance(kDelayMs - 100);
    EXPECT_EQ(frm.ShownIcon(), TframDBImg::isLoading);
    // A scroll past the last record still ends with its picture.
    dm.tbWrk.Next();
    // 400 ms have passed since the first Next, yet the frame is still loading, because each scroll
    // starts the wait again.
    gui.clock.advance(kDelayMs - 100);
    EXPECT_EQ(frm.ShownIcon(), TframDBImg::isLoading);
    EXPECT_EQ(settled(), -1);

    // Hidden, the frame reads nothing.
    frm.hide();
    // Moving to ring, which has no picture, while the frame is hidden leaves chain's picture shown
    // once the frame is visible again.
    dm.tbWrk.First();
    gui.clock.advance(kDelayMs);
    frm.show();
    EXPECT_EQ(frm.ShownIcon(), -1);
}

TEST_F(FramDBImg, DeletingARecordRemovesItsPictureAndUnbindGivesTheEventsBack)
{
    // Keeps the original handlers, to check that Unbind puts them back.
    const auto afterScroll = dm.tbWrk.AfterScroll;
    const auto beforeDelete = dm.tbWrk.BeforeDelete;
    bindFiles();
    QImage(8, 8, QImage::Format_RGB32).save(fileOf(chain), "JPEG");
    QImage(8, 8, QImage::Format_RGB32).save(fileOf(ring), "JPEG");
    ASSERT_TRUE(dm.tbWrk.Locate(u"WrkID"_s, chain));
    // Deleting chain's record removes only chain's file.
    ASSERT_TRUE(dm.tbWrk.Delete());
    EXPECT_FALSE(QFile::exists(fileOf(chain)));
    EXPECT_TRUE(QFile::exists(fileOf(ring)));
    EXPECT_EQ(frm.ImgFileName(ring), fileOf(ring));

    frm.Unbind();
    EXPECT_TRUE(dm.tbWrk.AfterScroll == afterScroll);
    EXPECT_TRUE(dm.tbWrk.BeforeDelete == beforeDelete);
    EXPECT_EQ(frm.Mode(), TframDBImg::TMode::Unbound);
    // Without a key field nothing binds.
    frm.Bind(&source, folder, u"WrkNm"_s, true, QString());
    EXPECT_EQ(frm.Mode(), TframDBImg::TMode::Unbound);
}

TEST_F(FramDBImg, BlobModeKeepsThePictureInTheRecord)
{
    dataset::TMemTable table(u"tbPic"_s);
    table.AddField(u"ID"_s, TFieldType::ftInteger);
    table.AddField(u"Nm"_s, TFieldType::ftString, 50);
    table.AddField(u"Pic"_s, TFieldType::ftBlob);
    table.CreateDataSet();
    table.AppendRecord({1, u"Брошь"_s});
    dataset::TDataSource blobSource(&table);
    // false selects Blob mode, so the second argument names the field Pic, not a folder.
    frm.Bind(&blobSource, u"Pic"_s, u"Nm"_s, false, QString());
    ASSERT_EQ(frm.Mode(), TframDBImg::TMode::Blob);
    table.AfterScroll(table);
    EXPECT_EQ(settled(), TframDBImg::isNoFoto);

    gui.files.answer(picture("PNG"));
    frm.btLoadFoto->click();
    // LoadBlob reads back the stored bytes. The raw field keeps a padded, even-length copy.
    const QByteArray stored = LoadBlob(table.FieldByName(u"Pic"_s));
    EXPECT_TRUE(isJpeg(stored));
    EXPECT_EQ(table.FieldByName(u"Pic"_s).AsBytes().size() % 2, 0); // padded to even length
    EXPECT_EQ(settled(), -1);

    const QString target = db.dir() + u"/blob.jpg"_s;
    gui.files.answer(target);
    frm.btSave->click();
    EXPECT_EQ(readAll(target), stored);

    gui.boxes.answer(gui::Button::Yes);
    frm.btClearFoto->click();
    // Clearing sets the field to null.
    EXPECT_TRUE(table.FieldByName(u"Pic"_s).IsNull());
    EXPECT_EQ(settled(), TframDBImg::isNoFoto);
    // Unbinds before the local table goes out of scope, because the fixture's frame outlives it.
    frm.Unbind();
}

} // namespace
