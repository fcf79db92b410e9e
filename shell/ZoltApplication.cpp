#include "shell/ZoltApplication.h"

#include "controls/ConfirmForm.h"
#include "controls/DialogFonts.h"
#include "controls/PlainText.h"
#include "controls/ReadableColors.h"
#include "controls/WindowKeeper.h"
#include "model/Language.h"
#include "output/InstallOutput.h"
#include "people/TaskClasses.h"
#include "platform/ThreadPools.h"
#include "shell/Install.h"
#include "shell/MainForm.h"
#include "shell/SetupForm.h"

#include <QDebug>
#include <QMessageBox>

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

bool TZoltApplication::notify(QObject *receiver, QEvent *event)
{
    return RunGuarded([&] { return QApplication::notify(receiver, event); });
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
