/*
 * Limits what can be typed into field edits. For a number field, a validator accepts only the
 * characters of a number. The same object, installed as the edit's event filter, checks each
 * printable key in advance so it can show a note and count the keys the edit will refuse. "," and
 * "." both count as the decimal mark unless that mark is the locale's group separator.
 */
#include "controls/textinput.h"

#include "platform/dataset/field.h"
#include "platform/dataset/fieldvalue.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolTip>

namespace controls {

using namespace Qt::Literals::StringLiterals;

const QString kNumberOnlyNote = u"Здесь можно ввести только число"_s;

namespace {

constexpr int kNoteMs = 2000; // long enough to read a short line, gone before the next thought

// Counts every refused-key note across all edits; RefusedKeyCount reads it.
int g_refusedKeys = 0;

/// Tells the person the key just typed was not taken, under the edit's text.
void noteRefusedKey(QLineEdit &edit)
{
    ++g_refusedKeys;
    QToolTip::showText(edit.mapToGlobal(QPoint(0, edit.height())), kNumberOnlyNote, &edit, {}, kNoteMs);
}

// The mark "," or "." that is not the locale's decimal mark, when it may stand for it.
QChar otherDecimalMark(const QLocale &locale)
{
    const QString decimal = locale.decimalPoint();
    const QChar other = decimal == u"," ? u'.' : u',';
    // A locale with "," as its decimal mark and "." as its group separator gets a null QChar, so
    // "." never counts as a decimal mark there.
    return locale.groupSeparator() == QString(other) ? QChar() : other;
}

bool isMark(QChar c, const QLocale &locale)
{
    // The null check keeps a U+0000 in the text from matching a null other mark.
    return QString(c) == locale.decimalPoint() || (c == otherDecimalMark(locale) && !c.isNull());
}

bool isBlank(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

} // namespace

NumberValidator::NumberValidator(Kind kind, QObject *parent) : QValidator(parent), m_kind(kind) {}

QValidator::State NumberValidator::validate(QString &input, int &) const
{
    const QLocale locale;
    bool digit = false;
    bool mark = false;
    bool sign = false;
    for (const QChar c : input) {
        // Only ASCII digits count; digits of other scripts fall through to Invalid.
        if (c.isDigit() && c.unicode() < 128) {
            digit = true;
        } else if ((c == u'-' || c == u'+') && !digit && !mark && !sign) {
            sign = true;
        } else if (m_kind == Kind::Fraction && !mark && isMark(c, locale)) {
            mark = true;
        } else if (!isBlank(c)) {
            return Invalid;
        }
    }
    // Empty or blank text is Acceptable so a field can be cleared; a lone "-" or "," is
    // Intermediate.
    return digit || input.trimmed().isEmpty() ? Acceptable : Intermediate;
}

bool NumberValidator::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (event->type() != QEvent::KeyPress || !edit || edit->validator() != this || edit->isReadOnly())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    // Keys with no printable text, or with Ctrl or Alt held, pass through unchecked.
    if (typed.isEmpty() || !typed.front().isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // The text the key would make, as the edit makes it: the selection replaced, else typed at the cursor.
    QString would = edit->text();
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    would.replace(at, edit->selectedText().size(), typed);
    int pos = at + int(typed.size());
    if (validate(would, pos) == Invalid)
        noteRefusedKey(*edit);
    return false; // the edit refuses the key itself
}

void LimitInput(QLineEdit &edit, const dataset::TField *field)
{
    using dataset::TFieldType;
    const TFieldType type = field ? field->DataType() : TFieldType::ftUnknown;
    const bool text = type == TFieldType::ftString || type == TFieldType::ftWideString
                      || type == TFieldType::ftFixedChar || type == TFieldType::ftFixedWideChar;
    edit.setMaxLength(text && field->Size() > 0 ? field->Size() : 32767); // QLineEdit's own default
    const auto *current = qobject_cast<const NumberValidator *>(edit.validator());
    // Only a NumberValidator is removed; a validator of any other class is left on the edit.
    if (!dataset::isNumericType(type)) {
        if (current)
            edit.setValidator(nullptr);
        return;
    }
    const auto kind = dataset::isIntegerType(type) ? NumberValidator::Kind::Integer : NumberValidator::Kind::Fraction;
    // A replaced validator stays a child and event filter of the edit but stays silent, because
    // eventFilter checks the edit's current validator.
    if (!current || current->kind() != kind) {
        auto *validator = new NumberValidator(kind, &edit);
        edit.setValidator(validator);
        edit.installEventFilter(validator);
    }
}

int RefusedKeyCount()
{
    return g_refusedKeys;
}

void SetTextFromStart(QLineEdit &edit, const QString &text)
{
    edit.setText(text);
    // setText leaves the cursor at the end; moving it to 0 brings the start of the text into view.
    if (!edit.hasFocus())
        edit.setCursorPosition(0);
}

QString DecimalSpinBox::withLocaleMark(QString text) const
{
    const QChar other = otherDecimalMark(locale());
    // When the other mark is the group separator, the text is left unchanged so its group
    // separators are kept.
    if (!other.isNull())
        text.replace(other, locale().decimalPoint());
    return text;
}

QValidator::State DecimalSpinBox::validate(QString &input, int &pos) const
{
    // Rewriting input here puts the locale's mark into the box's text as it is typed, before the
    // base class parses it.
    input = withLocaleMark(input);
    return QDoubleSpinBox::validate(input, pos);
}

double DecimalSpinBox::valueFromText(const QString &text) const
{
    return QDoubleSpinBox::valueFromText(withLocaleMark(text));
}

} // namespace controls
