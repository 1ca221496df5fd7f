#include "platform/ado/jet/jetsql_parser.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetfunctions_common.h"

#include <QSet>

#include <algorithm>

namespace ado::jet::detail {

namespace {

using namespace Qt::Literals::StringLiterals;

// Jet gives up on deeply nested texts with this message too; the limits keep recursion off the
// stack's end whatever the input.
constexpr int kMaxNesting = 100;
constexpr int kMaxDepth = 1000;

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
const QString kCreateTableError = u"Syntax error in CREATE TABLE statement."_s;
const QString kFieldError = u"Syntax error in field definition."_s;
const QString kAlterError = u"Syntax error in ALTER TABLE statement."_s;
const QString kDropError = u"Syntax error in DROP TABLE or DROP INDEX."_s;
const QString kIndexError = u"Syntax error in CREATE INDEX statement."_s;
const QString kTrailing = u"Characters found after end of SQL statement."_s;
const QString kTooComplex = u"Query is too complex."_s;

[[noreturn]] void raise(const QString &message)
{
    throw ado::OleError(message, ado::kDbErrorsInCommand);
}

const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        u"select"_s, u"from"_s, u"where"_s, u"group"_s, u"by"_s, u"having"_s, u"order"_s, u"union"_s,
        u"and"_s, u"or"_s, u"not"_s, u"xor"_s, u"eqv"_s, u"imp"_s, u"mod"_s, u"like"_s, u"alike"_s,
        u"is"_s, u"in"_s, u"between"_s, u"as"_s, u"on"_s, u"join"_s, u"inner"_s, u"left"_s, u"right"_s,
        u"outer"_s, u"into"_s, u"values"_s, u"set"_s, u"update"_s, u"delete"_s, u"insert"_s,
        u"distinct"_s, u"distinctrow"_s, u"top"_s, u"asc"_s, u"desc"_s, u"null"_s, u"exists"_s,
        u"all"_s, u"percent"_s, u"true"_s, u"false"_s, u"create"_s, u"alter"_s, u"drop"_s,
        u"table"_s, u"index"_s, u"constraint"_s, u"primary"_s, u"references"_s, u"transform"_s,
        u"pivot"_s, u"parameters"_s, u"with"_s, u"unique"_s, u"default"_s, u"foreign"_s,
    };
    return words;
}

int depthOf(const std::vector<ExprPtr> &args)
{
    int d = 0;
    for (const auto &a : args)
        d = std::max(d, a->depth);
    return d + 1;
}

bool isConstant(const Expr &e)
{
    if (e.kind == Expr::Kind::Column || e.kind == Expr::Kind::Star || e.kind == Expr::Kind::Param
        || e.kind == Expr::Kind::Identity || e.select || e.kind == Expr::Kind::AliasRef)
        return false;
    return std::all_of(e.args.begin(), e.args.end(), [](const ExprPtr &a) { return isConstant(*a); });
}

struct TypeInfo {
    QString sql;
    bool counter = false;
    bool text = false;    ///< takes a length of 1 to 255
    bool binary = false;  ///< takes a length of 1 to 510
    bool decimal = false; ///< takes precision and scale
};

bool mapType(const QString &jetType, TypeInfo *info)
{
    static const QHash<QString, TypeInfo> kTypes = [] {
        QHash<QString, TypeInfo> h;
        auto add = [&h](std::initializer_list<const char *> names, TypeInfo t) {
            for (const char *n : names)
                h.insert(QString::fromLatin1(n), t);
        };
        add({"counter", "autoincrement", "identity"}, {u"INTEGER PRIMARY KEY AUTOINCREMENT"_s, true});
        add({"long", "int", "integer", "integer4"}, {u"INTEGER"_s});
        add({"short", "smallint", "integer2"}, {u"SMALLINT"_s});
        add({"byte", "tinyint", "integer1"}, {u"TINYINT"_s});
        add({"single", "real", "float4", "ieeesingle"}, {u"REAL"_s});
        add({"double", "float", "float8", "ieeedouble", "number"}, {u"DOUBLE"_s});
        add({"currency", "money"}, {u"CURRENCY"_s});
        add({"datetime", "date", "time", "timestamp"}, {u"DATETIME"_s});
        add({"yesno", "bit", "logical", "logical1", "boolean"}, {u"YESNO"_s});
        add({"text", "varchar", "char", "character", "alphanumeric", "string", "nvarchar", "nchar"},
            {u"VARCHAR"_s, false, true});
        add({"memo", "longtext", "longchar", "note", "ntext"}, {u"LONGTEXT COLLATE NOCASE"_s});
        add({"longbinary", "longblob", "image", "oleobject", "general"}, {u"LONGBLOB"_s});
        add({"binary", "varbinary"}, {u"VARBINARY"_s, false, false, true});
        add({"decimal", "numeric", "dec"}, {u"DECIMAL"_s, false, false, false, true});
        return h;
    }();
    const auto it = kTypes.constFind(jetType.toLower());
    if (it == kTypes.constEnd())
        return false;
    *info = *it;
    return true;
}

} // namespace

class Parser::Nest
{
public:
    explicit Nest(Parser &p) : m_p(p)
    {
        if (++m_p.m_nesting > kMaxNesting)
            raise(kTooComplex);
    }
    ~Nest() { --m_p.m_nesting; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;

private:
    Parser &m_p;
};

Parser::Parser(const QString &sql) : m_sql(sql), m_toks(tokenize(sql)) {}

bool Parser::isAggregate(const QString &function)
{
    const FunctionDef *def = findJetFunction(function);
    return def && def->aggregate;
}

// ---- tokens ---------------------------------------------------------------------------------

const Token &Parser::ahead(int k) const
{
    const int i = std::min(m_pos + k, int(m_toks.size()) - 1);
    return m_toks[i];
}

void Parser::advance()
{
    if (m_pos + 1 < int(m_toks.size()))
        ++m_pos;
}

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

bool Parser::isReserved(const Token &t) const
{
    return t.kind == TokKind::Word && reservedWords().contains(t.text.toLower());
}

bool Parser::nameAhead(int k) const
{
    const Token &t = ahead(k);
    return t.kind == TokKind::Name || (t.kind == TokKind::Word && !isReserved(t));
}

// ---- errors ---------------------------------------------------------------------------------

QString Parser::expressionText() const
{
    static const QSet<QString> stops = {u"from"_s, u"where"_s, u"group"_s, u"having"_s, u"order"_s,
                                        u"union"_s, u"into"_s, u"values"_s, u"inner"_s, u"left"_s,
                                        u"right"_s, u"join"_s};
    int depth = 0;
    int last = -1;
    for (int j = m_exprStart; j < int(m_toks.size()); ++j) {
        const Token &t = m_toks[j];
        if (t.kind == TokKind::End)
            break;
        if (t.isOp("(")) {
            ++depth;
        } else if (t.isOp(")")) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0) {
            if (t.isOp(";") || (m_exprComma && t.isOp(",")))
                break;
            if (t.kind == TokKind::Word && stops.contains(t.text.toLower()))
                break;
        }
        last = j;
    }
    if (last < m_exprStart)
        return {};
    const int begin = m_toks[m_exprStart].begin;
    return m_sql.mid(begin, m_toks[last].end - begin);
}

void Parser::expressionError(const QString &prefix) const
{
    raise(prefix + u" in query expression '"_s + expressionText() + u"'."_s);
}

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
        raise(u"The statement '"_s + first.text.toUpper() + u"' is not supported by this provider."_s);
    } else {
        if (first.kind == TokKind::Bad && first.bad == BadKind::Name)
            syntaxError();
        raise(kInvalidStatement);
    }
    m_exprStart = -1;
    op(";");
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
    if (cur().isOp("(") && !ahead(1).is("select")) {
        advance();
        do {
            QString qualifier, column;
            parseColumnName(&qualifier, &column);
            st.columns.push_back(column);
        } while (op(","));
        expectOp(")");
    }
    if (word("values")) {
        expectOp("(");
        do {
            st.values.push_back(parseTopExpr(true));
        } while (op(","));
        m_clauseError = kInsertError;
        expectOp(")");
        if (!st.columns.empty() && st.columns.size() != st.values.size())
            raise(u"Number of query values and destination fields are not the same."_s);
    } else if (cur().is("select")) {
        st.select = parseSelect();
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

Statement Parser::parseCreate()
{
    Statement st;
    advance();
    if (word("table")) {
        st.kind = Statement::Kind::CreateTable;
        m_clauseError = kCreateTableError;
        st.table = parseName();
        expectOp("(");
        do {
            if (word("constraint")) {
                const QString name = parseName();
                st.constraints.push_back(parseTableConstraint(name));
            } else if (cur().is("primary") || cur().is("unique") || cur().is("foreign")) {
                st.constraints.push_back(parseTableConstraint({}));
            } else {
                st.columnDefs.push_back(parseColumnDef());
            }
            m_clauseError = kCreateTableError;
        } while (op(","));
        expectOp(")");
        return st;
    }
    st.kind = Statement::Kind::CreateIndex;
    m_clauseError = kIndexError;
    st.unique = word("unique");
    if (!word("index"))
        raise(u"Syntax error in CREATE TABLE statement."_s);
    st.index = parseName();
    expectWord("on");
    st.table = parseName();
    expectOp("(");
    do {
        st.columns.push_back(parseName());
        bool desc = false;
        if (word("desc"))
            desc = true;
        else
            word("asc");
        st.descending.push_back(desc);
    } while (op(","));
    expectOp(")");
    if (cur().is("with"))
        raise(u"Index options (WITH PRIMARY, DISALLOW NULL, IGNORE NULL) are not supported by this provider."_s);
    return st;
}

Statement Parser::parseAlter()
{
    Statement st;
    m_clauseError = kAlterError;
    advance();
    expectWord("table");
    st.table = parseName();
    if (word("add")) {
        if (cur().is("constraint") || cur().is("primary") || cur().is("unique") || cur().is("foreign"))
            raise(u"ALTER TABLE ... ADD CONSTRAINT is not supported by this provider."_s);
        word("column");
        st.kind = Statement::Kind::AddColumn;
        st.columnDefs.push_back(parseColumnDef());
        m_clauseError = kAlterError;
        if (cur().isOp(","))
            raise(u"ALTER TABLE ... ADD takes one column at a time in this provider."_s);
        return st;
    }
    if (word("drop")) {
        if (cur().is("constraint"))
            raise(u"ALTER TABLE ... DROP CONSTRAINT is not supported by this provider."_s);
        word("column");
        st.kind = Statement::Kind::DropColumn;
        st.columns.push_back(parseName());
        return st;
    }
    if (cur().is("alter"))
        raise(u"ALTER TABLE ... ALTER COLUMN is not supported by this provider."_s);
    syntaxError();
}

Statement Parser::parseDrop()
{
    Statement st;
    m_clauseError = kDropError;
    advance();
    if (word("table")) {
        st.kind = Statement::Kind::DropTable;
        st.table = parseName();
        return st;
    }
    expectWord("index");
    st.kind = Statement::Kind::DropIndex;
    st.index = parseName();
    expectWord("on");
    st.table = parseName();
    return st;
}

std::vector<QString> Parser::parseNameList()
{
    std::vector<QString> names;
    expectOp("(");
    do {
        names.push_back(parseName());
    } while (op(","));
    expectOp(")");
    return names;
}

TableConstraint Parser::parseTableConstraint(const QString &name)
{
    TableConstraint c;
    c.name = name;
    if (word("primary")) {
        expectWord("key");
        c.kind = TableConstraint::Kind::PrimaryKey;
        c.columns = parseNameList();
    } else if (word("unique")) {
        c.kind = TableConstraint::Kind::Unique;
        c.columns = parseNameList();
    } else if (word("foreign")) {
        expectWord("key");
        c.kind = TableConstraint::Kind::ForeignKey;
        c.columns = parseNameList();
        expectWord("references");
        c.refTable = parseName();
        if (cur().isOp("("))
            c.refColumns = parseNameList();
    } else {
        syntaxError();
    }
    return c;
}

ColumnDef Parser::parseColumnDef()
{
    ColumnDef col;
    m_clauseError = kFieldError;
    col.name = parseName();
    if (cur().kind != TokKind::Word)
        syntaxError();
    TypeInfo type;
    if (!mapType(cur().text, &type))
        syntaxError();
    advance();
    col.type = type.sql;
    col.counter = type.counter;
    std::vector<qint64> sizes;
    if (op("(")) {
        do {
            if (cur().kind != TokKind::Number)
                syntaxError();
            bool ok = false;
            sizes.push_back(cur().text.toLongLong(&ok));
            if (!ok)
                syntaxError();
            advance();
        } while (op(","));
        expectOp(")");
    }
    if (type.counter) {
        if (!sizes.empty() && (sizes.size() != 2 || sizes[0] != 1 || sizes[1] != 1))
            raise(u"An auto-number seed or increment other than (1, 1) is not supported by this provider."_s);
    } else if (type.text || type.binary) {
        if (sizes.size() > 1)
            syntaxError();
        const qint64 size = sizes.empty() ? 255 : sizes.front();
        if (size < 1 || size > (type.text ? 255 : 510))
            raise(u"Size of field '"_s + col.name + u"' is too long."_s);
        col.type += u'(' + QString::number(size) + u')';
        if (type.text)
            col.type += u" COLLATE NOCASE"_s;
    } else if (type.decimal) {
        if (sizes.size() > 2)
            syntaxError();
        const qint64 precision = sizes.empty() ? 18 : sizes[0];
        const qint64 scale = sizes.size() > 1 ? sizes[1] : 0;
        if (precision < 1 || precision > 28 || scale < 0 || scale > precision)
            syntaxError();
        col.type += u'(' + QString::number(precision) + u", "_s + QString::number(scale) + u')';
    } else if (!sizes.empty()) {
        syntaxError();
    }
    for (;;) {
        if (word("not")) {
            expectWord("null");
            col.notNull = true;
        } else if (word("null")) {
            col.notNull = false;
        } else if (word("default")) {
            const int first = m_pos;
            col.defaultValue = parseTopExpr(true);
            m_clauseError = kFieldError;
            if (!isConstant(*col.defaultValue))
                syntaxError();
            const int begin = m_toks[first].begin;
            col.defaultJetText = m_sql.mid(begin, m_toks[m_pos - 1].end - begin);
        } else if (word("with")) {
            // Unicode compression is a storage detail of Jet files.
            if (!word("compression") && !word("comp"))
                syntaxError();
        } else if (cur().is("constraint") || cur().is("primary") || cur().is("unique") || cur().is("references")) {
            if (word("constraint"))
                parseName();
            if (word("primary")) {
                expectWord("key");
                col.primaryKey = true;
            } else if (word("unique")) {
                col.unique = true;
            } else if (word("references")) {
                col.refTable = parseName();
                if (cur().isOp("("))
                    col.refColumns = parseNameList();
            } else {
                syntaxError();
            }
        } else {
            break;
        }
    }
    return col;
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
        sel->unionAll.push_back(word("all"));
        if (!cur().is("select"))
            syntaxError();
        sel->cores.push_back(parseCore());
        if (!sel->cores.back()->into.isEmpty())
            syntaxError();
    }
    if (word("order")) {
        m_clauseError = kOrderError;
        expectWord("by");
        do {
            OrderItem item;
            item.expr = parseTopExpr(true);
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
    if (word("top")) {
        if (cur().kind != TokKind::Number || cur().text.contains(u'.') || cur().text.contains(u'e', Qt::CaseInsensitive))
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
            m_clauseError = kSelectError;
            if (word("as"))
                item.alias = parseName();
        }
        core->items.push_back(std::move(item));
    } while (op(","));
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
    resolveAliases(*core);
    return core;
}

void Parser::resolveAliases(SelectCore &core) const
{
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
        std::vector<Expr *> stack{core.items[i].expr.get()};
        while (!stack.empty()) {
            Expr *e = stack.back();
            stack.pop_back();
            for (auto &arg : e->args) {
                if (arg->kind == Expr::Kind::Column && arg->qualifier.isEmpty()) {
                    const auto it = aliases.constFind(arg->name.toLower());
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
    if (op("(")) {
        if (cur().is("select")) {
            const QString clause = m_clauseError;
            auto ref = std::make_unique<TableRef>(TableRef::Kind::Subquery);
            ref->select = parseSelect();
            m_clauseError = clause;
            op(";");
            expectOp(")");
            if (word("as") || nameAhead(0))
                ref->alias = parseName();
            return ref;
        }
        TableRefPtr inner = parseTableRef();
        expectOp(")");
        inner->parens = true;
        return inner;
    }
    auto ref = std::make_unique<TableRef>(TableRef::Kind::Table);
    ref->name = parseName();
    if (word("as") || nameAhead(0))
        ref->alias = parseName();
    return ref;
}

QString Parser::parseName()
{
    if (!nameAhead(0))
        syntaxError();
    QString name = cur().text;
    if (name.endsWith(u'$'))
        syntaxError();
    advance();
    return name;
}

void Parser::parseColumnName(QString *qualifier, QString *column)
{
    const bool bracketed = cur().kind == TokKind::Name;
    QString first = parseName();
    if (op(".") || op("!")) {
        *qualifier = first;
        *column = parseName();
        return;
    }
    const int dot = int(first.indexOf(u'.'));
    if (bracketed && dot > 0 && dot < first.size() - 1 && first.count(u'.') == 1) {
        *qualifier = first.left(dot);
        *column = first.mid(dot + 1);
        return;
    }
    qualifier->clear();
    *column = first;
}

// ---- expressions ----------------------------------------------------------------------------

ExprPtr Parser::node(Expr::Kind kind, std::vector<ExprPtr> args) const
{
    auto e = std::make_unique<Expr>(kind);
    e->depth = depthOf(args);
    if (e->depth > kMaxDepth)
        raise(kTooComplex);
    e->args = std::move(args);
    return e;
}

ExprPtr Parser::binary(BinOp o, ExprPtr left, ExprPtr right) const
{
    std::vector<ExprPtr> args;
    args.push_back(std::move(left));
    args.push_back(std::move(right));
    auto e = node(Expr::Kind::Binary, std::move(args));
    e->op = o;
    return e;
}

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
    const int savedStart = m_exprStart;
    const bool savedComma = m_exprComma;
    m_exprStart = m_pos;
    m_exprComma = stopAtComma;
    ExprPtr e = parseExpr();
    // Whatever follows must end the expression; "a b" is Jet's missing operator.
    const Token &next = cur();
    if (!(next.kind == TokKind::End || next.isOp(";") || next.isOp(")") || next.isOp(",") || isReserved(next)))
        syntaxError();
    m_exprStart = savedStart;
    m_exprComma = savedComma;
    return e;
}

ExprPtr Parser::parseExpr()
{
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
    for (;;) {
        static const std::pair<const char *, BinOp> kOps[] = {{"=", BinOp::Eq},  {"<>", BinOp::Ne},
                                                              {"<", BinOp::Lt},  {"<=", BinOp::Le},
                                                              {">", BinOp::Gt},  {">=", BinOp::Ge}};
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
        if (cur().is("not") && (ahead(1).is("like") || ahead(1).is("alike") || ahead(1).is("between") || ahead(1).is("in"))) {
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
        l->depth = std::max(l->depth, r->depth + 1);
        if (l->depth > kMaxDepth)
            raise(kTooComplex);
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
    const Token &t = cur();
    switch (t.kind) {
    case TokKind::Number: {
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
            if (!op(")")) {
                if (cur().kind == TokKind::Bad || cur().isOp(","))
                    syntaxError();
                expressionError(u"Missing ), ], or Item"_s);
            }
            return e;
        }
        syntaxError();
    case TokKind::Word: {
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
        if (isReserved(t))
            syntaxError();
        return parseColumn();
    }
    case TokKind::Name:
        return parseColumn();
    default:
        syntaxError();
    }
}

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

ExprPtr Parser::parseCall()
{
    const Nest nest(*this);
    QString name = cur().text;
    advance();
    advance(); // (
    std::vector<ExprPtr> args;
    if (!cur().isOp(")")) {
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
    if (name.endsWith(u'$'))
        name.chop(1); // Left$ and friends: the text-typed twins
    // Jet's function table decides: any other name is Jet's "Undefined function", which also keeps
    // SQLite's own functions out of reach of a Jet text.
    const FunctionDef *def = findJetFunction(name);
    if (!def)
        raise(u"Undefined function '"_s + name + u"' in expression."_s);
    if (int(args.size()) < def->minArgs || int(args.size()) > def->maxArgs)
        expressionError(u"Wrong number of arguments used with function"_s);
    auto e = node(Expr::Kind::Call, std::move(args));
    e->name = name;
    return e;
}

ExprPtr Parser::parseColumn()
{
    auto e = node(Expr::Kind::Column);
    parseColumnName(&e->qualifier, &e->name);
    if (cur().isOp(".") || cur().isOp("!"))
        syntaxError(); // three-part names are not columns
    return e;
}

} // namespace ado::jet::detail
