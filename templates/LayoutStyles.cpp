/*
 * Turns the CSS of a layout into fonts, frames and connector styles, and writes these back as CSS.
 * Reading goes one declaration at a time on top of what the object already holds, so the order of
 * declarations decides the result. Writing is matched to that: a font is written as its
 * differences from an inherited font, and a frame variant also names what it has off while its
 * basic frame has it on. Lengths and angles are clamped on the way in, before they are rounded to
 * integers. Pictures come from one loader shared by the whole process, which has to be set before
 * frames with pictures are read.
 */
#include "templates/LayoutStyles.h"

#include "model/StringTools.h"
#include "templates/LayoutCSS.h"

#include <QIODevice>

#include <cmath>
#include <optional>
#include <vector>

namespace
{

// Lengths, sizes and angles from files are clamped before they become integers.
constexpr double LengthLimit = 1000000;

// The clamp has to come before the cast, since converting a double beyond the range of int is
// undefined. Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives
// 4.
int roundedClamped(double v)
{
    return int(std::nearbyint(std::clamp(v, -LengthLimit, LengthLimit)));
}

// Empty for a token that is no length, which callers take as a sign to leave their fields alone.
std::optional<int> roundedMM(const TCSSdeclaration &d, int index)
{
    const auto v = CSSLengthMM(d.GetValue(index));
    if (!v) return std::nullopt;
    return roundedClamped(*v);
}

// The unrounded counterpart of roundedMM, for border widths and shadows, where fractions of a
// millimetre count.
std::optional<double> clampedMM(const QString &token)
{
    const auto v = CSSLengthMM(token);
    if (!v) return std::nullopt;
    return std::clamp(*v, -LengthLimit, LengthLimit);
}

void cssLine(QIODevice &stream, const QString &text)
{
    WriteLine(stream, text.toUtf8());
}

// Brings the unit and the closing semicolon along, so it has to end a declaration.
QString mm(int v)
{
    return QString::number(v) + QStringLiteral("mm;");
}

QString hashColor(TColor c)
{
    return u'#' + ColorToHex(c);
}

// A quoted CSS value at the start of a raw value, else its first token.
QString firstText(const TCSSdeclaration &d)
{
    if (d.RawValue().startsWith(u'"')) {
        qsizetype pos = 0;
        return ReadCSSQuotedString(d.RawValue(), pos);
    }
    return d.GetValue(0);
}

// A text with a leading and a trailing double quote removed.
QString unquoted(QString s)
{
    // Each end is looked at on its own, so a lone quote is removed too; a text that is just one
    // quote becomes empty.
    if (s.startsWith(u'"')) s.remove(0, 1);
    if (s.endsWith(u'"')) s.chop(1);
    return s;
}

// A data URI of the characters of base64 and media types, written unquoted in lines.
bool isPlainDataURI(const QString &source)
{
    if (!source.startsWith(QStringLiteral("data:")) || !source.contains(u',')) return false;
    // isLetterOrNumber accepts letters of every script, so the limit to ASCII has to stand beside
    // it. Quotes and brackets are refused because the text goes unquoted between "url(" and ")".
    for (QChar c : source)
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || QStringView(u"+/=:;,-. ").contains(c)))
            return false;
    return true;
}

// A static inside the function is built at first use, so a frame created during static
// initialisation already finds it.
TFramePictureLoader &pictureLoader()
{
    static TFramePictureLoader loader;
    return loader;
}

} // namespace

// Fonts

void TRenderFont::LoadDefaultFont()
{
    name = QStringLiteral("Arial");
    size = 9;
    color = 0;
    style = 0;
    caseconversion = ccNormal;
    script = normalscript;
    selected = false;
}

namespace
{
// Runs built on several threads at once would all count references to the one text of
// a font's name, on one cache line: each thread hands out a copy of its own. Copies are
// found by the name's buffer and checked by their text, so a buffer freed and reused
// for another name is not mistaken for the old one.
const QString &threadOwnCopy(const QString &name)
{
    // The buffer is kept as an address to compare and is not read through: the string it belonged
    // to may be gone. The text is what confirms a match.
    struct Copy {
        const QChar *buffer;
        QString text;
    };
    // One list per thread, so no lock is needed. A returned reference holds only until the
    // thread's next call, which may clear or move the list; the caller copies it at once.
    thread_local std::vector<Copy> copies;
    const QChar *buffer = name.constData();
    for (const Copy &c : copies)
        if (c.buffer == buffer && c.text == name) return c.text;
    // Keeps the linear search short. Entries that took one of the dropped copies keep it alive
    // through QString's own reference count.
    if (copies.size() >= 16) copies.clear();
    // Building from pointer and size allocates a new buffer. Copying the QString itself would
    // share the old buffer and its counter, which this function is there to avoid.
    copies.push_back({buffer, QString(name.constData(), name.size())});
    return copies.back().text;
}
} // namespace

// Copies the style into one run of text. Upper case is applied to the run's text itself, so the
// entry's string changes along with its font; small caps leave the text as it is.
void TRenderFont::AssignToRenderListEntry(TRenderListEntry *rle) const
{
    if (!rle) return;
    if (caseconversion == ccUpperCase) rle->s = UpperCaseLatin1(rle->s);
    rle->f_name = threadOwnCopy(name);
    rle->f_size = size;
    rle->f_style = style;
    rle->f_color = color;
    // Subscript and superscript shrink to 65 percent, replacing the size set above: 9 points give
    // 5.85, rounded to 6.
    if (script != normalscript) rle->f_size = int(std::nearbyint(size * 0.65));
}

// True means that the property is one of a font, even when its value was not understood and
// nothing changed. False leaves the font untouched, so the caller can try the declaration
// elsewhere.
bool TRenderFont::ApplyCSS(const TCSSdeclaration &decl)
{
    const QString &prop = decl.Name();
    const QString v = decl.GetValue(0);
    if (prop == u"font-weight") {
        if (v == u"bold") Set(fsBold, true);
        else if (v == u"normal") Set(fsBold, false);
    } else if (prop == u"font-style") {
        if (v == u"italic") Set(fsItalic, true);
        else if (v == u"normal") Set(fsItalic, false);
    } else if (prop == u"text-decoration") {
        // Every token counts, so that underline and line-through can stand together.
        bool known = false, underline = false, strike = false;
        for (int i = 0; i < decl.ValueCount(); ++i) {
            const QString t = decl.GetValue(i);
            if (t == u"none") known = true;
            else if (t == u"underline") known = underline = true;
            else if (t == u"line-through" || t == u"strike-out") known = strike = true;
        }
        // The set is replaced as a whole: "underline" on a struck-out font clears the strike-out,
        // and "none" clears both. A value without a known token changes nothing.
        if (known) {
            Set(fsUnderline, underline);
            Set(fsStrikeOut, strike);
        }
    } else if (prop == u"text-transform") {
        // Two CSS properties share the one field caseconversion, so each may undo only its own
        // value: "text-transform: none" must not remove small caps, and "font-variant: normal"
        // must not remove upper case.
        if (v == u"uppercase") caseconversion = ccUpperCase;
        else if (v == u"none" && caseconversion == ccUpperCase) caseconversion = ccNormal;
    } else if (prop == u"font-variant") {
        if (v == u"small-caps") caseconversion = ccSmallCaps;
        else if (v == u"normal" && caseconversion == ccSmallCaps) caseconversion = ccNormal;
    } else if (prop == u"vertical-align") {
        if (v == u"baseline") script = normalscript;
        else if (v == u"sub") script = subscript;
        else if (v == u"super") script = superscript;
    } else if (prop == u"font-size") {
        // Sizes are whole points: 10.4pt is stored as 10. A value that is no length keeps the
        // former size.
        if (const auto pt = CSSLengthPt(v)) size = roundedClamped(*pt);
    } else if (prop == u"color") {
        color = decl.ValueAsColor(0);
    } else if (prop == u"font-family") {
        // A quoted family such as "Times New Roman" is taken with its blanks; unquoted, just the
        // first token counts. An empty name keeps the former one.
        const QString n = firstText(decl);
        if (!n.isEmpty()) name = n;
    } else {
        return false;
    }
    return true;
}

// A null b counts as different, so the first font of a sequence needs no special case. The
// selected flag is not compared.
bool FontsDiffer(const TRenderFont &a, const TRenderFont *b)
{
    return !b || a.name != b->name || a.size != b->size || a.color != b->color ||
           a.style != b->style || a.caseconversion != b->caseconversion || a.script != b->script;
}

// With separate styles, bold and italic become part of the name, as in "Arial-BoldItalic".
// Underline and strike-out do not affect it.
QString FontListName(const TRenderFont &font, bool seperatestyles)
{
    if (!seperatestyles) return font.name;
    const bool bold = font.Has(fsBold), italic = font.Has(fsItalic);
    if (bold && italic) return font.name + QStringLiteral("-BoldItalic");
    if (bold) return font.name + QStringLiteral("-Bold");
    if (italic) return font.name + QStringLiteral("-Italic");
    return font.name;
}

// Writes what ApplyCSS needs to turn the inherited font into this one. Without an inherited font,
// name, size, colour, weight and slant are written in any case (an empty name excepted), while
// decoration, case and script are compared with plain text and left out when they match it.
void WriteFontCSS(QIODevice &stream, const TRenderFont &font, const TRenderFont *inherited)
{
    const TRenderFont *in = inherited;
    auto differs = [&](TFontStyle s) { return !in || font.Has(s) != in->Has(s); };
    if ((!in || font.name != in->name) && !font.name.isEmpty())
        cssLine(stream, QStringLiteral("  font-family:") + CSSQuotedString(font.name) + u';');
    if (!in || font.size != in->size)
        cssLine(stream, QStringLiteral("  font-size:") + QString::number(font.size) + QStringLiteral("pt;"));
    if (!in || font.color != in->color)
        cssLine(stream, QStringLiteral("  color:") + hashColor(font.color) + u';');
    if (differs(fsBold))
        cssLine(stream, font.Has(fsBold) ? QStringLiteral("  font-weight:bold;")
                                      : QStringLiteral("  font-weight:normal;"));
    if (differs(fsItalic))
        cssLine(stream, font.Has(fsItalic) ? QStringLiteral("  font-style:italic;")
                                        : QStringLiteral("  font-style:normal;"));
    // One declaration with the whole set: a reader replaces the set with what it reads.
    const bool u = font.Has(fsUnderline), st = font.Has(fsStrikeOut);
    const bool inU = in && in->Has(fsUnderline), inSt = in && in->Has(fsStrikeOut);
    // If the inherited font has both lines and this one just the strike-out, "line-through" alone
    // is written, and reading it clears the underline.
    if (u != inU || st != inSt) {
        QStringList set;
        if (u) set << QStringLiteral("underline");
        if (st) set << QStringLiteral("line-through");
        if (set.isEmpty()) set << QStringLiteral("none");
        cssLine(stream, QStringLiteral("  text-decoration:") + set.join(u' ') + u';');
    }
    const TCaseConversion inCase = in ? in->caseconversion : ccNormal;
    if (font.caseconversion == ccUpperCase && inCase != ccUpperCase)
        cssLine(stream, QStringLiteral("  text-transform: uppercase;"));
    else if (font.caseconversion == ccSmallCaps && inCase != ccSmallCaps)
        cssLine(stream, QStringLiteral("  font-variant: small-caps;"));
    // The inherited case is switched off after the new one is set. From small caps to upper case
    // this gives "text-transform: uppercase" and then "font-variant: normal"; ApplyCSS skips the
    // second, as upper case is already in place, but in standard CSS the two properties are
    // independent and both are needed.
    if (inCase == ccSmallCaps && font.caseconversion != ccSmallCaps)
        cssLine(stream, QStringLiteral("  font-variant: normal;"));
    else if (inCase == ccUpperCase && font.caseconversion != ccUpperCase)
        cssLine(stream, QStringLiteral("  text-transform: none;"));
    const TFontScript inScript = in ? in->script : normalscript;
    if (font.script != inScript) {
        if (font.script == subscript) cssLine(stream, QStringLiteral("  vertical-align:sub;"));
        else if (font.script == superscript) cssLine(stream, QStringLiteral("  vertical-align:super;"));
        else cssLine(stream, QStringLiteral("  vertical-align:baseline;"));
    }
}

// Frames

void SetFramePictureLoader(TFramePictureLoader loader)
{
    // Takes effect for file names set from now on. A frame that already holds a name is not loaded
    // again, because SetPicFile ignores an unchanged name.
    pictureLoader() = std::move(loader);
}

// The size constraints are set here and not in Clear(), so clearing a frame later keeps its width
// and height settings. The 40 has no effect while the modes are smNoConstraint.
TRenderFrame::TRenderFrame()
{
    WidthMode = HeightMode = smNoConstraint;
    WidthSetup = HeightSetup = 40;
    Clear();
}

TRenderFrame::~TRenderFrame() = default;

void TRenderFrame::Clear()
{
    SetPicFile(QString());
    picture = colorize = false;
    FPaddingTop = FPaddingBottom = FPaddingLeft = FPaddingRight = 1;
    FMarginTop = FMarginBottom = FMarginLeft = FMarginRight = 0;
    Indent = 0;
    fastcount = 0;
    // Needed besides the call of SetPicFile, which returns early when there was no picture and
    // would then leave a cache made with the old look.
    rendercache.reset();
    line = false;
    linecolor = 0;
    // In tenths of a millimetre: 2 is written to CSS as 0.2mm.
    linewidth = 2;
    fill = false;
    fillcolor = 0xFFFFFF;
    gradient = false;
    gradientcolor = 0xFF0000;
    gradientangle = 0;
    pagebreakbefore = pbbAuto;
    shadow = false;
}

void TRenderFrame::Assign(const TRenderFrame &source)
{
    if (&source == this) return;
    // Goes through the setter, so the picture's data is asked from the loader by name and not
    // taken from source. If both frames name the same file, what is loaded here stays.
    SetPicFile(source.apicfile);
    FPaddingTop = source.FPaddingTop;
    FPaddingBottom = source.FPaddingBottom;
    FPaddingLeft = source.FPaddingLeft;
    FPaddingRight = source.FPaddingRight;
    FMarginTop = source.FMarginTop;
    FMarginBottom = source.FMarginBottom;
    FMarginLeft = source.FMarginLeft;
    FMarginRight = source.FMarginRight;
    WidthMode = source.WidthMode;
    HeightMode = source.HeightMode;
    WidthSetup = source.WidthSetup;
    HeightSetup = source.HeightSetup;
    Indent = source.Indent;
    pagebreakbefore = source.pagebreakbefore;
    line = source.line;
    linecolor = source.linecolor;
    linewidth = source.linewidth;
    fill = source.fill;
    fillcolor = source.fillcolor;
    gradient = source.gradient;
    gradientcolor = source.gradientcolor;
    gradientangle = source.gradientangle;
    shadow = source.shadow;
    shadowxmm = source.shadowxmm;
    shadowymm = source.shadowymm;
    shadowgaussmm = source.shadowgaussmm;
    shadowcolor = source.shadowcolor;
    shadowalpha = source.shadowalpha;
    picture = source.picture;
    colorize = source.colorize;
    KeepAspectRatio = source.KeepAspectRatio;
    selected = source.selected;
    // The cache was made from the former values and is not taken over from source, so it has to be
    // built anew.
    fastcount = 0;
    rendercache.reset();
}

// Keeps the name and the loaded data in step: the old data is dropped before the new name is
// stored. Without a loader the name is kept and the data stays empty. The picture flag is not
// touched here; ApplyCSS sets it separately.
void TRenderFrame::SetPicFile(const QString &newfile)
{
    if (newfile == apicfile) return;
    Apicmeta.reset();
    rendercache.reset();
    fastcount = 0;
    apicfile = newfile;
    if (!newfile.isEmpty() && pictureLoader()) Apicmeta = pictureLoader()(newfile);
}

// Arguments run clockwise from the top, as in CSS.
void TRenderFrame::SetPadding(int top, int right, int bottom, int left)
{
    FPaddingTop = top;
    FPaddingRight = right;
    FPaddingBottom = bottom;
    FPaddingLeft = left;
}

// A frame knows just line or no line: a "dashed" border turns the line on and is written back as
// solid. A word in neither list leaves the line as it was.
void TRenderFrame::SetBorderStyle(const QString &AStyle)
{
    static const char *const on[] = {"solid", "dotted", "dashed", "groove", "ridge", "inset", "outset"};
    for (const char *s : on)
        if (AStyle == QLatin1StringView(s)) line = true;
    if (AStyle == u"none" || AStyle == u"hidden") line = false;
}

namespace
{

// One to four lengths in CSS order: top, right, bottom, left.
bool boxShorthand(const TCSSdeclaration &d, int &top, int &right, int &bottom, int &left)
{
    const int n = std::min(d.ValueCount(), 4);
    if (n == 0) return false;
    // Lengths are collected here first, so that one bad token leaves the four sides unchanged
    // instead of setting some of them.
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const auto x = roundedMM(d, i);
        if (!x) return false;
        v[i] = *x;
    }
    top = v[0];
    right = n >= 2 ? v[1] : v[0];
    bottom = n >= 3 ? v[2] : v[0];
    // Missing sides are taken from the opposite one: "1mm 2mm 3mm" gives top 1, right 2, bottom 3
    // and left 2, and "1mm 2mm" gives 1, 2, 1, 2.
    left = n == 4 ? v[3] : right;
    return true;
}

} // namespace

// Applies one declaration to the frame; an unknown property or an unreadable length is passed
// over. The two lists are needed just for -zolt-define and may be null, in which case that
// property is skipped.
void TRenderFrame::ApplyCSS(const TCSSdeclaration &decl, QStringList *conditions,
                            QStringList *flagnames)
{
    const QString &prop = decl.Name();
    const QString v0 = decl.GetValue(0);
    auto setRounded = [&](int &field) {
        if (const auto x = roundedMM(decl, 0)) field = *x;
    };
    if (prop == u"page-break-before") {
        if (v0 == u"auto") pagebreakbefore = pbbAuto;
        else if (v0 == u"always") pagebreakbefore = pbbAlways;
        else if (v0 == u"left") pagebreakbefore = pbbLeft;
        else if (v0 == u"right") pagebreakbefore = pbbRight;
        else if (v0 == u"avoid") pagebreakbefore = pbbAvoid;
    } else if (prop == u"margin-top") {
        setRounded(FMarginTop);
    } else if (prop == u"margin-bottom") {
        setRounded(FMarginBottom);
    } else if (prop == u"margin-left") {
        setRounded(FMarginLeft);
    } else if (prop == u"margin-right") {
        setRounded(FMarginRight);
    } else if (prop == u"padding-top") {
        setRounded(FPaddingTop);
    } else if (prop == u"padding-bottom") {
        setRounded(FPaddingBottom);
    } else if (prop == u"padding-left") {
        setRounded(FPaddingLeft);
    } else if (prop == u"padding-right") {
        setRounded(FPaddingRight);
    } else if (prop == u"padding") {
        boxShorthand(decl, FPaddingTop, FPaddingRight, FPaddingBottom, FPaddingLeft);
    } else if (prop == u"margins") {
        boxShorthand(decl, FMarginTop, FMarginRight, FMarginBottom, FMarginLeft);
    } else if (prop == u"text-indent") {
        // CSS writes a hanging indent as a negative number, the field holds it as positive. With
        // "padding-left:8mm" and then "text-indent:-5mm", Indent becomes 5 and the padding 3. The
        // padding has to come first: a padding-left read later would overwrite the corrected
        // value.
        if (const auto x = roundedMM(decl, 0)) {
            Indent = -*x;
            // The writer adds a hanging indent to the left padding.
            if (Indent > 0) FPaddingLeft -= int(Indent);
        }
    } else if (prop == u"border-width") {
        // The field is in tenths of a millimetre: 0.25mm becomes 2.5. A width or a colour turns
        // the border on, so "border-style:none" counts only when it comes after them.
        if (const auto x = clampedMM(v0)) {
            linewidth = float(*x * 10);
            line = true;
        }
    } else if (prop == u"border-style") {
        SetBorderStyle(v0);
    } else if (prop == u"border-color") {
        linecolor = decl.ValueAsColor(0);
        line = true;
    } else if (prop == u"border") {
        std::optional<double> width;
        // The order is width, style, colour. When the first token is no length, the declaration is
        // dropped before a field has changed.
        if (decl.ValueCount() >= 1 && !(width = clampedMM(v0))) return;
        if (width) {
            linewidth = float(*width * 10);
            line = true;
        }
        // Comes after the width has turned the line on, so that "1mm none" ends without a line.
        if (decl.ValueCount() >= 2) SetBorderStyle(decl.GetValue(1));
        if (decl.ValueCount() >= 3) {
            linecolor = decl.ValueAsColor(2);
            line = true;
        }
    } else if (prop == u"background-color") {
        fillcolor = decl.ValueAsColor(0);
        fill = true;
        // A later colour replaces an earlier picture. A gradient stays on, which is why the writer
        // lists a missing one under -zolt-off.
        picture = false;
    } else if (prop == u"background-image") {
        const QString &raw = decl.RawValue();
        if (raw.startsWith(QStringLiteral("url("))) {
            QString source;
            qsizetype pos = 4;
            while (pos < raw.size() && raw[pos] == u' ')
                ++pos;
            if (pos < raw.size() && raw[pos] == u'"') {
                source = ReadCSSQuotedString(raw, pos);
            } else {
                // Cuts the four characters of "url(" and the closing bracket: "url(a.png)" has 10
                // characters, of which the 5 from position 4 are kept.
                source = v0.mid(4, v0.size() - 5);
                // A data URI is written in indented lines; its blanks are no part of it.
                if (source.startsWith(QStringLiteral("data:"))) {
                    const qsizetype comma = source.indexOf(u',');
                    if (comma >= 0) {
                        QString rest = source.mid(comma + 1);
                        rest.removeIf([](QChar c) { return c.unicode() <= 32; });
                        source = source.left(comma + 1) + rest;
                    }
                }
            }
            if (source.startsWith(QStringLiteral("res://zolt.exe/")))
                source = u'*' + source.mid(15);
            SetPicFile(source);
            picture = true;
            fill = true;
        } else if (v0.startsWith(QStringLiteral("linear-gradient("))) {
            const QStringList parts = v0.mid(16, v0.size() - 17).split(u',');
            // Too few parts or an unreadable angle leave the frame as it was, since the fields are
            // set after both checks.
            if (parts.size() < 3) return;
            const auto angle = CSSAngleDegrees(parts[0].trimmed());
            if (!angle) return;
            // The angle in the file is 180 degrees below the field: a gradientangle of 0 is
            // written as -180deg and comes back as 0. Reader and writer have to change together.
            gradientangle = roundedClamped(*angle) + 180;
            fillcolor = CSSColor(parts[1].trimmed());
            gradientcolor = CSSColor(parts[2].trimmed());
            gradient = true;
            fill = true;
        }
    } else if (prop == u"background-size") {
        // accepted, no effect
    } else if (prop == u"box-shadow") {
        // Both offsets are required. The third token may be a blur or already the colour: "1mm 1mm
        // 2mm" followed by a colour has a blur of 2, without the 2mm it is 0. Without a colour,
        // colour and alpha are both 0.
        const auto x = clampedMM(v0), y = clampedMM(decl.GetValue(1));
        if (!x || !y) return;
        float blur = 0;
        TColor color = 0;
        float alpha = 0;
        const QString v2 = decl.GetValue(2), v3 = decl.GetValue(3);
        if (CSSIsColor(v2)) {
            color = CSSColor(v2);
            alpha = float(CSSTransparency(v2));
        } else if (const auto b = clampedMM(v2)) {
            blur = float(*b);
            if (CSSIsColor(v3)) {
                color = CSSColor(v3);
                alpha = float(CSSTransparency(v3));
            }
        }
        shadowxmm = float(*x);
        shadowymm = float(*y);
        shadowgaussmm = blur;
        shadowcolor = color;
        shadowalpha = alpha;
        shadow = true;
    } else if (prop == u"width") {
        if (const auto w = roundedMM(decl, 0)) {
            WidthMode = smConstant;
            WidthSetup = *w;
        }
    } else if (prop == u"height") {
        if (const auto h = roundedMM(decl, 0)) {
            HeightMode = smConstant;
            HeightSetup = *h;
        }
    } else if (prop == u"-zolt-background-colorize") {
        // The two colours share their fields with fill and border, but neither of those is
        // switched on here.
        colorize = true;
        fillcolor = decl.ValueAsColor(0);
        linecolor = decl.ValueAsColor(1);
    } else if (prop == u"-zolt-off") {
        // What a conditional variant switches off that its basic frame has on.
        for (int i = 0; i < decl.ValueCount(); ++i) {
            const QString t = decl.GetValue(i);
            if (t == u"fill") fill = false;
            else if (t == u"gradient") gradient = false;
            else if (t == u"shadow") shadow = false;
            else if (t == u"picture") picture = false;
            else if (t == u"colorize") colorize = false;
            else if (t == u"width") WidthMode = smNoConstraint;
            else if (t == u"height") HeightMode = smNoConstraint;
        }
    } else if (prop == u"-zolt-define") {
        // The two lists run in parallel, a flag name and its condition at the same index. An empty
        // condition is therefore refused before either list grows.
        if (!conditions || !flagnames) return;
        // The outer quotes go first and the XML escapes after them, so a quote written as an
        // entity at the edge of the condition is kept.
        const QString condition = UnescapeXMLText(unquoted(decl.GetValue(1)));
        if (condition.trimmed().isEmpty()) return;
        flagnames->append(UnescapeIniKeyText(UnescapeXMLText(v0)));
        conditions->append(condition);
    }
}

// Writes the frame in an order that ApplyCSS can follow: padding before text-indent, border colour
// and width before a style of none, and -zolt-off at the end, after the declarations that switch
// things on. Pass the basic frame for a variant and null for a frame that stands alone.
void TRenderFrame::SaveStyleToXMLStream(QIODevice &AStream, const TRenderFrame *basic) const
{
    auto out = [&](const QString &text) { cssLine(AStream, QStringLiteral("  ") + text); };
    switch (pagebreakbefore) {
    case pbbAlways: out(QStringLiteral("page-break-before: always;")); break;
    case pbbLeft: out(QStringLiteral("page-break-before: left;")); break;
    case pbbRight: out(QStringLiteral("page-break-before: right;")); break;
    case pbbAvoid: out(QStringLiteral("page-break-before: avoid;")); break;
    default: break;
    }
    out(QStringLiteral("padding-top:") + mm(FPaddingTop));
    out(QStringLiteral("padding-bottom:") + mm(FPaddingBottom));
    // A hanging indent is included in the padding; reading the text-indent below takes it out
    // again.
    out(QStringLiteral("padding-left:") +
        (Indent > 0 ? FloatToDotStr(FPaddingLeft + Indent) + QStringLiteral("mm;") : mm(FPaddingLeft)));
    out(QStringLiteral("padding-right:") + mm(FPaddingRight));
    out(QStringLiteral("margin-top:") + mm(FMarginTop));
    out(QStringLiteral("margin-bottom:") + mm(FMarginBottom));
    out(QStringLiteral("margin-left:") + mm(FMarginLeft));
    out(QStringLiteral("margin-right:") + mm(FMarginRight));
    if (line) {
        out(QStringLiteral("border-color:") + hashColor(linecolor) + u';');
        out(QStringLiteral("border-width:") + FloatToDotStr(linewidth / 10.0) + QStringLiteral("mm;"));
        out(QStringLiteral("border-style:solid;"));
    }
    // With a picture no fill colour is written here: reading the picture turns the fill on by
    // itself, and a background-color read after it would turn the picture off.
    if (fill && !picture) {
        if (gradient)
            out(QStringLiteral("background-image:linear-gradient(") + QString::number(gradientangle - 180) +
                QStringLiteral("deg, ") + hashColor(fillcolor) + QStringLiteral(", ") +
                hashColor(gradientcolor) + QStringLiteral(" );"));
        else
            out(QStringLiteral("background-color:") + hashColor(fillcolor) + u';');
    }
    if (picture) {
        // Base64 data is written in lines; any other source as a quoted string.
        const qsizetype comma = apicfile.indexOf(u',');
        if (isPlainDataURI(apicfile)) {
            out(QStringLiteral("background-image:url(") + apicfile.left(comma + 1));
            QString rest = apicfile.mid(comma + 1);
            // Blanks are taken out first so that the lines come out full: 200 characters give
            // lines of 76, 76 and 48. ApplyCSS joins them again by removing blanks and line breaks
            // after the comma.
            rest.remove(u' ');
            for (qsizetype i = 0; i < rest.size(); i += 76)
                out(QStringLiteral("  ") + rest.mid(i, 76));
            out(QStringLiteral(");"));
        } else {
            const QString url = apicfile.startsWith(u'*') ? QStringLiteral("res://zolt.exe/") + apicfile.mid(1)
                                                          : apicfile;
            out(QStringLiteral("background-image:url(") + CSSQuotedString(url) + QStringLiteral(");"));
        }
        out(QStringLiteral("background-size:100%;"));
        if (colorize)
            out(QStringLiteral("-zolt-background-colorize:") + hashColor(fillcolor) + u' ' +
                hashColor(linecolor) + u';');
    }
    if (shadow)
        out(QStringLiteral("box-shadow: ") + FloatToDotStr(shadowxmm) + QStringLiteral("mm ") +
            FloatToDotStr(shadowymm) + QStringLiteral("mm ") + FloatToDotStr(shadowgaussmm) +
            QStringLiteral("mm ") + ColorToRGBA(shadowcolor, shadowalpha) + u';');
    if (Indent != 0) out(QStringLiteral("text-indent: ") + FloatToDotStr(-Indent) + QStringLiteral("mm;"));
    if (WidthMode != smNoConstraint) out(QStringLiteral("width: ") + mm(WidthSetup));
    if (HeightMode != smNoConstraint) out(QStringLiteral("height: ") + mm(HeightSetup));

    // A variant is read as a copy of its basic frame: what it has off while the basic
    // frame (or a declaration above) has it on is written as well.
    if (!basic) return;
    // The switch above writes nothing for auto, which is enough for a frame on its own. A variant
    // copied from a frame with "always" would keep that value, so auto is spelled out.
    if (pagebreakbefore != basic->pagebreakbefore && (pagebreakbefore == pbbAuto || pagebreakbefore == pbbUnknown))
        out(QStringLiteral("page-break-before: auto;"));
    if (Indent == 0 && basic->Indent != 0) out(QStringLiteral("text-indent: 0mm;"));
    if (!line && basic->line) out(QStringLiteral("border-style:none;"));
    QStringList off;
    // Fill is listed even if the basic frame has none, because reading this frame's own
    // background-image has just turned it on.
    if (!fill && (basic->fill || picture)) off << QStringLiteral("fill");
    if (!gradient && basic->gradient) off << QStringLiteral("gradient");
    if (!shadow && basic->shadow) off << QStringLiteral("shadow");
    if (!picture && basic->picture) off << QStringLiteral("picture");
    if (!colorize && basic->colorize) off << QStringLiteral("colorize");
    if (WidthMode == smNoConstraint && basic->WidthMode != smNoConstraint) off << QStringLiteral("width");
    if (HeightMode == smNoConstraint && basic->HeightMode != smNoConstraint) off << QStringLiteral("height");
    if (!off.isEmpty()) out(QStringLiteral("-zolt-off:") + off.join(u' ') + u';');
}

// Conditional variants

void TConditionalRenderfont::Assign(const TConditionalRenderfont &source)
{
    condition = source.condition;
    // A source without a font passes on its condition alone, and the font here stays. Otherwise
    // the values are copied into a font of this variant's own, so the two can change
    // independently.
    if (!source.renderfont) return;
    if (!renderfont) renderfont = std::make_unique<TRenderFont>();
    renderfont->Assign(*source.renderfont);
}

// Works as for fonts, with one addition: assigning the frame may call the picture loader, when the
// file name differs.
void TConditionalRenderFrame::Assign(const TConditionalRenderFrame &source)
{
    condition = source.condition;
    if (!source.renderframe) return;
    if (!renderframe) renderframe = std::make_unique<TRenderFrame>();
    renderframe->Assign(*source.renderframe);
}

// Connector styles

void TRenderConnector::Assign(const TRenderConnector &source)
{
    linecolorMarried = source.linecolorMarried;
    linecolorUnmarried = source.linecolorUnmarried;
    linecolorDivorced = source.linecolorDivorced;
    linecolorMarriageUnknown = source.linecolorMarriageUnknown;
    linecolorMarriageUnsecured = source.linecolorMarriageUnsecured;
    linecolorChild = source.linecolorChild;
    linecolorAdopted = source.linecolorAdopted;
    linecolorChildUnsecured = source.linecolorChildUnsecured;
    linkstyle = source.linkstyle;
    linewidth = source.linewidth;
    lineradius = source.lineradius;
}

// Reads the connector style from the rules that match ".lines", in the order of the stylesheet, so
// a later rule overrides an earlier one. The link style comes from the section's name and not from
// the CSS.
void TRenderConnector::LoadFromXMLnode(const QString &section, const TCSSstylesheet &stylesheet)
{
    linkstyle = section == u"AncestorsPage" ? clPerpendicularHFirst : clHintedY;
    TColor *const all[] = {&linecolorMarried,          &linecolorUnmarried, &linecolorDivorced,
                           &linecolorMarriageUnknown,  &linecolorMarriageUnsecured,
                           &linecolorChild,            &linecolorAdopted,   &linecolorChildUnsecured};
    // "unsecured" and "uncertain" are two spellings for the same field. Both are read, while
    // SaveStyleToXMLstream writes "uncertain".
    const struct {
        const char16_t *flag;
        TColor *color;
    } flags[] = {
        {u"partnership-married", &linecolorMarried},
        {u"partnership-unmarried", &linecolorUnmarried},
        {u"partnership-divorced", &linecolorDivorced},
        {u"partnership-unknown", &linecolorMarriageUnknown},
        {u"partnership-unsecured", &linecolorMarriageUnsecured},
        {u"partnership-uncertain", &linecolorMarriageUnsecured},
        {u"child-natural", &linecolorChild},
        {u"child-adopted", &linecolorAdopted},
        {u"child-unsecured", &linecolorChildUnsecured},
        {u"child-uncertain", &linecolorChildUnsecured},
    };
    for (int r = 0; r < stylesheet.Count(); ++r) {
        const TCSSruleset *rule = stylesheet.Item(r);
        QString attributes, pseudos;
        if (!SelectorMatchesPath(QStringLiteral("body .lines"), rule->selector, attributes, pseudos))
            continue;
        for (int i = 0; i < rule->declarations.Count(); ++i) {
            const TCSSdeclaration &d = *rule->declarations.Item(i);
            if (d.Name() == u"border-width") {
                // Rounded to whole tenths of a millimetre, unlike the border of a frame: 0.34mm
                // becomes 3. Width and radius are single values for the connector, so a rule for
                // one kind of line sets them for the others as well.
                if (const auto w = clampedMM(d.GetValue(0))) linewidth = float(std::nearbyint(*w * 10));
            } else if (d.Name() == u"border-radius") {
                if (const auto r = roundedMM(d, 0)) lineradius = float(*r);
            } else if (d.Name() == u"border-color") {
                const TColor c = d.ValueAsColor(0);
                // A rule without a flag colours the eight kinds of line at once. It has to stand
                // before the rules with flags, or it wipes out their colours.
                if (attributes.isEmpty()) {
                    for (TColor *p : all)
                        *p = c;
                } else {
                    // A flag that is not in the table changes nothing.
                    for (const auto &f : flags)
                        if (attributes == QStringView(f.flag)) *f.color = c;
                }
            }
        }
    }
}

// The general rule holds width and radius but no colour, and each kind of line then gets a rule of
// its own, so reading the rules back cannot overwrite one colour with another. The link style is
// not written, as loading derives it from the section.
void TRenderConnector::SaveStyleToXMLstream(QIODevice &AStream) const
{
    cssLine(AStream, QStringLiteral(".lines {"));
    cssLine(AStream, QStringLiteral("  border-width :") + FloatToDotStr(linewidth / 10.0) + QStringLiteral("mm;"));
    cssLine(AStream, QStringLiteral("  border-radius:") + FloatToDotStr(lineradius) + QStringLiteral("mm;"));
    cssLine(AStream, QStringLiteral("}"));
    const struct {
        const char *flag;
        TColor color;
    } rules[] = {
        {"partnership-married", linecolorMarried},
        {"partnership-unmarried", linecolorUnmarried},
        {"partnership-divorced", linecolorDivorced},
        {"partnership-unknown", linecolorMarriageUnknown},
        {"partnership-uncertain", linecolorMarriageUnsecured},
        {"child-natural", linecolorChild},
        {"child-adopted", linecolorAdopted},
        {"child-uncertain", linecolorChildUnsecured},
    };
    for (const auto &r : rules) {
        cssLine(AStream, QStringLiteral(".lines[") + QLatin1StringView(r.flag) + QStringLiteral("] {"));
        cssLine(AStream, QStringLiteral("  border-color :") + hashColor(r.color) + u';');
        cssLine(AStream, QStringLiteral("}"));
    }
}
