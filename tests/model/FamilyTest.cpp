/*
 * Exercises a family record: how its partners are named, how families are ordered, how its child
 * list finds and numbers entries, and how paths such as "MARR[2].YEAR" read and write its data.
 * The later tests cover the list of names offered for those paths and the lookup of report objects
 * by output list. Records are made in the fixture's current tree and linked with its helpers,
 * which tie partners and children to the family from both sides. Where a test sets only one side
 * by hand, it does so to check that case and undoes it afterwards.
 */
#include "TreeFixture.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesRep.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"

#include <random>

using zolt::test::TreeTest;

namespace
{

class FamilyTest : public TreeTest
{
protected:
    // Takes a name in GEDCOM form, with the surname between slashes: "Hans Georg /Meier/" is later
    // shown as "Meier, Hans Georg". The person joins the current tree.
    static TIndividual *person(const char *gedname)
    {
        auto *p = new TIndividual;
        p->SetName(QString::fromUtf8(gedname));
        return p;
    }

    // A member, so that it exists before each test body starts and until after it ends; expected
    // words such as "unknown" and "married" are English.
    zolt::test::EnglishTexts english;
};

TEST_F(FamilyTest, NamesShowUnknownForAMissingPartner)
{
    TIndividual *hans = person("Hans Georg /Meier/");
    addEvent(hans, evBIRT, 1850);
    addEvent(hans, evDEAT, 1910);
    TFamily *fam = addFamily(hans, nullptr);
    EXPECT_EQ(fam->Names(), QStringLiteral("Meier, Hans Georg & unknown"));
    // The short form keeps the first forename, cuts the second to its initial and adds the years
    // of birth and death. Two spaces stand on each side of the "&".
    EXPECT_EQ(fam->NamesAndDatesShort(), QStringLiteral("Hans G. Meier (1850-1910)  &  unknown"));
    // The word for a missing partner is looked up when the name is asked for, so changing the
    // language takes effect at once.
    CurrentLanguage = lngGERMAN;
    auto *empty = new TFamily;
    EXPECT_EQ(empty->Names(), QStringLiteral("unbekannt & unbekannt"));
}

TEST_F(FamilyTest, FamiliesSortByMarriageOrDivorceThenPosition)
{
    auto *early = new TFamily;
    auto *undatedFirst = new TFamily;
    auto *divorced = new TFamily;
    auto *late = new TFamily;
    auto *undatedLast = new TFamily;
    // The families were created in the order the sort should produce, at positions 0 to 4. Their
    // events are added in another order, so event order cannot give the right result by chance.
    addEvent(late, evMARR, 1900);
    addEvent(early, evMARR, 1880);
    addEvent(divorced, evDIV, 1890);
    addEvent(undatedFirst, evMARR); // an event without date does not place it
    // Dated families among themselves by date; against undated ones the position
    // in the tree decides.
    TFamilies list{undatedLast, late, divorced, undatedFirst, early};
    list.SortByDate();
    // By date 1880, 1890 and 1900 place early, divorced and late. The undated two fall in by
    // position: 1 lies between 0 and 2, and 4 comes after 3.
    EXPECT_EQ(list, TFamilies({early, undatedFirst, divorced, late, undatedLast}));
    EXPECT_EQ(CompareFamiliesByDate(late, late), 0);
    EXPECT_GT(CompareFamiliesByDate(late, divorced), 0);

    // A person's own families follow the same order.
    auto *p = new TIndividual;
    for (TFamily *fam : {undatedLast, late, early}) {
        // Adding the marriage to the person does not stand in for the family's own pointer, so
        // both sides are set.
        fam->Husband = p;
        p->AddMarriage(fam);
    }
    p->SortMarriages();
    EXPECT_EQ(*p->FMarriages, TFamilies({early, late, undatedLast}));
}

// Say A is May 1900 at position 0, B is 1900 alone at position 1 and C is March 1900 at position
// 2. A comes before B and B before C by position, yet C comes before A by date. A sort that relies
// on a consistent order could lose entries or run out of bounds.
TEST_F(FamilyTest, SortingSurvivesAnOrderThatIsNotTransitive)
{
    // Year-only dates equal both fuller dates of their year, which differ: with the
    // positions as tie-break the order runs in a circle.
    QList<TFamily *> made;
    std::mt19937 random(7);
    for (int i = 0; i < 60; ++i) {
        auto *fam = new TFamily;
        // Sixty families share three years, so many comparisons end in a tie on the year.
        TEvent *ev = addEvent(fam, evMARR, 1900 + int(random() % 3));
        if (random() % 2) {
            ev->FDate.month = quint16(1 + random() % 12);
            // Days stop at 28, so that each is valid in every month.
            ev->FDate.day = quint16(1 + random() % 28);
        }
        made.append(fam);
    }
    TFamilies list(made.begin(), made.end());
    std::shuffle(list.begin(), list.end(), random);
    list.SortByDate();
    // With a circular order no sequence is the right one. What can be asked is that no family is
    // lost or doubled, which the size and the membership check show together.
    ASSERT_EQ(list.size(), made.size());
    for (TFamily *fam : made)
        EXPECT_TRUE(list.contains(fam));
}

// A large family finds its children and numbers new entries as a small one does,
// also after its entries were moved, swapped or taken out.
TEST_F(FamilyTest, LargeFamiliesFindAndNumberTheirChildren)
{
    TFamily *fam = addFamily(nullptr, nullptr);
    TChildren &children = *fam->Children;
    QList<TIndividual *> persons;
    for (int i = 0; i < 60; ++i) {
        persons << new TIndividual;
        addChild(fam, persons.last());
    }
    // Adding a person who is already a child must change nothing, so the count stays 60.
    children.Add(persons.at(10), csUnknown, csUnknown); // already a child
    ASSERT_EQ(children.count(), 60);
    EXPECT_EQ(children.flist.at(59)->entrynum, 60);
    // Checks that the lookup by person and the access by position agree for every entry, whatever
    // was done to the list before.
    const auto expectFound = [&] {
        for (int i = 0; i < children.count(); ++i)
            EXPECT_EQ(children.IndexOf(children.GetIndi(i)), i);
    };
    expectFound();

    // The numbers stay with the places: persons[0] moves to index 59 and takes over number 60, so
    // deleting that entry below leaves 59 as the highest.
    children.Exchange(0, 59);
    // Moves an entry in the list itself, without a call on the TChildren methods, so the lookup
    // must also notice changes it was not told about.
    children.flist.move(5, 40); // as the birth order code does
    expectFound();
    children.Delete(children.IndexOf(persons.at(0))); // the one numbered 60
    children.Remove(persons.at(30));
    EXPECT_EQ(children.IndexOf(persons.at(30)), -1);
    EXPECT_EQ(children.count(), 58);
    expectFound();
    auto *late = new TIndividual;
    addChild(fam, late);
    // Two of the 60 are gone, leaving indexes 0 to 57, so the new child stands at 58.
    EXPECT_EQ(children.IndexOf(late), 58);
    EXPECT_EQ(children.flist.at(58)->entrynum, 60); // one above the highest left

    // An emptied list starts numbering at 1 again. The persons themselves live on, which is why
    // `late` can be added once more.
    children.Clear();
    EXPECT_EQ(children.IndexOf(late), -1);
    addChild(fam, late);
    EXPECT_EQ(children.flist.at(0)->entrynum, 1);
}

TEST_F(FamilyTest, InfoPaths)
{
    TIndividual *husband = person("Hans /Meier/");
    TIndividual *wife = person("Anna /Weber/");
    TIndividual *stranger = person("Karl /Schulz/");
    addFamily(husband, nullptr); // the husband's first family
    TFamily *fam = addFamily(husband, wife);
    fam->MarriageStatus = msMarried;
    addChild(fam, new TIndividual);
    addChild(fam, new TIndividual);
    auto *note = new TNote;
    note->Text << "Hello";
    fam->AddNote(note);
    for (const char *page : {"p. 1", "p. 2"}) {
        auto *cit = new TSourceCit;
        cit->page = QString::fromUtf8(page);
        fam->AddSourceCit(cit);
    }
    // Comes before the picture on purpose: PICTURE and PICTURES[1] must skip the PDF and answer
    // with the second medium.
    auto *document = new TMultimedia;
    document->format = QStringLiteral("PDF");
    fam->AddMedium(document);
    auto *picture = new TMultimedia;
    picture->format = QStringLiteral("JPG");
    picture->filename = QStringLiteral("wedding.jpg");
    picture->title = QStringLiteral("Wedding");
    fam->AddMedium(picture);

    // `context` is the person from whose side PARTNER and INDI are resolved. `count` is what
    // GetInfoCount gives for the path alone, so it can be 0 although the value, which had a
    // context, is not empty.
    struct Case {
        const char *path;
        TIndividual *context;
        const char *value;
        int count;
    };
    // Dots separate the steps of a path, but not inside quotes, so "a.b" stays whole. Indexes
    // start at 1, and one beyond the end gives empty text and 0. Value and count are independent
    // answers: SOURCES[5].INDEX gives "5" although there are two citations.
    const Case cases[] = {
        {"<NEWLINE>", nullptr, "<NEWLINE>", 1},
        {"\"a.b\"", nullptr, "a.b", 1},
        {"STATUS", nullptr, "married", 1},
        {"STATUS_CODE", nullptr, "4", 0},
        {"HUSB_PARTNER_NO", nullptr, "2", 1},
        {"WIFE_PARTNER_NO", nullptr, "1", 1},
        {"NUMBER_OF_CHILDREN", nullptr, "2", 0},
        {"HUSB.\"h\"", nullptr, "h", 1},
        {"WIFE.\"w\"", nullptr, "w", 1},
        {"PARTNER.\"p\"", husband, "p", 0},
        {"PARTNER.\"p\"", nullptr, "", 0},
        {"INDI.\"i\"", wife, "i", 0},
        {"INDI.\"i\"", stranger, "", 0},
        {"NOTES[1].TEXT", nullptr, "Hello\r\n", 1},
        {"NOTES[2].TEXT", nullptr, "", 0},
        {"NOTES[ALL]", nullptr, "", 1},
        {"SOURCES[2].PAGE", nullptr, "p. 2", 1},
        {"SOURCES[5].PAGE", nullptr, "", 0},
        {"SOURCES[5].INDEX", nullptr, "5", 0},
        {"SOURCES[ALL]", nullptr, "", 2},
        {"PICTURE.FILENAME", nullptr, "wedding.jpg", 0},
        {"PICTURES[1].TITLE", nullptr, "Wedding", 1},
        {"PICTURES[2].TITLE", nullptr, "", 0},
        {"PICTURES", nullptr, "", 1},
        // The status tells of a marriage the file gave no event for.
        {"MARR", nullptr, "", 1},
        {"MARR.DATE", nullptr, "", 0},
        {"DIV", nullptr, "", 0},
        {"NOSUCHNAME", nullptr, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(fam->GetInfoX(path, nullptr, c.context), QString::fromUtf8(c.value));
        EXPECT_EQ(fam->GetInfoCount(path), c.count);
    }
    EXPECT_EQ(fam->GetInfo(QStringLiteral("PARTNER.\"p\"")), QString());

    // As with the marriage above, the status alone makes DIV count as 1 without any event.
    fam->MarriageStatus = msDivorced;
    EXPECT_EQ(fam->GetInfo(QStringLiteral("STATUS")), QStringLiteral("divorced"));
    EXPECT_EQ(fam->GetInfoCount(QStringLiteral("DIV")), 1);
    addEvent(fam, evMARR, 1900);
    TEvent *primary = addEvent(fam, evMARR, 1905);
    // The second marriage is made primary so that the primary event and the first one give
    // different years, 1905 and 1900.
    primary->isprimary = true;
    EXPECT_EQ(fam->GetInfoCount(QStringLiteral("MARR")), 2);
    EXPECT_EQ(fam->GetInfoCount(QStringLiteral("MARR[ALL]")), 2);
    // Without an index the primary event answers, with one the n-th.
    EXPECT_EQ(fam->GetInfo(QStringLiteral("MARR.YEAR")), QStringLiteral("1905"));
    EXPECT_EQ(fam->GetInfo(QStringLiteral("MARR[1].YEAR")), QStringLiteral("1900"));
    EXPECT_EQ(fam->GetInfo(QStringLiteral("MARR[3].YEAR")), QString());
    EXPECT_EQ(fam->GetInfoCount(QStringLiteral("MARR[3].YEAR")), 0);
    EXPECT_EQ(fam->GetInfo(QStringLiteral("EVENTS[2].YEAR")), QStringLiteral("1905"));
    EXPECT_EQ(fam->GetInfoCount(QStringLiteral("EVENTS")), 2);
}

TEST_F(FamilyTest, PartnerNumbersOfMissingPartnersAreEmpty)
{
    TIndividual *husband = person("Hans /Meier/");
    TIndividual *wife = person("Anna /Weber/");
    const TFamily *noWife = addFamily(husband, nullptr);
    const TFamily *noHusband = addFamily(nullptr, wife);
    auto *nobody = new TFamily;
    // A partner whose list does not hold the family has no position either.
    auto *unlisted = new TFamily;
    unlisted->Husband = husband;
    for (TFamily *fam :
         {const_cast<TFamily *>(noWife), const_cast<TFamily *>(noHusband), nobody, unlisted})
        for (const char *path : {"WIFE_PARTNER_NO", "HUSB_PARTNER_NO"}) {
            const QString p = QString::fromUtf8(path);
            // Only a partner whose own list holds the family has a number: the husband of noWife
            // and the wife of noHusband. The first letter of the path tells which partner is asked
            // for.
            const bool present =
                (fam == noWife && p.startsWith(u'H')) || (fam == noHusband && p.startsWith(u'W'));
            EXPECT_EQ(fam->GetInfo(p).isEmpty(), !present) << path;
            EXPECT_EQ(fam->GetInfoCount(p), present ? 1 : 0) << path;
        }
    // Undoes the one-sided link before the records are freed, as the husband's list never held
    // this family.
    unlisted->Husband = nullptr;
}

TEST_F(FamilyTest, SetInfoWritesByPath)
{
    auto *fam = new TFamily;
    fam->SetInfo(QStringLiteral("XREF_ID"), QStringLiteral("F12"));
    ASSERT_NE(fam->xrec, nullptr);
    EXPECT_EQ(fam->xrec->export_id, QByteArray("F12"));
    fam->SetInfo(QStringLiteral("XREF_ID"), QStringLiteral("F13"));
    EXPECT_EQ(fam->xrec->export_id, QByteArray("F13"));
    // Ids that would break the written line or its pointers are refused.
    for (const char *bad : {"@F1@", "F 1", "F1\n1 NOTE x", "F1\r", "", "F\t1"}) {
        SCOPED_TRACE(bad);
        fam->SetInfo(QStringLiteral("XREF_ID"), QString::fromUtf8(bad));
        EXPECT_EQ(fam->xrec->export_id, QByteArray("F13"));
    }
    // Drops the stored id, so that the next line can show a refused one does not create an xrec
    // either.
    fam->XREFdone();
    fam->SetInfo(QStringLiteral("XREF_ID"), QStringLiteral("@F1@"));
    EXPECT_EQ(fam->xrec, nullptr);

    // A missing partner is made and linked both ways.
    fam->SetInfo(QStringLiteral("WIFE.LASTNAME"), QStringLiteral("Weber"));
    ASSERT_NE(fam->wife, nullptr);
    EXPECT_EQ(fam->wife->FMarriages ? *fam->wife->FMarriages : TFamilies(), TFamilies({fam}));
    EXPECT_EQ(fam->Husband, nullptr);

    // ADD appends, a number within the list changes that note, and a number past the end appends
    // one: [7] with one note present makes the second, not the seventh.
    fam->SetInfo(QStringLiteral("NOTES[ADD].TEXT"), QStringLiteral("first"));
    fam->SetInfo(QStringLiteral("NOTES[1].TEXT"), QStringLiteral("changed"));
    fam->SetInfo(QStringLiteral("NOTES[7].TEXT"), QStringLiteral("second"));
    ASSERT_EQ(fam->NotesCount(), 2);
    EXPECT_EQ(fam->Note(0)->Text, QStringList{"changed"});
    EXPECT_EQ(fam->Note(1)->Text, QStringList{"second"});
    EXPECT_EQ(fam->Note(0)->data.usage, 1);

    // ADD makes a new citation even when the text repeats. A path without an index writes to the
    // first, so only that one becomes "p. 9".
    fam->SetInfo(QStringLiteral("SOURCES[ADD].PAGE"), QStringLiteral("p. 1"));
    fam->SetInfo(QStringLiteral("SOURCES[ADD].PAGE"), QStringLiteral("p. 1"));
    fam->SetInfo(QStringLiteral("SOURCES.PAGE"), QStringLiteral("p. 9"));
    ASSERT_EQ(fam->SourceCitsCount(), 2);
    EXPECT_EQ(fam->SourceCit(0)->page, QStringLiteral("p. 9"));
    EXPECT_EQ(fam->SourceCit(1)->page, QStringLiteral("p. 1"));

    // The first write creates the marriage and [1] then finds it, so year and month land in the
    // same event. [2] is past the end and makes a second.
    fam->SetInfo(QStringLiteral("MARR.YEAR"), QStringLiteral("1900"));
    fam->SetInfo(QStringLiteral("MARR[1].MONTH"), QStringLiteral("5"));
    ASSERT_EQ(fam->EventCount(), 1);
    EXPECT_EQ(fam->Event(0)->FDate.year, 1900);
    EXPECT_EQ(fam->Event(0)->FDate.month, 5);
    fam->SetInfo(QStringLiteral("MARR[2].YEAR"), QStringLiteral("1910"));
    ASSERT_EQ(fam->EventCount(), 2);
    EXPECT_EQ(fam->Event(1)->code, evMARR);
    EXPECT_EQ(fam->Event(1)->FDate.year, 1910);
    fam->SetInfo(QStringLiteral("NOSUCHNAME"), QStringLiteral("x"));
    EXPECT_EQ(fam->EventCount(), 2);
}

// Writes each direct item as "name:lngid". Items below a group are not descended into, and a group
// without a name shows as ":5050".
QStringList itemNames(const TParserObjects *v)
{
    QStringList out;
    for (int i = 0; i < v->Count(); ++i)
        out << v->GetItem(i)->name + u':' + QString::number(v->GetItem(i)->lngid);
    return out;
}

TEST_F(FamilyTest, SchemaOffersTheAskedNames)
{
    TEventCodeSet single, multiple;
    single.set(evMARR);
    single.set(evDIV);
    multiple.set(evMARR);
    // With the first flag true the list also offers SOURCES, NOTES, PICTURES, EVENTS and the facts
    // from `multiple`; the second call passes false and gets none of these. The expected fact ids
    // are 9100 plus the event code for `single` and 9400 plus the code for `multiple`.
    TParserObjects *full =
        TFamily::getProperties({ofFamNo, ofPartner}, {}, {}, single, multiple, true, false);
    EXPECT_EQ(itemNames(full), QStringList({"STATUS:5047", "FAM_NO:8219", "HUSB:5021", "WIFE:5022",
                                            "PARTNER:5023", ":5050", "SOURCES:5150", "NOTES:5200",
                                            "PICTURE:8221", "PICTURES:8220"}));
    const TParserObjects *facts = full->GetItem(5);
    QStringList factNames = itemNames(facts);
    // Facts are ordered by their displayed text, so the names are sorted for comparison, and the
    // loop below checks the displayed order itself, ignoring case.
    factNames.sort();
    EXPECT_EQ(factNames, QStringList({"DIV:" + QString::number(9100 + evDIV), "EVENTS:9100",
                                      "MARR:" + QString::number(9100 + evMARR),
                                      "MARR:" + QString::number(9400 + evMARR)}));
    for (int i = 1; i < facts->Count(); ++i)
        EXPECT_LE(facts->GetItem(i - 1)->DisplayText().toUpper(),
                  facts->GetItem(i)->DisplayText().toUpper());
    // The caller owns the returned list; `facts` belongs to it and must not be used after this.
    delete full;

    TParserObjects *plain =
        TFamily::getProperties({ofPartnerNo}, {}, {}, single, multiple, false, false);
    EXPECT_EQ(itemNames(plain), QStringList({"STATUS:5047", "PARTNER_NO:8235", "HUSB:5021",
                                             "WIFE:5022", ":5050", "PICTURE:8221"}));
    EXPECT_EQ(itemNames(plain->GetItem(4)),
              QStringList({"DIV:" + QString::number(9100 + evDIV),
                           "MARR:" + QString::number(9100 + evMARR)}));
    delete plain;
}

// The least a report object needs to be found: it registers with its family on construction and
// leaves on destruction, so the family must outlive it. The other overrides answer with nothing,
// as only the lookup is under test.
class TestFamRep : public TRep
{
public:
    TestFamRep(TFamily *fam, TRepList *list) : TRep(nullptr, nullptr, list, nullptr), fam(fam)
    {
        fam->RepAdd(this);
    }
    ~TestFamRep() override { fam->RepRemove(this); }
    QString GetInfo(const QString &, TRepList *) override { return {}; }
    int GetInfoCount(const QString &) override { return 0; }
    void PerformMethod(TParserTree *) override {}
    TFamily *fam;
};

TEST_F(FamilyTest, RepsAreFoundByTheirOutputList)
{
    auto *fam = new TFamily;
    TRepList one, two;
    auto *a = new TestFamRep(fam, &two);
    auto *b = new TestFamRep(fam, &one);
    // The number counts from 1 within the given output list, not over all reports of the family:
    // `a` was registered first but is number 1 of `two`, while `b` is number 1 of `one`.
    EXPECT_EQ(fam->GetRepInList(1, &one), b);
    EXPECT_EQ(fam->GetRepInList(1, &two), a);
    EXPECT_EQ(fam->GetRepInList(2, &two), nullptr);
    // Both go before the lists they were given. When the last one has left, the family holds no
    // report list at all.
    delete a;
    delete b;
    EXPECT_EQ(fam->Freps, nullptr);
}

} // namespace
