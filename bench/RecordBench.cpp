// Building and freeing a large tree: persons with a name and two events each,
// made the way the GEDCOM reader makes them (isloading set) into a tree that is
// not the current one, then the whole tree freed. Reports both phases, CPU
// seconds and the peak resident memory.
//
// On virtual machines the first touch of fresh memory can cost far more than
// the model's own work, so a second run builds and frees once untimed first
// and then measures on memory the process has already used.
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <chrono>
#include <climits>
#include <malloc.h>
#include <sys/resource.h>

namespace
{

QStringList pool(const char *stem, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::fromLatin1(stem) + QString::number(i);
    return out;
}

struct Pools {
    QStringList lastNames = pool("Meier", 5000);
    QStringList firstNames = pool("Hans", 700);
    QStringList places = pool("Ort", 2000);
};

TFamTree *buildTree(int persons, const Pools &p)
{
    auto *tree = new TFamTree;
    tree->isloading = true;
    for (int i = 0; i < persons; ++i) {
        auto *person = new TIndividual(tree);
        person->SetLastName(p.lastNames[i % p.lastNames.size()]);
        person->SetFirstName(p.firstNames[i % p.firstNames.size()]);
        for (TEventCode code : {evBIRT, evDEAT}) {
            auto *ev = new TEvent(tree);
            ev->code = code;
            ev->FDate.year = quint16(1700 + i % 300 + (code == evDEAT ? 60 : 0));
            ev->FDate.month = quint16(1 + i % 12);
            ev->FDate.day = quint16(1 + i % 28);
            ev->place.name = p.places[i % p.places.size()];
            person->AddEvent(ev);
        }
    }
    tree->isloading = false;
    return tree;
}

double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kB on Linux
}

// User and system CPU seconds of the process so far.
std::pair<double, double> cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto secs = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {secs(usage.ru_utime), secs(usage.ru_stime)};
}

void BM_BuildAndFreeTree(benchmark::State &state)
{
    const int persons = int(state.range(0));
    const bool warm = state.range(1) != 0;
    const Pools pools;
    if (warm) {
        // Keep freed memory in the process for the measured run.
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        delete buildTree(persons, pools);
    }
    using Clock = std::chrono::steady_clock;
    double buildSeconds = 0, freeSeconds = 0;
    const auto cpuBefore = cpuSeconds();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TFamTree *tree = buildTree(persons, pools);
        const auto t1 = Clock::now();
        delete tree;
        const auto t2 = Clock::now();
        buildSeconds += std::chrono::duration<double>(t1 - t0).count();
        freeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const auto cpuAfter = cpuSeconds();
    const double n = double(state.iterations());
    state.counters["build_s"] = buildSeconds / n;
    state.counters["free_s"] = freeSeconds / n;
    state.counters["user_s"] = (cpuAfter.first - cpuBefore.first) / n;
    state.counters["sys_s"] = (cpuAfter.second - cpuBefore.second) / n;
    state.counters["peakRSS_MB"] = peakRssMB();
}

} // namespace

BENCHMARK(BM_BuildAndFreeTree)
    ->ArgNames({"persons", "warm"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
