/*
 * Edits the fill, gradient, picture, border and shadow of the boxes behind the rows of a condition
 * list, writing straight into their frames. A click on a row button reaches OpenRowMenu, which
 * stores the row in currentrow and builds a menu. The menu's commands carry no row: they read
 * currentrow, so it must be set before one of them runs. Each command gets its targets from
 * RowFrames, writes the same settings into all of them and ends in changed(), which lays the
 * output out again and redraws that row's buttons. Adding, copying and removing rows goes through
 * a TConditionalRows helper that is built for the single operation.
 */
#include "designer/FormatFrameConditional.h"

#include "controls/LanguageForms.h"
#include "controls/PlainText.h"
#include "controls/QuorColorSwatch.h"
#include "controls/QuorRibbonGallery.h"
#include "controls/ShellDialogs.h"
#include "designer/BoxPresetPictures.h"
#include "designer/ColorPicker.h"
#include "designer/ConditionalRows.h"
#include "designer/FormatGradient.h"
#include "designer/Graph.h"
#include "designer/GraphShadow.h"
#include "model/Language.h"
#include "templates/Layout.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

std::function<int(TFormatFrameConditionalForm &)> FormatFrameConditionalRunHook;

namespace
{
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0;
// The lowest byte holds red, so the hex digits read blue, green, red, the reverse of the web
// notation. White and black read the same both ways.
constexpr TColor kBlue = 0xBD814F; // #4F81BD

// The text number is kept in the Tag property beside the caption made from it, as on the form and
// its buttons. The object name identifies the action whatever the language of the caption.
QAction *command(QMenu *menu, const char *name, int textId)
{
    QAction *a = menu->addAction(GetText(textId));
    a->setObjectName(QLatin1String(name));
    a->setProperty("Tag", textId);
    return a;
}

// Families L and D are gradients to white and to black, H and S hard and soft shadows. The shadow
// offsets come from the digit: 1 gives (-2, 2), 5 gives (0, 0) and 9 gives (2, -2). ShadowPreset
// works out the same offsets in millimetres, so the two formulas must change together or the
// picture no longer shows what the preset does.
QIcon presetIcon(QChar family, int d)
{
    if (family == u'L' || family == u'D')
        return GradientPresetIcon(family == u'L' ? kWhite : kBlack, PresetGradientAngle(d), d == 5);
    return ShadowPresetIcon(((d - 1) % 3 - 1) * 2, (1 - (d - 1) / 3) * 2, family == u'S');
}

// A row button's picture: a square in the colour, crossed out for none.
QIcon colorIcon(TColor color)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(128, 128, 128));
    if (color == clNone) {
        p.drawRect(QRect(1, 1, 13, 13));
        p.drawLine(1, 14, 14, 1);
    } else {
        p.fillRect(QRect(1, 1, 14, 14), ToQColor(color));
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size,
        // so 13 here frames the 14 by 14 fill exactly.
        p.drawRect(QRect(1, 1, 13, 13));
    }
    return QIcon(pm);
}
} // namespace

TFormatFrameConditionalForm::TFormatFrameConditionalForm(QWidget *parent)
    : TConditionalRowsForm(parent)
{
    setObjectName(QStringLiteral("FormatFrameConditionalForm"));
    setWindowTitle(PlainWindowTitle(GetText(5572)));
    setProperty("Tag", 5572);
    // The base constructor cannot reach this class's CreateStyleControls, because virtual calls
    // made there do not go to a derived class. The otherwise row therefore gets its buttons here,
    // before TranslateForm goes over the form.
    CreateStyleControls(OtherwiseStylePanel);
    TranslateForm(this);
}

// Without a GraphForm the selection counts as empty. The vocabulary is chosen last because it
// depends on the boxes just gathered.
void TFormatFrameConditionalForm::GatherContents()
{
    TConditionalRows<TFrameBranchTraits> rows{Contents, Conditions, ConditionBranches, GraphForm};
    rows.Gather(GraphForm ? GraphForm->sel_framec : QList<TRenderContents *>());
    ChooseVocabulary();
}

// The otherwise row (-1) and rows past the end have no branches and count as 0.
int TFormatFrameConditionalForm::RowBranchCount(int row) const
{
    return row >= 0 && row < ConditionBranches.size() ? int(ConditionBranches[row].size()) : 0;
}

// The row is used as an index directly, so it must be an existing condition row, not -1. Only the
// branches get the text here; the row's entry in Conditions is not touched.
void TFormatFrameConditionalForm::SetRowBranchConditions(int row, const QString &text)
{
    for (TConditionalRenderFrame *b : ConditionBranches[row])
        b->condition = text;
}

// CreateControls comes first because SetupControls fills the controls of every row and the new row
// has none yet. Unlike copying and removing, this does not lay the output out again.
void TFormatFrameConditionalForm::ConditionAddClick()
{
    TConditionalRows<TFrameBranchTraits> rows{Contents, Conditions, ConditionBranches, GraphForm};
    rows.AddRow();
    CreateControls();
    SetupControls();
}

// The row controls stay as they are and are only filled again, so there is no CreateControls here.
void TFormatFrameConditionalForm::ConditionCopyClick(int row)
{
    if (row < 0 || row >= Conditions.size()) return;
    TConditionalRows<TFrameBranchTraits> rows{Contents, Conditions, ConditionBranches, GraphForm};
    rows.CopyRow(row);
    SetupControls();
    LaidOut();
}

void TFormatFrameConditionalForm::ConditionRemoveExecute(int row)
{
    if (row < 0 || row >= Conditions.size()) return;
    TConditionalRows<TFrameBranchTraits> rows{Contents, Conditions, ConditionBranches, GraphForm};
    rows.RemoveRow(row);
    // Keeps currentrow on a row that exists. If it was 2 and the removal leaves two rows, 2 >= 2
    // sends it back to -1, the otherwise row.
    if (currentrow >= Conditions.size()) currentrow = -1;
    CreateControls();
    SetupControls();
    LaidOut();
}

// A negative row gives the basic frame of each selected box, any other row the frames of its
// branches. A row past the end gives an empty list, so a command's loop then does nothing. The
// pointers are borrowed from the boxes and branches, so fetch the list anew for each command
// instead of keeping it across changes to the rows.
QList<TRenderFrame *> TFormatFrameConditionalForm::RowFrames(int row) const
{
    QList<TRenderFrame *> frames;
    if (row < 0) {
        for (TRenderContents *c : Contents)
            frames.append(c->basicframe.get());
    } else if (row < ConditionBranches.size()) {
        for (TConditionalRenderFrame *b : ConditionBranches[row])
            frames.append(b->renderframe.get());
    }
    return frames;
}

// Every command ends here. Only the panel of currentrow is refreshed, since the commands write to
// no other row's frames.
void TFormatFrameConditionalForm::changed()
{
    LaidOut();
    // The former value is put back rather than false, so that a call made during a longer setup
    // does not end that setup early.
    const bool was = setup;
    setup = true;
    if (QWidget *panel = StylePanelOf(currentrow)) SetupStyleControls(currentrow, panel);
    setup = was;
}

// ------------------------------------------------------------------ row controls

void TFormatFrameConditionalForm::CreateStyleControls(QWidget *panel)
{
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    // Object name, text number and menu number. The names are what RowButton searches for, and the
    // menu numbers must match the order of the names in OpenRowMenu.
    const std::tuple<const char *, int, int> buttons[] = {
        {"BoxDesign", 3678, 0}, {"Border", 3680, 1}, {"Shadow", 3690, 2}};
    for (const auto &[name, textId, menu] : buttons) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setText(GetText(textId));
        b->setProperty("Tag", textId);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        h->addWidget(b);
        const int which = menu;
        // The row is looked up at the click and not captured, because removing a row gives later
        // rows a new number. For the otherwise row's buttons RowOf gives -1.
        connect(b, &QToolButton::clicked, this, [this, b, which] {
            b->setDown(false);
            OpenRowMenu(RowOf(b), which);
        });
    }
}

// Every row has buttons of the same names, so the search has to start at the row's own panel. The
// result is null when the row has no panel or no such button.
QToolButton *TFormatFrameConditionalForm::RowButton(int row, const QString &name) const
{
    QWidget *panel = StylePanelOf(row);
    return panel ? panel->findChild<QToolButton *>(name) : nullptr;
}

// The panel argument is not needed, as RowButton finds the panel from the row. A summary colour of
// clNone shows as the crossed-out square.
void TFormatFrameConditionalForm::SetupStyleControls(int row, QWidget *panel)
{
    Q_UNUSED(panel);
    const QList<TRenderFrame *> frames = RowFrames(row);
    const TFrameSummary s = SummariseFrames(frames);
    if (QToolButton *b = RowButton(row, QStringLiteral("BoxDesign")))
        b->setIcon(colorIcon(s.fillColor));
    if (QToolButton *b = RowButton(row, QStringLiteral("Border")))
        b->setIcon(colorIcon(s.borderColor));
    if (QToolButton *b = RowButton(row, QStringLiteral("Shadow")))
        b->setIcon(colorIcon(s.shadowColor));
}

// ------------------------------------------------------------------ menus

namespace
{
// A menu's two colour panels: design colours, then base colours.
void addSwatches(QMenu *menu, const QString &name, const std::function<void(TColor)> &choose)
{
    auto panel = [&](TColorPalette palette, int heading, const QString &objectName) {
        menu->addSection(GetText(heading))->setProperty("Tag", heading);
        auto *s = new TQuorColorSwatches(menu);
        s->setObjectName(objectName);
        s->SetColorPalette(palette);
        s->SetFirstRowSeperate(palette == cpDesign);
        // The width is worked out after the palette is set, with 17 pixels for each swatch and 3
        // over: ten in a row would need 173.
        s->setFixedSize(17 * s->SwatchesPerRow() + 3, palette == cpDesign ? 87 : 19);
        // A click inside a widget embedded in a menu does not close the menu as an ordinary action
        // does, so the handler closes the whole chain itself before it applies the colour. It
        // holds its own copy of choose, since it runs long after this function has returned.
        QObject::connect(s, &TQuorColorSwatches::SelectColor, s,
                         [s, choose](TQuorColorSwatches *, quint32 c) {
                             CloseParentMenus(s);
                             choose(c);
                         });
        auto *wa = new QWidgetAction(menu);
        wa->setDefaultWidget(s);
        menu->addAction(wa);
    };
    panel(cpDesign, 5671, name + QStringLiteral("2"));
    panel(cpStandard, 5672, name + QStringLiteral("1"));
}

// A gallery of the nine presets of a family under its heading.
void addGallery(QMenu *menu, const QString &prefix, QChar family, int heading, bool placeholder5,
                const std::function<void(QChar, int)> &choose)
{
    menu->addSection(GetText(heading))->setProperty("Tag", heading);
    auto *g = new TQuorRibbonGallery(menu);
    g->setObjectName(prefix + QStringLiteral("Gallery"));
    g->SetStyle(drgMenu);
    g->SetShowScrollButtons(false);
    g->SetItemWidth(40);
    g->SetItemHeight(40);
    // Room for three by three items of 40 pixels plus a small margin, 126 by 124.
    g->setFixedSize(3 * 40 + 6, 3 * 40 + 4);
    for (int d : kPresetKeypad) {
        // The placeholder is a disabled item without a handler. It fills the middle cell, so the
        // other eight presets keep their places in the grid.
        const bool dummy = d == 5 && placeholder5;
        auto *a = new QAction(menu);
        a->setObjectName(prefix + QString::number(d) +
                         (dummy ? QStringLiteral("dummy") : QString()));
        a->setText(QString(family) + QString::number(d));
        a->setIcon(presetIcon(family, d));
        if (dummy) {
            a->setEnabled(false);
        } else {
            QObject::connect(a, &QAction::triggered, g, [g, family, d, choose] {
                CloseParentMenus(g);
                choose(family, d);
            });
        }
        g->AddItem(a);
    }
    g->SetItemIndexPersistent(false);
    auto *wa = new QWidgetAction(menu);
    wa->setDefaultWidget(g);
    menu->addAction(wa);
}
} // namespace

QMenu *TFormatFrameConditionalForm::buildDesignMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DesignMenu"));
    addSwatches(menu, QStringLiteral("BoxColorSwatches"), [this](TColor c) { FillSwatch(c); });
    menu->addSeparator();
    connect(command(menu, "BoxTransparentAction", 3677), &QAction::triggered, this,
            &TFormatFrameConditionalForm::BoxTransparentExecute);
    connect(command(menu, "BoxFillColor", 3670), &QAction::triggered, this,
            &TFormatFrameConditionalForm::BoxFillColorExecute);
    connect(command(menu, "BoxBackgroundImage", 3675), &QAction::triggered, this,
            &TFormatFrameConditionalForm::BoxBackgroundImageExecute);
    QMenu *gradient = menu->addMenu(GetText(3671));
    gradient->setObjectName(QStringLiteral("FormatBoxGradientMenu"));
    gradient->menuAction()->setProperty("Tag", 3671);
    // Both galleries below have a placeholder for digit 5, the digit that GradientPreset refuses.
    auto preset = [this](QChar family, int d) { GradientPreset(family, d); };
    addGallery(gradient, QStringLiteral("FormatBoxLightGradient"), u'L', 3660, true, preset);
    addGallery(gradient, QStringLiteral("FormatBoxDarkGradient"), u'D', 3661, true, preset);
    gradient->addSeparator();
    connect(command(gradient, "FormatBoxGradientOff", 3662), &QAction::triggered, this,
            &TFormatFrameConditionalForm::FormatBoxGradientOffExecute);
    connect(command(gradient, "FormatBoxGradientDetails", 3663), &QAction::triggered, this,
            &TFormatFrameConditionalForm::FormatBoxGradientDetailsExecute);
    return menu;
}

QMenu *TFormatFrameConditionalForm::buildBorderMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("BorderMenu"));
    addSwatches(menu, QStringLiteral("BoxBorderSwatches"), [this](TColor c) { BorderSwatch(c); });
    menu->addSeparator();
    connect(command(menu, "BoxBorderNone", 5616), &QAction::triggered, this,
            &TFormatFrameConditionalForm::BoxBorderNoneExecute);
    connect(command(menu, "BoxBorderColor", 3681), &QAction::triggered, this,
            &TFormatFrameConditionalForm::BoxBorderColorExecute);
    QMenu *widths = menu->addMenu(GetText(5604));
    widths->setObjectName(QStringLiteral("BoxBorderWidthMenu"));
    widths->menuAction()->setProperty("Tag", 5604);
    // The width captions come straight from the table and have no text number, so these actions
    // get no Tag.
    for (const TBorderWidthDef &w : kBorderWidths) {
        QAction *a = widths->addAction(QLatin1String(w.caption));
        a->setObjectName(QLatin1String(w.name));
        const double width = w.width;
        connect(a, &QAction::triggered, this, [this, width] { BorderWidth(width); });
    }
    return menu;
}

QMenu *TFormatFrameConditionalForm::buildShadowMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ShadowMenu"));
    auto preset = [this](QChar family, int d) { ShadowPreset(family, d); };
    // A hard shadow without an offset would lie hidden behind its box, so digit 5 is a placeholder
    // here. A soft one still shows around the edges and keeps its middle preset.
    addGallery(menu, QStringLiteral("FormatBoxHardShadow"), u'H', 3692, true, preset);
    addGallery(menu, QStringLiteral("FormatBoxSoftShadow"), u'S', 3693, false, preset);
    menu->addSeparator();
    connect(command(menu, "BoxShadowOff", 3691), &QAction::triggered, this,
            &TFormatFrameConditionalForm::BoxShadowOffExecute);
    QMenu *colors = menu->addMenu(GetText(5670));
    colors->setObjectName(QStringLiteral("BoxShadowColorMenu"));
    colors->menuAction()->setProperty("Tag", 5670);
    addSwatches(colors, QStringLiteral("BoxShadowSwatches"), [this](TColor c) { ShadowSwatch(c); });
    connect(command(menu, "BoxShadowDetail", 3694), &QAction::triggered, this,
            &TFormatFrameConditionalForm::BoxShadowDetailExecute);
    return menu;
}

// Shows the menu below the row's button, or at the mouse pointer when the row has no such button.
// popup() returns at once, so the commands run later and rely on currentrow. The menu is built for
// this one opening and deletes itself on closing, so the returned pointer must not be used after
// that.
QMenu *TFormatFrameConditionalForm::OpenRowMenu(int row, int menu)
{
    currentrow = row;
    QMenu *m = menu == 0 ? buildDesignMenu() : menu == 1 ? buildBorderMenu() : buildShadowMenu();
    m->setAttribute(Qt::WA_DeleteOnClose);
    static const char *const names[] = {"BoxDesign", "Border", "Shadow"};
    QToolButton *b = RowButton(row, QLatin1String(names[std::clamp(menu, 0, 2)]));
    m->popup(b ? b->mapToGlobal(QPoint(0, b->height())) : QCursor::pos());
    return m;
}

// ------------------------------------------------------------------ commands

void TFormatFrameConditionalForm::FillSwatch(TColor color)
{
    // The gradient and picture flags are left alone: a box with a gradient keeps it and gets a new
    // first colour.
    for (TRenderFrame *f : RowFrames(currentrow)) {
        f->fill = true;
        f->fillcolor = color;
    }
    changed();
}

// The colours stay stored in the frame. GradientPreset still does not reuse the old fill colour,
// as it starts from blue whenever the fill is off.
void TFormatFrameConditionalForm::BoxTransparentExecute()
{
    for (TRenderFrame *f : RowFrames(currentrow))
        f->fill = f->gradient = f->picture = false;
    changed();
}

void TFormatFrameConditionalForm::BoxFillColorExecute()
{
    const std::optional<TColor> c = AskColor(LastDialogColor(), this);
    // A cancelled dialog changes nothing and causes no new layout.
    if (!c) return;
    FillSwatch(*c);
}

void TFormatFrameConditionalForm::BoxBackgroundImageExecute()
{
    const QString file =
        AskPictureFile
            ? AskPictureFile()
            : QFileDialog::getOpenFileName(
                  this, GetText(3675), DialogStartFolder(DialogFolderMedia),
                  QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.svg *.emf *.wmf)"));
    if (file.isEmpty()) return;
    // Read it once first: a file that is no picture is reported and changes nothing.
    QString error;
    {
        TRenderFrame probe;
        try {
            probe.SetPicFile(file);
            // A file can also load without an exception and still yield no picture; that is
            // reported with the file name in place of %s.
            if (!probe.PicMeta()) error = GetText(32602).replace(QStringLiteral("%s"), file);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty()) {
        if (Message)
            Message(error);
        else
            PlainMessageBox(this, QMessageBox::Warning, windowTitle(), error);
        return;
    }
    for (TRenderFrame *f : RowFrames(currentrow)) {
        // The file is set before any flag, so a box whose file fails here keeps its flags and the
        // loop goes on with the next one.
        try {
            f->SetPicFile(file);
        } catch (const std::exception &) {
            continue; // read a moment ago; leave this box as it was
        }
        f->line = false;
        f->fill = true;
        f->gradient = false;
        f->picture = true;
        f->colorize = false;
    }
    changed();
}

void TFormatFrameConditionalForm::GradientPreset(QChar family, int digit)
{
    // Digit 5 has no direction for a gradient; it is only the placeholder in the galleries.
    if (digit < 1 || digit > 9 || digit == 5) return;
    const bool light = family == u'L';
    for (TRenderFrame *f : RowFrames(currentrow)) {
        // A white box would fade from white to white with a light preset, so it starts from blue,
        // as does a box without fill. The test has to come before fill is set below, or a box
        // without fill would keep its unused old colour.
        if (f->fillcolor == kWhite || !f->fill) f->fillcolor = kBlue;
        f->fill = true;
        f->gradient = true;
        f->colorize = false;
        f->SetPicFile(QString());
        f->gradientcolor = light ? kWhite : kBlack;
        f->gradientangle = PresetGradientAngle(digit);
    }
    changed();
}

// The fill flag and colour stay, so a filled box goes back to its plain first colour.
void TFormatFrameConditionalForm::FormatBoxGradientOffExecute()
{
    for (TRenderFrame *f : RowFrames(currentrow))
        f->gradient = false;
    changed();
}

void TFormatFrameConditionalForm::FormatBoxGradientDetailsExecute()
{
    const QList<TRenderFrame *> frames = RowFrames(currentrow);
    TFormatGradientForm dialog(this);
    // The dialog starts with the values of the first frame only, or with blue to white at angle 0
    // when the row has none. On OK its four values go to every frame of the row, including frames
    // that differed before.
    if (frames.isEmpty())
        dialog.SetValues(kBlue, kWhite, 0);
    else
        dialog.SetValues(frames.first()->fillcolor, frames.first()->gradientcolor,
                         frames.first()->gradientangle);
    const bool ok =
        RunGradientDialog ? RunGradientDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (ok) {
        const TColor fill = dialog.FillColor->Color();
        const TColor second = dialog.GradientColor->Color();
        const int angle = dialog.AngleValue();
        for (TRenderFrame *f : frames) {
            f->fill = true;
            f->fillcolor = fill;
            f->gradientcolor = second;
            f->gradientangle = angle;
            f->gradient = true;
        }
    }
    changed();
}

void TFormatFrameConditionalForm::BorderSwatch(TColor color)
{
    for (TRenderFrame *f : RowFrames(currentrow)) {
        // A colourised picture frame draws its own border.
        if (!f->colorize) f->line = true;
        f->linecolor = color;
    }
    changed();
}

// Colour and width are kept, so a border colour chosen later brings the line back at its old
// width.
void TFormatFrameConditionalForm::BoxBorderNoneExecute()
{
    for (TRenderFrame *f : RowFrames(currentrow))
        f->line = false;
    changed();
}

void TFormatFrameConditionalForm::BoxBorderColorExecute()
{
    const std::optional<TColor> c = AskColor(LastDialogColor(), this);
    if (!c) return;
    BorderSwatch(*c);
}

// A width of 0 is stored but leaves the line switched on or off as it was; a positive width also
// switches it on.
void TFormatFrameConditionalForm::BorderWidth(double width)
{
    for (TRenderFrame *f : RowFrames(currentrow)) {
        f->linewidth = float(width);
        if (width > 0) f->line = true;
    }
    changed();
}

void TFormatFrameConditionalForm::ShadowPreset(QChar family, int digit)
{
    if (digit < 1 || digit > 9) return;
    const bool soft = family == u'S';
    if (!soft && digit == 5) return;
    // Column and row of the digit as -1, 0 or 1. Digit 3 gives x = 1, y = 1, a shadow at 2 mm, 2
    // mm; digit 7 gives -1, -1, so -2 mm, -2 mm.
    const int x = (digit - 1) % 3 - 1, y = 1 - (digit - 1) / 3;
    for (TRenderFrame *f : RowFrames(currentrow)) {
        f->shadow = true;
        // A preset replaces the whole shadow, so a colour chosen earlier goes back to black.
        f->shadowcolor = kBlack;
        f->shadowxmm = float(2 * x);
        f->shadowymm = float(2 * y);
        f->shadowgaussmm = soft ? 0.5f : 0.0f;
        f->shadowalpha = 0.5f;
    }
    changed();
}

void TFormatFrameConditionalForm::BoxShadowOffExecute()
{
    for (TRenderFrame *f : RowFrames(currentrow))
        f->shadow = false;
    changed();
}

void TFormatFrameConditionalForm::ShadowSwatch(TColor color)
{
    for (TRenderFrame *f : RowFrames(currentrow)) {
        // A box without a shadow gets the same one as hard preset 3: 2 mm both ways, no blur,
        // alpha 0.5. Offsets left over from a shadow switched off earlier are overwritten. A box
        // that has a shadow only changes colour.
        if (!f->shadow) {
            f->shadow = true;
            f->shadowxmm = 2;
            f->shadowymm = 2;
            f->shadowgaussmm = 0;
            f->shadowalpha = 0.5f;
        }
        f->shadowcolor = color;
    }
    changed();
}

void TFormatFrameConditionalForm::BoxShadowDetailExecute()
{
    const QList<TRenderFrame *> frames = RowFrames(currentrow);
    TGraphShadowForm dialog(this);
    dialog.setup = true;
    const TRenderFrame *first = nullptr;
    TColor color = kBlack;
    // Frames without a shadow are passed over. The first one with a shadow supplies the offsets,
    // blur and alpha; the colour becomes clNone once a later one differs. With black, red, black
    // it turns to clNone at red and stays so, because black differs from clNone too.
    for (const TRenderFrame *f : frames) {
        if (!f->shadow) continue;
        if (!first) {
            first = f;
            color = f->shadowcolor;
        } else if (f->shadowcolor != color) {
            color = clNone;
        }
    }
    if (first)
        dialog.SetValues(first->shadowxmm, first->shadowymm, first->shadowgaussmm,
                         first->shadowalpha, color);
    else
        dialog.SetValues(1.0, 1.0, 0.5, 0.5, kBlack);
    dialog.graphform = GraphForm;
    dialog.conditional = true;
    // The dialog is given the frames themselves and nothing is read back from it here, so the list
    // must be in place before it runs.
    dialog.conditionalFrames = frames;
    dialog.setup = false;
    if (GraphForm && GraphForm->RunShadowDialog)
        GraphForm->RunShadowDialog(dialog);
    else
        dialog.exec();
    changed();
}
