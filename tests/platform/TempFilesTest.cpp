/*
 * Checks that userTempDir gives a folder private to the user and that createTempFile makes its
 * files inside it. The fixture points TMPDIR at a fresh folder, so each test can prepare the place
 * where the user's folder belongs. A loose mode there is tightened, a symlink or plain file makes
 * userTempDir choose another folder, and an unusable temporary path raises a runtime_error.
 */
#include "platform/TempFiles.h"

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

// Points QDir::tempPath() at a fresh folder for the lifetime of the fixture.
class TempFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        oldTmp = qgetenv("TMPDIR");
        // qgetenv gives the same empty array for an unset and an empty variable; this flag lets
        // TearDown tell them apart.
        hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(base.path()));
        // A failure here keeps the test body from running against the real temporary folder.
        ASSERT_EQ(QDir::tempPath(), QDir(base.path()).canonicalPath());
    }
    void TearDown() override
    {
        if (hadTmp)
            qputenv("TMPDIR", oldTmp);
        else
            qunsetenv("TMPDIR");
    }
    // For user 1000 this ends in /zolt-1000, without the slash that userTempDir() puts at the end.
    QString expectedDir() const
    {
        return QDir::tempPath() + QStringLiteral("/zolt-") + QString::number(::geteuid());
    }
    static mode_t modeOf(const QString &path)
    {
        // lstat does not follow a link, so a symlink to a folder fails the S_ISDIR checks.
        struct stat st;
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode;
    }

    QTemporaryDir base;
    QByteArray oldTmp;
    bool hadTmp = false;
};

} // namespace

TEST_F(TempFilesTest, PrivateFolderAndExclusiveFiles)
{
    const QString dir = userTempDir();
    EXPECT_EQ(dir, expectedDir() + QLatin1Char('/'));
    const mode_t mode = modeOf(expectedDir());
    EXPECT_TRUE(S_ISDIR(mode));
    EXPECT_EQ(mode & 0777, 0700u);
    EXPECT_EQ(userTempDir(), dir); // stable

    const QString a = createTempFile();
    const QString b = createTempFile();
    EXPECT_NE(a, b);
    for (const QString &f : {a, b}) {
        const QFileInfo fi(f);
        EXPECT_TRUE(fi.exists());
        EXPECT_EQ(fi.size(), 0);
        EXPECT_EQ(fi.absolutePath() + QLatin1Char('/'), dir);
        EXPECT_TRUE(fi.fileName().startsWith(QLatin1Char('~'))) << f.toStdString();
        EXPECT_EQ(modeOf(f) & 077, 0u);
    }
}

TEST_F(TempFilesTest, LooseModeOfOwnFolderIsTightened)
{
    // mkdir's mode is cut by the umask, so the chmod is needed to make the folder open to
    // everyone.
    ASSERT_TRUE(QDir().mkdir(expectedDir()));
    ::chmod(QFile::encodeName(expectedDir()).constData(), 0777);
    EXPECT_EQ(userTempDir(), expectedDir() + QLatin1Char('/'));
    EXPECT_EQ(modeOf(expectedDir()) & 0777, 0700u);
}

TEST_F(TempFilesTest, PlantedSymlinkOrFileIsNotUsed)
{
    // Someone put a symlink where our folder belongs: it must not be followed.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), expectedDir()));
    const QString dir = userTempDir();
    EXPECT_NE(dir, expectedDir() + QLatin1Char('/'));
    EXPECT_TRUE(dir.startsWith(QDir::tempPath() + QLatin1Char('/')));
    EXPECT_EQ(modeOf(dir) & 0777, 0700u);
    EXPECT_TRUE(S_ISDIR(modeOf(dir)));
    const QString f = createTempFile(QStringLiteral("~x"));
    EXPECT_TRUE(f.startsWith(dir));
    // Nothing may have been written through the link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    // A plain file in its place: same.
    QFile::remove(expectedDir());
    QFile plain(expectedDir());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The place is judged anew on this second call within one process.
    EXPECT_NE(userTempDir(), expectedDir() + QLatin1Char('/'));
}

TEST_F(TempFilesTest, UnusableTempPathRaises)
{
    qputenv("TMPDIR", QFile::encodeName(base.path() + QStringLiteral("/missing/deeper")));
    EXPECT_THROW(userTempDir(), std::runtime_error);
    EXPECT_THROW(createTempFile(), std::runtime_error);
}
