#pragma once

#include <QString>

#include <vector>

namespace dbc {

enum class TTokenType { ttWord, ttQuoted, ttQuotedIdentifier, ttInteger, ttFloat, ttSymbol, ttWhitespace, ttComment };

struct TToken
{
    TTokenType Type = TTokenType::ttSymbol;
    QString Value;    ///< the token's text exactly as it stands in the source
    int Position = 0; ///< index of its first character in the source
};

/// The generic SQL tokenizer: 'single' strings, "double" quoted identifiers, -- and /* */ comments,
/// numbers, words, symbols and whitespace. Concatenating the values of all tokens gives the source back.
class TTokenizer
{
public:
    virtual ~TTokenizer() = default;

    std::vector<TToken> Tokenize(const QString &sql) const;
    /// Positions of the "?" parameter markers, skipping those inside literals, identifiers and comments.
    std::vector<int> FindParamMarkers(const QString &sql) const;

    /// Marks a text (an escaped binary value) so that later string conversion leaves it untouched.
    static QString GetEscapeString(const QString &text);
    /// Removes the marks of `GetEscapeString`, keeping the marked texts.
    static QString RemoveEscapeMarks(const QString &text);

    /// The text of a quoted literal or identifier token without its quotes (doubled quotes made single).
    static QString Unquote(const QString &token);

protected:
    /// The closing character when `c` opens a quoted token, else a null QChar.
    virtual QChar QuoteEnd(QChar c) const;
    /// Literal (ttQuoted) or identifier (ttQuotedIdentifier) for a token opened by `c`.
    virtual TTokenType QuoteType(QChar c) const;
};

} // namespace dbc
