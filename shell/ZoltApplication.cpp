#include "shell/ZoltApplication.h"

#include "controls/DialogFonts.h"
#include "model/Language.h"
#include "people/TaskClasses.h"
#include "shell/ConfirmForm.h"
#include "shell/MainForm.h"

#include <QDebug>
#include <QMessageBox>

#include <exception>

TZoltApplication::TZoltApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Quor"));
    setApplicationName(QStringLiteral("Zolt"));
    setApplicationDisplayName(QStringLiteral("Zolt!"));
}

bool TZoltApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        qWarning().noquote() << "Zolt!: error in a handler:" << text;
        QMessageBox::critical(activeWindow(), QStringLiteral("Error"), text);
    } catch (...) {
        qWarning().noquote() << "Zolt!: unknown error in a handler";
        QMessageBox::critical(activeWindow(), QStringLiteral("Error"), QStringLiteral("Unknown error"));
    }
    return false;
}

void InitZoltProgram()
{
    InitLanguage();
    InitDialogFonts();
    InstallConfirmDialogs();
    InstallTaskChecks();
}

int RunZoltProgram()
{
    InitZoltProgram();
    TMainForm form;
    if (form.EndProgram) return *form.EndProgram;
    form.show();
    return QApplication::exec();
}
