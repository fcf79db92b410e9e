/*
 * Runs the main window on a family of three and drives its edit commands through their actions,
 * checking the windows they open and the tree behind them. SetUp passes the family file to the
 * form as a command line argument and waits until start-up is over; TearDown clears the state that
 * outlives the form. Open windows are found through NamesForms, indexed by edit mode, and
 * IndiForm, while hooks answer the dialogs. Closed windows are deleted later, so the tests deliver
 * the deferred deletes before they expect a window to be gone.
 */
#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "controls/IndiNewOrSelect.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "controls/QuorListBox.h"
#include "people/NamesForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTest>

namespace
{

// The program as a user starts it on a small family, with the real windows.
class ValueListsShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        const QString path = m_dir.filePath(QStringLiteral("family.ged"));
        writeFile(path, zolt::test::kSmallFamily);
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
        form->show();
        // Waiting runs the event loop for up to 5 seconds until firstrun drops. If it does not,
        // the fatal failure makes GoogleTest skip the test body, so no test starts too early.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    }
    void TearDown() override
    {
        for (TNamesForm *f : NamesForms)
            if (f) f->close();
        if (IndiForm) IndiForm->close();
        // No event loop runs here to carry out the deferred deletes, so they are delivered by hand
        // while the form and the tree still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form.reset();
        // The hook may hold persons of the tree deleted below; left set, it would answer a chooser
        // in the next test with dangling pointers.
        IndiSelectRunHook = nullptr;
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }
    // Gives the first match in tree order, or null when nobody has the name, so callers assert
    // before use.
    TIndividual *personNamed(const QString &first) const
    {
        for (TIndividual *p : CurrentTree()->INDIviduals)
            if (p->GetFirstName() == first) return p;
        return nullptr;
    }
    // Answers the person chooser with these persons. The list is captured by value because the
    // hook runs after this call has returned.
    void choose(QList<TIndividual *> persons)
    {
        IndiSelectRunHook = [persons](TIndiNewOrSelectForm *f) {
            f->selected = persons;
            return int(QDialog::Accepted);
        };
    }
    std::unique_ptr<TMainForm> form;
};

TEST_F(ValueListsShellTest, EachValueListCommandKeepsOneWindowThatClosingFrees)
{
    const struct {
        const char *action;
        TEditMode mode;
        const char *title;
    } cases[] = {
        {"EditLastNames", emLastnames, "Surnames"},
        {"EditFirstNames", emFirstnames, "First Names"},
        {"EditIslands", emIslands, "unconnected Subtrees"},
        {"EditDeathCauses", emDeathCauses, "Causes of Death"},
        {"EditEventTypes", emEventTypes, "Events"},
        {"EditWitnessRoles", emWitnessRoles, "Attendants"},
        {"EditMarriageTypes", emMarriageTypes, "Wedding"},
    };
    for (const auto &c : cases) {
        QAction *a = form->Action(QLatin1String(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(c.action))) << c.action;
        a->trigger();
        // A QPointer turns null when its window is destroyed, which tells a freed window from one
        // that is only hidden.
        QPointer<TNamesForm> first = NamesForms[c.mode];
        ASSERT_FALSE(first.isNull()) << c.action;
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->windowTitle(), QLatin1String(c.title));
        EXPECT_EQ(form->Window(ValueListKind(c.mode)), first.data());
        a->trigger();
        EXPECT_EQ(NamesForms[c.mode], first.data()) << c.action;
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull()) << c.action;
        EXPECT_EQ(form->Window(ValueListKind(c.mode)), nullptr) << c.action;
        // Opened again and left open: after the loop all seven windows exist for the checks below
        // and for the new tree to close.
        a->trigger();
        ASSERT_NE(NamesForms[c.mode], nullptr) << c.action;
        EXPECT_NE(NamesForms[c.mode], first.data());
    }
    // The surnames of the family, all one value.
    EXPECT_EQ(NamesForms[emLastnames]->ValueList->count(), 1);
    // All three persons share the one surname, so row 2 below is the last of them.
    EXPECT_EQ(NamesForms[emLastnames]->ListedPersons().size(), 3);
    // Looking changes nothing.
    EXPECT_FALSE(CurrentTree()->Touched());
    // Go to opens the person editor on the selected person.
    TNamesForm *surnames = NamesForms[emLastnames];
    surnames->PersonList->setCurrentRow(2);
    surnames->GotoClick();
    ASSERT_NE(IndiForm, nullptr);
    EXPECT_EQ(IndiForm->currentindi, surnames->SelectedPerson());

    // A new tree closes them all (and the chooser for its first person is cancelled).
    IndiSelectRunHook = [](TIndiNewOrSelectForm *) { return int(QDialog::Rejected); };
    form->FileNewExecute();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TNamesForm *f : NamesForms) EXPECT_EQ(f, nullptr);
}

TEST_F(ValueListsShellTest, DeletingAPersonAsksRemovesItsLinksAndTellsTheOpenWindows)
{
    TIndividual *lena = personNamed(QStringLiteral("Lena"));
    ASSERT_NE(lena, nullptr);
    TFamily *family = CurrentTree()->FAMilies.first();
    form->Action(QStringLiteral("EditFirstNames"))->trigger();
    TNamesForm *names = NamesForms[emFirstnames];
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->ValueList->count(), 3);
    form->ShowObject(lena);
    ASSERT_NE(IndiForm, nullptr);

    QAction *del = form->Action(QStringLiteral("EditDeleteIndi"));
    ASSERT_TRUE(del->isEnabled());
    QStringList asked;
    bool yes = false;
    // Records each question as name/count and answers with yes, which is captured by reference so
    // that the test can switch the answer without a new hook.
    form->AskDeleteIndividuals = [&](const QString &name, int count) {
        asked.append(QStringLiteral("%1/%2").arg(name).arg(count));
        return yes;
    };
    // The editor's person is offered; No keeps everyone.
    QList<TIndividual *> offered;
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        offered = f->selected;
        f->selected = {lena};
        return int(QDialog::Accepted);
    };
    del->trigger();
    EXPECT_EQ(offered, (QList<TIndividual *>{lena}));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Lena Kessler/1")});
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 3);
    EXPECT_FALSE(CurrentTree()->Touched());

    yes = true;
    del->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 2);
    // Only the address is compared; lena must not be dereferenced after the deletion.
    EXPECT_FALSE(CurrentTree()->INDIviduals.contains(lena));
    EXPECT_EQ(family->Children->count(), 0);
    EXPECT_TRUE(CurrentTree()->Touched());
    // The editor showed her and closed; the first names no longer list her.
    EXPECT_EQ(IndiForm, nullptr);
    EXPECT_EQ(names->ValueList->count(), 2);

    // Several persons: one question with their count.
    asked.clear();
    // The selection is a list of its own, since the tree's list is emptied by the command. The
    // answer is still yes, and for two persons the question has an empty name, hence "/2".
    choose(QList<TIndividual *>(CurrentTree()->INDIviduals.begin(), CurrentTree()->INDIviduals.end()));
    del->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("/2")});
    EXPECT_TRUE(CurrentTree()->INDIviduals.isEmpty());
    EXPECT_EQ(names->ValueList->count(), 0);
    EXPECT_FALSE(names->ValueList->NoItemsText().isEmpty());
}

} // namespace
