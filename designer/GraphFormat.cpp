// The output window's in-place formatting: the selected fonts, text items and frames of
// the layout template change, then the output is laid out again.
#include "designer/Graph.h"
#include "designer/GraphShadow.h"
#include "model/Language.h"

#include <QSet>

#include <cmath>
#include <stdexcept>

namespace
{
// The conditional fonts of a text item.
template <typename F> void forVariants(TRenderContent *item, F f)
{
    // A null item and an item without conditional fonts both yield nothing, so the item can be
    // passed on as the selection holds it.
    if (!item || !item->conditionalfonts) return;
    for (int i = 0; i < item->conditionalfonts->Count(); ++i)
        if (TRenderFont *v = item->conditionalfonts->GetItem(i)->renderfont.get()) f(*v);
}
} // namespace

// The setters end here once the templates hold the new values. The layout is marked as modified
// before the layouter runs. Without an output this does nothing, while the values already written
// to the templates stay.
void TGraphForm::formatChanged()
{
    if (!GraphOutput) return;
    GraphOutput->LayoutModified = true;
    RunLayouter(0);
}

// ------------------------------------------------------------------ fonts

namespace
{
// The selected fonts and, with variants, all conditional fonts of their items; each
// font once.
template <typename F>
void forSelectedFonts(const QList<TRenderFont *> &fonts, const QList<TRenderContent *> &items, bool variants, F f)
{
    // Fonts are told apart by address, not by value: two fonts with equal settings are both
    // changed, and one reached through several items is changed once.
    QSet<TRenderFont *> done;
    auto once = [&](TRenderFont &font) {
        if (done.contains(&font)) return;
        done.insert(&font);
        f(font);
    };
    // The two lists run in parallel: items[i] is the text item that owns fonts[i]. The item list
    // may be shorter; with three fonts and two items the third font is still changed, but no
    // conditional fonts are looked up for it.
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        if (fonts[i]) once(*fonts[i]);
        if (variants && i < items.size()) forVariants(items[i], once);
    }
}
} // namespace

void TGraphForm::SetFontName(const QString &AFontname)
{
    // Variants are included, so the text has one typeface whichever of its conditional fonts is
    // used.
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.name = AFontname; });
    formatChanged();
}

void TGraphForm::SetFontSize(int AFontsize)
{
    // A size of zero or less is dropped before a font is touched, so it causes no new layout
    // either.
    if (AFontsize <= 0) return;
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.size = AFontsize; });
    formatChanged();
}

void TGraphForm::SetFontColor(TColor AColor)
{
    // While setup is on, the call returns before fonts or layout change, so values put into the
    // controls in that state do not come back as formatting.
    if (setup) return;
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.color = AColor; });
    formatChanged();
}

void TGraphForm::FontBoldExecute(bool checked)
{
    if (setup) return;
    // Set writes the given state of this one style instead of toggling it, so a selection of mixed
    // bold and plain fonts ends up uniform.
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.Set(fsBold, checked); });
    formatChanged();
}

void TGraphForm::FontItalicExecute(bool checked)
{
    if (setup) return;
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.Set(fsItalic, checked); });
    formatChanged();
}

void TGraphForm::FontUnderlineExecute(bool checked)
{
    if (setup) return;
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.Set(fsUnderline, checked); });
    formatChanged();
}

void TGraphForm::FontUppercaseExecute(bool checked)
{
    if (setup) return;
    // Case conversion is a single field: upper case replaces small caps and the other way round,
    // and unchecking either one gives normal case whatever stood there before.
    const TCaseConversion c = checked ? ccUpperCase : ccNormal;
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.caseconversion = c; });
    formatChanged();
}

void TGraphForm::FontSmallcapsExecute(bool checked)
{
    if (setup) return;
    const TCaseConversion c = checked ? ccSmallCaps : ccNormal;
    // Variants are off here: the selected fonts change and their items' conditional fonts keep the
    // conversion they have.
    forSelectedFonts(sel_fonts, sel_fontc, false, [&](TRenderFont &f) { f.caseconversion = c; });
    formatChanged();
}

void TGraphForm::FontNormalCaseExecute()
{
    if (setup) return;
    forSelectedFonts(sel_fonts, sel_fontc, false, [&](TRenderFont &f) { f.caseconversion = ccNormal; });
    formatChanged();
}

void TGraphForm::FontSuperscriptExecute(bool checked)
{
    if (setup) return;
    // Superscript and subscript share one field, so setting one ends the other, and unchecking
    // returns to the normal script.
    const TFontScript s = checked ? superscript : normalscript;
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.script = s; });
    formatChanged();
}

void TGraphForm::FontSubscriptExecute(bool checked)
{
    if (setup) return;
    const TFontScript s = checked ? subscript : normalscript;
    forSelectedFonts(sel_fonts, sel_fontc, true, [&](TRenderFont &f) { f.script = s; });
    formatChanged();
}

// ------------------------------------------------------------------ alignment

namespace
{
// The text items of the font selection that count as selected for no particular
// record; each once, in selection order.
QList<TRenderContent *> selectedItems(const QList<TRenderContent *> &items)
{
    // A list rather than a set, because the selection order has to survive; the search for
    // duplicates is linear.
    QList<TRenderContent *> list;
    for (TRenderContent *c : items)
        if (c && !list.contains(c) && c->Selected(nullptr)) list.append(c);
    return list;
}
} // namespace

// Aligns whole lines, not just the selected items: for each selected item it finds the line around
// it inside its block and sets the alignment on the items of that line. It does not lay out again;
// the callers do that with formatChanged.
void TGraphForm::SetParagraphAlignment(TRenderAlignment ra)
{
    const QList<TRenderContent *> items = selectedItems(sel_fontc);
    QSet<TRenderContents *> blocks;
    for (TRenderContents *block : sel_framec) {
        if (!block || blocks.contains(block)) continue;
        blocks.insert(block);
        // Example with five items, a newline on items 1 and 3, and item 2 selected: going back,
        // item 1 has the newline, so first is 2; going forward, item 3 has it, so last is 3. Items
        // 2 and 3 are aligned, the others keep theirs.
        const int n = block->Count();
        for (int i = 0; i < n; ++i) {
            if (!items.contains(block->GetItem(i))) continue;
            // The line the item stands in: from after the last line break before it (or
            // from the item itself when it starts a line) to the next line break.
            int first = i;
            if (!block->GetItem(i)->newline) {
                first = 0;
                for (int k = i - 1; k >= 0; --k)
                    if (block->GetItem(k)->newline) {
                        first = k + 1;
                        break;
                    }
            }
            // Without a further line break the line runs to the end of the block.
            int last = n - 1;
            for (int k = i; k < n; ++k)
                if (block->GetItem(k)->newline) {
                    last = k;
                    break;
                }
            for (int k = first; k <= last; ++k) block->GetItem(k)->alignment = ra;
        }
    }
}

void TGraphForm::FontLeftJustifyExecute()
{
    if (setup) return;
    SetParagraphAlignment(raLeft);
    formatChanged();
}

void TGraphForm::FontCenterJustifyExecute()
{
    if (setup) return;
    SetParagraphAlignment(raCenter);
    formatChanged();
}

void TGraphForm::FontRightJustifyExecute()
{
    if (setup) return;
    SetParagraphAlignment(raRight);
    formatChanged();
}

void TGraphForm::FontLeftFloatExecute()
{
    if (setup) return;
    // Floating concerns boxes, so selected items without a frame are passed over. Only the item
    // itself changes, not its line as with the justify commands.
    for (TRenderContent *c : selectedItems(sel_fontc))
        if (c->frame) c->alignment = raFloatLeft;
    formatChanged();
}

void TGraphForm::FontRightFloatExecute()
{
    if (setup) return;
    for (TRenderContent *c : selectedItems(sel_fontc))
        if (c->frame) c->alignment = raFloatRight;
    formatChanged();
}

void TGraphForm::FontLeftTabExecute()
{
    if (setup) return;
    // Tab alignment is set on the selected items alone; their neighbours in the line keep theirs,
    // which lets one line hold parts with different alignment.
    for (TRenderContent *c : selectedItems(sel_fontc)) c->alignment = raTabLeft;
    formatChanged();
}

void TGraphForm::FontRightTabExecute()
{
    if (setup) return;
    for (TRenderContent *c : selectedItems(sel_fontc)) c->alignment = raTabRight;
    formatChanged();
}

// ------------------------------------------------------------------ frames

void TGraphForm::SetFrameBorderColor(TColor AColor)
{
    // Entries of sel_frames are used without a null test here and in the methods below, so the
    // list must hold valid frames only. An empty selection changes no frame but still lays out
    // again.
    for (TRenderFrame *f : sel_frames) {
        f->linecolor = AColor;
        // A colorized picture draws its outline in the line colour instead of a border.
        f->line = AColor != clNone && !(f->picture && f->colorize);
    }
    formatChanged();
}

void TGraphForm::SetFrameBorderWidth(double AWidth)
{
    for (TRenderFrame *f : sel_frames) {
        f->linewidth = float(AWidth);
        // A width of zero or less switches the border off; 0.5 switches it on. The colour is left
        // alone.
        f->line = AWidth > 0;
    }
    formatChanged();
}

void TGraphForm::SetFrameFillColor(TColor AColor)
{
    for (TRenderFrame *f : sel_frames) {
        if (AColor == clNone) {
            // No colour removes every kind of background, the picture included. The old fillcolor
            // stays stored, only the flags go.
            f->fill = f->gradient = f->picture = f->colorize = false;
            continue;
        }
        f->fillcolor = AColor;
        f->fill = true;
        // A plain picture gives way to the colour; a colorized one stays, now with the new fill
        // colour beside it.
        if (!(f->picture && f->colorize)) f->picture = false;
    }
    formatChanged();
}

void TGraphForm::SetFrameGradient(TColor AColor, double AAngle)
{
    for (TRenderFrame *f : sel_frames) {
        if (AColor == clNone) {
            // Removing the gradient leaves the fill flag and fill colour alone, so the box falls
            // back to what those say.
            f->gradient = false;
            continue;
        }
        f->gradientcolor = AColor;
        // Angles are kept as whole numbers. In the default rounding mode halves go to the even
        // neighbour: 22.5 becomes 22 and 23.5 becomes 24.
        f->gradientangle = int(std::nearbyint(AAngle));
        f->gradient = true;
        f->colorize = false;
        f->SetPicFile(QString());
        f->picture = false;
        f->fill = true;
    }
    formatChanged();
}

// Writes a complete style: first the background, then border and shadow. The backgrounds exclude
// each other and are tried in the order none, gradient, colorized picture, plain colour, so a
// preset with both a gradient and a picture gets the gradient. Each branch resets the flags of the
// others, or remains of the former style would show through.
void TGraphForm::SetFrameStylePreset(const TFrameStylePreset &p)
{
    for (TRenderFrame *f : sel_frames) {
        if (p.fill == clNone) {
            f->colorize = f->fill = f->gradient = f->picture = false;
            f->fillcolor = clNone;
            f->SetPicFile(QString());
        } else {
            f->fillcolor = p.fill;
            f->fill = true;
            if (p.gradient != clNone) {
                f->colorize = false;
                f->gradient = true;
                f->gradientcolor = p.gradient;
                f->gradientangle = p.gradientangle;
                f->SetPicFile(QString());
                f->picture = false;
            } else if (!p.colorizedpic.isEmpty()) {
                f->colorize = true;
                f->gradient = false;
                f->line = false;
                f->linecolor = p.border;
                // Caught inside the loop, so an unreadable picture does not keep the remaining
                // frames from getting their style.
                try {
                    f->SetPicFile(p.colorizedpic);
                } catch (const std::exception &e) {
                    // A built-in frame that cannot be read: the box keeps its fill.
                    log(QStringLiteral("Frame picture ") + p.colorizedpic + QStringLiteral(": ") +
                        QString::fromUtf8(e.what()));
                }
                f->picture = true;
            } else {
                f->colorize = f->gradient = f->picture = false;
                f->SetPicFile(QString());
            }
        }
        // With a colorized picture the border colour has already gone into linecolor for the
        // outline, so the border itself must stay off.
        if (p.border == clNone || !p.colorizedpic.isEmpty()) {
            f->line = false;
        } else {
            f->line = true;
            f->linecolor = p.border;
            f->linewidth = p.borderwidth;
        }
        if (p.shadowcolor == clNone) {
            // Only the flag is cleared; colour, offsets, blur and alpha stay stored in the frame.
            f->shadow = false;
        } else {
            f->shadow = true;
            f->shadowcolor = p.shadowcolor;
            f->shadowxmm = p.shadowx;
            f->shadowymm = p.shadowy;
            f->shadowgaussmm = p.shadowgauss;
            f->shadowalpha = p.shadowalpha;
        }
    }
    formatChanged();
}

void TGraphForm::SetFrameShadowColor(TColor AColor)
{
    if (setup) return;
    for (TRenderFrame *f : sel_frames) {
        if (AColor == clNone) {
            // Switching the shadow off keeps its colour. Switching it on uses the offsets, blur
            // and alpha the frame already has; SetFrameShadowPreset is the call that replaces
            // those as well.
            f->shadow = false;
        } else {
            f->shadowcolor = AColor;
            f->shadow = true;
        }
    }
    formatChanged();
}

void TGraphForm::SetFrameShadowPreset(TColor AColor, double Xmm, double Ymm, double Gaussmm, double alpha)
{
    if (setup) return;
    for (TRenderFrame *f : sel_frames) {
        f->shadow = true;
        f->shadowcolor = AColor;
        f->shadowxmm = float(Xmm);
        f->shadowymm = float(Ymm);
        f->shadowgaussmm = float(Gaussmm);
        f->shadowalpha = float(alpha);
    }
    formatChanged();
}

void TGraphForm::SetFrameBackgroundImage(const QString &AFilename)
{
    if (AFilename.isEmpty()) {
        // An empty name just hides the picture. The frame's file name, fill and border stay as
        // they are.
        for (TRenderFrame *f : sel_frames) f->picture = false;
        formatChanged();
        return;
    }
    for (TRenderFrame *f : sel_frames) {
        // Remembered because SetPicFile replaces the file before it is known whether it holds a
        // picture.
        const QString before = f->PicFile();
        QString error;
        try {
            f->SetPicFile(AFilename);
            // A file can load without an exception and still give no picture; a null PicMeta shows
            // that, and the message names the file in place of %s.
            if (!f->PicMeta()) error = GetText(32602).replace(QStringLiteral("%s"), AFilename);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty()) {
            // A file that is no picture: say so and leave the box as it was.
            try {
                // Putting the old file back may throw as well, for instance when it has since been
                // deleted; the frame is then left without a file.
                f->SetPicFile(before);
            } catch (const std::exception &) {
                f->SetPicFile(QString());
            }
            message(error);
            return;
        }
        // The flags change only after the file was accepted, so a refused file leaves this frame's
        // look alone.
        f->line = false;
        f->fill = true;
        f->gradient = false;
        f->picture = true;
        f->colorize = false;
    }
    formatChanged();
}

// ------------------------------------------------------------------ paragraph values

void TGraphForm::GetBorderState(int &b_top, int &b_bottom, int &b_left, int &b_right) const
{
    // -1 stands for no single value: nothing selected, or frames that differ. Top paddings of 2, 2
    // and 3 make b_top 2, 2 and then -1. Each side is judged on its own, so a mixed top does not
    // hide a common left.
    b_top = b_bottom = b_left = b_right = -1;
    bool first = true;
    for (const TRenderFrame *f : sel_frames) {
        if (first) {
            b_top = f->PaddingTop();
            b_bottom = f->PaddingBottom();
            b_left = f->PaddingLeft();
            b_right = f->PaddingRight();
            first = false;
            continue;
        }
        if (b_top != f->PaddingTop()) b_top = -1;
        if (b_bottom != f->PaddingBottom()) b_bottom = -1;
        if (b_left != f->PaddingLeft()) b_left = -1;
        if (b_right != f->PaddingRight()) b_right = -1;
    }
}

// The counterpart of GetBorderState: a negative value leaves that side as it is, so a mixed side
// reported as -1 can be passed back without levelling the frames. The layout is marked as modified
// but not run from here.
void TGraphForm::SetBorders(int b_top, int b_bottom, int b_left, int b_right)
{
    for (TRenderFrame *f : sel_frames) {
        if (b_top >= 0) f->SetTopPadding(b_top);
        if (b_bottom >= 0) f->SetBottomPadding(b_bottom);
        if (b_left >= 0) f->SetLeftPadding(b_left);
        if (b_right >= 0) f->SetRightPadding(b_right);
    }
    if (GraphOutput) GraphOutput->LayoutModified = true;
}

TPageBreakBefore TGraphForm::GetPageBreakBefore() const
{
    // pbbUnknown answers both an empty selection and frames that disagree.
    if (sel_frames.isEmpty()) return pbbUnknown;
    const TPageBreakBefore p = sel_frames.first()->pagebreakbefore;
    for (const TRenderFrame *f : sel_frames)
        if (f->pagebreakbefore != p) return pbbUnknown;
    return p;
}

void TGraphForm::SetPageBreakBefore(TPageBreakBefore pagebreakbefore)
{
    // The value is written as given, with no filter for pbbUnknown, so a caller must not pass back
    // the answer for a mixed selection.
    for (TRenderFrame *f : sel_frames) f->pagebreakbefore = pagebreakbefore;
    if (GraphOutput) GraphOutput->LayoutModified = true;
}

double TGraphForm::GetIndent() const
{
    // -1000 is the marker for no common indent, used for an empty selection and for differing
    // frames. It is not a length and must be tested for before use.
    if (sel_frames.isEmpty()) return -1000;
    const double v = sel_frames.first()->Indent;
    for (const TRenderFrame *f : sel_frames)
        if (f->Indent != v) return -1000;
    return v;
}

void TGraphForm::SetIndent(double AIndent)
{
    for (TRenderFrame *f : sel_frames) f->Indent = AIndent;
    // During setup the indent is stored but the layouter is not run.
    if (!setup && GraphOutput) RunLayouter(0);
}

// ------------------------------------------------------------------ shadow dialog

void TGraphForm::FrameShadowDetailExecute()
{
    TGraphShadowForm dialog(this);
    // These values fill the dialog when no selected frame has a shadow. Otherwise the first frame
    // with one supplies them all, and frames without a shadow are skipped.
    double x = 1.0, y = 1.0, gauss = 0.5, alpha = 0.5;
    TColor color = 0;
    bool first = true;
    for (const TRenderFrame *f : sel_frames) {
        if (!f->shadow) continue;
        if (first) {
            x = f->shadowxmm;
            y = f->shadowymm;
            gauss = f->shadowgaussmm;
            alpha = f->shadowalpha;
            color = f->shadowcolor;
            first = false;
        } else if (f->shadowcolor != color) {
            // Differing colours are shown as no colour; offsets, blur and alpha still come from
            // the first frame with a shadow.
            color = clNone;
        }
    }
    // The values go in while the dialog's setup flag is on, and it is cleared only once the dialog
    // is complete, just before it runs.
    dialog.setup = true;
    dialog.SetValues(x, y, gauss, alpha, color);
    dialog.graphform = this;
    dialog.conditional = false;
    dialog.setup = false;
    if (RunShadowDialog) RunShadowDialog(dialog);
    else dialog.exec();
}
