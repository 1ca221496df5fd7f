#include "platform/ado/ado.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

// Whatever the text, parsing never crashes, and a parsed string written back parses to the same entries:
// a password holding separators or quotes survives the round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ado::ConnectionString parsed = ado::ConnectionString::parse(text);
        const ado::ConnectionString again = ado::ConnectionString::parse(parsed.toString());
        if (again.entries().size() != parsed.entries().size())
            std::abort();
        for (const auto &[key, value] : parsed.entries()) {
            if (again.value(key) != value)
                std::abort();
        }
        (void)parsed.withoutPasswords();
    } catch (const ado::OleError &) {
        // A malformed text is refused with the provider's message: an answer, not a fault.
    }
    return 0;
}
