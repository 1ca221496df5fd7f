#pragma once

#include "platform/dbc/sqlparamsinfo.h"
#include "platform/dbc/tokenizer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace dbc {

/// One statement of an SQL text, with its ":name" parameters turned into "?" markers.
struct TSQLStatement
{
    QString SQL;             ///< the text with markers
    QStringList MarkerNames; ///< parameter name of each marker, in text order
    /// Shared with the statements prepared for it, which read the dataset's parameter values at execution.
    std::shared_ptr<TSQLParamsInfo> ParamsInfo = std::make_shared<TSQLParamsInfo>();
};

/// The dataset layer's SQL-text object: splits a text into statements at ";" and turns every ":name" into
/// a "?" marker, leaving literals, quoted identifiers, comments and "::" as they stand. A name used twice
/// is one parameter (letter case ignored).
class TSQLStrings final
{
public:
    /// Parses with the generic tokenizer unless one is given (a connection's driver hands out its own).
    explicit TSQLStrings(std::unique_ptr<TTokenizer> tokenizer = nullptr);

    void SetText(const QString &text);

    bool IsEmpty() const { return m_statements.empty(); }
    int GetStatementCount() const { return int(m_statements.size()); }
    const TSQLStatement &GetStatement(int index) const { return m_statements.at(size_t(index)); }
    /// Unique parameter names over all statements, in order of first appearance.
    const QStringList &GetParamNames() const { return m_paramNames; }

private:
    void Rebuild();

    std::unique_ptr<TTokenizer> m_tokenizer;
    QString m_text;
    std::vector<TSQLStatement> m_statements;
    QStringList m_paramNames;
};

} // namespace dbc
