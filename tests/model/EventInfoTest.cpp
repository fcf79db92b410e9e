/*
 * Checks how an event answers and takes values by text paths such as NOTES[2].TEXT, and the schema
 * that lists the names on offer. The schema tests build their objects directly; the others start
 * from a small tree, mostly the fully equipped occupation of buildFixture. Reading goes through
 * GetInfo, GetInfoCount and GetInfoX, which adds the record the event is read from; writing goes
 * through SetInfo, which must also mark event and tree as changed. Witness events are checked
 * apart, since they pass much of this on to the event they attend.
 */
#include "TreeFixture.h"

#include "common/EnglishTexts.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"

#include <memory>

using zolt::test::TreeTest;

namespace
{

// Used for expected texts with umlauts, whose bytes in the literals have to be UTF-8.
QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

// The static makers only fill a new object. Linking it to an event is left to the caller, except
// in cite, which attaches the citation itself.
class EventInfoTest : public TreeTest
{
protected:
    static TIndividual *named(const char *first, const char *last, const char *sex)
    {
        auto *p = new TIndividual;
        p->SetFirstName(u8(first));
        p->SetLastName(u8(last));
        p->SetSexFast(QString::fromLatin1(sex));
        return p;
    }
    static TMultimedia *medium(const char *format, const char *file)
    {
        auto *m = new TMultimedia;
        m->format = QString::fromLatin1(format);
        m->filename = QString::fromLatin1(file);
        return m;
    }
    static TNote *note(const char *text)
    {
        auto *n = new TNote;
        n->Text << u8(text);
        return n;
    }
    static TSourceCit *cite(TEvent *ev, const char *page)
    {
        auto *c = new TSourceCit;
        c->page = u8(page);
        ev->AddSourceCit(c);
        return c;
    }

    // Hans Müller, born 15 MAR 1800, works as a baker in Köln between 12 MAR 1850 and
    // 1860, with every kind of attachment; Anna Schmidt stood godmother (a stretch for an
    // occupation, but it exercises the links), Karl Weber attended as neighbour.
    void buildFixture()
    {
        hans = named("Hans", "Müller", "M");
        // The full birth date matters: the calculated ages count from 15 MAR 1800 to the start of
        // the occupation.
        addEvent(hans, evBIRT, 1800, 3, 15);
        occu = addEvent(hans, evOCCU, 1850, 3, 12);
        // Only the year of the second date is set, so YEAR2 answers 1860 while MONTH2 and DAY2
        // stay blank.
        occu->FDate.relation = rel_between;
        occu->FDate.year2 = 1860;
        occu->isprimary = true;
        occu->eventtype = u8("Bäcker");
        occu->place.name = u8("Köln");
        occu->SetAgencyQuietly(u8("Zunft"));
        occu->SetAge(new TAge);
        occu->Age()->years = 50;
        occu->SetAddress(new TAddress);
        // Two lines, so that the address answer shows its line ends: each line is followed by one,
        // the last included.
        occu->address()->postal << u8("Hauptstraße 1") << u8("Köln");
        occu->address()->phones << u8("0221 1") << u8("0221 2");
        occu->address()->eMail << u8("a@b.de");
        occu->AddNote(note("first"));
        occu->AddNote(note("second"));
        cite(occu, "S. 4");
        cite(occu, "S. 9");
        // The sound comes first on purpose: picture numbers must skip it, which makes b.png, the
        // third medium, PICTURES[2].
        occu->AddMedium(medium("WAV", "ton.wav"));
        occu->AddMedium(medium("JPG", "a.jpg"));
        occu->AddMedium(medium("PNG", "b.png"));

        // The event gets no pointer to this record. The equal name Köln is the only link, and
        // through it LOCATION.POSTALCODE finds 50667.
        auto *koeln = new TLocation;
        koeln->name = u8("Köln");
        koeln->zipcode = u8("50667");
        koeln->AddNote(note("Domstadt"));

        anna = named("Anna", "Schmidt", "F");
        // addWitness returns the attendee's own event and also appends a record to the attendants
        // of occu, which is why at(0) below is Anna and at(1) Karl.
        annaWitness = addWitness(occu, hans, anna);
        occu->attendants()->at(0)->code = wiGodParent;
        karl = named("Karl", "Weber", "M");
        addWitness(occu, hans, karl);
        // A free text for the role, given instead of a code; ROLE answers with it.
        occu->attendants()->at(1)->witnesstype = u8("Nachbar");
    }

    // The text is what GetInfo must give and the count what GetInfoCount must give. The two are
    // independent: an empty text can go with a count above 0, as for NOTES[ALL].
    struct PathCase {
        const char *path;
        QString text;
        int count;
    };
    static void expectPaths(TEvent *ev, std::initializer_list<PathCase> cases)
    {
        for (const PathCase &c : cases) {
            // Names the path in a failure, as all rows share the two expectations below.
            SCOPED_TRACE(c.path);
            EXPECT_EQ(ev->GetInfo(u8(c.path)), c.text);
            EXPECT_EQ(ev->GetInfoCount(u8(c.path)), c.count);
        }
    }

    // Not used by name. It is a member so that it lives as long as the test, whose expected words,
    // such as Occupation and Godmother, are English.
    zolt::test::EnglishTexts english;
    TIndividual *hans = nullptr, *anna = nullptr, *karl = nullptr;
    TEvent *occu = nullptr, *annaWitness = nullptr;
};

// Lists the direct children only, in their order, so a comparison also fails when items merely
// change places.
QStringList namesOf(const TParserObjects *v)
{
    QStringList names;
    for (int i = 0; i < v->Count(); ++i)
        names << v->GetItem(i)->name;
    return names;
}

TEventCodeSet codes(std::initializer_list<TEventCode> list)
{
    TEventCodeSet set;
    for (TEventCode c : list)
        set.set(c);
    return set;
}

// The item list depends on the set of codes, not just on one code, and on the three switches. The
// names are compared as whole lists, so an extra item fails as well as a missing one.
TEST(EventSchema, ItemsFollowTheCodesAndOptions)
{
    struct Case {
        const char *what;
        TEventCodeSet eventcodes;
        bool indi, arrays, attendants;
        QStringList names;
    };
    // These three stand together in each case below. The empty name is the group of date parts,
    // and this LOCATION is a second one besides the LOCATION after DATE.
    const QStringList tail = {"", "ATTENDANTS", "LOCATION"};
    // What the rows pin down: TYPE comes with single codes that have a type, while the mixed set
    // offers NAME instead. Birth alone has no age items, but birth with marriage has all four. The
    // arrays switch adds SOURCES, NOTES and PICTURES, and for a residence the contact lists too.
    // PICTURE is there either way.
    const Case cases[] = {
        {"occupation", codes({evOCCU}), false, true, true,
         QStringList{"TYPE", "DATE", "LOCATION", "CAUSE", "AGENCY", "ADDRESS", "PRIMARY", "AGE",
                     "CALCAGE"} +
             tail + QStringList{"SOURCES", "NOTES", "PICTURE", "PICTURES"}},
        {"birth with person, no arrays", codes({evBIRT}), true, false, false,
         QStringList{"DATE", "LOCATION", "CAUSE", "AGENCY", "ADDRESS", "PRIMARY", "INDI"} + tail +
             QStringList{"PICTURE"}},
        {"residence: contact lists, no ages", codes({evRESI}), false, true, false,
         QStringList{"TYPE", "DATE", "LOCATION", "CAUSE", "AGENCY", "ADDRESS", "PRIMARY", "PHONE",
                     "FAX", "EMAIL", "WWW"} +
             tail + QStringList{"SOURCES", "NOTES", "PICTURE", "PICTURES"}},
        {"residence without arrays", codes({evRESI}), false, false, false,
         QStringList{"TYPE", "DATE", "LOCATION", "CAUSE", "AGENCY", "ADDRESS", "PRIMARY"} + tail +
             QStringList{"PICTURE"}},
        {"LDS sealing: no cause", codes({evSLGS}), false, false, false,
         QStringList{"DATE", "LOCATION", "AGENCY", "ADDRESS", "PRIMARY"} + tail +
             QStringList{"PICTURE"}},
        {"marriage: couple ages", codes({evMARR}), false, false, false,
         QStringList{"TYPE", "DATE", "LOCATION", "CAUSE", "AGENCY", "ADDRESS", "PRIMARY",
                     "HUSB_AGE", "WIFE_AGE"} +
             tail + QStringList{"PICTURE"}},
        {"birth and marriage: a name, all ages", codes({evBIRT, evMARR}), false, false, false,
         QStringList{"NAME", "DATE", "LOCATION", "CAUSE", "AGENCY", "ADDRESS", "PRIMARY", "AGE",
                     "CALCAGE", "HUSB_AGE", "WIFE_AGE"} +
             tail + QStringList{"PICTURE"}},
        {"user event: every age", codes({evEVEN}), false, false, false,
         QStringList{"TYPE", "DATE", "LOCATION", "CAUSE", "AGENCY", "ADDRESS", "PRIMARY", "AGE",
                     "CALCAGE", "HUSB_AGE", "WIFE_AGE"} +
             tail + QStringList{"PICTURE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The caller owns the returned schema and frees it here. Pointers from GetItem and Find
        // lead into it and must not be used after that.
        std::unique_ptr<TParserObjects> v(
            TEvent::getProperties(c.eventcodes, c.indi, {}, {}, c.arrays, c.attendants));
        EXPECT_EQ(namesOf(v.get()), c.names);
    }
}

TEST(EventSchema, KindsTextsAndSubSchemas)
{
    std::unique_ptr<TParserObjects> v(
        TEvent::getProperties(codes({evOCCU}), true, codes({evBIRT}), {}, true, false));
    const TParserObjects *type = v->GetItem(0);
    // For a single code the text number of TYPE is built from the code itself, 9100 plus its
    // value.
    EXPECT_EQ(type->lngid, 9100 + evOCCU);
    EXPECT_EQ(type->propertytype, vtString);
    EXPECT_EQ(v->Find(QStringLiteral("PRIMARY"))->propertytype, vtBoolean);
    EXPECT_EQ(v->Find(QStringLiteral("PRIMARY"))->lngid, 1923);
    EXPECT_EQ(v->Find(QStringLiteral("INDI"))->lngid, 5010);

    const TParserObjects *age = v->Find(QStringLiteral("CALCAGE"));
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->lngid, 8166);
    EXPECT_EQ(namesOf(age), QStringList({"YEARS", "MONTHS", "DAYS"}));
    // The third child, DAYS, following the order checked in the line above.
    EXPECT_EQ(age->GetItem(2)->lngid, 5925);
    EXPECT_EQ(age->GetItem(2)->propertytype, vtNumeric);

    // The nameless group of date parts sits after the ages.
    const TParserObjects *group = v->GetItem(10);
    // Index 10 follows from the options: TYPE to PRIMARY take 0 to 6, the person and the two ages
    // 7 to 9. A new item before the group shifts this index and the two after it.
    EXPECT_EQ(group->name, QString());
    EXPECT_EQ(group->lngid, 5410);
    EXPECT_EQ(namesOf(group), QStringList({"YEAR", "MONTH", "DAY", "DATERELATION", "YEAR2",
                                           "MONTH2", "DAY2", "SERIALDATE"}));
    EXPECT_EQ(group->GetItem(3)->propertytype, vtString);
    EXPECT_EQ(group->GetItem(7)->lngid, 5941);

    // Without whole attendee persons the schema offers their two name fields.
    const TParserObjects *attendants = v->GetItem(11);
    EXPECT_EQ(attendants->propertytype, vtArray);
    EXPECT_EQ(attendants->lngid, 5500);
    // The dot is part of the name here: PERSON.LASTNAME is one flat item, not a child of an item
    // PERSON.
    EXPECT_EQ(namesOf(attendants), QStringList({"ROLE", "PERSON.LASTNAME", "PERSON.FIRSTNAMES"}));
    std::unique_ptr<TParserObjects> withPersons(
        TEvent::getProperties(codes({evOCCU}), false, {}, {}, false, true));
    const TParserObjects *attendee = withPersons->Find(QStringLiteral("ATTENDANTS"));
    EXPECT_EQ(namesOf(attendee), QStringList({"ROLE", "PERSON"}));
    EXPECT_EQ(attendee->GetItem(1)->lngid, 5501);

    // The place object carries the place schema, the citations theirs.
    const TParserObjects *place = v->GetItem(12);
    // Taken by index because the name occurs twice: item 2 is the other LOCATION, next to the
    // date.
    EXPECT_EQ(place->name, u"LOCATION");
    EXPECT_NE(place->Find(QStringLiteral("POSTALCODE")), nullptr);
    EXPECT_EQ(v->Find(QStringLiteral("SOURCES"))->Find(QStringLiteral("PAGE"))->lngid, 5176);
    EXPECT_EQ(v->Find(QStringLiteral("PICTURES"))->lngid, 8220);
}

TEST_F(EventInfoTest, PathsOfAnEventWithEverything)
{
    buildFixture();
    // Computed from the first date of the range, 12 MAR 1850, as SERIALDATE has one number and
    // takes no account of 1860.
    const QString serial = QString::number(qint64(zolt::dateToSerial(QDate(1850, 3, 12))));
    // With an empty text the DATE row would pass although nothing was answered, so the test stops
    // here in that case.
    ASSERT_FALSE(occu->FDate.Str().isEmpty());
    // Rules behind the rows: numbers in brackets start at 1. Without a number the text is that of
    // the first entry and, for notes, the count that of all of them. NOTES[2].TEXT counts 1 and
    // NOTES[3].TEXT 0, but PHONE[3] still counts both phones. Day and month are padded to two
    // places. Names are case-sensitive, so date finds nothing.
    expectPaths(occu, {
                          {"EXISTS", u8("TRUE"), 0},
                          {"DATE", occu->FDate.Str(), 1},
                          {"YEAR", u8("1850"), 1},
                          {"MONTH", u8(" 3"), 1},
                          {"DAY", u8("12"), 1},
                          {"YEAR2", u8("1860"), 0},
                          {"MONTH2", u8("  "), 0},
                          {"DAY2", u8("  "), 0},
                          {"DATERELATION", u8("BETWEEN_AND"), 0},
                          {"SERIALDATE", serial, 0},
                          {"NAME", u8("Occupation Bäcker"), 1},
                          {"TYPE", u8("Bäcker"), 0},
                          {"AGENCY", u8("Zunft"), 1},
                          {"CAUSE", QString(), 1},
                          {"PRIMARY", u8("1"), 0},
                          // Place name, and the place record of that name.
                          {"LOCATION", u8("Köln"), 1},
                          {"LOCATION.POSTALCODE", u8("50667"), 1},
                          {"LOCATION.NOTES[ALL].TEXT", u8("Domstadt\r\n"), 1},
                          {"LOCATION.NOTES[1].TEXT", u8("Domstadt\r\n"), 1},
                          // Ages.
                          {"AGE.YEARS", u8("50"), 0},
                          {"AGE.MONTHS", u8("0"), 0},
                          {"HUSB_AGE.YEARS", QString(), 0},
                          {"CALCAGE.YEARS", QString(), 0}, // no person context
                          // Address.
                          {"ADDRESS", u8("Hauptstraße 1\r\nKöln\r\n"), 1},
                          {"PHONE", u8("0221 1"), 2},
                          {"PHONE[2]", u8("0221 2"), 2},
                          {"PHONE[3]", QString(), 2},
                          {"EMAIL[ALL]", u8("a@b.de"), 1},
                          {"FAX", QString(), 0},
                          {"WWW[1]", QString(), 0},
                          // Notes.
                          {"NOTES[2].TEXT", u8("second\r\n"), 1},
                          {"NOTES.TEXT", u8("first\r\n"), 2},
                          {"NOTES[ALL]", QString(), 2},
                          {"NOTES[3].TEXT", QString(), 0},
                          {"NOTES[2].<NEWLINE>", u8("<NEWLINE>"), 1},
                          {"NOTES[3].<NEWLINE>", QString(), 0},
                          // Pictures only; the sound file does not count.
                          {"PICTURES[2].FILENAME", u8("b.png"), 1},
                          {"PICTURES[ALL].FILENAME", u8("a.jpg"), 2},
                          {"PICTURES[3].FILENAME", QString(), 0},
                          {"PICTURE.PICTURE", u8("@a.jpg@"), 0},
                          // Attendees.
                          {"ATTENDANTS[1].ROLE", u8("Godmother"), 1},
                          {"ATTENDANTS[2].ROLE", u8("Nachbar"), 1},
                          {"ATTENDANTS[2].PERSON.LASTNAME", u8("Weber"), 1},
                          {"ATTENDANTS.PERSON.FIRSTNAMES", u8("Anna"), 2},
                          {"ATTENDANTS[ALL]", QString(), 2},
                          {"ATTENDANTS[3].ROLE", QString(), 0},
                          {"NUMBER_OF_ATTENDANTS", u8("2"), 0},
                          // Special heads and unknown names.
                          {"<NEWLINE>", u8("<NEWLINE>"), 1},
                          {"\"a.b\"", u8("a.b"), 1},
                          {"UNKNOWN", QString(), 0},
                          {"date", QString(), 0},
                          {"UNKNOWN[2].TEXT", QString(), 0},
                          {"", QString(), 0},
                      });
}

// Citations differ from notes in one point: SOURCES.PAGE without a number counts 1, the first
// citation, where NOTES.TEXT counts them all.
TEST_F(EventInfoTest, CitationsByIndexAndTheirCounts)
{
    buildFixture();
    // ABBR belongs to the source rather than the citation, and is set on the first citation only.
    occu->SourceCit(0)->SetInfo(QStringLiteral("ABBR"), QStringLiteral("KB"));
    // With [ALL] the text still comes from the first citation, but the count covers both.
    // SOURCES[0] gives nothing, because numbering starts at 1.
    expectPaths(occu, {
                          {"SOURCES[2].PAGE", u8("S. 9"), 1},
                          {"SOURCES.PAGE", u8("S. 4"), 1}, // no index: the first
                          {"SOURCES[1].ABBR", u8("KB"), 1},
                          {"SOURCES[2].INDEX", u8("2"), 1},
                          {"SOURCES[3].INDEX", QString(), 0},
                          {"SOURCES[5].PAGE", QString(), 0},
                          {"SOURCES[ALL]", QString(), 2},
                          {"SOURCES[ALL].PAGE", u8("S. 4"), 2},
                          {"SOURCES", QString(), 2},
                          {"SOURCES[1].NOTES[ALL].TEXT", QString(), 0},
                          {"SOURCES[0].PAGE", QString(), 0},
                      });
    // The third citation must show at once, although SOURCES[3].INDEX was asked before and found
    // empty.
    cite(occu, "S. 11");
    EXPECT_EQ(occu->GetInfo(QStringLiteral("SOURCES[3].INDEX")), u"3");
    EXPECT_EQ(occu->GetInfoCount(QStringLiteral("SOURCES[ALL].PAGE")), 3);
}

TEST_F(EventInfoTest, NameAndTypeByCode)
{
    auto *p = named("Hans", "Müller", "M");
    struct Case {
        TEventCode code;
        const char *type;
        const char *name;
        const char *typeAnswer;
    };
    // Three ways to a name: a user event shows its type alone, occupation, residence and marriage
    // put their title and a blank before it, and birth and christening ignore a stored type. For
    // the last group TYPE stays empty too.
    const Case cases[] = {
        {evEVEN, "Hofübergabe", "Hofübergabe", "Hofübergabe"},
        {evOCCU, "", "Occupation ", ""}, // the blank stays
        {evRESI, "Bonn", "Residence Bonn", "Bonn"},
        {evMARR, "civil", "Wedding civil", "civil"},
        {evBIRT, "ignored", "Birth", ""},
        {evCHR, "", "Christening", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(EventTags[c.code]);
        TEvent *ev = addEvent(p, c.code);
        ev->eventtype = u8(c.type);
        EXPECT_EQ(ev->GetInfo(QStringLiteral("NAME")), u8(c.name));
        EXPECT_EQ(ev->GetInfo(QStringLiteral("TYPE")), u8(c.typeAnswer));
    }
    // Undated, and a year of three digits.
    TEvent *ev = addEvent(p, evDEAT);
    // Parts of a missing date keep their width, two blanks for the month and four for the year,
    // while DATE as a whole is empty.
    EXPECT_EQ(ev->GetInfo(QStringLiteral("MONTH")), u"  ");
    EXPECT_EQ(ev->GetInfo(QStringLiteral("YEAR")), u"    ");
    EXPECT_EQ(ev->GetInfo(QStringLiteral("DATE")), QString());
    EXPECT_EQ(ev->GetInfo(QStringLiteral("PRIMARY")), QString());
    ev->FDate.year = 800;
    EXPECT_EQ(ev->GetInfo(QStringLiteral("YEAR")), u" 800");
    // A place name without a place record.
    ev->place.name = QStringLiteral("Nirgendwo");
    // Paths below LOCATION read the place record, and no record has this name, so even NAME is
    // empty although the event knows its place.
    EXPECT_EQ(ev->GetInfo(QStringLiteral("LOCATION.NAME")), QString());
    EXPECT_EQ(ev->GetInfoCount(QStringLiteral("LOCATION.NOTES[ALL]")), 0);
}

TEST_F(EventInfoTest, WitnessEventReadsTheAttendedEvent)
{
    buildFixture();
    // These own values are traps: none of them may show in the answers below, where AGENCY, CAUSE
    // and AGE.YEARS are empty.
    annaWitness->SetAgencyQuietly(QStringLiteral("own agency"));
    annaWitness->SetCauseQuietly(QStringLiteral("own cause"));
    annaWitness->SetAge(new TAge);
    annaWitness->Age()->years = 30;
    // Date and place come from the occupation. The name is put together from Anna's role and the
    // person whose event it is.
    expectPaths(annaWitness, {
                                 {"DATE", occu->FDate.Str(), 1},
                                 {"YEAR", u8("1850"), 1},
                                 {"YEAR2", u8("1860"), 0},
                                 {"DATERELATION", u8("BETWEEN_AND"), 0},
                                 {"LOCATION", u8("Köln"), 1},
                                 {"LOCATION.POSTALCODE", u8("50667"), 1},
                                 {"NAME", u8("Godmother Witness of Hans Müller"), 1},
                                 {"TYPE", QString(), 0},
                                 {"AGENCY", QString(), 1},
                                 {"CAUSE", QString(), 1},
                                 {"AGE.YEARS", QString(), 0},
                                 {"EXISTS", u8("TRUE"), 0},
                             });
    // The attendee's age at the attended event.
    EXPECT_EQ(annaWitness->GetInfoX(QStringLiteral("CALCAGE.YEARS"), nullptr, anna), QString());
    // The call before this line gave nothing as Anna had no birth. From 1 JAN 1820 to 12 MAR 1850
    // she is 30, and that is counted, not read from the age of 30 stored above.
    addEvent(anna, evBIRT, 1820, 1, 1);
    EXPECT_EQ(annaWitness->GetInfoX(QStringLiteral("CALCAGE.YEARS"), nullptr, anna), u"30");
}

TEST_F(EventInfoTest, AttendeeAnswersRoleAndPerson)
{
    buildFixture();
    TWitnessRecord *godmother = occu->attendants()->at(0);
    TWitnessRecord *neighbour = occu->attendants()->at(1);
    struct Case {
        TWitnessRecord *w;
        TWitnessCode code;
        TLanguages lang;
        const char *role;
    };
    // The role depends on the code, the person's sex and the language: wiGodParent is Godmother
    // for Anna and Godfather for Karl. wiOther shows the free text, and wiNone shows nothing
    // although Karl's free text is still there.
    const Case cases[] = {
        {godmother, wiGodParent, lngENGLISH, "Godmother"},
        {godmother, wiGodParent, lngGERMAN, "Patin"},
        {neighbour, wiGodParent, lngENGLISH, "Godfather"},
        {neighbour, wiGodParent, lngGERMAN, "Pate"},
        {neighbour, wiMarriageWitness, lngENGLISH, "Marriage Witness"},
        {neighbour, wiMarriageWitness, lngGERMAN, "Trauzeuge"},
        {neighbour, wiOther, lngENGLISH, "Nachbar"},
        {neighbour, wiNone, lngENGLISH, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // A global setting, so it has to be put back after the loop; the expectations inside do
        // not leave the test early.
        CurrentLanguage = c.lang;
        c.w->code = c.code;
        EXPECT_EQ(c.w->GetInfo(QStringLiteral("ROLE")), u8(c.role));
    }
    CurrentLanguage = lngENGLISH;

    EXPECT_EQ(godmother->GetInfo(QStringLiteral("PERSON.LASTNAME")), u"Schmidt");
    EXPECT_EQ(godmother->GetInfo(QStringLiteral("<NEWLINE>")), u"<NEWLINE>");
    // A quoted head is a literal here, even one that looks like an expression.
    EXPECT_EQ(godmother->GetInfo(QStringLiteral("\"=ROLE\"")), u"=ROLE");
    // The head must match as a whole: PERSONS is not taken for PERSON.
    EXPECT_EQ(godmother->GetInfo(QStringLiteral("PERSONS.LASTNAME")), QString());
    // An attendee counts as 1 whatever the path, even for an unknown name.
    for (const char *path : {"ROLE", "UNKNOWN", "PERSON.NOTES[ALL]"})
        EXPECT_EQ(godmother->GetInfoCount(u8(path)), 1) << path;

    // The attendee's first names as stored, call-name marks included.
    anna->SetFirstName(QStringLiteral("Anna _Maria_"));
    EXPECT_EQ(occu->GetInfo(QStringLiteral("ATTENDANTS[1].PERSON.FIRSTNAMES")), u"Anna _Maria_");
}

// An expression engine that reads the whole expression as one name, enough to see
// which context the names of an expression are read in.
class NameOnlyEngine : public TInfoExpressionEngine
{
public:
    // Hands the whole expression to the resolver it was given, so the answer shows which event and
    // which person that resolver is bound to.
    QString Evaluate(const QString &expression, const TInfoResolver &info,
                     const TInfoPerformer &) override
    {
        return info(expression);
    }
    // The remaining functions only complete the interface. Evaluate above uses none of them, so
    // they return empty or zero values.
    QString FunctionName(const TParserTree *) const override { return {}; }
    bool CheckNumericParameters(TParserTree *, int) override { return false; }
    bool CheckStringParameters(TParserTree *, int) override { return false; }
    long double NumericParameter(const TParserTree *, int) const override { return 0; }
    QString StringParameter(const TParserTree *, int) const override { return {}; }
    void SetStringValue(TParserTree *, const QString &) override {}
    void SetNumericValue(TParserTree *, long double) override {}
    void SetBooleanValue(TParserTree *, bool) override {}
};

TEST_F(EventInfoTest, CalculatedAgeNeedsAPersonWithBirthOrChristening)
{
    buildFixture();
    // Worked out: 49 years lead to 15 MAR 1849, 11 months more to 15 FEB 1850, and from there it
    // is 25 days to 12 MAR 1850, as that February has 28. CALCAGE without a part, or with an
    // unknown one, gives nothing.
    struct Case {
        const char *path;
        const char *text;
    };
    // 15 MAR 1800 to 12 MAR 1850.
    for (const Case &c :
         {Case{"CALCAGE.YEARS", "49"}, Case{"CALCAGE.MONTHS", "11"}, Case{"CALCAGE.DAYS", "25"},
          Case{"CALCAGE.WEEKS", ""}, Case{"CALCAGE", ""}})
        EXPECT_EQ(occu->GetInfoX(u8(c.path), nullptr, hans), u8(c.text)) << c.path;

    NameOnlyEngine engine;
    // The engine is a global pointer and the one set here lives on the stack, so the old one must
    // be back before this test ends. An expectation that left the test in between would leave the
    // pointer dangling.
    TInfoExpressionEngine *saved = InfoExpressionEngine();
    SetInfoExpressionEngine(&engine);
    EXPECT_EQ(occu->GetInfoX(QStringLiteral("\"=CALCAGE.YEARS\""), nullptr, hans), u"49");
    // GetInfo passes no person, so the same expression has no age to give, whereas AGENCY below
    // needs only the event.
    EXPECT_EQ(occu->GetInfo(QStringLiteral("\"=CALCAGE.YEARS\"")), QString());
    EXPECT_EQ(occu->GetInfo(QStringLiteral("\"=AGENCY\"")), u"Zunft");
    SetInfoExpressionEngine(saved);

    // Read from a family, the context gives no age.
    TFamily *fam = addFamily(hans, anna);
    EXPECT_EQ(occu->GetInfoX(QStringLiteral("CALCAGE.YEARS"), nullptr, fam), QString());

    // Without a birth the christening counts; an incomplete date gives nothing.
    TEvent *birth = hans->FindPrimary(evBIRT);
    // Taking the event out does not delete it, so it is freed separately, and only once the person
    // no longer holds it.
    hans->RemoveEvent(birth);
    delete birth;
    EXPECT_EQ(occu->GetInfoX(QStringLiteral("CALCAGE.YEARS"), nullptr, hans), QString());
    // From 1 APR 1800 to 12 MAR 1850 the fiftieth year is not complete either, hence 49 again.
    TEvent *chr = addEvent(hans, evCHR, 1800, 4, 1);
    EXPECT_EQ(occu->GetInfoX(QStringLiteral("CALCAGE.YEARS"), nullptr, hans), u"49");
    // Day 0 makes the christening incomplete. Month and year alone must not lead to an estimated
    // age.
    chr->FDate.day = 0;
    EXPECT_EQ(occu->GetInfoX(QStringLiteral("CALCAGE.YEARS"), nullptr, hans), QString());
}

TEST_F(EventInfoTest, SetInfoRoundTripsAndMarksRecordAndTree)
{
    // The same moment as the fixed clock below, as a serial number, so that the change stamp can
    // be compared exactly.
    const double stamp = zolt::dateTimeToSerial(QDateTime(QDate(2021, 5, 6), QTime(7, 8)));
    zolt::Clock::setSource([] { return QDateTime(QDate(2021, 5, 6), QTime(7, 8)); });
    auto *p = named("Hans", "Müller", "M");
    TEvent *ev = addEvent(p, evOCCU);

    // What writing the same value a second time does.
    enum Repeat { NoChange, Changes, NotChecked };
    // The value is written to path and read back from readPath, which differ where a name can only
    // be written in one form: NOTES[ADD] adds a note that is then read as NOTES[1].
    struct Case {
        const char *path, *value, *readPath;
        QString expected;
        Repeat repeat;
    };
    // The rows share one event and build on each other, so their order counts. DATE comes before
    // its parts, and the [ADD] rows come before those that change entry 1. NAME writes the type,
    // which is why it is read back through TYPE.
    const Case cases[] = {
        {"DATE", "1850", "YEAR", u8("1850"), NoChange},
        {"DAY", "7", "DAY", u8(" 7"), NoChange},
        {"MONTH", "3", "MONTH", u8(" 3"), NoChange},
        {"YEAR", " 800 ", "YEAR", u8(" 800"), NoChange},
        {"YEAR", "abc", "YEAR", u8("    "), NoChange}, // no number: 0
        {"AGE.YEARS", "42", "AGE.YEARS", u8("42"), NoChange},
        {"AGE.DAYS", "5", "AGE.DAYS", u8("5"), NoChange},
        {"LOCATION", "Bonn", "LOCATION", u8("Bonn"), NoChange},
        {"NAME", "Müller", "TYPE", u8("Müller"), NoChange},
        {"AGENCY", "Amt", "AGENCY", u8("Amt"), NoChange},
        {"CAUSE", "Fieber", "CAUSE", u8("Fieber"), NoChange},
        {"NOTES[ADD].TEXT", "Notiz", "NOTES[1].TEXT", u8("Notiz\r\n"), Changes},
        {"NOTES[1].TEXT", "anders", "NOTES[1].TEXT", u8("anders\r\n"), NotChecked},
        {"SOURCES[ADD].PAGE", "S. 1", "SOURCES[1].PAGE", u8("S. 1"), Changes},
        {"SOURCES[1].ABBR", "KB", "SOURCES[1].ABBR", u8("KB"), NotChecked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Both marks are cleared so that what is found afterwards comes from this row alone.
        ClearTreeModified();
        ev->SetModification(0);
        ev->SetInfo(u8(c.path), u8(c.value));
        EXPECT_EQ(ev->GetInfo(u8(c.readPath)), c.expected);
        EXPECT_TRUE(tree->Touched());
        EXPECT_EQ(ev->Modification(), stamp);

        // Writing an equal value must leave the tree unmarked, except for [ADD], which makes a new
        // entry each time.
        ClearTreeModified();
        ev->SetInfo(u8(c.path), u8(c.value));
        if (c.repeat != NotChecked) {
            EXPECT_EQ(tree->Touched(), c.repeat == Changes);
        }
    }
    // Two notes and two citations were made, the source in the tree's list.
    EXPECT_EQ(ev->NotesCount(), 2);
    // Each [ADD] row was written twice, hence two of each.
    EXPECT_EQ(ev->SourceCitsCount(), 2);
    EXPECT_EQ(tree->Notes.Count(), 2);
    ASSERT_NE(ev->SourceCit(0)->source(), nullptr);
    // Only one source for two citations: it was made by writing SOURCES[1].ABBR, and the second
    // citation has had no such write.
    EXPECT_EQ(tree->SOURces.Count(), 1);
    // A missing n-th note is made.
    ev->SetInfo(QStringLiteral("NOTES[7].TEXT"), QStringLiteral("neu"));
    // Number 7 does not leave a gap: with two notes present the new one becomes the third.
    EXPECT_EQ(ev->GetInfo(QStringLiteral("NOTES[3].TEXT")), u"neu\r\n");
}

TEST_F(EventInfoTest, SetInfoRefusesWhatDoesNotFit)
{
    auto *p = named("Hans", "Müller", "M");
    TEvent *ev = addEvent(p, evBIRT, 1850, 3, 12);
    struct Case {
        const char *path, *value;
    };
    // Each value is just outside its range or has no place in a birth: 32 and 13 pass the last day
    // and Gregorian month, 65536 the largest quint16, and 99999999999 even 32 bits. TYPE and
    // HUSB_AGE do not belong to this event, and AGE needs a part.
    const Case refused[] = {
        {"DAY", "32"},       {"MONTH", "13"},         {"MONTH", "-1"},     {"YEAR", "65536"},
        {"YEAR", "-5"},      {"YEAR", "99999999999"}, {"AGE.YEARS", "-1"}, {"AGE.WEEKS", "3"},
        {"AGE", "3"},        {"HUSB_AGE.YEARS", "3"}, {"UNKNOWN", "x"},    {"TYPE", "x"},
        {"EXISTS", "FALSE"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.path);
        ClearTreeModified();
        ev->SetInfo(u8(c.path), u8(c.value));
        EXPECT_FALSE(tree->Touched());
        EXPECT_EQ(ev->FDate.day, 12);
        EXPECT_EQ(ev->FDate.month, 3);
        EXPECT_EQ(ev->FDate.year, 1850);
        // A refused age must not leave an empty age object behind either.
        EXPECT_EQ(ev->Age(), nullptr);
        EXPECT_EQ(ev->HusbAge(), nullptr);
    }
    // Calendars with thirteen months take the thirteenth.
    ev->FDate.calendar = calHebrew;
    // The same value was refused above under the Gregorian calendar, so the limit follows the
    // calendar the date has at the time of writing.
    ev->SetInfo(QStringLiteral("MONTH"), QStringLiteral("13"));
    EXPECT_EQ(ev->FDate.month, 13);
}

TEST_F(EventInfoTest, SetInfoOfAWitnessEventWritesTheAttendedEvent)
{
    buildFixture();
    zolt::Clock::setSource([] { return QDateTime(QDate(2021, 5, 6), QTime(7, 8)); });
    // Set to 0 first, so that a value other than 0 below proves the attended event was stamped.
    occu->SetModification(0);
    annaWitness->SetInfo(QStringLiteral("DATE"), QStringLiteral("1851"));
    EXPECT_EQ(occu->FDate.year, 1851);
    // The witness event keeps its own date empty. A copy stored here would be a second date that
    // could drift from the real one.
    EXPECT_EQ(annaWitness->FDate.year, 0);
    EXPECT_NE(occu->Modification(), 0);
    annaWitness->SetInfo(QStringLiteral("YEAR"), QStringLiteral("1852"));
    EXPECT_EQ(occu->FDate.year, 1852);
    annaWitness->SetInfo(QStringLiteral("LOCATION"), QStringLiteral("Bonn"));
    EXPECT_EQ(occu->place.name, u"Bonn");
    EXPECT_EQ(annaWitness->place.name, QString());
    annaWitness->SetInfo(QStringLiteral("AGENCY"), QStringLiteral("x"));
    // Agency and cause are not passed on like date and place: the write is dropped, leaving both
    // the witness event and the occupation as they were.
    annaWitness->SetInfo(QStringLiteral("CAUSE"), QStringLiteral("x"));
    EXPECT_EQ(annaWitness->Agency(), QString());
    EXPECT_EQ(annaWitness->Cause(), QString());
    EXPECT_EQ(occu->Agency(), u"Zunft");
}

} // namespace
