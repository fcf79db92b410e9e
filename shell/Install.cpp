/*
 * Copies the program into a folder, registers it with the desktop, removes it again, and shows the
 * window that offers these tasks. InstallToFolder goes through files, desktop entries, manifest
 * and record in that order and notes the earlier state of each in a TInstallJournal, so that a
 * failed step can be rolled back. UninstallProgram later works from the manifest and record left
 * behind, so a file missing from the manifest is not removed. TInstallForm calls these functions
 * from its numbered pages, and the command-line installer calls the same ones without the window.
 */
#include "shell/Install.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "model/Language.h"
#include "platform/DesktopIntegration.h"
#include "platform/FileInstall.h"
#include "platform/HelperProgram.h"
#include "platform/InstallRecord.h"
#include "platform/RunningInstances.h"
#include "platform/SettingsStore.h"
#include "platform/ZoltEvents.h"
#include "shell/CommandLine.h"
#include "shell/SetupForm.h"
#include "shell/Updater.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

// Outside any namespace: the resource's init function is global.
static void initInstallResources()
{
    // Qt needs this call when the resources are linked in from a static library; repeating it
    // changes nothing.
    Q_INIT_RESOURCE(install);
}

namespace
{

// The longest -instancewait waits for the other instances to end.
constexpr int kInstanceWaitMs = 60000;

// A resource that cannot be opened gives empty bytes, not an error.
QByteArray resourceBytes(const QString &name)
{
    initInstallResources();
    QFile f(QStringLiteral(":/install/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString runningProgram()
{
    return zolt::settings::executablePath();
}

QString runningFolder()
{
    return QFileInfo(runningProgram()).absolutePath();
}

// The files an installation copies, each with its name there: the program, its
// helper programs (where the program finds them: beside it, or one folder up as
// the build puts them), and its language files, manuals and plug-ins.
struct TProgramFile {
    QString source;
    QString name;
    bool executable = false;
};
// The running program comes first and takes the installed name whatever it is called now. Helpers
// that are not found are left out, so the length varies; InstallButtonClick uses it as the range
// of the progress bar.
QList<TProgramFile> programFiles()
{
    QList<TProgramFile> files{{runningProgram(), QLatin1String(kInstalledProgramName), true}};
    const QDir dir(runningFolder());
    for (const char *helper : {"zolt-metafile", "zolt-pluginprobe"}) {
        const QString found = zolt::FindHelperProgram(QLatin1String(helper), dir.path());
        if (!found.isEmpty()) files.append({found, QLatin1String(helper), true});
    }
    // Looks in the program's own folder without its subfolders; none of these files is marked
    // executable.
    for (const char *pattern : {"*.lng", "zolt-*.pdf", "zolt-*.so"})
        for (const QString &name : dir.entryList({QLatin1String(pattern)}, QDir::Files, QDir::Name))
            files.append({dir.filePath(name), name, false});
    return files;
}

// The program path is a parameter because the entry has to start the installed copy, which need
// not be the one running. The texts are in the language current at the time of the call.
zolt::desktop::Entry desktopEntry(const QString &program)
{
    zolt::desktop::Entry e;
    e.program = program;
    e.name = QStringLiteral("Zolt!");
    e.comment = GetText(36740);
    e.uninstallName = GetText(3718);
    e.appIcon = resourceBytes(QStringLiteral("zolt.svg"));
    e.fileIcon = resourceBytes(QStringLiteral("application-x-gedcom.svg"));
    return e;
}

// Compares the paths as plain strings, so a path must be put together the same way as when it was
// entered.
bool inManifest(const QList<zolt::install::ManifestEntry> &entries, const QString &path)
{
    for (const auto &e : entries)
        if (e.path == path) return true;
    return false;
}

class TCommandLineInstallerImpl : public TCommandLineInstaller
{
public:
    bool InstallToFolder(const QString &folder, const QString &language, QString *error) override
    {
        // The leading :: is needed: without it the name would mean this method, which would call
        // itself without end. No warnings list and no step callback are passed here.
        return ::InstallToFolder(folder, language, error);
    }
    bool RegisterFileExtension(QString *error) override { return ::RegisterFileExtension(error); }
    void WaitForOtherInstance() override
    {
        // Whoever runs this waits for it before touching the program's files,
        // so it returns once the other copies of this program file have ended;
        // one that hangs must not hold that up for ever.
        const QString program = QCoreApplication::applicationFilePath();
        if (!zolt::WaitForOtherInstances(program, kInstanceWaitMs))
            qWarning().noquote() << "Zolt!: another instance of" << program << "still runs after"
                                 << kInstanceWaitMs / 1000 << "seconds";
    }
};

// Fixed words that InstallToFolder stores in the record, so they must not be translated; any other
// language counts as English.
QString languageValue()
{
    switch (CurrentLanguage) {
    case lngGERMAN: return QStringLiteral("Deutsch");
    case lngEXTERNAL: return QStringLiteral("<extern>");
    default: return QStringLiteral("English");
    }
}

} // namespace

// Lies in the user's own data location, which needs no administrator rights. The subfolder keeps
// other data stored there out of the folder that UninstallProgram lists and tries to remove.
QString DefaultInstallFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/program");
}

// Keeps the start and the last folder name of a long path. With 50 characters ending in "/program"
// (8), the first 30 are kept, then "..." and the 8, which makes 41. A last part over 38 characters
// is itself cut at the front, and a text without a slash counts as such a last part.
QString ShortenInstallFolder(const QString &folder)
{
    if (folder.size() <= 40) return folder;
    const QString tail = folder.mid(folder.lastIndexOf(u'/'));
    if (tail.size() > 38) return QStringLiteral("...") + folder.right(38);
    return folder.left(38 - tail.size()) + QStringLiteral("...") + tail;
}

// Says no for a copy under /usr/, which includes /usr/local/, and for one run from a build tree.
bool InstallerOfferedAtStart(const QString &programPath)
{
    const QString path = QFileInfo(programPath).absoluteFilePath();
    if (path.startsWith(QStringLiteral("/usr/"))) return false;
    // A build folder: its CMakeCache.txt lies a few levels above the program.
    QDir dir = QFileInfo(path).absoluteDir();
    // Tests the program's own folder and up to three above it: for build/shell/zolt the file is
    // found at the second try. The root folder ends the search early.
    for (int level = 0; level < 4; ++level) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt")))) return false;
        if (!dir.cdUp()) break;
    }
    return true;
}

namespace
{

// The manifest's key for the default program of GEDCOM files before the
// installation ("" when there was none).
const QString kPriorDefaultKey = QStringLiteral("prior-default ") + QLatin1String(zolt::desktop::kMimeType);
// The copy kept aside lies next to the original, since a hard link cannot cross file systems.
// Making, restoring and deleting it must all use this same suffix.
constexpr const char *kAsideSuffix = ".zolt-previous";

// What an installation changed, so that a failed step can take all of it back:
// files it made are deleted, files it replaced get their previous version back,
// and the desktop files, the default program, the manifest and the record are
// as they were.
class TInstallJournal
{
public:
    // After undo the list of files is empty, so this deletes nothing more; after a success finish
    // has already run.
    ~TInstallJournal() { finish(); }

    // Before the folder is made: the first missing folder on the way to it.
    void folderWillBeMade(const QString &folder)
    {
        // Walks upwards and remembers the last folder that did not exist. For /home/u/a/b with
        // /home/u present, b and then a are missing, so /home/u/a is the first one made. If the
        // folder already exists the result stays empty and undo removes no folder.
        QString missing;
        for (QString f = folder; !f.isEmpty() && !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
            missing = f;
            if (f == u"/") break;
        }
        firstMadeFolder = missing;
        madeFolderLeaf = folder;
    }
    // Before a file is put into place.
    void fileWillBeWritten(const QString &path)
    {
        // A folder in the way is no file of ours: the copy fails without touching it.
        if (files.contains(path) || QFileInfo(path).isDir()) return;
        // The state seen first stands; a second note for the same path would take the new file for
        // the earlier one. A file that could not be kept aside is still entered, as Lost, so that
        // undo reports it and does not delete it.
        if (!QFileInfo::exists(path)) files.insert(path, Earlier::None);
        else if (zolt::keepAside(path, path + QLatin1String(kAsideSuffix))) files.insert(path, Earlier::Aside);
        else files.insert(path, Earlier::Lost); // a file system without hard links

    }
    // Before the desktop files and the default program are written.
    void desktopWillChange()
    {
        // Holds the full contents in memory. No value and empty bytes differ here: the first makes
        // undo remove the file, the second makes it write an empty one.
        for (const QString &p : zolt::desktop::installedPaths()) {
            QFile f(p);
            desktopFiles.insert(p, f.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(f.readAll()) : std::nullopt);
        }
        // Has to be read before the desktop installation can change it. InstallToFolder also takes
        // it from here for the manifest.
        priorDefault = zolt::desktop::defaultApplication();
        desktopChanged = true;
    }
    // Keeps the raw bytes, so undo restores the manifest without having to parse it.
    void manifestWillChange()
    {
        QFile f(zolt::install::manifestPath());
        manifest = f.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(f.readAll()) : std::nullopt;
        manifestChanged = true;
    }

    // Takes back every change; problems of the undo itself are logged.
    void undo()
    {
        // Files go before folders, because a folder can be removed only once it is empty.
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString aside = it.key() + QLatin1String(kAsideSuffix);
            // A file that was not there before may still be missing if its copy failed, as the
            // note is made ahead of the copy; that counts as undone. Lost has nothing to go back
            // to and ends in the warning.
            const bool undone = it.value() == Earlier::Aside  ? zolt::putBack(aside, it.key())
                                : it.value() == Earlier::None ? !QFileInfo::exists(it.key()) || QFile::remove(it.key())
                                                              : false;
            if (!undone) qWarning().noquote() << "Zolt!: cannot undo the installation of" << it.key();
        }
        // Leaves nothing for finish when the destructor calls it.
        files.clear();
        if (!firstMadeFolder.isEmpty()) {
            // Only folders that are empty again go.
            for (QString f = madeFolderLeaf; f.size() >= firstMadeFolder.size(); f = QFileInfo(f).absolutePath()) {
                // Goes from the innermost folder outwards and stops after the first one made: with
                // /home/u/a/b as the target and /home/u/a made first, b and a are tried and
                // /home/u is left alone. rmdir refuses a folder that still holds something.
                QDir().rmdir(f);
                if (f == firstMadeFolder) break;
            }
        }
        // The flag is set only when that step was reached, so a failed file copy leaves the
        // desktop settings untouched.
        if (desktopChanged) {
            for (auto it = desktopFiles.cbegin(); it != desktopFiles.cend(); ++it) {
                QString why;
                if (it.value()) zolt::writeFileReplacing(it.key(), *it.value(), &why);
                else if (QFileInfo::exists(it.key())) QFile::remove(it.key());
            }
            QString why;
            if (!zolt::desktop::setDefaultApplication(priorDefault, &why)) qWarning().noquote() << "Zolt!:" << why;
            QStringList problems;
            // Comes after the files and the default are back, so that it works on the restored
            // state.
            zolt::desktop::refresh(&problems);
        }
        if (manifestChanged) {
            QString why;
            if (manifest) zolt::writeFileReplacing(zolt::install::manifestPath(), *manifest, &why);
            else QFile::remove(zolt::install::manifestPath());
        }
    }
    // The installation stands: the previous versions go.
    void finish()
    {
        // Touches just the copies kept aside; the new files stay in place.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (it.value() == Earlier::Aside) QFile::remove(it.key() + QLatin1String(kAsideSuffix));
        files.clear();
    }

    // Filled by desktopWillChange and without a meaning before that call.
    std::optional<QString> priorDefault;

private:
    QString firstMadeFolder, madeFolderLeaf;
    // What each file written was before: missing, kept aside, or replaced for good.
    enum class Earlier { None, Aside, Lost };
    // Keyed by the full path of the file in the target folder.
    QMap<QString, Earlier> files;
    QMap<QString, std::optional<QByteArray>> desktopFiles;
    bool desktopChanged = false;
    std::optional<QByteArray> manifest;
    bool manifestChanged = false;
};

} // namespace

// Returns true only when all steps succeeded; otherwise the changes are taken back and error, if
// given, names the step and the reason. The order matters: each journal call has to come before
// the change it covers. error, warnings and step may be left out.
bool InstallToFolder(const QString &folder, const QString &language, QString *error, QStringList *warnings,
                     const std::function<void()> &step)
{
    TInstallJournal journal;
    // Each failing return below goes through here, so the undo cannot be left out. A new step that
    // can fail should return the same way.
    const auto failAt = [&](int stepText, const QString &why) {
        journal.undo();
        if (error) *error = GetText(36792).arg(GetText(stepText)) + u'\n' + why;
        return false;
    };
    const QString target = QDir(folder).absolutePath();
    // Must run before mkpath; afterwards no folder would be missing and undo could not tell which
    // ones were made.
    journal.folderWillBeMade(target);
    if (!QDir().mkpath(target)) return failAt(36793, QStringLiteral("Cannot create the folder ") + target);

    // Starting from the manifest on disk keeps the entries of an earlier installation, so that
    // uninstalling still finds those files.
    QList<zolt::install::ManifestEntry> manifest = zolt::install::readManifest();
    const QString program = target + u'/' + QLatin1String(kInstalledProgramName);
    for (const auto &[source, name, executable] : programFiles()) {
        const QString to = target + u'/' + name;
        // True when the program is installed into the folder it runs from. Source and target are
        // then one file, which must not enter the journal, as undo would act on the running
        // program.
        const bool ownCopy = zolt::sameFile(source, to);
        QString why;
        if (!ownCopy) journal.fileWillBeWritten(to);
        if (!zolt::installFileCopy(source, to, executable, &why))
            return failAt(36794, QStringLiteral("Cannot copy file ") + source + QStringLiteral(": ") + why);
        // A file that is its own source and already listed keeps its entry, and with it the size
        // and digest that UninstallProgram compares.
        if (!ownCopy || !inManifest(manifest, to)) zolt::install::addToManifest(manifest, to);
        // Called once for each file copied, which is what the progress bar counts.
        if (step) step();
    }

    journal.desktopWillChange();
    QStringList written, desktopProblems;
    // Two grades of trouble: a false result rolls everything back, while problems reported along
    // with success are handed on as warnings.
    if (!zolt::desktop::install(desktopEntry(program), &written, &desktopProblems))
        return failAt(36795, desktopProblems.join(u'\n'));
    if (warnings) *warnings += desktopProblems;
    // Listed like the program files, so that uninstalling removes the desktop files too.
    for (const QString &w : std::as_const(written)) zolt::install::addToManifest(manifest, w);

    journal.manifestWillChange();
    QString why;
    if (!zolt::install::writeManifest(manifest, &why)) return failAt(36796, why);
    // The default the user had before, for the uninstaller to give back; a
    // reinstallation keeps the one recorded first.
    const std::optional<QString> prior = journal.priorDefault;
    // If GEDCOM files already open with this program there is no earlier default to return to, so
    // an empty value is recorded. UninstallProgram reads empty as none.
    const bool ours = prior && prior->contains(QLatin1String(zolt::desktop::kDesktopFileName));
    if (!zolt::install::readManifestValue(kPriorDefaultKey) &&
        !zolt::install::writeManifestValue(kPriorDefaultKey, ours ? QString() : prior.value_or(QString()), &why))
        return failAt(36796, why);
    // Written last, so that a record stands for an installation whose other steps all succeeded.
    if (!zolt::install::writeRecord({ProgramVersion, target, language, {}}, &why)) return failAt(36797, why);
    // From here on nothing can be undone, as the previous versions are deleted.
    journal.finish();
    return true;
}

// Prefers the installed copy, so that files do not get tied to a copy run from elsewhere. If the
// record points to a program that is gone or not executable, the running one is used.
QString AssociationProgram()
{
    if (const auto record = zolt::install::readRecord()) {
        const QString installed = record->installDir + u'/' + QLatin1String(kInstalledProgramName);
        if (QFileInfo(installed).isExecutable()) return installed;
    }
    return runningProgram();
}

// Writes the desktop files alone, without copying the program.
bool RegisterFileExtension(QString *error)
{
    QStringList written, problems;
    const bool ok = zolt::desktop::install(desktopEntry(AssociationProgram()), &written, &problems);
    // With an installation present the new files join its manifest and go when it is uninstalled;
    // without one there is no manifest to extend. A failed write of the manifest does not make the
    // registration fail.
    if (zolt::install::readRecord()) {
        QList<zolt::install::ManifestEntry> manifest = zolt::install::readManifest();
        for (const QString &w : std::as_const(written)) zolt::install::addToManifest(manifest, w);
        zolt::install::writeManifest(manifest, nullptr);
    }
    // Stricter than InstallToFolder: the association is the whole task here, so a problem alone
    // counts as failure.
    if (!ok || !problems.isEmpty()) {
        if (error) *error = problems.join(u'\n');
        return false;
    }
    return true;
}

// Asks the desktop's own tool. If the tool cannot be run, the answer is the same as for no default
// program.
TAssociation FileAssociationStatus()
{
    QByteArray out;
    QString error;
    if (!zolt::desktop::runTool(QStringLiteral("xdg-mime"),
                                {QStringLiteral("query"), QStringLiteral("default"),
                                 QLatin1String(zolt::desktop::kMimeType)},
                                5000, &error, &out))
        return TAssociation::None;
    // The tool ends its answer with a line break, which would spoil the exact comparison below.
    const QByteArray answer = out.trimmed();
    if (answer.isEmpty()) return TAssociation::None;
    return answer == zolt::desktop::kDesktopFileName ? TAssociation::Ours : TAssociation::Other;
}

// Collects problems and goes on, so that one file that cannot be removed does not keep the rest
// installed. Files left in place go into kept and do not count as a failure; both pointers may be
// null.
bool UninstallProgram(QStringList *kept, QString *error)
{
    QStringList problems;
    // Read at the start because the folder is still needed further down and the record itself is
    // removed near the end.
    const auto record = zolt::install::readRecord();
    // The association goes back to what it was before the installation, unless
    // the user has chosen another program since.
    const std::optional<QString> prior = zolt::install::readManifestValue(kPriorDefaultKey);
    if (const std::optional<QString> now = zolt::desktop::defaultApplication();
        now && now->contains(QLatin1String(zolt::desktop::kDesktopFileName))) {
        QString why;
        // A missing or empty entry both mean that no earlier default is known.
        const std::optional<QString> back = prior && !prior->isEmpty() ? prior : std::nullopt;
        if (!zolt::desktop::setDefaultApplication(back, &why)) problems.append(why);
    }
    for (const zolt::install::ManifestEntry &e : zolt::install::readManifest()) {
        qint64 size = 0;
        QByteArray sha;
        // Without this test a file the user has already deleted would fail the digest and be
        // reported as kept.
        if (!QFileInfo::exists(e.path)) continue;
        // A file whose size or digest differs from the manifest was changed after the
        // installation, so it stays. One that cannot be read stays as well.
        if (!zolt::fileDigest(e.path, &size, &sha) || size != e.size || sha != e.sha256) {
            if (kept) kept->append(e.path);
            continue;
        }
        if (!QFile::remove(e.path)) problems.append(QStringLiteral("Cannot remove ") + e.path);
    }
    if (record && !record->installDir.isEmpty()) {
        const QDir dir(record->installDir);
        if (dir.exists()) {
            if (kept)
                for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                    if (!kept->contains(dir.filePath(name))) kept->append(dir.filePath(name));
            QDir().rmdir(dir.absolutePath()); // only when empty
        }
    }
    zolt::desktop::refresh(&problems);
    QString why;
    if (!zolt::install::removeRecord(&why)) problems.append(why);
    {
        QSettings user(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("Zolt"));
        user.clear();
        // Writes the cleared settings now. Left pending, they would be written when the object is
        // destroyed, and the file just deleted would come back.
        user.sync();
        const QString file = user.fileName();
        if (QFileInfo::exists(file) && !QFile::remove(file)) problems.append(QStringLiteral("Cannot remove ") + file);
    }
    if (!problems.isEmpty()) {
        if (error) *error = problems.join(u'\n');
        return false;
    }
    return true;
}

// Returns a reference, so another starter can be assigned in place of the default. A program
// started detached goes on running after this one has ended.
TProgramStarter &ProgramStarter()
{
    static TProgramStarter starter = [](const QString &program, const QStringList &arguments,
                                        const QString &workingFolder) {
        return QProcess::startDetached(program, arguments, workingFolder);
    };
    return starter;
}

QIcon ProgramIcon()
{
    // Repeated here because the icon may be asked for before resourceBytes has run.
    initInstallResources();
    return QIcon(QStringLiteral(":/install/zolt.svg"));
}

void InstallCommandLineInstaller()
{
    // Static, because its address is handed out and has to stay valid after this function returns.
    static TCommandLineInstallerImpl installer;
    SetCommandLineInstaller(&installer);
}

// ------------------------------------------------------------------ the window

namespace
{
QLabel *headingLabel(int tag)
{
    auto *l = NewPlainLabel(GetText(tag));
    // Keeps the text id with the label, beyond the text that GetText returned for the current
    // language.
    l->setProperty("Tag", tag);
    QFont f = DialogHeadingFont();
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #003399;"));
    l->setWordWrap(true);
    return l;
}

QLabel *explainLabel(int tag)
{
    auto *l = NewPlainLabel(GetText(tag));
    l->setProperty("Tag", tag);
    l->setStyleSheet(QStringLiteral("color: grey;"));
    l->setWordWrap(true);
    return l;
}

QPushButton *button(int tag, const char *name)
{
    auto *b = new QPushButton(GetText(tag));
    b->setProperty("Tag", tag);
    b->setObjectName(QLatin1String(name));
    return b;
}
} // namespace

// Builds all pages and buttons first and shows a page last, since PageUpdate reaches into every
// one of them.
TInstallForm::TInstallForm(QWidget *parent, bool offerPortable) : QDialog(parent), FOfferPortable(offerPortable)
{
    setObjectName(QStringLiteral("InstallForm"));
    setWindowTitle(QStringLiteral("Zolt!"));
    setModal(true);
    setFont(DialogFont());
    // Both dialogs go through replaceable functions, so the window can be driven without them.
    ChooseFolder = [this](const QString &title, const QString &folder) {
        return QFileDialog::getExistingDirectory(this, title, folder);
    };
    Message = [this](const QString &text, const QString &caption) {
        PlainMessageBox(this, QMessageBox::Warning, caption, text);
    };
    // Must be set before BuildPage2, which puts it into the folder field.
    DefaultInstallTo = DefaultInstallFolder();

    // A light-blue band with the version in place of the glass frame.
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("InstallBand"));
    band->setAutoFillBackground(true);
    QPalette bp = band->palette();
    bp.setColor(QPalette::Window, QColor(0xAF, 0xD2, 0xFF));
    band->setPalette(bp);
    auto *bandLayout = new QHBoxLayout(band);
    VersionLabel = NewPlainLabel(QStringLiteral("Install Zolt! V") + ProgramVersion);
    VersionLabel->setFont(DialogHeadingFont());
    bandLayout->addWidget(VersionLabel);

    Pages = new QStackedWidget(this);
    Pages->setAutoFillBackground(true);
    QPalette pp = Pages->palette();
    pp.setColor(QPalette::Window, Qt::white);
    Pages->setPalette(pp);
    // The order fixes the stack positions that PageUpdate maps to: pages 1, 2, 3 and 10 are at 0,
    // 1, 2 and 3.
    Pages->addWidget(BuildPage1());
    Pages->addWidget(BuildPage2());
    Pages->addWidget(BuildPage3());
    Pages->addWidget(BuildPage10());

    auto *buttons = new QWidget(this);
    buttons->setAutoFillBackground(true);
    QPalette gp = buttons->palette();
    gp.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    buttons->setPalette(gp);
    auto *bl = new QHBoxLayout(buttons);
    AcceptEULAButton = button(3027, "AcceptEULAButton");
    InstallButton = button(3022, "InstallButton");
    RunMobile = button(3023, "RunMobile");
    UninstallButton = button(3718, "UninstallButton");
    Cancel = button(3001, "Cancel");
    bl->addStretch(1);
    for (QPushButton *b : {AcceptEULAButton, InstallButton, RunMobile, UninstallButton, Cancel}) bl->addWidget(b);
    connect(AcceptEULAButton, &QPushButton::clicked, this, &TInstallForm::AcceptEULAButtonClick);
    connect(InstallButton, &QPushButton::clicked, this, &TInstallForm::InstallButtonClick);
    connect(RunMobile, &QPushButton::clicked, this, &TInstallForm::RunMobileClick);
    connect(UninstallButton, &QPushButton::clicked, this, &TInstallForm::UninstallButtonClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(band);
    outer->addWidget(Pages, 1);
    outer->addWidget(buttons);

    TranslateChildren(this);
    BuildLanguages();
    LoadEULA();
    resize(560, 460);
    ShowPage(UninstallRequested ? 10 : 1);
}

QWidget *TInstallForm::BuildPage1()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addWidget(headingLabel(5701));
    LangCombo = new QComboBox;
    LangCombo->setObjectName(QStringLiteral("LangCombo"));
    LangCombo->setMaxVisibleItems(20);
    // activated is sent for a choice by the user and not when the list is refilled, so
    // BuildLanguages does not lead back into LangComboClick.
    connect(LangCombo, &QComboBox::activated, this, &TInstallForm::LangComboClick);
    v->addWidget(LangCombo);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->hide();
    v->addWidget(ProgressBar1);
    EULAtext = new QTextBrowser;
    EULAtext->setObjectName(QStringLiteral("EULAtext"));
    // Keeps a click on a link from replacing the licence text in the view.
    EULAtext->setOpenLinks(false);
    v->addWidget(EULAtext, 1);
    return w;
}

QWidget *TInstallForm::BuildPage2()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addWidget(headingLabel(5710));
    RadioStandard = new QRadioButton(GetText(3710));
    RadioStandard->setObjectName(QStringLiteral("RadioStandard"));
    RadioStandard->setProperty("Tag", 3710);
    RadioStandard->setChecked(true);
    v->addWidget(RadioStandard);
    RadioStandardExplain = explainLabel(3711);
    RadioStandardExplain->setObjectName(QStringLiteral("RadioStandardExplain"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(24, 0, 0, 0);
    EditInstallTo = new QLineEdit(DefaultInstallTo);
    EditInstallTo->setObjectName(QStringLiteral("EditInstallTo"));
    ButtonChooseFolder = new QToolButton;
    ButtonChooseFolder->setText(QStringLiteral("..."));
    ButtonChooseFolder->setObjectName(QStringLiteral("ButtonChooseFolder"));
    row->addWidget(EditInstallTo, 1);
    row->addWidget(ButtonChooseFolder);
    auto *explain = new QHBoxLayout;
    explain->setContentsMargins(24, 0, 0, 0);
    explain->addWidget(RadioStandardExplain);
    v->addLayout(explain);
    v->addLayout(row);
    v->addSpacing(12);
    RadioMobile = new QRadioButton(GetText(3714));
    RadioMobile->setObjectName(QStringLiteral("RadioMobile"));
    RadioMobile->setProperty("Tag", 3714);
    v->addWidget(RadioMobile);
    RadioMobileExplain = explainLabel(3715);
    auto *mexplain = new QHBoxLayout;
    mexplain->setContentsMargins(24, 0, 0, 0);
    mexplain->addWidget(RadioMobileExplain);
    v->addLayout(mexplain);
    v->addStretch(1);
    // Connected after the button was checked above, because PageUpdate uses buttons that the
    // constructor has not created at that point.
    connect(RadioStandard, &QRadioButton::toggled, this, [this] { PageUpdate(); });
    // textEdited reports typing but not setText, so the folder button below calls ShowPage itself
    // to refresh the explanation.
    connect(EditInstallTo, &QLineEdit::textEdited, this, [this] { PageUpdate(); });
    connect(ButtonChooseFolder, &QToolButton::clicked, this, [this] {
        const QString chosen = ChooseFolder(GetText(5711), EditInstallTo->text());
        // An empty answer means the folder dialog was cancelled; the field keeps its text.
        if (chosen.isEmpty()) return;
        EditInstallTo->setText(chosen);
        ShowPage(2);
    });
    return w;
}

QWidget *TInstallForm::BuildPage3()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addWidget(headingLabel(5715));
    LabelCopyProgress = NewPlainLabel(GetText(5716));
    LabelCopyProgress->setProperty("Tag", 5716);
    v->addWidget(LabelCopyProgress);
    CopyProgress = new QProgressBar;
    // A range of 0 to 0 shows a busy bar until InstallButtonClick sets the number of files.
    CopyProgress->setRange(0, 0);
    v->addWidget(CopyProgress);
    v->addStretch(1);
    return w;
}

QWidget *TInstallForm::BuildPage10()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addWidget(headingLabel(5713));
    v->addStretch(1);
    return w;
}

TInstallForm::~TInstallForm() = default;

// List and combo box are renewed together, because LangComboClick uses the row as an index into
// FLanguages.
void TInstallForm::BuildLanguages()
{
    FLanguages = BuildLanguageList();
    FillLanguageCombo(LangCombo, FLanguages);
}

void TInstallForm::LoadEULA()
{
    // There are two licence texts; an external language gets the English one.
    const bool german = CurrentLanguage == lngGERMAN;
    EULAtext->setHtml(QString::fromUtf8(resourceBytes(german ? QStringLiteral("eula-de.html")
                                                             : QStringLiteral("eula-en.html"))));
}

void TInstallForm::LangComboClick(int index)
{
    if (index < 0 || index >= int(FLanguages.size())) return;
    // Read before BuildLanguages replaces the list that holds this entry.
    const bool fetch = FLanguages[size_t(index)]->noInfo;
    ChooseLanguageEntry(*FLanguages[size_t(index)], ProgressBar1);
    BuildLanguages();
    LoadEULA();
    // When the entry had no information yet and it has now been loaded, the list opens again for
    // the real choice. A hidden window opens no list.
    if (fetch && isVisible() && UpdateInfoLoaded) LangCombo->showPopup();
    ShowPage(1);
}

bool TInstallForm::event(QEvent *e)
{
    // Covers a language change made elsewhere; the event still goes on to QDialog.
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        BuildLanguages();
        LoadEULA();
        PageUpdate();
    }
    return QDialog::event(e);
}

void TInstallForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    raise();
    activateWindow();
    // The button is visible on page 2 alone, so on other pages the focus stays where Qt puts it.
    if (InstallButton->isVisible()) InstallButton->setFocus();
}

void TInstallForm::ShowPage(int p)
{
    page = p;
    PageUpdate();
}

// Derives the whole state of the window from the page, the radio buttons and the folder field, so
// it can be called after any change to them.
void TInstallForm::PageUpdate()
{
    const int index = page == 1 ? 0 : page == 2 ? 1 : page == 3 ? 2 : 3;
    Pages->setCurrentIndex(index);
    TranslateChildren(this);
    AcceptEULAButton->setVisible(page == 1);
    // The standard choice shows the install button and the portable one shows RunMobile, so the
    // two are not offered together.
    InstallButton->setVisible(page == 2 && RadioStandard->isChecked());
    RunMobile->setVisible(page == 2 && !RadioStandard->isChecked());
    UninstallButton->setVisible(page == 10);
    Cancel->setVisible(true);
    // Without the offer the hidden choice cannot be picked, and the standard one stays checked.
    RadioMobile->setVisible(FOfferPortable);
    RadioMobileExplain->setVisible(FOfferPortable);
    EditInstallTo->setEnabled(RadioStandard->isChecked());
    ButtonChooseFolder->setEnabled(RadioStandard->isChecked());
    // Set after TranslateChildren, so that the text with the folder filled in is the last one the
    // label gets.
    QString explain = GetText(3711);
    if (explain.contains(QStringLiteral("%s")))
        explain.replace(QStringLiteral("%s"), ShortenInstallFolder(EditInstallTo->text()));
    RadioStandardExplain->setText(explain);
}

void TInstallForm::AcceptEULAButtonClick()
{
    ShowPage(2);
}

void TInstallForm::InstallButtonClick()
{
    // Tidies what was typed: " /home/u/apps/ " becomes /home/u/apps. A relative path is refused,
    // as its meaning would depend on the working directory.
    const QString folder = QDir::cleanPath(EditInstallTo->text().trimmed());
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        Message(QStringLiteral("Installation failed.") + u'\n' + GetText(36741), QStringLiteral("Zolt!"));
        return;
    }
    ShowPage(3);
    const int files = int(programFiles().size());
    CopyProgress->setRange(0, files);
    CopyProgress->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets page 3 be painted before the copying blocks the event loop. User input is held back, so
    // no click can cancel or start a second installation midway.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString error;
    QStringList warnings;
    const bool ok = InstallToFolder(folder, languageValue(), &error, &warnings, [this] {
        CopyProgress->setValue(CopyProgress->value() + 1);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Comes before the messages, so they do not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    Installed_to = folder;
    if (!ok) {
        Message(QStringLiteral("Installation failed.") + u'\n' + error, QStringLiteral("Zolt!"));
        ShowPage(2);
        return;
    }
    if (!warnings.isEmpty())
        Message(QStringLiteral("Registration of file extension failed.") + u'\n' + warnings.join(u'\n'),
                QStringLiteral("Zolt!"));
    if (zolt::sameFile(folder, runningFolder())) {
        // Installed where it runs: this instance simply goes on.
        finished = true;
        accept();
        return;
    }
    const QString program = folder + u'/' + QLatin1String(kInstalledProgramName);
    startedInstalledCopy = ProgramStarter()(program, {}, folder);
    if (!startedInstalledCopy) Message(GetText(36601) + program, QStringLiteral("Zolt!"));
    // Left false whether or not the installed copy could be started, so done sets HandsOff and
    // this instance does not carry on in its place.
    finished = false;
    reject();
}

void TInstallForm::RunMobileClick()
{
    QString error;
    // If the portable file cannot be made, the window stays open for another choice.
    if (!zolt::settings::createPortableFile(&error)) {
        Message(error, QStringLiteral("Zolt!"));
        return;
    }
    finished = true;
    accept();
}

void TInstallForm::UninstallButtonClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList kept;
    QString error;
    const bool ok = UninstallProgram(&kept, &error);
    QApplication::restoreOverrideCursor();
    QString text = QStringLiteral("Done.");
    // Files left in place are named even after a success, since the user may want to remove them
    // by hand.
    if (!kept.isEmpty()) text += u'\n' + GetText(36742) + u'\n' + kept.join(u'\n');
    if (!ok) text += u'\n' + error;
    Message(text, GetText(3718));
    finished = false;
    reject();
}

// accept and reject both come through here, so closing the window or pressing Cancel sets HandsOff
// too. The cases that set finished, a portable start and an installation into the running folder,
// leave it alone.
void TInstallForm::done(int r)
{
    if (!finished) HandsOff = true;
    QDialog::done(r);
}
