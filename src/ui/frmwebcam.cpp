/*
 * Shows a camera preview in a dialog and lets the user connect, disconnect, take JPEG photos and
 * record video through capture::backend(). Instance() makes one dialog, and ShowModal opens it
 * after refreshing the proposed file names and the rows and buttons the options enable. Activation
 * then enumerates devices and, with woAutoConnect, connects. The play and stop buttons form an
 * exclusive pair whose checked button is the requested state. btPlayClick acts on that state, and
 * UpdateButtons derives every button from whether a session is running. Each operation returns 0
 * or capture::kEFail and leaves its reason in m_lastErrorText, which MakeErrorText turns into the
 * caption or a warning.
 */
#include "ui/frmwebcam.h"

#include "core/paths.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "ui/filenameedit.h"
#include "ui/themeicons.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Photos are written at the quality the window has always used: small files, enough for a record.
constexpr int kFotoQuality = 30;
// Blink period of the record button while recording; each timer tick toggles its icon.
constexpr int kBlinkMs = 700;

// QPointer nulls itself when the dialog is deleted, so Instance builds a new dialog instead of
// returning a dangling one.
QPointer<TfrmWebCam> g_instance;

// A 32x32 transparent pixmap, matching the tool bar's icon size, painted antialiased by the given
// callback.
QIcon drawnIcon(const std::function<void(QPainter &)> &draw)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

QIcon recIcon()
{
    return drawnIcon([](QPainter &p) {
        p.setPen(QPen(QColor(0x80, 0, 0), 1.5));
        p.setBrush(QColor(0xE0, 0x20, 0x20));
        p.drawEllipse(QRectF(7, 7, 18, 18));
    });
}

QIcon fotoIcon()
{
    return drawnIcon([](QPainter &p) {
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
        p.setBrush(QColor(0x70, 0x70, 0x78));
        p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
        p.drawRect(QRectF(10, 5, 10, 5));
        p.setBrush(QColor(0xB0, 0xD0, 0xF0));
        p.drawEllipse(QRectF(10, 11, 13, 13));
    });
}

QToolButton *toolButton(QToolBar *bar, const QString &name, const QIcon &icon, const QString &hint, bool checkable)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

/// The camera's formats and resolutions; the chosen one, or nullopt when cancelled.
std::optional<capture::VideoFormat> chooseFormat(QWidget *parent, const QString &caption,
                                                 const QList<capture::VideoFormat> &formats,
                                                 const capture::VideoFormat &current)
{
    // The current format is preselected when it appears in the list; otherwise no row is current.
    QDialog dialog(parent);
    dialog.setObjectName(u"dlgCamFormat"_s);
    dialog.setWindowTitle(caption);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(u"lstFormats"_s);
    for (const capture::VideoFormat &f : formats) {
        list->addItem(f.caption());
        if (f == current)
            list->setCurrentRow(list->count() - 1);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click accepts with the clicked row current.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(u"Формат изображения камеры:"_s, &dialog));
    layout->addWidget(list);
    layout->addWidget(buttons);
    // OK with no row selected also gives nullopt.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    // The row maps straight back into formats because the items were added in the same order.
    return formats.at(list->currentRow());
}

} // namespace

// The program folder is read once and used by ApplyLayout as the prefix of the proposed file
// names.
TfrmWebCam::TfrmWebCam(QWidget *parent) : QDialog(parent), m_programDir(AppPaths::programDir())
{
    setObjectName(u"frmWebCam"_s);
    setWindowTitle(u"Web камера"_s);
    setMinimumSize(556, 484);
    // buildSettings must run before buildToolBar, which parents the bar to pnlCfg. layOutWidgets
    // and connectWidgets need every widget already built.
    buildPreview();
    buildSettings();
    QToolBar *tblBtns = buildToolBar();
    buildSettingsMenu();
    // Started only by a successful recording start, and stopped by its own handler once recording
    // ends.
    tmrRecBtn = new QTimer(this);
    tmrRecBtn->setObjectName(u"tmrRecBtn"_s);
    tmrRecBtn->setInterval(kBlinkMs);
    layOutWidgets(tblBtns);
    connectWidgets();
}

void TfrmWebCam::buildPreview()
{
    pnlPreview = new QFrame(this);
    pnlPreview->setObjectName(u"pnlPreview"_s);
    pnlPreview->setFrameShape(QFrame::StyledPanel);
    pnlPreview->setAutoFillBackground(true);
    lbPreview = new QLabel(u"Просмотр"_s, pnlPreview);
    lbPreview->setObjectName(u"lbPreview"_s);
    lbPreview->setAlignment(Qt::AlignCenter);
    lbPreview->setWordWrap(true);
    auto *previewLayout = new QGridLayout(pnlPreview);
    previewLayout->setContentsMargins(2, 2, 2, 2);
    previewLayout->addWidget(lbPreview, 0, 0);
}

void TfrmWebCam::buildSettings()
{
    pnlCfg = new QWidget(this);
    pnlCfg->setObjectName(u"pnlCfg"_s);
    lbVideoSrc = new QLabel(u"Источник видео:"_s, pnlCfg);
    lbVideoSrc->setObjectName(u"lbVideoSrc"_s);
    cbVideo = new QComboBox(pnlCfg);
    cbVideo->setObjectName(u"cbVideo"_s);
    lbAudioSrc = new QLabel(u"Источник звука:"_s, pnlCfg);
    lbAudioSrc->setObjectName(u"lbAudioSrc"_s);
    cbAudio = new QComboBox(pnlCfg);
    cbAudio->setObjectName(u"cbAudio"_s);
    lbVideoFile = new QLabel(u"Файл для записи видео:"_s, pnlCfg);
    lbVideoFile->setObjectName(u"lbVideoFile"_s);
    fneVideo = newFileNameEdit(pnlCfg, u"fneVideo"_s, u"AVI|*.avi"_s, true);
    lbFotoFile = new QLabel(u"Файл для записи фото:"_s, pnlCfg);
    lbFotoFile->setObjectName(u"lbFotoFile"_s);
    fneFoto = newFileNameEdit(pnlCfg, u"fneFoto"_s, u"JPG|*.jpg"_s, true);
}

QToolBar *TfrmWebCam::buildToolBar()
{
    auto *tblBtns = new QToolBar(pnlCfg);
    tblBtns->setObjectName(u"tblBtns"_s);
    tblBtns->setIconSize(QSize(32, 32));
    btPlay = toolButton(tblBtns, u"btPlay"_s, style()->standardIcon(QStyle::SP_MediaPlay), u"Подключится к камере"_s,
                        true);
    btStop = toolButton(tblBtns, u"btStop"_s, style()->standardIcon(QStyle::SP_MediaStop), u"Отключится от камеры"_s,
                        true);
    // Starts disconnected: stop is the checked button of the exclusive pair.
    btStop->setChecked(true);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(btPlay);
    group->addButton(btStop);
    tblBtns->addSeparator()->setObjectName(u"tbSpr1"_s);
    btRec = toolButton(tblBtns, u"btRec"_s, recIcon(), u"Старт/стоп записи видео"_s, true);
    btFoto = toolButton(tblBtns, u"btFoto"_s, fotoIcon(), u"Сделать фото "_s, false);
    QAction *spr2 = tblBtns->addSeparator();
    spr2->setObjectName(u"tbSpr2"_s);
    btCfg = toolButton(tblBtns, u"btCfg"_s, themeIcon(themeicons::kSettings), u"Настройки..."_s, false);

    // Widgets on a tool bar are shown and hidden through their actions.
    const auto actionOf = [tblBtns](QWidget *w) {
        for (QAction *a : tblBtns->actions()) {
            if (tblBtns->widgetForAction(a) == w)
                return a;
        }
        return static_cast<QAction *>(nullptr);
    };
    m_recAction = actionOf(btRec);
    m_cfgAction = actionOf(btCfg);
    // A separator is itself an action, so it is kept directly.
    m_spr2Action = spr2;
    return tblBtns;
}

void TfrmWebCam::buildSettingsMenu()
{
    pmCfg = new QMenu(this);
    pmCfg->setObjectName(u"pmCfg"_s);
    miCfgCam = pmCfg->addAction(u"Камера"_s);
    miCfgCam->setObjectName(u"miCfgCam"_s);
    miCfgVideo = pmCfg->addAction(u"Видеокодек"_s);
    miCfgVideo->setObjectName(u"miCfgVideo"_s);
    miCfgAudio = pmCfg->addAction(u"Аудиокодек"_s);
    miCfgAudio->setObjectName(u"miCfgAudio"_s);
    // The platform's capture offers no setting pages of its encoders.
    miCfgVideo->setEnabled(false);
    miCfgAudio->setEnabled(false);
}

void TfrmWebCam::layOutWidgets(QToolBar *tblBtns)
{
    auto *rows = new QGridLayout;
    // Column 1, the inputs, takes all the extra width.
    rows->setColumnStretch(1, 1);
    rows->addWidget(lbVideoSrc, 0, 0);
    rows->addWidget(cbVideo, 0, 1);
    rows->addWidget(lbAudioSrc, 1, 0);
    rows->addWidget(cbAudio, 1, 1);
    rows->addWidget(lbVideoFile, 2, 0);
    rows->addWidget(fneVideo, 2, 1);
    rows->addWidget(lbFotoFile, 3, 0);
    rows->addWidget(fneFoto, 3, 1);
    auto *cfgLayout = new QHBoxLayout(pnlCfg);
    cfgLayout->setContentsMargins(4, 4, 4, 4);
    cfgLayout->addLayout(rows, 1);
    cfgLayout->addWidget(tblBtns, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pnlPreview, 1);
    layout->addWidget(pnlCfg);
}

void TfrmWebCam::connectWidgets()
{
    // Play and stop run the same handler. The exclusive group has already moved the check, and
    // btPlayClick reads btPlay's state to choose between connecting and disconnecting.
    connect(btPlay, &QToolButton::clicked, this, [this] { btPlayClick(true); });
    connect(btStop, &QToolButton::clicked, this, [this] { btPlayClick(true); });
    connect(btFoto, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { btFotoClick(); }); });
    connect(btRec, &QToolButton::clicked, this, [this] { btRecClick(true); });
    connect(btCfg, &QToolButton::clicked, this, &TfrmWebCam::btCfgClick);
    connect(miCfgCam, &QAction::triggered, this, &TfrmWebCam::miCfgCamClick);
    // Picking another video or audio source reconnects at once if connected.
    connect(cbVideo, &QComboBox::activated, this, &TfrmWebCam::cbVideoChange);
    connect(cbAudio, &QComboBox::activated, this, &TfrmWebCam::cbVideoChange);
    connect(tmrRecBtn, &QTimer::timeout, this, &TfrmWebCam::tmrRecBtnTimer);
}

TfrmWebCam::~TfrmWebCam()
{
    // Released in the destructor body, before the dialog's child widgets, pnlPreview among them,
    // are deleted.
    m_session.reset();
}

TfrmWebCam &TfrmWebCam::Instance(QWidget *owner)
{
    // The owner's top-level window becomes the parent. Later calls ignore owner and return the
    // same dialog.
    if (!g_instance)
        g_instance = new TfrmWebCam(owner ? owner->window() : nullptr);
    return *g_instance;
}

int TfrmWebCam::ShowModal()
{
    ApplyLayout();
    return exec();
}

void TfrmWebCam::ApplyLayout()
{
    UpdateButtons();
    // A stamp of the form yyyy-MM-dd-hh-mm-ss, so each showing proposes fresh names that sort by
    // time.
    const QString stamp = gui::clock().now().toString(u"yyyy-MM-dd-hh-mm-ss"_s);
    fneVideo->setText(m_programDir + stamp + u'.' + capture::backend().recordingSuffix());
    fneFoto->setText(m_programDir + stamp + u".jpg"_s);
    // A file row is shown only when no callback supplies that name; the video row also needs
    // woRecord.
    const bool videoRow = !OnGetVideoName && (WebCamOptions & woRecord);
    const bool fotoRow = !OnGetFotoName;
    lbVideoFile->setVisible(videoRow);
    fneVideo->setVisible(videoRow);
    lbFotoFile->setVisible(fotoRow);
    fneFoto->setVisible(fotoRow);
    const bool audio = WebCamOptions & woAudio;
    lbAudioSrc->setVisible(audio);
    cbAudio->setVisible(audio);
    // Hiding an action also hides the tool bar widget it stands for.
    m_recAction->setVisible(WebCamOptions & woRecord);
    m_spr2Action->setVisible(WebCamOptions & woSettings);
    m_cfgAction->setVisible(WebCamOptions & woSettings);
}

QString TfrmWebCam::MakeErrorText(quint32 code, const QString &detail, int kind)
{
    // Example: 255 becomes "000000FF", shown followed by "h.".
    const QString hex = QString::number(code, 16).toUpper().rightJustified(8, u'0');
    // Kind 1 builds the one-line connect-failure caption and kind 2 a two-line warning text; any
    // other kind gives an empty string.
    switch (kind) {
    case 1: return u"Не удалось подключится к камере."_s + u' ' + u"Ошибка"_s + u' ' + hex + u"h. "_s + detail;
    case 2: return u"Ошибка"_s + u' ' + hex + u"h. "_s + u'\n' + detail;
    default: return {};
    }
}

QString TfrmWebCam::PreviewCaption() const
{
    return lbPreview->text();
}

bool TfrmWebCam::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // Showing activates the window; the platform may report the activation before or after the show.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && !m_activatePending) {
        m_activatePending = true;
        QTimer::singleShot(0, this, [this] {
            m_activatePending = false;
            if (isVisible() && isActiveWindow())
                gui::atBoundary(this, [&] { FormActivate(); });
        });
    }
    return handled;
}

void TfrmWebCam::closeEvent(QCloseEvent *event)
{
    // closeEvent covers the title-bar close and done covers accept and reject, so the camera is
    // released on either route.
    disconnectOnClose();
    QDialog::closeEvent(event);
}

void TfrmWebCam::done(int result)
{
    disconnectOnClose();
    QDialog::done(result);
}

void TfrmWebCam::disconnectOnClose()
{
    // Nothing to do without a session. Otherwise stop is checked so that btPlayClick takes its
    // disconnect branch.
    if (!m_session)
        return;
    btStop->setChecked(true);
    btPlayClick(true);
}

void TfrmWebCam::setCaption(const QString &text)
{
    lbPreview->setText(text);
}

void TfrmWebCam::letMessagesRun()
{
    // User input is left out, so captions repaint during long calls without clicks re-entering the
    // handlers.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmWebCam::FormActivate()
{
    // m_activating stops an activation that arrives during letMessagesRun from starting a second
    // enumeration.
    if (m_activating || !isVisible())
        return;
    m_activating = true;
    setCaption(u"Инициализация..."_s);
    letMessagesRun();
    EnumDevices();
    // Without woAudio no audio source is selected, and ConnectCamera then passes none.
    if (!(WebCamOptions & woAudio))
        cbAudio->setCurrentIndex(-1);
    if (WebCamOptions & woAutoConnect) {
        // With no camera found, auto-connect only reports that in the caption.
        if (cbVideo->count() > 0) {
            if (cbVideo->currentIndex() < 0)
                cbVideo->setCurrentIndex(0);
            // btPlay is checked before the call so that btPlayClick takes the connect branch.
            btPlay->setChecked(true);
            btPlayClick(true);
        } else {
            setCaption(u"Камера не найдена."_s);
            letMessagesRun();
        }
    }
    UpdateButtons();
    m_activating = false;
}

void TfrmWebCam::EnumDevices()
{
    // Each combo index maps to a kept device list. Video index i is m_videoDevices[i]; audio index
    // i is m_audioDevices[i-1], after the leading "none" entry.
    cbVideo->clear();
    cbAudio->clear();
    m_videoDevices = capture::backend().videoInputs();
    for (const capture::Device &d : std::as_const(m_videoDevices))
        cbVideo->addItem(d.name);
    m_audioDevices = capture::backend().audioInputs();
    cbAudio->addItem(u"Нет"_s);
    for (const capture::Device &d : std::as_const(m_audioDevices))
        cbAudio->addItem(d.name);
    if (cbVideo->count() > 0)
        cbVideo->setCurrentIndex(0);
    // The first real audio device is preselected when one exists, otherwise "none".
    cbAudio->setCurrentIndex(cbAudio->count() > 1 ? 1 : 0);
}

// withSender marks a user-driven call. Only then is the window disabled and progress captions
// shown around the work; nested calls pass false.
void TfrmWebCam::btPlayClick(bool withSender)
{
    m_lastErrorText.clear();
    if (withSender) {
        setEnabled(false);
        letMessagesRun();
    }
    if (btPlay->isChecked()) {
        if (withSender) {
            setCaption(u"Выполняется подключение к камере..."_s);
            UpdateButtons();
            letMessagesRun();
        }
        const quint32 code = ConnectCamera();
        if (code == 0) {
            setCaption(u"Просмотр"_s);
        } else {
            // The text is built before the nested disconnect, because that call clears
            // m_lastErrorText.
            const QString text = MakeErrorText(code, m_lastErrorText, 1);
            // Checking stop makes the nested call tear down whatever was half-connected, and the
            // error then stays as the caption.
            btStop->setChecked(true);
            btPlayClick(false);
            setCaption(text);
        }
    } else {
        if (withSender) {
            setCaption(u"Выполняется отключение от камеры..."_s);
            letMessagesRun();
        }
        DisconnectCamera();
        if (withSender)
            setCaption(u"Просмотр"_s);
    }
    if (withSender) {
        UpdateButtons();
        letMessagesRun();
        setEnabled(true);
    }
}

quint32 TfrmWebCam::ConnectCamera()
{
    m_lastErrorText.clear();
    DisconnectCamera();
    const int video = cbVideo->currentIndex();
    // An empty combo gives index -1, which ends here.
    if (video < 0 || video >= m_videoDevices.size()) {
        m_lastErrorText = u"Не выбран источник видео."_s;
        return capture::kEFail;
    }
    const int audio = cbAudio->currentIndex();
    std::optional<capture::Device> audioDevice;
    // Index 0 is "none" and leaves audioDevice empty. Example: index 2 picks m_audioDevices[1].
    if (audio >= 1 && audio - 1 < m_audioDevices.size())
        audioDevice = m_audioDevices.at(audio - 1);
    QString error;
    m_session = capture::backend().connect(m_videoDevices.at(video), audioDevice, pnlPreview, &error);
    // On a null session, error holds the backend's reason, which is passed on as the error text.
    if (!m_session) {
        m_lastErrorText = error;
        return capture::kEFail;
    }
    auto *grid = static_cast<QGridLayout *>(pnlPreview->layout());
    // The preview takes the same grid cell as lbPreview and is raised above the caption label.
    grid->addWidget(m_session->preview(), 0, 0);
    m_session->preview()->show();
    m_session->preview()->raise();
    return 0;
}

void TfrmWebCam::DisconnectCamera()
{
    m_lastErrorText.clear();
    // A running recording is stopped before the session is dropped; its result is not checked
    // here.
    if (m_session)
        m_session->stopRecording();
    m_session.reset();
    // btRec is unchecked without a click, so the blink timer stops itself on its next tick.
    btRec->setChecked(false);
}

void TfrmWebCam::UpdateButtons()
{
    // The checked pair follows the actual session rather than the last click: a session that has
    // stopped shows as stop.
    const bool running = cbVideo->count() > 0 && m_session && m_session->running();
    (running ? btPlay : btStop)->setChecked(true);
    // Each control is enabled only where using it would change something. Example: while connected
    // and recording, the video file name and settings are disabled, but Stop is not.
    btPlay->setEnabled(!btPlay->isChecked() && cbVideo->count() > 0);
    btStop->setEnabled(!btStop->isChecked());
    btRec->setEnabled(btPlay->isChecked());
    btFoto->setEnabled(btPlay->isChecked());
    fneVideo->setEnabled(!btRec->isChecked());
    btCfg->setEnabled(btPlay->isChecked() && !btRec->isChecked());
}

void TfrmWebCam::cbVideoChange()
{
    // While disconnected nothing happens; the new choice is used on the next connect.
    if (!btPlay->isChecked())
        return;
    setEnabled(false);
    setCaption(u"Выполняется подключение к камере..."_s);
    letMessagesRun();
    // Disconnects and reconnects with the new selection, without progress captions, while the
    // window stays disabled.
    btStop->setChecked(true);
    btPlayClick(false);
    letMessagesRun();
    btPlay->setChecked(true);
    btPlayClick(false);
    UpdateButtons();
    letMessagesRun();
    setEnabled(true);
}

void TfrmWebCam::btFotoClick()
{
    // A callback may replace the proposed photo name. The result goes back into the edit, so
    // TakePhoto and OnFotoDone use it.
    if (OnGetFotoName) {
        QString name = fneFoto->text();
        OnGetFotoName(name);
        fneFoto->setText(name);
    }
    const quint32 code = TakePhoto();
    if (code == 0) {
        if (OnFotoDone)
            OnFotoDone(fneFoto->text());
    } else {
        gui::boxes().warning(this, MakeErrorText(code, m_lastErrorText, 2));
    }
}

quint32 TfrmWebCam::TakePhoto()
{
    m_lastErrorText.clear();
    if (!m_session)
        return capture::kEFail;
    const QImage frame = m_session->grab();
    // A null frame means the camera has not delivered a picture yet.
    if (frame.isNull()) {
        m_lastErrorText = u"Камера ещё не передала изображение."_s;
        return capture::kEFail;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(fneFoto->text());
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastErrorText = file.errorString();
        return capture::kEFail;
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kFotoQuality);
    // The frame is converted to 32-bit RGB before it is encoded.
    if (!writer.write(frame.convertToFormat(QImage::Format_RGB32))) {
        m_lastErrorText = writer.errorString();
        return capture::kEFail;
    }
    if (!file.commit()) {
        m_lastErrorText = file.errorString();
        return capture::kEFail;
    }
    return 0;
}

void TfrmWebCam::btRecClick(bool withSender)
{
    setEnabled(false);
    // The icon is reset to the full dot, undoing any blink phase.
    btRec->setIcon(recIcon());
    letMessagesRun();
    if (btRec->isChecked()) {
        if (OnGetVideoName) {
            QString name = fneVideo->text();
            OnGetVideoName(name);
            fneVideo->setText(name);
        }
        const quint32 code = StartRecording();
        if (code == 0) {
            tmrRecBtn->start();
        } else {
            gui::boxes().warning(this, MakeErrorText(code, m_lastErrorText, 2));
            // On failure the button is unchecked and the handler re-entered to take the stop
            // branch. StopRecording returns 0 there when the session is not recording.
            btRec->setChecked(false);
            btRecClick(false);
        }
    } else {
        const quint32 code = StopRecording();
        if (code != 0) {
            gui::boxes().warning(this, u"Ошибка"_s + u' ' + QString::number(code, 16).toUpper().rightJustified(8, u'0')
                                           + u"h. "_s + u'\n' + m_lastErrorText);
        }
    }
    Q_UNUSED(withSender);
    letMessagesRun();
    setEnabled(true);
    UpdateButtons();
}

quint32 TfrmWebCam::StartRecording()
{
    if (!m_session)
        return capture::kEFail;
    // Checked before the backend starts, so a bad path is reported with the file's own error text.
    m_lastErrorText = CheckFileWritable(fneVideo->text());
    if (!m_lastErrorText.isEmpty())
        return capture::kEFail;
    m_lastErrorText = m_session->startRecording(fneVideo->text());
    return m_lastErrorText.isEmpty() ? 0 : capture::kEFail;
}

quint32 TfrmWebCam::StopRecording()
{
    m_lastErrorText.clear();
    // Stopping when nothing is recording counts as success.
    if (!m_session || !m_session->recording())
        return 0;
    m_lastErrorText = m_session->stopRecording();
    return m_lastErrorText.isEmpty() ? 0 : capture::kEFail;
}

QString TfrmWebCam::CheckFileWritable(const QString &fileName)
{
    QFile file(fileName);
    const bool existed = file.exists();
    // ReadWrite creates a missing file. A file created only for this check is removed again, while
    // an existing one is left as it was.
    if (!file.open(QIODevice::ReadWrite))
        return file.errorString();
    file.close();
    if (!existed)
        file.remove();
    return {};
}

void TfrmWebCam::btCfgClick()
{
    // The menu opens at the mouse position, not under the button.
    pmCfg->popup(QCursor::pos());
}

void TfrmWebCam::miCfgCamClick()
{
    if (!m_session)
        return;
    const QList<capture::VideoFormat> formats = m_session->formats();
    // A session that reports no formats opens no dialog.
    if (formats.isEmpty())
        return;
    // The dialog is titled with the camera's name; a cancel leaves the format unchanged.
    if (const auto chosen = chooseFormat(this, cbVideo->currentText(), formats, m_session->format()))
        m_session->setFormat(*chosen);
}

void TfrmWebCam::tmrRecBtnTimer()
{
    // Once recording has ended, the timer stops itself and the full icon returns, so the button is
    // never left blank.
    if (!btRec->isChecked()) {
        tmrRecBtn->stop();
        m_recBlinkOff = false;
        btRec->setIcon(recIcon());
        return;
    }
    m_recBlinkOff = !m_recBlinkOff;
    // The off phase shows an empty icon; at 700 ms per tick the dot blinks once every 1.4 s.
    btRec->setIcon(m_recBlinkOff ? QIcon() : recIcon());
    letMessagesRun();
}
