#include "controls/QuorRibbon.h"
#include "shell/CommandLine.h"
#include "shell/MainForm.h"
#include "shell/RibbonResize.h"
#include "shell/ZoltApplication.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

// The ribbon's state and layout run after every command and resize step.
// Run these alone (--benchmark_filter=MainForm): they need a widget application.
namespace
{
class FakeOutput : public TOutputWindowView
{
public:
    FakeOutput()
    {
        s.graphType = 2;
        s.isTree = true;
        s.contents = {QStringLiteral("indi"), QStringLiteral("family"), QStringLiteral("header")};
        s.selected = {QStringLiteral("indi")};
        s.fillMode = TOutputMenuState::csmSolid;
        s.fillColor = 0xFFFFFF;
    }
    TOutputMenuState MenuState() const override { return s; }
    bool IdleStep() override { return true; }
    void CloseWindow() override {}
    TOutputMenuState s;
};

// Returns the shared form, or null after marking the run as skipped, so a caller must return at
// once on null. The initialiser runs once; a null result is kept as well, and later calls report
// the error again.
TMainForm *mainForm(benchmark::State &state)
{
    static TMainForm *form = [] () -> TMainForm * {
        // Qt allows one application object per process and widgets need a QApplication, so a
        // QGuiApplication made earlier in the same run rules the form out.
        if (QCoreApplication::instance() && !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            qputenv("ZOLT_NO_SPLASH", "1");
            // QApplication keeps references to argc and argv, so they have to outlive this lambda.
            static int argc = 1;
            static char name[] = "zolt_bench";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        // Comes before the program's start-up code and the form, so that paths they take from
        // QStandardPaths lead to test locations instead of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        InitZoltProgram();
        auto *f = new TMainForm({QStringLiteral("zolt"), QStringLiteral("-HANDSOFF")});
        f->resize(1200, 600);
        f->show();
        QCoreApplication::processEvents();
        return f;
    }();
    if (!form) state.SkipWithError("needs a widget application: run with --benchmark_filter=MainForm");
    return form;
}

void BM_MainFormEnableMenus(benchmark::State &state)
{
    TMainForm *form = mainForm(state);
    if (!form) return;
    FakeOutput output;
    if (state.range(0)) form->LastActiveGraphForm = &output;
    for (auto _ : state) form->EnableMenus(false);
    // The fake output lives on this function's stack and the form outlives it, so the pointer is
    // cleared before returning. The extra call then sets the menus for no active output.
    form->LastActiveGraphForm = nullptr;
    form->EnableMenus(false);
}
BENCHMARK(BM_MainFormEnableMenus)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MainFormAdjustAllPages(benchmark::State &state)
{
    TMainForm *form = mainForm(state);
    if (!form) return;
    int k = 0;
    // Gives 500 for k = 0, 1400 for k = 1, then 500 again: no call gets the same value as the one
    // before.
    for (auto _ : state) form->AdjustAllPages((k++ % 2) ? 1400 : 500);
}
BENCHMARK(BM_MainFormAdjustAllPages)->Unit(benchmark::kMicrosecond);

// Opening and saving through the file commands, to compare with the reader's and
// writer's own benchmarks (BM_ReadGEDCOMFile, BM_WriteGEDCOMFile) on the file named
// by ZOLT_BENCH_GEDCOM. The task checks on opening are off, as the reader runs none.
class BenchDialogs : public IShellFileDialogs
{
public:
    std::optional<TFileChoice> Open(QWidget *, const QString &, const QString &) override { return choice; }
    std::optional<TFileChoice> Save(QWidget *, const QString &, const QString &, const QString &) override
    {
        return choice;
    }
    TFileChoice choice;
};

void BM_MainFormLoadFile(benchmark::State &state)
{
    TMainForm *form = mainForm(state);
    const QString path = QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM"));
    if (!form) return;
    if (path.isEmpty() || !QFile::exists(path)) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    ExceptionsToNotes = 2;
    TasksCheckOnOpen = false;
    form->Prompts.message = [](const QString &, const QString &) {};
    for (auto _ : state) form->LoadFile(path, 0, false);
}
BENCHMARK(BM_MainFormLoadFile)->Unit(benchmark::kMillisecond);

void BM_MainFormSaveAs(benchmark::State &state)
{
    TMainForm *form = mainForm(state);
    const QString path = QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM"));
    if (!form) return;
    if (path.isEmpty() || !QFile::exists(path)) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    ExceptionsToNotes = 2;
    TasksCheckOnOpen = false;
    form->Prompts.message = [](const QString &, const QString &) {};
    form->LoadFile(path, 0, false);
    auto dialogs = std::make_unique<BenchDialogs>();
    dialogs->choice = TFileChoice{QDir::temp().filePath(QStringLiteral("zolt-bench-saveas.ged")), 1};
    // Copied before the move below, which leaves dialogs null; the clean-up still needs the name.
    const QString target = dialogs->choice.fileName;
    form->FileDialogs = std::move(dialogs);
    // From the second iteration on, the target of the save before is already there.
    for (auto _ : state) form->FileSaveAsExecute();
    QFile::remove(target);
    QFile::remove(target + QStringLiteral(".backup"));
}
BENCHMARK(BM_MainFormSaveAs)->Unit(benchmark::kMillisecond);
} // namespace
