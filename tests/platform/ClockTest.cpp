/*
 * Converts date-times to serial day numbers and back, swaps the clock's source for a fixed one,
 * moves the system clock through three time zones, and delivers events posted and sent. The clock
 * source and the TZ variable outlast a test, so the tests that change them put them back before
 * they end.
 */
#include "platform/Clock.h"
#include "platform/ZoltEvents.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <ctime>

using namespace zolt;

TEST(Clock, SerialDatesRoundTripAroundTheEpoch)
{
    // Day 0 is 30 December 1899 and the fraction is the time of day. It counts forward from
    // midnight before day 0 too: 29 December 06:00 is day -1 and a quarter, written -1.25, not
    // -0.75.
    struct Case { QDateTime dt; double serial; };
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(2026, 12, 14), QTime(0, 0)), 46370.0},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(dateTimeToSerial(c.dt), c.serial) << c.dt.toString().toStdString();
        EXPECT_EQ(serialToDateTime(c.serial), c.dt) << c.serial;
    }
}

TEST(Clock, ReplaceableSource)
{
    const QDateTime fixed(QDate(2001, 2, 3), QTime(4, 5, 6));
    // The lambda refers to a local variable, so the source must be reset before this test returns.
    Clock::setSource([&] { return fixed; });
    EXPECT_EQ(Clock::nowDateTime(), fixed);
    EXPECT_DOUBLE_EQ(Clock::now(), dateTimeToSerial(fixed));
    Clock::setSource({});
    EXPECT_NE(Clock::nowDateTime(), fixed);
}

// The system clock's local time, its zone's offset looked up once a second: the same
// date, time and serial value as the system's local time, and a new zone shows once
// the second has changed.
TEST(Clock, SystemClockGivesLocalTimeAndFollowsTheZone)
{
    const QByteArray oldTz = qgetenv("TZ");
    // qgetenv gives an empty array both for an unset and for an empty TZ; this flag tells them
    // apart when restoring.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    struct Restore {
        QByteArray tz;
        bool had;
        ~Restore()
        {
            if (had) qputenv("TZ", tz);
            else qunsetenv("TZ");
            tzset();
        }
    } restore{oldTz, hadTz};
    // In these strings the sign is the reverse of the usual one: IST-5:30 lies five and a half
    // hours ahead of UTC, so offsetFromUtc() is 19800.
    for (const char *zone : {"UTC0", "IST-5:30", "EST5EDT,M3.2.0,M11.1.0"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        // The next second makes the cache look the zone up again.
        const qint64 started = QDateTime::currentMSecsSinceEpoch() / 1000;
        while (QDateTime::currentMSecsSinceEpoch() / 1000 == started) QThread::msleep(20);
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime got = Clock::nowDateTime();
        const double serial = Clock::now();
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_EQ(got.offsetFromUtc(), before.offsetFromUtc());
        EXPECT_LE(before.toMSecsSinceEpoch(), got.toMSecsSinceEpoch());
        EXPECT_LE(got.toMSecsSinceEpoch(), after.toMSecsSinceEpoch());
        // Local date and time as the system gives them.
        const QDateTime local(got.date(), got.time());
        EXPECT_LE(QDateTime(before.date(), before.time()), local);
        EXPECT_LE(local, QDateTime(after.date(), after.time()));
        EXPECT_GE(serial, dateTimeToSerial(before));
        EXPECT_LE(serial, dateTimeToSerial(after));
    }
}

namespace {
class Receiver : public QObject {
public:
    int got = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == eventType(ZoltEvent::UpdateTitle)) {
            ++got;
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

TEST(ZoltEvents, PostedMessagesArriveLaterSentOnesAtOnce)
{
    Receiver r;
    postMessage(&r, ZoltEvent::UpdateTitle);
    EXPECT_EQ(r.got, 0);
    // Delivers what is queued for this receiver without a running event loop.
    QCoreApplication::sendPostedEvents(&r);
    EXPECT_EQ(r.got, 1);
    sendMessage(&r, ZoltEvent::UpdateTitle);
    EXPECT_EQ(r.got, 2);
    postMessage(nullptr, ZoltEvent::UpdateTitle); // no receiver: nothing happens
}
