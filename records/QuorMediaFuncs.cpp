/*
 * Sorts media by file extension, turns stored file names into full paths and makes thumbnails.
 * MakeMediumThumbnail answers from the bytes cached in the medium when their count fits the wanted
 * size; otherwise it resolves the path, decodes the picture, has MakeThumbnailFromPicture shrink
 * it and stores the result as the new cache. FittedRect serves both decoding and drawing, so that
 * a picture can be decoded at the size it is drawn. ToDib and FromDib must stay exact inverses and
 * share DibStride, or cached thumbnails come back garbled.
 */
#include "records/QuorMediaFuncs.h"

#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSet>

#include <cmath>

namespace
{

// Decoded pictures larger than this give no thumbnail.
constexpr int ThumbnailDecodeLimitMB = 128;

// Changes only a to z, so the length stays the same and neither the locale nor other letters
// affect the comparison.
QString UpperAscii(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return upper;
}

const QSet<QString> &RegisteredPictureFormats()
{
    // Built at the first call and kept for the rest of the run. Qt reports the formats in lower
    // case, so they are raised to match the extensions looked up.
    static const QSet<QString> formats = [] {
        QSet<QString> set;
        for (const QByteArray &f : QImageReader::supportedImageFormats())
            set.insert(UpperAscii(QString::fromLatin1(f)));
        return set;
    }();
    return formats;
}

// Where a picture of pw × ph lies inside W × H: fitted, centred, rounded.
QRect FittedRect(int W, int H, int pw, int ph)
{
    int left = 0, top = 0, right = W, bottom = H;
    if (pw > 0 && ph > 0) {
        // The picture is relatively wider than the box, so it fills the width. A 200 × 100 picture
        // in 400 × 400 is drawn 400 / 200 * 100 = 200 high, from top 100 to bottom 300.
        if (double(W) / H < double(pw) / ph) {
            const double drawn = double(W) / pw * ph;
            const double y = (H - drawn) / 2;
            top = int(std::nearbyint(y));
            bottom = int(std::nearbyint(y + drawn));
        } else {
            const double drawn = double(H) / ph * pw;
            const double x = (W - drawn) / 2;
            left = int(std::nearbyint(x));
            right = int(std::nearbyint(x + drawn));
        }
    }
    // This QRect constructor takes the last pixel inside, hence the - 1. A very thin picture can
    // round to nothing: 10000 × 1 in 400 × 400 is 0.04 high, top and bottom both become 200, and
    // the callers must check isEmpty.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

qsizetype DibStride(int width)
{
    // Rows of 3 bytes per pixel are padded to a multiple of 4: width 5 needs 15 bytes and takes
    // 16.
    return (qsizetype(width) * 3 + 3) & ~qsizetype(3);
}

// Expects Format_RGB888. The bottom row is stored first, with blue before green and red, and the
// padding bytes stay zero.
QByteArray ToDib(const QImage &image)
{
    const qsizetype stride = DibStride(image.width());
    QByteArray dib(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        const uchar *src = image.constScanLine(y);
        char *dst = dib.data() + stride * (image.height() - 1 - y);
        for (int x = 0; x < image.width(); ++x) {
            dst[3 * x] = char(src[3 * x + 2]);
            dst[3 * x + 1] = char(src[3 * x + 1]);
            dst[3 * x + 2] = char(src[3 * x]);
        }
    }
    return dib;
}

// Doesn't check the size itself: the caller must make sure that dib holds DibStride(width) *
// height bytes.
QImage FromDib(const QByteArray &dib, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    const qsizetype stride = DibStride(width);
    for (int y = 0; y < height; ++y) {
        const char *src = dib.constData() + stride * (height - 1 - y);
        uchar *dst = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = uchar(src[3 * x + 2]);
            dst[3 * x + 1] = uchar(src[3 * x + 1]);
            dst[3 * x + 2] = uchar(src[3 * x]);
        }
    }
    return image;
}

} // namespace

int GetMediaKind(const QString &ext)
{
    QString e = UpperAscii(ext);
    if (e.startsWith(u'.'))
        e.remove(0, 1);
    if (e.isEmpty())
        return mkOther;
    // These count as pictures whatever image plugins are installed; other extensions, such as PNG,
    // depend on what Qt can read here.
    if (e == u"BMP" || e == u"EMF" || e == u"WMF" || e == u"JPEG")
        return mkPicture;
    if (e == u"WAV" || e == u"MP3")
        return mkSound;
    if (e == u"AVI" || e == u"WMV")
        return mkVideo;
    if (e == u"URL")
        return mkLink;
    return RegisteredPictureFormats().contains(e) ? mkPicture : mkOther;
}

QString MediumFullFileName(const TMultimedia &medium)
{
    QString name = medium.filename;
    name.replace(u'\\', u'/');
    // A drive letter ("C:/...") names a place on another system: kept as it is, so
    // that it is reported missing and the media check can find the file by name.
    const bool drive = name.size() >= 2 && name[1] == u':' && name[0].isLetter();
    if (name.isEmpty() || drive || QDir::isAbsolutePath(name))
        return name;
    // A relative name is taken from the folder of the tree's file: "pics\x.jpg" beside
    // "/data/tree.ged" becomes "/data/pics/x.jpg". Without a saved tree there is no such folder,
    // and the name stays relative.
    const TFamTree *tree = CurrentTree();
    if (!tree || tree->GEDfilename.isEmpty() || tree->GEDfilename == u"\\unnamed")
        return name;
    return QDir::cleanPath(QFileInfo(tree->GEDfilename).absoluteDir().filePath(name));
}

QImage MakeThumbnailFromPicture(const QImage &picture, int width, int height)
{
    if (width <= 0 || height <= 0 || picture.isNull())
        return QImage();
    // Drawn four times as large in both directions; each pixel of the result is then the average
    // of a 4 × 4 block.
    const int W = 4 * width, H = std::max(1, 4 * height);
    const QRect fitted = FittedRect(W, H, picture.width(), picture.height());

    // The loop below reads whole QRgb values, which needs a 32-bit format. The white fill gives
    // the margins and shows through transparent parts.
    QImage large(W, H, QImage::Format_RGB32);
    large.fill(Qt::white);
    if (!fitted.isEmpty()) {
        const QImage drawn = picture.size() == fitted.size()
                                 ? picture
                                 : picture.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&large);
        painter.drawImage(fitted.topLeft(), drawn);
    }

    QImage result(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar *out = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 4; ++dy) {
                const QRgb *row = reinterpret_cast<const QRgb *>(large.constScanLine(4 * y + dy)) + 4 * x;
                for (int dx = 0; dx < 4; ++dx) {
                    r += qRed(row[dx]);
                    g += qGreen(row[dx]);
                    b += qBlue(row[dx]);
                }
            }
            // Sixteen samples of at most 255 add up to 4080, and 4080 / 16 is 255, so the value
            // always fits a byte.
            out[3 * x] = uchar(r / 16);
            out[3 * x + 1] = uchar(g / 16);
            out[3 * x + 2] = uchar(b / 16);
        }
    }
    return result;
}

QImage MakeMediumThumbnail(TMultimedia &medium, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    // A cache made for another size is not used.
    if (!medium.thumbnail.isEmpty() && medium.thumbnail.size() == DibStride(width) * height)
        return FromDib(medium.thumbnail, width, height);
    const QString format = UpperAscii(medium.format);
    if (format == u"URL")
        return QImage();
    // Metafiles wait for their own reader; until then the kind icon stands in.
    if (format == u"EMF" || format == u"WMF")
        return QImage();

    // Only regular files: a pipe or a device would block or never end.
    const QString path = MediumFullFileName(medium);
    if (!QFileInfo(path).isFile())
        return QImage();
    QImageReader reader(path);
    reader.setAllocationLimit(ThumbnailDecodeLimitMB);
    const QSize size = reader.size();
    // Must happen before read. If the format can't scale while decoding, the picture is read in
    // full and MakeThumbnailFromPicture scales it.
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // Decoding at the drawn size saves most of the work for large pictures.
        const QRect fitted = FittedRect(4 * width, std::max(1, 4 * height), size.width(), size.height());
        if (!fitted.isEmpty())
            reader.setScaledSize(fitted.size());
    }
    // A file that can't be decoded, or exceeds the allocation limit, gives a null image. The cache
    // is left as it was, so the next call tries again.
    const QImage picture = reader.read();
    if (picture.isNull())
        return QImage();
    QImage thumbnail = MakeThumbnailFromPicture(picture, width, height);
    medium.thumbnail = ToDib(thumbnail);
    return thumbnail;
}
