// The login's password forms and rights texts, without a window.
#include "core/login.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(UsrPwd, StoredFormsMatchTheirPasswords)
{
    const QString hash = MakeUsrPwd(u"Тайна-1"_s);
    // MakeUsrPwd returns a salted form that IsUsrPwdHash recognises and that does not contain the
    // password text.
    ASSERT_TRUE(IsUsrPwdHash(hash));
    EXPECT_FALSE(hash.contains(u"Тайна-1"_s));
    EXPECT_NE(MakeUsrPwd(u"Тайна-1"_s), hash); // a fresh salt each time

    struct Case
    {
        const char *name;
        QString stored;
        QString typed;
        TPwdMatch want;
    };
    // An empty stored value matches only an empty typed one. A stored value that is not a hash is
    // compared as plain, case-sensitive text and reported as MatchLegacyPlain, a result distinct
    // from Match. A hash is checked case-sensitively, and typing the stored hash itself does not
    // match.
    const Case cases[] = {
        {"no password, empty typed", u""_s, u""_s, TPwdMatch::Match},
        {"no password, something typed", u""_s, u"x"_s, TPwdMatch::NoMatch},
        {"legacy plain, same text", u"qwerty"_s, u"qwerty"_s, TPwdMatch::MatchLegacyPlain},
        {"legacy plain, other case", u"qwerty"_s, u"QWERTY"_s, TPwdMatch::NoMatch},
        {"legacy plain, empty typed", u"qwerty"_s, u""_s, TPwdMatch::NoMatch},
        {"hash, right password", hash, u"Тайна-1"_s, TPwdMatch::Match},
        {"hash, wrong password", hash, u"тайна-1"_s, TPwdMatch::NoMatch},
        {"hash typed as a plain text", hash, hash, TPwdMatch::NoMatch},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchUsrPwd(c.stored, c.typed), c.want);
    }
    // An empty password is stored as an empty string, which is the "no password" case above.
    EXPECT_TRUE(MakeUsrPwd(QString()).isEmpty());
}

TEST(UsrPrmText, OnlyEvenHexTextsAreAccepted)
{
    struct Case
    {
        const char *name;
        QString text;
        bool valid;
    };
    // Only an even number of ASCII hex digits is valid, in either letter case. An empty text is
    // valid too, and so is a text longer than the bitmap, which FromHex would cut. Unlike FromHex,
    // an odd length is rejected rather than read as a clear.
    const Case cases[] = {
        {"empty", u""_s, true},          {"one byte", u"03"_s, true},
        {"lower case", u"1f"_s, true},   {"longer than the bitmap", u"0102FF"_s, true},
        {"odd length", u"013"_s, false}, {"not hex", u"0G"_s, false},
        {"sign", u"+1"_s, false},        {"blank", u" 1"_s, false},
        {"prefix", u"0x"_s, false},      {"low byte a digit past ASCII", u"0\u0141"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUsrPrmText(c.text), c.valid);
    }
}
