/*
 * Checks a person record through its public calls: names, sex, parent families, output boxes,
 * scratch records, name citations and UIDs. The fixture supplies the tree and helpers such as
 * addFamily, addChild and addEvent. Each test creates its persons with plain new, changes them and
 * reads the result back, where links are concerned also from the families and lists on the other
 * side. The clock source, the box factory and the tree's id table are shared state that has to be
 * set before the calls that depend on it.
 */
#include "TreeFixture.h"

#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesRep.h"

#include <QDateTime>

using zolt::test::TreeTest;

namespace
{

// A constant time keeps modification stamps independent of the real clock and well away from the 0
// that the tests reset them to.
const QDateTime kFixedTime(QDate(2020, 5, 17), QTime(12, 30));

// The names of a person as their GEDCOM forms.
QStringList gedNames(const TIndividual *p)
{
    // Index order is kept, so comparing the lists checks the position of each name as well as its
    // text.
    QStringList out;
    for (int i = 0; i < p->NameCount(); ++i)
        out << p->NameGet(i)->GEDname();
    return out;
}

TEST_F(TreeTest, NamePartsAreCleanedAndOnlyChangesTouch)
{
    zolt::Clock::setSource([] { return kFixedTime; });
    auto *p = new TIndividual;
    // A person without names still answers: the separator stands between two empty parts, and an
    // index without a name gives null.
    EXPECT_EQ(p->name(), QStringLiteral(", "));
    EXPECT_EQ(p->NameGet(0), nullptr);

    p->SetLastName(QStringLiteral("/Meier/"));
    EXPECT_EQ(p->GetLastName(), QStringLiteral("Meier"));
    // Slashes delimit the surname in GEDCOM, so they may not remain inside the stored part. Outer
    // ones vanish and an inner one becomes a blank.
    p->SetLastName(QStringLiteral("von/Meier"));
    EXPECT_EQ(p->GetLastName(), QStringLiteral("von Meier"));
    p->SetFirstName(QStringLiteral("  Hans _Peter_ "));
    // Both setters wrote into the same name: the first call created it and the later ones filled
    // or replaced its parts.
    ASSERT_EQ(p->NameCount(), 1);
    EXPECT_EQ(p->NameGet(0)->code(), namUnspecified);
    EXPECT_EQ(p->name(), QStringLiteral("von Meier, Hans Peter"));

    // The setters above have already touched person and tree, so both marks are cleared to get a
    // clean baseline.
    p->SetModification(0);
    ClearTreeModified();
    // The comparison with the stored value has to happen after cleaning: " von Meier " differs
    // from the stored text just by its outer blanks and must not count as a change.
    p->SetLastName(QStringLiteral(" von Meier "));
    p->SetFirstName(QStringLiteral("Hans _Peter_"));
    EXPECT_EQ(p->Modification(), 0);
    EXPECT_FALSE(tree->Touched());
    // Clearing a part of a person without names makes no name.
    auto *nameless = new TIndividual;
    // The slash and the blanks are cleaned away, which leaves an empty part.
    nameless->SetLastName(QStringLiteral(" / "));
    EXPECT_EQ(nameless->NameCount(), 0);
}

TEST_F(TreeTest, FurtherNamesAreAddedOnceAndRemovedByPart)
{
    auto *p = new TIndividual;
    p->SetName(QStringLiteral("Hans /Meier/"));
    // Both parts are already present in the primary name, the surname once its slashes are
    // stripped, so neither call adds a name.
    p->AddFirstName(QStringLiteral("Hans"));
    p->AddLastName(QStringLiteral("/Meier/"));
    EXPECT_EQ(p->NameCount(), 1);
    p->AddFirstName(QStringLiteral("Johann"));
    p->AddLastName(QStringLiteral("Schulz"));
    // NameAdd does not look for duplicates as the two calls above do: Meier is already a surname
    // here, yet a fourth name is made.
    TName *married = p->NameAdd(namMarried, QStringLiteral("/Meier/"));
    EXPECT_EQ(married->code(), namMarried);
    // An empty surname still writes its two slashes, and the blank before the suffix stays even
    // when there is no suffix.
    EXPECT_EQ(gedNames(p), QStringList({"Hans /Meier/ ", "Johann // ", " /Schulz/ ", " /Meier/ "}));

    // A name that keeps its other part loses only this one.
    p->RemoveLastName(QStringLiteral("Meier"));
    // Meier occurred in two names. The first keeps Hans and stays with an empty surname, while the
    // married name had nothing else and is removed whole.
    EXPECT_EQ(gedNames(p), QStringList({"Hans // ", "Johann // ", " /Schulz/ "}));
    // Johann was the sole part of its name, so the name goes and Schulz moves up to index 1, where
    // the exchange below expects it.
    p->RemoveFirstName(QStringLiteral("Johann"));
    EXPECT_EQ(gedNames(p), QStringList({"Hans // ", " /Schulz/ "}));

    // The name setter writes the primary name; a stranger's name is left alone.
    p->SetName(QStringLiteral("Karl /Weber/ jr."));
    EXPECT_EQ(p->NameGet(0)->NameSuffix(), QStringLiteral("jr."));
    auto *other = new TIndividual;
    TName *foreign = other->NameAdd(namAlias, QStringLiteral("Eva //"));
    // The name belongs to another person, so it must be neither unlinked nor freed here.
    p->NameRemove(foreign);
    EXPECT_EQ(other->NameCount(), 1);
    // Index 0 is the primary name that GetLastName reads, so the exchange makes Schulz the
    // surname. The second call has an index past the end and must leave that order as it is.
    p->ExchangeNames(0, 1);
    p->ExchangeNames(0, 5);
    EXPECT_EQ(p->GetLastName(), QStringLiteral("Schulz"));
}

TEST_F(TreeTest, SetNameFastSplitsAndRepairsTheReadValue)
{
    struct Case {
        const char *value;
        const char *first, *last, *suffix;
        TNameCulturalOrder order;
    };
    // Text before the first slash is the first name, text between the slashes the surname, text
    // after them the suffix. If nothing precedes the first slash, the order is namLastFirst and
    // the trailing text becomes the first name. A missing second slash lets the surname run to the
    // end, and a further slash is dropped, so "Sr/II" gives "SrII". Paired underscores stay; a
    // single one turns into a blank, which is why "Anna _Maria" ends up with two blanks, while a
    // leading one is trimmed away.
    const Case cases[] = {
        {"Hans /Meier/ jr.", "Hans", "Meier", "jr.", namFirstLast},
        {"/Meier/ Hans", "Hans", "Meier", "", namLastFirst},
        {"Johann _Georg_", "Johann _Georg_", "", "", namFirstLast},
        {"_Hans Peter", "Hans Peter", "", "", namFirstLast},
        {"/von_Meier/", "", "von Meier", "", namLastFirst},
        {"Anna _Maria /Schulz/", "Anna  Maria", "Schulz", "", namFirstLast},
        {"Hans /Meier", "Hans", "Meier", "", namFirstLast},
        {"Hans /Meier/ Sr/II", "Hans", "Meier", "SrII", namFirstLast},
        {"/Meier/ _Hans", "Hans", "Meier", "", namLastFirst},
        {"  Hans  Peter  /  von Meier / jr. ", "Hans  Peter", "von Meier", "jr.", namFirstLast},
        {" \u00A0Hans\t", "Hans", "", "", namFirstLast},
        {"  /Meier/  Hans Peter ", "Hans Peter", "Meier", "", namLastFirst},
        {"Hans //", "Hans", "", "", namFirstLast},
        {"Hans / Meier / ", "Hans", "Meier", "", namFirstLast},
        {"Jos\u00E9 /M\u00FCller/", "Jos\u00E9", "M\u00FCller", "", namFirstLast},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        auto *p = new TIndividual;
        TName *primary = p->SetNameFast(QString::fromUtf8(c.value));
        // The checks below dereference the result, so a null has to end the test here.
        ASSERT_NE(primary, nullptr);
        EXPECT_EQ(primary, p->NameGet(0));
        EXPECT_EQ(p->GetFirstName(), QString::fromUtf8(c.first));
        EXPECT_EQ(p->GetLastName(), QString::fromUtf8(c.last));
        EXPECT_EQ(primary->NameSuffix(), QString::fromUtf8(c.suffix));
        EXPECT_EQ(primary->CulturalOrder(), c.order);
    }
    auto *empty = new TIndividual;
    // Slashes with nothing around them leave all three parts empty. Then no name is created, and
    // the caller has to expect null.
    EXPECT_EQ(empty->SetNameFast(QStringLiteral("//")), nullptr);
    EXPECT_EQ(empty->NameCount(), 0);
}

TEST_F(TreeTest, SexIsReadFromTheFirstCharacter)
{
    auto *p = new TIndividual;
    EXPECT_EQ(p->sex(), QStringLiteral("-"));
    // The comparison is case sensitive: a small f is not recognised and leaves the sex unknown.
    p->SetSexFast(QStringLiteral("f"));
    EXPECT_EQ(p->sex_code(), sexunknown);
    p->SetSexFast(QStringLiteral("M"));
    EXPECT_EQ(p->sex(), QStringLiteral("M"));

    zolt::Clock::setSource([] { return kFixedTime; });
    p->SetModification(0);
    // The first character decides, so "Male" equals the stored M.
    p->SetSex(QStringLiteral("Male"));
    EXPECT_EQ(p->Modification(), 0); // no change, no touch
    p->SetSex(QStringLiteral("Female"));
    EXPECT_EQ(p->sex_code(), female);
    // The change to female stamps the person with the fixed time, which lies above the 0 set
    // before.
    EXPECT_GT(p->Modification(), 0);
}

TEST_F(TreeTest, ShortNamesWithYears)
{
    struct Case {
        const char *first, *expected;
    };
    // Without underscores the first given name stays whole and later ones shrink to initials. An
    // underscored name is the one kept whole instead, so even a leading Anna becomes "A.". A
    // hyphenated name stays intact when it is the kept one; otherwise each half is shortened, as
    // Hans-Peter becomes "H. -P.".
    const Case cases[] = {
        {"Johann", "Johann"},
        {"Johann Georg", "Johann G."},
        {"Anna _Maria_ Luise", "A. _Maria_ L."},
        {"Hans-Peter Karl", "Hans-Peter K."},
        {"Karl Hans-Peter", "Karl H. -P."},
        {"_Anna_", "_Anna_"},
    };
    auto *p = new TIndividual;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        p->SetFirstName(QString::fromUtf8(c.first));
        EXPECT_EQ(p->firstnameshort(), QString::fromUtf8(c.expected));
    }

    p->SetFirstName(QStringLiteral("Anna _Maria_ Luise"));
    p->SetLastName(QStringLiteral("Weber"));
    // The underscores that firstnameshort keeps are removed in this form.
    EXPECT_EQ(p->NameAndYearsShort(), QStringLiteral("A. Maria L. Weber"));
    // Without a death event the burial year takes its place, marked by the bracketed dagger.
    addEvent(p, evBURI, 1900);
    EXPECT_EQ(p->NameAndYearsShort(), QStringLiteral("A. Maria L. Weber (-[\u2020]1900)"));
    addEvent(p, evCHR, 1850);
    // The death year now replaces the burial year and its mark, while the christening year with
    // its tilde still stands in for the missing birth.
    addEvent(p, evDEAT, 1899);
    EXPECT_EQ(p->NameAndYearsShort(), QStringLiteral("A. Maria L. Weber (~1850-1899)"));
    addEvent(p, evBIRT); // without a year it does not count
    EXPECT_EQ(p->NameAndYearsShort(), QStringLiteral("A. Maria L. Weber (~1850-1899)"));
}

TEST_F(TreeTest, ParentsAndRelationsFollowTheParentFamilies)
{
    auto *father = new TIndividual;
    auto *mother = new TIndividual;
    auto *stepfather = new TIndividual;
    auto *child = new TIndividual;
    TFamily *birth = addFamily(father, mother);
    TFamily *step = addFamily(stepfather, mother);
    addChild(birth, child);
    EXPECT_EQ(child->father(), father);
    // The family added last becomes the main parent family.
    step->Children->Add(child, csStep, csGenetic);
    // The family's child list above and the child's own list of parent families are two sides of
    // one link. AddParents puts the step family at index 0 and moves the birth family to index 1.
    child->AddParents(step);
    EXPECT_EQ(child->father(), stepfather);
    EXPECT_EQ(child->mother(), mother);

    // The relation is looked up by parent, across both families. Someone who is no parent of the
    // child, or null, gives csUnknown.
    EXPECT_EQ(child->getparentrel(stepfather), csStep);
    EXPECT_EQ(child->getparentrel(father), csGenetic);
    EXPECT_EQ(child->getparentrel(child), csUnknown);
    EXPECT_EQ(child->getparentrel(nullptr), csUnknown);
    // Index 1 is the birth family. The mother is now csGenetic in the step family and csAdoptive
    // in this one, and the later match wins.
    child->SetMotherRel(1, csAdoptive);
    // Over all parent families the last match counts.
    EXPECT_EQ(child->getparentrel(mother), csAdoptive);
    EXPECT_EQ(child->GetMotherRel(0), csGenetic);
    EXPECT_EQ(child->GetFatherRel(1), csGenetic);
    // Reading past the last parent family gives csUnknown instead of failing.
    EXPECT_EQ(child->GetFatherRel(2), csUnknown);
    child->SetFatherRel(2, csFoster); // no such family: nothing happens

    // The index counts the person's own families, and the answer is the other partner. The mother
    // has two, so index 2 gives null.
    EXPECT_EQ(mother->married_to(0), father);
    EXPECT_EQ(father->married_to(0), mother);
    EXPECT_EQ(mother->married_to(2), nullptr);
    EXPECT_TRUE(mother->HasChildren());
    EXPECT_FALSE(child->HasChildren());
}

TEST_F(TreeTest, RemoveFromFatherMovesTheChildToTheMotherAlone)
{
    auto *father = new TIndividual;
    auto *mother = new TIndividual;
    auto *child = new TIndividual;
    auto *sibling = new TIndividual;
    TFamily *couple = addFamily(father, mother);
    addChild(couple, child);
    addChild(couple, sibling);
    // Set to a value other than the default of addChild, so the checks below can tell whether the
    // relation was carried over.
    child->SetMotherRel(0, csAdoptive);

    // The argument is the index in ChildOfFamilies. The father cannot simply be taken out of the
    // couple, because the sibling still belongs to both parents.
    child->RemoveFromFather(0);
    ASSERT_EQ(child->ChildOfFamilies.size(), 1);
    TFamily *alone = child->ChildOfFamilies.first();
    EXPECT_NE(alone, couple);
    EXPECT_EQ(alone->Husband, nullptr);
    EXPECT_EQ(alone->wife, mother);
    EXPECT_TRUE(mother->FMarriages->contains(alone));
    // The new family has no father to relate to, whereas the mother's relation moves along with
    // the child.
    EXPECT_EQ(alone->Children->GetFRel(0), csUnknown);
    EXPECT_EQ(alone->Children->GetMRel(0), csAdoptive);
    EXPECT_EQ(couple->Children->IndexOf(child), -1);

    // The mother's family without partner is used again.
    sibling->RemoveFromFather(0);
    EXPECT_EQ(sibling->ChildOfFamilies, TFamilies({alone}));
    EXPECT_EQ(alone->Children->count(), 2);
    // The count is still two, the couple and the family without partner, so no third family was
    // created.
    EXPECT_EQ(mother->MarriageCount(), 2);
    EXPECT_EQ(couple->Children->count(), 0);
    EXPECT_TRUE(tree->FAMilies.contains(couple)); // it still has a wife

    // A father-only family with no other child is freed; the father keeps nothing
    // pointing to it.
    auto *single = new TIndividual;
    auto *son = new TIndividual;
    TFamily *fatherOnly = addFamily(single, nullptr);
    addChild(fatherOnly, son);
    son->RemoveFromFather(0);
    // The pointer may already be dangling; contains compares its value and does not follow it.
    EXPECT_FALSE(tree->FAMilies.contains(fatherOnly));
    EXPECT_EQ(single->MarriageCount(), 0);
    // There is no mother to stay with, so the son ends up without a parent family.
    EXPECT_TRUE(son->ChildOfFamilies.isEmpty());

    // The mirror image: the child stays with the father.
    auto *dad = new TIndividual;
    auto *mum = new TIndividual;
    auto *daughter = new TIndividual;
    TFamily *parents = addFamily(dad, mum);
    addChild(parents, daughter);
    daughter->SetFatherRel(0, csStep);
    daughter->RemoveFromMother(0);
    ASSERT_EQ(daughter->ChildOfFamilies.size(), 1);
    TFamily *withDad = daughter->ChildOfFamilies.first();
    EXPECT_EQ(withDad->Husband, dad);
    EXPECT_EQ(withDad->wife, nullptr);
    EXPECT_EQ(withDad->Children->GetFRel(0), csStep);
    EXPECT_EQ(withDad->Children->GetMRel(0), csUnknown);
    daughter->RemoveFromMother(3); // nothing there
    EXPECT_EQ(daughter->ChildOfFamilies.size(), 1);

    // Freeing everyone afterwards touches nothing freed (checked by the sanitizer run).
    delete mother;
    // The child's destructor runs after its mother is gone, so it must not follow links to her.
    delete child;
}

// A box of an output: registers with its person like the real ones do.
class TestRep : public TRep
{
public:
    TestRep(TIndividual *indi, TRepList *list) : TRep(nullptr, nullptr, list, nullptr), indi(indi)
    {
        indi->RepAdd(this);
    }
    // The destructor calls into the person, so a box has to be deleted before its person.
    ~TestRep() override { indi->RepRemove(this); }
    QString GetInfo(const QString &, TRepList *) override { return {}; }
    int GetInfoCount(const QString &) override { return 0; }
    void PerformMethod(TParserTree *) override {}
    TIndividual *indi;
};

TEST_F(TreeTest, RepsAreFoundByTheirOutputList)
{
    auto *p = new TIndividual;
    // The lists live on the stack and the boxes refer to them, so the boxes are deleted before the
    // test returns.
    TRepList first, second;
    EXPECT_EQ(p->createRep(nullptr, nullptr, &first, nullptr), nullptr); // no output yet
    SetIndiRepFactory([](TIndividual *indi, TRenderContents *, TGraphOutput *, TRepList *list,
                         TGraphOutput *) -> TRep * { return new TestRep(indi, list); });
    TRep *a = p->createRep(nullptr, nullptr, &first, nullptr);
    TRep *b = p->createRep(nullptr, nullptr, &second, nullptr);
    TRep *c = p->createRep(nullptr, nullptr, &first, nullptr);
    // The factory is shared, so it is cleared before a later test can meet it. Boxes already made
    // stay valid.
    SetIndiRepFactory(nullptr);

    // Numbers start at 1 and count within one list: c is the second box of the first list although
    // b was registered between them.
    EXPECT_EQ(p->GetRepInList(1, &first), a);
    EXPECT_EQ(p->GetRepInList(2, &first), c);
    EXPECT_EQ(p->GetRepInList(1, &second), b);
    EXPECT_EQ(p->GetRepInList(3, &first), nullptr);
    EXPECT_EQ(p->GetRepInList(0, &first), nullptr);
    delete a;
    // Deleting a box closes the gap, so c moves from number 2 to number 1.
    EXPECT_EQ(p->GetRepInList(1, &first), c);
    delete b;
    delete c;
    // The last box to go takes the container with it; null means that no box is registered.
    EXPECT_EQ(p->Freps, nullptr);
}

TEST_F(TreeTest, ScratchModesFollowTheirTransitions)
{
    auto *p = new TIndividual;
    p->PrepareForProcessing();
    TIndividualTempExport *rec = p->TempProcessing();
    ASSERT_NE(rec, nullptr);
    rec->processid = 7;
    p->PrepareForExport(); // processing turns into exporting, the record stays
    EXPECT_TRUE(p->IsExporting());
    // Exporting counts as processing too, so code that asks IsProcessing keeps working after the
    // switch.
    EXPECT_TRUE(p->IsProcessing());
    EXPECT_EQ(p->TempExport(), rec);
    p->PrepareForProcessing(); // nothing while exporting
    EXPECT_EQ(p->tempmode, tmExporting);
    p->FinishProcessing(); // not its own mode
    EXPECT_EQ(p->TempExport(), rec);

    // The id table must exist before PrepareForImport, which enters the person under its id.
    tree->INDIviduals.HashPrepare();
    p->PrepareForImport("@I1@");
    EXPECT_TRUE(p->IsImporting());
    EXPECT_EQ(p->TempExport(), nullptr);
    // Add on a known id hands back the entry already stored, so the 0 passed here does not replace
    // the person.
    EXPECT_EQ(ResolvedRecord<TIndividual>(tree->INDIviduals.IDhashTable->Add("@I1@", 0)), p);
    p->PrepareForExport();
    EXPECT_EQ(p->TempImport(), nullptr);
    // Leaving import mode starts a fresh record: the id read during import is not carried into the
    // export.
    EXPECT_TRUE(p->TempExport()->xref_id.isEmpty());
    p->FinishExport();
    EXPECT_EQ(p->tempmode, tmNone);
    EXPECT_EQ(p->tempptr, nullptr);
    tree->INDIviduals.IDhashTable.reset();
}

TEST_F(TreeTest, NameCitationsBelongToTheirName)
{
    auto *p = new TIndividual;
    p->SetName(QStringLiteral("Hans /Meier/"));
    auto *source = new TSource;
    source->Abbr = QStringLiteral("KB 12");
    auto *cit = new TSourceCit;
    cit->SetSource(source);
    cit->page = QStringLiteral("p. 4");
    p->NameAddSourceCit(0, cit);
    // A second add of the same citation and a null are both ignored, which keeps the count at one.
    p->NameAddSourceCit(0, cit);
    p->NameAddSourceCit(0, nullptr);
    EXPECT_EQ(p->NameSourceCitsCount(0), 1);
    EXPECT_EQ(p->NameSourceCit(0, 0), cit);
    EXPECT_EQ(p->NameSourceCit(0, 1), nullptr);
    EXPECT_EQ(p->NameSourceCit(3, 0), nullptr);
    EXPECT_FALSE(p->NameHasSource(0, source));

    // Without that name the citation stays the caller's.
    auto *loose = new TSourceCit;
    p->NameAddSourceCit(2, loose);
    EXPECT_EQ(p->NameSourceCitsCount(2), 0);
    // The refused citation was not taken over, so the caller has to free it.
    delete loose;

    const QList<TSourceCitListLine> lines = p->NameSourceCitList(0, QStringLiteral(" Name: "));
    ASSERT_EQ(lines.size(), 1);
    // The heading is trimmed at the front before the citation text is appended.
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("Name: ")));
    EXPECT_EQ(lines[0].ref.rec, p);
    EXPECT_EQ(lines[0].ref.SourceCit, cit);

    // The live count is compared with its earlier value, because other citations may exist at this
    // point.
    const int before = LiveSourceCitCount();
    // Dropping also frees the citation, so cit must not be used afterwards.
    p->NameDropSourceCit(0, cit);
    EXPECT_EQ(p->NameSourceCitsCount(0), 0);
    EXPECT_EQ(LiveSourceCitCount(), before - 1);
}

TEST_F(TreeTest, PersonsAreFoundByUID)
{
    auto *a = new TIndividual;
    auto *b = new TIndividual;
    a->CreateUID();
    b->CreateUID();
    b->CreateUID();
    // This is the second UID of b: the search has to look past the first UID of a person.
    EXPECT_EQ(tree->INDIviduals.GetGedUID(b->GetUID(1)), b);
    EXPECT_EQ(tree->INDIviduals.GetHexUID(a->GetUIDHex(0)), a);
    EXPECT_EQ(tree->INDIviduals.GetHexUID(QByteArray(36, '0')), nullptr);
}

} // namespace
