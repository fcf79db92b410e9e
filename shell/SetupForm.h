#pragma once

#include "model/Language.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TLDSTemple;
class TTaskCheck;

// One entry of the language list.
class TLanguageInfo
{
public:
    QString name;
    bool internal = false; // a built-in language
    bool isactive = false; // the current language
    QString author;
    QString filename; // without folder
    QString version;
    QImage bitmap; // 15 x 9, null when the entry has none
    class TDownloadableItem *downloadableitem = nullptr; // the feed item that offers the file
    bool noInfo = false; // the entry that fetches the feed for more languages
};

// The language list: the built-in languages, the language files found, the
// files the update feed offers, and, while the feed is not fetched, an entry
// that fetches it. The combo shows it with the current language selected.
std::vector<std::unique_ptr<TLanguageInfo>> BuildLanguageList();
void FillLanguageCombo(QComboBox *combo, const std::vector<std::unique_ptr<TLanguageInfo>> &list);
// Switches to the language of an entry (downloading a feed's file first, bar
// showing the progress), or fetches the feed for the entry without
// information. False when nothing changed.
bool ChooseLanguageEntry(const TLanguageInfo &entry, QProgressBar *bar);

// The 15 x 9 flag of a 135-character colour string (one of the 16 VGA colours
// per pixel, row by row; fuchsia is transparent), or a null image for any
// other length.
QImage MakeFlagBitmap(const QString &pixels);

// Where a link of the task-check list lies; the caller owns the list.
struct TTaskCheckLink {
    int startline = 0;
    int startx = 0;
    int endline = 0;
    int endx = 0;
    QString href;
};

// The settings dialog: made once after the main window, shown modally, hidden
// (not freed) when closed. Every control changes its value in memory at once;
// the main window writes them at exit.
class TSetupForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSetupForm(QWidget *parent = nullptr);
    ~TSetupForm() override;

    QTabWidget *Pages = nullptr;
    QWidget *PageAppearance = nullptr, *PageFolders = nullptr, *PagePerson = nullptr, *PageTasks = nullptr,
            *PageSlideshow = nullptr, *PageAbout = nullptr;
    QPushButton *ButtonOK = nullptr;

    // Appearance
    QComboBox *LangList = nullptr;
    QCheckBox *ConfirmIndividualDelete = nullptr, *ConfirmMultipleIndiDelete = nullptr,
              *ConfirmPartnerDelete = nullptr, *ConfirmParentChildDelete = nullptr,
              *ConfirmUnknownSexBox = nullptr, *ConfirmSourceDelete = nullptr, *ConfirmSourceCitDelete = nullptr,
              *ConfirmRepositoryDelete = nullptr, *ConfirmTaskDelete = nullptr;
    // Files and Folders
    QLineEdit *EditPersonalFolder = nullptr, *EditLayoutFolder = nullptr;
    QToolButton *ButtonPersonalFolder = nullptr, *ButtonLayoutFolder = nullptr;
    QComboBox *ComboExceptionsToNotes = nullptr;
    // Edit Person Window
    QStackedWidget *EventArea = nullptr; // the event columns, or the temple panel over them
    std::array<QComboBox *, 8> IndiEventCode{};
    std::array<QComboBox *, 4> FamEventCode{};
    QCheckBox *OverrideSystemDateF = nullptr;
    QLineEdit *EditDateFormat = nullptr;
    QCheckBox *TwoDigitYearConvert = nullptr;
    QCheckBox *checkLDSsupport = nullptr;
    QPushButton *EditLDStemples = nullptr;
    QWidget *LDSPanel = nullptr;
    QListWidget *LDSTempleList = nullptr;
    QLineEdit *LDSTempleName = nullptr, *LDStempleAbbr = nullptr;
    QToolButton *LDSTempleAdd = nullptr, *LDSTempleDelete = nullptr, *LDSPanelClose = nullptr;
    // Tasks
    QCheckBox *cbUseTaskAdvisor = nullptr, *cbCheckTasksOnOpen = nullptr;
    QListWidget *TaskChecksListbox = nullptr;
    QToolButton *TaskCheckAdd = nullptr, *TaskCheckDelete = nullptr;
    QPushButton *TaskCheckReset = nullptr, *TaskCheckNow = nullptr;
    // Slide Show
    QCheckBox *SlidePictures = nullptr, *SlideSound = nullptr, *SlideVideo = nullptr, *SlideOLE = nullptr;
    QSpinBox *SlideShowDelay = nullptr;
    QCheckBox *SlideShowShowTitle = nullptr;
    QSpinBox *SlideShowTitleDisplayTime = nullptr;
    // About
    QLabel *AboutText = nullptr;
    QPushButton *InstallButton = nullptr;
    // Files and Folders: the file association
    QLabel *LabelFileExtension = nullptr;
    QPushButton *ButtonInstallFileExtension = nullptr;
    QProgressBar *LanguageProgress = nullptr;
    // Opens the installer from the About page; the main window sets it.
    std::function<void()> OpenInstaller;

    // Set when the task checks changed; closing the dialog runs them.
    bool RunTaskChecks = false;

    // The pop-up menus of the task-check list and the folder browser; tests replace them.
    std::function<QAction *(QMenu *menu, const QPoint &globalPos)> PopupMenu;
    std::function<QString(const QString &title, const QString &folder)> ChooseFolder;

    // Shows the dialog modally on the page last used, on the Slide Show page,
    // on the About page, or on the Tasks page with the check of id selected.
    void ShowSetup();
    void ShowSetupSlideshow();
    void ShowSetupPlugins();
    void ShowSetupTasks(int id);

    // The nine never-ask-again boxes from the settings, and back.
    void SetupConfirmSheet();
    void GetConfirmSheet();
    QString LayoutFolder() const;

    // The language switch: message 1000 to every window; then the language made
    // current, every window translated, message 2000 to every window.
    static void PreLanguage();
    static void PostLanguage(TLanguages language, const QString &languageFile);
    // The built-in languages and the language files, the current one selected.
    void BuildLanguageCombo(QComboBox *combo);
    const std::vector<std::unique_ptr<TLanguageInfo>> &Languages() const { return FLanguages; }
    void LangListClick(int index);

    // The task-check list: the text of an entry, its links as drawn, and a click on a link.
    QString TaskCheckText(int index) const;
    QList<TTaskCheckLink> TaskCheckLinks(int index) const;
    void TaskCheckLinkClick(int index, const QString &href);
    // The field that edits a time span while it is open.
    QLineEdit *TimeSpanEdit() const;
    void TaskCheckAddClick();
    void TaskCheckDeleteClick();
    void TaskCheckResetClick();

    // The temple panel.
    void EditLDStemplesClick();
    void LDSTempleAddClick();
    void LDSTempleDeleteClick();

    // Opens where it was left, with the size it had.
    int exec() override;
    void done(int r) override;

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void BuildPages();
    QWidget *BuildAppearance();
    QWidget *BuildFolders();
    QWidget *BuildPerson();
    QWidget *BuildTasks();
    QWidget *BuildSlideshow();
    QWidget *BuildAbout();
    void FormShow();
    void FillControls();
    void AfterLanguageChange();
    void BuildEventLists();
    void BuildExceptionsCombo();
    void ShowDateFormat();
    void EditDateFormatExit();
    void EventCodeChange(QComboBox *combo, bool family, int column);
    void checkLDSsupportClick(bool on);
    void FillTempleList(TLDSTemple *select, bool fields);
    TLDSTemple *SelectedTemple() const;
    void LDSTempleSelect();
    void LDSTempleNameEdited(const QString &text);
    void LDSTempleNameExit();
    void LDStempleAbbrExit();
    void ReportTempleFailure(const QString &error);
    void BuildTaskList();
    void RefreshTaskList();
    void TaskChecksChanged();
    void UpdateTaskCheckNow();
    void TaskListMouse(const QPoint &pos, bool click);
    void OpenTimeSpanEdit(int index, const TTaskCheckLink &link);
    void StoreTimeSpan();
    QAction *Popup(QMenu *menu);
    QMenu *DateMenu();
    void SlideShowDelayChange(int value);
    void SlideShowTitleChange(int value);
    void SlideShowShowTitleClick(bool on);
    void BuildAboutText();
    void ShowFileExtensionStatus();
    void ButtonInstallFileExtensionClick();
    void ChooseFolderClick(bool personal);
    void ScheduleRetranslate();

    bool Setup = false;
    bool FAdjusting = false;
    bool FRetranslatePending = false;
    bool FTempleNameChanged = false;
    int FTimeSpanIndex = -1;
    QPointer<QLineEdit> FTimeSpanEdit;
    QMenu *FDateMenu = nullptr;
    QMenu *FEventsMenu = nullptr;
    QPoint FMousePos;
    std::vector<std::unique_ptr<TLanguageInfo>> FLanguages;
    std::array<QCheckBox *, 9> FConfirmBoxes{};
    class TTaskCheckDelegate;
    class TLanguageDelegate;
    friend class TTaskCheckDelegate;
};

// The one settings dialog, made with the main window as its parent on first use.
TSetupForm *SetupForm();
void CreateSetupForm();
// Opens the dialog on the Tasks page, selecting the check of id when it is above 0.
void ShowSetupTasks(int id);
