// Like/ALike, SQL LIKE and the NOCASE collation, folding letter case in every alphabet.
#include "platform/ado/jet/jetfunctions_common.h"

#include "platform/ado/jet/jetfunctions.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace ado::jet::detail {

namespace {

// --- UTF-8 and case folding, allocation-free for the collation and LIKE ---

// Decodes one code point; a malformed byte becomes U+DC80..U+DCFF so distinct bytes stay distinct and
// the order stays total.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char b = *p;
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
        ++p;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        cp = b & 0x07;
    } else {
        ++p;
        return 0xDC00 + b;
    }
    if (end - p <= extra) {
        ++p;
        return 0xDC00 + b;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0xDC00 + b;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra + 1;
    return cp;
}

inline char32_t fold(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    // Cyrillic, most of the workshop's texts, without the Unicode tables: А-Я, Ѐ-Џ and а-џ.
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x430 && c <= 0x45F)
        return c;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return QChar::toCaseFolded(c);
}

/// The place of a folded code point in the order: ё right after е, as the Russian alphabet has it (and the
/// programs' own sort); the first order (`kCodePointOrder`) kept the code points' order.
inline quint32 orderOf(char32_t folded, int order)
{
    constexpr char32_t kYe = 0x435;
    constexpr char32_t kYo = 0x451;
    if (order == kCodePointOrder)
        return folded;
    return folded == kYo ? 2 * kYe + 1 : 2 * quint32(folded);
}

int foldCompare(void *orderTag, int n1, const void *a, int n2, const void *b)
{
    const int order = int(reinterpret_cast<quintptr>(orderTag));
    auto p = static_cast<const unsigned char *>(a);
    auto q = static_cast<const unsigned char *>(b);
    const unsigned char *pe = p + n1;
    const unsigned char *qe = q + n2;
    // Equal bytes fold alike. The texts are compared from the last byte before their first difference that
    // starts a code point: the code points before it read the same from both (even malformed ones, which end
    // at that byte at the latest).
    qsizetype from = std::mismatch(p, pe, q, qe).first - p;
    while (from > 0 && (p[--from] & 0xC0) == 0x80) {}
    p += from;
    q += from;
    while (p < pe && q < qe) {
        if ((*p | *q) < 0x80) {
            if (*p != *q) {
                const char32_t c1 = fold(*p);
                const char32_t c2 = fold(*q);
                if (c1 != c2)
                    return c1 < c2 ? -1 : 1; // ASCII keeps its order in both
            }
            ++p;
            ++q;
            continue;
        }
        const char32_t c1 = fold(nextCodePoint(p, pe));
        const char32_t c2 = fold(nextCodePoint(q, qe));
        if (c1 != c2)
            return orderOf(c1, order) < orderOf(c2, order) ? -1 : 1;
    }
    if (p < pe)
        return 1;
    return q < qe ? -1 : 0;
}

// --- Like ---

struct Token
{
    enum class Kind : quint8 { Char, One, Many, Set };
    Kind kind = Kind::Char;
    bool negate = false;
    char32_t cp = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool matches(char32_t c) const
    {
        switch (kind) {
        case Kind::Char: return c == cp;
        case Kind::One: return true;
        case Kind::Set: {
            bool in = false;
            for (const auto &[lo, hi] : ranges)
                in = in || (c >= lo && c <= hi);
            return in != negate;
        }
        case Kind::Many: break;
        }
        return false;
    }
};

enum class Dialect { Jet, Sql };

struct Pattern
{
    std::vector<Token> tokens;
    Dialect dialect = Dialect::Jet;
    char32_t escape = 0; // SQL LIKE only; 0 for none
    bool valid = true;

    /// "%" (runs of % fold into one): every text matches, so a value need not be read.
    bool matchesAll() const { return tokens.size() == 1 && tokens.front().kind == Token::Kind::Many; }
};

void foldInto(const unsigned char *p, const unsigned char *end, std::vector<char32_t> &out)
{
    out.clear();
    while (p < end)
        out.push_back(fold(nextCodePoint(p, end)));
}

// Jet's patterns (ANSI-92 wildcards, as the provider runs them): % any run, _ one character, [abc],
// [a-z], [!a-z] / [^a-z] lists. '*' and '?' are ordinary characters: the program's patterns are built for
// ANSI-92 and never use them. SQL LIKE: % and _ with an optional escape character, no lists.
Pattern parsePattern(const std::vector<char32_t> &cps, Dialect dialect, char32_t escape)
{
    Pattern pat;
    pat.dialect = dialect;
    pat.escape = escape;
    const size_t n = cps.size();
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = cps[i];
        Token t;
        if (dialect == Dialect::Sql && escape != 0 && c == escape && i + 1 < n) {
            t.cp = cps[++i];
        } else if (c == '%') {
            if (!pat.tokens.empty() && pat.tokens.back().kind == Token::Kind::Many)
                continue;
            t.kind = Token::Kind::Many;
        } else if (c == '_') {
            t.kind = Token::Kind::One;
        } else if (c == '[' && dialect == Dialect::Jet) {
            size_t j = i + 1;
            t.kind = Token::Kind::Set;
            if (j + 1 < n && (cps[j] == '!' || cps[j] == '^') && cps[j + 1] != ']') {
                t.negate = true;
                ++j;
            }
            bool closed = false;
            for (; j < n; ++j) {
                if (cps[j] == ']') {
                    closed = true;
                    break;
                }
                if (j + 2 < n && cps[j + 1] == '-' && cps[j + 2] != ']') {
                    t.ranges.emplace_back(cps[j], cps[j + 2]);
                    j += 2;
                } else {
                    t.ranges.emplace_back(cps[j], cps[j]);
                }
            }
            if (!closed) {
                pat.valid = false;
                return pat;
            }
            i = j;
            if (t.ranges.empty() && !t.negate)
                continue; // "[]" stands for the zero-length string
        } else {
            t.cp = c;
        }
        pat.tokens.push_back(std::move(t));
    }
    return pat;
}

// Wildcard match with one back-tracking point: every token but % takes exactly one character, so
// resuming after the last % is enough.
bool matchPattern(const std::vector<Token> &tokens, const std::vector<char32_t> &value)
{
    const size_t m = tokens.size();
    const size_t n = value.size();
    size_t p = 0;
    size_t v = 0;
    size_t starP = std::numeric_limits<size_t>::max();
    size_t starV = 0;
    while (v < n) {
        if (p < m && tokens[p].kind == Token::Kind::Many) {
            starP = p++;
            starV = v;
        } else if (p < m && tokens[p].matches(value[v])) {
            ++p;
            ++v;
        } else if (starP != std::numeric_limits<size_t>::max()) {
            p = starP + 1;
            v = ++starV;
        } else {
            return false;
        }
    }
    while (p < m && tokens[p].kind == Token::Kind::Many)
        ++p;
    return p == m;
}

void deletePattern(void *p)
{
    delete static_cast<Pattern *>(p); // owned by SQLite's auxiliary-data slot from set_auxdata on
}

// UTF-8 bytes of a pattern or value: Jet's text of numbers (5 is "5", not "5.0").
QByteArray likeBytes(sqlite3_value *v)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return valueText(v).toUtf8();
    return QByteArray::fromRawData(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void likeWith(sqlite3_context *ctx, int argc, sqlite3_value **argv, Dialect dialect)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2])))
        return sqlite3_result_null(ctx);
    thread_local std::vector<char32_t> buffer;
    char32_t escape = 0;
    if (argc > 2) {
        const QByteArray esc = likeBytes(argv[2]);
        auto p = reinterpret_cast<const unsigned char *>(esc.constData());
        const unsigned char *end = p + esc.size();
        foldInto(p, end, buffer);
        if (buffer.size() != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        escape = buffer[0];
    }
    auto *cached = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<Pattern> fresh;
    if (!cached || cached->dialect != dialect || cached->escape != escape) {
        const QByteArray pat = likeBytes(argv[0]);
        const int limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
        if (pat.size() > limit)
            return sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        auto p = reinterpret_cast<const unsigned char *>(pat.constData());
        foldInto(p, p + pat.size(), buffer);
        fresh = std::make_unique<Pattern>(parsePattern(buffer, dialect, escape));
        cached = fresh.get();
    }
    if (!cached->valid)
        return sqlite3_result_error(ctx, kInvalidPattern, -1);
    bool match = true;
    if (!cached->matchesAll()) {
        const QByteArray value = likeBytes(argv[1]);
        auto p = reinterpret_cast<const unsigned char *>(value.constData());
        foldInto(p, p + value.size(), buffer);
        match = matchPattern(cached->tokens, buffer);
    }
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), deletePattern); // may free it at once: not used after
    sqlite3_result_int(ctx, match ? 1 : 0);
}

void jetLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    likeWith(ctx, argc, argv, Dialect::Jet);
}

void sqlLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    likeWith(ctx, argc, argv, Dialect::Sql);
}

} // namespace

void installTextOperators(sqlite3 *db)
{
    ado::jet::installCollation(db, kCollationOrder);
    // The operators the translated SQL uses for Like and ALike (ALike always takes ANSI-92 wildcards,
    // which is what the provider's Like takes as well) and SQLite's own LIKE; no Jet text can call them
    // by name, as the parser knows only the functions of the table.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "jet_like", 2, flags, nullptr, jetLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_alike", 2, flags, nullptr, jetLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 2, flags, nullptr, sqlLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, nullptr, sqlLike, nullptr, nullptr, nullptr);
}

} // namespace ado::jet::detail

namespace ado::jet {

void installCollation(sqlite3 *db, int order)
{
    // Replaces SQLite's ASCII-only NOCASE on this connection; the schema's COLLATE NOCASE keeps the file
    // readable by tools that only know the built-in one.
    sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, reinterpret_cast<void *>(quintptr(order)),
                                detail::foldCompare, nullptr);
}

} // namespace ado::jet
