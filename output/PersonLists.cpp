/*
 * Builds charts of persons and families as sequences of boxes in replist: sorted lists, outlines,
 * ancestor and descendant lists, and pages per person. RegisterPersonLists ties graph types to
 * creators; a Build then gathers persons, makes TIndiRep and TFamRep boxes, orders them through a
 * TSortTrie or in walking order, and hands over to FinishBuild. Some Builds extend or thin out the
 * list a base Build left. Boxes refer to each other by raw pointers, so code that drops a box also
 * clears or moves the links to it. Contents and limits come from the shared rendersettings, which
 * some steps also change.
 */
#include "output/PersonLists.h"

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesRelation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/OutputHost.h"
#include "output/ParallelFor.h"

#include <QSet>

#include <algorithm>

namespace
{
// The box only learns which list it belongs to. Callers place it themselves, directly in a list or
// through a sort trie, or delete it.
TIndiRep *newIndi(TGraphList *out, TIndividual *indi, TRenderContents *c, TGraphOutput *indexto = nullptr)
{
    return new TIndiRep(indi, c, out, &out->replist, indexto);
}

// A text of "-" means that this part of a caption is unused; as an empty string it is skipped by
// joinCaption.
QString textOrEmpty(int id)
{
    const QString t = GetText(id);
    return t == u"-" ? QString() : t;
}

QString joinCaption(std::initializer_list<QString> parts)
{
    QString s;
    for (const QString &p : parts) {
        // Skipping empty parts before adding the blank avoids double blanks: "", "Ann", "Lee"
        // gives "Ann Lee".
        if (p.isEmpty()) continue;
        if (!s.isEmpty()) s += u' ';
        s += p;
    }
    return s.trimmed();
}

bool hasDuplicates(const QList<TIndividual *> &persons)
{
    // Sorting a copy of the pointers puts equal ones side by side and leaves the caller's order
    // alone.
    std::vector<const TIndividual *> sorted(persons.cbegin(), persons.cend());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

QList<TIndividual *> allPersons()
{
    QList<TIndividual *> l;
    if (TFamTree *t = CurrentTree())
        for (TIndividual *p : t->INDIviduals) l.append(p);
    return l;
}
} // namespace

QString ListPersonName(const TIndividual *indi)
{
    if (!indi) return {};
    const TName *n = indi->NameGet(0);
    QString s = joinCaption({indi->GetFirstName(), indi->GetLastName(), n ? n->NameSuffix() : QString()});
    // Removing underscores can leave a blank at the end, as in "Ann _", so the name is trimmed
    // once more.
    s.remove(u'_');
    return s.trimmed();
}

std::unique_ptr<TIndividuals> CopyIndividuals(const TIndividuals *l)
{
    // The new list holds the same person pointers, not new persons. A null source gives an empty
    // list, so callers need no null check.
    auto c = std::make_unique<TIndividuals>();
    if (l)
        for (TIndividual *p : *l) c->append(p);
    return c;
}

// Individual and birthday lists

TIndiList::TIndiList(std::unique_ptr<TIndividuals> _startindis, TGraphOutput *aindexto)
{
    startlist = _startindis ? std::move(_startindis) : std::make_unique<TIndividuals>();
    indexto = aindexto;
}

// The source is chosen in a fixed order: the index of another output, then a start list that has
// entries, then the whole tree. An index output without a list gives no persons and does not fall
// back to the tree.
QList<TIndividual *> TIndiList::listPersons()
{
    if (indexto) {
        // GetIndexList hands over a list that is owned here; it is freed once the pointers are
        // copied.
        std::unique_ptr<TIndividuals> l(indexto->GetIndexList());
        QList<TIndividual *> r;
        if (l)
            for (TIndividual *p : *l) r.append(p);
        return r;
    }
    if (startlist && startlist->Count() > 0) {
        QList<TIndividual *> r;
        for (TIndividual *p : *startlist) r.append(p);
        return r;
    }
    return allPersons();
}

void TIndiList::Build()
{
    TRenderSettings &rs = *rendersettings;
    rs.SortList->ClearTemp();
    optionalfields = {ofIndiNo};
    BuildCondition();
    const QList<TIndividual *> persons = listPersons();
    const zolt::TLargeWork large(persons.size() >= AheadMinBoxes);
    TSortTrie trie;
    trie.Reserve(size_t(persons.size()));
    // The tree holds each person once: only a list given from outside is checked.
    const bool wholeTree = !indexto && !(startlist && startlist->Count() > 0);
    // wholeTree is tested first, so the sorted copy made by hasDuplicates is spent only on long
    // lists that came from outside.
    if (persons.size() >= AheadMinBoxes && (wholeTree || !hasDuplicates(persons))) {
        // The boxes first, so that a long list can look up their sort values on several
        // threads; each is then kept or dropped in the order of the persons. (A person
        // listed twice would see its other box early: such lists go one by one.)
        QList<TIndiRep *> reps;
        reps.reserve(persons.size());
        for (TIndividual *p : persons) reps.append(newIndi(this, p, rs.IndiContents.get(), indexto));
        TSortValuesAhead ahead = SortValuesAhead(*rs.SortList, reps);
        if (!ahead.keys.empty()) {
            // Keys and sub-header values are all there: the trie holds the boxes' rows.
            std::vector<TAheadEntry> entries(size_t(reps.size()));
            // entries has its full size before the loop and lives until EmitTrieAhead is done, so
            // rows the trie refers to do not move.
            for (int i = 0; i < reps.size(); ++i) {
                entries[size_t(i)] = {reps[i], i};
                AddSortedAhead(trie, entries[size_t(i)], ahead);
            }
            EmitTrieAhead(trie, ahead);
            ReleaseSortValuesAhead(ahead);
            FinishBuild();
            return;
        }
        // Without ready keys the boxes already made are sorted one by one in person order, with
        // ahead passed along for the values it does hold. It is released only after the last of
        // them.
        ReserveSortValues(persons.size());
        for (int i = 0; i < reps.size(); ++i)
            AddSorted(trie, *rs.SortList, reps[i], quint32(i), true, &ahead, i);
        ReleaseSortValuesAhead(ahead);
    } else {
        // Here each box is made just before it is sorted, so a person listed twice has no second
        // box around when the first is handled.
        ReserveSortValues(persons.size());
        for (int i = 0; i < persons.size(); ++i)
            AddSorted(trie, *rs.SortList, newIndi(this, persons[i], rs.IndiContents.get(), indexto), quint32(i));
    }
    EmitTrie(trie);
    FinishBuild();
}

QString TIndiList::caption(int)
{
    return GetText(11004).trimmed();
}

QList<TRenderContents *> TIndiList::UsedContentsList()
{
    return TGraphList::UsedContentsList() << rendersettings->IndiContents.get()
                                          << rendersettings->SubHeaderContents.get();
}

QString TBirthdayList::caption(int)
{
    return GetText(11013).trimmed();
}

// Relatives

TRelativesList::TRelativesList(TIndividual *_startindi)
{
    startindi = _startindi;
}

// The title the all-relatives chart has: the window and the saved file need one.
QString TRelativesList::caption(int)
{
    if (!startindi) return {};
    return joinCaption({textOrEmpty(10008), ListPersonName(startindi), textOrEmpty(10009)});
}

// Tests every person of the tree against the start person and sorts a box for those with a link.
// Without a start person the list stays empty but is still finished.
void TRelativesList::Build()
{
    TRenderSettings &rs = *rendersettings;
    rs.SortList->ClearTemp();
    optionalfields = {ofIndiNo};
    BuildCondition();
    if (startindi) {
        // The start person's side is gathered once for all persons of the tree.
        const TRelationSearch search(startindi, true);
        const QList<TIndividual *> persons = allPersons();
        TSortTrie trie;
        for (int i = 0; i < persons.size(); ++i) {
            TFamily *fam = nullptr;
            TIndividual *indi = nullptr;
            int d1, d2;
            bool in1, in2;
            search.Find(persons[i], fam, indi, d1, d2, in1, in2);
            // With neither a family nor a person found, there is no relation to show. The loop
            // index is passed on as the box's number, so skipped persons leave gaps: if the second
            // of four is unrelated, the numbers are 0, 2 and 3.
            if (!fam && !indi) continue;
            AddSorted(trie, *rs.SortList, newIndi(this, persons[i], rs.IndiContents.get(), indexto), quint32(i));
        }
        EmitTrie(trie);
    }
    FinishBuild();
}

QList<TRenderContents *> TRelativesList::UsedContentsList()
{
    return TGraphList::UsedContentsList() << rendersettings->IndiContents.get()
                                          << rendersettings->SubHeaderContents.get();
}

// Descendant outline

TDescOutline::TDescOutline(TIndividual *_startindi)
{
    startindi = _startindi;
}

void TDescOutline::Build()
{
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    // The clamped limits are written back to the shared settings. The upper bound also keeps the
    // recursion in Add from running arbitrarily deep.
    rs.GenerationLimitAncestors = std::clamp(rs.GenerationLimitAncestors, 0, 1000);
    rs.GenerationLimitDescendants = std::clamp(rs.GenerationLimitDescendants, 0, 1000);
    optionalfields = {ofGeneration, ofSaragossa, ofPartnership, ofPartnerNo};
    genmax = 0;
    // startkekule serves as the number of the first generation here and is clamped before it is
    // narrowed to int.
    if (startindi) Add(int(std::clamp<qint64>(startkekule, -1000, 1000)), startsaragossa, startindi);
    FinishBuild();
}

// Walks down depth first: the person, then for each marriage the family box, the partner and the
// children, each child with its own whole line before the next. The children's counter runs on
// across marriages, so with two children from the first, the first child of the second marriage of
// "1" is "1.3".
void TDescOutline::Add(int gen, const QString &saragossa, TIndividual *indi)
{
    TRenderSettings &rs = *rendersettings;
    genmax = std::max(genmax, gen);
    // The descendant limit counts generations below generation 1: a limit of 3 lets generations up
    // to 4 through.
    if (!(gen >= -rs.GenerationLimitAncestors && gen - 1 <= rs.GenerationLimitDescendants)) return;
    // A person shown already (also one of its own ancestors in circular data) is listed
    // again without its family: each line of descent once, its continuation once.
    const bool shown = inlist(indi);
    TIndiRep *rep = newIndi(this, indi, rs.IndiContents.get());
    rep->generation = gen;
    rep->saragossa_nr = saragossa;
    rep->bloodline = true;
    if (shown) {
        replist.append(rep);
        return;
    }
    // A person failing the condition takes the whole line below along, because the marriages are
    // never reached. The number is already spent, so when "1.2" is dropped the next child is still
    // "1.3".
    if (!CheckCondition([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); })) {
        delete rep;
        return;
    }
    replist.append(rep);
    int k = 0;
    for (int m = 0; m < indi->MarriageCount(); ++m) {
        TFamily *fam = indi->GetMarriage(m);
        if (!fam) continue;
        TIndividual *partner = indi->married_to(m);
        TIndiRep *prep = nullptr;
        if (partner) {
            prep = newIndi(this, partner, rs.IndiContents2.get());
            prep->generation = gen;
            prep->bloodline = false;
        }
        // Whoever is not the husband is put on the wife's side, so both boxes land in the right
        // place of the family box. The partner's box is null when no partner is known.
        const bool ishusb = fam->Husband == indi;
        auto *frep = new TFamRep(fam, ishusb ? rep : prep, ishusb ? prep : rep,
                                 rs.MarriageContents.get(), this, &replist, nullptr);
        // Counted by the marriage's index, so an empty marriage entry leaves a gap in the partner
        // numbers.
        frep->partnerno = m + 1;
        frep->generation = gen;
        replist.append(frep);
        if (prep) {
            prep->fam = frep;
            replist.append(prep);
        }
        for (int c = 0; c < fam->Children->count(); ++c)
            if (TIndividual *child = fam->Children->GetIndi(c))
                Add(gen + 1, saragossa + u'.' + QString::number(++k), child);
    }
}

void TDescOutline::PreparePage(int n)
{
    // Positions are set once, before any page is prepared and while the page count is unset. By
    // then Build has been through all persons and genmax is final.
    if (preparedpages == 0 && numpages == -1 && n > 0) {
        TRenderSettings &rs = *rendersettings;
        const TRenderFrame *bg = rs.BackgroundContents ? rs.BackgroundContents->basicframe.get() : nullptr;
        // Limits the indent so that the deepest generation keeps 50 units of width: with a body of
        // 550 and genmax 6, a step may be at most 500 / 5 = 100. A single generation needs no
        // indent and would divide by zero. The shared setting is only lowered, and never below 0.
        if (genmax >= 2) {
            const double body = printwidth - (bg ? bg->FPaddingLeft + bg->FPaddingRight : 0);
            const double most = (body - 50) / (genmax - 1);
            if (rs.IndentGenerations > most) rs.IndentGenerations = std::max(0, int(std::trunc(most)));
        }
        for (TRep *r : replist) {
            if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
                ir->posx = rs.IndentGenerations * (ir->generation - 1);
            } else if (auto *fr = dynamic_cast<TFamRep *>(r)) {
                // Add gives both partners the same generation, so either yields the indent; the
                // husband stands in when there is no wife's box.
                const TIndiRep *g = fr->wife ? fr->wife : fr->husb;
                fr->posx = g ? rs.IndentGenerations * (g->generation - 1) : 0;
            }
        }
    }
    TGraphList::PreparePage(n);
}

QString TDescOutline::caption(int)
{
    return joinCaption({textOrEmpty(11002), ListPersonName(startindi), textOrEmpty(11003)});
}

QList<TRenderContents *> TDescOutline::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    return TGraphList::UsedContentsList() << rs.IndiContents.get() << rs.IndiContents2.get()
                                          << rs.MarriageContents.get();
}

// Ancestor and descendant lists

TAncList::TAncList(TIndividual *_startindi, TAddType typ, bool IsAhnentafelOrRegister)
    : starttyp(typ), startAhnentafelOrRegister(IsAhnentafelOrRegister)
{
    startindi = _startindi;
}

TAncList::~TAncList()
{
    // Build empties work once the boxes are sorted, so this frees boxes only when a build was cut
    // short.
    for (TIndiRep *r : work) delete r;
}

// Caps the number of boxes a build makes, since lines that meet again and again can multiply
// descendants without any loop in the data. Boxes replaced later still count. Build reads
// budgetExhausted at its end to tell the user.
bool TAncList::newRepAllowed()
{
    if (repsMade >= repBudget) {
        budgetExhausted = true;
        return false;
    }
    ++repsMade;
    return true;
}

// Takes rep out of its parents' lists in childrenOf. Its own father and mother pointers stay as
// they are, because both callers go on to delete it.
void TAncList::unlink(TIndiRep *rep)
{
    for (TIndiRep *p : {rep->father, rep->mother})
        if (p)
            if (auto it = childrenOf.find(p); it != childrenOf.end()) it->removeAll(rep);
}

// Keeps the parent pointer and the reverse list in childrenOf in step, so that all children of a
// box can be found when it is replaced or dropped. An earlier parent's list is not touched; a
// caller that moves a child has to take that list out itself.
void TAncList::setParent(TIndiRep *child, TIndiRep *parent, bool isfather)
{
    (isfather ? child->father : child->mother) = parent;
    if (parent) childrenOf[parent].append(child);
}

// Gives the person one box, whichever lines lead there, and returns it for the child to link to,
// or null at a limit, a loop or a used-up budget. internal counts from 1 at the start person and
// decides order and replacement; kekule is the number shown and may start elsewhere.
TIndiRep *TAncList::addAncestor(TIndividual *indi, int depth, qint64 internal, qint64 kekule)
{
    if (!indi || depth > ancLimit || onPath.contains(indi)) return nullptr;
    TIndiRep *old = workOf.value(indi);
    if (old) {
        // Implex: the lowest number wins; an unknown (capped) number never replaces.
        if (internal == 0 || (old->kekule_internal != 0 && old->kekule_internal < internal)) return old;
    }
    // Reached first as 12 and later as 9, a person gets a new box here, and the walk upwards is
    // repeated so that the father changes from 24 to 18.
    if (!newRepAllowed()) return nullptr;
    TIndiRep *rep = newIndi(this, indi, rendersettings->IndiContents.get());
    rep->generation = depth;
    rep->kekule_internal = internal;
    rep->kekule_nr = kekule;
    if (old) {
        // take removes the old list from the hash before the loop, so setParent can add to the new
        // box's list without disturbing the iteration.
        for (TIndiRep *c : childrenOf.take(old)) {
            if (c->father == old) setParent(c, rep, true);
            if (c->mother == old) setParent(c, rep, false);
        }
        // The slot is emptied, not removed; Build takes the null entries out before it sorts.
        std::replace(work.begin(), work.end(), old, static_cast<TIndiRep *>(nullptr));
        unlink(old);
        delete old;
    }
    work.push_back(rep);
    workOf.insert(indi, rep);
    // The person stays on the path until both parents are done. That ends loops in circular data,
    // and it also keeps a box from being replaced and deleted while its ancestors are still being
    // walked.
    onPath.insert(indi);
    // Number 5 gives 10 for the father and 11 for the mother. A result above MaxKekule becomes 0,
    // meaning unknown, and 0 stays 0 for everyone further up.
    auto twice = [](qint64 v, int plus) -> qint64 {
        return v <= 0 || v > (MaxKekule - plus) / 2 ? 0 : 2 * v + plus;
    };
    // The fathers' and mothers' lines each leave out one parent; other types follow both.
    if (starttyp != atMothersOnly)
        if (TIndividual *f = indi->father())
            setParent(rep, addAncestor(f, depth + 1, twice(internal, 0), twice(kekule, 0)), true);
    if (starttyp != atFathersOnly)
        if (TIndividual *m = indi->mother())
            setParent(rep, addAncestor(m, depth + 1, twice(internal, 1), twice(kekule, 1)), false);
    onPath.remove(indi);
    return rep;
}

// Generations count downwards from 0, so a limit of 3 allows -3. Unlike in addAncestor, a person
// reached through two lines gets a box for each; onPath stops only a person turning up among its
// own descendants.
TIndiRep *TAncList::addDescendant(TIndividual *indi, int g, const QString &saragossa, TIndiRep *father,
                                  TIndiRep *mother)
{
    if (!indi || g < -descLimit || onPath.contains(indi)) return nullptr;
    // A register gives persons without a marriage no entry of their own; companions still lists
    // them among the children of their parents' family.
    if (startAhnentafelOrRegister && indi->MarriageCount() == 0) return nullptr;
    if (!newRepAllowed()) return nullptr;
    TIndiRep *rep = newIndi(this, indi, rendersettings->IndiContents.get());
    rep->generation = g;
    rep->saragossa_nr = saragossa;
    setParent(rep, father, true);
    setParent(rep, mother, false);
    work.push_back(rep);
    onPath.insert(indi);
    int k = 0;
    for (int m = 0; m < indi->MarriageCount(); ++m) {
        TFamily *fam = indi->GetMarriage(m);
        if (!fam) continue;
        // Sorted before the loop because the numbers handed out follow the order of this list. A
        // child that gets no box still uses up its number.
        fam->Children->SortByDate();
        // The known parent goes in as father or mother, and the other side stays null.
        const bool ishusb = fam->Husband == indi;
        for (int c = 0; c < fam->Children->count(); ++c)
            if (TIndividual *child = fam->Children->GetIndi(c))
                addDescendant(child, g - 1, saragossa + u'.' + QString::number(++k), ishusb ? rep : nullptr,
                              ishusb ? nullptr : rep);
    }
    onPath.remove(indi);
    return rep;
}

void TAncList::Build()
{
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    rs.GenerationLimitAncestors = std::clamp(rs.GenerationLimitAncestors, 0, 1000);
    rs.GenerationLimitDescendants = std::clamp(rs.GenerationLimitDescendants, 0, 1000);
    ancLimit = rs.GenerationLimitAncestors;
    descLimit = rs.GenerationLimitDescendants;
    // Boxes left by a build that did not finish are freed here, before the lookups that point at
    // them are emptied.
    for (TIndiRep *r : work) delete r;
    work.clear();
    workOf.clear();
    childrenOf.clear();
    onPath.clear();
    budgetExhausted = false;
    repsMade = 0;
    preparedpages = 0;
    numpages = -1;
    rs.SortList->ClearTemp();
    if (!startindi) return;

    if (starttyp == atDescendants) {
        optionalfields = {ofGeneration, ofSaragossa, ofIndiNo, ofParents};
        addDescendant(startindi, 0, QStringLiteral("1"), nullptr, nullptr);
    } else {
        optionalfields = {ofGeneration, ofKekule, ofIndiNo, ofParents};
        TFamily *pf = startindi->ChildOfFamilies.GetItem(0);
        // With siblings included, generation 0 holds every child of the start person's first
        // parent family. This needs more than one child and at least one known parent; otherwise
        // the start person stands alone.
        if (starttyp == atAncestors && rs.IncludeGeneration0Siblings && pf && (pf->Husband || pf->wife) &&
            pf->Children->count() > 1) {
            std::vector<TIndiRep *> sibs;
            for (int c = 0; c < pf->Children->count(); ++c) {
                TIndividual *child = pf->Children->GetIndi(c);
                if (!child) continue;
                TIndiRep *r = newIndi(this, child, rs.IndiContents.get());
                r->generation = 0;
                r->kekule_nr = startkekule;
                r->kekule_internal = 1;
                const int pos = int(sibs.size());
                // The first 26 siblings get "a" to "z"; after that the position itself is used, so
                // the next is "27".
                r->kekule_suffix = pos < 26 ? QString(QChar(u'a' + pos)) : QString::number(pos + 1);
                sibs.push_back(r);
                work.push_back(r);
                if (!workOf.contains(child)) workOf.insert(child, r);
                // With all siblings on the path, none of them can come up again as an ancestor in
                // circular data.
                onPath.insert(child);
            }
            // The siblings share internal number 1, so their parents are always 2 and 3. The shown
            // numbers grow from startkekule instead: 5 gives 10 and 11, or 0 where doubling would
            // pass MaxKekule.
            TIndiRep *f = addAncestor(pf->Husband, 1, 2, startkekule > MaxKekule / 2 ? 0 : 2 * startkekule);
            TIndiRep *m = addAncestor(pf->wife, 1, 3, startkekule > (MaxKekule - 1) / 2 ? 0 : 2 * startkekule + 1);
            for (TIndiRep *s : sibs) {
                setParent(s, f, true);
                setParent(s, m, false);
            }
            onPath.clear();
        } else {
            addAncestor(startindi, 0, 1, startkekule);
        }
    }
    // Compact the working list; positions are the identifying numbers. Ancestors are
    // put in the order of their numbers (unknown ones last), so that a layout without
    // sort entries gives the Ahnentafel order, each mother right after her husband.
    work.erase(std::remove(work.begin(), work.end(), static_cast<TIndiRep *>(nullptr)), work.end());
    if (starttyp != atDescendants)
        std::stable_sort(work.begin(), work.end(), [](const TIndiRep *a, const TIndiRep *b) {
            // An unknown number becomes the largest value and so sorts last. The sort is stable,
            // which keeps siblings, all numbered 1, in the order of their letters.
            const quint64 x = a->kekule_internal > 0 ? quint64(a->kekule_internal) : ~quint64(0);
            const quint64 y = b->kekule_internal > 0 ? quint64(b->kekule_internal) : ~quint64(0);
            return x < y;
        });
    TSortTrie trie;
    for (int i = int(work.size()) - 1; i >= 0; --i) {
        TIndiRep *rep = work[size_t(i)];
        QString key;
        bool skip = false;
        MakeSortString(*rs.SortList, rep, quint32(i), key, skip);
        // Generation 0 stays whatever the sort fields and the condition say. For the others the
        // condition is evaluated only when the sort fields have not already ruled the person out.
        const bool keep = rep->generation == 0 ||
                          (!skip && CheckCondition([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); }));
        if (!keep) {
            // Children lose their link to the dropped box, and unlink removes it from its parents'
            // lists, so no later step meets a freed pointer. Unlike in the outline, relatives
            // further along the line stay in the list.
            for (TIndiRep *c : childrenOf.take(rep)) {
                if (c->father == rep) c->father = nullptr;
                if (c->mother == rep) c->mother = nullptr;
            }
            unlink(rep);
            ForgetSortValues(rep);
            work[size_t(i)] = nullptr;
            delete rep;
            continue;
        }
        // The internal number ends the key, so ancestors with equal sort fields but known numbers
        // still get different keys.
        trie.Add(key + QString::number(rep->kekule_internal), rep);
    }
    // The trie has the boxes now. Leaving them in work would make the destructor or the next Build
    // delete boxes that replist holds.
    work.clear();
    workOf.clear();
    childrenOf.clear();
    EmitTrie(trie);
    // Runs after EmitTrie because it numbers the boxes and places its additions by their final
    // order in replist.
    companions();
    FinishBuild();
    if (budgetExhausted)
        zolt::OutputHost().MessageBox(caption(1),
                                      GetText(12019).replace(QStringLiteral("%d"), QString::number(repBudget)));
}

// Numbers the main boxes in their printed order, then adds family boxes and child entries where
// the chart wants them. The additions are collected per box in after and merged into replist at
// the end. Main boxes are told from child entries by their contents object.
void TAncList::companions()
{
    TRenderSettings &rs = *rendersettings;
    int nr = 0;
    for (TRep *r : replist)
        if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && ir->contents == rs.IndiContents.get())
            ir->indi_nr = QString::number(++nr);

    // The numbering above applies to every kind of list; the rest only to ancestor lists with
    // family frames or the Ahnentafel form, and to the register.
    const bool ancestorFamilies = starttyp == atAncestors && (startAhnentafelOrRegister || rs.CreateFamilyFrames);
    const bool registerFamilies = starttyp == atDescendants && startAhnentafelOrRegister;
    if (!ancestorFamilies && !registerFamilies) return;

    // Boxes to put after a box, in order; the list is rebuilt once at the end.
    QHash<TRep *, QList<TRep *>> after;
    QHash<TIndividual *, TIndiRep *> mainOf, gen0Of;
    for (TRep *r : replist)
        if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
            // A person with several boxes is represented by the first one in printed order, which
            // is where references lead.
            if (!mainOf.contains(ir->indi)) mainOf.insert(ir->indi, ir);
            if (ir->generation == 0) gen0Of.insert(ir->indi, ir);
        }

    if (ancestorFamilies) {
        QHash<const TRep *, qsizetype> position;
        for (qsizetype i = 0; i < replist.size(); ++i) position.insert(replist[i], i);
        QHash<TFamily *, QList<TIndiRep *>> childEntries;
        QSet<TFamily *> hasRep;
        for (qsizetype i = 0; i < replist.size(); ++i) {
            auto *ir = dynamic_cast<TIndiRep *>(replist[i]);
            // A family box needs the boxes of both parents, so a child whose father or mother was
            // dropped or never reached does not bring one in.
            if (!ir || ir->contents != rs.IndiContents.get() || !ir->father || !ir->mother) continue;
            TFamily *fam = nullptr;
            for (int m = 0; m < ir->father->indi->MarriageCount() && !fam; ++m)
                if (ir->father->indi->married_to(m) == ir->mother->indi) fam = ir->father->indi->GetMarriage(m);
            if (!fam) continue;
            // The first child met creates the family's boxes. For a later one only the existing
            // entry is pointed at its main box. Entries were added in the order of the children,
            // so the index in Children fits; without the Ahnentafel form there are none and the
            // range check skips this.
            if (hasRep.contains(fam)) {
                const int pos = fam->Children->IndexOf(ir->indi);
                const QList<TIndiRep *> &entries = childEntries[fam];
                if (pos >= 0 && pos < entries.size()) entries[pos]->point_to = ir;
                continue;
            }
            hasRep.insert(fam);
            auto *frep = new TFamRep(fam, ir->father, ir->mother, rs.MarriageContents.get(), this, &replist, nullptr);
            // The family goes after the mother when she directly follows the father, so the couple
            // stays together. If she stands elsewhere, or the father already has something queued,
            // it goes behind the father.
            const qsizetype fi = position.value(ir->father, -1);
            TRep *anchor = fi >= 0 && fi + 1 < replist.size() && replist[fi + 1] == ir->mother &&
                                   !after.contains(ir->father)
                               ? static_cast<TRep *>(ir->mother)
                               : static_cast<TRep *>(ir->father);
            // tail refers into after, and entries below into childEntries; neither hash may gain a
            // key while these references are in use.
            QList<TRep *> &tail = after[anchor];
            tail.append(frep);
            if (startAhnentafelOrRegister) {
                QList<TIndiRep *> &entries = childEntries[fam];
                for (int c = 0; c < fam->Children->count(); ++c) {
                    TIndividual *child = fam->Children->GetIndi(c);
                    TIndiRep *ce = newIndi(this, child, rs.IndiContents2.get());
                    ce->father = ir->father;
                    ce->mother = ir->mother;
                    // The entry for ir itself leads to its main box. If ir is sibling "a", the
                    // other children are looked up among the generation 0 boxes, giving null for
                    // one that has none.
                    if (child == ir->indi) ce->point_to = ir;
                    else if (ir->kekule_suffix == u"a") ce->point_to = gen0Of.value(child);
                    entries.append(ce);
                    tail.append(ce);
                }
            }
            ir->father->fam = frep;
            ir->mother->fam = frep;
        }
    } else {
        for (TRep *r : replist) {
            auto *ir = dynamic_cast<TIndiRep *>(r);
            if (!ir || ir->contents != rs.IndiContents.get()) continue;
            // In a register each main box is followed by all its families, and each family by its
            // children. The reference stays usable because the loop adds no other key to after.
            QList<TRep *> &tail = after[ir];
            for (int m = 0; m < ir->indi->MarriageCount(); ++m) {
                TFamily *fam = ir->indi->GetMarriage(m);
                if (!fam) continue;
                const bool ishusb = fam->Husband == ir->indi;
                auto *frep = new TFamRep(fam, ishusb ? ir : nullptr, ishusb ? nullptr : ir,
                                         rs.MarriageContents.get(), this, &replist, nullptr);
                tail.append(frep);
                for (int c = 0; c < fam->Children->count(); ++c) {
                    TIndividual *child = fam->Children->GetIndi(c);
                    TIndiRep *ce = newIndi(this, child, rs.IndiContents2.get());
                    // Null for a child without a main box, such as an unmarried one, so that entry
                    // refers nowhere.
                    ce->point_to = mainOf.value(child);
                    ce->father = frep->husb;
                    ce->mother = frep->wife;
                    ce->generation = ir->generation - 1;
                    tail.append(ce);
                }
            }
        }
    }
    if (after.isEmpty()) return;
    TRepList rebuilt;
    rebuilt.reserve(replist.size() * 2);
    // With a family queued behind the mother, father, mother, child becomes father, mother,
    // family, its child entries, child.
    for (TRep *r : replist) {
        rebuilt.append(r);
        if (auto it = after.constFind(r); it != after.cend()) rebuilt.append(*it);
    }
    replist = std::move(rebuilt);
}

QString TAncList::caption(int)
{
    if (!startindi) return {};
    if (starttyp == atDescendants)
        return joinCaption({textOrEmpty(11002), ListPersonName(startindi), textOrEmpty(11003)});
    return joinCaption({textOrEmpty(11000), ListPersonName(startindi), textOrEmpty(11001)});
}

QList<TRenderContents *> TAncList::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    QList<TRenderContents *> l = TGraphList::UsedContentsList() << rs.IndiContents.get();
    if (startAhnentafelOrRegister) l << rs.IndiContents2.get();
    if (!(starttyp == atDescendants && !startAhnentafelOrRegister) && graphtype != gtTopOfLineList)
        l << rs.MarriageContents.get();
    l << rs.SubHeaderContents.get();
    return l;
}

// Top of line

TTopOfLineList::TTopOfLineList(TIndividual *_startindi) : TAncList(_startindi, atAncestors, false) {}

// Builds the full ancestor list, then keeps only the persons at whom a line ends. The test asks
// the tree and not the boxes, so someone whose parents are both recorded but lie beyond the
// generation limit is dropped too, while someone with one known parent stays.
void TTopOfLineList::Build()
{
    TAncList::Build();
    // Drop whoever has both parents; links into the dropped boxes are cleared and the
    // boxes freed only after the walk, since later boxes still point at them.
    QSet<const TRep *> dropped;
    for (TRep *r : replist)
        if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && ir->indi && ir->indi->father() && ir->indi->mother())
            dropped.insert(r);
    // A family box whose partners both went has no one left to stand beside.
    for (TRep *r : replist)
        if (auto *fr = dynamic_cast<TFamRep *>(r)) {
            // All persons to drop are known by now, so a family can be judged wherever it stands
            // in the list. A family that keeps one partner must still lose its pointer to the
            // other.
            if (dropped.contains(fr->husb)) fr->husb = nullptr;
            if (dropped.contains(fr->wife)) fr->wife = nullptr;
            if (!fr->husb && !fr->wife) dropped.insert(r);
        }
    TRepList kept;
    for (TRep *r : replist) {
        if (dropped.contains(r)) continue;
        if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
            if (dropped.contains(ir->father)) ir->father = nullptr;
            if (dropped.contains(ir->mother)) ir->mother = nullptr;
            if (dropped.contains(ir->point_to)) ir->point_to = nullptr;
            if (dropped.contains(ir->fam)) ir->fam = nullptr;
        }
        kept.append(r);
    }
    for (TRep *r : replist)
        if (dropped.contains(r)) delete r;
    // Of two sub-headers in a row the first goes: its group is empty.
    TRepList out;
    // Only the next box is looked at, so of three sub-headers in a row the first two go and the
    // last stays with its group.
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (dynamic_cast<TSubHeaderRep *>(kept[i]) && i + 1 < kept.size() &&
            dynamic_cast<TSubHeaderRep *>(kept[i + 1])) {
            delete kept[i];
            continue;
        }
        out.append(kept[i]);
    }
    replist = std::move(out);
    // TAncList::Build has already finished the longer list; the shortened one needs the same step
    // again.
    FinishBuild();
}

QString TTopOfLineList::caption(int)
{
    return joinCaption({textOrEmpty(11006), ListPersonName(startindi), textOrEmpty(11007)});
}

// Person pages

TIndiPages::TIndiPages(TIndividuals *iList, TGraphOutput *aindexto)
    : TIndiList(CopyIndividuals(iList), aindexto)
{
}

// Lets the base class sort the main boxes, then builds a second list in which each is followed by
// a header with the parents and, for each marriage, a header, the partner and the children.
void TIndiPages::Build()
{
    // The caption lookup holds pointers to boxes of the previous build, so it is emptied before
    // anything is rebuilt.
    captionboxes.clear();
    TIndiList::Build();
    TRenderSettings &rs = *rendersettings;
    const TRenderFrame *indiFrame = rs.IndiContents ? rs.IndiContents->basicframe.get() : nullptr;
    const double indent = indiFrame ? indiFrame->Indent : 0;
    TRepList rebuilt;
    for (TRep *r : replist) {
        rebuilt.append(r);
        auto *main = dynamic_cast<TIndiRep *>(r);
        // Sub-headers that came from sorting are passed through and get no family part.
        if (!main) continue;
        TIndividual *p = main->indi;
        rebuilt.append(new TSubHeaderRep(9006, QString(), rs.SubHeaderContents.get(), this, &replist));
        for (TFamily *pf : p->ChildOfFamilies) {
            if (pf->Husband) rebuilt.append(newIndi(this, pf->Husband, rs.IndiContents2.get()));
            if (pf->wife) rebuilt.append(newIndi(this, pf->wife, rs.IndiContents2.get()));
        }
        for (int m = 0; m < p->MarriageCount(); ++m) {
            TFamily *fam = p->GetMarriage(m);
            if (!fam) continue;
            rebuilt.append(new TSubHeaderRep(5023, u' ' + QString::number(m + 1), rs.SubHeaderContents2.get(), this, &replist));
            // Partner and family box need a known partner; the children below are listed either
            // way.
            if (TIndividual *partner = p->married_to(m)) {
                TIndiRep *prep = newIndi(this, partner, rs.IndiContents2.get());
                rebuilt.append(prep);
                const bool ishusb = fam->Husband == p;
                auto *frep = new TFamRep(fam, ishusb ? main : prep, ishusb ? prep : main, rs.MarriageContents.get(),
                                         this, &replist, nullptr);
                frep->posx = indent;
                rebuilt.append(frep);
            }
            if (fam->Children->count() > 0) {
                rebuilt.append(new TSubHeaderRep(5030, QString(), rs.SubHeaderContents3.get(), this, &replist));
                for (int c = 0; c < fam->Children->count(); ++c) {
                    TIndiRep *ce = newIndi(this, fam->Children->GetIndi(c), rs.IndiContents2.get());
                    ce->posx = indent;
                    // Children are numbered afresh in each marriage, by their place in the
                    // family's list.
                    ce->indi_nr = QString::number(c + 1);
                    rebuilt.append(ce);
                }
            }
        }
    }
    // The added boxes already name replist as their list, and this move puts them there.
    // FinishBuild then runs again, because the base Build saw only the main boxes.
    replist = std::move(rebuilt);
    FinishBuild();
}

void TIndiPages::Throw()
{
    captionboxes.clear();
    TIndiList::Throw();
}

// The first person of the list on the page, else the last one on a page before.
QString TIndiPages::caption(int page)
{
    if (page <= 0) return GetText(1314).trimmed();
    // The lookup is made at the first caption after a build and kept. It takes every box whose
    // person is in the list, including one that appears under somebody else as partner or child.
    if (!captionboxes.built) {
        const QList<TIndividual *> persons = listPersons();
        const QSet<TIndividual *> set(persons.begin(), persons.end());
        captionboxes.build(replist, [&set](const TRep *r) {
            auto *ir = dynamic_cast<const TIndiRep *>(r);
            return ir && set.contains(ir->indi);
        });
        firstname = persons.isEmpty() ? QStringLiteral(" ") : ListPersonName(persons.first());
    }
    const std::vector<TLayoutRep *> &boxes = captionboxes.boxes;
    qsizetype end = captionboxes.reached(lastplaced);
    if (end < 0) end = qsizetype(boxes.size()); // a box the build did not make: all of them
    const qsizetype i = captionboxes.firstFrom(page, end);
    // The filter above admits only TIndiRep boxes, which the static_cast relies on. With boxes on
    // pages 1, 1 and 3, asking for page 2 finds the third box, which does not match, and the walk
    // back gives the second.
    if (i < end && boxes[size_t(i)]->page == page) return ListPersonName(static_cast<TIndiRep *>(boxes[size_t(i)])->indi);
    // Boxes with a page below 1 have no place yet and are passed over; if none is left, the first
    // listed person's name is used.
    for (qsizetype j = i - 1; j >= 0; --j)
        if (boxes[size_t(j)]->page >= 1) return ListPersonName(static_cast<TIndiRep *>(boxes[size_t(j)])->indi);
    return firstname;
}

QList<TRenderContents *> TIndiPages::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    return TGraphList::UsedContentsList() << rs.IndiContents.get() << rs.IndiContents2.get()
                                          << rs.MarriageContents.get() << rs.SubHeaderContents.get()
                                          << rs.SubHeaderContents2.get() << rs.SubHeaderContents3.get();
}

// Individual group list

TIndividualGroupList::TIndividualGroupList(TIndividuals *iList)
{
    startlist = CopyIndividuals(iList);
}

// Keeps the persons in the order given, without sorting. The first pass makes the boxes, the
// second links them, since a reference may lead to a person further down the list.
void TIndividualGroupList::Build()
{
    TRenderSettings &rs = *rendersettings;
    optionalfields = {ofIndiNo, ofParents};
    const TRenderFrame *bg = rs.BackgroundContents ? rs.BackgroundContents->basicframe.get() : nullptr;
    const double w = printwidth - (bg ? bg->FPaddingLeft + bg->FPaddingRight : 0);
    QHash<TIndividual *, TIndiRep *> mainOf;
    int i = 0;
    for (TIndividual *p : *startlist) {
        ++i;
        startindi = p;
        TIndiRep *main = newIndi(this, p, rs.IndiContents.get());
        main->indi_nr = QString::number(i);
        main->posx = 0;
        if (w > 0) main->dx = w;
        replist.append(main);
        // For a person listed twice the first box counts as the main one, and the second pass
        // points the other at it.
        if (!mainOf.contains(p)) mainOf.insert(p, main);
        // Families are listed under men only, so when both partners are in the list their children
        // do not appear twice.
        if (p->sex_code() != male) continue;
        for (int m = 0; m < p->MarriageCount(); ++m) {
            TFamily *fam = p->GetMarriage(m);
            if (!fam) continue;
            if (p->married_to(m))
                replist.append(new TFamRep(fam, main, nullptr, rs.MarriageContents.get(), this, &replist, nullptr));
            for (int c = 0; c < fam->Children->count(); ++c) {
                TIndiRep *ce = newIndi(this, fam->Children->GetIndi(c), rs.IndiContents2.get());
                ce->posx = 0;
                if (w > 0) ce->dx = w;
                ce->father = main;
                replist.append(ce);
            }
        }
    }
    for (TRep *r : replist) {
        auto *ir = dynamic_cast<TIndiRep *>(r);
        if (!ir) continue;
        // A box that is not its person's main one refers to that one, if it exists. A main box is
        // linked to the main boxes of its parents, as far as they are in the list.
        TIndiRep *main = mainOf.value(ir->indi);
        if (main && main != ir) ir->point_to = main;
        if (main == ir) {
            if (TFamily *pf = ir->indi->ChildOfFamilies.GetItem(0)) {
                if (pf->Husband && mainOf.contains(pf->Husband)) ir->father = mainOf.value(pf->Husband);
                if (pf->wife && mainOf.contains(pf->wife)) ir->mother = mainOf.value(pf->wife);
            }
        }
    }
    FinishBuild();
}

QString TIndividualGroupList::caption(int)
{
    return GetText(1315).trimmed();
}

QList<TRenderContents *> TIndividualGroupList::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    return TGraphList::UsedContentsList() << rs.IndiContents.get() << rs.MarriageContents.get()
                                          << rs.SubHeaderContents.get();
}

// Has to run before any of these graph types is created through its creator. Each creator returns
// a new output owned by the caller; person lists are copied, here or in the output's constructor,
// so the list in the arguments stays with its owner.
void RegisterPersonLists()
{
    SetGraphOutputCreator(gtIndiList, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TIndiList(CopyIndividuals(a.individuals), a.indexto));
    });
    SetGraphOutputCreator(gtBirthdaylist, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TBirthdayList(CopyIndividuals(a.individuals), a.indexto));
    });
    SetGraphOutputCreator(gtRelativesList, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TRelativesList(a.startindi));
    });
    SetGraphOutputCreator(gtDescendantsOutline, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TDescOutline(a.startindi));
    });
    // One class serves six charts: typ picks the direction or line, and flag selects the
    // Ahnentafel or register form.
    const struct {
        TGraphType gt;
        TAddType typ;
        bool flag;
    } anc[] = {{gtAncestorsList, atAncestors, false},     {gtAhnentafel, atAncestors, true},
               {gtDescendantsList, atDescendants, false}, {gtRegister, atDescendants, true},
               {gtFathersLineList, atFathersOnly, false}, {gtMothersLineList, atMothersOnly, false}};
    for (const auto &k : anc) {
        // Copied into locals and captured by value, because the table is gone by the time a
        // creator is called.
        const TAddType typ = k.typ;
        const bool flag = k.flag;
        SetGraphOutputCreator(k.gt, [typ, flag](const TGraphOutputArgs &a) {
            return std::unique_ptr<TGraphOutput>(new TAncList(a.startindi, typ, flag));
        });
    }
    SetGraphOutputCreator(gtTopOfLineList, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TTopOfLineList(a.startindi));
    });
    SetGraphOutputCreator(gtIndiPages, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TIndiPages(a.individuals, a.indexto));
    });
    SetGraphOutputCreator(gtIndividualGroupList, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TIndividualGroupList(a.individuals));
    });
}
