/*
 * Only passes the name on to the SQL dataset base.
 */
#include "platform/dataset/query.h"

namespace dataset {

TQuery::TQuery(QString name) : TSqlDataSet(std::move(name)) {}

} // namespace dataset
