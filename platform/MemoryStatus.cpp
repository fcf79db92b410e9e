/*
 * Reports total and available physical memory, from a replaceable source if one is set and
 * otherwise from /proc/meminfo. Figures missing there are filled in from sysinfo(), each on its
 * own, and stay 0 if that fails too.
 */
#include "platform/MemoryStatus.h"

#include <QByteArray>
#include <QFile>

#include <sys/sysinfo.h>

namespace zolt
{

namespace
{

MemoryStatus::Source &source()
{
    static MemoryStatus::Source s;
    return s;
}

// A "Name:   1234 kB" line of /proc/meminfo, in bytes; 0 when absent.
quint64 meminfoValue(const QByteArray &meminfo, const QByteArray &name)
{
    qsizetype at = 0;
    while ((at = meminfo.indexOf(name, at)) >= 0) {
        // A match counts only at the start of a line, not inside another name.
        if (at == 0 || meminfo.at(at - 1) == '\n') break;
        at += name.size();
    }
    if (at < 0) return 0;
    const qsizetype end = meminfo.indexOf('\n', at);
    QByteArray line = meminfo.mid(at + name.size(), end < 0 ? -1 : end - at - name.size());
    line = line.trimmed();
    const bool kb = line.endsWith("kB");
    if (kb) line.chop(2);
    bool ok = false;
    const quint64 v = line.trimmed().toULongLong(&ok);
    // "MemTotal: 16 kB" gives 16384; a number without the unit is taken as bytes, and text that is
    // no number gives 0.
    return ok ? (kb ? v * 1024 : v) : 0;
}

TMemoryStatus systemStatus()
{
    TMemoryStatus status;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray meminfo = file.readAll();
        status.total = meminfoValue(meminfo, "MemTotal:");
        // MemAvailable counts reclaimable caches, as "available" should.
        status.available = meminfoValue(meminfo, "MemAvailable:");
    }
    if (status.total == 0 || status.available == 0) {
        struct sysinfo info {
        };
        if (sysinfo(&info) == 0) {
            // sysinfo() counts in blocks of mem_unit bytes; widening before the multiplication
            // avoids an overflow where long has 32 bits.
            if (status.total == 0) status.total = quint64(info.totalram) * info.mem_unit;
            if (status.available == 0)
                status.available = quint64(info.freeram + info.bufferram) * info.mem_unit;
        }
    }
    if (status.available > status.total) status.available = status.total;
    return status;
}

} // namespace

TMemoryStatus MemoryStatus::current()
{
    return source() ? source()() : systemStatus();
}

void MemoryStatus::setSource(Source s)
{
    source() = std::move(s);
}

} // namespace zolt
