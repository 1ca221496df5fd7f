#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <vector>

namespace dataset {
class TQuery;
}

/// The item list's filter as the main window's controls hold it.
struct TLstFltr
{
    bool Search = false; ///< `cbLstFltr`: filter by the chosen search column
    int Column = 1;      ///< `lbLstFltr.Tag`: 1 client, 2 telephone, 3 receipt number, 4 UIN
    QString Text;        ///< `edLstFltr`
    bool Serv = false;   ///< `cbLstFltrServ`
    QVariant ServKey;    ///< key of `lcbLstFltrServ`; Null when none is chosen
    bool Prd = false;    ///< `cbLstFltrPrd`
    QDate FDt;
    QDate LDt;
    QString RecTpWhere; ///< `RecTpFltr_GetSQLWhere`
};

/// The SQL line of `qrLst` that holds the record-type condition.
inline constexpr int kLstRecTpLine = 3;
/// The record-type check boxes are named this prefix + the type id.
inline const QString kRecTpBoxPrefix = QStringLiteral("cbLstRecTpFltr_");

/// Typed text as a part of an `ALike` pattern: its `%` and `_` stay wildcards, every other character stands
/// for itself ("[" becomes "[[]"), so no text makes the pattern invalid.
QString ALikeText(const QString &text);

/// Sets the list's parameters and its record-type line from the filter (the query is not re-opened).
/// Patterns are matched with `ALike`, so the search text reaches the SQL only as a parameter value.
void ApplyLstFltrParams(dataset::TQuery &qrLst, const TLstFltr &fltr);

/// One record-type check box: its name and whether it is ticked.
struct TRecTpBox
{
    QString Name;
    bool Checked = false;
};
/// "(RecTp In (1,3))" from the ticked boxes whose name carries a type id after the prefix; "" for none.
QString RecTpSqlWhere(const std::vector<TRecTpBox> &boxes);
/// A click on box `sender` (-1: none, a re-apply) has left the boxes as they are now; applies the
/// one-type rule (`multi` false) and the rule that at least one type stays chosen.
void RecTpClickRule(std::vector<TRecTpBox> &boxes, bool multi, int sender);
/// Leaving several-types mode: every ticked box but the first is unticked; true when any was.
bool RecTpKeepFirstOnly(std::vector<TRecTpBox> &boxes);
