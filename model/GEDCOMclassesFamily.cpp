#include "model/GEDCOMclassesFamily.h"

#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTask.h"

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

// TFamily

TFamily::TFamily() : Children(new TChildren)
{
    if (TFamTree *tree = CurrentTree()) tree->FAMilies.append(this);
}

TFamily::~TFamily()
{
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
