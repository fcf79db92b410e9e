/*
 * Checks fonts, frames, their conditional lists and connectors, largely by turning CSS into
 * objects and objects into text. ruleOf wraps declarations in one rule, applyFont and applyFrame
 * feed them one at a time to ApplyCSS, and fontText and frameText flatten the result to a line
 * that is compared whole, so a field that changes without cause shows up too. Written CSS is
 * compared with golden files and also applied again, to a default object or to a copy of the style
 * it was written against. The picture loader and the instance counters live outside the objects,
 * so their tests remove the loader again or measure against counts taken first.
 */
#include "templates/LayoutStyles.h"
#include "LayoutTestSupport.h"

#include "common/TestData.h"
#include "templates/LayoutCSS.h"

#include <QBuffer>
#include <QFile>
#include <iterator>
#include <random>
#include <gtest/gtest.h>

// Fonts, frames, conditional variants and connector styles: their defaults, copies,
// the CSS they read, the CSS they write and what reads back from it.

namespace
{

using zolt::test::s;
using zolt::test::written;

// A file that cannot be opened is reported by name and gives an empty array, so the caller's
// comparison fails as well. EXPECT is used because ASSERT returns without a value and needs a void
// function.
QByteArray golden(const char *name)
{
    QFile f(zolt::test::fixture(QStringLiteral("layout-styles/") + QLatin1StringView(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The declarations of "x { css }" in order.
std::unique_ptr<TCSSstylesheet> ruleOf(const QByteArray &css)
{
    // The closing brace also ends a last declaration that has no semicolon, as in
    // font-weight:bold.
    return TCSSstylesheet::CreateFromString(QStringLiteral("x {\r\n") + QString::fromUtf8(css) +
                                            QStringLiteral("}\r\n"));
}

// Applies the declarations in written order, so a later one works on what an earlier one left. A
// count other than one means that a brace or quote in the text broke the rule apart; the ASSERT
// then leaves only this helper, and the caller goes on with the font as it was.
void applyFont(TRenderFont &font, const QByteArray &css)
{
    auto sheet = ruleOf(css);
    ASSERT_EQ(sheet->Count(), 1) << css.constData();
    for (int i = 0; i < sheet->Item(0)->declarations.Count(); ++i)
        font.ApplyCSS(*sheet->Item(0)->declarations.Item(i));
}

// Works as applyFont does, but hands on the two lists that collect -zolt-define entries. With the
// default null pointers such a declaration has nowhere to put its result.
void applyFrame(TRenderFrame &frame, const QByteArray &css, QStringList *conditions = nullptr,
                QStringList *flags = nullptr)
{
    auto sheet = ruleOf(css);
    ASSERT_EQ(sheet->Count(), 1) << css.constData();
    for (int i = 0; i < sheet->Item(0)->declarations.Count(); ++i)
        frame.ApplyCSS(*sheet->Item(0)->declarations.Item(i), conditions, flags);
}

// Flattens a frame in a fixed order: picture source, padding and margin as top, right, bottom,
// left, width and height as mode and value, indent, page break, border, fill, gradient, shadow,
// picture, colorize. An empty source leaves the leading space seen in the expected texts. The work
// is done on a copy, so visibleOnly can reset values without touching the caller's frame.
std::string frameText(const TRenderFrame &frame, bool visibleOnly = false)
{
    TRenderFrame f;
    f.Assign(frame);
    // Values that nothing shows (the colour of a border that is off ...) may be left out.
    TRenderFrame defaults;
    // A picture takes the place of the plain fill, so the gradient counts only without one.
    // Colorize uses fillcolor and linecolor as its two colours, which is why these are kept below
    // even when fill and border are off.
    const bool filled = f.fill && !f.picture;
    if (visibleOnly && !f.line && !f.colorize) f.linecolor = defaults.linecolor;
    if (visibleOnly && !f.line) f.linewidth = defaults.linewidth;
    if (visibleOnly && !filled && !f.colorize) f.fillcolor = defaults.fillcolor;
    if (visibleOnly && (!f.gradient || !filled)) {
        f.gradientcolor = defaults.gradientcolor;
        f.gradientangle = defaults.gradientangle;
    }
    if (visibleOnly && !f.shadow) {
        f.shadowxmm = f.shadowymm = f.shadowgaussmm = f.shadowalpha = 0;
        f.shadowcolor = 0;
    }
    if (visibleOnly && !f.picture) f.apicfile.clear();
    // Without a constraint the stored size shows nowhere, so a leftover 50 and the default 40 have
    // to compare equal.
    if (visibleOnly && f.WidthMode == smNoConstraint) f.WidthSetup = defaults.WidthSetup;
    if (visibleOnly && f.HeightMode == smNoConstraint) f.HeightSetup = defaults.HeightSetup;
    QStringList t;
    t << f.apicfile << QString::number(f.FPaddingTop) << QString::number(f.FPaddingRight)
      << QString::number(f.FPaddingBottom) << QString::number(f.FPaddingLeft)
      << QString::number(f.FMarginTop) << QString::number(f.FMarginRight)
      << QString::number(f.FMarginBottom) << QString::number(f.FMarginLeft)
      << QString::number(f.WidthMode) << QString::number(f.WidthSetup)
      << QString::number(f.HeightMode) << QString::number(f.HeightSetup)
      << QString::number(f.Indent) << QString::number(f.pagebreakbefore)
      << QString::number(f.line) << ColorToHex(f.linecolor) << QString::number(f.linewidth)
      << QString::number(f.fill) << ColorToHex(f.fillcolor) << QString::number(f.gradient)
      << ColorToHex(f.gradientcolor) << QString::number(f.gradientangle)
      << QString::number(f.shadow) << QString::number(f.shadowxmm) << QString::number(f.shadowymm)
      << QString::number(f.shadowgaussmm) << ColorToHex(f.shadowcolor)
      << QString::number(f.shadowalpha) << QString::number(f.picture)
      << QString::number(f.colorize);
    return s(t.join(u' '));
}

// Gives name, size, colour, style, case and script. Style is a sum of bits, 1 bold, 2 italic, 4
// underline and 8 strike-out, so 5 means bold and underlined. The selected flag is left out and
// has to be checked on its own.
std::string fontText(const TRenderFont &f)
{
    return s(QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(f.name)
                 .arg(f.size)
                 .arg(ColorToHex(f.color))
                 .arg(f.style)
                 .arg(f.caseconversion)
                 .arg(f.script));
}

// The name is decoded as UTF-8, so a literal may hold accented letters, Chinese or emoji.
TRenderFont font(const char *name, int size, TColor color, TFontStyles style,
                 TCaseConversion cc = ccNormal, TFontScript script = normalscript)
{
    TRenderFont f;
    f.name = QString::fromUtf8(name);
    f.size = size;
    f.color = color;
    f.style = style;
    f.caseconversion = cc;
    f.script = script;
    return f;
}

} // namespace

TEST(LayoutStylesTest, FontBasics)
{
    TRenderFont f;
    EXPECT_EQ(fontText(f), "Arial|9|000000|0|0|0");
    EXPECT_FALSE(f.selected);

    // Differs from the defaults in each field, so one that Assign missed would show.
    TRenderFont g = font("Times", 10, 0x0000FF, fsBold | fsItalic, ccUpperCase, subscript);
    g.selected = true;
    f.Assign(g);
    EXPECT_EQ(fontText(f), fontText(g));
    EXPECT_TRUE(f.selected);
    f.LoadDefaultFont();
    EXPECT_EQ(fontText(f), "Arial|9|000000|0|0|0");

    TRenderListEntry rle;
    rle.s = QStringLiteral("m\u00fcller");
    // Copies the font into the entry and applies the case conversion to the entry's own text, here
    // with a letter outside ASCII. Subscript and superscript shrink the size to 0.65 of the font's
    // before it is rounded to a whole number.
    g.AssignToRenderListEntry(&rle);
    EXPECT_EQ(s(rle.s), "M\u00dcLLER");
    EXPECT_EQ(s(rle.f_name), "Times");
    EXPECT_EQ(rle.f_size, 6); // 6.5 rounds to even
    EXPECT_EQ(rle.f_style, fsBold | fsItalic);
    EXPECT_EQ(rle.f_color, 0x0000FFu);
    g.script = superscript;
    g.size = 9;
    g.AssignToRenderListEntry(&rle);
    EXPECT_EQ(rle.f_size, 6); // 5.85
    g.script = normalscript;
    // Small caps leave the text as it is, unlike upper case, and without a script the size stays
    // at 9.
    g.caseconversion = ccSmallCaps;
    rle.s = QStringLiteral("abc");
    g.AssignToRenderListEntry(&rle);
    EXPECT_EQ(s(rle.s), "abc");
    EXPECT_EQ(rle.f_size, 9);
    // A null entry has to be accepted; the call passes if it returns.
    g.AssignToRenderListEntry(nullptr);

    TRenderFont a = font("Arial", 9, 0, 0), b = a;
    EXPECT_FALSE(FontsDiffer(a, &b));
    // The selected flag does not count as a difference, while having no font to compare with does.
    b.selected = true;
    EXPECT_FALSE(FontsDiffer(a, &b));
    EXPECT_TRUE(FontsDiffer(a, nullptr));
    // Each change touches one field of a fresh copy, so a field that FontsDiffer forgot cannot
    // hide behind another. The first one shows that names are compared with regard to case.
    for (auto change : std::initializer_list<void (*)(TRenderFont &)>{
             [](TRenderFont &x) { x.name = QStringLiteral("arial"); },
             [](TRenderFont &x) { x.size = 10; }, [](TRenderFont &x) { x.color = 1; },
             [](TRenderFont &x) { x.style = fsStrikeOut; },
             [](TRenderFont &x) { x.caseconversion = ccSmallCaps; },
             [](TRenderFont &x) { x.script = superscript; }}) {
        TRenderFont c = a;
        change(c);
        EXPECT_TRUE(FontsDiffer(a, &c)) << fontText(c);
    }

    // Bold and italic enter the separate name, underline does not, as the last row shows.
    const struct {
        TFontStyles style;
        const char *separate;
    } names[] = {{0, "Arial"}, {fsBold, "Arial-Bold"}, {fsItalic, "Arial-Italic"},
                 {fsBold | fsItalic | fsUnderline, "Arial-BoldItalic"}};
    for (const auto &n : names) {
        const TRenderFont x = font("Arial", 9, 0, n.style);
        EXPECT_EQ(s(FontListName(x, true)), n.separate);
        EXPECT_EQ(s(FontListName(x, false)), "Arial");
    }
}

TEST(LayoutStylesTest, FontDeclarations)
{
    // Underline, upper case and subscript are set beforehand, so it shows whether a declaration
    // undoes them or leaves them alone. Untouched, this font reads Start|9|000000|4|1|1.
    const TRenderFont start = font("Start", 9, 0, fsUnderline, ccUpperCase, subscript);
    // text-decoration replaces the line bits as a group: line-through turns 4 into 8, and naming
    // both gives 4 + 8 = 12. An unknown word such as blink, a weight of 900 or an empty family
    // name leaves the field as it was. Sizes end as whole points: 12.5pt goes to the even 12,
    // 4.2333mm is 4.2333 / 25.4 * 72 = 11.9999 and so 12 too, and a huge number stops at 1000000.
    const struct {
        const char *css, *result;
    } cases[] = {
        {"font-weight:bold", "Start|9|000000|5|1|1"},
        {"font-weight:900", "Start|9|000000|4|1|1"},
        {"font-style:italic", "Start|9|000000|6|1|1"},
        {"text-decoration:none", "Start|9|000000|0|1|1"},
        {"text-decoration:line-through", "Start|9|000000|8|1|1"},
        {"text-decoration:strike-out", "Start|9|000000|8|1|1"},
        {"text-decoration:underline line-through", "Start|9|000000|12|1|1"},
        {"text-decoration:blink", "Start|9|000000|4|1|1"},
        {"text-transform:none", "Start|9|000000|4|0|1"},
        {"font-variant:normal", "Start|9|000000|4|1|1"}, // only undoes small caps
        {"font-variant:small-caps", "Start|9|000000|4|2|1"},
        {"vertical-align:super", "Start|9|000000|4|1|2"},
        {"vertical-align:baseline", "Start|9|000000|4|1|0"},
        {"vertical-align:top", "Start|9|000000|4|1|1"},
        {"font-size:12.5pt", "Start|12|000000|4|1|1"},
        {"font-size:4.2333mm", "Start|12|000000|4|1|1"},
        {"font-size:huge;color:red", "Start|9|FF0000|4|1|1"}, // skipped, the rest applies
        {"font-size:99999999999999", "Start|1000000|000000|4|1|1"},
        {"color:#FF8000", "Start|9|FF8000|4|1|1"},
        {"font-family:\"Times New Roman\", serif", "Times New Roman|9|000000|4|1|1"},
        {"font-family:Verdana", "Verdana|9|000000|4|1|1"},
        {"font-family:\"\"", "Start|9|000000|4|1|1"},
    };
    for (const auto &c : cases) {
        TRenderFont f = start;
        applyFont(f, c.css);
        EXPECT_EQ(fontText(f), c.result) << c.css;
    }
    // ApplyCSS answers false for a declaration that says nothing about fonts.
    TRenderFont f;
    auto d = TCSSdeclarations::CreateFromString(QStringLiteral("padding:1mm;display:inline-block"));
    EXPECT_FALSE(f.ApplyCSS(*d->Item(0)));
    EXPECT_FALSE(f.ApplyCSS(*d->Item(1)));
}

TEST(LayoutStylesTest, FontCSSWritten)
{
    const TRenderFont full = font("Arial", 9, 0, 0);
    const TRenderFont styled = font("Times New Roman", 12, 0x0000FF, fsBold | fsItalic | fsUnderline,
                                    ccUpperCase, superscript);
    // The fonts are written with and without an inherited font, once against an equal one, and
    // then with each case conversion. The order and the -- separators are part of the bytes
    // compared, so a new case here needs the golden file extended at the same place.
    QByteArray out = written([&](QIODevice &d) {
        WriteFontCSS(d, full, nullptr);
        WriteLine(d, "--");
        WriteFontCSS(d, styled, nullptr);
        WriteLine(d, "--");
        WriteFontCSS(d, full, &styled);
        WriteLine(d, "--");
        WriteFontCSS(d, styled, &styled);
        WriteLine(d, "--");
        WriteFontCSS(d, font("Arial", 9, 0, 0, ccSmallCaps), &full);
        WriteFontCSS(d, font("Arial", 9, 0, 0, ccUpperCase), &styled);
    });
    EXPECT_EQ(out, golden("fonts.css")) << out.constData();
}

TEST(LayoutStylesTest, FontsReadBackFromTheirCSS)
{
    // The second and third inherited fonts set things that fonts below lack, so the CSS has to
    // switch off underline, strike-out, case or script and not just add to them. With small caps
    // inherited and a plain font to write, leaving out the case would read back as small caps.
    const TRenderFont inherited[] = {font("Arial", 9, 0, 0),
                                     font("Arial", 9, 0, fsUnderline, ccSmallCaps, subscript),
                                     font("Arial", 9, 0, fsUnderline | fsStrikeOut, ccUpperCase)};
    // The odd names hold characters that could end a string, a rule, a comment or a CDATA section
    // early, and a line break, which a quoted CSS string cannot hold unescaped.
    const TRenderFont fonts[] = {
        font("Arial", 9, 0, 0),
        font("Arial", 9, 0, fsUnderline | fsStrikeOut),
        font("Arial", 9, 0, fsStrikeOut, ccUpperCase, superscript),
        font("Arial", 9, 0, fsUnderline, ccSmallCaps),
        font("Arial", 14, 0xABCDEF, fsBold | fsItalic),
        font("a\"b;c{d}e/*f)g]]>h\\", 9, 0, 0),
        font("\u00c9l\u00e9gant \u4e2d\u6587 \U0001F600", 9, 0, 0),
        font("line\nbreak", 9, 0, 0),
    };
    for (const TRenderFont &in : inherited)
        for (const TRenderFont &f : fonts) {
            // The cast gives both entries the same type, which the braced list needs. In the null
            // round the CSS has to describe the font without help from an inherited one.
            for (const TRenderFont *base : {&in, static_cast<const TRenderFont *>(nullptr)}) {
                const QByteArray css = written([&](QIODevice &d) { WriteFontCSS(d, f, base); });
                // This sequence closes a CDATA section in XML, so it may not appear even when it
                // is part of a font name.
                EXPECT_FALSE(css.contains("]]>"));
                // Starts where a reader of the CSS would: from the inherited font, or from the
                // defaults when none was given.
                TRenderFont back = base ? *base : TRenderFont();
                applyFont(back, css);
                EXPECT_EQ(fontText(back), fontText(f)) << css.constData();
            }
        }
}

TEST(LayoutStylesTest, FrameDefaultsClearAndAssign)
{
    // The expected text reads as no picture, padding 1 on each side, no margins, 40 by 40 without
    // constraint, and decorations off with their colours and widths preset.
    TRenderFrame f;
    EXPECT_EQ(frameText(f),
              " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0");
    EXPECT_FALSE(f.active());

    TRenderFrame g;
    // Moves the frame far from its defaults, so that both the copy and the later Clear have
    // something to show.
    applyFrame(g, "padding:2mm;margins:3mm;width:50mm;height:60mm;text-indent:-4mm;"
                  "border:1mm solid red;background-image:linear-gradient(0deg, red, blue);"
                  "box-shadow:1mm 2mm 3mm rgba(0,0,255,0.5);page-break-before:always;"
                  "-zolt-background-colorize:red blue");
    g.KeepAspectRatio = g.selected = true;
    EXPECT_TRUE(g.active());
    f.Assign(g);
    EXPECT_EQ(frameText(f), frameText(g));
    EXPECT_TRUE(f.KeepAspectRatio && f.selected);

    // Clear turns the shadow off, yet its 1 2 3, colour and 0.5 stay, as do both sizes with mode
    // 2. A cleared frame therefore differs from a new one, and code that needs the defaults cannot
    // rely on Clear.
    g.Clear();
    // Sizes, shadow geometry, KeepAspectRatio and selected survive a Clear.
    EXPECT_EQ(frameText(g),
              " 1 1 1 1 0 0 0 0 2 50 2 60 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 1 2 3 0000FF 0.5 0 0");
    EXPECT_TRUE(g.KeepAspectRatio && g.selected);

    TRenderFrame p;
    // The arguments run top, right, bottom, left, and SetLeftPadding replaces only the last, 4
    // becoming 7.
    p.SetPadding(1, 2, 3, 4);
    p.SetLeftPadding(7);
    EXPECT_EQ(std::vector<int>({p.PaddingTop(), p.PaddingRight(), p.PaddingBottom(), p.PaddingLeft()}),
              std::vector<int>({1, 2, 3, 7}));
}

namespace
{

// Raises a counter when built and lowers it when destroyed, so a test can see whether a frame
// frees its picture. The int is not owned and has to outlive each picture that points at it.
struct FakePicture : TFramePicture {
    explicit FakePicture(int *live) : live(live) { ++*live; }
    ~FakePicture() override { --*live; }
    int *live;
};

} // namespace

TEST(LayoutStylesTest, FramePictureSlot)
{
    int live = 0;
    QStringList loads;
    // The loader is kept outside the test and captures two locals by reference, so it has to be
    // removed before this function returns. The source is noted before the failing cases, so
    // failed attempts are listed too.
    SetFramePictureLoader([&](const QString &source) -> std::unique_ptr<TFramePicture> {
        loads << source;
        if (source == u"broken.png") throw std::runtime_error("damaged picture");
        if (source == u"missing.png") return nullptr;
        return std::make_unique<FakePicture>(&live);
    });
    {
        TRenderFrame f;
        f.SetPicFile(QStringLiteral("a.png"));
        // Cache and counter are set by hand to see which calls reset them: the same source keeps
        // the cache, a different one drops it and puts fastcount back to 0.
        f.rendercache = std::make_unique<TFrameRenderCache>();
        f.fastcount = 3;
        f.SetPicFile(QStringLiteral("a.png")); // the same source is not loaded again
        EXPECT_EQ(s(loads.join(u',')), "a.png");
        EXPECT_NE(f.PicMeta(), nullptr);
        EXPECT_NE(f.rendercache, nullptr);

        TRenderFrame g;
        // The copy has a picture of its own, hence two alive, but starts without a render cache.
        g.Assign(f);
        EXPECT_EQ(s(g.PicFile()), "a.png");
        EXPECT_EQ(live, 2);
        EXPECT_EQ(g.rendercache, nullptr);

        // The old picture goes even though the new source yields none, so the frame never shows a
        // picture that does not match its source.
        f.SetPicFile(QStringLiteral("missing.png"));
        EXPECT_EQ(f.PicMeta(), nullptr);
        EXPECT_EQ(f.rendercache, nullptr);
        EXPECT_EQ(f.fastcount, 0);
        // The loader's exception reaches the caller, and the frame is left with no picture.
        EXPECT_THROW(f.SetPicFile(QStringLiteral("broken.png")), std::runtime_error);
        EXPECT_EQ(f.PicMeta(), nullptr);
        g.Clear();
        EXPECT_EQ(s(g.PicFile()), "");
        EXPECT_EQ(live, 0);
        g.SetPicFile(QStringLiteral("b.png"));
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0); // freed with the frame
    // Drops the loader and with it the references to loads and live. With no loader set, the frame
    // still keeps the source name, just without a picture behind it.
    SetFramePictureLoader({});
    TRenderFrame f;
    f.SetPicFile(QStringLiteral("c.png"));
    EXPECT_EQ(f.PicMeta(), nullptr);
    EXPECT_EQ(s(f.PicFile()), "c.png");
}

TEST(LayoutStylesTest, FrameDeclarations)
{
    // Margins and sizes are stored as whole millimetres, halves going to the even neighbour: 2.5mm
    // and 3.5mm become 2 and 4, while 7.2pt is 2.54 mm and becomes 3. The border counts tenths of
    // a millimetre and keeps fractions, so 0.25mm is 2.5 and 1pt is 3.52778. shadowalpha is one
    // minus the CSS alpha, 0.75 giving 0.25. text-indent changes sign, and padding-left:6mm with
    // an indent of -5mm ends as padding 6 - 5 = 1 and Indent 5. A gradient of 90deg is stored as
    // 360 - 90 = 270.
    const struct {
        const char *css, *frame;
    } cases[] = {
        {"padding: 3mm 0mm", " 3 0 3 0 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"padding: 1mm 2mm 3mm", " 1 2 3 2 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"padding: 1mm 2mm 3mm 4mm 5mm", " 1 2 3 4 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"padding: 2mm x", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"margins: 2.5mm 3.5mm;margin-top:7.2pt", " 1 1 1 1 3 4 2 4 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"margin:5mm", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"padding-left:6mm;text-indent: -5mm", " 1 1 1 1 0 0 0 0 0 40 0 40 5 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"text-indent: 3mm", " 1 1 1 1 0 0 0 0 0 40 0 40 -3 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"border-width:0.25mm", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 1 000000 2.5 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"border:1pt dotted #00F", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 1 0000FF 3.52778 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"border-color:red;border-style:hidden", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 FF0000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"border-style:solid;border-style:wavy", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 1 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"border:none", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"background-image:url(res://zolt.exe/CFRAME05);background-size:100%", "*CFRAME05 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 1 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 1 0"},
        {"background-image:url(C:\\pics\\a b.png)", "C:\\pics\\a b.png 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 1 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 1 0"},
        {"background-image:url(\"q\\\"uote\");background-color:#010203", "q\"uote 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 1 010203 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"background-image:url(data:image/png;base64,\n    QUJD\n    REVG\n  )", "data:image/png;base64,QUJDREVG 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 1 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 1 0"},
        {"background-image:linear-gradient(90deg, #FF0000, #00FF00 )", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 1 FF0000 1 00FF00 270 0 0 0 0 000000 0 0 0"},
        {"background-image:linear-gradient(0.25turn, red)", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"background-image:none", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"box-shadow: 2mm 2mm 0.5mm rgba(0,0,0,0.75)", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 1 2 2 0.5 000000 0.25 0 0"},
        {"box-shadow: 1mm 3pt #F00", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 1 1 1.05833 0 FF0000 0 0 0"},
        {"box-shadow: 1mm", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"width:30.5mm;height:1e9mm", " 1 1 1 1 0 0 0 0 2 30 2 1 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"width:auto;height:99999999999mm", " 1 1 1 1 0 0 0 0 0 40 2 1000000 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"page-break-before:left;page-break-before:sideways", " 1 1 1 1 0 0 0 0 0 40 0 40 0 3 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
        {"-zolt-background-colorize:#F00 #0F0", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 00FF00 2 0 FF0000 0 0000FF 0 0 0 0 0 000000 0 0 1"},
        {"color:red;font-size:20pt;unknown:1", " 1 1 1 1 0 0 0 0 0 40 0 40 0 1 0 000000 2 0 FFFFFF 0 0000FF 0 0 0 0 0 000000 0 0 0"},
    };
    // Bad input leaves fields alone instead of half changing them: "2mm x" keeps the padding at 1
    // on all sides, and a gradient with one colour is ignored. A fifth padding value is dropped. A
    // size that is too large stops at 1000000, but 1e9mm reads as 1 because the exponent is not
    // taken. "margin" has no effect, "margins" does the work. A background colour after a picture
    // clears the picture flag and keeps the source.
    for (const auto &c : cases) {
        TRenderFrame f;
        applyFrame(f, c.css);
        EXPECT_EQ(frameText(f), c.frame) << c.css;
    }

    // Both lists grow together, the flag at an index belonging to the condition at the same index.
    // The second definition has a blank condition and adds to neither. Entities are decoded a
    // single time, so an escaped ampersand followed by lt; stays an entity and does not become an
    // angle bracket.
    QStringList conditions, flags;
    TRenderFrame f;
    applyFrame(f, "-zolt-define:flag0 \"SEX=&quot;M&quot;\";-zolt-define:fl\\eg1 \"  \";"
                  "-zolt-define:a\\\"b \"x&amp;lt;\"", &conditions, &flags);
    EXPECT_EQ(s(flags.join(u'|')), "flag0|a\"b");
    EXPECT_EQ(s(conditions.join(u'|')), "SEX=\"M\"|x&lt;");
    applyFrame(f, "-zolt-define:flag9 \"1\""); // without lists nothing is defined
    EXPECT_EQ(flags.size(), 2);
}

TEST(LayoutStylesTest, FrameCSSWritten)
{
    TRenderFrame plain;
    TRenderFrame full;
    applyFrame(full, "padding:1mm 2mm 3mm 6mm;margins:4mm 5mm 6mm 7mm;text-indent:-5mm;"
                     "border-color:#102030;border-width:0.25mm;"
                     "background-image:linear-gradient(90deg, #FF0000, #00FF00);"
                     "box-shadow:2mm 2mm 0.5mm rgba(0,0,0,0.75);page-break-before:avoid;"
                     "width:50mm;height:20mm");
    // The next three frames cover the kinds of picture source: a built-in one marked by a star, a
    // file whose path holds quotes and the end mark of CDATA, and a long data URL.
    TRenderFrame pic;
    pic.SetPicFile(QStringLiteral("*CFRAME05"));
    pic.picture = pic.fill = pic.colorize = true;
    pic.fillcolor = 0x0000FF;
    TRenderFrame file;
    file.SetPicFile(QStringLiteral("C:\\My \"Pictures\"\\x]]>.png"));
    file.picture = file.fill = true;
    TRenderFrame data;
    data.SetPicFile(QStringLiteral("data:image/png;base64,") + QString(100, u'A') + QStringLiteral("=="));
    data.picture = data.fill = true;
    TRenderFrame filled;
    filled.fill = true;
    filled.fillcolor = 0x00FFFF;
    // The -- line follows each frame, even one that writes nothing, so the parts stay apart. The
    // order of the list has to match the golden file.
    const QByteArray out = written([&](QIODevice &d) {
        for (const TRenderFrame *f : {&plain, &full, &pic, &file, &data, &filled}) {
            f->SaveStyleToXMLStream(d);
            WriteLine(d, "--");
        }
    });
    EXPECT_EQ(out, golden("frames.css")) << out.constData();
}

TEST(LayoutStylesTest, FramesReadBackFromTheirCSS)
{
    // Each setup serves both as base and as variant, 13 * 13 = 169 pairs, so properties are added,
    // changed and taken away, also against an empty style. The quoted URLs hold quotes, braces, a
    // comment start and brackets that a careless writer would let end the value early.
    const char *const setups[] = {
        "",
        "padding:1mm 2mm 3mm 6mm;text-indent:-5mm;margins:4mm 5mm 6mm 7mm",
        "border:0.3mm solid #123456",
        "background-color:#ABCDEF",
        "background-image:linear-gradient(45deg, #FF0000, #00FF00)",
        "background-image:url(res://zolt.exe/CFRAME05);-zolt-background-colorize:red blue",
        "background-image:url(\"\\\"; { } /* ) ]]> \\\\ \u00e9\u20ac.png\")",
        "background-image:url(data:image/png;base64,QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVowMTIzNDU2Nzg5QUJDREVGR0hJSktMTU5PUFFSU1RVVldY)",
        "background-image:url(\"data:text/plain,a b)c\")",
        "box-shadow:1mm 2mm 0.5mm rgba(1,2,3,0.4)",
        "box-shadow:1mm 2mm #FF0000",
        "width:30mm;height:40mm;page-break-before:right",
        "page-break-before:always;border:1mm solid red;background-color:blue;box-shadow:1mm 1mm;"
        "width:10mm;height:10mm;text-indent:-2mm",
    };
    // Every frame reads back from what it writes, alone and as a variant of every other.
    for (const char *basicCss : setups)
        for (const char *variantCss : setups) {
            TRenderFrame basic;
            applyFrame(basic, basicCss);
            TRenderFrame variant;
            applyFrame(variant, variantCss);

            // Written with no base, the CSS has to give the same frame when applied to the
            // defaults.
            const QByteArray alone = written([&](QIODevice &d) { variant.SaveStyleToXMLStream(d); });
            TRenderFrame back;
            applyFrame(back, alone);
            EXPECT_EQ(frameText(back, true), frameText(variant, true)) << alone.constData();

            const QByteArray css = written([&](QIODevice &d) { variant.SaveStyleToXMLStream(d, &basic); });
            EXPECT_FALSE(css.contains("]]>"));
            // The CSS was written against basic, so it is meaningful only on top of a copy of it.
            TRenderFrame copy;
            copy.Assign(basic);
            applyFrame(copy, css);
            // With a bordered base and a plain variant, the CSS has to switch the border off, but
            // the copy may keep its width of 3; comparing only visible values lets that pass.
            EXPECT_EQ(frameText(copy, true), frameText(variant, true)) << basicCss << "\n" << css.constData();
        }
}

TEST(LayoutStylesTest, ConditionalLists)
{
    // The order matters, since before[2] and before[3] below pick the conditional font and its
    // list by position.
    static const char *const counted[] = {"TRenderFont", "TRenderFrame", "TConditionalRenderFont",
                                          "TConditionalRenderFonts", "TConditionalRenderFrame",
                                          "TConditionalRenderFrames"};
    // The counts are taken first because objects created elsewhere may be alive; the checks below
    // look at differences from these.
    std::vector<int> before;
    for (const char *name : counted)
        before.push_back(zolt::InstanceCounts::count(QString::fromLatin1(name)));
    const int fontsBefore = zolt::TInstanceCounter<zolt::counted_name::TRenderFont>::live();
    const int framesBefore = zolt::TInstanceCounter<zolt::counted_name::TRenderFrame>::live();
    {
        TConditionalRenderFonts fonts;
        auto f = std::make_unique<TRenderFont>();
        f->size = 20;
        // The list takes the font over and returns the entry it made, which the list goes on
        // owning.
        TConditionalRenderfont *e = fonts.Add(QStringLiteral("SEX=\"M\""), std::move(f));
        EXPECT_EQ(fonts.Count(), 1);
        EXPECT_EQ(fonts.GetItem(0), e);
        TConditionalRenderFonts copy;
        // Gives Assign an entry to discard; if it only appended, the copy would end with two.
        copy.Add(QStringLiteral("old"), std::make_unique<TRenderFont>());
        copy.Assign(fonts);
        ASSERT_EQ(copy.Count(), 1);
        EXPECT_EQ(s(copy.GetItem(0)->condition), "SEX=\"M\"");
        EXPECT_NE(copy.GetItem(0)->renderfont.get(), e->renderfont.get());
        copy.GetItem(0)->renderfont->size = 5;
        EXPECT_EQ(e->renderfont->size, 20); // a deep copy
        // One font per list makes two, so the font of the discarded entry must be gone as well.
        // The next two checks count entries and lists by name in the same way.
        EXPECT_EQ(zolt::TInstanceCounter<zolt::counted_name::TRenderFont>::live(), fontsBefore + 2);
        EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TConditionalRenderFont")), before[2] + 2);
        EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TConditionalRenderFonts")), before[3] + 2);

        TConditionalRenderFrames frames;
        auto fr = std::make_unique<TRenderFrame>();
        fr->line = true;
        frames.Add(QStringLiteral("1"), std::move(fr));
        frames.Add(QStringLiteral("2"), std::make_unique<TRenderFrame>());
        TConditionalRenderFrames frameCopy;
        frameCopy.Assign(frames);
        ASSERT_EQ(frameCopy.Count(), 2);
        EXPECT_TRUE(frameCopy.GetItem(0)->renderframe->line);
        // Entries after the deleted one move down, so the condition "2" is now at index 0.
        frameCopy.Delete(0);
        EXPECT_EQ(s(frameCopy.GetItem(0)->condition), "2");
        // An entry may have no frame, and SetItem frees the one it replaces. After that the copy
        // holds no frames, and the two still alive belong to the list named frames, until its
        // Clear.
        auto replacement = std::make_unique<TConditionalRenderFrame>();
        replacement->condition = QStringLiteral("3");
        frameCopy.SetItem(0, std::move(replacement));
        EXPECT_EQ(frameCopy.GetItem(0)->renderframe, nullptr);
        EXPECT_EQ(zolt::TInstanceCounter<zolt::counted_name::TRenderFrame>::live(), framesBefore + 2);
        frames.Clear();
        EXPECT_EQ(zolt::TInstanceCounter<zolt::counted_name::TRenderFrame>::live(), framesBefore);
    }
    EXPECT_EQ(zolt::TInstanceCounter<zolt::counted_name::TRenderFont>::live(), fontsBefore);
    // With the lists out of scope, the counts by name must be back where they began, for the
    // entries and lists as well as for fonts and frames.
    for (size_t i = 0; i < std::size(counted); ++i)
        EXPECT_EQ(zolt::InstanceCounts::count(QString::fromLatin1(counted[i])), before[i]) << counted[i];
}

TEST(LayoutStylesTest, ConnectorStyles)
{
    // Only .lines rules may count: the .indi width of 9mm would show as 90, and its colour or that
    // of body would break the run of 1 to 8. The [other] rule must not change any of the colours
    // checked, and the unreadable radius in the last rule leaves the one read before.
    auto sheet = TCSSstylesheet::CreateFromString(QString::fromUtf8(
        "body { border-color:#111111; }\n"
        ".lines { border-width:0.25mm; border-radius:2.5mm; }\n"
        ".lines[partnership-married] { border-color:#010000 }\n"
        ".lines[partnership-unmarried] { border-color:#020000 }\n"
        ".lines[partnership-divorced] { border-color:#030000 }\n"
        ".lines[partnership-unknown] { border-color:#040000 }\n"
        ".lines[partnership-unsecured] { border-color:#050000 }\n"
        ".lines[child-natural] { border-color:#060000 }\n"
        ".lines[child-adopted] { border-color:#070000 }\n"
        ".lines[child-uncertain] { border-color:#080000 }\n"
        ".lines[other] { border-color:#090000 }\n"
        ".indi { border-color:#0A0000; border-width:9mm }\n"
        ".lines { border-radius:x }\n"));
    TRenderConnector c;
    EXPECT_EQ(c.linkstyle, clDirect);
    // The node name decides the link style and the sheet supplies the rest. The width is kept in
    // tenths of a millimetre, so 0.25mm is 2.5, and the radius in millimetres; both end as whole
    // numbers.
    c.LoadFromXMLnode(QStringLiteral("AncestorsTree"), *sheet);
    EXPECT_EQ(c.linkstyle, clHintedY);
    EXPECT_EQ(c.linewidth, 2); // 2.5 rounds to even
    EXPECT_EQ(c.lineradius, 2);
    // Listed in the order of the rules above, so entry i was given the red value i + 1. A TColor
    // has red in its lowest byte, which makes #010000 the number 1.
    const TColor colors[] = {c.linecolorMarried,         c.linecolorUnmarried, c.linecolorDivorced,
                             c.linecolorMarriageUnknown, c.linecolorMarriageUnsecured,
                             c.linecolorChild,           c.linecolorAdopted,   c.linecolorChildUnsecured};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(colors[i], TColor(i + 1)) << i;

    // partnership-uncertain is read into the same field as partnership-unsecured. Blue sits in the
    // highest of the three colour bytes, so #0000FF becomes 0xFF0000.
    auto uncertain = TCSSstylesheet::CreateFromString(
        QStringLiteral(".lines[partnership-uncertain] { border-color:#0000FF }"));
    c.LoadFromXMLnode(QStringLiteral("AncestorsPage"), *uncertain);
    EXPECT_EQ(c.linkstyle, clPerpendicularHFirst);
    EXPECT_EQ(c.linecolorMarriageUnsecured, 0xFF0000u);

    TRenderConnector d;
    d.Assign(c);
    d.selected = true;
    const QByteArray out = written([&](QIODevice &io) { d.SaveStyleToXMLstream(io); });
    EXPECT_EQ(out, golden("connector.css")) << out.constData();

    TRenderConnector back;
    // The link style depends on the node name, so the same name has to be given again. Comparing
    // the second output with the first covers what the CSS holds without naming the fields.
    back.LoadFromXMLnode(QStringLiteral("AncestorsPage"), *TCSSstylesheet::CreateFromString(QString::fromUtf8(out)));
    EXPECT_EQ(written([&](QIODevice &io) { back.SaveStyleToXMLstream(io); }), out);
    EXPECT_EQ(back.linkstyle, d.linkstyle);
}

// Declarations from shared files applied to every style object: no crash, and what the
// objects then write holds only finite numbers.
TEST(LayoutStylesTest, RandomDeclarationsApplySafely)
{
    // The seed repeats the same declarations from run to run, but the distributions may draw
    // differently with another standard library, so a failing output check prints its CSS.
    std::mt19937 rng(7117);
    static const char *const properties[] = {
        "padding", "margins", "padding-left", "margin-top", "text-indent", "border", "border-width",
        "border-color", "border-style", "background-color", "background-image", "box-shadow",
        "width", "height", "page-break-before", "-zolt-background-colorize", "-zolt-define",
        "-zolt-off", "font-size", "font-family", "text-decoration", "color", "border-radius"};
    // Mixes usable values with numbers out of range, open quotes and brackets and a stray
    // backslash. None contains inf or nan, and a new one must not either, since the check on the
    // output searches for these letters.
    static const char *const values[] = {
        "1mm", "-99999999999999999mm", "1e400", "2.5pt", "x", "\"", "url(", "url(\"a\\", "url(data:,",
        "linear-gradient(9e9deg, red, blue)", "linear-gradient(,)", "rgba(1,2,3,x)", "#FFF",
        "res://zolt.exe/", "none", "solid", "999999999999turn", "1.2.3", "rgb(99999999999999999999,-1)",
        ")", "(", "\\", "flag \"c\"", "fill width", "underline line-through"};
    // Both bounds of a distribution are inclusive, hence the minus 1 for an index.
    std::uniform_int_distribution<int> prop(0, std::size(properties) - 1), val(0, std::size(values) - 1),
        count(0, 4);
    TRenderFrame basic;
    for (int round = 0; round < 3000; ++round) {
        QString css;
        // One to five declarations, each with up to four values; having no value is a case too.
        for (int d = count(rng) + 1; d > 0; --d) {
            css += QString::fromLatin1(properties[prop(rng)]) + u':';
            for (int v = count(rng); v > 0; --v)
                css += QString::fromLatin1(values[val(rng)]) + u' ';
            css += u';';
        }
        // The .lines selector lets the connector read the same rule that the frame and the font
        // are given.
        auto sheet = TCSSstylesheet::CreateFromString(QStringLiteral(".lines{") + css + u'}');
        TRenderFrame frame;
        TRenderFont font;
        QStringList conditions, flags;
        // Open quotes and stray brackets may leave no rule or fewer declarations than were put in,
        // so the loops take what was parsed and do not ask for exactly one rule as applyFrame
        // does.
        for (int r = 0; r < sheet->Count(); ++r)
            for (int i = 0; i < sheet->Item(r)->declarations.Count(); ++i) {
                frame.ApplyCSS(*sheet->Item(r)->declarations.Item(i), &conditions, &flags);
                font.ApplyCSS(*sheet->Item(r)->declarations.Item(i));
            }
        TRenderConnector connector;
        connector.LoadFromXMLnode(QStringLiteral("AncestorsTree"), *sheet);
        const QByteArray out = written([&](QIODevice &d) {
            frame.SaveStyleToXMLStream(d, &basic);
            connector.SaveStyleToXMLstream(d);
        });
        // A length or angle that overflowed would be printed as inf or nan, which a later read
        // could not take as a number.
        ASSERT_FALSE(out.contains("inf") || out.contains("nan") || out.contains("]]>")) << css.toStdString();
        EXPECT_FALSE(written([&](QIODevice &d) { WriteFontCSS(d, font, nullptr); }).contains("]]>"));
        // The frame just built becomes the base of the next round, so differences are also written
        // against odd states and not only against the defaults.
        basic.Assign(frame);
    }
}
