// The media check's two workers: the existence check of 5,000 media files and
// the search of a folder tree of 20,000 files for the missing ones.
#include "records/MediaCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

// folders × perFolder empty files below dir; returns their paths.
QStringList MakeFiles(const QTemporaryDir &dir, int folders, int perFolder)
{
    QStringList paths;
    for (int f = 0; f < folders; ++f) {
        const QString folder = dir.filePath(QStringLiteral("d%1/e%2").arg(f % 10).arg(f));
        QDir().mkpath(folder);
        for (int i = 0; i < perFolder; ++i) {
            const QString path = folder + QStringLiteral("/photo_%1_%2.jpg").arg(f).arg(i);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) file.write("x");
            paths.append(path);
        }
    }
    return paths;
}

void BM_MediaCheckOf5000Files(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList paths = MakeFiles(dir, 50, 100);
    QList<TCheckThread::Item> items;
    for (int i = 0; i < paths.size(); ++i)
        items.append({i % 10 == 0 ? paths[i] + QStringLiteral(".gone") : paths[i], false});
    for (auto _ : state) {
        TCheckThread thread(items, nullptr);
        int missing = 0;
        QObject::connect(&thread, &TCheckThread::Checked, &thread,
                         [&](const QList<int> &rows, qint64) { missing = int(rows.size()); }, Qt::DirectConnection);
        thread.start();
        thread.wait();
        if (missing != 500) state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_MediaCheckOf5000Files)->Unit(benchmark::kMillisecond);

void BM_MediaScanOf20000Files(benchmark::State &state)
{
    QTemporaryDir dir;
    MakeFiles(dir, 200, 100);
    // Ten files to find, one of them never there: the whole tree is walked.
    QHash<QString, QList<int>> names;
    for (int i = 0; i < 9; ++i) names[QStringLiteral("PHOTO_%1_7.JPG").arg(i * 20)].append(i);
    names[QStringLiteral("NEVER.JPG")].append(9);
    for (auto _ : state) {
        TScanThread thread(names, {dir.path()}, {}, nullptr);
        int found = 0;
        QObject::connect(&thread, &TScanThread::Found, &thread,
                         [&](const QString &, const QList<int> &rows, qint64) { found += int(rows.size()); },
                         Qt::DirectConnection);
        thread.start();
        thread.wait();
        if (found != 9) state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_MediaScanOf20000Files)->Unit(benchmark::kMillisecond);

} // namespace
