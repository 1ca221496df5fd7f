#pragma once

#include "platform/base/money.h"
#include "platform/dataset/dsdefs.h"
#include "platform/dataset/event.h"
#include "platform/dataset/typedcell.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

namespace dataset {

class TDataSet;

/// A field of a dataset. One class serves every kind: the data type (`DataType`: integer, large integer,
/// text of `Size` characters, memo, float, money, date-time, Boolean, blob) decides conversions and
/// display, the field kind whether the value comes from the row (data), from another dataset (lookup) or
/// from `OnCalcFields` (calculated). Values are QVariant (see fieldvalue.h: invalid = Null).
///
/// Reading gives the value of the dataset's active record (the current row, its edit buffer while editing,
/// or the row being calculated or filtered). Writing a data field needs edit or insert state; it runs
/// `OnValidate` (a throw rejects the value), stores, recalculates the calculated fields, runs `OnChange`
/// and tells the controls. Setters throw DbError for values that do not convert.
class TField final
{
public:
    TField(TDataSet &dataSet, QString name, TFieldType type, TFieldKind kind, int size);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet &DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    TFieldKind FieldKind() const { return m_kind; }
    /// Position in the dataset's field list.
    int Index() const;
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    bool IsBlob() const;
    /// True for the auto-increment column the driver reported.
    bool IsAutoIncrement() const { return m_autoInc; }

    bool Required() const { return m_required; }
    void SetRequired(bool value) { m_required = value; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    /// The caption of the field; its name when none was set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString &value);
    QString DisplayName() const { return DisplayLabel(); }
    /// Width in characters; by default from the type and size.
    int DisplayWidth() const;
    void SetDisplayWidth(int value);
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &value);
    const QString &EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &value) { m_editFormat = value; }
    /// Texts of a Boolean field as "true text;false text"; "True;False" when empty.
    const QString &DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const QString &value);

    // Lookup definition: KeyFields of this dataset (";"-separated) matched to LookupKeyFields of
    // LookupDataSet give LookupResultField. The lookup dataset must outlive this field's dataset. Keys are
    // found through an index over all its rows (its filter and cursor play no part); Null while it is
    // closed. Writing the field writes the keys of the row whose result equals the value.
    QString KeyFields;
    TDataSet *LookupDataSet = nullptr;
    QString LookupKeyFields;
    QString LookupResultField;

    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool IsNull() const { return !Value().isValid(); }
    void Clear() { SetValue(QVariant()); }
    /// The stored value of the row being edited (Null while inserting).
    QVariant OldValue() const;

    /// Conversions; Null reads as "", 0, false, an invalid date-time or empty bytes.
    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value) { SetValue(value); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value) { SetValue(qlonglong(value)); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    Money AsCurrency() const;
    void SetAsCurrency(Money value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value) { SetValue(value.isValid() ? QVariant(value) : QVariant()); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value) { SetValue(value); }

    /// The text a grid shows (DisplayFormat, OnGetText with true).
    QString DisplayText() const;
    /// The text an editor edits (EditFormat, OnGetText with false).
    QString Text() const;
    /// Text input: OnSetText when assigned, otherwise parsed for the type; empty text clears a non-text field.
    void SetText(const QString &text);

    bool CanModify() const;
    /// Asks the bound control to take the focus.
    void FocusControl();

    Event<TField &> OnChange;
    Event<TField &> OnValidate;
    /// (field, text to fill, display text wanted)
    Event<TField &, QString &, bool> OnGetText;
    /// (field, text typed)
    Event<TField &, const QString &> OnSetText;

private:
    friend class TDataSet;

    QString formatValue(const QVariant &v, bool display) const;
    /// `formatValue` of the cell's value, the common kinds without making it.
    QString formatCell(TTypedCell &&cell, bool display) const;
    /// The number pattern `formatValue` follows; empty for the plain text.
    const QString &numberPattern(bool display) const;

    TDataSet &m_dataSet;
    QString m_name;
    TFieldType m_type;
    TFieldKind m_kind;
    int m_size;
    int m_slot = -1; // data: column index; lookup/calculated: calc index
    bool m_autoCreated = false;
    bool m_autoInc = false;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    int m_displayWidth = 0;
    QString m_displayLabel;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_displayValues;

    // The lookup definition resolved to fields, kept while its texts and the field lists it was resolved
    // against (by their layout stamps) stay the same.
    std::vector<TField *> m_lookupKeys;
    QString m_lookupKeysOf;
    quint64 m_lookupKeysLayout = 0;
    TField *m_lookupResult = nullptr;
    QString m_lookupResultOf;
    quint64 m_lookupResultLayout = 0;
    // The result read for each of the rows found last (a list repeats a few reference rows), by the row's
    // address; kept while the lookup dataset's rows and fields stay as they were (its generation and layout)
    // and the result field is the same.
    struct LookupHit
    {
        const void *Row = nullptr; // compared, never read through
        QVariant Value;
    };
    std::vector<LookupHit> m_lookupHits;
    quint64 m_lookupHitsGeneration = 0;
    quint64 m_lookupHitsLayout = 0;
    const TField *m_lookupHitsOf = nullptr;
};

} // namespace dataset
