/*
 * Answers the ADO driver's capability questions with constant texts, except the product version,
 * which is read through the function given at construction each time it is asked, so it follows
 * whatever connection that function reaches.
 */
#include "db/adodbinfo.h"

using namespace Qt::Literals::StringLiterals;

namespace db {

TAdoDatabaseInfo::TAdoDatabaseInfo(std::function<QString()> productVersion)
    : TAbstractDatabaseInfo(u"[]"_s), m_productVersion(std::move(productVersion))
{}

QString TAdoDatabaseInfo::GetDatabaseProductName() const
{
    // The product name is the same "ado" text under which the driver registers its protocol.
    return u"ado"_s;
}

QString TAdoDatabaseInfo::GetDatabaseProductVersion() const
{
    // An empty function, which the default constructor argument leaves, gives an empty version
    // instead of throwing std::bad_function_call.
    return m_productVersion ? m_productVersion() : QString();
}

QString TAdoDatabaseInfo::GetDriverName() const
{
    return u"Database Connectivity Driver for Microsoft ADO"_s;
}

QString TAdoDatabaseInfo::GetNumericFunctions() const
{
    // Each function list is one comma-separated text of upper-case names with no blanks, split
    // only where the lines are joined.
    return u"ABS,ACOS,ASIN,ATAN,ATN2,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,PI,POWER,RADIANS,RAND,ROUND,"
           u"SIGN,SIN,SQUARE,SQRT,TAN"_s;
}

QString TAdoDatabaseInfo::GetStringFunctions() const
{
    return u"ASCII,CHAR,CHARINDEX,DIFFERENCE,LEFT,LEN,LOWER,LTRIM,NCHAR,PATINDEX,REPLACE,QUOTENAME,REPLICATE,"
           u"REVERSE,RIGHT,RTRIM,SOUNDEX,SPACE,STR,STUFF,SUBSTRING,UNICODE,UPPER"_s;
}

QString TAdoDatabaseInfo::GetSystemFunctions() const
{
    return u"APP_NAME,CASE,CAST,CONVERT,COALESCE,CURRENT_TIMESTAMP,CURRENT_USER,DATALENGTH,@@ERROR,"
           u"FORMATMESSAGE,GETANSINULL,HOST_ID,HOST_NAME,IDENT_INCR,IDENT_SEED,@@IDENTITY,IDENTITY,ISDATE,"
           u"ISNULL,ISNUMERIC,NEWID,NULLIF,PARSENAME,PERMISSIONS,@@ROWCOUNT,SESSION_USER,STATS_DATE,"
           u"SYSTEM_USER,@@TRANCOUNT,USER_NAME"_s;
}

QString TAdoDatabaseInfo::GetTimeDateFunctions() const
{
    return u"DATEADD,DATEDIFF,DATENAME,DATEPART,DAY,GETDATE,MONTH,YEAR"_s;
}

QString TAdoDatabaseInfo::GetSearchStringEscape() const
{
    return u"/"_s;
}

QString TAdoDatabaseInfo::GetExtraNameCharacters() const
{
    return u"@$#"_s;
}

QString TAdoDatabaseInfo::GetSchemaTerm() const
{
    // The three terms and the separator below are the words this driver uses for a schema, a
    // procedure and a catalog, and the text between a catalog and a name.
    return u"owner"_s;
}

QString TAdoDatabaseInfo::GetProcedureTerm() const
{
    return u"procedure"_s;
}

QString TAdoDatabaseInfo::GetCatalogTerm() const
{
    return u"database"_s;
}

QString TAdoDatabaseInfo::GetCatalogSeparator() const
{
    return u"."_s;
}

} // namespace db
