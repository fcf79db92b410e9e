/*
 * Runs the main window from start to shut-down. The constructor installs the prompts and services,
 * then FormCreate builds the ribbon, the output area and the timers, unless the command line or
 * the installer ends the program first. The first show event posts AfterLaunch, which loads a tree
 * or shows the welcome panel. From then on EnableMenus brings commands, ribbon pages and captions
 * into line with the current tree and windows, and it is called again after changes to them.
 * Ribbon layout is redone only when the width differs from LastClientWidth, so code that changes
 * the ribbon sets that field to -1. Closing asks about unsaved work before windows, settings and
 * tree go, in that order.
 */
#include "platform/MailClient.h"
#include "shell/MainForm.h"
#include "shell/ShellWindowFactory.h"

#include "controls/ConfirmForm.h"
#include "controls/DialogFonts.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "controls/QuorRibbonGallery.h"
#include "designer/Graph.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/ShellServices.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "model/StringTools.h"
#include "model/TempleFile.h"
#include "platform/SettingsStore.h"
#include "platform/ZoltEvents.h"
#include "records/EditMultimedia.h"
#include "records/Map.h"
#include "records/MediaPlayer.h"
#include "shell/CommandLine.h"
#include "shell/HelpSelectFile.h"
#include "shell/Updater.h"
#include "shell/MainSettings.h"
#include "shell/RibbonPictures.h"
#include "shell/RibbonResize.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplashScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

// Set by the constructor and cleared by the destructor, so it is null before the window exists and
// after it is gone.
TMainForm *MainForm = nullptr;

// The version comes from the build's ZOLT_PROGRAM_VERSION definition, or is "0.0.0" when the build
// sets none. FormCreate keeps it in ProgramVersion for the splash picture and the update check.
QString RunningProgramVersion()
{
#ifdef ZOLT_PROGRAM_VERSION
    return QStringLiteral(ZOLT_PROGRAM_VERSION);
#else
    return QStringLiteral("0.0.0");
#endif
}

namespace
{
// Stands in GEDfilename for a tree without a file of its own. Code that treats the name as a path
// has to test for this value first, as AfterLaunch, PrepareToClose and SetTitle do.
const QString kUnnamed = QStringLiteral("\\unnamed");

// The hourglass while files are read and written.
void setShellCursor(bool busy)
{
    // Qt stacks override cursors, so each call with true needs exactly one with false, or the
    // hourglass stays.
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

// Ties the pair of cursor calls to a scope, so the cursor is restored on an early return or an
// exception too.
struct BusyCursor {
    BusyCursor() { setShellCursor(true); }
    ~BusyCursor() { setShellCursor(false); }
};
} // namespace

// The ribbon's navigation command on the current output window.
static void connectNavigationCommand(TMainForm *form)
{
    QAction *a = form->Action(QStringLiteral("LayoutNavigation"));
    // Without the action there is nothing to connect, which is why this has to run after
    // CreateActions.
    if (!a) return;
    QObject::connect(a, &QAction::triggered, form, [form] {
        // The current output may be absent or of another kind than TGraphForm; the cast then gives
        // null and only the menus are refreshed.
        if (auto *g = dynamic_cast<TGraphForm *>(form->CurrentGraph())) g->PreviewToolHandExecute();
        form->EnableMenus(false);
    });
}

// Everything FormCreate may reach, such as the prompts, the file dialogs and the manual folders,
// is set up before it is called at the end. When FormCreate stops early it leaves EndProgram set
// and the ribbon, panels and timers unmade.
TMainForm::TMainForm(const QStringList &arguments, QWidget *parent) : QMainWindow(parent)
{
    MainForm = this;
    FMainWindow = NewMainFormWindow(this);
    SetMainWindow(FMainWindow.get());
    setObjectName(QStringLiteral("MainForm"));
    // Three answers are offered, so that Cancel can be told from No: No goes on without saving,
    // Cancel gives up the whole action.
    Prompts.askSave = [this] {
        return AppMessageBox(GetText(8520), QStringLiteral("Zolt!"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
    };
    FileDialogs = std::make_unique<TQtFileDialogs>();
    Desktop = std::make_unique<TQtDesktopOpener>();
    // The one player of sound and video, made when a viewer first needs it.
    InstallSharedMediaPlayer(this);
    // An empty name means the user cancelled. The folder is remembered only after a real choice,
    // so a cancelled dialog leaves the next start folder alone.
    Prompts.saveFileName = [this] {
        const std::optional<TFileChoice> c =
            FileDialogs->Save(this, GEDCOMFileFilter(), DialogStartFolder(DialogFolderTree), QStringLiteral("ged"));
        if (c) RememberDialogFolder(DialogFolderTree, c->fileName);
        return c ? c->fileName : QString();
    };
    Prompts.message = [](const QString &text, const QString &caption) {
        AppMessageBox(text, caption, QMessageBox::Ok, QMessageBox::Warning);
    };
    // An empty optional means Cancel, while an accepted empty line comes back as an empty string;
    // callers can tell the two apart.
    Prompts.askText = [this](const QString &text, const QString &value) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, QStringLiteral("Zolt!"), PlainAutoText(text),
                                                    QLineEdit::Normal, value, &ok);
        if (!ok) return std::nullopt;
        return answer;
    };
    // Only an explicit Yes counts; closing the box gives false like No.
    Prompts.askYesNo = [](const QString &text) {
        return AppMessageBox(text, QStringLiteral("Zolt!"), QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Question) == QMessageBox::Yes;
    };
    Prompts.askUtf8Instead = [](const QString &text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Zolt!"), text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.setFont(DialogFont());
        QPushButton *utf8 = box.addButton(GetText(35401), QMessageBox::AcceptRole);
        box.addButton(GetText(3001), QMessageBox::RejectRole);
        box.setDefaultButton(utf8);
        box.exec();
        // The buttons belong to the box, so the comparison has to happen while it still exists.
        // Leaving by Escape counts as the reject button and gives false.
        return box.clickedButton() == utf8;
    };
    ChooseManual = [this](const QStringList &files) {
        THelpSelectFileForm form(this);
        // The folders are read when the dialog opens, not when this function is installed, so
        // setting ManualFolders further down is early enough. A cancelled dialog gives an empty
        // name.
        form.Folders = ManualFolders;
        form.DownloadManual = [this] { HelpDownloadExecute(); };
        form.Build();
        Q_UNUSED(files);
        return form.exec() == QDialog::Accepted ? form.HelpFileName : QString();
    };
    ManualFolders = {QCoreApplication::applicationDirPath(),
                     QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
    FormCreate(arguments);
}

// Each global is cleared only if it still points to this window, so a main window registered later
// keeps its place. FMainWindow is a member and still alive while this body runs.
TMainForm::~TMainForm()
{
    if (MainForm == this) MainForm = nullptr;
    if (MainWindow() == FMainWindow.get()) SetMainWindow(nullptr);
}

// ------------------------------------------------------------------ start

void TMainForm::Splash(const QString &line)
{
    // Lines add up, so the splash shows the whole list so far. After the splash is gone, calls do
    // nothing.
    if (!FSplash) return;
    FSplashLines.append(line);
    FSplash->showMessage(PlainAutoText(FSplashLines.join(QLatin1Char('\n'))), Qt::AlignLeft | Qt::AlignBottom);
    // Lets the splash repaint during the long start. User input is held back, because a click or
    // key must not reach a window that is only half built.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Builds the window in an order that matters: settings, plug-ins and pictures are loaded first,
// then the commands and the ribbon, then the widgets the Connect calls and timers work on, and the
// translation last, when there is something to translate.
void TMainForm::FormCreate(const QStringList &arguments)
{
    setWindowTitle(QStringLiteral("Zolt!"));
    ProgramVersion = RunningProgramVersion();

    // A value means the command line has been dealt with and the program is to end with that code.
    // No value means a normal start.
    if (std::optional<int> code = ParseCommandLine(arguments)) {
        EndProgram = code;
        return;
    }
    // False ends the program with code 0, before any settings are loaded or a window is built.
    if (!RunInstallerAtStart(zolt::settings::portableMode())) {
        EndProgram = 0;
        return;
    }
    // Asked again after the installer step instead of being kept from the call above, so a mode
    // changed there would count.
    const bool portable = zolt::settings::portableMode();

    QPixmap splash(360, 200);
    splash.fill(palette().color(QPalette::Window));
    {
        QPainter p(&splash);
        QFont f = font();
        f.setPointSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(16, 12, 330, 40), Qt::AlignLeft, QStringLiteral("Zolt!"));
        p.setFont(font());
        p.drawText(QRect(16, 52, 330, 20), Qt::AlignLeft, ProgramVersion);
    }
    // The variable only has to exist; even an empty value suppresses the splash.
    if (!qEnvironmentVariableIsSet("ZOLT_NO_SPLASH")) {
        FSplash = new QSplashScreen(splash);
        FSplash->show();
    }

    Splash(QStringLiteral("Loading Settings..."));
    LoadSettings();
    LoadWindowDimensions();
    LoadTempleCodes();
    Splash(QStringLiteral("Loading Plugins..."));
    LoadPlugins();
    Splash(QStringLiteral("Loading Icons..."));
    LoadIconImages();
    // Has to come before the Connect calls further down: connectNavigationCommand looks its action
    // up by name and connects nothing when it is missing.
    CreateActions();
    InstallShellWindows(this);
    BuildRibbon();
    BuildPluginButtons();

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    AdvPanel1 = new QWidget(central);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    auto *h = new QHBoxLayout(AdvPanel1);
    h->setContentsMargins(6, 2, 10, 2);
    ProgressBar = new QProgressBar(AdvPanel1);
    ProgressBar->setRange(0, 100);
    ProgressBar->setMaximumWidth(200);
    ProgressBar->hide();
    MobileMode = new QLabel(AdvPanel1);
    // 5590 is also the number of the text PostLanguageChange puts into this label.
    MobileMode->setProperty("Tag", 5590);
    MobileMode->setObjectName(QStringLiteral("MobileMode"));
    // Rich text is needed for the link in the label, whose click arrives through linkActivated.
    MobileMode->setTextFormat(Qt::RichText);
    MobileMode->setVisible(portable);
    connect(MobileMode, &QLabel::linkActivated, this, &TMainForm::MobileModeClick);
    LabelCurrentFile = NewPlainLabel(AdvPanel1);
    LabelCurrentFile->setObjectName(QStringLiteral("LabelCurrentFile"));
    h->addWidget(ProgressBar);
    h->addStretch(1);
    h->addWidget(MobileMode);
    h->addWidget(LabelCurrentFile);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    v->addWidget(AdvPanel1);
    // The stretch factor gives the output area all the height the status row does not need.
    v->addWidget(MdiArea, 1);
    setCentralWidget(central);
    ConnectOutputCommands();
    ConnectFrameSelectCommands();
    ConnectLayoutFileCommands();
    ConnectLayoutCommands();
    ConnectConditionalDialogs();
    ConnectContentEditCommands();
    connectNavigationCommand(this);

    // A child of the output area but in no layout, so it floats above the windows there.
    // FormResize places it, and relies on the fixed size set below.
    AnimationPanel = new QFrame(MdiArea);
    AnimationPanel->setObjectName(QStringLiteral("AnimationPanel"));
    static_cast<QFrame *>(AnimationPanel)->setFrameShape(QFrame::StyledPanel);
    AnimationPanel->setAutoFillBackground(true);
    auto *al = new QHBoxLayout(AnimationPanel);
    Animation = new QToolButton(AnimationPanel);
    Animation->setObjectName(QStringLiteral("Animation"));
    Animation->setAutoRaise(true);
    Animation->setFocusPolicy(Qt::NoFocus); // a picture, not a stop on the way to the ribbon
    Animation->setIconSize(QSize(160, 120));
    al->addWidget(Animation);
    AnimationTimer = new QTimer(this);
    AnimationTimer->setObjectName(QStringLiteral("AnimationTimer"));
    // Only set up here: AfterLaunch starts the timer together with the welcome panel and
    // AnimationOff stops it.
    AnimationTimer->setInterval(250);
    connect(AnimationTimer, &QTimer::timeout, this, &TMainForm::AnimationTimerTimer);
    TaskCheckTimer = new QTimer(this);
    TaskCheckTimer->setObjectName(QStringLiteral("TaskCheckTimer"));
    // An interval of 0 fires whenever the event loop has nothing else to do, so the checks run in
    // slices between the user's actions. closeEvent stops the timer before the tree is deleted.
    TaskCheckTimer->setInterval(0);
    connect(TaskCheckTimer, &QTimer::timeout, this, &TMainForm::TaskCheckSlice);
    AnimationLabel = new QLabel(AnimationPanel);
    AnimationLabel->setObjectName(QStringLiteral("AnimationLabel"));
    AnimationLabel->setTextFormat(Qt::RichText);
    AnimationLabel->setWordWrap(true);
    al->addWidget(AnimationLabel);
    AnimationPanel->setFixedSize(520, 150);
    AnimationPanel->hide();

    IdleTimer = new QTimer(this);
    IdleTimer->setObjectName(QStringLiteral("IdleTimer"));
    // Also an idle timer: every pass runs IdleHandler once, and the timer stops as soon as no
    // output window has work left. StartIdleWork sets it going again.
    IdleTimer->setInterval(0);
    connect(IdleTimer, &QTimer::timeout, this, [this] {
        if (IdleHandler()) IdleTimer->stop();
    });

    Splash(QStringLiteral("Loading Frames..."));
    LoadBuiltInFrames();
    Splash(QStringLiteral("Loading Language..."));
    TranslateForm(this);

    RestoreFormDimensions(QStringLiteral("Main"), this);
    FormResize();
    LastPrinterDevice.clear();
    // Added after the dimensions are restored, so the window starts maximized whatever was saved.
    setWindowState(windowState() | Qt::WindowMaximized);
    setAcceptDrops(true);
    if (FSplash) {
        FSplash->finish(this);
        FSplash->deleteLater();
        // Cleared at once although the deletion is deferred, so that later calls of Splash return
        // without touching the widget.
        FSplash = nullptr;
    }
}

// Fills the map from frame name to resource path. The number is written as two hexadecimal digits:
// 8 gives CFRAME08 and the path ":/frames/CFRAME08.svg". A missing picture is logged and left out,
// so a lookup must allow for gaps.
void TMainForm::LoadBuiltInFrames()
{
    BuiltInFrames.clear();
    for (int i = 0; i <= 8; ++i) {
        const QString name = QStringLiteral("CFRAME%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        const QString path = QStringLiteral(":/frames/%1.svg").arg(name);
        if (QFile::exists(path)) BuiltInFrames.insert(name, path);
        else qInfo().noquote() << "Zolt!: built-in frame" << name << "not found, skipped";
    }
}

// Qt sends a show event each time the window appears again, for instance after being hidden;
// FShown lets the start work run only the first time.
void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Posts AfterLaunch instead of calling it, so the show event is finished before a possibly long
// file load begins. While firstrun is true, event() leaves the title alone when the window is
// activated.
void TMainForm::FormShow()
{
    firstrun = true;
    ImportantUpdates = 0;
    setFont(DialogFont());
    zolt::postMessage(this, zolt::ZoltEvent::AfterLaunch);
    // Made in an idle moment after the start, not at the chooser's first opening.
    QTimer::singleShot(300, this, [] { PreparePersonCatalogue(); });
}

void TMainForm::AfterLaunch()
{
    // Makes a second AfterLaunch message harmless; the flag is cleared near the end of this
    // method.
    if (!firstrun) return;
    // A file named for this start wins over the one open when the program last closed.
    if (!LastGedcomFile.isEmpty() || !StartFile.isEmpty())
        LoadFile(StartFile.isEmpty() ? LastGedcomFile : StartFile, 0, true);
    TFamTree *tree = CurrentTree();
    // The message is for a tree with a real file name whose file lock is not held. A tree marked
    // kUnnamed has no file to lock.
    if (tree && !tree->GEDfilename.isEmpty() && tree->GEDfilename != kUnnamed && !IsGEDCOMFileLocked())
        Prompts.message(WrapText60(GetText(5780)), QStringLiteral("Zolt!"));
    activateWindow();
    raise();
    if (CurrentTree() && !CurrentTree()->GEDfilename.isEmpty()) {
        // What the read logged is shown at once.
        FileStatusExecute();
    } else {
        // The welcome panel shows while no tree is open.
        PrepareWelcome();
        AnimationPanel->show();
        AnimationTimer->start();
        // The panel gets its position now that the output area has its real size.
        FormResize();
    }
    if (!InstalledFromCommandLine) {
        LoadUpdaterConfig();
        StartUpdateCheck(GetText(6), QStringLiteral("zolt"), ProgramVersion, [this] { UpdaterNotify(); });
    }
    firstrun = false;
    EnableMenus(false);
    // No real width equals -1, so the next line lays the ribbon out even though the window has not
    // been resized.
    LastClientWidth = -1;
    FormCanResize();
}

// Hides the welcome panel and stops its timer with it, so no pictures are changed for a panel
// nobody sees. Calling it again does nothing.
void TMainForm::AnimationOff()
{
    if (AnimationPanel && AnimationPanel->isVisible()) {
        AnimationPanel->hide();
        AnimationTimer->stop();
    }
}


// Receives the program's own posted messages, which carry at most a number, and hands each to its
// method. Those handled here return true and do not reach QMainWindow; other events go on to it.
bool TMainForm::event(QEvent *e)
{
    using zolt::ZoltEvent;
    switch (int(e->type())) {
    case int(ZoltEvent::AfterLaunch): AfterLaunch(); return true;
    case int(ZoltEvent::PostLanguageChange): PostLanguageChange(); return true;
    case int(ZoltEvent::UpdateTitle): SetTitle(); return true;
    case int(ZoltEvent::ShowObject): {
        // The message holds only the key under which the record waits. take removes the entry, so
        // a request is served once and leaves nothing behind.
        const TRecordRef<TRecord> rec = FShowRequests.take(static_cast<zolt::TZoltMessage *>(e)->lParam);
        ShowObject(rec.get());
        return true;
    }
    case int(ZoltEvent::BringToFront): {
        auto *m = static_cast<zolt::TZoltMessage *>(e);
        // Only a window still open: one closed since the post is gone.
        QWidget *w = nullptr;
        // The number in the message is the widget's address, used only for comparison. A destroyed
        // widget has turned its QPointer null and cannot match, even though its address is still
        // in the message.
        for (qsizetype i = 0; i < FFrontRequests.size(); ++i)
            if (reinterpret_cast<qintptr>(FFrontRequests[i].data()) == m->lParam && FFrontRequests[i]) {
                w = FFrontRequests.takeAt(i);
                break;
            }
        // Drops the entries whose windows were closed in the meantime; otherwise the list would
        // keep them.
        FFrontRequests.removeAll(QPointer<QWidget>());
        if (w) {
            // Only a window inside the output area has a QMdiSubWindow as parent and must be made
            // the active one there. A separate window just needs the calls below.
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) MdiArea->setActiveSubWindow(sub);
            w->show();
            w->raise();
            w->activateWindow();
        }
        return true;
    }
    case int(ZoltEvent::BeforeTranslate): return true;
    default: break;
    }
    // The event is not used up here: the title is refreshed and Qt still gets its turn below.
    if (e->type() == QEvent::WindowActivate && !firstrun && isVisible()) SetTitle();
    return QMainWindow::event(e);
}

// The raise is posted, so it happens after the caller has finished its own work, which might
// otherwise bring another window to the front. FFrontRequests watches the widget until then; a
// null form is ignored.
void TMainForm::PostMessageBringToFront(QWidget *form)
{
    if (!form) return;
    FFrontRequests.append(form);
    zolt::postMessage(this, zolt::ZoltEvent::BringToFront, 0, reinterpret_cast<qintptr>(form));
}

// Qt makes the window menu of a sub-window once, in the language of the
// time, and does not translate it again: its entries (in Qt's order) take
// Qt's texts of the language now loaded.
static void RetranslateSubWindowMenus(QMdiArea *area)
{
    static const char *const entries[] = {"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "Stay on &Top",
                                          "&Close"};
    for (QMdiSubWindow *sub : area->subWindowList()) {
        QMenu *menu = sub->systemMenu();
        if (!menu) continue;
        QList<QAction *> items;
        for (QAction *a : menu->actions())
            if (!a->isSeparator()) items.append(a);
        // The texts are matched by position alone, so a menu with more or fewer entries than the
        // seven above is left untouched rather than given wrong names.
        if (items.size() != int(std::size(entries))) continue;
        for (qsizetype i = 0; i < items.size(); ++i)
            items[i]->setText(QCoreApplication::translate("QMdiSubWindow", entries[i]));
    }
}

// Renews the texts that were fetched once, when the ribbon, menus and tips were made. Painting is
// off meanwhile, so the ribbon does not flicker through half-translated states.
void TMainForm::PostLanguageChange()
{
    setUpdatesEnabled(false);
    PageStart->SetCaption(GetText(1080));
    // A page with a positive Tag carries its text number in it; the others are left as they are.
    for (TQuorRibbonPage *p : Ribbon1->Pages())
        if (p->Tag() > 0) p->SetCaption(GetText(p->Tag()));
    Ribbon1->RecaptionTabs();
    // Ribbon group names with the number of their caption. A group not found by name is skipped,
    // so an entry here does not require the group to exist.
    static const std::pair<const char *, int> captions[] = {
        {"RibbonGroupStartPeople", 1090},    {"RibbonGroupStartData", 1091},      {"RibbonGroupStartOutput", 1092},
        {"RibbonGroupMap1", 1094},           {"RibbonGroupMap2", 1095},           {"RibbonGroupMediumSlideshow", 3138},
        {"RibbonGroupMediumPlay", 3130},     {"RibbonGroupMediumEdit", 3124},     {"RibbonGroupLayout1", 1092},
        {"RibbonGroupLayoutPage", 3142},     {"RibbonGroupLayoutLayout", 5690},   {"RibbonGroupLayoutOptions", 5692},
        {"RibbonGroupLayoutSelectFrame", 5600}, {"RibbonGroupFormatFont", 5610},  {"RibbonGroupFormatContents", 5620},
        {"RibbonGroupFormatParagraph", 1093}, {"RibbonGroupFormatConditional", 5570}, {"RibbonGroupFormatBox", 5619},
        {"RibbonGroupFormatExit", 3002},     {"RibbonGroupTools1", 1259}};
    for (const auto &[name, id] : captions)
        if (TQuorRibbonGroup *g = Group(QLatin1String(name))) g->SetCaption(StripAmpersand(GetText(id)));
    if (TQuorRibbonGroup *g = Group(QStringLiteral("RibbonGroupStartHelp"))) g->SetCaption(QStringLiteral(" "));
    Ribbon1->SetApplicationCaption(GetText(1009));
    MobileMode->setText(MobileModeHtml(GetText(5590)));
    // A hidden welcome panel needs no new text.
    if (AnimationPanel->isVisible()) PrepareWelcome();
    for (QAction *header : FFavoritesHeaders)
        if (header) header->setText(GetText(1600));
    // The frame menus carry section headers made with the texts of the time.
    RebuildFrameSelectPanel();
    RetranslateSubWindowMenus(MdiArea);
    ApplyScreenTips();
    // Has to follow the new captions: texts of another length change the group widths, and the
    // widths measured before would no longer fit.
    InitRibbonResizing();
    EnableMenus(false);
    setUpdatesEnabled(true);
    // The window width is the same as before, so without this FormCanResize would return and the
    // ribbon would keep the layout of the old language.
    LastClientWidth = -1;
    FormCanResize();
}

// Caption and hint of each action as its screen tip; the commands not built
// yet say so.
void TMainForm::ApplyScreenTips()
{
    for (auto it = FActions.cbegin(); it != FActions.cend(); ++it) {
        QAction *a = it.value();
        const int tag = a->property("Tag").toInt();
        // Tool tips starting with a tag are shown as rich text, so the caption is escaped; a "<"
        // or "&" in it would otherwise be read as markup.
        QString tip = QStringLiteral("<b>%1</b>").arg(StripAmpersand(a->text()).toHtmlEscaped());
        // The hint's number is the caption's number plus 1000: an action tagged 1259 takes hint
        // 2259. Actions without a positive tag show the caption alone.
        const QString hint = tag > 0 ? GetHintText(tag + 1000).trimmed() : QString();
        if (!hint.isEmpty()) tip += QStringLiteral("<br>") + hint.toHtmlEscaped();
        if (FNotYet.contains(it.key())) tip += QStringLiteral("<br><i>%1</i>").arg(GetText(12018).toHtmlEscaped());
        a->setToolTip(tip);
    }
}

// Centres the welcome panel across the output area and puts it a third of the way down the free
// height. With an area of 1520 by 750 and the panel of 520 by 150 that is x = 500 and y = 200. In
// an area lower than the panel, y stays 0 so that its top remains in view.
void TMainForm::FormResize()
{
    if (AnimationPanel && MdiArea)
        AnimationPanel->move((MdiArea->width() - AnimationPanel->width()) / 2,
                             qMax(0, (MdiArea->height() - AnimationPanel->height()) / 3));
}

// Fits the ribbon's groups to the window, but only if the width changed since the last time. It
// also waits while the window is hidden and while InitRibbonResizing is measuring, when the group
// widths are not complete.
void TMainForm::FormCanResize()
{
    const int w = Ribbon1 ? Ribbon1->width() : width();
    if (!isVisible() || w == LastClientWidth || !FResize || FResize->initializing) return;
    AdjustAllPages(w);
    LastClientWidth = w;
}

// Fits every page, not just the one in front, so that changing tabs needs no new layout. Painting
// is held back until all are done.
void TMainForm::AdjustAllPages(int width)
{
    if (!FResize) return;
    setUpdatesEnabled(false);
    for (TQuorRibbonPage *p : {PageStart, PageMap, PageMedium, PageLayout, PageFormat, PageTools})
        FResize->AdjustPage(p, width);
    setUpdatesEnabled(true);
}

// Resize events can arrive before FormCreate has made the widgets; both methods check for null
// pointers and then do nothing.
void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
    FormCanResize();
}

// ------------------------------------------------------------------ shut-down

void TMainForm::FreeForms()
{
    FreeEditorForms();
    FreeOutputForms();
}

namespace
{
using K = TShellWindowKind;
// The order editors write back and close in: the event editor before the person
// editor it reloads.
constexpr K kEditorOrder[] = {K::Map,        K::Status,      K::EventEditor, K::PersonEditor, K::NameEditor,
                              K::TaskList,   K::PlacesList,  K::PlaceEditor, K::NotesList,    K::MediaList,
                              K::SourcesList, K::SourceEditor, K::MergeManual, K::MergeAuto,  K::TaskEditor};
} // namespace

// Stores what is still in the editors' fields without closing a window, in the same order as
// FreeEditorForms, so the event editor's data is there before the person editor is asked.
void TMainForm::WriteBackEditors()
{
    for (K kind : kEditorOrder)
        if (IShellWindow *w = Window(kind)) w->WriteBack();
    for (IShellWindow *w : QList<IShellWindow *>(MediumViewers) + RepositoryEditors) w->WriteBack();
}

void TMainForm::FreeEditorForms()
{
    for (K kind : kEditorOrder) CloseWindow(kind);
    // The value list has a window kind of its own for each mode from 1 to 12.
    for (int mode = 1; mode <= 12; ++mode) CloseWindow(ValueListKind(mode));
    // Adding the lists makes a temporary copy, so a window that takes itself off its list while
    // closing does not disturb this loop.
    for (IShellWindow *w : QList<IShellWindow *>(MediumViewers) + RepositoryEditors) w->Close();
    MediumViewers.clear();
    RepositoryEditors.clear();
}

void TMainForm::FreeOutputForms()
{
    // Runs from the end, because closing a view may lead to RemoveGraphForm, which shortens the
    // list; the smaller indexes stay valid.
    for (int k = int(GraphList.size()) - 1; k >= 0; --k) {
        TOutputWindowView *g = GraphList[k];
        // Fetched before the close, as the view itself is not touched afterwards.
        QWidget *w = g->Widget();
        g->CloseWindow();
        // The tree usually goes next: an output window, whose output points into the
        // tree, must not wait for its deferred deletion.
        if (auto *sub = w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr; sub && sub->mdiArea() == MdiArea)
            delete sub;
    }
    GraphList.clear();
    LastActiveGraphForm = nullptr;
    update();
}

// False means the user cancelled and the program goes on. On true the editors and output windows
// are gone, so the caller must go through with the close. LastGedcomFile then holds the file
// AfterLaunch opens at the next start.
bool TMainForm::PrepareToClose()
{
    // The question writes the editors' fields back first; every window closes only
    // once the user did not cancel, so Cancel leaves them all as they were.
    if (!AskToSaveGEDCOM()) return false;
    FreeForms();
    // A tree whose read failed has no name: the broken file is not tried again.
    if (TFamTree *tree = CurrentTree(); tree && tree->GEDfilename != kUnnamed) LastGedcomFile = tree->GEDfilename;
    return true;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The clean-up below must run once only; a further close event after it is simply accepted.
    if (FClosed) {
        event->accept();
        return;
    }
    if (!PrepareToClose()) {
        event->ignore();
        return;
    }
    // The size of a maximized window is not saved, so the last normal size stays on record.
    if (!(windowState() & Qt::WindowMaximized)) SaveFormDimensions(QStringLiteral("Main"), this);
    if (!HandsOff && !InstalledFromCommandLine) {
        if (zolt::settings::portableMode()) zolt::settings::createPortableFile();
        // The result is the description of the failure, empty on success. A failure is reported
        // but does not keep the window open.
        const QString failed = SaveSettings();
        if (!failed.isEmpty()) Prompts.message(failed, GetText(36602));
    }
    FreeTempleCodes();
    // The checks of the tree being closed end with it.
    TaskCheckTimer->stop();
    if (TTaskCheckRunner *checks = TaskCheckRunner()) checks->CancelTreeRun();
    {
        BusyCursor busy;
        UnlockGEDCOMFile();
        // Possible only now: PrepareToClose has already deleted the output windows, whose contents
        // point into this tree.
        delete CurrentTree();
        SetCurrentTree(nullptr);
        // A tree replaced earlier may still be being freed: the program ends after it.
        WaitForFreedTrees();
        // From here on FormCanResize and AdjustAllPages find no resize data and return, should a
        // late event still call them.
        FResize.reset();
        if (PlugIns) PlugIns->Unload();
    }
    FClosed = true;
    event->accept();
}

// ------------------------------------------------------------------ idle work

void TMainForm::AddGraphForm(TOutputWindowView *view)
{
    GraphList.append(view);
    // The newest window counts as the active one, and EnableMenus below takes its state for the
    // menus.
    LastActiveGraphForm = view;
    StartIdleWork();
    EnableMenus(false);
}

// When the active view goes, the one added last among the rest takes over; with none left the
// pointer is null and EnableMenus works without an output. This must run before the view is
// destroyed, or the menus would ask a dead object.
void TMainForm::RemoveGraphForm(TOutputWindowView *view)
{
    GraphList.removeAll(view);
    if (LastActiveGraphForm == view) LastActiveGraphForm = GraphList.isEmpty() ? nullptr : GraphList.last();
    EnableMenus(false);
}

// A running timer is left alone, so this may be called as often as new work turns up.
void TMainForm::StartIdleWork()
{
    if (!IdleTimer->isActive()) IdleTimer->start();
}

// Gives the output windows a step of work in list order and returns true when none has any left.
// Because && stops at the first false, a view that is not finished holds back those after it until
// a later pass: with three views and the second one busy, the third is not asked.
bool TMainForm::IdleHandler()
{
    bool done = true;
    for (TOutputWindowView *g : GraphList) done = done && g->IdleStep();
    return done;
}

// ------------------------------------------------------------------ files

void TMainForm::SetTitle()
{
    TFamTree *tree = CurrentTree();
    // Without a tree the last title stays as it is.
    if (!tree) return;
    QString name;
    if (tree->GEDfilename == kUnnamed) {
        name = GetText(5090);
    } else {
        name = QFileInfo(tree->GEDfilename).fileName();
        // The name is cut at the first ".ged" in either case: "smith.ged" becomes "smith", and
        // with unsaved changes the title reads "smith* - Zolt!".
        const int at = name.indexOf(QStringLiteral(".GED"), 0, Qt::CaseInsensitive);
        name = at >= 0 ? name.left(at) : QString();
    }
    LabelCurrentFile->setText(name);
    const QString doc = name + (tree->Touched() ? QStringLiteral("*") : QString());
    if (Ribbon1->SetDocumentName(doc)) Ribbon1->update();
    setWindowTitle(PlainWindowTitle(doc.isEmpty() ? QStringLiteral("Zolt!") : doc + QStringLiteral(" - Zolt!")));
}

// Moves the file to the front of the recent list. Names are compared without regard to case, so
// spellings that differ only in that share one entry. A file already in front returns at once and
// saves the menu rebuild.
void TMainForm::AddFileToMRU(const QString &fileName)
{
    if (!MRUfiles.isEmpty() && MRUfiles.first().compare(fileName, Qt::CaseInsensitive) == 0) return;
    // Goes backwards, so that removing an entry does not shift those still to be looked at.
    for (int k = int(MRUfiles.size()) - 1; k >= 0; --k)
        if (MRUfiles[k].compare(fileName, Qt::CaseInsensitive) == 0) MRUfiles.removeAt(k);
    MRUfiles.prepend(fileName);
    EnableMenus(false);
}

// Throws the old entries away and makes up to ten new ones, numbered in list order.
void TMainForm::RebuildRecentFiles()
{
    QMenu *menu = Ribbon1->ApplicationMenu();
    for (QAction *a : FRecentActions) {
        menu->removeAction(a);
        // Deletion is deferred because the rebuild can be started by one of these very actions:
        // opening a recent file leads to EnableMenus, and deleting the sender inside its own
        // signal would crash.
        a->deleteLater();
    }
    FRecentActions.clear();
    for (int k = 0; k < qMin<qsizetype>(10, MRUfiles.size()); ++k) {
        // The remainder turns the tenth entry's shortcut into 0, so that each shortcut is a single
        // digit: 1 to 9, then 0.
        auto *a = new QAction(QStringLiteral("&%1 %2").arg((k + 1) % 10).arg(QFileInfo(MRUfiles[k]).fileName()), menu);
        a->setObjectName(QStringLiteral("FileOpenMRU%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        a->setToolTip(PlainToolTip(MRUfiles[k]));
        a->setProperty("Tag", k + 1);
        // Passes the position in the list, counted from 1, not the file name. The entries
        // therefore have to be rebuilt whenever MRUfiles changes, as AddFileToMRU does through
        // EnableMenus.
        connect(a, &QAction::triggered, this, [this, k] { FileOpenMRU01Execute(k + 1); });
        menu->addAction(a);
        FRecentActions.append(a);
    }
}

// ------------------------------------------------------------------ ribbon state

TMenuInputs TMainForm::MenuInputs() const
{
    // A snapshot of the tree and the update state. Without a tree the fields keep their defaults;
    // EnableMenus adds the windows' part.
    TMenuInputs in;
    if (TFamTree *tree = CurrentTree()) {
        in.treeExists = true;
        in.fileName = tree->GEDfilename;
        in.persons = int(tree->INDIviduals.size());
    }
    in.importantUpdates = ImportantUpdates;
    in.updatesFetched = UpdateInfoLoaded;
    return in;
}

// Collects the state of the tree and the open windows, lets ComputeMenuStates decide from it, and
// then applies the result to actions, pages, groups and captions. Callers need not know what
// changed, since the whole state is worked out anew each time.
void TMainForm::EnableMenus(bool needfullrebuild)
{
    SetTitle();
    TMenuInputs in = MenuInputs();
    TOutputMenuState graph;
    TOutputWindowView *g = LastActiveGraphForm;
    if (g) {
        graph = g->MenuState();
        // Only the address is stored, here and for map and medium below, so these locals must live
        // until ComputeMenuStates has returned. A missing window leaves its pointer unset.
        in.output = &graph;
    }
    TMapMenuState map;
    if (MapForm) {
        map = MapForm->MenuState();
        in.map = &map;
        in.mapVisible = MapForm->isVisible();
    }
    TMediumMenuState medium;
    if (TEditMultimediaForm *m = CurrentMedium()) {
        medium = m->MenuState();
        in.medium = &medium;
        in.mediumWithMedium = medium.hasMedium;
    }
    const TMenuStates s = ComputeMenuStates(in);
    QSet<QString> visibilityChanged; // the Layout page's bars follow these
    for (auto it = s.actions.cbegin(); it != s.actions.cend(); ++it) {
        QAction *a = Action(it.key());
        if (!a) continue;
        const bool notYet = FNotYet.contains(it.key());
        a->setEnabled(it->enabled && !notYet);
        // Noted before setVisible, because afterwards the old state can no longer be seen.
        if (a->isVisible() != it->visible) visibilityChanged.insert(it.key());
        a->setVisible(it->visible);
        // setChecked emits toggled but not triggered, so showing a state does not run a command
        // connected to triggered.
        if (a->isCheckable()) a->setChecked(it->checked);
    }
    // Catches the unfinished commands that have no entry in the computed states and were therefore
    // passed over above.
    for (const QString &n : FNotYet)
        if (QAction *a = Action(n)) a->setEnabled(false);
    RebuildRecentFiles();
    RebuildBookmarkMenus();
    // The help group holds the update button and the plug-in buttons; without either it goes.
    if (TQuorRibbonGroup *help = Group(QStringLiteral("RibbonGroupStartHelp"))) {
        const bool show = s.state(QStringLiteral("HelpUpdate2")).visible || !FPluginButtons.isEmpty();
        // Hidden although it should show, or shown although it should not: only then is there
        // anything to do, and the page is spared a needless layout.
        if (help->isHidden() == show) {
            help->setVisible(show);
            if (FResize && !show) FResize->RemoveGroup(help);
            else if (FResize) FResize->SetGroupWidths(help);
            PageStart->Realign();
            LastClientWidth = -1;
        }
    }
    for (TQuorRibbonPage *p : {PageMap, PageMedium, PageLayout, PageFormat, PageTools}) {
        // The page's key in the computed states is its object name without the first ten
        // characters.
        p->SetPageVisible(s.pages.value(p->objectName().mid(10)));
        RibbonSetContextualPage(p);
    }
    ApplyFrameCaptions(s);
    if (PageFormat && Ribbon1->HasTab(PageFormat)) {
        // Takes the numbered text if there is one, else the text of the action being formatted,
        // else "None".
        QString caption = s.formatCaptionId ? GetText(s.formatCaptionId)
                          : Action(s.formatAction) ? StripAmpersand(Action(s.formatAction)->text())
                                                   : QStringLiteral("None");
        if (caption != PageFormat->Caption()) {
            PageFormat->SetCaption(caption);
            Ribbon1->RecaptionTabs();
            // A caption of another length can change the tab row, so the next resize check must
            // not be skipped.
            LastClientWidth = -1;
        }
    }
    if (g) EnableLayoutBars(s, visibilityChanged, needfullrebuild);
    // A negative type means there is none to show; the gallery then keeps its selection.
    if (MapGallery && s.mapType >= 0) MapGallery->SetItemIndex(s.mapType);
    if (TQuorRibbonGroup *play = Group(QStringLiteral("RibbonGroupMediumPlay"))) {
        // The same test as for the help group: equal values mean that the visibility has to
        // change.
        if (play->isHidden() == s.mediumPlayVisible) {
            play->setVisible(s.mediumPlayVisible);
            PageMedium->Realign();
            LastClientWidth = -1;
        }
    }
    if (g) UpdateFontColorImage(graph.fontColor);
    ApplyFormatStates(s, g ? &graph : nullptr);
    if (BoxGallery) {
        BoxGallery->SetItemIndex(s.boxPreset);
        // The gallery is scrolled to the row of the chosen preset, with seven presets to a row:
        // preset 16 is in row 2, counted from 0. A negative index has no row.
        if (s.boxPreset >= 0) BoxGallery->SetCurrentRow(s.boxPreset / 7);
    }
    if (!s.updateCaption.isEmpty()) {
        // updateCaption holds a text number written as a string; "%s" in that text is replaced by
        // the number of important updates.
        const QString text = GetText(s.updateCaption.toInt()).replace(QStringLiteral("%s"), QString::number(ImportantUpdates));
        if (QAction *a = Action(QStringLiteral("HelpUpdate"))) a->setText(text);
        if (QAction *a = Action(QStringLiteral("HelpUpdate2"))) a->setText(text);
    }
}

// Brings the tab into line with the page's visible flag and does nothing when the two already
// agree, so EnableMenus can call it freely.
void TMainForm::RibbonSetContextualPage(TQuorRibbonPage *page)
{
    if (page->PageVisible() && !Ribbon1->HasTab(page)) {
        if (page->Tag() > 0) page->SetCaption(GetText(page->Tag()));
        Ribbon1->ShowTab(page);
        LastClientWidth = -1;
    } else if (!page->PageVisible() && Ribbon1->HasTab(page)) {
        // The start page takes over first, so the ribbon is not left with an active page whose tab
        // is gone.
        if (Ribbon1->ActivePage() == page) Ribbon1->SetActivePage(PageStart);
        LastClientWidth = -1;
        Ribbon1->HideTab(page);
    }
}

// ------------------------------------------------------------------ resizing

void TMainForm::InitRibbonResizing()
{
    // A new object each time, so nothing measured with earlier captions is carried over. It
    // decides the variant of a group and calls back to SetRibbonGroupVariant to carry it out.
    FResize = std::make_unique<TRibbonResizeInfo>(
        [this](TQuorRibbonGroup *g, TRibbonGroupVariant v) { SetRibbonGroupVariant(g, v); });
    // Measuring can itself cause resize events; while this is set, FormCanResize returns and does
    // not work with incomplete widths.
    FResize->initializing = true;
    setUpdatesEnabled(false);
    FResize->SetGroupWidths(Ribbon1);
    if (LayoutGallery) FResize->AddResizableControl(Group(QStringLiteral("RibbonGroupLayoutLayout")), LayoutGallery, 0, 200);
    if (BoxGallery) FResize->AddResizableControl(Group(QStringLiteral("RibbonGroupFormatBox")), BoxGallery, 424, 200);
    if (TQuorRibbonGroup *g = Group(QStringLiteral("RibbonGroupLayoutPage"))) FResize->SetCollapseOrder(g, 1);
    if (TQuorRibbonGroup *g = Group(QStringLiteral("RibbonGroupLayoutLayout"))) FResize->SetCollapseOrder(g, 2);
    if (TQuorRibbonGroup *g = Group(QStringLiteral("RibbonGroupLayoutOptions"))) FResize->SetCollapseOrder(g, 3);
    if (TQuorRibbonGroup *g = Group(QStringLiteral("RibbonGroupLayoutSelectFrame"))) FResize->SetCollapseOrder(g, 4);
    if (TQuorRibbonGroup *g = Group(QStringLiteral("RibbonGroupLayout1"))) FResize->SetCollapseOrder(g, 5);
    FResize->initializing = false;
    setUpdatesEnabled(true);
}

// Rearranges a group's buttons for the wanted variant, by the table below or, for two Layout
// groups, by a rule for the buttons they hold. A group already in that variant is left alone.
void TMainForm::SetRibbonGroupVariant(TQuorRibbonGroup *group, TRibbonGroupVariant variant)
{
    if (group->Variant() == variant) return;
    const bool mPlus = variant == rgvMedium || variant == rgvLarge;
    const bool large = variant == rgvLarge;
    // One line of the table: which buttons of a group are large and which show their caption, each
    // from a given variant upwards.
    struct Rule {
        const char *group;
        std::initializer_list<const char *> buttons;
        int largeRule; // 0 never, 1 L, 2 M+
        int captionRule; // 1 L, 2 M+, 3 always
    };
    // A group may have several lines with different rules. For RibbonGroupStartPeople in the
    // medium variant, EditNewIndi is large with its caption (rules 2, 2), while EditDeleteIndi is
    // small without one (rules 0, 1).
    static const Rule rules[] = {
        {"RibbonGroupStartPeople", {"EditNewIndi", "EditEditIndi"}, 2, 2},
        {"RibbonGroupStartPeople", {"EditDeleteIndi", "EditFindDuplicates", "EditMergeDuplicates"}, 0, 1},
        {"RibbonGroupStartData", {"EditmoreData"}, 2, 2},
        {"RibbonGroupStartData", {"EditLocations", "EditSources", "EditNotes", "EditMedia", "EditTasks", "EditMap"}, 1, 2},
        {"RibbonGroupStartOutput", {"OutputChart", "OutputList", "OutputBook"}, 1, 2},
        {"RibbonGroupMap2", {"MapZoomFit", "MapZoomIn", "MapZoomOut"}, 1, 2},
        {"RibbonGroupMediumSlideshow", {"MediaSlidePrev", "MediaSlidePlay", "MediaSlideNext"}, 1, 1},
        {"RibbonGroupMediumSlideshow", {"MediaSlideFullscreen"}, 1, 3},
        {"RibbonGroupMediumPlay", {"MediaPlay", "MediaPause", "MediaStop"}, 1, 2},
        {"RibbonGroupMediumEdit", {"MediaEditMedium", "MediaMetadata", "MediatoMap"}, 1, 2},
        {"RibbonGroupLayout1", {"LayoutNavigation", "LayoutAddBookmark"}, 1, 1},
        {"RibbonGroupLayoutPage", {"LayoutBorders", "LayoutPageOrientation", "LayoutPageSize"}, 1, 2},
        {"RibbonGroupFormatBox", {"BoxDesign", "BoxBorder", "BoxShadow"}, 0, 1},
    };
    // isHidden tells whether the group itself was hidden, where isVisible would also be false for
    // a group on a page not in front, which would then stay hidden at the end.
    const bool wasHidden = group->isHidden();
    group->hide();
    auto apply = [&](QToolButton *b, int largeRule, int captionRule) {
        const bool isLarge = largeRule == 1 ? large : largeRule == 2 ? mPlus : false;
        const bool caption = captionRule == 1 ? large : captionRule == 2 ? mPlus : true;
        group->SetButtonSize(b, isLarge ? bsLarge : bsSmall);
        group->SetButtonCaption(b, caption);
    };
    const QString name = group->objectName();
    for (const Rule &r : rules) {
        if (name != QLatin1String(r.group)) continue;
        for (const char *a : r.buttons)
            if (QToolButton *b = FButtons.value(QLatin1String(a))) {
                apply(b, r.largeRule, r.captionRule);
                // Below the large variant the full-screen button starts a row of its own under the
                // other slide-show buttons.
                if (QLatin1String(a) == QLatin1String("MediaSlideFullscreen")) group->SetButtonNewRow(b, !large);
            }
    }
    if (name == QLatin1String("RibbonGroupLayoutOptions"))
        for (QToolButton *b : group->Buttons()) apply(b, 1, 2);
    if (name == QLatin1String("RibbonGroupLayoutSelectFrame"))
        for (QToolButton *b : group->Buttons()) {
            // A button need not have a default action; its name is then empty and it is judged by
            // its text in the last branch.
            const QString a = b->defaultAction() ? b->defaultAction()->objectName() : QString();
            // These three stay small in every variant and only lose their caption below medium.
            // The other buttons turn large in the large variant, except those with the text "-",
            // which are left as they are.
            if (a == QLatin1String("FrameSelectHeader") || a == QLatin1String("FrameSelectBackground") ||
                a == QLatin1String("FrameSelectFooter"))
                apply(b, 0, 2);
            else if (b->text() != QLatin1String("-"))
                apply(b, 1, 2);
        }
    // A collapsed group is first opened to the large form, and only then brought to the wanted
    // variant.
    if (group->Variant() == rgvCollapsed) group->SetVariant(rgvLarge);
    group->SetVariant(variant);
    group->setVisible(!wasHidden);
}
