/*
 * Turns one Jet SQL statement into a Statement tree by recursive descent over the token vector
 * built once in the constructor. parse picks a statement method from the first word. Each method
 * consumes tokens through cur, word, op and the expect helpers, and calls deeper parsers for table
 * references, select cores and expressions. Two members shape the error text: m_clauseError holds
 * the message for the clause being read, and m_exprStart, when not negative, marks the first token
 * of an open expression so syntaxError can quote it. Every fault ends in raise, so parse never
 * returns a half-built Statement.
 */
#include "platform/ado/jet/jetsql_parser.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetfunctions_common.h"
#include "platform/ado/jet/jetsql_parser_p.h"

#include <QSet>

#include <algorithm>

namespace ado::jet::detail {

namespace {

using namespace Qt::Literals::StringLiterals;

// The fallback message, used when no clause message has been set yet or the first word starts no
// known statement.
const QString kInvalidStatement =
    u"Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."_s;
const QString kSelectError = u"The SELECT statement includes a reserved word or an argument name that is "
                             u"misspelled or missing, or the punctuation is incorrect."_s;
const QString kFromError = u"Syntax error in FROM clause."_s;
const QString kOrderError = u"Syntax error in ORDER BY clause."_s;
const QString kGroupError = u"Syntax error in GROUP BY clause."_s;
const QString kInsertError = u"Syntax error in INSERT INTO statement."_s;
const QString kUpdateError = u"Syntax error in UPDATE statement."_s;
const QString kDeleteError = u"Syntax error in DELETE statement."_s;
const QString kTrailing = u"Characters found after end of SQL statement."_s;

// Lower-case bare words that nameAhead refuses as plain names; a bracketed or quoted Name token is
// never checked here, so [Select] still works as a name.
const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        u"select"_s,     u"from"_s,    u"where"_s,      u"group"_s,     u"by"_s,     u"having"_s,     u"order"_s,
        u"union"_s,      u"and"_s,     u"or"_s,         u"not"_s,       u"xor"_s,    u"eqv"_s,        u"imp"_s,
        u"mod"_s,        u"like"_s,    u"alike"_s,      u"is"_s,        u"in"_s,     u"between"_s,    u"as"_s,
        u"on"_s,         u"join"_s,    u"inner"_s,      u"left"_s,      u"right"_s,  u"outer"_s,      u"into"_s,
        u"values"_s,     u"set"_s,     u"update"_s,     u"delete"_s,    u"insert"_s, u"distinct"_s,   u"distinctrow"_s,
        u"top"_s,        u"asc"_s,     u"desc"_s,       u"null"_s,      u"exists"_s, u"all"_s,        u"percent"_s,
        u"true"_s,       u"false"_s,   u"create"_s,     u"alter"_s,     u"drop"_s,   u"table"_s,      u"index"_s,
        u"constraint"_s, u"primary"_s, u"references"_s, u"transform"_s, u"pivot"_s,  u"parameters"_s, u"with"_s,
        u"unique"_s,     u"default"_s, u"foreign"_s,
    };
    return words;
}

} // namespace

// The tokens keep begin and end offsets into the text, and m_sql is kept so error messages and
// default values can be cut from it in their original spelling.
Parser::Parser(const QString &sql) : m_sql(sql), m_toks(tokenize(sql)) {}

// False both for a known non-aggregate function and for a name findJetFunction does not know.
bool Parser::isAggregate(const QString &function)
{
    const FunctionDef *def = findJetFunction(function);
    return def && def->aggregate;
}

// ---- tokens ---------------------------------------------------------------------------------

const Token &Parser::ahead(int k) const
{
    // Clamps to the last index, which holds the End token, so looking past the end reads End; with
    // 3 tokens, m_pos 1 and k 5, min(6, 2) gives 2.
    const int i = std::min(m_pos + k, int(m_toks.size()) - 1);
    return m_toks[i];
}

void Parser::advance()
{
    // Never moves past the End token, so cur() stays valid however often the parsers advance at
    // the end.
    if (m_pos + 1 < int(m_toks.size()))
        ++m_pos;
}

// Consumes the token only on a match and leaves the position alone otherwise, which is what lets
// optional keywords such as OUTER or ASC be tried freely.
bool Parser::word(const char *keyword)
{
    if (!cur().is(keyword))
        return false;
    advance();
    return true;
}

bool Parser::op(const char *o)
{
    if (!cur().isOp(o))
        return false;
    advance();
    return true;
}

// A required keyword; when it is missing, syntaxError reports it with the message of the current
// clause.
void Parser::expectWord(const char *keyword)
{
    if (!word(keyword))
        syntaxError();
}

void Parser::expectOp(const char *o)
{
    if (!op(o))
        syntaxError();
}

// Only bare words can be reserved, and they are compared in lower case, so FROM and from are both
// refused.
bool Parser::isReserved(const Token &t) const
{
    return t.kind == TokKind::Word && reservedWords().contains(t.text.toLower());
}

// True for a bracketed or quoted name, or for a bare word that is not reserved: Orders and [From]
// pass, FROM does not.
bool Parser::nameAhead(int k) const
{
    const Token &t = ahead(k);
    return t.kind == TokKind::Name || (t.kind == TokKind::Word && !isReserved(t));
}

// ---- errors ---------------------------------------------------------------------------------

QString Parser::expressionText() const
{
    // Words that end the quoted expression, but only outside parentheses.
    static const QSet<QString> stops = {u"from"_s, u"where"_s,  u"group"_s, u"having"_s, u"order"_s, u"union"_s,
                                        u"into"_s, u"values"_s, u"inner"_s, u"left"_s,   u"right"_s, u"join"_s};
    int depth = 0;
    int last = -1;
    for (int j = m_exprStart; j < int(m_toks.size()); ++j) {
        const Token &t = m_toks[j];
        if (t.kind == TokKind::End)
            break;
        if (t.isOp("(")) {
            ++depth;
        } else if (t.isOp(")")) {
            // An unmatched ")" closes an enclosing list or call, so it is not part of the quoted
            // expression.
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0) {
            // A comma ends the quote only when m_exprComma says the expression is one item of a
            // list.
            if (t.isOp(";") || (m_exprComma && t.isOp(",")))
                break;
            if (t.kind == TokKind::Word && stops.contains(t.text.toLower()))
                break;
        }
        last = j;
    }
    // Nothing was taken, for example when the expression starts at a stop word or at End, so the
    // quote is empty.
    if (last < m_exprStart)
        return {};
    const int begin = m_toks[m_exprStart].begin;
    // The quote is cut from the source by offsets: for tokens a, +, b, ) the walk stops at ")"
    // with last at b, giving "a + b" with its spacing kept.
    return m_sql.mid(begin, m_toks[last].end - begin);
}

void Parser::expressionError(const QString &prefix) const
{
    raise(prefix + u" in query expression '"_s + expressionText() + u"'."_s);
}

// Messages are chosen in order: a badly bracketed name anywhere, then inside an open expression a
// bad string, a bad date or a missing operator, and otherwise the clause message or the fallback.
void Parser::syntaxError() const
{
    const Token &t = cur();
    if (t.kind == TokKind::Bad && t.bad == BadKind::Name)
        raise(u"Invalid bracketing of name '"_s + t.text + u"'."_s);
    if (m_exprStart >= 0) {
        if (t.kind == TokKind::Bad && t.bad == BadKind::String)
            expressionError(u"Syntax error in string"_s);
        if (t.kind == TokKind::Bad && t.bad == BadKind::Date)
            expressionError(u"Syntax error in date"_s);
        // expressionError is [[noreturn]], so each of these calls ends the parse and none of them
        // falls through to the next.
        expressionError(u"Syntax error (missing operator)"_s);
    }
    raise(m_clauseError.isEmpty() ? kInvalidStatement : m_clauseError);
}

// ---- statements -----------------------------------------------------------------------------

Statement Parser::parse()
{
    Statement st;
    const Token &first = cur();
    if (first.is("select")) {
        st.kind = Statement::Kind::Select;
        // parseSelect returns a bare Select, so the kind is set here, unlike the other branches,
        // which return a whole Statement.
        st.select = parseSelect();
    } else if (first.is("insert")) {
        st = parseInsert();
    } else if (first.is("update")) {
        st = parseUpdate();
    } else if (first.is("delete")) {
        st = parseDelete();
    } else if (first.is("create")) {
        st = parseCreate();
    } else if (first.is("alter")) {
        st = parseAlter();
    } else if (first.is("drop")) {
        st = parseDrop();
    } else if (first.is("transform") || first.is("parameters") || first.is("procedure")) {
        // These statements are recognised only so they get their own refusal message, which names
        // the word in upper case.
        raise(u"The statement '"_s + first.text.toUpper() + u"' is not supported by this provider."_s);
    } else {
        // A badly bracketed first name gets the bracketing message instead of the fallback.
        if (first.kind == TokKind::Bad && first.bad == BadKind::Name)
            syntaxError();
        raise(kInvalidStatement);
    }
    // The statement is complete, so no expression is open any more.
    m_exprStart = -1;
    // At most one trailing semicolon is allowed.
    op(";");
    // Anything left after that, as in "SELECT 1; x", raises the trailing-characters message.
    if (cur().kind != TokKind::End) {
        if (cur().kind == TokKind::Bad && cur().bad == BadKind::Name)
            syntaxError();
        raise(kTrailing);
    }
    return st;
}

Statement Parser::parseInsert()
{
    Statement st;
    st.kind = Statement::Kind::Insert;
    m_clauseError = kInsertError;
    advance();
    expectWord("into");
    st.table = parseName();
    // A "(" that opens a SELECT is not read as a column list; it then matches neither VALUES nor
    // SELECT and ends in a syntax error.
    if (cur().isOp("(") && !ahead(1).is("select")) {
        advance();
        do {
            QString qualifier, column;
            parseColumnName(&qualifier, &column);
            // Only the column part is kept; a qualifier such as t in t.a is read and dropped.
            st.columns.push_back(column);
        } while (op(","));
        expectOp(")");
    }
    if (word("values")) {
        expectOp("(");
        do {
            st.values.push_back(parseTopExpr(true));
        } while (op(","));
        // The value expressions may change the clause message, so it is set again before the
        // closing ")" is checked.
        m_clauseError = kInsertError;
        expectOp(")");
        // The counts are compared only when a column list was given, so "(a, b) VALUES (1)" raises
        // while "VALUES (1)" alone does not.
        if (!st.columns.empty() && st.columns.size() != st.values.size())
            raise(u"Number of query values and destination fields are not the same."_s);
    } else if (cur().is("select")) {
        st.select = parseSelect();
        // INSERT ... SELECT may not carry SELECT ... INTO; only the first core needs this check
        // here because parseSelect already refuses INTO in every later core.
        if (st.select->cores.front()->into.size())
            syntaxError();
    } else {
        syntaxError();
    }
    return st;
}

Statement Parser::parseUpdate()
{
    Statement st;
    st.kind = Statement::Kind::Update;
    m_clauseError = kUpdateError;
    advance();
    st.source = parseTableRef();
    // Set again after the table reference so faults in SET and WHERE report the UPDATE message.
    m_clauseError = kUpdateError;
    expectWord("set");
    do {
        Assignment a;
        parseColumnName(&a.qualifier, &a.column);
        expectOp("=");
        a.value = parseTopExpr(true);
        st.sets.push_back(std::move(a));
    } while (op(","));
    if (word("where"))
        st.where = parseTopExpr(false);
    return st;
}

Statement Parser::parseDelete()
{
    Statement st;
    st.kind = Statement::Kind::Delete;
    m_clauseError = kDeleteError;
    advance();
    // Accepts "DELETE * FROM" and "DELETE t.* FROM" or "DELETE t!* FROM"; for "DELETE Orders.*
    // FROM Orders" the qualifier becomes Orders, and the three advances skip the name, the
    // separator and the star.
    if (!op("*") && nameAhead(0) && (ahead(1).isOp(".") || ahead(1).isOp("!")) && ahead(2).isOp("*")) {
        st.deleteQualifier = cur().text;
        advance();
        advance();
        advance();
    }
    expectWord("from");
    st.source = parseTableRef();
    if (word("where"))
        st.where = parseTopExpr(false);
    return st;
}

// ---- queries --------------------------------------------------------------------------------

std::unique_ptr<Select> Parser::parseSelect()
{
    const Nest nest(*this);
    auto sel = std::make_unique<Select>();
    sel->cores.push_back(parseCore());
    while (cur().is("union")) {
        m_clauseError = kSelectError;
        advance();
        // One flag per UNION, so unionAll always holds one entry fewer than cores.
        sel->unionAll.push_back(word("all"));
        if (!cur().is("select"))
            syntaxError();
        sel->cores.push_back(parseCore());
        // Only the first core of a union may have INTO.
        if (!sel->cores.back()->into.isEmpty())
            syntaxError();
    }
    // ORDER BY is read after the last core, so it applies to the whole union.
    if (word("order")) {
        m_clauseError = kOrderError;
        expectWord("by");
        do {
            OrderItem item;
            item.expr = parseTopExpr(true);
            // ASC is optional and the default.
            if (word("desc"))
                item.desc = true;
            else
                word("asc");
            sel->orderBy.push_back(std::move(item));
        } while (op(","));
    }
    return sel;
}

std::unique_ptr<SelectCore> Parser::parseCore()
{
    auto core = std::make_unique<SelectCore>();
    m_clauseError = kSelectError;
    expectWord("select");
    if (word("distinct"))
        core->distinct = true;
    else if (!word("distinctrow"))
        word("all");
    // TOP takes only a plain integer literal: 10 passes, while 1.5 and 1e3 are refused, and
    // PERCENT is refused after any count.
    if (word("top")) {
        if (cur().kind != TokKind::Number || cur().text.contains(u'.')
            || cur().text.contains(u'e', Qt::CaseInsensitive))
            syntaxError();
        core->top = cur().text;
        advance();
        if (cur().is("percent"))
            raise(u"SELECT TOP ... PERCENT is not supported by this provider."_s);
    }
    do {
        SelectItem item;
        if (cur().isOp("*")) {
            advance();
            item.expr = node(Expr::Kind::Star);
        } else if (nameAhead(0) && (ahead(1).isOp(".") || ahead(1).isOp("!")) && ahead(2).isOp("*")) {
            item.expr = node(Expr::Kind::Star);
            item.expr->qualifier = cur().text;
            advance();
            advance();
            advance();
        } else {
            item.expr = parseTopExpr(true);
            // The item expression may change the clause message, so it is set back before AS is
            // read.
            m_clauseError = kSelectError;
            if (word("as"))
                item.alias = parseName();
        }
        core->items.push_back(std::move(item));
    } while (op(","));
    // SELECT ... INTO names a target table and comes before FROM.
    if (word("into"))
        core->into = parseName();
    if (word("from")) {
        m_clauseError = kFromError;
        do {
            core->from.push_back(parseTableRef());
        } while (op(","));
    }
    if (word("where"))
        core->where = parseTopExpr(false);
    // The GROUP BY message is set before BY is expected, so "GROUP x" reports a GROUP BY fault.
    if (cur().is("group")) {
        m_clauseError = kGroupError;
        advance();
        expectWord("by");
        do {
            core->groupBy.push_back(parseTopExpr(true));
        } while (op(","));
    }
    if (word("having"))
        core->having = parseTopExpr(false);
    m_clauseError = kSelectError;
    // Aliases are resolved only once every item of the core has been read, since an item may use
    // the alias of a later one.
    resolveAliases(*core);
    return core;
}

void Parser::resolveAliases(SelectCore &core) const
{
    // Aliases are keyed in lower case and only the first use of a name is kept, so a repeated
    // alias points at its first item.
    QHash<QString, int> aliases;
    for (int i = 0; i < int(core.items.size()); ++i) {
        if (!core.items[i].alias.isEmpty() && !aliases.contains(core.items[i].alias.toLower()))
            aliases.insert(core.items[i].alias.toLower(), i);
    }
    if (aliases.isEmpty())
        return;
    // Jet lets a select item use the alias of any other item; SQLite does not, so the reference
    // becomes the aliased expression. An item naming its own alias means the column.
    for (int i = 0; i < int(core.items.size()); ++i) {
        // An explicit stack walks the item's expression tree; for "SELECT a AS x, x + 1 AS y" the
        // x inside item 1 becomes an AliasRef with index 0.
        std::vector<Expr *> stack{core.items[i].expr.get()};
        while (!stack.empty()) {
            Expr *e = stack.back();
            stack.pop_back();
            for (auto &arg : e->args) {
                // Only unqualified column references are replaced; t.x is always left as a column,
                // and a column node itself is not walked further.
                if (arg->kind == Expr::Kind::Column && arg->qualifier.isEmpty()) {
                    const auto it = aliases.constFind(arg->name.toLower());
                    // An item naming its own alias, as in "x + 1 AS x", keeps x as a column.
                    if (it != aliases.constEnd() && *it != i) {
                        auto ref = std::make_unique<Expr>(Expr::Kind::AliasRef);
                        ref->index = *it;
                        ref->name = arg->name;
                        arg = std::move(ref);
                    }
                } else {
                    stack.push_back(arg.get());
                }
            }
        }
        // The loop above replaces only child nodes, so an item that is itself a bare column, as in
        // "SELECT a AS x, x", is checked separately.
        Expr &top = *core.items[i].expr;
        if (top.kind == Expr::Kind::Column && top.qualifier.isEmpty()) {
            const auto it = aliases.constFind(top.name.toLower());
            if (it != aliases.constEnd() && *it != i) {
                auto ref = std::make_unique<Expr>(Expr::Kind::AliasRef);
                ref->index = *it;
                ref->name = top.name;
                core.items[i].expr = std::move(ref);
            }
        }
    }
}

TableRefPtr Parser::parseTableRef()
{
    // Joins build a left-deep tree: "A INNER JOIN B ON p LEFT JOIN C ON q" gives Join(Join(A, B),
    // C).
    TableRefPtr left = parseTablePrimary();
    for (;;) {
        JoinKind kind;
        if (word("inner")) {
            kind = JoinKind::Inner;
        } else if (word("left")) {
            word("outer");
            kind = JoinKind::Left;
        } else if (word("right")) {
            word("outer");
            kind = JoinKind::Right;
        } else {
            break;
        }
        // The ON expression may change the clause message, so the caller's message (FROM or
        // UPDATE) is saved and restored after each join.
        const QString clause = m_clauseError;
        expectWord("join");
        auto join = std::make_unique<TableRef>(TableRef::Kind::Join);
        join->join = kind;
        join->left = std::move(left);
        join->right = parseTablePrimary();
        expectWord("on");
        join->on = parseTopExpr(false);
        m_clauseError = clause;
        left = std::move(join);
    }
    return left;
}

TableRefPtr Parser::parseTablePrimary()
{
    const Nest nest(*this);
    // A "(" opens either a subquery or a parenthesised join or table.
    if (op("(")) {
        if (cur().is("select")) {
            const QString clause = m_clauseError;
            auto ref = std::make_unique<TableRef>(TableRef::Kind::Subquery);
            ref->select = parseSelect();
            m_clauseError = clause;
            // A semicolon is allowed just before the closing parenthesis of a subquery.
            op(";");
            expectOp(")");
            // AS is optional, so any following unreserved word is taken as the alias, as in "FROM
            // (SELECT ...) q".
            if (word("as") || nameAhead(0))
                ref->alias = parseName();
            return ref;
        }
        TableRefPtr inner = parseTableRef();
        expectOp(")");
        // The parentheses are recorded on the inner reference instead of adding a node.
        inner->parens = true;
        return inner;
    }
    auto ref = std::make_unique<TableRef>(TableRef::Kind::Table);
    ref->name = parseName();
    // "FROM Orders o" sets alias o, while "FROM Orders WHERE" leaves it empty because WHERE is
    // reserved.
    if (word("as") || nameAhead(0))
        ref->alias = parseName();
    return ref;
}

QString Parser::parseName()
{
    if (!nameAhead(0))
        syntaxError();
    QString name = cur().text;
    // A name ending in '$' is refused.
    if (name.endsWith(u'$'))
        syntaxError();
    advance();
    return name;
}

void Parser::parseColumnName(QString *qualifier, QString *column)
{
    // Whether the name was bracketed must be read before parseName advances past it.
    const bool bracketed = cur().kind == TokKind::Name;
    QString first = parseName();
    // Both t.c and t!c give qualifier t and column c.
    if (op(".") || op("!")) {
        *qualifier = first;
        *column = parseName();
        return;
    }
    const int dot = int(first.indexOf(u'.'));
    // A bracketed name with exactly one inner dot is split, so [t.c] gives qualifier t and column
    // c, while [.c], [t.] and [a.b.c] stay whole column names.
    if (bracketed && dot > 0 && dot < first.size() - 1 && first.count(u'.') == 1) {
        *qualifier = first.left(dot);
        *column = first.mid(dot + 1);
        return;
    }
    qualifier->clear();
    *column = first;
}

} // namespace ado::jet::detail
