#pragma once

#include "monkey/failure.h"

#include <QtGlobal>

#include <optional>

namespace monkey {

// The screen every window must fit.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

/// A visible window larger than the screen, with the innermost widget that makes it so.
std::optional<Failure> oversizedWindow();

/// A box's text that only a library or the database could have written, never the program on purpose.
bool rawText(const QString &boxText);

/// A Qt message that fails the run: a warning or worse, other than the platform's notes and QTest's own.
bool failingQtMessage(QtMsgType type, const QString &text);

} // namespace monkey
