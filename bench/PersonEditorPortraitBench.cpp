#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "people/PortraitLoader.h"
#include "people/TaskClasses.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <time.h>

// The person editor's load with the task check and the portrait on the large
// file (ZOLT_BENCH_GEDCOM), and stepping through persons whose portraits are
// camera-sized JPEGs. Needs a widget application: run alone
// (--benchmark_filter=PersonEditorPortrait).
namespace
{

TFamTree *portraitTree(benchmark::State &state)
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
        SetCurrentTree(t);
        if (!ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr)) return nullptr;
        if (!TaskChecks()) InstallTaskChecks();
        return t;
    }();
    if (!tree)
        state.SkipWithError("needs ZOLT_BENCH_GEDCOM and a widget application (--benchmark_filter=PersonEditorPortrait)");
    else
        SetCurrentTree(tree);
    return tree;
}

QTemporaryDir &benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A picture with some detail, so that the encoder and decoder do real work.
QImage cameraPicture(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 120, 200));
    QPainter p(&image);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv((seed * 37 + i * 23) % 360, 200, 150));
        p.drawEllipse(QPoint((i * 977) % w, (i * 613) % h), w / 9, h / 7);
    }
    return image;
}

QString savedPicture(const QString &name, int w, int h, int seed)
{
    const QString path = benchDir().filePath(name);
    if (!QFile::exists(path)) cameraPicture(w, h, seed).save(path, "JPEG", 85);
    return path;
}

// A made-up person with 3 partnerships and 15 children, a portrait, and one child
// whose dates fail a check, so that the task bar has something to show.
TIndividual *bigFamily(TFamTree *tree, const QString &portrait)
{
    auto *parent = new TIndividual(tree);
    parent->SetLastName(QStringLiteral("Portraitbench"));
    parent->SetSex(QStringLiteral("M"));
    parent->SetPrimaryDateStr(evBIRT, QStringLiteral("1850"));
    for (int f = 0; f < 3; ++f) {
        auto *partner = new TIndividual(tree);
        partner->SetSex(QStringLiteral("F"));
        auto *fam = new TFamily(tree);
        fam->Husband = parent;
        fam->wife = partner;
        parent->AddMarriage(fam);
        partner->AddMarriage(fam);
        for (int c = 0; c < 5; ++c) {
            auto *child = new TIndividual(tree);
            child->SetFirstName(QStringLiteral("Child %1").arg(f * 5 + c));
            child->SetPrimaryDateStr(evBIRT, QString::number(1880 + f * 5 + c));
            fam->Children->Add(child, csGenetic, csGenetic);
            child->AddParents(fam);
        }
    }
    parent->GetMarriage(2)->Children->GetIndi(4)->SetPrimaryDateStr(evDEAT, QStringLiteral("1800"));
    parent->AddMedium(AddFromFile(tree->Multimedias, portrait, tree));
    return parent;
}

void waitForPortrait(TIndiForm *form)
{
    QElapsedTimer t;
    t.start();
    while (form->PortraitFileName != form->neededportraitfilename &&
           form->PortraitFileName != form->neededportraitfilename + QStringLiteral("*broken") && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Two such persons in turn, so that every load asks for the other portrait.
void BM_PersonEditorPortraitSetIndividual(benchmark::State &state)
{
    TFamTree *tree = portraitTree(state);
    if (!tree) return;
    static TIndividual *first = bigFamily(tree, savedPicture(QStringLiteral("a.jpg"), 640, 480, 1));
    static TIndividual *second = bigFamily(tree, savedPicture(QStringLiteral("b.jpg"), 640, 480, 2));
    TaskAdvisor = true;
    TIndiForm *form = OpenIndiForm();
    form->show();
    form->resize(1000, 700);
    QCoreApplication::processEvents();
    const int uiDecodes = TPortraitLoader::UiThreadDecodeCount();
    bool odd = false;
    int shown = 0;
    for (auto _ : state) {
        odd = !odd;
        form->SetIndividual(odd ? first : second, nullptr);
        state.PauseTiming();
        shown += form->RecentlyShownTask() != nullptr;
        waitForPortrait(form);
        state.ResumeTiming();
    }
    state.counters["families"] = first->MarriageCount();
    state.counters["taskShown"] = double(shown) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["uiThreadDecodes"] = TPortraitLoader::UiThreadDecodeCount() - uiDecodes;
    form->SetIndividual(nullptr, nullptr);
    delete form;
}
BENCHMARK(BM_PersonEditorPortraitSetIndividual)->Unit(benchmark::kMillisecond);

// CPU time of the calling thread: a step's own work, apart from waiting for a core.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

// Fifty persons with 6000 x 4000 JPEG portraits, one after the other as a user
// steps through them: every turn of the event loop is timed, the decoding must
// stay off the user-interface thread and memory must not pile up.
void BM_PersonEditorPortraitStepping(benchmark::State &state)
{
    TFamTree *tree = portraitTree(state);
    if (!tree) return;
    static QList<TIndividual *> persons = [tree] {
        const QString big = savedPicture(QStringLiteral("camera.jpg"), 6000, 4000, 7);
        QList<TIndividual *> list;
        for (int i = 0; i < 50; ++i) {
            // Own files, so that each is decoded.
            const QString copy = benchDir().filePath(QStringLiteral("camera%1.jpg").arg(i));
            if (!QFile::exists(copy)) QFile::copy(big, copy);
            auto *p = new TIndividual(tree);
            p->SetLastName(QStringLiteral("Camera %1").arg(i));
            p->AddMedium(AddFromFile(tree->Multimedias, copy, tree));
            list.append(p);
        }
        return list;
    }();
    TIndiForm *form = OpenIndiForm();
    form->show();
    form->resize(1000, 700);
    QCoreApplication::processEvents();
    const int uiDecodes = TPortraitLoader::UiThreadDecodeCount();
    const qint64 before = residentBytes();
    qint64 longestStepNs = 0, longestLoadNs = 0, longestStepCpuNs = 0, longestAlignCpuNs = 0, longestPaintCpuNs = 0;
    int broken = 0, slowSteps = 0, slowestPerson = -1;
    for (auto _ : state) {
        for (TIndividual *p : persons) {
            QElapsedTimer t;
            t.start();
            form->SetIndividual(p, nullptr);
            longestLoadNs = std::max(longestLoadNs, t.nsecsElapsed());
            // A user looks for a moment; each turn of the event loop meanwhile is one UI step.
            QElapsedTimer wait;
            wait.start();
            while (form->PortraitFileName != form->neededportraitfilename &&
                   form->PortraitFileName != form->neededportraitfilename + QStringLiteral("*broken") &&
                   wait.elapsed() < 20000) {
                QElapsedTimer step;
                step.start();
                const qint64 cpu = threadCpuNs();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                longestStepCpuNs = std::max(longestStepCpuNs, threadCpuNs() - cpu);
                const qint64 ns = step.nsecsElapsed();
                slowSteps += ns > 30000000;
                if (ns > longestStepNs) slowestPerson = int(persons.indexOf(p));
                longestStepNs = std::max(longestStepNs, ns);
            }
            broken += form->PortraitFileName != form->neededportraitfilename;
            // The parts of a step: laying the window out and painting it whole.
            qint64 cpu = threadCpuNs();
            form->DoAlign();
            longestAlignCpuNs = std::max(longestAlignCpuNs, threadCpuNs() - cpu);
            cpu = threadCpuNs();
            form->repaint();
            longestPaintCpuNs = std::max(longestPaintCpuNs, threadCpuNs() - cpu);
        }
    }
    state.counters["persons"] = persons.size();
    state.counters["maxLoadMs"] = longestLoadNs / 1e6;
    state.counters["maxUiStepMs"] = longestStepNs / 1e6;
    state.counters["maxUiStepCpuMs"] = longestStepCpuNs / 1e6;
    state.counters["maxAlignCpuMs"] = longestAlignCpuNs / 1e6;
    state.counters["maxPaintCpuMs"] = longestPaintCpuNs / 1e6;
    state.counters["memoryGrowthMB"] = (residentBytes() - before) / 1048576.0;
    state.counters["uiThreadDecodes"] = TPortraitLoader::UiThreadDecodeCount() - uiDecodes;
    state.counters["broken"] = broken;
    state.counters["stepsOver30ms"] = slowSteps;
    state.counters["slowestPerson"] = slowestPerson;
    form->SetIndividual(nullptr, nullptr);
    delete form;
}
BENCHMARK(BM_PersonEditorPortraitStepping)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
