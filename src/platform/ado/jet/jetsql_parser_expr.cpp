// The expression half of the parser: operators by precedence, calls, columns, subqueries.
#include "platform/ado/jet/jetsql_parser.h"

#include "platform/ado/jet/jetfunctions_common.h"
#include "platform/ado/jet/jetsql_parser_p.h"

#include <cmath>

namespace ado::jet::detail {

using namespace Qt::Literals::StringLiterals;

// ---- expressions ----------------------------------------------------------------------------

ExprPtr Parser::node(Expr::Kind kind, std::vector<ExprPtr> args) const
{
    // The depth comes from the children before they are moved in: depthOf gives the deepest child
    // plus one, so a leaf with no args gets 1 and a Binary over two leaves gets 2. Any tree deeper
    // than kMaxDepth raises "Query is too complex." here, at the first node that crosses the
    // limit.
    auto e = std::make_unique<Expr>(kind);
    e->depth = depthOf(args);
    if (e->depth > kMaxDepth)
        raise(kTooComplex);
    e->args = std::move(args);
    return e;
}

// The left operand is always args[0] and the right args[1]; the depth limit is enforced through
// node().
ExprPtr Parser::binary(BinOp o, ExprPtr left, ExprPtr right) const
{
    std::vector<ExprPtr> args;
    args.push_back(std::move(left));
    args.push_back(std::move(right));
    auto e = node(Expr::Kind::Binary, std::move(args));
    e->op = o;
    return e;
}

// Returns a 1-based slot in m_params. An empty name, which the '?' token passes, always appends a
// new empty slot. Named parameters are matched case-insensitively and reuse their first slot:
// after one '?', the names "x" and then "X" both get 2.
int Parser::paramIndex(const QString &name)
{
    if (name.isEmpty()) {
        m_params.push_back({});
        return int(m_params.size());
    }
    const QString key = name.toLower();
    const auto it = m_named.constFind(key);
    if (it != m_named.constEnd())
        return *it;
    m_params.push_back(name);
    m_named.insert(key, int(m_params.size()));
    return int(m_params.size());
}

ExprPtr Parser::parseTopExpr(bool stopAtComma)
{
    // The start position and the comma flag belong to this expression only, and the caller's
    // values come back afterwards, so a nested top-level parse leaves the outer one's settings
    // intact.
    const int savedStart = m_exprStart;
    const bool savedComma = m_exprComma;
    m_exprStart = m_pos;
    m_exprComma = stopAtComma;
    ExprPtr e = parseExpr();
    // Whatever follows must end the expression; "a b" is Jet's missing operator.
    const Token &next = cur();
    // Only the end, ';', ')', ',' or a reserved word such as a clause keyword may follow. A ','
    // passes here even when stopAtComma is false.
    if (!(next.kind == TokKind::End || next.isOp(";") || next.isOp(")") || next.isOp(",") || isReserved(next)))
        syntaxError();
    m_exprStart = savedStart;
    m_exprComma = savedComma;
    return e;
}

ExprPtr Parser::parseExpr()
{
    // Precedence, from loosest to tightest: Imp, Eqv, Xor, Or, And, Not, comparisons, &, + and -,
    // Mod, \, * and /, unary sign, ^, primary. Each binary level loops, so it is left-associative:
    // "a - b - c" becomes Sub(Sub(a, b), c).
    return parseImp();
}

ExprPtr Parser::parseImp()
{
    ExprPtr l = parseEqv();
    while (word("imp"))
        l = binary(BinOp::Imp, std::move(l), parseEqv());
    return l;
}

ExprPtr Parser::parseEqv()
{
    ExprPtr l = parseXor();
    while (word("eqv"))
        l = binary(BinOp::Eqv, std::move(l), parseXor());
    return l;
}

ExprPtr Parser::parseXor()
{
    ExprPtr l = parseOr();
    while (word("xor"))
        l = binary(BinOp::Xor, std::move(l), parseOr());
    return l;
}

ExprPtr Parser::parseOr()
{
    ExprPtr l = parseAnd();
    while (word("or"))
        l = binary(BinOp::Or, std::move(l), parseAnd());
    return l;
}

ExprPtr Parser::parseAnd()
{
    ExprPtr l = parseNot();
    while (word("and"))
        l = binary(BinOp::And, std::move(l), parseNot());
    return l;
}

ExprPtr Parser::parseNot()
{
    // NOT's operand is parseNot, so it binds looser than comparisons: "not a = b" is Not(a = b).
    // "not not a" nests, and each level counts against kMaxNesting through Nest.
    if (word("not")) {
        const Nest nest(*this);
        std::vector<ExprPtr> args;
        args.push_back(parseNot());
        return node(Expr::Kind::Not, std::move(args));
    }
    return parseCompare();
}

ExprPtr Parser::parseCompare()
{
    ExprPtr l = parseConcat();
    // Comparisons chain left to right: "a = b < c" is Lt(Eq(a, b), c). Each operand is parsed at
    // the & level.
    for (;;) {
        static const std::pair<const char *, BinOp> kOps[] = {{"=", BinOp::Eq},  {"<>", BinOp::Ne}, {"<", BinOp::Lt},
                                                              {"<=", BinOp::Le}, {">", BinOp::Gt},  {">=", BinOp::Ge}};
        bool matched = false;
        for (const auto &[text, o] : kOps) {
            if (op(text)) {
                l = binary(o, std::move(l), parseConcat());
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // Only IS NULL and IS NOT NULL are accepted; any other word after IS fails in expectWord.
        if (word("is")) {
            const bool negated = word("not");
            expectWord("null");
            std::vector<ExprPtr> args;
            args.push_back(std::move(l));
            l = node(Expr::Kind::IsNull, std::move(args));
            l->negated = negated;
            continue;
        }
        bool negated = false;
        // A NOT is taken here only when LIKE, ALIKE, BETWEEN or IN follows it. In "a not b" the
        // NOT stays unconsumed, the loop breaks, and parseTopExpr rejects it.
        if (cur().is("not")
            && (ahead(1).is("like") || ahead(1).is("alike") || ahead(1).is("between") || ahead(1).is("in"))) {
            advance();
            negated = true;
        }
        if (cur().is("like") || cur().is("alike")) {
            const bool alike = cur().is("alike");
            advance();
            std::vector<ExprPtr> args;
            args.push_back(std::move(l));
            args.push_back(parseConcat());
            l = node(Expr::Kind::Like, std::move(args));
            l->alike = alike;
            l->negated = negated;
        } else if (word("between")) {
            std::vector<ExprPtr> args;
            args.push_back(std::move(l));
            // Both bounds are parsed at the & level, so their AND is never taken by parseAnd: "x
            // between 1 and 5 and y" is And(Between(x, 1, 5), y).
            args.push_back(parseConcat());
            expectWord("and");
            args.push_back(parseConcat());
            l = node(Expr::Kind::Between, std::move(args));
            l->negated = negated;
        } else if (word("in")) {
            const Nest nest(*this);
            if (!op("("))
                syntaxError();
            if (cur().is("select")) {
                auto sel = parseSelect();
                // An optional ';' may close the inner SELECT before its ')'.
                op(";");
                if (!op(")"))
                    expressionError(u"Missing ), ], or Item"_s);
                std::vector<ExprPtr> args;
                args.push_back(std::move(l));
                l = node(Expr::Kind::InSelect, std::move(args));
                l->select = std::move(sel);
            } else {
                std::vector<ExprPtr> args;
                args.push_back(std::move(l));
                // The list needs at least one expression. In "x in ()", parseExpr meets ')' and
                // parsePrimary raises a syntax error.
                do {
                    args.push_back(parseExpr());
                } while (op(","));
                if (!op(")"))
                    expressionError(u"Missing ), ], or Item"_s);
                l = node(Expr::Kind::InList, std::move(args));
            }
            l->negated = negated;
        } else {
            break;
        }
    }
    return l;
}

ExprPtr Parser::parseConcat()
{
    ExprPtr l = parseAdd();
    while (op("&")) {
        ExprPtr r = parseAdd();
        // & is associative: one flat list keeps the Null test of the whole chain in one place.
        if (l->kind != Expr::Kind::Concat) {
            std::vector<ExprPtr> args;
            args.push_back(std::move(l));
            l = node(Expr::Kind::Concat, std::move(args));
        }
        // The depth is updated by hand because these arguments bypass node(); a child r adds one
        // level.
        l->depth = std::max(l->depth, r->depth + 1);
        if (l->depth > kMaxDepth)
            raise(kTooComplex);
        // A parenthesised "(b & c)" arrives as a Concat, and its arguments are spliced into the
        // chain instead of being nested.
        if (r->kind == Expr::Kind::Concat) {
            for (auto &a : r->args)
                l->args.push_back(std::move(a));
        } else {
            l->args.push_back(std::move(r));
        }
    }
    return l;
}

ExprPtr Parser::parseAdd()
{
    // Mod binds tighter than + and -: "a + b mod c" is Add(a, Mod(b, c)).
    ExprPtr l = parseMod();
    for (;;) {
        if (op("+"))
            l = binary(BinOp::Add, std::move(l), parseMod());
        else if (op("-"))
            l = binary(BinOp::Sub, std::move(l), parseMod());
        else
            return l;
    }
}

ExprPtr Parser::parseMod()
{
    ExprPtr l = parseIntDiv();
    while (word("mod"))
        l = binary(BinOp::Mod, std::move(l), parseIntDiv());
    return l;
}

ExprPtr Parser::parseIntDiv()
{
    ExprPtr l = parseMul();
    while (op("\\"))
        l = binary(BinOp::IntDiv, std::move(l), parseMul());
    return l;
}

ExprPtr Parser::parseMul()
{
    ExprPtr l = parseUnary();
    for (;;) {
        if (op("*"))
            l = binary(BinOp::Mul, std::move(l), parseUnary());
        else if (op("/"))
            l = binary(BinOp::Div, std::move(l), parseUnary());
        else
            return l;
    }
}

ExprPtr Parser::parseUnary()
{
    // A '+' builds no node, and a '-' wraps a Neg. The operand is itself parseUnary and then
    // parsePow, so "--a" nests twice and "-2^2" is Neg(Pow(2, 2)).
    if (cur().isOp("-") || cur().isOp("+")) {
        const bool minus = cur().isOp("-");
        advance();
        const Nest nest(*this);
        ExprPtr e = parseUnary();
        if (!minus)
            return e;
        std::vector<ExprPtr> args;
        args.push_back(std::move(e));
        return node(Expr::Kind::Neg, std::move(args));
    }
    return parsePow();
}

ExprPtr Parser::parsePow()
{
    ExprPtr l = parsePrimary();
    // ^ is left-associative: "2^3^2" is Pow(Pow(2, 3), 2). After ^ only a single sign is taken,
    // and it applies to the next primary only, so "2 ^ --1" reaches parsePrimary on '-' and fails.
    while (op("^")) {
        ExprPtr r;
        if (cur().isOp("-") || cur().isOp("+")) {
            // 2 ^ -1: a sign may start the exponent; it binds tighter than the next ^.
            const bool minus = cur().isOp("-");
            advance();
            r = parsePrimary();
            if (minus) {
                std::vector<ExprPtr> args;
                args.push_back(std::move(r));
                r = node(Expr::Kind::Neg, std::move(args));
            }
        } else {
            r = parsePrimary();
        }
        l = binary(BinOp::Pow, std::move(l), std::move(r));
    }
    return l;
}

ExprPtr Parser::parsePrimary()
{
    // t refers to the current token, so its text and date are read before advance().
    const Token &t = cur();
    switch (t.kind) {
    case TokKind::Number: {
        // A number no double holds ("1e999") overflows here, as Jet's does, rather than becoming infinity.
        if (std::isinf(t.text.toDouble()))
            raise(u"Overflow"_s);
        // The literal keeps its source text in name; it is not converted to a number here.
        auto e = node(Expr::Kind::Number);
        e->name = t.text;
        advance();
        return e;
    }
    case TokKind::String: {
        auto e = node(Expr::Kind::String);
        e->name = t.text;
        advance();
        return e;
    }
    case TokKind::Date: {
        // A date literal becomes a Real node that holds the token's date value.
        auto e = node(Expr::Kind::Real);
        e->real = t.date;
        advance();
        return e;
    }
    case TokKind::Param: {
        auto e = node(Expr::Kind::Param);
        e->index = paramIndex(t.text);
        advance();
        return e;
    }
    case TokKind::QParam: {
        auto e = node(Expr::Kind::Param);
        e->index = paramIndex({});
        advance();
        return e;
    }
    case TokKind::Identity: {
        // Records that the text uses the identity token, then yields a leaf node.
        m_identity = true;
        advance();
        return node(Expr::Kind::Identity);
    }
    case TokKind::Op:
        if (t.isOp("(")) {
            const Nest nest(*this);
            advance();
            if (cur().is("select")) {
                return parseSubquery(Expr::Kind::Subquery);
            }
            ExprPtr e = parseExpr();
            // "(a, b)" and a bad token give a syntax error; any other missing ')' gives Jet's
            // "Missing ), ], or Item".
            if (!op(")")) {
                if (cur().kind == TokKind::Bad || cur().isOp(","))
                    syntaxError();
                expressionError(u"Missing ), ], or Item"_s);
            }
            return e;
        }
        syntaxError();
    case TokKind::Word: {
        // true, yes and on set truth; false, no and off clear it.
        if (t.is("true") || t.is("yes") || t.is("on") || t.is("false") || t.is("no") || t.is("off")) {
            auto e = node(Expr::Kind::Bool);
            e->truth = t.is("true") || t.is("yes") || t.is("on");
            advance();
            return e;
        }
        if (t.is("null")) {
            advance();
            return node(Expr::Kind::Null);
        }
        if (t.is("exists")) {
            const Nest nest(*this);
            advance();
            if (!op("(") || !cur().is("select"))
                syntaxError();
            return parseSubquery(Expr::Kind::Exists);
        }
        // Left( and Right( are functions although LEFT and RIGHT are join words.
        if (ahead(1).isOp("(") && (!isReserved(t) || findJetFunction(t.text)))
            return parseCall();
        // A word that is reserved but not followed by '(' naming a Jet function cannot be an
        // operand. Any other word becomes a column, including one followed by '(' that is not a
        // call.
        if (isReserved(t))
            syntaxError();
        return parseColumn();
    }
    // A Name token is never parsed as a call, even when '(' follows it.
    case TokKind::Name: return parseColumn();
    default: syntaxError();
    }
}

// The caller has already consumed '('. While the SELECT is parsed, m_exprStart is -1. Afterwards
// m_clauseError and both expression settings get the values they had on entry.
ExprPtr Parser::parseSubquery(Expr::Kind kind)
{
    // The opening parenthesis is consumed; a subquery may end with its own ';' (Jet accepts it).
    const QString clause = m_clauseError;
    const int savedStart = m_exprStart;
    const bool savedComma = m_exprComma;
    m_exprStart = -1;
    auto sel = parseSelect();
    m_clauseError = clause;
    m_exprStart = savedStart;
    m_exprComma = savedComma;
    op(";");
    if (!op(")"))
        expressionError(u"Missing ), ], or Item"_s);
    auto e = node(kind);
    e->select = std::move(sel);
    return e;
}

// Requires the current token to be the name and the next to be '(', as parsePrimary checks; the
// two advance() calls skip both.
ExprPtr Parser::parseCall()
{
    const Nest nest(*this);
    QString name = cur().text;
    advance();
    advance(); // (
    std::vector<ExprPtr> args;
    if (!cur().isOp(")")) {
        // '*' is an argument only for COUNT, in any case. "count(*, x)" then fails at the ')'
        // check, and "f()" gives zero arguments for the count check below.
        if (cur().isOp("*") && name.compare(u"count"_s, Qt::CaseInsensitive) == 0) {
            advance();
            args.push_back(node(Expr::Kind::Star));
        } else {
            do {
                args.push_back(parseExpr());
            } while (op(","));
        }
    }
    if (!op(")")) {
        if (cur().kind == TokKind::Bad)
            syntaxError();
        expressionError(u"Missing ), ], or Item"_s);
    }
    // "Left$" is looked up and stored as "Left"; the error message also shows the name without
    // '$'.
    if (name.endsWith(u'$'))
        name.chop(1); // Left$ and friends: the text-typed twins
    // Jet's function table decides: any other name is Jet's "Undefined function", which also keeps
    // SQLite's own functions out of reach of a Jet text.
    const FunctionDef *def = findJetFunction(name);
    if (!def)
        raise(u"Undefined function '"_s + name + u"' in expression."_s);
    // The count is checked against the table's range only after the name is known to exist.
    if (int(args.size()) < def->minArgs || int(args.size()) > def->maxArgs)
        expressionError(u"Wrong number of arguments used with function"_s);
    auto e = node(Expr::Kind::Call, std::move(args));
    e->name = name;
    return e;
}

ExprPtr Parser::parseColumn()
{
    auto e = node(Expr::Kind::Column);
    // qualifier and name are filled in by parseColumnName; a following '.' or '!' would mean a
    // third part.
    parseColumnName(&e->qualifier, &e->name);
    if (cur().isOp(".") || cur().isOp("!"))
        syntaxError(); // three-part names are not columns
    return e;
}

} // namespace ado::jet::detail
