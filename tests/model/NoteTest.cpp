/*
 * Checks notes on their own and as records shared by repositories, people, names and submitters. A
 * note counts its links in data.usage, which holders raise when they attach it and lower when they
 * drop it or are freed. During an import, links are first queued by id and become real ones in
 * XRef, so the id tables must be prepared before the records are made and freed after the last
 * XRef.
 */
#include "model/GEDCOMclassesNote.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesName.h"
#include "model/TreeFixture.h"

namespace
{

using NoteTest = zolt::test::TreeTest;

TEST_F(NoteTest, ShortTextShowsFirstLineAndEllipsis)
{
    auto *n = new TNote;
    EXPECT_EQ(n->shorttext(), QString());
    n->Text = {QStringLiteral("Born at home")};
    EXPECT_EQ(n->shorttext(), u"Born at home");
    n->Text << QStringLiteral("(family bible)");
    EXPECT_EQ(n->shorttext(), u"Born at home ...");
    // Cut to a width of 8 characters, ellipsis included.
    const TTextWidth chars = [](const QString &s) { return int(s.size()); };
    // "Born at home ..." is 16 characters wide. Cutting at a word gives "Born ...", which is
    // exactly 8.
    EXPECT_EQ(n->shorttext(chars, 8), u"Born ...");
}

TEST_F(NoteTest, SetInfoReplacesTheLinesAndMarksTheTree)
{
    auto *n = new TNote;
    n->Text = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    ClearTreeModified();
    const double before = n->Modification();
    // A fixed time makes the new modification stamp differ from the one taken before.
    zolt::Clock::setSource([] { return QDateTime(QDate(2023, 3, 1), QTime(12, 0)); });

    // An unknown field name must leave both the lines and the tree's modified flag alone.
    n->SetInfo(QStringLiteral("UNKNOWN"), QStringLiteral("x"));
    EXPECT_EQ(n->Text.size(), 3);
    EXPECT_FALSE(tree->Touched());

    n->SetInfo(QStringLiteral("TEXT"), QStringLiteral("one line"));
    EXPECT_EQ(n->Text, QStringList{QStringLiteral("one line")});
    EXPECT_TRUE(tree->Touched());
    EXPECT_NE(n->Modification(), before);
    EXPECT_EQ(n->GetInfo(QStringLiteral("TEXT")), u"one line\r\n");
}

TEST_F(NoteTest, UsageCountFollowsTheHolders)
{
    auto *n = new TNote;
    auto *repo = new TRepository;
    auto *indi = new TIndividual;
    auto *name = new TName;
    repo->AddNote(n);
    indi->AddNote(n);
    EXPECT_EQ(n->data.usage, 2);
    repo->AddNote(n); // already attached: no second link
    EXPECT_EQ(n->data.usage, 2);
    name->AddNote(n);
    EXPECT_EQ(n->data.usage, 3);

    repo->DropNote(n);
    EXPECT_EQ(n->data.usage, 2);
    EXPECT_EQ(repo->NotesCount(), 0);
    delete name;
    EXPECT_EQ(n->data.usage, 1);
    // A freed holder gives its link back.
    tree->INDIviduals.RemoveItem(indi);
    // The person has already been taken off the tree's list, so no pointer to freed memory stays
    // there.
    delete indi;
    EXPECT_EQ(n->data.usage, 0);
}

TEST_F(NoteTest, RepositoryFindIsExactAndCaseSensitive)
{
    auto *repo = new TRepository;
    repo->name = QStringLiteral("State Archive");
    EXPECT_EQ(tree->REPOsitories.Find(QStringLiteral("State Archive")), repo);
    EXPECT_EQ(tree->REPOsitories.Find(QStringLiteral("state archive")), nullptr);
}

TEST_F(NoteTest, ImportedNoteLinksResolveInFileOrder)
{
    PrepareImportTries(*tree);

    auto *repo = new TRepository;
    repo->XREFprepare("@R1@");
    auto *subm = new TSubmitter("@U1@");
    // References before and after their notes, and one to an id nobody defines.
    for (const char *id : {"@N2@", "@N1@", "@N9@"}) {
        // Queued as N2, N1, N9. The links keep this order, not the order in which the notes are
        // created, so Note(0) is n2.
        AddImportReference(repo->xrec->HASHnotes, tree->Notes.IDhashTable, id);
        AddImportReference(subm->HASHnotes, tree->Notes.IDhashTable, id);
    }
    auto *n1 = new TNote("@N1@");
    auto *n2 = new TNote("@N2@");
    EXPECT_EQ(ResolvedRecord<TRepository>(tree->REPOsitories.IDhashTable->Add("@R1@", 0)), repo);

    repo->XRef();
    // Frees the link record that holds the queue, so it has to follow XRef.
    repo->XREFdone();
    subm->XRef();
    FreeImportTries(*tree);

    ASSERT_EQ(repo->NotesCount(), 2);
    EXPECT_EQ(repo->Note(0), n2);
    EXPECT_EQ(repo->Note(1), n1);
    EXPECT_EQ(repo->xrec, nullptr);
    ASSERT_EQ(subm->NotesCount(), 2);
    EXPECT_EQ(subm->Note(0), n2);
    EXPECT_EQ(subm->HASHnotes, nullptr);
    // One link from the repository and one from the submitter.
    EXPECT_EQ(n1->data.usage, 2);
    EXPECT_EQ(n2->data.usage, 2);
    EXPECT_EQ(tree->Notes.size(), 2); // no note made for the undefined id
}

TEST_F(NoteTest, RepositoryFreedWhileReadingLeavesNoDanglingId)
{
    PrepareImportTries(*tree);
    auto *repo = new TRepository;
    repo->XREFprepare("@R1@");
    // Stops the test here, because the next line reads through this pointer.
    ASSERT_NE(repo->xrec, nullptr);
    AddImportReference(repo->xrec->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    delete repo; // frees its link record too
    // Deleting the repository must also clear its entry in the id table, or a later lookup would
    // return freed memory.
    EXPECT_EQ(tree->REPOsitories.IDhashTable->GetPointer("@R1@"), nullptr);
    FreeImportTries(*tree);
}

} // namespace
