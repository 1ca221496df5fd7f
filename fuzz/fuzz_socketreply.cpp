#include "db/socketdriver.h"
#include "db/socketwire.h"

#include <QByteArrayView>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// A value read from the wire writes back to the same value; a NaN equals nothing, and a lone surrogate
// from a character buffer has no UTF-8 form.
void checkRoundTrip(const dbc::Variant &v)
{
    const bool real = v.type() == dbc::TVariantType::vtDouble || v.type() == dbc::TVariantType::vtDateTime;
    if (real && std::isnan(v.real()))
        return;
    if (v.type() == dbc::TVariantType::vtUnicodeString && !v.unicodeString().isValidUtf16())
        return;
    db::WireWriter out;
    db::WriteTypedValue(out, v);
    db::WireReader again(out.Data());
    if (!(db::ReadTypedValue(again) == v) || again.Remaining() != 0)
        std::abort();
}

// The reply as the driver reads it; only the database layer's own errors may come out.
void parseReply(QByteArrayView payload)
{
    db::WireReader in(payload);
    switch (db::TSocketSQLPacket(in.ReadInt32())) {
    case db::TSocketSQLPacket::ResultSet: {
        const auto rs = std::make_shared<db::TSocketSQL_Clnt_ResultSet>(in, nullptr);
        while (rs->Next()) {
            for (int c = 1; c <= rs->GetColumnCount(); ++c) {
                rs->GetValue(c);
                rs->GetString(c);
            }
        }
        break;
    }
    case db::TSocketSQLPacket::UpdateCount:
        in.ReadInt32();
        if (in.Remaining() >= 8)
            in.ReadInt64();
        break;
    case db::TSocketSQLPacket::Error: in.ReadText(); break;
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView payload(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        parseReply(payload);
    } catch (const dbc::DbError &) {}
    try {
        db::WireReader values(payload);
        while (values.Remaining() > 0)
            checkRoundTrip(db::ReadTypedValue(values));
    } catch (const dbc::DbError &) {}
    try {
        db::DecodeFrameLength(payload.first(std::min<qsizetype>(4, payload.size())));
    } catch (const dbc::DbError &) {}
    return 0;
}
