#include "platform/Clock.h"
#include "platform/ZoltEvents.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace zolt;

TEST(Clock, SerialDatesRoundTripAroundTheEpoch)
{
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
    Clock::setSource([&] { return fixed; });
    EXPECT_EQ(Clock::nowDateTime(), fixed);
    EXPECT_DOUBLE_EQ(Clock::now(), dateTimeToSerial(fixed));
    Clock::setSource({});
    EXPECT_NE(Clock::nowDateTime(), fixed);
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
    QCoreApplication::sendPostedEvents(&r);
    EXPECT_EQ(r.got, 1);
    sendMessage(&r, ZoltEvent::UpdateTitle);
    EXPECT_EQ(r.got, 2);
    postMessage(nullptr, ZoltEvent::UpdateTitle); // no receiver: nothing happens
}
