#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The start state the command line sets once, while the main window is made.
extern bool HandsOff;                 // write no settings at close, run no self-installer
extern bool UninstallRequested;       // show the installer on its uninstall page
extern bool InstallRequested;         // show the installer
extern bool InstalledFromCommandLine; // a silent installation ran: end at once
extern QString InstallLanguage;
extern QString InstallFolder;
extern QString StartFile; // the tree to open after start

// What the switches that install or wait need of the installer.
class TCommandLineInstaller
{
public:
    virtual ~TCommandLineInstaller() = default;
    // Installs the program into folder; false with the reason on failure.
    virtual bool InstallToFolder(const QString &folder, const QString &language, QString *error) = 0;
    // Registers the ".ged" file association; false with the reason on failure.
    virtual bool RegisterFileExtension(QString *error) = 0;
    // Waits until another instance of the program has ended.
    virtual void WaitForOtherInstance() = 0;
};
// The installed installer (not owned), or nil: those switches then end the
// program with "not available" and exit code 2.
void SetCommandLineInstaller(TCommandLineInstaller *installer);

// Reads the arguments (the first one is the program). Switches start with
// "-" or "--" and ignore case; "/" starts a path; "--" ends the switches.
// A result means the process is to end with that exit code.
std::optional<int> ParseCommandLine(const QStringList &arguments);
// The same for the program's own arguments.
std::optional<int> ParseCommandLine();
