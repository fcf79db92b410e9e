#pragma once

// The partnership record.

#include "model/GEDCOMclassesRecord.h"

class TFamRep;

enum TMarriageStatus : quint8 { msUnknown, msMarried, msUnmarried, msDivorced, msUnsecured };

enum TChildRelation : quint8 { csUnknown, csGenetic, csAdoptive, csFoster, csStep, csUnsecured };

// One child of a family with its relation to each parent.
struct TChildRecord {
    TIndividual *indi = nullptr;
    TChildRelation mrel = csUnknown; // to the mother
    TChildRelation frel = csUnknown; // to the father
    quint16 entrynum = 0;
};

ZOLT_COUNTED_NAME(TChildren)

// The children of a family in order; owns its entries, not the persons.
class TChildren : private zolt::TInstanceCounter<zolt::counted_name::TChildren>
{
public:
    TChildren() = default;
    ~TChildren();
    TChildren(const TChildren &) = delete;
    TChildren &operator=(const TChildren &) = delete;

    // Nothing when indi is already a child; entry number one above the highest.
    void Add(TIndividual *indi, TChildRelation frel, TChildRelation mrel);
    int IndexOf(const TIndividual *indi) const;
    void Remove(const TIndividual *indi);
    void Delete(int Index);
    int count() const { return int(flist.size()); }
    // Swaps two entries; the entry numbers stay with the positions.
    void Exchange(int index1, int index2);
    TIndividual *GetIndi(int index) const;
    TChildRelation GetFRel(int index) const;
    TChildRelation GetMRel(int index) const;
    void SetFRel(int index, TChildRelation item);
    void SetMRel(int index, TChildRelation item);

    QList<TChildRecord *> flist;

private:
    bool valid(int index) const { return index >= 0 && index < flist.size(); }
};

ZOLT_COUNTED_NAME(TFamily)

class TFamily : public TRecordWithEvents,
                private zolt::TInstanceCounter<zolt::counted_name::TFamily>
{
public:
    // Joins the current tree's family list; no partners, no children.
    TFamily();
    // Detaches the family from its children and partners; frees neither.
    ~TFamily() override;

    TIndividual *Husband = nullptr;
    TIndividual *wife = nullptr;
    TMarriageStatus MarriageStatus = msUnknown;
    TChildren *Children = nullptr; // owned, made with the family
    QList<TFamRep *> *Freps = nullptr;
    bool export_tag = false;
};
