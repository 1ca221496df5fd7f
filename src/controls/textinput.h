#pragma once

#include <QDoubleSpinBox>
#include <QValidator>

class QLineEdit;

namespace dataset {
class TField;
}

namespace controls {

/// Takes the characters a typed number can have: a leading sign, digits, blanks and, for fractions, one
/// decimal mark. "," and "." both count as the mark unless it is the locale's group separator, where it
/// is refused (never dropped silently).
class NumberValidator final : public QValidator
{
    Q_OBJECT
public:
    enum class Kind { Integer, Fraction };
    explicit NumberValidator(Kind kind, QObject *parent = nullptr);
    Kind kind() const { return m_kind; }
    State validate(QString &input, int &pos) const override;

protected:
    /// Watches the keys typed into the edit it validates, to tell of one it will refuse.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Kind m_kind;
};

/// What a field's text edit takes: at most the column's length for a text field, only a number for a
/// number field, anything for other fields. A key a number edit refuses shows a short note at the edit.
void LimitInput(QLineEdit &edit, const dataset::TField *field);

/// The note shown at a number edit that refused a key.
extern const QString kNumberOnlyNote;
/// How many keys the number edits have refused (and shown the note for) since the start.
int RefusedKeyCount();

/// Sets the text of an edit that is not being typed into with its start in view (a long name reads
/// from its beginning); an edit with the focus keeps the cursor where typing left it.
void SetTextFromStart(QLineEdit &edit, const QString &text);

/// A number box that takes "," and "." alike as the decimal mark and shows the locale's.
class DecimalSpinBox final : public QDoubleSpinBox
{
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;

private:
    QString withLocaleMark(QString text) const;
};

} // namespace controls
