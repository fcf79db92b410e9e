#include "model/GEDCOMclassesFamily.h"

#include "model/GEDCOMclassesChildOrder.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTask.h"
#include "model/SafeSort.h"

// TChildren

TChildren::~TChildren()
{
    qDeleteAll(flist);
}

void TChildren::Add(TIndividual *indi, TChildRelation frel, TChildRelation mrel)
{
    if (IndexOf(indi) >= 0) return;
    quint16 highest = 0;
    for (const TChildRecord *c : std::as_const(flist))
        highest = std::max(highest, c->entrynum);
    flist.append(new TChildRecord{indi, mrel, frel, quint16(highest + 1)});
}

int TChildren::IndexOf(const TIndividual *indi) const
{
    for (qsizetype i = 0; i < flist.size(); ++i)
        if (flist.at(i)->indi == indi) return int(i);
    return -1;
}

void TChildren::Remove(const TIndividual *indi)
{
    Delete(IndexOf(indi));
}

void TChildren::Delete(int Index)
{
    if (valid(Index)) delete flist.takeAt(Index);
}

void TChildren::Exchange(int index1, int index2)
{
    if (!valid(index1) || !valid(index2)) return;
    flist.swapItemsAt(index1, index2);
    std::swap(flist[index1]->entrynum, flist[index2]->entrynum);
}

TIndividual *TChildren::GetIndi(int index) const
{
    return valid(index) ? flist.at(index)->indi : nullptr;
}

TChildRelation TChildren::GetFRel(int index) const
{
    return valid(index) ? flist.at(index)->frel : csUnknown;
}

TChildRelation TChildren::GetMRel(int index) const
{
    return valid(index) ? flist.at(index)->mrel : csUnknown;
}

void TChildren::SetFRel(int index, TChildRelation item)
{
    if (valid(index)) flist[index]->frel = item;
}

void TChildren::SetMRel(int index, TChildRelation item)
{
    if (valid(index)) flist[index]->mrel = item;
}

bool TChildren::CheckOrder() const { return ChildrenCheckOrder(*this); }
void TChildren::ForceOrder() { ChildrenForceOrder(*this); }
void TChildren::SortByDate() { ChildrenSortByDate(*this); }

// TFamilyXREF

TFamilyXREF::~TFamilyXREF()
{
    if (HASHchildren) {
        qDeleteAll(*HASHchildren);
        delete HASHchildren;
    }
    delete HASHnotes;
    delete HASHmultimedias;
}

// TFamily

TFamily::TFamily() : Children(new TChildren)
{
    if (TFamTree *tree = CurrentTree()) tree->FAMilies.append(this);
}

TFamily::~TFamily()
{
    if (xrec) UnregisterImportRecord(xrec->HASHself, static_cast<TRecord *>(this));
    XREFdone();
    // Each step runs on its own, so that no list keeps a pointer to this family.
    for (int i = Children->count() - 1; i >= 0; --i)
        if (TIndividual *child = Children->GetIndi(i)) child->ChildOfFamilies.removeAll(this);
    delete Children;
    Children = nullptr;
    delete Freps;
    Freps = nullptr;
    if (Husband && Husband->FMarriages) Husband->FMarriages->removeAll(this);
    if (wife && wife->FMarriages) wife->FMarriages->removeAll(this);
    if (TFamTree *tree = CurrentTree()) {
        tree->FAMilies.RemoveItem(this);
        // As for persons: tasks of the automatic checks go with their record.
        for (qsizetype i = tree->TASKs.size() - 1; i >= 0; --i)
            if (tree->TASKs.at(i)->autocheckrec == this) delete tree->TASKs.takeAt(i);
    }
}

void TFamily::Check()
{
    const TGender h = Husband ? Husband->sex_code() : sexunknown;
    const TGender w = wife ? wife->sex_code() : sexunknown;
    if ((h == female && w != female) || (w == male && h != male)) std::swap(Husband, wife);
}

// Import

void TFamily::XREFprepare(const QByteArray &id)
{
    if (xrec) return;
    xrec = new TFamilyXREF;
    if (TFamTree *tree = CurrentTree())
        xrec->HASHself = RegisterImportRecord(tree->FAMilies.IDhashTable, id, this);
}

void TFamily::XREFdone()
{
    delete xrec;
    xrec = nullptr;
}

void TFamily::XRef()
{
    RemoveDuplicateUserReferenceNumbers();
    if (!xrec) return;

    Husband = ResolvedRecord<TIndividual>(xrec->HASHhusband);
    wife = ResolvedRecord<TIndividual>(xrec->HASHwife);
    for (TIndividual *partner : {Husband, wife}) {
        if (!partner) continue;
        if (!partner->FMarriages) partner->FMarriages = new TFamilies;
        if (!partner->FMarriages->contains(this)) partner->FMarriages->append(this);
    }
    Check();

    if (xrec->HASHchildren) {
        for (const TFamilyChildXref *link : std::as_const(*xrec->HASHchildren)) {
            TIndividual *child = ResolvedRecord<TIndividual>(link->hashchild);
            if (!child) continue;
            Children->Add(child, link->frel, link->mrel);
            if (!child->ChildOfFamilies.contains(this)) child->ChildOfFamilies.append(this);
            child->AddNote(link->shortnote);
        }
        qDeleteAll(*xrec->HASHchildren);
        delete xrec->HASHchildren;
        xrec->HASHchildren = nullptr;
    }
    Children->SortByDate();

    if (xrec->HASHnotes) {
        for (const TStringHashTableEntry *e : std::as_const(*xrec->HASHnotes))
            AddNote(ResolvedPointer<TNote>(e));
        delete xrec->HASHnotes;
        xrec->HASHnotes = nullptr;
    }
    if (xrec->HASHmultimedias) {
        for (const TStringHashTableEntry *e : std::as_const(*xrec->HASHmultimedias))
            AddMedium(ResolvedPointer<TMultimedia>(e));
        delete xrec->HASHmultimedias;
        xrec->HASHmultimedias = nullptr;
    }

    if (EventCount() > 0) {
        for (int i = EventCount() - 1; i >= 0; --i)
            if (TEvent *ev = Event(i); ev->Empty()) {
                RemoveEvent(ev);
                delete ev;
            }
        if (MarriageStatus == msUnknown && FindPrimary(evMARR)) MarriageStatus = msMarried;
        if ((MarriageStatus == msUnknown || MarriageStatus == msMarried) && FindPrimary(evDIV))
            MarriageStatus = msDivorced;
        SortEventsByDate();
        Primarycheck();
    }
}

// Order by date

namespace
{

const TEvent *sortEvent(const TFamily *fam)
{
    if (const TEvent *ev = fam->FindPrimary(evMARR)) return ev;
    return fam->FindPrimary(evDIV);
}

qsizetype sortPosition(const TFamily *fam)
{
    if (fam->xrec) return fam->xrec->SortHelper;
    const TFamTree *tree = CurrentTree();
    return tree ? tree->FAMilies.indexOf(fam) : -1;
}

} // namespace

int CompareFamiliesByDate(const TFamily *a, const TFamily *b)
{
    if (a == b) return 0;
    const TEvent *ea = sortEvent(a);
    const TEvent *eb = sortEvent(b);
    if (ea && eb)
        if (const int c = CompareDates(ea->date(), eb->date()); c != 0) return c;
    const qsizetype pa = sortPosition(a);
    const qsizetype pb = sortPosition(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

void TFamilies::SortByDate()
{
    zolt::SafeSort(*this, CompareFamiliesByDate);
}
