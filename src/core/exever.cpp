/*
 * Resolves the program file as either a path stored by SetExeFileName or the running executable,
 * reads that file's FileVersion text, and turns a four-part version text into one integer so that
 * versions compare by number.
 */
#include "core/exever.h"

#include "platform/base/fileversioninfo.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

QString &exeOverride()
{
    // Empty until SetExeFileName stores a path; storing an empty path brings back the executable's
    // own path.
    static QString path;
    return path;
}

} // namespace

QString ExeFileName()
{
    return exeOverride().isEmpty() ? QCoreApplication::applicationFilePath() : exeOverride();
}

void SetExeFileName(const QString &path)
{
    exeOverride() = path;
}

QString GetExeVerStr()
{
    ver::TFileVersionInfo info;
    info.setFileName(ExeFileName());
    return info.lastValue(u"FileVersion"_s);
}

qint64 VerToInt64(const QString &ver)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(u"([0-9]+)\\.([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{1,4})"_s));
    const QRegularExpressionMatch m = form.match(ver);
    if (!m.hasMatch())
        return 0;
    const QString digits = m.captured(1) + m.captured(2).rightJustified(2, u'0') + m.captured(3).rightJustified(2, u'0')
                           + m.captured(4).rightJustified(4, u'0');
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}
