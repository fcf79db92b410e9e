/*
 * Exercises a buffering write stream and a caching read-only stream against real files in a
 * temporary directory. The tests watch the buffering from outside: while a stream is open they
 * compare what it reports with the size or bytes that a separate look at the disk gives. Written
 * content is compared after Close, or after the stream's scope has ended, because the last bytes
 * may still sit in memory before that. Failures are expected as exceptions, whose text is checked
 * for the file name and the reason given by the system.
 */
#include "model/CachedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using ::testing::HasSubstr;

namespace
{

class CachedFilesTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each test gets its own directory and the
    // file names cannot clash. The directory is removed together with the fixture.
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A fresh QFileInfo is built on each call, so the size comes from the disk now and not from an
    // earlier query. A file that does not exist also gives 0.
    static qint64 diskSize(const QString &file) { return QFileInfo(file).size(); }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns something.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    static void writeFile(const QString &file, const QByteArray &data)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(data), data.size());
    }

    // Builds repeatable data from capital letters only, so that the digits, small letters and '#'
    // the tests write over it can be told apart from it. The i / 251 term shifts the sequence now
    // and then, so blocks are not plain repeats: at i = 251 the sum is 1757 + 1, which modulo 26
    // is 16 and gives 'Q', where i * 7 alone would give 'P'.
    static QByteArray pattern(int size)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char('A' + (i * 7 + i / 251) % 26);
        return data;
    }

    // Turns an expected exception into its text. A call that does not throw gives "(no error)",
    // which then fails the comparison with a readable message; an exception not derived from
    // std::runtime_error passes through and fails the test.
    template <typename F> static std::string errorOf(F &&f)
    {
        try {
            f();
        } catch (const std::runtime_error &e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(CachedFilesTest, WriteHoldsBytesUntilTheCacheIsFullOrTheStreamEnds)
{
    const QString small = path("small.bin");
    {
        // The inner scope matters: the stream is never closed by hand, so the check after the
        // block proves that its destructor writes the cached bytes.
        TWriteCachedFileStream s(small);
        EXPECT_EQ(s.Write("abc", 3), 3);
        EXPECT_EQ(diskSize(small), 0);
    }
    EXPECT_EQ(contents(small), QByteArray("abc"));

    const QString big = path("big.bin");
    const QByteArray data = pattern(70000);
    TWriteCachedFileStream s(big, 65536);
    // Filling the cache to its last byte does not write yet; only a byte that no longer fits does.
    EXPECT_EQ(s.Write(data.constData(), 65536), 65536);
    EXPECT_EQ(diskSize(big), 0);
    // The remaining 4464 bytes start a new block in memory. The disk then holds 65536 bytes while
    // GetFileSize counts both parts, 70000.
    EXPECT_EQ(s.Write(data.constData() + 65536, 70000 - 65536), 70000 - 65536);
    EXPECT_EQ(diskSize(big), 65536); // the 65537th byte pushed out one full block
    EXPECT_EQ(s.GetFileSize(), 70000);
    s.Close();
    EXPECT_EQ(contents(big), data);
}

TEST_F(CachedFilesTest, RewriteInsideTheCacheAndReadBack)
{
    const QString file = path("rewrite.bin");
    const QByteArray data = pattern(100);
    TWriteCachedFileStream s(file, 65536);
    s.Write(data.constData(), 100);
    // Five bytes are replaced at 10 to 14 while all the data is still in memory. The size must
    // stay 100, the position must move to 15, and nothing may reach the disk.
    EXPECT_EQ(s.Seek(10, TSeekOrigin::soBeginning), 10);
    s.Write("12345", 5);
    EXPECT_EQ(diskSize(file), 0);
    EXPECT_EQ(s.GetFileSize(), 100);
    EXPECT_EQ(s.Position(), 15);
    EXPECT_EQ(s.Seek(-1, TSeekOrigin::soEnd), 99);

    QByteArray expected = data;
    expected.replace(10, 5, "12345");
    QByteArray back(200, '\0');
    s.Seek(0, TSeekOrigin::soBeginning);
    // Asking for more than there is gives a short count, not an error: 100 of the 200 bytes
    // wanted.
    ASSERT_EQ(s.Read(back.data(), 200), 100);
    EXPECT_EQ(back.left(100), expected);
    EXPECT_EQ(s.Position(), 100);

    // Writing after a read-back goes on where the read stopped and is seen by the
    // next read-back.
    s.Write("xyz", 3);
    // The file is now 103 bytes long, so a read of 10 from 98 gives 5: two old bytes and the three
    // just written.
    s.Seek(98, TSeekOrigin::soBeginning);
    ASSERT_EQ(s.Read(back.data(), 10), 5);
    EXPECT_EQ(back.left(5), expected.mid(98, 2) + "xyz");
    s.Close();
    EXPECT_EQ(contents(file), expected + "xyz");
}

TEST_F(CachedFilesTest, SetSizeDropsCachedBytesBeyondTheNewEnd)
{
    const QString file = path("setsize.bin");
    const QByteArray data = pattern(100);
    TWriteCachedFileStream s(file, 1000);
    s.Write(data.constData(), 100);
    // Cutting 100 bytes to 40 must also pull the position back from 100 to 40, or the next write
    // would leave a gap.
    s.SetSize(40);
    EXPECT_EQ(s.GetFileSize(), 40);
    EXPECT_EQ(s.Position(), 40);
    QByteArray back(100, '\0');
    s.Seek(0, TSeekOrigin::soBeginning);
    ASSERT_EQ(s.Read(back.data(), 100), 40);
    EXPECT_EQ(back.left(40), data.left(40));
    s.Seek(40, TSeekOrigin::soBeginning);
    s.Write("END", 3);
    s.Close();
    EXPECT_EQ(contents(file), data.left(40) + "END");

    // The same after the bytes reached the disk.
    const QString flushed = path("setsize2.bin");
    // With a cache of 16 bytes, 100 bytes cannot all be in memory, so SetSize has to shorten the
    // file on disk as well as the cache.
    TWriteCachedFileStream t(flushed, 16);
    t.Write(data.constData(), 100);
    t.SetSize(40);
    t.Close();
    EXPECT_EQ(contents(flushed), data.left(40));
}

TEST_F(CachedFilesTest, ReadOnlyDefaultsAndAlignedBlocks)
{
    const QString file = path("aligned.bin");
    const QByteArray data = pattern(40000);
    writeFile(file, data);

    // A cache size of 0 asks for the default, 16384 bytes.
    TReadOnlyCachedFileStream s(file, 0);
    EXPECT_EQ(s.CacheSize(), 16384);
    EXPECT_EQ(s.GetFileSize(), 40000);
    // Aligned blocks start at multiples of the cache size. Reading position 20000 therefore loads
    // 16384..32767, not a block that begins at 20000.
    s.SetUseAlignedCache(true);
    char c = 0;
    s.Seek(20000, TSeekOrigin::soBeginning);
    ASSERT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, data[20000]);

    // Change the file behind the stream: bytes of the cached block 16384..32767 still
    // come from the cache, the next block from the disk.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The first and last byte of the cached block and the first byte after it are changed,
        // which pins both edges of the block.
        for (qint64 at : {16384, 32767, 32768}) {
            f.seek(at);
            f.write("#", 1);
        }
    }
    for (qint64 at : {16384, 32767}) {
        s.Seek(at, TSeekOrigin::soBeginning);
        ASSERT_EQ(s.Read(&c, 1), 1);
        EXPECT_EQ(c, data[int(at)]) << at;
    }
    s.Seek(32768, TSeekOrigin::soBeginning);
    ASSERT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, '#');

    // With the cache switched off every read goes to the disk.
    s.DisableReadCache();
    s.Seek(16384, TSeekOrigin::soBeginning);
    ASSERT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, '#');
    s.EnableReadCache();
}

TEST_F(CachedFilesTest, ReadsStayInsideTheViewWindow)
{
    const QString file = path("view.bin");
    const QByteArray data = pattern(1000);
    writeFile(file, data);

    for (bool cached : {true, false}) {
        // The cache is smaller than the window, so the read of 150 bytes cannot be served from one
        // filling of 64.
        TReadOnlyCachedFileStream s(file, 64);
        if (!cached) s.DisableReadCache();
        // The window starts at file offset 100 and is 150 bytes long. Positions count from its
        // start, so seeking to the end gives 150 and not 250 or 1000.
        s.SetViewWindow(100, 150);
        EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), 150);
        s.Seek(0, TSeekOrigin::soBeginning);
        QByteArray back(400, '\0');
        ASSERT_EQ(s.Read(back.data(), 400), 150) << cached;
        EXPECT_EQ(back.left(150), data.mid(100, 150));
        EXPECT_EQ(s.Read(back.data(), 10), 0);
        EXPECT_EQ(s.LastError(), TBaseCachedFileStream::EndOfFileError);
        // File offset 95 exists, but it lies before the window, so the read must give nothing.
        s.Seek(-5, TSeekOrigin::soBeginning);
        EXPECT_EQ(s.Read(back.data(), 10), 0);
    }
}

TEST_F(CachedFilesTest, RefusedCallsNameTheFileAndTheSystemReason)
{
    const QString missing = path("no/such/dir/file.ged");
    EXPECT_EQ(errorOf([&] { TReadOnlyCachedFileStream s(missing); }),
              "Cannot open " + missing.toStdString() + ".  No such file or directory");
    EXPECT_EQ(errorOf([&] { TWriteCachedFileStream s(missing); }),
              "Cannot create " + missing.toStdString() + ".  No such file or directory");

    // A file another writer holds is neither replaced nor emptied.
    const QString held = path("held.ged");
    TWriteCachedFileStream holder(held);
    // The bytes are forced to disk before the second open, so that an open that empties the file
    // would really lose them and show in the last check.
    holder.Write("kept", 4);
    holder.Seek(0, TSeekOrigin::soBeginning);
    char probe[4];
    holder.Read(probe, 4); // puts the bytes on disk
    // Just the start of the message is compared, since the system's reason for the refusal is not
    // fixed here.
    EXPECT_THAT(errorOf([&] { TWriteCachedFileStream other(held); }),
                HasSubstr("Cannot create " + held.toStdString() + ".  "));
    holder.Close();
    EXPECT_EQ(contents(held), QByteArray("kept"));
}

TEST_F(CachedFilesTest, FullDiskFailsTheWrite)
{
    // Linux offers /dev/full as a device on which writes fail for lack of space; the test is
    // skipped where it is absent.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    const std::string expected = "FileWrite failed for /dev/full.  No space left on device";

    // The last block only reaches the disk on Close, which must report the failure.
    {
        TWriteCachedFileStream s(QStringLiteral("/dev/full"), 64);
        EXPECT_EQ(s.Write("abc", 3), 3);
        EXPECT_EQ(errorOf([&] { s.Close(); }), expected);
        // Once the failure has been reported, a second Close must not throw it again.
        EXPECT_NO_THROW(s.Close());
    }
    // A full cache fails in Write; the destructor of an unclosed stream stays quiet.
    {
        // 100 bytes do not fit into 64, so Write itself has to go to the device and fails there.
        // The stream is then destroyed with unwritten data; an exception leaving the destructor
        // would end the whole test program.
        TWriteCachedFileStream s(QStringLiteral("/dev/full"), 64);
        const QByteArray data = pattern(100);
        EXPECT_EQ(errorOf([&] { s.Write(data.constData(), data.size()); }), expected);
    }
}

} // namespace
