/*
 * Checks how a block of content items turns into placed lines of text. Several tests fill the
 * fixture's block, answer its paths from a table and let BuildDisplayList make measured runs;
 * CalcNewlines then gives each run its position and moves what does not fit to an overflow list.
 * Others call Calc, which leaves size, runs and a possible continuation in the rep. Tests of the
 * line breaker alone set run widths by hand, so their expected positions do not depend on a font.
 * Items stay in the block between steps, so a test clears it before it adds a new set.
 */
#include "OutputTestSupport.h"

#include "output/BlockLayout.h"
#include "output/Canvas.h"

#include <QHash>
#include <cmath>

using zolt::TRecordingCanvas;
using zolt::test::ScopedFontBytes;

namespace
{

// Pixels per millimetre at 96 dots per inch, about 3.78. It has to agree with the 96 by 96 canvas
// of the fixture, because text is measured in pixels and divided by this factor.
constexpr double kDpmm = 96 / 25.4;

// A box that answers paths from a table; "name[ALL]..." paths count from counts.
class FakeRep : public TLayoutRep
{
public:
    explicit FakeRep(TRenderContents *c, TRepList *list = nullptr)
        : TLayoutRep(c, nullptr, list, nullptr)
    {
    }
    // A path without an entry yields an empty string, which is how the tests express missing data.
    QString GetInfo(const QString &Info, TRepList *) override
    {
        // The marker is handed back for a path that ends in it, so line break items work without
        // an entry in the table.
        if (Info.endsWith(u"<NEWLINE>")) return QStringLiteral("<NEWLINE>");
        return values.value(Info);
    }
    int GetInfoCount(const QString &Info) override
    {
        ++countCalls;
        // Cuts at the first loop still open, so outer loops must already carry a number:
        // "EVENTS[2].SOURCES[ALL].TEXT" looks up the count of "EVENTS[2].SOURCES". A path without
        // a loop counts 0.
        const qsizetype p = Info.indexOf(u"[ALL]");
        return p < 0 ? 0 : counts.value(Info.left(p));
    }
    void PerformMethod(TParserTree *) override {}

    // Keyed by the fully expanded path, with elements numbered from 1, as in "EVENTS[1].DATE".
    QHash<QString, QString> values;
    QHash<QString, int> counts;
    int countCalls = 0;
};

class BlockLayoutTest : public ::testing::Test
{
protected:
    BlockLayoutTest() : fonts(zolt::test::readFile(zolt::test::dejaVuSansPath())) {}
    void SetUp() override
    {
        // Without paddings the expected positions are those of the bare runs. Tests that need
        // paddings set their own.
        block.basicframe->SetPadding(0, 0, 0, 0);
    }
    // The block takes ownership of the item; the returned pointer is for changing its tab, font or
    // affixes afterwards and must not be used once the block is cleared.
    TRenderContent *add(const QString &info, TRenderAlignment a = raLeft)
    {
        return block.Add(std::make_unique<TRenderContent>(info, a));
    }
    // Runs with exact widths for the line breaker, one per item.
    void runs(TRenderList &l, std::initializer_list<double> widths)
    {
        int i = 0;
        for (double w : widths) {
            // Adds items only where the block has too few, so a test can first add its own with a
            // tab or alignment and then lay runs over them. A second call reuses the same items.
            if (block.Count() <= i) add(QStringLiteral("\"x\""));
            auto e = std::make_unique<TRenderListEntry>();
            e->s = QStringLiteral("x");
            e->wmm = float(w);
            e->hmm = 4;
            e->wmm_space = 1;
            // The index ties a run to its item in the block, so it has to stay below the item
            // count.
            e->idx = i++;
            l.Add(std::move(e));
        }
    }
    static QStringList texts(const TRenderList &l)
    {
        QStringList out;
        for (int i = 0; i < l.Count(); ++i) out << l.GetItem(i)->s;
        return out;
    }
    void calc(TLayoutRep *rep, double maxdx, double maxdy, bool removeEmpty = false)
    {
        // These two results are dropped; the tests read the size from the rep instead.
        double dx = 0, dy = 0;
        Calc(block, &canvas, kDpmm, kDpmm, rep, removeEmpty, maxdx, maxdy, dx, dy);
    }

    ScopedFontBytes fonts;
    TRecordingCanvas canvas{96, 96};
    TRenderContents block{cmIndi};
};

// Compares the measured run with the metrics of the font face itself. The tolerance of 0.001 mm is
// far below one pixel (about 0.26 mm), so widths rounded to whole pixels at the nominal size would
// not pass.
TEST_F(BlockLayoutTest, MeasuresAtThreeTimesTheSize)
{
    const zolt::TFontFace *face = zolt::TFontMetrics::instance().face(QStringLiteral("Arial"), 0);
    ASSERT_TRUE(face);
    struct {
        const char *text;
        bool newline, removeEmpty, sup, sub;
    } cases[] = {
        {"Hello World", false, false, false, false},
        {"", true, false, false, false}, // an empty line keeps the line height
        {"", true, true, false, false},  // unless empty lines are removed
        {"x2", false, false, true, false},
        {"x2", false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TRenderListEntry e;
        e.s = QString::fromUtf8(c.text);
        e.f_size = 10;
        e.newline = c.newline;
        CalcTextSize(e, &canvas, kDpmm, kDpmm, c.removeEmpty, c.sup, c.sub);
        // Points to pixels: size 10 at 96 dots per inch is 13.33 pixels.
        const double px = 10 * 96 / 72.0;
        EXPECT_NEAR(e.wmm, face->textWidth(e.s, px) / kDpmm, 1e-3);
        EXPECT_NEAR(e.wmm_space, face->textWidth(u" ", px) / kDpmm, 1e-3);
        const double h = face->textHeight(px) / kDpmm;
        // Only the case of an empty newline run sets removeEmpty, so a height of 0 is expected
        // there and nowhere else.
        EXPECT_NEAR(e.hmm, c.removeEmpty ? 0 : h, 1e-3);
        const double asc = face->ascent() * px / face->unitsPerEm() / kDpmm;
        EXPECT_NEAR(e.baselinemm, asc, 1e-3);
        // Negative offsets go up: superscript rises by 0.35 of the line height, subscript sinks by
        // the ascent, and normal text stays at 0.
        EXPECT_NEAR(e.baselineoffsetmm, c.sup ? -0.35 * h : c.sub ? asc : 0, 1e-3);
    }
    TRenderListEntry nocanvas;
    nocanvas.s = QStringLiteral("abc");
    // With no canvas there is nothing to measure with, and the run gets the placeholder size of 1
    // by 1 mm.
    CalcTextSize(nocanvas, nullptr, kDpmm, kDpmm, true, false, false);
    EXPECT_EQ(nocanvas.wmm, 1);
    EXPECT_EQ(nocanvas.hmm, 1);
}

TEST_F(BlockLayoutTest, GlueTolerancesAndIndents)
{
    struct {
        const char *name;
        std::vector<double> widths;
        bool glueSecond;
        double indent, maxdx;
        std::vector<std::pair<double, double>> xy; // expected per run
    } cases[] = {
        {"space between", {10, 10}, false, 0, 100, {{0, 0}, {11, 0}}},
        {"glued", {10, 10}, true, 0, 100, {{0, 0}, {10, 0}}},
        {"0.15 over still fits", {10, 9.15}, false, 0, 20, {{0, 0}, {11, 0}}},
        {"0.25 over breaks", {10, 9.25}, false, 0, 20, {{0, 0}, {0, 4}}},
        {"first line indented", {10, 10}, false, -5, 20, {{5, 0}, {0, 4}}},
        {"hanging indent", {10, 15}, false, 5, 20, {{0, 0}, {5, 4}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        block.Clear();
        TRenderList l;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            add(QStringLiteral("\"x\""));
            auto e = std::make_unique<TRenderListEntry>();
            e->s = QStringLiteral("x");
            e->wmm = float(c.widths[i]);
            e->hmm = 4;
            e->wmm_space = 1;
            e->idx = int(i);
            // Glue drops the blank before the second run, which moves it from 11 to 10.
            e->gluetoprevious = i == 1 && c.glueSecond;
            l.Add(std::move(e));
        }
        // No overflow list and no canvas are passed, so the widths set above are the only measure.
        CalcNewlines(block, l, nullptr, nullptr, c.indent, c.maxdx, 100, kDpmm);
        ASSERT_EQ(size_t(l.Count()), c.xy.size());
        for (int i = 0; i < l.Count(); ++i) {
            EXPECT_NEAR(l.GetItem(i)->xmm, c.xy[size_t(i)].first, 1e-4) << i;
            EXPECT_NEAR(l.GetItem(i)->ymm, c.xy[size_t(i)].second, 1e-4) << i;
        }
    }
}

// A right tab gives the right edge of its run: at 50 with a width of 10 the run starts at 40. If
// the text before it ends at 20 it stays on that line; if it ends at 45 it would overlap, so the
// run keeps its 40 but moves down one line of 4 mm.
TEST_F(BlockLayoutTest, RightTabAndOverflow)
{
    add(QStringLiteral("\"a\""));
    add(QStringLiteral("\"b\""), raTabRight)->tabpos = 50;
    TRenderList l;
    runs(l, {20, 10});
    CalcNewlines(block, l, nullptr, nullptr, 0, 100, 100, kDpmm);
    EXPECT_FLOAT_EQ(l.GetItem(1)->xmm, 40);
    EXPECT_FLOAT_EQ(l.GetItem(1)->ymm, 0);

    TRenderList l2;
    runs(l2, {45, 10});
    CalcNewlines(block, l2, nullptr, nullptr, 0, 100, 100, kDpmm);
    EXPECT_FLOAT_EQ(l2.GetItem(1)->xmm, 40);
    EXPECT_FLOAT_EQ(l2.GetItem(1)->ymm, 4);

    // Three lines of 4 mm into 9 mm: the third goes to the overflow, in order.
    block.Clear();
    TRenderList l3;
    // Two runs of 60 do not share 70 mm, so each opens a line, at 0, 4 and 8; the third would end
    // at 12. The last run of 1 mm fits beside the third (60 + 1 + 1 = 62) and has to move along
    // with it.
    runs(l3, {60, 60, 60, 1});
    TRenderList over;
    CalcNewlines(block, l3, &over, nullptr, 0, 70, 9, kDpmm);
    EXPECT_EQ(l3.Count(), 2);
    ASSERT_EQ(over.Count(), 2);
    // Runs keep their index when they move, so a continuation still finds their items.
    EXPECT_EQ(over.GetItem(0)->idx, 2);
    EXPECT_EQ(over.GetItem(1)->idx, 3);
}

TEST_F(BlockLayoutTest, WordWrapBreaksAtBlanksAndCutsLongWords)
{
    add(QStringLiteral("\"Smith, John\""));
    FakeRep rep(&block);
    TRenderList l;
    BuildDisplayList(block, &canvas, &rep, false, l, kDpmm, kDpmm);
    ASSERT_EQ(l.Count(), 1);
    const double full = l.GetItem(0)->wmm;
    // One millimetre less than the text needs is well past the tolerance and forces a break. The
    // blank at the break belongs to neither line.
    CalcNewlines(block, l, nullptr, &canvas, 0, full - 1, 100, kDpmm);
    EXPECT_EQ(texts(l), QStringList({"Smith,", "John"}));
    EXPECT_EQ(l.GetItem(1)->xmm, 0);
    EXPECT_GT(l.GetItem(1)->ymm, 0);

    // One long word: every line takes at least one character, nothing is lost.
    block.Clear();
    const QString word(60, u'W');
    add(u'"' + word + u'"');
    TRenderList w;
    BuildDisplayList(block, &canvas, &rep, false, w, kDpmm, kDpmm);
    CalcNewlines(block, w, nullptr, &canvas, 0, 20, 1000, kDpmm);
    EXPECT_GT(w.Count(), 3);
    // Joining the pieces must give back the word, which catches a character lost or doubled at a
    // cut.
    EXPECT_EQ(texts(w).join(QString()), word);
    for (int i = 0; i + 1 < w.Count(); ++i) {
        EXPECT_FALSE(w.GetItem(i)->s.isEmpty());
        // cut after the character that crosses the limit
        EXPECT_GT(w.GetItem(i)->wmm, 20);
        // Leaves room for the one W that crosses the limit.
        EXPECT_LT(w.GetItem(i)->wmm, 20 + 6);
    }
    // A zero-width line still ends.
    TRenderList z;
    BuildDisplayList(block, &canvas, &rep, false, z, kDpmm, kDpmm);
    CalcNewlines(block, z, nullptr, &canvas, 0, 0, 100000, kDpmm);
    // No character fits into a width of 0, so each of the 60 gets a line of its own. Without that
    // forced progress the breaker would not end.
    EXPECT_EQ(z.Count(), 60);
}

TEST_F(BlockLayoutTest, LoopsWithPrefixSeparatorSuffix)
{
    add(QStringLiteral("EVENTS[ALL].DATE"));
    // The strings are the prefix, the separator and the suffix. They are tied to the loop by its
    // path up to and including the dot.
    block.loopstyles->Add(0, 0, QStringLiteral("EVENTS[ALL]."),
                          {QStringLiteral("("), QStringLiteral("; "), QStringLiteral(")")});
    struct {
        const char *name;
        int count;
        QStringList dates, expected;
    } cases[] = {
        {"three", 3, {"d1", "d2", "d3"}, {"(", "d1", "; ", "d2", "; ", "d3", ")"}},
        {"none", 0, {}, {}},
        {"only the second has text", 3, {"", "d2", ""}, {"(", "d2", ")"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRep rep(&block);
        rep.counts[QStringLiteral("EVENTS")] = c.count;
        // Elements count from 1 in paths, hence the shift from the list index.
        for (int i = 0; i < c.dates.size(); ++i)
            rep.values[QStringLiteral("EVENTS[%1].DATE").arg(i + 1)] = c.dates[i];
        TRenderList l;
        BuildDisplayList(block, &canvas, &rep, false, l, kDpmm, kDpmm);
        // Separators stand only between elements that have text, and a loop without any text gets
        // neither prefix nor suffix. With just "d2" filled the result is "(", "d2", ")".
        EXPECT_EQ(texts(l), c.expected);
    }
}

TEST_F(BlockLayoutTest, NestedLoopsAndTooDeepLoops)
{
    add(QStringLiteral("EVENTS[ALL].SOURCES[ALL].TEXT"));
    FakeRep rep(&block);
    rep.counts[QStringLiteral("EVENTS")] = 2;
    // The inner count depends on the outer element: two sources for the first event, one for the
    // second.
    rep.counts[QStringLiteral("EVENTS[1].SOURCES")] = 2;
    rep.counts[QStringLiteral("EVENTS[2].SOURCES")] = 1;
    // Each value is made of the two indices in its path: position 7 follows "EVENTS[" and position
    // 18 follows ".SOURCES[", so the second path gives "12". The expected order shows the inner
    // loop running faster.
    for (auto p : {"EVENTS[1].SOURCES[1].TEXT", "EVENTS[1].SOURCES[2].TEXT", "EVENTS[2].SOURCES[1].TEXT"})
        rep.values[QString::fromLatin1(p)] = QString::fromLatin1(p).mid(7, 1) + QString::fromLatin1(p).mid(18, 1);
    TRenderList l;
    BuildDisplayList(block, &canvas, &rep, false, l, kDpmm, kDpmm);
    EXPECT_EQ(texts(l), QStringList({"11", "12", "21"}));

    // Ten levels: the ninth and tenth read their first element, and the build ends.
    block.Clear();
    QString path;
    for (int i = 0; i < 10; ++i) path += QStringLiteral("L%1[ALL].").arg(i);
    path += QStringLiteral("X");
    add(path);
    TBuildListLoops loops;
    FakeRep deep(&block);
    const QString expanded = ExpandAllLoops(block, 0, path, &deep, loops);
    // Eight is the limit of loops tracked at once; deeper ones are fixed at 1 in the path, so no
    // open loop is left in it.
    EXPECT_EQ(loops.depth, 8);
    EXPECT_TRUE(expanded.endsWith(u"L7[1].L8[1].L9[1].X")) << expanded.toStdString();
    EXPECT_FALSE(expanded.contains(u"[ALL]"));
    for (int i = 0; i < 10; ++i) deep.counts[path.left(path.indexOf(QStringLiteral("[ALL]")))] = 2;
    TRenderList dl;
    BuildDisplayList(block, &canvas, &deep, false, dl, kDpmm, kDpmm);
    EXPECT_EQ(dl.Count(), 0);
}

// Text in quotes is taken as it stands, with its blanks, and evaluated if it starts with an equals
// sign. A bare path loses trailing blanks and tabs, but the same value inside an expression keeps
// them, hence the " \t!" in the first run.
TEST_F(BlockLayoutTest, ExpressionsAndLiterals)
{
    add(QStringLiteral("\"=NAME & \"!\"\""));
    add(QStringLiteral("\" kept blanks \""));
    add(QStringLiteral("NAME"));
    // The same block is built for two reps in turn; the second must show its own name and not a
    // result kept from the first.
    for (const char *name : {"Anna", "Bert"}) {
        FakeRep rep(&block);
        rep.values[QStringLiteral("NAME")] = QString::fromLatin1(name) + QStringLiteral(" \t");
        TRenderList l;
        BuildDisplayList(block, &canvas, &rep, false, l, kDpmm, kDpmm);
        EXPECT_EQ(texts(l), QStringList({QString::fromLatin1(name) + QStringLiteral(" \t!"),
                                         QStringLiteral(" kept blanks "), QString::fromLatin1(name)}));
    }
}

// CR LF splits a value into separate lines, while a bare line feed stays inside its run. The
// prefix is joined to the first line only; the postfix has its own font, so it becomes a run of
// its own after each line.
TEST_F(BlockLayoutTest, MultiLineValueAndPostfixInOwnFont)
{
    TRenderContent *c = add(QStringLiteral("NOTE"));
    c->postfix = {true, QStringLiteral("*"), QStringLiteral("Courier")};
    c->prefix = {true, QStringLiteral("> "), QString()};
    FakeRep rep(&block);
    rep.values[QStringLiteral("NOTE")] = QStringLiteral("one\r\ntwo\nstill two");
    TRenderList l;
    BuildDisplayList(block, &canvas, &rep, false, l, kDpmm, kDpmm);
    ASSERT_EQ(texts(l), QStringList({"> one", "*", "two\nstill two", "*"}));
    EXPECT_FALSE(l.GetItem(0)->newline);
    EXPECT_FALSE(l.GetItem(1)->newline);
    EXPECT_TRUE(l.GetItem(2)->newline);
    EXPECT_EQ(l.GetItem(3)->f_name, QStringLiteral("Courier"));
    // The glue keeps the postfix directly behind its text, with no blank between; the last check
    // below relies on it.
    EXPECT_TRUE(l.GetItem(3)->gluetoprevious);
    CalcNewlines(block, l, nullptr, &canvas, 0, 1000, 1000, kDpmm);
    EXPECT_EQ(l.GetItem(1)->ymm, l.GetItem(0)->ymm);
    EXPECT_EQ(l.GetItem(3)->ymm, l.GetItem(2)->ymm);
    EXPECT_FLOAT_EQ(l.GetItem(3)->xmm, l.GetItem(2)->xmm + l.GetItem(2)->wmm);
}

TEST_F(BlockLayoutTest, CalcSizesAndContinues)
{
    // The first and second values differ so that the check of the first run can tell them apart: 2
    // goes to y and 3 to x.
    block.basicframe->SetPadding(2, 3, 2, 3);
    for (int i = 0; i < 6; ++i) {
        add(QStringLiteral("\"Line %1\"").arg(i));
        block.Add(TRenderContent::CreateNewline());
    }
    // Continuations are appended to this list, and FreeReps at the end takes care of all reps in
    // it, including the one created here.
    TRepList list;
    auto *rep = new FakeRep(&block, &list);
    list.append(rep);

    // Limits of 0 mean no limit: the box grows to its text, and nothing overflows.
    calc(rep, 0, 0);
    EXPECT_EQ(rep->overflow, nullptr);
    const double fullHeight = rep->dy;
    // More than the two side paddings of 3 mm together, so some text width must be included.
    EXPECT_GT(rep->dx, 6);
    EXPECT_FLOAT_EQ(rep->displaylist->GetItem(0)->xmm, 3); // paddings applied
    EXPECT_FLOAT_EQ(rep->displaylist->GetItem(0)->ymm, 2);

    calc(rep, 100, fullHeight / 2);
    ASSERT_NE(rep->overflow, nullptr);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list[1], rep->overflow);
    // Allows for the small tolerance in the height.
    EXPECT_LE(rep->dy, fullHeight / 2 + 0.2);
    // Continuations re-break their own runs; each one advances, even when not even
    // one line fits into the height.
    TLayoutRep *cur = rep;
    int steps = 0;
    while (cur->overflow && steps < 50) {
        cur = cur->overflow;
        // Read before Calc runs on the continuation, so the left padding of 3 mm is not in the
        // position yet.
        EXPECT_EQ(cur->displaylist->GetItem(0)->xmm, 0);
        calc(cur, 100, 5); // a line is 4.x mm plus 4 mm of paddings
        ++steps;
    }
    EXPECT_EQ(cur->overflow, nullptr);
    // Six lines of text need at most six continuations when each takes one line or more. The limit
    // of 50 above only keeps a failure from looping on.
    EXPECT_LE(steps, 6);
    FreeReps(list);
}

TEST_F(BlockLayoutTest, AlignmentAndBaselines)
{
    struct {
        TRenderAlignment align;
        double expectedRight; // right edge of the aligned part
    } cases[] = {{raRight, 80}, {raCenter, -1}, {raLeft, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.align));
        block.Clear();
        block.basicframe->SetPadding(0, 0, 0, 0);
        add(QStringLiteral("\"Base\""));
        TRenderContent *sup = add(QStringLiteral("\"up\""), c.align);
        sup->basicfont->script = superscript;
        TRenderContent *sub = add(QStringLiteral("\"dn\""), c.align);
        sub->basicfont->script = subscript;
        FakeRep rep(&block);
        double dx, dy;
        // The last argument gives the 80 mm in which to align, while the limits of 0 leave the
        // text unbroken.
        Calc(block, &canvas, kDpmm, kDpmm, &rep, false, 0, 0, dx, dy, 80);
        const TRenderList &l = *rep.displaylist;
        ASSERT_EQ(l.Count(), 3);
        const TRenderListEntry *b = l.GetItem(0), *u = l.GetItem(1), *d = l.GetItem(2);
        // Right end of the last run; "up" and "dn" share an alignment and move together as one
        // part.
        const double E = d->xmm + d->wmm;
        if (c.align == raRight) {
            EXPECT_NEAR(E, 80, 1e-3);
        }
        if (c.align == raCenter) {
            // The part is centred in the room left after "Base" and its blank, not in the whole
            // width. If that ends at 12 and the part is 8 wide, it runs from 42 to 50, with 30
            // free on both sides.
            EXPECT_NEAR(80 - E, u->xmm - (b->xmm + b->wmm + b->wmm_space), 1e-3);
        }
        if (c.align == raLeft) {
            EXPECT_NEAR(u->xmm, b->xmm + b->wmm + b->wmm_space, 1e-3);
        }
        // Common baseline, super above and sub below.
        const double base = b->ymm + b->baselinemm;
        EXPECT_NEAR(u->ymm + u->baselinemm, base + u->baselineoffsetmm, 1e-3);
        EXPECT_LT(u->baselineoffsetmm, 0);
        EXPECT_NEAR(d->ymm + d->baselinemm, base + d->baselineoffsetmm, 1e-3);
        EXPECT_GT(d->baselineoffsetmm, 0);
    }
}

TEST_F(BlockLayoutTest, ContentsAtFindsRunsOfRotatedBoxes)
{
    TRenderContent *a = add(QStringLiteral("\"Alpha\""));
    TRenderContent *b = add(QStringLiteral("\"Beta\""));
    FakeRep rep(&block);
    calc(&rep, 0, 0);
    // The position is set after Calc because the runs are stored relative to the corner of the
    // box; moving the box needs no new layout.
    rep.posx = 100;
    rep.posy = 50;
    const TRenderListEntry *eb = rep.displaylist->GetItem(1);
    // The middle of the second run, measured from the corner of the box.
    const double lx = eb->xmm + eb->wmm / 2, ly = eb->ymm + eb->hmm / 2;
    EXPECT_EQ(ContentsAt(block, 100 + lx, 50 + ly, &rep), b);
    rep.angledeg = 90;
    // Turned by 90 degrees counter-clockwise about the top-left corner.
    EXPECT_EQ(ContentsAt(block, 100 + ly, 50 - lx, &rep), b);
    const TRenderListEntry *ea = rep.displaylist->GetItem(0);
    EXPECT_EQ(ContentsAt(block, 100 + ea->ymm + 0.5, 50 - ea->xmm - 0.5, &rep), a);
    // The spot where the run stood before the turn must no longer hit it.
    EXPECT_EQ(ContentsAt(block, 100 + lx, 50 + ly, &rep), nullptr);
}

// Feeds extreme content through a 50 by 30 mm box and follows its continuations. Only the end is
// checked: each continuation must use up some of the text, even when paddings of 40 mm on both
// sides leave no width at all.
TEST_F(BlockLayoutTest, OddBoxesLayOutAndEnd)
{
    struct {
        const char *name;
        QString info;
        int padding, fontsize;
        float tabpos;
        TRenderAlignment align;
    } cases[] = {
        {"empty", QStringLiteral("\"\""), 1, 9, 12, raLeft},
        {"long text", u'"' + QString(10000, u'a').replace(7, 1, u' ') + u'"', 1, 9, 12, raLeft},
        {"long words", u'"' + QStringLiteral("word ").repeated(2000) + u'"', 1, 9, 12, raLeft},
        {"paddings wider than the box", QStringLiteral("\"some text\""), 40, 9, 12, raLeft},
        {"tab beyond the edge", QStringLiteral("\"tab\""), 1, 9, 500, raTabLeft},
        {"right tab beyond the edge", QStringLiteral("\"tab\""), 1, 9, 500, raTabRight},
        {"font size 0", QStringLiteral("\"tiny\""), 1, 0, 12, raLeft},
        {"unknown path", QStringLiteral("NO.SUCH[ALL].PATH"), 1, 9, 12, raLeft},
        {"failing expression", QStringLiteral("\"=1/+\""), 1, 9, 12, raLeft},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        block.Clear();
        block.basicframe->SetPadding(c.padding, c.padding, c.padding, c.padding);
        TRenderContent *item = add(c.info, c.align);
        item->tabpos = c.tabpos;
        item->basicfont->size = c.fontsize;
        TRepList list;
        auto *rep = new FakeRep(&block, &list);
        list.append(rep);
        calc(rep, 50, 30);
        int pages = 1;
        // The bound turns a chain without end into a failed check instead of a hanging test.
        for (TLayoutRep *cur = rep; cur->overflow && pages < 2000; ++pages) {
            cur = cur->overflow;
            calc(cur, 50, 30);
        }
        EXPECT_LT(pages, 2000);
        FreeReps(list);
    }
}

} // namespace
