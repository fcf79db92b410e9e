// In-place formatting of an output window's selection: fonts and their variants, line
// alignment, frame fill, gradient, border, shadow and presets, the paragraph values and
// the shadow dialog; a real chart written as SVG shows the changes.
#include "controls/FakePrinters.h"
#include "designer/ColorPicker.h"
#include "designer/FormatParagraph.h"
#include "designer/Graph.h"
#include "designer/GraphShadow.h"
#include "designer/GraphTestOutput.h"
#include "model/GEDCOMclasses.h"
#include "model/Language.h"
#include "output/AncDescTree.h"
#include "output/InstallOutput.h"
#include "shell/MenuStates.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace
{

// A TColor keeps red in the lowest byte and blue in the highest of its three. So 0x0000FF is red
// and must appear as FF0000 in the SVG that the last test reads.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;

// Gives each test a visible graph form on fake printers, with a small test output and a known
// person block. Tests do not click in the window: they fill the form's selection lists through
// selectFont and selectFrame, call an operation and then read the render objects directly.
class GraphFormatTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstallOutput();
        LoadLanguageFile(lngENGLISH, QString());
    }
    // The printers and the current tree are in place before the form is created, and RunBuilder
    // runs before the person block is replaced with known items.
    void SetUp() override
    {
        // SetPrinters hands back the service that was installed, which is kept so that TearDown
        // can put it back.
        before = SetPrinters(std::make_unique<FakePrinters>());
        tree = new TFamTree;
        SetCurrentTree(tree);
        form = std::make_unique<TGraphForm>();
        // Messages are collected in a list instead of being shown, so a test can check how many
        // came and what they said.
        form->Message = [this](const QString &, const QString &t) { messages << t; };
        form->SetGraphOutput(std::make_unique<TTestList>(QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        form->resize(800, 600);
        form->show();
        form->RunBuilder(true);
        // The person block of the fixture: four items, lines starting at 1 and 3, the
        // second with two conditional fonts, the fourth a picture with its own frame.
        block = form->GraphOutput->rendersettings->IndiContents.get();
        block->Clear();
        for (int i = 0; i < 4; ++i) {
            TRenderContent *c = block->Add(std::make_unique<TRenderContent>(QStringLiteral("ITEM%1").arg(i)));
            // Items 0 and 2 carry the line break flag. The alignment test depends on this pattern:
            // item 1 shares its run with item 2, while item 2 selected by itself is a run of one.
            c->newline = i == 0 || i == 2;
        }
        TRenderContent *second = item(1);
        second->conditionalfonts = std::make_unique<TConditionalRenderFonts>();
        second->conditionalfonts->Add(QStringLiteral("SEX=\"M\""), std::make_unique<TRenderFont>());
        second->conditionalfonts->Add(QStringLiteral("SEX=\"F\""), std::make_unique<TRenderFont>());
        item(3)->frame = std::make_unique<TRenderFrame>();
        // Cleared last, so that a true value seen later comes from the operation under test and
        // not from the preparation above.
        form->GraphOutput->LayoutModified = false;
    }
    void TearDown() override
    {
        // The form goes first, while the tree and the fake printers still exist. From here until
        // the next SetUp the block pointer refers to nothing valid.
        form.reset();
        delete tree;
        SetCurrentTree(nullptr);
        SetPrinters(std::move(before));
    }
    void reset()
    {
        // Builds a completely new form, so the table tests can run each case from the same start.
        // Pointers to items, fonts or frames taken before this call are invalid afterwards;
        // item(), frame() and variant() look them up again. The collected messages are not
        // cleared.
        TearDown();
        SetUp();
    }
    TRenderContent *item(int i) const { return block->GetItem(i); }
    TRenderFrame *frame() const { return block->basicframe.get(); }
    // Only item 1 is given conditional fonts in SetUp, and it has two of them, so k must be 0 or
    // 1.
    TRenderFont *variant(int k) const { return item(1)->conditionalfonts->GetItem(k)->renderfont.get(); }
    // Selects the basic font of an item (and so the item).
    void selectFont(int i)
    {
        // The flag on the font and the two lists describe one selection and have to agree; entries
        // at the same position in sel_fonts and sel_fontc belong together. Calls add to the
        // selection, so a test that wants a new one must first empty both lists.
        item(i)->basicfont->selected = true;
        form->sel_fonts << item(i)->basicfont.get();
        form->sel_fontc << item(i);
    }
    void selectFrame(TRenderFrame *f)
    {
        // The block is entered as the container even when the frame is a local one of the test.
        // That lets a test select several frames although the block has a single basic frame.
        f->selected = true;
        form->sel_frames << f;
        form->sel_framec << block;
    }
    // Counts the layout runs the form has logged. Tests compare two readings, because building the
    // form may already have logged some.
    qsizetype layouts() const { return form->Log.count(QStringLiteral("RunLayouter")); }

    std::unique_ptr<TPrinterService> before;
    // Owned by the fixture: created in SetUp and deleted by hand in TearDown.
    TFamTree *tree = nullptr;
    std::unique_ptr<TGraphForm> form;
    // Borrowed from the render settings of the form's output, and valid only as long as that form
    // lives.
    TRenderContents *block = nullptr;
    QStringList messages;
};

// Each font operation on the basic font of an item with two conditional fonts: which
// of the three fonts change, and whether the output is laid out again.
TEST_F(GraphFormatTest, FontOperationsReachVariantsAsTheyShould)
{
    struct Case {
        const char *name;
        std::function<void(TGraphForm &)> op;
        // Asked of the basic font, both variants and the font of item 0, which is not selected. It
        // must therefore be false for an untouched font.
        std::function<bool(const TRenderFont &)> changed;
        bool variantsToo;
        bool laysOut;
    };
    // The size 0 row turns the question round: an untouched font has size 9, so "size != 9" has to
    // stay false everywhere and no layout may run. Small caps is the one effective operation in
    // the table that stops at the basic font and leaves the variants alone.
    const Case cases[] = {
        {"name", [](TGraphForm &g) { g.SetFontName(QStringLiteral("Courier New")); },
         [](const TRenderFont &f) { return f.name == QStringLiteral("Courier New"); }, true, true},
        {"size", [](TGraphForm &g) { g.SetFontSize(14); }, [](const TRenderFont &f) { return f.size == 14; }, true,
         true},
        {"size 0", [](TGraphForm &g) { g.SetFontSize(0); }, [](const TRenderFont &f) { return f.size != 9; }, false,
         false},
        {"colour", [](TGraphForm &g) { g.SetFontColor(kRed); }, [](const TRenderFont &f) { return f.color == kRed; },
         true, true},
        {"bold", [](TGraphForm &g) { g.FontBoldExecute(true); }, [](const TRenderFont &f) { return f.Has(fsBold); },
         true, true},
        {"italic", [](TGraphForm &g) { g.FontItalicExecute(true); },
         [](const TRenderFont &f) { return f.Has(fsItalic); }, true, true},
        {"underline", [](TGraphForm &g) { g.FontUnderlineExecute(true); },
         [](const TRenderFont &f) { return f.Has(fsUnderline); }, true, true},
        {"upper case", [](TGraphForm &g) { g.FontUppercaseExecute(true); },
         [](const TRenderFont &f) { return f.caseconversion == ccUpperCase; }, true, true},
        {"small caps", [](TGraphForm &g) { g.FontSmallcapsExecute(true); },
         [](const TRenderFont &f) { return f.caseconversion == ccSmallCaps; }, false, true},
        {"superscript", [](TGraphForm &g) { g.FontSuperscriptExecute(true); },
         [](const TRenderFont &f) { return f.script == superscript; }, true, true},
        {"subscript", [](TGraphForm &g) { g.FontSubscriptExecute(true); },
         [](const TRenderFont &f) { return f.script == subscript; }, true, true},
    };
    for (const Case &c : cases) {
        reset();
        selectFont(1);
        // Read after reset(), so the layouts of the new form are not counted. This local hides the
        // fixture field of the same name, which holds the printers.
        const qsizetype before = layouts();
        c.op(*form);
        // Size 0 is ignored, so it is the one row where even the selected basic font must stay as
        // it was.
        const bool basicExpected = std::string(c.name) != "size 0";
        EXPECT_EQ(c.changed(*item(1)->basicfont), basicExpected) << c.name;
        EXPECT_EQ(c.changed(*variant(0)), c.variantsToo) << c.name;
        EXPECT_EQ(c.changed(*variant(1)), c.variantsToo) << c.name;
        EXPECT_FALSE(c.changed(*item(0)->basicfont)) << c.name; // not selected
        EXPECT_EQ(layouts() > before, c.laysOut) << c.name;
        EXPECT_EQ(form->GraphOutput->LayoutModified, c.laysOut) << c.name;
    }
}

TEST_F(GraphFormatTest, TogglesClearAndSetupBlocksTheGuardedOperations)
{
    selectFont(1);
    form->FontBoldExecute(true);
    // Switching off has to reach the conditional fonts as well, otherwise a variant would stay
    // bold after the basic font has lost it.
    form->FontBoldExecute(false);
    EXPECT_FALSE(item(1)->basicfont->Has(fsBold));
    EXPECT_FALSE(variant(1)->Has(fsBold));
    form->FontUppercaseExecute(true);
    form->FontNormalCaseExecute(); // the basic font only
    EXPECT_EQ(item(1)->basicfont->caseconversion, ccNormal);
    // The variant still has the upper case set two calls earlier, which shows that the normal case
    // command did not reach it.
    EXPECT_EQ(variant(0)->caseconversion, ccUpperCase);

    // While setup is true, the colour, italic and alignment commands return without effect. The
    // selection is unchanged, so the flag alone makes the difference.
    form->setup = true;
    form->SetFontColor(kRed);
    form->FontItalicExecute(true);
    form->FontCenterJustifyExecute();
    EXPECT_NE(item(1)->basicfont->color, kRed);
    EXPECT_FALSE(item(1)->basicfont->Has(fsItalic));
    EXPECT_EQ(item(1)->alignment, raLeft);
    // The name is not guarded.
    form->SetFontName(QStringLiteral("Times New Roman"));
    EXPECT_EQ(item(1)->basicfont->name, QStringLiteral("Times New Roman"));
    form->setup = false;
}

TEST_F(GraphFormatTest, AlignmentTakesTheWholeLineOfTheItem)
{
    // The frame of the whole block is selected too. Items 0 and 3 must still keep their alignment,
    // so a selected frame does not widen the run.
    selectFrame(frame());
    selectFont(1);
    form->FontCenterJustifyExecute();
    // The run starts after the line break of item 0 and ends at the next one, item 2.
    const TRenderAlignment expected[] = {raLeft, raCenter, raCenter, raLeft};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(int(item(i)->alignment), int(expected[i])) << i;

    // An item with the line break flag starts and ends its own run.
    for (int i = 0; i < 4; ++i) item(i)->alignment = raLeft;
    // The selection is taken back by hand, both lists and the flag, so that only item 2 decides
    // the next run.
    form->sel_fonts.clear();
    form->sel_fontc.clear();
    item(1)->basicfont->selected = false;
    selectFont(2);
    form->FontRightJustifyExecute();
    const TRenderAlignment second[] = {raLeft, raLeft, raRight, raLeft};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(int(item(i)->alignment), int(second[i])) << i;

    // Floating only for items with an own frame; tabs for every selected item.
    selectFont(3);
    // Items 2 and 3 are now both selected, but only item 3 has its own frame. The float command
    // therefore leaves item 2 at raRight from the step before.
    item(3)->frame->selected = true;
    form->FontLeftFloatExecute();
    EXPECT_EQ(item(2)->alignment, raRight);
    EXPECT_EQ(item(3)->alignment, raFloatLeft);
    // The tab alignment replaces whatever was there, including the float that item 3 has just
    // received.
    form->FontRightTabExecute();
    EXPECT_EQ(item(2)->alignment, raTabRight);
    EXPECT_EQ(item(3)->alignment, raTabRight);
}

// Frame operations as a table: the starting frame, the operation, the fields after it.
TEST_F(GraphFormatTest, FrameOperations)
{
    // The six switches of a frame. Each row states all of them, so an operation that changes an
    // unrelated switch fails as well.
    struct State {
        bool line, fill, gradient, picture, colorize, shadow;
    };
    struct Case {
        const char *name;
        std::function<void(TRenderFrame &)> start;
        std::function<void(TGraphForm &)> op;
        State after;
        std::function<bool(const TRenderFrame &)> extra;
    };
    // Sets only the switches and the line colour; no picture file is loaded, which is enough for
    // the rules tested here.
    auto colorized = [](TRenderFrame &f) {
        f.fill = f.picture = f.colorize = true;
        f.linecolor = kGreen;
    };
    auto plainPicture = [](TRenderFrame &f) { f.fill = f.picture = true; };
    auto nothing = [](TRenderFrame &) {};
    // For rows where the six switches already say everything.
    auto any = [](const TRenderFrame &) { return true; };
    // clNone or a width of 0 switches a part off, while a real value switches it on. A colorized
    // picture is the exception for the border: its line colour changes but no line appears. Fill
    // keeps a colorized picture and removes a plain one, and a gradient removes both kinds. Widths
    // are in tenths of a millimetre: 4.5 pt * 25.4 / 72 = 1.5875 mm, hence 15.875. The gradient
    // angle is rounded to whole degrees, 44.6 to 45.
    const Case cases[] = {
        {"border colour", nothing, [](TGraphForm &g) { g.SetFrameBorderColor(kRed); },
         {true, false, false, false, false, false}, [](const TRenderFrame &f) { return f.linecolor == kRed; }},
        {"no border", [](TRenderFrame &f) { f.line = true; }, [](TGraphForm &g) { g.SetFrameBorderColor(clNone); },
         {false, false, false, false, false, false}, any},
        {"border colour on colorized picture", colorized, [](TGraphForm &g) { g.SetFrameBorderColor(kRed); },
         {false, true, false, true, true, false}, [](const TRenderFrame &f) { return f.linecolor == kRed; }},
        {"border width 4 1/2 pt", nothing, [](TGraphForm &g) { g.SetFrameBorderWidth(15.875); },
         {true, false, false, false, false, false},
         [](const TRenderFrame &f) { return std::abs(f.linewidth - 15.875f) < 1e-6f; }},
        {"border width 0", [](TRenderFrame &f) { f.line = true; }, [](TGraphForm &g) { g.SetFrameBorderWidth(0); },
         {false, false, false, false, false, false}, any},
        {"fill", nothing, [](TGraphForm &g) { g.SetFrameFillColor(kRed); }, {false, true, false, false, false, false},
         [](const TRenderFrame &f) { return f.fillcolor == kRed; }},
        {"fill tints a colorized picture", colorized, [](TGraphForm &g) { g.SetFrameFillColor(kRed); },
         {false, true, false, true, true, false}, [](const TRenderFrame &f) { return f.fillcolor == kRed; }},
        {"fill removes a plain picture", plainPicture, [](TGraphForm &g) { g.SetFrameFillColor(kRed); },
         {false, true, false, false, false, false}, any},
        {"transparent", [&](TRenderFrame &f) { colorized(f); f.gradient = true; },
         [](TGraphForm &g) { g.SetFrameFillColor(clNone); }, {false, false, false, false, false, false}, any},
        {"gradient", colorized, [](TGraphForm &g) { g.SetFrameGradient(kRed, 44.6); },
         {false, true, true, false, false, false},
         [](const TRenderFrame &f) { return f.gradientcolor == kRed && f.gradientangle == 45 && f.PicFile().isEmpty(); }},
        {"gradient off", [](TRenderFrame &f) { f.fill = f.gradient = true; },
         [](TGraphForm &g) { g.SetFrameGradient(clNone, 0); }, {false, true, false, false, false, false}, any},
        {"shadow colour", nothing, [](TGraphForm &g) { g.SetFrameShadowColor(kRed); },
         {false, false, false, false, false, true}, [](const TRenderFrame &f) { return f.shadowcolor == kRed; }},
        {"no shadow", [](TRenderFrame &f) { f.shadow = true; }, [](TGraphForm &g) { g.SetFrameShadowColor(clNone); },
         {false, false, false, false, false, false}, any},
        {"shadow preset", nothing, [](TGraphForm &g) { g.SetFrameShadowPreset(0, -2, 2, 0.5, 0.5); },
         {false, false, false, false, false, true},
         [](const TRenderFrame &f) {
             // The last four arguments are x offset, y offset, blur and opacity. Exact comparison
             // works because -2, 2 and 0.5 have exact float values.
             return f.shadowxmm == -2 && f.shadowymm == 2 && f.shadowgaussmm == 0.5f && f.shadowalpha == 0.5f;
         }},
        {"no background picture", plainPicture, [](TGraphForm &g) { g.SetFrameBackgroundImage(QString()); },
         {false, true, false, false, false, false}, any},
    };
    for (const Case &c : cases) {
        reset();
        // The starting state is written straight into the frame, past the form, so it does not set
        // LayoutModified.
        c.start(*frame());
        selectFrame(frame());
        c.op(*form);
        const TRenderFrame &f = *frame();
        const State s{f.line, f.fill, f.gradient, f.picture, f.colorize, f.shadow};
        EXPECT_EQ(s.line, c.after.line) << c.name;
        EXPECT_EQ(s.fill, c.after.fill) << c.name;
        EXPECT_EQ(s.gradient, c.after.gradient) << c.name;
        EXPECT_EQ(s.picture, c.after.picture) << c.name;
        EXPECT_EQ(s.colorize, c.after.colorize) << c.name;
        EXPECT_EQ(s.shadow, c.after.shadow) << c.name;
        EXPECT_TRUE(c.extra(f)) << c.name;
        // Holds for the rows that switch something off too: every operation in the table marks the
        // layout as modified.
        EXPECT_TRUE(form->GraphOutput->LayoutModified) << c.name;
    }
}

TEST_F(GraphFormatTest, BackgroundPictureAndABrokenOne)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(png));
    // Both are switched on beforehand so that the test can see the picture switch them off. Fill
    // is left alone here and must be on afterwards.
    frame()->line = frame()->gradient = true;
    selectFrame(frame());
    form->SetFrameBackgroundImage(png);
    EXPECT_TRUE(frame()->picture);
    EXPECT_TRUE(frame()->fill);
    EXPECT_FALSE(frame()->line);
    EXPECT_FALSE(frame()->gradient);
    EXPECT_EQ(frame()->PicFile(), png);
    EXPECT_NE(frame()->PicMeta(), nullptr);

    // A file that only claims to be a picture: a message, the frame as it was.
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // The data starts with the PNG signature, so looking at the first bytes is not enough; the
    // failure shows only when the image is decoded.
    b.write("\x89PNG\r\n\x1a\nthis is no picture");
    // Closing writes the buffered bytes to disk before the form opens the same file.
    b.close();
    form->SetFrameBackgroundImage(broken);
    EXPECT_EQ(frame()->PicFile(), png);
    EXPECT_NE(frame()->PicMeta(), nullptr);
    EXPECT_TRUE(frame()->picture);
    // Exactly one message also proves that the valid picture before it was accepted silently.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("broken.png")));
}

TEST_F(GraphFormatTest, StylePresets)
{
    // Belongs to no block and is there to show that a preset reaches each selected frame, not just
    // the first.
    TRenderFrame other;
    selectFrame(frame());
    selectFrame(&other);
    // A colorized picture preset: the border goes although a border colour is named,
    // and that colour becomes the picture's line colour.
    const TFrameStylePreset &framed = FrameStylePresets().at(5 * 7 + 2);
    // The presets are addressed as row * 7 + column, both from 0, so this is entry 37. If it had
    // no colorized picture, the checks below would mean nothing, so the test stops here.
    ASSERT_FALSE(framed.colorizedpic.isEmpty());
    frame()->line = true;
    form->SetFrameStylePreset(framed);
    for (TRenderFrame *f : {frame(), &other}) {
        EXPECT_FALSE(f->line);
        EXPECT_EQ(f->linecolor, framed.border);
        EXPECT_TRUE(f->picture && f->colorize && f->fill);
        EXPECT_EQ(f->PicFile(), framed.colorizedpic);
        EXPECT_EQ(f->fillcolor, framed.fill);
    }
    // A gradient preset drops the picture; a shadow preset switches the shadow on.
    const TFrameStylePreset &gradient = FrameStylePresets().at(3 * 7 + 1);
    // Applied on top of the picture preset without a reset, so anything the gradient fails to
    // clear would show.
    form->SetFrameStylePreset(gradient);
    EXPECT_TRUE(frame()->gradient);
    EXPECT_FALSE(frame()->picture || frame()->colorize);
    EXPECT_TRUE(frame()->PicFile().isEmpty());
    EXPECT_EQ(frame()->gradientangle, 135);
    EXPECT_TRUE(frame()->line);
    EXPECT_EQ(frame()->linewidth, 1.0f);
    EXPECT_FALSE(frame()->shadow);
    // Entry 34 follows the gradient preset directly and must therefore also remove that gradient.
    form->SetFrameStylePreset(FrameStylePresets().at(4 * 7 + 6));
    EXPECT_TRUE(frame()->shadow);
    EXPECT_EQ(frame()->shadowxmm, 1.0f);
    EXPECT_FALSE(frame()->gradient);
    // No fill: transparent, nothing drawn inside.
    TFrameStylePreset none;
    none.fill = clNone;
    form->SetFrameStylePreset(none);
    EXPECT_FALSE(frame()->fill || frame()->gradient || frame()->picture || frame()->line || frame()->shadow);
}

TEST_F(GraphFormatTest, ParagraphValues)
{
    TRenderFrame other;
    int t, b, l, r;
    // With nothing selected each value reports its own mark for unknown: -1 for a margin,
    // pbbUnknown for the page break and -1000 for the indent.
    form->GetBorderState(t, b, l, r);
    EXPECT_EQ(QList<int>({t, b, l, r}), QList<int>({-1, -1, -1, -1}));
    EXPECT_EQ(form->GetPageBreakBefore(), pbbUnknown);
    EXPECT_EQ(form->GetIndent(), -1000);

    selectFrame(frame());
    selectFrame(&other);
    frame()->SetPadding(3, 4, 5, 6); // top, right, bottom, left
    other.SetPadding(3, 4, 7, 6);
    form->GetBorderState(t, b, l, r);
    // The order here is top, bottom, left, right, unlike SetPadding. The bottom margins 5 and 7
    // differ, which gives -1; the other three agree and are returned.
    EXPECT_EQ(QList<int>({t, b, l, r}), QList<int>({3, -1, 6, 4}));
    // -1 leaves a margin as it is in each frame, while 0 is a real value and is written. So the
    // top stays 3, the bottom becomes 9 and the right becomes 0.
    form->SetBorders(-1, 9, -1, 0);
    EXPECT_EQ(frame()->PaddingTop(), 3);
    EXPECT_EQ(frame()->PaddingBottom(), 9);
    EXPECT_EQ(other.PaddingBottom(), 9);
    EXPECT_EQ(other.PaddingRight(), 0);
    EXPECT_TRUE(form->GraphOutput->LayoutModified);

    frame()->Indent = 5;
    other.Indent = 10;
    EXPECT_EQ(form->GetIndent(), -1000);
    const qsizetype before = layouts();
    // Negative indents are valid, which is why the mark for differing values is as far away as
    // -1000 and not -1.
    form->SetIndent(-15);
    EXPECT_EQ(form->GetIndent(), -15);
    EXPECT_GT(layouts(), before);

    // Only one of the two frames is changed, so the selection is mixed and the answer is unknown
    // until both are set.
    other.pagebreakbefore = pbbAlways;
    EXPECT_EQ(form->GetPageBreakBefore(), pbbUnknown);
    form->SetPageBreakBefore(pbbAlways);
    EXPECT_EQ(form->GetPageBreakBefore(), pbbAlways);
}

TEST(ShadowDialogHelpers, FieldValues)
{
    // Point and comma both work as decimal sign, and blanks around the number are ignored. Empty
    // or unreadable text gives 0, and so does 1e999, which is too large for a double.
    const struct {
        const char *text;
        double value;
    } cases[] = {{"1.5", 1.5}, {"1,5", 1.5}, {" -2 ", -2}, {"", 0}, {"abc", 0}, {"1e999", 0}};
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(ShadowFieldValue(QLatin1String(c.text)), c.value) << c.text;
}

TEST_F(GraphFormatTest, ShadowDialogOnBoxesWithoutShadow)
{
    TRenderFrame other;
    selectFrame(frame());
    selectFrame(&other);
    // The checks sit inside the callback. Without this flag the test would pass if the callback
    // were never called.
    bool shown = false;
    // Takes the place of running the dialog and receives it already filled from the selection, so
    // the test can operate its fields while FrameShadowDetailExecute is still active.
    form->RunShadowDialog = [&](TGraphShadowForm &d) {
        shown = true;
        // Defaults for boxes without shadow.
        EXPECT_EQ(d.ShadowXmm->text(), QStringLiteral("1"));
        EXPECT_EQ(d.ShadowYmm->text(), QStringLiteral("1"));
        EXPECT_EQ(d.ShadowGaussMM->text(), QStringLiteral("0.5"));
        EXPECT_EQ(d.Opacity->value(), 50);
        // The defaults stand only in the fields so far; opening the dialog must not switch a
        // shadow on.
        EXPECT_FALSE(frame()->shadow);
        // Typing an offset switches the shadows on with the slider's opacity.
        d.ShadowXmm->clear();
        // Sends single key presses, so the dialog reacts after each character as it would to a
        // user. The comma checks the decimal sign on the way from the field to the frame.
        QTest::keyClicks(d.ShadowXmm, QStringLiteral("2,5"));
        for (TRenderFrame *f : {frame(), &other}) {
            EXPECT_TRUE(f->shadow);
            EXPECT_EQ(f->shadowxmm, 2.5f);
            EXPECT_EQ(f->shadowalpha, 0.5f);
        }
        // Blur is kept between 0 and 5 mm.
        const struct {
            const char *text;
            float blur;
        } blurs[] = {{"7", 5}, {"-1", 0}, {"x", 0}, {"1.5", 1.5f}};
        // Values outside the range are moved to the nearest limit, 7 to 5 and -1 to 0, and
        // unreadable text counts as 0. Only the state after the last key is checked.
        for (const auto &c : blurs) {
            d.ShadowGaussMM->clear();
            QTest::keyClicks(d.ShadowGaussMM, QLatin1String(c.text));
            EXPECT_EQ(frame()->shadowgaussmm, c.blur) << c.text;
        }
        // The slider works in percent and the frame stores a fraction: 80 becomes 0.8, which has
        // no exact float value, hence the tolerant comparison.
        d.Opacity->setValue(80);
        EXPECT_FLOAT_EQ(other.shadowalpha, 0.8f);
        d.ShadowColor->ChooseColor(kRed);
        EXPECT_EQ(frame()->shadowcolor, kRed);
    };
    form->FrameShadowDetailExecute();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(form->GraphOutput->LayoutModified);
}

TEST_F(GraphFormatTest, ShadowDialogShowsTheSelection)
{
    TRenderFrame other, plain;
    // Two frames with shadow but different colours. The numbers shown below are those of frame(),
    // which comes before the other in the selection, while the colour must agree in both to be
    // shown.
    frame()->shadow = other.shadow = true;
    frame()->shadowxmm = -2;
    frame()->shadowymm = 3;
    frame()->shadowgaussmm = 0;
    frame()->shadowalpha = 0.25f;
    frame()->shadowcolor = kRed;
    other.shadowcolor = kGreen;
    selectFrame(&plain); // without shadow: not counted
    selectFrame(frame());
    selectFrame(&other);
    form->RunShadowDialog = [&](TGraphShadowForm &d) {
        EXPECT_EQ(d.ShadowXmm->text(), QString()); // negative: empty
        EXPECT_EQ(d.ShadowYmm->text(), QStringLiteral("3"));
        EXPECT_EQ(d.ShadowGaussMM->text(), QStringLiteral("0"));
        EXPECT_EQ(d.Opacity->value(), 25);
        EXPECT_EQ(d.ShadowColor->Color(), clNone); // the colours differ
        EXPECT_TRUE(d.graphform == form.get());
        EXPECT_FALSE(d.conditional);
    };
    form->FrameShadowDetailExecute();
    // Opening the dialog changes nothing.
    EXPECT_FALSE(plain.shadow);
    // The field for this offset was empty, and empty text reads as 0. Had the dialog written its
    // fields back on opening or closing, the offset would now be 0.
    EXPECT_EQ(frame()->shadowxmm, -2.0f);
}

TEST_F(GraphFormatTest, ParagraphDialog)
{
    TRenderFrame other;
    selectFrame(frame());
    selectFrame(&other);
    frame()->SetPadding(3, 4, 5, 6);
    other.SetPadding(8, 4, 5, 6); // the top margins differ
    selectFont(1);
    selectFont(3); // a picture with its own frame: a mixed selection
    item(3)->frame->selected = true;
    {
        // Created but never shown. It reads the selection when constructed, and the inner block
        // ends its life before the frames are checked.
        TFormatParagraphForm d(form.get());
        EXPECT_EQ(d.TopBorder->text(), QString());
        EXPECT_EQ(d.BottomBorder->text(), QStringLiteral("5"));
        EXPECT_EQ(d.LeftBorder->text(), QStringLiteral("6"));
        // The dialog itself is not on screen, so isVisible would be false for each child.
        // isVisibleTo tells whether the button would show together with the dialog.
        EXPECT_FALSE(d.AlignFloatLeft->isVisibleTo(&d));
        EXPECT_EQ(d.IndentButton->text(), GetText(1957));
        EXPECT_FALSE(d.Indent->isVisibleTo(&d));
        // The kind sets the sign of the indent: first line is stored as -15 and hanging as 15,
        // starting from an amount of 15 when there was none.
        d.SetIndentKind(2); // first line: 15 mm
        EXPECT_EQ(d.indentvalue, -15);
        EXPECT_EQ(d.IndentButton->text(), GetText(1959));
        d.SetIndentKind(1); // hanging keeps the amount
        EXPECT_EQ(d.indentvalue, 15);
        EXPECT_TRUE(d.Indent->isVisibleTo(&d));
        d.TopBorder->setText(QStringLiteral("35"));
        d.Changed();
        // The 35 typed above enters the sum as 20, so the height is 62 and not 77.
        EXPECT_EQ(d.PreviewHeight, 5 + 37 + 20); // a top margin above 20 counts as 20
        // Emptied again before OK, so that the differing top margins 3 and 8 both survive.
        d.TopBorder->clear();
        d.PageBreakBefore->setChecked(true);
        d.OKbutton->click();
    }
    EXPECT_EQ(frame()->PaddingTop(), 3); // left empty: both keep theirs
    EXPECT_EQ(other.PaddingTop(), 8);
    EXPECT_EQ(other.PaddingBottom(), 5);
    EXPECT_EQ(frame()->pagebreakbefore, pbbAlways);
    EXPECT_EQ(other.Indent, 15);
    EXPECT_TRUE(form->GraphOutput->LayoutModified);

    // Only items with own frames: the float buttons show and float them.
    form->sel_fonts.clear();
    form->sel_fontc.clear();
    selectFont(3);
    {
        TFormatParagraphForm d(form.get());
        EXPECT_TRUE(d.AlignFloatRight->isVisibleTo(&d));
        EXPECT_TRUE(d.PageBreakBefore->isChecked());
        EXPECT_EQ(d.indentvalue, 15);
        d.AlignFloatRight->click();
        d.OKbutton->click();
    }
    EXPECT_EQ(item(3)->alignment, raFloatRight);
}

// The real chart: a change to the template shows in the output written afterwards.
TEST_F(GraphFormatTest, ChartOutputFollowsTheFormat)
{
    auto *f = new TIndividual;
    f->SetName(QStringLiteral("Fritz /Xander/"));
    auto chart = std::make_unique<TAncDescTree>(f, atDescendants);
    chart->graphtype = gtDescendants;
    ASSERT_TRUE(chart->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
    chart->rendersettings->AutoOrientation = false;
    // Replaces the fixture's form, which destroys the old one and leaves block pointing at
    // nothing. item(), frame(), selectFont and selectFrame must not be used from here on, so the
    // test fills the selection lists itself.
    form = std::make_unique<TGraphForm>();
    form->SetGraphOutput(std::move(chart));
    form->resize(800, 600);
    form->show();
    form->RunBuilder(true);
    TRenderContents *indi = form->GraphOutput->rendersettings->IndiContents.get();
    ASSERT_GT(indi->Count(), 0);
    indi->basicframe->selected = true;
    form->sel_frames << indi->basicframe.get();
    form->sel_framec << indi;
    // Selects the basic font of each item in the person block, so the new font name applies to
    // whatever text the chart prints from it.
    for (int i = 0; i < indi->Count(); ++i) {
        form->sel_fonts << indi->GetItem(i)->basicfont.get();
        form->sel_fontc << indi->GetItem(i);
    }
    QTemporaryDir dir;
    // Writes the chart and reads the file back as text. It uses EXPECT because ASSERT returns
    // without a value, which a function returning a string does not allow.
    auto svg = [&](const QString &name) {
        const QString file = dir.filePath(name);
        EXPECT_TRUE(form->SaveAsSVG(file));
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QString::fromUtf8(in.readAll());
    };
    const QString plain = svg(QStringLiteral("before.svg"));
    // Makes sure the font name is not there from the start; otherwise finding it later would prove
    // nothing.
    EXPECT_FALSE(plain.contains(QStringLiteral("Courier New")));
    form->SetFontName(QStringLiteral("Courier New"));
    form->SetFrameFillColor(0x336699); // #996633
    // In tenths of a millimetre again: 1.5 pt * 25.4 / 72 = 0.529 mm.
    form->SetFrameBorderWidth(5.2916665);
    form->SetFrameBorderColor(kRed);
    const QString formatted = svg(QStringLiteral("after.svg"));
    EXPECT_TRUE(formatted.contains(QStringLiteral("Courier New")));
    EXPECT_TRUE(formatted.contains(QStringLiteral("996633"), Qt::CaseInsensitive));
    EXPECT_TRUE(formatted.contains(QStringLiteral("FF0000"), Qt::CaseInsensitive));
}

} // namespace
