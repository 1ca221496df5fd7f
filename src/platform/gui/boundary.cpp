#include "platform/gui/boundary.h"

#include "platform/gui/messageboxes.h"

namespace gui {

void showErrorText(QWidget *parent, const QString &text)
{
    boxes().error(parent, text);
}

} // namespace gui
