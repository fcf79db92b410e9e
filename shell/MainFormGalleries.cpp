// The Start page's output menus with their picture galleries, and the plug-in
// buttons of its help group.
#include "controls/LanguageTexts.h"
#include "controls/QuorRibbonGallery.h"
#include "model/Language.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QSvgRenderer>
#include <QToolButton>
#include <QWidgetAction>

namespace
{
Q_LOGGING_CATEGORY(lcGalleries, "zolt.shell.galleries")

enum TGalleryKind { gkCharts, gkLists, gkBooks };

// One gallery of a menu: its section header and its items (action and picture).
struct GalleryDef {
    // Also serves as an index into the picture lists, kPictureSize, the wizard names and
    // FOutputMenus. Those arrays must keep the order charts, lists, books.
    TGalleryKind kind;
    int section; // text id of the header above it
    // Object name of the gallery widget; the menu action that holds it gets the same name with
    // "Action" appended.
    const char *name;
    std::initializer_list<std::pair<const char *, const char *>> items;
};

// The order here sets the order in the menus and the picture numbers, which run on across the
// sections of one kind: ChartDescendants follows three ancestor charts and gets index 3, while
// BookOfDescendants gets 1. An action listed twice would keep just the later index.
const GalleryDef kGalleries[] = {
    {gkCharts, 1301, "ChartGalleryAncestors",
     {{"ChartAncestors", "chart-ancestors"},
      {"ChartAncestorsPage", "chart-ancestors-page"},
      {"ChartAncestorsFan", "chart-ancestors-fan"}}},
    {gkCharts, 1302, "ChartGalleryDescendants", {{"ChartDescendants", "chart-descendants"}}},
    {gkCharts, 1306, "ChartGalleryHourglass",
     {{"ChartHourglass", "chart-hourglass"},
      {"ChartHourglassSingleFamily", "chart-single-family"},
      {"ChartHourglassAllRelatives", "chart-all-relatives"},
      {"ChartCousins", "chart-cousins"}}},
    {gkLists, 1301, "ReportGalleryAncestors",
     {{"ReportAncestors", "list-ancestors"},
      {"ReportAhnentafel", "list-ahnentafel"},
      {"ReportAncestorsTOL", "list-top-of-line"}}},
    {gkLists, 1302, "ReportGalleryDescendants",
     {{"ReportDescendants", "list-descendants"},
      {"ReportDescendantsOutline", "list-descendants-outline"},
      {"ReportRegister", "list-register"}}},
    {gkLists, 1303, "ReportGalleryPersons",
     {{"ReportListOfPersons", "list-persons"},
      {"ReportPersonalRecordSheet", "list-record-sheet"},
      {"ReportListOfFamilies", "list-families"},
      {"ReportFamilyGroupSheets", "list-family-sheets"},
      {"ReportFamilyBook", "list-family-book"},
      {"ReportListOfRelatives", "list-relatives"}}},
    {gkLists, 1305, "ReportGalleryOther",
     {{"ReportEvents", "list-events"},
      {"ReportBirthdays", "list-birthdays"},
      {"ReportLocations", "list-locations"},
      {"ReportSources", "list-sources"},
      {"ReportTasks", "list-tasks"}}},
    {gkBooks, 1301, "BookGalleryAncestors", {{"BookOfAncestors", "book-ancestors"}}},
    {gkBooks, 1302, "BookGalleryDescendants", {{"BookOfDescendants", "book-descendants"}}},
    {gkBooks, 1303, "BookGalleryPersons", {{"BookOfPersons", "book-persons"}}},
};

// Pictures per kind in image-list order: charts and books 100 px, lists 64 px.
const int kPictureSize[] = {100, 64, 100};

QIcon renderPicture(const QString &name, int size)
{
    const QString path = QStringLiteral(":/gallery/%1.svg").arg(name);
    QSvgRenderer renderer(path);
    // The empty icon returned here is still appended by LoadGalleryImages, so a missing picture
    // does not shift the indexes of those after it.
    if (!renderer.isValid()) {
        qCWarning(lcGalleries).noquote() << "Gallery picture missing, skipped:" << path;
        return {};
    }
    QIcon icon;
    // Two pixmaps per icon, for normal and double-density screens: size 64 gives 64 and 128
    // pixels.
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        // A new QPixmap has undefined contents, so it is cleared before the picture is drawn over
        // it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        renderer.render(&p);
        p.end();
        // Set after drawing, so the picture fills the whole pixel area. Both pixmaps then have the
        // same logical size.
        pm.setDevicePixelRatio(scale);
        icon.addPixmap(pm);
    }
    return icon;
}

// A gallery in an output menu: one row of pictures with their captions. A
// click closes the menu before the command runs, as a menu entry does.
class TOutputMenuGallery : public TQuorRibbonGallery
{
public:
    TOutputMenuGallery(int pictureSize, QWidget *parent = nullptr) : TQuorRibbonGallery(parent), FPicture(pictureSize)
    {
        SetStyle(drgMenu);
        SetShowCaptions(true);
        SetShowScrollButtons(false);
        SetImagesCentered(true);
        // Every click runs its command; nothing stays selected.
        SetItemIndexPersistent(false);
        setToolTipDuration(-1);
        // Reached with the menu's arrow keys; left and right move between the pictures.
        setFocusPolicy(Qt::StrongFocus);
    }

    void Add(QAction *action)
    {
        // The action must not be null; BuildOutputGalleries filters that out. The changed signal
        // is tied to this gallery as context, so the connection ends when the gallery is
        // destroyed.
        AddItem(action, StripAmpersand(action->text()));
        // Captions follow the action through a language switch.
        QObject::connect(action, &QAction::changed, this, [this] { Recaption(); });
        Fit();
    }

    // The item size: the picture with the caption below it, wide enough for the
    // longest caption of all galleries of the same menu, so that their columns line up.
    void Fit()
    {
        QList<TOutputMenuGallery *> peers;
        // This class has no Q_OBJECT macro, so findChildren searches for the base class and
        // dynamic_cast picks out the output galleries.
        if (QWidget *menu = parentWidget())
            for (TQuorRibbonGallery *g : menu->findChildren<TQuorRibbonGallery *>(Qt::FindDirectChildrenOnly))
                if (auto *o = dynamic_cast<TOutputMenuGallery *>(g)) peers.append(o);
        // Without a parent, as during the first Add calls, the gallery is sized on its own.
        if (!peers.contains(this)) peers = {this};
        int w = 0;
        // Two passes: the widest caption must be known before any gallery is sized. One new
        // caption can therefore resize the neighbours as well.
        for (TOutputMenuGallery *g : peers) w = qMax(w, g->CaptionWidth());
        for (TOutputMenuGallery *g : peers) g->Apply(w);
    }

    QSize sizeHint() const override { return FSize; }
    QSize minimumSizeHint() const override { return FSize; }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange) Fit();
        TQuorRibbonGallery::changeEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int hit = event->button() == Qt::LeftButton ? ItemAt(event->position().toPoint()) : kNothing;
        // A click on a disabled item or beside the items leaves the menus open. The base class
        // receives the release in either case.
        if (hit >= 0 && Enabled(hit)) CloseMenus();
        TQuorRibbonGallery::mouseReleaseEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // Entering backwards starts at the last picture, otherwise at the first: with six items
        // that is 5 or 0. An empty gallery entered backwards gets -1, which the key and paint code
        // check for.
        FKeyItem = event->reason() == Qt::BacktabFocusReason ? int(Items().size()) - 1 : 0;
        TQuorRibbonGallery::focusInEvent(event);
        update();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        TQuorRibbonGallery::focusOutEvent(event);
        update();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int n = int(Items().size());
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Stops at both ends instead of wrapping around. Returning without ignore() keeps the
            // event accepted, so the menu does not act on left and right itself.
            FKeyItem = qBound(0, FKeyItem + (event->key() == Qt::Key_Left ? -1 : 1), n - 1);
            update();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (FKeyItem >= 0 && FKeyItem < n && Enabled(FKeyItem)) {
                // The action is fetched before the menus close and triggered directly, because no
                // mouse click reaches the base class here. On a disabled item the key is swallowed
                // and the menu stays open.
                QAction *a = Items().at(FKeyItem).action;
                CloseMenus();
                a->trigger();
            }
            return;
        default:
            // Up, down and Escape belong to the menu.
            event->ignore();
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        TQuorRibbonGallery::paintEvent(event);
        // FKeyItem keeps its value after the focus has gone, so hasFocus() decides whether the
        // frame is drawn.
        if (!hasFocus() || FKeyItem < 0) return;
        const QRect r = ItemRect(FKeyItem);
        if (r.isEmpty()) return;
        QPainter p(this);
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = r.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }

private:
    int CaptionWidth() const
    {
        const QFontMetrics fm(font());
        int w = 0;
        // The 12 pixels are spare room around the text: captions of 80 and 130 pixels give 142.
        // Without items the result is 0.
        for (const TGalleryItem &i : Items()) w = qMax(w, fm.horizontalAdvance(i.caption) + 12);
        return w;
    }
    void Apply(int captionWidth)
    {
        // Example: a 100 pixel picture and a font height of 16 give h = 124. A caption width of 90
        // leaves the item at 124 by 124, and three items make the gallery 377 by 128.
        const int h = FPicture + 8 + QFontMetrics(font()).height();
        SetItemHeight(h);
        SetItemWidth(qMax(h, captionWidth));
        // Items are drawn while x + width < the gallery's width - 2.
        FSize = QSize(int(Items().size()) * ItemWidth() + 5, h + 4);
        setFixedSize(FSize);
        updateGeometry();
    }
    bool Enabled(int item) const
    {
        // The index must be valid, since at() does not accept one out of range; both callers check
        // it first.
        QAction *a = Items().at(item).action;
        return a && a->isEnabled();
    }
    void CloseMenus()
    {
        // Walks up the whole parent chain, so the menus around a submenu close along with it.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *menu = qobject_cast<QMenu *>(w)) menu->hide();
    }
    void Recaption()
    {
        // Actions change their state after nearly every command; only a new
        // caption needs the sizes again.
        QList<TGalleryItem> items = Items();
        bool changed = false;
        for (TGalleryItem &i : items) {
            const QString caption = i.action ? StripAmpersand(i.action->text()) : i.caption;
            changed = changed || caption != i.caption;
            i.caption = caption;
        }
        // The enabled state may have changed even if no caption did, hence the repaint.
        if (!changed) {
            update();
            return;
        }
        SetItems(items);
        Fit();
    }

    int FPicture;
    // -1 until the gallery first receives the focus; each focusInEvent sets it anew.
    int FKeyItem = -1;
    QSize FSize;
};
} // namespace

void TMainForm::LoadGalleryImages()
{
    // Registers the resources explicitly, which Qt requires when they are linked in from a static
    // library. OutputKindPicture does the same because it does not rely on this method having run.
    Q_INIT_RESOURCE(gallery);
    QList<QIcon> *lists[] = {&ChartGalleryImages, &ReportGalleryImages, &BookGalleryImages};
    // Cleared first, so that a repeated call numbers the pictures from 0 again.
    for (QList<QIcon> *l : lists) l->clear();
    for (const GalleryDef &g : kGalleries)
        for (const auto &[action, picture] : g.items) {
            QList<QIcon> &list = *lists[g.kind];
            // The list's size before the append is the index the new picture is about to get.
            if (QAction *a = Action(QLatin1String(action))) a->setProperty("ImageIndex", int(list.size()));
            list.append(renderPicture(QLatin1String(picture), kPictureSize[g.kind]));
        }
}

// Looks for the first gallery action whose GraphType matches and renders its picture anew in the
// requested size instead of scaling one from the lists. The result is a null pixmap if nothing
// matches or the picture is missing.
QPixmap TMainForm::OutputKindPicture(int graphtype, int size)
{
    Q_INIT_RESOURCE(gallery);
    for (const GalleryDef &g : kGalleries)
        for (const auto &[action, picture] : g.items)
            if (QAction *a = Action(QLatin1String(action)); a && a->property("GraphType").toInt() == graphtype)
                return renderPicture(QLatin1String(picture), size).pixmap(size);
    return {};
}

// Inserts into menus that already exist, so it is meant to run once, after FOutputMenus and
// FFavoritesHeaders are set; a second run would insert every section again.
void TMainForm::BuildOutputGalleries()
{
    LoadGalleryImages();
    const QList<QIcon> *images[] = {&ChartGalleryImages, &ReportGalleryImages, &BookGalleryImages};
    const char *const wizards[] = {"OutputChartWizard", "OutputListWizard", "OutputBookWizard"};
    for (int m = 0; m < 3; ++m) {
        QMenu *menu = FOutputMenus[m];
        if (!menu) continue;
        // Wizard first, then each section's gallery, then the favourites.
        if (QAction *wizard = Action(QLatin1String(wizards[m])); wizard && menu->actions().contains(wizard))
            menu->insertSection(wizard, StripEllipsis(GetText(1309)))->setProperty("Tag", 1309);
        // Each section and gallery goes in directly before this header, which keeps them in table
        // order. If it is null, Qt appends them at the end of the menu.
        QAction *before = FFavoritesHeaders[m];
        for (const GalleryDef &g : kGalleries) {
            if (g.kind != m) continue;
            menu->insertSection(before, StripEllipsis(GetText(g.section)))->setProperty("Tag", g.section);
            // Created without a parent; inserting its holder below makes the menu the parent.
            auto *gallery = new TOutputMenuGallery(kPictureSize[g.kind]);
            gallery->setObjectName(QLatin1String(g.name));
            gallery->SetImages(*images[g.kind]);
            for (const auto &[action, picture] : g.items)
                if (QAction *a = Action(QLatin1String(action))) gallery->Add(a);
            auto *holder = new QWidgetAction(menu);
            holder->setObjectName(QLatin1String(g.name) + QStringLiteral("Action"));
            holder->setDefaultWidget(gallery);
            menu->insertAction(before, holder);
            OutputGalleries.append(gallery);
            // Fitted again because the gallery has found its neighbours just now: the Fit calls
            // inside Add ran before it had the menu as parent.
            gallery->Fit();
        }
    }
}

// ------------------------------------------------------------------ plug-ins

void TMainForm::LoadPlugins()
{
    // The plug-ins are initialized once; later calls just rebuild the buttons.
    if (!PlugIns) {
        PlugIns = std::make_unique<TPlugIns>();
        // The program's folder, then the user's (where the updater puts them).
        PlugIns->Initialize(QCoreApplication::applicationDirPath() + u'/',
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                QStringLiteral("/plugins/"));
    }
    BuildPluginButtons();
}

void TMainForm::BuildPluginButtons()
{
    TQuorRibbonGroup *help = Group(QStringLiteral("RibbonGroupStartHelp"));
    // The buttons go before the actions they show are deleted below.
    for (QToolButton *b : std::as_const(FPluginButtons))
        if (help) help->RemoveButton(b);
    FPluginButtons.clear();
    qDeleteAll(PluginActions);
    PluginActions.clear();
    // Comes before the return, so the current set is updated, to null if need be, even when no
    // buttons can be built.
    TPlugIns::SetCurrent(PlugIns.get());
    if (!PlugIns || !help) return;
    for (TZoltActionPlugin *plugin : PlugIns->ActionPlugins())
        for (const auto &pa : plugin->FActions) {
            auto *a = new QAction(pa->caption, this);
            a->setObjectName(QStringLiteral("PluginAction") + QString::number(PluginActions.size()));
            // PluginActionExecute passes this text to FindAction, so changing it would cut the
            // button off from its command.
            a->setWhatsThis(pa->name); // the help keyword: the plug-in's name of the command
            // Prefers the 24 pixel picture and falls back to the 16 pixel one; if both are null,
            // the action gets no icon.
            const QPixmap &pic = !pa->bmp24x24.isNull() ? pa->bmp24x24 : pa->bmp16x16;
            if (!pic.isNull()) a->setIcon(QIcon(pic));
            connect(a, &QAction::triggered, this, [this, a] { PluginActionExecute(a); });
            PluginActions.append(a);
            // The plug-in's own action stays in PluginActions although it gets no button, so
            // numbers count gaps too: a gap as third entry has PluginAction2 and PluginBlank2.
            if (pa->caption == u"-") {
                // A gap between the plug-in's buttons: a button without a command.
                auto *blank = new QAction(help);
                blank->setObjectName(QStringLiteral("PluginBlank") + QString::number(PluginActions.size() - 1));
                blank->setEnabled(false);
                FPluginButtons.append(help->AddButton(blank, bsLarge));
            } else {
                FPluginButtons.append(help->AddButton(a, bsLarge));
            }
        }
    // Left out while the window is not yet shown.
    if (isVisible()) EnableMenus(false);
}

// Finds the command by name at the time of the click; a name that FindAction does not know does
// nothing.
void TMainForm::PluginActionExecute(QAction *action)
{
    if (!action || !PlugIns) return;
    if (TZoltAction *pa = PlugIns->FindAction(action->whatsThis()))
        pa->Run(qApp, this);
}
