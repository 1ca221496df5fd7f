#pragma once

#include "controls/dataaware.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QToolButton;

namespace gui {
class Timer;
}

enum class TYearDigits { dyDefault, dyFour, dyTwo };
enum class TCalendarStyle { csPopup, csDialog };
enum class TPopupAlign { epaRight, epaLeft };

/// (Sender, var ADate, var AcceptDate): the window's veto of a date the user entered.
using TAcceptDateEvent = std::function<void(QObject *, QDate &, bool &)>;

/// Where the calendar drop-down opens: below `control` (above when it would pass the work area's bottom),
/// aligned by `align`, kept between 0 and the work area's right edge. Global coordinates.
QPoint calendarPopupPos(const QRect &control, const QSize &popup, const QRect &workArea, TPopupAlign align);

/// A masked date box with a calendar button. It keeps the last accepted date: a date the user entered goes
/// to `OnAcceptUserDate` when editing is done, and a vetoed one blinks struck out for a second (the box
/// disabled meanwhile) and then gives way to the last accepted date. A typed text that is no date is refused
/// the same way, after a message; only an emptied text enters the null date. A box that had the focus keeps
/// it through the blink: the window holds it and drops the keys, so no other field takes what the person
/// types next, and it comes back here at the end. The null date (an invalid QDate) shows as an empty text. Keypad plus
/// and minus step the date, "t" gives today.
class TCustomVemraDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TCustomVemraDateEdit(QWidget *parent = nullptr);
    ~TCustomVemraDateEdit() override;

    /// The text's date; today (with `DefaultToday`) or the null date for an empty or unreadable text; the
    /// last accepted date while blinking.
    QDate Date() const;
    /// Ends a blink and shows the date (empty for the null date); the user has typed nothing.
    void SetDate(const QDate &date);
    /// Shows the date as the user's own input (checked when editing is done) and selects it.
    void ApplyDate(const QDate &date);
    /// A text that does not read as a date, or reads as the null date, becomes empty.
    void SetText(const QString &text);
    /// The Qt pattern of the text, e.g. "dd.MM.yyyy".
    const QString &DateFormat() const { return m_format; }
    bool Blinking() const;

    bool DefaultToday() const { return m_defaultToday; }
    void SetDefaultToday(bool value) { m_defaultToday = value; }
    TYearDigits YearDigits() const { return m_yearDigits; }
    void SetYearDigits(TYearDigits value);
    QChar BlanksChar() const { return m_blanksChar; }
    void SetBlanksChar(QChar value);
    TCalendarStyle CalendarStyle() const { return m_calendarStyle; }
    void SetCalendarStyle(TCalendarStyle value) { m_calendarStyle = value; }
    const QString &DialogTitle() const { return m_dialogTitle; }
    void SetDialogTitle(const QString &value) { m_dialogTitle = value; }
    TPopupAlign PopupAlign() const { return m_popupAlign; }
    void SetPopupAlign(TPopupAlign value) { m_popupAlign = value; }
    QColor PopupColor = Qt::white;
    QColor NotInThisMonthColor = Qt::gray;
    Qt::DayOfWeek StartOfWeek() const { return m_startOfWeek; }
    void SetStartOfWeek(Qt::DayOfWeek value);
    QList<Qt::DayOfWeek> Weekends{Qt::Sunday};
    QColor WeekendColor = Qt::red;
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool value);
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int value);
    bool ButtonOnlyWhenFocused() const { return m_buttonOnlyWhenFocused; }
    void SetButtonOnlyWhenFocused(bool value);
    QToolButton *Button() const { return m_button; }
    /// Hints of the calendar's navigation buttons; at most four are kept.
    const QStringList &CalendarHints() const { return m_hints; }
    void SetCalendarHints(const QStringList &hints) { m_hints = hints.mid(0, 4); }
    QString OKCaption, CancelCaption; ///< kept; the calendar uses its own

    TAcceptDateEvent OnAcceptUserDate;
    std::function<void(QObject *)> OnUserChangedDate;
    std::function<void(QObject *)> OnChange;
    std::function<void(QObject *)> OnEditingDone;
    std::function<void(QObject *)> OnEnter;
    std::function<void(QObject *)> OnExit;
    /// (Sender, key): after the control's own handling of a key.
    std::function<void(QObject *, int &key, Qt::KeyboardModifiers)> OnKeyDown;

    /// Opens the calendar, as the button does.
    void ButtonClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    /// A date the user entered was accepted (the bound edit writes its field).
    virtual void UserDateAccepted() {}
    /// The button is about to open the calendar.
    virtual void BeforeCalendar() {}
    /// A key the bound edit may refuse first; true when consumed.
    virtual bool DataKey(QKeyEvent *event)
    {
        (void)event;
        return false;
    }
    /// Checks a date the user entered and has not yet had checked, as when editing is done: false when it
    /// was refused (its message shown, the blink started); true when accepted or nothing was pending.
    bool checkUserDate();

private:
    class FocusHold;

    void updateFormat();
    void entered();
    void editingDone();
    void startBlink();
    void blinkTick();
    void stopBlink();
    void calendarPicked(const QDate &date);
    std::optional<QDate> readText(const QString &text) const;
    bool textEmpty() const;
    QDate fallback() const;
    void showDate(const QDate &date);
    /// Ends a blink, shows the date and marks the text modified when it changed.
    void putDate(const QDate &date, bool userTyped);
    void layoutButton();

    QToolButton *m_button;
    gui::Timer *m_blinkTimer;
    std::unique_ptr<FocusHold> m_focusHold; ///< while blinking: the window keeps the focus for this box
    QString m_format;
    QDate m_lastAccepted;
    bool m_userTyped = false;
    QStringList m_hints;
    int m_blinkCount = 2;
    int m_blinkCounter = 2;
    QFont m_savedFont;
    bool m_savedEnabled = true;
    bool m_defaultToday = false;
    TYearDigits m_yearDigits = TYearDigits::dyDefault;
    QChar m_blanksChar = u' ';
    TCalendarStyle m_calendarStyle = TCalendarStyle::csDialog;
    QString m_dialogTitle;
    TPopupAlign m_popupAlign = TPopupAlign::epaLeft;
    Qt::DayOfWeek m_startOfWeek = Qt::Monday;
    bool m_directInput = true;
    int m_buttonWidth = 23;
    bool m_buttonOnlyWhenFocused = false;
    bool m_changingMask = false;
};

/// The date box of the period fields.
class TvemraDateEdit final : public TCustomVemraDateEdit
{
    Q_OBJECT

public:
    using TCustomVemraDateEdit::TCustomVemraDateEdit;
};

/// The date box bound to a date field: a new date keeps the field's time of day, an empty box clears the
/// field, Escape shows the field's value again. Enabled only over a writable field of an open dataset. A
/// date typed and not yet accepted is checked and written when the dataset asks for pending values (a
/// save, before editing is done); a text that is no date refuses aloud and stops that save (`Abort`).
class TvemraDBDateEdit final : public controls::DataAware<TCustomVemraDateEdit>
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit TvemraDBDateEdit(QWidget *parent = nullptr);

    /// The wanted state; the box is enabled only when its field may be written too.
    void SetEnabled(bool value);

    std::function<void(QObject *)> OnDataUpdate;

protected:
    void ShowValue() override;
    void WriteValue() override;
    void UpdateEditable() override;
    void UserDateAccepted() override;
    void BeforeCalendar() override;
    bool DataKey(QKeyEvent *event) override;

private:
    bool m_wantEnabled = true;
};
