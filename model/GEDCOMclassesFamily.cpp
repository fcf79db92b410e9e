/*
 * Implements the family record of a GEDCOM tree: two partner places, a list of child records, and
 * links back from the persons involved. During an import, xrec holds partners and children as hash
 * entries; xrefWith turns them into pointers, adds the children, sorts them and derives the
 * marriage status from events. XREFprepare must come before that step and XREFdone after it, since
 * much of the linking does nothing without xrec. The links on the persons' side are either made at
 * once or collected for the caller. Once linked, the family can be ordered by date and read,
 * counted or written through text paths.
 */
#include "model/GEDCOMclassesFamily.h"

#include "model/GEDCOMclassesChildOrder.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesRep.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/SafeSort.h"

#include <QtDebug>

using namespace Qt::StringLiterals;

// TChildren

TChildren::~TChildren()
{
    // The list owns its child records, while the persons they point to live on.
    qDeleteAll(flist);
}

namespace
{

// Families up to this size are scanned.
constexpr qsizetype ChildrenScanUpTo = 32;

} // namespace

// Appends a child unless the person is already listed; a repeat leaves the stored relations as
// they are. The parameters run frel, mrel, but the record is filled with mrel first.
void TChildren::Add(TIndividual *indi, TChildRelation frel, TChildRelation mrel)
{
    if (IndexOf(indi) >= 0) return;
    // A negative fhighest means unknown, as after Clear or after the highest entry was deleted.
    // The recount over an empty list gives 0, so the first child gets entry number 1.
    if (fhighest < 0) {
        quint16 highest = 0;
        for (const TChildRecord *c : std::as_const(flist))
            highest = std::max(highest, c->entrynum);
        fhighest = highest;
    }
    const auto entry = quint16(fhighest + 1);
    // The number has 16 bits: after 65535 the next entry wraps to 0, and the maximum keeps
    // fhighest at 65535 instead of following it down.
    fhighest = std::max<int>(fhighest, entry);
    flist.append(new TChildRecord{indi, mrel, frel, entry});
    // A position index that was complete before the append is extended rather than rebuilt. With
    // 40 children indexed, the new one is entered at position 40 and fpositionsFor becomes 41. An
    // index that was not current stays so, and IndexOf remakes it when needed.
    if (fpositionsFor == flist.size() - 1) {
        fpositions.insert(indi, flist.size() - 1);
        fpositionsFor = flist.size();
    }
}

// Returns the position of the first record for the person, or -1. Longer lists use the cached hash
// fpositions, which this const method may rebuild, so even a lookup can change shared state.
int TChildren::IndexOf(const TIndividual *indi) const
{
    if (flist.size() > ChildrenScanUpTo) {
        auto it = fpositions.constFind(indi);
        // The index counts as current when it was made for the present list size. A miss is then
        // final, but a hit is compared with the list, because Exchange moves records without
        // changing the size.
        if (fpositionsFor == flist.size()) {
            if (it == fpositions.cend()) return -1;
            if (flist.at(*it)->indi == indi) return int(*it);
        }
        // Made afresh; the first of repeated entries wins, as in the scan.
        fpositions.clear();
        fpositions.reserve(flist.size());
        // Running from the end lets an earlier position overwrite a later one for the same person.
        for (qsizetype i = flist.size() - 1; i >= 0; --i)
            fpositions.insert(flist.at(i)->indi, i);
        fpositionsFor = flist.size();
        it = fpositions.constFind(indi);
        return it == fpositions.cend() ? -1 : int(*it);
    }
    for (qsizetype i = 0; i < flist.size(); ++i)
        if (flist.at(i)->indi == indi) return int(i);
    return -1;
}

void TChildren::Remove(const TIndividual *indi)
{
    // For a person who is not listed IndexOf gives -1, and Delete then changes nothing.
    Delete(IndexOf(indi));
}

void TChildren::Delete(int Index)
{
    if (!valid(Index)) return;
    // Must be read before the record is deleted. With entries 1, 2, 3, deleting 3 makes the next
    // Add recount and give out 3 again; deleting 2 keeps fhighest at 3, so the next child gets 4.
    if (flist.at(Index)->entrynum == fhighest) fhighest = -1;
    delete flist.takeAt(Index);
    changed();
}

void TChildren::Clear()
{
    qDeleteAll(flist);
    flist.clear();
    fhighest = -1;
    changed();
}

// Drops the position index after a removal, because the later children have moved up. The mark -1
// can equal no list size, so the next indexed lookup starts afresh.
void TChildren::changed()
{
    fpositions = {};
    fpositionsFor = -1;
}

// Swaps two children but leaves the entry numbers with their places: A(1), B(2) becomes B(1),
// A(2). The second swap undoes what moving the whole records did to the numbers. The position
// index may stay, since IndexOf checks its hits.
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

// An index out of range reads as csUnknown, so callers cannot tell it from a child whose relation
// is unknown.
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

bool TChildren::CheckOrder() const
{
    return ChildrenCheckOrder(*this);
}
void TChildren::ForceOrder()
{
    ChildrenForceOrder(*this);
}
void TChildren::SortByDate()
{
    ChildrenSortByDate(*this);
}

// TFamilyXREF

TFamilyXREF::~TFamilyXREF() = default;

// TFamily

TFamily::TFamily(TFamTree *tree) : TRecordWithEvents(tree), Children(new TChildren)
{
    // A family without a tree enters no list at all.
    if (!tree) return;
    // While RecordBuildingAhead is set, the new family goes into its made list and not into
    // FAMilies.
    if (TRecordBuiltAhead *ahead = RecordBuildingAhead)
        ahead->made.push_back(this);
    else
        tree->FAMilies.append(this);
}

TFamily::~TFamily()
{
    // The end is announced first, while partners, children and events are still in place.
    AnnounceRecordEnd(Tree(), this);
    // Needs HASHself from xrec, so it has to run before XREFdone frees it.
    if (xrec) UnregisterImportRecord(xrec->HASHself, static_cast<TRecord *>(this));
    XREFdone();
    // Each step runs on its own, so that no list keeps a pointer to this family.
    for (int i = Children->count() - 1; i >= 0; --i)
        if (TIndividual *child = Children->GetIndi(i)) child->ChildOfFamilies.removeAll(this);
    Children.reset();
    Freps.reset();
    // The partners live on, so the family is taken out of their marriage lists; a person may have
    // no such list.
    if (Husband && Husband->FMarriages) Husband->FMarriages->removeAll(this);
    if (wife && wife->FMarriages) wife->FMarriages->removeAll(this);
    if (TFamTree *tree = FTree) {
        // A detached family is not looked for in FAMilies.
        if (!tree->Detached(this)) tree->FAMilies.RemoveItem(this);
        // As for persons: tasks of the automatic checks go with their record.
        for (qsizetype i = tree->TASKs.size() - 1; i >= 0; --i)
            if (tree->TASKs.at(i)->autocheckrec == this) delete tree->TASKs.takeAt(i);
    }
}

// Puts the partners in the usual places by swapping them when the sexes speak for it. A female
// Husband with a male, unknown or missing wife is swapped, and so is a male wife unless Husband is
// male too. Two partners of the same known sex stay as they are, and a lone woman in Husband moves
// to wife, leaving Husband null.
void TFamily::Check()
{
    const TGender h = Husband ? Husband->sex_code() : sexunknown;
    const TGender w = wife ? wife->sex_code() : sexunknown;
    if ((h == female && w != female) || (w == male && h != male)) std::swap(Husband, wife);
}

QString TFamily::Names() const
{
    // Stands in for each partner who is missing.
    const QString unknown = GetText(8100);
    return (Husband ? Husband->name() : unknown) + QStringLiteral(" & ") +
           (wife ? wife->name() : unknown);
}

QString TFamily::NamesAndDatesShort() const
{
    const QString unknown = GetText(8100);
    return (Husband ? Husband->NameAndYearsShort() : unknown) + QStringLiteral("  &  ") +
           (wife ? wife->NameAndYearsShort() : unknown);
}

// Representations

void TFamily::RepAdd(TRep *rep) { RepListAdd(Freps, rep); }

void TFamily::RepRemove(TRep *rep) { RepListRemove(Freps, rep); }

TRep *TFamily::GetRepInList(int n, const TRepList *list) const
{
    return RepInList(Freps.get(), n, list);
}

// Import

void TFamily::XREFprepare(const QByteArray &id)
{
    // A second call keeps the first import record and ignores the new id.
    if (xrec) return;
    xrec = std::make_unique<TFamilyXREF>();
    // Without a tree there is no id table, so the id is not registered.
    if (FTree) xrec->HASHself = RegisterImportRecord(FTree->FAMilies.IDhashTable, id, this);
}

void TFamily::ReserveImportLinks()
{
    // Only capacity is set aside here, for the children already held plus the links read; the list
    // itself does not change.
    if (xrec && xrec->HASHchildren)
        Children->flist.reserve(Children->flist.size() + xrec->HASHchildren->size());
}

// Decides which partner links take the two places, once per import record. Links to persons fill
// the places, first by their own tag and then wherever room is left; what remains is kept in
// morePartners. With two husband links A and B and no wife link, A becomes husband and B takes the
// wife's place.
void TFamily::SettlePartnerLinks()
{
    TFamilyXREF *x = xrec.get();
    if (!x || x->partnersSettled) return;
    x->partnersSettled = true;
    const auto person = [](const TStringHashTableEntry *e) {
        return ResolvedRecord<TIndividual>(e) != nullptr;
    };
    // The usual family: no more links than places, each naming a record.
    if (!x->morePartners && (!x->HASHhusband || x->HASHhusband->ptr()) &&
        (!x->HASHwife || x->HASHwife->ptr()))
        return;
    // In file order: the links without a place go back in it.
    std::vector<TFamilyXREF::TPartnerLink> links;
    // Before settling, morePartners, if present, is the whole sequence of partner links and the
    // two single fields are not consulted. After settling it holds just the links without a place.
    if (x->morePartners) {
        links = std::move(*x->morePartners);
    } else {
        if (x->HASHhusband) links.push_back({x->HASHhusband, true});
        // With only the two single fields, wifeFirst is what restores the order of reading.
        if (x->HASHwife) links.insert(x->wifeFirst ? links.begin() : links.end(), {x->HASHwife, false});
    }
    // A link to nothing read first gives its place to a person's link read later: the
    // save writes the places first and the other links after the family's lines, and
    // read again they must land where they are now.
    TStringHashTableEntry *husband = nullptr;
    TStringHashTableEntry *wife = nullptr;
    // First pass: the first link to a person under each tag gets the place of that tag.
    for (const auto &l : links) {
        if (!person(l.entry)) continue;
        if (l.husband && !husband)
            husband = l.entry;
        else if (!l.husband && !wife)
            wife = l.entry;
    }
    // Second pass: the other persons fill a place still free, whatever their tag. Links that
    // resolve to no person, and persons for whom no place is left, are kept in order.
    std::vector<TFamilyXREF::TPartnerLink> rest;
    for (const auto &l : links) {
        if (!person(l.entry)) {
            rest.push_back(l);
        } else if (l.entry == husband || l.entry == wife) {
            continue; // placed, or a repeat of a partner
        } else if (!husband) {
            husband = l.entry;
        } else if (!wife) {
            wife = l.entry;
        } else {
            rest.push_back(l);
        }
    }
    // Either place can end up null although a link was read for it, if that link names no person.
    x->HASHhusband = husband;
    x->HASHwife = wife;
    if (rest.empty())
        x->morePartners.reset();
    else
        x->morePartners = std::make_unique<std::vector<TFamilyXREF::TPartnerLink>>(std::move(rest));
}

// Frees the import data. From then on sortPosition uses the place in FAMilies, and a further XRef
// goes no further than the user reference numbers.
void TFamily::XREFdone()
{
    xrec.reset();
}

// Carries out one link on the person's side. It works from the link alone, so collected links can
// be made later, as long as their families still exist.
void TFamily::MakeMemberLink(const TMemberLink &link)
{
    switch (link.kind) {
    case TMemberLink::Marriage:
        link.person->LinkMarriage(link.family);
        break;
    case TMemberLink::Parents:
        link.person->LinkParentFamily(link.family);
        break;
    case TMemberLink::ChildNote:
        // A note without a person comes from a child link that leads to no record; nobody takes it
        // over, so it is deleted here.
        if (link.person)
            link.person->AddNote(link.note);
        else
            delete link.note;
        break;
    case TMemberLink::MarriedName:
        // The name is read now and not when the link was collected: once XREFdone has run, the
        // link is skipped silently. The slashes mark the surname, as GEDCOM writes it.
        if (link.family->xrec)
            link.person->NameAdd(namMarried, u'/' + link.family->xrec->MarriedName + u'/');
        break;
    }
}

// Links the family and changes the persons at once.
void TFamily::XRef()
{
    xrefWith([](const TMemberLink &link) { MakeMemberLink(link); }, nullptr);
}

// Sets up the family's own side and only collects the changes to persons, which the caller must
// pass to MakeMemberLink in the order given. Child notes in the list are plain pointers, so a
// dropped link would leak its note.
void TFamily::XRefOwn(std::vector<TMemberLink> &links, TLinking &linking)
{
    xrefWith([&links](const TMemberLink &link) { links.push_back(link); }, &linking);
}

// Common body of XRef and XRefOwn; members receives each change to a person, in order. Only the
// clearing of duplicate reference numbers happens without an import record.
template <class Members> void TFamily::xrefWith(Members &&members, TLinking *linking)
{
    RemoveDuplicateUserReferenceNumbers();
    if (!xrec) return;

    SettlePartnerLinks();
    Husband = ResolvedRecord<TIndividual>(xrec->HASHhusband);
    wife = ResolvedRecord<TIndividual>(xrec->HASHwife);
    // The links name no side, so they stay right if Check then swaps the two partners.
    for (TIndividual *partner : {Husband, wife})
        if (partner) members(TMemberLink{TMemberLink::Marriage, partner, this});
    Check();

    if (xrec->HASHchildren) {
        for (const TFamilyChildXref *link : std::as_const(*xrec->HASHchildren)) {
            TIndividual *child = ResolvedRecord<TIndividual>(link->hashchild);
            if (!child) {
                // A link to nothing goes back as read, its status line below it: a note
                // of that status would stand alone in the save and come again at every read.
                if (link->shortnote && link->hashchild && !link->hashchild->ptr())
                    members(TMemberLink{TMemberLink::ChildNote, nullptr, this, link->shortnote});
                // No child record is made for a link that does not resolve to a person.
                continue;
            }
            Children->Add(child, link->frel, link->mrel);
            members(TMemberLink{TMemberLink::Parents, child, this});
            if (link->shortnote)
                members(TMemberLink{TMemberLink::ChildNote, child, this, link->shortnote});
        }
        // The links are used up: a second run finds none and adds no child or note again.
        xrec->HASHchildren.reset();
        xrec->childLinks.clear();
        xrec->childLinksIndexed = 0;
    }
    // Waits until the last child is in the list, so that one sort covers them all.
    Children->SortByDate();

    XRefSourceCits(this, linking);
    XRefNotesMediaAndEvents(xrec->HASHnotes, xrec->HASHmultimedias, linking);
    // Only whether such events exist counts, not their order.
    if (MarriageStatus == msUnknown && FindPrimary(evMARR)) MarriageStatus = msMarried;
    // Runs after the marriage test, so an unknown status with both events goes to msMarried and
    // then to msDivorced. With notDivorced set it stops at msMarried, and any other status read
    // from the file is left alone.
    if ((MarriageStatus == msUnknown || MarriageStatus == msMarried) && !xrec->notDivorced &&
        FindPrimary(evDIV))
        MarriageStatus = msDivorced;

    if (!xrec->MarriedName.isEmpty())
        for (TIndividual *partner : {Husband, wife})
            if (partner) members(TMemberLink{TMemberLink::MarriedName, partner, this});
}

// Order by date

namespace
{

// The marriage counts before the divorce even when it has no date, so a dated divorce cannot stand
// in for an undated marriage.
const TEvent *sortEvent(const TFamily *fam)
{
    if (const TEvent *ev = fam->FindPrimary(evMARR)) return ev;
    return fam->FindPrimary(evDIV);
}

// During an import the position comes from SortHelper, which spares a search through FAMilies for
// every comparison. A family without tree and import record gets -1.
qsizetype sortPosition(const TFamily *fam)
{
    if (fam->xrec) return fam->xrec->SortHelper;
    const TFamTree *tree = fam->Tree();
    return tree ? tree->FAMilies.indexOf(fam) : -1;
}

} // namespace

// Orders by event date and breaks ties by position. A missing event is passed on as a null date.
int CompareFamiliesByDate(const TFamily *a, const TFamily *b)
{
    if (a == b) return 0;
    const TEvent *ea = sortEvent(a);
    const TEvent *eb = sortEvent(b);
    if (const int c = CompareDatesStrictly(ea ? ea->date() : nullptr, eb ? eb->date() : nullptr))
        return c;
    const qsizetype pa = sortPosition(a);
    const qsizetype pb = sortPosition(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

void TFamilies::SortByDate()
{
    // Dated families among themselves by date, the others by position; an undated
    // family goes before the first dated one of a later position.
    const auto position = [](const TFamily *a, const TFamily *b) {
        const qsizetype pa = sortPosition(a);
        const qsizetype pb = sortPosition(b);
        return pa < pb ? -1 : (pa > pb ? 1 : 0);
    };
    // Year 0 counts as undated, just like a missing event or a missing date. The cast lets the
    // plain list be sorted in place.
    zolt::SortMergingUndated(
        static_cast<QList<TFamily *> &>(*this),
        [](const TFamily *f) {
            const TEvent *e = sortEvent(f);
            return e && e->date() && e->date()->year != 0;
        },
        CompareFamiliesByDate, position,
        [&](const TFamily *undated, const TFamily *dated) { return position(undated, dated) < 0; });
}

// Info interface

namespace
{

// The kinds of a family's sub-objects answer paths and offer schemas as their own
// classes provide them; a kind that does not (yet) is left out rather than guessed.
template <class T, class... Args> TParserObjects *schemaOf(Args &&...args)
{
    if constexpr (requires { T::getProperties(std::forward<Args>(args)...); })
        return T::getProperties(std::forward<Args>(args)...);
    else
        return nullptr;
}

// The choice is made at compile time for each type; where SetInfo is lacking, the value is dropped
// with a warning.
template <class T> void setInfoOf(T *object, const QString &info, const QString &value)
{
    if constexpr (requires { object->SetInfo(info, value); })
        object->SetInfo(info, value);
    else
        qWarning("Value for %s not written: the record kind takes no values by path",
                 qUtf8Printable(info));
}

// Going through TRecord makes this a run-time check: null comes back for a missing event and for
// one that is no TInfoObject.
TInfoObject *infoOf(TEvent *ev)
{
    return dynamic_cast<TInfoObject *>(static_cast<TRecord *>(ev));
}

TInfoObject *infoOf(TSourceCit *cit)
{
    return cit;
}

TOptionalFields without(TOptionalFields fields, std::initializer_list<TOptionalField> drop)
{
    TOptionalFields out;
    // Walks the enum from ofGeneration to ofPartnerNo, so a field declared outside this range
    // would be lost from the result.
    for (int f = ofGeneration; f <= ofPartnerNo; ++f) {
        const auto field = TOptionalField(f);
        if (fields.contains(field) && std::find(drop.begin(), drop.end(), field) == drop.end())
            out << field;
    }
    return out;
}

TEventCodeSet familyEventCodes()
{
    TEventCodeSet codes;
    for (TEventCode c : {evEVEN, evCENS, evRESI, evSLGS})
        codes.set(c);
    // Relies on evANUL to evMARS standing together in the enum; a code inserted between them joins
    // the set.
    for (int c = evANUL; c <= evMARS; ++c)
        codes.set(c);
    return codes;
}

TEventCodeSet singleCode(int code)
{
    TEventCodeSet codes;
    codes.set(code);
    return codes;
}

// The event of a tag head: with an index the n-th of that code, else the primary one.
TEvent *taggedEvent(const TRecordWithEvents *rec, TEventCode code, const TInfoPath &path)
{
    return path.index.isEmpty() ? rec->FindPrimary(code) : rec->FindNth(code, path.Number());
}

// Returns the family's place in the partner's marriage list, counted from 1. A family not in the
// list has index -1 and so gives 0, the same as a missing partner or list.
int positionIn(const TIndividual *partner, const TFamily *fam)
{
    if (!partner || !partner->FMarriages) return 0;
    return int(partner->FMarriages->indexOf(fam)) + 1;
}

} // namespace

// Builds the schema of paths that a family offers, as a new object on each call. The optional
// fields and event sets decide which branches appear.
TParserObjects *TFamily::getProperties(TOptionalFields optionalfields,
                                       const TEventCodeSet &indievents_single,
                                       const TEventCodeSet &indievents_multiple,
                                       const TEventCodeSet &famevents_single,
                                       const TEventCodeSet &famevents_multiple, bool allowarrays,
                                       bool allowattendants)
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("STATUS"), vtString, 5047);
    if (optionalfields.contains(ofFamNo)) v->AddItem(QStringLiteral("FAM_NO"), vtString, 8219);
    if (optionalfields.contains(ofPartnerNo))
        v->AddItem(QStringLiteral("PARTNER_NO"), vtString, 8235);

    // The partners' schemas ask for no families of their own, which ends the recursion.
    const TOptionalFields partnerFields =
        without(optionalfields, {ofFamNo, ofPartner, ofPartnerNo});
    // HUSB and WIFE offer their parents even if the caller did not ask for them; PARTNER gets only
    // the fields asked for.
    TOptionalFields parentsFields = partnerFields;
    parentsFields << ofParents;
    auto person = [&](TOptionalFields fields) {
        return schemaOf<TIndividual>(fields, indievents_single, indievents_multiple,
                                     famevents_single, famevents_multiple, allowarrays, false,
                                     allowattendants);
    };
    v->AddItem(QStringLiteral("HUSB"), vtNull, 5021, person(parentsFields));
    v->AddItem(QStringLiteral("WIFE"), vtNull, 5022, person(parentsFields));
    if (optionalfields.contains(ofPartner))
        v->AddItem(QStringLiteral("PARTNER"), vtNull, 5023, person(partnerFields));

    const TEventCodeSet none;
    auto events = [&](const TEventCodeSet &codes) {
        return schemaOf<TEvent>(codes, false, none, none, allowarrays, allowattendants);
    };
    auto *facts = new TParserObjects;
    if (allowarrays)
        facts->AddItem(QStringLiteral("EVENTS"), vtArray, 9100, events(familyEventCodes()));
    // A code in both sets appears twice if arrays are allowed: code 3 gives a single item numbered
    // 9103 and an array item numbered 9403.
    for (int c = 0; c < EventCodeCount; ++c) {
        const QString tag = QString::fromLatin1(EventTags[c]);
        if (famevents_single.test(c)) facts->AddItem(tag, vtNull, 9100 + c, events(singleCode(c)));
        if (famevents_multiple.test(c) && allowarrays)
            facts->AddItem(tag, vtArray, 9400 + c, events(singleCode(c)));
    }
    facts->Sort();
    // The empty name gives the group no path part of its own.
    v->AddItem(QString(), vtNull, 5050, facts);

    AddSourcesNotesPictures(v, allowarrays);
    return v;
}

// Reads without a context person, so INDI is empty and PARTNER finds nobody.
QString TFamily::GetInfo(const QString &Info, TRepList *parentlist)
{
    return GetInfoX(Info, parentlist, nullptr);
}

// Reads a path as seen by context, the person from whose side the family is viewed. Newlines,
// expressions and quoted text are dealt with first; only what is left is looked up as a path.
QString TFamily::GetInfoX(const QString &Info, TRepList *parentlist, TIndividual *context)
{
    const TInfoPath path(Info);
    if (path.IsNewline()) return path.head;
    // Identifiers inside the expression come back through this method, so they see the same
    // context person and parent list.
    if (path.IsExpression())
        return EvaluateExpressionWith(path.ExpressionText(), [&](const QString &identifier) {
            return GetInfoX(identifier, parentlist, context);
        });
    if (path.IsQuoted()) return path.QuotedText();
    return infoValue(path, parentlist, context);
}

QString TFamily::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    return infoValue(path, parentlist, nullptr);
}

QString TFamily::infoValue(const TInfoPath &path, TRepList *parentlist, TIndividual *context)
{
    const QString &head = path.head;
    if (head == "HUSB_PARTNER_NO"_L1 || head == "WIFE_PARTNER_NO"_L1) {
        // A missing partner, or one whose list lacks the family, has no position.
        const int n = positionIn(head == "HUSB_PARTNER_NO"_L1 ? Husband : wife, this);
        return n > 0 ? QString::number(n) : QString();
    }
    if (head == "NUMBER_OF_CHILDREN"_L1) return QString::number(Children->count());
    if (head == "HUSB"_L1) return SubInfo(Husband, path.rest, parentlist);
    if (head == "WIFE"_L1) return SubInfo(wife, path.rest, parentlist);
    if (head == "INDI"_L1) {
        // A context person who is not a partner here, such as a child, gets an empty answer.
        const bool partner = context && (context == Husband || context == wife);
        return partner ? SubInfo(context, path.rest, parentlist) : QString();
    }
    if (head == "PARTNER"_L1) {
        // Stays null without a context, or when the context is neither partner.
        TIndividual *other = nullptr;
        if (context && context == Husband)
            other = wife;
        else if (context && context == wife)
            other = Husband;
        return SubInfo(other, path.rest, parentlist);
    }
    if (head == "STATUS"_L1) return GetText(8120 + MarriageStatus);
    if (head == "STATUS_CODE"_L1) {
        // Indexed by the numeric value of MarriageStatus, so the table must follow the order of
        // the enum. A value above msUnsecured gives an empty text instead of reading past the
        // table.
        static const char *const codes[] = {"1", "4", "3", "5", "2"};
        return MarriageStatus <= msUnsecured ? QString::fromLatin1(codes[MarriageStatus])
                                             : QString();
    }
    if (head == "NOTES"_L1)
        return ListInfo(
            path, NotesCount(), [this](int i) { return Note(i); }, parentlist);
    if (head == "PICTURES"_L1)
        return ListInfo(
            path, PictureCount(), [this](int i) { return Picture(i); }, parentlist);
    if (head == "PICTURE"_L1) return SubInfo(Picture(0), path.rest, parentlist);
    if (head == "EVENTS"_L1)
        return ListInfo(
            path, EventCount(), [this](int i) { return infoOf(Event(i)); }, parentlist);
    if (head == "SOURCES"_L1) {
        if (path.rest == "INDEX"_L1) return path.index;
        return ListInfo(
            path, SourceCitsCount(), [this](int i) { return infoOf(SourceCit(i)); }, parentlist);
    }
    // Event tags come last, after the fixed names; a head that is neither gives an empty text.
    if (const TEventCode code = EventCodeFromTag(head); code != evNONE)
        return SubInfo(infoOf(taggedEvent(this, code, path)), path.rest, parentlist);
    return QString();
}

// Tells how many values a path has; an unknown head counts 0.
int TFamily::InfoCount(const TInfoPath &path)
{
    const QString &head = path.head;
    if (head == "HUSB_PARTNER_NO"_L1) return positionIn(Husband, this) > 0 ? 1 : 0;
    if (head == "WIFE_PARTNER_NO"_L1) return positionIn(wife, this) > 0 ? 1 : 0;
    if (head == "HUSB"_L1) return SubCount(Husband, path.rest);
    if (head == "WIFE"_L1) return SubCount(wife, path.rest);
    if (head == "STATUS"_L1) return 1;
    if (head == "NOTES"_L1) return ListCount(path, NotesCount(), [this](int i) { return Note(i); });
    if (head == "PICTURES"_L1)
        return ListCount(path, PictureCount(), [this](int i) { return Picture(i); });
    if (head == "SOURCES"_L1)
        return ListCount(path, SourceCitsCount(), [this](int i) { return infoOf(SourceCit(i)); });
    if (head == "EVENTS"_L1)
        return ListCount(path, EventCount(), [this](int i) { return infoOf(Event(i)); });
    if (const TEventCode code = EventCodeFromTag(head); code != evNONE) {
        // A path into one numbered event counts inside that event. Without an index, or with the
        // one for all, the events of the code are counted instead.
        if (!path.rest.isEmpty() && !path.index.isEmpty() && !path.IsAll())
            return SubCount(infoOf(FindNth(code, path.Number())), path.rest);
        int n = 0;
        for (const TEvent *ev : std::as_const(FEvents))
            if (ev->code == code) ++n;
        // Applies to the bare tag only: a path that asks for a detail of a missing event still
        // counts 0. A divorced family without events counts 1 for the marriage and 1 for the
        // divorce.
        if (path.rest.isEmpty() && n == 0) {
            // The status tells of a marriage (or divorce) the file gave no event for.
            if (code == evMARR && (MarriageStatus == msMarried || MarriageStatus == msDivorced))
                return 1;
            if (code == evDIV && MarriageStatus == msDivorced) return 1;
        }
        return n;
    }
    return 0;
}

// Writes a value by path and creates the partner, note, source citation or event if it is missing.
// Heads not handled here change nothing.
void TFamily::SetInfo(const QString &Info, const QString &value)
{
    const TInfoPath path(Info);
    const QString &head = path.head;
    if (head == "XREF_ID"_L1) {
        // A refused id leaves the family unchanged.
        if (!IsValidXRefID(value)) {
            qWarning("Family cross-reference id refused: \"%s\"", qUtf8Printable(value));
            return;
        }
        const QByteArray id = value.toUtf8();
        // A new import record also enters the id in the trie of a read under way.
        if (!xrec) XREFprepare(id);
        // An import record that was already there keeps its registered id; only the id for export
        // is replaced.
        xrec->export_id = id;
        return;
    }
    if (head == "HUSB"_L1 || head == "WIFE"_L1) {
        // A reference to the member itself, so a person created below lands in Husband or wife.
        TIndividual *&partner = head == "HUSB"_L1 ? Husband : wife;
        if (!partner) {
            partner = new TIndividual(FTree);
            // Gives the new person the link back to this family, so that both sides agree.
            partner->AddMarriage(this);
        }
        setInfoOf(partner, path.rest, value);
        return;
    }
    // The index ADD asks for a new note or citation even if others exist.
    const bool add = path.index == "ADD"_L1;
    if (head == "NOTES"_L1) {
        // Paths count from 1 and the list from 0, so index 2 reads Note(1). If there is no note at
        // that number, one new note is added, without filling any gap before it.
        TNote *note = add ? nullptr : Note(path.Number() - 1);
        if (!note) {
            note = new TNote({}, FTree);
            AddNote(note);
        }
        note->SetInfo(path.rest, value);
        return;
    }
    if (head == "SOURCES"_L1) {
        TSourceCit *cit = add ? nullptr : SourceCit(path.Number() - 1);
        if (!cit) {
            cit = new TSourceCit(FTree);
            AddSourceCit(cit);
        }
        cit->SetInfo(path.rest, value);
        return;
    }
    if (const TEventCode code = EventCodeFromTag(head); code != evNONE) {
        TEvent *ev = FindNth(code, path.Number());
        if (!ev) {
            ev = new TEvent(FTree);
            // Set before AddEvent, so the event has its kind when it joins the family.
            ev->code = code;
            AddEvent(ev);
        }
        setInfoOf(ev, path.rest, value);
    }
}
