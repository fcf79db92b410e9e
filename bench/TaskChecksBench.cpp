// The automatic task checks over a whole tree, as after opening a file: the first
// run creates the tasks, the second finds, refreshes and re-checks them. The file
// is named by ZOLT_BENCH_GEDCOM (python3 ../shared/tools/gen-gedcom.py 100000
// /tmp/syn100k.ged); without it the cases are skipped.
#include "BenchData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "people/TaskClasses.h"

#include <QFile>
#include <utility>
#include <benchmark/benchmark.h>

namespace
{

// The tree of the file, read once and kept for every case.
TFamTree *benchTree()
{
    return BenchGedcomTree();
}

// Out of the list first: a freed task then finds nothing left to leave.
void dropTasks(TFamTree *tree)
{
    const TTasks tasks = std::exchange(tree->TASKs, TTasks());
    qDeleteAll(tasks);
}

void BM_TaskChecksRunForTree(benchmark::State &state)
{
    TFamTree *tree = benchTree();
    if (!tree) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    const bool second = state.range(0) == 1;
    TTaskCheckList checks;
    checks.LoadDefaults();
    qsizetype before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dropTasks(tree);
        if (second) checks.RunForTree();
        before = tree->TASKs.size();
        state.ResumeTiming();
        checks.RunForTree();
    }
    state.counters["persons"] = tree->INDIviduals.Count();
    state.counters["tasks"] = double(tree->TASKs.size());
    state.counters["tasks_added"] = double(tree->TASKs.size() - before);
    dropTasks(tree);
}
BENCHMARK(BM_TaskChecksRunForTree)
    ->ArgName("second_run")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
