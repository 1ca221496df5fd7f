#pragma once

#include "platform/dbc/databaseinfo.h"

#include <QString>

#include <functional>

namespace db {

/// The fixed capability answers of the ADO driver; only the product version comes from the open
/// connection (`Connection.Version`).
class TAdoDatabaseInfo final : public dbc::TAbstractDatabaseInfo
{
public:
    /// `productVersion` reports the open ADO connection's version text; empty when absent.
    explicit TAdoDatabaseInfo(std::function<QString()> productVersion = {});

    QString GetDatabaseProductName() const override;
    QString GetDatabaseProductVersion() const override;
    QString GetDriverName() const override;
    int GetDriverMajorVersion() const override { return 1; }
    int GetDriverMinorVersion() const override { return 0; }
    QString GetServerVersion() const override { return {}; }
    QString GetSQLKeywords() const override { return {}; }
    QString GetNumericFunctions() const override;
    QString GetStringFunctions() const override;
    QString GetSystemFunctions() const override;
    QString GetTimeDateFunctions() const override;
    QString GetSearchStringEscape() const override;
    QString GetExtraNameCharacters() const override;
    QString GetSchemaTerm() const override;
    QString GetProcedureTerm() const override;
    QString GetCatalogTerm() const override;
    QString GetCatalogSeparator() const override;

    bool SupportsMixedCaseIdentifiers() const override { return false; }
    bool SupportsMixedCaseQuotedIdentifiers() const override { return true; }
    bool StoresUpperCaseIdentifiers() const override { return true; }
    bool StoresLowerCaseIdentifiers() const override { return true; }
    bool StoresMixedCaseIdentifiers() const override { return true; }
    bool StoresUpperCaseQuotedIdentifiers() const override { return true; }
    bool StoresLowerCaseQuotedIdentifiers() const override { return true; }
    bool StoresMixedCaseQuotedIdentifiers() const override { return true; }
    bool UsesLocalFilePerTable() const override { return false; }
    bool SupportsExpressionsInOrderBy() const override { return true; }
    bool SupportsOrderByUnrelated() const override { return true; }
    bool SupportsGroupBy() const override { return true; }
    bool SupportsGroupByUnrelated() const override { return true; }
    bool SupportsGroupByBeyondSelect() const override { return true; }
    bool SupportsIntegrityEnhancementFacility() const override { return false; }
    bool SupportsSchemasInDataManipulation() const override { return true; }
    bool SupportsSchemasInProcedureCalls() const override { return true; }
    bool SupportsSchemasInTableDefinitions() const override { return true; }
    bool SupportsSchemasInIndexDefinitions() const override { return true; }
    bool SupportsSchemasInPrivilegeDefinitions() const override { return true; }
    bool SupportsCatalogsInDataManipulation() const override { return true; }
    bool SupportsCatalogsInProcedureCalls() const override { return true; }
    bool SupportsCatalogsInTableDefinitions() const override { return true; }
    bool SupportsCatalogsInIndexDefinitions() const override { return true; }
    bool SupportsCatalogsInPrivilegeDefinitions() const override { return true; }
    bool SupportsOverloadPrefixInStoredProcedureName() const override { return true; }
    bool SupportsPositionedDelete() const override { return true; }
    bool SupportsPositionedUpdate() const override { return true; }
    bool SupportsSelectForUpdate() const override { return true; }
    bool SupportsStoredProcedures() const override { return true; }
    bool SupportsSubqueriesInComparisons() const override { return true; }
    bool SupportsSubqueriesInExists() const override { return true; }
    bool SupportsSubqueriesInIns() const override { return true; }
    bool SupportsSubqueriesInQuantifieds() const override { return true; }
    bool SupportsCorrelatedSubqueries() const override { return true; }
    bool SupportsUnion() const override { return true; }
    bool SupportsUnionAll() const override { return true; }
    bool SupportsOpenCursorsAcrossCommit() const override { return true; }
    bool SupportsOpenCursorsAcrossRollback() const override { return true; }
    bool SupportsOpenStatementsAcrossCommit() const override { return false; }
    bool SupportsOpenStatementsAcrossRollback() const override { return false; }
    bool SupportsTransactions() const override { return true; }
    bool SupportsTransactionIsolationLevel(dbc::TTransactionIsolation) const override { return true; }
    bool SupportsDataDefinitionAndDataManipulationTransactions() const override { return true; }
    bool SupportsDataManipulationTransactionsOnly() const override { return false; }
    bool DataDefinitionCausesTransactionCommit() const override { return false; }
    bool DataDefinitionIgnoredInTransactions() const override { return false; }
    bool SupportsResultSetType(dbc::TResultSetType) const override { return true; }
    bool SupportsResultSetConcurrency(dbc::TResultSetType, dbc::TResultSetConcurrency) const override { return true; }
    bool SupportsNonEscapedSearchStrings() const override { return true; }
    bool SupportsUpdateAutoIncrementFields() const override { return false; }
    bool SupportsArrayBindings() const override { return true; }
    dbc::TTransactionIsolation GetDefaultTransactionIsolation() const override
    {
        return dbc::TTransactionIsolation::tiReadCommitted;
    }

    int GetMaxBinaryLiteralLength() const override { return 16000; }
    int GetMaxCharLiteralLength() const override { return 8000; }
    int GetMaxColumnNameLength() const override { return 128; }
    int GetMaxColumnsInGroupBy() const override { return 0; }
    int GetMaxColumnsInIndex() const override { return 16; }
    int GetMaxColumnsInOrderBy() const override { return 0; }
    int GetMaxColumnsInSelect() const override { return 4096; }
    int GetMaxColumnsInTable() const override { return 1024; }
    int GetMaxConnections() const override { return 0; }
    int GetMaxCursorNameLength() const override { return 128; }
    int GetMaxIndexLength() const override { return 900; }
    int GetMaxSchemaNameLength() const override { return 128; }
    int GetMaxProcedureNameLength() const override { return 128; }
    int GetMaxCatalogNameLength() const override { return 128; }
    int GetMaxRowSize() const override { return 8060; }
    bool DoesMaxRowSizeIncludeBlobs() const override { return false; }
    int GetMaxStatementLength() const override { return 0; }
    int GetMaxStatements() const override { return 0; }
    int GetMaxTableNameLength() const override { return 128; }
    int GetMaxTablesInSelect() const override { return 256; }
    int GetMaxUserNameLength() const override { return 128; }

private:
    std::function<QString()> m_productVersion;
};

} // namespace db
