// The main window's Layout page: the layout gallery with its context menu, the options
// bar with the book's chapters, the paper sizes of the printer, and the commands that
// act on the current output window as a whole.
#include "controls/LanguageTexts.h"
#include "model/ShellServices.h"
#include "controls/Printers.h"
#include "controls/QuorRibbonGallery.h"
#include "controls/SetupConfirm.h"
#include "designer/Graph.h"
#include "designer/LayoutGallery.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "shell/MainForm.h"
#include "shell/RibbonResize.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace
{
// These ids go through GetText. The rename text is filled with two arguments, the old name and
// then the new one; the other two texts take a single name.
constexpr int txtRenameFailed = 32402;
constexpr int txtDeleteFailed = 32403;
constexpr int txtBadLayoutName = 32404;
// Stored in LayoutGallerySection after a change to the layouts or their defaults. It equals no
// section name, so the next EnableLayoutBars with a non-empty section finds a difference and
// rebuilds the gallery.
const QString kRefreshNeeded = QStringLiteral("-refresh needed-");

// Gives null for a null view as well as for a window of another kind, so callers need only the one
// test.
TGraphForm *graphForm(TOutputWindowView *v) { return dynamic_cast<TGraphForm *>(v); }

QString seconds(const QElapsedTimer &t) { return QString::number(double(t.elapsed()) / 1000.0) + u's'; }

// A negative numpages is no usable count, so preparedpages serves in its place. The result may be
// 0, which the chapter menu shows as "...".
int sectionPages(const TGraphOutput &s) { return s.numpages >= 0 ? s.numpages : s.preparedpages; }

// Picture 0 of the gallery: a page without a preview of its own.
QImage noPreviewPicture()
{
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before anything is drawn on
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x88, 0x88, 0x88));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 4.5, 29, 39));
    p.setPen(QColor(0xBB, 0xBB, 0xBB));
    // Text lines run from y = 12 to 36 in steps of 6. Those at 12, 24 and 36 divide by 12 and
    // reach x = 34; those at 18 and 30 stop at 28, like the ends of paragraphs.
    for (int y = 12; y <= 36; y += 6) p.drawLine(14, y, y % 12 ? 28 : 34, y);
    return img;
}

// Picture 1: the tick on the default template.
QImage tickPicture()
{
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4E, 0x9A, 0x06));
    p.drawEllipse(QRectF(2, 2, 44, 44));
    QPainterPath tick;
    tick.moveTo(12, 25);
    tick.lineTo(20, 34);
    tick.lineTo(36, 14);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return img;
}

// A context menu of the layout gallery opens only over one of its entries.
class GalleryMenuGuard : public QObject
{
public:
    using QObject::QObject;
    // Returning true stops the event before the gallery sees it. That happens only for a context
    // menu request where ItemAt finds no entry; other events pass through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu) return false;
        // The cast is unchecked, so this filter may be installed only on a TQuorRibbonGallery.
        auto *gallery = static_cast<TQuorRibbonGallery *>(watched);
        return gallery->ItemAt(static_cast<QContextMenuEvent *>(event)->pos()) < 0;
    }
};

// A name a layout file may take: no folder parts, not marked as built in.
bool validLayoutName(const QString &name)
{
    // The star is refused because RebuildLayoutGallery reads a leading one as the mark of a
    // built-in layout. "Wide" passes, while "*Wide", ".." and the empty name fail.
    if (name.isEmpty() || name == u"." || name == u".." || name.startsWith(u'*')) return false;
    // Separators of either style are refused on every platform, so "a/b" and "a\b" both fail, as
    // does a name with a tab or line break in it.
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) return false;
    return true;
}
} // namespace

// Meant to run once, after the actions, their buttons and the gallery exist: each call would add
// another set of connections, and a second click handler would then run with the first.
void TMainForm::ConnectLayoutCommands()
{
    // Connects a command to a method of the output window. The window is looked up at the click,
    // not here, so the command follows whichever window is current; without a graph form the click
    // does nothing but the optional refresh.
    auto forward = [this](const char *action, void (TGraphForm::*handler)(), bool refresh) {
        QAction *a = Action(QLatin1String(action));
        if (!a) return;
        connect(a, &QAction::triggered, this, [this, handler, refresh] {
            if (TGraphForm *g = graphForm(CurrentGraph())) (g->*handler)();
            if (refresh) EnableMenus(false);
        });
    };
    forward("LayoutFamFrames", &TGraphForm::EditCreateFamilyFramesExecute, true);
    forward("LayoutGenerationHeaders", &TGraphForm::EditGenerationHeadersExecute, true);
    forward("LayoutSortHeaders", &TGraphForm::EditSortHeadersExecute, true);
    forward("LayoutBordersMinimize", &TGraphForm::PreviewBordersMinimize, false);
    connect(Action(QStringLiteral("LayoutPageOrientationAuto")), &QAction::triggered, this,
            &TMainForm::LayoutPageOrientationAutoExecute);

    // The drop-down buttons only open their menus.
    for (const char *n : {"LayoutBorders", "LayoutPageSize"}) {
        // The lambda needs its own copy of the name, since it runs long after the loop has ended.
        const QString name = QLatin1String(n);
        connect(Action(name), &QAction::triggered, this, [this, name] {
            // The button is looked up by name at each click, so no pointer to a button that has
            // since been removed is kept.
            if (QToolButton *b = FButtons.value(name)) b->showMenu();
        });
    }
    if (QToolButton *b = FButtons.value(QStringLiteral("LayoutBorders")); b && b->menu())
        b->menu()->addAction(Action(QStringLiteral("LayoutBordersMinimize")));
    if (QToolButton *b = FButtons.value(QStringLiteral("LayoutPageOrientation")); b && b->menu())
        b->menu()->addAction(Action(QStringLiteral("LayoutPageOrientationAuto")));

    // The gallery: 56 x 56 pictures without captions, the default ticked.
    if (LayoutGallery) {
        LayoutGallery->SetShowCaptions(false);
        LayoutGallery->SetItemWidth(56);
        LayoutGallery->SetItemHeight(56);
        // Index 1 is the tick, which RebuildLayoutGallery keeps as the second picture of
        // LayoutImages. The order of those first two pictures must not change.
        LayoutGallery->SetImageIndexChecked(1);
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("LayoutContextMenu"));
        menu->addSeparator();
        menu->addAction(Action(QStringLiteral("LayoutRename")));
        menu->addAction(Action(QStringLiteral("LayoutDelete")));
        menu->addSeparator();
        menu->addAction(Action(QStringLiteral("LayoutSetChartDefault")));
        menu->addAction(Action(QStringLiteral("LayoutSetReportDefault")));
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // The index is saved before the menu's states are set and stays in LayoutPopupItem,
            // where the rename, delete and default commands find their entry once the menu has
            // closed.
            LayoutPopupItem = LayoutGallery->PopupMenuItemIndex();
            LayoutContextMenuPopup();
        });
        LayoutGallery->SetContextMenu(menu);
        // The gallery is the filter's parent, so both are destroyed together.
        LayoutGallery->installEventFilter(new GalleryMenuGuard(LayoutGallery));
    }
    connect(Action(QStringLiteral("LayoutRename")), &QAction::triggered, this, &TMainForm::LayoutRenameExecute);
    connect(Action(QStringLiteral("LayoutDelete")), &QAction::triggered, this, &TMainForm::LayoutDeleteExecute);
    connect(Action(QStringLiteral("LayoutSetChartDefault")), &QAction::triggered, this,
            &TMainForm::LayoutSetChartDefaultExecute);
    connect(Action(QStringLiteral("LayoutSetReportDefault")), &QAction::triggered, this,
            &TMainForm::LayoutSetReportDefaultExecute);
    // The options bar holds only what the output in view offers.
    if (TQuorRibbonGroup *options = Group(QStringLiteral("RibbonGroupLayoutOptions"))) options->hide();
}

// ------------------------------------------------------------------ the Layout page in EnableMenus

void TMainForm::EnableLayoutBars(const TMenuStates &s, const QSet<QString> &visibilityChanged, bool needfullrebuild)
{
    // Paper sizes: asked of the driver only when the printer changed.
    if (Printers().DeviceName() != LastPrinterDevice) RebuildPaperSizes();

    // The two button groups are rebuilt separately: a change in a FrameSelect command does not
    // touch the options bar, and the other way round.
    bool rebuildOptions = needfullrebuild, rebuildFrames = needfullrebuild;
    for (const QString &n : visibilityChanged) {
        if (n.startsWith(QLatin1String("FrameSelect"))) rebuildFrames = true;
        else if (n == u"LayoutBookConvert" || n == u"LayoutBookChapters" || n == u"LayoutSortAndGroup" ||
                 n == u"LayoutDistances" || n == u"LayoutLines" || n == u"LayoutOptions" ||
                 n == u"LayoutFamFrames" || n == u"LayoutGenerationHeaders" || n == u"LayoutSortHeaders")
            rebuildOptions = true;
    }
    // An output without a layout section leaves the gallery as it stands. Otherwise it is rebuilt
    // when the section differs from the one last listed, or on a full rebuild.
    const bool rebuildGallery =
        !s.layoutSection.isEmpty() && (needfullrebuild || s.layoutSection != LayoutGallerySection);
    if (rebuildOptions || rebuildFrames || rebuildGallery) {
        QElapsedTimer t;
        t.start();
        // Painting is held back until all the parts are in place, so the half-built bars don't
        // flicker. It must be switched on again below on every path.
        setUpdatesEnabled(false);
        if (rebuildOptions) RebuildLayoutOptionPanel();
        if (rebuildFrames) RebuildFrameSelectPanel();
        if (rebuildGallery) RebuildLayoutGallery(s.layoutSection);
        // This comes after the rebuilds because they change the groups and the widths that the
        // page is fitted with.
        if (FResize && PageLayout) FResize->AdjustPage(PageLayout, Ribbon1->width());
        if (Ribbon1 && PageLayout && Ribbon1->HasTab(PageLayout)) Ribbon1->SetActivePage(PageLayout);
        setUpdatesEnabled(true);
        ListBox1.append(QStringLiteral("Rebuild total ") + seconds(t));
        // No real width is -1, so a comparison with the current width will find a change.
        LastClientWidth = -1;
    }
    // Runs on every call, not only after a rebuild, because the selected layout can change while
    // the list stays the same. An empty name selects nothing.
    if (LayoutGallery) LayoutGallery->SetItemIndex(s.layoutSelect.isEmpty() ? -1 : LayoutGallery->IndexOf(s.layoutSelect));
}

void TMainForm::RebuildPaperSizes()
{
    QToolButton *button = FButtons.value(QStringLiteral("LayoutPageSize"));
    QMenu *menu = button ? button->menu() : nullptr;
    // The entries belong to their radio group. A rebuild may run inside an entry's own
    // handler: they go once it has returned.
    if (!PageSizeActions.isEmpty()) {
        // The old entries live on until the event loop deletes them, so they are taken out of the
        // menu now; otherwise they could stand beside the new ones.
        for (QAction *a : PageSizeActions)
            if (menu) menu->removeAction(a);
        // All entries share one group and are its children, so deleting the group deletes them
        // too.
        PageSizeActions.first()->actionGroup()->deleteLater();
    }
    PageSizeActions.clear();
    TPrinterService &printer = Printers();
    auto *group = new QActionGroup(this);
    // Without printer settings there is no current paper, and -1 is meant to match no entry, so
    // none is ticked.
    const int current = printer.HasSettings() ? printer.PaperNumber() : -1;
    for (const TPaperEntry &paper : printer.Papers()) {
        // An action created with a group as its parent joins that group by itself. The group is
        // exclusive by default, which gives the entries their radio behaviour.
        auto *a = new QAction(paper.name, group);
        a->setProperty("Tag", paper.number);
        a->setCheckable(true);
        a->setChecked(paper.number == current);
        const int code = paper.number;
        connect(a, &QAction::triggered, this, [this, code] { LayoutPageSizeA4Execute(code); });
        if (menu) menu->addAction(a);
        PageSizeActions.append(a);
    }
    // Remembered so that EnableLayoutBars does not ask the driver again until another printer is
    // chosen.
    LastPrinterDevice = printer.DeviceName();
}

// Serves every entry of the paper menu, not one size: the entry passes its own paper number.
void TMainForm::LayoutPageSizeA4Execute(int paperCode)
{
    TPrinterService &printer = Printers();
    if (CurrentGraph() && printer.HasSettings()) {
        printer.SetPaperNumber(paperCode);
        // A new paper also resets the orientation. Both settings are made before ApplyChanges, so
        // the output is updated once for the pair.
        printer.SetOrientation(1);
        CurrentGraph()->ApplyChanges();
    }
    EnableMenus(false);
}

// ------------------------------------------------------------------ the options bar

void TMainForm::RebuildLayoutOptionPanel()
{
    TQuorRibbonGroup *group = Group(QStringLiteral("RibbonGroupLayoutOptions"));
    if (!group) return;
    // Paired with the restore at the end. Override cursors stack, so a return added in between
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer t;
    t.start();
    // A chapter entry's jump may rebuild this bar from its own handler: the entries and
    // buttons go once it has returned.
    for (QAction *a : ChapterActions) a->deleteLater();
    ChapterActions.clear();
    for (QToolButton *b : group->Buttons()) {
        // FButtons is keyed by the action's name. The entry goes before the button does, so that
        // later lookups cannot return a removed button.
        FButtons.remove(b->defaultAction() ? b->defaultAction()->objectName() : QString());
        group->RemoveButton(b);
    }
    // Tests the action's own visibility, which decides whether it gets a button. A command that
    // does not exist counts as hidden.
    auto visible = [this](const char *n) {
        QAction *a = Action(QLatin1String(n));
        return a && a->isVisible();
    };
    const QString name = group->objectName();
    if (visible("LayoutBookConvert")) Btn(name, QStringLiteral("LayoutBookConvert"), bsLarge);
    if (visible("LayoutBookChapters")) {
        // The sections and their pages are listed when the menu opens, so they follow
        // the book's pagination and the composer's changes.
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("LayoutBookChaptersMenu"));
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { RebuildChapterMenu(menu); });
        QToolButton *b = Btn(name, QStringLiteral("LayoutBookChapters"), bsLarge, menu, true);
        // The button becomes the owner, so the menu goes with it at the next rebuild. The window
        // flags are passed along because setParent with a parent alone would reset them and the
        // menu would no longer be a popup.
        menu->setParent(b, menu->windowFlags());
    }
    for (const char *n : {"LayoutSortAndGroup", "LayoutDistances", "LayoutLines", "LayoutOptions"})
        if (visible(n)) Btn(name, QLatin1String(n), bsLarge);
    // The template's own switches of this output, small beside the dialogs.
    for (const char *n : {"LayoutGenerationHeaders", "LayoutFamFrames", "LayoutSortHeaders"})
        if (visible(n)) Btn(name, QLatin1String(n), bsSmall);
    group->setVisible(!group->IsEmpty());
    if (FResize) {
        // Measured only after the buttons are in place and the group is shown or hidden, since
        // both affect the result.
        FResize->SetGroupWidths(group);
        // A hidden group takes no room on the page.
        if (group->isHidden())
            for (TRibbonGroupVariant v : {rgvLarge, rgvMedium, rgvSmall}) FResize->SetGroupWidth(group, v, 0);
    }
    QApplication::restoreOverrideCursor();
    ListBox1.append(QStringLiteral("RebuildLayoutOptionPanel ") + seconds(t));
}

void TMainForm::RebuildChapterMenu(QMenu *menu)
{
    // Clearing deletes only the actions the menu itself owns, such as the section title. The
    // chapter entries belong to the main window and are deleted separately below.
    menu->clear();
    for (QAction *a : ChapterActions) a->deleteLater();
    ChapterActions.clear();
    TGraphForm *g = graphForm(CurrentGraph());
    // While the window is in setup, or shows something other than a book, no chapters are listed
    // and the menu holds just the composer entry.
    auto *book = g && !g->setup ? dynamic_cast<TGraphBookBase *>(g->GraphOutput) : nullptr;
    if (book) {
        // The page counts read below depend on the pages, so these are prepared first.
        g->PrepareAllPages();
        // The first page of the section at hand, or -1 once a section without pages has made the
        // numbering unknown. Sections of 1, 4, 0 and 2 pages give page 1, pages 2- 5, "..." and
        // "...": the last has a count, but its start can't be told.
        int p = 1;
        for (int i = 0; i < book->SectionCount(); ++i) {
            TGraphOutput *section = book->Section(i);
            const int pages = sectionPages(*section);
            QString second;
            if (pages == 1 && p > 0) {
                second = GetText(5635) + u' ' + QString::number(p);
            } else if (pages == 0 || p < 1) {
                second = QStringLiteral("...");
                p = -1;
            } else {
                second = GetText(5636) + u' ' + QString::number(p) + QStringLiteral("- ") +
                         QString::number(p + pages - 1);
            }
            // Moves to the next section's first page; -1 is kept, so every later section shows
            // "..." too.
            if (p != -1) p += pages;
            // The page line shows in the menu's second column.
            auto *a = new QAction(StripCallNameMarks(section->caption(1)) + u' ' + u'\t' + second, this);
            a->setObjectName(QStringLiteral("LayoutBookJumpToSection"));
            a->setProperty("Tag", i);
            a->setProperty("SecondLine", second);
            // Relies on the order of the graph types: whatever lies between gtPreview and
            // gtAncestorsFan, both included, gets the chart icon.
            const bool chart = section->graphtype >= gtPreview && section->graphtype <= gtAncestorsFan;
            a->setIcon(Action(chart ? QStringLiteral("OutputChart") : QStringLiteral("OutputList"))->icon());
            connect(a, &QAction::triggered, this, [this, i] { LayoutBookJumpToSectionExecute(i); });
            menu->addAction(a);
            ChapterActions.append(a);
        }
    }
    menu->addSection(GetText(1953));
    QAction *chapters = Action(QStringLiteral("LayoutBookChapters"));
    // A separate entry that copies the command's icon, text and enabled state as they are when the
    // menu opens, and passes its click on to the command. Like the chapters, it is kept in
    // ChapterActions and replaced at each opening.
    auto *composer = new QAction(chapters->icon(), chapters->text(), this);
    composer->setEnabled(chapters->isEnabled());
    connect(composer, &QAction::triggered, chapters, &QAction::trigger);
    menu->addAction(composer);
    ChapterActions.append(composer);
}

void TMainForm::LayoutBookJumpToSectionExecute(int section)
{
    // The number is the section's index in the book, from 0, as it stood when the chapter menu was
    // filled.
    if (TGraphForm *g = graphForm(CurrentGraph())) g->JumpToSection(section);
    EnableMenus(false);
}

// ------------------------------------------------------------------ the gallery

void TMainForm::RebuildLayoutGallery(const QString &section)
{
    // The window whose state the ribbon shows.
    TOutputWindowView *view = LastActiveGraphForm;
    if (!view || !LayoutGallery) return;
    const TOutputMenuState state = view->MenuState();
    // Both early returns leave LayoutGallerySection unchanged, so a later EnableLayoutBars tries
    // again.
    if (!state.hasOutput) return;
    QElapsedTimer t;
    t.start();
    // Makes sure pictures 0 and 1 are there before the list is built, because the entries refer to
    // pictures by their index in this same list.
    if (LayoutImages.size() < 2) LayoutImages = {noPreviewPicture(), tickPicture()};
    TLayoutList list;
    BuildListOfLayouts(section, list, 0, QStringLiteral("48x48"), LayoutImages);
    LayoutGallerySection = section;
    // Charts and reports have separate defaults. One that was never set counts as "Standard", here
    // as in LayoutContextMenuPopup.
    QString def = section == u"ZoltReportLayout" ? DefaultReportLayout : DefaultChartLayout;
    if (def.isEmpty()) def = QStringLiteral("Standard");

    // An entry's load may rebuild the gallery from its own handler.
    LayoutGallery->SetItems({});
    // The gallery has been emptied first, so it no longer refers to these actions when they are
    // deleted.
    for (QAction *a : LayoutActions) a->deleteLater();
    LayoutActions.clear();
    QList<QIcon> icons;
    for (const QImage &img : LayoutImages) icons.append(QIcon(QPixmap::fromImage(img)));
    LayoutGallery->SetImages(icons);
    for (const TLayoutListItem &item : list) {
        auto *a = new QAction(this);
        // The star is read before it is stripped. From here on the BuiltIn property alone tells a
        // built-in layout from a file, and it decides how a click loads it and whether it can be
        // renamed or deleted.
        const bool builtIn = item.name.startsWith(u'*');
        const QString name = StripBuiltInMarks(item.name);
        a->setText(name);
        a->setProperty("ImageIndex", item.image);
        a->setProperty("BuiltIn", builtIn);
        a->setCheckable(true);
        a->setChecked(name == def);
        // The default is captured by value. That holds because each command that changes a default
        // also forces a rebuild, which creates these entries anew.
        connect(a, &QAction::triggered, this, [this, a, name, builtIn, def] {
            a->setChecked(name == def); // a click loads; it does not make a default
            if (builtIn) LayoutLoadFromResource(name);
            else LayoutLoadFromFile(name);
        });
        // LayoutActions and the gallery are filled in the same order, so the item index of the
        // context menu also finds the action here.
        LayoutActions.append(a);
        LayoutGallery->AddItem(a, name);
    }
    // A modified layout no longer matches its template, so no entry is selected.
    LayoutGallery->SetItemIndex(state.layoutModified ? -1 : LayoutGallery->IndexOf(state.layoutName));
    ListBox1.append(QStringLiteral("RebuildLayoutGallery ") + seconds(t));
}

void TMainForm::LayoutLoadFromResource(const QString &name)
{
    if (TGraphForm *g = graphForm(CurrentGraph())) g->LoadLayoutFromResource(name);
}

void TMainForm::LayoutLoadFromFile(const QString &name)
{
    if (TGraphForm *g = graphForm(CurrentGraph())) g->LoadLayoutFromFile(name);
}

void TMainForm::LayoutContextMenuPopup()
{
    // An index out of range, such as -1, gives null, and the commands below are then disabled.
    QAction *entry = LayoutActions.value(LayoutPopupItem);
    const bool charts = LayoutGallerySection == u"ZoltChartLayout";
    const bool reports = LayoutGallerySection == u"ZoltReportLayout";
    const QString name = entry ? entry->text() : QString();
    const bool fromFile = entry && !entry->property("BuiltIn").toBool();
    // Sets up one of the two default commands. Just the one for the section in the gallery is
    // shown; it is ticked and disabled when the entry is the default already.
    auto setDefault = [&](const char *action, bool shown, const QString &current) {
        QAction *a = Action(QLatin1String(action));
        const bool isDefault = entry && name == (current.isEmpty() ? QStringLiteral("Standard") : current);
        a->setVisible(shown);
        a->setEnabled(entry && !isDefault);
        a->setChecked(isDefault);
    };
    setDefault("LayoutSetChartDefault", charts, DefaultChartLayout);
    setDefault("LayoutSetReportDefault", reports, DefaultReportLayout);
    // Only layouts kept as files can be renamed or deleted; the built-in ones have no file in the
    // layout folder.
    Action(QStringLiteral("LayoutRename"))->setEnabled(fromFile);
    Action(QStringLiteral("LayoutDelete"))->setEnabled(fromFile);
}

void TMainForm::LayoutRenameExecute()
{
    QAction *entry = LayoutActions.value(LayoutPopupItem);
    if (!entry || entry->property("BuiltIn").toBool() || !Prompts.askText) return;
    const QString old = entry->text();
    const std::optional<QString> answer = Prompts.askText(GetText(5697), old);
    // No value means the question was cancelled, which differs from an empty answer: that one goes
    // on to the name check and is refused with a message.
    if (!answer) return;
    const QString name = answer->trimmed();
    if (name == old) return;
    if (!validLayoutName(name)) {
        Prompts.message(GetText(txtBadLayoutName).arg(name), QStringLiteral("Zolt!"));
        return;
    }
    // The section name is the file's extension, so in the chart gallery renaming "Plain" to "Wide"
    // turns Plain.ZoltChartLayout into Wide.ZoltChartLayout.
    const QDir dir(LayoutFolder());
    // No existing file is overwritten; the default follows only a name that exists.
    if (!QFile::rename(dir.filePath(old + u'.' + LayoutGallerySection),
                       dir.filePath(name + u'.' + LayoutGallerySection))) {
        Prompts.message(GetText(txtRenameFailed).arg(old, name), QStringLiteral("Zolt!"));
        return;
    }
    // A reference, so that the assignment below changes the main window's own setting and not a
    // copy.
    QString &def = LayoutGallerySection == u"ZoltReportLayout" ? DefaultReportLayout : DefaultChartLayout;
    if (def == old) def = name;
    LayoutGallerySection = kRefreshNeeded;
    EnableMenus(false);
}

void TMainForm::LayoutDeleteExecute()
{
    QAction *entry = LayoutActions.value(LayoutPopupItem);
    if (!entry || entry->property("BuiltIn").toBool()) return;
    // A named object, so it stays alive while the confirmation runs and for the rest of the
    // function. As a temporary it would be gone before the question is asked.
    const TConfirmSubjectScope about(entry->text());
    if (!ConfirmDeleteLayout()) return;
    // A copy is taken because the refresh at the end replaces the gallery's entries.
    const QString name = entry->text();
    const QString file = QDir(LayoutFolder()).filePath(name + u'.' + LayoutGallerySection);
    if (!QFile::remove(file)) {
        Prompts.message(GetText(txtDeleteFailed).arg(name), QStringLiteral("Zolt!"));
        return;
    }
    QString &def = LayoutGallerySection == u"ZoltReportLayout" ? DefaultReportLayout : DefaultChartLayout;
    // The default must not point to a deleted file, so it falls back to "Standard". This is done
    // only after the file is really gone; a failed deletion leaves the setting alone.
    if (def == name) def = QStringLiteral("Standard");
    LayoutGallerySection = kRefreshNeeded;
    EnableMenus(false);
}

void TMainForm::LayoutSetChartDefaultExecute()
{
    if (QAction *entry = LayoutActions.value(LayoutPopupItem)) DefaultChartLayout = entry->text();
    // Choosing a default loads nothing. The rebuild is forced because the entries' ticks are set
    // only when they are created.
    LayoutGallerySection = kRefreshNeeded;
    EnableMenus(false);
}

void TMainForm::LayoutSetReportDefaultExecute()
{
    if (QAction *entry = LayoutActions.value(LayoutPopupItem)) DefaultReportLayout = entry->text();
    LayoutGallerySection = kRefreshNeeded;
    EnableMenus(false);
}

// ------------------------------------------------------------------ page and export commands

void TMainForm::LayoutExportToPDFExecute()
{
    TGraphForm *g = graphForm(CurrentGraph());
    if (!g || !g->GraphOutput) {
        EnableMenus(false);
        return;
    }
    const std::optional<TFileChoice> choice =
        FileDialogs->Save(this, QStringLiteral("PDF (*.pdf)|*.pdf"), DialogStartFolder(DialogFolderExport),
                          QStringLiteral("pdf"));
    if (!choice || choice->fileName.isEmpty()) return;
    RememberDialogFolder(DialogFolderExport, choice->fileName);
    QString file = choice->fileName;
    // The extension is added only where there is none: "tree" becomes "tree.pdf", while "tree.old"
    // stays as it is.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".pdf");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The selection is cleared and all pages are prepared before the export starts.
    g->ClearSelection();
    g->PrepareAllPages();
    // The flag is set only around the export itself and must be cleared afterwards, or the window
    // would go on as if it were printing.
    g->printing = true;
    g->SaveAsPDF(file);
    g->printing = false;
    QApplication::restoreOverrideCursor();
}

void TMainForm::LayoutPageOrientationAutoExecute()
{
    // A click switches automatic orientation: the command is checkable.
    TGraphForm *g = graphForm(CurrentGraph());
    if (g && g->GraphOutput && g->GraphOutput->rendersettings) {
        // Qt has already toggled the action when triggered arrives, so isChecked gives the new
        // state.
        g->GraphOutput->rendersettings->AutoOrientation =
            Action(QStringLiteral("LayoutPageOrientationAuto"))->isChecked();
        g->ApplyChanges();
    }
    EnableMenus(false);
}
