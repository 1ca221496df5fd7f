#pragma once

// How the ADO result set reads a cell: the value kinds it tells apart, their payloads, and the text rules
// of numbers and booleans; shared by the typed getters, GetValue and the kept cells.
#include "platform/base/dberror.h"
#include "platform/base/olevariant.h"
#include "platform/dbc/dbctypes.h"
#include "platform/dbc/variant.h"

#include <QString>

#include <optional>

namespace db::adocell {

// ADO value kinds the getters tell apart.
enum class Kind {
    I8,
    U8,
    I16,
    U16,
    I32,
    U32,
    I64,
    U64,
    F32,
    F64,
    Cur,
    Bool,
    Date,
    Guid,
    Chr,
    WChr,
    VChr,
    WTxt,
    Bin,
    Other
};

Kind kindOf(int adoType);

bool isInteger(Kind k);

bool isText(Kind k);

// An integer at the kind's width: signed kinds sign-extended, unsigned ones zero-extended (U64 keeps its
// bits).
qint64 atKindWidth(Kind k, qint64 raw);

// The integer payload at the kind's width.
qint64 intPayload(Kind k, const OleVariant &v);

// An integer at the width of an integer column's SQL type.
qint64 atSqlWidth(dbc::TSQLType type, qint64 n);

double realPayload(const OleVariant &v);

qint64 currencyPayload(const OleVariant &v);

bool boolPayload(const OleVariant &v);

QString trimRight(QString text);

// The text rule of booleans: T, TRUE, Y, YES in any case, else a non-zero integer.
bool textToBool(const QString &text, bool allowTrailingBlanks);

// Leading blanks and a sign allowed, nothing after the digits.
std::optional<qint64> parseInt(const QString &text);

std::optional<quint64> parseUInt(const QString &text);

// '.' is the only decimal separator, whatever the locale.
std::optional<double> parseFloat(const QString &text);

qint64 truncateToInt64(double value);

dbc::Variant toDbcVariant(const OleVariant &v);

// Runs a general variant conversion; a failing one gives the getter's error result.
template<typename T, typename F> T guarded(F &&convert, T onError)
{
    try {
        return convert();
    } catch (const dbc::DbError &) {
        return onError;
    }
}

// One read of a column: its value, kind and, for texts and bytes, the payload cut to ActualSize.
struct Cell
{
    const OleVariant *value = nullptr;
    Kind kind = Kind::Other;
    qint64 actualSize = 0;

    QString text() const
    {
        const QString full = value->isText() ? value->stringValue() : value->toString();
        const qint64 chars = kind == Kind::WChr || kind == Kind::WTxt ? actualSize / 2 : actualSize;
        return chars < full.size() ? full.left(qsizetype(chars)) : full;
    }
    QByteArray bytes() const
    {
        const QByteArray b = value->isBytes() ? value->bytesValue() : QByteArray();
        return actualSize < b.size() ? b.left(qsizetype(actualSize)) : b;
    }
};

} // namespace db::adocell
