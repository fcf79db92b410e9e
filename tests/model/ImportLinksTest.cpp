/*
 * Checks how a read turns ids into links between persons, families, notes, media, sources and
 * events. While records are built, each reference is only an entry in a trie for its id, kept in
 * the import record of the person, family or other object that names it. The fixture's resolve()
 * then runs the steps in a fixed order: persons, families, the mending of links that one side made
 * alone, and last the release of import records and tries. The tests cover references before their
 * record, ids without a record, repeated ids, records freed during the read, and reads broken off
 * before the resolution. The last test looks up places and submitters directly, without the tries.
 */
#include "TreeFixture.h"

#include "model/GEDCOMclassesImport.h"

using zolt::test::TreeTest;

namespace
{

// Builds records the way the GEDCOM readers do: ids and references go through
// the id tries, and links are made only by the resolution at the end.
class ImportLinksTest : public TreeTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the tries are prepared on its tree. From here on the
        // tree counts as loading, until FreeImportTries ends it.
        TreeTest::SetUp();
        PrepareImportTries(*tree);
    }

    TIndividual *person(const char *id, const char *sex = "")
    {
        // The record enters the tree's person list without an append here; the order of the calls
        // to person() is therefore the file position that some tests rely on.
        auto *p = new TIndividual;
        p->PrepareForImport(id);
        p->SetSexFast(QString::fromLatin1(sex));
        return p;
    }
    TFamily *family(const char *id)
    {
        auto *f = new TFamily;
        f->XREFprepare(id);
        return f;
    }
    TStringHashTableEntry *indiRef(const char *id)
    {
        // The entry can be asked for before or after the record exists. It stands for the id, not
        // for a record, which is what lets a family name a person who comes later in the file.
        return RegisterImportReference(tree->INDIviduals.IDhashTable, id);
    }
    TStringHashTableEntry *famRef(const char *id)
    {
        return RegisterImportReference(tree->FAMilies.IDhashTable, id);
    }
    static TFamilyChildXref *addChild(TFamily *f, TStringHashTableEntry *child,
                                      TChildRelation frel = csGenetic,
                                      TChildRelation mrel = csGenetic)
    {
        // Only the family's side of the link is made, like a CHIL line. A test that wants the
        // person's side as well must also call addFamc, and some leave one side out on purpose.
        auto *link = new TFamilyChildXref;
        link->hashchild = child;
        link->frel = frel;
        link->mrel = mrel;
        // The list is made with the first child, so a family without children has a null pointer
        // here. It owns the links appended to it.
        if (!f->xrec->HASHchildren)
            f->xrec->HASHchildren = std::make_unique<TOwningList<TFamilyChildXref>>();
        f->xrec->HASHchildren->append(link);
        return link;
    }
    void addFams(TIndividual *p, const char *famId)
    {
        AddImportReference(p->TempImport()->HASHmarriages, tree->FAMilies.IDhashTable, famId);
    }
    void addFamc(TIndividual *p, const char *famId)
    {
        TIndividualTempImport *imp = p->TempImport();
        // The first family goes into a single field and only further ones into a list, so the
        // calls must come in the order of the FAMC lines.
        if (!imp->HASHfirstparents)
            imp->HASHfirstparents = famRef(famId);
        else
            AddImportReference(imp->HASHmoreparents, tree->FAMilies.IDhashTable, famId);
    }
    static void addAsso(TIndividual *p, TStringHashTableEntry *target, const QString &relation)
    {
        // The target may be an entry of the person trie or of the family trie; the same list holds
        // both, and the resolution treats them differently.
        TIndividualTempImport *imp = p->TempImport();
        if (!imp->Asso) imp->Asso = std::make_unique<TOwningList<TAssoTemp>>();
        auto *a = new TAssoTemp;
        a->HASHobject = target;
        a->relation = relation;
        imp->Asso->append(a);
    }

    // The reader's resolution of persons and families, then the end of the read.
    void resolve()
    {
        // The loops walk copies, so the steps called below may change the tree's own lists without
        // upsetting the iteration.
        const TIndividuals persons = tree->INDIviduals;
        const TFamilies families = tree->FAMilies;
        for (TIndividual *p : persons)
            p->XRef();
        // All families are resolved before any person's XREFpostfamily, which compares the two
        // sides and would otherwise take a link the family has yet to make for a missing one.
        for (qsizetype i = 0; i < families.size(); ++i) {
            families[i]->XRef();
            // Keeps the file position, by which families without a dated event are ordered later.
            // It lives in the import record, so it is gone after XREFdone.
            if (families[i]->xrec) families[i]->xrec->SortHelper = int(i);
        }
        for (TIndividual *p : persons) {
            p->XREFpostfamily();
            p->FinishImport();
        }
        // The families' import records must last until every person is finished, as mending and
        // ordering still use them.
        for (TFamily *f : families)
            f->XREFdone();
        // The tries go last, because the import records released above hold pointers to their
        // entries.
        FreeImportTries(*tree);
    }
};

TEST_F(ImportLinksTest, ChildNamedBeforeItsRecordIsLinked)
{
    TFamily *fam = family("@F1@");
    fam->xrec->HASHhusband = indiRef("@I1@");
    fam->xrec->HASHwife = indiRef("@I2@");
    TFamilyChildXref *link = addChild(fam, indiRef("@I3@"), csAdoptive, csGenetic);
    // The note hangs on the child link, not on the person. The resolution hands this very object
    // to the child, as the comparison of pointers below shows.
    auto *shortnote = new TNote;
    shortnote->Text << "step-son";
    link->shortnote = shortnote;

    TIndividual *father = person("@I1@", "M");
    addFams(father, "@F1@");
    TIndividual *mother = person("@I2@", "F");
    addFams(mother, "@F1@");
    TIndividual *child = person("@I3@");
    addFamc(child, "@F1@");
    resolve();

    EXPECT_EQ(fam->Husband, father);
    EXPECT_EQ(fam->wife, mother);
    ASSERT_EQ(fam->Children->count(), 1);
    EXPECT_EQ(fam->Children->GetIndi(0), child);
    EXPECT_EQ(fam->Children->GetFRel(0), csAdoptive);
    EXPECT_EQ(fam->Children->GetMRel(0), csGenetic);
    EXPECT_EQ(child->ChildOfFamilies, TFamilies({fam}));
    EXPECT_EQ(child->father(), father);
    EXPECT_EQ(child->mother(), mother);
    EXPECT_EQ(child->Note(0), shortnote);
    EXPECT_EQ(father->MarriageCount(), 1);
    EXPECT_EQ(mother->GetMarriage(0), fam);
    // Links made by a read are not edits, so the tree must not appear changed afterwards.
    EXPECT_FALSE(tree->Touched());
}

TEST_F(ImportLinksTest, UndefinedIdsLinkNothingAndCreateNoRecords)
{
    TIndividual *p = person("@I1@");
    TIndividualTempImport *imp = p->TempImport();
    // Of the two notes named here only @N1@ gets a record, further down. The undefined one must
    // drop out without leaving a gap, so the defined note ends up at index 0.
    AddImportReference(imp->HASHnotes, tree->Notes.IDhashTable, "@N9@");
    AddImportReference(imp->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    AddImportReference(imp->HASHmultimedias, tree->Multimedias.IDhashTable, "@M9@");
    addFamc(p, "@F9@");
    addFams(p, "@F9@");
    addAsso(p, indiRef("@I9@"), QStringLiteral("Pate"));
    TFamily *fam = family("@F1@");
    fam->xrec->HASHhusband = indiRef("@I9@");
    addChild(fam, indiRef("@I8@"));
    AddImportReference(fam->xrec->HASHnotes, tree->Notes.IDhashTable, "@N9@");
    // An empty id is no reference at all.
    AddImportReference(fam->xrec->HASHnotes, tree->Notes.IDhashTable, "");
    auto *note = new TNote("@N1@");
    note->Text << "defined";
    resolve();

    ASSERT_EQ(p->NotesCount(), 1);
    EXPECT_EQ(p->Note(0), note);
    // The usage counts links that were really made: one, from the person.
    EXPECT_EQ(note->data.usage, 1);
    EXPECT_EQ(p->MediaCount(), 0);
    EXPECT_TRUE(p->ChildOfFamilies.isEmpty());
    EXPECT_EQ(p->MarriageCount(), 0);
    // An association as godparent normally creates a christening; with an undefined godparent no
    // such event may appear.
    EXPECT_EQ(p->EventCount(), 0);
    EXPECT_EQ(fam->Husband, nullptr);
    EXPECT_EQ(fam->Children->count(), 0);
    EXPECT_EQ(fam->NotesCount(), 0);
    // Had the lookup of an unknown id created a placeholder record, these three sizes would be
    // larger.
    EXPECT_EQ(tree->Notes.size(), 1);
    EXPECT_EQ(tree->INDIviduals.size(), 1);
    EXPECT_EQ(tree->FAMilies.size(), 1);
}

TEST_F(ImportLinksTest, RepeatedIdResolvesToTheLaterRecord)
{
    TFamily *fam = family("@F1@");
    // Both references to @I1@ share one entry, and the second record takes it over. The link
    // therefore depends on what the entry holds at the end, not on where in the file the reference
    // stood.
    fam->xrec->HASHhusband = indiRef("@I1@"); // before both records
    TIndividual *first = person("@I1@", "M");
    TIndividual *second = person("@I1@", "M");
    addChild(fam, indiRef("@I1@")); // after both
    resolve();

    EXPECT_EQ(tree->INDIviduals, TIndividuals({first, second}));
    EXPECT_EQ(fam->Husband, second);
    EXPECT_EQ(fam->Children->GetIndi(0), second);
    EXPECT_EQ(second->MarriageCount(), 1);
    // The first record stays in the tree, but no link reaches it.
    EXPECT_EQ(first->MarriageCount(), 0);
    EXPECT_TRUE(first->ChildOfFamilies.isEmpty());
}

TEST_F(ImportLinksTest, ReadLeavesNoTriesOrImportRecords)
{
    EXPECT_TRUE(tree->isloading);
    EXPECT_NE(tree->Locations.IDhashTable.get(), nullptr);
    TIndividual *resolved = person("@I1@");
    addFams(resolved, "@F1@");
    TFamily *fam = family("@F1@");
    // This reference belongs to the tree itself and not to a record, so the end of the read has to
    // clear it separately; it would otherwise point into a freed trie.
    tree->HASHhomeIndividual = indiRef("@I1@");
    resolve();

    EXPECT_FALSE(tree->isloading);
    EXPECT_EQ(tree->HASHhomeIndividual, nullptr);
    for (const TIDhashTableHolder *h :
         {&tree->INDIviduals.IDhashTable, &tree->FAMilies.IDhashTable, &tree->Notes.IDhashTable,
          &tree->Multimedias.IDhashTable, &tree->SOURces.IDhashTable,
          &tree->REPOsitories.IDhashTable, &tree->Locations.IDhashTable})
        EXPECT_EQ(h->get(), nullptr);
    // Persons and families mark the end of their import state differently: a person by its
    // tempmode, a family by a null xrec.
    EXPECT_EQ(resolved->tempmode, tmNone);
    EXPECT_EQ(fam->xrec, nullptr);

    // A read broken off before the resolution: the end still releases every
    // import record, whose entries would otherwise point into freed tries.
    PrepareImportTries(*tree);
    TIndividual *pending = person("@I2@");
    addFams(pending, "@F2@");
    TFamily *pendingFam = family("@F2@");
    addChild(pendingFam, indiRef("@I2@"));
    FreeImportTries(*tree);
    EXPECT_EQ(pending->tempmode, tmNone);
    EXPECT_EQ(pendingFam->xrec, nullptr);
    EXPECT_EQ(tree->INDIviduals.IDhashTable.get(), nullptr);
    EXPECT_FALSE(tree->isloading);
}

TEST_F(ImportLinksTest, IdsOfEarlierUseNeverReachTheNewRead)
{
    // Ends the read begun in SetUp, so that the leftover table below exists outside any read.
    FreeImportTries(*tree);
    auto *older = new TIndividual;
    tree->INDIviduals.HashPrepare(); // left over, e.g. by a writer
    RegisterImportRecord(tree->INDIviduals.IDhashTable, "@I1@", older);

    // Preparing must start from empty tries. If it kept the table above, @I1@ would still lead to
    // the older person, who would become the husband of a family from another file.
    PrepareImportTries(*tree);
    TFamily *fam = family("@F1@");
    fam->xrec->HASHhusband = indiRef("@I1@");
    resolve();

    EXPECT_EQ(fam->Husband, nullptr);
    EXPECT_EQ(older->MarriageCount(), 0);
}

TEST_F(ImportLinksTest, RecordFreedMidReadTakesItsImportRecordAndIdAlong)
{
    TFamily *fam = family("@F1@");
    fam->xrec->HASHhusband = indiRef("@I1@");
    addChild(fam, indiRef("@I2@"));
    // This person holds a reference of each kind a person can have here: own family, first and
    // further parents, note and association. Deleting it has to release them all while the tries
    // are still alive.
    TIndividual *gone = person("@I1@", "M");
    addFams(gone, "@F1@");
    addFamc(gone, "@F2@");
    addFamc(gone, "@F3@");
    AddImportReference(gone->TempImport()->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    addAsso(gone, famRef("@F2@"), QStringLiteral("ADOPTED"));
    TIndividual *child = person("@I2@");
    addFamc(child, "@F1@");
    addFams(child, "@F2@");
    TFamily *goneFam = family("@F2@");
    // The two records to be deleted name each other and are also named by records that stay, so
    // either one could leave a dangling pointer behind.
    goneFam->xrec->HASHwife = indiRef("@I2@");
    addChild(goneFam, indiRef("@I1@"));
    AddImportReference(goneFam->xrec->HASHmultimedias, tree->Multimedias.IDhashTable, "@M1@");

    // The entries themselves stay, since others still use them; what has to go is their pointer to
    // the record. That is why fam's husband resolves to null instead of to freed memory.
    delete gone;
    delete goneFam;
    resolve();

    // The freed records' ids resolve to nothing: no link reaches freed memory.
    EXPECT_EQ(fam->Husband, nullptr);
    // The surviving child stands at index 0 and its other family is gone, so the deletion harms
    // only links to the deleted records.
    EXPECT_EQ(fam->Children->GetIndi(0), child);
    EXPECT_EQ(child->ChildOfFamilies, TFamilies({fam}));
    EXPECT_EQ(child->MarriageCount(), 0);
}

TEST_F(ImportLinksTest, AssociationWithAFamilySetsTheChildRelations)
{
    struct Case {
        const char *relation;
        TChildRelation frel, mrel;
    };
    // The family's CHIL line gives csGenetic to both parents.
    const Case cases[] = {
        {"ADOPTED", csAdoptive, csAdoptive},
        {"FOSTER", csFoster, csFoster},
        {"BIRTH", csGenetic, csGenetic},
        {"UNCERTAIN", csUnsecured, csUnsecured},
        {"FATHER-STEP", csStep, csGenetic},
        {"FATHER-FOSTER", csFoster, csGenetic},
        {"FATHER-ADOPTED", csAdoptive, csGenetic},
        {"MOTHER-BIRTH", csGenetic, csGenetic},
        {"MOTHER-UNCERTAIN", csGenetic, csUnsecured},
        {"MOTHER-STEP", csGenetic, csStep},
        {"adopted", csGenetic, csGenetic},
        {"FATHER-XYZ", csGenetic, csGenetic},
    };
    QList<std::pair<TIndividual *, TFamily *>> made;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Each row gets a family and a child of its own, all resolved in one read, so rows cannot
        // influence each other's links.
        const QByteArray famId = "@F" + QByteArray::number(i) + "@";
        const QByteArray indiId = "@I" + QByteArray::number(i) + "@";
        TFamily *fam = family(famId);
        addChild(fam, indiRef(indiId));
        TIndividual *child = person(indiId);
        addFamc(child, famId);
        addAsso(child, famRef(famId), QString::fromLatin1(cases[i].relation));
        made.append({child, fam});
    }
    resolve();

    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].relation);
        const auto [child, fam] = made[i];
        ASSERT_EQ(fam->Children->count(), 1);
        EXPECT_EQ(fam->Children->GetFRel(0), cases[i].frel);
        EXPECT_EQ(fam->Children->GetMRel(0), cases[i].mrel);
        // The QByteArray makes this a comparison of text; two plain char pointers would be
        // compared by address.
        const bool known = QByteArray(cases[i].relation) != "adopted" &&
                           QByteArray(cases[i].relation) != "FATHER-XYZ";
        ASSERT_EQ(child->NotesCount(), known ? 0 : 1);
        if (!known) {
            // The text ends after "family " because these families have no partners whose names
            // could follow.
            EXPECT_EQ(child->Note(0)->Text, QStringList{QStringLiteral("unknown relation: ") +
                                                        QString::fromLatin1(cases[i].relation) +
                                                        QStringLiteral(" to family ")});
        }
    }
}

TEST_F(ImportLinksTest, PedigreeToAFamilyWithoutChildLineMakesTheChild)
{
    TFamily *fam = family("@F1@");
    fam->xrec->HASHhusband = indiRef("@I1@");
    person("@I1@", "M");
    TIndividual *child = person("@I2@");
    addFamc(child, "@F1@");
    // The family has no link for this child, so the link is made while both sides are brought
    // together. It starts with unknown relations, and the association then settles only the
    // father's, hence csFoster beside csUnknown.
    addAsso(child, famRef("@F1@"), QStringLiteral("FATHER-FOSTER"));
    resolve();

    ASSERT_EQ(fam->Children->count(), 1);
    EXPECT_EQ(fam->Children->GetIndi(0), child);
    EXPECT_EQ(fam->Children->GetFRel(0), csFoster);
    EXPECT_EQ(fam->Children->GetMRel(0), csUnknown);
    EXPECT_EQ(child->ChildOfFamilies, TFamilies({fam}));
}

TEST_F(ImportLinksTest, AssociationWithAPerson)
{
    TIndividual *child = person("@I1@");
    TIndividual *godfather = person("@I2@", "M");
    godfather->SetLastName(QStringLiteral("Meier"));
    // The underscores mark the call name and must not show up in the note below, which reads
    // "Meier, Hans Peter".
    godfather->SetFirstName(QStringLiteral("_Hans_ Peter"));
    TIndividual *other = person("@I3@");
    TIndividual *baptised = person("@I4@");
    // This person already has a christening, unlike the child above. The godparent must join it
    // and not bring about a second one.
    TEvent *chr = addEvent(baptised, evCHR, 1801);
    addAsso(child, indiRef("@I2@"), QStringLiteral("Pate"));
    addAsso(child, indiRef("@I3@"), QStringLiteral("DISTINCT_FROM"));
    addAsso(child, indiRef("@I2@"), QStringLiteral("Neighbour"));
    // The lower-case spelling is not recognised and becomes a note, whereas "taufpatin" in the
    // next line is accepted as it stands.
    addAsso(child, indiRef("@I3@"), QStringLiteral("distinct_from"));
    addAsso(baptised, indiRef("@I2@"), QStringLiteral("taufpatin"));
    resolve();

    // The christening is made for the godparent's witness record.
    const TEvent *made = child->FindPrimary(evCHR);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->AttendantsCount(), 1);
    const TWitnessRecord *w = made->attendants()->at(0);
    EXPECT_EQ(w->indi, godfather);
    EXPECT_EQ(w->code, wiGodParent);
    // The witness record ties both persons together: it sits in the christening of the child,
    // names the godfather, and points to a witness event in the godfather's own list, which in
    // turn leads back to the christening.
    EXPECT_EQ(w->witnessedrec, child);
    ASSERT_NE(w->witnessevent, nullptr);
    EXPECT_EQ(w->witnessevent->code, evWITN);
    EXPECT_EQ(w->witnessevent->witnessed(), made);
    EXPECT_TRUE(godfather->Events().contains(w->witnessevent));
    // An existing christening takes the godparent.
    EXPECT_EQ(baptised->EventCount(), 1);
    ASSERT_EQ(chr->AttendantsCount(), 1);
    EXPECT_EQ(chr->attendants()->at(0)->indi, godfather);
    // One witness event for each of the two christenings.
    EXPECT_EQ(godfather->EventCount(), 2);

    // Being distinct holds both ways, although only the child's record states it.
    ASSERT_NE(child->DistinctFrom(), nullptr);
    EXPECT_TRUE(child->DistinctFrom()->contains(other));
    ASSERT_NE(other->DistinctFrom(), nullptr);
    EXPECT_TRUE(other->DistinctFrom()->contains(child));

    // Only the associations with an unknown relation leave a note, in the order in which they were
    // added. The second text ends in "to , " because the other person has neither last nor first
    // name.
    ASSERT_EQ(child->NotesCount(), 2);
    EXPECT_EQ(child->Note(0)->Text,
              QStringList{QStringLiteral("unknown relation: Neighbour to Meier, Hans Peter")});
    EXPECT_EQ(child->Note(1)->Text,
              QStringList{QStringLiteral("unknown relation: distinct_from to , ")});
}

TEST_F(ImportLinksTest, PartnersFollowTheSexRule)
{
    struct Case {
        const char *husb, *wife; // "" = no such partner
        bool swapped;
    };
    // Partners change places if the husband is F and the wife is not, or if the wife is M and the
    // husband is not. An unknown sex or a missing partner counts as "is not": U with M is swapped,
    // and a lone F in the husband's slot moves to the wife's. Two of the same sex stay as the file
    // has them.
    const Case cases[] = {
        {"F", "M", true},  {"F", "F", false}, {"F", "", true},   {"", "M", true},
        {"M", "M", false}, {"U", "M", true},  {"M", "F", false}, {"F", "U", true},
    };
    QList<std::tuple<TFamily *, TIndividual *, TIndividual *>> made;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        TFamily *fam = family("@F" + QByteArray::number(i) + "@");
        TIndividual *h = nullptr, *w = nullptr;
        // An empty string means that the family has no reference at all for this slot; the pointer
        // stays null and takes part in the comparison below.
        if (*cases[i].husb) {
            const QByteArray id = "@H" + QByteArray::number(i) + "@";
            fam->xrec->HASHhusband = indiRef(id);
            h = person(id, cases[i].husb);
        }
        if (*cases[i].wife) {
            const QByteArray id = "@W" + QByteArray::number(i) + "@";
            fam->xrec->HASHwife = indiRef(id);
            w = person(id, cases[i].wife);
        }
        made.append({fam, h, w});
    }
    resolve();

    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const auto [fam, h, w] = made[i];
        // With a missing partner one of the two is null, so a swap also has to empty the slot the
        // person came from.
        EXPECT_EQ(fam->Husband, cases[i].swapped ? w : h);
        EXPECT_EQ(fam->wife, cases[i].swapped ? h : w);
    }
}

TEST_F(ImportLinksTest, PostFamilyMakesBothSidesAgree)
{
    // A FAMS link to a family without husband fills that slot; to a family whose
    // two slots are taken by others it is dropped.
    TIndividual *p = person("@I1@", "M");
    addFams(p, "@F1@");
    addFams(p, "@F2@");
    TFamily *open = family("@F1@");
    TFamily *full = family("@F2@");
    full->xrec->HASHhusband = indiRef("@I5@");
    full->xrec->HASHwife = indiRef("@I6@");
    person("@I5@", "M");
    person("@I6@", "F");
    // A FAMC link to a family without CHIL line makes the child, relations unknown.
    TIndividual *child = person("@I7@");
    addFamc(child, "@F1@");
    resolve();

    EXPECT_EQ(open->Husband, p);
    // The family whose slots are taken is gone from the person's list too, so no one-sided link
    // remains.
    EXPECT_EQ(p->MarriageCount(), 1);
    EXPECT_EQ(p->GetMarriage(0), open);
    ASSERT_EQ(open->Children->count(), 1);
    EXPECT_EQ(open->Children->GetIndi(0), child);
    EXPECT_EQ(open->Children->GetFRel(0), csUnknown);
    EXPECT_EQ(open->Children->GetMRel(0), csUnknown);
    // The child named only the family. Its father is known just because the person's own mending
    // filled the husband's slot.
    EXPECT_EQ(child->father(), p);
}

TEST_F(ImportLinksTest, PostFamilyMendsOnlyLinksOneSideMadeAlone)
{
    // Links both sides made, links of the person alone and of the family alone, mixed
    // in one person's lists: the families that named the person are left as they are,
    // the others are mended as ever.
    TIndividual *p = person("@I1@", "M");
    for (const char *id : {"@F1@", "@F2@", "@F3@", "@F4@"})
        addFams(p, id);
    TIndividual *c = person("@I2@");
    for (const char *id : {"@F1@", "@F3@", "@F4@"})
        addFamc(c, id);
    TFamily *f1 = family("@F1@"); // names both
    f1->xrec->HASHhusband = indiRef("@I1@");
    addChild(f1, indiRef("@I2@"));
    TFamily *f2 = family("@F2@"); // full: the FAMS link is dropped
    f2->xrec->HASHhusband = indiRef("@I5@");
    f2->xrec->HASHwife = indiRef("@I6@");
    // The family has no line for either person, so both its husband and its child come from the
    // persons' side.
    TFamily *f3 = family("@F3@"); // names neither: the husband's slot is free
    TFamily *f4 = family("@F4@"); // names the child only, beside another
    addChild(f4, indiRef("@I7@"));
    addChild(f4, indiRef("@I2@"));
    TFamily *f5 = family("@F5@"); // names both, who do not name it
    f5->xrec->HASHhusband = indiRef("@I1@");
    addChild(f5, indiRef("@I2@"));
    person("@I5@", "M");
    person("@I6@", "F");
    TIndividual *sibling = person("@I7@");
    resolve();

    // F2 is dropped and F5 added, though the person never named F5. None of the families has a
    // dated event, so file position decides the order.
    EXPECT_EQ(*p->FMarriages, TFamilies({f1, f3, f4, f5}));
    for (TFamily *f : {f1, f3, f4, f5})
        EXPECT_EQ(f->Husband, p);
    // Index 2 is @I5@, the third person created above; the slot keeps its holder.
    EXPECT_EQ(f2->Husband, tree->INDIviduals.at(2));
    EXPECT_EQ(c->ChildOfFamilies, TFamilies({f1, f3, f4, f5}));
    for (TFamily *f : {f1, f3, f5}) {
        ASSERT_EQ(f->Children->count(), 1);
        EXPECT_EQ(f->Children->GetIndi(0), c);
    }
    // The child was already in this family, so mending must not add it again, and the order of the
    // CHIL lines is kept.
    ASSERT_EQ(f4->Children->count(), 2);
    EXPECT_EQ(f4->Children->GetIndi(0), sibling);
    EXPECT_EQ(f4->Children->GetIndi(1), c);
    // The relation shows who made the link: csUnknown if it was mended from the person's side,
    // csGenetic if the family's own child line gave it.
    EXPECT_EQ(f3->Children->GetFRel(0), csUnknown);
    EXPECT_EQ(f1->Children->GetFRel(0), csGenetic);
}

TEST_F(ImportLinksTest, OwnFamiliesAreOrderedByMarriageThenFilePosition)
{
    TIndividual *dated = person("@I1@", "M");
    TIndividual *undated = person("@I2@", "F");
    for (const char *id : {"@F1@", "@F2@", "@F3@"})
        addFams(dated, id);
    // Named in reverse on purpose: the records follow as F4, F5, so the result shows that the
    // position of the family counts and not the order of the FAMS lines.
    for (const char *id : {"@F5@", "@F4@"})
        addFams(undated, id);
    TFamily *f1 = family("@F1@");
    TFamily *f2 = family("@F2@");
    TFamily *f3 = family("@F3@");
    TFamily *f4 = family("@F4@");
    TFamily *f5 = family("@F5@");
    addEvent(f1, evMARR, 1900);
    addEvent(f2, evMARR, 1890);
    addEvent(f3, evDIV, 1880); // a divorce stands in for a missing marriage
    resolve();

    // By year this is 1880, 1890, 1900, the exact reverse of the file, so sorting by position
    // alone would fail here.
    EXPECT_EQ(*dated->FMarriages, TFamilies({f3, f2, f1}));
    EXPECT_EQ(*undated->FMarriages, TFamilies({f4, f5}));
}

TEST_F(ImportLinksTest, FamilyEventsSetTheStatusAndEmptyEventsStay)
{
    struct Case {
        TMarriageStatus before;
        bool marr, div;
        TMarriageStatus after;
    };
    // Events only fill in or advance a status. A marriage turns msUnknown into msMarried, a
    // divorce turns msUnknown or msMarried into msDivorced, but msUnmarried from the file stands
    // against both.
    const Case cases[] = {
        {msUnknown, true, false, msMarried},    {msUnknown, true, true, msDivorced},
        {msUnknown, false, true, msDivorced},   {msMarried, false, true, msDivorced},
        {msUnmarried, true, true, msUnmarried}, {msUnsecured, false, false, msUnsecured},
    };
    QList<TFamily *> made;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        TFamily *fam = family("@F" + QByteArray::number(i) + "@");
        fam->MarriageStatus = cases[i].before;
        addEvent(fam, evENGA); // nothing in it
        // The divorce is added before the marriage, so a rule that let the last event win would
        // end at msMarried in the second row.
        if (cases[i].div) addEvent(fam, evDIV, 1920);
        if (cases[i].marr) addEvent(fam, evMARR, 1900);
        made.append(fam);
    }
    TIndividual *p = person("@I1@");
    // The events are read as occupation, death, birth. Sorting puts the birth first and the death
    // last, with the undated occupation in between.
    addEvent(p, evOCCU);
    addEvent(p, evDEAT, 1950);
    addEvent(p, evBIRT, 1890);
    resolve();

    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i]->MarriageStatus, cases[i].after);
        EXPECT_EQ(made[i]->EventCount(), 1 + int(cases[i].marr) + int(cases[i].div));
        EXPECT_NE(made[i]->FindPrimary(evENGA), nullptr);
    }
    ASSERT_EQ(p->EventCount(), 3);
    EXPECT_EQ(p->Event(0)->code, evBIRT);
    EXPECT_EQ(p->Event(1)->code, evOCCU);
    EXPECT_EQ(p->Event(2)->code, evDEAT);
}

} // namespace

namespace
{

TEST_F(ImportLinksTest, NamesCitationsAndEventsAreResolvedWithTheirOwner)
{
    auto *source = new TSource;
    // resolve() handles persons and families only, so the source is prepared here and gets its
    // XRef and XREFdone by hand further down.
    source->XREFprepare("@S1@");
    auto *note = new TNote("@N1@");
    note->Text << "under the name";

    TIndividual *p = person("@I1@", "M");
    p->SetNameFast(QStringLiteral("Hans /Meier/"));
    TName *name = p->NameGet(0);
    // References can sit below the person as well: in a name, in a citation of that name and in an
    // event. Each has its own import data, and the owner's resolution has to pass the call on to
    // all of them.
    name->AddNoteByHashId(QStringLiteral("@N1@"));
    auto *nameCit = new TSourceCit;
    nameCit->XREFprepare();
    nameCit->xrec->HASHsource = RegisterImportReference(tree->SOURces.IDhashTable, "@S1@");
    name->AddSourceCit(nameCit);
    // Two citations of the same source and page: one is dropped.
    for (int i = 0; i < 2; ++i) {
        // No pointer to these two is kept, since one of them is gone after the resolution.
        auto *cit = new TSourceCit;
        cit->page = QStringLiteral("p. 3");
        cit->XREFprepare();
        cit->xrec->HASHsource = RegisterImportReference(tree->SOURces.IDhashTable, "@S1@");
        p->AddSourceCit(cit);
    }
    // "1 DEAT Y": the file states the death and nothing more.
    TEvent *death = addEvent(p, evDEAT);
    // The flag is all this event holds. Were it dropped as empty, the person would count as living
    // again.
    death->happened = true;
    TEvent *birth = addEvent(p, evBIRT, 1950);
    birth->XREFprepare();
    AddImportReference(birth->xrec()->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    TEvent *residence = addEvent(p, evRESI); // empty, yet read: stays

    TIndividual *w = person("@I2@", "F");
    TFamily *fam = family("@F1@");
    fam->xrec->HASHhusband = indiRef("@I1@");
    fam->xrec->HASHwife = indiRef("@I2@");
    // The name is written once at the family, yet each partner receives it as a name of the
    // married kind.
    fam->xrec->MarriedName = QStringLiteral("Meier");
    auto *famCit = new TSourceCit;
    famCit->XREFprepare();
    famCit->xrec->HASHsource = RegisterImportReference(tree->SOURces.IDhashTable, "@S1@");
    fam->AddSourceCit(famCit);
    TEvent *marr = addEvent(fam, evMARR, 1975);
    marr->XREFprepare();
    marr->xrec()->HASHwitnesses = std::make_unique<THashList>();
    marr->xrec()->HASHwitnesses->append(indiRef("@I1@")); // a partner attends his own wedding
    source->XRef();
    resolve();
    source->XREFdone();

    EXPECT_EQ(name->Notes(), TNotes({note}));
    EXPECT_EQ(nameCit->source(), source);
    ASSERT_EQ(p->SourceCitsCount(), 1);
    EXPECT_EQ(p->SourceCit(0)->source(), source);
    EXPECT_EQ(famCit->source(), source);
    EXPECT_EQ(birth->Note(0), note);
    // One use by the name and one by the birth; both lead to the same note object.
    EXPECT_EQ(note->data.usage, 2);
    // Death and residence stay; the witness event of the wedding came after the sort.
    ASSERT_EQ(p->EventCount(), 4);
    EXPECT_EQ(p->Event(0), birth);
    EXPECT_EQ(p->Event(1), residence);
    EXPECT_EQ(p->Event(2), death);
    EXPECT_EQ(p->Event(3)->code, evWITN);
    // A fixed clock keeps the check independent of the day it runs. In 2020 someone born in 1950
    // is 70, so it is the death event and not the age that must decide.
    zolt::Clock::setSource([] { return QDateTime(QDate(2020, 1, 1), QTime(12, 0)); });
    EXPECT_FALSE(p->living());
    EXPECT_EQ(marr->AttendantsCount(), 1);

    // The married name goes to both partners as a further name.
    EXPECT_EQ(p->NameCount(), 2);
    EXPECT_EQ(p->NameGet(1)->code(), namMarried);
    EXPECT_EQ(p->NameGet(1)->Lastname(), QStringLiteral("Meier"));
    // The wife had no name of her own in the file, so the married name is her only one, while the
    // husband has it after his own.
    ASSERT_EQ(w->NameCount(), 1);
    EXPECT_EQ(w->NameGet(0)->code(), namMarried);
}

TEST_F(ImportLinksTest, BrokenOffReadReleasesTheImportRecordsOfEveryKind)
{
    TIndividual *p = person("@I1@");
    TName *name = p->NameAdd(namUnspecified, QStringLiteral("Hans /Meier/"));
    name->AddNoteByHashId(QStringLiteral("@N1@"));
    auto *nameCit = new TSourceCit;
    nameCit->XREFprepare();
    name->AddSourceCit(nameCit);
    TEvent *ev = addEvent(p, evBIRT, 1900);
    ev->XREFprepare();
    auto *evCit = new TSourceCit;
    // The citations sit at different depths, below a name, an event and a place. The release has
    // to go down the whole tree of owners, as no resolution has cleared anything beforehand.
    evCit->XREFprepare();
    evCit->xrec->HASHsource = RegisterImportReference(tree->SOURces.IDhashTable, "@S1@");
    ev->AddSourceCit(evCit);
    TFamily *fam = family("@F1@");
    TEvent *famEv = addEvent(fam, evMARR);
    famEv->XREFprepare();
    auto *source = new TSource;
    source->XREFprepare("@S1@");
    auto *repo = new TRepository;
    repo->XREFprepare("@R1@");
    auto *place = new TLocation;
    place->XREFprepare("@P1@");
    auto *placeCit = new TSourceCit;
    placeCit->XREFprepare();
    place->AddSourceCit(placeCit);
    auto *submitter = new TSubmitter("@U1@");
    AddImportReference(submitter->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    auto *task = new TTask;
    // The task is put into the tree by hand, unlike the other records here; the release finds it
    // through this list.
    tree->TASKs.append(task);
    task->XREFprepare("@T1@");

    // No XRef and no XREFdone came before, so this one call alone must free all import data.
    FreeImportTries(*tree);
    EXPECT_EQ(task->xrec, nullptr);
    EXPECT_EQ(p->tempptr, nullptr);
    EXPECT_EQ(name->extension->FIDhashNotes, nullptr);
    for (const TSourceCit *c : {nameCit, evCit, placeCit})
        EXPECT_EQ(c->xrec, nullptr);
    EXPECT_EQ(ev->xrec(), nullptr);
    EXPECT_EQ(famEv->xrec(), nullptr);
    EXPECT_EQ(fam->xrec, nullptr);
    EXPECT_EQ(source->xrec, nullptr);
    EXPECT_EQ(repo->xrec, nullptr);
    EXPECT_EQ(place->xrec, nullptr);
    EXPECT_EQ(submitter->HASHnotes, nullptr);
    // Resolving afterwards finds nothing to follow.
    submitter->XRef();
    name->XRef();
    EXPECT_EQ(submitter->NotesCount(), 0);
}

TEST_F(ImportLinksTest, NotesAndMediaFreedMidReadGiveTheirIdsBack)
{
    TIndividual *p = person("@I1@");
    AddImportReference(p->TempImport()->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    AddImportReference(p->TempImport()->HASHmultimedias, tree->Multimedias.IDhashTable, "@M1@");
    // Created and freed at once, so the id is registered and given back while the person above
    // still holds a reference to it.
    delete new TNote("@N1@");
    delete new TMultimedia("@M1@");
    // A freed earlier record does not take the id from a later one.
    auto *earlier = new TNote("@N2@");
    auto *later = new TNote("@N2@");
    AddImportReference(p->TempImport()->HASHnotes, tree->Notes.IDhashTable, "@N2@");
    // By now the entry belongs to the later note. Freeing the earlier one may clear the entry only
    // if it still points to that note, or the reference would be lost.
    delete earlier;
    resolve();

    EXPECT_EQ(p->MediaCount(), 0);
    ASSERT_EQ(p->NotesCount(), 1);
    EXPECT_EQ(p->Note(0), later);
}

// The look-ups the reader resolves places and submitters with.
TEST_F(TreeTest, PlacesAndSubmittersAreFoundInTheirOwnList)
{
    // Built on the plain tree fixture, so no tries are involved. A second tree that is not the
    // current one shows whether a lookup works on the list it was called on or wrongly on the
    // current tree.
    auto *other = new TFamTree; // not current
    // A name that is not found creates the place and adds it to that list; the second call with
    // the same name returns the same object.
    TLocation *made = other->Locations.GetItemByName(QStringLiteral("Bonn"));
    EXPECT_EQ(other->Locations, TLocations({made}));
    EXPECT_TRUE(tree->Locations.isEmpty());
    EXPECT_EQ(other->Locations.GetItemByName(QStringLiteral("Bonn")), made);
    TLocation *own = tree->Locations.GetItemByName(QStringLiteral("Bonn"));
    EXPECT_NE(own, made);
    EXPECT_EQ(tree->Locations, TLocations({own}));
    // This frees the second tree, so "made" must not be used any more.
    delete other;
    EXPECT_EQ(CurrentTree(), tree);

    auto *first = new TSubmitter("@U1@");
    new TSubmitter("@U1@");
    // The first submitter with an id wins here, unlike in the tries, where the later record does.
    // A trailing blank in the id is ignored.
    EXPECT_EQ(tree->SUBMitters.GetXRefID("@U1@ "), first);
    EXPECT_EQ(tree->SUBMitters.GetXRefID("@U2@"), nullptr);
}

} // namespace
