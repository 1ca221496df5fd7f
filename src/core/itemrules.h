#pragma once

#include "platform/base/money.h"

#include <QString>
#include <QVariant>

#include <optional>

/// The workshop's rules about items that work on values alone; `TDM` applies them to its datasets.

/// x rounded to `decimals` decimals the way the ledger always has: binary floating division by the step,
/// to the nearest integer, ties to even.
double roundTo(double x, int decimals);

/// The most digits a receipt number pads to: what the number's column holds.
inline constexpr int kMaxDocNDigits = 255;

/// A receipt number: every "[N]" (any case) becomes `counter` left-padded with "0" to `digits` (at most
/// `kMaxDocNDigits`; a longer number stays whole), then every "[YY]" (any case) the last two digits of
/// `year`.
QString formatDocN(const QString &format, int digits, qint64 counter, int year);

/// The grams of a material line: issued (BQnt), into the item (InArt), handed back (Rmd), loss percent.
struct TMatOut
{
    double Loss = 0;
    double BQnt = 0;
    double InArt = 0;
    double Rmd = 0;
};

/// Loss grams: round(Loss × InArt / 100, 2) as money.
Money calcLoss(double inArt, double loss);

/// Which field of a material line the user changed: on a receipt or batch line, or on an item card's line
/// (which keeps no remainder).
enum TBalanceMode : int {
    bmNone = 0,
    bmLoss = 1,
    bmBQnt = 2,
    bmInArt = 3,
    bmRmd = 4,
    bmCardLoss = 5,
    bmCardBQnt = 6,
    bmCardInArt = 7,
};

/// Rebalances a material line after the user changed one of its fields so that BQnt = InArt + Rmd + loss
/// grams; any other mode only normalises (two decimals, no negative grams, a Loss outside 0..100 reads 0).
/// A negative remainder moves into the issued grams. `ib` is the line's IBQnt.
TMatOut balanceMatOut(TBalanceMode mode, double ib, TMatOut v);

/// Material classes, the absolute `ClsID` a material inherits from its folders.
enum TTMCCls : int { clsNone = 0, clsItems = 1, clsStones = 2, clsMetals = 3 };

/// Grams of `qnt` units of a material of class `cls` with grams-per-unit `ratio`; -1 when the material
/// does not convert (finished items, no ratio, no class).
double toBaseQnt(int cls, double ratio, double qnt);
/// Units of `base` grams of such a material (3 decimals for stones); -1 when it does not convert.
double fromBaseQnt(int cls, double ratio, double base);

/// The tax contained in a gross `amount` at `rate` percent: amount − round(amount / (1 + rate / 100), 2).
Money taxOfAmnt(Money amount, double rate);

/// What a money line is linked to.
enum TCshLnk : int { lnkMany = 0, lnkNone = 1, lnkItem = 2, lnkMatLine = 3, lnkWrkLine = 4 };

/// The link of a money line from its item, material-line and work-line links (Null: not set).
TCshLnk cshLnkKind(const QVariant &dvc, const QVariant &tmcMv, const QVariant &dvcWrk);

/// Statuses of an item (`Dvc.LSts`); their names are the installation's `Sts` rows.
enum TSts : int {
    stsAccepted = 1,
    stsInWork = 2,
    stsReady = 3,
    stsIssued = 4,     ///< a receipt given back to its client
    stsHandedOver = 5, ///< an item card or write-off handed over
    stsSold = 6,
};

/// What a status asks of the issue date (`Dvc.ODt`).
enum class TIssueDate { Keep, Clear, Set };

/// The status and issue-date rule, read both ways. Setting status `sts` on a record of type `recTp`
/// clears, sets (today, when empty) or keeps its issue date...
TIssueDate issueDateForSts(int recTp, int sts);
/// ...and setting (`issued`) or clearing the issue date of a record with status `sts` moves it to the
/// status that agrees; `sts` when it already agrees or the record type's status does not follow the date.
int stsForIssueDate(int recTp, int sts, bool issued);

/// The loss percent a new material line of class `cls` gets on a record of type `recTp`: a metal on a
/// receipt takes its service's loss (7 when the service is unknown), on an item card 8; anything else 0.
double newMatLineLoss(int recTp, int cls, const std::optional<double> &servLoss);
