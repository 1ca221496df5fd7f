/*
 * Analyses SQL text at the token level, with no full grammar. tokenize splits the text into
 * identifiers, quoted names, strings, numbers, parameter markers and single-character punctuation,
 * skipping whitespace and comments. analyseStatement classifies a statement by its first keyword
 * and collects its identifiers; for INSERT and UPDATE it records which "?N" marker feeds which
 * column, for SELECT the text of each top-level item, and for DDL the named object.
 * baseColumnOfExpression drops a select item's alias and asks the caller's resolve callback
 * whether the expression comes down to a table column. The helpers work on half-open token index
 * ranges and track parenthesis depth, so commas and keywords inside nested parentheses are
 * ignored.
 */
#include "platform/ado/jet/jetanalysis.h"

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

namespace {

enum class Tok { Ident, QuotedIdent, String, Number, Param, Punct };

struct Token
{
    Tok kind;
    QString text; // identifiers unquoted; punctuation as written
    qsizetype begin;
    qsizetype end;
};

std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A "--" comment runs up to the newline, and the newline itself is then skipped as
        // whitespace.
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(u"*/"_s, i + 2);
            // An unterminated block comment swallows the rest of the text.
            i = close < 0 ? n : close + 2;
            continue;
        }
        const qsizetype start = i;
        // Single quotes give a String token; double quotes, backticks and brackets give a
        // QuotedIdent. The text is kept without its delimiters, and a doubled closer stands for
        // one quote character, e.g. 'it''s' gives "it's". For brackets the first ']' always
        // closes. An unterminated quote runs to the end of the text.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            QString text;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    if (close != u']' && i + 1 < n && sql[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            out.push_back({c == u'\'' ? Tok::String : Tok::QuotedIdent, text, start, i});
            continue;
        }
        if (c.isLetter() || c == u'_' || c == u'$' || c == u'@') {
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$' || sql[i] == u'@'))
                ++i;
            out.push_back({Tok::Ident, sql.mid(start, i - start), start, i});
            continue;
        }
        // Letters are absorbed too, so "1e5" stays one token, but "1e-5" splits at the '-'.
        if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'.'))
                ++i;
            out.push_back({Tok::Number, sql.mid(start, i - start), start, i});
            continue;
        }
        // The marker character stays in the text, e.g. "?3". A bare "?" or a ":name" later yields
        // no number in paramOf, because the text after the first character is not an integer.
        if (c == u'?' || c == u':') {
            ++i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_'))
                ++i;
            out.push_back({Tok::Param, sql.mid(start, i - start), start, i});
            continue;
        }
        ++i;
        // Multi-character operators such as "<=" become one token per character.
        out.push_back({Tok::Punct, QString(c), start, i});
    }
    return out;
}

bool isIdent(const Token &t)
{
    return t.kind == Tok::Ident || t.kind == Tok::QuotedIdent;
}
bool isWord(const Token &t, QLatin1StringView word)
{
    // Only unquoted identifiers can match a keyword, so [FROM] is never taken as one.
    return t.kind == Tok::Ident && t.text.compare(word, Qt::CaseInsensitive) == 0;
}
bool isPunct(const Token &t, char16_t c)
{
    return t.kind == Tok::Punct && t.text.size() == 1 && t.text[0] == c;
}

using Range = std::pair<size_t, size_t>; // [first, last)

/// Splits [first, last) at commas outside parentheses.
std::vector<Range> splitTopLevel(const std::vector<Token> &toks, size_t first, size_t last)
{
    std::vector<Range> parts;
    int depth = 0;
    size_t start = first;
    for (size_t i = first; i < last; ++i) {
        if (isPunct(toks[i], u'('))
            ++depth;
        else if (isPunct(toks[i], u')'))
            --depth;
        else if (depth == 0 && isPunct(toks[i], u',')) {
            parts.emplace_back(start, i);
            start = i + 1;
        }
    }
    // A trailing comma adds no empty part.
    if (start < last)
        parts.emplace_back(start, last);
    return parts;
}

/// Index of the ')' closing the '(' at `open`, or `last`.
size_t closing(const std::vector<Token> &toks, size_t open, size_t last)
{
    int depth = 0;
    for (size_t i = open; i < last; ++i) {
        if (isPunct(toks[i], u'('))
            ++depth;
        else if (isPunct(toks[i], u')') && --depth == 0)
            return i;
    }
    // Returning `last` when the group is unbalanced makes callers that compare the result with
    // r.second - 1 reject the range.
    return last;
}

/// Strips enclosing parentheses around a whole range.
Range unwrap(const std::vector<Token> &toks, Range r)
{
    // Strips only while the opening '(' closes at the very end, so "((?1))" becomes "?1" but
    // "(a)+(b)" stays whole.
    while (r.second - r.first >= 2 && isPunct(toks[r.first], u'(') && closing(toks, r.first, r.second) == r.second - 1)
        r = {r.first + 1, r.second - 1};
    return r;
}

/// A parameter number when the range is exactly one "?N" marker.
int paramOf(const std::vector<Token> &toks, Range r)
{
    r = unwrap(toks, r);
    if (r.second - r.first != 1 || toks[r.first].kind != Tok::Param)
        return 0;
    bool ok = false;
    const int n = toks[r.first].text.mid(1).toInt(&ok);
    return ok ? n : 0;
}

/// Reads a possibly qualified name at `i`; leaves `i` after it.
QString readName(const std::vector<Token> &toks, size_t &i)
{
    // For "db.tbl" this returns "tbl", the last part; when no identifier is at `i`, it returns an
    // empty name and leaves `i` unchanged.
    QString name;
    while (i < toks.size() && isIdent(toks[i])) {
        name = toks[i].text;
        ++i;
        if (i + 1 < toks.size() && isPunct(toks[i], u'.') && isIdent(toks[i + 1]))
            ++i;
        else
            break;
    }
    return name;
}

void readInsert(const std::vector<Token> &toks, size_t i, StatementShape &shape)
{
    // Without INTO, `i` runs past the end and the table stays empty.
    while (i < toks.size() && !isWord(toks[i], "INTO"_L1))
        ++i;
    ++i;
    shape.table = readName(toks, i);
    // An "AS alias" after the table name is skipped as two tokens.
    if (i < toks.size() && isWord(toks[i], "AS"_L1))
        i += 2;
    if (i >= toks.size() || !isPunct(toks[i], u'('))
        return;
    const size_t colsEnd = closing(toks, i, toks.size());
    QStringList columns;
    for (const Range &r : splitTopLevel(toks, i + 1, colsEnd)) {
        size_t at = r.first;
        columns << readName(toks, at);
    }
    i = colsEnd + 1;
    if (i >= toks.size() || !isWord(toks[i], "VALUES"_L1))
        return;
    ++i;
    if (i >= toks.size() || !isPunct(toks[i], u'('))
        return;
    const size_t valuesEnd = closing(toks, i, toks.size());
    const auto values = splitTopLevel(toks, i + 1, valuesEnd);
    // Values are paired with columns by position, and only a value that is exactly one "?N" marker
    // counts, e.g. "INSERT INTO t (a, b, c) VALUES (?1, 5, (?2))" gives {1, a} and {2, c}.
    for (size_t k = 0; k < values.size() && k < size_t(columns.size()); ++k)
        if (const int p = paramOf(toks, values[k]))
            shape.targets.push_back({p, columns[qsizetype(k)]});
}

void readUpdate(const std::vector<Token> &toks, size_t i, StatementShape &shape)
{
    // Skips "OR" and the word after it.
    if (i < toks.size() && isWord(toks[i], "OR"_L1))
        i += 2;
    shape.table = readName(toks, i);
    while (i < toks.size() && !isWord(toks[i], "SET"_L1))
        ++i;
    ++i;
    size_t end = i;
    int depth = 0;
    // The SET list ends at a top-level WHERE or FROM, or at the end of the text.
    for (; end < toks.size(); ++end) {
        if (isPunct(toks[end], u'('))
            ++depth;
        else if (isPunct(toks[end], u')'))
            --depth;
        else if (depth == 0 && (isWord(toks[end], "WHERE"_L1) || isWord(toks[end], "FROM"_L1)))
            break;
    }
    // Only "column = ?N" assignments count, e.g. "UPDATE t SET a = ?1, b = b + 1 WHERE id = ?2"
    // gives just {1, a}.
    for (const Range &r : splitTopLevel(toks, i, end)) {
        size_t at = r.first;
        const QString column = readName(toks, at);
        if (at < r.second && isPunct(toks[at], u'='))
            if (const int p = paramOf(toks, {at + 1, r.second}))
                shape.targets.push_back({p, column});
    }
}

void readSelectList(const QString &sql, const std::vector<Token> &toks, size_t i, StatementShape &shape)
{
    // A leading DISTINCT or ALL is skipped so that it does not become part of the first item.
    while (i < toks.size() && (isWord(toks[i], "DISTINCT"_L1) || isWord(toks[i], "ALL"_L1)))
        ++i;
    size_t end = i;
    int depth = 0;
    for (; end < toks.size(); ++end) {
        if (isPunct(toks[end], u'('))
            ++depth;
        else if (isPunct(toks[end], u')'))
            --depth;
        else if (depth == 0
                 && (isWord(toks[end], "FROM"_L1) || isWord(toks[end], "UNION"_L1) || isWord(toks[end], "WHERE"_L1)
                     || isWord(toks[end], "ORDER"_L1) || isWord(toks[end], "LIMIT"_L1) || isPunct(toks[end], u';')))
            break;
    }
    // Each item is copied from the original text, from its first token's start to its last token's
    // end, so quoting and spacing stay as written, e.g. "SELECT a AS x, Sum(b) FROM t" gives "a AS
    // x" and "Sum(b)".
    for (const Range &r : splitTopLevel(toks, i, end))
        shape.selectItems.push_back(sql.mid(toks[r.first].begin, toks[r.second - 1].end - toks[r.first].begin));
}

bool resolveRange(const std::vector<Token> &toks, Range r,
                  const std::function<bool(const QString &, const QString &)> &resolve, int depth)
{
    // Past a depth of 8 nested subqueries or calls, the expression counts as unresolved.
    if (depth > 8)
        return false;
    r = unwrap(toks, r);
    const size_t len = r.second - r.first;
    // A bare name is passed with an empty table.
    if (len == 1 && isIdent(toks[r.first]))
        return resolve({}, toks[r.first].text);
    if (len == 3 && isIdent(toks[r.first]) && isPunct(toks[r.first + 1], u'.') && isIdent(toks[r.first + 2]))
        return resolve(toks[r.first].text, toks[r.first + 2].text);
    if (len >= 4 && isWord(toks[r.first], "SELECT"_L1)) {
        // A scalar subquery has the type of its one select item.
        int parens = 0;
        for (size_t i = r.first + 1; i < r.second; ++i) {
            if (isPunct(toks[i], u'('))
                ++parens;
            else if (isPunct(toks[i], u')'))
                --parens;
            else if (parens == 0 && (isPunct(toks[i], u',') || isWord(toks[i], "FROM"_L1))) {
                size_t end = i;
                if (end >= r.first + 3 && isIdent(toks[end - 1]) && isWord(toks[end - 2], "AS"_L1))
                    end -= 2;
                // Only an "AS alias" is dropped here, e.g. "(SELECT Max(p.price) AS m FROM p)"
                // resolves through Max to table "p", column "price".
                return end > r.first + 1 && resolveRange(toks, {r.first + 1, end}, resolve, depth + 1);
            }
        }
        return false;
    }
    if (len >= 3 && isWord(toks[r.first], "CASE"_L1) && isWord(toks[r.second - 1], "END"_L1)) {
        // IIf arrives as CASE WHEN c THEN a ELSE b END: the branches decide
        int parens = 0;
        size_t branch = 0;
        for (size_t i = r.first + 1; i < r.second; ++i) {
            if (isPunct(toks[i], u'('))
                ++parens;
            else if (isPunct(toks[i], u')'))
                --parens;
            if (parens != 0)
                continue;
            const bool opensBranch = isWord(toks[i], "THEN"_L1) || isWord(toks[i], "ELSE"_L1);
            const bool closesBranch = isWord(toks[i], "WHEN"_L1) || isWord(toks[i], "ELSE"_L1)
                                      || isWord(toks[i], "END"_L1);
            // ELSE closes the THEN branch before it opens its own, and the first branch that
            // resolves wins; WHEN conditions never open a branch, so they are never resolved.
            if (closesBranch && branch && resolveRange(toks, {branch, i}, resolve, depth + 1))
                return true;
            if (closesBranch)
                branch = 0;
            if (opensBranch)
                branch = i + 1;
        }
        return false;
    }
    if (len >= 3 && isIdent(toks[r.first]) && isPunct(toks[r.first + 1], u'(')
        && closing(toks, r.first + 1, r.second) == r.second - 1) {
        const QString fn = toks[r.first].text.toLower();
        const auto args = splitTopLevel(toks, r.first + 2, r.second - 1);
        if (args.empty())
            return false;
        static const QStringList kOverFirst = {u"sum"_s, u"min"_s,      u"max"_s,    u"first"_s, u"last"_s,
                                               u"nz"_s,  u"coalesce"_s, u"ifnull"_s, u"total"_s};
        const bool overFirst = kOverFirst.contains(fn) || fn.endsWith(u"_first"_s) || fn.endsWith(u"_last"_s)
                               || fn.endsWith(u"_nz"_s);
        // These functions take the column of their first argument.
        if (overFirst)
            return resolveRange(toks, args.front(), resolve, depth + 1);
        // Only the two result arguments of a three-argument iif are tried, never the condition.
        if ((fn == u"iif"_s || fn.endsWith(u"_iif"_s)) && args.size() == 3)
            return resolveRange(toks, args[1], resolve, depth + 1) || resolveRange(toks, args[2], resolve, depth + 1);
    }
    return false;
}

} // namespace

StatementShape analyseStatement(const QString &sql)
{
    StatementShape shape;
    const auto toks = tokenize(sql);
    // Quoted identifiers are included, in text order and with duplicates.
    for (const Token &t : toks)
        if (isIdent(t))
            shape.identifiers << t.text;
    size_t i = 0;
    // Leading parentheses are skipped so that "(SELECT ...)" is still classified.
    while (i < toks.size() && isPunct(toks[i], u'('))
        ++i;
    if (i >= toks.size() || toks[i].kind != Tok::Ident)
        return shape;
    const QString first = toks[i].text.toUpper();
    ++i;
    // WITH and VALUES count as selects but yield no select items.
    if (first == u"SELECT"_s || first == u"WITH"_s || first == u"VALUES"_s) {
        shape.kind = StatementKind::Select;
        if (first == u"SELECT"_s)
            readSelectList(sql, toks, i, shape);
    } else if (first == u"INSERT"_s || first == u"REPLACE"_s) {
        shape.kind = StatementKind::Insert;
        readInsert(toks, i, shape);
    } else if (first == u"UPDATE"_s) {
        shape.kind = StatementKind::Update;
        readUpdate(toks, i, shape);
    } else if (first == u"DELETE"_s) {
        // DELETE records neither a table nor any targets.
        shape.kind = StatementKind::Delete;
    } else if (first == u"CREATE"_s || first == u"DROP"_s || first == u"ALTER"_s) {
        shape.kind = first == u"CREATE"_s ? StatementKind::Create
                     : first == u"DROP"_s ? StatementKind::Drop
                                          : StatementKind::Alter;
        while (i < toks.size() && !isWord(toks[i], "TABLE"_L1) && !isWord(toks[i], "INDEX"_L1)
               && !isWord(toks[i], "VIEW"_L1))
            ++i;
        ++i;
        while (i < toks.size()
               && (isWord(toks[i], "IF"_L1) || isWord(toks[i], "NOT"_L1) || isWord(toks[i], "EXISTS"_L1)))
            ++i;
        // After INDEX, this records the index name, e.g. "CREATE INDEX ix ON t" gives "ix".
        shape.table = readName(toks, i);
    }
    return shape;
}

bool baseColumnOfExpression(const QString &item,
                            const std::function<bool(const QString &table, const QString &column)> &resolve)
{
    const auto toks = tokenize(item);
    size_t last = toks.size();
    // "expr AS alias" or "expr alias"
    if (last >= 2 && isIdent(toks[last - 1]) && isWord(toks[last - 2], "AS"_L1))
        last -= 2;
    else if (last >= 2 && isIdent(toks[last - 1]) && (isPunct(toks[last - 2], u')') || isIdent(toks[last - 2])))
        last -= 1;
    // An item that is empty or only "AS alias" has nothing to resolve.
    if (last == 0)
        return false;
    return resolveRange(toks, {0, last}, resolve, 0);
}

} // namespace ado::jet
