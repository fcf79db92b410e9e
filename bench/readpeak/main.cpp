// Reads one GEDCOM file into a new tree and prints the persons read, the wall and CPU
// time and the peak resident memory of the whole process, for /usr/bin/time-style
// measurements without the benchmark driver's own memory:
//   zolt_read_peak FILE [THREADS [CHUNK_BYTES [BUILD_AHEAD [UNKNOWN]]]]
// UNKNOWN: what becomes of data the reader does not know: never (kept as lines, the
// default), always (notes), yes or no (asked at the end of the read, so answered).
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "platform/HugePages.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <sys/resource.h>
#include <time.h>

int main(int argc, char **argv)
{
    // The heap the program itself has.
    zolt::RequestHugePageHeap(argv);
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [THREADS [CHUNK_BYTES [BUILD_AHEAD [UNKNOWN]]]]\n",
                     argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    TGEDCOMReadThreads threads = GEDCOMReadThreads();
    if (argc > 2) threads.Threads = std::atoi(argv[2]);
    if (argc > 3 && std::atoll(argv[3]) > 0) threads.ChunkBytes = std::atoll(argv[3]);
    if (argc > 4) threads.BuildRecords = std::atoi(argv[4]) != 0;
    SetGEDCOMReadThreads(threads);
    ExceptionsToNotes = 2;
    if (argc > 5) {
        const QByteArray unknown = argv[5];
        if (unknown != "never" && unknown != "always" && unknown != "yes" && unknown != "no") {
            std::fprintf(stderr, "UNKNOWN: never, always, yes or no\n");
            return 2;
        }
        ExceptionsToNotes = unknown == "always" ? 1 : unknown == "never" ? 2 : 0;
        const bool yes = unknown == "yes";
        SetConfirmYesNoHandler([yes](int) { return yes; });
    }

    auto *tree = new TFamTree;
    SetCurrentTree(tree);
    QElapsedTimer wall;
    wall.start();
    timespec cpu0{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    TGEDCOMReadCheck check;
    QString error;
    const bool ok = ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr, &error, &check);
    const qint64 wallMs = wall.elapsed();
    timespec cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double cpuMs =
        double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const int persons = tree->INDIviduals.Count();
    std::printf("%s persons=%d threads=%d wall_ms=%lld cpu_ms=%.0f link_ms=%.0f built_ahead=%d "
                "peak_kib=%ld kb_per_person=%.3f\n",
                ok ? "ok" : qPrintable(error), persons, check.Threads, wallMs, cpuMs, check.LinkMs,
                check.RecordsBuiltAhead, usage.ru_maxrss,
                persons > 0 ? double(usage.ru_maxrss) * 1.024 / persons : 0.0);
    return ok ? 0 : 1;
}
