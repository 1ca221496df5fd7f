// Keys that reach the lookup edit while its own line edit does not hold the focus.
#include "controls/vemradblookupedit.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/// A window that notes the keys its children leave to it.
class KeyWindow final : public QWidget
{
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.push_back(event->key()); }
};

TEST(LookupEditKeys, KeyTheEditLeavesGoesOnToTheWindowOnceAndTypingLandsInTheEdit)
{
    const test::GuiFakes fakes;
    KeyWindow window;
    auto *lookup = new TvemraDBLookupEdit(&window);
    auto *other = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(lookup);
    layout->addWidget(other);
    test::focusTo(other);

    // A key the line edit does not take once went back and forth between the two without end.
    QTest::keyClick(lookup, Qt::Key_F12);
    EXPECT_EQ(window.keys, std::vector<int>{Qt::Key_F12});

    QTest::keyClick(lookup, Qt::Key_A);
    EXPECT_EQ(lookup->Text(), u"a"_s);
}

} // namespace
