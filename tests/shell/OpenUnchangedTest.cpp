// Opening a file, looking at it and closing it changes nothing: no save question.

#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "common/TestData.h"
#include "controls/ShellDialogs.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "people/TaskClasses.h"
#include "templates/Layout.h"

#include <QAction>
#include <QDirIterator>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QTest>

using zolt::test::SettingsFixture;

namespace
{

class ChosenFile : public IShellFileDialogs
{
public:
    std::optional<TFileChoice> Open(QWidget *, const QString &, const QString &) override
    {
        return TFileChoice{file, 1};
    }
    std::optional<TFileChoice> Save(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QString file;
};

class OpenUnchangedTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        // The built-in task checks run after each opening, as for a new user; the
        // tasks they make are no change. (A test before may have left other checks.)
        TasksCheckOnOpen = true;
        ASSERT_NE(TaskChecks(), nullptr);
        TaskChecks()->Clear();
        TaskChecks()->LoadDefaults();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.askSave = [this] {
            saveQuestions.append(CurrentTree() ? CurrentTree()->GEDfilename : QString());
            return QMessageBox::No;
        };
        form->Prompts.message = [](const QString &, const QString &) {};
        form->Prompts.askYesNo = [](const QString &) { return false; };
        form->Prompts.askText = [](const QString &, const QString &) { return std::optional<QString>(); };
        auto dialogs = std::make_unique<ChosenFile>();
        chosen = dialogs.get();
        form->FileDialogs = std::move(dialogs);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        SetConfirmYesNoHandler([this](int id) {
            convertQuestions.append(id);
            return convert;
        });
    }
    void TearDown() override
    {
        SetConfirmYesNoHandler({});
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    // File, Open, as a user does it; the file's status window that follows is
    // closed with OK, and the task checks run to their end.
    void open(const QString &file)
    {
        chosen->file = file;
        form->Action(QStringLiteral("FileOpen"))->trigger();
        QApplication::processEvents();
        if (auto *status = form->findChild<QWidget *>(QStringLiteral("StatusForm")); status && status->isVisible())
            for (QPushButton *b : status->findChildren<QPushButton *>())
                if (b->text() == u"OK") b->click();
        QApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->TaskChecksRunning(); }, 20000));
        if (CurrentTree() && CurrentTree()->hasnewtasks) ++openedWithNewTasks;
    }

    std::unique_ptr<TMainForm> form;
    ChosenFile *chosen = nullptr;
    QStringList saveQuestions;
    QList<int> convertQuestions;
    bool convert = false;
    int openedWithNewTasks = 0; // files the task checks found work in
};

} // namespace

TEST_F(OpenUnchangedTest, EveryPublicFileOpensAndClosesWithoutASaveQuestion)
{
    QStringList files;
    QDirIterator it(zolt::test::gedcomSample(QString()), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QStringLiteral(".ged"), Qt::CaseInsensitive)) files.append(f);
    }
    files.sort();
    ASSERT_GT(files.size(), 30);
    for (const QString &file : std::as_const(files)) {
        SCOPED_TRACE(file.toStdString());
        open(file);
        ASSERT_NE(CurrentTree(), nullptr);
        EXPECT_FALSE(CurrentTree()->Touched());
        EXPECT_FALSE(form->windowTitle().contains(u'*')) << form->windowTitle().toStdString();
    }
    // A file with data the reader does not know was among them, answered No; the
    // task checks found work in some.
    EXPECT_FALSE(convertQuestions.isEmpty());
    EXPECT_GT(openedWithNewTasks, 0);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(saveQuestions.isEmpty()) << saveQuestions.join(u'\n').toStdString();
}

// Yes turns what the reader did not know into notes: a change of the tree, to be saved.
TEST_F(OpenUnchangedTest, ConvertingUnknownDataIsAChangeAndKeepingItIsNot)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        convert = yes;
        convertQuestions.clear();
        saveQuestions.clear();
        open(zolt::test::gedcomSample(QStringLiteral("torture/TGC55C.ged")));
        ASSERT_EQ(convertQuestions.size(), 1);
        ASSERT_NE(CurrentTree(), nullptr);
        EXPECT_EQ(CurrentTree()->Touched(), yes);
        EXPECT_EQ(form->windowTitle().contains(u'*'), yes) << form->windowTitle().toStdString();
        open(zolt::test::gedcomSample(QStringLiteral("samples/bach.ged")));
        EXPECT_EQ(saveQuestions.size(), yes ? 1 : 0);
    }
}

// Charts need their persons' ids for their bookmarks; giving them is no edit. Nor is
// opening the chart wizard or the person chooser and leaving them.
TEST_F(OpenUnchangedTest, ChartsAndTheirChoosersChangeNothing)
{
    const QString path = m_dir.filePath(QStringLiteral("family.ged"));
    writeFile(path, zolt::test::kSmallFamily);
    open(path);
    ASSERT_NE(CurrentTree(), nullptr);
    ASSERT_FALSE(CurrentTree()->Touched());
    const TSelectIndividualFunc chooser = form->SelectIndividual;
    form->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{CurrentTree()->INDIviduals.value(0)};
    };
    for (const int type : {int(gtAncestorsFan), int(gtDescendants), int(gtFamilyGroupSheets)}) {
        SCOPED_TRACE(type);
        ASSERT_NE(form->AddGraph(type), nullptr);
        QApplication::processEvents();
        EXPECT_FALSE(CurrentTree()->Touched());
        for (TOutputWindowView *g : QList(form->GraphList)) g->CloseWindow();
        QApplication::processEvents();
        EXPECT_FALSE(CurrentTree()->Touched());
    }
    // The wizards and the person chooser, shown and cancelled.
    form->SelectIndividual = chooser;
    for (const char *command : {"OutputChartWizard", "OutputListWizard", "OutputBookWizard", "ChartAncestors"}) {
        SCOPED_TRACE(command);
        QAction *action = form->Action(QLatin1String(command));
        ASSERT_NE(action, nullptr);
        bool shown = false;
        QTimer::singleShot(200, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        action->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(shown);
        for (TOutputWindowView *g : QList(form->GraphList)) g->CloseWindow();
        QApplication::processEvents();
        EXPECT_FALSE(CurrentTree()->Touched());
    }
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(saveQuestions.isEmpty()) << saveQuestions.join(u'\n').toStdString();
}

// Windows opened to look and closed again leave the tree as it was.
TEST_F(OpenUnchangedTest, WindowsOpenedAndClosedChangeNothing)
{
    open(zolt::test::gedcomSample(QStringLiteral("samples/kennedy.ged")));
    ASSERT_NE(CurrentTree(), nullptr);
    ASSERT_FALSE(CurrentTree()->Touched());
    for (const char *command : {"EditEditIndi", "EditLocations", "EditSources", "EditNotes", "EditMedia", "EditTasks",
                                "EditMap", "EditFirstNames", "EditLastNames", "EditEventTypes", "FileStatus"}) {
        SCOPED_TRACE(command);
        QAction *action = form->Action(QLatin1String(command));
        ASSERT_NE(action, nullptr);
        // A window that asks first is left with Cancel.
        QTimer reject;
        QObject::connect(&reject, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dialog->reject();
        });
        reject.start(100);
        action->trigger();
        QApplication::processEvents();
        reject.stop();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible()) w->close();
        for (QMdiSubWindow *sub : form->findChildren<QMdiSubWindow *>()) sub->close();
        QApplication::processEvents();
        EXPECT_FALSE(CurrentTree()->Touched());
    }
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(saveQuestions.isEmpty()) << saveQuestions.join(u'\n').toStdString();
}
