#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TLanguageInfo;

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

// The per-user installation: the program with its language files, manuals and
// plug-ins copied into a folder, the menu entry, the GEDCOM file type, the
// record of the installation and the manifest of what it wrote.

// The program's name inside the installation folder.
inline constexpr const char *kInstalledProgramName = "zolt";

// The folder offered by default: "program" in the user's data folder.
QString DefaultInstallFolder();
// A folder of more than 40 characters as its head, "..." and its last part
// from the last "/" on, 41 characters in all.
QString ShortenInstallFolder(const QString &folder);
// Whether the check at start may offer the installer: not when the program
// runs from a build folder or from a system location such as /usr.
bool InstallerOfferedAtStart(const QString &programPath);

// Installs the running program into folder and records it with the language
// name ("Deutsch", "English" or "<extern>"). step runs after each file. False
// with every problem in *error when any file could not be copied or written;
// the desktop tools' failures are only reported in *warnings.
bool InstallToFolder(const QString &folder, const QString &language, QString *error,
                     QStringList *warnings = nullptr, const std::function<void()> &step = {});
// Makes program (the installed copy when there is one) the program that opens
// *.ged files; false with the reason.
bool RegisterFileExtension(QString *error);
// The program the association names: the recorded installation's copy when it
// exists, else the running program.
QString AssociationProgram();
// Whether *.ged files open with zolt.desktop.
enum class TAssociation { None, Ours, Other };
TAssociation FileAssociationStatus();

// Removes what the manifest lists when unchanged, the folder when empty, the
// desktop entries, the record and the user's settings. kept gets the files left
// in place (changed, or not ours in the folder); false with the problems.
bool UninstallProgram(QStringList *kept, QString *error);

// Starts a program detached (no shell); tests replace it.
using TProgramStarter = std::function<bool(const QString &program, const QStringList &arguments,
                                           const QString &workingFolder)>;
TProgramStarter &ProgramStarter();

// Lets the command line's switches install, register and wait.
void InstallCommandLineInstaller();

// The program's own icon, the one installed for the desktop.
QIcon ProgramIcon();

// The installer window: pages 1 (language and licence), 2 (kind of
// installation), 3 (progress) and 10 (uninstall).
class TInstallForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInstallForm(QWidget *parent = nullptr, bool offerPortable = true);
    ~TInstallForm() override;

    int page = 1;
    bool finished = false;
    QString Installed_to;
    QString DefaultInstallTo;
    // Set when the installed copy was started: this instance is to end.
    bool startedInstalledCopy = false;

    QLabel *VersionLabel = nullptr, *Heading = nullptr;
    QStackedWidget *Pages = nullptr;
    QComboBox *LangCombo = nullptr;
    QTextBrowser *EULAtext = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QRadioButton *RadioStandard = nullptr, *RadioMobile = nullptr;
    QLabel *RadioStandardExplain = nullptr, *RadioMobileExplain = nullptr;
    QLineEdit *EditInstallTo = nullptr;
    QToolButton *ButtonChooseFolder = nullptr;
    QLabel *LabelCopyProgress = nullptr;
    QProgressBar *CopyProgress = nullptr;
    QPushButton *AcceptEULAButton = nullptr, *InstallButton = nullptr, *RunMobile = nullptr,
                *UninstallButton = nullptr, *Cancel = nullptr;

    // The folder browser and the message box; tests replace them.
    std::function<QString(const QString &title, const QString &folder)> ChooseFolder;
    std::function<void(const QString &text, const QString &caption)> Message;

    void ShowPage(int p);
    void PageUpdate();
    void AcceptEULAButtonClick();
    void InstallButtonClick();
    void RunMobileClick();
    void UninstallButtonClick();
    void LangComboClick(int index);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    QWidget *BuildPage1();
    QWidget *BuildPage2();
    QWidget *BuildPage3();
    QWidget *BuildPage10();
    void BuildLanguages();
    void LoadEULA();
    bool FOfferPortable = true;
    std::vector<std::unique_ptr<TLanguageInfo>> FLanguages;
};
