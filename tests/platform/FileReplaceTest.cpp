#include "platform/FileReplace.h"
#include "platform/FileHandle.h"
#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace zolt;

namespace
{

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

mode_t kindOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Writes bytes the way the layout and export writers do: new file, sync, close,
// rename. Returns the error text, empty on success.
QString writeReplacing(const QString &target, const QByteArray &bytes, SpecialTarget special)
{
    try {
        SiblingFile f = createSiblingFile(target, special);
        EXPECT_EQ(fileWrite(f.handle, bytes.constData(), bytes.size()), bytes.size());
        EXPECT_EQ(fileSync(f.handle), 0);
        EXPECT_TRUE(fileClose(f.handle));
        if (const int err = replaceBySibling(f)) {
            fileRemove(f.path);
            return systemErrorText(err);
        }
        return {};
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("~*.tmp")}, QDir::Files | QDir::Hidden);
}

class FileReplaceTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

} // namespace

TEST_F(FileReplaceTest, ALinkStaysALinkAndItsFileGetsTheNewVersion)
{
    // The real file lies in another folder and is reached by a relative link.
    QDir().mkpath(path("elsewhere"));
    writeFile(path("elsewhere/tree.ged"), "old");
    ASSERT_EQ(::symlink("elsewhere/tree.ged", QFile::encodeName(path("link.ged")).constData()), 0);
    EXPECT_EQ(followLinks(path("link.ged")), path("elsewhere/tree.ged"));

    EXPECT_EQ(writeReplacing(path("link.ged"), "new", SpecialTarget::Refuse), QString());
    EXPECT_EQ(kindOf(path("link.ged")), S_IFLNK);
    EXPECT_EQ(readAll(path("elsewhere/tree.ged")), QByteArray("new"));
    EXPECT_TRUE(leftovers(path("elsewhere")).isEmpty());
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());

    // With a backup: the backup lies beside the real file, the link is untouched.
    SiblingFile f = createSiblingFile(path("link.ged"));
    EXPECT_TRUE(f.path.startsWith(path("elsewhere/~"))) << f.path.toStdString();
    fileWrite(f.handle, "newer", 5);
    fileClose(f.handle);
    replaceFileKeepingBackup(f.path, path("link.ged"), QStringLiteral(".backup"));
    EXPECT_EQ(kindOf(path("link.ged")), S_IFLNK);
    EXPECT_EQ(readAll(path("link.ged")), QByteArray("newer"));
    EXPECT_EQ(readAll(path("elsewhere/tree.ged.backup")), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(path("link.ged.backup")));

    // A link to a name that does not exist yet makes that file.
    ASSERT_EQ(::symlink(QFile::encodeName(path("elsewhere/new.ged")).constData(),
                        QFile::encodeName(path("dangling.ged")).constData()),
              0);
    EXPECT_EQ(writeReplacing(path("dangling.ged"), "made", SpecialTarget::Refuse), QString());
    EXPECT_EQ(kindOf(path("dangling.ged")), S_IFLNK);
    EXPECT_EQ(readAll(path("elsewhere/new.ged")), QByteArray("made"));

    // A loop of links is refused; nothing replaces either link.
    ::symlink("loop2", QFile::encodeName(path("loop1")).constData());
    ::symlink("loop1", QFile::encodeName(path("loop2")).constData());
    EXPECT_NE(writeReplacing(path("loop1"), "x", SpecialTarget::WriteInto), QString());
    EXPECT_EQ(kindOf(path("loop1")), S_IFLNK);
    EXPECT_EQ(kindOf(path("loop2")), S_IFLNK);
}

TEST_F(FileReplaceTest, AFifoIsWrittenIntoOrRefusedButNeverReplaced)
{
    const QString fifo = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Nobody reads: refused at once instead of waiting for a reader.
    const QString noReader = writeReplacing(fifo, "data", SpecialTarget::WriteInto);
    EXPECT_TRUE(noReader.contains(QStringLiteral("no program reads"))) << noReader.toStdString();
    // A writer that keeps a backup refuses whether or not somebody reads.
    EXPECT_TRUE(writeReplacing(fifo, "data", SpecialTarget::Refuse).contains(QStringLiteral("never replaced")));
    EXPECT_THROW(replaceFileKeepingBackup(path("whatever"), fifo, QStringLiteral(".backup")), std::runtime_error);
    EXPECT_TRUE(isSpecialFile(fifo));

    // With a reader the data goes through the pipe.
    QByteArray received;
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) received = in.readAll();
    });
    // The reader's open waits for a writer; the writer's open needs the reader.
    QString written;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        written = writeReplacing(fifo, "through the pipe", SpecialTarget::WriteInto);
        if (!written.contains(QStringLiteral("no program reads"))) break;
        ::usleep(1000);
    }
    reader.join();
    EXPECT_EQ(written, QString());
    EXPECT_EQ(received, QByteArray("through the pipe"));
    EXPECT_EQ(kindOf(fifo), S_IFIFO);
    EXPECT_FALSE(QFileInfo::exists(fifo + QStringLiteral(".backup")));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

// A FIFO some program holds open for reading: the data goes through while it takes
// some now and then, however long that takes in all; a reader that stops taking any,
// or goes, fails the save with a message instead of holding the program.
TEST_F(FileReplaceTest, AFifoWhoseReaderStopsTakingDataFailsTheSave)
{
    const QString fifo = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int limit = fileWriteStallLimit();
    setFileWriteStallLimit(300);
    struct Restore {
        int limit;
        ~Restore() { setFileWriteStallLimit(limit); }
    } restore{limit};
    const QByteArray data(1 << 20, 'x'); // far more than a pipe holds
    using Clock = std::chrono::steady_clock;

    // Read slowly: 32 KiB every 20 ms, over half a second in all.
    {
        const int fd =
            ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        QByteArray received;
        std::thread reader([&] {
            char buffer[32 << 10];
            for (const auto end = Clock::now() + std::chrono::seconds(30);
                 received.size() < data.size() && Clock::now() < end;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) received.append(buffer, n);
            }
        });
        QString error;
        EXPECT_TRUE(writeFileSafely(fifo, data, SpecialTarget::WriteInto, &error))
            << error.toStdString();
        reader.join();
        ::close(fd);
        EXPECT_EQ(received, data);
    }

    // Held open, never read: the save fails within a moment of the limit.
    for (const bool readerGoes : {false, true}) {
        SCOPED_TRACE(readerGoes ? "the reader goes" : "the reader takes nothing");
        const int fd =
            ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::thread closer([&] {
            if (!readerGoes) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(fd);
        });
        QString error;
        const auto start = Clock::now();
        EXPECT_FALSE(writeFileSafely(fifo, data, SpecialTarget::WriteInto, &error));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        closer.join();
        if (!readerGoes) ::close(fd);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write ") + fifo))
            << error.toStdString();
        EXPECT_TRUE(error.contains(
            readerGoes ? systemErrorText(EPIPE)
                       : QStringLiteral("taken nothing of the data for 0.3 seconds")))
            << error.toStdString();
    }
    EXPECT_EQ(kindOf(fifo), S_IFIFO);
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST_F(FileReplaceTest, ADeviceIsWrittenIntoOrRefusedButNeverReplaced)
{
    // A null device of our own: only root may make device nodes.
    const QString device = path("null");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "device nodes can only be made as root; the FIFO test covers special files";
    ASSERT_EQ(kindOf(device), S_IFCHR);
    EXPECT_TRUE(writeReplacing(device, "data", SpecialTarget::Refuse).contains(QStringLiteral("never replaced")));
    EXPECT_EQ(writeReplacing(device, "into the device", SpecialTarget::WriteInto), QString());
    EXPECT_THROW(replaceFileKeepingBackup(path("whatever"), device, QStringLiteral(".backup")), std::runtime_error);
    // Reached through a link, too.
    ::symlink("null", QFile::encodeName(path("link")).constData());
    EXPECT_EQ(writeReplacing(path("link"), "through a link", SpecialTarget::WriteInto), QString());
    EXPECT_EQ(kindOf(device), S_IFCHR);
    EXPECT_EQ(kindOf(path("link")), S_IFLNK);
    EXPECT_FALSE(QFileInfo::exists(device + QStringLiteral(".backup")));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST_F(FileReplaceTest, ASocketIsRefused)
{
    const QString name = path("sock");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(name);
    if (encoded.size() >= qsizetype(sizeof address.sun_path)) GTEST_SKIP() << "temporary folder too long for a socket";
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    for (SpecialTarget s : {SpecialTarget::Refuse, SpecialTarget::WriteInto})
        EXPECT_NE(writeReplacing(name, "data", s), QString());
    EXPECT_EQ(kindOf(name), S_IFSOCK);
    ::close(fd);
}

TEST_F(FileReplaceTest, LeftoversOfAKilledSaveGoButNotThoseOfARunningOne)
{
    writeFile(path("tree.ged"), "old");
    // A killed save left its file; another save is still writing its own.
    writeFile(path("~tree.ged.1a2b3c4d.tmp"), "half");
    SiblingFile running = createSiblingFile(path("tree.ged"));
    // Names that only look alike stay.
    writeFile(path("~tree.ged.notmine.tmp"), "user's");
    writeFile(path("~other.ged.1a2b3c4d.tmp"), "other tree");

    SiblingFile next = createSiblingFile(path("tree.ged"));
    EXPECT_FALSE(QFileInfo::exists(path("~tree.ged.1a2b3c4d.tmp")));
    EXPECT_TRUE(QFileInfo::exists(running.path));
    EXPECT_TRUE(QFileInfo::exists(path("~tree.ged.notmine.tmp")));
    EXPECT_TRUE(QFileInfo::exists(path("~other.ged.1a2b3c4d.tmp")));
    fileClose(next.handle);
    fileRemove(next.path);

    // Once its writer ends without finishing, the next save removes it too.
    fileClose(running.handle);
    SiblingFile last = createSiblingFile(path("tree.ged"));
    EXPECT_FALSE(QFileInfo::exists(running.path));
    fileClose(last.handle);
    fileRemove(last.path);
    EXPECT_EQ(readAll(path("tree.ged")), QByteArray("old"));
}

TEST_F(FileReplaceTest, AHeldFileIsSeenAsHeld)
{
    writeFile(path("tree.ged"), "data");
    EXPECT_FALSE(fileIsHeld(path("tree.ged")));
    EXPECT_FALSE(fileIsHeld(path("missing.ged")));
    const FileHandle h = fileHold(path("tree.ged"));
    ASSERT_TRUE(h.isValid());
    EXPECT_TRUE(fileIsHeld(path("tree.ged")));
    fileClose(h);
    EXPECT_FALSE(fileIsHeld(path("tree.ged")));
    // The write stream's lock alone counts as well.
    const FileHandle w = fileCreate(path("other.ged"));
    ASSERT_TRUE(w.isValid());
    EXPECT_TRUE(fileIsHeld(path("other.ged")));
    fileClose(w);
}
