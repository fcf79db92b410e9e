// Citations, notes, media and attendees added through each editor's own
// commands, saved, read again as at the program's start, and shown again.

#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/FakeMainWindow.h"
#include "controls/AttachmentLists.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RecordDrag.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/ShellSettings.h"
#include "model/StringTools.h"
#include "people/EditNote.h"
#include "people/EditTask.h"
#include "people/EditWitness.h"
#include "records/EditEvent.h"
#include "records/EditLocation.h"
#include "records/EditRepository.h"
#include "records/EditSource.h"
#include "records/Locations.h"
#include "records/Media.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QTabWidget>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

using zolt::test::TreeTest;

namespace
{

// Drives the event, source, place, repository and task editors by their own commands on a small
// tree. Tests of what is kept then write the tree to a GEDCOM file, read that into a new tree and
// open the editor again. No dialog waits for a user: callbacks on the fake main window and global
// hooks answer from the fixture's fields, which a test sets before it clicks. Reloading frees the
// old tree, so records and editors must be fetched anew after it.
const char *kAttachmentsGed = "0 HEAD\n1 CHAR UTF-8\n"
                   "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n"
                   "1 BIRT\n2 DATE 12 MAR 1600\n1 CHR\n2 DATE 20 MAR 1600\n2 PLAC Bonn\n"
                   "1 DEAT\n2 DATE 1660\n1 FAMS @F1@\n"
                   "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n1 BIRT\n2 DATE 1 JAN 1580\n1 FAMS @F1@\n"
                   "0 @I3@ INDI\n1 NAME Karl /Roth/\n1 SEX M\n1 DEAT\n2 DATE 1590\n"
                   "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1625\n"
                   "0 @S1@ SOUR\n1 TITL Kirchenbuch Bonn\n1 ABBR KB Bonn\n"
                   "0 @R1@ REPO\n1 NAME Stadtarchiv\n"
                   "0 TRLR\n";

// Answers each request with the same list of files and opens no window.
class TPickedFiles : public IPictureOpenDialog
{
public:
    explicit TPickedFiles(QStringList files) : files(std::move(files)) {}
    QStringList Execute(QWidget *, const QString &) override { return files; }
    QStringList files;
};

// The callbacks read these fields when they are called, not when they are installed, so a test can
// change the note, the role or the chosen person between two clicks.
class AttachmentEditorsTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    TFakeMainWindow main;
    QTemporaryDir dir;
    QString picture;
    QStringList noteTexts{QStringLiteral("Notiz eins")};
    // The dialog that was installed before the test; TearDown hands it back.
    std::unique_ptr<IPictureOpenDialog> oldDialog;
    // The attendee dialog's answer: the role text typed, and OK.
    QString roleText;
    // Points into the current tree and so must be set again after saveAndReload.
    TIndividual *chosenPerson = nullptr;
    QStringList messages;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        // A real picture on disk for the media commands; its base name "bild" is what the media
        // rows are expected to show.
        picture = dir.filePath(QStringLiteral("bild.png"));
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.save(picture);
        oldDialog = ReplacePictureOpenDialog(std::make_unique<TPickedFiles>(QStringList{picture}));
        // Acts as the user of the note editor: types the current noteTexts and presses OK at once.
        // A null form is passed on to the caller.
        main.NewNote = [this](TRecord *rec, const QString &caption) {
            TEditNoteForm *ne = AddNewNote(rec, caption);
            if (ne) {
                ne->Memo->setPlainText(noteTexts.join(u'\n'));
                ne->OKClick();
            }
            return ne;
        };
        // Looks at the fixture's tree at each call, so it also finds the first source of a
        // reloaded tree.
        main.SourceChooser = [this](QWidget *) { return tree->SOURces.value(0); };
        main.RepositoryChooser = [this](QWidget *) { return tree->REPOsitories.value(0); };
        main.MediumWizard = [this](TRecordWithMMandNotes *rec, QWidget *parent) {
            return AddMediaFromFiles(*tree, rec, parent, {});
        };
        // Uses the real attendee form; only its run is replaced by the hook below, whose 1 counts
        // as OK.
        main.WitnessDialog = [](TWitnessRecord *w, TEventCode code, const QString &caption) {
            TEditWitnessForm form;
            return form.EditWitness(w, code, QColor(), caption) == 1;
        };
        EditWitnessRunHook = [this](TEditWitnessForm &form) {
            // An empty roleText leaves the role the form itself suggests, which is what the tests
            // of default roles depend on.
            if (!roleText.isEmpty()) form.EditType->setText(roleText);
            return 1;
        };
        // Collects messages in place of showing them, so a test can also check that none came.
        EditEventMessage = [this](const QString &t) { messages.append(t); };
        AttachmentConfirmDeleteNote = [] { return true; };
    }
    // Editors go first, while the tree and the hooks they may use still exist. The global hooks
    // must then be cleared, because their lambdas hold a pointer to this fixture and would outlive
    // it.
    void TearDown() override
    {
        closeEditors();
        ReplacePictureOpenDialog(std::move(oldDialog));
        EditWitnessRunHook = nullptr;
        EditEventMessage = nullptr;
        AttachmentConfirmDeleteNote = nullptr;
        TaskEditorChooseSource = nullptr;
        TreeTest::TearDown();
    }


    static void closeEditors()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        // The loop above closes only visible windows; an event editor that is not showing needs
        // its own call.
        if (EditEventForm) EditEventForm->close();
        // No event loop runs between the steps of a test, so deferred deletions are carried out
        // here by hand. Otherwise closed forms would live on with pointers into a tree about to be
        // freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The mark for changes
    // is cleared so that the tree starts as unmodified.
    void readText(const QByteArray &ged)
    {
        const QString path = dir.filePath(QStringLiteral("in.ged"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ged);
        f.close();
        ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
        tree->ClearModified();
    }
    // Saves, frees the tree and reads the file into a new one, as a new start does.
    void saveAndReload()
    {
        // The editors hold pointers to records of the old tree, so they have to be gone before it
        // is deleted.
        closeEditors();
        const QString path = dir.filePath(QStringLiteral("out.ged"));
        WriteGEDCOMFile(*tree, path, nullptr, nullptr, true, false, false, false, false, TCharacterSet::UTF8);
        delete tree;
        tree = new TFamTree;
        // The global current tree would otherwise still point to the deleted one while the file is
        // read.
        SetCurrentTree(tree);
        ASSERT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr));
    }
    // Counts from zero in file order: in the shared tree 0 is Hans, 1 is Anna and 2 is Karl.
    TIndividual *person(int i) { return tree->INDIviduals.GetItem(i); }
    TFamily *fam() { return tree->FAMilies.GetItem(0); }
    static QStringList rows(const QListWidget *list)
    {
        QStringList r;
        for (int i = 0; i < list->count(); ++i) r.append(list->item(i)->text());
        return r;
    }
    // The three lists filled through their own commands.
    void addThroughLists(TCitationList *cits, TNoteList *notes, TMediaList *media)
    {
        // An editor without one of the three lists passes nullptr for it.
        if (cits) cits->AddClick();
        if (notes) notes->AddClick();
        if (media) media->AddClick();
    }
};

TEST_F(AttachmentEditorsTest, EventEditorKeepsCitationNoteMediumAndAttendees)
{
    readText(kAttachmentsGed);
    TEvent *chr = person(0)->FindPrimary(evCHR);
    ShowEventEditor(chr, false, QStringLiteral("Hans"), person(0), false);
    TEditEventForm *f = EditEventForm;
    ASSERT_TRUE(f);
    addThroughLists(f->SourceCits, f->Notes, f->Media);
    // Adding a citation is expected to open its source as well; the fake window logs the call.
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("ShowSource")));
    EXPECT_EQ(chr->SourceCitsCount(), 1);
    EXPECT_EQ(chr->NotesCount(), 1);
    EXPECT_EQ(chr->MediaCount(), 1);
    // Godparents at a christening: the role follows the sex.
    main.Chooser = [this](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
        // Runs inside each AddWitnessClick, so the caption is checked for every attendee chosen.
        EXPECT_EQ(r.caption, QStringLiteral("Witness of ") + EditEventForm->windowTitle());
        return QList<TIndividual *>{chosenPerson};
    };
    chosenPerson = person(1);
    f->AddWitnessClick();
    chosenPerson = person(2);
    f->AddWitnessClick();
    // Anna was added first but is expected second, so the rows do not follow the order of adding.
    // No role was typed: both come from the event and the person's sex.
    EXPECT_EQ(rows(f->Witnesses), (QStringList{"Godfather: Roth, Karl", "Godmother: Roth, Anna"}));
    // Karl died before the christening: his row is marked.
    EXPECT_TRUE(f->Witnesses->item(0)->data(Qt::UserRole + 1).toBool());
    // Karl's death in 1590 lies ten years before the christening of 1600. Anna, born in 1580 and
    // without a death date, stays unmarked.
    EXPECT_FALSE(f->Witnesses->item(1)->data(Qt::UserRole + 1).toBool());
    ASSERT_EQ(person(1)->EventCount(), 2); // birth and the witness event
    EXPECT_EQ(person(1)->Event(1)->code, evWITN);
    // The link runs both ways: the christening lists its attendants, and the attendant's own
    // witness event leads back to the christening.
    EXPECT_EQ(person(1)->Event(1)->witnessed(), chr);

    // The owner cannot attend his own event.
    chosenPerson = person(0);
    f->AddWitnessClick();
    EXPECT_EQ(messages, QStringList{GetText(5089)});
    // Still the two from before, so the refusal added nothing.
    EXPECT_EQ(chr->AttendantsCount(), 2);

    saveAndReload();
    // The old pointer died with the old tree; the christening is looked up again in the new one.
    chr = person(0)->FindPrimary(evCHR);
    ShowEventEditor(chr, false, QStringLiteral("Hans"), person(0), false);
    f = EditEventForm;
    // Compared with the reloaded citation's own short text; the next line then checks that it
    // leads to the right source.
    EXPECT_EQ(rows(f->SourceCits->List), QStringList{chr->SourceCit(0)->shorttext()});
    EXPECT_EQ(chr->SourceCit(0)->source()->Abbr, QStringLiteral("KB Bonn"));
    EXPECT_EQ(rows(f->Notes->List), QStringList{QStringLiteral("Notiz eins")});
    EXPECT_EQ(rows(f->Media->List), QStringList{QStringLiteral("bild")});
    EXPECT_EQ(rows(f->Witnesses), (QStringList{"Godfather: Roth, Karl", "Godmother: Roth, Anna"}));

    // Removing an attendee takes the witness event off the person.
    f->Witnesses->setCurrentRow(1);
    f->DeleteWitnessClick();
    EXPECT_EQ(rows(f->Witnesses), QStringList{"Godfather: Roth, Karl"});
    // Only her birth is left of the two events counted above.
    EXPECT_EQ(person(1)->EventCount(), 1);
    // Without attendees the list says how to add one.
    f->Witnesses->setCurrentRow(0);
    f->DeleteWitnessClick();
    EXPECT_EQ(f->Witnesses->count(), 0);
    EXPECT_EQ(f->Witnesses->NoItemsText(), GetText(5509));
    f->resize(700, 600);
    f->show();
    // Brings up the tab that holds the list, so that it is laid out at a real size before its
    // picture is taken.
    for (int i = 0; i < f->Pages->count(); ++i)
        if (f->Pages->widget(i)->isAncestorOf(f->Witnesses)) f->Pages->setCurrentIndex(i);
    const QImage shot = f->Witnesses->viewport()->grab().toImage();
    const QColor base = f->Witnesses->palette().color(QPalette::Base);
    int ink = 0;
    // The list has no rows now, so pixels that differ from the background along the middle line
    // are taken as the hint being drawn.
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixelColor(x, shot.height() / 2) != base) ++ink;
    EXPECT_GT(ink, 0) << "the empty-list text is drawn across the middle";
}

TEST_F(AttachmentEditorsTest, PlaceDroppedOnTheEventEditorBecomesItsPlace)
{
    readText(kAttachmentsGed);
    TEvent *birth = person(0)->FindPrimary(evBIRT);
    ShowEventEditor(birth, false, QStringLiteral("Hans"), person(0), false);
    const QString name = QStringLiteral("K\u00f6ln");
    // A dragged place has no record behind it, only its name and the query for its uses. The
    // events below merely borrow this data, so the test keeps ownership until its end.
    std::unique_ptr<QMimeData> data(NewRecordDragData(dkPlace, nullptr, nullptr, 0, name, PlaceUseQuery(name)));
    // A drop is preceded by an enter event that the target must accept, and the test keeps to that
    // order. sendEvent returns after the event is handled, so the results can be checked at once.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(EditEventForm, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(EditEventForm, &drop);
    EXPECT_EQ(EditEventForm->Location->text(), name);
    EXPECT_EQ(EditEventForm->Pages->currentWidget(), EditEventForm->DataPage);
    // The drop reaches the record itself, without an OK; this birth had only a date before.
    EXPECT_EQ(birth->place.name, name);
}

TEST_F(AttachmentEditorsTest, AttendeeRolesFollowTheEventKind)
{
    readText(kAttachmentsGed);
    // One attendee for one event: an empty typed text keeps the suggested role, and row is the
    // line expected in the list.
    struct Case {
        TRecordWithEvents *owner;
        TEventCode code;
        TIndividual *attendee;
        QString typed;
        QString row;
    };
    // The first two cases differ only in the attendee's sex. Karl, dead since 1590, is accepted
    // even at the marriage of 1625: dates do not keep a person from being added. The last case
    // shows that a typed role is used as it stands.
    const QList<Case> cases = {
        {person(0), evCHR, person(1), {}, QStringLiteral("Godmother: Roth, Anna")},
        {person(0), evCHR, person(2), {}, QStringLiteral("Godfather: Roth, Karl")},
        {fam(), evMARR, person(2), {}, QStringLiteral("Marriage Witness: Roth, Karl")},
        {person(0), evDEAT, person(1), QStringLiteral("Nachbarin"), QStringLiteral("Nachbarin: Roth, Anna")},
    };
    main.Chooser = [this](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{chosenPerson};
    };
    for (const Case &c : cases) {
        // Names the case in the output of any failure within this round.
        SCOPED_TRACE(c.row.toStdString());
        ShowEventEditor(c.owner->FindPrimary(c.code), false, QStringLiteral("x"), c.owner, false);
        chosenPerson = c.attendee;
        roleText = c.typed;
        EditEventForm->AddWitnessClick();
        // Looks for the row among others, because the second case adds to the christening that
        // already has Anna from the first.
        EXPECT_TRUE(rows(EditEventForm->Witnesses).contains(c.row));
        closeEditors();
    }
    // A partner may attend the family's own event: only the owner itself is refused.
    EXPECT_TRUE(messages.isEmpty());
}

// Attendee rows are drawn as mini-HTML of the name and dates; role and name are
// shown as the text they are.
TEST_F(AttachmentEditorsTest, AttendeeRowsAreDrawnFromEscapedTexts)
{
    // A tree of its own, with a tag and an ampersand in the attendee's name; both would be lost or
    // changed if the row took them for markup.
    readText("0 HEAD\n1 CHAR UTF-8\n"
             "0 @I1@ INDI\n1 NAME Hans /Meier/\n1 SEX M\n1 DEAT\n2 DATE 1660\n"
             "0 @I2@ INDI\n1 NAME Eve <img src=\"x.png\"> /Roth & Sohn/\n1 SEX F\n1 BIRT\n2 DATE 1601\n"
             "0 TRLR\n");
    main.Chooser = [this](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
        return QList<TIndividual *>{person(1)};
    };
    roleText = QStringLiteral("<b>Nachbarin</b>");
    ShowEventEditor(person(0)->FindPrimary(evDEAT), false, QStringLiteral("Hans"), person(0), false);
    EditEventForm->AddWitnessClick();
    ASSERT_EQ(EditEventForm->Witnesses->count(), 1);
    // The row keeps its mini-HTML under this role, apart from its plain text.
    const QString html = EditEventForm->Witnesses->item(0)->data(Qt::UserRole + 2).toString();
    EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Nachbarin"))) << html.toStdString();
    TSafeTextDocument doc;
    // The way back: once the HTML is read as a document, its plain text must show the tags and the
    // ampersand as they were entered. This would fail if a text were left raw or escaped twice.
    doc.setHtml(html);
    const QString shown = doc.toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<b>Nachbarin</b>: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("<img src=\"x.png\">"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Roth & Sohn"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("1601"))) << shown.toStdString();
    // Painted, selected or not.
    EditEventForm->Pages->setCurrentWidget(EditEventForm->WitnessPage);
    EditEventForm->Witnesses->resize(300, 100);
    // Grabbing makes the list paint its row; the check is that this gives a picture, not how it
    // looks.
    EXPECT_FALSE(EditEventForm->Witnesses->grab().isNull());
    EditEventForm->Witnesses->clearSelection();
    EXPECT_FALSE(EditEventForm->Witnesses->grab().isNull());
    // An attendee without a person.
    TWitnessRecord nobody;
    // The row builder must cope with a missing person and give the fixed text instead.
    EXPECT_EQ(TEditEventForm::WitnessRowHtml(&nobody), GetText(8100));
}

TEST_F(AttachmentEditorsTest, SourceEditorKeepsNotesAndMediaOfSourceAndCitation)
{
    readText(kAttachmentsGed);
    TSource *s1 = tree->SOURces.value(0);
    // Built by hand and attached to Hans, so that the file written later contains a citation to
    // read back.
    auto *cit = new TSourceCit(tree);
    cit->SetSource(s1);
    person(0)->AddSourceCit(cit);
    // Opened with both, the form has one pair of lists for the source and another for this
    // citation.
    TEditSourceForm *f = ShowSource(s1, cit);
    addThroughLists(nullptr, f->SourceNotes, f->SourceMedia);
    // A different text, so that after the reload a note under the wrong owner would be noticed.
    noteTexts = {QStringLiteral("Seite unleserlich")};
    addThroughLists(nullptr, f->CitNotes, f->CitMedia);
    EXPECT_EQ(s1->NotesCount(), 1);
    EXPECT_EQ(cit->MediaCount(), 1);

    saveAndReload();
    s1 = tree->SOURces.value(0);
    ASSERT_EQ(person(0)->SourceCitsCount(), 1);
    // The citation now comes from the person, which shows that it was saved with him.
    f = ShowSource(s1, person(0)->SourceCit(0));
    EXPECT_EQ(rows(f->SourceNotes->List), QStringList{QStringLiteral("Notiz eins")});
    EXPECT_EQ(rows(f->SourceMedia->List), QStringList{QStringLiteral("bild")});
    EXPECT_EQ(rows(f->CitNotes->List), QStringList{QStringLiteral("Seite unleserlich")});
    EXPECT_EQ(rows(f->CitMedia->List), QStringList{QStringLiteral("bild")});
    // One file, one medium: the citation uses the source's.
    EXPECT_EQ(tree->Multimedias.Count(), 2);
}

TEST_F(AttachmentEditorsTest, PlaceEditorKeepsCitationNoteAndMedium)
{
    readText(kAttachmentsGed);
    // The file has no record for Bonn, only the place line of the christening; reading must have
    // made the location from that.
    TLocation *bonn = tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree);
    ASSERT_TRUE(bonn);
    TEditLocationForm *f = OpenEditLocationForm();
    f->SetLocation(bonn);
    addThroughLists(f->SourceCits, f->Notes, f->Documents);

    saveAndReload();
    // Found by name again, as the former location went with the old tree.
    bonn = tree->Locations.GetItemByName(QStringLiteral("Bonn"), tree);
    f = OpenEditLocationForm();
    f->SetLocation(bonn);
    EXPECT_EQ(f->SourceCits->List->count(), 1);
    EXPECT_EQ(rows(f->Notes->List), QStringList{QStringLiteral("Notiz eins")});
    EXPECT_EQ(rows(f->Documents->List), QStringList{QStringLiteral("bild")});
}

TEST_F(AttachmentEditorsTest, RepositoryEditorKeepsItsNote)
{
    readText(kAttachmentsGed);
    auto *f = new TEditRepositoryForm;
    f->ShowRecord(tree->REPOsitories.value(0));
    // Goes through the NewNote callback, which fills in the note and closes it with OK.
    f->Notes->AddClick();
    // The list follows once the note editor has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f->Notes->List->count(), 1);

    saveAndReload();
    f = new TEditRepositoryForm;
    f->ShowRecord(tree->REPOsitories.value(0));
    // The repository is the only record in this test that was given a note, so the row can only be
    // its own.
    EXPECT_EQ(rows(f->Notes->List), QStringList{QStringLiteral("Notiz eins")});
    f->close();
}

TEST_F(AttachmentEditorsTest, TaskEditorLinksSourceAndRepositoryAndKeepsItsNote)
{
    readText(kAttachmentsGed);
    auto *t = new TTask(tree);
    // The task has to be in the tree's list to be part of what is saved.
    tree->TASKs.append(t);
    t->title = QStringLiteral("Kirchenbuch lesen");
    OpenTaskEditor(t);
    TEditTaskForm *f = EditTaskForm;
    // With a main window the choosers are there without any hook.
    EXPECT_FALSE(f->SourceLinkButton->isHidden());
    // The two links are kept in different ways, as the checks below show: the repository as a
    // pointer in the task, the source as text in its description.
    f->AddSourceLinkClick();
    f->RepositoryAddClick();
    f->Notes->AddClick();
    EXPECT_EQ(t->Repository, tree->REPOsitories.value(0));

    saveAndReload();
    ASSERT_EQ(tree->TASKs.size(), 1);
    t = tree->TASKs.value(0);
    // A lost repository gives an empty name and a failed comparison, not a crash.
    EXPECT_EQ(t->Repository ? t->Repository->name : QString(), QStringLiteral("Stadtarchiv"));
    // Searched within the joined lines, since the description may hold more than the source's
    // short title.
    EXPECT_TRUE(t->Description.join(u'\n').contains(QStringLiteral("KB Bonn")));
    OpenTaskEditor(t);
    EXPECT_EQ(rows(EditTaskForm->Notes->List), QStringList{QStringLiteral("Notiz eins")});
}

} // namespace
