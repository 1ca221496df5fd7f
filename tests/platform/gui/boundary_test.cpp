/*
 * Checks that gui::atBoundary runs a body and returns true when it finishes. If an exception
 * escapes the body, it shows an error box with the exception's text, swallows the exception and
 * returns false. A dataset::Abort is swallowed without any box. Each test installs test::GuiFakes,
 * so boxes are recorded in fakes.boxes rather than shown.
 */
#include "platform/gui/boundary.h"
#include "support/guifakes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

TEST(AtBoundary, ShowsTheErrorTextAndSwallowsTheException)
{
    struct Case
    {
        const char *name;
        std::function<void()> body;
        QString want;
    };
    // Each case throws a different exception type, and the wanted box text is that exception's own
    // message, Cyrillic included.
    const Case cases[] = {
        {"database error keeps the provider's text",
         [] { throw dbc::DbError(u"Не удалось открыть файл 'gmr.mdb'."_s, -2147467259); },
         u"Не удалось открыть файл 'gmr.mdb'."_s},
        {"any std::exception", [] { throw std::runtime_error("Ошибка загрузки данных 1 (row:7)"); },
         u"Ошибка загрузки данных 1 (row:7)"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::GuiFakes fakes;
        // ran starts true, so EXPECT_FALSE proves that atBoundary itself produced false.
        bool ran = true;
        EXPECT_NO_THROW(ran = gui::atBoundary(nullptr, c.body));
        EXPECT_FALSE(ran);
        ASSERT_EQ(fakes.boxes.shown().size(), 1u);
        EXPECT_EQ(fakes.boxes.shown()[0].kind, gui::BoxKind::Error);
        EXPECT_EQ(fakes.boxes.shown()[0].text, c.want);
        EXPECT_EQ(fakes.boxes.shown()[0].caption, QString()); // the application title
    }
}

TEST(AtBoundary, AbortIsSilent)
{
    test::GuiFakes fakes;
    bool ran = true;
    EXPECT_NO_THROW(ran = gui::atBoundary(nullptr, [] { throw dataset::Abort{}; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(fakes.boxes.shown().empty());
}

TEST(AtBoundary, CompletedBodyShowsNothing)
{
    test::GuiFakes fakes;
    int calls = 0;
    EXPECT_TRUE(gui::atBoundary(nullptr, [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fakes.boxes.shown().empty());
}
