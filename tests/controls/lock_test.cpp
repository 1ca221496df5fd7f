// Locking the data controls of a window (a stored batch receipt's card): each control refuses the keys
// and clicks that would change its field, and stays locked when the record changes state.
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dblookupcombobox.h"
#include "controls/dbmemo.h"
#include "controls/lookupfixture.h"
#include "controls/vemradateedit.h"
#include "controls/vemradblookupedit.h"
#include "core/ctrllock.h"
#include "support/widgettest.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

// Puts one control of each data-aware kind into the fixture's window, all bound to the document
// source, so one lock call over the window reaches every one of them.
class ControlLock : public LookupFixture
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        // This generic helper names the control, binds it to dsGrpDoc and the given field, and
        // adds it to the layout. It returns the same pointer type it was given, so the members
        // keep their concrete types.
        const auto add = [&](auto *control, const QString &name, const QString &field) {
            control->setObjectName(name);
            control->SetDataSource(&dsGrpDoc);
            control->SetDataField(field);
            layout->addWidget(control);
            return control;
        };
        dbeN = add(new controls::DBEdit, u"dbeN"_s, u"N"_s);
        dbmN = add(new controls::DBMemo, u"dbmN"_s, u"N"_s);
        dbeDt = add(new TvemraDBDateEdit, u"dbeDt"_s, u"Dt"_s);
        // The lookup controls get their client list and their key and display fields before add()
        // binds their data field to ClntID.
        lcbClnt = new controls::DBLookupComboBox;
        lcbClnt->SetListSource(&dsClnt);
        lcbClnt->SetKeyField(u"ClntID"_s);
        lcbClnt->SetListField(u"Nm"_s);
        add(lcbClnt, u"lcbClnt"_s, u"ClntID"_s);
        dbleClnt = new TvemraDBLookupEdit;
        dbleClnt->SetLookupSource(&dsClnt);
        dbleClnt->SetLookupField(u"ClntID"_s);
        dbleClnt->SetLookupDisplay(u"Nm"_s);
        add(dbleClnt, u"dbleClnt"_s, u"ClntID"_s);
        // The grid binds through columns rather than through one data field, so it is set up and
        // laid out by hand instead of through add().
        dbg = new controls::DBGrid;
        dbg->setObjectName(u"dbg"_s);
        dbg->AddColumn(u"N"_s, u"N"_s, 80);
        dbg->SetDataSource(&dsGrpDoc);
        layout->addWidget(dbg);
        window.resize(400, 500);
        window.show();
        // The window must be active for the clicks and key presses in tryEveryControl to reach the
        // focused widgets.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    /// What the record holds; unchanged while everything is locked.
    QString record()
    {
        const auto f = [&](const char *name) -> dataset::TField & {
            return tbGrpDoc.FieldByName(QString::fromLatin1(name));
        };
        // The three bound fields are joined with '|', the date in ISO form; an edit that gets
        // through any control to N, Dt or ClntID changes this string.
        return f("N").AsString() + u'|' + f("Dt").AsDateTime().toString(Qt::ISODate) + u'|' + f("ClntID").AsString();
    }

    /// Each control tried as a person would: clicks, typing, Enter, the keypad, a pick.
    void tryEveryControl()
    {
        QTest::mouseClick(dbeN, Qt::LeftButton);
        test::typeText(dbeN, u"9\n"_s);
        QTest::mouseClick(dbmN->viewport(), Qt::LeftButton);
        test::typeText(dbmN, u"9"_s);
        QTest::mouseClick(dbeDt, Qt::LeftButton, {}, QPoint(5, dbeDt->height() / 2));
        // The keypad plus is sent with KeypadModifier, so it arrives as a keypad key, apart from
        // the digits typed after it.
        QTest::sendKeyEvent(QTest::Press, dbeDt, Qt::Key_Plus, u"+"_s, Qt::KeypadModifier);
        test::typeText(dbeDt, u"01012024\n"_s);
        // A locked combo may be disabled instead of read-only; the pick is tried only while the
        // combo can take input.
        if (lcbClnt->isEnabled())
            test::pickFromCombo(lcbClnt, u"Иванов"_s);
        QTest::mouseClick(dbleClnt->Edit(), Qt::LeftButton);
        dbleClnt->Edit()->selectAll();
        test::typeText(dbleClnt->Edit(), u"Сидоров\n"_s);
        QTest::mouseClick(dbg->viewport(), Qt::LeftButton, {}, dbg->visualRect(dbg->model()->index(0, 0)).center());
        test::typeText(dbg, u"9"_s);
        // Enter goes to the grid's in-place editor if the click and typing opened one, and
        // otherwise to the grid itself.
        test::typeText(dbg->InplaceEditor() ? dbg->InplaceEditor() : dbg, u"\n"_s);
        test::pressKey(dbg, Qt::Key_Down);
        // Moving focus off the grid ends its turn, so any edit it still held would show in the
        // checks that follow.
        QTest::mouseClick(dbeN, Qt::LeftButton);
        QApplication::processEvents();
    }

    controls::DBEdit *dbeN = nullptr;
    controls::DBMemo *dbmN = nullptr;
    TvemraDBDateEdit *dbeDt = nullptr;
    controls::DBLookupComboBox *lcbClnt = nullptr;
    TvemraDBLookupEdit *dbleClnt = nullptr;
    controls::DBGrid *dbg = nullptr;
};

} // namespace

TEST_F(ControlLock, EveryDataControlStaysLockedThroughStateChangesUntilRestored)
{
    const TControlAvialable_ClassArray rules = {
        {&controls::DBEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&controls::DBMemo::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&TvemraDBDateEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&controls::DBLookupComboBox::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&TvemraDBLookupEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
        {&controls::DBGrid::staticMetaObject, TControlAvialable_Property::capReadOnly},
    };
    TControlAvialable_StatusArray saved;
    // Walks the window's controls, sets capReadOnly on each one whose class is listed, and records
    // an entry for each control it locked in saved.
    ApplyLockProps(&window, rules, {}, saved);
    EXPECT_EQ(saved.size(), rules.size()); // one entry per control: each has the property
    EXPECT_TRUE(ChkLockProps(saved));

    const QString before = record();
    // State changes make every control decide again whether it may change its field.
    tbGrpDoc.Edit();
    tbGrpDoc.Cancel();
    tbGrpDoc.Close();
    tbGrpDoc.Open();
    tryEveryControl();
    // Unchanged values, browse state and a single row together show that no control edited, posted
    // or appended a record through the lock.
    EXPECT_EQ(record(), before);
    EXPECT_EQ(tbGrpDoc.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(tbGrpDoc.FetchAllAndCount(), 1);
    EXPECT_TRUE(ChkLockProps(saved));

    // Restoring from saved must give the controls back their editing. Typing 7 into dbeN now
    // reaches the field, which shows it was the lock that blocked the earlier tries.
    RestoreLockProps(saved);
    QTest::mouseClick(dbeN, Qt::LeftButton);
    dbeN->selectAll();
    test::typeText(dbeN, u"7\n"_s);
    EXPECT_EQ(tbGrpDoc.FieldByName(u"N"_s).AsString(), u"7"_s);
    // Cancel drops the edit, so the document row stays as the fixture made it.
    tbGrpDoc.Cancel();
}
