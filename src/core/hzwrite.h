#pragma once

#include <QString>

namespace dataset {
class TDataSet;
}

/// How a data-module dataset reports a write the database refused: every busy level ends, a warning box
/// shows "Не удалось сохранить изменения." with the component name and the error, the edit is cancelled
/// and the rows are read again. Nothing happens for a dataset that is closed by now. Throws only what the
/// re-read throws.
void reportFailedWrite(dataset::TDataSet &dataSet, const QString &error);
