// The main road worked as a person works it, on the real main window over the demo database: every step
// is a click or a key, and what each step stored is read back from the database.
#include "controls/dbedit.h"
#include "controls/dblookupcombobox.h"
#include "controls/vemradateedit.h"
#include "controls/vemradbgrid.h"
#include "core/itemrules.h"
#include "platform/base/oledate.h"
#include "ui/frmfindprt.h"
#include "scenariofixture.h"
#include "support/qtwarnings.h"

using namespace Qt::Literals::StringLiterals;

TEST_F(Scenario, NewReceiptWithEveryKindOfLineStoredAndShownAgain)
{
    TframCard *card = nullptr;
    const QDate today(2025, 6, 10); // the fixture's clock
    // step returns false when its body failed, and the test returns at once, so later steps never
    // run against the state a failed step left; card stays null if login failed.
    if (!step("log in", [&] {
            logIn();
            card = &frm->Card();
        }))
        return;
    if (!step("a new receipt", [&] {
            // A new record opens the card page with the receipt type and the fixture clock's date
            // already filled.
            click(frm->tbLstAdd);
            ASSERT_EQ(frm->pcMain->activePage(), frm->tsDtls);
            EXPECT_EQ(card->lcbRecTp->currentText(), u"Квитанция"_s);
            EXPECT_EQ(card->dbeDocDt->Date(), today);
        }))
        return;
    if (!step("the client picked in the lookup", [&] {
            // Only the surname is typed; the lookup fills the full name and the phone from the
            // client's record.
            pickInLookup(card->dbleClntNm, u"Петрова"_s);
            EXPECT_EQ(card->dbleClntNm->Text(), u"Петрова Анна Викторовна"_s);
            EXPECT_EQ(card->dbleClntTel->Text(), u"+7 912 345-67-02"_s);
        }))
        return;
    if (!step("the item's name typed", [&] {
            click(card->dbeDvcNm);
            test::typeText(card->dbeDvcNm, u"Кольцо с камнем"_s);
        }))
        return;
    if (!step("a material line", [&] {
            // pickInTree sets up the tree window's action, then clicks the add button; the
            // element's double click adds the line and opens the weight's editor, where "3" and
            // Enter post it.
            pickInTree([&] { click(card->btAddTMC); }, u"Золото"_s, u"Золото 585"_s);
            TvemraDBGrid *grid = card->tmcGrid();
            ASSERT_TRUE(grid->InplaceEditor()) << "the weight's editor opens";
            test::typeText(grid->InplaceEditor(), u"3\n"_s);
            EXPECT_EQ(dm.qrDvc_TMCMv.FieldByName(u"IBQnt"_s).AsFloat(), 3.0);
        }))
        return;
    if (!step("a work line", [&] {
            // The work tab is clicked first because click asserts that the add button is visible.
            clickTab(card->tsWrkTMC);
            pickInTree([&] { click(card->btAddTMCWrk); }, u"Ремонт"_s, u"Пайка цепи"_s);
            EXPECT_EQ(dm.qrDvc_Wrk.FieldByName(u"luWrk"_s).AsString(), u"Пайка цепи"_s);
        }))
        return;
    if (!step("an other-data line", [&] {
            clickTab(card->tsDtlsADt);
            click(card->btAddADt);
            // qobject_cast gives null when the name column's editor is not a combo box, which the
            // next assertion reports.
            auto *name = qobject_cast<QComboBox *>(card->dbgDtlsADt->InplaceEditor());
            ASSERT_TRUE(name) << "the name column opens its list";
            test::pickFromCombo(name, u"Проба"_s);
            // The value cell is found by field name in the current row; typeCell's first key opens
            // its editor and the Enter after "585" posts the line.
            clickCell(card->dbgDtlsADt, card->dbgDtlsADt->currentIndex().row(), u"Vle"_s);
            typeCell(card->dbgDtlsADt, u"585\n"_s);
        }))
        return;
    if (!step("a money line for the work, its amount typed", [&] {
            clickTab(card->tsDtlsMny);
            // The menu item is picked by the start of its text, and exactly one money line must
            // result.
            pickFromMenu(card->btAddDtlsMny, u"Пайка цепи"_s);
            ASSERT_EQ(dm.qrDvc_Csh.FetchAllAndCount(), 1);
            // The proposal's amount is there: a double click opens the editor over it, the new amount replaces it.
            TvemraDBGrid *grid = card->dbgDtlsCsh;
            // The amount's column is looked up by field name, so the double click stays on it
            // however the columns are ordered.
            const QModelIndex amt = grid->model()->index(grid->currentIndex().row(), columnOf(grid, u"Amt"_s));
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(amt).center());
            QWidget *editor = grid->InplaceEditor();
            ASSERT_TRUE(editor) << "a double click opens the amount's editor";
            // Ctrl+A selects the proposed amount, so "450" replaces it instead of being appended
            // to it.
            test::pressKey(editor, Qt::Key_A, Qt::ControlModifier);
            test::typeText(editor, u"450\n"_s);
        }))
        return;
    if (!step("the status changed in its box", [&] {
            click(card->dbeDocDt);
            test::pickFromCombo(card->lcbDocSts, u"В работе"_s);
            click(card->dbeDvcNm);
            // The focus moves to another editor after the pick, and only then is the status read
            // from the list's record.
            EXPECT_EQ(dm.qrLst.FieldByName(u"LSts"_s).AsInteger(), stsInWork);
        }))
        return;
    if (!step("the issue date by keypad +", [&] {
            // The date editor is clicked 5 pixels from its left edge at half its height; keypad +
            // then moves the date one day on, 10 June to 11 June.
            QTest::mouseClick(card->dbeOutDt, Qt::LeftButton, {}, QPoint(5, card->dbeOutDt->height() / 2));
            QTest::sendKeyEvent(QTest::Press, card->dbeOutDt, Qt::Key_Plus, u"+"_s, Qt::KeypadModifier);
            test::pressKey(card->dbeOutDt, Qt::Key_Return);
            EXPECT_EQ(card->dbeOutDt->Date(), today.addDays(1));
            EXPECT_EQ(card->lcbDocSts->currentText(), u"Выдан"_s) << "an issue date issues the receipt";
        }))
        return;
    if (!step("OK", [&] {
            click(card->btDtlsOK);
            EXPECT_EQ(frm->pcMain->activePage(), frm->tsLst);
        }))
        return;
    // MAX(DvcID) is taken as the new receipt's id, which relies on a new item getting the largest
    // id.
    const OleVariant id = stored(u"SELECT MAX(DvcID) FROM Dvc"_s);
    if (!step("the stored values", [&] {
            EXPECT_EQ(itemValue(id, u"N"_s).toString(), u"25-0041"_s) << "the number after the demo's last";
            EXPECT_EQ(itemValue(id, u"RecTp"_s).toInt64(), rtRcpt);
            EXPECT_EQ(itemValue(id, u"LSts"_s).toInt64(), stsIssued);
            EXPECT_EQ(itemDate(id, u"Dt"_s), today);
            EXPECT_EQ(itemDate(id, u"ODt"_s), today.addDays(1));
            EXPECT_EQ(itemValue(id, u"ClntNm"_s).toString(), u"Петрова Анна Викторовна"_s);
            EXPECT_EQ(itemValue(id, u"ClntTel"_s).toString(), u"+7 912 345-67-02"_s);
            EXPECT_EQ(itemValue(id, u"DvcNm"_s).toString(), u"Кольцо с камнем"_s);
            EXPECT_EQ(
                count(u"SELECT COUNT(*) FROM TMCMv INNER JOIN TMCDoc ON TMCMv.TMCDoc = TMCDoc.TMCDocID "
                      "INNER JOIN TMC ON TMCMv.TMC = TMC.TMCID WHERE TMCDoc.Dvc = :pID AND TMC.TMCNm = 'Золото 585' "
                      "AND TMCMv.IBQnt = 3"_s,
                      id),
                1);
            // The work line keeps the price 500 while its money line holds the typed 450; the
            // money line reaches the item only through its work line.
            EXPECT_EQ(count(u"SELECT COUNT(*) FROM DvcWrk INNER JOIN Wrk ON DvcWrk.Wrk = Wrk.WrkID "
                            "WHERE DvcWrk.Dvc = :pID AND Wrk.WrkNm = 'Пайка цепи' AND DvcWrk.Prc = 500"_s,
                            id),
                      1);
            EXPECT_EQ(count(u"SELECT COUNT(*) FROM DocADt INNER JOIN ADt ON DocADt.ADtID = ADt.ADtID "
                            "WHERE DocADt.DocID = :pID AND ADt.ADtNm = 'Проба' AND DocADt.Vle = '585'"_s,
                            id),
                      1);
            EXPECT_EQ(count(u"SELECT COUNT(*) FROM Csh INNER JOIN DvcWrk ON Csh.DvcWrk = DvcWrk.DvcWrkID "
                            "WHERE DvcWrk.Dvc = :pID AND Csh.Amt = 450"_s,
                            id),
                      1);
        }))
        return;
    if (!step("reopened, the card shows them", [&] {
            // openCard finds the row by the stored number and opens it with the edit button; each
            // detail query must then hold exactly one line.
            openCard(itemValue(id, u"N"_s).toString());
            EXPECT_EQ(card->dbleClntNm->Text(), u"Петрова Анна Викторовна"_s);
            EXPECT_EQ(card->dbeDvcNm->text(), u"Кольцо с камнем"_s);
            EXPECT_EQ(card->lcbDocSts->currentText(), u"Выдан"_s);
            EXPECT_EQ(card->dbeOutDt->Date(), today.addDays(1));
            EXPECT_EQ(dm.qrDvc_TMCMv.FetchAllAndCount(), 1);
            EXPECT_EQ(dm.qrDvc_Wrk.FetchAllAndCount(), 1);
            EXPECT_EQ(dm.qrDvc_ADt.FetchAllAndCount(), 1);
            EXPECT_EQ(dm.qrDvc_Csh.FetchAllAndCount(), 1);
            click(card->btDtlsCancel);
        }))
        return;
}

TEST_F(Scenario, WriteOffChosenInTheTypeBoxTakesTheBatchAndTheCount)
{
    TframCard *card = nullptr;
    int batch = 0;
    if (!step("log in", [&] {
            logIn();
            card = &frm->Card();
            // The batch's id is read before the scenario, so the search dialog's chosen record and
            // the stored PrtIn can be compared with it.
            batch = int(stored(u"SELECT DvcID FROM Dvc WHERE N = '25-0021'"_s).toInt64());
        }))
        return;
    if (!step("a new record", [&] {
            click(frm->tbLstAdd);
            ASSERT_EQ(dm.qrLst.State(), dataset::TDataSetState::dsInsert);
        }))
        return;
    if (!step("«Списание из партии» picked in the type box: the batch and the count", [&] {
            // The answer "3" waits in the fake input boxes for the count box that opens after the
            // search dialog.
            gui.inputs.answer(u"3"_s);
            bool searched = false;
            const test::ModalAction find([&](QWidget *modal) {
                auto *dlg = qobject_cast<TfrmFindPrt *>(modal);
                ASSERT_TRUE(dlg) << "«Поиск изделия» did not open";
                searched = true;
                EXPECT_EQ(dm.qrFindPrt.FieldByName(u"DvcID"_s).AsInteger(), batch) << "the one batch with pieces left";
                QTest::mouseClick(dlg->btOK, Qt::LeftButton);
            });
            {
                // The Enter that picks the type runs the search and the count box before it returns; the
                // popup it was sent to has closed by then, so the key reads as not taken.
                const AllowQtWarning enterTaken(QRegularExpression(u"^Keyboard event not accepted"_s));
                test::pickFromCombo(card->lcbRecTp, u"Списание из партии"_s);
            }
            EXPECT_TRUE(searched) << "«Поиск изделия» opened";
            // Exactly one input box must have been shown, captioned with the chosen type.
            ASSERT_EQ(gui.inputs.shown().size(), 1u) << "the count box";
            EXPECT_EQ(gui.inputs.shown().front().caption, u"Списание из партии"_s);
            EXPECT_EQ(card->lcbRecTp->currentText(), u"Списание из партии"_s);
            EXPECT_EQ(card->lcbDocSts->currentText(), u"Передан"_s);
            EXPECT_GT(dm.qrDvc_TMCMv.FetchAllAndCount(), 0) << "the batch's material lines";
        }))
        return;
    if (!step("OK", [&] {
            click(card->btDtlsOK);
            EXPECT_EQ(frm->pcMain->activePage(), frm->tsLst);
        }))
        return;
    if (!step("the stored write-off", [&] {
            const OleVariant id = stored(u"SELECT MAX(DvcID) FROM Dvc"_s);
            EXPECT_EQ(itemValue(id, u"RecTp"_s).toInt64(), rtPrtOut);
            // PrtIn must hold the batch the search dialog confirmed, and PrtQnt the 3 answered in
            // the count box.
            EXPECT_EQ(itemValue(id, u"PrtIn"_s).toInt64(), batch);
            EXPECT_EQ(itemValue(id, u"PrtQnt"_s).toInt64(), 3);
            EXPECT_EQ(itemValue(id, u"LSts"_s).toInt64(), stsHandedOver);
            EXPECT_GT(count(u"SELECT COUNT(*) FROM TMCMv INNER JOIN TMCDoc ON TMCMv.TMCDoc = TMCDoc.TMCDocID "
                            "WHERE TMCDoc.Dvc = :pID"_s,
                            id),
                      0);
        }))
        return;
}
