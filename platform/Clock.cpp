#include "platform/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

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

QDateTime Clock::nowDateTime()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

TDateTime Clock::now() { return dateTimeToSerial(nowDateTime()); }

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
