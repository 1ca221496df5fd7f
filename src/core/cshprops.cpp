/*
 * Builds the money lines a user can choose from for one item: an unlinked whole-item line carrying
 * the grand total, then one line per material and one per work line. Each caption shows how its
 * amount was reached. The public entry only wraps the builder, so an overflow in the money
 * arithmetic reaches the user as a sentence about sums out of range.
 */
#include "core/cshprops.h"

#include "core/formats.h"
#include "core/rectypes.h"
#include "platform/base/dberror.h"
#include "platform/base/moneyproduct.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNoLink = u"Без привязки к материалу или работе"_s;

std::vector<TAddCshRec> proposals(int recTp, const QVariant &prtQnt, int dvcID, const std::vector<TCshMatLine> &mat,
                                  const std::vector<TCshWrkLine> &wrk)
{
    std::vector<TAddCshRec> recs;
    // An item card gets only the unlinked line, with amount 0 and no separators.
    if (recTp == rtCard) {
        recs.push_back({kNoLink + u"; "_s + FmtCurr(Money()), TAddCshRec::lkItem, dvcID, Money()});
        return recs;
    }
    // f scales the line quantities: a receipt uses 1, and batch in/out uses the batch count (Null
    // reads 1). Any other record type returns an empty list.
    double f = 1;
    if (recTp == rtPrtIn || recTp == rtPrtOut)
        f = prtQnt.isNull() ? 1 : prtQnt.toDouble();
    else if (recTp != rtRcpt)
        return recs;

    Money total;
    // This empty record is the separator placed before the material lines; a second one follows
    // them only when there are any.
    recs.push_back({});
    for (const TCshMatLine &line : mat) {
        const Money in = line.IQnt * f;
        const Money out = line.Qnt * f;
        const Money diff = in - out;
        const QString diffText = (diff > Money() ? u"+"_s : QString()) + FmtQnt(diff.toDouble()) + line.UntNm;
        const Money price = diff > Money() ? line.PrcIn : line.PrcOut;
        // For example, IQnt 10, Qnt 7 and PrcIn 50 at f 1 give diff +3 priced at PrcIn, so the
        // amount is -150 (the client is paid) and the caption ends "(+10 -7 =+3)". When more is
        // issued than handed in, the amount is positive at PrcOut and its text gets "+".
        const Money amount = -diff * price;
        total += amount;
        const QString amountText = diff >= Money() ? FmtCurr(amount) : u"+"_s + FmtCurr(amount);
        recs.push_back({line.FullNm + u"; "_s + amountText + u" (+"_s + FmtQnt(in.toDouble()) + line.UntNm + u" -"_s
                            + FmtPlain(out) + line.UntNm + u" ="_s + diffText + u")"_s,
                        TAddCshRec::lkMatLine, line.TMCMvID, amount});
    }
    if (!mat.empty())
        recs.push_back({});
    for (const TCshWrkLine &line : wrk) {
        const Money q = line.Qnt * f;
        const Money amount = q * line.Prc;
        total += amount;
        const QString amountText = amount >= Money() ? u"+"_s + FmtCurr(amount) : FmtCurr(amount);
        recs.push_back(
            {line.WrkNm + u"; "_s + amountText + u" ("_s + FmtQnt(q.toDouble()) + u"x"_s + FmtCurr(line.Prc) + u")"_s,
             TAddCshRec::lkWrkLine, line.DvcWrkID, amount});
    }
    // The total is known only after both loops, so the whole-item line is inserted at the front
    // last.
    recs.insert(recs.begin(), {kNoLink + u"; "_s + FmtCurr(total), TAddCshRec::lkItem, dvcID, total});
    return recs;
}

} // namespace

std::vector<TAddCshRec> cshProposals(int recTp, const QVariant &prtQnt, int dvcID, const std::vector<TCshMatLine> &mat,
                                     const std::vector<TCshWrkLine> &wrk)
{
    try {
        return proposals(recTp, prtQnt, dvcID, mat, wrk);
    } catch (const dbc::DbError &) {
        // Only the money arithmetic throws here.
        throw dbc::DbError(u"Суммы не предложены: суммы строк вышли бы за пределы денежных значений."_s);
    }
}
