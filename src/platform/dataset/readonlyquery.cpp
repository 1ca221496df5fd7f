/*
 * Only passes the name on to TQuery; CanModify returning false is what differs.
 */
#include "platform/dataset/readonlyquery.h"

namespace dataset {

TReadOnlyQuery::TReadOnlyQuery(QString name) : TQuery(std::move(name)) {}

} // namespace dataset
