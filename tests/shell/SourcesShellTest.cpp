/*
 * Drives the main window through its actions and calls and checks that the source and repository
 * windows stay in step with the records. Each test begins with a freshly written file opened by
 * the fixture, then follows a change from record to window or back. The tests read the globals
 * SourcesForm and EditSourceForm beside the main window's own register, so both must agree on
 * which window is open.
 */
#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"
#include "records/SourcesForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

namespace
{

// Tests fetch records by position, so order matters: item 0 is S1, cited once by Hans, and item 1
// is S2, which has no citation and no abbreviation.
const char *kSourcesGed = "0 HEAD\n1 CHAR UTF-8\n"
                   "0 @S1@ SOUR\n1 TITL Kirchenbuch Bonn\n1 ABBR KB Bonn\n"
                   "0 @S2@ SOUR\n1 TITL Census 1900\n"
                   "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SOUR @S1@\n2 PAGE 3\n"
                   "0 TRLR\n";

// The program as a user starts it, with the real sources windows.
class SourcesShellTest : public zolt::test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        const QString path = m_dir.filePath(QStringLiteral("sources.ged"));
        writeFile(path, kSourcesGed);
        // A fatal assertion inside OpenMainWindow leaves only that function; the wrapper ends
        // SetUp too, and GoogleTest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(OpenMainWindow(path));
    }
};

TEST_F(SourcesShellTest, TheSourcesCommandOpensOneListThatFollowsChanges)
{
    QAction *sources = form->Action(QStringLiteral("EditSources"));
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("EditSources")));
    ASSERT_TRUE(sources->isEnabled());
    sources->trigger();
    ASSERT_NE(SourcesForm, nullptr);
    // Kept so that the second trigger can be shown to reuse this window.
    TSourcesForm *list = SourcesForm;
    EXPECT_EQ(form->Window(TShellWindowKind::SourcesList), list);
    EXPECT_EQ(list->Tree->topLevelItemCount(), 2);
    sources->trigger();
    EXPECT_EQ(SourcesForm, list);

    // A new source announced by any window shows up in the list.
    auto *made = new TSource(CurrentTree());
    made->title = QStringList{QStringLiteral("Adressbuch")};
    form->SourceChanged(made);
    EXPECT_EQ(list->Tree->topLevelItemCount(), 3);
    EXPECT_NE(list->NodeOf(made), nullptr);

    list->close();
    // Deferred deletions wait for an event loop, which the test body does not run, so they are
    // delivered here before the register is checked. The list pointer must not be used afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->Window(TShellWindowKind::SourcesList), nullptr);
}

TEST_F(SourcesShellTest, ShowObjectOfASourceOrCitationOpensTheEditor)
{
    TSource *kb = CurrentTree()->SOURces.GetItem(0);
    form->ShowObject(kb);
    ASSERT_NE(EditSourceForm, nullptr);
    EXPECT_EQ(EditSourceForm->src, kb);
    EXPECT_EQ(form->Window(TShellWindowKind::SourceEditor), EditSourceForm);
    EXPECT_EQ(EditSourceForm->SourceCits->count(), 1);

    // A citation opens its source with that citation selected.
    TSourceCit *cit = CurrentTree()->INDIviduals.GetItem(0)->SourceCit(0);
    TSource *census = CurrentTree()->SOURces.GetItem(1);
    // Moves the citation from S1 to S2, so showing it must switch the open editor to another
    // source. The page stays 3 because it belongs to the citation.
    cit->SetSource(census);
    form->ShowObject(cit);
    EXPECT_EQ(EditSourceForm->src, census);
    EXPECT_EQ(EditSourceForm->scit, cit);
    EXPECT_EQ(EditSourceForm->Page->text(), QStringLiteral("3"));

    // Edits reach the record and the list shows the new name at once.
    form->Action(QStringLiteral("EditSources"))->trigger();
    ASSERT_NE(SourcesForm, nullptr);
    EditSourceForm->Abbreviation->setText(QStringLiteral("Zensus"));
    // Setting the text changes only the input field; this call carries it into the record and on
    // to the list.
    EditSourceForm->GetData();
    EXPECT_EQ(census->Abbr, QStringLiteral("Zensus"));
    EXPECT_TRUE(CurrentTree()->Touched());
    EXPECT_EQ(SourcesForm->NodeOf(census)->text(0), QStringLiteral("Zensus"));

    // Deleting the source from the list closes its editor.
    SourcesConfirmHook = [](int) { return true; };
    SourcesForm->Tree->setCurrentItem(SourcesForm->NodeOf(census));
    // Works on the current item, hence the selection just before.
    SourcesForm->DeleteClick();
    SourcesConfirmHook = nullptr;
    EXPECT_EQ(EditSourceForm, nullptr);
    EXPECT_EQ(CurrentTree()->SOURces.Count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->Window(TShellWindowKind::SourceEditor), nullptr);
}

TEST_F(SourcesShellTest, EachRepositoryHasOneEditor)
{
    auto *first = new TRepository(CurrentTree());
    first->name = QStringLiteral("Stadtarchiv");
    auto *second = new TRepository(CurrentTree());
    form->ShowObject(first);
    form->ShowObject(second);
    // Showing the first repository again must reuse its editor, so three calls leave two editors.
    form->ShowObject(first);
    ASSERT_EQ(form->RepositoryEditors.size(), 2);
    auto *editor = dynamic_cast<TEditRepositoryForm *>(form->RepositoryEditors.first());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Name->text(), QStringLiteral("Stadtarchiv"));

    // Deleting the repository closes its editor.
    DeleteRepository(first);
    EXPECT_EQ(form->RepositoryEditors.size(), 1);
    // Walks a copy, since closing an editor can change the list being iterated.
    for (IShellWindow *w : QList<IShellWindow *>(form->RepositoryEditors))
        w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form->RepositoryEditors.isEmpty());
}

} // namespace
