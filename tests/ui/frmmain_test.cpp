// The main window's list page: its filters, their stored state, its commands and the rights.
#include "ui/frmmain.h"

#include "controls/vemradateedit.h"
#include "controls/vemradblookupedit.h"
#include "controls/vemrarxdbgrid.h"
#include "core/settings.h"
#include "platform/gui/pagecontrol.h"
#include "support/fixturelist.h"
#include "support/widgettest.h"
#include "ui/themeicons.h"
#include "ui/windowregistry.h"
#include "appfixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test starts from the fixture database plus the rows that addFilterItems adds, and opens its
// own main window through open().
class FrmMainTest : public AppFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that the database exists before addFilterItems writes its
        // rows into it.
        AppFixture::SetUp();
        // ServiceAndPeriodFilters expects this returned id to be the service lookup's key when the
        // window opens.
        serv = addFilterItems(db);
    }

    /// The main window made as the start-up makes it: before the database opens.
    std::unique_ptr<TfrmMain> open()
    {
        // The window is made before OpenDB, as the start-up does. EXPECT_TRUE is used rather than
        // ASSERT_TRUE because gtest's ASSERT macros only work in functions that return void.
        auto frm = std::make_unique<TfrmMain>();
        EXPECT_TRUE(dm.OpenDB());
        frm->show();
        return frm;
    }

    // These are the receipt numbers of dm.qrLst's rows in list order, so they compare directly
    // against `all` and each case's `want`.
    QStringList shown() { return listedNumbers(dm.qrLst); }

    static QCheckBox *recTpBox(TfrmMain &frm, int id)
    {
        return test::findByName<QCheckBox>(&frm, kRecTpBoxPrefix + QString::number(id));
    }
    // There is one character per box, in RecTpBoxes order: 'x' for ticked, '.' for not. For
    // example, "..xx" means only types 3 and 4 are ticked.
    static QString ticks(TfrmMain &frm)
    {
        QString text;
        for (const QCheckBox *box : frm.RecTpBoxes())
            text += box->isChecked() ? u'x' : u'.';
        return text;
    }

    // This is the service id from SetUp.
    int serv = 0;
    // These are the four fixture receipts in the order the unfiltered list shows them, newest
    // first.
    const QStringList all = {u"25-0004"_s, u"25-0003"_s, u"25-0002"_s, u"25-0001"_s};
};

} // namespace

// Each case chooses a search column from the menu. Typing alone leaves the list unchanged; Return
// applies the filter and locks the edit, and Escape unlocks it and shows every receipt again.
TEST_F(FrmMainTest, SearchColumnFilterLocksTheEditAndEscapeSwitchesItOff)
{
    auto frm = open();
    auto *ed = test::findByName<QLineEdit>(frm.get(), u"edLstFltr"_s);
    auto *lb = test::findByName<QLabel>(frm.get(), u"lbLstFltr"_s);
    EXPECT_EQ(lb->text(), u"Фильтр по <Клиент>"_s);

    struct Case
    {
        const char *name;
        int item;
        QString caption;
        QString text;
        QStringList want;
    };
    const Case cases[] = {
        {"client, any letter case", 1, u"Клиент"_s, u"петр"_s, {u"25-0002"_s}},
        {"telephone", 2, u"Телефон"_s, u"111"_s, {u"25-0001"_s}},
        {"receipt number", 3, u"№ квитанции"_s, u"0003"_s, {u"25-0003"_s}},
        {"UIN", 4, u"УИН"_s, u"0002"_s, {u"25-0004"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::findByName<QAction>(frm.get(), u"miLstFltr%1"_s.arg(c.item))->trigger();
        EXPECT_EQ(lb->text(), u"Фильтр по <%1>"_s.arg(c.caption));
        test::focusTo(ed);
        // selectAll makes the typed text replace what the previous case left in the edit.
        ed->selectAll();
        test::typeText(ed, c.text);
        EXPECT_EQ(shown(), all); // typing alone does not filter
        test::pressKey(ed, Qt::Key_Return);
        // While the filter is applied, the edit is read-only, its label is disabled and its font
        // is bold.
        EXPECT_TRUE(ed->isReadOnly());
        EXPECT_FALSE(lb->isEnabled());
        EXPECT_TRUE(ed->font().bold());
        EXPECT_EQ(shown(), c.want);
        test::pressKey(ed, Qt::Key_Escape);
        EXPECT_FALSE(ed->isReadOnly());
        EXPECT_EQ(shown(), all);
        // After Escape the client parameter is back to "%", which SQL LIKE matches against any
        // text. This holds for every column, not only the client one.
        EXPECT_EQ(dm.qrLst.ParamByName(u"pClntNm"_s).AsString(), u"%"_s);
    }
}

TEST_F(FrmMainTest, ServiceAndPeriodFilters)
{
    auto frm = open();
    auto *servBox = test::findByName<QCheckBox>(frm.get(), u"cbLstFltrServ"_s);
    auto *servList = test::findByName<TvemraDBLookupEdit>(frm.get(), u"lcbLstFltrServ"_s);
    EXPECT_EQ(servList->KeyValue().toInt(), serv); // the first service once the services are read
    EXPECT_EQ(servList->Text(), u"Ремонт"_s);
    servBox->click();
    EXPECT_EQ(shown(), QStringList{u"25-0001"_s});
    // The lookup is disabled while the service filter is on, so the chosen service cannot change
    // under an applied filter.
    EXPECT_FALSE(servList->isEnabled());
    servBox->click();
    servList->SetKeyValue(QVariant()); // no service chosen: the filter finds nothing
    servBox->click();
    EXPECT_EQ(shown(), QStringList());
    servBox->click();
    EXPECT_EQ(shown(), all);

    test::findByName<TvemraDateEdit>(frm.get(), u"deLstFltrPrdFDt"_s)->SetDate(QDate(2025, 3, 10));
    test::findByName<TvemraDateEdit>(frm.get(), u"deLstFltrPrdLDt"_s)->SetDate(QDate(2025, 3, 20));
    auto *prd = test::findByName<QCheckBox>(frm.get(), u"cbLstFltrPrd"_s);
    // Ticking the period box filters to the fixture receipts dated within 10–20 March 2025.
    prd->click();
    EXPECT_EQ(shown(), (QStringList{u"25-0003"_s, u"25-0002"_s}));
    // An applied period locks its date edits as read-only.
    EXPECT_TRUE(test::findByName<TvemraDateEdit>(frm.get(), u"deLstFltrPrdFDt"_s)->isReadOnly());
    prd->click();
    EXPECT_EQ(shown(), all);
}

TEST_F(FrmMainTest, RecordTypeBoxesInOneTypeAndSeveralTypesMode)
{
    auto frm = open();
    // With no stored section, every type is ticked and several types may be chosen at once.
    EXPECT_EQ(ticks(*frm), u"xxxx"_s);
    EXPECT_TRUE(frm->RecTpFltrMulti());
    EXPECT_EQ(recTpBox(*frm, 1)->text(), u"Квитанция "_s);

    recTpBox(*frm, 1)->click();
    recTpBox(*frm, 2)->click();
    EXPECT_EQ(ticks(*frm), u"..xx"_s);
    // Unticking types 1 and 2 rewrites the record-type line of qrLst's SQL to list the two
    // remaining types.
    EXPECT_EQ(dm.qrLst.SQL[kLstRecTpLine], u"AND (RecTp In (3,4))"_s);
    EXPECT_EQ(shown(), QStringList{u"25-0004"_s});
    recTpBox(*frm, 3)->click();
    recTpBox(*frm, 4)->click(); // the last one: every type comes back
    EXPECT_EQ(ticks(*frm), u"xxxx"_s);
    EXPECT_EQ(shown(), all);

    auto *mode = test::findByName<QToolButton>(frm.get(), u"tbtLstRecTpFltrMultiSelect"_s);
    // Switching to one-type mode keeps only the first box ticked.
    mode->click();
    EXPECT_FALSE(frm->RecTpFltrMulti());
    EXPECT_EQ(ticks(*frm), u"x..."_s);
    EXPECT_EQ(shown(), (QStringList{u"25-0002"_s, u"25-0001"_s}));
    recTpBox(*frm, 1)->click(); // the only ticked type stays ticked
    EXPECT_EQ(ticks(*frm), u"x..."_s);
    // In one-type mode, clicking another box moves the single tick to it.
    recTpBox(*frm, 2)->click();
    EXPECT_EQ(ticks(*frm), u".x.."_s);
    EXPECT_EQ(shown(), QStringList{u"25-0003"_s});

    frm.reset(); // the filter is stored when the window goes
    // Each default here is the opposite of the value expected, so a key that was not written fails
    // the check.
    EXPECT_FALSE(LocalIni().readBool(u"LstRecTpFltr"_s, u"cbLstRecTpFltr_1"_s, true));
    EXPECT_TRUE(LocalIni().readBool(u"LstRecTpFltr"_s, u"cbLstRecTpFltr_2"_s, false));
    EXPECT_FALSE(LocalIni().readBool(u"LstRecTpFltr"_s, u"MultiSelect"_s, true));
    // The database is closed so that the next open() opens it again, as at start-up.
    dm.CloseDB();
    frm = open();
    EXPECT_EQ(ticks(*frm), u".x.."_s);
    EXPECT_FALSE(frm->RecTpFltrMulti());
    EXPECT_EQ(shown(), QStringList{u"25-0003"_s});
}

TEST_F(FrmMainTest, StoredSectionWithEveryTypeOffShowsAllUntilABoxIsClicked)
{
    for (int id = 1; id <= 4; ++id)
        LocalIni().writeBool(u"LstRecTpFltr"_s, kRecTpBoxPrefix + QString::number(id), false);
    auto frm = open();
    EXPECT_EQ(ticks(*frm), u"...."_s);
    // A stored section with every box unticked adds no record-type condition, so all receipts
    // show.
    EXPECT_TRUE(dm.qrLst.SQL[kLstRecTpLine].isEmpty());
    EXPECT_EQ(shown(), all);
    recTpBox(*frm, 2)->click();
    EXPECT_EQ(ticks(*frm), u".x.."_s);
    EXPECT_EQ(shown(), QStringList{u"25-0003"_s});

    frm.reset();
    LocalIni().eraseSection(u"LstRecTpFltr"_s);
    for (int id = 1; id <= 3; ++id) // the fourth key is missing: its box stays ticked
        LocalIni().writeBool(u"LstRecTpFltr"_s, kRecTpBoxPrefix + QString::number(id), false);
    LocalIni().writeBool(u"LstRecTpFltr"_s, u"MultiSelect"_s, false);
    dm.CloseDB();
    frm = open();
    // The box whose key is missing reads as ticked, and the stored MultiSelect=false still
    // applies.
    EXPECT_EQ(ticks(*frm), u"...x"_s);
    EXPECT_FALSE(frm->RecTpFltrMulti());
}

TEST_F(FrmMainTest, AddDeleteAndRights)
{
    auto frm = open();
    // The clock is set to 14:30 so the check on the new line's date shows the time of day dropped:
    // it becomes midnight.
    gui.clock.setNow(QDateTime(QDate(2025, 5, 6), QTime(14, 30)));
    auto *del = test::findByName<QToolButton>(frm.get(), u"tbLstDel"_s);
    ASSERT_TRUE(dm.qrLst.Locate(u"N"_s, u"25-0002"_s));
    // Answering No leaves all four receipts in the list.
    gui.boxes.answer(gui::Button::No);
    del->click();
    EXPECT_EQ(shown(), all);
    EXPECT_EQ(gui.boxes.shown().back().text, u"Удалить строку?"_s);
    gui.boxes.answer(gui::Button::Yes);
    del->click();
    EXPECT_EQ(shown(), (QStringList{u"25-0004"_s, u"25-0003"_s, u"25-0001"_s}));

    test::findByName<QToolButton>(frm.get(), u"tbLstAdd"_s)->click();
    EXPECT_EQ(dm.qrLst.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(dm.qrLst.FieldByName(u"LSts"_s).AsInteger(), 1);
    EXPECT_EQ(dm.qrLst.FieldByName(u"Dt"_s).AsDateTime(), QDateTime(QDate(2025, 5, 6), QTime(0, 0)));
    // Adding a line switches the window to the details page.
    EXPECT_EQ(frm->pcMain->activePage(), frm->tsDtls);
    // The insert is cancelled so that the rights cases run with the list in browse state.
    dm.CancelIfEdit(dm.qrLst);

    struct Case
    {
        const char *name;
        QString hex;
        bool users;
        bool del;
    };
    // The rights come from a hex string. "01" enables both the users menu and delete; "02"
    // disables both; "00" disables the users menu but leaves delete enabled.
    const Case cases[] = {{"users right", u"01"_s, true, true},
                          {"no receipt deleting", u"02"_s, false, false},
                          {"nothing", u"00"_s, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser().Rights.FromHex(c.hex);
        // Widgets follow the new rights only once ApplyUsrPrm runs.
        frm->ApplyUsrPrm();
        EXPECT_EQ(frm->miUsers->isEnabled(), c.users);
        EXPECT_EQ(del->isEnabled(), c.del);
    }
}

TEST_F(FrmMainTest, UpdateAvailablePictureFollowsTheFlag)
{
    auto frm = open();
    auto *img = test::findByName<QLabel>(frm.get(), u"imgUpdAvl"_s);
    EXPECT_FALSE(img->isVisible());
    // The expected picture is the 24×24 theme icon, compared with the label's pixmap pixel for
    // pixel.
    const QImage picture = themeIcon(themeicons::kUpdateAvailable).pixmap(24, 24).toImage();
    // A second round checks that showing the picture again after hiding it gives the same image.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        frm->ShowUpdAvl(true);
        EXPECT_TRUE(img->isVisible());
        EXPECT_EQ(img->pixmap().toImage(), picture);
        frm->ShowUpdAvl(false);
        EXPECT_FALSE(img->isVisible());
    }
}

TEST_F(FrmMainTest, ListThatCannotBeReopenedEndsTheProgramAtTheNextActivation)
{
    auto frm = open();
    // Without the Dvc table, reopening the list for the period filter fails.
    db.exec(u"DROP TABLE Dvc"_s);
    test::findByName<QCheckBox>(frm.get(), u"cbLstFltrPrd"_s)->click();
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error);
    EXPECT_FALSE(dm.qrLst.Active());
    // The failure shows one error box and closes the list, but the program has not ended yet.
    EXPECT_TRUE(exitCodes.empty());
    QEvent activate(QEvent::WindowActivate);
    // The activation is sent straight to the window, and it is this event that records exit code
    // 1.
    QApplication::sendEvent(frm.get(), &activate);
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

TEST_F(FrmMainTest, ReferenceBookMenuOpensTheBooksWithTheUsersRights)
{
    Windows() = TWindowRegistry();
    // The scope guard empties the registry again when the test ends, even after a failed
    // assertion.
    const auto reset = qScopeGuard([] { Windows() = TWindowRegistry(); });
    {
        auto frm = open();
        EXPECT_FALSE(frm->miClnt->isEnabled()); // no reference-book window registered
    }
    dm.CloseDB();
    RegisterWindows(Windows());
    // The returned object is held for the rest of the test and deleted when it ends.
    const std::unique_ptr<QObject> hdBk = Windows().HdBk();
    auto frm = open();
    ASSERT_TRUE(frm->miClnt->isEnabled());
    CurrentUser().Rights.FromHex(u"08"_s); // deleting clients is forbidden
    QString caption;
    bool canDelete = true;
    // The action records the modal's title and whether its delete button is enabled, then closes
    // the modal so that trigger() returns.
    const test::ModalAction act([&](QWidget *modal) {
        caption = modal->windowTitle();
        canDelete = test::findByName<QToolButton>(modal, u"btDel"_s)->isEnabled();
        modal->close();
    });
    frm->miClnt->trigger();
    EXPECT_EQ(caption, u"Справочник: <Клиенты>"_s);
    EXPECT_FALSE(canDelete);
}

// «[» (the Russian «х» key) is an ordinary character of the search text; «%» and «_» stay wildcards. No text
// leaves the list closed for the next click to end the program.
TEST_F(FrmMainTest, SearchTextMatchesABracketLiterallyAndKeepsItsWildcards)
{
    // This receipt's client name contains square brackets, so the cases can match a bracket
    // literally.
    db.item({.recTp = rtRcpt, .dt = QDate(2025, 4, 5), .n = u"25-0005"_s, .clntNm = u"ООО [Альфа]"_s});
    auto frm = open();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    auto *ed = test::findByName<QLineEdit>(frm.get(), u"edLstFltr"_s);
    struct Case
    {
        QString text;
        QStringList want;
    };
    // "[x" finds nothing. "%" in "ив%50" matches any run of characters, and "_" in "п_трова"
    // matches exactly one character.
    const Case cases[] = {
        {u"[а"_s, {u"25-0005"_s}},    {u"[альфа]"_s, {u"25-0005"_s}}, {u"["_s, {u"25-0005"_s}}, {u"[x"_s, {}},
        {u"ив%50"_s, {u"25-0001"_s}}, {u"п_трова"_s, {u"25-0002"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QTest::mouseClick(ed, Qt::LeftButton);
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        // The trailing newline acts as Return and applies the filter.
        test::typeText(ed, c.text + u"\n"_s);
        EXPECT_EQ(shown(), c.want);
        // Clicking the grid and then activating the window would end the program if this case had
        // left the list closed.
        QTest::mouseClick(frm->dbgLst->viewport(), Qt::LeftButton);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(frm.get(), &activate);
        QTest::mouseClick(ed, Qt::LeftButton);
        // Escape switches the filter off before the next case types its text.
        test::pressKey(ed, Qt::Key_Escape);
    }
    EXPECT_EQ(gui.boxes.texts(), QStringList());
    // No exit code was recorded, so no search text left the list closed.
    EXPECT_TRUE(exitCodes.empty());
}
