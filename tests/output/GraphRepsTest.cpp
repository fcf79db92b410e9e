/*
 * Tests the boxes (reps) that reports and charts are laid out from: the text they answer for an
 * info path, their page geometry and their lifetime. A typical test builds person and family
 * records, wraps them in boxes, appends those to the fake output's list and then asks for paths
 * with GetInfo or GetInfoCount. Boxes answer from their own fields, from linked boxes, from the
 * record behind them or from output state such as the chart person and page offset, so tests set
 * those first. The fixture counts live boxes before and after each of its tests, so a box left
 * over by one fails it.
 */
#include "OutputFakes.h"
#include "model/TreeFixture.h"

#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclasses.h"
#include "templates/Layout.h"

#include <QLocale>
#include <QPointF>
#include <cmath>

using zolt::test::FakeOutput;
using zolt::test::TreeTest;

namespace
{

class GraphRepsTest : public TreeTest
{
protected:
    // The count is taken after the base set-up, so boxes that might exist by then belong to the
    // baseline. The locale is pinned because expected texts such as "1,024" depend on its
    // thousands separator.
    void SetUp() override
    {
        TreeTest::SetUp();
        repsBefore = LiveRepCount();
        zolt::setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The output has to go before the count is compared, because boxes appended to its list
        // live until then. As a fixture member it would otherwise outlive this method.
        output.reset();
        EXPECT_EQ(LiveRepCount(), repsBefore);
        zolt::setUserLocale(std::nullopt);
        TreeTest::TearDown();
    }

    // Takes the name in GEDCOM form, with the surname between slashes: "Hans /Meier/" answers
    // LASTNAME with "Meier".
    static TIndividual *person(const char *gedname)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(gedname));
        return p;
    }

    // Constructing a box with the list as argument does not put it there, so it is appended by
    // hand. From then on the list is responsible for it, and callers must not delete the returned
    // pointer.
    TIndiRep *indiRep(TIndividual *indi)
    {
        auto *r = new TIndiRep(indi, nullptr, output.get(), &output->reps, nullptr);
        output->reps.append(r);
        return r;
    }

    std::unique_ptr<FakeOutput> output = std::make_unique<FakeOutput>();
    int repsBefore = 0;
};

TEST_F(GraphRepsTest, PersonNumbers)
{
    TIndiRep *r = indiRep(person("Hans /Meier/"));
    // KEKULE is padded on the left and goes blank past generation 60 upwards and past -61
    // downwards. For child number 10 and above the Henry styles differ: 1.10.12 gives X and B in
    // the classic form, A and C in the modern one, and bracketed numbers in the modified one. The
    // modern form has no character for 36 or 0 and writes a question mark. GENERATION_FRAC of
    // number 6 in generation 2 is 0.5, which fits (6 - 4) / 4, as that generation holds numbers 4
    // to 7.
    struct {
        int generation;
        qint64 kekule;
        const char *prefix, *suffix, *saragossa;
        const char *path, *expected;
    } cases[] = {
        {60, 1024, "", "", "", "KEKULE", "                    1,024"},
        {61, 1024, "", "", "", "KEKULE", ""},
        {-61, 5, "", "", "", "KEKULE", "                        5"},
        {-62, 5, "", "", "", "KEKULE", ""},
        {2, 6, "M", "a", "", "KEKULE", "                       M6a"},
        {0, 0, "", "", "", "GENERATION", "    "},
        {-3, 0, "", "", "", "GENERATION", "  -3"},
        {12, 0, "", "", "", "GENERATION", "  12"},
        {0, 0, "", "", "1.2.3", "DABOVILLE", "C1.2.3"},
        {0, 0, "", "", "", "DABOVILLE", ""},
        {0, 0, "", "", "1.10.12", "HENRY_CLASSIC", "1XB"},
        {0, 0, "", "", "1.10.12", "HENRY_MODERN", "1AC"},
        {0, 0, "", "", "1.10.12", "HENRY_MODIFIED", "1(10)(12)"},
        {0, 0, "", "", "1.36.0", "HENRY_MODERN", "1??"},
        {0, 0, "", "", "1.2.3", "SARAGOSSA", "1.2.3"},
        {2, 6, "", "", "", "GENERATION_FRAC", "0.5"},
        {0, 6, "", "", "", "GENERATION_FRAC", ""},
    };
    for (const auto &c : cases) {
        // One box serves all rows, so every row writes all of these fields, or a value from the
        // row before would leak into the next answer.
        r->generation = c.generation;
        r->kekule_nr = c.kekule;
        r->kekule_internal = c.kekule;
        r->kekule_prefix = QString::fromUtf8(c.prefix);
        r->kekule_suffix = QString::fromUtf8(c.suffix);
        r->saragossa_nr = QString::fromUtf8(c.saragossa);
        EXPECT_EQ(r->GetInfo(QString::fromUtf8(c.path), nullptr), QString::fromUtf8(c.expected))
            << c.path << " generation " << c.generation;
    }
    // GENERATION_DIRECT shows the number only for a box in the bloodline. Otherwise it gives four
    // blanks, the same width as "  -3", so columns stay aligned.
    r->generation = -3;
    EXPECT_EQ(r->GetInfo(QStringLiteral("GENERATION_DIRECT"), nullptr), QStringLiteral("    "));
    r->bloodline = true;
    EXPECT_EQ(r->GetInfo(QStringLiteral("GENERATION_DIRECT"), nullptr), QStringLiteral("  -3"));
}

TEST_F(GraphRepsTest, DuplicateBoxesAnswerThroughTheFirstAndCyclesAnswerEmpty)
{
    TIndividual *hans = person("Hans /Meier/");
    TIndiRep *first = indiRep(hans);
    TIndiRep *copy = indiRep(hans);
    first->kekule_nr = 12;
    first->generation = 3;
    first->indi_nr = QStringLiteral("17");
    // The copy has no numbers of its own; through point_to it answers with those of the first box.
    // SELFREFS walks the same link backwards, from the first box to the boxes pointing at it, here
    // just one.
    copy->point_to = first;
    EXPECT_EQ(copy->GetInfo(QStringLiteral("KEKULE"), nullptr).trimmed(), QStringLiteral("12"));
    EXPECT_EQ(copy->GetInfo(QStringLiteral("INDI_NO"), nullptr), QStringLiteral("17"));
    EXPECT_EQ(copy->GetInfo(QStringLiteral("POINT_TO.INDI_NO"), nullptr), QStringLiteral("17"));
    EXPECT_EQ(first->GetInfo(QStringLiteral("SELFREFS.KEKULE"), nullptr), copy->GetInfo(QStringLiteral("KEKULE"), nullptr));
    EXPECT_EQ(first->GetInfoCount(QStringLiteral("SELFREFS")), 1);

    // Two boxes pointing at each other, and parents forming a loop: empty, no hang.
    first->kekule_nr = 0;
    // With its own numbers gone the first box has to look elsewhere too, which is what sends the
    // lookup round the loop.
    first->indi_nr.clear();
    first->point_to = copy;
    EXPECT_EQ(copy->GetInfo(QStringLiteral("KEKULE"), nullptr), QString());
    EXPECT_EQ(first->GetInfo(QStringLiteral("INDI_NO"), nullptr), QString());
    first->father = copy;
    copy->father = first;
    // Two thousand hops is an even number, so a full walk would end back at the first box, whose
    // person does have a name. The empty answer therefore shows that the walk is cut short.
    QString deep;
    for (int i = 0; i < 2000; ++i)
        deep += QStringLiteral("FATHER.");
    EXPECT_EQ(first->GetInfo(deep + QStringLiteral("NAME"), nullptr), QString());
}

// Every box answers its relationship to the chart's person through the search the
// output shares; a new chart person, or a freed record, makes that search again.
TEST_F(GraphRepsTest, RelationPathsAnswerFromTheChartsPerson)
{
    // The sex matters here: it picks the word, such as Vater or Großmutter, and the last letter in
    // the brackets.
    auto sexed = [](const char *name, TGender sex) {
        TIndividual *p = person(name);
        p->Fsex = sex;
        return p;
    };
    TIndividual *gf = sexed("Karl /Meier/", male), *gm = sexed("Anna /Roth/", female);
    TIndividual *father = sexed("Paul /Meier/", male), *uncle = sexed("Otto /Meier/", male);
    TIndividual *mother = sexed("Eva /Lang/", female), *me = sexed("Hans /Meier/", male);
    TIndividual *wife = sexed("Ida /Berg/", female), *stranger = sexed("Max /Holz/", male);
    // Three generations: the grandparents have two sons, one of them is the father of "me", and
    // "me" has a wife. The stranger is joined to nobody and so must get empty answers.
    auto *grand = addFamily(gf, gm);
    addChild(grand, father);
    addChild(grand, uncle);
    addChild(addFamily(father, mother), me);
    addFamily(me, wife);

    struct Case {
        TIndividual *chart, *box;
        const char *name, *degree;
    };
    // In the brackets the first number counts the steps from the box's person up to the common
    // ancestor, the second those from the chart's person. The uncle is one step below the
    // grandparents and "me" is two, hence [1-2-M], and the degree is the sum, 3. The
    // daughter-in-law is reached through the son, and the i in [1i-0-F] marks the link by
    // marriage.
    const Case cases[] = {
        {me, father, "Vater [0-1-M]", "1"},
        {me, gm, "Großmutter [0-2-F]", "2"},
        {me, uncle, "Onkel [1-2-M]", "3"},
        {me, wife, "Ehefrau [0-0-F]", "0"},
        {me, me, "selbst [0-0-M]", "0"},
        {me, stranger, "", ""},
        // Another chart person: the boxes follow it.
        {father, me, "Sohn [1-0-M]", "1"},
        {father, wife, "Schwiegertochter [1i-0-F]", "1"},
        {father, uncle, "Bruder [1-1-M]", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The output keeps its search between questions, so going from "me" to the father in
        // mid-table also checks that a new chart person replaces it.
        output->startindi = c.chart;
        TIndiRep *r = indiRep(c.box);
        EXPECT_EQ(r->GetInfo(QStringLiteral("RELATION_NAME"), nullptr), QString::fromUtf8(c.name));
        EXPECT_EQ(r->GetInfo(QStringLiteral("RELATION_DEGREE"), nullptr),
                  QString::fromUtf8(c.degree));
        // The record must give the same name when asked directly, without any box or output.
        EXPECT_EQ(c.box->RelationName(c.chart), QString::fromUtf8(c.name));
    }
    // The father's line is cut; a search kept from before would still link the uncle.
    output->startindi = me;
    TIndiRep *r = indiRep(uncle);
    // Asking once before the cut makes sure that a search result exists which could go stale.
    EXPECT_EQ(r->GetInfo(QStringLiteral("RELATION_DEGREE"), nullptr), QStringLiteral("3"));
    grand->Children->Remove(father);
    // The child link is stored on both sides, in the family's child list and in the person's list
    // of parent families, so both ends have to be cut.
    father->ChildOfFamilies.clear();
    // Editing the records does not reach the output by itself; this call is what makes it drop the
    // kept search. The family object is still alive here.
    output->ForgetRecord(grand);
    EXPECT_EQ(r->GetInfo(QStringLiteral("RELATION_DEGREE"), nullptr), QString());
    output->startindi = nullptr;
    EXPECT_EQ(r->GetInfo(QStringLiteral("RELATION_NAME"), nullptr), QString());
}

TEST_F(GraphRepsTest, PersonLinksAndRecordPaths)
{
    TIndividual *father = person("Otto /Meier/");
    TIndividual *hans = person("Hans /Meier/");
    TIndividual *anna = person("Anna /Weber/");
    TFamily *parents = addFamily(father, nullptr);
    // Erna is added first so that Hans becomes the second child and FATHERS_CHILD_NO has to answer
    // 2.
    addChild(parents, person("Erna /Meier/"));
    addChild(parents, hans);
    TFamily *marriage = addFamily(hans, anna);
    TIndiRep *r = indiRep(hans);
    TIndiRep *fr = indiRep(father);
    // Only the father gets a linked box. The mother has none, so MOTHER paths must fall back to
    // the record.
    r->father = fr;
    // Passing the person's box as the second argument ties the family box to it, which is what
    // makes PARTNERSHIPS[1] resolve below.
    auto *famrep = new TFamRep(marriage, r, nullptr, nullptr, output.get(), &output->reps, nullptr);
    output->reps.append(famrep);
    famrep->famno = 7;

    // PARTNERSHIPS goes through family boxes and so knows FAM_NO and INDI, while MARRIAGES goes to
    // the record, where INDI yields nothing. Indexes start at 1, and an index past the end gives
    // an empty text rather than an error. PAGENO is -1 because the box has not been placed on a
    // page.
    struct {
        const char *path;
        QString expected;
    } cases[] = {
        {"NAME", hans->GetInfo(QStringLiteral("NAME"))},
        {"FATHER.NAME", father->GetInfo(QStringLiteral("NAME"))},
        {"MOTHER.NAME", hans->GetInfo(QStringLiteral("MOTHER.NAME"))}, // no rep: the record answers
        {"FATHERS_CHILD_NO", QStringLiteral("2")},
        {"PARTNERSHIPS[1].PARTNER.NAME", anna->GetInfo(QStringLiteral("NAME"))},
        {"PARTNERSHIPS.INDI.NAME", hans->GetInfo(QStringLiteral("NAME"))},
        {"PARTNERSHIPS[1].FAM_NO", QStringLiteral("7")},
        {"PARTNERSHIPS[1].INDI.FATHER.NAME", father->GetInfo(QStringLiteral("NAME"))},
        {"MARRIAGES[1].PARTNER.NAME", anna->GetInfo(QStringLiteral("NAME"))},
        {"MARRIAGES[1].INDI.NAME", QString()},
        {"PARTNERSHIPS[2].PARTNER.NAME", QString()},
        {"NO_SUCH_NAME", QString()},
        {"<NEWLINE>", QStringLiteral("<NEWLINE>")},
        {"\"literal\"", QStringLiteral("literal")},
        {"ISPRIMARY", QString()},
        {"PAGENO", QStringLiteral("-1")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(r->GetInfo(QString::fromUtf8(c.path), nullptr), c.expected) << c.path;

    // The count tells whether a path leads anywhere, not whether it has a value: KEKULE counts 1
    // although no number was set, while unknown names and missing indexes count 0.
    struct {
        const char *path;
        int expected;
    } counts[] = {
        {"PARTNERSHIPS", 1}, {"PARTNERSHIPS[ALL]", 1}, {"PARTNERSHIPS[2].PARTNER", 0},
        {"KEKULE", 1},       {"NO_SUCH_NAME", 0},      {"FATHER.NO_SUCH_NAME", 0},
    };
    for (const auto &c : counts)
        EXPECT_EQ(r->GetInfoCount(QString::fromUtf8(c.path)), c.expected) << c.path;

    // An expression head is evaluated with the box answering; boxes sharing one text
    // each get their own value.
    const QString expr = QStringLiteral("\"=FIRSTNAMES & \"/\" & FATHER.FIRSTNAMES\"");
    EXPECT_EQ(r->GetInfo(expr, nullptr), QStringLiteral("Hans/Otto"));
    // The father's box has no father box, and its record has no father either, so the part after
    // the slash stays empty.
    EXPECT_EQ(fr->GetInfo(expr, nullptr), QStringLiteral("Otto/"));
    EXPECT_EQ(famrep->GetInfo(QStringLiteral("\"=FAM_NO+1\""), nullptr), QStringLiteral("8"));

    output->startindi = hans;
    EXPECT_EQ(r->GetInfo(QStringLiteral("ISSTARTINDI"), nullptr), QStringLiteral("1"));
    EXPECT_EQ(fr->GetInfo(QStringLiteral("ISSTARTINDI"), nullptr), QString());
    // The parents' family was made with a father and no mother, so only the father's side has a
    // known relation.
    EXPECT_EQ(r->fatherrel(), csGenetic);
    EXPECT_EQ(r->motherrel(), csUnknown);
}

TEST_F(GraphRepsTest, FamilyLiteralsStandInForMissingEvents)
{
    TFamily *fam = addFamily(person("Hans /Meier/"), person("Anna /Weber/"));
    auto *r = new TFamRep(fam, nullptr, nullptr, nullptr, output.get(), &output->reps, nullptr);
    output->reps.append(r);
    // With no event recorded, the marriage status decides whether the quoted text appears. A
    // divorced couple was married, so it gets both texts. DIV works without an index, and a quoted
    // expression such as "=1+1" is not evaluated in this place.
    struct {
        TMarriageStatus status;
        const char *path, *expected;
    } cases[] = {
        {msMarried, "MARR[1].\"married\"", "married"},
        {msDivorced, "MARR[1].\"married\"", "married"},
        {msUnknown, "MARR[1].\"married\"", ""},
        {msMarried, "MARR.\"married\"", ""}, // only with the explicit [1]
        {msMarried, "MARR[1].\"=1+1\"", ""},
        {msDivorced, "DIV.\"divorced\"", "divorced"},
        {msMarried, "DIV.\"divorced\"", ""},
        {msMarried, "HUSB.LASTNAME", "Meier"},
        {msMarried, "WIFE.LASTNAME", "Weber"},
    };
    for (const auto &c : cases) {
        fam->MarriageStatus = c.status;
        EXPECT_EQ(r->GetInfo(QString::fromUtf8(c.path), nullptr), QString::fromUtf8(c.expected)) << c.path;
    }
    // The event comes only after the table, whose rows depend on there being none. From here on
    // the box must answer with the date from the record.
    addEvent(fam, evMARR, 1900);
    EXPECT_EQ(r->GetInfo(QStringLiteral("MARR[1].DATE"), nullptr), fam->GetInfo(QStringLiteral("MARR.DATE")));
}

TEST_F(GraphRepsTest, PlaceWithoutItsRecordAnswersOnlyItsOwnNames)
{
    auto *r = new TLocationRep(QStringLiteral("Nowhere"), nullptr, output.get(), &output->reps, nullptr);
    output->reps.append(r);
    r->locno = 4;
    // No record exists for this name, so the pointer stays null and paths needing the record, such
    // as LATITUDE, must give an empty text.
    EXPECT_EQ(r->location, nullptr);
    EXPECT_EQ(r->GetInfo(QStringLiteral("NAME"), nullptr), QStringLiteral("Nowhere"));
    EXPECT_EQ(r->GetInfo(QStringLiteral("LOCATION_NO"), nullptr), QStringLiteral("4"));
    EXPECT_EQ(r->GetInfo(QStringLiteral("LATITUDE"), nullptr), QString());
    EXPECT_EQ(r->GetInfoCount(QStringLiteral("NAME")), 1);
    EXPECT_EQ(r->GetInfoCount(QStringLiteral("<NEWLINE>")), 1);
    EXPECT_EQ(r->GetInfoCount(QStringLiteral("NOTES")), 0);
    // A row of the place list shows the filled parts of the place only.
    auto *parts = new TLocationRep(QStringLiteral(", , , , Ireland"), nullptr, output.get(), &output->reps, nullptr);
    output->reps.append(parts);
    EXPECT_EQ(parts->GetInfo(QStringLiteral("NAME"), nullptr), QStringLiteral("Ireland"));
    // Empty parts are dropped only in the answer; the stored name keeps its commas.
    EXPECT_EQ(parts->locationname, QStringLiteral(", , , , Ireland"));
}

TEST_F(GraphRepsTest, PageBoxes)
{
    auto *header = new TOutputRep(output.get(), &output->reps, nullptr);
    output->reps.append(header);
    output->LayoutName = QStringLiteral("Mine");
    // Both kinds of separator appear in one path, so FILENAME has to cut at the last one of either
    // kind.
    tree->GEDfilename = QStringLiteral("C:\\trees\\sub/family.ged");
    // The clock is fixed to the same day as the date built below, so the DATE check does not
    // depend on when the test runs.
    zolt::Clock::setSource([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0)); });
    TDate today;
    today.year = 2024;
    today.month = 3;
    today.day = 5;

    // Page 0 is shown as 1, but page 3 with an offset of 10 is shown as 13, not 14, so the number
    // is not simply the page plus one.
    header->page = 0;
    EXPECT_EQ(header->GetInfo(QStringLiteral("PAGENO"), nullptr), QStringLiteral("1"));
    header->page = 3;
    output->bookpageoffset = 10;
    EXPECT_EQ(header->GetInfo(QStringLiteral("PAGENO"), nullptr), QStringLiteral("13"));
    EXPECT_EQ(header->GetInfo(QStringLiteral("TITLE"), nullptr), QStringLiteral("Caption 3"));
    EXPECT_EQ(header->GetInfo(QStringLiteral("FILENAME"), nullptr), QStringLiteral("family.ged"));
    EXPECT_EQ(header->GetInfo(QStringLiteral("LAYOUTNAME"), nullptr), QStringLiteral("Mine"));
    EXPECT_EQ(header->GetInfo(QStringLiteral("DATE"), nullptr), today.GetStr());
    EXPECT_EQ(header->GetInfo(QStringLiteral("SUBM.NAME"), nullptr), QString());
    EXPECT_EQ(header->GetInfoCount(QStringLiteral("SUBM.NAME")), 1);
    EXPECT_EQ(header->GetInfo(QStringLiteral("BIRT.DATE"), nullptr), QString());

    // A page total of -1 means not known yet. The box then answers with a placeholder and sets
    // relayout, asking for another pass once the total is there.
    output->numpages = -1;
    EXPECT_EQ(header->GetInfo(QStringLiteral("NUMPAGES"), nullptr), QStringLiteral("#NA#"));
    EXPECT_TRUE(output->relayout);
    // The flag is cleared by hand, so the check after the next question shows that a known total
    // does not set it again.
    output->relayout = false;
    output->numpages = 12;
    EXPECT_EQ(header->GetInfo(QStringLiteral("NUMPAGES"), nullptr), QStringLiteral("12"));
    EXPECT_FALSE(output->relayout);

    // The contents entry belongs to one output and refers to another: the section supplies title
    // and page number, while the relayout request goes to the output holding the entry.
    FakeOutput section;
    auto *toc = new TTableOfContentsRep(output.get(), &section, &output->reps, nullptr);
    output->reps.append(toc);
    section.bookpageoffset = 4;
    EXPECT_EQ(toc->GetInfo(QStringLiteral("TITLE"), nullptr), QStringLiteral("Caption 0"));
    EXPECT_EQ(toc->GetInfo(QStringLiteral("XREFPAGENO"), nullptr), QStringLiteral("#NA#"));
    EXPECT_TRUE(output->relayout);
    section.preparedpages = 1;
    // Once the section has prepared pages, its first page is one past its offset: 4 + 1 = 5.
    EXPECT_EQ(toc->GetInfo(QStringLiteral("XREFPAGENO"), nullptr), QStringLiteral("5"));
}

TEST_F(GraphRepsTest, SubHeadersFirstAndLastOfAPage)
{
    // The order of these calls is the order in the list, and the sub-header lookup depends on it,
    // not only on the page numbers.
    auto add = [&](TLayoutRep *r, int page) {
        r->page = page;
        output->reps.append(r);
    };
    auto sub = [&](const char *title, int page) {
        add(new TSubHeaderRep(0, QString::fromUtf8(title), nullptr, output.get(), &output->reps), page);
    };
    auto box = [&](int page) { add(new TSourceRep(nullptr, nullptr, output.get(), &output->reps, nullptr), page); };
    sub("A", 1);
    box(1);
    sub("B", 1);
    box(2);
    sub("C", 2);
    sub("D", 2);
    sub("E", 3);
    box(3);
    sub("F", 4);
    auto *header = new TOutputRep(output.get(), &output->reps, nullptr);
    add(header, 0);
    // FIRST is the sub-header in force at the top of the page, LAST the final one below it. Page 2
    // holds a box, then C and D, so B carries over from page 1 and D is last. On page 3 E stands
    // at the top and nothing follows it, so LAST is empty. Page 5 has no entries and gets the
    // placeholder instead of F.
    struct {
        int page;
        const char *first, *last;
    } cases[] = {
        {1, "A", "B"},  // a sub-header opens the page
        {2, "B", "D"},  // a box opens the page: the one in force from before
        {3, "E", ""},   // the only sub-header is the one at the top
        {4, "F", ""},
        {5, "XXX", ""}, // none at all
    };
    for (const auto &c : cases) {
        header->page = c.page;
        EXPECT_EQ(header->GetInfo(QStringLiteral("SUBHEADERS.FIRST"), nullptr), QString::fromUtf8(c.first)) << c.page;
        EXPECT_EQ(header->GetInfo(QStringLiteral("SUBHEADERS.LAST"), nullptr), QString::fromUtf8(c.last)) << c.page;
    }
    output->pagedList = false; // charts have no sub-headers
    EXPECT_EQ(header->GetInfo(QStringLiteral("SUBHEADERS.FIRST"), nullptr), QString());
}

TEST_F(GraphRepsTest, ExtentsAndHitTestsOfTurnedBoxes)
{
    for (double angle : {0.0, 90.0, 180.0, 270.0, -30.0}) {
        TFreeRep r(output.get(), nullptr, nullptr);
        r.page = 2;
        r.posx = 10;
        r.posy = 20;
        r.dx = 4;
        r.dy = 2;
        r.angledeg = angle;
        const double a = angle * M_PI / 180;
        // Turns box coordinates, u along the width and v along the height, into page coordinates,
        // with posx and posy as the fixed point. At 90 degrees the corner (4, 0) lands on (10, 16)
        // and (0, 2) on (12, 20), so the box covers x 10 to 12 and y 16 to 20.
        auto at = [&](double u, double v) {
            return QPointF(r.posx + std::cos(a) * u + std::sin(a) * v,
                           r.posy - std::sin(a) * u + std::cos(a) * v);
        };
        double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
        for (const QPointF &p : {at(0, 0), at(4, 0), at(0, 2), at(4, 2)}) {
            minx = std::min(minx, p.x());
            maxx = std::max(maxx, p.x());
            miny = std::min(miny, p.y());
            maxy = std::max(maxy, p.y());
        }
        EXPECT_NEAR(r.MinX(), minx, 1e-9) << angle;
        EXPECT_NEAR(r.MaxX(), maxx, 1e-9) << angle;
        EXPECT_NEAR(r.MinY(), miny, 1e-9) << angle;
        EXPECT_NEAR(r.MaxY(), maxy, 1e-9) << angle;

        // The points are given in the box's own coordinates and turned with it, so one table
        // serves all angles. Corners count as inside, even after the rounding that the rotation
        // brings, while 0.1 beyond an edge is outside.
        struct {
            double u, v;
            bool inside;
        } points[] = {{2, 1, true}, {0, 0, true}, {4, 2, true}, {-0.1, 1, false},
                      {4.1, 1, false}, {2, -0.1, false}, {2, 2.1, false}};
        for (const auto &p : points) {
            const QPointF q = at(p.u, p.v);
            EXPECT_EQ(r.PtInRep(2, q.x(), q.y()), p.inside) << angle << " " << p.u << "," << p.v;
        }
        const QPointF centre = at(2, 1);
        // The centre is inside at any angle, so only the wrong page number can make this fail.
        EXPECT_FALSE(r.PtInRep(1, centre.x(), centre.y()));
    }
    TFreeRep unplaced(output.get(), nullptr, nullptr);
    // Position and size are -1 until a box is placed, and such a box must not be hit, even by a
    // point close to those marker coordinates.
    EXPECT_EQ(unplaced.page, -1);
    EXPECT_EQ(unplaced.posx, -1);
    EXPECT_EQ(unplaced.dy, -1);
    EXPECT_FALSE(unplaced.PtInRep(1, -0.5, -0.5));
}

TEST_F(GraphRepsTest, RectangleTests)
{
    TFreeRep r(output.get(), nullptr, nullptr);
    r.page = 1;
    r.posx = 10;
    r.posy = 10;
    r.dx = 5;
    r.dy = 5;
    EXPECT_TRUE(r.FullyInRect(1, 10, 10, 5, 5)); // edges count
    // The rectangle runs from x 11 to 16, so the strip of the box from 10 to 11 sticks out.
    EXPECT_FALSE(r.FullyInRect(1, 11, 10, 5, 5));
    EXPECT_FALSE(r.FullyInRect(2, 0, 0, 100, 100));
    EXPECT_TRUE(r.PartiallyInRect(1, 15, 15, 1, 1)); // touching corner
    // The box ends at x 15, so a rectangle starting at 15.1 no longer touches it.
    EXPECT_FALSE(r.PartiallyInRect(1, 15.1, 15, 1, 1));
}

// A base box and its continuations form a chain and also stand in the list side by side, so each
// could be reached for deletion twice. The three rounds start the freeing at different points and
// must all end at the same live count.
TEST_F(GraphRepsTest, ContinuationsAreFreedOnceWhicheverGoesFirst)
{
    enum FreeFirst { List, Base, Middle };
    for (FreeFirst first : {List, Base, Middle}) {
        TRepList list;
        auto *base = new TFreeRep(output.get(), &list, nullptr);
        list.append(base);
        TLayoutRep *prev = base;
        std::vector<TOverflowRep *> chain;
        for (int i = 0; i < 3; ++i) {
            auto runs = std::make_unique<TRenderList>();
            auto e = std::make_unique<TRenderListEntry>();
            e->xmm = 3;
            e->ymm = 4;
            runs->Add(std::move(e));
            // The constructor hooks the new box onto the one before it and takes over the display
            // entries. Their positions are shifted too: the entry set to xmm 3 is found at 0
            // afterwards.
            auto *c = new TOverflowRep(prev, std::move(runs));
            list.append(c);
            chain.push_back(c);
            prev = c;
        }
        EXPECT_EQ(chain[2]->baserep, base);
        EXPECT_EQ(chain[2]->overflowingrep, chain[1]);
        EXPECT_EQ(chain[1]->displaylist->GetItem(0)->xmm, 0);
        EXPECT_EQ(base->overflow, chain[0]);
        if (first == Base) {
            // The base is taken out of the list first and then deleted. It takes its continuations
            // along, and these remove themselves from the list, which is why it ends up empty.
            delete list.takeFirst();
            EXPECT_TRUE(list.isEmpty());
        } else if (first == Middle) {
            // Deleting the middle box also deletes the one after it and clears the link in the one
            // before it. Of four boxes, the base and the first continuation remain.
            delete chain[1];
            EXPECT_EQ(chain[0]->overflow, nullptr);
            EXPECT_EQ(list.size(), 2);
        }
        FreeReps(list);
        EXPECT_EQ(LiveRepCount(), repsBefore) << first;
    }
}

TEST_F(GraphRepsTest, ThrowDisplayListForgetsMeasuring)
{
    TFreeRep r(output.get(), nullptr, nullptr);
    r.posx = r.posy = r.dx = r.dy = 3;
    r.displaylist = std::make_unique<TRenderList>();
    r.displaylist->Add(std::make_unique<TRenderListEntry>());
    // The pointer is not kept because the constructor links the box to r, which frees it when the
    // display list is thrown away.
    new TOverflowRep(&r, std::make_unique<TRenderList>());
    const int entries = LiveDisplayEntryCount();
    r.ThrowDisplayList();
    EXPECT_EQ(r.overflow, nullptr);
    EXPECT_EQ(r.displaylist, nullptr);
    EXPECT_EQ(r.posx, -1);
    EXPECT_EQ(r.dy, -1);
    // Only the single entry of r goes; the continuation was given an empty list.
    EXPECT_EQ(LiveDisplayEntryCount(), entries - 1);
}

TEST(RenderListEntryTest, CallNameUnderline)
{
    // Positions count from 1 in the cleaned text and include both ends: in "Hans Maria Lee" the M
    // is character 6 and the last a is character 10. A lone underscore is removed too, but marks
    // nothing, so both positions are 0.
    struct {
        const char *text, *cleaned;
        int start, end;
    } cases[] = {
        {"Hans _Maria_ Lee", "Hans Maria Lee", 6, 10},
        {"_Anna_", "Anna", 1, 4},
        {"One_underscore", "Oneunderscore", 0, 0},
        {"None", "None", 0, 0},
        {"@pic_a_.png", "@pic_a_.png", 0, 0}, // pictures keep their name
    };
    for (const auto &c : cases) {
        TRenderListEntry e;
        e.s = QString::fromUtf8(c.text);
        // Both fields start at 9 so that an expected 0 can only come from the call itself.
        e.u_start = e.u_end = 9;
        CalcUnderLinePositions(e);
        EXPECT_EQ(e.s, QString::fromUtf8(c.cleaned)) << c.text;
        EXPECT_EQ(e.u_start, e.IsPicture() ? 0 : c.start) << c.text;
        EXPECT_EQ(e.u_end, e.IsPicture() ? 0 : c.end) << c.text;
    }
    TRenderListEntry fresh;
    EXPECT_EQ(fresh.f_name, QStringLiteral("Arial"));
    EXPECT_EQ(fresh.f_size, 9);
    EXPECT_EQ(fresh.idx, -1);
    // The sign alone, with no file name after it, does not make a picture.
    fresh.s = QStringLiteral("@");
    EXPECT_FALSE(fresh.IsPicture());
}

TEST_F(GraphRepsTest, RecordModelMakesBoxesThroughTheInstalledFactories)
{
    TIndividual *hans = person("Hans /Meier/");
    TEvent *birth = addEvent(hans, evBIRT, 1900);
    // Like the constructors, createRep does not append the new box, so the test has to.
    TRep *r = hans->createRep(nullptr, output.get(), &output->reps, nullptr);
    ASSERT_NE(dynamic_cast<TIndiRep *>(r), nullptr);
    output->reps.append(r);
    EXPECT_EQ(hans->GetRepInList(1, &output->reps), r);
    // The event's box is told which person it belongs to, and that is what lets INDI paths work
    // from it.
    TRep *e = birth->createRep(hans, nullptr, output.get(), &output->reps, nullptr);
    auto *er = dynamic_cast<TEventRep *>(e);
    ASSERT_NE(er, nullptr);
    output->reps.append(e);
    EXPECT_EQ(er->GetInfo(QStringLiteral("INDI.LASTNAME"), nullptr), QStringLiteral("Meier"));
    EXPECT_EQ(er->GetInfo(QStringLiteral("DATE"), nullptr), birth->GetInfo(QStringLiteral("DATE")));
    EXPECT_EQ(er->GetInfo(QStringLiteral("FAM.DATE"), nullptr), birth->GetInfo(QStringLiteral("FAM.DATE")));
    FreeReps(output->reps);
    // A record keeps a pointer to its boxes, and freeing them has to clear it, or the record would
    // be left pointing at deleted memory.
    EXPECT_EQ(hans->Freps, nullptr);
}

} // namespace
