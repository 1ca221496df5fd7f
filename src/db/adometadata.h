#pragma once

#include "platform/base/olevariant.h"
#include "platform/dbc/databasemetadata.h"
#include "platform/dbc/dbctypes.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <vector>

namespace ado {
class Connection;
class Recordset;
}

namespace db {

/// Catalogue of an ADO connection, read from the provider's schema rowsets. Created by the ADO
/// connection and owned by it. The list of schema rowsets the provider offers is read once per
/// metadata object (that is, per connection) at the first catalogue request.
///
/// A schema rowset the provider does not offer, or that fails to open, gives the listing's empty
/// result; errors while reading rows (and a failing sort of the columns rowset) propagate.
class TAdoDatabaseMetadata final : public dbc::TAbstractDatabaseMetadata
{
public:
    /// One schema rowset the provider offers.
    struct SupportedSchema
    {
        QUuid Guid;
        quint32 RestrictionMask = 0; ///< bit i: restriction i is accepted
        int SchemaId = -1;           ///< ADO schema number, -1 for a provider-specific rowset
    };

    TAdoDatabaseMetadata(dbc::TAbstractConnection &connection, dbc::TURL url);
    ~TAdoDatabaseMetadata() override;

    /// A name in "[" "]" loses them; every other name (the empty one included) passes unchanged.
    QString UnquoteObjectName(const QString &name) override;

    /// The schema rowset with its restrictions, or null when the provider does not offer it or it
    /// cannot be opened.
    std::shared_ptr<ado::Recordset> OpenSchemaRowset(int schema, const QStringList &restrictions);
    /// Reads the provider's schema list (when the ADO connection offers one) into this object.
    void LoadSupportedSchemas();
    /// Index in the supported-schema list, -1 when absent.
    int FindSupportedSchema(int schema) const;
    /// Null without restrictions or for a schema not offered; else an array with one element per text,
    /// Empty where the text is empty or the provider does not accept that restriction.
    OleVariant BuildRestrictions(int schema, const QStringList &restrictions) const;

    /// A Jet column default as a plain value: #m/d/yyyy[ hh:mm:ss]# as "yyyy-mm-dd[ hh:nn:ss]" ("" when
    /// it does not parse), one pair of enclosing double quotes dropped, NULL as "".
    static QString NormJetDefault(const OleVariant &value);
    /// An MS SQL column default: up to two enclosing parentheses and one pair of single quotes dropped;
    /// a timestamp default "yyyy-mm-dd[ hh:mm:ss]" re-formatted as the Jet one ("" when it does not parse).
    static QString NormMsSqlDefault(const OleVariant &value, dbc::TSQLType type);
    /// The default of a Jet Yes/No column: -1, True, Yes or On (any letter case) is "TRUE", anything else
    /// "FALSE".
    static QString NormJetBooleanDefault(const QString &text);
    /// Foreign-key rule text to its number: CASCADE 0, RESTRICT 1, SET NULL 2, NO ACTION 3,
    /// SET DEFAULT 4, anything else 7 (exact comparison).
    static int MapKeyRule(const QString &rule);

    // The provider's listings, read anew on every call (the base's `GetXxx` keep theirs).
    ResultSet ListTables(const QString &catalog, const QString &schemaPattern, const QString &tableNamePattern,
                         const QStringList &types) override;
    ResultSet ListSchemas() override;
    ResultSet ListCatalogs() override;
    ResultSet ListTableTypes() override;
    ResultSet ListColumns(const QString &catalog, const QString &schemaPattern, const QString &tableNamePattern,
                          const QString &columnNamePattern) override;
    ResultSet ListTablePrivileges(const QString &catalog, const QString &schemaPattern,
                                  const QString &tableNamePattern) override;
    ResultSet ListColumnPrivileges(const QString &catalog, const QString &schema, const QString &table,
                                   const QString &columnNamePattern) override;
    ResultSet ListPrimaryKeys(const QString &catalog, const QString &schema, const QString &table) override;
    ResultSet ListImportedKeys(const QString &catalog, const QString &schema, const QString &table) override;
    ResultSet ListExportedKeys(const QString &catalog, const QString &schema, const QString &table) override;
    ResultSet ListCrossReference(const QString &primaryCatalog, const QString &primarySchema,
                                 const QString &primaryTable, const QString &foreignCatalog,
                                 const QString &foreignSchema, const QString &foreignTable) override;
    ResultSet ListIndexInfo(const QString &catalog, const QString &schema, const QString &table, bool unique,
                            bool approximate) override;
    ResultSet ListProcedures(const QString &catalog, const QString &schemaPattern,
                             const QString &procedureNamePattern) override;
    ResultSet ListProcedureColumns(const QString &catalog, const QString &schemaPattern,
                                   const QString &procedureNamePattern, const QString &columnNamePattern) override;
    ResultSet ListVersionColumns(const QString &catalog, const QString &schema, const QString &table) override;
    ResultSet ListTypeInfo() override;
    ResultSet ListUserTypes(const QString &catalog, const QString &schemaPattern, const QString &typeNamePattern,
                            const QList<int> &types) override;

protected:
    std::unique_ptr<dbc::TAbstractDatabaseInfo> CreateDatabaseInfo() override;

private:
    std::shared_ptr<ado::Connection> AdoConnection();
    int ProviderKind() const;
    dbc::TSQLType SqlType(int adoType) const;

    std::shared_ptr<ado::Connection> m_adoConnection;
    std::vector<SupportedSchema> m_schemas;
    bool m_schemasLoaded = false;
};

} // namespace db
