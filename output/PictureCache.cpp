/*
 * Keeps two process-wide lists: decoded pictures by source, and sources that failed with the
 * reason. The prefix of a source decides its path: "*" goes to the built-in frames, "data:"
 * bypasses the picture list but may be remembered as failed, and anything else is treated as a
 * file path. Both lists are ordered by age, with the front entry leaving first. They have no lock,
 * so calls must not overlap between threads.
 */
#include "output/PictureCache.h"

#include "output/BuiltInFrames.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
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

struct FailedPicture {
    QByteArray key;
    QByteArray stamp; // size and time of a file source when it failed
    QString reason;
};

QList<FailedPicture> &failures()
{
    static QList<FailedPicture> list;
    return list;
}

QByteArray failureKey(const QString &source)
{
    // The text of a "data:" source can be very long, so the key holds only its 32-byte digest; "#"
    // sets it apart from a path.
    if (isData(source))
        return "#" + QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256);
    return source.toUtf8();
}

QByteArray fileStamp(const QString &source)
{
    if (isData(source))
        return {};
    const QFileInfo info(source);
    // A missing file has a stamp too, so its failure holds until the file appears.
    if (!info.exists())
        return "none";
    return QByteArray::number(info.size()) + ':' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

void ClearPictureCache()
{
    cache().clear();
    failures().clear();
}

void RememberFailedPicture(const QString &source, const QString &reason)
{
    if (source.isEmpty() || isBuiltIn(source))
        return;
    const QByteArray key = failureKey(source);
    auto &list = failures();
    // Dropping the former entry first keeps each key unique, which lets FailedPictureReason stop
    // at the first match.
    list.removeIf([&](const FailedPicture &f) { return f.key == key; });
    if (list.size() >= kFailedPictureLimit)
        list.removeFirst();
    list.append({key, fileStamp(source), reason});
}

std::optional<QString> FailedPictureReason(const QString &source)
{
    if (source.isEmpty() || isBuiltIn(source) || failures().isEmpty())
        return std::nullopt;
    const QByteArray key = failureKey(source);
    for (const FailedPicture &f : failures())
        if (f.key == key) {
            // The file has changed since it failed, so the caller gets no reason and can try it
            // again. "data:" sources have an empty stamp on both sides and stay failed.
            if (f.stamp != fileStamp(source))
                return std::nullopt;
            return f.reason;
        }
    return std::nullopt;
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
    // The test runs before the append: 31 entries shrink to 30 and may grow to 31 again.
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
    // Reading does not move the entry, so age counts from the last AddPictureToCache and not from
    // the last use.
    const qsizetype i = indexOf(source);
    return i >= 0 ? cache()[i].second : TPicture();
}

int PictureCacheCount()
{
    return int(cache().size());
}

} // namespace zolt
