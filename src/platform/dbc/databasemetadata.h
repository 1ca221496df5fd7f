#pragma once

#include "platform/dbc/databaseinfo.h"
#include "platform/dbc/identifierconvertor.h"
#include "platform/dbc/url.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace dbc {

class TAbstractConnection;
class TVirtualResultSet;

/// The catalogue listings and their fixed column layouts.
enum class TMetadataListing {
    Tables,
    Schemas,
    Catalogs,
    TableTypes,
    Columns,
    TablePrivileges,
    ColumnPrivileges,
    PrimaryKeys,
    ImportedKeys,
    ExportedKeys,
    CrossReference,
    IndexInfo,
    Procedures,
    ProcedureColumns,
    VersionColumns,
    TypeInfo,
    UserTypes,
    BestRowIdentifier,
};

/// Catalogue of an open connection, owned by it (so it never outlives the connection).
///
/// The `GetXxx` listings keep each result per set of arguments and hand out a copy (cursor before the
/// first row); they call the driver's `ListXxx` once. The other listings (catalogs, privileges, exported
/// keys, cross reference, procedures, version columns, types) have no kept form: a driver answers them
/// through its `ListXxx`. The base `ListXxx` return their empty layouts; `ListBestRowIdentifier` is built
/// from the primary keys and the columns.
class TAbstractDatabaseMetadata
{
public:
    TAbstractDatabaseMetadata(TAbstractConnection &connection, TURL url);
    virtual ~TAbstractDatabaseMetadata();
    TAbstractDatabaseMetadata(const TAbstractDatabaseMetadata &) = delete;
    TAbstractDatabaseMetadata &operator=(const TAbstractDatabaseMetadata &) = delete;

    TAbstractConnection &GetConnection() const { return m_connection; }
    const TURL &GetURL() const { return m_url; }
    /// Created on first use by `CreateDatabaseInfo`; lives as long as the metadata.
    TAbstractDatabaseInfo &GetDatabaseInfo();
    TIdentifierConvertor GetIdentifierConvertor();
    /// A name in identifier quotes loses them; other names pass unchanged.
    virtual QString UnquoteObjectName(const QString &name);

    using ResultSet = std::shared_ptr<TVirtualResultSet>;
    ResultSet GetTables(const QString &catalog, const QString &schemaPattern, const QString &tableNamePattern,
                        const QStringList &types);
    ResultSet GetSchemas();
    ResultSet GetTableTypes();
    ResultSet GetColumns(const QString &catalog, const QString &schemaPattern, const QString &tableNamePattern,
                         const QString &columnNamePattern);
    ResultSet GetPrimaryKeys(const QString &catalog, const QString &schema, const QString &table);
    ResultSet GetImportedKeys(const QString &catalog, const QString &schema, const QString &table);
    ResultSet GetIndexInfo(const QString &catalog, const QString &schema, const QString &table, bool unique,
                           bool approximate);
    ResultSet GetBestRowIdentifier(const QString &catalog, const QString &schema, const QString &table, int scope,
                                   bool nullable);

    /// An empty, updatable result set with the listing's column layout.
    ResultSet ConstructVirtualResultSet(TMetadataListing listing) const;

protected:
    virtual std::unique_ptr<TAbstractDatabaseInfo> CreateDatabaseInfo();

    virtual ResultSet ListTables(const QString &catalog, const QString &schemaPattern, const QString &tableNamePattern,
                                 const QStringList &types);
    virtual ResultSet ListSchemas();
    virtual ResultSet ListCatalogs();
    virtual ResultSet ListTableTypes();
    virtual ResultSet ListColumns(const QString &catalog, const QString &schemaPattern, const QString &tableNamePattern,
                                  const QString &columnNamePattern);
    virtual ResultSet ListTablePrivileges(const QString &catalog, const QString &schemaPattern,
                                          const QString &tableNamePattern);
    virtual ResultSet ListColumnPrivileges(const QString &catalog, const QString &schema, const QString &table,
                                           const QString &columnNamePattern);
    virtual ResultSet ListPrimaryKeys(const QString &catalog, const QString &schema, const QString &table);
    virtual ResultSet ListImportedKeys(const QString &catalog, const QString &schema, const QString &table);
    virtual ResultSet ListExportedKeys(const QString &catalog, const QString &schema, const QString &table);
    virtual ResultSet ListCrossReference(const QString &primaryCatalog, const QString &primarySchema,
                                         const QString &primaryTable, const QString &foreignCatalog,
                                         const QString &foreignSchema, const QString &foreignTable);
    virtual ResultSet ListIndexInfo(const QString &catalog, const QString &schema, const QString &table, bool unique,
                                    bool approximate);
    virtual ResultSet ListProcedures(const QString &catalog, const QString &schemaPattern,
                                     const QString &procedureNamePattern);
    virtual ResultSet ListProcedureColumns(const QString &catalog, const QString &schemaPattern,
                                           const QString &procedureNamePattern, const QString &columnNamePattern);
    virtual ResultSet ListVersionColumns(const QString &catalog, const QString &schema, const QString &table);
    virtual ResultSet ListTypeInfo();
    virtual ResultSet ListUserTypes(const QString &catalog, const QString &schemaPattern,
                                    const QString &typeNamePattern, const QList<int> &types);
    virtual ResultSet ListBestRowIdentifier(const QString &catalog, const QString &schema, const QString &table,
                                            int scope, bool nullable);

private:
    template<typename F> ResultSet Cached(const QString &key, F &&list);

    TAbstractConnection &m_connection;
    TURL m_url;
    std::unique_ptr<TAbstractDatabaseInfo> m_info;
    QHash<QString, ResultSet> m_cache;
};

} // namespace dbc
