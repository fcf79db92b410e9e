#pragma once

// The database object: the current family tree with its typed record lists,
// the facts of the file it came from and the modified flag.

#include "model/PointerIndex.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <array>
#include <memory>
#include <unordered_map>
#include <utility>

struct TRecordBuiltAhead;
extern thread_local TRecordBuiltAhead *RecordBuildingAhead;

class TRecord;
class TRecordWithNotes;
class TRecordWithMMandNotes;
class TRecordWithMMandNotesAndSources;
class TRecordWithEvents;
class TIndividual;
class TFamily;
class TEvent;
class TWitnessRecord;
class TSource;
class TSourceCit;
class TSourceEvent;
class TSourceCallNumber;
class TRepository;
class TNote;
class TSubmitter;
class TLocation;
class TMultimedia;
class TTask;
class TAddress;
class TStringHashTable;
struct TStringHashTableEntry;
enum class TCharacterSet : quint8;
class TRecordWatcher;
class TRecordRefBase;

using TGedUID = std::array<quint8, 16>;

class TFamTree;
namespace zolt::detail
{
extern TFamTree *currentTree;
}

// The program's open tree, or nil before the first tree exists and while the
// shell replaces it. Records are built into it unless given another tree.
inline TFamTree *CurrentTree()
{
    return zolt::detail::currentTree;
}
void SetCurrentTree(TFamTree *tree);

// Frees a tree that nothing holds any more. Its end is announced on the calling
// thread (TFamTree::AnnounceTreeEnd); a large tree's records, which take seconds to
// free, are then freed on a worker thread, one tree after the other.
void FreeTreeApart(TFamTree *tree);
// Waits until every tree handed to FreeTreeApart is freed.
void WaitForFreedTrees();

// A list of records that does not own them. Positions outside the list answer nil.
template <class T> class TTypedList : public QList<T *>
{
public:
    using QList<T *>::QList;

    T *GetItem(qsizetype index) const { return this->value(index, nullptr); }
    void SetItem(qsizetype index, T *item)
    {
        if (index >= 0 && index < this->size()) (*this)[index] = item;
    }
    T *Items(qsizetype index) const { return GetItem(index); }
    int Count() const { return int(this->size()); }
    // Removes the last occurrence. Lists are usually emptied from the end, so
    // searching backwards keeps that linear. Many entries go at once with RemoveItems.
    bool RemoveItem(const T *item)
    {
        for (qsizetype i = this->size() - 1; i >= 0; --i)
            if (this->at(i) == item) {
                this->removeAt(i);
                return true;
            }
        return false;
    }
    // Removes every occurrence of the entries of items in one pass, keeping the order
    // of the others; the number removed.
    qsizetype RemoveItems(const QSet<const T *> &items)
    {
        if (items.isEmpty()) return 0;
        return this->removeIf([&items](const T *entry) { return items.contains(entry); });
    }
};

// A list that owns its entries: they are freed with it.
template <class T> class TOwningList : public TTypedList<T>
{
public:
    TOwningList() = default;
    TOwningList(const TOwningList &) = delete;
    TOwningList &operator=(const TOwningList &) = delete;
    ~TOwningList() { qDeleteAll(*this); }
};

// The id trie of a record list while a file is read. It owns the trie; a copied
// list starts without one.
class TIDhashTableHolder
{
public:
    TIDhashTableHolder() = default;
    TIDhashTableHolder(const TIDhashTableHolder &) {}
    TIDhashTableHolder &operator=(const TIDhashTableHolder &other)
    {
        if (this != &other) reset();
        return *this;
    }
    TIDhashTableHolder(TIDhashTableHolder &&other) noexcept
        : table(std::exchange(other.table, nullptr))
    {
    }
    TIDhashTableHolder &operator=(TIDhashTableHolder &&other) noexcept
    {
        if (this != &other) reset(std::exchange(other.table, nullptr));
        return *this;
    }
    ~TIDhashTableHolder() { reset(); }

    TStringHashTable *get() const { return table; }
    TStringHashTable *operator->() const { return table; }
    operator TStringHashTable *() const { return table; }
    // Frees the current trie and takes t (none by default).
    void reset(TStringHashTable *t = nullptr);
    // Creates an empty trie unless one exists.
    void prepare();

private:
    TStringHashTable *table = nullptr;
};

class TIndividuals : public TTypedList<TIndividual>
{
public:
    using TTypedList::TTypedList;
    TIDhashTableHolder IDhashTable;

    void HashPrepare() { IDhashTable.prepare(); }
    // Appends unless present.
    void AddUnique(TIndividual *indi);
    // The first person with the UID, or nil.
    TIndividual *GetGedUID(const TGedUID &uid) const;
    // The same for the hex form (32 digits and 4 of checksum).
    TIndividual *GetHexUID(const QByteArray &text) const;
    // Number of persons in export state.
    int CountExportTags() const;
};

class TFamilies : public TTypedList<TFamily>
{
public:
    using TTypedList::TTypedList;
    TIDhashTableHolder IDhashTable;

    void HashPrepare() { IDhashTable.prepare(); }
    // By CompareFamiliesByDate (model/GEDCOMclassesFamily.h).
    void SortByDate();
};

class TSources : public TTypedList<TSource>
{
public:
    using TTypedList::TTypedList;
    TIDhashTableHolder IDhashTable;

    void HashPrepare() { IDhashTable.prepare(); }
};

class TRepositories : public TTypedList<TRepository>
{
public:
    using TTypedList::TTypedList;
    TIDhashTableHolder IDhashTable;

    void HashPrepare() { IDhashTable.prepare(); }
    // The first repository whose name equals name exactly, or nil.
    TRepository *Find(const QString &name) const;
};

class TNotes : public TTypedList<TNote>
{
public:
    using TTypedList::TTypedList;
    TIDhashTableHolder IDhashTable;

    void HashPrepare() { IDhashTable.prepare(); }
    // By the comma text of the notes' lines, locale-aware and case-sensitive.
    void SortAlpha();
};

class TMultimedias : public TTypedList<TMultimedia>
{
public:
    using TTypedList::TTypedList;
    TIDhashTableHolder IDhashTable;

    void HashPrepare() { IDhashTable.prepare(); }
};

class TLocations : public TTypedList<TLocation>
{
public:
    using TTypedList::TTypedList;
    TIDhashTableHolder IDhashTable;

    void HashPrepare() { IDhashTable.prepare(); }
    // The first place whose name equals name exactly, or nil.
    TLocation *Find(const QString &name) const;
    // Find, or a new place of that name in this list, made in tree.
    TLocation *GetItemByName(const QString &name, TFamTree *tree = CurrentTree());
};

class TSubmitters : public TTypedList<TSubmitter>
{
public:
    using TTypedList::TTypedList;
    // The first submitter whose id equals the trimmed argument, or nil.
    TSubmitter *GetXRefID(const QByteArray &xref_id) const;
};

class TTasks : public TTypedList<TTask>
{
public:
    using TTypedList::TTypedList;
};

class TEvents : public TTypedList<TEvent>
{
public:
    using TTypedList::TTypedList;
};

class TWitnesses : public TTypedList<TWitnessRecord>
{
public:
    using TTypedList::TTypedList;
};

class TSourceCits : public TTypedList<TSourceCit>
{
public:
    using TTypedList::TTypedList;
    // By the citations' short texts, locale-aware and case-sensitive.
    void SortAlpha();
};

class TSourceEvents : public TTypedList<TSourceEvent>
{
public:
    using TTypedList::TTypedList;
};

class TSourceCallNumbers : public TTypedList<TSourceCallNumber>
{
public:
    using TTypedList::TTypedList;
};

// What a GEDCOM export of a selection takes along of the media.
enum TMediaExportOption : quint8 { meoAll, meoURLs, meoNone };

// Header facts of the program that wrote the loaded file.
struct TGedSourceInfo {
    QString Software;
    QString Version;
    QString internal;
    QString CorpInfo;
    TAddress *Corpaddr = nullptr; // owned by the tree
    TCharacterSet code;
    bool hasQUAY1or3 = false;
    bool hasMARC = false;
    bool hasMARS = false;

    TGedSourceInfo();
};

// A line of a read file that the program does not understand, kept to be written
// back as it came. level: below its holder's line (1 = directly below it); for the
// tree's own list (records and header lines), the line's level in the file.
struct TKeptLine {
    TKeptLine() = default;
    TKeptLine(int level, QString tag, QString value)
        : level(level), tag(std::move(tag)), value(std::move(value))
    {
    }
    int level = 0;
    // While a read waits for the answer whether unknown data becomes notes: the number
    // of the unknown structure the line belongs to (its reader's business); 0 for none.
    quint32 pending = 0;
    QString tag;
    QString value;
};
using TKeptLines = QList<TKeptLine>;

class TFamTree
{
public:
    TFamTree();
    ~TFamTree();
    TFamTree(const TFamTree &) = delete;
    TFamTree &operator=(const TFamTree &) = delete;

    bool Touched() const { return Ftouched; }
    // Sets the modified flag; the first change after a clear posts UpdateTitle to
    // the notification receiver. Nothing while loading.
    void MarkModified();
    void ClearModified() { Ftouched = false; }

    TSubmitters SUBMitters;
    TIndividuals INDIviduals;
    TFamilies FAMilies;
    TSources SOURces;
    TRepositories REPOsitories;
    TNotes Notes;
    TMultimedias Multimedias;
    TTasks TASKs;
    TLocations Locations;
    TSubmitter *FileSubmitter = nullptr;
    TIndividual *HomeIndividual = nullptr;
    double FileCreationDate = 0;
    // Receives zolt::ZoltEvent::UpdateTitle when the tree becomes modified.
    QPointer<QObject> FormNotificationHandle;
    QByteArray IDSubmitter;
    QByteArray IDMergeSubmitter;
    TStringHashTableEntry *HASHhomeIndividual = nullptr;
    QString GEDfilename;
    qint32 GEDfilesize = 0;
    QString LOGfilename;
    TGedSourceInfo GEDSource;
    // Lines of the read file that nothing of the model holds and that belong to no
    // record: whole level-0 records, and lines of the header a save does not make.
    TKeptLines KeptRecords;
    // How many lines at the front of KeptRecords a save writes before the families:
    // child statuses, which a read takes only from records before the links naming them.
    qsizetype KeptRecordsFirst = 0;
    TKeptLines KeptHeaderLines;
    // The ids ("@F98@") that kept lines link to without a record of the model behind
    // them: a save gives none of its records such an id, so the links still name
    // nothing of the file, as they did.
    QSet<QByteArray> KeptLinkIds;
    bool hasnewtasks = false;
    bool isloading = false;

    void SetHomeIndividual(TIndividual *indi) { HomeIndividual = indi; }
    // Two notes with equal lines.
    bool HasDuplicateNotes() const;
    // Takes the note off every holder; the note stays in Notes for the caller to free.
    void DropNote(TNote *n);
    // Takes the medium off every holder and frees it.
    void DropMedium(TMultimedia *m);
    void MergeRepository(TRepository *KeepRepository, TRepository *DeleteRepository);
    // The same for each pair (kept, merged), going through the sources, the tasks and
    // the repositories once for all. A pair that would merge a kept one or keep a
    // merged one is passed over: merges are not chained.
    void MergeRepositories(const QList<std::pair<TRepository *, TRepository *>> &merges);
    void ClearAllTagsForExport();
    // Sets the export marks of what an export of the persons in export state
    // includes. Creates no records and leaves the modified flag as it was.
    void PrepareForExport(bool WithLivingEvents, bool WithSources, bool WithNotes,
                          TMediaExportOption Media, bool WithConfidentialData);

    // Record lifetime (model/RecordWatch.h). Every record's destructor announces its
    // end here first; the guards of the record are cleared, then the watchers told.
    // Cheap while nobody watches, and silent while the tree itself is being freed.
    // A record a worker made and frees while building ahead (GEDCOMclassesImport.h)
    // has no guards (they stop such a build): the tree's are the reading thread's.
    void AnnounceEnd(const void *record)
    {
        if (!RecordBuildingAhead && !Fending && (!FWatchers.isEmpty() || !FGuards.empty()))
            announceEnd(record);
    }
    bool Ending() const { return Fending; }
    int WatcherCount() const { return int(FWatchers.size()); }
    // Announces the end of the whole tree on this thread: every guard cleared, every
    // watcher told, no longer the current tree, no more title messages. The records
    // are freed by the destructor, which from here may run on any thread.
    void AnnounceTreeEnd();

    // The time stamp of records made while loading. The system clock costs a
    // time zone lookup per call, so a read takes it at most once a millisecond (as
    // the coarse monotonic clock tells, which costs less than a small record).
    double LoadingStamp();

    // Whether the tree detached record to free it (FreeUnlistedRecord): none of its
    // lists holds it and nothing of it names it, so its destructor searches nothing.
    template <class T> bool Detached(const T *record) const
    {
        return !detached.isEmpty() && detached.contains(dynamic_cast<const void *>(record));
    }

private:
    template <class T> friend void FreeUnlistedRecord(T *record);
    friend class TRecordWatcher;
    friend class TRecordRefBase;
    void announceEnd(const void *record);

    QList<TRecordWatcher *> FWatchers;
    // Per guarded record (by its key) the first of its guards.
    TPointerIndex<TRecordRefBase *> FGuards;
    QSet<const void *> detached; // see Detached
    bool Fending = false;
    bool FendAnnounced = false;
    bool Ftouched = false;
    double FStamp = 0;
    qint64 FStampTakenNs = -1;
};

// Frees a record that its tree has detached: none of the tree's lists holds it (one
// built ahead that the tree never took, or one taken out of its list already) and
// nothing of the tree names it any more. Its destructor searches nothing for it.
template <class T> void FreeUnlistedRecord(T *record)
{
    if (!record) return;
    TFamTree *const tree = record->Tree();
    const void *const key = dynamic_cast<const void *>(record);
    if (tree) tree->detached.insert(key);
    delete record;
    if (tree) tree->detached.remove(key);
}

// Frees records of list (one of their tree's record lists) as FreeUnlistedRecord, in
// the order given, after taking them out of the list in one pass: one by one, each
// would search it. A record given twice is freed once.
template <class T, class R> void FreeListedRecords(TTypedList<T> &list, const QList<R *> &records)
{
    QSet<const T *> gone;
    gone.reserve(records.size());
    for (R *r : records)
        if (r) gone.insert(r);
    list.RemoveItems(gone);
    for (R *r : records)
        if (r && gone.remove(r)) FreeUnlistedRecord(static_cast<T *>(r));
}

// tree->AnnounceEnd(record) for a tree that may be nil.
inline void AnnounceRecordEnd(TFamTree *tree, const void *record)
{
    if (tree) tree->AnnounceEnd(record);
}

// tree->MarkModified() for a tree that may be nil.
inline void MarkTreeModified(TFamTree *tree)
{
    if (tree) tree->MarkModified();
}
// The same for the current tree.
inline void MarkTreeModified()
{
    MarkTreeModified(CurrentTree());
}
// Clears the current tree's modified flag; posts nothing.
inline void ClearTreeModified()
{
    if (TFamTree *tree = CurrentTree()) tree->ClearModified();
}
