#pragma once

#include "platform/dbc/columninfo.h"
#include "platform/dbc/dbctypes.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/sqlparamsinfo.h"
#include "platform/dbc/variant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

/// The byte format the socket SQL driver exchanges with its service: little-endian integers, texts as a
/// 32-bit byte count and UTF-8 bytes, typed values as a 32-bit tag and the bytes the tag asks for.
namespace db {

/// Packet types: 1 and 4 travel in requests, 0, 2 and 3 in replies.
enum class TSocketSQLPacket : qint32 {
    ResultSet = 0,
    Query = 1,
    UpdateCount = 2,
    Error = 3,
    Update = 4,
};

/// Tags of typed values.
enum class TSocketSQLTag : qint32 {
    Null = 0,
    Boolean = 1,
    Integer = 2,
    UInteger = 3,
    Float = 4, ///< x87 80-bit extended
    Bytes = 5,
    String = 6,
    AnsiString = 7,
    UTF8String = 8,
    RawByteString = 9,
    UnicodeString = 10,
    DateTime = 11,
    Pointer = 12, ///< refused in both directions
    Interface = 13,
    CharRec = 14,
    Array = 15,
};

/// Sub-kinds of a large object in a parameter value.
enum class TSocketSQLLob : qint32 { Clob = 1, Blob = 2 };

/// Where a typed value travels: the parameter values of a request carry large objects, everything else
/// uses the general form, in which an object has no value bytes.
enum class TypedValueForm { General, Parameter };

/// A frame holds at most this many payload bytes; a larger length from the peer is refused before anything
/// is allocated for it.
inline constexpr qint32 kMaxFrameSize = 256 * 1024 * 1024;

/// A request that cannot be encoded or a reply that does not follow the format.
class SocketWireError : public dbc::EZSQLException
{
public:
    using EZSQLException::EZSQLException;
};

/// Appends wire fields to a byte buffer.
class WireWriter
{
public:
    void WriteInt32(qint32 v);
    void WriteUInt16(quint16 v);
    void WriteInt64(qint64 v);
    void WriteUInt64(quint64 v);
    void WriteBool(bool v);
    void WriteDouble(double v);
    void WriteExtended(double v);
    /// 32-bit byte count, then the bytes.
    void WriteText(QByteArrayView bytes);
    /// The text's UTF-8 form as a text.
    void WriteText(const QString &text);
    void WriteRaw(QByteArrayView bytes) { m_data.append(bytes); }

    const QByteArray &Data() const { return m_data; }
    QByteArray Take() { return std::exchange(m_data, {}); }

private:
    QByteArray m_data;
};

/// Reads wire fields from a payload. Every read checks the bytes that remain; running short, a negative
/// length or a count the remaining bytes cannot hold throws SocketWireError.
class WireReader
{
public:
    explicit WireReader(QByteArrayView data) : m_data(data) {}
    /// The reader only views its bytes: a temporary array would be gone before the first read.
    explicit WireReader(QByteArray &&) = delete;
    explicit WireReader(const QByteArray &&) = delete;

    qint32 ReadInt32();
    quint16 ReadUInt16();
    qint64 ReadInt64();
    quint64 ReadUInt64();
    bool ReadBool();
    double ReadDouble();
    double ReadExtended();
    /// The bytes of a text.
    QByteArray ReadTextBytes();
    /// A text decoded from UTF-8.
    QString ReadText();
    /// A 32-bit element count whose elements need at least `minElementSize` bytes each.
    qint32 ReadCount(qint64 minElementSize, const char *what);

    qint64 Remaining() const { return m_data.size() - m_pos; }
    qint64 Position() const { return m_pos; }

private:
    QByteArrayView Take(qint64 n, const char *what);

    QByteArrayView m_data;
    qint64 m_pos = 0;
};

/// x87 80-bit extended precision, little-endian (8 significand bytes, then sign and exponent). Every
/// double is exact in it; reading rounds to nearest even and gives an infinity beyond the double range.
std::array<quint8, 10> DoubleToExtended(double value);
double ExtendedToDouble(const std::array<quint8, 10> &bytes);

/// Throws SocketWireError for a pointer, and for an object that is not a large object in the parameter form
/// ("Unknown interface"). Texts go as UTF-8: raw text with tag 6, Unicode text with tag 10.
void WriteTypedValue(WireWriter &out, const dbc::Variant &value, TypedValueForm form = TypedValueForm::General);
/// Reads the general form. Null, object and array tags read as Null; the text tags as text, the character
/// buffer as Unicode text. A pointer or an unknown tag throws SocketWireError.
dbc::Variant ReadTypedValue(WireReader &in);

/// The statement's part of a request.
struct TSocketSQL_StatementData
{
    QString SQL;
    std::vector<dbc::Variant> ParamValues;
    std::vector<dbc::TSQLType> ParamTypes;
    QStringList ParamDefaultValues;
    std::shared_ptr<const dbc::TSQLParamsInfo> ParamsInfo; ///< may be null
};

void WriteParamsInfo(WireWriter &out, const dbc::TSQLParamsInfo *info);
/// SQL, parameter values (parameter form), types, default values and the parameter record.
void WriteStatementData(WireWriter &out, const TSocketSQL_StatementData &data);

/// The payloads of the two requests.
QByteArray BuildQueryRequest(const TSocketSQL_StatementData &data);
QByteArray BuildUpdateRequest(const TSocketSQL_StatementData &data, dbc::TRowUpdateType rowKind);

/// The 4-byte length prefix and the payload; a payload beyond kMaxFrameSize throws SocketWireError.
QByteArray EncodeFrame(QByteArrayView payload);
/// The payload length of a frame header; negative or beyond kMaxFrameSize throws SocketWireError.
qint32 DecodeFrameLength(QByteArrayView header);

/// The column count and the 22 fields of each column. SQL type and nullability out of their ranges throw.
dbc::TColumnsInfo ReadColumnDescriptions(WireReader &in);
/// The row count (low 32 bits, 0 or less: no rows) and `columnCount` values per row; `onRow` gets each row.
void ReadRows(WireReader &in, int columnCount, const std::function<void(std::vector<dbc::Variant> &)> &onRow);

} // namespace db
