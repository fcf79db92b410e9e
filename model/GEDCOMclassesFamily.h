#pragma once

// The partnership record.

#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesRecord.h"

#include <QHash>
#include <vector>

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
    void Clear();
    int count() const { return int(flist.size()); }
    // Swaps two entries; the entry numbers stay with the positions.
    void Exchange(int index1, int index2);
    TIndividual *GetIndi(int index) const;
    TChildRelation GetFRel(int index) const;
    TChildRelation GetMRel(int index) const;
    void SetFRel(int index, TChildRelation item);
    void SetMRel(int index, TChildRelation item);

    // Birth order (model/GEDCOMclassesChildOrder.h).
    bool CheckOrder() const;
    void ForceOrder();
    void SortByDate();

    QList<TChildRecord *> flist;

private:
    bool valid(int index) const { return index >= 0 && index < flist.size(); }
    void changed();

    // Where each child stands, once the family is large, so that IndexOf and Add do
    // not scan. The birth order code moves entries of flist: a position is checked
    // before it is used, and the whole is made again when it no longer fits.
    mutable QHash<const TIndividual *, qsizetype> fpositions;
    // The size of flist the positions were made for: with a child listed twice they
    // are fewer, and still no reason to make them again (threads may share them).
    mutable qsizetype fpositionsFor = -1;
    // The highest entry number, -1 when it must be looked up.
    int fhighest = -1;
};

class TFamilyChildXref;
class THashList;

// Import links of a family (model/GEDCOMclassesImport.h); exists only while a
// file is read. Owns its lists and child links, not the records they name.
struct TFamilyXREF {
    TFamilyXREF() = default;
    ~TFamilyXREF();
    TFamilyXREF(const TFamilyXREF &) = delete;
    TFamilyXREF &operator=(const TFamilyXREF &) = delete;

    QByteArray export_id;
    // The first HUSB and the first WIFE link read; once settled (SettlePartnerLinks),
    // the persons that take the two places.
    TStringHashTableEntry *HASHhusband = nullptr;
    TStringHashTableEntry *HASHwife = nullptr;
    struct TPartnerLink {
        TStringHashTableEntry *entry = nullptr;
        bool husband = false; // a HUSB link, else a WIFE one
    };
    // With more partner links than places, all of them in file order; once settled,
    // the links no place holds: those naming no person and those beyond two partners.
    std::unique_ptr<std::vector<TPartnerLink>> morePartners;
    bool wifeFirst = false; // the first WIFE link came before the first HUSB one
    bool partnersSettled = false;
    std::unique_ptr<TOwningList<TFamilyChildXref>> HASHchildren;
    // The first link of each child among HASHchildren up to childLinksIndexed, so
    // that a child's link is found without a walk over the whole list.
    QHash<const TIndividual *, TFamilyChildXref *> childLinks;
    qsizetype childLinksIndexed = 0;
    std::unique_ptr<THashList> HASHnotes;
    std::unique_ptr<THashList> HASHmultimedias;
    QString MarriedName;
    // The file said the couple is not divorced ("DIV N") and its divorce event was
    // kept for what it carries: that event makes no divorce.
    bool notDivorced = false;
    int SortHelper = 0; // position in the file; the tie-break of the date order
    // The entry of the family's own id, taken back when the family is freed mid-read.
    TStringHashTableEntry *HASHself = nullptr;
};

ZOLT_COUNTED_NAME(TFamily)

class TFamily : public TRecordWithEvents,
                public TInfoObject,
                private zolt::TInstanceCounter<zolt::counted_name::TFamily>
{
public:
    // Joins its tree's family list; no partners, no children.
    explicit TFamily(TFamTree *tree = CurrentTree());
    // Detaches the family from its children and partners; frees neither.
    ~TFamily() override;

    TIndividual *Husband = nullptr;
    TIndividual *wife = nullptr;
    TMarriageStatus MarriageStatus = msUnknown;
    TRestrictionNotice restriction = resNone; // of the record, as a file gave it (RESN)
    std::unique_ptr<TChildren> Children;      // made with the family
    // Made by the first RepAdd, freed with the last rep.
    std::unique_ptr<QList<TRep *>> Freps;
    bool export_tag = false;
    std::unique_ptr<TFamilyXREF> xrec; // only while a file is read

    // Swaps the partners when the husband is female and the wife is not, or the
    // wife is male and the husband is not.
    void Check();

    // "husband & wife" by their names; "unknown" for a missing partner.
    QString Names() const;
    // Short names with years, joined by "  &  ".
    QString NamesAndDatesShort() const;

    // The family's boxes in outputs register themselves here.
    void RepAdd(TRep *rep);
    void RepRemove(TRep *rep);
    TRep *GetRepInList(int n, const TRepList *list) const;

    // Registers id for this family in its tree's family trie and makes
    // the import record; nothing when there is one.
    void XREFprepare(const QByteArray &id);
    // Once a family's lines are read: room among the children for those its links
    // name, so that linking adds them without growing the list.
    void ReserveImportLinks();
    void XREFdone();
    // Puts the partner links read in the two places: the first HUSB and the first WIFE
    // naming a person, then further persons into a place still free; the rest stays
    // in the import record's morePartners, for the file's kept lines. Before XRef;
    // does its work once.
    void SettlePartnerLinks();
    // After the whole file is read, before the persons' XREFpostfamily: makes the
    // links of the import record. The record stays until XREFdone.
    void XRef();
    // A link XRef gives a member of the family: the family joins the partner's
    // marriages or the child's parent families, the short note of a child link joins
    // the child's notes, a married name the partner's names.
    struct TMemberLink {
        enum TKind : quint8 { Marriage, Parents, ChildNote, MarriedName };
        TKind kind;
        TIndividual *person;
        TFamily *family;
        TNote *note = nullptr;
    };
    // XRef of a family whose members are linked on another thread: each link it would
    // give a member goes to links instead, in the order XRef makes them; making them
    // in that order afterwards (MakeMemberLink) completes XRef. A member's links
    // change only that member, so those of different persons may be made apart. What
    // else it changes in other records goes to linking.
    void XRefOwn(std::vector<TMemberLink> &links, TLinking &linking);
    static void MakeMemberLink(const TMemberLink &link);

    // Info interface. The caller owns the schema.
    static TParserObjects *
    getProperties(TOptionalFields optionalfields, const TEventCodeSet &indievents_single,
                  const TEventCodeSet &indievents_multiple, const TEventCodeSet &famevents_single,
                  const TEventCodeSet &famevents_multiple, bool allowarrays, bool allowattendants);
    QString GetInfo(const QString &Info, TRepList *parentlist = nullptr) override;
    // context: the person from whose side the family is read (INDI, PARTNER), or nil.
    QString GetInfoX(const QString &Info, TRepList *parentlist, TIndividual *context);
    // Writes by path. XREF_ID takes only an id without "@", blanks and control
    // characters; another value is refused with a log line.
    void SetInfo(const QString &Info, const QString &value);

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;

private:
    QString infoValue(const TInfoPath &path, TRepList *parentlist, TIndividual *context);
    // XRef, handing the links to the members to members(TMemberLink).
    template <class Members> void xrefWith(Members &&members, TLinking *linking);
};

// Negative when a comes first: by the primary marriage (else divorce) dates (families
// without one first), then by the position in the file or in the tree's family list.
// A strict weak ordering; TFamilies::SortByDate puts the families without a date
// among the dated ones by their position.
int CompareFamiliesByDate(const TFamily *a, const TFamily *b);
