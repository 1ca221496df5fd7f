// Parsing a 1 MiB INI text of 110,000 keys (an update-check reply's size) into the INI store, against a
// plain hash-map parse of the same text.
#include "platform/ini/inistore.h"
#include "benchdb.h"

#include <QCoreApplication>
#include <QHash>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kKeys = 110'000;
constexpr qsizetype kTextBytes = 1024 * 1024;

/// `kKeys` keys over a few sections, and a comment that makes the text 1 MiB.
QString makeText()
{
    QString text;
    text.reserve(kTextBytes + 64);
    for (int i = 0; i < kKeys; ++i) {
        if (i % 10'000 == 0)
            text += u"[Section%1]\n"_s.arg(i / 10'000);
        text += u"k%1=1\n"_s.arg(i);
    }
    // A comment line fills the text up to its size.
    if (text.size() + 2 < kTextBytes)
        text += u';' + QString(kTextBytes - text.size() - 2, u'x') + u'\n';
    return text;
}

/// The plain parse: one hash of lower-cased "section\nkey" to value, the first occurrence kept.
bench::Tally parsePlain(const QString &text)
{
    QHash<QString, QString> values;
    QString section;
    for (const QString &raw : text.split(u'\n')) {
        const QString t = raw.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            section = t.mid(1, t.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq <= 0 || t.startsWith(u';') || t.startsWith(u'#'))
            continue;
        const QString key = section + u'\n' + t.left(eq).trimmed().toLower();
        if (!values.contains(key))
            values.insert(key, t.mid(eq + 1).trimmed());
    }
    bench::Tally t;
    t.rows = values.size();
    return t;
}

bench::Tally parseStore(const QString &text)
{
    ini::MemIniFile store;
    store.setLines(text.split(u'\n'));
    bench::Tally t;
    for (const QString &section : store.readSections())
        t.rows += store.readSection(section).size();
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    const QString text = makeText();
    bench::Tally ours;
    bench::Tally plain;
    const double oursMs = bench::bestMs([&] { return parseStore(text); }, ours, 5);
    const double plainMs = bench::bestMs([&] { return parsePlain(text); }, plain, 5);
    if (ours.rows != kKeys || plain.rows != kKeys) {
        std::fprintf(stderr, "ini_parse: parsers disagree (%lld/%lld keys of %d)\n", static_cast<long long>(ours.rows),
                     static_cast<long long>(plain.rows), kKeys);
        return 1;
    }
    std::printf("BENCH ini_parse: ratio %.2f (%.1f ms vs %.1f ms), %d keys in %lld KiB of text\n", oursMs / plainMs,
                oursMs, plainMs, kKeys, static_cast<long long>(text.toUtf8().size() / 1024));
    return 0;
}
