#pragma once

#include <QString>

// The database password setting is kept scrambled so that it does not read at a glance in a settings
// file. This is obfuscation, not protection: anyone with the program can turn it back.

/// The plain password of a scrambled setting (at most 126 characters); "" for an empty or malformed one.
QString DecodeStr(const QString &stored);
/// The scrambled form of a password, for whoever writes the setting.
QString EncodeStr(const QString &plain);
