#include "platform/FileHandle.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zolt;

// Reading at an offset: what lies there, short at the end, nothing past it, and the
// position left where it was for the next plain read.
TEST(FileHandleTest, ReadAtGivesTheBytesThereAndKeepsThePosition)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("0123456789");
    out.close();

    const FileHandle h = fileOpenRead(path);
    ASSERT_TRUE(h.isValid());
    const struct {
        qint64 offset, count;
        QByteArray expected;
    } cases[] = {{0, 4, "0123"}, {3, 5, "34567"}, {8, 5, "89"}, {10, 3, ""}, {40, 3, ""}};
    for (const auto &c : cases) {
        QByteArray buffer(int(c.count), '-');
        const qint64 n = fileReadAt(h, buffer.data(), c.count, c.offset);
        EXPECT_EQ(n, c.expected.size()) << c.offset;
        EXPECT_EQ(buffer.left(int(std::max<qint64>(n, 0))), c.expected) << c.offset;
    }
    char first[2] = {};
    EXPECT_EQ(fileRead(h, first, 2), 2);
    EXPECT_EQ(QByteArray(first, 2), QByteArray("01"));

    // Threads reading one handle each get their own piece.
    char pieces[5][2] = {};
    std::vector<std::thread> readers;
    for (int i = 0; i < 5; ++i)
        readers.emplace_back([&, i] { fileReadAt(h, pieces[i], 2, 2 * i); });
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(QByteArray(&pieces[0][0], 10), QByteArray("0123456789"));
    fileClose(h);

    char none[1];
    EXPECT_EQ(fileReadAt(FileHandle{}, none, 1, 0), -1);
}
