// Completion of place fields on a large tree: the first completion in a tree
// gathers its place names (persons with two events each, about as many different
// names as persons, each with empty levels: a worst case), each further one looks
// them up.
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/PlaceNames.h"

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

void BM_PlaceCompletionLookup(benchmark::State &state)
{
    const std::unique_ptr<TFamTree> tree = placeTree(int(state.range(0)));
    TPlaceNameIndex index;
    index.Complete(tree.get(), QStringLiteral("Ort"));
    for (auto _ : state) benchmark::DoNotOptimize(index.Complete(tree.get(), QStringLiteral("Ort 1234")));
}
BENCHMARK(BM_PlaceCompletionLookup)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
