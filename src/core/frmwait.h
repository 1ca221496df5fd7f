#pragma once

#include "core/busy.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QProgressBar;

namespace gui {
class Timer;
}

/// The nestable busy window: a small borderless window with a text and an optional progress bar,
/// shown 300 ms after the outermost begin unless shown at once. While busy, keyboard and mouse input
/// to the program is dropped (one left-button release excepted, so no control stays pressed), while
/// painting and timers go on.
class TfrmWait final : public QWidget, public BusyIndicator
{
    Q_OBJECT
public:
    explicit TfrmWait(QWidget *parent = nullptr);
    ~TfrmWait() override;

    /// The window the busy window centres over (the main window once it exists).
    void setMainWindow(QWidget *w) { m_mainWindow = w; }

    void DoShow(const QString &text) override;
    /// Shows the window now instead of after 300 ms when a show is pending; it is on screen and painted when
    /// this returns, so work that blocks next leaves it visible.
    void ChkShow() override;
    void DoText(const QString &text) override;
    /// percent := min(100, percent + delta), displayed.
    void DoProgress(int &percent, int delta);
    void SetProgress(int percent) override;
    int GetProgress() const;
    void DoHide(bool nested) override;
    void ProcessMessages() override;

    /// Published for a plugin library: DoShow + ChkShow, DoText, DoHide(false).
    void WaitShow(const char *text);
    void WaitText(const char *text);
    void WaitHide();

    int busyLevel() const { return m_level; }
    /// Keyboard and mouse input is being dropped (from the first begin until the last end has run).
    bool dropsInput() const { return m_filterOn; }
    bool showPending() const { return m_showPending; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class InputFilter;

    void tmrTimer();
    /// Returns once the window system shows the window (or after a bounded wait).
    void waitExposed();
    void placeOverMainWindow();
    void pumpNoInput();
    void setFilter(bool on);
    void escapeHatch();

    QFrame *bvl;
    QLabel *Img;
    QLabel *lbText;
    QProgressBar *ProgressBar;
    QLabel *lbPr;
    gui::Timer *tmr;

    std::unique_ptr<InputFilter> m_filter;
    bool m_filterOn = false;
    std::function<void()> m_previousErrorHook;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_rememberedActive;
    int m_level = 0;
    bool m_showPending = false;
    int m_spinner = 0;
};
