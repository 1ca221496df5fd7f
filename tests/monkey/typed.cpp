/*
 * Checks that what a person typed into a data-bound control is what the database holds once the
 * edit has ended. typed() records a Pending for the control around the widget that got the keys,
 * replacing any earlier entry for the same row and field. check() refreshes the text of edits
 * still open and, for each edit that has ended, reads the column back on the run's own connection
 * and compares through disagreement(), reporting the first mismatch. Calculated fields, datasets
 * storedIn does not place in one table and the columns in kRewritten are never recorded.
 */
#include "monkey/typed.h"

#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbmemo.h"
#include "controls/vemradateedit.h"
#include "core/login.h"
#include "monkey/grids.h"
#include "monkey/statement.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fieldvalue.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

/// Columns a rule of the program rewrites when the row is posted: typed there, stored otherwise.
struct Rewritten
{
    const char *table;
    const char *column;
    const char *why;
};

// Here the stored value is expected to differ from the typed one, so pendingAt records no edit of
// these columns.
const Rewritten kRewritten[] = {
    {"Dvc", "ODt", "the status rules set the issue date or clear it"},
    {"Dvc", "LSts", "an issue date typed or cleared sets the status back"},
    {"TMCMv", "IQnt", "a line's quantities are converted and balanced with the one typed"},
    {"TMCMv", "IBQnt", "a line's quantities are converted and balanced with the one typed"},
    {"TMCMv", "Qnt", "a line's quantities are converted and balanced with the one typed"},
    {"TMCMv", "BQnt", "a line's quantities are converted and balanced with the one typed"},
    {"TMCMv", "InArt", "a line's quantities are converted and balanced with the one typed"},
    {"TMCMv", "Rmd", "a line's quantities are converted and balanced with the one typed"},
    {"TMCMv", "Loss", "a line's quantities are converted and balanced with the one typed"},
    {"DvcWrk", "Qnt", "the weight-based work price writes every work line's quantity and price"},
    {"DvcWrk", "Prc", "the weight-based work price writes every work line's quantity and price"},
};

/// A value read back: its text and whether it was Null.
struct Stored
{
    bool found = false;
    bool null = false;
    QString text;
    double number = 0;
};

// The column is bracketed and the row chosen by its key; when no row has that key, `found` stays
// false and compare reports nothing.
Stored readBack(sqlite3 *db, const QString &table, const QString &key, const QString &column, qint64 id)
{
    Stored out;
    try {
        Statement s(db, u"SELECT [%3] FROM %1 WHERE %2 = ?"_s.arg(table, key, column));
        s.bind(1, id);
        if (s.step()) {
            out.found = true;
            out.null = s.null(0);
            out.text = s.text(0);
            // The numeric reading is taken for every column, so dates and numbers are both
            // compared through it.
            out.number = s.number(0);
        }
    } catch (const std::runtime_error &) {
        // A column the table does not have (a field of the query's own): nothing to compare.
    }
    return out;
}

/// The text as a number the way the program reads one typed: a comma or a point before the decimals.
std::optional<double> typedNumber(QString text)
{
    // Spaces and non-breaking spaces go as digit-group separators: "1 234,5" reads as 1234.5.
    text.remove(u' ').remove(QChar(0xA0));
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

QDate storedDate(double days)
{
    // The whole part is a count of days from 30 December 1899 and the fraction is the time of day,
    // which floor drops: 2.5 gives 1 January 1900.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
}

/// What the person's text says and what is stored disagree, as the failure words it; empty when they agree
/// or the text says nothing the stored value can be held to.
QString disagreement(const QString &column, dataset::TFieldType type, const QString &typed, const Stored &stored)
{
    const QString shown = stored.null ? u"Null"_s : u"\"%1\""_s.arg(stored.text);
    // The column holds a hash, so only MatchUsrPwd can say whether the typed text matches; only
    // NoMatch counts as a disagreement.
    if (column == u"UsrPwd"_s)
        return MatchUsrPwd(stored.null ? QString() : stored.text, typed) == TPwdMatch::NoMatch
                   ? u"typed \"%1\", the stored hash is not of it"_s.arg(typed)
                   : QString();
    if (dataset::isDateTimeType(type)) {
        QString bare = typed;
        // Stripping dots and spaces makes an untouched date mask such as "  .  .    " read as
        // empty.
        bare.remove(u'.').remove(u' ');
        if (bare.isEmpty())
            return stored.null ? QString() : u"typed an empty date, stored %1"_s.arg(shown);
        const QDate day = QDate::fromString(typed.trimmed(), u"dd.MM.yyyy"_s);
        // Text that is not a whole dd.MM.yyyy date says nothing the stored value can be held to.
        if (!day.isValid())
            return {};
        if (!stored.null && storedDate(stored.number) == day)
            return {};
        return u"typed %1, stored %2"_s.arg(typed,
                                            stored.null ? shown : storedDate(stored.number).toString(u"dd.MM.yyyy"_s));
    }
    if (dataset::isNumericType(type)) {
        if (typed.trimmed().isEmpty())
            return {};
        const auto number = typedNumber(typed);
        if (!number)
            return {};
        const bool whole = type == dataset::TFieldType::ftInteger || type == dataset::TFieldType::ftSmallint
                           || type == dataset::TFieldType::ftLargeint;
        // Half a unit for whole-number types, since the stored value is rounded, 0.005 otherwise,
        // plus a relative part for large values: "2,5" typed into an integer column agrees with a
        // stored 3.
        if (!stored.null && std::fabs(stored.number - *number) <= (whole ? 0.5 : 0.005) + 1e-9 * std::fabs(*number))
            return {};
        return u"typed \"%1\", stored %2"_s.arg(typed, shown);
    }
    // Carriage returns are dropped on both sides, so line breaks stored as CR LF still match; a
    // Null matches an empty typed text.
    QString text = stored.null ? QString() : stored.text;
    text.remove(u'\r');
    QString want = typed;
    want.remove(u'\r');
    return text == want ? QString() : u"typed \"%1\", stored %2"_s.arg(typed, shown);
}

/// The text a control shows now.
QString shownText(QWidget *w)
{
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->toPlainText();
    return {};
}

bool editing(const dataset::TDataSet &ds)
{
    return ds.State() == dataset::TDataSetState::dsEdit || ds.State() == dataset::TDataSetState::dsInsert;
}

} // namespace

std::optional<TypedWatch::Pending> TypedWatch::pendingAt(QWidget *w) const
{
    Pending p;
    dataset::TField *field = nullptr;
    // Climbs from the widget to its window and stops at the first data-aware control, so a key
    // sent to a child of an editor is still traced to its field.
    for (QWidget *c = w; c && !c->isWindow() && !field; c = c->parentWidget()) {
        if (auto *edit = dynamic_cast<controls::DBEdit *>(c)) {
            field = edit->Field();
            p.editor = edit;
        } else if (auto *date = dynamic_cast<TvemraDBDateEdit *>(c)) {
            field = date->Field();
            p.editor = date;
        } else if (auto *memo = dynamic_cast<controls::DBMemo *>(c)) {
            field = memo->Field();
            p.editor = memo;
        } else if (auto *grid = dynamic_cast<controls::DBGrid *>(c)) {
            // A grid counts only with its in-place editor open and the key sent to the grid, the
            // editor or a child of it; otherwise nothing is recorded at all.
            QWidget *editor = grid->InplaceEditor();
            // A key sent to the grid itself opens its editor with the character typed.
            if (!editor || !(c == w || editor == w || editor->isAncestorOf(w)))
                return std::nullopt;
            field = grid->SelectedField();
            p.editor = editor;
            p.control = grid;
        }
        if (field && !p.control)
            p.control = c;
    }
    // Only data fields have a column to read back.
    if (!field || field->FieldKind() != dataset::TFieldKind::fkData)
        return std::nullopt;
    p.ds = &field->DataSet();
    const auto stored = storedIn(*p.ds);
    if (!stored || !editing(*p.ds))
        return std::nullopt;
    p.table = stored->table;
    p.key = stored->key;
    p.column = field->FieldName();
    p.type = field->DataType();
    for (const Rewritten &r : kRewritten) {
        if (p.table == QLatin1StringView(r.table) && p.column == QLatin1StringView(r.column))
            return std::nullopt;
    }
    // On a row not yet posted the key may have no valid value; compare then looks it up through
    // the bookmark.
    if (const dataset::TField *key = p.ds->FindField(p.key))
        p.keyValue = key->Value();
    else
        return std::nullopt;
    p.bookmark = p.ds->GetBookmark();
    p.text = shownText(p.editor);
    return p;
}

// Same dataset and column, and the same row: by key when either has one, else by the record both
// bookmarks point to; two null bookmarks never match.
bool TypedWatch::sameEdit(const Pending &a, const Pending &b) const
{
    if (a.ds != b.ds || a.column != b.column)
        return false;
    if (a.keyValue.isValid() || b.keyValue.isValid())
        return a.keyValue == b.keyValue;
    return !a.bookmark.IsNull() && a.bookmark.Record.lock() == b.bookmark.Record.lock();
}

void TypedWatch::typed(QWidget *w)
{
    auto p = pendingAt(w);
    if (!p)
        return;
    // A newer entry for the same edit replaces the older, so only the last text typed is compared.
    std::erase_if(m_pending, [&](const Pending &q) { return sameEdit(q, *p); });
    m_pending.push_back(std::move(*p));
}

std::optional<Failure> TypedWatch::check(sqlite3 *db)
{
    std::optional<Failure> failure;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        Pending &p = *it;
        // While the control exists and its dataset is active and editing, the edit is still open;
        // otherwise it has ended and is compared once and removed.
        if (p.control && p.ds->Active() && editing(*p.ds)) {
            // Still pending: what the editor shows now, while it is on the same row and field.
            if (p.editor && p.editor->isVisible()) {
                // The text is taken again only while the editor is still on the same row and
                // field, so moving to another row keeps the text last seen.
                if (auto now = pendingAt(p.editor); now && sameEdit(*now, p))
                    p.text = now->text;
            }
            ++it;
            continue;
        }
        // Only the first mismatch is kept, but every ended entry is removed.
        if (!failure)
            failure = compare(db, p);
        it = m_pending.erase(it);
    }
    return failure;
}

std::optional<Failure> TypedWatch::compare(sqlite3 *db, Pending &p)
{
    QVariant key = p.keyValue;
    // A row inserted: its key is known once posted, on the same record.
    if (!key.isValid() && p.control && p.ds->Active() && !p.bookmark.IsNull()) {
        const auto record = p.bookmark.Record.lock();
        for (int recNo = 1; recNo <= p.ds->RowsInView(); ++recNo) {
            if (p.ds->BookmarkAt(recNo).Record.lock() == record) {
                const dataset::TDataSet::TRecordScope scope(*p.ds, recNo);
                key = p.ds->FieldByName(p.key).Value();
                break;
            }
        }
    }
    if (!key.isValid())
        return std::nullopt;
    const Stored stored = readBack(db, p.table, p.key, p.column, key.toLongLong());
    if (!stored.found)
        return std::nullopt;
    // Admin's name is put back whatever is typed over it.
    if (p.table == u"Usr"_s && p.column == u"UsrNm"_s && stored.text == u"Admin"_s)
        return std::nullopt;
    // A number left empty is given the next one on post.
    if (p.table == u"Dvc"_s && p.column == u"N"_s && p.text.isEmpty())
        return std::nullopt;
    const QString wrong = disagreement(p.column, p.type, p.text, stored);
    if (wrong.isEmpty())
        return std::nullopt;
    // Worded as the table, the column, the row's key and the disagreement, all under the kind
    // "typed".
    return Failure{u"typed"_s, u"%1.%2 of row %3: %4"_s.arg(p.table, p.column).arg(key.toLongLong()).arg(wrong)};
}

} // namespace monkey
