#pragma once

// Links collected while a GEDCOM file is read. The reader never looks records up:
// each record list keeps an id trie during the read, every reference is kept as
// the trie entry of its id (which exists before the record it names), and after
// the last line each record resolves its entries (XRef).
//
// The person and family tries hold TRecord pointers, so that a link that may name
// either kind (an association) can tell by type what it found. Notes and media
// objects enter themselves with their own pointers.

#include "model/GEDCOMclassesFamily.h"
#include "model/StringHashTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

class TEvent;
class TFamTree;
class TLocation;
class TMultimedia;
class TNote;
class TRecord;
class TRecordWithNotes;
class TRecordWithMMandNotes;
class TSource;
class TSourceCit;
class TWitnessRecord;

// One CHIL line of a family.
class TFamilyChildXref
{
public:
    TNote *shortnote = nullptr; // a short note given with the child link
    TChildRelation frel = csUnknown;
    TChildRelation mrel = csUnknown;
    TStringHashTableEntry *hashchild = nullptr;
    // The PEDI and CSTA lines read below the link, tag and value: should the link name
    // no person, they go back with it.
    QList<std::pair<QString, QString>> readBelow;
};

// One association or pedigree line of a person.
class TAssoTemp
{
public:
    TStringHashTableEntry *HASHobject = nullptr; // a person or a family
    QString relation;
};

// A record built ahead on a worker thread of a GEDCOM read. While a thread builds
// one, the records it makes go to `made` instead of the tree's lists, an id of its
// own is only entered (the record takes it when the reading thread adopts the
// record, in file order), and a record that would change any other state of the
// tree is not made: its constructor throws TBuildAheadStop and the reading thread
// reads the record itself.
struct TRecordBuiltAhead {
    std::vector<TRecord *> made; // in the order made
    // Media objects made (without id: the reading thread gives each its id, enters it
    // in the trie and the object in the tree's list).
    std::vector<TMultimedia *> media;
    std::vector<std::pair<TStringHashTableEntry *, TRecord *>> ownIds;
    double stamp = 0; // the creation stamp of what is made
    // The build is of a note record: its note (the first made with an id) takes the
    // id as a person does. Any other note of an id stops the build.
    bool noteRecord = false;
};
struct TBuildAheadStop {
};
// The build under way on the calling thread; none outside a worker's build.
extern thread_local TRecordBuiltAhead *RecordBuildingAhead;
// While a build is under way on this thread: keeps record with what the build made
// instead of its tree's list, which the reading thread enters it in when it takes the
// build. False outside a build: the caller enters the record itself.
inline bool KeepMadeAhead(TRecord *record)
{
    if (!RecordBuildingAhead) return false;
    RecordBuildingAhead->made.push_back(record);
    return true;
}
// Throws TBuildAheadStop while a build is under way on this thread.
inline void StopBuildingAhead()
{
    if (RecordBuildingAhead) throw TBuildAheadStop();
}

// What linking records (XRef) would change beyond them, kept instead while a thread
// links a share of the records read (the persons or families of a part of the file):
// the reading thread applies it afterwards, share by share in file order. Linking
// without one changes it at once.
struct TLinking {
    double stamp = 0; // the creation stamp of the sources made
    // Empty sources made for citations of nothing, in the order made; in no list yet.
    std::vector<TSource *> made;
    // Citations given their sources, in no source's list yet; with no source, a
    // repeated citation its holder dropped, to be freed.
    std::vector<std::pair<TSource *, TSourceCit *>> cited;
    // Attendees of events, each the attended event and its attendee record, whose
    // witness events are yet to be made (MakeWitnessEvent).
    std::vector<std::pair<TEvent *, TWitnessRecord *>> attended;
    // Coordinates and postal codes that events give places.
    struct TPlaceFacts {
        TLocation *location = nullptr; // named by id; else the place called name
        QString name;
        QString postcode;
        double latitude = -1000; // -1000: not given
        double longitude = -1000;
        TEventCode code = evNONE;
        TEvent *event = nullptr; // that gave them
        // The place link as read, which goes back so when it names no place: its id,
        // and the line it stood in (TEventXREF::IDlocationLine; 0 for none).
        QByteArray linkId;
        quint8 linkLine = 0;
        // Gives location (the place called name, made when missing, when none) the
        // facts; false when no place takes them (no place link that resolved, no name).
        bool Apply(TFamTree *tree);
    };
    std::vector<TPlaceFacts> places;
    // Notes made for the records linked (an association the model has no relation
    // for), in the order made; in the tree's list of notes only once the reading thread
    // takes them (TakeNotes).
    std::vector<TNote *> notes;
    // Enters the notes made in their tree's list.
    void TakeNotes(TFamTree *tree);
};
// The witness event of attendee in the attendee's events, for the event attended;
// made with the creation stamp of linking when one is given.
void MakeWitnessEvent(TEvent *attended, TWitnessRecord *attendee, const TLinking *linking = nullptr);

// Enters id with record as payload and returns its entry; a later record with the
// same id takes the entry over. None without a trie or for an empty id.
TStringHashTableEntry *RegisterImportRecord(TStringHashTable *table, const QByteArray &id,
                                            TRecord *record);
// The entry of id, made without payload when the id is not known yet. None without
// a trie or for an empty id: such a reference resolves to nothing.
TStringHashTableEntry *RegisterImportReference(TStringHashTable *table, const QByteArray &id);
// Appends the entry of id to list, which is made when missing.
void AddImportReference(std::unique_ptr<THashList> &list, TStringHashTable *table,
                        const QByteArray &id);
// A record freed during the read takes its payload back, so that references to its
// id resolve to nothing rather than to freed memory.
void UnregisterImportRecord(TStringHashTableEntry *entry, const void *record);

// record as a T, or nil. A read asks this millions of times, nearly always of a
// record of the kind expected: the exact type is told without a search of the class
// tree.
template <class T, class R> T *RecordAs(R *record)
{
    if (!record) return nullptr;
    if (typeid(*record) == typeid(T)) return static_cast<T *>(record);
    return dynamic_cast<T *>(record);
}
// The person or family a reference resolved to; none when unresolved or of
// another kind.
template <class T> T *ResolvedRecord(const TStringHashTableEntry *entry)
{
    return RecordAs<T>(entry ? static_cast<TRecord *>(entry->ptr()) : nullptr);
}
// The note or media object a reference resolved to.
template <class T> T *ResolvedPointer(const TStringHashTableEntry *entry)
{
    return entry ? static_cast<T *>(entry->ptr()) : nullptr;
}

// Links the notes and media objects the stored references resolved to; references
// to ids no record defined are skipped. A missing list links nothing.
void AttachResolvedNotes(TRecordWithNotes *rec, const THashList *refs);
void AttachResolvedMedia(TRecordWithMMandNotes *rec, const THashList *refs);
inline void AttachResolvedNotes(TRecordWithNotes *rec, const std::unique_ptr<THashList> &refs)
{
    AttachResolvedNotes(rec, refs.get());
}
inline void AttachResolvedMedia(TRecordWithMMandNotes *rec, const std::unique_ptr<THashList> &refs)
{
    AttachResolvedMedia(rec, refs.get());
}

// An id the writer can put between "@" signs: not empty, no "@", no blank or other
// white space, no control character.
bool IsValidXRefID(const QString &id);

// Starts a read: empty id tries for the seven lists that have them (a trie or an
// import record left over from earlier use is dropped, so that the file's ids
// never reach older records) and isloading set.
void PrepareImportTries(TFamTree &tree);
// Ends a read: releases the import records of persons and families that still hold
// some (their entries live in the tries), clears HASHhomeIndividual, frees the
// seven tries and clears isloading. linked: every person and family of the read
// resolved its links (XRef, XREFpostfamily, FinishImport, XREFdone) and so holds
// none; only the records of the other kinds are looked at.
void FreeImportTries(TFamTree &tree, bool linked = false);
