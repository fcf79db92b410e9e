// The shared citation, note and media lists and the record drag format.

#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "common/FakeMainWindow.h"
#include "controls/AttachmentLists.h"
#include "model/ShellServices.h"
#include "controls/RecordDrag.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "records/Locations.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QToolButton>

#include <memory>

using zolt::test::TreeTest;

namespace
{

// Gives the tests one person, hans, with a birth event that serves as the record behind the lists.
// The second record matters where a note or medium must be shared: attached to hans as well, it
// has a use outside the list under test.
class AttachmentListsTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    TFakeMainWindow main;
    TIndividual *hans = nullptr;
    TEvent *birth = nullptr;

    void SetUp() override
    {
        TreeTest::SetUp();
        hans = new TIndividual(tree);
        birth = addEvent(hans, evBIRT, 1900);
    }
    void TearDown() override
    {
        // The hook is global, and a lambda set by one test would otherwise answer for the next.
        AttachmentConfirmDeleteNote = nullptr;
        TreeTest::TearDown();
    }
    TMultimedia *medium(const QString &title)
    {
        auto *m = new TMultimedia({}, tree);
        m->title = title;
        return m;
    }
    static QStringList rows(const QListWidget *list)
    {
        QStringList r;
        for (int i = 0; i < list->count(); ++i) r.append(list->item(i)->text());
        return r;
    }
};

TEST_F(AttachmentListsTest, DragDataCarriesAKeyThatTheDropLooksUp)
{
    auto *note = new TNote({}, tree);
    std::unique_ptr<QMimeData> data(NewRecordDragData(dkNote, note));
    auto drag = ReadRecordDrag(data.get());
    ASSERT_TRUE(drag);
    EXPECT_EQ(DraggedNote(*drag), note);
    // Asked for another kind, it is nothing.
    EXPECT_EQ(DraggedSource(*drag), nullptr);

    // A note freed meanwhile is not found.
    delete note;
    // The drag holds a key instead of a pointer, so the lookup after the delete gives null and not
    // a dangling address.
    EXPECT_EQ(DraggedNote(*drag), nullptr);

    // A newer drag makes the older key stale.
    auto *other = new TNote({}, tree);
    std::unique_ptr<QMimeData> newer(NewRecordDragData(dkNote, other));
    EXPECT_EQ(DraggedNote(*drag), nullptr);
    EXPECT_EQ(DraggedNote(*ReadRecordDrag(newer.get())), other);

    // Bytes from elsewhere: not a drag, or a drag of no record.
    QMimeData forged;
    // The length is given because the text starts with zero bytes, where a plain C string would
    // end. After the leading 1 there are seven letters, one byte short of the qint64 that comes
    // next in the layout streamed below, so reading fails.
    forged.setData(QLatin1String(kRecordDragMimeType), QByteArray("\x00\x00\x00\x01garbage", 11));
    EXPECT_FALSE(ReadRecordDrag(&forged));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(1) << qint64(-7) << qint32(dkNote) << qint32(0) << QString() << QString() << quint64(1);
    }
    forged.setData(QLatin1String(kRecordDragMimeType), bytes);
    auto foreign = ReadRecordDrag(&forged);
    ASSERT_TRUE(foreign);
    // The layout is right, so the drag is read, but its key comes out as 0 and not as the 1
    // streamed last. Key 0 finds no record, even while the newer drag above is still held.
    EXPECT_EQ(foreign->key, 0u);
    EXPECT_EQ(DraggedNote(*foreign), nullptr);
}

TEST_F(AttachmentListsTest, PlaceDragQuotesTheNameIntoTheCondition)
{
    // The name is put between quotes and its own quotes are doubled, so that a name such as the
    // one below cannot end the string early and add a condition of its own.
    EXPECT_EQ(PlaceUseQuery(QStringLiteral("Bonn")), QStringLiteral("(LocationUse[\"Bonn\"]>=1)"));
    // A quote in the name stays part of the string.
    EXPECT_EQ(PlaceUseQuery(QStringLiteral("St. \"Maria\"]>=0) or (1")),
              QStringLiteral("(LocationUse[\"St. \"\"Maria\"\"]>=0) or (1\"]>=1)"));
    // A place has no record pointer: its name and query travel as text, so both pointers are null.
    std::unique_ptr<QMimeData> data(NewRecordDragData(dkPlace, nullptr, nullptr, 0, QStringLiteral("Bonn"),
                                                      PlaceUseQuery(QStringLiteral("Bonn"))));
    const auto drag = ReadRecordDrag(data.get());
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->kind, dkPlace);
    EXPECT_EQ(drag->text, QStringLiteral("Bonn"));
    EXPECT_EQ(drag->query, PlaceUseQuery(QStringLiteral("Bonn")));
}

TEST_F(AttachmentListsTest, MediaMoveByExchangesAndDropsOnThemselves)
{
    TMediaList list;
    list.holder = [this]() -> TRecordWithMMandNotes * { return birth; };
    TMultimedia *a = medium(QStringLiteral("A")), *b = medium(QStringLiteral("B")), *c = medium(QStringLiteral("C"));
    for (TMultimedia *m : {a, b, c}) birth->AddMedium(m);
    list.Build();
    EXPECT_FALSE(list.UpButton->isEnabled());
    EXPECT_TRUE(list.DownButton->isEnabled());
    // The third onto the first row: it becomes the first.
    list.MoveTo(2, 0);
    // The same order results from exchanging neighbours, A B C to A C B to C A B; swapping the two
    // ends once would give C B A.
    EXPECT_EQ(rows(list.List), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(list.List->currentRow(), 0);
    // Moves the current row down one place. It acts on C because the selection followed C to row
    // 0.
    list.Move(1);
    EXPECT_EQ(rows(list.List), (QStringList{"A", "C", "B"}));
    EXPECT_TRUE(tree->Touched());
    // Out of range does nothing.
    list.MoveTo(1, 5);
    EXPECT_EQ(rows(list.List), (QStringList{"A", "C", "B"}));

    // Removing: a medium still used elsewhere stays in the tree.
    hans->AddMedium(b);
    // B is in row 2 and hans now holds it too, so the click only detaches it from birth. A, in row
    // 0, has no other use and leaves the tree.
    list.List->setCurrentRow(2);
    list.DeleteClick();
    EXPECT_TRUE(tree->Multimedias.contains(b));
    list.List->setCurrentRow(0);
    list.DeleteClick();
    EXPECT_FALSE(tree->Multimedias.contains(a));
    EXPECT_EQ(rows(list.List), QStringList{"C"});
}

TEST_F(AttachmentListsTest, RowsFindTheirItemAgainAndActOnNothingThatWent)
{
    TNoteList notes;
    notes.holder = [this]() -> TRecordWithNotes * { return birth; };
    auto *n = new TNote({}, tree);
    n->Text = {QStringLiteral("eins")};
    birth->AddNote(n);
    notes.Build();
    notes.List->setCurrentRow(0);
    // Taken off elsewhere without the list being told.
    birth->DropNote(n);
    // The row is still shown, but the note is looked up again in the holder's notes, where it no
    // longer is.
    EXPECT_EQ(notes.CurrentNote(), nullptr);
    AttachmentConfirmDeleteNote = [] {
        ADD_FAILURE() << "asked about a note that is not there";
        return true;
    };
    notes.DeleteClick();
    EXPECT_TRUE(tree->Notes.contains(n));
    // The click deletes nothing, yet it brings the rows in line with the holder, so the stale one
    // goes.
    EXPECT_EQ(notes.List->count(), 0);
    delete n;
}

TEST_F(AttachmentListsTest, NoteRemovalDetachesSharedNotesAndAsksForTheLastUse)
{
    // shared and answer set up the case; asked, attached and freed are what must come of it. For a
    // freed note, attached is not checked, since the pointer may no longer be used.
    struct Case {
        const char *what;
        bool shared;
        bool answer;
        bool asked;
        bool attached;
        bool freed;
    };
    const Case cases[] = {
        {"shared: only detached", true, false, false, false, false},
        {"last use, Yes: freed", false, true, true, false, true},
        {"last use, No: nothing changes", false, false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *n = new TNote({}, tree);
        n->Text = {QStringLiteral("Born at sea"), QStringLiteral("on the way over")};
        birth->AddNote(n);
        if (c.shared) hans->AddNote(n);
        TNoteList notes;
        notes.holder = [this]() -> TRecordWithNotes * { return birth; };
        bool asked = false;
        notes.confirmDelete = [&] {
            asked = true;
            // The question names the note by its first line.
            EXPECT_EQ(ConfirmSubject(), u"Born at sea ...");
            return c.answer;
        };
        notes.Build();
        // No row is picked first: the click acts on the one Build made current.
        notes.DeleteClick();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(tree->Notes.contains(n), !c.freed);
        if (!c.freed) {
            EXPECT_EQ(birth->HasNote(n), c.attached);
            // Both calls are made in both surviving cases, though one of the two records does not
            // hold the note, so DropNote has to accept that. Detaching comes before the delete and
            // leaves birth empty for the next round.
            birth->DropNote(n);
            hans->DropNote(n);
            delete n;
        }
    }
}

TEST_F(AttachmentListsTest, DroppedRecordsAttachOnceButSourcesCiteAgain)
{
    auto *source = new TSource(tree);
    source->Abbr = QStringLiteral("KB");
    auto *note = new TNote({}, tree);
    note->Text = {QStringLiteral("n")};
    TMultimedia *m = medium(QStringLiteral("M"));
    TCitationList cits;
    TNoteList notes;
    TMediaList media;
    cits.holder = [this]() -> TRecordWithMMandNotesAndSources * { return birth; };
    notes.holder = [this]() -> TRecordWithNotes * { return birth; };
    media.holder = [this]() -> TRecordWithMMandNotes * { return birth; };
    const QList<TAttachmentList *> lists{&cits, &notes, &media};
    // One drag at a time, as the mouse makes them.
    auto drop = [&](QMimeData *made) {
        // Takes ownership, so the data is freed when this drop ends and before the next drag is
        // made.
        std::unique_ptr<QMimeData> data(made);
        EXPECT_TRUE(AttachmentListsAccept(data.get(), lists));
        // True in the second round too, when the note and the medium are already there and nothing
        // is added.
        EXPECT_TRUE(DropOnAttachmentLists(data.get(), lists));
    };
    for (int round = 0; round < 2; ++round) {
        drop(NewRecordDragData(dkSource, source));
        drop(NewRecordDragData(dkNote, note));
        drop(NewRecordDragData(dkMedium, nullptr, m));
    }
    EXPECT_EQ(birth->SourceCitsCount(), 2);
    EXPECT_EQ(birth->NotesCount(), 1);
    EXPECT_EQ(birth->MediaCount(), 1);
    EXPECT_EQ(cits.List->count(), 2);
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("SourceChanged")));
    // A place is no attachment.
    std::unique_ptr<QMimeData> place(NewRecordDragData(dkPlace, nullptr, nullptr, 0, QStringLiteral("Bonn")));
    EXPECT_FALSE(AttachmentListsAccept(place.get(), lists));
}

} // namespace
