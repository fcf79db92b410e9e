#pragma once

#include "controls/MainWindow.h"
#include "controls/QuorRibbon.h"
#include "controls/ShellDialogs.h"
#include "controls/ShellWindows.h"
#include "model/EventCodes.h"
#include "shell/MenuStates.h"
#include "shell/PluginLib.h"
#include "controls/ShellDialogs.h"
#include "controls/ShellWindows.h"
#include "model/EventCodes.h"
#include "model/RecordWatch.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class TFormatGradientForm;
class TFormatParagraphForm;
class QMdiArea;
class TEditMultimediaForm;
class TMapForm;
class QUrl;
struct TPortableSources;
namespace zolt
{
class IMailClient;
}
class QMenu;
class QProgressBar;
class QSplashScreen;
class TBookmark;
class TBookmarks;
class TGraphOutput;
// Frees the bookmark list where its type is known.
struct TBookmarksDeleter {
    void operator()(TBookmarks *bookmarks) const;
};
TBookmarks *NewBookmarkList();
class QTimer;
class QToolButton;
class TQuorColorSwatches;
class TRibbonResizeInfo;
class TQuorRibbonGallery;
class TGraphForm;
class TDownloadableItem;
struct TListWizardServices;

// mailto: links, web addresses and folders with the desktop; nothing else is handed to it.
bool OpenLinkWithDesktop(const QUrl &url);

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
    // A question with an edit field preset to value; empty for Cancel.
    std::function<std::optional<QString>(const QString &text, const QString &value)> askText;
    // A Yes/No question; true for Yes.
    std::function<bool(const QString &text)> askYesNo;
    // Characters an ANSI or ANSEL save would lose: true to save in UTF-8 instead,
    // false for Cancel.
    std::function<bool(const QString &text)> askUtf8Instead;
};

enum class TCharacterSet : quint8;
class TFamTree;
class TIndividual;
class TRecord;

// The file the bookmarks of a GEDCOM file are kept in: its last extension
// replaced by ".ZoltBookmarks".
QString BookmarkFileName(const QString &fileName);
// Data written by program version 1.x: citation qualities 1 and 3 swapped,
// marriage contracts become marriages of marriageType, marriage settlements
// become contracts.
void ConvertZolt1xdata(TFamTree &tree, const QString &marriageType);

// The manual chooser: one of the files, or empty for Cancel.
using TChooseManualFunc = std::function<QString(const QStringList &files)>;

// The one main window: the ribbon, the work area with the output, map and
// medium windows, the start-up and shut-down of the program.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // The Layout and Format pages' bars built from the current output.
    void RebuildLayoutOptionPanel();
    void RebuildFrameSelectPanel();
    void RebuildLayoutGallery(const QString &section);
    // The frame selection and content preset commands of the Layout and Format pages.
    void ConnectFrameSelectCommands();
    // The captions the frame selection commands take from the current template.
    void ApplyFrameCaptions(const TMenuStates &states);
    // How long the last rebuild of the frame selection bar took ("RebuildFrameSelectPanel 0.01s").
    QString FrameSelectPanelLog;
    // A paper size entry: the printer takes that paper code, in portrait.
    void LayoutPageSizeA4Execute(int paperCode);
    // The Layout page (shell/MainFormLayout.cpp).
    QList<QImage> LayoutImages;       // 0 no preview, 1 the default's tick, then the previews
    QList<QAction *> LayoutActions;   // one per layout gallery entry
    QList<QAction *> ChapterActions;  // the sections in the chapters menu
    QList<QAction *> PageSizeActions; // one per paper size of the current printer
    QStringList ListBox1;             // rebuild timings; never shown
    int LayoutPopupItem = -1;         // the gallery entry the context menu is open on
    void ConnectLayoutCommands();
    // The box content editor's commands: the blocks' "Edit..." entries and sorting.
    void ConnectContentEditCommands();
    // The Layout page's part of EnableMenus with an output window: paper sizes, the
    // bars whose content changed (or all with needfullrebuild), the gallery's entry.
    void EnableLayoutBars(const TMenuStates &s, const QSet<QString> &visibilityChanged, bool needfullrebuild);
    void RebuildPaperSizes();
    void LayoutLoadFromResource(const QString &name);
    void LayoutLoadFromFile(const QString &name);
    // Prepares the context menu for the entry LayoutPopupItem.
    void LayoutContextMenuPopup();
    void LayoutRenameExecute();
    void LayoutDeleteExecute();
    void LayoutSetChartDefaultExecute();
    void LayoutSetReportDefaultExecute();
    void LayoutExportToPDFExecute();
    void LayoutPageOrientationAutoExecute();
    void LayoutBookJumpToSectionExecute(int section);
    // Lists the book's sections with their pages, then the book composer.
    void RebuildChapterMenu(QMenu *menu);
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
    QToolButton *Animation = nullptr;
    QTimer *AnimationTimer = nullptr;
    QList<QIcon> AnimationImages; // the welcome animation in the current language
    QTimer *IdleTimer = nullptr;
    // The task checks after opening run in parts on this timer, the window usable
    // meanwhile; the progress bar shows how far they are.
    QTimer *TaskCheckTimer = nullptr;
    int TaskCheckPartMs = 10; // tests make each part one person
    bool TaskChecksRunning() const;
    TMainFormPrompts Prompts;
    // The file dialogs and the desktop's opener; tests replace them.
    std::unique_ptr<IShellFileDialogs> FileDialogs;
    std::unique_ptr<IDesktopOpener> Desktop;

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
    // False only when the user cancelled. The open editors write their fields back
    // first, so that the question knows of every change.
    bool AskToSaveGEDCOM();
    // Writes what every open editor's fields hold into the records; they stay open.
    void WriteBackEditors();
    void FreeForms();
    // The two halves of FreeForms: editors and lists (whose fields are written back
    // as they close), output windows.
    void FreeEditorForms();
    void FreeOutputForms();
    // False when the close was cancelled.
    bool PrepareToClose();
    void AddFileToMRU(const QString &fileName);
    // The application menu's file commands.
    void FileNewExecute();
    void FileOpenExecute();
    // tag: 1 for the most recent file.
    void FileOpenMRU01Execute(int tag);
    // False when nothing was saved.
    bool FileSaveExecute();
    bool FileSaveAsExecute();
    void FileMergeExecute();
    // Files dropped on the window, in order.
    void DropFiles(const QStringList &files);
    // The export wizard in its three modes and the file status window.
    void FileExportGedcomExecute();
    void FileExportToMailExecute();
    void FileExportToGoExecute();
    void FileStatusExecute();
    // The mail program and the opener of mailto: links and folders; tests replace them.
    std::unique_ptr<zolt::IMailClient> MailClient;
    std::function<bool(const QUrl &url)> OpenUrl;
    // Free bytes of a drive; tests replace it to simulate a full disk.
    std::function<qint64(const QString &path)> FreeSpace;
    // What a portable copy takes along; the running program's files when empty.
    std::function<TPortableSources()> PortableSources;

    // The non-modal windows, made by WindowFactory (none: the window is not
    // part of this version and nothing opens).
    std::function<IShellWindow *(TShellWindowKind)> WindowFactory;
    IShellWindow *Window(TShellWindowKind kind) const { return FWindows.value(kind); }
    // The window of a kind, made when missing; none without a factory.
    IShellWindow *OpenWindow(TShellWindowKind kind);
    QList<IShellWindow *> MediumViewers, RepositoryEditors;
    // The medium viewer activated last (kept by the viewers), and the one the
    // Medium page commands go to: the active viewer, else the last activated.
    TEditMultimediaForm *LastActiveMediaForm = nullptr;
    TEditMultimediaForm *CurrentMedium() const;
    void ConnectMediumCommands();
    // A window tells the main window it closed.
    void WindowClosed(IShellWindow *window);
    // The bookmarks of the open tree, kept in BookmarkFileName of its file.
    std::unique_ptr<TBookmarks, TBookmarksDeleter> Bookmarks{NewBookmarkList()};
    // Makes the output of a bookmark in a new output window; set by the output
    // windows. Without it the bookmark entries of the output menus are disabled.
    std::function<void(const TBookmark &bookmark)> AddGraphFromBookmark;
    // A bookmark entry of the output menus: index into Bookmarks.
    void BookmarkExecute(int index);
    // The bookmark manager on its charts, lists or books page.
    void OutputChartBookmarksExecute();
    void OutputListBookmarksExecute();
    void OutputBookBookmarksExecute();
    // Names a new bookmark of an output and adds it (the output window's "add
    // bookmark" command); false when the user cancelled.
    bool AddBookmark(TGraphOutput *output);
    // The list or a caption changed: the menus follow.
    void BookmarksChanged();
    // Menu entries of the bookmarks, rebuilt by EnableMenus.
    QList<QAction *> BookmarkActions;
    // The person chooser and the generation limits dialog, once they exist.
    TSelectIndividualFunc SelectIndividual;
    TGenerationLimitsFunc GenerationLimits;
    TChooseManualFunc ChooseManual;

    // Opens the editor of a record.
    void ShowObject(TRecord *obj);
    void ShowObjectByUID(const QByteArray &uid);
    // ShowObject once the current event is over (message 2002). The message carries a
    // number, not the record: a record freed meanwhile opens nothing.
    void PostShowObject(TRecord *obj);
    void NoteChanged(TRecord *note);
    void MediaChanged(TMultimedia *medium);
    void SourceChanged(TRecord *source);
    void RepositoryChanged(TRecord *repository);
    void CurrentIndiChanged();
    void DataChangedForLayout();
    void BeforeIndiDelete(TIndividual *indi);
    // Takes the person out of every bookmark; bookmarks left without start persons go.
    void BeforeIndiDeleteBookmarks(TIndividual *indi);
    void AfterIndiDelete();
    void EditNewIndiExecute();
    void EditEditIndiExecute();
    void EditDeleteIndiExecute();
    // The delete question: the person's name (first-last) for one, the count for
    // several; true for Yes. Without it nothing is deleted.
    std::function<bool(const QString &name, int count)> AskDeleteIndividuals;
    // The value list of an edit mode: brought to the front, or opened.
    void EditValueListExecute(int mode);
    void ConnectValueListActions();
    void EditLocationsExecute();
    void EditTaskCheckNowExecute();
    void EditSourcesExecute();
    void EditTasksExecute();
    void EditNotesExecute();
    void EditMediaExecute();
    // The duplicate finder and the merge window.
    void EditFindDuplicatesExecute();
    void EditMergeDuplicatesExecute();
    void ConnectDuplicateCommands();

    // Output commands.
    bool SelectOutputParameters(int graphType, QList<TIndividual *> &persons, TEventCodeSet &eventCodes);
    TOutputWindowView *CurrentGraph() const;
    // A new output window of a graph type, after asking for its persons; none on
    // Cancel or when no output of that type can be made.
    TOutputWindowView *AddGraph(int graphType);
    // Shows an output window in the work area and registers it.
    void AddGraphWindow(TGraphForm *form);
    // The UI text of an output action.
    static int OutputActionTextId(const QString &action);
    // AddGraphFromBookmark's work: the bookmark's output in a new output window;
    // none (with a message) when it cannot be made.
    TOutputWindowView *OpenBookmarkInGraphForm(const TBookmark &bookmark);
    // A family book of chosen persons; no ribbon command runs it.
    void ReportOFBExecute();
    // The pictures of the output galleries (100, 64 and 100 px) by the items'
    // "ImageIndex", and the galleries in the Start page's output menus.
    QList<QIcon> ChartGalleryImages, ReportGalleryImages, BookGalleryImages;
    QList<TQuorRibbonGallery *> OutputGalleries;
    // The gallery picture of an output kind at a size; null for a kind no gallery shows.
    QPixmap OutputKindPicture(int graphtype, int size);

    // The plug-in list (loaded at start; tests may give their own) and one
    // action per plug-in command, each with a button in the Start page's help group.
    std::unique_ptr<TPlugIns> PlugIns;
    QList<QAction *> PluginActions;
    void LoadPlugins();
    // The plug-in actions and their buttons made again from the list.
    void BuildPluginButtons();
    void PluginActionExecute(QAction *action);
    // The list wizard on charts, lists or books; its output window joins the work area.
    void OutputChartWizardExecute();
    void OutputListWizardExecute();
    void OutputBookWizardExecute();
    // What the list wizard and the book composer's layout page ask of the main window.
    TListWizardServices ListWizardServices();

    // Map, help and plug-in commands.
    void EditMapExecute();
    void ConnectMapCommands();
    // The map kind of the gallery (0 built-in, 1 with grid); nothing without a map window.
    void MapSetTypeExecute(int type);
    void MapZoomExecute(void (TMapForm::*zoom)());
    // Shows the current medium viewer's picture position on the map.
    void MediatoMapExecute();
    void SetDefaultMapType(int mapType);
    // The map gallery's context menu: the item under the mouse becomes the default.
    void MapSetStandardExecute();
    // The help handler: true, and callHelp false, for every command.
    bool AppHelp(int command, qintptr data, bool &callHelp);
    // The folders manuals are looked for in.
    QStringList ManualFolders;
    void AnimationOff();
    void AnimationTimerTimer();
    void PrepareWelcome();
    void MobileModeClick();
    // The font colour button's picture with a bar in the selection's colour.
    void UpdateFontColorImage(quint32 color);
    // Counts what the update feed offers and shows it on the ribbon.
    void UpdaterNotify();
    // Downloads and starts a program update after the tree is saved or given up.
    void ProgramUpdate(TDownloadableItem *item);
    void HelpUpdateExecute();
    void HelpDownloadExecute();
    // The updates dialog, all categories or one; modal.
    void ShowUpdatesForm(const QString &category);
    // The installer from the About page (no portable choice).
    void InstallFromAbout();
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
    TQuorColorSwatches *FontColorSwatches = nullptr;
    // Applies a box style preset to the current output window's selection;
    // preset 0 and no output window change nothing.
    void RibbonBoxGalleryChange(int preset);

    // The Format page's font, paragraph and box commands on the current output window.
    // The colour dialog is AskColor (designer/ColorPicker.h); the picture dialog is
    // AskPictureFile (empty for Cancel); tests replace both.
    std::function<QString()> AskPictureFile;
    QComboBox *FormatFontFace = nullptr;
    QComboBox *FormatFontSize = nullptr;
    TQuorColorSwatches *FontColorSwatches2 = nullptr;
    TQuorColorSwatches *BoxColorSwatches1 = nullptr, *BoxColorSwatches2 = nullptr;
    TQuorColorSwatches *BoxBorderSwatches1 = nullptr, *BoxBorderSwatches2 = nullptr;
    TQuorColorSwatches *BoxShadowSwatches1 = nullptr, *BoxShadowSwatches2 = nullptr;
    TQuorRibbonGallery *LightGradientGallery = nullptr, *DarkGradientGallery = nullptr;
    TQuorRibbonGallery *HardShadowGallery = nullptr, *SoftShadowGallery = nullptr;
    void FormatFontFaceChange(const QString &name);
    void FormatFontSizeChange(const QString &size);
    void FormatFontColorChange(quint32 color);
    void FormatFontColorXExecute();
    void BoxColorChange(quint32 color);
    void BoxTransparentExecute();
    void BoxFillColorExecute();
    void BoxBackgroundImageExecute();
    // sender: the preset command, whose caption ("L1", "D9", "H3", "S5") names the preset.
    void FormatBoxLightGradientExecute(QAction *sender);
    void FormatBoxDarkGradientExecute(QAction *sender);
    void FormatBoxGradientOffExecute();
    void FormatBoxGradientDetailsExecute();
    void BoxBorderColorChange(quint32 color);
    void BoxBorderNoneExecute();
    void BoxBorderColorExecute();
    void BoxBorderWidthExecute(double width);
    void FormatBoxShadowExecute(QAction *sender);
    void BoxShadowOffExecute();
    void BoxShadowColorChange(quint32 color);
    void BoxShadowColorExecute();
    // The gradient dialog's answer in tests: called instead of showing it; true for OK.
    std::function<bool(TFormatGradientForm &dialog)> RunGradientDialog;
    // A quick conditional format by its command's name ("FormatConditionalBySexTextColor" ...).
    void FormatConditionalExecute(const QString &command);
    // The paragraph dialog; tests answer it through RunParagraphDialog (true for OK).
    void FormatParagraphExecute();
    std::function<bool(TFormatParagraphForm &dialog)> RunParagraphDialog;
    // The conditional font and frame dialogs on the current output window
    // (shell/MainFormConditionalDialogs.cpp); tests answer them through their run hooks.
    void ConnectConditionalDialogs();
    void FormatFontConditionalExecute();
    void FormatFrameConditionalExecute();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate(const QStringList &arguments);
    // The installer before anything else when it is asked for or the installed
    // version differs; false when the program is to end.
    bool RunInstallerAtStart(bool portable);
    void FormShow();
    void AfterLaunch();
    void PostLanguageChange();
    void FormResize();
    void FormCanResize();
    void LoadIconImages();
    void LoadBuiltInFrames();
    void CreateActions();
    void CreateFormatActions();
    void BuildFormatGroups();
    // The Format page's boxes, swatches and galleries in line with the selection.
    void ApplyFormatStates(const TMenuStates &s, const TOutputMenuState *g);
    TGraphForm *FormatTarget() const;
    void BuildConditionalMenu(QToolButton *button);
    void ApplyConditionalStates();
    QList<QPair<QAction *, QAction *>> FConditionalGalleries; // heading and gallery entry
    void BuildRibbon();
    void RebuildRecentFiles();
    void ApplyScreenTips();
    void Splash(const QString &line);
    QAction *AddAction(const QString &name, int tag, const QString &icon, bool available);
    TQuorRibbonGroup *AddGroup(TQuorRibbonPage *page, const QString &name);
    QToolButton *Btn(const QString &group, const QString &action, TRibbonButtonSize size, QMenu *menu = nullptr,
                     bool split = false);
    void NotAvailable();
    void ConnectFileCommands();
    void ConnectOutputCommands();
    void ConnectLayoutFileCommands();
    void RunListWizard(int category);
    // Writes the tree; the reason on failure, with nothing changed. Characters an
    // ANSI or ANSEL file cannot hold are asked about first: UTF-8 instead, or Cancel
    // (false, nothing changed).
    bool WriteTree(const QString &fileName, TCharacterSet encoding);
    // False when fileName is the file that looked truncated when it was opened and
    // the user does not want it replaced.
    bool MayOverwriteDamaged(const QString &fileName);
    // Reads a file to merge on trial; false, after saying why, unless it reads
    // completely.
    bool TryMergeFile(const QString &fileName);
    // The file read last when it ended without TRLR, and the records read from it.
    QString FDamagedFile;
    int FDamagedRecords = 0;
    void WarnWhenNotHeld();
    void StartTaskChecks(TFamTree *tree);
    void TaskCheckSlice();
    // The bookmarks of a GEDCOM file appended to the list; an unreadable file is
    // logged and kept from being overwritten.
    void LoadBookmarks(const QString &gedFile);
    void ClearBookmarks();
    // False (with a message) when the file could not be written.
    bool SaveBookmarks(const QString &gedFile);
    void ShowBookmarksForm(int category);
    void BuildBookmarkMenus(QMenu *charts, QMenu *lists, QMenu *books);
    // The section headers, galleries and plain entries of the three output menus.
    void BuildOutputGalleries();
    void LoadGalleryImages();
    QList<QToolButton *> FPluginButtons;
    // Windows waiting for their posted bring-to-front; one closed meanwhile is skipped.
    QList<QPointer<QWidget>> FFrontRequests;
    QHash<qintptr, TRecordRef<TRecord>> FShowRequests;
    qintptr FNextShowRequest = 0;
    void RebuildBookmarkMenus();
    // A bookmarks file that could not be read; it is kept until the list changes.
    QString FUnreadableBookmarks;
    QMenu *FOutputMenus[3] = {nullptr, nullptr, nullptr};
    QAction *FFavoritesHeaders[3] = {nullptr, nullptr, nullptr};

    void CloseWindow(TShellWindowKind kind);
    void BringToFront(IShellWindow *w);
    QHash<TShellWindowKind, IShellWindow *> FWindows;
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
    // What the windows see of this one, installed while it exists.
    std::unique_ptr<IMainWindow> FMainWindow;

    friend class TMainFormTestAccess;
};

// The windows' view of a main window (shell/MainFormWindow.cpp).
std::unique_ptr<IMainWindow> NewMainFormWindow(TMainForm *form);

// The one main window, or nil.
extern TMainForm *MainForm;
