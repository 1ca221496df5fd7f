/*
 * Maps an opening [ to ], types bracketed text as a quoted identifier and any other quote as a
 * literal.
 */
#include "platform/dbc/adosqltokenizer.h"

namespace dbc {

QChar TAdoSQLTokenizer::QuoteEnd(QChar c) const
{
    if (c == u'[')
        return u']';
    return TTokenizer::QuoteEnd(c);
}

TTokenType TAdoSQLTokenizer::QuoteType(QChar c) const
{
    return c == u'[' ? TTokenType::ttQuotedIdentifier : TTokenType::ttQuoted;
}

} // namespace dbc
