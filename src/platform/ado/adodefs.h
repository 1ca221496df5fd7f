#pragma once

#include <QtGlobal>

/// Numbers of the published ADO and OLE DB enumerations, as the database layer passes them around.
namespace ado {

enum DataType : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adPropVariant = 138,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
    adArray = 0x2000,
};

enum ObjectState : int { adStateClosed = 0, adStateOpen = 1 };
enum CursorLocation : int { adUseServer = 2, adUseClient = 3 };
enum CursorType : int { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockType : int { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum ConnectMode : int { adModeUnknown = 0, adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3 };
enum CommandType : int { adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdUnknown = 8 };
enum ExecuteOption : int { adOptionUnspecified = -1, adAsyncFetch = 32, adExecuteNoRecords = 128 };
enum BookmarkEnum : int { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };
enum ParameterDirection : int {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};
enum IsolationLevel : int {
    adXactUnspecified = -1,
    adXactChaos = 16,
    adXactReadUncommitted = 256,
    adXactReadCommitted = 4096,
    adXactRepeatableRead = 65536,
    adXactSerializable = 1048576,
};
/// Position values of `Recordset::absolutePosition` outside the rows.
enum PositionEnum : int { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

/// ADO schema numbers (`SchemaEnum`).
enum Schema : int {
    adSchemaAsserts = 0,
    adSchemaCatalogs = 1,
    adSchemaCharacterSets = 2,
    adSchemaCollations = 3,
    adSchemaColumns = 4,
    adSchemaCheckConstraints = 5,
    adSchemaConstraintColumnUsage = 6,
    adSchemaConstraintTableUsage = 7,
    adSchemaKeyColumnUsage = 8,
    adSchemaReferentialConstraints = 9,
    adSchemaTableConstraints = 10,
    adSchemaColumnsDomainUsage = 11,
    adSchemaIndexes = 12,
    adSchemaColumnPrivileges = 13,
    adSchemaTablePrivileges = 14,
    adSchemaUsagePrivileges = 15,
    adSchemaProcedures = 16,
    adSchemaSchemata = 17,
    adSchemaSQLLanguages = 18,
    adSchemaStatistics = 19,
    adSchemaTables = 20,
    adSchemaTranslations = 21,
    adSchemaProviderTypes = 22,
    adSchemaViews = 23,
    adSchemaViewColumnUsage = 24,
    adSchemaViewTableUsage = 25,
    adSchemaProcedureParameters = 26,
    adSchemaForeignKeys = 27,
    adSchemaPrimaryKeys = 28,
    adSchemaProcedureColumns = 29,
    adSchemaDBInfoKeywords = 30,
    adSchemaDBInfoLiterals = 31,
    adSchemaCubes = 32,
    adSchemaDimensions = 33,
    adSchemaHierarchies = 34,
    adSchemaLevels = 35,
    adSchemaMeasures = 36,
    adSchemaProperties = 37,
    adSchemaMembers = 38,
    adSchemaTrustees = 39,
};

/// OLE DB column flags (`DBCOLUMNFLAGS`) of a rowset column.
enum ColumnFlag : quint32 {
    dbColumnFlagIsBookmark = 0x1,
    dbColumnFlagMayDefer = 0x2,
    dbColumnFlagWrite = 0x4,
    dbColumnFlagWriteUnknown = 0x8,
    dbColumnFlagIsFixedLength = 0x10,
    dbColumnFlagIsNullable = 0x20,
    dbColumnFlagMaybeNull = 0x40,
    dbColumnFlagIsLong = 0x80,
    dbColumnFlagIsRowId = 0x100,
    dbColumnFlagIsRowVer = 0x200,
    dbColumnFlagCacheDeferred = 0x1000,
};

/// OLE DB parameter flags (`DBPARAMFLAGS`); the low bits are the direction.
enum ParamFlag : quint32 {
    dbParamFlagsIsInput = 0x1,
    dbParamFlagsIsOutput = 0x2,
    dbParamFlagsIsSigned = 0x10,
    dbParamFlagsIsNullable = 0x40,
    dbParamFlagsIsLong = 0x80,
};

/// HRESULTs the object model and the providers raise.
enum ResultCode : qint32 {
    kEFail = qint32(0x80004005),
    kEInvalidArg = qint32(0x80070057),
    kENotImpl = qint32(0x80004001),
    /// "Item cannot be found in the collection corresponding to the requested name or ordinal."
    kAdErrItemNotFound = qint32(0x800A0CC1),
    /// "Operation is not allowed when the object is closed."
    kAdErrObjectClosed = qint32(0x800A0E78),
    /// "Either BOF or EOF is True, or the current record has been deleted. ..."
    kAdErrNoCurrentRecord = qint32(0x800A0BCD),
    /// "Provider cannot be found. It may not be properly installed."
    kAdErrProviderNotFound = qint32(0x800A0E7A),
    /// "Operation is not allowed when the object is open."
    kAdErrObjectOpen = qint32(0x800A0E79),
    /// "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."
    kAdErrInvalidArgument = qint32(0x800A0BB9),
    /// "Object or provider is not capable of performing requested operation."
    kAdErrFeatureNotAvailable = qint32(0x800A0CB3),
    /// "The connection cannot be used to perform this operation. It is either closed or invalid in this context."
    kAdErrInvalidConnection = qint32(0x800A0E7D),
    /// "Command text was not set for the command object." (DB_E_NOCOMMAND).
    kDbNoCommand = qint32(0x80040E0C),
    /// "No transaction is active." (XACT_E_NOTRANSACTION).
    kXactNoTransaction = qint32(0x8004D00E),
    /// Generic provider error code (DB_E_ERRORSINCOMMAND).
    kDbErrorsInCommand = qint32(0x80040E14),
    /// "Data type mismatch in criteria expression." and friends (DB_E_CANTCONVERTVALUE).
    kDbCantConvertValue = qint32(0x80040E07),
    /// "No value given for one or more required parameters." (DB_E_PARAMNOTOPTIONAL).
    kDbParamNotOptional = qint32(0x80040E10),
    /// Integrity violations: a required column left Null, a duplicate key (DB_E_INTEGRITYVIOLATION).
    kDbIntegrityViolation = qint32(0x80040E2F),
    /// "Not a valid password." / file errors at open (DB_SEC_E_AUTH_FAILED).
    kDbSecAuthFailed = qint32(0x80040E4D),
    /// "The Microsoft Jet database engine cannot find the input table or query ..." (DB_E_NOTABLE).
    kDbNoTable = qint32(0x80040E37),
};

} // namespace ado
