#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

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
    static bool lcbNmLookupAcceptRecord(bool enabled) { return enabled; }

    void reject() override { btCancelClick(); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// Fills the user picker from `DM().tbUsr` (the lookup edit's list source while the dialog runs).
    void loadUsers();
    /// The password of `usrId` matched as a plain text of an earlier installation: keep its hash instead.
    void rehashPassword(const QVariant &usrId, const QString &typed);
    void loginFailed(const QString &text);

    QStackedWidget *nb;
    QWidget *nbpAuth;
    QComboBox *lcbNm;
    QLineEdit *edPwd;
    QPushButton *btOk;
    QPushButton *btCancel;
};
