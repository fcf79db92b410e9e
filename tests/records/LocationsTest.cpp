#include "PlacesFixture.h"

#include "common/FakeMainWindow.h"
#include "common/SearchFieldKeys.h"
#include "controls/QuorListBox.h"
#include "controls/QuorSmartEdit.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/GEDCOMclassesText.h"
#include "model/PlaceNames.h"

#include <QCollator>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using zolt::test::PlacesTest;

namespace
{

class LocationsTest : public PlacesTest
{
protected:
    QStringList names(const QString &search)
    {
        TPlaceNameList list;
        list.Build(tree, TPlaceNameList::SearchPattern(search));
        return list.Names();
    }
    TLocationsForm *openWindow()
    {
        TLocationsForm *f = OpenLocationsForm();
        f->show();
        f->Rebuild();
        return f;
    }
    static QStringList rows(const QListWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
    static QStringList people(TLocationsForm *f)
    {
        QStringList texts;
        for (int i = 0; i < f->People->count(); ++i) texts << f->People->text(i);
        return texts;
    }
};

TEST_F(LocationsTest, ListHoldsEveryNameOnceSortedWithItsPersons)
{
    read();
    place(QStringLiteral("Aachen"));
    // Sorted by the user's language: Ł is an L there.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TPlaceNameList list;
    list.Build(tree, QString());
    // The empty name of an event without a place comes first; "münchen" is the
    // München met first.
    EXPECT_EQ(list.Names(), (QStringList{"", "Aachen", "Berlin", "Bernau", "Bonn", "Łódź", "München", "Neumünster"}));
    auto persons = [&](const char *name) {
        QStringList out;
        for (TIndividual *p : list.At(list.IndexOf(QString::fromUtf8(name))).persons) out.append(p->GetLastName());
        return out;
    };
    EXPECT_EQ(persons("München"), (QStringList{"Meier", "Roth"}));
    EXPECT_EQ(persons("MÜNCHEN"), (QStringList{"Meier", "Roth"}));
    EXPECT_EQ(persons(""), (QStringList{"Roth"}));
    // A family event counts for both partners, each once.
    EXPECT_EQ(persons("Bonn"), (QStringList{"Meier", "Roth"}));
    EXPECT_TRUE(persons("Aachen").isEmpty());
    EXPECT_EQ(list.IndexOf(QStringLiteral("Köln")), -1);
    QLocale::setDefault(saved);
}

// A place met again after another one, in another case and through a marriage still
// lists each person once, in the order met.
TEST_F(LocationsTest, PersonsMetAgainAtAPlaceAreListedOnce)
{
    read("0 HEAD\n1 CHAR UTF-8\n"
         "0 @I1@ INDI\n1 NAME Eva /Lang/\n1 BIRT\n2 PLAC Bonn\n1 RESI\n2 PLAC Köln\n"
         "1 DEAT\n2 PLAC bonn\n1 FAMS @F1@\n"
         "0 @I2@ INDI\n1 NAME Paul /Kurz/\n1 BIRT\n2 PLAC Köln\n1 FAMS @F1@\n"
         "0 @I3@ INDI\n1 NAME Ida /Berg/\n1 BURI\n2 PLAC Bonn\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR\n2 PLAC Bonn\n1 DIV\n2 PLAC BONN\n0 TRLR\n");
    for (const QString &search : {QString(), QStringLiteral("onn")}) {
        SCOPED_TRACE(search.toStdString());
        TPlaceNameList list;
        list.Build(tree, TPlaceNameList::SearchPattern(search));
        QStringList bonn, koeln;
        for (TIndividual *p : list.At(list.IndexOf(QStringLiteral("BONN"))).persons) bonn.append(p->GetLastName());
        EXPECT_EQ(bonn, (QStringList{"Lang", "Berg", "Kurz"}));
        EXPECT_EQ(list.IndexOf(QStringLiteral("Köln")) >= 0, search.isEmpty());
        if (search.isEmpty()) {
            for (TIndividual *p : list.At(list.IndexOf(QStringLiteral("Köln"))).persons) koeln.append(p->GetLastName());
            EXPECT_EQ(koeln, (QStringList{"Lang", "Kurz"}));
        }
        // Added later, a person already listed stays once.
        list.AddPlace(person(1), QStringLiteral("Bonn"), QString());
        EXPECT_EQ(list.At(list.IndexOf(QStringLiteral("Bonn"))).persons.size(), 3);
    }
}

// So many names that their keys are made in parts: the order is still that of the
// collator's keys.
TEST_F(LocationsTest, ManyNamesAreSortedByTheCollator)
{
    QByteArray ged = "0 HEAD\n1 CHAR UTF-8\n";
    const int count = 17000;
    for (int i = 0; i < count; ++i) {
        // Spread over the alphabet, in neither order nor case of the result.
        const int k = (i * 7919) % count;
        const QByteArray name = QByteArray(1, char((k % 2 ? 'a' : 'A') + k % 26)) + "ort " + QByteArray::number(k);
        ged += "0 @I" + QByteArray::number(i) + "@ INDI\n1 BIRT\n2 PLAC " + name + "\n";
    }
    read(ged + "0 TRLR\n");
    TPlaceNameList list;
    list.Build(tree, QString());
    QStringList expected = list.Names();
    ASSERT_EQ(expected.size(), count);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
        return collator.sortKey(a).compare(collator.sortKey(b)) < 0;
    });
    EXPECT_EQ(list.Names(), expected);
}

TEST_F(LocationsTest, SearchMatchesAnywhereIgnoringCaseAndLeadingStars)
{
    read();
    struct Case {
        const char *search;
        QStringList expected;
    };
    const Case cases[] = {
        {"mün", {"München", "Neumünster"}},
        {"  MÜN ", {"München", "Neumünster"}},
        {"**ber", {"Berlin", "Bernau"}},
        {"b?nn", {"Bonn"}},
        {"ster*", {"Neumünster"}},
        {"xyz", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(names(QString::fromUtf8(c.search)), c.expected);
    }
    EXPECT_EQ(TPlaceNameList::SearchPattern(QStringLiteral(" **ab ")), QStringLiteral("*AB*"));
    EXPECT_EQ(TPlaceNameList::SearchPattern(QStringLiteral("***")), QString());
}

TEST_F(LocationsTest, CompletionOffersFewNamesByPrefixInAnyCase)
{
    read();
    place(QStringLiteral("Aachen"), {QStringLiteral("Aix-la-Chapelle")});
    struct Case {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"Be", {}},
        {"Ber", {"Berlin", "Bernau"}},
        {"bER", {"Berlin", "Bernau"}},
        {"Berl", {"Berlin"}},
        // Latin-1 letters in either case; the spelling met first is offered.
        {"mün", {"München"}},
        {"MÜNCHEN", {"München"}},
        // Beyond Latin-1 only the exact letter matches.
        {"Łód", {"Łódź"}},
        {"łód", {}},
        // Other names of place records are offered too.
        {"aix", {"Aix-la-Chapelle"}},
        {"aac", {"Aachen"}},
        {"neu", {"Neumünster"}},
        {"Köln", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CollectPlaceNames(tree, QString::fromUtf8(c.text)), c.expected);
    }
    // Appends to what the list holds.
    QStringList list{QStringLiteral("x")};
    CollectPlaceNames(list, QStringLiteral("ber"), tree);
    EXPECT_EQ(list, (QStringList{"x", "Berlin", "Bernau"}));
    EXPECT_TRUE(CollectPlaceNames(nullptr, QStringLiteral("ber")).isEmpty());
}

TEST_F(LocationsTest, CompletionGivesNothingForTwentyOrMoreNames)
{
    read();
    TIndividual *otto = person(2);
    for (int i = 1; i <= 19; ++i) addEvent(otto, evRESI, 1700 + i)->place.name = QStringLiteral("Ort %1").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList nineteen = CollectPlaceNames(tree, QStringLiteral("ort"));
    ASSERT_EQ(nineteen.size(), 19);
    EXPECT_EQ(nineteen.first(), QStringLiteral("Ort 01"));
    EXPECT_EQ(nineteen.last(), QStringLiteral("Ort 19"));
    // The twentieth name, in a place record, tips it over.
    place(QStringLiteral("ORT 20"));
    EXPECT_TRUE(CollectPlaceNames(tree, QStringLiteral("ort")).isEmpty());
    EXPECT_EQ(CollectPlaceNames(tree, QStringLiteral("Ort 1")).size(), 10);
}

// Names gathered ahead in parts complete as names gathered at once; a person freed
// meanwhile is passed over, a name stored meanwhile is offered, and a completion asked
// for before the end finishes the gathering.
TEST_F(LocationsTest, CompletionGatheredAheadInPartsIsTheSame)
{
    read();
    place(QStringLiteral("Aachen"), {QStringLiteral("Aix-la-Chapelle")});
    TIndividual *otto = person(2);
    for (int i = 1; i <= 300; ++i) addEvent(otto, evRESI, 1700)->place.name = QStringLiteral("Ort %1, , Kreis").arg(i);
    // Enough persons that a step of no time stops several times within them (a step
    // looks at the clock every 256 records): the parts do not depend on the machine.
    QList<TIndividual *> many;
    for (int i = 0; i < 1600; ++i) {
        many << new TIndividual(tree);
        addEvent(many.last(), evBIRT, 1800)->place.name = QStringLiteral("Dorf %1").arg(i % 7);
    }
    const QStringList texts = {"ber", "mün", "aix", "Ort 1", "Ort 29", "dorf", "Weiler"};
    QList<QStringList> expected;
    for (const QString &t : texts) expected << CollectPlaceNames(tree, t);
    ASSERT_EQ(expected[3].size(), 0);      // Ort 1, Ort 10 ... are too many
    ASSERT_EQ(expected[4].size(), 11);
    ASSERT_EQ(expected[5].size(), 7);

    for (const bool askEarly : {false, true}) {
        SCOPED_TRACE(askEarly);
        TPlaceNameIndex index;
        ASSERT_TRUE(index.BeginGather(tree));
        EXPECT_FALSE(index.BeginGather(tree)); // under way already
        ASSERT_FALSE(index.GatherStep(0));
        // Freed before its turn: its events are not read.
        TIndividual *gone = many.takeLast();
        addEvent(gone, evDEAT, 1850)->place.name = QStringLiteral("Weiler");
        delete gone;
        index.AddName(tree, QStringLiteral("Weiler Neu"));
        QList<QStringList> got;
        if (askEarly) {
            for (const QString &t : texts) got << index.Complete(tree, t);
            EXPECT_FALSE(index.Gathering());
        } else {
            int parts = 1;
            while (!index.GatherStep(0)) ++parts;
            EXPECT_GT(parts, 5);
            for (const QString &t : texts) got << index.Complete(tree, t);
        }
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], expected[i]) << texts[i].toStdString();
        EXPECT_EQ(got[6], QStringList{"Weiler Neu"});
        EXPECT_EQ(index.StoredName(tree, PlaceDisplayText(QStringLiteral("Ort 7, , Kreis"))), QStringLiteral("Ort 7, , Kreis"));
    }
}

TEST_F(LocationsTest, EventEditorPlaceFieldOffersPlaceNames)
{
    read();
    place(QStringLiteral("Oberursel, , Hessen"));
    TIndividual *hans = person(0);
    ShowEventEditor(hans->FindPrimary(evBIRT), false, QStringLiteral("Hans"), hans, false);
    ASSERT_NE(EditEventForm, nullptr);
    TQuorSmartEdit *field = EditEventForm->Location;
    ASSERT_TRUE(field->OnBuildItems);
    field->OnBuildItems(field, QStringLiteral("neu"));
    EXPECT_EQ(field->Items, QStringList{"Neumünster"});
    field->OnBuildItems(field, QStringLiteral("ne"));
    EXPECT_TRUE(field->Items.isEmpty());
    // Offered as the field shows places; taken, it names the place it was offered for.
    field->OnBuildItems(field, QStringLiteral("obe"));
    EXPECT_EQ(field->Items, QStringList{"Oberursel, Hessen"});
    field->setText(field->Items.value(0));
    EditEventForm->LocationExit();
    EXPECT_EQ(hans->FindPrimary(evBIRT)->place.name, QStringLiteral("Oberursel, , Hessen"));
}

TEST_F(LocationsTest, WindowSelectsFiltersAndShowsPersons)
{
    read();
    TLocationsForm *f = openWindow();
    ASSERT_EQ(f->Listbox->count(), 7);
    // The first name is selected at first: the empty one, with Anna.
    EXPECT_TRUE(f->HasSelection());
    EXPECT_EQ(f->SelectedName(), QString());
    EXPECT_EQ(people(f).size(), 1);
    EXPECT_TRUE(f->ButtonEditLocation->isEnabled());

    ASSERT_TRUE(f->SelectName(QStringLiteral("münchen")));
    EXPECT_EQ(f->SelectedName(), QStringLiteral("München"));
    ASSERT_EQ(people(f).size(), 2);
    EXPECT_TRUE(people(f).at(0).startsWith(QStringLiteral("Meier, Hans")));
    EXPECT_EQ(f->SelectedPerson(), person(0));
    EXPECT_TRUE(f->ButtonGotoPerson->isEnabled() && f->ButtonDeletePeople->isEnabled());

    // Typing filters after a pause; the selection stays when it is still listed.
    f->Edit1->setText(QStringLiteral("mün"));
    EXPECT_TRUE(f->FillTimer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->FillTimer->isActive(); }, 3000));
    EXPECT_EQ(rows(f->Listbox), (QStringList{"München", "Neumünster"}));
    EXPECT_EQ(f->SelectedName(), QStringLiteral("München"));

    // A name no longer listed leaves nothing selected.
    f->Edit1->setText(QStringLiteral("ber"));
    f->Rebuild();
    EXPECT_FALSE(f->HasSelection());
    EXPECT_EQ(f->People->count(), 0);
    EXPECT_FALSE(f->ButtonEditLocation->isEnabled());
    EXPECT_FALSE(f->ButtonGotoPerson->isEnabled());

    f->Edit1->setText(QStringLiteral("zzz"));
    f->Rebuild();
    EXPECT_EQ(f->Listbox->count(), 0);
    // The hint to add places is for an empty tree, not for a search without hits.
    EXPECT_TRUE(f->EmptyText().isEmpty());
    EXPECT_FALSE(tree->Touched());
}

TEST_F(LocationsTest, HiddenWindowRebuildsOnlyWhenShown)
{
    read();
    TLocationsForm *f = OpenLocationsForm();
    f->Rebuild();
    EXPECT_TRUE(f->dorebuild);
    EXPECT_EQ(f->Listbox->count(), 0);
    f->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->dorebuild; }, 3000));
    EXPECT_EQ(f->Listbox->count(), 7);
    // Renaming in the place editor marks the window for a rebuild.
    TEditLocationForm *e = OpenEditLocationForm();
    e->SetLocation(tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree));
    e->Edit1->setText(QStringLiteral("Bonn am Rhein"));
    e->close();
    EXPECT_TRUE(f->dorebuild);
    f->Rebuild();
    EXPECT_GE(f->LocationList.IndexOf(QStringLiteral("Bonn am Rhein")), 0);
    EXPECT_EQ(f->LocationList.IndexOf(QStringLiteral("Bonn")), -1);
}

TEST_F(LocationsTest, DetachingClearsOnlyTheExactSpellingOfThePersonAndHerFamilies)
{
    read();
    TIndividual *hans = person(0), *anna = person(1);
    TLocationsForm *f = openWindow();

    // Anna's birth place is spelled "münchen": detaching her from München leaves it.
    ASSERT_TRUE(f->SelectName(QStringLiteral("München")));
    f->People->setCurrentRow(1);
    ASSERT_EQ(f->SelectedPerson(), anna);
    f->DeletePeopleClick();
    EXPECT_EQ(placeOf(anna, evBIRT), QStringLiteral("münchen"));
    EXPECT_EQ(placeOf(hans, evBIRT), QStringLiteral("München"));

    // Hans from Bonn: the marriage of his family loses its place, for Anna too.
    ASSERT_TRUE(f->SelectName(QStringLiteral("Bonn")));
    ASSERT_EQ(f->SelectedPerson(), hans);
    // By the person list's Delete key.
    f->activateWindow();
    f->People->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QTest::keyClick(f->People, Qt::Key_Delete);
    EXPECT_EQ(placeOf(family(), evMARR), QString());
    EXPECT_TRUE(tree->Touched());
    // Bonn is gone from the list; the selection was lost with it.
    EXPECT_EQ(f->LocationList.IndexOf(QStringLiteral("Bonn")), -1);
    EXPECT_FALSE(f->HasSelection());
    // Nothing happens without a selection.
    f->DeletePeopleClick();
}

// Large trees are listed in parts, and many persons of a place likewise: the window
// ends with the rows and the selection of a list made at once, and a person freed
// while a list is made is not used.
TEST_F(LocationsTest, ListsMadeInPartsEndAsListsMadeAtOnce)
{
    QByteArray ged = "0 HEAD\n1 CHAR UTF-8\n";
    const char *places[] = {"Köln", "Bonn", "aachen", "Berlin"};
    for (int i = 0; i < 400; ++i) {
        ged += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME P" + QByteArray::number((i * 37) % 400) + " /N" +
               QByteArray::number(i % 7) + "/\n1 BIRT\n2 PLAC " + places[i % 3] + "\n1 DEAT\n2 PLAC " +
               places[(i + 1) % 4] + "\n";
        if (i % 2) ged += "1 FAMS @F" + QByteArray::number(i) + "@\n";
    }
    for (int i = 1; i < 400; i += 2)
        ged += "0 @F" + QByteArray::number(i) + "@ FAM\n1 HUSB @I" + QByteArray::number(i) + "@\n1 MARR\n2 PLAC Bonn\n";
    read(ged + "0 TRLR\n");

    TPlaceNameList once, parts;
    once.Build(tree, QString());
    parts.BeginBuild(tree, QString());
    int steps = 1;
    while (!parts.BuildStep(0)) ++steps;
    EXPECT_GT(steps, 3);
    ASSERT_EQ(parts.Names(), once.Names());
    for (int i = 0; i < once.Count(); ++i) EXPECT_EQ(parts.At(i).persons, once.At(i).persons) << i;

    TLocationsForm *f = openWindow();
    ASSERT_TRUE(f->SelectName(QStringLiteral("Bonn")));
    const QStringList placeRows = rows(f->Listbox), bonn = people(f);
    ASSERT_GT(bonn.size(), 200);
    ASSERT_TRUE(f->SelectName(QStringLiteral("Köln")));
    const QStringList koeln = people(f);

    const int buildLimit = std::exchange(TLocationsForm::BuildAtOnceLimit, 0);
    const int peopleLimit = std::exchange(TLocationsForm::PeopleAtOnceLimit, 1);
    auto finish = [&] { return QTest::qWaitFor([&] { return !f->Filling(); }, 10000); };
    f->Rebuild();
    EXPECT_TRUE(f->Filling());
    EXPECT_EQ(f->Listbox->count(), 0);
    ASSERT_TRUE(finish());
    EXPECT_EQ(rows(f->Listbox), placeRows);
    EXPECT_EQ(f->SelectedName(), QStringLiteral("Köln")) << "the selection stays";
    EXPECT_EQ(people(f), koeln);
    EXPECT_EQ(f->People->currentRow(), 0);
    EXPECT_TRUE(f->ButtonGotoPerson->isEnabled());

    ASSERT_TRUE(f->SelectName(QStringLiteral("Bonn")));
    ASSERT_TRUE(finish());
    EXPECT_EQ(people(f), bonn);

    // Freed while the person list is made: the list is made again without it.
    ASSERT_TRUE(f->SelectName(QStringLiteral("Köln")));
    ASSERT_TRUE(f->Filling());
    TIndividual *gone = person(3);
    const QString goneRow = gone->nameanddates();
    delete gone;
    f->Rebuild(rbAll);
    ASSERT_TRUE(finish());
    EXPECT_EQ(f->SelectedName(), QStringLiteral("Köln"));
    EXPECT_EQ(people(f).size(), koeln.size() - 1);
    EXPECT_FALSE(people(f).contains(goneRow));
    TLocationsForm::BuildAtOnceLimit = buildLimit;
    TLocationsForm::PeopleAtOnceLimit = peopleLimit;
}

TEST_F(LocationsTest, DeletedPersonIsNeitherShownNorUsed)
{
    read();
    TLocationsForm *f = openWindow();
    ASSERT_TRUE(f->SelectName(QStringLiteral("Berlin")));
    ASSERT_EQ(f->People->count(), 1);
    delete person(2);
    // Until the shell's rebuild after the deletion, the row refers to nobody.
    EXPECT_EQ(f->SelectedPerson(), nullptr);
    f->DeletePeopleClick();
    f->GotoPersonClick();
    f->Rebuild(rbAll);
    EXPECT_EQ(f->LocationList.IndexOf(QStringLiteral("Berlin")), -1);
}

} // namespace

// Places whose parts are empty: the list shows the filled parts, keeps the
// stored name as the row's value (selection, drag, editor) and shows it as the
// row's tooltip.
TEST_F(LocationsTest, ListShowsPlacesWithoutTheirEmptyParts)
{
    read("0 HEAD\n1 CHAR UTF-8\n"
         "0 @I1@ INDI\n1 NAME Anna /Roth/\n1 BIRT\n2 PLAC , , , , Ireland\n"
         "1 DEAT\n2 PLAC Boston, , Suffolk County, MA, USA\n1 BURI\n2 PLAC Bonn\n0 TRLR\n");
    TLocationsForm *f = openWindow();
    ASSERT_EQ(f->Listbox->count(), 3);
    QMap<QString, QString> shown, tips;
    int irelandRow = -1;
    for (int r = 0; r < 3; ++r) {
        const QString stored = f->LocationList.At(r).name;
        shown.insert(stored, f->Listbox->item(r)->text());
        tips.insert(stored, f->Listbox->item(r)->toolTip());
        if (stored.endsWith(QStringLiteral("Ireland"))) irelandRow = r;
    }
    const QMap<QString, QString> expected{{"Bonn", "Bonn"},
                                          {"Boston, , Suffolk County, MA, USA", "Boston, Suffolk County, MA, USA"},
                                          {", , , , Ireland", "Ireland"}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(tips.value(QStringLiteral("Bonn")), QString());
    EXPECT_TRUE(tips.value(QStringLiteral(", , , , Ireland")).contains(QStringLiteral(", , , , Ireland")));
    ASSERT_GE(irelandRow, 0);
    f->Listbox->setCurrentRow(irelandRow);
    EXPECT_EQ(f->SelectedName(), QStringLiteral(", , , , Ireland"));
    EXPECT_EQ(people(f).size(), 1);
    EXPECT_EQ(placeOf(person(0), evBIRT), QStringLiteral(", , , , Ireland"));
    EXPECT_FALSE(tree->Touched());
}

// Up, Down and the page keys in the search field move the list's selection while
// the typing stays in the field, and Enter opens the place they reached. Pressed
// right after typing they act on the list as typed, also when a large tree's list
// is made in parts; the place selected before the typing is not listed by it.
TEST_F(LocationsTest, SearchFieldKeysActOnTheListAsTyped)
{
    QByteArray ged = "0 HEAD\n1 CHAR UTF-8\n";
    int n = 0;
    for (const char *place : {"Aachen", "Berlin", "Lindau", "Lindholm", "Lindow"})
        ged += "0 @I" + QByteArray::number(++n) + "@ INDI\n1 NAME P /" + QByteArray::number(n) +
               "/\n1 BIRT\n2 PLAC " + place + "\n";
    read(ged + "0 TRLR\n");
    TFakeMainWindow main;
    using zolt::test::Keys;
    const struct {
        Keys keys;
        const char *opened; // none: nothing is selected, Enter opens nothing
    } cases[] = {
        {{}, nullptr},
        {{Qt::Key_Down}, "Lindau"},
        {{Qt::Key_Down, Qt::Key_Down}, "Lindholm"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "Lindow"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "Lindau"},
        {{Qt::Key_Up}, "Lindau"},
        {{Qt::Key_Down, Qt::Key_PageDown}, "Lindow"},
        {{Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageUp}, "Lindau"},
    };
    TLocationsForm *f = openWindow();
    const int buildLimit = TLocationsForm::BuildAtOnceLimit;
    for (const bool inParts : {false, true}) {
        TLocationsForm::BuildAtOnceLimit = inParts ? 0 : buildLimit;
        for (const auto &c : cases) {
            SCOPED_TRACE(zolt::test::keyNames(c.keys) + (inParts ? ", made in parts" : ""));
            f->Edit1->clear();
            f->FillTimer->stop();
            f->Rebuild();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Filling(); }, 3000));
            ASSERT_TRUE(f->SelectName(QStringLiteral("Aachen")));
            main.Shown.clear();
            f->Edit1->setFocus();
            QTest::keyClicks(f->Edit1, QStringLiteral("lind"));
            EXPECT_TRUE(f->FillTimer->isActive()) << "the list was filtered before the keys";
            zolt::test::press(f->Edit1, c.keys);
            EXPECT_EQ(f->Edit1->text(), QStringLiteral("lind"));
            EXPECT_EQ(f->focusWidget(), f->Edit1);
            QTest::keyClick(f->Edit1, Qt::Key_Return);
            EXPECT_EQ(rows(f->Listbox), (QStringList{"Lindau", "Lindholm", "Lindow"}));
            if (!c.opened) {
                EXPECT_FALSE(f->HasSelection());
                EXPECT_TRUE(main.Shown.isEmpty());
                continue;
            }
            EXPECT_EQ(f->SelectedName(), QLatin1String(c.opened));
            ASSERT_EQ(main.Shown.size(), 1);
            auto *opened = dynamic_cast<TLocation *>(main.Shown.first());
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->name, QLatin1String(c.opened));
        }
    }
    TLocationsForm::BuildAtOnceLimit = buildLimit;
}
