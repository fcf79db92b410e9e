// The 48 × 48 thumbnail of a 6000 × 4000 JPEG file, made anew every time. The
// peak memory of the making is reported as peak_MB (resident set, measured
// after the picture file has been written).
#include "records/QuorMediaFuncs.h"

#include "model/GEDCOMclassesLocation.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

QString WriteLargeJpeg(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("large.jpg"));
    QImage image(6000, 4000, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            line[3 * x] = uchar(x / 24);
            line[3 * x + 1] = uchar(y / 16);
            line[3 * x + 2] = uchar((x ^ y) & 0xFF);
        }
    }
    image.save(path, "JPG", 90);
    return path;
}

// Linux keeps the peak resident size; writing 5 to clear_refs starts it anew.
void ResetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double PeakMemoryMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void BM_MakeMediumThumbnail(benchmark::State &state)
{
    QTemporaryDir dir;
    TMultimedia medium;
    medium.filename = WriteLargeJpeg(dir);
    medium.format = QStringLiteral("JPG");
    ResetPeakMemory();
    const double before = PeakMemoryMB();
    for (auto _ : state) {
        medium.thumbnail.clear();
        const QImage thumb = MakeMediumThumbnail(medium, 48, 48);
        if (thumb.isNull())
            state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(thumb.constBits());
    }
    state.counters["peak_MB"] = PeakMemoryMB();
    state.counters["peak_before_MB"] = before;
}
BENCHMARK(BM_MakeMediumThumbnail)->Unit(benchmark::kMillisecond);

} // namespace
