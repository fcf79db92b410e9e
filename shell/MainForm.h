#pragma once

#include "controls/QuorRibbon.h"
#include "shell/MenuStates.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QMdiArea;
class QProgressBar;
class QSplashScreen;
class QTimer;
class TRibbonResizeInfo;
class TQuorRibbonGallery;

// The program's version, from the build.
QString RunningProgramVersion();

// The questions and messages of the main window; tests replace them.
struct TMainFormPrompts {
    // The save question: Yes, No or Cancel.
    std::function<QMessageBox::StandardButton()> askSave;
    // The file to save an unnamed tree to; empty for Cancel.
    std::function<QString()> saveFileName;
    // An error or warning box.
    std::function<void(const QString &text, const QString &caption)> message;
};

// The one main window: the ribbon, the work area with the output, map and
// medium windows, the start-up and shut-down of the program.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // arguments: the command line, the program first.
    explicit TMainForm(const QStringList &arguments, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Set when the command line asked the program to end (exit code).
    std::optional<int> EndProgram;

    TQuorRibbon *Ribbon1 = nullptr;
    QMdiArea *MdiArea = nullptr;
    QLabel *LabelCurrentFile = nullptr;
    QLabel *MobileMode = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QWidget *AdvPanel1 = nullptr;
    QWidget *AnimationPanel = nullptr;
    QLabel *AnimationLabel = nullptr;
    QTimer *IdleTimer = nullptr;
    TMainFormPrompts Prompts;

    QList<TOutputWindowView *> GraphList;
    TOutputWindowView *LastActiveGraphForm = nullptr;
    bool firstrun = false;
    int ImportantUpdates = 0;
    bool UpdateInfoLoaded = false;
    int LastClientWidth = -1;
    QString LastPrinterDevice;
    QString LayoutGallerySection;
    // The nine built-in picture frames that are there: name ("CFRAME00") to resource path.
    QHash<QString, QString> BuiltInFrames;
    // The ribbon's 16 and 32 pixel images by the indices other windows use.
    QHash<int, QIcon> RibbonImages;

    QAction *Action(const QString &name) const { return FActions.value(name); }
    QList<QAction *> Actions() const { return FActions.values(); }
    // Commands whose window or handler is not part of this version.
    bool NotYetAvailable(const QString &action) const { return FNotYet.contains(action); }

    // The ribbon in line with the program's state.
    void EnableMenus(bool needfullrebuild = false);
    TMenuStates MenuInputsToStates() const;
    TMenuInputs MenuInputs() const;
    void RibbonSetContextualPage(TQuorRibbonPage *page);
    void SetTitle();
    // Reads a file into a new tree; false when it could not be read.
    bool LoadFile(const QString &fileName, int filterIndex, bool addToRecent);
    // False only when the user cancelled.
    bool AskToSaveGEDCOM();
    void FreeForms();
    // False when the close was cancelled.
    bool PrepareToClose();
    void AddFileToMRU(const QString &fileName);
    void FileOpenMRU(int index);
    void AnimationOff();
    void UpdaterNotify();
    // One idle step of every output window; true when all are done.
    bool IdleHandler();
    // Starts the idle work (a 0 ms timer) until the output windows are done.
    void StartIdleWork();
    void AddGraphForm(TOutputWindowView *view);
    void RemoveGraphForm(TOutputWindowView *view);
    void PostMessageBringToFront(QWidget *form);
    void InitRibbonResizing();
    void SetRibbonGroupVariant(TQuorRibbonGroup *group, TRibbonGroupVariant variant);
    void AdjustAllPages(int width);
    TRibbonResizeInfo *RibbonResizeInfo() const { return FResize.get(); }

    TQuorRibbonPage *PageStart = nullptr, *PageMap = nullptr, *PageMedium = nullptr, *PageLayout = nullptr,
                    *PageFormat = nullptr, *PageTools = nullptr;
    TQuorRibbonGroup *Group(const QString &name) const { return FGroups.value(name); }
    TQuorRibbonGallery *BoxGallery = nullptr;
    TQuorRibbonGallery *LayoutGallery = nullptr;
    TQuorRibbonGallery *MapGallery = nullptr;
    // Applies a box style preset to the current output window's selection;
    // preset 0 and no output window change nothing.
    void RibbonBoxGalleryChange(int preset);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate(const QStringList &arguments);
    void FormShow();
    void AfterLaunch();
    void PostLanguageChange();
    void FormResize();
    void FormCanResize();
    void LoadIconImages();
    void LoadBuiltInFrames();
    void CreateActions();
    void BuildRibbon();
    void RebuildRecentFiles();
    void ApplyScreenTips();
    void Splash(const QString &line);
    QAction *AddAction(const QString &name, int tag, const QString &icon, bool available);
    TQuorRibbonGroup *AddGroup(TQuorRibbonPage *page, const QString &name);
    QToolButton *Btn(const QString &group, const QString &action, TRibbonButtonSize size, QMenu *menu = nullptr,
                     bool split = false);
    void NotAvailable();

    QHash<QString, QAction *> FActions;
    QSet<QString> FNotYet;
    QHash<QString, TQuorRibbonGroup *> FGroups;
    QHash<QString, QToolButton *> FButtons;
    QList<QAction *> FRecentActions;
    QMenu *FRecentSeparatorMenu = nullptr;
    QAction *FRecentSeparator = nullptr;
    std::unique_ptr<TRibbonResizeInfo> FResize;
    QSplashScreen *FSplash = nullptr;
    QStringList FSplashLines;
    bool FShown = false;
    bool FClosed = false;

    friend class TMainFormTestAccess;
};

// The one main window, or nil.
extern TMainForm *MainForm;
