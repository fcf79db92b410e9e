// The duplicate finder over a whole tree: the UID search and the similarity
// search. The file is named by ZOLT_BENCH_GEDCOM (python3
// ../shared/tools/gen-gedcom.py 100000 /tmp/syn100k.ged); without it the cases
// are skipped.
#include "BenchData.h"
#include "people/MergeAutoSearch.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_FindIdenticalUIDs(benchmark::State &state)
{
    TFamTree *tree = BenchGedcomTree();
    if (!tree) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    qsizetype found = 0;
    for (auto _ : state) {
        TMergeCouples list;
        FindIdenticalUIDs(list, tree);
        found = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["persons"] = double(tree->INDIviduals.size());
    state.counters["couples"] = double(found);
}
BENCHMARK(BM_FindIdenticalUIDs)->Unit(benchmark::kMillisecond);

void BM_FindSimilarPersons(benchmark::State &state)
{
    TFamTree *tree = BenchGedcomTree();
    if (!tree) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    qsizetype found = 0;
    for (auto _ : state) {
        TMergeCouples list;
        FindSimilarPersons(list, tree);
        SortMergeCouples(list);
        found = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["persons"] = double(tree->INDIviduals.size());
    state.counters["couples"] = double(found);
}
BENCHMARK(BM_FindSimilarPersons)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
