/*
 * A key picker built from a line edit and a drawn drop-down button, joined to two datasets by two
 * data links. The bound link follows the record whose field holds the key. The list link follows
 * the lookup dataset, which has a key field and display fields. Activity and record changes on
 * either side locate the key in the list, then set the key text and the edit text together, with
 * the change handlers firing only after both are set. Scoped state bits raised through Raised keep
 * handlers from mistaking the control's own writes for outside changes. The popup grid is made on
 * first need, and timer, typing and button callbacks run through gui::atBoundary.
 */
#include "controls/vemradblookupedit.h"

#include "controls/keyforward.h"
#include "controls/textinput.h"

#include "platform/base/dberror.h"
#include "platform/dataset/datalink.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/timer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSearchDelayMs = 500; // typing pause before the list is searched
// The resize handler grows a shorter control back to this height, and both size hints use it as
// their floor.
constexpr int kMinHeight = 21;

// restoreEntryState uses this to choose between putting back the field's old value and locating
// the key again.
bool isEditing(const dataset::TDataSet *ds)
{
    return ds && (ds->State() == dataset::TDataSetState::dsEdit || ds->State() == dataset::TDataSetState::dsInsert);
}

} // namespace

// ---- links ----

/// The bound record.
class TvemraCustomDBLookupEdit::BoundLink final : public dataset::TDataLink
{
public:
    explicit BoundLink(TvemraCustomDBLookupEdit &owner) : m_owner(owner) {}

protected:
    // Both activity and layout changes resolve the bound field again from the current field name.
    void ActiveChanged() override { m_owner.boundActiveChanged(); }
    void LayoutChanged() override { m_owner.boundActiveChanged(); }
    void RecordChanged(dataset::TField *) override { m_owner.boundRecordChanged(); }
    void FocusControl(dataset::TField *field) override
    {
        // Focus moves only for a request about the bound field, and only when the edit is enabled
        // and the control visible.
        if (field && field == m_owner.m_boundField && m_owner.m_edit->isEnabled() && m_owner.isVisible())
            m_owner.m_edit->setFocus();
    }

private:
    TvemraCustomDBLookupEdit &m_owner;
};

/// The list.
class TvemraCustomDBLookupEdit::ListLink final : public dataset::TDataLink
{
public:
    explicit ListLink(TvemraCustomDBLookupEdit &owner) : m_owner(owner) {}

protected:
    void ActiveChanged() override { m_owner.listActiveChanged(); }
    void LayoutChanged() override { m_owner.listActiveChanged(); }
    // List moves go to listDataChanged, which refreshes the text only when the list's current row
    // still holds the control's key.
    void RecordChanged(dataset::TField *) override { m_owner.listDataChanged(); }

private:
    TvemraCustomDBLookupEdit &m_owner;
};

// ---- inner edit and button ----

TEditForDBLookup::TEditForDBLookup(TvemraCustomDBLookupEdit *owner) : QLineEdit(owner), m_owner(owner)
{
    setObjectName(u"edit"_s);
}

void TEditForDBLookup::keyPressEvent(QKeyEvent *event)
{
    // Keys held during a search are accepted now and typed later, in their order.
    if (m_owner && m_owner->holdKey(*event)) {
        event->accept();
        return;
    }
    // The owner sees the key first; a key it accepts never reaches the line edit.
    if (m_owner) {
        m_owner->editKeyDown(event);
        if (event->isAccepted())
            return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEditForDBLookup::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_owner)
        m_owner->editEntered(event->reason());
}

void TEditForDBLookup::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_owner)
        m_owner->editLeft(event->reason());
}

void TEditForDBLookup::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // When typing is off, a click in the text acts as a button click, unless the control is
    // read-only.
    if (m_owner && !m_owner->DirectInput() && !m_owner->ReadOnly())
        m_owner->ButtonClick();
}

TSpeedButtonForDBLookUp::TSpeedButtonForDBLookUp(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(u"button"_s);
    setFocusPolicy(Qt::NoFocus);
}

void TSpeedButtonForDBLookUp::SetGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    update();
}

void TSpeedButtonForDBLookUp::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    p.drawPrimitive(QStyle::PE_PanelButtonCommand, option);
    if (!m_glyph.isNull()) {
        // The glyph is centred by its device-independent size, so a high-density pixmap sits in
        // the middle.
        const QSize size = m_glyph.deviceIndependentSize().toSize();
        p.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), m_glyph);
        return;
    }
    const int w = width();
    const int h = height();
    // Width 20 gives b = 4 + 4 = 8, so at height 21 the triangle is (8,8), (12,8), (10,13).
    const int b = w / 5 + Spacing();
    const QPolygon triangle{QPoint(b, b), QPoint(w - b, b), QPoint(b + (w - 2 * b) / 2, h - b)};
    const QColor colour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour);
    p.setBrush(colour);
    p.drawPolygon(triangle);
}

void TSpeedButtonForDBLookUp::mousePressEvent(QMouseEvent *event)
{
    // Runs before the base handling, so the hook sees the press before the clicked signal.
    if (OnMousePress)
        OnMousePress();
    QAbstractButton::mousePressEvent(event);
}

// ---- control ----

TvemraCustomDBLookupEdit::TvemraCustomDBLookupEdit(QWidget *parent)
    : QWidget(parent), m_edit(new TEditForDBLookup(this)), m_button(new TSpeedButtonForDBLookUp(this)),
      m_timer(gui::clock().createTimer(this)), m_boundLink(std::make_unique<BoundLink>(*this)),
      m_listLink(std::make_unique<ListLink>(*this))
{
    setFocusPolicy(Qt::NoFocus);
    // The control takes no focus itself; focus goes to the edit.
    setFocusProxy(m_edit);
    resize(100, kMinHeight);
    m_timer->setInterval(kSearchDelayMs);
    connect(m_timer, &gui::Timer::timeout, this, [this] { gui::atBoundary(this, [&] { RunSearch(); }); });
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        // setEditText raises SettingText, so text the control sets itself never reaches
        // textChanged. Typing does reach it, and so does SetText, which raises only SetByProgram.
        if (!m_state.testFlag(State::SettingText))
            gui::atBoundary(this, [&] { textChanged(); });
    });
    connect(m_button, &QAbstractButton::clicked, this, [this] { gui::atBoundary(this, [&] { ButtonClick(); }); });
    // Raised at the press, before clicked, so the next editing-done is not reported.
    m_button->OnMousePress = [this] { m_state.setFlag(State::SkipEditingDone); };
    layoutParts();
    updateStates();
}

TvemraCustomDBLookupEdit::~TvemraCustomDBLookupEdit()
{
    // The text box outlives this part of the control: the focus it loses while the widget goes reaches
    // no owner.
    m_edit->Detach();
    // The links go before the widgets their notifications reach.
    m_boundLink.reset();
    // Both links go before the popup and edit they notify.
    m_listLink.reset();
    delete m_popup;
    // The edit goes while this object is whole: losing focus as it goes calls back into it.
    delete m_edit;
}

QStringList TvemraCustomDBLookupEdit::SplitDisplay(const QString &names)
{
    QStringList list = names.split(u';');
    if (!list.isEmpty() && list.constLast().isEmpty())
        list.removeLast();
    return list;
}

// ---- properties ----

dataset::TDataSource *TvemraCustomDBLookupEdit::LookupSource() const
{
    return m_listLink->DataSource();
}

void TvemraCustomDBLookupEdit::SetLookupSource(dataset::TDataSource *source)
{
    // Checked before anything changes, so a throw leaves the list source as it was.
    checkCircular(m_boundLink->DataSource(), source);
    m_listLink->SetDataSource(source);
    // A popup not yet made takes the source when popup() creates it.
    if (m_popup)
        m_popup->SetDataSource(source);
    listActiveChanged();
}

void TvemraCustomDBLookupEdit::SetLookupField(const QString &name)
{
    m_lookupField = name;
    // Names are checked only against an active list with a lookup field set. With an inactive list
    // they are taken unchecked.
    checkLookupFields();
    listActiveChanged();
}

void TvemraCustomDBLookupEdit::SetLookupDisplay(const QString &names)
{
    m_lookupDisplay = names;
    // The cached split list drives the field checks and the display index.
    m_displayNames = SplitDisplay(names);
    if (m_popup)
        m_popup->SetFieldList(names);
    checkLookupFields();
    listActiveChanged();
}

void TvemraCustomDBLookupEdit::SetLookupDisplayIndex(int index)
{
    m_displayIndex = index;
    listActiveChanged();
}

dataset::TDataSource *TvemraCustomDBLookupEdit::DataSource() const
{
    return m_boundLink->DataSource();
}

void TvemraCustomDBLookupEdit::SetDataSource(dataset::TDataSource *source)
{
    checkCircular(source, LookupSource());
    m_boundLink->SetDataSource(source);
    boundActiveChanged();
    // boundActiveChanged has resolved the field again, so lookupChanged now locates its value in
    // the list.
    lookupChanged();
}

void TvemraCustomDBLookupEdit::SetDataField(const QString &name)
{
    // Checked only when the bound dataset is active and a name is given. A throw leaves the old
    // name in place.
    if (const dataset::TDataSet *ds = boundDataSet(); ds && ds->Active() && !name.isEmpty() && !ds->FindField(name))
        fieldNotFound(name);
    m_dataField = name;
    boundActiveChanged();
}

void TvemraCustomDBLookupEdit::SetOnlyFromListValues(bool value)
{
    m_onlyFromList = value;
    // With the entry state cleared, restoreEntryState finds nothing to put back.
    clearEntryState();
    updateStrikeOut();
}

void TvemraCustomDBLookupEdit::SetOnLookupAcceptRecord(TFilterRecordEvent handler)
{
    m_onLookupAcceptRecord = std::move(handler);
}

void TvemraCustomDBLookupEdit::SetDirectInput(bool value)
{
    m_directInput = value;
    updateStates();
}

void TvemraCustomDBLookupEdit::SetReadOnly(bool value)
{
    m_readOnly = value;
    updateStates();
}

void TvemraCustomDBLookupEdit::SetDropDownCount(int value)
{
    // These setters only store values until the popup exists; popup() applies m_options when it
    // makes the popup.
    m_options.DropDownCount = value;
    applyOptions();
}

void TvemraCustomDBLookupEdit::SetDropDownWidth(int value)
{
    m_options.DropDownWidth = value;
    applyOptions();
}

void TvemraCustomDBLookupEdit::SetPopUpFormOptions(const TPopUpFormOptions &options)
{
    m_options.Assign(options);
    applyOptions();
}

void TvemraCustomDBLookupEdit::SetOnGetGridCellProps(TGetCellPropsEvent handler)
{
    m_options.OnGetCellProps = std::move(handler);
    applyOptions();
}

void TvemraCustomDBLookupEdit::applyOptions()
{
    if (!m_popup)
        return;
    m_popup->ApplyOptions(&m_options);
    // Option columns replace the display list's columns and the other way round.
    const QString list = m_lookupDisplay;
    m_popup->SetFieldList(QString());
    m_popup->SetFieldList(list);
}

int TvemraCustomDBLookupEdit::ButtonWidth() const
{
    // Reports the laid-out width, not m_buttonWidth, which is 0 when the width comes from the
    // glyph or the height.
    return m_button->width();
}

void TvemraCustomDBLookupEdit::SetButtonWidth(int width)
{
    m_buttonWidth = width;
    layoutParts();
}

const QPixmap &TvemraCustomDBLookupEdit::Glyph() const
{
    return m_button->Glyph();
}

void TvemraCustomDBLookupEdit::SetGlyph(const QPixmap &glyph)
{
    m_button->SetGlyph(glyph);
    layoutParts();
}

void TvemraCustomDBLookupEdit::SetColor(const QColor &color)
{
    m_color = color;
    QPalette pal = m_edit->palette();
    // An invalid colour falls back to the control's own base colour.
    pal.setColor(QPalette::Base, color.isValid() ? color : palette().color(QPalette::Base));
    m_edit->setPalette(pal);
    // An explicit colour ends parent-colour mode.
    m_parentColor = false;
}

void TvemraCustomDBLookupEdit::SetParentColor(bool value)
{
    m_parentColor = value;
    // Switching parent colour off leaves the edit with the colour it has now.
    if (value && parentWidget()) {
        QPalette pal = m_edit->palette();
        pal.setColor(QPalette::Base, parentWidget()->palette().color(parentWidget()->backgroundRole()));
        m_edit->setPalette(pal);
    }
}

// ---- key and text ----

QVariant TvemraCustomDBLookupEdit::KeyValue() const
{
    // A key text equal to EmptyValue reads as null. With EmptyValue "0" and key text "0", KeyValue
    // is null.
    return m_keyText == m_emptyValue ? QVariant() : QVariant(m_keyText);
}

void TvemraCustomDBLookupEdit::SetKeyValue(const QVariant &value)
{
    // The field is written before the lookup, so it takes the value even when no list row has it.
    // A null value is written as EmptyValue.
    if (bound())
        writeKeyToField(value.isNull() ? m_emptyValue : value.toString());
    locateKey(value);
    // A match shows its key and display text; no match leaves no key and no text.
    if (m_foundExact)
        setKeyAndText(value, displayText());
    else
        setKeyAndText(m_emptyValue, QString());
    updateStrikeOut();
}

QString TvemraCustomDBLookupEdit::Text() const
{
    return m_edit->text();
}

void TvemraCustomDBLookupEdit::SetText(const QString &text)
{
    // Only SetByProgram is raised, not SettingText, so the text change still runs the typing
    // handling.
    const Raised byProgram(m_state, State::SetByProgram);
    controls::SetTextFromStart(*m_edit, text);
}

QString TvemraCustomDBLookupEdit::DisplayFieldName() const
{
    const int i = m_displayIndex;
    // The options' columns win over the display list. An index of -1, or one past the end, gives
    // an empty name.
    if (!m_options.Columns.empty())
        return i >= 0 && size_t(i) < m_options.Columns.size() ? m_options.Columns[size_t(i)].FieldName() : QString();
    return i >= 0 && i < m_displayNames.size() ? m_displayNames[i] : QString();
}

TPopUpForm &TvemraCustomDBLookupEdit::popup()
{
    if (!m_popup) {
        // The popup's event codes go to popupEvent.
        m_popup = new TPopUpForm(this, [this](int code) { popupEvent(code); });
        m_popup->Grid().setFont(font());
        m_popup->SetDataSource(LookupSource());
        // applyOptions also hands the popup the display field list.
        applyOptions();
    }
    return *m_popup;
}

void TvemraCustomDBLookupEdit::closePopup()
{
    if (m_popup)
        m_popup->ClosePopup();
}

void TvemraCustomDBLookupEdit::setSearching(bool searching)
{
    // Starting a search makes the popup if needed; ending one never makes it.
    if (searching)
        popup().SetSearching(true);
    else if (m_popup)
        m_popup->SetSearching(false);
}

bool TvemraCustomDBLookupEdit::PopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

void TvemraCustomDBLookupEdit::fire(const TNotifyEvent &event)
{
    if (!event)
        return;
    // Raised puts back the earlier value, so nested events leave InEvent set until the outermost
    // one ends.
    const Raised inEvent(m_state, State::InEvent);
    event(this);
}

bool TvemraCustomDBLookupEdit::setKeyText(const QString &text, bool notify)
{
    // An unchanged key fires nothing and returns false.
    if (text == m_keyText)
        return false;
    m_keyText = text;
    if (notify)
        fire(OnChangedKeyValue);
    return true;
}

bool TvemraCustomDBLookupEdit::setKeyFromValue(const QVariant &value, bool notify)
{
    return setKeyText(value.isNull() ? m_emptyValue : value.toString(), notify);
}

bool TvemraCustomDBLookupEdit::setEditText(const QString &text, bool notify)
{
    if (text == m_edit->text())
        return false;
    {
        // SettingText stays raised only while the text is assigned, and is lowered before
        // OnChangedText fires.
        const Raised quiet(m_state, State::SettingText);
        controls::SetTextFromStart(*m_edit, text);
    }
    if (notify)
        fire(OnChangedText);
    return true;
}

bool TvemraCustomDBLookupEdit::setKeyAndText(const QVariant &value, const QString &text)
{
    // Both values are set quietly first, then the key handler fires and then the text handler, so
    // each handler sees both new values.
    const bool keyChanged = setKeyFromValue(value, false);
    const bool textChanged = setEditText(text, false);
    if (keyChanged)
        fire(OnChangedKeyValue);
    if (textChanged)
        fire(OnChangedText);
    return keyChanged || textChanged;
}

bool TvemraCustomDBLookupEdit::writeKeyToField(const QString &text)
{
    if (!bound())
        return false;
    // Raised before Edit, so boundRecordChanged ignores the record notifications this write
    // causes.
    const Raised writing(m_state, State::WritingKey);
    // When the link cannot enter editing, nothing is written and OnChangedDataField does not fire.
    if (!m_boundLink->Edit())
        return false;
    m_boundField->SetText(text);
    fire(OnChangedDataField);
    return true;
}

void TvemraCustomDBLookupEdit::locateKey(const QVariant &value)
{
    dataset::TDataSet *ds = lookupDataSet();
    // A null value, no active list or no lookup field counts as not found without a Locate call. A
    // match sets both the exact and the partial flag.
    const bool found = !value.isNull() && ds && !m_lookupField.isEmpty() && ds->Locate(m_lookupField, value);
    m_foundExact = m_foundPartial = found;
}

QString TvemraCustomDBLookupEdit::displayText() const
{
    dataset::TDataSet *ds = lookupDataSet();
    if (m_lookupDisplay.isEmpty() || !ds)
        return {};
    const QString name = DisplayFieldName();
    // The text comes from the list dataset's current record.
    return name.isEmpty() ? QString() : ds->FieldByName(name).Text();
}

QString TvemraCustomDBLookupEdit::currentKeyText() const
{
    const dataset::TDataSet *ds = lookupDataSet();
    const dataset::TField *key = ds ? ds->FindField(m_lookupField) : nullptr;
    // A missing or null key field gives EmptyValue.
    return key && !key->IsNull() ? key->Text() : m_emptyValue;
}

bool TvemraCustomDBLookupEdit::lookupChanged()
{
    // Nothing happens until the lookup fields are ready and a field is bound. The return says
    // whether the key or the text changed.
    if (!m_lookupFieldsReady || !bound())
        return false;
    const QVariant value = m_boundField->Value();
    locateKey(value);
    updateStrikeOut();
    if (m_foundExact)
        return setKeyAndText(value, displayText());
    return setKeyAndText(m_emptyValue, QString());
}

void TvemraCustomDBLookupEdit::updateStrikeOut()
{
    // A struck-out control font leaves the edit's font alone.
    if (font().strikeOut())
        return;
    // While the popup shows, a partial match counts as found. Otherwise only an exact one does.
    // Only OnlyFromListValues strikes the text out.
    const bool found = PopupVisible() ? (m_foundExact || m_foundPartial) : m_foundExact;
    QFont f = m_edit->font();
    f.setStrikeOut(m_onlyFromList && !found);
    m_edit->setFont(f);
}

void TvemraCustomDBLookupEdit::updateStates()
{
    // The edit is read-only when typing is off, when the control is read-only, or when a bound
    // dataset exists but the lookup fields are not ready. A search adds read-only without the
    // arrow cursor.
    const bool readOnly = !m_directInput || m_readOnly || (boundDataSet() && !m_lookupFieldsReady);
    m_edit->setReadOnly(readOnly || m_state.testFlag(State::Searching));
    // The button ignores DirectInput: it needs an enabled control, no read-only and ready lookup
    // fields.
    m_button->setEnabled(isEnabled() && !m_readOnly && m_lookupFieldsReady);
    if (readOnly && isEnabled())
        m_edit->setCursor(Qt::ArrowCursor);
    else
        m_edit->unsetCursor();
}

void TvemraCustomDBLookupEdit::saveEntryState()
{
    // The font is saved here but never cleared, so restoreEntryState checks only the three
    // variants.
    m_entryFieldValue = bound() ? m_boundField->Value() : QVariant();
    m_entryText = m_edit->text();
    m_entryFont = m_edit->font();
    m_entryKey = m_keyText;
}

void TvemraCustomDBLookupEdit::clearEntryState()
{
    m_entryFieldValue = m_entryText = m_entryKey = QVariant();
}

bool TvemraCustomDBLookupEdit::restoreEntryState()
{
    // Nothing saved: nothing to restore, and false.
    if (m_entryFieldValue.isNull() && m_entryText.isNull() && m_entryKey.isNull())
        return false;
    bool changed = false;
    // With a bound field and a saved value, an editing dataset gets the field's old value back,
    // and otherwise the key is located again from the field. The text and key are not restored
    // separately in this case.
    if (bound() && !m_entryFieldValue.isNull()) {
        if (isEditing(boundDataSet())) {
            const QVariant old = m_boundField->OldValue();
            if (m_boundField->Value() != old) {
                m_boundField->SetValue(old);
                changed = true;
            }
        } else {
            changed = lookupChanged();
        }
        updateStrikeOut();
        return changed;
    }
    // Unbound, the text comes back with its font, then the key, each with its change handler.
    if (!m_entryText.isNull() && m_entryText.toString() != m_edit->text()) {
        m_edit->setFont(m_entryFont);
        changed = setEditText(m_entryText.toString(), true) || changed;
    }
    if (!m_entryKey.isNull() && m_entryKey.toString() != m_keyText)
        changed = setKeyFromValue(m_entryKey, true) || changed;
    return changed;
}

// ---- links ----

dataset::TDataSet *TvemraCustomDBLookupEdit::lookupDataSet() const
{
    // An inactive list reads as no list to every lookup.
    return m_listLink->Active() ? m_listLink->DataSet() : nullptr;
}

dataset::TDataSet *TvemraCustomDBLookupEdit::boundDataSet() const
{
    return m_boundLink->DataSource() ? m_boundLink->DataSource()->DataSet() : nullptr;
}

void TvemraCustomDBLookupEdit::fieldNotFound(const QString &what) const
{
    throw dbc::DbError(objectName() + u": Field not found: "_s + what);
}

bool TvemraCustomDBLookupEdit::circular(const dataset::TDataSource *bound, const dataset::TDataSource *list)
{
    // Circular means the same source, or two sources over one non-null dataset. A null side is
    // never circular.
    return bound && list && (bound == list || (bound->DataSet() && bound->DataSet() == list->DataSet()));
}

void TvemraCustomDBLookupEdit::checkCircular(const dataset::TDataSource *bound, const dataset::TDataSource *list) const
{
    if (circular(bound, list))
        throw dbc::DbError(objectName() + u": Circular data link"_s);
}

bool TvemraCustomDBLookupEdit::lookupFieldsPresent() const
{
    const dataset::TDataSet *ds = lookupDataSet();
    // The lookup field and every display name must exist. An empty display list with the lookup
    // field present passes.
    if (!ds || m_lookupField.isEmpty() || !ds->FindField(m_lookupField))
        return false;
    for (const QString &name : m_displayNames) {
        if (!ds->FindField(name))
            return false;
    }
    return true;
}

void TvemraCustomDBLookupEdit::checkLookupFields() const
{
    const dataset::TDataSet *ds = lookupDataSet();
    if (!ds || m_lookupField.isEmpty())
        return;
    // The first missing name throws, prefixed with the dataset's name.
    if (!ds->FindField(m_lookupField))
        fieldNotFound(ds->Name() + u'.' + m_lookupField);
    for (const QString &name : m_displayNames) {
        if (!ds->FindField(name))
            fieldNotFound(ds->Name() + u'.' + name);
    }
}

void TvemraCustomDBLookupEdit::boundActiveChanged()
{
    dataset::TDataSet *ds = boundDataSet();
    // A circular pair leaves the control unbound here rather than throwing.
    if (m_boundLink->Active() && !m_dataField.isEmpty() && !circular(DataSource(), LookupSource())) {
        m_boundField = ds->FindField(m_dataField);
        m_bound = m_boundField != nullptr;
    } else {
        m_boundField = nullptr;
        m_bound = false;
    }
    boundRecordChanged();
    updateStates();
}

void TvemraCustomDBLookupEdit::boundRecordChanged()
{
    // WritingKey marks the control's own write; without ready lookup fields there is nothing to
    // locate.
    if (m_state.testFlag(State::WritingKey) || !m_lookupFieldsReady)
        return;
    // With no bound field, the key text becomes EmptyValue.
    const QString text = m_boundField ? m_boundField->Text() : m_emptyValue;
    if (text == m_keyText)
        return;
    locateKey(text.isEmpty() ? QVariant() : QVariant(text));
    updateStrikeOut();
    // The key takes the field text even when no row matches. Field text "17" with no row for it
    // gives key "17" and empty text.
    setKeyAndText(text, m_foundExact ? displayText() : QString());
}

void TvemraCustomDBLookupEdit::listActiveChanged()
{
    m_lookupFieldsReady = lookupFieldsPresent();
    // The index is checked against the display list only, not against the options' columns.
    const bool indexInList = m_displayIndex >= 0 && m_displayIndex < m_displayNames.size();
    if (m_lookupFieldsReady && !circular(DataSource(), LookupSource()) && indexInList) {
        // Readiness required an active list, so lookupDataSet is non-null here.
        m_keyField = lookupDataSet()->FindField(m_lookupField);
        m_displayField = lookupDataSet()->FindField(m_displayNames.at(m_displayIndex));
        lookupChanged();
    } else {
        m_keyField = m_displayField = nullptr;
    }
    updateStates();
}

void TvemraCustomDBLookupEdit::listDataChanged()
{
    // No refresh while the popup searches or shows, while the edit has focus, without a key field,
    // or without a key.
    if (m_state.testFlag(State::QuietList) || PopupVisible() || m_edit->hasFocus() || !m_keyField
        || m_keyText == m_emptyValue)
        return;
    // Refreshes only when the list's current row holds the control's key, so moving to another row
    // never changes the text.
    if (currentKeyText() != m_keyText)
        return;
    if (setEditText(displayText(), true))
        update();
}

// ---- layout, colour, focus ----

void TvemraCustomDBLookupEdit::layoutParts()
{
    int w = m_buttonWidth;
    // A width of 0 or less means square, or the glyph width plus spacing capped at a quarter of
    // the control. A 16 px glyph in a 100 px control gives min(20, 25) = 20.
    if (w <= 0) {
        w = height();
        if (!m_button->Glyph().isNull())
            w = std::min(int(m_button->Glyph().deviceIndependentSize().width()) + m_button->Spacing(), width() / 4);
    }
    m_button->setGeometry(width() - w, 0, w, height());
    m_edit->setGeometry(0, 0, width() - w, height());
}

QSize TvemraCustomDBLookupEdit::sizeHint() const
{
    const QSize edit = m_edit->sizeHint();
    const int h = std::max(edit.height(), kMinHeight);
    // The edit's width plus a square button of the final height.
    return {edit.width() + h, h};
}

QSize TvemraCustomDBLookupEdit::minimumSizeHint() const
{
    const int h = std::max(m_edit->minimumSizeHint().height(), kMinHeight);
    // At least three heights wide.
    return {h * 3, h};
}

void TvemraCustomDBLookupEdit::resizeEvent(QResizeEvent *event)
{
    // The resize back to kMinHeight sends its own event, and that event does the layout.
    if (height() < kMinHeight) {
        resize(width(), kMinHeight);
        return;
    }
    QWidget::resizeEvent(event);
    layoutParts();
}

void TvemraCustomDBLookupEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        // The edit's font is replaced, so the strike-out is applied again afterwards.
        m_edit->setFont(font());
        if (m_popup)
            m_popup->Grid().setFont(font());
        updateStrikeOut();
        break;
    case QEvent::EnabledChange: updateStates(); break;
    case QEvent::ParentChange:
    case QEvent::PaletteChange:
        // Parent colour is taken again after a new parent or palette.
        if (m_parentColor)
            SetParentColor(true);
        break;
    default: break;
    }
}

void TvemraCustomDBLookupEdit::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden control closes its popup.
    closePopup();
}

void TvemraCustomDBLookupEdit::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_edit->setFocus(event->reason());
}

void TvemraCustomDBLookupEdit::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // OnClick fires before the button action.
    fire(OnClick);
    gui::atBoundary(this, [&] { ButtonClick(); });
}

bool TvemraCustomDBLookupEdit::event(QEvent *event)
{
    // Typing sent to the control's own window goes to the edit, once: a key the edit does not take goes its
    // usual way from here.
    if (event->type() == QEvent::KeyPress && !m_edit->hasFocus()
        && controls::sendKeyOnce(m_edit, static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::event(event);
}
