/*
 * Checks how ages are read, written, added to dates and computed from two dates, and how the
 * children of a family are put in order of birth. The age tests run tables of GEDCOM texts through
 * a fresh object per case and compare fields or the text written back. The child order tests build
 * families through the fixture, run one of the ordering functions on the child list in place, and
 * read the result back as a list of first names, which serve as labels. The last test runs the
 * forced order beside a slow reference version and expects identical lists.
 */
#include "TreeFixture.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesChildOrder.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesTree.h"

#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace
{

// Builds a date from GEDCOM text for the tables below. The flag is set before the text is read, so
// it already holds while the fields are being filled.
TDate ged(const char *s)
{
    TDate d;
    d.notreetouch = true;
    d.SetGEDstr(QByteArray(s));
    return d;
}

// The written form is normalised, so it often differs from the input. A number without a unit
// takes the unit after the previous one: "12y 3" reads as 12 years and 3 months, and a lone "12"
// as years. A number too large for an int is dropped without losing the rest, so "99999999999y 2m"
// leaves 2 months.
TEST(Age, ReadsAndWrites)
{
    struct {
        const char *in;
        TAgeRelation rel;
        int y, m, d;
        const char *out;
    } cases[] = {
        {"> 12y", rel_more, 12, 0, 0, "> 12y"},
        {"< 12y 3m", rel_less, 12, 3, 0, "< 12y 3m"},
        {"<12Y3M", rel_less, 12, 3, 0, "< 12y 3m"},
        {"STILLBORN", rel_stillborn, 0, 0, 0, "STILLBORN"},
        {" child ", rel_child, 0, 0, 0, "CHILD"},
        {"INFANT", rel_infant, 0, 0, 0, "INFANT"},
        {"3m 4d", rel_exact, 0, 3, 4, "3m 4d"},
        {"12y 3m 4d", rel_exact, 12, 3, 4, "12y 3m 4d"},
        {"12", rel_exact, 12, 0, 0, "12y"},
        {"12y 3", rel_exact, 12, 3, 0, "12y 3m"},
        {"12y 3m 4", rel_exact, 12, 3, 4, "12y 3m 4d"},
        {"12 y", rel_exact, 12, 0, 0, "12y"},
        {"3 months", rel_exact, 0, 3, 0, "3m"},
        {"12 Years, 3 mos. 4 days", rel_exact, 12, 3, 4, "12y 3m 4d"},
        {"> 2 yrs", rel_more, 2, 0, 0, "> 2y"},
        {"", rel_exact, 0, 0, 0, ""},
        {"abc", rel_exact, 0, 0, 0, ""},
        {"99999999999y 2m", rel_exact, 0, 2, 0, "2m"},
    };
    for (const auto &c : cases) {
        TAge a;
        a.SetGEDstr(QByteArray(c.in));
        EXPECT_EQ(a.relation, c.rel) << c.in;
        EXPECT_EQ(a.years, c.y) << c.in;
        EXPECT_EQ(a.months, c.m) << c.in;
        EXPECT_EQ(a.days, c.d) << c.in;
        EXPECT_EQ(a.GetGEDstr(), QByteArray(c.out)) << c.in;
    }
}

TEST(Age, MarksTheTreeWhenANumberChanges)
{
    TFamTree tree;
    // The age is never handed the tree; the mark reaches it through the current tree set here.
    SetCurrentTree(&tree);
    TAge a;
    a.SetGEDstr("12y");
    EXPECT_TRUE(tree.Touched());
    // Reading "12y" has already marked the tree, so the mark must be cleared or the next check
    // could not tell whether the new text set it again. That text changes only the relation, the
    // years stay 12, and the tree stays unmarked.
    ClearTreeModified();
    a.SetGEDstr("> 12y");
    EXPECT_FALSE(tree.Touched());
    a.SetGEDstr("CHILD"); // the years are gone
    EXPECT_TRUE(tree.Touched());
    // The tree is a local object, so the global pointer has to be cleared before it goes out of
    // scope.
    SetCurrentTree(nullptr);
}

// Years and months are added first, then days, with overflow carried by real month lengths. 15 NOV
// 1850 plus 2y 3m gives 15 FEB 1853; 20 more days pass 28 FEB and end on 7 MAR, whereas days first
// would give 5 MAR. There is no year 0, so 44 B.C. plus 50 years is 7, not 6.
TEST(Age, AddToDate)
{
    struct {
        const char *date, *age, *result;
    } cases[] = {
        {"31 JAN 2000", "1m", "2 MAR 2000"},
        {"28 FEB 2000", "1d", "29 FEB 2000"},
        {"28 FEB 1900", "1d", "1 MAR 1900"},
        {"31 DEC 1899", "1d", "1 JAN 1900"},
        {"15 NOV 1850", "2y 3m 20d", "7 MAR 1853"},
        {"1 JAN 1850", "400d", "5 FEB 1851"},
        {"ABT MAR 1850", "12y 11m", "ABT FEB 1863"},
        {"1850", "12y 3m", "1862"}, // no month to add the months to
        {"44 B.C.", "50y", "7"},
        {"10 B.C.", "5y", "5 B.C."},
        {"@#DJULIAN@ 1 JAN 1700", "1y", "@#DJULIAN@ 1 JAN 1701"},
        {"MAR", "12y", "(MAR)"}, // no year to count from; a month alone goes as words
    };
    for (const auto &c : cases) {
        TAge a;
        a.SetGEDstr(QByteArray(c.age));
        TDate d = ged(c.date);
        // The date is changed in place, and qualifiers such as ABT or the calendar prefix survive
        // the addition.
        a.AddToDate(d);
        EXPECT_EQ(d.GetGEDstr(), QByteArray(c.result)) << c.date << " + " << c.age;
    }
}

// The order of the two dates does not matter, as the first two cases show. A negative day count
// borrows the length of the month before the later date: 15 JAN to 10 MAR 1900 is 2 months less 5
// days, and February's 28 days make that 1 month 23 days. From 31 JAN to 1 MAR it is 2 months less
// 30 days, where February still leaves -2, so January's 31 are borrowed too, giving 0 months 29
// days.
TEST(Age, CalcDiff)
{
    struct {
        const char *older, *newer;
        int y, m, d;
    } cases[] = {
        {"15 JAN 1900", "10 MAR 1900", 0, 1, 23},
        {"10 MAR 1900", "15 JAN 1900", 0, 1, 23},
        {"10 MAY 10 B.C.", "10 MAY 10", 19, 0, 0},
        {"12 MAR 1850", "12 MAR 1850", 0, 0, 0},
        {"20 DEC 1899", "5 JAN 1900", 0, 0, 16},
        {"29 FEB 1896", "28 FEB 1897", 0, 11, 30},
        {"1 JAN 1800", "31 DEC 1899", 99, 11, 30},
        // the days run over the month before: borrow again
        {"31 JAN 1900", "1 MAR 1900", 0, 0, 29},
        {"31 MAR 1900", "30 APR 1900", 0, 0, 30},
        {"31 MAR 1900", "1 MAY 1900", 0, 1, 0},
    };
    for (const auto &c : cases) {
        TAge a;
        a.CalcDiff(ged(c.older), ged(c.newer));
        EXPECT_EQ(a.years, c.y) << c.older << " .. " << c.newer;
        EXPECT_EQ(a.months, c.m) << c.older << " .. " << c.newer;
        EXPECT_EQ(a.days, c.d) << c.older << " .. " << c.newer;
        EXPECT_GE(a.days, 0);
    }

    // A date without a day allows no exact difference, so the age keeps its old content, relation
    // included.
    TAge kept;
    kept.SetGEDstr("< 5y");
    kept.CalcDiff(ged("MAR 1850"), ged("12 MAR 1860"));
    EXPECT_EQ(kept.GetGEDstr(), "< 5y");
}

// An unknown name yields an empty text, while a quoted name yields the words between the quotes. A
// zero part reads "0" as long as the age holds something else.
TEST(Age, InfoInterface)
{
    TAge a;
    a.SetGEDstr("12y 3m");
    EXPECT_EQ(a.GetInfo(QStringLiteral("YEARS")), "12");
    EXPECT_EQ(a.GetInfo(QStringLiteral("MONTHS")), "3");
    EXPECT_EQ(a.GetInfo(QStringLiteral("DAYS")), "0");
    EXPECT_EQ(a.GetInfo(QStringLiteral("WEEKS")), "");
    EXPECT_EQ(a.GetInfo(QStringLiteral("<NEWLINE>")), "<NEWLINE>");
    EXPECT_EQ(a.GetInfo(QStringLiteral("\"a.b\"")), "a.b");
    EXPECT_EQ(a.GetInfoCount(QStringLiteral("YEARS")), 1);

    // With nothing set, a number reads as empty rather than "0" and its count is 0, but quoted
    // text still comes through.
    TAge empty;
    EXPECT_EQ(empty.GetInfo(QStringLiteral("YEARS")), "");
    EXPECT_EQ(empty.GetInfo(QStringLiteral("\"x\"")), "x");
    EXPECT_EQ(empty.GetInfoCount(QStringLiteral("YEARS")), 0);
}

// Century years are leap years only when divisible by 400, hence 28 days for 1900 and 29 for 2000.
// A month outside 1 to 12 gives 0.
TEST(Age, DaysInMonth)
{
    const std::tuple<int, int, int> cases[] = {{1, 1850, 31}, {4, 1850, 30}, {2, 1900, 28},
                                               {2, 2000, 29}, {2, 1996, 29}, {2, 1997, 28},
                                               {12, 1, 31},   {0, 1850, 0},  {13, 1850, 0}};
    for (const auto &[m, y, days] : cases)
        EXPECT_EQ(DaysInMonth(m, y), days) << m << "/" << y;
}

// Empty() is more than a query: it removes empty lines from the address's lists, so each check of
// a list's content has to follow a call to it.
TEST(Address, EmptyDropsEmptyLines)
{
    // Counts are compared with this starting value, as other addresses may already exist. The
    // inner block ends the address's life before the final count.
    const int before = zolt::InstanceCounts::count(QStringLiteral("TAddress"));
    {
        TAddress a;
        EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TAddress")), before + 1);
        EXPECT_TRUE(a.Empty());
        a.postal << QString();
        EXPECT_TRUE(a.Empty());
        EXPECT_TRUE(a.postal.isEmpty());

        a.postal << QString() << QStringLiteral("Main Street 1") << QString();
        a.eMail << QStringLiteral("  ");
        EXPECT_FALSE(a.Empty());
        EXPECT_EQ(a.postal, QStringList{QStringLiteral("Main Street 1")});
        EXPECT_EQ(a.eMail.size(), 1); // blanks are not empty
    }
    EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TAddress")), before);
}

// ---------------------------------------------------------------------------
// Child order

class ChildOrder : public zolt::test::TreeTest
{
protected:
    // A family whose children carry these birth dates in this order ("" = none).
    TFamily *family(std::initializer_list<const char *> births)
    {
        TFamily *fam = addFamily(nullptr, nullptr);
        for (const char *b : births) {
            auto *child = new TIndividual;
            // The birth text doubles as the first name, so order() can show where each child ended
            // up.
            child->SetFirstName(QString::fromLatin1(b));
            if (*b) addEvent(child, evBIRT)->FDate.SetGEDstr(QByteArray(b));
            addChild(fam, child);
        }
        return fam;
    }
    static QStringList order(const TFamily *fam)
    {
        QStringList names;
        for (int i = 0; i < fam->Children->count(); ++i)
            names << fam->Children->GetIndi(i)->GetFirstName();
        return names;
    }
};

TEST_F(ChildOrder, SortByDatePutsTheEarlierBirthFirst)
{
    TFamily *fam = family({"1852", "1850"});
    EXPECT_FALSE(ChildrenCheckOrder(*fam->Children));
    ChildrenSortByDate(*fam->Children);
    EXPECT_TRUE(ChildrenCheckOrder(*fam->Children));
    EXPECT_EQ(order(fam), QStringList({"1850", "1852"}));

    TFamily *mixed = family({"1860", "", "1850", "ABT 1855", "12 MAR 1850"});
    ChildrenSortByDate(*mixed->Children);
    EXPECT_TRUE(ChildrenCheckOrder(*mixed->Children));
    // Where the undated child lands is not part of this check, so its empty name is taken out
    // before comparing.
    QStringList dated = order(mixed);
    dated.removeAll(QString());
    EXPECT_EQ(dated, QStringList({"1850", "12 MAR 1850", "ABT 1855", "1860"}));
}

TEST_F(ChildOrder, UndatedChildrenKeepTheExchangedOrder)
{
    TFamily *fam = family({"", "", "1850"});
    // Both undated children start with an empty name and need distinct ones, or the exchange below
    // would not show in the result.
    fam->Children->GetIndi(0)->SetFirstName(QStringLiteral("a"));
    fam->Children->GetIndi(1)->SetFirstName(QStringLiteral("b"));
    fam->Children->Exchange(0, 1);
    ChildrenSortByDate(*fam->Children);
    EXPECT_EQ(order(fam), QStringList({"b", "a", "1850"}));
}

// 1852 is out of order with 1856, the dated child before it, and moves directly in front of it.
// The undated child stays behind 1856 and the others keep their places.
TEST_F(ChildOrder, ForceOrderMovesOnlyWhatIsOutOfOrder)
{
    TFamily *fam = family({"1850", "1856", "", "1852", "1858"});
    ChildrenForceOrder(*fam->Children);
    EXPECT_EQ(order(fam), QStringList({"1850", "1852", "1856", "", "1858"}));
}

TEST_F(ChildOrder, ChristeningStandsInForAMissingBirthDate)
{
    TFamily *fam = family({"1855", ""});
    TIndividual *second = fam->Children->GetIndi(1);
    addEvent(second, evBIRT); // a birth without date
    addEvent(second, evCHR)->FDate.SetGEDstr("1850");
    EXPECT_EQ(ChildOrderDate(second)->year, 1850);
    ChildrenSortByDate(*fam->Children);
    // Compared by pointer, since this child's first name is empty. Its christening in 1850 puts it
    // ahead of the birth in 1855.
    EXPECT_EQ(fam->Children->GetIndi(0), second);
}

TEST_F(ChildOrder, RangesThatCannotBeOrderedStillEnd)
{
    // Each range ends before it starts, so no order satisfies the check.
    TFamily *fam = family({"BET 1860 AND 1850", "BET 1870 AND 1840", "BET 1865 AND 1845"});
    ChildrenSortByDate(*fam->Children);
    // No particular order is expected; the test asks that the sort returns and keeps all three
    // children.
    EXPECT_EQ(fam->Children->count(), 3);
}

// The plain form of the forced order: find the first dated child out of order
// with the dated child before it, move it in front of that one, start again; at
// most n*n+1 moves. The quick form must end in exactly the same order.
void plainForceOrder(TChildren &children)
{
    const qsizetype n = children.flist.size();
    // Each pass makes at most one move and then scans again from the front. 1858, 1850, "", 1856,
    // 1852 takes four moves to reach 1850, 1852, 1856, 1858, "", and a fifth scan finds nothing
    // and returns.
    for (qsizetype movesLeft = n * n + 1; movesLeft > 0; --movesLeft) {
        const TDate *prevDate = nullptr;
        qsizetype prev = -1, at = -1;
        for (qsizetype i = 0; i < children.flist.size() && at < 0; ++i) {
            const TDate *d = ChildOrderDate(children.GetIndi(int(i)));
            // Undated children are skipped without touching prev, so a dated child is compared
            // with the nearest dated one before it, however many undated ones lie between.
            if (!d) continue;
            if (prevDate && !DatesInOrder(prevDate, d)) at = i;
            else {
                prevDate = d;
                prev = i;
            }
        }
        if (at < 0) return;
        // Here prev is always less than at, so the move shifts the children from prev up to at one
        // place back and keeps their relative order.
        children.flist.move(at, prev);
    }
}

TEST_F(ChildOrder, ForceOrderEndsAsThePlainFormDoes)
{
    // Ranges that end before they start are out of order with each other both ways;
    // the plain form swaps such a pair until its moves run out.
    const char *const pool[] = {"1850", "1852", "1856", "1858", "", "",
                                "BET 1950 AND 1900", "BET 1860 AND 1850", "ABT 1853",
                                "BEF 1851", "AFT 1857", "FROM 1854 TO 1855", "12 MAR 1850"};
    const qsizetype poolSize = std::size(pool);
    std::vector<std::vector<const char *>> families = {
        {"1858", "1850", "", "1856", "1852"},
        {"1850", "1852", "BET 1950 AND 1900", "BET 1950 AND 1900"},
        {"1850", "BET 1950 AND 1900", "1852", "BET 1950 AND 1900", "1851"},
        {"BET 1860 AND 1850", "BET 1870 AND 1840", "BET 1865 AND 1845"},
        {"1850", "1851", "1852", "1853", "", "BET 1950 AND 1900", "BET 1950 AND 1900"},
    };
    // A fixed seed gives the same 400 random families on every run, so a failure can be repeated.
    quint32 seed = 12345;
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (seed >> 8) % bound;
    };
    for (int f = 0; f < 400; ++f) {
        // Gives 2 to 9 children, with dates drawn from the pool with repeats.
        std::vector<const char *> births(2 + next(8));
        for (const char *&b : births)
            b = pool[next(quint32(poolSize))];
        families.push_back(births);
    }
    for (const auto &births : families) {
        QStringList dates;
        // Both functions reorder their list in place, so each needs a family and children of its
        // own.
        TFamily *quick = addFamily(nullptr, nullptr);
        TFamily *plain = addFamily(nullptr, nullptr);
        for (const char *b : births) {
            dates << QString::fromLatin1(b);
            for (TFamily *fam : {quick, plain}) {
                auto *child = new TIndividual;
                // The name is the position before any ordering, 0 for the first child. Birth texts
                // would not do as labels here, because two children with the same text could swap
                // unnoticed.
                child->SetFirstName(QString::number(fam->Children->count()));
                if (*b) addEvent(child, evBIRT)->FDate.SetGEDstr(QByteArray(b));
                addChild(fam, child);
            }
        }
        ChildrenForceOrder(*quick->Children);
        plainForceOrder(*plain->Children);
        EXPECT_EQ(order(quick), order(plain)) << dates.join(u'|').toStdString();
    }
}

} // namespace
