// The conditional font and frame dialogs opened from the ribbon on a real chart of a
// man and his wife: rows added, edited, ordered and removed, the conditions seen in
// the rebuilt output, refused conditions and cancelled sub-dialogs.
#include "controls/ConditionEditor.h"
#include "controls/RegistryFuncs.h"
#include "designer/CodeEditor.h"
#include "designer/ColorPicker.h"
#include "designer/FormatConditional.h"
#include "designer/FormatFrameConditional.h"
#include "designer/FormatGradient.h"
#include "designer/Graph.h"
#include "designer/GraphShadow.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclasses.h"
#include "model/GEDCOMclassesTree.h"
#include "output/AncDescTree.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"
#include "templates/Layout.h"
#include "templates/ParserObjects.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace
{

constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;
constexpr TColor kDialogBlue = 0xBD814F; // #4F81BD
const QString kWomen = QStringLiteral("SEX=\"F\"");

class ConditionalDialogsTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->resize(1400, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        SetCurrentTree(new TFamTree);
        auto *man = new TIndividual;
        man->SetName(QStringLiteral("Fritz /Xander/"));
        man->SetSex(QStringLiteral("M"));
        auto *wife = new TIndividual;
        wife->SetName(QStringLiteral("Frieda /Yps/"));
        wife->SetSex(QStringLiteral("F"));
        auto *fam = new TFamily(CurrentTree());
        fam->Husband = man;
        fam->wife = wife;
        man->AddMarriage(fam);
        wife->AddMarriage(fam);
        auto chart = std::make_unique<TAncDescTree>(man, atDescendants);
        chart->graphtype = gtDescendants;
        ASSERT_TRUE(
            chart->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
        chart->rendersettings->AutoOrientation = false;
        graph = new TGraphForm;
        graph->SetGraphOutput(std::move(chart));
        form->AddGraphWindow(graph);
        graph->RunBuilder(true);
        indi = graph->GraphOutput->rendersettings->IndiContents.get();
        ASSERT_GT(indi->Count(), 0);
        // Plain boxes and texts, so that a branch's colour is its own.
        indi->basicframe->fill = true;
        indi->basicframe->fillcolor = kWhite;
        indi->basicframe->gradient = indi->basicframe->picture = indi->basicframe->shadow = false;
        indi->ClearConditionals();
        for (int i = 0; i < indi->Count(); ++i) {
            indi->GetItem(i)->ClearConditionals();
            indi->GetItem(i)->basicfont->color = kBlack;
        }
        graph->SelectContents(indi, false);
        form->EnableMenus(false);
        ASSERT_EQ(form->CurrentGraph(), graph);
        ColorDialogHook() = nullptr;
    }
    void TearDown() override
    {
        FormatConditionalRunHook = nullptr;
        FormatFrameConditionalRunHook = nullptr;
        CodeEditorRunHook = nullptr;
        ColorDialogHook() = nullptr;
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        SavedQueries(qlIndi).Clear();
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    // The font dialog from the ribbon; body acts on it as the user would.
    void fontDialog(const std::function<void(TFormatConditionalForm &)> &body)
    {
        bool shown = false;
        FormatConditionalRunHook = [&](TFormatConditionalForm &d) {
            shown = true;
            d.Message = [this](const QString &text) { messages.append(text); };
            body(d);
            return int(QDialog::Accepted);
        };
        QAction *a = form->Action(QStringLiteral("FormatFontConditional"));
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_TRUE(shown);
    }
    void frameDialog(const std::function<void(TFormatFrameConditionalForm &)> &body)
    {
        bool shown = false;
        FormatFrameConditionalRunHook = [&](TFormatFrameConditionalForm &d) {
            shown = true;
            d.Message = [this](const QString &text) { messages.append(text); };
            body(d);
            return int(QDialog::Accepted);
        };
        QAction *a = form->Action(QStringLiteral("FormatFrameConditional"));
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_TRUE(shown);
    }

    QString svg()
    {
        const QString file = dir.filePath(QStringLiteral("chart.svg"));
        EXPECT_TRUE(graph->SaveAsSVG(file));
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QString::fromUtf8(in.readAll());
    }
    // The colours of the output's text runs that contain the word.
    QStringList textColors(const QString &word)
    {
        QStringList colors;
        static const QRegularExpression run(
            QStringLiteral("<text [^>]*fill=\"#([0-9A-Fa-f]{6})\"[^>]*>([^<]*)</text>"));
        const QString s = svg();
        for (auto it = run.globalMatch(s); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(2).contains(word)) colors.append(m.captured(1).toUpper());
        }
        return colors;
    }

    std::unique_ptr<TMainForm> form;
    TGraphForm *graph = nullptr;
    TRenderContents *indi = nullptr;
    QStringList messages;
    QTemporaryDir dir;
};

// Women in red, everyone else in blue: the first row that holds wins, and removing
// it lets the next one apply.
TEST_F(ConditionalDialogsTest, FontRowsInTheOutput)
{
    ASSERT_EQ(textColors(QStringLiteral("Frieda")), QStringList({QStringLiteral("000000")}));
    std::optional<TColor> answer;
    ColorDialogHook() = [&](TColor initial) -> std::optional<TColor> {
        EXPECT_EQ(initial, kBlack);
        return answer;
    };
    fontDialog([&](TFormatConditionalForm &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Conditional Font Formatting"));
        EXPECT_TRUE(d.Conditions.isEmpty());
        d.MoreConditions->click();
        ASSERT_EQ(d.FNumberOfConditions, 1);
        EXPECT_EQ(d.ConditionCombos[0]->currentText(), QStringLiteral("(Condition)"));
        // Every text item got an empty branch, copied from its font and selected.
        TRenderContent *item = indi->GetItem(0);
        ASSERT_NE(item->conditionalfonts, nullptr);
        ASSERT_EQ(item->conditionalfonts->Count(), 1);
        EXPECT_EQ(item->conditionalfonts->GetItem(0)->condition, QString());
        EXPECT_TRUE(
            graph->sel_fonts.contains(item->conditionalfonts->GetItem(0)->renderfont.get()));
        EXPECT_EQ(graph->sel_fonts.size(), graph->sel_fontc.size());

        ASSERT_TRUE(d.SetConditionText(0, kWomen));
        EXPECT_EQ(item->conditionalfonts->GetItem(0)->condition, kWomen);
        answer = kRed;
        d.StyleButton(0, QStringLiteral("Color"))->click();
        EXPECT_EQ(item->conditionalfonts->GetItem(0)->renderfont->color, kRed);
        EXPECT_EQ(item->basicfont->color, kBlack);

        // A second row typed into its box: everyone with a sex, in blue.
        d.ConditionAddClick();
        ASSERT_EQ(d.FNumberOfConditions, 2);
        EXPECT_EQ(d.ConditionIfLabels[1]->text(), QStringLiteral("Else if"));
        EXPECT_EQ(d.OtherwiseLabel->text(), QStringLiteral("3"));
        QComboBox *box = d.ConditionCombos[1];
        box->setEditText(QStringLiteral("SEX<>\"\""));
        emit box->lineEdit()->editingFinished();
        EXPECT_EQ(d.Conditions[1], QStringLiteral("SEX<>\"\""));
        answer = kBlue;
        d.FontColorClick(1);
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(textColors(QStringLiteral("Frieda")), QStringList({QStringLiteral("FF0000")}));
    // Fritz's box; the page title names him too, in its own colour.
    EXPECT_TRUE(textColors(QStringLiteral("Fritz")).contains(QStringLiteral("0000FF")));
    EXPECT_FALSE(textColors(QStringLiteral("Fritz")).contains(QStringLiteral("FF0000")));

    // Opened again: the rows come back in order; removing the first leaves blue.
    fontDialog([&](TFormatConditionalForm &d) {
        ASSERT_EQ(d.Conditions, QStringList({kWomen, QStringLiteral("SEX<>\"\"")}));
        EXPECT_EQ(d.ConditionCombos[0]->currentText(), kWomen);
        TRenderFont *first = indi->GetItem(0)->conditionalfonts->GetItem(0)->renderfont.get();
        graph->SelectFont(first, indi->GetItem(0), tmOn);
        d.ConditionRemoveButtons[0]->click();
        EXPECT_EQ(d.FNumberOfConditions, 1);
        EXPECT_EQ(d.ConditionIfLabels[0]->text(), QStringLiteral("If"));
        EXPECT_FALSE(graph->sel_fonts.contains(first));
        EXPECT_EQ(graph->sel_fonts.size(), graph->sel_fontc.size());
        EXPECT_EQ(indi->GetItem(0)->conditionalfonts->Count(), 1);
    });
    EXPECT_EQ(textColors(QStringLiteral("Frieda")), QStringList({QStringLiteral("0000FF")}));

    // The last row gone: the item has no conditional fonts left.
    fontDialog([&](TFormatConditionalForm &d) { d.ConditionRemoveExecute(0); });
    EXPECT_EQ(indi->GetItem(0)->conditionalfonts, nullptr);
    EXPECT_EQ(textColors(QStringLiteral("Frieda")), QStringList({QStringLiteral("000000")}));
}

// Items that share a condition only in part: one row (letter case aside), disabled
// with the copy hint until the condition is copied to all of them.
TEST_F(ConditionalDialogsTest, PartialRowsAndTheCopyHint)
{
    ASSERT_GE(indi->Count(), 2);
    TRenderContent *a = indi->GetItem(0), *b = indi->GetItem(1);
    auto branch = [](TRenderContent *item, const QString &condition) {
        if (!item->conditionalfonts)
            item->conditionalfonts = std::make_unique<TConditionalRenderFonts>();
        auto f = std::make_unique<TRenderFont>();
        f->Assign(*item->basicfont);
        item->conditionalfonts->Add(condition, std::move(f));
    };
    branch(a, QStringLiteral("SEX=\"M\""));
    branch(a, QStringLiteral("sex=\"f\""));
    branch(b, kWomen);
    b->basicfont->size = 13;
    graph->ClearSelection();
    graph->SelectFont(a->basicfont.get(), a, tmOn);
    graph->SelectFont(b->basicfont.get(), b, tmOn);
    fontDialog([&](TFormatConditionalForm &d) {
        ASSERT_EQ(d.Conditions,
                  QStringList({QStringLiteral("SEX=\"M\""), QStringLiteral("sex=\"f\"")}));
        EXPECT_EQ(d.ConditionBranches[1].size(), 2);
        // Row 1 applies to one item of two: disabled, no font controls, the hint.
        EXPECT_FALSE(d.ConditionCombos[0]->isEnabled());
        EXPECT_TRUE(d.ConditionStylePanel[0]->isHidden());
        EXPECT_FALSE(d.ConditionCounts[0]->isHidden());
        EXPECT_TRUE(d.ConditionCounts[0]->text().contains(QStringLiteral("href")));
        EXPECT_TRUE(d.ConditionCombos[1]->isEnabled());
        EXPECT_TRUE(d.ConditionCounts[1]->isHidden());
        // Mixed sizes show no size.
        EXPECT_EQ(d.StyleBox(-1, QStringLiteral("FontSize"))->currentText(), QString());

        emit d.ConditionCounts[0]->linkActivated(QStringLiteral("#copy"));
        ASSERT_EQ(b->conditionalfonts->Count(), 2);
        EXPECT_EQ(b->conditionalfonts->GetItem(1)->condition, QStringLiteral("SEX=\"M\""));
        EXPECT_EQ(b->conditionalfonts->GetItem(1)->renderfont->size, 13);
        EXPECT_TRUE(graph->sel_fonts.contains(b->conditionalfonts->GetItem(1)->renderfont.get()));
        EXPECT_TRUE(d.ConditionCombos[0]->isEnabled());
        EXPECT_TRUE(d.ConditionCounts[0]->isHidden());

        // Editing the merged row gives all its branches the text.
        ASSERT_TRUE(d.SetConditionText(1, QStringLiteral("AND(SEX=\"F\",DECEASED=\"\")")));
        EXPECT_EQ(a->conditionalfonts->GetItem(1)->condition,
                  QStringLiteral("AND(SEX=\"F\",DECEASED=\"\")"));
        EXPECT_EQ(b->conditionalfonts->GetItem(0)->condition,
                  QStringLiteral("AND(SEX=\"F\",DECEASED=\"\")"));
    });
}

// The font controls of a row and of the otherwise row.
TEST_F(ConditionalDialogsTest, FontCommands)
{
    for (int i = 0; i < indi->Count(); ++i)
        indi->GetItem(i)->basicfont->Set(fsBold, false);
    fontDialog([&](TFormatConditionalForm &d) {
        d.ConditionAddClick();
        const QList<TRenderFont *> row = d.RowFonts(0), basic = d.RowFonts(-1);
        ASSERT_EQ(row.size(), indi->Count());
        d.StyleButton(0, QStringLiteral("Bold"))->click();
        d.StyleButton(0, QStringLiteral("Subscript"))->click();
        EXPECT_TRUE(row.first()->Has(fsBold));
        EXPECT_EQ(row.first()->script, subscript);
        // Superscript releases subscript.
        d.StyleButton(0, QStringLiteral("Superscript"))->click();
        EXPECT_EQ(row.last()->script, superscript);
        EXPECT_FALSE(d.StyleButton(0, QStringLiteral("Subscript"))->isChecked());
        EXPECT_FALSE(basic.first()->Has(fsBold));

        // Small capitals from the otherwise row's case menu reach the basic fonts.
        d.CaseButtonClick(-1);
        d.CaseMenu->findChild<QAction *>(QStringLiteral("FontSmallCaps"))->trigger();
        d.CaseMenu->close();
        for (TRenderFont *f : basic)
            EXPECT_EQ(f->caseconversion, ccSmallCaps);
        EXPECT_EQ(row.first()->caseconversion, ccNormal);

        const struct {
            const char *typed;
            int size;
        } sizes[] = {{"14", 14}, {"abc", 9}, {"-3", 9}, {"99999", 1638}};
        for (const auto &c : sizes) {
            d.SetFontSize(0, QLatin1String(c.typed));
            EXPECT_EQ(row.first()->size, c.size) << c.typed;
        }
        d.SetFontName(0, QStringLiteral("Courier New"));
        EXPECT_EQ(row.last()->name, QStringLiteral("Courier New"));
        d.SetFontName(0, QString()); // an empty box changes nothing
        EXPECT_EQ(row.last()->name, QStringLiteral("Courier New"));

        // Cancelled colour dialog: nothing changes.
        ColorDialogHook() = [](TColor) -> std::optional<TColor> { return std::nullopt; };
        const TColor before = row.first()->color;
        d.FontColorClick(0);
        EXPECT_EQ(row.first()->color, before);
    });
}

// A condition that does not parse is refused with the parser's message, typed or
// from the condition editor; the editor's close box changes nothing either.
TEST_F(ConditionalDialogsTest, RefusedAndCancelledConditions)
{
    fontDialog([&](TFormatConditionalForm &d) {
        d.ConditionAddClick();
        ASSERT_TRUE(d.SetConditionText(0, kWomen));
        TConditionalRenderfont *branch = indi->GetItem(0)->conditionalfonts->GetItem(0);

        EXPECT_FALSE(d.SetConditionText(0, QStringLiteral("SEX=\"F")));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The condition cannot be used: ")))
            << messages[0].toStdString();
        EXPECT_EQ(branch->condition, kWomen);
        EXPECT_EQ(d.ConditionCombos[0]->currentText(), kWomen);

        QComboBox *box = d.ConditionCombos[0];
        box->setEditText(QStringLiteral("SEX=(\"F\""));
        emit box->lineEdit()->editingFinished();
        EXPECT_EQ(messages.size(), 2);
        EXPECT_EQ(branch->condition, kWomen);

        // The editor opens on the row's condition; OK with a broken code page is no answer.
        CodeEditorRunHook = [](TCodeEditorForm *editor) {
            EXPECT_EQ(editor->Frame->CodeText().remove(u' ').trimmed(),
                      QStringLiteral("SEX=\"F\""));
            editor->Frame->Code->setPlainText(QStringLiteral("SEX="));
            return int(QDialog::Accepted);
        };
        EXPECT_FALSE(d.FirstEditButtonClick(0));
        EXPECT_EQ(branch->condition, kWomen);
        // Closed through its close box: nothing changes.
        CodeEditorRunHook = [](TCodeEditorForm *editor) {
            editor->Frame->Code->setPlainText(QStringLiteral("SEX=\"M\""));
            return int(QDialog::Rejected);
        };
        EXPECT_FALSE(d.FirstEditButtonClick(0));
        EXPECT_EQ(branch->condition, kWomen);
        // And with OK it takes the new condition.
        CodeEditorRunHook = [](TCodeEditorForm *editor) {
            editor->Frame->Code->setPlainText(QStringLiteral("SEX=\"M\""));
            return int(QDialog::Accepted);
        };
        EXPECT_TRUE(d.FirstEditButtonClick(0));
        EXPECT_EQ(branch->condition, QStringLiteral("SEX=\"M\""));
        // An empty row opens the editor on a comparison to fill in.
        d.ConditionAddClick();
        CodeEditorRunHook = [](TCodeEditorForm *editor) {
            EXPECT_EQ(editor->Frame->CodeText().trimmed(), QStringLiteral("FIELD = \" \""));
            return int(QDialog::Rejected);
        };
        d.FirstEditButtonClick(1);
    });
    // Escape closes as OK, keeping everything.
    FormatConditionalRunHook = [](TFormatConditionalForm &d) {
        d.reject();
        return d.result();
    };
    form->FormatFontConditionalExecute();
    EXPECT_EQ(indi->GetItem(0)->conditionalfonts->Count(), 2);
}

// The kind of box selected picks the vocabulary and the saved conditions; a mixed
// selection gets neither.
TEST_F(ConditionalDialogsTest, VocabularyAndSavedConditions)
{
    auto *saved = new TStringObject;
    saved->Astring = kWomen;
    SavedQueries(qlIndi).AddObject(QStringLiteral("women"), saved);
    fontDialog([&](TFormatConditionalForm &d) {
        EXPECT_NE(d.ParserProperties, nullptr);
        EXPECT_EQ(d.StoredConditions, &SavedQueries(qlIndi));
        d.ConditionAddClick();
        QComboBox *box = d.ConditionCombos[0];
        ASSERT_EQ(box->count(), 1);
        d.ConditionComboChange(0, 0);
        EXPECT_EQ(indi->GetItem(0)->conditionalfonts->GetItem(0)->condition, kWomen);
        d.SetupControls();
        EXPECT_EQ(box->currentText(), QStringLiteral("women")); // shown by its name
    });
    TRenderContents *fam =
        graph->GraphOutput->rendersettings->GetContentsbyName(QStringLiteral("family"));
    ASSERT_NE(fam, nullptr);
    graph->SelectFrame(fam->basicframe.get(), fam, tmOn);
    frameDialog([&](TFormatFrameConditionalForm &d) {
        EXPECT_EQ(d.ParserProperties, nullptr);
        EXPECT_EQ(d.StoredConditions, nullptr);
        EXPECT_EQ(d.Contents.size(), 2);
    });
}

// Boxes of women filled and bordered by a row of the frame dialog.
TEST_F(ConditionalDialogsTest, FrameRowsInTheOutput)
{
    const TColor pink = 0x563412; // #123456
    ASSERT_FALSE(svg().contains(QStringLiteral("123456")));
    frameDialog([&](TFormatFrameConditionalForm &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Conditional Frame Formatting"));
        d.MoreConditions->click();
        ASSERT_EQ(indi->conditionalframes->Count(), 1);
        TRenderFrame *f = indi->conditionalframes->GetItem(0)->renderframe.get();
        EXPECT_TRUE(graph->sel_frames.contains(f));
        ASSERT_TRUE(d.SetConditionText(0, kWomen));
        // Through the row's design menu, as the user picks a swatch.
        d.RowButton(0, QStringLiteral("BoxDesign"))->click();
        EXPECT_EQ(d.currentrow, 0);
        d.FillSwatch(pink);
        EXPECT_EQ(f->fillcolor, pink);
        EXPECT_EQ(indi->basicframe->fillcolor, kWhite);
        QMenu *border = d.OpenRowMenu(0, 1);
        border->findChild<QAction *>(QStringLiteral("BoxBorder3pt"))->trigger();
        border->close();
        EXPECT_TRUE(f->line);
        EXPECT_FLOAT_EQ(f->linewidth, 10.583333f);
    });
    EXPECT_TRUE(svg().contains(QStringLiteral("123456"), Qt::CaseInsensitive));
    // Nobody matches: the colour is gone from the output.
    frameDialog([&](TFormatFrameConditionalForm &d) {
        ASSERT_EQ(d.Conditions, QStringList({kWomen}));
        ASSERT_TRUE(d.SetConditionText(0, QStringLiteral("SEX=\"X\"")));
    });
    EXPECT_FALSE(svg().contains(QStringLiteral("123456"), Qt::CaseInsensitive));
    frameDialog([&](TFormatFrameConditionalForm &d) {
        TRenderFrame *f = indi->conditionalframes->GetItem(0)->renderframe.get();
        d.ConditionRemoveExecute(0);
        EXPECT_FALSE(graph->sel_frames.contains(f));
        EXPECT_EQ(graph->sel_frames.size(), graph->sel_framec.size());
    });
    EXPECT_EQ(indi->conditionalframes, nullptr);
}

// The row menus' commands on the frames of one row.
TEST_F(ConditionalDialogsTest, FrameMenuCommands)
{
    frameDialog([&](TFormatFrameConditionalForm &d) {
        d.ConditionAddClick();
        d.currentrow = 0;
        TRenderFrame *f = d.RowFrames(0).first();
        TRenderFrame *basic = indi->basicframe.get();

        // A dark gradient on white first fills blue; D8 points up.
        d.GradientPreset(u'D', 8);
        EXPECT_EQ(f->fillcolor, kDialogBlue);
        EXPECT_TRUE(f->gradient && f->fill);
        EXPECT_EQ(f->gradientcolor, kBlack);
        EXPECT_EQ(f->gradientangle, 0);
        d.GradientPreset(u'L', 2);
        EXPECT_EQ(f->gradientcolor, kWhite);
        EXPECT_EQ(f->gradientangle, 180);
        d.GradientPreset(u'L', 5); // a placeholder
        EXPECT_EQ(f->gradientangle, 180);
        d.FormatBoxGradientOffExecute();
        EXPECT_FALSE(f->gradient);
        EXPECT_FALSE(basic->gradient);

        // A shadow swatch switches the shadow on at 2 mm right and down.
        d.ShadowSwatch(kRed);
        EXPECT_TRUE(f->shadow);
        EXPECT_EQ(f->shadowcolor, kRed);
        EXPECT_EQ(f->shadowxmm, 2.0f);
        EXPECT_EQ(f->shadowymm, 2.0f);
        EXPECT_EQ(f->shadowgaussmm, 0.0f);
        EXPECT_EQ(f->shadowalpha, 0.5f);
        d.ShadowPreset(u'H', 6);
        EXPECT_EQ(f->shadowxmm, 2.0f);
        EXPECT_EQ(f->shadowymm, 0.0f);
        EXPECT_EQ(f->shadowcolor, kBlack);
        d.ShadowPreset(u'S', 5);
        EXPECT_EQ(f->shadowxmm, 0.0f);
        EXPECT_EQ(f->shadowgaussmm, 0.5f);
        d.BoxShadowOffExecute();
        EXPECT_FALSE(f->shadow);

        // A border swatch on a colourised picture frame keeps the border switched off.
        f->line = false;
        f->colorize = true;
        d.BorderSwatch(kRed);
        EXPECT_FALSE(f->line);
        EXPECT_EQ(f->linecolor, kRed);
        f->colorize = false;
        d.BorderSwatch(kBlue);
        EXPECT_TRUE(f->line);
        d.BoxBorderNoneExecute();
        EXPECT_FALSE(f->line);

        // A background picture switches the border off; a file that is none changes nothing.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::green);
        const QString pic = dir.filePath(QStringLiteral("p.png"));
        ASSERT_TRUE(img.save(pic));
        const QString junk = dir.filePath(QStringLiteral("junk.png"));
        QFile j(junk);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write("no picture at all");
        j.close();
        f->line = true;
        d.AskPictureFile = [&] { return junk; };
        d.BoxBackgroundImageExecute();
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(f->line);
        EXPECT_FALSE(f->picture);
        d.AskPictureFile = [&] { return pic; };
        d.BoxBackgroundImageExecute();
        EXPECT_FALSE(f->line);
        EXPECT_TRUE(f->picture && f->fill);
        EXPECT_EQ(f->PicFile(), pic);
        d.BoxTransparentExecute();
        EXPECT_FALSE(f->fill || f->picture || f->gradient);

        // Colour dialog: Cancel changes nothing, OK fills.
        ColorDialogHook() = [](TColor) -> std::optional<TColor> { return std::nullopt; };
        d.BoxFillColorExecute();
        EXPECT_FALSE(f->fill);
        ColorDialogHook() = [](TColor) -> std::optional<TColor> { return kRed; };
        d.BoxFillColorExecute();
        EXPECT_TRUE(f->fill);
        EXPECT_EQ(f->fillcolor, kRed);

        // The otherwise row works on the basic frames.
        d.currentrow = -1;
        d.FillSwatch(kBlue);
        EXPECT_EQ(basic->fillcolor, kBlue);
        EXPECT_EQ(f->fillcolor, kRed);
    });
}

// Gradient and shadow details of a row: opened on its first frame, applied to its frames.
TEST_F(ConditionalDialogsTest, GradientAndShadowDetails)
{
    frameDialog([&](TFormatFrameConditionalForm &d) {
        d.ConditionAddClick();
        TRenderFrame *f = d.RowFrames(0).first();
        TRenderFrame *basic = indi->basicframe.get();
        f->fillcolor = kRed;
        f->gradientcolor = kBlue;
        f->gradientangle = 45;
        d.currentrow = 0;
        d.RunGradientDialog = [](TFormatGradientForm &g) {
            EXPECT_EQ(g.FillColor->Color(), kRed);
            EXPECT_EQ(g.GradientColor->Color(), kBlue);
            EXPECT_EQ(g.AngleValue(), 45);
            g.Angle->setValue(90);
            return false;
        };
        d.FormatBoxGradientDetailsExecute();
        EXPECT_FALSE(f->gradient); // Cancel
        EXPECT_EQ(f->gradientangle, 45);
        d.RunGradientDialog = [](TFormatGradientForm &g) {
            g.FillColor->SetColor(kWhite);
            g.Angle->setValue(-90);
            return true;
        };
        d.FormatBoxGradientDetailsExecute();
        EXPECT_TRUE(f->gradient);
        EXPECT_EQ(f->fillcolor, kWhite);
        EXPECT_EQ(f->gradientangle, -90);
        EXPECT_FALSE(basic->gradient);

        bool shown = false;
        graph->RunShadowDialog = [&](TGraphShadowForm &s) {
            shown = true;
            EXPECT_TRUE(s.conditional);
            EXPECT_EQ(s.conditionalFrames, d.RowFrames(0));
            // No shadow in the row yet: the defaults.
            EXPECT_EQ(s.ShadowXmm->text(), QStringLiteral("1"));
            EXPECT_EQ(s.ShadowGaussMM->text(), QStringLiteral("0.5"));
            EXPECT_EQ(s.Opacity->value(), 50);
            s.ShadowYmm->setText(QStringLiteral("3"));
            s.ShadowYmmChange();
        };
        d.BoxShadowDetailExecute();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(f->shadow);
        EXPECT_EQ(f->shadowymm, 3.0f);
        EXPECT_FALSE(basic->shadow);
        graph->RunShadowDialog = nullptr;
    });
}

} // namespace
