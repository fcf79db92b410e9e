#include "shell/ZoltApplication.h"

#include "controls/ConfirmForm.h"
#include "controls/DialogFonts.h"
#include "controls/PlainText.h"
#include "controls/ReadableColors.h"
#include "controls/WindowKeeper.h"
#include "model/Language.h"
#include "output/InstallOutput.h"
#include "people/TaskClasses.h"
#include "platform/MallocInfo.h"
#include "platform/ThreadPools.h"
#include "shell/Install.h"
#include "shell/MainForm.h"
#include "shell/SetupForm.h"

#include <QDebug>
#include <QMessageBox>
#include <QThread>

#include <algorithm>
#include <exception>

TZoltApplication::TZoltApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Quor"));
    setApplicationName(QStringLiteral("Zolt"));
    setApplicationDisplayName(QStringLiteral("Zolt!"));
}

bool RunGuarded(const std::function<bool()> &handler, const std::function<void(const QString &)> &show)
{
    QString text;
    try {
        return handler();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    qWarning().noquote() << "Zolt!: error in a handler:" << text;
    if (show) show(text);
    else PlainMessageBox(QApplication::activeWindow(), QMessageBox::Critical, GetText(36602), text);
    return false;
}

namespace
{
// How many events the UI thread is handling inside one another: a paint or a key
// sent from a handler belongs to the handler's event.
int UiNotifyDepth = 0;
// The most one event's clean-up may take; what is left waits for the next event.
constexpr double kSortFreedBudgetMs = 8;
} // namespace

bool TZoltApplication::notify(QObject *receiver, QEvent *event)
{
    const bool uiThread = QThread::currentThread() == thread();
    if (uiThread) ++UiNotifyDepth;
    const bool result = RunGuarded([&] { return QApplication::notify(receiver, event); });
    if (!uiThread) return result;
    --UiNotifyDepth;
    // An event of the running loop (a modal dialog's loop included) has ended: the
    // blocks it freed are sorted now, while it is still its own time, rather than
    // by whichever paint next asks for memory (see sortFreedMemory).
    if (UiNotifyDepth == std::max(0, thread()->loopLevel() - 1))
        zolt::sortFreedMemory(kSortFreedBudgetMs);
    return result;
}

void InitZoltProgram()
{
    zolt::KeepPaintThreadsReady();
    InitLanguage();
    InitDialogFonts();
    InstallConfirmDialogs();
    InstallTaskChecks();
    InstallOutput();
    InstallWindowKeeper();
    // Every window shows it, the output windows inside the main window too.
    QApplication::setWindowIcon(ProgramIcon());
    QPalette palette = QApplication::palette();
    MakeSelectionReadable(palette);
    QApplication::setPalette(palette);
}

int RunZoltProgram()
{
    InitZoltProgram();
    InstallCommandLineInstaller();
    TMainForm form(QApplication::arguments());
    if (form.EndProgram) return *form.EndProgram;
    CreateSetupForm();
    SetupForm()->OpenInstaller = [&form] { form.InstallFromAbout(); };
    form.show();
    return QApplication::exec();
}
