#include "platform/ini/inistore.h"

#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace ini {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

const IniStore::Section *IniStore::findSection(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (const Section &s : m_sections) {
        if (sameName(s.name, wanted))
            return &s;
    }
    return nullptr;
}

IniStore::Section *IniStore::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const IniStore::Line *IniStore::findKey(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const QString wanted = key.trimmed();
    for (const Line &l : s->lines) {
        if (!l.key.isEmpty() && sameName(l.key, wanted))
            return &l;
    }
    return nullptr;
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
    const int v = text.startsWith(u'$') ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? v : def;
}

bool IniStore::readBool(const QString &section, const QString &key, bool def) const
{
    const QString text = readString(section, key, {});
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
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    Section *s = findSection(sectionName);
    if (!s) {
        m_sections.push_back(Section{sectionName, {}});
        s = &m_sections.back();
    }
    Line *target = nullptr;
    for (Line &l : s->lines) {
        if (!l.key.isEmpty() && sameName(l.key, keyName)) {
            target = &l;
            break;
        }
    }
    if (target) {
        target->text = value;
    } else {
        // New keys go after the last key, before trailing blank lines that separate sections.
        auto pos = s->lines.end();
        while (pos != s->lines.begin() && std::prev(pos)->key.isEmpty() && std::prev(pos)->text.trimmed().isEmpty())
            --pos;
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
    const QString wanted = section.trimmed();
    const auto it = std::find_if(m_sections.begin(), m_sections.end(),
                                 [&](const Section &s) { return sameName(s.name, wanted); });
    if (it == m_sections.end())
        return;
    m_sections.erase(it);
    changed();
}

void IniStore::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    const QString wanted = key.trimmed();
    const auto it = std::find_if(s->lines.begin(), s->lines.end(),
                                 [&](const Line &l) { return !l.key.isEmpty() && sameName(l.key, wanted); });
    if (it == s->lines.end())
        return;
    s->lines.erase(it);
    changed();
}

QStringList IniStore::lines() const
{
    QStringList out;
    for (const QString &h : m_header)
        out.append(h);
    for (const Section &s : m_sections) {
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
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QString t = raw.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            // A repeated section continues the first one, so reads and writes see one section.
            current = findSection(name);
            if (!current) {
                m_sections.push_back(Section{name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        const bool isComment = t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || eq <= 0;
        if (!current) {
            m_header.push_back(raw);
        } else if (isComment) {
            current->lines.push_back(Line{{}, raw});
        } else {
            const QString key = t.left(eq).trimmed();
            const QString value = t.mid(eq + 1).trimmed();
            bool duplicate = false;
            for (Line &l : current->lines) {
                if (!l.key.isEmpty() && sameName(l.key, key)) {
                    duplicate = true; // the first occurrence wins, as readers see it
                    break;
                }
            }
            if (!duplicate)
                current->lines.push_back(Line{key, value});
        }
    }
    changed();
}

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QStringList all;
    while (!in.atEnd())
        all.append(in.readLine());
    // Loading is not a change: nothing is written back.
    m_loading = true;
    setLines(all);
    m_loading = false;
}

void IniFile::changed()
{
    if (m_loading || m_path.isEmpty())
        return;
    QSaveFile f(m_path);
    m_lastWriteOk = false;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QByteArray text = lines().join(u"\r\n"_s).append(u"\r\n"_s).toUtf8();
    if (f.write(text) != text.size())
        return;
    m_lastWriteOk = f.commit();
}

} // namespace ini
