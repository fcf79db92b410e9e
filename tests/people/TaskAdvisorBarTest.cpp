/*
 * These tests check the bar in the person editor that shows the first open task found for a person
 * or a child of that person. They enter faulty dates, load the person or leave the last name field
 * to run the checks, and then compare the bar's visibility with the task the editor remembers. The
 * installed checks, the quick event rows and several switches are globals, so the fixture sets
 * them before the editor opens and puts them back after it is gone. A task may be ignored, hidden
 * or deleted while it is on show, and the bar must not keep using it after its deletion.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/FakeMainWindow.h"
#include "controls/QuorSmartEdit.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTask.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "people/TaskAdvisorBar.h"
#include "people/TaskClasses.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using zolt::test::TreeTest;

namespace
{

class TaskBarTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    TFakeMainWindow main;
    TIndiForm *form = nullptr;
    // Copy of the global quick rows, written back in TearDown() so that later tests find the rows
    // they expect.
    std::array<TEventCode, 8> indiRows{};

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        // The checks must be in place before a person is loaded, as loading runs them and
        // FreeTaskChecks() takes them away after each test.
        InstallTaskChecks();
        indiRows = IndiQuickEvents;
        TaskEditorSuppressed = true;
        form = OpenIndiForm();
    }
    // The order runs backwards through SetUp(): the editor goes first, then what it left for
    // deferred deletion, and only then the checks that the editor and its bar work with.
    void TearDown() override
    {
        if (IndiForm) {
            IndiForm->close();
            delete IndiForm;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TaskEditorSuppressed = false;
        IndiQuickEvents = indiRows;
        FreeTaskChecks();
        TreeTest::TearDown();
    }
    static TIndividual *person(const QString &first, const QString &sex)
    {
        auto *p = new TIndividual;
        p->SetLastName(QStringLiteral("Weber"));
        p->SetFirstName(first);
        p->SetSex(sex);
        return p;
    }
    // A couple with two children; the second one was born after its death.
    struct Family {
        TIndividual *father, *mother, *good, *bad;
    };
    // Emil alone breaks a rule, born in 1905 and dead in 1850; Karl has just a birth and the
    // parents have no dates. So the task found for the father or mother must be Emil's.
    Family family()
    {
        Family f{person(QStringLiteral("Otto"), QStringLiteral("M")), person(QStringLiteral("Ida"), QStringLiteral("F")),
                 person(QStringLiteral("Karl"), QStringLiteral("M")), person(QStringLiteral("Emil"), QStringLiteral("M"))};
        // The links are set from both ends by hand: the family names its members, and each member
        // lists the family. A check that walks from a parent to the children or back needs both.
        auto *fam = new TFamily;
        fam->Husband = f.father;
        fam->wife = f.mother;
        f.father->AddMarriage(fam);
        f.mother->AddMarriage(fam);
        for (TIndividual *c : {f.good, f.bad}) {
            fam->Children->Add(c, csGenetic, csGenetic);
            c->AddParents(fam);
        }
        f.good->SetPrimaryDateStr(evBIRT, QStringLiteral("1900"));
        f.bad->SetPrimaryDateStr(evBIRT, QStringLiteral("1905"));
        f.bad->SetPrimaryDateStr(evDEAT, QStringLiteral("1850"));
        // Comes last, because a test that looks at Touched() needs a tree that counts as
        // unmodified after all this building.
        tree->ClearModified();
        return f;
    }
    TTaskAdvisorBar *bar() const { return form->InfoBar; }
};

TEST_F(TaskBarTest, ChildsTaskIsShownInTheParentsEditorAndOwnTasksComeFirst)
{
    const Family f = family();
    form->SetIndividual(f.father, nullptr);
    ASSERT_TRUE(bar()->Shown());
    TTask *shown = form->RecentlyShownTask();
    ASSERT_NE(shown, nullptr);
    // The task belongs to the child's record although the father is the one in the editor.
    EXPECT_EQ(shown->autocheckrec, f.bad);
    EXPECT_TRUE(bar()->Caption->text().startsWith(QStringLiteral("<b>") + shown->title.toHtmlEscaped() + QStringLiteral("</b><br>")));
    // Raising the task while loading marks the tree modified (kept as it was).
    EXPECT_TRUE(tree->Touched());

    // The father's own failure is found before any child's.
    form->IndiEventEditors[0].Date->setText(QStringLiteral("1880"));
    form->IndiEventEditors[2].Date->setText(QStringLiteral("1870"));
    form->SetIndividual(f.father, nullptr);
    ASSERT_NE(form->RecentlyShownTask(), nullptr);
    EXPECT_EQ(form->RecentlyShownTask()->autocheckrec, f.father);

    // A person with nothing open: the bar goes.
    form->SetIndividual(person(QStringLiteral("Paul"), QStringLiteral("M")), nullptr);
    EXPECT_FALSE(bar()->Shown());
    EXPECT_EQ(form->RecentlyShownTask(), nullptr);
}

TEST_F(TaskBarTest, IgnoringMarksModifiedOnlyBelowFullProgress)
{
    for (const bool alreadyDone : {false, true}) {
        SCOPED_TRACE(alreadyDone);
        const Family f = family();
        form->SetIndividual(f.father, nullptr);
        TTask *task = form->RecentlyShownTask();
        ASSERT_NE(task, nullptr);
        // Progress is raised directly on the task, without the bar knowing, to get the case where
        // ignoring has nothing left to change.
        if (alreadyDone) task->progress = 100;
        // Loading has raised a task and thereby marked the tree, so the mark is cleared again;
        // what Touched() says below comes from the Ignore action alone.
        tree->ClearModified();
        bar()->IgnoreAction->trigger();
        EXPECT_EQ(task->progress, 100);
        EXPECT_EQ(tree->Touched(), !alreadyDone);
        EXPECT_FALSE(bar()->Shown());
        EXPECT_EQ(form->RecentlyShownTask(), nullptr);
        // Ignored for good: loading again finds no open task.
        form->SetIndividual(f.father, nullptr);
        EXPECT_FALSE(bar()->Shown());
        // Emptied and opened again so that the second pass starts with a fresh editor. It also
        // builds a second family in the same tree.
        form->SetIndividual(nullptr, nullptr);
        form = OpenIndiForm();
    }
}

TEST_F(TaskBarTest, HiddenTaskStaysHiddenUntilAnotherOneOrTheWindowReopens)
{
    const Family f = family();
    form->SetIndividual(f.father, nullptr);
    TTask *task = form->RecentlyShownTask();
    ASSERT_TRUE(bar()->Shown());
    bar()->CloseButton->click();
    EXPECT_FALSE(bar()->Shown());
    // Editing a field leaves the same task first: still hidden.
    form->Lastname->setText(QStringLiteral("Weber-Roth"));
    // Leaving the field is what runs the checks again; setText() by itself does not bring the bar
    // up to date.
    form->LastnameExit();
    EXPECT_FALSE(bar()->Shown());
    // Hiding affects the bar only. The editor keeps the task, and that is how it can tell the same
    // task from another one at the next check.
    EXPECT_EQ(form->RecentlyShownTask(), task);
    // Another task comes first: shown.
    form->IndiEventEditors[0].Date->setText(QStringLiteral("1880"));
    form->IndiEventEditors[2].Date->setText(QStringLiteral("1870"));
    form->LastnameExit();
    EXPECT_TRUE(bar()->Shown());
    EXPECT_NE(form->RecentlyShownTask(), task);
    // Hidden again, then the window opened anew: the bar is back.
    bar()->HideAction->trigger();
    // Closing ends the memory of the hidden task. Without it the same task, found again for the
    // father, would stay hidden as it did after the first LastnameExit().
    form->close();
    form = OpenIndiForm();
    form->show();
    form->SetIndividual(f.father, nullptr);
    EXPECT_TRUE(bar()->Shown());
}

TEST_F(TaskBarTest, SettingOffRefreshesOnLoadButNotAfterTyping)
{
    // Both settings go through the same steps. Leaving the field shows the bar just with the
    // advisor on, while loading the person shows it in either case.
    for (const bool advisor : {true, false}) {
        SCOPED_TRACE(advisor);
        TaskAdvisor = advisor;
        TIndividual *p = person(QStringLiteral("Max"), QStringLiteral("M"));
        form->SetIndividual(p, nullptr);
        EXPECT_FALSE(bar()->Shown());
        // Birth after death, typed into the quick rows.
        form->IndiEventEditors[0].Date->setText(QStringLiteral("1900"));
        form->IndiEventEditors[2].Date->setText(QStringLiteral("1850"));
        form->LastnameExit();
        EXPECT_EQ(bar()->Shown(), advisor);
        form->SetIndividual(p, nullptr);
        EXPECT_TRUE(bar()->Shown());
        form->SetIndividual(nullptr, nullptr);
    }
}

TEST_F(TaskBarTest, AddTaskFromTheLastNameIsAGeneralTask)
{
    TIndividual *p = person(QStringLiteral("Lene"), QStringLiteral("F"));
    form->SetIndividual(p, nullptr);
    const TTask *general = form->AddTaskClick(form->Lastname);
    const TTask *birth = form->AddTaskClick(form->IndiEventEditors[0].Date);
    ASSERT_NE(general, nullptr);
    ASSERT_NE(birth, nullptr);
    // Creating the reference puts a third task into the tree, which is why the count at the end is
    // 3 and not 2.
    const TTask *reference = CreateIndiTask(p, evNONE);
    EXPECT_EQ(general->title, reference->title);
    EXPECT_EQ(general->Description, reference->Description);
    EXPECT_NE(birth->title, general->title);
    EXPECT_FALSE(general->automatic);
    EXPECT_EQ(tree->TASKs.Count(), 3);
}

TEST_F(TaskBarTest, CaptionIsEscapedAndOnlyUidLinksAct)
{
    TIndividual *p = person(QStringLiteral("Rosa"), QStringLiteral("F"));
    // The task lives on the stack and is given the tree explicitly. CaptionHtml() is static, so no
    // editor or bar has to show it.
    TTask task(tree);
    task.title = QStringLiteral("<img src=\"/dev/zero\"> & more");
    task.Description = {QStringLiteral("see <A HREF=\"UID0123\">Rosa</A> <script>x</script>")};
    const QString html = TTaskAdvisorBar::CaptionHtml(task);
    // The title is plain text, so its markup is escaped as a whole. The description is HTML, where
    // UID links have to survive while other tags do not.
    EXPECT_TRUE(html.startsWith(QStringLiteral("<b>&lt;img src=&quot;/dev/zero&quot;&gt; &amp; more</b><br>")));
    EXPECT_TRUE(html.contains(QStringLiteral("HREF=\"UID0123\""), Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));

    form->SetIndividual(p, nullptr);
    bar()->InfoBarAnchorClick(QStringLiteral("http://example.org"));
    // The prefix is compared with regard to case: uid0123 is turned down like the web address, and
    // only UID0123 reaches the main window.
    bar()->InfoBarAnchorClick(QStringLiteral("uid0123"));
    EXPECT_FALSE(main.Calls.contains(QStringLiteral("ShowObjectByUID")));
    bar()->InfoBarAnchorClick(QStringLiteral("UID0123"));
    EXPECT_EQ(main.Calls.count(QStringLiteral("ShowObjectByUID")), 1);
    bar()->RulesAction->trigger();
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ShowTaskCheckSettings")));
}

TEST_F(TaskBarTest, TaskFreedWhileShownHidesTheBar)
{
    const Family f = family();
    form->SetIndividual(f.father, nullptr);
    TTask *task = form->RecentlyShownTask();
    ASSERT_NE(task, nullptr);
    // Deleted directly, as could happen outside the bar. The bar has to hide and drop its pointer
    // at once.
    delete task;
    EXPECT_FALSE(bar()->Shown());
    EXPECT_EQ(form->RecentlyShownTask(), nullptr);
    // With no task left both actions must do nothing; a pointer kept from before would be used
    // after its deletion here.
    bar()->EditTaskAction->trigger();
    bar()->IgnoreAction->trigger();
    // The child's data repaired: passing the check again completes and drops the task.
    form->SetIndividual(f.father, nullptr);
    // Emil's dates are still wrong, so loading makes a new task in place of the deleted one.
    ASSERT_TRUE(bar()->Shown());
    // A death in 1950 lies after the birth in 1905, so the check passes and leaving the field
    // removes the bar.
    f.bad->SetPrimaryDateStr(evDEAT, QStringLiteral("1950"));
    form->LastnameExit();
    EXPECT_FALSE(bar()->Shown());
}

} // namespace
