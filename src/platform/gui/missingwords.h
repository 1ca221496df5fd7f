#pragma once

#include <QTranslator>

namespace gui {

/// The words of Qt's own dialogs that the system's Russian Qt catalogue lacks (the file dialog's types of
/// entries); installed beside that catalogue, it answers nothing else.
class MissingQtWords final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace gui
