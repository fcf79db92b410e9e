#include "model/InstanceCounts.h"

#include <QMutex>
#include <deque>
#include <memory>

namespace zolt {

namespace {
struct Registry {
    QMutex mutex;
    std::deque<std::pair<QString, std::unique_ptr<std::atomic<int>>>> entries;
};
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

std::atomic<int> &InstanceCounts::slot(const char *className)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QString name = QString::fromLatin1(className);
    for (auto &e : r.entries)
        if (e.first == name)
            return *e.second;
    r.entries.emplace_back(name, std::make_unique<std::atomic<int>>(0));
    return *r.entries.back().second;
}

int InstanceCounts::count(const QString &className)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (auto &e : r.entries)
        if (e.first == className)
            return e.second->load();
    return 0;
}

QList<QPair<QString, int>> InstanceCounts::all()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    QList<QPair<QString, int>> out;
    for (auto &e : r.entries)
        out.append({e.first, e.second->load()});
    return out;
}

} // namespace zolt
