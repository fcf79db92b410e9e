// The media check: the check of every file, the search and its relocations,
// choosing by hand and removing.

#include "records/MediaCheck.h"

#include "common/EnglishTexts.h"
#include "controls/LanguageTexts.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "platform/MountedVolumes.h"
#include "records/EditMultimedia.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace
{

class MediaCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tree = new TFamTree;
        SetCurrentTree(tree);
        tree->GEDfilename = dir.filePath(QStringLiteral("family.ged"));
        // Starts the tree as unmodified, so that a mark of change found later comes from the test
        // itself.
        tree->ClearModified();
    }
    void TearDown() override
    {
        // These hooks are static and shared by all forms. A test's lambdas may refer to its local
        // variables, so none may stay installed after it.
        TMediaCheckForm::ConfirmRemove = oldConfirm;
        TMediaCheckForm::RemoveDone = oldDone;
        TMediaCheckForm::ChooseFile = oldChoose;
        // An empty function takes out the test's list of volumes, whose lambda holds a pointer to
        // this fixture.
        zolt::MountedVolumes::setSource({});
        // Objects given to deleteLater are destroyed now, while the tree their pointers may lead
        // to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetCurrentTree(nullptr);
        delete tree;
    }
    TMultimedia *add(const QString &filename, const QString &format = QStringLiteral("JPG"))
    {
        auto *m = new TMultimedia(QByteArray(), tree);
        m->filename = filename;
        m->format = format;
        // Cuts at both kinds of separator, as trees carry Windows and Unix paths:
        // "C:\Old\Photo.JPG" gives "Photo.JPG" and "D:/elsewhere/photo.jpg" gives "photo.jpg".
        m->title = filename.section(u'\\', -1).section(u'/', -1);
        return m;
    }
    void write(const QString &rel, int size)
    {
        const QString path = dir.filePath(rel);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    // Waits in the event loop until the form's work is done, then lets events still queued at that
    // moment arrive, so that texts and steps are up to date when the test reads them.
    static void WaitIdle(TMediaCheckForm &form)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Busy(); }, 10000));
        QCoreApplication::processEvents();
    }

    zolt::test::EnglishTexts texts;
    QTemporaryDir dir;
    TFamTree *tree = nullptr;
    // The three hooks are saved while the fixture is constructed, which is before a test body can
    // replace them.
    decltype(TMediaCheckForm::ConfirmRemove) oldConfirm = TMediaCheckForm::ConfirmRemove;
    decltype(TMediaCheckForm::RemoveDone) oldDone = TMediaCheckForm::RemoveDone;
    decltype(TMediaCheckForm::ChooseFile) oldChoose = TMediaCheckForm::ChooseFile;
};

TEST_F(MediaCheckTest, ATreeWithoutMediaIsAllFound)
{
    TMediaCheckForm form;
    form.StartCheck();
    WaitIdle(form);
    EXPECT_EQ(form.Step(), TMediaCheckForm::stAllFound);
    EXPECT_EQ(form.SizeText->text(), FileSizeText(0));
    // The form is never shown, so isVisible would be false for every button; isVisibleTo tells
    // whether it would appear along with the form.
    EXPECT_TRUE(form.OKButton->isVisibleTo(&form));
    EXPECT_FALSE(form.CancelButton->isVisibleTo(&form));
}

TEST_F(MediaCheckTest, CheckFindsTheMissingFilesAndSumsTheOthers)
{
    write(QStringLiteral("a.jpg"), 10);
    write(QStringLiteral("sub/b.jpg"), 5);
    add(QStringLiteral("a.jpg"));
    // The backslash has to be taken as a separator and the path as relative to the folder of the
    // tree's file, or sub/b.jpg would count as missing.
    add(QStringLiteral("sub\\b.jpg"));
    add(QStringLiteral("https://example.org/gone"), QStringLiteral("URL")); // links are never missing
    TMultimedia *c = add(QStringLiteral("c.jpg"));
    TMediaCheckForm form;
    form.StartCheck();
    WaitIdle(form);
    EXPECT_EQ(form.Step(), TMediaCheckForm::stFaults);
    EXPECT_EQ(form.MissingMedia(), QList<TMultimedia *>{c});
    // 10 bytes of a.jpg and 5 of sub/b.jpg; the link and the missing file add nothing.
    EXPECT_EQ(form.Size, 15);
    EXPECT_EQ(form.ResultText->text(), QStringLiteral("The medium \"c.jpg\" could not be found."));

    add(QStringLiteral("C:\\Old\\Photo.JPG"));
    // A second check begins afresh: c.jpg is found missing again but not counted twice, so the
    // text says 2, not 3. With more than one missing, the text gives the number in place of the
    // name.
    form.StartCheck();
    WaitIdle(form);
    EXPECT_EQ(form.ResultText->text(), QStringLiteral("2 media files could not be found."));
}

TEST_F(MediaCheckTest, SingleFileShowsTheFaultsWithoutAnyCheck)
{
    TMultimedia *m = add(QStringLiteral("C:\\Fotos\\anna.jpg"));
    TMediaCheckForm form;
    form.SingleFile(m);
    EXPECT_FALSE(form.Busy());
    EXPECT_EQ(form.Step(), TMediaCheckForm::stFaults);
    // The message shows the whole stored path, while the medium's title is just anna.jpg.
    EXPECT_EQ(form.ResultText->text(), QStringLiteral("The medium \"C:\\Fotos\\anna.jpg\" could not be found."));
    form.show(); // showing does not start a check over the one medium
    EXPECT_FALSE(form.Busy());
    // The medium handed over must still be the whole list after showing, since a check started by
    // show() would build its own.
    EXPECT_EQ(form.MissingMedia(), QList<TMultimedia *>{m});
}

TEST_F(MediaCheckTest, SearchRelocatesByNameThroughLoopsAndAcrossCase)
{
    write(QStringLiteral("found/deep/photo.jpg"), 7);
    write(QStringLiteral("found/c.jpg"), 3);
    // A link back up and a second way into the same folder are walked once.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("found/loop"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("found")), dir.filePath(QStringLiteral("again"))));
    // Differs from photo.jpg on disk in case and folder; only the name, compared without regard to
    // case, can match it.
    TMultimedia *one = add(QStringLiteral("C:\\Old\\Photo.JPG"));
    // The same name as the medium above: one file found has to serve every missing medium of that
    // name, not just the first.
    TMultimedia *two = add(QStringLiteral("D:/elsewhere/photo.jpg"));
    TMultimedia *c = add(QStringLiteral("/nowhere/c.jpg"));
    TMultimedia *lost = add(QStringLiteral("never.jpg"));
    TMediaCheckForm form;
    form.StartCheck();
    WaitIdle(form);
    ASSERT_EQ(form.MissingMedia().size(), 4);
    form.AutoLink->click();
    EXPECT_EQ(form.Step(), TMediaCheckForm::stAutomatic);
    form.ScanFolder->setChecked(true);
    // The search starts at the top folder, from which found/loop leads back to the start and again
    // leads into found a second time.
    form.FolderEdit->setText(dir.path());
    form.StartButton->click();
    WaitIdle(form);
    // The path expected is the direct one, not one that leads through a link.
    const QString found = dir.filePath(QStringLiteral("found/deep/photo.jpg"));
    EXPECT_EQ(one->filename, found);
    EXPECT_EQ(two->filename, found);
    EXPECT_EQ(c->filename, dir.filePath(QStringLiteral("found/c.jpg")));
    EXPECT_EQ(lost->filename, QStringLiteral("never.jpg"));
    EXPECT_TRUE(tree->Touched());
    EXPECT_EQ(form.MissingMedia(), QList<TMultimedia *>{lost});
    EXPECT_EQ(form.Step(), TMediaCheckForm::stFaults);
    // Counted per medium, not per file: photo.jpg is 7 bytes and used by two media, c.jpg is 3,
    // which makes 17.
    EXPECT_EQ(form.Size, 7 + 7 + 3);
}

TEST_F(MediaCheckTest, DrivesAreTheMountedVolumesAndOnlyLocalOnesAreChecked)
{
    write(QStringLiteral("disk/x.jpg"), 1);
    // Stands in for the machine's real volumes, so the search stays within the test's folder. Only
    // disk exists there; stick and nas are just entries to be listed.
    zolt::MountedVolumes::setSource([this] {
        return QList<zolt::MountedVolume>{
            {dir.filePath(QStringLiteral("disk")), QStringLiteral("disk"), zolt::MountedVolume::Local},
            {dir.filePath(QStringLiteral("stick")), QStringLiteral("stick"), zolt::MountedVolume::Removable},
            {dir.filePath(QStringLiteral("nas")), QStringLiteral("nas"), zolt::MountedVolume::Network},
        };
    });
    TMultimedia *x = add(QStringLiteral("x.jpg"));
    // There is no folder old, so the medium is missing until the search finds x.jpg on the one
    // drive that is ticked.
    x->filename = QStringLiteral("old/x.jpg");
    TMediaCheckForm form;
    form.StartCheck();
    WaitIdle(form);
    form.AutoLink->click();
    ASSERT_EQ(form.DriveList->count(), 3);
    EXPECT_EQ(form.DriveList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(form.DriveList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.DriveList->item(2)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(form.ScanDrives->isChecked());
    // Started without touching the ticks or the choice of drives: the presets alone must lead to
    // the file.
    form.StartButton->click();
    WaitIdle(form);
    EXPECT_EQ(x->filename, dir.filePath(QStringLiteral("disk/x.jpg")));
    EXPECT_EQ(form.Step(), TMediaCheckForm::stAllFound);
}

TEST_F(MediaCheckTest, CancelDuringTheSearchKeepsWhatWasRelocated)
{
    write(QStringLiteral("a/first.jpg"), 2);
    // Enough empty folders that the search is still going when Cancel comes.
    for (int i = 0; i < 600; ++i) QDir(dir.path()).mkpath(QStringLiteral("b/%1").arg(i));
    TMultimedia *first = add(QStringLiteral("first.jpg"));
    TMultimedia *never = add(QStringLiteral("never.jpg"));
    TMediaCheckForm form;
    form.StartCheck();
    WaitIdle(form);
    form.AutoLink->click();
    form.ScanFolder->setChecked(true);
    form.FolderEdit->setText(dir.path());
    form.StartButton->click();
    // The list of missing media shrinks while the search is still running, so a size of 1 means
    // that first.jpg has been relocated and never.jpg is still being looked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.MissingMedia().size() == 1; }, 10000));
    // Must stop the search before it returns, because Busy() is checked right after it without a
    // wait. What was relocated by then stays in the tree.
    form.reject();
    EXPECT_FALSE(form.Busy());
    EXPECT_EQ(first->filename, dir.filePath(QStringLiteral("a/first.jpg")));
    EXPECT_EQ(never->filename, QStringLiteral("never.jpg"));
}

TEST_F(MediaCheckTest, ChoosingByHandRelocatesOneAfterAnother)
{
    write(QStringLiteral("new/one.jpg"), 4);
    write(QStringLiteral("new/two.jpg"), 6);
    TMultimedia *one = add(QStringLiteral("one.jpg"));
    TMultimedia *two = add(QStringLiteral("two.jpg"));
    QStringList offered;
    // Receives the missing medium's file name as the start and answers with the same name under
    // new/, so the order of the questions can be read from offered.
    TMediaCheckForm::ChooseFile = [&](QWidget *, const QString &start) {
        offered.append(start);
        return dir.filePath(QStringLiteral("new/") + start);
    };
    TMediaCheckForm form;
    form.StartCheck();
    WaitIdle(form);
    form.ManualLink->click();
    EXPECT_EQ(form.Step(), TMediaCheckForm::stManual);
    EXPECT_EQ(form.OldLocation->toolTip(), QStringLiteral("one.jpg"));
    // Each choice relocates the medium on show and moves on to the next one; after the last the
    // form goes to its final step by itself.
    form.SelectButton->click();
    EXPECT_EQ(form.MissingMedia(), QList<TMultimedia *>{two});
    form.SelectButton->click();
    EXPECT_EQ(offered, (QStringList{"one.jpg", "two.jpg"}));
    EXPECT_EQ(one->filename, dir.filePath(QStringLiteral("new/one.jpg")));
    EXPECT_EQ(two->filename, dir.filePath(QStringLiteral("new/two.jpg")));
    EXPECT_EQ(form.Step(), TMediaCheckForm::stAllFound);
    // The sizes of files chosen by hand are added as well: 4 and 6 bytes.
    EXPECT_EQ(form.Size, 10);
}

TEST_F(MediaCheckTest, RemoveDropsTheMissingMediaAndTheirViewersClose)
{
    write(QStringLiteral("kept.jpg"), 1);
    auto *person = new TIndividual(tree);
    TMultimedia *kept = add(QStringLiteral("kept.jpg"));
    TMultimedia *gone = add(QStringLiteral("gone.jpg"));
    person->AddMedium(gone);
    // std::exchange puts in a function that does nothing and hands back the former one. The viewer
    // is opened on a file that does not exist, and a message box at that point would wait for a
    // click that nobody makes.
    const auto oldMessage = std::exchange(TEditMultimediaForm::ShowMessage, [](QWidget *, const QString &, const QString &) {});
    QPointer<TEditMultimediaForm> viewer = TEditMultimediaForm::CreateEx(nullptr, gone);
    TEditMultimediaForm::ShowMessage = oldMessage;
    bool asked = false;
    // The comma operator first notes that the question was asked and then returns false, the
    // answer No.
    TMediaCheckForm::ConfirmRemove = [&] { return asked = true, false; };
    // Replaced for the same reason: nothing shown after the removal may hold up the test.
    TMediaCheckForm::RemoveDone = [] {};
    TMediaCheckForm form;
    form.StartCheck();
    WaitIdle(form);
    form.RemoveLink->click(); // No: nothing happens
    EXPECT_TRUE(asked);
    EXPECT_EQ(tree->Multimedias.size(), 2);
    TMediaCheckForm::ConfirmRemove = [] { return true; };
    form.RemoveLink->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(tree->Multimedias.size(), 1);
    EXPECT_TRUE(tree->Multimedias.contains(kept));
    // Removal must also take the medium off the person it was attached to, or the record would
    // keep a pointer to a medium no longer in the tree.
    EXPECT_EQ(person->MediaCount(), 0);
    QCoreApplication::processEvents();
    // processEvents does not carry out deleteLater when called outside a running event loop, so
    // deferred deletions are sent explicitly. Only then can the QPointer turn null and show that
    // the viewer is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
}

} // namespace
