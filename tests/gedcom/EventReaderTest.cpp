/*
 * Feeds GEDCOM text to the event reader and checks the events it builds, the lines it logs and the
 * links it leaves in the tree. The fixture's dispatch() makes a person or family for an INDI or
 * FAM line and hands the level-1 lines below it to ReadGEDCOMEvent, which takes the deeper lines
 * itself. Tests then fetch an event by the id of its record and its position there, so the order
 * of events in the input is part of what they expect. The reader picks its special cases by the
 * program name in tree->GEDSource.internal, which therefore has to be set before any text is read.
 */
#include "common/EnglishTexts.h"
#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/Language.h"
#include "model/StringHashTable.h"

#include "ReaderTestSupport.h"

#include <QMap>

#include <cmath>

using zolt::test::ReaderTest;

namespace
{

// Stands in for the record readers: it knows only INDI and FAM records and treats what is directly
// below them as events. Lines of other records find no owner and are passed over.
class EventReaderTest : public ReaderTest
{
public:
    // Gives null for an id that was not read. The index is handed on as it is, so a test has to
    // know how many events its input makes, including religion events the reader adds by itself.
    TEvent *event(const char *id, int i) const
    {
        const TRecordWithEvents *rec = records.value(id);
        return rec ? rec->Event(i) : nullptr;
    }
    // The cast gives null both for an unknown id and for an id that belongs to a family.
    TIndividual *person(const char *id) const
    {
        return dynamic_cast<TIndividual *>(records.value(id));
    }
    TFamily *family(const char *id) const { return dynamic_cast<TFamily *>(records.value(id)); }

    // Keyed by the id without its at signs: "0 @I1@ INDI" is found under "I1". Inserting an id
    // again replaces the earlier entry.
    QMap<QByteArray, TRecordWithEvents *> records;
    zolt::test::EnglishTexts english;

protected:
    // Reads the INDI and FAM records the way the record readers do: every level-1
    // line of a record is an event of it.
    void dispatch(const TGEDCOMLine &line) override
    {
        if (line.level == 0) {
            const QByteArray id = XrefKey(line.value);
            // Cleared before the tag is looked at. Otherwise the level-1 lines below a NOTE or
            // SOUR record would be added as events to the person or family read before it.
            owner = nullptr;
            if (line.tagCode == tagINDI) {
                auto *indi = new TIndividual;
                indi->PrepareForImport(id);
                owner = indi;
            } else if (line.tagCode == tagFAM) {
                auto *fam = new TFamily;
                fam->XREFprepare(id);
                owner = fam;
            }
            if (owner) records.insert(id, owner);
        } else if (line.level == 1 && owner) {
            // The reader gets no line as an argument: it starts at the current line of the context
            // and reads on through the substructure. The owner goes in as well because the same
            // tag means different things for a person and a family. Deeper lines that still arrive
            // here match neither branch and are dropped.
            owner->AddEvent(ReadGEDCOMEvent(context, owner));
        }
    }

private:
    TRecordWithEvents *owner = nullptr; // of the record being read
};

// Each case names a record, the position of an event in it and what the event's own line must
// give. The field eventtype has two uses: it holds the TYPE of an event and the value of an
// attribute, which is why OCCU is expected to have "Baker" there.
TEST_F(EventReaderTest, TheFirstLineGivesCodeTypeAndHappenedFlag)
{
    readFixture(QStringLiteral("events-codes.ged"));
    struct Case {
        const char *owner;
        int index;
        TEventCode code;
        const char *type;
        bool happened;
    } const cases[] = {
        {"I1", 0, evBIRT, "", true},         // "Y" is no type
        {"I1", 1, evEVEN, "Y", true},        // ... except for EVEN, DIV and MARR
        {"I1", 2, evEVEN, "_MILT", false},   // unknown tags name generic events
        {"I1", 3, evDSCR, "tall", false},    // attributes keep their value
        {"I1", 4, evOCCU, "Baker", false},   // trimmed
        {"I1", 5, evBIRT, "", false},        // long form
        {"I1", 6, evEVEN, "Wedding", false}, // a person has no marriage of its own
        {"I1", 7, evEVEN, "Marriage Contract", false},
        {"I1", 8, evBAPL, "", false}, // LDS ordinances stay with persons
        {"F1", 0, evMARR, "Y", true},
        {"F1", 1, evEVEN, "Birth", false}, // nor a family a birth
        {"F1", 2, evDIV, "Y", true},
        {"F1", 3, evENGA, "", false},
        {"F1", 4, evEVEN, "Separation", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " event " + std::to_string(c.index));
        const TEvent *ev = event(c.owner, c.index);
        // Ends the test at the first event that is not there, since the checks below dereference
        // it.
        ASSERT_NE(ev, nullptr);
        EXPECT_EQ(ev->code, c.code);
        EXPECT_EQ(ev->eventtype, QString::fromUtf8(c.type));
        EXPECT_EQ(ev->happened, c.happened);
    }
    // The long form of the tag must also leave the lines below the event readable, not only give
    // the right code.
    EXPECT_EQ(event("I1", 5)->date()->GEDstr(), "12 MAR 1850");
    // These flags belong to the whole file, not to one record, so they are looked up in the tree's
    // source description.
    EXPECT_TRUE(tree->GEDSource.hasMARC);
    EXPECT_FALSE(tree->GEDSource.hasMARS);
    // A DIV Y line inside a family event divorces the family.
    EXPECT_EQ(family("F1")->MarriageStatus, msDivorced);

    // A note reference as value is linked like a NOTE line.
    const TEvent *death = event("I1", 9);
    ASSERT_NE(death->xrec()->HASHnotes, nullptr);
    ASSERT_EQ(death->xrec()->HASHnotes->size(), 1);
    // Add() serves as a lookup here: the test relies on it giving the same value for the same id,
    // so the link can be compared without a note record to look at.
    EXPECT_EQ(death->xrec()->HASHnotes->at(0), tree->Notes.IDhashTable->Add("N1", 0));
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(u'\n').toStdString();
}

// A type or value many events give is held once: finishing an event must not make
// each of them a copy of its own.
TEST_F(EventReaderTest, RepeatedTypesAndValuesShareOneText)
{
    readText("0 @I1@ INDI\n"
             "1 EVEN\n2 TYPE Census\n"
             "1 EVEN\n2 TYPE Census\n"
             "1 OCCU Baker\n"
             "1 OCCU Baker\n"
             "0 TRLR\n");
    // Positions in the person's event list: 0 and 1 are the two EVEN events with a TYPE line, 2
    // and 3 the two OCCU events, whose value is held in the same field.
    for (const auto &[a, b] : {std::pair{0, 1}, std::pair{2, 3}}) {
        const TEvent *first = event("I1", a), *second = event("I1", b);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->eventtype, second->eventtype);
        // Without this, two empty texts would pass the comparisons around it and prove nothing.
        EXPECT_FALSE(first->eventtype.isEmpty());
        // Compares addresses, not characters. QString shares its buffer until one holder changes
        // it, so equal addresses mean one text in memory. It has to be constData(), because data()
        // on a string that is not const would detach it and make the very copy the test looks for.
        EXPECT_EQ(first->eventtype.constData(), second->eventtype.constData()) << a;
    }
}

// One birth event carries nearly every substructure, so a line that ends up in the wrong field
// shows as a wrong value in one place and a missing one in another.
TEST_F(EventReaderTest, SubstructuresLandInTheirFields)
{
    readFixture(QStringLiteral("events-fields.ged"));
    TEvent *birth = event("I1", 0);
    ASSERT_NE(birth, nullptr);
    EXPECT_EQ(birth->code, evBIRT);
    EXPECT_EQ(birth->eventtype, u"home birth");
    EXPECT_EQ(birth->date()->GEDstr(), "12 MAR 1850");
    EXPECT_EQ(birth->place.name, u"near Bremen (sic), Germany");
    ASSERT_NE(birth->Age(), nullptr);
    EXPECT_EQ(birth->Age()->months, 2);
    // The first agency; SITE, after AGNC, is kept as read.
    EXPECT_EQ(birth->Agency(), u"Registry office");
    EXPECT_EQ(birth->Cause(), u"Natural causes");
    EXPECT_EQ(birth->temple(), "SLAKE");
    EXPECT_EQ(birth->restriction, resLocked);
    EXPECT_TRUE(birth->isprimary);
    EXPECT_EQ(birth->xrec()->GEDpostcode, u"28195");
    EXPECT_EQ(birth->xrec()->IDlocation, "P7");
    EXPECT_EQ(birth->UIDCount(), 1);
    EXPECT_EQ(birth->Modification(), GEDStrToDate("1 JAN 2010"));

    // The phone line came before the ADDR structure and is kept.
    ASSERT_NE(birth->address(), nullptr);
    EXPECT_EQ(birth->address()->postal, QStringList({"Main Street 5", "Bremen"}));
    EXPECT_EQ(birth->address()->phones, QStringList({"0421 123 (home)"}));
    EXPECT_EQ(birth->address()->eMail, QStringList({"anna@example.test"}));
    EXPECT_EQ(birth->address()->WebURL, QStringList({"http://example.test"}));

    ASSERT_NE(birth->xrec()->HASHmultimedias, nullptr);
    EXPECT_EQ(birth->xrec()->HASHmultimedias->size(), 1);
    ASSERT_EQ(birth->NotesCount(), 2);
    // A continued note stays one note with a list of lines; only a separate note raises the count.
    EXPECT_EQ(birth->Note(0)->Text, QStringList({"A note", "second line"}));
    EXPECT_EQ(birth->Note(1)->Text, QStringList({"a label note"}));
    ASSERT_EQ(birth->SourceCitsCount(), 1);
    EXPECT_EQ(birth->SourceCit(0)->page, u"12");

    const TEvent *death = event("I1", 1);
    EXPECT_EQ(death->restriction, resConfidential);
    // Both notes come from quality lines. A value the reader has words for is written out, while
    // 9, outside the range 0 to 3 that GEDCOM defines, is kept as a number behind its tag.
    ASSERT_EQ(death->NotesCount(), 2);
    EXPECT_EQ(death->Note(0)->Text, QStringList({"secured information from primary source"}));
    EXPECT_EQ(death->Note(1)->Text, QStringList({"QUAY: 9"}));
    // The log is compared as a whole, so this one entry also proves that the other lines of the
    // fixture were understood. The number in it is the line's place in the fixture: adding a line
    // above it changes the expectation.
    EXPECT_EQ(logLines(), QStringList({"Line #36:unknown tag in EVENT:  SITE St. Mary"}));
}

TEST_F(EventReaderTest, AttendeesKeepTheirRolesAndWitnessNotes)
{
    readFixture(QStringLiteral("events-attendees.ged"));
    TEvent *christening = event("I1", 0);
    ASSERT_NE(christening, nullptr);
    ASSERT_NE(christening->xrec()->HASHwitnesses, nullptr);
    EXPECT_EQ(christening->xrec()->HASHwitnesses->size(), 5);
    // Runs parallel to HASHwitnesses: five links and five roles, where the same position means the
    // same attendee. Anything that adds to or removes from one list has to do the same with the
    // other.
    EXPECT_EQ(christening->xrec()->GEDwitnessfunc,
              QStringList({"GODPARENT", "Taufpatin", "Zeuge", "Witness", "Godmother"}));
    EXPECT_EQ(christening->Age(), nullptr); // the age of an associate is not the person's
    // Attendees given only as text have no record to link to, so they become notes that start with
    // the role. A continuation line stays in the same note.
    ASSERT_EQ(christening->NotesCount(), 2);
    EXPECT_EQ(christening->Note(0)->Text,
              QStringList({"Godfather/Godmother: Hans Meyer", "and wife Anna"}));
    EXPECT_EQ(christening->Note(1)->Text, QStringList({"Godfather: Karl Schmidt"}));

    const TEvent *marriage = event("I1", 1);
    // A marriage below a person is held as a generic event, yet the ages of husband and wife must
    // survive that change.
    EXPECT_EQ(marriage->code, evEVEN);
    ASSERT_EQ(marriage->NotesCount(), 2);
    EXPECT_EQ(marriage->Note(0)->Text, QStringList({"Marriage Witness: Peter", "second line"}));
    EXPECT_EQ(marriage->Note(1)->Text, QStringList({"Marriage Witness: Paul"}));
    ASSERT_NE(marriage->HusbAge(), nullptr);
    ASSERT_NE(marriage->WifeAge(), nullptr);
    EXPECT_EQ(marriage->HusbAge()->years, 25);
    EXPECT_EQ(marriage->WifeAge()->years, 22);
    EXPECT_EQ(marriage->Age(), nullptr);

    EXPECT_EQ(logLines(), QStringList({"Line #7:AGE not supported in ASSO context AGE 30"}));

    // Of the five attendees only I2 exists; it becomes a godparent.
    christening->XRef(person("I1"));
    ASSERT_EQ(christening->AttendantsCount(), 1);
    EXPECT_EQ(christening->attendants()->at(0)->indi, person("I2"));
    EXPECT_EQ(christening->attendants()->at(0)->code, wiGodParent);
}

TEST_F(EventReaderTest, DateQualifiersAndPeriods)
{
    readFixture(QStringLiteral("events-dates.ged"));
    // The entry at position i belongs to event i of the fixture, so both have to be changed
    // together.
    const TDateRelation expected[] = {rel_about,     rel_after,      rel_before,
                                      rel_estimated, rel_calculated, rel_none};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(event("I1", i)->date()->relation, expected[i]);
        // The year is checked beside the relation to show that the qualifier was taken off and the
        // date behind it still read.
        EXPECT_EQ(event("I1", i)->date()->year, 1850);
    }
    EXPECT_EQ(event("I1", 6)->date()->GEDstr(), "FROM 1850 TO 1860");
    EXPECT_EQ(event("I1", 7)->date()->GEDstr(), "TO 1860");
    EXPECT_EQ(event("I1", 8)->date()->relation, rel_none);
    EXPECT_EQ(logLines(), QStringList({"Line #29:unknown tag in EVENT:  STAT x"}));
}

// Four ways to give a position, all ending in decimal degrees, with south and west negative.
TEST_F(EventReaderTest, CoordinatesFromLatLonDegreesAndLocators)
{
    readFixture(QStringLiteral("events-coordinates.ged"));
    // The locator JO53 works out like this: J is the tenth letter, 9 * 20 - 180 = 0 degrees of
    // longitude, and O the fifteenth, 14 * 10 - 90 = 50 of latitude. The digit 5 adds 5 * 2 = 10
    // to the longitude and 3 adds 3 to the latitude. Half a square more, 1 and 0.5, gives the
    // centre at 53.5 and 11.0. The value 53.51 is 53 + 30/60 + 36/3600. An unset coordinate is
    // -1000, which no real position can have.
    struct Case {
        int index;
        double latitude;
        double longitude;
    } const cases[] = {
        {0, 53.5, -8.25},  // LATI and LONG below MAP
        {1, 53.51, -8.25}, // degrees, minutes, seconds; west stays west
        {2, 53.5, 11.0},   // centre of the locator square JO53
        {3, -1000, -1000}, // a malformed locator changes nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const TEvent *ev = event("I1", c.index);
        // Minutes and seconds are divided by 60 and 3600, which binary fractions cannot hold
        // exactly, so the values are compared with a tolerance.
        EXPECT_NEAR(ev->xrec()->GEDlatitude, c.latitude, 1e-9);
        EXPECT_NEAR(ev->xrec()->GEDlongitude, c.longitude, 1e-9);
    }
    EXPECT_EQ(event("I1", 0)->place.name, u"Bremen");
    // A place may be given by the id of a location alone. The name then stays empty instead of
    // being filled with the id.
    const TEvent *residence = event("I1", 4);
    EXPECT_EQ(residence->xrec()->IDlocation, "P3");
    EXPECT_TRUE(residence->place.name.isEmpty());
    EXPECT_EQ(residence->xrec()->GEDpostcode, u"28195");
}

TEST_F(EventReaderTest, ChurchBookFieldsBecomeCitations)
{
    readFixture(QStringLiteral("events-churchbook.ged"));
    // Writes each citation of event i as "title#page", so that one comparison covers number, order
    // and content. "Buch 1#" has a source but no page, "#5" a source without a title, and "<link>"
    // stands for a citation whose source() is still null.
    const auto citations = [this](int i) {
        QStringList list;
        const TEvent *ev = event("I1", i);
        for (int c = 0; c < ev->SourceCitsCount(); ++c) {
            const TSourceCit *cit = ev->SourceCit(c);
            list << (cit->source() ? cit->source()->title.join(u'|') : QStringLiteral("<link>")) +
                        u'#' + cit->page;
        }
        return list;
    };
    EXPECT_EQ(citations(0), QStringList({"St. Anna Taufbuch 3#17"}));
    EXPECT_EQ(citations(1), QStringList({"Parish register St. Anna#4"}));
    EXPECT_EQ(event("I1", 1)->SourceCit(0)->source()->Abbr, u"Parish register St. Anna");
    EXPECT_EQ(citations(2), QStringList({"#5", "Sterbebuch#6"}));
    // The source named by id is not read yet: the book keeps its own citation.
    EXPECT_EQ(citations(3), QStringList({"Buch 1#", "<link>#9"}));
}

TEST_F(EventReaderTest, UnknownLinesAreLoggedAndSkipped)
{
    readFixture(QStringLiteral("events-unknown.ged"));
    // The messages must come in the order of the lines. Some tags are known but out of place here,
    // such as CAUS below an ordinance, and these get a wording of their own.
    EXPECT_EQ(logLines(), QStringList({
                              "Line #5:unknown tag in EVENT:  _XYZ abc",
                              "Line #9:CAUSe not supported in BAPL EVENT:  Cause Illness",
                              "Line #11:unknown tag in EVENT:  DIV Y",
                              "Line #12:event tag FAMC not supported in this context  FAMC @F1@",
                              "Line #13:unknown tag in EVENT:  ROLE x",
                              "Line #17:unknown tag in EVENT:  FORM City",
                              "Line #22:unknown tag in EVENT:  TYPE Lebenslauf",
                          }));
    // This count is not the number of messages: seven lines are logged above, and it is 2.
    EXPECT_EQ(context.SkippedLineCount, 2);
    // Reading goes on after a skipped structure.
    EXPECT_EQ(event("I1", 0)->date()->year, 1850);
    EXPECT_EQ(event("I1", 2)->place.name, u"Bremen");
    // CONC below the agency continues it.
    EXPECT_EQ(event("I1", 2)->Agency(), u"Officedeeper");
    // CONT and CONC right below the event line continue its type; "Lebenslauf"
    // does not replace a type (it is kept as read).
    EXPECT_EQ(event("I1", 3)->eventtype, u"more text");
    // The unknown line is only logged here. The next test reads the same fixture with
    // ExceptionsToNotes set and finds it as a note.
    EXPECT_EQ(event("I1", 0)->NotesCount(), 0);
    EXPECT_EQ(questions, 0);
}

TEST_F(EventReaderTest, UnknownLinesBecomeNotesOfTheEventWhenKept)
{
    // Has to be set before the read, because the notes are made while the event is being read.
    ExceptionsToNotes = 1;
    readFixture(QStringLiteral("events-unknown.ged"));
    const TEvent *birth = event("I1", 0);
    ASSERT_EQ(birth->NotesCount(), 1);
    // The unknown line and the one below it share a note, one entry for each, without their level
    // numbers.
    EXPECT_EQ(birth->Note(0)->Text, QStringList({"_XYZ abc", "_SUB x"}));
    const TEvent *ordinance = event("I1", 1);
    ASSERT_EQ(ordinance->NotesCount(), 1);
    EXPECT_EQ(ordinance->Note(0)->Text, QStringList({"Cause Illness"}));
    // The text went into the note only; it must not turn up a second time as the cause of the
    // event.
    EXPECT_TRUE(ordinance->Cause().isEmpty());
}

TEST_F(EventReaderTest, BirthAndAdoptionNameParentFamilies)
{
    readText("0 @I1@ INDI\n"
             "1 BIRT\n"
             "2 FAMC @F1@\n"
             "1 ADOP\n"
             "2 FAMC @F2@\n"
             "0 TRLR\n");
    // Parent families stay in the person's import data. Neither F1 nor F2 has a record in this
    // text, so only the hashes of their ids can be compared.
    TIndividualTempImport *imp = person("I1")->TempImport();
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->HASHfirstparents, tree->FAMilies.IDhashTable->Add("F1", 0));
    ASSERT_NE(imp->HASHmoreparents, nullptr);
    ASSERT_EQ(imp->HASHmoreparents->size(), 1);
    EXPECT_EQ(imp->HASHmoreparents->at(0), tree->FAMilies.IDhashTable->Add("F2", 0));
    ASSERT_NE(imp->Asso, nullptr);
    // Each link is recorded a second time together with the event that named it, so birth and
    // adoption can still be told apart. The last check ties such an entry to the same family as
    // the list of further parents.
    ASSERT_EQ(imp->Asso->size(), 2);
    EXPECT_EQ(imp->Asso->at(0)->relation, u"EVENT:BIRTH");
    EXPECT_EQ(imp->Asso->at(1)->relation, u"EVENT:ADOPTED");
    EXPECT_EQ(imp->Asso->at(1)->HASHobject, imp->HASHmoreparents->at(0));
}

TEST_F(EventReaderTest, ReligionBelowAnEventAddsOneReligionEvent)
{
    readText("0 @I1@ INDI\n"
             "1 BAPM\n"
             "2 RELI catholic\n"
             "1 CONF\n"
             "2 RELI catholic\n"
             "0 @F1@ FAM\n"
             "1 MARR\n"
             "2 RELI catholic\n"
             "0 TRLR\n");
    const TIndividual *indi = person("I1");
    // BAPM and CONF give two events and their equal RELI lines one more, so 3 and not 4. The
    // religion event comes first because the reader adds it to the owner while still inside BAPM,
    // before dispatch() has added BAPM itself.
    ASSERT_EQ(indi->EventCount(), 3);
    EXPECT_EQ(indi->Event(0)->code, evRELI);
    EXPECT_EQ(indi->Event(0)->eventtype, u"catholic");
    ASSERT_EQ(family("F1")->EventCount(), 2);
    EXPECT_EQ(family("F1")->Event(0)->code, evRELI);
}

class EventDialectTest : public EventReaderTest
{
public:
    // The texts used here have no header that could name a program, so the name is put in by hand,
    // and before the read that depends on it.
    void readAs(const char *program, const QByteArray &text)
    {
        tree->GEDSource.internal = QString::fromLatin1(program);
        readText(text);
    }
};

TEST_F(EventDialectTest, PlaceNotesOfGESW2010GoToThePlaceOnce)
{
    readAs("GESW2010-1", "0 @I1@ INDI\n"
                         "1 BIRT\n"
                         "2 PLAC Bremen\n"
                         "3 NOTE Free Hanseatic City\n"
                         "4 SOUR @S1@\n"
                         "1 DEAT\n"
                         "2 PLAC Bremen\n"
                         "3 NOTE Free Hanseatic City\n"
                         "4 SOUR @S2@\n"
                         "1 BURI\n"
                         "2 PLAC Bremen\n"
                         "3 NOTE Harbour town\n"
                         "0 TRLR\n");
    TLocation *place = tree->Locations.Find(QStringLiteral("Bremen"));
    ASSERT_NE(place, nullptr);
    // Three NOTE lines stand below the same place, two of them with equal text, which leaves two
    // notes.
    ASSERT_EQ(place->NotesCount(), 2);
    EXPECT_EQ(place->Note(0)->Text, QStringList({"Free Hanseatic City"}));
    EXPECT_EQ(place->Note(1)->Text, QStringList({"Harbour town"}));
    EXPECT_EQ(event("I1", 0)->NotesCount(), 0);
    // The citation of the redundant note now belongs to the kept one.
    ASSERT_EQ(context.NoteSourceLinks.size(), 2);
    EXPECT_EQ(context.NoteSourceLinks.at(0).note, place->Note(0));
    EXPECT_EQ(context.NoteSourceLinks.at(1).note, place->Note(0));
    EXPECT_EQ(tree->Notes.size(), 2);
}

TEST_F(EventDialectTest, ProgramSpecificLines)
{
    // Place, type and agency are checked in each case, empty ones too, so a value that lands in
    // the wrong field fails twice. For FTW the place of an occupation is its value, "Bak" + "er" =
    // "Baker", while the same lines from GEDCOM-5 give a place.
    struct Case {
        const char *program;
        QByteArray lines;
        const char *place;
        const char *type;
        const char *agency;
    } const cases[] = {
        {"Pro-S-Ahn 3", "2 PLAC Bremen\n3 NOTE Nord\n", "Bremen, Nord", "", ""},
        {"FTW", "2 PLAC Bak\n3 CONC er\n", "", "Baker", ""},
        {"GEDCOM-5", "2 PLAC Bak\n3 CONC er\n", "Baker", "", ""},
        {"PRO-GEN 3.2", "2 _CHUR St. Anna\n", "", "", "St. Anna"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        // Each case uses the id I1 again. Without this, a read that made no person would be
        // checked against the one of the case before.
        records.clear();
        readAs(c.program, "0 @I1@ INDI\n1 OCCU\n" + c.lines + "0 TRLR\n");
        const TEvent *ev = event("I1", 0);
        EXPECT_EQ(ev->place.name, QString::fromUtf8(c.place));
        EXPECT_EQ(ev->eventtype, QString::fromUtf8(c.type));
        EXPECT_EQ(ev->Agency(), QString::fromUtf8(c.agency));
        EXPECT_EQ(ev->SourceCitsCount(), 0);
        EXPECT_EQ(ev->NotesCount(), 0);
    }
}

TEST_F(EventDialectTest, AhnenwinEndsTheEventAtAContinuationLine)
{
    // Calls the reader directly instead of through readText(), because the test is about the line
    // at which it stops.
    tree->GEDSource.internal = QStringLiteral("AHNENWIN-4.0");
    auto *indi = new TIndividual;
    indi->PrepareForImport("I1");
    open("1 BIRT\n"
         "2 DATE 1850\n"
         "2 CONT x\n"
         "1 DEAT\n");
    TEvent *ev = ReadGEDCOMEvent(context, indi);
    indi->AddEvent(ev);
    EXPECT_EQ(ev->date()->year, 1850);
    // The CONT line ended the event but was not used up, so it is what comes next, ahead of DEAT.
    const TGEDCOMLine &after = next();
    EXPECT_EQ(after.level, 2);
    EXPECT_EQ(after.tagCode, tagCONT);
}

// Neither date has a qualifier of its own, so the relation can only come from the QUAY line: r
// gives calculated and u gives about. No note may be made of it, unlike in files of other
// programs.
TEST_F(EventDialectTest, QualityOfGESWFilesQualifiesTheDate)
{
    readAs("GESW 2.1", "0 @I1@ INDI\n"
                       "1 BIRT\n2 DATE 1850\n2 QUAY r\n"
                       "1 DEAT\n2 DATE 1850\n2 QUAY u\n"
                       "0 TRLR\n");
    EXPECT_EQ(event("I1", 0)->date()->relation, rel_calculated);
    EXPECT_EQ(event("I1", 1)->date()->relation, rel_about);
    EXPECT_EQ(event("I1", 0)->NotesCount(), 0);
}

} // namespace
