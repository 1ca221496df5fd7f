/*
 * Tests the message-box layer. escapeButton picks the button a closed box answers with.
 * FakeMessageBoxes records every box and answers choices from a script, reporting unscripted or
 * impossible answers through the fake-misuse handler. ScopedBoxes swaps the object gui::boxes()
 * returns and restores the earlier one, and QtMessageBoxes is shown offscreen and answered by
 * test::ModalAction.
 */
#include "platform/gui/fakemessageboxes.h"
#include "platform/gui/fakemisuse.h"
#include "platform/gui/qtmessageboxes.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using gui::Box;
using gui::BoxKind;
using gui::Button;

namespace {

/// Collects what the fakes report instead of failing the test, for the tests of the reports themselves.
class MisuseLog
{
public:
    // The constructor installs a collecting handler and keeps the one it replaced. The destructor
    // restores that one, so reports are collected only while the log exists.
    MisuseLog() : m_previous(gui::setFakeMisuseHandler([this](const QString &m) { messages << m; })) {}
    ~MisuseLog() { gui::setFakeMisuseHandler(m_previous); }
    QStringList messages;

private:
    gui::FakeMisuseHandler m_previous;
};

} // namespace

TEST(EscapeButton, CancelThenNoThenOk)
{
    struct Case
    {
        const char *name;
        gui::Buttons buttons;
        Button want;
    };
    // Cancel is chosen when present, then No, then Ok. A box with Yes alone has no escape button
    // and yields Button::None.
    const Case cases[] = {
        {"ok only", Button::Ok, Button::Ok},
        {"yes/no", Button::Yes | Button::No, Button::No},
        {"ok/cancel", Button::Ok | Button::Cancel, Button::Cancel},
        {"yes/no/cancel", Button::Yes | Button::No | Button::Cancel, Button::Cancel},
        {"yes alone", Button::Yes, Button::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gui::escapeButton(c.buttons), c.want);
    }
}

TEST(FakeMessageBoxes, RecordsKindCaptionAndTextOfEveryBox)
{
    test::GuiFakes fakes;
    // An omitted caption is recorded as an empty QString, and the text is kept as given, angle
    // brackets and "\n\r" included.
    gui::boxes().information(nullptr, u"Пользователя <Admin> удалить нельзя."_s);
    gui::boxes().warning(nullptr, u"Неверная версия БД."_s, u"Gildmore"_s);
    gui::boxes().error(nullptr, u"Ошибка ФР.\n\r(): нет связи"_s);

    const auto &shown = fakes.boxes.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, BoxKind::Information);
    EXPECT_EQ(shown[0].caption, QString());
    EXPECT_EQ(shown[1].kind, BoxKind::Warning);
    EXPECT_EQ(shown[1].caption, u"Gildmore"_s);
    EXPECT_EQ(shown[2].kind, BoxKind::Error);
    EXPECT_EQ(shown[2].buttons, gui::Buttons(Button::Ok));
    EXPECT_EQ(fakes.boxes.texts(), QStringList({u"Пользователя <Admin> удалить нельзя."_s, u"Неверная версия БД."_s,
                                                u"Ошибка ФР.\n\r(): нет связи"_s}));
}

TEST(FakeMessageBoxes, ConfirmIsTrueOnlyForYes)
{
    test::GuiFakes fakes;
    // Answers are used in order, and confirm is true only for Yes. The default button is Yes
    // unless one is passed, as the second call passes No.
    fakes.boxes.answer(Button::Yes);
    fakes.boxes.answer(Button::No);
    EXPECT_TRUE(gui::boxes().confirm(nullptr, u"Удалить строку?"_s));
    EXPECT_FALSE(gui::boxes().confirm(nullptr, u"Удалить строку?"_s, Button::No));

    const auto &shown = fakes.boxes.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, BoxKind::Confirmation);
    EXPECT_EQ(shown[0].buttons, Button::Yes | Button::No);
    EXPECT_EQ(shown[0].defaultButton, Button::Yes);
    EXPECT_EQ(shown[1].defaultButton, Button::No);
}

TEST(FakeMessageBoxes, AnswersInScriptOrderAcrossOkBoxes)
{
    test::GuiFakes fakes;
    fakes.boxes.answer(Button::Cancel);
    fakes.boxes.answer(Button::Yes);
    // A box with OK alone takes nothing from the script.
    gui::boxes().information(nullptr, u"Данные выгружены."_s);
    // The information box took no answer, so ask gets Cancel, the first in the queue, and confirm
    // then gets Yes.
    EXPECT_EQ(gui::boxes().ask(nullptr, BoxKind::Warning, u"Сохранить?"_s, Button::Yes | Button::No | Button::Cancel,
                               Button::Yes),
              Button::Cancel);
    EXPECT_TRUE(gui::boxes().confirm(nullptr, u"Продолжить?"_s, Button::Yes, BoxKind::Information));
    EXPECT_EQ(fakes.boxes.shown()[2].kind, BoxKind::Information);
}

TEST(FakeMessageBoxes, ReportsUnscriptedChoiceAndForeignAnswer)
{
    gui::FakeMessageBoxes fake;
    // The fake is installed directly and nothing is scripted, so confirm returns false and reports
    // a message naming the box's text.
    const gui::ScopedBoxes installed(fake);
    MisuseLog log;

    EXPECT_FALSE(gui::boxes().confirm(nullptr, u"Удалить строку?"_s));
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_TRUE(log.messages[0].contains(u"Удалить строку?"_s));

    fake.answer(Button::Ok); // not a button of a Yes/No box
    // Ok is queued but is not Yes or No, so it is reported and confirm again returns false.
    EXPECT_FALSE(gui::boxes().confirm(nullptr, u"Очистить изображение?"_s));
    ASSERT_EQ(log.messages.size(), 2);
    EXPECT_TRUE(log.messages[1].contains(u"Очистить изображение?"_s));
}

TEST(ScopedBoxes, NestsAndRestoresThePreviousImplementation)
{
    // The object in place before any scope must be back after both scopes end, and it must be a
    // QtMessageBoxes.
    gui::MessageBoxes *real = &gui::boxes();
    gui::FakeMessageBoxes outer;
    gui::FakeMessageBoxes inner;
    {
        const gui::ScopedBoxes a(outer);
        {
            const gui::ScopedBoxes b(inner);
            EXPECT_EQ(&gui::boxes(), &inner);
        }
        EXPECT_EQ(&gui::boxes(), &outer);
    }
    EXPECT_EQ(&gui::boxes(), real);
    EXPECT_NE(dynamic_cast<gui::QtMessageBoxes *>(real), nullptr);
}

// The real box, shown offscreen and answered through the modal helper.
TEST(QtMessageBoxes, ShowsRussianButtonsAndReturnsTheOnePressed)
{
    struct Case
    {
        const char *name;
        QString press;
        bool want;
    };
    // A new box and ModalAction for each case keep the captured title, text and buttons apart.
    const Case cases[] = {{"Нет", u"Нет"_s, false}, {"Да", u"Да"_s, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gui::QtMessageBoxes real;
        QStringList buttons;
        QString title, text, defaultText;
        test::ModalAction act([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            test::clickButton(box, c.press);
        });
        EXPECT_EQ(real.confirm(nullptr, u"Удалить строку?"_s, Button::No), c.want);
        EXPECT_TRUE(act.done());
        EXPECT_EQ(text, u"Удалить строку?"_s);
        EXPECT_EQ(title, QGuiApplication::applicationDisplayName()); // no caption: the application title
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({u"Да"_s, u"Нет"_s}));
        EXPECT_EQ(defaultText, u"Нет"_s);
    }
}

TEST(QtMessageBoxes, ClosedBoxAnswersWithItsEscapeButton)
{
    gui::QtMessageBoxes real;
    // Escape closes the Ok/Cancel box without a click, so ask returns Cancel, its escape button,
    // even though Ok is the default.
    test::ModalAction act([](QWidget *modal) { test::pressKey(modal, Qt::Key_Escape); });
    EXPECT_EQ(
        real.ask(nullptr, BoxKind::Warning, u"Продолжить?"_s, Button::Ok | Button::Cancel, Button::Ok, u"Заголовок"_s),
        Button::Cancel);
    EXPECT_TRUE(act.done());
}
