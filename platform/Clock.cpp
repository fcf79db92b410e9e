#include "platform/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace zolt {

namespace {
Clock::Source &source()
{
    static Clock::Source s;
    return s;
}
constexpr double kMsPerDay = 86400000.0;
} // namespace

QDate dateTimeEpoch() { return QDate(1899, 12, 30); }

TDateTime dateToSerial(const QDate &d)
{
    return d.isValid() ? static_cast<double>(dateTimeEpoch().daysTo(d)) : 0.0;
}

QDate serialToDate(TDateTime v)
{
    return dateTimeEpoch().addDays(static_cast<qint64>(std::trunc(v)));
}

TDateTime dateTimeToSerial(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0.0;
    const double days = dateToSerial(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight.
    return days < 0 ? days - frac : days + frac;
}

QDateTime serialToDateTime(TDateTime v)
{
    const QDate d = serialToDate(v);
    const double frac = std::fabs(v - std::trunc(v));
    const int ms = static_cast<int>(std::nearbyint(frac * kMsPerDay));
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)));
}

namespace {
// The local zone's offset from UTC at the current second. Looking it up has the system
// check the zone file each time, which took a fifth of the task checks' time on a large
// tree; it is looked up again whenever the second changes, so that a new zone or a
// change of daylight saving (both at whole seconds) shows as soon as before. Each
// thread keeps its own: records are also made on the reader's threads.
struct LocalOffset {
    qint64 second = std::numeric_limits<qint64>::min();
    int offset = 0;
};

int localOffsetAt(qint64 ms)
{
    thread_local LocalOffset cached;
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != cached.second) {
        cached.offset = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
        cached.second = second;
    }
    return cached.offset;
}
} // namespace

QDateTime Clock::nowDateTime()
{
    if (source()) return source()();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // The local date and time, tagged with the zone's fixed offset rather than the
    // zone itself: callers read only the date and time.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, localOffsetAt(ms));
}

TDateTime Clock::now()
{
    if (source()) return dateTimeToSerial(source()());
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // As dateTimeToSerial of the local date and time, without making them.
    constexpr qint64 kMsDay = 86400000;
    constexpr qint64 kEpochDays = 25569; // 1899-12-30 to 1970-01-01
    const qint64 local = ms + qint64(localOffsetAt(ms)) * 1000;
    const qint64 day = local >= 0 ? local / kMsDay : (local - kMsDay + 1) / kMsDay;
    const double days = double(day + kEpochDays);
    const double frac = double(local - day * kMsDay) / kMsPerDay;
    return days < 0 ? days - frac : days + frac;
}

void Clock::setSource(Source s) { source() = std::move(s); }

qint64 Clock::coarseNs()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0) return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#endif
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace zolt
