#pragma once

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

#include "platform/capture/capture.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class QFrame;

/// The webcam window: a video device's live picture, still photos as JPEG files and, when the caller
/// allows it, video recordings with or without sound. The caller sets the options and hooks, then calls
/// `ShowModal`. With option 8 the window connects each time it becomes active.
class TfrmWebCam final : public QDialog
{
    Q_OBJECT

public:
    enum Option { woAudio = 1, woRecord = 2, woSettings = 4, woAutoConnect = 8 };

    explicit TfrmWebCam(QWidget *parent = nullptr);
    ~TfrmWebCam() override;

    /// The program's one webcam window; made on first use as a child of `owner`'s window.
    static TfrmWebCam &Instance(QWidget *owner);

    int WebCamOptions = 0;
    /// Before each photo: the photo-file box's name in, the name to write out.
    std::function<void(QString &)> OnGetFotoName;
    /// After a photo was written, with its file name.
    std::function<void(const QString &)> OnFotoDone;
    /// Before each recording: the video-file box's name in, the name to record to out.
    std::function<void(QString &)> OnGetVideoName;

    /// Lays the window out from the options and hooks, fills in the default names and shows it modally.
    int ShowModal();
    /// The layout and default names of `ShowModal`, without showing.
    void ApplyLayout();

    /// Kind 1: the connection error; kind 2: an operation's error with the detail on a new line.
    static QString MakeErrorText(quint32 code, const QString &detail, int kind);
    /// The text shown on the preview panel.
    QString PreviewCaption() const;
    bool Connected() const { return m_session != nullptr; }
    QString LastErrorText() const { return m_lastErrorText; }

    QFrame *pnlPreview;
    QLabel *lbPreview;
    QWidget *pnlCfg;
    QLabel *lbVideoSrc;
    QComboBox *cbVideo;
    QLabel *lbAudioSrc;
    QComboBox *cbAudio;
    QLabel *lbVideoFile;
    QLineEdit *fneVideo;
    QLabel *lbFotoFile;
    QLineEdit *fneFoto;
    QToolButton *btPlay;
    QToolButton *btStop;
    QToolButton *btRec;
    QToolButton *btFoto;
    QToolButton *btCfg;
    QMenu *pmCfg;
    QAction *miCfgCam;
    QAction *miCfgVideo;
    QAction *miCfgAudio;
    QTimer *tmrRecBtn;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void buildPreview();
    void buildSettings();
    QToolBar *buildToolBar();
    void buildSettingsMenu();
    void layOutWidgets(QToolBar *tblBtns);
    void connectWidgets();
    void setCaption(const QString &text);
    void letMessagesRun();
    void FormActivate();
    void EnumDevices();
    void btPlayClick(bool withSender);
    quint32 ConnectCamera();
    void DisconnectCamera();
    void UpdateButtons();
    void cbVideoChange();
    void btFotoClick();
    quint32 TakePhoto();
    void btRecClick(bool withSender);
    quint32 StartRecording();
    quint32 StopRecording();
    static QString CheckFileWritable(const QString &fileName);
    void btCfgClick();
    void miCfgCamClick();
    void tmrRecBtnTimer();
    void disconnectOnClose();

    QList<capture::Device> m_videoDevices;
    QList<capture::Device> m_audioDevices;
    std::unique_ptr<capture::Session> m_session;
    QString m_lastErrorText;
    QString m_programDir;
    QAction *m_recAction = nullptr;
    QAction *m_cfgAction = nullptr;
    QAction *m_spr2Action = nullptr;
    bool m_activating = false;
    bool m_activatePending = false;
    bool m_recBlinkOff = false;
};
