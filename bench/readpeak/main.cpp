// Reads one GEDCOM file into a new tree and prints the persons read, the wall and CPU
// time and the peak resident memory of the whole process, for /usr/bin/time-style
// measurements without the benchmark driver's own memory:
//   zolt_read_peak FILE [THREADS [CHUNK_BYTES [BUILD_AHEAD [UNKNOWN [census]]]]]
// UNKNOWN: what becomes of data the reader does not know: never (kept as lines, the
// default), always (notes), yes or no (asked at the end of the read, so answered).
// census: after the figures, what the kept lines and the notes hold, per kind of holder
// (lines, bytes of the lines and of their texts, a text shared by lines counted once),
// and the resident memory by main heap, thread heaps and files; with ZOLT_MALLOC_INFO
// set, the allocator's own account of each heap's free blocks on stderr.
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "platform/HugePages.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

namespace
{

// The heap a string's text takes (its header and its room), once per shared buffer.
struct TCensus {
    QSet<const void *> texts;
    qint64 textBytes(const QString &s)
    {
        if (s.isEmpty() || texts.contains(s.constData())) return 0;
        texts.insert(s.constData());
        return 16 + ((qint64(s.capacity() + 1) * 2 + 15) & ~qint64(15));
    }
    struct TKind {
        qint64 count = 0, lines = 0, bytes = 0;
    };
    TKind kinds[5]; // persons, families, events, citations, notes
    void kept(int kind, const TRecord *record)
    {
        const TKeptLines *lines = record ? record->KeptLines() : nullptr;
        if (!lines) return;
        TKind &k = kinds[kind];
        ++k.count;
        k.lines += lines->size();
        k.bytes += 16 + qint64(lines->capacity()) * qint64(sizeof(TKeptLine));
        for (const TKeptLine &l : *lines)
            k.bytes += textBytes(l.tag) + textBytes(l.value);
    }
    void cited(const TRecordWithMMandNotesAndSources *record)
    {
        for (int i = 0; i < record->SourceCitsCount(); ++i)
            kept(3, record->SourceCit(i));
    }
    template <class R> void withEvents(int kind, const R *record)
    {
        kept(kind, record);
        cited(record);
        for (int i = 0; i < record->EventCount(); ++i) {
            kept(2, record->Event(i));
            cited(record->Event(i));
        }
    }
    void print(TFamTree &tree)
    {
        for (const TIndividual *p : std::as_const(tree.INDIviduals))
            withEvents(0, p);
        for (const TFamily *f : std::as_const(tree.FAMilies))
            withEvents(1, f);
        TKind &notes = kinds[4];
        for (const TNote *n : std::as_const(tree.Notes)) {
            ++notes.count;
            notes.lines += n->Text.size();
            notes.bytes += qint64(sizeof(TNote)) + 16 + qint64(n->Text.capacity()) * 24;
            // A note of a record keeps its id apart.
            if (!n->XrefId().isEmpty()) notes.bytes += qint64(sizeof(QByteArray));
            for (const QString &line : n->Text)
                notes.bytes += textBytes(line);
        }
        const char *names[] = {"persons", "families", "events", "citations", "notes"};
        for (int i = 0; i < 5; ++i)
            std::printf("census %s: holders=%lld lines=%lld bytes=%lld bytes_per_line=%.1f\n",
                        names[i], kinds[i].count, kinds[i].lines, kinds[i].bytes,
                        kinds[i].lines ? double(kinds[i].bytes) / double(kinds[i].lines) : 0.0);
    }
};

} // namespace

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
    // What stays resident after the read, against the peak it reached on the way.
    long endKib = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %ld", &endKib) == 1) break;
        std::fclose(status);
    }
    const int persons = tree->INDIviduals.Count();
    std::printf("%s persons=%d threads=%d wall_ms=%lld cpu_ms=%.0f link_ms=%.0f built_ahead=%d "
                "peak_kib=%ld end_kib=%ld kb_per_person=%.3f\n",
                ok ? "ok" : qPrintable(error), persons, check.Threads, wallMs, cpuMs, check.LinkMs,
                check.RecordsBuiltAhead, usage.ru_maxrss, endKib,
                persons > 0 ? double(usage.ru_maxrss) * 1.024 / persons : 0.0);
    for (size_t i = 0; i < check.StepMs.size(); ++i)
        std::printf("step %s: %.1f ms (reading thread's CPU %.1f ms)\n", check.StepMs[i].first,
                    check.StepMs[i].second, i < check.StepCpuMs.size() ? check.StepCpuMs[i] : 0.0);
    if (argc > 6 && QByteArray(argv[6]) == "census") {
        // The heap the tree takes against the heap the process holds: the difference is
        // memory freed on the way that nothing took again.
        const struct mallinfo2 heap = mallinfo2();
        std::printf("census heap: in_use_kib=%zu free_kib=%zu mapped_kib=%zu\n",
                    heap.uordblks / 1024, heap.fordblks / 1024, heap.hblkhd / 1024);
        TCensus().print(*tree);
        if (std::getenv("ZOLT_MALLOC_INFO")) malloc_info(0, stderr);
        // Resident memory per kind of mapping: the main heap, the threads' heaps (and
        // other anonymous mappings), files.
        if (FILE *maps = std::fopen("/proc/self/smaps", "r")) {
            char line[512];
            long heapKib = 0, anonKib = 0, fileKib = 0, rss = 0;
            enum { heap, anon, file } kind = anon;
            while (std::fgets(line, sizeof line, maps)) {
                unsigned long from = 0, to = 0;
                char path[256] = "";
                if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %255s", &from, &to, path) >= 2 &&
                    std::strchr(line, '-') < std::strchr(line, ' ')) {
                    kind = std::strcmp(path, "[heap]") == 0 ? heap : path[0] == '/' ? file : anon;
                } else if (std::sscanf(line, "Rss: %ld", &rss) == 1) {
                    (kind == heap ? heapKib : kind == anon ? anonKib : fileKib) += rss;
                }
            }
            std::fclose(maps);
            std::printf("census resident: heap_kib=%ld anon_kib=%ld file_kib=%ld\n", heapKib,
                        anonKib, fileKib);
        }
    }
    return ok ? 0 : 1;
}
