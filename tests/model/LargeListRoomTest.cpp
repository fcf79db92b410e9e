#include "model/LargeListRoom.h"

#include <gtest/gtest.h>

#include <QList>

namespace
{

constexpr qsizetype kMB = qsizetype(1) << 20;

// Appends count entries numbered on from the list's size, making room first as the
// tree's and the read's lists do.
void grow(QList<qint64> &list, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        MakeRoomApartForLargeList(list);
        list.append(list.size());
    }
}

TEST(LargeListRoomTest, ASmallListGrowsAsBefore)
{
    QList<qint64> list;
    grow(list, 1000);
    EXPECT_LT(list.capacity() * qsizetype(sizeof(qint64)), kMB);
}

// At its first growth past a megabyte the list moves once into room beyond the
// allocator's mapping threshold and stays there while it grows; nothing is lost on
// the way.
TEST(LargeListRoomTest, ALargeListMovesOnceIntoRoomOfItsOwn)
{
    QList<qint64> list;
    grow(list, 3 * kMB / qsizetype(sizeof(qint64)));
    const qint64 *apart = list.constData();
    EXPECT_GT(list.capacity() * qsizetype(sizeof(qint64)), 32 * kMB);
    grow(list, 3 * kMB / qsizetype(sizeof(qint64)));
    EXPECT_EQ(list.constData(), apart);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i) != i) FAIL() << "entry " << i << " is " << list.at(i);

    // Room for a batch is made before it is appended.
    QList<qint64> batch;
    grow(batch, 100);
    MakeRoomApartForLargeList(batch, 2 * kMB / qsizetype(sizeof(qint64)));
    EXPECT_GT(batch.capacity() * qsizetype(sizeof(qint64)), 32 * kMB);
    EXPECT_EQ(batch.size(), 100);
    EXPECT_EQ(batch.last(), 99);
}

} // namespace
