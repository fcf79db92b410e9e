/*
 * Checks how an event keeps its links to attendees, its seldom-used parts, its description texts
 * and the references read from a file. Attendance is a two-way link: the attended event holds an
 * attendee record, and the attendee owns a witness event that points back, so tests build both
 * sides and then free one. Import tests follow a fixed order: prepare an event's temporary links,
 * queue references by id, create the referenced records, then call XRef, which turns the links
 * into pointers and drops them. Many tests are tables of cases run in a loop, with SCOPED_TRACE
 * naming the case that failed.
 */
#include "TreeFixture.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesImport.h"
#include "model/Language.h"

#include <functional>

using zolt::test::TreeTest;

namespace
{

// Adds builders and a link check to the tree fixture. The import fixture further down derives from
// it, so both groups of tests share these helpers.
class EventTest : public TreeTest
{
protected:
    // Returns a new person that the caller must free or leave to the tree. Sex defaults to an
    // empty text, which suits tests where no wording depends on it.
    static TIndividual *named(const char *first, const char *last, const char *sex = "")
    {
        auto *p = new TIndividual;
        p->SetFirstName(QString::fromUtf8(first));
        p->SetLastName(QString::fromUtf8(last));
        p->SetSexFast(QString::fromLatin1(sex));
        return p;
    }

    // Every attendee record of ev points to a witness event of its attendee that
    // points back to ev.
    static void expectAttendanceLinks(const TEvent *ev, const TRecord *owner)
    {
        // Walks the triangle for each record: attendee record to witness event, witness event back
        // to the attended event, and the attendee's event list containing that same witness event.
        // FindWitnessRec closes the loop by finding the record again from the witness event, which
        // matters when one person attends the same event more than once.
        for (int i = 0; i < ev->AttendantsCount(); ++i) {
            const TWitnessRecord *w = ev->attendants()->at(i);
            // The two pointers are asserted because the following checks dereference them. A fatal
            // failure in GoogleTest returns from this helper, not from the test that called it.
            ASSERT_NE(w->indi, nullptr);
            ASSERT_NE(w->witnessevent, nullptr);
            EXPECT_EQ(w->witnessevent->code, evWITN);
            EXPECT_EQ(w->witnessevent->witnessed(), ev);
            EXPECT_TRUE(w->indi->Events().contains(w->witnessevent));
            EXPECT_EQ(w->witnessedrec, owner);
            EXPECT_EQ(w->witnessevent->FindWitnessRec(), w);
        }
    }

    // Built anew with each test's fixture object. The Descriptions test expects English wording
    // until it sets CurrentLanguage itself.
    zolt::test::EnglishTexts english;
};

// Freeing either side of an attendance leaves nothing pointing at freed memory (the
// sanitizer build checks the reads) and the counts of the fixture balanced.
TEST_F(EventTest, AttendanceIsUnlinkedFromEitherSide)
{
    struct Case {
        const char *name;
        std::function<void(TIndividual *child, TIndividual *godparent, TEvent *chr,
                           TEvent *witness)>
            free;
        bool childAlive, godparentAlive;
    };
    // The flags tell which persons outlive the case's action, so the checks and the clean-up below
    // touch only those. Two cases delete a person together with the events owned; the other two
    // take out a single event and leave both persons alive.
    const Case cases[] = {
        {"attended event's owner",
         [](TIndividual *child, TIndividual *, TEvent *, TEvent *) { delete child; }, false, true},
        {"attended event alone",
         [](TIndividual *child, TIndividual *, TEvent *chr, TEvent *) {
             // RemoveEvent detaches the event without freeing it, so the delete has to follow, and
             // in this order: the owner's list must not hold an event that is already gone.
             child->RemoveEvent(chr);
             delete chr;
         },
         true, true},
        {"attendee",
         [](TIndividual *, TIndividual *godparent, TEvent *, TEvent *) { delete godparent; }, true,
         false},
        {"witness event alone",
         [](TIndividual *, TIndividual *godparent, TEvent *, TEvent *witness) {
             godparent->RemoveEvent(witness);
             delete witness;
         },
         true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIndividual *child = named("Anna", "Roth", "F");
        TIndividual *godparent = named("Eva", "Kern", "F");
        TEvent *chr = addEvent(child, evCHR, 1850);
        // Gives the godparent an event unrelated to the attendance. After the witness event is
        // added there are two, and the check for exactly one later proves that unlinking removed
        // the right one.
        addEvent(godparent, evBIRT, 1820);
        TEvent *witness = addWitness(chr, child, godparent);
        expectAttendanceLinks(chr, child);

        // From here on chr and witness may be freed, depending on the case, so the checks below
        // reach events through the persons still alive instead of through these pointers.
        c.free(child, godparent, chr, witness);
        if (c.godparentAlive) {
            // Only the birth is left.
            ASSERT_EQ(godparent->EventCount(), 1);
            EXPECT_EQ(godparent->Event(0)->code, evBIRT);
        }
        // When the attended event itself was deleted the child is alive but has no events, hence
        // the count test. In the two cases that free the attendee's side, the christening stays
        // and must have lost its attendee record.
        if (c.childAlive && child->EventCount() > 0) {
            EXPECT_EQ(child->Event(0)->AttendantsCount(), 0);
        }
        // Each person is deleted here unless the case has done so already; doing it in both places
        // would free the person twice.
        if (c.childAlive) delete child;
        if (c.godparentAlive) delete godparent;
    }
}

// A family's event attended by one of the partners, freed in both orders.
TEST_F(EventTest, PartnerAttendingTheFamilysEventIsUnlinked)
{
    // The husband is linked to the family twice, as partner and as attendee of its marriage. Both
    // orders are run because each leaves a different side to clean up: the family must remove the
    // husband's witness event, and the husband must remove the marriage's attendee record.
    for (bool familyFirst : {true, false}) {
        SCOPED_TRACE(familyFirst ? "family first" : "partner first");
        TIndividual *husband = named("Karl", "Roth", "M");
        TIndividual *wife = named("Eva", "Kern", "F");
        TFamily *fam = addFamily(husband, wife);
        TEvent *marr = addEvent(fam, evMARR, 1870);
        addWitness(marr, fam, husband);
        expectAttendanceLinks(marr, fam);
        if (familyFirst) {
            delete fam;
            // The marriage belongs to the family and not to the husband, so his list held just the
            // witness event and is now empty.
            EXPECT_EQ(husband->EventCount(), 0);
            delete husband;
        } else {
            delete husband;
            EXPECT_EQ(marr->AttendantsCount(), 0);
            delete fam;
        }
        delete wife;
    }
}

// Empty() tells whether an event states anything beyond its kind. Agency, age, restriction and an
// address without content do not count; a temple, the happened flag and the witness code do. Each
// case starts from a bare death event, so the result comes from what fill adds.
TEST_F(EventTest, EmptinessCountsWhatAnEventStates)
{
    struct Case {
        const char *name;
        std::function<void(TEvent *)> fill;
        bool empty;
    };
    const Case cases[] = {
        {"agency and age only",
         [](TEvent *e) {
             e->SetAgency(QStringLiteral("parish"));
             // The event takes ownership of the age, which goes when ev leaves the loop body.
             e->SetAge(new TAge);
             e->Age()->years = 30;
             e->restriction = resConfidential;
         },
         true},
        {"temple only", [](TEvent *e) { e->SetTemple("LOGAN"); }, false},
        {"stated to have happened ('1 DEAT Y')", [](TEvent *e) { e->happened = true; }, false},
        {"witness event", [](TEvent *e) { e->code = evWITN; }, false},
        {"empty address", [](TEvent *e) { e->SetAddress(new TAddress); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEvent ev;
        ev.code = evDEAT;
        c.fill(&ev);
        EXPECT_EQ(ev.Empty(), c.empty);
    }
}

// The rarely given parts share one block: each keeps its own value when another is
// set or cleared, and a replaced or cleared address is freed, as is the last one with
// its event.
TEST_F(EventTest, RarePartsAreKeptApartAndFreed)
{
    // Instances are compared with this starting count rather than with zero, so addresses that
    // exist for other reasons do not disturb the test.
    const int addressesBefore = zolt::InstanceCounts::count(QStringLiteral("TAddress"));
    {
        // The event lives in an inner block so that its destructor has run before the last count
        // is taken.
        TEvent ev;
        ev.SetAgency(QString()); // an empty text sets nothing
        EXPECT_EQ(ev.Age(), nullptr);
        EXPECT_EQ(ev.address(), nullptr);
        EXPECT_EQ(ev.attendants(), nullptr);
        EXPECT_EQ(ev.xrec(), nullptr);

        ev.SetTemple("LOGAN");
        ev.SetAgencyQuietly(QStringLiteral("parish"));
        // Appending joins the pieces as they stand: "fever" and ", cough" give "fever, cough", so
        // a separator has to come with the text.
        ev.AppendCauseQuietly(u"fever");
        ev.AppendCauseQuietly(u", cough");
        ev.SetDetail(QStringLiteral("Race"));
        ev.SetAddress(new TAddress);
        ev.SetAddress(new TAddress);
        // Two addresses were set but the count rose by one, so the second call freed the first
        // address.
        EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TAddress")), addressesBefore + 1);
        ev.SetHusbAge(new TAge);
        ev.HusbAge()->years = 40;

        // Clears one text and one age that was not set, then reads the other parts to show that
        // clearing does not disturb the neighbours in the shared block.
        ev.SetAgencyQuietly(QString());
        ev.SetAge(nullptr);
        EXPECT_EQ(ev.Agency(), QString());
        EXPECT_EQ(ev.temple(), "LOGAN");
        EXPECT_EQ(ev.Cause(), QStringLiteral("fever, cough"));
        EXPECT_EQ(ev.detail(), QStringLiteral("Race"));
        ASSERT_NE(ev.HusbAge(), nullptr);
        EXPECT_EQ(ev.HusbAge()->years, 40);
        EXPECT_EQ(ev.WifeAge(), nullptr);
        // The ages share a block of their own: the last one cleared takes it along,
        // and the next one set makes it again.
        ev.SetHusbAge(nullptr);
        EXPECT_EQ(ev.HusbAge(), nullptr);
        ev.SetWifeAge(new TAge);
        ev.WifeAge()->months = 3;
        EXPECT_EQ(ev.HusbAge(), nullptr);
        EXPECT_EQ(ev.WifeAge()->months, 3);

        ev.XREFprepare();
        ev.xrec()->GEDpostcode = QStringLiteral("89073");
        ev.XREFdone();
        EXPECT_EQ(ev.xrec(), nullptr);
        EXPECT_EQ(ev.temple(), "LOGAN"); // the links go, the parts stay

        ev.SetAddress(nullptr);
        EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TAddress")), addressesBefore);
        // Left in place on purpose: the event's destructor has to free it, which the count after
        // the block verifies.
        ev.SetAddress(new TAddress);
    }
    EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TAddress")), addressesBefore);
}

TEST_F(EventTest, Descriptions)
{
    TIndividual *child = named("Anna _Maria_", "Roth", "F");
    TIndividual *godmother = named("Eva", "Kern", "F");
    TIndividual *godfather = named("Paul", "Kern", "M");
    TIndividual *husband = named("Karl", "Roth", "M");
    // The missing partner is what makes the family's descriptions below end in "unknown".
    TFamily *fam = addFamily(husband, nullptr);

    TEvent *birt = addEvent(child, evBIRT, 1850, 4, 1);
    birt->place.name = QStringLiteral("Ulm");
    TEvent *occu = addEvent(child, evOCCU);
    // For an occupation this text follows the event's name, giving "Occupation: Baker", while for
    // the general event below it replaces the name, giving "Journey".
    occu->eventtype = QStringLiteral("Baker");
    TEvent *even = addEvent(child, evEVEN, 1860);
    even->eventtype = QStringLiteral("Journey");
    TEvent *chr = addEvent(child, evCHR);
    TEvent *marr = addEvent(fam, evMARR, 1870);
    marr->place.name = QStringLiteral("Bonn");

    TEvent *byGodmother = addWitness(chr, child, godmother);
    // The role is stored on the attendee record of the attended event, not on the witness event.
    // last() is the record that addWitness has just added, so each role must be set before the
    // next addWitness.
    chr->attendants()->last()->code = wiGodParent;
    TEvent *byGodfather = addWitness(chr, child, godfather);
    chr->attendants()->last()->code = wiGodParent;
    TEvent *byWitness = addWitness(marr, fam, godmother);
    marr->attendants()->last()->code = wiMarriageWitness;
    TEvent *byNeighbour = addWitness(marr, fam, godfather);
    marr->attendants()->last()->witnesstype = QStringLiteral("neighbour");
    byNeighbour->place.name = QStringLiteral("Ulm"); // a witness event shows no place
    auto *stray = new TEvent;                        // a witness event without its attendee record
    stray->code = evWITN;
    stray->SetWitnessed(marr);
    godfather->AddEvent(stray);

    // The date texts are taken from the events, so the expectations do not depend on how a date is
    // written out.
    const QString birtDate = birt->FDate.Str();
    const QString marrDate = marr->FDate.Str();
    ASSERT_FALSE(birtDate.isEmpty());
    EXPECT_EQ(birt->Description(), birtDate + QStringLiteral(": Birth in Ulm"));
    EXPECT_EQ(occu->Description(), QStringLiteral("Occupation: Baker"));
    EXPECT_EQ(even->Description(), even->FDate.Str() + QStringLiteral(": Journey"));
    // The role follows the attendee's sex, Godmother for F and Godfather for M. The christening
    // has no date, so no date prefix appears, and the underscores in "Anna _Maria_" are dropped.
    EXPECT_EQ(byGodmother->Description(), QStringLiteral("Godmother Witness of Anna Maria Roth"));
    EXPECT_EQ(byGodfather->Description(), QStringLiteral("Godfather Witness of Anna Maria Roth"));
    EXPECT_EQ(byWitness->Description(),
              marrDate + QStringLiteral(": Marriage Witness Witness of Roth, Karl & unknown"));
    // A free-text role is used as it stands, without the "Witness of" that follows a coded role.
    EXPECT_EQ(byNeighbour->Description(),
              marrDate + QStringLiteral(": neighbour Roth, Karl & unknown"));
    // Without an attendee record there is neither role nor subject to show, so what remains is the
    // date of the attended event and the colon.
    EXPECT_EQ(stray->Description(), marrDate + QStringLiteral(":"));
    EXPECT_EQ(birt->GetWitnessedDescription(), QString());
    // Without a record that names it, nothing would clear its link to the attended event.
    godfather->RemoveEvent(stray);
    delete stray;

    // The texts are built at each call from the current language: the same events now read in
    // German, with no need to change them.
    CurrentLanguage = lngGERMAN;
    EXPECT_EQ(byGodmother->Description(), QStringLiteral("Patin bei Anna Maria Roth"));
    EXPECT_EQ(birt->Description(), birtDate + QStringLiteral(": Geburt in Ulm"));
}

// CutTaggedElement returns the content of the first complete element and removes that element,
// tags included, from the text passed in. Without a complete pair it returns an empty text and
// leaves the input as it was.
TEST_F(EventTest, CutTaggedElement)
{
    struct Case {
        const char *text, *tag, *value, *rest;
    };
    // In the first case "1" is returned and "ab<X>2</X>" remains, so one call takes one element.
    // In the fourth, the closing tag ahead of the opening one is skipped: "v" is returned and
    // "</X>x" remains.
    const Case cases[] = {
        {"a<X>1</X>b<X>2</X>", "X", "1", "ab<X>2</X>"},
        {"<X>open only", "X", "", "<X>open only"},
        {"</X>closing first<X>", "X", "", "</X>closing first<X>"},
        {"</X>x<X>v</X>", "X", "v", "</X>x"},
        {"no tags", "X", "", "no tags"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CutTaggedElement(QString::fromUtf8(c.tag), text), QString::fromUtf8(c.value));
        EXPECT_EQ(text, QString::fromUtf8(c.rest));
    }
}

// Resolution after a read: records and references go through the id tries.
class EventImportTest : public EventTest
{
protected:
    // The tries are prepared after the base set-up and freed before the base tear-down, so both
    // steps work on a tree that is still there.
    void SetUp() override
    {
        EventTest::SetUp();
        PrepareImportTries(*tree);
    }
    void TearDown() override
    {
        FreeImportTries(*tree);
        EventTest::TearDown();
    }

    // Creates a person and registers it under id. This may happen after references to the same id
    // were queued, as the attendee test does, since these are resolved later by XRef.
    TIndividual *person(const char *id, const char *first = "", const char *sex = "")
    {
        TIndividual *p = named(first, "Roth", sex);
        p->PrepareForImport(id);
        return p;
    }
    // XREFprepare must come before a test writes to xrec(), which is null on a plain new event.
    // The owner takes over the event.
    TEvent *importedEvent(TRecordWithEvents *owner, TEventCode code)
    {
        auto *ev = new TEvent;
        ev->code = code;
        ev->XREFprepare();
        owner->AddEvent(ev);
        return ev;
    }
    // Attendees and roles are two parallel lists matched by position, so each reference is
    // appended together with its role.
    void addAttendee(TEvent *ev, const char *id, const QString &role)
    {
        AddImportReference(ev->xrec()->HASHwitnesses, tree->INDIviduals.IDhashTable, id);
        ev->xrec()->GEDwitnessfunc.append(role);
    }
};

TEST_F(EventImportTest, AttendeesAreLinkedByRole)
{
    TIndividual *child = person("@I1@");
    TEvent *bapm = importedEvent(child, evBAPM);
    addAttendee(bapm, "@I2@", QStringLiteral("Taufpatin"));
    addAttendee(bapm, "@I3@", QStringLiteral("witness_of_marriage"));
    addAttendee(bapm, "@I9@", QStringLiteral("GODPARENT")); // no such person
    // Seven references are queued in all. The unknown person and the owner are skipped, which
    // leaves five, and the roles after them must still meet their own attendees instead of
    // shifting by two places.
    addAttendee(bapm, "@I1@", QStringLiteral("GODPARENT")); // the owner himself
    addAttendee(bapm, "@I3@", QStringLiteral("WITNESS_OF_MARRIAGE"));
    addAttendee(bapm, "@I2@", QStringLiteral("GODPARENT"));
    // A role list shorter than the attendee list.
    AddImportReference(bapm->xrec()->HASHwitnesses, tree->INDIviduals.IDhashTable, "@I3@");
    TIndividual *godmother = person("@I2@", "Eva", "F");
    TIndividual *neighbour = person("@I3@", "Paul", "M");

    bapm->XRef(child);

    EXPECT_EQ(bapm->xrec(), nullptr);
    ASSERT_EQ(bapm->AttendantsCount(), 5);
    expectAttendanceLinks(bapm, child);
    struct Expected {
        TIndividual *indi;
        TWitnessCode code;
        const char *type;
    };
    // "Taufpatin" is recognised as a godparent's role. "witness_of_marriage" in lower case is not
    // taken for the code and is kept as free text, whereas the upper-case form becomes
    // wiMarriageWitness. The last entry had no role and gets wiOther with an empty text.
    const Expected expected[] = {{godmother, wiGodParent, ""},
                                 {neighbour, wiOther, "witness_of_marriage"},
                                 {neighbour, wiMarriageWitness, ""},
                                 {godmother, wiGodParent, ""},
                                 {neighbour, wiOther, ""}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TWitnessRecord *w = bapm->attendants()->at(i);
        EXPECT_EQ(w->indi, expected[i].indi);
        EXPECT_EQ(w->code, expected[i].code);
        EXPECT_EQ(w->witnesstype, QString::fromUtf8(expected[i].type));
    }
    // Every accepted record made one witness event: two for the godmother and three for the
    // neighbour. The child owns just the baptism, since attending one's own event makes none.
    EXPECT_EQ(child->EventCount(), 1);
    EXPECT_EQ(godmother->EventCount(), 2);
    EXPECT_EQ(neighbour->EventCount(), 3);
}

TEST_F(EventImportTest, CitationsNotesAndMediaAreResolved)
{
    TIndividual *p = person("@I1@");
    TEvent *ev = importedEvent(p, evDEAT);
    AddImportReference(ev->xrec()->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    // No note with this id is created, so XRef must drop the reference; the count of one below
    // shows that no gap is left.
    AddImportReference(ev->xrec()->HASHnotes, tree->Notes.IDhashTable, "@N9@");
    AddImportReference(ev->xrec()->HASHmultimedias, tree->Multimedias.IDhashTable, "@M1@");
    // Both citations name the same source and page, which makes the second a repeat of the first
    // once they are resolved.
    for (int i = 0; i < 2; ++i) {
        auto *cit = new TSourceCit;
        cit->XREFprepare();
        cit->xrec->HASHsource = RegisterImportReference(tree->SOURces.IDhashTable, "@S1@");
        cit->page = QStringLiteral("p. 4");
        ev->AddSourceCit(cit);
    }
    // Note, medium and source are created after the references to them were queued, so the test
    // also covers references that point forward in the file.
    auto *note = new TNote("@N1@");
    auto *medium = new TMultimedia("@M1@");
    auto *source = new TSource;
    source->XREFprepare("@S1@");

    ev->XRef(p);

    EXPECT_EQ(ev->NotesCount(), 1);
    EXPECT_EQ(ev->Note(0), note);
    EXPECT_EQ(ev->Medium(0), medium);
    ASSERT_EQ(ev->SourceCitsCount(), 1); // the repeated citation is gone
    EXPECT_EQ(ev->SourceCit(0)->source(), source);
    EXPECT_EQ(ev->SourceCit(0)->xrec, nullptr);
}

TEST_F(EventImportTest, PlacesTakeCoordinatesAndNoNamelessPlaceIsMade)
{
    auto *known = new TLocation;
    known->name = QStringLiteral("Ulm");
    known->XREFprepare("@P1@");
    TIndividual *p = person("@I1@");

    TEvent *byId = importedEvent(p, evBIRT);
    // The event has an id but no place name. Resolution must copy the name from the known place
    // and pass the event's latitude and post code on to that record.
    byId->xrec()->IDlocation = "@P1@";
    byId->xrec()->GEDlatitude = 48.4;
    byId->xrec()->GEDpostcode = QStringLiteral("89073");

    TEvent *byName = importedEvent(p, evRESI);
    byName->place.name = QStringLiteral("Bonn");
    byName->xrec()->IDlocation = "@P9@"; // unknown id: the name decides
    byName->xrec()->GEDlongitude = 7.1;
    byName->xrec()->GEDlatitude = -1000; // not given

    TEvent *nameless = importedEvent(p, evDEAT);
    nameless->xrec()->GEDlatitude = 50.0;
    nameless->xrec()->GEDlongitude = 8.0;

    TEvent *plain = importedEvent(p, evBURI);
    plain->place.name = QStringLiteral("Köln"); // nothing given: no place record

    // Each event is resolved in turn on the same tree, so a place made for one event is there for
    // those after it.
    for (TEvent *ev : {byId, byName, nameless, plain})
        ev->XRef(p);
    known->XREFdone(); // as the reader's driver does

    EXPECT_EQ(byId->place.name, QStringLiteral("Ulm"));
    EXPECT_FLOAT_EQ(known->latitude, 48.4f);
    // No longitude came with the event, so the place keeps its NotSet mark instead of a zero that
    // would read as a real coordinate.
    EXPECT_EQ(known->longitude, TLocation::NotSet);
    EXPECT_EQ(known->zipcode, QStringLiteral("89073"));
    // Ulm existed before and Bonn was made because a longitude was given for it. Köln brought no
    // details and the third event had coordinates but no name, so neither adds a place.
    ASSERT_EQ(tree->Locations.size(), 2);
    TLocation *bonn = tree->Locations.Find(QStringLiteral("Bonn"));
    ASSERT_NE(bonn, nullptr);
    EXPECT_FLOAT_EQ(bonn->longitude, 7.1f);
    EXPECT_EQ(bonn->latitude, TLocation::NotSet);
    EXPECT_EQ(tree->Locations.Find(QString()), nullptr);
    EXPECT_TRUE(nameless->place.name.isEmpty());
}

TEST_F(EventImportTest, PhysicalDescriptionIsUnpacked)
{
    struct Case {
        TEventCode code;
        const char *type, *expected;
    };
    // Known elements become labelled words joined by single blanks, while plain text and
    // DESCRIPTION go in without a label: "tall", "slim", "Eyes:blue", "Weight:70", "scar". An
    // unclosed DESC is only trimmed at both ends, and an event of another kind keeps its text
    // unchanged.
    const Case cases[] = {
        {evDSCR, "<DESC><HAIR>brown</HAIR><HEIGHT>180</HEIGHT></DESC>", "Hair:brown Height:180"},
        {evDSCR,
         "tall<DESC>slim<EYES>blue</EYES><WEIGHT>70</WEIGHT><DESCRIPTION>scar</DESCRIPTION>"
         "</DESC>",
         "tall slim Eyes:blue Weight:70 scar"},
        {evDSCR, "  <DESC><HAIR>brown</HAIR> ", "<DESC><HAIR>brown</HAIR>"},
        {evOCCU, "<DESC><HAIR>brown</HAIR></DESC>", "<DESC><HAIR>brown</HAIR></DESC>"},
    };
    TIndividual *p = person("@I1@");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TEvent *ev = importedEvent(p, c.code);
        ev->eventtype = QString::fromUtf8(c.type);
        ev->XRef(p);
        EXPECT_EQ(ev->eventtype, QString::fromUtf8(c.expected));
    }
}

// Events marked lazily share no links: one that gets a link keeps it to itself, and
// both still count as read (their citations and descriptions are resolved).
TEST_F(EventImportTest, LazilyMarkedEventsGetLinksOfTheirOwn)
{
    TIndividual *child = person("@I1@");
    TIndividual *godmother = person("@I2@", "Eva", "F");
    auto lazyEvent = [child](TEventCode code) {
        auto *ev = new TEvent;
        ev->code = code;
        ev->XREFprepareLazily();
        child->AddEvent(ev);
        return ev;
    };
    TEvent *bapm = lazyEvent(evBAPM);
    TEvent *dscr = lazyEvent(evDSCR);
    // A lazily marked event already answers with a links object, though an empty one. Writing to
    // it needs XREFprepare first, which gives this event links of its own.
    ASSERT_NE(bapm->xrec(), nullptr);
    EXPECT_TRUE(bapm->xrec()->GEDwitnessfunc.isEmpty());
    bapm->XREFprepare();
    addAttendee(bapm, "@I2@", QStringLiteral("GODPARENT"));
    // The attendee was added to the baptism alone; finding it here would mean that the two events
    // still share one object.
    EXPECT_EQ(dscr->xrec()->HASHwitnesses, nullptr);
    EXPECT_TRUE(dscr->xrec()->GEDwitnessfunc.isEmpty());
    dscr->eventtype = QStringLiteral("<DESC><HAIR>brown</HAIR></DESC>");
    // Prepared without any source reference, so resolution has to supply the source by itself.
    auto *cit = new TSourceCit;
    cit->XREFprepare();
    dscr->AddSourceCit(cit);

    bapm->XRef(child);
    dscr->XRef(child);

    EXPECT_EQ(bapm->xrec(), nullptr);
    EXPECT_EQ(dscr->xrec(), nullptr);
    ASSERT_EQ(bapm->AttendantsCount(), 1);
    EXPECT_EQ(bapm->attendants()->at(0)->indi, godmother);
    EXPECT_EQ(dscr->AttendantsCount(), 0);
    EXPECT_EQ(dscr->eventtype, QStringLiteral("Hair:brown"));
    EXPECT_NE(cit->source(), nullptr); // resolved: every citation names a source
    // The owner is resolved after its events, and FinishImport comes last.
    child->XRef();
    child->FinishImport();
}

// The owner's resolution keeps every event read, also one with nothing the editor
// would show: the file stated it.
TEST_F(EventImportTest, OwnerKeepsEveryEventRead)
{
    TIndividual *p = person("@I1@");
    TEvent *deat = importedEvent(p, evDEAT);
    deat->happened = true;
    // An event with just an agency counts as empty by the rule tested above, which makes it the
    // case most easily lost if the owner dropped empty events.
    TEvent *agencyOnly = importedEvent(p, evBURI);
    agencyOnly->SetAgency(QStringLiteral("parish"));
    TEvent *temple = importedEvent(p, evBAPL);
    temple->SetTemple("LOGAN");
    // Events first, then the person: the check concerns what the person's own XRef keeps of events
    // that are already resolved.
    for (int i = 0; i < p->EventCount(); ++i)
        p->Event(i)->XRef(p);
    p->XRef();
    EXPECT_EQ(p->EventCount(), 3);
    EXPECT_TRUE(p->Events().contains(deat));
    EXPECT_TRUE(p->Events().contains(agencyOnly));
    EXPECT_TRUE(p->Events().contains(temple));
    p->FinishImport();
}

} // namespace
