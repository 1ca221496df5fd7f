/*
 * Breaks SQL text into tokens in one left-to-right pass. The first character picks the token
 * class, and its branch consumes greedily, so each pass of the loop advances at least one
 * character. Each token records its exact slice and start position. QuoteEnd and QuoteType are the
 * virtual hooks that decide which characters open quoted tokens and of what kind, while the
 * doubled-quote and bracket rules stay shared. FindParamMarkers reuses Tokenize, and the two
 * escape helpers undo each other.
 */
#include "platform/dbc/tokenizer.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
// Marked texts look like ~<|5|<~hello~>|5|>~: the length guards against a mark inside the text itself.
QString escOpen()
{
    return QStringLiteral("~<|");
}
QString escClose()
{
    return QStringLiteral("|>~");
}

// Digits cannot start a word, so "1abc" becomes an integer followed by a word; "#" may only
// continue a word.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'$';
}
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'$' || c == u'#';
}

// A match makes one token of two characters, so "::" stays whole and TSQLStrings never sees its
// ":" as a parameter marker.
const QString kTwoCharSymbols[] = {u"<>"_s, u"<="_s, u">="_s, u"!="_s, u"::"_s, u"||"_s, u":="_s};
} // namespace

QChar TTokenizer::QuoteEnd(QChar c) const
{
    if (c == u'\'' || c == u'"')
        return c;
    return {};
}

// Any opener other than a double quote, including one a subclass adds in QuoteEnd, yields a
// literal.
TTokenType TTokenizer::QuoteType(QChar c) const
{
    return c == u'"' ? TTokenType::ttQuotedIdentifier : TTokenType::ttQuoted;
}

std::vector<TToken> TTokenizer::Tokenize(const QString &sql) const
{
    std::vector<TToken> tokens;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        TTokenType type = TTokenType::ttSymbol;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            type = TTokenType::ttWhitespace;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The newline is left out of the comment, so it starts the following whitespace token.
            while (i < n && sql[i] != u'\n')
                ++i;
            type = TTokenType::ttComment;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const auto end = sql.indexOf(u"*/"_s, i + 2);
            // An unterminated block comment takes the rest of the text.
            i = end < 0 ? n : int(end) + 2;
            type = TTokenType::ttComment;
        } else if (const QChar close = QuoteEnd(c); !close.isNull()) {
            type = QuoteType(c);
            ++i;
            // An unterminated quote likewise runs to the end of the text.
            while (i < n) {
                if (sql[i] == close) {
                    // A doubled closing quote stands for itself, except for brackets.
                    if (close != u']' && i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            type = TTokenType::ttInteger;
            while (i < n && sql[i].isDigit())
                ++i;
            if (i < n && sql[i] == u'.') {
                type = TTokenType::ttFloat;
                ++i;
                while (i < n && sql[i].isDigit())
                    ++i;
            }
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                int j = i + 1;
                if (j < n && (sql[j] == u'+' || sql[j] == u'-'))
                    ++j;
                if (j < n && sql[j].isDigit()) {
                    type = TTokenType::ttFloat;
                    i = j;
                    while (i < n && sql[i].isDigit())
                        ++i;
                }
            }
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(sql[i]))
                ++i;
            type = TTokenType::ttWord;
        } else {
            // The default is a one-character symbol, widened when the next two characters match a
            // two-character symbol.
            i += 1;
            for (const QString &s : kTwoCharSymbols) {
                if (QStringView(sql).mid(start, 2) == s) {
                    i = start + 2;
                    break;
                }
            }
        }
        tokens.push_back(TToken{type, sql.mid(start, i - start), start});
    }
    return tokens;
}

std::vector<int> TTokenizer::FindParamMarkers(const QString &sql) const
{
    std::vector<int> result;
    for (const TToken &t : Tokenize(sql)) {
        if (t.Type == TTokenType::ttSymbol && t.Value == u"?"_s)
            result.push_back(t.Position);
    }
    return result;
}

QString TTokenizer::GetEscapeString(const QString &text)
{
    const QString len = QString::number(text.size());
    return escOpen() + len + u"|<~"_s + text + u"~>|"_s + len + escClose();
}

QString TTokenizer::RemoveEscapeMarks(const QString &text)
{
    static const QRegularExpression open(uR"(~<\|(\d+)\|<~)"_s);
    QString result;
    int pos = 0;
    while (true) {
        const auto m = open.match(text, pos);
        if (!m.hasMatch())
            break;
        const int len = m.captured(1).toInt();
        const int body = int(m.capturedEnd());
        const QString close = u"~>|"_s + m.captured(1) + escClose();
        // The closing mark is looked for exactly len characters after the body starts, so a body
        // may itself contain "~>|". If the mark is not there, the opener is copied through as
        // plain text and scanning resumes at the body.
        if (QStringView(text).mid(body + len, close.size()) != close) {
            result += QStringView(text).mid(pos, body - pos);
            pos = body;
            continue;
        }
        result += QStringView(text).mid(pos, m.capturedStart() - pos);
        result += QStringView(text).mid(body, len);
        pos = body + len + int(close.size());
    }
    result += QStringView(text).mid(pos);
    return result;
}

// Returns the token unchanged unless it has at least two characters and is wrapped in matching
// quotes or brackets. For example, "'it''s'" gives "it's", while brackets are stripped without
// undoubling.
QString TTokenizer::Unquote(const QString &token)
{
    if (token.size() < 2)
        return token;
    const QChar open = token.front();
    const QChar close = open == u'[' ? u']' : open;
    if ((open != u'\'' && open != u'"' && open != u'[') || token.back() != close)
        return token;
    QString body = token.mid(1, token.size() - 2);
    if (close != u']')
        body.replace(QString(2, close), QString(close));
    return body;
}

} // namespace dbc
