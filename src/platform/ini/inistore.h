#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

/// INI text in the manner of the classic desktop INI objects: sections and keys compare without letter
/// case but keep their spelling, comments and blank lines survive a round trip, typed reads fall back to
/// the default for a missing or unreadable value.
namespace ini {

class IniStore
{
public:
    virtual ~IniStore() = default;

    QString readString(const QString &section, const QString &key, const QString &def) const;
    /// Decimal or "$hex"; the default when missing or not a number.
    int readInteger(const QString &section, const QString &key, int def) const;
    /// "1" is true, any other non-empty text false; the default when missing or empty.
    bool readBool(const QString &section, const QString &key, bool def) const;
    /// '.' or ',' as decimal separator; the default when missing or not a number.
    double readFloat(const QString &section, const QString &key, double def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    /// Key names of a section, in file order.
    QStringList readSection(const QString &section) const;
    QStringList readSections() const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    /// The whole store as lines of INI text, and back (replacing everything).
    QStringList lines() const;
    void setLines(const QStringList &lines);

protected:
    /// Runs after every change; the file store writes itself here.
    virtual void changed() {}

private:
    struct Line
    {
        QString key;  // empty for a comment or blank line
        QString text; // the value, or the whole comment line
    };
    struct Section
    {
        QString name;
        std::vector<Line> lines;
        QHash<QString, size_t> keys; // folded key name -> its index in `lines`
    };

    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    Section &addSection(const QString &name);
    /// The index of `key` (trimmed) in the section's lines, or -1.
    static qsizetype findKey(const Section &s, const QString &key);
    const Line *findKey(const QString &section, const QString &key) const;
    static void reindex(Section &s);
    void reindexSections();

    std::vector<QString> m_header; // lines before the first section
    std::vector<Section> m_sections;
    QHash<QString, size_t> m_sectionIndex; // folded section name -> its index in m_sections
};

/// A store whose text lives elsewhere (the shared settings kept in the database).
class MemIniFile final : public IniStore
{
};

/// A store on a file: a missing or unreadable file reads as empty, and every write reaches the disk at
/// once through a temporary file renamed into place, so a crash never leaves half a file.
class IniFile final : public IniStore
{
public:
    explicit IniFile(QString path);
    const QString &fileName() const { return m_path; }
    /// True when the last write reached the disk.
    bool lastWriteOk() const { return m_lastWriteOk; }

protected:
    void changed() override;

private:
    QString m_path;
    bool m_lastWriteOk = true;
    bool m_loading = false;
};

} // namespace ini
