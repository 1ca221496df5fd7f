#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

/// The parsed form of a Jet statement. Private to the translator.
namespace ado::jet::detail {

struct Select;

enum class BinOp { Add, Sub, Mul, Div, IntDiv, Mod, Pow, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Xor, Eqv, Imp };

struct Expr
{
    enum class Kind {
        Column, ///< qualifier.name or name
        Star,   ///< * or qualifier.* (select lists and Count(*))
        String, ///< text
        Number, ///< text as written
        Real,   ///< a #date# as an OLE date
        Bool,   ///< True/False/Yes/No/On/Off
        Null,
        Param,    ///< ?index
        Identity, ///< @@IDENTITY
        Neg,      ///< -args[0]
        Not,      ///< Not args[0]
        Binary,   ///< args[0] op args[1]
        Concat,   ///< args joined with &
        Like,     ///< args[0] [Not] Like/ALike args[1]
        IsNull,   ///< args[0] Is [Not] Null
        Between,  ///< args[0] [Not] Between args[1] And args[2]
        InList,   ///< args[0] [Not] In (args[1..])
        InSelect, ///< args[0] [Not] In (select)
        Exists,   ///< Exists (select)
        Subquery, ///< (select) as a value
        Call,     ///< name(args)
        AliasRef, ///< a select-list alias used in the same list: item `index`
    };

    explicit Expr(Kind k) : kind(k) {}

    Kind kind;
    BinOp op = BinOp::Add;
    QString name;
    QString qualifier;
    bool negated = false; ///< Not Like, Is Not Null, Not Between, Not In
    bool alike = false;   ///< ALike instead of Like
    bool truth = false;   ///< the value of a Bool
    double real = 0;
    int index = 0; ///< parameter number or aliased item
    int depth = 1;
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Select> select;
};

using ExprPtr = std::unique_ptr<Expr>;

struct SelectItem
{
    ExprPtr expr;
    QString alias; ///< empty without AS
};

struct OrderItem
{
    ExprPtr expr;
    bool desc = false;
};

enum class JoinKind { Inner, Left, Right };

struct TableRef
{
    enum class Kind { Table, Subquery, Join };
    explicit TableRef(Kind k) : kind(k) {}

    Kind kind;
    QString name;  ///< Table
    QString alias; ///< Table, Subquery
    std::unique_ptr<Select> select;
    JoinKind join = JoinKind::Inner;
    std::unique_ptr<TableRef> left, right;
    ExprPtr on;
    bool parens = false; ///< written inside parentheses
};

using TableRefPtr = std::unique_ptr<TableRef>;

struct SelectCore
{
    bool distinct = false;
    std::optional<QString> top;
    std::vector<SelectItem> items;
    QString into;
    std::vector<TableRefPtr> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
};

struct Select
{
    std::vector<std::unique_ptr<SelectCore>> cores;
    std::vector<bool> unionAll; ///< between cores[i] and cores[i + 1]
    std::vector<OrderItem> orderBy;
};

struct ColumnDef
{
    QString name;
    QString type;         ///< declared SQLite type, collation included
    bool counter = false; ///< auto-number
    bool notNull = false;
    bool primaryKey = false;
    bool unique = false;
    ExprPtr defaultValue;
    QString defaultJetText;
    QString refTable; ///< REFERENCES
    std::vector<QString> refColumns;
};

struct TableConstraint
{
    enum class Kind { PrimaryKey, Unique, ForeignKey };
    Kind kind = Kind::PrimaryKey;
    QString name;
    std::vector<QString> columns;
    QString refTable;
    std::vector<QString> refColumns;
};

struct Assignment
{
    QString qualifier;
    QString column;
    ExprPtr value;
};

struct Statement
{
    enum class Kind {
        Select,
        Insert,
        Update,
        Delete,
        CreateTable,
        AddColumn,
        DropColumn,
        DropTable,
        CreateIndex,
        DropIndex
    };
    Kind kind = Kind::Select;

    std::unique_ptr<Select> select; ///< Select; the source of INSERT ... SELECT
    QString table;                  ///< INSERT, DDL
    std::vector<QString> columns;   ///< INSERT column list; index columns
    std::vector<bool> descending;   ///< index columns
    std::vector<ExprPtr> values;    ///< INSERT ... VALUES
    TableRefPtr source;             ///< UPDATE, DELETE
    QString deleteQualifier;        ///< DELETE T.* FROM ...
    std::vector<Assignment> sets;
    ExprPtr where;
    std::vector<ColumnDef> columnDefs;
    std::vector<TableConstraint> constraints;
    QString index;
    bool unique = false;
};

} // namespace ado::jet::detail
