/*
 * Tests the data-aware controls (edit, memo, check box, text label and lookup combo box) against
 * the fixture's items table through dsItm. The tests check that a control shows the current
 * record's field and follows scrolling, that typing or clicking puts the table into edit state,
 * and that a pending value is written when editing ends, on a post, on a scroll or when the
 * control is unbound. They also check read-only rules, how a lookup box fills its list, and that
 * failures appear as message boxes, which test::GuiFakes records instead of showing. Every control
 * is a child of the fixture's window, so any control a test does not delete is freed with the
 * window.
 */
#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/dblookupcombobox.h"
#include "controls/dbmemo.h"
#include "controls/dbtext.h"
#include "controls/ctlfixture.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QtTest/QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

class DataAware : public CtlFixture
{
protected:
    // Makes a DBEdit in the window bound to dsItm and the given field, and shows the window so
    // that focus and key events can reach the edit.
    controls::DBEdit *edit(const QString &field)
    {
        auto *e = new controls::DBEdit(&window);
        e->SetDataSource(&dsItm);
        e->SetDataField(field);
        window.show();
        return e;
    }
    // Records the message boxes the controls raise; tests read their count and text through
    // fakes.boxes.shown().
    test::GuiFakes fakes;
};

} // namespace

// fillItems starts the table on ID 1, so Next moves to "Изделие 2" and the edit follows it;
// showing a value alone must not leave browse state.
TEST_F(DataAware, EditShowsFieldAndFollowsScroll)
{
    auto *e = edit(u"Nm"_s);
    EXPECT_EQ(e->text(), u"Изделие 1"_s);
    tbItm.Next();
    EXPECT_EQ(e->text(), u"Изделие 2"_s);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
}

// The first Enter only writes the text into the field and leaves the record in dsEdit; with
// SetPostOnEnterPress(true) the same key also posts, which brings the table back to dsBrowse.
TEST_F(DataAware, TypingEditsAndEnterWritesThenPostOnEnterPosts)
{
    auto *e = edit(u"Nm"_s);
    test::focusTo(e);
    e->selectAll();
    test::typeText(e, u"Браслет"_s);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit);
    EXPECT_EQ(nm(), u"Изделие 1"_s) << "written only when editing ends";
    test::pressKey(e, Qt::Key_Return);
    EXPECT_EQ(nm(), u"Браслет"_s);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit) << "the form did not ask Enter to post";

    e->SetPostOnEnterPress(true);
    e->selectAll();
    test::typeText(e, u"Кулон"_s);
    test::pressKey(e, Qt::Key_Return);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(nm(), u"Кулон"_s);
}

// Escape takes the text back from the field and clears Modified, but the table stays in dsEdit, so
// the test posts to show that the discarded text never reached the field.
TEST_F(DataAware, EscapeRestoresFieldValue)
{
    auto *e = edit(u"Nm"_s);
    test::focusTo(e);
    e->selectAll();
    test::typeText(e, u"Брошь"_s);
    test::pressKey(e, Qt::Key_Escape);
    EXPECT_EQ(e->text(), u"Изделие 1"_s);
    EXPECT_FALSE(e->Modified());
    tbItm.Post(); // the edit state stays; posting writes nothing typed
    EXPECT_EQ(nm(), u"Изделие 1"_s);
}

// Next has to post the record, so the typed text must be written first; First then returns to
// record 1 to read it back.
TEST_F(DataAware, PendingTextIsWrittenBeforePostAndScroll)
{
    auto *e = edit(u"Nm"_s);
    test::focusTo(e);
    e->selectAll();
    test::typeText(e, u"Серебро"_s);
    tbItm.Next(); // a scroll posts the edit, with the typed text in it
    tbItm.First();
    EXPECT_EQ(nm(), u"Серебро"_s);
    EXPECT_EQ(e->text(), u"Серебро"_s);
}

// Unbinding writes the pending text but does not post, so the record is still in dsEdit
// afterwards.
TEST_F(DataAware, PendingTextIsWrittenWhenTheControlLetsGoOfItsSource)
{
    auto *e = edit(u"Nm"_s);
    test::focusTo(e);
    e->selectAll();
    test::typeText(e, u"Серебро"_s);
    e->SetDataSource(nullptr);
    EXPECT_EQ(nm(), u"Серебро"_s);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit);
}

// Each case sets one of the three read-only flags; typing "x" must neither start an edit nor
// change Nm.
TEST_F(DataAware, ReadOnlyFieldOrDataSetRefusesTyping)
{
    struct Case
    {
        const char *name;
        bool fieldRO;
        bool dsRO;
        bool linkRO;
    };
    const Case cases[] = {{"field read-only", true, false, false},
                          {"dataset read-only", false, true, false},
                          {"control read-only", false, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tbItm.FieldByName(u"Nm"_s).SetReadOnly(c.fieldRO);
        tbItm.SetReadOnly(c.dsRO);
        auto *e = edit(u"Nm"_s);
        e->SetReadOnly(c.linkRO);
        EXPECT_TRUE(e->isReadOnly());
        test::focusTo(e);
        test::typeText(e, u"x"_s);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(nm(), u"Изделие 1"_s);
        // The edit is deleted and both table flags are cleared so that the next case starts from a
        // writable field and a fresh control.
        delete e;
        tbItm.FieldByName(u"Nm"_s).SetReadOnly(false);
        tbItm.SetReadOnly(false);
    }
}

// Letters cannot be typed into a number (NumberInput tests); a sign alone can, and is refused on Enter.
TEST_F(DataAware, BadNumberShowsErrorAndKeepsText)
{
    // Record 1 holds Qnt 1; "-" passes the input filter, but Enter refuses it with exactly one
    // box, keeps the text and leaves the field at 1, and Escape then shows "1" again.
    auto *e = edit(u"Qnt"_s);
    test::focusTo(e);
    e->selectAll();
    test::typeText(e, u"-"_s);
    test::pressKey(e, Qt::Key_Return);
    ASSERT_EQ(fakes.boxes.shown().size(), 1u);
    EXPECT_EQ(e->text(), u"-"_s);
    EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 1);
    test::pressKey(e, Qt::Key_Escape);
    EXPECT_EQ(e->text(), u"1"_s);
}

TEST_F(DataAware, MemoTextAndCheckBox)
{
    auto *memo = new controls::DBMemo(&window);
    memo->SetDataSource(&dsItm);
    memo->SetDataField(u"Nm"_s);
    auto *flg = new controls::DBCheckBox(&window);
    flg->SetDataSource(&dsItm);
    flg->SetDataField(u"Flg"_s);
    auto *label = new controls::DBText(&window);
    label->SetDataSource(&dsItm);
    label->SetDataField(u"Nm"_s);
    window.show();

    // Record 1 has Flg set because fillItems sets it for odd IDs; a click enters edit state and
    // clears it.
    EXPECT_TRUE(flg->isChecked());
    flg->click();
    EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit);
    EXPECT_FALSE(tbItm.FieldByName(u"Flg"_s).AsBoolean());

    test::focusTo(memo);
    memo->selectAll();
    test::typeText(memo, u"Строка"_s);
    // Escape in the memo restores the field's text, just as it does in the edit.
    test::pressKey(memo, Qt::Key_Escape);
    EXPECT_EQ(memo->toPlainText(), u"Изделие 1"_s);
    memo->selectAll();
    test::typeText(memo, u"Новое"_s);
    // The post writes the memo's pending "Новое"; the label follows the posted value, and the
    // check box's earlier change is kept in the same record.
    ASSERT_TRUE(tbItm.Post());
    EXPECT_EQ(nm(), u"Новое"_s);
    EXPECT_EQ(label->text(), u"Новое"_s);
    EXPECT_FALSE(tbItm.FieldByName(u"Flg"_s).AsBoolean());
}

TEST_F(DataAware, LookupComboWritesKeyField)
{
    struct Case
    {
        const char *name;
        bool viaLookupField;
    };
    // The box is bound once through the luTp lookup field and once through the key field with an
    // explicit list; both ways must behave the same.
    for (const Case c : {Case{"bound to the lookup field", true}, Case{"bound to the key with a list", false}}) {
        SCOPED_TRACE(c.name);
        tbItm.First();
        auto *box = new controls::DBLookupComboBox(&window);
        box->SetDataSource(&dsItm);
        if (c.viaLookupField) {
            box->SetDataField(u"luTp"_s);
        } else {
            box->SetListSource(&dsTp);
            box->SetKeyField(u"TpID"_s);
            box->SetListField(u"TpNm"_s);
            box->SetDataField(u"TpID"_s);
        }
        window.show();
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(box->currentText(), u"Кольцо"_s);
        // Kept so the test can show that filling the list leaves the lookup table's cursor where
        // it was.
        const int tpRecNo = tbTp.RecNo();
        // Item 1 has TpID 1 (Кольцо); moving down selects Серьги, which writes key 2 into TpID,
        // and luTp then resolves to the new name.
        QTest::keyClick(box, Qt::Key_Down); // chooses the next entry
        EXPECT_EQ(box->currentText(), u"Серьги"_s);
        EXPECT_EQ(tbItm.FieldByName(u"TpID"_s).AsInteger(), 2);
        EXPECT_EQ(tbItm.FieldByName(u"luTp"_s).AsString(), u"Серьги"_s);
        EXPECT_EQ(tbTp.RecNo(), tpRecNo) << "filling the list does not move the lookup table";
        // Cancel drops the unposted TpID 2, and the box goes back to the type of the stored key.
        tbItm.Cancel();
        EXPECT_EQ(box->currentText(), u"Кольцо"_s);
        delete box;
    }
}

TEST_F(DataAware, LookupComboKeepsItsWidthWhateverItsListHolds)
{
    // A reference book's name holds up to 255 characters; the window holding the box once grew to fit it.
    const QString longest(255, u'Ж');
    dataset::TMemTable tbNames{u"tbNames"_s};
    tbNames.AddField(u"ID"_s, dataset::TFieldType::ftInteger);
    tbNames.AddField(u"Nm"_s, dataset::TFieldType::ftString, 255);
    tbNames.CreateDataSet();
    tbNames.AppendRecord({1, u"Кольцо"_s});
    dataset::TDataSource dsNames(&tbNames);
    auto *box = new controls::DBLookupComboBox(&window);
    box->SetListSource(&dsNames);
    box->SetKeyField(u"ID"_s);
    box->SetListField(u"Nm"_s);
    window.show();
    const QSize shortList = box->minimumSizeHint();

    tbNames.AppendRecord({2, longest});
    box->reload();
    ASSERT_GE(box->findText(longest), 0);
    // A limit of 60 average characters, far below the 255 of the longest entry, so a box that
    // sized itself to its list would fail here.
    const int bound = box->fontMetrics().averageCharWidth() * 60;
    EXPECT_LT(box->minimumSizeHint().width(), bound);
    EXPECT_LT(box->sizeHint().width(), bound);
    // The height must match the hint taken before the long entry was added.
    EXPECT_EQ(box->minimumSizeHint().height(), shortList.height());
    delete box;
}

TEST_F(DataAware, AChoiceWhoseFieldRulePostsTheRecordIsWrittenOnce)
{
    // As the status rules do: the field's change posts the record, and the post asks every link for
    // its pending value while the box is still writing its own.
    int changes = 0;
    // The first change posts from inside the handler while the box is still writing; a second call
    // would mean the value had been written twice.
    tbItm.FieldByName(u"TpID"_s).OnChange = [&](dataset::TField &) {
        if (++changes == 1)
            tbItm.Post();
    };
    auto *box = new controls::DBLookupComboBox(&window);
    box->setObjectName(u"lcbTp"_s);
    box->SetListSource(&dsTp);
    box->SetKeyField(u"TpID"_s);
    box->SetListField(u"TpNm"_s);
    box->SetDataSource(&dsItm);
    box->SetDataField(u"TpID"_s);
    auto *other = edit(u"Nm"_s);
    box->move(0, 40);
    // The box itself does not have focus when it is picked from.
    test::focusTo(other); // the focus sits in another edit, as after opening a card
    // Цепь is type 3, so the posted record must hold TpID 3.
    test::pickFromCombo(box, u"Цепь"_s);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(tbItm.FieldByName(u"TpID"_s).AsInteger(), 3);
    EXPECT_EQ(box->currentText(), u"Цепь"_s);
}

TEST_F(DataAware, LookupComboShowsItsTextWhenItsListOpensOrChanges)
{
    // The list table has fields but no dataset yet, so the bound box has nothing to show.
    dataset::TMemTable tbLate(u"tbLate"_s);
    tbLate.AddField(u"TpID"_s, dataset::TFieldType::ftInteger);
    tbLate.AddField(u"TpNm"_s, dataset::TFieldType::ftString, 20);
    dataset::TDataSource dsLate(&tbLate);
    auto *box = new controls::DBLookupComboBox(&window);
    box->SetListSource(&dsLate);
    box->SetKeyField(u"TpID"_s);
    box->SetListField(u"TpNm"_s);
    box->SetDataSource(&dsItm);
    box->SetDataField(u"TpID"_s);
    window.show();
    EXPECT_EQ(box->currentText(), QString()); // the list is not open yet

    // Opening and filling the list reloads the box; item 1's TpID is 1, which matches the second
    // row appended, so the box shows Кольцо.
    tbLate.CreateDataSet();
    tbLate.AppendRecord({2, u"Серьги"_s});
    tbLate.AppendRecord({1, u"Кольцо"_s});
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), u"Кольцо"_s);

    // First then Next lands on the row with key 1; its unposted edit leaves the box unchanged, and
    // only the post refreshes the text.
    tbLate.First();
    tbLate.Next();
    tbLate.Edit();
    tbLate.FieldByName(u"TpNm"_s).SetAsString(u"Кольцо с камнем"_s);
    EXPECT_EQ(box->currentText(), u"Кольцо"_s); // a row being edited is not read
    ASSERT_TRUE(tbLate.Post());
    EXPECT_EQ(box->currentText(), u"Кольцо с камнем"_s);
    // tbLate and dsLate are locals, while the box belongs to the window that outlives them.
    delete box; // before its list source
}

TEST_F(DataAware, UnboundLookupComboKeepsItsRowWhenItsListChanges)
{
    auto *box = new controls::DBLookupComboBox(&window);
    box->SetListSource(&dsTp);
    box->SetKeyField(u"TpID"_s);
    box->SetListField(u"TpNm"_s);
    window.show();
    // The box is unbound, so its row is chosen by the key 2 stored in its item data; appending key
    // 4 reloads the list to 4 entries without losing Серьги.
    box->setCurrentIndex(box->findData(2));
    tbTp.AppendRecord({4, u"Брошь"_s});
    EXPECT_EQ(box->count(), 4);
    EXPECT_EQ(box->currentText(), u"Серьги"_s);
}

// Going into edit state writes what the row's other controls hold, and that can fail (a detail grid's cell
// with a number too large for its sums): each control shows the failure's box and the field's value, and
// nothing is thrown through Qt.
TEST_F(DataAware, AFailingEditIsShownAndTheFieldsValueStays)
{
    struct Case
    {
        const char *name;
        std::function<QWidget *()> make;
        std::function<void(QWidget *)> act;
        std::function<QString(QWidget *)> shown;
    };
    // Binds the control to the given field, shows the window and gives the control focus, then
    // returns it with its own type.
    const auto bind = [this](auto *control, const QString &field) {
        control->SetDataSource(&dsItm);
        control->SetDataField(field);
        window.show();
        test::focusTo(control);
        return control;
    };
    const Case cases[] = {
        {"edit, a letter typed", [&] { return bind(new controls::DBEdit(&window), u"Nm"_s); },
         [](QWidget *w) { test::typeText(w, u"ж"_s); },
         [](QWidget *w) { return static_cast<controls::DBEdit *>(w)->text(); }},
        {"memo, a letter typed", [&] { return bind(new controls::DBMemo(&window), u"Nm"_s); },
         [](QWidget *w) { test::typeText(w, u"ж"_s); },
         [](QWidget *w) { return static_cast<controls::DBMemo *>(w)->toPlainText(); }},
        {"check box, clicked", [&] { return bind(new controls::DBCheckBox(&window), u"Flg"_s); },
         [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); },
         [](QWidget *w) { return QString::number(static_cast<controls::DBCheckBox *>(w)->isChecked()); }},
        {"lookup box, the next entry chosen", [&] { return bind(new controls::DBLookupComboBox(&window), u"luTp"_s); },
         [](QWidget *w) { test::pressKey(w, Qt::Key_Down); },
         [](QWidget *w) { return static_cast<controls::DBLookupComboBox *>(w)->currentText(); }},
    };
    // Any attempt to enter edit state throws, so each case's action must catch the error, show its
    // text in one box and leave the table in dsBrowse.
    tbItm.BeforeEdit = [](dataset::TDataSet &) { throw dbc::DbError(u"Число слишком велико."_s); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *w = c.make();
        // The value shown before the action, which the control must show again after the failure.
        const QString before = c.shown(w);
        // Cleared so that each case counts only its own boxes.
        fakes.boxes.clear();
        c.act(w);
        ASSERT_EQ(fakes.boxes.shown().size(), 1u);
        EXPECT_EQ(fakes.boxes.shown()[0].text, u"Число слишком велико."_s);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(c.shown(w), before);
        delete w;
    }
}
