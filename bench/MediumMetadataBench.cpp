// Reading the metadata of the first 128 KiB of a camera-like JPEG: Exif with a
// maker note and GPS, an XMP packet with face regions, IPTC, then picture data
// that the segment walk steps through as well.
#include "records/MediumMetadataReader.h"

#include "tests/records/PictureBuilder.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace zolt::test;

namespace
{

QByteArray CameraPictureStart()
{
    QList<TExifEntry> image = {ExifText(0x010F, QByteArray("Canon\0", 6)), ExifText(0x0110, "Canon EOS 5D\0"),
                               ExifNumbers(0x011A, 5, {72, 1}), ExifNumbers(0x011B, 5, {72, 1}),
                               ExifNumbers(0x0128, 3, {2}), ExifText(0x0132, "2020:05:01 12:00:00\0"),
                               ExifNumbers(0x0213, 3, {2})};
    QList<TExifEntry> photo = {ExifNumbers(0x829A, 5, {1, 200}), ExifNumbers(0x829D, 5, {56, 10}),
                               ExifNumbers(0x8822, 3, {2}), ExifNumbers(0x8827, 3, {400}),
                               ExifText(0x9003, "2020:05:01 12:00:00\0"), ExifText(0x9004, "2020:05:01 12:00:00\0"),
                               ExifNumbers(0x9204, 10, {-1, 3}), ExifNumbers(0x920A, 5, {50, 1}),
                               ExifText(0x927C, QByteArray(30000, '\x5A'), 7), ExifNumbers(0xA002, 4, {6000}),
                               ExifNumbers(0xA003, 4, {4000})};
    QList<TExifEntry> gps = {ExifText(0x0001, QByteArray("N\0", 2)), ExifNumbers(0x0002, 5, {48, 1, 30, 1, 36, 1}),
                             ExifText(0x0003, QByteArray("E\0", 2)), ExifNumbers(0x0004, 5, {11, 1, 34, 1, 12, 1}),
                             ExifNumbers(0x0007, 5, {14, 1, 5, 1, 3050, 100})};
    const QByteArray xmp = SampleXmpIptcJpeg();
    QByteArray start = MakeJpeg({ExifSegment(TExifBuilder(false).Build(image, photo, gps))}, 800, 600);
    // The XMP and IPTC segments of the sample, placed after the Exif segment.
    const qsizetype exifEnd = 2 + 2 + ((quint8(start[4]) << 8) | quint8(start[5]));
    const qsizetype sampleExifEnd = 2 + 2 + ((quint8(xmp[4]) << 8) | quint8(xmp[5]));
    qsizetype p = sampleExifEnd, segmentsEnd = sampleExifEnd;
    while (p + 4 <= xmp.size() && quint8(xmp[p]) == 0xFF && (quint8(xmp[p + 1]) == 0xE1 || quint8(xmp[p + 1]) == 0xED)) {
        p += 2 + ((quint8(xmp[p + 2]) << 8) | quint8(xmp[p + 3]));
        segmentsEnd = p;
    }
    start.insert(exifEnd, xmp.mid(sampleExifEnd, segmentsEnd - sampleExifEnd));
    // Noise instead of picture data when the picture came out small.
    QRandomGenerator rng(7);
    while (start.size() < TMetadata::ReadSize)
        start.append(char(rng.generate() & 0xFF));
    return start.left(TMetadata::ReadSize);
}

void BM_ReadJpeg(benchmark::State &state)
{
    const QByteArray data = CameraPictureStart();
    qsizetype lines = 0;
    for (auto _ : state) {
        TMetadata meta;
        meta.ReadJpeg(data);
        lines = meta.Count();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMicrosecond);

} // namespace
