/*
 * Checks how graph outputs are created, given layouts and queried, with fakes in place of real
 * outputs and books. The fixture registers creators for the fakes before each of its tests; a test
 * then calls CreateGraphOutput or CreateOutputFromBookmark and reads from the fake which arguments
 * and layout loads reached it. Other tests build a FakeOutput by hand to check layout lookup,
 * conditions and the search for boxes at a place on a page. The creators are state shared beyond
 * one test, so teardown has to put the real ones back.
 */
#include "OutputFakes.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "output/InstallOutput.h"
#include "templates/Layout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using zolt::test::FakeBook;
using zolt::test::FakeOutput;
using zolt::test::TreeTest;

namespace
{

class GraphOutputTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // Type 0 gets no creator here, while TearDown clears from 0 on.
        for (int t = 1; t < GraphTypeCount; ++t)
            SetGraphOutputCreator(TGraphType(t), [](const TGraphOutputArgs &a) {
                // The fake starts as gtNone, so a test that reads back another graphtype knows
                // that CreateGraphOutput set it after the creator returned.
                auto o = std::make_unique<FakeOutput>(gtNone);
                o->args = a;
                return o;
            });
        SetGraphBookCreator([] { return std::make_unique<FakeBook>(); });
    }
    void TearDown() override
    {
        // Clearing has to come before InstallOutput, otherwise it would wipe out the creators just
        // installed.
        for (int t = 0; t < GraphTypeCount; ++t)
            SetGraphOutputCreator(TGraphType(t), {});
        SetGraphBookCreator({});
        // Later tests make real outputs through the factory.
        InstallOutput();
        TreeTest::TearDown();
    }

    // Gives null for an output that is not a FakeOutput. The tests use the result unchecked, so
    // call it just on outputs made by the fixture's creators.
    static FakeOutput *fake(TGraphOutput *o) { return dynamic_cast<FakeOutput *>(o); }

    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper but not
    // the calling test. The file is flushed and closed when f goes out of scope, so it can be read
    // as soon as the call returns.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(GraphOutputTest, FactoryMakesEveryTypeThroughItsCreator)
{
    auto *a = new TIndividual;
    auto *b = new TIndividual;
    TIndividuals persons{a, b};
    TEventCodeSet events;
    events.set(evBIRT);
    FakeOutput indexTarget;
    // Stops before the book types, which are built from sections and have their own test. This
    // relies on the enum keeping the plain types below gtBookOfAncestors.
    for (int t = 1; t < gtBookOfAncestors; ++t) {
        auto out = CreateGraphOutput(TGraphType(t), &persons, events, &indexTarget);
        ASSERT_NE(out, nullptr) << t;
        EXPECT_EQ(out->graphtype, TGraphType(t));
        EXPECT_EQ(out->rendersettings->graphtype, TGraphType(t));
        const TGraphOutputArgs &args = fake(out.get())->args;
        EXPECT_EQ(args.startindi, a);
        EXPECT_EQ(args.secondindi, b);
        EXPECT_EQ(args.indexto, &indexTarget);
        // The caller's events pass through unchanged except for two list types, which replace
        // them. With evBIRT passed in, gtOccupationsList must receive evOCCU alone and caption
        // 11014, while other plain types keep evBIRT and caption 0.
        TEventCodeSet wanted = events;
        int caption = 0;
        if (t == gtOccupationsList) {
            wanted.reset();
            wanted.set(evOCCU);
            caption = 11014;
        } else if (t == gtCauseOfDeathList) {
            wanted.reset();
            wanted.set(evDEAT);
            caption = CauseOfDeathListCaptionId;
        }
        EXPECT_EQ(args.events, wanted) << t;
        EXPECT_EQ(args.captionid, caption) << t;
    }
    EXPECT_NE(CauseOfDeathListCaptionId, 11016);

    EXPECT_EQ(CreateGraphOutput(gtNone, &persons, events, nullptr), nullptr);
    // A value outside the enum must give null too. This holds as long as GraphTypeCount is at most
    // 200, since SetUp would otherwise have registered a creator for it.
    EXPECT_EQ(CreateGraphOutput(TGraphType(200), &persons, events, nullptr), nullptr);
    TIndividuals one{a};
    auto single = CreateGraphOutput(gtCousins, &one, {}, nullptr);
    EXPECT_EQ(fake(single.get())->args.secondindi, nullptr);
    // The temporary output lives until the comparison is finished, so the raw pointer from get()
    // is still valid when startindi is read.
    EXPECT_EQ(fake(CreateGraphOutput(gtAncestors, nullptr, {}, nullptr).get())->args.startindi, nullptr);
    SetGraphOutputCreator(gtTasks, {}); // a type no builder filled yet
    EXPECT_EQ(CreateGraphOutput(gtTasks, nullptr, {}, nullptr), nullptr);
}

TEST_F(GraphOutputTest, BooksGetFourSections)
{
    auto *a = new TIndividual;
    TIndividuals persons{a};
    struct {
        TGraphType book, main;
    } cases[] = {{gtBookOfAncestors, gtAhnentafel},
                 {gtBookOfDescendants, gtRegister},
                 {gtBookOfPersons, gtFamilyGrouplist}};
    for (const auto &c : cases) {
        auto out = CreateGraphOutput(c.book, &persons, {}, nullptr);
        auto *book = dynamic_cast<FakeBook *>(out.get());
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->graphtype, c.book);
        ASSERT_EQ(book->SectionCount(), 4);
        // The order matters: the title page comes first, then the contents, the main part and the
        // index. Only the third type differs between the books.
        const TGraphType types[] = {gtUserDefinedPage, gtTableOfContents, c.main, gtEvents};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(book->Section(i)->graphtype, types[i]) << i;
            EXPECT_EQ(book->Section(i)->book, book);
            EXPECT_EQ(book->Section(i)->bookincludeintoc, i != 0) << i; // title page not listed
        }
        // The title page is made without persons, whereas the main section starts from the person
        // passed in.
        EXPECT_EQ(fake(book->Section(0))->args.individuals, nullptr);
        EXPECT_EQ(fake(book->Section(2))->args.startindi, a);
        const TGraphOutputArgs &index = fake(book->Section(3))->args;
        // The index must refer to the main section, so that section has to exist before the index
        // is created.
        EXPECT_EQ(index.indexto, book->Section(2));
        TEventCodeSet occupations;
        occupations.set(evOCCU);
        EXPECT_EQ(index.events, occupations);
    }
    // The section creators are still registered here, so the null result comes from the missing
    // book creator alone.
    SetGraphBookCreator({});
    EXPECT_EQ(CreateGraphOutput(gtBookOfPersons, &persons, {}, nullptr), nullptr);
}

TEST_F(GraphOutputTest, BookmarksLoadTheStandardLayoutFirst)
{
    FakeOutput source(gtAncestors);
    source.rendersettings->LoadFromXMLResource(QStringLiteral("Standard_ZoltChartLayout"));
    QByteArray layout;
    source.rendersettings->SaveToXMLstring(layout, true);

    // Each fake logs its layout loads in order. The standard layout depends on the output type,
    // chart for gtAncestors and report for gtIndiList, even though both bookmarks carry the same
    // XML. Loading it after the bookmark's XML would reverse the log and fail the test.
    struct {
        TGraphType type;
        QStringList loads;
    } cases[] = {
        {gtAncestors, {QStringLiteral("resource:Standard_ZoltChartLayout"), QStringLiteral("xml")}},
        {gtIndiList, {QStringLiteral("resource:Standard_ZoltReportLayout"), QStringLiteral("xml")}},
    };
    for (const auto &c : cases) {
        TGraphOutputBookmark bm;
        bm.graphtype = c.type;
        bm.includeintoc = false;
        bm.Layout = layout;
        auto out = CreateOutputFromBookmark(bm);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(fake(out.get())->loads, c.loads);
        EXPECT_FALSE(out->bookincludeintoc);
        EXPECT_EQ(out->LayoutName, QString()); // the bookmark's own layout counts
    }
    // A bookmark whose graphtype was never set yields no output.
    TGraphOutputBookmark unknown;
    EXPECT_EQ(CreateOutputFromBookmark(unknown), nullptr);
}

TEST_F(GraphOutputTest, BookBookmarkLinksSectionsByPosition)
{
    TGraphBookBookmark bm;
    // Each entry is the zero-based position of the section to link to, with -1 for none. Sections
    // 1 and 2 point at each other, so one link runs forward: links can be resolved only after the
    // sections have been created.
    const int indexto[] = {-1, 2, 1, 9, 4};
    for (int target : indexto) {
        auto item = std::make_unique<TGraphOutputBookmark>();
        item->graphtype = gtIndiList;
        item->indexto = target;
        bm.items.push_back(std::move(item));
    }
    auto out = CreateOutputFromBookmark(bm);
    auto *book = dynamic_cast<FakeBook *>(out.get());
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->SectionCount(), 5);
    EXPECT_EQ(book->Section(0)->indexto, nullptr);
    EXPECT_EQ(book->Section(1)->indexto, book->Section(2));
    EXPECT_EQ(book->Section(2)->indexto, book->Section(1));
    EXPECT_EQ(book->Section(3)->indexto, nullptr); // beyond the sections
    EXPECT_EQ(book->Section(4)->indexto, nullptr); // itself
    EXPECT_EQ(book->Section(1)->book, book);
}

TEST_F(GraphOutputTest, LoadLayoutByName)
{
    QTemporaryDir dir;
    // The result is dereferenced unchecked, so both names must exist as built-in layouts.
    const QByteArray report = *BuiltInLayoutData(QStringLiteral("Standard_ZoltReportLayout"));
    const QByteArray chart = *BuiltInLayoutData(QStringLiteral("Standard_ZoltChartLayout"));
    writeFile(dir.filePath(QStringLiteral("Mine.ZoltReportLayout")), report);
    writeFile(dir.filePath(QStringLiteral("standard.ZoltChartLayout")), chart);
    writeFile(dir.filePath(QStringLiteral("Broken.ZoltReportLayout")), "<html><body");
    // The folder must exist before the next write, because QFile does not create missing
    // directories.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    writeFile(dir.filePath(QStringLiteral("sub/Inner.ZoltReportLayout")), report);
    writeFile(dir.filePath(QStringLiteral("Outer.ZoltReportLayout")), report);
    // Seen from this folder, "../Outer" names a file that exists. The fallback expected below
    // therefore shows that the path in the name was refused, not that the file was missing.
    const QString folder = dir.filePath(QStringLiteral("sub"));

    // layoutName tells a hit from a fallback: a layout found by name keeps the requested name,
    // while a fallback reports the full resource name. So "Standard" for gtIndiList stays
    // "Standard", but "Missing" becomes "Standard_ZoltReportLayout". The file suffix has to fit
    // the type as well, which is why "standard", present just as a chart file, falls back for a
    // report.
    struct {
        TGraphType type;
        const char *name;
        QString folder;
        const char *layoutName;
    } cases[] = {
        {gtIndiList, "Standard", dir.path(), "Standard"},
        {gtAncestors, "Standard", dir.path(), "Standard"},
        {gtIndiList, "Mine", dir.path(), "Mine"},
        {gtIndiList, "Quadra", dir.path(), "Standard_ZoltReportLayout"}, // charts only
        {gtAncestors, "standard", dir.path(), "standard"},               // a file, not the built-in
        {gtIndiList, "standard", dir.path(), "Standard_ZoltReportLayout"},
        {gtIndiList, "Missing", dir.path(), "Standard_ZoltReportLayout"},
        {gtIndiList, "Broken", dir.path(), "Standard_ZoltReportLayout"},
        {gtAncestors, "Glow", dir.path(), "Glow"}, // a built-in colour scheme
        {gtAncestors, "Condensed", dir.path(), "Condensed"},
        {gtIndiList, "sub/Inner", dir.path(), "Standard_ZoltReportLayout"},
        {gtIndiList, "sub\\Inner", dir.path(), "Standard_ZoltReportLayout"},
        {gtIndiList, "../Outer", folder, "Standard_ZoltReportLayout"},
        {gtIndiList, "..", folder, "Standard_ZoltReportLayout"},
    };
    for (const auto &c : cases) {
        FakeOutput out(c.type);
        // Set beforehand so that the check below proves LoadLayout resets the flag, on a fallback
        // too.
        out.LayoutModified = true;
        EXPECT_TRUE(out.LoadLayout(QString::fromUtf8(c.name), c.folder)) << c.name;
        EXPECT_EQ(out.LayoutName, QString::fromUtf8(c.layoutName)) << c.name;
        EXPECT_FALSE(out.LayoutModified);
    }
    // Without a graph type there is no standard layout to fall back on, so this is the case where
    // LoadLayout returns false.
    FakeOutput none(gtNone);
    EXPECT_FALSE(none.LoadLayout(QStringLiteral("Standard"), dir.path()));

    FakeBook book;
    book.graphtype = gtBookOfAncestors;
    for (TGraphType t : {gtUserDefinedPage, gtAhnentafel})
        book.AddSection(std::make_unique<FakeOutput>(t));
    // A book hands the layout on to its sections and keeps its own LayoutName empty.
    EXPECT_TRUE(book.LoadLayout(QStringLiteral("Mine"), dir.path()));
    EXPECT_EQ(book.Section(1)->LayoutName, QStringLiteral("Mine"));
    EXPECT_EQ(book.LayoutName, QString());
}

TEST_F(GraphOutputTest, ConditionAcceptsOnlyTheTextTrue)
{
    // An empty condition accepts everything. Otherwise the evaluated text decides: "1=1" gives
    // TRUE and passes, while a plain "1" stays "1" and is refused. The unparsable "(" is refused
    // as well.
    struct {
        const char *condition;
        bool accepted;
    } cases[] = {
        {"", true}, {"TRUE", true}, {"1", false}, {"1=1", true}, {"1=2", false},
        {"SEX=\"M\"", true}, {"SEX=\"F\"", false}, {"(", false},
    };
    for (const auto &c : cases) {
        FakeOutput out;
        out.rendersettings->Condition = QString::fromUtf8(c.condition);
        out.BuildCondition();
        // Only an empty condition leaves parsedcondition null; even "(" must leave an object
        // behind, so null can mean "no condition".
        EXPECT_EQ(out.parsedcondition == nullptr, c.condition[0] == 0);
        EXPECT_EQ(out.CheckCondition([](const QString &id) {
            return id == u"SEX" ? QStringLiteral("M") : QString();
        }), c.accepted) << c.condition;
    }
}

TEST_F(GraphOutputTest, CollectRepInRectTakesBoxesOrTheFontsOfCoveredLines)
{
    TRenderContents block(cmIndi);
    for (int i = 0; i < 3; ++i)
        block.Add(std::make_unique<TRenderContent>(QStringLiteral("NAME")))->basicfont->size = 8 + i;
    FakeOutput out;
    auto *rep = new TFreeRep(&out, &out.reps, &block);
    out.reps.append(rep);
    rep->page = 1;
    rep->posx = 10;
    rep->posy = 10;
    rep->dx = 30;
    rep->dy = 20;
    rep->displaylist = std::make_unique<TRenderList>();
    const int lineItems[] = {0, 1, 0, 2};
    for (int line = 0; line < 4; ++line) {
        auto e = std::make_unique<TRenderListEntry>();
        e->idx = lineItems[line];
        // Line positions are relative to the box. With posy 10 and a height of 4, the lines cover
        // 10-14, 15-19, 20-24 and 25-29 on the page, inside a box that covers 10-30.
        e->ymm = float(line * 5);
        e->xmm = 1;
        e->wmm = 20;
        e->hmm = 4;
        rep->displaylist->Add(std::move(e));
    }
    TRenderFont *f0 = block.GetItem(0)->basicfont.get();
    TRenderFont *f1 = block.GetItem(1)->basicfont.get();
    TRenderFont *f2 = block.GetItem(2)->basicfont.get();

    // A box or line counts only when it lies wholly inside the rectangle. The second case ends at
    // y 25, short of the box's end at 30, so it yields fonts but no box. The fourth spans 12 to 14
    // and cuts through the first line, so it yields nothing.
    struct {
        double x, y, w, h;
        bool collected;
        QList<TRenderFont *> fonts;
    } cases[] = {
        {0, 0, 100, 100, true, {f0, f1, f2}},
        {0, 0, 100, 25, false, {f0, f1}}, // lines 1 to 3: item 0 twice, once listed
        {0, 24, 100, 10, false, {f2}},
        {0, 12, 100, 2, false, {}},
        {200, 200, 5, 5, false, {}},
    };
    for (const auto &c : cases) {
        QList<TLayoutRep *> repl;
        QList<TRenderFont *> fontl;
        QList<TRenderContents *> blocks;
        CollectRepInRect(rep, 1, c.x, c.y, c.w, c.h, repl, fontl, blocks);
        EXPECT_EQ(repl.size(), c.collected ? 1 : 0) << c.y;
        EXPECT_EQ(fontl, c.fonts) << c.y;
        // blocks runs parallel to fontl, with one entry per font naming the block it belongs to,
        // so the same block is repeated.
        EXPECT_EQ(blocks, QList<TRenderContents *>(c.fonts.size(), &block));
    }
    QList<TLayoutRep *> repl;
    QList<TRenderFont *> fontl;
    QList<TRenderContents *> blocks;
    // Same place but page 2, while the box is on page 1.
    CollectRepInRect(rep, 2, 0, 0, 100, 100, repl, fontl, blocks);
    EXPECT_TRUE(repl.isEmpty() && fontl.isEmpty());
}

TEST_F(GraphOutputTest, WhoIsAtFindsOnlyPersons)
{
    FakeOutput out;
    auto *hans = new TIndividual;
    auto *fam = new TFamily;
    auto *pr = new TIndiRep(hans, nullptr, &out, &out.reps, nullptr);
    auto *fr = new TFamRep(fam, nullptr, nullptr, nullptr, &out, &out.reps, nullptr);
    out.reps << pr << fr;
    // The casts give the list a single element type; with two different pointer types the loop
    // would not compile.
    for (TLayoutRep *r : {static_cast<TLayoutRep *>(pr), static_cast<TLayoutRep *>(fr)}) {
        r->page = 1;
        r->dx = r->dy = 5;
    }
    pr->posx = pr->posy = 0;
    fr->posx = fr->posy = 10;
    EXPECT_EQ(out.WhoIsAt(1, 2, 2), hans);
    // This point is inside the family box, which covers 10 to 15 both ways, yet must give null.
    // The next one hits no box at all.
    EXPECT_EQ(out.WhoIsAt(1, 12, 12), nullptr);
    EXPECT_EQ(out.WhoIsAt(1, 50, 50), nullptr);
}

TEST(GraphOutputBasics, HintsAndLines)
{
    THintList hints;
    // A made-up address that serves purely as an identity and must never be dereferenced.
    auto *a = reinterpret_cast<TIndividual *>(0x10);
    hints.Add(hideAncestorsHint, a);
    hints.Add(hideAncestorsHint, a);
    hints.Add(hideDescendentsHint, a);
    // Three calls to Add leave two hints, as the repeated pair is dropped. The second distinct
    // hint therefore sits at index 1.
    EXPECT_EQ(hints.Count(), 2);
    EXPECT_EQ(hints.indexof(hideDescendentsHint, a), 1);
    hints.Remove(hideAncestorsHint, a);
    EXPECT_FALSE(hints.HasHint(hideAncestorsHint, a));
    EXPECT_TRUE(hints.HasHint(hideDescendentsHint, a));

    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // Bytes are written as they are, so the two-byte UTF-8 sequence survives, while the QString
    // overload turns the same letter into the single byte E9. Both append CR LF.
    WriteAnsiLine(buf, QByteArray("caf\xc3\xa9"));
    WriteAnsiLine(buf, QStringLiteral("caf\u00e9"));
    EXPECT_EQ(buf.data(), QByteArray("caf\xc3\xa9\r\ncaf\xe9\r\n"));
    EXPECT_EQ(GraphTypeImageIndex(gtTableOfContents), 209);
    EXPECT_EQ(GraphTypeImageIndex(gtBirthdaylist), 208);
    EXPECT_EQ(GraphTypeImageIndex(gtIndiList), 68);
}

} // namespace
