/*
 * Drives the location editor and checks what ends up in its fields, in the TLocation and in the
 * events that name the place. Each test calls read(), opens the editor with open() and then works
 * it by hand: type() sets a field and runs its exit handler, and button handlers are called
 * directly. Coordinates go from the text fields and hemisphere buttons into maplong and maplat,
 * and from there into the record when the form closes. The globals EditLocationForm and
 * EditEventForm point at the editors now open, so some tests check those instead of a local
 * pointer.
 */
#include "PlacesFixture.h"

#include "controls/AttachmentLists.h"
#include "controls/LanguageForms.h"
#include "controls/QuorSmartEdit.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"

#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using zolt::test::PlacesTest;

namespace
{

class EditLocationTest : public PlacesTest
{
protected:
    // The modified mark is cleared last, after the record is loaded and shown. A later Touched()
    // therefore reports only what the test did since this call, even when the test opens a second
    // editor.
    TEditLocationForm *open(const QString &name)
    {
        TEditLocationForm *f = OpenEditLocationForm();
        f->SetLocation(tree->Locations.GetItemByName(name, tree));
        f->show();
        tree->ClearModified();
        return f;
    }
    // Returns degrees, minutes, seconds and side in that order. The numbers carry no sign, the
    // button text does: -13.408333 is expected as 13, 24, 30, W.
    static QStringList fields(const TEditLocationForm *f, bool longitude)
    {
        if (longitude)
            return {f->EditLongDeg->text(), f->EditLongMin->text(), f->EditLongSec->text(), f->ButtonEastWest->text()};
        return {f->EditLatDeg->text(), f->EditLatMin->text(), f->EditLatSec->text(), f->ButtonNorthSouth->text()};
    }
    // setText() alone does not make the form read the field, because no focus is lost, so the exit
    // handler is called here. The two degree fields have their own handlers; any other field goes
    // to MinSecExit, so pass only minute and second fields besides those two.
    static void type(TEditLocationForm *f, QLineEdit *e, const QString &text)
    {
        e->setText(text);
        if (e == f->EditLongDeg) f->LongDegExit();
        else if (e == f->EditLatDeg) f->LatDegExit();
        else f->MinSecExit(e);
    }
    // Any style sheet on the field counts as the red mark; the colour itself is not looked at.
    static bool red(const QLineEdit *e) { return !e->styleSheet().isEmpty(); }
};

TEST_F(EditLocationTest, CoordinatesFillTheFieldsToTheSecond)
{
    read();
    TEditLocationForm *f = open(QStringLiteral("Bonn"));
    struct Case {
        double lon, lat;
        QStringList lonFields, latFields;
    };
    // In the first case -0.5 has 0 whole degrees, so only the S on the button keeps the sign. In
    // the second, 0.408333 * 60 gives 24.49998 minutes, and 0.49998 * 60 gives 29.9988 seconds,
    // shown as 30.
    const Case cases[] = {
        {7.1, -0.5, {"7", "6", "0", "E"}, {"0", "30", "0", "S"}},
        {-13.408333, 52.520833, {"13", "24", "30", "W"}, {"52", "31", "15", "N"}},
        // 59.9999 seconds round up into the next minute and degree.
        {0.9999999, 89.99999, {"1", "0", "0", "E"}, {"90", "0", "0", "N"}},
        {-179.5, 0, {"179", "30", "0", "W"}, {"0", "0", "0", "N"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lon);
        f->setupLongLat(c.lon, c.lat);
        EXPECT_EQ(fields(f, true), c.lonFields);
        EXPECT_EQ(fields(f, false), c.latFields);
        EXPECT_TRUE(f->MapButton->isEnabled());
        // The fields hold whole seconds, so the value read back may differ from the input by
        // rounding, but by less than one second, 1/3600 degree.
        EXPECT_NEAR(f->maplong.Value(), c.lon, 1.0 / 3600);
        EXPECT_NEAR(f->maplat.Value(), c.lat, 1.0 / 3600);
    }
    // Not set: the fields are cleared, the hemisphere stays, the map needs both.
    f->setupLongLat(-1000, 10);
    // The W is left over from the last case, -179.5. Latitude 10 is set here, yet the map button
    // goes off because the longitude is missing.
    EXPECT_EQ(fields(f, true), (QStringList{"", "", "", "W"}));
    EXPECT_FALSE(f->maplong.IsSet());
    EXPECT_FALSE(f->MapButton->isEnabled());
    // Back where the place was: closing changes nothing.
    f->setupLongLat(-1000, -1000);
    // Closing is when coordinates are stored. The tree must stay unmarked although setupLongLat
    // ran several times with other values, so only the final state may count.
    f->close();
    EXPECT_FALSE(tree->Touched());
}

TEST_F(EditLocationTest, TypedCoordinatesAreReadAndRangeChecked)
{
    read();
    TEditLocationForm *f = open(QStringLiteral("Bonn"));
    f->setupLongLat(7.1, 50.73);
    // 50.73 showed 43 minutes and 48 seconds. The fraction in 52.5 has to replace both, giving 30
    // and 0, and not be added to them.
    type(f, f->EditLatDeg, QStringLiteral("52.5"));
    EXPECT_EQ(fields(f, false), (QStringList{"52", "30", "0", "N"}));
    // A whole number keeps the minutes and seconds.
    type(f, f->EditLatDeg, QStringLiteral("52"));
    EXPECT_EQ(fields(f, false), (QStringList{"52", "30", "0", "N"}));
    type(f, f->EditLatDeg, QStringLiteral("52° 30' 15\""));
    EXPECT_EQ(fields(f, false), (QStringList{"52", "30", "15", "N"}));
    // A negative value flips the hemisphere.
    type(f, f->EditLongDeg, QStringLiteral("-10"));
    EXPECT_EQ(fields(f, true), (QStringList{"10", "6", "0", "W"}));
    // A minus switches the side instead of meaning west: the first -10 turned E into W, the same
    // text now turns W back into E. The 6 minutes stay, so the value is 10 + 6/60 = 10.1.
    type(f, f->EditLongDeg, QStringLiteral("-10"));
    EXPECT_EQ(f->ButtonEastWest->text(), QStringLiteral("E"));
    EXPECT_DOUBLE_EQ(f->maplong.Value(), 10.1);

    // Minutes and seconds: no number, or more than 59, count as 0.
    type(f, f->EditLatMin, QStringLiteral("abc"));
    EXPECT_EQ(f->EditLatMin->text(), QStringLiteral("0"));
    type(f, f->EditLatSec, QStringLiteral("75"));
    EXPECT_EQ(f->EditLatSec->text(), QStringLiteral("0"));
    // Blanks around a number are ignored, and the result is checked in maplat.min, not only in the
    // text.
    type(f, f->EditLatMin, QStringLiteral(" 45 "));
    EXPECT_EQ(f->maplat.min, 45);

    // Unreadable or off the globe: not set, marked red, the map needs both.
    for (const char *bad : {"abc", "95", "-90.5", "12,5,1"}) {
        // 95 and -90.5 are readable but beyond 90 degrees, the others are no number. The longitude
        // is still 10.1 during the loop, so the map button is off because of the latitude alone.
        SCOPED_TRACE(bad);
        type(f, f->EditLatDeg, QString::fromUtf8(bad));
        EXPECT_FALSE(f->maplat.IsSet());
        EXPECT_TRUE(red(f->EditLatDeg));
        EXPECT_EQ(f->EditLatMin->text(), QString());
        EXPECT_FALSE(f->MapButton->isEnabled());
    }
    type(f, f->EditLongDeg, QStringLiteral("181"));
    EXPECT_FALSE(f->maplong.IsSet());
    // 180 itself is still allowed. A whole number keeps the minutes, so this passes only because
    // the refused 181 has dropped the earlier 6 minutes; 180.1 would be off the globe.
    type(f, f->EditLongDeg, QStringLiteral("180"));
    EXPECT_TRUE(f->maplong.IsSet());
    EXPECT_FALSE(red(f->EditLongDeg));
    // 180° with minutes lies beyond: shown red and not stored.
    type(f, f->EditLongMin, QStringLiteral("30"));
    // The mark goes on the degree field although the minutes were typed, as the whole coordinate,
    // 180.5, is what is out of range.
    EXPECT_TRUE(red(f->EditLongDeg));
    // A minute of a coordinate that is not set is not kept in sight.
    type(f, f->EditLatMin, QStringLiteral("12"));
    // The latitude has been unset since the loop above, so the 12 has no degrees to belong to and
    // is wiped.
    EXPECT_EQ(f->EditLatMin->text(), QString());
    // An emptied degree field clears the coordinate.
    type(f, f->EditLatDeg, QStringLiteral("10"));
    // Empty means "no coordinate" and is a valid entry, so unlike unreadable text it leaves no red
    // mark.
    type(f, f->EditLatDeg, QString());
    EXPECT_FALSE(f->maplat.IsSet());
    EXPECT_FALSE(red(f->EditLatDeg));
}

TEST_F(EditLocationTest, HemisphereMenusAndTheLocatorSetTheCoordinates)
{
    read();
    TLocation *bonn = tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree);
    TEditLocationForm *f = open(QStringLiteral("Bonn"));
    type(f, f->EditLongDeg, QStringLiteral("13.5"));
    type(f, f->EditLatDeg, QStringLiteral("52"));
    // The menu actions are found by object name, not by their caption. If one is renamed,
    // findChild returns null and this line crashes instead of failing an expectation.
    f->EastWestMenu->findChild<QAction *>(QStringLiteral("West1"))->trigger();
    f->NorthSouthMenu->findChild<QAction *>(QStringLiteral("South1"))->trigger();
    EXPECT_EQ(fields(f, true).last(), QStringLiteral("W"));
    EXPECT_DOUBLE_EQ(f->maplong.Value(), -13.5);
    EXPECT_DOUBLE_EQ(f->maplat.Value(), -52);

    // The locator: hidden until asked for; a malformed one only turns red.
    EXPECT_TRUE(f->ConvertGroup->isHidden());
    f->ConvertButtonClick();
    EXPECT_FALSE(f->ConvertGroup->isHidden());
    EXPECT_TRUE(f->ConvertButton->isHidden());
    f->Edit2->setText(QStringLiteral("ZZ99"));
    f->MaidenConvertClick();
    EXPECT_TRUE(red(f->Edit2));
    EXPECT_DOUBLE_EQ(f->maplong.Value(), -13.5);
    f->Edit2->setText(QStringLiteral("JO62QM"));
    f->MaidenConvertClick();
    EXPECT_FALSE(red(f->Edit2));
    double lon = 0, lat = 0;
    // The expected position comes from the same converter, so this checks that the form takes over
    // its result, not the conversion itself. The side changes too: the W chosen in the menu
    // becomes E.
    ASSERT_TRUE(LocatorToLatLon(QStringLiteral("JO62QM"), lon, lat));
    EXPECT_NEAR(f->maplong.Value(), lon, 1.0 / 3600);
    EXPECT_NEAR(f->maplat.Value(), lat, 1.0 / 3600);
    EXPECT_EQ(fields(f, true).last(), QStringLiteral("E"));

    // Closing stores both as single-precision degrees and marks the tree.
    f->close();
    // f is still read after close(), so the form object must outlive that call. Only the global
    // EditLocationForm has to be null right away.
    EXPECT_FLOAT_EQ(bonn->longitude, float(f->maplong.Value()));
    EXPECT_NEAR(bonn->latitude, lat, 1.0 / 3600);
    EXPECT_TRUE(tree->Touched());
    EXPECT_EQ(EditLocationForm, nullptr);
}

TEST_F(EditLocationTest, OffTheGlobeAndUnsetCoordinatesAreStoredAsNotSet)
{
    read();
    TLocation *bonn = tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree);
    bonn->longitude = 7.1f;
    bonn->latitude = 50.7f;
    TEditLocationForm *f = open(QStringLiteral("Bonn"));
    type(f, f->EditLatDeg, QStringLiteral("90"));
    // 90 degrees is the last valid latitude, so 90°30', or 90.5, is off the globe. The longitude
    // is emptied instead; both ways must overwrite the old 7.1 and 50.7 with -1000.
    type(f, f->EditLatMin, QStringLiteral("30"));
    type(f, f->EditLongDeg, QString());
    f->close();
    EXPECT_EQ(bonn->latitude, -1000.0f);
    EXPECT_EQ(bonn->longitude, -1000.0f);
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditLocationTest, RenamingRenamesTheExactSpellingInEveryEvent)
{
    read();
    TIndividual *hans = person(0), *anna = person(1);
    TLocation *munich = tree->Locations.GetItemByName(QStringLiteral("München"), tree);
    // An open event editor showing the old name follows the new one.
    ShowEventEditor(hans->FindPrimary(evBIRT), false, QStringLiteral("Hans"), hans, false);
    ASSERT_NE(EditEventForm, nullptr);
    TEditLocationForm *f = open(QStringLiteral("München"));
    f->Edit1->setText(QStringLiteral("  MÜNCHEN "));
    f->OKButtonClick();
    EXPECT_EQ(munich->name, QStringLiteral("MÜNCHEN"));
    EXPECT_EQ(placeOf(hans, evBIRT), QStringLiteral("MÜNCHEN"));
    // Anna's event has the same place in lower case. The rename compares the exact spelling, so
    // hers is left alone while Hans's changes.
    EXPECT_EQ(placeOf(anna, evBIRT), QStringLiteral("münchen"));
    EXPECT_EQ(EditEventForm->Location->text(), QStringLiteral("MÜNCHEN"));
    EXPECT_TRUE(tree->Touched());

    // A family event is renamed too; the helper counts what it renamed.
    EXPECT_EQ(RenamePlaceInEvents(tree, QStringLiteral("Bonn"), QStringLiteral("Bonn am Rhein")), 1);
    EXPECT_EQ(placeOf(family(), evMARR), QStringLiteral("Bonn am Rhein"));

    // An emptied name renames nothing: the events keep their place.
    f = open(QStringLiteral("Neumünster"));
    f->Edit1->setText(QStringLiteral("   "));
    f->close();
    EXPECT_EQ(placeOf(hans, evDEAT), QStringLiteral("Neumünster"));
    EXPECT_EQ(tree->Locations.Find(QStringLiteral("Neumünster"))->name, QStringLiteral("Neumünster"));
    EXPECT_FALSE(tree->Touched());
}

TEST_F(EditLocationTest, PostalCodeIsStoredTrimmedAsTyped)
{
    read();
    TLocation *bonn = tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree);
    bonn->zipcode = QStringLiteral("53111");
    TEditLocationForm *f = open(QStringLiteral("Bonn"));
    EXPECT_EQ(f->EditPLZ->text(), QStringLiteral("53111"));
    f->EditPLZ->setText(QStringLiteral(" 53113 "));
    // setText() does not emit textEdited, so the signal is sent by hand. The code is stored on
    // each edit, which is why the record is checked without closing the form.
    emit f->EditPLZ->textEdited(f->EditPLZ->text());
    EXPECT_EQ(bonn->zipcode, QStringLiteral("53113"));
    EXPECT_TRUE(tree->Touched());
}

TEST_F(EditLocationTest, EventEditorPlaceButtonOpensANewEditorOnThePlace)
{
    read();
    TIndividual *otto = person(2);
    TEditLocationForm *old = open(QStringLiteral("Bonn"));
    // Left unsaved on purpose: the place button has to make this editor store its rename before a
    // new one takes over.
    old->Edit1->setText(QStringLiteral("Bonn/Rhein"));
    ShowEventEditor(otto->FindPrimary(evBIRT), false, QStringLiteral("Otto"), otto, false);
    ASSERT_NE(EditEventForm, nullptr);
    EXPECT_TRUE(EditEventForm->LocationButton->isEnabled());
    EditEventForm->Location->setText(QStringLiteral("Potsdam"));
    EditEventForm->LocationButton->trigger();
    // The typed name went into the event; the old editor stored its rename.
    EXPECT_EQ(placeOf(otto, evBIRT), QStringLiteral("Potsdam"));
    EXPECT_EQ(placeOf(family(), evMARR), QStringLiteral("Bonn/Rhein"));
    ASSERT_NE(EditLocationForm, nullptr);
    EXPECT_NE(EditLocationForm, old);
    EXPECT_EQ(EditLocationForm->EditedRecord(), tree->Locations.Find(QStringLiteral("Potsdam")));
    EXPECT_EQ(EditLocationForm->Edit1->text(), QStringLiteral("Potsdam"));
    EditEventForm->Location->setText(QString());
    // As in type(), setting the text does not leave the field, so the exit handler is called to
    // update the button.
    EditEventForm->LocationExit();
    EXPECT_FALSE(EditEventForm->LocationButton->isEnabled());
}

} // namespace

namespace
{

TEST_F(EditLocationTest, PagesListWhatThePlaceHasAndTakeItAway)
{
    read();
    TLocation *bonn = tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree);
    auto *shared = new TNote({}, tree);
    shared->Text = QStringList{QStringLiteral("Shared")};
    auto *own = new TNote({}, tree);
    own->Text = QStringList{QStringLiteral("Own")};
    bonn->AddNote(own);
    bonn->AddNote(shared);
    // The note now has two users, the place and a person, and so does m2 below. Own and m1 belong
    // to the place alone, which decides what is freed later.
    person(0)->AddNote(shared);
    auto *source = new TSource(tree);
    auto *cit = new TSourceCit(tree);
    cit->SetSource(source);
    bonn->AddSourceCit(cit);
    auto *m1 = new TMultimedia({}, tree);
    m1->title = QStringLiteral("Rathaus");
    auto *m2 = new TMultimedia({}, tree);
    m2->title = QStringLiteral("Markt");
    bonn->AddMedium(m1);
    bonn->AddMedium(m2);
    person(1)->AddMedium(m2);

    TEditLocationForm *f = open(QStringLiteral("Bonn"));
    ASSERT_EQ(f->Notes->List->count(), 2);
    EXPECT_EQ(f->Notes->List->item(0)->text(), QStringLiteral("Own"));
    EXPECT_EQ(f->SourceCits->List->count(), 1);
    ASSERT_EQ(f->Documents->List->count(), 2);
    // The first entry is selected on opening, so it can go down but not up.
    EXPECT_FALSE(f->Documents->UpButton->isEnabled());
    EXPECT_TRUE(f->Documents->DownButton->isEnabled());

    // A note only this place has goes after the question, and not without it.
    bool answer = false;
    // The lambda holds a reference to the local answer. The hook must be set back before the test
    // ends, or a later call would read a variable that is gone.
    EditLocationConfirmDeleteNote = [&] { return answer; };
    const int notes = tree->Notes.Count();
    f->Notes->DeleteClick();
    EXPECT_EQ(bonn->NotesCount(), 2);
    answer = true;
    f->Notes->DeleteClick();
    EXPECT_EQ(tree->Notes.Count(), notes - 1);
    // A shared note is only taken off, without a question.
    answer = false;
    // With answer at false, a question would stop the removal, so the count of 0 below proves that
    // none was asked.
    f->Notes->List->setCurrentRow(0);
    f->Notes->DeleteClick();
    EXPECT_EQ(bonn->NotesCount(), 0);
    EXPECT_TRUE(person(0)->HasNote(shared));
    EXPECT_EQ(f->Notes->List->count(), 0);
    EXPECT_FALSE(f->Notes->DeleteButton->isEnabled());
    EditLocationConfirmDeleteNote = ConfirmDeleteNote;

    // Moves the selected Rathaus from row 0 to row 1. The selection moves with it, so the next
    // DeleteClick removes Rathaus and not Markt.
    f->Documents->Move(1);
    EXPECT_EQ(bonn->Medium(0), m2);
    EXPECT_EQ(f->Documents->List->currentRow(), 1);
    f->Documents->Move(1); // already last
    EXPECT_EQ(bonn->Medium(1), m1);
    // Rathaus is used by nobody else and is freed; Markt stays with Anna.
    const int media = tree->Multimedias.Count();
    f->Documents->DeleteClick();
    EXPECT_EQ(tree->Multimedias.Count(), media - 1);
    f->Documents->List->setCurrentRow(0);
    f->Documents->DeleteClick();
    EXPECT_EQ(bonn->MediaCount(), 0);
    EXPECT_TRUE(person(1)->HasMedium(m2));

    f->SourceCits->DeleteClick();
    EXPECT_EQ(bonn->SourceCitsCount(), 0);
    EXPECT_EQ(f->SourceCits->List->count(), 0);
    EXPECT_TRUE(tree->Touched());
}

} // namespace

namespace
{

TEST_F(EditLocationTest, LanguageChangeKeepsTheHemispheresAndTheirMeaning)
{
    read();
    TEditLocationForm *f = open(QStringLiteral("Bonn"));
    f->setupLongLat(-3.7, 40.4);
    LoadLanguageFile(lngGERMAN, QString());
    TranslateForm(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Ort"));
    // Translation changes the button text, so the side cannot depend on comparing it with the
    // English W.
    EXPECT_EQ(f->ButtonEastWest->text(), QStringLiteral("w.L."));
    EXPECT_EQ(f->ButtonNorthSouth->text(), QStringLiteral("n.B."));
    // A typed value still takes its side from the button.
    type(f, f->EditLongDeg, QStringLiteral("5"));
    // The typed 5 keeps the 42 minutes of -3.7, and the German west button makes it negative:
    // -5.7.
    EXPECT_DOUBLE_EQ(f->maplong.Value(), -(5 + 42 / 60.0));
    if (LocationsForm == nullptr) OpenLocationsForm();
    TranslateForm(LocationsForm);
    EXPECT_EQ(LocationsForm->windowTitle(), QStringLiteral("Orte"));
}

} // namespace
