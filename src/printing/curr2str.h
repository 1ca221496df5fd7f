#pragma once

#include "platform/base/money.h"

#include <QString>

/// Group kinds of `Grp2Str`.
enum TGrpKind { gkUnits = 1, gkThousands = 2, gkMillions = 3, gkBillions = 4, gkTrillions = 5 };

/// A money amount in Russian words: "Одна тысяча двести рублей 50 копеек". The amount is taken as not
/// negative (a negative one spells its absolute value); the third and fourth decimals are dropped.
QString Curr2Str(Money Amount, bool NumKop, bool Dollars);
/// One group of three digits (0..999) in words followed by its unit word.
QString Grp2Str(int Value, int Kind, bool IsFrac, bool Dollars);
/// The fraction (0..99): in two digits with the unit word (NumKop), else in words.
QString Kop2Str(int K, bool NumKop, bool Dollars);
