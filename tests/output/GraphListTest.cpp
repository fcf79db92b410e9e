/*
 * Checks list outputs from build to file: sort keys, page breaks, the boxes each kind of list
 * makes, page captions, bookmarks and the text, RTF, HTML and PDF writers. Tests of sorting and
 * paging work on a small hand-made list with fixed millimetre sizes, so expected positions can be
 * worked out on paper. The others create persons and families, let the factory make an output,
 * load a layout, change its settings and only then build it. Boxes are compared as short strings,
 * which show order, numbers and links at once. Pages exist only after a separate preparation step,
 * which several tests run in pieces or repeat to prove that the result stays the same.
 */
#include "OutputTestSupport.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "model/GEDCOMclassesRelation.h"
#include "model/Language.h"
#include "output/Canvas.h"
#include "output/GraphList.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "output/PersonLists.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

using zolt::test::TreeTest;
using namespace zolt;

namespace
{

// A list whose boxes are sub-headers of given line counts on a 50 mm page with 10 mm
// margins (a 30 mm body); without a canvas every text run is 1 mm high.
class TestList : public TGraphList
{
public:
    TestList()
    {
        // With the background padding at zero the body starts exactly at the margin, so the first
        // box of a page is expected at y = 10 and the body ends at y = 40.
        TRenderSettings &rs = *rendersettings;
        rs.LeftMargin = rs.TopMargin = rs.RightMargin = rs.BottomMargin = 10;
        paperwidth = 100;
        paperheight = 50;
        printwidth = 80;
        if (!rs.BackgroundContents->basicframe) rs.BackgroundContents->basicframe = std::make_unique<TRenderFrame>();
        rs.BackgroundContents->basicframe->SetPadding(0, 0, 0, 0);
    }
    // The defaults of -1 leave width and position to the layout. Giving both places boxes side by
    // side: two boxes 30 wide at x = 0 and x = 30 form one row.
    struct Box {
        int lines;
        bool breakBefore = false;
        double presetWidth = -1;
        double posx = -1;
    };
    std::vector<Box> boxes;
    void Build() override
    {
        for (size_t i = 0; i < boxes.size(); ++i) {
            // Each box gets contents of its own because line count and page break differ from box
            // to box, while a sub-header normally shares one block from the render settings.
            auto block = std::make_unique<TRenderContents>(cmSubheader);
            block->basicframe = std::make_unique<TRenderFrame>();
            block->basicframe->SetPadding(0, 0, 0, 0);
            if (boxes[i].breakBefore) block->basicframe->pagebreakbefore = pbbAlways;
            for (int l = 0; l < boxes[i].lines; ++l) {
                block->Add(std::make_unique<TRenderContent>(QStringLiteral("TITLE")));
                block->AddNewline();
            }
            // The title carries the index of the box, "b0", "b1" and so on, which is how pages()
            // names it later.
            auto *r = new TSubHeaderRep(0, QStringLiteral("b%1").arg(i), block.get(), this, &replist);
            r->dx = boxes[i].presetWidth;
            r->posx = boxes[i].posx;
            replist.append(r);
            // The box was given a plain pointer to this block, so the list keeps the block. Moving
            // the unique_ptr leaves the block at its address. A test can also still change fonts
            // here after Build() and before the pages are prepared.
            blocks.push_back(std::move(block));
        }
        FinishBuild();
    }
    // "title:page" of the body boxes in list order (continuations as "+").
    QString pages() const
    {
        // The string also holds the vertical position: "b3:3@15" is box 3 on page 3 at y = 15. A
        // box that was not placed shows as "-1@-1". Page boxes are skipped, and what remains is
        // either a continuation or a sub-header made by Build(), which is what makes the static
        // casts valid.
        QStringList out;
        for (TRep *r : replist) {
            if (dynamic_cast<TOutputRep *>(r)) continue;
            auto *l = static_cast<TLayoutRep *>(r);
            const QString name = dynamic_cast<TOverflowRep *>(r) ? QStringLiteral("+")
                                                                 : static_cast<TSubHeaderRep *>(r)->title;
            out << name + u':' + QString::number(l->page) + u'@' + QString::number(l->posy);
        }
        return out.join(u' ');
    }
    std::vector<std::unique_ptr<TRenderContents>> blocks;
};

// Fixture for tests that need real persons. Its helpers build small trees, run the factory with
// the standard layout and turn the resulting boxes into strings.
class GraphListTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // Other fixtures of this program replace the creators.
        RegisterGraphLists();
    }
    // Creating a person is enough to make it part of the tree: the sort test drops the returned
    // pointers and still finds all six in a list made without start persons.
    static TIndividual *person(const char *name, TGender sex = sexunknown)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(name));
        p->Fsex = sex;
        return p;
    }
    // Either partner may be null. The children are added in the order given, and the tests rely on
    // that order for siblings, for example S, C, T.
    static TFamily *family(TIndividual *h, TIndividual *w, std::initializer_list<TIndividual *> kids)
    {
        TFamily *f = addFamily(h, w);
        for (TIndividual *c : kids) addChild(f, c);
        return f;
    }
    // The order matters: loading the layout comes first, then its condition is cleared so that it
    // filters nobody, then the test's own settings go on top, and Build() runs last because it
    // works from them. The person list is local and gone on return, so an output that is built
    // again later has to live without it.
    static std::unique_ptr<TGraphOutput> list(TGraphType gt, std::initializer_list<TIndividual *> persons,
                                              const std::function<void(TRenderSettings &)> &setup = {})
    {
        TIndividuals l;
        for (TIndividual *p : persons) l.append(p);
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gt, &l, {}, nullptr);
        EXPECT_TRUE(out);
        EXPECT_TRUE(out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout")));
        out->rendersettings->Condition.clear();
        if (setup) setup(*out->rendersettings);
        out->Build();
        return out;
    }
    // The person boxes of the list as "first names" plus a field.
    static QString names(TGraphOutput &out, const std::function<QString(TIndiRep *)> &extra = {})
    {
        // Sub-headers appear as "#" with their number, if it is not zero, and their title;
        // families as "&" with the husband's first name, or a bare "&" without a husband. So
        // "#5023 1" is number 5023 with the title " 1". Boxes of other kinds are left out, so an
        // empty result does not mean an empty list.
        QStringList r;
        for (TRep *rep : *out.PagedReps()) {
            if (auto *s = dynamic_cast<TSubHeaderRep *>(rep)) {
                r << u'#' + (s->lng_prefix ? QString::number(s->lng_prefix) : QString()) + s->title;
            } else if (auto *ir = dynamic_cast<TIndiRep *>(rep)) {
                r << ir->indi->GetFirstName() + (extra ? extra(ir) : QString());
            } else if (auto *fr = dynamic_cast<TFamRep *>(rep)) {
                r << QStringLiteral("&") + (fr->fam->Husband ? fr->fam->Husband->GetFirstName() : QString());
            }
        }
        return r.join(u',');
    }
    static void setSort(TRenderSettings &rs, std::initializer_list<const char *> paths, bool subheaders = false)
    {
        // The entries of the loaded layout have to go first, otherwise they would still sort ahead
        // of the ones added here.
        rs.SortList->Clear();
        for (const char *p : paths) rs.SortList->AddSort(QString::fromUtf8(p), sortnullslast, subheaders);
    }
};

// Stands in for a record when sort keys are made: it answers from a map, and a name not in the map
// gives an empty string, which counts as a null value.
class FakeRep : public TNonRecordRep
{
public:
    explicit FakeRep(QMap<QString, QString> v) : TNonRecordRep(nullptr, nullptr, nullptr, nullptr), values(std::move(v)) {}
    QString GetInfo(const QString &Info, TRepList *) override { return values.value(Info); }
    QMap<QString, QString> values;
};

// Makes the control characters of a sort key readable in the expected strings: U+0000 becomes "|",
// others below U+0020 become "^" and two hex digits, and U+00FF becomes "~".
QString visible(const QString &key)
{
    QString s;
    for (QChar c : key) {
        if (c.unicode() == 0) s += u'|';
        else if (c.unicode() < 0x20) s += QStringLiteral("^%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else if (c.unicode() == 0xFF) s += u'~';
        else s += c;
    }
    return s;
}

// A key is the value, a U+0000 and the number passed in, padded to ten digits. An empty value
// leaves the first part empty, or puts "ZZZ" and U+00FF there to sort last; when nulls are
// suppressed, the skip flag is set instead. The table also shows that underscores and trailing
// blanks are dropped from "Ab_c  ".
TEST(GraphListSortKey, ModesMirrorNegativesAndCap)
{
    TestList out;
    struct {
        const char *value;
        TSortNullMode mode;
        bool ascending;
        const char *key;
        bool skip;
    } cases[] = {
        {"", sortnullsfirst, true, "|0000000007", false},
        {"", sortnullslast, true, "ZZZ~|0000000007", false},
        {"", suppressnulls, true, "0000000007", true},
        {"Ab_c  ", sortnullslast, true, "Abc|0000000007", false},
        {"-995", sortnullslast, true, "^1f005|0000000007", false},
        {"-990", sortnullslast, true, "^1f010|0000000007", false},
        {"-5", sortnullslast, true, "-5|0000000007", false},
        {"Az9-!", sortnullslast, false, "Za0^1e^1f|0000000007", false},
        {"-995", sortnullslast, false, "!994|0000000007", false},
    };
    // Negative numbers are stored as a complement so that text order is number order: -995 gives
    // 005 and -990 gives 010, both behind U+001F. Descending order then mirrors that stored form,
    // character by character: 005 turns into 994 and 010 into 989, so -990 comes before -995.
    for (const auto &k : cases) {
        TSortList sl;
        sl.AddSort(QStringLiteral("V"), k.mode, false)->ascending = k.ascending;
        FakeRep rep({{QStringLiteral("V"), QString::fromUtf8(k.value)}});
        QString key;
        bool skip = false;
        out.MakeSortString(sl, &rep, 7, key, skip);
        EXPECT_EQ(visible(key), QString::fromUtf8(k.key)) << k.value;
        EXPECT_EQ(skip, k.skip) << k.value;
    }
    TSortList sl;
    sl.AddSort(QStringLiteral("V"), sortnullslast, false);
    // A value of 1000 characters is cut to the maximum length. The separator and the ten digits
    // are added after the cut, so they are never lost.
    FakeRep rep({{QStringLiteral("V"), QString(1000, u'x')}});
    QString key;
    bool skip = false;
    out.MakeSortString(sl, &rep, 1, key, skip);
    EXPECT_EQ(key.size(), TGraphList::MaxSortValueLength + 1 + 10);
}

TEST(GraphListSortKey, TrieOrdersUnicodeCaseInsensitivelyKeepingGroups)
{
    // The expected order depends on the collation of the default locale, so it is set before the
    // trie is made and put back to the C locale afterwards, because the setting holds for the
    // whole program.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TSortTrie trie;
    const char *keys[] = {"Zeta", "Юрий", "Mann", "Łoś", "lb", "Lang", "La", "Ωmega", "L", "Lc", "Zeta"};
    std::vector<QString> texts;
    // The vector is filled completely before the next loop hands out addresses of its elements; a
    // push_back after that could move the strings and leave the trie with dangling pointers. The
    // added U+0000 ends each key and is chopped off again in the walk.
    for (const char *k : keys) texts.push_back(QString::fromUtf8(k) + QChar(0));
    for (QString &t : texts) trie.Add(t, &t);
    trie.Sort();
    QStringList order;
    trie.Walk([&](void *p) { order << static_cast<QString *>(p)->chopped(1); });
    QLocale::setDefault(QLocale::c());
    // "l" was added before "L": equal letters keep their groups in first-added order;
    // the separator U+0000 puts "L" before its extensions.
    EXPECT_EQ(order.join(u',').toStdString(), "lb,L,La,Lang,Lc,Łoś,Mann,Zeta,Zeta,Ωmega,Юрий");
}

// Pagination

TEST(GraphListPages, EmptyListHasOnePage)
{
    TestList out;
    out.Build();
    // Asking for page 10 stops at the end of the list, and even an empty list has one page. As
    // there are no body boxes, the three boxes counted below are those of the page itself. The
    // point (5, 5) lies in the 10 mm margin, where nothing is hit.
    out.PreparePage(10);
    EXPECT_EQ(out.numpages, 1);
    EXPECT_EQ(out.replist.size(), 3);
    EXPECT_EQ(out.RepAt(1, 5, 5), nullptr);
}

TEST(GraphListPages, BreaksOverflowRowsAndIncrementalPreparation)
{
    struct Case {
        const char *name;
        std::vector<TestList::Box> boxes;
        // Worked out at 1 mm a line with a body from 10 to 40. In the overflow case, b1 with 40
        // lines does not start in the 20 mm left on page 1 but on page 2, and goes on as "+" on
        // page 3. In the row case, b0 ends at 37 and b2 would end at 39, but b3 would reach 42, so
        // both move. The 5 mm of b3 then put b4 at 15, and b1 without lines is never placed.
        const char *pages;
    } cases[] = {
        {"two forced breaks", {{5}, {5, true}, {5, true}, {5}}, "b0:1@10 b1:2@10 b2:3@10 b3:3@15"},
        {"overflow", {{10}, {40}}, "b0:1@10 b1:2@10 +:3@10"},
        // b2 fits, b3 on its row does not: the row moves, b4 starts below the taller one.
        {"row moves whole", {{27}, {0}, {2, false, 30, 0}, {5, false, 30, 30}, {1}},
         "b0:1@10 b1:-1@-1 b2:2@10 b3:2@10 b4:2@15"},
    };
    for (const Case &k : cases) {
        TestList all;
        all.boxes = k.boxes;
        all.Build();
        // Asking for the largest page number lays out the whole list in one call. This result is
        // the reference for the stepwise run below.
        all.PreparePage(INT_MAX);
        EXPECT_EQ(all.pages().toStdString(), k.pages) << k.name;
        TestList stepwise;
        stepwise.boxes = k.boxes;
        stepwise.Build();
        // The page count stays at -1 until the end of the list is reached, so it serves as the
        // loop condition. The guard turns a pagination that never ends into a failed comparison
        // instead of a hanging test.
        int guard = 0;
        while (stepwise.numpages == -1 && ++guard < 100) stepwise.PreparePage(stepwise.preparedpages + 1);
        EXPECT_EQ(stepwise.pages().toStdString(), all.pages().toStdString()) << k.name;
        EXPECT_EQ(stepwise.numpages, all.numpages) << k.name;
        // Thrown display lists give the same pages again, without the old page boxes.
        const qsizetype boxes = all.replist.size();
        // Preparing pages added page boxes and continuations to the list. If they were not removed
        // here, the second run would add them again and the size compared at the end would grow.
        all.ThrowDisplayLists();
        EXPECT_EQ(all.numpages, -1);
        all.PreparePage(INT_MAX);
        EXPECT_EQ(all.pages().toStdString(), k.pages) << k.name;
        EXPECT_EQ(all.replist.size(), boxes) << k.name;
    }
}

TEST(GraphListPages, RepAtBordersAndBackground)
{
    TestList out;
    out.boxes = {{5}};
    out.Build();
    out.PreparePage(1);
    // The list has a single body box, yet it is at index 1, because a page box stands before it
    // once the page is prepared.
    auto *box = static_cast<TLayoutRep *>(out.replist[1]);
    ASSERT_TRUE(dynamic_cast<TSubHeaderRep *>(box));
    EXPECT_EQ(out.RepAt(1, box->posx + 1, box->posy + 1), box);
    // The lower edge no longer belongs to the box: it covers 10 up to but not including 15, and a
    // hit at y = 15 finds a page box behind it.
    TLayoutRep *edge = out.RepAt(1, box->posx + 1, box->posy + box->dy);
    EXPECT_NE(edge, box);
    EXPECT_TRUE(dynamic_cast<TOutputRep *>(edge));
    EXPECT_EQ(out.RepAt(1, 5, 5), nullptr);
    EXPECT_EQ(out.RepAt(2, box->posx + 1, box->posy + 1), nullptr);
}

// A line taller than the page body gets a page of its own; pagination ends.
TEST(GraphListPages, LineTallerThanThePageEnds)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    // Declared after the canvas so that it is destroyed first and never holds a pointer to a
    // canvas that is gone.
    TestList out;
    out.boxes = {{3}, {3}, {3}};
    out.Build();
    // This has to happen after Build(), which creates the blocks, and before the pages are
    // prepared, when the lines are measured.
    for (auto &b : out.blocks)
        for (int i = 0; i < b->Count(); ++i)
            if (b->GetItem(i)->basicfont) b->GetItem(i)->basicfont->size = 400;
    // Without a canvas each run would count as 1 mm and the large font would have no effect. The
    // resolution is given in dots per millimetre: 96 / 25.4 is about 3.78.
    out.destcanvas = &canvas;
    out.destHorzDpmm = out.destVertDpmm = 96 / 25.4;
    out.PreparePage(INT_MAX);
    // One line a page; a continuation left with nothing to show is passed over.
    EXPECT_EQ(out.numpages, 9) << out.pages().toStdString();
    // Three boxes of three lines give the nine pages. A box left without a page is accepted only
    // if it is a continuation with no height; anything else would be lost text.
    for (TRep *r : out.replist)
        if (auto *l = static_cast<TLayoutRep *>(r); !dynamic_cast<TOutputRep *>(r) && l->page < 1) {
            EXPECT_TRUE(dynamic_cast<TOverflowRep *>(r) && l->dy <= 0) << out.pages().toStdString();
        }
}

// Sort order, ties, subheaders and numbers of the individual list

TEST_F(GraphListTest, IndividualListSortsWithSubheadersAndNumbers)
{
    person("Anna /Berg/");
    person("Carl /Adam/");
    person("Bert /Berg/");
    person("Anna /Adam/");
    person("Anna /Berg/");
    person("Nobody");
    // No start persons are given, so the list covers the whole tree. The numbers follow the sorted
    // order, not the order of creation. A new last name starts the first-name level again, which
    // is why "#Anna" appears under both Adam and Berg, while the two Annas named Berg share one.
    // The person without a last name comes last under an empty sub-header.
    auto out = list(gtIndiList, {}, [](TRenderSettings &rs) {
        rs.SortList->Clear();
        rs.SortList->AddSort(QStringLiteral("LASTNAME"), sortnullslast, true);
        rs.SortList->AddSort(QStringLiteral("FIRSTNAMES"), sortnullslast, true);
    });
    auto nr = [](TIndiRep *r) { return u'=' + r->indi_nr; };
    // "Anna" under Berg repeats no subheader of the first names' level on its own.
    EXPECT_EQ(names(*out, nr), QStringLiteral("#Adam,#Anna,Anna=1,#Carl,Carl=2,#Berg,#Anna,Anna=3,Anna=4,#Bert,"
                                              "Bert=5,#,#Nobody,Nobody=6"));
    out->Throw();
    out->Build();
    EXPECT_TRUE(names(*out).startsWith(QStringLiteral("#Adam,")));

    // Descending last names; persons without last name suppressed.
    out = list(gtIndiList, {}, [](TRenderSettings &rs) {
        rs.SortList->Clear();
        // Ties keep the order of creation even when the sort is descending: the Bergs appear as
        // Anna, Bert, Anna and the Adams as Carl, Anna, just as they were made.
        rs.SortList->AddSort(QStringLiteral("LASTNAME"), suppressnulls, false)->ascending = false;
    });
    EXPECT_EQ(names(*out), QStringLiteral("Anna,Bert,Anna,Carl,Anna"));
    // A sort expression that fails sorts by its error text; nobody is lost.
    out = list(gtIndiList, {}, [](TRenderSettings &rs) {
        rs.SortList->Clear();
        rs.SortList->AddSort(QStringLiteral("\"=1/0\""), sortnullslast, true);
    });
    EXPECT_EQ(names(*out).split(u',').size(), 6);
    // A condition that fails to evaluate leaves the list empty.
    out = list(gtIndiList, {}, [](TRenderSettings &rs) { rs.Condition = QStringLiteral("1/0 ="); });
    EXPECT_EQ(names(*out), QString());
    zolt::PrepareAllPages(*out);
    EXPECT_EQ(out->numpages, 1);
}

} // namespace

namespace
{

// Lists first name, suffix and number of each person box that uses the main person contents, such
// as "Sa 1" for suffix "a" and number 1. Person boxes shown with other contents are left out.
QString kekules(TGraphOutput &out)
{
    QStringList r;
    for (TRep *rep : *out.PagedReps())
        if (auto *ir = dynamic_cast<TIndiRep *>(rep); ir && ir->contents == out.rendersettings->IndiContents.get())
            r << ir->indi->GetFirstName() + ir->kekule_suffix + u' ' + QString::number(ir->kekule_nr);
    return r.join(u',');
}

// Sorts by number alone and sets the generation limit so high that it does not cut the small trees
// used here, unless a test lowers it again.
void byKekule(TRenderSettings &rs)
{
    rs.SortList->Clear();
    rs.SortList->AddSort(QStringLiteral("KEKULE"), sortnullslast, false);
    rs.GenerationLimitAncestors = 2000;
}

// C's parents F and M are both children of G and W (implex); H is G's father.
TEST_F(GraphListTest, AncestorListsImplexLinesAndSiblings)
{
    // A father has twice the number of his child and a mother one more. G could be 4 through F or
    // 6 through M, and W 5 or 7; each is listed once, under the lower number. H is the father of 4
    // and so gets 8. In the mothers' line W is reached through M alone and has 2 * 3 + 1 = 7.
    TIndividual *c = person("C /X/", male), *f = person("F /X/", male), *m = person("M /X/", female);
    TIndividual *g = person("G /X/", male), *w = person("W /Y/", female), *h = person("H /X/", male);
    TIndividual *s1 = person("S /X/", female), *s2 = person("T /X/", male);
    family(f, m, {s1, c, s2});
    family(g, w, {f, m});
    family(h, nullptr, {g});
    // Digits sort as text: one-digit numbers here.
    auto out = list(gtAncestorsList, {c}, byKekule);
    EXPECT_EQ(kekules(*out), QStringLiteral("C 1,F 2,M 3,G 4,W 5,H 8"));
    // Both children of G point to the one entry.
    TIndiRep *gRep = nullptr;
    for (TRep *r : *out->PagedReps())
        if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && ir->indi == g) gRep = ir;
    for (TRep *r : *out->PagedReps())
        if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && (ir->indi == f || ir->indi == m)) {
            EXPECT_EQ(ir->father, gRep);
        }
    EXPECT_EQ(kekules(*list(gtFathersLineList, {c}, byKekule)), QStringLiteral("C 1,F 2,G 4,H 8"));
    EXPECT_EQ(kekules(*list(gtMothersLineList, {c}, byKekule)), QStringLiteral("C 1,M 3,W 7"));
    // Siblings share the start person's number and are told apart by a letter that follows the
    // order of the children in the family: S, C and T become 1a, 1b and 1c. The limit of one
    // generation ends the list at the parents.
    auto sib = list(gtAncestorsList, {c}, [](TRenderSettings &rs) {
        byKekule(rs);
        rs.IncludeGeneration0Siblings = true;
        rs.GenerationLimitAncestors = 1;
    });
    EXPECT_EQ(kekules(*sib), QStringLiteral("Sa 1,Cb 1,Tc 1,F 2,M 3"));
    // The start person stays though it fails the condition; its failing ancestors go.
    auto cond = list(gtAncestorsList, {c}, [](TRenderSettings &rs) {
        byKekule(rs);
        rs.Condition = QStringLiteral("FIRSTNAMES=\"G\"");
    });
    EXPECT_EQ(kekules(*cond), QStringLiteral("C 1,G 4"));
    // G stays although F, who links him to C, was filtered out, and he keeps the number 4. The
    // father links of C and G must be cleared, since the boxes they would point to are not in the
    // list.
    for (TRep *r : *cond->PagedReps())
        if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
            EXPECT_EQ(ir->father, nullptr);
        }
    // The Ahnentafel adds the parents' family with its children after the parents.
    auto ahnen = list(gtAhnentafel, {c}, [](TRenderSettings &rs) {
        byKekule(rs);
        rs.GenerationLimitAncestors = 1;
    });
    EXPECT_EQ(names(*ahnen), QStringLiteral("C,F,M,&F,S,C,T"));
    // Without sort entries the ancestors come in the order of their numbers.
    auto plain = list(gtAhnentafel, {c}, [](TRenderSettings &rs) {
        rs.SortList->Clear();
        rs.GenerationLimitAncestors = 2;
    });
    EXPECT_EQ(names(*plain), QStringLiteral("C,F,M,&F,S,C,T,G,W,&G,F,M"));
}

// Three generations with both parents known: only the ancestors without both parents
// stay, and nothing points at a dropped box (the sanitizer build catches a stale one).
TEST_F(GraphListTest, TopOfLineListKeepsOnlyDeadEnds)
{
    // C and F have both parents and drop out. M stays because only her father T is known, and G, W
    // and T have no parents at all.
    TIndividual *c = person("C", male), *f = person("F", male), *m = person("M", female);
    TIndividual *gf = person("G", male), *gm = person("W", female), *mf = person("T", male);
    family(f, m, {c});
    family(gf, gm, {f});
    family(mf, nullptr, {m});
    // Family frames add links between boxes, so the check for links to dropped boxes is run
    // without and with them.
    for (const bool frames : {false, true}) {
        auto out = list(gtTopOfLineList, {c}, [&](TRenderSettings &rs) {
            byKekule(rs);
            rs.GenerationLimitAncestors = 5;
            rs.CreateFamilyFrames = frames;
        });
        QStringList persons;
        for (TRep *r : *out->PagedReps())
            if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
                persons << ir->indi->GetFirstName();
                for (TIndiRep *link : {ir->father, ir->mother, ir->point_to}) {
                    if (link) { EXPECT_TRUE(out->PagedReps()->contains(link)) << frames; }
                }
                if (ir->fam) { EXPECT_TRUE(out->PagedReps()->contains(ir->fam)) << frames; }
            } else if (auto *fr = dynamic_cast<TFamRep *>(r)) {
                // A family box may lose one partner with the dropped persons, but not both, or it
                // would stand for nobody.
                EXPECT_TRUE(fr->husb || fr->wife);
                for (TIndiRep *link : {fr->husb, fr->wife}) {
                    if (link) { EXPECT_TRUE(out->PagedReps()->contains(link)) << frames; }
                }
            }
        // M has a father only; the start person's parents both are known.
        EXPECT_EQ(persons.join(u','), QStringLiteral("M,G,W,T")) << frames;
        zolt::PrepareAllPages(*out);
        EXPECT_GE(out->numpages, 1);
    }
}

// A man who is his own grandfather, and a chain of 70 fathers.
TEST_F(GraphListTest, AncestorListsStayFiniteAndCapNumbers)
{
    // A is the father of B and B the father of A. The limit of 100000 generations is no help here:
    // the lists have to notice by themselves that a person was already visited, and the bound of 8
    // boxes shows that they do.
    TIndividual *a = person("A", male), *b = person("B", male);
    family(a, nullptr, {b});
    family(b, nullptr, {a});
    for (TGraphType gt : {gtAncestorsList, gtAhnentafel, gtDescendantsList, gtRegister, gtDescendantsOutline,
                          gtTopOfLineList, gtFathersLineList}) {
        auto out = list(gt, {a}, [](TRenderSettings &rs) { rs.GenerationLimitAncestors = rs.GenerationLimitDescendants = 100000; });
        EXPECT_LE(out->PagedReps()->size(), 8) << gt;
        zolt::PrepareAllPages(*out);
        EXPECT_GE(out->numpages, 1);
    }
    TIndividual *child = person("Z", male);
    TIndividual *cur = child;
    for (int i = 0; i < 70; ++i) {
        TIndividual *f = person("F", male);
        family(f, nullptr, {cur});
        cur = f;
    }
    auto out = list(gtFathersLineList, {child}, [](TRenderSettings &rs) { rs.GenerationLimitAncestors = 1000; });
    // The nth father has the number 2 to the power of n. Of the 71 persons, the first 62 get 2^0
    // to 2^61 and the other 9 get 0, which means no number. They stay in the list, and a negative
    // value would show that the doubling had overflowed.
    int zeros = 0, count = 0;
    for (TRep *r : *out->PagedReps())
        if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
            ++count;
            zeros += ir->kekule_nr == 0;
            EXPECT_GE(ir->kekule_nr, 0);
        }
    EXPECT_EQ(count, 71);
    EXPECT_EQ(zeros, 71 - 62); // 2^61 is the last number below 2^62
}

TEST_F(GraphListTest, DescendantListsRegisterAndOutline)
{
    TIndividual *p = person("P /X/", male), *q = person("Q /Y/", female);
    TIndividual *a = person("A /X/", male), *b = person("B /X/", female), *r = person("R /Z/", female);
    TIndividual *g = person("G /X/", male);
    family(p, q, {a, b});
    family(a, r, {g});
    // A child with a partnership is listed twice: under the parents as a short entry that points
    // to its own number, "A->2", and later as a full entry with its family.
    auto reg = list(gtRegister, {p}, [](TRenderSettings &rs) {
        rs.SortList->Clear();
        rs.SortList->AddSort(QStringLiteral("SARAGOSSA"), sortnullslast, false);
        rs.GenerationLimitDescendants = 10;
    });
    // B and G have no partnership: only child entries, B's without a reference.
    EXPECT_EQ(names(*reg, [](TIndiRep *r) { return r->point_to ? QStringLiteral("->") + r->point_to->indi_nr : QString(); }),
              QStringLiteral("P,&P,A->2,B,A,&A,G"));
    // The outline goes down each branch before the next one, so G with 1.1.1 comes before B with
    // 1.2. Partners are listed after the family box and have no number.
    auto outline = list(gtDescendantsOutline, {p}, [](TRenderSettings &rs) {
        rs.GenerationLimitDescendants = 10;
        rs.IndentGenerations = 100;
    });
    EXPECT_EQ(names(*outline, [](TIndiRep *r) { return u' ' + r->saragossa_nr; }),
              QStringLiteral("P 1,&P,Q ,A 1.1,&A,R ,G 1.1.1,B 1.2"));
    // The page size is set after Build(), so the indent can only be fitted when the first page is
    // prepared. The wanted 100 for each generation cannot fit a width of 170. It is cut to 24,
    // where six steps take 144 and leave 26 for the box.
    outline->printwidth = 170;
    outline->paperwidth = 210;
    outline->paperheight = 297;
    outline->rendersettings->BackgroundContents->basicframe->SetPadding(0, 0, 0, 0);
    static_cast<TGraphList *>(outline.get())->genmax = 6; // as if the widest generation were 6
    outline->PreparePage(1);
    EXPECT_EQ(outline->rendersettings->IndentGenerations, 24);
}

TEST_F(GraphListTest, PersonPagesAndIndividualGroupList)
{
    TIndividual *p = person("P /X/", male), *q = person("Q /Y/", female), *r = person("R /Z/", female);
    TIndividual *a = person("A /X/", male);
    family(p, q, {a});
    family(p, r, {});
    // Each partnership has a numbered sub-header, followed by the partner and the family box. The
    // sub-header 5030 and the children appear only for the first one, because the second has none.
    auto pages = list(gtIndiPages, {p});
    EXPECT_EQ(names(*pages), QStringLiteral("P,#9006,#5023 1,Q,&P,#5030,A,#5023 2,R,&P"));
    EXPECT_EQ(pages->caption(0), GetText(1314));
    // A woman first, her husband later: only his entry lists the family and children.
    auto group = list(gtIndividualGroupList, {q, p, a});
    EXPECT_EQ(names(*group, [](TIndiRep *r) { return r->point_to ? QStringLiteral("->") + r->point_to->indi_nr : QString(); }),
              QStringLiteral("Q,P,&P,A->3,&P,A"));
}

TEST_F(GraphListTest, FamilyLists)
{
    TIndividual *p = person("P /X/", male), *q = person("Q /Y/", female), *r = person("R /Z/", female);
    TIndividual *a = person("A /X/", male), *b = person("B /X/", female), *c = person("C /X/", male);
    family(p, q, {a, b});
    family(p, r, {c});
    // A family without any link to P. The list started from P must show his two families and not
    // this one.
    TIndividual *o = person("O /O/", male);
    family(o, nullptr, {});
    auto fl = list(gtFamilyList, {p});
    EXPECT_EQ(names(*fl).count(u'&'), 2);
    fl->Throw();
    fl->Build();
    EXPECT_EQ(names(*fl).count(u'&'), 2); // the start list is kept

    // Nobody meets this condition, but the sheets still show partners and children: it does not
    // remove persons from a family's sheet.
    auto sheets = list(gtFamilyGroupSheets, {p}, [](TRenderSettings &rs) { rs.Condition = QStringLiteral("FIRSTNAMES=\"none\""); });
    EXPECT_EQ(names(*sheets), QStringLiteral("#5000,#5001,#5024,&P,#5030,A,B,#5000,#5001,#5024,&P,#5030,C"));
    sheets->paperwidth = 210;
    sheets->paperheight = 297;
    sheets->printwidth = 180;
    zolt::PrepareAllPages(*sheets);
    EXPECT_EQ(sheets->caption(1), QStringLiteral("P X & Q Y"));
    EXPECT_EQ(sheets->caption(0), GetText(1321));

    // Child numbers begin again with each family, so A and C are both 1.1. P heads the list once
    // and is not repeated for his second marriage.
    auto fgl = list(gtFamilyGrouplist, {p}, [](TRenderSettings &rs) { rs.SortList->Clear(); });
    EXPECT_EQ(names(*fgl, [](TIndiRep *r) { return u' ' + r->indi_nr; }),
              QStringLiteral("P 1,&P,Q 1,A 1.1,B 1.2,&P,R 1,C 1.1"));
}

// A page's title names the first person (family) of the list on it, else the one
// continued from a page before; the same after each lay-out, and for a page asked
// for before its boxes are placed.
TEST_F(GraphListTest, PageCaptionsNameThePagesFirstEntry)
{
    // Ten couples with one child each give enough boxes to fill more than eight pages of the small
    // height set below.
    std::vector<TIndividual *> all;
    for (int i = 0; i < 10; ++i) {
        TIndividual *h = person(QStringLiteral("H%1 /X/").arg(i).toUtf8().constData(), male);
        TIndividual *w = person(QStringLiteral("W%1 /Y/").arg(i).toUtf8().constData(), female);
        TIndividual *k = person(QStringLiteral("K%1 /X/").arg(i).toUtf8().constData(), male);
        family(h, w, {k});
        all.insert(all.end(), {h, w, k});
    }
    for (TGraphType gt : {gtIndiPages, gtFamilyGroupSheets}) {
        TIndividuals l;
        for (TIndividual *p : all) l.append(p);
        std::unique_ptr<TGraphOutput> out = CreateGraphOutput(gt, &l, {}, nullptr);
        ASSERT_TRUE(out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout")));
        out->rendersettings->Condition.clear();
        out->Build();
        out->paperwidth = 210;
        out->paperheight = 60; // a few boxes a page
        out->printwidth = 180;
        // What a walk of every box gives.
        auto expected = [&](int page) {
            // For persons, the first box on the page wins, otherwise the last one placed before
            // it. With boxes on pages 1, 2, 2 and 4, page 2 gives the second box and page 3 gives
            // the third.
            TLayoutRep *cand = nullptr;
            for (TRep *r : *out->PagedReps()) {
                if (gt == gtIndiPages) {
                    auto *ir = dynamic_cast<TIndiRep *>(r);
                    if (!ir || ir->page < 1 || ir->page > page) continue;
                    cand = ir;
                    if (ir->page == page) break;
                    continue;
                }
                // The first family stands for pages before any; a page made before its
                // boxes shows the family about to begin there.
                auto *fr = dynamic_cast<TFamRep *>(r);
                if (!fr) continue;
                // With families on pages 1, 3 and 5, page 4 gives the second one. A family not
                // placed yet takes over only when the page asked for directly follows the
                // candidate's page. After that the candidate has no page itself, so later waiting
                // families cannot replace it.
                if (!cand || (fr->page >= 1 && fr->page <= page)) cand = fr;
                else if (fr->page < 1 && cand->page >= 1 && page == cand->page + 1) cand = fr;
                if (cand->page >= page) break;
            }
            if (auto *ir = dynamic_cast<TIndiRep *>(cand)) return ListPersonName(ir->indi);
            if (auto *fr = dynamic_cast<TFamRep *>(cand))
                return ListPersonName(fr->fam->Husband) + QStringLiteral(" & ") + ListPersonName(fr->fam->wife);
            // Reached only when no box qualifies, for example before any person is placed. The
            // title then names the first person of the list.
            return ListPersonName(all.front());
        };
        // The second round starts from thrown display lists and reset counters, so a caption
        // remembered from the first layout would show up as a difference. Only two pages are
        // prepared at first, to ask for one that has no boxes yet.
        for (int layout = 0; layout < 2; ++layout) {
            out->ThrowDisplayLists();
            out->preparedpages = 0;
            out->numpages = -1;
            out->PreparePage(2);
            // Pages not laid out yet continue the last entry placed.
            EXPECT_EQ(out->caption(out->preparedpages + 3), expected(out->preparedpages + 3)) << gt;
            zolt::PrepareAllPages(*out);
            ASSERT_GT(out->numpages, 8) << gt;
            for (int p = 1; p <= out->numpages + 1; ++p) EXPECT_EQ(out->caption(p), expected(p)) << gt << " page " << p;
            // Asking backwards and in steps of three shows that a caption does not depend on which
            // page was asked for before. The loop above also goes one page past the end.
            for (int p = out->numpages; p >= 1; p -= 3) EXPECT_EQ(out->caption(p), expected(p)) << gt << " page " << p;
        }
    }
}

TEST_F(GraphListTest, EventAndPlaceLists)
{
    TIndividual *p = person("P /X/", male), *q = person("Q /Y/", female), *n = person("N", male);
    TEvent *o1 = addEvent(p, evOCCU);
    o1->eventtype = QStringLiteral("Smith");
    TEvent *o2 = addEvent(p, evOCCU);
    o2->eventtype = QStringLiteral("Smith");
    o1->place.name = QStringLiteral("Berlin");
    // The place differs from the first one only in case, and both must end up in one entry,
    // "Berlin1". P is listed there once although two of his events name the place.
    o2->place.name = QStringLiteral("berlin");
    TFamily *f = family(p, q, {});
    addEvent(f, evMARR)->place.name = QStringLiteral("Rom");
    addEvent(n, evBIRT)->place.name = QStringLiteral("Rom");
    TEventCodeSet occu;
    occu.set(evOCCU);
    TIndividuals none;
    auto ev = CreateGraphOutput(gtOccupationsList, &none, {}, nullptr);
    ev->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
    ev->Build();
    int events = 0;
    for (TRep *r : *ev->PagedReps())
        if (auto *er = dynamic_cast<TEventRep *>(r)) {
            // The two occupations are equal, so they must keep the order in which they were added.
            EXPECT_EQ(er->event, events == 0 ? o1 : o2);
            ++events;
        }
    EXPECT_EQ(events, 2);
    TEventCodeSet marr;
    marr.set(evMARR);
    auto fam = CreateGraphOutput(gtEvents, &none, marr, nullptr);
    fam->Build();
    // Event boxes do not show up in names(), so this only says that the list has no sub-headers,
    // persons or families.
    EXPECT_TRUE(names(*fam).isEmpty());
    EXPECT_EQ(CreateGraphOutput(gtCauseOfDeathList, &none, {}, nullptr)->caption(0), GetText(11018));

    auto places = list(gtLocations, {}, [](TRenderSettings &rs) {
        setSort(rs, {"NAME"});
        rs.CreateAssociatedElements = caeIndividuals;
    });
    QStringList got;
    for (TRep *r : *places->PagedReps()) {
        if (auto *lr = dynamic_cast<TLocationRep *>(r)) got << lr->locationname + QString::number(lr->locno);
        if (auto *ir = dynamic_cast<TIndiRep *>(r)) got << ir->indi->GetFirstName();
    }
    // The person without a last name comes last among the associated persons.
    EXPECT_EQ(got.join(u','), QStringLiteral("Berlin1,P,Rom2,P,Q,N"));
    auto placeEvents = list(gtLocations, {}, [](TRenderSettings &rs) {
        setSort(rs, {"NAME"});
        rs.CreateAssociatedElements = caeEvents;
    });
    int romEvents = 0;
    for (TRep *r : *placeEvents->PagedReps())
        if (auto *er = dynamic_cast<TEventRep *>(r)) romEvents += er->event->code == evMARR;
    // There is one marriage in Rom but it is listed twice, just as the same event gives two
    // persons, P and Q, in the list above.
    EXPECT_EQ(romEvents, 2);
}

TEST_F(GraphListTest, RelativesSearchGivesTheSameAnswers)
{
    // D links the family of A and B to her husband E, and C to his wife Y. X has no relatives, so
    // the comparison also covers pairs without any link.
    TIndividual *a = person("A", male), *b = person("B", female), *c = person("C", male);
    TIndividual *d = person("D", female), *e = person("E", male), *x = person("X", male);
    TIndividual *y = person("Y", female), *z = person("Z", male);
    family(a, b, {c, d});
    family(e, d, {z});
    family(c, y, {});
    (void)x;
    const QList<TIndividual *> all{a, b, c, d, e, x, y, z};
    for (TIndividual *s : all) {
        // One search object serves all eight persons compared with its start person, while the
        // direct call starts afresh for each pair. The results are declared without values, so
        // both ways have to set them even when no link is found.
        const TRelationSearch search(s, true);
        for (TIndividual *o : all) {
            TFamily *f1, *f2;
            TIndividual *i1, *i2;
            int a1, a2, b1, b2;
            bool c1, c2, d1, d2;
            s->FindClosestLinkingFamily(o, true, f1, i1, a1, a2, c1, c2);
            search.Find(o, f2, i2, b1, b2, d1, d2);
            EXPECT_TRUE(f1 == f2 && i1 == i2 && a1 == b1 && a2 == b2 && c1 == d1 && c2 == d2)
                << s->GetFirstName().toStdString() << "-" << o->GetFirstName().toStdString();
        }
    }
    // Relatives by marriage count too, such as the sister's husband E. X is the only one missing,
    // and C is part of the list itself.
    auto rel = list(gtRelativesList, {c}, [](TRenderSettings &rs) { setSort(rs, {"FIRSTNAMES"}); });
    EXPECT_EQ(names(*rel), QStringLiteral("A,B,C,D,E,Y,Z"));
    // Its title names the start person (window caption and saved file's title).
    EXPECT_EQ(rel->caption(0), GetText(10008).trimmed() + QStringLiteral(" C"));
    auto none = list(gtRelativesList, {});
    EXPECT_TRUE(names(*none).isEmpty());
}

TEST_F(GraphListTest, TableOfContentsSkipsTitleAndItself)
{
    TGraphBookBase book;
    // Of the three sections, the title page is excluded by its flag and the contents page leaves
    // itself out, so the single entry must refer to section 2. The sections need not be built for
    // that.
    TGraphOutput *title = book.AddSection(CreateGraphOutput(gtUserDefinedPage, nullptr, {}, nullptr));
    title->bookincludeintoc = false;
    TGraphOutput *toc = book.AddSection(CreateGraphOutput(gtTableOfContents, nullptr, {}, nullptr));
    book.AddSection(CreateGraphOutput(gtIndiList, nullptr, {}, nullptr));
    toc->Build();
    ASSERT_EQ(toc->PagedReps()->size(), 1);
    EXPECT_EQ(static_cast<TTableOfContentsRep *>(toc->PagedReps()->first())->referencedoutput, book.Section(2));
}

// Writers

TEST_F(GraphListTest, WritersKeepEntriesOnceAndDocumentsWellFormed)
{
    // The two names hold characters with a meaning in RTF (braces and backslash) and in HTML (a
    // closing tag and an ampersand). The many further persons make the list run over several
    // pages.
    person("Anna {x} /Berg\\/");
    person("Bert </b> & /Adam/");
    for (int i = 0; i < 120; ++i) person("Many /Zett/");
    auto out = list(gtIndiList, {}, [](TRenderSettings &rs) {
        rs.PaperWidth = 210;
        rs.PaperHeight = 297;
        rs.LeftMargin = rs.RightMargin = rs.TopMargin = rs.BottomMargin = 15;
        rs.PrintWidth = 180;
        rs.PrintHeight = 267;
    });
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    zolt::LayoutOutput(*out, &canvas, 96, 96);
    zolt::PrepareAllPages(*out);
    EXPECT_GT(out->numpages, 1);

    QByteArray txt;
    {
        QBuffer b(&txt);
        b.open(QIODevice::WriteOnly);
        out->RenderTXT(b);
    }
    EXPECT_TRUE(txt.startsWith("\xEF\xBB\xBF"));
    // Exact counts show that entries are neither lost nor repeated where a page ends.
    EXPECT_EQ(txt.count("Anna"), 1);
    EXPECT_EQ(txt.count("Many"), 120);

    QByteArray rtf;
    {
        QBuffer b(&rtf);
        b.open(QIODevice::WriteOnly);
        out->RenderRTF(b, out->EnumFontNames(false), out->EnumColors());
    }
    // Escaped characters are skipped, so a brace from a name does not count. A final depth of zero
    // is not enough: a closing brace before its opening one would also add up to zero, but would
    // take the lowest depth to -1.
    int depth = 0, lowest = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        lowest = std::min(lowest, depth);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(lowest, 0);

    QByteArray html;
    {
        QBuffer b(&html);
        b.open(QIODevice::WriteOnly);
        out->destpage = 1;
        out->RenderHTML(b);
    }
    // One block of the page's size is expected for each page, although the output stands at page
    // 1.
    EXPECT_EQ(html.count("<div style=\"position:relative; width:210mm; height:297mm\">"), out->numpages);
    QTemporaryDir dir;
    {
        // The inner scope closes the file, which writes out its buffer before the checker reads
        // it. The wrapper gives the fragment the single root element that well-formed XML needs.
        QFile f(dir.filePath(QStringLiteral("l.html")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>" + html + "</body></html>");
    }
    const QString lint = zolt::test::xmllintCheck(dir.filePath(QStringLiteral("l.html")));
    EXPECT_TRUE(lint.isEmpty()) << lint.toStdString();

    const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
    ASSERT_TRUE(zolt::SaveAsPDF(*out, pdf));
    EXPECT_QPDF_OK(pdf);
}

} // namespace

namespace
{

// Collects the messages an output would show to the user, so that a test can count them and no
// window is opened.
class MessageHost : public TOutputHost
{
public:
    QStringList messages;
    void MessageBox(const QString &, const QString &text) override { messages << text; }
};

TEST_F(GraphListTest, AncestorBudgetAndBookmarks)
{
    TIndividual *c = person("C /X/", male), *f = person("F /X/", male), *m = person("M /X/", female);
    family(f, m, {c});
    MessageHost host;
    // The host is a local object, so it has to be taken out again before the test ends, or later
    // outputs would call a destroyed one.
    SetOutputHost(&host);
    TIndividuals one{c};
    auto out = CreateGraphOutput(gtAncestorsList, &one, {}, nullptr);
    out->LoadLayoutFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
    // The budget must be set before Build(). C and F use up the two boxes and M is not created.
    // The user is told once, and the part of the list made so far is kept.
    static_cast<TAncList *>(out.get())->repBudget = 2;
    out->Build();
    SetOutputHost(nullptr);
    EXPECT_TRUE(static_cast<TAncList *>(out.get())->budgetExhausted);
    EXPECT_EQ(host.messages.size(), 1);
    EXPECT_EQ(kekules(*out), QStringLiteral("C 1,F 2"));

    struct {
        TGraphType gt;
        int persons; // -1: no list
    } cases[] = {{gtAncestorsList, 1}, {gtIndiList, 1}, {gtFamilyList, -1}, {gtSources, -1}, {gtEvents, 1}};
    TEventCodeSet codes;
    codes.set(evOCCU);
    for (const auto &k : cases) {
        auto o = CreateGraphOutput(k.gt, &one, codes, nullptr);
        o->Build();
        std::unique_ptr<TBookmark> b = o->CreateBookmark();
        auto *ob = dynamic_cast<TGraphOutputBookmark *>(b.get());
        ASSERT_TRUE(ob);
        // Every case gets the same person and event codes, but the bookmark keeps only what its
        // kind of list uses: family and source lists store no persons, and only the events list
        // stores the codes.
        EXPECT_EQ(ob->graphindis ? int(ob->graphindis->size()) : -1, k.persons) << k.gt;
        EXPECT_EQ(ob->graphevents == codes, k.gt == gtEvents) << k.gt;
        EXPECT_EQ(ob->graphtype, k.gt);
    }
}

} // namespace
