#pragma once

#include <QString>

/// The database password check: an Argon2id hash in its standard "$argon2id$..." text form, kept in
/// the database file. It guards access; the file itself is not encrypted.
namespace ado::jet {

/// A new encoded hash of `password` with a random salt. Throws `ado::OleError` when hashing fails.
QString hashPassword(const QString &password);
/// Whether `password` matches `encoded`; a malformed encoded text never matches.
bool verifyPassword(const QString &encoded, const QString &password);

} // namespace ado::jet
