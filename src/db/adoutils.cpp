/*
 * Maps values between the platform's SQL types, its variants and ADO data types, and moves
 * parameter values onto an ADO command. RefreshParameters fills a command's parameter collection,
 * either from the provider's description of a text command or by ADO's own refresh. ADOSetInParam
 * then finds one parameter by its marker name or position and sets its direction, type, size and
 * value. ADOBindArrayParams writes array values row by row, running the command for every row but
 * the last. GetCurrentResultSet wraps an open recordset in a cached result set whose resolver is
 * built from the direct result set's metadata.
 */
#include "db/adoutils.h"

#include "db/adocachedresultset.h"
#include "db/adodriver.h"
#include "db/adoresultset.h"
#include "platform/ado/ado.h"
#include "platform/ado/provider.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractstatement.h"
#include "platform/dbc/clientvariantmanager.h"
#include "platform/dbc/consettings.h"
#include "platform/dbc/dbcutils.h"
#include "platform/dbc/ezsqlexception.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {

using dbc::TSQLType;
using dbc::TVariantType;

// decodeBytes reads bytes as UTF-16 only for this code page; every other client code page is read
// as UTF-8.
constexpr int kUtf16CodePage = 1200;
/// OLE strings are UTF-16: ADO sizes text parameters in bytes.
constexpr qint64 kBytesPerWideChar = 2;
/// "{8-4-4-4-12}" with braces.
constexpr qint64 kGuidTextLength = 38;
/// The platform's own string variant type, which ADO takes as adVarChar.
constexpr int kPlatformStringVarType = 256;

// The three blob-backed kinds, whose values ADOSetInParam unpacks into plain text or bytes before
// binding.
bool isStreamType(TSQLType t)
{
    return t == TSQLType::stAsciiStream || t == TSQLType::stUnicodeStream || t == TSQLType::stBinaryStream;
}

/// Text of bytes in a code page: UTF-16 for 1200, UTF-8 (the raw text of this platform) otherwise.
QString decodeBytes(const QByteArray &bytes, int codePage)
{
    // The length is bytes / 2 UTF-16 code units, so 6 bytes give 3 units.
    if (codePage == kUtf16CodePage) {
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    }
    return QString::fromUtf8(bytes);
}

// The client code page configured on the connection's settings, which is used to decode non-CLOB
// text blobs.
int clientCodePage(const dbc::TAbstractConnection &connection)
{
    return connection.GetConSettings()->ClientCodePage.CP;
}

// `index` is 1-based while the marker names are 0-based, so index 1 looks for ":DBC_ADO_Param_0".
// If no parameter has that exact name, position index - 1 is used instead.
ado::Parameter &parameterFor(ado::Command &command, int index)
{
    const QString name = u":DBC_ADO_Param_"_s + QString::number(index - 1);
    ado::Parameters &params = command.parameters();
    for (int i = 0; i < params.count(); ++i) {
        // Letter case counts: the markers are ours, the lookup of ADO would ignore it.
        if (params.item(i).name() == name)
            return params.item(i);
    }
    // This is reached when the collection was built without marker names, for example by the
    // provider's own refresh.
    return params.item(index - 1);
}

/// The Unicode text of a text-kind variant of an array; other kinds are not text.
QString arrayText(const dbc::Variant &v)
{
    // Only the two text kinds are accepted; each array cell must already be text.
    switch (v.type()) {
    case TVariantType::vtString: return QString::fromUtf8(v.bytes());
    case TVariantType::vtUnicodeString: return v.unicodeString();
    default: throw dbc::EZSQLException(u"Unsupported String Variant"_s);
    }
}

// A row is Null when its indicator, read according to NullIndicatorType, is set. For numbers that
// means non-zero, and NaN also counts, so 0 means a value and 1 or NaN means Null. For strings it
// is the text read as a boolean.
bool rowIsNull(const dbc::TParamArray &array, size_t row, const dbc::TVariantManager &vm)
{
    // Without indicators every row carries a value; reading the missing list as "all Null" would
    // silently write Null everywhere.
    if (array.NullIndicators.empty())
        return false;
    // `row` is assumed to be inside the indicator list whenever that list is non-empty; the caller
    // only checks it against Values.
    const dbc::Variant &ind = array.NullIndicators[row];
    switch (array.NullIndicatorType) {
    case TSQLType::stBoolean: return vm.GetAsBoolean(ind);
    case TSQLType::stByte:
    case TSQLType::stShort:
    case TSQLType::stWord:
    case TSQLType::stSmall:
    case TSQLType::stLongWord:
    case TSQLType::stInteger:
    case TSQLType::stULong:
    case TSQLType::stLong: return vm.GetAsInteger(ind) != 0;
    case TSQLType::stFloat:
    case TSQLType::stDouble:
    case TSQLType::stBigDecimal:
    case TSQLType::stDate:
    case TSQLType::stTime:
    case TSQLType::stTimestamp: {
        const double d = vm.GetAsDouble(ind);
        return std::isnan(d) || d != 0;
    }
    case TSQLType::stCurrency: return vm.GetAsCurrency(ind).raw() != 0;
    case TSQLType::stString:
    case TSQLType::stUnicodeString:
        if (ind.isNull())
            return true;
        if (!ind.isText())
            throw dbc::DbError(u"Unsupported String Variant"_s);
        return dbc::utils::StrToBoolEx(arrayText(ind));
    // Null or zero-length bytes count as a Null row.
    case TSQLType::stBytes: return ind.isNull() || vm.GetAsBytes(ind).isEmpty();
    case TSQLType::stGUID: return true;
    case TSQLType::stAsciiStream:
    case TSQLType::stUnicodeStream:
    // For stream indicators, the indicator holding a blob means the row has a value.
    case TSQLType::stBinaryStream: return !ind.isBlob();
    default: throw dbc::EZSQLException(u"Unsupported parameter type"_s);
    }
}

// Writes one row of one array onto its parameter. The caller has already set the type from
// ConvertSqlTypeToAdo, and only GUID overrides it here. Integer kinds are narrowed with plain
// casts to the width of their OLE type.
void setArrayValue(ado::Parameter &param, const dbc::TParamArray &array, size_t row,
                   const dbc::TAbstractConnection &connection)
{
    const dbc::Variant &v = array.Values[row];
    const dbc::TVariantManager &vm = *connection.GetClientVariantManager();
    switch (array.ArrayType) {
    case TSQLType::stBoolean: param.setValue(OleVariant::fromBool(vm.GetAsBoolean(v))); return;
    case TSQLType::stByte: param.setValue(OleVariant::fromUI1(quint8(vm.GetAsInteger(v)))); return;
    case TSQLType::stShort: param.setValue(OleVariant::fromI1(qint8(vm.GetAsInteger(v)))); return;
    case TSQLType::stWord: param.setValue(OleVariant::fromUI2(quint16(vm.GetAsInteger(v)))); return;
    case TSQLType::stSmall: param.setValue(OleVariant::fromI2(qint16(vm.GetAsInteger(v)))); return;
    case TSQLType::stLongWord: param.setValue(OleVariant::fromUI4(quint32(vm.GetAsInteger(v)))); return;
    case TSQLType::stInteger: param.setValue(OleVariant::fromI4(qint32(vm.GetAsInteger(v)))); return;
    case TSQLType::stULong: param.setValue(OleVariant::fromUI8(vm.GetAsUInteger(v))); return;
    case TSQLType::stLong: param.setValue(OleVariant::fromI8(vm.GetAsInteger(v))); return;
    case TSQLType::stFloat: param.setValue(OleVariant::fromR4(float(vm.GetAsDouble(v)))); return;
    case TSQLType::stDouble: param.setValue(OleVariant::fromR8(vm.GetAsDouble(v))); return;
    case TSQLType::stCurrency: param.setValue(OleVariant::fromCurrency(vm.GetAsCurrency(v))); return;
    // Big decimals go as doubles, which matches the adDouble that ConvertSqlTypeToAdo gives
    // stBigDecimal.
    case TSQLType::stBigDecimal: param.setValue(OleVariant::fromR8(vm.GetAsBigDecimal(v))); return;
    case TSQLType::stString:
    case TSQLType::stUnicodeString: {
        const QString text = arrayText(v);
        // Precision only grows across rows, so it ends as the longest text bound so far. The size
        // tracks the current row: "abc" gives 6 bytes, and empty text gives the minimum of 1.
        param.setPrecision(std::max(int(text.size()), param.precision()));
        param.setSize(std::max<qint64>(kBytesPerWideChar * text.size(), 1));
        param.setValue(OleVariant::fromString(text));
        return;
    }
    case TSQLType::stBytes: {
        const QByteArray bytes = vm.GetAsBytes(v);
        // Binary sizes are in bytes, with no wide-character factor.
        param.setSize(bytes.size());
        param.setValue(OleVariant::fromBytes(bytes));
        return;
    }
    case TSQLType::stGUID:
        // The GUID travels as its braced text, 38 characters long.
        param.setType(ado::adGUID);
        param.setSize(kGuidTextLength);
        param.setValue(OleVariant::fromString(dbc::utils::GUIDToStr(vm.GetAsGUID(v))));
        return;
    case TSQLType::stDate:
    case TSQLType::stTime:
    case TSQLType::stTimestamp: param.setValue(OleVariant::fromDate(vm.GetAsDateTime(v))); return;
    case TSQLType::stAsciiStream:
    case TSQLType::stUnicodeStream: {
        // A missing or empty blob binds Null rather than an empty string or byte array.
        const dbc::IBlobPtr blob = v.isBlob() ? v.blob() : nullptr;
        if (!blob || blob->IsEmpty()) {
            param.setValue(OleVariant::null());
            return;
        }
        // CLOBs already hold Unicode. Other text blobs are raw bytes in the client code page.
        const QString text = blob->IsClob() ? blob->GetUnicodeString()
                                            : decodeBytes(blob->GetBytes(), clientCodePage(connection));
        param.setSize(std::max<qint64>(kBytesPerWideChar * text.size(), 1));
        param.setValue(OleVariant::fromString(text));
        return;
    }
    case TSQLType::stBinaryStream: {
        const dbc::IBlobPtr blob = v.isBlob() ? v.blob() : nullptr;
        if (!blob || blob->IsEmpty()) {
            param.setValue(OleVariant::null());
            return;
        }
        const QByteArray bytes = blob->GetBytes();
        param.setSize(bytes.size());
        param.setValue(OleVariant::fromBytes(bytes));
        return;
    }
    default: throw dbc::EZSQLException(QString::number(int(array.ArrayType)) + u" Unsupported parameter type"_s);
    }
}

ado::DataType providerTypeForAdo(ado::DataType type)
{
    // The provider describes narrow types; ADO parameters take the variable-length wide forms.
    switch (type) {
    case ado::adBinary: return ado::adVarBinary;
    case ado::adChar: return ado::adVarChar;
    case ado::adWChar: return ado::adVarWChar;
    default: return type;
    }
}

} // namespace

// Unmapped ADO types give stUnknown. All text-like and variant-like ADO types collapse to
// stString, and all long text types collapse to stAsciiStream.
dbc::TSQLType ConvertAdoToSqlType(int adoType, const dbc::TConSettings *settings)
{
    TSQLType result = TSQLType::stUnknown;
    switch (adoType) {
    case ado::adEmpty:
    case ado::adBSTR:
    case ado::adVariant:
    case ado::adChar:
    case ado::adWChar:
    case ado::adUserDefined:
    case ado::adChapter:
    case ado::adPropVariant:
    case ado::adVarChar:
    case ado::adVarWChar:
    case ado::adArray: result = TSQLType::stString; break;
    case ado::adSmallInt: result = TSQLType::stSmall; break;
    case ado::adInteger:
    case ado::adError: result = TSQLType::stInteger; break;
    case ado::adSingle: result = TSQLType::stFloat; break;
    case ado::adDouble: result = TSQLType::stDouble; break;
    case ado::adCurrency: result = TSQLType::stCurrency; break;
    // Only Jet's adDate widens to a timestamp; other providers keep stDate.
    case ado::adDate:
        // Jet's date/time columns carry the time of day.
        result = ProviderKindOf(settings) == kProviderJet ? TSQLType::stTimestamp : TSQLType::stDate;
        break;
    case ado::adBoolean: result = TSQLType::stBoolean; break;
    case ado::adDecimal:
    case ado::adNumeric:
    case ado::adVarNumeric: result = TSQLType::stBigDecimal; break;
    case ado::adTinyInt: result = TSQLType::stShort; break;
    case ado::adUnsignedTinyInt: result = TSQLType::stByte; break;
    case ado::adUnsignedSmallInt: result = TSQLType::stWord; break;
    case ado::adUnsignedInt: result = TSQLType::stLongWord; break;
    case ado::adBigInt: result = TSQLType::stLong; break;
    case ado::adUnsignedBigInt: result = TSQLType::stULong; break;
    case ado::adFileTime:
    case ado::adDBTimeStamp: result = TSQLType::stTimestamp; break;
    case ado::adGUID: result = TSQLType::stGUID; break;
    case ado::adBinary:
    case ado::adVarBinary: result = TSQLType::stBytes; break;
    case ado::adDBDate: result = TSQLType::stDate; break;
    case ado::adDBTime: result = TSQLType::stTime; break;
    case ado::adLongVarChar:
    case ado::adLongVarWChar: result = TSQLType::stAsciiStream; break;
    case ado::adLongVarBinary: result = TSQLType::stBinaryStream; break;
    default: break;
    }
    // A UTF-16 controls code page turns the narrow text kinds into their Unicode forms. With null
    // settings no widening happens.
    if (settings && settings->CPType == dbc::TControlsCodePage::cCP_UTF16) {
        if (result == TSQLType::stString)
            result = TSQLType::stUnicodeString;
        else if (result == TSQLType::stAsciiStream)
            result = TSQLType::stUnicodeStream;
    }
    return result;
}

dbc::TSQLType ConvertAdoToSqlType(int adoType, const std::shared_ptr<dbc::TConSettings> &settings)
{
    return ConvertAdoToSqlType(adoType, settings.get());
}

// Text always maps to the wide ADO types because OLE strings are UTF-16. Every date and time kind
// maps to adDate. Kinds with no scalar form map to adEmpty.
ado::DataType ConvertSqlTypeToAdo(dbc::TSQLType type)
{
    switch (type) {
    case TSQLType::stBoolean: return ado::adBoolean;
    case TSQLType::stByte: return ado::adUnsignedTinyInt;
    case TSQLType::stShort: return ado::adTinyInt;
    case TSQLType::stWord: return ado::adUnsignedSmallInt;
    case TSQLType::stSmall: return ado::adSmallInt;
    case TSQLType::stLongWord: return ado::adUnsignedInt;
    case TSQLType::stInteger: return ado::adInteger;
    case TSQLType::stULong: return ado::adUnsignedBigInt;
    case TSQLType::stLong: return ado::adBigInt;
    case TSQLType::stFloat: return ado::adSingle;
    case TSQLType::stDouble:
    case TSQLType::stBigDecimal: return ado::adDouble;
    case TSQLType::stCurrency: return ado::adCurrency;
    case TSQLType::stString:
    case TSQLType::stUnicodeString: return ado::adVarWChar;
    case TSQLType::stBytes: return ado::adVarBinary;
    case TSQLType::stGUID: return ado::adGUID;
    case TSQLType::stDate:
    case TSQLType::stTime:
    case TSQLType::stTimestamp: return ado::adDate;
    case TSQLType::stAsciiStream:
    case TSQLType::stUnicodeStream: return ado::adLongVarWChar;
    case TSQLType::stBinaryStream: return ado::adLongVarBinary;
    case TSQLType::stUnknown:
    case TSQLType::stArray:
    case TSQLType::stDataSet: break;
    }
    return ado::adEmpty;
}

ado::DataType ConvertVariantTypeToAdo(int varType)
{
    // Masking keeps the base variant type. The array flag is tested on the unmasked value, so a
    // byte array maps to adLongVarBinary while a single byte maps to adUnsignedTinyInt.
    const int base = varType & 0xFFF;
    switch (base) {
    case vtEmpty: return ado::adEmpty;
    case vtNull:
    case kPlatformStringVarType: return ado::adVarChar;
    case vtI2:
    case vtI4:
    case vtR4:
    case vtR8:
    case vtCy:
    case vtDate:
    case 9:
    case vtError:
    case vtBool:
    case vtVariant:
    // These variant codes are passed on as the ADO type with the same number.
    case 13: return ado::DataType(base);
    case vtBstr: return ado::adVarWChar;
    case vtUI1: return (varType & vtArray) ? ado::adLongVarBinary : ado::adUnsignedTinyInt;
    case 72: return ado::adWChar;
    default: return ado::adEmpty;
    }
}

int ConvertOleDBToAdoSchema(const QUuid &guid)
{
    return ado::schemaFromGuid(guid);
}

// Leading characters with codes up to 32 are skipped, then only the next six characters are
// compared without regard to case. "  select *" and "SELECTED" both match, while "(SELECT" or a
// leading comment does not. Text shorter than six characters never matches.
bool IsSelect(const QString &sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql[i].unicode() <= 32)
        ++i;
    return QStringView(sql).mid(i, 6).compare(u"SELECT", Qt::CaseInsensitive) == 0;
}

std::shared_ptr<dbc::TAbstractResultSet> GetCurrentResultSet(const std::shared_ptr<ado::Recordset> &recordset,
                                                             IAdoConnection &connection,
                                                             const std::shared_ptr<dbc::TAbstractStatement> &statement,
                                                             const QString &sql,
                                                             const std::shared_ptr<dbc::TConSettings> &settings)
{
    // A missing or closed recordset, as left by a statement that returns no rows, gives no result
    // set.
    if (!recordset || (recordset->state() & ado::adStateOpen) == 0)
        return nullptr;
    // The direct result set is built first because the resolver needs its metadata.
    auto forward = std::make_shared<TAdoResultSet>(statement, sql, recordset, settings);
    auto resolver = std::make_shared<TAdoCachedResolver>(connection.GetAdoConnection(), statement,
                                                         forward->GetMetadata());
    return std::make_shared<TADOCachedResultSet>(forward, sql, resolver, settings);
}

// `index` is 1-based, as in parameterFor. Stream blobs are first turned into plain bytes or text,
// and the direction is set on every path.
void ADOSetInParam(ado::Command &command, dbc::TAbstractConnection &connection, int /*paramCount*/, int index,
                   dbc::TSQLType sqlType, const dbc::Variant &value, int direction)
{
    ado::Parameter &param = parameterFor(command, index);

    dbc::Variant v = value;
    TSQLType t = sqlType;
    // An empty blob binds Null. Binary streams become bytes. CLOBs become Unicode text. Other text
    // blobs are decoded with the client code page, and ASCII streams are then stored back as UTF-8
    // strings.
    if (v.isBlob() && isStreamType(t)) {
        const dbc::IBlobPtr blob = v.blob();
        if (blob->IsEmpty()) {
            v = dbc::Variant();
        } else if (t == TSQLType::stBinaryStream) {
            v = dbc::Variant::fromBytes(blob->GetBytes());
            t = TSQLType::stBytes;
        } else if (blob->IsClob()) {
            v = dbc::Variant::fromUnicodeString(blob->GetUnicodeString());
            t = TSQLType::stUnicodeString;
        } else if (t == TSQLType::stAsciiStream) {
            v = dbc::Variant::fromString(decodeBytes(blob->GetBytes(), clientCodePage(connection)).toUtf8());
            t = TSQLType::stString;
        } else {
            v = dbc::Variant::fromUnicodeString(decodeBytes(blob->GetBytes(), clientCodePage(connection)));
            t = TSQLType::stUnicodeString;
        }
    }

    OleVariant ole;
    qsizetype convertedChars = 0;
    switch (v.type()) {
    case TVariantType::vtNull: ole = OleVariant::null(); break;
    case TVariantType::vtBoolean: ole = OleVariant::fromBool(v.boolean()); break;
    // Integers return early as 64-bit values, skipping the size and type logic below.
    case TVariantType::vtInteger:
        param.setDirection(direction);
        param.setType(ado::adBigInt);
        param.setValue(OleVariant::fromI8(v.integer()));
        return;
    case TVariantType::vtUInteger:
        param.setDirection(direction);
        param.setType(ado::adUnsignedBigInt);
        param.setValue(OleVariant::fromUI8(v.uinteger()));
        return;
    case TVariantType::vtDouble:
    case TVariantType::vtBigDecimal: ole = OleVariant::fromR8(v.real()); break;
    case TVariantType::vtCurrency:
        // Money stays fixed point all the way to the provider.
        ole = OleVariant::fromCurrency(v.currency());
        break;
    case TVariantType::vtBytes: ole = OleVariant::fromBytes(v.bytes()); break;
    case TVariantType::vtString:
    case TVariantType::vtUnicodeString:
    // Strings and GUIDs go as Unicode text. The character count feeds the size, and `t` becomes
    // stString so the size rule below applies to GUIDs too.
    case TVariantType::vtGUID: {
        const QString text = connection.GetClientVariantManager()->GetAsUnicodeString(v);
        convertedChars = text.size();
        ole = OleVariant::fromString(text);
        t = TSQLType::stString;
        break;
    }
    case TVariantType::vtDateTime: ole = OleVariant::fromDate(v.real()); break;
    case TVariantType::vtInterface:
    case TVariantType::vtPointer: break;
    }

    qint64 size = 0;
    if (t == TSQLType::stString || t == TSQLType::stUnicodeString) {
        // The size is in bytes of UTF-16: 5 characters give 10, and empty text gives 1.
        size = std::max<qint64>(kBytesPerWideChar * convertedChars, 1);
    } else if (t == TSQLType::stBytes) {
        // Zero-length bytes are bound as Null.
        size = ole.isBytes() ? ole.bytesValue().size() : 0;
        if (size == 0)
            ole = OleVariant::null();
    }

    // The declared stBytes and Null values take their type from the SQL kind. Everything else
    // takes it from the OLE variant, so a string maps to adVarWChar.
    const ado::DataType adoType = ole.isNull() || sqlType == TSQLType::stBytes ? ConvertSqlTypeToAdo(t)
                                                                               : ConvertVariantTypeToAdo(ole.type());
    param.setDirection(direction);
    // Type and size are set only for non-Null values. A Null keeps whatever type and size the
    // parameter already had, for example from RefreshParameters.
    if (!ole.isNull()) {
        param.setType(adoType);
        param.setSize(size);
    }
    param.setValue(std::move(ole));
}

// Array j is bound to parameter j by position, not by marker name. Rows shorter than `arrayCount`,
// or rows flagged Null, bind Null. The return value counts only rows reported by the executions
// done here.
int ADOBindArrayParams(ado::Command &command, dbc::TAbstractConnection &connection,
                       const dbc::TConSettings & /*settings*/, const std::vector<dbc::TParamArray> &arrays,
                       int direction, int arrayCount)
{
    const dbc::TVariantManager &vm = *connection.GetClientVariantManager();
    int total = 0;
    for (int r = 0; r < arrayCount; ++r) {
        const size_t row = size_t(r);
        for (size_t j = 0; j < arrays.size(); ++j) {
            ado::Parameter &param = command.parameters().item(int(j));
            param.setDirection(direction);
            const dbc::TParamArray &array = arrays[j];
            if (array.Values.size() <= row || rowIsNull(array, row, vm)) {
                param.setValue(OleVariant::null());
                continue;
            }
            param.setType(ConvertSqlTypeToAdo(array.ArrayType));
            setArrayValue(param, array, row, connection);
        }
        // The last row is left bound and not executed, so the caller runs it. With arrayCount 3,
        // rows 0 and 1 execute here and row 2 stays on the command. With arrayCount 0 nothing is
        // bound and 0 is returned.
        if (r < arrayCount - 1) {
            qint64 rows = 0;
            command.execute(&rows, OleVariant::missing(), ado::adExecuteNoRecords);
            // A negative or unknown row count is not added to the total.
            if (rows > 0)
                total += int(rows);
        }
    }
    return total;
}

void RefreshParameters(ado::Command &command, const TDirectionTypes *directions)
{
    // Caller directions override by position. Parameters past the end of the list, or all
    // parameters when the list is null, keep their own direction.
    const auto directionAt = [directions](size_t i, int own) {
        return directions && i < directions->size() ? (*directions)[i] : own;
    };

    // For text commands the collection is rebuilt from scratch. Unnamed parameters become
    // "Param1", "Param2" and so on.
    if (command.commandType() == ado::adCmdText) {
        // The provider's own error (a text it cannot parse) is the one worth showing, so it propagates.
        const std::vector<ado::ParamInfo> infos = command.providerParameterInfo();
        ado::Parameters &params = command.parameters();
        params.clear();
        for (size_t i = 0; i < infos.size(); ++i) {
            const ado::ParamInfo &info = infos[i];
            const QString name = info.name.isEmpty() ? u"Param"_s + QString::number(i + 1) : info.name;
            // The low four flag bits carry the direction, and 0 is read as input. The remaining
            // bits become the parameter's attributes.
            const int flagsDirection = int(info.flags & 0xF);
            const int direction = directionAt(i, flagsDirection == 0 ? int(ado::adParamInput) : flagsDirection);
            auto p = command.createParameter(name, providerTypeForAdo(info.type), direction, info.size);
            p->setPrecision(info.precision);
            p->setNumericScale(info.numericScale);
            p->setAttributes(info.flags & ~quint32(0xF));
            params.append(std::move(p));
        }
        return;
    }

    // Other command types use ADO's refresh, and only the directions are then adjusted.
    try {
        ado::Parameters &params = command.parameters();
        params.refresh();
        for (int i = 0; i < params.count(); ++i) {
            ado::Parameter &p = params.item(i);
            p.setDirection(directionAt(size_t(i), p.direction()));
        }
    } catch (const dbc::DbError &) {
        // A provider that cannot describe the procedure leaves the parameters to the caller's binding.
    }
}

} // namespace db
