// Reads one GEDCOM file into a new tree and prints the persons read, the wall and CPU
// time and the peak resident memory of the whole process, for /usr/bin/time-style
// measurements without the benchmark driver's own memory:
//   zolt_read_peak FILE [THREADS [CHUNK_BYTES [BUILD_AHEAD]]]
// ZOLT_UNKNOWN_DATA picks the answer to the unknown-data question: never (the
// default), always, ask-no or ask-yes (asked once the file is read).
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "platform/HugePages.h"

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
        std::fprintf(stderr, "usage: %s FILE [THREADS [CHUNK_BYTES [BUILD_AHEAD]]]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    TGEDCOMReadThreads threads = GEDCOMReadThreads();
    if (argc > 2) threads.Threads = std::atoi(argv[2]);
    if (argc > 3) threads.ChunkBytes = std::atoll(argv[3]);
    if (argc > 4) threads.BuildRecords = std::atoi(argv[4]) != 0;
    SetGEDCOMReadThreads(threads);
    ExceptionsToNotes = 2;
    const QByteArray unknownData = qgetenv("ZOLT_UNKNOWN_DATA");
    if (unknownData == "always") {
        ExceptionsToNotes = 1;
    } else if (unknownData.startsWith("ask-")) {
        ExceptionsToNotes = 0;
        const bool yes = unknownData == "ask-yes";
        SetConfirmYesNoHandler([yes](int) { return yes; });
    } else if (!unknownData.isEmpty() && unknownData != "never") {
        std::fprintf(stderr, "ZOLT_UNKNOWN_DATA: never, always, ask-no or ask-yes\n");
        return 2;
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
    std::printf("%s persons=%d threads=%d wall_ms=%lld cpu_ms=%.0f link_ms=%.0f peak_kib=%ld kb_per_person=%.3f\n",
                ok ? "ok" : qPrintable(error), persons, check.Threads, wallMs, cpuMs, check.LinkMs,
                usage.ru_maxrss, persons > 0 ? double(usage.ru_maxrss) * 1.024 / persons : 0.0);
    return ok ? 0 : 1;
}
