/*
 * Lists the mounted volumes a user would want to see and sorts them into local, removable, optical
 * and network ones. systemScan() walks the mounts, asks removableDevice() about the device and
 * lets Classify() decide; what it rejects goes into the excluded roots. list() and excludedRoots()
 * each scan anew, unless a source is set, which then supplies the volumes while the excluded roots
 * are empty.
 */
#include "platform/MountedVolumes.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

namespace zolt
{

namespace
{

MountedVolumes::Source &source()
{
    static MountedVolumes::Source s;
    return s;
}

bool removableDevice(const QByteArray &device)
{
    if (!device.startsWith("/dev/")) return false;
    // Resolves links such as those in /dev/mapper to the real node, whose name is the one found
    // under /sys/class/block.
    const QString node = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath();
    if (node.isEmpty()) return false;
    QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(node).fileName()).canonicalFilePath();
    // The bus is checked before the flag because a USB hard disk may report itself as not
    // removable.
    if (sys.contains(u"/usb") || sys.contains(u"/mmc")) return true;
    // A partition's flag is on its disk, one level up.
    for (int i = 0; i < 2 && !sys.isEmpty(); ++i, sys = QFileInfo(sys).path()) {
        // For sda1 the resolved path ends in sda/sda1, which has no such file; the second round
        // reads it in sda.
        QFile f(sys + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly)) return f.read(4).trimmed() == "1";
    }
    return false;
}

struct Scan {
    QList<MountedVolume> volumes;
    QStringList excluded;
};

Scan systemScan()
{
    Scan scan;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        if (!v.isValid()) continue;
        MountedVolume::Kind kind;
        if (!MountedVolumes::Classify(QString::fromLatin1(v.fileSystemType()), root, removableDevice(v.device()),
                                      &kind)) {
            scan.excluded.append(root);
            continue;
        }
        // Checked after Classify(), so a volume that is not ready is missing from the list without
        // being counted as excluded.
        if (!v.isReady()) continue;
        MountedVolume m;
        m.root = root;
        m.kind = kind;
        m.caption = v.name().isEmpty() || v.name() == root ? root : root + QStringLiteral(" (") + v.name() + u')';
        scan.volumes.append(m);
    }
    return scan;
}

} // namespace

// Returns false for mounts to hide and leaves *kind untouched then. It uses nothing but its
// arguments, so it can be tried without real mounts.
bool MountedVolumes::Classify(const QString &fsType, const QString &root, bool removable, MountedVolume::Kind *kind)
{
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"),     QStringLiteral("sysfs"),      QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"), QStringLiteral("devpts"),     QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),  QStringLiteral("mqueue"),     QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),  QStringLiteral("securityfs"), QStringLiteral("pstore"),
        QStringLiteral("bpf"),      QStringLiteral("configfs"),   QStringLiteral("fusectl"),
        QStringLiteral("hugetlbfs"), QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
        QStringLiteral("nsfs"),     QStringLiteral("ramfs"),      QStringLiteral("rpc_pipefs"),
        QStringLiteral("selinuxfs"), QStringLiteral("autofs"),    QStringLiteral("squashfs"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse"),
    };
    static const QSet<QString> network = {
        QStringLiteral("nfs"),  QStringLiteral("nfs4"),  QStringLiteral("cifs"), QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("9p"),   QStringLiteral("afs"),  QStringLiteral("fuse.sshfs"),
        QStringLiteral("davfs"), QStringLiteral("fuse.davfs2"), QStringLiteral("ncpfs"), QStringLiteral("ceph"),
    };
    const QString type = fsType.toLower();
    if (pseudo.contains(type)) return false;
    for (const char *system : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/lib/docker"}) {
        // Comparing with the slash added keeps a root such as /bootstrap from matching /boot.
        const QString s = QLatin1String(system);
        if (root == s || root.startsWith(s + u'/')) {
            // Removable media are mounted below /run/media by some desktops.
            if (!(removable && root.startsWith(QStringLiteral("/run/media/")))) return false;
        }
    }
    // The order decides where several cases fit: a disc in an optical drive is usually removable
    // as well but counts as Optical.
    if (network.contains(type)) *kind = MountedVolume::Network;
    else if (type == u"iso9660" || type == u"udf") *kind = MountedVolume::Optical;
    else if (removable) *kind = MountedVolume::Removable;
    else *kind = MountedVolume::Local;
    return true;
}

QList<MountedVolume> MountedVolumes::list()
{
    return source() ? source()() : systemScan().volumes;
}

QStringList MountedVolumes::excludedRoots()
{
    return source() ? QStringList() : systemScan().excluded;
}

void MountedVolumes::setSource(Source s)
{
    source() = std::move(s);
}

} // namespace zolt
