/*
 * Drives the installer from end to end: folder and Exec text helpers, copying, desktop
 * registration, rollback after a failed step, uninstalling and the installer window. The fixture
 * builds a small fake program folder, and InstallToFolder copies from there into folders below the
 * test directory. Results are then read back from disk, from the install record and manifest, and
 * through desktop tools, so the checks don't rest on the return value alone. The fixture swaps
 * process-wide state such as the version, the program starter and the request flags, and has to
 * put it back after each test. The last two tests run the built program itself.
 */
#include "shell/Install.h"

#include "SettingsFixture.h"
#include "platform/DesktopIntegration.h"
#include "platform/HelperProgram.h"
#include "platform/InstallRecord.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTextBrowser>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>

using zolt::test::SettingsFixture;

namespace
{

// Runs a tool to its end, waiting at most 20 seconds, and returns what it printed. The exit code
// goes to code if the caller passes a pointer.
QByteArray runTool(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    // Error output is merged into the result, so a test for empty output covers complaints on
    // stderr too, and a failed check can print them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(20000);
    if (code) *code = p.exitCode();
    return p.readAll();
}

// The Exec value of a desktop file, unescaped as a string and split as the
// desktop-entry rules say.
QStringList execArguments(const QByteArray &desktop)
{
    // Decoding runs in the reverse order of writing: string escapes first, then quotes and spaces,
    // and the percent signs last. Taking quotes before string escapes would read the doubled
    // backslashes wrongly.
    QString exec;
    for (const QByteArray &line : desktop.split('\n'))
        if (line.startsWith("Exec=")) {
            exec = QString::fromUtf8(line.mid(5));
            // The first Exec line wins. A line in a later group, such as a desktop action, must
            // not replace it.
            break;
        }
    // First pass, the string escapes: \s, \n and \t become blank, line feed and tab, and another
    // escaped character stands for itself. So \\$HOME in the file becomes \$HOME here, and the
    // second pass makes $HOME of it inside quotes. A lone backslash at the very end is kept.
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar n = exec[++i];
            value += n == u's' ? u' ' : n == u'n' ? u'\n' : n == u't' ? u'\t' : n;
        } else {
            value += exec[i];
        }
    }
    QStringList args;
    QString cur;
    // quoted tells that the scan is between double quotes, any that an argument has begun. The
    // second flag is needed because cur may be empty for a real argument: "" yields an empty one,
    // while two blanks in a row yield none.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            // Inside quotes a backslash takes the next character literally, so \" adds a quote
            // mark instead of ending the quoted part.
            if (c == u'\\' && i + 1 < value.size()) cur += value[++i];
            else if (c == u'"') quoted = false;
            else cur += c;
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u' ') {
            // A blank outside quotes ends the argument. For example, "a b" %f with its quotes
            // gives the two arguments a b and %f.
            if (any) args.append(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    // The last argument has no blank after it and is added here.
    if (any) args.append(cur);
    // Undoes the doubled percent sign after splitting, so 100%% becomes 100%. A field code such as
    // %f has a single sign and stays as it is.
    for (QString &a : args) a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

} // namespace

// Fixture with a fake program folder, drive()/bin, holding six files that an installation copies
// and one, notes.txt, that it leaves out. Starting a program is replaced by a recorder, so a test
// can see what would have been started without running it.
class InstallTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // xdg-mime picks its lookup by the running desktop, which it recognises from these
        // variables. Without them it takes the generic way and the result doesn't depend on the
        // machine's session.
        for (const char *var : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(var);
        StartProgramAsMainDoes();
        // The version is a global of the whole process. The old value is kept for TearDown, and
        // the fixed one gives the tests a known version to compare with the installed one.
        m_version = ProgramVersion;
        ProgramVersion = QStringLiteral("2.3.0");
        // The "running program" with a language file, a manual and a plug-in beside it.
        writeFile(program(), "#!/bin/sh\necho zolt one\n");
        QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(drive() + QStringLiteral("/bin/Francais.lng"), "[Customizer]\n1=Francais\n5=1.0\n");
        writeFile(drive() + QStringLiteral("/bin/zolt-English-0-1.pdf"), "%PDF-1.4\n");
        writeFile(drive() + QStringLiteral("/bin/zolt-German-0-1.pdf"), "%PDF-1.4\n");
        writeFile(drive() + QStringLiteral("/bin/zolt-tool.so"), "not really a library");
        writeFile(drive() + QStringLiteral("/bin/notes.txt"), "not copied");
        // A helper program goes along and stays executable.
        writeFile(drive() + QStringLiteral("/bin/zolt-pluginprobe"), "#!/bin/sh\n");
        QFile::setPermissions(drive() + QStringLiteral("/bin/zolt-pluginprobe"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Each start is noted as program|arguments|working folder and reported as successful. A
        // start without arguments therefore shows two bars side by side.
        ProgramStarter() = [this](const QString &p, const QStringList &a, const QString &dir) {
            started.append(p + u'|' + a.join(u',') + u'|' + dir);
            return true;
        };
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so it must be replaced before the fixture is
        // destroyed. A later start would otherwise call into a dead object.
        ProgramStarter() = [](const QString &p, const QStringList &a, const QString &d) {
            return QProcess::startDetached(p, a, d);
        };
        // These flags are global as well. Left set, they would carry one test's install or
        // uninstall request into the next.
        HandsOff = UninstallRequested = InstallRequested = false;
        ProgramVersion = m_version;
        SettingsFixture::TearDown();
    }

    QString program() const { return drive() + QStringLiteral("/bin/zolt"); }
    QString dataHome() const { return zolt::desktop::dataHome(); }
    QString desktopFile() const { return dataHome() + QStringLiteral("/applications/zolt.desktop"); }

    // Starts seen by the recorder, in the order they were made.
    QStringList started;
    QString m_version;
};

TEST_F(InstallTest, LongFoldersAreShortenedToTheirHeadAndLastPart)
{
    // The limit is 40 characters: a text of exactly 40 stays whole, a longer one becomes 41. In
    // the third case 30 characters of the head, three dots and the 8 of "/program" make 41. In the
    // last case the final part alone is too long, so the head goes and three dots stand before the
    // last 38 characters.
    struct Case {
        QString folder, shown;
    } const cases[] = {
        {"/home/anna/Zolt", "/home/anna/Zolt"},
        {QString(40, u'a'), QString(40, u'a')},
        {"/home/annabelle/.local/share/Quor/Zolt/program", "/home/annabelle/.local/share/Q.../program"},
        {"/home/x/" + QString(50, u'b'), "..." + QString(38, u'b')},
    };
    for (const Case &c : cases) {
        const QString shown = ShortenInstallFolder(c.folder);
        EXPECT_EQ(shown, c.shown) << c.folder.toStdString();
        if (c.folder.size() > 40) {
            // The fixed length holds for both ways of shortening, with and without a head.
            EXPECT_EQ(shown.size(), 41) << c.folder.toStdString();
        }
    }
}

TEST_F(InstallTest, ExecArgumentsAreQuotedByTheDesktopEntryRules)
{
    // A blank, a quote mark, a dollar sign, a backslash or a backtick puts the argument in quotes,
    // and the last four also get a backslash before them. A percent sign is doubled but needs no
    // quotes. This is the argument level; the string escapes of the desktop file come on top of
    // it.
    struct Case {
        const char *in, *out;
    } const cases[] = {
        {"/opt/zolt/zolt", "/opt/zolt/zolt"},
        {"/home/a b/zolt", "\"/home/a b/zolt\""},
        {"/x/\"q\"/zolt", "\"/x/\\\"q\\\"/zolt\""},
        {"/x/$HOME/zolt", "\"/x/\\$HOME/zolt\""},
        {"/x/100%/zolt", "/x/100%%/zolt"},
        {"/x/a\\b", "\"/x/a\\\\b\""},
        {"/x/`id`", "\"/x/\\`id\\`\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zolt::desktop::quoteExecArgument(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // A line break cannot be written into an Exec line: no entry at all.
    zolt::desktop::Entry e;
    e.program = QStringLiteral("/x/a\nb");
    EXPECT_TRUE(zolt::desktop::desktopFile(e).isEmpty());
}

TEST_F(InstallTest, InstallsIntoAnAwkwardFolderThatTheDesktopAccepts)
{
    // One folder name with a blank, quote marks, a dollar sign and a percent sign, so that both
    // levels of escaping must work together for the Exec line to lead back to it.
    const QString folder = m_dir.filePath(QStringLiteral("my \"apps\" $HOME 100%/Zolt"));
    // The Desktop folder has to exist before the installation, because a copy of the menu entry is
    // expected there further down.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Desktop"));
    QString error;
    QStringList warnings;
    int steps = 0;
    ASSERT_TRUE(InstallToFolder(folder, QStringLiteral("English"), &error, &warnings, [&] { ++steps; }))
        << error.toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    EXPECT_EQ(steps, 6); // one step per file copied
    for (const char *name : {"zolt", "Francais.lng", "zolt-English-0-1.pdf", "zolt-German-0-1.pdf", "zolt-tool.so",
                             "zolt-pluginprobe"})
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + QLatin1String(name))) << name;
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/zolt")).isExecutable());
    // The helper must keep its executable bit through the copy, or the installed program could not
    // run it.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/zolt-pluginprobe")).isExecutable());

    int code = -1;
    const QByteArray validate = runTool(QStringLiteral("desktop-file-validate"), {desktopFile()}, &code);
    EXPECT_EQ(code, 0) << validate.constData();
    // desktop-file-validate ends with 0 even when it prints warnings or hints, so the output must
    // be empty as well.
    EXPECT_TRUE(validate.trimmed().isEmpty()) << validate.constData();
    const QByteArray desktop = readFile(desktopFile());
    // Decoding the line must give back the exact path as one argument. The single %f stays for the
    // desktop to fill in with the file to open.
    EXPECT_EQ(execArguments(desktop), (QStringList{folder + QStringLiteral("/zolt"), QStringLiteral("%f")}));
    EXPECT_TRUE(desktop.contains("[Desktop Action Uninstall]"));
    EXPECT_EQ(readFile(QDir::homePath() + QStringLiteral("/Desktop/zolt.desktop")), desktop);
    // Asks a program from outside as well, so the association holds for the desktop and not just
    // by this program's own reading of its files.
    EXPECT_EQ(runTool(QStringLiteral("xdg-mime"), {"query", "default", "application/x-gedcom"}).trimmed(),
              QByteArray("zolt.desktop"));
    EXPECT_EQ(FileAssociationStatus(), TAssociation::Ours);
    // This file is generated by update-mime-database from the package file, so its presence shows
    // that the type database was brought up to date.
    EXPECT_TRUE(QFileInfo::exists(dataHome() + QStringLiteral("/mime/application/x-gedcom.xml")));
    EXPECT_TRUE(QFileInfo::exists(dataHome() + QStringLiteral("/icons/hicolor/scalable/apps/zolt.svg")));

    // The record replaces the machine key: the next start knows the version.
    const auto record = zolt::install::readRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->installDir, folder);
    EXPECT_EQ(record->language, QStringLiteral("English"));
    // Reads the language and version state again, as a start does. The installed version must now
    // come out as the 2.3.0 set by the fixture.
    InitLanguage();
    EXPECT_EQ(InstalledVersion, ProgramVersion);
    // The association names the installed copy, also when asked from elsewhere.
    EXPECT_EQ(AssociationProgram(), folder + QStringLiteral("/zolt"));
}

TEST_F(InstallTest, ReinstallReplacesTheRunningCopyWithoutWritingIntoIt)
{
    const QString folder = m_dir.filePath(QStringLiteral("Zolt"));
    QString error;
    ASSERT_TRUE(InstallToFolder(folder, QStringLiteral("English"), &error)) << error.toStdString();
    const QString installed = folder + QStringLiteral("/zolt");

    // The installed copy runs and installs itself where it is: nothing to copy.
    zolt::settings::setExecutablePath(installed, drive());
    ASSERT_TRUE(InstallToFolder(folder, QStringLiteral("English"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(installed), QByteArray("#!/bin/sh\necho zolt one\n"));

    // A new version replaces the running one: the open file keeps its bytes.
    zolt::settings::setExecutablePath(program(), drive());
    // An open handle stands for the running program. On Unix it stays with the old file when
    // another one takes over the name, but would show new bytes if the file were written in place.
    QFile running(installed);
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    writeFile(program(), "#!/bin/sh\necho zolt two, longer\n");
    ASSERT_TRUE(InstallToFolder(folder, QStringLiteral("English"), &error)) << error.toStdString();
    // Nothing was read from the handle before the replacement, so these bytes come from the file
    // as it is now behind the handle.
    EXPECT_EQ(running.readAll(), QByteArray("#!/bin/sh\necho zolt one\n"));
    EXPECT_EQ(readFile(installed), QByteArray("#!/bin/sh\necho zolt two, longer\n"));
    const auto manifest = zolt::install::readManifest();
    const auto it = std::find_if(manifest.begin(), manifest.end(), [&](const auto &e) { return e.path == installed; });
    ASSERT_NE(it, manifest.end());
    // The manifest must describe the new file: 10 bytes for the first line and 22 for the second
    // make 32. The old program had 24, so a stale entry would show.
    EXPECT_EQ(it->size, 32);
}

// Whatever step fails, nothing of the installation remains: no files of it, no
// menu entry, no association, no manifest and no record; a file it replaced has
// its previous version back.
TEST_F(InstallTest, AFailedStepUndoesEveryEarlierStep)
{
    writeFile(zolt::desktop::mimeAppsPath(),
              "[Default Applications]\ntext/plain=editor.desktop\napplication/x-gedcom=other.desktop\n");
    // Read back before the first attempt, to compare byte for byte afterwards: the foreign default
    // and the unrelated line must both survive the rollback.
    const QByteArray mimeapps = readFile(zolt::desktop::mimeAppsPath());
    // Each case blocks one step by placing a folder where a file must go. The two steps lie at
    // different depths: the first fails while copying, the second after the files are in place.
    struct Case {
        const char *name;
        int step; // text of the step that fails
        std::function<void(const QString &folder)> block;
    } const cases[] = {
        // A folder where the last file should go: a refusal that holds even for root.
        {"a file", 36794, [](const QString &folder) { QDir().mkpath(folder + QStringLiteral("/zolt-tool.so")); }},
        {"the menu entry", 36795,
         [this](const QString &) { QDir().mkpath(dataHome() + QStringLiteral("/applications/zolt.desktop")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier file in the folder of an older version, another one not.
        const QString existing = m_dir.filePath(QStringLiteral("existing"));
        QDir().mkpath(existing);
        writeFile(existing + QStringLiteral("/Francais.lng"), "[Customizer]\n1=Francais old\n");
        const QString fresh = m_dir.filePath(QStringLiteral("fresh/Zolt"));
        // The same failure is tried in a folder that already holds an older file and in one that
        // starts without any files, since rollback must restore in the first and remove in the
        // second.
        for (const QString &folder : {existing, fresh}) {
            // The obstacle has to be there before the installation starts. Making it a second time
            // for the other folder does no harm, as mkpath accepts an existing folder.
            c.block(folder);
            QString error;
            EXPECT_FALSE(InstallToFolder(folder, QStringLiteral("English"), &error));
            // The message begins with a frame text into which the name of the failed step is put,
            // so it also proves that the intended step failed and not an earlier one.
            EXPECT_TRUE(error.startsWith(GetText(36792).arg(GetText(c.step)))) << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/zolt")));
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/zolt-English-0-1.pdf")));
            // Replaced files are set aside under this suffix during the installation. None may be
            // left over, whether restored or not.
            EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.zolt-previous")}, QDir::AllEntries).isEmpty());
            EXPECT_FALSE(QFileInfo::exists(dataHome() + QStringLiteral("/mime/packages/zolt-gedcom.xml")));
            EXPECT_FALSE(QFileInfo::exists(dataHome() + QStringLiteral("/icons/hicolor/scalable/apps/zolt.svg")));
            // Asks for a plain file and not for mere existence, because in the menu entry case the
            // blocking folder stands at this very path.
            EXPECT_FALSE(QFileInfo(desktopFile()).isFile());
            EXPECT_EQ(readFile(zolt::desktop::mimeAppsPath()), mimeapps);
            EXPECT_FALSE(zolt::install::readRecord());
            EXPECT_FALSE(QFileInfo::exists(zolt::install::manifestPath()));
        }
        // The older version is back with its own text, not the one from the program folder that
        // was copied over it.
        EXPECT_EQ(readFile(existing + QStringLiteral("/Francais.lng")), QByteArray("[Customizer]\n1=Francais old\n"));
        // A folder the installation made is gone again, with the ones it made above it.
        if (c.step == 36795) EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("fresh"))));
        else EXPECT_EQ(QDir(fresh).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"zolt-tool.so"});
        // Removes the obstacles too, so the next case meets just its own.
        QDir(m_dir.filePath(QStringLiteral("fresh"))).removeRecursively();
        QDir(existing).removeRecursively();
        QDir(dataHome() + QStringLiteral("/applications/zolt.desktop")).removeRecursively();
    }
}

// Run as an unprivileged user (test.sh): a folder the user cannot write.
TEST_F(InstallTest, AFolderTheUserCannotWriteLeavesNothingRegistered)
{
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A user such as root can write in spite of the mode, and then there would be no failure to
    // look at. The mode is set back before skipping so the folder can be cleaned up.
    if (QFileInfo(folder).isWritable()) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore modes";
    }
    QString error;
    EXPECT_FALSE(InstallToFolder(folder, QStringLiteral("English"), &error));
    // Set back before the checks, so that a failing one still leaves a folder that can be removed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(error.startsWith(GetText(36792).arg(GetText(36794)))) << error.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(desktopFile()));
    EXPECT_FALSE(zolt::desktop::defaultApplication());
    // Compares against Ours alone, since the status otherwise depends on what else handles the
    // type.
    EXPECT_NE(FileAssociationStatus(), TAssociation::Ours);
    EXPECT_FALSE(zolt::install::readRecord());
    EXPECT_FALSE(QFileInfo::exists(zolt::install::manifestPath()));
}

// Uninstalling removes the association line it made and gives back the program
// that opened GEDCOM files before, leaving the other lines alone.
TEST_F(InstallTest, UninstallGivesBackThePriorDefault)
{
    const QString mimeapps = zolt::desktop::mimeAppsPath();
    // The first case has a foreign default, which must return; the second has none, so the added
    // line must simply vanish. In both the file must end exactly as it began, unrelated groups and
    // lines included.
    const struct {
        const char *before, *after;
    } cases[] = {
        {"[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\napplication/x-gedcom=other.desktop\n"
         "text/plain=editor.desktop\n",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\napplication/x-gedcom=other.desktop\n"
         "text/plain=editor.desktop\n"},
        {"[Default Applications]\ntext/plain=editor.desktop\n", "[Default Applications]\ntext/plain=editor.desktop\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        writeFile(mimeapps, c.before);
        const QString folder = m_dir.filePath(QStringLiteral("Zolt"));
        QString error;
        ASSERT_TRUE(InstallToFolder(folder, QStringLiteral("English"), &error)) << error.toStdString();
        ASSERT_EQ(FileAssociationStatus(), TAssociation::Ours);
        // A second installation keeps the default of before the first.
        ASSERT_TRUE(InstallToFolder(folder, QStringLiteral("English"), &error)) << error.toStdString();
        QStringList kept;
        EXPECT_TRUE(UninstallProgram(&kept, &error)) << error.toStdString();
        EXPECT_FALSE(readFile(mimeapps).contains("zolt.desktop")) << readFile(mimeapps).constData();
        const std::optional<QString> now = zolt::desktop::defaultApplication();
        EXPECT_EQ(readFile(mimeapps), QByteArray(c.after));
        if (QByteArray(c.before).contains("other.desktop")) EXPECT_EQ(now, QStringLiteral("other.desktop"));
        else EXPECT_EQ(now, std::nullopt);
    }
}

TEST_F(InstallTest, UninstallRemovesOnlyWhatIsUnchangedAndOurs)
{
    // Runs once with files the user added or changed and once without, to see the folder stay in
    // one case and go in the other.
    for (bool userFiles : {true, false}) {
        const QString folder = m_dir.filePath(userFiles ? QStringLiteral("A") : QStringLiteral("B"));
        QString error;
        ASSERT_TRUE(InstallToFolder(folder, QStringLiteral("English"), &error)) << error.toStdString();
        // Settings written after the installation are in no list of copied files, yet uninstalling
        // must remove them as well.
        writeFile(QSettings(QSettings::UserScope, "Quor", "Zolt").fileName(), "[General]\nLanguage=English\n");
        if (userFiles) {
            writeFile(folder + QStringLiteral("/Mine.lng"), "[Customizer]\n1=Mine\n");
            // This file was installed, but its content now differs: 31 bytes instead of 30. It
            // therefore counts as the user's and must survive with the edit.
            writeFile(folder + QStringLiteral("/Francais.lng"), "[Customizer]\n1=Francais edited\n");
        }
        QStringList kept;
        EXPECT_TRUE(UninstallProgram(&kept, &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/zolt")));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/zolt-English-0-1.pdf")));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/zolt-German-0-1.pdf")));
        EXPECT_FALSE(QFileInfo::exists(desktopFile()));
        EXPECT_FALSE(QFileInfo::exists(zolt::install::recordPath()));
        EXPECT_FALSE(QFileInfo::exists(QSettings(QSettings::UserScope, "Quor", "Zolt").fileName()));
        if (userFiles) {
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Mine.lng")));
            EXPECT_EQ(readFile(folder + QStringLiteral("/Francais.lng")), QByteArray("[Customizer]\n1=Francais edited\n"));
            EXPECT_EQ(kept.size(), 2) << kept.join(u',').toStdString();
        } else {
            // With nothing of the user's inside, the folder itself goes as well and there is
            // nothing to report as kept.
            EXPECT_FALSE(QFileInfo::exists(folder));
            EXPECT_TRUE(kept.isEmpty()) << kept.join(u',').toStdString();
        }
    }
}

TEST_F(InstallTest, TheInstallerWindowInstallsAndStartsTheInstalledCopy)
{
    // Set before the form is made, so that the form opens for installing.
    InstallRequested = true;
    TInstallForm form;
    QStringList messages;
    // Takes the place of the message window, which would otherwise wait for a click, and keeps the
    // texts for the checks.
    form.Message = [&](const QString &text, const QString &) { messages.append(text); };
    form.show();
    EXPECT_EQ(form.page, 1);
    EXPECT_GE(form.LangCombo->count(), 2);
    EXPECT_FALSE(form.EULAtext->toPlainText().isEmpty());
    QTest::mouseClick(form.AcceptEULAButton, Qt::LeftButton);
    EXPECT_EQ(form.page, 2);
    EXPECT_TRUE(form.InstallButton->isVisible());
    EXPECT_EQ(form.EditInstallTo->text(), DefaultInstallFolder());

    // A target that cannot be written: the failure is shown and page 2 comes back.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    // A folder with the program's name stands in the way of the first file to be checked, so the
    // installation fails for root too.
    QDir().mkpath(blocked + QStringLiteral("/zolt"));
    form.EditInstallTo->setText(blocked);
    QTest::mouseClick(form.InstallButton, Qt::LeftButton);
    EXPECT_EQ(form.page, 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Installation failed.")));
    EXPECT_TRUE(form.isVisible());

    const QString folder = m_dir.filePath(QStringLiteral("a long folder name for the installation/Zolt"));
    form.EditInstallTo->setText(folder);
    // QLineEdit sends textEdited for typing but not for setText. It is sent by hand so that the
    // explanation follows the new folder.
    emit form.EditInstallTo->textEdited(folder);
    EXPECT_TRUE(form.RadioStandardExplain->text().contains(ShortenInstallFolder(folder)));
    QTest::mouseClick(form.InstallButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The window ends by handing over to the installed copy and not by letting this instance go
    // on, which finished would mean.
    EXPECT_FALSE(form.finished);
    EXPECT_TRUE(form.startedInstalledCopy);
    EXPECT_TRUE(HandsOff); // this instance ends without writing settings
    // No arguments, and the installed folder as working folder: the recorder's text is the
    // program, two bars and the folder.
    EXPECT_EQ(started, QStringList{folder + QStringLiteral("/zolt||") + folder});
}

TEST_F(InstallTest, PortableChoiceAndUninstallPage)
{
    {
        TInstallForm form;
        form.show();
        // Goes straight to the page with the choices, without the licence page.
        form.ShowPage(2);
        form.RadioMobile->setChecked(true);
        EXPECT_TRUE(form.RunMobile->isVisible());
        // The two buttons take turns: choosing portable use hides the install button and shows the
        // one that simply runs the program.
        EXPECT_FALSE(form.InstallButton->isVisible());
        QTest::mouseClick(form.RunMobile, Qt::LeftButton);
        EXPECT_TRUE(form.finished);
        EXPECT_TRUE(zolt::settings::portableMode());
        // Portable use goes on in this same instance, so it must still be allowed to write its
        // settings, unlike after an installation.
        EXPECT_FALSE(HandsOff);
    }
    // Portable mode outlives the first form. It is switched off so that the installation below
    // starts from the ordinary state.
    setPortable(false);
    QString error;
    ASSERT_TRUE(InstallToFolder(m_dir.filePath(QStringLiteral("Zolt")), QStringLiteral("English"), &error));
    // Must be set before the second form is made, which then opens on the uninstall page instead
    // of the first one.
    UninstallRequested = true;
    TInstallForm form;
    QStringList messages;
    form.Message = [&](const QString &text, const QString &) { messages.append(text); };
    form.show();
    EXPECT_EQ(form.page, 10);
    EXPECT_TRUE(form.UninstallButton->isVisible());
    QTest::mouseClick(form.UninstallButton, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Done.")));
    // The settings have just been removed; an instance that still wrote them on ending would bring
    // them back.
    EXPECT_TRUE(HandsOff);
    EXPECT_FALSE(form.finished);
    EXPECT_FALSE(zolt::install::readRecord());
}

TEST_F(InstallTest, NoInstallerOfferedFromABuildOrSystemFolder)
{
    EXPECT_TRUE(InstallerOfferedAtStart(program()));
    EXPECT_FALSE(InstallerOfferedAtStart(QStringLiteral("/usr/bin/zolt")));
    // The file lies one folder above the program, as in a build tree, so the folders above the
    // program count too. It may be empty: its presence is enough.
    writeFile(drive() + QStringLiteral("/CMakeCache.txt"), "");
    EXPECT_FALSE(InstallerOfferedAtStart(program()));
}

// Started where there is no display, the program says how to start it instead of
// ending with Qt's abort.
TEST_F(InstallTest, WithoutADisplayTheProgramSaysWhatToDo)
{
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../shell/zolt");
    ASSERT_TRUE(QFileInfo(built).isExecutable()) << "the program is not built";
    QProcess zolt;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go too: if the tests run with a platform such as offscreen, the
    // program would inherit it and start without a display.
    for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(var));
    // A home below the test directory keeps this separate process away from the user's own files.
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    zolt.setProcessEnvironment(env);
    zolt.start(built, {});
    ASSERT_TRUE(zolt.waitForFinished(30000));
    // An abort by Qt ends the process with a signal, which QProcess reports as CrashExit. Exit
    // code 1 with a normal exit shows that the program itself chose to stop.
    EXPECT_EQ(zolt.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zolt.exitCode(), 1);
    EXPECT_TRUE(zolt.readAllStandardError().contains("xvfb-run -a ./run.sh"));
}

// The program as the build leaves it (its helpers one folder up), installed from the
// command line as a user does: the copy holds the helpers and loads a plug-in.
TEST_F(InstallTest, AnInstallFromTheBuildHoldsItsHelpersAndLoadsAPlugin)
{
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../shell/zolt");
    ASSERT_TRUE(QFileInfo(built).isExecutable()) << "the program is not built";
    // Guards the premise of the test: with the helper beside the program, finding it one folder up
    // would not be tried at all.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(built).absolutePath() + QStringLiteral("/zolt-pluginprobe")))
        << "the build's layout changed: the helpers were meant to lie one folder up";
    const QString folder = m_dir.filePath(QStringLiteral("installed Zolt"));
    int code = -1;
    const QByteArray said = runTool(built, {QStringLiteral("-install"), QStringLiteral("English"), folder}, &code);
    ASSERT_EQ(code, 0) << said.constData();
    for (const char *name : {"zolt", "zolt-pluginprobe", "zolt-metafile"})
        EXPECT_TRUE(QFileInfo(folder + u'/' + QLatin1String(name)).isExecutable()) << name;
    // The installed copy's checker is the one its plug-in list runs; it loads and
    // passes the example plug-in.
    EXPECT_EQ(zolt::FindHelperProgram(QStringLiteral("zolt-pluginprobe"), folder),
              QFileInfo(folder + QStringLiteral("/zolt-pluginprobe")).canonicalFilePath());
    const QString plugin = folder + QStringLiteral("/zolt-example.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLT_TEST_PLUGIN_DIR "/example_action.so"), plugin));
    const QByteArray probe =
        runTool(folder + QStringLiteral("/zolt-pluginprobe"), {plugin, QStringLiteral("action")}, &code);
    EXPECT_EQ(code, 0) << probe.constData();
    // The output is split because both channels are merged and other lines may surround the
    // answer. One line must be exactly ok.
    EXPECT_TRUE(probe.split('\n').contains("ok")) << probe.constData();
}
