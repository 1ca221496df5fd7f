#pragma once

#include <QDialog>

namespace dataset {
class TDataSet;
}

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class TvemraDBLookupEdit;

/// The login window "Авторизация": a user picked from the enabled users and a password. Shown once at
/// start-up, between opening the database and showing the main window.
class TfrmAuth final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAuth(QWidget *parent = nullptr);

    /// Runs the dialog; the name of the user who logged in (also the current user name), or "" when the
    /// user left with "Выход" or closed the window.
    QString Login();

    void FormShow();
    void btOkClick();
    void btCancelClick();
    void lcbNmCloseUp();
    /// A user row is offered only when it is enabled.
    static void lcbNmLookupAcceptRecord(dataset::TDataSet &DataSet, bool &Accept);

    void reject() override { btCancelClick(); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// The window sees Enter before the user picker does (key preview).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Enter while the picker's list is closed: as a click on OK.
    bool enterKey();
    /// The password of `usrId` matched as a plain text of an earlier installation: keep its hash instead.
    void rehashPassword(const QVariant &usrId, const QString &typed);
    void loginFailed(const QString &text);

    QStackedWidget *nb;
    QWidget *nbpAuth;
    TvemraDBLookupEdit *lcbNm;
    QLineEdit *edPwd;
    QPushButton *btOk;
    QPushButton *btCancel;
};
