/*
 * Checks how labelled facts written in German inside a person's note become names, events, sources
 * and repositories. The first test reads its notes from a GEDCOM fixture, while the other two
 * build them in memory, and all of them end in ConvertCodedPersonNote. The checks then look at
 * both sides of the conversion: what was added to the person and the tree, and what text remains
 * in the note. The note pointer is part of the result, because it becomes null once the conversion
 * has used up the whole text.
 */
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileLabelled.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"

#include "ReaderTestSupport.h"

using zolt::test::ReaderTest;

namespace
{

class LabelledNoteTest : public ReaderTest
{
public:
    TIndividual *person(const QString &first, const QString &last)
    {
        auto *p = new TIndividual;
        p->SetFirstName(first);
        p->SetLastName(last);
        return p;
    }
    // Reads the next note of the fixture for p and converts it.
    TNote *convertNext(TIndividual *p)
    {
        // Skips other records up to the next NOTE. Notes are consumed in fixture order, so the
        // calls for Anna, Karl and Otto must follow the order of their notes in the file.
        while (next().tagCode != tagNOTE) {
        }
        TNote *note = ReadGEDCOMNote(context, p);
        // May set note to null, so the returned pointer also tells the caller whether any text was
        // left.
        ConvertCodedPersonNote(*tree, p, note);
        return note;
    }
    static TSource *citedSource(const TEvent *ev, int i = 0)
    {
        // Gives null for a missing event as well as for a citation index that has no entry.
        return ev && ev->SourceCit(i) ? ev->SourceCit(i)->source() : nullptr;
    }
};

TEST_F(LabelledNoteTest, RegisterFactsBecomeData)
{
    openFixture(QStringLiteral("labelled-notes.ged"));
    TSource *importSource = nullptr;
    ReadGEDCOMHeader(context, importSource);

    // Birth name and a birth certificate.
    TIndividual *anna = person(QStringLiteral("Anna"), QStringLiteral("Schulz"));
    auto *birth = new TEvent;
    birth->code = evBIRT;
    birth->FDate.SetGEDstr("1 JAN 1900");
    anna->AddEvent(birth);
    TNote *note = convertNext(anna);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->Text, QStringList({"Born in a village."}));
    EXPECT_TRUE(anna->HasNote(note));
    EXPECT_EQ(anna->GetLastName(), u"Meyer");
    ASSERT_EQ(anna->NameCount(), 2);
    // The surname she was created with, Schulz, moves to a second name marked as married, while
    // the birth name Meyer takes the primary place.
    EXPECT_EQ(anna->NameGet(1)->code(), namMarried);
    EXPECT_EQ(anna->NameGet(1)->Lastname(), u"Schulz");
    // The count stays at one because the certificate is attached to the birth event that already
    // exists.
    ASSERT_EQ(anna->EventCount(), 1);
    TSource *cert = citedSource(birth);
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->Abbr, QStringLiteral("Geburtsurkunde Anna Meyer ") + birth->date()->GetStr());
    EXPECT_EQ(cert->Text, QStringList({"Registriernummer 123 in Standesamt Nord"}));
    ASSERT_TRUE(cert->Repository);
    EXPECT_EQ(cert->Repository->name, u"Standesamt Nord");

    // A note of nothing but register facts disappears.
    TIndividual *karl = person(QStringLiteral("Karl"), QStringLiteral("Berg"));
    EXPECT_EQ(convertNext(karl), nullptr);
    EXPECT_EQ(karl->NotesCount(), 0);
    TEvent *kbirth = karl->FindPrimary(evBIRT);
    ASSERT_TRUE(kbirth);
    EXPECT_EQ(citedSource(kbirth)->Repository, cert->Repository); // made once
    EXPECT_EQ(citedSource(karl->FindPrimary(evCHR))->Text, QStringList({"Registriernummer 5"}));
    EXPECT_EQ(citedSource(karl->FindPrimary(evCHR))->Repository, nullptr);
    TEvent *communion = karl->FindPrimaryUserDefined(QStringLiteral("Kommunion"));
    ASSERT_TRUE(communion);
    // Kommunion is stored as a generic event, so it has to be looked up by its name instead of by
    // a code of its own.
    EXPECT_EQ(communion->code, evEVEN);
    EXPECT_EQ(communion->place.name, u"St. Anna");
    EXPECT_EQ(communion->date()->year, 1912);
    TSource *kommR = citedSource(communion);
    ASSERT_TRUE(kommR);
    EXPECT_EQ(kommR->Abbr, QStringLiteral("Registriernummer Kommunion Karl Berg ") +
                               communion->date()->GetStr());
    EXPECT_EQ(kommR->Text, QStringList({"Registriernummer K9 in Pfarramt"}));
    // Pfarramt is kept in the source text only and creates no repository.
    EXPECT_EQ(kommR->Repository, nullptr);
    TEvent *conf = karl->FindPrimary(evCONF);
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf->date()->year, 1914);
    EXPECT_EQ(citedSource(conf)->Text, QStringList({"Registriernummer 44 in Kirchenkreis"}));
    // Birth, christening, Kommunion and confirmation.
    EXPECT_EQ(karl->EventCount(), 4);

    TIndividual *otto = person(QStringLiteral("Otto"), QStringLiteral("Lang"));
    EXPECT_EQ(convertNext(otto), nullptr);
    TEvent *death = otto->FindPrimary(evDEAT);
    ASSERT_TRUE(death);
    EXPECT_EQ(death->Cause(), u"Fieber");
    ASSERT_EQ(death->SourceCitsCount(), 2);
    // The double space is where the date text would stand, as in Anna's certificate title; here it
    // is empty.
    EXPECT_EQ(citedSource(death, 0)->Abbr, u"Grab Otto Lang  in Friedhof Ost");
    EXPECT_EQ(citedSource(death, 0)->Text, QStringList({"17"}));
    EXPECT_EQ(citedSource(death, 0)->Repository->name, u"Friedhof Ost");
    EXPECT_EQ(citedSource(death, 1)->Abbr, u"Sterbeurkunde Otto Lang ");

    // Only the repositories that sources name were made.
    EXPECT_EQ(tree->REPOsitories.Count(), 2);
}

TEST_F(LabelledNoteTest, OnlyTheFirstOccurrenceOfALabelIsConverted)
{
    TIndividual *p = person(QStringLiteral("Eva"), QStringLiteral("Roth"));
    auto *note = new TNote;
    // The first line is cut back to "Text", the second keeps its repeated label and value, and the
    // blank third line is dropped.
    note->Text = QStringList({"Text Geburtsname: Weiss", "More Geburtsname: Schwarz", "  "});
    p->AddNote(note);
    TNote *n = note;
    ConvertCodedPersonNote(*tree, p, n);
    ASSERT_EQ(n, note);
    EXPECT_EQ(note->Text, QStringList({"Text", "More Geburtsname: Schwarz"}));
    EXPECT_EQ(p->GetLastName(), u"Weiss");

    // The same last name adds no married name.
    TIndividual *q = person(QStringLiteral("Udo"), QStringLiteral("Kern"));
    auto *same = new TNote;
    same->Text = QStringList({" Geburtsname: Kern"});
    q->AddNote(same);
    ConvertCodedPersonNote(*tree, q, same);
    EXPECT_EQ(same, nullptr);
    EXPECT_EQ(q->NameCount(), 1);
    // Only Eva's note is left, since Udo's emptied note is removed from the tree too.
    EXPECT_EQ(tree->Notes.Count(), 1);

    // Without a surname (or a name) the birth name is the surname, and no married name.
    for (TIndividual *r : {person(QStringLiteral("Ida"), QString()), new TIndividual}) {
        // The first person has a name with an empty surname, the second has no name at all; both
        // must end up with exactly one name.
        auto *birthName = new TNote;
        birthName->Text = QStringList({" Geburtsname: Vogt"});
        r->AddNote(birthName);
        ConvertCodedPersonNote(*tree, r, birthName);
        ASSERT_EQ(r->NameCount(), 1);
        EXPECT_EQ(r->GetLastName(), u"Vogt");
        EXPECT_NE(r->NameGet(0)->code(), namMarried);
    }

    TNote *none = nullptr;
    ConvertCodedPersonNote(*tree, q, none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(LabelledNoteTest, RegisterNumberBeforeTheCeremonyIsNoDate)
{
    TIndividual *p = person(QStringLiteral("Max"), QStringLiteral("Bauer"));
    auto *note = new TNote;
    // "Konfirmation:" occurs twice here. The first belongs to the register number label, so 12
    // must go to the source text and 1930 to the event date.
    note->Text = QStringList({" Registriernummer Konfirmation: 12 Konfirmation: 1930"});
    p->AddNote(note);
    ConvertCodedPersonNote(*tree, p, note);
    EXPECT_EQ(note, nullptr);
    TEvent *conf = p->FindPrimary(evCONF);
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf->date()->year, 1930);
    ASSERT_EQ(conf->SourceCitsCount(), 1);
    EXPECT_EQ(conf->SourceCit(0)->source()->Text, QStringList({"Registriernummer 12"}));
}

} // namespace
