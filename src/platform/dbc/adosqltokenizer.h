#pragma once

#include "platform/dbc/tokenizer.h"

namespace dbc {

/// The ADO flavour: [bracketed] identifiers, and "double" quotes as string literals, as Jet reads them.
class TAdoSQLTokenizer : public TTokenizer
{
protected:
    QChar QuoteEnd(QChar c) const override;
    TTokenType QuoteType(QChar c) const override;
};

} // namespace dbc
