/*
 * Declares the ADO driver's capability record, a final subclass of the dbc database-info base
 * whose boolean and numeric answers are constants written inline here, while the textual answers
 * are defined in the source file. Its only state is the version function, so the record can be
 * built before a connection is open and still report the version of the live connection whenever
 * it is asked.
 */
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
    // Driver version 1.0, the same pair TAdoDriver reports as its own major and minor version.
    int GetDriverMajorVersion() const override { return 1; }
    int GetDriverMinorVersion() const override { return 0; }
    // The server version is always empty; the version text of the connection is given by
    // GetDatabaseProductVersion instead.
    QString GetServerVersion() const override { return {}; }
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

    // Unquoted identifiers are reported as not kept in mixed case and stored in upper case, quoted
    // ones as kept in mixed case and stored in lower case.
    bool SupportsMixedCaseIdentifiers() const override { return false; }
    bool SupportsMixedCaseQuotedIdentifiers() const override { return true; }
    bool StoresUpperCaseIdentifiers() const override { return true; }
    bool StoresLowerCaseQuotedIdentifiers() const override { return true; }
    bool UsesLocalFilePerTable() const override { return false; }
    bool SupportsOpenCursorsAcrossCommit() const override { return true; }
    bool SupportsOpenStatementsAcrossCommit() const override { return false; }
    bool SupportsOpenStatementsAcrossRollback() const override { return false; }
    bool SupportsTransactions() const override { return true; }
    // Every isolation level is accepted, whatever the argument.
    bool SupportsTransactionIsolationLevel(dbc::TTransactionIsolation) const override { return true; }
    bool SupportsDataManipulationTransactionsOnly() const override { return false; }
    // Every result-set type and every type and concurrency pair are accepted; the arguments are
    // ignored.
    bool SupportsResultSetType(dbc::TResultSetType) const override { return true; }
    bool SupportsResultSetConcurrency(dbc::TResultSetType, dbc::TResultSetConcurrency) const override { return true; }
    bool SupportsNonEscapedSearchStrings() const override { return true; }
    bool SupportsUpdateAutoIncrementFields() const override { return false; }
    bool SupportsArrayBindings() const override { return true; }
    // Read committed is reported as the default level, matching the TAbstractConnection isolation
    // a new connection starts from only if the base chooses it; the connection code applies
    // whatever level the base holds.
    dbc::TTransactionIsolation GetDefaultTransactionIsolation() const override
    {
        return dbc::TTransactionIsolation::tiReadCommitted;
    }

    int GetMaxBinaryLiteralLength() const override { return 16000; }
    int GetMaxCharLiteralLength() const override { return 8000; }
    int GetMaxColumnsInIndex() const override { return 16; }
    int GetMaxColumnsInSelect() const override { return 4096; }
    int GetMaxColumnsInTable() const override { return 1024; }
    // Connections, statement length and statement count all report 0 rather than a number.
    int GetMaxConnections() const override { return 0; }
    int GetMaxIndexLength() const override { return 900; }
    int GetMaxRowSize() const override { return 8060; }
    bool DoesMaxRowSizeIncludeBlobs() const override { return false; }
    int GetMaxStatementLength() const override { return 0; }
    int GetMaxStatements() const override { return 0; }
    int GetMaxTablesInSelect() const override { return 256; }

private:
    // Called on every GetDatabaseProductVersion; may be empty, in which case the version is empty.
    std::function<QString()> m_productVersion;
};

} // namespace db
