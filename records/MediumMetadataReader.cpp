/*
 * Pulls Exif, IPTC and XMP data out of the bytes of a JPEG and keeps it as a flat list of
 * "name=value" lines. ReadJpeg walks the segments and passes the payloads on: Exif to a
 * TExifReader, XMP to ReadXmp, and resource blocks through ReadPhotoshopBlocks to ReadIptc. Exif
 * values end in AddString, which enforces limits on lines and text; once one is hit, the flag full
 * makes the loops stop and keeps what was read. Offsets and counts in an Exif block come from the
 * file, so they are checked against the block before the bytes are read.
 */
#include "records/MediumMetadataReader.h"

#include "model/CodePages.h"

#include <algorithm>
#include <unordered_map>

namespace
{

// Reads numbers from a block in its byte order; every read checks its bytes
// against the block first.
struct TBlockReader {
    // A view, not a copy: the bytes behind it must stay alive as long as the reader is used.
    QByteArrayView data;
    bool bigEndian = false;

    bool Has(qint64 offset, qint64 size) const
    {
        // Compares by subtraction, so a huge size cannot overflow a sum. With 10 bytes, offset 8
        // and size 4 fail because only 2 remain.
        return offset >= 0 && size >= 0 && offset <= data.size() && size <= data.size() - offset;
    }
    // Byte, U16 and U32 check nothing themselves; the caller asks Has first. The cast keeps bytes
    // from 0x80 up from becoming negative.
    quint8 Byte(qint64 offset) const { return quint8(data[offset]); }
    quint16 U16(qint64 offset) const
    {
        const quint16 a = Byte(offset), b = Byte(offset + 1);
        // The bytes 2A 00 are 42 in little-endian order and 10752 in big-endian order.
        return bigEndian ? quint16(a << 8 | b) : quint16(b << 8 | a);
    }
    quint32 U32(qint64 offset) const
    {
        const quint32 a = U16(offset), b = U16(offset + 2);
        return bigEndian ? (a << 16 | b) : (b << 16 | a);
    }
};

// For JPEG segments and resource blocks, which are big-endian whatever order the Exif block
// declares. The caller makes sure that two bytes are there.
quint16 BigEndian16(QByteArrayView data, qint64 offset)
{
    return quint16(quint8(data[offset]) << 8 | quint8(data[offset + 1]));
}

// How a value is turned into text. For a known tag the table decides this, not the type stored in
// the file. The two pointer forms give no line; they only tell where another directory starts.
enum class TForm : quint8 {
    Text,
    Hex,
    Ucs2,
    Byte,
    Short,
    Long,
    SignedLong,
    Rational,
    SignedRational,
    Coordinate,
    Time,
    ExifPointer,
    GpsPointer,
};

// name is null for the pointer tags, so form has to be tested before name is used.
struct TTagInfo {
    quint16 tag;
    TForm form;
    const char *name;
};

using F = TForm;

// Tags of the first directory. The rows are grouped by form, as their order does not matter for
// the lookup by number.
const TTagInfo ImageTags[] = {
    {0x000B, F::Text, "ProcessingSoftware"}, {0x010D, F::Text, "DocumentName"},
    {0x010E, F::Text, "ImageDescription"}, {0x010F, F::Text, "Make"}, {0x0110, F::Text, "Model"},
    {0x0131, F::Text, "Software"}, {0x0132, F::Text, "DateTime"}, {0x013B, F::Text, "Artist"},
    {0x013C, F::Text, "HostComputer"}, {0x8298, F::Text, "Copyright"},
    {0x9216, F::Text, "TIFFEPStandardID"}, {0xC612, F::Text, "DNGVersion"},
    {0xC614, F::Text, "UniqueCameraModel"}, {0xC615, F::Text, "LocalizedCameraModel"},
    {0xC62F, F::Text, "CameraSerialNumber"},

    {0x9C9B, F::Ucs2, "XPTitle"}, {0x9C9C, F::Ucs2, "XPComment"}, {0x9C9D, F::Ucs2, "XPAuthor"},
    {0x9C9E, F::Ucs2, "XPKeywords"}, {0x9C9F, F::Ucs2, "XPSubject"},

    {0x8649, F::Hex, "ImageResources"}, {0x8773, F::Hex, "InterColorProfile"},
    {0xC4A5, F::Hex, "PrintImageMatching"}, {0xC613, F::Hex, "DNGBackwardVersion"},
    {0xC616, F::Hex, "CFAPlaneColor"}, {0xC634, F::Hex, "DNGPrivateData"},
    {0xC65D, F::Hex, "RawDataUniqueID"}, {0xC68B, F::Hex, "OriginalRawFileName"},
    {0xC68C, F::Hex, "OriginalRawFileData"}, {0xC68F, F::Hex, "AsShotICCProfile"},
    {0xC691, F::Hex, "CurrentICCProfile"}, {0xEA1C, F::Hex, "WindowsBinaryData"},

    {0x828E, F::Byte, "CFAPattern"},

    {0x0102, F::Short, "BitsPerSample"}, {0x0103, F::Short, "Compression"},
    {0x0106, F::Short, "PhotometricInterpretation"}, {0x010A, F::Short, "FillOrder"},
    {0x0112, F::Short, "Orientation"}, {0x0115, F::Short, "SamplesPerPixel"},
    {0x011C, F::Short, "TransferFunction"}, {0x0128, F::Short, "ResolutionUnit"},
    {0x0142, F::Short, "TileWidth"}, {0x0143, F::Short, "TileLength"},
    {0x0144, F::Short, "TileOffsets"}, {0x0145, F::Short, "TileByteCounts"},
    {0x0156, F::Short, "TransferRange"}, {0x0212, F::Short, "YCbCrSubSampling"},
    {0x0213, F::Short, "YCbCrPositioning"}, {0x4746, F::Short, "Rating"},
    {0x4749, F::Short, "RatingPercent"}, {0x828D, F::Short, "CFARepeatPatternDim"},
    {0xC617, F::Short, "CFALayout"}, {0xC618, F::Short, "LinearizationTable"},
    {0xC619, F::Short, "BlackLevelRepeatDim"}, {0xC61D, F::Short, "WhiteLevel"},
    {0xC61F, F::Short, "DefaultCropOrigin"}, {0xC620, F::Short, "DefaultCropSize"},
    {0xC628, F::Short, "AsShotNeutral"}, {0xC635, F::Short, "MakerNoteSafety"},
    {0xC65A, F::Short, "CalibrationIlluminant1"}, {0xC65B, F::Short, "CalibrationIlluminant2"},
    {0xC68D, F::Short, "ActiveArea"}, {0xC68E, F::Short, "MaskedAreas"},

    {0x00FE, F::Long, "NewSubfileType"}, {0x0100, F::Long, "ImageWidth"},
    {0x0101, F::Long, "ImageLength"}, {0x0111, F::Long, "StripOffsets"},
    {0x0116, F::Long, "RowsPerStrip"}, {0x0117, F::Long, "StripByteCounts"},
    {0x014A, F::Long, "SubIFDs"}, {0x0200, F::Long, "JPEGProc"},
    {0x0201, F::Long, "SubJPEGInterchangeFormatIFDs"},
    {0x0202, F::Long, "JPEGInterchangeFormatLength"}, {0x83BB, F::Long, "IPTCNAA"},
    {0xC62D, F::Long, "BayerGreenSplit"},

    {0x011A, F::Rational, "XResolution"}, {0x011B, F::Rational, "YResolution"},
    {0x013E, F::Rational, "WhitePoint"}, {0x013F, F::Rational, "PrimaryChromaticities"},
    {0x0211, F::Rational, "YCbCrCoefficients"}, {0x0214, F::Rational, "ReferenceBlackWhite"},
    {0x828F, F::Rational, "BatteryLevel"}, {0xC61A, F::Rational, "BlackLevel"},
    {0xC61E, F::Rational, "DefaultScale"}, {0xC627, F::Rational, "AnalogBalance"},
    {0xC629, F::Rational, "AsShotWhiteXY"}, {0xC62B, F::Rational, "BaselineNoise"},
    {0xC62C, F::Rational, "BaselineSharpness"}, {0xC62E, F::Rational, "LinearResponseLimit"},
    {0xC630, F::Rational, "LensInfo"}, {0xC631, F::Rational, "ChromaBlurRadius"},
    {0xC632, F::Rational, "AntiAliasStrength"}, {0xC65C, F::Rational, "BestQualityScale"},

    {0xC61B, F::SignedRational, "BlackLevelDeltaH"}, {0xC61C, F::SignedRational, "BlackLevelDeltaV"},
    {0xC621, F::SignedRational, "ColorMatrix1"}, {0xC622, F::SignedRational, "ColorMatrix2"},
    {0xC623, F::SignedRational, "CameraCalibration1"},
    {0xC624, F::SignedRational, "CameraCalibration2"},
    {0xC625, F::SignedRational, "ReductionMatrix1"}, {0xC626, F::SignedRational, "ReductionMatrix2"},
    {0xC62A, F::SignedRational, "BaselineExposure"}, {0xC633, F::SignedRational, "ShadowScale"},
    {0xC690, F::SignedRational, "AsShotPreProfileMatrix"},
    {0xC692, F::SignedRational, "CurrentPreProfileMatrix"},

    {0x8769, F::ExifPointer, nullptr}, {0x8825, F::GpsPointer, nullptr},
};

// Some names, such as CFAPattern, also occur in ImageTags; the key prefix of the directory keeps
// the lines apart.
const TTagInfo PhotoTags[] = {
    {0x8824, F::Text, "SpectralSensitivity"}, {0x9000, F::Text, "ExifVersion"},
    {0x9003, F::Text, "DateTimeOriginal"}, {0x9004, F::Text, "DateTimeDigitized"},
    {0x9286, F::Text, "UserComment"}, {0x9290, F::Text, "SubSecTime"},
    {0x9291, F::Text, "SubSecTimeOriginal"}, {0x9292, F::Text, "SubSecTimeDigitized"},
    {0xA004, F::Text, "RelatedSoundFile"}, {0xA420, F::Text, "ImageUniqueID"},

    {0x8828, F::Hex, "OECF"}, {0x9101, F::Hex, "ComponentsConfiguration"},
    {0x927C, F::Hex, "MakerNote"}, {0xA000, F::Hex, "FlashpixVersion"},
    {0xA20C, F::Hex, "SpatialFrequencyResponse"}, {0xA300, F::Hex, "FileSource"},
    {0xA301, F::Hex, "SceneType"}, {0xA302, F::Hex, "CFAPattern"},
    {0xA40B, F::Hex, "DeviceSettingDescription"}, {0xEA1C, F::Hex, "WindowsBinaryData"},

    {0x8822, F::Short, "ExposureProgram"}, {0x8827, F::Short, "ISOSpeedRatings"},
    {0x9207, F::Short, "MeteringMode"}, {0x9208, F::Short, "LightSource"},
    {0x9209, F::Short, "Flash"}, {0x9214, F::Short, "SubjectArea"},
    {0xA001, F::Short, "ColorSpace"}, {0xA005, F::Short, "InteroperabilityTag"},
    {0xA210, F::Short, "FocalPlaneResolutionUnit"}, {0xA214, F::Short, "SubjectLocation"},
    {0xA217, F::Short, "SensingMethod"}, {0xA401, F::Short, "CustomRendered"},
    {0xA402, F::Short, "ExposureMode"}, {0xA403, F::Short, "WhiteBalance"},
    {0xA405, F::Short, "FocalLengthIn35mmFilm"}, {0xA406, F::Short, "SceneCaptureType"},
    {0xA407, F::Short, "GainControl"}, {0xA408, F::Short, "Contrast"},
    {0xA409, F::Short, "Saturation"}, {0xA40A, F::Short, "Sharpness"},
    {0xA40C, F::Short, "SubjectDistanceRange"},

    {0xA002, F::Long, "PixelXDimension"}, {0xA003, F::Long, "PixelYDimension"},

    {0x829A, F::Rational, "ExposureTime"}, {0x829D, F::Rational, "FNumber"},
    {0x9102, F::Rational, "CompressedBitsPerPixel"}, {0x9202, F::Rational, "ApertureValue"},
    {0x9205, F::Rational, "MaxApertureValue"}, {0x9206, F::Rational, "SubjectDistance"},
    {0x920A, F::Rational, "FocalLength"}, {0xA20B, F::Rational, "FlashEnergy"},
    {0xA20E, F::Rational, "FocalPlaneXResolution"}, {0xA20F, F::Rational, "FocalPlaneYResolution"},
    {0xA215, F::Rational, "ExposureIndex"}, {0xA404, F::Rational, "DigitalZoomRatio"},

    {0x9201, F::SignedRational, "ShutterSpeedValue"}, {0x9203, F::SignedRational, "BrightnessValue"},
    {0x9204, F::SignedRational, "ExposureBiasValue"},
};

// Tag numbers have a meaning only within their directory: 0x000B is GPSDOP here and
// ProcessingSoftware in ImageTags. That is why each directory has a table of its own.
const TTagInfo GpsTags[] = {
    {0x0001, F::Text, "GPSLatitudeRef"}, {0x0003, F::Text, "GPSLongitudeRef"},
    {0x0008, F::Text, "GPSSatellites"}, {0x0009, F::Text, "GPSStatus"},
    {0x000A, F::Text, "GPSMeasureMode"}, {0x000C, F::Text, "GPSSpeedRef"},
    {0x000E, F::Text, "GPSTrackRef"}, {0x0010, F::Text, "GPSImgDirectionRef"},
    {0x0012, F::Text, "GPSMapDatum"}, {0x0013, F::Text, "GPSDestLatitudeRef"},
    {0x0015, F::Text, "GPSDestLongitudeRef"}, {0x0017, F::Text, "GPSDestBearingRef"},
    {0x0019, F::Text, "GPSDestDistanceRef"}, {0x001D, F::Text, "GPSDateStamp"},

    {0x0000, F::Hex, "GPSVersionID"}, {0x001B, F::Hex, "GPSProcessingMethod"},
    {0x001C, F::Hex, "GPSAreaInformation"},

    {0x0005, F::Byte, "GPSAltitudeRef"},
    {0x001E, F::Short, "GPSDifferential"},

    {0x0006, F::Rational, "GPSAltitude"}, {0x000B, F::Rational, "GPSDOP"},
    {0x000D, F::Rational, "GPSSpeed"}, {0x000F, F::Rational, "GPSTrack"},
    {0x0011, F::Rational, "GPSImgDirection"}, {0x0014, F::Rational, "GPSDestLatitude"},
    {0x0016, F::Rational, "GPSDestLongitude"}, {0x0018, F::Rational, "GPSDestBearing"},
    {0x001A, F::Rational, "GPSDestDistance"},

    {0x0002, F::Coordinate, "GPSLatitude"}, {0x0004, F::Coordinate, "GPSLongitude"},
    {0x0007, F::Time, "GPSTimeStamp"},
};

// One directory's tags, looked up by number.
class TTagTable
{
public:
    template <std::size_t N> explicit TTagTable(const TTagInfo (&tags)[N])
    {
        // The map points into the arrays, which live as long as the program. Should a number be
        // listed twice, emplace keeps the first row.
        for (const TTagInfo &t : tags)
            map.emplace(t.tag, &t);
    }
    const TTagInfo *Find(quint16 tag) const
    {
        const auto it = map.find(tag);
        return it == map.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<quint16, const TTagInfo *> map;
};

// Selects the tag table and the key prefix in ReadDirectory, and tells ReadEntry whether pointers
// to other directories are accepted.
enum class TDirectory { Image, Photo, GPS };

// Size of one value of an Exif type. Types outside 1..12 are taken byte-wise,
// so their count decides whether they lie inline.
int TypeSize(quint16 type)
{
    // Used only to find out where the values lie: three values of type 3 take 6 bytes, more than
    // the 4 an entry can hold, so the entry has an offset instead.
    switch (type) {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 1;
    }
}

// Bytes one value of a form takes (text, hex and UCS-2 count bytes).
int FormSize(TForm form)
{
    // The step from value to value in WriteValue. It follows the form, while TypeSize follows the
    // type in the file, and the two may differ for a known tag.
    switch (form) {
    case F::Short:
        return 2;
    case F::Long:
    case F::SignedLong:
        return 4;
    case F::Rational:
    case F::SignedRational:
        return 8;
    default:
        return 1;
    }
}

QString RationalText(double value)
{
    // 15 significant digits survive a double, and this format drops trailing zeros: 72/1 gives
    // "72", 1/2 gives "0.5". The separator is a point in every locale, so the text can be parsed
    // back.
    return QString::number(value, 'g', 15);
}

QString TwoDigits(quint32 value)
{
    // 7 becomes "07"; a number with more than two digits is left whole.
    return QString::number(value).rightJustified(2, u'0');
}

class TExifReader
{
public:
    TExifReader(TMetadata &meta, QByteArrayView block) : meta(meta) { r.data = block; }

    void Read()
    {
        // The header takes 8 bytes: the byte order mark, the number 42 and the offset of the first
        // directory.
        if (!r.Has(0, 8))
            return;
        if (r.data[0] == 'M' && r.data[1] == 'M')
            r.bigEndian = true;
        else if (r.data[0] == 'I' && r.data[1] == 'I')
            r.bigEndian = false;
        else
            return;
        // Read in the order just chosen, so a mark that does not fit the data is noticed here.
        if (r.U16(2) != 42)
            return;
        // Reading the first directory fills exifOffset and gpsOffset on the way, so it must come
        // before the other two. Each directory is read at most once, and an offset that leads back
        // to an earlier one cannot cause a loop.
        ReadDirectory(r.U32(4), TDirectory::Image);
        // The directory after IFD0 holds the thumbnail and is not followed.
        if (exifOffset > 0)
            ReadDirectory(exifOffset, TDirectory::Photo);
        if (gpsOffset > 0)
            ReadDirectory(gpsOffset, TDirectory::GPS);
    }

private:
    void ReadDirectory(qint64 offset, TDirectory dir)
    {
        // Built at the first call and shared by all later readers.
        static const TTagTable imageTable(ImageTags), photoTable(PhotoTags), gpsTable(GpsTags);
        const TTagTable &table = dir == TDirectory::Image ? imageTable
                                 : dir == TDirectory::Photo ? photoTable
                                                            : gpsTable;
        const QString prefix = dir == TDirectory::Image   ? QStringLiteral("Exif.Image.")
                               : dir == TDirectory::Photo ? QStringLiteral("Exif.Photo.")
                                                          : QStringLiteral("Exif.GPSInfo.");
        if (!r.Has(offset, 2))
            return;
        // The count is followed by entries of 12 bytes each: for a directory at 8 they start at
        // 10, 22, 34 and so on. The first entry that fails ends the directory, and the lines added
        // before it stay.
        const int entries = r.U16(offset);
        for (int i = 0; i < entries && !meta.Full(); ++i) {
            const qint64 entry = offset + 2 + qint64(i) * 12;
            if (!r.Has(entry, 12) || !ReadEntry(entry, table, prefix, dir))
                return;
        }
    }

    // False when the entry's values lie outside the block.
    bool ReadEntry(qint64 entry, const TTagTable &table, const QString &prefix, TDirectory dir)
    {
        // An entry holds the tag (2 bytes), the type (2), the count (4) and a last field of 4
        // bytes with the values or their offset.
        const quint16 tag = r.U16(entry);
        const quint16 type = r.U16(entry + 2);
        const quint32 count = r.U32(entry + 4);
        // Computed in 64 bits, since a 32-bit count times 8 would not fit in 32.
        const qint64 total = qint64(TypeSize(type)) * count;
        // Up to 4 bytes lie in the entry itself. A single value of type 3 is read at entry + 8;
        // one of type 5 takes 8 bytes and is read at the offset stored there, counted from the
        // start of the block.
        const qint64 pos = total > 4 ? qint64(r.U32(entry + 8)) : entry + 8;

        const TTagInfo *info = table.Find(tag);
        TForm form;
        QString key;
        if (info) {
            form = info->form;
            if (form == F::ExifPointer || form == F::GpsPointer) {
                // Pointers count only in the first directory. Returning false ends that directory,
                // so the entries after a bad pointer are not read.
                if (dir != TDirectory::Image || !r.Has(pos, 4))
                    return false;
                (form == F::ExifPointer ? exifOffset : gpsOffset) = r.U32(pos);
                return true;
            }
            key = prefix + QLatin1String(info->name);
        } else {
            // An unknown tag gets its decimal number as name and its form from the type: tag 40000
            // of type 3 becomes "Exif.Image.Code(40000)", and of type 12
            // "Exif.Image.Code(40000,TYPE12)".
            key = prefix + QStringLiteral("Code(") + QString::number(tag);
            switch (type) {
            case 1:
            case 7:
                form = F::Hex;
                break;
            case 2:
                form = F::Text;
                break;
            case 3:
                form = F::Short;
                break;
            case 4:
                form = F::Long;
                break;
            case 5:
                form = F::Rational;
                break;
            case 9:
                form = F::SignedLong;
                break;
            case 10:
                form = F::SignedRational;
                break;
            default:
                form = F::Hex;
                key += QStringLiteral(",TYPE") + QString::number(type);
                break;
            }
            key += u')';
        }
        return WriteValue(key, form, pos, count);
    }

    bool WriteValue(const QString &key, TForm form, qint64 pos, quint32 count)
    {
        switch (form) {
        case F::Text:
        case F::Hex:
        case F::Ucs2:
            // For these three forms count is taken as a number of bytes, and all of them make one
            // line.
            if (!r.Has(pos, count))
                return false;
            meta.AddString(key, ByteText(form, r.data.sliced(pos, count)));
            return true;
        case F::Coordinate:
        case F::Time: {
            // At most three fractions of 8 bytes are used. Those that are missing stay 0/1, so
            // degrees and minutes alone are enough.
            const quint32 parts = std::min<quint32>(count, 3);
            if (!r.Has(pos, qint64(parts) * 8))
                return false;
            quint32 num[3] = {0, 0, 0}, den[3] = {1, 1, 1};
            for (quint32 k = 0; k < parts; ++k) {
                num[k] = r.U32(pos + k * 8);
                den[k] = r.U32(pos + k * 8 + 4);
                // A zero denominator counts as 1; the whole-number division for the time would
                // otherwise divide by zero.
                if (den[k] == 0)
                    den[k] = 1;
            }
            // 50/1, 44/1 and 15/1 give 50 + 44/60 + 15/3600 = 50.7375. The value has no sign, as
            // the hemisphere is a tag of its own. A time is divided in whole numbers, so 1234/100
            // seconds become "12".
            if (form == F::Coordinate)
                meta.AddString(key, RationalText(double(num[0]) / den[0] + double(num[1]) / den[1] / 60
                                                 + double(num[2]) / den[2] / 3600));
            else
                meta.AddString(key, TwoDigits(num[0] / den[0]) + u':' + TwoDigits(num[1] / den[1]) + u':'
                                        + TwoDigits(num[2] / den[2]));
            return true;
        }
        default:
            break;
        }
        const int size = FormSize(form);
        // Checks the whole array once, so the reads in the loop need no check. A count of 0 passes
        // and adds no line.
        if (!r.Has(pos, qint64(size) * count))
            return false;
        for (quint32 k = 0; k < count && !meta.Full(); ++k) {
            // A single value keeps the plain key, so Values finds it by name. Three values of
            // BitsPerSample become "BitsPerSample[1]" to "BitsPerSample[3]".
            const QString name = count == 1 ? key : key + u'[' + QString::number(k + 1) + u']';
            const qint64 at = pos + qint64(k) * size;
            switch (form) {
            case F::Byte:
                meta.AddByte(name, r.Byte(at));
                break;
            case F::Short:
                meta.AddWord(name, r.U16(at));
                break;
            case F::Long:
                meta.AddDWord(name, r.U32(at));
                break;
            case F::SignedLong:
                // The same 32 bits read as signed: 0xFFFFFFFF gives -1.
                meta.AddInt32(name, qint32(r.U32(at)));
                break;
            case F::Rational: {
                const quint32 den = r.U32(at + 4);
                // The division is done in double to keep the fraction; with a zero denominator the
                // numerator itself is the value.
                meta.AddString(name, RationalText(double(r.U32(at)) / (den == 0 ? 1 : den)));
                break;
            }
            case F::SignedRational: {
                // Both halves are made signed before the division, otherwise -1/3 would turn into
                // a large positive number.
                const qint32 den = qint32(r.U32(at + 4));
                meta.AddString(name, RationalText(double(qint32(r.U32(at))) / (den == 0 ? 1 : den)));
                break;
            }
            default:
                break;
            }
        }
        return true;
    }

    QString ByteText(TForm form, QByteArrayView bytes) const
    {
        if (form == F::Text)
            return DecodeCodePage(TCodePage::Windows1252, bytes.toByteArray());
        if (form == F::Ucs2) {
            // Two bytes make one character, low byte first whatever the byte order of the block.
            // An odd byte at the end is dropped.
            QString text(bytes.size() / 2, Qt::Uninitialized);
            for (qsizetype k = 0; k < text.size(); ++k)
                text[k] = QChar(quint16(quint8(bytes[2 * k]) | quint8(bytes[2 * k + 1]) << 8));
            // Removes one closing NUL; further ones stay in the text.
            if (text.endsWith(QChar(0)))
                text.chop(1);
            return text;
        }
        static const char digits[] = "0123456789ABCDEF";
        // Each byte takes three characters, two digits and a blank, so 01 FF gives "01 FF " with a
        // blank at the end.
        QString text(bytes.size() * 3, Qt::Uninitialized);
        for (qsizetype k = 0; k < bytes.size(); ++k) {
            const quint8 b = quint8(bytes[k]);
            text[3 * k] = QLatin1Char(digits[b >> 4]);
            text[3 * k + 1] = QLatin1Char(digits[b & 15]);
            text[3 * k + 2] = u' ';
        }
        return text;
    }

    TMetadata &meta;
    TBlockReader r;
    // 0 means that no pointer was found. It cannot be a real directory, because the header lies
    // there.
    quint32 exifOffset = 0;
    quint32 gpsOffset = 0;
};

// The identifier that opens an XMP packet's APP1 segment, with its zero byte.
constexpr char XmpSignature[] = "http://ns.adobe.com/xap/1.0/";
// 13 characters and the closing NUL make the 14 bytes that ReadJpeg compares and then skips.
constexpr char PhotoshopSignature[] = "Photoshop 3.0";

} // namespace

TMetadata::TMetadata() = default;
TMetadata::~TMetadata() = default;

// Has to reset full and textsize along with the lines, or a reused object would go on refusing new
// ones. ReadJpeg does not call it and adds to what is there.
void TMetadata::Clear()
{
    lines.clear();
    fregions.clear();
    textsize = 0;
    full = false;
}

QString TMetadata::Names(qsizetype i) const
{
    const QString &line = lines.at(i);
    // Name and value are split at the first equals sign, here and in ValueFromIndex: "a=b=c" is
    // the name "a" with the value "b=c". A name must therefore not contain one.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

QString TMetadata::ValueFromIndex(qsizetype i) const
{
    const QString &line = lines.at(i);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Searches from the start and returns the first match, ignoring case. The result is empty both for
// an unknown key and for a key with an empty value.
QString TMetadata::Values(const QString &key) const
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // Comparing lengths first rules out keys that merely begin alike, and also lines without
        // an equals sign, where eq is -1.
        if (eq == key.size() && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void TMetadata::AddString(const QString &name, const QString &value)
{
    if (full)
        return;
    const qsizetype size = name.size() + 1 + value.size();
    // The room left is found by subtraction, so the sum of the sizes cannot overflow. The first
    // line that does not fit closes the list for good, even if a shorter one later would fit; only
    // Clear opens it again.
    if (lines.size() >= MaxLines || size > MaxTextSize - textsize) {
        full = true;
        return;
    }
    textsize += size;
    lines.append(name + u'=' + value);
}

void TMetadata::AddByte(const QString &name, quint8 value)
{
    // The byte is promoted to int, so 65 is written as "65" and not as a letter. The other number
    // methods write decimal text in the same way, and the limits of AddString hold for them too.
    AddString(name, QString::number(value));
}

void TMetadata::AddWord(const QString &name, quint16 value)
{
    AddString(name, QString::number(value));
}

void TMetadata::AddDWord(const QString &name, quint32 value)
{
    AddString(name, QString::number(value));
}

void TMetadata::AddInt16(const QString &name, qint16 value)
{
    AddString(name, QString::number(value));
}

void TMetadata::AddInt32(const QString &name, qint32 value)
{
    AddString(name, QString::number(value));
}

void TMetadata::ReadExif(QByteArrayView block)
{
    // The block has to begin at the byte order mark, because the offsets inside count from there.
    TExifReader(*this, block).Read();
}

void TMetadata::ReadJpeg(QByteArrayView data)
{
    // Without the bytes FF D8 that open a JPEG nothing is read and no error is raised.
    if (data.size() < 2 || quint8(data[0]) != 0xFF || quint8(data[1]) != 0xD8)
        return;
    // Every segment is stepped over by its length, also past the start of the
    // scan: the walk ends only with the data.
    qint64 p = 2;
    // Marker and length take four bytes, and p + 3 is the last of them.
    while (p + 3 < data.size() && !full) {
        const quint8 code = quint8(data[p + 1]);
        // The length counts its own two bytes but not the marker. At p = 2 a length of 16 means 14
        // bytes of payload from 6 on and the next segment at 20.
        const qint64 length = BigEndian16(data, p + 2);
        if (quint8(data[p]) == 0xFF && (code == 0xE1 || code == 0xED)) {
            const qint64 start = p + 4;
            // A length below 2 gives an empty payload, and a segment cut off by the end of the
            // data gives what is there. The loop condition guarantees that start is not past the
            // end.
            const QByteArrayView payload = data.sliced(start, std::clamp<qint64>(length - 2, 0, data.size() - start));
            if (code == 0xE1) {
                // "Exif" is followed by two zero bytes, hence the 6 that are skipped; a shorter
                // payload is skipped whole. XMP uses the same marker code, so the opening text
                // decides: 28 characters are compared, and the zero byte after them is skipped as
                // well.
                if (payload.startsWith("Exif"))
                    ReadExif(payload.sliced(std::min<qsizetype>(6, payload.size())));
                else if (payload.size() >= 29 && payload.startsWith(QByteArrayView(XmpSignature, 28)))
                    ReadXmp(payload.sliced(29));
            } else if (payload.startsWith(QByteArrayView(PhotoshopSignature, 14))) {
                ReadPhotoshopBlocks(payload.sliced(14));
            }
        }
        // Moves on by at least 2 even if the length is 0, so the walk comes to an end.
        p += length + 2;
    }
}

// Resource blocks: "8BIM", the id, the name as a Pascal string padded to an even
// length, a 32-bit size and the data, also padded to an even length.
void TMetadata::ReadPhotoshopBlocks(QByteArrayView data)
{
    qint64 pos = 0;
    // 12 bytes are the smallest block: the mark (4), the id (2), an empty name with its padding
    // (2) and the size (4).
    while (data.size() - pos >= 12 && !full) {
        if (!data.sliced(pos).startsWith("8BIM"))
            return;
        const quint16 id = BigEndian16(data, pos + 4);
        const qint64 nameLength = quint8(data[pos + 6]);
        // The length byte and the name together are rounded up to an even number: a name of 0
        // characters takes 2 bytes, one of 3 takes 4 and one of 4 takes 6.
        const qint64 sizeAt = pos + 6 + ((nameLength + 2) & ~qint64(1));
        if (sizeAt + 4 > data.size())
            return;
        // Widened before the shift, so a size with its top bit set stays positive.
        const qint64 size = qint64(BigEndian16(data, sizeAt)) << 16 | BigEndian16(data, sizeAt + 2);
        const qint64 start = sizeAt + 4;
        // A block cut off by the end of the data gives what remains.
        const qint64 available = std::min(size, qint64(data.size()) - start);
        // Only the block with this id carries IPTC data; the others are stepped over.
        if (id == 0x0404)
            ReadIptc(data.sliced(start, available));
        // An odd size is followed by a padding byte: 5 bytes of data take 6. For a block that was
        // cut off pos lands past the end, the remainder turns negative and the loop stops.
        pos = start + size + (size & 1);
    }
}
