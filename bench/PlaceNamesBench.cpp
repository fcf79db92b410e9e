// Completion of place fields on a large tree: the first completion in a tree
// gathers its place names (persons with two events each, about as many different
// names as persons, each with empty levels: a worst case), each further one looks
// them up.
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/PlaceNames.h"

#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

std::unique_ptr<TFamTree> placeTree(int persons)
{
    auto tree = std::make_unique<TFamTree>();
    tree->isloading = true;
    for (int i = 0; i < persons; ++i) {
        auto *person = new TIndividual(tree.get());
        for (TEventCode code : {evBIRT, evDEAT}) {
            auto *ev = new TEvent(tree.get());
            ev->code = code;
            ev->place.name = QStringLiteral("Ort %1, , Kreis %2, , Land").arg((i * 2 + int(code == evDEAT)) % (persons / 5 + 1)).arg(i % 50);
            person->AddEvent(ev);
        }
    }
    tree->isloading = false;
    return tree;
}

void BM_PlaceCompletionGather(benchmark::State &state)
{
    const std::unique_ptr<TFamTree> tree = placeTree(int(state.range(0)));
    for (auto _ : state) {
        TPlaceNameIndex index;
        benchmark::DoNotOptimize(index.Complete(tree.get(), QStringLiteral("Ort 12")));
    }
}
BENCHMARK(BM_PlaceCompletionGather)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Gathering ahead in parts of 8 ms, as an editor's turns of the event loop do: the
// longest part is what a key typed meanwhile waits for. The sort on the worker is
// waited for without counting parts.
void BM_PlaceCompletionGatherAhead(benchmark::State &state)
{
    const std::unique_ptr<TFamTree> tree = placeTree(int(state.range(0)));
    qint64 longest = 0, first = 0;
    int parts = 0;
    for (auto _ : state) {
        TPlaceNameIndex index;
        QElapsedTimer part;
        part.start();
        index.BeginGather(tree.get());
        first = std::max(first, part.nsecsElapsed());
        parts = 0;
        bool done = false;
        while (!done) {
            part.start();
            done = index.GatherStep(8);
            longest = std::max(longest, part.nsecsElapsed());
            if (!index.Sorting()) ++parts;
            else if (!done) QThread::msleep(1);
        }
        benchmark::DoNotOptimize(index.Complete(tree.get(), QStringLiteral("Ort 12")));
    }
    state.counters["begin_ms"] = double(first) / 1e6;
    state.counters["longest_part_ms"] = double(longest) / 1e6;
    state.counters["parts"] = parts;
}
BENCHMARK(BM_PlaceCompletionGatherAhead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlaceCompletionLookup(benchmark::State &state)
{
    const std::unique_ptr<TFamTree> tree = placeTree(int(state.range(0)));
    TPlaceNameIndex index;
    index.Complete(tree.get(), QStringLiteral("Ort"));
    for (auto _ : state) benchmark::DoNotOptimize(index.Complete(tree.get(), QStringLiteral("Ort 1234")));
}
BENCHMARK(BM_PlaceCompletionLookup)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
