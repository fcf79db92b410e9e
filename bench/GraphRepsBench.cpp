// Person boxes over a large tree: one box per person (with its father's box linked),
// each asked eight paths a typical box layout uses, then all freed. reps_MB is the heap
// the boxes take with their numbers and their registration with the persons. The tree is named by ZOLT_BENCH_GEDCOM (python3
// ../shared/tools/gen-gedcom.py 100000 /tmp/syn100k.ged); without it the case is skipped.
#include "BenchData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "output/GraphOutput.h"
#include "output/GraphReps.h"
#include "output/InstallOutput.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace
{

class BenchOutput : public TGraphOutput
{
};

TFamTree *benchTree()
{
    static const bool installed = (InstallOutput(), true);
    Q_UNUSED(installed);
    return BenchGedcomTree();
}

const QString paths[] = {
    QStringLiteral("FULLNAME"),
    QStringLiteral("BIRT.DATE"),
    QStringLiteral("BIRT.LOCATION"),
    QStringLiteral("KEKULE"),
    QStringLiteral("GENERATION"),
    QStringLiteral("INDI_NO"),
    QStringLiteral("FATHER.FULLNAME"),
    QStringLiteral("\"=LASTNAME & \", \" & FIRSTNAMES\""),
};

void BM_PersonBoxesAnswerPaths(benchmark::State &state)
{
    TFamTree *tree = benchTree();
    if (!tree) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    const int count = std::min<int>(tree->INDIviduals.Count(), 100000);
    BenchOutput output;
    double repsMB = 0, objectsMB = 0;
    qint64 chars = 0;
    for (auto _ : state) {
        TRepList list;
        list.reserve(count);
        const size_t heapBefore = mallinfo2().uordblks;
        for (int i = 0; i < count; ++i) {
            TIndividual *indi = tree->INDIviduals.GetItem(i);
            auto *r = new TIndiRep(indi, nullptr, &output, &list, nullptr);
            r->generation = i % 20;
            r->kekule_nr = i + 1;
            r->indi_nr = QString::number(i + 1);
            list.append(r);
        }
        for (TRep *rep : list) {
            auto *r = static_cast<TIndiRep *>(rep);
            if (TIndividual *f = r->indi->father())
                r->father = static_cast<TIndiRep *>(f->GetRepInList(1, &list));
        }
        repsMB = double(mallinfo2().uordblks - heapBefore) / (1024.0 * 1024.0);
        objectsMB = double(malloc_usable_size(list.first()) + 8) * count / (1024.0 * 1024.0);
        for (TRep *rep : list)
            for (const QString &p : paths)
                chars += rep->GetInfo(p, nullptr).size();
        FreeReps(list);
    }
    benchmark::DoNotOptimize(chars);
    state.counters["reps"] = count;
    state.counters["reps_MB"] = repsMB;       // the boxes with what they hold and register
    state.counters["objects_MB"] = objectsMB; // the box objects alone
}
BENCHMARK(BM_PersonBoxesAnswerPaths)->Unit(benchmark::kMillisecond)->Iterations(3);

// The relationship of one ancestor chart box to the chart's person, in a full pedigree
// of the given number of ancestors: the box of the father (the search meets early)
// and of the last ancestor of the top generation (it meets late).
void BM_RelationOfAncestorBox(benchmark::State &state)
{
    const int ancestors = int(state.range(0));
    TFamTree tree;
    TFamTree *before = CurrentTree();
    SetCurrentTree(&tree);
    std::vector<TIndividual *> kekule(size_t(ancestors) + 2, nullptr);
    for (int k = 1; k <= ancestors + 1; ++k) {
        kekule[size_t(k)] = new TIndividual;
        kekule[size_t(k)]->Fsex = k % 2 ? female : male;
    }
    kekule[1]->Fsex = male;
    for (int k = 1; 2 * k + 1 <= ancestors + 1; ++k) {
        auto *fam = new TFamily(&tree);
        fam->Husband = kekule[size_t(2 * k)];
        fam->wife = kekule[size_t(2 * k + 1)];
        fam->Husband->AddMarriage(fam);
        fam->wife->AddMarriage(fam);
        fam->Children->Add(kekule[size_t(k)], csGenetic, csGenetic);
        kekule[size_t(k)]->AddParents(fam);
    }
    const TIndividual *box = state.range(1) ? kekule[size_t(ancestors + 1)] : kekule[2];
    qint64 chars = 0;
    for (auto _ : state)
        chars += box->RelationName(kekule[1]).size();
    benchmark::DoNotOptimize(chars);
    SetCurrentTree(before);
}
BENCHMARK(BM_RelationOfAncestorBox)
    ->ArgNames({"ancestors", "top"})
    ->Args({4094, 0})
    ->Args({4094, 1})
    ->Args({16382, 1})
    ->Args({65534, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
