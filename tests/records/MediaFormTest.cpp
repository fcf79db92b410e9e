// The media window and the medium metadata window.

#include "PictureBuilder.h"
#include "PlacesFixture.h"

#include "common/SearchFieldKeys.h"
#include "controls/EventNewOrSelect.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/DateDisplaySettings.h"
#include "records/Media.h"
#include "records/MediaForm.h"
#include "records/MediumMetadata.h"
#include "records/MediumMetadataReader.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using zolt::test::PlacesTest;

namespace
{

// Hans's birth and the partnership hold the wedding picture; a citation of
// Anna's holds the letter; Otto holds the link; nobody holds the song.
const char *kMediaGed = "0 HEAD\n1 CHAR UTF-8\n"
                        "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n1 BIRT\n2 DATE 1600\n2 OBJE @M1@\n1 FAMS @F1@\n"
                        "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n1 SOUR @S1@\n2 OBJE @M2@\n1 FAMS @F1@\n"
                        "0 @I3@ INDI\n1 NAME Otto /Zorn/\n1 SEX M\n1 OBJE @M3@\n"
                        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 OBJE @M1@\n"
                        "0 @S1@ SOUR\n1 TITL Parish book\n"
                        "0 @M1@ OBJE\n1 FILE wedding.jpg\n2 FORM jpg\n2 TITL Wedding in Rome\n"
                        "0 @M2@ OBJE\n1 FILE letter.pdf\n2 FORM pdf\n2 TITL Letter from Jerome\n"
                        "0 @M3@ OBJE\n1 FILE http://example.org/a\n2 FORM URL\n2 TITL Archive\n"
                        "0 @M4@ OBJE\n1 FILE anthem.mp3\n2 FORM mp3\n"
                        "0 TRLR\n";

// The fixture loads kMediaGed on top of the PlacesTest setup and answers the delete question
// itself, so no question box can hold up a test. It keeps no medium or window pointer of its own:
// medium() looks a medium up afresh and openWindow() goes through OpenMediaForm().
class MediaFormTest : public PlacesTest
{
protected:
    void SetUp() override
    {
        PlacesTest::SetUp();
        read(kMediaGed);
        // The hook is static while the lambda captures this fixture, so TearDown has to take it
        // back; left in place it would write to a destroyed object. A question adds the medium's
        // title to asked, and answer decides what the window is told.
        TMediaForm::AskDeleteMedium = [this](QWidget *, TMultimedia *m) {
            asked.append(m->title);
            return answer;
        };
    }
    void TearDown() override
    {
        // The window is closed before the base fixture is torn down, because it still shows media
        // of the tree. The hooks are cleared here as well, since those set by a test may refer to
        // locals that are gone once its body has ended.
        if (MediaForm) MediaForm->close();
        TMediaForm::AskDeleteMedium = nullptr;
        TMediaForm::ChoosePersons = nullptr;
        EventChooserRunHook = nullptr;
        PlacesTest::TearDown();
    }
    TMultimedia *medium(const char *title)
    {
        // The title must match exactly and the first match wins. An empty title therefore finds
        // the first untitled medium, which in kMediaGed is @M4@, the song; a title that no medium
        // has gives nullptr.
        for (TMultimedia *m : tree->Multimedias)
            if (m->title == QLatin1String(title)) return m;
        return nullptr;
    }
    TMediaForm *openWindow()
    {
        TMediaForm *f = OpenMediaForm();
        f->show();
        return f;
    }
    static QStringList captions(QListWidget *list)
    {
        QStringList out;
        // The texts come out in row order, so comparing them with a fixed list checks the sorting
        // as well as the content.
        for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
        return out;
    }
    static QStringList userTexts(const QList<TMediumUser> &users)
    {
        QStringList out;
        for (const TMediumUser &u : users) out.append(u.text);
        return out;
    }
    QStringList asked;
    bool answer = true;
};

TEST_F(MediaFormTest, ListIsSortedFilteredAndLeavesOutTemporaryAndUnusedMarks)
{
    ASSERT_EQ(tree->Multimedias.size(), 4);
    // Two more media bring the tree to six, yet the window must still list four: one is kept out
    // by its xref_id, the other by a usage of -1.
    TMultimedia *temp = AddFromFile(tree->Multimedias, QStringLiteral("scan.png"), tree);
    temp->xref_id = "@TEMPORARY@";
    TMultimedia *gone = AddFromFile(tree->Multimedias, QStringLiteral("gone.png"), tree);
    gone->usage = -1;

    TMediaForm *f = openWindow();
    // Untitled media show "no title"; the rest by title.
    EXPECT_EQ(captions(f->MediaList), (QStringList{"Archive", "Letter from Jerome", "no title", "Wedding in Rome"}));
    // The first item is selected, and its users are listed.
    EXPECT_EQ(f->SelectedMedium(), medium("Archive"));
    EXPECT_EQ(userTexts(f->Users()), (QStringList{"Zorn, Otto"}));

    // The filter ignores case and outer blanks and matches inside a title: "rom" is found in
    // "from", "Jerome" and "Rome". With wildcards, "?" stands for one character and "*" for a run
    // of them, so "w?dding*" reaches "Wedding in Rome".
    struct Case {
        const char *filter;
        QStringList titles;
    } cases[] = {
        {"", {"Archive", "Letter from Jerome", "Wedding in Rome"}},
        {"rom", {"Letter from Jerome", "Wedding in Rome"}},
        {"  ROM ", {"Letter from Jerome", "Wedding in Rome"}},
        {"*rome", {"Letter from Jerome", "Wedding in Rome"}},
        {"w?dding*", {"Wedding in Rome"}},
        {"xyz", {}},
    };
    for (const Case &c : cases) {
        QStringList titles;
        // The untitled medium is skipped here, so the expected lists say nothing about whether a
        // filter lets it through. Sorting afterwards makes the check independent of the order in
        // which FilteredMedia returns its media.
        for (TMultimedia *m : FilteredMedia(tree, QLatin1String(c.filter)))
            if (!m->title.isEmpty()) titles.append(m->title);
        titles.sort();
        EXPECT_EQ(titles, c.titles) << c.filter;
    }

    // Typing rebuilds after the pause, keeping the selection when it stays listed.
    f->SelectMedium(medium("Wedding in Rome"));
    // Right after the keys the list must still have its four rows, which shows that typing alone
    // does not rebuild it. The wait then runs the event loop until the delayed rebuild leaves the
    // two matches.
    QTest::keyClicks(f->SearchEdit, QStringLiteral("rom"));
    EXPECT_EQ(f->MediaList->count(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->MediaList->count() == 2; }, 2000));
    EXPECT_EQ(f->SelectedMedium(), medium("Wedding in Rome"));
}

TEST_F(MediaFormTest, UsersListEachRecordOnceWithSourcesAndPlaces)
{
    TLocation *bonn = place(QStringLiteral("Bonn"));
    // Together with Otto, who holds the link in the GEDCOM text, the medium now has three kinds of
    // user: a person, a source record and a place. Their lines are expected in the order of their
    // texts.
    bonn->AddMedium(medium("Archive"));
    tree->SOURces.first()->AddMedium(medium("Archive"));
    struct Case {
        const char *title;
        QStringList users;
    } cases[] = {
        // Birth event and partnership: Hans once, Anna once.
        {"Wedding in Rome", {"Meier, Hans", "Roth, Anna"}},
        // A citation lists its source, not the person.
        {"Letter from Jerome", {"Source: Parish book"}},
        {"Archive", {"Location: Bonn", "Source: Parish book", "Zorn, Otto"}},
        {nullptr, {}},
    };
    for (const Case &c : cases) {
        // A null title stands for the untitled medium, which no record holds, so its expected list
        // of users is empty.
        TMultimedia *m = c.title ? medium(c.title) : medium("");
        EXPECT_EQ(userTexts(MediumUsers(tree, m)), c.users) << (c.title ? c.title : "untitled");
    }
    // The window's lower list shows the same, sorted, with the person's tip.
    TMediaForm *f = openWindow();
    f->SelectMedium(medium("Wedding in Rome"));
    EXPECT_EQ(captions(f->People), (QStringList{"Meier, Hans", "Roth, Anna"}));
    EXPECT_FALSE(f->People->item(0)->toolTip().isEmpty());
    EXPECT_TRUE(f->GoToButton->isEnabled());
    EXPECT_TRUE(f->UnlinkButton->isEnabled());
    // Without users there is nothing to go to, but the medium itself can still be deleted. That is
    // why the two buttons must differ here.
    f->SelectMedium(medium(""));
    EXPECT_EQ(f->People->count(), 0);
    EXPECT_FALSE(f->GoToButton->isEnabled());
    EXPECT_TRUE(f->DeleteButton->isEnabled());
}

TEST_F(MediaFormTest, DeleteAsksThenDropsTheMediumAndSelectsANeighbour)
{
    TMediaForm *f = openWindow();
    // Persons count from 0 in the order of the GEDCOM text: Hans, Anna, Otto. The check that the
    // birth holds the picture comes first, as the later count of 0 would prove nothing if it had
    // been empty from the start.
    TIndividual *hans = person(0);
    TEvent *birth = hans->FindPrimary(evBIRT);
    ASSERT_TRUE(birth && birth->HasMedium(medium("Wedding in Rome")));

    // No: nothing changes. The Delete and "-" keys ask the same.
    answer = false;
    // "Wedding in Rome" is the last row. Being refused three times must leave it selected, because
    // the later DeleteClick with the answer yes relies on that selection.
    f->SelectMedium(medium("Wedding in Rome"));
    f->DeleteClick();
    QTest::keyClick(f->MediaList, Qt::Key_Delete);
    QTest::keyClick(f->MediaList, Qt::Key_Minus, Qt::KeypadModifier);
    // One click and two keys make three questions, all with the same title. Touched() must stay
    // false too, so a refused deletion does not mark the tree as changed.
    EXPECT_EQ(asked, QStringList(3, QStringLiteral("Wedding in Rome")));
    EXPECT_EQ(tree->Multimedias.size(), 4);
    EXPECT_FALSE(tree->Touched());

    // Yes on the last item: the one before it is selected; every holder lets go.
    answer = true;
    // The picture was row 3 of rows 0 to 3. After it goes, row 2 is the last one left, so "no
    // title" becomes current. Both holders, the birth event and the partnership, must drop to no
    // media.
    f->DeleteClick();
    EXPECT_EQ(tree->Multimedias.size(), 3);
    EXPECT_EQ(birth->MediaCount(), 0);
    EXPECT_EQ(family()->MediaCount(), 0);
    EXPECT_TRUE(tree->Touched());
    EXPECT_EQ(captions(f->MediaList), (QStringList{"Archive", "Letter from Jerome", "no title"}));
    EXPECT_EQ(f->MediaList->currentItem()->text(), QStringLiteral("no title"));

    // The first item: the new first one is selected.
    f->MediaList->setCurrentRow(0);
    f->DeleteClick();
    EXPECT_EQ(captions(f->MediaList), (QStringList{"Letter from Jerome", "no title"}));
    EXPECT_EQ(f->MediaList->currentRow(), 0);
    EXPECT_EQ(person(2)->MediaCount(), 0);

    // A middle item: the next one.
    f->DeleteClick();
    // The two clicks work without a new selection in between, since the window selects a remaining
    // row after a deletion. With the list empty, the buttons that need a medium must be disabled.
    f->DeleteClick();
    EXPECT_EQ(f->MediaList->count(), 0);
    EXPECT_FALSE(f->DeleteButton->isEnabled());
    EXPECT_FALSE(f->OpenButton->isEnabled());
    EXPECT_FALSE(f->LinkButton->isEnabled());
    EXPECT_TRUE(tree->Multimedias.isEmpty());
}

TEST_F(MediaFormTest, UnlinkAndLinkChangeTheHolders)
{
    TMediaForm *f = openWindow();
    TMultimedia *wedding = medium("Wedding in Rome");
    f->SelectMedium(wedding);
    // Unlinking Hans takes the picture off his birth and off the partnership,
    // so Anna goes too.
    f->People->setCurrentRow(0);
    f->UnlinkClick();
    EXPECT_FALSE(person(0)->FindPrimary(evBIRT)->HasMedium(wedding));
    EXPECT_FALSE(family()->HasMedium(wedding));
    EXPECT_EQ(f->People->count(), 0);

    // A source line that comes from a citation goes when unlinked.
    TMultimedia *letter = medium("Letter from Jerome");
    f->SelectMedium(letter);
    ASSERT_EQ(captions(f->People), QStringList{"Source: Parish book"});
    // No row is picked by the test here, so unlinking relies on the single row being taken as
    // current after SelectMedium. The tie is removed from Anna's citation, although the row names
    // the source.
    f->UnlinkClick();
    EXPECT_EQ(f->People->count(), 0);
    EXPECT_FALSE(person(1)->SourceCit(0)->HasMedium(letter));

    // Each chosen person's own records in the event chooser: here the person
    // itself for the first, a new event's worth of choice for the second.
    TMediaForm::ChoosePersons = [this](QWidget *) { return QList<TIndividual *>{person(1), person(2)}; };
    TEvent *birth = addEvent(person(2), evBIRT, 1900);
    QList<const TRecord *> ticked = {person(1), birth};
    // The hook plays the user in the event chooser. It ticks the rows whose record is in ticked,
    // which is Anna herself and Otto's new birth, and then confirms with SelectClick. If no such
    // row is offered it returns 2 without confirming, and nothing is linked.
    EventChooserRunHook = [&](TEventNewOrSelectForm &ch) {
        bool any = false;
        for (int i = 0; i < ch.CheckList->count(); ++i)
            if (ticked.contains(TEventNewOrSelectForm::RowRecord(ch.CheckList->item(i)))) {
                ch.CheckList->item(i)->setCheckState(Qt::Checked);
                any = true;
            }
        if (!any) return 2;
        ch.SelectClick();
        return ch.result();
    };
    // Unlinking has left the letter without users, so the links checked below can come only from
    // this LinkClick. Otto himself must not get the letter: ticking his birth attaches it to the
    // event and not to the person. The letter also has to stay selected after the window is
    // refreshed.
    f->SelectMedium(letter);
    f->LinkClick();
    EXPECT_TRUE(person(1)->HasMedium(letter));
    EXPECT_FALSE(person(2)->HasMedium(letter));
    EXPECT_TRUE(birth->HasMedium(letter));
    EXPECT_EQ(f->SelectedMedium(), letter);
    // Linking again adds nothing twice: records that have it are not offered.
    f->LinkClick();
    // A count of 1 for both shows that the second round added no duplicate. Anna's count starts
    // from 0, because her first tie to the letter was through a citation and not on her own
    // record.
    EXPECT_EQ(person(1)->MediaCount(), 1);
    EXPECT_EQ(birth->MediaCount(), 1);
}

TEST_F(MediaFormTest, IconViewMakesThumbnailsLaterAndSwitchesWithOneFlag)
{
    QTemporaryDir dir;
    // The media have relative file names, which are resolved against the folder of the tree file.
    // Setting it to the temporary folder lets "wedding.jpg" be found, while the letter and the
    // song have no file there.
    tree->GEDfilename = dir.filePath(QStringLiteral("t.ged"));
    QFile pic(dir.filePath(QStringLiteral("wedding.jpg")));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(zolt::test::MakeJpeg({}, 64, 48));
    // The file is closed before the window opens, so that the bytes are on disk when the thumbnail
    // is made.
    pic.close();

    TMediaForm *f = openWindow();
    EXPECT_EQ(f->MediaList->viewMode(), QListView::ListMode);
    EXPECT_EQ(f->PendingThumbnails(), 0);
    f->SetIconView(true);
    EXPECT_TRUE(ShowMediaIcons);
    EXPECT_EQ(f->MediaList->viewMode(), QListView::IconMode);
    // Rebuilding made no thumbnail; the link never gets one.
    TMultimedia *wedding = medium("Wedding in Rome");
    // Four media are listed and the link is left out, which makes three waiting. The empty
    // thumbnail shows that SetIconView only queued the work; it is done in the event loop, which
    // the wait below keeps running.
    EXPECT_EQ(f->PendingThumbnails(), 3);
    EXPECT_TRUE(wedding->thumbnail.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->PendingThumbnails() == 0; }, 5000));
    EXPECT_FALSE(wedding->thumbnail.isEmpty());
    // Media without a picture need an icon too: the link, and the two whose files do not exist.
    // The queue must empty itself in spite of those missing files.
    for (int i = 0; i < f->MediaList->count(); ++i)
        EXPECT_FALSE(f->MediaList->item(i)->icon().isNull()) << i;

    // ShowMediaIcons is global, so the test switches back and leaves the flag false for whatever
    // runs next.
    f->SetIconView(false);
    EXPECT_FALSE(ShowMediaIcons);
    EXPECT_EQ(f->MediaList->viewMode(), QListView::ListMode);
}

// ------------------------------------------------------------------ metadata window

// Up, Down and the page keys in the search field move the list's selection while
// the typing stays in the field, and Enter opens the medium they reached. Pressed
// right after typing they act on the list as typed, which starts at its first row
// (the medium selected before is not listed by it).
TEST_F(MediaFormTest, SearchFieldKeysActOnTheListAsTyped)
{
    // The title contains "rom" in "Romanum", so the filtered list has three rows: forum 0, letter
    // 1, wedding 2. The expected results of the key cases are counted on these rows.
    TMultimedia *forum = AddFromFile(tree->Multimedias, QStringLiteral("forum.jpg"), tree);
    forum->xref_id = "@M5@";
    forum->title = QStringLiteral("Forum Romanum");
    QList<TMultimedia *> opened;
    // Opening a medium whose file is missing ends in this hook, so it tells which medium Enter
    // opened without needing real files. The lambda refers to a local list, so the old hook must
    // be put back before the test returns.
    const auto oldCheck =
        std::exchange(CheckMissingMedium, [&](TMultimedia &m, QWidget *) { opened.append(&m); });
    using zolt::test::Keys;
    // The keys start at row 0 and stop at the ends. Down, Down, Up goes 0, 1, 2, 1 and gives the
    // letter; three times Down stops at 2, and Up at 0 stays there. With three rows a page key
    // reaches the end of the list. The first case has no keys, so Enter alone must apply the
    // filter.
    const struct {
        Keys keys;
        const char *opened;
    } cases[] = {
        {{}, "Forum Romanum"},
        {{Qt::Key_Down}, "Letter from Jerome"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "Wedding in Rome"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "Letter from Jerome"},
        {{Qt::Key_Up}, "Forum Romanum"},
        {{Qt::Key_PageDown}, "Wedding in Rome"},
        {{Qt::Key_PageDown, Qt::Key_PageUp}, "Forum Romanum"},
    };
    TMediaForm *f = openWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(zolt::test::keyNames(c.keys));
        f->SearchEdit->clear();
        // Rebuild is called directly, without waiting for the timer, so that the full list is back
        // and "Archive" can be selected. That title lacks "rom", which forces the selection to the
        // first row of the filtered list.
        f->Rebuild();
        f->SelectMedium(medium("Archive"));
        opened.clear();
        f->SearchEdit->setFocus();
        QTest::keyClicks(f->SearchEdit, QStringLiteral("rom"));
        // A running timer proves that the filter is still waiting, which is the situation under
        // test. Had the list been rebuilt already, the keys would find it ready and the case would
        // prove nothing.
        EXPECT_TRUE(f->FillTimer->isActive()) << "the list was filtered before the keys";
        zolt::test::press(f->SearchEdit, c.keys);
        EXPECT_EQ(f->SearchEdit->text(), QStringLiteral("rom"));
        EXPECT_EQ(f->focusWidget(), f->SearchEdit);
        QTest::keyClick(f->SearchEdit, Qt::Key_Return);
        EXPECT_EQ(captions(f->MediaList), (QStringList{"Forum Romanum", "Letter from Jerome", "Wedding in Rome"}));
        EXPECT_EQ(f->SelectedMedium(), medium(c.opened));
        EXPECT_EQ(opened, QList<TMultimedia *>{medium(c.opened)});
    }
    CheckMissingMedium = oldCheck;
}

TEST(MediumMetadataTest, GroupsCoordinatesAndDates)
{
    // The start of the key decides the group, and the caption is what remains: "Exif.Image.Make"
    // becomes "Make", and "IPTC.City" becomes "City". The two kinds of XMP region data have groups
    // of their own and lose their leading container name, while other XMP keys keep their full
    // property name. A key that fits no group goes to 8 with its whole text.
    struct GroupCase {
        const char *key;
        int group;
        const char *caption;
    } groups[] = {
        {"Exif.Image.Make", 0, "Make"},
        {"Exif.Photo.ExposureTime", 1, "ExposureTime"},
        {"Exif.GPSInfo.GPSLatitude", 2, "GPSLatitude"},
        {"Exif.Iop.InteroperabilityIndex", 3, "InteroperabilityIndex"},
        {"IPTC.City", 4, "City"},
        {"XMP.mwg-rs:Regions.mwg-rs:AppliedToDimensions.stDim:w", 6, "mwg-rs:AppliedToDimensions.stDim:w"},
        {"XMP.MP:RegionInfo.MPRI:Regions", 7, "MPRI:Regions"},
        {"XMP.dc:title", 5, "dc:title"},
        {"Exif.Thumbnail.Width", 8, "Exif.Thumbnail.Width"},
    };
    for (const GroupCase &c : groups) {
        QString caption;
        EXPECT_EQ(MetadataGroup(QLatin1String(c.key), &caption), c.group) << c.key;
        EXPECT_EQ(caption, QLatin1String(c.caption)) << c.key;
    }

    // The fraction is split by sixties: 0.51 of a degree is 30.6 minutes, and 0.6 of a minute is
    // 36 seconds.
    EXPECT_EQ(GpsCoordinateText(48.51, u'N'), QStringLiteral("48\u00B0 30' 36\" N"));
    EXPECT_EQ(GpsCoordinateText(11.5, u'E'), QStringLiteral("11\u00B0 30' 0\" E"));
    // Just under a whole minute rounds up instead of showing 60 seconds.
    EXPECT_EQ(GpsCoordinateText(10.0 + 59.9999 / 3600, u'S'), QStringLiteral("10\u00B0 1' 0\" S"));
    // A negative value keeps its sign on the degrees, while minutes and seconds are taken from the
    // size of the fraction: 0.25 of a degree is 15 minutes.
    EXPECT_EQ(GpsCoordinateText(-3.25, u'W'), QStringLiteral("-3\u00B0 15' 0\" W"));

    // The display settings are global, so they are copied first and restored at the end. Order,
    // digits and separators are pinned because the expected texts depend on them.
    const TDateDisplaySettings saved = DateDisplaySettings;
    DateDisplaySettings.order = DMY;
    DateDisplaySettings.Day2digits = true;
    DateDisplaySettings.MonthDigits = 2;
    DateDisplaySettings.Seperator1 = DateDisplaySettings.Seperator2 = QStringLiteral(".");
    DateDisplaySettings.Suffix.clear();
    // The time of day is dropped, and a missing day leaves month and year. Dates made of zeros or
    // blanks, as an unset field may hold them, give an empty text.
    EXPECT_EQ(MetadataDateText(QStringLiteral("2009:07:04 12:00:00")), QStringLiteral("04.07.2009"));
    EXPECT_EQ(MetadataDateText(QStringLiteral("2009:07")), QStringLiteral("07.2009"));
    EXPECT_EQ(MetadataDateText(QStringLiteral("0000:00:00 00:00:00")), QString());
    EXPECT_EQ(MetadataDateText(QStringLiteral("    :  :  ")), QString());
    DateDisplaySettings = saved;
}

// A separate fixture with the PlacesTest tree but without the media window's records and hooks.
class MediumMetadataFormTest : public PlacesTest
{
};

TEST_F(MediumMetadataFormTest, ShowsSummaryAndDetailsOfAPicture)
{
    using namespace zolt::test;
    QTemporaryDir dir;
    tree->GEDfilename = dir.filePath(QStringLiteral("t.ged"));
    // Exif with a description only in the XP title, a date, GPS; IPTC city and
    // country; an XMP creator and a face region.
    const QByteArray exif = TExifBuilder(false).Build(
        {ExifText(0x010E, QByteArray("\0", 1)), ExifText(0x013B, "Ann Lee\0"), ExifText(0x0132, "2009:07:04 12:00:00\0")},
        {},
        {ExifText(0x0001, "N\0"), ExifNumbers(0x0002, 5, {48, 1, 30, 1, 36, 1}), ExifText(0x0003, "E\0"),
         ExifNumbers(0x0004, 5, {11, 1, 30, 1, 0, 1})});
    // City and country come from two separate IPTC datasets, and the summary joins them to "Bonn,
    // Germany".
    const QByteArray iptc = PhotoshopSegment(
        ResourceBlock(0x0404, IptcDataset(2, 90, "Bonn") + IptcDataset(2, 101, "Germany")));
    const QByteArray xmp = XmpSegment(XmpPacket(
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:rights>Family archive</dc:rights></rdf:Description>"));
    QFile pic(dir.filePath(QStringLiteral("bonn.jpg")));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(MakeJpeg({ExifSegment(exif), iptc, xmp}, 40, 30));
    pic.close();
    TMultimedia *m = AddFromFile(tree->Multimedias, pic.fileName(), tree);

    const TDateDisplaySettings saved = DateDisplaySettings;
    DateDisplaySettings.order = DMY;
    DateDisplaySettings.Day2digits = true;
    DateDisplaySettings.MonthDigits = 2;
    DateDisplaySettings.Seperator1 = DateDisplaySettings.Seperator2 = QStringLiteral(".");
    DateDisplaySettings.Suffix.clear();
    // The hook stores what it reads in these locals, so that the comparisons can be made after the
    // form is gone. The labels are read in the same order as the expected list further down.
    QStringList summary, headers, lines;
    TMediumMetadataForm::ExecHook = [&](TMediumMetadataForm *form) {
        for (QLabel *l : {form->TitleValue, form->DateValue, form->AuthorValue, form->CopyrightValue,
                          form->LocationValue, form->LatitudeValue, form->LongitudeValue, form->ImageSizeValue})
            summary.append(l->text());
        EXPECT_TRUE(form->FileValue->text().endsWith(QStringLiteral("bonn.jpg")));
        EXPECT_NE(form->SizeValue->text(), QStringLiteral("?"));
        // The details view must start hidden and appear with the button. isHidden() reports the
        // widget's own flag, so it can be asked before the form is shown.
        EXPECT_TRUE(form->ExifView->isHidden());
        form->show();
        form->DetailsButton->click();
        EXPECT_FALSE(form->ExifView->isHidden());
        for (int i = 0; i < form->ExifView->topLevelItemCount(); ++i) {
            QTreeWidgetItem *g = form->ExifView->topLevelItem(i);
            headers.append(g->text(0));
            // Top-level items are the groups, and their children hold the caption in column 0 and
            // the value in column 1. Joining both with "=" lets one lookup check the pair.
            for (int k = 0; k < g->childCount(); ++k)
                lines.append(g->child(k)->text(0) + u'=' + g->child(k)->text(1));
        }
        form->close();
    };
    ShowMediumMetadata(*m, nullptr);
    // The hook refers to locals of this test and is reset as soon as the call returns.
    TMediumMetadataForm::ExecHook = nullptr;
    DateDisplaySettings = saved;

    // The coordinates come from pairs of numerator and denominator: 48/1, 30/1 and 36/1 give 48
    // degrees, 30 minutes, 36 seconds. The description holds nothing but a NUL byte, so the title
    // shows "-". The size is that of the generated JPEG.
    EXPECT_EQ(summary, (QStringList{"-", "04.07.2009", "Ann Lee", "Family archive", "Bonn, Germany",
                                    "48\u00B0 30' 36\" N", "11\u00B0 30' 0\" E", "40 x 30"}));
    // A group without entries gets no heading, so four remain of the groups that MetadataGroup can
    // tell apart.
    EXPECT_EQ(headers, (QStringList{"EXIF Image", "EXIF GPS", "IPTC", "XMP"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Artist=Ann Lee"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("City=Bonn"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dc:rights=Family archive"))) << lines.join(u'|').toStdString();

    // A missing file shows "?" and dashes, no details.
    m->filename = dir.filePath(QStringLiteral("none.jpg"));
    summary.clear();
    TMediumMetadataForm::ExecHook = [&](TMediumMetadataForm *form) {
        summary = {form->SizeValue->text(), form->TitleValue->text(), form->LatitudeValue->text()};
        EXPECT_EQ(form->ExifView->topLevelItemCount(), 0);
    };
    ShowMediumMetadata(*m, nullptr);
    TMediumMetadataForm::ExecHook = nullptr;
    // The title falls back to "-", but the latitude stays an empty text.
    EXPECT_EQ(summary, (QStringList{"?", "-", ""}));
}

} // namespace
