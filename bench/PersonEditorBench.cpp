/*
 * Times the suggestion lists of the person editor and the loading of a person into its form, on
 * one large tree read once per process. The suggestion benchmarks only query the tree. The two
 * form benchmarks add made-up persons and families to it, and the last one also changes the home
 * person. Those changes stay for the rest of the process, so a benchmark registered after them
 * measures a larger tree.
 */
#include "controls/EventCompletion.h"
#include "controls/IndiNewOrSelect.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "people/Indi.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

// The person editor's work per keystroke and per load on the large file
// (ZOLT_BENCH_GEDCOM). The editor needs a widget application: run these alone
// (--benchmark_filter=PersonEditor).
namespace
{

// A failed first attempt is remembered as null, and each later benchmark here is then skipped with
// the same message.
TFamTree *editorTree(benchmark::State &state)
{
    static TFamTree *tree = []() -> TFamTree * {
        if (QCoreApplication::instance() && !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "zolt_bench";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        const QString path = QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM"));
        if (path.isEmpty() || !QFile::exists(path)) return nullptr;
        auto *t = new TFamTree;
        // Set before the file is read, and set again on every later call, since other benchmarks
        // leave a different tree current.
        SetCurrentTree(t);
        if (!ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr)) return nullptr;
        return t;
    }();
    if (!tree) state.SkipWithError("needs ZOLT_BENCH_GEDCOM and a widget application (--benchmark_filter=PersonEditor)");
    else SetCurrentTree(tree);
    return tree;
}

// A text no surname begins with: the whole tree is scanned.
void BM_PersonEditorLastNameSuggestions(benchmark::State &state)
{
    TFamTree *tree = editorTree(state);
    if (!tree) return;
    for (auto _ : state) benchmark::DoNotOptimize(BuildLastNameSuggestions(tree, QStringLiteral("Qxz")));
}
BENCHMARK(BM_PersonEditorLastNameSuggestions)->Unit(benchmark::kMillisecond);

// The argument is an event code passed as a number and cast back for the call, so one function
// serves several kinds of event.
void BM_PersonEditorCollectEventTypes(benchmark::State &state)
{
    TFamTree *tree = editorTree(state);
    if (!tree) return;
    TIndividual *owner = tree->INDIviduals.GetItem(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(CollectEventTypes(TEventCode(state.range(0)), owner, QStringLiteral("Qxz"), tree));
}
// Occupations (every person may have one) and plain events.
BENCHMARK(BM_PersonEditorCollectEventTypes)->Arg(evOCCU)->Arg(evEVEN)->Unit(benchmark::kMillisecond);

// The event editor's cause field: deaths are the most common events with causes.
void BM_PersonEditorCollectEventCauses(benchmark::State &state)
{
    TFamTree *tree = editorTree(state);
    if (!tree) return;
    // The first person stands in as the owner, so the tree must have at least one person.
    TIndividual *owner = tree->INDIviduals.GetItem(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(CollectEventCauses(TEventCode(state.range(0)), owner, QStringLiteral("Qxz"), tree));
}
BENCHMARK(BM_PersonEditorCollectEventCauses)->Arg(evDEAT)->Arg(evEVEN)->Unit(benchmark::kMillisecond);

void BM_PersonEditorSetIndividual(benchmark::State &state)
{
    TFamTree *tree = editorTree(state);
    if (!tree) return;
    // Picks the person with the most marriages; on a tie the first one in the tree stays.
    TIndividual *most = nullptr;
    for (TIndividual *p : tree->INDIviduals)
        if (!most || p->MarriageCount() > most->MarriageCount()) most = p;
    // The file has no person with many partners: one gets them, with children.
    static bool grown = false;
    // The benchmark library may enter this function several times while it settles the number of
    // iterations, and the flag keeps the families from being added again. With 4 marriages found,
    // argument 1 adds nothing, while argument 100 adds 96 families with 96 partners and 288
    // children.
    if (state.range(0) > most->MarriageCount() && !grown) {
        grown = true;
        for (int i = most->MarriageCount(); i < state.range(0); ++i) {
            auto *partner = new TIndividual(tree);
            partner->SetLastName(QStringLiteral("Partner"));
            auto *fam = new TFamily(tree);
            fam->Husband = most;
            fam->wife = partner;
            // Each link is stored on both sides: the family names its partners and children, and
            // every person lists the family. Setting one side only would leave the tree
            // inconsistent.
            most->AddMarriage(fam);
            partner->AddMarriage(fam);
            for (int c = 0; c < 3; ++c) {
                auto *child = new TIndividual(tree);
                fam->Children->Add(child, TChildRelation(0), TChildRelation(0));
                child->AddParents(fam);
            }
        }
    }
    // Loading another person between the timed loads makes each of them a real change of person,
    // not a repeat of the one already shown.
    TIndividual *other = tree->INDIviduals.GetItem(1);
    TIndiForm *form = OpenIndiForm();
    // Taken after the families were added, so that only changes made by loading persons can show
    // in the counter.
    const bool modified = tree->Touched();
    for (auto _ : state) {
        form->SetIndividual(most, nullptr);
        state.PauseTiming();
        form->SetIndividual(other, nullptr);
        state.ResumeTiming();
    }
    state.counters["families"] = most->MarriageCount();
    // 1 means that the tree was untouched before the loop and touched after it, so merely showing
    // a person counted as a change. A tree touched earlier gives 0.
    state.counters["treeModified"] = tree->Touched() && !modified;
    // The form lets go of its person before it is deleted.
    form->SetIndividual(nullptr, nullptr);
    delete form;
}
BENCHMARK(BM_PersonEditorSetIndividual)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// A person with 3 partnerships and 30 children, the home person a descendant far
// down one child's line: the children's pictures need the home person's ancestors.
void BM_PersonEditorSetIndividualFamilies(benchmark::State &state)
{
    TFamTree *tree = editorTree(state);
    if (!tree) return;
    // Static, so the family is built on the first entry only; repeated entries would otherwise add
    // another parent and another line each time.
    static TIndividual *parent = nullptr;
    if (!parent) {
        parent = new TIndividual(tree);
        parent->SetLastName(QStringLiteral("Familybench"));
        parent->SetSex(QStringLiteral("M"));
        TIndividual *line = nullptr;
        for (int f = 0; f < 3; ++f) {
            auto *partner = new TIndividual(tree);
            partner->SetSex(QStringLiteral("F"));
            auto *fam = new TFamily(tree);
            fam->Husband = parent;
            fam->wife = partner;
            parent->AddMarriage(fam);
            partner->AddMarriage(fam);
            for (int c = 0; c < 10; ++c) {
                auto *child = new TIndividual(tree);
                // Numbers run on across the partnerships, from 0 to 29: the child with c = 5 of
                // the third family (f = 2) is "Child 25".
                child->SetFirstName(QStringLiteral("Child %1").arg(f * 10 + c));
                fam->Children->Add(child, csGenetic, csGenetic);
                child->AddParents(fam);
                // The very first child becomes the start of the line that leads down to the home
                // person.
                if (!line) line = child;
            }
        }
        // Twenty generations below the first child; the last is the home person.
        for (int g = 0; g < 20; ++g) {
            // Each generation is a family with one known parent and one child, who becomes the
            // parent of the next. After 20 rounds, line is 21 generations below the parent.
            auto *fam = new TFamily(tree);
            fam->Husband = line;
            line->AddMarriage(fam);
            auto *next = new TIndividual(tree);
            fam->Children->Add(next, csGenetic, csGenetic);
            next->AddParents(fam);
            line = next;
        }
        // Set once, together with the family, and not put back afterwards.
        tree->HomeIndividual = line;
    }
    TIndividual *other = tree->INDIviduals.GetItem(1);
    TIndiForm *form = OpenIndiForm();
    for (auto _ : state) {
        form->SetIndividual(parent, nullptr);
        // The change to the other person is untimed; it only makes the next load start afresh.
        state.PauseTiming();
        form->SetIndividual(other, nullptr);
        state.ResumeTiming();
    }
    state.counters["families"] = parent->MarriageCount();
    form->SetIndividual(nullptr, nullptr);
    delete form;
}
BENCHMARK(BM_PersonEditorSetIndividualFamilies)->Unit(benchmark::kMillisecond);

} // namespace
