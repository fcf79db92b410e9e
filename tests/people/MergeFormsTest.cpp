/*
 * Drives the two merge windows through their click handlers and checks both the widgets and the
 * tree behind them. The finder searches for duplicate couples and can hand one to the merge
 * window, which turns two persons into a list of tasks that can be unticked before merging. The
 * fixture answers the confirmation questions itself and records their ids. MergeForm and
 * MergeAutoForm refer to the open windows and outlive a single test, so the fixture has to close
 * whatever a test leaves open.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "model/ShellServices.h"
#include "people/Merge.h"
#include "people/MergeAuto.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using zolt::test::TreeTest;

namespace
{

class MergeFormsTest : public TreeTest
{
protected:
    // As a member it exists before SetUp runs and until after TearDown, so the windows find the
    // English texts that the tests compare with.
    zolt::test::EnglishTexts english;
    QList<int> questions;
    // Read anew at each question, so a test can refuse first and agree on the next click.
    bool answer = true;

    void SetUp() override
    {
        TreeTest::SetUp();
        SetConfirmYesNoHandler([this](int id) {
            questions.append(id);
            return answer;
        });
    }
    void TearDown() override
    {
        // The windows go first, while the tree and its persons still exist. A test may have opened
        // only one of them, or the finder may have closed itself.
        if (MergeForm) delete MergeForm;
        if (MergeAutoForm) delete MergeAutoForm;
        // Objects released with deleteLater are otherwise freed only by a running event loop; this
        // frees them before the tree is taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The handler captures this and must not outlive the fixture object.
        SetConfirmYesNoHandler({});
        TreeTest::TearDown();
    }
    static TIndividual *person(const QString &last, const QString &first, const QString &sex = QStringLiteral("M"),
                               const char *birth = nullptr)
    {
        auto *p = new TIndividual;
        p->SetLastName(last);
        p->SetFirstName(first);
        p->SetSex(sex);
        if (birth) p->SetPrimaryDateStr(evBIRT, QString::fromLatin1(birth));
        return p;
    }
};

TEST_F(MergeFormsTest, MergeWindowPlansChecksAndMerges)
{
    TIndividual *K = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *M = person(QStringLiteral("Meier"), QStringLiteral("Johann"));
    TIndividual *Q = person(QStringLiteral("Schulz"), QStringLiteral("Eva"), QStringLiteral("F"));
    TFamily *mq = addFamily(M, Q);
    addEvent(mq, evMARR, 1880);
    TMergeForm *form = OpenMergeForm();
    EXPECT_FALSE(form->MergeButton->isEnabled());

    // Each click takes one entry from the front, so K lands on both sides. The lambda holds the
    // list by reference, which lets the later assignment feed the next click; every click needs an
    // entry, as takeFirst requires a non-empty list.
    QList<TIndividual *> choices{K, K};
    form->ChoosePerson = [&](TIndividual *) { return choices.takeFirst(); };
    form->ChooseKeepClick();
    form->ChooseMergeClick();
    EXPECT_FALSE(form->MergeButton->isEnabled()) << "the same person twice";
    choices = {M};
    form->ChooseMergeClick();
    ASSERT_TRUE(form->MergeButton->isEnabled());
    EXPECT_TRUE(form->KeepLabel->text().contains(QStringLiteral("Hans")));
    // Name, partner, its marriage event.
    ASSERT_EQ(form->TaskList->count(), 3);
    EXPECT_EQ(form->TaskList->item(1)->text(), QStringLiteral("add partner: Schulz, Eva"));
    // The marriage event depends on the partner, so unticking the partner must untick it too,
    // while the independent name task stays ticked.
    form->TaskList->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(form->TaskList->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->TaskList->item(0)->checkState(), Qt::Checked);

    answer = false;
    form->MergeButtonClick();
    // The question is asked once, and refusing it leaves M in the tree.
    EXPECT_EQ(questions, QList<int>{8508});
    EXPECT_TRUE(tree->INDIviduals.contains(M));

    answer = true;
    form->MergeButtonClick();
    EXPECT_FALSE(tree->INDIviduals.contains(M));
    // K's own name plus the one taken over from M. The partner task was unticked, so K gains no
    // marriage, and Q loses hers together with M.
    EXPECT_EQ(K->NameCount(), 2);
    EXPECT_EQ(K->MarriageCount(), 0);
    EXPECT_EQ(Q->MarriageCount(), 0);
    // Only the merge side is cleared, ready for choosing another person.
    EXPECT_EQ(form->mergeindi, nullptr);
    EXPECT_EQ(form->TaskList->count(), 0);
    EXPECT_EQ(form->MergeLabel->text(), QStringLiteral("-"));
}

// No plan for a person and his father: the window says why, and says nothing once
// two persons that can be merged are chosen.
TEST_F(MergeFormsTest, MergeWindowSaysWhyNoPlanIsOffered)
{
    TIndividual *dad = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *son = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *other = person(QStringLiteral("Meier"), QStringLiteral("Johann"));
    addChild(addFamily(dad, nullptr), son);
    TMergeForm *form = OpenMergeForm();
    // A child widget counts as visible only when its window is shown; without this the visibility
    // checks below would prove nothing or fail.
    form->show();
    EXPECT_FALSE(form->ReasonLabel->isVisible()) << "nobody chosen yet";
    // An empty reason stands for a pair that can be merged, so one field decides all four checks
    // in the loop. The first case spells the sentence out and the second builds it from text 5086,
    // which ties the id to its wording. The mergeable pair comes last, after three refusals, so it
    // also shows that an old reason is cleared.
    const struct {
        const char *name;
        TIndividual *keep, *merge;
        QString reason;
    } cases[] = {
        {"a son with his father", son, dad, QStringLiteral("Hans Meier descends from Hans Meier: merged, one person would be his own ancestor. No plan is offered.")},
        {"a father with his son", dad, son, GetText(5086).arg(son->namefirstlast(), dad->namefirstlast())},
        {"the same person", dad, dad, GetText(5083)},
        {"two that can be one", son, other, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets both sides in one call, without going through ChoosePerson.
        form->ShowRecord(c.keep, c.merge);
        EXPECT_EQ(form->ReasonLabel->text(), c.reason);
        EXPECT_EQ(form->ReasonLabel->isVisible(), !c.reason.isEmpty());
        EXPECT_EQ(form->MergeButton->isEnabled(), c.reason.isEmpty());
        EXPECT_EQ(form->TaskList->count() > 0, c.reason.isEmpty());
    }
}

TEST_F(MergeFormsTest, FinderHidesAPairAsDistinct)
{
    TIndividual *a = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1850");
    TIndividual *b = person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1852");
    // Matches nobody, so the search has to pick one couple out of three persons.
    person(QStringLiteral("Weber"), QStringLiteral("Otto"), QStringLiteral("M"), "1850");
    TMergeAutoForm *form = OpenMergeAutoForm();
    form->StartSearch();
    // Nobody has a UID here, so the couple can only come from the similarity search, which also
    // decides the window title.
    EXPECT_FALSE(form->foundUIDs);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Possible Duplicates"));
    ASSERT_EQ(form->mergelist.size(), 1);
    ASSERT_EQ(form->List->count(), 1);
    EXPECT_TRUE(form->HideButton->isEnabled());
    EXPECT_EQ(MergeCoupleImageIndex(form->mergelist[0]), 82);

    // Edit Merge hands the couple to the merge window.
    form->EditMergeClick();
    ASSERT_NE(MergeForm, nullptr);
    EXPECT_EQ(MergeForm->keepindi, a);
    EXPECT_EQ(MergeForm->mergeindi, b);

    // Resets the changed state so that Touched below can only be due to HideClick.
    ClearTreeModified();
    form->HideClick();
    EXPECT_TRUE(form->mergelist.isEmpty());
    EXPECT_FALSE(form->HideButton->isEnabled());
    // DistinctFrom can return null, as the next test shows, so this must stop the test before the
    // pointer is used. The mark has to be present on both persons.
    ASSERT_NE(a->DistinctFrom(), nullptr);
    EXPECT_TRUE(a->DistinctFrom()->contains(b));
    EXPECT_TRUE(b->DistinctFrom()->contains(a));
    EXPECT_TRUE(tree->Touched());
}

// A person freed without a word to the merge windows (no caller told them): the
// finder's couple and the merge window's side go at once, and nothing merges.
TEST_F(MergeFormsTest, MergeWindowsLetGoOfAFreedPerson)
{
    TIndividual *a =
        person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1850");
    TIndividual *b =
        person(QStringLiteral("Meier"), QStringLiteral("Hans"), QStringLiteral("M"), "1852");
    TMergeAutoForm *finder = OpenMergeAutoForm();
    finder->StartSearch();
    ASSERT_EQ(finder->mergelist.size(), 1);
    // Makes the couple current, so that CurrentCouple turning null below is due to the deletion.
    finder->List->setCurrentRow(0);
    finder->EditMergeClick();
    ASSERT_NE(MergeForm, nullptr);
    ASSERT_FALSE(MergeForm->tasks.isEmpty());

    // Frees the person directly. The checks up to processEvents run before any event is handled,
    // so neither window may still hold the pointer when delete returns.
    delete b;
    EXPECT_EQ(finder->CurrentCouple(), nullptr);
    EXPECT_EQ(MergeForm->mergeindi, nullptr);
    EXPECT_TRUE(MergeForm->tasks.isEmpty());
    EXPECT_FALSE(MergeForm->MergeButton->isEnabled());
    // With the person gone, all three clicks must do nothing: HideClick, for instance, must not
    // mark a as distinct from anybody.
    finder->EditMergeClick();
    finder->HideClick();
    MergeForm->MergeButtonClick();
    EXPECT_EQ(a->DistinctFrom(), nullptr);
    (void)finder->grab();
    (void)MergeForm->grab();

    // The rows and the label are checked only after events have run, because the windows may
    // refresh these later than their pointers. The surviving person stays on the keep side.
    QCoreApplication::processEvents();
    EXPECT_TRUE(finder->mergelist.isEmpty());
    EXPECT_EQ(finder->List->count(), 0);
    EXPECT_EQ(MergeForm->MergeLabel->text(), QStringLiteral("-"));
    EXPECT_EQ(MergeForm->keepindi, a);
}

TEST_F(MergeFormsTest, FinderMergesAllUIDCouplesAndCloses)
{
    TIndividual *a = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *b = person(QStringLiteral("Meier"), QStringLiteral("Hans"));
    TIndividual *c = person(QStringLiteral("Roth"), QStringLiteral("Max"));
    TIndividual *d = person(QStringLiteral("Roth"), QStringLiteral("Max"));
    a->CreateUID();
    b->AddUID(a->GetUID(0));
    c->CreateUID();
    d->AddUID(c->GetUID(0));
    TMergeAutoForm *form = OpenMergeAutoForm();
    int done = 0;
    form->ShowDone = [&] { ++done; };
    form->show();
    // Showing the window starts the search without a StartSearch call, but not necessarily at
    // once, so the test waits up to 2 seconds for both couples.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->List->count() == 2; }, 2000));
    EXPECT_TRUE(form->foundUIDs);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Found Duplicates"));
    EXPECT_TRUE(form->MergeAllButton->isVisible());
    EXPECT_FALSE(form->HideButton->isVisible());

    // A person gone meanwhile takes its couple along.
    form->PersonDeleted(c);
    EXPECT_EQ(form->mergelist.size(), 1);
    EXPECT_EQ(form->List->count(), 1);

    form->MergeAllClick();
    EXPECT_EQ(questions, QList<int>{8509});
    EXPECT_EQ(done, 1);
    // Four persons minus a, who was merged into b. c and d remain because their couple had left
    // the list.
    EXPECT_EQ(tree->INDIviduals.size(), 3);
    EXPECT_TRUE(tree->INDIviduals.contains(b));
    EXPECT_FALSE(tree->INDIviduals.contains(a));
    // The finder closes itself after merging everything, so form is no longer used from here on.
    EXPECT_EQ(MergeAutoForm, nullptr);
}

} // namespace
