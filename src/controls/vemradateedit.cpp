/*
 * Implements a masked date box with a calendar button, and a variant bound to a dataset field.
 * updateFormat builds the display pattern and input mask from the locale's short date format, and
 * readText parses the text back with the same pattern. The textChanged handler flags user input in
 * m_userTyped. checkUserDate then validates that input and offers it to OnAcceptUserDate; it runs
 * when editing is done (Enter, focus out), after a calendar pick, or when the bound edit writes. A
 * refusal starts a timer-driven blink that disables and strikes out the box, then restores
 * m_lastAccepted. During the blink, FocusHold parks the focus on the window. TvemraDBDateEdit
 * overrides the virtual hooks to put its link into edit state and to read and write the field.
 */
#include "controls/vemradateedit.h"

#include "platform/base/abort.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/timer.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Interval of each blink tick. With m_blinkCount 2, startBlink sets the counter to 1. The first
// tick brings it to 0 and clears the strike-out at 500 ms. The second brings it to -1 and ends the
// blink at 1000 ms.
constexpr int kBlinkMs = 500;

enum class DateOrder { DMY, MDY, YMD };

// Compares the first positions of d, m and y, ignoring case. "yyyy-MM-dd" gives y=0, so YMD.
// "M/d/yy" gives m=0 and d=2, so MDY. Any pattern matching neither test, including one missing a
// letter, falls to DMY.
DateOrder localeOrder(const QString &pattern)
{
    const qsizetype d = pattern.indexOf(u'd', 0, Qt::CaseInsensitive);
    const qsizetype m = pattern.indexOf(u'm', 0, Qt::CaseInsensitive);
    const qsizetype y = pattern.indexOf(u'y', 0, Qt::CaseInsensitive);
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        return DateOrder::YMD;
    if (m >= 0 && d >= 0 && m < d)
        return DateOrder::MDY;
    return DateOrder::DMY;
}

// Takes the first non-letter character, so "dd.MM.yyyy" gives '.' and "M/d/yy" gives '/'. A
// pattern made only of letters gives '.'. readText calls this on m_format, which updateFormat
// built with the same separator, so parsing always splits on the character shown.
QChar localeSeparator(const QString &pattern)
{
    for (const QChar c : pattern) {
        if (!c.isLetter())
            return c;
    }
    return u'.';
}

// Paints a 16 by 16 page icon in code: a framed white page, a red header band, two binding marks
// and a 3 by 4 grid of day dashes.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(0xc0, 0x30, 0x30));
    p.fillRect(4, 1, 1, 3, QColor(0x50, 0x50, 0x50));
    p.fillRect(11, 1, 1, 3, QColor(0x50, 0x50, 0x50));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            p.fillRect(3 + col * 3, 7 + row * 2, 2, 1, QColor(0x60, 0x60, 0x60));
    }
    return QIcon(pm);
}

// ShowValue shows the null date for a field of any type other than these four.
bool isDateTimeField(const dataset::TField &field)
{
    using dataset::TFieldType;
    const TFieldType t = field.DataType();
    return t == TFieldType::ftDateTime || t == TFieldType::ftDate || t == TFieldType::ftTime
           || t == TFieldType::ftTimeStamp;
}

/// The calendar as the box shows it: first weekday, weekend colour.
void setUpCalendar(QCalendarWidget &calendar, const TCustomVemraDateEdit &edit, const QDate &date)
{
    calendar.setFirstDayOfWeek(edit.StartOfWeek());
    calendar.setGridVisible(false);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        QTextCharFormat format = calendar.weekdayTextFormat(Qt::DayOfWeek(day));
        format.setForeground(edit.Weekends.contains(Qt::DayOfWeek(day)) ? edit.WeekendColor
                                                                        : edit.palette().color(QPalette::Text));
        calendar.setWeekdayTextFormat(Qt::DayOfWeek(day), format);
    }
    // A null date opens the calendar on today's date, as gui::clock gives it.
    calendar.setSelectedDate(date.isValid() ? date : gui::clock().today());
    // The hints name year back, month back, month on, year on; this calendar steps months only.
    const QStringList &hints = edit.CalendarHints();
    // findChild returns null when the calendar has no child of that object name, and the tooltip
    // is then skipped; hints shorter than two or three entries are skipped the same way.
    if (auto *back = calendar.findChild<QToolButton *>(u"qt_calendar_prevmonth"_s); back && hints.size() > 1)
        back->setToolTip(hints.at(1));
    if (auto *on = calendar.findChild<QToolButton *>(u"qt_calendar_nextmonth"_s); on && hints.size() > 2)
        on->setToolTip(hints.at(2));
}

} // namespace

// QRect::bottom() and right() are one pixel inside the rectangle, hence the +1s. Example: a
// control QRect(100,700,100,20) has bottom 719, so y starts at 720. A 200-high popup in a work
// area with bottom 767 would end at 920 > 768, so it opens above at y=500.
QPoint calendarPopupPos(const QRect &control, const QSize &popup, const QRect &workArea, TPopupAlign align)
{
    int y = control.bottom() + 1;
    if (y + popup.height() > workArea.bottom() + 1)
        y = control.top() - popup.height();
    int x;
    if (align == TPopupAlign::epaRight) {
        // Right alignment lines up the popup's right edge with the control's; if that passes the
        // work area's left edge, the popup falls back to the control's left edge.
        x = control.right() + 1 - popup.width();
        if (x < workArea.left())
            x = control.left();
    } else {
        x = control.left();
        if (x + popup.width() > workArea.right() + 1)
            x = control.right() + 1 - popup.width();
    }
    // The popup's right edge is kept within the work area and x at or above 0; when the popup is
    // wider than the work area, the bound of 0 wins.
    x = std::max(0, std::min(x, workArea.right() + 1 - popup.width()));
    return {x, y};
}

// ---- the date box ----

/// The focus of a blinking box's window. Disabling the box would hand the focus to the next field, which
/// would then take the person's next keys: the window itself holds it meanwhile and drops the keys. At the
/// end it goes back to the box, unless the person put it elsewhere.
class TCustomVemraDateEdit::FocusHold final : public QObject
{
public:
    // The filter must be in place before the window takes the focus, so that no key reaches the
    // window unfiltered.
    explicit FocusHold(TCustomVemraDateEdit &edit) : m_edit(edit), m_window(edit.window())
    {
        m_window->installEventFilter(this);
        m_window->setFocus(Qt::OtherFocusReason);
    }
    ~FocusHold() override
    {
        // m_window is a QPointer, so a window destroyed before the blink ends leaves nothing to
        // undo.
        if (!m_window)
            return;
        m_window->removeEventFilter(this);
        // The focus returns only if the window still holds it itself, meaning the person moved it
        // nowhere else. stopBlink re-enables the box before resetting the hold, so isEnabled here
        // sees the restored state.
        if (giveBack && m_window->focusWidget() == m_window && m_edit.isEnabled() && m_edit.isVisible())
            m_edit.setFocus(Qt::OtherFocusReason);
    }
    FocusHold(const FocusHold &) = delete;
    FocusHold &operator=(const FocusHold &) = delete;

    bool giveBack = true; ///< false once the box is going away

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the window's own events are filtered; events for other watched objects pass through
        // untouched.
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Accepting ShortcutOverride and returning true also keeps the window's shortcuts from
        // firing on the dropped keys.
        case QEvent::ShortcutOverride: event->accept(); return true;
        default: return false;
        }
    }

private:
    TCustomVemraDateEdit &m_edit;
    QPointer<QWidget> m_window;
};

// The button takes no focus, so a click on it leaves the focus in the text. The textChanged
// handler below fires for every setText too, not only for typing: callers that show a date
// themselves reset m_userTyped afterwards.
TCustomVemraDateEdit::TCustomVemraDateEdit(QWidget *parent)
    : QLineEdit(parent), m_button(new QToolButton(this)), m_blinkTimer(gui::clock().createTimer(this)),
      m_dialogTitle(u"Select a Date"_s)
{
    m_button->setObjectName(u"button"_s);
    m_button->setIcon(calendarIcon());
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    connect(m_button, &QToolButton::clicked, this, [this] { gui::atBoundary(this, [&] { ButtonClick(); }); });
    m_blinkTimer->setInterval(kBlinkMs);
    connect(m_blinkTimer, &gui::Timer::timeout, this, [this] { blinkTick(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        // A text change caused by setInputMask is neither user input nor an OnChange.
        if (m_changingMask)
            return;
        m_userTyped = true;
        if (OnChange)
            gui::atBoundary(this, [&] { OnChange(this); });
    });
    // 10 is the length of the longest pattern built by updateFormat, e.g. "dd.MM.yyyy".
    setMaxLength(10);
    updateFormat();
    layoutButton();
}

TCustomVemraDateEdit::~TCustomVemraDateEdit()
{
    // Stops FocusHold's destructor, run later with the members, from handing the focus to a box
    // that is being destroyed.
    if (m_focusHold)
        m_focusHold->giveBack = false;
}

void TCustomVemraDateEdit::updateFormat()
{
    // Example: a short format "dd.MM.yyyy" with dyDefault gives the pattern "dd.MM.yyyy" and the
    // mask "99.99.9999; ". "M/d/yy" gives "MM/dd/yy" and "99/99/99; ".
    const QString locale = QLocale().dateFormat(QLocale::ShortFormat);
    const bool four = m_yearDigits == TYearDigits::dyFour
                      || (m_yearDigits == TYearDigits::dyDefault && locale.contains(u"yyyy"_s, Qt::CaseInsensitive));
    const QChar sep = localeSeparator(locale);
    const QString year = four ? u"yyyy"_s : u"yy"_s;
    const QString yearMask = four ? u"9999"_s : u"99"_s;
    QString format;
    QString mask;
    switch (localeOrder(locale)) {
    case DateOrder::DMY:
        format = u"dd"_s + sep + u"MM"_s + sep + year;
        mask = u"99"_s + sep + u"99"_s + sep + yearMask;
        break;
    case DateOrder::MDY:
        format = u"MM"_s + sep + u"dd"_s + sep + year;
        mask = u"99"_s + sep + u"99"_s + sep + yearMask;
        break;
    case DateOrder::YMD:
        format = year + sep + u"MM"_s + sep + u"dd"_s;
        mask = yearMask + sep + u"99"_s + sep + u"99"_s;
        break;
    }
    // The character after ';' is the mask's blank; any character below a space, the null character
    // included, is replaced by a space.
    const QChar blank = m_blanksChar < u' ' ? QChar(u' ') : m_blanksChar;
    mask += u';' + QString(blank);
    // Setters that leave pattern and mask unchanged, such as SetStartOfWeek, return here, so
    // neither the text nor m_userTyped is touched.
    if (format == m_format && mask == inputMask())
        return;
    // The date must be read with the old pattern before m_format is replaced. An empty m_format
    // marks the first call, from the constructor, when there is no date to keep.
    const QDate before = m_format.isEmpty() ? QDate() : Date();
    m_format = format;
    {
        // The mask's own clearing of the text is no change of the date.
        const QScopedValueRollback quiet(m_changingMask, true);
        setInputMask(QString());
        setInputMask(mask);
    }
    // The same date is redisplayed in the new pattern; this redisplay is not user input.
    showDate(before);
    m_userTyped = false;
}

void TCustomVemraDateEdit::SetYearDigits(TYearDigits value)
{
    m_yearDigits = value;
    updateFormat();
}

void TCustomVemraDateEdit::SetBlanksChar(QChar value)
{
    m_blanksChar = value;
    updateFormat();
}

void TCustomVemraDateEdit::SetStartOfWeek(Qt::DayOfWeek value)
{
    // StartOfWeek is read by setUpCalendar each time the calendar opens, so the new value applies
    // from the next opening.
    m_startOfWeek = value;
    updateFormat();
}

void TCustomVemraDateEdit::SetDirectInput(bool value)
{
    // keyPressEvent reads the flag on each key; nothing else needs updating.
    m_directInput = value;
}

void TCustomVemraDateEdit::SetButtonWidth(int value)
{
    m_buttonWidth = value;
    layoutButton();
}

void TCustomVemraDateEdit::SetButtonOnlyWhenFocused(bool value)
{
    m_buttonOnlyWhenFocused = value;
    layoutButton();
}

// A masked text keeps its separators and blanks, so "no digit" is the test for empty; "  .  .    "
// counts as empty.
bool TCustomVemraDateEdit::textEmpty() const
{
    for (const QChar c : text()) {
        if (c.isDigit())
            return false;
    }
    return true;
}

QDate TCustomVemraDateEdit::fallback() const
{
    return m_defaultToday ? gui::clock().today() : QDate();
}

// Splits on the pattern's separator into exactly three integer parts, then orders them by the
// pattern. A year written with two or fewer digits is pivoted: below 50 goes to the 2000s,
// otherwise to the 1900s. Example in MDY: "05/03/24" gives 5, 3, 24, is swapped to day 3, month 5,
// and becomes year 2024. A blank part fails toInt, and an impossible day such as 31 in month 2
// fails QDate::isValid; both give nullopt.
std::optional<QDate> TCustomVemraDateEdit::readText(const QString &text) const
{
    const QChar sep = localeSeparator(m_format);
    const QStringList parts = text.split(sep);
    if (parts.size() != 3)
        return std::nullopt;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    int day = values[0], month = values[1], year = values[2];
    QString yearText = parts[2].trimmed();
    switch (localeOrder(m_format)) {
    case DateOrder::DMY: break;
    case DateOrder::MDY: std::swap(day, month); break;
    case DateOrder::YMD:
        year = values[0];
        day = values[2];
        yearText = parts[0].trimmed();
        break;
    }
    // The pivot depends on the written length: "0024" has four characters and stays year 24.
    if (yearText.size() <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDate TCustomVemraDateEdit::Date() const
{
    // While blinking, the refused text is still shown, but readers get the date it will give way
    // to.
    if (Blinking())
        return m_lastAccepted;
    if (textEmpty())
        return fallback();
    const std::optional<QDate> date = readText(text());
    return date ? *date : fallback();
}

void TCustomVemraDateEdit::showDate(const QDate &date)
{
    // setText emits textChanged, which sets m_userTyped; callers that mean a program-set date
    // clear it afterwards.
    setText(date.isValid() ? date.toString(m_format) : QString());
}

void TCustomVemraDateEdit::SetDate(const QDate &date)
{
    putDate(date, false);
}

void TCustomVemraDateEdit::ApplyDate(const QDate &date)
{
    putDate(date, true);
    // With the whole text selected, the next digit typed replaces the date.
    selectAll();
}

void TCustomVemraDateEdit::putDate(const QDate &date, bool userTyped)
{
    // The blink must stop first; otherwise Date() below would return m_lastAccepted instead of
    // reading the text.
    stopBlink();
    const bool changed = date != Date();
    showDate(date);
    // This must come after showDate, whose textChanged has just set the flag to true.
    m_userTyped = userTyped;
    if (!userTyped)
        m_lastAccepted = date; // a date set by the program is the one a refused text goes back to
    // Setting the same date again leaves the modified flag as it was.
    if (changed)
        setModified(true);
}

void TCustomVemraDateEdit::SetText(const QString &text)
{
    // Unlike SetDate, this leaves m_userTyped as the textChanged handler set it, so a changed text
    // is checked at the next editingDone.
    const std::optional<QDate> date = readText(text);
    showDate(date ? *date : QDate());
}

bool TCustomVemraDateEdit::Blinking() const
{
    return m_blinkTimer->isActive();
}

// ---- user dates ----

void TCustomVemraDateEdit::entered()
{
    if (OnEnter)
        gui::atBoundary(this, [&] { OnEnter(this); });
    // Each time the box is entered, the current date becomes the one a refused entry returns to,
    // and nothing is pending yet.
    m_lastAccepted = Date();
    m_userTyped = false;
}

void TCustomVemraDateEdit::editingDone()
{
    // OnEditingDone runs before the check, so it sees the typed text as it stands.
    if (OnEditingDone)
        gui::atBoundary(this, [&] { OnEditingDone(this); });
    checkUserDate();
}

bool TCustomVemraDateEdit::checkUserDate()
{
    // Nothing typed since the last check or program-set date: accepted without callbacks.
    if (!m_userTyped)
        return true;
    // Cleared before the checks, so a nested call made while the message or callbacks run finds
    // nothing pending and returns true.
    m_userTyped = false;
    // A text that is no date is refused, not read as the null date: only an emptied text clears a date.
    if (!textEmpty() && !readText(text())) {
        gui::boxes().warning(this, u"Неверная дата."_s);
        startBlink();
        return false;
    }
    QDate date = Date();
    bool accept = true;
    // The handler gets the date and the verdict by reference; the date it leaves is the one
    // stored. A false result from gui::atBoundary also counts as a veto.
    if (OnAcceptUserDate && !gui::atBoundary(this, [&] { OnAcceptUserDate(this, date, accept); }))
        accept = false;
    if (!accept) {
        startBlink();
        return false;
    }
    // Stored before the hooks, so a refusal later in the same editing returns to this date.
    m_lastAccepted = date;
    gui::atBoundary(this, [&] { UserDateAccepted(); });
    if (OnUserChangedDate)
        gui::atBoundary(this, [&] { OnUserChangedDate(this); });
    selectAll();
    return true;
}

void TCustomVemraDateEdit::startBlink()
{
    if (Blinking())
        return;
    // Starting from m_blinkCount - 1 makes the blink last m_blinkCount ticks; see kBlinkMs.
    m_blinkCounter = m_blinkCount - 1;
    // Saved here and restored by stopBlink; the box is disabled and struck out meanwhile.
    m_savedEnabled = isEnabled();
    m_savedFont = font();
    // Disabled, the box would hand its focus on; a focus the person moved elsewhere stays there.
    if (hasFocus() && window() != this)
        m_focusHold = std::make_unique<FocusHold>(*this);
    setEnabled(false);
    QFont struck = m_savedFont;
    struck.setStrikeOut(true);
    setFont(struck);
    m_blinkTimer->start();
}

void TCustomVemraDateEdit::blinkTick()
{
    --m_blinkCounter;
    // Every tick but the last shows the text plain; once the counter goes below 0, the blink ends.
    if (m_blinkCounter >= 0) {
        QFont plain = font();
        plain.setStrikeOut(false);
        setFont(plain);
        return;
    }
    const QDate last = m_lastAccepted;
    stopBlink();
    // SetDate also clears m_userTyped, so the restored date is not checked again.
    SetDate(last);
}

void TCustomVemraDateEdit::stopBlink()
{
    if (!Blinking())
        return;
    m_blinkTimer->stop();
    // The counter is reset so the next startBlink starts from a known value.
    m_blinkCounter = m_blinkCount;
    setFont(m_savedFont);
    setEnabled(m_savedEnabled);
    // Reset after setEnabled, so FocusHold's destructor can give the focus back to an enabled box.
    m_focusHold.reset();
}

// ---- keys and focus ----

void TCustomVemraDateEdit::keyPressEvent(QKeyEvent *event)
{
    // The bound edit sees the key first; when it consumes it, neither this handling nor OnKeyDown
    // runs.
    if (DataKey(event))
        return;
    const int key = event->key();
    // Without direct input, keys that remove or paste text are swallowed here, which also skips
    // OnKeyDown.
    if (!m_directInput
        && (key == Qt::Key_Backspace || key == Qt::Key_Delete || event->matches(QKeySequence::Paste)
            || event->matches(QKeySequence::Cut))) {
        event->accept(); // no typing; the calendar still picks
        return;
    }
    // The keypad flag is split off, so keypad plus and minus step the date only when no other
    // modifier is held.
    const Qt::KeyboardModifiers shifts = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool canStep = m_directInput && !isReadOnly();
    if (shifts == Qt::NoModifier && keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        if (canStep) {
            // An empty text steps from today. An unreadable text gives the fallback, which may be
            // the null date, and then today is used. addDays crosses month and year ends.
            const QDate from = textEmpty() ? gui::clock().today() : Date();
            ApplyDate(from.isValid() ? from.addDays(key == Qt::Key_Plus ? 1 : -1) : gui::clock().today());
        }
        event->accept();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        editingDone();
        event->accept();
    } else if (const QString typed = event->text(); !typed.isEmpty() && typed.at(0).isPrint()) {
        const QChar c = typed.at(0);
        if (c == u't' || c == u'T') {
            if (canStep)
                ApplyDate(gui::clock().today());
            event->accept();
        } else if (c.isDigit() && m_directInput) {
            QLineEdit::keyPressEvent(event);
        } else {
            event->accept(); // only digits are typed
        }
    } else {
        QLineEdit::keyPressEvent(event);
    }
    if (OnKeyDown) {
        // OnKeyDown gets a copy of the key, after the handling above, so changing it affects
        // nothing here.
        int k = key;
        gui::atBoundary(this, [&] { OnKeyDown(this, k, event->modifiers()); });
    }
}

void TCustomVemraDateEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_buttonOnlyWhenFocused)
        layoutButton();
    // Returning from another window or a popup, such as the calendar drop-down, is not entering,
    // so m_lastAccepted is kept.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        entered();
}

void TCustomVemraDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_buttonOnlyWhenFocused)
        layoutButton();
    // Losing the focus to another window or a popup, such as the calendar or a message box, does
    // not finish editing.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    editingDone();
    if (OnExit)
        gui::atBoundary(this, [&] { OnExit(this); });
}

void TCustomVemraDateEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    layoutButton();
}

void TCustomVemraDateEdit::layoutButton()
{
    const int frame = 2;
    // Example: a 120 by 24 box with m_buttonWidth 23 puts the button at x=95, y=2, size 23 by 20,
    // and reserves 23 px on the right so text never runs under it.
    const int h = height() - 2 * frame;
    const bool shown = !m_buttonOnlyWhenFocused || hasFocus();
    m_button->setGeometry(width() - frame - m_buttonWidth, frame, m_buttonWidth, std::max(h, 0));
    m_button->setVisible(shown);
    setTextMargins(0, 0, shown ? m_buttonWidth : 0, 0);
}

// ---- calendar ----

void TCustomVemraDateEdit::ButtonClick()
{
    // A read-only box opens no calendar.
    if (isReadOnly())
        return;
    BeforeCalendar();
    const QDate shown = Date();
    const bool dropDown = m_calendarStyle == TCalendarStyle::csPopup;
    // A Qt::Popup window closes on a click outside it, which leaves exec() returning Rejected.
    QDialog dialog(this, dropDown ? Qt::Popup | Qt::FramelessWindowHint : Qt::Dialog);
    dialog.setObjectName(m_calendarStyle == TCalendarStyle::csPopup ? u"CalendarPopup"_s : u"CalendarDialog"_s);
    auto *layout = new QVBoxLayout(&dialog);
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(u"calendar"_s);
    setUpCalendar(*calendar, *this, shown);
    layout->addWidget(calendar);
    // Dialog style: OK or activating a day (double-click or Enter) accepts. Popup style below: a
    // single click on a day accepts.
    if (m_calendarStyle == TCalendarStyle::csDialog) {
        dialog.setWindowTitle(m_dialogTitle);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        layout->addWidget(buttons);
    } else {
        layout->setContentsMargins(1, 1, 1, 1);
        dialog.setStyleSheet(u"QDialog#CalendarPopup { border: 1px solid palette(dark); }"_s);
        QPalette pal = calendar->palette();
        pal.setColor(QPalette::Base, PopupColor);
        calendar->setPalette(pal);
        connect(calendar, &QCalendarWidget::clicked, &dialog, &QDialog::accept);
        connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        dialog.adjustSize();
        const QScreen *scr = screen();
        // Without a screen, a very large area is used, so only the bound of 0 applies.
        const QRect work = scr ? scr->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
        dialog.move(calendarPopupPos(QRect(mapToGlobal(QPoint(0, 0)), size()), dialog.size(), work, m_popupAlign));
    }
    const QPointer<TCustomVemraDateEdit> self(this);
    // exec() runs a nested event loop in which the box may be destroyed; the QPointer catches that
    // before the box is used.
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    calendarPicked(calendar->selectedDate());
}

void TCustomVemraDateEdit::calendarPicked(const QDate &date)
{
    // Moves the focus back into the box before the pick is handled, unless the box can't take it.
    if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
    // entered() records the date before the pick as the one a refusal returns to. ApplyDate then
    // marks the pick as user input, and checkUserDate checks it at once.
    entered();
    ApplyDate(date);
    checkUserDate();
}

// ---- bound to a field ----

TvemraDBDateEdit::TvemraDBDateEdit(QWidget *parent) : DataAware(parent)
{
    // textEdited fires only for the user's edits, unlike textChanged. The cursor is read first
    // because EditForUser may redisplay the field.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const int pos = cursorPosition();
        if (!EditForUser()) {
            // A record that cannot go into edit state shows its stored value again, undoing the
            // typing.
            ShowValue();
            return;
        }
        // Going into edit state shows the field again; the typing and its cursor win.
        if (text() != typed)
            setText(typed);
        setCursorPosition(pos);
        m_link.Modified(true); // a save before editing is done still writes it
    });
    // Sets enabled and read-only state from the link as it stands at construction.
    UpdateEditable();
}

void TvemraDBDateEdit::SetEnabled(bool value)
{
    // Stored as the wish; UpdateEditable combines it with the link and field state.
    m_wantEnabled = value;
    UpdateEditable();
}

void TvemraDBDateEdit::UpdateEditable()
{
    const dataset::TField *field = Field();
    const bool enabled = m_wantEnabled && m_link.Active() && field && !field->ReadOnly();
    // While blinking, the enabled state belongs to the blink, which restores it when done.
    if (!Blinking())
        setEnabled(enabled);
    setReadOnly(!m_link.CanModify());
    // The calendar button also needs the link to allow modification, since a pick writes the
    // field.
    Button()->setEnabled(enabled && m_link.CanModify());
}

void TvemraDBDateEdit::ShowValue()
{
    const dataset::TField *field = Field();
    // SetDate also resets m_lastAccepted and m_userTyped, so the field's value is what a refused
    // entry returns to.
    if (!field || !isDateTimeField(*field) || field->IsNull())
        SetDate(QDate());
    else
        SetDate(field->AsDateTime().date());
}

void TvemraDBDateEdit::WriteValue()
{
    // Asked before editing was done (a save): the typed date is checked now; a refused one stops the save.
    if (!checkUserDate())
        throw dataset::Abort();
    dataset::TField *field = Field();
    const QDate date = Date();
    // The null date, from an emptied text without DefaultToday, clears the field.
    if (!date.isValid()) {
        field->Clear();
    } else {
        const QDateTime stored = field->AsDateTime();
        // The field's time of day is kept; a field with no valid value gets midnight.
        const QTime time = stored.isValid() ? stored.time() : QTime(0, 0);
        field->SetAsDateTime(QDateTime(date, time));
    }
    if (OnDataUpdate)
        OnDataUpdate(this);
}

void TvemraDBDateEdit::UserDateAccepted()
{
    // Going into edit state shows the stored date again; the accepted one wins.
    const QDate accepted = Date();
    // A record that cannot go into edit state shows its stored value, and the accepted date is
    // dropped.
    if (!EditForUser()) {
        ShowValue();
        return;
    }
    if (Date() != accepted)
        SetDate(accepted);
    m_link.Modified(true);
    if (!m_link.Writing()) // else the link's own write, which checked the date, goes on to store it
        m_link.UpdateRecord();
}

void TvemraDBDateEdit::BeforeCalendar()
{
    // Marks the link modified before the calendar opens.
    m_link.Modified(true);
}

bool TvemraDBDateEdit::DataKey(QKeyEvent *event)
{
    const int key = event->key();
    // Here the modifiers must be exactly the keypad flag, a stricter test than keyPressEvent's.
    const bool keypadStep = event->modifiers() == Qt::KeypadModifier && (key == Qt::Key_Plus || key == Qt::Key_Minus);
    const bool today = event->text() == u"t"_s || event->text() == u"T"_s;
    // Returning false after entering edit state lets keyPressEvent do the step or today itself.
    if ((keypadStep || today) && DirectInput() && !isReadOnly()) {
        // A stepped date is the user's too: the record goes into edit state for it, as for typing.
        if (!EditForUser()) {
            event->accept();
            return true;
        }
        m_link.Modified(true);
        return false;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Going into edit state shows the field again; the selection the key deletes stays.
        const int start = selectionStart();
        const int length = int(selectedText().size());
        const int pos = cursorPosition();
        if (!EditForUser()) {
            event->accept();
            return true;
        }
        if (length > 0)
            setSelection(start, length);
        else
            setCursorPosition(pos);
    }
    // Escape is consumed only while the link is editing; the reset brings back the field's value.
    if (key == Qt::Key_Escape && m_link.Editing()) {
        m_link.Reset();
        event->accept();
        return true;
    }
    return false;
}
