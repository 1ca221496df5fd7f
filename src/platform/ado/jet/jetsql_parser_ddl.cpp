// The data-definition half of the parser: CREATE TABLE and INDEX, ALTER TABLE, DROP.
#include "platform/ado/jet/jetsql_parser.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetsql_parser_p.h"

#include <QHash>

#include <algorithm>

namespace ado::jet::detail {

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kCreateTableError = u"Syntax error in CREATE TABLE statement."_s;
const QString kFieldError = u"Syntax error in field definition."_s;
const QString kAlterError = u"Syntax error in ALTER TABLE statement."_s;
const QString kDropError = u"Syntax error in DROP TABLE or DROP INDEX."_s;
const QString kIndexError = u"Syntax error in CREATE INDEX statement."_s;

// False as soon as any node in the tree is a column, star, parameter, @@IDENTITY, alias reference
// or subquery, so 1 + 2 passes and 1 + x fails.
bool isConstant(const Expr &e)
{
    if (e.kind == Expr::Kind::Column || e.kind == Expr::Kind::Star || e.kind == Expr::Kind::Param
        || e.kind == Expr::Kind::Identity || e.select || e.kind == Expr::Kind::AliasRef)
        return false;
    return std::all_of(e.args.begin(), e.args.end(), [](const ExprPtr &a) { return isConstant(*a); });
}

// The SQL type text written for a column, and flags that choose how parseColumnDef checks sizes in
// parentheses.
struct TypeInfo
{
    QString sql;
    bool counter = false;
    bool text = false;    ///< takes a length of 1 to 255
    bool binary = false;  ///< takes a length of 1 to 510
    bool decimal = false; ///< takes precision and scale
};

bool mapType(const QString &jetType, TypeInfo *info)
{
    // The table is built once and keyed by lower-case Jet type names, several of which share the
    // same TypeInfo.
    static const QHash<QString, TypeInfo> kTypes = [] {
        QHash<QString, TypeInfo> h;
        auto add = [&h](std::initializer_list<const char *> names, TypeInfo t) {
            for (const char *n : names)
                h.insert(QString::fromLatin1(n), t);
        };
        // Every counter spelling maps to an auto-increment integer primary key and sets the
        // counter flag that limits the seed and increment.
        add({"counter", "autoincrement", "identity"}, {u"INTEGER PRIMARY KEY AUTOINCREMENT"_s, true});
        add({"long", "int", "integer", "integer4"}, {u"INTEGER"_s});
        add({"short", "smallint", "integer2"}, {u"SMALLINT"_s});
        add({"byte", "tinyint", "integer1"}, {u"TINYINT"_s});
        add({"single", "real", "float4", "ieeesingle"}, {u"REAL"_s});
        add({"double", "float", "float8", "ieeedouble", "number"}, {u"DOUBLE"_s});
        add({"currency", "money"}, {u"CURRENCY"_s});
        add({"datetime", "date", "time", "timestamp"}, {u"DATETIME"_s});
        add({"yesno", "bit", "logical", "logical1", "boolean"}, {u"YESNO"_s});
        // Text types get a length and NOCASE collation appended by parseColumnDef.
        add({"text", "varchar", "char", "character", "alphanumeric", "string", "nvarchar", "nchar"},
            {u"VARCHAR"_s, false, true});
        add({"memo", "longtext", "longchar", "note", "ntext"}, {u"LONGTEXT COLLATE NOCASE"_s});
        add({"longbinary", "longblob", "image", "oleobject", "general"}, {u"LONGBLOB"_s});
        add({"binary", "varbinary"}, {u"VARBINARY"_s, false, false, true});
        add({"decimal", "numeric", "dec"}, {u"DECIMAL"_s, false, false, false, true});
        return h;
    }();
    // Lookup is by the lower-case name, so LONG and long match alike.
    const auto it = kTypes.constFind(jetType.toLower());
    if (it == kTypes.constEnd())
        return false;
    *info = *it;
    return true;
}

} // namespace

Statement Parser::parseCreate()
{
    Statement st;
    advance();
    // CREATE TABLE name (items): each item is a named constraint, an unnamed table constraint or a
    // column definition.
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
            // Column definitions switch to the field message, so the table message is set back
            // after each item.
            m_clauseError = kCreateTableError;
        } while (op(","));
        expectOp(")");
        return st;
    }
    // Anything after CREATE other than TABLE is read as [UNIQUE] INDEX name ON table (columns).
    st.kind = Statement::Kind::CreateIndex;
    m_clauseError = kIndexError;
    st.unique = word("unique");
    // This path raises the CREATE TABLE message directly instead of going through syntaxError.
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
        // descending holds one flag per indexed column, in the same order as columns.
        st.descending.push_back(desc);
    } while (op(","));
    expectOp(")");
    // A WITH clause after the column list is refused with its own message.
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
    // ADD [COLUMN] takes exactly one column definition; ADD of a constraint is refused before
    // COLUMN is looked for.
    if (word("add")) {
        if (cur().is("constraint") || cur().is("primary") || cur().is("unique") || cur().is("foreign"))
            raise(u"ALTER TABLE ... ADD CONSTRAINT is not supported by this provider."_s);
        word("column");
        st.kind = Statement::Kind::AddColumn;
        st.columnDefs.push_back(parseColumnDef());
        // The column definition left the field message in place, so the ALTER message is set again
        // before the comma check.
        m_clauseError = kAlterError;
        if (cur().isOp(","))
            raise(u"ALTER TABLE ... ADD takes one column at a time in this provider."_s);
        return st;
    }
    // DROP [COLUMN] name stores the single name in columns.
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
    // Any other action after the table name, such as RENAME, ends here.
    syntaxError();
}

Statement Parser::parseDrop()
{
    Statement st;
    m_clauseError = kDropError;
    advance();
    // DROP TABLE name, or else DROP INDEX name ON table.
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

// A parenthesised, comma-separated list of at least one name.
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
        // The referenced column list is optional and left empty when absent.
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
    // The type must be a bare word, so a bracketed type such as [Text] is refused.
    if (cur().kind != TokKind::Word)
        syntaxError();
    TypeInfo type;
    if (!mapType(cur().text, &type))
        syntaxError();
    advance();
    col.type = type.sql;
    col.counter = type.counter;
    std::vector<qint64> sizes;
    // Any number of sizes is read first; each type then checks how many it accepts.
    if (op("(")) {
        do {
            if (cur().kind != TokKind::Number)
                syntaxError();
            bool ok = false;
            // A literal that does not fit a 64-bit integer or is not an integer fails the
            // conversion and becomes a syntax error.
            sizes.push_back(cur().text.toLongLong(&ok));
            if (!ok)
                syntaxError();
            advance();
        } while (op(","));
        expectOp(")");
    }
    if (type.counter) {
        // A counter accepts no sizes or exactly (1, 1); AUTOINCREMENT(5, 1) is refused with its
        // own message.
        if (!sizes.empty() && (sizes.size() != 2 || sizes[0] != 1 || sizes[1] != 1))
            raise(u"An auto-number seed or increment other than (1, 1) is not supported by this provider."_s);
    } else if (type.text || type.binary) {
        if (sizes.size() > 1)
            syntaxError();
        // The size defaults to 255: TEXT gives VARCHAR(255) COLLATE NOCASE, TEXT(50) gives
        // VARCHAR(50) COLLATE NOCASE, and BINARY(600) is too long.
        const qint64 size = sizes.empty() ? 255 : sizes.front();
        if (size < 1 || size > (type.text ? 255 : 510))
            raise(u"Size of field '"_s + col.name + u"' is too long."_s);
        col.type += u'(' + QString::number(size) + u')';
        if (type.text)
            col.type += u" COLLATE NOCASE"_s;
    } else if (type.decimal) {
        if (sizes.size() > 2)
            syntaxError();
        // DECIMAL alone gives DECIMAL(18, 0) and DECIMAL(10, 2) keeps both values; a precision
        // outside 1 to 28 or a scale above the precision is refused.
        const qint64 precision = sizes.empty() ? 18 : sizes[0];
        const qint64 scale = sizes.size() > 1 ? sizes[1] : 0;
        if (precision < 1 || precision > 28 || scale < 0 || scale > precision)
            syntaxError();
        col.type += u'(' + QString::number(precision) + u", "_s + QString::number(scale) + u')';
    } else if (!sizes.empty()) {
        syntaxError();
    }
    // Modifiers may come in any order and repeat; a later NULL clears an earlier NOT NULL.
    for (;;) {
        if (word("not")) {
            expectWord("null");
            col.notNull = true;
        } else if (word("null")) {
            col.notNull = false;
        } else if (word("default")) {
            // The index of the first token of the default, so its source text can be cut out once
            // the expression has been read.
            const int first = m_pos;
            col.defaultValue = parseTopExpr(true);
            m_clauseError = kFieldError;
            if (!isConstant(*col.defaultValue))
                syntaxError();
            const int begin = m_toks[first].begin;
            // The text runs from the first token to the last one consumed, keeping the spelling as
            // written, for example #1/2/2000#.
            col.defaultJetText = m_sql.mid(begin, m_toks[m_pos - 1].end - begin);
        } else if (word("with")) {
            // Unicode compression is a storage detail of Jet files.
            if (!word("compression") && !word("comp"))
                syntaxError();
        } else if (cur().is("constraint") || cur().is("primary") || cur().is("unique") || cur().is("references")) {
            // A constraint name on a column is read and dropped.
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

} // namespace ado::jet::detail
