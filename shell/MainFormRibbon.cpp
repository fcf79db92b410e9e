// The main window's actions, images and ribbon pages.
#include "controls/LanguageTexts.h"
#include "model/Language.h"
#include "controls/QuorColorSwatch.h"
#include "controls/QuorRibbonGallery.h"
#include "shell/MainForm.h"

#include "output/Canvas.h"
#include "records/Map.h"
#include "shell/RibbonPictures.h"
#include "shell/SetupForm.h"

#include <QAction>
#include <cmath>
#include <QDebug>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QWidgetAction>

namespace
{
// Name, text id, icon, built in this version.
struct ActionDef {
    // Object name of the action and its key in FActions. The other methods find the action by this
    // text, so a renamed row must be renamed wherever Action() or Btn() uses it.
    const char *name;
    // Text id that GetText turns into the caption. It need not be unique: the three wizard entries
    // share 1309, and all the contents "Edit" entries share 3605.
    int tag;
    // Base name of the picture, without folder, size or extension. An empty string gives the
    // action no picture.
    const char *icon;
    // When false, the action is still created, but AddAction lists it in FNotYet and connects it
    // to NotAvailable. MapOSM is the one row with false, and CreateActions may raise it to true.
    bool available;
};

// CreateActions makes one action from each row. A name may occur only once, since a second row
// with it would take the place of the first action in FActions. Where one command needs two
// captions it has two rows, as with HelpUpdate and HelpUpdate2.
const ActionDef kActions[] = {
    // application menu
    {"FileNew", 1001, "document-new", true},
    {"FileOpen", 1002, "document-open", true},
    {"FileSave", 1003, "document-save", true},
    {"FileSaveAsMenu", 1004, "document-save-as", true},
    {"FileSaveAs", 1020, "document-save-as", true},
    {"FileExportGedcom", 1021, "document-save-as", true},
    {"FileMerge", 1008, "edit-copy", true},
    {"FileExportToMail", 1139, "mail-message-new", true},
    {"FileExportToGo", 1022, "drive-removable-media", true},
    {"FileStatus", 1006, "document-properties", true},
    {"FileSettings", 1010, "preferences-system", true},
    {"FileExit", 1011, "system-log-out", true},
    {"HelpUpdate", 1702, "system-software-update", true},
    {"HelpUpdate2", 1710, "system-software-update", true},
    {"HelpHelp", 1700, "help-browser", true},
    // Start page
    {"EditNewIndi", 1110, "person-unknown", true},
    {"EditEditIndi", 1111, "person-male", true},
    {"EditDeleteIndi", 1112, "edit-delete", true},
    {"EditFindDuplicates", 1113, "edit-find", true},
    {"EditMergeDuplicates", 1114, "family", true},
    {"EditLocations", 1115, "go-home", true},
    {"EditSources", 1130, "x-office-document", true},
    {"EditNotes", 1131, "text-x-generic", true},
    {"EditMedia", 1132, "image-x-generic", true},
    {"EditTasks", 1133, "x-office-calendar", true},
    {"EditMap", 1135, "internet-web-browser", true},
    {"EditmoreData", 1134, "folder", true},
    {"EditFirstNames", 1141, "", true},
    {"EditLastNames", 1140, "", true},
    {"EditOccupations", 1142, "", true},
    {"EditReligions", 1143, "", true},
    {"EditNationalities", 1144, "", true},
    {"EditEducation", 1145, "", true},
    {"EditTitles", 1146, "", true},
    {"EditIslands", 1147, "", true},
    {"EditWitnessRoles", 1150, "", true},
    {"EditDeathCauses", 1160, "", true},
    {"EditEventTypes", 1199, "", true},
    {"EditMarriageTypes", 1099, "", true},
    {"OutputChart", 1400, "chart", true},
    {"OutputChartWizard", 1309, "", true},
    {"OutputList", 1300, "x-office-spreadsheet", true},
    {"OutputListWizard", 1309, "", true},
    {"OutputBook", 1500, "book", true},
    {"OutputBookWizard", 1309, "", true},
    {"OutputChartBookmarks", 31400, "bookmark-new", true},
    {"OutputListBookmarks", 31400, "bookmark-new", true},
    {"OutputBookBookmarks", 31400, "bookmark-new", true},
    // Map page
    {"MapStandard", 1250, "internet-web-browser", true},
    {"MapStandardPlusGrid", 1251, "internet-web-browser", true},
    {"MapOSM", 1256, "internet-web-browser", false},
    {"MapZoomFit", 3122, "view-fullscreen", true},
    {"MapZoomIn", 3120, "list-add", true},
    {"MapZoomOut", 3121, "list-remove", true},
    {"MapExportToFile", 1026, "document-save-as", true},
    // Medium page
    {"MediaSlidePrev", 3144, "media-skip-backward", true},
    {"MediaSlidePlay", 3135, "media-playback-start", true},
    {"MediaSlideNext", 3145, "media-skip-forward", true},
    {"MediaSlideFullscreen", 3123, "view-fullscreen", true},
    {"MediaSlideSetup", 3147, "", true},
    {"MediaPlay", 3130, "media-playback-start", true},
    {"MediaPause", 3131, "media-playback-pause", true},
    {"MediaStop", 3132, "media-playback-stop", true},
    {"MediaEditMedium", 3124, "accessories-text-editor", true},
    {"MediaMetadata", 3126, "dialog-information", true},
    {"MediatoMap", 1135, "internet-web-browser", true},
    {"MediaShowPersons", 3146, "family", true},
    // Layout page
    {"LayoutNavigation", 3169, "go-jump", true},
    {"LayoutAddBookmark", 1601, "bookmark-new", true},
    {"LayoutBookConvert", 3980, "book", true},
    {"LayoutBookChapters", 3981, "book", true},
    {"LayoutBorders", 3139, "frame", true},
    {"LayoutBordersShow", 3140, "", true},
    {"LayoutPageOrientation", 3143, "page-portrait", true},
    {"LayoutPageSize", 3142, "document-print-preview", true},
    {"LayoutPrint", 3141, "document-print", true},
    {"LayoutExportToWord", 3167, "x-office-document", true},
    {"LayoutExportToPDF", 3168, "x-office-document", true},
    {"LayoutExportToFile", 3160, "document-save-as", true},
    {"LayoutOptions", 5649, "preferences-system", true},
    {"LayoutManageMenu", 5690, "applications-graphics", true},
    {"LayoutSave", 3161, "document-save", true},
    {"LayoutManage", 3170, "", true},
    {"LayoutBordersMinimize", 3970, "", true},
    {"LayoutPageOrientationAuto", 3971, "", true},
    {"LayoutSortAndGroup", 5693, "x-office-spreadsheet", true},
    {"LayoutDistances", 5640, "frame", true},
    {"LayoutLines", 5630, "chart", true},
    {"LayoutFamFrames", 5655, "family", true},
    {"LayoutGenerationHeaders", 5653, "format-justify-left", true},
    {"LayoutSortHeaders", 32401, "format-justify-left", true},
    {"LayoutRename", 3171, "", true},
    {"LayoutDelete", 3632, "edit-delete", true},
    {"LayoutSetChartDefault", 3636, "", true},
    {"LayoutSetReportDefault", 3635, "", true},
    // Format page
    {"FrameSelectIndi", 5684, "person-male", true},
    {"FrameSelectIndi2", 5686, "person-female", true},
    {"FrameSelectFam", 5685, "family", true},
    {"FrameSelectHeader", 5681, "go-top", true},
    {"FrameSelectFooter", 5683, "go-bottom", true},
    {"FrameSelectBackground", 5680, "image-x-generic", true},
    {"FrameSelectSubheaders", 5682, "format-justify-fill", true},
    {"FrameSelectTOCentry", 5687, "format-indent-more", true},
    {"FrameSelectUserDefined", 5688, "frame", true},
    {"FrameSelectNone", 3002, "edit-clear", true},
    {"FrameSelectEvent", 5401, "x-office-calendar", true},
    {"FrameSelectSource", 5151, "x-office-document", true},
    {"FrameSelectLocation", 5101, "go-home", true},
    {"FrameSelectTask", 5351, "task-open", true},
    {"FrameSelectSubheader1", 5682, "", true},
    {"FrameSelectSubheader2", 5682, "", true},
    {"FrameSelectSubheader3", 5682, "", true},
    {"FrameSelectSubheader4", 5682, "", true},
    {"FrameContents", 5620, "frame", true},
    {"FormatContentsIndi1Standard", 3820, "", true},
    {"FormatContentsIndi1StandardPlusOccupation", 3821, "", true},
    {"FormatContentsIndi1StandardPlusPhoto", 3822, "", true},
    {"FormatContentsIndi1Extended", 3823, "", true},
    {"FormatContentsIndi1Complete", 3824, "", true},
    {"FormatContentsIndi1Edit", 3605, "", true},
    {"FormatContentsIndi2Standard", 3820, "", true},
    {"FormatContentsIndi2StandardPlusOccupation", 3821, "", true},
    {"FormatContentsIndi2StandardPlusPhoto", 3822, "", true},
    {"FormatContentsIndi2Extended", 3823, "", true},
    {"FormatContentsIndi2Complete", 3824, "", true},
    {"FormatContentsIndi2Edit", 3605, "", true},
    {"FormatContentsFamNone", 3830, "", true},
    {"FormatContentsFamStandard", 3831, "", true},
    {"FormatContentsFamStandardPlusPhoto", 3832, "", true},
    {"FormatContentsFamExtended", 3833, "", true},
    {"FormatContentsFamComplete", 3834, "", true},
    {"FormatContentsFamEdit", 3605, "", true},
    {"FormatContentsHeaderNone", 3800, "", true},
    {"FormatContentsHeaderStandard", 3801, "", true},
    {"FormatContentsHeaderUserTitle", 3802, "", true},
    {"FormatContentsHeaderSubm", 3803, "", true},
    {"FormatContentsHeaderComplete", 3804, "", true},
    {"FormatContentsHeaderEdit", 3605, "", true},
    {"FormatContentsFooterNone", 3810, "", true},
    {"FormatContentsFooterStandard", 3811, "", true},
    {"FormatContentsFooterUserTitle", 3812, "", true},
    {"FormatContentsFooterExtended", 3813, "", true},
    {"FormatContentsFooterEdit", 3605, "", true},
    {"FormatContentsSubheaderNone", 3840, "", true},
    {"FormatContentsSubheaderStandard", 3841, "", true},
    {"FormatContentsSubheaderGenerationname", 3842, "", true},
    {"FormatContentsSubheaderEdit", 3605, "", true},
    {"FormatContentsSubheader2Edit", 3605, "", true},
    {"FormatContentsSubheader3Edit", 3605, "", true},
    {"FormatContentsSubheader4Edit", 3605, "", true},
    {"FormatContentsBackgroundNone", 3850, "", true},
    {"FormatContentsBackgroundEdit", 3605, "", true},
    {"FormatContentsEventEdit", 3605, "", true},
    {"FormatContentsSourceEdit", 3605, "", true},
    {"FormatContentsLocationEdit", 3605, "", true},
    {"FormatContentsTaskEdit", 3605, "", true},
    {"FormatContentsTOCentryEdit", 3605, "", true},
    {"FormatContentsUserDefinedEdit", 3605, "", true},
    {"FormatContentsEdit", 3605, "", true},
    {"FormatFontBold", 5611, "format-text-bold", true},
    {"FormatFontItalic", 5612, "format-text-italic", true},
    {"FormatFontUnderline", 5613, "format-text-underline", true},
    {"FormatFontSubscript", 5617, "", true},
    {"FormatFontSuperscript", 5618, "", true},
    {"FormatFontCase", 5614, "", true},
    {"FormatFontColor", 31300, "font-color", true},
    {"FormatParagraphAlignLeft", 1950, "format-justify-left", true},
    {"FormatParagraphAlignCenter", 1951, "format-justify-center", true},
    {"FormatParagraphAlignRight", 1952, "format-justify-right", true},
    {"FormatParagraph", 1956, "", true},
    {"FormatConditional", 5570, "preferences-desktop-theme", true},
    {"BoxDesign", 3678, "applications-graphics", true},
    {"BoxBorder", 3680, "", true},
    {"BoxShadow", 3690, "", true},
    {"BoxTransparent", 3677, "", true},
};

// Actions that carry an on or off state. A click toggles such an action before its handler runs,
// so handlers call EnableMenus where the state has to follow the window instead. Checkable actions
// made outside the kActions table, such as LayoutPagePortrait, set this themselves.
const char *const kCheckable[] = {"LayoutNavigation", "LayoutBordersShow", "FormatFontBold", "FormatFontItalic",
                                  "FormatFontUnderline", "FormatFontSubscript", "FormatFontSuperscript",
                                  "FormatParagraphAlignLeft", "FormatParagraphAlignCenter",
                                  "FormatParagraphAlignRight", "MediaSlidePlay", "MediaShowPersons",
                                  "FrameSelectIndi", "FrameSelectIndi2", "FrameSelectFam", "FrameSelectHeader",
                                  "FrameSelectFooter", "FrameSelectBackground", "FrameSelectSubheaders",
                                  "FrameSelectTOCentry", "FrameSelectUserDefined", "BoxTransparent",
                                  "FrameSelectEvent", "FrameSelectSource", "FrameSelectLocation", "FrameSelectTask",
                                  "FrameSelectSubheader1", "FrameSelectSubheader2", "FrameSelectSubheader3",
                                  "FrameSelectSubheader4",
                                  "LayoutBordersMinimize", "LayoutPageOrientationAuto", "LayoutFamFrames", "LayoutGenerationHeaders",
                                  "LayoutSortHeaders", "LayoutSetChartDefault", "LayoutSetReportDefault"};

// Looks for an SVG first and falls back to PNG files, one for each size. The result may be an
// empty icon, which Qt accepts for an action and shows as no picture.
QIcon loadIcon(const QString &name)
{
    QIcon icon;
    // Returning here keeps the log quiet: a row without a picture would otherwise produce two
    // warnings, one for each PNG size.
    if (name.isEmpty()) return icon;
    // The program's own pictures are SVG, rendered once at both list sizes.
    const QString svg = QStringLiteral(":/icons/svg/%1.svg").arg(name);
    if (QFile::exists(svg)) {
        QSvgRenderer renderer(svg);
        for (int size : {16, 32}) {
            QPixmap pm(size, size);
            // A new pixmap has undefined contents, so without this the parts the drawing leaves
            // open would show garbage.
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            // Without a target rectangle the renderer scales the drawing to the whole pixmap, so
            // the same SVG fills 16 and 32 pixels.
            renderer.render(&p);
            p.end();
            icon.addPixmap(pm);
        }
        return icon;
    }
    for (int size : {16, 32}) {
        const QString path = QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name);
        // The sizes are checked separately. If only the 32 pixel file exists, the icon still works
        // and Qt scales it down, and the log names the missing 16 pixel file.
        if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
        else qWarning().noquote() << "Zolt!: icon missing, skipped:" << path;
    }
    return icon;
}

} // namespace


// A box gallery picture painted from its preset: shadow, fill or gradient,
// border; a frame picture is shown by a double border in the border colour.
QIcon BoxPresetIcon(const TFrameStylePreset &p)
{
    // The box below covers x 6 to 40 and y 10 to 36 of these 48 pixels. The free space, 8 pixels
    // to the right and 12 at the bottom, is where a shadow can show.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF box(6, 10, 34, 26);
    // The shadow is painted first, so that the box covers it and only the shifted edge stays
    // visible.
    if (p.shadowcolor != clNone) {
        QColor sc = zolt::ToQColor(p.shadowcolor);
        // shadowalpha counts as transparency, the reverse of Qt's alpha: 0 gives a solid shadow,
        // and 0.75 gives an alpha of 0.25.
        sc.setAlphaF(1.0 - p.shadowalpha);
        // The offset is doubled to be visible at this size. An offset of 2 moves the right edge
        // from 40 to 44; from an offset of 4 on it reaches the edge of the picture and is cut off.
        g.fillRect(box.translated(p.shadowx * 2, p.shadowy * 2), sc);
    }
    if (p.gradient != clNone) {
        // The angle is given in degrees, while cos and sin need radians.
        const double a = p.gradientangle * M_PI / 180.0;
        const QPointF c = box.center();
        // Half the way across the box in the direction of the angle. The minus sign is there
        // because y grows downwards in Qt. At 0 degrees d is (17, 0), so the gradient runs from
        // the left edge to the right; at 90 degrees it is (0, -13), so it runs from bottom to top.
        const QPointF d(std::cos(a) * box.width() / 2, -std::sin(a) * box.height() / 2);
        QLinearGradient grad(c - d, c + d);
        // The fill colour is the start of the gradient and the gradient colour its end. With
        // clNone as gradient, the fill colour covers the whole box instead.
        grad.setColorAt(0, zolt::ToQColor(p.fill));
        grad.setColorAt(1, zolt::ToQColor(p.gradient));
        g.fillRect(box, grad);
    } else {
        g.fillRect(box, zolt::ToQColor(p.fill));
    }
    if (p.border != clNone) {
        // At least one pixel wide, so that a thin border of 0.25, for example, is still seen in
        // the small picture.
        g.setPen(QPen(zolt::ToQColor(p.border), qMax(1.0f, p.borderwidth)));
        g.drawRect(box);
        // The second line lies 3 pixels further in on each side, from (9, 13) to (37, 33). Being
        // inside this branch, it needs a border colour: a preset with a frame picture but clNone
        // as border shows neither line.
        if (!p.colorizedpic.isEmpty()) g.drawRect(box.adjusted(3, 3, -3, -3));
    }
    return QIcon(pm);
}

void TMainForm::LoadIconImages()
{
    // Registers the compiled-in icon files. Qt needs this call when the resources are linked from
    // a static library, and then it must come before the first loadIcon, also for the icons that
    // AddAction loads. The macro must not be used inside a namespace.
    Q_INIT_RESOURCE(icons);
    // Images by the indices other windows name; a missing file is skipped with a log line.
    static const std::pair<int, const char *> indexed[] = {
        // media kinds: picture, sound, other, video, link
        {0, "image-x-generic"}, {1, "audio-x-generic"}, {2, "text-x-generic"}, {3, "video-x-generic"},
        {4, "text-html"},
        // father and mother buttons, go to partner and child
        {9, "person-male"}, {10, "person-female"}, {14, "family"}, {15, "go-down"},
        // add, delete, edit, one and several names
        {16, "list-add"}, {17, "list-remove"}, {20, "accessories-text-editor"}, {21, "x-office-address-book"},
        {22, "image-x-generic"},
        // sources, notes and media pages: with entries
        {43, "x-office-document"}, {49, "text-x-generic"}, {50, "emblem-photos"}, {51, "x-office-document"},
        // expression tree: value, closed and open group, picture, number
        {72, "text-x-generic"}, {73, "folder"}, {74, "folder-open"}, {77, "image-x-generic"},
        {78, "x-office-spreadsheet"},
        // portrait, landscape, frame
        {99, "page-portrait"}, {100, "page-landscape"}, {105, "frame"},
        // tasks: ignored by priority, done, open by priority
        {122, "task-ignored"}, {123, "task-ignored"}, {124, "task-ignored"}, {125, "task-done"},
        {126, "task-open"}, {127, "task-open"}, {128, "task-open"},
        // home person: nobody, man, woman, unknown sex
        {138, "person-unknown"}, {141, "person-male"}, {142, "person-female"}, {143, "person-unknown"},
        // delete a name, home person, points to the home person
        {233, "edit-delete"}, {234, "home-badge"}, {238, "go-next"}};
    // The indices have gaps, and several may share one picture, as 122 to 124 do. An index whose
    // picture is missing still gets an entry, with an empty icon.
    for (const auto &[index, name] : indexed) RibbonImages.insert(index, loadIcon(QLatin1String(name)));
}

// Creates one action, owned by the main window, and registers it under its name. The text id stays
// with the action as its "Tag" property, beside the caption made from it.
QAction *TMainForm::AddAction(const QString &name, int tag, const QString &icon, bool available)
{
    auto *a = new QAction(this);
    a->setObjectName(name);
    a->setProperty("Tag", tag);
    a->setText(GetText(tag));
    a->setIcon(loadIcon(icon));
    // From here on Action() finds it, which the connecting methods and BuildRibbon depend on.
    FActions.insert(name, a);
    if (!available) {
        // The action stays registered although it has no function, so menus, galleries and buttons
        // can hold it like the others.
        FNotYet.insert(name);
        connect(a, &QAction::triggered, this, &TMainForm::NotAvailable);
    }
    return a;
}

// Connects the file, help and settings commands, then the medium and map commands. It must run
// after the actions exist, since most of the connections here use the result of Action() directly.
void TMainForm::ConnectFileCommands()
{
    connect(Action(QStringLiteral("FileNew")), &QAction::triggered, this, &TMainForm::FileNewExecute);
    connect(Action(QStringLiteral("FileOpen")), &QAction::triggered, this, &TMainForm::FileOpenExecute);
    // The signal carries a checked flag. A lambda without parameters drops it, so it cannot end up
    // as an argument of FileSaveExecute.
    connect(Action(QStringLiteral("FileSave")), &QAction::triggered, this, [this] { FileSaveExecute(); });
    connect(Action(QStringLiteral("FileSaveAs")), &QAction::triggered, this, [this] { FileSaveAsExecute(); });
    connect(Action(QStringLiteral("FileMerge")), &QAction::triggered, this, &TMainForm::FileMergeExecute);
    connect(Action(QStringLiteral("FileExportGedcom")), &QAction::triggered, this, &TMainForm::FileExportGedcomExecute);
    connect(Action(QStringLiteral("FileExportToMail")), &QAction::triggered, this, &TMainForm::FileExportToMailExecute);
    connect(Action(QStringLiteral("FileExportToGo")), &QAction::triggered, this, &TMainForm::FileExportToGoExecute);
    connect(Action(QStringLiteral("FileStatus")), &QAction::triggered, this, &TMainForm::FileStatusExecute);
    connect(Action(QStringLiteral("HelpHelp")), &QAction::triggered, this, [this] {
        bool callHelp = true;
        AppHelp(3, 0, callHelp);
    });
    // SetupForm() is called at the click, not while connecting, so the connection keeps no pointer
    // to the form.
    connect(Action(QStringLiteral("FileSettings")), &QAction::triggered, this, [] { SetupForm()->ShowSetup(); });
    // The application menu and the Start page each have their own update action, because their
    // captions differ (text ids 1702 and 1710). Both lead to the same handler.
    for (const char *update : {"HelpUpdate", "HelpUpdate2"})
        connect(Action(QLatin1String(update)), &QAction::triggered, this, &TMainForm::HelpUpdateExecute);
    connect(Action(QStringLiteral("MediaSlideSetup")), &QAction::triggered, this,
            [] { SetupForm()->ShowSetupSlideshow(); });
    ConnectMediumCommands();
    ConnectMapCommands();
}

void TMainForm::NotAvailable()
{
    // Disabled anyway; a shortcut that slips through does nothing.
}

// Fills FActions from the table, then gives the actions their checkable state, handlers and
// shortcuts. The table loop has to come first, because the steps after it find their actions by
// name. BuildRibbon in turn needs this method to have run.
void TMainForm::CreateActions()
{
    for (const ActionDef &d : kActions) {
        // The web map is there when the program was built with it.
        const bool available = d.available || (qstrcmp(d.name, "MapOSM") == 0 && TMapForm::WebMapAvailable());
        // For MapOSM the availability depends on the build. ConnectMapCommands makes the same
        // test, so the action is connected either to the map type or to NotAvailable, not to both.
        AddAction(QLatin1String(d.name), d.tag, QLatin1String(d.icon), available);
    }
    for (const char *n : kCheckable)
        if (QAction *a = Action(QLatin1String(n))) a->setCheckable(true);
    CreateFormatActions();
    // Takes the same way as the window's close button, so closeEvent is asked in both cases and
    // can still refuse.
    connect(Action(QStringLiteral("FileExit")), &QAction::triggered, this, &QWidget::close);
    ConnectFileCommands();
    ConnectDuplicateCommands();
    // The names used from here on must stay in kActions, because the result of Action() is used
    // directly. Save, Open and New are Qt's standard keys, which follow the platform: Ctrl+S for
    // saving on Windows, for example, and Command+S on macOS.
    Action(QStringLiteral("FileSave"))->setShortcut(QKeySequence::Save);
    Action(QStringLiteral("FileOpen"))->setShortcut(QKeySequence::Open);
    Action(QStringLiteral("FileNew"))->setShortcut(QKeySequence::New);
    Action(QStringLiteral("HelpHelp"))->setShortcut(QKeySequence(Qt::Key_F1));
    // These keys work from every window of the program, the editors included; a
    // modal dialog still keeps them from the windows behind it.
    for (const char *n : {"FileSave", "FileOpen", "FileNew", "HelpHelp"})
        Action(QLatin1String(n))->setShortcutContext(Qt::ApplicationShortcut);
    // A shortcut works only when its action belongs to a widget, and this adds the actions to the
    // main window, whether or not a button shows them. Actions created after this call are not
    // included.
    addActions(Actions());
}

// Creates a group on a page and records it by name. Btn and Group find it by that name later, so a
// group has to be added before anything is put into it.
TQuorRibbonGroup *TMainForm::AddGroup(TQuorRibbonPage *page, const QString &name)
{
    TQuorRibbonGroup *g = page->AddGroup(name);
    FGroups.insert(name, g);
    return g;
}

// Puts the button of a registered action into a group that AddGroup has already made. An optional
// menu hangs on the button; split separates its face, which triggers the action, from the arrow,
// which opens the menu.
QToolButton *TMainForm::Btn(const QString &group, const QString &action, TRibbonButtonSize size, QMenu *menu,
                            bool split)
{
    QToolButton *b = FGroups.value(group)->AddButton(Action(action), size, menu, split);
    // Keyed by the action, not by the group: a second button for the same action would replace
    // this entry. ConnectOutputCommands finds the orientation button, and through it the menu to
    // fill, in this way.
    FButtons.insert(action, b);
    return b;
}

// Builds the application menu and the pages from actions that CreateActions has registered. It
// connects almost nothing itself: menus and buttons share the same action objects, so the
// handlers, captions and enabled states set elsewhere apply in each place. ConnectOutputCommands
// later fills menus that are left empty here.
void TMainForm::BuildRibbon()
{
    Ribbon1 = new TQuorRibbon(this);
    // Puts the ribbon where the menu bar would be; the main window takes ownership of it.
    setMenuWidget(Ribbon1);
    // The menu only refers to the actions and does not own them, so one action can appear in
    // several menus and on a button. The menu itself belongs to the main window.
    auto menuOf = [this](std::initializer_list<const char *> names) {
        auto *m = new QMenu(this);
        for (const char *n : names) m->addAction(Action(QLatin1String(n)));
        return m;
    };

    // Application menu and quick-access bar.
    QMenu *app = Ribbon1->ApplicationMenu();
    app->addAction(Action(QStringLiteral("FileNew")));
    app->addAction(Action(QStringLiteral("FileOpen")));
    app->addAction(Action(QStringLiteral("FileSave")));
    auto *saveAs = new QMenu(app);
    // A submenu is shown through its own menuAction. FileSaveAsMenu is therefore not added to the
    // menu; it only lends its caption and icon.
    saveAs->menuAction()->setText(Action(QStringLiteral("FileSaveAsMenu"))->text());
    saveAs->setProperty("Tag", 1004);
    saveAs->setIcon(Action(QStringLiteral("FileSaveAsMenu"))->icon());
    // One titled section each for the file, the output and the map. The last branch takes whatever
    // is neither 1023 nor 1024, so a further id needs a branch of its own, or its section would
    // get the map entry again.
    for (int tag : {1023, 1024, 1025}) {
        // addSection returns the separator that carries the title, so the text id can be attached
        // to it as well.
        QAction *header = saveAs->addSection(GetText(tag));
        header->setProperty("Tag", tag);
        if (tag == 1023) {
            saveAs->addAction(Action(QStringLiteral("FileSaveAs")));
            saveAs->addAction(Action(QStringLiteral("FileExportGedcom")));
        } else if (tag == 1024) {
            // The same actions as the Layout page's commands, which ConnectOutputCommands
            // connects; they work on the current output window.
            saveAs->addAction(Action(QStringLiteral("LayoutExportToWord")));
            saveAs->addAction(Action(QStringLiteral("LayoutExportToPDF")));
            saveAs->addAction(Action(QStringLiteral("LayoutExportToFile")));
        } else {
            saveAs->addAction(Action(QStringLiteral("MapExportToFile")));
        }
    }
    app->addMenu(saveAs);
    app->addAction(Action(QStringLiteral("FileMerge")));
    app->addAction(Action(QStringLiteral("LayoutPrint")));
    auto *send = new QMenu(app);
    send->setProperty("Tag", 1030);
    send->setTitle(GetText(1030));
    send->addAction(Action(QStringLiteral("FileExportToMail")));
    send->addAction(Action(QStringLiteral("FileExportToGo")));
    app->addMenu(send);
    app->addAction(Action(QStringLiteral("FileStatus")));
    app->addAction(Action(QStringLiteral("HelpUpdate")));
    app->addSeparator();
    app->addAction(Action(QStringLiteral("FileSettings")));
    app->addAction(Action(QStringLiteral("FileExit")));
    app->addSeparator();
    Ribbon1->AddQuickAccess(Action(QStringLiteral("FileSave")));

    // Start page.
    PageStart = Ribbon1->AddPage(QStringLiteral("RibbonPageStart"), GetText(1080));
    AddGroup(PageStart, QStringLiteral("RibbonGroupStartPeople"));
    Btn(QStringLiteral("RibbonGroupStartPeople"), QStringLiteral("EditNewIndi"), bsLarge);
    Btn(QStringLiteral("RibbonGroupStartPeople"), QStringLiteral("EditEditIndi"), bsLarge);
    Btn(QStringLiteral("RibbonGroupStartPeople"), QStringLiteral("EditDeleteIndi"), bsSmall);
    Btn(QStringLiteral("RibbonGroupStartPeople"), QStringLiteral("EditFindDuplicates"), bsSmall);
    Btn(QStringLiteral("RibbonGroupStartPeople"), QStringLiteral("EditMergeDuplicates"), bsSmall);
    AddGroup(PageStart, QStringLiteral("RibbonGroupStartData"));
    for (const char *n : {"EditLocations", "EditSources", "EditNotes", "EditMedia", "EditTasks", "EditMap"})
        Btn(QStringLiteral("RibbonGroupStartData"), QLatin1String(n), bsLarge);
    QMenu *more = menuOf({"EditFirstNames", "EditLastNames", "EditOccupations", "EditReligions", "EditNationalities",
                          "EditEducation", "EditTitles", "EditIslands", "EditWitnessRoles", "EditDeathCauses",
                          "EditEventTypes", "EditMarriageTypes"});
    // Hiding the action hides its entry in each menu that holds it. Of the twelve entries above,
    // eight are visible after this; the other four can be shown later with setVisible, without
    // rebuilding the menu.
    for (const char *n : {"EditWitnessRoles", "EditDeathCauses", "EditEventTypes", "EditMarriageTypes"})
        Action(QLatin1String(n))->setVisible(false);
    Btn(QStringLiteral("RibbonGroupStartData"), QStringLiteral("EditmoreData"), bsLarge, more);
    AddGroup(PageStart, QStringLiteral("RibbonGroupStartOutput"));
    // Each menu starts with its wizard entry. The bookmark entries are added next, and the
    // galleries follow when ConnectOutputCommands calls BuildOutputGalleries.
    QMenu *chartMenu = menuOf({"OutputChartWizard"}), *listMenu = menuOf({"OutputListWizard"}),
          *bookMenu = menuOf({"OutputBookWizard"});
    BuildBookmarkMenus(chartMenu, listMenu, bookMenu);
    // As a split button, its face triggers OutputChart, which ConnectOutputCommands connects to
    // the wizard, and its arrow opens chartMenu. The list and book buttons work alike.
    Btn(QStringLiteral("RibbonGroupStartOutput"), QStringLiteral("OutputChart"), bsLarge, chartMenu, true);
    Btn(QStringLiteral("RibbonGroupStartOutput"), QStringLiteral("OutputList"), bsLarge, listMenu, true);
    Btn(QStringLiteral("RibbonGroupStartOutput"), QStringLiteral("OutputBook"), bsLarge, bookMenu, true);
    AddGroup(PageStart, QStringLiteral("RibbonGroupStartHelp"));
    Btn(QStringLiteral("RibbonGroupStartHelp"), QStringLiteral("HelpUpdate2"), bsLarge);

    // Map page.
    PageMap = Ribbon1->AddPage(QStringLiteral("RibbonPageMap"), GetText(1094));
    // The tag of the page is the text id of its caption, here and on the other pages that are
    // given one.
    PageMap->SetTag(1094);
    AddGroup(PageMap, QStringLiteral("RibbonGroupMap1"));
    auto *mapGallery = new TQuorRibbonGallery;
    mapGallery->setObjectName(QStringLiteral("RibbonMapGallery"));
    mapGallery->SetShowCaptions(true);
    // Not needed, since the width set below has room for all three map types.
    mapGallery->SetShowScrollButtons(false);
    mapGallery->SetItemWidth(60);
    mapGallery->SetItemHeight(TQuorRibbonGroup::ContentHeight - 8);
    // Three items of 60 pixels and 8 to spare make 188. A fourth map type, or a wider item, needs
    // this changed as well.
    mapGallery->resize(3 * 60 + 8, TQuorRibbonGroup::ContentHeight - 4);
    // The order matches the numbers in ConnectMapCommands: 0 for standard, 1 with grid, 2 for the
    // web map. MapOSM is added even when the web map is not built in; its action then leads to
    // NotAvailable.
    for (const char *n : {"MapStandard", "MapStandardPlusGrid", "MapOSM"}) mapGallery->AddItem(Action(QLatin1String(n)));
    MapGallery = mapGallery;
    // Right-clicking a map type makes it the one new map windows start with.
    auto *mapMenu = new QMenu(this);
    QAction *setStandard = mapMenu->addAction(QStringLiteral("Set as Default View"));
    setStandard->setObjectName(QStringLiteral("MapSetStandard"));
    connect(setStandard, &QAction::triggered, this, &TMainForm::MapSetStandardExecute);
    mapGallery->SetContextMenu(mapMenu);
    Group(QStringLiteral("RibbonGroupMap1"))->AddControl(mapGallery);
    AddGroup(PageMap, QStringLiteral("RibbonGroupMap2"));
    for (const char *n : {"MapZoomFit", "MapZoomIn", "MapZoomOut"})
        Btn(QStringLiteral("RibbonGroupMap2"), QLatin1String(n), bsLarge);

    // Medium page.
    PageMedium = Ribbon1->AddPage(QStringLiteral("RibbonPageMedium"), GetText(1083));
    PageMedium->SetTag(1083);
    AddGroup(PageMedium, QStringLiteral("RibbonGroupMediumSlideshow"));
    for (const char *n : {"MediaSlidePrev", "MediaSlidePlay", "MediaSlideNext", "MediaSlideFullscreen"})
        Btn(QStringLiteral("RibbonGroupMediumSlideshow"), QLatin1String(n), bsLarge);
    // The slideshow settings have no button and no icon; they are opened from the group's
    // launcher.
    Group(QStringLiteral("RibbonGroupMediumSlideshow"))->SetLauncher(Action(QStringLiteral("MediaSlideSetup")));
    AddGroup(PageMedium, QStringLiteral("RibbonGroupMediumPlay"));
    for (const char *n : {"MediaPlay", "MediaPause", "MediaStop"})
        Btn(QStringLiteral("RibbonGroupMediumPlay"), QLatin1String(n), bsLarge);
    AddGroup(PageMedium, QStringLiteral("RibbonGroupMediumEdit"));
    for (const char *n : {"MediaEditMedium", "MediaMetadata", "MediatoMap"})
        Btn(QStringLiteral("RibbonGroupMediumEdit"), QLatin1String(n), bsLarge);
    Btn(QStringLiteral("RibbonGroupMediumEdit"), QStringLiteral("MediaShowPersons"), bsSmall);

    // Layout page.
    PageLayout = Ribbon1->AddPage(QStringLiteral("RibbonPageLayout"), GetText(1081));
    PageLayout->SetTag(1081);
    AddGroup(PageLayout, QStringLiteral("RibbonGroupLayout1"));
    Btn(QStringLiteral("RibbonGroupLayout1"), QStringLiteral("LayoutNavigation"), bsLarge);
    Btn(QStringLiteral("RibbonGroupLayout1"), QStringLiteral("LayoutAddBookmark"), bsLarge);
    AddGroup(PageLayout, QStringLiteral("RibbonGroupLayoutPage"));
    Btn(QStringLiteral("RibbonGroupLayoutPage"), QStringLiteral("LayoutBorders"), bsLarge,
        menuOf({"LayoutBordersShow"}));
    // The menu is empty on purpose. ConnectOutputCommands adds portrait and landscape to it and
    // finds it through FButtons, so it must run after this method, or the two entries would be
    // missing.
    Btn(QStringLiteral("RibbonGroupLayoutPage"), QStringLiteral("LayoutPageOrientation"), bsLarge, new QMenu(this));
    Btn(QStringLiteral("RibbonGroupLayoutPage"), QStringLiteral("LayoutPageSize"), bsLarge, new QMenu(this));
    // Gets no buttons in this method. Adding it now settles its place between the page group and
    // the layout group.
    AddGroup(PageLayout, QStringLiteral("RibbonGroupLayoutOptions"));
    AddGroup(PageLayout, QStringLiteral("RibbonGroupLayoutLayout"));
    auto *layoutGallery = new TQuorRibbonGallery;
    layoutGallery->setObjectName(QStringLiteral("RibbonLayoutGallery"));
    layoutGallery->SetShowCaptions(true);
    layoutGallery->SetItemWidth(64);
    // Wide enough for three items: 3 * 64 + 8 = 200. The gallery is still empty here and is kept
    // in LayoutGallery so that items can be added later.
    layoutGallery->resize(200, TQuorRibbonGroup::ContentHeight - 4);
    LayoutGallery = layoutGallery;
    Group(QStringLiteral("RibbonGroupLayoutLayout"))->AddControl(layoutGallery);
    Btn(QStringLiteral("RibbonGroupLayoutLayout"), QStringLiteral("LayoutManageMenu"), bsLarge,
        menuOf({"LayoutSave", "LayoutManage"}));
    AddGroup(PageLayout, QStringLiteral("RibbonGroupLayoutSelectFrame"));

    // Format page.
    PageFormat = Ribbon1->AddPage(QStringLiteral("RibbonPageFormat"), GetText(1082));
    AddGroup(PageFormat, QStringLiteral("RibbonGroupFormatContents"));
    for (const char *n : {"FrameSelectIndi", "FrameSelectIndi2", "FrameSelectFam"})
        Btn(QStringLiteral("RibbonGroupFormatContents"), QLatin1String(n), bsSmall);
    // Called between the contents group and the exit group, so that the groups it adds come before
    // the exit button, which stays last on the page.
    BuildFormatGroups();
    AddGroup(PageFormat, QStringLiteral("RibbonGroupFormatExit"));
    Btn(QStringLiteral("RibbonGroupFormatExit"), QStringLiteral("FrameSelectNone"), bsLarge);

    // Tools page: never shown.
    PageTools = Ribbon1->AddPage(QStringLiteral("RibbonPageTools"), GetText(1259));
    PageTools->SetTag(1259);
    AddGroup(PageTools, QStringLiteral("RibbonGroupTools1"));

    // Done last, so that the ribbon opens on the Start page whatever adding the other pages did to
    // the active one.
    Ribbon1->SetActivePage(PageStart);
}
