/*
 * Tests the widget helpers used by GUI tests: findByName throws when the widget is absent,
 * enterText replaces an edit's text and ends the edit, and focusTo reports as a gtest failure when
 * focus or activation does not happen. Those failures are caught by failuresOf, so the test checks
 * their wording without failing itself.
 */
#include "support/widgettest.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The failures `body` reports, kept from the running test.
std::vector<std::string> failuresOf(const std::function<void()> &body)
{
    testing::TestPartResultArray results;
    {
        // INTERCEPT_ONLY_CURRENT_THREAD routes failures reported by body on this thread into
        // results instead of the running test. The inner scope removes the reporter before the
        // messages are read, so anything that fails after this point counts against the test as
        // usual.
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        body();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

} // namespace

TEST(WidgetTestHelpers, FindByNameFailsClearlyWhenAbsent)
{
    QWidget frm;
    frm.setObjectName(u"frmAuth"_s);
    auto *edPwd = new QLineEdit(&frm);
    edPwd->setObjectName(u"edPwd"_s);

    EXPECT_EQ(test::findByName<QLineEdit>(&frm, u"edPwd"_s), edPwd);
    try {
        // An absent name throws MissingWidget, whose message gives the class sought, the name
        // sought, and the parent's object name and class.
        test::findByName<QLineEdit>(&frm, u"edUsr"_s);
        ADD_FAILURE() << "no exception";
    } catch (const test::MissingWidget &e) {
        EXPECT_STREQ(e.what(), "no QLineEdit named \"edUsr\" under \"frmAuth\" (QWidget)");
    }
}

TEST(WidgetTestHelpers, EnterTextTypesCyrillicAndEndsTheEdit)
{
    QWidget frm;
    auto *layout = new QVBoxLayout(&frm);
    // The edit starts out holding text, so the check below shows that enterText replaces it rather
    // than appending, and emits editingFinished exactly once.
    auto *ed = new QLineEdit(u"старое"_s, &frm);
    layout->addWidget(ed);
    QSignalSpy finished(ed, &QLineEdit::editingFinished);

    test::enterText(ed, u"Иванов Пётр 😀 №5"_s);
    EXPECT_EQ(ed->text(), u"Иванов Пётр 😀 №5"_s);
    EXPECT_EQ(finished.count(), 1);
}

TEST(WidgetTestHelpers, FocusToFailsNamingTheWidgetTheFocusDidNotReach)
{
    QWidget frm;
    frm.setObjectName(u"frmCard"_s);
    auto *layout = new QVBoxLayout(&frm);
    auto *edNm = new QLineEdit(&frm);
    edNm->setObjectName(u"edNm"_s);
    layout->addWidget(edNm);
    auto *edOff = new QLineEdit(&frm);
    edOff->setObjectName(u"edOff"_s);
    // A disabled edit cannot take the focus, so focusTo(edOff) must fail. Its message names edOff
    // and also the widget that still holds the focus, edNm from the call before.
    edOff->setEnabled(false);
    layout->addWidget(edOff);

    EXPECT_TRUE(failuresOf([&] { test::focusTo(edNm); }).empty());
    EXPECT_TRUE(edNm->hasFocus());

    const auto failures = failuresOf([&] { test::focusTo(edOff); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("\"edOff\" (QLineEdit) did not take the focus"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("\"edNm\" (QLineEdit)"), std::string::npos) << failures[0];
}

TEST(WidgetTestHelpers, FocusToFailsNamingTheWindowThatStaysInactive)
{
    QWidget frm;
    frm.setObjectName(u"frmWait"_s);
    frm.setAttribute(Qt::WA_DontShowOnScreen); // shown for Qt, never for the platform: it cannot be activated
    auto *layout = new QVBoxLayout(&frm);
    auto *ed = new QLineEdit(&frm);
    layout->addWidget(ed);

    // The window can never become active, so the single failure names the window rather than the
    // edit.
    const auto failures = failuresOf([&] { test::focusTo(ed); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("the window \"frmWait\" (QWidget) did not become active"), std::string::npos)
        << failures[0];
}
