/*
 * Turns the program's arguments into the start flags that the main window reads, and runs
 * installation, file registration and waiting at once through the installer given to
 * SetCommandLineInstaller. That installer has to be set before parsing, because without it those
 * switches only report to stderr and yield exit code 2. An empty result lets the program start; a
 * value asks it to end with that code.
 */
#include "shell/CommandLine.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

bool HandsOff = false;
bool UninstallRequested = false;
bool InstallRequested = false;
bool InstalledFromCommandLine = false;
QString InstallLanguage;
QString InstallFolder;
QString StartFile;

namespace
{

TCommandLineInstaller *installer = nullptr;

void tell(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

constexpr int kNotAvailable = 2;

} // namespace

void SetCommandLineInstaller(TCommandLineInstaller *i)
{
    installer = i;
}

std::optional<int> ParseCommandLine(const QStringList &arguments)
{
    UninstallRequested = false;
    InstallRequested = false;
    std::optional<int> exitCode;
    bool switches = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg.isEmpty()) continue;
        if (switches && arg == u"--") {
            switches = false;
            continue;
        }
        if (!switches || !arg.startsWith(u'-')) {
            const QFileInfo file(arg);
            // An existing file is made absolute, so a later change of the working folder does not
            // matter; other text stays as typed. With several paths the last one wins.
            StartFile = file.isFile() ? file.absoluteFilePath() : arg;
            continue;
        }
        // One or two dashes are cut off, so --HandsOff and -handsoff both become HANDSOFF.
        const QString name = arg.mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1).left(255).toUpper();
        if (name == u"HANDSOFF") {
            HandsOff = true;
        } else if (name == u"MOBILE") {
            QString error;
            if (!zolt::settings::createPortableFile(&error)) tell(error);
        } else if (name == u"UNINSTALL") {
            UninstallRequested = true;
        } else if (name == u"INSTALL") {
            InstallRequested = true;
            // Advancing i consumes the values, so the loop does not read them again: -install en
            // /opt/x gives language en and folder /opt/x.
            if (i + 1 < arguments.size()) InstallLanguage = arguments[++i];
            if (i + 1 < arguments.size()) InstallFolder = arguments[++i];
            if (!InstallFolder.isEmpty()) {
                InstallRequested = false;
                InstalledFromCommandLine = true;
                QString error;
                if (!installer) {
                    tell(QStringLiteral("Installation is not available in this version."));
                    exitCode = kNotAvailable;
                } else if (!installer->InstallToFolder(InstallFolder, InstallLanguage, &error)) {
                    // The caller that installs silently learns of the failure.
                    tell(QStringLiteral("Installation failed: ") + error);
                    exitCode = 1;
                } else if (!exitCode) {
                    // Success counts only while no code is set, so the failure of an earlier
                    // switch survives.
                    exitCode = 0;
                }
            }
        } else if (name == u"INSTALLFILEEXTENSION") {
            // Unlike INSTALL, this switch ends the parse, so arguments after it are not read.
            if (!installer) {
                tell(QStringLiteral("Registration of the file extension is not available in this version."));
                return kNotAvailable;
            }
            QString error;
            if (!installer->RegisterFileExtension(&error)) {
                tell(QStringLiteral("Registration of file extension failed: ") + error);
                return 1;
            }
            return 0;
        } else if (name == u"INSTANCEWAIT") {
            if (!installer) {
                tell(QStringLiteral("Waiting for another instance is not available in this version."));
                return kNotAvailable;
            }
            installer->WaitForOtherInstance();
            return 0;
        }
    }
    return exitCode;
}

std::optional<int> ParseCommandLine()
{
    return ParseCommandLine(QCoreApplication::arguments());
}
