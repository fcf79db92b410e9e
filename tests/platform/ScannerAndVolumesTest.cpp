/*
 * Checks scanning, the sorting of mounted volumes into kinds, and the reading of a folder. The
 * scanner tests use SANE's test backend: the fixture writes a configuration folder and sets
 * SANE_CONFIG_DIR before a test makes its first Scanner. Scan hands each picture to a callback
 * whose answer says whether to go on, while an atomic flag cancels from outside. Classify gets its
 * file system types and mount points from a table, so no mounts are needed; ReadFolder runs on a
 * real temporary folder with links in it.
 */
#include "platform/FolderWalk.h"
#include "platform/MountedVolumes.h"
#include "platform/Scanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// SANE with only its test backend, which offers two devices that scan a
// picture or a feeder of pages without hardware.
class SaneTestBackend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        QFile dll(config.filePath(QStringLiteral("dll.conf")));
        ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
        dll.write("test\n");
        dll.close();
        // The test device's picture: grey, 50 dpi, 80 x 100 mm.
        QFile conf(config.filePath(QStringLiteral("test.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n"
                   "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
        dll.close();
        old = qgetenv("SANE_CONFIG_DIR");
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()));
    }
    void TearDown() override
    {
        // qgetenv returns an empty array for an unset variable too, so an empty old value is
        // treated as unset.
        if (old.isEmpty()) qunsetenv("SANE_CONFIG_DIR");
        else qputenv("SANE_CONFIG_DIR", old);
    }
    QTemporaryDir config;
    QByteArray old;
};

TEST_F(SaneTestBackend, ListsDevicesAndScansOnePictureOrAFeederBatch)
{
    QString error;
    const QList<zolt::ScanDevice> devices = zolt::Scanner().Devices(&error);
    ASSERT_GE(devices.size(), 1) << error.toStdString();
    EXPECT_TRUE(devices[0].name.startsWith(u"test:"));
    EXPECT_FALSE(devices[0].model.isEmpty());

    const std::atomic<bool> go{false};
    QList<QImage> pictures;
    // Answers true for the first and second picture and false for the third, which is what ends a
    // feeder batch at three.
    const auto keep = [&](const QImage &img) {
        pictures.append(img);
        return pictures.size() < 3;
    };
    // Without the feeder the scan must stop after one picture by itself, as keep would still take
    // more.
    zolt::ScanResult one = zolt::Scanner().Scan(devices[0].name, false, keep, go);
    EXPECT_TRUE(one.error.isEmpty()) << one.error.toStdString();
    EXPECT_EQ(one.pictures, 1);
    ASSERT_EQ(pictures.size(), 1);
    // The configured 80 x 100 mm at 50 dpi make about 157 x 197 pixels; the bound only rules out
    // an empty or stunted picture.
    EXPECT_GT(pictures[0].width(), 10);
    EXPECT_GT(pictures[0].height(), 10);

    // The feeder goes on until the receiver has enough.
    ASSERT_TRUE(zolt::Scanner().HasFeeder(devices[0].name));
    // keep counts what is in the list, so with the first picture left in it the batch would end
    // after two.
    pictures.clear();
    const zolt::ScanResult batch = zolt::Scanner().Scan(devices[0].name, true, keep, go);
    EXPECT_TRUE(batch.error.isEmpty()) << batch.error.toStdString();
    EXPECT_EQ(batch.pictures, 3);
    EXPECT_EQ(pictures.size(), 3);
}

TEST_F(SaneTestBackend, CancelAndAMissingDeviceEndWithoutPictures)
{
    // The flag is up before the scan begins, so not even a first picture may arrive.
    const std::atomic<bool> stop{true};
    int received = 0;
    // The comma operator counts the picture and then answers true, so the receiver is never the
    // one that ends the scan.
    const auto count = [&](const QImage &) { return ++received, true; };
    const zolt::ScanResult cancelled = zolt::Scanner().Scan(QStringLiteral("test:0"), false, count, stop);
    EXPECT_TRUE(cancelled.cancelled);
    const std::atomic<bool> go{false};
    const zolt::ScanResult missing = zolt::Scanner().Scan(QStringLiteral("nosuch:device"), false, count, go);
    EXPECT_FALSE(missing.error.isEmpty());
    // Covers both scans above, the cancelled one and the one on the missing device.
    EXPECT_EQ(received, 0);
    EXPECT_FALSE(zolt::Scanner().HasFeeder(QStringLiteral("nosuch:device")));
}

TEST(MountedVolumesTest, ClassifiesByFileSystemAndMountPoint)
{
    using K = zolt::MountedVolume::Kind;
    // Neither the type nor the mount point decides alone: vfat is listed under /media but not at
    // /boot/efi, and ext4 at /home but not below /run/user. An iso9660 volume counts as optical
    // although it is also removable.
    const struct {
        const char *type, *root;
        bool removable, listed;
        K kind;
    } cases[] = {
        {"ext4", "/", false, true, K::Local},
        {"ext4", "/home", false, true, K::Local},
        {"vfat", "/media/anna/STICK", true, true, K::Removable},
        {"vfat", "/run/media/anna/STICK", true, true, K::Removable},
        {"iso9660", "/media/cdrom", true, true, K::Optical},
        {"nfs4", "/mnt/share", false, true, K::Network},
        {"cifs", "/mnt/nas", false, true, K::Network},
        {"proc", "/proc", false, false, K::Local},
        {"tmpfs", "/tmp", false, false, K::Local},
        {"sysfs", "/sys", false, false, K::Local},
        {"vfat", "/boot/efi", false, false, K::Local},
        {"squashfs", "/snap/core/1", false, false, K::Local},
        {"ext4", "/run/user/1000/doc", false, false, K::Local},
    };
    for (const auto &c : cases) {
        K kind = K::Local;
        EXPECT_EQ(zolt::MountedVolumes::Classify(QLatin1String(c.type), QLatin1String(c.root), c.removable, &kind),
                  c.listed)
            << c.root;
        // For a volume that is not listed the kind has no meaning; the Local in those rows only
        // fills the column.
        if (c.listed) {
            EXPECT_EQ(kind, c.kind) << c.root;
        }
    }
    // The system's own list never holds a pseudo file system.
    for (const zolt::MountedVolume &v : zolt::MountedVolumes::list()) {
        EXPECT_FALSE(v.root.startsWith(u"/proc")) << v.root.toStdString();
        EXPECT_FALSE(v.root.startsWith(u"/sys")) << v.root.toStdString();
    }
}

TEST(FolderWalkTest, ReportsFilesAndRealFoldersButNoLinkedFolder)
{
    QTemporaryDir d;
    QDir root(d.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("sub")));
    QFile f(root.filePath(QStringLiteral("a.jpg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("a.jpg")), root.filePath(QStringLiteral("link.jpg"))));
    // This link leads back to the folder that holds it, so a walk that entered linked folders
    // would go round in it.
    ASSERT_TRUE(QFile::link(d.path(), root.filePath(QStringLiteral("loop"))));
    QList<zolt::FolderEntry> entries;
    zolt::FolderId id, again;
    ASSERT_TRUE(zolt::ReadFolder(d.path(), entries, id));
    QStringList files, folders;
    // The order of the entries is not relied on, hence the sort of the files below; a link to a
    // file counts as a file, and loop must turn up in neither list.
    for (const auto &e : entries) (e.folder ? folders : files).append(e.name);
    files.sort();
    EXPECT_EQ(files, (QStringList{"a.jpg", "link.jpg"}));
    EXPECT_EQ(folders, QStringList{"sub"});
    // The same folder reached another way has the same identity; a link is not entered.
    ASSERT_TRUE(zolt::ReadFolder(d.path() + QStringLiteral("/sub/.."), entries, again));
    EXPECT_EQ(id, again);
    // A linked folder is refused even when it is asked for directly, just as one that does not
    // exist.
    EXPECT_FALSE(zolt::ReadFolder(root.filePath(QStringLiteral("loop")), entries, again));
    EXPECT_FALSE(zolt::ReadFolder(root.filePath(QStringLiteral("gone")), entries, again));
}

} // namespace
