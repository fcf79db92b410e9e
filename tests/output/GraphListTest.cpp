#include "OutputTestSupport.h"
#include "model/TreeFixture.h"

#include "model/GEDCOMclasses.h"
#include "output/Canvas.h"
#include "output/GraphList.h"
#include "output/OutputHost.h"
#include "output/OutputSteps.h"
#include "output/PersonLists.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPainter>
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
        TRenderSettings &rs = *rendersettings;
        rs.LeftMargin = rs.TopMargin = rs.RightMargin = rs.BottomMargin = 10;
        paperwidth = 100;
        paperheight = 50;
        printwidth = 80;
        if (!rs.BackgroundContents->basicframe) rs.BackgroundContents->basicframe = std::make_unique<TRenderFrame>();
        rs.BackgroundContents->basicframe->SetPadding(0, 0, 0, 0);
    }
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
            auto block = std::make_unique<TRenderContents>(cmSubheader);
            block->basicframe = std::make_unique<TRenderFrame>();
            block->basicframe->SetPadding(0, 0, 0, 0);
            if (boxes[i].breakBefore) block->basicframe->pagebreakbefore = pbbAlways;
            for (int l = 0; l < boxes[i].lines; ++l) {
                block->Add(std::make_unique<TRenderContent>(QStringLiteral("TITLE")));
                block->AddNewline();
            }
            auto *r = new TSubHeaderRep(0, QStringLiteral("b%1").arg(i), block.get(), this, &replist);
            r->dx = boxes[i].presetWidth;
            r->posx = boxes[i].posx;
            replist.append(r);
            blocks.push_back(std::move(block));
        }
        FinishBuild();
    }
    // "title:page" of the body boxes in list order (continuations as "+").
    QString pages() const
    {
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

class GraphListTest : public TreeTest
{
protected:
    static TIndividual *person(const char *name, TGender sex = sexunknown)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(name));
        p->Fsex = sex;
        return p;
    }
    static TFamily *family(TIndividual *h, TIndividual *w, std::initializer_list<TIndividual *> kids)
    {
        TFamily *f = addFamily(h, w);
        for (TIndividual *c : kids) addChild(f, c);
        return f;
    }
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
        rs.SortList->Clear();
        for (const char *p : paths) rs.SortList->AddSort(QString::fromUtf8(p), sortnullslast, subheaders);
    }
};

class FakeRep : public TNonRecordRep
{
public:
    explicit FakeRep(QMap<QString, QString> v) : TNonRecordRep(nullptr, nullptr, nullptr, nullptr), values(std::move(v)) {}
    QString GetInfo(const QString &Info, TRepList *) override { return values.value(Info); }
    QMap<QString, QString> values;
};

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
    FakeRep rep({{QStringLiteral("V"), QString(1000, u'x')}});
    QString key;
    bool skip = false;
    out.MakeSortString(sl, &rep, 1, key, skip);
    EXPECT_EQ(key.size(), TGraphList::MaxSortValueLength + 1 + 10);
}

TEST(GraphListSortKey, TrieOrdersUnicodeCaseInsensitivelyKeepingGroups)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TSortTrie trie;
    const char *keys[] = {"Zeta", "Юрий", "Mann", "Łoś", "lb", "Lang", "La", "Ωmega", "L", "Lc"};
    std::vector<QString> texts;
    for (const char *k : keys) texts.push_back(QString::fromUtf8(k) + QChar(0));
    for (QString &t : texts) trie.Add(t, &t);
    trie.Sort();
    QStringList order;
    trie.Walk([&](void *p) { order << static_cast<QString *>(p)->chopped(1); });
    QLocale::setDefault(QLocale::c());
    // "l" was added before "L": equal letters keep their groups in first-added order;
    // the separator U+0000 puts "L" before its extensions.
    EXPECT_EQ(order.join(u',').toStdString(), "lb,L,La,Lang,Lc,Łoś,Mann,Zeta,Ωmega,Юрий");
}

// Pagination

TEST(GraphListPages, EmptyListHasOnePage)
{
    TestList out;
    out.Build();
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
        all.PreparePage(INT_MAX);
        EXPECT_EQ(all.pages().toStdString(), k.pages) << k.name;
        TestList stepwise;
        stepwise.boxes = k.boxes;
        stepwise.Build();
        int guard = 0;
        while (stepwise.numpages == -1 && ++guard < 100) stepwise.PreparePage(stepwise.preparedpages + 1);
        EXPECT_EQ(stepwise.pages().toStdString(), all.pages().toStdString()) << k.name;
        EXPECT_EQ(stepwise.numpages, all.numpages) << k.name;
    }
}

TEST(GraphListPages, RepAtBordersAndBackground)
{
    TestList out;
    out.boxes = {{5}};
    out.Build();
    out.PreparePage(1);
    auto *box = static_cast<TLayoutRep *>(out.replist[1]);
    ASSERT_TRUE(dynamic_cast<TSubHeaderRep *>(box));
    EXPECT_EQ(out.RepAt(1, box->posx + 1, box->posy + 1), box);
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
    TestList out;
    out.boxes = {{3}, {3}, {3}};
    out.Build();
    for (auto &b : out.blocks)
        for (int i = 0; i < b->Count(); ++i)
            if (b->GetItem(i)->basicfont) b->GetItem(i)->basicfont->size = 400;
    out.destcanvas = &canvas;
    out.destHorzDpmm = out.destVertDpmm = 96 / 25.4;
    out.PreparePage(INT_MAX);
    // One line a page; a continuation left with nothing to show is passed over.
    EXPECT_EQ(out.numpages, 9) << out.pages().toStdString();
    for (TRep *r : out.replist)
        if (auto *l = static_cast<TLayoutRep *>(r); !dynamic_cast<TOutputRep *>(r) && l->page < 1)
            EXPECT_TRUE(dynamic_cast<TOverflowRep *>(r) && l->dy <= 0) << out.pages().toStdString();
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
        rs.SortList->AddSort(QStringLiteral("LASTNAME"), suppressnulls, false)->ascending = false;
    });
    EXPECT_EQ(names(*out), QStringLiteral("Anna,Bert,Anna,Carl,Anna"));
    // A condition that fails to evaluate leaves the list empty.
    out = list(gtIndiList, {}, [](TRenderSettings &rs) { rs.Condition = QStringLiteral("1/0 ="); });
    EXPECT_EQ(names(*out), QString());
    zolt::PrepareAllPages(*out);
    EXPECT_EQ(out->numpages, 1);
}

} // namespace
