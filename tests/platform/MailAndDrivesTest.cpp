/*
 * Checks how a drive's bus is read from its sysfs path, how a test can supply the list of drives,
 * how an attachment reaches xdg-email, and whether allocations raise the malloc count. The mail
 * test runs a shell script in place of the real program: the fixture puts its temporary folder
 * first on PATH, the script writes its arguments into that folder, and the test reads them back
 * from there.
 */
#include "platform/MailClient.h"
#include "platform/MallocInfo.h"
#include "platform/RemovableDrives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

TEST(RemovableDrivesTest, BusFromTheDevicePath)
{
    // The USB, FireWire and SATA paths all start at a PCI device and pass a SCSI host, so only the
    // part in between tells them apart: usb2, fw1 or ata1.
    const std::pair<const char *, zolt::DriveBus> cases[] = {
        {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1",
         zolt::DriveBus::Usb},
        {"/sys/devices/platform/soc/mmc0/mmc0:0001/block/mmcblk0/mmcblk0p1", zolt::DriveBus::Mmc},
        {"/sys/devices/pci0000:00/0000:00:1e.0/fw1/fw1.0/host7/block/sdc", zolt::DriveBus::Ieee1394},
        {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2",
         zolt::DriveBus::Other},
    };
    for (const auto &[path, bus] : cases) EXPECT_EQ(zolt::BusOfSysfsPath(QLatin1String(path)), bus) << path;
}

TEST(RemovableDrivesTest, TestsGiveFoldersAsDrives)
{
    QTemporaryDir d;
    zolt::RemovableDrives::setSource([&] { return QList<zolt::RemovableDrive>{{"STICK (USB) ", d.path(), 0}}; });
    ASSERT_EQ(zolt::RemovableDrives::list().size(), 1);
    EXPECT_EQ(zolt::RemovableDrives::list()[0].root, d.path());
    // The source holds d by reference, so it must not be called once d is gone.
    zolt::RemovableDrives::setSource({});
    for (const zolt::RemovableDrive &drive : zolt::RemovableDrives::list()) EXPECT_NE(drive.root, u"/"_qs);
}

// A stand-in for xdg-email on the PATH that records its arguments and ends with code.
class MailClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldPath = qgetenv("PATH");
        // First on the PATH, so that the script is found before an installed xdg-email.
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
    }
    void TearDown() override { qputenv("PATH", oldPath); }
    void fakeXdgEmail(int code)
    {
        QFile f(dir.filePath(u"xdg-email"_qs));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The shell's printf repeats its format for each argument, so args gets one line per
        // argument and a split path would show as extra lines. arg() leaves %s alone, as only a %
        // with a digit is a place marker.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/args'\necho 'no mail program' >&2\nexit %2\n")
                    .arg(dir.path())
                    .arg(code)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir dir;
    QByteArray oldPath;
};

TEST_F(MailClientTest, AttachmentGoesAsOneArgumentAndTheExitCodeCounts)
{
    QString error;
    // Blanks, quotes and $(x) would be split or expanded if the path went through a shell
    // unquoted.
    const QString source = dir.filePath(u"My \"Tree\" $(x)-export.ged"_qs);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0 HEAD\n");
    }
    const QString copy = zolt::PrivateAttachmentCopy(source, u"send.ged"_qs, &error);
    ASSERT_FALSE(copy.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(copy).fileName(), u"send.ged"_qs);
    EXPECT_EQ(QFile::permissions(QFileInfo(copy).path()) & (QFile::ReadOther | QFile::ReadGroup), 0);

    fakeXdgEmail(0);
    zolt::XdgMailClient client;
    EXPECT_TRUE(client.SendAttachment(source, &error)) << error.toStdString();
    QFile args(dir.filePath(u"args"_qs));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), u"--attach\n"_qs + source + u'\n');

    fakeXdgEmail(3);
    EXPECT_FALSE(client.SendAttachment(source, &error));
    EXPECT_EQ(error, u"no mail program"_qs);
    QDir(QFileInfo(copy).path()).removeRecursively();
}

TEST(MallocInfoTest, AllocationsShowInTheCount)
{
    const qint64 before = zolt::allocatedMemoryBytes();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 100; ++i) blocks.emplace_back(new char[10000]);
    // The blocks come to 100 x 10000 = 1000000 bytes; the bound leaves a tenth of that as slack.
    EXPECT_GE(zolt::allocatedMemoryBytes() - before, 900000);
    blocks.clear();
    zolt::trimMemory();
}

} // namespace
