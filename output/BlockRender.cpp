/*
 * Draws one laid-out box on a canvas and writes it as plain text, RTF, PDF, SVG or HTML. For
 * canvas, PDF and SVG the frame comes from contents.Frame(Rep), then follow the shadow (a blurred
 * black-on-white mask of frame and text), the frame itself and the runs of Rep->displaylist. Those
 * runs stand in millimetres from the box's corner, and each writer turns, scales and moves them
 * for its target. Text and RTF build an unplaced list of their own and leave Rep's list alone. A
 * PDF page writer works beside others on several threads, so whatever needs images or font lookups
 * is handed back through NeedsDocumentWriter.
 */
#include "output/BlockRender.h"

#include "output/BlockLayout.h"
#include "output/Canvas.h"
#include "output/FrameRender.h"
#include "output/OutputEscape.h"
#include "output/PrintPDF.h"
#include "output/ShadowFuncs.h"
#include "templates/LayoutText.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <exception>

using zolt::AlphaToGrayBitmap;
using zolt::CreateShadowMask;
using zolt::DrawDropShadow;
using zolt::FloatToSVG;
using zolt::InvertAlpha;
using zolt::kMaxComposedPixels;
using zolt::MMToCSS;
using zolt::MMToSVGPixels;
using zolt::RenderFrame;
using zolt::RenderFrameHTML;
using zolt::RenderFrameMask;
using zolt::RenderFramePDF;
using zolt::RenderFrameRTF;
using zolt::RenderFrameSVG;
using zolt::TBrushStyle;
using zolt::TCanvas;
using zolt::TCanvasFont;
using zolt::TFontFace;
using zolt::TFontMetrics;
using zolt::TPainterCanvas;
using zolt::TPenStyle;
using zolt::TPicture;
using zolt::TPrintPDF;
using zolt::TRecordingCanvas;

namespace
{

constexpr TColor kSelectionHighlight = 0xFFCFC8;
// Text of fewer pixels than this is shown as a bar (page thumbnails).
constexpr double kSmallestReadablePx = 3.0;
// 96 dots per inch is about 3.78 pixels per millimetre. The PDF writer uses it too, as the base
// resolution of its shadow bitmaps.
constexpr double kSvgDpmm = 96 / 25.4; // files do not depend on the monitor

double rad(double deg) { return deg * M_PI / 180.0; }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int iround(double v) { return int(std::lround(v)); }

// A run whose idx is outside the contents has no item. Callers must expect nullptr and then fall
// back: no selection, no picture frame, left alignment.
const TRenderContent *itemOf(const TRenderContents &c, const TRenderListEntry *e)
{
    return e->idx >= 0 && e->idx < c.Count() ? c.GetItem(e->idx) : nullptr;
}

// Drops the first and last character, which enclose the source in a picture run. Callers pass only
// non-empty runs for which IsPicture() holds.
QString pictureSource(const QString &s) { return s.mid(1, s.size() - 2); }

// Page number runs are special in two writers: text output leaves them out and RTF writes a
// control word for them instead of their text.
bool isPageNo(const TRenderContent *c) { return c && c->infostr == u"PAGENO"; }

void write(QIODevice &out, const QByteArray &b) { out.write(b); }
void write(QIODevice &out, const char *s) { out.write(s); }

// A frame that shows the picture of a run; empty when the source cannot be loaded.
std::unique_ptr<TRenderFrame> pictureFrame(const QString &source, const TRenderFrame &item)
{
    auto f = std::make_unique<TRenderFrame>();
    // Only the picture is to be painted: the border and background belong to the item's own frame,
    // which the callers draw first, around the paddings.
    f->picture = true;
    f->line = false;
    f->fill = true;
    f->KeepAspectRatio = true;
    f->selected = item.selected;
    try {
        // Loading may throw. The exception ends here, so a missing picture costs only itself and
        // the rest of the box is still written.
        f->SetPicFile(source);
    } catch (const std::exception &) {
        return nullptr;
    }
    if (!f->PicMeta()) return nullptr;
    return f;
}

// Runs measured on a 96 dpi device, the same for every file.
void needFileList(const TRenderContents &contents, TLayoutRep *rep, bool removeEmpty)
{
    // A recording canvas stands in for a screen, so line breaks do not depend on the monitor.
    // NeedDisplayList does nothing when rep already has a list, which means a box laid out before
    // keeps the breaks it has.
    TRecordingCanvas measure(96, 96);
    NeedDisplayList(contents, &measure, kSvgDpmm, kSvgDpmm, 1, rep, removeEmpty);
}

} // namespace

QString AngleToSVG(double v)
{
    // Infinity and NaN have no place in an SVG attribute, so they become an angle of 0.
    if (!std::isfinite(v)) return QStringLiteral("0");
    if (v == 0) v = 0; // no "-0"
    // The shortest digits that read back as the same number, with a point whatever the locale:
    // 45.0 gives "45" and 22.5 gives "22.5".
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Draws text so that it takes exactly width pixels: the advances of the single characters are
// stretched or squeezed until their sum is width. This keeps a run inside the space the layout
// measured for it, whatever the canvas font's own rounded widths are. A width of 0 draws nothing.
void TextOutJustified(TCanvas &canvas, int x, int y, int width, int xoff, int yoff, QString text)
{
    if (width == 0 || text.isEmpty() || text == QString(QChar(0))) return;
    if (text.size() > 1023) text.truncate(1023);
    QList<int> adv = canvas.charAdvances(text);
    long diff = -width;
    for (int a : adv) diff += a;
    const qsizetype len = adv.size();
    // Each pass adds or takes one pixel per character while the difference is at least the text's
    // length, then spreads the rest evenly. Four characters of 10 pixels for a width of 47: the
    // first pass makes them 11 (sum 44), the second adds one pixel at positions 0, 1 and 3, and
    // the sum is 47.
    while (diff != 0) {
        const int step = diff > 0 ? -1 : 1;
        const long n = std::labs(diff);
        if (len <= n) {
            for (int &a : adv) a += step;
        } else {
            for (long k = 0; k < n; ++k) {
                // The n single pixels are spaced len / n characters apart. The bound below keeps a
                // rounded position inside the list.
                const qsizetype at = qsizetype(std::nearbyint(double(len) * double(k) / double(n)));
                adv[std::min(at, len - 1)] += step;
            }
        }
        diff = -width;
        for (int a : adv) diff += a;
    }
    canvas.textOut(x + xoff, y + yoff, text, &adv);
}

// Draws a picture run: the item's frame first, then the picture inside its paddings. px, py, w and
// h are pixels already, with offx and offy still to be added; the paddings are millimetres and are
// scaled here. Without a frame nothing is drawn.
void DrawPictureEntry(TCanvas &canvas, const QString &source, TRenderFrame *frame, int px, int py, int w,
                      int h, double angle, double zoom, double horzdpmm, double vertdpmm, int offx,
                      int offy, bool showselection)
{
    if (!frame) return;
    try {
        // The resolution and zoom arguments are 1 because position and size are already in pixels;
        // any other value would scale them twice.
        RenderFrame(*frame, canvas, px, py, w, h, angle, 1, 1, 1, offx, offy, showselection, QString(), zolt::coTop);
        if (auto pic = pictureFrame(source, *frame)) {
            const double a = rad(angle);
            const double pl = frame->FPaddingLeft, pt = frame->FPaddingTop;
            // The step past the paddings turns with the frame. At 90 degrees a left padding of 2
            // mm moves the picture 2 mm up the page, since angles run counterclockwise while y
            // grows downwards.
            const int x = px + iround((std::cos(a) * pl + std::sin(a) * pt) * horzdpmm * zoom);
            const int y = py + iround((std::cos(a) * pt - std::sin(a) * pl) * vertdpmm * zoom);
            const int ww = iround(w - zoom * horzdpmm * (pl + frame->FPaddingRight));
            const int hh = iround(h - zoom * vertdpmm * (pt + frame->FPaddingBottom));
            // Paddings that use up the whole width or height leave no room, and then only the
            // frame is seen.
            if (ww > 0 && hh > 0) RenderFrame(*pic, canvas, x, y, ww, hh, angle, 1, 1, 1, offx, offy, false);
        }
    } catch (const std::exception &) {
        // A picture that cannot be drawn leaves what is drawn so far.
    }
    // RenderDisplayList goes on with text runs after this and counts on a clear brush, also when
    // an exception cut the drawing short.
    canvas.setBrush(clNone, TBrushStyle::Clear);
}

// Draws the runs of Rep at zoom, moved by offx and offy pixels. asmask draws text in black for a
// shadow mask. ignoreRepAngle draws the box upright, for callers that turn the finished bitmap
// themselves.
void RenderDisplayList(const TRenderContents &contents, TCanvas &canvas, double horzdpmm, double vertdpmm,
                       double zoom, int offx, int offy, TLayoutRep *Rep, bool RemoveEmptyLines,
                       bool showselection, bool asmask, bool ignoreRepAngle)
{
    if (!Rep) return;
    // A box without a list is laid out on this very canvas, and the list stays with Rep for later
    // calls.
    if (!Rep->displaylist)
        NeedDisplayList(contents, &canvas, horzdpmm, vertdpmm, zoom, Rep, RemoveEmptyLines);
    if (!Rep->displaylist) return;
    canvas.setBrush(clNone, TBrushStyle::Clear);
    const double a = ignoreRepAngle ? 0 : Rep->angledeg;
    const TRenderList &l = *Rep->displaylist;

    // The highlight marks a selected part of a box. When every run is selected it is left out, and
    // a run without an item counts as not selected.
    bool allselected = true;
    for (int i = 0; i < l.Count() && allselected; ++i) {
        const TRenderContent *c = itemOf(contents, l.GetItem(i));
        allselected = c && c->Selected(Rep);
    }

    bool first = true;
    for (int i = 0; i < l.Count(); ++i) {
        const TRenderListEntry *e = l.GetItem(i);
        const bool picture = e->IsPicture() && !e->newline;
        // The font size is cut to whole points: 10 points at zoom 0.75 gives 7. Pictures take 1 so
        // that the size test further down lets them through.
        const int size = picture ? 1 : int(zoom * e->f_size);
        if (e->s.isEmpty()) continue;
        // Text too small to be read (a page thumbnail) is drawn as a bar of its colour
        // where it stands, so that a page of text does not look empty.
        if (!picture && zoom * e->f_size * canvas.dpiY() / 72.0 < kSmallestReadablePx) {
            // Blank text and text without a colour would leave a bar where the readable text shows
            // nothing.
            if (e->s.trimmed().isEmpty() || e->f_color == clNone) continue;
            const double ar = rad(a), al = rad(a + e->angledeg);
            const double x0 = (Rep->posx + std::cos(ar) * e->xmm + std::sin(ar) * e->ymm) * horzdpmm * zoom + offx;
            const double y0 = (Rep->posy - std::sin(ar) * e->xmm + std::cos(ar) * e->ymm) * vertdpmm * zoom + offy;
            // At least one pixel wide, so that a very short run does not vanish from a thumbnail.
            const double w = std::max(1.0, e->wmm * horzdpmm * zoom);
            const double h = e->hmm * vertdpmm * zoom;
            // The bar covers the run's height from 30 to 75 percent, roughly where the letters
            // stand. For 10 pixels that is 3 to 7.5.
            const double top = h * 0.3, bar = std::max(1.0, h * 0.45);
            const double ca = std::cos(al), sa = std::sin(al);
            // Maps a distance along the text and one down from its top edge to the page, so the
            // four corners follow the angle of both box and run.
            auto at = [&](double along, double down) {
                return QPointF(x0 + ca * along + sa * down, y0 - sa * along + ca * down).toPoint();
            };
            QPolygon poly;
            poly << at(0, top) << at(w, top) << at(w, top + bar) << at(0, top + bar);
            const TColor c = asmask ? zolt::clBlack : e->f_color;
            // Half way to white: a line of small text looks grey, not black.
            const TColor light = (((c & 0xFF) + 0xFF) / 2) | ((((c >> 8) & 0xFF) + 0xFF) / 2) << 8 |
                                 ((((c >> 16) & 0xFF) + 0xFF) / 2) << 16;
            canvas.setPen(clNone, 1, TPenStyle::Clear);
            canvas.setBrush(asmask ? c : light, TBrushStyle::Solid);
            canvas.polygon(poly);
            canvas.setBrush(clNone, TBrushStyle::Clear);
            continue;
        }
        // Reached on fine devices: 8 points at zoom 0.1 on 600 dpi are 6.7 pixels, enough to pass
        // the bar test, but the size in whole points is 0 and the run is skipped.
        if (size <= 0) continue;
        const TRenderContent *c = itemOf(contents, e);
        const double alpha = a + e->angledeg;
        const double ar = rad(a), al = rad(alpha);
        // The run's place is turned round the box's top-left corner by the box's angle alone; the
        // run's own angle only turns its text. At 90 degrees a run 10 mm to the right lands 10 mm
        // above the corner. offx and offy are left out here because DrawPictureEntry takes them
        // separately.
        const int px = iround((Rep->posx + std::cos(ar) * e->xmm + std::sin(ar) * e->ymm) * horzdpmm * zoom);
        const int py = iround((Rep->posy - std::sin(ar) * e->xmm + std::cos(ar) * e->ymm) * vertdpmm * zoom);
        const int w = iround(e->wmm * horzdpmm * zoom);
        const int h = iround(e->hmm * vertdpmm * zoom);

        if (showselection && !allselected && c && c->Selected(Rep)) {
            const double ca = std::cos(al), sa = std::sin(al);
            // The corners are the run's origin plus its width along the text and its height across
            // it, so the highlight lies under turned text as well. It must come before the text,
            // which it would cover.
            const QPointF o(px + offx, py + offy);
            QPolygon poly;
            poly << o.toPoint() << (o + QPointF(ca * w, -sa * w)).toPoint()
                 << (o + QPointF(ca * w + sa * h, -sa * w + ca * h)).toPoint()
                 << (o + QPointF(sa * h, ca * h)).toPoint();
            canvas.setPen(kSelectionHighlight, 1, TPenStyle::Solid);
            canvas.setBrush(kSelectionHighlight, TBrushStyle::Solid);
            canvas.polygon(poly);
            canvas.setBrush(clNone, TBrushStyle::Clear);
        }

        if (picture) {
            DrawPictureEntry(canvas, pictureSource(e->s), c ? c->frame.get() : nullptr, px, py, w, h, alpha, zoom,
                             horzdpmm, vertdpmm, offx, offy, showselection);
            continue;
        }
        TCanvasFont f = canvas.font();
        if (first || f.style != e->f_style) f.style = e->f_style;
        f.color = asmask ? zolt::clBlack : e->f_color;
        f.size = size;
        f.name = e->f_name;
        // The canvas takes tenths of a degree: 45 degrees is 450.
        f.orientation = iround(alpha * 10);
        const TCanvasFont &cur = canvas.font();
        // Setting the font is skipped when nothing changes from the run before. The first text run
        // sets it in any case, as the canvas may come with a font of the caller's.
        if (first || f.style != cur.style || f.color != cur.color || f.size != cur.size || f.name != cur.name ||
            f.orientation != cur.orientation)
            canvas.setFont(f);
        first = false;
        // Goes from the run's top edge down to its baseline, at right angles to the text: straight
        // down at 0 degrees, to the right at 90.
        const int bx = px + offx + iround(zoom * horzdpmm * std::sin(al) * e->baselinemm);
        const int by = py + offy + iround(zoom * vertdpmm * std::cos(al) * e->baselinemm);
        // u_start and u_end count characters from 1, both included, and 0 means no underlined
        // part. A run underlined as a whole needs no splitting either.
        if (e->u_start == 0 || (e->f_style & fsUnderline)) {
            TextOutJustified(canvas, bx, by, w, 0, 0, e->s);
            continue;
        }
        // For "Hello" with u_start 2 and u_end 3 the parts are "H", "el" and "lo".
        const QString p1 = e->s.left(e->u_start - 1);
        const QString p2 = e->s.mid(e->u_start - 1, e->u_end - e->u_start + 1);
        const QString p3 = e->s.mid(e->u_end);
        const double w1 = canvas.textWidthF(p1), w2 = canvas.textWidthF(p2), w3 = canvas.textWidthF(p3);
        const double T = w1 + w2 + w3;
        if (T <= 0) continue;
        // The parts share the run's width in proportion to their own widths. Widths of 10, 20 and
        // 10 in a run of 80 pixels become 20, 40 and 20, starting at 0, 20 and 60.
        const double s2 = w1 * w / T, s3 = (w1 + w2) * w / T;
        TextOutJustified(canvas, bx, by, iround(w1 * w / T), 0, 0, p1);
        TCanvasFont u = canvas.font();
        u.style = TFontStyles(u.style | fsUnderline);
        canvas.setFont(u);
        TextOutJustified(canvas, bx + iround(std::cos(al) * s2), by - iround(std::sin(al) * s2),
                         iround(w2 * w / T), 0, 0, p2);
        // The underline is taken off again before the last part, which also leaves the canvas with
        // the run's plain style.
        u.style = TFontStyles(u.style & ~fsUnderline);
        canvas.setFont(u);
        TextOutJustified(canvas, bx + iround(std::cos(al) * s3), by - iround(std::sin(al) * s3),
                         iround(w3 * w / T), 0, 0, p3);
    }
}

// Draws the whole box: shadow, frame, then text. The order matters, since each covers the one
// before. A box for which contents has no frame draws nothing, not even its text.
void Render(const TRenderContents &contents, TCanvas &canvas, double horzdpmm, double vertdpmm, double zoom,
            int offx, int offy, TLayoutRep *Rep, bool RemoveEmptyLines, bool showselection, bool hideshadows)
{
    if (!Rep) return;
    // Pixel positions are ints further on. A box so far away at this zoom that they would overflow
    // is not drawn.
    if (std::fabs(Rep->posx * horzdpmm * zoom + offx) > 2147483647.0 ||
        std::fabs(Rep->posy * vertdpmm * zoom + offy) > 2147483647.0)
        return;
    TRenderFrame *frame = contents.Frame(Rep);
    if (!frame) return;
    const double a = rad(Rep->angledeg);
    if (frame->shadow && !hideshadows) {
        // Size of the upright rectangle round the turned box: 40 x 20 mm at 90 degrees needs a
        // bitmap of 20 x 40 mm.
        const double W = zoom * horzdpmm * (std::fabs(std::cos(a)) * Rep->dx + std::fabs(std::sin(a)) * Rep->dy);
        const double H = zoom * vertdpmm * (std::fabs(std::sin(a)) * Rep->dx + std::fabs(std::cos(a)) * Rep->dy);
        const int bw = std::abs(iround(W) + 1), bh = std::abs(iround(H) + 1);
        // A shadow larger than the composing limit is made smaller and stretched.
        const double scale = std::min(1.0, std::sqrt(double(kMaxComposedPixels) * 0.8 / (double(bw) * bh)));
        // The square root in scale is there because both sides shrink: four times too many pixels
        // gives a scale of 0.5. The mask is drawn at z, while positions on the page keep using
        // zoom.
        const double z = zoom * scale;
        // sx and sy tell where the box's top-left corner lies inside the bitmap. At 90 degrees the
        // box rises from its corner, so the corner is at the bottom, dx down; at -90 degrees it
        // hangs to the left, so the corner is dy from the left edge.
        const int sy = Rep->angledeg >= 0 && Rep->angledeg <= 180
                           ? iround(zoom * vertdpmm * std::sin(a) * Rep->dx) : 0;
        const int sx = Rep->angledeg >= -90 && Rep->angledeg < 0
                           ? -iround(zoom * horzdpmm * std::sin(a) * Rep->dy) : 0;
        QImage bmp(std::max(1, int(bw * scale)), std::max(1, int(bh * scale)), QImage::Format_ARGB32);
        // The mask is black shapes on white; CreateShadowMask and DrawDropShadow take the shadow's
        // shape from such a picture.
        bmp.fill(Qt::white);
        {
            // The inner block ends the painter before the bitmap is read.
            QPainter p(&bmp);
            TPainterCanvas mc(&p, canvas.dpiX() * scale, canvas.dpiY() * scale);
            RenderFrameMask(*frame, mc, sx / horzdpmm / zoom, sy / vertdpmm / zoom, Rep->dx, Rep->dy,
                            Rep->angledeg, horzdpmm, vertdpmm, z);
            // The offsets cancel the box's place on the page, so that its corner falls on sx, sy
            // of the bitmap, reduced by scale like everything else in it.
            RenderDisplayList(contents, mc, horzdpmm, vertdpmm, z, iround(sx * scale - horzdpmm * z * Rep->posx),
                              iround(sy * scale - vertdpmm * z * Rep->posy), Rep, RemoveEmptyLines,
                              showselection, true, false);
        }
        const TPicture pic = TPicture::fromImage(bmp);
        // The shadow's displacement is added unturned: it falls in the same direction on the page
        // whatever the box's angle is.
        const int X = offx + iround(horzdpmm * zoom * (Rep->posx + frame->shadowxmm)) - sx;
        const int Y = offy + iround(vertdpmm * zoom * (Rep->posy + frame->shadowymm)) - sy;
        const float blur = float(zoom * horzdpmm * frame->shadowgaussmm);
        if (scale >= 1) {
            DrawDropShadow(canvas, X, Y, bw, bh, &pic, frame->shadowalpha, blur, frame->shadowcolor);
        } else {
            // Too large to compose at this zoom: made smaller, then stretched.
            const float sblur = float(blur * scale);
            // Room on every side for the blur to run out, twice the blur radius rounded up past
            // the next whole pixel: a blur of 3.4 gives a margin of 8.
            const int ms = 2 * int(std::trunc(std::clamp(sblur, 0.0f, 10000.0f) + 1));
            QImage small(bmp.width() + 2 * ms, bmp.height() + 2 * ms, QImage::Format_ARGB32_Premultiplied);
            small.fill(Qt::transparent);
            {
                QPainter p(&small);
                TPainterCanvas sc(&p, canvas.dpiX() * scale, canvas.dpiY() * scale);
                DrawDropShadow(sc, ms, ms, bmp.width(), bmp.height(), &pic, frame->shadowalpha, sblur,
                               frame->shadowcolor);
            }
            // The margin in page pixels: 8 at a scale of 0.5 covers 16. Moving the picture back by
            // it puts the shadow's body, not its faded edge, at X, Y.
            const double m = ms / scale;
            const QPointF tl(X - m, Y - m);
            canvas.drawPicture(TPicture::fromImage(small), tl, tl + QPointF(small.width() / scale, 0),
                               tl + QPointF(0, small.height() / scale));
        }
    }
    RenderFrame(*frame, canvas, zoom * Rep->posx, zoom * Rep->posy, zoom * Rep->dx, zoom * Rep->dy, Rep->angledeg,
                horzdpmm, vertdpmm, zoom, offx, offy, showselection, contents.caption,
                zolt::TCaptionOrientation(int(contents.captionorientation))); // same order
    RenderDisplayList(contents, canvas, horzdpmm, vertdpmm, zoom, offx, offy, Rep, RemoveEmptyLines, showselection,
                      false, false);
}

// Writes the box as UTF-8 lines. The list is built afresh and holds the complete text, so a
// continuation rep writes nothing; otherwise its text would appear twice.
void RenderTXT(const TRenderContents &contents, QIODevice &out, TLayoutRep *Rep, double leftmargin)
{
    if (!Rep || dynamic_cast<TOverflowRep *>(Rep)) return;
    TRenderList l;
    // Sizes play no part in a text file, so no canvas is needed, and empty lines are always
    // removed.
    BuildDisplayList(contents, nullptr, Rep, true, l, 1, 1);
    const TRenderFrame *frame = contents.Frame(Rep);
    if (frame && frame->FPaddingTop > 0) write(out, "\r\n");
    // One space for each whole 4 mm from the left margin: a box at 50 mm with a margin of 10 mm is
    // indented by 10. Boxes left of the margin get none.
    const QByteArray indent(std::max(0, iround(Rep->posx - leftmargin) / 4), ' ');
    bool atstart = true;
    for (int i = 0; i < l.Count(); ++i) {
        const TRenderListEntry *e = l.GetItem(i);
        if (!atstart && !e->s.isEmpty() && !e->gluetoprevious) write(out, " ");
        if (!e->s.isEmpty() && !isPageNo(itemOf(contents, e))) {
            if (atstart) write(out, indent);
            WriteUTF8Text(out, e->s);
            atstart = false;
        }
        // A break at the start of a line writes nothing, so several breaks in a row give one line
        // end and no blank lines.
        if (e->newline && !atstart) {
            write(out, "\r\n");
            atstart = true;
        }
    }
    if (!atstart) write(out, "\r\n");
}

// Writes the box as an RTF group, from a fresh list of the complete text; continuations are
// skipped for the same reason as in RenderTXT. fonts and colors are the document's tables, and the
// runs refer to them by index.
void RenderRTF(const TRenderContents &contents, QIODevice &out, const QStringList &fonts,
               const QStringList &colors, TLayoutRep *Rep, bool RemoveEmptyLines, double leftmargin,
               double rightmarginpos, bool isleft, bool samey)
{
    if (!Rep || dynamic_cast<TOverflowRep *>(Rep)) return;
    TRenderList l;
    BuildDisplayList(contents, nullptr, Rep, RemoveEmptyLines, l, 1, 1);
    const TRenderFrame *frame = contents.Frame(Rep);
    write(out, "\r\n");
    if (frame && frame->pagebreakbefore == pbbAlways) write(out, "\\pagebb ");
    // A box is placed as a frame of its own when it shares its height with another one or ends
    // before the right margin. Otherwise it runs as normal paragraphs.
    const bool positioned = samey || (Rep->dx > 0 && Rep->posx + Rep->dx < rightmarginpos);
    if (isleft && positioned) write(out, "{\\pard\\fs0\\par}");
    if (frame) RenderFrameRTF(*frame, out, Rep->posx, Rep->posy, Rep->dx, Rep->dy, leftmargin, positioned, colors);
    // An empty box has its page break and frame codes out by now, but opens no text group.
    if (l.Count() == 0) return;
    write(out, "{");
    // These hold what was last written, so a control word goes out only on a change. The starting
    // values count as already in force: left alignment writes no \ql at first.
    TRenderAlignment align = raLeft;
    TFontStyles style = 0;
    TColor color = 0;
    int size = 0;
    QString font;
    bool atstart = true, firstRun = true;
    for (int i = 0; i < l.Count(); ++i) {
        const TRenderListEntry *e = l.GetItem(i);
        const TRenderContent *c = itemOf(contents, e);
        // A picture run gets its frame and the word "Picture" as a placeholder; no image data is
        // written.
        if (e->IsPicture() && !e->newline) {
            write(out, "{");
            if (c && c->frame)
                RenderFrameRTF(*c->frame, out, Rep->posx, Rep->posy, Rep->dx, Rep->dy, leftmargin, true, colors);
            write(out, "Picture}");
            continue;
        }
        // Only a line that is empty goes; the break of a line with text stays.
        if (e->wmm <= 0 && e->newline && RemoveEmptyLines && atstart) continue;
        const TRenderAlignment ia = c ? c->alignment : raLeft;
        if (ia != align) {
            align = ia;
            if (ia == raLeft) write(out, "\\ql ");
            else if (ia == raRight) write(out, "\\qr ");
            else if (ia == raCenter) write(out, "\\qc ");
        }
        if (firstRun || e->f_style != style) {
            auto flag = [&](TFontStyles bit, const char *on, const char *off) {
                // The first run states all three styles, on or off. Later only bits that differ go
                // out: from bold to bold italic writes just \i.
                if (firstRun ? bool(e->f_style & bit) : ((e->f_style ^ style) & bit))
                    write(out, (e->f_style & bit) ? on : off);
            };
            flag(fsBold, "\\b ", "\\b0 ");
            flag(fsItalic, "\\i ", "\\i0 ");
            flag(fsUnderline, "\\ul ", "\\ul0 ");
            style = e->f_style;
        }
        firstRun = false;
        if (e->f_color != color) {
            color = e->f_color;
            // RTF colour numbers start at 1 for the first entry listed. A colour missing from the
            // table gives -1 + 1 = 0, the reader's automatic colour.
            write(out, "\\cf" + QByteArray::number(colors.indexOf(ColorToHexKey(color)) + 1) + ' ');
        }
        if (e->f_size != size) {
            size = e->f_size;
            // RTF counts font sizes in half points: 12 points is \fs24.
            write(out, "\\fs" + QByteArray::number(2 * size) + ' ');
        }
        if (e->f_name != font) {
            font = e->f_name;
            // A font missing from the table takes the first one.
            write(out, "\\f" + QByteArray::number(std::max<qsizetype>(0, fonts.indexOf(font))) + ' ');
        }
        if (isPageNo(c)) {
            // The reader fills in the current page number, so the run's own text is not written.
            write(out, "\\chpgn ");
            atstart = false;
        } else if (!e->s.isEmpty()) {
            if (!atstart && !e->gluetoprevious) write(out, " ");
            if (e->u_start > 0 && e->u_end >= e->u_start) {
                write(out, RtfText(e->s.left(e->u_start - 1)));
                // The underline sits in a group of its own and ends with its brace, leaving the
                // style that is tracked above unchanged.
                write(out, "{\\ul ");
                write(out, RtfText(e->s.mid(e->u_start - 1, e->u_end - e->u_start + 1)));
                write(out, "}");
                write(out, RtfText(e->s.mid(e->u_end)));
            } else {
                write(out, RtfText(e->s));
            }
            atstart = false;
        }
        if (e->newline && !atstart) {
            // A line break inside the paragraph, not a new one, so that the box stays a single
            // paragraph up to the closing \par.
            write(out, "\\line ");
            atstart = true;
        }
    }
    write(out, "\\par }");
}

// The PDF counterpart of DrawPictureEntry, in millimetres, with k turning them into points. The
// box's own rotation is already in the matrix RenderPDF has set.
void DrawPicturePDF(TPrintPDF &pdf, const QString &source, double x, double y, double w, double h, double angle,
                    double k, const TRenderFrame *frame)
{
    if (!frame) return;
    try {
        RenderFramePDF(*frame, pdf, x, y, w, h, k);
        if (auto pic = pictureFrame(source, *frame)) {
            const double a = rad(angle);
            const double pl = frame->FPaddingLeft, pt = frame->FPaddingTop;
            const double ww = w - pl - frame->FPaddingRight, hh = h - pt - frame->FPaddingBottom;
            if (ww > 0 && hh > 0)
                RenderFramePDF(*pic, pdf, x + std::cos(a) * pl + std::sin(a) * pt,
                               y - std::sin(a) * pl + std::cos(a) * pt, ww, hh, k);
        }
    } catch (const std::exception &) {
    }
}

// Writes the box to a PDF page. The document's writer can do everything; a page writer can only
// draw frames and plain text of boxes laid out before, and returns after NeedsDocumentWriter for
// shadows, pictures, underlines or a missing list.
void RenderPDF(const TRenderContents &contents, TPrintPDF &pdf, TLayoutRep *Rep, bool RemoveEmptyLines)
{
    if (!Rep) return;
    TRenderFrame *frame = contents.Frame(Rep);
    if (!frame) return;
    const double k = 72 / 25.4;
    // Shadows are composed at three times 96 dpi, about 11.3 pixels per millimetre, unless the
    // size limit lowers it.
    const double dpmm = kSvgDpmm, dpmm3 = 3 * dpmm;
    const double a = rad(Rep->angledeg);
    // Shadows and pictures add images to the document: only its own writer draws them.
    if (pdf.IsPageWriter() && frame->shadow) {
        pdf.NeedsDocumentWriter();
        return;
    }
    pdf.PushStack();
    if (Rep->angledeg != 0) {
        // PDF measures y upwards from the bottom of the page. The last two matrix terms are chosen
        // so that the box's corner X, Y maps to itself, which makes this a turn about that corner.
        // Everything after it is drawn as if the box were upright.
        const double X = Rep->posx * k, Y = pdf.PageHeight - Rep->posy * k;
        const double c = std::cos(a), s = std::sin(a);
        pdf.CurrentTransformationMatrix(float(c), float(s), float(-s), float(c), float(X - X * c + Y * s),
                                        float(Y - X * s - Y * c));
    }
    if (frame->shadow) {
        // Margin for the blur: twice the blur width, cut to whole pixels first. 1 mm is 11.34
        // pixels, cut to 11, which gives 1.94 mm.
        const double m = std::trunc(frame->shadowgaussmm * dpmm3) / dpmm3 * 2;
        // Limit the composed bitmap; a larger shadow is drawn from a smaller one.
        double d3 = dpmm3;
        const double px = Rep->dx * d3 * Rep->dy * d3;
        // Scales both sides alike, so the bitmap ends at 0.9 of the limit.
        if (px > double(kMaxComposedPixels) * 0.9) d3 *= std::sqrt(double(kMaxComposedPixels) * 0.9 / px);
        const int bw = std::max(1, iround(Rep->dx * d3)), bh = std::max(1, iround(Rep->dy * d3));
        QImage bmp(bw, bh, QImage::Format_ARGB32);
        bmp.fill(Qt::white);
        {
            QPainter p(&bmp);
            TPainterCanvas mc(&p, d3 / 3 * 25.4, d3 / 3 * 25.4);
            // Drawn at angle 0, and the text below ignores the box's angle too, because the page
            // matrix already turns the result.
            RenderFrameMask(*frame, mc, 0, 0, Rep->dx, Rep->dy, 0, d3 / 3, d3 / 3, 3);
            RenderDisplayList(contents, mc, d3 / 3, d3 / 3, 3, iround(-Rep->posx * d3), iround(-Rep->posy * d3), Rep,
                              RemoveEmptyLines, false, true, true);
        }
        const TPicture pic = TPicture::fromImage(bmp);
        QImage mask = CreateShadowMask(bw, bh, iround(d3 * m), &pic, float(d3 * frame->shadowgaussmm));
        // Without a mask the shadow is left out and the box goes on.
        if (!mask.isNull()) {
            InvertAlpha(mask);
            const QImage grey = AlphaToGrayBitmap(mask);
            const double ca = std::cos(a), sa = std::sin(a);
            // Turns the displacement against the page matrix so that it ends up unturned on the
            // page. At 90 degrees a shadow 2 mm to the right is given here as 2 mm down, and the
            // matrix swings it back to the right.
            const double X = (Rep->posx + ca * frame->shadowxmm - sa * frame->shadowymm - m) * k;
            const double Y = (Rep->posy + sa * frame->shadowxmm + ca * frame->shadowymm - m) * k;
            pdf.DrawMaskedRectangle(float(X), float(Y), float((Rep->dx + 2 * m) * k), float((Rep->dy + 2 * m) * k),
                                    grey, QString(), frame->shadowcolor, frame->shadowalpha);
        }
    }
    RenderFramePDF(*frame, pdf, Rep->posx, Rep->posy, Rep->dx, Rep->dy, k);
    if (!pdf.IsPageWriter()) {
        // Only the document's writer may lay out a box here; layout measures fonts, which is not
        // thread-safe. A page writer has to find the list ready.
        needFileList(contents, Rep, RemoveEmptyLines);
    } else if (!Rep->displaylist) {
        pdf.NeedsDocumentWriter();
        return;
    }
    const TRenderList &l = *Rep->displaylist;
    for (int i = 0; i < l.Count(); ++i) {
        const TRenderListEntry *e = l.GetItem(i);
        if (e->s.isEmpty()) continue;
        const TRenderContent *c = itemOf(contents, e);
        if (e->IsPicture() && !e->newline) {
            if (pdf.IsPageWriter()) {
                pdf.NeedsDocumentWriter();
                return;
            }
            DrawPicturePDF(pdf, pictureSource(e->s), Rep->posx + e->xmm, Rep->posy + e->ymm, e->wmm, e->hmm,
                           e->angledeg, k, c ? c->frame.get() : nullptr);
            continue;
        }
        const double x = (Rep->posx + e->xmm) * k, y = (Rep->posy + e->ymm) * k;
        const double h = e->hmm * k, b = e->baselinemm * k;
        // Pages are drawn on several threads: the name is taken only when it changes, so
        // they do not all count references on the buffer the runs share.
        if (pdf.Font.Name != e->f_name) pdf.Font.Name = e->f_name;
        pdf.Font.Size = e->f_size;
        pdf.Font.Style = e->f_style;
        // Text is placed by its baseline, hence the run's top plus b.
        pdf.TextOut(float(x), float(y + b), e->s, e->f_color);
        const bool full = e->f_style & fsUnderline;
        if (!full && e->u_start == 0 && e->u_end == 0) continue;
        if (pdf.IsPageWriter()) { // the font lookup belongs to the document's thread
            pdf.NeedsDocumentWriter();
            return;
        }
        // Only bold and italic choose a face; the underline is drawn by hand below. With no face
        // the text is already out and just its underline is missing.
        const TFontFace *face = TFontMetrics::instance().face(e->f_name, e->f_style & (fsBold | fsItalic));
        if (!face) continue;
        // Points from the font's design advances at the run's size.
        auto width = [&](QStringView s) { return face->textWidth(s, e->f_size * 25.4 / 72.0) * k; };
        double x1 = x, wbar = width(e->s);
        if (!full) {
            // Moves the bar's start past the characters before the underlined part, again with
            // positions counted from 1.
            x1 = x + width(QStringView(e->s).left(e->u_start - 1));
            wbar = width(QStringView(e->s).mid(e->u_start - 1, e->u_end - e->u_start + 1));
        }
        pdf.LineWidth = 0;
        // The underline is a filled bar from half way between baseline and bottom edge down to the
        // bottom edge: with a height of 12 and a baseline at 9 it runs from 10.5 to 12.
        pdf.DrawRectangle(float(x1), float(y + h), float(x1 + wbar), float(y + (h + b) / 2), clNone, e->f_color);
    }
    pdf.PopStack();
}

// Unlike in the PDF, no outer matrix turns the box, so the position comes in turned already and
// the angle goes to both frames.
void DrawPictureSVG(QIODevice &out, const QString &source, double x, double y, double w, double h, double angle,
                    const TRenderFrame *frame)
{
    if (!frame) return;
    RenderFrameSVG(*frame, out, x, y, w, h, angle);
    if (auto pic = pictureFrame(source, *frame)) {
        const double a = rad(angle);
        const double pl = frame->FPaddingLeft, pt = frame->FPaddingTop;
        const double ww = w - pl - frame->FPaddingRight, hh = h - pt - frame->FPaddingBottom;
        if (ww > 0 && hh > 0)
            RenderFrameSVG(*pic, out, x + std::cos(a) * pl + std::sin(a) * pt, y - std::sin(a) * pl + std::cos(a) * pt,
                           ww, hh, angle);
    }
}

// Writes shadow, frame and text as SVG elements one after another; later elements cover earlier
// ones. Each element carries its own rotation, as there is no group round the box.
void RenderSVG(const TRenderContents &contents, QIODevice &out, TLayoutRep *Rep)
{
    if (!Rep) return;
    TRenderFrame *frame = contents.Frame(Rep);
    if (!frame) return;
    const double dpmm = kSvgDpmm;
    const double a = rad(Rep->angledeg);
    auto attr = [&](const char *name, const QString &v) {
        write(out, QByteArray(name) + "=\"" + XmlAttr(v) + '"');
    };
    // Left open on purpose of its users, which append the centre and the closing bracket: 30
    // degrees becomes "rotate(-30 x y)". The sign changes because SVG turns clockwise. An empty
    // string means no transform attribute.
    const QString rotate = Rep->angledeg != 0 ? QStringLiteral("rotate(") + AngleToSVG(-Rep->angledeg) : QString();
    if (frame->shadow) {
        double d = dpmm;
        const double px = (Rep->dx * d + 1) * (Rep->dy * d + 1);
        if (px > double(kMaxComposedPixels) * 0.9) d *= std::sqrt(double(kMaxComposedPixels) * 0.9 / px);
        const double m = std::trunc(frame->shadowgaussmm * dpmm) / dpmm * 2;
        const int bw = std::max(1, iround(Rep->dx * d + 1)), bh = std::max(1, iround(Rep->dy * d + 1));
        QImage bmp(bw, bh, QImage::Format_ARGB32);
        bmp.fill(Qt::white);
        {
            QPainter p(&bmp);
            TPainterCanvas mc(&p, d * 25.4, d * 25.4);
            RenderFrameMask(*frame, mc, 0, 0, Rep->dx, Rep->dy, 0, d, d, 1);
            RenderDisplayList(contents, mc, d, d, 1, iround(-Rep->posx * d), iround(-Rep->posy * d), Rep, false,
                              false, true, true);
        }
        const TPicture pic = TPicture::fromImage(bmp);
        const QImage mask = CreateShadowMask(bw, bh, iround(d * m), &pic, float(d * frame->shadowgaussmm));
        if (!mask.isNull()) {
            QByteArray jpeg;
            QBuffer jb(&jpeg);
            jb.open(QIODevice::WriteOnly);
            AlphaToGrayBitmap(mask).save(&jb, "JPEG");
            // The write position grows with every box, which keeps the ids of one file apart. It
            // relies on out being a device whose pos() moves as it is written.
            const QString id = QStringLiteral("mask") + QString::number(out.pos());
            const double X = Rep->posx + frame->shadowxmm - m, Y = Rep->posy + frame->shadowymm - m;
            const QString xs = MMToSVGPixels(X), ys = MMToSVGPixels(Y);
            const QString ws = MMToSVGPixels(Rep->dx + 2 * m), hs = MMToSVGPixels(Rep->dy + 2 * m);
            write(out, "<mask ");
            attr("id", id);
            write(out, "><image ");
            attr("x", xs), write(out, " "), attr("y", ys), write(out, " "), attr("width", ws), write(out, " ");
            // "none" lets the mask stretch to the rectangle exactly, also when the bitmap was made
            // smaller to keep within the limit.
            attr("height", hs), write(out, " "), attr("preserveAspectRatio", QStringLiteral("none meet"));
            write(out, " xlink:href=\"data:image/jpeg;base64,");
            write(out, Base64Lines(jpeg));
            write(out, "\" /></mask>\r\n<rect ");
            attr("x", xs), write(out, " "), attr("y", ys), write(out, " "), attr("width", ws), write(out, " ");
            // The rectangle is plain shadow colour; its shape and soft edge come from the mask
            // alone.
            attr("height", hs), write(out, " "), attr("fill", u'#' + ColorToHex(frame->shadowcolor));
            write(out, " stroke=\"none\" ");
            attr("mask", QStringLiteral("url(#") + id + u')');
            write(out, " ");
            attr("opacity", FloatToSVG(frame->shadowalpha));
            if (!rotate.isEmpty()) write(out, " "), attr("transform", rotate + u' ' + xs + u' ' + ys + u')');
            write(out, "/>\r\n");
        }
    }
    RenderFrameSVG(*frame, out, Rep->posx, Rep->posy, Rep->dx, Rep->dy, Rep->angledeg);
    needFileList(contents, Rep, false);
    const TRenderList &l = *Rep->displaylist;
    const double ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < l.Count(); ++i) {
        const TRenderListEntry *e = l.GetItem(i);
        if (e->s.isEmpty()) continue;
        const TRenderContent *c = itemOf(contents, e);
        if (e->IsPicture() && !e->newline) {
            DrawPictureSVG(out, pictureSource(e->s), Rep->posx + ca * e->xmm + sa * e->ymm,
                           Rep->posy - sa * e->xmm + ca * e->ymm, e->wmm, e->hmm, Rep->angledeg + e->angledeg,
                           c ? c->frame.get() : nullptr);
            continue;
        }
        // SVG places text by its baseline, so the baseline offset is added before turning. The
        // point is then final, and the transform below turns the text about that same point.
        const double X = Rep->posx + ca * e->xmm + sa * (e->ymm + e->baselinemm);
        const double Y = Rep->posy - sa * e->xmm + ca * (e->ymm + e->baselinemm);
        const QString xs = MMToSVGPixels(X), ys = MMToSVGPixels(Y);
        write(out, "<text ");
        attr("x", xs), write(out, " "), attr("y", ys), write(out, " ");
        attr("font-family", CssFontFamily(e->f_name)), write(out, " ");
        attr("font-size", QString::number(e->f_size) + QStringLiteral("pt")), write(out, " ");
        attr("fill", u'#' + ColorToHex(e->f_color)), write(out, " ");
        if (e->f_style & fsBold) write(out, "font-weight=\"bold\" ");
        if (e->f_style & fsItalic) write(out, "font-style=\"italic\" ");
        if (e->f_style & fsUnderline) write(out, "text-decoration=\"underline\" ");
        if (!rotate.isEmpty()) attr("transform", rotate + u' ' + xs + u' ' + ys + u')'), write(out, " ");
        write(out, ">");
        // A run underlined as a whole has the attribute on its text element, so the inner tspan is
        // used only for a partial underline.
        if (e->u_start > 0 && e->u_end >= e->u_start && !(e->f_style & fsUnderline)) {
            write(out, XmlText(e->s.left(e->u_start - 1)));
            write(out, "<tspan text-decoration=\"underline\" >");
            write(out, XmlText(e->s.mid(e->u_start - 1, e->u_end - e->u_start + 1)));
            write(out, "</tspan>");
            write(out, XmlText(e->s.mid(e->u_end)));
        } else {
            write(out, XmlText(e->s));
        }
        write(out, "</text>\r\n");
    }
    write(out, "\r\n");
}

// Writes the box as absolutely positioned spans inside the element RenderFrameHTML opens. Run
// positions are therefore relative to the box, without Rep's own position.
void RenderHTML(const TRenderContents &contents, QIODevice &out, TLayoutRep *Rep)
{
    if (!Rep) return;
    TRenderFrame *frame = contents.Frame(Rep);
    if (!frame) return;
    RenderFrameHTML(*frame, out, Rep->posx, Rep->posy, Rep->dx, Rep->dy);
    needFileList(contents, Rep, false);
    const TRenderList &l = *Rep->displaylist;
    for (int i = 0; i < l.Count(); ++i) {
        const TRenderListEntry *e = l.GetItem(i);
        // Picture runs are skipped here; only text becomes spans.
        if (e->s.isEmpty() || (e->IsPicture() && !e->newline)) continue;
        // CSS places a span by its top edge, so the baseline offset used by the other writers is
        // not added.
        QString style = QStringLiteral("position:absolute; left:") + MMToCSS(e->xmm) + QStringLiteral("; top:") +
                        MMToCSS(e->ymm) + QStringLiteral("; font-family:") + CssFontFamily(e->f_name) +
                        QStringLiteral("; font-size:") + QString::number(e->f_size) +
                        QStringLiteral("pt; color:#") + ColorToHex(e->f_color) + QStringLiteral("; ");
        if (e->f_style & fsBold) style += QStringLiteral("font-weight:bold; ");
        if (e->f_style & fsItalic) style += QStringLiteral("font-style:italic; ");
        if (e->f_style & fsUnderline) style += QStringLiteral("text-decoration:underline; ");
        write(out, "<span style=\"" + XmlAttr(style) + "\">");
        if (e->u_start > 0 && e->u_end >= e->u_start && !(e->f_style & fsUnderline)) {
            write(out, XmlText(e->s.left(e->u_start - 1)));
            write(out, "<span style=\"text-decoration:underline\">");
            write(out, XmlText(e->s.mid(e->u_start - 1, e->u_end - e->u_start + 1)));
            write(out, "</span>");
            write(out, XmlText(e->s.mid(e->u_end)));
        } else {
            write(out, XmlText(e->s));
        }
        write(out, "</span>\r\n");
    }
    // Closes the div that RenderFrameHTML left open, so there must be no return between the two.
    write(out, "</div>");
}
