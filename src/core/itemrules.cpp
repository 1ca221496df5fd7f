/*
 * Item rules that take values and return values, touching no dataset: rounding, receipt numbers,
 * material-line balancing, unit conversion, contained tax, money-line links and the status and
 * issue-date pairing. Most grams and money pass through roundTo at two decimals. The issue-date
 * rules live in one table that issueDateForSts and stsForIssueDate read in opposite directions.
 */
#include "core/itemrules.h"

#include "core/rectypes.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

double nonNegative(double x)
{
    // Absolute value: -3.5 becomes 3.5, not 0.
    return x < 0 ? -x : x;
}

} // namespace

double roundTo(double x, int decimals)
{
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    const double step = std::pow(10.0, -decimals);
    // Ties go to even, so roundTo(2.5, 0) gives 2 and roundTo(3.5, 0) gives 4; a negative decimals
    // makes the step 10, 100 and so on.
    return std::nearbyint(x / step) * step;
}

QString formatDocN(const QString &format, int digits, qint64 counter, int year)
{
    // A count stored before it was bounded stays in the settings: bound it here too.
    const QString n = QString::number(counter).rightJustified(std::min(digits, kMaxDocNDigits), u'0');
    // A year ending in 5 gives "05".
    const QString yy = QString::number(year % 100).rightJustified(2, u'0');
    QString result = format;
    result.replace(u"[N]"_s, n, Qt::CaseInsensitive);
    result.replace(u"[YY]"_s, yy, Qt::CaseInsensitive);
    return result;
}

Money calcLoss(double inArt, double loss)
{
    // InArt 10 at loss 7 gives 0.7.
    return Money::fromDouble(roundTo(loss * inArt / 100, 2));
}

TMatOut balanceMatOut(TBalanceMode mode, double ib, TMatOut v)
{
    v.InArt = nonNegative(roundTo(v.InArt, 2));
    v.Rmd = nonNegative(roundTo(v.Rmd, 2));
    v.BQnt = nonNegative(roundTo(v.BQnt, 2));
    v.Loss = roundTo(v.Loss, 2);
    // An impossible percent is dropped rather than clamped, so it adds no loss grams.
    if (v.Loss < 0 || v.Loss > 100)
        v.Loss = 0;
    double l = calcLoss(v.InArt, v.Loss).toDouble();

    switch (mode) {
    case bmLoss:
    // InArt 10, Rmd 2, Loss 7: l is 0.7, so BQnt becomes 12.7.
    case bmRmd: v.BQnt = roundTo(v.InArt + v.Rmd + l, 2); break;
    case bmBQnt:
    case bmCardBQnt:
        // BQnt 10.7 at Loss 7 gives InArt 10, l 0.7 and Rmd 0.
        v.InArt = roundTo(v.BQnt / (1 + v.Loss / 100), 2);
        l = calcLoss(v.InArt, v.Loss).toDouble();
        v.Rmd = roundTo(v.BQnt - v.InArt - l, 2);
        break;
    case bmInArt:
        // A line with no issued grams yet starts from ib.
        if (v.BQnt <= 0)
            v.BQnt = ib;
        v.Rmd = roundTo(v.BQnt - v.InArt - l, 2);
        break;
    case bmCardLoss:
        v.BQnt = roundTo(v.InArt + l, 2);
        // Card lines keep no remainder, so the issued grams are exactly item plus loss.
        v.Rmd = 0;
        break;
    case bmCardInArt:
        v.BQnt = v.InArt + l;
        v.Rmd = 0;
        break;
    case bmNone: break;
    }

    // BQnt 10, InArt 10, l 0.7 leave Rmd -0.7; BQnt becomes 10.7 and Rmd 0.
    if (v.Rmd < 0) {
        v.BQnt += -v.Rmd;
        v.Rmd = 0;
    }
    return v;
}

double toBaseQnt(int cls, double ratio, double qnt)
{
    switch (cls) {
    case clsStones: return ratio > 0 ? roundTo(ratio * qnt, 2) : -1;
    // Metal quantities are already grams; the ratio only has to be positive.
    case clsMetals: return ratio > 0 ? roundTo(qnt, 2) : -1;
    default: return -1;
    }
}

double fromBaseQnt(int cls, double ratio, double base)
{
    switch (cls) {
    case clsStones: return ratio > 0 ? roundTo(base / ratio, 3) : -1;
    case clsMetals: return ratio > 0 ? base : -1;
    default: return -1;
    }
}

Money taxOfAmnt(Money amount, double rate)
{
    // Amount 120 at rate 20: 120 / 1.2 is 100, so the tax is 20.
    return amount - Money::fromDouble(roundTo(amount.toDouble() / (1 + rate / 100), 2));
}

TCshLnk cshLnkKind(const QVariant &dvc, const QVariant &tmcMv, const QVariant &dvcWrk)
{
    // Counts the links that are set; two or more give lnkMany.
    const int set = int(dvc.isValid()) + int(tmcMv.isValid()) + int(dvcWrk.isValid());
    if (set == 0)
        return lnkNone;
    if (set > 1)
        return lnkMany;
    return dvc.isValid() ? lnkItem : tmcMv.isValid() ? lnkMatLine : lnkWrkLine;
}

namespace {

/// Per record type: the statuses with no issue date, those with one, and where typing or clearing the
/// date moves the status (0: the status does not follow the date).
struct IssueRule
{
    int recTp;
    std::initializer_list<int> open;
    std::initializer_list<int> issued;
    int onIssue;
    int onClear;
};

// rtPrtIn has no issued statuses and no moves, so its date is only ever cleared or kept.
constexpr IssueRule kIssueRules[] = {
    {rtRcpt, {stsAccepted, stsInWork, stsReady}, {stsIssued}, stsIssued, stsAccepted},
    {rtCard, {stsAccepted}, {stsHandedOver, stsSold}, stsHandedOver, stsAccepted},
    {rtPrtOut, {stsAccepted}, {stsHandedOver, stsSold}, 0, 0},
    {rtPrtIn, {stsAccepted}, {}, 0, 0},
};

const IssueRule *issueRule(int recTp)
{
    for (const IssueRule &rule : kIssueRules) {
        if (rule.recTp == recTp)
            return &rule;
    }
    // Unknown record types make both callers keep things as they are.
    return nullptr;
}

bool contains(std::initializer_list<int> list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

TIssueDate issueDateForSts(int recTp, int sts)
{
    const IssueRule *rule = issueRule(recTp);
    if (!rule)
        return TIssueDate::Keep;
    if (contains(rule->open, sts))
        return TIssueDate::Clear;
    if (contains(rule->issued, sts))
        return TIssueDate::Set;
    return TIssueDate::Keep;
}

int stsForIssueDate(int recTp, int sts, bool issued)
{
    const IssueRule *rule = issueRule(recTp);
    if (!rule)
        return sts;
    // A receipt at stsReady given a date moves to stsIssued; rtPrtOut has onIssue 0 and keeps its
    // status.
    if (issued && rule->onIssue != 0 && contains(rule->open, sts))
        return rule->onIssue;
    if (!issued && rule->onClear != 0 && contains(rule->issued, sts))
        return rule->onClear;
    return sts;
}

double newMatLineLoss(int recTp, int cls, const std::optional<double> &servLoss)
{
    if (cls != clsMetals)
        return 0;
    // Only metals lose weight; other types than receipt and card get 0.
    if (recTp == rtRcpt)
        return servLoss.value_or(7);
    return recTp == rtCard ? 8 : 0;
}
