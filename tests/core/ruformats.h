#pragma once

// Number formats fixed for texts that show grams and money: "1 234,50р.".
#include "core/formats.h"

#include <gtest/gtest.h>

class RuFormats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = defaultFormats();
        defaultFormats().decimalSeparator = u',';
        defaultFormats().thousandSeparator = u' ';
        defaultFormats().currencySymbol = QStringLiteral("р.");
    }
    void TearDown() override { defaultFormats() = m_saved; }

private:
    FormatSettings m_saved;
};
