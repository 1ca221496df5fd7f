#include "platform/report/designer.h"
#include "rdmfixture.h"

#include "platform/base/dberror.h"
#include "support/widgettest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

class DesignerTest : public RdmFixture
{
protected:
    void SetUp() override
    {
        RdmFixture::SetUp();
        installDM(&dm);
        SetRDM(rdm.get());
    }
    void TearDown() override
    {
        SetRDM(nullptr);
        installDM(nullptr);
        RdmFixture::TearDown();
    }
};

TEST_F(DesignerTest, EditsBlk1WithTheMouseAndTheKeyboardAndTheSavedTemplatePrepares)
{
    const int dvc = db.item(ItemRow{.n = u"55"_s, .clntNm = u"Орлова"_s, .oDt = QDate(2025, 3, 5)});
    ASSERT_TRUE(dm.OpenDB());
    ASSERT_TRUE(dm.qrLst.Locate(u"DvcID"_s, dvc));
    const QString path = TRDM::TemplatePath(1);

    report::TfrDesigner d;
    d.OnCheck = [&](const QString &file, const report::TfrTemplate &t) { return rdm->CheckTemplate(file, t); };
    d.LoadFromFile(path);
    d.show();
    auto *memo = static_cast<report::TfrMemoView *>(d.Template().FindObject(u"mClnt"_s));
    ASSERT_NE(memo, nullptr);
    const QRectF before = memo->Rect;
    const QString textBefore = memo->Text;
    const double k = d.dvPage->pxPerMm();

    // Move: press inside, drag 20 mm right and 2 mm down.
    QRect r = d.dvPage->objectRect(memo);
    QTest::mousePress(d.dvPage, Qt::LeftButton, {}, r.center());
    QTest::mouseMove(d.dvPage, r.center() + QPoint(qRound(10 * k), qRound(1 * k)));
    QTest::mouseMove(d.dvPage, r.center() + QPoint(qRound(20 * k), qRound(2 * k)));
    QTest::mouseRelease(d.dvPage, Qt::LeftButton, {}, r.center() + QPoint(qRound(20 * k), qRound(2 * k)));
    EXPECT_EQ(d.Selected(), memo);
    EXPECT_NEAR(memo->Rect.x(), before.x() + 20, 0.26);
    EXPECT_NEAR(memo->Rect.y(), before.y() + 2, 0.26);

    // Resize by the bottom right handle: 10 mm narrower, 3 mm taller.
    r = d.dvPage->objectRect(memo);
    QTest::mousePress(d.dvPage, Qt::LeftButton, {}, r.bottomRight());
    QTest::mouseMove(d.dvPage, r.bottomRight() - QPoint(qRound(5 * k), 0));
    QTest::mouseMove(d.dvPage, r.bottomRight() + QPoint(-qRound(10 * k), qRound(3 * k)));
    QTest::mouseRelease(d.dvPage, Qt::LeftButton, {}, r.bottomRight() + QPoint(-qRound(10 * k), qRound(3 * k)));
    EXPECT_NEAR(memo->Rect.width(), before.width() - 10, 0.26);
    EXPECT_NEAR(memo->Rect.height(), before.height() + 3, 0.26);
    EXPECT_NEAR(memo->Rect.x(), before.x() + 20, 0.26);

    // Type a new text in the property panel, take it back with undo, type again.
    const auto type = [&](const QString &text) {
        test::focusTo(d.edText);
        QTest::keyClick(d.edText, Qt::Key_A, Qt::ControlModifier);
        test::typeText(d.edText, text);
    };
    type(u"Клиент: [qrRpt1_4.\"ClntNm\"]!"_s);
    EXPECT_EQ(memo->Text, u"Клиент: [qrRpt1_4.\"ClntNm\"]!");
    test::clickButton(&d, u"Отменить"_s);
    memo = static_cast<report::TfrMemoView *>(d.Template().FindObject(u"mClnt"_s));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text, textBefore);                          // the typing was one step
    EXPECT_NEAR(memo->Rect.width(), before.width() - 10, 0.26); // the resize stays
    ASSERT_EQ(d.Selected(), memo);
    type(u"Клиент: [qrRpt1_4.\"ClntNm\"]!"_s);

    test::clickButton(&d, u"Проверить"_s);
    EXPECT_EQ(d.lbStatus->text(), u"Ошибок нет. Страниц: 2");
    test::clickButton(&d, u"Сохранить"_s);
    EXPECT_FALSE(d.Modified());
    EXPECT_TRUE(QFile::exists(path + u".bak"_s));

    rdm->ShowRpt(cnd(riRpt1, dvc));
    EXPECT_EQ(itemTexts(u"mClnt"_s), QStringList{u"Клиент: Орлова!"_s});
}

TEST_F(DesignerTest, CheckNamesWhatTheTemplateGetsWrong)
{
    ASSERT_TRUE(dm.OpenDB());
    report::TfrDesigner d;
    d.OnCheck = [&](const QString &file, const report::TfrTemplate &t) { return rdm->CheckTemplate(file, t); };
    d.LoadFromFile(TRDM::TemplatePath(3));
    ASSERT_TRUE(d.SelectByName(u"mCnt"_s));
    static_cast<report::TfrMemoView *>(d.Selected())->Text = u"[frDBDS.\"Cnnt\"]"_s;
    test::clickButton(&d, u"Проверить"_s);
    EXPECT_TRUE(d.lbStatus->text().contains(u"frDBDS.Cnnt"_s)) << d.lbStatus->text().toStdString();
    EXPECT_EQ(gui.boxes.texts().size(), 1);
    // The check leaves the data module as it found it.
    EXPECT_EQ(rdm->lrp.PageCount(), 0);
    EXPECT_EQ(rdm->frDBDS.DataSet, nullptr);
    EXPECT_TRUE(shown.isEmpty());
}

// «Проверить» reports a fault as the print dialog's run of the same file does: file, line and object; a
// file of no report is named as itself, not as some report.
TEST_F(DesignerTest, CheckNamesTheFileAndLineAsTheReportRunDoes)
{
    ASSERT_TRUE(dm.OpenDB());
    const QDir dir(db.dir());
    QFile good(dir.filePath(u"blk3.lrf"_s));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bad = good.readAll().replace("[frDBDS.\"Cnt\"]", "[frDBDS.\"Cnnt\"]");
    good.close();
    for (const QString &name : {u"blk3.lrf"_s, u"mine.lrf"_s}) {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bad);
    }
    QString runText;
    try {
        rdm->ShowRpt(cnd(riRpt3));
        ADD_FAILURE() << "the broken template prepared";
    } catch (const dbc::DbError &e) {
        runText = e.message();
    }
    ASSERT_TRUE(runText.contains(u"шаблон «blk3.lrf», строка 14, объект «mCnt»"_s)) << runText.toStdString();

    const auto check = [&](const QString &name) {
        gui.boxes.clear();
        report::TfrDesigner d;
        d.OnCheck = [&](const QString &file, const report::TfrTemplate &t) { return rdm->CheckTemplate(file, t); };
        d.LoadFromFile(dir.filePath(name));
        test::clickButton(&d, u"Проверить"_s);
        return gui.boxes.texts().value(0);
    };
    EXPECT_EQ(check(u"blk3.lrf"_s), runText);
    const QString own = check(u"mine.lrf"_s);
    // Nothing is bound to a template of no report: its band's data set is the fault found.
    EXPECT_TRUE(own.startsWith(u"Шаблон «mine.lrf», полоса «Rpt3Data»: "_s)) << own.toStdString();
    EXPECT_FALSE(own.contains(u"Квитанция"_s)) << own.toStdString();
}

// The designer's own size is larger than a small screen: it opens shrunk into the screen, every edge reachable.
TEST_F(DesignerTest, OpensWithinTheScreen)
{
    report::TfrDesigner d;
    const QRect area = d.screen()->availableGeometry();
    ASSERT_TRUE(area.width() < 1250 || area.height() < 860) << "the test screen holds the designer whole";
    EXPECT_LE(d.width(), area.width());
    EXPECT_LE(d.height(), area.height());
    EXPECT_TRUE(area.contains(d.pos())) << d.pos().x() << "," << d.pos().y();
}
