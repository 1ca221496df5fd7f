// The lookup edit's typing, keys and leave check: the search timer, Enter and Escape by state.
#include "controls/vemradblookupedit.h"

#include "platform/dataset/dataset.h"
#include "platform/gui/boundary.h"
#include "platform/gui/timer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>

namespace {

// KeyPressChar compares against these two characters, and editKeyDown and popupEvent both pass
// them, so Enter and Escape from the keyboard and from the popup take the same path.
constexpr QChar kEnter = u'\r';
constexpr QChar kEscape = u'\x1b';

} // namespace

// ---- typing, keys, popup ----

bool TvemraCustomDBLookupEdit::buttonEnabled() const
{
    return m_button->isEnabled();
}

// A running timer is stopped first, so each change restarts the delay. With focus, the popup is
// shown and the timer started. Without focus, for example when the program sets the text,
// SearchNow makes RunSearch search at once, with or without a popup. OnChangedText fires even when
// the button is disabled.
void TvemraCustomDBLookupEdit::textChanged()
{
    if (m_timer->isActive()) {
        m_timer->stop();
        setSearching(false);
    }
    if (buttonEnabled()) {
        if (m_edit->hasFocus()) {
            setSearching(true);
            if (!PopupVisible())
                popup().ShowPopup();
            m_timer->start();
        } else {
            m_state.setFlag(State::SearchNow);
            RunSearch();
        }
    }
    fire(OnChangedText);
}

// m_outer is true only for a scope opened while Searching was clear, so a search nested inside
// another cannot end the outer one.
TvemraCustomDBLookupEdit::SearchScope::SearchScope(TvemraCustomDBLookupEdit &owner)
    : m_owner(owner), m_outer(!owner.m_state.testFlag(State::Searching))
{
    m_owner.m_state.setFlag(State::Searching);
    m_owner.updateStates();
}

// Every scope clears SearchNow and the searching indication. Only the outermost one clears
// Searching and replays the held keys.
TvemraCustomDBLookupEdit::SearchScope::~SearchScope()
{
    m_owner.m_state.setFlag(State::SearchNow, false);
    m_owner.setSearching(false);
    if (!m_outer)
        return;
    m_owner.m_state.setFlag(State::Searching, false);
    m_owner.updateStates();
    // After the event that searched: the keys then come after whatever that event still does with the text.
    if (!m_owner.m_heldKeys.empty())
        QMetaObject::invokeMethod(
            &m_owner, [owner = &m_owner] { owner->typeHeldKeys(); }, Qt::QueuedConnection);
}

// A key is queued while a search runs, and also while earlier keys still wait, so it cannot
// overtake them. The event is cloned because the caller owns it.
bool TvemraCustomDBLookupEdit::holdKey(const QKeyEvent &event)
{
    if (!m_state.testFlag(State::Searching) && m_heldKeys.empty())
        return false;
    m_heldKeys.push_back(std::unique_ptr<QKeyEvent>(event.clone()));
    return true;
}

void TvemraCustomDBLookupEdit::typeHeldKeys()
{
    std::vector<std::unique_ptr<QKeyEvent>> keys;
    // Swapping leaves m_heldKeys empty, so the check below can tell whether a key sent in this
    // loop queued new ones.
    keys.swap(m_heldKeys);
    for (size_t i = 0; i < keys.size(); ++i) {
        // A key that starts another search holds the rest again, behind it.
        if (m_state.testFlag(State::Searching) || !m_heldKeys.empty()) {
            for (; i < keys.size(); ++i)
                m_heldKeys.push_back(std::move(keys[i]));
            return;
        }
        // sendEvent delivers the key synchronously to the edit, through the same handling as a
        // typed key.
        QCoreApplication::sendEvent(m_edit, keys[i].get());
    }
}

void TvemraCustomDBLookupEdit::RunSearch()
{
    // Stopping the timer keeps a pending timeout from running a second search on the same text.
    m_timer->stop();
    bool select = false;
    {
        const SearchScope searching(*this);
        // Without a visible popup, only a search flagged by textChanged (text set while unfocused)
        // runs. Otherwise nothing is searched, but the strike-out is still updated.
        if (PopupVisible() || m_state.testFlag(State::SearchNow)) {
            bool exact = false;
            bool partial = false;
            {
                const Raised quiet(m_state, State::QuietList);
                // A search the program starts (its text set) needs no popup: one is made only to be shown.
                partial = m_popup ? m_popup->Search(m_edit->text(), exact)
                                  : TPopUpForm::SearchList(*this, lookupDataSet(), m_edit->text(), exact);
            }
            // The popup closes on lost focus. With the filter feature it closes only when nothing
            // matched partially and the fields are not ready, there is no dataset, or no rows are
            // in view. Otherwise it closes whenever nothing matched partially.
            if (!m_edit->hasFocus()) {
                closePopup();
            } else if (UseFilterFeature()) {
                const dataset::TDataSet *ds = lookupDataSet();
                if (!partial && (!m_lookupFieldsReady || !ds || ds->RowsInView() == 0))
                    closePopup();
            } else if (!partial) {
                closePopup();
            }
            bool keyChanged = false;
            // An exact match takes the current row's key and writes it only when it changed. Any
            // other outcome resets the key to m_emptyValue.
            if (exact) {
                keyChanged = setKeyText(currentKeyText(), true);
                if (keyChanged)
                    writeKeyToField(m_keyText);
            } else {
                keyChanged = setKeyText(m_emptyValue, true);
            }
            m_foundExact = exact;
            m_foundPartial = partial;
            select = keyChanged && !PopupVisible() && !m_onlyFromList && !m_state.testFlag(State::SetByProgram);
        }
    }
    // OnSelect fires after the scope has cleared Searching, so its handlers see the search as
    // finished.
    if (select)
        fire(OnSelect);
    updateStrikeOut();
}

void TvemraCustomDBLookupEdit::editKeyDown(QKeyEvent *event)
{
    // The event starts as ignored, so keys not handled here pass on to default handling.
    event->ignore();
    int key = event->key();
    if (OnKeyDown) {
        OnKeyDown(this, key, event->modifiers());
        // OnKeyDown can consume the key by setting it to 0. Otherwise the key it leaves, possibly
        // replaced, is what the switch tests.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    gui::atBoundary(this, [&] {
        dataset::TDataSet *ds = lookupDataSet();
        // With DropDownCount 8, PageUp and PageDown move the dataset by 7 records.
        const int page = m_options.DropDownCount - 1;
        switch (key) {
        case Qt::Key_PageUp:
            if (PopupVisible() && ds)
                ds->MoveBy(-page);
            event->accept();
            return;
        case Qt::Key_PageDown:
            if (PopupVisible() && ds)
                ds->MoveBy(page);
            event->accept();
            return;
        case Qt::Key_Up:
            if (PopupVisible() && ds) {
                // Up on the first record, where RecNo is 1 or less, closes the popup instead of
                // moving.
                if (ds->RecNo() <= 1)
                    closePopup();
                else
                    ds->Prior();
            }
            event->accept();
            return;
        case Qt::Key_Down:
            // With the button disabled there is no popup to open, so Down moves the dataset even
            // while the popup is hidden.
            if (PopupVisible() || !buttonEnabled()) {
                if (ds)
                    ds->Next();
            } else {
                popup().ShowPopup();
            }
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            KeyPressChar(kEnter, true);
            // editingDone runs after the Enter handling, so OnEditingDone sees the row already
            // taken.
            editingDone();
            event->accept();
            return;
        case Qt::Key_Escape:
            KeyPressChar(kEscape, true);
            event->accept();
            return;
        default: break;
        }
        if (OnUTF8KeyPress && !event->text().isEmpty() && !m_edit->isReadOnly()) {
            // The handler gets a copy. Emptying it consumes the key, and the event's own text is
            // never changed.
            QString typed = event->text();
            OnUTF8KeyPress(this, typed);
            if (typed.isEmpty())
                event->accept();
        }
    });
}

void TvemraCustomDBLookupEdit::KeyPressChar(QChar key, bool fromUser)
{
    if (key == kEnter)
        enterPressed();
    else if (key == kEscape)
        escapePressed();
    // Only user keys reach OnUTF8KeyPress, after the Enter or Escape handling. Popup accept and
    // cancel use the default, not this path.
    if (fromUser && OnUTF8KeyPress) {
        QString typed(key);
        OnUTF8KeyPress(this, typed);
    }
}

void TvemraCustomDBLookupEdit::enterPressed()
{
    // Enter with the popup closed does nothing here.
    if (!PopupVisible())
        return;
    const auto takeCurrentRow = [this](bool selectOnlyWhenChanged) {
        const QString key = currentKeyText();
        const bool changed = setKeyAndText(key, displayText());
        writeKeyToField(key);
        m_foundExact = m_foundPartial = true;
        closePopup();
        updateStrikeOut();
        saveEntryState();
        if ((changed || !selectOnlyWhenChanged) && !m_state.testFlag(State::SetByProgram))
            fire(OnSelect);
    };
    // When the popup is not searching, the user picked a row, so it is taken and OnSelect fires
    // even if the key is unchanged.
    if (!m_popup->Searching()) {
        takeCurrentRow(false);
        return;
    }
    // The search is rerun so the typed text is settled before deciding. In only-from-list mode a
    // row is taken only on an exact match, and the popup otherwise stays open.
    RunSearch();
    if (m_onlyFromList) {
        if (m_foundExact)
            takeCurrentRow(true);
        return;
    }
    bool changed = false;
    if (m_foundExact) {
        const QString key = currentKeyText();
        changed = setKeyAndText(key, displayText());
        writeKeyToField(key);
    }
    // In free-text mode the popup closes either way, keeping the typed text when no exact match
    // exists.
    closePopup();
    saveEntryState();
    if (changed && !m_state.testFlag(State::SetByProgram))
        fire(OnSelect);
}

void TvemraCustomDBLookupEdit::escapePressed()
{
    // With the popup closed, Escape restores the entry state and fires OnSelect only when the
    // restore reports a change.
    if (!PopupVisible()) {
        if (restoreEntryState())
            fire(OnSelect);
        return;
    }
    if (!m_onlyFromList) {
        RunSearch();
        m_timer->stop();
        closePopup();
        setSearching(false);
        // Because of the short-circuit, the entry state is restored only after an exact match.
        // Otherwise the typed text stays.
        if (m_foundExact && restoreEntryState())
            fire(OnSelect);
        return;
    }
    // In only-from-list mode the entry state is always restored and OnSelect never fires.
    m_timer->stop();
    closePopup();
    setSearching(false);
    restoreEntryState();
}

void TvemraCustomDBLookupEdit::popupEvent(int code)
{
    switch (code) {
    case TPopUpForm::peAccept: gui::atBoundary(this, [&] { KeyPressChar(kEnter); }); break;
    case TPopUpForm::peCancel: gui::atBoundary(this, [&] { KeyPressChar(kEscape); }); break;
    case TPopUpForm::peClosed:
        updateStrikeOut();
        fire(OnClosePopup);
        break;
    case TPopUpForm::peShown: updateStrikeOut(); break;
    default: break;
    }
}

void TvemraCustomDBLookupEdit::ButtonClick()
{
    if (m_readOnly || !buttonEnabled())
        return;
    // OnButtonClick fires before the popup toggles. Focus moves to the edit first, which can
    // trigger editEntered.
    fire(OnButtonClick);
    m_edit->setFocus();
    if (PopupVisible())
        closePopup();
    else
        popup().ShowPopup();
}

void TvemraCustomDBLookupEdit::editEntered(Qt::FocusReason reason)
{
    // Ignoring window and popup activation keeps the state saved on real entry from being
    // overwritten on return from a popup.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return; // the window came back, the control was not entered
    saveEntryState();
    fire(OnEnter);
}

void TvemraCustomDBLookupEdit::editLeft(Qt::FocusReason reason)
{
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        // The flag makes the next editingDone skip OnEditingDone once, since editingDone clears it
        // on every call.
        m_state.setFlag(State::SkipEditingDone);
        return;
    }
    editingDone();
    fire(OnExit);
    // LeaveCheck is queued so it runs after the focus change finishes. Passing 1 skips the
    // cursor-over-popup test.
    QMetaObject::invokeMethod(
        this, [this] { gui::atBoundary(this, [&] { LeaveCheck(1); }); }, Qt::QueuedConnection);
}

void TvemraCustomDBLookupEdit::editingDone()
{
    if (!m_state.testFlag(State::SkipEditingDone))
        fire(OnEditingDone);
    m_state.setFlag(State::SkipEditingDone, false);
}

void TvemraCustomDBLookupEdit::LeaveCheck(int fromEdit)
{
    // No check runs while NoLeaveCheck or InEvent is set.
    if (m_state.testFlag(State::NoLeaveCheck) || m_state.testFlag(State::InEvent))
        return;
    // A leave not from the edit keeps the popup while the mouse is over it.
    if (fromEdit == 0 && PopupVisible() && m_popup->frameGeometry().contains(QCursor::pos()))
        return;
    closePopup();
    // A bound control fires OnSelect when the lookup changed. An unbound only-from-list control
    // with an empty key clears its text, firing OnSelect if that changed it.
    if (bound()) {
        if (lookupChanged())
            fire(OnSelect);
    } else if (m_onlyFromList && m_keyText == m_emptyValue) {
        if (setEditText(QString(), true))
            fire(OnSelect);
    }
}
