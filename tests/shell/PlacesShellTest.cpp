/*
 * Drives a whole TMainForm over a small tree read from a temporary GEDCOM file and checks the
 * windows for places against the records behind them. The fixture builds form and tree anew for
 * each test; a test opens the list through the EditLocations action or the editor through
 * ShowObject, then reads the globals LocationsForm and EditLocationForm. Two tests add persons to
 * a place and answer the dialogs through hooks: LocationsChooseEvents replaces the question
 * altogether, EventChooserRunHook works the real dialog's widgets. Hooks, current tree and
 * settings outlive a test, so TearDown has to put them back.
 */
#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "controls/AttachmentLists.h"
#include "controls/EventNewOrSelect.h"
#include "controls/QuorListBox.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "records/EditLocation.h"
#include "records/Locations.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTest>

namespace
{

// The expectations below count on this text: Hans is person 0 and Anna person 1, Köln is used
// twice (his death, her birth), and the marriage has a date but no place.
const QByteArray kGed = "0 HEAD\n1 CHAR UTF-8\n"
                        "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n1 BIRT\n2 PLAC Bonn\n1 DEAT\n2 PLAC Köln\n"
                        "1 FAMS @F1@\n"
                        "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n1 BIRT\n2 PLAC Köln\n1 FAMS @F1@\n"
                        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1625\n"
                        "0 TRLR\n";

// The program as a user starts it, with the real places window and editor.
class PlacesShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        const QString path = m_dir.filePath(QStringLiteral("places.ged"));
        writeFile(path, kGed);
        // The path is handed over like a command line, program name first, so the form loads the
        // tree itself.
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
        form->show();
        // Loading ends only while the event loop runs after show(); the tree may be read once
        // firstrun is false.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_NE(CurrentTree(), nullptr);
    }
    void TearDown() override
    {
        // The windows go before the form and the tree, because they show records of that tree. A
        // test may have opened only one of them, or none.
        for (QWidget *w : {static_cast<QWidget *>(EditLocationForm), static_cast<QWidget *>(LocationsForm)})
            if (w) w->close();
        // close() merely posts the deletion. Without this call the windows would live on until
        // some later event loop, past the deletion of their records.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form.reset();
        // Hooks set by a test capture its local variables by reference, so one left in place would
        // reach into a dead stack frame during the next test.
        LocationsChooseEvents = savedChooser;
        EventChooserRunHook = nullptr;
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }
    TIndividual *person(int i) { return CurrentTree()->INDIviduals.GetItem(i); }

    std::unique_ptr<TMainForm> form;
    // Initialised when the fixture is constructed, before a test body can replace the hook.
    decltype(LocationsChooseEvents) savedChooser = LocationsChooseEvents;
};

TEST_F(PlacesShellTest, PlacesCommandOpensOneListThatFollowsDeletions)
{
    QAction *places = form->Action(QStringLiteral("EditLocations"));
    ASSERT_NE(places, nullptr);
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("EditLocations")));
    ASSERT_TRUE(places->isEnabled());
    places->trigger();
    ASSERT_NE(LocationsForm, nullptr);
    TLocationsForm *list = LocationsForm;
    EXPECT_EQ(form->Window(TShellWindowKind::PlacesList), list);
    // The list fills itself later, from the event loop; counting rows before dorebuild is cleared
    // could find an unfinished list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->dorebuild; }, 3000));
    ASSERT_EQ(list->Listbox->count(), 3);
    QStringList shown;
    for (int i = 0; i < 3; ++i) shown << list->Listbox->item(i)->text();
    EXPECT_EQ(shown, (QStringList{"", "Bonn", "Köln"}));
    places->trigger();
    EXPECT_EQ(LocationsForm, list);
    // Looking changes nothing.
    EXPECT_FALSE(CurrentTree()->Touched());

    // The shell's broadcast after a deletion reaches the list.
    TIndividual *anna = person(1);
    // The order matters: the first notice gets the person while she still exists, the second comes
    // when she is gone and therefore names nobody.
    form->BeforeIndiDelete(anna);
    delete anna;
    form->AfterIndiDelete();
    ASSERT_TRUE(list->SelectName(QStringLiteral("Köln")));
    // Köln had Anna by her birth and Hans by his death; only Hans is left.
    EXPECT_EQ(list->People->count(), 1);

    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LocationsForm, nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::PlacesList), nullptr);
}

TEST_F(PlacesShellTest, ShowObjectOfAPlaceOpensAFreshEditorAfterStoringTheOldOne)
{
    TFamTree *tree = CurrentTree();
    TLocation *bonn = tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree);
    TLocation *koeln = tree->Locations.GetItemByName(QStringLiteral("Köln"), tree);
    form->ShowObject(bonn);
    ASSERT_NE(EditLocationForm, nullptr);
    TEditLocationForm *first = EditLocationForm;
    EXPECT_EQ(form->Window(TShellWindowKind::PlaceEditor), first);
    EXPECT_EQ(first->EditedRecord(), bonn);
    EXPECT_TRUE(first->isVisible());
    // The text is only typed into the field here. Nothing stores it explicitly, so the new name
    // below must come from the next ShowObject.
    first->Edit1->setText(QStringLiteral("Bonn/Rhein"));

    form->ShowObject(koeln);
    ASSERT_NE(EditLocationForm, nullptr);
    EXPECT_NE(EditLocationForm, first);
    EXPECT_EQ(EditLocationForm->EditedRecord(), koeln);
    EXPECT_EQ(bonn->name, QStringLiteral("Bonn/Rhein"));
    // Renaming the place also reaches the events that use it, here Hans's birth.
    EXPECT_EQ(person(0)->FindPrimary(evBIRT)->place.name, QStringLiteral("Bonn/Rhein"));
    // The star in the title appears with some delay, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->windowTitle().contains(u'*'); }, 3000));

    // A list double click on an empty name opens nothing: it would make a nameless place.
    form->Action(QStringLiteral("EditLocations"))->trigger();
    ASSERT_NE(LocationsForm, nullptr);
    LocationsForm->Rebuild();
    ASSERT_TRUE(LocationsForm->SelectName(QString()));
    const int before = tree->Locations.Count();
    LocationsForm->EditLocationClick();
    EXPECT_EQ(tree->Locations.Count(), before);
    ASSERT_NE(EditLocationForm, nullptr);
    EXPECT_EQ(EditLocationForm->EditedRecord(), koeln);

    // Notices of notes reach the open editor.
    auto *note = new TNote({}, tree);
    note->Text = QStringList{QStringLiteral("Rathaus")};
    // The cast holds because the open editor was just checked to edit koeln, a TLocation.
    static_cast<TLocation *>(EditLocationForm->EditedRecord())->AddNote(note);
    form->NoteChanged(note);
    EXPECT_EQ(EditLocationForm->Notes->List->count(), 1);
}

TEST_F(PlacesShellTest, AttachingPersonsSetsThePlaceOfTheChosenEvents)
{
    TIndividual *hans = person(0), *anna = person(1);
    QList<TPlaceEventChoice> asked;
    // Takes the place of the dialog and records each request. Anna's is answered with nullopt, so
    // only Hans's answer can set a place.
    LocationsChooseEvents = [&](const TPlaceEventChoice &c) -> std::optional<QList<TEvent *>> {
        asked.append(c);
        if (c.person == anna) return std::nullopt;
        // Hans: the marriage of his family.
        for (TEvent *ev : c.offered)
            if (ev->code == evMARR) return QList<TEvent *>{ev};
        return QList<TEvent *>{};
    };
    // The order of this answer decides that asked[0] is about Hans and asked[1] about Anna.
    form->SelectIndividual = [&](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
        EXPECT_TRUE(r.several);
        return QList<TIndividual *>{hans, anna};
    };
    form->Action(QStringLiteral("EditLocations"))->trigger();
    TLocationsForm *list = LocationsForm;
    ASSERT_NE(list, nullptr);
    list->Rebuild();
    ASSERT_TRUE(list->SelectName(QStringLiteral("Köln")));
    list->AddPeopleClick();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].person, hans);
    // position counts from 1, unlike the index into asked.
    EXPECT_EQ(asked[0].position, 1);
    EXPECT_EQ(asked[1].count, 2);
    EXPECT_EQ(asked[0].place, QStringLiteral("Köln"));
    // Only events elsewhere are offered: Hans's birth and marriage, not his death;
    // Anna was born there and the marriage is there by now.
    EXPECT_EQ(asked[0].offered.size(), 2);
    // This holds only if each answer is applied before the next person is asked. Were both offers
    // made up front, Anna's would still contain the marriage without a place.
    EXPECT_EQ(asked[1].offered.size(), 0);
    EXPECT_EQ(CurrentTree()->FAMilies.GetItem(0)->FindPrimary(evMARR)->place.name, QStringLiteral("Köln"));
    EXPECT_EQ(hans->FindPrimary(evBIRT)->place.name, QStringLiteral("Bonn"));
    EXPECT_TRUE(CurrentTree()->Touched());
    // The list was rebuilt on the same place, now with both partners.
    EXPECT_EQ(list->SelectedName(), QStringLiteral("Köln"));
    // Hans now has two events in Köln, death and marriage, but is listed once.
    EXPECT_EQ(list->People->count(), 2);
}

TEST_F(PlacesShellTest, TheEventChooserOffersEventsElsewhereAndMakesNewOnes)
{
    TIndividual *hans = person(0), *anna = person(1);
    TFamily *fam = CurrentTree()->FAMilies.GetItem(0);
    QList<QList<TRecord *>> shown; // nothing for a heading
    // Runs instead of the dialog's own loop: it ticks rows and presses buttons as a user would,
    // then returns the result that the caller goes by.
    EventChooserRunHook = [&](TEventNewOrSelectForm &c) {
        QList<TRecord *> rows;
        for (int i = 0; i < c.CheckList->count(); ++i) rows << TEventNewOrSelectForm::RowRecord(c.CheckList->item(i));
        shown << rows;
        // The owner selected at the start tells for which person the dialog was opened.
        if (c.OwnerList->currentData().value<void *>() == hans) {
            // Only his birth.
            for (int i = 0; i < c.CheckList->count(); ++i)
                if (TEventNewOrSelectForm::RowRecord(c.CheckList->item(i)) == hans->FindPrimary(evBIRT))
                    c.CheckList->item(i)->setCheckState(Qt::Checked);
            c.SelectClick();
        } else {
            // Owner first, then code: evENGA is looked up in the list as it stands once the
            // partnership is selected.
            c.OwnerList->setCurrentIndex(1); // the partnership
            c.CodeList->setCurrentIndex(c.CodeList->findData(int(evENGA)));
            c.CreateClick();
        }
        return c.result();
    };
    form->SelectIndividual = [&](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{hans, anna};
    };
    form->Action(QStringLiteral("EditLocations"))->trigger();
    TLocationsForm *list = LocationsForm;
    ASSERT_NE(list, nullptr);
    list->Rebuild();
    ASSERT_TRUE(list->SelectName(QStringLiteral("Köln")));
    list->AddPeopleClick();
    ASSERT_EQ(shown.size(), 2);
    // Hans: his birth and the marriage, not his death in Köln; no direct links.
    EXPECT_EQ(shown[0], (QList<TRecord *>{nullptr, hans->FindPrimary(evBIRT), nullptr, fam->FindPrimary(evMARR)}));
    EXPECT_EQ(hans->FindPrimary(evBIRT)->place.name, QStringLiteral("Köln"));
    // The marriage was offered but not ticked, so it still has no place. The engagement did not
    // exist before and was made with Köln as its place.
    EXPECT_EQ(fam->FindPrimary(evMARR)->place.name, QString());
    ASSERT_NE(fam->FindPrimary(evENGA), nullptr);
    EXPECT_EQ(fam->FindPrimary(evENGA)->place.name, QStringLiteral("Köln"));
}

} // namespace
