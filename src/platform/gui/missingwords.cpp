/*
 * Answers three file-dialog words by a linear search of a fixed table on context and source text.
 * The disambiguation is ignored, and any other pair or a null argument gets an empty string.
 */
#include "platform/gui/missingwords.h"

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

struct Word
{
    const char *context;
    const char *source;
    QString russian;
};

const Word kWords[] = {
    {"QAbstractFileIconProvider", "Folder", u"Папка"_s},
    {"QAbstractFileIconProvider", "Drive", u"Диск"_s},
    {"QAbstractFileIconProvider", "Unknown", u"Неизвестно"_s},
};

} // namespace

QString MissingQtWords::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText)
        return {};
    for (const Word &w : kWords)
        if (std::strcmp(context, w.context) == 0 && std::strcmp(sourceText, w.source) == 0)
            return w.russian;
    return {};
}

} // namespace gui
