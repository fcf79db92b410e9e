/*
 * Lists the mounted volumes that can be written to and that sit on removable media or an external
 * bus. Each volume's device node is resolved to its place in sysfs, and both the bus and the
 * removable flag are read from there; a volume without such a place is passed over. A source set
 * by the caller replaces this whole search, filters and captions included.
 */
#include "platform/RemovableDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <unistd.h>

namespace zolt
{

namespace
{

RemovableDrives::Source &source()
{
    static RemovableDrives::Source s;
    return s;
}

// sysfs ends its values with a newline, hence the trimming. An unreadable file gives an empty
// array, which removableFlag takes as not removable.
QByteArray readSmall(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(64).trimmed() : QByteArray();
}

// The sysfs entry of a block device node ("/dev/sdb1" -> /sys/class/block/sdb1),
// resolved to its place in the device tree; empty for what is not a block device.
QString sysfsPathOf(const QByteArray &device)
{
    if (!device.startsWith("/dev/")) return {};
    // Follows links such as those in /dev/mapper to the kernel's own node, since /sys/class/block
    // knows only kernel names.
    const QString node = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath();
    if (node.isEmpty()) return {};
    const QString name = QFileInfo(node).fileName();
    return QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
}

// The whole disk of a partition ("sdb1" lies below "sdb" in the device tree).
bool removableFlag(const QString &sysPath)
{
    QString p = sysPath;
    // Looks at the entry itself, then at its parent: for ".../block/sdb/sdb1" the first turn finds
    // no flag and the second reads ".../block/sdb/removable".
    for (int i = 0; i < 2 && !p.isEmpty(); ++i) {
        if (QFile::exists(p + QStringLiteral("/removable"))) return readSmall(p + QStringLiteral("/removable")) == "1";
        p = QFileInfo(p).path();
    }
    return false;
}

QList<RemovableDrive> systemDrives()
{
    QList<RemovableDrive> drives;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady() || v.isReadOnly()) continue;
        const QString sys = sysfsPathOf(v.device());
        if (sys.isEmpty()) continue;
        const DriveBus bus = BusOfSysfsPath(sys);
        const bool removable = removableFlag(sys);
        if (bus == DriveBus::Other && !removable) continue;
        const QString root = v.rootPath();
        // The root file system is left out even when it lies on a USB disk.
        if (root == u"/" || ::access(QFile::encodeName(root).constData(), W_OK) != 0) continue;
        RemovableDrive d;
        d.root = root;
        // Without a label, a volume mounted at "/media/STICK" is called "STICK".
        QString name = v.name();
        if (name.isEmpty()) name = QFileInfo(root).fileName();
        if (name.isEmpty()) name = root;
        switch (bus) {
        case DriveBus::Usb:
            d.caption = name + QStringLiteral(" (USB) ");
            break;
        case DriveBus::Ieee1394:
            d.caption = name + QStringLiteral(" (1394) ");
            break;
        case DriveBus::Mmc:
            d.caption = name + QStringLiteral(" (MMC) ");
            break;
        case DriveBus::Other:
            d.caption = name;
            break;
        }
        // A hard disk in a USB case has its removable flag at 0, so it passes on its bus alone and
        // gets image 1.
        d.image = removable ? 0 : 1;
        drives.append(d);
    }
    return drives;
}

} // namespace

// The first match wins, so a card reader attached by USB counts as Usb even if "/mmc" comes later
// in its path.
DriveBus BusOfSysfsPath(const QString &p)
{
    if (p.contains(u"/usb")) return DriveBus::Usb;
    if (p.contains(u"/fw") || p.contains(u"firewire") || p.contains(u"ieee1394")) return DriveBus::Ieee1394;
    if (p.contains(u"/mmc")) return DriveBus::Mmc;
    return DriveBus::Other;
}

QList<RemovableDrive> RemovableDrives::list()
{
    return source() ? source()() : systemDrives();
}

void RemovableDrives::setSource(Source s)
{
    source() = std::move(s);
}

} // namespace zolt
