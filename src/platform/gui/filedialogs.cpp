/*
 * Provides the swappable file-dialog service, QtFileDialogs by default, and converts
 * pipe-separated filters to Qt's filter syntax.
 */
#include "platform/gui/filedialogs.h"

#include "platform/gui/qtfiledialogs.h"

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

using Slot = ServiceSlot<FileDialogs, QtFileDialogs>;

} // namespace

// Turns description|patterns pairs into Qt entries: "Text|*.txt;*.*" becomes "Text (*.txt *)". A
// trailing unpaired part is dropped, and a string without a pipe passes through unchanged.
QString qtFileFilter(const QString &filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == u"*.*")
                p = u"*"_s;
        }
        entries << u"%1 (%2)"_s.arg(parts[i].trimmed(), patterns.join(u' '));
    }
    return entries.join(u";;"_s);
}

FileDialogs &files()
{
    return Slot::get();
}

FileDialogs *installFiles(FileDialogs *impl)
{
    return Slot::install(impl);
}

} // namespace gui
