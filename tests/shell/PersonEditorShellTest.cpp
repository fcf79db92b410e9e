#include "shell/MainForm.h"

#include "SettingsFixture.h"
#include "common/FailingDevice.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/QuorSmartEdit.h"
#include "controls/ShellDialogs.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "controls/AttachmentLists.h"
#include "controls/RichEditLine.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "people/EditName.h"
#include "people/EditNote.h"
#include "people/Indi.h"
#include "people/PortraitLoader.h"
#include "records/EditEvent.h"
#include "records/Media.h"
#include "records/MediaAddWizard.h"

#include <QCommandLinkButton>
#include "records/SourceNewOrSelect.h"

#include <QImage>
#include <utility>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace
{

// The program as a user starts it, with the real person chooser and editor.
class PersonEditorShellTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
    }
    void TearDown() override
    {
        if (IndiForm) {
            IndiForm->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        form.reset();
        IndiSelectRunHook = nullptr;
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        LoadLanguageFile(lngENGLISH, QString());
        SettingsFixture::TearDown();
    }
    std::unique_ptr<TMainForm> form;
};

TEST_F(PersonEditorShellTest, EditPersonOpensTheEditorAndClosingKeepsTheTitleHonest)
{
    const QString path = m_dir.filePath(QStringLiteral("family.ged"));
    writeFile(path, zolt::test::kSmallFamily);
    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    QAction *edit = form->Action(QStringLiteral("EditEditIndi"));
    ASSERT_TRUE(edit->isEnabled());
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("EditNewIndi")));
    TIndividual *chosen = CurrentTree()->INDIviduals.GetItem(0);
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {chosen};
        return int(QDialog::Accepted);
    };
    edit->trigger();
    ASSERT_NE(IndiForm, nullptr);
    EXPECT_EQ(IndiForm->Individual(), chosen);
    QApplication::processEvents();
    // Looked at and closed without typing: the tree stays unmodified.
    IndiForm->close();
    EXPECT_FALSE(CurrentTree()->Touched());
    EXPECT_FALSE(form->windowTitle().contains(u'*'));

    edit->trigger();
    ASSERT_NE(IndiForm, nullptr);
    IndiForm->Lastname->setText(QStringLiteral("Neuname"));
    IndiForm->close();
    EXPECT_EQ(chosen->GetLastName(), QStringLiteral("Neuname"));
    EXPECT_TRUE(form->windowTitle().contains(u'*'));
}

// The lines of the record of a saved file that holds the line given.
QStringList recordLines(const QString &file, const QString &line)
{
    QStringList record;
    for (const QString &l : file.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (l.startsWith(u"0 ")) {
            if (record.contains(line)) return record;
            record.clear();
        }
        record.append(l);
    }
    return record.contains(line) ? record : QStringList();
}

// Save As answers with the file given, as GEDCOM.
class SaveTo : public IShellFileDialogs
{
public:
    explicit SaveTo(const QString &path) : path(path) {}
    std::optional<TFileChoice> Open(QWidget *, const QString &, const QString &) override { return {}; }
    std::optional<TFileChoice> Save(QWidget *, const QString &, const QString &, const QString &) override
    {
        return TFileChoice{path, 1};
    }
    QString path;
};

// Ctrl+S saves from the editor windows too, with what is typed there and not yet
// taken over; the main window's other keys answer there as well.
TEST_F(PersonEditorShellTest, CtrlSSavesFromTheEditors)
{
    const QString path = m_dir.filePath(QStringLiteral("family.ged"));
    writeFile(path, zolt::test::kSmallFamily);
    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    TIndividual *ada = CurrentTree()->INDIviduals.GetItem(0);
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {ada};
        return int(QDialog::Accepted);
    };
    form->Action(QStringLiteral("EditEditIndi"))->trigger();
    ASSERT_NE(IndiForm, nullptr);
    IndiForm->show();
    IndiForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(IndiForm));
    IndiForm->Lastname->setFocus();
    IndiForm->Lastname->setText(QStringLiteral("Neuname"));
    QTest::keyClick(IndiForm->Lastname, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(CurrentTree()->Touched());
    EXPECT_TRUE(readFile(path).contains("1 NAME Ada /Neuname/")) << readFile(path).constData();

    // The event editor: a new event filled in there, saved from there.
    IndiForm->IndiAddEventClick();
    ASSERT_NE(EditEventForm, nullptr);
    EditEventForm->show();
    EditEventForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(EditEventForm));
    const QString eventLine = QStringLiteral("1 ") + QLatin1String(EventTag(EditEventForm->EditedEvent()->code));
    EditEventForm->Location->setFocus();
    EditEventForm->Location->setText(QStringLiteral("Hamburg"));
    IndiForm->Lastname->setText(QStringLiteral("Zweitname"));
    QTest::keyClick(EditEventForm->Location, Qt::Key_S, Qt::ControlModifier);
    // Both editors' text is in the file: the name, and the place below Ada's new event.
    const QString saved = QString::fromUtf8(readFile(path));
    EXPECT_TRUE(saved.contains(QStringLiteral("1 NAME Ada /Zweitname/"))) << saved.toStdString();
    const QStringList adas = recordLines(saved, QStringLiteral("1 NAME Ada /Zweitname/"));
    const qsizetype place = adas.indexOf(QStringLiteral("2 PLAC Hamburg"));
    ASSERT_GT(place, 0) << saved.toStdString();
    qsizetype event = place - 1;
    while (event > 0 && !adas[event].startsWith(u"1 ")) --event;
    EXPECT_EQ(adas[event], eventLine) << saved.toStdString();
    EditEventForm->close();
    QApplication::processEvents();
}

// A family of three generations entered through the person editor alone, from an
// empty tree to a saved file that a new start of the program reads back whole.
TEST_F(PersonEditorShellTest, ThreeGenerationsEnteredSavedAndReadBack)
{
    const QString path = m_dir.filePath(QStringLiteral("three.ged"));
    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
    form->Prompts.saveFileName = [&] { return path; };
    form->FileDialogs = std::make_unique<SaveTo>(path);
    form->Prompts.askSave = [] { return QMessageBox::No; };

    // The chooser answers as a user who types a name and presses Create.
    auto create = [](const QString &last, const QString &first, const QString &sex) {
        IndiSelectRunHook = [=](TIndiNewOrSelectForm *f) {
            f->LastName->setText(last);
            f->FirstNames->setText(first);
            f->genderstore = sex;
            f->CreatePerson();
            return f->result();
        };
    };
    // File New asks for the first person at once.
    create(QStringLiteral("Adler"), QStringLiteral("Paul"), QStringLiteral("M"));
    form->FileNewExecute();
    ASSERT_NE(CurrentTree(), nullptr);
    ASSERT_NE(IndiForm, nullptr);
    TIndividual *paul = IndiForm->Individual();
    ASSERT_NE(paul, nullptr);
    IndiForm->IndiEventEditors[0].Date->setText(QStringLiteral("1950"));
    IndiForm->DayExit(IndiForm->IndiEventEditors[0].Date);

    create(QStringLiteral("Adler"), QStringLiteral("Karl"), QStringLiteral("M"));
    IndiForm->ButtonSelectFatherClick();
    create(QStringLiteral("Berg"), QStringLiteral("Emma"), QStringLiteral("F"));
    IndiForm->ButtonSelectMotherClick();
    create(QStringLiteral("Clauss"), QStringLiteral("Lena"), QStringLiteral("F"));
    IndiForm->ButtonAddMarriageClick();
    IndiForm->FamEventEditors[0].Date->setText(QStringLiteral("1975"));
    IndiForm->DayExit(IndiForm->FamEventEditors[0].Date);
    create(QStringLiteral("Adler"), QStringLiteral("Tom"), QStringLiteral("M"));
    IndiForm->ButtonAddChildClick();
    create(QStringLiteral("Adler"), QStringLiteral("Ida"), QStringLiteral("F"));
    IndiForm->ButtonAddChildClick();
    EXPECT_EQ(IndiForm->Children->count(), 2);
    EXPECT_EQ(CurrentTree()->INDIviduals.size(), 6);
    EXPECT_EQ(CurrentTree()->FAMilies.size(), 2);
    ASSERT_TRUE(form->FileSaveExecute());
    IndiForm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.reset();
    UnlockGEDCOMFile();
    delete CurrentTree();
    SetCurrentTree(nullptr);

    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    ASSERT_NE(CurrentTree(), nullptr);
    auto find = [](const QString &first) -> TIndividual * {
        for (TIndividual *i : std::as_const(CurrentTree()->INDIviduals))
            if (i->GetFirstName() == first) return i;
        return nullptr;
    };
    TIndividual *p = find(QStringLiteral("Paul"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->father(), nullptr);
    ASSERT_NE(p->mother(), nullptr);
    EXPECT_EQ(p->father()->GetFirstName(), QStringLiteral("Karl"));
    EXPECT_EQ(p->mother()->GetFirstName(), QStringLiteral("Emma"));
    EXPECT_EQ(p->GetFatherRel(0), csGenetic);
    EXPECT_EQ(p->GetMotherRel(0), csGenetic);
    ASSERT_EQ(p->MarriageCount(), 1);
    const TFamily *fam = p->GetMarriage(0);
    EXPECT_EQ(fam->Husband, p);
    ASSERT_NE(fam->wife, nullptr);
    EXPECT_EQ(fam->wife->GetFirstName(), QStringLiteral("Lena"));
    EXPECT_EQ(fam->GetPrimaryDateStr(evMARR), QStringLiteral("1975"));
    EXPECT_EQ(p->GetPrimaryDateStr(evBIRT), QStringLiteral("1950"));
    ASSERT_EQ(fam->Children->count(), 2);
    EXPECT_EQ(find(QStringLiteral("Tom"))->father(), p);
    EXPECT_EQ(find(QStringLiteral("Ida"))->mother(), fam->wife);
    EXPECT_EQ(CurrentTree()->FAMilies.size(), 2);
}

// The picture dialog answers with one file.
class PictureFrom : public IPictureOpenDialog
{
public:
    explicit PictureFrom(const QString &path) : path(path) {}
    QStringList Execute(QWidget *, const QString &) override { return {path}; }
    QString path;
};

QStringList rowsOf(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
    return out;
}

// Everything a person can have, entered through the person editor and the windows it
// opens: an event with date and place, a citation of a new source, a note, a picture
// that becomes the portrait, a second name and a task. Saved, the program started
// again on the file, and all of it shown on the person's pages.
TEST_F(PersonEditorShellTest, APersonsEventSourceNotePictureNameAndTaskComeBackAfterARestart)
{
    const QString path = m_dir.filePath(QStringLiteral("person.ged"));
    const QString picture = m_dir.filePath(QStringLiteral("paul.png"));
    QImage face(60, 120, QImage::Format_RGB32);
    face.fill(QColor(200, 150, 100));
    ASSERT_TRUE(face.save(picture));
    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
    form->Prompts.saveFileName = [&] { return path; };
    form->FileDialogs = std::make_unique<SaveTo>(path);
    form->Prompts.askSave = [] { return QMessageBox::No; };
    IndiSelectRunHook = [](TIndiNewOrSelectForm *f) {
        f->LastName->setText(QStringLiteral("Adler"));
        f->FirstNames->setText(QStringLiteral("Paul _Otto_"));
        f->genderstore = QStringLiteral("M");
        f->CreatePerson();
        return f->result();
    };
    form->FileNewExecute();
    ASSERT_NE(IndiForm, nullptr);
    TIndividual *paul = IndiForm->Individual();
    ASSERT_NE(paul, nullptr);
    IndiForm->show();

    // An event: added in the event list, filled in the event editor.
    IndiForm->IndiAddEventClick();
    ASSERT_NE(EditEventForm, nullptr);
    EditEventForm->EventType->setText(QStringLiteral("Emigration"));
    EditEventForm->Date->setText(QStringLiteral("12 MAY 1881"));
    EditEventForm->Location->setText(QStringLiteral("Hamburg"));
    EditEventForm->OKButton->click();
    QApplication::processEvents();
    ASSERT_EQ(paul->EventCount(), 1);
    TEvent *emigration = paul->Event(0);

    // A citation of a source made in the chooser.
    SourceChooserRunHook = [](QDialog *d) {
        auto *chooser = static_cast<TSourceNewOrSelectForm *>(d);
        chooser->TitleEdit->setText(QStringLiteral("Passenger lists of Hamburg"));
        chooser->CreateClick();
        return chooser->result();
    };
    IndiForm->IndiSources->AddClick();
    SourceChooserRunHook = nullptr;

    // A note, typed into the note editor.
    IndiForm->IndiNotes->AddClick();
    auto *noteEditor = qApp->activeWindow() ? qobject_cast<TEditNoteForm *>(qApp->activeWindow()) : nullptr;
    if (!noteEditor)
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *n = qobject_cast<TEditNoteForm *>(w); n && n->isVisible()) noteEditor = n;
    ASSERT_NE(noteEditor, nullptr);
    noteEditor->Memo->setPlainText(QStringLiteral("Left with his brother."));
    noteEditor->OKClick();
    QApplication::processEvents();

    // A picture, which becomes the portrait.
    // "Add" runs the add-medium wizard; the user takes "From File".
    auto dialog = ReplacePictureOpenDialog(std::make_unique<PictureFrom>(picture));
    const auto oldWizard = std::exchange(ExecMediaAddWizard, [](TMediaAddWizardForm &w) {
        w.Prepare();
        w.LinkFile->click();
        return int(QDialog::Accepted);
    });
    IndiForm->IndiDocuments->AddClick();
    ExecMediaAddWizard = oldWizard;
    ReplacePictureOpenDialog(std::move(dialog));

    // A second name in the name editor.
    EditPersonNames(paul);
    ASSERT_NE(EditNameForm, nullptr);
    EditNameForm->ButtonAddNameClick();
    EditNameForm->Lastname->setText(QStringLiteral("Eagle"));
    EditNameForm->Firstname->setPlainText(QStringLiteral("Paul"));
    EditNameForm->AnyChange();
    EditNameForm->OKbuttonClick();
    QApplication::processEvents();

    // A task for the event, from the event list's menu.
    TaskEditorSuppressed = true;
    IndiForm->SelectEvent(false, emigration);
    TTask *task = IndiForm->MenuIndiAddTaskClick();
    TaskEditorSuppressed = false;
    ASSERT_NE(task, nullptr);
    task->title = QStringLiteral("Find the ship");

    EXPECT_EQ(paul->NameCount(), 2);
    ASSERT_TRUE(form->FileSaveExecute());
    IndiForm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.reset();
    UnlockGEDCOMFile();
    delete CurrentTree();
    SetCurrentTree(nullptr);

    // The program started again on the file.
    form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt"), path});
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
    ASSERT_NE(CurrentTree(), nullptr);
    ASSERT_EQ(CurrentTree()->INDIviduals.size(), 1);
    TIndividual *again = CurrentTree()->INDIviduals.GetItem(0);
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {again};
        return int(QDialog::Accepted);
    };
    form->Action(QStringLiteral("EditEditIndi"))->trigger();
    ASSERT_NE(IndiForm, nullptr);
    ASSERT_EQ(IndiForm->Individual(), again);
    QApplication::processEvents();
    // The call name is underlined in the field; the title shows the plain name.
    EXPECT_TRUE(IndiForm->windowTitle().startsWith(QStringLiteral("Paul Otto Adler")))
        << IndiForm->windowTitle().toStdString();

    const QStringList events = rowsOf(IndiForm->IndiEvents);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events.first().contains(QStringLiteral("1881"))) << events.first().toStdString();
    ASSERT_EQ(again->EventCount(), 1);
    EXPECT_EQ(again->Event(0)->place.name, QStringLiteral("Hamburg"));
    EXPECT_EQ(rowsOf(IndiForm->IndiSources->List).join(u'|').count(QStringLiteral("Passenger lists of Hamburg")), 1);
    EXPECT_EQ(rowsOf(IndiForm->IndiNotes->List), QStringList{QStringLiteral("Left with his brother.")});
    EXPECT_EQ(IndiForm->IndiDocuments->List->count(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return IndiForm->MainImageButton->property("portraitState").toInt() == int(TPortraitState::Picture);
        },
        5000));
    // The portrait keeps the picture's shape: twice as high as wide.
    const QSize glyph = IndiForm->MainImageButton->iconSize();
    EXPECT_EQ(glyph.height(), 2 * glyph.width());
    ASSERT_EQ(again->NameCount(), 2);
    EXPECT_EQ(again->NameGet(1)->Lastname(), QStringLiteral("Eagle"));
    int tasks = 0;
    for (TTask *t : std::as_const(CurrentTree()->TASKs))
        if (t->title == u"Find the ship" && t->Description.join(u' ').contains(again->Fullname().section(u' ', 0, 0)))
            ++tasks;
    EXPECT_EQ(tasks, 1);
}

} // namespace
