#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <unordered_map>

/// OLE dates: days since 1899-12-30 as a double, the fraction being the time of day. For days before
/// the epoch the fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).
namespace oledate {

/// The day number of a date (midnight).
double fromDate(QDate date);
/// Day and time of day; milliseconds are kept.
double fromDateTime(const QDateTime &dt);
/// Jet's dates run from 100-01-01 to 9999-12-31 23:59:59; NaN and infinities are none.
inline constexpr double kMinDate = -657434.0;
inline constexpr double kMaxDate = 2958466.0;
bool inRange(double ole);
/// Whole-millisecond date-time of an OLE date (local-time, no zone conversion); a day outside Jet's
/// range raises "Overflow". A wall-clock time that local time skips (a daylight-saving gap) keeps its
/// date and time, at the offset in force before the gap.
QDateTime toDateTime(double ole);
QDate toDate(double ole);
/// A number that orders OLE dates by time: for days before the epoch the fraction is added, not
/// subtracted (-1.25, 06:00 of day -1, gives -0.75). Equal moments give equal numbers.
double timeline(double ole);
/// Truncates to the day, the way Jet's DateValue does (also for days before the epoch).
double datePart(double ole);
/// 'YYYY-MM-DD' or 'YYYY-MM-DD hh:mm:ss' (time only when it is not midnight).
QString toIsoText(double ole);

/// toDateTime for the many values of a result: the local offset is looked up once per day, not once per
/// value (each look-up costs the C library a time-zone file check). Gives the date, time and moment
/// toDateTime gives, at a fixed offset on a day without a daylight-saving change.
class LocalDays final
{
public:
    QDateTime toDateTime(double ole);

private:
    std::unordered_map<qint64, int> m_offsets; // day number to its offset in seconds, or kChanging
};

} // namespace oledate
