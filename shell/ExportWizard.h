#pragma once

#include "gedcom/ExportSelection.h"
#include "gedcom/PortableCopy.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class IShellFileDialogs;
class QCommandLinkButton;
class QLabel;
class QListView;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QUrl;
class TExportPeopleModel;
class TWizardButtons;
namespace zolt
{
class IMailClient;
}

enum TExportWizardMode { exportToFile, exportToGo, exportToMail };

// What the wizard asks of the program; the shell fills it, tests replace parts.
struct TExportWizardServices {
    IShellFileDialogs *files = nullptr;
    zolt::IMailClient *mail = nullptr;
    // The person chooser: one person, or several; empty for Cancel.
    std::function<QList<TIndividual *>(bool several)> choose;
    std::function<void(const QString &text)> message;
    // Opens a mailto: link or a folder with the desktop.
    std::function<bool(const QUrl &url)> openUrl;
    std::function<TPortableSources()> sources;
    TFreeSpaceFunc freeSpace;
};

// The export wizard: persons, options, then a file, a mail or a portable copy.
class TExportWizardForm : public QDialog
{
    Q_OBJECT
public:
    TExportWizardForm(TFamTree *tree, TExportWizardMode mode, TExportWizardServices services,
                      QWidget *parent = nullptr);
    ~TExportWizardForm() override;

    TExportWizardMode mode;
    bool extendedindiselect = false;
    TExportOptions options;

    // Pages, in the order of the stack.
    enum Page { pgPeople, pgHandPicked, pgOptions, pgMail, pgDisk, pgProgress };
    Page CurrentPage() const;
    QWidget *PageWidget(Page p) const;

    // Persons, as the links and buttons do.
    void SelectIndisAllClick();
    void SelectIndisRelativesClick();
    void SelectIndisAncestorsClick();
    void SelectIndisDescendentsClick();
    void SelectindisExtendedClick();
    void AddPeopleClick();
    void RemovePeopleClick();
    void NextClick();
    void BackClick();
    void DoneClick();
    void CancelClick();
    void Button1Click(); // refresh the drive list
    // Waits for a running copy (tests).
    void WaitForCopy();

    QCommandLinkButton *SelectIndisAll = nullptr, *SelectIndisRelatives = nullptr, *SelectIndisAncestors = nullptr,
                       *SelectIndisDescendents = nullptr, *SelectindisExtended = nullptr;
    QListView *IndiList = nullptr;
    TExportPeopleModel *IndiModel = nullptr;
    QPushButton *AddPeople = nullptr, *RemovePeople = nullptr;
    QScrollArea *PanelOptions = nullptr;
    // Radio buttons by text id (20141 ... 20184).
    QRadioButton *Option(int textId) const;
    QLabel *GroupLink(int groupTextId) const;
    QToolButton *GroupToggle(int groupTextId) const;
    QWidget *GroupPanel(int groupTextId) const;
    QListWidget *MailList = nullptr;
    QListWidget *DriveList = nullptr;
    QListWidget *ProgressList = nullptr;
    QProgressBar *ProgressBar = nullptr;
    TWizardButtons *AeroButton = nullptr;
    QPushButton *Next = nullptr, *Cancel = nullptr, *Done = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    struct Group;
    void ShowPage(Page p);
    void ShowPeoplePage();
    void ShowOptionsPage();
    void ReturnToOptions();
    void RestoreSelection(const QList<TIndividual *> &selection);
    void ResetExportOptions();
    void FillExportPeopleList();
    void OptionClicked(int groupTextId);
    void ToggleGroup(int groupTextId);
    void Morph(QWidget *panel, int target);
    void FillMailRecipientsPage();
    void SendExportByMail();
    void BuildDriveList();
    void DriveListChange();
    void StartCopy();
    void CopyFinished(const TCopyResult &result);
    void Log(const QString &line);
    void ShowDone();
    void SyncForward();
    bool ExportToFile();
    QList<TIndividual *> Choose(bool several);

    TFamTree *tree;
    TExportWizardServices services;
    QStackedWidget *pages = nullptr;
    QList<Group *> groups;
    QTimer *drivePoll = nullptr;
    QList<TCopyStep> copySteps;
    std::thread copyThread;
    std::atomic_bool copyCancel{false};
    bool copying = false;
};
