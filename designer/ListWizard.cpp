/*
 * Runs a modal two-page wizard that creates a chart, list or book: the first page picks the kind
 * of output and its start persons or options, the second a template. Static tables drive it, and a
 * carousel item's index is its row in the table of the current category. Every option handler
 * changes the shared state (gtype, startindis, evcode) and then calls QuorCarousel1Change, which
 * decides which controls show and whether the user may go on. Finish turns that state into an
 * output inside a new TGraphForm, loads the template, applies the options and only then runs the
 * builder. With layoutOnly set, the first page is skipped and the template goes to an output that
 * already exists. The functions in services may be unset, so each is tested before its call.
 */
#include "designer/ListWizard.h"

#include "controls/DialogFonts.h"
#include "controls/OutputWindowView.h"
#include "controls/PlainText.h"
#include "controls/QuorCarousel.h"
#include "controls/WizardButtons.h"
#include "designer/Graph.h"
#include "designer/LayoutGallery.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "output/GraphOutput.h"
#include "output/PersonLists.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace
{
// What fills the "%s" of an item's description.
enum TArgKind { argName, argPersons, argEventType, argNone };

// One row per output kind. The command both looks up the action and, without one, leads to the
// caption; group is an index into the category's list in kGroups, and description is a text id
// whose placeholders are filled according to arg.
struct WizardItem {
    const char *command;
    TGraphType graphtype;
    int group;
    int description;
    TArgKind arg;
};

// The order matters: the row number is the carousel index from which ListWizardGraphType gets the
// graph type, and the first row is the one selected when the wizard opens. Groups here run from 0
// to 2, matching the three headings of kGroups[0].
const WizardItem kChartItems[] = {
    {"ChartAncestors", gtAncestors, 0, 2410, argName},
    {"ChartAncestorsPage", gtAncestorsPage, 0, 2414, argName},
    {"ChartAncestorsFan", gtAncestorsFan, 0, 2416, argName},
    {"ChartDescendants", gtDescendants, 1, 2411, argName},
    {"ChartHourglass", gtAncestorsAndDescendants, 2, 2412, argName},
    {"ChartHourglassSingleFamily", gtSingleFamily, 2, 2413, argName},
    {"ChartHourglassAllRelatives", gtFullFamily, 2, 2415, argName},
};
// This is the only category with four groups, so group 3 here needs the fourth heading of
// kGroups[1]. A new group number needs a new heading there as well.
const WizardItem kReportItems[] = {
    {"ReportAncestors", gtAncestorsList, 0, 2310, argName},
    {"ReportAhnentafel", gtAhnentafel, 0, 2322, argName},
    {"ReportAncestorsTOL", gtTopOfLineList, 0, 2313, argName},
    {"ReportDescendants", gtDescendantsList, 1, 2319, argName},
    {"ReportDescendantsOutline", gtDescendantsOutline, 1, 2311, argName},
    {"ReportRegister", gtRegister, 1, 2323, argName},
    {"ReportListOfPersons", gtIndiList, 2, 2312, argPersons},
    {"ReportPersonalRecordSheet", gtIndiPages, 2, 2314, argPersons},
    {"ReportListOfFamilies", gtFamilyList, 2, 2320, argPersons},
    {"ReportFamilyGroupSheets", gtFamilyGroupSheets, 2, 2321, argPersons},
    {"ReportFamilyBook", gtFamilyGrouplist, 2, 2316, argPersons},
    {"ReportListOfRelatives", gtRelativesList, 2, 2324, argName},
    {"ReportEvents", gtEvents, 3, 2337, argEventType},
    {"ReportBirthdays", gtBirthdaylist, 3, 2333, argNone},
    {"ReportLocations", gtLocations, 3, 2331, argNone},
    {"ReportSources", gtSources, 3, 2330, argNone},
    {"ReportTasks", gtTasks, 3, 2332, argNone},
};
const WizardItem kBookItems[] = {
    {"BookOfAncestors", gtBookOfAncestors, 0, 2510, argName},
    {"BookOfDescendants", gtBookOfDescendants, 1, 2520, argName},
    {"BookOfPersons", gtBookOfPersons, 2, 2530, argPersons},
};

// The groups: section headers of the output menus ("Ancestors..." and so on).
const QList<int> kGroups[3] = {{1301, 1302, 1306}, {1301, 1302, 1303, 1305}, {1301, 1302, 1303}};

// Returns a copy of the category's table. A value outside the three categories gives an empty
// list, so the callers find no items and ListWizardGraphType answers gtNone.
QList<WizardItem> itemsOf(TListWizardCategory c)
{
    switch (c) {
    case charts: return {std::begin(kChartItems), std::end(kChartItems)};
    case reports: return {std::begin(kReportItems), std::end(kReportItems)};
    case books: return {std::begin(kBookItems), std::end(kBookItems)};
    }
    return {};
}

// The range tests rely on the order in which TGraphType declares its values: an enumerator
// inserted between gtPreview and gtRegister counts as starting from one person without any change
// here. The answer decides whether the start person button shows, whether Continue is enabled, and
// whether Finish falls back to the home person.
bool startsFromOnePerson(TGraphType gt)
{
    return (gt >= gtPreview && gt <= gtRegister) || (gt >= gtTopOfLineList && gt <= gtMothersLineList) ||
           gt == gtRelativesList || gt == gtBookOfAncestors || gt == gtBookOfDescendants;
}

// Depends on the enum's order too: everything from gtEvents to gtFamilyGrouplist offers the button
// for choosing several persons. gtRelativesList is not named here because it starts from one
// person.
bool choosesPersons(TGraphType gt)
{
    return gt == gtIndiList || (gt >= gtEvents && gt <= gtFamilyGrouplist) || gt == gtBookOfPersons;
}

// A text's "%s", "%d" and "%u" in order; a placeholder without an argument gives "".
QString fill(const QString &text, const QStringList &args)
{
    // Builds the result in one pass, so an inserted argument is never scanned again and a name
    // that itself contains "%s" stays as it is. For example, "%d of %s" with the single argument
    // "3" gives "3 of ".
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only these three letters make a placeholder. A "%" at the end of the text or before
        // another character is copied unchanged, and "%%" stays two characters.
        if (text[i] == u'%' && i + 1 < text.size() &&
            (text[i + 1] == u's' || text[i + 1] == u'd' || text[i + 1] == u'u')) {
            const QString arg = next < args.size() ? args[next] : QString();
            out += arg;
            ++next;
            // Steps onto the placeholder's letter, so that i + 1 below is the character after the
            // placeholder; the loop's own increment then leaves the letter behind.
            ++i;
            // A name that ends a sentence with its own period ("Jr.") takes the text's.
            if (arg.endsWith(u'.') && i + 1 < text.size() && text[i + 1] == u'.') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// As the output's title will name the person.
QString personName(const TIndividual *p)
{
    return ListPersonName(p);
}

// The templates of a kind in the layout folder and built in, with their 96 x 96 previews.
QList<TListWizardLayout> listedLayouts(const QString &extension, const QString &folder)
{
    TLayoutList list;
    // Two null images occupy indexes 0 and 1, so a real preview starts at index 2. An item with a
    // lower or out-of-range index keeps a null pixmap, which FillLayoutList replaces with a drawn
    // blank page.
    QList<QImage> images{QImage(), QImage()};
    BuildListOfLayouts(extension, list, 0, QStringLiteral("96x96"), images, folder);
    QList<TListWizardLayout> layouts;
    for (const TLayoutListItem &item : list) {
        QPixmap preview;
        if (item.image >= 2 && item.image < images.size()) preview = QPixmap::fromImage(images[item.image]);
        layouts.append({item.name, preview});
    }
    return layouts;
}

// Schematic pictures of the output kinds, drawn in the style of the ribbon's pictures.
enum TSchematic { scTreeUp, scTreeDown, scHourglass, scFamily, scRelatives, scFan, scPage, scLines,
                  scOutline, scTable, scCalendar, scPin, scBook, scTasks, scVolume };

// Kinds without a case of their own, such as gtAncestorsList, gtAhnentafel and gtIndiList, fall
// through to the plain page of lines. A new kind therefore gets a picture even if it isn't added
// here.
TSchematic schematicOf(TGraphType gt)
{
    switch (gt) {
    case gtAncestors: return scTreeUp;
    case gtAncestorsPage: return scPage;
    case gtAncestorsFan: return scFan;
    case gtDescendants: return scTreeDown;
    case gtAncestorsAndDescendants: return scHourglass;
    case gtSingleFamily: return scFamily;
    case gtFullFamily: return scRelatives;
    case gtDescendantsOutline:
    case gtRegister:
    case gtTopOfLineList: return scOutline;
    case gtIndiPages:
    case gtFamilyGroupSheets:
    case gtFamilyList:
    case gtEvents: return scTable;
    case gtBirthdaylist: return scCalendar;
    case gtLocations: return scPin;
    case gtSources: return scBook;
    case gtTasks: return scTasks;
    case gtBookOfAncestors:
    case gtBookOfDescendants:
    case gtBookOfPersons: return scVolume;
    default: return scLines;
    }
}

QPixmap schematicPicture(TGraphType gt)
{
    constexpr int size = 128;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor paper(255, 255, 255), edge(85, 87, 83), male(114, 159, 207), female(239, 41, 41, 170),
        line(136, 138, 133), accent(252, 175, 62);
    auto sheet = [&](QRectF r) {
        p.setPen(QPen(edge, 2));
        p.setBrush(paper);
        p.drawRoundedRect(r, 4, 4);
    };
    auto box = [&](double cx, double cy, double w, double h, const QColor &c) {
        p.setPen(QPen(edge, 1.5));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(cx - w / 2, cy - h / 2, w, h), 3, 3);
    };
    // Connects two points with an elbow: vertically to half the height between them, across, then
    // vertically to the end.
    auto link = [&](QPointF a, QPointF b) {
        p.setPen(QPen(line, 2));
        const double my = (a.y() + b.y()) / 2;
        p.drawPolyline(QPolygonF({a, QPointF(a.x(), my), QPointF(b.x(), my), b}));
    };
    // Generation g has 2^g boxes spread evenly over x from 14 to 114. With tree(108, -1, 4) the
    // rows lie at y = 108, 78, 48 and 18, and the box widths are 30, 30, 22 and 9.5, since 100 / n
    // - 3 is capped at 30 and leaves a gap of 3 between narrow boxes.
    auto tree = [&](double rootY, double dir, int levels) {
        // dir -1: generations above the root, +1 below.
        QList<QPointF> row{{64, rootY}};
        box(64, rootY, 30, 14, male);
        for (int g = 1; g < levels; ++g) {
            const int n = 1 << g;
            const double w = std::min(30.0, 100.0 / n - 3);
            QList<QPointF> next;
            for (int i = 0; i < n; ++i) {
                const QPointF c(14 + (100.0 / n) * (i + 0.5), rootY + dir * 30 * g);
                // Box i hangs from box i / 2 of the previous row. The offset of 7 is half the box
                // height, so the line runs from edge to edge rather than from centre to centre.
                link(row[i / 2] + QPointF(0, dir * 7), c - QPointF(0, dir * 7));
                next.append(c);
            }
            for (int i = 0; i < n; ++i) box(next[i].x(), next[i].y(), w, 14, i % 2 ? female : male);
            row = next;
        }
    };
    const TSchematic kind = schematicOf(gt);
    switch (kind) {
    case scTreeUp: tree(108, -1, 4); break;
    case scTreeDown: tree(20, 1, 4); break;
    case scPage:
        sheet(QRectF(14, 6, 100, 116));
        tree(100, -1, 3);
        break;
    case scHourglass:
        tree(64, -1, 3);
        tree(64, 1, 3);
        break;
    case scFamily:
        box(40, 28, 34, 16, male);
        box(88, 28, 34, 16, female);
        for (int i = 0; i < 3; ++i) {
            link(QPointF(64, 28), QPointF(28 + 36 * i, 92));
            box(28 + 36 * i, 96, 28, 16, i == 1 ? female : male);
        }
        box(40, 28, 34, 16, male);
        box(88, 28, 34, 16, female);
        break;
    case scRelatives:
        // These links end at the centres of the boxes, so all of them are drawn first and the
        // boxes then cover their ends.
        for (int i = 0; i < 4; ++i) link(QPointF(64, 64), QPointF(20 + 29 * i, 108));
        for (int i = 0; i < 2; ++i) link(QPointF(44 + 40 * i, 22), QPointF(64, 64));
        for (int i = 0; i < 4; ++i) box(20 + 29 * i, 108, 24, 14, i % 2 ? female : male);
        box(44, 22, 30, 14, male);
        box(84, 22, 30, 14, female);
        box(64, 64, 30, 14, accent);
        break;
    case scFan:
        p.setPen(QPen(edge, 2));
        // The half discs are drawn from the largest to the smallest, with radii 64, 46 and 28,
        // because each one paints over the middle of the one before. drawPie counts in sixteenths
        // of a degree, hence 180 * 16.
        for (int r = 3; r >= 1; --r) {
            p.setBrush(r % 2 ? male : female);
            const double rad = 18.0 * r + 10;
            p.drawPie(QRectF(64 - rad, 108 - rad, 2 * rad, 2 * rad), 0, 180 * 16);
        }
        // The dividing lines stand at 45, 90 and 135 degrees and run from radius 28 to 64, which
        // leaves the innermost half disc undivided. The sine is subtracted because y grows
        // downwards.
        for (int a = 1; a < 4; ++a) {
            const double t = M_PI * a / 4;
            p.drawLine(QPointF(64 + 28 * std::cos(t), 108 - 28 * std::sin(t)),
                       QPointF(64 + 64 * std::cos(t), 108 - 64 * std::sin(t)));
        }
        break;
    case scVolume: {
        p.setPen(QPen(edge, 2));
        p.setBrush(QColor(117, 80, 123));
        p.drawRoundedRect(QRectF(24, 10, 84, 108), 6, 6);
        p.setBrush(paper);
        p.drawRect(QRectF(100, 16, 10, 96));
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(38, 30, 56, 46), 4, 4);
        box(66, 66, 18, 8, male);
        link(QPointF(66, 62), QPointF(52, 44));
        link(QPointF(66, 62), QPointF(80, 44));
        box(52, 42, 16, 8, male);
        box(80, 42, 16, 8, female);
        break;
    }
    // The remaining kinds share one sheet with eight rows, varied by kind: an outline indents by
    // 0, 10 and 20 in turn, tasks get a box before each line, and a table splits each row into two
    // columns. The calendar, pin and book are painted over the finished rows.
    default: {
        sheet(QRectF(20, 6, 88, 116));
        p.setPen(QPen(line, 3));
        for (int i = 0; i < 8; ++i) {
            const double y = 22 + i * 12.5;
            double x = 30;
            if (kind == scOutline) x += (i % 3) * 10;
            if (kind == scTasks) {
                p.setPen(QPen(edge, 1.5));
                p.setBrush(i % 3 == 0 ? accent : paper);
                p.drawRect(QRectF(30, y - 4, 8, 8));
                // Puts the line pen back after the box changed it; otherwise the row's line would
                // be drawn thin and in the edge colour.
                p.setPen(QPen(line, 3));
                x = 44;
            }
            if (kind == scTable) {
                p.drawLine(QPointF(30, y), QPointF(56, y));
                p.drawLine(QPointF(62, y), QPointF(98, y));
                continue;
            }
            p.drawLine(QPointF(x, y), QPointF(98 - (i % 2) * 12, y));
        }
        if (kind == scCalendar || kind == scPin || kind == scBook) {
            p.setPen(QPen(edge, 2));
            p.setBrush(kind == scPin ? female : accent);
            if (kind == scPin) {
                QPainterPath pin;
                pin.addEllipse(QRectF(66, 66, 30, 30));
                pin.moveTo(70, 88);
                pin.lineTo(81, 116);
                pin.lineTo(92, 88);
                // simplified() merges the circle and the triangle into one outline. Drawn as they
                // are, their overlapping edges would show inside the pin.
                p.drawPath(pin.simplified());
            } else {
                p.drawRoundedRect(QRectF(62, 70, 40, 44), 4, 4);
                p.setPen(QPen(edge, 1));
                for (int i = 0; i < 3; ++i) p.drawLine(QPointF(66, 82 + i * 10), QPointF(98, 82 + i * 10));
            }
        }
        break;
    }
    }
    return pm;
}

// The carousel's tab pictures: 0 inactive, 1 hovered, 2 active.
QPixmap tabPicture(int state)
{
    // The state is used directly as an index into alpha, so it must be 0, 1 or 2. The white fades
    // to a third of its opacity towards the bottom, from 230 to 76 for the active tab.
    QPixmap pm(110, 25);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int alpha[] = {60, 140, 230};
    QLinearGradient g(0, 0, 0, 25);
    g.setColorAt(0, QColor(255, 255, 255, alpha[state]));
    g.setColorAt(1, QColor(255, 255, 255, alpha[state] / 3));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    QPainterPath path;
    path.moveTo(0.5, 25);
    path.lineTo(0.5, 6);
    path.quadTo(0.5, 0.5, 6, 0.5);
    path.lineTo(104, 0.5);
    path.quadTo(109.5, 0.5, 109.5, 6);
    path.lineTo(109.5, 25);
    // The path is left open at the bottom, so the fill covers the whole tab but no border is drawn
    // along its lower edge.
    p.drawPath(path);
    return pm;
}

} // namespace

// Routines

TListWizardServices MainWindowListWizardServices()
{
    // Without a main window only the layout folder is set and the functions stay empty, which the
    // form copes with by testing them. The lambdas hold the plain main window pointer, so the
    // services must not be used after that window is gone. listLayouts is not set here, which
    // makes FillLayoutList list the templates itself.
    TListWizardServices services;
    services.layoutFolder = LayoutFolder();
    IMainWindow *main = MainWindow();
    if (!main) return services;
    services.picture = [main](int graphtype, int size) { return main->OutputKindPicture(graphtype, size); };
    services.choose = main->IndividualChooser();
    services.action = [main](const QString &name) { return main->Action(name); };
    services.message = [main](const QString &text, const QString &caption) { main->Message(text, caption); };
    return services;
}

// An index outside the table, such as -1 when the carousel has no current item, gives gtNone
// instead of reading past the list.
TGraphType ListWizardGraphType(TListWizardCategory category, int index)
{
    const QList<WizardItem> items = itemsOf(category);
    return index >= 0 && index < items.size() ? items[index].graphtype : gtNone;
}

int ListWizardItemCount(TListWizardCategory category) { return int(itemsOf(category).size()); }

// Removes at most two leading stars, so "**Standard" and "*Standard" both become "Standard". The
// name of a user's own file passes through unchanged.
QString ListWizardLayoutCaption(const QString &listedName)
{
    QString s = listedName;
    if (s.startsWith(u'*')) s.remove(0, 1);
    if (s.startsWith(u'*')) s.remove(0, 1);
    return s;
}

// Turns a listed name into what ListWizardLoadLayout expects. A built-in template keeps exactly
// one star, and its spaces and periods become underscores to match the resource names:
// "**Standard" gives "*Standard", and "*Two Columns 1.5" would give "*Two_Columns_1_5". A user's
// template keeps its file name, spaces included.
QString ListWizardLayoutKey(const QString &listedName)
{
    if (!listedName.startsWith(u'*')) return listedName;
    QString key = u'*' + ListWizardLayoutCaption(listedName);
    for (qsizetype i = 1; i < key.size(); ++i)
        if (key[i] == u' ' || key[i] == u'.') key[i] = u'_';
    return key;
}

// Loads the template named by key, where a leading star means a built-in resource and anything
// else a file in layoutFolder. The caption is what gets stored as LayoutName. The result is false
// as soon as one output could not load the chosen template, though the others are still tried.
bool ListWizardLoadLayout(TGraphOutput *output, const QString &key, const QString &caption,
                          const QString &layoutFolder)
{
    if (!output) return false;
    bool ok = true;
    auto loadOne = [&](TGraphOutput *o) {
        const bool chart = IsChartGraphType(o->graphtype);
        // An output that is neither chart nor list takes no template; it is passed over without
        // making the result false.
        if (!chart && !IsListGraphType(o->graphtype)) return;
        bool loaded = false;
        const QString suffix = chart ? QStringLiteral("_ZoltChartLayout") : QStringLiteral("_ZoltReportLayout");
        // Standard is loaded first as the base for every output. Its own result is not looked at:
        // only the load of the chosen template decides about ok.
        o->LoadLayoutFromXMLResource(QStringLiteral("Standard") + suffix);
        if (key.startsWith(u'*')) {
            // The star is cut off and the kind's suffix added, so "*Standard" for a chart asks for
            // "Standard_ZoltChartLayout".
            loaded = o->LoadLayoutFromXMLResource(key.mid(1) + suffix);
        } else if (!key.isEmpty() && !key.contains(u'/') && !key.contains(u'\\') && !key.contains(QStringLiteral(".."))) {
            // Reached only by a key without slash, backslash or "..", so the path always names a
            // file directly in layoutFolder. A refused or empty key leaves loaded false.
            loaded = o->LoadLayoutFromXMLFile(layoutFolder + u'/' + key +
                                              (chart ? QStringLiteral(".ZoltChartLayout") : QStringLiteral(".ZoltReportLayout")));
        }
        ok = ok && loaded;
        o->LayoutName = caption;
        o->LayoutModified = false;
    };
    // A book has no template of its own to load: each section gets the one of that name for its
    // own type, chart or list. loadOne never sees the book itself, so its name and flag are set
    // separately.
    if (auto *book = dynamic_cast<TGraphBookBase *>(output)) {
        for (int i = 0; i < book->SectionCount(); ++i)
            if (TGraphOutput *s = book->Section(i)) loadOne(s);
        output->LayoutName = caption;
        output->LayoutModified = false;
    } else {
        loadOne(output);
    }
    return ok;
}

// The form

std::function<int(TListWizardForm &)> TListWizardForm::ExecHook;

// Only builds and connects the controls. What depends on the category or on the output is filled
// in later, by FormShow and the methods that show a page, because those members are set after
// construction.
TListWizardForm::TListWizardForm(TListWizardServices s, QWidget *parent)
    : QDialog(parent), startindis(std::make_unique<TIndividuals>()), services(std::move(s))
{
    setObjectName(QStringLiteral("ListWizardForm"));
    // The text also serves as a menu caption, so its "..." and its "&" shortcut mark are taken out
    // for the title.
    setWindowTitle(PlainWindowTitle(GetText(1309).remove(QStringLiteral("...")).remove(u'&')));
    setFont(DialogFont());
    resize(760, 580);

    auto *main = new QVBoxLayout(this);
    LabelTitle = NewPlainLabel();
    LabelTitle->setFont(DialogHeadingFont());
    main->addWidget(LabelTitle);

    Pages = new QStackedWidget;
    main->addWidget(Pages, 1);

    // First page: the carousel and the options of the chosen kind.
    PageType = new QWidget;
    auto *typeLayout = new QVBoxLayout(PageType);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    QuorCarousel1 = new TQuorCarousel;
    QuorCarousel1->setObjectName(QStringLiteral("QuorCarousel1"));
    QuorCarousel1->SetBackgroundGradientColor1(QColor(190, 205, 228));
    QuorCarousel1->SetBackgroundGradientColor2(QColor(250, 251, 253));
    typeLayout->addWidget(QuorCarousel1, 1);
    auto *options = new QHBoxLayout;
    options->addStretch();
    ButtonStartPerson = new QPushButton;
    ButtonStartPerson->setObjectName(QStringLiteral("ButtonStartPerson"));
    ButtonPersons = new QPushButton(GetText(20342));
    ButtonPersons->setObjectName(QStringLiteral("ButtonPersons"));
    EventTypes = new QComboBox;
    EventTypes->setObjectName(QStringLiteral("EventTypes"));
    CheckLivingOnly = new QCheckBox(GetText(20350));
    CheckCurrentTasks = new QCheckBox(GetText(20360));
    LabelInclude = NewPlainLabel(GetText(20370));
    AssociatedElements = new QComboBox;
    AssociatedElements->setObjectName(QStringLiteral("AssociatedElements"));
    // The order of these entries must match the values array in AssociatedElementsChange, which
    // translates the row number.
    for (int id : {20371, 20372, 20373}) AssociatedElements->addItem(GetText(id));
    LabelInclude->setBuddy(AssociatedElements);
    // QuorCarousel1Change hides this same set of widgets before showing those that fit the kind.
    // An option added here must be added there too, or it stays visible for every kind.
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonStartPerson, ButtonPersons, EventTypes, CheckLivingOnly,
                                                       CheckCurrentTasks, LabelInclude, AssociatedElements})
        options->addWidget(w);
    options->addStretch();
    typeLayout->addLayout(options);
    Pages->addWidget(PageType);

    // Second page: the templates with their previews, the kind's description beside.
    PageLayout = new QWidget;
    auto *layoutRow = new QHBoxLayout(PageLayout);
    layoutRow->setContentsMargins(0, 0, 0, 0);
    LayoutList = new QListWidget;
    LayoutList->setObjectName(QStringLiteral("LayoutList"));
    LayoutList->setViewMode(QListView::IconMode);
    LayoutList->setIconSize(QSize(96, 96));
    LayoutList->setGridSize(QSize(130, 136));
    LayoutList->setResizeMode(QListView::Adjust);
    LayoutList->setMovement(QListView::Static);
    LayoutList->setWordWrap(true);
    layoutRow->addWidget(LayoutList, 1);
    LayoutDescription = NewPlainLabel();
    LayoutDescription->setWordWrap(true);
    LayoutDescription->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    LayoutDescription->setFixedWidth(200);
    LayoutDescription->setTextFormat(Qt::PlainText);
    layoutRow->addWidget(LayoutDescription);
    Pages->addWidget(PageLayout);

    auto *buttons = new QHBoxLayout;
    AeroButtons = new TWizardButtons;
    buttons->addWidget(AeroButtons);
    buttons->addStretch();
    ButtonContinue = new QPushButton(GetText(3026));
    ButtonContinue->setObjectName(QStringLiteral("ButtonContinue"));
    ButtonContinue->setDefault(true);
    ButtonCancel = new QPushButton(GetText(3001));
    buttons->addWidget(ButtonContinue);
    buttons->addWidget(ButtonCancel);
    main->addLayout(buttons);

    // Event types: the kinds a list of events can show, sorted by their names.
    QList<QPair<QString, int>> events;
    // The loop needs evEVEN to evTITL to be consecutive. The code travels as item data because
    // sorting by name breaks any link between a row and its code.
    for (int c = evEVEN; c <= evTITL; ++c) events.append({EventTypeName(TEventCode(c)), c});
    std::sort(events.begin(), events.end(),
              [](const auto &a, const auto &b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto &[name, code] : events) EventTypes->addItem(name, code);
    // Preselects a row without touching evcode: activated is emitted only when the user picks an
    // entry, so EventTypesChange does not run for this.
    EventTypes->setCurrentIndex(EventTypes->findData(int(evOCCU)));

    connect(QuorCarousel1, &TQuorCarousel::Change, this, &TListWizardForm::QuorCarousel1Change);
    connect(ButtonStartPerson, &QPushButton::clicked, this, &TListWizardForm::ButtonStartPersonClick);
    connect(ButtonPersons, &QPushButton::clicked, this, &TListWizardForm::ButtonPersonsClick);
    connect(EventTypes, &QComboBox::activated, this, &TListWizardForm::EventTypesChange);
    connect(AssociatedElements, &QComboBox::activated, this, &TListWizardForm::AssociatedElementsChange);
    connect(CheckLivingOnly, &QCheckBox::toggled, this, &TListWizardForm::QuorCarousel1Change);
    connect(CheckCurrentTasks, &QCheckBox::toggled, this, &TListWizardForm::QuorCarousel1Change);
    connect(ButtonContinue, &QPushButton::clicked, this, &TListWizardForm::ContinueClick);
    connect(AeroButtons, &TWizardButtons::ForwardClick, this, &TListWizardForm::ContinueClick);
    connect(AeroButtons, &TWizardButtons::BackClick, this, &TListWizardForm::BackClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LayoutList, &QListWidget::itemDoubleClicked, this, [this] { ContinueClick(); });
}

TListWizardForm::~TListWizardForm() = default;

// A dialog can receive several show events, for instance when hidden and shown again; the flag
// keeps FormShow from filling the carousel a second time.
void TListWizardForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown) FormShow();
}

// Fills the carousel for the category, which must be set by now. Pictures come first, then groups,
// then items, since each item refers to its picture and group by index; the descriptions come
// after the items they are written to.
void TListWizardForm::FormShow()
{
    if (shown) return;
    shown = true;
    const QList<WizardItem> items = itemsOf(category);
    itemImages.clear();
    for (const WizardItem &it : items) {
        const QPixmap pic = services.picture ? services.picture(int(it.graphtype), 128) : QPixmap();
        itemImages.append(pic.isNull() ? schematicPicture(it.graphtype) : pic);
    }
    for (int i = 0; i < 3; ++i) groupBitmaps[i] = tabPicture(i);
    // The carousel is handed the addresses of members, not of locals, because it goes on using the
    // pictures after this method returns.
    QuorCarousel1->SetItemImages(&itemImages);
    QuorCarousel1->SetGroupInactiveBitmap(&groupBitmaps[0]);
    QuorCarousel1->SetGroupHoverBitmap(&groupBitmaps[1]);
    QuorCarousel1->SetGroupActiveBitmap(&groupBitmaps[2]);
    QuorCarousel1->Groups().clear();
    // The category serves as an index here, as it does for the titles in ShowTypePage, so its
    // enumerators must keep the values 0, 1 and 2 in the order charts, reports, books.
    for (int id : kGroups[category]) QuorCarousel1->Groups().append(CarouselShortName(GetText(id)));
    QuorCarousel1->Items()->Clear();
    for (int i = 0; i < items.size(); ++i) {
        const QString name = QLatin1String(items[i].command);
        // With an action the item is tied to it; without one, the caption comes from the text that
        // belongs to the command name, so the wizard also works without a main window.
        QAction *a = services.action ? services.action(name) : nullptr;
        if (a) {
            QuorCarousel1->Items()->Add(a, QString(), i, items[i].group);
        } else {
            QuorCarousel1->Items()->Add(CarouselShortName(GetText(OutputActionTextId(name))), QString(), i,
                                        items[i].group);
        }
    }
    MakeDescriptions();
    QuorCarousel1->SetItemIndex(0);
    AeroButtons->SetBackEnabled(false);
    if (layoutOnly) ShowLayoutPage();
    else ShowTypePage();
}

// Words the description from the current choice, so it must be made anew whenever startindis or
// evcode changes. An invalid index gives an empty text.
QString TListWizardForm::DescriptionOf(int index) const
{
    const QList<WizardItem> items = itemsOf(category);
    if (index < 0 || index >= items.size()) return {};
    const WizardItem &it = items[index];
    TFamTree *tree = CurrentTree();
    QStringList args;
    switch (it.arg) {
    case argName: {
        // The first chosen person counts, then the tree's home person, in the same order of
        // preference that Finish applies.
        TIndividual *p = startindis->Count() > 0 ? startindis->GetItem(0) : nullptr;
        if (!p && tree) p = tree->HomeIndividual;
        // "nobody" until a start person is chosen, as the chart options name it.
        args << (p ? personName(p) : GetText(5892));
        // This one text receives a second argument after the name.
        if (it.description == 2414) args << QStringLiteral("5");
        break;
    }
    case argPersons: {
        // Nobody chosen and everybody in the tree chosen read the same, with text 5890. Otherwise
        // one person is given by name and several by number: three chosen out of two hundred put
        // "3" into text 5891.
        const int n = startindis->Count();
        if (n == 0 || (tree && n == tree->INDIviduals.Count())) args << GetText(5890);
        else if (n == 1 && startindis->GetItem(0)) args << personName(startindis->GetItem(0));
        else args << fill(GetText(5891), {QString::number(n)});
        break;
    }
    case argEventType: args << EventTypeName(evcode); break;
    case argNone: break;
    }
    return fill(GetText(it.description), args);
}

// Call this after each change of startindis or evcode, as the items hold finished texts. The label
// on the template page follows too, except with layoutOnly, where the carousel's item says nothing
// about the output being changed.
void TListWizardForm::MakeDescriptions()
{
    for (int i = 0; i < QuorCarousel1->Items()->Count(); ++i)
        QuorCarousel1->Items()->GetItem(i)->description = DescriptionOf(i);
    if (OnLayoutPage() && !layoutOnly) LayoutDescription->setText(DescriptionOf(QuorCarousel1->ItemIndex()));
    QuorCarousel1->update();
}

bool TListWizardForm::NeedsStartPerson() const { return startsFromOnePerson(gtype); }

// The tree's home person is enough, so Continue can be enabled before anybody has been chosen.
// Null entries in startindis do not count by themselves.
bool TListWizardForm::HasStartPerson() const
{
    for (int i = 0; i < startindis->Count(); ++i)
        if (startindis->GetItem(i)) return true;
    TFamTree *tree = CurrentTree();
    return tree && tree->HomeIndividual;
}

void TListWizardForm::QuorCarousel1Change()
{
    // Once the template page shows, gtype must stay as it is, and with layoutOnly it comes from
    // the existing output; a late signal from the carousel must not overwrite it.
    if (layoutOnly || OnLayoutPage()) return;
    const int index = QuorCarousel1->ItemIndex();
    gtype = ListWizardGraphType(category, index);
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonStartPerson, ButtonPersons, EventTypes, CheckLivingOnly,
                                                       CheckCurrentTasks, LabelInclude, AssociatedElements})
        w->setVisible(false);
    // While the carousel turns, all options are hidden and the way forward is closed, so nobody
    // continues with a kind that is just passing by. The next call after it has stopped opens it
    // again.
    if (index < 0 || QuorCarousel1->IsMoving()) {
        ButtonContinue->setEnabled(false);
        AeroButtons->SetForwardEnabled(false);
        return;
    }
    if (startsFromOnePerson(gtype)) {
        ButtonStartPerson->setText(GetText(HasStartPerson() ? 20341 : 20340));
        ButtonStartPerson->setVisible(true);
    }
    ButtonPersons->setVisible(choosesPersons(gtype));
    EventTypes->setVisible(gtype == gtEvents);
    CheckLivingOnly->setVisible(gtype == gtBirthdaylist);
    CheckCurrentTasks->setVisible(gtype == gtTasks);
    LabelInclude->setVisible(gtype == gtLocations);
    AssociatedElements->setVisible(gtype == gtLocations);
    // Only kinds that start from one person can block the wizard. gtAncestors without a chosen or
    // home person disables both forward buttons, while gtSources is always allowed.
    const bool ok = !(NeedsStartPerson() && !HasStartPerson());
    ButtonContinue->setEnabled(ok);
    AeroButtons->SetForwardEnabled(ok);
}

void TListWizardForm::ButtonStartPersonClick()
{
    if (!services.choose) return;
    TChooserRequest request{TChooserMode::Select, false, GetText(20340), {}};
    if (startindis->Count() > 0 && startindis->GetItem(0)) request.preselect.append(startindis->GetItem(0));
    const auto chosen = services.choose(request);
    // Cancelling, or an answer without a person, keeps the earlier choice, which is why startindis
    // is cleared only below this line.
    if (!chosen || chosen->isEmpty() || !chosen->first()) return;
    // Both person buttons write to the same startindis, so choosing one start person replaces a
    // selection of many made for another kind.
    startindis->clear();
    startindis->append(chosen->first());
    MakeDescriptions();
    QuorCarousel1Change();
}

void TListWizardForm::ButtonPersonsClick()
{
    if (!services.choose) return;
    TChooserRequest request{TChooserMode::Select, true, GetText(20342), {}};
    for (int i = 0; i < startindis->Count(); ++i)
        if (startindis->GetItem(i)) request.preselect.append(startindis->GetItem(i));
    const auto chosen = services.choose(request);
    if (!chosen || chosen->isEmpty()) return;
    startindis->clear();
    for (TIndividual *p : *chosen) startindis->append(p);
    MakeDescriptions();
    QuorCarousel1Change();
}

void TListWizardForm::EventTypesChange(int index)
{
    if (index < 0) return;
    evcode = TEventCode(EventTypes->itemData(index).toInt());
    MakeDescriptions();
    QuorCarousel1Change();
}

void TListWizardForm::AssociatedElementsChange(int index)
{
    const TCreateAssociatedElements values[] = {caeIndividuals, caeEvents, caeNone};
    if (index >= 0 && index < 3) OptionAssociatedElements = values[index];
    QuorCarousel1Change();
}

bool TListWizardForm::OnLayoutPage() const { return Pages->currentWidget() == PageLayout; }

void TListWizardForm::ShowTypePage()
{
    // The page has to be switched before QuorCarousel1Change is called at the end, because that
    // method returns at once while the template page is current.
    Pages->setCurrentWidget(PageType);
    const int titles[] = {20300, 20310, 20320};
    LabelTitle->setText(GetText(titles[category]));
    AeroButtons->SetBackEnabled(false);
    ButtonContinue->setText(GetText(3026));
    QuorCarousel1->setFocus();
    QuorCarousel1Change();
}

void TListWizardForm::FillLayoutList()
{
    const bool chart = IsChartGraphType(gtype);
    const QString ext = chart ? QStringLiteral("ZoltChartLayout") : QStringLiteral("ZoltReportLayout");
    // A supplied listLayouts takes the place of reading the layout folder and resources. Kinds
    // that are not charts are offered the report templates.
    const QList<TListWizardLayout> layouts = services.listLayouts ? services.listLayouts(ext) : listedLayouts(ext, services.layoutFolder);
    LayoutList->clear();
    for (const TListWizardLayout &l : layouts) {
        auto *item = new QListWidgetItem(ListWizardLayoutCaption(l.name), LayoutList);
        QPixmap preview = l.preview;
        if (preview.isNull()) {
            // A template without a preview: a blank page.
            preview = QPixmap(96, 96);
            preview.fill(Qt::transparent);
            QPainter p(&preview);
            p.setPen(QColor(136, 138, 133));
            p.setBrush(Qt::white);
            p.drawRect(18, 4, 60, 86);
            p.setPen(QPen(QColor(211, 215, 207), 2));
            for (int y = 16; y < 80; y += 8) p.drawLine(26, y, y % 16 ? 62 : 70, y);
        }
        item->setIcon(QIcon(preview));
        // The item shows the caption but carries the key, since the two differ for built-in
        // templates; Finish stores the first as the name and loads by the second.
        item->setData(Qt::UserRole, ListWizardLayoutKey(l.name));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
}

void TListWizardForm::ShowLayoutPage()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Refilling deletes the old items and any selection with them, so going back and forward again
    // starts from Standard.
    FillLayoutList();
    Pages->setCurrentWidget(PageLayout);
    LabelTitle->setText(GetText(20330));
    if (layoutOnly) {
        LayoutDescription->clear();
        ButtonContinue->setText(GetText(3000));
        AeroButtons->SetBackEnabled(false);
        // The output's current layout to start with.
        if (graphoutput && !SelectLayout(graphoutput->LayoutName)) SelectLayout(QStringLiteral("Standard"));
    } else {
        LayoutDescription->setText(DescriptionOf(QuorCarousel1->ItemIndex()));
        AeroButtons->SetBackEnabled(true);
    }
    if (!LayoutList->currentItem() || !LayoutList->currentItem()->isSelected()) SelectLayout(QStringLiteral("Standard"));
    ButtonContinue->setEnabled(true);
    AeroButtons->SetForwardEnabled(true);
    LayoutList->setFocus();
    QApplication::restoreOverrideCursor();
}

// Takes the first item whose caption matches exactly, case included. The item is made both current
// and selected because Finish and SelectedLayoutCaption test for both.
bool TListWizardForm::SelectLayout(const QString &caption)
{
    for (int i = 0; i < LayoutList->count(); ++i) {
        QListWidgetItem *item = LayoutList->item(i);
        if (item->text() == caption) {
            LayoutList->setCurrentItem(item);
            item->setSelected(true);
            return true;
        }
    }
    return false;
}

QString TListWizardForm::SelectedLayoutCaption() const
{
    QListWidgetItem *item = LayoutList->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TListWizardForm::BackClick()
{
    if (!OnLayoutPage() || layoutOnly) return;
    ShowTypePage();
}

void TListWizardForm::ContinueClick()
{
    if (!OnLayoutPage()) {
        // The Forward button comes here as well, so the enabled state of Continue, kept up to date
        // by QuorCarousel1Change, is the common gate to the second page.
        if (!ButtonContinue->isEnabled()) return;
        ShowLayoutPage();
        return;
    }
    // Must be noted before Finish, which sets graphform itself. It tells a form made here, to be
    // deleted on failure, from one the caller passed in, which is left alone.
    const bool created = !graphform;
    try {
        Finish();
    } catch (const std::exception &e) {
        // Undoes the wait cursor that Finish set, as the exception skipped its own restore. The
        // form owns the output, so deleting it also makes graphoutput invalid and both pointers
        // are cleared.
        QApplication::restoreOverrideCursor();
        if (created) {
            delete graphform;
            graphform = nullptr;
            graphoutput = nullptr;
        }
        if (services.message) services.message(QString::fromUtf8(e.what()), GetText(36602));
        reject();
    }
}

void TListWizardForm::Finish()
{
    QListWidgetItem *chosen = LayoutList->currentItem();
    // The user may have clicked into empty space, leaving nothing selected; Standard is then
    // taken, and the literals below cover even an empty list.
    if (!chosen || !chosen->isSelected()) SelectLayout(QStringLiteral("Standard"));
    chosen = LayoutList->currentItem();
    const QString caption = chosen ? chosen->text() : QStringLiteral("Standard");
    const QString key = chosen ? chosen->data(Qt::UserRole).toString() : QStringLiteral("*Standard");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    hide();
    if (!graphform && !layoutOnly) {
        TFamTree *tree = CurrentTree();
        TIndividual *home = tree ? tree->HomeIndividual : nullptr;
        TIndividuals persons;
        for (int i = 0; i < startindis->Count(); ++i) {
            TIndividual *p = startindis->GetItem(i);
            // An empty entry in startindis stands for the home person; without a home person it is
            // dropped.
            if (!p) p = home;
            if (p) persons.append(p);
        }
        // Only kinds that start from one person fall back to the home person. For a list of
        // persons with nobody chosen, the empty list is passed on as it is.
        if (persons.Count() == 0 && startsFromOnePerson(gtype) && home) persons.append(home);
        TEventCodeSet codes;
        codes.set(evcode);
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtype, &persons, codes, nullptr);
        if (!out) throw std::runtime_error("CreateGraphOuput failed.");
        auto *form = new TGraphForm;
        // The form takes over ownership of the output; graphoutput is from here on just a pointer
        // into the form, valid as long as the form lives.
        form->SetGraphOutput(std::move(out));
        form->SetContentCaptions(form->GraphOutput);
        graphform = form;
        graphoutput = form->GraphOutput;
    }
    if (graphoutput) {
        // An output in a window gets its new template the one way that first clears
        // what points into the old one.
        const auto load = [&] {
            ListWizardLoadLayout(graphoutput, key, caption, services.layoutFolder);
            return true;
        };
        if (graphform) graphform->ReplaceTemplate(load);
        else load();
        // Fetched after the template is loaded, so that the wizard's options are written on top of
        // what the template set. An unchecked box leaves the template's own Condition in place.
        TRenderSettings *rs = graphoutput->rendersettings.get();
        if (rs && gtype == gtTasks && CheckCurrentTasks->isChecked()) rs->Condition = QStringLiteral("PROGRESS<100");
        if (rs && gtype == gtLocations) rs->CreateAssociatedElements = OptionAssociatedElements;
        if (rs && gtype == gtBirthdaylist && CheckLivingOnly->isChecked()) rs->Condition = QStringLiteral("DECEASED=\"\"");
        graphoutput->LayoutName = caption;
        graphoutput->LayoutModified = false;
        // The builder comes last because it needs the template and the conditions in place. An
        // output passed in without a form is not built here.
        if (graphform) graphform->RunBuilder(layoutOnly);
    }
    QApplication::restoreOverrideCursor();
    accept();
}

bool TListWizardForm::SelectLayoutOnly(TGraphForm *form, TGraphOutput *output)
{
    // Without an output there is nothing to give a layout.
    if (!output) return false;
    // Presets what the first page would otherwise collect. The caller keeps ownership of form and
    // output, and form may be null. The category only has to be valid for filling the hidden
    // carousel, so everything that is not a chart counts as a report.
    graphform = form;
    graphoutput = output;
    gtype = output->graphtype;
    category = IsChartGraphType(gtype) ? charts : reports;
    layoutOnly = true;
    return RunModal() == QDialog::Accepted;
}

int TListWizardForm::RunModal()
{
    // The hook replaces the whole modal run. FormShow is started by the show event, so a hook that
    // does not show the dialog has to call it itself if it needs the pages filled.
    if (ExecHook) return ExecHook(*this);
    return exec();
}
