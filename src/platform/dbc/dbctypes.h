#pragma once

#include <QtGlobal>

namespace dbc {

/// SQL type vocabulary of the driver layer. The ordinals travel in catalogue listings and on the
/// socket driver's wire, so the order is fixed.
enum class TSQLType : qint32 {
    stUnknown = 0,
    stBoolean = 1,
    stByte = 2,
    stShort = 3,
    stWord = 4,
    stSmall = 5,
    stLongWord = 6,
    stInteger = 7,
    stULong = 8,
    stLong = 9,
    stFloat = 10,
    stDouble = 11,
    stCurrency = 12,
    stBigDecimal = 13,
    stString = 14,
    stUnicodeString = 15,
    stBytes = 16,
    stGUID = 17,
    stDate = 18,
    stTime = 19,
    stTimestamp = 20,
    stArray = 21,
    stDataSet = 22,
    stAsciiStream = 23,
    stUnicodeStream = 24,
    stBinaryStream = 25,
};

enum class TTransactionIsolation { tiNone, tiReadUncommitted, tiReadCommitted, tiRepeatableRead, tiSerializable };

/// Code page of the texts the controls above the driver see.
enum class TControlsCodePage { cCP_UTF8 = 0, cCP_UTF16 = 1, cGET_ACP = 2 };

enum class TResultSetType { rtForwardOnly, rtScrollInsensitive, rtScrollSensitive };
enum class TResultSetConcurrency { rcReadOnly, rcUpdatable };

/// Update kind of a cached row; the ordinals travel on the socket driver's wire as 32-bit numbers (2 =
/// inserted). One byte, so a cached row stays small.
enum class TRowUpdateType : quint8 { utUnmodified = 0, utModified = 1, utInserted = 2, utDeleted = 3 };

enum class TColumnNullableType : qint32 { ntNoNulls = 0, ntNullable = 1, ntNullableUnknown = 2 };

/// Registered kind of a callable statement's parameter.
enum class TParamType : qint32 { pctUnknown = 0, pctIn = 1, pctOut = 2, pctInOut = 3, pctReturn = 4 };

enum class TLoggingCategory { lcConnect, lcDisconnect, lcTransaction, lcExecute, lcPrepStmt, lcFetch, lcOther };

/// Field types of the dataset layer's parameters, numbered as they travel on the socket driver's wire.
enum class TFieldType : qint32 {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
};

} // namespace dbc
