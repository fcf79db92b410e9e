/*
 * Checks the window that lists the distinct values of one kind, such as surnames, occupations or
 * event types, with the persons carrying them, and that renames, adds or removes such values
 * across the tree. A test opens the window with OpenNamesForm, selects a value, calls a click
 * handler directly and then reads the records or collects the values anew. Dialogs are answered by
 * global hooks that must be set before the click and are reset in TearDown. The tree's modified
 * mark is cleared beforehand where a test wants to know whether an action touched it. The island
 * kind lists groups of connected persons instead of values.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "controls/IndiNewOrSelect.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "people/EditEventType.h"
#include "controls/QuorListBox.h"
#include "people/NamesForm.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

using zolt::test::TreeTest;

namespace
{

// Two families, a lone person and two godparents:
//   Bert Kessler + Anna Kessler (marriage "civil"), child Carl Kesslerova (baptised,
//   Fred Pate godfather, Gina Pate godmother); Hans Maier + Dora kessler (marriage
//   without type); Eve Zed attends Bert's hobby as "Friend".
class NamesFormTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    TIndividual *anna = nullptr, *bert = nullptr, *carl = nullptr, *dora = nullptr, *hans = nullptr,
                *fred = nullptr, *gina = nullptr, *eve = nullptr;
    TEvent *baptism = nullptr, *hobby = nullptr;
    TFamily *famA = nullptr, *famB = nullptr;

    void SetUp() override
    {
        TreeTest::SetUp();
        anna = person("Kessler", "Anna", "F");
        bert = person("Kessler", "Bert", "M");
        carl = person("Kesslerova", "Carl", "M");
        // Her first name is Anna as well, which gives "Anna=2" among the first names. The
        // lower-case surname is a value separate from "Kessler".
        dora = person("kessler", "Anna", "F");
        hans = person("Maier", "Hans", "M");
        fred = person("Pate", "Fred", "M");
        gina = person("Pate", "Gina", "F");
        eve = person("Zed", "Eve", "F");
        typed(anna, evOCCU, "Baker");
        addEvent(anna, evDEAT)->SetCause(QStringLiteral("Fever"));
        typed(bert, evOCCU, "Baker");
        typed(bert, evRELI, "Catholic");
        hobby = typed(bert, evEVEN, "Hobby");
        typed(carl, evOCCU, "Miller");
        baptism = addEvent(carl, evBAPM);
        typed(hans, evEDUC, "Abitur");
        typed(hans, evTITL, "Dr.");
        famA = addFamily(bert, anna);
        addChild(famA, carl);
        typed(famA, evMARR, "civil");
        famB = addFamily(hans, dora);
        // Has no type, so this family supplies the "<empty>" marriage type.
        addEvent(famB, evMARR);
        role(addWitness(baptism, carl, fred), wiGodParent);
        role(addWitness(baptism, carl, gina), wiGodParent);
        // A role of one's own needs the code wiOther together with a text; the godparents above
        // get by with the code.
        role(addWitness(hobby, bert, eve), wiOther, "Friend");
        // Comes last because building the records may mark the tree; from here on Touched()
        // reflects only what the test does.
        tree->ClearModified();
    }
    void TearDown() override
    {
        // Copies each pointer, because closing a window sets its NamesForms entry to null while
        // the object itself still exists. Deleting through the copy frees it at once.
        for (TNamesForm *f : NamesForms)
            if (f) {
                f->close();
                delete f;
            }
        // Frees windows that were closed earlier and still wait for their deferred deletion, as no
        // event loop runs here to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Hooks are global and some capture locals of a test by reference, so one left in place
        // would reach into a finished test.
        NamesQueryTextHook = nullptr;
        EditEventTypeRunHook = nullptr;
        IndiSelectRunHook = nullptr;
        SetConfirmYesNoHandler({});
        TreeTest::TearDown();
    }
    static TIndividual *person(const char *last, const char *first, const char *sex)
    {
        auto *p = new TIndividual;
        p->SetLastName(QString::fromUtf8(last));
        p->SetFirstName(QString::fromUtf8(first));
        p->SetSex(QString::fromUtf8(sex));
        return p;
    }
    static TEvent *typed(TRecordWithEvents *rec, TEventCode code, const char *type)
    {
        TEvent *ev = addEvent(rec, code);
        ev->eventtype = QString::fromUtf8(type);
        return ev;
    }
    // Takes the event on the witness's side, as addWitness returns it, and writes to the witness
    // record found through it.
    static void role(TEvent *witnessEvent, TWitnessCode code, const char *text = "")
    {
        TWitnessRecord *rec = witnessEvent->FindWitnessRec();
        rec->code = code;
        rec->witnesstype = QString::fromUtf8(text);
    }
    // "value=count" for every value of a kind, in the order the list keeps.
    QStringList valuesWithCounts(TEditMode mode) const
    {
        QStringList out;
        // Looks up the carriers value by value, so the collected list and the person search are
        // checked against each other.
        for (const TValueListEntry &v : CollectValueList(tree, mode))
            out.append(QStringLiteral("%1=%2").arg(v.text).arg(PersonsWithValue(tree, mode, v).size()));
        return out;
    }
    // The key of a built-in type carries the suffix "|S", which keeps it apart from user-defined
    // types: those are listed by their bare text, such as "Hobby".
    static QString builtIn(TEventCode code) { return EventTypeName(code) + QStringLiteral("|S"); }
    // Reads the visible texts, which can differ from the keys that select() compares: "Godfather"
    // is shown for the key "Godfather|SM".
    static QStringList shown(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
        return out;
    }
    // Returns false if the value is not listed and then leaves the current row alone. Callers
    // assert the result, since a click would otherwise act on the earlier selection.
    static bool select(TNamesForm *form, const QString &value)
    {
        for (int i = 0; i < form->ValueList->count(); ++i)
            if (form->ValueList->item(i)->data(Qt::UserRole).toString() == value) {
                form->ValueList->setCurrentRow(i);
                return true;
            }
        return false;
    }
};

TEST_F(NamesFormTest, EachKindListsItsValuesWithThePersonsCarryingThem)
{
    // Expected lists are in collection order, where capitals come before small letters, so
    // "kessler" is last. Both godparents have the same role code; the witness's sex splits it into
    // two values.
    const struct {
        TEditMode mode;
        QStringList expected;
    } cases[] = {
        // Letter case makes two values; a longer surname is a value of its own.
        {emLastnames, {"Kessler=2", "Kesslerova=1", "Maier=1", "Pate=2", "Zed=1", "kessler=1"}},
        {emFirstnames, {"Anna=2", "Bert=1", "Carl=1", "Eve=1", "Fred=1", "Gina=1", "Hans=1"}},
        {emOccupations, {"Baker=2", "Miller=1"}},
        {emReligions, {"Catholic=1"}},
        {emNationalities, {}},
        {emEducation, {"Abitur=1"}},
        {emTitle, {"Dr.=1"}},
        {emDeathCauses, {"Fever=1"}},
        {emWitnessRoles, {"Friend=1", "Godfather|SM=1", "Godmother|SF=1"}},
        // Both partners of each family carry its marriage type.
        {emMarriageTypes, {"<empty>=2", "civil=2"}},
    };
    for (const auto &c : cases) EXPECT_EQ(valuesWithCounts(c.mode), c.expected) << int(c.mode);

    // Event types: built-in names by code, user-defined types of "other event" by text;
    // attendance events are no type; marriages count for both partners.
    QStringList types = valuesWithCounts(emEventTypes);
    // Occupations count three persons: Anna, Bert and Carl. Bert's hobby appears twice, under the
    // built-in "other event" and under its own text. Two marriages with two partners each give 4.
    QStringList expected{builtIn(evOCCU) + "=3", builtIn(evDEAT) + "=1", builtIn(evRELI) + "=1", builtIn(evEVEN) + "=1",
                         "Hobby=1",          builtIn(evBAPM) + "=1", builtIn(evEDUC) + "=1", builtIn(evTITL) + "=1",
                         builtIn(evMARR) + "=4"};
    // Sorting both sides leaves the order of event types out of the comparison.
    std::sort(types.begin(), types.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(types, expected);
    // Fred, Gina and Eve do have attendance events, so their absence from the list is a result and
    // not a lack of data.
    EXPECT_FALSE(types.join(u',').contains(EventTypeName(evWITN)));
}

TEST_F(NamesFormTest, TheWindowShowsCaseVariantsSideBySideAndListsTheCarriersByName)
{
    TNamesForm *form = OpenNamesForm(emLastnames);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Surnames"));
    // The window orders differently from the collected list: "kessler" follows "Kessler" here
    // instead of coming after "Zed".
    EXPECT_EQ(shown(form->ValueList), (QStringList{"Kessler", "kessler", "Kesslerova", "Maier", "Pate", "Zed"}));
    EXPECT_EQ(form->ValueList->property("Tag").toInt(), 6);
    // isVisibleTo asks whether the button would show along with its window, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(form->ButtonConvert->isVisibleTo(form));
    ASSERT_TRUE(select(form, QStringLiteral("Kessler")));
    EXPECT_EQ(form->ListedPersons(), (QList<TIndividual *>{anna, bert}));
    // Selecting a value also selects the first of its persons, without a click in the person list.
    EXPECT_EQ(form->SelectedPerson(), anna);

    // Roles show their names without the code suffix; no value commands there.
    TNamesForm *roles = OpenNamesForm(emWitnessRoles);
    EXPECT_EQ(shown(roles->ValueList), (QStringList{"Friend", "Godfather", "Godmother"}));
    EXPECT_FALSE(roles->ButtonAdd->isVisibleTo(roles));
    EXPECT_TRUE(roles->ButtonEdit->isVisibleTo(roles));

    // Without values the empty-list text shows.
    TNamesForm *nations = OpenNamesForm(emNationalities);
    EXPECT_EQ(nations->ValueList->count(), 0);
    EXPECT_EQ(nations->ValueList->NoItemsText(), QStringLiteral("no nationalities stored"));
}

TEST_F(NamesFormTest, RenamingChangesEveryRecordThatUsedTheValueAndMarksTheTree)
{
    // The number of carriers must survive the renaming: the 2 for "<empty>" are Hans and Dora,
    // whose marriage gets a type for the first time.
    const struct {
        TEditMode mode;
        const char *value;
        const char *renamed;
        const char *newValue; // as the list keeps it afterwards
        int carriers;
    } cases[] = {
        {emLastnames, "Kessler", "Keller", "Keller", 2},
        {emFirstnames, "Anna", "Anne", "Anne", 2},
        {emOccupations, "Baker", "Baecker", "Baecker", 2},
        {emDeathCauses, "Fever", "Flu", "Flu", 1},
        {emMarriageTypes, "<empty>", "religious", "religious", 2},
        {emWitnessRoles, "Friend", "Neighbour", "Neighbour", 1},
    };
    // The cases run one after another on the same tree, each renaming another kind of value, so
    // the counts in the table still hold.
    for (const auto &c : cases) {
        TNamesForm *form = OpenNamesForm(c.mode);
        ASSERT_TRUE(select(form, QString::fromUtf8(c.value))) << c.value;
        QString asked;
        // Stands in for the input box: it records the proposed text and returns the new one. An
        // empty optional means Cancel.
        NamesQueryTextHook = [&](int, const QString &value) -> std::optional<QString> {
            asked = value;
            return QString::fromUtf8(c.renamed);
        };
        // Needed in each round, or the mark left by the previous renaming would satisfy the check
        // below.
        tree->ClearModified();
        form->EditClick();
        EXPECT_EQ(asked, QString::fromUtf8(c.value)) << c.value;
        EXPECT_TRUE(tree->Touched()) << c.value;
        const QStringList after = valuesWithCounts(c.mode);
        EXPECT_TRUE(after.contains(QStringLiteral("%1=%2").arg(QString::fromUtf8(c.newValue)).arg(c.carriers)))
            << c.value << ": " << after.join(u',').toStdString();
        // The equals sign ends the match at the whole value: "Kessler=" is not found in
        // "Kesslerova=1", which must still be there.
        EXPECT_FALSE(after.join(u',').contains(QString::fromUtf8(c.value) + u'=')) << c.value;
    }
    // Only exact matches were renamed.
    EXPECT_EQ(carl->GetLastName(), QStringLiteral("Kesslerova"));
    EXPECT_EQ(dora->GetLastName(), QStringLiteral("kessler"));
    EXPECT_EQ(famA->Events().first()->eventtype, QStringLiteral("civil"));

    // The same text again, or Cancel, changes nothing.
    TNamesForm *form = OpenNamesForm(emOccupations);
    ASSERT_TRUE(select(form, QStringLiteral("Miller")));
    tree->ClearModified();
    NamesQueryTextHook = [](int, const QString &value) -> std::optional<QString> { return value; };
    form->EditClick();
    NamesQueryTextHook = [](int, const QString &) -> std::optional<QString> { return std::nullopt; };
    form->EditClick();
    EXPECT_FALSE(tree->Touched());
}

TEST_F(NamesFormTest, RenamingTheGodmotherRoleLeavesTheGodfatherAlone)
{
    TNamesForm *form = OpenNamesForm(emWitnessRoles);
    ASSERT_TRUE(select(form, GetText(9202) + QStringLiteral("|SF")));
    NamesQueryTextHook = [](int, const QString &value) -> std::optional<QString> {
        // The user is offered the plain role name; the suffix that tells the sex belongs to the
        // key only.
        EXPECT_EQ(value, QStringLiteral("Godmother"));
        return QStringLiteral("Patin");
    };
    form->EditClick();
    const TWitnessRecord *g = gina->Events().last()->FindWitnessRec();
    // A free text cannot stay with the godparent code, so the record changes to wiOther and
    // carries the text. Fred shares the old code but not the sex, so his record keeps it.
    EXPECT_EQ(g->code, wiOther);
    EXPECT_EQ(g->witnesstype, QStringLiteral("Patin"));
    const TWitnessRecord *f = fred->Events().last()->FindWitnessRec();
    EXPECT_EQ(f->code, wiGodParent);
    EXPECT_TRUE(tree->Touched());
}

TEST_F(NamesFormTest, RetaggingOccupationsMovesEveryEventAndClearsItsText)
{
    TNamesForm *form = OpenNamesForm(emEventTypes);
    ASSERT_TRUE(select(form, builtIn(evOCCU)));
    // Acts as the user in the dialog: it first checks the preset code, then picks another and
    // accepts. The type field is hidden at that point, as a built-in code has no text to enter.
    EditEventTypeRunHook = [](TEditEventTypeForm *d) {
        EXPECT_EQ(d->evcode, evOCCU);
        EXPECT_TRUE(d->TypeEdit->isHidden());
        d->SelectCode(evRETI);
        return int(QDialog::Accepted);
    };
    form->EditClick();
    int retired = 0;
    for (TIndividual *p : {anna, bert, carl})
        for (const TEvent *ev : p->Events()) {
            EXPECT_NE(ev->code, evOCCU);
            if (ev->code == evRETI) {
                ++retired;
                // The texts "Baker" and "Miller" were occupations and would mean nothing as the
                // type of a retirement, so they are cleared.
                EXPECT_TRUE(ev->eventtype.isEmpty());
            }
        }
    EXPECT_EQ(retired, 3);
    EXPECT_TRUE(tree->Touched());
    EXPECT_TRUE(valuesWithCounts(emOccupations).isEmpty());

    // To "other event" the dialog's type goes along; family codes and user-defined
    // types are not re-tagged.
    ASSERT_TRUE(select(form, builtIn(evRETI)));
    // Picking evEVEN reveals the type field, so its text can be set only after the code. The three
    // events then count under "Pension".
    EditEventTypeRunHook = [](TEditEventTypeForm *d) {
        d->SelectCode(evEVEN);
        EXPECT_FALSE(d->TypeEdit->isHidden());
        d->SetType(QStringLiteral("Pension"));
        return int(QDialog::Accepted);
    };
    form->EditClick();
    EXPECT_TRUE(valuesWithCounts(emEventTypes).contains(QStringLiteral("Pension=3")));
    int asked = 0;
    // Counts the calls and would accept. As the count stays 0, neither a marriage nor the
    // user-defined "Hobby" gets as far as the dialog.
    EditEventTypeRunHook = [&](TEditEventTypeForm *) { return ++asked, int(QDialog::Accepted); };
    ASSERT_TRUE(select(form, builtIn(evMARR)));
    form->EditClick();
    ASSERT_TRUE(select(form, QStringLiteral("Hobby")));
    form->EditClick();
    EXPECT_EQ(asked, 0);
}

TEST_F(NamesFormTest, AddingRemovingAndDeletingValuesWorkOnThePersons)
{
    TNamesForm *form = OpenNamesForm(emOccupations);
    // A new value goes to the persons the chooser returns.
    NamesQueryTextHook = [](int, const QString &) -> std::optional<QString> { return QStringLiteral("Smith"); };
    // Replaces the person chooser by filling in its selection and accepting. The hook stays set
    // until another replaces it.
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {eve, hans};
        return int(QDialog::Accepted);
    };
    form->AddValueClick();
    EXPECT_TRUE(valuesWithCounts(emOccupations).contains(QStringLiteral("Smith=2")));
    // The new value becomes the current one, so the person list below already belongs to "Smith".
    EXPECT_EQ(form->SelectedValue()->text, QStringLiteral("Smith"));

    // The carriers by name: Maier before Zed.
    EXPECT_EQ(form->ListedPersons(), (QList<TIndividual *>{hans, eve}));
    // Row 1 is Eve. Removing her takes away only her "Smith"; Hans keeps the value in the list.
    form->PersonList->setCurrentRow(1);
    form->RemovePersonClick();
    EXPECT_EQ(form->ListedPersons(), (QList<TIndividual *>{hans}));

    // Deleting asks first; No keeps the value.
    ASSERT_TRUE(select(form, QStringLiteral("Baker")));
    // Says No to question 8517 and Yes to any other, so the value survives only if exactly that
    // question is asked. The next handler turns this round and lets the deletion through.
    SetConfirmYesNoHandler([](int id) { return id != 8517; });
    form->DeleteValueClick();
    EXPECT_TRUE(valuesWithCounts(emOccupations).contains(QStringLiteral("Baker=2")));
    SetConfirmYesNoHandler([](int id) { return id == 8517; });
    form->DeleteValueClick();
    // Baker is gone from both carriers, and Smith is down to Hans.
    EXPECT_EQ(valuesWithCounts(emOccupations), (QStringList{"Miller=1", "Smith=1"}));

    // A surname added as a further name; removing it takes that name again.
    TNamesForm *names = OpenNamesForm(emLastnames);
    ASSERT_TRUE(select(names, QStringLiteral("Zed")));
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {anna};
        return int(QDialog::Accepted);
    };
    names->AddPersonClick();
    // Anna keeps Kessler as her main name and gets Zed as a second one, so she is now listed under
    // both surnames.
    EXPECT_EQ(anna->NameCount(), 2);
    EXPECT_EQ(names->ListedPersons(), (QList<TIndividual *>{anna, eve}));
    names->PersonList->setCurrentRow(0);
    names->RemovePersonClick();
    EXPECT_EQ(anna->NameCount(), 1);
    // Removal must hit the further name that carries the value, not the main name at the front.
    EXPECT_EQ(anna->GetLastName(), QStringLiteral("Kessler"));
}

TEST_F(NamesFormTest, ConvertingSurnamesChangesEveryName)
{
    TNamesForm *form = OpenNamesForm(emLastnames);
    form->ConvertClick(cmToUpper);
    // Six values become five, because "Kessler" with 2 persons and "kessler" with 1 meet in
    // "KESSLER=3".
    EXPECT_EQ(valuesWithCounts(emLastnames),
              (QStringList{"KESSLER=3", "KESSLEROVA=1", "MAIER=1", "PATE=2", "ZED=1"}));
    form->ConvertClick(cmToMixed);
    // The earlier lower-case spelling does not come back: mixed case is derived from "KESSLER", so
    // Dora now shares the spelling of the others.
    EXPECT_EQ(dora->GetLastName(), QStringLiteral("Kessler"));
    EXPECT_TRUE(tree->Touched());
}

TEST_F(NamesFormTest, IslandsAreGroupsBySizeThenSinglePersonsByName)
{
    // Has no family and attends nothing, so she forms a group of one. She must exist before the
    // window opens to be in its list.
    TIndividual *zora = person("Alt", "Abe", "F");
    TNamesForm *form = OpenNamesForm(emIslands);
    // Family A with godparents and Eve (via Bert's hobby): 6; family B: 2; Zora alone.
    QList<TIsland> islands = CollectIslands(tree);
    ASSERT_EQ(islands.size(), 3);
    EXPECT_EQ(islands[0].count, 6);
    EXPECT_EQ(islands[1].count, 2);
    EXPECT_EQ(islands[2].startingindi, zora);
    // Groups show their size, while a single person is shown by name and dates.
    EXPECT_EQ(shown(form->ValueList),
              (QStringList{"6 Persons", "2 Persons", zora->nameanddates()}));
    form->ValueList->setCurrentRow(1);
    // Dora comes before Hans although a small k has a higher character code than M, so the persons
    // are ordered without regard to case.
    EXPECT_EQ(form->ListedPersons(), (QList<TIndividual *>{dora, hans}));

    // Without the godparents' attendance they stand alone; a godparent joins them again.
    TEvent *fredAttends = baptism->attendants()->first()->witnessevent;
    // Fred was added as the first attendant of the baptism. RemoveEvent detaches the event, after
    // which the test deletes it itself.
    fred->RemoveEvent(fredAttends);
    delete fredAttends;
    islands = CollectIslands(tree);
    ASSERT_EQ(islands.size(), 4);
    // Fred's attendance was his only link, so the six shrink to five and he stands alone after Abe
    // Alt, since single persons go by name.
    EXPECT_EQ(islands[0].count, 5);
    EXPECT_EQ(islands[2].startingindi, zora);
    EXPECT_EQ(islands[3].startingindi, fred);
    // The members can be collected from any point of a group: Gina still reaches the family
    // through the baptism.
    EXPECT_EQ(IslandMembers(gina).size(), 5);
}

TEST_F(NamesFormTest, OneWindowPerKindFreedOnClose)
{
    TNamesForm *a = OpenNamesForm(emOccupations);
    // Opening a kind again returns the window that is already there; NamesForms holds it under its
    // kind.
    EXPECT_EQ(OpenNamesForm(emOccupations), a);
    EXPECT_EQ(NamesForms[emOccupations], a);
    TNamesForm *b = OpenNamesForm(emDeathCauses);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Causes of Death"));
    // A QPointer turns null when its object is destroyed, which makes the moment of deletion
    // visible.
    QPointer<TNamesForm> gone(b);
    b->close();
    // The entry is cleared on closing already, before the object is freed, so a reopening in
    // between cannot get the dying window.
    EXPECT_EQ(NamesForms[emDeathCauses], nullptr);
    // Closing only posts the deletion; without an event loop it has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_NE(OpenNamesForm(emDeathCauses), nullptr);
    EXPECT_EQ(OpenNamesForm(emUnknown), nullptr);
}

TEST_F(NamesFormTest, AfterATranslationTextsAndEventNamesFollowTheLanguage)
{
    TNamesForm *form = OpenNamesForm(emEventTypes);
    LoadLanguageFile(lngGERMAN, {});
    QEvent translated(zolt::eventType(zolt::ZoltEvent::PostLanguageChange));
    // sendEvent delivers at once, so the window has changed its texts when the checks begin. The
    // event may live on the stack, because sendEvent does not take it over.
    QCoreApplication::sendEvent(form, &translated);
    EXPECT_EQ(form->windowTitle(), GetText(5400));
    EXPECT_EQ(form->ButtonEdit->text(), QStringLiteral("Umbenennen"));
    // Event type keys contain the translated name, so the list must have been rebuilt for the
    // German key to be found. The three carriers of the occupation stay the same.
    EXPECT_TRUE(select(form, EventTypeName(evOCCU) + QStringLiteral("|S")));
    EXPECT_EQ(form->ListedPersons().size(), 3);
}

} // namespace
