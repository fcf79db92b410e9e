// The windows on a large tree as a user meets them: opening the file from the main
// window, the person chooser with a name typed, the person editor stepping through
// persons, the places, sources and media windows. Each step is driven through the
// event loop of the widget application; besides the wall time of a step, the longest
// single event the UI thread handled counts (what a user waits for after a key or a
// click). The file is named by ZOLT_BENCH_GEDCOM (python3 ../shared/tools/gen-gedcom.py
// 100000 /tmp/syn100k.ged). Run these alone (--benchmark_filter=Windows): they need
// the application made here. With ZOLT_BENCH_SLOW_EVENTS_MS=30 every recorded event
// longer than 30 ms is written to stderr, not only the longest, with its start on the
// monotonic clock.
#include "controls/ConditionEditor.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/ShellDialogs.h"
#include "controls/ShellWindows.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "shell/MainForm.h"
#include "shell/ZoltApplication.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace
{

// Times every event the UI thread dispatches from its running event loop. Events
// sent from inside a handler belong to that handler's time; a nested loop (a modal
// dialog) starts a new level whose events are timed on their own.
class TTimedApplication : public TZoltApplication
{
public:
    using TZoltApplication::TZoltApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool outer = FDepth == 0;
        // The receiver may be freed by its own event (a deferred delete).
        const char *cls = outer && Recording ? receiver->metaObject()->className() : nullptr;
        QString name = cls ? receiver->objectName() : QString();
        // A timer is known by whom it works for.
        if (cls && name.isEmpty() && receiver->parent())
            name = QStringLiteral("in %1").arg(QString::fromLatin1(receiver->parent()->metaObject()->className()));
        const int type = int(event->type());
        if (outer) {
            FClock.start();
            if (FSlowMs > 0) {
                FCpuStart = threadCpuMs();
                clock_gettime(CLOCK_MONOTONIC, &FStartedAt);
            }
        }
        ++FDepth;
        const bool result = TZoltApplication::notify(receiver, event);
        --FDepth;
        if (outer) {
            ++Events;
            LastEnd.restart();
            const double ms = double(FClock.nsecsElapsed()) / 1e6;
            if (Recording && (ms > Longest || (FSlowMs > 0 && ms > FSlowMs))) {
                const QString what = QStringLiteral("%1/%2 event %3").arg(QString::fromLatin1(cls), name).arg(type);
                if (FSlowMs > 0 && ms > FSlowMs)
                    fprintf(stderr, "slow event %.1f ms (%.1f ms CPU) at %ld.%06ld: %s\n", ms,
                            threadCpuMs() - FCpuStart, long(FStartedAt.tv_sec), long(FStartedAt.tv_nsec / 1000),
                            qPrintable(what));
                if (ms > Longest) {
                    Longest = ms;
                    LongestWhat = what;
                }
            }
        }
        return result;
    }

    // Runs body as the outermost level: the loop of a modal dialog calls it.
    template <class F> void AtOuterLevel(F body)
    {
        const int depth = std::exchange(FDepth, 0);
        const QElapsedTimer clock = FClock;
        body();
        FDepth = depth;
        FClock = clock;
    }

    // Handles events until none came for quietMs (timers of a second and more aside),
    // at most for 60 s: a timer that never stops must not hang the benchmark.
    void Settle(int quietMs = 150)
    {
        LastEnd.restart();
        QElapsedTimer cap;
        cap.start();
        while (LastEnd.elapsed() < quietMs && cap.elapsed() < 60000) {
            processEvents(QEventLoop::AllEvents, 20);
        }
    }

    void StartRecording()
    {
        Longest = 0;
        LongestWhat.clear();
        Recording = true;
    }

    quint64 Events = 0;
    QElapsedTimer LastEnd;
    bool Recording = false;
    double Longest = 0;
    QString LongestWhat;

private:
    int FDepth = 0;
    QElapsedTimer FClock;
    const double FSlowMs = qEnvironmentVariable("ZOLT_BENCH_SLOW_EVENTS_MS").toDouble();
    double FCpuStart = 0;
    // When the event began on the monotonic clock, to find it in a profile recorded
    // with that clock (perf record -k CLOCK_MONOTONIC).
    timespec FStartedAt{};
    // On a busy machine a long event may be one the scheduler held up: its CPU time
    // tells.
    static double threadCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
};

TTimedApplication *timedApp()
{
    return dynamic_cast<TTimedApplication *>(QCoreApplication::instance());
}

class BenchDialogs : public IShellFileDialogs
{
public:
    std::optional<TFileChoice> Open(QWidget *, const QString &, const QString &) override { return choice; }
    std::optional<TFileChoice> Save(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    TFileChoice choice;
};

QString benchFile()
{
    return QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM"));
}

// The main window, made once, shown at 1400 x 900 with the settings of a new user
// (the task checks run on opening).
TMainForm *mainWindow(benchmark::State &state)
{
    static TMainForm *form = []() -> TMainForm * {
        if (QCoreApplication::instance() && !timedApp()) return nullptr;
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            qputenv("ZOLT_NO_SPLASH", "1");
            static int argc = 1;
            static char name[] = "zolt_bench";
            static char *argv[] = {name, nullptr};
            new TTimedApplication(argc, argv);
        }
        QStandardPaths::setTestModeEnabled(true);
        // A blinking caret would keep the event loop from ever settling.
        QApplication::setCursorFlashTime(0);
        InitZoltProgram();
        auto *f = new TMainForm({QStringLiteral("zolt"), QStringLiteral("-HANDSOFF")});
        f->Prompts.message = [](const QString &, const QString &) {};
        f->Prompts.askSave = [] { return QMessageBox::No; };
        auto dialogs = std::make_unique<BenchDialogs>();
        dialogs->choice = TFileChoice{benchFile(), 0};
        f->FileDialogs = std::move(dialogs);
        f->resize(1400, 900);
        f->show();
        timedApp()->Settle();
        return f;
    }();
    if (!form) state.SkipWithError("needs the application made here: run with --benchmark_filter=Windows");
    else if (benchFile().isEmpty() || !QFile::exists(benchFile())) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return nullptr;
    }
    return form;
}

// The tree of the file, opened once through the main window.
TFamTree *openedTree(TMainForm *form)
{
    TFamTree *tree = CurrentTree();
    if (!tree || tree->INDIviduals.Count() == 0) {
        TasksCheckOnOpen = true;
        ExceptionsToNotes = 2;
        form->FileOpenExecute();
        timedApp()->Settle();
        tree = CurrentTree();
    }
    return tree;
}

// Queues a call as the click of a command would run: as an event of its own.
template <class F> void post(QObject *context, F call)
{
    QMetaObject::invokeMethod(context, call, Qt::QueuedConnection);
}

// Open through the application menu with the task checks on: wall time to the
// window with the status window shown, the part of the command after the read (no
// progress bar shows there), and the longest event after the command. Argument 1
// runs the checks in one go inside the command, as the window used to: the figures
// to compare with.
void BM_WindowsOpenFile(benchmark::State &state)
{
    TMainForm *form = mainWindow(state);
    if (!form) return;
    TTimedApplication *app = timedApp();
    const bool inOneGo = state.range(0) == 1;
    TasksCheckOnOpen = !inOneGo;
    ExceptionsToNotes = 2;
    double usable = 0, afterRead = 0, settled = 0, longest = 0;
    QString longestWhat;
    for (auto _ : state) {
        QElapsedTimer wall;
        QElapsedTimer readEnd;
        qint64 commandEnd = -1;
        // The progress bar hides when the read is done.
        struct TWatch : QObject {
            QProgressBar *bar = nullptr;
            QElapsedTimer *readEnd = nullptr;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (o == bar && e->type() == QEvent::Hide && !readEnd->isValid()) readEnd->start();
                return false;
            }
        } watch;
        watch.bar = form->ProgressBar;
        watch.readEnd = &readEnd;
        form->ProgressBar->installEventFilter(&watch);
        wall.start();
        app->Recording = false;
        post(form, [&] {
            form->FileOpenExecute();
            if (inOneGo && CurrentTree()) TaskCheckRunner()->RunForTree(CurrentTree());
            commandEnd = wall.elapsed();
        });
        while (commandEnd < 0) app->processEvents(QEventLoop::AllEvents, 20);
        form->ProgressBar->removeEventFilter(&watch);
        usable += double(wall.nsecsElapsed()) / 1e6;
        afterRead += readEnd.isValid() ? double(readEnd.nsecsElapsed()) / 1e6 : 0;
        app->StartRecording();
        app->Settle();
        settled += double(wall.elapsed() - app->LastEnd.elapsed());
        if (app->Longest > longest) {
            longest = app->Longest;
            longestWhat = app->LongestWhat;
        }
        app->Recording = false;
    }
    const double n = double(state.iterations());
    state.counters["usable_ms"] = usable / n;
    state.counters["after_read_ms"] = afterRead / n;
    state.counters["settled_ms"] = settled / n;
    state.counters["longest_event_ms"] = longest;
    state.counters["persons"] = CurrentTree() ? CurrentTree()->INDIviduals.Count() : 0;
    state.counters["tasks"] = CurrentTree() ? double(CurrentTree()->TASKs.size()) : 0;
    state.SetLabel(longestWhat.toStdString());
    TasksCheckOnOpen = true;
}
BENCHMARK(BM_WindowsOpenFile)->ArgName("checks_in_one_go")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// "Edit person": the chooser opens on the whole tree (open_ms: the command's own
// event; listed_ms: until the whole tree is listed, with the longest event meanwhile),
// a surname is typed into the condition's name field key by key, the list refills
// (typed_to_list_ms from the first key to the last event, last_key_to_list_ms from
// the last key to the list's new rows, what a user waits for after typing, and
// pause_to_list_ms from the end of the typing pause to the new rows); then it is
// cancelled.
void BM_WindowsChooserTypeName(benchmark::State &state)
{
    TMainForm *form = mainWindow(state);
    if (!form || !openedTree(form)) return;
    TTimedApplication *app = timedApp();
    double open = 0, filledIn = 0, longestFill = 0, typed = 0, afterKey = 0, afterPause = 0,
           longestTyping = 0;
    int listed = 0;
    QString what;
    for (auto _ : state) {
        QElapsedTimer wall;
        bool done = false;
        IndiSelectRunHook = [&](TIndiNewOrSelectForm *chooser) {
            chooser->show();
            open += double(wall.nsecsElapsed()) / 1e6;
            app->AtOuterLevel([&] {
                // A large tree is read and sorted after the window shows, then listed.
                app->StartRecording();
                app->Settle(50);
                filledIn += double(wall.elapsed() - app->LastEnd.elapsed());
                longestFill = std::max(longestFill, app->Longest);
                QLineEdit *field = nullptr;
                for (QLineEdit *e : chooser->Frame->findChildren<QLineEdit *>())
                    if (e->isVisible()) {
                        field = e;
                        break;
                    }
                QWidget *target = field ? static_cast<QWidget *>(field) : chooser->Frame->Code;
                target->setFocus();
                app->StartRecording();
                QElapsedTimer typing;
                typing.start();
                // The refill starts when the typing pause ends (the fill timer's tick).
                qint64 tick = -1, reset = -1, lastKey = -1;
                const QMetaObject::Connection ticks =
                    QObject::connect(chooser->FillTimer, &QTimer::timeout, [&] { tick = typing.elapsed(); });
                const QMetaObject::Connection resets = QObject::connect(
                    chooser->List->model(), &QAbstractItemModel::modelReset, [&] { reset = typing.elapsed(); });
                for (QChar c : QStringLiteral("Schmidt")) {
                    lastKey = typing.elapsed();
                    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
                    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
                    app->processEvents();
                    QElapsedTimer gap;
                    gap.start();
                    while (gap.elapsed() < 120) app->processEvents(QEventLoop::AllEvents, 10);
                }
                // The refill runs after the typing pause.
                app->Settle(700);
                const qint64 listedAt = typing.elapsed() - app->LastEnd.elapsed();
                QObject::disconnect(ticks);
                QObject::disconnect(resets);
                typed += double(listedAt);
                afterKey += reset >= lastKey ? double(reset - lastKey) : 0;
                afterPause += tick >= 0 && reset >= tick ? double(reset - tick) : 0;
                longestTyping = std::max(longestTyping, app->Longest);
                if (app->Longest >= longestTyping) what = app->LongestWhat;
                app->Recording = false;
                listed = int(chooser->filter.Listed().size());
            });
            done = true;
            return int(QDialog::Rejected);
        };
        wall.start();
        post(form, [form] { form->EditEditIndiExecute(); });
        while (!done) app->processEvents(QEventLoop::AllEvents, 20);
        app->Settle();
        IndiSelectRunHook = nullptr;
    }
    const double n = double(state.iterations());
    state.counters["open_ms"] = open / n;
    state.counters["listed_ms"] = filledIn / n;
    state.counters["fill_longest_event_ms"] = longestFill;
    state.counters["typed_to_list_ms"] = typed / n;
    state.counters["last_key_to_list_ms"] = afterKey / n;
    state.counters["pause_to_list_ms"] = afterPause / n;
    state.counters["longest_event_ms"] = longestTyping;
    state.counters["listed"] = listed;
    state.SetLabel(what.toStdString());
}
BENCHMARK(BM_WindowsChooserTypeName)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The person editor opened on a person, then shown 50 further persons one after
// another, each as the click that shows a person does.
void BM_WindowsPersonEditorStep50(benchmark::State &state)
{
    TMainForm *form = mainWindow(state);
    TFamTree *tree = form ? openedTree(form) : nullptr;
    if (!tree) return;
    TTimedApplication *app = timedApp();
    double first = 0, steps = 0, longest = 0, longestOpen = 0;
    QString what, whatOpen;
    int start = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        app->StartRecording();
        post(form, [form, tree, start] { form->ShowObject(tree->INDIviduals.GetItem(start)); });
        app->Settle(50);
        first += double(wall.elapsed() - app->LastEnd.elapsed());
        if (app->Longest > longestOpen) {
            longestOpen = app->Longest;
            whatOpen = app->LongestWhat;
        }
        app->StartRecording();
        QElapsedTimer stepping;
        stepping.start();
        for (int i = 1; i <= 50; ++i) {
            TIndividual *p = tree->INDIviduals.GetItem((start + i * 997) % tree->INDIviduals.Count());
            post(form, [form, p] { form->ShowObject(p); });
            app->processEvents();
        }
        app->Settle(50);
        steps += double(stepping.elapsed() - app->LastEnd.elapsed());
        if (app->Longest > longest) {
            longest = app->Longest;
            what = app->LongestWhat;
        }
        app->Recording = false;
        if (IShellWindow *w = form->Window(TShellWindowKind::PersonEditor)) w->Close();
        app->Settle(50);
        start += 50;
    }
    const double n = double(state.iterations());
    state.counters["open_ms"] = first / n;
    state.counters["per_step_ms"] = steps / n / 50;
    state.counters["open_longest_event_ms"] = longestOpen;
    state.counters["longest_event_ms"] = longest;
    state.SetLabel((whatOpen + QStringLiteral("; ") + what).toStdString());
}
BENCHMARK(BM_WindowsPersonEditorStep50)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Opening a list window from its command until its list is filled.
void BM_WindowsListWindow(benchmark::State &state)
{
    TMainForm *form = mainWindow(state);
    if (!form || !openedTree(form)) return;
    TTimedApplication *app = timedApp();
    const TShellWindowKind kinds[] = {TShellWindowKind::PlacesList, TShellWindowKind::SourcesList,
                                      TShellWindowKind::MediaList};
    const TShellWindowKind kind = kinds[state.range(0)];
    // The generated file has no media: 5,000 are added, each held by a person. Their
    // files do not exist, so no picture is decoded.
    static bool mediaAdded = false;
    if (kind == TShellWindowKind::MediaList && !mediaAdded) {
        mediaAdded = true;
        TFamTree *tree = CurrentTree();
        for (int i = 0; i < 5000; ++i) {
            TMultimedia *m = AddFromFile(tree->Multimedias, QStringLiteral("/nonexistent/zolt-bench/photo%1.jpg").arg(i), tree);
            tree->INDIviduals.GetItem((i * 19) % tree->INDIviduals.Count())->AddMedium(m);
        }
    }
    double filled = 0, longest = 0;
    QString what;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        app->StartRecording();
        post(form, [form, kind] {
            switch (kind) {
            case TShellWindowKind::PlacesList: form->EditLocationsExecute(); break;
            case TShellWindowKind::SourcesList: form->EditSourcesExecute(); break;
            default: form->EditMediaExecute(); break;
            }
        });
        app->Settle();
        filled += double(wall.elapsed() - app->LastEnd.elapsed());
        if (app->Longest > longest) {
            longest = app->Longest;
            what = app->LongestWhat;
        }
        app->Recording = false;
        if (IShellWindow *w = form->Window(kind)) w->Close();
        app->Settle(50);
    }
    state.counters["filled_ms"] = filled / double(state.iterations());
    state.counters["longest_event_ms"] = longest;
    state.SetLabel(what.toStdString());
}
BENCHMARK(BM_WindowsListWindow)
    ->ArgName("places_sources_media")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
