#include "OutputTestSupport.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "output/AncPage.h"
#include "output/Bookmarks.h"
#include "output/Canvas.h"
#include "output/GraphBook.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "output/PrintPDF.h"
#include "templates/Layout.h"

#include <QBuffer>
#include <QMap>
#include <QTemporaryDir>

#include <cmath>

using zolt::test::TreeTest;
using namespace zolt;

namespace
{

class MessageHost : public TOutputHost
{
public:
    QStringList messages;
    void MessageBox(const QString &, const QString &text) override { messages << text; }
};

class AncPageTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        SetOutputHost(&host);
    }
    void TearDown() override
    {
        SetOutputHost(nullptr);
        TreeTest::TearDown();
    }

    // Ancestors by number: 1 the start person, 2n the father and 2n + 1 the mother of n,
    // for every number up to last that keep() accepts.
    QMap<qint64, TIndividual *> ancestors(qint64 last, const std::function<bool(qint64)> &keep = {})
    {
        QMap<qint64, TIndividual *> p;
        for (qint64 n = 1; n <= last; ++n) {
            if (n > 1 && (!p.contains(n / 2) || (keep && !keep(n)))) continue;
            auto *i = new TIndividual;
            i->SetName(QStringLiteral("P%1 /X/").arg(n));
            p.insert(n, i);
        }
        for (auto it = p.begin(); it != p.end(); ++it) {
            TIndividual *f = p.value(2 * it.key()), *m = p.value(2 * it.key() + 1);
            if (!f && !m) continue;
            TFamily *fam = addFamily(f, m);
            fam->Children->Add(it.value(), csGenetic, csGenetic);
            it.value()->AddParents(fam);
        }
        return p;
    }

    std::unique_ptr<TAncPage> page(TIndividual *start, int perPage, int limit,
                                   const std::function<void(TRenderSettings &)> &setup = {})
    {
        TIndividuals persons;
        persons.append(start);
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtAncestorsPage, &persons, {}, nullptr);
        auto *p = dynamic_cast<TAncPage *>(out.get());
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        out.release();
        std::unique_ptr<TAncPage> ap(p);
        prepare(*ap, perPage, limit, setup);
        return ap;
    }

    // Lays out every page of the given output with the Standard layout on A4.
    void prepare(TAncPage &ap, int perPage, int limit, const std::function<void(TRenderSettings &)> &setup = {},
                 const QByteArray &layout = {})
    {
        if (layout.isEmpty())
            EXPECT_TRUE(ap.LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
        else
            EXPECT_TRUE(ap.LoadLayoutFromXML(layout));
        TRenderSettings &rs = *ap.rendersettings;
        setA4(rs);
        rs.GenerationLimitPerPage = perPage;
        rs.GenerationLimitAncestors = limit;
        rs.CreateFamilyFrames = false;
        rs.CreateGenerationHeaders = false;
        rs.Condition.clear();
        if (setup) setup(rs);
        ap.Build();
        LayoutOutput(ap, &canvas, 96, 96);
        PrepareAllPages(ap);
    }

    // The paper comes from the print set-up: A4 portrait.
    static void setA4(TRenderSettings &rs)
    {
        rs.PaperWidth = 210;
        rs.PaperHeight = 297;
        rs.PrintWidth = rs.PaperWidth - rs.LeftMargin - rs.RightMargin;
        rs.PrintHeight = rs.PaperHeight - rs.TopMargin - rs.BottomMargin;
    }

    static QList<TIndiRep *> persons(const TAncPage &p, int pg)
    {
        QList<TIndiRep *> out;
        for (TLayoutRep *r : p.PageReps(pg))
            if (auto *ir = dynamic_cast<TIndiRep *>(r)) out << ir;
        return out;
    }
    static TIndiRep *repOf(const TAncPage &p, int pg, TIndividual *indi)
    {
        for (TIndiRep *r : persons(p, pg))
            if (r->indi == indi) return r;
        return nullptr;
    }

    MessageHost host;
    TRecordingCanvas canvas{96, 96};
};

TEST_F(AncPageTest, FourGenerationsPerPageWithStackAndColumns)
{
    const auto p = ancestors(31); // five generations
    auto ap = page(p[1], 4, 99);
    ASSERT_TRUE(ap);
    EXPECT_EQ(ap->FNumInterleaved, 2);
    // Page 1 holds generations 0..3; each of the eight in its last column opens a page.
    EXPECT_EQ(ap->numpages, 9);
    EXPECT_EQ(persons(*ap, 1).size(), 15);
    for (int pg = 2; pg <= 9; ++pg) {
        const QList<TIndiRep *> on = persons(*ap, pg);
        ASSERT_EQ(on.size(), 3) << pg;
        EXPECT_EQ(on[0]->generation, 3);
        EXPECT_EQ(on[0]->kekule_nr, 6 + pg); // 8 .. 15
        ASSERT_NE(on[0]->point_to, nullptr);
        EXPECT_EQ(on[0]->point_to->point_to, on[0]);
        EXPECT_EQ(on[0]->point_to->page, 1);
        EXPECT_EQ(on[1]->kekule_nr, 2 * on[0]->kekule_nr);
    }
    EXPECT_EQ(ap->caption(1), QStringLiteral("Ancestors of P1 X"));

    // Columns 1 and 2 are stacked 10 mm apart, 3 and 4 are full columns.
    const TRenderSettings &rs = *ap->rendersettings;
    const TRenderFrame *bg = rs.BackgroundContents ? rs.BackgroundContents->basicframe.get() : nullptr;
    const double x0 = (bg ? bg->PaddingLeft() : 0) + rs.LeftMargin;
    const double AW = ap->printwidth - (bg ? bg->PaddingLeft() + bg->PaddingRight() : 0);
    const double CW = (AW - 10) / 3 - 2;
    const double expectX[] = {x0, x0 + 10, x0 + CW + 2 + 10, x0 + 2 * (CW + 2) + 10};
    for (TIndiRep *r : persons(*ap, 1))
        EXPECT_NEAR(r->posx, expectX[r->generation], 1e-6) << r->kekule_nr;
    EXPECT_TRUE(ap->PageHeader(1) && ap->PageFooter(9) && ap->PageBackground(5));
    EXPECT_EQ(ap->PageHeader(10), nullptr);

    // Every person is centred in its slot: the slots of column d split the body in 2^(d-1).
    const double top = rs.TopMargin + ap->PageHeader(1)->dy + (bg ? bg->PaddingTop() : 0);
    const double AH = ap->printheight - top - ap->PageFooter(1)->dy - (bg ? bg->PaddingBottom() : 0);
    for (TIndiRep *r : persons(*ap, 1)) {
        const int d = r->generation + 1;
        const double m = std::ldexp(1.0, d - 1);
        const double SH = (AH - (m - 1) * 0.5) / m;
        const qint64 slot = r->kekule_nr - qint64(m);
        EXPECT_NEAR(r->posy + r->dy / 2, top + 0.5 + slot * (SH + 0.5) + SH / 2, 1e-6) << r->kekule_nr;
        EXPECT_LE(r->dy, SH + 1e-9);
    }
    // Lines join each child to its parents on the page.
    int lines = 0;
    for (TLayoutRep *r : ap->PageReps(1))
        if (dynamic_cast<TConnectorRep *>(r)) ++lines;
    EXPECT_EQ(lines, 14);
}

TEST_F(AncPageTest, MissingAncestorsKeepTheirSlots)
{
    const auto full = ancestors(15);
    auto a = page(full[1], 4, 99);
    const double y13 = repOf(*a, 1, full[13])->posy;
    const double y7 = repOf(*a, 1, full[7])->posy;
    a.reset();
    // Without 4 (and so 8, 9) and without 12, 13 keeps its place.
    const auto gaps = ancestors(15, [](qint64 n) { return n != 4 && n != 12; });
    auto b = page(gaps[1], 4, 99);
    ASSERT_NE(repOf(*b, 1, gaps[13]), nullptr);
    EXPECT_DOUBLE_EQ(repOf(*b, 1, gaps[13])->posy, y13);
    EXPECT_DOUBLE_EQ(repOf(*b, 1, gaps[7])->posy, y7);
    EXPECT_EQ(b->numpages, 1);
}

TEST_F(AncPageTest, NumbersStopAtTheCapAndSlotsDoNot)
{
    const auto p = ancestors(63);
    auto ap = page(p[1], 10, 99, {});
    ASSERT_TRUE(ap);
    ap->startkekule = qint64(1) << 61;
    ap->Build();
    LayoutOutput(*ap, &canvas, 96, 96);
    const TIndiRep *father = repOf(*ap, 1, p[2]), *grand = repOf(*ap, 1, p[4]), *g5 = repOf(*ap, 1, p[32]);
    ASSERT_TRUE(father && grand && g5);
    EXPECT_EQ(father->kekule_nr, qint64(1) << 62);
    EXPECT_EQ(grand->kekule_nr, 0);
    EXPECT_EQ(g5->kekule_nr, 0);
    // Placing does not depend on the numbers: 32 stands in the first slot of column 6.
    EXPECT_LT(g5->posy, repOf(*ap, 1, p[33])->posy);
    EXPECT_LT(repOf(*ap, 1, p[62])->posy, repOf(*ap, 1, p[63])->posy);
}

TEST_F(AncPageTest, HeadersOnlyForGenerationsSomebodyStandsIn)
{
    const auto p = ancestors(3);
    auto ap = page(p[1], 5, 99, [](TRenderSettings &rs) { rs.CreateGenerationHeaders = true; });
    QStringList titles;
    for (TLayoutRep *r : ap->PageReps(1))
        if (auto *h = dynamic_cast<TSubHeaderRep *>(r)) titles << h->title;
    EXPECT_EQ(titles, QStringList({QStringLiteral("1")}));
    // Family frames: one frame with two lines to it and one to the child; one stacked
    // column.
    auto fam = page(p[1], 5, 99, [](TRenderSettings &rs) { rs.CreateFamilyFrames = true; });
    EXPECT_EQ(fam->FNumInterleaved, 1);
    int frames = 0, lines = 0;
    for (TLayoutRep *r : fam->PageReps(1)) {
        frames += dynamic_cast<TFamRep *>(r) != nullptr;
        lines += dynamic_cast<TConnectorRep *>(r) != nullptr;
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(lines, 3);
    // The lines come first, so that the boxes are drawn over them.
    EXPECT_NE(dynamic_cast<TConnectorRep *>(fam->PageReps(1).at(1)), nullptr);
}

TEST_F(AncPageTest, LimitsAreClampedAndCircularDataStops)
{
    // A is his own grandfather: A -> B -> A -> ...
    auto *a = new TIndividual, *b = new TIndividual;
    a->SetName(QStringLiteral("A /X/"));
    b->SetName(QStringLiteral("B /X/"));
    TFamily *fa = addFamily(b, nullptr), *fb = addFamily(a, nullptr);
    fa->Children->Add(a, csGenetic, csGenetic);
    a->AddParents(fa);
    fb->Children->Add(b, csGenetic, csGenetic);
    b->AddParents(fb);
    auto ap = page(a, 1, 5000);
    EXPECT_EQ(ap->GenerationsPerPage(), 3);
    EXPECT_EQ(ap->rendersettings->GenerationLimitAncestors, 1000);
    EXPECT_EQ(ap->numpages, 500); // two generations more per page, up to 1000
    EXPECT_TRUE(host.messages.isEmpty());

    auto capped = page(a, 99, 1000, [](TRenderSettings &) {});
    EXPECT_EQ(capped->GenerationsPerPage(), 10);

    TIndividuals persons;
    persons.append(a);
    TAncPage small(a);
    ASSERT_TRUE(small.LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
    setA4(*small.rendersettings);
    small.rendersettings->GenerationLimitPerPage = 3;
    small.rendersettings->GenerationLimitAncestors = 1000;
    small.pageBudget = 20;
    small.Build();
    EXPECT_TRUE(small.budgetExhausted);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages.first().contains(QStringLiteral("20")));
    LayoutOutput(small, &canvas, 96, 96);
    PrepareAllPages(small);
    EXPECT_EQ(small.numpages, 20);
}

TEST_F(AncPageTest, EmptyAndPersonlessOutputsHaveOnePage)
{
    TAncPage none(nullptr);
    ASSERT_TRUE(none.LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltChartLayout")));
    setA4(*none.rendersettings);
    none.Build();
    LayoutOutput(none, &canvas, 96, 96);
    EXPECT_EQ(none.numpages, 1);
    EXPECT_TRUE(none.PageReps(1).isEmpty());
    const auto p = ancestors(1);
    auto alone = page(p[1], 5, 99);
    EXPECT_EQ(alone->numpages, 1);
    EXPECT_EQ(persons(*alone, 1).size(), 1);
}

TEST_F(AncPageTest, BookmarkGivesTheStartPersonAUidAndMakesThePageAgain)
{
    const auto p = ancestors(7);
    auto ap = page(p[1], 3, 99);
    ASSERT_EQ(p[1]->UIDCount(), 0);
    tree->ClearModified();
    std::unique_ptr<TBookmark> bm = ap->CreateBookmark();
    ASSERT_TRUE(bm);
    EXPECT_EQ(p[1]->UIDCount(), 1);
    EXPECT_TRUE(tree->Touched());
    TBookmarks list;
    list.Add(std::move(bm));
    TBookmarks back;
    ASSERT_TRUE(back.LoadFromXML(list.SaveToXML()));
    ASSERT_EQ(back.Count(), 1);
    std::unique_ptr<TGraphOutput> again = CreateOutputFromBookmark(*back.Items(0));
    auto *page2 = dynamic_cast<TAncPage *>(again.get());
    ASSERT_NE(page2, nullptr);
    EXPECT_EQ(page2->startindi, p[1]);
    EXPECT_EQ(page2->rendersettings->GenerationLimitPerPage, 3);
}

TEST_F(AncPageTest, PagesWriteAPdf)
{
    test::ScopedFontBytes font(test::readFile(test::dejaVuSansPath()));
    const auto p = ancestors(63);
    auto ap = page(p[1], 5, 99, [](TRenderSettings &rs) { rs.CreateGenerationHeaders = true; });
    ASSERT_EQ(ap->numpages, 17);
    QTemporaryDir dir;
    const QString path = qEnvironmentVariableIsSet("ZOLT_KEEP_PDF") ? qEnvironmentVariable("ZOLT_KEEP_PDF")
                                                                     : dir.filePath(QStringLiteral("pages.pdf"));
    ASSERT_TRUE(SaveAsPDF(*ap, path));
    EXPECT_QPDF_OK(path);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(u'\n').toStdString();
}

// Ancestor pages that have lost one of their prepared pages: their visit does not
// find it.
class PageLosingAncPage : public TAncPage
{
public:
    using TAncPage::TAncPage;
    int lost = 0;
    bool VisitPage(int pg, const std::function<void(TLayoutRep *)> &fn) const override
    {
        return pg != lost && TAncPage::VisitPage(pg, fn);
    }
};

// A page drawn apart from the screen is the page's boxes or an error, never a blank
// page reported drawn: a worker hands a prepared page it cannot find back to the
// document's writer, which says so in its error list (and the save fails with it).
TEST_F(AncPageTest, APageThatCannotBeFoundIsAnErrorNotABlankPage)
{
    test::ScopedFontBytes font(test::readFile(test::dejaVuSansPath()));
    const auto p = ancestors(63);
    PageLosingAncPage ap(p[1]);
    prepare(ap, 5, 99);
    ASSERT_EQ(ap.numpages, 17);
    ap.lost = 2;
    QTemporaryDir dir;
    TPrintPDF pdf;
    pdf.FileName = dir.filePath(QStringLiteral("pages.pdf"));
    pdf.SetFontsList(ap.EnumFontNames(true));
    pdf.BeginDoc();
    std::unique_ptr<TPrintPDF> worker = pdf.PageWriter(3);
    EXPECT_TRUE(ap.RenderPDFPageOnWorker(*worker, 3));
    // Within the prepared pages, yet not found.
    ASSERT_LE(2, ap.preparedpages);
    std::unique_ptr<TPrintPDF> lost = pdf.PageWriter(2);
    EXPECT_FALSE(ap.RenderPDFPageOnWorker(*lost, 2));
    ap.destpage = 2;
    ap.RenderPDF(pdf, {});
    EXPECT_EQ(pdf.ErrorList, QStringList{PageNotDrawnText(2)});
    pdf.EndDoc();
}

// A person's box keeps its empty lines where it is drawn, as where it was measured:
// a line without a value (no birth) holds its place, so the lines below it are drawn
// where the box has room for them.
TEST_F(AncPageTest, BoxesAreDrawnWithTheirEmptyLines)
{
    test::ScopedFontBytes font(test::readFile(test::dejaVuSansPath()));
    // The Standard layout with the birth line between the first and the last name.
    QByteArray layout = *BuiltInLayoutData(QStringLiteral("Standard_ZoltChartLayout"));
    const QByteArray lastName = "  <span class=\"LASTNAME\">LASTNAME</span>\r\n  <br/>\r\n";
    const QByteArray deathLine = "  <span class=\"DEAT\">";
    for (const char *block : {"layoutblock indi\"", "layoutblock indi2\""}) {
        const qsizetype name = layout.indexOf(lastName, layout.indexOf(block));
        ASSERT_GE(name, 0) << block;
        layout.remove(name, lastName.size());
        layout.insert(layout.indexOf(deathLine, name), lastName);
    }
    const auto p = ancestors(3);
    TAncPage ap(p[1]);
    prepare(ap, 3, 99, {}, layout);
    // The box's lines made where it is drawn, as the drawing and the PDF writer make
    // them for a placed box that has none.
    TIndiRep *start = repOf(ap, 1, p[1]);
    ASSERT_NE(start, nullptr);
    start->displaylist.reset();
    TRecordingCanvas drawn{96, 96};
    ap.destcanvas = &drawn;
    ap.destpage = 1;
    ap.Render(1, false, false);
    // The baselines of the first and the last name of the start person: two lines
    // of the layout's 9 pt type apart (the empty birth line between them), not one.
    auto yOf = [&](const QString &text) {
        for (const QString &call : drawn.calls)
            if (call.startsWith(QStringLiteral("text ")) && call.contains(QStringLiteral(" \"%1\"").arg(text)))
                return call.section(u' ', 2, 2).toInt();
        ADD_FAILURE() << text.toStdString() << " is not drawn";
        return 0;
    };
    const double lineMm = (yOf(QStringLiteral("X")) - yOf(QStringLiteral("P1"))) / (96 / 25.4);
    const double typeMm = 9 * 25.4 / 72;
    EXPECT_GT(lineMm, 1.5 * typeMm);
}

// The SVG of a page is the page asked for (none: the first) and changes nothing of
// the output's own: the page it shows stays; a page it does not have writes nothing.
TEST_F(AncPageTest, TheSvgOfAPageLeavesTheOutputAsItWas)
{
    const auto p = ancestors(15);
    auto ap = page(p[1], 3, 99);
    ASSERT_EQ(ap->numpages, 5);
    auto svg = [&](int destpage) {
        ap->destpage = destpage;
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        ap->RenderSVG(b);
        EXPECT_EQ(ap->destpage, destpage);
        return bytes;
    };
    const QByteArray none = svg(0), first = svg(1);
    EXPECT_TRUE(first.startsWith("<?xml") && first.endsWith("</svg>"));
    EXPECT_TRUE(first.contains("P1"));
    EXPECT_EQ(none, first);
    EXPECT_NE(svg(2), first);
    EXPECT_TRUE(svg(6).isEmpty());
}

TEST_F(AncPageTest, WritesTextAndRtfAndServesAsBookSection)
{
    const auto p = ancestors(15); // four generations: with three per page, two more pages
    auto ap = page(p[1], 3, 99);
    ASSERT_EQ(ap->numpages, 5);
    QByteArray txt, rtf;
    {
        QBuffer b(&txt);
        b.open(QIODevice::WriteOnly);
        ap->RenderTXT(b);
    }
    {
        QBuffer b(&rtf);
        b.open(QIODevice::WriteOnly);
        ap->RenderRTF(b, ap->EnumFontNames(false), ap->EnumColors());
    }
    EXPECT_TRUE(ap->hasRTF);
    for (qint64 n : {1, 7, 15}) {
        const QByteArray name = "P" + QByteArray::number(n) + " ";
        EXPECT_TRUE(txt.contains(name)) << n;
        EXPECT_TRUE(rtf.contains(name)) << n;
    }

    // Behind a title page its pages are book pages 2 to 6.
    TGraphBook book;
    TGraphOutput *title = book.AddSection(CreateGraphOutput(gtUserDefinedPage, nullptr, {}, nullptr));
    ASSERT_TRUE(title);
    title->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
    TAncPage *section = static_cast<TAncPage *>(book.AddSection(std::move(ap)));
    setA4(*book.rendersettings);
    book.Build();
    LayoutOutput(book, &canvas, 96, 96);
    PrepareAllPages(book);
    EXPECT_EQ(book.numpages, 6);
    EXPECT_EQ(book.PageToSection(6), section);
    EXPECT_EQ(book.RepAt(2, -1, -1), nullptr);
    TIndiRep *root = repOf(*section, 1, p[1]);
    ASSERT_TRUE(root);
    EXPECT_EQ(book.RepAt(2, root->posx + root->dx / 2, root->posy + root->dy / 2), root);
    ASSERT_TRUE(section->PageFooter(1));
    EXPECT_EQ(section->PageFooter(1)->GetInfo(QStringLiteral("PAGENO"), nullptr), QStringLiteral("2"));
}

} // namespace
