// The output window's selection: template styles picked by clicks, rectangles and block
// names, the summary of their look for the ribbon, and the action states that follow.
#include "designer/Graph.h"

#include "controls/MainWindow.h"
#include "controls/PrintPreview.h"
#include "model/Language.h"
#include "output/BlockLayout.h"
#include "output/GraphReps.h"

#include <QAction>
#include <QMouseEvent>
#include <QRubberBand>

#include <cmath>

namespace
{
// Visits the basic frame first and then the conditional ones in list order. Either part may be
// absent, and a block without frames simply causes no call.
template <typename F> void forAllFrames(TRenderContents &b, F f)
{
    if (b.basicframe) f(b.basicframe.get());
    if (b.conditionalframes)
        for (int i = 0; i < b.conditionalframes->Count(); ++i) f(b.conditionalframes->GetItem(i)->renderframe.get());
}

template <typename F> void forAllFonts(TRenderContent &c, F f)
{
    if (c.basicfont) f(c.basicfont.get());
    if (c.conditionalfonts)
        for (int i = 0; i < c.conditionalfonts->Count(); ++i) f(c.conditionalfonts->GetItem(i)->renderfont.get());
}

// Looks for this very font object by pointer, not for one that looks the same. The const_cast is
// needed because forAllFonts takes a changeable item, but the lambda only compares.
bool hasFont(const TRenderContent &c, const TRenderFont *font)
{
    bool found = false;
    forAllFonts(const_cast<TRenderContent &>(c), [&](TRenderFont *f) { found = found || f == font; });
    return found;
}

// Finds the name by asking the settings for each known name and comparing the block's address. If
// two names led to the same block, the one listed earlier in FrameBlockNames would win. The result
// is empty without settings or block, or when no name leads to it.
QString nameIn(const TRenderSettings *rs, const TRenderContents *contents)
{
    if (!rs || !contents) return QString();
    for (const QString &n : FrameBlockNames())
        if (rs->GetContentsbyName(n) == contents) return n;
    return QString();
}

// Differences below one millionth count as equal, so float rounding does not make a selection look
// mixed.
bool sameFloat(double a, double b) { return std::fabs(a - b) < 1e-6; }
} // namespace

// A block whose name is missing here gets an empty result from nameIn, so SelectionMenuState would
// list it neither as used nor as selected. The list is built once, on the first call, and the
// returned reference stays valid.
const QStringList &FrameBlockNames()
{
    static const QStringList names = {"indi",   "indi2",     "family",     "event",      "source",     "location",
                                      "task",   "toc",       "user",       "subheader",  "subheader2", "subheader3",
                                      "subheader4", "header", "background", "footer"};
    return names;
}

// ------------------------------------------------------------------ summaries

TFrameSummary SummariseFrames(const QList<TRenderFrame *> &frames)
{
    // Three passes cover lines, fills and shadows, each starting from the first frame that has the
    // feature and marking what differs in later ones. An empty selection gives the default
    // summary.
    TFrameSummary s;
    if (frames.isEmpty()) return s;

    // Mixed line colours become clNone and mixed widths -1. Widths 0.2, 0.2 and 0.5 give -1, while
    // 0.2 three times stays 0.2.
    bool anyLine = false, allLines = true;
    TColor lineColor = clNone;
    double lineWidth = 0;
    for (const TRenderFrame *f : frames) {
        if (!f->line) {
            allLines = false;
            continue;
        }
        if (!anyLine) {
            lineColor = f->linecolor;
            lineWidth = f->linewidth;
            anyLine = true;
        } else {
            if (f->linecolor != lineColor) lineColor = clNone;
            if (!sameFloat(f->linewidth, lineWidth)) lineWidth = -1.0;
        }
    }

    using M = TOutputMenuState;
    // Transparent is the result when no frame is filled; csmNone is the mark for fills that
    // differ.
    M::TFillMode mode = M::csmTransparent;
    bool anyFill = false;
    const TRenderFrame *firstFilled = nullptr;
    TColor fill = clNone, gradient = clNone, colorizeLine = clNone;
    int angle = 0;
    QString picture;
    bool colorized = false;
    for (const TRenderFrame *f : frames) {
        // Unfilled frames are passed over, so one solid red frame together with an unfilled one
        // still reports solid red.
        if (!f->fill) continue;
        M::TFillMode m;
        TColor fc = clNone, gc = clNone;
        int ga = 0;
        QString pic;
        // A picture takes precedence over a gradient, and a gradient over a plain colour. The fill
        // colour of a picture counts only when the picture is colorized, so a leftover colour does
        // not make two equal pictures differ.
        if (f->picture) {
            m = M::csmImage;
            pic = f->PicFile();
            if (f->colorize) fc = f->fillcolor;
        } else if (f->gradient) {
            m = M::csmGradient;
            fc = f->fillcolor;
            gc = f->gradientcolor;
            ga = f->gradientangle;
        } else {
            m = M::csmSolid;
            fc = f->fillcolor;
        }
        if (!anyFill) {
            anyFill = true;
            firstFilled = f;
            mode = m;
            fill = fc;
            gradient = gc;
            angle = ga;
            picture = pic;
            colorized = f->picture && f->colorize;
            if (colorized) colorizeLine = f->linecolor;
        } else if (mode != M::csmNone) {
            // Every part must match the first filled frame. Once the mode is csmNone it stays so,
            // because the branch above is no longer entered.
            const bool same = m == mode && fc == fill && gc == gradient && ga == angle && pic == picture &&
                              (f->picture && f->colorize) == colorized;
            if (!same) mode = M::csmNone;
        }
    }

    // Offsets, blur and opacity come from the first frame with a shadow, and later frames do not
    // change offsets or blur. Opacities that differ are shown as 0.5, so 0.2 and 0.8 give the
    // middle of the range.
    bool anyShadow = false, allShadows = true;
    TColor shadowColor = clNone;
    for (const TRenderFrame *f : frames) {
        if (!f->shadow) {
            allShadows = false;
            continue;
        }
        if (!anyShadow) {
            anyShadow = true;
            shadowColor = f->shadowcolor;
            s.shadowXmm = f->shadowxmm;
            s.shadowYmm = f->shadowymm;
            s.shadowGaussMM = f->shadowgaussmm;
            s.shadowAlpha = f->shadowalpha;
        } else {
            if (f->shadowcolor != shadowColor) shadowColor = clNone;
            if (!sameFloat(f->shadowalpha, s.shadowAlpha)) s.shadowAlpha = 0.5;
        }
    }
    // One frame without a shadow is enough to report no common shadow colour, although the other
    // shadow values of the first shadowed frame are kept.
    s.shadowColor = allShadows ? shadowColor : clNone;

    // The colorize mode is reported for a single frame without a line. A frame that has a line
    // takes the first branch instead and keeps csmImage, with its real line colour and width.
    const bool singleColorized = frames.size() == 1 && firstFilled == frames.first() && colorized;
    if (allLines) {
        s.borderColor = lineColor;
        s.lineWidth = lineWidth;
    } else if (singleColorized) {
        s.borderColor = colorizeLine;
        s.lineWidth = 0;
        // Must come before the switch below, which picks the fields to fill by the mode.
        mode = M::csmColorizeImage;
    } else if (anyLine || (firstFilled && firstFilled->picture && firstFilled->colorize)) {
        // Width -1 tells mixed borders apart from width 0, which means that no frame has a line.
        s.borderColor = clNone;
        s.lineWidth = -1.0;
    } else {
        s.borderColor = clNone;
        s.lineWidth = 0;
    }

    s.fillMode = mode;
    // Only the fields that belong to the mode are copied. With mixed or transparent fills,
    // colours, angle and picture keep their defaults instead of showing those of the first frame.
    switch (mode) {
    case M::csmGradient:
        s.fillColor = fill;
        s.gradientColor = gradient;
        s.gradientAngle = angle;
        break;
    case M::csmSolid: s.fillColor = fill; break;
    case M::csmImage: s.picture = picture; break;
    case M::csmColorizeImage:
        s.fillColor = fill;
        s.picture = picture;
        break;
    default: break;
    }
    return s;
}

// The two lists run in parallel: items[i] owns fonts[i]. A style flag ends up true only if every
// counted font has it, so one bold and one plain font report not bold. A mixed name becomes empty,
// a mixed size 0, a mixed colour clNone and a mixed alignment -1.
TFontSummary SummariseFonts(const QList<TRenderFont *> &fonts, const QList<TRenderContent *> &items)
{
    TFontSummary s;
    bool bold = true, italic = true, underline = true, upper = true, small = true, normal = true, super = true,
         sub = true;
    bool nameSame = true, sizeSame = true, colorSame = true;
    int align = -1;
    bool alignSame = true;
    for (int i = 0; i < fonts.size() && i < items.size(); ++i) {
        const TRenderFont *f = fonts[i];
        const TRenderContent *c = items[i];
        // Items with a frame of their own, such as pictures and boxes, do not count as text, so
        // selecting just a picture leaves counted at 0.
        if (!f || !c || c->frame) continue;
        if (s.counted == 0) {
            s.name = f->name;
            s.size = f->size;
            s.color = f->color;
            align = c->alignment;
        } else {
            nameSame = nameSame && f->name == s.name;
            sizeSame = sizeSame && f->size == s.size;
            colorSame = colorSame && f->color == s.color;
            alignSame = alignSame && int(c->alignment) == align;
        }
        ++s.counted;
        bold = bold && f->Has(fsBold);
        italic = italic && f->Has(fsItalic);
        underline = underline && f->Has(fsUnderline);
        upper = upper && f->caseconversion == ccUpperCase;
        small = small && f->caseconversion == ccSmallCaps;
        normal = normal && f->caseconversion == ccNormal;
        super = super && f->script == superscript;
        sub = sub && f->script == subscript;
    }
    // Without this return the flags would all still be true, and an empty selection would show as
    // bold, italic and underlined at once.
    if (s.counted == 0) return TFontSummary{};
    s.bold = bold;
    s.italic = italic;
    s.underline = underline;
    s.upperCase = upper;
    s.smallCaps = small;
    s.normalCase = normal;
    s.superscript = super;
    s.subscript = sub;
    if (!nameSame) s.name.clear();
    if (!sizeSame) s.size = 0;
    if (!colorSame) s.color = clNone;
    s.alignment = -1;
    // Only the alignments listed here are passed on; another value common to all fonts still reads
    // as -1.
    if (alignSame)
        for (TRenderAlignment a : {raCenter, raRight, raLeft, raFloatLeft, raFloatRight})
            if (align == a) s.alignment = a;
    return s;
}

// ------------------------------------------------------------------ the lists

void TGraphForm::ClearSelection()
{
    // Tested before the lists are emptied, so that clearing an empty selection costs no repaint.
    if (!sel_frames.isEmpty() || !sel_fonts.isEmpty()) QuorPrintPreview1->update();
    // The selected flag lives in the style objects and must agree with the lists. The styles
    // therefore have to be alive when this runs.
    for (TRenderFrame *f : sel_frames) f->selected = false;
    for (TRenderFont *f : sel_fonts) f->selected = false;
    sel_frames.clear();
    sel_framec.clear();
    sel_fonts.clear();
    sel_fontc.clear();
}

// Drops the pointers into the template before its parts are destroyed. Without a block everything
// goes; with one, the fonts of the whole selection go, including those of other blocks, but only
// the frames of this block's items.
void TGraphForm::ForgetTemplate(const TRenderContents *block)
{
    if (!block) {
        ClearSelection();
    } else {
        // The block's items and their frames go; the block's own frame stays selected.
        for (TRenderFont *f : sel_fonts) f->selected = false;
        sel_fonts.clear();
        sel_fontc.clear();
        for (int i = 0; i < block->Count(); ++i)
            if (TRenderFrame *f = block->GetItem(i)->frame.get()) {
                const qsizetype k = sel_frames.indexOf(f);
                if (k >= 0) {
                    // Frame and owning block share one index, so both entries have to be removed
                    // together.
                    sel_frames.removeAt(k);
                    sel_framec.removeAt(k);
                }
            }
    }
    // These were set by the last hit test and could otherwise outlive the box or item they point
    // to.
    mouse_rep = nullptr;
    mouse_content = nullptr;
    menu_rep = nullptr;
}

// The selection is dropped first, while the old styles still exist, and stays dropped even if
// loading fails. Returns what load returns, or false when no function was given.
bool TGraphForm::ReplaceTemplate(const std::function<bool()> &load)
{
    ForgetTemplate();
    // Until the output is built on the new template its boxes point into the old one:
    // nothing is drawn meanwhile.
    const bool wasSetup = setup;
    // While this is set, MouseHitTest and the mouse handler also turn back early, so no click
    // reaches an outdated box. The former value is put back afterwards, which keeps nested calls
    // correct.
    setup = true;
    const bool ok = load ? load() : false;
    setup = wasSetup;
    return ok;
}

// tmOn adds a missing frame, tmOff removes a present one and tmToggle does whichever applies. The
// two lists and the flag change together; c is the block later used to name the selection.
void TGraphForm::SelectFrame(TRenderFrame *f, TRenderContents *c, TToggleMode ToggleMode)
{
    if (!f) return;
    const int i = sel_frames.indexOf(f);
    if (i < 0 && ToggleMode != tmOff) {
        sel_frames.append(f);
        sel_framec.append(c);
        f->selected = true;
    } else if (i >= 0 && ToggleMode != tmOn) {
        sel_frames.removeAt(i);
        sel_framec.removeAt(i);
        f->selected = false;
    } else {
        // Nothing changed, for example tmOn for a frame already selected, so no repaint is needed.
        // This also keeps a frame from being listed twice.
        return;
    }
    QuorPrintPreview1->update();
}

// Works as SelectFrame does, but the second list holds the item that owns the font. SummariseFonts
// reads the alignment from there.
void TGraphForm::SelectFont(TRenderFont *f, TRenderContent *c, TToggleMode ToggleMode)
{
    if (!f) return;
    const int i = sel_fonts.indexOf(f);
    if (i < 0 && ToggleMode != tmOff) {
        sel_fonts.append(f);
        sel_fontc.append(c);
        f->selected = true;
    } else if (i >= 0 && ToggleMode != tmOn) {
        sel_fonts.removeAt(i);
        sel_fontc.removeAt(i);
        f->selected = false;
    } else {
        return;
    }
    QuorPrintPreview1->update();
}

// Selects a whole block: all its frames and all fonts of its items, conditional ones included.
// Without togglemode the old selection goes first, so a null block then just clears it.
void TGraphForm::SelectContents(TRenderContents *rc, bool togglemode)
{
    if (!togglemode) ClearSelection();
    if (!rc) return;
    // The basic frame decides for the whole block before anything is changed. If only that frame
    // was selected, toggling switches everything off; if only some font was, everything is
    // switched on.
    const TToggleMode mode = togglemode && rc->basicframe && rc->basicframe->selected ? tmOff : tmOn;
    forAllFrames(*rc, [&](TRenderFrame *f) { SelectFrame(f, rc, mode); });
    for (int i = 0; i < rc->Count(); ++i) {
        TRenderContent *item = rc->GetItem(i);
        forAllFonts(*item, [&](TRenderFont *f) { SelectFont(f, item, mode); });
    }
}

// Applies one click to the styles behind the hit box. It does not clear the old selection;
// PreviewMouseEvent has done that unless Ctrl was held. A box uses one of several conditional
// styles, and for persons the PreviewSexSelect action widens the choice from the style in use to
// all of them.
void TGraphForm::SelectMouse(TLayoutRep *rep, TRenderContent *content, bool togglemode)
{
    if (rep && rep->contents) {
        TRenderContents *block = rep->contents;
        const TToggleMode mode = togglemode ? tmToggle : tmOn;
        const bool person = dynamic_cast<TIndiRep *>(rep) != nullptr;
        const bool bySex = PreviewSexSelect && PreviewSexSelect->isChecked();
        // Checks the fonts this box really uses, so conditional fonts meant for other boxes do not
        // count.
        auto applicableFontSelected = [&] {
            for (int i = 0; i < block->Count(); ++i) {
                TRenderFont *f = block->GetItem(i)->RenderFont(rep);
                if (f && f->selected) return true;
            }
            return false;
        };
        auto applicableFontsFollow = [&](bool on) {
            for (int i = 0; i < block->Count(); ++i) {
                TRenderContent *item = block->GetItem(i);
                SelectFont(item->RenderFont(rep), item, on ? tmOn : tmOff);
            }
        };
        if (content && content->frame) {
            // A picture or box inside the block: its own frame, and its text styles with it.
            SelectFrame(content->frame.get(), block, mode);
            forAllFonts(*content, [&](TRenderFont *f) { SelectFont(f, content, tmOn); });
        } else if (content && person && bySex) {
            forAllFonts(*content, [&](TRenderFont *f) { SelectFont(f, content, mode); });
            bool any = false;
            forAllFonts(*content, [&](TRenderFont *f) { any = any || f->selected; });
            // The block's frames follow the text: they stay selected as long as one font of the
            // clicked item is. The fonts must therefore be switched before this line.
            forAllFrames(*block, [&](TRenderFrame *f) { SelectFrame(f, block, any ? tmOn : tmOff); });
        } else if (content) {
            SelectFont(content->RenderFont(rep), content, mode);
            // With Ctrl, deselecting one of two selected items keeps the frame, and deselecting
            // the second one releases it.
            SelectFrame(block->Frame(rep), block, applicableFontSelected() ? tmOn : tmOff);
        } else if (person && bySex) {
            forAllFrames(*block, [&](TRenderFrame *f) { SelectFrame(f, block, mode); });
            TRenderFrame *applicable = block->Frame(rep);
            // With Ctrl each frame flips on its own, so they can end up different. The frame used
            // by the clicked box then decides for all fonts of the block.
            const TToggleMode follow = applicable && applicable->selected ? tmOn : tmOff;
            for (int i = 0; i < block->Count(); ++i) {
                TRenderContent *item = block->GetItem(i);
                forAllFonts(*item, [&](TRenderFont *f) { SelectFont(f, item, follow); });
            }
        } else {
            // The page background is selected through its name only, never by a click.
            const TGraphOutput *owner = rep->parentoutput ? rep->parentoutput : GraphOutput;
            const bool background = (owner && owner->rendersettings && block == owner->rendersettings->BackgroundContents.get()) ||
                                    (GraphOutput && GraphOutput->rendersettings &&
                                     block == GraphOutput->rendersettings->BackgroundContents.get());
            if (!background) {
                TRenderFrame *f = block->Frame(rep);
                SelectFrame(f, block, mode);
                // A box without a frame gives false here, which switches its fonts off.
                applicableFontsFollow(f && f->selected);
            }
        }
    }
    // Also runs when nothing was hit, so that a click on empty paper updates the panels after the
    // selection was cleared. The ribbon page changes only when a box was hit.
    SetPanels();
    if (!rep) return;
    if (MainWindow() && MainWindow()->OutputWindows().contains(this)) {
        MainWindow()->ShowRibbonPage(sel_frames.isEmpty() && sel_fonts.isEmpty() ? TRibbonPageKind::Layout
                                                                                 : TRibbonPageKind::Format);
        MainWindow()->InvalidateRibbonWidth();
    }
}

TGraphOutput *TGraphForm::CurrentSection()
{
    if (!GraphOutput) return nullptr;
    return GraphOutput->PageToSection(curpage);
}

// Tries the settings of the section on the current page first and then those of the whole output,
// since a selected block may belong to either. The result is empty if neither knows it.
QString TGraphForm::ContentsName(const TRenderContents *contents)
{
    if (TGraphOutput *go = CurrentSection()) {
        const QString n = nameIn(go->rendersettings.get(), contents);
        if (!n.isEmpty()) return n;
    }
    return GraphOutput ? nameIn(GraphOutput->rendersettings.get(), contents) : QString();
}

// Leaves hand mode, because SelectionMenuState reports no selected names there. An unknown name,
// or a block this section does not use, leaves the selection as it was.
void TGraphForm::SelectFrameByName(const QString &name, bool togglemode)
{
    HandMode = false;
    if (PreviewSexSelect) PreviewSexSelect->setChecked(true);
    if (TGraphOutput *go = CurrentSection(); go && go->rendersettings) {
        TRenderContents *block = go->rendersettings->GetContentsbyName(name);
        if (block && go->UsedContentsList().contains(block)) SelectContents(block, togglemode);
    }
    SetPanels();
}

bool TGraphForm::HasContent(const QString &name)
{
    TGraphOutput *go = CurrentSection();
    if (!go || !go->rendersettings) return false;
    TRenderContents *block = go->rendersettings->GetContentsbyName(name);
    return block && go->UsedContentsList().contains(block);
}

// True as soon as one frame of the block is selected. A picture inside the block counts too,
// because SelectMouse records the block as the owner of its frame.
bool TGraphForm::IsContentSelected(const QString &name)
{
    TGraphOutput *go = CurrentSection();
    if (!go || !go->rendersettings) return false;
    TRenderContents *block = go->rendersettings->GetContentsbyName(name);
    return block && sel_framec.contains(block);
}

// Asks for the frame this box uses, so a person box drawn with another conditional frame can give
// a different answer within the same block.
bool TGraphForm::IsEditing(TLayoutRep *rep) const
{
    if (!rep || !rep->contents) return false;
    const TRenderFrame *f = rep->contents->Frame(rep);
    return f && f->selected;
}

void TGraphForm::SetFrameDialog()
{
    // Setup is raised while the values change and then restored to its former state, not simply
    // cleared, because a caller may have raised it already.
    const bool was = setup;
    setup = true;
    const TFrameSummary s = SummariseFrames(sel_frames);
    SelectionBorderColor = s.borderColor;
    SelectionLineWidth = s.lineWidth;
    SelectionFillMode = s.fillMode;
    SelectionFillColor = s.fillColor;
    SelectionGradientColor = s.gradientColor;
    SelectionGradientAngle = s.gradientAngle;
    SelectionPicture = s.picture;
    SelectionShadowColor = s.shadowColor;
    SelectionShadowXmm = s.shadowXmm;
    SelectionShadowYmm = s.shadowYmm;
    SelectionShadowGaussMM = s.shadowGaussMM;
    SelectionShadowAlpha = s.shadowAlpha;
    setup = was;
}

void TGraphForm::SetFontDialog()
{
    const TFontSummary s = SummariseFonts(sel_fonts, sel_fontc);
    SelectionFontName = s.name;
    SelectionFontSize = s.size;
    SelectionFontColor = s.color;
}

void TGraphForm::SetPanels()
{
    SetFontDialog();
    SetFrameDialog();
    if (PreviewToolHand) PreviewToolHand->setChecked(HandMode);
    if (PreviewToolArrow) PreviewToolArrow->setChecked(!HandMode);
    QuorPrintPreview1->SetShowFullPages(!HandMode);
    QuorPrintPreview1->SetShowMarginArrows(!HandMode);
    if (MainWindow() && MainWindow()->OutputWindows().contains(this)) MainWindow()->EnableMenus(false);
    // Puts dragging back in line with the current tool; PreviewMouseEvent may have switched it on
    // for a single pan.
    QuorPrintPreview1->SetTrackGrab(HandMode);
}

// Collects the ribbon's state from the current section and the selection. The casts are needed
// because CurrentSection and ContentsName are not const.
void TGraphForm::SelectionMenuState(TOutputMenuState &s) const
{
    auto *self = const_cast<TGraphForm *>(this);
    s.navigation = HandMode;
    TGraphOutput *go = self->CurrentSection();
    if (go && go->rendersettings) {
        const TRenderSettings *rs = go->rendersettings.get();
        for (TRenderContents *b : go->UsedContentsList()) {
            // Blocks without a known name are left out, and a name that occurs repeatedly is
            // listed once.
            const QString n = nameIn(rs, b);
            if (!n.isEmpty() && !s.contents.contains(n)) s.contents.append(n);
        }
        for (const QString &n : FrameBlockNames())
            if (const TRenderContents *b = rs->GetContentsbyName(n); b && !b->caption.isEmpty())
                s.captions.insert(n, b->caption);
        const TGraphType t = go->graphtype;
        s.ownFamilySelector = t == gtAncestorsPage || t == gtAncestorsList;
        // The comparison relies on the order of the TGraphType values: gtTableOfContents and
        // everything after it are excluded.
        s.ownSubheaderSelector = t != gtNone && t != gtPreview && t != gtDescendantsOutline &&
                                 t != gtFamilyGroupSheets && t < gtTableOfContents;
    }
    // In hand mode no names are reported as selected, although the font and frame values below
    // still describe the lists.
    if (!HandMode)
        for (const TRenderContents *c : sel_framec) {
            const QString n = self->ContentsName(c);
            if (!n.isEmpty() && !s.selected.contains(n)) s.selected.append(n);
        }

    const TFontSummary f = SummariseFonts(sel_fonts, sel_fontc);
    // False if no text font is selected, for instance with a lone picture; every pair below then
    // starts with false.
    const bool on = f.counted > 0;
    s.fontName = f.name;
    s.fontSize = f.size;
    s.fontColor = f.color;
    s.bold = {on, f.bold};
    s.italic = {on, f.italic};
    s.underline = {on, f.underline};
    s.uppercase = {on, f.upperCase};
    s.smallCaps = {on, f.smallCaps};
    s.caseNormal = {on, f.normalCase};
    s.superscript = {on, f.superscript};
    s.subscript = {on, f.subscript};
    s.alignLeft = {on, f.alignment == raLeft};
    s.alignCenter = {on, f.alignment == raCenter};
    s.alignRight = {on, f.alignment == raRight};

    const TFrameSummary b = SummariseFrames(sel_frames);
    s.fillMode = b.fillMode;
    s.fillColor = b.fillColor;
    s.gradientColor = b.gradientColor;
    s.gradientAngle = b.gradientAngle;
    s.picture = b.picture;
    s.borderColor = b.borderColor;
    s.lineWidth = b.lineWidth;
    s.shadowColor = b.shadowColor;
    s.shadowX = b.shadowXmm;
    s.shadowY = b.shadowYmm;
    s.shadowGauss = b.shadowGaussMM;
    s.shadowAlpha = b.shadowAlpha;
}

// ------------------------------------------------------------------ mouse

void TGraphForm::CreateSelectionTools()
{
    PreviewSexSelect = new QAction(GetText(3164), this);
    PreviewSexSelect->setObjectName(QStringLiteral("PreviewSexSelect"));
    PreviewSexSelect->setProperty("Tag", 3164);
    PreviewSexSelect->setCheckable(true);
    PreviewSexSelect->setChecked(true);
    addAction(PreviewSexSelect);
    // The preview is the parent, so the rectangle's geometry is given in preview coordinates, as
    // the mouse handler computes it.
    RubberBand = new QRubberBand(QRubberBand::Rectangle, QuorPrintPreview1);
    RubberBand->hide();
}

// Sets mouse_rep and mouse_content for a point in the preview. Both are reset first, so each early
// return means that nothing was hit.
void TGraphForm::MouseHitTest(int x, int y)
{
    mouse_rep = nullptr;
    mouse_content = nullptr;
    if (setup || !GraphOutput) return;
    int page = 0;
    double mx = 0, my = 0;
    bool out = true;
    QuorPrintPreview1->ScreenToPageMM(x, y, page, mx, my, out);
    if (out) return;
    // A tree graph is searched as page 1, whichever page the preview reports.
    if (IsTreeGraph()) page = 1;
    mouse_rep = GraphOutput->RepAt(page, mx, my);
    if (mouse_rep && mouse_rep->contents) mouse_content = ContentsAt(*mouse_rep->contents, mx, my, mouse_rep);
}

// Tells click, pan and rectangle apart. downmode is 0 when idle, 1 after a press and 2 once the
// mouse has moved far enough. lastx stays INT_MAX until a rectangle is drawn. True means the event
// was used up here; false leaves it to the preview.
bool TGraphForm::PreviewMouseEvent(QMouseEvent *event)
{
    TQuorPrintPreview *pv = QuorPrintPreview1;
    const QPoint pos = event->position().toPoint();
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (setup || HandMode || !GraphOutput || event->button() != Qt::LeftButton) return false;
        // A drag pans only once it went past a few pixels; until then it may be a click.
        pv->SetTrackGrab(false);
        downx = pos.x();
        downy = pos.y();
        int page = 0;
        double mx = 0, my = 0;
        bool out = true;
        pv->ScreenToPageMM(pos.x(), pos.y(), page, mx, my, out);
        // The pressed page becomes current before the hit test, and the release later uses curpage
        // to turn the rectangle into millimetres.
        if (!out && page != curpage && !IsTreeGraph()) {
            curpage = page;
            PageCheck(pv);
        }
        lastx = INT_MAX;
        lasty = -1;
        MouseHitTest(pos.x(), pos.y());
        downmode = 1;
        // With Alt the preview neither pans nor moves margins: the press is the rectangle's.
        if (alt) pv->setCursor(Qt::CrossCursor);
        return alt;
    }
    case QEvent::MouseMove: {
        if (setup || HandMode || downmode == 0) return false;
        // A move of 4 pixels is still a click, 5 in either direction start a drag. Alt is read at
        // this moment: without it panning is switched on, with it the rectangle below takes over.
        if (downmode == 1 && (std::abs(pos.x() - downx) > 4 || std::abs(pos.y() - downy) > 4)) {
            downmode = 2;
            if (!alt) pv->SetTrackGrab(true);
        }
        if (downmode == 2 && !pv->IsTracking() && !pv->TrackGrab()) {
            // Margins must not follow the mouse while the rectangle grows; the release switches
            // them on again.
            pv->SetTrackMargins(false);
            RubberBand->setGeometry(QRect(QPoint(downx, downy), pos).normalized());
            RubberBand->show();
            lastx = pos.x();
            lasty = pos.y();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (setup || HandMode || event->button() == Qt::RightButton || downmode == 0) return false;
        MouseHitTest(pos.x(), pos.y());
        // Keeps the selection with Ctrl, and also while the preview is tracking, so that panning
        // does not lose it.
        if (!ctrl && !pv->IsTracking()) ClearSelection();
        if (downmode == 1) {
            SelectMouse(mouse_rep, mouse_content, ctrl);
        } else if (lastx == INT_MAX) {
            pv->SetTrackMargins(true);
        } else {
            RubberBand->hide();
            pv->SetTrackMargins(true);
            const int page = IsTreeGraph() ? 1 : curpage;
            const QPoint P = pv->PageOffset(curpage - 1);
            const double z = pv->Zoom(), hd = pv->HorzDpmm(), vd = pv->VertDpmm();
            if (GraphOutput && z > 0 && hd > 0 && vd > 0) {
                // Pixels become millimetres on the page: subtract the page's offset, then divide
                // by zoom and pixels per millimetre. With offset 40, zoom 2 and 4 pixels per
                // millimetre, a press at 240 gives (240 - 40) / 2 / 4 = 25 mm.
                const double x1 = (downx - P.x()) / z / hd, y1 = (downy - P.y()) / z / vd;
                const double x2 = (lastx - P.x()) / z / hd, y2 = (lasty - P.y()) / z / vd;
                QList<TLayoutRep *> reps;
                QList<TRenderFont *> fonts;
                QList<TRenderContents *> fontBlocks;
                // The smaller corner and absolute sizes let the rectangle be drawn in any
                // direction.
                GraphOutput->RepsIn(page, std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1),
                                    reps, fonts, fontBlocks);
                const bool bySex = PreviewSexSelect && PreviewSexSelect->isChecked();
                QList<TRenderFrame *> frames;
                QList<TRenderContents *> framesOf;
                QList<TRenderFont *> fontsTaken;
                QList<TRenderContent *> fontsOf;
                // Styles are gathered without duplicates before any is switched. Two boxes often
                // share one frame, and with Ctrl a direct toggle would flip it on and off again.
                auto takeFrame = [&](TRenderFrame *f, TRenderContents *c) {
                    if (f && !frames.contains(f)) {
                        frames.append(f);
                        framesOf.append(c);
                    }
                };
                auto takeFont = [&](TRenderFont *f, TRenderContent *c) {
                    if (f && !fontsTaken.contains(f)) {
                        fontsTaken.append(f);
                        fontsOf.append(c);
                    }
                };
                for (TLayoutRep *rep : reps) {
                    TRenderContents *block = rep->contents;
                    if (!block) continue;
                    if (bySex && dynamic_cast<TIndiRep *>(rep))
                        forAllFrames(*block, [&](TRenderFrame *f) { takeFrame(f, block); });
                    else
                        takeFrame(block->Frame(rep), block);
                }
                for (int i = 0; i < fonts.size() && i < fontBlocks.size(); ++i) {
                    TRenderContents *block = fontBlocks[i];
                    if (!block) continue;
                    TRenderContent *item = nullptr;
                    // RepsIn returns only the block of each font, so the owning item is searched
                    // here; a font that no item of the block owns is skipped.
                    for (int k = 0; k < block->Count() && !item; ++k)
                        if (hasFont(*block->GetItem(k), fonts[i])) item = block->GetItem(k);
                    if (!item) continue;
                    if (item->conditionalfonts && item->conditionalfonts->Count() > 0 && bySex) {
                        forAllFonts(*item, [&](TRenderFont *f) { takeFont(f, item); });
                        // Text caught without Ctrl brings its block's frames along; with Ctrl only
                        // the styles that were hit themselves are toggled.
                        if (!ctrl) forAllFrames(*block, [&](TRenderFrame *f) { takeFrame(f, block); });
                    } else {
                        takeFont(fonts[i], item);
                        if (!ctrl && fonts[i] == item->basicfont.get()) takeFrame(block->basicframe.get(), block);
                    }
                }
                // Without Ctrl the old selection is normally gone by now, so tmOn builds a new
                // one.
                const TToggleMode mode = ctrl ? tmToggle : tmOn;
                for (int i = 0; i < frames.size(); ++i) SelectFrame(frames[i], framesOf[i], mode);
                for (int i = 0; i < fontsTaken.size(); ++i) SelectFont(fontsTaken[i], fontsOf[i], mode);
            }
            mouse_content = nullptr;
        }
        // A click has already updated the panels through SelectMouse.
        if (downmode != 1) SetPanels();
        pv->unsetCursor();
        // Back to idle, so that moves without a new press are ignored.
        downmode = 0;
        lastx = INT_MAX;
        lasty = -1;
        downx = -1;
        downy = -1;
        return false;
    }
    default: return false;
    }
}
