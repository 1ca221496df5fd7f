/*
 * Defines Jet's value functions (Nz, IsNull, IIf) and the First, Last and spread aggregates, then
 * joins them with the number, text, date and format parts into one index keyed by lower-case name.
 * The parser looks names up in that index through findJetFunction, and installJetFunctions walks
 * the same index to register each entry on a connection, so both see the same names and argument
 * counts. Entries built by sqliteAggregate carry neither a scalar nor a step and are skipped at
 * registration, which leaves SQLite's built-in aggregate of that name in place.
 */
#include "platform/ado/jet/jetfunctions.h"
#include "platform/ado/jet/jetfunctions_common.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace ado::jet {

namespace detail {

namespace {

// Nz without a default gives Jet's Empty, which reads as a zero-length string in a query's output.
void nz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A non-Null first argument passes through unchanged, type included; otherwise the second
    // argument is returned, even when it is Null too.
    if (!isNull(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(ctx, argv[1]);
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void isNullFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Jet's True is -1, so this answers -1 or 0 rather than SQLite's 1 or 0.
    sqlite3_result_int(ctx, isNull(argv[0]) ? -1 : 0);
}

void iif(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    bool cond = false;
    // When the condition is no truth value, argTruth has already set the error and no result is
    // set here; a Null condition picks the third argument.
    if (argTruth(ctx, argv[0], cond))
        sqlite3_result_value(ctx, argv[cond ? 1 : 2]);
}

// First and Last keep the value of the group's first / last row as it is, Null included.
struct Pick
{
    // A private copy of the chosen row's value, owned here until pickFinal copies it into the
    // result and frees it.
    sqlite3_value *value;
    // Set on the first row, so a group whose first value is Null still answers Null for First
    // instead of moving on to a later row.
    bool seen;
};

template<bool Last> void pickStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *pick = static_cast<Pick *>(sqlite3_aggregate_context(ctx, sizeof(Pick))); // zeroed by SQLite
    if (!pick)
        return sqlite3_result_error_nomem(ctx);
    // First keeps the first row's copy and ignores the rest, while Last replaces the copy on every
    // row.
    if (pick->seen && !Last)
        return;
    sqlite3_value *copy = sqlite3_value_dup(argv[0]);
    if (!copy)
        return sqlite3_result_error_nomem(ctx);
    // The old copy is freed only after the new one exists, so a failed dup leaves the last good
    // value in place.
    sqlite3_value_free(pick->value);
    pick->value = copy;
    pick->seen = true;
}

void pickFinal(sqlite3_context *ctx)
{
    // Size 0 fetches the existing context without allocating; null means the group had no rows,
    // which answers Null.
    auto *pick = static_cast<Pick *>(sqlite3_aggregate_context(ctx, 0));
    if (!pick || !pick->seen)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, pick->value);
    sqlite3_value_free(pick->value);
    pick->value = nullptr;
}

// StDev, StDevP, Var and VarP: Welford's running mean and sum of squares; Null rows are skipped.
struct Spread
{
    // n counts the non-Null rows, mean is their running mean and m2 the running sum of squared
    // deviations from it.
    qint64 n;
    double mean;
    double m2;
    // Set once an argument cannot be read as a number, so later rows are ignored and the final
    // step leaves the error standing.
    bool failed;
};

void spreadStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<Spread *>(sqlite3_aggregate_context(ctx, sizeof(Spread))); // zeroed by SQLite
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    if (s->failed || isNull(argv[0]))
        return;
    double x = 0;
    if (!argNumber(ctx, argv[0], x)) {
        s->failed = true;
        return;
    }
    // Welford's update: rows 2 then 4 give mean 2 and m2 0 after the first; the second has delta
    // 2, mean 3 and m2 0 + 2·(4−3) = 2. Var is then 2/(2−1) = 2 and VarP is 2/2 = 1.
    ++s->n;
    const double delta = x - s->mean;
    s->mean += delta / double(s->n);
    s->m2 += delta * (x - s->mean);
}

template<bool Population, bool Root> void spreadFinal(sqlite3_context *ctx)
{
    const auto *s = static_cast<Spread *>(sqlite3_aggregate_context(ctx, 0));
    if (s && s->failed)
        return; // the step has set the error
    // Sample measures need at least two rows and population measures one; fewer rows, or an empty
    // group, answer Null.
    const qint64 minimum = Population ? 1 : 2;
    if (!s || s->n < minimum)
        return sqlite3_result_null(ctx);
    // The clamp keeps a tiny negative m2 left by rounding from reaching sqrt.
    const double variance = std::max(0.0, s->m2 / double(Population ? s->n : s->n - 1));
    sqlite3_result_double(ctx, Root ? std::sqrt(variance) : variance);
}

const FunctionDef kValueFunctions[] = {
    scalarFn("Nz", 1, 2, nz),
    scalarFn("IsNull", 1, 1, isNullFn),
    scalarFn("IIf", 3, 3, iif),
    aggregateFn("First", pickStep<false>, pickFinal),
    aggregateFn("Last", pickStep<true>, pickFinal),
    sqliteAggregate("Sum"),
    sqliteAggregate("Avg"),
    sqliteAggregate("Count"),
    sqliteAggregate("Min"),
    sqliteAggregate("Max"),
    aggregateFn("StDev", spreadStep, spreadFinal<false, true>),
    aggregateFn("StDevP", spreadStep, spreadFinal<true, true>),
    aggregateFn("Var", spreadStep, spreadFinal<false, false>),
    aggregateFn("VarP", spreadStep, spreadFinal<true, false>),
};

/// Every part of the table, by lower-case name.
const QHash<QString, const FunctionDef *> &functionIndex()
{
    // Built once on first use; the assert stops two parts from defining the same name in debug
    // builds.
    static const QHash<QString, const FunctionDef *> index = [] {
        QHash<QString, const FunctionDef *> h;
        for (const auto part :
             {valueFunctions(), numberFunctions(), textFunctions(), dateFunctions(), formatFunctions()}) {
            for (const FunctionDef &def : part) {
                Q_ASSERT(!h.contains(QString::fromLatin1(def.name).toLower()));
                h.insert(QString::fromLatin1(def.name).toLower(), &def);
            }
        }
        return h;
    }();
    return index;
}

} // namespace

std::span<const FunctionDef> valueFunctions()
{
    return kValueFunctions;
}

const FunctionDef *findJetFunction(QStringView name)
{
    // The name is lowered to match the keys, so "NZ" and "nz" find the same entry.
    return functionIndex().value(name.toString().toLower(), nullptr);
}

} // namespace detail

void installJetFunctions(sqlite3 *db)
{
    using namespace detail;
    installTextOperators(db);
    installOperators(db);
    // Each name is registered once for every argument count from minArgs to maxArgs, so SQLite
    // finds no function for a call with any other count.
    for (const FunctionDef *def : functionIndex()) {
        const int flags = SQLITE_UTF8 | (def->deterministic ? SQLITE_DETERMINISTIC : 0);
        for (int n = def->minArgs; n <= def->maxArgs; ++n) {
            if (def->scalar)
                sqlite3_create_function_v2(db, def->name, n, flags, nullptr, def->scalar, nullptr, nullptr, nullptr);
            else if (def->step)
                sqlite3_create_function_v2(db, def->name, n, flags, nullptr, nullptr, def->step, def->final, nullptr);
        }
    }
}

} // namespace ado::jet
