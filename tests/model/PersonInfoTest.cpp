/*
 * Checks the text paths by which a person is asked for values, counted and written to, and the
 * schema that lists the names on offer. The tests share one small family with hans in the middle,
 * so the expected texts and counts follow from what SetUp put there. Reads go through GetInfo and
 * GetInfoCount and writes through SetInfo, whose result is mostly read back by another path. Some
 * names need more than the person, so their tests first replace the clock, fill a list of output
 * boxes or prepare an export record. The schema tests look at types and ids from getProperties and
 * use none of the persons.
 */
#include "TreeFixture.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesRep.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"

#include <memory>

using zolt::test::TreeTest;

namespace
{

// Holds the family as plain pointers that the fixture never deletes. Each test gets a freshly
// built family, so a test may rename or extend the persons without touching the next one.
class PersonInfoTest : public TreeTest
{
protected:
    void SetUp() override
    {
        // Must come first: the records made below with new belong to the current tree, which the
        // base class sets up.
        TreeTest::SetUp();
        // Hans /Müller/ with a father and mother, a wife, a child and a few facts.
        hans = named("Hans Karl", "Müller", "M");
        father = named("Otto", "Müller", "M");
        mother = named("Erna", "Schmidt", "F");
        wife = named("Anna", "Weber", "F");
        child = named("Paul", "Müller", "M");
        // Hans stands in two families, as a child in this one and as husband in the next. FATHER,
        // MOTHER and PARENTS read the first, PARTNERSHIPS and MARRIAGES the second.
        addChild(addFamily(father, mother), hans);
        addChild(addFamily(hans, wife), child);
        // The full date matters to the age test, which steps over the birthday on 15 March. The
        // mixed case of the place matters to LOCATIONUSE.
        addEvent(hans, evBIRT, 1950, 3, 15)->place.name = QStringLiteral("Bonn");
        // Order counts here: with the birth as event 1, Baker is EVENTS[2] but OCCU[1], and Miller
        // is EVENTS[3] but OCCU[2].
        addEvent(hans, evOCCU)->eventtype = QStringLiteral("Baker");
        addEvent(hans, evOCCU)->eventtype = QStringLiteral("Miller");
        auto *n = new TNote;
        n->Text << QStringLiteral("A note");
        hans->AddNote(n);
        auto *c = new TSourceCit;
        c->page = QStringLiteral("p. 7");
        hans->AddSourceCit(c);
        // Adds a second name beside the one made by named(). It is NameGet(1) and the only one
        // that MORENAMES counts.
        hans->AddLastName(QStringLiteral("Miller"));
    }

    // Makes a person who is not yet linked to a family. The names are read as UTF-8 because
    // "Müller" holds a letter outside ASCII; reading them as Latin-1 would break the comparisons
    // with the expected texts.
    static TIndividual *named(const char *first, const char *last, const char *sex)
    {
        auto *p = new TIndividual;
        p->SetFirstName(QString::fromUtf8(first));
        p->SetLastName(QString::fromUtf8(last));
        p->SetSexFast(QString::fromLatin1(sex));
        return p;
    }

    zolt::test::EnglishTexts english;
    TIndividual *hans = nullptr, *father = nullptr, *mother = nullptr, *wife = nullptr,
                *child = nullptr;
};

// Reads every kind of path once. A list without an index answers with its first entry, indexes
// count from 1, and an index past the end or an unknown name gives empty text instead of an error.
TEST_F(PersonInfoTest, AnswersPaths)
{
    // LOCATIONUSE compares the upper-cased place with the argument as written, so BONN finds the
    // birth and Bonn finds nothing. A note's text ends each line with CR LF, even the last. Quoted
    // text comes back without its quotes, and the dot inside does not split it into a path.
    struct {
        const char *path, *value;
    } cases[] = {
        {"LASTNAME", "Müller"},
        {"FIRSTNAMES", "Hans Karl"},
        {"SEX", "M"},
        {"MORENAMES.LASTNAME", "Miller"},
        {"MORENAMES[2].LASTNAME", ""},
        {"FATHER.FIRSTNAMES", "Otto"},
        {"MOTHER.LASTNAME", "Schmidt"},
        {"FATHER[2].LASTNAME", ""},
        {"PARTNERSHIPS.WIFE.FIRSTNAMES", "Anna"},
        {"MARRIAGES[1].PARTNER.LASTNAME", "Weber"},
        {"PARTNERSHIPS[2].WIFE.FIRSTNAMES", ""},
        {"PARENTS.HUSB.FIRSTNAMES", "Otto"},
        {"BIRT.PLAC", ""},
        {"BIRT.EXISTS", "TRUE"},
        {"DEAT.EXISTS", "FALSE"},
        {"OCCU[2].TYPE", "Miller"},
        {"EVENTS[2].TYPE", "Baker"},
        {"EVENTS[9].TYPE", ""},
        {"NOTES.TEXT", "A note\r\n"},
        {"SOURCES[1].INDEX", "1"},
        {"SOURCES[5].INDEX", ""},
        {"NUMBER_OF_CHILDREN", "1"},
        {"NUMBER_OF_PARTNERS", "1"},
        {"NUMBER_OF_KNOWN_PARTNERS", "1"},
        {"NUMBER_OF_UNKNOWN_PARTNERS", "0"},
        {"NUMBER_OF_PARENTS", "1"},
        {"CHILD_NO", "1"},
        {"LOCATIONUSE[BONN]", "1"},
        {"LOCATIONUSE[Bonn]", "0"},
        {"<NEWLINE>", "<NEWLINE>"},
        {"\"a.b\"", "a.b"},
        {"NOSUCHNAME", ""},
    };
    // The path is streamed into the message because all cases fail on the same source line.
    for (const auto &c : cases)
        EXPECT_EQ(hans->GetInfo(QString::fromUtf8(c.path)), QString::fromUtf8(c.value)) << c.path;
    // Otto is nobody's child here, so the number is empty text and not "0".
    EXPECT_EQ(father->GetInfo(QStringLiteral("CHILD_NO")), QString());
    EXPECT_EQ(father->GetInfo(QStringLiteral("FATHER.LASTNAME")), QString());
}

// Counts what a path leads to: 1 for a plain value such as LASTNAME, the length for a list, with
// or without [ALL], and 0 for anything absent. EVENTS gives 3, the birth and the two occupations.
TEST_F(PersonInfoTest, Counts)
{
    struct {
        const char *path;
        int count;
    } cases[] = {
        {"LASTNAME", 1},  {"MORENAMES", 1}, {"MORENAMES[ALL]", 1}, {"PARTNERSHIPS", 1},
        {"PARENTS", 1},   {"NOTES", 1},     {"SOURCES[ALL]", 1},   {"SOURCES[5].PAGE", 0},
        {"EVENTS", 3},    {"OCCU", 2},      {"OCCU[ALL]", 2},      {"DEAT", 0},
        {"NAMENOTES", 0}, {"PICTURES", 0},  {"NOSUCHNAME", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hans->GetInfoCount(QString::fromUtf8(c.path)), c.count) << c.path;
    // Paul has one name, and that one is not counted among the further names.
    EXPECT_EQ(child->GetInfoCount(QStringLiteral("MORENAMES")), 0);
}

// Pins the age at the edge of a birthday: born on 15 March 1950, Hans is 49 on 14 March 2000 and
// 50 one day later. The age is worked out at each call, since the same person answers differently
// once the clock is replaced.
TEST_F(PersonInfoTest, CurrentAgeReadsTheReplaceableClock)
{
    zolt::Clock::setSource([] { return QDateTime(QDate(2000, 3, 14), QTime(12, 0)); });
    EXPECT_EQ(hans->GetInfo(QStringLiteral("CURRENTAGE.YEARS")), QStringLiteral("49"));
    zolt::Clock::setSource([] { return QDateTime(QDate(2000, 3, 15), QTime(12, 0)); });
    EXPECT_EQ(hans->GetInfo(QStringLiteral("CURRENTAGE.YEARS")), QStringLiteral("50"));
    // Anna has no birth event, so there is no age to give and the text is empty.
    EXPECT_EQ(wife->GetInfo(QStringLiteral("CURRENTAGE.YEARS")), QString());
}

// Writes through a path, reads the value back and checks that both the person and the tree know of
// the change. The cases run one after another on the same hans, so each one builds on the state
// the earlier ones left.
TEST_F(PersonInfoTest, SetInfoRoundTripsAndMarksTheTree)
{
    // NOTES[ADD] makes a new note, which is number 2 because SetUp gave one. Writing DEAT.DATE
    // makes the missing death event, so DEAT.EXISTS turns from FALSE to TRUE.
    struct {
        const char *path, *value, *readback, *expected;
    } cases[] = {
        {"LASTNAME", "Meyer", "LASTNAME", "Meyer"},
        {"FIRSTNAMES", "Hans", "FIRSTNAMES", "Hans"},
        {"SEX", "F", "SEX", "F"},
        {"NOTES[ADD].TEXT", "Second", "NOTES[2].TEXT", "Second\r\n"},
        {"DEAT.DATE", "1 JAN 2001", "DEAT.EXISTS", "TRUE"},
    };
    for (const auto &c : cases) {
        // Both marks are cleared in each round. Otherwise the marks from SetUp or from the case
        // before would let the two checks below pass without any effect of this write.
        ClearTreeModified();
        hans->SetModification(0);
        hans->SetInfo(QString::fromUtf8(c.path), QString::fromUtf8(c.value));
        EXPECT_EQ(hans->GetInfo(QString::fromUtf8(c.readback)), QString::fromUtf8(c.expected))
            << c.path;
        EXPECT_TRUE(tree->Touched()) << c.path;
        EXPECT_NE(hans->Modification(), 0) << c.path;
    }
    ClearTreeModified();
    // A write to an unknown name must change nothing, and so must not leave the tree marked as
    // modified.
    hans->SetInfo(QStringLiteral("NOSUCHNAME"), QStringLiteral("x"));
    EXPECT_FALSE(tree->Touched());
}

// NAMES counts from 0, so NAMES[0] is the main name and NAMES[1] the added Miller. Each write
// changes one part of one name, which is why the other part and the other name are checked too.
TEST_F(PersonInfoTest, SetInfoOnNamesWritesTheNamedPartOfTheIndexedName)
{
    hans->SetInfo(QStringLiteral("NAMES[1].FIRSTNAMES"), QStringLiteral("Johann"));
    EXPECT_EQ(hans->NameGet(1)->Firstname(), QStringLiteral("Johann"));
    EXPECT_EQ(hans->NameGet(1)->Lastname(), QStringLiteral("Miller"));
    hans->SetInfo(QStringLiteral("NAMES[0].LASTNAME"), QStringLiteral("Mueller"));
    EXPECT_EQ(hans->GetLastName(), QStringLiteral("Mueller"));
    EXPECT_EQ(hans->NameGet(1)->Lastname(), QStringLiteral("Miller"));
    // A name that does not exist is not made, nor is another one overwritten.
    hans->SetInfo(QStringLiteral("NAMES[7].LASTNAME"), QStringLiteral("X"));
    EXPECT_EQ(hans->NameCount(), 2);
    EXPECT_EQ(hans->NameGet(1)->Lastname(), QStringLiteral("Miller"));

    // PREFERRED makes a new main name instead of overwriting the old one: GetLastName changes and
    // the further names grow from 1 to 2.
    hans->SetInfo(QStringLiteral("NAMES[PREFERRED].LASTNAME"), QStringLiteral("Meier"));
    EXPECT_EQ(hans->GetLastName(), QStringLiteral("Meier"));
    EXPECT_EQ(hans->GetInfoCount(QStringLiteral("MORENAMES")), 2);
    // ADD makes a name as well, but behind the main one, so GetLastName stays at Meier while the
    // further names grow to 3.
    hans->SetInfo(QStringLiteral("NAMES[ADD].LASTNAME"), QStringLiteral("Maier"));
    EXPECT_EQ(hans->GetLastName(), QStringLiteral("Meier"));
    EXPECT_EQ(hans->GetInfoCount(QStringLiteral("MORENAMES")), 3);
}

// Compares a schema built with parents and lists to one built with an empty option set and all
// flags off. Find answers nullptr for a name that is not on offer, which is how both versions are
// told apart.
TEST_F(PersonInfoTest, Schema)
{
    const TEventCodeSet none;
    // The caller owns the returned schema, hence the unique_ptr.
    std::unique_ptr<TParserObjects> v(
        TIndividual::getProperties({ofParents}, none, none, none, none, true, true, false));
    ASSERT_NE(v->Find(QStringLiteral("NAMEMATCH")), nullptr);
    EXPECT_TRUE(v->Find(QStringLiteral("NAMEMATCH"))->isfunction);
    EXPECT_EQ(v->Find(QStringLiteral("SEX"))->lngid, 3201);
    // ofKekule is not in the set given above, so the name is left out.
    EXPECT_EQ(v->Find(QStringLiteral("KEKULE")), nullptr);
    ASSERT_NE(v->Find(QStringLiteral("FATHER")), nullptr);
    // The parents' schema drops ofParents, so the recursion ends there.
    EXPECT_EQ(v->Find(QStringLiteral("FATHER"))->Find(QStringLiteral("FATHER")), nullptr);
    EXPECT_EQ(v->Find(QStringLiteral("PARTNERSHIPS"))->propertytype, vtArray);
    // An event's id is the base 9100 plus its event code, so the ids move along if the codes are
    // renumbered.
    EXPECT_EQ(v->Find(QStringLiteral("BIRT"))->lngid, 9100 + evBIRT);

    // Even the smallest schema keeps plain values such as LASTNAME; the lists and the parents go.
    std::unique_ptr<TParserObjects> flat(
        TIndividual::getProperties({}, none, none, none, none, false, false, false));
    EXPECT_EQ(flat->Find(QStringLiteral("PARTNERSHIPS")), nullptr);
    EXPECT_EQ(flat->Find(QStringLiteral("EVENTS")), nullptr);
    EXPECT_EQ(flat->Find(QStringLiteral("FATHER")), nullptr);
    EXPECT_NE(flat->Find(QStringLiteral("LASTNAME")), nullptr);
}

// The index counts upwards from the father, while NUMBER runs the other way and gives the topmost
// man 1. With five men above Paul, entry 1 has number 5 and entry 5 has number 1. Index 0, an
// index past the top, [ALL] and no index at all give empty text.
TEST_F(PersonInfoTest, PaternalLineCountsFromTheFather)
{
    // Paul -> Hans -> Otto -> Wilhelm -> Karl -> Fritz: five men above Paul.
    TIndividual *above = father;
    // Each round puts a new man above the last one. The mother is left out, so the line has to
    // work through families with only a husband.
    for (const char *first : {"Wilhelm", "Karl", "Fritz"}) {
        TIndividual *next = named(first, "Müller", "M");
        addChild(addFamily(next, nullptr), above);
        above = next;
    }
    struct {
        const char *path, *value;
    } cases[] = {
        {"PATERNALLINE[1].NUMBER", "5"},
        {"PATERNALLINE[5].NUMBER", "1"},
        {"PATERNALLINE[1].FIRSTNAMES", "Hans Karl"},
        {"PATERNALLINE[3].FIRSTNAMES", "Wilhelm"},
        {"PATERNALLINE[5].FATHER.FIRSTNAMES", ""},
        {"PATERNALLINE[6].NUMBER", ""},
        {"PATERNALLINE[0].NUMBER", ""},
        {"PATERNALLINE.NUMBER", ""}, // only with an index
        {"PATERNALLINE[ALL].NUMBER", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(child->GetInfo(QString::fromUtf8(c.path)), QString::fromUtf8(c.value)) << c.path;
    EXPECT_EQ(child->GetInfoCount(QStringLiteral("PATERNALLINE")), 5);
    // After the loop this is Fritz, the topmost man, whose own line is empty.
    EXPECT_EQ(above->GetInfoCount(QStringLiteral("PATERNALLINE")), 0);
    EXPECT_EQ(above->GetInfo(QStringLiteral("PATERNALLINE[1].NUMBER")), QString());
}

// Counts how often a source or place is used by a person, the person's events, the marriage and
// its events. The argument must already be in upper case, because only the stored text is
// converted.
TEST_F(PersonInfoTest, SourceAndPlaceUseCompareUpperCasedTexts)
{
    // Makes a new citation for every link, so two calls with one source give two citations and not
    // one shared object.
    auto cite = [](TRecordWithMMandNotesAndSources *rec, TSource *source) {
        auto *c = new TSourceCit;
        c->SetSource(source);
        rec->AddSourceCit(c);
    };
    auto *kb = new TSource;
    kb->Abbr = QStringLiteral("Kb 12");
    auto *dup = new TSource; // same abbreviation: only the first counts
    dup->Abbr = QStringLiteral("KB 12");
    auto *dotted = new TSource;
    dotted->Abbr = QStringLiteral("K.B. St. Gallen");
    cite(hans, kb);
    cite(hans, kb);                      // the person counts once
    cite(hans->FindPrimary(evBIRT), kb); // each event once
    cite(hans->FindNth(evOCCU, 2), dup);
    // The marriage and its event count for both partners. Hans gets 4 from himself, his birth, the
    // family and the marriage event; Anna gets only the last two.
    TFamily *marriage = hans->GetMarriage(0);
    cite(marriage, kb);
    cite(addEvent(marriage, evMARR), kb);
    cite(hans, dotted);
    // The dot in the place name shows that an argument in brackets is taken whole and not split
    // like a path.
    addEvent(hans, evRESI)->place.name = QStringLiteral("St. Gallen");

    struct {
        const char *path, *value;
    } cases[] = {
        {"SOURCEUSE[KB 12]", "4"},
        {"SOURCEUSE[kb 12]", "0"},
        {"SOURCEUSE[NONE]", "0"},
        {"SOURCEUSE[K.B. ST. GALLEN]", "1"},
        {"LOCATIONUSE[ST. GALLEN]", "1"},
        {"LOCATIONUSE[ST]", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hans->GetInfo(QString::fromUtf8(c.path)), QString::fromUtf8(c.value)) << c.path;
    EXPECT_EQ(wife->GetInfo(QStringLiteral("SOURCEUSE[KB 12]")), QStringLiteral("2"));
}

// A person box as output generation makes it: answers INDI_NO with its running number.
class NumberedRep : public TRep
{
public:
    // Enters the box with its person and in the output's list. The order in which boxes are made
    // is therefore the order in which they are found.
    NumberedRep(TIndividual *indi, TRepList *list, QString nr, bool handBack = false)
        : TRep(nullptr, nullptr, list, nullptr), indi(indi), indi_nr(std::move(nr)),
          handBack(handBack)
    {
        indi->RepAdd(this);
        list->append(this);
    }
    // Takes the box off its person again, so that the person does not go on asking a destroyed
    // box.
    ~NumberedRep() override { indi->RepRemove(this); }
    // INDI_NO is the one name answered here; everything else goes on to the person together with
    // the list. With handBack set, INDI_NO goes to the person as well, which sets up the circular
    // question the test below needs.
    QString GetInfo(const QString &Info, TRepList *list) override
    {
        if (Info == u"INDI_NO" && !handBack) return indi_nr;
        return indi->GetInfo(Info, list);
    }
    int GetInfoCount(const QString &Info) override { return indi->GetInfoCount(Info); }
    void PerformMethod(TParserTree *p) override { indi->PerformMethod(p); }
    TIndividual *indi;
    QString indi_nr;
    bool handBack;
};

TEST_F(PersonInfoTest, IndiNoIsTheNumberOfTheFirstBoxInTheAskingOutput)
{
    // The lists are declared before the boxes, so they are destroyed after them and outlive every
    // box that was entered in them.
    TRepList list, other;
    // Made first and entered in the other list, so a search that ignored the list would answer 9
    // where 3 is expected.
    NumberedRep elsewhere(hans, &other, QStringLiteral("9"));
    NumberedRep first(hans, &list, QStringLiteral("3"));
    NumberedRep second(hans, &list, QStringLiteral("7"));
    NumberedRep wifes(wife, &list, QStringLiteral("4"), true);
    EXPECT_EQ(hans->GetInfo(QStringLiteral("INDI_NO"), &list), QStringLiteral("3"));
    EXPECT_EQ(hans->GetInfo(QStringLiteral("INDI_NO"), &other), QStringLiteral("9"));
    // Without a list there is no output to take the number from, although Hans has three boxes.
    EXPECT_EQ(hans->GetInfo(QStringLiteral("INDI_NO")), QString());
    // Through a path the list travels along.
    EXPECT_EQ(wife->GetInfo(QStringLiteral("PARTNERSHIPS.HUSB.INDI_NO"), &list),
              QStringLiteral("3"));
    EXPECT_EQ(child->GetInfo(QStringLiteral("INDI_NO"), &list), QString());
    // A box that hands the name back to its person ends the round with empty text.
    EXPECT_EQ(wife->GetInfo(QStringLiteral("INDI_NO"), &list), QString());
}

// XREF_ID goes into the person's temporary record for processing or export, never into the lasting
// data. The three parts cover a person with an export record, one without any record and one who
// is just being imported.
TEST_F(PersonInfoTest, XrefIdWritesTheExportRecordOnly)
{
    // Cleared once for the whole test: the last check relies on none of the writes in between
    // marking the tree.
    ClearTreeModified();
    // Processing and export keep the id in their record.
    hans->PrepareForExport();
    hans->SetInfo(QStringLiteral("XREF_ID"), QStringLiteral("I7"));
    EXPECT_EQ(hans->TempExport()->xref_id, QByteArray("I7"));
    // A value the writer cannot put between "@" signs is refused.
    for (const char *bad : {"", "I 7", "@I7@", "I\t7"}) {
        hans->SetInfo(QStringLiteral("XREF_ID"), QString::fromUtf8(bad));
        EXPECT_EQ(hans->TempExport()->xref_id, QByteArray("I7")) << bad;
    }
    hans->FinishExport();

    // Without a record the id gets one that a following export keeps.
    wife->SetInfo(QStringLiteral("XREF_ID"), QStringLiteral("I8"));
    // Stops the test here if no record was made, since the next line reads through the pointer.
    ASSERT_NE(wife->TempProcessing(), nullptr);
    EXPECT_EQ(wife->TempProcessing()->xref_id, QByteArray("I8"));
    wife->PrepareForExport();
    EXPECT_EQ(wife->TempExport()->xref_id, QByteArray("I8"));
    wife->FinishExport();
    // Finishing the export gives up the record, including the one that began with the write above.
    EXPECT_EQ(wife->tempptr, nullptr);

    // While the person is read, its import record is left alone.
    tree->INDIviduals.HashPrepare();
    child->PrepareForImport("@I9@");
    TIndividualTempImport *imported = child->TempImport();
    child->SetInfo(QStringLiteral("XREF_ID"), QStringLiteral("I9"));
    // The same pointer as before means the import record was neither replaced nor turned into an
    // export record.
    EXPECT_EQ(child->TempImport(), imported);
    EXPECT_EQ(child->TempExport(), nullptr);
    child->FinishImport();
    EXPECT_FALSE(tree->Touched());
}

// Looks up each name by its path and checks its value type and id. A dot descends into the schema
// of the item before it, as in MOTHER.LASTNAME.
TEST_F(PersonInfoTest, SchemaPathByPath)
{
    const TEventCodeSet none;
    std::unique_ptr<TParserObjects> v(TIndividual::getProperties(
        {ofKekule, ofSaragossa, ofIndiNo, ofGeneration, ofParents}, none, none, none, none, true,
        true, false));
    // In this table groups with members of their own, such as FATHER and BIRT, have the type
    // vtNull, while lists that take an index have vtArray. PICTURE and PICTURES are separate
    // entries with ids of their own.
    struct {
        const char *path;
        TValueType kind;
        int lngid;
    } cases[] = {
        {"NAMEMATCH", vtBoolean, 9500},
        {"EVENTMATCH", vtBoolean, 9530},
        {"SEX", vtString, 3201},
        {"KEKULE", vtNumeric, 8210},
        {"SARAGOSSA", vtString, 8230},
        {"HENRY_MODIFIED", vtString, 8234},
        {"INDI_NO", vtNumeric, 8219},
        {"GENERATION", vtNumeric, 8211},
        {"FULLNAME", vtString, 5015},
        {"FIRSTNAMESSHORT", vtString, 5014},
        {"SUFFIX", vtString, 5073},
        {"NAMESOURCES", vtArray, 5074},
        {"NAMENOTES", vtArray, 5076},
        {"MORENAMES", vtArray, 3203},
        {"PARTNERSHIPS", vtArray, 5020},
        {"PARENTS", vtArray, 9006},
        {"FATHER", vtNull, 5000},
        {"MOTHER.LASTNAME", vtString, 5011},
        {"EVENTS", vtArray, 9100},
        {"BIRT", vtNull, 9100 + evBIRT},
        {"SOURCES", vtArray, 5150},
        {"NOTES", vtArray, 5200},
        {"PICTURE", vtNull, 8221},
        {"PICTURES", vtArray, 8220},
    };
    for (const auto &c : cases) {
        const TParserObjects *item = v->Find(QString::fromUtf8(c.path));
        // Asserts instead of expecting, because the lines below read through the pointer.
        ASSERT_NE(item, nullptr) << c.path;
        EXPECT_EQ(item->propertytype, c.kind) << c.path;
        EXPECT_EQ(item->lngid, c.lngid) << c.path;
    }
    // EVENTMATCH takes one required and three optional texts.
    const TParserObjects *match = v->Find(QStringLiteral("EVENTMATCH"));
    EXPECT_EQ(match->RequiredParameters(), 1);
    EXPECT_EQ(match->Count(), 4);
    // The parents drop the numbering of the output but keep the ancestor number.
    EXPECT_NE(v->Find(QStringLiteral("FATHER.KEKULE")), nullptr);
    EXPECT_EQ(v->Find(QStringLiteral("FATHER.SARAGOSSA")), nullptr);
    EXPECT_EQ(v->Find(QStringLiteral("FATHER.GENERATION")), nullptr);
    // Partnerships and parents do not carry the person numbering.
    EXPECT_EQ(v->Find(QStringLiteral("PARTNERSHIPS.KEKULE")), nullptr);
}

} // namespace
