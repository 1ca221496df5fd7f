// The main road beyond the card, on the demo database with keys and clicks only: a cash-desk line typed,
// a group document given a receipt, the list searched with «[» and with «%».
#include "controls/dbedit.h"
#include "controls/vemradbgrid.h"
#include "controls/vemrarxdbgrid.h"
#include "core/rectypes.h"
#include "platform/gui/pagecontrol.h"
#include "support/fixturelist.h"
#include "ui/frmfindprt.h"
#include "ui/windowregistry.h"
#include "scenariofixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Clicks the main window's tab showing `caption`.
void clickPage(TfrmMain &frm, const QString &caption)
{
    // The tab is found by its shown caption and clicked at the centre of its rectangle, so the
    // page changes through the tab bar as it would for a mouse, and processEvents lets that change
    // happen before the caller checks the page.
    QTabBar *bar = frm.pcMain->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QApplication::processEvents();
            return;
        }
    }
    // Reached only when no tab's text equals `caption`; ADD_FAILURE is non-fatal, so the caller
    // goes on and its own assertion about the page reports what follows.
    ADD_FAILURE() << "no tab " << caption.toStdString();
}

/// Keys as the keyboard sends them: each to the widget holding the focus.
void keys(const QString &text)
{
    // The focus widget is fetched again for each character because a key may move the focus, as a
    // grid does when its first key opens an in-place editor, and the later characters must reach
    // the new widget.
    for (const QChar ch : text) {
        QWidget *target = QApplication::focusWidget();
        // ASSERT_NE in a void function returns from keys only; the enclosing step then sees the
        // failure and reports it under its own name.
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        test::typeText(target, QString(ch));
    }
}

// One key with optional modifiers to the focus widget, as keys sends its characters, for example
// Ctrl+A to select an editor's whole text before typing over it.
void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
{
    QWidget *target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, k, mods);
}

} // namespace

TEST_F(Scenario, ANewCashDeskLineIsTypedAndStored)
{
    logIn();
    // The count and the sum are taken before the scenario, so the checks below compare differences
    // and hold whatever lines the demo data already has.
    const qint64 lines = stored(u"SELECT Count(*) FROM Csh"_s).toInt64();
    // The sum is compared later with a 0.005 tolerance: a total of 1000 before must read back
    // between 1554.995 and 1555.005.
    const double total = stored(u"SELECT Sum(Amt) FROM Csh"_s).toString().toDouble();
    ASSERT_TRUE(step("the cash desk opened", [&] {
        clickPage(*frm, u"Касса"_s);
        ASSERT_TRUE(dm.qrCshAll.Active());
    }));
    ASSERT_TRUE(step("«Новая строка» clicked and the amount typed", [&] {
        click(frm->btAddCshAll);
        // The add button is expected to leave the focus on the amount's editor, so these keys fill
        // the amount and the dataset is in insert state.
        keys(u"555"_s);
        EXPECT_EQ(dm.qrCshAll.State(), dataset::TDataSetState::dsInsert);
    }));
    ASSERT_TRUE(step("a note typed after Tab, Enter", [&] {
        // Tab moves the focus to the next editor, and Return after the note posts the row, so the
        // dataset must be back in browse state.
        key(Qt::Key_Tab);
        keys(u"аванс"_s);
        key(Qt::Key_Return);
        EXPECT_EQ(dm.qrCshAll.State(), dataset::TDataSetState::dsBrowse);
    }));
    ASSERT_TRUE(step("stored as typed, no other line changed", [&] {
        EXPECT_EQ(stored(u"SELECT Count(*) FROM Csh"_s).toInt64(), lines + 1);
        EXPECT_NEAR(stored(u"SELECT Sum(Amt) FROM Csh"_s).toString().toDouble(), total + 555, 0.005);
        // The row is found by Amt = 555, so these two checks take the typed line to be the only
        // one with that amount.
        EXPECT_EQ(stored(u"SELECT Nts FROM Csh WHERE Amt = 555"_s).toString(), u"аванс"_s);
        EXPECT_TRUE(stored(u"SELECT Dvc FROM Csh WHERE Amt = 555"_s).isEmptyOrNull());
        // An empty list of box texts means no message box was shown while the line was typed and
        // stored.
        EXPECT_EQ(gui.boxes.texts(), QStringList());
    }));
    ASSERT_TRUE(step("shown again after the list", [&] {
        // Leaving the page and coming back makes the check run on the cash desk as shown again,
        // not on the page the line was typed into.
        clickPage(*frm, u"Список изделий"_s);
        clickPage(*frm, u"Касса"_s);
        ASSERT_TRUE(dm.qrCshAll.Locate(u"Amt"_s, 555));
        // A line with an empty item reference is expected to show «-» in its calculated link
        // field.
        EXPECT_EQ(dm.qrCshAll.FieldByName(u"clcLnk"_s).AsString(), u"-"_s);
    }));
}

TEST_F(Scenario, AGroupDocumentGetsAReceiptThatIsIssuedByIt)
{
    logIn();
    // 25-0005: a receipt in status 1 (accepted), not yet in a document.
    const QString rcpt = stored(u"SELECT DvcID FROM Dvc WHERE N = '25-0005'"_s).toString();
    // Precondition: the receipt starts as accepted, so the issued status checked at the end can
    // only come from adding it to the document.
    ASSERT_EQ(stored(u"SELECT LSts FROM Dvc WHERE DvcID = "_s + rcpt).toInt64(), stsAccepted);
    const qint64 docs = stored(u"SELECT Count(*) FROM GrpDoc"_s).toInt64();
    ASSERT_TRUE(step("the documents page opened", [&] {
        clickPage(*frm, u"Документы"_s);
        ASSERT_TRUE(dm.qrGrpDoc.Active());
    }));
    ASSERT_TRUE(step("a new document", [&] {
        click(frm->btAddDoc);
        gui.clock.advance(500);
        EXPECT_EQ(stored(u"SELECT Count(*) FROM GrpDoc"_s).toInt64(), docs + 1);
        // A new document's number editor shows its own id; the last step checks that the stored
        // number equals the id as well.
        EXPECT_EQ(frm->edDocsDtls_N->text(), dm.qrGrpDoc.FieldByName(u"GrpDocID"_s).AsString());
    }));
    ASSERT_TRUE(step("the receipt found and added", [&] {
        // The action is set up before the click because the search dialog is modal: its callback
        // runs while click still waits for the dialog to close.
        test::ModalAction act([&](QWidget *modal) {
            auto *dlg = dynamic_cast<TfrmFindPrt *>(modal);
            ASSERT_NE(dlg, nullptr);
            // The article filter is off; the receipt is picked in the grid.
            const int row = [&] {
                // Dataset records are counted from 1 and grid rows from 0, hence r - 1: a receipt
                // at the third record is grid row 2.
                for (int r = 1; r <= dm.qrFindPrt.FetchAllAndCount(); ++r) {
                    const dataset::TDataSet::TRecordScope at(dm.qrFindPrt, r);
                    if (dm.qrFindPrt.FieldByName(u"DvcID"_s).AsString() == rcpt)
                        return r - 1;
                }
                return -1;
            }();
            ASSERT_GE(row, 0) << "the receipt is not offered";
            const QModelIndex at = dlg->dbg->model()->index(row, 1);
            dlg->dbg->scrollTo(at);
            QTest::mouseClick(dlg->dbg->viewport(), Qt::LeftButton, {}, dlg->dbg->visualRect(at).center());
            QTest::mouseClick(dlg->btOK, Qt::LeftButton);
        });
        click(frm->btAddDocRec);
        // done() confirms the dialog opened and the action ran, not just that the click returned.
        EXPECT_TRUE(act.done());
    }));
    ASSERT_TRUE(step("the document holds the receipt, which is issued", [&] {
        const QString doc = dm.qrGrpDoc.FieldByName(u"GrpDocID"_s).AsString();
        EXPECT_EQ(stored(u"SELECT Count(*) FROM GrpDocRec WHERE GrpDocID = "_s + doc).toInt64(), 1);
        EXPECT_EQ(stored(u"SELECT DocID FROM GrpDocRec WHERE GrpDocID = "_s + doc).toString(), rcpt);
        EXPECT_EQ(stored(u"SELECT LSts FROM Dvc WHERE DvcID = "_s + rcpt).toInt64(), stsIssued);
        EXPECT_FALSE(stored(u"SELECT ODt FROM Dvc WHERE DvcID = "_s + rcpt).isEmptyOrNull());
        EXPECT_EQ(stored(u"SELECT N FROM GrpDoc WHERE GrpDocID = "_s + doc).toString(), doc);
        EXPECT_EQ(gui.boxes.texts(), QStringList());
    }));
}

TEST_F(Scenario, TheListIsSearchedWithABracketAndWithAWildcard)
{
    logIn();
    const QStringList all = listedNumbers(dm.qrLst);
    auto *ed = test::findByName<QLineEdit>(frm.get(), u"edLstFltr"_s);
    // A click focuses the filter, Ctrl+A selects any earlier filter text so the new text replaces
    // it, and Return applies the search.
    const auto search = [&](const QString &text) {
        click(ed);
        key(Qt::Key_A, Qt::ControlModifier);
        keys(text);
        key(Qt::Key_Return);
    };
    // Escape in the filter is expected to clear the search and bring back the whole list, compared
    // with the snapshot taken after login.
    const auto searchOff = [&] {
        click(ed);
        key(Qt::Key_Escape);
    };
    ASSERT_TRUE(step("«[» is an ordinary character: nothing matches and the list stays open", [&] {
        // With «[» taken literally, "[а" matches nothing: the list must be empty and no message
        // box may appear.
        search(u"[а"_s);
        EXPECT_EQ(listedNumbers(dm.qrLst), QStringList());
        EXPECT_EQ(gui.boxes.texts(), QStringList());
    }));
    ASSERT_TRUE(step("the next click does not end the program", [&] {
        // A click on the list and a window activation sent to the main window after the empty
        // result must leave the program running, and the full list must come back.
        click(frm->dbgLst->viewport());
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(frm.get(), &activate);
        searchOff();
        EXPECT_EQ(listedNumbers(dm.qrLst), all);
    }));
    ASSERT_TRUE(step("«%» stands for any run of characters", [&] {
        // "Иванов Сергей Петрович" and "Петрова Анна Викторовна": "ов%вич" takes the first only.
        search(u"ов%вич"_s);
        const QStringList found = listedNumbers(dm.qrLst);
        EXPECT_FALSE(found.isEmpty());
        for (const QString &n : found) {
            const QString nm = stored(u"SELECT ClntNm FROM Dvc WHERE N = :pN"_s, {{u"pN"_s, n}}).toString();
            // The check mirrors «%»: "вич" must come after "ов"; in "Иванов Сергей Петрович" "ов"
            // is at index 4 and the last "вич" well after it.
            EXPECT_TRUE(nm.contains(u"вич"_s) && nm.indexOf(u"ов"_s) < nm.lastIndexOf(u"вич"_s)) << n.toStdString();
        }
        EXPECT_FALSE(found.contains(u"25-0002"_s)); // Петрова Анна Викторовна
        searchOff();
        EXPECT_EQ(listedNumbers(dm.qrLst), all);
    }));
}
