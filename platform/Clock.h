#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

// Date-time values are days since 1899-12-30 with the time of day as fraction.
namespace zolt {

using TDateTime = double;

QDate dateTimeEpoch(); // 1899-12-30
TDateTime dateToSerial(const QDate &d);
QDate serialToDate(TDateTime v); // the day part; dates before the epoch keep their day
TDateTime dateTimeToSerial(const QDateTime &dt);
QDateTime serialToDateTime(TDateTime v);

// The process-wide clock. Tests replace it to get fixed times.
class Clock {
public:
    using Source = std::function<QDateTime()>;
    static TDateTime now();          // local date and time as serial value
    static QDateTime nowDateTime();  // local date and time
    static void setSource(Source s); // an empty source restores the system clock
    // A monotonic count of nanoseconds that costs next to nothing to read, at the
    // system's coarse resolution (a few milliseconds): for throttling, not timing.
    static qint64 coarseNs();
};

} // namespace zolt
