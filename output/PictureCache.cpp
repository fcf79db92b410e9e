#include "output/PictureCache.h"

#include "output/BuiltInFrames.h"

#include <QList>
#include <QPair>

namespace zolt
{

namespace
{

QList<QPair<QString, TPicture>> &cache()
{
    static QList<QPair<QString, TPicture>> list;
    return list;
}

bool isBuiltIn(const QString &source) { return source.startsWith(QLatin1Char('*')); }
bool isData(const QString &source) { return source.startsWith(QLatin1String("data:")); }

qsizetype indexOf(const QString &source)
{
    const auto &list = cache();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].first == source)
            return i;
    return -1;
}

} // namespace

void ClearPictureCache()
{
    cache().clear();
}

bool IsPictureCached(const QString &source)
{
    if (isBuiltIn(source))
        return true;
    if (isData(source))
        return false;
    return indexOf(source) >= 0;
}

void AddPictureToCache(const QString &source, const TPicture &picture)
{
    if (isBuiltIn(source) || isData(source))
        return;
    auto &list = cache();
    if (list.size() > kPictureCacheLimit)
        list.removeFirst();
    const qsizetype i = indexOf(source);
    if (i >= 0) {
        list.append(list.takeAt(i));
        return;
    }
    if (picture.isEmpty())
        return;
    list.append({source, picture});
}

TPicture GetCachedPicture(const QString &source)
{
    if (isBuiltIn(source)) {
        const TBuiltInFrames &frames = BuiltInFrames();
        const int i = frames.IndexOf(source.mid(1, 255));
        return i >= 0 ? frames.Picture(i) : TPicture();
    }
    if (isData(source))
        return {};
    const qsizetype i = indexOf(source);
    return i >= 0 ? cache()[i].second : TPicture();
}

int PictureCacheCount()
{
    return int(cache().size());
}

} // namespace zolt
