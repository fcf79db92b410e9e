// Pictures of the program for the manual, and its chapter on the ribbon: runs the
// program's own windows over the sample family in one language and saves them.
//
//   zolt_manual_shots --language en|de --sample sample-family.ged --out folder
//
// The run has settings, data folders and a copy of the sample of its own, so the
// user's settings and the sample in the repository are never touched. A message
// box or a window that does not come stops the run with a message: the build must
// never wait for a click.

#include "RibbonWalk.h"

#include "controls/EditDate.h"
#include "controls/IndiNewOrSelect.h"
#include "designer/Graph.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "platform/SettingsStore.h"
#include "shell/ExportWizard.h"
#include "shell/MainForm.h"
#include "shell/SetupForm.h"
#include "shell/ZoltApplication.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const QString &text)
{
    std::fprintf(stderr, "zolt_manual_shots: %s\n", qPrintable(text));
    std::_Exit(1);
}

void save(QWidget *w, const QString &folder, const QString &name)
{
    QApplication::processEvents();
    QTest::qWait(100);
    const QPixmap shot = w->grab();
    if (shot.isNull() || !shot.save(QDir(folder).filePath(name))) fail(QStringLiteral("cannot save ") + name);
}

QString markdownText(QString text)
{
    for (const char *special : {"\\", "*", "_", "`", "[", "]", "#", "<", ">"})
        text.replace(QLatin1String(special), QLatin1Char('\\') + QLatin1String(special));
    return text;
}

// The reference chapter: every page of the ribbon with a picture of it, and each
// group's commands by the captions they show.
// Some commands show only while no output window is open, others only while one
// is: earlier holds the ribbon as it was before, merged into the ribbon as it is.
QString ribbonChapter(TMainForm &form, bool german, const QString &folder,
                      const QList<zolt::manual::TRibbonPageCommands> &earlier)
{
    TQuorRibbon *ribbon = form.Ribbon1;
    QString md = german ? QStringLiteral("# Befehle des Menübands\n\n"
                                         "Dieses Kapitel zählt jede Seite des Menübands mit ihren Gruppen und "
                                         "Befehlen auf, so wie das Programm sie zeigt. Manche Seiten erscheinen "
                                         "nur, wenn ein passendes Fenster aktiv ist (Karte, Medium, Layout, "
                                         "Format).\n\n")
                        : QStringLiteral("# Ribbon Commands\n\n"
                                         "This chapter lists every page of the ribbon with its groups and "
                                         "commands as the program shows them. Some pages appear only while a "
                                         "window they belong to is active (map, medium, layout, format).\n\n");
    QList<zolt::manual::TRibbonPageCommands> pages;
    pages.append(zolt::manual::ApplicationMenuCommands(
        ribbon, german ? QStringLiteral("Programmmenü") : QStringLiteral("Application Menu")));
    pages += zolt::manual::RibbonCommands(ribbon);
    for (const auto &before : earlier) {
        auto page = std::find_if(pages.begin(), pages.end(), [&](const auto &p) { return p.name == before.name; });
        if (page == pages.end()) {
            pages.append(before);
            continue;
        }
        for (const auto &group : before.groups) {
            auto g = std::find_if(page->groups.begin(), page->groups.end(),
                                  [&](const auto &x) { return x.caption == group.caption; });
            if (g == page->groups.end()) {
                page->groups.append(group);
                continue;
            }
            for (const QString &c : group.commands)
                if (!g->commands.contains(c)) g->commands.append(c);
        }
    }
    for (const auto &page : std::as_const(pages)) {
        md += QStringLiteral("## ") + markdownText(page.caption) + QStringLiteral("\n\n");
        if (TQuorRibbonPage *p = ribbon->PageByName(page.name)) {
            const bool tab = ribbon->HasTab(p);
            if (!tab) ribbon->ShowTab(p);
            ribbon->SetActivePage(p);
            const QString picture = QStringLiteral("ribbon-%1.png").arg(page.name);
            save(ribbon, folder, picture);
            md += QStringLiteral("![%1](%2)\n\n").arg(markdownText(page.caption), picture);
            if (!tab) ribbon->HideTab(p);
        }
        for (const auto &group : page.groups) {
            QStringList commands;
            for (const QString &c : group.commands) commands.append(markdownText(c));
            if (!group.caption.isEmpty()) md += QStringLiteral("**") + markdownText(group.caption) + QStringLiteral("**: ");
            md += commands.join(QStringLiteral(", ")) + QStringLiteral("\n\n");
        }
    }
    ribbon->SetActivePage(form.PageStart);
    return md;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform tells of every window move it cannot make.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtDebugMsg || text.startsWith(QStringLiteral("This plugin does not support"))) return;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    // Settings and data folders of this run's own, before anything reads them.
    QTemporaryDir home;
    if (!home.isValid()) fail(QStringLiteral("no temporary folder"));
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString sub = home.filePath(QString::fromLatin1(var).toLower());
        QDir().mkpath(sub);
        qputenv(var, QFile::encodeName(sub));
    }
    qputenv("ZOLT_NO_SPLASH", "1");
    TZoltApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("user")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, home.filePath(QStringLiteral("machine")));
    QDir().mkpath(home.filePath(QStringLiteral("drive/bin")));
    zolt::settings::setExecutablePath(home.filePath(QStringLiteral("drive/bin/zolt")),
                                      home.filePath(QStringLiteral("drive")));

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("language"), QStringLiteral("en or de"), QStringLiteral("code")});
    parser.addOption({QStringLiteral("sample"), QStringLiteral("GEDCOM file to show"), QStringLiteral("file")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the pictures"), QStringLiteral("folder")});
    parser.process(app);
    const bool german = parser.value(QStringLiteral("language")) == QStringLiteral("de");
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty() || !QDir().mkpath(out)) fail(QStringLiteral("no folder to write to"));
    const QString sample = home.filePath(QStringLiteral("sample-family.ged"));
    if (!QFile::copy(parser.value(QStringLiteral("sample")), sample))
        fail(QStringLiteral("cannot read ") + parser.value(QStringLiteral("sample")));

    // Nothing may wait for a click: a run that takes this long is stuck.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { fail(QStringLiteral("stuck (a window waits for input?)")); });
    watchdog.start(120000);

    ResetShellSettings();
    InitZoltProgram();
    LoadLanguageFile(german ? lngGERMAN : lngENGLISH, QString());
    SetConfirmYesNoHandler([](int) { return false; });

    int exitCode = 0;
    {
        TMainForm form({QStringLiteral("zolt"), sample});
        form.Prompts.message = [&](const QString &text, const QString &) {
            std::fprintf(stderr, "zolt_manual_shots: message: %s\n", qPrintable(text));
            exitCode = 1;
        };
        form.OpenUrl = [](const QUrl &) { return true; };
        form.setWindowState(Qt::WindowNoState);
        form.resize(1200, 640);
        form.show();
        if (!QTest::qWaitFor([&] { return !form.firstrun; }, 20000)) fail(QStringLiteral("the program did not start"));
        TFamTree *tree = CurrentTree();
        if (!tree || tree->INDIviduals.Count() < 2) fail(QStringLiteral("the sample was not read"));
        TIndividual *home = tree->HomeIndividual ? tree->HomeIndividual : tree->INDIviduals.GetItem(0);
        form.resize(1200, 640);
        save(&form, out, QStringLiteral("main-window.png"));
        // The status window the program opens after reading a file.
        auto *status = dynamic_cast<QWidget *>(form.Window(TShellWindowKind::Status));
        if (!status) fail(QStringLiteral("the status window did not open"));
        save(status, out, QStringLiteral("status-window.png"));

        // The person editor on the home person.
        IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
            f->selected = {home};
            return int(QDialog::Accepted);
        };
        form.Action(QStringLiteral("EditEditIndi"))->trigger();
        if (!IndiForm) fail(QStringLiteral("the person editor did not open"));
        IndiForm->resize(900, 640);
        save(IndiForm, out, QStringLiteral("person-editor.png"));
        IndiForm->close();
        IndiSelectRunHook = nullptr;

        // The lists of places, sources and tasks, and the map.
        const std::pair<TShellWindowKind, const char *> lists[] = {
            {TShellWindowKind::PlacesList, "places-list.png"},
            {TShellWindowKind::SourcesList, "sources-list.png"},
            {TShellWindowKind::TaskList, "tasks-list.png"},
            {TShellWindowKind::Map, "map-window.png"}};
        for (const auto &[kind, name] : lists) {
            auto *w = dynamic_cast<QWidget *>(form.OpenWindow(kind));
            if (!w) fail(QStringLiteral("no window for ") + QLatin1String(name));
            w->show();
            if (!w->parentWidget()) w->resize(900, 600);
            save(w, out, QLatin1String(name));
            w->close();
        }

        // Dialogs shown without their own loop, so that nothing waits for a click.
        {
            TEditDateForm date(mmDate, &form);
            date.Fill(german ? QStringLiteral("12 Mär 1871") : QStringLiteral("12 Mar 1871"));
            date.show();
            save(&date, out, QStringLiteral("date-dialog.png"));
            date.hide();
        }
        {
            TExportWizardForm wizard(tree, exportToFile, TExportWizardServices{}, &form);
            wizard.show();
            save(&wizard, out, QStringLiteral("export-wizard.png"));
            wizard.hide();
        }
        {
            TSetupForm setup(&form);
            setup.show();
            save(&setup, out, QStringLiteral("settings-window.png"));
            setup.hide();
        }

        const QList<zolt::manual::TRibbonPageCommands> withoutOutput = zolt::manual::RibbonCommands(form.Ribbon1);

        // A descendant chart of the home person in the output window.
        form.SelectIndividual = [&](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{home};
        };
        form.Action(QStringLiteral("ChartDescendants"))->trigger();
        if (form.GraphList.isEmpty()) fail(QStringLiteral("the chart did not open"));
        QTest::qWait(300);
        save(&form, out, QStringLiteral("chart-window.png"));

        QFile chapter(QDir(out).filePath(QStringLiteral("90-ribbon.md")));
        if (!chapter.open(QIODevice::WriteOnly) || chapter.write(ribbonChapter(form, german, out, withoutOutput).toUtf8()) < 0)
            fail(QStringLiteral("cannot write ") + chapter.fileName());
        chapter.close();

        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &form && w->isVisible()) w->close();
        form.Prompts.askSave = [] { return QMessageBox::No; };
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UnlockGEDCOMFile();
    zolt::settings::setExecutablePath({});
    std::fflush(stderr);
    // The windows' globals need no orderly end: leave before static destructors run.
    std::_Exit(exitCode);
}
