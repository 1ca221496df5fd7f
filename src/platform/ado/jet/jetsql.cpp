/*
 * Translates Jet SQL text into SQLite SQL. A Parser turns the text into a Statement tree, and an
 * Emitter walks that tree, appending output only through `put`, which caps the total size.
 * Expressions are written in one of two contexts: Value, where an SQLite truth (1/0/Null) is
 * negated into Jet's -1/0/Null, and Cond, where it is left as an SQLite test. Jet arithmetic
 * becomes calls to `jet_` functions, SELECT-list aliases are expanded inline under a cycle and
 * depth check, and joined UPDATE and DELETE are rewritten to match target rows by rowid.
 * `translate` runs the parse and the emit and gathers the SQL, the tables named, the parameters
 * and any schema change into one Translation.
 */
#include "platform/ado/jet/jetsql.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetsql_emitter.h"
#include "platform/ado/jet/jetsql_parser.h"

#include <QLocale>

#include <algorithm>

namespace ado::jet {

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace detail;

// Every translation error leaves through here with kDbErrorsInCommand, so a caller sees one error
// code whatever the cause; it never returns.
[[noreturn]] void raise(const QString &message)
{
    throw ado::OleError(message, ado::kDbErrorsInCommand);
}

// Alias chains expand recursively; Jet itself refuses far shorter ones.
constexpr int kMaxAliasExpansion = 64;

// The six ordering operators, whose SQLite result is 1, 0 or Null; `isBoolean` uses this to decide
// which Binary nodes need Jet's -1 in Value context.
bool isComparison(BinOp op)
{
    switch (op) {
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::Lt:
    case BinOp::Le:
    case BinOp::Gt:
    case BinOp::Ge: return true;
    default: return false;
    }
}

// Xor, Eqv and Imp count as logical even though `binary` writes them as comparisons of truths,
// because their result is still an SQLite 1/0.
bool isLogical(BinOp op)
{
    return op == BinOp::And || op == BinOp::Or || op == BinOp::Xor || op == BinOp::Eqv || op == BinOp::Imp;
}

// Nodes whose SQLite value is a truth (1/0/Null) rather than Jet's -1/0/Null.
bool isBoolean(const Expr &e)
{
    switch (e.kind) {
    case Expr::Kind::Not:
    case Expr::Kind::Like:
    case Expr::Kind::IsNull:
    case Expr::Kind::Between:
    case Expr::Kind::InList:
    case Expr::Kind::InSelect:
    case Expr::Kind::Exists: return true;
    case Expr::Kind::Binary: return isComparison(e.op) || isLogical(e.op);
    default: return false;
    }
}

// Nodes that SQLite reads as one operand without parentheses around them.
bool isAtomic(const Expr &e)
{
    // Call, Concat, Subquery, Exists and AliasRef qualify because their emitted text is already
    // wrapped in a call or in parentheses; Neg and Not are absent, so `operand` parenthesises
    // them.
    switch (e.kind) {
    case Expr::Kind::Column:
    case Expr::Kind::Star:
    case Expr::Kind::String:
    case Expr::Kind::Number:
    case Expr::Kind::Real:
    case Expr::Kind::Bool:
    case Expr::Kind::Null:
    case Expr::Kind::Param:
    case Expr::Kind::Identity:
    case Expr::Kind::Call:
    case Expr::Kind::Subquery:
    case Expr::Kind::Exists:
    case Expr::Kind::AliasRef:
    case Expr::Kind::Concat: return true;
    default: return false;
    }
}

// Jet's + of two text literals, which joins them.
bool isTextJoin(const Expr &e)
{
    // Only two string literals qualify: 'a' + 'b' is joined, but 'a' + x still goes out as
    // arithmetic, since the type of x is not known here.
    return e.kind == Expr::Kind::Binary && e.op == BinOp::Add && e.args[0]->kind == Expr::Kind::String
           && e.args[1]->kind == Expr::Kind::String;
}

bool containsAggregate(const Expr &e)
{
    // Recurses through `args` only, not through `select`, so an aggregate inside a subquery does
    // not make the outer expression count as aggregate.
    if (e.kind == Expr::Kind::Call && Parser::isAggregate(e.name))
        return true;
    for (const auto &a : e.args) {
        if (containsAggregate(*a))
            return true;
    }
    return false;
}

QString realText(double v)
{
    // Fixed notation with the shortest round-tripping digits never yields an exponent; a trailing
    // ".0" is added when no point appears, so 2.0 prints as "2.0" and SQLite reads a real, not the
    // integer 2, while 0.5 stays "0.5".
    QString text = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

QString effectiveName(const TableRef &t)
{
    // The alias when there is one, else the table name; UPDATE and DELETE match a SET or DELETE
    // qualifier against this, case-insensitively.
    return t.alias.isEmpty() ? t.name : t.alias;
}

void collectTables(const TableRef &t, std::vector<const TableRef *> *out)
{
    // Flattens a join tree depth-first, left before right, so `out->front()` is the leftmost
    // table; subqueries are kept as single leaves.
    if (t.kind == TableRef::Kind::Join) {
        collectTables(*t.left, out);
        collectTables(*t.right, out);
    } else {
        out->push_back(&t);
    }
}

} // namespace

namespace detail {

using namespace Qt::Literals::StringLiterals;

bool isLiteral(const Expr &e)
{
    // Strings, integers, reals and Yes/No constants only; Null and parameters do not count as
    // literals.
    return e.kind == Expr::Kind::String || e.kind == Expr::Kind::Number || e.kind == Expr::Kind::Real
           || e.kind == Expr::Kind::Bool;
}

void Emitter::put(QStringView text)
{
    // The size is checked after the text is appended, so the output may pass `m_cap` by one piece
    // before `raise` abandons the whole translation.
    m_out += text;
    // Alias expansion and the Null test of & repeat operands; a hostile text must not make that
    // grow without bound.
    if (m_out.size() > m_cap)
        raise(u"Query is too complex."_s);
}

void Emitter::ident(const QString &name)
{
    // Double quotes inside a name are doubled, so a"b goes out as "a""b" and cannot close the
    // identifier early.
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    put(u"\"");
    put(quoted);
    put(u"\"");
}

void Emitter::table(const QString &name)
{
    // Records each table once, compared case-insensitively, in the order first met; the list later
    // becomes Translation::tables.
    ident(name);
    if (!m_tables.contains(name, Qt::CaseInsensitive))
        m_tables.append(name);
}

void Emitter::string(const QString &text)
{
    // Single quotes are doubled, so O'Brien goes out as 'O''Brien'.
    QString quoted = text;
    quoted.replace(u'\'', u"''"_s);
    put(u"'");
    put(quoted);
    put(u"'");
}

void Emitter::expr(const Expr &e, Ctx ctx)
{
    // In Value context a boolean becomes -(test): 1 turns into -1, 0 stays 0 and Null stays Null.
    // A negated Like needs no "<> 0", because the NOT that `like` puts in front already yields 1
    // or 0.
    if (ctx == Ctx::Value && isBoolean(e)) {
        put(u"-(");
        raw(e, Ctx::Cond);
        // The Like functions may answer any non-zero number for a match.
        put(e.kind == Expr::Kind::Like && !e.negated ? u" <> 0)" : u")");
        return;
    }
    raw(e, ctx);
}

void Emitter::operand(const Expr &e, Ctx ctx)
{
    // A boolean in Value context is never bare, since `expr` prefixes it with "-(", which must
    // stay grouped as one operand.
    const bool bare = isAtomic(e) && !(ctx == Ctx::Value && isBoolean(e));
    if (!bare)
        put(u"(");
    expr(e, ctx);
    if (!bare)
        put(u")");
}

void Emitter::raw(const Expr &e, Ctx ctx)
{
    // Writes the node without the Value-context conversion; `expr` and `operand` decide whether
    // that conversion wraps it.
    switch (e.kind) {
    case Expr::Kind::Column:
        if (!e.qualifier.isEmpty()) {
            ident(e.qualifier);
            put(u".");
        }
        ident(e.name);
        return;
    case Expr::Kind::Star:
        if (!e.qualifier.isEmpty()) {
            ident(e.qualifier);
            put(u".");
        }
        put(u"*");
        return;
    case Expr::Kind::String: string(e.name); return;
    // Integers go out as their source text, so no digits are lost converting through a number.
    case Expr::Kind::Number: put(e.name); return;
    case Expr::Kind::Real: put(realText(e.real)); return;
    // A Yes/No literal is already Jet's -1/0, which is why Bool is not among the boolean kinds.
    case Expr::Kind::Bool: put(e.truth ? u"-1" : u"0"); return;
    case Expr::Kind::Null: put(u"NULL"); return;
    // Parameters are numbered ?N from the parser's index, so a parameter used twice binds one
    // value.
    case Expr::Kind::Param: put(u"?"_s + QString::number(e.index)); return;
    case Expr::Kind::Identity: put(u"last_insert_rowid()"); return;
    case Expr::Kind::Neg:
        // A negated integer literal is written directly, so -5 stays the literal -5 rather than
        // -(5).
        if (e.args[0]->kind == Expr::Kind::Number) {
            put(u"-");
            put(e.args[0]->name);
        } else {
            // Always parenthesised: "--" would start an SQLite comment.
            put(u"-(");
            expr(*e.args[0], Ctx::Value);
            put(u")");
        }
        return;
    case Expr::Kind::Not:
        put(u"NOT ");
        // The operand of NOT is written as an SQLite test; when the NOT itself sits in Value
        // context, `expr` wraps the whole thing as -(...).
        operand(*e.args[0], Ctx::Cond);
        return;
    case Expr::Kind::Binary: binary(e); return;
    case Expr::Kind::Concat: concat(e); return;
    case Expr::Kind::Like: like(e); return;
    case Expr::Kind::IsNull:
        operand(*e.args[0], Ctx::Value);
        put(e.negated ? u" IS NOT NULL" : u" IS NULL");
        return;
    case Expr::Kind::Between:
        operand(*e.args[0], Ctx::Value);
        put(e.negated ? u" NOT BETWEEN " : u" BETWEEN ");
        operand(*e.args[1], Ctx::Value);
        put(u" AND ");
        operand(*e.args[2], Ctx::Value);
        return;
    case Expr::Kind::InList:
        operand(*e.args[0], Ctx::Value);
        put(e.negated ? u" NOT IN (" : u" IN (");
        // Starts at 1 because args[0] is the tested value, already written before IN.
        list(e.args, 1);
        put(u")");
        return;
    case Expr::Kind::InSelect:
        operand(*e.args[0], Ctx::Value);
        put(e.negated ? u" NOT IN (" : u" IN (");
        select(*e.select);
        put(u")");
        return;
    case Expr::Kind::Exists:
        put(u"EXISTS (");
        select(*e.select);
        put(u")");
        return;
    case Expr::Kind::Subquery:
        put(u"(");
        select(*e.select);
        put(u")");
        return;
    case Expr::Kind::Call: call(e); return;
    case Expr::Kind::AliasRef: aliasRef(e, ctx); return;
    }
}

void Emitter::binary(const Expr &e)
{
    const Expr &l = *e.args[0];
    const Expr &r = *e.args[1];
    // Both sides of a comparison are written in Value context, so a truth compared with a number
    // is compared as Jet's -1/0.
    auto infix = [&](QStringView op, Ctx ctx) {
        operand(l, ctx);
        put(op);
        operand(r, ctx);
    };
    // Jet rounds both operands of \ and Mod to whole numbers (half to even) before dividing.
    auto whole = [&](const Expr &x) {
        put(u"CAST(\"Round\"(");
        expr(x, Ctx::Value);
        put(u") AS INTEGER)");
    };
    // SQLite divides by zero into Null and lets an overflow run on as an infinity; Jet raises both.
    auto call2 = [&](QStringView function, const auto &first, const auto &second) {
        put(function);
        first();
        put(u", ");
        second();
        put(u")");
    };
    // Xor, Eqv and Imp have no SQLite operator: compare the truths of both sides.
    auto truth = [&](const Expr &x) {
        put(u"(");
        operand(x, Ctx::Cond);
        put(u" <> 0)");
    };
    // Each case writes SQLite's truth or value; a comparison result is converted to -1/0 by the
    // caller's `expr` only when it is used as a value.
    switch (e.op) {
    case BinOp::Add:
        // Jet's + joins two texts; only literals are known to be texts here.
        if (isTextJoin(e)) {
            // Two string literals joined: 'a' + 'b' goes out as 'a' || 'b'.
            infix(u" || ", Ctx::Value);
            return;
        }
        [[fallthrough]];
    case BinOp::Sub:
        // The whole chain is checked once: its terms are finite (each is checked where it is made), and a
        // finite term never turns an infinite sum finite again nor into a Null.
        put(u"jet_finite(");
        // A chain such as a + b - c goes out as one call, jet_finite(a + b - c), not one call per
        // operator.
        sum(e);
        put(u")");
        return;
    case BinOp::Mul: product(e); return;
    case BinOp::Div:
        // Jet's / always divides as floating point; SQLite would truncate two integers.
        call2(
            u"jet_div(", [&] { expr(l, Ctx::Value); }, [&] { expr(r, Ctx::Value); });
        return;
    case BinOp::IntDiv:
        call2(
            u"jet_idiv(", [&] { whole(l); }, [&] { whole(r); });
        return;
    case BinOp::Mod:
        call2(
            u"jet_mod(", [&] { whole(l); }, [&] { whole(r); });
        return;
    case BinOp::Pow:
        call2(
            u"jet_pow(", [&] { expr(l, Ctx::Value); }, [&] { expr(r, Ctx::Value); });
        return;
    case BinOp::Eq: infix(u" = ", Ctx::Value); return;
    case BinOp::Ne: infix(u" <> ", Ctx::Value); return;
    case BinOp::Lt: infix(u" < ", Ctx::Value); return;
    case BinOp::Le: infix(u" <= ", Ctx::Value); return;
    case BinOp::Gt: infix(u" > ", Ctx::Value); return;
    case BinOp::Ge: infix(u" >= ", Ctx::Value); return;
    case BinOp::And:
    case BinOp::Or:
        // A chain of one of them goes out as SQLite reads it, left to right without parentheses: nested
        // parentheses fill SQLite's parser stack long before Jet's own limits.
        if (l.kind == Expr::Kind::Binary && l.op == e.op)
            expr(l, Ctx::Cond);
        else
            operand(l, Ctx::Cond);
        // A AND B AND C, parsed as (A AND B) AND C, recurses down the left side without
        // parentheses and goes out as A AND B AND C; a non-atomic right side is still
        // parenthesised by `operand`.
        put(e.op == BinOp::And ? u" AND " : u" OR ");
        operand(r, Ctx::Cond);
        return;
    case BinOp::Xor:
        // a Xor b goes out as ((a) <> 0) <> ((b) <> 0) with each operand in Cond context; a Null
        // on either side makes the result Null.
        truth(l);
        put(u" <> ");
        truth(r);
        return;
    case BinOp::Eqv:
        truth(l);
        put(u" = ");
        truth(r);
        return;
    case BinOp::Imp:
        // SQLite's NOT binds tighter than OR, so this reads as (NOT left) OR right: with a = -1
        // and b = 0 it gives NOT 1 OR 0, which is 0.
        put(u"NOT ");
        truth(l);
        put(u" OR ");
        truth(r);
        return;
    }
}

// The terms of a chain of + and -, left to right without parentheses (SQLite reads them in the same order).
void Emitter::sum(const Expr &e)
{
    // A left side that is itself + or - (but not a text join) is unrolled in place; any other
    // operand, including a text join, keeps its parentheses, so a - (b + c) keeps its grouping on
    // the right.
    const Expr &l = *e.args[0];
    if (l.kind == Expr::Kind::Binary && (l.op == BinOp::Sub || (l.op == BinOp::Add && !isTextJoin(l))))
        sum(l);
    else
        operand(l, Ctx::Value);
    put(e.op == BinOp::Add ? u" + " : u" - ");
    operand(*e.args[1], Ctx::Value);
}

// A chain of * is one `jet_mul` of all its factors, which checks every step: an infinity times zero is
// no number, which SQLite's * would turn into a Null. A long chain passes the product of its first factors
// as the first argument of the next call, as a function takes a bounded number of arguments.
void Emitter::product(const Expr &e)
{
    // Factors are gathered down the left spine (a * b * c yields c, b, then a) and reversed into
    // source order; as e is a Mul there are at least two, so `factors.size() - 2` never wraps.
    constexpr size_t kMaxArguments = 100;
    std::vector<const Expr *> factors;
    const Expr *left = &e;
    for (; left->kind == Expr::Kind::Binary && left->op == BinOp::Mul; left = left->args[0].get())
        factors.push_back(left->args[1].get());
    factors.push_back(left);
    std::reverse(factors.begin(), factors.end());
    // One call per 99 factors after the first: 3 factors need 1 call, giving jet_mul(a, b, c),
    // while 101 need 1 + 99 / 99 = 2, giving jet_mul(jet_mul(f0, ..., f99), f100).
    const size_t calls = 1 + (factors.size() - 2) / (kMaxArguments - 1);
    for (size_t i = 0; i < calls; ++i)
        put(u"jet_mul(");
    for (size_t i = 0; i < factors.size(); ++i) {
        if (i > 0)
            put(u", ");
        expr(*factors[i], Ctx::Value);
        // A call closes after the last factor and after every 99th, so the first call holds 100
        // arguments and each later one holds the previous product plus up to 99 more.
        if (i + 1 == factors.size() || (i > 0 && i % (kMaxArguments - 1) == 0))
            put(u")");
    }
}

void Emitter::concat(const Expr &e)
{
    // Concat's parts are all in `args`, starting at index 0.
    concatFrom(e.args, 0);
}

// Jet's & is `jet_concat` (Null as an empty text, Null only when every part is); a long chain passes
// its tail as the last argument of each call, as a function takes a bounded number of arguments.
void Emitter::concatFrom(const std::vector<ExprPtr> &args, size_t from)
{
    // With 150 parts the first call takes parts 0 to 98 and a nested call for parts 99 to 149 as
    // its 100th argument; with exactly 100 parts `i + 1 < args.size()` fails at 99, so all 100 go
    // in one call.
    constexpr size_t kMaxArguments = 100;
    put(u"jet_concat(");
    for (size_t i = from; i < args.size(); ++i) {
        if (i > from)
            put(u", ");
        if (i - from == kMaxArguments - 1 && i + 1 < args.size()) {
            concatFrom(args, i);
            break;
        }
        expr(*args[i], Ctx::Value);
    }
    put(u")");
}

void Emitter::like(const Expr &e)
{
    if (e.negated)
        put(u"NOT ");
    // The pattern, args[1], is written before the tested value, args[0]: the output's argument
    // order is the reverse of the source's.
    put(e.alike ? u"jet_alike(" : u"jet_like(");
    expr(*e.args[1], Ctx::Value);
    put(u", ");
    expr(*e.args[0], Ctx::Value);
    put(u")");
}

void Emitter::call(const Expr &e)
{
    // The condition is written as an SQLite test; both branches are values, so a Yes/No result
    // comes out as -1/0.
    if (e.name.compare(u"iif"_s, Qt::CaseInsensitive) == 0) {
        // Evaluates only the branch taken, as Jet's IIf in a query does.
        put(u"CASE WHEN ");
        expr(*e.args[0], Ctx::Cond);
        put(u" THEN ");
        expr(*e.args[1], Ctx::Value);
        put(u" ELSE ");
        expr(*e.args[2], Ctx::Value);
        put(u" END");
        return;
    }
    // Quoted: Left, Right and friends are SQLite keywords.
    ident(e.name);
    // Every other call keeps its arguments in order, each in Value context.
    put(u"(");
    list(e.args, 0);
    put(u")");
}

void Emitter::aliasRef(const Expr &e, Ctx ctx)
{
    // `expanding` lists the alias indexes being expanded in the current SELECT list: for a + 1 AS
    // x, x * 2 AS y, a reference to x inside y expands to (a + 1), while an x that reaches x again
    // raises the circular-reference error.
    Q_ASSERT(!m_scopes.empty() && m_scopes.back().items);
    Scope &scope = m_scopes.back();
    for (const int i : scope.expanding) {
        if (i == e.index)
            raise(u"Circular reference caused by alias '"_s + e.name + u"' in query definition's SELECT list."_s);
    }
    if (int(scope.expanding.size()) >= kMaxAliasExpansion)
        raise(u"Query is too complex."_s);
    scope.expanding.push_back(e.index);
    put(u"(");
    // The alias's expression is written in the context of the reference and parenthesised, so x *
    // 2 with x = a + 1 becomes (a + 1) * 2.
    expr(*(*scope.items)[size_t(e.index)].expr, ctx);
    put(u")");
    // Read again rather than through `scope`: a subquery inside the expansion pushes onto
    // `m_scopes`, which may move its elements.
    m_scopes.back().expanding.pop_back();
}

void Emitter::list(const std::vector<ExprPtr> &items, size_t from)
{
    for (size_t i = from; i < items.size(); ++i) {
        if (i > from)
            put(u", ");
        expr(*items[i], Ctx::Value);
    }
}

void Emitter::select(const Select &s)
{
    // TOP is a LIMIT: inside a union it limits its own member through a wrapping SELECT; otherwise
    // it comes after ORDER BY.
    const bool compound = s.cores.size() > 1;
    for (size_t i = 0; i < s.cores.size(); ++i) {
        if (i)
            put(s.unionAll[i - 1] ? u" UNION ALL " : u" UNION ");
        const SelectCore &c = *s.cores[i];
        if (compound && c.top) {
            // A TOP inside a union limits that member only.
            put(u"SELECT * FROM (");
            core(c);
            put(u" LIMIT ");
            put(*c.top);
            put(u")");
        } else {
            core(c);
        }
    }
    // ORDER BY is written once, after the last member, so it sorts the whole union.
    if (!s.orderBy.empty()) {
        put(u" ORDER BY ");
        for (size_t i = 0; i < s.orderBy.size(); ++i) {
            if (i)
                put(u", ");
            expr(*s.orderBy[i].expr, Ctx::Value);
            if (s.orderBy[i].desc)
                put(u" DESC");
        }
    }
    if (!compound && s.cores.front()->top) {
        put(u" LIMIT ");
        put(*s.cores.front()->top);
    }
}

void Emitter::core(const SelectCore &c)
{
    // The scope lets `aliasRef` resolve names against this core's items; it is popped at the end
    // of this method, so a subquery sees only its own list.
    m_scopes.push_back({&c.items, {}});
    put(c.distinct ? u"SELECT DISTINCT " : u"SELECT ");
    // Jet's names for result columns: Expr1000, Expr1001, ... for unnamed expressions, and
    // "Table.Column" for a column whose name another plain column of the list shares.
    QHash<QString, int> plainNames;
    // Counts unaliased plain columns by lowercase name: for A.ID, B.ID the count for "id" is 2, so
    // they go out as "A"."ID" AS "A.ID" and "B"."ID" AS "B.ID"; with A.ID, B.ID AS X the count is
    // 1 and no alias is added.
    for (const auto &item : c.items) {
        if (item.alias.isEmpty() && item.expr->kind == Expr::Kind::Column)
            ++plainNames[item.expr->name.toLower()];
    }
    // Only unnamed items that are neither columns nor stars take a number: a + 1, b, c * 2 get
    // Expr1000, none, Expr1001.
    int exprNo = 1000;
    for (size_t i = 0; i < c.items.size(); ++i) {
        const SelectItem &item = c.items[i];
        if (i)
            put(u", ");
        expr(*item.expr, Ctx::Value);
        if (!item.alias.isEmpty()) {
            put(u" AS ");
            ident(item.alias);
        } else if (item.expr->kind == Expr::Kind::Column) {
            if (!item.expr->qualifier.isEmpty() && plainNames.value(item.expr->name.toLower()) > 1) {
                put(u" AS ");
                ident(item.expr->qualifier + u'.' + item.expr->name);
            }
        } else if (item.expr->kind != Expr::Kind::Star) {
            put(u" AS ");
            ident(u"Expr"_s + QString::number(exprNo++));
        }
    }
    if (!c.from.empty()) {
        put(u" FROM ");
        // A RIGHT JOIN is turned into a LEFT JOIN with its sides swapped only when the list has no
        // unqualified *, as * takes its column order from the FROM order; the old value is
        // restored afterwards, so a subquery's setting never leaks into its parent.
        const bool swapped = m_swapRightJoins;
        m_swapRightJoins = std::none_of(c.items.begin(), c.items.end(), [](const SelectItem &item) {
            return item.expr->kind == Expr::Kind::Star && item.expr->qualifier.isEmpty();
        });
        for (size_t i = 0; i < c.from.size(); ++i) {
            if (i)
                put(u", ");
            tableRef(*c.from[i]);
        }
        m_swapRightJoins = swapped;
    }
    // Without GROUP BY, Jet filters rows by a HAVING that holds no aggregate, as if it were WHERE.
    const bool havingIsWhere = c.having && c.groupBy.empty() && !containsAggregate(*c.having);
    if (c.where || havingIsWhere) {
        put(u" WHERE ");
        if (c.where && havingIsWhere) {
            // Both are parenthesised so that an OR inside either keeps its grouping against the
            // AND that joins them.
            operand(*c.where, Ctx::Cond);
            put(u" AND ");
            operand(*c.having, Ctx::Cond);
        } else {
            expr(c.where ? *c.where : *c.having, Ctx::Cond);
        }
    }
    if (!c.groupBy.empty()) {
        put(u" GROUP BY ");
        list(c.groupBy, 0);
    }
    if (c.having && !havingIsWhere) {
        put(u" HAVING ");
        expr(*c.having, Ctx::Cond);
    }
    m_scopes.pop_back();
}

void Emitter::tableRef(const TableRef &t)
{
    switch (t.kind) {
    case TableRef::Kind::Table: table(t.name); break;
    case TableRef::Kind::Subquery:
        put(u"(");
        select(*t.select);
        put(u")");
        break;
    case TableRef::Kind::Join:
        if (t.parens)
            put(u"(");
        // The swap keeps the same rows: B RIGHT JOIN A matches A LEFT JOIN B with the same ON
        // condition.
        if (t.join == JoinKind::Right && m_swapRightJoins) {
            tableRef(*t.right);
            put(u" LEFT JOIN ");
            tableRef(*t.left);
        } else {
            tableRef(*t.left);
            put(t.join == JoinKind::Inner  ? u" INNER JOIN "
                : t.join == JoinKind::Left ? u" LEFT JOIN "
                                           : u" RIGHT JOIN ");
            tableRef(*t.right);
        }
        put(u" ON ");
        expr(*t.on, Ctx::Cond);
        if (t.parens)
            put(u")");
        return;
    }
    // Only tables and subqueries reach this point; a join returns early, having no alias of its
    // own.
    if (!t.alias.isEmpty()) {
        put(u" AS ");
        ident(t.alias);
    }
}

void Emitter::update(const Statement &st)
{
    // Every qualified SET column must name one table, compared case-insensitively; unqualified
    // columns do not count. With no qualifier the target is the leftmost table, otherwise the
    // table whose alias or name matches, and it must be a plain table.
    const TableRef &src = *st.source;
    QString qualifier;
    for (const auto &a : st.sets) {
        if (a.qualifier.isEmpty())
            continue;
        if (!qualifier.isEmpty() && qualifier.compare(a.qualifier, Qt::CaseInsensitive) != 0)
            raise(u"Operation must use an updateable query."_s);
        qualifier = a.qualifier;
    }
    std::vector<const TableRef *> tables;
    collectTables(src, &tables);
    const TableRef *target = qualifier.isEmpty() ? tables.front() : nullptr;
    for (const TableRef *t : tables) {
        if (!target && effectiveName(*t).compare(qualifier, Qt::CaseInsensitive) == 0)
            target = t;
    }
    if (!target || target->kind != TableRef::Kind::Table)
        raise(u"Operation must use an updateable query."_s);

    put(u"UPDATE ");
    table(target->name);
    // A single table needs no rowid matching: its alias is kept and the values and WHERE are
    // written directly.
    if (src.kind == TableRef::Kind::Table) {
        if (!src.alias.isEmpty()) {
            put(u" AS ");
            ident(src.alias);
        }
        put(u" SET ");
        for (size_t i = 0; i < st.sets.size(); ++i) {
            if (i)
                put(u", ");
            ident(st.sets[i].column);
            put(u" = ");
            expr(*st.sets[i].value, Ctx::Value);
        }
        if (st.where) {
            put(u" WHERE ");
            expr(*st.where, Ctx::Cond);
        }
        return;
    }
    // A joined update: the new values come from the whole join (outer joins included), matched
    // back to the target's rows by rowid.
    put(u" SET ");
    // A joined update goes out as UPDATE "T" SET "c" = "__jet_src"."v1" FROM (SELECT t.rowid AS
    // "__jet_rowid", expr AS "v1" FROM join WHERE ...) AS "__jet_src" WHERE "T".rowid =
    // "__jet_src"."__jet_rowid".
    for (size_t i = 0; i < st.sets.size(); ++i) {
        if (i)
            put(u", ");
        ident(st.sets[i].column);
        put(u" = \"__jet_src\".\"v"_s + QString::number(i + 1) + u"\""_s);
    }
    put(u" FROM (SELECT ");
    // Inside the subquery the target is in scope under its alias when it has one, so its rowid is
    // taken under that name.
    ident(effectiveName(*target));
    put(u".rowid AS \"__jet_rowid\"");
    for (size_t i = 0; i < st.sets.size(); ++i) {
        put(u", ");
        expr(*st.sets[i].value, Ctx::Value);
        put(u" AS \"v"_s + QString::number(i + 1) + u"\""_s);
    }
    put(u" FROM ");
    tableRef(src);
    if (st.where) {
        put(u" WHERE ");
        expr(*st.where, Ctx::Cond);
    }
    put(u") AS \"__jet_src\" WHERE ");
    // The outer WHERE names the table itself, as the UPDATE target is written without an alias.
    ident(target->name);
    put(u".rowid = \"__jet_src\".\"__jet_rowid\"");
}

void Emitter::remove(const Statement &st)
{
    const TableRef &src = *st.source;
    std::vector<const TableRef *> tables;
    collectTables(src, &tables);
    // The target is chosen as in `update`: the leftmost table, or the one matching the DELETE
    // qualifier, and it must be a plain table.
    const TableRef *target = st.deleteQualifier.isEmpty() ? tables.front() : nullptr;
    for (const TableRef *t : tables) {
        if (!target && effectiveName(*t).compare(st.deleteQualifier, Qt::CaseInsensitive) == 0)
            target = t;
    }
    if (!target || target->kind != TableRef::Kind::Table)
        raise(u"Could not delete from specified tables."_s);
    put(u"DELETE FROM ");
    table(target->name);
    if (src.kind == TableRef::Kind::Table) {
        if (!src.alias.isEmpty()) {
            put(u" AS ");
            ident(src.alias);
        }
        if (st.where) {
            put(u" WHERE ");
            expr(*st.where, Ctx::Cond);
        }
        return;
    }
    // A joined delete removes the target rows whose rowid the join with its WHERE selects.
    put(u" WHERE rowid IN (SELECT ");
    ident(effectiveName(*target));
    put(u".rowid FROM ");
    tableRef(src);
    if (st.where) {
        put(u" WHERE ");
        expr(*st.where, Ctx::Cond);
    }
    put(u")");
}

void Emitter::statement(const Statement &st, Translation *tr)
{
    switch (st.kind) {
    case Statement::Kind::Select: {
        // Only the first core's INTO is looked at; SELECT ... INTO becomes CREATE TABLE ... AS and
        // reports a schema change instead of rows.
        const QString &into = st.select->cores.front()->into;
        if (!into.isEmpty()) {
            put(u"CREATE TABLE ");
            ident(into);
            put(u" AS ");
            tr->schemaChange = SchemaChange::CreateTable;
            tr->schemaTable = into;
            tr->selectInto = true;
        } else {
            tr->returnsRows = true;
        }
        select(*st.select);
        return;
    }
    case Statement::Kind::Insert:
        put(u"INSERT INTO ");
        table(st.table);
        if (!st.columns.empty()) {
            put(u" (");
            for (size_t i = 0; i < st.columns.size(); ++i) {
                if (i)
                    put(u", ");
                ident(st.columns[i]);
            }
            put(u")");
        }
        if (st.select) {
            put(u" ");
            select(*st.select);
        } else {
            put(u" VALUES (");
            list(st.values, 0);
            put(u")");
        }
        return;
    case Statement::Kind::Update: update(st); return;
    case Statement::Kind::Delete: remove(st); return;
    case Statement::Kind::CreateTable:
        tr->schemaChange = SchemaChange::CreateTable;
        tr->schemaTable = st.table;
        createTable(st, tr);
        return;
    case Statement::Kind::AddColumn: {
        const ColumnDef &col = st.columnDefs.front();
        // Auto-number, primary key and unique columns are refused before any SQL or schema note is
        // written.
        if (col.counter || col.primaryKey || col.unique)
            raise(
                u"ALTER TABLE ... ADD of an auto-number, primary key or unique field is not supported by this provider."_s);
        tr->schemaChange = SchemaChange::AddColumn;
        tr->schemaTable = st.table;
        tr->schemaColumn = col.name;
        // The Jet text of the default is kept beside the SQL, paired with its table and column.
        if (col.defaultValue)
            tr->jetDefaults.push_back({st.table, col.name, col.defaultJetText});
        put(u"ALTER TABLE ");
        table(st.table);
        put(u" ADD COLUMN ");
        columnDef(col, true);
        return;
    }
    case Statement::Kind::DropColumn:
        tr->schemaChange = SchemaChange::DropColumn;
        tr->schemaTable = st.table;
        tr->schemaColumn = st.columns.front();
        put(u"ALTER TABLE ");
        table(st.table);
        put(u" DROP COLUMN ");
        ident(st.columns.front());
        return;
    case Statement::Kind::DropTable:
        tr->schemaChange = SchemaChange::DropTable;
        tr->schemaTable = st.table;
        put(u"DROP TABLE ");
        table(st.table);
        return;
    case Statement::Kind::CreateIndex:
        tr->schemaChange = SchemaChange::CreateIndex;
        tr->schemaTable = st.table;
        put(st.unique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ");
        ident(st.index);
        put(u" ON ");
        table(st.table);
        put(u" (");
        for (size_t i = 0; i < st.columns.size(); ++i) {
            if (i)
                put(u", ");
            ident(st.columns[i]);
            if (st.descending[i])
                put(u" DESC");
        }
        put(u")");
        return;
    case Statement::Kind::DropIndex:
        tr->schemaChange = SchemaChange::DropIndex;
        tr->schemaTable = st.table;
        put(u"DROP INDEX ");
        ident(st.index);
        // The SQL names only the index, so the table is recorded directly rather than through
        // `table`.
        m_tables.append(st.table);
        return;
    }
}

} // namespace detail

Translation translate(const QString &jetSql)
{
    Parser parser(jetSql);
    const Statement st = parser.parse();
    Translation tr;
    // The output cap is 1,048,576 characters plus 32 per input character, so a 1,000-character
    // query may emit at most 1,080,576 before `put` raises.
    Emitter emitter((qsizetype(1) << 20) + jetSql.size() * 32);
    emitter.statement(st, &tr);
    tr.sql = emitter.take();
    tr.tables = emitter.takeTables();
    tr.params = parser.params();
    tr.identity = parser.identity();
    // Item dates are noted only for a SELECT that returns rows, not for SELECT ... INTO.
    if (tr.returnsRows && st.kind == Statement::Kind::Select)
        noteItemDates(*st.select, &tr);
    return tr;
}

} // namespace ado::jet
