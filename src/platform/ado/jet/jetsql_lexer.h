#pragma once

#include <QString>

#include <vector>

/// Tokens of Jet SQL. Private to the translator.
namespace ado::jet::detail {

enum class TokKind {
    End,
    Word,     ///< a bare word: a keyword or a plain name
    Name,     ///< a [bracketed] or `quoted` name
    String,   ///< 'text' or "text", the value with doubled quotes undone
    Number,   ///< digits as written
    Date,     ///< #date#; `date` holds the OLE date
    Param,    ///< :name (text with the colon)
    QParam,   ///< ?
    Identity, ///< @@IDENTITY
    Op,       ///< punctuation and operators
    Bad,      ///< a text no token can start with; `bad` tells which
};

enum class BadKind { None, String, Date, Name, Char };

struct Token
{
    TokKind kind = TokKind::End;
    QString text;
    double date = 0;
    BadKind bad = BadKind::None;
    int begin = 0; ///< offsets into the statement text
    int end = 0;

    /// A bare word equal to `keyword` (ASCII, compared without letter case).
    bool is(const char *keyword) const;
    bool isOp(const char *op) const;
};

/// Splits the whole text; the last token is End. Never throws: malformed pieces become Bad tokens.
std::vector<Token> tokenize(const QString &sql);

/// Reads the inside of a #date# literal (US month/day order for the slashed form, ISO y-m-d, month
/// names, an optional time with AM/PM); false when it is no valid date.
bool parseJetDate(const QString &text, double *oleDate);

} // namespace ado::jet::detail
