/*
 * Tests the person chooser from its parts up to the whole dialog. TPersonFilter is prepared with a
 * tree and a collator, started with a condition and stepped until Step returns true; Listed then
 * gives the persons in sort order. Other tests mark relatives or persons by place, without a
 * window. The dialog is opened through SelectIndividual or SelectIndividuals and driven either by
 * IndiSelectRunHook, which takes the place of the modal run, or by a zero timer that fires inside
 * the modal loop. The hook, the limits and the confirmation flag are shared by the whole program,
 * so a test that changes one has to leave it fit for the next.
 */
#include "model/TreeFixture.h"

#include "gedcom/GEDCOMfileRead.h"

#include "common/EnglishTexts.h"
#include "controls/ConditionEditor.h"
#include "controls/ConfirmForm.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LDAPfilter.h"
#include "controls/QuorSmartEdit.h"
#include "model/ShellSettings.h"
#include "templates/InfoExpressions.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeySequence>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include "templates/Parser.h"
#include <QRandomGenerator>
#include <set>

using zolt::test::TreeTest;

namespace
{

class ChooserTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // The tests' conditions use names such as NAMEMATCH and SEX, so the expressions are
        // installed before a condition is evaluated.
        InstallInfoExpressions();
    }
    // Nothing here adds the person to a list, yet the tests find it in tree->INDIviduals: creating
    // it is what puts it in the tree. The order of the calls is therefore the tree order.
    static TIndividual *person(const QString &last, const QString &first,
                               const QString &sex = QStringLiteral("M"))
    {
        auto *p = new TIndividual;
        p->SetLastName(last);
        p->SetFirstName(first);
        p->SetSex(sex);
        return p;
    }
    // Makes a new family on each call, also for a father who has one already, which is how
    // MarkTest gives him two wives. Either parent may be null.
    static TFamily *parents(TIndividual *child, TIndividual *father, TIndividual *mother)
    {
        TFamily *fam = addFamily(father, mother);
        addChild(fam, child);
        return fam;
    }
    static QStringList firstNames(const QList<TIndividual *> &list)
    {
        QStringList s;
        for (const TIndividual *p : list) s << p->GetFirstName();
        return s;
    }
    // Reads the prepared persons in sort order, whatever condition is set, so it checks the
    // sorting apart from the search.
    static QList<TIndividual *> sortedAll(const TPersonFilter &f)
    {
        QList<TIndividual *> l;
        for (int i = 0; i < f.AllCount(); ++i) l << f.All().getObject(i);
        return l;
    }
    // Runs a search to its end. Until Step returns true, Listed still holds the result of the
    // search before, so it must not be read earlier.
    QList<TIndividual *> fill(TPersonFilter &f, const QString &code)
    {
        f.Start(code);
        while (!f.Step(1000)) {}
        return f.Listed();
    }
    zolt::test::EnglishTexts texts;
};

// Names that differ in case or accents sort as each language sorts them.
TEST_F(ChooserTest, SortsAsTheLocaleSortsNames)
{
    struct Case {
        const char *locale;
        QStringList lastNames; // given in tree order
        QStringList expected;
    };
    // English takes Å as a form of A, so Åberg comes before adams by its second letter. Swedish
    // has Å and Ö as letters of their own after Z. German sorts Ö with O, which puts Öberg between
    // Ober and obst.
    const Case cases[] = {
        {"en_US", {"Zander", "adams", "Baker", "Åberg"}, {"Åberg", "adams", "Baker", "Zander"}},
        {"sv_SE", {"Zander", "Åberg", "adams", "Öberg"}, {"adams", "Zander", "Åberg", "Öberg"}},
        {"de_DE", {"Zander", "Öberg", "Ober", "obst"}, {"Ober", "Öberg", "obst", "Zander"}},
    };
    for (const Case &c : cases) {
        // The persons join the tree in the order given. The loop at the end of the round deletes
        // them again, which also takes them off the tree's list, so that the next locale sorts its
        // own names alone.
        for (const QString &n : c.lastNames) person(n, QStringLiteral("X"));
        QCollator collator{QLocale(QString::fromLatin1(c.locale))};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        TPersonFilter f;
        f.Prepare(tree, collator);
        QStringList got;
        for (TIndividual *p : sortedAll(f)) got << p->GetLastName();
        EXPECT_EQ(got, c.expected) << c.locale;
        while (tree->INDIviduals.Count()) delete tree->INDIviduals.GetItem(0);
    }
}

// A name typed whole comes before the longer names it begins, in every language.
TEST_F(ChooserTest, ExactNameComesBeforeLongerNames)
{
    // The longer name is created first and has the earlier birth, so neither the tree order nor
    // the date order can put the exact name first by chance.
    TIndividual *longer = person(QStringLiteral("Jones"), QStringLiteral("Hans Karl"));
    addEvent(longer, evBIRT, 1850);
    TIndividual *exact = person(QStringLiteral("Jones"), QStringLiteral("Hans"));
    addEvent(exact, evBIRT, 1950);
    // Hanna sorts before Hans. Were she listed, she would come first and the check on the first
    // person would fail.
    person(QStringLiteral("Jones"), QStringLiteral("Hanna"), QStringLiteral("F"));
    for (const char *locale : {"en_US", "de_DE", "C"}) {
        SCOPED_TRACE(locale);
        QCollator collator{QLocale(QString::fromLatin1(locale))};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        TPersonFilter f;
        f.Prepare(tree, collator);
        const QList<TIndividual *> listed = fill(f, QStringLiteral("NAMEMATCH(\"Jones, Hans\")"));
        ASSERT_FALSE(listed.isEmpty());
        EXPECT_EQ(listed.first(), exact) << firstNames(listed).join(u'|').toStdString();
        EXPECT_LT(listed.indexOf(exact), listed.indexOf(longer));
    }
}

// Typing starts in a name field: the new person's surname where a person can
// be made, the name to search for where one is only chosen.
TEST_F(ChooserTest, TheFocusStartsInANameField)
{
    person(QStringLiteral("Jones"), QStringLiteral("Hans"));
    QString focused;
    // The hook gets the form already set up, and what it returns counts as the dialog's result.
    // Rejected ends the call without a choice.
    IndiSelectRunHook = [&focused](TIndiNewOrSelectForm *f) {
        f->show();
        // focusWidget() tells which child holds the focus within this window, even if the window
        // system has not made the window active.
        QWidget *w = f->focusWidget();
        // The surname field is asked about first; a line edit inside the condition frame counts as
        // the search name. For another widget the class name is recorded, so a failure tells where
        // the focus went.
        focused = !w                              ? QStringLiteral("none")
                  : w == f->LastName              ? QStringLiteral("surname")
                  : f->Frame->isAncestorOf(w) && qobject_cast<QLineEdit *>(w) ? QStringLiteral("search name")
                                                                              : w->metaObject()->className();
        return int(QDialog::Rejected);
    };
    SelectIndividual(modeSelect, QStringLiteral("Person"), genderDontCare, QString(), QString(), nullptr);
    EXPECT_EQ(focused, QStringLiteral("search name"));
    SelectIndividual(modeBoth, QStringLiteral("Father"), genderMale, QString(), QString(), nullptr);
    EXPECT_EQ(focused, QStringLiteral("surname"));
    // The hook refers to the local variable focused, so it must go before the test returns.
    IndiSelectRunHook = nullptr;
}

TEST_F(ChooserTest, SameNamesSortByFirstDateUndatedFirst)
{
    // Created with the latest date first, so the expected order cannot come from the tree order.
    TIndividual *late = person(QStringLiteral("Doe"), QStringLiteral("Jon"));
    addEvent(late, evBIRT, 1900);
    TIndividual *undated = person(QStringLiteral("Doe"), QStringLiteral("Jon"));
    TIndividual *early = person(QStringLiteral("Doe"), QStringLiteral("Jon"));
    // A christening counts as a first date just as a birth does: 1850 puts this person before the
    // one born in 1900.
    addEvent(early, evCHR, 1850);
    TPersonFilter f;
    f.Prepare(tree, QCollator(QLocale(QStringLiteral("en_US"))));
    EXPECT_EQ(sortedAll(f), (QList<TIndividual *>{undated, early, late}));
}

TEST_F(ChooserTest, FillKeepsSortOrderAndFailingConditionsListNobody)
{
    person(QStringLiteral("Smith"), QStringLiteral("Ann"), QStringLiteral("F"));
    person(QStringLiteral("Adams"), QStringLiteral("Bob"));
    person(QStringLiteral("Meyer"), QStringLiteral("Cleo"), QStringLiteral("F"));
    TPersonFilter f;
    f.Prepare(tree, QCollator(QLocale(QStringLiteral("en_US"))));
    // An empty name matches everyone, so the whole tree is listed by surname: Adams, Meyer, Smith.
    EXPECT_EQ(firstNames(fill(f, QStringLiteral("NAMEMATCH(\"\")"))),
              (QStringList{"Bob", "Cleo", "Ann"}));
    EXPECT_EQ(firstNames(fill(f, QStringLiteral("SEX=\"F\""))), (QStringList{"Cleo", "Ann"}));
    // An expression that fails for each person counts as false, never as an exception.
    for (const char *bad : {"1/0=1", "NOSUCHFUNCTION(1)", "\"text\""})
        EXPECT_TRUE(fill(f, QString::fromLatin1(bad)).isEmpty()) << bad;
    // A text that does not parse lets everyone pass (the editor keeps the last good one).
    EXPECT_EQ(fill(f, QStringLiteral("SEX=")).size(), 3);
}

TEST_F(ChooserTest, SlicedFillCancelledByNewConditionMatchesOneFill)
{
    // The surnames take turns, so each of the five belongs to 600 of the 3000 persons. One person
    // in three is a woman, independent of the surname.
    const QStringList lasts = {"Schmidt", "Weber", "Meyer", "Wagner", "Becker"};
    for (int i = 0; i < 3000; ++i)
        person(lasts[i % lasts.size()], QStringLiteral("P%1").arg(i),
               i % 3 ? QStringLiteral("M") : QStringLiteral("F"));
    TPersonFilter f;
    f.Prepare(tree, QCollator(QLocale(QStringLiteral("de_DE"))));
    const QList<TIndividual *> whole = fill(f, QStringLiteral("NAMEMATCH(\"Schmidt\")"));
    ASSERT_EQ(whole.size(), 600);

    f.Start(QStringLiteral("SEX=\"F\""));
    // Step(0) does one slice of work and comes back. An expression has to be evaluated for each
    // person, so the fill cannot be done after this call.
    f.Step(0);
    EXPECT_TRUE(f.Running());
    EXPECT_EQ(f.Listed(), whole) << "the old list stays until a fill completes";
    // Counts the calls that came back unfinished. A fill done in one go would leave this at 0, and
    // a window that runs it would stand still meanwhile.
    int slices = 0;
    while (!f.Step(0)) ++slices;
    EXPECT_GT(slices, 10) << "an expression is evaluated in slices";
    const QList<TIndividual *> women = f.Listed();
    // A name search started over a running one lists what it lists alone.
    f.Start(QStringLiteral("NAMEMATCH(\"Weber\")"));
    // The second Start drops the Weber search while it runs. The women stay listed until the new
    // fill completes, and no Weber may turn up in its result.
    f.Start(QStringLiteral("NAMEMATCH(\"Schmidt\")"));
    EXPECT_EQ(f.Listed(), women);
    while (!f.Step(0)) {}
    EXPECT_EQ(f.Listed(), whole);
}

// A condition that is a name search alone is looked up in the persons' name words,
// indexed when they were sorted: it lists exactly whom the engine lists.
TEST_F(ChooserTest, NameSearchListsWhomTheExpressionLists)
{
    const QStringList lasts = {"Schmidt", "Weber", QStringLiteral("M\u00fcller"), "Schmidt-Weber", "Becker", ""};
    const QStringList firsts = {"Anna Maria", "Bob", QStringLiteral("J\u00fcrgen"), "Cleo", ""};
    QList<TIndividual *> persons;
    for (int i = 0; i < 5000; ++i) {
        // The surname changes with each person and the first name with each seventh, so that many
        // pairs of the two occur, also with one or both of them empty.
        TIndividual *p = person(lasts[i % lasts.size()], firsts[(i / 7) % firsts.size()]);
        // A second name, a title and a suffix are spread by steps of 13, 11 and 17, so that
        // persons with one, several or none of them occur. A search such as "Hanna Becker" can
        // then take its words from two different names of the same person.
        if (i % 13 == 0) p->NameAdd(namUnspecified, QStringLiteral("Hanna /Zoller/"));
        if (i % 11 == 0) addEvent(p, evTITL)->eventtype = QStringLiteral("Baron von Stein");
        // A person whose names are both empty may have no name entry to carry a suffix, so the
        // count is checked first.
        if (i % 17 == 0 && p->NameCount() > 0) p->NameGet(0)->SetNameSuffix(QStringLiteral("Jr."));
        persons << p;
    }
    // Of each ten persons the first two become partners and the next two their children. With 5000
    // persons the last i is 4990, so i + 3 stays within the list.
    for (int i = 0; i + 1 < persons.size(); i += 10) {
        TFamily *fam = addFamily(persons[i], persons[i + 1]);
        addChild(fam, persons[i + 2]);
        addChild(fam, persons[i + 3]);
    }
    TPersonFilter f;
    f.Prepare(tree, QCollator(QLocale(QStringLiteral("de_DE"))));
    // The searches cover beginnings of words, other letter case, words in another order, letters
    // beyond ASCII, titles, suffixes, wildcards, a full stop, names nobody has, an empty text and
    // quotation marks.
    for (const char *search : {"Schmidt", "schm", "SCHMIDT WEBER", "Anna Schmidt", "M\xc3\xbcller", "j\xc3\xbc",
                               "Zoller", "Hanna Becker", "Baron", "stein weber", "Schmidt Jr", "jr", "Sch?idt", "W*r", "Becker.", "*", "",
                               "Nobody", "Bob Nobody", "\"\""}) {
        SCOPED_TRACE(search);
        QString text = QString::fromUtf8(search);
        // Inside an expression's text a quotation mark is written twice, so the search made of two
        // marks becomes four.
        text.replace(u'"', QStringLiteral("\"\""));
        const QString direct = QStringLiteral("NAMEMATCH(\"%1\")").arg(text);
        // The reference result: the engine evaluates the condition person by person over the
        // sorted list. The filter gets the same text but answers it from its index, so both the
        // persons and their order must agree.
        TParserTree condition(direct);
        QList<TIndividual *> expected;
        for (int i = 0; i < f.AllCount(); ++i)
            if (PersonPassesCondition(&condition, f.All().getObject(i))) expected << f.All().getObject(i);
        EXPECT_EQ(fill(f, direct), expected);
        // Two empty lists would agree as well, so a search for the suffix must find somebody.
        if (text.contains(u"jr", Qt::CaseInsensitive)) EXPECT_FALSE(expected.isEmpty());
        // Polled without waiting, as the window's slices do.
        f.Start(direct);
        while (!f.Step(0)) {}
        EXPECT_EQ(f.Listed(), expected);
    }
}

// The lists of a large tree are freed on a worker when the list is prepared again or
// goes; the new list is the same.
TEST_F(ChooserTest, LargeListPreparedAgainListsTheSame)
{
    const QStringList lasts = {"Schmidt", "Weber", "Meyer"};
    for (int i = 0; i < 25000; ++i) person(lasts[i % lasts.size()], QStringLiteral("P%1").arg(i % 97));
    QList<TIndividual *> first;
    {
        TPersonFilter f;
        f.Prepare(tree, QCollator(QLocale(QStringLiteral("de_DE"))));
        first = fill(f, QStringLiteral("NAMEMATCH(\"Weber\")"));
        // Of the 25000 persons, 8334 are named Schmidt, as the count divided by three leaves one
        // over, and 8333 each Weber and Meyer.
        ASSERT_EQ(first.size(), 8333);
        // Beginning again empties the filter at once, before a person is read. The job returned is
        // not used, so the Prepare below starts over from the state this leaves.
        f.BeginPrepare(tree, QCollator());
        EXPECT_EQ(f.AllCount(), 0);
        EXPECT_TRUE(f.Listed().isEmpty());
        f.Prepare(tree, QCollator(QLocale(QStringLiteral("de_DE"))));
        EXPECT_EQ(fill(f, QStringLiteral("NAMEMATCH(\"Weber\")")), first);
        f.Start(QStringLiteral("NAMEMATCH(\"Meyer\")")); // still running as it goes
    }
}

// The persons read in parts of 64 (the window's slices on a large tree, with the
// heap's fresh pages made resident ahead and room for the name texts made from the
// first persons' share) sort and search as when read in one go, also where later
// persons' names are longer than the first ones promised.
TEST_F(ChooserTest, PersonsReadInPartsListAsReadInOneGo)
{
    for (int i = 0; i < 6000; ++i) {
        // The first 4096 surnames have two letters and the later ones more than twenty, so room
        // reckoned from the first persons is too small for the rest and has to grow.
        const QString last = i < 4096 ? QStringLiteral("Ek") : QStringLiteral("Oberhausen-Wittgenstein%1").arg(i % 13);
        person(last, QStringLiteral("P%1").arg(i % 89));
    }
    // A static value shared by all sort jobs. exchange keeps the old one, which is put back as
    // soon as the reading is done.
    const size_t was = std::exchange(TPersonSortJob::PrefaultFromPersons, 0);
    const QCollator collator(QLocale(QStringLiteral("de_DE")));
    TPersonFilter inOneGo, inParts;
    inOneGo.Prepare(tree, collator);
    // What Prepare does in one call is done here by hand, and the order matters: begin, read until
    // ReadStep returns true, sort, then hand the job back to the filter.
    std::shared_ptr<TPersonSortJob> job = inParts.BeginPrepare(tree, collator);
    // Starts at 1 because the loop counts only the calls that returned false, not the last one.
    int steps = 1;
    while (!job->ReadStep(0)) ++steps;
    TPersonSortJob::PrefaultFromPersons = was;
    // 6000 / 64 is 93 in whole numbers. Parts of 64 persons need 94 calls, so reading in larger
    // parts than that would fail here.
    EXPECT_GE(steps, 6000 / 64);
    job->Sort();
    inParts.FinishPrepare(*job);
    EXPECT_EQ(sortedAll(inParts), sortedAll(inOneGo));
    for (const QString &name : {QStringLiteral("NAMEMATCH(\"Ek P3\")"), QStringLiteral("NAMEMATCH(\"Wittgenstein7\")")}) {
        SCOPED_TRACE(name.toStdString());
        const QList<TIndividual *> listed = fill(inOneGo, name);
        EXPECT_FALSE(listed.isEmpty());
        EXPECT_EQ(fill(inParts, name), listed);
    }
    ASSERT_EQ(fill(inParts, QString()), fill(inOneGo, QString()));
    // Samples seven rows, 0 to 5982, which fall among both the short and the long names. Name
    // texts spoilt as their room grew would differ here.
    for (int i = 0; i < inOneGo.AllCount(); i += 997) EXPECT_EQ(inParts.UpperName(i), inOneGo.UpperName(i));
}

TEST_F(ChooserTest, TypeAheadFindsFromStartAndWraps)
{
    for (const char *n : {"Adams", "Baker", "Becker", "Carter"}) person(QString::fromLatin1(n), "X");
    TPersonFilter f;
    f.Prepare(tree, QCollator(QLocale(QStringLiteral("en_US"))));
    fill(f, QString());
    struct Case {
        const char *text;
        int start;
        bool wrap;
        int expected;
    };
    // The rows are Adams 0, Baker 1, Becker 2 and Carter 3. "a" from row 2 finds nobody unless the
    // search may go round to row 0, and a text nobody has gives -1 even then.
    for (const Case &c : {Case{"b", 0, false, 1}, Case{"BEC", 0, false, 2}, Case{"a", 2, false, -1},
                          Case{"a", 2, true, 0}, Case{"zz", 0, true, -1}})
        EXPECT_EQ(f.FindText(QString::fromLatin1(c.text), c.start, c.wrap), c.expected) << c.text;
}

// A family: grandparents, father with two wives, a child and a half-sibling, a
// godparent at the child's birth who has a parent of her own.
class MarkTest : public ChooserTest
{
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();
        gf = person("Doe", "Grandfather");
        gm = person("Doe", "Grandmother", "F");
        father = person("Doe", "Father");
        mother = person("Roe", "Mother", "F");
        wife2 = person("Poe", "Wife2", "F");
        child = person("Doe", "Child");
        half = person("Doe", "Half");
        god = person("Goe", "Godmother", "F");
        godParent = person("Goe", "GodParent");
        stranger = person("Xoe", "Stranger");
        parents(father, gf, gm);
        parents(child, father, mother);
        parents(half, father, wife2);
        parents(god, godParent, nullptr);
        // Only this witness entry ties the godmother to the family. She may thus be marked only
        // where attendees are asked for, and her own parent not even then.
        addWitness(addEvent(child, evBIRT, 1950), child, god);
        // A copy of the list as it is now. Flags are kept by position in it, so a test that adds
        // persons has to take the copy again.
        all = tree->INDIviduals;
    }

public:
    // Starts from each person given and gathers the marks in one set of flags, one byte per
    // person. The names come back sorted, so the expected lists can be written alphabetically
    // whatever the order of the walk.
    QStringList mark(const QList<TIndividual *> &starts, bool up, bool att, bool foa, bool desc)
    {
        std::vector<quint8> flags(size_t(all.size()), 0);
        auto indexOf = [this](const TIndividual *p) { return int(all.indexOf(p)); };
        for (TIndividual *s : starts) MarkRelatives(s, up, att, foa, desc, flags, indexOf);
        QStringList got;
        for (int i = 0; i < all.size(); ++i)
            if (flags[size_t(i)]) got << all[i]->GetFirstName();
        got.sort();
        return got;
    }
    TIndividual *gf, *gm, *father, *mother, *wife2, *child, *half, *god, *godParent, *stranger;
    QList<TIndividual *> all;
};

TEST_F(MarkTest, MarksTheRelativesOfEachEntry)
{
    struct Case {
        const char *entry;
        TIndividual *MarkTest::*start;
        bool up, att, foa, desc;
        QStringList expected;
    };
    // The ancestors leave out the half-sibling and the second wife. Going down from the
    // grandfather also takes in the partners of the family: Grandmother, Mother and Wife2. The
    // third case adds the half-sibling and his mother to the ancestors, and the fourth adds the
    // godmother. The stranger is in none of them.
    const Case cases[] = {
        {"ancestors", &MarkTest::child, true, false, false, false,
         {"Child", "Father", "Grandfather", "Grandmother", "Mother"}},
        {"descendants", &MarkTest::gf, false, false, false, true,
         {"Child", "Father", "Grandfather", "Grandmother", "Half", "Mother", "Wife2"}},
        {"all relatives", &MarkTest::child, true, false, true, false,
         {"Child", "Father", "Grandfather", "Grandmother", "Half", "Mother", "Wife2"}},
        {"with attendees", &MarkTest::child, true, true, true, false,
         {"Child", "Father", "Godmother", "Grandfather", "Grandmother", "Half", "Mother", "Wife2"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mark({this->*c.start}, c.up, c.att, c.foa, c.desc), c.expected) << c.entry;
    EXPECT_TRUE(mark({}, true, false, false, false).isEmpty());
}

TEST_F(MarkTest, OwnAncestorAndLongLinesEnd)
{
    // A damaged file: the grandfather is his own grandchild's child.
    parents(gf, child, nullptr);
    // The same eight as in the case with attendees above. The family now forms a ring, so the walk
    // ends only if it does not go on from a person already marked.
    EXPECT_EQ(mark({child}, true, true, true, false).size(), 8);
    // A line far deeper than a recursion could go.
    TIndividual *top = person("Line", "0");
    TIndividual *last = top;
    // Each person becomes the only child of the one before, which makes a single line of 200000
    // generations.
    for (int i = 1; i < 200000; ++i) {
        TIndividual *next = person("Line", QString::number(i));
        parents(next, last, nullptr);
        last = next;
    }
    all = tree->INDIviduals;
    // The search through the list that mark() uses would take about 100000 comparisons for each of
    // 200000 persons, so the positions are looked up in a hash here.
    QHash<const TIndividual *, int> index;
    for (int i = 0; i < all.size(); ++i) index.insert(all[i], i);
    std::vector<quint8> flags(size_t(all.size()), 0);
    MarkRelatives(last, true, false, false, false, flags,
                  [&](const TIndividual *p) { return index.value(p, -1); });
    // Exactly the line from its last person up to "0" is marked, and nobody of the fixture's
    // family.
    EXPECT_EQ(std::count_if(flags.begin(), flags.end(), [](quint8 f) { return f != 0; }), 200000);
}

TEST_F(ChooserTest, LastNameSuggestions)
{
    for (const char *n : {"Schmidt", "schmitz", "Schmidt", "Schulz", "Weber", "Sc"})
        person(QString::fromLatin1(n), "X");
    // Case is ignored in the comparison, a surname borne twice is offered once, and the spelling
    // stays as the tree has it.
    EXPECT_EQ(BuildLastNameSuggestions(tree, "sch"), (QStringList{"Schmidt", "schmitz", "Schulz"}));
    EXPECT_EQ(BuildLastNameSuggestions(tree, "SCHM"), (QStringList{"Schmidt", "schmitz"}));
    // Two letters offer nothing, although six persons' surnames begin with them and one is exactly
    // "Sc".
    EXPECT_TRUE(BuildLastNameSuggestions(tree, "Sc").isEmpty());
    EXPECT_TRUE(BuildLastNameSuggestions(tree, "Xyz").isEmpty());
    EXPECT_TRUE(BuildLastNameSuggestions(nullptr, "Sch").isEmpty());
    // Letters beyond ASCII in the name or in the typed text.
    person(QStringLiteral("Sch\u00e4fer"), "X");
    person(QStringLiteral("\u00f6zt\u00fcrk"), "X");
    EXPECT_EQ(BuildLastNameSuggestions(tree, "sch\u00c4"), (QStringList{"Sch\u00e4fer"}));
    EXPECT_EQ(BuildLastNameSuggestions(tree, "\u00d6ZT"), (QStringList{"\u00f6zt\u00fcrk"}));
    // Schmidt, schmitz, Schulz and Schäfer.
    EXPECT_EQ(BuildLastNameSuggestions(tree, "sch").size(), 4);
    // Adds Schna to Schnp. With the four above, "Sch" now has 20 surnames, just enough to offer
    // none, while "Schn" has 16 and still offers them.
    for (int i = 0; i < 16; ++i) person(QStringLiteral("Schn%1").arg(QChar(u'a' + i)), "X");
    EXPECT_TRUE(BuildLastNameSuggestions(tree, "Sch").isEmpty()) << "twenty or more offer none";
    EXPECT_EQ(BuildLastNameSuggestions(tree, "Schn").size(), 16);
}

TEST_F(ChooserTest, ByLocationSelectsPersonsWithAnEventThere)
{
    TIndividual *a = person("A", "Born");
    addEvent(a, evBIRT)->place.name = QStringLiteral("Berlin");
    TIndividual *b = person("B", "Married");
    TIndividual *c = person("C", "Wife", "F");
    // A marriage counts for both partners. The place is compared without regard to case and to the
    // spaces around it.
    addEvent(addFamily(b, c), evMARR)->place.name = QStringLiteral(" berlin ");
    TIndividual *d = person("D", "Elsewhere");
    // A longer name that begins with the place is another place, so this person must not be found
    // under Berlin.
    addEvent(d, evDEAT)->place.name = QStringLiteral("Berlin-Mitte");
    TIndividual *q = person("E", "Quoted");
    addEvent(q, evBIRT)->place.name = QStringLiteral("O\"Neill]");
    const QList<TIndividual *> persons = tree->INDIviduals;
    EXPECT_EQ(PersonsAtLocation(persons, "Berlin"), (QList<TIndividual *>{a, b, c}));
    EXPECT_EQ(PersonsAtLocation(persons, "O\"Neill]"), (QList<TIndividual *>{q}));
    // A blank place finds nobody; it does not stand for the persons without a place.
    EXPECT_TRUE(PersonsAtLocation(persons, "  ").isEmpty());

    // The location filter of the mark menu counts the uses of the place.
    const struct {
        // The operators &, | and ! stand before their operands. In "O"Neill]]" the first bracket
        // belongs to the name and the second closes it. A count that is no number matches nobody,
        // and so does a filter on something other than LOCATIONUSE, although there are men in the
        // tree.
        const char *filter;
        QList<TIndividual *> hits;
    } filters[] = {{"(LOCATIONUSE[Berlin]>=1)", {a, b, c}},
                   {"(LOCATIONUSE[O\"Neill]]>=1)", {q}},
                   {"(&(LOCATIONUSE[Berlin]>=1)(!(LOCATIONUSE[Berlin]<=0)))", {a, b, c}},
                   {"(|(LOCATIONUSE[Berlin-Mitte]=1)(LOCATIONUSE[O\"Neill]]>=1))", {d, q}},
                   {"(LOCATIONUSE[Berlin]>=x)", {}},
                   {"(SEX=M)", {}}};
    for (const auto &f : filters) {
        SCOPED_TRACE(f.filter);
        TFilter filter;
        // Each text must be readable as a filter, so the empty results above come from the
        // matching and not from a failed parse.
        ASSERT_TRUE(filter.SetAsString(QString::fromUtf8(f.filter)));
        QList<TIndividual *> hits;
        for (TIndividual *p : persons)
            if (LocationFilterMatches(filter, p)) hits << p;
        EXPECT_EQ(hits, f.hits);
    }
}

TEST_F(ChooserTest, HomePersonMarksTheTree)
{
    TIndividual *p = person("Doe", "Home");
    // Cleared after the person is created, so that the mark checked below can come only from
    // SetHomePerson.
    tree->ClearModified();
    SetHomePerson(tree, p);
    EXPECT_EQ(tree->HomeIndividual, p);
    EXPECT_TRUE(tree->Touched());
}

// The dialog, driven through the entry points.
class ChooserDialogTest : public ChooserTest
{
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();
        ann = person("Smith", "Ann", "F");
        bob = person("Adams", "Bob");
        cleo = person("Meyer", "Cleo", "F");
        // Bob and Cleo are Ann's parents. By surname the rows are Bob (Adams) 0, Cleo (Meyer) 1
        // and Ann (Smith) 2, which the row numbers in the tests below rely on.
        parents(ann, bob, cleo);
    }
    void TearDown() override
    {
        // The hooks refer to local variables of their test. Clearing here also covers a test that
        // an ASSERT ended early.
        IndiSelectRunHook = nullptr;
        ChooserTest::TearDown();
    }
    TIndividual *ann, *bob, *cleo;
};

TEST_F(ChooserDialogTest, ChoosesFromTheFilteredList)
{
    QStringList listed;
    // The condition leaves Cleo in row 0 and Ann, who was preselected, in row 1. The hook then
    // moves to row 0, so getting Cleo back shows that the choice and not the preselection is
    // returned.
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *form) {
        form->show();
        for (TIndividual *p : form->filter.Listed()) listed << p->GetFirstName();
        EXPECT_EQ(form->List->currentIndex().row(), 1) << "the preselected person is current";
        form->List->setCurrentIndex(form->List->model()->index(0, 0));
        form->ChooseSelected();
        return form->result();
    };
    EXPECT_EQ(SelectIndividual(modeSelect, "Pick", genderDontCare, "SEX=\"F\"", {}, ann), cleo);
    EXPECT_EQ(listed, (QStringList{"Cleo", "Ann"}));

    IndiSelectRunHook = [](TIndiNewOrSelectForm *form) { return int(QDialog::Rejected); };
    EXPECT_EQ(SelectIndividual(modeBoth, "Pick", genderMale, {}, {}, nullptr), nullptr);
}

TEST_F(ChooserDialogTest, SeveralChosenInListOrderAndMarkingResetsTheCondition)
{
    // SelectIndividuals is called with modeBoth, and the form runs in the matching mode for
    // several persons, where the mark button is offered.
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *form) {
        form->show();
        EXPECT_EQ(form->mode, modeBothMulti);
        EXPECT_TRUE(form->MarkButton->isVisibleTo(form));
        form->Frame->SetConditionCode(QStringLiteral("SEX=\"F\""));
        // Fills without waiting for the delay after typing, so the list can be checked on the next
        // line.
        form->FillListBox(true);
        EXPECT_EQ(form->filter.Listed().size(), 2);
        form->List->setCurrentIndex(form->List->model()->index(1, 0)); // Ann
        // Ann's parents include Bob, whom the condition on women leaves out. Marking therefore
        // resets the condition to an empty name search, so that the whole family is listed and can
        // be selected.
        form->MarkFamily(0);
        // White space is taken out before comparing, as only the content of the condition matters
        // here.
        EXPECT_EQ(form->Frame->parser->Code().remove(QRegularExpression("\\s")), QStringLiteral("NAMEMATCH(\"\")"));
        EXPECT_EQ(form->filter.Listed().size(), 3);
        form->ChooseSelected();
        return form->result();
    };
    // The caller owns the list returned and has to delete it.
    std::unique_ptr<TIndividuals> chosen(SelectIndividuals(modeBoth, "Pick", genderDontCare, {}, nullptr));
    EXPECT_EQ(firstNames(*chosen), (QStringList{"Bob", "Cleo", "Ann"}));
}

// Above the limit the persons are read in slices after the window shows and sorted on
// a worker: the list ends as the one sorted on the records, with the preselection (in
// view), type-ahead and a fill asked for at once still working.
TEST_F(ChooserDialogTest, LargeTreeSortedInTheBackgroundListsAsAtOnce)
{
    const QStringList lasts = {"Schmidt", "Adams", "Baker", "Meyer", "Zander"};
    for (int i = 0; i < 60; ++i) {
        TIndividual *p = person(lasts[i % lasts.size()], QStringLiteral("Jon"));
        // Each surname occurs twelve times with the same first name, so only the dates can order
        // those persons. The years fall as i grows, against the tree order, and every third person
        // has no date.
        if (i % 3) addEvent(p, i % 2 ? evBIRT : evCHR, 1900 - i);
    }
    // Sorted in one go on the records themselves, with the same case-insensitive comparison. This
    // is the order that the sliced reading and the worker must arrive at.
    TLocaleSortList reference{[] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }()};
    for (int i = 0; i < tree->INDIviduals.Count(); ++i)
        reference.Add(tree->INDIviduals.GetItem(i)->name(), tree->INDIviduals.GetItem(i));
    reference.Sort();
    QList<TIndividual *> expected;
    for (int i = 0; i < reference.getCount(); ++i) expected << reference.getObject(i);

    // With a limit of 5 the 63 persons here already count as a large tree. The limit is static, so
    // the old value is put back at the end.
    const int limit = std::exchange(TIndiNewOrSelectForm::PrepareAtOnceLimit, 5);
    enum Case { listed, fillAtOnce, closedEarly };
    for (Case c : {listed, fillAtOnce, closedEarly}) {
        IndiSelectRunHook = [&](TIndiNewOrSelectForm *form) -> int {
            form->List->setBatchSize(8); // rows laid out a few per turn, as a million are
            form->show();
            // The window shows before a person is listed: the reading goes on in later turns of
            // the event loop, and the list is empty until the sorting is finished.
            EXPECT_TRUE(form->Preparing());
            EXPECT_EQ(form->List->model()->rowCount(), 0);
            if (c == closedEarly) {
                QTest::qWait(1);
                return int(QDialog::Rejected); // the form goes while its worker may run
            }
            if (c == fillAtOnce) {
                // Asking for a fill at once makes the form finish its preparation within the call,
                // so nothing is waited for in this case.
                form->FillListBox(true);
                EXPECT_FALSE(form->Preparing());
            } else {
                // Waits while events go on being handled, but ten seconds at most, so that a job
                // that never ends fails the check below and does not hang the test.
                QDeadlineTimer deadline(10000);
                while ((form->Preparing() || form->filter.Running()) && !deadline.hasExpired())
                    QTest::qWait(5);
                EXPECT_FALSE(form->Preparing() || form->filter.Running());
            }
            EXPECT_EQ(sortedAll(form->filter), expected);
            EXPECT_EQ(form->filter.Listed(), expected);
            EXPECT_EQ(form->List->model()->rowCount(), expected.size());
            EXPECT_EQ(form->List->currentIndex().row(), expected.indexOf(ann));
            QListView *list = form->List;
            const auto inView = [list] {
                return list->viewport()->rect().contains(list->visualRect(list->currentIndex()));
            };
            // The list lays out its rows in batches of 8 over several turns, and the current row
            // can be scrolled to only when its batch is done. Ann is in row 50, so this takes some
            // turns.
            for (QDeadlineTimer laidOut(5000); !inView() && !laidOut.hasExpired();)
                QTest::qWait(5);
            EXPECT_TRUE(inView())
                << "the preselected person is scrolled to once its rows are laid out";
            form->List->setFocus();
            QTest::keyClicks(form->List, QStringLiteral("me"));
            // Ann's row 50 lies below the Meyers, so the search by letters has to go round to the
            // top. Cleo, in row 25, comes before the twelve Meyers called Jon.
            EXPECT_EQ(form->List->currentIndex().row(), expected.indexOf(cleo)) << "first Meyer";
            return int(QDialog::Rejected);
        };
        EXPECT_EQ(SelectIndividual(modeSelect, "Pick", genderDontCare, {}, {}, ann), nullptr) << c;
    }
    TIndiNewOrSelectForm::PrepareAtOnceLimit = limit;
}

TEST_F(ChooserDialogTest, CreatesAPersonInTheTree)
{
    ConfirmUnknownSexBox = true; // answers Yes without asking
    // The fixture's persons may have marked the tree already; cleared, the mark below comes from
    // creating this person.
    tree->ClearModified();
    IndiSelectRunHook = [](TIndiNewOrSelectForm *form) {
        form->show();
        EXPECT_FALSE(form->SearchPanel->isVisibleTo(form));
        // With no sex asked for, the form starts on unknown, which the new person stores as "-".
        EXPECT_TRUE(form->UnknownButton->isChecked());
        form->LastName->setText("Newman");
        form->FirstNames->setText("Nora");
        form->CreatePerson();
        return form->result();
    };
    TIndividual *p = SelectIndividual(modeNew, "New", genderDontCare, {}, {}, nullptr);
    // Set back so that later tests are asked the question again.
    ConfirmUnknownSexBox = false;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Tree(), tree);
    EXPECT_EQ(p->name(), QStringLiteral("Newman, Nora"));
    EXPECT_EQ(p->sex(), QStringLiteral("-"));
    EXPECT_TRUE(tree->Touched());
}

TEST_F(ChooserDialogTest, UnknownSexAsksFirstAndNoKeepsTheDialogOpen)
{
    ConfirmUnknownSexBox = false;
    // Counted before the dialog opens, to show that No adds nobody and Yes adds exactly one
    // person.
    const int before = tree->INDIviduals.Count();
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *form) {
        form->show();
        form->LastName->setText("Newman");
        // No comes first, as it must leave the dialog open with the surname still typed, so that
        // the same form can be answered with Yes.
        for (bool yes : {false, true}) {
            bool asked = false;
            // CreatePerson does not return until its question is answered. The click is therefore
            // queued beforehand and runs in the question's own event loop. Button1 answers Yes,
            // Button2 No.
            QTimer::singleShot(0, [&] {
                auto *confirm = qobject_cast<TConfirmForm *>(QApplication::activeModalWidget());
                asked = confirm != nullptr;
                if (confirm) (yes ? confirm->Button1 : confirm->Button2)->click();
            });
            form->CreatePerson();
            EXPECT_TRUE(asked);
            // After No the form is not accepted and the tree is unchanged; after Yes it is
            // accepted and has one person more.
            EXPECT_EQ(form->result() == QDialog::Accepted, yes);
            EXPECT_EQ(tree->INDIviduals.Count(), before + (yes ? 1 : 0));
        }
        return form->result();
    };
    TIndividual *p = SelectIndividual(modeBoth, "New", genderDontCare, {}, {}, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sex(), QStringLiteral("-"));
}

TEST_F(ChooserDialogTest, NoTreeListsNobodyAndGarbageConditionsDoNotCrash)
{
    IndiSelectRunHook = [](TIndiNewOrSelectForm *form) {
        form->show();
        // The fixed seed makes the same 2000 texts on each run, so a failure can be repeated. The
        // alphabet holds the letters, quotes and operators of real conditions, to get further into
        // the parser than pure noise would. A text has 0 to 29 characters.
        QRandomGenerator rng(7);
        const QString alphabet = QStringLiteral("ABSEX=\"()<>[].,+-*/&|0123 NAMEMATCH'\\");
        for (int i = 0; i < 2000; ++i) {
            QString s;
            for (int k = rng.bounded(30); k > 0; --k) s += alphabet[rng.bounded(alphabet.size())];
            form->Frame->Code->setPlainText(s);
        }
        // Setting the text does not wait for a fill, so the last one is run here over the persons
        // of the tree.
        form->FillListBox(true);
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(SelectIndividual(modeSelect, "Pick", genderDontCare, {}, {}, nullptr), nullptr);
    // With no current tree the dialog must still open, count 0 persons and keep its select button
    // disabled.
    SetCurrentTree(nullptr);
    IndiSelectRunHook = [](TIndiNewOrSelectForm *form) {
        form->show();
        EXPECT_EQ(form->CountLabel->text(), QStringLiteral("0"));
        EXPECT_FALSE(form->SelectButton->isEnabled());
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(SelectIndividual(modeBoth, "Pick", genderDontCare, {}, {}, nullptr), nullptr);
    // Put back before the fixture is torn down.
    SetCurrentTree(tree);
}

} // namespace

// The dialog run modally as a user would: a condition typed while the list refills,
// a person chosen with the mouse, then a new person created. Uses the large file
// when ZOLT_BENCH_GEDCOM names one, else a generated tree.

namespace
{

// Null while no modal window is active or while another kind of window is, such as the question
// about an unknown sex.
TIndiNewOrSelectForm *activeChooser()
{
    return qobject_cast<TIndiNewOrSelectForm *>(QApplication::activeModalWidget());
}

// Handles events between the checks, so that the timers and slices being waited for can go on. The
// condition is tested before the deadline, and false after 20 seconds means that it never held.
bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST_F(ChooserTest, ModalDialogTypedConditionChooseAndCreate)
{
    const QString big = QFile::decodeName(qgetenv("ZOLT_BENCH_GEDCOM"));
    if (!big.isEmpty() && QFile::exists(big)) {
        ASSERT_TRUE(ReadGEDCOMFile(*tree, big, nullptr, nullptr, false, nullptr));
    } else {
        const QStringList lasts = {"Schmidt", "Weber", "Meyer"};
        for (int i = 0; i < 3000; ++i) person(lasts[i % 3], QStringLiteral("P%1").arg(i));
    }
    // Set at the end of the timer's function. An ASSERT in there leaves only that function, so the
    // test needs this to know that it ran through.
    bool checked = false;
    // SelectIndividual does not return while the dialog is open, so the user's actions are queued
    // first and run inside its modal loop.
    QTimer::singleShot(0, [&] {
        TIndiNewOrSelectForm *form = activeChooser();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(waitFor([&] { return !form->filter.Running(); }));
        // The condition is typed as text, so its page has to be in front to take the keys.
        form->Frame->Pages->setCurrentWidget(form->Frame->Code);
        form->Frame->Code->selectAll();
        QTest::keyClicks(form->Frame->Code, QStringLiteral("NAMEMATCH(\"Schmidt\")"));
        // A keystroke while a fill runs: the running fill gives way to the new text.
        QTest::keyClick(form->Frame->Code, Qt::Key_Backspace);
        QTest::keyClicks(form->Frame->Code, QStringLiteral(")"));
        // Both have to be over: after the last key the timer runs before a fill starts, so a
        // filter at rest alone could still show the old list.
        EXPECT_TRUE(waitFor([&] { return !form->FillTimer->isActive() && !form->filter.Running(); }));
        const QList<TIndividual *> listed = form->filter.Listed();
        ASSERT_FALSE(listed.isEmpty());
        // Fewer persons than the tree has, so the typed condition was really applied; the loop
        // below then checks each of them with the engine.
        EXPECT_LT(listed.size(), form->filter.AllCount());
        TParserTree condition(QStringLiteral("NAMEMATCH(\"Schmidt\")"));
        for (TIndividual *p : listed) ASSERT_TRUE(PersonPassesCondition(&condition, p)) << p->name().toStdString();
        const QRect row = form->List->visualRect(form->List->model()->index(0, 0));
        // Mouse events for rows go to the list's viewport, whose coordinates visualRect uses.
        QTest::mouseClick(form->List->viewport(), Qt::LeftButton, {}, row.center());
        // Pictures are saved only when the variable names a file. A second one, with ".rows.png"
        // added to the name, shows the page of condition rows.
        if (const QByteArray shot = qgetenv("ZOLT_CHOOSER_SCREENSHOT"); !shot.isEmpty())
        {
            form->grab().save(QFile::decodeName(shot));
            form->Frame->AddCondition();
            form->Frame->Pages->setCurrentIndex(0);
            form->grab().save(QFile::decodeName(shot) + QStringLiteral(".rows.png"));
        }
        checked = true;
        QTest::mouseClick(form->SelectButton, Qt::LeftButton);
    });
    TIndividual *chosen = SelectIndividual(modeBoth, QStringLiteral("Start person"), genderDontCare,
                                           {}, {}, nullptr);
    EXPECT_TRUE(checked);
    ASSERT_NE(chosen, nullptr);
    TParserTree condition(QStringLiteral("NAMEMATCH(\"Schmidt\")"));
    EXPECT_TRUE(PersonPassesCondition(&condition, chosen));

    // The second run creates a person in the same tree. The chooser is opened for a man, and the
    // click on the female button must win over that.
    const int before = tree->INDIviduals.Count();
    QTimer::singleShot(0, [&] {
        TIndiNewOrSelectForm *form = activeChooser();
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(form->LastName, QStringLiteral("Newman"));
        QTest::keyClicks(form->FirstNames, QStringLiteral("Nora"));
        QTest::mouseClick(form->FemaleButton, Qt::LeftButton);
        QTest::mouseClick(form->CreateButton, Qt::LeftButton);
    });
    TIndividual *created = SelectIndividual(modeBoth, QStringLiteral("New"), genderMale, {}, {}, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(tree->INDIviduals.Count(), before + 1);
    EXPECT_EQ(created->sex(), QStringLiteral("F"));
    EXPECT_EQ(created->name(), QStringLiteral("Newman, Nora"));
}

} // namespace

TEST_F(ChooserDialogTest, WindowSizeAndDefaultButtonPerMode)
{
    struct Case {
        TSelectMode mode;
        bool fixed;
        // A pointer to a member, as the form is made only in the loop. Null means that neither
        // button is the default.
        QPushButton *TIndiNewOrSelectForm::*defaultButton; // before any selection
        int gapBelowSearch;
    };
    const Case cases[] = {
        {modeNew, true, &TIndiNewOrSelectForm::CreateButton, -1},
        {modeSelect, false, &TIndiNewOrSelectForm::SelectButton, 40},
        {modeSelectMulti, false, &TIndiNewOrSelectForm::SelectButton, 40},
        {modeBoth, false, nullptr, 0},
    };
    for (const Case &c : cases) {
        // The form is made directly, without the entry points, so Setup and ApplyModeSize are
        // called here, in that order, before its sizes are read.
        TIndiNewOrSelectForm form(c.mode);
        form.Setup(QStringLiteral("Pick"), genderDontCare, {}, {}, {});
        form.ApplyModeSize();
        // Equal minimum and maximum heights mean that the user cannot change the height.
        EXPECT_EQ(form.minimumHeight() == form.maximumHeight(), c.fixed) << c.mode;
        // The null pointer is tested first, since form.* must not be used with it.
        for (QPushButton *b : {form.CreateButton, form.SelectButton})
            EXPECT_EQ(b->isDefault(), c.defaultButton && b == form.*c.defaultButton) << c.mode;
        if (c.mode == modeSelect) {
            EXPECT_GE(form.minimumHeight(), form.SearchPanel->minimumSizeHint().height() + 80);
        }
        if (c.mode == modeBoth) {
            EXPECT_GE(form.minimumHeight(), form.SearchPanel->minimumSizeHint().height() +
                                                 form.CreatePanel->sizeHint().height() + 85);
        }
        if (c.gapBelowSearch >= 0) {
            form.show();
            // bottom() is the last pixel row of the panel, so this is one more than the empty rows
            // between the two. For a gap of 40 the values 40 to 69 pass, which leaves room for
            // differences between styles; -1 in the table skips the measuring.
            const int gap = form.CancelButton->geometry().top() - form.SearchPanel->geometry().bottom();
            EXPECT_GE(gap, c.gapBelowSearch) << c.mode;
            EXPECT_LT(gap, c.gapBelowSearch + 30) << c.mode;
            form.hide();
        }
    }
}

TEST_F(ChooserDialogTest, ActivationFocusesTheSelectedItemAndTheSurnameOnce)
{
    TIndiNewOrSelectForm form(modeSelectMulti);
    form.Setup(QStringLiteral("Pick"), genderDontCare, {}, {}, {});
    form.FillListBox(true);
    ASSERT_EQ(form.filter.Listed().size(), 3);
    QItemSelectionModel *sm = form.List->selectionModel();
    sm->clearSelection();
    // Rows 1 and 2 are selected while the unselected row 0 is made current; NoUpdate moves the
    // current row without touching the selection. Activated must then go to a selected row and
    // leave both selected.
    sm->select(form.List->model()->index(2, 0), QItemSelectionModel::Select);
    sm->select(form.List->model()->index(1, 0), QItemSelectionModel::Select);
    sm->setCurrentIndex(form.List->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    form.Activated();
    EXPECT_EQ(form.List->currentIndex().row(), 1);
    EXPECT_EQ(sm->selectedRows().size(), 2) << "the selection stays";

    TIndiNewOrSelectForm create(modeNew);
    create.Setup(QStringLiteral("New"), genderDontCare, {}, {}, {});
    create.show();
    create.FirstNames->setFocus();
    create.Activated();
    // The flag is used up by the first activation. Coming back to the window later must not take
    // the user out of the field he was typing in.
    EXPECT_FALSE(create.DoFocus);
    EXPECT_EQ(create.focusWidget(), create.LastName);
    create.FirstNames->setFocus();
    create.Activated(); // only the first activation moves the focus
    EXPECT_EQ(create.focusWidget(), create.FirstNames);
}

TEST_F(ChooserDialogTest, ByLocationMarksThroughItsFilterAndSurnamesComplete)
{
    addEvent(ann, evBIRT)->place.name = QStringLiteral("Bonn");
    addEvent(bob, evDEAT)->place.name = QStringLiteral("O\"Neill");
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *form) {
        form->show();
        form->MarkByLocation(QStringLiteral("bonn"));
        EXPECT_EQ(form->SelectedInList(), QList<TIndividual *>{ann});
        EXPECT_EQ(form->LocationSQL, QStringLiteral(" LOCATIONUSE[\"bonn\"]>=\"1\" "));
        // Marking by another place replaces the selection, so Ann is no longer in it.
        form->MarkByLocation(QStringLiteral("O\"Neill"));
        EXPECT_EQ(form->SelectedInList(), QList<TIndividual *>{bob});
        // The place stands between quotation marks in the stored condition, so a mark in its name
        // is doubled there.
        EXPECT_EQ(form->LocationSQL, QStringLiteral(" LOCATIONUSE[\"O\"\"Neill\"]>=\"1\" "));
        // Operators, parentheses and backslashes in the name are part of the name.
        for (const char *name : {"A=B", "x<=y", "a>=b", "c~=d", "Mitte (Nord", "C:\\28"}) {
            SCOPED_TRACE(name);
            // Gives the place of Ann's first event the name in question, so that she alone can be
            // found under it.
            ann->Event(0)->place.name = QString::fromUtf8(name);
            form->MarkByLocation(QString::fromUtf8(name));
            EXPECT_EQ(form->SelectedInList(), QList<TIndividual *>{ann});
        }

        // The surname field completes from the tree's surnames.
        form->LastName->setFocus();
        // "Smi" is completed to "Smith" with the added "th" selected, so that the next key typed
        // replaces it.
        QTest::keyClicks(form->LastName, QStringLiteral("Smi"));
        EXPECT_EQ(form->LastName->text(), QStringLiteral("Smith"));
        EXPECT_EQ(form->LastName->selectedText(), QStringLiteral("th"));
        return int(QDialog::Rejected);
    };
    // The hook rejects the dialog, so nothing is chosen; the pointer only takes charge of what is
    // returned.
    std::unique_ptr<TIndividuals> none(SelectIndividuals(modeBoth, "Pick", genderDontCare, {}, nullptr));
}

// Enter, OK and a double-click right after typing a name (before the list is
// filtered, a second after the last key) act on the name typed, not on the row
// that was highlighted before; with a preselected person the typed one wins.
TEST_F(ChooserDialogTest, ChoosingRightAfterTypingTakesThePersonTyped)
{
    enum How { Enter, Ok, DoubleClickOnRowTyped, DoubleClickOnOtherRow };
    const struct {
        How how;
        TIndividual *preselected;
        TIndividual *chosen;
    } cases[] = {
        {Enter, nullptr, cleo}, {Enter, ann, cleo},   {Ok, nullptr, cleo},
        {Ok, ann, cleo},        {DoubleClickOnRowTyped, ann, cleo},
        // A row the name typed leaves out is not taken: the list now shows the typed one.
        {DoubleClickOnOtherRow, ann, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.how));
        SCOPED_TRACE(c.preselected ? "preselected" : "none preselected");
        bool typed = false;
        QTimer::singleShot(0, [&] {
            TIndiNewOrSelectForm *form = activeChooser();
            ASSERT_NE(form, nullptr);
            auto *name = form->Frame->RowsHost->findChild<QLineEdit *>();
            ASSERT_NE(name, nullptr);
            // The middle of a person's row in the list as it is now, in viewport coordinates.
            const auto rowOf = [&](TIndividual *p) {
                return form->List->visualRect(form->List->model()->index(form->filter.IndexOf(p), 0)).center();
            };
            // Measured before the typing, while the three persons are listed. The clicks below go
            // to these places even though the list may have changed under them, as it would for a
            // user.
            const QPoint cleoRow = rowOf(cleo), bobRow = rowOf(bob);
            QTest::keyClicks(name, QStringLiteral("Cleo"));
            // True only if the typing is still waiting to be applied: the timer runs and the three
            // persons are still listed. Without this the cases would pass without testing the
            // early choice.
            typed = form->FillTimer->isActive() && form->filter.Listed().size() == 3;
            switch (c.how) {
            case Enter: QTest::keyClick(name, Qt::Key_Return); break;
            case Ok: QTest::mouseClick(form->SelectButton, Qt::LeftButton); break;
            case DoubleClickOnRowTyped:
                // A double-click starts with a plain click, so both are sent.
                QTest::mouseClick(form->List->viewport(), Qt::LeftButton, {}, cleoRow);
                QTest::mouseDClick(form->List->viewport(), Qt::LeftButton, {}, cleoRow);
                break;
            case DoubleClickOnOtherRow:
                QTest::mouseClick(form->List->viewport(), Qt::LeftButton, {}, bobRow);
                QTest::mouseDClick(form->List->viewport(), Qt::LeftButton, {}, bobRow);
                // The double-click applied the typed name, which leaves out Bob, and took nobody.
                // The dialog stays open until the reject below, hence the null in the table.
                EXPECT_EQ(form->filter.Listed(), QList<TIndividual *>{cleo});
                break;
            }
            // Whatever was not taken ends here.
            QTimer::singleShot(0, form, [form] { form->reject(); });
        });
        EXPECT_EQ(SelectIndividual(modeSelect, "Pick", genderDontCare, {}, {}, c.preselected), c.chosen);
        EXPECT_TRUE(typed) << "the list was filtered before the choice";
    }
}

// Up, Down and the page keys in the name field move the list's selection while the
// typing stays in the field, and Enter takes the row they reached. Pressed right
// after typing (before the list is filtered) they move within the list as typed,
// from its preselected person when it lists him, else from its first row; the
// marking commands likewise mark in the list as typed.
TEST_F(ChooserDialogTest, ListKeysAndMarksRightAfterTypingActOnTheListAsTyped)
{
    // With the fixture's three persons the tree now has six. Typing "Lind" leaves Dora in row 0,
    // Emma in row 1 and Fred in row 2.
    TIndividual *dora = person("Lind", "Dora", "F");
    TIndividual *emma = person("Lind", "Emma", "F");
    TIndividual *fred = person("Lind", "Fred");
    using Keys = QList<Qt::Key>;
    // Without a listed preselection the keys start from Dora: one Down gives Emma, four stop at
    // Fred, and Up stays on Dora. Ann is not a Lind, so preselecting her changes nothing, while
    // from Emma one Down gives Fred.
    const struct {
        TSelectMode mode;
        Keys keys;
        TIndividual *preselected;
        TIndividual *chosen;
    } cases[] = {
        {modeSelect, {Qt::Key_Down}, nullptr, emma},
        {modeSelect, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, nullptr, emma},
        {modeSelect, {Qt::Key_PageDown}, nullptr, fred},
        {modeSelect, {Qt::Key_PageDown, Qt::Key_Up}, nullptr, emma},
        {modeSelect, {Qt::Key_PageDown, Qt::Key_PageUp}, nullptr, dora},
        {modeSelect, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, nullptr, fred},
        {modeSelect, {Qt::Key_Up}, nullptr, dora},
        // Ann is listed before the name is typed, but not by it.
        {modeSelect, {Qt::Key_Down}, ann, emma},
        {modeSelect, {Qt::Key_Down}, emma, fred},
        {modeSelect, {Qt::Key_Up}, fred, emma},
        // A father's or partner's chooser, where a person may also be made.
        {modeBoth, {Qt::Key_Down}, nullptr, emma},
        {modeBoth, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, ann, emma},
    };
    for (const auto &c : cases) {
        QStringList keys;
        for (Qt::Key k : c.keys) keys << QKeySequence(k).toString();
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << keys.join(u' ').toStdString()
                                        << (c.preselected ? ", preselected" : ""));
        bool typed = false;
        QTimer::singleShot(0, [&] {
            TIndiNewOrSelectForm *form = activeChooser();
            ASSERT_NE(form, nullptr);
            auto *name = form->Frame->RowsHost->findChild<QLineEdit *>();
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("Lind"));
            typed = form->FillTimer->isActive() && form->filter.Listed().size() == 6;
            // The first key finds the list unfiltered and has to apply the typed name before it
            // moves, or it would count rows among all six persons.
            for (Qt::Key k : c.keys) QTest::keyClick(name, k);
            // The list keys must neither take the focus from the field nor alter its text.
            EXPECT_EQ(form->focusWidget(), name);
            EXPECT_EQ(name->text(), QStringLiteral("Lind"));
            QTest::keyClick(name, Qt::Key_Return);
            // Ends a dialog that Enter left open, so that the test cannot hang. With form as the
            // context, the call is dropped if the form is destroyed before.
            QTimer::singleShot(0, form, [form] { form->reject(); });
        });
        EXPECT_EQ(SelectIndividual(c.mode, "Pick", genderDontCare, {}, {}, c.preselected), c.chosen);
        EXPECT_TRUE(typed) << "the list was filtered before the keys";
    }

    // Where several may be chosen, Down moves the selection, Shift+Down extends it,
    // and marking all or the inverse right after typing marks in the list as typed.
    enum Act { Down, ShiftDown, MarkAll, Invert };
    // Dora, in the first row, is selected once the typed name is applied. Down moves on to Emma,
    // Shift+Down keeps Dora as well, and the inverse leaves Emma and Fred. Had the marks been set
    // on the unfiltered list, Bob, Cleo or Ann could be among the chosen.
    for (const auto &[act, chosen] : {std::pair{Down, QStringList{"Emma"}}, std::pair{ShiftDown, QStringList{"Dora", "Emma"}},
                                      std::pair{MarkAll, QStringList{"Dora", "Emma", "Fred"}},
                                      std::pair{Invert, QStringList{"Emma", "Fred"}}}) {
        SCOPED_TRACE(int(act));
        QTimer::singleShot(0, [&] {
            TIndiNewOrSelectForm *form = activeChooser();
            ASSERT_NE(form, nullptr);
            auto *name = form->Frame->RowsHost->findChild<QLineEdit *>();
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("Lind"));
            switch (act) {
            case Down: QTest::keyClick(name, Qt::Key_Down); break;
            case ShiftDown: QTest::keyClick(name, Qt::Key_Down, Qt::ShiftModifier); break;
            case MarkAll: form->MarkAll(); break;
            case Invert: form->InvertSelection(); break;
            }
            QTest::keyClick(name, Qt::Key_Return);
            QTimer::singleShot(0, form, [form] { form->reject(); });
        });
        std::unique_ptr<TIndividuals> list(SelectIndividuals(modeSelectMulti, "Pick", genderDontCare, {}, nullptr));
        ASSERT_NE(list, nullptr);
        // Joined into plain strings, so that a failure prints the names.
        EXPECT_EQ(firstNames(*list).join(u' ').toStdString(), chosen.join(u' ').toStdString());
    }
}
