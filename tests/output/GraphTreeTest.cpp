/*
 * Builds small family trees in memory, turns them into ancestor or descendant charts and checks
 * the boxes, frames and connecting lines that result, then their layout, hit testing, drawing and
 * PDF or SVG output. Persons and families come first, then the render settings, then Build;
 * positions and sizes are read only after a layout pass on a recording canvas. The start person
 * sits in generation 0, ancestors in positive generations and descendants in negative ones. The
 * output host is shared global state: the fixture installs its own, and a test that swaps it puts
 * it back.
 */
#include "OutputTestSupport.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "output/AncDescTree.h"
#include "output/Canvas.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "output/PdfObjects.h"
#include "output/PrintPDF.h"

#include <QBuffer>
#include <algorithm>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

using zolt::test::TreeTest;
using namespace zolt;

namespace
{

// Takes the place of the user interface, so that a test can compare progress reports and messages
// afterwards instead of showing them.
class RecordingHost : public TOutputHost
{
public:
    QStringList progress, messages;
    void UpdateProgress(int percent, const QString &label) override
    {
        // Percent and label become one string, so a report of 50 with the label 1 is stored as
        // "50:1" and whole sequences compare as a list.
        progress << QString::number(percent) + u':' + label;
    }
    void MessageBox(const QString &, const QString &text) override { messages << text; }
};

// Keeps a recording host installed for the length of a test. The host is a member, so it lives
// exactly as long as the fixture object.
class GraphTreeTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        SetOutputHost(&host);
    }
    void TearDown() override
    {
        // The host is deregistered before the base class tears down and before the member itself
        // is destroyed, so the global pointer does not outlive its object.
        SetOutputHost(nullptr);
        TreeTest::TearDown();
    }

    // The surname stands between slashes, as in GEDCOM. Only the first name is printed by row(),
    // so "FF /X/" shows up there as "FF".
    static TIndividual *person(const char *name)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(name));
        return p;
    }
    // A family of the two with the children in order.
    static TFamily *family(TIndividual *h, TIndividual *w, std::initializer_list<TIndividual *> kids)
    {
        // Either partner may be null, which gives a family with a single parent and, in the
        // charts, no frame.
        TFamily *f = addFamily(h, w);
        for (TIndividual *c : kids) {
            // The link is made in both directions: the family's list leads down to the child,
            // AddParents leads back up. Ancestor charts need the upward link and descendant charts
            // the downward one. The order of the list becomes the order of the boxes.
            f->Children->Add(c, csGenetic, csGenetic);
            c->AddParents(f);
        }
        return f;
    }
    // Returns a chart that is already built but not laid out: generations and connectors can be
    // read, positions cannot yet. A test that has to change the chart object itself before Build
    // must create it by hand.
    static std::unique_ptr<TAncDescTree> chart(TIndividual *start, TAddType typ, int anc, int desc,
                                               TImplexHandling ih = ihLink,
                                               const std::function<void(TRenderSettings &)> &setup = {})
    {
        auto t = std::make_unique<TAncDescTree>(start, typ);
        // The layout is loaded first so that the assignments after it win over the values it
        // brings.
        EXPECT_TRUE(t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
        t->rendersettings->GenerationLimitAncestors = anc;
        t->rendersettings->GenerationLimitDescendants = desc;
        t->rendersettings->ImplexHandling = ih;
        t->rendersettings->CreateGenerationHeaders = false;
        t->rendersettings->IncludeGeneration0Siblings = false;
        // An empty condition lets everyone in; a test that wants a filter sets it through setup.
        t->rendersettings->Condition.clear();
        // Runs after the defaults and before Build, so it can override any of them. An empty
        // function tests as false and is skipped.
        if (setup) setup(*t->rendersettings);
        t->Build();
        return t;
    }
    // "name kekule" of each box of a generation, left to right.
    static QString row(TAncDescTree &t, int g)
    {
        QStringList out;
        for (TRep *r : t.Generation(g)) {
            // A generation can hold a header box beside the persons, so the type is checked before
            // the person's fields are read.
            auto *ir = dynamic_cast<TIndiRep *>(r);
            if (!ir) {
                out << QStringLiteral("#") + static_cast<TSubHeaderRep *>(r)->title;
                continue;
            }
            // The sibling suffix goes straight after the name, then a blank, then the number.
            // Someone without a number in a descendant chart therefore leaves a trailing blank, as
            // in "W1 ".
            out << ir->indi->GetFirstName() + ir->kekule_suffix + u' ' +
                       (t.starttyp == atDescendants ? ir->saragossa_nr
                                                    : QString::number(ir->kekule_nr));
        }
        return out.join(u',');
    }

    RecordingHost host;
};

// Four generations: C, parents F M, F's parents FF FM, FF's father FFF.
TEST_F(GraphTreeTest, AncestorChartsFollowTheGenerationLimit)
{
    TIndividual *c = person("C /X/"), *f = person("F /X/"), *m = person("M /Y/");
    TIndividual *ff = person("FF /X/"), *fm = person("FM /Z/"), *fff = person("FFF /X/");
    family(f, m, {c});
    family(ff, fm, {f});
    family(fff, nullptr, {ff});

    // Numbers follow the ancestor rule: the father has twice the child's number, the mother one
    // more. C is 1, F 2, FF 4, FFF 8. A limit of 5000 still ends at generation 3, because nobody
    // older is known.
    struct {
        int limit;
        int genmax;
        const char *top;
    } cases[] = {{0, 0, "C 1"}, {1, 1, "F 2,M 3"}, {3, 3, "FFF 8"}, {5000, 3, "FFF 8"}};
    for (const auto &k : cases) {
        auto t = chart(c, atAncestors, k.limit, 0);
        EXPECT_EQ(t->genmin, 0);
        EXPECT_EQ(t->genmax, k.genmax) << k.limit;
        EXPECT_EQ(row(*t, t->genmax), QString::fromUtf8(k.top)) << k.limit;
        // With 5000 requested this shows that the chart pulls the limit in its own settings down
        // to at most 1000.
        EXPECT_LE(t->rendersettings->GenerationLimitAncestors, 1000);
    }
    auto t = chart(c, atAncestors, 3, 0);
    EXPECT_EQ(row(*t, 2), u"FF 4,FM 5");
    // F and M share a frame with one line to C; FF and FM too; FFF alone draws a line.
    EXPECT_EQ(t->GenerationFam(1).size(), 1);
    // Connectors are filed under the parents' generation. Two lines tie the partners to their
    // frame and one leads to C, which makes three.
    EXPECT_EQ(t->Connectors(1).size(), 3);
    EXPECT_EQ(t->Connectors(3).size(), 1);
    // A lone parent has no frame, so the line runs straight from the father's box to the child and
    // has its own link type.
    EXPECT_EQ(static_cast<TConnectorRep *>(t->Connectors(3).first())->linktype, ltFatherChild);
    // The lookups go the other way, from a person or family to the box or frame that shows it.
    EXPECT_EQ(t->findintree(ff), t->Generation(2).first());
    EXPECT_EQ(t->findfamintree(c->ChildOfFamilies.GetItem(0)), t->GenerationFam(1).first());
}

// G is the father of both parents of C; H is G's father.
TEST_F(GraphTreeTest, ImplexModes)
{
    TIndividual *c = person("C /X/"), *f = person("F /X/"), *m = person("M /X/");
    TIndividual *g = person("G /X/"), *h = person("H /X/");
    family(f, m, {c});
    family(g, nullptr, {f, m});
    family(h, nullptr, {g});
    // G is reached twice, as father of F (2 x 2 = 4) and of M (2 x 3 = 6), and H accordingly as 8
    // and 12. The modes differ in how many of these places get a box; a linked G keeps the number
    // of the first path.
    struct {
        TImplexHandling ih;
        const char *g2, *g3;
        int linesFromG;
    } cases[] = {
        {ihLink, "G 4", "H 8", 2},       // one box with lines to both children
        {ihCutOff, "G 4,G 6", "H 8", 1}, // a second box without ancestors
        {ihCopy, "G 4,G 6", "H 8,H 12", 1},
    };
    for (const auto &k : cases) {
        auto t = chart(c, atAncestors, 5, 0, k.ih);
        EXPECT_EQ(row(*t, 2), QString::fromUtf8(k.g2)) << k.ih;
        EXPECT_EQ(row(*t, 3), QString::fromUtf8(k.g3)) << k.ih;
        int lines = 0;
        // The parent is the first end of a connector, so this counts the lines that start at the
        // leftmost G. The comparison adds 0 or 1.
        for (TRep *r : t->Connectors(2))
            lines += static_cast<TConnectorRep *>(r)->rep1 == t->Generation(2).first();
        EXPECT_EQ(lines, k.linesFromG) << k.ih;
    }
}

// A man who is his own grandfather: every mode ends; copying in full stops at the budget.
TEST_F(GraphTreeTest, CircularAncestryStaysFinite)
{
    // A is the child of B and W, who are both children of A and W2.
    TIndividual *a = person("A /X/"), *b = person("B /X/"), *w = person("W /Y/");
    TIndividual *w2 = person("W2 /Z/");
    family(b, w, {a});
    family(a, w2, {b, w});
    for (TImplexHandling ih : {ihLink, ihCutOff, ihCopy}) {
        // Cleared for each mode, so that the message counted below comes from this one chart. The
        // smaller charts built later in the loop are not part of that count.
        host.messages.clear();
        auto t = chart(a, atAncestors, 1000, 1000, ih);
        // Copying repeats the loop: generations 1 to 5 hold 2, 4, 4, 8 and 8 boxes, doubling every
        // second step. A limit of 1000 generations could not be reached, so the box budget ends
        // the walk and the user is told once.
        if (ih == ihCopy) {
            EXPECT_TRUE(t->budgetExhausted);
            EXPECT_EQ(host.messages.size(), 1);
        } else {
            // Only four persons exist, and in these modes a repeated one is linked or cut off
            // rather than expanded again, so a handful of boxes is enough and the budget is not
            // touched.
            EXPECT_FALSE(t->budgetExhausted) << ih;
            EXPECT_LE(t->indiCount, 8) << ih;
            EXPECT_TRUE(host.messages.isEmpty());
        }
        // These types also walk downwards, where the same loop exists. Both ends of the generation
        // range have to respect the limit of 8.
        for (TAddType typ : {atAncAndDesc, atFullFamily, atDescendants}) {
            auto d = chart(a, typ, 8, 8, ih);
            EXPECT_LE(d->indiCount, TAncDescTree::DefaultBoxBudget) << ih << typ;
            EXPECT_GE(d->genmin, -8);
            EXPECT_LE(d->genmax, 8);
        }
        // W2 has no parents in this tree, so the chart can only grow through her husband and
        // children.
        auto lone = chart(w2, atFullFamily, 8, 8, ih);
        EXPECT_GT(lone->indiCount, 1);
    }
}

// Children are numbered on through the marriages of one parent: K3, the first child of the second
// wife, becomes 1.3 and does not start again at 1.1. A child's number extends the parent's, so G1
// under 1.1 is 1.1.1. Wives stand beside S in row 0 without a number.
TEST_F(GraphTreeTest, DescendantsAreNumberedAcrossMarriages)
{
    TIndividual *s = person("S /X/"), *w1 = person("W1 /Y/"), *w2 = person("W2 /Z/");
    TIndividual *k1 = person("K1 /X/"), *k2 = person("K2 /X/"), *k3 = person("K3 /X/");
    TIndividual *g1 = person("G1 /X/");
    family(s, w1, {k1, k2});
    family(s, w2, {k3});
    family(k1, nullptr, {g1});
    auto t = chart(s, atDescendants, 0, 5);
    EXPECT_EQ(row(*t, 0), u"S 1,W1 ,W2 ");
    EXPECT_EQ(row(*t, -1), u"K1 1.1,K2 1.2,K3 1.3");
    EXPECT_EQ(row(*t, -2), u"G1 1.1.1");
}

// The chart laid out on the 96-dpi canvas and written as PDF and SVG.
TEST_F(GraphTreeTest, LaidOutChartWritesPdfAndSvg)
{
    test::ScopedFontBytes font(test::readFile(test::dejaVuSansPath()));
    TIndividual *c = person("Carl /Xander/"), *f = person("Fritz /Xander/"), *m = person("Maria /Young/");
    family(f, m, {c});
    auto t = chart(c, atAncestors, 3, 0);
    TRecordingCanvas canvas(96, 96);
    // Canvas and resolution must be set before PreparePage, which measures against them. 96 dots
    // per inch are 96 / 25.4, about 3.78 dots per millimetre.
    t->destcanvas = &canvas;
    t->destHorzDpmm = t->destVertDpmm = 96 / 25.4;
    t->destpage = 1;
    t->PreparePage(10);
    EXPECT_EQ(t->numpages, 1);
    // Sheet sizes are in millimetres. A zero here would make the page sizes and the view box below
    // meaningless, so the test stops.
    ASSERT_GT(t->width, 0);
    ASSERT_GT(t->height, 0);
    auto *cr = static_cast<TLayoutRep *>(t->Generation(0).first());
    auto *fr = static_cast<TLayoutRep *>(t->Generation(1).first());
    // The y axis points down, so "above" means that the father's bottom edge has a smaller y than
    // the child's top edge.
    EXPECT_GT(cr->posy, fr->posy + fr->dy); // parents above the child
    EXPECT_EQ(t->RepAt(1, cr->posx + 1, cr->posy + 1), cr);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    TPrintPDF pdf;
    pdf.FileName = path;
    // Millimetres to points, 72 to the inch: a sheet 254 mm wide gives a page of 720 points.
    pdf.PageWidth = float(t->width * 72 / 25.4);
    pdf.PageHeight = float(t->height * 72 / 25.4);
    pdf.SetFontsList(t->EnumFontNames(true));
    // Drops whatever building and layout reported, so that the list compared below holds the
    // rendering alone.
    host.progress.clear();
    // File name, page size and font list are set before BeginDoc, drawing happens between the two
    // calls, and the file is checked only after EndDoc.
    pdf.BeginDoc();
    t->RenderPDF(pdf, {});
    pdf.EndDoc();
    EXPECT_TRUE(pdf.ErrorList.isEmpty()) << pdf.ErrorList.join(u'\n').toStdString();
    EXPECT_QPDF_OK(path);
    // The chart has two generations, so progress is reported at 0 and 50 percent. Comparing the
    // whole list also rules out extra reports.
    EXPECT_EQ(host.progress, QStringList({QStringLiteral("0:0"), QStringLiteral("50:1")}));

    // Numbers keep "." whatever the user's locale.
    const QLocale before;
    // German writes a decimal comma, which would break SVG numbers. The default locale is global
    // to the process, so it is put back right after rendering, before an assertion can leave the
    // test early.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    t->RenderSVG(svg);
    QLocale::setDefault(before);
    const QByteArray s = svg.data();
    EXPECT_FALSE(s.contains("100mm 100mm"));
    // The view box in user units: 96 per inch of the sheet.
    const QRegularExpressionMatch vb =
        QRegularExpression(QStringLiteral("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"")).match(QString::fromUtf8(s));
    // The pattern accepts only digits and points, so a decimal comma would already fail here.
    ASSERT_TRUE(vb.hasMatch()) << s.left(400).toStdString();
    EXPECT_NEAR(vb.captured(1).toDouble(), t->width * 96 / 25.4, 1e-6);
    EXPECT_NEAR(vb.captured(2).toDouble(), t->height * 96 / 25.4, 1e-6);
    EXPECT_TRUE(s.endsWith("</svg>"));
    const QString svgPath = dir.filePath(QStringLiteral("chart.svg"));
    QFile out(svgPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(s);
    // Closed before the external checker runs, so that the buffered bytes are on disk when it
    // reads the file.
    out.close();
    // The check returns the tool's complaints as text; an empty result means the file is well
    // formed.
    const QString lint = zolt::test::xmllintCheck(svgPath);
    EXPECT_TRUE(lint.isEmpty()) << lint.toStdString();
}

// Siblings, a condition, generation headers, the single-family limits and the number cap.
TEST_F(GraphTreeTest, ChartOptions)
{
    TIndividual *c = person("C /X/"), *f = person("F /X/"), *m = person("M /Y/");
    TIndividual *s1 = person("S /X/"), *s2 = person("T /X/"), *ff = person("FF /X/");
    // The chart with a condition filters on SEX, so the sexes must be set for it to tell F from M.
    c->Fsex = f->Fsex = ff->Fsex = male;
    m->Fsex = female;
    // C is placed between two siblings so that one has to appear on either side.
    family(f, m, {s1, c, s2});
    family(ff, nullptr, {f});

    auto sib = chart(c, atAncestors, 2, 0, ihLink,
                     [](TRenderSettings &rs) { rs.IncludeGeneration0Siblings = true; });
    // Siblings share the number 1 and are told apart by a letter in family order, which the start
    // person gets too: S a, C b, T c.
    EXPECT_EQ(row(*sib, 0), u"Sa 1,Cb 1,Tc 1");
    EXPECT_EQ(sib->Connectors(1).size(), 5); // two partners, three children

    TIndividual *only = person("O /X/");
    family(s1, nullptr, {only});
    auto alone = chart(only, atAncestors, 2, 0, ihLink,
                       [](TRenderSettings &rs) { rs.IncludeGeneration0Siblings = true; });
    EXPECT_EQ(row(*alone, 0), u"O 1"); // no frame above: no sibling walk, no suffix

    auto cond = chart(c, atAncestors, 3, 0, ihLink,
                      [](TRenderSettings &rs) { rs.Condition = QStringLiteral("SEX<>\"M\""); });
    EXPECT_EQ(row(*cond, 0), u"C 1"); // the start person whatever the condition
    // F fails the condition, and FF was only reachable through him, so generation 2 disappears
    // although FF exists.
    EXPECT_EQ(row(*cond, 1), u"M 3");
    EXPECT_EQ(cond->genmax, 1); // the father's line is gone

    auto heads = chart(c, atAncestors, 2, 0, ihLink,
                       [](TRenderSettings &rs) { rs.CreateGenerationHeaders = true; });
    // The header is the first entry of its generation, ahead of the persons, and row() marks it
    // with "#".
    EXPECT_EQ(row(*heads, 2), u"#2,FF 4");
    EXPECT_EQ(row(*heads, 0), u"#0,C 1");
    // The caller takes over the returned list, hence the smart pointer.
    std::unique_ptr<TIndividuals> index(heads->GetIndexList());
    // C, F, M and FF: persons are indexed, header boxes are not.
    EXPECT_EQ(index->Count(), 4);

    auto bm = heads->CreateBookmark();
    auto *gbm = dynamic_cast<TGraphOutputBookmark *>(bm.get());
    ASSERT_NE(gbm, nullptr);
    ASSERT_NE(gbm->graphindis, nullptr);
    // The bookmark names the start person alone, not the four persons on the chart.
    EXPECT_EQ(gbm->graphindis->Count(), 1);
    EXPECT_EQ(gbm->graphindis->GetItem(0), c);
    EXPECT_FALSE(gbm->includeintoc);
    EXPECT_FALSE(gbm->Layout.isEmpty());

    // This type forces both limits to 1 whatever is asked for, here 7 and 9, so FF in generation 2
    // stays out.
    auto single = chart(c, atSingleFamily, 7, 9);
    EXPECT_EQ(single->rendersettings->GenerationLimitAncestors, 1);
    EXPECT_EQ(single->rendersettings->GenerationLimitDescendants, 1);
    EXPECT_EQ(single->genmax, 1);

    // Built by hand because the start number has to be set before Build, and chart() builds at
    // once.
    auto big = std::make_unique<TAncDescTree>(c, atAncestors);
    big->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
    big->rendersettings->GenerationLimitAncestors = 2;
    big->rendersettings->Condition.clear();
    big->startkekule = 4611686018427387904LL; // 2^62
    big->Build();
    // The father's number would be 2^63, one more than a signed 64-bit integer can hold. Such
    // numbers become 0 instead of wrapping to a negative value.
    EXPECT_EQ(row(*big, 1), u"F 0,M 0");
}

// A start-only sheet, and a header wider than the chart that centres it.
TEST_F(GraphTreeTest, SheetSizeAndHeaderCentring)
{
    TIndividual *c = person("C /X/");
    TRecordingCanvas canvas(96, 96);
    auto t = chart(c, atAncestors, 3, 0);
    LayoutOutput(*t, &canvas, 96, 96);
    const TRenderSettings &rs = *t->rendersettings;
    const TRenderFrame &bg = *rs.BackgroundContents->basicframe;
    auto *box = static_cast<TLayoutRep *>(t->Generation(0).first());
    EXPECT_EQ(t->genmin, 0);
    EXPECT_EQ(t->genmax, 0);
    EXPECT_EQ(t->RepAt(1, box->posx + 1, box->posy + 1), box);
    EXPECT_EQ(t->RepAt(1, t->headerrep->posx + 0.5, t->headerrep->posy + 0.5), t->headerrep.get());

    // Sized again with header and footer narrower than the box, then with a wide header.
    const double x0 = rs.LeftMargin + bg.PaddingLeft();
    box->posx = x0;
    // Zero widths keep header and footer from deciding the sheet's width, so the box alone does.
    t->headerrep->dx = t->footerrep->dx = 0;
    t->CalcTreeSize(0, 0);
    // Taken before the second sizing moves the box, and used below as the unshifted right edge.
    const double chartRight = box->posx + box->dx + bg.PaddingRight();
    EXPECT_NEAR(t->width, chartRight + rs.RightMargin, 1e-3);
    EXPECT_NEAR(t->height, t->footerrep->posy + t->footerrep->dy + rs.BottomMargin, 1e-3);
    // A header narrower than the chart is stretched to it, from the left margin to the right edge
    // of the background.
    EXPECT_NEAR(t->headerrep->dx, chartRight - rs.LeftMargin, 1e-3);

    t->headerrep->dx = 400;
    // Reset as well, so that the 400 expected of the footer at the end can only come from the
    // header.
    t->footerrep->dx = 0;
    t->CalcTreeSize(0, 0);
    const double headerRight = rs.LeftMargin + 400;
    EXPECT_NEAR(t->width, headerRight + rs.RightMargin, 1e-3);
    // The chart moves right by half of the surplus: with a chart edge at 100 and a header edge at
    // 420 the box would shift by 160.
    EXPECT_NEAR(box->posx - x0, (headerRight - chartRight) / 2, 1e-3);
    EXPECT_NEAR(t->footerrep->dx, 400, 1e-3);
}

// A sheet wider than PDF pages may be gets a user unit and stays a valid file.
TEST_F(GraphTreeTest, WideChartSavesOnPagesOfPaper)
{
    test::ScopedFontBytes font(test::readFile(test::dejaVuSansPath()));
    TIndividual *p = person("P /X/");
    std::vector<TIndividual *> kids;
    for (int i = 0; i < 400; ++i) kids.push_back(person("Child /X/"));
    TFamily *f = addFamily(p, nullptr);
    for (TIndividual *k : kids) {
        f->Children->Add(k, csGenetic, csGenetic);
        k->AddParents(f);
    }
    auto t = chart(p, atDescendants, 0, 2);
    TRecordingCanvas canvas(96, 96);
    LayoutOutput(*t, &canvas, 96, 96);
    // 5080 mm are 200 inches or 14400 points, the usual upper limit for a side of a PDF page.
    // Below that the test would not reach the case it is about.
    ASSERT_GT(t->width, 5080);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    EXPECT_TRUE(SaveAsPDF(*t, path));
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(u'\n').toStdString();
    EXPECT_QPDF_OK(path);
    // Not one page shrunk by a user unit: the paper's pages at the chart's own size, as
    // many as printing takes.
    EXPECT_FALSE(test::readFile(path).contains("/UserUnit"));
    // The tiling computed for the chart has to agree with the number of pages that pdfinfo finds
    // in the saved file.
    const TPDFTiles tiles = PDFPaperTiles(*t);
    EXPECT_GT(tiles.Count(), 1);
    const QString info = test::runTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(tiles.Count()))))
        << info.toStdString();
    // The family's line to its 400 children is one line: a page draws what of it lies
    // there and the lines of the few children on it, not a piece of every child's.
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    // The QDF form of qpdf has uncompressed streams, so the drawing operators can be searched as
    // text.
    test::runTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, plain});
    qsizetype most = 0;
    // QDF puts comment lines starting with "%" between the parts of the file, so splitting there
    // separates the pages' contents. "S" on a line of its own strokes a path, and the largest
    // count of any piece is kept.
    for (const QByteArray &page : test::readFile(plain).replace("\r\n", "\n").split('%'))
        most = std::max(most, page.count("\nS\n"));
    // The lower bound shows that the search really finds strokes; the upper one stays well below
    // the 400 that a line for every child would give.
    EXPECT_GT(most, 4);
    EXPECT_LT(most, 150);
}

// The father's line leaves mothers out, the mother's line fathers.
TEST_F(GraphTreeTest, FathersAndMothersLines)
{
    TIndividual *c = person("C /X/"), *f = person("F /X/"), *m = person("M /Y/");
    TIndividual *ff = person("FF /X/"), *fm = person("FM /Z/"), *mf = person("MF /Y/"), *mm = person("MM /W/");
    family(f, m, {c});
    family(ff, fm, {f});
    family(mf, mm, {m});
    // The father's line doubles the number at each step, 2 and 4. The mother's line doubles and
    // adds one, 3 and then 7.
    struct {
        TAddType typ;
        const char *g1, *g2;
    } cases[] = {
        {atFathersOnly, "F 2", "FF 4"},
        {atMothersOnly, "M 3", "MM 7"},
        {atAncestors, "F 2,M 3", "FF 4,FM 5,MF 6,MM 7"},
    };
    for (const auto &k : cases) {
        auto t = chart(c, k.typ, 5, 0);
        EXPECT_EQ(row(*t, 1), QString::fromUtf8(k.g1)) << k.typ;
        EXPECT_EQ(row(*t, 2), QString::fromUtf8(k.g2)) << k.typ;
        // With one parent per step there are no couples, so no frames are made.
        if (k.typ != atAncestors) {
            EXPECT_TRUE(t->GenerationFam(1).isEmpty());
        }
    }
}

// Hits: persons before frames, boxes before header and background; a rectangle over some
// lines of a box gives their fonts but not the box.
TEST_F(GraphTreeTest, HitsByPriorityAndPartlyCoveredBoxes)
{
    test::ScopedFontBytes font(test::readFile(test::dejaVuSansPath()));
    TIndividual *c = person("Carl /Xander/"), *f = person("Fritz /Xander/"), *m = person("Maria /Young/");
    family(f, m, {c});
    auto t = chart(c, atAncestors, 1, 0);
    TRecordingCanvas canvas(96, 96);
    LayoutOutput(*t, &canvas, 96, 96);
    auto *father = static_cast<TLayoutRep *>(t->Generation(1).first());
    auto *child = static_cast<TLayoutRep *>(t->Generation(0).first());
    auto *frame = static_cast<TLayoutRep *>(t->GenerationFam(1).first());
    auto centre = [](TLayoutRep *r) { return std::pair(r->posx + r->dx / 2, r->posy + r->dy / 2); };

    // Sizes set by hand so that the boxes overlap where wanted.
    frame->posx = father->posx;
    // The frame now covers the father's corner, so the first hit has two candidates and the person
    // has to win. Moved clear of him, the frame is found itself.
    frame->posy = father->posy;
    frame->dx = 10;
    frame->dy = 5;
    EXPECT_EQ(t->RepAt(1, father->posx + 1, father->posy + 1), father);
    frame->posx = father->posx + father->dx + 50;
    EXPECT_EQ(t->RepAt(1, frame->posx + 1, frame->posy + 1), frame);
    t->headerrep->posx = child->posx;
    t->headerrep->posy = child->posy;
    // The header lies over the child and sticks out 100 mm to the right: inside the overlap the
    // child is hit, in the overhang the header.
    t->headerrep->dx = child->dx + 100;
    t->headerrep->dy = child->dy;
    auto [cx, cy] = centre(child);
    EXPECT_EQ(t->RepAt(1, cx, cy), child);
    EXPECT_EQ(t->RepAt(1, child->posx + child->dx + 50, cy), t->headerrep.get());
    // Half a millimetre inside the bottom right corner, where the background is the only thing
    // left to hit.
    const double bx = t->backgroundrep->posx + t->backgroundrep->dx - 0.5;
    const double by = t->backgroundrep->posy + t->backgroundrep->dy - 0.5;
    EXPECT_EQ(t->RepAt(1, bx, by), t->backgroundrep.get());
    EXPECT_EQ(t->RepAt(1, -50, -50), nullptr);
    // The same point on a page the chart does not have gives nothing.
    EXPECT_EQ(t->RepAt(2, cx, cy), nullptr);

    // The child's box: its first line only, then the whole box.
    ASSERT_TRUE(child->displaylist);
    // With a single line the rectangle around it could cover the box's whole content, so at least
    // two are needed.
    ASSERT_GE(child->displaylist->Count(), 2);
    const TRenderListEntry *first = child->displaylist->GetItem(0);
    QList<TLayoutRep *> reps;
    QList<TRenderFont *> fonts;
    QList<TRenderContents *> blocks;
    // Entries are placed relative to their box. The rectangle is 0.01 mm larger on each side,
    // hence 0.02 in width and height, so that rounding does not leave the line out.
    t->RepsIn(1, child->posx + first->xmm - 0.01, child->posy + first->ymm - 0.01, first->wmm + 0.02,
              first->hmm + 0.02, reps, fonts, blocks);
    EXPECT_FALSE(reps.contains(child));
    ASSERT_FALSE(fonts.isEmpty());
    // A set of the same size as the list means that no font is reported twice.
    EXPECT_EQ(QSet<TRenderFont *>(fonts.begin(), fonts.end()).size(), fonts.size());
    EXPECT_TRUE(blocks.contains(child->contents));
    // The lists of the first call are passed in again, and the fonts must still be free of
    // duplicates afterwards.
    t->RepsIn(1, child->posx - 0.5, child->posy - 0.5, child->dx + 1, child->dy + 1, reps, fonts, blocks);
    EXPECT_TRUE(reps.contains(child));
    EXPECT_FALSE(reps.contains(father));
    EXPECT_EQ(QSet<TRenderFont *>(fonts.begin(), fonts.end()).size(), fonts.size());
}

TEST_F(GraphTreeTest, PdfAuthorIsTheFirstSubmitter)
{
    test::ScopedFontBytes font(test::readFile(test::dejaVuSansPath()));
    TIndividual *c = person("C /X/");
    QTemporaryDir dir;
    // The run without submitters has to come first, because those added in the second run stay in
    // the tree.
    for (bool withSubmitter : {false, true}) {
        if (withSubmitter) {
            (new TSubmitter(QByteArrayLiteral("U1"), c->Tree()))->Name = QStringLiteral("Ann Writer");
            (new TSubmitter(QByteArrayLiteral("U2"), c->Tree()))->Name = QStringLiteral("Bob Second");
        }
        auto t = chart(c, atAncestors, 1, 0);
        TRecordingCanvas canvas(96, 96);
        LayoutOutput(*t, &canvas, 96, 96);
        // The flag is formatted as a number, so the two runs write a0.pdf and a1.pdf and cannot
        // read each other's result.
        const QString path = dir.filePath(QStringLiteral("a%1.pdf").arg(withSubmitter));
        ASSERT_TRUE(SaveAsPDF(*t, path));
        const QByteArray pdf = test::readFile(path);
        // PDFTextString gives the name in the form a PDF stores it, so the raw bytes can be
        // searched. It must be present exactly when submitters exist.
        EXPECT_EQ(pdf.contains(PDFTextString(QStringLiteral("Ann Writer"))), withSubmitter);
        EXPECT_FALSE(pdf.contains(PDFTextString(QStringLiteral("Bob Second"))));
    }
}

// A host whose user presses Cancel at the given look at the pending events (0: never).
class CancellingHost : public TOutputHost
{
public:
    int looks = 0, cancelAt = 0;
    QList<int> percents;
    void UpdateProgress(int percent, const QString &) override { percents << percent; }
    void ProcessPendingEvents() override { ++looks; }
    // Once the count is reached the answer stays true, as for a user who has cancelled; with
    // cancelAt 1 that is from the first look on.
    bool Cancelled() override { return cancelAt > 0 && looks >= cancelAt; }
};

// A long chart reports its progress in rising steps and lets events run while it builds
// and lays out; Cancel stops making boxes and stops the layout where it is.
TEST_F(GraphTreeTest, LongChartReportsProgressAndStopsOnCancel)
{
    // Ten generations of three children each down one line, with wives: 41 person boxes.
    TIndividual *top = person("Top /Line/");
    top->Fsex = male;
    TIndividual *father = top;
    for (int g = 0; g < 10; ++g) {
        TIndividual *kids[3];
        for (TIndividual *&k : kids) {
            k = person("Kid /Line/");
            k->Fsex = male;
        }
        // Each round adds three children and one wife, so ten rounds and Top make 1 + 10 x 4 = 41.
        // Only the middle child carries the line on.
        family(father, person("Wife /Other/"), {kids[0], kids[1], kids[2]});
        father = kids[1];
    }
    // The chart is returned unbuilt so that the caller can build it under the host it has
    // installed.
    auto make = [&] {
        auto t = std::make_unique<TAncDescTree>(top, atDescendants);
        EXPECT_TRUE(t->rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
        t->rendersettings->GenerationLimitDescendants = 100;
        t->rendersettings->Condition.clear();
        // With a slice of 0 ms the pacer does not wait for time to pass between looks, so the
        // counts do not depend on the machine's speed.
        t->pacer.sliceMs = 0;
        return t;
    };
    TRecordingCanvas canvas(96, 96);
    auto layout = [&](TAncDescTree &t) {
        t.destcanvas = &canvas;
        t.destHorzDpmm = t.destVertDpmm = 96 / 25.4;
        t.PreparePage(1);
    };
    auto boxes = [](TAncDescTree &t) {
        int n = 0;
        for (int g = t.genmin; g <= t.genmax; ++g) n += int(t.Generation(g).size());
        return n;
    };

    CancellingHost watch;
    SetOutputHost(&watch);
    auto whole = make();
    whole->Build();
    layout(*whole);
    EXPECT_EQ(boxes(*whole), 41);
    EXPECT_FALSE(whole->pacer.Cancelled());
    ASSERT_GE(watch.percents.size(), 3);
    // Building and layout report into the same list, so the percentage must not fall back between
    // the two stages either.
    EXPECT_TRUE(std::is_sorted(watch.percents.begin(), watch.percents.end()));
    EXPECT_LE(watch.percents.last(), 100);
    EXPECT_GT(watch.looks, 2);

    CancellingHost user;
    user.cancelAt = 1;
    SetOutputHost(&user);
    auto cut = make();
    cut->Build();
    EXPECT_TRUE(cut->pacer.Cancelled());
    EXPECT_LT(boxes(*cut), 41);
    EXPECT_EQ(user.looks, 1); // asked once, then no more

    // Cancelled while laying out: balancing and routing do not run.
    CancellingHost late;
    SetOutputHost(&late);
    auto half = make();
    half->Build();
    // Set after Build, so the chart is complete and the very next look, which falls into the
    // layout, cancels.
    late.cancelAt = late.looks + 1;
    layout(*half);
    EXPECT_TRUE(half->pacer.Cancelled());
    EXPECT_EQ(half->balancingCount, 0);
    // The hosts above are local and end with the test, so the fixture's host is put back first.
    SetOutputHost(&host);
}

// A chart too large to walk whole for every piece the preview draws: each piece draws the
// boxes it meets and no others.
TEST_F(GraphTreeTest, PieceOfALargeChartDrawsTheBoxesItMeets)
{
    test::ScopedFontBytes font(test::readFile(test::dejaVuSansPath()));
    TIndividual *father = person("Father /Wide/");
    father->Fsex = male;
    TFamily *fam = addFamily(father, nullptr);
    // Numbered names let a recorded drawing call be traced to a single box.
    for (int i = 0; i < 1000; ++i) addChild(fam, person(("Kid" + std::to_string(i) + " /Wide/").c_str()));
    auto t = chart(father, atDescendants, 0, 5);
    TRecordingCanvas canvas(96, 96);
    t->destcanvas = &canvas;
    t->destHorzDpmm = t->destVertDpmm = 96 / 25.4;
    t->destpage = 1;
    t->PreparePage(1);
    ASSERT_EQ(t->Connectors(0).size(), 1000); // with the boxes, enough for the index
    ASSERT_GT(t->width, 10000);

    // The two ends of the sheet, its middle and a place in between; each piece is 400 mm wide out
    // of more than 10000.
    for (double left : {0.0, 3333.0, t->width / 2, t->width - 400}) {
        t->minx = left;
        t->maxx = left + 400;
        // Five millimetres beyond the sheet above and below, so that only the horizontal position
        // decides.
        t->miny = -5;
        t->maxy = t->height + 5;
        // The canvas keeps adding calls, so the previous piece has to be dropped before drawing.
        canvas.calls.clear();
        t->Render(1, false, false);
        QStringList expected, drawn;
        for (TRep *r : t->Generation(-1)) {
            auto *kid = static_cast<TIndiRep *>(r);
            // Two ranges meet when each starts no later than the other ends; a box cut by the edge
            // of the piece, or just touching it, counts.
            if (kid->MinX() <= t->maxx && kid->MaxX() >= t->minx) expected << kid->indi->GetFirstName();
        }
        for (qsizetype i = 0; i < canvas.calls.size(); ++i) {
            const QString &c = canvas.calls[i];
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(Kid\\d+)")).match(c);
            // A name found in several calls is counted once. The order of drawing is kept, so the
            // comparison also demands that the boxes are drawn from left to right.
            if (m.hasMatch() && !drawn.contains(m.captured(1))) drawn << m.captured(1);
        }
        // Without this, a piece that met no box and drew none would pass.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(drawn, expected) << left;
    }
}

} // namespace
