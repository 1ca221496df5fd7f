#pragma once

#include "platform/base/money.h"

#include <QString>
#include <QVariant>

#include <vector>

/// A material line (Mat) as the money (Csh) proposals read it; Null values already read as 0.
struct TCshMatLine
{
    int TMCMvID = 0;
    QString FullNm; ///< the material's full tree name (`clcFullTMCNm`)
    QString UntNm;  ///< the material's unit (`clcUntNm`)
    Money IQnt;     ///< handed in, in the material's units
    Money Qnt;      ///< issued, in the material's units
    Money PrcIn;
    Money PrcOut;
};

/// A work line as the money proposals read it.
struct TCshWrkLine
{
    int DvcWrkID = 0;
    QString WrkNm; ///< the work's name (`luWrk`)
    Money Qnt;
    Money Prc;
};

/// One proposed money line: what it links to and the amount (positive: the client pays).
struct TAddCshRec
{
    enum TKind : int { lkItem = 0, lkMatLine = 1, lkWrkLine = 2 };
    QString Caption; ///< empty for a separator
    TKind Kind = lkItem;
    int ID = 0;
    Money Amount;
    bool isSeparator() const { return Caption.isEmpty(); }
};

/// The money lines proposed for an item of type `recTp` and batch count `prtQnt` (Null reads 1): the
/// whole item with the total first, then a separator and the material lines, a separator and the work
/// lines. An item card is offered only the whole item with 0; other types nothing. Amounts money cannot hold
/// throw dbc::DbError saying so in the user's words.
std::vector<TAddCshRec> cshProposals(int recTp, const QVariant &prtQnt, int dvcID, const std::vector<TCshMatLine> &mat,
                                     const std::vector<TCshWrkLine> &wrk);
