/*
 * Runs the note, media object and titled-entry readers over the lines of fixture files and checks
 * what they leave in the tree, in the holder, in the context and in the log. A test steps to a
 * line with next() or seek() and calls a reader, which takes the lines that belong to its
 * structure and leaves the following one for the next step. The calls of a test therefore depend
 * on each other and on the order of lines in the fixture. Notes with a citation also add to
 * NoteSourceLinks of the shared context, which the last steps of several tests check.
 */
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/StringHashTable.h"
#include "platform/Clock.h"

#include "ReaderTestSupport.h"

using zolt::test::ReaderTest;

namespace
{

class NoteReaderTest : public ReaderTest
{
public:
    // Steps forward until a line has both this tag code and exactly this value. It also stops at
    // the trailer, so a search without a match ends there. Lines passed over are not given to a
    // record reader, so their records are not in the tree afterwards.
    const TGEDCOMLine &seek(QStringView value, quint8 code)
    {
        for (;;) {
            const TGEDCOMLine &l = next();
            if ((l.tagCode == code && l.value == value) || l.tagCode == tagTRLR) return l;
        }
    }
    // The hash entry of a note id. Add serves as a lookup here: for an id the reader has already
    // met it returns that same entry, so entries can be compared by address.
    TStringHashTableEntry *noteEntry(const QByteArray &id)
    {
        return tree->Notes.IDhashTable->Add(id, 0);
    }
};

TEST_F(NoteReaderTest, NoteRecords)
{
    openFixture(QStringLiteral("notes.ged"));
    // The first record is read without a step before it; the later records each need one next() to
    // reach their first line.
    TNote *n1 = ReadGEDCOMNote(context);
    ASSERT_TRUE(n1);
    EXPECT_EQ(n1->Text, QStringList({"First line", "Second half"}));
    EXPECT_EQ(noteEntry("N1")->ptr(), n1);
    EXPECT_DOUBLE_EQ(n1->Modification(), zolt::dateToSerial(QDate(2010, 1, 1)));
    EXPECT_EQ(n1->AutomatedRecordID(), u"77");
    EXPECT_EQ(n1->data.restriction, resConfidential);
    // Another program's colour and print marks are kept as read, like any line it
    // does not know.
    ASSERT_TRUE(n1->KeptLines());
    QStringList keptTags;
    for (const TKeptLine &l : *n1->KeptLines())
        keptTags << l.tag;
    EXPECT_TRUE(keptTags.contains(u"COLR") && keptTags.contains(u"PRIN")) << keptTags.join(u' ').toStdString();

    // A record without text is no note; references to it stay unresolved.
    EXPECT_EQ(next().value, u"@N2@");
    EXPECT_EQ(ReadGEDCOMNote(context), nullptr);
    EXPECT_EQ(noteEntry("N2")->ptr(), nullptr);

    next();
    TNote *n3 = ReadGEDCOMNote(context);
    ASSERT_TRUE(n3);
    EXPECT_EQ(n3->Text, QStringList({"private"}));
    EXPECT_EQ(n3->data.restriction, resConfidential);

    // Only a citation: the note stays, without text, with the citation as read.
    next();
    TNote *n4 = ReadGEDCOMNote(context);
    ASSERT_TRUE(n4);
    EXPECT_TRUE(n4->Text.isEmpty());
    ASSERT_TRUE(n4->KeptLines());
    EXPECT_EQ(n4->KeptLines()->size(), 2);
    EXPECT_EQ(n4->KeptLines()->at(1).value, u"3");

    next();
    TNote *n5 = ReadGEDCOMNote(context);
    ASSERT_TRUE(n5);
    EXPECT_EQ(n5->Text, QStringList({"Heading", "Citing"}));
    // The record's citation stays with it, to go back below it; no holder cites it.
    ASSERT_TRUE(n5->KeptLines());
    EXPECT_EQ(n5->KeptLines()->size(), 2);
    EXPECT_EQ(n5->KeptLines()->at(1).value, u"9");
    // Only the two notes with a citation added a link, in reading order. The citation stays among
    // the note's kept lines, so the link checked below has no TSourceCit.
    ASSERT_EQ(context.NoteSourceLinks.size(), 2);
    EXPECT_EQ(context.NoteSourceLinks[0].note, n4);
    EXPECT_EQ(context.NoteSourceLinks[1].note, n5);
    EXPECT_EQ(context.NoteSourceLinks[1].sourcecit, nullptr);

    next();
    TNote *plain = ReadGEDCOMNote(context);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Text, QStringList({"A record without id"}));
    EXPECT_EQ(next().value, u"@I1@");

    // Being kept does not silence a line: COLR and PRIN are logged as well. The numbers are line
    // numbers of the fixture, so a line inserted above them there changes these texts.
    EXPECT_EQ(logLines(),
              QStringList({"Line #7:NOTE-Tag unknown: COLR red", "Line #9:NOTE-Tag unknown: PRIN MH:1",
                           "Line #10:NOTE-Tag unknown: _XYZ unknown"}));
    // N1, N3, N4, N5 and the note without an id; N2, for which the reader returned null, is not
    // counted.
    EXPECT_EQ(tree->Notes.Count(), 5);
}

TEST_F(NoteReaderTest, NotesOfRecordsNamesAndEvents)
{
    openFixture(QStringLiteral("notes.ged"));
    seek(u"@I1@", tagINDI);
    auto *person = new TIndividual;
    // References to notes are collected in TempImport(), so the person is prepared before the
    // first note is read.
    person->PrepareForImport("I1");

    next();
    EXPECT_EQ(ReadGEDCOMNote(context, person), nullptr); // a reference
    ASSERT_TRUE(person->TempImport()->HASHnotes);
    // seek() passed the note records without reading them, so a reference can only be held as the
    // hash entry of its id, not as a note.
    EXPECT_EQ(person->TempImport()->HASHnotes->value(0), noteEntry("N1"));

    next();
    TNote *text = ReadGEDCOMNote(context, person);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text, QStringList({"Text", "more"}));

    // A citation in a note of a record that holds citations goes to the record.
    next();
    TNote *cited = ReadGEDCOMNote(context, person);
    ASSERT_TRUE(cited);
    ASSERT_EQ(person->SourceCitsCount(), 1);
    // The record of S3 has not been read either: the citation names its source by hash entry.
    EXPECT_EQ(person->SourceCit(0)->xrec->HASHsource, tree->SOURces.IDhashTable->Add("S3", 0));

    EXPECT_EQ(next().tagCode, tagBIRT);
    auto *birth = new TEvent;
    // An event needs the same preparation as a person: its references go to xrec().
    birth->XREFprepare();
    person->AddEvent(birth);
    next();
    TNote *onBirth = ReadGEDCOMNote(context, birth);
    ASSERT_TRUE(onBirth);
    EXPECT_EQ(birth->SourceCitsCount(), 1);
    next();
    EXPECT_EQ(ReadGEDCOMNote(context, birth), nullptr);
    ASSERT_TRUE(birth->xrec()->HASHnotes);
    EXPECT_EQ(birth->xrec()->HASHnotes->value(0), noteEntry("N3"));

    EXPECT_EQ(next().tagCode, tagNAME);
    auto *name = new TName;
    person->FNames.append(name);
    next();
    EXPECT_EQ(ReadGEDCOMNote(context, name), nullptr);
    // A name holds its references in its extension, unlike persons and events with their import
    // data.
    ASSERT_TRUE(name->extension && name->extension->FIDhashNotes);
    EXPECT_EQ(name->extension->FIDhashNotes->value(0), noteEntry("N5"));
    next();
    TNote *nameNote = ReadGEDCOMNote(context, name);
    ASSERT_TRUE(nameNote);
    EXPECT_TRUE(name->HasNote(nameNote));
    EXPECT_EQ(nameNote->data.usage, 1);

    next();
    TNote *continued = ReadGEDCOMNote(context, person);
    ASSERT_TRUE(continued);
    EXPECT_EQ(continued->Text, QStringList({"Continued", "text without level"}));

    // An empty note leaves its holder again.
    next();
    EXPECT_EQ(ReadGEDCOMNote(context, person), nullptr);
    // The notes read into text, cited and continued. The reference to N1 and the empty note, both
    // returned as null, add nothing to the count.
    EXPECT_EQ(person->NotesCount(), 3);
    EXPECT_EQ(next().tagCode, tagTITL);

    // Citations below the notes of a person or an event are theirs, marked as the
    // note's: nothing moved, nothing logged.
    EXPECT_EQ(person->SourceCitsCount(), 1);
    EXPECT_NE(person->SourceCit(0)->KeptLines(), nullptr);
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(u'\n').toStdString();
}

// A note below a holder that takes no citations keeps its citation as read, also
// when it has no text of its own.
TEST_F(NoteReaderTest, CitationOfAnEmptyNoteStaysWithIt)
{
    openFixture(QStringLiteral("notes.ged"));
    seek(u"@R1@", tagREPO);
    auto *repo = new TRepository;
    next();
    TNote *empty = ReadGEDCOMNote(context, repo);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Text.isEmpty());
    ASSERT_TRUE(empty->KeptLines());
    EXPECT_EQ(KeptLineTag(empty->KeptLines()->at(0)), u"SOUR");
    next();
    TNote *kept = ReadGEDCOMNote(context, repo);
    ASSERT_TRUE(kept);
    EXPECT_EQ(repo->NotesCount(), 2);
    ASSERT_EQ(context.NoteSourceLinks.size(), 2);
    EXPECT_EQ(context.NoteSourceLinks[0].note, empty);
    EXPECT_EQ(context.NoteSourceLinks[1].note, kept);
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(u'\n').toStdString();
}

TEST_F(NoteReaderTest, EachHolderOfANoteCitationGetsItsOwnCitation)
{
    TNoteSourceLink link;
    link.sourcecit = new TSourceCit;
    link.sourcecit->page = QStringLiteral("12");
    link.sourcecit->SetSource(new TSource);
    context.NoteSourceLinks.append(link);
    auto *a = new TIndividual;
    auto *b = new TIndividual;
    // Called on the list's element, not on the local link, because the list is what
    // FreeNoteSourceLinks sees. The first holder gets the citation itself, the second a copy with
    // the same page that points to the same source.
    a->AddSourceCit(context.NoteSourceLinks[0].CitationForHolder());
    b->AddSourceCit(context.NoteSourceLinks[0].CitationForHolder());
    EXPECT_EQ(a->SourceCit(0), link.sourcecit);
    EXPECT_NE(b->SourceCit(0), a->SourceCit(0));
    EXPECT_EQ(b->SourceCit(0)->page, u"12");
    EXPECT_EQ(b->SourceCit(0)->source(), a->SourceCit(0)->source());
    FreeNoteSourceLinks(context); // handed out: the holders free them
    // Frees the citation that was handed to a. The page of b must still be readable afterwards,
    // which holds only if its copy shares nothing with the first that a frees.
    delete a;
    EXPECT_EQ(b->SourceCit(0)->page, u"12");
}

TEST_F(NoteReaderTest, MediaObjects)
{
    openFixture(QStringLiteral("notes.ged"));
    seek(u"@M1@", tagOBJE);
    EXPECT_EQ(ReadGEDCOMObject(context), "M1");
    ASSERT_EQ(tree->Multimedias.Count(), 1);
    TMultimedia *m1 = tree->Multimedias.at(0);
    EXPECT_EQ(tree->Multimedias.IDhashTable->GetPointer("M1"), m1);
    EXPECT_EQ(m1->filename, u"C:\\Bilder\\x.jpeg");
    EXPECT_EQ(m1->format, u"JPG");
    EXPECT_EQ(m1->title, u"Picture");
    EXPECT_DOUBLE_EQ(m1->Modification, zolt::dateToSerial(QDate(2011, 2, 2)));

    // The first step passes a line that is not an object's; the second reaches the object without
    // an id.
    next();
    next();
    // An object without an id gets a made one, numbered from 1 in reading order, so the next is
    // INLINEOBJECT2.
    EXPECT_EQ(ReadGEDCOMObject(context), "INLINEOBJECT1");
    TMultimedia *photo = tree->Multimedias.at(1);
    EXPECT_EQ(photo->filename, u"photo.gif");
    EXPECT_EQ(photo->format, u"GIF");
    EXPECT_EQ(photo->mediatype, smtBook);
    next();
    EXPECT_EQ(ReadGEDCOMObject(context), "INLINEOBJECT2");
    EXPECT_EQ(tree->Multimedias.at(2)->filename, u"\\\\server\\share\\y.png");
    // The format is not derived from the file name here: a .png file stands with BMP.
    EXPECT_EQ(tree->Multimedias.at(2)->format, u"BMP");
    next();
    EXPECT_EQ(ReadGEDCOMObject(context), "M1"); // a reference makes nothing
    EXPECT_EQ(tree->Multimedias.Count(), 3);
    EXPECT_EQ(next().tag, "_DIVERSES");

    // The second FILE is only logged; no object checked above has second.jpg as its file name.
    EXPECT_EQ(logLines(),
              QStringList({"Line #49:only one FILE per OBJEct supported FILE second.jpg",
                           "Line #53:OBJE-Tag unknown: _FILESIZE 1234",
                           "Line #61:OBJE-Tag unknown: _TYPE other",
                           "Line #66:OBJE-Tag without corresponding object: TITL ignored"}));
}

TEST_F(NoteReaderTest, TitledEntriesBecomeEvents)
{
    openFixture(QStringLiteral("notes.ged"));
    auto *person = new TIndividual;
    // An empty value matches only lines without one, so unknown lines such as COLR red are passed
    // over on the way to _DIVERSES.
    const TGEDCOMLine &line = seek(QStringView(), tagUnknown);
    ASSERT_EQ(line.tag, "_DIVERSES");
    ReadTitledEntries(context, person);
    // Each title makes one event of code evEVEN with the title as its type. The DATE line between
    // them makes no third event.
    ASSERT_EQ(person->EventCount(), 2);
    EXPECT_EQ(person->Event(0)->code, evEVEN);
    EXPECT_EQ(person->Event(0)->eventtype, u"Schulabschluss");
    // A line of another tag is no entry: a note of the entry before, logged.
    ASSERT_EQ(person->Event(0)->NotesCount(), 2);
    EXPECT_EQ(person->Event(0)->Note(0)->Text, QStringList({"Abitur"}));
    EXPECT_EQ(person->Event(0)->Note(1)->Text.first(), u"DATE 1900");
    EXPECT_EQ(person->Event(1)->eventtype, u"Lehre");
    EXPECT_EQ(person->Event(1)->NotesCount(), 0);
    EXPECT_EQ(next().tagCode, tagNAME);
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].contains(u"DATE 1900")) << logLines()[0].toStdString();
}

TEST_F(NoteReaderTest, DialectsContinueNotesTheirOwnWay)
{
    TSource *importSource = nullptr;
    openFixture(QStringLiteral("header-familiendatei.ged"));
    // The header is read first because the way a note's lines are continued depends on the program
    // that wrote the file.
    ReadGEDCOMHeader(context, importSource);
    next();
    TNote *n1 = ReadGEDCOMNote(context);
    ASSERT_TRUE(n1);
    EXPECT_EQ(n1->Text, QStringList({"Erste Zeile", "Zweite Zeile und mehr"}));
    EXPECT_EQ(next().value, u"@I1@");
    EXPECT_EQ(next().tagCode, tagMEDI);
    // A MEDI line is given to the note reader too, and its value and continuation become the lines
    // of a note.
    TNote *medi = ReadGEDCOMNote(context);
    ASSERT_TRUE(medi);
    EXPECT_EQ(medi->Text, QStringList({"Kirchenbuch", "Seite 4"}));
    EXPECT_EQ(next().tagCode, tagNAME);

    // Both files are read into the same tree, so what the first header left here is cleared before
    // the second header is read.
    tree->GEDSource.internal.clear();
    openFixture(QStringLiteral("header-genmaster.ged"));
    ReadGEDCOMHeader(context, importSource);
    next();
    TNote *gm = ReadGEDCOMNote(context);
    ASSERT_TRUE(gm);
    // In this dialect the continued lines join into one, where the first file kept its line
    // breaks.
    EXPECT_EQ(gm->Text, QStringList({"Eine lange Zeile ohne Umbruch."}));
    EXPECT_EQ(importSource, nullptr);
}

} // namespace
