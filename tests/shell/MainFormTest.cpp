/*
 * Drives the main window as a user would: a test writes small trees to the fixture's folder,
 * starts the window and then reads back the tree, the messages, the ribbon and the settings file.
 * The fixture swaps the window's prompts for lambdas, so nothing waits for a dialog. The open
 * tree, the file lock, the language and the settings are program-wide and outlive a window. They
 * have to be cleared after it, and the window goes before the tree it shows. Output windows are
 * played by a stub whose state the test sets directly.
 */
#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "controls/LanguageForms.h"
#include "controls/QuorSmartEdit.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "records/EditEvent.h"
#include "records/EditLocation.h"
#include "records/Map.h"
#include "platform/ZoltEvents.h"
#include "shell/CommandLine.h"
#include "shell/MainSettings.h"
#include "shell/RibbonResize.h"
#include "shell/ZoltApplication.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using zolt::test::SettingsFixture;

using zolt::test::FailingDevice;

namespace
{
// Default content of writeTree. The launch test counts three persons in it, so a change there
// breaks that count.
const QByteArray &kFamily = zolt::test::kSmallFamily;


// An output window that needs a few idle steps.
class FakeOutput : public TOutputWindowView
{
public:
    // Hands out the state as it is at the time of the call. A test that changes state afterwards
    // calls EnableMenus so that the ribbon follows.
    TOutputMenuState MenuState() const override { return state; }
    // True means done. The count goes up before it is compared: with stepsNeeded 3 the first two
    // calls return false and the third true, and with 0 the very first call is done.
    bool IdleStep() override { return ++steps >= stepsNeeded; }
    // Only counts. The object lives on the test's stack, so the window must be made to let go of
    // it, by closing or by FreeForms, before the test's scope ends.
    void CloseWindow() override { ++closed; }
    TOutputMenuState state;
    int steps = 0;
    int stepsNeeded = 3;
    int closed = 0;
};
} // namespace

// Holds one window and the scripted user behind it. A test sets answer before an action that may
// ask to save, then checks how often it was asked and which messages came.
class MainFormTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
    }
    void TearDown() override
    {
        // The window goes first, while the tree it shows still exists. CurrentTree() may already
        // be null here, since a completed close drops the tree, and deleting null does nothing.
        // The pointer is cleared after the delete so that the next test does not start on a dead
        // tree.
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        // The opener of the failing-read test refers to local variables of that test, so it must
        // not outlive it.
        SetGEDCOMReadOpener({});
        ResetShellSettings();
        // Both are program-wide and would otherwise carry over from one test's command line to the
        // next test.
        HandsOff = false;
        StartFile.clear();
        SettingsFixture::TearDown();
    }

    // Returns the full path, the same form in which the tests compare the tree's file name and the
    // recent files.
    QString writeTree(const QString &name, const QByteArray &bytes = kFamily)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // Starts the window as main() does and lets the launch work run.
    TMainForm *start(QStringList args = {})
    {
        // The first argument is the program name, as in argv, so the real arguments begin at index
        // 1.
        args.prepend(QStringLiteral("zolt"));
        form = std::make_unique<TMainForm>(args);
        // The prompts are replaced before show(), because the launch work that follows can already
        // raise a message, for example when the last file is gone.
        form->Prompts.askSave = [this] {
            ++questions;
            return answer;
        };
        form->Prompts.saveFileName = [this] { return saveAs; };
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->show();
        // firstrun turning false marks the end of the launch work. This is an EXPECT because the
        // fatal ASSERT macros can only be used in functions that return void.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        return form.get();
    }

    // Returns false when the window refused to close. The window object stays alive either way, so
    // a test can still look at its members until it resets form.
    bool closeForm()
    {
        const bool closed = form->close();
        QApplication::processEvents();
        return closed;
    }

    std::unique_ptr<TMainForm> form;
    // Given to each save question until a test changes it. The default Yes means that a modified
    // tree is written on close.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString saveAs;
    QStringList messages;
    int questions = 0;
};

TEST_F(MainFormTest, FirstStartShowsTheWelcomePanelAndAnEmptyProgram)
{
    start();
    // With no last file there is no tree object at all, unlike after a failed open, which leaves
    // an empty one.
    EXPECT_EQ(CurrentTree(), nullptr);
    EXPECT_TRUE(form->AnimationPanel->isVisible());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zolt!"));
    EXPECT_EQ(form->Ribbon1->ActivePage(), form->PageStart);
    // Only Start has a tab: the contextual pages are hidden.
    EXPECT_EQ(form->Ribbon1->TabPages(), QList<TQuorRibbonPage *>{form->PageStart});
    EXPECT_TRUE(form->MdiArea->isVisible());
}

TEST_F(MainFormTest, CommandsNotBuiltAreDisabledWithATooltip)
{
    start();
    // Only the web map can be missing from a build (without Qt WebEngine).
    QAction *osm = form->Action(QStringLiteral("MapOSM"));
    ASSERT_NE(osm, nullptr);
    const QString notYet = QStringLiteral("not available in this version yet");
    // Compares two truth values, so the test holds in builds with and without the web map: the
    // tooltip carries the notice exactly when the map is missing.
    EXPECT_EQ(osm->toolTip().contains(notYet), !TMapForm::WebMapAvailable());
    EXPECT_TRUE(form->Action(QStringLiteral("FileExit"))->isEnabled());
    // Every action has a caption of its own, none an unknown text id.
    for (QAction *a : form->Actions()) {
        EXPECT_FALSE(a->text().startsWith(u'<')) << a->objectName().toStdString();
        if (a != osm) EXPECT_FALSE(a->toolTip().contains(notYet)) << a->objectName().toStdString();
    }
}

TEST_F(MainFormTest, AfterLaunchOpensTheCommandLineFileBeforeTheLastFileAndOnlyOnce)
{
    // The last file holds one person and the given file three, so the count below tells which of
    // them was opened.
    SaveLastGedcomFile(writeTree(QStringLiteral("last.ged"), "0 HEAD\n0 @I1@ INDI\n0 TRLR\n"));
    const QString given = writeTree(QStringLiteral("given.ged"));
    start({given});
    ASSERT_NE(CurrentTree(), nullptr);
    EXPECT_EQ(CurrentTree()->GEDfilename, given);
    EXPECT_EQ(CurrentTree()->INDIviduals.Count(), 3);
    EXPECT_FALSE(form->AnimationPanel->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("given - Zolt!"));
    EXPECT_EQ(MRUfiles.value(0), given);

    TFamTree *tree = CurrentTree();
    // Sends the launch event a second time. The trees are compared by address, because loading the
    // same file again would give equal content.
    form->firstrun = false;
    zolt::sendMessage(form.get(), zolt::ZoltEvent::AfterLaunch);
    EXPECT_EQ(CurrentTree(), tree);
}

TEST_F(MainFormTest, TheNextStartReopensTheLastFile)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    start({path});
    ASSERT_TRUE(closeForm());
    // The settings file holds it where run.sh looks for it.
    EXPECT_TRUE(readFile(userFile()).contains("\nLastGedcomFile=" + path.toUtf8() + "\n")) << readFile(userFile()).constData();
    // Imitates a new process: the window, the tree and the settings in memory are dropped, and the
    // next start gets no argument. Only the settings file can then name the tree.
    form.reset();
    delete CurrentTree();
    SetCurrentTree(nullptr);
    ResetShellSettings();

    start();
    ASSERT_NE(CurrentTree(), nullptr);
    EXPECT_EQ(CurrentTree()->GEDfilename, path);
}

TEST_F(MainFormTest, AGoneLastFileGivesAMessageAndAnEmptyProgram)
{
    SaveLastGedcomFile(m_dir.filePath(QStringLiteral("gone.ged")));
    start();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Could not open "))) << messages[0].toStdString();
    // The failed open leaves a tree object without a file name. Code that runs afterwards finds a
    // tree but no file to save to, hence the disabled Save.
    ASSERT_NE(CurrentTree(), nullptr);
    EXPECT_TRUE(CurrentTree()->GEDfilename.isEmpty()) << CurrentTree()->GEDfilename.toStdString();
    EXPECT_FALSE(form->Action(QStringLiteral("FileSave"))->isEnabled());
}

TEST_F(MainFormTest, AReadFailingMidwayLeavesAnEmptyTreeAndTheReason)
{
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n";
    // One person takes 24 bytes plus twice the digits of i, which makes about 125,800 bytes in
    // all. The failure set at 70000 therefore comes after many persons have been read.
    for (int i = 0; i < 4000; ++i) bytes += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME A /B" + QByteArray::number(i) + "/\n";
    bytes += "0 TRLR\n";
    const QString path = writeTree(QStringLiteral("broken.ged"), bytes);
    // Takes the place of opening the file and ignores the path. bytes is captured by reference and
    // has to live as long as the opener is used.
    SetGEDCOMReadOpener([&](const QString &) -> std::unique_ptr<QIODevice> {
        return std::make_unique<FailingDevice>(bytes, 70000);
    });
    start();
    EXPECT_FALSE(form->LoadFile(path, 0, true));
    ASSERT_NE(CurrentTree(), nullptr);
    // The persons read before the error are thrown away too; no half-read tree stays open that
    // could be saved over the file.
    EXPECT_EQ(CurrentTree()->INDIviduals.Count(), 0);
    EXPECT_TRUE(CurrentTree()->GEDfilename.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Input/output error"))) << messages[0].toStdString();
    // A file that failed to load must not enter the recent files.
    EXPECT_TRUE(MRUfiles.isEmpty());
}

// The task checks after opening run in parts on a timer with the progress bar; the
// window is usable meanwhile, and closing the tree mid-run ends the run.
TEST_F(MainFormTest, TaskChecksAfterOpeningRunInParts)
{
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n";
    // Each person dies in 1890, before the birth in 1900. The checks make one task of each, which
    // gives the six counted at the end.
    for (int i = 0; i < 6; ++i)
        bytes += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME Ann /Doe" + QByteArray::number(i) +
                 "/\n1 SEX F\n1 BIRT\n2 DATE 1900\n1 DEAT\n2 DATE 1890\n";
    bytes += "0 TRLR\n";
    const QString path = writeTree(QStringLiteral("checks.ged"), bytes);
    TasksCheckOnOpen = true;
    start();
    // Zero keeps the parts as short as possible, so that six persons are enough to leave checks
    // pending after LoadFile and values in between to paint.
    form->TaskCheckPartMs = 0;
    // The values the progress bar shows when it is painted, between the parts.
    struct Painted : QObject {
        QList<int> values;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            // Records the value at paint time, because a value that is set but never painted is
            // not seen by the user. The cast holds since the filter is installed on the progress
            // bar alone. Returning false lets the bar handle the event as usual.
            if (e->type() == QEvent::Paint) values.append(static_cast<QProgressBar *>(o)->value());
            return false;
        }
    } painted;
    // painted can be a local although the bar outlives it: Qt drops an event filter when the
    // filter object is destroyed.
    form->ProgressBar->installEventFilter(&painted);
    // The full run comes first, because the second round closes the window and leaves no tree to
    // go on with.
    for (const bool closeMidway : {false, true}) {
        SCOPED_TRACE(closeMidway ? "closed midway" : "to the end");
        painted.values.clear();
        ASSERT_TRUE(form->LoadFile(path, 0, true));
        ASSERT_TRUE(form->TaskChecksRunning());
        EXPECT_TRUE(form->ProgressBar->isVisible());
        EXPECT_EQ(form->LabelCurrentFile->text(), GetText(36603));
        // Fewer than six tasks right after loading shows that LoadFile returned before the checks
        // were through.
        EXPECT_LT(CurrentTree()->TASKs.size(), 6);
        if (closeMidway) {
            QApplication::processEvents();
            answer = QMessageBox::No;
            EXPECT_TRUE(closeForm());
            EXPECT_FALSE(form->TaskChecksRunning());
            EXPECT_EQ(CurrentTree(), nullptr);
            // Gives a timer left over from the run time to fire. A part that still ran now would
            // work on a tree that is gone.
            QTest::qWait(50);
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->TaskChecksRunning(); }, 5000));
        // The bar advanced where the user sees it: painted with values on the way.
        EXPECT_TRUE(std::any_of(painted.values.begin(), painted.values.end(),
                                [](int v) { return v > 0 && v < 100; }))
            << painted.values.size() << " paints";
        // Equal neighbours are allowed, since the bar may be painted twice at one value; it must
        // just never go back. The list is cleared for each round because the bar starts again from
        // the beginning.
        EXPECT_TRUE(std::is_sorted(painted.values.begin(), painted.values.end()));
        EXPECT_FALSE(form->ProgressBar->isVisible());
        EXPECT_NE(form->LabelCurrentFile->text(), GetText(36603));
        EXPECT_EQ(CurrentTree()->TASKs.size(), 6);
        EXPECT_TRUE(CurrentTree()->hasnewtasks);
    }
}

TEST_F(MainFormTest, ClosingAModifiedTree)
{
    // One row for each way the save question can end. closes is the result of close(), and written
    // is whether a backup file appeared. stillModified is compared only when the close was
    // refused, because otherwise there is no tree left to ask.
    struct Case {
        const char *name;
        QMessageBox::StandardButton answer;
        bool unwritableFolder;
        bool closes;
        bool written;
        bool stillModified;
    } cases[] = {
        {"Yes", QMessageBox::Yes, false, true, true, false},
        {"No", QMessageBox::No, false, true, false, true},
        {"Cancel", QMessageBox::Cancel, false, false, false, true},
        {"failing write", QMessageBox::Yes, true, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each row, so that a backup made by one row is not taken for the work of
        // another.
        const QString folder = m_dir.filePath(QLatin1String(c.name));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/tree.ged");
        writeFile(path, kFamily);
        messages.clear();
        questions = 0;
        answer = c.answer;
        start({path});
        // An open output window stays open and listed until the user did not cancel.
        FakeOutput chart;
        // Done at its first idle step, so the stub adds no further idle work while the close is
        // tested.
        chart.stepsNeeded = 0;
        form->AddGraphForm(&chart);
        MarkTreeModified();
        QApplication::processEvents();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("tree* - Zolt!"));
        if (c.unwritableFolder) {
            // The writer cannot make its new file: the folder is not there.
            CurrentTree()->GEDfilename = folder + QStringLiteral("/missing/tree.ged");
        }
        EXPECT_EQ(closeForm(), c.closes);
        EXPECT_EQ(questions, 1);
        // A refused close must not have closed the chart, and a completed one closes it exactly
        // once. The list of the window has to agree with that.
        EXPECT_EQ(chart.closed, c.closes ? 1 : 0);
        EXPECT_EQ(form->GraphList.contains(&chart), !c.closes);
        // The backup is the sign of a write: saving leaves the former file under this name, so
        // without a save there is none.
        EXPECT_EQ(QFile::exists(path + QStringLiteral(".backup")), c.written);
        if (c.unwritableFolder) {
            EXPECT_EQ(messages.size(), 1);
        }
        if (!c.closes) {
            ASSERT_NE(CurrentTree(), nullptr);
            EXPECT_EQ(CurrentTree()->Touched(), c.stillModified);
            EXPECT_TRUE(form->isVisible());
            // With the old answer the next close would be refused again, by Cancel or by the
            // failing write. An unmodified tree closes without that question.
            ClearTreeModified();
            EXPECT_TRUE(closeForm());
        }
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
    }
}

// Editors, a list and a chart stay open and as they were when exit is cancelled,
// though what their fields held counted for the question; they close once answered.
TEST_F(MainFormTest, CancelAtTheExitQuestionKeepsEveryWindowAndItsEdits)
{
    const QByteArray tree = "0 HEAD\n1 CHAR UTF-8\n"
                            "0 @I1@ INDI\n1 NAME Ada /Kessler/\n1 SEX F\n1 BIRT\n2 DATE 1900\n2 PLAC Bonn\n"
                            "0 @I2@ INDI\n1 NAME Jonas /Kessler/\n1 SEX M\n1 BIRT\n2 PLAC Köln\n0 TRLR\n";
    using K = TShellWindowKind;
    // The scene is built twice: once the second question is answered with Yes and the edits must
    // reach the file, once with No and the file must stay as it was.
    for (const QMessageBox::StandardButton last : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(last == QMessageBox::Yes ? "Yes" : "No");
        // Written anew each round, because the Yes round has changed the file.
        const QString path = writeTree(QStringLiteral("exit.ged"), tree);
        questions = 0;
        start({path});
        TIndividual *ada = CurrentTree()->INDIviduals.value(0);
        ASSERT_TRUE(ada && ada->EventCount() == 1);
        // The chart command asks for a person. The lambda answers with Ada at once, where a
        // chooser dialog would wait for the user.
        form->SelectIndividual = [ada](const TChooserRequest &) { return QList<TIndividual *>{ada}; };
        form->ShowObject(ada);
        ShowEventEditor(ada->Event(0), false, QStringLiteral("event"), ada, false);
        form->ShowObject(CurrentTree()->Locations.GetItemByName(QStringLiteral("Köln"), CurrentTree()));
        form->OpenWindow(K::PlacesList)->Widget()->show();
        form->Action(QStringLiteral("ChartAncestors"))->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(IndiForm && EditEventForm && EditLocationForm);
        ASSERT_EQ(form->GraphList.size(), 1);
        // Kept to show after the cancel that it is still the same window, not one closed and
        // opened again.
        IShellWindow *places = form->Window(K::PlacesList);
        // Only the fields typed into below hold changes.
        ClearTreeModified();
        IndiForm->Lastname->setText(QStringLiteral("Neuname"));
        EditEventForm->Date->setText(QStringLiteral("1901"));
        EditLocationForm->Edit1->setText(QStringLiteral("Koeln"));
        // Typing alone does not change the tree; the fields still hold the edits. The close
        // attempt below has to collect them, or it would see an unmodified tree and ask nothing.
        ASSERT_FALSE(CurrentTree()->Touched());

        answer = QMessageBox::Cancel;
        EXPECT_FALSE(closeForm());
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(form->isVisible());
        ASSERT_TRUE(IndiForm && EditEventForm && EditLocationForm);
        EXPECT_TRUE(IndiForm->isVisible() && EditEventForm->isVisible() && EditLocationForm->isVisible());
        EXPECT_EQ(form->Window(K::PlacesList), places);
        EXPECT_TRUE(places->IsVisible());
        EXPECT_EQ(form->GraphList.size(), 1);
        EXPECT_EQ(IndiForm->Lastname->text(), QStringLiteral("Neuname"));
        EXPECT_EQ(EditEventForm->Date->text(), QStringLiteral("1901"));
        EXPECT_EQ(EditLocationForm->Edit1->text(), QStringLiteral("Koeln"));
        // Cancel keeps the windows but does not take back what was collected for the question: the
        // name and the date are now in the tree, which counts as modified.
        EXPECT_EQ(ada->GetLastName(), QStringLiteral("Neuname"));
        EXPECT_EQ(ada->GetPrimaryDateStr(evBIRT), QStringLiteral("1901"));
        EXPECT_TRUE(CurrentTree()->Touched());

        // Typed on after the cancel: the close writes that too.
        EditEventForm->Date->setText(QStringLiteral("1902"));
        EditLocationForm->Edit1->setText(QStringLiteral("Cologne"));
        answer = last;
        EXPECT_TRUE(closeForm());
        EXPECT_EQ(questions, 2);
        // These pointers are program-wide, so they must read null once their windows are closed.
        EXPECT_FALSE(IndiForm || EditEventForm || EditLocationForm);
        EXPECT_EQ(form->Window(K::PlacesList), nullptr);
        EXPECT_TRUE(form->GraphList.isEmpty());
        const QByteArray written = readFile(path);
        const bool saved = last == QMessageBox::Yes;
        for (const char *text : {"Neuname", "2 DATE 1902", "PLAC Cologne"})
            EXPECT_EQ(written.contains(text), saved) << text;
        // The old name is the counter-check: it is gone from the file exactly when the new one was
        // saved.
        EXPECT_EQ(written.contains("Ada /Kessler/"), !saved);
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
    }
}

TEST_F(MainFormTest, HandsOffWritesNoSettings)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    start({QStringLiteral("-HANDSOFF"), path});
    ASSERT_TRUE(closeForm());
    EXPECT_FALSE(QFile::exists(userFile()));

    // Starting without the switch does not turn HandsOff off again, so it is reset by hand. The
    // second run shows that the same steps do write the settings once it is off.
    HandsOff = false;
    form.reset();
    start({path});
    ASSERT_TRUE(closeForm());
    EXPECT_TRUE(readFile(userFile()).contains("family.ged"));
}

TEST_F(MainFormTest, ALanguageSwitchRecaptionsTheRibbon)
{
    start();
    EXPECT_EQ(form->Group(QStringLiteral("RibbonGroupStartPeople"))->Caption(), QStringLiteral("Persons"));
    // Loading changes the texts in memory; TranslateForm then puts them on this window. Both calls
    // are needed, in this order.
    LoadLanguageFile(lngGERMAN, QString());
    TranslateForm(form.get());
    EXPECT_EQ(form->Group(QStringLiteral("RibbonGroupStartPeople"))->Caption(), QStringLiteral("Personen"));
    EXPECT_EQ(form->Action(QStringLiteral("EditNewIndi"))->text(), QStringLiteral("Neue Person"));
    EXPECT_EQ(form->Action(QStringLiteral("MapOSM"))->toolTip().contains(QStringLiteral("noch nicht verfügbar")),
              !TMapForm::WebMapAvailable());
    // Shows that captions can be switched back and leaves the program-wide language in English.
    LoadLanguageFile(lngENGLISH, QString());
    TranslateForm(form.get());
    EXPECT_EQ(form->Action(QStringLiteral("EditNewIndi"))->text(), QStringLiteral("New Person"));
}

TEST_F(MainFormTest, KeyboardReachesTheTabsAndEscapeLeaves)
{
    start();
    // Qt gives keyboard focus only to widgets of the active window, so hasFocus() would fail
    // without this.
    QApplication::setActiveWindow(form.get());
    // Starts from outside the ribbon, so that Escape has a place to return to.
    form->MdiArea->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F10);
    EXPECT_TRUE(form->Ribbon1->TabBar()->hasFocus());
    // Tab goes on into the page's buttons; Escape goes back.
    QTest::keyClick(form->Ribbon1->TabBar(), Qt::Key_Tab);
    EXPECT_TRUE(form->Ribbon1->isAncestorOf(QApplication::focusWidget()));
    // Sent to whichever button Tab reached; the test does not depend on which one is first on the
    // page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->Ribbon1->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(MainFormTest, IdleWorkStopsWhenTheOutputWindowsAreDone)
{
    start();
    FakeOutput a, b;
    b.stepsNeeded = 5;
    form->AddGraphForm(&a);
    form->AddGraphForm(&b);
    EXPECT_TRUE(form->IdleTimer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->IdleTimer->isActive(); }, 2000));
    // The second window works only once the first is done.
    EXPECT_GE(a.steps, 3);
    // Exactly five: the timer stops as soon as the second window reports that it is done. The
    // first is checked with at least three, as it may be asked again while the second still works.
    EXPECT_EQ(b.steps, 5);
    // An output window brings the Layout page.
    EXPECT_TRUE(form->Ribbon1->HasTab(form->PageLayout));
    // Also needed for the stubs' sake: the window must not keep pointers to them after the test
    // returns.
    form->FreeForms();
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(b.closed, 1);
    EXPECT_TRUE(form->GraphList.isEmpty());
}

TEST_F(MainFormTest, AFormatSelectionCaptionsTheFormatTab)
{
    start({writeTree(QStringLiteral("family.ged"))});
    FakeOutput g;
    g.stepsNeeded = 1;
    g.state.contents = {QStringLiteral("indi"), QStringLiteral("header")};
    // Two selected kinds give the general caption; with one left, the tab takes the name of that
    // kind.
    g.state.selected = {QStringLiteral("indi"), QStringLiteral("header")};
    form->AddGraphForm(&g);
    ASSERT_TRUE(form->Ribbon1->HasTab(form->PageFormat));
    EXPECT_EQ(form->PageFormat->Caption(), QStringLiteral("Multiple Frames"));
    g.state.selected = {QStringLiteral("header")};
    form->EnableMenus(false);
    EXPECT_EQ(form->PageFormat->Caption(), QStringLiteral("Header"));
    form->FreeForms();
    // The stub is gone, but the ribbon is brought up to date by this call before the tab is
    // checked.
    form->EnableMenus(false);
    EXPECT_FALSE(form->Ribbon1->HasTab(form->PageFormat));
}

TEST_F(MainFormTest, ThePageFitsTheWindowAsItNarrows)
{
    start();
    form->setWindowState(Qt::WindowNoState);
    TQuorRibbonGroup *people = form->Group(QStringLiteral("RibbonGroupStartPeople"));
    TQuorRibbonGroup *output = form->Group(QStringLiteral("RibbonGroupStartOutput"));
    // The width is passed in, so the result does not depend on the size of the real window. 3000
    // leaves room for the large variants.
    form->AdjustAllPages(3000);
    EXPECT_EQ(people->Variant(), rgvLarge);
    EXPECT_EQ(output->Variant(), rgvLarge);
    // The later groups of a page shrink first (collapse orders count down).
    const TGroupResizeInfo *o = form->RibbonResizeInfo()->FindGroup(output);
    const TGroupResizeInfo *p = form->RibbonResizeInfo()->FindGroup(people);
    ASSERT_TRUE(o && p);
    EXPECT_LT(o->collapseorder, p->collapseorder);
    EXPECT_LT(o->mediumwidth, o->largewidth);
    // Adds up the width at which the groups of the Start page still fit in their large variant.
    // Groups of 100, 80 and 60, for example, give 16 + 102 + 82 + 62 = 262, and the call below
    // then passes 261. One pixel too few must shrink the group with the lower collapse order and
    // leave the people group large.
    int all = 16;
    for (const TGroupResizeInfo &i : form->RibbonResizeInfo()->Items)
        if (i.page == form->PageStart) all += i.largewidth + 2;
    form->AdjustAllPages(all - 1);
    EXPECT_EQ(people->Variant(), rgvLarge);
    EXPECT_NE(output->Variant(), rgvLarge);
    // A large button shows its caption under the icon; small ones none.
    QToolButton *chart = output->Buttons().value(0);
    ASSERT_NE(chart, nullptr);
    // Squeezes the page first, so that the button has to get its large style back and does not
    // merely keep it.
    form->AdjustAllPages(50);
    form->AdjustAllPages(3000);
    EXPECT_EQ(chart->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST(ZoltApplication, AThrowingHandlerIsShownAndTheLoopGoesOn)
{
    QString shown;
    // The exception must not leave RunGuarded: its text goes to the second function and the result
    // is false. The lambda names its return type because a body that only throws would otherwise
    // return void.
    EXPECT_FALSE(RunGuarded([]() -> bool { throw std::runtime_error("boom"); }, [&](const QString &t) { shown = t; }));
    EXPECT_EQ(shown, QStringLiteral("boom"));
    // A handler that returns normally passes its own result through. shown still holding boom
    // proves that the message function was not called.
    EXPECT_TRUE(RunGuarded([] { return true; }, [&](const QString &) { shown = QStringLiteral("called"); }));
    EXPECT_EQ(shown, QStringLiteral("boom"));
}

TEST_F(MainFormTest, TitleShowsTheFileNameAndTheModifiedMark)
{
    start({writeTree(QStringLiteral("family.ged"))});
    // The label is the file name without folder and without .ged in either case, so
    // tree.ged.backup gives tree. A name without that ending gives no label and the bare program
    // title. The star for a modified tree appears in the title but not in the label.
    struct Case {
        const char *file;
        bool modified;
        const char *label;
        const char *title;
    } cases[] = {
        {"/data/Smith Family.GED", false, "Smith Family", "Smith Family - Zolt!"},
        {"/data/tree.ged.backup", true, "tree", "tree* - Zolt!"},
        {"/data/notes.txt", false, "", "Zolt!"},
        {"\\unnamed", true, "new family tree", "new family tree* - Zolt!"},
    };
    for (const Case &c : cases) {
        // Sets the name alone; no such file is read or needs to exist.
        CurrentTree()->GEDfilename = QLatin1String(c.file);
        if (c.modified) MarkTreeModified();
        else ClearTreeModified();
        form->SetTitle();
        EXPECT_EQ(form->LabelCurrentFile->text(), QLatin1String(c.label)) << c.file;
        EXPECT_EQ(form->windowTitle(), QLatin1String(c.title)) << c.file;
    }
    ClearTreeModified();
}

TEST_F(MainFormTest, RecentFilesComeFirstOnceAndOpenFromTheMenu)
{
    const QString a = writeTree(QStringLiteral("a.ged"));
    const QString b = writeTree(QStringLiteral("b.ged"), "0 HEAD\n0 @I1@ INDI\n0 TRLR\n");
    start({a});
    form->AddFileToMRU(b);
    form->AddFileToMRU(b.toUpper()); // the same file in other case: no second entry
    form->AddFileToMRU(b);
    // The start put a into the list, and the three calls for b add one entry in front of it, which
    // makes two with a at index 1.
    EXPECT_EQ(MRUfiles.size(), 2);
    EXPECT_EQ(MRUfiles.value(1), a);
    QAction *first = nullptr;
    for (QAction *act : form->Ribbon1->ApplicationMenu()->actions())
        if (act->objectName() == QStringLiteral("FileOpenMRU01")) first = act;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->text().endsWith(QStringLiteral("b.ged")));

    // Cancel at the save question opens nothing.
    MarkTreeModified();
    // The same action is triggered twice, first with Cancel and then with No, so the refused
    // attempt must leave the menu entry usable.
    answer = QMessageBox::Cancel;
    first->trigger();
    EXPECT_EQ(CurrentTree()->GEDfilename, a);
    answer = QMessageBox::No;
    first->trigger();
    EXPECT_EQ(CurrentTree()->GEDfilename, b);
    // b holds one person and a three, so the count shows that the content was replaced along with
    // the name.
    EXPECT_EQ(CurrentTree()->INDIviduals.Count(), 1);
}

TEST_F(MainFormTest, AFailedSettingsWriteIsReported)
{
    start();
    // The settings file cannot be made where a folder of its name stands.
    QDir().mkpath(userFile());
    // The window closes in spite of the failure, unlike after a failed write of the tree, which
    // keeps it open. Losing settings is only reported.
    ASSERT_TRUE(closeForm());
    ASSERT_EQ(messages.size(), 1);
}

TEST_F(MainFormTest, GroupVariantsSetTheirButtons)
{
    start();
    TQuorRibbonGroup *people = form->Group(QStringLiteral("RibbonGroupStartPeople"));
    // Finds a button by the name of its action, so the order of the buttons does not matter. The
    // cast on null gives both returns the same type, which the lambda needs.
    auto button = [&](const char *action) {
        for (QToolButton *b : people->Buttons())
            if (b->defaultAction()->objectName() == QLatin1String(action)) return b;
        return static_cast<QToolButton *>(nullptr);
    };
    struct Case {
        TRibbonGroupVariant variant;
        bool newLarge, newCaption, deleteCaption;
    } cases[] = {{rgvLarge, true, true, true}, {rgvMedium, true, true, false}, {rgvSmall, false, false, false}};
    // New Person stays large with a caption down to the medium variant. Delete is small throughout
    // and loses its caption one step earlier, at medium.
    for (const Case &c : cases) {
        form->SetRibbonGroupVariant(people, c.variant);
        EXPECT_EQ(people->Variant(), c.variant);
        EXPECT_EQ(people->ButtonSize(button("EditNewIndi")) == bsLarge, c.newLarge) << c.variant;
        EXPECT_EQ(people->ButtonCaption(button("EditNewIndi")), c.newCaption) << c.variant;
        EXPECT_EQ(people->ButtonSize(button("EditDeleteIndi")), bsSmall) << c.variant;
        EXPECT_EQ(people->ButtonCaption(button("EditDeleteIndi")), c.deleteCaption) << c.variant;
    }
    // A collapsed group goes through large on its way back.
    people->SetVariant(rgvCollapsed);
    form->SetRibbonGroupVariant(people, rgvMedium);
    EXPECT_EQ(people->Variant(), rgvMedium);
    // isHidden() asks whether the button itself was hidden, so the answer does not depend on its
    // parents being on screen.
    EXPECT_FALSE(button("EditNewIndi")->isHidden());
}

TEST_F(MainFormTest, TheWelcomeAnimationRunsUntilAFileCommand)
{
    start();
    ASSERT_TRUE(form->AnimationPanel->isVisible());
    EXPECT_TRUE(form->AnimationTimer->isActive());
    EXPECT_EQ(form->AnimationTimer->interval(), 250);
    ASSERT_EQ(form->AnimationImages.size(), 8);
    // Read rather than assumed to be 0, since the timer may have fired during the start. The
    // handler is then called directly, with no event loop in between, so the real timer cannot add
    // a step. Frame 7 is followed by (7 + 1) % 8 = 0.
    const int before = form->Animation->property("Frame").toInt();
    form->AnimationTimerTimer();
    EXPECT_EQ(form->Animation->property("Frame").toInt(), (before + 1) % 8);
    form->AnimationOff();
    EXPECT_FALSE(form->AnimationPanel->isVisible());
    EXPECT_FALSE(form->AnimationTimer->isActive());
}

TEST_F(MainFormTest, ImageListsHoldThePicturesOtherWindowsName)
{
    start();
    for (int index : {0, 1, 3, 4, 9, 10, 16, 17, 20, 21, 22, 43, 49, 73, 74, 99, 100, 105, 122, 125, 126, 138, 141, 142,
                      143, 233, 234, 238}) {
        const QIcon icon = form->RibbonImages.value(index);
        // An index without a picture gives a null pixmap, and the printed number tells which one
        // it was.
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << index;
        EXPECT_FALSE(icon.pixmap(32, 32).isNull()) << index;
    }
    // The sexes differ, and the SVG pictures are really drawn.
    const QImage man = form->RibbonImages.value(141).pixmap(32, 32).toImage();
    EXPECT_NE(man, form->RibbonImages.value(142).pixmap(32, 32).toImage());
    // A pixmap can have a size and still be blank. A pixel that is not transparent shows that
    // something was drawn.
    EXPECT_GT(qAlpha(man.pixel(16, 10)), 0);
}

TEST_F(MainFormTest, TheFontColourButtonShowsTheSelectionsColour)
{
    start({writeTree(QStringLiteral("family.ged"))});
    FakeOutput g;
    g.stepsNeeded = 1;
    g.state.contents = {QStringLiteral("indi")};
    g.state.selected = {QStringLiteral("indi")};
    // Red sits in the lowest byte and blue in the highest, the reverse of the usual RGB notation:
    // 0x0000FF must come out as QColor(255, 0, 0).
    g.state.fontColor = 0x0000FF; // red
    form->AddGraphForm(&g);
    // Fetches the icon anew at each call, because the action gets another one when the colour
    // changes. The pixel at (8, 14) of the 16 by 16 picture lies in the colour bar near its lower
    // edge.
    auto barAt = [&] { return form->Action(QStringLiteral("FormatFontColor"))->icon().pixmap(16, 16).toImage().pixelColor(8, 14); };
    EXPECT_EQ(barAt(), QColor(255, 0, 0));
    g.state.fontColor = 0xFF0000; // blue
    form->EnableMenus(false);
    EXPECT_EQ(barAt(), QColor(0, 0, 255));
    form->FreeForms();
}

TEST_F(MainFormTest, TheMobileModeNoticeLinksToTheSettings)
{
    start();
    EXPECT_TRUE(form->MobileMode->text().contains(QStringLiteral("<a href=")));
}
