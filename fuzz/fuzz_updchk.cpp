#include "core/updchk.h"
#include "fuzzcheck.h"

#include <cstdint>

// The update site's reply as the check reads it: a zlib stream of INI text. The bytes serve twice: as a
// reply, which parses or is refused, and as the text of a well-formed reply, which parses whenever it
// inflates within the cap and is refused once cut short.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)ParseUpdData(bytes);
    if (bytes.isEmpty())
        return 0; // qCompress gives no stream for no bytes

    const QByteArray stream = qCompress(bytes).mid(4); // qCompress puts the size before the zlib stream
    fuzzCheck(ParseUpdData(stream).has_value() == (bytes.size() <= kUpdReplyCap));
    fuzzCheck(!ParseUpdData(stream.chopped(1)).has_value());
    return 0;
}
