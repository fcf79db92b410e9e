#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zolt
{

// The mounted volumes a search for files may walk.
struct MountedVolume {
    enum Kind { Local, Removable, Optical, Network };
    QString root;    // the mount point
    QString caption; // the mount point and, when it has one, the volume's label
    Kind kind = Local;
};

class MountedVolumes
{
public:
    using Source = std::function<QList<MountedVolume>()>;
    // Local disks, removable and optical media and network shares, by mount point;
    // system and pseudo file systems (proc, sysfs, tmpfs, /boot, snaps ...) left out.
    static QList<MountedVolume> list();
    // Mount points a walk from a listed volume must not enter: the left-out ones.
    static QStringList excludedRoots();
    // Tests give temporary folders; an empty source restores the system's.
    static void setSource(Source s);

    // How a volume of this file system type, mounted at root, counts; false when
    // it is left out.
    static bool Classify(const QString &fsType, const QString &root, bool removableDevice, MountedVolume::Kind *kind);
};

} // namespace zolt
