// Typed numbers (both decimal marks, letters refused, the locale's group separator never taken for a mark)
// and texts the program puts into edits.
#include "controls/dbedit.h"
#include "controls/textinput.h"
#include "controls/vemradblookupedit.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memtable.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QLocale>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

// One record with an integer N, a float F and a currency M, all starting at 1, is bound to ds.
// Each call to type makes a new edit over that record.
class NumberInput : public ::testing::Test
{
protected:
    NumberInput()
    {
        tb.AddField(u"N"_s, TFieldType::ftInteger);
        tb.AddField(u"F"_s, TFieldType::ftFloat);
        tb.AddField(u"M"_s, TFieldType::ftCurrency);
        tb.CreateDataSet();
        tb.AppendRecord({1, 1.0, QVariant::fromValue(Money::fromUnits(1))});
        ds.SetDataSet(&tb);
        window.resize(300, 100);
    }

    /// Types `text` over the field's edit and ends the editing; returns what the edit took.
    QString type(const QString &field, const QString &text)
    {
        // A fresh edit is made for each call and destroyed on return, after Return has stored its
        // value into the record.
        controls::DBEdit edit(&window);
        edit.SetDataSource(&ds);
        edit.SetDataField(field);
        window.show();
        test::focusTo(&edit);
        // Selecting all first makes the typed text replace the current 1 rather than join it.
        edit.selectAll();
        test::typeText(&edit, text);
        // Read before Return, so it shows which keys the edit accepted.
        const QString taken = edit.text();
        test::pressKey(&edit, Qt::Key_Return);
        return taken;
    }

    dataset::TMemTable tb{u"tb"_s};
    dataset::TDataSource ds;
    QWidget window;
    // Its boxes record message boxes, which are checked to stay empty while typing.
    test::GuiFakes fakes;
};

} // namespace

TEST_F(NumberInput, FieldEditsTakeEitherDecimalMarkUnlessItGroupsThousands)
{
    struct Case
    {
        const char *name;
        QLocale locale;
        QString field;
        QString typed;
        QString taken;
        double value;
    };
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // With the English default the comma is a group separator, so "1,5" loses it and stores 15. In
    // Russian a second mark is dropped, so "1,5.5" becomes "1,55".
    const Case cases[] = {
        {"comma in Russian", russian, u"F"_s, u"123,45"_s, u"123,45"_s, 123.45},
        {"point in Russian", russian, u"F"_s, u"123.45"_s, u"123.45"_s, 123.45},
        {"money with blanks", russian, u"M"_s, u"1 234,5"_s, u"1 234,5"_s, 1234.5},
        {"English point", english, u"F"_s, u"123.45"_s, u"123.45"_s, 123.45},
        {"English comma groups, so it is refused", english, u"F"_s, u"1,5"_s, u"15"_s, 15},
        {"a second mark is refused", russian, u"F"_s, u"1,5.5"_s, u"1,55"_s, 1.55},
        {"letters are refused", russian, u"N"_s, u"1a2б3"_s, u"123"_s, 123},
        {"no mark in an integer", russian, u"N"_s, u"-4,2"_s, u"-42"_s, -42},
    };
    const QLocale saved;
    // Restores the saved default locale when the test ends, so later tests do not inherit the last
    // case's locale.
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        // EXPECT rather than ASSERT, so every case runs and reports.
        EXPECT_EQ(type(c.field, c.typed), c.taken);
        EXPECT_DOUBLE_EQ(tb.FieldByName(c.field).AsFloat(), c.value);
        // Refused characters are dropped silently: no case may raise a message box.
        EXPECT_TRUE(fakes.boxes.shown().empty());
    }
}

TEST_F(NumberInput, SpinBoxTakesEitherDecimalMark)
{
    const QLocale saved;
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    for (const QString &typed : {u"123,45"_s, u"123.45"_s}) {
        SCOPED_TRACE(typed.toStdString());
        controls::DecimalSpinBox box; // made after the default locale changed, as the program makes it
        box.setRange(0, 1000);
        box.setDecimals(2);
        test::focusTo(&box);
        box.selectAll();
        test::typeText(&box, typed);
        test::pressKey(&box, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(box.value(), 123.45);
        // Whatever mark was typed, the box shows the value with the Russian comma.
        EXPECT_EQ(box.text(), u"123,45"_s);
    }
}

// A long text the program puts into an edit that is not being typed into is read from its start.
TEST(TextInput, ALongTextSetByTheProgramShowsItsStart)
{
    QWidget window;
    TvemraDBLookupEdit edit(&window);
    window.resize(200, 40);
    window.show();
    edit.SetText(u"Константинопольский-Михайлов Павел Евгеньевич"_s);
    // Edit() is the inner line edit; a cursor at 0 keeps the first characters in view.
    EXPECT_EQ(edit.Edit()->cursorPosition(), 0);
}
