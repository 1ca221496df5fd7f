#include "platform/ado/ado.h"
#include "platform/ado/jet/jetsql.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// Outside SQLite quotes a translation holds no statement separator and no comment: whatever the
// Jet text, it cannot end the statement early or hide the rest of it.
void checkNothingEscapesQuotes(const QString &sql)
{
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u';' || (c == u'-' && next == u'-') || (c == u'/' && next == u'*') || c.isNull())
            std::abort();
    }
    if (!quote.isNull())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ado::jet::Translation tr = ado::jet::translate(text);
        checkNothingEscapesQuotes(tr.sql);
        for (std::size_t i = 0; i < tr.params.size(); ++i) {
            if (!tr.sql.contains(u'?' + QString::number(i + 1)))
                std::abort(); // every recorded parameter is used
        }
    } catch (const ado::OleError &) {
        // Jet refuses the text: that is an answer, not a fault.
    }
    return 0;
}
