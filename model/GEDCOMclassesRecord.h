#pragma once

// The chain of record base classes (times, reference numbers, notes, media,
// citations, events) and the reference numbers with the UID text form.

#include "model/EventCodes.h"
#include "model/GEDCOMclassesTree.h"
#include "model/InstanceCounts.h"
#include "model/LinkLookup.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class TDate;
struct TLinking;
class THashList;

// Reference numbers

enum TReferenceNumberClass : quint8 { rnRIN, rnRFN, rnAFN, rnREFN, rnUID };

enum TRestrictionNotice : quint8 { resNone, resConfidential, resLocked, resPrivacy };

using TGedUID = std::array<quint8, 16>;

class TReferenceNumber
{
public:
    explicit TReferenceNumber(TReferenceNumberClass cls = rnRIN, const QString &number = {})
        : refclass(cls), refnumber(number)
    {
    }
    virtual ~TReferenceNumber() = default;

    TReferenceNumberClass refclass;
    QString refnumber;
};

class TUserReferenceNumber : public TReferenceNumber
{
public:
    TUserReferenceNumber(const QString &number, const QString &type)
        : TReferenceNumber(rnREFN, number), reftype(type)
    {
    }
    QString reftype;
};

class TUIDReferenceNumber : public TReferenceNumber
{
public:
    explicit TUIDReferenceNumber(const TGedUID &uid) : TReferenceNumber(rnUID), UID(uid) {}
    TGedUID UID;
};

// Owned by its record; owns its numbers.
class TReferenceNumbers : public TTypedList<TReferenceNumber>
{
public:
    TReferenceNumbers() = default;
    TReferenceNumbers(const TReferenceNumbers &) = delete;
    TReferenceNumbers &operator=(const TReferenceNumbers &) = delete;
    ~TReferenceNumbers() { qDeleteAll(*this); }
};

// 32 upper-case hex digits of the bytes and 4 of the checksum.
QByteArray UIDToHex(const TGedUID &uid);
constexpr int UIDHexLength = 36;
void UIDToHex(const TGedUID &uid, char (&out)[UIDHexLength]);
// Takes the first 32 hex digits, ignoring everything else; missing bytes are 0.
TGedUID HexToUID(const QByteArray &text);
int HexDigitToValue(char c);

// Measures text for the list fillers; an empty function means no width limit.
using TTextWidth = std::function<int(const QString &)>;

// Objects that ride along with the lines of the list fillers.
struct TRecordNoteRef {
    TRecordWithNotes *rec = nullptr;
    TNote *Note = nullptr;
};
struct TRecordSourceCitRef {
    TRecordWithMMandNotesAndSources *rec = nullptr;
    TSourceCit *SourceCit = nullptr;
};
struct TMultimediaRef {
    void *rec = nullptr;
    TMultimedia *Medium = nullptr;
};

// One line of a list filler: the text to show and the object of the line.
template <class Ref> struct TListLine {
    QString text;
    Ref ref;
};
using TNoteListLine = TListLine<TRecordNoteRef>;
using TSourceCitListLine = TListLine<TRecordSourceCitRef>;
using TMediaListLine = TListLine<TMultimediaRef>;

ZOLT_COUNTED_NAME(TRecord)
ZOLT_COUNTED_NAME(TRecordWithNotes)
ZOLT_COUNTED_NAME(TRecordWithMMandNotesAndSources)
ZOLT_COUNTED_NAME(TRecordWithEvents)

// A record belongs to the tree it was built into (by default the current one)
// for its life: its times, the modified flag and its list are that tree's.
class TRecord : private zolt::TInstanceCounter<zolt::counted_name::TRecord>
{
public:
    explicit TRecord(TFamTree *tree = CurrentTree());
    // Made while a read links its records, on any thread: no list of tree is touched.
    TRecord(TFamTree *tree, double creation) : FTree(tree), FCreation(creation) {}
    virtual ~TRecord();
    TRecord(const TRecord &) = delete;
    TRecord &operator=(const TRecord &) = delete;

    // The tree the record belongs to; nil for a record made without one.
    TFamTree *Tree() const { return FTree; }

    // No content of its own, as far as the class knows.
    virtual bool Empty();
    // Stamps the modification time and marks the tree, except while loading.
    void Touch();

    double Creation() const { return FCreation; }
    void SetCreation(double t) { FCreation = t; }
    double Modification() const { return FModification; }
    void SetModification(double t) { FModification = t; }

    QString AutomatedRecordID() const { return GetReferenceNumber(rnRIN); }
    void SetAutomatedRecordID(const QString &v) { SetReferenceNumber(rnRIN, v); }
    QString RecordFileNumber() const { return GetReferenceNumber(rnRFN); }
    void SetRecordFileNumber(const QString &v) { SetReferenceNumber(rnRFN, v); }
    QString AncestralFileNumber() const { return GetReferenceNumber(rnAFN); }
    void SetAncestralFileNumber(const QString &v) { SetReferenceNumber(rnAFN, v); }

    TReferenceNumber *GetReferenceNumberObj(TReferenceNumberClass refclass) const;
    QString GetReferenceNumber(TReferenceNumberClass refclass) const;
    int ReferenceNumberClassCount(TReferenceNumberClass aclass) const;
    void SetReferenceNumber(TReferenceNumberClass refclass, const QString &val);
    void AddUserReferenceNumber(const QString &val, const QString &reftype);
    void SetLastUserReferenceNumberType(const QString &val);
    int GetUserReferenceCount() const { return ReferenceNumberClassCount(rnREFN); }
    QString UserReferenceNumber(int i) const;
    QString UserReferenceType(int i) const;
    // Keeps the first of user reference numbers with equal type and number.
    void RemoveDuplicateUserReferenceNumbers();
    int UIDCount() const { return ReferenceNumberClassCount(rnUID); }
    TGedUID GetUID(int i) const;
    bool HasUID(const TGedUID &AGedUid) const;
    void AddUID(const TGedUID &AGedUid);
    void AddUIDHex(const QByteArray &AHexUid);
    void CreateUID();
    QByteArray GetUIDHex(int i) const;
    QByteArray NeedUIDHex();

    const TReferenceNumbers *ReferenceNumbers() const { return FReferenceNumbers.get(); }

    // Lines read below the record that nothing of the model holds; none: nullptr.
    const TKeptLines *KeptLines() const { return FKeptLines.get(); }
    TKeptLines &KeptLinesToFill();
    // Frees the list of kept lines once it holds none (KeptLines gives none then).
    void FreeKeptLinesWhenEmpty();

protected:
    TFamTree *const FTree;
    double FCreation = 0;
    double FModification = 0;
    std::unique_ptr<TReferenceNumbers> FReferenceNumbers;
    std::unique_ptr<TKeptLines> FKeptLines;

private:
    TReferenceNumber *nthOfClass(TReferenceNumberClass refclass, int i) const;
    TReferenceNumbers &referenceNumbers();
};

class TRecordWithNotes : public TRecord,
                         private zolt::TInstanceCounter<zolt::counted_name::TRecordWithNotes>
{
public:
    explicit TRecordWithNotes(TFamTree *tree = CurrentTree()) : TRecord(tree) {}
    TRecordWithNotes(TFamTree *tree, double creation) : TRecord(tree, creation) {}
    ~TRecordWithNotes() override;

    bool Empty() override;
    void AddNote(TNote *n);
    // Removes every occurrence, one usage count each.
    void DropNote(TNote *n);
    // The same for every note of notes, in one pass over the record's notes.
    void DropNotes(const QSet<const TNote *> &notes);
    // Adds new notes, each before the note at the index given among the notes the
    // record had (in ascending order; the end past the last), in one pass. Each note
    // counts the record among its holders already (usage): whoever made it counted
    // while it was at hand.
    void InsertNotes(const QList<std::pair<int, TNote *>> &notes);
    // Asks for the memory InsertNotes reads first, ahead of many records' inserts.
    void PrefetchNotes() const { __builtin_prefetch(&FNotes); }
    // Puts to in the place of from (a stand-in that is about to be freed: its usage
    // count is left as it is).
    void ReplaceNote(TNote *from, TNote *to);
    int NotesCount() const;
    TNote *Note(int i) const;
    bool HasNote(const TNote *n) const;
    bool HasIdenticalNote(const TNote *n) const;
    // Sorts the notes and gives one line per note: prefix and short text, cut to
    // width when textWidth is given.
    QList<TNoteListLine> NotesList(const QString &prefix, const TTextWidth &textWidth = {},
                                   int width = 0);

protected:
    std::unique_ptr<TLinkList<TNotes, TNote>> FNotes; // the notes are referred to
};

class TRecordWithMMandNotes : public TRecordWithNotes
{
public:
    explicit TRecordWithMMandNotes(TFamTree *tree = CurrentTree()) : TRecordWithNotes(tree) {}
    TRecordWithMMandNotes(TFamTree *tree, double creation) : TRecordWithNotes(tree, creation) {}
    ~TRecordWithMMandNotes() override;

    bool Empty() override;
    void AddMedium(TMultimedia *m);
    void DropMedium(TMultimedia *m);
    void ExchangeMedia(int index1, int index2);
    int MediaCount() const;
    TMultimedia *Medium(int i) const;
    bool HasMedium(const TMultimedia *m) const;
    bool HasIdenticalMedium(const TMultimedia *m) const;
    TMultimedia *Picture(int i) const;
    int PictureCount() const;
    // One line per medium in list order: prefix and title.
    QList<TMediaListLine> MediaList(const QString &prefix) const;

protected:
    std::unique_ptr<TMultimedias> Fmedia; // the media are referred to
};

class TRecordWithMMandNotesAndSources
    : public TRecordWithMMandNotes,
      private zolt::TInstanceCounter<zolt::counted_name::TRecordWithMMandNotesAndSources>
{
public:
    explicit TRecordWithMMandNotesAndSources(TFamTree *tree = CurrentTree())
        : TRecordWithMMandNotes(tree)
    {
    }
    TRecordWithMMandNotesAndSources(TFamTree *tree, double creation)
        : TRecordWithMMandNotes(tree, creation)
    {
    }
    ~TRecordWithMMandNotesAndSources() override;

    bool Empty() override;
    // Takes ownership.
    void AddSourceCit(TSourceCit *s);
    // Removes and frees s when it is one of this record's citations.
    void DropSourceCit(TSourceCit *s);
    int SourceCitsCount() const;
    TSourceCit *SourceCit(int i) const;
    bool HasSource(const TSource *s) const;
    bool HasAnySource(const TSources *list) const;
    // Orders the citations by rank, those of the same rank as they were.
    void OrderSourceCits(const std::function<int(const TSourceCit *)> &rank);
    QList<TSourceCitListLine> SourceCitList(const QString &prefix, const TTextWidth &textWidth = {},
                                            int width = 0);

protected:
    // After a file is read: each citation resolves its links (parentrec is the record
    // that holds the citations, or holds the event that does), then duplicates go.
    void XRefSourceCits(TRecord *parentrec, TLinking *linking = nullptr);

    std::unique_ptr<TLinkList<TSourceCits, TSourceCit>> FSourceCits; // the citations are owned
};

class TRecordWithEvents : public TRecordWithMMandNotesAndSources,
                          private zolt::TInstanceCounter<zolt::counted_name::TRecordWithEvents>
{
public:
    explicit TRecordWithEvents(TFamTree *tree = CurrentTree())
        : TRecordWithMMandNotesAndSources(tree)
    {
    }
    ~TRecordWithEvents() override;

    int EventCount() const { return FEvents.Count(); }
    TEvent *Event(int i) const { return FEvents.GetItem(i); }
    const TEvents &Events() const { return FEvents; }
    // Takes ownership; no duplicate test.
    void AddEvent(TEvent *ev);
    // Takes ev out without freeing it.
    void RemoveEvent(TEvent *ev);

    void Primarycheck();
    TEvent *FindPrimary(TEventCode code) const;
    TEvent *FindPrimaryUserDefined(const QString &evtype) const;
    TEvent *FindNth(TEventCode code, int n) const;

    TDate *GetPrimaryDate(TEventCode code) const;
    QString GetPrimaryDateStr(TEventCode code) const;
    QString GetPrimaryLocation(TEventCode code) const;
    QString GetPrimaryEventType(TEventCode code) const;
    // These create the primary event when needed and free it when it becomes empty.
    void SetPrimaryDateStr(TEventCode code, const QString &s);
    void SetPrimaryLocation(TEventCode code, const QString &s);
    void SetPrimaryEventType(TEventCode code, const QString &s);

    void AddTypedEvent(TEventCode code, const QString &evtype);
    // Removes and frees every event of the code with exactly this type.
    void RemoveTypedEvent(TEventCode code, const QString &evtype);
    void SortEventsByDate();

protected:
    // The end of resolving a read person or family: the notes and media the
    // references name are attached and the reference lists freed, then each event
    // resolves its links, the empty ones are dropped, and the rest are sorted by
    // date with their primary marks checked.
    void XRefNotesMediaAndEvents(std::unique_ptr<THashList> &notes,
                                 std::unique_ptr<THashList> &media, TLinking *linking);

    TEvents FEvents;

private:
    // Takes ev out and frees it when it has become empty.
    void dropWhenEmpty(TEvent *ev);
};

// Negative when a comes first: by date (events without a year first), same-day
// rank, code and entry. A strict weak ordering; SortEventsByDate puts the events
// without a year among the dated ones by their rank.
int CompareEventsByDate(const TEvent *a, const TEvent *b);
