/*
 * Keeps INI text as raw header lines plus sections of lines, each indexed by case-folded names so
 * lookups ignore letter case while the stored spelling survives. setLines parses text into this
 * model and lines() prints it back. Every mutator updates both the line vectors and the hash
 * indexes and ends with changed(), which IniFile overrides to rewrite its file through QSaveFile.
 * The indexes hold vector positions, so an erase must rebuild them. Inserting a key only shifts
 * blank lines, which carry no index.
 */
#include "platform/ini/inistore.h"

#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace ini {

namespace {

/// The name as lookups see it: each character case-folded, as a case-insensitive comparison does.
QString folded(const QString &name)
{
    QString out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c = name.at(i).unicode();
        // A surrogate pair is folded as one code point; a lone surrogate goes through as a single
        // unit.
        if (QChar::isHighSurrogate(c) && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            i += 2;
        } else {
            ++i;
        }
        const char32_t f = QChar::toCaseFolded(c);
        // Folding can yield a character outside the BMP, so the result is written back as a pair
        // when needed.
        if (QChar::requiresSurrogates(f)) {
            out.append(QChar(QChar::highSurrogate(f)));
            out.append(QChar(QChar::lowSurrogate(f)));
        } else {
            out.append(QChar(char16_t(f)));
        }
    }
    return out;
}

} // namespace

const IniStore::Section *IniStore::findSection(const QString &name) const
{
    // The name is trimmed here so " Main " finds "Main". addSection does not trim, and its callers
    // pass trimmed names.
    const auto it = m_sectionIndex.constFind(folded(name.trimmed()));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

IniStore::Section *IniStore::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

IniStore::Section &IniStore::addSection(const QString &name)
{
    // The index is taken before push_back, so it equals the new section's position.
    m_sectionIndex.insert(folded(name), m_sections.size());
    m_sections.push_back(Section{name, {}, {}});
    return m_sections.back();
}

qsizetype IniStore::findKey(const Section &s, const QString &key)
{
    const auto it = s.keys.constFind(folded(key.trimmed()));
    return it == s.keys.cend() ? -1 : qsizetype(*it);
}

const IniStore::Line *IniStore::findKey(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const qsizetype i = findKey(*s, key);
    return i < 0 ? nullptr : &s->lines[size_t(i)];
}

// Rebuilds the key hash from scratch after an erase has shifted later lines; comment and blank
// lines (empty key) get no entry.
void IniStore::reindex(Section &s)
{
    s.keys.clear();
    for (size_t i = 0; i < s.lines.size(); ++i) {
        if (!s.lines[i].key.isEmpty())
            s.keys.insert(folded(s.lines[i].key), i);
    }
}

// Needed after an erase, since every later section moves down by one position.
void IniStore::reindexSections()
{
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(folded(m_sections[i].name), i);
}

QString IniStore::readString(const QString &section, const QString &key, const QString &def) const
{
    const Line *l = findKey(section, key);
    return l ? l->text : def;
}

int IniStore::readInteger(const QString &section, const QString &key, int def) const
{
    const QString text = readString(section, key, {}).trimmed();
    bool ok = false;
    // Example: "$1F" reads 31, "42" reads 42, and "0x1F" or a bare "$" fail and give def.
    const int v = text.startsWith(u'$') ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? v : def;
}

bool IniStore::readBool(const QString &section, const QString &key, bool def) const
{
    const QString text = readString(section, key, {});
    // Only the first character counts: "1abc" is true, while "0" or "yes" are false.
    return text.isEmpty() ? def : text.at(0) == u'1';
}

double IniStore::readFloat(const QString &section, const QString &key, double def) const
{
    QString text = readString(section, key, {}).trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : def;
}

void IniStore::writeString(const QString &section, const QString &key, const QString &value)
{
    // Names are trimmed once so the stored spelling and the lookups agree.
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    Section *s = findSection(sectionName);
    if (!s)
        s = &addSection(sectionName);
    if (const qsizetype i = findKey(*s, keyName); i >= 0) {
        s->lines[size_t(i)].text = value;
    } else {
        // New keys go after the last key, before trailing blank lines that separate sections; only blank
        // lines move, so the indexes of the keys stay as they are.
        auto pos = s->lines.end();
        // Example: for lines [a=1, ;note, "", ""] the loop stops at the comment, so the new key
        // lands at index 2, before the two blank lines.
        while (pos != s->lines.begin() && std::prev(pos)->key.isEmpty() && std::prev(pos)->text.trimmed().isEmpty())
            --pos;
        // The position is recorded before the insert, which puts the line at exactly that index.
        s->keys.insert(folded(keyName), size_t(pos - s->lines.begin()));
        s->lines.insert(pos, Line{keyName, value});
    }
    changed();
}

void IniStore::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniStore::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? u"1"_s : u"0"_s);
}

void IniStore::writeFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits make 0.1 write as "0.1" rather than a longer binary
    // approximation.
    writeString(section, key, QString::number(value, 'g', 15));
}

bool IniStore::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniStore::valueExists(const QString &section, const QString &key) const
{
    return findKey(section, key) != nullptr;
}

QStringList IniStore::readSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = findSection(section)) {
        for (const Line &l : s->lines) {
            if (!l.key.isEmpty())
                keys.append(l.key);
        }
    }
    return keys;
}

QStringList IniStore::readSections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names.append(s.name);
    return names;
}

void IniStore::eraseSection(const QString &section)
{
    const Section *s = findSection(section);
    if (!s)
        return;
    // The pointer difference gives the section's position. Erasing shifts the later sections, so
    // their index is rebuilt.
    m_sections.erase(m_sections.begin() + (s - m_sections.data()));
    reindexSections();
    changed();
}

void IniStore::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    const qsizetype i = findKey(*s, key);
    if (i < 0)
        return;
    // Later lines move down by one, hence the full reindex of this section.
    s->lines.erase(s->lines.begin() + i);
    reindex(*s);
    changed();
}

QStringList IniStore::lines() const
{
    QStringList out;
    for (const QString &h : m_header)
        out.append(h);
    for (const Section &s : m_sections) {
        // Every section writes its header from the stored name, even one with no lines.
        out.append(u'[' + s.name + u']');
        for (const Line &l : s.lines)
            out.append(l.key.isEmpty() ? l.text : l.key + u'=' + l.text);
    }
    return out;
}

void IniStore::setLines(const QStringList &lines)
{
    m_header.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QString t = raw.trimmed();
        // Example: "  [ Main ]  " trims to "[ Main ]" and names the section "Main".
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            // A repeated section continues the first one, so reads and writes see one section.
            current = findSection(name);
            if (!current)
                current = &addSection(name);
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        // A line starting with '=' (eq 0) or without '=' (eq -1) is kept as a comment line.
        const bool isComment = t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || eq <= 0;
        if (!current) {
            // Before any section, every line, key lines included, is kept raw in the header.
            m_header.push_back(raw);
        } else if (isComment) {
            // The untrimmed line is kept, so its indentation survives the round trip.
            current->lines.push_back(Line{{}, raw});
        } else {
            const QString key = t.left(eq).trimmed();
            const QString value = t.mid(eq + 1).trimmed();
            // The first occurrence wins, as readers see it.
            if (const QString f = folded(key); !current->keys.contains(f)) {
                current->keys.insert(f, current->lines.size());
                current->lines.push_back(Line{key, value});
            }
        }
    }
    // One changed() for the whole parse, not one per line.
    changed();
}

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    QFile f(m_path);
    // A missing or unreadable file leaves the store empty. The path is kept, so the first write
    // creates the file.
    if (!f.open(QIODevice::ReadOnly))
        return;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QStringList all;
    while (!in.atEnd())
        all.append(in.readLine());
    // Loading is not a change: nothing is written back.
    m_loading = true;
    // Without the flag, setLines' changed() would rewrite the file just read.
    setLines(all);
    m_loading = false;
}

void IniFile::changed()
{
    // Nothing is written while loading or for a store without a path.
    if (m_loading || m_path.isEmpty())
        return;
    QSaveFile f(m_path);
    // Cleared before the attempt, so any early return leaves it false.
    m_lastWriteOk = false;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // Lines are joined with CRLF and end with one more CRLF, then encoded as UTF-8.
    const QByteArray text = lines().join(u"\r\n"_s).append(u"\r\n"_s).toUtf8();
    // A short write returns without commit; QSaveFile then discards its temporary file and the old
    // file stays as it was.
    if (f.write(text) != text.size())
        return;
    m_lastWriteOk = f.commit();
}

} // namespace ini
