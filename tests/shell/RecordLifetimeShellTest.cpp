// Records freed in one window while other windows and outputs show them: each case
// as a user meets it, on the program started as main() starts it.
#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "controls/QuorSmartEdit.h"
#include "designer/Graph.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesEvent.h"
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
#include "controls/AttachmentLists.h"
#include "output/GraphReps.h"
#include "people/EditNote.h"
#include "people/EditTask.h"
#include "people/Merge.h"
#include "people/MergeAuto.h"
#include "people/NamesForm.h"
#include "people/NotesForm.h"
#include "people/TaskForm.h"
#include "platform/ZoltEvents.h"
#include "records/EditEvent.h"
#include "records/EditLocation.h"
#include "records/EditMultimedia.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"
#include "records/Locations.h"
#include "records/Media.h"
#include "records/MediaForm.h"
#include "records/SourcesForm.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

// Hans and Anna with their son Karl; Karl is in the file twice, his double with a
// note nobody else has. Otto is the only partner of a family whose child is Karl's double.
const QByteArray kTree =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n1 BIRT\n2 DATE 1900\n2 PLAC Bonn\n"
    "1 SOUR @S1@\n2 PAGE 3\n1 OBJE @M1@\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Anna /Schmidt/\n1 SEX F\n1 SOUR @S2@\n2 PAGE 7\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Karl /Meier/\n1 SEX M\n1 BIRT\n2 DATE 1930\n1 SOUR @S3@\n1 FAMC @F1@\n"
    "0 @I4@ INDI\n1 NAME Karl /Meier/\n1 SEX M\n1 OBJE @M2@\n1 NOTE @N1@\n1 FAMC @F2@\n"
    "0 @I5@ INDI\n1 NAME Otto /Lang/\n1 SEX M\n1 FAMS @F2@\n"
    "0 @I6@ INDI\n1 NAME Ann /Frei/\n1 SEX F\n1 BIRT\n2 DATE 1900\n1 DEAT\n2 DATE 1890\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 MARR\n2 DATE 1925\n"
    "0 @F2@ FAM\n1 HUSB @I5@\n1 CHIL @I4@\n1 MARR\n2 DATE 1928\n"
    "0 @S1@ SOUR\n1 TITL Kirchenbuch Bonn\n1 REPO @R1@\n1 DATA\n2 EVEN BIRT\n3 PLAC Bonn\n"
    "0 @S2@ SOUR\n1 TITL Census 1900\n"
    "0 @S3@ SOUR\n1 TITL Adressbuch 1910\n"
    "0 @R1@ REPO\n1 NAME Stadtarchiv\n"
    "0 @M1@ OBJE\n1 FILE hans.png\n2 FORM png\n2 TITL Hans photo\n"
    "0 @M2@ OBJE\n1 FILE karl.png\n2 FORM png\n2 TITL Karl photo\n"
    "0 @T1@ _TODO\n1 TITL Find baptism\n1 REF @I1@\n"
    "0 @N1@ NOTE Karl in the census\n"
    "0 TRLR\n";

class RecordLifetimeShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        SetConfirmYesNoHandler([](int) { return true; });
        const QString path = m_dir.filePath(QStringLiteral("lifetime.ged"));
        writeFile(path, kTree);
        for (const char *file : {"hans.png", "karl.png"}) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            ASSERT_TRUE(picture.save(m_dir.filePath(QLatin1String(file))));
        }
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
        // The task checks after opening take one person per part, as on a large
        // tree: they go on while the windows free records.
        form->TaskCheckPartMs = 0;
        form->Prompts.message = [](const QString &, const QString &) {};
        form->AskDeleteIndividuals = [](const QString &, int) { return true; };
        form->resize(1400, 900);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_NE(CurrentTree(), nullptr);
        ASSERT_EQ(CurrentTree()->INDIviduals.size(), 6);
        SourcesConfirmHook = [](int) { return true; };
        TMediaForm::AskDeleteMedium = [](QWidget *, TMultimedia *) { return true; };
        savedMessage = TEditMultimediaForm::ShowMessage;
        TEditMultimediaForm::ShowMessage = [](QWidget *, const QString &, const QString &) {};
    }
    void TearDown() override
    {
        TEditMultimediaForm::ShowMessage = savedMessage;
        SourcesConfirmHook = nullptr;
        TMediaForm::AskDeleteMedium = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible() && w->testAttribute(Qt::WA_DeleteOnClose)) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form.reset();
        SetConfirmYesNoHandler({});
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }

    TIndividual *person(const char *first, int nth = 0) const
    {
        for (TIndividual *p : CurrentTree()->INDIviduals)
            if (p->GetFirstName() == QLatin1String(first) && nth-- == 0) return p;
        return nullptr;
    }
    TSource *source(const char *title) const
    {
        for (TSource *s : CurrentTree()->SOURces)
            if (s->title.join(u' ') == QLatin1String(title)) return s;
        return nullptr;
    }
    TMultimedia *medium(const char *title) const
    {
        for (TMultimedia *m : CurrentTree()->Multimedias)
            if (m->title == QLatin1String(title)) return m;
        return nullptr;
    }
    // An output from the ribbon, the chooser answering with the persons given.
    TGraphForm *output(TGraphType type, QList<TIndividual *> persons = {})
    {
        form->SelectIndividual = [persons](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return persons;
        };
        return dynamic_cast<TGraphForm *>(form->AddGraph(int(type)));
    }
    // The text of every page of the output, as a saved text file holds it.
    static QString text(TGraphForm *g)
    {
        g->PrepareAllPages();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        g->GraphOutput->RenderTXT(buffer);
        return QString::fromLatin1(buffer.data());
    }
    // What a user does next in an output window: a margin drag lays it out again, the
    // preview is painted, and each box is clicked.
    static void useOutput(TGraphForm *g)
    {
        g->MarginChange();
        (void)g->grab();
        g->PrepareAllDisplayLists();
        if (!g->GraphOutput) return;
        for (double x = 5; x < 200; x += 15)
            for (double y = 5; y < 280; y += 15)
                if (TLayoutRep *rep = g->GraphOutput->RepAt(1, x, y)) {
                    g->menu_rep = rep;
                    g->GotoSourceExecute();
                    g->GotoTaskExecute();
                    g->GotoLocationExecute();
                }
        g->menu_rep = nullptr;
    }
    static void settle() { QTest::qWait(20); }

    std::unique_ptr<TMainForm> form;
    decltype(TEditMultimediaForm::ShowMessage) savedMessage;
};

// Every way a record shown in an output is freed: the output is built again without
// it at the next thing the user does, and keeps working.
class OutputFollowsTest : public RecordLifetimeShellTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(OutputFollowsTest, OutputIsBuiltAgainWithoutTheFreedRecord)
{
    struct Case {
        TGraphType type;
        const char *gone;
        std::function<void()> free;
    };
    const std::vector<Case> cases = {
        {gtSources, "Kirchenbuch Bonn",
         [&] {
             form->Action(QStringLiteral("EditSources"))->trigger();
             SourcesForm->Tree->setCurrentItem(SourcesForm->NodeOf(source("Kirchenbuch Bonn")));
             SourcesForm->DeleteClick();
         }},
        {gtSources, "Census 1900",
         [&] {
             form->Action(QStringLiteral("EditSources"))->trigger();
             SourcesForm->Tree->clearSelection();
             SourcesForm->NodeOf(source("Kirchenbuch Bonn"))->setSelected(true);
             SourcesForm->NodeOf(source("Census 1900"))->setSelected(true);
             SourcesForm->MergeClick();
         }},
        {gtTasks, "Find baptism",
         [&] {
             form->Action(QStringLiteral("EditTasks"))->trigger();
             ASSERT_NE(TaskForm, nullptr);
             TaskForm->ConfirmDelete = [] { return true; };
             TaskForm->SelectTasks({CurrentTree()->TASKs.first()});
             TaskForm->DeleteTaskClick();
         }},
        {gtFamilyList, "Lang",
         [&] {
             // Otto is the only partner of his family, which goes with him.
             form->SelectIndividual = [this](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
                 return QList<TIndividual *>{person("Otto")};
             };
             form->EditDeleteIndiExecute();
         }},
    };
    const Case &c = cases.at(size_t(GetParam()));
    TGraphForm *g = output(c.type, {person("Hans"), person("Anna"), person("Karl"), person("Karl", 1), person("Otto")});
    ASSERT_NE(g, nullptr);
    useOutput(g);
    ASSERT_TRUE(text(g).contains(QLatin1String(c.gone))) << text(g).toStdString();
    c.free();
    // At once, before the event loop turns: the user drags a margin and clicks.
    useOutput(g);
    settle();
    ASSERT_TRUE(form->GraphList.contains(g));
    EXPECT_FALSE(text(g).contains(QLatin1String(c.gone))) << text(g).toStdString();
    useOutput(g);
}

// Sources window Delete and merge, task window Delete, a family freed with its last partner.
INSTANTIATE_TEST_SUITE_P(EachPath, OutputFollowsTest, ::testing::Range(0, 4));

// "Check tasks now" frees an automatic task whose fault was mended meanwhile: a task
// list showing it is built again without it.
TEST_F(RecordLifetimeShellTest, CheckTasksNowFreesAMendedTaskAnOutputShows)
{
    form->EditTaskCheckNowExecute();
    TTask *raised = nullptr;
    for (TTask *t : CurrentTree()->TASKs)
        if (t->automatic) raised = t;
    ASSERT_NE(raised, nullptr);
    raised->autodelete = true;
    const QString title = raised->title;
    TGraphForm *g = output(gtTasks);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(text(g).contains(title)) << text(g).toStdString();
    for (TEvent *ev : person("Ann")->Events())
        if (ev->code == evDEAT) ev->FDate.SetGEDstr("1950");
    form->EditTaskCheckNowExecute();
    ASSERT_FALSE(CurrentTree()->TASKs.contains(raised));
    useOutput(g);
    settle();
    EXPECT_FALSE(text(g).contains(title)) << text(g).toStdString();
    EXPECT_TRUE(text(g).contains(QStringLiteral("Find baptism")));
}

// A chart whose start person is deleted closes; another chart showing the person
// is built again without the person.
TEST_F(RecordLifetimeShellTest, ChartsCloseWithTheirStartPersonAndFollowOtherDeletions)
{
    TGraphForm *ofHans = output(gtDescendants, {person("Hans")});
    TGraphForm *ofKarl = output(gtAncestors, {person("Karl")});
    ASSERT_NE(ofHans, nullptr);
    ASSERT_NE(ofKarl, nullptr);
    // Whether a person has a box in an output.
    auto boxed = [](TIndividual *p, TGraphForm *g) {
        if (p->Freps)
            for (TRep *r : *p->Freps)
                if (r->parentoutput == g->GraphOutput) return true;
        return false;
    };
    ASSERT_TRUE(boxed(person("Hans"), ofKarl));
    form->SelectIndividual = [this](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{person("Hans")};
    };
    form->EditDeleteIndiExecute();
    useOutput(ofKarl);
    settle();
    EXPECT_FALSE(form->GraphList.contains(ofHans));
    ASSERT_TRUE(form->GraphList.contains(ofKarl));
    EXPECT_TRUE(boxed(person("Anna"), ofKarl));
    useOutput(ofKarl);
}

// The sources window lists who cites a source; a person deleted meanwhile leaves the
// list at once, and Remove and Go to find nothing to act on.
TEST_F(RecordLifetimeShellTest, SourcesWindowLetsGoOfADeletedPerson)
{
    form->Action(QStringLiteral("EditSources"))->trigger();
    ASSERT_NE(SourcesForm, nullptr);
    TSource *kb = source("Kirchenbuch Bonn");
    SourcesForm->Tree->setCurrentItem(SourcesForm->NodeOf(kb));
    ASSERT_EQ(SourcesForm->Persons->count(), 1);
    SourcesForm->Persons->setCurrentRow(0);
    form->SelectIndividual = [this](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{person("Hans")};
    };
    form->EditDeleteIndiExecute();
    EXPECT_TRUE(SourcesForm->Persons->item(0)->isHidden());
    EXPECT_FALSE(SourcesForm->GoToButton->isEnabled());
    SourcesForm->RemoveClick();
    SourcesForm->GoToClick();
    EXPECT_EQ(form->Window(TShellWindowKind::PersonEditor), nullptr);
    settle();
    EXPECT_EQ(SourcesForm->Persons->count(), 0);
    EXPECT_NE(SourcesForm->NodeOf(kb), nullptr);
}

// The source editor on a citation of a person who is then deleted: closing it writes
// nothing, and the editor keeps the source.
TEST_F(RecordLifetimeShellTest, SourceEditorWritesNoCitationOfADeletedPerson)
{
    TIndividual *hans = person("Hans");
    TSourceCit *cit = hans->SourceCit(0);
    form->ShowObject(cit);
    ASSERT_NE(EditSourceForm, nullptr);
    TEditSourceForm *editor = EditSourceForm;
    ASSERT_EQ(editor->scit, cit);
    editor->Page->setText(QStringLiteral("99"));
    form->SelectIndividual = [hans](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{hans};
    };
    form->EditDeleteIndiExecute();
    EXPECT_EQ(editor->scit, nullptr);
    editor->GetData();
    settle();
    ASSERT_EQ(EditSourceForm, editor);
    EXPECT_EQ(editor->src, source("Kirchenbuch Bonn"));
    EXPECT_EQ(editor->SourceCits->count(), 0);
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(EditSourceForm, nullptr);
    EXPECT_EQ(source("Kirchenbuch Bonn")->title.join(u' '), QStringLiteral("Kirchenbuch Bonn"));
}

// An open event editor follows the notes, sources and media windows at once, not
// only when it is activated again; its page tabs show whether a list is empty, and
// it closes with its owner.
TEST_F(RecordLifetimeShellTest, EventEditorFollowsTheOtherWindows)
{
    TIndividual *hans = person("Hans");
    TEvent *birth = nullptr;
    for (TEvent *ev : hans->Events())
        if (ev->code == evBIRT) birth = ev;
    ASSERT_NE(birth, nullptr);
    auto *cit = new TSourceCit(CurrentTree());
    cit->SetSource(source("Census 1900"));
    birth->AddSourceCit(cit);
    auto *note = new TNote({}, CurrentTree());
    note->Text = QStringList{QStringLiteral("Baptised the same day")};
    birth->AddNote(note);
    birth->AddMedium(medium("Hans photo"));

    MainWindow()->ShowEventEditor(birth, false, hans->namefirstlast(), hans, false);
    TEditEventForm *editor = EditEventForm;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::EventEditor), editor);
    struct Page {
        TAttachmentList *list;
        int empty, full;
    };
    const Page pages[] = {{editor->SourceCits, 43, 51}, {editor->Notes, 3, 49}, {editor->Media, 4, 50}};
    const auto tabPicture = [&](const Page &page) {
        return editor->Pages->tabIcon(editor->Pages->indexOf(page.list)).cacheKey();
    };
    for (const Page &page : pages) {
        ASSERT_EQ(page.list->List->count(), 1) << page.list->objectName().toStdString();
        EXPECT_EQ(tabPicture(page), form->RibbonImages.value(page.full).cacheKey());
    }

    // Each list empties while the other window acts, before any event is handled.
    form->Action(QStringLiteral("EditNotes"))->trigger();
    ASSERT_NE(NotesForm, nullptr);
    NotesForm->NotesList->setCurrentRow(int(NotesForm->ListedNotes().indexOf(note)));
    NotesForm->DeleteClick();
    EXPECT_EQ(editor->Notes->List->count(), 0);
    form->Action(QStringLiteral("EditSources"))->trigger();
    SourcesForm->Tree->setCurrentItem(SourcesForm->NodeOf(source("Census 1900")));
    SourcesForm->DeleteClick();
    EXPECT_EQ(editor->SourceCits->List->count(), 0);
    form->Action(QStringLiteral("EditMedia"))->trigger();
    MediaForm->SelectMedium(medium("Hans photo"));
    MediaForm->DeleteClick();
    EXPECT_EQ(editor->Media->List->count(), 0);
    for (const Page &page : pages)
        EXPECT_EQ(tabPicture(page), form->RibbonImages.value(page.empty).cacheKey())
            << page.list->objectName().toStdString();

    // Deleting the owner closes the editor, and the main window lets go of it.
    form->SelectIndividual = [hans](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{hans};
    };
    form->EditDeleteIndiExecute();
    EXPECT_EQ(form->Window(TShellWindowKind::EventEditor), nullptr);
    EXPECT_EQ(EditEventForm, nullptr);
    settle();
}

// The media window deletes a medium a viewer shows: the viewer closes and writes nothing.
TEST_F(RecordLifetimeShellTest, MediaWindowDeleteClosesTheViewer)
{
    form->Action(QStringLiteral("EditMedia"))->trigger();
    ASSERT_NE(MediaForm, nullptr);
    TMultimedia *hansPhoto = medium("Hans photo");
    ASSERT_EQ(OpenMedium(*hansPhoto, form.get()), TOpenMediumResult::ViewerOpened);
    ASSERT_EQ(form->MediumViewers.size(), 1);
    auto *viewer = dynamic_cast<TEditMultimediaForm *>(form->MediumViewers.first());
    MediaForm->SelectMedium(hansPhoto);
    MediaForm->DeleteClick();
    EXPECT_EQ(viewer->curmm, nullptr);
    // Typing in the viewer's title before it closes reaches no record.
    viewer->TitleEdit->setText(QStringLiteral("typed"));
    settle();
    EXPECT_TRUE(form->MediumViewers.isEmpty());
    EXPECT_EQ(MediaForm->ListedMedia().size(), 1);
    EXPECT_EQ(medium("typed"), nullptr);
}

// Merging two persons frees a medium only the merged one used: its viewer closes.
TEST_F(RecordLifetimeShellTest, MergingPersonsClosesTheViewerOfAFreedMedium)
{
    TMultimedia *karlPhoto = medium("Karl photo");
    ASSERT_EQ(OpenMedium(*karlPhoto, form.get()), TOpenMediumResult::ViewerOpened);
    ASSERT_EQ(form->MediumViewers.size(), 1);
    form->Action(QStringLiteral("EditMergeDuplicates"))->trigger();
    ASSERT_NE(MergeForm, nullptr);
    QList<TIndividual *> choices{person("Karl"), person("Karl", 1)};
    MergeForm->ChoosePerson = [&](TIndividual *) { return choices.takeFirst(); };
    MergeForm->ChooseKeepClick();
    MergeForm->ChooseMergeClick();
    // The keep person does not take the medium over.
    bool unchecked = false;
    for (int i = 0; i < MergeForm->tasks.size(); ++i)
        if (MergeForm->tasks[i].info.as<TMultimedia>() == karlPhoto) {
            MergeForm->TaskList->item(i)->setCheckState(Qt::Unchecked);
            unchecked = true;
        }
    ASSERT_TRUE(unchecked);
    MergeForm->MergeButtonClick();
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 5);
    EXPECT_EQ(medium("Karl photo"), nullptr);
    settle();
    EXPECT_TRUE(form->MediumViewers.isEmpty());
}

// The source editor opens a recorded event's place once its click is over; a place
// freed before then opens nothing. The message carries no pointer.
TEST_F(RecordLifetimeShellTest, PostedShowObjectOfAFreedRecordOpensNothing)
{
    form->ShowObject(source("Kirchenbuch Bonn"));
    ASSERT_NE(EditSourceForm, nullptr);
    ASSERT_EQ(EditSourceForm->RecordedEvents->rowCount(), 1);
    TLocation *bonn = CurrentTree()->Locations.GetItemByName(QStringLiteral("Bonn"));
    ASSERT_NE(bonn, nullptr);
    EditSourceForm->RecordedEvents->setCurrentCell(0, 0);
    EditSourceForm->RecordedEventButtonClick();
    CurrentTree()->Locations.RemoveItem(bonn);
    delete bonn;
    settle();
    EXPECT_EQ(form->Window(TShellWindowKind::PlaceEditor), nullptr);

    // The same click on a place that stays opens its editor.
    EditSourceForm->RecordedEvents->setCurrentCell(0, 0);
    TLocation *again = CurrentTree()->Locations.GetItemByName(QStringLiteral("Bonn"));
    EditSourceForm->RecordedEventButtonClick();
    settle();
    ASSERT_NE(form->Window(TShellWindowKind::PlaceEditor), nullptr);
    EXPECT_EQ(form->Window(TShellWindowKind::PlaceEditor)->EditedRecord(), again);
}

// One tour over every kind of window: index windows, editors, a medium viewer and the
// outputs whose records can go are open while records are deleted and merged through
// the windows' own commands. After each step the user works on in every open window;
// what they see never holds a freed record.
TEST_F(RecordLifetimeShellTest, TourDeletingThroughEveryWindowWhileAllAreOpen)
{
    using K = TShellWindowKind;
    TFamTree *tree = CurrentTree();
    for (const char *list :
         {"EditSources", "EditMedia", "EditTasks", "EditNotes", "EditLocations", "EditLastNames"})
        form->Action(QLatin1String(list))->trigger();
    ASSERT_EQ(OpenMedium(*medium("Hans photo"), form.get()), TOpenMediumResult::ViewerOpened);
    const QList<TIndividual *> all(tree->INDIviduals.begin(), tree->INDIviduals.end());
    QList<TGraphForm *> outputs;
    for (TGraphType t : {gtSources, gtTasks, gtFamilyList, gtLocations, gtIndiList})
        outputs << output(t, all);
    outputs << output(gtDescendants, {person("Hans")}) << output(gtAncestors, {person("Karl")});
    for (TGraphForm *g : outputs) ASSERT_NE(g, nullptr);
    auto openEditors = [&] {
        form->ShowObject(source("Census 1900") ? source("Census 1900") : tree->SOURces.value(0));
        form->ShowObject(tree->Locations.value(0));
        form->ShowObject(tree->REPOsitories.value(0));
        form->ShowObject(tree->TASKs.value(0));
        form->ShowObject(person("Karl"));
    };
    openEditors();

    // What a user does next everywhere: each output is laid out, painted and clicked,
    // each list shows its first row and goes to it, every window is painted.
    auto next = [&](const char *step) {
        SCOPED_TRACE(step);
        for (TOutputWindowView *v : QList<TOutputWindowView *>(form->GraphList))
            if (auto *g = dynamic_cast<TGraphForm *>(v)) useOutput(g);
        for (K kind : {K::SourcesList, K::MediaList, K::TaskList, K::NotesList, K::PlacesList})
            if (IShellWindow *w = form->Window(kind)) w->Rebuild(rbAll);
        if (SourcesForm && SourcesForm->Tree->topLevelItemCount() > 0) {
            SourcesForm->Tree->setCurrentItem(SourcesForm->Tree->topLevelItem(0));
            SourcesForm->Persons->setCurrentRow(0);
            SourcesForm->GoToClick();
        }
        if (MediaForm && !MediaForm->ListedMedia().isEmpty()) {
            MediaForm->SelectMedium(MediaForm->ListedMedia().first());
            MediaForm->People->setCurrentRow(0);
            MediaForm->GoToClick();
        }
        if (LocationsForm && LocationsForm->SelectName(QStringLiteral("Bonn"))) {
            LocationsForm->ListboxClick();
            LocationsForm->GotoPersonClick();
        }
        if (TNamesForm *surnames = NamesForms[emLastnames];
            surnames && surnames->ValueList->count() > 0) {
            surnames->ValueList->setCurrentRow(0);
            surnames->PersonList->setCurrentRow(0);
            surnames->GotoClick();
        }
        if (NotesForm && !NotesForm->ListedNotes().isEmpty()) {
            NotesForm->SelectNote(NotesForm->ListedNotes().first());
            NotesForm->UsersList->setCurrentRow(0);
            NotesForm->GoToClick();
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) (void)w->grab();
        settle();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) (void)w->grab();
    };
    // Every output's text: the deleted record must not be in any.
    auto shown = [&](const QString &what) {
        QStringList in;
        for (TOutputWindowView *v : QList<TOutputWindowView *>(form->GraphList))
            if (auto *g = dynamic_cast<TGraphForm *>(v); g && text(g).contains(what)) in << g->windowTitle();
        return in;
    };
    next("all open");
    ASSERT_FALSE(shown(QStringLiteral("Kirchenbuch Bonn")).isEmpty());

    // Sources window: Delete.
    SourcesForm->Tree->setCurrentItem(SourcesForm->NodeOf(source("Kirchenbuch Bonn")));
    SourcesForm->DeleteClick();
    next("source deleted");
    EXPECT_EQ(shown(QStringLiteral("Kirchenbuch Bonn")), QStringList());

    // Task window: Delete.
    TaskForm->ConfirmDelete = [] { return true; };
    TaskForm->SelectTasks({tree->TASKs.first()});
    TaskForm->DeleteTaskClick();
    next("task deleted");
    EXPECT_EQ(shown(QStringLiteral("Find baptism")), QStringList());
    EXPECT_EQ(form->Window(K::TaskEditor), nullptr);

    // Media window: Delete; its viewer closes.
    MediaForm->SelectMedium(medium("Hans photo"));
    MediaForm->DeleteClick();
    next("medium deleted");
    EXPECT_TRUE(form->MediumViewers.isEmpty());
    EXPECT_EQ(MediaForm->ListedMedia().size(), 1);

    // Sources window: merge the two sources left.
    openEditors();
    SourcesForm->Tree->clearSelection();
    SourcesForm->NodeOf(source("Census 1900"))->setSelected(true);
    SourcesForm->NodeOf(source("Adressbuch 1910"))->setSelected(true);
    SourcesForm->MergeClick();
    next("sources merged");
    ASSERT_EQ(tree->SOURces.size(), 1);
    const QString mergedAway = source("Census 1900") ? QStringLiteral("Adressbuch 1910") : QStringLiteral("Census 1900");
    EXPECT_EQ(shown(mergedAway), QStringList());

    // Merge window: the two Karls.
    form->Action(QStringLiteral("EditMergeDuplicates"))->trigger();
    ASSERT_NE(MergeForm, nullptr);
    QList<TIndividual *> choices{person("Karl"), person("Karl", 1)};
    MergeForm->ChoosePerson = [&](TIndividual *) { return choices.takeFirst(); };
    MergeForm->ChooseKeepClick();
    MergeForm->ChooseMergeClick();
    MergeForm->MergeButtonClick();
    next("persons merged");
    EXPECT_EQ(person("Karl", 1), nullptr);

    // Notes window: Delete, with an editor open on the note.
    ASSERT_EQ(tree->Notes.size(), 1);
    EditExistingNote(tree->Notes.value(0), QString())->Memo->setPlainText(QStringLiteral("typed"));
    NotesForm->SelectNote(tree->Notes.value(0));
    NotesForm->DeleteClick();
    next("note deleted");
    EXPECT_TRUE(tree->Notes.isEmpty());
    EXPECT_TRUE(NotesForm->ListedNotes().isEmpty());
    EXPECT_TRUE(NoteEditors().isEmpty());

    // A place record goes while its editor and the places window show it.
    form->ShowObject(tree->Locations.GetItemByName(QStringLiteral("Bonn")));
    ASSERT_NE(form->Window(K::PlaceEditor), nullptr);
    delete tree->Locations.GetItemByName(QStringLiteral("Bonn"));
    next("place freed");
    EXPECT_EQ(form->Window(K::PlaceEditor), nullptr);

    // Start page: delete Anna.
    openEditors();
    form->ShowObject(person("Anna"));
    form->SelectIndividual = [this](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{person("Anna")};
    };
    form->EditDeleteIndiExecute();
    next("person deleted");
    EXPECT_EQ(shown(QStringLiteral("Schmidt")), QStringList());

    // The task checks, twice: raised, then mended and freed.
    form->EditTaskCheckNowExecute();
    next("tasks checked");
    for (TTask *t : tree->TASKs) t->autodelete = true;
    for (TEvent *ev : person("Ann")->Events())
        if (ev->code == evDEAT) ev->FDate.SetGEDstr("1950");
    form->EditTaskCheckNowExecute();
    next("tasks checked again");

    // Start page: delete the start person of the descendants chart, whose birth
    // is open in the event editor; both close.
    ShowEventEditor(person("Hans")->Event(0), true, QString(), person("Hans"), false);
    ASSERT_NE(EditEventForm, nullptr);
    EditEventForm->Date->setText(QStringLiteral("1901"));
    form->SelectIndividual = [this](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{person("Hans")};
    };
    form->EditDeleteIndiExecute();
    next("start person deleted");
    EXPECT_EQ(EditEventForm, nullptr);
    EXPECT_FALSE(form->GraphList.contains(outputs[5]));
    EXPECT_EQ(shown(QStringLiteral("Hans")), QStringList());

    // Closing each editor writes nothing into freed records.
    for (K kind : {K::PersonEditor, K::SourceEditor, K::PlaceEditor, K::TaskEditor, K::EventEditor})
        if (IShellWindow *w = form->Window(kind)) w->Close();
    for (IShellWindow *w : QList<IShellWindow *>(form->RepositoryEditors)) w->Close();
    next("editors closed");
}

// An editor open on a record that another window's command frees closes once the
// freeing is over, and writes nothing into it, not even on the way out.
class EditorFollowsTest : public RecordLifetimeShellTest, public ::testing::WithParamInterface<int>
{
protected:
    void deletePerson(TIndividual *p)
    {
        form->SelectIndividual =
            [p](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{p};
        };
        form->EditDeleteIndiExecute();
    }
    // The merge window merges the second Karl into the first without the lines
    // that would keep his note and photo: both are freed with him.
    void mergeKarlsDroppingTheirNoteAndPhoto()
    {
        form->Action(QStringLiteral("EditMergeDuplicates"))->trigger();
        ASSERT_NE(MergeForm, nullptr);
        QList<TIndividual *> choices{person("Karl"), person("Karl", 1)};
        MergeForm->ChoosePerson = [&](TIndividual *) { return choices.takeFirst(); };
        MergeForm->ChooseKeepClick();
        MergeForm->ChooseMergeClick();
        for (int i = 0; i < MergeForm->tasks.size(); ++i)
            if (MergeForm->tasks[i].info.as<TNote>() || MergeForm->tasks[i].info.as<TMultimedia>())
                MergeForm->TaskList->item(i)->setCheckState(Qt::Unchecked);
        MergeForm->MergeButtonClick();
    }
};

TEST_P(EditorFollowsTest, EditorClosesWithoutWriting)
{
    TFamTree *tree = CurrentTree();
    struct Case {
        const char *name;
        // Opens the editor, types into it and answers it.
        std::function<QWidget *()> open;
        std::function<void()> free;
        // What the user sees afterwards.
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"event editor, person deleted",
         [&]() -> QWidget * {
             TIndividual *hans = person("Hans");
             ShowEventEditor(hans->Event(0), true, QString(), hans, false);
             EditEventForm->Date->setText(QStringLiteral("1901"));
             EditEventForm->Location->setText(QStringLiteral("Köln"));
             return EditEventForm;
         },
         [&] { deletePerson(person("Hans")); }, [&] { EXPECT_EQ(EditEventForm, nullptr); }},
        {"event editor, family freed with its only partner",
         [&]() -> QWidget * {
             TFamily *f = person("Otto")->GetMarriage(0);
             ShowEventEditor(f->Event(0), true, QString(), f, false);
             EditEventForm->Date->setText(QStringLiteral("1929"));
             return EditEventForm;
         },
         [&] { deletePerson(person("Otto")); }, [&] { EXPECT_EQ(EditEventForm, nullptr); }},
        {"place editor, place freed",
         [&]() -> QWidget * {
             form->ShowObject(tree->Locations.GetItemByName(QStringLiteral("Bonn")));
             EditLocationForm->Edit1->setText(QStringLiteral("Bad Godesberg"));
             return EditLocationForm;
         },
         [&] { delete tree->Locations.GetItemByName(QStringLiteral("Bonn")); },
         [&] {
             EXPECT_EQ(form->Window(TShellWindowKind::PlaceEditor), nullptr);
             // The rename was not carried into the events.
             EXPECT_EQ(person("Hans")->Event(0)->place.name, QStringLiteral("Bonn"));
         }},
        {"repository editor, repository deleted in the sources window",
         [&]() -> QWidget * {
             form->ShowObject(tree->REPOsitories.value(0));
             auto *editor = dynamic_cast<TEditRepositoryForm *>(form->RepositoryEditors.value(0));
             editor->Name->setText(QStringLiteral("Landesarchiv"));
             return editor;
         },
         [&] {
             form->Action(QStringLiteral("EditSources"))->trigger();
             SourcesForm->Tree->setCurrentItem(SourcesForm->NodeOf(tree->REPOsitories.value(0)));
             SourcesForm->DeleteClick();
         },
         [&] {
             EXPECT_TRUE(form->RepositoryEditors.isEmpty());
             // Nothing made the repository anew from the editor's fields.
             EXPECT_TRUE(tree->REPOsitories.isEmpty());
         }},
        {"task editor, automatic task freed by the checks",
         [&]() -> QWidget * {
             form->EditTaskCheckNowExecute();
             TTask *raised = nullptr;
             for (TTask *t : tree->TASKs)
                 if (t->automatic) raised = t;
             raised->autodelete = true;
             form->ShowObject(raised);
             EditTaskForm->TitleEdit->setText(QStringLiteral("typed"));
             return EditTaskForm;
         },
         [&] {
             for (TEvent *ev : person("Ann")->Events())
                 if (ev->code == evDEAT) ev->FDate.SetGEDstr("1950");
             form->EditTaskCheckNowExecute();
         },
         [&] {
             EXPECT_EQ(EditTaskForm, nullptr);
             for (TTask *t : tree->TASKs)
                 EXPECT_NE(t->title, QStringLiteral("typed"));
         }},
        {"note editor, note freed by a merge",
         [&]() -> QWidget * {
             TEditNoteForm *editor = EditExistingNote(tree->Notes.value(0), QString());
             editor->Memo->setPlainText(QStringLiteral("typed"));
             return editor;
         },
         [&] { mergeKarlsDroppingTheirNoteAndPhoto(); },
         [&] {
             EXPECT_TRUE(NoteEditors().isEmpty());
             EXPECT_TRUE(tree->Notes.isEmpty());
         }},
    };
    const Case &c = cases.at(size_t(GetParam()));
    SCOPED_TRACE(c.name);
    QPointer<QWidget> editor = c.open();
    ASSERT_NE(editor, nullptr);
    c.free();
    // Before the event loop turns the user leaves the editor: it is deactivated,
    // painted, and OK or its close box is clicked.
    QEvent deactivate(QEvent::ActivationChange);
    QCoreApplication::sendEvent(editor, &deactivate);
    (void)editor->grab();
    if (auto *note = qobject_cast<TEditNoteForm *>(editor)) note->OKClick();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
    c.check();
}

INSTANTIATE_TEST_SUITE_P(EachEditor, EditorFollowsTest, ::testing::Range(0, 6));

// The index windows, value lists and merge windows list what another window's
// command frees: its rows go at once, their commands find nothing to act on, and
// the lists are built again without it.
TEST_F(RecordLifetimeShellTest, ListsLetGoOfRecordsFreedElsewhere)
{
    auto deletePerson = [&](TIndividual *p) {
        form->SelectIndividual =
            [p](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{p};
        };
        form->EditDeleteIndiExecute();
    };
    for (const char *list : {"EditNotes", "EditLocations", "EditTasks", "EditLastNames"})
        form->Action(QLatin1String(list))->trigger();
    settle();
    ASSERT_NE(NotesForm, nullptr);
    ASSERT_NE(LocationsForm, nullptr);
    ASSERT_NE(TaskForm, nullptr);
    TNamesForm *surnames = NamesForms[emLastnames];
    ASSERT_NE(surnames, nullptr);
    for (QWidget *w :
         std::initializer_list<QWidget *>{NotesForm, LocationsForm, TaskForm, surnames})
        w->show();
    NotesForm->Rebuild();
    LocationsForm->Rebuild();
    ASSERT_TRUE(LocationsForm->SelectName(QStringLiteral("Bonn")));
    LocationsForm->ListboxClick();
    ASSERT_EQ(LocationsForm->SelectedPerson(), person("Hans"));
    for (int i = 0; i < surnames->ValueList->count(); ++i)
        if (surnames->ValueList->item(i)->text() == QLatin1String("Meier"))
            surnames->ValueList->setCurrentRow(i);
    ASSERT_EQ(surnames->ListedPersons().size(), 3);
    surnames->PersonList->setCurrentRow(0);

    // The merge window plans to give Karl his double's photo.
    form->Action(QStringLiteral("EditMergeDuplicates"))->trigger();
    QList<TIndividual *> choices{person("Karl"), person("Karl", 1)};
    MergeForm->ChoosePerson = [&](TIndividual *) { return choices.takeFirst(); };
    MergeForm->ChooseKeepClick();
    MergeForm->ChooseMergeClick();
    TMultimedia *karlPhoto = medium("Karl photo");
    auto planned = [&](const void *record) {
        for (const TMergeTaskLine &line : MergeForm->tasks)
            if (RecordKey(line.info.as<TMultimedia>()) == record) return true;
        return false;
    };
    ASSERT_TRUE(planned(karlPhoto));

    // The start page deletes Hans; the media window deletes Karl's photo.
    deletePerson(person("Hans"));
    form->Action(QStringLiteral("EditMedia"))->trigger();
    MediaForm->SelectMedium(karlPhoto);
    MediaForm->DeleteClick();

    // At once: nothing offers the freed records, and their commands do nothing.
    EXPECT_EQ(LocationsForm->SelectedPerson(), nullptr);
    LocationsForm->GotoPersonClick();
    LocationsForm->DeletePeopleClick();
    EXPECT_EQ(surnames->ListedPersons().size(), 2);
    surnames->GotoClick();
    if (IShellWindow *editor = form->Window(TShellWindowKind::PersonEditor))
        EXPECT_TRUE(CurrentTree()->INDIviduals.contains(editor->Individual()));
    EXPECT_FALSE(planned(karlPhoto));
    for (QWidget *w :
         std::initializer_list<QWidget *>{NotesForm, LocationsForm, TaskForm, surnames, MergeForm})
        (void)w->grab();

    // After the freeing the lists are built again without them.
    settle();
    // Bonn leaves the places window with the only event that named it.
    EXPECT_FALSE(LocationsForm->SelectName(QStringLiteral("Bonn")));
    EXPECT_EQ(surnames->ListedPersons().size(), 2);
    ASSERT_TRUE(MergeForm->MergeButton->isEnabled());
    MergeForm->MergeButtonClick();
    EXPECT_EQ(person("Karl", 1), nullptr);
    EXPECT_EQ(person("Karl")->MediaCount(), 0);
    settle();
    EXPECT_EQ(surnames->ListedPersons().size(), 1);
}

} // namespace
