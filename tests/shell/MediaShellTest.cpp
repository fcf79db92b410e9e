// The Start page's media list and what the main window tells it.

#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "records/EditMultimedia.h"
#include "records/MediaForm.h"

#include <QAction>
#include <QImage>
#include <QListWidget>
#include <QTest>

namespace
{

// Only Sam uses the medium, so its list of people has one entry. The file farm.jpg is not on disk
// unless a test writes it.
const QByteArray kTree = "0 HEAD\n1 CHAR UTF-8\n"
                         "0 @I1@ INDI\n1 NAME Sam /Lind/\n1 SEX M\n1 OBJE @M1@\n"
                         "0 @I2@ INDI\n1 NAME Ida /Lind/\n1 SEX F\n"
                         "0 @M1@ OBJE\n1 FILE farm.jpg\n2 FORM jpg\n2 TITL Farm\n"
                         "0 TRLR\n";

class MediaShellTest : public zolt::test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        const QString path = m_dir.filePath(QStringLiteral("media.ged"));
        writeFile(path, kTree);
        // The message prompt is replaced by one that does nothing, so no dialog can block the
        // test. A fatal failure inside a called function ends only that function; the macro makes
        // it end SetUp too.
        ASSERT_NO_FATAL_FAILURE(
            OpenMainWindow(path, [](TMainForm &f) { f.Prompts.message = [](const QString &, const QString &) {}; }));
    }
};

TEST_F(MediaShellTest, StartPageOpensTheMediaListAndChangesReachIt)
{
    TFamTree *tree = CurrentTree();
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("EditMedia")));
    ASSERT_TRUE(form->Action(QStringLiteral("EditMedia"))->isEnabled());
    form->Action(QStringLiteral("EditMedia"))->trigger();
    ASSERT_NE(MediaForm, nullptr);
    EXPECT_TRUE(MediaForm->isVisible());
    EXPECT_EQ(form->Window(TShellWindowKind::MediaList), MediaForm);
    ASSERT_EQ(MediaForm->MediaList->count(), 1);

    // A medium added elsewhere shows once the change is told.
    TMultimedia *added = AddFromFile(tree->Multimedias, QStringLiteral("church.png"), tree);
    // Gives the new record an id of its own, apart from @M1@ of the file.
    added->xref_id = "@ADDED@";
    // The list learns of the new medium by this call: one row before, two after.
    form->MediaChanged(added);
    EXPECT_EQ(MediaForm->MediaList->count(), 2);

    // Going to a user opens the person editor on it.
    MediaForm->SelectMedium(tree->Multimedias.first());
    // GoToClick works on the people of the selected medium, so the selection comes first and has
    // to yield exactly Sam.
    ASSERT_EQ(MediaForm->People->count(), 1);
    MediaForm->GoToClick();
    ASSERT_NE(IndiForm, nullptr);
    EXPECT_EQ(IndiForm->currentindi, tree->INDIviduals.first());

    // A closed window leaves the main window's list; the command opens a new one.
    MediaForm->close();
    // Deferred deletions are not flushed here, so closing alone has to take the window off the
    // main window's list, before any later destruction.
    EXPECT_EQ(form->Window(TShellWindowKind::MediaList), nullptr);
    form->Action(QStringLiteral("EditMedia"))->trigger();
    ASSERT_NE(MediaForm, nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::MediaList), MediaForm);
}

TEST_F(MediaShellTest, APictureOpensInTheViewerWithTheListAsItsSlideShow)
{
    QImage farm(40, 30, QImage::Format_RGB32);
    farm.fill(Qt::darkGreen);
    // Written beside the GEDCOM file, where the relative name in the FILE line is looked for.
    ASSERT_TRUE(farm.save(m_dir.filePath(QStringLiteral("farm.jpg")), "JPG"));
    form->Action(QStringLiteral("EditMedia"))->trigger();
    ASSERT_NE(MediaForm, nullptr);
    MediaForm->SelectMedium(CurrentTree()->Multimedias.first());
    MediaForm->OpenClick();
    TEditMultimediaForm *viewer = form->CurrentMedium();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->curmm, CurrentTree()->Multimedias.first());
    // The viewer gets the very list widget of the window, not a copy, so the slide show steps
    // through the rows the user sees.
    EXPECT_EQ(viewer->slideshowlist, MediaForm->MediaList);
    EXPECT_TRUE(viewer->ShowMetadata->isEnabled());
    viewer->close();
}

} // namespace
