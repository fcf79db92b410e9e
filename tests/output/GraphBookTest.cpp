#include "OutputTestSupport.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "model/Language.h"
#include "output/Bookmarks.h"
#include "output/Canvas.h"
#include "output/GraphBook.h"
#include "output/GraphList.h"
#include "output/OutputSteps.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

using zolt::test::TreeTest;
using namespace zolt;

namespace
{

// The runs of a box joined (a run may hold part of a word).
QString shown(const TLayoutRep *rep)
{
    QStringList runs;
    if (rep && rep->displaylist)
        for (int i = 0; i < rep->displaylist->Count(); ++i) runs << rep->displaylist->GetItem(i)->s;
    return runs.join(QString());
}

// A main section of a given number of pages: one sub-header box per page, each after
// the first breaking the page, and a header showing the page number and a footer showing the count.
class PagedSection : public TGraphList
{
public:
    explicit PagedSection(int pages) : boxes(pages) { graphtype = gtIndiList; }
    void Build() override
    {
        TRenderSettings &rs = *rendersettings;
        rs.HeaderContents->Clear();
        rs.HeaderContents->Add(std::make_unique<TRenderContent>(QStringLiteral("PAGENO")));
        rs.FooterContents->Clear();
        rs.FooterContents->Add(std::make_unique<TRenderContent>(QStringLiteral("NUMPAGES")));
        if (!rs.SubHeaderContents->basicframe) rs.SubHeaderContents->basicframe = std::make_unique<TRenderFrame>();
        rs.SubHeaderContents->basicframe->pagebreakbefore = pbbAlways;
        for (int i = 0; i < boxes; ++i)
            replist.append(new TSubHeaderRep(0, QStringLiteral("Part %1").arg(i + 1), rs.SubHeaderContents.get(),
                                             this, &replist));
        FinishBuild();
    }
    QString caption(int) override { return QStringLiteral("Main"); }
    void PreparePage(int n) override
    {
        // What the table of contents showed when this section was first laid out.
        if (tocAtFirstLayout.isNull() && toc) tocAtFirstLayout = tocEntry();
        TGraphList::PreparePage(n);
    }
    QString tocEntry() const
    {
        for (TRep *r : *toc->PagedReps())
            if (auto *e = dynamic_cast<TTableOfContentsRep *>(r); e && e->referencedoutput == this) return shown(e);
        return QStringLiteral("(none)");
    }
    // The header and footer of page p as shown.
    QString header(int p) const
    {
        QStringList parts;
        for (const TRenderContents *c : {rendersettings->HeaderContents.get(), rendersettings->FooterContents.get()})
            for (TRep *r : replist)
                if (auto *o = dynamic_cast<TOutputRep *>(r); o && o->page == p && o->contents == c) parts << shown(o);
        return parts.join(u' ');
    }
    int boxes;
    TGraphOutput *toc = nullptr;
    QString tocAtFirstLayout;
};

class GraphBookTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        RegisterGraphLists();
        RegisterGraphBook();
        painter = std::make_unique<QPainter>(&image);
        canvas = std::make_unique<TPainterCanvas>(painter.get(), 96, 96);
    }
    void TearDown() override
    {
        canvas.reset();
        painter.reset();
        TreeTest::TearDown();
    }
    static TGraphOutput *add(TGraphBook &book, std::unique_ptr<TGraphOutput> s, bool intoc = true)
    {
        EXPECT_TRUE(s);
        if (!s) return nullptr;
        EXPECT_TRUE(s->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout")));
        s->rendersettings->Condition.clear();
        s->bookincludeintoc = intoc;
        return book.AddSection(std::move(s));
    }
    // Title page, table of contents and a main section of mainpages pages.
    std::unique_ptr<TGraphBook> book(int mainpages)
    {
        auto b = std::make_unique<TGraphBook>();
        add(*b, CreateGraphOutput(gtUserDefinedPage, nullptr, {}, nullptr), false);
        TGraphOutput *toc = add(*b, CreateGraphOutput(gtTableOfContents, nullptr, {}, nullptr), false);
        main = static_cast<PagedSection *>(add(*b, std::make_unique<PagedSection>(mainpages)));
        main->toc = toc;
        a4(*b->rendersettings);
        b->Build();
        return b;
    }
    // The page the output window gives the book's layout.
    static void a4(TRenderSettings &rs)
    {
        rs.PaperWidth = 210;
        rs.PaperHeight = 297;
        rs.LeftMargin = rs.RightMargin = rs.TopMargin = rs.BottomMargin = 15;
        rs.PrintWidth = 180;
        rs.PrintHeight = 267;
    }
    void layout(TGraphOutput &out) { LayoutOutput(out, canvas.get(), 96, 96); }

    QImage image{10, 10, QImage::Format_ARGB32_Premultiplied};
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TPainterCanvas> canvas;
    PagedSection *main = nullptr;
};

TEST_F(GraphBookTest, FourteenPagesWithBookPageNumbersAndResolvedCounts)
{
    auto b = book(12);
    layout(*b);
    PrepareAllPages(*b);
    EXPECT_EQ(b->numpages, 14);
    EXPECT_EQ(main->numpages, 12);
    EXPECT_EQ(main->bookpageoffset, 2);
    // Page 3 of the book is the main section's first page; its header counts book pages.
    EXPECT_EQ(main->header(1), QStringLiteral("3 12"));
    EXPECT_EQ(main->header(12), QStringLiteral("14 12"));
    // The count was unknown in the first pass and is shown in the second.
    for (int p = 1; p <= 12; ++p) EXPECT_FALSE(main->header(p).contains(QStringLiteral("#NA#"))) << p;
    // The contents did not know the main section's page at first; after the whole book
    // was prepared it does.
    EXPECT_TRUE(main->tocAtFirstLayout.contains(QStringLiteral("#NA#"))) << main->tocAtFirstLayout.toStdString();
    EXPECT_EQ(main->tocEntry(), QStringLiteral("Main3"));
    EXPECT_FALSE(b->Section(1)->relayout);
}

TEST_F(GraphBookTest, PagesToSections)
{
    auto b = book(12);
    layout(*b);
    struct Case {
        int page, section, inSection;
    };
    for (const Case &c : {Case{-3, 0, 1}, Case{0, 0, 1}, Case{1, 0, 1}, Case{2, 1, 1}, Case{3, 2, 1},
                          Case{14, 2, 12}, Case{15, -1, -1}, Case{1000, -1, -1}}) {
        int s = 7, p = 7;
        b->PageToSectionNumber(c.page, s, p);
        EXPECT_EQ(s, c.section) << c.page;
        EXPECT_EQ(p, c.inSection) << c.page;
        EXPECT_EQ(b->PageToSection(c.page), c.section < 0 ? nullptr : b->Section(c.section)) << c.page;
    }
    EXPECT_EQ(b->caption(0), QStringLiteral("Main")); // the book's title is its main part's
    EXPECT_EQ(b->caption(1), QStringLiteral("Main")); // and so is its title page's
    EXPECT_EQ(b->caption(2), GetText(11015).trimmed());
    EXPECT_EQ(b->caption(3), QStringLiteral("Main"));
    EXPECT_EQ(b->caption(15), QString());
}

TEST_F(GraphBookTest, PageToSectionBeforeTheBookIsPrepared)
{
    // Asked first, the page is found: the book is prepared up to it on the way.
    auto b = book(12);
    b->destcanvas = canvas.get();
    b->destHorzDpmm = b->destVertDpmm = 96 / 25.4;
    b->paperwidth = 210;
    b->paperheight = 297;
    b->printwidth = 180;
    b->printheight = 267;
    int s = -1, p = -1;
    b->PageToSectionNumber(14, s, p);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(p, 12);
}

TEST_F(GraphBookTest, BookWithoutSections)
{
    TGraphBook b;
    a4(*b.rendersettings);
    b.Build();
    layout(b);
    int s = 7, p = 7;
    for (int page : {0, 1, 2}) {
        b.PageToSectionNumber(page, s, p);
        EXPECT_EQ(s, -1);
        EXPECT_EQ(p, -1);
    }
    EXPECT_EQ(b.PageToSection(1), nullptr);
    EXPECT_EQ(b.RepAt(1, 50, 50), nullptr);
    b.destpage = 1;
    b.Render(1, false, false); // draws nothing
    EXPECT_EQ(b.caption(1), QString());
}

TEST_F(GraphBookTest, HitsButNoRectangleSelection)
{
    auto b = book(12);
    layout(*b);
    PrepareAllPages(*b);
    TLayoutRep *box = nullptr;
    for (TRep *r : *main->PagedReps())
        if (auto *h = dynamic_cast<TSubHeaderRep *>(r); h && h->page == 2) box = h;
    ASSERT_TRUE(box);
    const double x = box->posx + box->dx / 2, y = box->posy + box->dy / 2;
    EXPECT_EQ(b->RepAt(4, x, y), box);
    EXPECT_NE(b->RepAt(3, x, y), box);
    EXPECT_EQ(b->RepAt(15, x, y), nullptr);

    QList<TLayoutRep *> repl;
    QList<TRenderFont *> fontl;
    QList<TRenderContents *> fontcontentsl;
    main->RepsIn(2, 0, 0, 1000, 1000, repl, fontl, fontcontentsl);
    EXPECT_FALSE(repl.isEmpty()); // the section itself would select
    b->RepsIn(4, 0, 0, 1000, 1000, repl, fontl, fontcontentsl);
    EXPECT_TRUE(repl.isEmpty());
    EXPECT_TRUE(fontl.isEmpty());
    EXPECT_TRUE(fontcontentsl.isEmpty());
}

TEST_F(GraphBookTest, WritersJoinTheSections)
{
    auto b = book(3);
    layout(*b);
    PrepareAllPages(*b);
    QByteArray rtf;
    {
        QBuffer buf(&rtf);
        buf.open(QIODevice::WriteOnly);
        b->RenderRTF(buf, b->EnumFontNames(false), b->EnumColors());
    }
    EXPECT_EQ(QString::fromLatin1(rtf).count(QRegularExpression(QStringLiteral("\\\\sect(?![a-z])"))), 2);
    QByteArray txt;
    {
        QBuffer buf(&txt);
        buf.open(QIODevice::WriteOnly);
        b->RenderTXT(buf);
    }
    // Every section begins with its own byte order mark.
    EXPECT_EQ(txt.count("\xEF\xBB\xBF"), 3);
    EXPECT_TRUE(txt.contains("Part 3"));

    // Fonts and colours of all sections, each once.
    const QStringList fonts = b->EnumFontNames(false);
    EXPECT_EQ(fonts.size(), QSet<QString>(fonts.begin(), fonts.end()).size());
    for (const QString &f : main->EnumFontNames(false)) EXPECT_TRUE(fonts.contains(f)) << f.toStdString();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
    ASSERT_TRUE(SaveAsPDF(*b, pdf));
    EXPECT_QPDF_OK(pdf);
    const QString info = zolt::test::runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\b")))) << info.toStdString();
}

// Each kind of book is titled by its main part: the book itself, its title page as
// printed in every built-in layout (the title, and no sample word after it); the book
// composer still names the title page by its kind.
TEST_F(GraphBookTest, BooksAndTheirTitlePagesCarryTheBooksTitle)
{
    auto *a = new TIndividual;
    a->SetName(QStringLiteral("Anna /Berg/"));
    auto *c = new TIndividual;
    c->SetName(QStringLiteral("Carl /Berg/"));
    addChild(addFamily(c, nullptr), a);
    TIndividuals persons;
    persons.append(a);
    int layouts = 0;
    for (const TBuiltInLayout &builtIn : BuiltInLayouts()) {
        const QString name = QLatin1String(builtIn.name);
        if (!name.endsWith(QStringLiteral("ZoltReportLayout"))) {
            // A chart has no title page, but its layout's page block is shown in the
            // format ribbon: no sample word there either.
            TRenderSettings chart;
            chart.graphtype = gtAncestors;
            QString error;
            ASSERT_TRUE(chart.LoadFromXMLResource(name, &error)) << error.toStdString();
            for (int i = 0; i < chart.UserDefinedContents->Count(); ++i)
                EXPECT_FALSE(chart.UserDefinedContents->GetItem(i)->infostr.contains(QStringLiteral("test")))
                    << name.toStdString();
            continue;
        }
        ++layouts;
        for (const TGraphType gt : {gtBookOfAncestors, gtBookOfDescendants, gtBookOfPersons}) {
            SCOPED_TRACE(name.toStdString() + " book type " + std::to_string(int(gt)));
            std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gt, &persons, {}, nullptr);
            auto *b = dynamic_cast<TGraphBook *>(out.get());
            ASSERT_TRUE(b);
            for (int i = 0; i < b->SectionCount(); ++i)
                ASSERT_TRUE(b->Section(i)->LoadLayoutFromXMLResource(name));
            a4(*b->rendersettings);
            b->Build();
            layout(*b);
            const QString title = b->caption(0);
            EXPECT_FALSE(title.isEmpty());
            EXPECT_EQ(title, b->Section(2)->caption(0));
            EXPECT_EQ(b->caption(1), title);
            EXPECT_EQ(b->Section(0)->caption(0), GetText(11017).trimmed());
            QStringList printed;
            for (TRep *r : *b->Section(0)->PagedReps())
                if (auto *free = dynamic_cast<TFreeRep *>(r)) printed << shown(free);
            EXPECT_TRUE(printed.contains(title)) << printed.join(u'|').toStdString();
            EXPECT_FALSE(printed.join(u' ').contains(QStringLiteral("test"), Qt::CaseInsensitive))
                << printed.join(u'|').toStdString();
        }
    }
    EXPECT_EQ(layouts, 4);
    // A book of no kind, made in the composer, without sections: no title.
    EXPECT_EQ(TGraphBook().caption(0), QString());
}

TEST_F(GraphBookTest, FactoryBookAndItsBookmark)
{
    auto *a = new TIndividual;
    a->SetName(QStringLiteral("Anna /Berg/"));
    auto *c = new TIndividual;
    c->SetName(QStringLiteral("Carl /Berg/"));
    addFamily(a, c);
    addEvent(a, evOCCU)->eventtype = QStringLiteral("Baker");
    TIndividuals persons;
    persons.append(a);
    persons.append(c);
    std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gtBookOfPersons, &persons, {}, nullptr);
    auto *b = dynamic_cast<TGraphBook *>(out.get());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->SectionCount(), 4);
    EXPECT_EQ(b->graphtype, gtBookOfPersons);
    EXPECT_EQ(b->Section(3)->indexto, b->Section(2));

    std::unique_ptr<TBookmark> bm = b->CreateBookmark();
    auto *bb = dynamic_cast<TGraphBookBookmark *>(bm.get());
    ASSERT_TRUE(bb);
    ASSERT_EQ(bb->items.size(), 4u);
    EXPECT_EQ(bb->items[0]->graphtype, gtUserDefinedPage);
    EXPECT_FALSE(bb->items[0]->includeintoc);
    EXPECT_TRUE(bb->items[2]->includeintoc);
    EXPECT_EQ(bb->items[2]->graphtype, gtFamilyGrouplist);
    EXPECT_EQ(bb->items[3]->indexto, 2);
    EXPECT_EQ(bb->items[2]->indexto, -1);
    // The persons got UIDs, so that the bookmark finds them again.
    EXPECT_GT(a->UIDCount(), 0);

    // Laid out on A4, every contents entry knows its page and the pages are written.
    for (int i = 0; i < b->SectionCount(); ++i)
        EXPECT_TRUE(b->Section(i)->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout")));
    a4(*b->rendersettings);
    b->Build();
    layout(*b);
    PrepareAllPages(*b);
    EXPECT_GE(b->numpages, 4);
    for (TRep *r : *b->Section(1)->PagedReps())
        if (auto *e = dynamic_cast<TTableOfContentsRep *>(r)) {
            EXPECT_FALSE(shown(e).contains(QStringLiteral("#NA#"))) << shown(e).toStdString();
        }
    QTemporaryDir dir;
    const QString pdf = qEnvironmentVariableIsSet("ZOLT_KEEP_PDF") ? qEnvironmentVariable("ZOLT_KEEP_PDF")
                                                                    : dir.filePath(QStringLiteral("persons.pdf"));
    ASSERT_TRUE(SaveAsPDF(*b, pdf));
    EXPECT_QPDF_OK(pdf);

    std::unique_ptr<TGraphOutput> again = CreateOutputFromBookmark(*bm);
    auto *b2 = dynamic_cast<TGraphBook *>(again.get());
    ASSERT_TRUE(b2);
    ASSERT_EQ(b2->SectionCount(), 4);
    EXPECT_EQ(b2->Section(3)->indexto, b2->Section(2));
    EXPECT_FALSE(b2->Section(0)->bookincludeintoc);
    out.reset();
    again.reset();
}

} // namespace
