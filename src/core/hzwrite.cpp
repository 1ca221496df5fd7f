#include "core/hzwrite.h"

#include "core/busy.h"
#include "core/dberrortext.h"
#include "platform/dataset/dataset.h"
#include "platform/gui/messageboxes.h"

using namespace Qt::Literals::StringLiterals;

void reportFailedWrite(dataset::TDataSet &dataSet, const QString &error)
{
    if (!dataSet.Active())
        return;
    // The box must not sit behind the busy window, whatever nesting the caller built up.
    busy().DoHide(false);
    gui::boxes().warning(nullptr, u"Не удалось сохранить изменения."_s + u'\r' + dataSet.Name() + u": "_s
                                      + dbErrorText(error, dataSet.Name()));
    dataSet.Cancel();
    dataSet.Refresh();
}
