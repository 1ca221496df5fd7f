/*
 * Reads a program file's version strings into three parallel lists. setFileName clears them and
 * calls read, which queries the block's translation table. For each translation listed there, then
 * each of TryHardcodedTrans, it queries every key of ExtraVersionStrings and then the standard
 * names. Each non-empty value is appended with its lower-cased key and its translation. lastValue
 * searches from the end, so later translations win.
 */
#include "platform/base/fileversioninfo.h"

#include "platform/base/versionblock.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace ver {

namespace {

const QStringList kStandardKeys = {u"Comments"_s,         u"CompanyName"_s,  u"FileDescription"_s,
                                   u"FileVersion"_s,      u"InternalName"_s, u"LegalCopyright"_s,
                                   u"OriginalFilename"_s, u"ProductName"_s,  u"ProductVersion"_s};
constexpr int kTransDigits = 8; // a 4-byte entry: language word and code-page word, four hex digits each

/// The translation texts of the table: each entry as upper-case hex, language then code page.
QStringList translations(const QString &table)
{
    QStringList out;
    // Each 8-digit entry is rewritten as two 4-digit upper-case hex fields, e.g. "040904b0"
    // becomes "040904B0". A trailing partial entry is ignored, and one that fails to parse is
    // dropped.
    for (qsizetype pos = 0; pos + kTransDigits <= table.size(); pos += kTransDigits) {
        bool okLang = false;
        bool okPage = false;
        const uint lang = table.mid(pos, 4).toUInt(&okLang, 16);
        const uint page = table.mid(pos + 4, 4).toUInt(&okPage, 16);
        if (okLang && okPage)
            out.append(u"%1%2"_s.arg(lang, 4, 16, QChar(u'0')).arg(page, 4, 16, QChar(u'0')).toUpper());
    }
    return out;
}

} // namespace

void TFileVersionInfo::setFileName(const QString &fileName)
{
    m_categories.clear();
    m_strings.clear();
    m_translations.clear();
    if (!QFileInfo(fileName).isFile()) {
        m_fileName.clear();
        return;
    }
    m_fileName = fileName;
    read();
}

QString TFileVersionInfo::lastValue(const QString &key) const
{
    // Keys are stored lower-cased, so `key` is lowered for the lookup.
    const qsizetype at = m_categories.lastIndexOf(key.toLower());
    return at < 0 ? QString() : m_strings.at(at);
}

void TFileVersionInfo::read()
{
    const QStringList keys = ExtraVersionStrings + kStandardKeys;
    const auto block = VersionBlock::fromFile(m_fileName);
    if (!block || block->size() == 0)
        return;
    const auto table = block->query(u"\\VarFileInfo\\Translation"_s);
    // Without a translation table, even TryHardcodedTrans is not tried.
    if (!table)
        return;
    const auto readTranslation = [&](const QString &trans) {
        for (const QString &key : keys) {
            const auto value = block->query(u"\\StringFileInfo\\%1\\%2"_s.arg(trans, key));
            if (!value || value->isEmpty())
                continue;
            m_categories.append(key.toLower());
            m_strings.append(*value);
            m_translations.append(trans);
        }
    };
    for (const QString &trans : translations(*table))
        readTranslation(trans);
    // A hardcoded translation that the table also lists is read again, adding repeated entries.
    for (const QString &trans : std::as_const(TryHardcodedTrans))
        readTranslation(trans);
}

} // namespace ver
