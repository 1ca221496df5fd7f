/*
 * Tests two form helpers. The first is the control lock, which walks a widget tree and changes one
 * property per widget class. It records each change it makes, and its restore step undoes only
 * those recorded changes. The second is the form-state loader, which reads a window's position and
 * size from an ini store and scales them when the stored screen differs from the current one.
 */
#include "core/ctrllock.h"
#include "core/frmstate.h"
#include "platform/ini/inistore.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A form covering each case: a direct child edit, two edits nested in a panel (one already
// read-only), a check box, and an edit given in the exclusion list.
struct LockForm
{
    QWidget form;
    QLineEdit *edName = new QLineEdit(&form);
    QWidget *pnl = new QWidget(&form);
    QLineEdit *edInPanel = new QLineEdit(pnl);
    QLineEdit *edReadOnly = new QLineEdit(pnl);
    QCheckBox *cbFlag = new QCheckBox(&form);
    QLineEdit *edExcluded = new QLineEdit(&form);
    LockForm() { edReadOnly->setReadOnly(true); }
};

// Edits are locked by making them read-only, and check boxes by disabling them.
const TControlAvialable_ClassArray kRules = {
    {&QLineEdit::staticMetaObject, TControlAvialable_Property::capReadOnly},
    {&QCheckBox::staticMetaObject, TControlAvialable_Property::capEnabled},
};

} // namespace

TEST(ControlLock, LocksByExactClassAndRestoresOnlyWhatItChanged)
{
    LockForm f;
    TControlAvialable_StatusArray locks;
    // edExcluded is skipped, while the panel is walked into, so the edits nested in it are
    // reached.
    ApplyLockProps(&f.form, kRules, {f.edExcluded}, locks);
    EXPECT_TRUE(f.edName->isReadOnly());
    EXPECT_TRUE(f.edInPanel->isReadOnly());
    EXPECT_FALSE(f.cbFlag->isEnabled());
    EXPECT_FALSE(f.edExcluded->isReadOnly());
    EXPECT_EQ(locks.size(), 3u) << "the already read-only edit is not recorded";
    EXPECT_TRUE(ChkLockProps(locks));

    ApplyLockProps(&f.form, kRules, {f.edExcluded}, locks);
    EXPECT_EQ(locks.size(), 3u) << "a second lock records nothing";

    // Restore undoes only the recorded entries, so edReadOnly, which was read-only before the
    // lock, stays read-only.
    RestoreLockProps(locks);
    EXPECT_FALSE(f.edName->isReadOnly());
    EXPECT_TRUE(f.edReadOnly->isReadOnly());
    EXPECT_TRUE(f.cbFlag->isEnabled());
    EXPECT_FALSE(ChkLockProps(locks));
}

// A lock taken while the window (a parent) is disabled is recorded and holds once it is enabled again.
TEST(ControlLock, LockUnderADisabledParentHoldsWhenTheParentIsEnabled)
{
    LockForm f;
    // With the form disabled, the check box already reports isEnabled() false through its parent.
    // The lock still records it, giving three entries as in the enabled case.
    f.form.setEnabled(false);
    TControlAvialable_StatusArray locks;
    ApplyLockProps(&f.form, kRules, {f.edExcluded}, locks);
    EXPECT_EQ(locks.size(), 3u);
    EXPECT_TRUE(ChkLockProps(locks));
    f.form.setEnabled(true);
    EXPECT_FALSE(f.cbFlag->isEnabled());
    EXPECT_TRUE(ChkLockProps(locks));
    RestoreLockProps(locks);
    EXPECT_TRUE(f.cbFlag->isEnabled());
}

TEST(FormState, ScalesToTheScreenAndKeepsSizeWhenTheScreenWasNotStored)
{
    QWidget w;
    const QSize screen = w.screen()->geometry().size();
    ini::MemIniFile store;
    // The stored screen is twice as wide as the current one and just as tall. So the X position
    // 200 and width 400 halve to 100 and 200, and the height 300 stays.
    store.writeInteger(u"S"_s, u"frm-ScrX"_s, screen.width() * 2);
    store.writeInteger(u"S"_s, u"frm-ScrY"_s, screen.height());
    store.writeInteger(u"S"_s, u"frm-PsX"_s, 200);
    store.writeInteger(u"S"_s, u"frm-SzX"_s, 400);
    store.writeInteger(u"S"_s, u"frm-SzY"_s, 300);
    LoadFrmState(&w, &store, u"S"_s, u"frm"_s);
    EXPECT_EQ(w.geometry().left(), 100);
    EXPECT_EQ(w.width(), 200);
    EXPECT_EQ(w.height(), 300);

    store.eraseSection(u"S"_s);
    // With no stored screen size, the stored width of 350 is applied unscaled.
    store.writeInteger(u"S"_s, u"frm-SzX"_s, 350);
    LoadFrmState(&w, &store, u"S"_s, u"frm"_s);
    EXPECT_EQ(w.width(), 350);

    LoadFrmState(&w, nullptr, u"S"_s, u"frm"_s); // no store: nothing happens
    EXPECT_EQ(w.width(), 350);
}
