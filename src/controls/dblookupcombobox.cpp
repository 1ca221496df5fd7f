/*
 * Fills a combo box with one item per list row, each showing the result field's text and holding
 * the key field's value as its data, and writes the chosen key into a target field. `source` works
 * out the list, key, result and target on every call, so a change of binding is seen at the next
 * reload. `reload` rebuilds the items and, through `followList`, points the list link at the list.
 * That link calls `listChanged` on list changes. A pick goes through `userChose`, either to
 * `OnUserChoice` or into the record.
 */
#include "controls/dblookupcombobox.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"

#include <QKeyEvent>
#include <QFontMetrics>
#include <QScopedValueRollback>

#include <algorithm>

namespace controls {

namespace {

constexpr int kMaxHintChars = 40; // wider than any name the reference books are filled with by hand

// Only the width is capped, at 40 average character widths of the font: at 7 px per character a
// 600 px hint becomes 280 px, and the height is left as it is.
QSize bounded(QSize hint, const QFontMetrics &metrics)
{
    hint.setWidth(std::min(hint.width(), metrics.averageCharWidth() * kMaxHintChars));
    return hint;
}

} // namespace

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : DataAware(parent)
{
    // `activated` fires for a person's choice and not for setCurrentIndex, so the selections made
    // by ShowValue and reload never write.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::userChose);
}

DBLookupComboBox::~DBLookupComboBox() = default;

QSize DBLookupComboBox::sizeHint() const
{
    return bounded(DataAware::sizeHint(), fontMetrics());
}

QSize DBLookupComboBox::minimumSizeHint() const
{
    return bounded(DataAware::minimumSizeHint(), fontMetrics());
}

void DBLookupComboBox::WriteValue()
{
    // The key written is the current item's data; with no current item that is an invalid
    // QVariant.
    if (dataset::TField *target = source().target)
        target->SetValue(currentData());
}

void DBLookupComboBox::LinkActiveChanged()
{
    reload();
    UpdateEditable();
}

void DBLookupComboBox::followList(dataset::TDataSet *list)
{
    dataset::TDataSource *wanted = m_listSource;
    if (!wanted && list) {
        if (!m_ownListSource || m_ownListSource->DataSet() != list)
            m_ownListSource = std::make_unique<dataset::TDataSource>(list);
        wanted = m_ownListSource.get();
    }
    if (m_listLink.DataSource() != wanted)
        m_listLink.SetDataSource(wanted);
    // The private source is dropped whenever it is not the one in use, for example once ListSource
    // is set; the link has already been moved off it above, so it is never freed while attached.
    if (!wanted || wanted != m_ownListSource.get())
        m_ownListSource.reset();
}

void DBLookupComboBox::listChanged()
{
    // Reading rows inside reload can notify the list link; ignoring those notices keeps reload
    // from re-entering itself.
    if (m_reloading)
        return;
    const dataset::TDataSet *list = m_listLink.DataSet();
    // Rows are read by moving through the list: not while a row of it is being edited (its post
    // tells again).
    if (list && list->Active() && list->State() != dataset::TDataSetState::dsBrowse)
        return;
    reload();
}

void DBLookupComboBox::reload()
{
    // Clearing and refilling emit no signals, and m_reloading stays true until return so list
    // notices are ignored meanwhile.
    const QSignalBlocker quiet(this);
    const QScopedValueRollback guard(m_reloading, true);
    const Source s = source();
    // A box bound to no field keeps the row it shows.
    const QVariant kept = s.target ? QVariant() : currentData();
    clear();
    followList(s.list);
    // With no active list, or a key or result field missing from it, the box stays empty.
    if (s.list && s.list->Active()) {
        const dataset::TField *key = s.list->FindField(s.key);
        const dataset::TField *shown = s.list->FindField(s.result);
        if (key && shown) {
            for (int rec = 1, n = s.list->RowsInView(); rec <= n; ++rec) {
                const dataset::TDataSet::TRecordScope row(*s.list, rec);
                addItem(shown->DisplayText(), key->Value());
            }
        }
    }
    // A bound box shows the field's key; an unbound one selects its kept key again, which gives no
    // item (-1) when that row is gone.
    if (s.target || !kept.isValid())
        ShowValue();
    else
        setCurrentIndex(findData(kept));
}

void DBLookupComboBox::showPopup()
{
    // Reloading calls ShowValue, which would replace a pick not yet written with the field's
    // value, so a modified box keeps its items.
    if (!m_link.Modified())
        reload();
    QComboBox::showPopup();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    if (ResetOnEscape(event))
        return;
    QComboBox::keyPressEvent(event);
}

DBLookupComboBox::Source DBLookupComboBox::source() const
{
    Source s;
    dataset::TField *field = m_link.Field();
    // The lookup definition is used only while no ListSource is set. With KeyFields such as "A;B"
    // the target stays null, which disables the box and makes userChose only show the value again.
    if (field && field->FieldKind() == dataset::TFieldKind::fkLookup && !m_listSource) {
        s.list = field->LookupDataSet;
        s.key = field->LookupKeyFields;
        s.result = field->LookupResultField;
        // Several key fields cannot be written from one list value.
        if (!field->KeyFields.contains(u';'))
            s.target = field->DataSet().FindField(field->KeyFields);
    } else {
        s.list = m_listSource ? m_listSource->DataSet() : nullptr;
        s.key = m_keyField;
        s.result = m_listField;
        s.target = field;
    }
    return s;
}

void DBLookupComboBox::ShowValue()
{
    const Source s = source();
    const QVariant key = s.target ? s.target->Value() : QVariant();
    const QSignalBlocker quiet(this);
    // No target or an invalid value shows no item, and a key matching no row also gives -1;
    // signals are blocked so showing never counts as a pick.
    setCurrentIndex(key.isValid() ? findData(key) : -1);
}

void DBLookupComboBox::userChose(int index)
{
    const QVariant chosen = itemData(index);
    // With a handler, a link that may modify and a target, the handler decides and the box then
    // shows whatever the field holds.
    if (OnUserChoice && m_link.CanModify() && source().target) {
        gui::atBoundary(this, [&] { OnUserChoice(chosen); });
        ShowValue();
        return;
    }
    // Without editing rights or a target, the pick is undone by showing the field's value.
    if (!EditForUser() || !source().target) {
        ShowValue();
        return;
    }
    {
        const QSignalBlocker quiet(this);
        // Starting the edit may show the field's value again, so the pick is selected once more
        // before the link is marked modified and the record updated.
        setCurrentIndex(findData(chosen));
    }
    m_link.Modified(true);
    if (!gui::atBoundary(this, [&] { m_link.UpdateRecord(); }))
        m_link.Reset();
}

void DBLookupComboBox::UpdateEditable()
{
    // Greyed out unless the link is active and may modify and a target field resolves.
    setEnabled(m_link.Active() && m_link.CanModify() && source().target);
}

} // namespace controls
