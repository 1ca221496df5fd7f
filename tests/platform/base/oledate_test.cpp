#include "platform/base/oledate.h"
#include "support/localzone.h"

#include <gtest/gtest.h>

namespace {

struct ZoneCase
{
    const char *name;
    const char *zone;
    QDate day;
    QTime time;
};

// Days a local offset changes on, the days around them, and a change at midnight (the day starts at 01:00).
const ZoneCase kZoneCases[] = {
    {"winter", "Europe/Berlin", QDate(2024, 1, 15), QTime(10, 15)},
    {"summer", "Europe/Berlin", QDate(2024, 7, 1), QTime(23, 59, 59, 999)},
    {"before the gap", "Europe/Berlin", QDate(2024, 3, 31), QTime(1, 59)},
    {"in the gap", "Europe/Berlin", QDate(2024, 3, 31), QTime(2, 30)},
    {"after the gap", "Europe/Berlin", QDate(2024, 3, 31), QTime(3, 0)},
    {"day before the gap", "Europe/Berlin", QDate(2024, 3, 30), QTime(23, 0)},
    {"in the repeated hour", "Europe/Berlin", QDate(2024, 10, 27), QTime(2, 30)},
    {"day after the repeated hour", "Europe/Berlin", QDate(2024, 10, 28), QTime(0, 30)},
    {"gap at midnight", "America/Sao_Paulo", QDate(2018, 11, 4), QTime(0, 30)},
    {"before the epoch", "Europe/Berlin", QDate(1899, 12, 29), QTime(6, 0)},
};

} // namespace

// Every wall-clock time reads back as stored, a skipped one too, and the per-day conversion gives the very
// value of the single one, the same moment as local time wherever local time has it.
TEST(OleDate, LocalTimesKeepTheirWallClockAndMoment)
{
    for (const ZoneCase &c : kZoneCases) {
        SCOPED_TRACE(c.name);
        const ScopedLocalZone zone(c.zone);
        const double ole = oledate::fromDateTime(QDateTime(c.day, c.time, Qt::UTC));
        oledate::LocalDays days;
        for (const QDateTime &dt : {oledate::toDateTime(ole), days.toDateTime(ole), days.toDateTime(ole)}) {
            ASSERT_TRUE(dt.isValid());
            EXPECT_EQ(dt.date(), c.day);
            EXPECT_EQ(dt.time(), c.time);
            EXPECT_DOUBLE_EQ(oledate::fromDateTime(dt), ole);
            const QDateTime local(c.day, c.time);
            if (local.isValid()) {
                EXPECT_EQ(dt.toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
            }
        }
    }
}
