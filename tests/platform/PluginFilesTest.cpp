/*
 * Checks that a plugin file is refused when it or its folder is writable by others or belongs to
 * another user, and that private copies each get a folder of their own. Every fixture test starts
 * in a fresh folder of mode 0700, because ReadCheckedFile judges the folder as well as the file.
 * The refusal tests spoil one thing at a time and look for a phrase in the reason, so a refusal on
 * other grounds does not pass.
 */
#include "platform/PluginFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zolt;

namespace
{
class PluginFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    }
    // The mode is set by chmod after the file is written, since the umask would otherwise take
    // bits away: with a umask of 022, a file meant to be 0664 would end up as 0644 and no longer
    // test anything.
    QString write(const QString &name, const QByteArray &data, mode_t mode = 0644)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }
    // For tests that care only about the answer and its reason; the bytes are dropped. The default
    // limit is 1 MiB, far above what these tests write.
    bool read(const QString &name, QString *reason, qint64 max = 1 << 20)
    {
        QByteArray bytes;
        return ReadCheckedFile(dir.path(), name, max, bytes, reason);
    }
    QTemporaryDir dir;
};
} // namespace

TEST_F(PluginFilesTest, ReadsAPlainFileOfTheUser)
{
    write(QStringLiteral("good.so"), "bytes of a library");
    QByteArray bytes;
    QString reason;
    ASSERT_TRUE(ReadCheckedFile(dir.path(), QStringLiteral("good.so"), 100, bytes, &reason)) << reason.toStdString();
    EXPECT_EQ(bytes, QByteArray("bytes of a library"));
}

TEST_F(PluginFilesTest, RefusesFilesOthersCouldHavePutThere)
{
    write(QStringLiteral("target.so"), "x");
    // The link leads to a plain file in the same folder that would pass by itself, so being a link
    // is the only ground for refusal.
    ASSERT_EQ(::symlink("target.so", QFile::encodeName(dir.filePath(QStringLiteral("link.so"))).constData()), 0);
    // 0664 lets the group write and 0646 lets everyone else write but not the group, so each of
    // the two write bits is tested alone.
    write(QStringLiteral("group.so"), "x", 0664);
    write(QStringLiteral("world.so"), "x", 0646);
    write(QStringLiteral("big.so"), QByteArray(2000, 'x'));
    // A plain open of a FIFO for reading blocks until a writer comes, and none does here: a reader
    // that opened it that way would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.so"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.so")));
    const struct {
        const char *name;
        const char *reason;
    } cases[] = {
        {"link.so", "symbolic link"},          {"group.so", "writable by others"}, {"world.so", "writable by others"},
        {"big.so", "larger than"},             {"fifo.so", "not a regular file"},  {"folder.so", "not a regular file"},
        {"missing.so", "cannot be read"},      {"../x.so", "not a plain file name"},
    };
    for (const auto &c : cases) {
        QString reason;
        // The limit of 1000 bytes is below the 2000 of big.so and far above the one byte of the
        // other files, so size decides only that case.
        EXPECT_FALSE(read(QString::fromLatin1(c.name), &reason, 1000)) << c.name;
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << c.name << ": " << reason.toStdString();
    }
}

TEST_F(PluginFilesTest, RefusesAFolderOthersCanWriteTo)
{
    write(QStringLiteral("good.so"), "x");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0770);
    QString reason;
    EXPECT_FALSE(read(QStringLiteral("good.so"), &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("folder is writable by others"))) << reason.toStdString();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    // The same file is read once the folder is private again, which shows that the folder's mode
    // alone was the ground for refusal.
    EXPECT_TRUE(read(QStringLiteral("good.so"), &reason));
}

// Giving a file or folder away takes root; as any other user these cases cannot be made.
TEST_F(PluginFilesTest, RefusesAFileOrFolderOfAnotherUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    const struct {
        const char *folder; // below the test's folder; "" for the test's folder itself
        const char *reason;
    } cases[] = {
        {"", "file belongs to another user"},
        {"theirs", "folder belongs to another user"}, // the file in it is the user's own
    };
    for (const auto &c : cases) {
        const QString sub = QString::fromLatin1(c.folder);
        const QString folder = sub.isEmpty() ? dir.path() : dir.filePath(sub);
        if (!sub.isEmpty()) ASSERT_TRUE(QDir(dir.path()).mkdir(sub));
        // The first case writes theirs.so straight into the test's folder, the second writes
        // theirs/good.so; the folder theirs must exist by then, as write() makes none.
        const QString path = write(sub.isEmpty() ? QStringLiteral("theirs.so") : sub + QStringLiteral("/good.so"), "x");
        // Only the one thing of the case is given away; neither is writable by others.
        ASSERT_EQ(::chown(QFile::encodeName(sub.isEmpty() ? path : folder).constData(), 65534, 65534), 0);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QByteArray bytes;
        QString reason;
        EXPECT_FALSE(ReadCheckedFile(folder, QFileInfo(path).fileName(), 100, bytes, &reason)) << c.reason;
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << c.reason << ": " << reason.toStdString();
    }
}

TEST_F(PluginFilesTest, PrivateCopyIsMadeInAFreshFolderAndRemoved)
{
    // Neither cache nor cache/plugins exists yet, so the first copy also has to create the root.
    const QString root = dir.filePath(QStringLiteral("cache/plugins"));
    QString reason;
    const QString a = WritePrivateCopy(root, QStringLiteral("lib.so"), "one", &reason);
    const QString b = WritePrivateCopy(root, QStringLiteral("lib.so"), "two", &reason);
    ASSERT_FALSE(a.isEmpty()) << reason.toStdString();
    ASSERT_FALSE(b.isEmpty());
    // Both copies have the same file name, so they can only stay apart by their folders.
    EXPECT_NE(QFileInfo(a).path(), QFileInfo(b).path());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(a).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    QFile f(b);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("two"));
    f.close();
    RemovePrivateCopy(a);
    RemovePrivateCopy(b);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(a).path()));
    // An empty root shows that removing a copy takes its folder along and not just the file.
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(WritePrivateCopy(root, QStringLiteral("../escape.so"), "x", &reason).isEmpty());
}
