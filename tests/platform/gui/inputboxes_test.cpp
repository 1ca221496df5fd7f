/*
 * Tests text and password input boxes. FakeInputBoxes answers from a scripted queue and records
 * the caption, prompt, default text and kind of each request. QtInputBoxes is shown for real, with
 * test::ModalAction typing into its line edit and pressing a button by its label.
 */
#include "platform/gui/fakeinputboxes.h"
#include "platform/gui/qtinputboxes.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(FakeInputBoxes, AnswersFromTheScriptAndRecordsTheRequest)
{
    test::GuiFakes fakes;
    fakes.inputs.answer(u"Кольцо"_s);
    // cancel() queues a cancellation, so the second request returns nullopt rather than its
    // default text.
    fakes.inputs.cancel();
    fakes.inputs.answer(u"secret"_s);

    EXPECT_EQ(gui::inputs().text(nullptr, u"Переименовать..."_s, u"Новое наименование:"_s, u"Серьги"_s), u"Кольцо"_s);
    EXPECT_EQ(gui::inputs().text(nullptr, u"Списание из партии"_s, u"Введите количество изделий"_s, u"1"_s),
              std::nullopt);
    EXPECT_EQ(gui::inputs().password(nullptr, u"Пароль"_s, u"Введите пароль:"_s), u"secret"_s);

    const auto &shown = fakes.inputs.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, u"Переименовать..."_s);
    EXPECT_EQ(shown[0].prompt, u"Новое наименование:"_s);
    EXPECT_EQ(shown[0].defaultText, u"Серьги"_s);
    EXPECT_EQ(shown[2].kind, gui::FakeInputBoxes::Kind::Password);
}

TEST(QtInputBoxes, ReturnsTheTypedTextOrNothingWhenCancelled)
{
    gui::QtInputBoxes real;
    QString prompt;
    test::ModalAction typed([&](QWidget *modal) {
        if (auto *label = modal->findChild<QLabel *>())
            prompt = label->text();
        auto *edit = modal->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), u"Серьги"_s);
        // Selecting all first makes the typed text replace the default "Серьги" instead of adding
        // to it.
        edit->selectAll();
        test::typeText(edit, u"Кольцо «Ёж»"_s);
        test::clickButton(modal, u"OK"_s);
    });
    EXPECT_EQ(real.text(nullptr, u"Переименовать..."_s, u"Новое наименование:"_s, u"Серьги"_s), u"Кольцо «Ёж»"_s);
    EXPECT_EQ(prompt, u"Новое наименование:"_s);

    // Pressing the Russian cancel label must make text() return nullopt, even though the edit
    // still holds the default text.
    test::ModalAction cancelled([](QWidget *modal) { test::clickButton(modal, u"Отмена"_s); });
    EXPECT_EQ(real.text(nullptr, u"Переименовать..."_s, u"Новое наименование:"_s, u"Серьги"_s), std::nullopt);
}

TEST(QtInputBoxes, PasswordHidesTheCharacters)
{
    gui::QtInputBoxes real;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    test::ModalAction act([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        // The echo mode is read while the dialog is still open.
        echo = edit->echoMode();
        test::typeText(edit, u"пароль1"_s);
        test::clickButton(modal, u"OK"_s);
    });
    EXPECT_EQ(real.password(nullptr, u"Пароль"_s, u"Введите пароль:"_s), u"пароль1"_s);
    EXPECT_EQ(echo, QLineEdit::Password);
}
