/*
 * Presents an open ADO recordset as a dbc result set. Open builds the column metadata from the
 * recordset's fields, Next and MoveAbsolute move the recordset's cursor, and each typed getter
 * reads the current row's field through readCell and converts it with a shared per-kind helper
 * (textOfCell, integerOfCell, floatOfCell and the others). GetValue and GetStoredCell call the
 * same helpers, so a value converts alike on every path. GetStoredIntegers and GetStoredCell read
 * the rows the recordset keeps by index, with no cursor move, and take a kept cell straight from
 * its view when its form, column kind and SQL type match. Every cursor getter sets the
 * last-was-null flag from whether the cell is Empty or Null; after Close, the getters throw.
 */
#include "db/adoresultset.h"

#include "db/adocell.h"
#include "db/adodriver.h"
#include "db/adoutils.h"
#include "platform/ado/ado.h"
#include "platform/base/oledate.h"
#include "platform/base/utf8text.h"
#include "platform/dbc/abstractblob.h"
#include "platform/dbc/consettings.h"
#include "platform/dbc/dbcutils.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/variantmanager.h"

#include <QDateTime>
#include <QUuid>

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace db {

using namespace adocell;

TAdoResultSet::TAdoResultSet(const std::shared_ptr<dbc::TAbstractStatement> &statement, const QString &sql,
                             std::shared_ptr<ado::Recordset> recordset, std::shared_ptr<dbc::TConSettings> settings)
    : TAbstractResultSet(statement, sql, std::move(settings)), m_recordset(std::move(recordset))
{
    // Open runs inside the constructor, so a null or closed recordset makes construction throw.
    Open();
}

TAdoResultSet::~TAdoResultSet() = default;

void TAdoResultSet::Open()
{
    if (!m_recordset || m_recordset->state() == ado::adStateClosed)
        throw dbc::EZSQLException(u"Cannot retrieve Resultset data"_s);

    // The column list is cleared and rebuilt with one entry per field, in field order; every
    // getter reaches its entry as column - 1.
    auto &columns = ColumnsInfo();
    columns.clear();
    const ado::Fields &fields = m_recordset->fields();
    const int count = fields.count();
    // ISAUTOINCREMENT is probed on field 0 only: when the first field lacks it, no column is
    // marked auto-increment, even if later fields carry the property.
    const bool hasAutoIncrement = count > 0 && fields.item(0).properties().find(u"ISAUTOINCREMENT"_s) != nullptr;
    // The width scales only stString sizes: a defined size of 10 with a CharWidth of 3 gives
    // Precision 30.
    const int charWidth = GetConSettings()->ClientCodePage.CharWidth;

    for (int i = 0; i < count; ++i) {
        const ado::Field &field = fields.item(i);
        const int adoType = field.type();
        dbc::TColumnInfo info;
        info.ColumnLabel = field.name();
        info.ColumnName = info.ColumnLabel;
        info.ColumnType = ConvertAdoToSqlType(adoType, GetConSettings());

        qint64 size = field.definedSize();
        // A GUID's text form with braces and hyphens is 38 characters long; other types use the
        // defined size cut to 32 bits.
        info.ColumnDisplaySize = adoType == ado::adGUID ? 38 : qint32(size);
        if (info.ColumnType == dbc::TSQLType::stBoolean)
            info.DefaultValue = u"FALSE"_s;
        else if (info.ColumnType == dbc::TSQLType::stString)
            size *= charWidth;
        // A negative size, whether the provider's or the product after scaling, becomes Precision
        // 0.
        info.Precision = size < 0 ? 0 : qint32(size);
        info.Currency = adoType == ado::adCurrency;
        info.Signed = adoType == ado::adSmallInt || adoType == ado::adInteger || adoType == ado::adSingle
                      || adoType == ado::adDouble || adoType == ado::adCurrency || adoType == ado::adDecimal
                      || adoType == ado::adTinyInt || adoType == ado::adBigInt || adoType == ado::adNumeric;

        const ado::Properties &props = field.properties();
        if (hasAutoIncrement) {
            if (const ado::Property *p = props.find(u"ISAUTOINCREMENT"_s))
                info.AutoIncrement = !p->value.isEmptyOrNull() && p->value.toBool();
        }
        // A column counts as writable when the provider flags it as write or as write-unknown.
        const quint32 flags = m_recordset->columnFlags(i);
        const bool write = (flags & (ado::dbColumnFlagWrite | ado::dbColumnFlagWriteUnknown)) != 0;
        const ado::Property *base = props.find(u"BASECOLUMNNAME"_s);
        // A computed column has no base column.
        const bool hasBase = base && !base->value.isEmptyOrNull();
        // A computed column with a write flag is neither Writable nor ReadOnly, because ReadOnly
        // below ignores the base column.
        info.Writable = write && hasBase && !info.AutoIncrement;
        // The provider knows the base table also in joins, where the result set metadata cannot tell.
        if (const ado::Property *table = props.find(u"BASETABLENAME"_s);
            hasBase && table && !table->value.isEmptyOrNull()) {
            info.TableName = table->value.toString();
            info.ColumnName = base->value.toString();
        }
        info.ReadOnly = !write || info.AutoIncrement;
        // Long columns are not searchable, and their text types become the matching stream types.
        info.Searchable = (flags & ado::dbColumnFlagIsLong) == 0;
        if (!info.Searchable) {
            if (info.ColumnType == dbc::TSQLType::stString)
                info.ColumnType = dbc::TSQLType::stAsciiStream;
            else if (info.ColumnType == dbc::TSQLType::stUnicodeString)
                info.ColumnType = dbc::TSQLType::stUnicodeStream;
        }
        columns.push_back(std::move(info));
    }
    // The first Next stays on the row the recordset already shows instead of skipping it.
    m_firstFetch = true;
    SetClosed(false);
}

bool TAdoResultSet::Next()
{
    // A recordset at both BOF and EOF is empty. With two rows, the first call stays on row 1 and
    // returns true, the second moves to row 2, the third moves to EOF and returns false; later
    // calls stay at EOF and return false.
    if (!m_recordset || (m_recordset->bof() && m_recordset->eof()))
        return false;
    if (m_recordset->bof())
        m_recordset->moveFirst();
    else if (!m_recordset->eof() && !m_firstFetch)
        m_recordset->moveNext();
    m_firstFetch = false;
    return !m_recordset->eof();
}

bool TAdoResultSet::MoveAbsolute(int row)
{
    // Row 1 and above count from the first record (row 3 gives move(2) from the first); row 0 and
    // below count from the last (row -1 gives move(0), the last row; row 0 asks for one past it).
    if (!m_recordset || (m_recordset->bof() && m_recordset->eof()))
        return false;
    // From BOF or EOF, the cursor is brought to the first row before the bookmark-relative move.
    if (m_recordset->eof() || m_recordset->bof())
        m_recordset->moveFirst();
    if (row >= 1)
        m_recordset->move(row - 1, ado::adBookmarkFirst);
    else
        m_recordset->move(row + 1, ado::adBookmarkLast);
    return !m_recordset->eof() && !m_recordset->bof();
}

int TAdoResultSet::GetRow() const
{
    if (!m_recordset)
        return -1;
    const qint64 position = m_recordset->absolutePosition();
    // ADO reports unknown, BOF and EOF positions as values below 1, and all of them map to -1.
    return position < 1 ? -1 : int(position);
}

void TAdoResultSet::Close()
{
    // The recordset is closed only if it is open, then released. Afterwards Next returns false and
    // the getters throw through recordsetOf.
    if (m_recordset) {
        if (m_recordset->state() != ado::adStateClosed)
            m_recordset->close();
        m_recordset.reset();
    }
    TAbstractResultSet::Close();
}

namespace {

// Reads column `column` (1-based); null when the value is Empty or Null.
std::optional<Cell> readCell(ado::Recordset &rs, int column)
{
    // The Cell keeps only a pointer to the field's value, so each getter converts it before
    // returning.
    const ado::Field &field = rs.fields().item(column - 1);
    const OleVariant &v = field.value();
    if (v.isEmptyOrNull())
        return std::nullopt;
    Cell cell;
    cell.value = &v;
    cell.kind = kindOf(field.type());
    // Only text and binary kinds record the field's actual size; the others leave it unset.
    if (isText(cell.kind) || cell.kind == Kind::Bin)
        cell.actualSize = field.actualSize();
    return cell;
}

ado::Recordset &recordsetOf(const std::shared_ptr<ado::Recordset> &rs)
{
    if (!rs)
        throw dbc::EZSQLException(u"Cannot retrieve Resultset data"_s);
    return *rs;
}

} // namespace

bool TAdoResultSet::IsNull(int column)
{
    // Unlike the getters, IsNull leaves the last-was-null flag untouched.
    return recordsetOf(m_recordset).fields().item(column - 1).value().isEmptyOrNull();
}

// Text of a value for the text getters; `narrow` trims adChar texts as the narrow getters do.
// Unset `ok` means the general conversion failed (the buffer getter then stays empty).
static QString textOfCell(const Cell &c, const dbc::TVariantManager &vm, bool narrow, bool &ok)
{
    // Integers print in decimal, floats through FloatToSQLStr and booleans as "True" or "False".
    // Fixed-length wide text is always right-trimmed, but adChar text only for the narrow getters,
    // and variable-length text is returned whole.
    ok = true;
    const OleVariant &v = *c.value;
    if (isInteger(c.kind))
        return QString::number(intPayload(c.kind, v));
    switch (c.kind) {
    case Kind::F32:
    case Kind::F64: return dbc::utils::FloatToSQLStr(realPayload(v));
    case Kind::Cur: {
        // Every '.' becomes the decimal separator, so "12.5" reads "12,5" when the separator is a
        // comma.
        QString s = Money::fromRaw(currencyPayload(v)).toString();
        return s.replace(u'.', DecimalSeparator());
    }
    case Kind::Bool: return boolPayload(v) ? u"True"_s : u"False"_s;
    case Kind::Guid: return v.isText() ? v.stringValue() : v.toString();
    case Kind::Chr: return narrow ? trimRight(c.text()) : c.text();
    case Kind::WChr: return trimRight(c.text());
    case Kind::VChr:
    case Kind::WTxt: return c.text();
    default: break;
    }
    try {
        return vm.GetAsUnicodeString(toDbcVariant(v));
    } catch (const dbc::DbError &) {
        ok = false;
        return {};
    }
}

QString TAdoResultSet::GetUnicodeString(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    if (!c)
        return {};
    bool ok = true;
    return textOfCell(*c, *GetVariantManager(), false, ok);
}

const QChar *TAdoResultSet::GetPWideChar(int column, qsizetype &length)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    // The length and the buffer are reset first, so a null cell gives length 0 and nullptr. The
    // returned pointer lies in m_wideBuffer and is only good until the next GetPWideChar call
    // clears it.
    length = 0;
    m_wideBuffer.clear();
    if (!c)
        return nullptr;
    bool ok = true;
    m_wideBuffer = textOfCell(*c, *GetVariantManager(), false, ok);
    length = m_wideBuffer.size();
    return m_wideBuffer.constData();
}

QByteArray TAdoResultSet::GetString(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    if (!c)
        return {};
    bool ok = true;
    // The narrow getters return the text as UTF-8; GetAnsiString and GetUTF8String return the same
    // bytes.
    return textOfCell(*c, *GetVariantManager(), true, ok).toUtf8();
}

QByteArray TAdoResultSet::GetAnsiString(int column)
{
    return GetString(column);
}

QByteArray TAdoResultSet::GetUTF8String(int column)
{
    return GetString(column);
}

QByteArray TAdoResultSet::GetRawByteString(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    if (!c)
        return {};
    bool ok = true;
    // This getter alone encodes through the local 8-bit codec.
    return textOfCell(*c, *GetVariantManager(), true, ok).toLocal8Bit();
}

static bool booleanOfCell(const Cell &c, int adoType, const dbc::TVariantManager &vm)
{
    const OleVariant &v = *c.value;
    // Numbers are true when nonzero, a GUID is always false, and fixed-length and adVarChar texts
    // go through textToBool with their own second argument.
    if (isInteger(c.kind))
        return intPayload(c.kind, v) != 0;
    switch (c.kind) {
    case Kind::Cur: return currencyPayload(v) != 0;
    case Kind::F32:
    case Kind::F64: return realPayload(v) != 0.0; // NaN != 0 too
    case Kind::Bool: return boolPayload(v);
    case Kind::Guid: return false;
    case Kind::Chr:
    case Kind::WChr: return textToBool(c.text(), true);
    case Kind::VChr: return textToBool(c.text(), false);
    default: break;
    }
    // Kinds not matched above whose ADO type is adVarWChar or adLongVarWChar are read as text;
    // anything else goes to the variant manager, and a failure gives false.
    if (adoType == ado::adVarWChar || adoType == ado::adLongVarWChar)
        return textToBool(c.text(), false);
    return guarded<bool>([&] { return vm.GetAsBoolean(toDbcVariant(v)); }, false);
}

bool TAdoResultSet::GetBoolean(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    if (!c)
        return false;
    // The field is looked up again to pass its raw ADO type, which booleanOfCell needs for its
    // text fallback.
    return booleanOfCell(*c, recordsetOf(m_recordset).fields().item(column - 1).type(), *GetVariantManager());
}

// The 64-bit integer behind the integer getters, before it is cut to the getter's width.
static qint64 integerOfCell(const Cell &c, const dbc::TVariantManager &vm, bool unsignedText)
{
    const OleVariant &v = *c.value;
    if (isInteger(c.kind))
        return intPayload(c.kind, v);
    switch (c.kind) {
    // True is -1, as in floatOfCell.
    case Kind::Bool: return boolPayload(v) ? -1 : 0;
    case Kind::F32:
    case Kind::F64: return truncateToInt64(realPayload(v));
    // Integer division truncates toward zero, so 12.75 gives 12 and -12.75 gives -12.
    case Kind::Cur: return currencyPayload(v) / Money::kScale;
    case Kind::Chr:
    case Kind::WChr:
    case Kind::VChr:
    case Kind::WTxt: {
        const QString text = c.kind == Kind::Chr || c.kind == Kind::WChr ? trimRight(c.text()) : c.text();
        // Unparsable text gives 0, with the flag still saying non-null.
        if (unsignedText)
            return qint64(parseUInt(text).value_or(0));
        return parseInt(text).value_or(0);
    }
    default: break;
    }
    // Failures converting to a dbc variant, or from it, give 0 rather than an exception.
    const dbc::Variant dv = guarded<dbc::Variant>([&] { return toDbcVariant(v); }, dbc::Variant());
    if (unsignedText)
        return guarded<qint64>([&] { return qint64(vm.GetAsUInteger(dv)); }, 0);
    return guarded<qint64>([&] { return vm.GetAsInteger(dv); }, 0);
}

quint64 TAdoResultSet::GetULong(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    // The signed result is reinterpreted, so -1 read from a signed integer column comes back as
    // 18446744073709551615.
    return c ? quint64(integerOfCell(*c, *GetVariantManager(), true)) : 0;
}

qint64 TAdoResultSet::GetLong(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    return c ? integerOfCell(*c, *GetVariantManager(), false) : 0;
}

static double floatOfCell(const Cell &c, const dbc::TVariantManager &vm, bool bigDecimal)
{
    const OleVariant &v = *c.value;
    if (isInteger(c.kind))
        return double(intPayload(c.kind, v));
    switch (c.kind) {
    case Kind::F32:
    case Kind::F64:
    // A Date cell returns its raw OLE date number.
    case Kind::Date: return realPayload(v);
    case Kind::Cur: return double(currencyPayload(v)) / double(Money::kScale);
    case Kind::Bool: return boolPayload(v) ? -1.0 : 0.0;
    case Kind::Chr:
    case Kind::WChr: return parseFloat(trimRight(c.text())).value_or(0.0);
    case Kind::VChr:
    case Kind::WTxt: return parseFloat(c.text()).value_or(0.0);
    default: break;
    }
    return guarded<double>(
        [&] {
            const dbc::Variant dv = toDbcVariant(v);
            // Only the fallback path tells apart the big-decimal and double getters.
            return bigDecimal ? vm.GetAsBigDecimal(dv) : vm.GetAsDouble(dv);
        },
        0.0);
}

// The value of a currency column (GetValue and the kept cells).
static Money currencyOfCell(const Cell &c, const dbc::TVariantManager &vm)
{
    // Currency goes through the double from floatOfCell (raw value divided by Money::kScale)
    // before it turns back into Money.
    return Money::fromDouble(floatOfCell(c, vm, true));
}

double TAdoResultSet::GetDouble(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    return c ? floatOfCell(*c, *GetVariantManager(), false) : 0.0;
}

double TAdoResultSet::GetBigDecimal(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    return c ? floatOfCell(*c, *GetVariantManager(), true) : 0.0;
}

QByteArray TAdoResultSet::GetBytes(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    if (!c)
        return {};
    // A GUID is parsed from its text into a QUuid and returned as bytes; binary cells return their
    // bytes; the rest go through the variant manager, and a failure gives an empty array.
    if (c->kind == Kind::Guid) {
        const QUuid guid(c->value->isText() ? c->value->stringValue() : c->value->toString());
        return dbc::utils::GUIDToBytes(guid);
    }
    if (c->kind == Kind::Bin)
        return c->bytes();
    return guarded<QByteArray>([&] { return GetVariantManager()->GetAsBytes(toDbcVariant(*c->value)); }, {});
}

static double dateOfCell(const Cell &c, const dbc::TVariantManager &vm)
{
    // A failed conversion gives 0.0, not a null.
    return guarded<double>([&] { return vm.GetAsDateTime(toDbcVariant(*c.value)); }, 0.0);
}

double TAdoResultSet::GetDate(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    return c ? dateOfCell(*c, *GetVariantManager()) : 0.0;
}

static double timestampOfCell(const Cell &c, const dbc::TVariantManager &vm, const dbc::TConSettings &settings)
{
    // A text timestamp is parsed with the connection's TimestampReadFormat; text that does not
    // parse gives 0.0 while the flag says non-null.
    if (c.value->isText()) {
        const QDateTime dt = QDateTime::fromString(c.value->stringValue(), settings.TimestampReadFormat);
        return dt.isValid() ? oledate::fromDateTime(dt) : 0.0;
    }
    return guarded<double>([&] { return vm.GetAsDateTime(toDbcVariant(*c.value)); }, 0.0);
}

double TAdoResultSet::GetTimestamp(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    return c ? timestampOfCell(*c, *GetVariantManager(), *GetConSettings()) : 0.0;
}

static dbc::IBlobPtr blobOfCell(const Cell &c)
{
    // GUIDs and texts become character LOBs, with fixed-length texts right-trimmed, and binary
    // becomes a binary LOB. Other kinds give null, so GetBlob can return null with the
    // last-was-null flag false.
    switch (c.kind) {
    case Kind::Guid:
        return std::make_shared<dbc::TAbstractCLob>(c.value->isText() ? c.value->stringValue() : c.value->toString());
    case Kind::Chr:
    case Kind::WChr: return std::make_shared<dbc::TAbstractCLob>(trimRight(c.text()));
    case Kind::VChr:
    case Kind::WTxt: return std::make_shared<dbc::TAbstractCLob>(c.text());
    case Kind::Bin: return std::make_shared<dbc::TAbstractBlob>(c.bytes());
    default: return nullptr;
    }
}

dbc::IBlobPtr TAdoResultSet::GetBlob(int column)
{
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    return c ? blobOfCell(*c) : nullptr;
}

dbc::Variant TAdoResultSet::GetValue(int column)
{
    // One read of the cell for the column types a Jet result has; the same conversions as the getters the
    // base would call after its own Null check.
    using ST = dbc::TSQLType;
    // The range is checked here because the column list is indexed before any cell read.
    if (column < 1 || column > GetColumnCount())
        throw dbc::EZSQLException(u"Column index out of range: "_s + QString::number(column));
    const ST type = GetColumnsInfo()[size_t(column - 1)].ColumnType;
    switch (type) {
    case ST::stSmall:
    case ST::stInteger:
    case ST::stLong:
    case ST::stFloat:
    case ST::stDouble:
    case ST::stCurrency:
    case ST::stString:
    case ST::stUnicodeString:
    case ST::stTimestamp:
    case ST::stAsciiStream:
    case ST::stUnicodeStream:
    case ST::stBinaryStream: break;
    // Every other SQL type takes the base class's path, with its own Null check.
    default: return TAbstractResultSet::GetValue(column);
    }
    const auto c = readCell(recordsetOf(m_recordset), column);
    SetLastWasNull(!c);
    if (!c)
        return {};
    const dbc::TVariantManager &vm = *GetVariantManager();
    bool ok = true;
    switch (type) {
    case ST::stSmall: return dbc::Variant::fromInt(qint16(integerOfCell(*c, vm, false)));
    case ST::stInteger: return dbc::Variant::fromInt(qint32(integerOfCell(*c, vm, false)));
    case ST::stLong: return dbc::Variant::fromInt(integerOfCell(*c, vm, false));
    // stFloat rounds through float, so 0.1 comes back as 0.10000000149011612.
    case ST::stFloat: return dbc::Variant::fromDouble(double(float(floatOfCell(*c, vm, false))));
    case ST::stDouble: return dbc::Variant::fromDouble(floatOfCell(*c, vm, false));
    case ST::stCurrency: return dbc::Variant::fromCurrency(currencyOfCell(*c, vm));
    case ST::stString: return dbc::Variant::fromString(textOfCell(*c, vm, true, ok).toUtf8());
    case ST::stUnicodeString: return dbc::Variant::fromUnicodeString(textOfCell(*c, vm, false, ok));
    case ST::stTimestamp: return dbc::Variant::fromDateTime(timestampOfCell(*c, vm, *GetConSettings()));
    default: break;
    }
    // Only the stream types reach this point; a kind with no LOB form gives an empty variant.
    if (auto blob = blobOfCell(*c))
        return dbc::Variant::fromBlob(std::move(blob));
    return {};
}

int TAdoResultSet::GetStoredRowCount() const
{
    // A missing or closed recordset reports -1 stored rows.
    return m_recordset && m_recordset->state() != ado::adStateClosed ? int(m_recordset->recordCount()) : -1;
}

bool TAdoResultSet::ReadMoreStoredRows(int count)
{
    // With no recordset, or a closed one, this returns false without calling readMore.
    return m_recordset && m_recordset->state() != ado::adStateClosed && m_recordset->readMore(count);
}

bool TAdoResultSet::GetStoredIntegers(int column, std::vector<std::optional<qint64>> &out) const
{
    using ST = dbc::TSQLType;
    // Fills out with one entry per stored row in stored order, where Empty and Null rows stay
    // nullopt. It returns false when the column's kind or SQL type is not an integer; once out is
    // assigned, a bad cell returns false with out only partly filled.
    if (!m_recordset || m_recordset->state() == ado::adStateClosed || column < 1 || column > GetColumnCount())
        return false;
    const ado::Rowset &rows = *m_recordset->rowset();
    const Kind columnKind = kindOf(rows.columns[size_t(column - 1)].type);
    const ST type = GetColumnsInfo()[size_t(column - 1)].ColumnType;
    if (!isInteger(columnKind) || (type != ST::stSmall && type != ST::stInteger && type != ST::stLong))
        return false;
    using Form = ado::Rowset::CellView::Form;
    const qint64 count = m_recordset->recordCount();
    out.assign(size_t(count), std::nullopt);
    for (qint64 row = 0; row < count; ++row) {
        const ado::Rowset::CellView view = rows.view(m_recordset->storedRow(row), column - 1);
        if (view.form == Form::Empty || view.form == Form::Null)
            continue;
        // Only an 8-byte integer, or a 4-byte one whose value fits 32 bits, is accepted; any other
        // form fails the whole column.
        if (view.form != Form::Int || !(view.type == vtI8 || (view.type == vtI4 && view.i == qint32(view.i))))
            return false;
        // atKindWidth and atSqlWidth apply the same pair GetStoredCell uses, so both paths give
        // equal integers.
        out[size_t(row)] = atSqlWidth(type, atKindWidth(columnKind, view.i));
    }
    return true;
}

dbc::TStoredCell TAdoResultSet::GetStoredCell(int row, int column, dbc::TTextForm form) const
{
    // The same conversions as GetValue on that row, from the cell the provider keeps.
    using ST = dbc::TSQLType;
    using SK = dbc::TStoredCell::Kind;
    dbc::TStoredCell out;
    // The row is 1-based and passes through storedRow(row - 1). An out-of-range row or column
    // returns the cell as constructed by default.
    if (!m_recordset || m_recordset->state() == ado::adStateClosed || row < 1 || row > m_recordset->recordCount()
        || column < 1 || column > GetColumnCount())
        return out;
    const ado::Rowset &rows = *m_recordset->rowset();
    const qsizetype stored = m_recordset->storedRow(row - 1);
    const int adoType = rows.columns[size_t(column - 1)].type;
    const ST type = GetColumnsInfo()[size_t(column - 1)].ColumnType;
    // Texts, dates and doubles of their own column kinds straight from the kept cell (no decoded copy).
    using Form = ado::Rowset::CellView::Form;
    // The fast path reads the kept cell's view and returns early only for the forms and column
    // kinds handled below; other cases fall through to the decoding path.
    const ado::Rowset::CellView view = rows.view(stored, column - 1);
    const Kind columnKind = kindOf(adoType);
    switch (view.form) {
    case Form::Empty:
    case Form::Null: out.kind = SK::Null; return out;
    case Form::Utf8:
    case Form::Utf16:
        if ((columnKind == Kind::VChr || columnKind == Kind::WTxt)
            && (type == ST::stString || type == ST::stUnicodeString || type == ST::stAsciiStream
                || type == ST::stUnicodeStream)) {
            out.kind = SK::Text;
            // The Stored form returns a non-owning view of the rowset's bytes, with storedUtf16
            // marking the encoding; no text is decoded.
            if (form == dbc::TTextForm::Stored) {
                out.stored = QByteArrayView(view.data, view.size);
                out.isStored = true;
                out.storedUtf16 = view.form == Form::Utf16;
                return out;
            }
            // The UTF-16 size is in bytes, so 10 bytes make 5 QChars.
            out.text = view.form == Form::Utf8 ? utf8Text(QByteArrayView(view.data, view.size))
                                               : QString(reinterpret_cast<const QChar *>(view.data),
                                                         view.size / qsizetype(sizeof(char16_t)));
            return out;
        }
        break;
    case Form::Int:
        // The provider's integers (32 bits when they fit, else 64) in an integer column.
        if ((view.type == vtI8 || (view.type == vtI4 && view.i == qint32(view.i))) && isInteger(columnKind)
            && (type == ST::stSmall || type == ST::stInteger || type == ST::stLong)) {
            out.kind = SK::Integer;
            out.integer = atSqlWidth(type, atKindWidth(columnKind, view.i));
            return out;
        }
        break;
    case Form::Real:
        // A date is taken raw only in a Date column typed stTimestamp, and a double only in an F64
        // column typed stDouble.
        if (view.type == vtDate && columnKind == Kind::Date && type == ST::stTimestamp) {
            out.kind = SK::DateTime;
            out.real = view.d;
            return out;
        }
        if (view.type == vtR8 && columnKind == Kind::F64 && type == ST::stDouble) {
            out.kind = SK::Float;
            out.real = view.d;
            return out;
        }
        break;
    default: break;
    }
    // The slow path decodes the kept cell into the local v, which the Cell points at until return,
    // and computes the size from the column and the value.
    const OleVariant v = rows.cell(stored, column - 1);
    Cell c;
    c.value = &v;
    c.kind = columnKind;
    if (isText(c.kind) || c.kind == Kind::Bin)
        c.actualSize = ado::actualSize(rows.columns[size_t(column - 1)], v);
    const dbc::TVariantManager &vm = *GetVariantManager();
    switch (type) {
    case ST::stSmall:
    case ST::stInteger:
    case ST::stLong:
        out.kind = SK::Integer;
        // The integer types pass through atSqlWidth, the same way the stored-integer path narrows
        // its values.
        out.integer = atSqlWidth(type, integerOfCell(c, vm, false));
        break;
    case ST::stFloat:
        out.kind = SK::Float;
        // As in GetValue, stFloat rounds through float.
        out.real = double(float(floatOfCell(c, vm, false)));
        break;
    case ST::stDouble:
        out.kind = SK::Float;
        out.real = floatOfCell(c, vm, false);
        break;
    case ST::stCurrency:
        out.kind = SK::Currency;
        out.money = currencyOfCell(c, vm);
        break;
    case ST::stTimestamp:
        out.kind = SK::DateTime;
        out.real = timestampOfCell(c, vm, *GetConSettings());
        break;
    case ST::stDate:
    case ST::stTime:
        // stDate and stTime use the variant manager alone; only timestamps parse text with the
        // read format.
        out.kind = SK::DateTime;
        out.real = dateOfCell(c, vm);
        break;
    case ST::stBoolean:
        out.kind = SK::Boolean;
        // A boolean is stored as 1 or 0 in the integer field.
        out.integer = booleanOfCell(c, adoType, vm) ? 1 : 0;
        break;
    case ST::stString:
    case ST::stUnicodeString:
    case ST::stAsciiStream:
    case ST::stUnicodeStream:
        // Variable-length texts read whole (fixed-length ones are trimmed by their getters).
        if ((c.kind == Kind::VChr || c.kind == Kind::WTxt) && v.isText()) {
            out.kind = SK::Text;
            out.text = v.stringValue();
        }
        break;
    default: break;
    }
    // Binary streams, and fixed-length texts that missed the fast path, return the cell as
    // constructed by default.
    return out;
}

} // namespace db
