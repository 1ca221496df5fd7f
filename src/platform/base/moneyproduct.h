#pragma once

#include "platform/base/money.h"

/// Exact product of two amounts (a quantity and a price), rounded half to even to ten-thousandths;
/// beyond the 64-bit range raises "Overflow".
Money operator*(Money a, Money b);
