/*
 * Gives the default capability answers of a database, which a driver overrides one method at a
 * time. Names and versions are empty and the driver version is 1.0. Identifier quotes come from
 * the constructor, most feature checks answer false, and every maximum is 0, meaning unknown.
 * GetDriverVersion is the one non-virtual answer; it builds its text from the two virtual version
 * getters, so overriding either one changes it.
 */
#pragma once

#include "platform/dbc/dbctypes.h"

#include <QString>

namespace dbc {

/// Capability answers of a database. The base gives the generic answers; drivers override what differs.
/// A maximum of 0 means that no limit is known.
class TAbstractDatabaseInfo
{
public:
    // The quote text is kept exactly as given and may be more than one character.
    // GetIdentifierQuoteString returns it unless overridden, and the metadata builds its
    // identifier convertor from that getter.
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
        // Example: major 2 and minor 5 give "2.5"; the defaults give "1.0".
        return QString::number(GetDriverMajorVersion()) + u'.' + QString::number(GetDriverMinorVersion());
    }
    virtual QString GetServerVersion() const { return {}; }
    virtual QString GetIdentifierQuoteString() const { return m_identifierQuotes; }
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

    // The only checks in this block that answer true by default are UsesLocalFiles,
    // SupportsMixedCaseQuotedIdentifiers and SupportsUpdateAutoIncrementFields.
    virtual bool IsReadOnly() const { return false; }
    virtual bool UsesLocalFiles() const { return true; }
    virtual bool UsesLocalFilePerTable() const { return false; }
    virtual bool SupportsMixedCaseIdentifiers() const { return false; }
    virtual bool SupportsMixedCaseQuotedIdentifiers() const { return true; }
    virtual bool StoresUpperCaseIdentifiers() const { return false; }
    virtual bool StoresLowerCaseQuotedIdentifiers() const { return false; }
    virtual bool SupportsOpenCursorsAcrossCommit() const { return false; }
    virtual bool SupportsOpenStatementsAcrossCommit() const { return false; }
    virtual bool SupportsOpenStatementsAcrossRollback() const { return false; }
    virtual bool SupportsTransactions() const { return false; }
    // The isolation and result-set queries answer false whatever the argument, so a driver that
    // supports any level or combination must override them.
    virtual bool SupportsTransactionIsolationLevel(TTransactionIsolation) const { return false; }
    virtual bool SupportsDataManipulationTransactionsOnly() const { return false; }
    virtual bool SupportsResultSetType(TResultSetType) const { return false; }
    virtual bool SupportsResultSetConcurrency(TResultSetType, TResultSetConcurrency) const { return false; }
    virtual bool SupportsNonEscapedSearchStrings() const { return false; }
    virtual bool SupportsUpdateAutoIncrementFields() const { return true; }
    virtual bool SupportsArrayBindings() const { return false; }
    // tiNone fits the base's SupportsTransactions answering false; a driver that enables
    // transactions should override both together.
    virtual TTransactionIsolation GetDefaultTransactionIsolation() const { return TTransactionIsolation::tiNone; }

    // Every maximum below returns 0, which means no known limit, so a caller must read 0 as
    // unlimited rather than as a zero cap.
    virtual int GetMaxBinaryLiteralLength() const { return 0; }
    virtual int GetMaxCharLiteralLength() const { return 0; }
    virtual int GetMaxColumnsInIndex() const { return 0; }
    virtual int GetMaxColumnsInSelect() const { return 0; }
    virtual int GetMaxColumnsInTable() const { return 0; }
    virtual int GetMaxConnections() const { return 0; }
    virtual int GetMaxIndexLength() const { return 0; }
    virtual int GetMaxRowSize() const { return 0; }
    // This only matters when GetMaxRowSize is non-zero.
    virtual bool DoesMaxRowSizeIncludeBlobs() const { return false; }
    virtual int GetMaxStatementLength() const { return 0; }
    virtual int GetMaxStatements() const { return 0; }
    virtual int GetMaxTablesInSelect() const { return 0; }

private:
    // Set only by the constructor; by default it is one double quote.
    QString m_identifierQuotes;
};

} // namespace dbc
