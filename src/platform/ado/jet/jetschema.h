#pragma once

#include "platform/ado/provider.h"

#include <QUuid>

#include <memory>
#include <vector>

struct sqlite3;

/// The OLE DB schema rowsets of the Jet provider, read from the SQLite catalogue.
namespace ado::jet {

/// TABLES, COLUMNS, PRIMARY_KEYS, INDEXES, FOREIGN_KEYS, PROCEDURES and PROVIDER_TYPES with the
/// restrictions each accepts.
std::vector<SchemaInfo> jetSchemas();

/// One schema rowset; restrictions are compared as values (names without regard to letter case).
/// Throws `OleError` for a schema the provider does not offer.
std::shared_ptr<const Rowset> jetSchemaRowset(sqlite3 *db, const QUuid &schema,
                                              const std::vector<OleVariant> &restrictions);

} // namespace ado::jet
