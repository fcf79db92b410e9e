/*
 * Runs the export wizard in its three modes and opens the status window. Neither window reaches
 * into the main window directly: each gets a set of services, mostly functions that call back into
 * it for dialogs, messages, links and the choice of persons. Where the main window has its own
 * function set for a task, that one is used, and the built-in way serves otherwise. The wizard is
 * modal and ends within the call, while the status window stays open and is reused.
 */
#include "shell/MainForm.h"

#include "controls/IndiNewOrSelect.h"
#include "controls/ShellDialogs.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "gedcom/PortableCopy.h"
#include "platform/MailClient.h"
#include "shell/ExportWizard.h"
#include "shell/StatusForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

#include <memory>

// Passes on web and mail links, and local links only when they lead to an existing folder. For
// anything else, a link to a single file included, it returns false and starts nothing.
bool OpenLinkWithDesktop(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == u"mailto" || scheme == u"http" || scheme == u"https")
        return LaunchWithDesktopOrTell(url, QApplication::activeWindow());
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
        return LaunchWithDesktopOrTell(url, QApplication::activeWindow());
    return false;
}

static void runExportWizard(TMainForm *form, TExportWizardMode mode)
{
    TFamTree *tree = CurrentTree();
    if (!tree) return;
    // Made at the first export and kept by the form, so later exports use the same client. The
    // services hold only plain pointers to it and to the file dialogs.
    if (!form->MailClient) form->MailClient = std::make_unique<zolt::XdgMailClient>();
    TExportWizardServices services;
    services.files = form->FileDialogs.get();
    services.mail = form->MailClient.get();
    services.message = [form](const QString &text) {
        if (form->Prompts.message) form->Prompts.message(text, QStringLiteral("Zolt!"));
    };
    services.openUrl = [form](const QUrl &url) { return form->OpenUrl ? form->OpenUrl(url) : OpenLinkWithDesktop(url); };
    services.freeSpace = form->FreeSpace;
    services.sources = form->PortableSources;
    if (!services.sources)
        // The plug-ins' own files, never the private copies they were loaded from.
        services.sources = [form] { return RunningProgramSources(form->PlugIns ? form->PlugIns->DLLFileNames() : QStringList{}); };
    services.choose = [form](bool several) -> QList<TIndividual *> {
        if (form->SelectIndividual) {
            const auto chosen = form->SelectIndividual(
                TChooserRequest{TChooserMode::Select, several, several ? GetText(5010) : QString(), {}});
            // A cancelled choice becomes an empty list, here and in the built-in choosers below.
            return chosen ? *chosen : QList<TIndividual *>{};
        }
        if (several) {
            // The returned list is owned and freed here; the caller gets a copy of its pointers,
            // not of the persons.
            std::unique_ptr<TIndividuals> list(
                ::SelectIndividuals(modeSelectMulti, GetText(5010), genderDontCare, QString(), nullptr));
            return list ? QList<TIndividual *>(list->begin(), list->end()) : QList<TIndividual *>{};
        }
        TIndividual *indi = ::SelectIndividual(modeSelect, QString(), genderDontCare, QString(), QString(), nullptr);
        return indi ? QList<TIndividual *>{indi} : QList<TIndividual *>{};
    };
    TExportWizardForm wizard(tree, mode, std::move(services), form);
    wizard.exec();
    // Runs however the wizard ended, so no export tags stay behind in the tree.
    tree->ClearAllTagsForExport();
}

void TMainForm::FileExportGedcomExecute()
{
    runExportWizard(this, exportToFile);
}

void TMainForm::FileExportToMailExecute()
{
    runExportWizard(this, exportToMail);
}

void TMainForm::FileExportToGoExecute()
{
    runExportWizard(this, exportToGo);
}

void TMainForm::FileStatusExecute()
{
    // An open status window is rebuilt and brought forward instead of making a second one.
    if (IShellWindow *w = Window(TShellWindowKind::Status)) {
        w->Rebuild(rbAll);
        BringToFront(w);
        return;
    }
    TStatusServices services;
    services.runCommand = [this](const QString &action) {
        // A command that is unknown or disabled at that moment is ignored.
        if (QAction *a = Action(action); a && a->isEnabled()) a->trigger();
    };
    services.showPerson = [this](TIndividual *indi) { ShowObject(indi); };
    services.chooseHomePerson = [this]() -> TIndividual * {
        if (SelectIndividual) {
            const auto chosen = SelectIndividual(TChooserRequest{TChooserMode::Select, false, GetText(5880), {}});
            // Null means that no person was chosen.
            return chosen && !chosen->isEmpty() ? chosen->first() : nullptr;
        }
        return ::SelectIndividual(modeBoth, GetText(5880), genderDontCare, QString(), QString(), nullptr);
    };
    services.openUrl = [this](const QUrl &url) { return OpenUrl ? OpenUrl(url) : OpenLinkWithDesktop(url); };
    services.files = FileDialogs.get();
    services.image = [this](int index) { return RibbonImages.value(index); };
    services.closed = [this](TStatusForm *form) { WindowClosed(form); };
    auto *form = new TStatusForm(std::move(services), this);
    form->setWindowFlag(Qt::Window);
    // Entered before it is shown; the closed service above reports its end to WindowClosed.
    FWindows.insert(TShellWindowKind::Status, form);
    form->show();
    // In front with the keyboard, also when the main window asked for it just
    // before (at start): Enter presses its OK.
    form->raise();
    form->activateWindow();
}
