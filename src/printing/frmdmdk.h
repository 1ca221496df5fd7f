#pragma once

#include "printing/atolfrdrv.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TDMDKPost;
namespace gui {
class Timer;
}

/// "Списание ЮИ через ТМ ГИИС ДМДК": the last fiscal receipt and the item's UIN, sent to the state
/// register's transport module. The window stays responsive while a send runs; closing it (its close
/// button or Escape) abandons the send.
class TfrmDMDK final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDMDK(QWidget *parent = nullptr);
    ~TfrmDMDK() override;

    /// Fills the edits and shows the dialog modally.
    void ShowForCheck(const TFRLasDocInfo &info, const QString &uin);
    /// Fills the edits.
    void Fill(const TFRLasDocInfo &info, const QString &uin);
    /// 0 idle, 1 sending, 2 success, 3 error.
    void ShowResult(int kind, const QString &text);
    /// A send is waiting for the transport module's answer.
    bool Sending() const;

    /// How long a send waits for the transport module.
    int TimeoutMs = 30000;

    QLineEdit *edOrgName = nullptr;
    QLineEdit *edINN = nullptr;
    QLineEdit *edAdr = nullptr;
    QLineEdit *edFN = nullptr;
    QLineEdit *edShift = nullptr;
    QLineEdit *edChkN = nullptr;
    QLineEdit *edChkDt = nullptr;
    QLineEdit *edChkAm = nullptr;
    QLineEdit *edUIN = nullptr;
    QLabel *lbResult = nullptr;
    QPushButton *btSendData = nullptr;
    QPushButton *btClose = nullptr;

public slots:
    void reject() override;

private:
    void btSendDataClick();
    void sent(const QString &failure, const QByteArray &body);

    QHBoxLayout *m_resultRow = nullptr; // the result line and the buttons
    TDMDKPost *m_post = nullptr;
    gui::Timer *m_closeTimer = nullptr;
};
