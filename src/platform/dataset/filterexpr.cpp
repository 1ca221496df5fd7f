/*
 * Parses a filter text into an expression tree and evaluates it for one row at a time. The
 * tokenizer splits the text into names, numbers, quoted texts and symbols, and the Parser builds
 * the tree by recursive descent: OR binds loosest, then AND, then NOT, then a single comparison or
 * IS [NOT] NULL. Bind resolves every field name to a slot through the caller's callback, and
 * Evaluate passes each field's slot to the value callback, so Bind must run first. Evaluation uses
 * three-valued logic with Null as unknown, and FieldEqualsNumber recognises the single form field
 * = whole number.
 */
#include "platform/dataset/filterexpr.h"

#include "platform/base/dberror.h"
#include "platform/dataset/fieldvalue.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

// One tree node. Constant holds a value (invalid for NULL), and Field holds a name plus, after
// binding, a slot. Compare uses op and both children, IsNull and Not use only left, and And and Or
// use both.
struct TFilterExpression::Node
{
    enum class Kind { Constant, Field, Compare, IsNull, And, Or, Not };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
    Kind kind = Kind::Constant;
    Op op = Op::Eq;
    QVariant constant;
    QString name;
    int slot = -1;
    bool negate = false; // IS NOT NULL
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
};

namespace {

using Node = TFilterExpression::Node;

struct Token
{
    enum class Type { Name, Number, Text, Symbol, End } type = Type::End;
    QString text;
    bool quoted = false; // a [name]: never a keyword
};

[[noreturn]] void syntaxError(const QString &filter)
{
    throw dbc::DbError(u"Invalid filter expression: "_s + filter);
}

std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            QString text;
            ++i;
            for (;;) {
                if (i >= s.size())
                    syntaxError(s);
                if (s.at(i) == c) {
                    if (i + 1 < s.size() && s.at(i + 1) == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s.at(i++);
            }
            out.push_back({Token::Type::Text, text});
        } else if (c == u'[') {
            const qsizetype end = s.indexOf(u']', i);
            if (end < 0)
                syntaxError(s);
            out.push_back({Token::Type::Name, s.mid(i + 1, end - i - 1), true});
            i = end + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < s.size() && s.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < s.size() && (s.at(j).isDigit() || s.at(j) == u'.'))
                ++j;
            out.push_back({Token::Type::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == u'_'))
                ++j;
            out.push_back({Token::Type::Name, s.mid(i, j - i)});
            i = j;
        } else if (c == u'<' || c == u'>') {
            // <=, >= and <> form a single token, so the parser's whole-token symbol tests never
            // match only part of them.
            if (i + 1 < s.size() && (s.at(i + 1) == u'=' || (c == u'<' && s.at(i + 1) == u'>'))) {
                out.push_back({Token::Type::Symbol, s.mid(i, 2)});
                i += 2;
            } else {
                out.push_back({Token::Type::Symbol, QString(c)});
                ++i;
            }
        } else if (c == u'=' || c == u'(' || c == u')' || c == u'-') {
            out.push_back({Token::Type::Symbol, QString(c)});
            ++i;
        } else {
            // Any other character, such as ! or a comma, is a syntax error.
            syntaxError(s);
        }
    }
    // The End sentinel lets peek be called at the end of the input without a bounds check.
    out.push_back({});
    return out;
}

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text), m_tokens(tokenize(text)) {}

    // Tokens left after a full expression are an error. For example, a = 1 = 2 stops after the
    // first comparison and then fails on the second =.
    std::unique_ptr<Node> parse()
    {
        auto n = parseOr();
        if (peek().type != Token::Type::End)
            syntaxError(m_text);
        return n;
    }

private:
    const Token &peek() const { return m_tokens[m_pos]; }
    // Keywords match in any letter case but never as a bracketed name, so [Not] is a field.
    bool acceptWord(const QString &word)
    {
        if (peek().type == Token::Type::Name && peek().text.compare(word, Qt::CaseInsensitive) == 0 && !peek().quoted) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool acceptSymbol(const QString &sym)
    {
        if (peek().type == Token::Type::Symbol && peek().text == sym) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Not and IsNull also use this, passing a null right child.
    static std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // The loop folds to the left, so a OR b OR c groups as (a OR b) OR c; parseAnd does the same
    // for AND.
    std::unique_ptr<Node> parseOr()
    {
        auto n = parseAnd();
        while (acceptWord(u"OR"_s))
            n = binary(Node::Kind::Or, std::move(n), parseAnd());
        return n;
    }
    std::unique_ptr<Node> parseAnd()
    {
        auto n = parseNot();
        while (acceptWord(u"AND"_s))
            n = binary(Node::Kind::And, std::move(n), parseNot());
        return n;
    }
    // NOT calls itself, so NOT NOT a parses, and it binds tighter than AND: NOT a AND b means (NOT
    // a) AND b.
    std::unique_ptr<Node> parseNot()
    {
        if (acceptWord(u"NOT"_s))
            return binary(Node::Kind::Not, parseNot(), nullptr);
        return parseCompare();
    }
    std::unique_ptr<Node> parseCompare()
    {
        // At most one comparison is parsed per level: after IS [NOT] NULL or one operator the node
        // returns without looking for another.
        auto left = parseOperand();
        if (acceptWord(u"IS"_s)) {
            auto n = binary(Node::Kind::IsNull, std::move(left), nullptr);
            n->negate = acceptWord(u"NOT"_s);
            if (!acceptWord(u"NULL"_s))
                syntaxError(m_text);
            return n;
        }
        static const std::pair<const char16_t *, Node::Op> ops[] = {
            {u"=", Node::Op::Eq},  {u"<>", Node::Op::Ne}, {u"<=", Node::Op::Le},
            {u">=", Node::Op::Ge}, {u"<", Node::Op::Lt},  {u">", Node::Op::Gt},
        };
        for (const auto &[sym, op] : ops) {
            if (acceptSymbol(QString::fromUtf16(sym))) {
                auto n = binary(Node::Kind::Compare, std::move(left), parseOperand());
                n->op = op;
                return n;
            }
        }
        return left;
    }
    std::unique_ptr<Node> parseOperand()
    {
        // A parenthesised part restarts at parseOr, which is how OR and AND can nest inside a
        // comparison operand.
        if (acceptSymbol(u"("_s)) {
            auto n = parseOr();
            if (!acceptSymbol(u")"_s))
                syntaxError(m_text);
            return n;
        }
        auto n = std::make_unique<Node>();
        // A leading minus is allowed only before a number: -5 becomes qlonglong -5 and -1.5
        // becomes the double -1.5; before a text or a name it is a syntax error.
        const bool negative = acceptSymbol(u"-"_s);
        const Token t = peek();
        switch (t.type) {
        case Token::Type::Number: {
            ++m_pos;
            bool ok = false;
            const double d = t.text.toDouble(&ok);
            if (!ok)
                syntaxError(m_text);
            // A number with a dot becomes a double and any other number a qlonglong, so 12 and
            // 12.0 give constants of different kinds.
            if (t.text.contains(u'.'))
                n->constant = negative ? -d : d;
            else
                n->constant = qlonglong(negative ? -t.text.toLongLong() : t.text.toLongLong());
            return n;
        }
        case Token::Type::Text:
            if (negative)
                syntaxError(m_text);
            ++m_pos;
            n->constant = t.text;
            return n;
        case Token::Type::Name:
            if (negative)
                syntaxError(m_text);
            // NULL, TRUE and FALSE become constants only when unquoted; NULL leaves the constant
            // invalid.
            if (acceptWord(u"NULL"_s))
                return n;
            if (acceptWord(u"TRUE"_s)) {
                n->constant = true;
                return n;
            }
            if (acceptWord(u"FALSE"_s)) {
                n->constant = false;
                return n;
            }
            // Any other name is a field reference, resolved later by Bind.
            ++m_pos;
            n->kind = Node::Kind::Field;
            n->name = t.text;
            return n;
        // End or a symbol such as ) where an operand is expected is a syntax error.
        default: syntaxError(m_text);
        }
    }

    QString m_text;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};

// Walks the whole tree. A negative slot from the callback means the name is unknown, and it throws
// DbError naming the field.
void bindNode(Node *n, const std::function<int(const QString &)> &fieldIndex)
{
    if (!n)
        return;
    if (n->kind == Node::Kind::Field) {
        n->slot = fieldIndex(n->name);
        if (n->slot < 0)
            throw dbc::DbError(u"Field '%1' not found"_s.arg(n->name));
    }
    bindNode(n->left.get(), fieldIndex);
    bindNode(n->right.get(), fieldIndex);
}

QVariant eval(const Node &n, const std::function<QVariant(int)> &value, bool ci);

// Three-valued logic: a comparison with Null is unknown (an invalid QVariant), NOT unknown stays unknown,
// and only a true result lets a row pass.
QVariant compare(const Node &n, const std::function<QVariant(int)> &value, bool ci)
{
    // Both sides are evaluated before the Null check, so a nested part that yields unknown also
    // makes this comparison unknown.
    const QVariant l = eval(*n.left, value, ci);
    const QVariant r = eval(*n.right, value, ci);
    if (!l.isValid() || !r.isValid())
        return {};
    // Only = between two texts treats a trailing * on the right as a prefix wildcard, honouring
    // ci: Name = 'ab*' matches abc. A * on the left or with any other operator is compared as an
    // ordinary character.
    if (n.op == Node::Op::Eq && r.typeId() == QMetaType::QString && l.typeId() == QMetaType::QString) {
        const QString pattern = r.toString();
        if (pattern.endsWith(u'*'))
            return l.toString().startsWith(pattern.chopped(1), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    const int c = compareValues(l, r, ci);
    switch (n.op) {
    case Node::Op::Eq: return c == 0;
    case Node::Op::Ne: return c != 0;
    case Node::Op::Lt: return c < 0;
    case Node::Op::Gt: return c > 0;
    case Node::Op::Le: return c <= 0;
    case Node::Op::Ge: return c >= 0;
    }
    return {};
}

QVariant eval(const Node &n, const std::function<QVariant(int)> &value, bool ci)
{
    switch (n.kind) {
    case Node::Kind::Constant: return n.constant;
    case Node::Kind::Field: return value(n.slot);
    case Node::Kind::Compare: return compare(n, value, ci);
    // IS NULL has negate false and is true for an invalid value; IS NOT NULL flips the result.
    case Node::Kind::IsNull: return eval(*n.left, value, ci).isValid() == n.negate;
    // False on either side outweighs unknown: false AND NULL is false, while true AND NULL is
    // unknown. The right side is skipped only when the left side is false.
    case Node::Kind::And: {
        const QVariant l = eval(*n.left, value, ci);
        if (l.isValid() && !l.toBool())
            return false;
        const QVariant r = eval(*n.right, value, ci);
        if (r.isValid() && !r.toBool())
            return false;
        return l.isValid() && r.isValid() ? QVariant(true) : QVariant();
    }
    // True on either side outweighs unknown: true OR NULL is true, while false OR NULL is unknown.
    case Node::Kind::Or: {
        const QVariant l = eval(*n.left, value, ci);
        if (l.isValid() && l.toBool())
            return true;
        const QVariant r = eval(*n.right, value, ci);
        if (r.isValid() && r.toBool())
            return true;
        return l.isValid() && r.isValid() ? QVariant(false) : QVariant();
    }
    case Node::Kind::Not: {
        const QVariant v = eval(*n.left, value, ci);
        return v.isValid() ? QVariant(!v.toBool()) : QVariant();
    }
    }
    return {};
}

} // namespace

// Parsing happens in the constructor, so an invalid text throws DbError and no expression is
// built.
TFilterExpression::TFilterExpression(const QString &text) : m_root(Parser(text).parse()) {}

TFilterExpression::~TFilterExpression() = default;

void TFilterExpression::Bind(const std::function<int(const QString &)> &fieldIndex)
{
    bindNode(m_root.get(), fieldIndex);
}

bool TFilterExpression::Evaluate(const std::function<QVariant(int)> &value, bool caseInsensitive) const
{
    // Unknown counts as false, and a bare operand such as a field name passes when its value's
    // toBool is true.
    const QVariant v = eval(*m_root, value, caseInsensitive);
    return v.isValid() && v.toBool();
}

std::optional<TFilterExpression::FieldEquality> TFilterExpression::FieldEqualsNumber() const
{
    // Only a root that is itself an = comparison qualifies, with the field on either side. The
    // constant must be the parser's qlonglong or double, and a double only when whole, so Id = 5.0
    // gives 5, while Id = 5.5 and Id = TRUE give nothing. The slot returned is whatever Bind set.
    const Node &n = *m_root;
    if (n.kind != Node::Kind::Compare || n.op != Node::Op::Eq)
        return std::nullopt;
    const bool fieldLeft = n.left->kind == Node::Kind::Field;
    const Node &field = fieldLeft ? *n.left : *n.right;
    const Node &constant = fieldLeft ? *n.right : *n.left;
    if (field.kind != Node::Kind::Field || constant.kind != Node::Kind::Constant)
        return std::nullopt;
    const QMetaType::Type type = QMetaType::Type(constant.constant.typeId());
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::Double)
        return std::nullopt;
    const std::optional<qint64> number = integerKey(constant.constant);
    if (!number)
        return std::nullopt;
    return FieldEquality{field.name, field.slot, *number};
}

} // namespace dataset
