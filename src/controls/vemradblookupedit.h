#pragma once

#include "controls/popupform.h"

#include <QAbstractButton>
#include <QFlags>
#include <QFont>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace dataset {
class TDataSet;
class TDataSource;
class TField;
}

namespace gui {
class Timer;
}

class QKeyEvent;
class TvemraCustomDBLookupEdit;

/// The text box of the lookup edit; its keys, focus changes and clicks go to the control.
class TEditForDBLookup final : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEditForDBLookup(TvemraCustomDBLookupEdit *owner);
    /// The owner is being destroyed: no more calls to it.
    void Detach() { m_owner = nullptr; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TvemraCustomDBLookupEdit *m_owner;
};

/// The drop-down button: its glyph, or a filled downward triangle.
class TSpeedButtonForDBLookUp final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TSpeedButtonForDBLookUp(QWidget *parent);

    const QPixmap &Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &glyph);
    int Spacing() const { return 4; }

    std::function<void()> OnMousePress;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap m_glyph;
};

/// The key picker: a text box with a drop-down button and a popup grid over a lookup dataset. Typing part
/// of a display value shows the popup; half a second after the last change the popup shows the first
/// matching row, and the key of a row that matches exactly becomes the control's key, written to the bound
/// field when there is one. Keys are texts; `EmptyValue` is the key text of "no key".
///
/// Setters that check names throw dbc::DbError: `DataField` with no such field in the active bound
/// dataset ("<Name>: Field not found: <field>"); `LookupField`/`LookupDisplay` missing in the active lookup
/// dataset ("<Name>: Field not found: <dataset>.<field>"); a bound source or dataset that is also the
/// lookup one ("<Name>: Circular data link").
class TvemraCustomDBLookupEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TvemraCustomDBLookupEdit(QWidget *parent = nullptr);
    ~TvemraCustomDBLookupEdit() override;

    // The list.
    dataset::TDataSource *LookupSource() const;
    void SetLookupSource(dataset::TDataSource *source);
    const QString &LookupField() const { return m_lookupField; }
    void SetLookupField(const QString &name);
    const QString &LookupDisplay() const { return m_lookupDisplay; }
    void SetLookupDisplay(const QString &names);
    int LookupDisplayIndex() const { return m_displayIndex; }
    void SetLookupDisplayIndex(int index);

    // The bound record.
    dataset::TDataSource *DataSource() const;
    void SetDataSource(dataset::TDataSource *source);
    const QString &DataField() const { return m_dataField; }
    void SetDataField(const QString &name);

    const QString &EmptyValue() const { return m_emptyValue; }
    void SetEmptyValue(const QString &value) { m_emptyValue = value; }
    bool OnlyFromListValues() const { return m_onlyFromList; }
    void SetOnlyFromListValues(bool value);
    bool SearchOnlyFromBegin() const { return m_searchOnlyFromBegin; }
    void SetSearchOnlyFromBegin(bool value) { m_searchOnlyFromBegin = value; }
    bool UseFilterFeature() const { return m_useFilterFeature; }
    void SetUseFilterFeature(bool value) { m_useFilterFeature = value; }
    bool FilterOnlyFromBegin() const { return m_filterOnlyFromBegin; }
    void SetFilterOnlyFromBegin(bool value) { m_filterOnlyFromBegin = value; }
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);

    int DropDownCount() const { return m_options.DropDownCount; }
    void SetDropDownCount(int value);
    int DropDownWidth() const { return m_options.DropDownWidth; }
    void SetDropDownWidth(int value);
    const TPopUpFormOptions &PopUpFormOptions() const { return m_options; }
    void SetPopUpFormOptions(const TPopUpFormOptions &options);
    /// The options' columns, which assigning the options leaves alone.
    std::vector<TPopUpColumn> &PopUpColumns() { return m_options.Columns; }
    void SetOnGetGridCellProps(TGetCellPropsEvent handler);

    int ButtonWidth() const;
    /// 0: by the glyph, or square.
    void SetButtonWidth(int width);
    const QPixmap &Glyph() const;
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int value) { m_numGlyphs = value; }
    /// The inner edit's colour; the control itself shows its parent's.
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool value);
    bool DisplayAllFields() const { return m_displayAllFields; }
    void SetDisplayAllFields(bool value)
    {
        m_displayAllFields = value;
        update();
    }
    QColor EmptyItemColor() const { return m_emptyItemColor; }
    void SetEmptyItemColor(const QColor &value)
    {
        m_emptyItemColor = value;
        update();
    }

    /// Null when there is no key, else the key text.
    QVariant KeyValue() const;
    /// Writes the bound field first, then shows the row with that key (none: no key and no text).
    void SetKeyValue(const QVariant &value);
    QString Text() const;
    /// As typed, but without `OnSelect`.
    void SetText(const QString &text);
    bool PopupVisible() const;

    TEditForDBLookup *Edit() const { return m_edit; }
    TSpeedButtonForDBLookUp *Button() const { return m_button; }
    /// Made on the first drop-down; null before.
    TPopUpForm *PopUp() const { return m_popup; }
    /// The display column's field name: from the options' columns when there are any, else from the display
    /// list; empty when the display index is outside them.
    QString DisplayFieldName() const;
    const TFilterRecordEvent &LookupAcceptRecord() const { return m_onLookupAcceptRecord; }

    /// "A;B;;C" → A, B, "", C: no trimming, no empty name after a final separator.
    static QStringList SplitDisplay(const QString &names);

    TNotifyEvent OnChangedKeyValue;
    TNotifyEvent OnChangedText;
    TNotifyEvent OnChangedDataField;
    TNotifyEvent OnSelect;
    TNotifyEvent OnButtonClick;
    TNotifyEvent OnClosePopup;
    TNotifyEvent OnEditingDone;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnClick;
    /// (Sender, key): before the control's own handling; a key set to 0 is not handled further.
    std::function<void(QObject *, int &key, Qt::KeyboardModifiers)> OnKeyDown;
    /// (Sender, character): after the control's own handling of a typed character.
    std::function<void(QObject *, QString &)> OnUTF8KeyPress;
    void SetOnLookupAcceptRecord(TFilterRecordEvent handler);

    /// Pops the list up or closes it, as the button does.
    void ButtonClick();
    /// Enter ('\r') or Escape ('\x1b') as typed into the edit.
    void KeyPressChar(QChar key, bool fromUser = false);
    /// Searches the typed text now (the timer's tick).
    void RunSearch();
    /// The leave check: `fromEdit` 1 when the edit lost the focus, 0 for a press outside the popup.
    void LeaveCheck(int fromEdit);
    void setLeaveCheck(bool on) { m_state.setFlag(State::NoLeaveCheck, !on); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class TEditForDBLookup;
    class BoundLink;
    class ListLink;

    /// What the control is in the middle of, or has been told; each bit keeps a handler out of a stretch.
    enum class State : unsigned {
        SearchNow = 1u << 0,       ///< the next search runs with the popup hidden
        SetByProgram = 1u << 1,    ///< `Text` is being assigned: no `OnSelect`
        InEvent = 1u << 2,         ///< one of the control's events runs: no leave check
        WritingKey = 1u << 3,      ///< the key goes to the bound field: its record change is our own
        NoLeaveCheck = 1u << 4,    ///< the leave check is switched off
        SkipEditingDone = 1u << 5, ///< the next editing-done is not reported
        SettingText = 1u << 6,     ///< the control sets the edit's text: no typing handling
        QuietList = 1u << 7,       ///< the popup searches: the list's moves are not followed
        Searching = 1u << 8,       ///< the list is searched for the text: typed keys wait for the end
    };
    using States = QFlags<State>;

    /// Raises a state bit for a scope and puts back what it was.
    class Raised final
    {
    public:
        Raised(States &states, State bit) : m_states(states), m_bit(bit), m_was(states.testFlag(bit))
        {
            m_states.setFlag(bit);
        }
        ~Raised() { m_states.setFlag(m_bit, m_was); }
        Raised(const Raised &) = delete;
        Raised &operator=(const Raised &) = delete;

    private:
        States &m_states;
        State m_bit;
        bool m_was;
    };

    /// One search's stretch: the edit takes no typing (the keys typed meanwhile are held, `holdKey`); its end,
    /// a throw included, gives the edit back, lowers the search-now flag, hides the hourglass and has the
    /// held keys typed.
    class SearchScope final
    {
    public:
        explicit SearchScope(TvemraCustomDBLookupEdit &owner);
        ~SearchScope();
        SearchScope(const SearchScope &) = delete;
        SearchScope &operator=(const SearchScope &) = delete;

    private:
        TvemraCustomDBLookupEdit &m_owner;
        bool m_outer;
    };

    /// Keeps a key typed while the list is searched, or while keys kept so are not yet typed; false when the
    /// key may go its way.
    bool holdKey(const QKeyEvent &event);
    /// Types the held keys into the edit, in their order.
    void typeHeldKeys();

    // Key and text.
    bool setKeyText(const QString &text, bool notify);
    bool setKeyFromValue(const QVariant &value, bool notify);
    bool setEditText(const QString &text, bool notify);
    bool setKeyAndText(const QVariant &value, const QString &text);
    bool writeKeyToField(const QString &text);
    void locateKey(const QVariant &value);
    QString displayText() const;
    QString currentKeyText() const;
    bool lookupChanged();
    void updateStrikeOut();
    void updateStates();
    void saveEntryState();
    bool restoreEntryState();
    void clearEntryState();

    // Edit and popup.
    void textChanged();
    void editKeyDown(QKeyEvent *event);
    void editEntered(Qt::FocusReason reason);
    void editLeft(Qt::FocusReason reason);
    void editingDone();
    void popupEvent(int code);
    /// The popup, made with the control's list, options and font when first needed.
    TPopUpForm &popup();
    void closePopup();
    void setSearching(bool searching);
    void enterPressed();
    void escapePressed();
    void layoutParts();
    void applyOptions();
    bool buttonEnabled() const;
    void fire(const TNotifyEvent &event);

    // Links.
    bool bound() const { return m_bound; }
    dataset::TDataSet *lookupDataSet() const;
    dataset::TDataSet *boundDataSet() const;
    void boundActiveChanged();
    void boundRecordChanged();
    void listActiveChanged();
    void listDataChanged();
    /// The bound and lookup sides are the same source or dataset.
    static bool circular(const dataset::TDataSource *bound, const dataset::TDataSource *list);
    /// Throws "Circular data link" for such a pair.
    void checkCircular(const dataset::TDataSource *bound, const dataset::TDataSource *list) const;
    void checkLookupFields() const;
    bool lookupFieldsPresent() const;
    [[noreturn]] void fieldNotFound(const QString &what) const;

    TEditForDBLookup *m_edit;
    TSpeedButtonForDBLookUp *m_button;
    TPopUpForm *m_popup = nullptr;
    gui::Timer *m_timer;
    std::unique_ptr<BoundLink> m_boundLink;
    std::unique_ptr<ListLink> m_listLink;
    QStringList m_displayNames;
    TPopUpFormOptions m_options;

    QString m_lookupField;
    QString m_lookupDisplay;
    int m_displayIndex = 0;
    QString m_dataField;
    QString m_emptyValue;
    bool m_onlyFromList = false;
    bool m_searchOnlyFromBegin = true;
    bool m_useFilterFeature = false;
    bool m_filterOnlyFromBegin = false;
    TFilterRecordEvent m_onLookupAcceptRecord;
    bool m_directInput = true;
    bool m_readOnly = false;
    int m_buttonWidth = 0;
    int m_numGlyphs = 1;
    QColor m_color;
    bool m_parentColor = false;
    bool m_displayAllFields = false;
    QColor m_emptyItemColor = Qt::white;

    QString m_keyText;
    dataset::TField *m_boundField = nullptr;
    bool m_bound = false;
    dataset::TField *m_keyField = nullptr;
    dataset::TField *m_displayField = nullptr;
    bool m_lookupFieldsReady = false;
    bool m_foundExact = false;
    bool m_foundPartial = false;
    QVariant m_entryFieldValue;
    QVariant m_entryText;
    QVariant m_entryKey;
    QFont m_entryFont;
    States m_state;
    std::vector<std::unique_ptr<QKeyEvent>> m_heldKeys;
};

/// The lookup edit as windows place it.
class TvemraDBLookupEdit final : public TvemraCustomDBLookupEdit
{
    Q_OBJECT

public:
    using TvemraCustomDBLookupEdit::TvemraCustomDBLookupEdit;
};
