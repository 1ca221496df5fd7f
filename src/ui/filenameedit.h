#pragma once

#include <QString>

class QLineEdit;
class QWidget;

/// A file-name edit: the name, and a button at its end choosing it with an open or save dialog
/// (filter in the application's form, "Excel files|*.xlsx").
QLineEdit *newFileNameEdit(QWidget *parent, const QString &objectName, const QString &filter, bool forSaving);
