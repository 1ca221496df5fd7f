#pragma once

// The writer that turns a parsed Jet statement into SQLite's SQL; its data-definition half is in
// jetsql_ddl.cpp.
#include "platform/ado/jet/jetsql.h"
#include "platform/ado/jet/jetsql_ast.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ado::jet::detail {

// How an expression is used: as a value (Jet's True is -1) or as a condition (SQLite's own truth).
enum class Ctx { Value, Cond };

/// A text, number, real or Boolean literal.
bool isLiteral(const Expr &e);

/// Notes which computed items of a one-part select Jet types as Date (`Translation::itemDates`); a plain
/// column stands for itself, and a `*` item leaves the list empty.
void noteItemDates(const Select &select, Translation *tr);

class Emitter final
{
public:
    explicit Emitter(qsizetype cap) : m_cap(cap) {}

    QString take() { return std::move(m_out); }
    void statement(const Statement &st, Translation *tr);
    /// Every existing table or query the statement named, each once.
    QStringList takeTables() { return std::move(m_tables); }

private:
    struct Scope
    {
        const std::vector<SelectItem> *items = nullptr;
        std::vector<int> expanding;
    };

    void put(QStringView text);
    void ident(const QString &name);
    /// An existing table or query: written as a name and noted.
    void table(const QString &name);
    void string(const QString &text);

    void expr(const Expr &e, Ctx ctx);
    void operand(const Expr &e, Ctx ctx);
    void raw(const Expr &e, Ctx ctx);
    void binary(const Expr &e);
    void sum(const Expr &e);
    void product(const Expr &e);
    void concat(const Expr &e);
    void concatFrom(const std::vector<ExprPtr> &args, size_t from);
    void like(const Expr &e);
    void call(const Expr &e);
    void aliasRef(const Expr &e, Ctx ctx);
    void list(const std::vector<ExprPtr> &items, size_t from);

    void select(const Select &s);
    void core(const SelectCore &c);
    void tableRef(const TableRef &t);
    void defaultValue(const Expr &e);
    void columnDef(const ColumnDef &col, bool keepPrimaryKey);

    void update(const Statement &st);
    void remove(const Statement &st);
    void createTable(const Statement &st, Translation *tr);

    QString m_out;
    QStringList m_tables;
    qsizetype m_cap;
    std::vector<Scope> m_scopes;
    // A RIGHT JOIN goes out as the LEFT JOIN of its sides (SQLite plans those far better) unless a bare *
    // of the select list would list the columns in the other order.
    bool m_swapRightJoins = true;
};

} // namespace ado::jet::detail
