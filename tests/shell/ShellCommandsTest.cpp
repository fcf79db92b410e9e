/*
 * Drives the main form's commands the way a user would and checks the files, messages, windows and
 * global state they leave behind. start() builds a TMainForm and puts fakes in place of its
 * questions, file dialogs, desktop opener and window factory; a test sets the answers beforehand,
 * runs commands, then reads what the fakes recorded. Fake windows and outputs write to one shared
 * log, so the order of notices can be compared as a line of text. The current tree, the recent
 * files, the language, the file lock and several hooks are global, so TearDown and the tests have
 * to put them back. Steps inside a test build on each other: a later expectation often counts
 * questions or messages from earlier steps.
 */
#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "common/TestData.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesEvent.h"
#include "output/Bookmarks.h"
#include "shell/BookmarksForms.h"
#include "controls/LanguageForms.h"
#include "controls/QuorRibbonGallery.h"
#include "designer/Graph.h"
#include "designer/GraphGenerationLimits.h"
#include "output/GraphList.h"
#include "output/GraphBook.h"
#include "templates/Layout.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "model/StringTools.h"
#include "records/Map.h"
#include "shell/CommandLine.h"
#include "shell/MainSettings.h"
#include "shell/ZoltApplication.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QLabel>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QWidgetAction>

using zolt::test::SettingsFixture;

using zolt::test::FailingDevice;

namespace
{
// The tests lean on details of this tree: three persons, with the ones at index 0, 1 and 2 called
// ada, jonas and lena below, a first family that Ada belongs to, and the text UTF-8 in its header,
// which two tests replace to get an ANSEL and an ANSI file. Changing the shared data or the order
// of its records breaks them.
const QByteArray &kFamily = zolt::test::kSmallFamily;


// Answers Open and Save alike with the choice in next and notes the filter of each call. An empty
// filters list therefore proves that no file dialog came up, which the cancel test relies on.
class FakeDialogs : public IShellFileDialogs
{
public:
    std::optional<TFileChoice> Open(QWidget *, const QString &filter, const QString &) override
    {
        filters.append(filter);
        return next;
    }
    std::optional<TFileChoice> Save(QWidget *, const QString &filter, const QString &, const QString &) override
    {
        filters.append(filter);
        return next;
    }
    // Stays set after use, so a second command gets the same choice until a test changes it;
    // std::nullopt, the initial state, is a dialog closed without a choice. In Save As, a second
    // value of 3 in the TFileChoice leads to an ANSEL file.
    std::optional<TFileChoice> next;
    QStringList filters;
};

// Notes the file name without its folder, so a test can compare it without knowing where the
// fixture's directory lies. Setting works to false plays a desktop that has no program for the
// file.
class FakeOpener : public IDesktopOpener
{
public:
    bool OpenFile(const QString &fileName) override
    {
        opened.append(QFileInfo(fileName).fileName());
        return works;
    }
    QStringList opened;
    bool works = true;
};

// Gives the short names used in the log. A kind without a case here logs as "?", so two such
// windows could not be told apart in an expected log line; add a case before testing notices to a
// new kind.
const char *kindName(TShellWindowKind k)
{
    using K = TShellWindowKind;
    switch (k) {
    case K::PersonEditor: return "person";
    case K::EventEditor: return "event";
    case K::NameEditor: return "name";
    case K::PlaceEditor: return "place";
    case K::SourceEditor: return "source";
    case K::TaskEditor: return "task";
    case K::RepositoryEditor: return "repo";
    case K::MediumViewer: return "viewer";
    case K::NotesList: return "notes";
    case K::MediaList: return "media";
    case K::SourcesList: return "sources";
    case K::PlacesList: return "places";
    case K::TaskList: return "tasks";
    case K::MergeManual: return "merge";
    case K::MergeAuto: return "dups";
    case K::Map: return "map";
    case K::Status: return "status";
    default: break;
    }
    return "?";
}

// A window that writes what it is told into a shared log.
class FakeWindow : public IShellWindow
{
public:
    // Both pointers are borrowed from the fixture: the log is shared by the windows of one test,
    // and the form must still exist when Close() reports back to it.
    FakeWindow(TShellWindowKind k, QStringList *log, TMainForm *form) : kind(k), log(log), form(form) {}
    bool IsVisible() const override { return visible; }
    // Logs the kind and the parts value as a decimal number. Several parts in one call show up as
    // their sum: parts 32 and 2 together for a source editor read "source:34".
    void Rebuild(unsigned parts) override { log->append(QStringLiteral("%1:%2").arg(kindName(kind)).arg(parts)); }
    // Logs first and tells the form last, as a real window does when it goes. The object itself
    // lives on in the fixture's windows vector, so a test can still read closed after the form has
    // let go of the pointer.
    void Close() override
    {
        closed = true;
        log->append(QStringLiteral("%1:close").arg(kindName(kind)));
        form->WindowClosed(this);
    }
    void ShowRecord(TRecord *rec, TRecord *sel) override
    {
        shown = rec;
        selected = sel;
    }
    // An editor counts as editing the record it shows unless a test sets edited. The deletion test
    // uses this to let the event editor work on a family without a ShowRecord call.
    TRecord *EditedRecord() const override { return edited ? edited : shown; }
    void WriteBack() override { log->append(QStringLiteral("%1:writeback").arg(kindName(kind))); }
    TIndividual *Individual() const override { return indi; }
    // Counts calls, not changes, so that setting the same person again is still seen. Tests that
    // assign indi directly leave setCount alone.
    void SetIndividual(TIndividual *p) override
    {
        indi = p;
        ++setCount;
    }
    TMultimedia *Medium() const override { return medium; }
    void StopMediumLocation() override { log->append(QStringLiteral("%1:stop").arg(kindName(kind))); }
    void PersonDeleted(TIndividual *) override { log->append(QStringLiteral("%1:deleted").arg(kindName(kind))); }

    TShellWindowKind kind;
    QStringList *log;
    TMainForm *form;
    bool visible = true;
    bool closed = false;
    TRecord *shown = nullptr, *selected = nullptr, *edited = nullptr;
    TIndividual *indi = nullptr;
    TMultimedia *medium = nullptr;
    int setCount = 0;
};

// An output window without a graph, told apart in the log by its name. CloseWindow() only logs and
// does not take the object out of the form's GraphList, so a test that puts fakes on the stack
// must clear GraphList before they go out of scope.
class FakeOutput : public TOutputWindowView
{
public:
    FakeOutput(QString n, QStringList *log) : name(std::move(n)), log(log) {}
    TOutputMenuState MenuState() const override { return {}; }
    bool IdleStep() override { return true; }
    void CloseWindow() override { log->append(name + QStringLiteral(":close")); }
    void SelectIndividual(TIndividual *) override { log->append(name + QStringLiteral(":select")); }
    void ApplyChanges() override { log->append(name + QStringLiteral(":apply")); }
    QWidget *Widget() override { return widget; }
    QString name;
    QStringList *log;
    // Stays null except where a test needs the output to be found through an MDI child window.
    QWidget *widget = nullptr;
};
} // namespace

// Hands events straight to the form's drop handlers, so a test can look at the accepted flag and
// at the program state right after the handler returns, with no event loop in between.
class TMainFormTestAccess
{
public:
    static void drop(TMainForm *form, QDropEvent *event) { form->dropEvent(event); }
    static void dragEnter(TMainForm *form, QDragEnterEvent *event) { form->dragEnterEvent(event); }
};

class ShellCommandsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
    }
    // The order matters. The form goes before the fake windows because it holds plain pointers to
    // them. The tree is deleted before the global pointer is cleared, and deleting a null tree is
    // harmless, so tests without a tree pass through here too. The base fixture comes last, after
    // the state built on top of it is gone.
    void TearDown() override
    {
        form.reset();
        windows.clear();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        // A failed ASSERT leaves a test at once and skips its own clean-up. Resetting the read
        // opener, the settings, the language and StartFile here keeps such a test from changing
        // the outcome of the next one.
        SetGEDCOMReadOpener({});
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        StartFile.clear();
        SettingsFixture::TearDown();
    }

    // Creates missing folders first, so a name may hold a path such as "old.backup/tree.ged".
    // Returns the full path, which is the form the tests compare with GEDfilename and the recent
    // files.
    QString writeTree(const QString &name, const QByteArray &bytes = kFamily)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
        return path;
    }
    // A file that is missing or cannot be opened reads as an empty array, so a contains() check on
    // it fails instead of stopping the test.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Builds the form, installs the fakes and only then shows it, so that what the first run asks
    // or reports meets the fakes and not a modal dialog that would wait for a user. A file named
    // in args is opened as the start file, so CurrentTree() is set on return; without one it is
    // null. The returned pointer is borrowed from the fixture.
    TMainForm *start(QStringList args = {})
    {
        // The argument list has the shape of argv: the program name comes first, the file to open
        // after it.
        args.prepend(QStringLiteral("zolt"));
        form = std::make_unique<TMainForm>(args);
        // The question whether to save counts its calls and returns answer, which is read at the
        // time of the call. A test can therefore change answer between two commands; the default
        // No goes on without saving.
        form->Prompts.askSave = [this] {
            ++questions;
            return answer;
        };
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->Prompts.askText = [this](const QString &, const QString &) -> std::optional<QString> {
            ++textQuestions;
            return marriageType;
        };
        // The plain pointer is taken before the fake moves into the form. The form owns it from
        // then on, so dialogs and opener are valid from start() until the form is reset.
        auto d = std::make_unique<FakeDialogs>();
        dialogs = d.get();
        form->FileDialogs = std::move(d);
        auto o = std::make_unique<FakeOpener>();
        opener = o.get();
        form->Desktop = std::move(o);
        // The fixture keeps ownership and the form gets a plain pointer. Looking at the size of
        // windows thus tells how many windows the form has asked for, including those closed
        // since.
        form->WindowFactory = [this](TShellWindowKind kind) {
            windows.push_back(std::make_unique<FakeWindow>(kind, &log, form.get()));
            return windows.back().get();
        };
        // The chooser is modal; these tests choose nobody unless they say so.
        form->SelectIndividual = {};
        form->show();
        // The first run finishes in the event loop, so it is awaited for up to five seconds.
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        return form.get();
    }

    // Viewers and repository editors can be open several times and live in lists of the form, so
    // fakes of these kinds are appended there directly. The other kinds go through OpenWindow().
    // The cast holds only for windows made by the fixture's factory; a test that wants a fake
    // status window first calls FreeForms() to be rid of the real one.
    FakeWindow *open(TShellWindowKind kind)
    {
        if (kind == TShellWindowKind::MediumViewer || kind == TShellWindowKind::RepositoryEditor) {
            windows.push_back(std::make_unique<FakeWindow>(kind, &log, form.get()));
            FakeWindow *w = windows.back().get();
            (kind == TShellWindowKind::MediumViewer ? form->MediumViewers : form->RepositoryEditors).append(w);
            return w;
        }
        return static_cast<FakeWindow *>(form->OpenWindow(kind));
    }

    // Makes a bookmark whose start persons are borrowed pointers into the current tree. With no
    // persons the list exists but is empty, which is how a bookmark looks whose persons were not
    // found.
    static std::unique_ptr<TGraphOutputBookmark> outputBookmark(const char *caption, TGraphType type,
                                                                 const QList<TIndividual *> &persons)
    {
        auto b = std::make_unique<TGraphOutputBookmark>();
        b->caption = QString::fromUtf8(caption);
        b->graphtype = type;
        b->graphindis = std::make_unique<TIndividuals>();
        for (TIndividual *p : persons) b->graphindis->append(p);
        return b;
    }
    // Returns a copy of the bookmark's start persons. A book bookmark, a null pointer and a
    // bookmark without a person list give an empty list, so callers can compare without checking
    // the type first.
    static QList<TIndividual *> startPersons(const TBookmark *b)
    {
        auto *o = dynamic_cast<const TGraphOutputBookmark *>(b);
        return o && o->graphindis ? QList<TIndividual *>(*o->graphindis) : QList<TIndividual *>();
    }
    // The captions of the bookmark entries in one of the Start page's output menus.
    QStringList menuEntries(const char *editAction)
    {
        QStringList out;
        // A bookmark action does not know its menu, so the menu is found from the other side:
        // among the objects the action was added to, a QMenu counts if it also holds the given
        // edit action. For "OutputChartBookmarks" this yields the chart bookmarks alone, in the
        // order of BookmarkActions.
        for (QAction *a : form->BookmarkActions)
            for (QObject *o : a->associatedObjects())
                if (auto *m = qobject_cast<QMenu *>(o);
                    m && m->actions().contains(form->Action(QLatin1String(editAction))))
                    out.append(a->text());
        return out;
    }

    std::unique_ptr<TMainForm> form;
    FakeDialogs *dialogs = nullptr;
    FakeOpener *opener = nullptr;
    // Holds pointers to the windows and not the windows themselves, so their addresses stay put
    // when the vector grows while the form keeps pointing at them.
    std::vector<std::unique_ptr<FakeWindow>> windows;
    QStringList log;
    QMessageBox::StandardButton answer = QMessageBox::No;
    QStringList messages;
    int questions = 0;
    int textQuestions = 0;
    // The answer to the question for a marriage type, which comes up while old files are
    // converted.
    std::optional<QString> marriageType = QStringLiteral("civil");
};

// ------------------------------------------------------------------ files

TEST_F(ShellCommandsTest, BookmarkAndDialogNames)
{
    // Only the last extension of the file name is replaced: "tree.ged.backup" keeps "tree.ged" and
    // so has bookmarks apart from those of "tree.ged". A dot in a folder name is no extension, so
    // "/d.x/tree" gets the ending appended.
    const std::pair<const char *, const char *> bookmarks[] = {
        {"/d/tree.ged", "/d/tree.ZoltBookmarks"},
        {"/d/tree.ged.backup", "/d/tree.ged.ZoltBookmarks"},
        {"/d.x/tree", "/d.x/tree.ZoltBookmarks"},
    };
    for (const auto &[in, out] : bookmarks) EXPECT_EQ(BookmarkFileName(QLatin1String(in)), QLatin1String(out)) << in;
    // The input is a row of text and pattern pairs divided by bars; the output is Qt's form with
    // two semicolons between entries. A pattern already in the text is dropped so that it does not
    // appear twice, while other brackets such as "(ANSI)" stay. Within one entry "*.ged;*.gw"
    // becomes "*.ged *.gw", and "*.*" becomes "*".
    const std::pair<const char *, const char *> filters[] = {
        {"all files (*.*)|*.*", "all files (*)"},
        {"trees (*.ged) (ANSI)|*.ged", "trees (ANSI) (*.ged)"},
        {"all supported|*.ged;*.gw|backups|*.ged.backup", "all supported (*.ged *.gw);;backups (*.ged.backup)"},
    };
    for (const auto &[in, out] : filters) EXPECT_EQ(QtFileFilter(QLatin1String(in)), QLatin1String(out)) << in;
}

TEST_F(ShellCommandsTest, LoadFileNamesBackupsByTheFileNameOnly)
{
    start();
    // A file ending in .backup opens as an unnamed tree, so a plain Save asks for a name and does
    // not write over the backup. The second case has ".backup" in the folder and must keep its
    // name. The recent files get the real path in each case, the backup's too.
    const struct {
        const char *file;
        bool unnamed;
    } cases[] = {{"tree.ged.backup", true}, {"old.backup/tree.ged", false}, {"plain.ged", false}};
    for (const auto &c : cases) {
        const QString path = writeTree(QLatin1String(c.file));
        ASSERT_TRUE(form->LoadFile(path, 0, true)) << c.file;
        EXPECT_EQ(CurrentTree()->GEDfilename, c.unnamed ? QStringLiteral("\\unnamed") : path) << c.file;
        EXPECT_EQ(CurrentTree()->INDIviduals.size(), 3);
        EXPECT_EQ(MRUfiles.value(0), path);
    }
}

TEST_F(ShellCommandsTest, FilesOfTheFirstVersionAreConvertedWithoutMarkingTheTree)
{
    // An old file with citations of quality 1 on the person, 3 on the birth and 2 on the family,
    // and with MARC before MARS. Conversion turns the scale round, so 1 becomes 3, 3 becomes 1 and
    // 2 stays 2. It also swaps the two event tags: MARC is read as evMARR and MARS as evMARC.
    const QByteArray old = "0 HEAD\n1 SOUR ZOLT\n2 VERS 1.5\n1 CHAR UTF-8\n"
                           "0 @S1@ SOUR\n1 TITL Register\n"
                           "0 @I1@ INDI\n1 NAME Ada /Kessler/\n1 SOUR @S1@\n2 QUAY 1\n1 BIRT\n2 SOUR @S1@\n3 QUAY 3\n"
                           "1 FAMS @F1@\n"
                           "0 @F1@ FAM\n1 WIFE @I1@\n1 MARC\n2 DATE 1900\n1 MARS\n2 DATE 1901\n"
                           "1 SOUR @S1@\n2 QUAY 2\n0 TRLR\n";
    const QString path = writeTree(QStringLiteral("old.ged"), old);
    // The same records under a later version number, so that a difference in the result can come
    // from the version alone.
    const QString newer = writeTree(QStringLiteral("newer.ged"), QByteArray(old).replace("VERS 1.5", "VERS 2.1"));
    start();
    // Each pass loads the file anew, which replaces the tree; pointers to the tree and its records
    // are therefore fetched again inside the loop. The question counter is reset for the same
    // reason.
    for (TLanguages lang : {lngENGLISH, lngGERMAN}) {
        LoadLanguageFile(lang, QString());
        textQuestions = 0;
        ASSERT_TRUE(form->LoadFile(path, 0, false));
        TFamTree *tree = CurrentTree();
        // Converting on load is not a change by the user. If it marked the tree, closing an old
        // file just looked at would ask whether to save it.
        EXPECT_FALSE(tree->Touched());
        TIndividual *ada = tree->INDIviduals.value(0);
        ASSERT_NE(ada, nullptr);
        EXPECT_EQ(ada->SourceCit(0)->Quality, 3);
        EXPECT_EQ(ada->Event(0)->SourceCit(0)->Quality, 1);
        TFamily *fam = tree->FAMilies.value(0);
        EXPECT_EQ(fam->SourceCit(0)->Quality, 2);
        ASSERT_EQ(fam->EventCount(), 2);
        EXPECT_EQ(fam->Event(0)->code, evMARR);
        EXPECT_EQ(fam->Event(1)->code, evMARC);
        // Only the German program asks for the marriage type.
        EXPECT_EQ(textQuestions, lang == lngGERMAN ? 1 : 0);
        EXPECT_EQ(fam->Event(0)->eventtype, lang == lngGERMAN ? QStringLiteral("civil") : QString());
    }
    // A later version's file stays as it is.
    ASSERT_TRUE(form->LoadFile(newer, 0, false));
    // The citation quality is still the 1 written in the file, and MARC is still evMARC: neither
    // step of the conversion was applied.
    EXPECT_EQ(CurrentTree()->INDIviduals.value(0)->SourceCit(0)->Quality, 1);
    EXPECT_EQ(CurrentTree()->FAMilies.value(0)->Event(0)->code, evMARC);
}

TEST_F(ShellCommandsTest, SaveKeepsAnselWhileTheQuestionWritesUtf8)
{
    const QString path = writeTree(QStringLiteral("ansel.ged"), QByteArray(kFamily).replace("UTF-8", "ANSEL"));
    start({path});
    // The lock shows that the program holds the file it opened. With the lock in place both ways
    // of saving below write to this file without a file dialog.
    ASSERT_TRUE(IsGEDCOMFileLocked());
    MarkTreeModified();
    ASSERT_TRUE(form->FileSaveExecute());
    EXPECT_TRUE(readAll(path).contains("1 CHAR ANSEL"));
    EXPECT_FALSE(CurrentTree()->Touched());

    // The tree is marked again because the save just cleared the mark. This time the save goes
    // through the question, which writes UTF-8 and keeps a backup beside the file.
    MarkTreeModified();
    answer = QMessageBox::Yes;
    ASSERT_TRUE(form->AskToSaveGEDCOM());
    EXPECT_TRUE(readAll(path).contains("1 CHAR UTF-8"));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".backup")));
}

// Characters the file's encoding lacks are not turned into "?" behind the user's
// back: Save asks, UTF-8 keeps them, Cancel leaves file, name and mark alone.
TEST_F(ShellCommandsTest, AnAnsiSaveAsksBeforeLosingCharacters)
{
    const QString path = writeTree(QStringLiteral("ansi.ged"), QByteArray(kFamily).replace("UTF-8", "ANSI"));
    start({path});
    ASSERT_EQ(CurrentTree()->GEDSource.code, TCharacterSet::ANSI);
    QStringList questionsAsked;
    bool utf8 = false;
    form->Prompts.askUtf8Instead = [&](const QString &text) {
        questionsAsked.append(text);
        return utf8;
    };
    auto *p = new TIndividual(CurrentTree());
    p->NameAdd(TNameCode(0), QStringLiteral("\u0141ukasz /\u0418\u0432\u0430\u043D\u043E\u0432/"));
    MarkTreeModified();
    const QByteArray before = readAll(path);

    // The question comes before anything is written. That is why the file's bytes are unchanged,
    // no backup has appeared, and the tree still has its name, its encoding and its modified mark.
    EXPECT_FALSE(form->FileSaveExecute());
    ASSERT_EQ(questionsAsked.size(), 1);
    EXPECT_TRUE(questionsAsked[0].contains(QStringLiteral("ANSI")));
    // Every character written as "?" counts: the name and its given and surname lines.
    EXPECT_TRUE(questionsAsked[0].contains(QStringLiteral(" 14 "))) << questionsAsked[0].toStdString();
    EXPECT_TRUE(questionsAsked[0].contains(QStringLiteral("\"\u0141\""))) << questionsAsked[0].toStdString();
    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".backup")));
    EXPECT_EQ(CurrentTree()->GEDfilename, path);
    EXPECT_TRUE(CurrentTree()->Touched());
    // The title is brought up to date in the event loop, so pending events run before it is read.
    // The star in the title is the modified mark.
    QApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ansi* - Zolt!"));

    utf8 = true;
    ASSERT_TRUE(form->FileSaveExecute());
    EXPECT_EQ(questionsAsked.size(), 2);
    EXPECT_FALSE(CurrentTree()->Touched());
    EXPECT_TRUE(readAll(path).contains("1 CHAR UTF-8"));
    // Saved as UTF-8, the file stays so: the next Save asks nothing.
    MarkTreeModified();
    ASSERT_TRUE(form->FileSaveExecute());
    EXPECT_EQ(questionsAsked.size(), 2);
    // Read back, the name is whole.
    ASSERT_TRUE(form->LoadFile(path, 0, false));
    TIndividual *read = nullptr;
    // The person is looked up by surname, not by index, so the check does not depend on where the
    // writer put the new record.
    for (TIndividual *i : std::as_const(CurrentTree()->INDIviduals))
        if (i->NameGet(0) && i->NameGet(0)->Lastname() == QStringLiteral("\u0418\u0432\u0430\u043D\u043E\u0432")) read = i;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->NameGet(0)->Firstname(), QStringLiteral("\u0141ukasz"));

    // Save As ANSEL asks the same; a tree the encoding holds whole is saved without a word.
    const QString ansel = m_dir.filePath(QStringLiteral("ansel.ged"));
    // The 3 asks for ANSEL. The answer is set back to refuse UTF-8, so Save As must fail, leave no
    // file at the new path and keep the tree under its old name.
    dialogs->next = TFileChoice{ansel, 3};
    utf8 = false;
    EXPECT_FALSE(form->FileSaveAsExecute());
    EXPECT_EQ(questionsAsked.size(), 3);
    EXPECT_FALSE(QFile::exists(ansel));
    EXPECT_EQ(CurrentTree()->GEDfilename, path);
    // With this person gone the tree has no character left that ANSEL lacks. The dialog's choice
    // is still set from before, so the same Save As now goes through and the number of questions
    // stays at 3.
    delete read;
    ASSERT_TRUE(form->FileSaveAsExecute());
    EXPECT_EQ(questionsAsked.size(), 3);
    EXPECT_TRUE(readAll(ansel).contains("1 CHAR ANSEL"));

    // A value GEDCOM allows only one line for, and too long for it, is cut: Save
    // asks first, naming how many, the tag and the record; No keeps the file.
    QStringList cutQuestions;
    bool cutAnyway = false;
    form->Prompts.askYesNo = [&](const QString &text) {
        cutQuestions.append(text);
        return cutAnyway;
    };
    // Of the 300 digits 246 are kept and 54 are lost. The expectations below check the number in
    // the question, and after the answer Yes the exact line in the file.
    CurrentTree()->INDIviduals.value(0)->SetAutomatedRecordID(QString(300, u'7'));
    MarkTreeModified();
    const QByteArray saved = readAll(ansel);
    EXPECT_FALSE(form->FileSaveExecute());
    ASSERT_EQ(cutQuestions.size(), 1);
    EXPECT_TRUE(cutQuestions[0].startsWith(QStringLiteral("1 values"))) << cutQuestions[0].toStdString();
    EXPECT_TRUE(cutQuestions[0].contains(QStringLiteral("RIN"))) << cutQuestions[0].toStdString();
    // It names what is kept of the value (the line holds the tag too), never the line's 250.
    EXPECT_TRUE(cutQuestions[0].contains(QStringLiteral(" 246 "))) << cutQuestions[0].toStdString();
    EXPECT_FALSE(cutQuestions[0].contains(QStringLiteral("250"))) << cutQuestions[0].toStdString();
    EXPECT_EQ(readAll(ansel), saved);
    EXPECT_TRUE(CurrentTree()->Touched());
    cutAnyway = true;
    ASSERT_TRUE(form->FileSaveExecute());
    EXPECT_FALSE(CurrentTree()->Touched());
    EXPECT_TRUE(readAll(ansel).contains("1 RIN " + QByteArray(246, '7') + "\r\n"));
}

TEST_F(ShellCommandsTest, SaveAsWritesTheChosenEncodingAndAFailureChangesNothing)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    start({path});
    MarkTreeModified();
    // A folder that does not exist: the reason is shown, the tree keeps its name and mark.
    dialogs->next = TFileChoice{m_dir.filePath(QStringLiteral("gone/x.ged")), 1};
    EXPECT_FALSE(form->FileSaveAsExecute());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(CurrentTree()->GEDfilename, path);
    EXPECT_TRUE(CurrentTree()->Touched());
    EXPECT_EQ(MRUfiles.value(0), path);
    // The same through the save question: Cancel, the tree as it was.
    answer = QMessageBox::Yes;
    // With the lock given up, AskToSaveGEDCOM() no longer writes to the held file but goes through
    // the file dialog. That is the path whose filter and whose failure are checked here.
    UnlockGEDCOMFile();
    // The question's file dialog offers GEDCOM files.
    dialogs->filters.clear();
    dialogs->next = TFileChoice{m_dir.filePath(QStringLiteral("gone/y.ged")), 1};
    EXPECT_FALSE(form->AskToSaveGEDCOM());
    EXPECT_EQ(dialogs->filters, QStringList{GEDCOMFileFilter()});
    dialogs->filters.clear();
    EXPECT_EQ(CurrentTree()->GEDfilename, path);
    EXPECT_TRUE(CurrentTree()->Touched());

    // A name with a space and an umlaut checks that the path gets through to the file, the recent
    // files and the label intact.
    const QString target = m_dir.filePath(QStringLiteral("Stammbaum Müller.ged"));
    dialogs->next = TFileChoice{target, 3};
    ASSERT_TRUE(form->FileSaveAsExecute());
    EXPECT_TRUE(readAll(target).contains("1 CHAR ANSEL"));
    EXPECT_EQ(CurrentTree()->GEDfilename, target);
    EXPECT_FALSE(CurrentTree()->Touched());
    EXPECT_EQ(MRUfiles.value(0), target);
    EXPECT_EQ(form->LabelCurrentFile->text(), QStringLiteral("Stammbaum Müller"));
    // Each entry is a text and a pattern. Three entries make six parts, and six parts have five
    // bars between them.
    EXPECT_EQ(dialogs->filters.value(0).count(u'|'), 5); // three entries
}

TEST_F(ShellCommandsTest, AnUnnamedTreeIsSavedUnderANewNameAndReopensFromTheRecentFiles)
{
    start();
    form->FileNewExecute();
    ASSERT_NE(CurrentTree(), nullptr);
    EXPECT_EQ(CurrentTree()->GEDfilename, QStringLiteral("\\unnamed"));
    EXPECT_TRUE(form->Action(QStringLiteral("FileSave"))->isEnabled());
    auto *p = new TIndividual(CurrentTree());
    p->NameAdd(TNameCode(0), QStringLiteral("Ada /Kessler/"));
    MarkTreeModified();
    // Save of an unnamed tree asks for a name.
    const QString target = m_dir.filePath(QStringLiteral("new.ged"));
    dialogs->next = TFileChoice{target, 1};
    ASSERT_TRUE(form->FileSaveExecute());
    EXPECT_EQ(CurrentTree()->GEDfilename, target);

    // The tree was just saved, so New replaces it without losing anything. The empty tree in
    // between makes sure that the one person found afterwards was read from the file and is not
    // left over in memory.
    form->FileNewExecute();
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 0);
    // The recent files are counted from 1 here, so 1 opens the entry that MRUfiles holds at index
    // 0.
    form->FileOpenMRU01Execute(1);
    EXPECT_EQ(CurrentTree()->GEDfilename, target);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 1);
    // A recent file that is gone: a message, and the open tree stays.
    QFile::remove(target);
    // The pointer is kept to tell an untouched tree from one that was dropped and read again under
    // the same name.
    TFamTree *before = CurrentTree();
    form->FileOpenMRU01Execute(1);
    EXPECT_EQ(CurrentTree(), before);
    EXPECT_EQ(CurrentTree()->GEDfilename, target);
    EXPECT_FALSE(messages.isEmpty());
}

TEST_F(ShellCommandsTest, CancelAtTheQuestionStopsNewAndOpen)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    const QString other = writeTree(QStringLiteral("other.ged"), "0 HEAD\n0 @I1@ INDI\n0 TRLR\n");
    start({path});
    MarkTreeModified();
    // Both commands must ask before they do anything else. Two questions with no filter recorded
    // show that Open stopped at the question and did not bring up its dialog.
    answer = QMessageBox::Cancel;
    dialogs->next = TFileChoice{other, 2};
    form->FileNewExecute();
    form->FileOpenExecute();
    EXPECT_EQ(CurrentTree()->GEDfilename, path);
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(dialogs->filters.isEmpty());
    answer = QMessageBox::No;
    form->FileOpenExecute();
    EXPECT_EQ(CurrentTree()->GEDfilename, other);
    EXPECT_TRUE(dialogs->filters.value(0).contains(QStringLiteral("*.ged.backup")));
}

TEST_F(ShellCommandsTest, MergeAddsTheRecordsWithTheirSourceOrLeavesTheTreeAsItWas)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    // The submitter's name and phone number are there to be found again in the Author of the
    // source record that the merge adds.
    const QString more = writeTree(QStringLiteral("more.ged"),
                                   "0 HEAD\n1 SOUR OTHER\n1 CHAR UTF-8\n1 SUBM @U1@\n0 @U1@ SUBM\n1 NAME Max Roth\n"
                                   "1 ADDR Hauptstr. 1\n1 PHON 123\n0 @I1@ INDI\n1 NAME Max /Roth/\n0 TRLR\n");
    // Each file has bookmarks beside it; only a merge that added records brings them along.
    for (const char *name : {"more", "gone"})
        writeFile(m_dir.filePath(QLatin1String(name) + QStringLiteral(".ZoltBookmarks")),
                  "<bookmarks><bookmark type=\"AncestorsTree\"><title>From " + QByteArray(name) +
                      "</title></bookmark></bookmarks>");
    start({path});
    TFamTree *tree = CurrentTree();
    // A merge reads another file's header, here with SOUR OTHER. The open tree's own software
    // entry must survive that, so it is remembered and compared after both good and failed merges.
    const QString software = tree->GEDSource.Software;

    // A file that cannot be opened: no new source, no modified mark.
    dialogs->next = TFileChoice{m_dir.filePath(QStringLiteral("gone.ged")), 1};
    form->FileMergeExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("gone.ged")));
    EXPECT_EQ(tree->SOURces.size(), 0);
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(form->Bookmarks->Count(), 0);

    dialogs->next = TFileChoice{more, 1};
    form->FileMergeExecute();
    // The three persons of the open tree plus one from the merged file. The merged person has the
    // same id @I1@ as other files use, so the merge must add a record and not match by id.
    EXPECT_EQ(tree->INDIviduals.size(), 4);
    ASSERT_EQ(form->Bookmarks->Count(), 1);
    EXPECT_EQ(form->Bookmarks->Items(0)->caption, QStringLiteral("From more"));
    ASSERT_EQ(tree->SOURces.size(), 1);
    TSource *s = tree->SOURces.value(0);
    EXPECT_EQ(s->title, QStringList{more});
    EXPECT_EQ(s->Abbr, QStringLiteral("more.ged"));
    EXPECT_TRUE(s->Author.contains(QStringLiteral("Max Roth")));
    EXPECT_TRUE(s->Author.contains(QStringLiteral("123")));
    EXPECT_EQ(tree->GEDSource.Software, software);
    EXPECT_TRUE(tree->Touched());
    EXPECT_EQ(tree->GEDfilename, path);

    // A file that fails midway, is cut short or is no GEDCOM file adds nothing: the
    // tree stays as it was, unmarked, and the message names the file and the reason.
    ClearTreeModified();
    // Three persons in the order of their ids, so that the positions of "0 @I2@" and "0 @I3@" mark
    // places where one or two of them have already been read.
    const QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Eva /Brandt/\n0 @I2@ INDI\n"
                             "1 NAME Paul /Brandt/\n0 @I3@ INDI\n1 NAME Max /Brandt/\n0 TRLR\n";
    // The first case fails after one whole person, the second ends after two without a closing
    // TRLR, and the third starts at a person without HEAD. In the first two cases something could
    // have been added already, so the counts of 4 persons and 1 source prove that a broken merge
    // is taken back as a whole.
    const struct {
        const char *name;
        QByteArray file;
        qint64 failAt; // -1: no failure
        const char *reason;
    } failures[] = {
        {"fails midway", bytes, bytes.indexOf("0 @I2@"), "Input/output error"},
        {"cut after two persons", bytes.left(bytes.indexOf("0 @I3@")), -1, "truncated"},
        {"no header", bytes.mid(bytes.indexOf("0 @I1@")), -1, "not a GEDCOM file"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        const QString broken = writeTree(QStringLiteral("broken.ged"), f.file);
        // The failing device is used only where a position is given. The other two cases read the
        // broken file from disk in the normal way.
        if (f.failAt >= 0)
            SetGEDCOMReadOpener([&](const QString &) { return std::make_unique<FailingDevice>(f.file, f.failAt); });
        messages.clear();
        dialogs->next = TFileChoice{broken, 1};
        form->FileMergeExecute();
        // The opener refers to the table entry of this round and would also be used for the next
        // read, so the normal one comes back straight after the merge.
        SetGEDCOMReadOpener({});
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(broken)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QLatin1String(f.reason))) << messages[0].toStdString();
        EXPECT_EQ(tree->INDIviduals.size(), 4);
        EXPECT_EQ(tree->SOURces.size(), 1);
        EXPECT_FALSE(tree->Touched());
        EXPECT_EQ(tree->GEDSource.Software, software);
        EXPECT_EQ(form->Bookmarks->Count(), 1);
    }
}

// A damaged file on the way a user opens it: one that is no GEDCOM file never
// replaces the open tree; one cut short opens with a warning, and Save asks before
// it replaces the damaged file.
TEST_F(ShellCommandsTest, DamagedFilesAreReportedWhenOpened)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    // 200 KB of noise, enough that the file cannot be judged by its length. The fixed seed gives
    // the same bytes on each run, so a failure can be repeated.
    QByteArray random(200 * 1024, '\0');
    quint32 seed = 7;
    for (char &b : random) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte of the 32-bit state, because the low bits of such a generator repeat
        // after few steps.
        b = char(seed >> 24);
    }
    const QString noise = writeTree(QStringLiteral("noise.ged"), random);
    // The first 3000 bytes of a sample file make a genuine file cut at an arbitrary place, most
    // likely inside a record, with the header and the first records whole.
    QFile sample(zolt::test::gedcomSample(QStringLiteral("samples/royal92.ged")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray first3000 = sample.read(3000);
    const QString cut = writeTree(QStringLiteral("royal-cut.ged"), first3000);
    start({path});
    TFamTree *tree = CurrentTree();
    MarkTreeModified();
    answer = QMessageBox::No; // the save question: the changes are not kept

    dialogs->next = TFileChoice{noise, 2};
    form->FileOpenExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(noise));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("not a GEDCOM file")));
    EXPECT_EQ(CurrentTree(), tree);
    EXPECT_EQ(tree->GEDfilename, path);
    EXPECT_EQ(tree->INDIviduals.size(), 3);
    EXPECT_TRUE(tree->Touched());
    // The refused file must not cost the open tree its lock. Both the lock and the held name still
    // belong to the file opened first.
    EXPECT_TRUE(IsGEDCOMFileLocked());
    EXPECT_EQ(HeldGEDCOMFileName, path);
    EXPECT_NE(MRUfiles.value(0), noise);
    // Dropped or recent, the same.
    form->DropFiles({noise});
    // Puts the file at the top of the recent files by hand, because the failed open rightly left
    // it out. Together with the first open and the drop this makes three messages.
    form->AddFileToMRU(noise);
    form->FileOpenMRU01Execute(1);
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(CurrentTree(), tree);

    messages.clear();
    dialogs->next = TFileChoice{cut, 2};
    form->FileOpenExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("truncated")));
    ASSERT_NE(CurrentTree(), tree);
    const int read = int(CurrentTree()->INDIviduals.size() + CurrentTree()->FAMilies.size());
    EXPECT_GT(read, 0);
    // Takes the number out of the message. It may be larger than the persons and families counted
    // here, because other kinds of records can be in the part that was read, hence the comparison
    // with at least.
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("(\\d+) records")).match(messages[0]);
    ASSERT_TRUE(count.hasMatch()) << messages[0].toStdString();
    EXPECT_GE(count.captured(1).toInt(), read);
    EXPECT_EQ(CurrentTree()->GEDfilename, cut);

    // Save asks before it replaces the damaged file: No goes to Save As.
    QStringList asked;
    bool replace = false;
    // The hook reads replace when it is called, so the test can answer No first and Yes later with
    // the same hook. asked keeps counting across both rounds.
    form->Prompts.askYesNo = [&](const QString &text) {
        asked.append(text);
        return replace;
    };
    MarkTreeModified();
    const QString elsewhere = m_dir.filePath(QStringLiteral("royal-saved.ged"));
    dialogs->next = TFileChoice{elsewhere, 1};
    ASSERT_TRUE(form->FileSaveExecute());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(cut));
    EXPECT_EQ(readAll(cut), first3000);
    EXPECT_EQ(CurrentTree()->GEDfilename, elsewhere);
    EXPECT_TRUE(readAll(elsewhere).contains("0 TRLR"));
    // Saving under the new name asks nothing.
    MarkTreeModified();
    ASSERT_TRUE(form->FileSaveExecute());
    EXPECT_EQ(asked.size(), 1);

    // Yes replaces it, the original kept as backup, and asks only once.
    ASSERT_TRUE(form->LoadFile(cut, 0, false));
    // The damaged file has been loaded again, so its first save has to ask again. That is the
    // second question in total; the save after it finds a whole file and the count stays at 2. The
    // backup must hold the 3000 damaged bytes exactly.
    replace = true;
    ASSERT_TRUE(form->FileSaveExecute());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(readAll(cut + QStringLiteral(".backup")), first3000);
    EXPECT_TRUE(readAll(cut).contains("0 TRLR"));
    ASSERT_TRUE(form->FileSaveExecute());
    EXPECT_EQ(asked.size(), 2);
}

// The file status window shows what the read logged after each way of opening a
// file; a file that could not be opened shows none.
TEST_F(ShellCommandsTest, TheStatusWindowFollowsEveryOpen)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    const QString other = writeTree(QStringLiteral("other.ged"), "0 HEAD\n0 @I1@ INDI\n0 TRLR\n");
    // Asks the form each time instead of keeping a pointer, since the window is closed and made
    // anew several times in this test.
    const auto status = [&] { return form->Window(TShellWindowKind::Status); };
    start({path});
    ASSERT_NE(status(), nullptr);
    EXPECT_TRUE(status()->IsVisible());

    const std::pair<const char *, std::function<void()>> opens[] = {
        {"open", [&] {
             dialogs->next = TFileChoice{other, 2};
             form->FileOpenExecute();
         }},
        {"recent", [&] {
             form->AddFileToMRU(path);
             form->FileOpenMRU01Execute(1);
         }},
        {"dropped", [&] { form->DropFiles({other}); }},
    };
    // Within the loop open is the function from the table and hides the fixture's method of that
    // name.
    for (const auto &[name, open] : opens) {
        SCOPED_TRACE(name);
        // Closes the status window left by the previous step. Only then does a window found after
        // the call show that this way of opening brought it up.
        form->FreeForms();
        ASSERT_EQ(status(), nullptr);
        open();
        ASSERT_NE(status(), nullptr);
        EXPECT_TRUE(status()->IsVisible());
    }

    form->FreeForms();
    // The file does not exist, so there is no read whose log could be shown, and FreeForms() has
    // just removed the earlier window.
    dialogs->next = TFileChoice{m_dir.filePath(QStringLiteral("gone.ged")), 2};
    form->FileOpenExecute();
    EXPECT_EQ(status(), nullptr);
}

TEST_F(ShellCommandsTest, DroppedFiles)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    // The umlaut and the upper-case ending check that a dropped file is recognised whatever the
    // case of its extension.
    const QString other = writeTree(QStringLiteral("Ahnen Ägypten.GED"), "0 HEAD\n0 @I1@ INDI\n0 TRLR\n");
    const QString third = writeTree(QStringLiteral("third.ged"));
    // The content is no real picture. What counts here is that the drop treats the file as a
    // medium because of its name.
    const QString picture = writeTree(QStringLiteral("photo.png"), "png");
    start({path});
    FakeWindow *media = open(TShellWindowKind::MediaList);

    // A picture, then a GEDCOM file, then one more: the picture is added and
    // announced, the question comes, the second file replaces the tree.
    form->DropFiles({picture, other, third});
    // The list is told, written back before the question, then closed with the tree
    // it showed.
    EXPECT_EQ(log, (QStringList{QStringLiteral("media:1"), QStringLiteral("media:writeback"),
                                QStringLiteral("media:close")}));
    // One question although two GEDCOM files were dropped: adding the picture changed the tree, so
    // the first of them asks, and the third file is not opened after it. The current tree is
    // therefore the second file with its single person.
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(CurrentTree()->GEDfilename, other);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 1);

    // A folder and a file that is no GEDCOM file: messages, the tree as it was.
    messages.clear();
    form->DropFiles({m_dir.path()});
    EXPECT_EQ(messages.size(), 1);
    form->DropFiles({writeTree(QStringLiteral("broken.ged"), QByteArray("\x01\x02 no gedcom", 12))});
    EXPECT_NE(CurrentTree(), nullptr);

    // Pictures without a tree: nothing.
    delete CurrentTree();
    // The global pointer does not notice the deletion, so it is cleared by hand before the next
    // drop looks at it.
    SetCurrentTree(nullptr);
    form->DropFiles({picture, picture});
    EXPECT_EQ(CurrentTree(), nullptr);
    Q_UNUSED(media);
}

TEST_F(ShellCommandsTest, ADropIsAcceptedAtOnceAndHandledLater)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    start();
    QMimeData mime;
    // A web address beside the local file: the drop must take the file and not stumble over the
    // link.
    mime.setUrls({QUrl::fromLocalFile(path), QUrl(QStringLiteral("https://example.org/x.ged"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Clears the accepted flag beforehand, so that finding it set afterwards is the handler's
    // doing. The same is done for the drop event below.
    enter.ignore();
    TMainFormTestAccess::dragEnter(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    TMainFormTestAccess::drop(form.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(CurrentTree(), nullptr);
    // The tree was still null right after the handler returned; it appears only once the event
    // loop runs. Handling the files later lets the program the drag came from go on without
    // waiting for the load.
    ASSERT_TRUE(QTest::qWaitFor([] { return CurrentTree() != nullptr; }, 2000));
    EXPECT_EQ(CurrentTree()->GEDfilename, path);
}

// ------------------------------------------------------------------ records and notices

TEST_F(ShellCommandsTest, ShowObjectOpensTheEditorOfEachRecordClass)
{
    start({writeTree(QStringLiteral("family.ged"))});
    TFamTree *tree = CurrentTree();
    using K = TShellWindowKind;
    TIndividual *ada = tree->INDIviduals.value(0);
    TFamily *fam = tree->FAMilies.value(0);
    // The two added families cover the ways a couple can be incomplete: one with no one in it and
    // one with just a wife.
    auto *empty = new TFamily(tree);
    auto *onlyWife = new TFamily(tree);
    onlyWife->wife = ada;
    auto *source = new TSource(tree);
    auto *cit = new TSourceCit(tree);
    cit->SetSource(source);
    ada->AddSourceCit(cit);
    auto *task = new TTask(tree);
    auto *note = new TNote({}, tree);

    form->ShowObject(ada);
    auto *editor = static_cast<FakeWindow *>(form->Window(K::PersonEditor));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->indi, ada);
    // The person editor shows the husband, else the wife, else nobody, with the family selected.
    // For the empty family only the null person is checked, since there is nobody whose family
    // could be selected.
    const struct {
        TFamily *family;
        TIndividual *shown;
    } families[] = {{fam, fam->Husband}, {empty, nullptr}, {onlyWife, ada}};
    for (const auto &c : families) {
        form->ShowObject(c.family);
        EXPECT_EQ(editor->indi, c.shown);
        if (c.shown) EXPECT_EQ(editor->selected, c.family);
    }
    EXPECT_EQ(windows.size(), 1u); // one person editor throughout

    // A source opens with nothing selected, while a citation opens the source it cites and selects
    // the citation in it. Both use the same editor window.
    form->ShowObject(source);
    auto *sourceEditor = static_cast<FakeWindow *>(form->Window(K::SourceEditor));
    ASSERT_NE(sourceEditor, nullptr);
    EXPECT_EQ(sourceEditor->shown, source);
    EXPECT_EQ(sourceEditor->selected, nullptr);
    form->ShowObject(cit);
    EXPECT_EQ(sourceEditor->shown, source);
    EXPECT_EQ(sourceEditor->selected, cit);
    form->ShowObject(task);
    EXPECT_EQ(static_cast<FakeWindow *>(form->Window(K::TaskEditor))->shown, task);

    // A place always gets a new editor; the old one closes.
    auto *place = new TLocation(tree);
    form->ShowObject(place);
    // The pointer stays usable after the second ShowObject() because the fixture, not the form,
    // owns the closed window.
    auto *first = static_cast<FakeWindow *>(form->Window(K::PlaceEditor));
    form->ShowObject(place);
    EXPECT_TRUE(first->closed);
    EXPECT_NE(form->Window(K::PlaceEditor), first);

    // A repository already shown comes to the front instead of a second editor.
    auto *repo = new TRepository(tree);
    form->ShowObject(repo);
    form->ShowObject(repo);
    EXPECT_EQ(form->RepositoryEditors.size(), 1);

    // A note has no editor of its own to open here and a null record has nothing to show, so
    // neither may ask the factory for a window.
    const size_t made = windows.size();
    form->ShowObject(note);
    form->ShowObject(nullptr);
    EXPECT_EQ(windows.size(), made);

    // By UID: a source's opens the source editor, an unknown one nothing.
    const QByteArray uid = "0123456789ABCDEF0123456789ABCDEF";
    // A second source, so that a change of the record shown proves the lookup by UID worked. The
    // unknown UID after it must leave this one in the editor.
    auto *other = new TSource(tree);
    other->AddUIDHex(uid);
    form->ShowObjectByUID(uid);
    EXPECT_EQ(sourceEditor->shown, other);
    form->ShowObjectByUID("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(sourceEditor->shown, other);

    // Without windows built nothing opens and nothing breaks.
    form->WindowFactory = {};
    // Closes the editors opened so far. Without a factory the form cannot make new ones, so the
    // calls that follow must cope with getting no window.
    form->FreeForms();
    form->ShowObject(ada);
    form->ShowObject(place);
    EXPECT_EQ(form->Window(K::PersonEditor), nullptr);
}

TEST_F(ShellCommandsTest, NoticesReachTheOpenWindowsInOrder)
{
    start({writeTree(QStringLiteral("family.ged"))});
    // The real status window that opening showed makes way for a fake one.
    form->FreeForms();
    using K = TShellWindowKind;
    TFamTree *tree = CurrentTree();
    for (K kind : {K::SourceEditor, K::NameEditor, K::TaskEditor, K::PlaceEditor, K::EventEditor, K::PersonEditor,
                   K::NotesList, K::MediaList, K::SourcesList, K::Map, K::Status})
        open(kind);
    // Two hidden windows check who is still told. The event editor does not appear in any expected
    // log line below, while the hidden sources list still gets its notice when a source changes,
    // as does the hidden repository editor when a note changes.
    static_cast<FakeWindow *>(form->Window(K::EventEditor))->visible = false;
    static_cast<FakeWindow *>(form->Window(K::SourcesList))->visible = false;
    FakeWindow *repo = open(K::RepositoryEditor);
    repo->visible = false;
    auto *note = new TNote({}, tree);
    auto *medium = new TMultimedia({}, tree);
    auto *source = new TSource(tree);
    QStringList outputs;
    // These live on the stack and the form only points to them, which is why GraphList is emptied
    // at the end of the test.
    FakeOutput a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log);
    form->GraphList = {&a, &b};

    // Expected logs in the order the windows are told. The numbers are the parts to rebuild, so
    // "source:68" is 64 and 4 together. Both the order and the parts belong to the contract: a
    // change in either makes the comparison fail.
    const QString notes = QStringLiteral("notes:1 person:2 place:2 task:1 name:2 source:34 repo:2");
    const QString media = QStringLiteral("viewer:close viewer:close media:1 person:4 place:4 source:68 map:stop");
    const QString sources = QStringLiteral("person:8 source:1 place:16 sources:8 name:8");
    // The cases run in order and share their windows. The media case opens three viewers, two of
    // them on the medium: those two close and the map stops placing it, while the third stays
    // open. The following call with a null medium must not close that viewer, although its medium
    // is null as well.
    const struct {
        std::function<void()> call;
        QString expected;
    } cases[] = {
        {[&] { form->NoteChanged(note); }, notes},
        {[&] { form->NoteChanged(nullptr); }, QString()},
        {[&] {
             open(K::MediumViewer)->medium = medium;
             open(K::MediumViewer)->medium = medium;
             open(K::MediumViewer);
             static_cast<FakeWindow *>(form->Window(K::Map))->medium = medium;
             form->MediaChanged(medium);
         },
         media},
        {[&] { form->MediaChanged(nullptr); }, QStringLiteral("media:1 person:4 place:4 source:68")},
        {[&] { form->SourceChanged(source); }, sources},
        {[&] { form->RepositoryChanged(repo->shown ? repo->shown : source); }, QStringLiteral("source:1 task:1")},
        {[&] { form->CurrentIndiChanged(); }, QStringLiteral("A:select B:select status:1")},
        {[&] { form->DataChangedForLayout(); }, QStringLiteral("A:apply B:apply")},
    };
    for (const auto &c : cases) {
        // The log also holds entries from opening or closing windows in earlier cases, so it is
        // emptied before each call.
        log.clear();
        c.call();
        EXPECT_EQ(log.join(u' '), c.expected);
    }
    form->GraphList.clear();
}

TEST_F(ShellCommandsTest, DeletingAPersonClosesItsWindowsAndBookmarks)
{
    start({writeTree(QStringLiteral("family.ged"))});
    using K = TShellWindowKind;
    TFamTree *tree = CurrentTree();
    TIndividual *ada = tree->INDIviduals.value(0);
    TIndividual *jonas = tree->INDIviduals.value(1);
    // Makes Ada the home person as well, so the test can see that the reference is dropped before
    // the record goes.
    tree->SetHomeIndividual(ada);
    FakeWindow *editor = open(K::PersonEditor);
    editor->indi = ada;
    FakeWindow *events = open(K::EventEditor);
    events->edited = tree->FAMilies.value(0); // an event of Ada's family
    open(K::MergeAuto);
    FakeOutput a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log);
    form->GraphList = {&a, &b};
    // Once Ada is taken out, the two bookmarks that start from her alone have no person left and
    // go, "both" keeps Jonas, and "Jonas" is untouched. The doomed ones are not neighbours, so
    // removing one must not make the loop miss the next.
    const struct {
        const char *name;
        QList<TIndividual *> persons;
    } marks[] = {{"only Ada", {ada}}, {"both", {ada, jonas}}, {"Ada again", {ada}}, {"Jonas", {jonas}}};
    for (const auto &m : marks) form->Bookmarks->Add(outputBookmark(m.name, gtAncestors, m.persons));
    // A book goes when one of its sections loses its last start person.
    auto book = std::make_unique<TGraphBookBookmark>();
    book->caption = QStringLiteral("book of Ada");
    book->items.push_back(outputBookmark("section", gtIndiList, {ada}));
    form->Bookmarks->Add(std::move(book));
    log.clear();
    // Called without deleting the person, so Ada can still be compared. The person editor writes
    // its input back before it closes; the window for finding duplicates stays open and is only
    // told of the deletion.
    form->BeforeIndiDelete(ada);
    // Outputs are left alone: they follow the person's end themselves.
    EXPECT_EQ(log.join(u' '), QStringLiteral("person:writeback person:close event:close dups:deleted"));
    QStringList left;
    for (int i = 0; i < form->Bookmarks->Count(); ++i) left.append(form->Bookmarks->Items(i)->caption);
    EXPECT_EQ(left, (QStringList{QStringLiteral("both"), QStringLiteral("Jonas")}));
    EXPECT_EQ(startPersons(form->Bookmarks->Items(0)), QList<TIndividual *>{jonas});
    EXPECT_EQ(tree->HomeIndividual, nullptr);

    log.clear();
    FakeWindow *again = open(K::PersonEditor);
    again->indi = jonas;
    open(K::PlacesList);
    form->AfterIndiDelete();
    // Here the outputs are told from last to first, unlike the notice for layout changes, which
    // goes from A to B.
    EXPECT_EQ(log.join(u' '), QStringLiteral("places:1 B:apply A:apply"));
    // The person was assigned directly above, so the single call counted is the form setting the
    // same person again to refresh the editor after the deletion.
    EXPECT_EQ(again->setCount, 1);
    form->GraphList.clear();
}

// ------------------------------------------------------------------ bookmarks

TEST_F(ShellCommandsTest, BookmarksAreSavedWithTheTreeAndComeBackWithItInTheMenus)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    start({path});
    TFamTree *tree = CurrentTree();
    TIndividual *ada = tree->INDIviduals.value(0);
    TIndividual *jonas = tree->INDIviduals.value(1);
    // The persons have no UIDs yet; the saved tree gives them theirs.
    form->Bookmarks->Add(outputBookmark("Ada & her ancestors", gtAncestors, {ada}));
    form->Bookmarks->Add(outputBookmark("Both", gtIndiList, {ada, jonas}));
    auto book = std::make_unique<TGraphBookBookmark>();
    book->caption = QStringLiteral("Kessler book");
    book->items.push_back(outputBookmark("Ancestors", gtAncestorsList, {jonas}));
    form->Bookmarks->Add(std::move(book));
    MarkTreeModified();
    ASSERT_TRUE(form->FileSaveExecute());
    // Saving also gives the persons their UIDs, and that may not leave the tree marked as
    // modified.
    EXPECT_FALSE(CurrentTree()->Touched());
    const QString marks = m_dir.filePath(QStringLiteral("family.ZoltBookmarks"));
    ASSERT_TRUE(QFile::exists(marks));

    // Loading replaces the tree, so the bookmarks must now point to the persons of the new tree,
    // found again through what the file stored. Comparing with pointers from before the load would
    // be wrong, hence tree is fetched again.
    ASSERT_TRUE(form->LoadFile(path, 1, false));
    tree = CurrentTree();
    ASSERT_EQ(form->Bookmarks->Count(), 3);
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(form->Bookmarks->Items(0)->caption, QStringLiteral("Ada & her ancestors"));
    EXPECT_EQ(startPersons(form->Bookmarks->Items(0)), QList<TIndividual *>{tree->INDIviduals.value(0)});
    EXPECT_EQ(startPersons(form->Bookmarks->Items(1)).size(), 2);
    // Each bookmark appears in the menu of its own kind: the ancestor chart under charts, the list
    // of persons under lists and the book under books.
    EXPECT_EQ(menuEntries("OutputChartBookmarks"), QStringList{QStringLiteral("Ada & her ancestors")});
    EXPECT_EQ(menuEntries("OutputListBookmarks"), QStringList{QStringLiteral("Both")});
    EXPECT_EQ(menuEntries("OutputBookBookmarks"), QStringList{QStringLiteral("Kessler book")});
    EXPECT_TRUE(form->Action(QStringLiteral("OutputBookBookmarks"))->isVisible());

    // An entry hands over its bookmark.
    const TBookmark *opened = nullptr;
    // Replaces the opening of an output by noting the address, which shows that the entry passes
    // on the stored bookmark itself and not a copy.
    form->AddGraphFromBookmark = [&](const TBookmark &b) { opened = &b; };
    form->EnableMenus(false);
    ASSERT_TRUE(form->BookmarkActions.value(1)->isEnabled());
    form->BookmarkActions.value(1)->trigger();
    EXPECT_EQ(opened, form->Bookmarks->Items(1));

    // A new tree starts without bookmarks, and the menus follow.
    answer = QMessageBox::No;
    form->FileNewExecute();
    // The bookmarks belong to the tree. Entries left in the menus would point to bookmarks that no
    // longer exist.
    EXPECT_EQ(form->Bookmarks->Count(), 0);
    EXPECT_TRUE(form->BookmarkActions.isEmpty());
    EXPECT_FALSE(form->Action(QStringLiteral("OutputChartBookmarks"))->isVisible());
}

// ------------------------------------------------------------------ output commands

namespace
{
// The Start page menu of an output button: section headers as "[text]", entries and
// gallery items by name.
QStringList outputMenu(TMainForm *form, const char *button)
{
    // A missing button or a button without a menu gives an empty list, so the caller's comparison
    // fails with a readable difference instead of a crash.
    QStringList out;
    auto *b = form->findChild<QToolButton *>(QLatin1String(button) + QStringLiteral("Button"));
    if (!b || !b->menu()) return out;
    for (QAction *a : b->menu()->actions()) {
        // Bookmark entries depend on the open tree, so they are left out and the list shows the
        // fixed commands alone.
        if (form->BookmarkActions.contains(a)) continue;
        // A gallery sits in the menu as one widget action. It is opened up into the names of its
        // items, so the result reads the same whether a command is a plain entry or a gallery
        // picture.
        if (auto *w = qobject_cast<QWidgetAction *>(a)) {
            if (auto *g = qobject_cast<TQuorRibbonGallery *>(w->defaultWidget()))
                for (const TGalleryItem &i : g->Items()) out.append(i.action->objectName());
            continue;
        }
        out.append(a->isSeparator() ? u'[' + a->text() + u']' : a->objectName());
    }
    return out;
}

// Answers the modal dialog that opens next with a bookmark name.
void nameNextBookmark(const QString &caption)
{
    // Must be called before the command that opens the dialog, because that call does not return
    // until the dialog closes. The zero timer fires inside the dialog's own event loop, when the
    // dialog is the active modal widget.
    QTimer::singleShot(0, [caption] {
        auto *dlg = qobject_cast<TBookmarkAddForm *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->Edit1->setText(caption);
        dlg->Button1->click();
    });
}
} // namespace

TEST_F(ShellCommandsTest, TheOutputMenusListTheirCommandsUnderTheirHeaders)
{
    start({writeTree(QStringLiteral("family.ged"))});
    EXPECT_EQ(outputMenu(form.get(), "OutputChart"),
              QStringList({"[Wizard]", "OutputChartWizard", "[Ancestors]", "ChartAncestors", "ChartAncestorsPage",
                           "ChartAncestorsFan", "[Descendants]", "ChartDescendants", "[Hourglass]",
                           "ChartHourglass", "ChartHourglassSingleFamily", "ChartHourglassAllRelatives",
                           "ChartCousins", "[Favorites]", "OutputChartBookmarks"}));
    EXPECT_EQ(outputMenu(form.get(), "OutputList"),
              QStringList({"[Wizard]", "OutputListWizard", "[Ancestors]", "ReportAncestors", "ReportAhnentafel",
                           "ReportAncestorsTOL", "[Descendants]", "ReportDescendants", "ReportDescendantsOutline",
                           "ReportRegister", "[Persons]", "ReportListOfPersons", "ReportPersonalRecordSheet",
                           "ReportListOfFamilies", "ReportFamilyGroupSheets", "ReportFamilyBook",
                           "ReportListOfRelatives", "[Other Lists]", "ReportEvents", "ReportBirthdays",
                           "ReportLocations", "ReportSources", "ReportTasks", "[Favorites]", "OutputListBookmarks"}));
    EXPECT_EQ(outputMenu(form.get(), "OutputBook"),
              QStringList({"[Wizard]", "OutputBookWizard", "[Ancestors]", "BookOfAncestors", "[Descendants]",
                           "BookOfDescendants", "[Persons]", "BookOfPersons", "[Favorites]",
                           "OutputBookBookmarks"}));
    // LayoutAddBookmark needs an open output, and none is open here, so it may be disabled while
    // still counting as available.
    for (const char *n : {"OutputList", "OutputBook", "LayoutAddBookmark"}) {
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(n))) << n;
        EXPECT_TRUE(form->Action(QLatin1String(n))->isEnabled() || QLatin1String(n) == "LayoutAddBookmark") << n;
    }
    // The cousins chart has its own caption, not the fan chart's.
    EXPECT_NE(form->Action(QStringLiteral("ChartCousins"))->text(), form->Action(QStringLiteral("ChartAncestorsFan"))->text());
    // Headers and entries follow a language switch.
    LoadLanguageFile(lngGERMAN, QString());
    TranslateForm(form.get());
    EXPECT_EQ(outputMenu(form.get(), "OutputBook").mid(0, 3), QStringList({"[Assistent]", "OutputBookWizard", "[Vorfahren]"}));
    EXPECT_EQ(form->Action(QStringLiteral("ChartCousins"))->text(), QStringLiteral("Cousinendiagramm"));
    LoadLanguageFile(lngENGLISH, QString());
    // The language is switched back in both places: the table of texts and the captions already
    // set on the form.
    TranslateForm(form.get());
    // The commands need persons.
    EXPECT_TRUE(form->Action(QStringLiteral("ReportSources"))->isEnabled());
    // A new tree has no persons. Even commands that ask for no person, such as the list of
    // sources, are switched off then.
    form->FileNewExecute();
    for (const char *n : {"ChartAncestors", "ReportSources", "BookOfPersons", "OutputList"})
        EXPECT_FALSE(form->Action(QLatin1String(n))->isEnabled()) << n;
}

TEST_F(ShellCommandsTest, EachOutputCommandOpensItsOutputInAWindow)
{
    start({writeTree(QStringLiteral("family.ged"))});
    TFamTree *tree = CurrentTree();
    TIndividual *jonas = tree->INDIviduals.value(1);
    TIndividual *ada = tree->INDIviduals.value(0);
    QList<TChooserRequest> requests;
    // A chooser for several persons gets both. A chooser for one gets Jonas at the first request
    // of a case and Ada at the second, so the cousins chart is given two different persons.
    form->SelectIndividual = [&](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
        requests.append(r);
        return r.several ? QList<TIndividual *>{jonas, ada} : QList<TIndividual *>{requests.size() == 1 ? jonas : ada};
    };
    // The last number says how often the chooser must come up: not at all for lists that cover the
    // whole tree, once for outputs with a start person or a chosen group, and twice for the
    // cousins chart, which compares two persons.
    const struct {
        const char *action;
        TGraphType type;
        int questions;
    } cases[] = {
        {"ChartAncestors", gtAncestors, 1},          {"ChartAncestorsPage", gtAncestorsPage, 1},
        {"ChartAncestorsFan", gtAncestorsFan, 1},    {"ChartDescendants", gtDescendants, 1},
        {"ChartHourglass", gtAncestorsAndDescendants, 1}, {"ChartHourglassSingleFamily", gtSingleFamily, 1},
        {"ChartHourglassAllRelatives", gtFullFamily, 1}, {"ChartCousins", gtCousins, 2},
        {"ReportAncestors", gtAncestorsList, 1},     {"ReportAhnentafel", gtAhnentafel, 1},
        {"ReportAncestorsTOL", gtTopOfLineList, 1},  {"ReportDescendants", gtDescendantsList, 1},
        {"ReportDescendantsOutline", gtDescendantsOutline, 1}, {"ReportRegister", gtRegister, 1},
        {"ReportListOfPersons", gtIndiList, 0},      {"ReportPersonalRecordSheet", gtIndiPages, 1},
        {"ReportListOfFamilies", gtFamilyList, 0},   {"ReportFamilyGroupSheets", gtFamilyGroupSheets, 1},
        {"ReportFamilyBook", gtFamilyGrouplist, 1},  {"ReportListOfRelatives", gtRelativesList, 1},
        {"ReportBirthdays", gtBirthdaylist, 0},      {"ReportLocations", gtLocations, 0},
        {"ReportSources", gtSources, 0},             {"ReportTasks", gtTasks, 0},
        {"BookOfAncestors", gtBookOfAncestors, 1},   {"BookOfDescendants", gtBookOfDescendants, 1},
        {"BookOfPersons", gtBookOfPersons, 1},
    };
    for (const auto &c : cases) {
        requests.clear();
        QAction *a = form->Action(QLatin1String(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_TRUE(a->isEnabled()) << c.action;
        a->trigger();
        EXPECT_EQ(requests.size(), c.questions) << c.action;
        ASSERT_EQ(form->GraphList.size(), 1) << c.action;
        auto *g = dynamic_cast<TGraphForm *>(form->GraphList.first());
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->GraphOutput, nullptr);
        EXPECT_EQ(g->GraphOutput->graphtype, c.type) << c.action;
        EXPECT_EQ(form->CurrentGraph(), g);
        EXPECT_TRUE(g->Log.contains(QStringLiteral("AddGraph started."))) << c.action;
        // An output leaves GraphList only later in the event loop. The wait keeps it from being
        // counted in the next case, which expects exactly one output.
        g->CloseWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->GraphList.isEmpty(); }, 2000)) << c.action;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Cancelling the second person of the cousins chart opens nothing.
    form->SelectIndividual = [&](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
        if (r.caption == u"Person #2") return std::nullopt;
        return QList<TIndividual *>{jonas};
    };
    form->Action(QStringLiteral("ChartCousins"))->trigger();
    EXPECT_TRUE(form->GraphList.isEmpty());
    // The event list asks its event type and persons in the options dialog: Cancel
    // opens nothing, OK an event list of the chosen type.
    QAction *events = form->Action(QStringLiteral("ReportEvents"));
    EXPECT_TRUE(events->isEnabled());
    // The hook runs in place of the dialog's modal loop and its return value is taken as the
    // dialog's result, so no window waits for a click.
    GenerationLimitsRunHook = [](TGraphGenerationLimitsForm *) { return int(QDialog::Rejected); };
    events->trigger();
    EXPECT_TRUE(form->GraphList.isEmpty());
    GenerationLimitsRunHook = [](TGraphGenerationLimitsForm *d) {
        const int birth = d->SelectEvent->findData(int(evBIRT));
        d->SelectEvent->setCurrentIndex(birth);
        // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex(),
        // so the signal is sent by hand to make the dialog take over the event type.
        emit d->SelectEvent->activated(birth);
        return int(QDialog::Accepted);
    };
    events->trigger();
    // The hook is global and would answer the dialogs of later tests if it were left in place.
    GenerationLimitsRunHook = nullptr;
    ASSERT_EQ(form->GraphList.size(), 1);
    auto *list = dynamic_cast<TGraphList *>(dynamic_cast<TGraphForm *>(form->GraphList.first())->GraphOutput);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->graphtype, gtEvents);
    EXPECT_TRUE(list->startcodes().test(evBIRT));
    EXPECT_EQ(list->startcodes().count(), 1u);
}

// New outputs get the user's default layout over the standard one: lists the list
// default, charts the chart default, a book each section by its own type.
TEST_F(ShellCommandsTest, NewOutputsLoadTheDefaultLayoutOfTheirKind)
{
    start({writeTree(QStringLiteral("family.ged"))});
    UserLayoutDir = m_dir.filePath(QStringLiteral("layouts"));
    // Stores a copy of a built-in layout under the user's name "Mine". Only the name has to
    // differ, because the checks below look at LayoutName and not at the content.
    writeFile(UserLayoutDir + QStringLiteral("/Mine.ZoltReportLayout"),
              BuiltInLayoutData(QStringLiteral("Color_ZoltReportLayout")).value_or(QByteArray()));
    DefaultReportLayout = QStringLiteral("Mine");
    DefaultChartLayout = QStringLiteral("Standard");
    TFamTree *tree = CurrentTree();
    form->SelectIndividual = [&](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
        if (r.several) return QList<TIndividual *>(tree->INDIviduals.begin(), tree->INDIviduals.end());
        return QList<TIndividual *>{tree->INDIviduals.value(0)};
    };
    // Closes what is open, runs the command and returns the output of the newest window, or null
    // if none opened. The loop runs over a copy of GraphList because closing changes the list. A
    // pointer from an earlier call must not be used after the next one, since its window has been
    // closed.
    auto openOutput = [&](const char *action) -> TGraphOutput * {
        for (TOutputWindowView *g : QList(form->GraphList)) g->CloseWindow();
        form->Action(QLatin1String(action))->trigger();
        auto *g = form->GraphList.isEmpty() ? nullptr : dynamic_cast<TGraphForm *>(form->GraphList.last());
        return g ? g->GraphOutput : nullptr;
    };
    auto *book = dynamic_cast<TGraphBookBase *>(openOutput("BookOfPersons"));
    ASSERT_NE(book, nullptr);
    // Without a section the loop below would pass and prove nothing.
    ASSERT_GT(book->SectionCount(), 0);
    for (int i = 0; i < book->SectionCount(); ++i) {
        ASSERT_TRUE(IsListGraphType(book->Section(i)->graphtype));
        EXPECT_EQ(book->Section(i)->LayoutName, QStringLiteral("Mine")) << i;
    }
    TGraphOutput *list = openOutput("ReportAncestors");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->LayoutName, QStringLiteral("Mine"));
    TGraphOutput *chart = openOutput("ChartAncestors");
    ASSERT_NE(chart, nullptr);
    // The user's layout is a list layout and the chart default is "Standard", so the name "Mine"
    // here would mean the two defaults were mixed up.
    EXPECT_NE(chart->LayoutName, QStringLiteral("Mine"));
    for (TOutputWindowView *g : QList(form->GraphList)) g->CloseWindow();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(ShellCommandsTest, AnOutputBookmarkedFromTheLayoutPageOpensAgainFromTheMenu)
{
    start({writeTree(QStringLiteral("family.ged"))});
    TIndividual *lena = CurrentTree()->INDIviduals.value(2);
    form->SelectIndividual = [&](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{lena};
    };
    form->Action(QStringLiteral("ChartAncestors"))->trigger();
    ASSERT_EQ(form->GraphList.size(), 1);
    QAction *add = form->Action(QStringLiteral("LayoutAddBookmark"));
    ASSERT_TRUE(add->isEnabled());
    // Prepared first, because trigger() opens the modal name dialog and returns only after it has
    // been answered.
    nameNextBookmark(QStringLiteral("Lena's ancestors"));
    add->trigger();
    ASSERT_EQ(form->Bookmarks->Count(), 1);
    EXPECT_EQ(startPersons(form->Bookmarks->Items(0)), QList<TIndividual *>{lena});
    EXPECT_EQ(menuEntries("OutputChartBookmarks"), QStringList{QStringLiteral("Lena's ancestors")});

    // Opening the bookmark adds a second output beside the first, and the new one must become the
    // current graph with its layout page in front.
    ASSERT_EQ(form->BookmarkActions.size(), 1);
    ASSERT_TRUE(form->BookmarkActions.first()->isEnabled());
    form->BookmarkActions.first()->trigger();
    ASSERT_EQ(form->GraphList.size(), 2);
    auto *again = dynamic_cast<TGraphForm *>(form->GraphList.last());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GraphOutput, nullptr);
    EXPECT_EQ(again->GraphOutput->graphtype, gtAncestors);
    EXPECT_EQ(form->CurrentGraph(), again);
    EXPECT_EQ(form->Ribbon1->ActivePage(), form->PageLayout);
    // The output made again describes itself as the bookmark did.
    std::unique_ptr<TBookmark> mark = again->GraphOutput->CreateBookmark();
    EXPECT_EQ(startPersons(mark.get()), QList<TIndividual *>{lena});

    // A bookmark of a type no builder makes is reported, nothing opens.
    form->Bookmarks->Add(outputBookmark("Nothing", gtNone, {lena}));
    // Adding a bookmark in code creates its action, and this call brings the enabled state up to
    // date so that trigger() has an effect; a disabled action would ignore it.
    form->EnableMenus(false);
    form->BookmarkActions.last()->trigger();
    EXPECT_EQ(form->GraphList.size(), 2);
    // One message for the unknown type while the two outputs stay as they were. The bookmarks
    // without persons that follow have no fixed result; they run to show that an empty person list
    // is survived.
    EXPECT_EQ(messages.size(), 1);
    // One whose start persons were not found in the tree opens whatever it can, or nothing.
    for (TGraphType t : {gtAncestors, gtCousins, gtAncestorsFan, gtAncestorsPage, gtAncestorsList, gtBookOfAncestors}) {
        form->Bookmarks->Add(outputBookmark("Nobody", t, {}));
        form->EnableMenus(false);
        form->BookmarkActions.last()->trigger();
    }
    for (TOutputWindowView *g : QList(form->GraphList)) g->CloseWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->GraphList.isEmpty(); }, 2000));
}

namespace
{
// Qt takes a plain function as message handler, which cannot carry a local variable along. The
// target list is therefore reached through this pointer, and messages are dropped while it is
// null.
QStringList *capturedLog = nullptr;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (capturedLog) capturedLog->append(text);
}
} // namespace

TEST_F(ShellCommandsTest, AnUnreadableBookmarksFileIsLoggedAndNotLost)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    const QString marks = m_dir.filePath(QStringLiteral("family.ZoltBookmarks"));
    // The XML stops inside a tag, as after an interrupted write, so the parser has to report an
    // error.
    const QByteArray broken = "<?xml version=\"1.0\"?>\r\n<bookmarks>\r\n<bookmark type=\"AncestorsTree\">\r\n<tit";
    writeFile(marks, broken);
    QStringList lines;
    capturedLog = &lines;
    // Installed just around the start, because that is when the bookmarks file is read. The old
    // handler is put back before the pointer is cleared, so no message arrives in between with the
    // local list gone.
    const QtMessageHandler old = qInstallMessageHandler(captureMessages);
    start({path});
    qInstallMessageHandler(old);
    capturedLog = nullptr;
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 3);
    EXPECT_EQ(form->Bookmarks->Count(), 0);
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("family.ZoltBookmarks")));

    // Saving does not replace it by an empty list.
    MarkTreeModified();
    ASSERT_TRUE(form->FileSaveExecute());
    // There are no bookmarks to store at this point, so the save leaves the unreadable file
    // untouched byte for byte.
    EXPECT_EQ(readAll(marks), broken);

    // New bookmarks are written; the old file is kept beside them.
    form->Bookmarks->Add(outputBookmark("Ada", gtAncestors, {CurrentTree()->INDIviduals.value(0)}));
    MarkTreeModified();
    ASSERT_TRUE(form->FileSaveExecute());
    // With a bookmark to write the name is needed, so the old content moves to a file with the
    // ending ".unreadable" before the new file takes its place.
    EXPECT_EQ(readAll(marks + QStringLiteral(".unreadable")), broken);
    ASSERT_TRUE(form->LoadFile(path, 1, false));
    EXPECT_EQ(form->Bookmarks->Count(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ShellCommandsTest, BookmarksThatCannotBeWrittenKeepTheTreeModified)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    start({path});
    // A folder where the file would go makes the write fail.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("family.ZoltBookmarks"))));
    MarkTreeModified();
    // The return value is not checked. What matters is that the mark stays, so that the user is
    // asked again and can still save the bookmarks.
    form->FileSaveExecute();
    EXPECT_TRUE(CurrentTree()->Touched());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Could not save ")));
}

TEST_F(ShellCommandsTest, TheBookmarkManagerOpensOnThePageOfItsMenu)
{
    start({writeTree(QStringLiteral("family.ged"))});
    form->Bookmarks->Add(outputBookmark("Ada", gtAncestors, {CurrentTree()->INDIviduals.value(0)}));
    // The page numbers are tab positions: charts 0, lists 1, books 2. The single bookmark is a
    // chart, so the list of charts holds one entry whichever page is in front.
    const struct {
        const char *action;
        int page;
    } cases[] = {{"OutputChartBookmarks", 0}, {"OutputListBookmarks", 1}, {"OutputBookBookmarks", 2}};
    for (const auto &c : cases) {
        QAction *a = form->Action(QLatin1String(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(c.action)));
        // Both stay at -1 if no bookmark dialog opens, a value that no expected page or count has.
        int page = -1, items = -1;
        // Runs inside the dialog opened by trigger(). That call returns only after
        // CloseButtonClick(), so the local variables captured by reference are still there.
        QTimer::singleShot(0, form.get(), [&] {
            auto *dlg = qobject_cast<TBookmarksForm *>(QApplication::activeModalWidget());
            if (!dlg) return;
            page = dlg->Tab->currentIndex();
            items = dlg->ListCharts->count();
            dlg->CloseButtonClick();
        });
        a->trigger();
        EXPECT_EQ(page, c.page) << c.action;
        EXPECT_EQ(items, 1) << c.action;
    }
}

// ------------------------------------------------------------------ outputs

TEST_F(ShellCommandsTest, OutputParametersByGraphType)
{
    start({writeTree(QStringLiteral("family.ged"))});
    TFamTree *tree = CurrentTree();
    TIndividual *ada = tree->INDIviduals.value(0);
    TIndividual *jonas = tree->INDIviduals.value(1);
    QList<TChooserRequest> requests;
    QList<std::optional<QList<TIndividual *>>> answers;
    // Gives the prepared answers in order and notes each request. When the answers run out it
    // cancels, so an unexpected extra chooser makes the call return false.
    form->SelectIndividual = [&](const TChooserRequest &r) {
        requests.append(r);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    };
    const QList<TIndividual *> all(tree->INDIviduals.begin(), tree->INDIviduals.end());
    using Answers = QList<std::optional<QList<TIndividual *>>>;
    // Type 22 asked for every person of the tree gives an empty list, which stands for all, while
    // a smaller choice is kept as it is. Type 26 needs the persons themselves, so it keeps the
    // full list. An empty choice counts as cancelled and gives false.
    const struct {
        int graphType;
        Answers given;
        bool result;
        int questions;
        bool several;
        QList<TIndividual *> persons;
    } cases[] = {
        {2, {QList{jonas}}, true, 1, false, {jonas}},                // ancestors
        {2, {std::nullopt}, false, 1, false, {}},                    // cancelled
        {7, {QList{jonas}, QList{ada}}, true, 2, false, {jonas, ada}}, // cousins: two choosers
        {7, {QList{jonas}, std::nullopt}, false, 2, false, {}},      // second cancelled
        {19, {QList{ada}}, true, 1, false, {ada}},                   // mothers' line
        {22, {all}, true, 1, true, {}},                              // all persons: empty list
        {22, {QList{ada}}, true, 1, true, {ada}},
        {26, {all}, true, 1, true, all},                             // address list keeps all
        {26, {QList<TIndividual *>{}}, false, 1, true, {}},          // nobody chosen
        {15, {}, true, 0, false, {}},                                // list of persons: no chooser
        {37, {all}, true, 1, true, {}},                              // book of persons
    };
    for (const auto &c : cases) {
        requests.clear();
        answers = c.given;
        // The list and the event codes start with something in them, so the checks also show that
        // both are cleared, on cancel as well as on success.
        QList<TIndividual *> persons{jonas}; // cleared first
        TEventCodeSet codes;
        codes.set(evBIRT);
        EXPECT_EQ(form->SelectOutputParameters(c.graphType, persons, codes), c.result) << c.graphType;
        EXPECT_EQ(requests.size(), c.questions) << c.graphType;
        EXPECT_EQ(persons, c.persons) << c.graphType;
        EXPECT_TRUE(codes.none());
        if (!requests.isEmpty()) {
            EXPECT_EQ(requests[0].several, c.several) << c.graphType;
            EXPECT_EQ(requests[0].caption, QStringLiteral("Person"));
            EXPECT_TRUE(requests[0].preselect.isEmpty()); // no editor, no home person
        }
        // The second chooser of the cousins chart has its own caption and starts from the person
        // just chosen in the first.
        if (c.graphType == 7 && requests.size() == 2) {
            EXPECT_EQ(requests[1].caption, QStringLiteral("Person #2"));
            EXPECT_EQ(requests[1].preselect, QList<TIndividual *>{jonas});
        }
    }
    // The start person: the editor's, else the home person.
    tree->SetHomeIndividual(ada);
    answers = {QList{ada}};
    requests.clear();
    QList<TIndividual *> persons;
    TEventCodeSet codes;
    form->SelectOutputParameters(2, persons, codes);
    EXPECT_EQ(requests.value(0).preselect, QList<TIndividual *>{ada});
    // The home person is still Ada, so Jonas as the suggestion shows that the open person editor
    // goes before the home person.
    open(TShellWindowKind::PersonEditor)->indi = jonas;
    answers = {QList{ada}};
    requests.clear();
    form->SelectOutputParameters(2, persons, codes);
    EXPECT_EQ(requests.value(0).preselect, QList<TIndividual *>{jonas});

    // The event list asks the generation limits dialog, preset to occupations.
    TEventCodeSet preset;
    form->GenerationLimits = [&](int, const TEventCodeSet &p) -> std::optional<TGenerationLimitsResult> {
        preset = p;
        TGenerationLimitsResult r;
        r.eventCodes.set(evDEAT);
        r.persons = {ada};
        return r;
    };
    EXPECT_TRUE(form->SelectOutputParameters(20, persons, codes));
    EXPECT_TRUE(preset.test(evOCCU) && preset.count() == 1);
    EXPECT_TRUE(codes.test(evDEAT));
    EXPECT_EQ(persons, QList<TIndividual *>{ada});
    // std::nullopt is the cancelled limits dialog, and the call must then report false.
    form->GenerationLimits = [](int, const TEventCodeSet &) { return std::nullopt; };
    EXPECT_FALSE(form->SelectOutputParameters(20, persons, codes));
}

TEST_F(ShellCommandsTest, CurrentGraphIsTheActiveOutputElseTheLastActiveStillOpen)
{
    start();
    // The sub-window takes over this widget, so it needs no delete here. It stands for the output
    // A and lets the form find A through the active MDI window.
    auto *view = new QWidget;
    QMdiSubWindow *sub = form->MdiArea->addSubWindow(view);
    sub->show();
    FakeOutput a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log);
    a.widget = view;
    form->GraphList = {&a, &b};
    form->LastActiveGraphForm = &b;
    form->MdiArea->setActiveSubWindow(sub);
    EXPECT_EQ(form->CurrentGraph(), &a);
    // With no active sub-window the last active output counts, which is B.
    form->MdiArea->setActiveSubWindow(nullptr);
    EXPECT_EQ(form->CurrentGraph(), &b);
    // B is still noted as last active but no longer in the list, so it may not be returned. The
    // open A is not taken instead, and the result is null.
    form->GraphList = {&a};
    EXPECT_EQ(form->CurrentGraph(), nullptr);
    // Both members would otherwise keep pointing to the two outputs on the stack after the test
    // has ended.
    form->GraphList.clear();
    form->LastActiveGraphForm = nullptr;
}

TEST_F(ShellCommandsTest, TheCousinsChartHasATextOfItsOwn)
{
    start();
    const int cousins = TMainForm::OutputActionTextId(QStringLiteral("ChartCousins"));
    EXPECT_NE(cousins, TMainForm::OutputActionTextId(QStringLiteral("ChartAncestorsFan")));
    EXPECT_EQ(GetText(cousins), QStringLiteral("Cousins Chart"));
}

// ------------------------------------------------------------------ map and help

TEST_F(ShellCommandsTest, TheManualOfTheLanguageOrTheOnlyOneOrAChoice)
{
    start();
    // Only the first two numbers go into a manual's file name, so version 2.2.0 looks for names
    // ending in "2-2.pdf". The beta version further down leads to the same file.
    ProgramVersion = QStringLiteral("2.2.0");
    QDir(m_dir.path()).mkpath(QStringLiteral("manuals"));
    const QString folder = m_dir.filePath(QStringLiteral("manuals"));
    form->ManualFolders = {folder};
    QStringList offered;
    QString pick;
    // Notes the files on offer and returns pick. It stays empty throughout, which is how a
    // cancelled choice looks.
    form->ChooseManual = [&](const QStringList &files) {
        offered = files;
        return pick;
    };
    auto put = [&](const char *name) { writeFile(QDir(folder).filePath(QLatin1String(name)), "%PDF"); };
    // Clears what the last call left, asks for help and checks that callHelp is turned off, so no
    // other help handling follows. offered is not cleared here, so a test step that expects no
    // choice has to empty it first.
    auto help = [&] {
        opener->opened.clear();
        messages.clear();
        bool callHelp = true;
        EXPECT_TRUE(form->AppHelp(3, 0, callHelp));
        EXPECT_FALSE(callHelp);
    };
    help(); // none: a plain message
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_EQ(messages.size(), 1);
    put("zolt-German-2-2.pdf");
    help(); // the only one, without asking
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("zolt-German-2-2.pdf")});
    put("zolt-French-2-2.pdf");
    help(); // two others: the choice; cancelled opens nothing
    EXPECT_EQ(offered.size(), 2);
    EXPECT_TRUE(opener->opened.isEmpty());
    put("zolt-English-2-2.pdf");
    offered.clear();
    help(); // the language's own, without asking
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("zolt-English-2-2.pdf")});
    EXPECT_TRUE(offered.isEmpty());
    ProgramVersion = QStringLiteral("2.2.0 beta 3");
    opener->works = false;
    help(); // the same manual; no PDF viewer is reported
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("zolt-English-2-2.pdf")});
    EXPECT_EQ(messages.size(), 1);
    // A language file's name steers nothing outside the manual folders.
    opener->works = true;
    // This folder makes the path "zolt-/../../outside-2-2.pdf" lead somewhere: up from "zolt-" to
    // the manuals, then up to the fixture's directory. The ASSERT confirms that the file can be
    // reached that way, so an unopened file is due to the form's check of the name and not to a
    // broken path.
    QDir(folder).mkpath(QStringLiteral("zolt-"));
    writeFile(m_dir.filePath(QStringLiteral("outside-2-2.pdf")), "%PDF");
    ASSERT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("zolt-/../../outside-2-2.pdf"))).isFile());
    const QString language = LanguageName;
    LanguageName = QStringLiteral("/../../outside");
    offered.clear();
    help();
    // Put back before the checks, because the name is global.
    LanguageName = language;
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_EQ(offered.size(), 3); // the manuals in the folder, as without a name of its own
    bool callHelp = true;
    messages.clear();
    EXPECT_TRUE(form->AppHelp(1, 0, callHelp)); // other commands: nothing
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ShellCommandsTest, TheDefaultMapTypeChecksItsGalleryItem)
{
    start();
    // Sets the stored default and the checked item in one step. The standard map must lose its
    // mark, as only one map type can be the default.
    form->SetDefaultMapType(1);
    EXPECT_EQ(DefaultMapType, 1);
    EXPECT_TRUE(form->Action(QStringLiteral("MapStandardPlusGrid"))->isChecked());
    EXPECT_FALSE(form->Action(QStringLiteral("MapStandard"))->isChecked());
}

TEST_F(ShellCommandsTest, CommandsNotBuiltYetAreDisabledAndHarmless)
{
    const QString path = writeTree(QStringLiteral("family.ged"));
    start({path});
    const qsizetype persons = CurrentTree()->INDIviduals.size();
    QStringList disabled{QStringLiteral("MediaPlay"), QStringLiteral("MapZoomIn")};
    // Whether web maps are there depends on how the program was built, so the command is expected
    // to be disabled only in a build without them.
    if (!TMapForm::WebMapAvailable()) disabled << QStringLiteral("MapOSM");
    for (const QString &n : disabled) {
        const std::string name = n.toStdString();
        QAction *a = form->Action(n);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->isEnabled()) << name;
        a->setEnabled(true); // as a shortcut might reach it
        a->trigger();
    }
    // Triggering the commands by force must leave the tree as it was: the same file and the same
    // number of persons.
    EXPECT_EQ(CurrentTree()->GEDfilename, path);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), persons);
    // Without the chooser the Start page's commands do nothing.
    form->EditNewIndiExecute();
    form->EditEditIndiExecute();
    form->EditDeleteIndiExecute();
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), persons);
    EXPECT_TRUE(messages.isEmpty());
}

// From a GEDCOM file to a chart in PDF and back: the program started on a sample as a
// new user, an ancestor chart of a chosen person exported to PDF, the tree saved under
// a new name and reopened from the recent files.
TEST_F(ShellCommandsTest, ASampleChartGoesToPDFAndTheTreeReopensFromTheRecentFilesUnderItsNewName)
{
    const QString shared = QStringLiteral(ZOLT_TESTDATA_DIR "/samples/kennedy.ged");
    ASSERT_TRUE(QFile::exists(shared)) << "test data missing: " << shared.toStdString();
    // A copy of our own: an open tree is locked, and another test run may have the
    // shared file open at the same time.
    const QString sample = m_dir.filePath(QStringLiteral("kennedy.ged"));
    ASSERT_TRUE(QFile::copy(shared, sample));
    // The reader's question about unknown elements: No, without a dialog.
    SetConfirmYesNoHandler([](int) { return false; });
    start({sample});
    const qsizetype persons = CurrentTree()->INDIviduals.size();
    const qsizetype families = CurrentTree()->FAMilies.size();
    ASSERT_GT(persons, 0);
    QStringList names;
    // Names with years in the order of the records. Read again after saving and reopening, they
    // must match one by one, which checks content and order and not just the number.
    for (qsizetype i = 0; i < persons; ++i) names.append(CurrentTree()->INDIviduals.value(i)->NameAndYearsShort());

    // The chooser answers with John Fitzgerald Kennedy.
    TIndividual *chosen = nullptr;
    // The surname is compared without regard to case, since GEDCOM files often write surnames in
    // capitals. The loop stops at the first match.
    for (qsizetype i = 0; i < persons && !chosen; ++i) {
        TIndividual *p = CurrentTree()->INDIviduals.value(i);
        if (p->GetFirstName() == u"John Fitzgerald" && p->GetLastName().compare(u"Kennedy", Qt::CaseInsensitive) == 0)
            chosen = p;
    }
    ASSERT_NE(chosen, nullptr);
    form->SelectIndividual = [&](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{chosen};
    };
    QAction *chart = form->Action(QStringLiteral("ChartAncestors"));
    ASSERT_TRUE(chart->isEnabled());
    chart->trigger();
    ASSERT_EQ(form->GraphList.size(), 1);
    auto *g = dynamic_cast<TGraphForm *>(form->GraphList.first());
    ASSERT_NE(g, nullptr);
    // Points the output folder of this window into the fixture's directory, so that the test does
    // not write into the user's own documents.
    g->PersonalDir = m_dir.filePath(QStringLiteral("output"));
    EXPECT_GT(g->GraphOutput->width, 0);
    QAction *pdf = form->Action(QStringLiteral("LayoutExportToPDF"));
    ASSERT_TRUE(pdf->isEnabled());
    // Saved where the dialog says; a name typed without extension gets ".pdf".
    QDir().mkpath(g->PersonalDir);
    dialogs->next = TFileChoice{QDir(g->PersonalDir).filePath(QStringLiteral("Kennedy")), 1};
    pdf->trigger();
    EXPECT_EQ(dialogs->filters.value(dialogs->filters.size() - 1), QStringLiteral("PDF (*.pdf)|*.pdf"));
    const QString pdfFile = QDir(g->PersonalDir).filePath(QStringLiteral("Kennedy.pdf"));
    ASSERT_TRUE(QFile::exists(pdfFile)) << pdfFile.toStdString();
    QProcess check;
    // The PDF is checked by an outside program, which must be installed. Its exit code 0 means
    // that the file's structure is in order; it says nothing about how the page looks.
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdfFile});
    ASSERT_TRUE(check.waitForStarted(5000)) << "qpdf missing (tools/install-deps.sh)";
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    // With ZOLT_TEST_SHOT set to a file name, a picture of the form and a copy of the PDF are kept
    // for viewing. The half second gives the window time to paint.
    if (const QByteArray shot = qgetenv("ZOLT_TEST_SHOT"); !shot.isEmpty()) {
        QTest::qWait(500);
        form->grab().save(QString::fromLocal8Bit(shot));
        QFile::copy(pdfFile, QString::fromLocal8Bit(shot) + QStringLiteral(".pdf"));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // The chart stays open: the new tree closes it before the old tree goes.
    const QString copy = m_dir.filePath(QStringLiteral("Kennedy Kopie.ged"));
    dialogs->next = TFileChoice{copy, 1};
    ASSERT_TRUE(form->FileSaveAsExecute());
    // The chart points to persons of the old tree, so its window has to be gone by the time the
    // new tree is in place. Both the form's list and the MDI area are checked.
    form->FileNewExecute();
    EXPECT_TRUE(form->GraphList.isEmpty());
    EXPECT_TRUE(form->MdiArea->subWindowList().isEmpty());
    // Lets the event loop run once, so that work put off when the chart closed is done before the
    // next file is opened.
    QTest::qWait(0);
    ASSERT_EQ(MRUfiles.value(0), copy);
    form->FileOpenMRU01Execute(1);
    EXPECT_EQ(CurrentTree()->GEDfilename, copy);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), persons);
    EXPECT_EQ(CurrentTree()->FAMilies.size(), families);
    QStringList again;
    for (qsizetype i = 0; i < CurrentTree()->INDIviduals.size(); ++i)
        again.append(CurrentTree()->INDIviduals.value(i)->NameAndYearsShort());
    EXPECT_EQ(again, names);
    // The handler is global, so the normal question returns for later tests.
    SetConfirmYesNoHandler({});
}

TEST_F(ShellCommandsTest, TheTaskCheckTellsHowManyTasksItAdded)
{
    start({writeTree(QStringLiteral("family.ged"))});
    // Adds a set number of tasks in place of the real checks, so the expected number in the
    // message is known exactly.
    struct AddingChecks : TTaskCheckRunner {
        int add = 0;
        void RunForTree(TFamTree *tree) override
        {
            for (int i = 0; i < add; ++i) tree->TASKs.append(new TTask(tree));
            tree->hasnewtasks = add > 0;
        }
    } checks;
    // The runner is global and checks is a local object, so the one installed before is kept and
    // put back at the end.
    TTaskCheckRunner *installed = TaskCheckRunner();
    SetTaskCheckRunner(&checks);
    // One case each for none, one and several, which need different wording. The tasks stay in the
    // tree between rounds: after the second round it already has one added, and the third must
    // still say 3 and not 4, so only the tasks of the current run count.
    const std::pair<int, const char *> cases[] = {
        {0, "The check found no new tasks."}, {1, "The check found 1 new task."}, {3, "The check found 3 new tasks."}};
    for (const auto &[added, text] : cases) {
        messages.clear();
        checks.add = added;
        form->EditTaskCheckNowExecute();
        EXPECT_EQ(messages, QStringList{QLatin1String(text)});
    }
    SetTaskCheckRunner(installed);
}
