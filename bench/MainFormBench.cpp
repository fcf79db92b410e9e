#include "controls/QuorRibbon.h"
#include "shell/CommandLine.h"
#include "shell/MainForm.h"
#include "shell/RibbonResize.h"
#include "shell/ZoltApplication.h"

#include <QApplication>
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

TMainForm *mainForm(benchmark::State &state)
{
    static TMainForm *form = [] () -> TMainForm * {
        if (QCoreApplication::instance() && !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            qputenv("ZOLT_NO_SPLASH", "1");
            static int argc = 1;
            static char name[] = "zolt_bench";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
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
    form->LastActiveGraphForm = nullptr;
    form->EnableMenus(false);
}
BENCHMARK(BM_MainFormEnableMenus)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MainFormAdjustAllPages(benchmark::State &state)
{
    TMainForm *form = mainForm(state);
    if (!form) return;
    int k = 0;
    for (auto _ : state) form->AdjustAllPages((k++ % 2) ? 1400 : 500);
}
BENCHMARK(BM_MainFormAdjustAllPages)->Unit(benchmark::kMicrosecond);
} // namespace
