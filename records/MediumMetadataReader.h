#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// A face region in fractions of the picture's width and height (top-left corner
// and size), clipped to the picture.
struct TRegion {
    float x = 0;
    float y = 0;
    float dx = 0;
    float dy = 0;
    QString name;
};

using TRegionList = QList<TRegion>;

// The metadata of a picture: lines "key=value" in reading order (never sorted,
// keys may repeat) and the face regions found in its XMP packet.
//
// The picture comes from other people, so one picture can make at most
// MaxLines lines and MaxTextSize characters of keys and values: reading ends
// there. Every offset and size is checked against the data in 64 bits.
class TMetadata
{
public:
    // How much of a picture file callers hand to ReadJpeg.
    static constexpr qsizetype ReadSize = 131072;
    static constexpr qsizetype MaxLines = 20000;
    static constexpr qsizetype MaxTextSize = qsizetype(8) * 1024 * 1024;

    TMetadata();
    ~TMetadata();

    void Clear();
    qsizetype Count() const { return lines.size(); }
    const QStringList &Lines() const { return lines; }
    // The key and the value of line i (split at its first "=").
    QString Names(qsizetype i) const;
    QString ValueFromIndex(qsizetype i) const;
    // The value of the first line whose key matches, ignoring case; empty when none.
    QString Values(const QString &key) const;
    const TRegionList &regions() const { return fregions; }
    // True once a cap has been reached; nothing more is added.
    bool Full() const { return full; }

    void AddString(const QString &name, const QString &value);
    void AddByte(const QString &name, quint8 value);
    void AddWord(const QString &name, quint16 value);
    void AddDWord(const QString &name, quint32 value);
    void AddInt16(const QString &name, qint16 value);
    void AddInt32(const QString &name, qint32 value);

    // Walks the segments of the start of a JPEG file. Throws std::runtime_error
    // when an XMP packet is not well-formed XML or holds a region number that is
    // no number; the lines found before stay.
    void ReadJpeg(QByteArrayView data);
    // An Exif block from its TIFF header on.
    void ReadExif(QByteArrayView block);
    // An IPTC-IIM block (record 2 datasets).
    void ReadIptc(QByteArrayView data);
    // An XMP packet as stored in its APP1 segment. Throws as ReadJpeg does.
    void ReadXmp(QByteArrayView packet);

private:
    friend struct TXmpReader;

    void AddRegion(double x, double y, double dx, double dy, const QString &name);
    void ReadPhotoshopBlocks(QByteArrayView data);

    QStringList lines;
    TRegionList fregions;
    qsizetype textsize = 0;
    bool full = false;
};
