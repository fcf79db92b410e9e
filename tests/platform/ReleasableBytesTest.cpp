#include "platform/ReleasableBytes.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

// Only whole pages before the offset go back: the bytes from the offset on, also
// those sharing its page, keep what was written, and a release further back than
// one before it changes nothing.
TEST(ReleasableBytesTest, ReleasesWholePagesBeforeTheOffsetOnly)
{
    const qint64 page = qint64(sysconf(_SC_PAGESIZE));
    const qint64 size = 4 * page + 123;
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

    bytes.ReleaseBefore(page - 1); // no whole page before it
    EXPECT_TRUE(intactFrom(0));
    bytes.ReleaseBefore(2 * page + 10);
    EXPECT_TRUE(intactFrom(2 * page));
    EXPECT_EQ(bytes.bytes()[0], '\0');
    EXPECT_EQ(bytes.bytes()[2 * page - 1], '\0');
    bytes.ReleaseBefore(page);
    EXPECT_TRUE(intactFrom(2 * page));
    bytes.ReleaseBefore(size * 2); // the tail page is whole only up to the end
    EXPECT_TRUE(intactFrom(4 * page));
}

TEST(ReleasableBytesTest, AnEmptyRunIsUsable)
{
    zolt::TReleasableBytes bytes(0);
    EXPECT_EQ(bytes.size(), 0);
    EXPECT_TRUE(bytes.bytes().isEmpty());
    bytes.ReleaseBefore(100);
}

} // namespace
