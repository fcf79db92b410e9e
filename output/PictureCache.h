#pragma once

#include "output/Picture.h"

#include <QString>

#include <optional>

// The process-wide picture cache: a picture file shown in many boxes, or in several
// outputs, is read and decoded once. At most 31 pictures are kept, the one stored
// longest ago leaving first. Keys keep their case, as file names do. "*" sources
// name built-in frames and are always served; "data:" sources are never stored.
namespace zolt
{

constexpr int kPictureCacheLimit = 30;

void ClearPictureCache();
bool IsPictureCached(const QString &source);
// Stores the picture (pictures share their data, so the caller's stays its own).
// An entry already held is moved to the back and keeps its picture.
void AddPictureToCache(const QString &source, const TPicture &picture);
// The cached picture, or an empty one. "*" and a name: that built-in frame, found
// without regard to case; an unknown name gives an empty picture.
TPicture GetCachedPicture(const QString &source);
int PictureCacheCount();

// Sources that gave no picture, so that a picture the metafile helper cannot
// convert costs its time once and not in every box and every load. A file source
// is tried again once its size or time changes; "data:" sources are remembered by
// a hash of their text. The reason is the error to raise again, or empty. Cleared
// with the cache; at most kFailedPictureLimit are kept, the oldest leaving first.
constexpr int kFailedPictureLimit = 256;
void RememberFailedPicture(const QString &source, const QString &reason);
// The remembered reason (possibly empty) when the source failed before.
std::optional<QString> FailedPictureReason(const QString &source);

} // namespace zolt
