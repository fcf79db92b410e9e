/*
 * Times how long it takes to mark persons of a large tree for export, and how long the export
 * wizard takes to list them. The four selection cases hand a small function to runSelection, which
 * times that call alone, then counts the marked persons and clears the marks with the clock
 * stopped. All cases share the tree from BenchGedcomTree, so each pass has to leave it unmarked
 * for the next one. The wizard case also needs a QApplication and skips itself when another kind
 * of application already exists.
 */
#include "BenchData.h"

#include "gedcom/ExportSelection.h"
#include "model/GEDCOMclassesIndividual.h"

#include <benchmark/benchmark.h>

namespace
{

// A person in the middle of the list: ancestors and descendants on both sides.
TIndividual *middlePerson(TFamTree &tree)
{
    // Integer division: 100,001 persons give index 50,000. The tree must hold at least one person.
    return tree.INDIviduals.GetItem(tree.INDIviduals.Count() / 2);
}

// The callable is a template parameter, so each lambda is called directly without a std::function
// wrapper in the measured time.
template <class Select> void runSelection(benchmark::State &state, Select select)
{
    TFamTree *tree = BenchGedcomTree();
    if (!tree) {
        state.SkipWithError("ZOLT_BENCH_GEDCOM is not set");
        return;
    }
    qsizetype selected = 0;
    for (auto _ : state) {
        select(*tree);
        // Counting and clearing stay off the clock. Without the clearing, every pass after the
        // first would start from a tree that is already marked.
        state.PauseTiming();
        selected = ExportedIndividuals(*tree).size();
        tree->ClearAllTagsForExport();
        state.ResumeTiming();
    }
    state.counters["persons"] = double(selected);
}

void BM_SelectAll(benchmark::State &state)
{
    runSelection(state, [](TFamTree &t) { SelectAllForExport(t); });
}
void BM_SelectAncestors(benchmark::State &state)
{
    runSelection(state, [](TFamTree &t) { AddAncestorsToExport(middlePerson(t)); });
}
void BM_SelectDescendants(benchmark::State &state)
{
    // Starts from the first person in the list rather than the middle one used by the ancestor and
    // relative cases.
    runSelection(state, [](TFamTree &t) { AddDescendantsToExport(t.INDIviduals.GetItem(0)); });
}
void BM_SelectRelatives(benchmark::State &state)
{
    runSelection(state, [](TFamTree &t) { AddRelativesToExport(t, middlePerson(t)); });
}

} // namespace

BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAncestors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectDescendants)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectRelatives)->Unit(benchmark::kMillisecond);

// The hand-picked list of the export wizard with every person of the large tree.
// Run alone (--benchmark_filter=HandPicked): the wizard needs a widget application.
#include "shell/ExportWizard.h"

#include <QApplication>
#include <QListView>

namespace
{

void BM_HandPickedList100k(benchmark::State &state)
{
    // A process can have only one Qt application object. If an earlier benchmark created a plain
    // QGuiApplication, it cannot be turned into a QApplication, so the case skips.
    if (QCoreApplication::instance() && !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a widget application (--benchmark_filter=HandPicked)");
        return;
    }
    if (!QCoreApplication::instance()) {
        // The platform is read when the application is constructed, so the variable must be set
        // first. A value chosen by the user is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zolt_bench";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    TFamTree *tree = BenchGedcomTree();
    if (!tree) {
        state.SkipWithError("ZOLT_BENCH_GEDCOM is not set");
        return;
    }
    TExportWizardServices services; // the chooser adds nobody: the list shows the selection
    TExportWizardForm wizard(tree, exportToFile, services);
    wizard.show();
    for (auto _ : state) {
        // Marking everybody is inside the timed part, so the figure covers selection, filling the
        // list and showing it.
        SelectAllForExport(*tree);
        wizard.SelectindisExtendedClick(); // fills the list and shows it
        // Handles the events queued by the click within the measured time; otherwise that work
        // could slip out of the figure.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(wizard.IndiList->model()->rowCount());
        state.PauseTiming();
        tree->ClearAllTagsForExport();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_HandPickedList100k)->Unit(benchmark::kMillisecond);
