/*
 * Reads and writes the version block. fromFile takes the named ELF section and hands its bytes to
 * parse. build writes the same layout that parse reads, and query searches the parsed pairs.
 */
#include "platform/base/versionblock.h"

#include "platform/base/elfsection.h"

namespace ver {

namespace {

const QByteArray kMagic = QByteArrayLiteral("GMRVERINFO1");

} // namespace

std::optional<VersionBlock> VersionBlock::fromFile(const QString &path)
{
    const auto bytes = elf::readSection(path, QByteArray(kSectionName));
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

std::optional<VersionBlock> VersionBlock::parse(const QByteArray &bytes)
{
    // The magic must be followed by its NUL, so "GMRVERINFO1X" is rejected.
    if (!bytes.startsWith(kMagic + '\0'))
        return std::nullopt;
    VersionBlock block;
    block.m_size = bytes.size();
    qsizetype pos = kMagic.size() + 1;
    // Takes the bytes up to the next NUL and moves past that NUL; when there is no NUL left it
    // reports failure.
    const auto next = [&](QByteArray &out) {
        const qsizetype end = bytes.indexOf('\0', pos);
        if (end < 0)
            return false;
        out = bytes.mid(pos, end - pos);
        pos = end + 1;
        return true;
    };
    // The loop also ends at the end of the bytes, so a block without its closing empty path still
    // parses.
    while (pos < bytes.size()) {
        QByteArray path;
        QByteArray value;
        if (!next(path))
            return std::nullopt;
        // The empty path ends the list; any bytes after it are ignored, though m_size counts them.
        if (path.isEmpty())
            break;
        if (!next(value))
            return std::nullopt;
        block.m_entries.append({QString::fromUtf8(path), QString::fromUtf8(value)});
    }
    return block;
}

QByteArray VersionBlock::build(const Entries &entries)
{
    QByteArray out = kMagic + '\0';
    for (const auto &[path, value] : entries)
        out += path.toUtf8() + '\0' + value.toUtf8() + '\0';
    return out + '\0';
}

std::optional<QString> VersionBlock::query(const QString &path) const
{
    // A linear scan in which the first of several equal paths wins.
    for (const auto &[p, value] : m_entries) {
        if (p.compare(path, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace ver
