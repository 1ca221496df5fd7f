#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QLabel;

/// The splash window of the start-up: name, description, logo and a status line.
class TfrmSplh final : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplh(QWidget *parent = nullptr);

    QLabel *imLogo;
    QLabel *lbAppNm;
    QLabel *lbAppDesc;
    QLabel *pnlTxt;
};

/// Creates the splash when missing and shows or updates it: with a title, the name, description, icon and
/// status; the status text in any case.
void ShowSplh(const QString &title, const QString &text, const QIcon &icon, const QString &desc);
/// Closes the splash; it frees itself.
void HideSplh();
/// The splash while it is shown; null otherwise.
TfrmSplh *frmSplh();
