#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <vector>

namespace dataset {
class TQuery;
}

/// The item list's filter (Lst: the list, Fltr: filter) as the main window's controls hold it.
struct TLstFltr
{
    bool Search = false; ///< search by text is on (`cbLstFltr`)
    int Column = 1;      ///< the column searched (`lbLstFltr.Tag`): 1 client, 2 telephone, 3 number, 4 UIN
    QString Text;        ///< the text searched for (`edLstFltr`), an `ALike` pattern
    bool Serv = false;   ///< only items of one service type (`cbLstFltrServ`)
    QVariant ServKey;    ///< that service type's key (`lcbLstFltrServ`); Null when none is chosen
    bool Prd = false;    ///< only items taken in within a period (`cbLstFltrPrd`)
    QDate FDt;           ///< first day of the period
    QDate LDt;           ///< last day of the period
    QString RecTpWhere;  ///< the record-type condition of the list's SQL (`RecTpFltr_GetSQLWhere`)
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

/// One record-type check box of the list's filter (`cbLstRecTpFltr_<type>`): its name and whether it is ticked.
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
