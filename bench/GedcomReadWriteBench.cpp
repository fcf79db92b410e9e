// Reading a whole GEDCOM file into a new tree, and writing that tree back in UTF-8.
// The large file is named by ZOLT_BENCH_GEDCOM (python3 ../shared/tools/gen-gedcom.py
// 100000 /tmp/syn100k.ged); without it that case is skipped. The reads also take files
// of 10,000 and 1,000,000 persons (ZOLT_BENCH_GEDCOM10K, ZOLT_BENCH_GEDCOM1M), and each
// size shaped like the exports of other programs (gen-gedcom.py --real:
// ZOLT_BENCH_GEDCOM_REAL, ZOLT_BENCH_GEDCOM10K_REAL, ZOLT_BENCH_GEDCOM1M_REAL); a case
// whose file is not named is skipped. Queen.ged comes from the shared samples. Run each
// case in a process of its own (--benchmark_filter) to read its peak resident memory.
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iterator>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace
{

// CPU time of the calling thread in milliseconds: on a busy machine the work on the
// thread that builds the records, which bounds the wall time on idle cores.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Page faults the calling thread has taken: a fresh page is cleared on its first touch.
double threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kB on Linux
}

// Resident memory now: after a tree is freed, what the process keeps of it.
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// The files of the file argument: 0 Queen.ged, then the generated ones by size, each
// clean and shaped like exports.
QString fileOfCase(int which)
{
    if (which == 0)
        return QDir(QStringLiteral(ZOLT_TESTDATA_DIR)).filePath(QStringLiteral("samples/Queen.ged"));
    static const char *const variables[] = {"ZOLT_BENCH_GEDCOM",    "ZOLT_BENCH_GEDCOM_REAL",
                                            "ZOLT_BENCH_GEDCOM10K", "ZOLT_BENCH_GEDCOM10K_REAL",
                                            "ZOLT_BENCH_GEDCOM1M",  "ZOLT_BENCH_GEDCOM1M_REAL"};
    if (which < 1 || which > int(std::size(variables))) return {};
    return QFile::decodeName(qgetenv(variables[which - 1]));
}

TFamTree *readTree(const QString &path, TGEDCOMReadCheck *check = nullptr)
{
    auto *tree = new TFamTree;
    SetCurrentTree(tree);
    if (!ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr, nullptr, check)) {
        delete tree;
        return nullptr;
    }
    return tree;
}

// Arguments: the file, and the threads the read may use (1: the calling thread alone).
// Wall time is the "Time" column, the CPU time of all threads the "CPU" column.
// buildAhead: the workers build the persons and families too.
void readGEDCOMFile(benchmark::State &state, bool buildAhead)
{
    const QString path = fileOfCase(int(state.range(0)));
    if (path.isEmpty() || !QFile::exists(path)) {
        state.SkipWithError("set the variable of this file to a GEDCOM file");
        return;
    }
    ExceptionsToNotes = 2;
    const TGEDCOMReadThreads saved = GEDCOMReadThreads();
    TGEDCOMReadThreads threads = saved;
    threads.Threads = int(state.range(1));
    threads.BuildRecords = buildAhead;
    SetGEDCOMReadThreads(threads);
    struct Restore {
        TGEDCOMReadThreads saved;
        ~Restore() { SetGEDCOMReadThreads(saved); }
    } restoreOnReturn{saved};
    int persons = 0;
    double readerMs = 0;
    double readerFaults = 0;
    double linkMs = 0;
    TGEDCOMReadCheck check;
    for (auto _ : state) {
        const double before = threadCpuMs();
        const double faultsBefore = threadFaults();
        TFamTree *tree = readTree(path, &check);
        readerMs += threadCpuMs() - before;
        readerFaults += threadFaults() - faultsBefore;
        linkMs += check.LinkMs;
        if (!tree) {
            state.SkipWithError("the file could not be read");
            return;
        }
        persons = tree->INDIviduals.Count();
        state.PauseTiming();
        delete tree;
        state.ResumeTiming();
    }
    state.counters["persons"] = persons;
    state.counters["threads"] = double(threads.Threads);
    // Of the persons: those built on the workers.
    state.counters["built_ahead"] = check.RecordsBuiltAhead;
    state.counters["reader_thread_ms"] = readerMs / double(std::max<qint64>(state.iterations(), 1));
    // Linking the records read among themselves, on the reading thread and any helpers.
    state.counters["link_ms"] = linkMs / double(std::max<qint64>(state.iterations(), 1));
    state.counters["reader_thread_faults"] =
        readerFaults / double(std::max<qint64>(state.iterations(), 1));
    state.counters["MB_per_s"] =
        benchmark::Counter(double(QFile(path).size()) / 1e6 * double(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peakRSS_MB"] = peakRssMB();
    state.counters["RSS_after_free_MB"] = residentMB();
}

void BM_WriteGEDCOMFile(benchmark::State &state)
{
    const QString path = fileOfCase(int(state.range(0)));
    if (path.isEmpty() || !QFile::exists(path)) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    ExceptionsToNotes = 2;
    TFamTree *tree = readTree(path);
    if (!tree) {
        state.SkipWithError("the file could not be read");
        return;
    }
    const TGEDCOMWriteThreads saved = GEDCOMWriteThreads();
    TGEDCOMWriteThreads threads = saved;
    threads.Threads = int(state.range(1));
    SetGEDCOMWriteThreads(threads);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.ged"));
    for (auto _ : state)
        WriteGEDCOMFile(*tree, out, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
    SetGEDCOMWriteThreads(saved);
    state.counters["threads"] = double(threads.Threads);
    state.counters["persons"] = tree->INDIviduals.Count();
    state.counters["bytes"] = double(QFile(out).size());
    state.counters["peakRSS_MB"] = peakRssMB();
    delete tree;
}

} // namespace

// Argument: 0 Queen.ged, 1 the file of ZOLT_BENCH_GEDCOM, 2 to 6 the others of
// fileOfCase. The read as the program reads (records built on the workers).
void BM_ReadGEDCOMFile(benchmark::State &state)
{
    readGEDCOMFile(state, true);
}

// For comparison: the workers only split the lines and read values ahead.
void BM_ReadGEDCOMFileLinesAhead(benchmark::State &state)
{
    readGEDCOMFile(state, false);
}

BENCHMARK(BM_ReadGEDCOMFileLinesAhead)
    ->ArgNames({"file", "threads"})
    ->Args({1, 2})
    ->Args({1, 8})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReadGEDCOMFile)
    ->ArgNames({"file", "threads"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 8})
    ->Args({2, 1})
    ->Args({2, 8})
    ->Args({3, 1})
    ->Args({3, 8})
    ->Args({4, 1})
    ->Args({4, 8})
    ->Args({5, 1})
    ->Args({5, 8})
    ->Args({6, 1})
    ->Args({6, 8})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
// Arguments: the file, and the threads the write may use (1: the calling thread alone).
BENCHMARK(BM_WriteGEDCOMFile)
    ->ArgNames({"file", "threads"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 8})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
