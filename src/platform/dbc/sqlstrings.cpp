/*
 * Splits an SQL text into statements at top-level semicolons and rewrites each ":name" parameter
 * into a "?" marker. SetText stores the text, and Rebuild tokenizes it again with the given or the
 * generic tokenizer. Rebuild then walks the tokens once, appending their text to the statement
 * being built. Each statement gets its own parameter table that maps markers to unique names,
 * while m_paramNames gathers the unique names across all statements. Statements that hold only
 * whitespace or comments are dropped.
 */
#include "platform/dbc/sqlstrings.h"

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
// A linear, case-insensitive lookup that returns -1 when the name is absent; Rebuild treats -1 as
// the signal to append the name.
qsizetype indexOfName(const QStringList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isParamName(const TToken &t)
{
    // ":30" inside a time literal is no parameter: names begin with a letter or "_".
    return (t.Type == TTokenType::ttWord && (t.Value.front().isLetter() || t.Value.front() == u'_'))
           || t.Type == TTokenType::ttQuotedIdentifier;
}
} // namespace

// A null tokenizer falls back to the generic one, so m_tokenizer is never null afterwards.
TSQLStrings::TSQLStrings(std::unique_ptr<TTokenizer> tokenizer)
    : m_tokenizer(tokenizer ? std::move(tokenizer) : std::make_unique<TTokenizer>())
{}

void TSQLStrings::SetText(const QString &text)
{
    m_text = text;
    Rebuild();
}
void TSQLStrings::Rebuild()
{
    m_statements.clear();
    m_paramNames.clear();
    const auto tokens = m_tokenizer->Tokenize(m_text);
    TSQLStatement current;
    bool hasContent = false;
    // Resetting current also gives it a fresh ParamsInfo, so no two statements share a parameter
    // table.
    const auto finish = [&] {
        if (hasContent) {
            current.SQL = current.SQL.trimmed();
            m_statements.push_back(std::move(current));
        }
        current = TSQLStatement{};
        hasContent = false;
    };
    int depth = 0; // a ";" that closes a bracketed sub-select does not end the statement
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TToken &t = tokens[i];
        if (t.Type == TTokenType::ttSymbol && t.Value == u"("_s)
            ++depth;
        else if (t.Type == TTokenType::ttSymbol && t.Value == u")"_s && depth > 0)
            --depth;
        if (t.Type == TTokenType::ttSymbol && t.Value == u";"_s && depth == 0) {
            finish();
            continue;
        }
        if (t.Type != TTokenType::ttWhitespace && t.Type != TTokenType::ttComment)
            hasContent = true;
        // Example: "a = :ID or b = :id" gives SQL "a = ? or b = ?", MarkerNames [ID, id],
        // ParamNames [ID] and ParamIndices [0, 0].
        if (t.Type == TTokenType::ttSymbol && t.Value == u":"_s && i + 1 < tokens.size()
            && isParamName(tokens[i + 1])) {
            const TToken &nameToken = tokens[i + 1];
            const QString name = nameToken.Type == TTokenType::ttQuotedIdentifier ? TTokenizer::Unquote(nameToken.Value)
                                                                                  : nameToken.Value;
            auto index = indexOfName(current.ParamsInfo->ParamNames, name);
            if (index < 0) {
                index = current.ParamsInfo->ParamNames.size();
                current.ParamsInfo->ParamNames.append(name);
            }
            current.ParamsInfo->ParamIndices.push_back(qint32(index));
            current.MarkerNames.append(name);
            if (indexOfName(m_paramNames, name) < 0)
                m_paramNames.append(name);
            current.SQL += u'?';
            // Skips the name token so that it is not copied after the marker.
            ++i;
            continue;
        }
        current.SQL += t.Value;
    }
    // Ends a last statement that has no ";" after it.
    finish();
}

} // namespace dbc
