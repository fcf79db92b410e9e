#pragma once

#include <QImage>
#include <QString>

class TMultimedia;

// Kinds of media; a media list shows the icon of its kind at the same index.
enum TMediaKind : int {
    mkPicture = 0,
    mkSound = 1,
    mkOther = 2,
    mkVideo = 3,
    mkLink = 4,
};

// The kind of an extension (with or without its dot) or of a medium's format.
// Pictures are the explicit names and every format the image reader can read.
int GetMediaKind(const QString &ext);

// The file of a medium: an absolute name as it is, a relative one (with or
// without folders) resolved against the open GEDCOM file's folder. Folders may
// be separated by "/" or "\"; the result uses "/".
QString MediumFullFileName(const TMultimedia &medium);

// The medium's thumbnail of width × height (24 bits), null for a link, for a file
// that is no regular file or does not decode as a picture within the decoding
// limit. The first thumbnail made is cached in the medium (bottom-up rows of
// blue, green, red, padded to 4 bytes) and served from there afterwards.
QImage MakeMediumThumbnail(TMultimedia &medium, int width, int height);

// The thumbnail of a picture already decoded: fitted into four times the size,
// centred on white, then every 4 × 4 block averaged.
QImage MakeThumbnailFromPicture(const QImage &picture, int width, int height);
