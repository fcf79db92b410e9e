/*
 * Turns the records of the current tree into printable lists: families, family group sheets and
 * lists, events, sources, places and tasks, plus a book's contents and title page. A record list's
 * Build gathers records from a start list, an indexed output or the whole tree and wraps them in
 * entries; sorted lists pass these through a TSortTrie that EmitTrie empties into replist.
 * FinishBuild comes last, once replist and optionalfields are set. Entries are given the list
 * itself and the address of replist, so both must outlive them. The registration functions at the
 * end tie each graph type to the class that makes it.
 */
#include "output/RecordLists.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/PersonLists.h"

#include <QMap>
#include <QSet>

namespace
{
// Gives an empty list when no tree is open. The pointers still belong to the tree; only the list
// around them is new.
QList<TIndividual *> treePersons()
{
    QList<TIndividual *> l;
    if (TFamTree *t = CurrentTree())
        for (TIndividual *p : t->INDIviduals) l.append(p);
    return l;
}

QList<TFamily *> treeFamilies()
{
    QList<TFamily *> l;
    if (TFamTree *t = CurrentTree())
        for (TFamily *f : t->FAMilies) l.append(f);
    return l;
}

// Keeps the order in which families are first met and ignores null. With both partners in a start
// list, their common family comes up twice: the first call appends it, the second finds it in
// seen. The caller must pass the same seen set for the whole collection.
void appendOnce(QList<TFamily *> &l, QSet<TFamily *> &seen, TFamily *f)
{
    if (f && !seen.contains(f)) {
        seen.insert(f);
        l.append(f);
    }
}

// The list from GetIndexList is owned here and destroyed on return, so the persons are copied out
// first. No output to index, or no list from it, gives an empty result.
QList<TIndividual *> indexedPersons(TGraphOutput *indexto)
{
    QList<TIndividual *> r;
    std::unique_ptr<TIndividuals> l(indexto ? indexto->GetIndexList() : nullptr);
    if (l)
        for (TIndividual *p : *l) r.append(p);
    return r;
}

// Evaluates the output's condition for one entry: each field the condition asks for is answered by
// the entry's own GetInfo. The entry must therefore exist before it can be tested, which is why
// callers create it first and delete it when it fails.
bool passes(TGraphOutput *out, TRep *rep)
{
    return out->CheckCondition([rep](const QString &id) { return rep->GetInfo(id, rep->parentlist); });
}
} // namespace

// Family list

TFamilyList::TFamilyList(std::unique_ptr<TIndividuals> _startindis)
{
    startlist = std::move(_startindis);
}

void TFamilyList::Build()
{
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    rs.SortList->ClearTemp();
    optionalfields = {ofFamNo};
    QList<TFamily *> fams;
    // An empty start list counts as no choice and lists the whole tree. Persons who were chosen
    // but have no marriages give an empty list instead.
    if (startlist && startlist->Count() > 0) {
        QSet<TFamily *> seen;
        for (TIndividual *p : *startlist)
            for (int m = 0; m < p->MarriageCount(); ++m) appendOnce(fams, seen, p->GetMarriage(m));
    } else {
        fams = treeFamilies();
    }
    // The start list is kept, so that a rebuild lists the same families.
    TSortTrie trie;
    // The position in fams goes along as a running number, so it follows the order in which the
    // families were collected.
    for (int i = 0; i < fams.size(); ++i)
        AddSorted(trie, *rs.SortList,
                  new TFamRep(fams[i], nullptr, nullptr, rs.MarriageContents.get(), this, &replist, indexto),
                  quint32(i));
    EmitTrie(trie, true);
    FinishBuild();
}

QString TFamilyList::caption(int)
{
    return GetText(11008).trimmed();
}

QList<TRenderContents *> TFamilyList::UsedContentsList()
{
    return TGraphList::UsedContentsList() << rendersettings->MarriageContents.get()
                                          << rendersettings->SubHeaderContents.get();
}

// Family group sheets

TFamilyGroupSheets::TFamilyGroupSheets(TIndividuals *iList)
{
    // Works on its own copy, so the caller keeps the list it passed in.
    startlist = CopyIndividuals(iList);
    collectFamilies();
}

// Refills fstartlist from the marriages of the start persons. It stays empty without a start list
// and also when none of those persons has a marriage; Build takes both cases as a request for all
// families.
void TFamilyGroupSheets::collectFamilies()
{
    fstartlist.clear();
    QSet<TFamily *> seen;
    if (startlist)
        for (TIndividual *p : *startlist)
            for (int m = 0; m < p->MarriageCount(); ++m) appendOnce(fstartlist, seen, p->GetMarriage(m));
}

void TFamilyGroupSheets::Build()
{
    // The caption index points at family entries of the last build, so it is dropped before new
    // ones are made.
    captionboxes.clear();
    // The persons may have changed since the last build.
    collectFamilies();
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    optionalfields = {ofFamNo};
    const QList<TFamily *> fams = fstartlist.isEmpty() ? treeFamilies() : fstartlist;
    // Makes the entry for one partner and puts it in replist only if it meets the condition. A
    // missing or rejected partner gives null, and the sheet's family entry is then built with null
    // on that side. Until it is appended, nothing but this function holds the entry, hence the
    // delete.
    auto partner = [&](TIndividual *p) -> TIndiRep * {
        if (!p) return nullptr;
        auto *r = new TIndiRep(p, rs.IndiContents.get(), this, &replist, nullptr);
        if (!passes(this, r)) {
            delete r;
            return nullptr;
        }
        replist.append(r);
        return r;
    };
    // One sheet is four headings, each followed by its part: husband, wife, family, children. The
    // partners come first because the family entry takes their entries in its constructor. The
    // headings are written even when a part stays empty, and only the partners are put to the
    // condition, not the children.
    for (TFamily *fam : fams) {
        replist.append(new TSubHeaderRep(5000, QString(), rs.SubHeaderContents.get(), this, &replist));
        TIndiRep *h = partner(fam->Husband);
        replist.append(new TSubHeaderRep(5001, QString(), rs.SubHeaderContents2.get(), this, &replist));
        TIndiRep *w = partner(fam->wife);
        replist.append(new TSubHeaderRep(5024, QString(), rs.SubHeaderContents3.get(), this, &replist));
        replist.append(new TFamRep(fam, h, w, rs.MarriageContents.get(), this, &replist, nullptr));
        replist.append(new TSubHeaderRep(5030, QString(), rs.SubHeaderContents4.get(), this, &replist));
        for (int c = 0; c < fam->Children->count(); ++c)
            if (TIndividual *child = fam->Children->GetIndi(c))
                replist.append(new TIndiRep(child, rs.IndiContents2.get(), this, &replist, nullptr));
    }
    FinishBuild();
}

// The caption index points at entries of replist, so it is emptied before the base class does its
// own clearing.
void TFamilyGroupSheets::Throw()
{
    captionboxes.clear();
    TGraphList::Throw();
}

// The first family on the page, else the one continued from a page before; at the
// head of a page made before its boxes, the family about to begin there.
QString TFamilyGroupSheets::caption(int page)
{
    // Page 0 or below asks for the title of the whole output rather than that of a page.
    if (page <= 0) return GetText(1321).trimmed();
    // Collected on the first page caption after a build and kept for the following ones. Only
    // TFamRep entries are taken in, which is what allows the static_casts below.
    if (!captionboxes.built)
        captionboxes.build(replist, [](const TRep *r) { return dynamic_cast<const TFamRep *>(r) != nullptr; });
    const std::vector<TLayoutRep *> &boxes = captionboxes.boxes;
    const qsizetype n = qsizetype(boxes.size());
    qsizetype end = captionboxes.reached(lastplaced);
    // A negative result means no limit, so every box counts as reached.
    if (end < 0) end = n;
    // From the last family on a page before this one: the boxes the lay-out has not
    // reached have no page, and those on later pages change nothing.
    qsizetype from = captionboxes.firstFrom(page, end) - 1;
    while (from >= 0 && boxes[size_t(from)]->page < 1) --from;
    // The family continued from an earlier page is the fallback, used if no family begins on this
    // one.
    TFamRep *cand = from >= 0 ? static_cast<TFamRep *>(boxes[size_t(from)]) : nullptr;
    // Say A is on page 1 and B and C are on page 3. For page 2 the candidate is A, and B, being
    // later, ends the search: A is continued. For page 3 the search again starts from A, takes B
    // and stops, so C never replaces it. If B has no page yet and page 2 is asked for, B follows
    // directly on A's page and is taken as the family about to begin.
    for (qsizetype k = from + 1; k < n; ++k) {
        auto *fr = static_cast<TFamRep *>(boxes[size_t(k)]);
        // Without a candidate the search does not stop here, so the first family is taken even if
        // it lies on a later page.
        if (fr->page > page && cand) break;
        if (!cand || (fr->page >= 1 && fr->page <= page)) cand = fr;
        else if (fr->page < 1 && cand->page >= 1 && page == cand->page + 1) cand = fr;
        // Stops at the first family found on this page, and at the first box beyond those the
        // lay-out has reached; later boxes without a page could not improve the answer.
        if (cand->page >= page || k >= end) break;
    }
    if (!cand || !cand->fam) return {};
    const QString h = ListPersonName(cand->fam->Husband), w = ListPersonName(cand->fam->wife);
    // The ampersand appears only between two names. With one name missing the other stands alone,
    // and with both missing the caption is empty.
    if (!h.isEmpty() && !w.isEmpty()) return h + QStringLiteral(" & ") + w;
    return h.isEmpty() ? w : h;
}

// Lists the seven contents blocks that Build gives to its entries: four for headings, two for
// persons and one for families. A block added there belongs here too.
QList<TRenderContents *> TFamilyGroupSheets::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    return TGraphList::UsedContentsList() << rs.IndiContents.get() << rs.IndiContents2.get()
                                          << rs.MarriageContents.get() << rs.SubHeaderContents.get()
                                          << rs.SubHeaderContents2.get() << rs.SubHeaderContents3.get()
                                          << rs.SubHeaderContents4.get();
}

// Family group list

TFamilyGroupList::TFamilyGroupList(TIndividuals *iList)
{
    startlist = CopyIndividuals(iList);
    collectFamilies();
}

// Unlike the group sheets, this falls back to all persons of the tree as soon as the start list is
// missing or empty. For each person the families they are a child of come before their own
// marriages, and a family shared by several persons keeps its first place.
void TFamilyGroupList::collectFamilies()
{
    fstartlist.clear();
    QSet<TFamily *> seen;
    const QList<TIndividual *> persons = startlist && startlist->Count() > 0
                                             ? QList<TIndividual *>(startlist->begin(), startlist->end())
                                             : treePersons();
    for (TIndividual *p : persons) {
        for (TFamily *f : p->ChildOfFamilies) appendOnce(fstartlist, seen, f);
        for (int m = 0; m < p->MarriageCount(); ++m) appendOnce(fstartlist, seen, p->GetMarriage(m));
    }
}

void TFamilyGroupList::Build()
{
    // The persons may have changed since the last build.
    collectFamilies();
    TRenderSettings &rs = *rendersettings;
    rs.SortList->ClearTemp();
    TSortTrie trie;
    for (int i = 0; i < fstartlist.size(); ++i) {
        TFamily *fam = fstartlist[i];
        // This orders the marriages in the person's record itself, not in a copy, and famReps
        // below walks them in that order.
        if (fam->Husband) fam->Husband->SortMarriages();
        AddSorted(trie, *rs.SortList,
                  new TFamRep(fam, nullptr, nullptr, rs.MarriageContents.get(), this, &replist, nullptr),
                  quint32(i), false);
    }
    EmitTrie(trie, true);

    const TRenderFrame *mf = rs.MarriageContents ? rs.MarriageContents->basicframe.get() : nullptr;
    const double indent = mf ? mf->Indent : 0;
    // The sorted families are now expanded into a second list: each family entry is carried over,
    // with new entries for its partners and children around it. Entries of other kinds, such as
    // headings, pass through unchanged.
    TRepList out;
    int personNo = 0;
    // Successive families of one husband share a single entry for him. If he has F1 and F2 next to
    // each other, he is written once as number 1, and both families point to that entry. If the
    // sort order puts another husband's family between them, he is written again under a new
    // number.
    TIndividual *lastHusband = nullptr;
    TIndiRep *lastHusbandRep = nullptr;
    for (TRep *r : replist) {
        auto *fr = dynamic_cast<TFamRep *>(r);
        if (!fr) {
            out.append(r);
            continue;
        }
        TFamily *fam = fr->fam;
        if (fam->Husband) {
            if (fam->Husband != lastHusband) {
                auto *h = new TIndiRep(fam->Husband, rs.IndiContents.get(), this, &replist, nullptr);
                h->isprimary = true;
                h->indi_nr = QString::number(++personNo);
                h->fam = fr;
                out.append(h);
                lastHusband = fam->Husband;
                lastHusbandRep = h;
            }
            fr->husb = lastHusbandRep;
        }
        // With a husband present, the wife takes his number and follows the family entry. Without
        // one she becomes the main person, gets the next number and stands before it.
        TIndiRep *w = nullptr;
        if (fam->wife) {
            w = new TIndiRep(fam->wife, rs.IndiContents.get(), this, &replist, nullptr);
            w->fam = fr;
            if (fam->Husband) {
                w->indi_nr = QString::number(personNo);
            } else {
                w->isprimary = true;
                w->indi_nr = QString::number(++personNo);
                out.append(w);
            }
            fr->wife = w;
        }
        out.append(fr);
        if (w && fam->Husband) out.append(w);
        // Sorts the children in the family record itself. It has to precede the loop, since their
        // numbers come from their positions.
        fam->Children->SortByDate();
        for (int c = 0; c < fam->Children->count(); ++c) {
            TIndividual *child = fam->Children->GetIndi(c);
            if (!child) continue;
            auto *ce = new TIndiRep(child, rs.IndiContents2.get(), this, &replist, nullptr);
            ce->posx = indent;
            ce->fam = fr;
            // The links come from fr, so its husb and wife must be set before the children are
            // made.
            ce->father = fr->husb;
            ce->mother = fr->wife;
            // The main person's number and the child's position, counted from 1: the second child
            // under person 3 is "3.2". An empty position is skipped but still counted, which
            // leaves a gap in the numbers.
            ce->indi_nr = QString::number(personNo) + u'.' + QString::number(c + 1);
            out.append(ce);
        }
    }
    // Only the contents are exchanged. The entries were given the address of the member replist,
    // so that object has to stay the one in use.
    replist = std::move(out);

    // Links between the entries.
    QHash<TIndividual *, TIndiRep *> mainOf;
    // Both maps keep the first entry of a person or family. A person's main entry is told from a
    // child entry by its contents block, IndiContents against IndiContents2. They are filled
    // completely before any link is made, since a link may lead forward in the list.
    QHash<TFamily *, TFamRep *> famOf;
    for (TRep *r : replist) {
        if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && ir->contents == rs.IndiContents.get() && !mainOf.contains(ir->indi))
            mainOf.insert(ir->indi, ir);
        if (auto *fr = dynamic_cast<TFamRep *>(r); fr && !famOf.contains(fr->fam)) famOf.insert(fr->fam, fr);
    }
    // The listed families of a person apart from one. If F1, F2 and F3 are the marriages and F3 is
    // not in the list, then leaving out F1 gives just the entry of F2. A null person gives an
    // empty list, not a null pointer.
    auto famReps = [&](TIndividual *p, TFamily *except) {
        auto l = std::make_unique<TRepList>();
        if (p)
            for (int m = 0; m < p->MarriageCount(); ++m)
                if (TFamily *f = p->GetMarriage(m); f && f != except)
                    if (TFamRep *fr = famOf.value(f)) l->append(fr);
        return l;
    };
    // The same for the families a person is a child of, again only those that have an entry here.
    auto parentReps = [&](TIndividual *p) {
        auto l = std::make_unique<TRepList>();
        if (p)
            for (TFamily *f : p->ChildOfFamilies)
                if (TFamRep *fr = famOf.value(f)) l->append(fr);
        return l;
    };
    for (TRep *r : replist) {
        if (auto *ir = dynamic_cast<TIndiRep *>(r)) {
            // Someone listed as child "1.2" who is also main person 4 gets a link from the child
            // entry to the main one. Without a main entry, point_to is left alone.
            if (ir->contents == rs.IndiContents2.get())
                if (TIndiRep *m = mainOf.value(ir->indi)) ir->point_to = m;
            // For a partner, fam is the marriage they are shown with, which is left out here. For
            // a child it is the parents' family, so the child's own marriages all remain.
            ir->otherfams = famReps(ir->indi, ir->fam ? ir->fam->fam : nullptr);
            ir->allparents = std::make_unique<TRepList>();
            // Parent families without an entry are passed over; if none is listed, father and
            // mother keep what they had and allparents stays empty.
            for (TFamily *f : ir->indi->ChildOfFamilies)
                if (TFamRep *fr = famOf.value(f)) {
                    ir->father = fr->husb;
                    ir->mother = fr->wife;
                    ir->allparents->append(fr);
                }
        } else if (auto *fr = dynamic_cast<TFamRep *>(r)) {
            TIndividual *h = fr->fam->Husband, *w = fr->fam->wife;
            fr->husbpartnerships = famReps(h, fr->fam);
            fr->husbparents = parentReps(h);
            fr->wifepartnerships = famReps(w, fr->fam);
            fr->wifeparents = parentReps(w);
        }
    }
    optionalfields = {ofIndiNo, ofFamNo, ofParents};
    FinishBuild();
}

QString TFamilyGroupList::caption(int)
{
    return GetText(1316).trimmed();
}

QList<TRenderContents *> TFamilyGroupList::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    return TGraphList::UsedContentsList() << rs.IndiContents.get() << rs.IndiContents2.get()
                                          << rs.MarriageContents.get() << rs.SubHeaderContents.get();
}

// Event lists

TListOfEvents::TListOfEvents(TIndividuals *iList, const TEventCodeSet &evcodes, TGraphOutput *aindexto,
                             int acaptionID)
    : fstartcodes(evcodes), captionid(acaptionID)
{
    // When set, this output supplies the persons in Build and the start list is not consulted.
    indexto = aindexto;
    startlist = CopyIndividuals(iList);
}

void TListOfEvents::Build()
{
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    rs.SortList->ClearTemp();
    // The start list stays as chosen (empty: all persons), so that a rebuild and a
    // bookmark see the choice, not the persons it stood for.
    QList<TIndividual *> persons;
    if (indexto) persons = indexedPersons(indexto);
    else if (startlist) persons = QList<TIndividual *>(startlist->begin(), startlist->end());
    // Reached without any choice and also when the chosen source turned out empty; both mean
    // everyone in the tree.
    if (persons.isEmpty()) persons = treePersons();
    optionalfields = {};
    TSortTrie trie;
    // Counts only the events that are listed, across all persons, so the running number follows
    // the order in which they were found.
    quint32 n = 0;
    for (TIndividual *p : persons)
        for (int e = 0; e < p->EventCount(); ++e) {
            TEvent *ev = p->Event(e);
            // The code is compared with EventCodeCount before it serves as a position in the set.
            if (!ev || ev->code >= EventCodeCount || !fstartcodes.test(size_t(ev->code))) continue;
            AddSorted(trie, *rs.SortList, new TEventRep(p, ev, rs.EventContents.get(), this, &replist, indexto), n++);
        }
    EmitTrie(trie);
    FinishBuild();
}

QString TListOfEvents::caption(int)
{
    // A caption number given at construction wins. Otherwise the names of the chosen event codes
    // are strung together, each followed by a blank: codes 2 and 5 give text 9102, then text 9105.
    if (captionid != 0) return GetText(captionid);
    QString s;
    for (size_t c = 0; c < fstartcodes.size(); ++c)
        if (fstartcodes.test(c)) s += GetText(9100 + int(c)) + u' ';
    return s;
}

QList<TRenderContents *> TListOfEvents::UsedContentsList()
{
    return TGraphList::UsedContentsList() << rendersettings->EventContents.get()
                                          << rendersettings->SubHeaderContents.get();
}

// An event list restricted to the code evRESI. It passes no output to index and no caption number,
// as it has a caption of its own.
TAddressList::TAddressList(TIndividuals *iList)
    : TListOfEvents(iList, TEventCodeSet().set(size_t(evRESI)), nullptr, 0)
{
}

QString TAddressList::caption(int)
{
    return GetText(9134) + u' ';
}

// Sources

TSourceList::TSourceList(TGraphOutput *aindexto)
{
    indexto = aindexto;
}

void TSourceList::Build()
{
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    rs.SortList->ClearTemp();
    optionalfields = {};
    QList<TSource *> sources;
    // Without an output to index, every source of the tree is listed, cited or not. With one, only
    // sources cited by its persons, by their events, by their marriages or by the events of those
    // marriages are listed.
    if (!indexto) {
        if (TFamTree *t = CurrentTree())
            for (TSource *s : t->SOURces) sources.append(s);
    } else {
        QSet<TSource *> seen;
        // Adds the sources a record cites, each once however often it is cited. Citations that
        // lead to no source are passed over.
        auto citations = [&](const TRecordWithMMandNotesAndSources *rec) {
            for (int i = 0; i < rec->SourceCitsCount(); ++i)
                if (TSourceCit *c = rec->SourceCit(i); c && c->source() && !seen.contains(c->source())) {
                    seen.insert(c->source());
                    sources.append(c->source());
                }
        };
        for (TIndividual *p : indexedPersons(indexto)) {
            citations(p);
            for (int e = 0; e < p->EventCount(); ++e) citations(p->Event(e));
            for (int m = 0; m < p->MarriageCount(); ++m)
                if (TFamily *f = p->GetMarriage(m)) {
                    citations(f);
                    for (int e = 0; e < f->EventCount(); ++e) citations(f->Event(e));
                }
        }
    }
    TSortTrie trie;
    for (int i = 0; i < sources.size(); ++i) {
        auto *rep = new TSourceRep(sources[i], rs.SourceContents.get(), this, &replist, nullptr);
        // Tested before a sort key is made, so a rejected entry has nothing but itself to clean
        // up.
        if (!passes(this, rep)) {
            delete rep;
            continue;
        }
        QString key;
        bool skip = false;
        MakeSortString(*rs.SortList, rep, quint32(i), key, skip);
        if (skip) {
            // Whatever was kept for this entry while its key was made is dropped while the pointer
            // is still valid; only then may the entry be deleted.
            ForgetSortValues(rep);
            delete rep;
            continue;
        }
        // The position makes the keys of equal texts differ: two sources sorting as "Census" at
        // positions 3 and 7 become "Census3" and "Census7". The text is cut to 100 characters
        // before the number is added, so the number is never cut off.
        trie.Add(key.left(100) + QString::number(i), rep);
    }
    EmitTrie(trie);
    FinishBuild();
}

QString TSourceList::caption(int)
{
    return GetText(11010).trimmed();
}

QList<TRenderContents *> TSourceList::UsedContentsList()
{
    return TGraphList::UsedContentsList() << rendersettings->SourceContents.get()
                                          << rendersettings->SubHeaderContents.get();
}

// Places

namespace
{
// A person tied to a place, with the event that ties them. Event is null when persons rather than
// events are listed under the places. Both point into the tree and are not owned.
struct TIndiEventRef {
    TIndividual *Individual;
    TEvent *Event;
};
} // namespace

TLocationList::TLocationList(TGraphOutput *aindexto)
{
    indexto = aindexto;
    // The default is to list persons under each place. Build reads the setting afresh, so it can
    // be changed until then.
    rendersettings->CreateAssociatedElements = caeIndividuals;
}

void TLocationList::Build()
{
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    optionalfields = {ofLocNo};
    const TCreateAssociatedElements cae = rs.CreateAssociatedElements;
    // Names case-insensitively, the first spelling kept; sorted by that key.
    QMap<QString, QString> spelling;
    QHash<QString, std::vector<TIndiEventRef>> refs;
    // Files one mention of a place. "Paris" followed by "PARIS" gives the single key "paris",
    // shown as "Paris". Without a person the place is still listed, with nobody under it; an empty
    // name is ignored.
    auto record = [&](const QString &place, TIndividual *p, TEvent *ev) {
        if (place.isEmpty()) return;
        const QString key = place.toLower();
        if (!spelling.contains(key)) spelling.insert(key, place);
        if (!p) return;
        std::vector<TIndiEventRef> &l = refs[key];
        if (cae == caeEvents) {
            l.push_back({p, ev});
        } else {
            // In this mode a person appears once under a place, however many of their events
            // happened there.
            for (const TIndiEventRef &r : l)
                if (r.Individual == p) return;
            l.push_back({p, nullptr});
        }
    };
    const QList<TIndividual *> persons = indexto ? indexedPersons(indexto) : treePersons();
    QList<TFamily *> fams;
    if (indexto) {
        QSet<TFamily *> seen;
        for (TIndividual *p : persons)
            for (int m = 0; m < p->MarriageCount(); ++m) appendOnce(fams, seen, p->GetMarriage(m));
    } else {
        fams = treeFamilies();
    }
    // The order decides which spelling is shown: persons' events come first, then family events,
    // then the tree's own location records, which therefore add only places not met before.
    for (TIndividual *p : persons)
        for (int e = 0; e < p->EventCount(); ++e)
            if (TEvent *ev = p->Event(e)) record(ev->place.name, p, ev);
    for (TFamily *f : fams)
        for (int e = 0; e < f->EventCount(); ++e)
            if (TEvent *ev = f->Event(e)) {
                // A family event counts for both partners, so in event mode it appears twice under
                // its place, once for each. With neither partner known, the place alone is
                // recorded.
                if (f->Husband) record(ev->place.name, f->Husband, ev);
                if (f->wife) record(ev->place.name, f->wife, ev);
                if (!f->Husband && !f->wife) record(ev->place.name, nullptr, ev);
            }
    if (!indexto)
        if (TFamTree *t = CurrentTree())
            for (TLocation *l : t->Locations) record(l->name, nullptr, nullptr);

    rs.SortList->ClearTemp();
    // QMap returns its keys in ascending order, so the running numbers below follow the lower-case
    // names.
    const QStringList keys = spelling.keys();
    TSortTrie trie;
    for (int i = 0; i < keys.size(); ++i)
        AddSorted(trie, *rs.SortList,
                  new TLocationRep(spelling.value(keys[i]), rs.LocationContents.get(), this, &replist, indexto),
                  quint32(i));
    EmitTrie(trie);

    // The places are in order by now, so each one's persons or events can be put directly behind
    // it. They have a sort list of their own, set up anew on each build: last name, then first
    // names, which an event entry reaches through its person.
    if (cae != caeNone) {
        TSortList &sl2 = *rs.SortList2;
        sl2.Clear();
        const bool ev = cae == caeEvents;
        sl2.AddSort(ev ? QStringLiteral("INDI.LASTNAME") : QStringLiteral("LASTNAME"), sortnullslast, false);
        sl2.AddSort(ev ? QStringLiteral("INDI.FIRSTNAMES") : QStringLiteral("FIRSTNAMES"), sortnullslast, false);
        const TRepList places = replist;
        TRepList out;
        for (TRep *r : places) {
            out.append(r);
            auto *lr = dynamic_cast<TLocationRep *>(r);
            // Headings between the places are carried over but have nothing to list beneath them.
            if (!lr) continue;
            // The name has to be lowered just as record does it, or the lookup would miss. A place
            // without persons yields an empty list.
            const std::vector<TIndiEventRef> &l = refs[lr->locationname.toLower()];
            // A fresh trie for each place keeps the sorting within that place.
            TSortTrie assoc;
            for (size_t j = 0; j < l.size(); ++j) {
                TLayoutRep *rep;
                if (ev) rep = new TEventRep(l[j].Individual, l[j].Event, rs.EventContents.get(), this, &replist, indexto);
                else rep = new TIndiRep(l[j].Individual, rs.IndiContents.get(), this, &replist, indexto);
                AddSorted(assoc, sl2, rep, quint32(j), false);
            }
            assoc.Sort();
            assoc.Walk([&](void *p) { out.append(static_cast<TRep *>(p)); });
        }
        replist = std::move(out);
    }
    FinishBuild();
}

QString TLocationList::caption(int)
{
    return GetText(11011).trimmed();
}

QList<TRenderContents *> TLocationList::UsedContentsList()
{
    const TRenderSettings &rs = *rendersettings;
    QList<TRenderContents *> l = TGraphList::UsedContentsList() << rs.LocationContents.get()
                                                                << rs.SubHeaderContents.get();
    // The person and event blocks depend on what is listed under the places; with caeNone neither
    // is added.
    if (rs.CreateAssociatedElements == caeIndividuals) l << rs.IndiContents.get();
    if (rs.CreateAssociatedElements == caeEvents) l << rs.EventContents.get();
    return l;
}

// Tasks

void TTasksList::Build()
{
    BuildCondition();
    TRenderSettings &rs = *rendersettings;
    rs.SortList->ClearTemp();
    optionalfields = {};
    TSortTrie trie;
    // Every task of the tree is offered to the sort list, and without an open tree the list is
    // empty.
    if (TFamTree *t = CurrentTree())
        for (int i = 0; i < t->TASKs.Count(); ++i)
            AddSorted(trie, *rs.SortList,
                      new TTaskRep(t->TASKs.GetItem(i), rs.TaskContents.get(), this, &replist, nullptr), quint32(i));
    EmitTrie(trie);
    FinishBuild();
}

QString TTasksList::caption(int)
{
    return GetText(11012).trimmed();
}

QList<TRenderContents *> TTasksList::UsedContentsList()
{
    return TGraphList::UsedContentsList() << rendersettings->TaskContents.get()
                                          << rendersettings->SubHeaderContents.get();
}

// Table of contents and title page

TTableOfContents::TTableOfContents()
{
    // Keeps the table of contents from being an entry in a table of contents.
    bookincludeintoc = false;
}

void TTableOfContents::Build()
{
    rendersettings->SortList->ClearTemp();
    optionalfields = {};
    // The entries are the book's sections in book order, unsorted. Outside a book there are none.
    if (book)
        for (int i = 0; i < book->SectionCount(); ++i) {
            TGraphOutput *s = book->Section(i);
            // The test against this keeps the table from listing itself even if its own flag has
            // been switched on.
            if (s && s != this && s->bookincludeintoc)
                replist.append(new TTableOfContentsRep(this, s, &replist, rendersettings->TOCcontents.get()));
        }
    FinishBuild();
}

QString TTableOfContents::caption(int)
{
    return GetText(11015).trimmed();
}

QList<TRenderContents *> TTableOfContents::UsedContentsList()
{
    return TGraphList::UsedContentsList() << rendersettings->TOCcontents.get();
}

// The whole page is a single free entry laid out by UserDefinedContents; no records are collected.
void TUserDefinedPage::Build()
{
    replist.append(new TFreeRep(this, &replist, rendersettings->UserDefinedContents.get()));
    FinishBuild();
}

QString TUserDefinedPage::caption(int page)
{
    // The pages of a book's title page carry the book's title; the book composer lists
    // the section (page 0) by its kind.
    if (book && page >= 1)
        if (const QString title = book->caption(0); !title.isEmpty()) return title;
    return GetText(11017).trimmed();
}

QList<TRenderContents *> TUserDefinedPage::UsedContentsList()
{
    return TGraphList::UsedContentsList() << rendersettings->UserDefinedContents.get();
}

// Stores one creator function for each graph type. It has to run before an output of these types
// is requested through its type.
void RegisterRecordLists()
{
    // This constructor takes over the list it is given, so the copy is made here; the group
    // sheets, group list and event lists copy it in their own constructors.
    SetGraphOutputCreator(gtFamilyList, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TFamilyList(CopyIndividuals(a.individuals)));
    });
    SetGraphOutputCreator(gtFamilyGroupSheets, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TFamilyGroupSheets(a.individuals));
    });
    SetGraphOutputCreator(gtFamilyGrouplist, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TFamilyGroupList(a.individuals));
    });
    // Three graph types share one class; the event codes and the caption number in the arguments
    // make the difference.
    for (TGraphType gt : {gtEvents, gtOccupationsList, gtCauseOfDeathList})
        SetGraphOutputCreator(gt, [](const TGraphOutputArgs &a) {
            return std::unique_ptr<TGraphOutput>(new TListOfEvents(a.individuals, a.events, a.indexto, a.captionid));
        });
    SetGraphOutputCreator(gtAddressList, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TAddressList(a.individuals));
    });
    SetGraphOutputCreator(gtSources, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TSourceList(a.indexto));
    });
    SetGraphOutputCreator(gtLocations, [](const TGraphOutputArgs &a) {
        return std::unique_ptr<TGraphOutput>(new TLocationList(a.indexto));
    });
    SetGraphOutputCreator(gtTasks, [](const TGraphOutputArgs &) { return std::unique_ptr<TGraphOutput>(new TTasksList); });
    SetGraphOutputCreator(gtTableOfContents,
                          [](const TGraphOutputArgs &) { return std::unique_ptr<TGraphOutput>(new TTableOfContents); });
    SetGraphOutputCreator(gtUserDefinedPage,
                          [](const TGraphOutputArgs &) { return std::unique_ptr<TGraphOutput>(new TUserDefinedPage); });
}

void RegisterGraphLists()
{
    RegisterPersonLists();
    RegisterRecordLists();
}
