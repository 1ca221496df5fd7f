#include "platform/base/oledate.h"

#include "platform/base/dberror.h"

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86'400'000;

} // namespace

namespace oledate {

double fromDate(QDate date)
{
    return double(kEpoch.daysTo(date));
}

double fromDateTime(const QDateTime &dt)
{
    const double days = fromDate(dt.date());
    const double frac = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? days + frac : days - frac;
}

bool inRange(double ole)
{
    return ole > kMinDate - 1 && ole < kMaxDate;
}

namespace {

struct DayAndTime
{
    QDate day;
    QTime time;
};

// A QDateTime in local time costs a time-zone look-up; the date and the time alone do not.
DayAndTime split(double ole)
{
    if (!inRange(ole))
        throw dbc::DbError(QStringLiteral("Overflow"));
    const double whole = std::trunc(ole);
    const double frac = std::fabs(ole - whole);
    qint64 ms = std::llround(frac * double(kMsPerDay));
    qint64 day = qint64(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += ole < 0 ? -1 : 1;
    }
    return {kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms))};
}

} // namespace

QDateTime toDateTime(double ole)
{
    const DayAndTime t = split(ole);
    return QDateTime(t.day, t.time);
}

QDate toDate(double ole)
{
    return split(ole).day;
}

double timeline(double ole)
{
    const double whole = std::trunc(ole);
    return whole + std::fabs(ole - whole);
}

double datePart(double ole)
{
    return std::trunc(ole);
}

QString toIsoText(double ole)
{
    const DayAndTime t = split(ole);
    if (t.time.msecsSinceStartOfDay() == 0)
        return t.day.toString(Qt::ISODate);
    return QDateTime(t.day, t.time, Qt::UTC).toString(u"yyyy-MM-dd hh:mm:ss");
}

} // namespace oledate
