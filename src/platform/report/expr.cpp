/*
 * Parses report expressions into a tree of TfrNode, evaluates the tree against a TfrExprContext,
 * and turns values into display text. Parser is a recursive-descent parser over its own tokenizer,
 * with precedence from loosest to tightest: or, and, not, one comparison, + and -, * and /, unary
 * minus, then primaries. evaluateNode walks the tree; names, dataset fields, SUM/COUNT and all
 * other functions are answered by the context. Integers and Money stay exact and fail on overflow.
 * formatFloat, formatDateTime and displayText share the separators in formatSettings(). Parse and
 * evaluation errors are both thrown as dbc::DbError.
 */
#include "platform/report/expr.h"

#include "platform/base/dberror.h"
#include "platform/base/moneyproduct.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace report {

// Literal, Name and Field are leaves; Neg and Not take one argument, Call any number, the others
// exactly two.
enum class TfrOp { Literal, Name, Field, Call, Neg, Not, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, And, Or };

struct TfrNode
{
    TfrOp Op = TfrOp::Literal;
    QVariant Value;    ///< literal
    QString Name;      ///< name, dataset, function (upper case)
    QString FieldName; ///< field of Field
    int Depth = 1;     ///< nodes on the longest path down from this one
    std::vector<std::unique_ptr<TfrNode>> Args;
};

namespace {

// DqString is kept apart from String because only a double-quoted token is accepted as a field
// name after "dataset."; both give text literals elsewhere.
enum class Tok { End, Number, String, Ident, DqString, Op };

struct Token
{
    Tok Kind = Tok::End;
    QString Text;
    // Offset of the token's first character; error messages show it 1-based.
    int Pos = 0;
};

bool identStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
// Identifiers start with a letter or underscore and may go on with digits, underscores and '#'.
bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#';
}

// Keeps one token of lookahead in m_tok, read by the constructor; each grammar method consumes
// what it can use and leaves m_tok on the first token it cannot.
class Parser
{
public:
    explicit Parser(const QString &text) : m_s(text) { next(); }

    std::unique_ptr<TfrNode> parse()
    {
        auto n = orExpr();
        // A token left over after a full expression is an error, e.g. "1 2" fails at "2".
        if (m_tok.Kind != Tok::End)
            fail(u"лишний текст «%1»"_s.arg(m_tok.Text));
        return n;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw dbc::DbError(
            u"Ошибка в выражении «%1» (позиция %2): %3"_s.arg(excerpt(m_s, m_tok.Pos)).arg(m_tok.Pos + 1).arg(what));
    }

    /// One level of brackets, a call, "not" or "-": the parser recurses for each.
    class Nest
    {
    public:
        explicit Nest(Parser &p) : m_p(p)
        {
            if (++m_p.m_nesting > TfrExpr::kMaxNesting)
                m_p.fail(u"слишком глубокая вложенность (больше %1 уровней)"_s.arg(TfrExpr::kMaxNesting));
        }
        ~Nest() { --m_p.m_nesting; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;

    private:
        Parser &m_p;
    };

    /// Takes `n`'s children as they are and checks the depth they give it.
    std::unique_ptr<TfrNode> sized(std::unique_ptr<TfrNode> n) const
    {
        // Leaves have depth 1; "1+2+3" parses as Add(Add(1,2),3), with depths 2 and then 3.
        for (const auto &a : n->Args)
            n->Depth = std::max(n->Depth, a->Depth + 1);
        if (n->Depth > TfrExpr::kMaxDepth)
            fail(u"выражение слишком сложное (больше %1 действий подряд)"_s.arg(TfrExpr::kMaxDepth));
        return n;
    }

    void next()
    {
        // The End token is placed at the position after trailing spaces, so "unexpected end"
        // errors point at the end of the text.
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        m_tok = Token{Tok::End, {}, int(m_i)};
        if (m_i >= m_s.size())
            return;
        const QChar c = m_s[m_i];
        if (c.isDigit()) {
            // Numbers are unsigned runs of digits and dots; a minus is parsed as the unary
            // operator.
            qsizetype j = m_i;
            while (j < m_s.size() && (m_s[j].isDigit() || m_s[j] == u'.'))
                ++j;
            m_tok = Token{Tok::Number, m_s.mid(m_i, j - m_i), int(m_i)};
            m_i = j;
        } else if (c == u'\'' || c == u'"') {
            QString text;
            qsizetype j = m_i + 1;
            for (;; ++j) {
                if (j >= m_s.size())
                    fail(u"не закрыта кавычка"_s);
                if (m_s[j] == c) {
                    // A doubled quote inside a literal stands for one quote character: 'it''s'
                    // gives it's.
                    if (j + 1 < m_s.size() && m_s[j + 1] == c) {
                        text += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += m_s[j];
            }
            m_tok = Token{c == u'"' ? Tok::DqString : Tok::String, text, int(m_i)};
            m_i = j + 1;
        } else if (identStart(c)) {
            qsizetype j = m_i;
            while (j < m_s.size() && identPart(m_s[j]))
                ++j;
            m_tok = Token{Tok::Ident, m_s.mid(m_i, j - m_i), int(m_i)};
            m_i = j;
        } else {
            // Two-character operators are tried first, so "<=" is never split into "<" and "=".
            static const QString two[] = {u"<>"_s, u"<="_s, u">="_s};
            for (const QString &t : two)
                if (m_s.mid(m_i, 2) == t) {
                    m_tok = Token{Tok::Op, t, int(m_i)};
                    m_i += 2;
                    return;
                }
            if (!u"+-*/=<>()[],."_s.contains(c))
                fail(u"неизвестный знак «%1»"_s.arg(c));
            m_tok = Token{Tok::Op, QString(c), int(m_i)};
            ++m_i;
        }
    }

    bool isOp(const char16_t *op) const { return m_tok.Kind == Tok::Op && m_tok.Text == QStringView(op); }
    bool isWord(const char *w) const
    {
        // Keywords match in any case: AND, And and and are the same.
        return m_tok.Kind == Tok::Ident && m_tok.Text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expect(const char16_t *op)
    {
        if (!isOp(op))
            fail(u"ожидается «%1»"_s.arg(QStringView(op)));
        next();
    }

    std::unique_ptr<TfrNode> binary(TfrOp op, std::unique_ptr<TfrNode> a, std::unique_ptr<TfrNode> b) const
    {
        auto n = std::make_unique<TfrNode>();
        n->Op = op;
        n->Args.push_back(std::move(a));
        n->Args.push_back(std::move(b));
        return sized(std::move(n));
    }

    std::unique_ptr<TfrNode> orExpr()
    {
        auto a = andExpr();
        while (isWord("or")) {
            next();
            a = binary(TfrOp::Or, std::move(a), andExpr());
        }
        return a;
    }
    std::unique_ptr<TfrNode> andExpr()
    {
        auto a = notExpr();
        while (isWord("and")) {
            next();
            a = binary(TfrOp::And, std::move(a), notExpr());
        }
        return a;
    }
    // "not" binds looser than comparisons, so "not a = b" is not (a = b); it recurses for "not not
    // x".
    std::unique_ptr<TfrNode> notExpr()
    {
        if (isWord("not")) {
            const Nest nest(*this);
            next();
            auto n = std::make_unique<TfrNode>();
            n->Op = TfrOp::Not;
            n->Args.push_back(notExpr());
            return sized(std::move(n));
        }
        return compare();
    }
    // Takes at most one comparison: "a < b < c" stops after b, and parse() then fails on the
    // leftover "<".
    std::unique_ptr<TfrNode> compare()
    {
        auto a = additive();
        static const std::pair<const char16_t *, TfrOp> ops[] = {{u"=", TfrOp::Eq},  {u"<>", TfrOp::Ne},
                                                                 {u"<", TfrOp::Lt},  {u">", TfrOp::Gt},
                                                                 {u"<=", TfrOp::Le}, {u">=", TfrOp::Ge}};
        for (const auto &[t, op] : ops)
            if (isOp(t)) {
                next();
                return binary(op, std::move(a), additive());
            }
        return a;
    }
    std::unique_ptr<TfrNode> additive()
    {
        auto a = multiplicative();
        for (;;) {
            if (isOp(u"+")) {
                next();
                a = binary(TfrOp::Add, std::move(a), multiplicative());
            } else if (isOp(u"-")) {
                next();
                a = binary(TfrOp::Sub, std::move(a), multiplicative());
            } else {
                return a;
            }
        }
    }
    std::unique_ptr<TfrNode> multiplicative()
    {
        auto a = unary();
        for (;;) {
            if (isOp(u"*")) {
                next();
                a = binary(TfrOp::Mul, std::move(a), unary());
            } else if (isOp(u"/")) {
                next();
                a = binary(TfrOp::Div, std::move(a), unary());
            } else {
                return a;
            }
        }
    }
    // Unary minus binds tighter than * and /, so "-a*b" is (-a)*b.
    std::unique_ptr<TfrNode> unary()
    {
        if (isOp(u"-")) {
            const Nest nest(*this);
            next();
            auto n = std::make_unique<TfrNode>();
            n->Op = TfrOp::Neg;
            n->Args.push_back(unary());
            return sized(std::move(n));
        }
        return primary();
    }
    std::unique_ptr<TfrNode> primary()
    {
        auto n = std::make_unique<TfrNode>();
        switch (m_tok.Kind) {
        case Tok::End: fail(u"неожиданный конец выражения"_s);
        case Tok::Number: {
            bool ok = false;
            // A number with a dot becomes Money when Money::parse accepts it with at most four
            // fraction digits, else a double: "1.25" is Money, "1.23456" a double. Without a dot
            // it must fit in qint64.
            if (m_tok.Text.contains(u'.')) {
                const auto m = Money::parse(m_tok.Text);
                if (m && m_tok.Text.section(u'.', 1).size() <= 4)
                    n->Value = QVariant::fromValue(*m);
                else
                    n->Value = m_tok.Text.toDouble(&ok);
            } else {
                n->Value = m_tok.Text.toLongLong(&ok);
                if (!ok)
                    fail(u"неверное число «%1»"_s.arg(m_tok.Text));
            }
            next();
            return n;
        }
        case Tok::String:
        case Tok::DqString:
            n->Value = m_tok.Text;
            next();
            return n;
        case Tok::Op:
            // Round and square brackets both group, and each must be closed by its own kind. The
            // inner tree is returned as is, so brackets add nothing to Depth.
            if (isOp(u"(") || isOp(u"[")) {
                const Nest nest(*this);
                const bool square = isOp(u"[");
                next();
                auto inner = orExpr();
                expect(square ? u"]" : u")");
                return inner;
            }
            fail(u"неожиданный знак «%1»"_s.arg(m_tok.Text));
        case Tok::Ident: break;
        }
        const QString name = m_tok.Text;
        next();
        // "name." must be followed by an identifier or a double-quoted name; it makes a dataset
        // field read at evaluation.
        if (isOp(u".")) {
            next();
            if (m_tok.Kind != Tok::DqString && m_tok.Kind != Tok::Ident)
                fail(u"ожидается имя поля после «%1.»"_s.arg(name));
            n->Op = TfrOp::Field;
            n->Name = name;
            n->FieldName = m_tok.Text;
            next();
            return n;
        }
        if (isOp(u"(")) {
            const Nest nest(*this);
            next();
            n->Op = TfrOp::Call;
            // Function names are stored upper case, so calls match case-insensitively in
            // evaluateNode.
            n->Name = name.toUpper();
            if (!isOp(u")")) {
                n->Args.push_back(orExpr());
                while (isOp(u",")) {
                    next();
                    n->Args.push_back(orExpr());
                }
            }
            expect(u")");
            return sized(std::move(n));
        }
        // true and false become Bool literals in any case; these are checked after the call test,
        // so "true(...)" is still a call.
        if (name.compare(u"true"_s, Qt::CaseInsensitive) == 0 || name.compare(u"false"_s, Qt::CaseInsensitive) == 0) {
            n->Value = name.compare(u"true"_s, Qt::CaseInsensitive) == 0;
            return n;
        }
        n->Op = TfrOp::Name;
        n->Name = name;
        return n;
    }

    QString m_s;
    qsizetype m_i = 0;
    Token m_tok;
    int m_nesting = 0;
};

bool isMoney(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Money>();
}
bool isInt(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}
bool isText(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}
bool isDate(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate;
}

Money toMoney(const QVariant &v)
{
    if (isMoney(v))
        return v.value<Money>();
    if (isInt(v) || v.metaType().id() == QMetaType::Bool)
        return Money::fromUnits(v.toLongLong());
    return Money::fromDouble(toDouble(v));
}

// Null is false, text is true whenever it is non-empty (so the text "0" is true), and numbers are
// true when non-zero.
bool toBool(const QVariant &v)
{
    if (!v.isValid())
        return false;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (isText(v))
        return !v.toString().isEmpty();
    return toDouble(v) != 0;
}

QVariant arith(TfrOp op, const QVariant &a, const QVariant &b, TfrExprContext &ctx)
{
    // Addition with text on either side concatenates display texts: 'N' + 5 gives "N5".
    if (op == TfrOp::Add && (isText(a) || isText(b)))
        return displayText(a) + displayText(b);
    // Division is always done in doubles, so 7/2 gives 3.5; a zero or null divisor fails.
    if (op == TfrOp::Div) {
        const double d = toDouble(b);
        if (d == 0)
            ctx.Fail(u"деление на ноль"_s);
        return toDouble(a) / d;
    }
    // A valid value that is neither Money nor an integer (a double, a bool, a date, text) sends
    // the operation to doubles; null counts as neither, so null + 5 gives the integer 5.
    const bool anyDouble = (a.isValid() && !isMoney(a) && !isInt(a)) || (b.isValid() && !isMoney(b) && !isInt(b));
    // Whole numbers and money stay exact; a result past 64 bits is an error, never a wrapped number.
    const auto exact = [&](qint64 x, qint64 y) {
        qint64 result = 0;
        const bool overflow = op == TfrOp::Add   ? __builtin_add_overflow(x, y, &result)
                              : op == TfrOp::Sub ? __builtin_sub_overflow(x, y, &result)
                                                 : __builtin_mul_overflow(x, y, &result);
        if (overflow)
            ctx.Fail(u"переполнение"_s);
        return result;
    };
    if (!anyDouble && !isMoney(a) && !isMoney(b))
        return exact(a.toLongLong(), b.toLongLong());
    if (!anyDouble) {
        const Money x = toMoney(a), y = toMoney(b);
        // Sums and differences of money add the raw values, so no precision is lost.
        if (op == TfrOp::Add || op == TfrOp::Sub)
            return QVariant::fromValue(Money::fromRaw(exact(x.raw(), y.raw())));
        // Money times an integer stays exact; money times money is the exact product rounded half to even.
        if (isInt(b))
            return QVariant::fromValue(Money::fromRaw(exact(x.raw(), b.toLongLong())));
        if (isInt(a))
            return QVariant::fromValue(Money::fromRaw(exact(y.raw(), a.toLongLong())));
        try {
            return QVariant::fromValue(x * y);
        } catch (const dbc::DbError &) {
            ctx.Fail(u"переполнение"_s);
        }
    }
    // Division was handled above, so only Add, Sub or Mul reach here.
    const double x = toDouble(a), y = toDouble(b);
    return op == TfrOp::Add ? x + y : op == TfrOp::Sub ? x - y : x * y;
}

int compareValues(const QVariant &a, const QVariant &b)
{
    // Null equals the empty text and zero, so a template can test a missing value either way.
    if (!a.isValid() && !b.isValid())
        return 0;
    if (!a.isValid() || !b.isValid()) {
        // The valid side decides: a null is below non-empty text and below any value that is
        // neither text nor a number; against a number it compares as 0, so it is below 3 and above
        // -3.
        const QVariant &v = a.isValid() ? a : b;
        const int sign = a.isValid() ? 1 : -1;
        if (isText(v))
            return v.toString().isEmpty() ? 0 : sign;
        if (isNumber(v))
            return toDouble(v) == 0 ? 0 : (toDouble(v) > 0 ? sign : -sign);
        return sign;
    }
    // Text against anything compares display texts case-sensitively, so 10 against '9' compares
    // "10" with "9" and is less.
    if (isText(a) || isText(b))
        return QString::compare(displayText(a), displayText(b), Qt::CaseSensitive);
    if (isDate(a) && isDate(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Integers and Money together compare exactly as Money; everything else falls back to doubles.
    if ((isMoney(a) || isInt(a)) && (isMoney(b) || isInt(b))) {
        const Money x = toMoney(a), y = toMoney(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const double x = toDouble(a), y = toDouble(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

QString fixedDigits(const QVariant &v, int decimals)
{
    // Money with up to four decimals is printed from its own digits, without a detour through
    // double rounding.
    if (isMoney(v) && decimals <= 4)
        return v.value<Money>().toString(decimals);
    return QString::number(toDouble(v), 'f', decimals);
}

// Puts the separator before each group of three counted from the right: "1234567" becomes 1, 234,
// 567 joined by it (at i = 1 and i = 4).
QString groupDigits(const QString &intPart, QChar sep)
{
    QString out;
    const qsizetype n = intPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += intPart[i];
    }
    return out;
}

const QStringList &monthNames()
{
    static const QStringList names = {u"январь"_s,   u"февраль"_s, u"март"_s,   u"апрель"_s,
                                      u"май"_s,      u"июнь"_s,    u"июль"_s,   u"август"_s,
                                      u"сентябрь"_s, u"октябрь"_s, u"ноябрь"_s, u"декабрь"_s};
    return names;
}

} // namespace

void TfrExprContext::Fail(const QString &what)
{
    // Throws, so a caller never continues past a failed check.
    throw dbc::DbError(what);
}

// Shows at most 60 characters around pos, with an ellipsis where text is cut. For a 100-character
// text and pos 90, from = clamp(60, 0, 40) = 40, so characters 40..99 show with only a leading
// ellipsis.
QString excerpt(const QString &text, qsizetype pos)
{
    constexpr qsizetype kShown = 60;
    if (text.size() <= kShown)
        return text;
    const qsizetype from = std::clamp<qsizetype>(pos - kShown / 2, 0, text.size() - kShown);
    return (from > 0 ? u"…"_s : QString()) + text.mid(from, kShown)
           + (from + kShown < text.size() ? u"…"_s : QString());
}

// Parsing happens in the constructor, so invalid text throws dbc::DbError and no TfrExpr is
// created.
TfrExpr::TfrExpr(const QString &text) : m_text(text), m_root(Parser(text).parse()) {}
TfrExpr::~TfrExpr() = default;
TfrExpr::TfrExpr(TfrExpr &&) noexcept = default;
TfrExpr &TfrExpr::operator=(TfrExpr &&) noexcept = default;

QVariant TfrExpr::Evaluate(TfrExprContext &ctx) const
{
    return evaluateNode(m_root.get(), ctx);
}

// Collects every dataset.field pair in pre-order, duplicates included, from aggregate arguments as
// well.
std::vector<std::pair<QString, QString>> TfrExpr::Fields() const
{
    std::vector<std::pair<QString, QString>> out;
    const std::function<void(const TfrNode *)> walk = [&](const TfrNode *n) {
        if (n->Op == TfrOp::Field)
            out.emplace_back(n->Name, n->FieldName);
        for (const auto &a : n->Args)
            walk(a.get());
    };
    walk(m_root.get());
    return out;
}

// Evaluates recursively; And and Or stop after the first argument when it decides the result, and
// a negated null stays null.
QVariant evaluateNode(const TfrNode *n, TfrExprContext &ctx)
{
    const auto arg = [&](size_t i) { return evaluateNode(n->Args[i].get(), ctx); };
    switch (n->Op) {
    case TfrOp::Literal: return n->Value;
    case TfrOp::Name: return ctx.Value(n->Name);
    case TfrOp::Field: return ctx.Field(n->Name, n->FieldName);
    case TfrOp::Neg: {
        const QVariant v = arg(0);
        // Negation is computed as 0 - v through arith, so integers stay integers and Money stays
        // Money.
        return v.isValid() ? arith(TfrOp::Sub, qint64(0), v, ctx) : v;
    }
    case TfrOp::Not: return !toBool(arg(0));
    case TfrOp::Add:
    case TfrOp::Sub:
    case TfrOp::Mul:
    case TfrOp::Div: return arith(n->Op, arg(0), arg(1), ctx);
    case TfrOp::Eq: return compareValues(arg(0), arg(1)) == 0;
    case TfrOp::Ne: return compareValues(arg(0), arg(1)) != 0;
    case TfrOp::Lt: return compareValues(arg(0), arg(1)) < 0;
    case TfrOp::Gt: return compareValues(arg(0), arg(1)) > 0;
    case TfrOp::Le: return compareValues(arg(0), arg(1)) <= 0;
    case TfrOp::Ge: return compareValues(arg(0), arg(1)) >= 0;
    case TfrOp::And: return toBool(arg(0)) && toBool(arg(1));
    case TfrOp::Or: return toBool(arg(0)) || toBool(arg(1));
    case TfrOp::Call: break;
    }
    const QString &f = n->Name;
    const auto need = [&](size_t count) {
        if (n->Args.size() != count)
            ctx.Fail(u"функция %1: ожидается аргументов: %2"_s.arg(f).arg(count));
    };
    if (f == u"IF"_s) {
        need(3);
        // Only the chosen branch is evaluated.
        return toBool(arg(0)) ? arg(1) : arg(2);
    }
    if (f == u"FORMATFLOAT"_s) {
        need(2);
        return formatFloat(displayText(arg(0)), arg(1));
    }
    if (f == u"FORMATDATETIME"_s) {
        need(2);
        return formatDateTime(displayText(arg(0)), arg(1).toDateTime());
    }
    if (f == u"SUM"_s || f == u"COUNT"_s) {
        if (n->Args.size() > 2 || (f == u"SUM"_s && n->Args.empty()))
            ctx.Fail(u"функция %1: неверное число аргументов"_s.arg(f));
        // SUM passes its first argument as an unevaluated node so the context can evaluate it per
        // record; COUNT has none and takes its optional band name from its first argument.
        const TfrNode *expr = f == u"SUM"_s ? n->Args[0].get() : nullptr;
        const size_t bandArg = f == u"SUM"_s ? 1 : 0;
        const QString band = n->Args.size() > bandArg ? displayText(arg(bandArg)) : QString();
        return ctx.Aggregate(f, expr, band);
    }
    // Any other function gets all its arguments evaluated first; ctx.Function decides which names
    // exist.
    QVariantList args;
    for (size_t i = 0; i < n->Args.size(); ++i)
        args.append(arg(i));
    return ctx.Function(f, args);
}

TfrFormatSettings &formatSettings()
{
    // One instance for the whole process: changing its separators changes all later formatting.
    static TfrFormatSettings settings;
    return settings;
}

bool isNumber(const QVariant &v)
{
    return isMoney(v) || isInt(v) || v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

double toDouble(const QVariant &v)
{
    if (!v.isValid())
        return 0;
    if (isMoney(v))
        return v.value<Money>().toDouble();
    if (isText(v)) {
        // Text is trimmed and a comma is read as the decimal point, so " 3,5 " gives 3.5; text
        // that is not a number gives 0.
        QString s = v.toString().trimmed();
        s.replace(u',', u'.');
        return s.toDouble();
    }
    return v.toDouble();
}

QString formatFloat(const QString &format, const QVariant &value)
{
    if (!value.isValid())
        return {};
    // Only the part before the first ';' is used. The pattern is the run from the first '#' or '0'
    // over '#', '0', ',', '.' and spaces followed by a placeholder; text around it is kept as
    // prefix and suffix. A format without placeholders is returned unchanged.
    const QString fmt = format.section(u';', 0, 0);
    const auto placeholder = std::find_if(fmt.cbegin(), fmt.cend(), [](QChar c) { return c == u'#' || c == u'0'; });
    const qsizetype first = placeholder == fmt.cend() ? -1 : placeholder - fmt.cbegin();
    if (first < 0)
        return fmt;
    qsizetype last = first;
    for (qsizetype i = first; i < fmt.size(); ++i)
        if (u"#0,. "_s.contains(fmt[i]) && (fmt[i] != u' ' || (i + 1 < fmt.size() && u"#0"_s.contains(fmt[i + 1]))))
            last = i;
        else
            break;
    const QString prefix = fmt.left(first), suffix = fmt.mid(last + 1);
    const QString pattern = fmt.mid(first, last - first + 1);
    const qsizetype dot = pattern.indexOf(u'.');
    const QString intPat = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPat = dot < 0 ? QString() : pattern.mid(dot + 1);
    // For "# ##0.0#" and 1234.5: intPat "# ##0", fracPat "0#", so up to 2 decimals, at least 1,
    // grouping on, at least one integer digit. fixedDigits gives "1234.50", the trailing zero is
    // chopped to "5", and the result is 1 234 with the settings' separators and then 5.
    const int maxDec = int(fracPat.count(u'0') + fracPat.count(u'#'));
    const int minDec = int(fracPat.count(u'0'));
    const bool grouping = intPat.contains(u',') || intPat.contains(u' ');
    const int minInt = int(intPat.count(u'0'));

    QString digits = fixedDigits(value, maxDec);
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    QString intPart = digits.section(u'.', 0, 0);
    QString frac = digits.section(u'.', 1);
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    // With no '0' before the point, a zero integer part disappears: "#.##" formats 0.5 as the
    // decimal separator followed by 5.
    if (intPart == u"0"_s && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(u'0');
    if (grouping)
        intPart = groupDigits(intPart, formatSettings().ThousandSeparator);
    QString out = intPart;
    if (!frac.isEmpty())
        out += formatSettings().DecimalSeparator + frac;
    // A value that rounds to all zeros loses its minus sign: -0.004 with "0.00" prints 0.00, not
    // -0.00.
    const bool isZero = std::none_of(out.cbegin(), out.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return prefix + (negative && !isZero ? u"-"_s : QString()) + out + suffix;
}

// Reads the format as runs of one letter in either case; quoted text is copied literally, and an
// unclosed quote copies the rest. Letters it does not know and other characters are copied as they
// are.
QString formatDateTime(const QString &format, const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        if (format[i] == u'\'' || format[i] == u'"') {
            const qsizetype end = format.indexOf(format[i], i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c)
            ++run;
        const auto two = [](int v) { return u"%1"_s.arg(v, 2, 10, QLatin1Char('0')); };
        switch (c.unicode()) {
        // Four or more y give the full year, fewer give two digits.
        case u'y': out += run >= 4 ? QString::number(d.year()) : two(d.year() % 100); break;
        case u'm':
            // An m run of one or two right after an hour (separators such as ':' between allowed)
            // means minutes, so in "dd.mm.yyyy hh:mm" the first mm is the month and the second the
            // minutes; "mmm" and "mmmm" are always the month name.
            if (afterHour && run <= 2)
                out += run == 2 ? two(t.minute()) : QString::number(t.minute());
            else if (run >= 4)
                out += monthNames().at(d.month() - 1);
            else if (run == 3)
                out += monthNames().at(d.month() - 1).left(3);
            else
                out += run == 2 ? two(d.month()) : QString::number(d.month());
            break;
        case u'd': out += run >= 2 ? two(d.day()) : QString::number(d.day()); break;
        case u'h': out += run >= 2 ? two(t.hour()) : QString::number(t.hour()); break;
        case u'n': out += run >= 2 ? two(t.minute()) : QString::number(t.minute()); break;
        case u's': out += run >= 2 ? two(t.second()) : QString::number(t.second()); break;
        default: out += format.mid(i, run); break;
        }
        // The hour context survives non-letters and ends at any other letter.
        afterHour = c == u'h' || (afterHour && !c.isLetter());
        i += run;
    }
    return out;
}

QString displayText(const QVariant &value, const QString &format)
{
    if (!value.isValid())
        return {};
    if (isDate(value)) {
        const QDateTime dt = value.toDateTime();
        if (!format.isEmpty())
            return formatDateTime(format, dt);
        // A date with no format shows only the date when its time is midnight, else the date and
        // time.
        return formatDateTime(dt.time() == QTime(0, 0) ? u"dd.mm.yyyy"_s : u"dd.mm.yyyy hh:nn:ss"_s, dt);
    }
    if (isNumber(value)) {
        if (!format.isEmpty())
            return formatFloat(format, value);
        // Integers print without grouping; Money uses its own text and doubles up to 15
        // significant digits, then the '.' becomes the configured decimal separator.
        if (isInt(value))
            return QString::number(value.toLongLong());
        QString s = isMoney(value) ? value.value<Money>().toString() : QString::number(value.toDouble(), 'g', 15);
        s.replace(u'.', formatSettings().DecimalSeparator);
        return s;
    }
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? u"True"_s : u"False"_s;
    return value.toString();
}

} // namespace report
