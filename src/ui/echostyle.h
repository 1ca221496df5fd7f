#pragma once

class QLineEdit;

/// Password echo: the edit shows one "*" for each character typed.
void SetStarEcho(QLineEdit *edit);
