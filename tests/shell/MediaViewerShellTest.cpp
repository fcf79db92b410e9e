/*
 * Drives the medium viewer inside the running main window and checks that the viewer, its ribbon
 * page and the media player stay in step. The fixture loads a tree with five media, puts recording
 * replacements in place of the link opener and the message box, and puts the old ones back
 * afterwards. Tests open a viewer with OpenMedium or CreateEx, trigger ribbon actions or the
 * viewer's own, and then read the state from both sides. The player is shared by the viewers, so a
 * test that installs a fake one takes it out again before the fake goes out of scope.
 */
#include "shell/MainForm.h"

#include "../records/PictureBuilder.h"
#include "ProgramFixture.h"
#include "controls/QuorRibbon.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "records/EditMultimedia.h"
#include "records/Media.h"
#include "controls/ShellDialogs.h"
#include "../records/FakeMediaPlayer.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <utility>

namespace
{

// The order of the records is the index the tests pass to medium(): 0 a small picture, 1 a picture
// with faces, 2 a sound, 3 a large picture, 4 a picture whose file is deliberately never written.
const QByteArray kMediaGed = "0 HEAD\n1 CHAR UTF-8\n"
                        "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n"
                        "1 OBJE @M1@\n1 OBJE @M2@\n1 OBJE @M3@\n1 OBJE @M4@\n1 OBJE @M5@\n"
                        "0 @M1@ OBJE\n1 FILE small.png\n2 FORM png\n2 TITL Garden\n"
                        "0 @M2@ OBJE\n1 FILE faces.jpg\n2 FORM jpg\n2 TITL Wedding\n"
                        "0 @M3@ OBJE\n1 FILE voice.wav\n2 FORM wav\n2 TITL Voice\n"
                        "0 @M4@ OBJE\n1 FILE large.png\n2 FORM png\n2 TITL Large\n"
                        "0 @M5@ OBJE\n1 FILE gone.jpg\n2 FORM jpg\n2 TITL Gone\n"
                        "0 TRLR\n";

// Records what would be opened or said instead of doing it.
class TFakeOpener : public ILinkOpener
{
public:
    // Both point to lists of the fixture, because the opener itself is handed over and owned
    // elsewhere. They have to be set before the opener is installed.
    QList<QUrl> *urls;
    QStringList *told;
    // Answers no to each question, so nothing that waits for consent goes ahead.
    bool Confirm(QWidget *, const QString &) override { return false; }
    bool OpenUrl(const QUrl &url) override
    {
        urls->append(url);
        return true;
    }
    void Inform(QWidget *, const QString &text) override { told->append(text); }
};

// The program as a user starts it, with a person's media beside the GEDCOM file.
class MediaViewerShellTest : public zolt::test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        const QString path = m_dir.filePath(QStringLiteral("media.ged"));
        writeFile(path, kMediaGed);
        // The two sizes are chosen against the 1400 × 900 main window: 40 × 30 fits at 100 %,
        // while 3000 × 2000 has to be scaled down.
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        ASSERT_TRUE(small.save(m_dir.filePath(QStringLiteral("small.png"))));
        QImage large(3000, 2000, QImage::Format_RGB32);
        large.fill(Qt::darkBlue);
        ASSERT_TRUE(large.save(m_dir.filePath(QStringLiteral("large.png"))));
        writeFile(m_dir.filePath(QStringLiteral("faces.jpg")), zolt::test::SampleXmpIptcJpeg());
        // The length is given because the literal contains zero bytes; without it the QByteArray
        // would end after "RIFF".
        writeFile(m_dir.filePath(QStringLiteral("voice.wav")), QByteArray("RIFF\0\0\0\0WAVE", 12));
        ASSERT_NO_FATAL_FAILURE(OpenMainWindow(path, [](TMainForm &f) { f.resize(1400, 900); }));
        // The tests address the media by index, so a file that loaded differently has to stop them
        // here.
        ASSERT_EQ(CurrentTree()->Multimedias.size(), 5);
        auto fake = std::make_unique<TFakeOpener>();
        fake->urls = &opened;
        fake->told = &informed;
        // The call returns the opener used so far, which is kept for TearDown.
        savedOpener = ReplaceLinkOpener(std::move(fake));
        savedMessage = TEditMultimediaForm::ShowMessage;
        // ShowMessage is a static member shared by the viewers. The replacement joins caption and
        // text, so a missing file is recorded as "Error:File not found".
        TEditMultimediaForm::ShowMessage = [this](QWidget *, const QString &text, const QString &caption) {
            messages << caption + u':' + text;
        };
    }
    // The hooks are put back first, because the replacements refer to members of this fixture. The
    // list window goes before the tree does, as its items hold plain pointers to media; deleting a
    // null listWindow does nothing.
    void TearDown() override
    {
        TEditMultimediaForm::ShowMessage = savedMessage;
        ReplaceLinkOpener(std::move(savedOpener));
        delete listWindow;
        ProgramFixture::TearDown();
    }
    TMultimedia *medium(int i) { return CurrentTree()->Multimedias.GetItem(i); }
    // A window with the person's media list, as the media lists hand it over.
    QListWidget *MediaList()
    {
        // The fixture remembers one list window, so a test calls this once.
        listWindow = new QWidget;
        auto *list = new QListWidget(listWindow);
        for (int i = 0; i < 5; ++i) {
            // Giving the list as parent both adds the item and makes the list its owner.
            auto *item = new QListWidgetItem(medium(i)->title, list);
            // The medium travels as a void pointer under MediaItemRole; the title is only what the
            // row shows.
            item->setData(MediaItemRole, QVariant::fromValue<void *>(medium(i)));
        }
        listWindow->show();
        return list;
    }
    bool RibbonEnabled(const char *name) { return form->Action(QLatin1String(name))->isEnabled(); }
    bool RibbonChecked(const char *name) { return form->Action(QLatin1String(name))->isChecked(); }
    bool MediumPageShown() { return form->PageMedium->PageVisible(); }

    QWidget *listWindow = nullptr;
    QStringList messages, informed;
    QList<QUrl> opened;
    std::unique_ptr<ILinkOpener> savedOpener;
    // decltype keeps the saved value in the type of the static member, whatever that is.
    decltype(TEditMultimediaForm::ShowMessage) savedMessage;
};

// Follows one picture through opening, zooming, renaming, full screen, editing and closing, with
// the ribbon checked before, during and after.
TEST_F(MediaViewerShellTest, PictureOpensInWorkAreaFittedAndDrivesTheMediumPage)
{
    EXPECT_FALSE(MediumPageShown());
    EXPECT_FALSE(RibbonEnabled("MediaEditMedium"));
    EXPECT_EQ(OpenMedium(*medium(0), form.get()), TOpenMediumResult::ViewerOpened);
    ASSERT_EQ(form->MediumViewers.size(), 1);
    auto *viewer = dynamic_cast<TEditMultimediaForm *>(form->MediumViewers.first());
    ASSERT_NE(viewer, nullptr);
    auto *sub = qobject_cast<QMdiSubWindow *>(viewer->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->mdiArea(), form->MdiArea);
    EXPECT_EQ(form->CurrentMedium(), viewer);
    EXPECT_EQ(form->LastActiveMediaForm, viewer);
    EXPECT_EQ(viewer->windowTitle(), "Medium Garden");
    EXPECT_EQ(viewer->style, mfsPicture);
    EXPECT_EQ(QSize(viewer->OrigWidth, viewer->OrigHeight), QSize(40, 30));
    // The picture is smaller than the room it has, and fitting does not enlarge it, so it stays at
    // its own size.
    EXPECT_EQ(viewer->ZoomText(), "100%");
    EXPECT_EQ(viewer->Image1->size(), QSize(40, 30));

    // The ribbon follows the viewer's actions; nothing plays in this version.
    EXPECT_TRUE(MediumPageShown());
    EXPECT_TRUE(RibbonEnabled("MediaSlideFullscreen"));
    EXPECT_TRUE(RibbonEnabled("MediaEditMedium"));
    EXPECT_TRUE(RibbonEnabled("MediaMetadata")) << "a picture's metadata window";
    // A picture has nothing to play, this one holds no face regions, and no list was handed over
    // that a slide show could step through.
    for (const char *off : {"MediaPlay", "MediaPause", "MediaStop", "MediatoMap", "MediaShowPersons",
                            "MediaSlideNext", "MediaSlidePrev", "MediaSlidePlay"})
        EXPECT_FALSE(RibbonEnabled(off)) << off;
    // isVisibleTo asks whether the group would show if the form did, so the answer does not depend
    // on the form being on screen.
    EXPECT_FALSE(form->Group(QStringLiteral("RibbonGroupMediumPlay"))->isVisibleTo(form.get()));

    // Zoom in doubles, zoom out halves, fit goes back.
    viewer->ZoomIn->trigger();
    EXPECT_EQ(viewer->ZoomText(), "200%");
    // 40 × 30 pixels at scale 2 make 80 × 60.
    EXPECT_EQ(viewer->Image1->size(), QSize(80, 60));
    viewer->ZoomOut->trigger();
    EXPECT_EQ(viewer->ZoomText(), "100%");
    EXPECT_FALSE(viewer->ZoomOut->isEnabled()); // under 51 pixels wide
    viewer->ZoomIn->trigger();
    viewer->ZoomFit->trigger();
    EXPECT_EQ(viewer->ZoomText(), "100%");

    // The title edits the medium and the caption.
    viewer->TitleEdit->setFocus();
    // With the old title selected, the first key replaces it and the rest are added: the title
    // ends as "Pond" and not as "GardenPond".
    viewer->TitleEdit->selectAll();
    QTest::keyClicks(viewer->TitleEdit, "Pond");
    EXPECT_EQ(medium(0)->title, "Pond");
    EXPECT_EQ(viewer->windowTitle(), "Medium Pond");

    // Full screen from the ribbon and back.
    form->Action(QStringLiteral("MediaSlideFullscreen"))->trigger();
    EXPECT_TRUE(viewer->IsFullscreen());
    // Full screen does enlarge a small picture, unlike the fit in the window, which stops at 100
    // %.
    EXPECT_GT(viewer->scale, 1.0);
    form->Action(QStringLiteral("MediaSlideFullscreen"))->trigger();
    EXPECT_FALSE(viewer->IsFullscreen());
    EXPECT_EQ(viewer->ZoomText(), "100%");

    // Edit opens the file with the desktop's program for it.
    struct TDesktop : IDesktopOpener {
        QStringList files;
        // append() returns nothing, so the comma operator supplies the true that reports success.
        bool OpenFile(const QString &f) override { return files.append(f), true; }
    };
    auto desktop = std::make_unique<TDesktop>();
    // Taken before the move, since the recorder belongs to the media code from then on. It may be
    // read only until the old opener is put back, which frees it.
    TDesktop *recorded = desktop.get();
    auto oldDesktop = ReplaceMediaDesktopOpener(std::move(desktop));
    form->Action(QStringLiteral("MediaEditMedium"))->trigger();
    EXPECT_EQ(recorded->files, QStringList{m_dir.filePath(QStringLiteral("small.png"))});
    ReplaceMediaDesktopOpener(std::move(oldDesktop));

    viewer->Close();
    // Carries out the deferred deletion now; the checks below want the viewer out of the main
    // window's list and the ribbon page hidden again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form->MediumViewers.isEmpty());
    EXPECT_EQ(form->CurrentMedium(), nullptr);
    EXPECT_FALSE(MediumPageShown());
    EXPECT_FALSE(RibbonEnabled("MediaEditMedium"));
}

TEST_F(MediaViewerShellTest, LargePictureZoomsOutByHalvesUntilItFits)
{
    // CreateEx makes the viewer directly, without the steps OpenMedium puts before it.
    auto *viewer = TEditMultimediaForm::CreateEx(form.get(), medium(3));
    const QSize room = viewer->Room();
    // Guards the checks below: in a work area not yet laid out, the comparison with the room would
    // mean nothing.
    ASSERT_GT(room.width(), 100);
    // A scale reached by halving has a whole number as its logarithm to base 2. In a room 1300
    // pixels wide, 3000 × 0.5 = 1500 is too wide and 3000 × 0.25 = 750 fits if the height does, so
    // the exponent is -2.
    const double exponent = std::log2(viewer->scale);
    EXPECT_LT(viewer->scale, 1.0);
    EXPECT_DOUBLE_EQ(exponent, std::round(exponent));
    EXPECT_LE(viewer->Image1->width(), room.width());
    EXPECT_LE(viewer->Image1->height(), room.height());
    // One step larger would not have fitted.
    EXPECT_TRUE(3000 * viewer->scale * 2 > room.width() || 2000 * viewer->scale * 2 > room.height());
    // At most 1499 pixels wide may still grow; 800 % is the end.
    viewer->scale = 0.5;
    // Setting the field alone changes nothing on screen; setscale() applies it and updates the
    // actions. At 0.5 the picture is 1500 pixels wide, one more than may still grow.
    viewer->setscale();
    EXPECT_FALSE(viewer->ZoomIn->isEnabled());
    viewer->scale = 0.25;
    // At 0.25 it is 750 pixels wide, so zooming in is allowed again.
    viewer->setscale();
    EXPECT_TRUE(viewer->ZoomIn->isEnabled());
    viewer->Close();
}

// Media 0, 1, 3 and 4 are pictures and 2 is a sound, so with pictures only the round is 0, 1, 3, 4
// and back to 0.
TEST_F(MediaViewerShellTest, SlideShowStepsThroughThePersonsMediaOfTheChosenKinds)
{
    SlideshowMedia = 1; // pictures only: the sound is skipped, the missing picture too is a picture
    SlideshowDelay = 7;
    QListWidget *list = MediaList();
    // The list given as third argument is what enables the slide commands; without it they stay
    // off.
    auto *viewer = TEditMultimediaForm::CreateEx(form.get(), medium(0), list);
    EXPECT_TRUE(RibbonEnabled("MediaSlideNext"));
    EXPECT_TRUE(RibbonEnabled("MediaSlidePrev"));
    EXPECT_TRUE(RibbonEnabled("MediaSlidePlay"));

    form->Action(QStringLiteral("MediaSlideNext"))->trigger();
    EXPECT_EQ(viewer->curmm, medium(1));
    viewer->SlideshowNext->trigger();
    EXPECT_EQ(viewer->curmm, medium(3)); // past the sound
    viewer->SlideshowNext->trigger();
    EXPECT_EQ(viewer->curmm, medium(4));
    // Medium 4 has no file. It still becomes the current medium, and the viewer reports the
    // missing file once.
    EXPECT_EQ(messages.size(), 1);
    viewer->SlideshowNext->trigger();
    EXPECT_EQ(viewer->curmm, medium(0)); // after the last comes the first
    form->Action(QStringLiteral("MediaSlidePrev"))->trigger();
    EXPECT_EQ(viewer->curmm, medium(4)); // before the first comes the last
    viewer->SlideshowPrev->trigger();
    EXPECT_EQ(viewer->curmm, medium(3));

    // Automatic: on goes to the next slide at once, then the timer steps.
    form->Action(QStringLiteral("MediaSlidePlay"))->trigger();
    EXPECT_TRUE(viewer->Slideshow->isActive());
    // The setting counts seconds and the timer milliseconds: 7 gives 7000.
    EXPECT_EQ(viewer->Slideshow->interval(), 7000);
    EXPECT_TRUE(viewer->SlideshowAuto->isChecked());
    EXPECT_TRUE(RibbonChecked("MediaSlidePlay"));
    // Play was pressed on medium 3, and the show has already moved on by one without waiting for
    // the timer.
    EXPECT_EQ(viewer->curmm, medium(4));
    // Called directly in place of waiting seven seconds for each step.
    viewer->SlideshowTimer();
    EXPECT_EQ(viewer->curmm, medium(0));
    viewer->SlideshowTimer();
    EXPECT_EQ(viewer->curmm, medium(1));
    // The same command switches the show off again, so the ribbon button has to lose its check
    // mark.
    form->Action(QStringLiteral("MediaSlidePlay"))->trigger();
    EXPECT_FALSE(viewer->Slideshow->isActive());
    EXPECT_FALSE(RibbonChecked("MediaSlidePlay"));

    // Only excluded kinds besides the current medium: it stays.
    SlideshowMedia = 2;
    viewer->SlideshowNext->trigger();
    // From medium 1 the next one is the sound, which the setting 2 lets through.
    EXPECT_EQ(viewer->curmm, medium(2));
    SlideshowMedia = 8; // video only: nothing to go to
    // No medium in the list is a video, so the search comes round without a hit and leaves the
    // sound in place.
    viewer->SlideshowNext->trigger();
    EXPECT_EQ(viewer->curmm, medium(2));

    // Closing the list's window ends the slide show for the viewer.
    form->Action(QStringLiteral("MediaSlidePlay"))->trigger();
    // Takes the list away while the viewer still refers to it. The pointer is cleared next, or
    // TearDown would delete the window a second time.
    delete listWindow;
    listWindow = nullptr;
    // The viewer finds out at its next step: the list is gone, so it stops the timer and switches
    // the slide commands off.
    viewer->SlideshowTimer();
    EXPECT_FALSE(viewer->Slideshow->isActive());
    EXPECT_FALSE(viewer->SlideshowNext->isEnabled());
    EXPECT_FALSE(RibbonEnabled("MediaSlideNext"));
    EXPECT_FALSE(RibbonEnabled("MediaSlidePlay"));
    viewer->Close();
}

// Checks where the tags for faces lie, what a click on one asks for, and that the ribbon command
// takes them away and brings them back.
TEST_F(MediaViewerShellTest, FaceRegionsTagThePersonsAndAskForThePerson)
{
    auto *viewer = TEditMultimediaForm::CreateEx(form.get(), medium(1));
    ASSERT_EQ(viewer->Metadata.regions().size(), 2);
    EXPECT_TRUE(viewer->ShowPersons->isChecked());
    EXPECT_TRUE(RibbonEnabled("MediaShowPersons"));
    EXPECT_TRUE(RibbonChecked("MediaShowPersons"));
    // Each of the two regions has two widgets, a frame and below it a label with the name; so
    // indexes 0 and 1 belong to Anna.
    ASSERT_EQ(viewer->RegionWidgets().size(), 4);
    viewer->ZoomIn->trigger();
    viewer->ZoomIn->trigger(); // 400 %, 64 × 48
    const QList<QWidget *> tags = viewer->RegionWidgets();
    ASSERT_EQ(tags.size(), 4);
    // Anna: centre 0.5, 0.5, size 0.2 × 0.4 of 16 × 12 at 400 %.
    const QPoint at = viewer->Image1->pos();
    // The picture is 64 × 48 here. The width is 0.2 × 64 = 12.8 and the height 0.4 × 48 = 19.2, so
    // 13 × 19. The left edge is 32 - 6.4 = 25.6 and the top 24 - 9.6 = 14.4, so 26 and 14. Taking
    // off the picture's position makes the result independent of where it lies in the viewer.
    EXPECT_EQ(tags[0]->geometry().translated(-at), QRect(26, 14, 13, 19));
    // The label starts two pixels below the frame, at 14 + 19 + 2 = 35, and has its width. Its
    // height depends on the font, so it is worked out from the label's own metrics.
    EXPECT_EQ(tags[1]->geometry().translated(-at), QRect(26, 14 + 19 + 2, 13, tags[1]->fontMetrics().height() + 8));
    EXPECT_EQ(tags[0]->toolTip(), "Anna");

    QStringList captions;
    // Replaces the person chooser: it records what would be asked and returns no choice, as if the
    // user had cancelled, so no person is linked to the face.
    form->SelectIndividual = [&](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
        captions << r.caption << r.query;
        return std::nullopt;
    };
    QTest::mouseClick(tags[1], Qt::LeftButton);
    EXPECT_EQ(captions, (QStringList{"Person", "NAMEMATCH(\"Anna\")"}));
    // A name from the picture never leaves the quoted text.
    EXPECT_EQ(TEditMultimediaForm::RegionQuery("Anna\") OR TRUE OR (\""), "NAMEMATCH(\"Anna\"\") OR TRUE OR (\"\"\")");

    form->Action(QStringLiteral("MediaShowPersons"))->trigger();
    EXPECT_FALSE(viewer->ShowPersons->isChecked());
    // Switching the persons off removes the widgets altogether and does not merely hide them;
    // switching on makes four again.
    EXPECT_TRUE(viewer->RegionWidgets().isEmpty());
    EXPECT_FALSE(RibbonChecked("MediaShowPersons"));
    form->Action(QStringLiteral("MediaShowPersons"))->trigger();
    EXPECT_EQ(viewer->RegionWidgets().size(), 4);
    EXPECT_TRUE(RibbonChecked("MediaShowPersons"));

    viewer->Close();
}

TEST_F(MediaViewerShellTest, MissingFileGoesToTheMediaCheckAndAViewerSaysNotFound)
{
    QList<TMultimedia *> checked;
    // std::exchange installs the replacement and returns the old hook in one step. The replacement
    // refers to a local list, so the old one goes back right after the call.
    const auto oldCheck = std::exchange(CheckMissingMedium, [&](TMultimedia &m, QWidget *) { checked.append(&m); });
    // OpenMedium looks for the file first. When it is missing, the medium goes to the check and no
    // viewer is made.
    EXPECT_EQ(OpenMedium(*medium(4), form.get()), TOpenMediumResult::FileMissing);
    CheckMissingMedium = oldCheck;
    EXPECT_EQ(checked, QList<TMultimedia *>{medium(4)});
    EXPECT_TRUE(form->MediumViewers.isEmpty());
    EXPECT_TRUE(informed.isEmpty());

    // CreateEx does not take that way: the viewer is made, reports the missing file itself and
    // stays open.
    auto *missing = TEditMultimediaForm::CreateEx(form.get(), medium(4));
    EXPECT_EQ(messages, QStringList{"Error:File not found"});
    EXPECT_TRUE(missing->isVisible());
    EXPECT_FALSE(missing->FullScreen->isEnabled());
    EXPECT_FALSE(missing->EditMedium->isEnabled());
    EXPECT_FALSE(RibbonEnabled("MediaEditMedium"));
    EXPECT_FALSE(RibbonEnabled("MediaSlideFullscreen"));
    // The ribbon page belongs to the viewer, not to its file: it shows, with the commands that
    // need a file switched off.
    EXPECT_TRUE(MediumPageShown());
    missing->Close();
}

// Takes a sound through play, pause, stop, end of file and error. After each step the player's
// state and the buttons have to agree.
TEST_F(MediaViewerShellTest, SoundPlaysThroughTheSharedPlayerAndTheRibbonFollows)
{
    // The player lives on the stack and is only lent out, so it has to be taken back at the end of
    // the test.
    TFakeMediaPlayer player;
    // 187 seconds, in milliseconds. The viewer shows them as "3:7", with minutes and seconds not
    // padded by zeros.
    player.nextLength = (3 * 60 + 7) * 1000;
    SetSharedMediaPlayer(&player);
    auto *sound = TEditMultimediaForm::CreateEx(form.get(), medium(2));
    EXPECT_EQ(form->CurrentMedium(), sound);
    EXPECT_EQ(sound->style, mfsSound);
    // A sound starts playing when it is loaded.
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing);
    EXPECT_EQ(player.FileName(), sound->GetFilename());
    EXPECT_EQ(sound->PlayingTimeShown(), "3:7");
    for (QAction *a : {sound->WavPlay, sound->WavPause, sound->WavStop}) EXPECT_TRUE(a->isVisible());
    // While it plays, Play is off and Pause and Stop are on; pausing swaps the first two.
    EXPECT_FALSE(RibbonEnabled("MediaPlay"));
    EXPECT_TRUE(RibbonEnabled("MediaPause"));
    EXPECT_TRUE(RibbonEnabled("MediaStop"));

    form->Action(QStringLiteral("MediaPause"))->trigger();
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Paused);
    EXPECT_TRUE(RibbonEnabled("MediaPlay"));
    EXPECT_FALSE(RibbonEnabled("MediaPause"));
    // Pause leaves Stop alone: a paused sound can be rewound.
    EXPECT_TRUE(RibbonEnabled("MediaStop"));
    EXPECT_TRUE(sound->WavStop->isEnabled());
    form->Action(QStringLiteral("MediaStop"))->trigger();
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Stopped);
    // Stop also rewinds, which is how it differs from Pause.
    EXPECT_EQ(player.Position(), 0);
    EXPECT_FALSE(sound->WavStop->isEnabled());
    form->Action(QStringLiteral("MediaPlay"))->trigger();
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing);
    form->Action(QStringLiteral("MediaStop"))->trigger();
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Stopped);
    EXPECT_EQ(player.Position(), 0);
    EXPECT_TRUE(RibbonEnabled("MediaPlay"));

    // The end of the file and an error mid-file both give the Play button back.
    form->Action(QStringLiteral("MediaPlay"))->trigger();
    // Reaching the end has to look like a stop to the user: Play on, Stop off.
    player.End();
    EXPECT_TRUE(sound->WavPlay->isEnabled());
    EXPECT_FALSE(sound->WavStop->isEnabled());
    form->Action(QStringLiteral("MediaPlay"))->trigger();
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing);
    EXPECT_EQ(player.Position(), 0); // played again from the start
    player.Fail();
    EXPECT_TRUE(sound->WavPlay->isEnabled());

    // Closing the viewer lets go of the player, even when it was only paused.
    form->Action(QStringLiteral("MediaPlay"))->trigger();
    form->Action(QStringLiteral("MediaPause"))->trigger();
    // Closed while paused, so a viewer that released the player only when it was playing would
    // fail the checks below.
    sound->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Closed);
    EXPECT_EQ(player.Owner(), nullptr);
    SetSharedMediaPlayer(nullptr);
}

// One player serves both viewers, and its owner is the viewer that opened a file last. Only the
// owner's buttons may act on it.
TEST_F(MediaViewerShellTest, TwoViewersShareThePlayerAndTheFirstGetsPlayBack)
{
    writeFile(m_dir.filePath(QStringLiteral("second.wav")), QByteArray("RIFF\0\0\0\0WAVE", 12));
    auto *second = new TMultimedia(QByteArray(), CurrentTree());
    second->filename = QStringLiteral("second.wav");
    second->format = QStringLiteral("WAV");
    TFakeMediaPlayer player;
    // 3725 seconds make one hour, two minutes and five seconds. The hour appears as a third part
    // only when there is one.
    player.nextLength = (3600 + 2 * 60 + 5) * 1000;
    SetSharedMediaPlayer(&player);
    auto *first = TEditMultimediaForm::CreateEx(form.get(), medium(2));
    EXPECT_EQ(first->PlayingTimeShown(), "1:2:5");
    EXPECT_TRUE(first->WavPause->isEnabled());
    // Opening the second sound takes the player from the first viewer, whose buttons have to go
    // back to Play without a click there.
    auto *other = TEditMultimediaForm::CreateEx(form.get(), second);
    EXPECT_EQ(player.FileName(), other->GetFilename());
    EXPECT_EQ(player.Owner(), other);
    EXPECT_TRUE(first->WavPlay->isEnabled());
    EXPECT_FALSE(first->WavPause->isEnabled());
    EXPECT_TRUE(other->WavPause->isEnabled());
    // Pause in the first viewer leaves the other's sound alone.
    first->WavPause->trigger();
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing);
    first->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first viewer no longer owns the player, so closing it must not stop the other's sound.
    // Closing the owner below does close the player.
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing);
    other->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Closed);
    SetSharedMediaPlayer(nullptr);
}

// Zooming only resizes the display while the video plays on. Changing to full screen and back
// replaces the display, so the file is opened again each time.
TEST_F(MediaViewerShellTest, VideoIsZoomedLikeAPictureAndRestartsAcrossFullScreen)
{
    writeFile(m_dir.filePath(QStringLiteral("film.avi")), QByteArray("RIFF\0\0\0\0AVI ", 12));
    auto *film = new TMultimedia(QByteArray(), CurrentTree());
    film->filename = QStringLiteral("film.avi");
    film->format = QStringLiteral("AVI");
    TFakeMediaPlayer player;
    SetSharedMediaPlayer(&player);
    auto *viewer = TEditMultimediaForm::CreateEx(form.get(), film);
    ASSERT_EQ(viewer->style, mfsVideo);
    ASSERT_NE(viewer->VideoPanel, nullptr);
    EXPECT_EQ(viewer->ScrollBox1->widget(), viewer->VideoPanel);
    EXPECT_EQ(player.display, viewer->VideoPanel);
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing);
    for (QAction *a : {viewer->ZoomIn, viewer->ZoomOut, viewer->ZoomFit}) EXPECT_TRUE(a->isVisible());
    // Works out the expected size of the display afresh at each call, from the viewer's current
    // size and scale.
    const auto shown = [&] {
        return QSize(int(std::lround(viewer->OrigWidth * viewer->scale)),
                     int(std::lround(viewer->OrigHeight * viewer->scale)));
    };

    // The picture size arrives from the player after opening: the display takes
    // it and zooms out by halves until it fits.
    player.natural = QSize(1920, 1080);
    // The new size becomes known to the viewer only through this signal; setting the field in the
    // fake tells nobody.
    emit player.Changed();
    EXPECT_EQ(QSize(viewer->OrigWidth, viewer->OrigHeight), QSize(1920, 1080));
    const QSize room = viewer->Room();
    EXPECT_LT(viewer->scale, 1.0);
    EXPECT_DOUBLE_EQ(std::log2(viewer->scale), std::round(std::log2(viewer->scale)));
    EXPECT_LE(viewer->VideoPanel->width(), room.width());
    EXPECT_LE(viewer->VideoPanel->height(), room.height());
    EXPECT_EQ(viewer->VideoPanel->size(), shown());
    const double fitted = viewer->scale;

    viewer->ZoomIn->trigger();
    EXPECT_DOUBLE_EQ(viewer->scale, 2 * fitted);
    EXPECT_EQ(viewer->VideoPanel->size(), shown());
    // The scale is now twice the fitted one, so the percentage is 200 times that: a fitted 0.5
    // reads "100%".
    EXPECT_EQ(viewer->ZoomText(), QString::number(std::lround(200 * fitted)) + u'%');
    viewer->ZoomOut->trigger();
    // The first step undoes the zoom in and the second goes one below the fitted scale, which
    // fitting again has to bring back.
    viewer->ZoomOut->trigger();
    EXPECT_DOUBLE_EQ(viewer->scale, fitted / 2);
    EXPECT_EQ(viewer->VideoPanel->size(), shown());
    viewer->ZoomFit->trigger();
    EXPECT_DOUBLE_EQ(viewer->scale, fitted);
    // Wider than 1499 pixels it grows no more.
    while (viewer->ZoomIn->isEnabled()) viewer->ZoomIn->trigger();
    // The limit is tested before a step, so the last step may pass it: 960 pixels may still double
    // to 1920, and there it ends.
    EXPECT_GT(viewer->VideoPanel->width(), 1499);
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing); // zooming never stops the video

    // Full screen stops the video and plays it from the start in a new display
    // there; leaving does the same in the viewer.
    player.pos = 5000;
    // A QPointer turns null when its widget is deleted, which shows below that the old display is
    // gone and was not moved to the new window.
    QPointer<QWidget> before = viewer->VideoPanel;
    // The count from before lets the test demand exactly one more opening for each change of
    // display.
    const int opens = player.opens;
    viewer->FullScreen->trigger();
    ASSERT_TRUE(viewer->IsFullscreen());
    EXPECT_TRUE(before.isNull());
    // Right after the switch the video is not playing yet. It is opened again from the event loop,
    // which is why the test waits for the counter.
    EXPECT_NE(player.State(), IMediaPlayer::Mode::Playing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.opens == opens + 1; }, 5000));
    ASSERT_NE(viewer->VideoPanel, nullptr);
    EXPECT_EQ(viewer->VideoPanel->window()->objectName(), "MediumFullScreen");
    // The bars around the video are black, whatever grey the style's shadow is.
    const QImage screen = viewer->VideoPanel->window()->grab().toImage();
    // The two points lie in the top left corner and halfway down the right edge, just inside the
    // border of the window.
    EXPECT_EQ(screen.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(screen.pixelColor(screen.width() - 2, screen.height() / 2), QColor(Qt::black));
    EXPECT_EQ(player.display, viewer->VideoPanel);
    EXPECT_EQ(player.opens, opens + 1);
    // The position was set to 5000 before the switch, so zero shows a fresh start.
    EXPECT_EQ(player.pos, 0);
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing);
    EXPECT_EQ(viewer->VideoPanel->size(), shown());
    before = viewer->VideoPanel;
    viewer->FullScreen->trigger();
    EXPECT_FALSE(viewer->IsFullscreen());
    EXPECT_TRUE(before.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.opens == opens + 2; }, 5000));
    // After leaving, the new display belongs to the viewer's window again and no longer to the
    // full screen one.
    EXPECT_EQ(viewer->VideoPanel->window(), viewer->window());
    EXPECT_EQ(player.display, viewer->VideoPanel);
    EXPECT_EQ(player.opens, opens + 2);
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Playing);
    EXPECT_DOUBLE_EQ(viewer->scale, fitted);

    viewer->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(player.State(), IMediaPlayer::Mode::Closed);
    // The display is deleted with the viewer, so the player must not keep pointing to it.
    EXPECT_EQ(player.display, nullptr);
    SetSharedMediaPlayer(nullptr);
}

TEST_F(MediaViewerShellTest, PdfIsShownEmbeddedAndZoomed)
{
    {
        // The inner block matters: at its end the painter goes first and then the writer, which
        // completes the file before a viewer reads it.
        QPdfWriter writer(m_dir.filePath(QStringLiteral("letter.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        p.drawText(QPointF(200, 200), QStringLiteral("Dear Anna"));
        writer.newPage();
        p.drawText(QPointF(200, 200), QStringLiteral("page two"));
    }
    // Begins like a PDF file but has no document after it, so the loading has to fail and not the
    // choice of style.
    writeFile(m_dir.filePath(QStringLiteral("broken.pdf")), QByteArray("%PDF-1.4\nnot really"));
    const auto add = [](const QString &file) {
        auto *m = new TMultimedia(QByteArray(), CurrentTree());
        m->filename = file;
        m->format = QStringLiteral("PDF");
        return m;
    };
    TMultimedia *letter = add(QStringLiteral("letter.pdf"));
    TMultimedia *broken = add(QStringLiteral("broken.pdf"));

    auto *viewer = TEditMultimediaForm::CreateEx(form.get(), letter);
    ASSERT_EQ(viewer->style, mfsOLE);
    ASSERT_TRUE(viewer->DocumentShown());
    QPdfView *view = viewer->OleContainer1;
    ASSERT_NE(view->document(), nullptr);
    EXPECT_EQ(view->document()->pageCount(), 2);
    EXPECT_EQ(view->pageMode(), QPdfView::PageMode::MultiPage);
    // The document has its own view, which takes the place of the scroll box used for pictures.
    // The button for the desktop's program appears only when the document cannot be shown.
    EXPECT_FALSE(viewer->ScrollBox1->isVisibleTo(viewer));
    EXPECT_FALSE(viewer->OpenDesktopButton->isVisibleTo(viewer));
    // The natural size is the first page's: A4 is 595 x 842 points.
    EXPECT_NEAR(double(viewer->OrigHeight) / viewer->OrigWidth, 842.0 / 595.0, 0.01);
    EXPECT_LE(viewer->scale, 1.0);
    // The view does the scaling here, so the viewer's scale has to be passed on as its zoom factor
    // after each change.
    EXPECT_DOUBLE_EQ(view->zoomFactor(), viewer->scale);
    EXPECT_TRUE(viewer->ZoomIn->isVisible());
    EXPECT_TRUE(RibbonEnabled("MediaEditMedium"));

    const double fitted = viewer->scale;
    viewer->ZoomIn->trigger();
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 2 * fitted);
    EXPECT_EQ(viewer->ZoomText(), QString::number(std::lround(200 * fitted)) + u'%');
    viewer->ZoomOut->trigger();
    viewer->ZoomOut->trigger();
    EXPECT_DOUBLE_EQ(view->zoomFactor(), fitted / 2);
    viewer->ZoomFit->trigger();
    EXPECT_DOUBLE_EQ(view->zoomFactor(), fitted);
    viewer->FullScreen->trigger();
    EXPECT_EQ(view->window()->objectName(), "MediumFullScreen");
    const QSize screen = view->window()->size();
    // Full screen uses the exact factor and not steps of two. For 595 × 842 on a screen of 1920 ×
    // 1080 the factors are about 3.23 and 1.28; the smaller one keeps the whole page visible.
    EXPECT_DOUBLE_EQ(view->zoomFactor(), std::min(double(screen.width()) / viewer->OrigWidth,
                                                   double(screen.height()) / viewer->OrigHeight));
    viewer->FullScreen->trigger();
    EXPECT_DOUBLE_EQ(view->zoomFactor(), fitted);
    viewer->Close();

    // A damaged document is named, offered to the desktop and not zoomed.
    auto *other = TEditMultimediaForm::CreateEx(form.get(), broken);
    EXPECT_FALSE(other->DocumentShown());
    EXPECT_TRUE(other->OpenDesktopButton->isVisibleTo(other));
    EXPECT_FALSE(other->ZoomIn->isVisible());
    // A damaged document is reported inside the viewer, beside the button, and not by a message
    // box as a missing file is.
    EXPECT_TRUE(messages.isEmpty());
    other->Close();
}

// Needs no main window: the function is static and works only on a name, a font's metrics and a
// width in pixels.
TEST(MediaViewerFileName, ShortensBeforeTheLastSeparator)
{
    const QFontMetrics fm(QApplication::font());
    const QString name = QStringLiteral("/home/user/pictures/family/wedding.jpg");
    // A name that fits is returned unchanged.
    EXPECT_EQ(TEditMultimediaForm::ShortenFileName(name, fm, 10000), name);
    // The width is measured in the current font, so that "/home/user.../wedding.jpg" about fits
    // and the full name does not, whatever font the machine has.
    const int width = fm.horizontalAdvance(QStringLiteral("/home/user...")) +
                      fm.horizontalAdvance(QStringLiteral("/wedding.jpg"));
    const QString s = TEditMultimediaForm::ShortenFileName(name, fm, width);
    EXPECT_TRUE(s.endsWith(QStringLiteral(".../wedding.jpg"))) << s.toStdString();
    // The ending ".../wedding.jpg" has 3 + 12 = 15 characters. What stands before it has to be an
    // unchanged beginning of the name.
    EXPECT_TRUE(name.startsWith(s.left(s.size() - 15)));
    EXPECT_LE(fm.horizontalAdvance(s), width);
}

} // namespace
