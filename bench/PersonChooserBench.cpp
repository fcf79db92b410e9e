/*
 * Times the person chooser's dialog and the filter behind it on one large tree. The tree is read
 * once per process and made current again for each benchmark that asks for it. Opening is measured
 * through the whole dialog, while refilling, type-ahead and marking descendants work on one shared
 * filter that is prepared once. That filter keeps the list of its last run, so a benchmark has to
 * start its own condition and step it to the end before it uses the list.
 */
#include "controls/ConditionEditor.h"
#include "controls/IndiNewOrSelect.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "templates/InfoExpressions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>

#include <benchmark/benchmark.h>

// The person chooser on the large file (ZOLT_BENCH_GEDCOM). Run these alone
// (--benchmark_filter=Chooser): the dialog needs a widget application.
namespace
{

// The static is filled by the first call, and a null result is kept as well: once the application
// is of the wrong kind or the file can't be read, the later chooser benchmarks are skipped without
// another try.
TFamTree *chooserTree(benchmark::State &state)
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
        InstallInfoExpressions();
        const QString path = QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM"));
        if (path.isEmpty() || !QFile::exists(path)) return nullptr;
        auto *t = new TFamTree;
        // The new tree is made current before the reading starts. Later calls set it again,
        // because other benchmarks change the current tree.
        SetCurrentTree(t);
        if (!ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr)) return nullptr;
        return t;
    }();
    if (!tree) state.SkipWithError("needs ZOLT_BENCH_GEDCOM and a widget application (--benchmark_filter=Chooser)");
    else SetCurrentTree(tree);
    return tree;
}

// Only the first call prepares the filter, and a tree passed later is ignored. This holds because
// chooserTree returns the same tree each time. Callers fetch the filter before their timed loop,
// so preparing it is not measured.
const TPersonFilter &preparedFilter(TFamTree *tree)
{
    static TPersonFilter filter;
    static bool done = false;
    if (!done) {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        filter.Prepare(tree, c);
        done = true;
    }
    return filter;
}

// Dialog open to list shown: catalogue, sorting all persons, the first fill.
void BM_ChooserOpen(benchmark::State &state)
{
    if (!chooserTree(state)) return;
    for (auto _ : state) {
        TIndiNewOrSelectForm form(modeSelect);
        form.Setup(QStringLiteral("Pick"), genderDontCare, QString(), QString(), {});
        form.show();
        benchmark::DoNotOptimize(form.filter.Listed().size());
        form.hide();
    }
}
BENCHMARK(BM_ChooserOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

// A refill in slices of 10 ms; the longest slice is what typing waits for.
void BM_ChooserRefill(benchmark::State &state)
{
    TFamTree *tree = chooserTree(state);
    if (!tree) return;
    // The cast is well defined, as the static object itself is not const; Start and Step need to
    // change it.
    auto &filter = const_cast<TPersonFilter &>(preparedFilter(tree));
    // Argument 0 runs a condition on the name, argument 1 one on the sex.
    const QString code = state.range(0) == 0 ? QStringLiteral("NAMEMATCH(\"Schmidt\")")
                                             : QStringLiteral("SEX=\"F\"");
    qint64 longest = 0;
    for (auto _ : state) {
        filter.Start(code);
        QElapsedTimer slice;
        bool done = false;
        while (!done) {
            // The clock restarts for each slice. Step gets a budget of 10 ms, but a slice that
            // takes 14 counts as 14. The maximum runs over all iterations.
            slice.start();
            done = filter.Step(10);
            longest = std::max(longest, slice.elapsed());
        }
        benchmark::DoNotOptimize(filter.Listed().size());
    }
    state.counters["listed"] = double(filter.Listed().size());
    state.counters["longest_slice_ms"] = double(longest);
}
BENCHMARK(BM_ChooserRefill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChooserTypeAhead(benchmark::State &state)
{
    TFamTree *tree = chooserTree(state);
    if (!tree) return;
    auto &filter = const_cast<TPersonFilter &>(preparedFilter(tree));
    // An empty condition replaces what an earlier benchmark left in the shared filter; it is run
    // to the end before the timing.
    filter.Start(QString());
    while (!filter.Step(1000)) {}
    // The search begins in the middle of the list: with 100,000 persons listed, at index 50,000.
    const int start = int(filter.Listed().size()) / 2;
    for (auto _ : state) benchmark::DoNotOptimize(filter.FindText(QStringLiteral("BECKER, ZZ"), start, true));
}
BENCHMARK(BM_ChooserTypeAhead)->Unit(benchmark::kMillisecond);

// "Descendants" of the person without parents that has the most persons below.
void BM_ChooserDescendants(benchmark::State &state)
{
    TFamTree *tree = chooserTree(state);
    if (!tree) return;
    auto &filter = const_cast<TPersonFilter &>(preparedFilter(tree));
    filter.Start(QString());
    while (!filter.Step(1000)) {}
    // The flags hold one byte for each listed person, at the index that IndexOf gives, so the list
    // must not be refilled after this count.
    const int n = int(filter.Listed().size());
    auto indexOf = [&](const TIndividual *p) { return filter.IndexOf(p); };
    TIndividual *oldest = nullptr;
    int best = 0;
    // Marking is costly, so only the first 50 candidates are compared. Persons who have parents or
    // no marriage are passed over without counting towards the 50.
    for (int i = 0, tried = 0; i < tree->INDIviduals.Count() && tried < 50; ++i) {
        TIndividual *p = tree->INDIviduals.GetItem(i);
        if (p->ChildOfFamilies.Count() || !p->MarriageCount()) continue;
        ++tried;
        std::vector<quint8> flags(size_t(n), 0);
        MarkRelatives(p, false, false, false, true, flags, indexOf);
        const int marked = int(std::count_if(flags.begin(), flags.end(), [](quint8 f) { return f; }));
        if (marked > best) {
            best = marked;
            oldest = p;
        }
    }
    for (auto _ : state) {
        // New zeroed flags keep one iteration's marks out of the next; allocating them is part of
        // the time.
        std::vector<quint8> flags(size_t(n), 0);
        MarkRelatives(oldest, false, false, false, true, flags, indexOf);
        benchmark::DoNotOptimize(flags.data());
    }
    state.counters["marked"] = best;
}
BENCHMARK(BM_ChooserDescendants)->Unit(benchmark::kMillisecond);

} // namespace
