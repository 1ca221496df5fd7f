#include "platform/ini/inistore.h"
#include "fuzzcheck.h"

#include <QSet>

#include <cstdint>

using namespace Qt::Literals::StringLiterals;

// INI text read from the bytes: every key listed reads back, section names are unique regardless of letter
// case, the text the store writes reads as the same store, and a write, a delete and an erase do what
// they say.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ini::MemIniFile store;
    store.setLines(text.split(u'\n'));

    QSet<QString> seen;
    for (const QString &section : store.readSections()) {
        fuzzCheck(!seen.contains(section.toLower()));
        seen.insert(section.toLower());
        fuzzCheck(store.sectionExists(section));
        for (const QString &key : store.readSection(section)) {
            fuzzCheck(store.valueExists(section, key));
            (void)store.readInteger(section, key, 0);
            (void)store.readFloat(section, key, 0);
            (void)store.readBool(section, key, false);
        }
    }

    const QStringList written = store.lines();
    ini::MemIniFile again;
    again.setLines(written);
    fuzzCheck(again.lines() == written);

    const QStringList sections = store.readSections();
    const QString section = sections.isEmpty() ? u"New"_s : sections.first();
    const QStringList keys = store.readSection(section);
    const QString key = keys.isEmpty() ? u"Key"_s : keys.last();
    store.writeString(section, key, text.left(40));
    fuzzCheck(store.readString(section, key, {}) == text.left(40));
    store.deleteKey(section, key);
    fuzzCheck(!store.valueExists(section, key));
    store.eraseSection(section);
    fuzzCheck(!store.sectionExists(section));
    return 0;
}
