/*
 * Encodes requests to and decodes replies from the socket SQL service in a little-endian binary
 * format. WireWriter appends fixed-size numbers, 10-byte extended floats and length-prefixed UTF-8
 * texts. WireReader consumes the same forms from a buffer, checks every read against the bytes
 * left, and throws SocketWireError on any shortfall. A value travels as a 32-bit tag and then a
 * payload chosen by the tag; a request is a packet type and then the statement data; a frame is
 * the payload behind a 32-bit length capped at kMaxFrameSize. Each count read from a reply is
 * checked against a smallest size per element before anything is reserved, so an oversized count
 * cannot cause a large allocation.
 */
#include "db/socketwire.h"

#include "platform/base/utf8text.h"
#include "platform/dbc/dbcutils.h"

#include <QtEndian>

#include <bit>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {
// An extended float is an 8-byte significand with an explicit integer bit, then 2 bytes holding
// the sign and a 15-bit exponent.
constexpr int kExtendedSize = 10;
// An exponent field e stands for 2^(e - bias) in each format.
constexpr int kExtendedBias = 16383;
constexpr int kExtendedMaxExponent = 0x7FFF;
constexpr int kDoubleBias = 1023;
constexpr quint64 kDoubleFractionMask = (quint64(1) << 52) - 1;
// The extended format stores the leading 1 of a normal number, which the double format leaves
// implicit.
constexpr quint64 kIntegerBit = quint64(1) << 63;

// Smallest encodings, used to tell a count the remaining bytes cannot hold before anything is allocated.
constexpr qint64 kMinTypedValue = 4; // a tag alone
// Four flags, nullability, signed, two sizes, seven texts, precision, scale, type, three flags, code page.
constexpr qint64 kMinColumnDescription = 4 + 4 + 1 + 4 + 4 + 7 * 4 + 4 + 4 + 4 + 3 + 2;

[[noreturn]] void malformed(const QString &detail)
{
    throw SocketWireError(u"Malformed socket SQL reply: "_s + detail);
}

// `m` shifted right by `shift` (>= 1), rounded to nearest, ties to even.
quint64 roundShift(quint64 m, int shift)
{
    // A shift beyond 64 leaves a value below half of one step, so it rounds to 0.
    if (shift > 64)
        return 0;
    // At 64 all of m is the remainder and half is 2^63; the quotient 0 is even, so a tie stays 0.
    if (shift == 64)
        return m > kIntegerBit ? 1 : 0;
    const quint64 q = m >> shift;
    const quint64 rem = m & ((quint64(1) << shift) - 1);
    const quint64 half = quint64(1) << (shift - 1);
    // With shift 2: m = 11 gives q 2 and rem 3 > 2, so 3; m = 10 ties with even q 2 and stays 2; m
    // = 14 ties with odd q 3 and becomes 4.
    return (rem > half || (rem == half && (q & 1))) ? q + 1 : q;
}
} // namespace

void WireWriter::WriteInt32(qint32 v)
{
    char b[4];
    // qToLittleEndian fixes the byte order whatever the host's own order is.
    qToLittleEndian(v, b);
    m_data.append(b, 4);
}

void WireWriter::WriteUInt16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    m_data.append(b, 2);
}

void WireWriter::WriteInt64(qint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    m_data.append(b, 8);
}

void WireWriter::WriteUInt64(quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    m_data.append(b, 8);
}

void WireWriter::WriteBool(bool v)
{
    m_data.append(char(v ? 1 : 0));
}

void WireWriter::WriteDouble(double v)
{
    // The 8 IEEE bytes as they stand, in little-endian order; used for date-times.
    WriteUInt64(std::bit_cast<quint64>(v));
}

void WireWriter::WriteExtended(double v)
{
    const auto bytes = DoubleToExtended(v);
    m_data.append(reinterpret_cast<const char *>(bytes.data()), kExtendedSize);
}

void WireWriter::WriteText(QByteArrayView bytes)
{
    // Checked before anything is appended, so a refused text leaves the buffer unchanged.
    if (bytes.size() > kMaxFrameSize)
        throw SocketWireError(u"Text of %1 bytes is too long for the socket SQL service"_s.arg(bytes.size()));
    WriteInt32(qint32(bytes.size()));
    m_data.append(bytes);
}

void WireWriter::WriteText(const QString &text)
{
    // Texts go as UTF-8 with a byte length, not a character count.
    WriteText(QByteArrayView(text.toUtf8()));
}

QByteArrayView WireReader::Take(qint64 n, const char *what)
{
    // A negative n is refused as well, so a length taken from the reply can be passed straight in.
    if (n < 0 || n > Remaining())
        malformed(
            u"%1 needs %2 bytes at offset %3, %4 left"_s.arg(QLatin1String(what)).arg(n).arg(m_pos).arg(Remaining()));
    // A view into the reader's data, not a copy; it is valid only as long as those bytes are.
    const QByteArrayView v = m_data.sliced(m_pos, n);
    m_pos += n;
    return v;
}

qint32 WireReader::ReadInt32()
{
    return qFromLittleEndian<qint32>(Take(4, "32-bit number").data());
}

quint16 WireReader::ReadUInt16()
{
    return qFromLittleEndian<quint16>(Take(2, "16-bit number").data());
}

qint64 WireReader::ReadInt64()
{
    return qFromLittleEndian<qint64>(Take(8, "64-bit number").data());
}

quint64 WireReader::ReadUInt64()
{
    return qFromLittleEndian<quint64>(Take(8, "64-bit number").data());
}

bool WireReader::ReadBool()
{
    // Any non-zero byte reads as true.
    return Take(1, "boolean").front() != 0;
}

double WireReader::ReadDouble()
{
    return std::bit_cast<double>(ReadUInt64());
}

double WireReader::ReadExtended()
{
    const QByteArrayView v = Take(kExtendedSize, "extended float");
    std::array<quint8, 10> bytes{};
    std::memcpy(bytes.data(), v.data(), kExtendedSize);
    return ExtendedToDouble(bytes);
}

QByteArray WireReader::ReadTextBytes()
{
    const qint32 length = ReadInt32();
    // The offset reported is where the length field began, 4 bytes back.
    if (length < 0)
        malformed(u"negative text length %1 at offset %2"_s.arg(length).arg(m_pos - 4));
    // toByteArray copies, so the returned text does not depend on the reply buffer.
    return Take(length, "text").toByteArray();
}

QString WireReader::ReadText()
{
    return utf8Text(ReadTextBytes());
}

qint32 WireReader::ReadCount(qint64 minElementSize, const char *what)
{
    const qint32 count = ReadInt32();
    if (count < 0)
        malformed(u"negative %1 count %2"_s.arg(QLatin1String(what)).arg(count));
    // The product is taken in 64 bits. For example, 1000 columns need 62000 bytes left, and fewer
    // throws before the caller reserves space.
    if (qint64(count) * minElementSize > Remaining())
        malformed(u"%1 count %2 exceeds the %3 bytes left"_s.arg(QLatin1String(what)).arg(count).arg(Remaining()));
    return count;
}

// 1.0 has exponent field 1023, which gives 1023 - 1023 + 16383 = 16383 and a significand of 2^63;
// -1.0 also sets the sign bit in the last two bytes.
std::array<quint8, 10> DoubleToExtended(double value)
{
    const quint64 bits = std::bit_cast<quint64>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = int((bits >> 52) & 0x7FF);
    const quint64 fraction = bits & kDoubleFractionMask;

    int extExponent = 0;
    quint64 significand = 0;
    // Infinity keeps only the integer bit in the significand; a NaN also keeps its fraction,
    // shifted into place.
    if (exponent == 0x7FF) {
        extExponent = kExtendedMaxExponent;
        // The double's quiet bit lands on the extended quiet bit; a NaN keeps its payload.
        significand = kIntegerBit | (fraction << 11);
    } else if (exponent != 0) {
        extExponent = exponent - kDoubleBias + kExtendedBias;
        // The 52-bit fraction moves up 11 bits to sit just below the integer bit.
        significand = kIntegerBit | (fraction << 11);
    } else if (fraction != 0) {
        // A subnormal double is a normal number in the wider exponent range.
        const int lead = std::countl_zero(fraction);
        significand = fraction << lead;
        // The smallest subnormal, fraction 1, gives lead 63, significand 2^63 and exponent 0 -
        // 1074 + 16383 = 15309, which is 2^-1074.
        extExponent = (63 - lead) - 1074 + kExtendedBias;
    }

    // Zero falls through with both fields at 0 and keeps its sign, so -0.0 stays negative.
    std::array<quint8, 10> out{};
    qToLittleEndian(significand, out.data());
    qToLittleEndian(quint16((negative ? 0x8000 : 0) | extExponent), out.data() + 8);
    return out;
}

double ExtendedToDouble(const std::array<quint8, 10> &bytes)
{
    const quint64 significand = qFromLittleEndian<quint64>(bytes.data());
    const quint16 head = qFromLittleEndian<quint16>(bytes.data() + 8);
    const quint64 sign = quint64(head >> 15) << 63;
    const int extExponent = head & 0x7FFF;

    if (extExponent == kExtendedMaxExponent) {
        // The integer bit is ignored; a zero fraction under the top exponent is an infinity.
        const quint64 fraction = significand & ~kIntegerBit;
        if (fraction == 0)
            return std::bit_cast<double>(sign | (quint64(0x7FF) << 52));
        // The top 52 fraction bits become the double's fraction.
        quint64 payload = (fraction >> 11) & kDoubleFractionMask;
        payload |= quint64(1) << 51; // stays a NaN even when the payload sat in the dropped bits
        return std::bit_cast<double>(sign | (quint64(0x7FF) << 52) | payload);
    }
    // Extended subnormals (and a zero significand) lie far below the double range.
    if (significand == 0 || extExponent == 0)
        return std::bit_cast<double>(sign);

    // value = m * 2^(e - 63) with the top bit of m set; unnormal encodings are normalised first.
    const int lead = std::countl_zero(significand);
    // Normalising lowers the exponent by the shift: a significand of 1 at exponent field 16383
    // gives lead 63 and e = -63, the value 2^-63.
    const quint64 m = significand << lead;
    int e = extExponent - kExtendedBias - lead;
    // Above 1023 the value exceeds the largest double and becomes an infinity of the same sign.
    if (e > kDoubleBias)
        return std::bit_cast<double>(sign | (quint64(0x7FF) << 52));
    if (e >= 1 - kDoubleBias) {
        // Keeps 53 bits with the leading 1 at bit 52, rounded to nearest even over the 11 dropped
        // bits.
        quint64 mantissa = roundShift(m, 11);
        // An all-ones m rounds from 2^64 - 1 to 2^53, so the mantissa halves to 2^52 and the
        // exponent grows by one.
        if (mantissa >> 53) {
            mantissa >>= 1;
            ++e;
            if (e > kDoubleBias)
                return std::bit_cast<double>(sign | (quint64(0x7FF) << 52));
        }
        // The mask drops the leading 1, which the double format leaves implicit.
        return std::bit_cast<double>(sign | (quint64(e + kDoubleBias) << 52) | (mantissa & kDoubleFractionMask));
    }
    // Subnormal double: fraction = m * 2^(e + 1011); a carry into bit 52 is the smallest normal, as encoded.
    const quint64 fraction = roundShift(m, -1011 - e);
    return std::bit_cast<double>(sign | fraction);
}

void WriteTypedValue(WireWriter &out, const dbc::Variant &value, TypedValueForm form)
{
    using VT = dbc::TVariantType;
    using Tag = TSocketSQLTag;
    // Every value starts with its 32-bit tag.
    const auto tag = [&out](Tag t) { out.WriteInt32(qint32(t)); };
    switch (value.type()) {
    case VT::vtNull: tag(Tag::Null); return;
    case VT::vtBoolean:
        tag(Tag::Boolean);
        out.WriteBool(value.boolean());
        return;
    case VT::vtInteger:
        tag(Tag::Integer);
        out.WriteInt64(value.integer());
        return;
    case VT::vtUInteger:
        tag(Tag::UInteger);
        out.WriteUInt64(value.uinteger());
        return;
    // Double and big-decimal values both go as 10-byte extended floats.
    case VT::vtDouble:
    case VT::vtBigDecimal:
        tag(Tag::Float);
        out.WriteExtended(value.real());
        return;
    // Currency goes as a float, so it reads back as a double and not as currency.
    case VT::vtCurrency:
        tag(Tag::Float);
        out.WriteExtended(value.currency().toDouble());
        return;
    case VT::vtString:
        tag(Tag::String);
        out.WriteText(QByteArrayView(value.bytes()));
        return;
    case VT::vtUnicodeString:
        tag(Tag::UnicodeString);
        out.WriteText(value.unicodeString());
        return;
    case VT::vtBytes:
        tag(Tag::Bytes);
        out.WriteText(QByteArrayView(value.bytes()));
        return;
    // A GUID goes as its bytes under the bytes tag, so it reads back as bytes.
    case VT::vtGUID:
        tag(Tag::Bytes);
        out.WriteText(QByteArrayView(dbc::utils::GUIDToBytes(value.guid())));
        return;
    // Date-times use the 8-byte double, unlike the other floats.
    case VT::vtDateTime:
        tag(Tag::DateTime);
        out.WriteDouble(value.real());
        return;
    case VT::vtInterface:
        // In the General form an interface is the tag alone with no payload, the form
        // ReadTypedValue reads for this tag.
        if (form == TypedValueForm::General) {
            tag(Tag::Interface);
            return;
        }
        // As a parameter only a blob is accepted; its payload is the lob kind, then Unicode text
        // for a character blob or raw bytes otherwise.
        if (!value.isBlob())
            throw SocketWireError(u"Unknown interface"_s);
        tag(Tag::Interface);
        if (value.blob()->IsClob()) {
            out.WriteInt32(qint32(TSocketSQLLob::Clob));
            out.WriteText(value.blob()->GetUnicodeString());
        } else {
            out.WriteInt32(qint32(TSocketSQLLob::Blob));
            out.WriteText(QByteArrayView(value.blob()->GetBytes()));
        }
        return;
    case VT::vtPointer: break;
    }
    // An address means nothing to another process, and sending it would leak our memory layout.
    throw SocketWireError(u"A pointer value cannot be sent to the socket SQL service"_s);
}

dbc::Variant ReadTypedValue(WireReader &in)
{
    using Tag = TSocketSQLTag;
    const qint32 tag = in.ReadInt32();
    // A tag outside the switch drops to the error below, after its 4 bytes have been consumed.
    switch (Tag(tag)) {
    case Tag::Null:
    // These tags carry no payload on read and give Null.
    case Tag::Interface:
    case Tag::Array: return {};
    case Tag::Boolean: return dbc::Variant::fromBool(in.ReadBool());
    case Tag::Integer: return dbc::Variant::fromInt(in.ReadInt64());
    case Tag::UInteger: return dbc::Variant::fromUInt(in.ReadUInt64());
    case Tag::Float: return dbc::Variant::fromDouble(in.ReadExtended());
    // The bytes tag and the four string tags below all read raw bytes; only the Variant kind
    // differs.
    case Tag::Bytes: return dbc::Variant::fromBytes(in.ReadTextBytes());
    case Tag::String:
    case Tag::AnsiString:
    case Tag::UTF8String:
    case Tag::RawByteString: return dbc::Variant::fromString(in.ReadTextBytes());
    case Tag::UnicodeString: return dbc::Variant::fromUnicodeString(in.ReadText());
    case Tag::DateTime: return dbc::Variant::fromDateTime(in.ReadDouble());
    case Tag::CharRec: {
        // Two bytes per unit; the count is checked against what is left before the string is
        // sized.
        const qint32 count = in.ReadCount(2, "character buffer");
        QString text(count, Qt::Uninitialized);
        for (qint32 i = 0; i < count; ++i)
            text[i] = QChar(char16_t(in.ReadUInt16()));
        in.ReadUInt16(); // code page of the sender's buffer; the units are UTF-16 whatever it says
        return dbc::Variant::fromUnicodeString(std::move(text));
    }
    case Tag::Pointer: malformed(u"pointer value (tag 12) refused"_s);
    }
    malformed(u"unknown value tag "_s + QString::number(tag));
}

void WriteParamsInfo(WireWriter &out, const dbc::TSQLParamsInfo *info)
{
    // A leading 0 or 1 tells the reader whether a parameter description follows.
    if (!info) {
        out.WriteInt32(0);
        return;
    }
    out.WriteInt32(1);
    // Three count-prefixed lists follow: the names, the indices, then one record per parameter.
    out.WriteInt32(qint32(info->ParamNames.size()));
    for (const QString &name : info->ParamNames)
        out.WriteText(name);
    out.WriteInt32(qint32(info->ParamIndices.size()));
    for (const qint32 index : info->ParamIndices)
        out.WriteInt32(index);
    out.WriteInt32(qint32(info->Params.size()));
    for (const auto &p : info->Params) {
        out.WriteText(p.Name);
        out.WriteInt32(qint32(p.DataType));
        out.WriteInt32(p.NumericScale);
        out.WriteInt32(p.Precision);
        out.WriteInt32(p.Size);
        // A parameter flagged null sends Null whatever value it holds; values use the General
        // form, so an interface goes as its tag alone.
        WriteTypedValue(out, p.IsNull ? dbc::Variant() : p.Value, TypedValueForm::General);
    }
}

void WriteStatementData(WireWriter &out, const TSocketSQL_StatementData &data)
{
    // The service reads in this order: SQL, values, types, default texts, then the parameter
    // description.
    out.WriteText(data.SQL);
    out.WriteInt32(qint32(data.ParamValues.size()));
    // Values use the Parameter form, so a bound blob travels with its contents.
    for (const auto &v : data.ParamValues)
        WriteTypedValue(out, v, TypedValueForm::Parameter);
    out.WriteInt32(qint32(data.ParamTypes.size()));
    for (const auto t : data.ParamTypes)
        out.WriteInt32(qint32(t));
    out.WriteInt32(qint32(data.ParamDefaultValues.size()));
    for (const QString &d : data.ParamDefaultValues)
        out.WriteText(d);
    WriteParamsInfo(out, data.ParamsInfo.get());
}

QByteArray BuildQueryRequest(const TSocketSQL_StatementData &data)
{
    WireWriter out;
    out.WriteInt32(qint32(TSocketSQLPacket::Query));
    WriteStatementData(out, data);
    return out.Take();
}

QByteArray BuildUpdateRequest(const TSocketSQL_StatementData &data, dbc::TRowUpdateType rowKind)
{
    WireWriter out;
    out.WriteInt32(qint32(TSocketSQLPacket::Update));
    WriteStatementData(out, data);
    // The row kind comes last and decides whether the update reply carries a generated value after
    // its count.
    out.WriteInt32(qint32(rowKind));
    return out.Take();
}

QByteArray EncodeFrame(QByteArrayView payload)
{
    // Checked before writing, so an oversized payload throws instead of producing a frame.
    if (payload.size() > kMaxFrameSize)
        throw SocketWireError(u"Request of %1 bytes is too large for the socket SQL service"_s.arg(payload.size()));
    WireWriter out;
    // The payload's length as a 4-byte little-endian number, then the payload.
    out.WriteInt32(qint32(payload.size()));
    out.WriteRaw(payload);
    return out.Take();
}

qint32 DecodeFrameLength(QByteArrayView header)
{
    // The header must hold at least 4 bytes; fewer makes the reader throw.
    WireReader in(header);
    const qint32 length = in.ReadInt32();
    if (length < 0 || length > kMaxFrameSize)
        malformed(u"frame length %1 outside 0..%2"_s.arg(length).arg(kMaxFrameSize));
    return length;
}

dbc::TColumnsInfo ReadColumnDescriptions(WireReader &in)
{
    // The count is checked at 62 bytes a column before any space is reserved.
    const qint32 count = in.ReadCount(kMinColumnDescription, "column");
    dbc::TColumnsInfo columns;
    columns.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        dbc::TColumnInfo c;
        // Fields are read in the fixed order the service writes them; a change on one side must be
        // matched on the other.
        c.AutoIncrement = in.ReadBool();
        c.CaseSensitive = in.ReadBool();
        c.Searchable = in.ReadBool();
        c.Currency = in.ReadBool();
        const qint32 nullable = in.ReadInt32();
        // Enum values outside the known range are refused rather than cast; column numbers in the
        // message are 1-based.
        if (nullable < 0 || nullable > qint32(dbc::TColumnNullableType::ntNullableUnknown))
            malformed(u"nullability %1 of column %2"_s.arg(nullable).arg(i + 1));
        c.Nullable = dbc::TColumnNullableType(nullable);
        c.Signed = in.ReadBool();
        c.ColumnDisplaySize = in.ReadInt32();
        c.CharOctedLength = in.ReadInt32();
        c.ColumnLabel = in.ReadText();
        c.ColumnName = in.ReadText();
        c.SchemaName = in.ReadText();
        c.TableName = in.ReadText();
        c.CatalogName = in.ReadText();
        c.DefaultValue = in.ReadText();
        c.DefaultExpression = in.ReadText();
        c.Precision = in.ReadInt32();
        c.Scale = in.ReadInt32();
        const qint32 type = in.ReadInt32();
        if (type < 0 || type > qint32(dbc::TSQLType::stBinaryStream))
            malformed(u"SQL type %1 of column %2"_s.arg(type).arg(i + 1));
        c.ColumnType = dbc::TSQLType(type);
        c.ReadOnly = in.ReadBool();
        c.Writable = in.ReadBool();
        c.DefinitelyWritable = in.ReadBool();
        // The code page is taken as given and not checked.
        c.ColumnCodePage = in.ReadUInt16();
        columns.push_back(std::move(c));
    }
    return columns;
}

void ReadRows(WireReader &in, int columnCount, const std::function<void(std::vector<dbc::Variant> &)> &onRow)
{
    // Only the low 32 bits count, as a signed number.
    const auto rowCount = qint32(quint32(in.ReadUInt64() & 0xFFFFFFFFu));
    // 0x100000005 gives 5 rows, and 0xFFFFFFFF gives -1, which reads nothing further.
    if (rowCount <= 0)
        return;
    // With no columns the size check below would always pass, so a positive row count is refused
    // here.
    if (columnCount == 0)
        malformed(u"%1 rows without columns"_s.arg(rowCount));
    // Each value takes at least its 4-byte tag: 100 rows of 5 columns need 2000 bytes left.
    if (qint64(rowCount) * columnCount * kMinTypedValue > in.Remaining())
        malformed(u"row count %1 exceeds the %2 bytes left"_s.arg(rowCount).arg(in.Remaining()));
    // One vector is reused for every row; onRow may change it, and the next row clears it.
    std::vector<dbc::Variant> row;
    for (qint32 r = 0; r < rowCount; ++r) {
        row.clear();
        row.reserve(size_t(columnCount));
        for (int c = 0; c < columnCount; ++c)
            row.push_back(ReadTypedValue(in));
        onRow(row);
    }
}

} // namespace db
