/*
 * Turns the item list's filter controls into query parameters and SQL, and keeps the record-type
 * check boxes consistent. ApplyLstFltrParams fills the search, service and period parameters and
 * writes the condition RecTpSqlWhere builds into a fixed SQL line. RecTpClickRule and
 * RecTpKeepFirstOnly adjust the ticks before that condition is built.
 */
#include "core/lstfltr.h"

#include "platform/dataset/query.h"

#include <QDateTime>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// A parameter set to "%" matches anything, so it places no restriction.
const QString kAny = u"%"_s;

// A name carries a type id from its 16th character on.
constexpr int kIdPos = 15;

// kRecTpBoxPrefix has 15 characters, so the id starts at index 15; a box named by the prefix alone
// carries none.
bool carriesId(const TRecTpBox &box)
{
    return box.Name.size() > kIdPos;
}

} // namespace

QString ALikeText(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'[')
            pattern += u"[[]"_s; // a one-character list holding the bracket
        else
            pattern += c;
    }
    return pattern;
}

void ApplyLstFltrParams(dataset::TQuery &qrLst, const TLstFltr &fltr)
{
    const QString searchParams[] = {u"pClntNm"_s, u"pClntTel"_s, u"pN"_s, u"pUIN"_s};
    // A Column outside 1..4 turns the search off.
    const bool search = fltr.Search && fltr.Column >= 1 && fltr.Column <= 4;
    for (int i = 0; i < 4; ++i) {
        const bool chosen = search && fltr.Column == i + 1;
        // Column 2 with text "55" sets pClntTel to "%55%" and the other three to "%".
        qrLst.ParamByName(searchParams[i]).SetAsString(chosen ? kAny + ALikeText(fltr.Text) + kAny : kAny);
    }
    qrLst.ParamByName(u"pServTp"_s)
        .SetAsString(fltr.Serv ? (fltr.ServKey.isValid() ? fltr.ServKey.toString() : QString()) : kAny);
    auto &fDt = qrLst.ParamByName(u"pFDt"_s);
    auto &lDt = qrLst.ParamByName(u"pLDt"_s);
    if (fltr.Prd) {
        fDt.Value = QDateTime(fltr.FDt, QTime(0, 0));
        lDt.Value = QDateTime(fltr.LDt, QTime(0, 0));
    } else {
        fDt.Clear();
        lDt.Clear();
    }
    // Pads the SQL so line kLstRecTpLine exists before it is assigned.
    while (qrLst.SQL.size() <= kLstRecTpLine)
        qrLst.SQL.append(QString());
    qrLst.SQL[kLstRecTpLine] = fltr.RecTpWhere.isEmpty() ? QString() : u"AND "_s + fltr.RecTpWhere;
}

QString RecTpSqlWhere(const std::vector<TRecTpBox> &boxes)
{
    QStringList ids;
    for (const TRecTpBox &box : boxes) {
        if (!box.Checked || !carriesId(box))
            continue;
        bool ok = false;
        const int id = box.Name.mid(kIdPos).toInt(&ok);
        if (ok)
            ids.append(QString::number(id));
    }
    // Ticked boxes for types 1 and 3 give "(RecTp In (1,3))"; names whose tail is not a number are
    // skipped.
    return ids.isEmpty() ? QString() : u"(RecTp In ("_s + ids.join(u',') + u"))"_s;
}

void RecTpClickRule(std::vector<TRecTpBox> &boxes, bool multi, int sender)
{
    const bool single = !multi && sender >= 0 && sender < int(boxes.size());
    if (single) {
        // In one-type mode a ticked sender clears all others; unticking the sender ticks it back,
        // so the click cannot empty the choice.
        if (boxes[size_t(sender)].Checked) {
            for (size_t i = 0; i < boxes.size(); ++i)
                if (int(i) != sender)
                    boxes[i].Checked = false;
        } else {
            boxes[size_t(sender)].Checked = true;
        }
    }
    const bool anyTicked = std::any_of(boxes.begin(), boxes.end(),
                                       [](const TRecTpBox &b) { return b.Checked && carriesId(b); });
    if (anyTicked)
        return;
    // No id-carrying box ticked: one-type mode ticks only the first box, several-types mode ticks
    // all.
    for (TRecTpBox &box : boxes) {
        box.Checked = true;
        if (single)
            break;
    }
}

bool RecTpKeepFirstOnly(std::vector<TRecTpBox> &boxes)
{
    bool first = true;
    bool changed = false;
    for (TRecTpBox &box : boxes) {
        if (!box.Checked)
            continue;
        // The first ticked box is kept; every later one is unticked.
        if (first) {
            first = false;
            continue;
        }
        box.Checked = false;
        changed = true;
    }
    return changed;
}
