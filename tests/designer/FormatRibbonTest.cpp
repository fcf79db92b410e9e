// The Format page of the ribbon on the program started as main() starts it: font and
// box commands, the gradient and shadow galleries, border widths, the box gallery and
// the colour and gradient dialogs answered by hooks.
#include "controls/QuorColorSwatch.h"
#include "controls/QuorRibbonGallery.h"
#include "designer/ColorPicker.h"
#include "designer/FormatGradient.h"
#include "designer/FormatParagraph.h"
#include "designer/Graph.h"
#include "designer/GraphTestOutput.h"
#include "output/AncDescTree.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclasses.h"
#include "model/GEDCOMclassesTree.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace
{

// TColor keeps red in the low byte and blue in the high one, so 0xBD814F is the web colour #4F81BD
// and 0x0000FF is pure red.
constexpr TColor kRibbonWhite = 0xFFFFFF, kRibbonBlack = 0, kRibbonBlue = 0xBD814F, kRibbonRed = 0x0000FF, kGreen = 0x00FF00;

// The output window with a stand-in for the selection summary: the values of the
// first selected frame and font.
class SummaryGraphForm : public TGraphForm
{
public:
    // Starts from the base class's state and overwrites it with the fields of the first selected
    // frame and font. Further selected entries are not looked at, so what the ribbon shows follows
    // directly from the values a test writes into frame and font.
    TOutputMenuState MenuState() const override
    {
        TOutputMenuState s = TGraphForm::MenuState();
        s.contents = QStringList{QStringLiteral("indi")};
        if (!sel_frames.isEmpty()) {
            s.selected = QStringList{QStringLiteral("indi")};
            const TRenderFrame &f = *sel_frames.first();
            // Transparent is tested first: a frame with fill off counts as transparent even if its
            // gradient flag is still on.
            s.fillMode = !f.fill ? TOutputMenuState::csmTransparent
                         : f.gradient ? TOutputMenuState::csmGradient
                                      : TOutputMenuState::csmSolid;
            // Parts that are switched off report clNone, or width 0 for the border, rather than
            // the colour still stored in the frame. The shadow's offsets, blur and opacity below
            // are passed on even without a shadow.
            s.fillColor = f.fill ? f.fillcolor : clNone;
            s.gradientColor = f.gradient ? f.gradientcolor : clNone;
            s.gradientAngle = angle.value_or(f.gradientangle);
            s.borderColor = f.line ? f.linecolor : clNone;
            s.lineWidth = f.line ? f.linewidth : 0;
            s.shadowColor = f.shadow ? f.shadowcolor : clNone;
            s.shadowX = f.shadowxmm;
            s.shadowY = f.shadowymm;
            s.shadowGauss = f.shadowgaussmm;
            s.shadowAlpha = f.shadowalpha;
        }
        if (!sel_fonts.isEmpty()) {
            const TRenderFont &f = *sel_fonts.first();
            s.bold = {true, f.Has(fsBold)};
            s.italic = {true, f.Has(fsItalic)};
            s.underline = {true, f.Has(fsUnderline)};
            s.subscript = {true, f.script == subscript};
            s.superscript = {true, f.script == superscript};
            s.uppercase = {true, f.caseconversion == ccUpperCase};
            s.caseNormal = {true, f.caseconversion == ccNormal};
            // Alignment is not read from the selection; all three entries get the same fixed
            // value.
            s.alignLeft = s.alignCenter = s.alignRight = {true, false};
            s.fontColor = f.color;
            s.fontName = f.name;
            s.fontSize = f.size;
        }
        s.hasKekule = kekule;
        return s;
    }
    // When set, replaces the first frame's angle in the summary only. It lets a test report a
    // fraction such as 44.6 while the frame itself stays as it is.
    std::optional<double> angle;
    // Reported as hasKekule; the lineage formats stay disabled until a test sets it and refreshes
    // the menus.
    bool kekule = false;
};

// Gives each test a running main window with one small list as output, whose basic box frame and
// first text font are selected. Tests change frame and font directly or through the ribbon and
// then compare their fields. Both pointers lead into the render settings of graph's output, so
// they must not be used once that window has been closed.
class FormatRibbonTest : public zolt::test::SettingsFixture
{
protected:
    // The program start comes before the main window, and the window must have finished its first
    // run before a tree and an output are put in. A failed ASSERT here leaves SetUp early;
    // GoogleTest then skips the test body but still calls TearDown.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->resize(1400, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        SetCurrentTree(new TFamTree);
        // Created with plain new and handed to the main window below; the fixture never deletes
        // it.
        graph = new SummaryGraphForm;
        graph->SetGraphOutput(std::make_unique<TTestList>(QStringList{QStringLiteral("A")}));
        form->AddGraphWindow(graph);
        graph->RunBuilder(false);
        TRenderContents *indi = graph->GraphOutput->rendersettings->IndiContents.get();
        ASSERT_GT(indi->Count(), 0);
        frame = indi->basicframe.get();
        // A known start: solid white, with no gradient, shadow or picture. The border is not set
        // here, so a test that depends on it must set frame->line itself.
        frame->fill = true;
        frame->fillcolor = kRibbonWhite;
        frame->gradient = frame->shadow = frame->picture = false;
        // The selection is built by hand. sel_frames and sel_framec are parallel lists, as are
        // sel_fonts and sel_fontc, so every append to one needs its partner in the other.
        frame->selected = true;
        graph->sel_frames << frame;
        graph->sel_framec << indi;
        font = indi->GetItem(0)->basicfont.get();
        font->selected = true;
        graph->sel_fonts << font;
        graph->sel_fontc << indi->GetItem(0);
        // The fields above were written behind the ribbon's back. Without this refresh the actions
        // would still have the state from before the selection, and trigger() insists on enabled
        // ones.
        form->EnableMenus(false);
        ColorDialogHook() = nullptr;
    }
    // Hooks go first because they may hold references to locals of a finished test body. The
    // window goes before the tree, since a chart in it can show people whose family was created on
    // that tree. If SetUp stopped early, resetting an empty form and deleting a null tree do
    // nothing.
    void TearDown() override
    {
        ColorDialogHook() = nullptr;
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }
    // Runs a ribbon command by its action name. QAction ignores trigger() while disabled, so that
    // is checked first; otherwise the failure would only surface later as a wrong value. An ASSERT
    // in here returns from this helper alone, and the calling test goes on.
    void trigger(const char *name)
    {
        QAction *a = form->Action(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }

    std::unique_ptr<TMainForm> form;
    SummaryGraphForm *graph = nullptr;
    TRenderFrame *frame = nullptr;
    TRenderFont *font = nullptr;
    QStringList messages;
};

TEST_F(FormatRibbonTest, CommandsAreOffTheNotYetList)
{
    for (const char *n : {"FormatFontBold", "FormatFontItalic", "FormatFontUnderline", "FormatFontSubscript",
                          "FormatFontSuperscript", "FormatFontCase", "FormatFontColor", "FormatFontColorX",
                          "FormatParagraphAlignLeft", "FormatParagraphAlignCenter", "FormatParagraphAlignRight",
                          "BoxDesign", "BoxTransparent", "BoxFillColor", "BoxBackgroundImage", "BoxBorder",
                          "BoxBorderColor", "BoxBorderNone", "BoxShadow", "BoxShadowOff", "BoxShadowColor",
                          "BoxShadowDetail", "FormatBoxGradientOff", "FormatBoxGradientDetails", "BoxBorder6pt",
                          "FormatBoxLightGradient1", "FormatBoxSoftShadow5", "FormatParagraph", "FormatConditional",
                          "FormatConditionalBySexTextColor", "FormatConditionalByLineage8", "FormatFontConditional",
                          "FormatFrameConditional"})
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(n))) << n;
    // The middle cells of these two galleries are placeholders: they exist as actions but cannot
    // be chosen. The soft shadow gallery differs, its cell 5 being a real command in the list
    // above.
    EXPECT_FALSE(form->Action(QStringLiteral("FormatBoxLightGradient5dummy"))->isEnabled());
    EXPECT_FALSE(form->Action(QStringLiteral("FormatBoxHardShadow5dummy"))->isEnabled());
}

// Gradient galleries: the fill the boxes start with, the cell, the result.
TEST_F(FormatRibbonTest, GradientGalleries)
{
    // The digit in a cell's name is a key of the numeric keypad and gives the direction, with 0
    // degrees up and positive angles clockwise: 8 is 0, 9 is 45, 6 is 90, 2 is 180, 4 is -90. The
    // fill is replaced by blue where the box is transparent or already has the gradient's own
    // colour, such as light on white or dark on black; red stays red in either gallery.
    const struct {
        const char *name;
        bool filled;
        TColor fill;
        const char *cell;
        TColor fillAfter, gradientColor;
        int angle;
    } cases[] = {
        {"light on white", true, kRibbonWhite, "FormatBoxLightGradient7", kRibbonBlue, kRibbonWhite, -45},
        {"light on transparent", false, kRibbonWhite, "FormatBoxLightGradient3", kRibbonBlue, kRibbonWhite, 135},
        {"dark on transparent", false, kRibbonWhite, "FormatBoxDarkGradient8", kRibbonBlue, kRibbonBlack, 0},
        {"dark on white", true, kRibbonWhite, "FormatBoxDarkGradient2", kRibbonWhite, kRibbonBlack, 180},
        {"dark on black", true, kRibbonBlack, "FormatBoxDarkGradient4", kRibbonBlue, kRibbonBlack, -90},
        {"D8 on red", true, kRibbonRed, "FormatBoxDarkGradient8", kRibbonRed, kRibbonBlack, 0},
        {"L2 on red", true, kRibbonRed, "FormatBoxLightGradient2", kRibbonRed, kRibbonWhite, 180},
        {"L6 on red", true, kRibbonRed, "FormatBoxLightGradient6", kRibbonRed, kRibbonWhite, 90},
        {"D1 on red", true, kRibbonRed, "FormatBoxDarkGradient1", kRibbonRed, kRibbonBlack, -135},
        {"D9 on red", true, kRibbonRed, "FormatBoxDarkGradient9", kRibbonRed, kRibbonBlack, 45},
    };
    for (const auto &c : cases) {
        // The previous case leaves its fill and gradient behind, so each one sets its starting
        // point anew and refreshes the menus before the command runs.
        frame->fill = c.filled;
        frame->fillcolor = c.fill;
        frame->gradient = false;
        form->EnableMenus(false);
        trigger(c.cell);
        EXPECT_TRUE(frame->fill) << c.name;
        EXPECT_EQ(frame->fillcolor, c.fillAfter) << c.name;
        EXPECT_TRUE(frame->gradient) << c.name;
        EXPECT_EQ(frame->gradientcolor, c.gradientColor) << c.name;
        EXPECT_EQ(frame->gradientangle, c.angle) << c.name;
    }
    // The galleries show the selection's gradient: white at 180 is light cell 7 (key 2).
    EXPECT_EQ(form->LightGradientGallery->ItemIndex(), -1);
    // Items count from the top left, keys as on a keypad: key 8 is item 1, key 9 item 2, key 2
    // item 7. The last case was dark cell 9, black at 45 degrees, so only the dark gallery has a
    // match and the light one shows -1.
    EXPECT_EQ(form->DarkGradientGallery->ItemIndex(), 2); // key 9
    trigger("FormatBoxLightGradient2");
    EXPECT_EQ(form->LightGradientGallery->ItemIndex(), 7);
    EXPECT_EQ(form->DarkGradientGallery->ItemIndex(), -1);

    // A centre cell refills white boxes but adds no gradient; "off" ends it.
    QAction centre(QStringLiteral("L5"));
    // The loop and the last command left the box red, which a gallery would keep; white is needed
    // to see the refill.
    frame->fillcolor = kRibbonWhite;
    frame->gradient = false;
    // The handler is called directly with an action of our own, whose text names the cell, because
    // the ribbon's centre action is disabled and trigger() would refuse it.
    form->FormatBoxLightGradientExecute(&centre);
    EXPECT_EQ(frame->fillcolor, kRibbonBlue);
    EXPECT_FALSE(frame->gradient);
    frame->gradient = true;
    trigger("FormatBoxGradientOff");
    EXPECT_FALSE(frame->gradient);
    EXPECT_TRUE(frame->fill);
}

TEST_F(FormatRibbonTest, ShadowGalleries)
{
    // Offsets are 2 mm towards the key's side, with x growing to the right and y downwards: key 1,
    // bottom left, is (-2, 2). Hard and soft differ only in the blur, 0 against 0.5. Soft cell 5
    // has no offset and is visible through its blur alone.
    const struct {
        const char *cell;
        float x, y, gauss;
    } cases[] = {{"FormatBoxHardShadow1", -2, 2, 0},  {"FormatBoxHardShadow9", 2, -2, 0},
                 {"FormatBoxSoftShadow5", 0, 0, 0.5f}, {"FormatBoxSoftShadow4", -2, 0, 0.5f},
                 {"FormatBoxHardShadow8", 0, -2, 0},  {"FormatBoxSoftShadow3", 2, 2, 0.5f}};
    // Nothing is reset between the cases, so each cell has to write all the shadow fields. Hard
    // cell 8 after soft cell 4 shows that the blur returns to 0.
    for (const auto &c : cases) {
        trigger(c.cell);
        EXPECT_TRUE(frame->shadow) << c.cell;
        EXPECT_EQ(frame->shadowcolor, kRibbonBlack) << c.cell;
        // Exact comparison works here because 0, 2 and 0.5 have exact binary representations.
        EXPECT_EQ(frame->shadowxmm, c.x) << c.cell;
        EXPECT_EQ(frame->shadowymm, c.y) << c.cell;
        EXPECT_EQ(frame->shadowgaussmm, c.gauss) << c.cell;
        EXPECT_EQ(frame->shadowalpha, 0.5f) << c.cell;
    }
    // The soft gallery shows (2, 2) as its last cell; the hard one nothing.
    EXPECT_EQ(form->SoftShadowGallery->ItemIndex(), 8);
    EXPECT_EQ(form->HardShadowGallery->ItemIndex(), -1);
    // A hard centre changes nothing.
    QAction centre(QStringLiteral("H5"));
    form->FormatBoxShadowExecute(&centre);
    // Still the offset from soft cell 3, the last case of the loop.
    EXPECT_EQ(frame->shadowxmm, 2.0f);
    EXPECT_TRUE(form->Action(QStringLiteral("BoxShadowOff"))->isEnabled());
    trigger("BoxShadowOff");
    EXPECT_FALSE(frame->shadow);
    // The off entry doubles as a state display: it is ticked while the selection has no shadow.
    EXPECT_TRUE(form->Action(QStringLiteral("BoxShadowOff"))->isChecked());
}

TEST_F(FormatRibbonTest, BorderWidthsAndColours)
{
    // The width is stored as points times 254/72, tenths of a millimetre: 4.5 points give 15.875
    // and 1 point gives 3.5277777. The latter is not exact in binary, hence the float comparisons.
    trigger("BoxBorder4p1f2pt");
    EXPECT_TRUE(frame->line);
    EXPECT_FLOAT_EQ(frame->linewidth, 15.875f);
    // Every entry up to the width shows a tick.
    const char *const widths[] = {"BoxBorder1f4pt", "BoxBorder1f2pt",   "BoxBorder3f4pt",
                                  "BoxBorder1pt",   "BoxBorder1p1f2pt", "BoxBorder2p1f4pt",
                                  "BoxBorder3pt",   "BoxBorder4p1f2pt", "BoxBorder6pt"};
    // The array runs from thin to thick. 4.5 points is index 7, so indexes 0 to 7 are ticked and
    // only the 6 point entry is not.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(form->Action(QLatin1String(widths[i]))->isChecked(), i < 8) << widths[i];
    trigger("BoxBorder1pt");
    EXPECT_FLOAT_EQ(frame->linewidth, 3.5277777f);
    // Going back to a thinner line must also take ticks away; the command refreshes them without a
    // call to EnableMenus.
    EXPECT_FALSE(form->Action(QStringLiteral("BoxBorder1p1f2pt"))->isChecked());

    // Emits the signal of one swatch control as a click on a colour would. The other border swatch
    // control is checked afterwards, because both have to show the new colour.
    emit form->BoxBorderSwatches2->SelectColor(form->BoxBorderSwatches2, kGreen);
    EXPECT_EQ(frame->linecolor, kGreen);
    EXPECT_EQ(form->BoxBorderSwatches1->Color(), kGreen);
    trigger("BoxBorderNone");
    EXPECT_FALSE(frame->line);
    EXPECT_TRUE(form->Action(QStringLiteral("BoxBorderNone"))->isChecked());
}

TEST_F(FormatRibbonTest, ColourDialogCommands)
{
    QList<TColor> opened;
    std::optional<TColor> answer = kRibbonRed;
    // Notes the colour each dialog opens on and returns the current answer. Both are captured by
    // reference, so the test can change the answer between commands.
    ColorDialogHook() = [&](TColor initial) {
        opened << initial;
        return answer;
    };
    font->color = kGreen;
    trigger("FormatFontColorX");
    EXPECT_EQ(font->color, kRibbonRed);
    trigger("BoxFillColor");
    EXPECT_EQ(frame->fillcolor, kRibbonRed);
    frame->line = true;
    frame->linecolor = kRibbonBlue;
    form->EnableMenus(false);
    answer = kGreen;
    trigger("BoxBorderColor");
    EXPECT_EQ(frame->linecolor, kGreen);
    // The shadow colour starts on the colour the dialog showed last.
    answer = 0x123456;
    trigger("BoxShadowColor");
    EXPECT_TRUE(frame->shadow);
    EXPECT_EQ(frame->shadowcolor, 0x123456u);
    // The openings in order: the font's green, the box's white, the border's blue, then for the
    // shadow the green that was just chosen for the border. The frame had no shadow yet that could
    // supply a colour.
    EXPECT_EQ(opened, QList<TColor>({kGreen, kRibbonWhite, kRibbonBlue, kGreen}));
    // Cancel changes nothing.
    answer.reset();
    // With an empty answer each command still asks but must leave its target alone, so the four
    // values from above are compared again.
    for (const char *n : {"FormatFontColorX", "BoxFillColor", "BoxBorderColor", "BoxShadowColor"}) trigger(n);
    EXPECT_EQ(font->color, kRibbonRed);
    EXPECT_EQ(frame->fillcolor, kRibbonRed);
    EXPECT_EQ(frame->linecolor, kGreen);
    EXPECT_EQ(frame->shadowcolor, 0x123456u);
}

TEST_F(FormatRibbonTest, SwatchesAndTransparent)
{
    emit form->FontColorSwatches2->SelectColor(form->FontColorSwatches2, kGreen);
    EXPECT_EQ(font->color, kGreen);
    EXPECT_EQ(form->FontColorSwatches->Color(), kGreen);
    // Choosing a fill colour also has to leave the box filled, which the transparent command then
    // undoes.
    emit form->BoxColorSwatches1->SelectColor(form->BoxColorSwatches1, kRibbonRed);
    EXPECT_EQ(frame->fillcolor, kRibbonRed);
    EXPECT_TRUE(frame->fill);
    trigger("BoxTransparent");
    EXPECT_FALSE(frame->fill);
    // A shadow colour switches the shadow on by itself, even though the box has just been made
    // transparent.
    emit form->BoxShadowSwatches1->SelectColor(form->BoxShadowSwatches1, kGreen);
    EXPECT_TRUE(frame->shadow);
    EXPECT_EQ(frame->shadowcolor, kGreen);
}

TEST_F(FormatRibbonTest, FontCommands)
{
    // The font's initial style comes from the output, so bold is cleared and the menus refreshed
    // to give the toggle below a known start.
    font->Set(fsBold, false);
    form->EnableMenus(false);
    QAction *bold = form->Action(QStringLiteral("FormatFontBold"));
    EXPECT_FALSE(bold->isChecked());
    trigger("FormatFontBold");
    EXPECT_TRUE(font->Has(fsBold));
    EXPECT_TRUE(bold->isChecked());
    // The same command switches bold off again, so its effect depends on the current state of the
    // selection.
    trigger("FormatFontBold");
    EXPECT_FALSE(font->Has(fsBold));
    trigger("FormatFontUppercase");
    EXPECT_EQ(font->caseconversion, ccUpperCase);
    trigger("FormatFontCaseNormal");
    EXPECT_EQ(font->caseconversion, ccNormal);
    // Sub- and superscript leave the ticks to the next refresh.
    trigger("FormatFontSuperscript");
    EXPECT_EQ(font->script, superscript);

    form->FormatFontFaceChange(QStringLiteral("Courier New"));
    EXPECT_EQ(font->name, QStringLiteral("Courier New"));
    EXPECT_EQ(form->FormatFontFace->currentText(), QStringLiteral("Courier New"));
    // An empty font name is ignored, so clearing the box does not wipe the font's name.
    form->FormatFontFaceChange(QString());
    EXPECT_EQ(font->name, QStringLiteral("Courier New"));
    form->FormatFontSizeChange(QStringLiteral("14"));
    EXPECT_EQ(font->size, 14);
    EXPECT_EQ(form->FormatFontSize->currentText(), QStringLiteral("14"));
    // Empty, non-numeric, zero and negative sizes all leave the 14 in place. The conditional font
    // dialog behaves differently: its test expects 9 for such input.
    for (const char *bad : {"", "x", "0", "-3"}) form->FormatFontSizeChange(QLatin1String(bad));
    EXPECT_EQ(font->size, 14);
    form->FormatFontSizeChange(QStringLiteral("99999"));
    // Oversized input is limited, not refused: 99999 may end at 1638 at most.
    EXPECT_LE(font->size, 1638);
}

TEST_F(FormatRibbonTest, BoxGalleryPresets)
{
    // SetUp leaves the border as the output made it; it must be off here to show that item 0 and
    // an invalid index add none.
    frame->line = false;
    form->EnableMenus(false);
    // Item 0 changes nothing.
    form->RibbonBoxGalleryChange(0);
    EXPECT_EQ(frame->fillcolor, kRibbonWhite);
    EXPECT_FALSE(frame->line);
    // An index beyond the last preset is ignored.
    form->RibbonBoxGalleryChange(99);
    EXPECT_EQ(frame->fillcolor, kRibbonWhite);
    // Row 1, column 2: white with a red border of width 2; the gallery then shows it.
    form->RibbonBoxGalleryChange(7 + 2);
    EXPECT_EQ(frame->fillcolor, kRibbonWhite);
    EXPECT_TRUE(frame->line);
    // Gallery items and presets share one index, counted row by row with seven to a row: row 1,
    // column 2 is 7 + 2 = 9. The expected colour comes from the preset table, whereas fill and
    // width are fixed here and need changing along with the preset.
    EXPECT_EQ(frame->linecolor, FrameStylePresets().at(9).border);
    EXPECT_EQ(frame->linewidth, 2.0f);
    EXPECT_EQ(form->BoxGallery->ItemIndex(), 9);
}

TEST_F(FormatRibbonTest, GradientDetailsDialog)
{
    // Boxes without fill: the dialog shows blue and white; the angle at the nearest degree.
    frame->fill = false;
    // The dialog's angle box holds whole degrees, so 44.6 has to appear as 45.
    graph->angle = 44.6;
    bool ok = false;
    int calls = 0;
    // The hook makes the same edits in both runs and only its return value differs, so that value
    // alone decides whether they reach the frame. Its checks on the initial values also run twice,
    // proving that the cancelled run left nothing behind.
    form->RunGradientDialog = [&](TFormatGradientForm &d) {
        ++calls;
        EXPECT_EQ(d.FillColor->Color(), kRibbonBlue);
        EXPECT_EQ(d.GradientColor->Color(), kRibbonWhite);
        EXPECT_EQ(d.Angle->value(), 45);
        d.FillColor->ChooseColor(kRibbonRed);
        d.Angle->setValue(-90);
        return ok;
    };
    trigger("FormatBoxGradientDetails");
    EXPECT_FALSE(frame->fill); // cancelled
    ok = true;
    trigger("FormatBoxGradientDetails");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(frame->fill);
    EXPECT_EQ(frame->fillcolor, kRibbonRed);
    EXPECT_TRUE(frame->gradient);
    // The gradient colour was not touched in the dialog, so the default it opened with is what
    // gets applied.
    EXPECT_EQ(frame->gradientcolor, kRibbonWhite);
    EXPECT_EQ(frame->gradientangle, -90);
}

TEST_F(FormatRibbonTest, BackgroundPictureThroughTheHook)
{
    // The process number keeps test processes running side by side from writing to the same file
    // in the shared temporary folder.
    const QString png = QDir(QDir::tempPath()).filePath(QStringLiteral("zolt-format-bg-%1.png").arg(getpid()));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    ASSERT_TRUE(img.save(png));
    QString answer;
    // Replaces the file dialog. The answer is captured by reference: empty at first, which counts
    // as cancelled, then the path of the picture.
    form->AskPictureFile = [&] { return answer; };
    trigger("BoxBackgroundImage"); // cancelled
    EXPECT_FALSE(frame->picture);
    answer = png;
    trigger("BoxBackgroundImage");
    EXPECT_TRUE(frame->picture);
    EXPECT_EQ(frame->PicFile(), png);
    QFile::remove(png);
}

TEST_F(FormatRibbonTest, ParagraphDialogFromTheRibbon)
{
    bool shown = false;
    // The hook stands in for the user: it fills in one field and presses OK. The value has to
    // arrive as the left padding of the selected frame.
    form->RunParagraphDialog = [&](TFormatParagraphForm &d) {
        shown = true;
        EXPECT_EQ(d.graphform, graph);
        d.LeftBorder->setText(QStringLiteral("7"));
        d.OKbutton->click();
        return true;
    };
    trigger("FormatParagraph");
    EXPECT_TRUE(shown);
    EXPECT_EQ(frame->PaddingLeft(), 7);
}

TEST_F(FormatRibbonTest, QuickConditionalFrames)
{
    TRenderContents *indi = graph->sel_framec.first();
    // Both helpers look the branch up anew on each call. The quick formats replace the branches,
    // so a pointer kept from before a command could no longer be used.
    auto condition = [&](int i) { return indi->conditionalframes->GetItem(i)->condition; };
    auto branch = [&](int i) { return indi->conditionalframes->GetItem(i)->renderframe.get(); };
    // Twice: the branches are replaced, not piled up, and leave the selection with them.
    for (int run = 0; run < 2; ++run) {
        trigger("FormatConditionalBySexFillColor");
        ASSERT_NE(indi->conditionalframes, nullptr);
        ASSERT_EQ(indi->conditionalframes->Count(), 2);
        EXPECT_EQ(condition(0), QStringLiteral("SEX=\"M\""));
        EXPECT_EQ(condition(1), QStringLiteral("SEX=\"F\""));
        // The basic frame serves whoever matches no branch, here people with neither sex recorded,
        // and gets a neutral grey.
        EXPECT_EQ(frame->fillcolor, 0xE0E0E0u);
        EXPECT_EQ(branch(0)->fillcolor, 0xF1E5DBu); // #DBE5F1
        EXPECT_EQ(branch(1)->fillcolor, 0xDBDCF2u); // #F2DCDB
        // The selection becomes the basic frame followed by the new branches in order. If the
        // second run left the old branches selected, there would be five entries instead of three.
        EXPECT_EQ(graph->sel_frames, QList<TRenderFrame *>({frame, branch(0), branch(1)}));
        EXPECT_EQ(graph->sel_framec.size(), 3);
    }
    // Later commands format the branches too.
    trigger("BoxBorder1pt");
    // Works because the branches were added to the selection; a command on the basic frame alone
    // would leave this one without a border.
    EXPECT_TRUE(branch(1)->line);

    trigger("FormatConditionalBySexBorderStyle");
    EXPECT_TRUE(frame->line);
    EXPECT_EQ(frame->linewidth, 0.5f);
    // The grey of the previous format is gone: a border format puts the basic fill back to white.
    EXPECT_EQ(frame->fillcolor, kRibbonWhite);
    EXPECT_TRUE(branch(0)->line);
    EXPECT_FALSE(branch(1)->line);
    // Women get a colourised picture frame in place of the plain line that men have.
    EXPECT_TRUE(branch(1)->picture && branch(1)->colorize);
    EXPECT_EQ(branch(1)->PicFile(), QStringLiteral("*CFRAME03"));
    EXPECT_EQ(graph->sel_frames.size(), 3);

    trigger("FormatConditionalByLivingBorderStyle");
    ASSERT_EQ(indi->conditionalframes->Count(), 1);
    // There is a single branch, for people with a death entry. The living fall through to the
    // basic frame, which therefore loses its border.
    EXPECT_EQ(condition(0), QStringLiteral("DECEASED<>\"\""));
    EXPECT_FALSE(frame->line);
    EXPECT_TRUE(branch(0)->line);
    EXPECT_EQ(branch(0)->linewidth, 4.0f);
    EXPECT_EQ(branch(0)->PicFile(), QStringLiteral("*CFRAME08"));

    // The lineage formats need Kekule numbers.
    EXPECT_FALSE(form->Action(QStringLiteral("FormatConditionalByLineage4"))->isEnabled());
    // The flag only changes what the summary reports; the refresh after it is what enables the
    // lineage commands.
    graph->kekule = true;
    form->EnableMenus(false);
    trigger("FormatConditionalByLineage4");
    ASSERT_EQ(indi->conditionalframes->Count(), 4);
    // Ancestors of generation g carry the numbers 2^g to 2^(g+1)-1, so dividing by 2^g and
    // subtracting 1 gives a position from 0 up to, but not including, 1. Times 4 and rounded down,
    // that is the quarter. Number 7 in generation 2: 7/4-1 = 0.75, times 4 is 3, so this last
    // branch applies. SUBSTITUTE removes the dots from the number first.
    EXPECT_EQ(condition(3), QStringLiteral("FLOOR(4*(N(SUBSTITUTE(KEKULE,\".\",\"\"))/2^GENERATION-1),1)=3"));
    EXPECT_EQ(branch(3)->fillcolor, 0x8FC0FAu); // #FAC08F
    EXPECT_EQ(frame->fillcolor, 0xF0F0F0u);
    EXPECT_FALSE(frame->picture);
    trigger("FormatConditionalByLineage8");
    EXPECT_EQ(indi->conditionalframes->Count(), 8);
    // Eight branches and the basic frame. The four from the previous format must be gone, or there
    // would be thirteen.
    EXPECT_EQ(graph->sel_frames.size(), 9);
}

TEST_F(FormatRibbonTest, QuickConditionalFonts)
{
    TRenderContent *item = graph->sel_fontc.first();
    trigger("FormatConditionalBySexTextColor");
    ASSERT_NE(item->conditionalfonts, nullptr);
    ASSERT_EQ(item->conditionalfonts->Count(), 2);
    EXPECT_EQ(font->color, 0x808080u);
    EXPECT_EQ(item->conditionalfonts->GetItem(0)->renderfont->color, 0x7D491Fu); // #1F497D
    EXPECT_EQ(item->conditionalfonts->GetItem(1)->renderfont->color, 0x4D50C0u); // #C0504D
    EXPECT_FALSE(item->conditionalfonts->GetItem(0)->renderfont->selected);
    // Unlike frame branches, font branches do not join the selection, so later font commands still
    // reach the basic font only.
    EXPECT_EQ(graph->sel_fonts.size(), 1);
    // Bold is set on purpose, to show that the next format takes it from the basic font and gives
    // it to the branch.
    font->Set(fsBold, true);
    trigger("FormatConditionalByLivingTextStyle");
    ASSERT_EQ(item->conditionalfonts->Count(), 1);
    EXPECT_FALSE(font->Has(fsBold));
    EXPECT_TRUE(item->conditionalfonts->GetItem(0)->renderfont->Has(fsBold));
    EXPECT_EQ(item->conditionalfonts->GetItem(0)->renderfont->color, 0x808080u); // a copy of the basic font
}

// A man and a woman in a real chart get their branch's fill.
TEST_F(FormatRibbonTest, QuickFormatShowsInTheChart)
{
    auto *man = new TIndividual;
    man->SetName(QStringLiteral("Fritz /Xander/"));
    man->SetSex(QStringLiteral("M"));
    auto *wife = new TIndividual;
    wife->SetName(QStringLiteral("Frieda /Yps/"));
    wife->SetSex(QStringLiteral("F"));
    // The family is linked from both sides: it names husband and wife, and each of them lists it
    // as a marriage.
    auto *fam = new TFamily(CurrentTree());
    fam->Husband = man;
    fam->wife = wife;
    man->AddMarriage(fam);
    wife->AddMarriage(fam);
    auto chart = std::make_unique<TAncDescTree>(man, atDescendants);
    chart->graphtype = gtDescendants;
    ASSERT_TRUE(chart->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
    chart->rendersettings->AutoOrientation = false;
    auto *g = new SummaryGraphForm;
    g->SetGraphOutput(std::move(chart));
    form->AddGraphWindow(g);
    g->RunBuilder(true);
    TRenderContents *indi = g->GraphOutput->rendersettings->IndiContents.get();
    g->sel_frames << indi->basicframe.get();
    g->sel_framec << indi;
    form->EnableMenus(false);
    // The fixture's own window is still open. If it were the current one, the command below would
    // format the wrong output.
    ASSERT_EQ(form->CurrentGraph(), g);
    trigger("FormatConditionalBySexFillColor");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chart.svg"));
    ASSERT_TRUE(g->SaveAsSVG(file));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(in.readAll());
    // The file writes colours as red, green, blue, so the fill 0xF1E5DB appears as DBE5F1. Finding
    // both colours shows that the command rebuilt the chart and that each condition matched its
    // person.
    EXPECT_TRUE(svg.contains(QStringLiteral("DBE5F1"), Qt::CaseInsensitive));
    EXPECT_TRUE(svg.contains(QStringLiteral("F2DCDB"), Qt::CaseInsensitive));
}

// The output window's own selection summary drives the ribbon.
TEST_F(FormatRibbonTest, TheWindowsSelectionSummaryDrivesTheCommands)
{
    auto *real = new TGraphForm;
    real->SetGraphOutput(std::make_unique<TTestList>(QStringList{QStringLiteral("A")}));
    form->AddGraphWindow(real);
    real->RunBuilder(false);
    TRenderContents *indi = real->GraphOutput->rendersettings->IndiContents.get();
    TRenderFrame *f = indi->basicframe.get();
    f->fill = true;
    f->fillcolor = kRibbonWhite;
    f->gradient = false;
    real->SelectFrame(f, indi, tmOn);
    TRenderFont *font0 = indi->GetItem(0)->basicfont.get();
    font0->Set(fsBold, false);
    real->SelectFont(font0, indi->GetItem(0), tmOn);
    form->EnableMenus(false);
    ASSERT_EQ(form->CurrentGraph(), real);
    trigger("FormatBoxLightGradient8");
    EXPECT_EQ(f->fillcolor, kRibbonBlue);
    EXPECT_TRUE(f->gradient);
    EXPECT_EQ(f->gradientcolor, kRibbonWhite);
    EXPECT_EQ(form->LightGradientGallery->ItemIndex(), 1);
    trigger("FormatFontBold");
    EXPECT_TRUE(font0->Has(fsBold));
    EXPECT_TRUE(form->Action(QStringLiteral("FormatFontBold"))->isChecked());
    // Bold only goes off again if the window's own summary reported it as on after the first
    // click.
    trigger("FormatFontBold");
    EXPECT_FALSE(font0->Has(fsBold));
}

TEST_F(FormatRibbonTest, WithoutOutputWindowNothingHappens)
{
    graph->CloseWindow();
    // The window leaves GraphList only while events are being processed, so the test waits for
    // that before going on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->GraphList.isEmpty(); }, 2000));
    ColorDialogHook() = [](TColor) -> std::optional<TColor> {
        ADD_FAILURE() << "no dialog without an output window";
        return std::nullopt;
    };
    // The handlers are called directly, because trigger() insists on enabled actions. Each has to
    // return quietly without a current window; the colour commands must not even open their
    // dialog, which the hook would report as a failure.
    form->FormatFontColorXExecute();
    form->BoxFillColorExecute();
    form->FormatBoxGradientOffExecute();
    form->BoxBorderWidthExecute(3);
    form->FormatFontFaceChange(QStringLiteral("Arial"));
    form->RibbonBoxGalleryChange(5);
    form->BoxShadowColorExecute();
    EXPECT_FALSE(form->Action(QStringLiteral("LayoutPrint"))->isEnabled());
}

} // namespace
