// What the card shows is what is stored: a date typed and not yet confirmed (no Tab, no Enter) is written by
// every way of leaving the card, and a text that is no date stops the command that would have left it.
#include "controls/dblookupcombobox.h"
#include "controls/dbedit.h"
#include "controls/vemradateedit.h"
#include "core/itemrules.h"
#include "platform/base/oledate.h"
#include "scenariofixture.h"

#include <QCloseEvent>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

class PendingEdits : public ScenarioFixture
{
protected:
    void SetUp() override
    {
        ScenarioFixture::SetUp();
        logIn();
        Windows().Keep = [this](std::unique_ptr<QObject> window) { kept.push_back(std::move(window)); };
    }
    void TearDown() override
    {
        while (!kept.empty())
            kept.pop_back();
        ScenarioFixture::TearDown();
    }

    /// The ways a person leaves the open card without «Отмена».
    struct Way
    {
        const char *name;
        std::function<void(PendingEdits &)> leave;
        bool opensWindow; ///< the command shows a modal window when it goes ahead
    };
    static const std::vector<Way> &ways()
    {
        static const std::vector<Way> all = {
            {"the list's tab", [](PendingEdits &t) { t.clickMainTab(t.frm->tsLst); }, false},
            {"the cash desk's tab", [](PendingEdits &t) { t.clickMainTab(t.frm->tsCsh); }, false},
            {"the print button", [](PendingEdits &t) { click(t.frm->btPrn); }, true},
            {"the refresh button", [](PendingEdits &t) { click(t.frm->btRefresh); }, false},
            {"the settings button", [](PendingEdits &t) { click(t.frm->btCfg); }, true},
        };
        return all;
    }

    void clickMainTab(gui::TabPage *page)
    {
        QTabBar *bar = frm->pcMain->tabBar();
        click(bar, bar->tabRect(frm->pcMain->indexOf(page)).center());
    }

    /// Opens item `n`'s card and types `digits` over the start of its acceptance date, leaving it there.
    TvemraDBDateEdit *typeDate(const QString &n, const QString &digits)
    {
        openCard(n);
        TvemraDBDateEdit *e = frm->Card().dbeDocDt;
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, e->height() / 2));
        e->setCursorPosition(0);
        test::typeText(e, digits);
        return e;
    }

    QDate storedDate(const QString &n)
    {
        return oledate::toDate(stored(u"SELECT Dt FROM Dvc WHERE N = :pN"_s, {{u"pN"_s, n}}).realValue());
    }

    const QString n = u"25-0036"_s;
    std::vector<std::unique_ptr<QObject>> kept; ///< the print dialog and the settings, made when first used
};

} // namespace

TEST_F(PendingEdits, ATypedDateIsStoredByEveryWayOfLeavingTheCard)
{
    const int year = storedDate(n).year();
    int day = 10;
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        const QDate want(year, 1, ++day);
        typeDate(n, want.toString(u"ddMM"_s));
        const test::ModalAction closeIt([](QWidget *modal) { modal->close(); });
        way.leave(*this);
        EXPECT_EQ(closeIt.done(), way.opensWindow);
        EXPECT_EQ(storedDate(n), want);
        EXPECT_EQ(gui.boxes.texts(), QStringList());
        frm->pcMain->setActivePage(frm->tsLst); // the print dialog leaves the card open
    }

    // Closing the main window, the last save.
    const QDate want(year, 2, 1);
    typeDate(n, u"0102"_s);
    EXPECT_TRUE(frm->close());
    EXPECT_EQ(storedDate(n), want);
    EXPECT_EQ(gui.boxes.texts(), QStringList());
}

// A typed text that is no date: the box says so, the command does not go ahead (the card stays, nothing
// opens, nothing is read again), and once the blink ends the focus is in the date edit, as before.
TEST_F(PendingEdits, AnUnreadableDateStopsTheCommandAndTheFocusStaysInTheDate)
{
    const QDate before = storedDate(n);
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        TvemraDBDateEdit *e = typeDate(n, u"3102"_s);
        const int reads = dm.qrLst.FetchAllAndCount();
        const auto *list = dm.qrLst.GetBookmark().Record.lock().get();
        const test::ModalAction closeIt([](QWidget *modal) { modal->close(); });
        way.leave(*this);
        EXPECT_FALSE(closeIt.done()) << "a window opened";
        EXPECT_EQ(gui.boxes.texts(), QStringList{u"Неверная дата."_s});
        EXPECT_EQ(frm->pcMain->activePage(), frm->tsDtls);
        EXPECT_EQ(dm.qrLst.GetBookmark().Record.lock().get(), list) << "the list was read again";
        EXPECT_EQ(dm.qrLst.FetchAllAndCount(), reads);
        gui.clock.advance(1000);
        EXPECT_EQ(QApplication::focusWidget(), e);
        click(frm->Card().btDtlsCancel);
        ASSERT_EQ(frm->pcMain->activePage(), frm->tsLst);
        EXPECT_EQ(storedDate(n), before);
        gui.boxes.clear();
    }

    // Closing cannot be refused: the box names what is not saved.
    typeDate(n, u"3102"_s);
    EXPECT_TRUE(frm->close());
    EXPECT_EQ(gui.boxes.texts(),
              (QStringList{u"Неверная дата."_s, u"Не удалось сохранить изменения: карточка изделия № 25-0036."_s}));
    EXPECT_EQ(storedDate(n), before);
}

// After «Неверная дата.» the edit is disabled for its blink: the keys typed meanwhile reach no other field,
// and the focus is back in the date edit when the blink ends.
TEST_F(PendingEdits, KeysTypedWhileARefusedDateBlinksReachNoOtherField)
{
    TvemraDBDateEdit *e = typeDate(n, u"3102"_s);
    controls::DBEdit *number = frm->Card().dbeDocN;
    const QString shown = number->text();
    test::pressKey(e, Qt::Key_Return);
    ASSERT_EQ(gui.boxes.texts(), QStringList{u"Неверная дата."_s});
    ASSERT_TRUE(e->Blinking());
    for (const Qt::Key key : {Qt::Key_7, Qt::Key_3}) // as the keyboard sends them: to the focus
        QTest::keyClick(static_cast<QWidget *>(nullptr), key);
    EXPECT_EQ(number->text(), shown);
    EXPECT_NE(QApplication::focusWidget(), number);
    gui.clock.advance(1000);
    EXPECT_EQ(QApplication::focusWidget(), e);
    EXPECT_EQ(e->Date(), storedDate(n));
}

// The issue date cleared with «X» after a status was picked in its box: the status follows the date in the
// record, but nothing is stored until OK, so «Отмена» takes both back.
TEST_F(PendingEdits, ClearingTheIssueDateAfterAPickedStatusWaitsForOk)
{
    const QString item = u"25-0039"_s;
    const auto sts = [&] { return stored(u"SELECT LSts FROM Dvc WHERE N = :pN"_s, {{u"pN"_s, item}}).toInt64(); };
    const auto issued = [&] { return !stored(u"SELECT ODt FROM Dvc WHERE N = :pN"_s, {{u"pN"_s, item}}).isNull(); };
    openCard(item);
    TframCard &card = frm->Card();
    // Picked with the keys, the focus stays in the box, and «X» takes none: the box is still the active control when
    // the date is cleared, yet the change is not its pick.
    test::focusTo(card.lcbDocSts);
    const int wanted = card.lcbDocSts->findText(u"Выдан"_s);
    ASSERT_GE(wanted, 0);
    while (card.lcbDocSts->currentIndex() != wanted) {
        const int was = card.lcbDocSts->currentIndex();
        QTest::keyClick(card.lcbDocSts, was < wanted ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(card.lcbDocSts->currentIndex(), was) << "the box did not step to «Выдан»";
    }
    ASSERT_EQ(sts(), stsIssued) << "a status picked in its box is stored at once";
    ASSERT_TRUE(issued());
    ASSERT_EQ(QApplication::focusWidget(), card.lcbDocSts);
    click(card.btClearOutDt);
    ASSERT_EQ(QApplication::focusWidget(), card.lcbDocSts);
    EXPECT_TRUE(dm.qrLst.FieldByName(u"ODt"_s).IsNull());
    EXPECT_EQ(sts(), stsIssued);
    EXPECT_TRUE(issued());
    click(card.btDtlsCancel);
    EXPECT_EQ(sts(), stsIssued);
    EXPECT_TRUE(issued());
    openCard(item);
    EXPECT_EQ(frm->Card().lcbDocSts->currentText(), u"Выдан"_s);
}
