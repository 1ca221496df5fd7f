/*
 * Wraps the query's delete and post so a database refusal goes to reportFailedWrite, which warns,
 * cancels and re-reads, instead of reaching the caller.
 */
#include "core/hzquery.h"

#include "core/hzwrite.h"
#include "platform/base/dberror.h"

THZQuery::THZQuery(QString name) : dataset::TQuery(std::move(name)) {}

void THZQuery::InternalDelete()
{
    try {
        dataset::TQuery::InternalDelete();
    } catch (const dbc::DbError &e) {
        reportFailedWrite(*this, e.message());
    }
}

void THZQuery::InternalPost()
{
    try {
        dataset::TQuery::InternalPost();
    } catch (const dbc::DbError &e) {
        reportFailedWrite(*this, e.message());
    }
}
