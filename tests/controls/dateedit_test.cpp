/*
 * Tests a masked date edit and its data-bound variant: the format the locale and the year-digit
 * setting give it, the keys that step the date or type today, a refused or unreadable date that
 * blinks and then goes back, the calendar dialog and drop-down, and the bound edit's writes into
 * the Dt field of tbGrpDoc. Each test makes its edits on the fixture's window and drives time with
 * the fake clock, whose date is kToday. Refusals show through the fake message boxes, and a blink
 * ends after 1000 ms of the fake clock. The bound tests start from a stored Dt of 3 March 2025 at
 * 14:30.
 */
#include "controls/vemradateedit.h"
#include "controls/lookupfixture.h"
#include "platform/base/abort.h"
#include "platform/base/oledate.h"
#include "support/widgettest.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

class DateEdit : public LookupFixture
{
protected:
    // The default locale is Russian for every test, so the mask is dd.MM.yyyy and texts such as
    // "10.03.2024" hold. The destructor puts C back so that later tests in the process do not
    // inherit Russian.
    DateEdit() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~DateEdit() override { QLocale::setDefault(QLocale::c()); }

    template<class Edit = TvemraDateEdit> Edit *dateEdit()
    {
        // Parented to the window, so the window deletes it; the template argument gives
        // TvemraDBDateEdit to the bound tests.
        auto *e = new Edit(&window);
        e->setGeometry(10, 10, 120, 24);
        // The window must be shown before focus and key events can reach the edit.
        window.show();
        return e;
    }
    /// Replaces the text as a person does and ends the editing with Enter.
    static void enter(TCustomVemraDateEdit *e, const QString &digits)
    {
        // The focus comes first so that the typed digits and the Return reach e; selectAll makes
        // the digits replace the whole text rather than insert into it.
        test::focusTo(e);
        e->selectAll();
        test::typeText(e, digits);
        test::pressKey(e, Qt::Key_Return);
    }
    static const QDate kToday; // the fake clock's
};

// Tests compare with this value wherever "t", "T" or DefaultToday is expected to give today, and
// the keypad step on an empty text counts from it.
const QDate DateEdit::kToday(2024, 3, 15);

} // namespace

TEST_F(DateEdit, FormatFollowsTheLocalesOrderWithTwoDigitDayAndMonth)
{
    struct Case
    {
        const char *name;
        QLocale locale;
        TYearDigits digits;
        const char *format;
        const char *text;
    };
    // Day and month always take two digits, so 5 April shows as "05" and "04". dyDefault keeps the
    // locale's own year width (four digits for ru_RU, two for en_US), while dyTwo and dyFour
    // override it. The Chinese locale puts the year first.
    const Case cases[] = {
        {"ru_RU", QLocale(QLocale::Russian, QLocale::Russia), TYearDigits::dyDefault, "dd.MM.yyyy", "05.04.2024"},
        {"ru_RU, two digits", QLocale(QLocale::Russian, QLocale::Russia), TYearDigits::dyTwo, "dd.MM.yy", "05.04.24"},
        {"en_US, two-digit year in the locale", QLocale(QLocale::English, QLocale::UnitedStates),
         TYearDigits::dyDefault, "MM/dd/yy", "04/05/24"},
        {"en_US, four digits", QLocale(QLocale::English, QLocale::UnitedStates), TYearDigits::dyFour, "MM/dd/yyyy",
         "04/05/2024"},
        {"year first", QLocale(QLocale::Chinese, QLocale::China), TYearDigits::dyFour, "yyyy/MM/dd", "2024/04/05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The locale is set before e is made, and each case makes its own edit.
        QLocale::setDefault(c.locale);
        TvemraDateEdit e;
        e.SetYearDigits(c.digits);
        EXPECT_EQ(e.DateFormat(), QString::fromUtf8(c.format));
        e.SetDate(QDate(2024, 4, 5));
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
        // The date read back must equal the one set, so the text round-trips in every format,
        // including the two-digit years.
        EXPECT_EQ(e.Date(), QDate(2024, 4, 5));
    }
}

TEST_F(DateEdit, NullAndUnreadableDatesShowEmpty)
{
    auto *e = dateEdit();
    e->SetDate(QDate(2024, 1, 2));
    // An invalid QDate clears the date; only the mask's separators stay.
    e->SetDate(QDate());
    EXPECT_EQ(e->text(), u".."_s); // the mask's separators only
    EXPECT_FALSE(e->Date().isValid());
    // February has no 31st, so the text is dropped to an empty date rather than moved to a valid
    // day.
    e->SetText(u"31.02.2024"_s);
    EXPECT_EQ(e->text(), u".."_s);
    e->SetText(u"01.02.2024"_s);
    EXPECT_EQ(e->Date(), QDate(2024, 2, 1));
    // From here an empty text reads as kToday, and "nonsense" fills none of the mask's digits.
    e->SetDefaultToday(true);
    e->SetText(u"nonsense"_s);
    EXPECT_EQ(e->Date(), kToday); // an empty text reads as today with DefaultToday
}

TEST_F(DateEdit, KeysStepAndTypeToday)
{
    struct Case
    {
        const char *name;
        const char *start;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *typed;
        QDate want;
    };
    // Keypad plus on an empty text counts from today, so 15 March gives 16 March. Minus on 1
    // January 2024 crosses into 31 December 2023. A step needs the keypad modifier alone:
    // main-keyboard plus and keypad plus with Control leave 1 January as it is.
    const Case cases[] = {
        {"keypad plus on empty gives tomorrow", "", Qt::Key_Plus, Qt::KeypadModifier, "+", QDate(2024, 3, 16)},
        {"keypad minus steps back", "01.01.2024", Qt::Key_Minus, Qt::KeypadModifier, "-", QDate(2023, 12, 31)},
        {"plus of the main keyboard is not a step", "01.01.2024", Qt::Key_Plus, Qt::NoModifier, "+", QDate(2024, 1, 1)},
        {"shifted keypad plus is not a step", "01.01.2024", Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, "+",
         QDate(2024, 1, 1)},
        {"t gives today", "01.01.2024", Qt::Key_T, Qt::NoModifier, "t", kToday},
        {"T gives today", "", Qt::Key_T, Qt::NoModifier, "T", kToday},
        {"other letters are ignored", "01.01.2024", Qt::Key_X, Qt::NoModifier, "x", QDate(2024, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *e = dateEdit();
        e->SetText(QString::fromUtf8(c.start));
        test::focusTo(e);
        // With the cursor at the start, the key acts from the first digit position.
        e->setCursorPosition(0);
        // sendKeyEvent carries both the key code and its text. The step is decided by the code and
        // the modifiers, and "t" or "T" by the letter.
        QTest::sendKeyEvent(QTest::Press, e, c.key, QString::fromUtf8(c.typed), c.mods);
        EXPECT_EQ(e->Date(), c.want);
        // Each case deletes its own edit, so the next case meets a fresh one.
        delete e;
    }
}

TEST_F(DateEdit, VetoedDateBlinksAndGoesBack)
{
    auto *e = dateEdit();
    e->SetDate(QDate(2024, 3, 1));
    QDate offered;
    int accepted = 0;
    // The handler gets the typed date by reference together with an accept flag; only dates in
    // 2024 pass here.
    e->OnAcceptUserDate = [&](QObject *, QDate &date, bool &accept) {
        offered = date;
        accept = date.year() == 2024;
    };
    // OnUserChangedDate fires only for accepted dates, which is why the counter stays at 1 after
    // the veto.
    e->OnUserChangedDate = [&](QObject *) { ++accepted; };

    enter(e, u"10032024"_s);
    EXPECT_EQ(offered, QDate(2024, 3, 10));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(e->text(), u"10.03.2024"_s);

    // The 2025 date is vetoed. The edit strikes its font out and disables itself, while Date()
    // keeps the last accepted date.
    enter(e, u"10032025"_s);
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(e->font().strikeOut());
    EXPECT_FALSE(e->isEnabled());
    EXPECT_EQ(e->Date(), QDate(2024, 3, 10)); // the last accepted date while it blinks
    // The blink runs in two halves on the fake clock. The strike-out stays until 500 ms (still on
    // at 499, off at 500). The refused text then stays shown with the edit disabled until 1000 ms,
    // when the accepted "10.03.2024" returns and the edit is enabled again.
    fakes.clock.advance(499);
    EXPECT_TRUE(e->font().strikeOut());
    fakes.clock.advance(1);
    EXPECT_FALSE(e->font().strikeOut());
    EXPECT_FALSE(e->isEnabled());
    EXPECT_EQ(e->text(), u"10.03.2025"_s);
    fakes.clock.advance(500);
    EXPECT_EQ(e->text(), u"10.03.2024"_s);
    EXPECT_TRUE(e->isEnabled());
    EXPECT_FALSE(e->font().strikeOut());
    EXPECT_FALSE(e->Blinking());

    enter(e, u"01012030"_s);
    ASSERT_TRUE(e->Blinking());
    // A date set by the program cancels the blink at once and restores the font and the enabled
    // state.
    e->SetDate(QDate(2024, 5, 5)); // a date set by program ends the blink at once
    EXPECT_FALSE(e->Blinking());
    EXPECT_TRUE(e->isEnabled());
    EXPECT_FALSE(e->font().strikeOut());
    // No timer of the cancelled blink is left pending on the fake clock.
    EXPECT_EQ(fakes.clock.activeTimers(), 0);
}

TEST_F(DateEdit, CalendarDialogPicksADate)
{
    auto *e = dateEdit();
    e->SetDate(QDate(2024, 3, 1));
    int accepted = 0;
    e->OnUserChangedDate = [&](QObject *) { ++accepted; };
    // ModalAction runs its callback on the modal dialog that the button click opens, so the test
    // can act while the dialog's exec blocks. The dialog starts on the edit's date, with Monday as
    // the first day of the week. OK takes 20 March and fires one user change.
    test::ModalAction pick([](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Select a Date"_s);
        auto *calendar = test::findByName<QCalendarWidget>(dialog, u"calendar"_s);
        EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 1));
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
        calendar->setSelectedDate(QDate(2024, 3, 20));
        test::clickButton(dialog, u"OK"_s);
    });
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    // done() shows that a dialog was actually shown and handled.
    EXPECT_TRUE(pick.done());
    EXPECT_EQ(e->Date(), QDate(2024, 3, 20));
    EXPECT_EQ(accepted, 1);
}

TEST_F(DateEdit, CalendarPopupPlacement)
{
    // The work area is 1000 by 700 and the popup 200 by 150, so every case can be checked by hand.
    const QRect work(0, 0, 1000, 700);
    const QSize popup(200, 150);
    struct Case
    {
        const char *name;
        QRect control;
        TPopupAlign align;
        QPoint want;
    };
    // Left-aligned: x is the control's left (100) and y its bottom (100+24=124). Right-aligned: x
    // = 220-200 = 20. Near the bottom, 624+150=774 exceeds 700, so the popup goes above at
    // 600-150=450. Left-aligned at 900 would end at 1100, so it is pulled back to 1000-200=800.
    // Right-aligned at 130-200 = -70 falls back to the control's left, 10. A control at -50 is
    // clamped to 0.
    const Case cases[] = {
        {"left aligned below", QRect(100, 100, 120, 24), TPopupAlign::epaLeft, QPoint(100, 124)},
        {"right aligned below", QRect(100, 100, 120, 24), TPopupAlign::epaRight, QPoint(20, 124)},
        {"above near the bottom", QRect(100, 600, 120, 24), TPopupAlign::epaLeft, QPoint(100, 450)},
        {"left aligned past the right edge", QRect(900, 100, 100, 24), TPopupAlign::epaLeft, QPoint(800, 124)},
        {"right aligned past the left edge", QRect(10, 100, 120, 24), TPopupAlign::epaRight, QPoint(10, 124)},
        {"kept inside the work area", QRect(-50, 100, 60, 24), TPopupAlign::epaLeft, QPoint(0, 124)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calendarPopupPos(c.control, popup, work, c.align), c.want);
    }
}

TEST_F(DateEdit, BoundDateKeepsTheTimeAndClearsTheField)
{
    auto *e = dateEdit<TvemraDBDateEdit>();
    e->SetDataSource(&dsGrpDoc);
    e->SetDataField(u"Dt"_s);
    int updates = 0;
    e->OnDataUpdate = [&](QObject *) { ++updates; };
    // The Dt field holds 3 March 2025 at 14:30 before the test changes it.
    const dataset::TField &dt = tbGrpDoc.FieldByName(u"Dt"_s);
    EXPECT_EQ(e->text(), u"03.03.2025"_s);
    EXPECT_TRUE(e->isEnabled());

    // Only the date part changes: the field keeps 14:30, the dataset enters dsEdit, and
    // OnDataUpdate fires once.
    enter(e, u"07042025"_s);
    EXPECT_EQ(dt.AsDateTime(), QDateTime(QDate(2025, 4, 7), QTime(14, 30)));
    EXPECT_EQ(tbGrpDoc.State(), TDataSetState::dsEdit);
    EXPECT_EQ(updates, 1);

    // The extra digit is typed and then undone by Escape, which brings back the field's current
    // value, "07.04.2025".
    test::typeText(e, u"1"_s);
    test::pressKey(e, Qt::Key_Escape); // the field's value again
    EXPECT_EQ(e->text(), u"07.04.2025"_s);

    // Emptying the text and pressing Enter writes Null; the post then stores NULL in the table.
    e->selectAll();
    test::pressKey(e, Qt::Key_Delete);
    test::pressKey(e, Qt::Key_Return);
    EXPECT_TRUE(dt.IsNull());
    ASSERT_TRUE(tbGrpDoc.Post());
    EXPECT_TRUE(db.scalar(u"SELECT Dt FROM GrpDoc"_s).isNull());
}

// A text that is no date (a day or a month that does not exist, a date typed half-way) is refused where it
// is typed: a short message, the blink, then the last accepted date; the field keeps its value, and only an
// emptied text clears it.
TEST_F(DateEdit, UnreadableTextIsRefusedAndTheFieldKeepsItsDate)
{
    struct Case
    {
        const char *name;
        QString keys; ///< typed over the text from its start
        QString shown;
        bool leaveWithEnter;
    };
    const Case cases[] = {
        {"no such day", u"3102"_s, u"31.02.2025"_s, false},
        {"no such month", u"0123"_s, u"01.23.2025"_s, true},
        {"half a date", u"12"_s, u"12.."_s, true},
    };
    const QDateTime kept(QDate(2025, 3, 3), QTime(14, 30));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *e = dateEdit<TvemraDBDateEdit>();
        e->show();
        auto *other = new QLineEdit(&window);
        other->setGeometry(10, 40, 120, 24);
        other->show();
        e->SetDataSource(&dsGrpDoc);
        e->SetDataField(u"Dt"_s);
        test::focusTo(e);
        e->setCursorPosition(0);
        // Short key sequences first clear the text, so "12" leaves "12.."; longer ones overtype
        // the day and month of "03.03.2025" from the start and keep the year 2025.
        if (c.keys.size() < 4) {
            e->selectAll();
            test::pressKey(e, Qt::Key_Delete);
        }
        test::typeText(e, c.keys);
        ASSERT_EQ(e->text(), c.shown);
        // Some cases end with Enter and some do not; moving the focus to the other line edit must
        // refuse the text in both.
        if (c.leaveWithEnter)
            test::pressKey(e, Qt::Key_Return);
        test::focusTo(other);
        // Exactly one box, in Russian, is expected, and the blink has begun.
        EXPECT_EQ(fakes.boxes.texts(), QStringList{u"Неверная дата."_s});
        EXPECT_TRUE(e->Blinking());
        // After the whole blink, the text is back to the field's date and the field still holds
        // 14:30 on 3 March.
        fakes.clock.advance(1000);
        EXPECT_EQ(e->text(), u"03.03.2025"_s);
        EXPECT_EQ(tbGrpDoc.FieldByName(u"Dt"_s).AsDateTime(), kept);
        // The typing may have put the dataset into edit; it is posted so the database check reads
        // a saved row.
        if (tbGrpDoc.State() != TDataSetState::dsBrowse) {
            ASSERT_TRUE(tbGrpDoc.Post());
        }
        // The stored value is an OLE date number, converted back here for comparison with kept.
        EXPECT_EQ(oledate::toDateTime(db.scalar(u"SELECT Dt FROM GrpDoc"_s).realValue()), kept);
        fakes.boxes.clear();
        delete other;
        delete e;
    }
}

// A date typed and left in the box (no Enter, no leaving it) is what a post asked for by another command
// writes; a text that is no date refuses aloud and stops that post, the field keeping its value.
TEST_F(DateEdit, APostBeforeEditingIsDoneWritesTheTypedDateOrIsRefused)
{
    struct Case
    {
        const char *name;
        std::function<void(TvemraDBDateEdit *)> type;
        bool posts;
        QDateTime want; ///< the stored value; invalid for Null
    };
    // over builds a step that types the given digits from position 0, over the field's text.
    const auto over = [](const QString &digits) {
        return [digits](TvemraDBDateEdit *e) {
            e->setCursorPosition(0);
            test::typeText(e, digits);
        };
    };
    // The keypad step moves 3 March to 4 March and keeps 14:30. An emptied text stores NULL,
    // marked here by an invalid QDateTime. "3102" names no real day, so its post is refused.
    const Case cases[] = {
        {"a whole date typed", over(u"07042025"_s), true, QDateTime(QDate(2025, 4, 7), QTime(14, 30))},
        {"the keypad's step",
         [](TvemraDBDateEdit *e) { QTest::sendKeyEvent(QTest::Press, e, Qt::Key_Plus, u"+"_s, Qt::KeypadModifier); },
         true, QDateTime(QDate(2025, 3, 4), QTime(14, 30))},
        {"the text emptied",
         [](TvemraDBDateEdit *e) {
             e->selectAll();
             test::pressKey(e, Qt::Key_Delete);
         },
         true, QDateTime()},
        {"no such day", over(u"3102"_s), false, QDateTime(QDate(2025, 3, 3), QTime(14, 30))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *e = dateEdit<TvemraDBDateEdit>();
        e->SetDataSource(&dsGrpDoc);
        e->SetDataField(u"Dt"_s);
        test::focusTo(e);
        c.type(e);
        // In every case the typing alone started the dataset's edit, before any Enter.
        ASSERT_EQ(tbGrpDoc.State(), TDataSetState::dsEdit) << "the typing began the edit";
        if (c.posts) {
            EXPECT_TRUE(tbGrpDoc.Post());
            EXPECT_EQ(fakes.boxes.texts(), QStringList());
        } else {
            // The refusal throws dataset::Abort out of Post and shows the box. Once the 1000 ms
            // blink ends, the focus is back in e and a second post succeeds with the old value.
            EXPECT_THROW(tbGrpDoc.Post(), dataset::Abort);
            EXPECT_EQ(fakes.boxes.texts(), QStringList{u"Неверная дата."_s});
            EXPECT_TRUE(e->Blinking());
            fakes.clock.advance(1000);
            EXPECT_EQ(QApplication::focusWidget(), e) << "back where the refused date was typed";
            ASSERT_TRUE(tbGrpDoc.Post());
        }
        const OleVariant stored = db.scalar(u"SELECT Dt FROM GrpDoc"_s);
        if (c.want.isValid())
            EXPECT_EQ(oledate::toDateTime(stored.realValue()), c.want);
        else
            EXPECT_TRUE(stored.isNull());
        // The row is reset in the database and the dataset refreshed, so the next case again
        // starts at 3 March, 14:30.
        db.exec(u"UPDATE GrpDoc SET Dt = :pDt"_s, {{u"pDt"_s, QDateTime(QDate(2025, 3, 3), QTime(14, 30))}});
        tbGrpDoc.Refresh();
        fakes.boxes.clear();
        delete e;
    }
}

// While a refused date blinks its box is disabled: the keys typed meanwhile reach no other field, and the
// focus comes back to the box when the blink ends, unless the person has put it elsewhere.
TEST_F(DateEdit, KeysTypedWhileARefusedDateBlinksReachNoOtherField)
{
    auto *e = dateEdit();
    e->SetDate(QDate(2024, 3, 1));
    auto *next = new QLineEdit(&window);
    next->setGeometry(10, 40, 120, 24);
    next->show();
    // The loop runs twice: once with keys only, where the focus stays with the disabled edit, and
    // once after a click that moves the focus to next.
    for (const bool clickedAway : {false, true}) {
        SCOPED_TRACE(clickedAway ? "the person clicked elsewhere" : "keys only");
        next->clear();
        enter(e, u"3102"_s);
        ASSERT_TRUE(e->Blinking());
        ASSERT_FALSE(e->isEnabled());
        if (clickedAway)
            QTest::mouseClick(next, Qt::LeftButton);
        // A key sent to a null widget goes to the focus widget, as a keyboard would send it. With
        // keys only it reaches no field, so next stays empty.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_7); // as the keyboard sends it: to the focus
        EXPECT_EQ(next->text(), clickedAway ? u"7"_s : QString());
        fakes.clock.advance(1000);
        // When the blink ends, the focus returns to e only if the person did not put it elsewhere.
        EXPECT_EQ(QApplication::focusWidget(), clickedAway ? static_cast<QWidget *>(next) : e);
        EXPECT_EQ(e->Date(), QDate(2024, 3, 1));
        fakes.boxes.clear();
    }
}

TEST_F(DateEdit, BoundEditIsEnabledOnlyOverAWritableField)
{
    auto *e = dateEdit<TvemraDBDateEdit>();
    // An edit with no data source stays disabled.
    EXPECT_FALSE(e->isEnabled());
    e->SetDataSource(&dsGrpDoc);
    e->SetDataField(u"Dt"_s);
    EXPECT_TRUE(e->isEnabled());
    // SetEnabled(false) wins over a writable field; SetEnabled(true) only lets the binding decide
    // again.
    e->SetEnabled(false);
    EXPECT_FALSE(e->isEnabled());
    e->SetEnabled(true);
    tbGrpDoc.FieldByName(u"Dt"_s).SetReadOnly(true);
    // Dt is bound again after it became read-only, and bound so, the edit stays disabled.
    e->SetDataField(u"N"_s);
    e->SetDataField(u"Dt"_s);
    EXPECT_FALSE(e->isEnabled());
    tbGrpDoc.FieldByName(u"Dt"_s).SetReadOnly(false);
    e->SetDataField(u"N"_s); // not a date-time field: shown empty
    EXPECT_EQ(e->text(), u".."_s);
    // Closing the dataset disables the edit even though Dt is writable again.
    tbGrpDoc.Close();
    EXPECT_FALSE(e->isEnabled());
}

TEST_F(DateEdit, CalendarDropDownOpensBelowAndPicksOnAClick)
{
    auto *e = dateEdit();
    // csPopup opens a drop-down calendar instead of the dialog.
    e->SetCalendarStyle(TCalendarStyle::csPopup);
    e->SetDate(QDate(2024, 3, 1));
    QDate picked;
    e->OnUserChangedDate = [&](QObject *sender) { picked = static_cast<TCustomVemraDateEdit *>(sender)->Date(); };
    test::ModalAction pick([e](QWidget *popup) {
        // The popup's top-left corner sits at the edit's bottom-left corner, in global
        // coordinates.
        EXPECT_EQ(popup->frameGeometry().top(), e->mapToGlobal(QPoint(0, e->height())).y());
        EXPECT_EQ(popup->frameGeometry().left(), e->mapToGlobal(QPoint(0, 0)).x());
        auto *calendar = test::findByName<QCalendarWidget>(popup, u"calendar"_s);
        calendar->setSelectedDate(QDate(2024, 3, 21));
        // A click on a day picks it at once, with no OK button; emitting the signal stands in for
        // the mouse.
        emit calendar->clicked(QDate(2024, 3, 21));
    });
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    EXPECT_TRUE(pick.done());
    EXPECT_EQ(picked, QDate(2024, 3, 21));
    EXPECT_EQ(e->text(), u"21.03.2024"_s);
}

TEST_F(DateEdit, EveryWayOfEnteringADateOnABrowsingRecordIsStored)
{
    struct Case
    {
        const char *name;
        std::function<void(TvemraDBDateEdit *)> enter;
        QDate want;
    };
    const auto keypad = [](Qt::Key key, const char *text) {
        return [key, text](TvemraDBDateEdit *e) {
            QTest::sendKeyEvent(QTest::Press, e, key, QString::fromLatin1(text), Qt::KeypadModifier);
            test::pressKey(e, Qt::Key_Return);
        };
    };
    // Keypad plus and minus step from 3 March to 4 March and 2 March; "t" gives kToday, and the
    // digits or the calendar give the date they name.
    const Case cases[] = {
        {"keypad plus", keypad(Qt::Key_Plus, "+"), QDate(2025, 3, 4)},
        {"keypad minus", keypad(Qt::Key_Minus, "-"), QDate(2025, 3, 2)},
        {"t", [](TvemraDBDateEdit *e) { test::typeText(e, u"t\n"_s); }, kToday},
        {"digits",
         [](TvemraDBDateEdit *e) {
             e->selectAll();
             test::typeText(e, u"09032025\n"_s);
         },
         QDate(2025, 3, 9)},
        {"the calendar",
         [](TvemraDBDateEdit *e) {
             test::ModalAction pick([](QWidget *dialog) {
                 test::findByName<QCalendarWidget>(dialog, u"calendar"_s)->setSelectedDate(QDate(2025, 3, 20));
                 test::clickButton(dialog, u"OK"_s);
             });
             QTest::mouseClick(e->Button(), Qt::LeftButton);
             EXPECT_TRUE(pick.done());
         },
         QDate(2025, 3, 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *e = dateEdit<TvemraDBDateEdit>();
        e->SetDataSource(&dsGrpDoc);
        e->SetDataField(u"Dt"_s);
        // Each case starts with the record browsing, so the entry itself must begin the edit.
        ASSERT_EQ(tbGrpDoc.State(), TDataSetState::dsBrowse);
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(5, e->height() / 2)); // the focus as a click gives it
        c.enter(e);
        EXPECT_EQ(e->Date(), c.want);
        // The time 14:30 survives whichever way the date was entered.
        EXPECT_EQ(tbGrpDoc.FieldByName(u"Dt"_s).AsDateTime(), QDateTime(c.want, QTime(14, 30)));
        ASSERT_TRUE(tbGrpDoc.Post());
        EXPECT_EQ(oledate::toDateTime(db.scalar(u"SELECT Dt FROM GrpDoc"_s).realValue()),
                  QDateTime(c.want, QTime(14, 30)));
        // Dt is put back to 3 March and posted, ready for the next case.
        tbGrpDoc.Edit();
        tbGrpDoc.FieldByName(u"Dt"_s).SetAsDateTime(QDateTime(QDate(2025, 3, 3), QTime(14, 30)));
        ASSERT_TRUE(tbGrpDoc.Post());
        delete e;
    }
}

TEST_F(DateEdit, ReadOnlyBoundEditIgnoresStepsAndToday)
{
    auto *e = dateEdit<TvemraDBDateEdit>();
    e->SetDataSource(&dsGrpDoc);
    e->SetDataField(u"Dt"_s);
    // SetReadOnly on an edit that is bound to a writable field.
    e->SetReadOnly(true);
    test::focusTo(e);
    QTest::sendKeyEvent(QTest::Press, e, Qt::Key_Plus, u"+"_s, Qt::KeypadModifier);
    test::typeText(e, u"t\n"_s);
    EXPECT_EQ(e->text(), u"03.03.2025"_s);
    // Neither the step nor "t" began an edit on the dataset.
    EXPECT_EQ(tbGrpDoc.State(), TDataSetState::dsBrowse);
}
