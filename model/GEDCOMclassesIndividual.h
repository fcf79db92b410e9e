#pragma once

// The person record.

#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesRecord.h"
#include "model/LinkLookup.h"
#include "model/NameWords.h"

#include <QByteArray>
#include <QSet>

class THashList;
class TRenderContents;
class TGraphOutput;
class TIndividual;
class TRelationSearchTo;
enum TChildRelation : quint8;

enum TGender : quint8 { female, male, sexunknown };

enum TTempMode : quint8 { tmNone, tmImporting, tmExporting, tmProcessing };

class TAssoTemp;

// The scratch record a person holds in one of its temporary modes.
struct TIndividualTemp {
    virtual ~TIndividualTemp() = default;
};

// Import links of a person (model/GEDCOMclassesImport.h); exists only while a
// file is read.
struct TIndividualTempImport : TIndividualTemp {
    TIndividualTempImport();
    ~TIndividualTempImport() override;
    TIndividualTempImport(const TIndividualTempImport &) = delete;
    TIndividualTempImport &operator=(const TIndividualTempImport &) = delete;

    TStringHashTableEntry *HASHfirstparents = nullptr;
    std::unique_ptr<THashList> HASHmoreparents;
    std::unique_ptr<THashList> HASHmarriages;
    std::unique_ptr<THashList> HASHnotes;
    std::unique_ptr<THashList> HASHmultimedias;
    std::unique_ptr<TOwningList<TAssoTemp>> Asso;
    // The entry of the person's own id, taken back when the person is freed mid-read.
    TStringHashTableEntry *HASHself = nullptr;
    // Membership of ChildOfFamilies and FMarriages while their links are resolved.
    TLinkLookup<TFamily> ParentFamilies;
    TLinkLookup<TFamily> Marriages;
    // Once the person's own FAMC and FAMS links are made (ownLinksMade), they are the
    // first ownParents and ownMarriages entries of the two lists; the families' links
    // add theirs behind them and mark those of the first 64 they name too (bit i:
    // entry i). XREFpostfamily looks only at families that did not name the person.
    bool ownLinksMade = false;
    qsizetype ownParents = 0;
    qsizetype ownMarriages = 0;
    quint64 parentsNamed = 0;
    quint64 marriagesNamed = 0;
    bool ParentNamed(qsizetype i) const { return namedBy(ownParents, parentsNamed, i); }
    bool MarriageNamed(qsizetype i) const { return namedBy(ownMarriages, marriagesNamed, i); }

private:
    bool namedBy(qsizetype own, quint64 named, qsizetype i) const
    {
        return ownLinksMade && (i >= own || (i < 64 && (named >> i & 1) != 0));
    }
};

// Scratch record of the writer and of processing code.
struct TIndividualTempExport : TIndividualTemp {
    QByteArray xref_id;
    qint16 estimatedbirthyearmin = 0;
    qint16 estimatedbirthyearmax = 0;
    qint32 processid = 0;
};

// Makes the box of a person in an output; the box registers itself with the person
// (RepAdd). Output generation installs it.
using TIndiRepFactory = TRep *(*)(TIndividual *indi, TRenderContents *contents,
                                  TGraphOutput *parentoutput, TRepList *parentlist,
                                  TGraphOutput *indexedoutput);
void SetIndiRepFactory(TIndiRepFactory factory);

// The n-th (from 1) rep of reps whose output list is list; nil when there is none.
TRep *RepInList(const QList<TRep *> *reps, int n, const TRepList *list);

ZOLT_COUNTED_NAME(TIndividual)

class TIndividual : public TRecordWithEvents,
                    public TInfoObject,
                    private zolt::TInstanceCounter<zolt::counted_name::TIndividual>
{
public:
    // Joins its tree's person list.
    explicit TIndividual(TFamTree *tree = CurrentTree());
    // Leaves every family, person, task and list that refers to it.
    ~TIndividual() override;

    // Names
    int NameCount() const { return FNames.Count(); }
    TName *NameGet(int i) const { return FNames.GetItem(i); }
    int IndexOfName(const TName *name) const { return int(FNames.indexOf(name)); }
    void ExchangeNames(int i, int j);
    QString GetLastName() const;
    QString GetFirstName() const;
    // "/" becomes a blank, the text is trimmed; the primary name is made when missing.
    void SetLastName(const QString &s);
    void SetFirstName(const QString &s);
    // A further name with this last name (cleaned like SetLastName) unless some name
    // has it already.
    void AddLastName(const QString &s);
    // A further name with these first names unless some name has them already.
    void AddFirstName(const QString &s);
    // Clears the part in every name that has it; a name left without either part goes.
    void RemoveFirstName(const QString &s);
    void RemoveLastName(const QString &s);
    // A new name of the code from the GEDCOM NAME form s, appended.
    TName *NameAdd(TNameCode code, const QString &s);
    // Removes and frees name when it is one of this person's.
    void NameRemove(TName *name);
    // Last name, ", ", first names without call-name marks.
    QString name() const;
    // From a GEDCOM NAME value: the primary name, made when missing.
    void SetName(const QString &value);
    // The reader's fast path for a NAME value; repairs a single unpaired call-name
    // mark. The primary name, or nil when the person has none.
    TName *SetNameFast(const QString &value);
    // A NAME value split as SetNameFast splits it, without a person to set it on: the
    // reader of a large file splits names on other threads.
    struct TSplitName {
        QByteArray firstName; // as the primary name keeps it
        QByteArray lastName;
        // Behind a leading last name: the first name taken from there.
        QByteArray trailingFirstName;
        QString suffix;
        bool slashed = false; // the value names a last name
    };
    static void SplitNameValue(QStringView value, TSplitName &out);
    // The same as SetNameFast with the value split.
    TName *SetNameFast(const TSplitName &split);
    // Abbreviated first names, keeping the call name whole and marked.
    QString firstnameshort() const;
    // Abbreviated first names without marks, last name and the years of life.
    QString NameAndYearsShort() const;
    // Forms of the primary name; empty without names.
    QString Fullname() const;
    QString namehtml() const;
    QString namefirstlast() const;
    // Names with the life span (dates of the primary events).
    QString nameanddates() const;
    QString nameanddateshtml() const;
    QString nameanddateslastfirsthtml() const;
    QString namedatesplaces() const;
    // The multi-line hint; lines end with CR LF.
    QString InfoTip() const;

    // Citations of the name at nameno; nothing happens for a position without a name
    // (the citation then stays the caller's).
    TSourceCit *NameSourceCit(int nameno, int i) const;
    int NameSourceCitsCount(int nameno) const;
    void NameAddSourceCit(int nameno, TSourceCit *cit);
    // Removes and frees cit when it is a citation of that name.
    void NameDropSourceCit(int nameno, TSourceCit *cit);
    QList<TSourceCitListLine> NameSourceCitList(int nameno, const QString &prefix,
                                                const TTextWidth &textWidth = {}, int width = 0);
    bool NameHasSource(int, const TSource *) const { return false; }
    bool NameHasAnySource(int, const TSources *) const { return false; }

    // Sex
    TGender sex_code() const { return Fsex; }
    // "F", "M" or "-".
    QString sex() const;
    // By the first character: "F" female, "M" male, else unknown; touches on change.
    void SetSex(const QString &val);
    void SetSexFast(const QString &val);

    // Parents and partnerships
    TIndividual *father() const;
    TIndividual *mother() const;
    // The family becomes the main parent family. The caller adds the person to the
    // family's children.
    void AddParents(TFamily *fam);
    void AddMarriage(TFamily *fam);
    void RemoveMarriage(TFamily *fam);
    void SortMarriages();
    int MarriageCount() const { return FMarriages ? FMarriages->Count() : 0; }
    TFamily *GetMarriage(int i) const { return FMarriages ? FMarriages->GetItem(i) : nullptr; }
    // The other partner of the i-th own family, nil when there is none.
    TIndividual *married_to(int i) const;
    bool HasChildren() const;
    // The relation to parent over all parent families (the last match counts).
    TChildRelation getparentrel(const TIndividual *parent) const;
    // The relation to the father / mother in the i-th parent family.
    TChildRelation GetFatherRel(int i) const;
    TChildRelation GetMotherRel(int i) const;
    void SetFatherRel(int i, TChildRelation rel);
    void SetMotherRel(int i, TChildRelation rel);
    // Takes the person out of the i-th parent family and puts it with the mother
    // (father) alone, in a family of hers without partner, made when she has none.
    // The old family is freed when nothing but the other parent is left in it.
    void RemoveFromFather(int i);
    void RemoveFromMother(int i);
    void SetDistinctFrom(TIndividual *other);
    const TIndividuals *DistinctFrom() const { return FDistinctFrom.get(); }

    // Representations in outputs
    void RepAdd(TRep *rep);
    void RepRemove(TRep *rep);
    TRep *GetRepInList(int n, const TRepList *list) const;
    // A new box of this person (nil until output generation installed its factory).
    TRep *createRep(TRenderContents *contents, TGraphOutput *parentoutput, TRepList *parentlist,
                    TGraphOutput *indexedoutput);

    // Scratch modes
    void PrepareForImport(const QByteArray &id);
    void PrepareForExport();
    void PrepareForProcessing();
    void FinishImport();
    void FinishExport();
    void FinishProcessing();
    bool IsImporting() const { return tempmode == tmImporting; }
    bool IsExporting() const { return tempmode == tmExporting; }
    bool IsProcessing() const { return tempmode == tmProcessing || tempmode == tmExporting; }
    TIndividualTempImport *TempImport() const;
    // Once a person's lines are read: room in ChildOfFamilies and the marriages for
    // the families its own links name, so that linking (on the reading thread) adds
    // them without allocating, while the memory comes from the thread that built the
    // person.
    void ReserveImportLinks();
    // Appends fam to ChildOfFamilies or the marriages unless it is there already;
    // while a file is read, without scanning a long list.
    void LinkParentFamily(TFamily *fam);
    void LinkMarriage(TFamily *fam);
    TIndividualTempExport *TempExport() const;
    TIndividualTempExport *TempProcessing() const;

    // After the whole file is read: makes the links of the import record and
    // releases it; the mode stays tmImporting until FinishImport. What it changes in
    // other records goes to linking, when given, but for its associations.
    void XRef(TLinking *linking = nullptr);
    // After the families resolved theirs: the person's side of parent and own
    // families is made to agree with the families' side. A family that has two other
    // partners already cannot take the person: it goes to beyond, when given.
    void XREFpostfamily(std::vector<TFamily *> *beyond = nullptr);
    // XREFpostfamily of a person every family of whom named it, which then changes
    // nothing but the person: true when done; false, with nothing changed, when a
    // family is yet to learn of the person (XREFpostfamily then).
    bool XREFpostfamilyOwn();

    // Living unless a death or burial is recorded or the estimated birth is over
    // 110 years ago; living when there is no estimate.
    bool living() const;
    // Years; -9999 and 9999 mean open.
    void EstimateBirthRange(const TIndividual *callfrom, int &min_year, int &max_year) const;
    // 0 when either bound is open.
    int EstimateBirthYear(const TIndividual *callfrom) const;

    // Relations; only blood links (unknown, genetic, unsecured) are followed.
    // checked nil: the call keeps its own set of the persons visited.
    bool IsDescendentOf(const TIndividual *someone, int maxRecurse,
                        QSet<const TIndividual *> *checked = nullptr) const;
    // Ancestor number relative to reference, 0 when not an ancestor within maxRecurse
    // steps. The depth is capped at 63 generations so the number fits 64 bits.
    quint64 GetKekule(const TIndividual *reference, int maxRecurse) const;
    bool IsSiblingOf(const TIndividual *someone) const;
    bool IsTwinOf(const TIndividual *someone) const;
    // Father, his father ... through the main parent families; the caller frees it.
    TIndividuals *CreatePaternalList() const;
    void FindClosestLinkingFamily(const TIndividual *otherindi, bool allowinlaws,
                                  TFamily *&LinkingFamily, TIndividual *&LinkingIndividual,
                                  int &Distance1, int &Distance2, bool &inlaw1,
                                  bool &inlaw2) const;
    // -1 when otherindi is nil or not linked.
    int RelationDegree(const TIndividual *otherindi) const;
    // German relation word of this person seen from otherindi, with the distance code.
    QString RelationName(const TIndividual *otherindi) const;
    // The same, seen from the target of a search many persons share (a chart's person).
    int RelationDegree(const TRelationSearchTo &chart) const;
    QString RelationName(const TRelationSearchTo &chart) const;

    // Info interface (model/GEDCOMclassesIndividualInfo.cpp). The caller owns the schema.
    static TParserObjects *getProperties(TOptionalFields optionalfields,
                                         const TEventCodeSet &indievents_single,
                                         const TEventCodeSet &indievents_multiple,
                                         const TEventCodeSet &famevents_single,
                                         const TEventCodeSet &famevents_multiple, bool allowarrays,
                                         bool allowfam, bool allowattendants);
    void PerformMethod(TParserTree *p) override;
    void PerformNameMatch(TParserTree *p);
    // NAMEMATCH with its search words prepared once: every word must match a word of
    // the person's names, a partner's or a child's surname or a title.
    bool NameMatches(const TNameWordSearch &search) const;
    void PerformEventMatch(TParserTree *p);
    // Every write touches the person, which marks the tree modified.
    void SetInfo(const QString &Info, const QString &value);

    // Made by the first RepAdd, freed with the last rep.
    std::unique_ptr<QList<TRep *>> Freps;
    TNames FNames;                         // owned; the first is the primary name
    std::unique_ptr<TFamilies> FMarriages; // the families are referred to
    // The scratch record of tempmode: TIndividualTempImport while importing,
    // TIndividualTempExport while exporting or processing.
    std::unique_ptr<TIndividualTemp> tempptr;
    TTempMode tempmode = tmNone;
    TGender Fsex = sexunknown;
    TRestrictionNotice restriction = resNone; // of the record, as a file gave it (RESN)
    TFamilies ChildOfFamilies;                // the first is the main parent family
    std::unique_ptr<TIndividuals> FDistinctFrom;

protected:
    QString InfoValue(const TInfoPath &path, TRepList *parentlist) override;
    int InfoCount(const TInfoPath &path) override;

private:
    void releaseTemp();
    TName *primaryNameForWrite();
    void removeFromParent(int i, bool fromFather);
    TChildRelation parentRel(int i, bool father) const;
    void setParentRel(int i, bool father, TChildRelation rel);
};

// What TIndividual::getProperties gives, made a part at a time: each Step makes one
// part (a few milliseconds at most) and gives true when the schema is whole; Take
// then hands it over to the caller.
class TIndividualPropertiesBuilder
{
public:
    TIndividualPropertiesBuilder(TOptionalFields optionalfields,
                                 const TEventCodeSet &indievents_single,
                                 const TEventCodeSet &indievents_multiple,
                                 const TEventCodeSet &famevents_single,
                                 const TEventCodeSet &famevents_multiple, bool allowarrays,
                                 bool allowfam, bool allowattendants);
    ~TIndividualPropertiesBuilder();
    bool Step();
    // Nothing before the schema is whole.
    TParserObjects *Take();

private:
    static constexpr int kDone = 5;
    TOptionalFields optionalfields;
    TEventCodeSet indievents_single, indievents_multiple, famevents_single, famevents_multiple;
    bool allowarrays, allowfam, allowattendants;
    TEventCodeSet single, multiple;
    std::unique_ptr<TParserObjects> v, facts;
    int part = 0;
    int code = 0;
};
