/*
 * Gives a column's header text, falling back to its field's label, with "|" turned into line
 * breaks.
 */
#include "controls/dbgridcolumn.h"

#include "platform/dataset/field.h"

namespace controls {

QString DBGridColumn::ShownTitle() const
{
    QString t = Title;
    if (t.isEmpty() && Field)
        t = Field->DisplayLabel();
    t.replace(u'|', u'\n');
    return t;
}

} // namespace controls
