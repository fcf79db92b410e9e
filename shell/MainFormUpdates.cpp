// The main window's update check, update and download commands and the installer.
#include "shell/MainForm.h"

#include "controls/ProgressForm.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "platform/SettingsStore.h"
#include "shell/CommandLine.h"
#include "shell/Install.h"
#include "shell/SetupForm.h"
#include "shell/Updater.h"
#include "shell/Updates.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>

// Returns true when the program start may go on: at once if nothing calls for the installer,
// otherwise only if the form ended with finished set.
bool TMainForm::RunInstallerAtStart(bool portable)
{
    // A differing version alone brings up the installer only if HandsOff and portable are both off
    // and InstallerOfferedAtStart agrees for this executable. An install or uninstall request
    // bypasses these conditions.
    const bool versionDiffers = InstalledVersion != ProgramVersion && !HandsOff && !portable &&
                                InstallerOfferedAtStart(QCoreApplication::applicationFilePath());
    if (!versionDiffers && !UninstallRequested && !InstallRequested) return true;
    TInstallForm form(nullptr);
    form.exec();
    return form.finished;
}

void TMainForm::InstallFromAbout()
{
    TInstallForm form(this, false);
    form.exec();
    if (form.finished) {
        HandsOff = false;
        return;
    }
    // Cancelled: this instance goes on as before.
    HandsOff = false;
    if (form.startedInstalledCopy) {
        // The installed copy runs now; this one ends the usual way, asking to
        // save, but leaves the settings to the new copy.
        HandsOff = true;
        // The zero timer lets this method return before close() runs. HandsOff is true by then,
        // which makes SaveSettings return without writing.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TMainForm::UpdaterNotify()
{
    // Counting starts from zero, so a repeated call replaces the old number. One update, one
    // upgrade and two manual items give 4.
    ImportantUpdates = 0;
    UpdateInfoLoaded = ::UpdateInfoLoaded;
    if (DownloadableItems.FindByCategory(QStringLiteral("update"))) ++ImportantUpdates;
    if (DownloadableItems.FindByCategory(QStringLiteral("upgrade"))) ++ImportantUpdates;
    for (int i = 0; i < DownloadableItems.Count(); ++i) {
        TDownloadableItem *item = DownloadableItems.GetItem(i);
        if (item->category == u"manual") ++ImportantUpdates;
        else if (item->category == u"language" && item->IsUpdate()) ++ImportantUpdates;
    }
    EnableMenus(false);
}

void TMainForm::ProgramUpdate(TDownloadableItem *item)
{
    if (!item || DownloadRunning()) return;
    AnimationOff();
    // Comes before the download, so a refusal here ends the command with nothing fetched.
    if (!PrepareToClose()) return;
    TProgressForm progress(this);
    progress.show();
    repaint();
    const bool ok = DownloadAndInstallItem(*item, progress.ProgressBar);
    progress.hide();
    if (ok) {
        // The tree has been through PrepareToClose by now, so its modified mark is dropped before
        // the window closes.
        if (TFamTree *tree = CurrentTree()) tree->ClearModified();
        close();
    }
    // A failure was shown as "Update failed" by the download.
}

void TMainForm::ShowUpdatesForm(const QString &category)
{
    TUpdatesForm form(this);
    form.RestrictToCategory = category;
    form.Recount = [this] { UpdaterNotify(); };
    form.PrepareToClose = [this] { return PrepareToClose(); };
    // The close is queued because the form's exec() is still on the stack when the form calls
    // this.
    form.CloseProgram = [this] {
        if (TFamTree *tree = CurrentTree()) tree->ClearModified();
        QTimer::singleShot(0, this, [this] { close(); });
    };
    form.OpenHelp = [this] {
        QTimer::singleShot(0, this, [this] {
            bool callHelp = true;
            AppHelp(3, 0, callHelp);
        });
    };
    form.exec();
}

void TMainForm::HelpUpdateExecute()
{
    if (!UpdaterConfigured()) {
        Prompts.message(GetText(36743), QStringLiteral("Zolt!"));
        return;
    }
    // The global flag is tested, not the member of the same name that UpdaterNotify copies from
    // it. Once the information is loaded, a further call opens the form without fetching again.
    if (!::UpdateInfoLoaded) {
        FetchUpdateInfoNow(GetText(6), QStringLiteral("zolt"), ProgramVersion);
        UpdaterNotify();
    }
    ShowUpdatesForm({});
}

// Takes the same steps as HelpUpdateExecute, but limits the form to the "manual" category.
void TMainForm::HelpDownloadExecute()
{
    if (!UpdaterConfigured()) {
        Prompts.message(GetText(36743), QStringLiteral("Zolt!"));
        return;
    }
    if (!::UpdateInfoLoaded) {
        FetchUpdateInfoNow(GetText(6), QStringLiteral("zolt"), ProgramVersion);
        UpdaterNotify();
    }
    ShowUpdatesForm(QStringLiteral("manual"));
}
