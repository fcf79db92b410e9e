// Quick conditional formats: ready-made branch sets by sex, by living or deceased and
// by line of ancestry replace the branches of the selected boxes or text items.
#include "controls/QuorRibbonGallery.h"
#include "designer/Graph.h"
#include "model/Language.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>
#include <stdexcept>

namespace
{
// #RRGGBB as written to a colour value with red in the low byte.
constexpr TColor hex(quint32 rgb)
{
    // Green stays in the middle byte while red and blue trade places: 0x1F497D becomes 0x7D491F.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

using FrameChange = std::function<void(TRenderFrame &)>;
using FontChange = std::function<void(TRenderFont &)>;
// One branch of a ready-made set. The change is applied to a copy of the basic frame, so it needs
// to name only what differs from it.
struct FrameBranch {
    QString condition;
    FrameChange change;
};
struct FontBranch {
    QString condition;
    FontChange change;
};

void colorizedPicture(TRenderFrame &f, const QString &picture)
{
    // An exception ends here, so the caller carries on with its remaining branches and blocks.
    // Both flags below are set whether or not the picture could be read.
    try {
        f.SetPicFile(picture);
    } catch (const std::exception &) {
        // A built-in frame that cannot be read: the box keeps its fill.
    }
    f.picture = true;
    f.colorize = true;
}

void laidOut(TGraphForm &g)
{
    // A window without output has nothing to mark or lay out; the formats themselves are already
    // changed by then.
    if (!g.GraphOutput) return;
    g.GraphOutput->LayoutModified = true;
    g.RunLayouter(0);
}

// Replaces the conditional frames of every selected block by copies of its changed
// basic frame; the new branches join the selection.
void quickFrameFormat(TGraphForm &g, const FrameChange &base, const QList<FrameBranch> &branches)
{
    // A block stands in sel_framec once for each of its selected frames, so it is collected only
    // once here. The separate list is also needed because the loops below remove from and append
    // to sel_framec.
    QList<TRenderContents *> blocks;
    for (TRenderContents *c : g.sel_framec)
        if (c && !blocks.contains(c)) blocks.append(c);
    for (TRenderContents *block : blocks) {
        if (!block->conditionalframes) continue;
        // The selection holds plain pointers to these frames. They have to leave it before
        // ClearConditionals drops the frames, or the selection would point at freed objects.
        for (int i = 0; i < block->conditionalframes->Count(); ++i) {
            TRenderFrame *old = block->conditionalframes->GetItem(i)->renderframe.get();
            // sel_frames and sel_framec are parallel lists: entry k of one belongs to entry k of
            // the other, so both lose the same index. The search repeats until no entry for the
            // old frame is left.
            for (qsizetype k = g.sel_frames.indexOf(old); k >= 0; k = g.sel_frames.indexOf(old)) {
                g.sel_frames.removeAt(k);
                g.sel_framec.removeAt(k);
            }
        }
        block->ClearConditionals();
    }
    for (TRenderContents *block : blocks) {
        TRenderFrame &basic = *block->basicframe;
        // This changes the block's own basic frame, and does so before the copies are made, so
        // that each branch starts from the new basic look.
        base(basic);
        // A block that had no conditional frames before gets its container here too.
        block->conditionalframes = std::make_unique<TConditionalRenderFrames>();
        for (const FrameBranch &b : branches) {
            auto f = std::make_unique<TRenderFrame>();
            // Assign has to come before the change, as it would otherwise overwrite what the
            // branch sets.
            f->Assign(basic);
            b.change(*f);
            f->selected = true;
            // The plain pointer is taken before the move empties f. The block's container owns the
            // frame from then on; the selection only refers to it.
            TRenderFrame *raw = f.get();
            block->conditionalframes->Add(b.condition, std::move(f));
            g.sel_frames.append(raw);
            g.sel_framec.append(block);
        }
    }
    laidOut(g);
}

// Replaces the conditional fonts of every selected text item by copies of its changed
// basic font; the branches are not selected.
void quickFontFormat(TGraphForm &g, const FontChange &base, const QList<FontBranch> &branches)
{
    // As with the frames, each item is taken once, into a list that stays unchanged while
    // sel_fontc shrinks.
    QList<TRenderContent *> items;
    for (TRenderContent *c : g.sel_fontc)
        if (c && !items.contains(c)) items.append(c);
    for (TRenderContent *item : items) {
        if (!item->conditionalfonts) continue;
        for (int i = 0; i < item->conditionalfonts->Count(); ++i) {
            TRenderFont *old = item->conditionalfonts->GetItem(i)->renderfont.get();
            // Old fonts leave both parallel selection lists at the same index before they are
            // dropped with their container.
            for (qsizetype k = g.sel_fonts.indexOf(old); k >= 0; k = g.sel_fonts.indexOf(old)) {
                g.sel_fonts.removeAt(k);
                g.sel_fontc.removeAt(k);
            }
        }
        item->ClearConditionals();
    }
    for (TRenderContent *item : items) {
        TRenderFont &basic = *item->basicfont;
        base(basic);
        item->conditionalfonts = std::make_unique<TConditionalRenderFonts>();
        for (const FontBranch &b : branches) {
            auto f = std::make_unique<TRenderFont>();
            f->Assign(basic);
            // The new font is not entered in sel_fonts, so its flag must say the same, whatever
            // Assign brought over from the basic font.
            f->selected = false;
            b.change(*f);
            item->conditionalfonts->Add(b.condition, std::move(f));
        }
    }
    laidOut(g);
}

// The conditions are formula texts stored with the branches. A person whose SEX is neither M nor F
// meets neither of the first two and is covered by no branch.
const QString kMale = QStringLiteral("SEX=\"M\"");
const QString kFemale = QStringLiteral("SEX=\"F\"");
const QString kDeceased = QStringLiteral("DECEASED<>\"\"");

FrameChange fillWith(TColor c)
{
    // The colour is captured by value, so the function stays valid after this call. Line, picture
    // and gradient are left as the frame has them.
    return [c](TRenderFrame &f) {
        f.fill = true;
        f.fillcolor = c;
    };
}

// Colours ancestors by which of n equal parts of their generation they fall in.
// KEKULE/2^GENERATION-1 runs from 0 up to just below 1 across a generation; times n and rounded
// down, it gives the branch number k. For n = 4, KEKULE 13 in GENERATION 3 gives 13/8-1 = 0.625,
// times 4 is 2.5, so k = 2 and the colour is 0xD99694. Dots are stripped from KEKULE before it is
// read as a number.
void lineage(TGraphForm &g, int n)
{
    // One row for each division, in the order of k, so the first half of a row colours the
    // father's side. The unused ends of the shorter rows are zero and are not read, since k stays
    // below n.
    static const quint32 colors[3][8] = {
        {0x95B3D7, 0xD99694},
        {0x95B3D7, 0xC3D69B, 0xD99694, 0xFAC08F},
        {0x95B3D7, 0xA6C6E6, 0xC3D69B, 0xD6E6A6, 0xD99694, 0xE6A8A8, 0xFAC08F, 0xFFD596}};
    // Everything but 2 and 4 takes the last row, which has eight colours; the caller lets only 2,
    // 4 and 8 through.
    const int row = n == 2 ? 0 : n == 4 ? 1 : 2;
    QList<FrameBranch> branches;
    for (int k = 0; k < n; ++k)
        branches.append({QStringLiteral("FLOOR(%1*(N(SUBSTITUTE(KEKULE,\".\",\"\"))/2^GENERATION-1),1)=%2").arg(n).arg(k),
                         fillWith(hex(colors[row][k]))});
    quickFrameFormat(
        g,
        [](TRenderFrame &f) {
            // The basic frame turns light grey and its picture flag goes off before it is copied.
            // The branches change only the fill, so they would otherwise carry the flag along.
            f.fill = true;
            f.fillcolor = hex(0xF0F0F0);
            f.SetPicFile(QString());
            f.picture = false;
        },
        branches);
}

// A gallery picture: a box for each branch in its fill colour and border.
QIcon conditionalIcon(std::initializer_list<quint32> fills, bool text)
{
    QPixmap pm(64, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const int n = int(fills.size());
    // The boxes share 60 pixels less a gap of 2 between neighbours: two colours give a width of
    // 29, four give 13. At least one colour is required, because n is the divisor.
    const int w = (60 - 2 * (n - 1)) / n;
    int x = 2;
    for (quint32 c : fills) {
        const QColor col(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
        if (text) {
            // A text format shows as a white box with two coloured bars for lines of writing, the
            // second 4 pixels shorter.
            p.fillRect(QRect(x, 4, w, 32), Qt::white);
            p.fillRect(QRect(x + 3, 14, w - 6, 4), col);
            p.fillRect(QRect(x + 3, 22, w - 10, 4), col);
        } else {
            p.fillRect(QRect(x, 4, w, 32), col);
        }
        p.setPen(QColor(128, 128, 128));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so w - 1 and
        // 31 keep the border on the edge of the filled box.
        p.drawRect(QRect(x, 4, w - 1, 31));
        x += w + 2;
    }
    return QIcon(pm);
}
} // namespace

// Applies the format whose action name is given. Without a target window nothing happens; a name
// that matches no branch changes no format but still refreshes the menus.
void TMainForm::FormatConditionalExecute(const QString &command)
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    if (command == QLatin1String("FormatConditionalBySexTextColor")) {
        quickFontFormat(
            *g, [](TRenderFont &f) { f.color = hex(0x808080); },
            {{kMale, [](TRenderFont &f) { f.color = hex(0x1F497D); }},
             {kFemale, [](TRenderFont &f) { f.color = hex(0xC0504D); }}});
    } else if (command == QLatin1String("FormatConditionalBySexFillColor")) {
        quickFrameFormat(*g, fillWith(hex(0xE0E0E0)), {{kMale, fillWith(hex(0xDBE5F1))}, {kFemale, fillWith(hex(0xF2DCDB))}});
    } else if (command == QLatin1String("FormatConditionalBySexBorderStyle")) {
        quickFrameFormat(
            *g,
            [](TRenderFrame &f) {
                f.fill = true;
                f.fillcolor = hex(0xFFFFFF);
                // These are reset on the basic frame because both branches are copies of it. The
                // male branch changes only the fill and so keeps the thin black line; the female
                // one swaps the line for a picture.
                f.gradient = f.picture = f.colorize = false;
                f.line = true;
                f.linecolor = 0;
                f.linewidth = 0.5f;
            },
            {{kMale, fillWith(hex(0xD0D0D0))},
             {kFemale, [](TRenderFrame &f) {
                  f.fill = true;
                  f.fillcolor = hex(0xD0D0D0);
                  colorizedPicture(f, QStringLiteral("*CFRAME03"));
                  f.line = false;
              }}});
    } else if (command == QLatin1String("FormatConditionalByLivingTextStyle")) {
        quickFontFormat(
            *g, [](TRenderFont &f) { f.Set(fsBold, false); },
            {{kDeceased, [](TRenderFont &f) { f.Set(fsBold, true); }}});
    } else if (command == QLatin1String("FormatConditionalByLivingFillColor")) {
        quickFrameFormat(*g, fillWith(hex(0xF0F0F0)), {{kDeceased, fillWith(hex(0xB0B0B0))}});
    } else if (command == QLatin1String("FormatConditionalByLivingBorderStyle")) {
        quickFrameFormat(
            *g,
            [](TRenderFrame &f) {
                f.line = false;
                f.linewidth = 0.5f;
            },
            {{kDeceased, [](TRenderFrame &f) {
                  f.line = true;
                  f.linewidth = 4.0f;
                  f.fillcolor = hex(0xD0D0D0);
                  colorizedPicture(f, QStringLiteral("*CFRAME08"));
              }}});
    } else if (command.startsWith(QLatin1String("FormatConditionalByLineage"))) {
        // The prefix is 26 characters long, so "FormatConditionalByLineage4" leaves "4". Text that
        // is no number gives 0 and is dropped by the next test, which also keeps lineage within
        // its colour table.
        const int n = command.mid(26).toInt();
        if (n == 2 || n == 4 || n == 8) lineage(*g, n);
    }
    EnableMenus(false);
}

void TMainForm::BuildConditionalMenu(QToolButton *button)
{
    struct Cell {
        const char *name;
        int tag;
        std::initializer_list<quint32> fills;
        bool text;
    };
    struct Gallery {
        const char *name;
        int heading;
        std::initializer_list<Cell> cells;
    };
    // The colours here only paint the icons. The formats take theirs from FormatConditionalExecute
    // and lineage, so a changed colour has to be changed in both places.
    static const Gallery galleries[] = {
        {"ConditionalBySex",
         5573,
         {{"FormatConditionalBySexTextColor", 5574, {0x1F497D, 0xC0504D}, true},
          {"FormatConditionalBySexFillColor", 5575, {0xDBE5F1, 0xF2DCDB}, false},
          {"FormatConditionalBySexBorderStyle", 5576, {0xFFFFFF, 0xD0D0D0}, false}}},
        {"ConditionalByDeceased",
         5580,
         {{"FormatConditionalByLivingTextStyle", 5581, {0x000000, 0x808080}, true},
          {"FormatConditionalByLivingFillColor", 5582, {0xF0F0F0, 0xB0B0B0}, false},
          {"FormatConditionalByLivingBorderStyle", 5583, {0xF0F0F0, 0xD0D0D0}, false}}},
        {"ConditionalByLineage",
         5584,
         {{"FormatConditionalByLineage2", 5585, {0x95B3D7, 0xD99694}, false},
          {"FormatConditionalByLineage4", 5586, {0x95B3D7, 0xC3D69B, 0xD99694, 0xFAC08F}, false},
          {"FormatConditionalByLineage8", 5587, {0x95B3D7, 0xC3D69B, 0xD99694, 0xFAC08F}, false}}},
    };
    auto *menu = new QMenu(this);
    for (const Gallery &gd : galleries) {
        QAction *header = menu->addSection(GetText(gd.heading));
        header->setProperty("Tag", gd.heading);
        header->setObjectName(QLatin1String(gd.name) + QStringLiteral("Header"));
        auto *gallery = new TQuorRibbonGallery(menu);
        gallery->setObjectName(QLatin1String(gd.name));
        gallery->SetStyle(drgMenu);
        gallery->SetShowScrollButtons(false);
        gallery->SetShowCaptions(true);
        gallery->SetItemWidth(96);
        gallery->SetItemHeight(84);
        // Room for three cells of 96 by 84 in one row plus a small margin: 294 by 88 pixels.
        gallery->setFixedSize(3 * 96 + 6, 84 + 4);
        for (const Cell &c : gd.cells) {
            QAction *a = AddAction(QLatin1String(c.name), c.tag, QString(), true);
            a->setIcon(conditionalIcon(c.fills, c.text));
            const QString name = QLatin1String(c.name);
            connect(a, &QAction::triggered, this, [this, name, menu] {
                // The cells sit in an embedded widget and are no menu entries of their own, so the
                // menu is closed by hand, before the format runs and the chart is laid out again.
                menu->close();
                FormatConditionalExecute(name);
            });
            gallery->AddItem(a, a->text());
        }
        // Each cell is a command: choosing it again applies it again.
        gallery->SetItemIndexPersistent(false);
        auto *wa = new QWidgetAction(menu);
        wa->setDefaultWidget(gallery);
        wa->setObjectName(QLatin1String(gd.name) + QStringLiteral("Entry"));
        menu->addAction(wa);
        // The pairs are stored in table order; ApplyConditionalStates finds them by index.
        FConditionalGalleries.append({header, wa});
    }
    menu->addSection(GetText(5588))->setProperty("Tag", 5588);
    menu->addAction(Action(QStringLiteral("FormatFontConditional")));
    menu->addAction(Action(QStringLiteral("FormatFrameConditional")));
    button->setMenu(menu);
    // A press opens the menu at once; the button has no command of its own.
    button->setPopupMode(QToolButton::InstantPopup);
}

void TMainForm::ApplyConditionalStates()
{
    // A gallery and its heading show while its commands are enabled.
    static const char *const first[] = {"FormatConditionalBySexTextColor", "FormatConditionalByLivingTextStyle",
                                        "FormatConditionalByLineage2"};
    // Before the menu is built the list is empty and nothing happens; the 3 is the length of
    // first.
    for (int i = 0; i < FConditionalGalleries.size() && i < 3; ++i) {
        QAction *a = Action(QLatin1String(first[i]));
        const bool on = a && a->isEnabled();
        FConditionalGalleries[i].first->setVisible(on);
        FConditionalGalleries[i].second->setVisible(on);
    }
}
