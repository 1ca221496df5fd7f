/*
 * Both boxes share one run that builds a modal QInputDialog in text mode with Russian button
 * texts; password differs only in hidden echo and an empty preset.
 */
#include "platform/gui/qtinputboxes.h"

#include <QInputDialog>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

std::optional<QString> run(QWidget *parent, const QString &caption, const QString &prompt, const QString &defaultText,
                           QLineEdit::EchoMode echo)
{
    QInputDialog dlg(parent);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(defaultText);
    dlg.setTextEchoMode(echo);
    dlg.setOkButtonText(u"OK"_s);
    dlg.setCancelButtonText(u"Отмена"_s);
    // Cancel or closing the box gives nullopt, while an accepted empty field gives an empty
    // string, so callers can tell the two apart.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

} // namespace

std::optional<QString> QtInputBoxes::text(QWidget *parent, const QString &caption, const QString &prompt,
                                          const QString &defaultText)
{
    return run(parent, caption, prompt, defaultText, QLineEdit::Normal);
}

std::optional<QString> QtInputBoxes::password(QWidget *parent, const QString &caption, const QString &prompt)
{
    return run(parent, caption, prompt, {}, QLineEdit::Password);
}

} // namespace gui
