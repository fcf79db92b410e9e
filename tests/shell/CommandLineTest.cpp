/*
 * Feeds argument lists to ParseCommandLine and checks the global flags it sets, the exit code it
 * returns and the installer calls it makes. An empty result lets the start go on, while a value
 * ends it with that code. The globals keep their values from one parse to the next, so they are
 * reset around each test and before each table row. Work on the system goes through an installer
 * object registered beforehand; here a fake records the calls, and without one the installer
 * switches return 2.
 */
#include "shell/CommandLine.h"

#include "SettingsFixture.h"

#include <QDir>

using zolt::test::SettingsFixture;

namespace
{

class FakeInstaller : public TCommandLineInstaller
{
public:
    bool InstallToFolder(const QString &folder, const QString &language, QString *error) override
    {
        // The call is recorded before the outcome is decided, so failed installs show up too. The
        // text has the form "install English /opt/z".
        calls << QStringLiteral("install ") + language + u' ' + folder;
        // The error text is written only on failure, and the caller must then have passed a valid
        // pointer.
        if (!installWorks) *error = QStringLiteral("disk full");
        return installWorks;
    }
    bool RegisterFileExtension(QString *) override
    {
        calls << QStringLiteral("register");
        return true;
    }
    void WaitForOtherInstance() override { calls << QStringLiteral("wait"); }

    bool installWorks = true;
    QStringList calls;
};

} // namespace

class CommandLineTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        reset();
    }
    void TearDown() override
    {
        // The fakes are locals of the tests, so the registered pointer must be dropped before
        // another test parses.
        SetCommandLineInstaller(nullptr);
        reset();
        SettingsFixture::TearDown();
    }
    static void reset()
    {
        HandsOff = UninstallRequested = InstallRequested = InstalledFromCommandLine = false;
        InstallLanguage.clear();
        InstallFolder.clear();
        StartFile.clear();
    }
    std::optional<int> parse(QStringList args)
    {
        // The program path takes the first place, as in argv, so the tests list only the real
        // arguments. The list is passed by value, which leaves the table rows unchanged.
        args.prepend(zolt::settings::executablePath());
        return ParseCommandLine(args);
    }
};

TEST_F(CommandLineTest, SwitchesAndTheStartFile)
{
    const QString tree = m_dir.filePath(QStringLiteral("Family.ged"));
    writeFile(tree, "0 HEAD\n");
    FakeInstaller installer;
    SetCommandLineInstaller(&installer);

    struct Case {
        const char *name;
        QStringList args;
        bool handsOff, uninstall, install, installed;
        QString language, folder, startFile;
        // In the rows {} means no exit code, so the program goes on, whereas 0 means it ends
        // successfully. The silent install row, for example, expects installed true, install false
        // and exit 0, because language and folder together leave nothing to ask.
        std::optional<int> exit;
        QStringList calls;
    } const cases[] = {
        {"switch and file", {"-handsoff", "family.ged"}, true, false, false, false, {}, {}, "family.ged", {}, {}},
        {"double dash, any case", {"--HandsOff"}, true, false, false, false, {}, {}, {}, {}, {}},
        {"slash starts a path", {"/handsoff"}, false, false, false, false, {}, {}, "/handsoff", {}, {}},
        {"unknown switch", {"-frobnicate"}, false, false, false, false, {}, {}, {}, {}, {}},
        {"-- ends switches", {"--", "-handsoff"}, false, false, false, false, {}, {}, "-handsoff", {}, {}},
        {"last file wins", {"a.ged", "b.ged"}, false, false, false, false, {}, {}, "b.ged", {}, {}},
        {"existing file becomes absolute", {tree}, false, false, false, false, {}, {}, tree, {}, {}},
        {"uninstall", {"-uninstall"}, false, true, false, false, {}, {}, {}, {}, {}},
        {"install alone", {"-install"}, false, false, true, false, {}, {}, {}, {}, {}},
        {"install with language", {"-install", "English"}, false, false, true, false, "English", {}, {}, {}, {}},
        {"silent install",
         {"-install", "English", "/opt/z"}, false, false, false, true, "English", "/opt/z", {}, 0,
         {"install English /opt/z"}},
        {"file extension ends at once",
         {"-installfileextension", "x.ged"}, false, false, false, false, {}, {}, {}, 0, {"register"}},
        {"instance wait", {"-instancewait", "x.ged"}, false, false, false, false, {}, {}, {}, 0, {"wait"}},
    };
    for (const Case &c : cases) {
        // Without this, the first row's HandsOff would still be true in the rows that expect
        // false.
        reset();
        installer.calls.clear();
        const std::optional<int> exit = parse(c.args);
        EXPECT_EQ(HandsOff, c.handsOff) << c.name;
        EXPECT_EQ(UninstallRequested, c.uninstall) << c.name;
        EXPECT_EQ(InstallRequested, c.install) << c.name;
        EXPECT_EQ(InstalledFromCommandLine, c.installed) << c.name;
        EXPECT_EQ(InstallLanguage, c.language) << c.name;
        EXPECT_EQ(InstallFolder, c.folder) << c.name;
        EXPECT_EQ(StartFile, c.startFile) << c.name;
        EXPECT_EQ(exit, c.exit) << c.name;
        EXPECT_EQ(installer.calls, c.calls) << c.name;
    }

    // A relative name of an existing file becomes absolute.
    reset();
    // The current folder belongs to the whole process, so it is changed just for the one parse and
    // put back before the check.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    parse({QStringLiteral("Family.ged")});
    QDir::setCurrent(previous);
    EXPECT_EQ(StartFile, tree);
}

TEST_F(CommandLineTest, FailedOrMissingInstallerEndsWithAnError)
{
    // No installer is registered yet, so all three switches that need one give 2, in contrast to
    // the 1 below for an installer that ran and failed.
    EXPECT_EQ(parse({QStringLiteral("-install"), QStringLiteral("English"), QStringLiteral("/opt/z")}), 2);
    EXPECT_EQ(parse({QStringLiteral("-installfileextension")}), 2);
    EXPECT_EQ(parse({QStringLiteral("-instancewait")}), 2);

    FakeInstaller installer;
    installer.installWorks = false;
    SetCommandLineInstaller(&installer);
    EXPECT_EQ(parse({QStringLiteral("-install"), QStringLiteral("English"), QStringLiteral("/opt/z")}), 1);
    // The flag is true although no install in this test succeeded, so it must not be read as proof
    // of success.
    EXPECT_TRUE(InstalledFromCommandLine);
}

TEST_F(CommandLineTest, MobileCreatesThePortableFileOnce)
{
    EXPECT_FALSE(zolt::settings::portableMode());
    parse({QStringLiteral("-mobile")});
    EXPECT_TRUE(zolt::settings::portableMode());
    // Recognisable content is put into the file, so that a second creation by the repeated switch
    // would be noticed as a loss of the language line.
    writeFile(portableFile(), "[Zolt]\nLanguage=Deutsch\n");
    parse({QStringLiteral("-MOBILE")});
    EXPECT_EQ(readFile(portableFile()), "[Zolt]\nLanguage=Deutsch\n");
}
