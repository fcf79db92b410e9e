/*
 * Makes, links and frees the notes, repositories and submitters of a family tree and answers info
 * paths such as NAME or PHONE[2] for them. A constructor enters the record in its tree's list,
 * except for notes made while records are built ahead or linked on several threads, which wait in
 * a side list. Note ids read from a file are queued, and XRef later turns the queue into attached
 * notes. A destructor first announces the end of the record, then takes it out of the list unless
 * the tree has detached it, and clears pointers that would still lead to it.
 */
#include "model/GEDCOMclassesNote.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/InfoVocabulary.h"
#include "model/LargeListRoom.h"
#include "model/StringHashTable.h"

using namespace Qt::StringLiterals;

// TNote

TNote::TNote(const QByteArray &id, TFamTree *tree)
    : TRecord(tree), FXrefId(id.isEmpty() ? nullptr : std::make_unique<const QByteArray>(id))
{
    // A note without a tree is entered nowhere: neither in a list nor under its id.
    if (!tree) return;
    if (TRecordBuiltAhead *ahead = RecordBuildingAhead) {
        if (!id.isEmpty()) {
            // A note of its own id is a record of the file, not of the one built,
            // unless the note record is what is built.
            if (!std::exchange(ahead->noteRecord, false)) throw TBuildAheadStop();
            RegisterImportRecord(tree->Notes.IDhashTable.get(), id, this);
        }
        // The note waits here instead of in tree->Notes, so the shared list stays unchanged while
        // records are built ahead.
        ahead->made.push_back(this);
        return;
    }
    MakeRoomApartForLargeList(tree->Notes);
    tree->Notes.append(this);
    // Earlier pointers to the id find the note through its trie entry.
    if (tree->Notes.IDhashTable && !id.isEmpty()) tree->Notes.IDhashTable->AddPointer(id, this);
}

TNote::TNote(TFamTree *tree, TLinking &linking) : TRecord(tree, linking.stamp)
{
    // Only linking's own list is changed here, so threads that each have their own TLinking do not
    // meet in tree->Notes.
    linking.notes.push_back(this);
}

void TLinking::TakeNotes(TFamTree *tree)
{
    // Room is made once for the whole batch, and the notes enter in the order they were made.
    // Without a tree they are only forgotten here, not freed.
    if (tree) {
        MakeRoomApartForLargeList(tree->Notes, qsizetype(notes.size()));
        for (TNote *note : notes)
            tree->Notes.append(note);
    }
    notes.clear();
}

TNote::~TNote()
{
    AnnounceRecordEnd(Tree(), this);
    TFamTree *tree = FTree;
    if (!tree) return;
    // A detached note is not looked for in the list. Its trie entry is still checked, and cleared
    // only if it leads to this very note, so an id that has since gone to another note stays
    // usable.
    if (!tree->Detached(this)) tree->Notes.RemoveItem(this);
    // By id rather than by a kept entry: the trie may have gone (and another come).
    if (TStringHashTable *ids = tree->Notes.IDhashTable;
        ids && FXrefId && ids->GetPointer(*FXrefId) == this)
        ids->SetNull(*FXrefId);
}

QString TNote::shorttext(const TTextWidth &textWidth, int width) const
{
    // A note without lines gives an empty first line, and the dots are passed on only when a
    // second line exists.
    return CutToWidth(Text.value(0), Text.size() > 1 ? QStringLiteral(" ...") : QString(),
                      textWidth, width);
}

QString TNote::CommaText() const
{
    QString out;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (i > 0) out += u',';
        const QString &line = Text.at(i);
        // Quotes inside a quoted line are doubled, so a reader can tell them from the closing one:
        // the lines [say "hi"] and [x] become "say ""hi""",x. An empty line adds nothing but its
        // comma.
        if (line.contains(u' ') || line.contains(u',') || line.contains(u'"')) {
            QString quoted = line;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            out += u'"' + quoted + u'"';
        } else {
            out += line;
        }
    }
    return out;
}

TParserObjects *TNote::getProperties()
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("TEXT"), vtString, 5201);
    return v;
}

QString TNote::InfoValue(const TInfoPath &path, TRepList *)
{
    return path.head == "TEXT"_L1 ? LinesText(Text) : QString();
}

int TNote::GetInfoCount(const QString &)
{
    return 1;
}

void TNote::SetInfo(const QString &Info, const QString &value)
{
    const TInfoPath path(Info);
    if (path.head != "TEXT"_L1) return;
    // The value becomes a single list entry even if it holds line breaks. Comparing first keeps an
    // unchanged text from marking the note as modified.
    const QStringList lines{value};
    if (Text == lines) return;
    Text = lines;
    // A change nobody marks would be lost: closing would not ask to save it.
    Touch();
}

// TRepository

TRepositoryXREF::~TRepositoryXREF() = default;

TRepository::TRepository(TFamTree *tree) : TRecordWithNotes(tree)
{
    if (tree) {
        StopBuildingAhead();
        tree->REPOsitories.append(this);
    }
}

TRepository::~TRepository()
{
    AnnounceRecordEnd(Tree(), this);
    // The trie entry is reached through xrec, so it has to be given back before XREFdone frees
    // xrec.
    if (xrec) UnregisterImportRecord(xrec->HASHself, static_cast<TRecord *>(this));
    XREFdone();
    delete address;
    // Nothing may keep pointing at a freed repository.
    if (TFamTree *tree = FTree) {
        // One the tree detached was merged into another, which its sources and tasks
        // name now (TFamTree::MergeRepositories).
        if (!tree->Detached(this)) {
            // Sources and tasks hold plain pointers to the repository, so each one naming it is
            // set to null before the memory goes.
            tree->REPOsitories.RemoveItem(this);
            for (TSource *s : std::as_const(tree->SOURces))
                if (s->Repository == this) s->Repository = nullptr;
            for (TTask *t : std::as_const(tree->TASKs))
                if (t->Repository == this) t->Repository = nullptr;
        }
    }
}

void TRepository::XREFprepare(const QByteArray &id)
{
    // A second call keeps the links already queued and only registers again. Without a tree the
    // links exist but HASHself stays null.
    if (!xrec) xrec = std::make_unique<TRepositoryXREF>();
    if (FTree) xrec->HASHself = RegisterImportRecord(FTree->REPOsitories.IDhashTable, id, this);
}

void TRepository::XRef()
{
    // User reference numbers are cleaned up even for a repository without import links. The links
    // themselves stay until XREFdone, as the destructor needs HASHself if the repository is freed
    // before then.
    RemoveDuplicateUserReferenceNumbers();
    if (xrec) AttachResolvedNotes(this, xrec->HASHnotes);
}

void TRepository::XREFdone()
{
    xrec.reset();
}

TParserObjects *TRepository::getProperties()
{
    // The names here are the path heads that InfoValue and InfoCount compare with, so a new
    // property has to be added in all three.
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("NAME"), vtString, 5134);
    v->AddItem(QStringLiteral("ADDRESS"), vtString, 5440);
    v->AddItem(QStringLiteral("NOTES"), vtArray, 5200, TNote::getProperties());
    return v;
}

QString TRepository::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    if (path.head == "NAME"_L1) return name;
    if (path.head == "ADDRESS"_L1) return address ? LinesText(address->postal) : QString();
    if (path.head == "NOTES"_L1)
        return ListInfo(
            path, NotesCount(), [this](int i) { return Note(i); }, parentlist);
    return QString();
}

int TRepository::InfoCount(const TInfoPath &path)
{
    if (path.head == "NAME"_L1 || path.head == "ADDRESS"_L1) return 1;
    if (path.head == "NOTES"_L1)
        return ListCount(path, NotesCount(), [this](int i) { return Note(i); });
    return 0;
}

// TSubmitter

TSubmitter::TSubmitter(const QByteArray &id, TFamTree *tree)
    : TRecordWithMMandNotes(tree), address(new TAddress), HASHnotes(std::make_unique<THashList>()),
      xref_id(id)
{
    if (tree) {
        StopBuildingAhead();
        tree->SUBMitters.append(this);
    }
}

TSubmitter::~TSubmitter()
{
    AnnounceRecordEnd(Tree(), this);
    if (TFamTree *tree = FTree) {
        if (!tree->Detached(this)) tree->SUBMitters.RemoveItem(this);
        // Cleared for a detached submitter too, since the tree may still name it as the submitter
        // of the file.
        if (tree->FileSubmitter == this) tree->FileSubmitter = nullptr;
    }
    delete address;
    delete Languages;
}

// Searches linearly and returns the first match. Only the id asked for is trimmed; the stored ids
// are compared as they stand.
TSubmitter *TSubmitters::GetXRefID(const QByteArray &xref_id) const
{
    const QByteArray id = xref_id.trimmed();
    for (TSubmitter *s : *this)
        if (s && s->xref_id == id) return s;
    return nullptr;
}

void TSubmitter::XRef()
{
    AttachResolvedNotes(this, HASHnotes);
    HASHnotes.reset();
}

TParserObjects *TSubmitter::getProperties()
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("NAME"), vtString, 5851);
    v->AddItem(QStringLiteral("ADDRESS"), vtString, 5440);
    v->AddItem(QStringLiteral("PHONE"), vtArray, 5853);
    v->AddItem(QStringLiteral("FAX"), vtArray, 5854);
    v->AddItem(QStringLiteral("EMAIL"), vtArray, 5855);
    v->AddItem(QStringLiteral("WWW"), vtArray, 5856);
    return v;
}

// Maps a path head to its list inside address. Null tells InfoValue and InfoCount alike that the
// head is no contact list or that there is no address.
const QStringList *TSubmitter::contactList(const QString &head) const
{
    if (!address) return nullptr;
    if (head == "PHONE"_L1) return &address->phones;
    if (head == "FAX"_L1) return &address->fax;
    if (head == "EMAIL"_L1) return &address->eMail;
    if (head == "WWW"_L1) return &address->WebURL;
    return nullptr;
}

QString TSubmitter::InfoValue(const TInfoPath &path, TRepList *)
{
    if (path.head == "NAME"_L1) return Name;
    if (path.head == "ADDRESS"_L1) return address ? LinesText(address->postal) : QString();
    if (const QStringList *lines = contactList(path.head)) {
        // Path numbers start at 1: PHONE[2] reads lines->at(1), and a number outside 1 to the size
        // gives an empty string.
        const int n = path.Number();
        return n >= 1 && n <= lines->size() ? lines->at(n - 1) : QString();
    }
    return QString();
}

int TSubmitter::InfoCount(const TInfoPath &path)
{
    if (path.head == "NAME"_L1) return 1;
    // The address is one value when there is one.
    if (path.head == "ADDRESS"_L1) return address && !address->postal.isEmpty() ? 1 : 0;
    // The contact lists count their lines, with or without an index.
    if (const QStringList *lines = contactList(path.head)) return int(lines->size());
    return 0;
}
