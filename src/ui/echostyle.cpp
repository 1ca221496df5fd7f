/*
 * Masks a line edit's text with stars through a proxy style that the edit owns, and that style
 * answers only the two password hints.
 */
#include "ui/echostyle.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

class StarEchoStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        // A delay of 0 masks each character at once instead of showing it briefly.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void SetStarEcho(QLineEdit *edit)
{
    auto *style = new StarEchoStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}
