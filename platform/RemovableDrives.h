#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace zolt
{

// A mounted, writable volume on a removable device or on a USB, IEEE 1394 or MMC bus.
struct RemovableDrive {
    QString caption; // the label (or the mount point's name) with " (USB) " and the like
    QString root;    // the mount point
    int image = 0;   // 0 removable medium, 1 external disk
};

// The bus a block device hangs on, from its sysfs path.
enum class DriveBus { Other, Usb, Ieee1394, Mmc };
DriveBus BusOfSysfsPath(const QString &resolvedDevicePath);

class RemovableDrives
{
public:
    using Source = std::function<QList<RemovableDrive>()>;
    // The drives now; the system's unless a test set a source.
    static QList<RemovableDrive> list();
    // Tests give temporary folders as drives; an empty source restores the system's.
    static void setSource(Source s);
};

} // namespace zolt
