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
#include "WindowWalk.h"

#include "controls/EditDate.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/QuorSmartEdit.h"
#include "designer/Graph.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/DateDisplaySettings.h"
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
#include <QLineEdit>
#include <QToolButton>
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
// The run's own home folder: the run leaves by _Exit, which runs no destructor.
QTemporaryDir *runHome = nullptr;

// Ends the run at once with exit code 1 and does not return, so code after a failed check may rely
// on what was checked. It is also called from the watchdog's timer, in the middle of whatever
// window is open, which is why it unwinds nothing and only removes the temporary home.
void fail(const QString &text)
{
    std::fprintf(stderr, "zolt_manual_shots: %s\n", qPrintable(text));
    // runHome is still null when the temporary folder itself could not be made; there is nothing
    // to remove then.
    if (runHome) runHome->remove();
    std::_Exit(1);
}

// Writes one widget as a picture into folder, replacing a picture of the same name. The suffix of
// name decides the format, so it must be one Qt can write, such as .png. A picture that cannot be
// taken or written ends the run, so callers need no check.
void save(QWidget *w, const QString &folder, const QString &name)
{
    // Pending layout and paint work is done first, then a short wait lets timers of the window
    // fire; without both, the picture could show a window that is half laid out.
    QApplication::processEvents();
    QTest::qWait(100);
    // grab() lets the widget paint itself into the pixmap, so it needs no real screen. The frame
    // and title bar of a top-level window are not part of it.
    const QPixmap shot = w->grab();
    if (shot.isNull() || !shot.save(QDir(folder).filePath(name))) fail(QStringLiteral("cannot save ") + name);
}

// Puts a backslash before each character that Markdown would read as markup, so that captions
// appear as the program shows them: "a_b*" becomes "a\_b\*".
QString markdownText(QString text)
{
    // The backslash must stay first in this list. Were it handled after the others, the
    // backslashes they add would be doubled, and "_" would end as two backslashes and a live
    // underscore.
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
    // The order of this list is the order of the chapter: the application menu, the pages the
    // ribbon has now, then pages found only in earlier.
    QList<zolt::manual::TRibbonPageCommands> pages;
    pages.append(zolt::manual::ApplicationMenuCommands(
        ribbon, german ? QStringLiteral("Programmmenü") : QStringLiteral("Application Menu")));
    pages += zolt::manual::RibbonCommands(ribbon);
    // Pages are matched by name, groups by caption and commands by their text. What is there now
    // keeps its place and what only earlier has goes to the end: a group with B, C now and A, B
    // before is listed as B, C, A. Groups without a caption count as equal, so an earlier one is
    // merged into the first such group of the page.
    for (const auto &before : earlier) {
        auto page = std::find_if(pages.begin(), pages.end(), [&](const auto &p) { return p.name == before.name; });
        // The page is gone from the ribbon as it is now, so it is taken over whole. Appending may
        // move the list's storage and make the iterator page invalid, hence the continue; each
        // round searches anew.
        if (page == pages.end()) {
            pages.append(before);
            continue;
        }
        for (const auto &group : before.groups) {
            auto g = std::find_if(page->groups.begin(), page->groups.end(),
                                  [&](const auto &x) { return x.caption == group.caption; });
            // The same holds one level down: after the append to the groups, g must not be used
            // any more.
            if (g == page->groups.end()) {
                page->groups.append(group);
                continue;
            }
            for (const QString &c : group.commands)
                if (!g->commands.contains(c)) g->commands.append(c);
        }
    }
    // as_const keeps the loop from detaching the list, which would copy it if it were shared.
    for (const auto &page : std::as_const(pages)) {
        md += QStringLiteral("## ") + markdownText(page.caption) + QStringLiteral("\n\n");
        // An entry whose name the ribbon does not know as a page gets its heading and commands but
        // no picture.
        if (TQuorRibbonPage *p = ribbon->PageByName(page.name)) {
            // A page may have no tab at the moment. Its tab is then shown just for the picture and
            // hidden again below, so that the ribbon keeps the tabs it had and later pictures do
            // not show an extra one.
            const bool tab = ribbon->HasTab(p);
            if (!tab) ribbon->ShowTab(p);
            ribbon->SetActivePage(p);
            // The file is named after the page's name, the key used for merging, and not after its
            // caption. The link in the text is the bare file name, so chapter and pictures have to
            // lie in the same folder.
            const QString picture = QStringLiteral("ribbon-%1.png").arg(page.name);
            save(ribbon, folder, picture);
            md += QStringLiteral("![%1](%2)\n\n").arg(markdownText(page.caption), picture);
            if (!tab) ribbon->HideTab(p);
        }
        // One paragraph for each group, such as "**Caption**: First, Second". A group without a
        // caption gives the commands alone.
        for (const auto &group : page.groups) {
            QStringList commands;
            for (const QString &c : group.commands) commands.append(markdownText(c));
            if (!group.caption.isEmpty()) md += QStringLiteral("**") + markdownText(group.caption) + QStringLiteral("**: ");
            md += commands.join(QStringLiteral(", ")) + QStringLiteral("\n\n");
        }
    }
    // The loop leaves the last pictured page active; this puts the ribbon on its start page again
    // for the steps that follow.
    ribbon->SetActivePage(form.PageStart);
    return md;
}

// What each window is for, in both languages, keyed by the names WindowWalk gives.
struct TWindowText
{
    // name is compared as Latin-1 and is never shown. The two texts are UTF-8 and go into the
    // chapter without markdownText, so a character such as "*" or "_" in them would act as markup.
    const char *name, *english, *german;
};
// A window that WindowWalk reports needs an entry here, or windowsChapter ends the run. The order
// of the entries has no effect on the chapter, which follows the order of the walk; with two
// entries of one name the first would be used.
const TWindowText kWindowTexts[] = {
    {"MainWindow", "The main window with the ribbon; the tree's lists, editors and outputs open inside it.",
     "Das Hauptfenster mit dem Menüband; Listen, Editoren und Ausgaben des Stammbaums öffnen sich darin."},
    {"StatusWindow", "Shows what a read or a save found: counts of records, warnings and the import log.",
     "Zeigt, was beim Lesen oder Speichern gefunden wurde: Anzahl der Datensätze, Warnungen und das Importprotokoll."},
    {"ExportWizard", "Saves the whole tree or chosen persons as a GEDCOM file, with the privacy options.",
     "Speichert den ganzen Stammbaum oder gewählte Personen als GEDCOM-Datei, mit den Optionen zum Datenschutz."},
    {"PortableCopy", "Copies the program, its settings and the tree to a removable drive.",
     "Kopiert das Programm, seine Einstellungen und den Stammbaum auf einen Wechseldatenträger."},
    {"MailExport", "Sends the tree or chosen persons as a GEDCOM file attached to an e-mail.",
     "Verschickt den Stammbaum oder gewählte Personen als GEDCOM-Datei im Anhang einer E-Mail."},
    {"PersonEditor", "The person editor: its title bar shows the person's name; its pages hold names, events, "
                     "parents, partners, children, sources, notes and media.",
     "Der Personeneditor: Seine Titelleiste zeigt den Namen der Person; seine Seiten enthalten Namen, Ereignisse, "
     "Eltern, Partner, Kinder, Quellen, Notizen und Medien."},
    {"PersonChooser", "The person chooser: finds a person by name or filter, or adds a new one.",
     "Die Personenauswahl: findet eine Person nach Namen oder Filter oder legt eine neue an."},
    {"PersonChooserFor", "The person chooser when a parent or partner is added to the person named.",
     "Die Personenauswahl, wenn der genannten Person ein Elternteil oder Partner hinzugefügt wird."},
    {"NameEditor", "Edits one name of a person with its parts, type and sources.",
     "Bearbeitet einen Namen einer Person mit seinen Teilen, seiner Art und seinen Quellen."},
    {"EventEditor", "Edits an event (here an event of the person or family named): date, place, "
                    "attendees, sources, notes and media. The attendee dialog has the same title.",
     "Bearbeitet ein Ereignis (hier eines der genannten Person oder Familie): Datum, Ort, Beteiligte, "
     "Quellen, Notizen und Medien. Der Dialog der Beteiligten trägt denselben Titel."},
    {"EventChooser", "Chooses an event of the tree or the kind of a new one.",
     "Wählt ein Ereignis des Stammbaums oder die Art eines neuen."},
    {"EventType", "Changes the kind of an event, for example from a baptism to a birth.",
     "Ändert die Art eines Ereignisses, zum Beispiel von einer Taufe in eine Geburt."},
    {"DateDialog", "The date dialog: one date or a range in the Gregorian, Julian, Hebrew or French "
                   "Republican calendar, each with a month view.",
     "Der Datumsdialog: ein Datum oder ein Zeitraum im gregorianischen, julianischen, hebräischen oder "
     "französischen Revolutionskalender, jeweils mit einer Monatsansicht."},
    {"NoteEditor", "Edits a note and shows which records it is linked to.",
     "Bearbeitet eine Notiz und zeigt, mit welchen Datensätzen sie verknüpft ist."},
    {"NotesList", "Lists every note of the tree.", "Listet jede Notiz des Stammbaums auf."},
    {"ValueList", "The value lists: every value the tree uses, with the persons that use it; a value is "
                  "changed for all of them at once.",
     "Die Wertelisten: jeder Wert, den der Stammbaum verwendet, mit den Personen, die ihn verwenden; ein Wert "
     "wird für alle auf einmal geändert."},
    {"PlacesList", "Lists the places with their events and persons.",
     "Listet die Orte mit ihren Ereignissen und Personen auf."},
    {"PlaceEditor", "Edits a place: name, position on the map, sources, notes and media.",
     "Bearbeitet einen Ort: Name, Lage auf der Karte, Quellen, Notizen und Medien."},
    {"Map", "Shows the places on the built-in map or the street map.",
     "Zeigt die Orte auf der eingebauten Karte oder der Straßenkarte."},
    {"SourcesList", "Lists the sources by repository with the number of citations and the persons citing them.",
     "Listet die Quellen nach Archiven mit der Zahl der Zitate und den zitierenden Personen auf."},
    {"SourceEditor", "Edits a source and the citation that refers to it; the title adds the source's short title.",
     "Bearbeitet eine Quelle und das Zitat, das auf sie verweist; der Titel nennt zusätzlich den Kurztitel der Quelle."},
    {"SourceChooser", "Chooses a source for a citation or starts a new one.",
     "Wählt eine Quelle für ein Zitat oder legt eine neue an."},
    {"RepositoryChooser", "Chooses the repository that keeps a source.",
     "Wählt das Archiv, das eine Quelle aufbewahrt."},
    {"CallNumber", "Edits the call number of a source in a repository.",
     "Bearbeitet die Signatur einer Quelle in einem Archiv."},
    {"RepositoryEditor", "Edits a repository: name, address and contact.",
     "Bearbeitet ein Archiv: Name, Anschrift und Kontakt."},
    {"MediaList", "Lists the pictures, sounds, videos and documents of the tree.",
     "Listet die Bilder, Klänge, Videos und Dokumente des Stammbaums auf."},
    {"MediumViewer", "Shows a medium with its title, marks the persons on a picture and runs the slide show.",
     "Zeigt ein Medium mit seinem Titel, markiert die Personen auf einem Bild und zeigt die Diaschau."},
    {"MediaWizard", "Adds media files, one or many, and links them to persons.",
     "Fügt Mediendateien hinzu, eine oder viele, und verknüpft sie mit Personen."},
    {"MediaCheck", "Looks for media files that are missing or have moved.",
     "Sucht Mediendateien, die fehlen oder verschoben wurden."},
    {"MediumMetadata", "Shows the information stored inside a picture file.",
     "Zeigt die in einer Bilddatei gespeicherten Angaben."},
    {"TaskList", "Lists the research tasks and the findings of the automatic checks.",
     "Listet die Forschungsaufgaben und die Funde der automatischen Prüfungen auf."},
    {"TaskEditor", "Edits a research task: title, text, priority, progress, due date, expenses and repository.",
     "Bearbeitet eine Forschungsaufgabe: Titel, Text, Priorität, Fortschritt, Termin, Kosten und Archiv."},
    {"Merge", "Merges two persons field by field.", "Führt zwei Personen Feld für Feld zusammen."},
    {"Duplicates", "The duplicate finder: pairs of persons that may be the same.",
     "Die Duplikatsuche: Paare von Personen, die dieselben sein könnten."},
    {"OutputWindow", "The output window of a chart, list, report or book: its title bar names the output and "
                     "its layout.",
     "Das Ausgabefenster einer Grafik, Liste, eines Berichts oder Buchs: Seine Titelleiste nennt die Ausgabe "
     "und ihr Layout."},
    {"ListWizard", "Builds a new list step by step.", "Erstellt Schritt für Schritt eine neue Liste."},
    {"ChartContent", "Chooses what the boxes of an output show.", "Wählt, was die Kästchen einer Ausgabe zeigen."},
    {"ChartOptions", "Sets the generations and the options of a chart.",
     "Legt die Generationen und die Optionen einer Grafik fest."},
    {"ChartLines", "Sets the lines between the boxes.", "Legt die Linien zwischen den Kästchen fest."},
    {"ChartDistances", "Sets the distances between boxes and generations.",
     "Legt die Abstände zwischen Kästchen und Generationen fest."},
    {"ChartShadow", "Sets the shadow of the boxes.", "Legt den Schatten der Kästchen fest."},
    {"ChartSymbol", "Chooses a symbol or text for a box.", "Wählt ein Symbol oder einen Text für ein Kästchen."},
    {"Gradient", "Sets a colour gradient.", "Legt einen Farbverlauf fest."},
    {"Paragraph", "Sets the indents and spacing of a paragraph.", "Legt Einzüge und Abstände eines Absatzes fest."},
    {"ConditionalFont", "Formats text by conditions.", "Formatiert Text nach Bedingungen."},
    {"ConditionalFrame", "Formats box frames by conditions.", "Formatiert Kästchenrahmen nach Bedingungen."},
    {"ConditionEditor", "Edits the condition of a format or filter.",
     "Bearbeitet die Bedingung eines Formats oder Filters."},
    {"Layouts", "Manages the stored layouts.", "Verwaltet die gespeicherten Layouts."},
    {"SaveLayout", "Saves the current layout under a name.", "Speichert das aktuelle Layout unter einem Namen."},
    {"LayoutImport", "Imports layouts of earlier versions.", "Importiert Layouts früherer Versionen."},
    {"BookComposer", "Composes a book from charts, lists and reports.",
     "Stellt ein Buch aus Grafiken, Listen und Berichten zusammen."},
    {"BookSection", "Sets the options of one section of a book.", "Legt die Optionen eines Buchabschnitts fest."},
    {"SaveDiagram", "Saves an output as a picture or PDF file.", "Speichert eine Ausgabe als Bild- oder PDF-Datei."},
    {"PdfTiles", "Splits a large chart into pages of a PDF file.",
     "Teilt eine große Grafik auf die Seiten einer PDF-Datei auf."},
    {"PageSetup", "Sets paper, orientation and margins.", "Legt Papier, Ausrichtung und Ränder fest."},
    {"Progress", "Shows the progress of a long task and lets you cancel it.",
     "Zeigt den Fortschritt einer langen Arbeit und erlaubt, sie abzubrechen."},
    {"Bookmarks", "Lists the bookmarks of the outputs.", "Listet die Lesezeichen der Ausgaben auf."},
    {"BookmarkAdd", "Adds the current output to the bookmarks.", "Fügt die aktuelle Ausgabe zu den Lesezeichen hinzu."},
    {"Settings", "The program's settings on several pages.", "Die Einstellungen des Programms auf mehreren Seiten."},
    {"ManualChooser", "Chooses a manual when more than one is found.",
     "Wählt ein Handbuch, wenn mehr als eines gefunden wird."},
    {"Install", "Installs the program, makes a portable copy or uninstalls it.",
     "Installiert das Programm, erstellt eine mobile Kopie oder deinstalliert es."},
    {"Updates", "Looks for updates and more languages.", "Sucht nach Aktualisierungen und weiteren Sprachen."},
};

// Section headings, before the first window of each.
struct TWindowSection
{
    // first is the name of a window, spelled as in kWindowTexts; the other two are the heading in
    // each language.
    const char *first, *english, *german;
};
// A heading is written when the walk reaches the window named first, and it covers the windows
// after it up to the next heading. If the walk's order or one of these names changes, this table
// has to follow, since a name that does not come up writes no heading and raises no error.
const TWindowSection kWindowSections[] = {
    {"MainWindow", "Program and Files", "Programm und Dateien"},
    {"PersonEditor", "Persons, Events and Notes", "Personen, Ereignisse und Notizen"},
    {"PlacesList", "Places, Sources and Media", "Orte, Quellen und Medien"},
    {"TaskList", "Research and Merging", "Forschung und Zusammenführen"},
    {"OutputWindow", "Outputs", "Ausgaben"},
    {"Settings", "Settings and Installation", "Einstellungen und Installation"},
};

// The reference chapter of the windows: each window's caption as its title bar
// shows it, and what it is for.
QString windowsChapter(TMainForm &form, TFamTree *tree, bool german)
{
    QString md = german ? QStringLiteral("# Fenster und Dialoge\n\n"
                                         "Dieses Kapitel nennt jedes Fenster und jeden Dialog mit dem Titel, den "
                                         "seine Titelleiste zeigt. Wo der Titel einen Datensatz nennt, steht "
                                         "dafür „…“.\n\n")
                        : QStringLiteral("# Windows and Dialogs\n\n"
                                         "This chapter names every window and dialog by the title its title bar "
                                         "shows. Where the title names a record, \"…\" stands for it.\n\n");
    // The captions come in the order of the walk. Entries with the same name have to be
    // neighbours, because only an unbroken run of them is gathered into one line below.
    const QList<zolt::manual::TWindowCaption> windows = zolt::manual::WindowCaptions(form, tree);
    // The loop has no step of its own: the inner loop moves i past all neighbours with the same
    // name. Its first test compares windows[i] with its own name, so i grows by at least one in
    // each round.
    for (qsizetype i = 0; i < windows.size();) {
        const QString name = windows[i].name;
        for (const TWindowSection &section : kWindowSections)
            if (name == QLatin1String(section.first))
                md += QStringLiteral("\n## ") + QString::fromUtf8(german ? section.german : section.english) +
                      QStringLiteral("\n\n");
        // Windows of one kind with several captions share their text.
        QStringList captions;
        // Captions without any fixed part are left out, as they would tell the reader nothing.
        // Escaping does not touch "%s", so it can be replaced afterwards: a caption "Edit %s" is
        // written as "**Edit …**".
        for (; i < windows.size() && windows[i].name == name; ++i)
            if (!zolt::manual::CaptionFixedParts(windows[i].caption).isEmpty())
                captions.append(QStringLiteral("**") +
                                markdownText(windows[i].caption).replace(QStringLiteral("%s"), QStringLiteral("…")) +
                                QStringLiteral("**"));
        const auto text = std::find_if(std::begin(kWindowTexts), std::end(kWindowTexts),
                                       [&](const TWindowText &t) { return name == QLatin1String(t.name); });
        // fail() does not return, so text points to an entry from here on. Stopping here makes a
        // new window without a description show up as a failed run instead of a gap in the manual.
        if (text == std::end(kWindowTexts)) fail(QStringLiteral("no text for the window ") + name);
        const QString what = QString::fromUtf8(german ? text->german : text->english);
        // Gives "- **One**, **Two**: what it is for", or only "- what it is for" when no caption
        // was left to show.
        md += captions.isEmpty() ? QStringLiteral("- ") + what + QStringLiteral("\n")
                                 : QStringLiteral("- ") + captions.join(QStringLiteral(", ")) + QStringLiteral(": ") +
                                       what + QStringLiteral("\n");
    }
    // The extra line break closes the list, so that text joined after this chapter does not become
    // part of its last item.
    return md + QStringLiteral("\n");
}

} // namespace

// The order of the steps matters: first the folders and environment of the run, then the
// application object, the options and the watchdog, then the main form, which reads the sample
// copy. All pictures come from that one form. Both reference chapters are written while the chart
// is open, and the first steps come last because they start a new tree. The exit code is 0, or 1
// after fail() or after a message of the program.
int main(int argc, char **argv)
{
    // The offscreen platform tells of every window move it cannot make.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        // Debug output is dropped as well; warnings and errors of Qt still reach stderr.
        if (type == QtDebugMsg || text.startsWith(QStringLiteral("This plugin does not support"))) return;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    // Settings and data folders of this run's own, before anything reads them.
    QTemporaryDir home;
    // This check comes before runHome is set, so fail() does not try to remove a folder that was
    // never made.
    if (!home.isValid()) fail(QStringLiteral("no temporary folder"));
    // From here on fail() removes the folder too. The pointer refers to a local of main, which
    // lives until the process ends.
    runHome = &home;
    qputenv("HOME", QFile::encodeName(home.path()));
    // Each variable gets a subfolder named after itself in lower case, so XDG_DATA_HOME points to
    // xdg_data_home in the run's home.
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString sub = home.filePath(QString::fromLatin1(var).toLower());
        QDir().mkpath(sub);
        qputenv(var, QFile::encodeName(sub));
    }
    // Qt's runtime folder and the program's temporary files go there as well, so
    // that the run leaves nothing behind.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // A runtime folder has to be open to its owner alone; Qt checks this and complains about wider
    // permissions.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    // Qt takes its temporary path from TMPDIR on Unix. The run's home was made before this change,
    // so it lies in the usual temporary folder and not inside itself.
    qputenv("TMPDIR", QFile::encodeName(home.filePath(QStringLiteral("tmp"))));
    qputenv("ZOLT_NO_SPLASH", "1");
    // The environment has to be complete by now: the application object and what it sets up may
    // read it.
    TZoltApplication app(argc, argv);
    // setPath only affects QSettings objects made afterwards, so it has to come before the program
    // opens its settings. User and machine scope get separate folders, as they are separate places
    // in a real installation.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("user")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, home.filePath(QStringLiteral("machine")));
    QDir().mkpath(home.filePath(QStringLiteral("drive/bin")));
    // The program is told that it runs from drive/bin in the run's home, so a path it derives from
    // its own place stays inside that home. Only the folder exists; no file is put there. The call
    // near the end of main takes this back.
    zolt::settings::setExecutablePath(home.filePath(QStringLiteral("drive/bin/zolt")),
                                      home.filePath(QStringLiteral("drive")));

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("language"), QStringLiteral("en or de"), QStringLiteral("code")});
    parser.addOption({QStringLiteral("sample"), QStringLiteral("GEDCOM file to show"), QStringLiteral("file")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the pictures"), QStringLiteral("folder")});
    // Unknown options and --help are dealt with inside process(), which then ends the program
    // itself.
    parser.process(app);
    // Every value but "de" means English, also a missing one.
    const bool german = parser.value(QStringLiteral("language")) == QStringLiteral("de");
    const QString out = parser.value(QStringLiteral("out"));
    // mkpath also succeeds for a folder that exists already, so a second run may write into the
    // same one. The test for an empty name catches a missing --out.
    if (out.isEmpty() || !QDir().mkpath(out)) fail(QStringLiteral("no folder to write to"));
    const QString sample = home.filePath(QStringLiteral("sample-family.ged"));
    // The copy fails when the option is missing, since its value is then empty, as well as when
    // the file cannot be read.
    if (!QFile::copy(parser.value(QStringLiteral("sample")), sample))
        fail(QStringLiteral("cannot read ") + parser.value(QStringLiteral("sample")));

    // Nothing may wait for a click: a run that takes this long is stuck. The
    // sanitizer builds run several times slower.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The timeout arrives through whichever event loop is running, so it also comes when a dialog
    // has opened a loop of its own and waits there. It needs a running loop: code that computes
    // without handling events is not interrupted.
    QObject::connect(&watchdog, &QTimer::timeout, [] { fail(QStringLiteral("stuck (a window waits for input?)")); });
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // Fifteen minutes, against two minutes in an ordinary build. The timer is started once, so the
    // limit holds for the whole run and not for a single window.
    watchdog.start(900000);
#else
    watchdog.start(120000);
#endif

    ResetShellSettings();
    InitZoltProgram();
    // The language is loaded before the main form is made, so the form is built with it in place.
    LoadLanguageFile(german ? lngGERMAN : lngENGLISH, QString());
    // Every yes-or-no question is answered with no, without a dialog.
    SetConfirmYesNoHandler([](int) { return false; });

    // Declared outside the block below, because the message handler sets it and it is still needed
    // after the form is gone. The block makes sure that the form is destroyed before the lock and
    // the folders are cleared up.
    int exitCode = 0;
    {
        // The list has the shape of a command line: the program's name, then the file to open.
        TMainForm form({QStringLiteral("zolt"), sample});
        form.Prompts.message = [&](const QString &text, const QString &) {
            std::fprintf(stderr, "zolt_manual_shots: message: %s\n", qPrintable(text));
            exitCode = 1;
        };
        // Reports success without opening anything, so no browser is started by the run.
        form.OpenUrl = [](const QUrl &) { return true; };
        form.setWindowState(Qt::WindowNoState);
        form.resize(1200, 640);
        form.show();
        // Handles events for up to 20 seconds until the form clears firstrun. The tree must not be
        // asked for earlier, as opening the sample is part of the start.
        if (!QTest::qWaitFor([&] { return !form.firstrun; }, 20000)) fail(QStringLiteral("the program did not start"));
        TFamTree *tree = CurrentTree();
        // A tree with fewer than two persons is taken as a failed read; the pictures would have
        // nothing to show.
        if (!tree || tree->INDIviduals.Count() < 2) fail(QStringLiteral("the sample was not read"));
        // Inside this block home is a person and hides the temporary folder of the same name;
        // after the block home is the folder again. Without a home person the tree's first person
        // is used, which the count above guarantees to exist.
        TIndividual *home = tree->HomeIndividual ? tree->HomeIndividual : tree->INDIviduals.GetItem(0);
        // The size is set once more, so that the picture is 1200 by 640 whatever the start did to
        // the window.
        form.resize(1200, 640);
        save(&form, out, QStringLiteral("main-window.png"));
        // The status window the program opens after reading a file.
        auto *status = dynamic_cast<QWidget *>(form.Window(TShellWindowKind::Status));
        // The cast gives null both for a missing window and for one that is no widget, so one test
        // covers the two cases.
        if (!status) fail(QStringLiteral("the status window did not open"));
        save(status, out, QStringLiteral("status-window.png"));

        // The person editor on the home person.
        IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
            // Takes the place of running the person chooser: the hook names the home person as the
            // choice and returns what the dialog would return after OK, so the chooser does not
            // wait for input.
            f->selected = {home};
            return int(QDialog::Accepted);
        };
        // trigger() runs the command before it returns, so the global IndiForm can be tested right
        // after it.
        form.Action(QStringLiteral("EditEditIndi"))->trigger();
        if (!IndiForm) fail(QStringLiteral("the person editor did not open"));
        IndiForm->resize(900, 640);
        save(IndiForm, out, QStringLiteral("person-editor.png"));
        IndiForm->close();
        // The hook refers to a local variable and would answer any later chooser with the home
        // person, so it is taken out as soon as the picture is done.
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
            // Only a window of its own is given a size. One that lies inside another widget, such
            // as the main window's area, keeps the size it has there.
            if (!w->parentWidget()) w->resize(900, 600);
            save(w, out, QLatin1String(name));
            // Closed at once, so that it does not stay open behind the windows pictured later,
            // among them the main window with the chart.
            w->close();
        }

        // Dialogs shown without their own loop, so that nothing waits for a click.
        {
            TEditDateForm date(mmDate, &form);
            // The month is written in the language of the run, "Mär" or "Mar", since that is how a
            // user of that language would type it.
            date.Fill(german ? QStringLiteral("12 Mär 1871") : QStringLiteral("12 Mar 1871"));
            date.show();
            save(&date, out, QStringLiteral("date-dialog.png"));
            date.hide();
        }
        {
            // A date typed with day and month swapped, offered for confirmation, in
            // the date format the manual names.
            const TDateDisplaySettings kept = DateDisplaySettings;
            // The format has to be set before the dialog is made and filled. In English
            // month/day/year, 25/12/1985 would have month 25, so it can only mean 25 December; in
            // German the day comes first, and 03/25/1985 can only mean 25 March.
            SetDateFormat(german ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("M/d/yyyy"));
            TEditDateForm date(mmDate, &form);
            date.Fill(german ? QStringLiteral("03/25/1985") : QStringLiteral("25/12/1985"));
            date.show();
            save(&date, out, QStringLiteral("date-swapped.png"));
            date.hide();
            // The settings are global. All of them are put back, not just the format, so that
            // dates in the later pictures look as they did before.
            DateDisplaySettings = kept;
        }
        {
            // The wizard is only shown, with default services, and no export is started.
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

        // Has to be read before the chart opens: some commands leave the ribbon once an output
        // window is there. ribbonChapter merges this list with what it finds later.
        const QList<zolt::manual::TRibbonPageCommands> withoutOutput = zolt::manual::RibbonCommands(form.Ribbon1);

        // A descendant chart of the home person in the output window.
        const auto chooser = form.SelectIndividual;
        // Answers the form's own question for a person with the home person. The function it
        // replaces is kept in chooser, because the first steps need it again.
        form.SelectIndividual = [&](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{home};
        };
        form.Action(QStringLiteral("ChartDescendants"))->trigger();
        if (form.GraphList.isEmpty()) fail(QStringLiteral("the chart did not open"));
        // A chart needs longer to be laid out and drawn than a dialog, so this wait is added to
        // the one in save().
        QTest::qWait(300);
        save(&form, out, QStringLiteral("chart-window.png"));

        QFile windows(QDir(out).filePath(QStringLiteral("91-windows.md")));
        // The file is opened first, which empties an older one, and the chapter is built only if
        // that worked. The text is written as UTF-8, which the German umlauts and the "…" need.
        if (!windows.open(QIODevice::WriteOnly) || windows.write(windowsChapter(form, tree, german).toUtf8()) < 0)
            fail(QStringLiteral("cannot write ") + windows.fileName());
        windows.close();

        QFile chapter(QDir(out).filePath(QStringLiteral("90-ribbon.md")));
        // Must run while the chart is still open, as it reads the ribbon of this moment and adds
        // withoutOutput to it. It also saves the picture of each page into out.
        if (!chapter.open(QIODevice::WriteOnly) || chapter.write(ribbonChapter(form, german, out, withoutOutput).toUtf8()) < 0)
            fail(QStringLiteral("cannot write ") + chapter.fileName());
        chapter.close();

        // First steps: a new family tree from File New with yourself, your parents
        // and your father's parents, each made in the person chooser.
        form.Prompts.askSave = [] { return QMessageBox::No; };
        form.SelectIndividual = chooser; // the person chooser again, not the sample's home person
        struct TNewPerson
        {
            // The person the hook below enters next. It is shared by the hook and newPerson, and
            // the hook does not clear it: a chooser opened without a newPerson before it would
            // enter the previous person again.
            QString last, first, sex, shot;
        } next;
        // Plays the user in the person chooser: fills in the fields, takes a picture if one is
        // wanted, then has the form create the person. The result code the form holds afterwards
        // is passed on as if the dialog had been run.
        IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
            f->LastName->setText(next.last);
            f->FirstNames->setText(next.first);
            f->genderstore = next.sex;
            (next.sex == u"M" ? f->MaleButton : f->FemaleButton)->setChecked(true);
            // The picture is taken after the fields are filled and before the person is created,
            // so it shows what a reader would have typed. show() opens no loop, so nothing waits
            // here.
            if (!next.shot.isEmpty()) {
                f->show();
                save(f, out, next.shot);
            }
            f->CreatePerson();
            return f->result();
        };
        // Replaces all four values, so a picture name given for one person does not carry over to
        // the next; without one, no picture is taken.
        const auto newPerson = [&](const char *last, const char *first, const char *sex, const char *shot = "") {
            next = {QString::fromUtf8(last), QString::fromUtf8(first), QLatin1String(sex), QLatin1String(shot)};
        };
        // Fills date and place in the first event row of whichever person the editor shows, so
        // that person must be open and have such a row.
        const auto birth = [&](const QString &date, const QString &place) {
            TEventEditorRow &row = IndiForm->IndiEventEditors[0];
            row.Date->setText(date);
            // Text set from code moves no focus, so the handlers that belong to leaving a field
            // are called by hand, the date's before the place is entered.
            IndiForm->DayExit(row.Date);
            row.Place->setText(place);
            IndiForm->LocationExit();
        };
        newPerson("Berger", "Anna", "F", "first-steps-new-person.png");
        // Makes another tree the current one. From here on tree and home, which belong to the
        // sample, are not used any more, and the count at the end asks CurrentTree() anew.
        form.FileNewExecute();
        if (!IndiForm || !IndiForm->Individual()) fail(QStringLiteral("File New opened no person editor"));
        IndiForm->resize(900, 640);
        IndiForm->show();
        birth(german ? QStringLiteral("12. März 1985") : QStringLiteral("12 March 1985"), QStringLiteral("Hamburg"));
        save(IndiForm, out, QStringLiteral("first-steps-you.png"));
        newPerson("Berger", "Karl", "M");
        // The button opens the person chooser, where the hook enters the person set just before.
        // This order, newPerson and then the button, is the same for all four parents and
        // grandparents.
        IndiForm->ButtonSelectFatherClick();
        newPerson("Schulz", "Maria", "F");
        IndiForm->ButtonSelectMotherClick();
        save(IndiForm, out, QStringLiteral("first-steps-parents.png"));
        // Moves the editor from Anna to her father Karl. The birth in 1955 and the next two
        // persons therefore belong to him, which makes Otto and Erna the father's parents.
        IndiForm->GotoFatherClick();
        birth(QStringLiteral("1955"), QStringLiteral("Bremen"));
        newPerson("Berger", "Otto", "M");
        IndiForm->ButtonSelectFatherClick();
        newPerson("Lang", "Erna", "F");
        IndiForm->ButtonSelectMotherClick();
        save(IndiForm, out, QStringLiteral("first-steps-grandparents.png"));
        IndiSelectRunHook = nullptr;
        // Anna, Karl, Maria, Otto and Erna. The count is exact, so it also fails if the persons
        // were added to the sample or if one of them was made twice.
        if (CurrentTree()->INDIviduals.Count() != 5) fail(QStringLiteral("the first steps did not make five persons"));

        // Closes the windows that are still open on their own while the main form exists. The form
        // is left out, as it is destroyed at the end of this block.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &form && w->isVisible()) w->close();
    }
    // Objects given to deleteLater() are normally deleted by an event loop, and none runs any
    // more. Sending these events by hand deletes them while the application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The lock is given up before the folder that holds the locked copy is removed.
    UnlockGEDCOMFile();
    zolt::settings::setExecutablePath({});
    // _Exit does not flush open streams, so the messages are written out here.
    std::fflush(stderr);
    // The folder has to be removed by hand, because _Exit skips the destructor that would do it.
    home.remove();
    // The windows' globals need no orderly end: leave before static destructors run.
    std::_Exit(exitCode);
}
