// The Format page of the ribbon: fonts, paragraphs and boxes of the current output
// window's selection, with the colour menus, the gradient and shadow galleries and the
// border widths.
#include "controls/QuorColorSwatch.h"
#include "controls/QuorRibbonGallery.h"
#include "controls/ShellDialogs.h"
#include "designer/BoxPresetPictures.h"
#include "designer/ColorPicker.h"
#include "designer/FormatGradient.h"
#include "designer/FormatParagraph.h"
#include "designer/Graph.h"
#include "model/Language.h"
#include "shell/MainForm.h"
#include "shell/RibbonPictures.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace
{
// Colours hold red in the low byte and blue in the high one, so #4F81BD is written 0xBD814F. White
// and black read the same either way round.
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kBlack = 0;
constexpr quint32 kBlue = 0xBD814F; // #4F81BD

// The digit of a preset command: 5 unless its caption is the family letter and a digit.
int presetDigit(const QAction *sender, QChar family)
{
    // A null sender gives an empty caption, which falls through to the answer 5.
    const QString c = sender ? sender->text() : QString();
    // "L7" asked for with family L passes this test and yields 7. "H7" asked for with L yields 5,
    // which the gradient and hard shadow handlers take as no preset chosen.
    if (c.size() != 2 || c[0] != family) return 5;
    return c[1].isDigit() ? c[1].digitValue() : 5;
}
} // namespace

// Gives null both when there is no current output window and when the current one is not a
// TGraphForm. Callers have to test the result before using it.
TGraphForm *TMainForm::FormatTarget() const
{
    return dynamic_cast<TGraphForm *>(CurrentGraph());
}

// ------------------------------------------------------------------ actions and menus

void TMainForm::CreateFormatActions()
{
    // One row per command. The tag doubles as a text number: 3675 belongs to BoxBackgroundImage
    // here and is also passed to GetText for the title of its file dialog.
    struct Def {
        const char *name;
        int tag;
        const char *icon;
        bool available;
        bool checkable;
    };
    // BoxGradient, BoxBorderWidthMenu and BoxShadowColorMenu get no handler in this method.
    // BuildFormatGroups reads their captions for its submenus, so these rows are needed although
    // nothing is connected to them here.
    static const Def defs[] = {
        {"FormatFontCaseNormal", 1971, "", true, true},
        {"FormatFontUppercase", 1970, "", true, true},
        {"FormatFontSmallCaps", 32601, "", true, true},
        {"FormatFontColorX", 5626, "", true, false},
        {"FormatFontConditional", 5571, "", true, false},
        {"FormatFrameConditional", 5572, "", true, false},
        {"BoxFillColor", 3670, "", true, false},
        {"BoxBackgroundImage", 3675, "image-x-generic", true, false},
        {"BoxGradient", 3671, "", true, false},
        {"FormatBoxLightGradientHeader", 3660, "", true, false},
        {"FormatBoxDarkGradientHeader", 3661, "", true, false},
        {"FormatBoxGradientOff", 3662, "", true, false},
        {"FormatBoxGradientDetails", 3663, "", true, false},
        {"BoxBorderNone", 5616, "", true, true},
        {"BoxBorderColor", 3681, "", true, false},
        {"BoxBorderWidthMenu", 5604, "", true, false},
        {"BoxShadowOff", 3691, "", true, true},
        {"BoxShadowColor", 3695, "", true, false},
        {"BoxShadowColorMenu", 5670, "", true, false},
        {"BoxShadowDetail", 3694, "", true, false},
        {"FormatBoxHardShadowHeader", 3692, "", true, false},
        {"FormatBoxSoftShadowHeader", 3693, "", true, false},
    };
    for (const Def &d : defs) {
        QAction *a = AddAction(QLatin1String(d.name), d.tag, QLatin1String(d.icon), d.available);
        a->setCheckable(d.checkable);
    }
    // ApplyFormatStates hides the command again when it runs, so showing it would take a change in
    // both places.
    Action(QStringLiteral("FormatFontSmallCaps"))->setVisible(false);

    // Border widths: one radio group; the caption is the width itself.
    auto *widths = new QActionGroup(this);
    // BuildFormatGroups walks the same table and finds these actions again by name, so a new width
    // needs only a new entry in kBorderWidths.
    for (const TBorderWidthDef &w : kBorderWidths) {
        QAction *a = AddAction(QLatin1String(w.name), 0, QString(), true);
        a->setText(QLatin1String(w.caption));
        a->setCheckable(true);
        widths->addAction(a);
        // Several entries show checked at once (every width up to the current one).
        widths->setExclusive(false);
        // The width is copied into the lambda, so a click needs neither the loop variable nor the
        // caption to know its value.
        const double width = w.width;
        connect(a, &QAction::triggered, this, [this, width] { BoxBorderWidthExecute(width); });
    }

    // Gradient and shadow presets; the centre cells of three families are placeholders.
    struct Family {
        // The prefix begins the action names and the letter begins the captions. placeholder5
        // marks the families whose cell 5 is only a filler. Soft shadows have a real cell 5, a
        // shadow without offset.
        const char *prefix;
        QChar letter;
        bool placeholder5;
    };
    static const Family families[] = {{"FormatBoxLightGradient", u'L', true},
                                      {"FormatBoxDarkGradient", u'D', true},
                                      {"FormatBoxHardShadow", u'H', true},
                                      {"FormatBoxSoftShadow", u'S', false}};
    for (const Family &f : families) {
        for (int d = 1; d <= 9; ++d) {
            // A filler gets a longer name, as in FormatBoxLightGradient5dummy. addPresetGallery
            // puts the same name together on its own, so the two spellings must stay alike.
            const bool dummy = d == 5 && f.placeholder5;
            const QString name = QLatin1String(f.prefix) + QString::number(d) + (dummy ? QStringLiteral("dummy") : QString());
            QAction *a = AddAction(name, 0, QString(), true);
            // The caption is data as well as text: the handlers get back the digit and, for
            // shadows, the softness from strings such as "L7" or "S3". A different caption format
            // would make presetDigit answer 5.
            a->setText(QString(f.letter) + QString::number(d));
            const bool gradient = f.letter == u'L' || f.letter == u'D';
            if (gradient) {
                // The icon uses the same end colour and the same angle function as the execute
                // methods, so the picture matches what a click applies.
                a->setIcon(GradientPresetIcon(f.letter == u'L' ? kWhite : kBlack, PresetGradientAngle(d), dummy));
            } else {
                // Splits the digit into a column and a row from -1 to 1. Digit 1 gives x = -1, y =
                // 1; digit 5 gives 0, 0; digit 9 gives x = 1, y = -1. FormatBoxShadowExecute
                // repeats this formula and the factor 2, so change both together.
                const int x = (d - 1) % 3 - 1, y = 1 - (d - 1) / 3;
                a->setIcon(ShadowPresetIcon(x * 2, y * 2, f.letter == u'S'));
            }
            if (dummy) {
                // The filler is disabled and the loop moves on before the connect below, so it
                // keeps its place in the grid without a command behind it.
                a->setEnabled(false);
                a->setProperty("Placeholder", true);
                continue;
            }
            // The action passes itself along because the execute methods read its caption. H and S
            // share one handler, which tells them apart by the first letter.
            connect(a, &QAction::triggered, this, [this, a, letter = f.letter] {
                if (letter == u'L') FormatBoxLightGradientExecute(a);
                else if (letter == u'D') FormatBoxDarkGradientExecute(a);
                else FormatBoxShadowExecute(a);
            });
        }
    }

    // For commands with their own method in this class. Those methods look up the target window
    // themselves.
    auto on = [this](const char *name, auto handler) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this, handler);
    };
    // The output window's toggling commands: the ribbon's tick after the click is the
    // state the window's command takes.
    auto toggle = [this](const char *name, void (TGraphForm::*op)(bool), bool refresh) {
        // The commands wired here that are missing from the table above, such as FormatFontBold,
        // must already be registered under these names, or there is nothing to connect to.
        QAction *a = Action(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, a, op, refresh] {
            // The window is looked up at the click and not when connecting, because the current
            // output window can change in between. Without a target the click changes no
            // formatting.
            TGraphForm *g = FormatTarget();
            if (!g) return;
            (g->*op)(a->isChecked());
            if (refresh) EnableMenus(false);
        });
    };
    // The last argument decides whether EnableMenus follows the command. It does for these, but
    // not for subscript and superscript.
    toggle("FormatFontBold", &TGraphForm::FontBoldExecute, true);
    toggle("FormatFontItalic", &TGraphForm::FontItalicExecute, true);
    toggle("FormatFontUnderline", &TGraphForm::FontUnderlineExecute, true);
    toggle("FormatFontSubscript", &TGraphForm::FontSubscriptExecute, false);
    toggle("FormatFontSuperscript", &TGraphForm::FontSuperscriptExecute, false);
    toggle("FormatFontUppercase", &TGraphForm::FontUppercaseExecute, true);
    toggle("FormatFontSmallCaps", &TGraphForm::FontSmallcapsExecute, true);
    // Like toggle, but for window commands without a state argument. The tick is not passed on,
    // and EnableMenus follows each command that found a target.
    auto plain = [this](const char *name, void (TGraphForm::*op)()) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this, [this, op] {
            TGraphForm *g = FormatTarget();
            if (!g) return;
            (g->*op)();
            EnableMenus(false);
        });
    };
    plain("FormatFontCaseNormal", &TGraphForm::FontNormalCaseExecute);
    plain("FormatParagraphAlignLeft", &TGraphForm::FontLeftJustifyExecute);
    plain("FormatParagraphAlignCenter", &TGraphForm::FontCenterJustifyExecute);
    plain("FormatParagraphAlignRight", &TGraphForm::FontRightJustifyExecute);
    plain("BoxShadowDetail", &TGraphForm::FrameShadowDetailExecute);
    on("FormatFontColorX", &TMainForm::FormatFontColorXExecute);
    on("FormatParagraph", &TMainForm::FormatParagraphExecute);
    on("BoxTransparent", &TMainForm::BoxTransparentExecute);
    on("BoxFillColor", &TMainForm::BoxFillColorExecute);
    on("BoxBackgroundImage", &TMainForm::BoxBackgroundImageExecute);
    on("FormatBoxGradientOff", &TMainForm::FormatBoxGradientOffExecute);
    on("FormatBoxGradientDetails", &TMainForm::FormatBoxGradientDetailsExecute);
    on("BoxBorderNone", &TMainForm::BoxBorderNoneExecute);
    on("BoxBorderColor", &TMainForm::BoxBorderColorExecute);
    on("BoxShadowOff", &TMainForm::BoxShadowOffExecute);
    on("BoxShadowColor", &TMainForm::BoxShadowColorExecute);
}

namespace
{
// A colour menu's two panels: design colours and base colours, each under its heading.
QPair<TQuorColorSwatches *, TQuorColorSwatches *> addSwatchPanels(QMenu *menu, const QString &name)
{
    // Builds one heading with its swatches beneath it. The heading action keeps its text number in
    // the Tag property next to the translated text.
    auto panel = [&](TColorPalette palette, int heading, const QString &objectName) {
        menu->addSection(GetText(heading))->setProperty("Tag", heading);
        auto *s = new TQuorColorSwatches(menu);
        s->setObjectName(objectName);
        s->SetColorPalette(palette);
        // Only the design palette has its first row set apart. The base palette is a single low
        // strip, hence the two heights below.
        s->SetFirstRowSeperate(palette == cpDesign);
        // The width allows 17 pixels per swatch plus 3: a row of 10 would need 173. It is worked
        // out after the palette is set, from the count the widget then reports.
        s->setFixedSize(17 * s->SwatchesPerRow() + 3, palette == cpDesign ? 87 : 19);
        // A menu takes actions only, so the widget is wrapped in one. The QWidgetAction takes
        // ownership of the swatches and belongs to the menu itself.
        auto *wa = new QWidgetAction(menu);
        wa->setDefaultWidget(s);
        menu->addAction(wa);
        return s;
    };
    // The order of creation puts the design colours on top, but the pair is returned the other way
    // round: first is the base panel, named with 1, and second the design panel, named with 2.
    // Callers store them in that order.
    TQuorColorSwatches *design = panel(cpDesign, 5671, name + QStringLiteral("2"));
    TQuorColorSwatches *base = panel(cpStandard, 5672, name + QStringLiteral("1"));
    return {base, design};
}

// A preset gallery of nine 40 x 40 cells in three rows.
TQuorRibbonGallery *addPresetGallery(QMenu *menu, TMainForm *form, const QString &prefix, int heading,
                                     bool placeholder5)
{
    // The heading goes in before the gallery, so one menu can hold two galleries, each under its
    // own title.
    menu->addSection(GetText(heading))->setProperty("Tag", heading);
    auto *g = new TQuorRibbonGallery(menu);
    g->setObjectName(prefix + QStringLiteral("Gallery"));
    g->SetStyle(drgMenu);
    g->SetShowScrollButtons(false);
    g->SetItemWidth(40);
    g->SetItemHeight(40);
    // Comes to 126 by 124 pixels for the 120 by 120 of the cells. Cutting it to the exact cell
    // size would lose cells at the edge.
    g->setFixedSize(3 * 40 + 6, 3 * 40 + 4); // the gallery draws a cell only with room to spare
    // Cells are added in the order of kPresetKeypad, not in the order 1 to 9. ApplyFormatStates
    // selects a cell by index, so the indexes in TMenuStates have to count in this order too.
    for (int d : kPresetKeypad) {
        const QString name =
            prefix + QString::number(d) + (d == 5 && placeholder5 ? QStringLiteral("dummy") : QString());
        // The actions come from CreateFormatActions, which therefore has to run first. Its
        // connection is also the older one, so the preset is applied before the connection made
        // below closes the menu.
        QAction *a = form->Action(name);
        g->AddItem(a);
        // A chosen cell closes the menu.
        QObject::connect(a, &QAction::triggered, g, [g] { CloseParentMenus(g); });
    }
    auto *wa = new QWidgetAction(menu);
    wa->setDefaultWidget(g);
    menu->addAction(wa);
    return g;
}

// Opening a colour menu forgets the hot cells of its swatches.
void clearHotOnShow(QMenu *menu, std::initializer_list<TQuorColorSwatches *> swatches)
{
    // The list is copied because the array behind an initializer_list ends with the call, while
    // the lambda runs at each later opening of the menu.
    QList<TQuorColorSwatches *> list(swatches);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [list] {
        for (TQuorColorSwatches *s : list) {
            // An artificial Leave event makes the swatches drop their highlight as if the pointer
            // had moved off. sendEvent delivers it at once, so an event on the stack is enough.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(s, &leave);
        }
    });
}
} // namespace

// Needs the actions of CreateFormatActions. It lays out the groups from left to right in the order
// of the AddGroup calls, and stores the boxes, swatches and galleries in fields that
// ApplyFormatStates later fills from the selection.
void TMainForm::BuildFormatGroups()
{
    // The menu shows the registered actions themselves, not copies, so ticks, captions and
    // visibility set elsewhere appear here too.
    auto menuOf = [this](std::initializer_list<const char *> names) {
        auto *m = new QMenu(this);
        for (const char *n : names) m->addAction(Action(QLatin1String(n)));
        return m;
    };
    // Closes the menus before running the handler, so the colour is applied once the popup has
    // been told to go. The swatch is the context object, so the connection ends with it.
    auto chooseColor = [](TQuorColorSwatches *s, auto handler) {
        connect(s, &TQuorColorSwatches::SelectColor, s, [s, handler](TQuorColorSwatches *, quint32 c) {
            CloseParentMenus(s);
            handler(c);
        });
    };

    // Font group: face and size boxes, then the small commands.
    AddGroup(PageFormat, QStringLiteral("RibbonGroupFormatFont"));
    auto *boxes = new QWidget;
    boxes->setObjectName(QStringLiteral("FormatFontBoxes"));
    auto *bl = new QVBoxLayout(boxes);
    bl->setContentsMargins(0, 2, 0, 2);
    bl->setSpacing(4);
    auto *face = new QFontComboBox(boxes);
    face->setObjectName(QStringLiteral("FormatFontFace"));
    face->setEditable(true);
    // No entry is selected at the start, so the box does not name a font before a selection has
    // been read.
    face->setCurrentIndex(-1);
    face->setMaximumWidth(150);
    auto *size = new QComboBox(boxes);
    size->setObjectName(QStringLiteral("FormatFontSize"));
    size->setEditable(true);
    // The list is only a suggestion. The box is editable, and FormatFontSizeChange parses whatever
    // text it is given.
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) size->addItem(QString::number(s));
    size->setCurrentIndex(-1);
    size->setMaximumWidth(60);
    bl->addWidget(face);
    bl->addWidget(size);
    bl->addStretch();
    boxes->resize(150, TQuorRibbonGroup::ContentHeight - 4);
    FormatFontFace = face;
    FormatFontSize = size;
    // activated is emitted for choices of the user, not for changes made by code.
    // ApplyFormatStates can therefore fill both boxes without sending the values back to the
    // window as new formatting.
    connect(face, &QComboBox::activated, this, [this, face] { FormatFontFaceChange(face->currentText()); });
    connect(size, &QComboBox::activated, this, [this, size] { FormatFontSizeChange(size->currentText()); });
    Group(QStringLiteral("RibbonGroupFormatFont"))->AddControl(boxes);
    for (const char *n : {"FormatFontBold", "FormatFontItalic", "FormatFontUnderline", "FormatFontSubscript",
                          "FormatFontSuperscript"})
        Btn(QStringLiteral("RibbonGroupFormatFont"), QLatin1String(n), bsSmall);
    Btn(QStringLiteral("RibbonGroupFormatFont"), QStringLiteral("FormatFontCase"), bsSmall,
        menuOf({"FormatFontCaseNormal", "FormatFontUppercase", "FormatFontSmallCaps"}));
    auto *fontColorMenu = new QMenu(this);
    auto fontPanels = addSwatchPanels(fontColorMenu, QStringLiteral("FormatFontColorSwatches"));
    fontColorMenu->addSeparator();
    fontColorMenu->addAction(Action(QStringLiteral("FormatFontColorX")));
    // first is the base panel and second the design panel, as addSwatchPanels returns them. The
    // box, border and shadow fields ending in 1 and 2 follow the same rule.
    FontColorSwatches = fontPanels.first;
    FontColorSwatches2 = fontPanels.second;
    chooseColor(FontColorSwatches, [this](quint32 c) { FormatFontColorChange(c); });
    chooseColor(FontColorSwatches2, [this](quint32 c) { FormatFontColorChange(c); });
    clearHotOnShow(fontColorMenu, {FontColorSwatches, FontColorSwatches2});
    Btn(QStringLiteral("RibbonGroupFormatFont"), QStringLiteral("FormatFontColor"), bsSmall, fontColorMenu);

    AddGroup(PageFormat, QStringLiteral("RibbonGroupFormatParagraph"));
    for (const char *n : {"FormatParagraphAlignLeft", "FormatParagraphAlignCenter", "FormatParagraphAlignRight"})
        Btn(QStringLiteral("RibbonGroupFormatParagraph"), QLatin1String(n), bsSmall);
    Btn(QStringLiteral("RibbonGroupFormatParagraph"), QStringLiteral("FormatParagraph"), bsSmall);
    AddGroup(PageFormat, QStringLiteral("RibbonGroupFormatConditional"));
    // The button is created first because the conditional menu is built onto it.
    BuildConditionalMenu(Btn(QStringLiteral("RibbonGroupFormatConditional"), QStringLiteral("FormatConditional"), bsLarge));

    AddGroup(PageFormat, QStringLiteral("RibbonGroupFormatBox"));
    // The box gallery: one action per box style preset.
    auto *boxGallery = new TQuorRibbonGallery;
    boxGallery->setObjectName(QStringLiteral("RibbonBoxGallery"));
    boxGallery->SetItemWidth(48);
    boxGallery->SetItemHeight(48);
    boxGallery->SetPopupWidth(424);
    boxGallery->resize(200, TQuorRibbonGroup::ContentHeight - 4);
    const QList<TFrameStylePreset> &presets = FrameStylePresets();
    // The index ties a cell to its preset: the lambda passes it to RibbonBoxGalleryChange, which
    // looks it up in FrameStylePresets again. The cell's label counts from 1, so preset 4 is
    // labelled 5.
    for (int i = 0; i < presets.size(); ++i) {
        auto *a = new QAction(this);
        a->setObjectName(QStringLiteral("BoxAction%1").arg(i));
        a->setIcon(BoxPresetIcon(presets[i]));
        a->setProperty("PresetIndex", i);
        connect(a, &QAction::triggered, this, [this, i] { RibbonBoxGalleryChange(i); });
        boxGallery->AddItem(a, QString::number(i + 1));
    }
    BoxGallery = boxGallery;
    Group(QStringLiteral("RibbonGroupFormatBox"))->AddControl(boxGallery);

    // Box design: fill colours, transparent, more colours, gradients, picture.
    auto *design = new QMenu(this);
    auto fill = addSwatchPanels(design, QStringLiteral("BoxColorSwatches"));
    BoxColorSwatches1 = fill.first;
    BoxColorSwatches2 = fill.second;
    chooseColor(BoxColorSwatches1, [this](quint32 c) { BoxColorChange(c); });
    chooseColor(BoxColorSwatches2, [this](quint32 c) { BoxColorChange(c); });
    clearHotOnShow(design, {BoxColorSwatches1, BoxColorSwatches2});
    design->addSeparator();
    design->addAction(Action(QStringLiteral("BoxFillColor")));
    design->addAction(Action(QStringLiteral("BoxTransparent")));
    // A submenu is shown through its own menuAction, not through the registered BoxGradient
    // action. Caption and tag are therefore carried over by hand, and the same is done for the
    // border width and shadow colour submenus.
    auto *gradient = new QMenu(design);
    gradient->menuAction()->setText(Action(QStringLiteral("BoxGradient"))->text());
    gradient->menuAction()->setObjectName(QStringLiteral("BoxGradientMenu"));
    gradient->menuAction()->setProperty("Tag", 3671);
    LightGradientGallery = addPresetGallery(gradient, this, QStringLiteral("FormatBoxLightGradient"), 3660, true);
    DarkGradientGallery = addPresetGallery(gradient, this, QStringLiteral("FormatBoxDarkGradient"), 3661, true);
    gradient->addSeparator();
    gradient->addAction(Action(QStringLiteral("FormatBoxGradientOff")));
    gradient->addAction(Action(QStringLiteral("FormatBoxGradientDetails")));
    design->addMenu(gradient);
    design->addAction(Action(QStringLiteral("BoxBackgroundImage")));
    Btn(QStringLiteral("RibbonGroupFormatBox"), QStringLiteral("BoxDesign"), bsSmall, design);

    // Border: colours, none, more colours, widths.
    auto *border = new QMenu(this);
    auto line = addSwatchPanels(border, QStringLiteral("BoxBorderSwatches"));
    BoxBorderSwatches1 = line.first;
    BoxBorderSwatches2 = line.second;
    chooseColor(BoxBorderSwatches1, [this](quint32 c) { BoxBorderColorChange(c); });
    chooseColor(BoxBorderSwatches2, [this](quint32 c) { BoxBorderColorChange(c); });
    clearHotOnShow(border, {BoxBorderSwatches1, BoxBorderSwatches2});
    border->addSeparator();
    border->addAction(Action(QStringLiteral("BoxBorderNone")));
    border->addAction(Action(QStringLiteral("BoxBorderColor")));
    auto *widthMenu = new QMenu(border);
    widthMenu->menuAction()->setText(Action(QStringLiteral("BoxBorderWidthMenu"))->text());
    widthMenu->menuAction()->setProperty("Tag", 5604);
    // The menu lists the widths in table order.
    for (const TBorderWidthDef &w : kBorderWidths) widthMenu->addAction(Action(QLatin1String(w.name)));
    border->addMenu(widthMenu);
    Btn(QStringLiteral("RibbonGroupFormatBox"), QStringLiteral("BoxBorder"), bsSmall, border);

    // Shadow: hard and soft galleries, off, colours, details.
    auto *shadow = new QMenu(this);
    // The last argument must agree with placeholder5 in CreateFormatActions. With true for soft
    // shadows the gallery would look for a "dummy" action that was not created.
    HardShadowGallery = addPresetGallery(shadow, this, QStringLiteral("FormatBoxHardShadow"), 3692, true);
    SoftShadowGallery = addPresetGallery(shadow, this, QStringLiteral("FormatBoxSoftShadow"), 3693, false);
    shadow->addSeparator();
    shadow->addAction(Action(QStringLiteral("BoxShadowOff")));
    auto *shadowColors = new QMenu(shadow);
    shadowColors->menuAction()->setText(Action(QStringLiteral("BoxShadowColorMenu"))->text());
    shadowColors->menuAction()->setProperty("Tag", 5670);
    auto shade = addSwatchPanels(shadowColors, QStringLiteral("BoxShadowSwatches"));
    BoxShadowSwatches1 = shade.first;
    BoxShadowSwatches2 = shade.second;
    chooseColor(BoxShadowSwatches1, [this](quint32 c) { BoxShadowColorChange(c); });
    chooseColor(BoxShadowSwatches2, [this](quint32 c) { BoxShadowColorChange(c); });
    // Tied to the submenu and not to the shadow menu, since the swatches come into view only when
    // the submenu opens.
    clearHotOnShow(shadowColors, {BoxShadowSwatches1, BoxShadowSwatches2});
    shadowColors->addSeparator();
    shadowColors->addAction(Action(QStringLiteral("BoxShadowColor")));
    shadow->addMenu(shadowColors);
    shadow->addAction(Action(QStringLiteral("BoxShadowDetail")));
    Btn(QStringLiteral("RibbonGroupFormatBox"), QStringLiteral("BoxShadow"), bsSmall, shadow);
}

// Brings the controls in line with the selection: the galleries take their index from s, the boxes
// and swatches their values from g.
void TMainForm::ApplyFormatStates(const TMenuStates &s, const TOutputMenuState *g)
{
    // Small capitals are kept from the menu.
    if (QAction *a = Action(QStringLiteral("FormatFontSmallCaps"))) a->setVisible(false);
    ApplyConditionalStates();
    // Without an output state the boxes, swatches and galleries keep what they showed last. The
    // two steps above are done in either case.
    if (!g) return;
    // A box with the keyboard focus is left alone, so a refresh does not overwrite a name or size
    // while it is being typed.
    if (FormatFontFace && !FormatFontFace->hasFocus()) {
        // For an empty font name the list selection is dropped as well, so that no entry stays
        // current behind the empty text.
        if (g->fontName.isEmpty()) FormatFontFace->setCurrentIndex(-1);
        FormatFontFace->setEditText(g->fontName);
    }
    if (FormatFontSize && !FormatFontSize->hasFocus())
        FormatFontSize->setEditText(g->fontSize > 0 ? QString::number(g->fontSize) : QString());
    if (FontColorSwatches2) FontColorSwatches2->SetColor(g->fontColor);
    for (TQuorColorSwatches *w : {BoxColorSwatches1, BoxColorSwatches2})
        if (w) w->SetColor(g->fillColor);
    for (TQuorColorSwatches *w : {BoxBorderSwatches1, BoxBorderSwatches2})
        if (w) w->SetColor(g->borderColor);
    for (TQuorColorSwatches *w : {BoxShadowSwatches1, BoxShadowSwatches2})
        if (w) w->SetColor(g->shadowColor);
    if (LightGradientGallery) LightGradientGallery->SetItemIndex(s.lightGradient);
    if (DarkGradientGallery) DarkGradientGallery->SetItemIndex(s.darkGradient);
    if (HardShadowGallery) HardShadowGallery->SetItemIndex(s.hardShadow);
    if (SoftShadowGallery) SoftShadowGallery->SetItemIndex(s.softShadow);
}

// ------------------------------------------------------------------ font commands

void TMainForm::FormatFontFaceChange(const QString &name)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    // Blank text is not taken as a font name and leaves the selection's font alone.
    if (!name.trimmed().isEmpty()) g->SetFontName(name.trimmed());
    EnableMenus(false);
}

void TMainForm::FormatFontSizeChange(const QString &size)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    bool ok = false;
    // Only whole numbers pass. "12.5", "abc" or an empty text clear ok and leave the size as it
    // is, while "2000" is a valid number and is cut to 1638 below.
    const int points = size.trimmed().toInt(&ok);
    // Bounded so that a typed size cannot make the layout build giant runs.
    if (ok) g->SetFontSize(std::min(points, 1638));
    EnableMenus(false);
}

void TMainForm::FormatFontColorChange(quint32 color)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    g->SetFontColor(color);
    EnableMenus(false);
}

void TMainForm::FormatFontColorXExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    // The dialog opens on the selection's present colour. An empty answer leaves that colour
    // unchanged.
    if (std::optional<TColor> c = AskColor(g->MenuState().fontColor, this)) g->SetFontColor(*c);
    EnableMenus(false);
}

// ------------------------------------------------------------------ box commands

void TMainForm::RibbonBoxGalleryChange(int preset)
{
    // Takes any output window, not only a TGraphForm, because ApplyBoxPreset is called through
    // TOutputWindowView.
    TOutputWindowView *g = CurrentGraph();
    if (preset <= 0 || !g || preset >= FrameStylePresets().size()) return;
    g->ApplyBoxPreset(FrameStylePresets().at(preset));
    EnableMenus(false);
}

void TMainForm::BoxColorChange(quint32 color)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    g->SetFrameFillColor(color);
    EnableMenus(false);
}

void TMainForm::BoxTransparentExecute()
{
    // Transparent is not a separate property here: it is the colour clNone sent through the
    // ordinary fill setter.
    if (TGraphForm *g = FormatTarget()) g->SetFrameFillColor(clNone);
}

void TMainForm::BoxFillColorExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    if (std::optional<TColor> c = AskColor(g->MenuState().fillColor, this)) g->SetFrameFillColor(*c);
    EnableMenus(false);
}

void TMainForm::BoxBackgroundImageExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    QString file;
    // When AskPictureFile is set it replaces the file dialog completely, and the dialog folder is
    // then neither read nor remembered.
    if (AskPictureFile) {
        file = AskPictureFile();
    } else {
        file = QFileDialog::getOpenFileName(this, GetText(3675), DialogStartFolder(DialogFolderMedia),
                                            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.svg *.emf *.wmf)"));
        RememberDialogFolder(DialogFolderMedia, file);
    }
    // An empty name means that no picture was chosen, and the present background stays.
    if (!file.isEmpty()) g->SetFrameBackgroundImage(file);
    EnableMenus(false);
}

void TMainForm::FormatBoxLightGradientExecute(QAction *sender)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    // The state is read before anything is changed, so the test below sees the fill the box had at
    // the click.
    const TOutputMenuState st = g->MenuState();
    // White to white would show nothing: such boxes are first filled blue.
    if (st.fillColor == kWhite || st.fillMode == TOutputMenuState::csmTransparent) g->SetFrameFillColor(kBlue);
    const int d = presetDigit(sender, u'L');
    // Traced for "L7" on a white box: the fill becomes blue above, then the gradient runs to white
    // at the angle of preset 7. The digit 5 stands for no direction, so no gradient is set.
    if (d != 5) g->SetFrameGradient(kWhite, PresetGradientAngle(d));
    EnableMenus(false);
}

void TMainForm::FormatBoxDarkGradientExecute(QAction *sender)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    const TOutputMenuState st = g->MenuState();
    // The mirror case of the light gradients: black to black would not show, so black and
    // transparent boxes turn blue first. A white box keeps its fill here.
    if (st.fillColor == kBlack || st.fillMode == TOutputMenuState::csmTransparent) g->SetFrameFillColor(kBlue);
    const int d = presetDigit(sender, u'D');
    if (d != 5) g->SetFrameGradient(kBlack, PresetGradientAngle(d));
    EnableMenus(false);
}

void TMainForm::FormatBoxGradientOffExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    // clNone as the gradient colour takes the gradient away. The fill colour is not set here.
    g->SetFrameGradient(clNone, 0);
    EnableMenus(false);
}

void TMainForm::FormatBoxGradientDetailsExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    const TOutputMenuState st = g->MenuState();
    TFormatGradientForm dialog(this);
    // The dialog works with whole angles, so a stored 44.6 is shown as 45, and accepting the
    // dialog writes the rounded value back.
    dialog.SetValues(st.fillColor, st.gradientColor, int(std::lround(st.gradientAngle)));
    // RunGradientDialog, when set, stands in for the modal dialog, and its return value counts as
    // the OK button.
    const bool ok = RunGradientDialog ? RunGradientDialog(dialog) : dialog.exec() == QDialog::Accepted;
    // Nothing has been written to the box up to this point, so a cancelled dialog leaves it as it
    // was.
    if (!ok) return;
    // The values are read from the dialog's controls after it has closed, which works because the
    // dialog object lives until the end of this method.
    g->SetFrameFillColor(dialog.FillColor->Color());
    g->SetFrameGradient(dialog.GradientColor->Color(), dialog.AngleValue());
}

void TMainForm::BoxBorderColorChange(quint32 color)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    g->SetFrameBorderColor(color);
    EnableMenus(false);
}

void TMainForm::BoxBorderNoneExecute()
{
    // No border is the border colour clNone. Going through BoxBorderColorChange brings its target
    // test and its EnableMenus call along.
    BoxBorderColorChange(clNone);
}

void TMainForm::BoxBorderColorExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    if (std::optional<TColor> c = AskColor(g->MenuState().borderColor, this)) g->SetFrameBorderColor(*c);
    EnableMenus(false);
}

void TMainForm::BoxBorderWidthExecute(double width)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    // The width is the number from kBorderWidths bound to the action in CreateFormatActions, not a
    // value parsed from the caption.
    g->SetFrameBorderWidth(width);
    EnableMenus(false);
}

void TMainForm::FormatBoxShadowExecute(QAction *sender)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    const QString caption = sender ? sender->text() : QString();
    // Both shadow families arrive here, and the caption's first letter tells them apart. A missing
    // sender counts as hard with digit 5, so no shadow is set.
    const bool soft = caption.startsWith(u'S');
    const int d = presetDigit(sender, soft ? u'S' : u'H');
    // Digit 5 means no offset. That is a real preset for a soft shadow, but a hard one would lie
    // exactly behind the box, so it is left out.
    if (soft || d != 5) {
        const int x = (d - 1) % 3 - 1, y = 1 - (d - 1) / 3;
        // "H9" gives the offsets 2 and -2 with 0.0 as fourth argument; "S5" gives 0 and 0 with
        // 0.5. The colour is black in each case, so a preset replaces a shadow colour chosen
        // earlier.
        g->SetFrameShadowPreset(kBlack, 2.0 * x, 2.0 * y, soft ? 0.5 : 0.0, 0.5);
    }
    EnableMenus(false);
}

void TMainForm::BoxShadowOffExecute()
{
    // As with the border, clNone in place of a colour switches the shadow off.
    BoxShadowColorChange(clNone);
}

void TMainForm::BoxShadowColorChange(quint32 color)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    g->SetFrameShadowColor(color);
    EnableMenus(false);
}

void TMainForm::BoxShadowColorExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    // The dialog starts on the colour it showed last, not on the selection.
    if (std::optional<TColor> c = AskColor(LastDialogColor(), this)) g->SetFrameShadowColor(*c);
    EnableMenus(false);
}

// ------------------------------------------------------------------ paragraph dialog

void TMainForm::FormatParagraphExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    // The dialog is given the output window itself and its result is not used here, so applying
    // the paragraph settings is up to the dialog.
    TFormatParagraphForm dialog(g, this);
    // RunParagraphDialog, when set, is called in place of exec. The dialog is on the stack, so it
    // must not be kept beyond this call.
    if (RunParagraphDialog) RunParagraphDialog(dialog);
    else dialog.exec();
    EnableMenus(false);
}
