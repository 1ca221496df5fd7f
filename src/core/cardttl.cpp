/*
 * Builds a card's summary texts from its material lines. First it nets each material's rest over
 * all lines. Then it groups non-zero quantities by material and price pair, scaled by the batch
 * count. Remaining positive totals are listed as left in the workshop at the in-price, and
 * negative ones as added to the client at the out-price. Lines for what was issued in the article
 * and as rests are added by class, and a per-piece weight comes from class 3.
 */
#include "core/cardttl.h"

#include "core/formats.h"
#include "platform/base/moneyproduct.h"

#include <QStringList>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// A material's net rest over all its lines.
struct TTMCRmdRec
{
    int TMC = 0;
    Money Qnt;
};

// A material's net quantity at one in- and out-price pair, with the name used for listing.
struct TTMCPrcRec
{
    int TMC = 0;
    Money Qnt;
    QString Nm;
    Money PrcIn;
    Money PrcOut;
};

int findRmdRec(const std::vector<TTMCRmdRec> &recs, int tmc)
{
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].TMC == tmc)
            return int(i);
    return -1;
}

int findPrcRec(const std::vector<TTMCPrcRec> &recs, int tmc, Money prcIn, Money prcOut)
{
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].TMC == tmc && recs[i].PrcIn == prcIn && recs[i].PrcOut == prcOut)
            return int(i);
    return -1;
}

QString gramsText(Money grams)
{
    return FmtQnt(grams.toDouble()) + u"гр."_s;
}

QString amountLine(const TTMCPrcRec &rec, Money qnt, Money price, Money amount)
{
    return u"  * "_s + rec.Nm + u"; "_s + gramsText(qnt) + u" x "_s + FmtCurr(price) + u" = "_s + FmtCurr(amount);
}

QString linesText(const QStringList &lines, const QString &none)
{
    if (lines.isEmpty())
        return none;
    QString text;
    for (const QString &line : lines)
        text += line + u"\r\n"_s;
    return text;
}

/// "<caption> N гр., в том числе: ДМ-..., ДК-..., Изделия-..., Прочее-..."; empty when nothing was issued.
QString issuedText(const QString &caption, const std::array<Money, 4> &byCls)
{
    // Index 0 has no name because class 0 is listed as "Прочее" after the others.
    static const char16_t *const kClsNm[4] = {u"", u"Изделия", u"ДК", u"ДМ"};
    const Money total = byCls[0] + byCls[3] + byCls[2] + byCls[1];
    if (total == Money())
        return {};
    QString details;
    // Classes are listed in the order 3, 2, 1, that is ДМ, ДК, Изделия.
    for (int c : {3, 2, 1})
        if (byCls[size_t(c)] != Money())
            details += QString::fromUtf16(kClsNm[c]) + u"-"_s + gramsText(byCls[size_t(c)]) + u", "_s;
    if (byCls[0] != Money())
        details += u"Прочее-"_s + gramsText(byCls[0]);
    // The trailing separator is left only when class 0 added nothing after it.
    if (details.endsWith(u", "_s))
        details.chop(2);
    return caption + u" "_s + gramsText(total) + u", в том числе: "_s + details;
}

} // namespace

TCardTtl calcTtl(const std::vector<TTtlLine> &lines, const QVariant &prtQnt)
{
    // A null batch count counts as 1 piece.
    const int n = prtQnt.isNull() ? 1 : prtQnt.toInt();
    std::array<Money, 4> inArtByCls{};
    std::array<Money, 4> rmdByCls{};
    std::vector<TTMCRmdRec> rmdRecs;
    std::vector<TTMCPrcRec> prcRecs;

    // The rest of every material over all its lines: lines that cancel each other out are not listed.
    for (const TTtlLine &line : lines) {
        const Money rest = line.IBQnt - line.BQnt;
        if (rest == Money())
            continue;
        int i = findRmdRec(rmdRecs, line.TMC);
        if (i < 0) {
            rmdRecs.push_back({line.TMC, Money()});
            i = int(rmdRecs.size()) - 1;
        }
        rmdRecs[size_t(i)].Qnt += rest;
    }

    for (const TTtlLine &line : lines) {
        // A class outside 0 to 3 is counted as class 0.
        const size_t c = line.Cls < 0 || line.Cls > 3 ? 0 : size_t(line.Cls);
        inArtByCls[c] += line.InArt * double(n);
        rmdByCls[c] += line.Rmd * double(n);
        const Money q = (line.IBQnt - line.BQnt) * double(n);
        if (q == Money())
            continue;
        const int r = findRmdRec(rmdRecs, line.TMC);
        // A material whose lines net to zero overall is skipped, even where a single line is not
        // zero.
        if (r < 0 || rmdRecs[size_t(r)].Qnt == Money())
            continue;
        // Lines of one material at different prices stay separate. At the same prices they add up.
        int i = findPrcRec(prcRecs, line.TMC, line.PrcIn, line.PrcOut);
        if (i < 0) {
            prcRecs.push_back({line.TMC, Money(), line.FullNm, line.PrcIn, line.PrcOut});
            i = int(prcRecs.size()) - 1;
        }
        prcRecs[size_t(i)].Qnt += q;
    }

    // Each new line goes directly below the heading, so the listing runs in reverse order.
    QStringList in;
    QStringList out;
    Money sumPos, sumNeg, sumInAmt, sumOutAmt;
    for (const TTMCPrcRec &rec : prcRecs) {
        if (rec.Qnt > Money()) {
            const Money amount = rec.Qnt * rec.PrcIn;
            sumPos += rec.Qnt;
            sumInAmt += amount;
            // An empty entry is reserved at index 0 for the heading, which is filled in once the
            // sums are known.
            if (in.isEmpty())
                in.append(QString());
            in.insert(1, amountLine(rec, rec.Qnt, rec.PrcIn, amount));
        } else if (rec.Qnt < Money()) {
            // Negative quantities are shown as positive grams and priced at the out-price.
            const Money q = -rec.Qnt;
            const Money amount = q * rec.PrcOut;
            sumNeg += q;
            sumOutAmt += amount;
            if (out.isEmpty())
                out.append(QString());
            out.insert(1, amountLine(rec, q, rec.PrcOut, amount));
        }
    }
    if (!in.isEmpty())
        in[0] = u"Осталось в мастерской "_s + gramsText(sumPos) + u" на сумму "_s + FmtCurr(sumInAmt)
                + u", в том числе:"_s;
    if (!out.isEmpty())
        out[0] = u"Добавлено клиенту материалов "_s + gramsText(sumNeg) + u" на сумму "_s + FmtCurr(sumOutAmt)
                 + u", в том числе:"_s;

    TCardTtl ttl;
    ttl.InText = linesText(in, u"Нет полученных от клиента остатков"_s);
    ttl.OutText = linesText(out, u"Нет добавленных клиенту материалов"_s);
    const QString inArt = issuedText(u"Выдано в изделии"_s, inArtByCls);
    const QString rmd = issuedText(u"Выдано остатками"_s, rmdByCls);
    // The separator is used only when both texts are present.
    ttl.TtlText = inArt.isEmpty() || rmd.isEmpty() ? inArt + rmd : inArt + u"\n\r"_s + rmd;
    if (ttl.TtlText.isEmpty())
        ttl.TtlText = u"Ничего не выдано"_s;
    // A batch count of 0 gives 0 grams per piece instead of a division fault.
    if (n != 0)
        ttl.WghWrkQnt = Money::fromRaw(divRoundHalfEven(inArtByCls[3].raw(), n));
    return ttl;
}
