// The data-definition half of the writer: CREATE TABLE with its columns, defaults and constraints.
#include "platform/ado/jet/jetsql_emitter.h"

#include "platform/ado/ado.h"

namespace ado::jet::detail {

namespace {

using namespace Qt::Literals::StringLiterals;

// Each failure raised while writing a table goes out as an ado::OleError with the command-error
// code and Jet's own message text.
[[noreturn]] void raise(const QString &message)
{
    throw ado::OleError(message, ado::kDbErrorsInCommand);
}

} // namespace

// Literals, Null and a negated number stay bare after DEFAULT, so DEFAULT 0 and DEFAULT -1 keep
// their plain form; any other expression, such as a call or a sum, is wrapped in parentheses,
// which SQLite requires for an expression default.
void Emitter::defaultValue(const Expr &e)
{
    put(u" DEFAULT ");
    const bool bare = isLiteral(e) || e.kind == Expr::Kind::Null
                      || (e.kind == Expr::Kind::Neg && e.args[0]->kind == Expr::Kind::Number);
    if (bare) {
        expr(e, Ctx::Value);
    } else {
        put(u"(");
        expr(e, Ctx::Value);
        put(u")");
    }
}

// A counter column gets no NOT NULL, PRIMARY KEY or UNIQUE from this method, since the table's
// auto-number key is handled by createTable. With keepPrimaryKey false, a declared key is written
// as NOT NULL UNIQUE instead.
void Emitter::columnDef(const ColumnDef &col, bool keepPrimaryKey)
{
    ident(col.name);
    put(u" ");
    put(col.type);
    if (col.notNull && !col.counter)
        put(u" NOT NULL");
    if (col.primaryKey && !col.counter)
        put(keepPrimaryKey ? u" PRIMARY KEY" : u" NOT NULL UNIQUE");
    if (col.unique && !col.counter)
        put(u" UNIQUE");
    if (col.defaultValue)
        defaultValue(*col.defaultValue);
    if (!col.refTable.isEmpty()) {
        put(u" REFERENCES ");
        table(col.refTable);
        if (!col.refColumns.empty()) {
            put(u" (");
            for (size_t i = 0; i < col.refColumns.size(); ++i) {
                if (i)
                    put(u", ");
                ident(col.refColumns[i]);
            }
            put(u")");
        }
    }
}

// Validation runs first, before anything is written. At most one counter column is allowed, and at
// most one primary key counting non-counter columns and PRIMARY KEY constraints together. A
// counter marked as primary key may not sit beside any other key.
void Emitter::createTable(const Statement &st, Translation *tr)
{
    const ColumnDef *counter = nullptr;
    int primaryKeys = 0;
    for (const auto &col : st.columnDefs) {
        if (col.counter) {
            if (counter)
                raise(u"Only one auto-number field is allowed in table '"_s + st.table + u"'."_s);
            counter = &col;
        }
        primaryKeys += col.primaryKey && !col.counter ? 1 : 0;
    }
    for (const auto &c : st.constraints)
        primaryKeys += c.kind == TableConstraint::Kind::PrimaryKey ? 1 : 0;
    // For example, a counter declared PRIMARY KEY plus a PRIMARY KEY (Code) constraint leaves
    // primaryKeys at 1, which raises this error.
    if (primaryKeys > 1 || (counter && counter->primaryKey && primaryKeys > 0))
        raise(u"Primary key already exists."_s);

    auto names = [this](const std::vector<QString> &cols) {
        put(u"(");
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i)
                put(u", ");
            ident(cols[i]);
        }
        put(u")");
    };
    put(u"CREATE TABLE ");
    ident(st.table);
    put(u" (");
    bool first = true;
    for (const auto &col : st.columnDefs) {
        if (!first)
            put(u", ");
        first = false;
        // SQLite's auto-number must be the primary key: another declared key becomes a unique one.
        columnDef(col, !counter);
        // Defaults are recorded in column order, with the Jet text exactly as it was written, so
        // the provider can report them in Jet's form.
        if (col.defaultValue)
            tr->jetDefaults.push_back({st.table, col.name, col.defaultJetText});
    }
    for (const auto &c : st.constraints) {
        // A PRIMARY KEY constraint that names only the counter column, compared without regard to
        // case, adds nothing, because the counter is already the key.
        const bool counterKey = counter && c.kind == TableConstraint::Kind::PrimaryKey && c.columns.size() == 1
                                && c.columns.front().compare(counter->name, Qt::CaseInsensitive) == 0;
        if (counterKey)
            continue; // already the key
        put(u", ");
        if (!c.name.isEmpty()) {
            put(u"CONSTRAINT ");
            ident(c.name);
            put(u" ");
        }
        switch (c.kind) {
        case TableConstraint::Kind::PrimaryKey:
            // When the table has a counter, any other PRIMARY KEY constraint is demoted to UNIQUE,
            // matching what columnDef does with a column-level key.
            put(counter ? u"UNIQUE " : u"PRIMARY KEY ");
            names(c.columns);
            break;
        case TableConstraint::Kind::Unique:
            put(u"UNIQUE ");
            names(c.columns);
            break;
        case TableConstraint::Kind::ForeignKey:
            put(u"FOREIGN KEY ");
            names(c.columns);
            put(u" REFERENCES ");
            table(c.refTable);
            if (!c.refColumns.empty()) {
                put(u" ");
                names(c.refColumns);
            }
            break;
        }
    }
    put(u")");
}

} // namespace ado::jet::detail
