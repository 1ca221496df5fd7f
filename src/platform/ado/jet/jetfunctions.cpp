#include "platform/ado/jet/jetfunctions.h"
#include "platform/ado/jet/jetfunctions_common.h"

#include <sqlite3.h>

namespace ado::jet {

namespace {

using namespace detail;

// Nz without a default gives Jet's Empty, which reads as a zero-length string in a query's output.
void nz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!isNull(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(ctx, argv[1]);
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void isNullFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, isNull(argv[0]) ? -1 : 0);
}

void iif(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    bool cond = false;
    if (argTruth(ctx, argv[0], cond))
        sqlite3_result_value(ctx, argv[cond ? 1 : 2]);
}

// First and Last keep the value of the group's first / last row as it is, Null included.
struct Pick {
    sqlite3_value *value;
    bool seen;
};

template <bool Last>
void pickStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *pick = static_cast<Pick *>(sqlite3_aggregate_context(ctx, sizeof(Pick))); // zeroed by SQLite
    if (!pick)
        return sqlite3_result_error_nomem(ctx);
    if (pick->seen && !Last)
        return;
    sqlite3_value *copy = sqlite3_value_dup(argv[0]);
    if (!copy)
        return sqlite3_result_error_nomem(ctx);
    sqlite3_value_free(pick->value);
    pick->value = copy;
    pick->seen = true;
}

void pickFinal(sqlite3_context *ctx)
{
    auto *pick = static_cast<Pick *>(sqlite3_aggregate_context(ctx, 0));
    if (!pick || !pick->seen)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, pick->value);
    sqlite3_value_free(pick->value);
    pick->value = nullptr;
}

} // namespace

void installJetFunctions(sqlite3 *db)
{
    addFunction(db, "Nz", 1, nz);
    addFunction(db, "Nz", 2, nz);
    addFunction(db, "IsNull", 1, isNullFn);
    addFunction(db, "IIf", 3, iif);
    sqlite3_create_function_v2(db, "First", 1, SQLITE_UTF8, nullptr, nullptr, pickStep<false>, pickFinal, nullptr);
    sqlite3_create_function_v2(db, "Last", 1, SQLITE_UTF8, nullptr, nullptr, pickStep<true>, pickFinal, nullptr);
    registerNumberFunctions(db);
    registerTextFunctions(db);
    registerDateFunctions(db);
    registerFormatFunction(db);
}

} // namespace ado::jet
