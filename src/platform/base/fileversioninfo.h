#pragma once

#include <QString>
#include <QStringList>

namespace ver {

/// Reads the strings of a program file's version block into two parallel lists, for every translation
/// the block lists and then for each extra translation the caller names.
class TFileVersionInfo final
{
public:
    /// Clears both result lists and reads the file's block; a missing file empties the stored name too.
    /// Nothing is raised: a file without a block or without a translation table gives empty lists.
    void setFileName(const QString &fileName);
    const QString &fileName() const { return m_fileName; }

    /// Names of the keys found, in lower case, in the order found (a key may repeat, once per translation).
    const QStringList &VersionCategories() const { return m_categories; }
    /// Their values, parallel to `VersionCategories`.
    const QStringList &VersionStrings() const { return m_strings; }
    /// The translation each found key came from, parallel to `VersionCategories`.
    const QStringList &VersionTranslations() const { return m_translations; }

    /// Key names queried before the standard ones.
    QStringList ExtraVersionStrings;
    /// Translation texts (like "041904E4") queried after the block's own translations.
    QStringList TryHardcodedTrans;

    /// The last value found for `key` (any letter case); empty when none.
    QString lastValue(const QString &key) const;

private:
    void read();

    QString m_fileName;
    QStringList m_categories;
    QStringList m_strings;
    QStringList m_translations;
};

} // namespace ver
