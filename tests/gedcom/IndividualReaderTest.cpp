#include "common/EnglishTexts.h"
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileIndividual.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/Language.h"
#include "model/StringHashTable.h"

#include "ReaderTestSupport.h"

#include <QRegularExpression>

#include <functional>

using zolt::test::ReaderTest;

namespace
{

using Entries = QList<TStringHashTableEntry *>;

const char *codeLetter(TNameCode code)
{
    switch (code) {
    case namCalled:
        return "C";
    case namAlias:
        return "A";
    case namMarried:
        return "M";
    case namWrittenVersion:
        return "W";
    case namUnspecified:
        return "U";
    default:
        return "?";
    }
}

// "code|first names|last name|suffix" of a name.
QString describe(const TName *n)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(QLatin1String(codeLetter(n->code())), n->FirstNamePlain(), n->Lastname(),
             n->NameSuffix());
}

QStringList describeNames(const TIndividual *p)
{
    QStringList out;
    for (int i = 0; i < p->NameCount(); ++i)
        out << describe(p->NameGet(i));
    return out;
}

class IndividualReaderTest : public ReaderTest
{
public:
    TIndividual *person(const char *id) const
    {
        auto *rec = static_cast<TRecord *>(tree->INDIviduals.IDhashTable->GetPointer(id));
        return dynamic_cast<TIndividual *>(rec);
    }
    TStringHashTableEntry *familyEntry(const char *id) const
    {
        return tree->FAMilies.IDhashTable->Add(id, 0);
    }
    TStringHashTableEntry *personEntry(const char *id) const
    {
        return tree->INDIviduals.IDhashTable->Add(id, 0);
    }
    // The log lines without their "Line #n:" prefix.
    QStringList messages() const
    {
        static const QRegularExpression prefix(QStringLiteral("^Line #\\d+:"));
        QStringList out;
        for (QString l : logLines())
            out << l.remove(prefix);
        return out;
    }

    // Ends the read so far and starts another into a new tree.
    void freshTree()
    {
        newRead();
        FreeImportTries(*tree);
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        PrepareImportTries(*tree);
        headerSource = mergeSource = nullptr;
        records = 0;
    }

    TSource *mergeSource = nullptr;
    TSource *headerSource = nullptr;
    int records = 0;
    zolt::test::EnglishTexts english;

protected:
    // Reads a file the way the reader driver does, as far as persons go: the header,
    // then every INDI and _WITN record, also "0 @I5@INDI"; other records are passed.
    void dispatch(const TGEDCOMLine &line) override
    {
        const bool joined =
            line.tag.isEmpty() && line.value.startsWith(u'@') && line.value.endsWith(u"@INDI");
        if (line.level != 0) {
            ADD_FAILURE() << "a record left a line behind: " << line.value.toString().toStdString();
        } else if (line.tagCode == tagHEAD) {
            ReadGEDCOMHeader(context, headerSource);
        } else if (line.tagCode == tagINDI || line.tag == "_WITN" || joined) {
            ++records;
            ReadGEDCOMIndividual(context, mergeSource);
        } else {
            SkipGEDCOMStructure(context);
        }
    }
};

TEST_F(IndividualReaderTest, NamesAndTheirParts)
{
    readFixture(QStringLiteral("indi-names.ged"));
    struct Case {
        const char *id;
        QStringList names;
    } const cases[] = {
        // GIVN and SURN that repeat the NAME add nothing.
        {"N1", {"U|Hans|Meier|"}},
        // A second NAME is an alias; its GIVN fills the alias.
        {"N2", {"U|Hans|Meier|", "A|Johann|Maier|"}},
        // The given name at the start of the suffix is the first name.
        {"N3", {"U|Hans|Meier|jr."}},
        {"N4", {"U|Hans Peter|Meier|"}},
        {"N5", {"U|Hans Peter|Meier|", "W|Karl||"}},
        {"N6", {"M|Anna Maria|Schulz|", "M|Anna|Berg|", "W|Anne|Schultz|"}},
        // An affix is no part of a longer word.
        {"N7", {"U|Drusilla|Vanderbilt|"}},
        {"N8", {"U|Hans|Berg|jr."}},
        // A NAME without first names takes them from its GIVN.
        {"N9", {"U|Hans|Meier|"}},
        // Empty GIVN, SURN and NICK lines change and add nothing.
        {"N10",
         {"U|Hans|Huber|", "M||Schulz|", "W||Meyer|", "C|Hansi||", "A|Jean Meier||", "M||Meier|",
          "U||Maier|"}},
        {"N11", {"U|Hans Peter|Meier|"}},
        // CONC extends the name without its "a.k.a. " prefix.
        {"N12", {"A|Johann|Meier|"}},
        {"N13", {"U|Hans|Meier|", "A|Hans|Maier|"}},
        // An empty NAME still gives the person its name, filled by GIVN and SURN.
        {"N14", {"U|Eva|Roth|"}},
        // Outside a name structure GIVN and SURN add variants.
        {"N15", {"W|Karl||", "W||Kurz|"}},
        // Slashes in a SURN never reach the surname: the NAME line's surname stands.
        {"N16", {"U|Gunnora|Mistress|wife of Richard"}},
        {"N17", {"U|Eithne|Edna of Orkney|Edna of Orkney"}},
    };
    for (const Case &c : cases) {
        const TIndividual *p = person(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(describeNames(p), c.names) << c.id;
    }

    const TName *n3 = person("N3")->NameGet(0);
    EXPECT_EQ(n3->CulturalOrder(), namLastFirst);
    EXPECT_EQ(person("N6")->NameGet(0)->Rufname(), u"Anna");
    const TName *n7 = person("N7")->NameGet(0);
    EXPECT_EQ(n7->NamePrefix(), u"Dr");
    EXPECT_EQ(n7->SurnamePrefix(), u"Van");
    const TName *n8 = person("N8")->NameGet(0);
    EXPECT_EQ(n8->NamePrefix(), u"Dr.");
    EXPECT_EQ(n8->SurnamePrefix(), u"van der");
    // None of these lines is an error.
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(IndividualReaderTest, RomanizedAndPhoneticNames)
{
    readText("0 @I1@ INDI\n"
             "1 NAME Wang /Li/\n"
             "2 ROMN Wang /Li/\n"
             "3 TYPE pinyin\n"
             "3 GIVN Wang\n"
             "2 FONE Wan /Ri/\n"
             "3 TYPE kana\n"
             "3 NOTE sound\n"
             "2 ROMN Wang /Lee/\n"
             "3 TYPE other\n"
             "1 ROMN Out /Side/\n"
             "2 TYPE pinyin\n"
             "0 TRLR\n");
    TName *name = person("I1")->NameGet(0);
    ASSERT_EQ(name->Romanized().size(), 2);
    ASSERT_EQ(name->Phonetic().size(), 1);
    const TName *roman = name->Romanized().first();
    EXPECT_EQ(roman->code(), romanPinyin);
    EXPECT_EQ(roman->Firstname(), u"Wang");
    EXPECT_EQ(roman->Lastname(), u"Li");
    const TName *phon = name->Phonetic().first();
    EXPECT_EQ(phon->code(), phonKana);
    ASSERT_EQ(phon->NoteCount(), 1);
    EXPECT_EQ(phon->extension->FNotes.first()->Text, QStringList{"sound"});
    EXPECT_EQ(name->Romanized().last()->code(), romanOther);
    EXPECT_EQ(person("I1")->NameCount(), 1);

    // The unknown romanization type and the ROMN outside NAME with its sub-line.
    EXPECT_EQ(messages(), QStringList({"INDI Tag unknown: TYPE other",
                                       "ROMN Tag out of context: ROMN Out /Side/"}));
    EXPECT_EQ(context.SkippedLineCount, 1);
}

// A call name and a citation below ROMN or FONE are the variant's, not the name's
// or the person's.
TEST_F(IndividualReaderTest, CallNameAndCitationsOfAVariant)
{
    readText("0 @I1@ INDI\n"
             "1 NAME Taro /Yamada/\n"
             "2 SOUR @S1@\n"
             "2 ROMN Taro Jiro /Yamada/\n"
             "3 TYPE romaji\n"
             "3 _RUFNAME Jiro\n"
             "3 SOUR @S1@\n"
             "4 PAGE 7\n"
             "2 FONE /Jamada/\n"
             "3 SOUR @S1@\n"
             "1 SOUR @S1@\n"
             "0 @S1@ SOUR\n1 TITL Register\n"
             "0 TRLR\n");
    TIndividual *p = person("I1");
    TName *name = p->NameGet(0);
    EXPECT_EQ(name->Firstname(), u"Taro");
    EXPECT_EQ(name->SourceCitsCount(), 1);
    ASSERT_EQ(name->Romanized().size(), 1);
    TName *roman = name->Romanized().first();
    EXPECT_EQ(roman->Firstname(), u"Taro _Jiro_");
    ASSERT_EQ(roman->SourceCitsCount(), 1);
    EXPECT_EQ(roman->SourceCits().first()->page, u"7");
    EXPECT_EQ(name->Phonetic().first()->SourceCitsCount(), 1);
    EXPECT_EQ(p->SourceCitsCount(), 1);
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(IndividualReaderTest, NameLinesThatCannotBePlacedAreLogged)
{
    readFixture(QStringLiteral("indi-custom.ged"));
    readText("0 @I9@ INDI\n"
             "1 ALIA @I2@\n"
             "1 SURN Kurz\n"
             "2 CONC er\n"
             "1 NAME Hans /Meier/\n"
             "2 TYPE\n"
             "1 TYPE aka\n"
             "1 NAME Jo /Meier/\n"
             "2 SURN Meier\n"
             "3 CONC hof\n"
             "0 TRLR\n");
    const QStringList log = messages();
    // The unknown level-2 tag under NAME is logged with its path.
    EXPECT_TRUE(log.contains(u"INDI Tag unknown: NAME._XYZ name part"))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(u"INDI Tag unknown: ALIA @I2@"));
    EXPECT_TRUE(log.contains(u"INDI Tag unknown: TYPE aka"));
    // CONC lines continue a SURN, inside a name structure or outside; a surname the
    // NAME lacks is added to it. The first NAME line stays the primary name.
    EXPECT_FALSE(log.join(u'\n').contains(u"Concatenation of Name failed"));
    EXPECT_EQ(describeNames(person("I9")),
              QStringList({"U|Hans|Meier|", "W||Kurzer|", "A|Jo|Meier Meierhof|"}));

    // NAME._FORMERNAME becomes a name of its own with a note.
    const TIndividual *c1 = person("C1");
    ASSERT_EQ(c1->NameCount(), 2);
    EXPECT_EQ(describe(c1->NameGet(1)), u"U|Hans|Müller|");
    ASSERT_EQ(c1->NameGet(1)->NoteCount(), 1);
    EXPECT_EQ(c1->NameGet(1)->extension->FNotes.first()->Text, QStringList{"former name"});
}

TEST_F(IndividualReaderTest, RecordIdFormsAndTheMergeSourceCitation)
{
    mergeSource = new TSource;
    readText("0 @I5@INDI\n"
             "1 NAME Five /Joined/\n"
             "0 @W1@ _WITN\n"
             "1 NAME Witness /One/\n"
             "0 @I6@ INDI\n"
             "1 SOUR @S1@\n"
             "2 PAGE 12\n"
             "0 INDI\n"
             "1 NAME No /Id/\n"
             "0 TRLR\n");
    EXPECT_EQ(records, 4);
    EXPECT_EQ(tree->INDIviduals.size(), 4);
    ASSERT_NE(person("I5"), nullptr);
    EXPECT_EQ(person("I5")->GetLastName(), u"Joined");
    ASSERT_NE(person("W1"), nullptr);
    EXPECT_EQ(person("W1")->GetLastName(), u"One");

    // Every person cites the merge source, ahead of its own citations.
    for (const TIndividual *p : std::as_const(tree->INDIviduals)) {
        ASSERT_GE(p->SourceCitsCount(), 1);
        EXPECT_EQ(p->SourceCit(0)->source(), mergeSource);
    }
    const TIndividual *i6 = person("I6");
    ASSERT_EQ(i6->SourceCitsCount(), 2);
    EXPECT_EQ(i6->SourceCit(1)->page, u"12");
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(IndividualReaderTest, FamilyAndAssociationLinks)
{
    readFixture(QStringLiteral("indi-links.ged"));
    const TIndividualTempImport *imp = person("L1")->TempImport();
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->HASHfirstparents, familyEntry("F1"));
    ASSERT_NE(imp->HASHmoreparents, nullptr);
    EXPECT_EQ(Entries(*imp->HASHmoreparents), Entries({familyEntry("F2")}));
    ASSERT_NE(imp->HASHmarriages, nullptr);
    EXPECT_EQ(Entries(*imp->HASHmarriages), Entries({familyEntry("F3")}));

    struct Link {
        TStringHashTableEntry *object;
        const char *relation;
    } const links[] = {
        {familyEntry("F1"), "ADOPTED"},        {familyEntry("F1"), "UNCERTAIN"},
        {familyEntry("F1"), "FATHER-Adopted"}, {familyEntry("F1"), "MOTHER-Natural"},
        {personEntry("L2"), "Godfather"},
    };
    ASSERT_NE(imp->Asso, nullptr);
    ASSERT_EQ(imp->Asso->size(), std::size(links));
    for (size_t i = 0; i < std::size(links); ++i) {
        EXPECT_EQ(imp->Asso->at(i)->HASHobject, links[i].object) << i;
        EXPECT_EQ(imp->Asso->at(i)->relation, QLatin1String(links[i].relation)) << i;
    }
    EXPECT_EQ(messages(),
              QStringList({"PEDI type not supported. PEDI sealing",
                           "STAT type not supported. STAT proven", "empty marriage pointer FAMS @",
                           "Tag RELA not inside ASSO structure. Kind, Karl RELA friend",
                           "PEDI not supported in this context. PEDI birth",
                           "_FREL not supported in this context. _FREL Step"}));
    // None of them passes lines over.
    EXPECT_EQ(context.SkippedLineCount, 0);

    // A FAMC below the birth named the first parent family; the level-1 one follows.
    const TIndividualTempImport *l2 = person("L2")->TempImport();
    EXPECT_EQ(l2->HASHfirstparents, familyEntry("F4"));
    ASSERT_NE(l2->HASHmoreparents, nullptr);
    EXPECT_EQ(Entries(*l2->HASHmoreparents), Entries({familyEntry("F5")}));
}

TEST_F(IndividualReaderTest, ReferenceNumbersAndRecordDates)
{
    readFixture(QStringLiteral("indi-numbers.ged"));
    const TIndividual *r1 = person("R1");
    EXPECT_EQ(r1->AutomatedRecordID(), u"12");
    EXPECT_EQ(r1->AncestralFileNumber(), u"A-1");
    EXPECT_EQ(r1->RecordFileNumber(), u"7");
    ASSERT_EQ(r1->GetUserReferenceCount(), 2);
    EXPECT_EQ(r1->UserReferenceNumber(0), u"4711");
    EXPECT_EQ(r1->UserReferenceType(0), u"Kartei");
    EXPECT_EQ(r1->UserReferenceType(1), u"");
    EXPECT_EQ(r1->Modification(), ParseGEDCOMDateTime(QStringLiteral("12 MAY 2009 14:05:33")));
    EXPECT_EQ(r1->Creation(), GEDStrToDate("3 JAN 2001"));
    EXPECT_EQ(person("R2")->Creation(), GEDStrToDate("4 FEB 2002"));
    EXPECT_EQ(person("R2")->Modification(), GEDStrToDate("5 MAR 2003"));
    EXPECT_EQ(person("R3")->Modification(),
              ParseGEDCOMDateTime(QStringLiteral("12 MAY 2009 14:05:33")));
    EXPECT_EQ(person("R3")->Creation(), GEDStrToDate("1 JAN 2000"));
    EXPECT_GT(person("R3")->Creation(), 0);

    EXPECT_EQ(messages(), QStringList({"only one RIN per individual allowed. RIN 13",
                                       "only one AFN per individual allowed. AFN A-2"}));
}

TEST_F(IndividualReaderTest, ResidenceLinesFillThePrimaryResidence)
{
    readFixture(QStringLiteral("indi-residence.ged"));
    const TIndividual *a1 = person("A1");
    ASSERT_EQ(a1->EventCount(), 1);
    const TEvent *resi = a1->Event(0);
    EXPECT_EQ(resi->code, evRESI);
    ASSERT_NE(resi->address(), nullptr);
    EXPECT_EQ(resi->address()->eMail, QStringList({"hans@example.org", "second@example.org"}));
    EXPECT_EQ(resi->address()->phones, QStringList{" 0421 123 "}); // as read
    EXPECT_EQ(resi->address()->fax, QStringList{"0421 124"});
    EXPECT_EQ(resi->address()->postal, QStringList{"Hauptstr. 1"});
    ASSERT_NE(resi->xrec(), nullptr);
    EXPECT_EQ(resi->xrec()->IDlocation, "P7");

    // The residence of the file takes the lines; an ADDR structure is a residence
    // of its own.
    const TIndividual *a2 = person("A2");
    ASSERT_EQ(a2->EventCount(), 2);
    const TEvent *first = a2->Event(0);
    EXPECT_EQ(first->FDate.year, 1900);
    EXPECT_EQ(first->place.name, u"Bremen");
    ASSERT_NE(first->address(), nullptr);
    EXPECT_EQ(first->address()->phones, QStringList{"555"});
    const TEvent *second = a2->Event(1);
    EXPECT_EQ(second->code, evRESI);
    ASSERT_NE(second->address(), nullptr);
    EXPECT_TRUE(second->address()->postal.contains(u"Am Markt 1"));
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(IndividualReaderTest, AgeAndCauseOfDeath)
{
    readFixture(QStringLiteral("indi-death.ged"));
    struct Case {
        const char *id;
        int years, months;
        const char *cause;
    } const cases[] = {
        {"D1", 45, 3, ""},
        {"D2", 0, 7, ""},
        {"D4", -1, 0, "Fieber und Husten"}, // waited for the DEAT that came later
        {"D5", -1, 0, "Typhus"},            // no DEAT: one is made
        {"D6", -1, 0, "Unfall; Sturz im Wald"},
        {"D7", 80, 0, ""},
    };
    for (const Case &c : cases) {
        const TIndividual *p = person(c.id);
        ASSERT_EQ(p->EventCount(), 1) << c.id;
        const TEvent *death = p->Event(0);
        EXPECT_EQ(death->code, evDEAT) << c.id;
        EXPECT_EQ(death->Cause(), QLatin1String(c.cause)) << c.id;
        if (c.years < 0) continue;
        ASSERT_NE(death->Age(), nullptr) << c.id;
        EXPECT_EQ(death->Age()->years, c.years) << c.id;
        EXPECT_EQ(death->Age()->months, c.months) << c.id;
    }
    EXPECT_EQ(person("D4")->Event(0)->FDate.year, 1900);
    // An age that is not understood makes no death event.
    EXPECT_EQ(person("D3")->EventCount(), 0);
    EXPECT_EQ(messages(),
              QStringList({"INDI Tag unknown: AGE 45", "implicit declaration of DEAT  "}));
}

TEST_F(IndividualReaderTest, NotesCitationsAndMedia)
{
    readFixture(QStringLiteral("indi-notes.ged"));
    TIndividual *m1 = person("M1");
    EXPECT_EQ(describeNames(m1), QStringList({"U|Hans|Meier|", "W|Johann|Maier|"}));
    const TName *name = m1->NameGet(0);
    ASSERT_EQ(name->NoteCount(), 1);
    EXPECT_EQ(name->extension->FNotes.first()->Text, QStringList{"about the name"});
    EXPECT_EQ(name->SourceCitsCount(), 1);
    EXPECT_EQ(m1->SourceCitsCount(), 1); // the SOUR at level 1

    ASSERT_EQ(m1->NotesCount(), 2);
    EXPECT_EQ(m1->Note(0)->Text, QStringList{"person note"});
    EXPECT_EQ(m1->Note(0)->data.restriction, resNone);
    EXPECT_EQ(m1->Note(1)->Text, QStringList{"secret"});
    EXPECT_EQ(m1->Note(1)->data.restriction, resConfidential);
    const TIndividualTempImport *imp = m1->TempImport();
    ASSERT_NE(imp->HASHnotes, nullptr);
    EXPECT_EQ(Entries(*imp->HASHnotes), Entries({tree->Notes.IDhashTable->Add("N1", 0)}));

    // The PHOTO line made a media object; the primary photo leads the list.
    auto *photo = static_cast<TMultimedia *>(tree->Multimedias.IDhashTable->GetPointer("PHOTO1"));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->filename, u"C:\\Bilder\\hans.jpeg");
    EXPECT_EQ(photo->format, u"JPG");
    EXPECT_EQ(photo->title, u"Hans 1950");
    EXPECT_EQ(context.InlineObjectNumber, 2);
    ASSERT_NE(imp->HASHmultimedias, nullptr);
    EXPECT_EQ(Entries(*imp->HASHmultimedias),
              Entries({tree->Multimedias.IDhashTable->Add("O1", 0),
                       tree->Multimedias.IDhashTable->Add("PHOTO1", 0)}));
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(IndividualReaderTest, EarliestAncestorNoteIsSharedWithinARead)
{
    readText("0 @E1@ INDI\n1 EARL Y\n0 @E2@ INDI\n1 EARL  Y \n0 @E3@ INDI\n1 EARL N\n0 TRLR\n");
    TNote *note = context.EarliestAncestorNote;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Text, QStringList{"Earliest Ancestor"});
    EXPECT_EQ(note->XrefId(), "@EARL_Y@");
    ASSERT_EQ(person("E1")->NotesCount(), 1);
    EXPECT_EQ(person("E1")->Note(0), note);
    ASSERT_EQ(person("E2")->NotesCount(), 1);
    EXPECT_EQ(person("E2")->Note(0), note);
    EXPECT_EQ(note->data.usage, 2);
    EXPECT_EQ(person("E3")->NotesCount(), 0);
    EXPECT_EQ(messages(), QStringList{"INDI Tag unknown: EARL N"});
}

// Each read keeps its own state: a read beside another knows neither the custom tags
// its header declared nor the note its persons share.
TEST_F(IndividualReaderTest, ReadsSideBySideKeepTheirOwnState)
{
    open("0 HEAD\n1 SOUR FTW\n0 @A1@ INDI\n1 _DEG Doctor\n1 EARL Y\n0 TRLR\n");
    ReadGEDCOMHeader(context, headerSource);
    QBuffer otherFile;
    otherFile.setData("0 @B1@ INDI\n1 _DEG Doctor\n1 EARL Y\n0 TRLR\n");
    otherFile.open(QIODevice::ReadOnly);
    TGedReadContext other;
    other.tree = tree;
    BeginGEDCOMRead(other, &otherFile);

    ReadGEDCOMLine(other);
    next();
    ReadGEDCOMIndividual(context, nullptr);
    ReadGEDCOMIndividual(other, nullptr);
    EXPECT_EQ(ReadGEDCOMLine(other).tagCode, tagTRLR);

    const TIndividual *a = person("A1");
    const TIndividual *b = person("B1");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->EventCount(), 1);
    EXPECT_EQ(a->Event(0)->eventtype, u"Degree");
    EXPECT_EQ(b->EventCount(), 0);
    ASSERT_EQ(a->NotesCount(), 1);
    ASSERT_EQ(b->NotesCount(), 1);
    EXPECT_EQ(a->Note(0), context.EarliestAncestorNote);
    EXPECT_EQ(b->Note(0), other.EarliestAncestorNote);
    EXPECT_NE(a->Note(0), b->Note(0));
}

TEST_F(IndividualReaderTest, CustomTagsOfOtherPrograms)
{
    readFixture(QStringLiteral("indi-custom.ged"));
    TIndividual *c1 = person("C1");
    struct Case {
        TEventCode code;
        const char *type;
        const char *place;
        // The line's value: the event's detail where the event keeps its own tag
        // (written back as that tag's value), else the text of its own note.
        const char *value;
    } const cases[] = {
        {evEVEN, "Military Service", "", "Infanterie"}, // registered by the header (FTM)
        {evEVEN, "Hobby", "", "Fischer"},               // FACT
        {evEVEN, "Bürgerort", "", "Zürich"},            // _HEIM
        {evEVEN, "_MILI", "", "Grenadier"},
        {evRESI, "Lebensort", "Bremen", ""},
        {evEVEN, "Bürgerort", "Basel", ""},
        {evEVEN, "Employment", "", "Bäcker"},
        {evDSCR, "Eyes: blau", "", ""},
        {evTITL, "Graf von Berg", "", ""},
        {evCHR, "", "", "Godfather/Godmother: Tante Erna"}, // made for the godparent lines
        {evRESI, "Lebensort", "Hamburg", ""},
        {evEVEN, "Military", "", ""},
    };
    ASSERT_EQ(c1->EventCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const TEvent *ev = c1->Event(i);
        const Case &c = cases[i];
        EXPECT_EQ(ev->code, c.code) << i;
        EXPECT_EQ(ev->eventtype, QString::fromUtf8(c.type)) << i;
        EXPECT_EQ(ev->place.name, QString::fromUtf8(c.place)) << i;
        const QString value =
            ev->NotesCount() > 0 ? ev->Note(0)->Text.join(u'\n') : ev->detail();
        EXPECT_EQ(value, QString::fromUtf8(c.value)) << i;
    }
    EXPECT_EQ(c1->Event(0)->FDate.year, 1914);
    const TEvent *chr = c1->Event(9);
    ASSERT_NE(chr->xrec(), nullptr);
    ASSERT_NE(chr->xrec()->HASHwitnesses, nullptr);
    EXPECT_EQ(Entries(*chr->xrec()->HASHwitnesses), Entries({personEntry("C2")}));
    EXPECT_EQ(chr->xrec()->GEDwitnessfunc, QStringList{"GODPARENT"});
    ASSERT_NE(c1->Event(11)->xrec()->HASHnotes, nullptr);
    EXPECT_EQ(Entries(*c1->Event(11)->xrec()->HASHnotes),
              Entries({tree->Notes.IDhashTable->Add("N1", 0)}));
    EXPECT_EQ(c1->Modification(), ParseGEDCOMDateTime(QStringLiteral("12 MAY 2009 14:05:33")));
    EXPECT_EQ(tree->HomeIndividual, c1);

    EXPECT_EQ(messages(),
              QStringList({"INDI Tag unknown: NAME._XYZ name part",
                           "INDI.FACT converted to INDI.EVEN: FACT Fischer",
                           "implicit declaration of CHR  ", "INDI Tag unknown: _XYZ something",
                           "INDI Tag unknown: _LEBENSORT.DATE 1920", "INDI Tag unknown: DESI text",
                           "INDI Tag unknown: EYES "}));
    EXPECT_EQ(context.SkippedLineCount, 1); // the line below _XYZ
}

TEST_F(IndividualReaderTest, UnknownLinesAreKeptAsNotesWhenTheUserWantsThem)
{
    ExceptionsToNotes = 1;
    readText("0 @I1@ INDI\n"
             "1 NAME Hans /Meier/\n"
             "continued without level\n"
             "10 _DEEP x\n"
             "1 _XYZ something\n"
             "2 _SUB x\n"
             "3 _SUBSUB y\n"
             "1 SEX M\n"
             "0 TRLR\n");
    const TIndividual *p = person("I1");
    EXPECT_EQ(p->sex_code(), male);
    QStringList notes;
    for (int i = 0; i < p->NotesCount(); ++i)
        notes << p->Note(i)->Text.join(u'|');
    // The line without level has no tag to name: its text is the note, and the deeper
    // line after it is below it, not below the name.
    EXPECT_EQ(notes, QStringList({"continued without level|_DEEP x",
                                  "_XYZ something|_SUB x|_SUBSUB y"}));
    EXPECT_EQ(messages(),
              QStringList({"INDI Tag unknown: NAME. continued without level",
                           "INDI Tag unknown: _XYZ something"}));
}

// Nearly every person of another program's export has a change date, and most keep
// nothing of it as lines: those make no list of kept lines, whatever the answer about
// unknown data. What a change date does keep still goes below its anchor.
TEST_F(IndividualReaderTest, AChangeDateKeepsLinesOnlyWhenItHasAny)
{
    struct Case {
        int answer;
        const char *change;
        QStringList kept; // tag and value of each kept line, "-" for no list at all
    };
    const Case cases[] = {
        {2, "1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 12:30:00\n", {"-"}},
        {1, "1 CHAN\n2 DATE 1 JAN 2000\n", {"-"}},
        {1, "1 CHAN\n2 DATE 1 JAN 2000\n2 NOTE changed\n", {"CHAN ", "NOTE changed"}},
        {2, "1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 09:30:00\n", {"CHAN ", "TIME 09:30:00"}},
        {2, "1 CHAN\n2 DATE 1 JAN 2000\n2 NOTE changed\n", {"CHAN ", "NOTE changed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        freshTree();
        ExceptionsToNotes = c.answer;
        readText(QByteArray("0 @I1@ INDI\n1 SEX M\n") + c.change + "0 TRLR\n");
        const TIndividual *p = person("I1");
        ASSERT_TRUE(p);
        QStringList kept;
        if (!p->KeptLines()) kept << QStringLiteral("-");
        else
            for (const TKeptLine &line : *p->KeptLines())
                kept << KeptLineTag(line).toString() + u' ' + line.value;
        EXPECT_EQ(kept, c.kept);
        EXPECT_NE(p->Modification(), 0);
    }
}

TEST_F(IndividualReaderTest, DialectsOfOtherPrograms)
{
    struct Case {
        const char *name;
        QByteArray head;
        QByteArray record;
        std::function<void(TIndividual *)> check;
    } const cases[] = {
        {"GenDaWin baptism", "1 SOUR GenDaWin(c) 2003\n", "1 BAPM\n2 DATE 1900\n",
         [](TIndividual *p) { EXPECT_EQ(p->Event(0)->code, evCHR); }},
        {"other baptism", "1 SOUR ZOLT\n", "1 BAPM\n2 DATE 1900\n",
         [](TIndividual *p) { EXPECT_EQ(p->Event(0)->code, evBAPM); }},
        {"GEN-Master person note", "1 SOUR GEN-Master\n2 VERS 3.0\n",
         "1 NOTE  Todesursache: Fieber\n",
         [](TIndividual *p) {
             EXPECT_EQ(p->NotesCount(), 0);
             ASSERT_NE(p->FindPrimary(evDEAT), nullptr);
             EXPECT_EQ(p->FindPrimary(evDEAT)->Cause(), u"Fieber");
         }},
        // A name's note is no register note; it stays as it is.
        {"GEN-Master name note", "1 SOUR GEN-Master\n2 VERS 3.0\n",
         "1 NAME Hans /Meier/\n2 NOTE  Todesursache: Fieber\n",
         [](TIndividual *p) {
             EXPECT_EQ(p->EventCount(), 0);
             ASSERT_EQ(p->NameGet(0)->NoteCount(), 1);
             EXPECT_EQ(p->NameGet(0)->extension->FNotes.first()->Text,
                       QStringList{" Todesursache: Fieber"});
         }},
        {"chronicle birth name", "1 SOUR Ahnen-Chronik\n2 VERS 4\n",
         "1 NAME Anna /Berg/\n1 NOTE Geburtsname: Meier\n",
         [](TIndividual *p) {
             EXPECT_EQ(describeNames(p), QStringList({"U|Anna|Meier|", "M||Berg|"}));
             EXPECT_EQ(p->NotesCount(), 0);
         }},
        {"other birth name note", "1 SOUR ZOLT\n",
         "1 NAME Anna /Berg/\n1 NOTE Geburtsname: Meier\n",
         [](TIndividual *p) {
             EXPECT_EQ(describeNames(p), QStringList({"U|Anna|Berg|"}));
             EXPECT_EQ(p->NotesCount(), 1);
         }},
        {"EasyTree name citation and pointer tags", "1 SOUR EasyTree\n",
         "1 NAME Hans /Meier/\n2 SOUR @S1@\n1 _HOBBY @N3@\n",
         [](TIndividual *p) {
             EXPECT_EQ(p->NameGet(0)->SourceCitsCount(), 0);
             EXPECT_EQ(p->SourceCitsCount(), 1);
             ASSERT_EQ(p->EventCount(), 1);
             EXPECT_EQ(p->Event(0)->eventtype, u"_HOBBY");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshTree();
        readText("0 HEAD\n" + c.head + "0 @I1@ INDI\n" + c.record + "0 TRLR\n");
        TIndividual *p = person("I1");
        ASSERT_NE(p, nullptr);
        c.check(p);
    }
}

// Public files: every person record becomes a person, and every NAME and family
// link of a person (FAMC and FAMS, and FAMC below its events) arrives.
TEST_F(IndividualReaderTest, PublicFilesLoseNoPersonNorLink)
{
    const char *files[] = {"samples/Queen.ged",  "samples/royal92.ged",    "samples/kennedy.ged",
                           "samples/allged.ged", "samples/bach.ged",       "torture/TGC55CLF.ged",
                           "torture/TGC55C.ged", "gedcom555/555SAMPLE.GED"};
    for (const char *file : files) {
        SCOPED_TRACE(file);
        freshTree();

        // Counted from the text: the records and their level-1 lines.
        QFile f(zolt::test::gedcomSample(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        int persons = 0, named = 0, links = 0;
        bool inPerson = false, hasName = false, inBirth = false;
        static const QRegularExpression lineEnd(QStringLiteral("[\r\n]+"));
        static const QRegularExpression birth(QStringLiteral("^1 (BIRT|CHR|ADOP)\\b"));
        for (const QString &l : QString::fromLatin1(f.readAll()).split(lineEnd)) {
            const QString t = l.trimmed();
            if (t.startsWith(u"0 ")) {
                if (inPerson && hasName) ++named;
                inPerson = t.endsWith(u" INDI");
                hasName = false;
                persons += inPerson;
            }
            if (!inPerson) continue;
            if (t.startsWith(u"1 ")) inBirth = birth.match(t).hasMatch();
            hasName = hasName || t.startsWith(u"1 NAME");
            // The event reader takes FAMC below births, christenings and adoptions.
            if (t.startsWith(u"1 FAMC ") || t.startsWith(u"1 FAMS ") ||
                (inBirth && t.startsWith(u"2 FAMC ")))
                ++links;
        }

        readSample(QString::fromLatin1(file));
        EXPECT_EQ(records, persons);
        EXPECT_EQ(tree->INDIviduals.size(), persons);
        int withNames = 0, linksRead = 0;
        for (const TIndividual *p : std::as_const(tree->INDIviduals)) {
            withNames += p->NameCount() > 0;
            const TIndividualTempImport *imp = p->TempImport();
            ASSERT_NE(imp, nullptr);
            linksRead += imp->HASHfirstparents != nullptr;
            linksRead += imp->HASHmoreparents ? int(imp->HASHmoreparents->size()) : 0;
            linksRead += imp->HASHmarriages ? int(imp->HASHmarriages->size()) : 0;
        }
        EXPECT_GE(withNames, named);
        EXPECT_EQ(linksRead, links);
    }
}

} // namespace
