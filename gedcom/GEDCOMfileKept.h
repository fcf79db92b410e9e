#pragma once

// Marks that ride in the lines a read keeps for records (TKeptLine) and that only the
// reader and the writer know:
// - A pointer to a record of the model: the line's tag is followed by a unit
//   separator and the number of a guard of that record (see KeptTargetOf). A save
//   writes the record's id of the save in place of the id read, and leaves the line
//   out, with the lines below it, when the record has gone or is not written.
// - An anchor: a line the model writes itself (a FAMC, FAMS or OBJE link), kept only
//   so that the lines below it go back below the same link of a save. Its tag begins
//   with a record separator.
// - The tag of an event line that the model writes as EVEN (another program's
//   "_CIRC", or FACT): a line of level 0 in the event's own list.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>

// The links one record named so far: a few are looked through, many are hashed, so
// a record with thousands of links costs one look per link.
class TSeenLinks
{
public:
    // Whether entry was named before; else it is noted.
    bool Seen(const void *entry)
    {
        if (many.isEmpty()) {
            if (std::find(few.cbegin(), few.cend(), entry) != few.cend()) return true;
            if (few.size() < kFew) {
                few.append(entry);
                return false;
            }
            for (const void *e : std::as_const(few)) many.insert(e);
        }
        if (many.contains(entry)) return true;
        many.insert(entry);
        return false;
    }

private:
    static constexpr qsizetype kFew = 16;
    QVarLengthArray<const void *, kFew> few;
    QSet<const void *> many;
};

class TEvent;
class TFamily;
class TFamTree;
class TIndividual;
class TMultimedia;
class TName;
class TNote;
class TRecord;
class TSourceCit;
class TSubmitter;
class TStringHashTable;
struct TGedReadContext;
struct TKeptLine;
using TKeptLines = QList<TKeptLine>;

constexpr char16_t KeptTargetMark = u'\x1F';
constexpr char16_t KeptAnchorMark = u'\x1E';

// A kept line's tag as it is written: without its marks.
QStringView KeptLineTag(const TKeptLine &line);
bool IsKeptAnchor(const TKeptLine &line);
// The guard number of a kept line that points to a record of the model; -1 for none.
int KeptTargetNumber(const TKeptLine &line);
// The record (or the medium) of a guard; both nil once it has gone.
void KeptTargetOf(int number, TRecord *&record, TMultimedia *&medium);

// The line as kept: when value points to a record, a guard for it is made, to be
// filled when the whole file was read (ResolveKeptTargets).
TKeptLine MakeKeptLine(TGedReadContext &context, int level, const QString &tag,
                       const QString &value, bool anchor = false);
// Whether the guard's line pointed to no record when the file was read: the writer
// gives such a link back as it was read (a guard whose record has gone since is left
// out instead).
bool KeptTargetUnresolved(int number);
// The marks (lines of level 0) at the start of a holder's lines. Marks only ever go
// before its lines, and may come while its links to nothing wait (an event made generic
// when it is done): a waiting link's place is counted after them.
qsizetype KeptMarksAtStart(const TKeptLines &lines);
// The lines of a record the read drops: the ids their links to nothing name are no
// longer passed over by the ids of a save, as no save writes those links.
void ForgetKeptTargets(const TKeptLines *lines);
// Fills the guard of the given number, which a record built ahead made for a note of
// its own (TGedDeferred::TAhead::noteGuards), once the record is the tree's.
void GuardKeptNote(int number, TNote *note, TFamTree *tree);

// Notes the attendee link (a pointer as read) that an event line just gave, in step
// with the event's attendees read; KeepGEDCOMBadAttendees settles them.
void KeepGEDCOMAttendeeLink(TEvent *event, QStringView value);
// Before the event resolves its links: the attendee links that name no person, or the
// event's own person (owner), stay with the event as kept lines ("_ASSO" and its role
// as RELA), as an attendee is written; the other notes go.
// The anchors of a person's second and further attendee links of one event are
// numbered ("@I2@#1"), so that each link's lines go back below the same link.
void KeepGEDCOMBadAttendees(TGedReadContext &context, TEvent *event, const TRecord *owner);
// Which of its person's attendee links of the event an anchor is for: 0 for the first.
int KeptAttendeeLinkNumber(const TKeptLine &anchor);

// The current line is a link of holder (directly below its line) to a record of the
// kind trie holds. When the id names no record of that kind once the whole file was
// read, the model has no link to write: the line goes back as read instead, a kept
// line of holder, with the lines below it when withLinesBelow (lines the model would
// have taken with the link); lines kept below an anchor for the link come with it.
// Does nothing for a value that is not a pointer. A link read under another tag than
// the one it stands for (a note link read from MILI) goes back under tagAs, so that the
// next read takes it as the same link.
void KeepGEDCOMLinkUntilResolved(TGedReadContext &context, TRecord *holder, TStringHashTable *trie,
                                 bool withLinesBelow = false, QStringView tagAs = {});
// Enters holder as link's holder among the read's (see TKeptLinkHolders).
void TakeGEDCOMLinkHolder(TGedReadContext &context, struct TPendingKeptLink &link, TRecord *holder);
// Right after the last record was read, before any link resolves or a record is
// merged: the links noted by KeepGEDCOMLinkUntilResolved that name no record of their
// kind become kept lines of their holders. The links are looked at on threads threads.
void SettleGEDCOMLinks(TGedReadContext &context, int threads = 1);

// After SettleGEDCOMLinks: the FAMC and FAMS links and the names' NOTE links of the
// persons read and the HUSB, WIFE and CHIL links of the families read (from the given
// indexes on) that name no record of their kind go back as read, kept lines of their
// holders with the lines below them, each with a line in the import log. Links that
// resolve cost a look at their entry and nothing more.
void KeepGEDCOMLinksToNothing(TGedReadContext &context, int firstIndividual, int firstFamily);

// The same in steps, so that each record is looked at while it resolves its links
// anyway: Collect for each person and then each family, in list order and right
// before the record resolves its links, then Keep. Keep writes the same log lines
// and kept lines as KeepGEDCOMLinksToNothing, so nothing else may log or keep lines
// in between (attendee links do).
struct TLinkToNothing;
class TGEDCOMLinksToNothing
{
public:
    TGEDCOMLinksToNothing();
    ~TGEDCOMLinksToNothing();
    TGEDCOMLinksToNothing(const TGEDCOMLinksToNothing &) = delete;
    TGEDCOMLinksToNothing &operator=(const TGEDCOMLinksToNothing &) = delete;

    void Collect(TIndividual *person);
    void Collect(TFamily *family);
    // After the persons' XREFpostfamily: a person's link to a family that could not
    // take the person (the person's links in a row).
    void CollectBeyondPartners(TIndividual *person, TFamily *family);
    // Takes over what later collected, as if its records had been collected here next.
    void Append(TGEDCOMLinksToNothing &later);
    void Keep(TGedReadContext &context);

private:
    QList<TLinkToNothing> links;
};

// Fills the guards made during the read from the id tries, which must still exist.
// A pointer to no record of the model (one of a kept record, or to nothing) finds
// none: the writer keeps the ids of kept records and leaves the others out. The ids
// are looked up on threads threads.
void ResolveKeptTargets(TGedReadContext &context, int threads = 1);

// A citation whose source id names a record of another kind (a note, a person...)
// stays without source and keeps that link as read: a line of level 0 in its own list,
// whose target the writer names in the citation's line.
// Before the citations resolve: each such id of the read gets a stand-in source of no
// tree (the ids that name a source or nothing keep what they name).
void StandInForCitedOtherRecords(TGedReadContext &context);
// After they resolved: the citations of each stand-in keep their link, and the
// stand-in goes. Before ResolveKeptTargets.
void KeepCitationsOfOtherRecords(TGedReadContext &context);
// The link kept for a citation without source: the value as read and the guard
// number of its record (-1 for none); an empty value when none was kept.
QString KeptCitationTarget(const TKeptLines *lines, int &guard);

// Marks cit, read below a NOTE line of its holder, as a citation of that note, so that
// it goes back below the note: note when the line gave a note of its own, else the
// note record pointer names. A level-0 line in the citation's own list.
void MarkGEDCOMCitationOfNote(TGedReadContext &context, TSourceCit *cit, TNote *note,
                              const QString &pointer);
// The note cit was read below (MarkGEDCOMCitationOfNote); nil for none, or once that
// note has gone.
const TNote *KeptCitationNote(const TSourceCit *cit);

// Reads the current line and every line below it into lines, levels counted from
// the current line's parent (the current line at level 1).
void ReadGEDCOMStructureInto(TGedReadContext &context, TKeptLines &lines);
// The same without consuming the lines: they are given again by the following reads.
// lastLine, if given, gets the file's line number of the structure's last line.
// toRecordEnd: the lines up to the next record instead, the current line's siblings too.
TKeptLines PeekGEDCOMStructure(TGedReadContext &context, int *lastLine = nullptr,
                               bool toRecordEnd = false);
// Whether an attendee given by name (a godparent, a deponent) holds lines other than
// its role (RELA, ROLE, TYPE), its text going on (CONT, CONC) and its notes with their
// own lines: lines the note it becomes has no room for.
bool GEDCOMNamedAttendeeHoldsOther(TGedReadContext &context);
// A note made of the lines from the file's line lineNumber on, which no reader of
// holder took: should those lines lie below a link kept until resolved, the link
// keeps them, and the note goes when the link names nothing.
void NoteGEDCOMNoteBelowLink(TGedReadContext &context, const TRecord *holder, TNote *note,
                             int lineNumber);
// The index among the read's pending links of the link of holder that the lines from
// the file's line lineNumber on lie below, as NoteGEDCOMNoteBelowLink finds it; -1 for
// none.
int GEDCOMLinkAbove(const TGedReadContext &context, const TRecord *holder, int lineNumber);

// Keeps the current line and the lines below it in lines, below an anchor at level 1
// for the line above them (its tag and value: a link, or a structure such as PLAC or
// CHAN that the writer writes itself), so that they go back below that line. An
// anchor for the same line just before is used again.
void KeepGEDCOMStructureBelow(TGedReadContext &context, TKeptLines &lines, const QString &tag,
                              const QString &value);
// Appends an anchor for the line (tag, value) to lines, unless the last anchor of
// lines at level 1 is one for the same line with nothing at level 1 after it.
void AppendKeptAnchor(TGedReadContext &context, TKeptLines &lines, const QString &tag,
                      const QString &value);

// The tag of the anchor for a note pointer of a person's name of that number, below
// which the lines read below the pointer are kept.
QString NameNoteAnchorTag(int nameIndex);

// Reads the NOTE structure whose line is current as a note of holder, and marks in
// lines, below an anchor for the line (tag, value) it stood under, which note it was:
// the writer writes it back below that line, not among holder's own notes, while
// holder still has it. Returns the note read (none for a reference).
TNote *ReadGEDCOMNoteBelow(TGedReadContext &context, TRecord *holder, TKeptLines &lines,
                           const QString &tag, const QString &value);
// Whether line, below an anchor, marks a note of its holder (ReadGEDCOMNoteBelow).
bool IsKeptNoteMark(const TKeptLine &line);

// The tag an event line had that the model writes as EVEN; empty for none.
QString KeptEventTag(const TKeptLines *lines);
// Marks the event line's own tag in the event's kept lines.
void SetKeptEventTag(TKeptLines &lines, const QString &tag);
// For an event with a tag of its own (SetKeptEventTag) whose type the reader gives
// from that tag: the type given (a text of the reader's, or of the user interface's
// language) and the type the file gave, which a save writes while the event's type
// is still the one given, so that what goes into a file never depends on the UI
// language and a second read gives the same type again.
void SetKeptEventType(TKeptLines &lines, const QString &given, const QString &fileType);
// The type given; empty when none was (fileType then empty too).
QString KeptEventType(const TKeptLines *lines, QString &fileType);

// What the model holds of a submitter, in one text: equal while none of it changed.
QString GEDCOMSubmitterKey(const TSubmitter &submitter);
// Keeps lines, the submitter record as read (PeekGEDCOMStructure at its record line),
// below an anchor "SUBM" whose value is the submitter's key once read. notes: what
// reading each NOTE or COMM line of the record gave, in order (nil for a pointer): an
// inline note goes back as a pointer to the note read from it.
void KeepGEDCOMSubmitterAsRead(TGedReadContext &context, TSubmitter &submitter,
                               const TKeptLines &lines, const QList<TNote *> &notes);

// What the model holds of a name that its NAME line and part lines are written from,
// in one text: equal while none of it changed.
QString GEDCOMNameKey(const TName &name);

// A record's time of change read from another program's "_UPD" line: kept as read (an
// anchor at level 1), so that a save writes that line back while the record's time
// of change is still the one read, and CHAN once it has changed.
void KeepGEDCOMUpdateTime(TGedReadContext &context, TKeptLines &lines, const QString &value);
// Takes an "_UPD" value as record's time of change and keeps it so; a further one
// is kept beside the first, which stays the time. False, taking nothing, when it is no
// time ("@I2@", words): the caller keeps the line as unknown data.
bool TakeGEDCOMUpdateTime(TGedReadContext &context, TRecord &record, const QString &value);
// The "_UPD" values kept, in the order read, while modification is still the first
// one's (compared to the second); none when none was read or the time has changed.
QStringList KeptUpdateTimes(const TKeptLines *lines, double modification);
