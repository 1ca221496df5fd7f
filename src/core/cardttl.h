#pragma once

#include "platform/base/money.h"

#include <QString>
#include <QVariant>

#include <vector>

/// One material line of an item as the card's totals read it; Null values already read as 0.
struct TTtlLine
{
    int TMC = 0;
    int Cls = 0;    ///< the material's class (`clcTMCCls`); above 3 counts as 0
    QString FullNm; ///< the material's full name (`clcFullTMCNm`)
    Money IBQnt;    ///< grams handed in
    Money BQnt;     ///< grams issued
    Money InArt;    ///< grams into the item
    Money Rmd;      ///< grams handed back as remainders
    Money PrcIn;    ///< purchase price
    Money PrcOut;   ///< sale price
};

/// The card's totals (Ttl) over the material lines of one item, as the card's totals panel shows them.
struct TCardTtl
{
    QString InText;  ///< the client's material left with the workshop, at purchase prices
    QString OutText; ///< the workshop's material added for the client, at sale prices
    QString TtlText; ///< grams issued in the item and as remainders, by material class
    Money WghWrkQnt; ///< grams of metal per piece (0 for a batch count of 0)
};

/// The totals of an item of `prtQnt` pieces (Null reads 1) over its material lines.
TCardTtl calcTtl(const std::vector<TTtlLine> &lines, const QVariant &prtQnt);
