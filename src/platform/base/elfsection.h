#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// Sections of ELF files (32 or 64 bit, either byte order), read straight from the section header table.
namespace elf {

/// The contents of the section called `name` in the ELF image `image`; nullopt when the image is not ELF,
/// is cut short or inconsistent anywhere on the way, or has no such section (or one without file data).
std::optional<QByteArray> sectionOf(const QByteArray &image, const QByteArray &name);

/// The same for a file, which is mapped rather than read whole; nullopt also when it cannot be opened.
std::optional<QByteArray> readSection(const QString &path, const QByteArray &name);

} // namespace elf
