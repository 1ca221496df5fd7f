/*
 * Wraps the table's delete and post so a database refusal goes to reportFailedWrite, which warns,
 * cancels and re-reads, instead of reaching the caller.
 */
#include "core/hztable.h"

#include "core/hzwrite.h"
#include "platform/base/dberror.h"

THZTable::THZTable(QString name) : dataset::TTable(std::move(name)) {}

void THZTable::InternalDelete()
{
    try {
        dataset::TTable::InternalDelete();
    } catch (const dbc::DbError &e) {
        reportFailedWrite(*this, e.message());
    }
}

void THZTable::InternalPost()
{
    try {
        dataset::TTable::InternalPost();
    } catch (const dbc::DbError &e) {
        reportFailedWrite(*this, e.message());
    }
}
