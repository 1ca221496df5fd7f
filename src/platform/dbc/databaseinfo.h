#pragma once

#include "platform/dbc/dbctypes.h"

#include <QString>

namespace dbc {

/// Capability answers of a database. The base gives the generic answers; drivers override what differs.
/// A maximum of 0 means that no limit is known.
class TAbstractDatabaseInfo
{
public:
    explicit TAbstractDatabaseInfo(QString identifierQuotes = QStringLiteral("\""))
        : m_identifierQuotes(std::move(identifierQuotes))
    {}
    virtual ~TAbstractDatabaseInfo() = default;

    virtual QString GetDatabaseProductName() const { return {}; }
    virtual QString GetDatabaseProductVersion() const { return {}; }
    virtual QString GetDriverName() const { return {}; }
    virtual int GetDriverMajorVersion() const { return 1; }
    virtual int GetDriverMinorVersion() const { return 0; }
    /// "%d.%d" of the major and minor version.
    QString GetDriverVersion() const
    {
        return QString::number(GetDriverMajorVersion()) + u'.' + QString::number(GetDriverMinorVersion());
    }
    virtual QString GetServerVersion() const { return {}; }
    virtual QString GetIdentifierQuoteString() const { return m_identifierQuotes; }
    virtual QString GetSQLKeywords() const { return {}; }
    virtual QString GetNumericFunctions() const { return {}; }
    virtual QString GetStringFunctions() const { return {}; }
    virtual QString GetSystemFunctions() const { return {}; }
    virtual QString GetTimeDateFunctions() const { return {}; }
    virtual QString GetSearchStringEscape() const { return QStringLiteral("%"); }
    virtual QString GetExtraNameCharacters() const { return {}; }
    virtual QString GetSchemaTerm() const { return QStringLiteral("schema"); }
    virtual QString GetProcedureTerm() const { return QStringLiteral("procedure"); }
    virtual QString GetCatalogTerm() const { return QStringLiteral("catalog"); }
    virtual QString GetCatalogSeparator() const { return QStringLiteral("."); }

    virtual bool AllProceduresAreCallable() const { return true; }
    virtual bool AllTablesAreSelectable() const { return true; }
    virtual bool IsReadOnly() const { return false; }
    virtual bool IsCatalogAtStart() const { return false; }
    virtual bool NullsAreSortedHigh() const { return false; }
    virtual bool NullsAreSortedLow() const { return false; }
    virtual bool NullsAreSortedAtStart() const { return false; }
    virtual bool NullsAreSortedAtEnd() const { return false; }
    virtual bool NullPlusNonNullIsNull() const { return true; }
    virtual bool UsesLocalFiles() const { return true; }
    virtual bool UsesLocalFilePerTable() const { return false; }
    virtual bool SupportsMixedCaseIdentifiers() const { return false; }
    virtual bool SupportsMixedCaseQuotedIdentifiers() const { return true; }
    virtual bool StoresUpperCaseIdentifiers() const { return false; }
    virtual bool StoresLowerCaseIdentifiers() const { return false; }
    virtual bool StoresMixedCaseIdentifiers() const { return true; }
    virtual bool StoresUpperCaseQuotedIdentifiers() const { return false; }
    virtual bool StoresLowerCaseQuotedIdentifiers() const { return false; }
    virtual bool StoresMixedCaseQuotedIdentifiers() const { return true; }
    virtual bool SupportsAlterTableWithAddColumn() const { return true; }
    virtual bool SupportsAlterTableWithDropColumn() const { return true; }
    virtual bool SupportsColumnAliasing() const { return true; }
    virtual bool SupportsConvert() const { return false; }
    virtual bool SupportsTableCorrelationNames() const { return true; }
    virtual bool SupportsDifferentTableCorrelationNames() const { return false; }
    virtual bool SupportsExpressionsInOrderBy() const { return false; }
    virtual bool SupportsOrderByUnrelated() const { return false; }
    virtual bool SupportsGroupBy() const { return false; }
    virtual bool SupportsGroupByUnrelated() const { return false; }
    virtual bool SupportsGroupByBeyondSelect() const { return false; }
    virtual bool SupportsLikeEscapeClause() const { return true; }
    virtual bool SupportsMultipleResultSets() const { return true; }
    virtual bool SupportsMultipleTransactions() const { return true; }
    virtual bool SupportsNonNullableColumns() const { return true; }
    virtual bool SupportsIntegrityEnhancementFacility() const { return false; }
    virtual bool SupportsOuterJoins() const { return true; }
    virtual bool SupportsFullOuterJoins() const { return true; }
    virtual bool SupportsLimitedOuterJoins() const { return true; }
    virtual bool SupportsSchemasInDataManipulation() const { return false; }
    virtual bool SupportsSchemasInProcedureCalls() const { return false; }
    virtual bool SupportsSchemasInTableDefinitions() const { return false; }
    virtual bool SupportsSchemasInIndexDefinitions() const { return false; }
    virtual bool SupportsSchemasInPrivilegeDefinitions() const { return false; }
    virtual bool SupportsCatalogsInDataManipulation() const { return false; }
    virtual bool SupportsCatalogsInProcedureCalls() const { return false; }
    virtual bool SupportsCatalogsInTableDefinitions() const { return false; }
    virtual bool SupportsCatalogsInIndexDefinitions() const { return false; }
    virtual bool SupportsCatalogsInPrivilegeDefinitions() const { return false; }
    virtual bool SupportsOverloadPrefixInStoredProcedureName() const { return false; }
    virtual bool SupportsPositionedDelete() const { return false; }
    virtual bool SupportsPositionedUpdate() const { return false; }
    virtual bool SupportsSelectForUpdate() const { return false; }
    virtual bool SupportsStoredProcedures() const { return false; }
    virtual bool SupportsSubqueriesInComparisons() const { return false; }
    virtual bool SupportsSubqueriesInExists() const { return false; }
    virtual bool SupportsSubqueriesInIns() const { return false; }
    virtual bool SupportsSubqueriesInQuantifieds() const { return false; }
    virtual bool SupportsCorrelatedSubqueries() const { return false; }
    virtual bool SupportsUnion() const { return false; }
    virtual bool SupportsUnionAll() const { return false; }
    virtual bool SupportsOpenCursorsAcrossCommit() const { return false; }
    virtual bool SupportsOpenCursorsAcrossRollback() const { return false; }
    virtual bool SupportsOpenStatementsAcrossCommit() const { return false; }
    virtual bool SupportsOpenStatementsAcrossRollback() const { return false; }
    virtual bool SupportsTransactions() const { return false; }
    virtual bool SupportsTransactionIsolationLevel(TTransactionIsolation) const { return false; }
    virtual bool SupportsDataDefinitionAndDataManipulationTransactions() const { return false; }
    virtual bool SupportsDataManipulationTransactionsOnly() const { return false; }
    virtual bool DataDefinitionCausesTransactionCommit() const { return false; }
    virtual bool DataDefinitionIgnoredInTransactions() const { return false; }
    virtual bool SupportsResultSetType(TResultSetType) const { return false; }
    virtual bool SupportsResultSetConcurrency(TResultSetType, TResultSetConcurrency) const { return false; }
    virtual bool SupportsBatchUpdates() const { return true; }
    virtual bool SupportsMilliseconds() const { return true; }
    virtual bool SupportsNonEscapedSearchStrings() const { return false; }
    virtual bool SupportsUpdateAutoIncrementFields() const { return true; }
    virtual bool SupportsArrayBindings() const { return false; }
    virtual TTransactionIsolation GetDefaultTransactionIsolation() const { return TTransactionIsolation::tiNone; }

    virtual int GetMaxBinaryLiteralLength() const { return 0; }
    virtual int GetMaxCharLiteralLength() const { return 0; }
    virtual int GetMaxColumnNameLength() const { return 0; }
    virtual int GetMaxColumnsInGroupBy() const { return 0; }
    virtual int GetMaxColumnsInIndex() const { return 0; }
    virtual int GetMaxColumnsInOrderBy() const { return 0; }
    virtual int GetMaxColumnsInSelect() const { return 0; }
    virtual int GetMaxColumnsInTable() const { return 0; }
    virtual int GetMaxConnections() const { return 0; }
    virtual int GetMaxCursorNameLength() const { return 0; }
    virtual int GetMaxIndexLength() const { return 0; }
    virtual int GetMaxSchemaNameLength() const { return 0; }
    virtual int GetMaxProcedureNameLength() const { return 0; }
    virtual int GetMaxCatalogNameLength() const { return 0; }
    virtual int GetMaxRowSize() const { return 0; }
    virtual bool DoesMaxRowSizeIncludeBlobs() const { return false; }
    virtual int GetMaxStatementLength() const { return 0; }
    virtual int GetMaxStatements() const { return 0; }
    virtual int GetMaxTableNameLength() const { return 0; }
    virtual int GetMaxTablesInSelect() const { return 0; }
    virtual int GetMaxUserNameLength() const { return 0; }

private:
    QString m_identifierQuotes;
};

} // namespace dbc
