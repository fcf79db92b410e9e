#pragma once

// The end of records. A tree tells its watchers before one of its records is freed,
// and once when it is freed itself (then not for each record). Whatever keeps a
// record across a turn of the event loop either watches the tree or holds the record
// through a TRecordRef, which answers nil once the record is gone.

#include <QtGlobal>

class TFamTree;
class TRecord;
class TName;
class TMultimedia;
class TWitnessRecord;

// The identity of a record in announcements: the address of the whole object.
template <class T> inline const void *RecordKey(const T *record)
{
    return record ? dynamic_cast<const void *>(record) : nullptr;
}

// Registers with one tree at a time; a freed watcher or tree ends the registration.
class TRecordWatcher
{
public:
    TRecordWatcher() = default;
    virtual ~TRecordWatcher();
    TRecordWatcher(const TRecordWatcher &) = delete;
    TRecordWatcher &operator=(const TRecordWatcher &) = delete;

    // Watches tree (nil: none), leaving the tree watched before.
    void WatchTree(TFamTree *tree);
    TFamTree *WatchedTree() const { return FWatched; }

protected:
    // The record with this key (RecordKey) is about to be freed. It may still be read,
    // but nothing may be changed or freed in its tree from here: a watcher lets go of
    // the record and defers any other work to the event loop.
    virtual void RecordEnding(const void *record) = 0;
    // The watched tree is about to be freed with all its records; the registration has
    // ended already.
    virtual void TreeEnding() {}

private:
    friend class TFamTree;
    TFamTree *FWatched = nullptr;
};

// The tree a guarded record belongs to (nil: none; such a guard is never cleared).
TFamTree *RecordTreeOf(const TRecord *r);
TFamTree *RecordTreeOf(const TName *r);
TFamTree *RecordTreeOf(const TMultimedia *r);
TFamTree *RecordTreeOf(const TWitnessRecord *r);

class TRecordRefBase
{
protected:
    TRecordRefBase() = default;
    ~TRecordRefBase() { unbind(); }
    void bind(void *ptr, const void *key, TFamTree *tree);
    void unbind();
    // Clears first and the guards after it: their record has ended.
    static void clearAll(TRecordRefBase *first);

    void *FPtr = nullptr;
    const void *FKey = nullptr;
    TFamTree *FTree = nullptr;
    // The other guards of the same record, as a list the tree keeps the head of: a
    // person shown in thousands of boxes is let go of one box at a time in O(1).
    TRecordRefBase *FPrev = nullptr;
    TRecordRefBase *FNext = nullptr;
    int *FLossCount = nullptr;
    bool FLost = false;

private:
    friend class TFamTree;
};

// A record pointer that answers nil after the record's end was announced.
template <class T> class TRecordRef : private TRecordRefBase
{
public:
    TRecordRef() = default;
    TRecordRef(T *record) { reset(record); }
    // For a record whose tree cannot be told from itself.
    TRecordRef(T *record, TFamTree *tree) { reset(record, tree); }
    TRecordRef(const TRecordRef &other) : TRecordRefBase() { copyFrom(other); }
    TRecordRef &operator=(const TRecordRef &other)
    {
        if (this != &other) copyFrom(other);
        return *this;
    }
    TRecordRef &operator=(T *record)
    {
        reset(record);
        return *this;
    }

    T *get() const { return static_cast<T *>(FPtr); }
    operator T *() const { return get(); }
    T *operator->() const { return get(); }
    explicit operator bool() const { return FPtr != nullptr; }
    // It held a record that has ended since.
    bool Lost() const { return FLost; }
    // The end of the record adds one to *counter (none: nil), for holders of many
    // guards that need to know whether any of them lost its record.
    void CountLossIn(int *counter) { FLossCount = counter; }

    void reset(T *record = nullptr) { reset(record, record ? RecordTreeOf(record) : nullptr); }
    void reset(T *record, TFamTree *tree)
    {
        if (record == get() && tree == FTree && !FLost) return;
        FLost = false;
        bind(record, RecordKey(record), tree);
    }

private:
    void copyFrom(const TRecordRef &other)
    {
        bind(other.FPtr, other.FKey, other.FTree);
        FLost = other.FLost;
    }
};
