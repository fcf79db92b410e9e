#include "platform/ReleasableBytes.h"

#include <gtest/gtest.h>

namespace
{

constexpr qint64 kMB = qint64(1) << 20;

// Only bytes before the offset go back, in steps of a few megabytes: the bytes from
// the offset on keep what was written, a release further back changes nothing, and
// one at the end hands back the rest.
TEST(ReleasableBytesTest, ReleasesOnlyBytesBeforeTheOffset)
{
    const qint64 size = 10 * kMB + 123;
    zolt::TReleasableBytes bytes(size);
    ASSERT_EQ(bytes.size(), size);
    ASSERT_EQ(bytes.bytes().size(), size);
    ASSERT_EQ(bytes.bytes().constData(), bytes.data()); // not copied
    for (qint64 i = 0; i < size; ++i)
        bytes.data()[i] = char('a' + i % 26);
    const auto intactFrom = [&](qint64 from) {
        for (qint64 i = from; i < size; ++i)
            if (bytes.bytes()[i] != char('a' + i % 26)) return false;
        return true;
    };

    bytes.ReleaseBefore(kMB / 2); // too little to be worth a release
    EXPECT_TRUE(intactFrom(0));
    bytes.ReleaseBefore(6 * kMB + 10);
    EXPECT_TRUE(intactFrom(6 * kMB + 10));
    EXPECT_EQ(bytes.bytes()[0], '\0');
    bytes.ReleaseBefore(kMB);
    EXPECT_TRUE(intactFrom(6 * kMB + 10));
    bytes.ReleaseBefore(size);
    EXPECT_EQ(bytes.bytes()[size - 1], '\0');
}

TEST(ReleasableBytesTest, AnEmptyRunIsUsable)
{
    zolt::TReleasableBytes bytes(0);
    EXPECT_EQ(bytes.size(), 0);
    EXPECT_TRUE(bytes.bytes().isEmpty());
    bytes.ReleaseBefore(100);
}

} // namespace
