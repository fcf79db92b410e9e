/*
 * Ties watchers and guards to a tree so that neither is left pointing at a freed record. A watcher
 * sits in its tree's FWatchers list. Guards of one record form a doubly linked list whose head the
 * tree's FGuards holds under the record's key; bind links a guard in, unbind takes it out, and
 * clearAll empties a whole list.
 */
#include "model/RecordWatch.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesRecord.h"
#include "model/GEDCOMclassesTree.h"

TRecordWatcher::~TRecordWatcher()
{
    WatchTree(nullptr);
}

void TRecordWatcher::WatchTree(TFamTree *tree)
{
    if (tree == FWatched) return;
    if (FWatched) FWatched->FWatchers.removeOne(this);
    // A tree that is being freed takes no new watchers.
    FWatched = tree && !tree->Ending() ? tree : nullptr;
    if (FWatched) FWatched->FWatchers.append(this);
}

TFamTree *RecordTreeOf(const TRecord *r)
{
    return r ? r->Tree() : nullptr;
}

TFamTree *RecordTreeOf(const TName *r)
{
    return r ? r->Tree() : nullptr;
}

TFamTree *RecordTreeOf(const TMultimedia *r)
{
    return r ? r->Tree() : nullptr;
}

TFamTree *RecordTreeOf(const TWitnessRecord *r)
{
    if (!r) return nullptr;
    // The event's tree decides when there is an event; the person is asked only without one.
    if (r->witnessevent) return r->witnessevent->Tree();
    return r->indi ? r->indi->Tree() : nullptr;
}

void TRecordRefBase::clearAll(TRecordRefBase *g)
{
    while (g) {
        // Read first, since the links are cleared below. FGuards is not touched here.
        TRecordRefBase *next = g->FNext;
        g->FPtr = nullptr;
        g->FKey = nullptr;
        g->FTree = nullptr;
        g->FPrev = g->FNext = nullptr;
        g->FLost = true;
        if (g->FLossCount) ++*g->FLossCount;
        g = next;
    }
}

void TRecordRefBase::bind(void *ptr, const void *key, TFamTree *tree)
{
    // Leaves FPrev nil, as the new head of a list needs; FLost and FLossCount stay as they were.
    unbind();
    FPtr = ptr;
    FKey = key;
    // A record of a tree that is being freed is as good as gone.
    if (ptr && tree && tree->Ending()) {
        FPtr = nullptr;
        FKey = nullptr;
        FLost = true;
        return;
    }
    FTree = ptr ? tree : nullptr;
    if (!FTree) return;
    // The tree's guards are the reading thread's.
    if (RecordBuildingAhead) {
        // Cleared before the throw, so that a later unbind does not look for a guard never linked.
        FTree = nullptr;
        FPtr = nullptr;
        FKey = nullptr;
        throw TBuildAheadStop();
    }
    // One entry per record: the first of its guards.
    if (TRecordRefBase **head = FTree->FGuards.find(key)) {
        FNext = *head;
        FNext->FPrev = this;
        *head = this;
    } else {
        FTree->FGuards.insert(key, this);
    }
}

void TRecordRefBase::unbind()
{
    if (FTree && FPtr) {
        if (FNext) FNext->FPrev = FPrev;
        if (FPrev) {
            FPrev->FNext = FNext;
        } else if (TRecordRefBase **head = FTree->FGuards.find(FKey)) {
            // With guards C, B, A, freeing C makes B the head; freeing the last one erases the
            // key.
            if (FNext) *head = FNext;
            else FTree->FGuards.erase(FKey);
        }
    }
    FPtr = nullptr;
    FKey = nullptr;
    FTree = nullptr;
    FPrev = FNext = nullptr;
}
