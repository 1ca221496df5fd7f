#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

/// The version block a program of ours carries, in place of a version resource: written at build time by
/// the CMake function `gmr_version_block` (cmake/GmrVersion.cmake) into the ELF section ".gmr_verinfo".
namespace ver {

inline constexpr char kSectionName[] = ".gmr_verinfo";

/// A flat list of (path, value) pairs queried the way a version resource is:
/// "\VarFileInfo\Translation" holds the translation table (eight hexadecimal digits per entry, language
/// then code page, e.g. "041904B0"), "\StringFileInfo\041904B0\FileVersion" a string of that translation.
/// Stored as "GMRVERINFO1", NUL, then path NUL value NUL for each pair (UTF-8), ended by an empty path.
class VersionBlock final
{
public:
    using Entries = QList<std::pair<QString, QString>>;

    /// The block of a program file; nullopt when the file is missing, not ELF or carries none.
    static std::optional<VersionBlock> fromFile(const QString &path);
    /// nullopt when the bytes are not a block (wrong magic, a path or value without its NUL).
    static std::optional<VersionBlock> parse(const QByteArray &bytes);
    /// The section bytes of a block (what the CMake function writes).
    static QByteArray build(const Entries &entries);

    /// Bytes of the block as stored; never 0 for a parsed block.
    qsizetype size() const { return m_size; }
    /// The value under `path` (compared without letter case, as resource paths are); nullopt when absent.
    std::optional<QString> query(const QString &path) const;

private:
    Entries m_entries;
    qsizetype m_size = 0;
};

} // namespace ver
