#include "gedcom/GEDCOMfileFamily.h"
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/StringHashTable.h"

#include "ReaderTestSupport.h"

using zolt::test::ReaderTest;

namespace
{

class FamilyReaderTest : public ReaderTest
{
public:
    // The family registered under id.
    TFamily *family(const char *id) const
    {
        auto *rec = static_cast<TRecord *>(tree->FAMilies.IDhashTable->GetPointer(QByteArray(id)));
        return dynamic_cast<TFamily *>(rec);
    }
    // The trie entry a reference to the person id resolves through.
    TStringHashTableEntry *person(const char *id) const
    {
        return tree->INDIviduals.IDhashTable->Add(QByteArray(id), 0);
    }
    TStringHashTableEntry *medium(const char *id) const
    {
        return tree->Multimedias.IDhashTable->Add(QByteArray(id), 0);
    }
    // The codes and types of a family's events: "MARR:Y DIV:".
    static QString events(const TFamily *fam)
    {
        QStringList list;
        for (int i = 0; i < fam->EventCount(); ++i)
            list.append(QString::fromLatin1(EventTag(fam->Event(i)->code)) + u':' +
                        fam->Event(i)->eventtype);
        return list.join(u' ');
    }

    TSource *mergeSource = nullptr;

protected:
    // Hands the level-0 records of a fixture or text to the readers as the driver
    // does; other records are passed over.
    void dispatch(const TGEDCOMLine &line) override
    {
        if (line.level != 0) return;
        switch (line.tagCode) {
        case tagFAM:
            ReadGEDCOMFamily(context, mergeSource);
            break;
        case tag_LOC:
        case tagPLAC:
        case tag_PLAC:
        case tag_PLAC_DEFN:
            ReadGEDCOMPlace(context);
            break;
        default:
            // "@F5@FAM": the driver hands such a line to the family reader.
            if (line.tag.isEmpty() && line.value.endsWith(u"@FAM"))
                ReadGEDCOMFamily(context, mergeSource);
            break;
        }
    }
};

TEST_F(FamilyReaderTest, PartnersChildrenAndTheirRelations)
{
    context.ChildStatusTexts.insert("C1", QStringLiteral("Adoptiert"));
    context.ChildStatusTexts.insert("C2", QStringLiteral("pflegekind"));
    context.ChildStatusTexts.insert("C3", QStringLiteral("totgeboren"));
    context.ChildStatusTexts.insert("C4", QStringLiteral("Zwilling"));
    readFixture(QStringLiteral("fam-partners.ged"));

    const TFamily *f1 = family("F1");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->xrec->HASHhusband, person("I1"));
    EXPECT_EQ(f1->xrec->HASHwife, person("I2"));
    ASSERT_NE(f1->xrec->HASHchildren, nullptr);
    const QList<TFamilyChildXref *> &children = *f1->xrec->HASHchildren;
    struct Case {
        const char *child;
        TChildRelation frel;
        TChildRelation mrel;
    } const cases[] = {
        {"I3", csGenetic, csGenetic},    // no relation line
        {"I4", csAdoptive, csGenetic},   // words in any case
        {"I5", csFoster, csUnsecured},   // digits
        {"I6", csStep, csUnknown},       // German words; a member of the family is no relation
        {"I7", csGenetic, csGenetic},    // PEDI other than biological changes nothing
        {"I8", csGenetic, csGenetic},    // PEDI biological resets both
        {"I9", csUnsecured, csUnknown},  // 6 is no relation digit
        {"I10", csAdoptive, csAdoptive}, // child status texts, in any case
        {"I11", csFoster, csFoster},     // "pflegekind"
        {"I12", csGenetic, csGenetic},   // other texts become a note
        {"I13", csGenetic, csGenetic},   // a status no CSTA record defined is logged
    };
    ASSERT_EQ(children.size(), std::size(cases));
    for (qsizetype i = 0; i < children.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.child);
        EXPECT_EQ(children[i]->hashchild, person(c.child));
        EXPECT_EQ(children[i]->frel, c.frel);
        EXPECT_EQ(children[i]->mrel, c.mrel);
        EXPECT_EQ(children[i]->shortnote != nullptr, i == 9);
    }
    // Other status texts become the child's note; a second one joins the first.
    EXPECT_EQ(children[9]->shortnote->Text, QStringList({"totgeboren", "Zwilling"}));

    // The id ran into the word FAM. Relation and status lines below no child's link
    // change nothing and are logged as unknown data; a later partner waits beside the
    // earlier one until the file is read; an empty link names nobody.
    const TFamily *f2 = family("F2");
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->xrec->HASHchildren, nullptr);
    EXPECT_EQ(f2->xrec->HASHhusband, person("I20"));
    ASSERT_NE(f2->xrec->morePartners, nullptr);
    ASSERT_EQ(f2->xrec->morePartners->size(), 2u);
    EXPECT_EQ(f2->xrec->morePartners->at(0).entry, person("I20"));
    EXPECT_EQ(f2->xrec->morePartners->at(1).entry, person("I21"));
    EXPECT_TRUE(f2->xrec->morePartners->at(1).husband);
    EXPECT_EQ(f2->xrec->HASHwife, nullptr);
    EXPECT_EQ(logLines(), QStringList({"Line #32:FAM Tag unknown: CSTA @C7@",
                                       "Line #34:_FREL not supported in this context. _FREL ADOPTED",
                                       "Line #35:CSTA not supported in this context. CSTA @C3@"}));
    EXPECT_EQ(tree->FAMilies.size(), 2);
}

TEST_F(FamilyReaderTest, MarriageStatusWordsAndDigits)
{
    readFixture(QStringLiteral("fam-status.ged"));
    // A word or code of no known status (F2, F7, F8) is logged and kept, and leaves the
    // status other lines give (F8's UMAR).
    const TMarriageStatus expected[] = {
        msDivorced,  msUnknown,   msMarried,  msUnmarried, msUnmarried, // F1-F5
        msUnsecured, msUnknown,   msUnmarried, msUnmarried, msDivorced, // F6-F10
        msUnknown,   msMarried,   msDivorced, msUnmarried, msUnknown,   // F11-F15
        msUnmarried, msUnmarried, msUnknown,  msDivorced,               // F16-F19
    };
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const QByteArray id = "F" + QByteArray::number(i + 1);
        SCOPED_TRACE(id.toStdString());
        const TFamily *f = family(id.constData());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->MarriageStatus, expected[i]);
    }
    EXPECT_EQ(logLines(), QStringList({"Line #5:FAM Tag unknown: _MSTAT married",
                                       "Line #15:FAM Tag unknown: _MSTAT 5",
                                       "Line #18:FAM Tag unknown: _MSTAT Unknown",
                                       "Line #24:FAM Tag unknown: _VWMAST 3",
                                       "Line #32:FAM UTYP value unknown: UTYP 9"}));
}

TEST_F(FamilyReaderTest, MarriageAndDivorceTypesSetTheStatus)
{
    readFixture(QStringLiteral("fam-marriage.ged"));
    struct Case {
        const char *id;
        TMarriageStatus status;
        const char *events;
        TMarriageStatus resolved; // after the family's links are made
    } const cases[] = {
        {"F1", msMarried, "", msMarried},
        {"F2", msMarried, "MARR:", msMarried},
        {"F3", msUnmarried, "", msUnmarried},
        // Kept for its note reference, which is not resolved yet.
        {"F4", msUnmarried, "MARR:", msUnmarried},
        {"F5", msUnmarried, "", msUnmarried},
        {"F6", msMarried, "", msMarried},
        // A "not divorced" that carries a place and a citation keeps them, and its
        // event makes no divorce.
        {"F7", msMarried, "DIV:", msMarried},
        {"F8", msDivorced, "", msDivorced},
        {"F9", msDivorced, "DIV:", msDivorced},
        // Kept for its attendee.
        {"F10", msMarried, "MARR:", msMarried},
        {"F11", msUnknown, "ENGA: MARR:civil", msMarried},
        // A real divorce after the "not divorced" one counts.
        {"F12", msMarried, "DIV: DIV:", msDivorced},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        TFamily *f = family(c.id);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->MarriageStatus, c.status);
        EXPECT_EQ(events(f), QString::fromLatin1(c.events));
        for (int i = 0; i < f->EventCount(); ++i)
            EXPECT_EQ(f->Event(i)->entrynum, i);
        f->XRef();
        EXPECT_EQ(f->MarriageStatus, c.resolved);
    }
    const TEvent *f2 = family("F2")->Event(0);
    EXPECT_EQ(f2->date()->GEDstr(), "1900");
    const TEvent *f7 = family("F7")->Event(0);
    EXPECT_EQ(f7->place.name, u"Bremen");
    EXPECT_EQ(f7->SourceCitsCount(), 1);
    EXPECT_EQ(family("F12")->Event(0)->NotesCount(), 1);
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(u'\n').toStdString();
}

TEST_F(FamilyReaderTest, MarriageWitnesses)
{
    readFixture(QStringLiteral("fam-witnesses.ged"));
    const auto witnesses = [this](const TEvent *ev) {
        QList<TStringHashTableEntry *> list;
        if (ev->xrec()->HASHwitnesses) list = *ev->xrec()->HASHwitnesses;
        for (const QString &role : ev->xrec()->GEDwitnessfunc)
            EXPECT_EQ(role, u"WITNESS_OF_MARRIAGE");
        EXPECT_EQ(ev->xrec()->GEDwitnessfunc.size(), list.size());
        return list;
    };
    using Entries = QList<TStringHashTableEntry *>;

    // A religious-marriage witness before the religious marriage is its witness too;
    // the marriage witness after it, with no other marriage, makes a marriage of its own.
    const TFamily *f1 = family("F1");
    ASSERT_EQ(events(f1), u"MARR:_RMARR MARR:");
    EXPECT_EQ(witnesses(f1->Event(0)), Entries({person("I1"), person("I2"), person("I4")}));
    EXPECT_EQ(f1->Event(0)->date()->GEDstr(), "1900");
    EXPECT_EQ(witnesses(f1->Event(1)), Entries({person("I3")}));

    // The primary marriage is the religious one: _MWITN goes to the next marriage.
    const TFamily *f2 = family("F2");
    ASSERT_EQ(f2->EventCount(), 2);
    EXPECT_EQ(witnesses(f2->Event(0)), Entries({person("I6")}));
    EXPECT_EQ(witnesses(f2->Event(1)), Entries({person("I5")}));

    const TFamily *f3 = family("F3");
    ASSERT_EQ(f3->EventCount(), 1);
    EXPECT_EQ(witnesses(f3->Event(0)), Entries({person("I7")}));

    EXPECT_EQ(logLines(), QStringList({"Line #7:implicit declaration of MARR _MWITN @I3@",
                                       "Line #17:implicit declaration of MARR _MWITN @I7@"}));
}

TEST_F(FamilyReaderTest, ReferencesNotesResidenceAndOtherFields)
{
    context.FamSchemaTags.Add("_HOCHZEIT", QStringLiteral("Hochzeit"));
    readFixture(QStringLiteral("fam-fields.ged"));
    const TFamily *f1 = family("F1");
    ASSERT_NE(f1, nullptr);

    // The first record number; a further one is kept as read, logged.
    EXPECT_EQ(f1->AutomatedRecordID(), u"17");
    ASSERT_EQ(f1->GetUserReferenceCount(), 2);
    EXPECT_EQ(f1->UserReferenceNumber(0), u"55");
    EXPECT_EQ(f1->UserReferenceType(0), u"Box");
    EXPECT_EQ(f1->UserReferenceNumber(1), u"123");
    EXPECT_EQ(f1->UserReferenceType(1), u"RFN");
    EXPECT_EQ(f1->xrec->MarriedName, u"Miller");

    EXPECT_EQ(events(f1), u"EVEN:Standesamtliche Eheschließung EVEN:Lebensgemeinschaft RESI: "
                          u"EVEN:Hochzeit");
    EXPECT_EQ(f1->Event(3)->date()->GEDstr(), "1902");
    const TAddress *address = f1->Event(2)->address();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->postal.value(0), u"Main Street 1");
    EXPECT_EQ(address->phones, QStringList({"555-1234"}));
    EXPECT_EQ(address->eMail, QStringList({"mail@example.org"}));

    ASSERT_EQ(f1->NotesCount(), 1);
    EXPECT_EQ(f1->Note(0)->Text, QStringList({"A family note"}));
    EXPECT_EQ(f1->SourceCitsCount(), 1);
    ASSERT_NE(f1->xrec->HASHmultimedias, nullptr);
    EXPECT_EQ(*f1->xrec->HASHmultimedias, THashList({medium("O1")}));
    EXPECT_EQ(f1->Modification(), ParseGEDCOMDateTime(QStringLiteral("12 MAY 2009 14:05:33")));
    EXPECT_EQ(f1->Creation(), GEDStrToDate("1 JAN 2000"));

    // Phone without an address: a residence is made for it. ORDI is a marriage only
    // in files of one program.
    const TFamily *f2 = family("F2");
    ASSERT_EQ(events(f2), u"RESI:");
    EXPECT_EQ(f2->Event(0)->address()->phones, QStringList({"555-9999"}));

    EXPECT_EQ(logLines(),
              QStringList({
                  "Line #4:only one RIN per family allowed. RIN 18 ",
                  "Line #7:RFN tag not supported in in FAMily. Converting to REFN: RFN 123 ",
                  "Line #8:TYPE tag not supported in this context: TYPE stray",
                  "Line #29:FAM Tag unknown: _XYZ foo",
                  "Line #33:FAM Tag unknown: ORDI ",
              }));
    EXPECT_EQ(context.SkippedLineCount, 2);
}

TEST_F(FamilyReaderTest, OrdinationIsAMarriageInFilesOfOneProgram)
{
    tree->GEDSource.internal = QStringLiteral("PRO-GEN 3.0");
    readText("0 @F1@ FAM\n1 ORDI\n2 DATE 1880\n1 MARR\n2 DATE 1881\n0 TRLR\n");
    const TFamily *f = family("F1");
    ASSERT_EQ(f->EventCount(), 2);
    EXPECT_EQ(f->Event(0)->code, evMARR);
    EXPECT_EQ(f->Event(0)->date()->GEDstr(), "1880");
    EXPECT_EQ(f->Event(1)->entrynum, 1);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(FamilyReaderTest, EveryFamilyCitesTheMergeSource)
{
    mergeSource = new TSource;
    readText("0 @F1@ FAM\n1 SOUR @S1@\n0 @F2@ FAM\n0 TRLR\n");
    for (const char *id : {"F1", "F2"}) {
        const TFamily *f = family(id);
        ASSERT_GE(f->SourceCitsCount(), 1) << id;
        EXPECT_EQ(f->SourceCit(0)->source(), mergeSource) << id;
    }
    EXPECT_EQ(family("F1")->SourceCitsCount(), 2);
}

TEST_F(FamilyReaderTest, PlaceRecords)
{
    readFixture(QStringLiteral("fam-places.ged"));
    ASSERT_EQ(tree->Locations.size(), 5);
    struct Case {
        const char *id;
        const char *name;
        const char *zipcode;
        float latitude;
        float longitude;
    } const cases[] = {
        {"L1", "Berlin", "10115", 52.52f, 13.40f},
        {"L2", "", "12345", 52.5f, 13.4f},
        {"L3", "Hamburg", "", TLocation::NotSet, TLocation::NotSet},
        {"", "Potsdam", "", -52.4f, -13.1f}, // "0 _PLAC Potsdam" has no id
        {"L5", "Bonn", "", 50.7f, TLocation::NotSet},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const TLocation *place = tree->Locations.at(i);
        EXPECT_EQ(place->name, QString::fromUtf8(c.name));
        EXPECT_EQ(place->zipcode, QString::fromUtf8(c.zipcode));
        EXPECT_FLOAT_EQ(place->latitude, c.latitude);
        EXPECT_FLOAT_EQ(place->longitude, c.longitude);
        if (*c.id) {
            EXPECT_EQ(tree->Locations.IDhashTable->GetPointer(QByteArray(c.id)), place);
        }
    }
    const TLocation *berlin = tree->Locations.at(0);
    ASSERT_EQ(berlin->NotesCount(), 1);
    EXPECT_EQ(berlin->Note(0)->Text, QStringList({"Capital"}));
    EXPECT_EQ(berlin->SourceCitsCount(), 1);
    ASSERT_NE(berlin->xrec->HASHmultimedias, nullptr);
    EXPECT_EQ(*berlin->xrec->HASHmultimedias, THashList({medium("O1")}));

    EXPECT_EQ(logLines(),
              QStringList({"Line #7:Tag not supported in extended locations: TYPE DEGREE",
                           "Line #13:Tag not supported in extended locations: TYPE DEGREE",
                           "Line #16:Tag not supported in extended locations: ABBR Bln",
                           "Line #19:Map information not supported in extended locations: MAP 53.5",
                           "Line #20:Tag not supported in extended locations: _XYZ foo"}));
    EXPECT_EQ(context.SkippedLineCount, 1);
}

TEST_F(FamilyReaderTest, TwoDigitLevelsAndContinuationText)
{
    // Levels up to 99 inside the record and inside its events; a line without level
    // (level 10) belongs to the structure above it.
    readText("0 @F1@ FAM\n1 MARR\n2 DATE 1900\n15 _X a\n99 _Y b\n1 _NAME Smith\n"
             "more text\n1 HUSB @I1@\n98 _Z c\n1 WIFE @I2@\n0 TRLR\n");
    const TFamily *f = family("F1");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(events(f), u"MARR:");
    EXPECT_EQ(f->xrec->MarriedName, u"Smith");
    EXPECT_EQ(f->xrec->HASHhusband, person("I1"));
    EXPECT_EQ(f->xrec->HASHwife, person("I2"));
    EXPECT_EQ(logLines(), QStringList({"Line #4:unknown tag in EVENT:  _X a",
                                       "Line #7:FAM Tag unknown:  more text",
                                       "Line #9:FAM Tag unknown: _Z c"}));
}

TEST_F(FamilyReaderTest, PublicSamples)
{
    readSample(QStringLiteral("torture/TGC55CLF.ged"));
    EXPECT_EQ(tree->FAMilies.size(), 7);
    const TFamily *f = family("FAMILY1");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->xrec->HASHhusband, person("PERSON1"));
    EXPECT_EQ(f->xrec->HASHwife, person("PERSON2"));
    EXPECT_EQ(f->xrec->HASHchildren->size(), 2);
    EXPECT_EQ(
        events(f),
        u"MARR:Man and Wife EVEN:NCHI ENGA:ENGA MARB:MARB MARC:MARC MARL:MARL "
        u"MARS:MARS DIV:DIV DIVF: ANUL: CENS:CENS EVEN:EVEN SLGS:");
    for (int i = 0; i < f->EventCount(); ++i)
        EXPECT_EQ(f->Event(i)->entrynum, i);
    EXPECT_EQ(f->NotesCount(), 1);
    EXPECT_EQ(f->SourceCitsCount(), 1);
    EXPECT_EQ(f->xrec->HASHmultimedias->size(), 1);
    EXPECT_EQ(f->UserReferenceNumber(0), u"User Reference Number");
    EXPECT_EQ(f->AutomatedRecordID(), u"1");
    EXPECT_GT(f->Modification(), 0);
    EXPECT_EQ(family("ADOPTIVE_PARENTS")->xrec->HASHwife, person("PERSON6"));
    // The submitter of a family is not taken over.
    EXPECT_EQ(logLines(), QStringList({"Line #1347:FAM Tag unknown: SUBM @SUBMITTER@"}));

    // The same families in UTF-16 of either byte order.
    for (const char *name : {"gedcom555/555SAMPLE.GED", "gedcom555/555SAMPLE16LE.GED",
                             "gedcom555/555SAMPLE16BE.GED"}) {
        SCOPED_TRACE(name);
        FreeImportTries(*tree);
        PrepareImportTries(*tree);
        readSample(QString::fromLatin1(name));
        const TFamily *f1 = family("F1");
        const TFamily *f2 = family("F2");
        ASSERT_TRUE(f1 && f2);
        EXPECT_EQ(f1->xrec->HASHhusband, person("I1"));
        EXPECT_EQ(f1->xrec->HASHwife, person("I2"));
        EXPECT_EQ(f1->xrec->HASHchildren->at(0)->hashchild, person("I3"));
        EXPECT_EQ(events(f1), u"MARR:");
        EXPECT_EQ(f2->xrec->HASHhusband, person("I1"));
        EXPECT_EQ(f2->xrec->HASHchildren->at(0)->hashchild, person("I3"));
    }
}

} // namespace
