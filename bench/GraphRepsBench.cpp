// Person boxes over a large tree: one box per person (with its father's box linked),
// each asked eight paths a typical box layout uses, then all freed. reps_MB is the heap
// the boxes take with their numbers and their registration with the persons. The tree is named by ZOLT_BENCH_GEDCOM (python3
// ../shared/tools/gen-gedcom.py 100000 /tmp/syn100k.ged); without it the case is skipped.
#include "BenchData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesRelation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "output/GraphOutput.h"
#include "output/GraphReps.h"
#include "output/InstallOutput.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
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
// and of the last ancestor of the top generation (it meets late); each box searching
// on its own (shared 0) or through the search of the chart (shared 1, made once).
// A full pedigree: kekule[k] is the ancestor number k of kekule[1].
std::vector<TIndividual *> fullPedigree(TFamTree &tree, int ancestors)
{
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
    return kekule;
}

void BM_RelationOfAncestorBox(benchmark::State &state)
{
    const int ancestors = int(state.range(0));
    TFamTree tree;
    TFamTree *before = CurrentTree();
    SetCurrentTree(&tree);
    const std::vector<TIndividual *> kekule = fullPedigree(tree, ancestors);
    const TIndividual *box = state.range(1) ? kekule[size_t(ancestors + 1)] : kekule[2];
    qint64 chars = 0;
    if (state.range(2)) {
        const TRelationSearchTo chart(kekule[1]);
        for (auto _ : state)
            chars += box->RelationName(chart).size();
    } else {
        for (auto _ : state)
            chars += box->RelationName(kekule[1]).size();
    }
    benchmark::DoNotOptimize(chars);
    SetCurrentTree(before);
}
BENCHMARK(BM_RelationOfAncestorBox)
    ->ArgNames({"ancestors", "top", "shared"})
    ->Args({4094, 0, 0})
    ->Args({4094, 1, 0})
    ->Args({16382, 1, 0})
    ->Args({65534, 1, 0})
    ->Args({4094, 0, 1})
    ->Args({4094, 1, 1})
    ->Args({16382, 1, 1})
    ->Args({65534, 1, 1})
    ->Args({262142, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The relationship names of all boxes of that ancestor chart: per box time (ms) over the
// whole chart, each box searching on its own (shared 0) or the chart's one search
// (shared 1, made in each round).
void BM_RelationOfAncestorChart(benchmark::State &state)
{
    const int ancestors = int(state.range(0));
    TFamTree tree;
    TFamTree *before = CurrentTree();
    SetCurrentTree(&tree);
    const std::vector<TIndividual *> kekule = fullPedigree(tree, ancestors);
    qint64 chars = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (state.range(1)) {
            const TRelationSearchTo chart(kekule[1]);
            for (int k = 1; k <= ancestors + 1; ++k) chars += kekule[size_t(k)]->RelationName(chart).size();
        } else {
            for (int k = 1; k <= ancestors + 1; ++k) chars += kekule[size_t(k)]->RelationName(kekule[1]).size();
        }
    }
    benchmark::DoNotOptimize(chars);
    state.counters["per_box_ms"] =
        double(timer.nsecsElapsed()) / 1e6 / (double(ancestors + 1) * double(state.iterations()));
    SetCurrentTree(before);
}
BENCHMARK(BM_RelationOfAncestorChart)
    ->ArgNames({"ancestors", "shared"})
    ->Args({4094, 0})
    ->Args({4094, 1})
    ->Args({16382, 1})
    ->Args({65534, 1})
    ->Args({262142, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The persons of an ancestor chart (descendants 0) or a descendant chart with partners
// (descendants 1) of the benchmark tree: of the last 5,000 persons the one with the most
// ancestors, of the first 500 the one with the most descendants.
std::vector<const TIndividual *> chartPersons(TFamTree *tree, bool descendants, const TIndividual *&start)
{
    auto walk = [descendants](const TIndividual *from) {
        std::vector<const TIndividual *> out{from};
        QSet<const TIndividual *> seen{from};
        auto add = [&](const TIndividual *p) {
            if (p && !seen.contains(p)) {
                seen.insert(p);
                out.push_back(p);
            }
        };
        for (size_t k = 0; k < out.size(); ++k) {
            const TIndividual *p = out[k];
            if (!descendants) {
                for (const TFamily *f : p->ChildOfFamilies) {
                    add(f->Husband);
                    add(f->wife);
                }
                continue;
            }
            for (int m = 0; m < p->MarriageCount(); ++m) {
                const TFamily *f = p->GetMarriage(m);
                add(f->Husband);
                add(f->wife);
                for (int c = 0; c < f->Children->count(); ++c) add(f->Children->GetIndi(c));
            }
        }
        return out;
    };
    const int n = tree->INDIviduals.Count();
    std::vector<const TIndividual *> best;
    const int from = descendants ? 0 : std::max(0, n - 5000), to = descendants ? std::min(n, 500) : n;
    for (int i = from; i < to; ++i) {
        const TIndividual *p = tree->INDIviduals.GetItem(i);
        std::vector<const TIndividual *> persons = walk(p);
        if (persons.size() > best.size()) {
            best = std::move(persons);
            start = p;
        }
    }
    return best;
}

// The relationship names of every box of a chart of the benchmark tree through the
// chart's one search (made anew in each round). Before timing, the answer for every
// person of the tree (checked) is compared with that person's own search: mismatches
// must be 0; own_ms is the boxes' own searches.
void BM_RelationNamesOfChart(benchmark::State &state)
{
    TFamTree *tree = benchTree();
    if (!tree) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    const TIndividual *start = nullptr;
    const std::vector<const TIndividual *> persons = chartPersons(tree, state.range(0) != 0, start);
    int mismatches = 0;
    QElapsedTimer own;
    own.start();
    std::vector<QString> names;
    names.reserve(persons.size());
    for (const TIndividual *p : persons) names.push_back(p->RelationName(start));
    const double ownMs = double(own.nsecsElapsed()) / 1e6;
    {
        const TRelationSearchTo chart(start);
        for (int i = 0; i < tree->INDIviduals.Count(); ++i) {
            const TIndividual *p = tree->INDIviduals.GetItem(i);
            TFamily *f1, *f2;
            TIndividual *i1, *i2;
            int a1, a2, b1, b2;
            bool l1, l2, m1, m2;
            p->FindClosestLinkingFamily(start, true, f1, i1, a1, a2, l1, l2);
            chart.Find(p, f2, i2, b1, b2, m1, m2);
            if (f1 != f2 || i1 != i2 || a1 != b1 || a2 != b2 || l1 != m1 || l2 != m2) ++mismatches;
        }
        for (size_t i = 0; i < persons.size(); ++i)
            if (persons[i]->RelationName(chart) != names[i]) ++mismatches;
    }
    qint64 chars = 0;
    for (auto _ : state) {
        const TRelationSearchTo chart(start);
        for (const TIndividual *p : persons) chars += p->RelationName(chart).size();
    }
    benchmark::DoNotOptimize(chars);
    state.counters["boxes"] = double(persons.size());
    state.counters["checked"] = tree->INDIviduals.Count();
    state.counters["mismatches"] = mismatches;
    state.counters["own_ms"] = ownMs;
}
BENCHMARK(BM_RelationNamesOfChart)->ArgNames({"descendants"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
