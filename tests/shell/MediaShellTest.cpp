// The Start page's media list and what the main window tells it.

#include "shell/MainForm.h"

#include "SettingsFixture.h"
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

const QByteArray kTree = "0 HEAD\n1 CHAR UTF-8\n"
                         "0 @I1@ INDI\n1 NAME Sam /Lind/\n1 SEX M\n1 OBJE @M1@\n"
                         "0 @I2@ INDI\n1 NAME Ida /Lind/\n1 SEX F\n"
                         "0 @M1@ OBJE\n1 FILE farm.jpg\n2 FORM jpg\n2 TITL Farm\n"
                         "0 TRLR\n";

class MediaShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        const QString path = m_dir.filePath(QStringLiteral("media.ged"));
        writeFile(path, kTree);
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
        form->Prompts.message = [](const QString &, const QString &) {};
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_NE(CurrentTree(), nullptr);
    }
    void TearDown() override
    {
        for (QWidget *w : {static_cast<QWidget *>(MediaForm), static_cast<QWidget *>(IndiForm)})
            if (w) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }
    std::unique_ptr<TMainForm> form;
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
    added->xref_id = "@ADDED@";
    form->MediaChanged(added);
    EXPECT_EQ(MediaForm->MediaList->count(), 2);

    // Going to a user opens the person editor on it.
    MediaForm->SelectMedium(tree->Multimedias.first());
    ASSERT_EQ(MediaForm->People->count(), 1);
    MediaForm->GoToClick();
    ASSERT_NE(IndiForm, nullptr);
    EXPECT_EQ(IndiForm->currentindi, tree->INDIviduals.first());

    // A closed window leaves the main window's list; the command opens a new one.
    MediaForm->close();
    EXPECT_EQ(form->Window(TShellWindowKind::MediaList), nullptr);
    form->Action(QStringLiteral("EditMedia"))->trigger();
    ASSERT_NE(MediaForm, nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::MediaList), MediaForm);
}

TEST_F(MediaShellTest, APictureOpensInTheViewerWithTheListAsItsSlideShow)
{
    QImage farm(40, 30, QImage::Format_RGB32);
    farm.fill(Qt::darkGreen);
    ASSERT_TRUE(farm.save(m_dir.filePath(QStringLiteral("farm.jpg")), "JPG"));
    form->Action(QStringLiteral("EditMedia"))->trigger();
    ASSERT_NE(MediaForm, nullptr);
    MediaForm->SelectMedium(CurrentTree()->Multimedias.first());
    MediaForm->OpenClick();
    TEditMultimediaForm *viewer = form->CurrentMedium();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->curmm, CurrentTree()->Multimedias.first());
    EXPECT_EQ(viewer->slideshowlist, MediaForm->MediaList);
    EXPECT_TRUE(viewer->ShowMetadata->isEnabled());
    viewer->close();
}

} // namespace
