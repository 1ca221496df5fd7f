#include "platform/base/oledate.h"

#include "platform/base/dberror.h"

#include <cmath>
#include <limits>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86'400'000;
constexpr qint64 kMsPerHour = 3'600'000;
constexpr int kChanging = std::numeric_limits<int>::min(); // a day whose offset changes
constexpr size_t kMaxDays = 65'536;                        // bounds the kept offsets when a result spans centuries

// The wall-clock time read as UTC: local offsets are then differences from it.
qint64 naiveMs(QDate day, QTime time)
{
    return QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
}

int localOffsetAt(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc();
}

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
    QDateTime local(t.day, t.time);
    if (local.isValid())
        return local;
    // In a gap no moment has this wall-clock time; a day earlier the offset is the one before the gap.
    return QDateTime(t.day, t.time, Qt::OffsetFromUTC, localOffsetAt(naiveMs(t.day, t.time) - 24 * kMsPerHour));
}

QDateTime LocalDays::toDateTime(double ole)
{
    const DayAndTime t = split(ole);
    const qint64 dayNumber = t.day.toJulianDay();
    auto it = m_offsets.find(dayNumber);
    if (it == m_offsets.end()) {
        if (m_offsets.size() >= kMaxDays)
            m_offsets.clear();
        // Offsets lie within -12 h..+14 h, so the local day lies between these two moments; one offset at
        // both ends holds all day (changes are months apart).
        const qint64 midnight = naiveMs(t.day, QTime(0, 0));
        const int early = localOffsetAt(midnight - 14 * kMsPerHour);
        const int late = localOffsetAt(midnight + 36 * kMsPerHour);
        it = m_offsets.emplace(dayNumber, early == late ? early : kChanging).first;
    }
    if (it->second == kChanging)
        return oledate::toDateTime(ole);
    return QDateTime(t.day, t.time, Qt::OffsetFromUTC, it->second);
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
