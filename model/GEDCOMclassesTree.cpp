/*
 * Keeps the lists of a family tree consistent while records are looked up, merged, detached,
 * marked for export and freed. Records point at each other without owning, so a note, medium or
 * repository has to be taken out of its holders before it is freed. The end of a record or of the
 * whole tree is announced first, which clears the guards and tells the watchers while the objects
 * still exist. A large tree can then be freed on a background thread. Export marking works from
 * the persons already chosen and spreads tags to what they use, pass by pass.
 */
#include "model/GEDCOMclassesTree.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/RecordWatch.h"
#include "model/SafeSort.h"
#include "model/StringHashTable.h"
#include "model/StringTools.h"
#include "platform/Clock.h"
#include "platform/ZoltEvents.h"

#include <QHash>
#include <QSet>
#include <QThreadPool>

namespace zolt::detail
{
TFamTree *currentTree = nullptr;
}

void SetCurrentTree(TFamTree *tree)
{
    zolt::detail::currentTree = tree;
}

void TFamTree::MarkModified()
{
    // Only the first change after loading gets through, so the title message is posted once and
    // not per edit.
    if (isloading || Ftouched) return;
    Ftouched = true;
    if (FormNotificationHandle)
        zolt::postMessage(FormNotificationHandle, zolt::ZoltEvent::UpdateTitle, 0, 0);
}

// Id tries

void TIDhashTableHolder::reset(TStringHashTable *t)
{
    // Handing in the table already held must not free it.
    if (table != t) delete table;
    table = t;
}

void TIDhashTableHolder::prepare()
{
    if (!table) table = new TStringHashTable;
}

// Lists

void TIndividuals::AddUnique(TIndividual *indi)
{
    if (!contains(indi)) append(indi);
}

TIndividual *TIndividuals::GetGedUID(const TGedUID &uid) const
{
    for (TIndividual *indi : *this)
        if (indi && indi->HasUID(uid)) return indi;
    return nullptr;
}

TIndividual *TIndividuals::GetHexUID(const QByteArray &text) const
{
    return GetGedUID(HexToUID(text));
}

int TIndividuals::CountExportTags() const
{
    int n = 0;
    for (const TIndividual *indi : *this)
        if (indi && indi->IsExporting()) ++n;
    return n;
}

TRepository *TRepositories::Find(const QString &name) const
{
    for (TRepository *r : *this)
        if (r && r->name == name) return r;
    return nullptr;
}

void TNotes::SortAlpha()
{
    if (size() < 2) return;
    // Compare by keys made once, not once per comparison.
    QList<std::pair<QString, TNote *>> keyed;
    keyed.reserve(size());
    // A nil entry gets an empty key, so it is sorted along and stays in the list.
    for (TNote *n : *this)
        keyed.append({n ? n->CommaText() : QString(), n});
    zolt::SafeSort(keyed, [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first);
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        (*this)[i] = keyed[i].second;
}

TLocation *TLocations::Find(const QString &name) const
{
    for (TLocation *l : *this)
        if (l && l->name == name) return l;
    return nullptr;
}

TLocation *TLocations::GetItemByName(const QString &name, TFamTree *tree)
{
    // The first place with exactly this name wins; a new record is made only when there is none.
    if (TLocation *l = Find(name)) return l;
    auto *l = new TLocation(tree);
    // A new place joins its tree's list; it belongs to this one, which need not
    // be that list, and to no other.
    if (tree && &tree->Locations != this) tree->Locations.RemoveItem(l);
    // When this is the tree's own list the new place is already in it; otherwise, or without a
    // tree, it is added here.
    if (!contains(l)) append(l);
    l->name = name;
    return l;
}

void TSourceCits::SortAlpha()
{
    if (size() < 2) return;
    QList<std::pair<QString, TSourceCit *>> keyed;
    keyed.reserve(size());
    // Same scheme as for notes: keys made once, nil entries with an empty key, then the pointers
    // written back in the new order.
    for (TSourceCit *c : *this)
        keyed.append({c ? c->shorttext() : QString(), c});
    zolt::SafeSort(keyed, [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first);
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        (*this)[i] = keyed[i].second;
}

// The tree

TGedSourceInfo::TGedSourceInfo() : code(TCharacterSet::UTF8) {}

TFamTree::TFamTree() : GEDfilename(QStringLiteral("\\unnamed")) {}

double TFamTree::LoadingStamp()
{
    const qint64 ns = zolt::Clock::coarseNs();
    // The clock is read again only after 1000000 ns, one millisecond; records stamped within that
    // time share the same value. A negative FStampTakenNs forces the first reading.
    if (FStampTakenNs < 0 || ns - FStampTakenNs >= 1000000) {
        FStamp = zolt::Clock::now();
        FStampTakenNs = ns;
    }
    return FStamp;
}

namespace
{

template <class List> void freeFromLast(List &list)
{
    // Destructors may take other entries out, so always take the current last.
    while (!list.isEmpty())
        delete list.takeLast();
}

} // namespace

void TFamTree::announceEnd(const void *record)
{
    if (!record) return;
    if (TRecordRefBase **head = FGuards.find(record)) {
        // head points into FGuards, so the first guard is copied out before erase makes it
        // invalid.
        TRecordRefBase *first = *head;
        FGuards.erase(record);
        TRecordRefBase::clearAll(first);
    }
    if (FWatchers.isEmpty()) return;
    // A watcher may stop watching, or make another stop, while it is told.
    const QList<TRecordWatcher *> watchers = FWatchers;
    // The loop walks a copy, and the test against the live list skips a watcher that an earlier
    // one has stopped.
    for (TRecordWatcher *w : watchers)
        if (FWatchers.contains(w)) w->RecordEnding(record);
}

void TFamTree::AnnounceTreeEnd()
{
    // FreeTreeApart calls this before the destructor does; the flag turns the second call into
    // nothing.
    if (FendAnnounced) return;
    FendAnnounced = true;
    // The tree's end is announced once: every guard is cleared and every watcher told,
    // and the records that follow go unannounced.
    Fending = true;
    FGuards.forEach([](const void *, TRecordRefBase *first) { TRecordRefBase::clearAll(first); });
    FGuards.clear();
    // Each watcher is taken off the list and loses its FWatched before it is told. The list is
    // looked at afresh each round, so TreeEnding may change it.
    while (!FWatchers.isEmpty()) {
        TRecordWatcher *w = FWatchers.takeLast();
        w->FWatched = nullptr;
        w->TreeEnding();
    }
    // Dying records need neither time stamps nor the title message.
    isloading = true;
    FormNotificationHandle = nullptr;
    // A tree that was current leaves no dangling current tree behind.
    if (CurrentTree() == this) SetCurrentTree(nullptr);
}

TFamTree::~TFamTree()
{
    AnnounceTreeEnd();

    // Every record list is swapped for an empty one first, so that a record
    // taking itself out of its list finds nothing to search, and a person does
    // not scan all tasks: freeing stays linear in the number of records.
    TFamilies families;
    families.swap(FAMilies);
    TIndividuals individuals;
    individuals.swap(INDIviduals);
    TSubmitters submitters;
    submitters.swap(SUBMitters);
    TSources sources;
    sources.swap(SOURces);
    TRepositories repositories;
    repositories.swap(REPOsitories);
    TLocations locations;
    locations.swap(Locations);
    TTasks tasks;
    tasks.swap(TASKs);
    TNotes notes;
    notes.swap(Notes);
    TMultimedias media;
    media.swap(Multimedias);
    HomeIndividual = nullptr;
    FileSubmitter = nullptr;

    // Persons and families let go of each other all at once: one by one, each freed
    // family would search the list of a person in thousands of families.
    for (TFamily *fam : std::as_const(families)) {
        // The links are cut on both sides before the first delete, so no destructor follows one to
        // a family or person already freed.
        fam->Husband = fam->wife = nullptr;
        fam->Children->Clear();
    }
    for (TIndividual *indi : std::as_const(individuals)) {
        indi->ChildOfFamilies.clear();
        indi->FMarriages.reset();
    }

    freeFromLast(families);
    freeFromLast(individuals);
    freeFromLast(submitters);
    freeFromLast(sources);
    freeFromLast(repositories);
    freeFromLast(locations);
    freeFromLast(tasks);
    freeFromLast(notes);
    freeFromLast(media);

    // The tree owns this address, which is in none of the lists above.
    delete GEDSource.Corpaddr;
    GEDSource.Corpaddr = nullptr;
    GEDSource.internal.clear();
    GEDSource.Software.clear();
    GEDSource.Version.clear();
    GEDSource.CorpInfo.clear();
}

namespace
{
// Fewer records are freed at once, where the caller is.
constexpr qsizetype kFreeApartFrom = 20000;

QThreadPool &freeingPool()
{
    // The pool is made on first use and not deleted, so no pool destructor runs at program exit;
    // WaitForFreedTrees is the way to wait for it. With a single thread, trees are freed one after
    // another.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}
} // namespace

void FreeTreeApart(TFamTree *tree)
{
    if (!tree) return;
    // Announced here, on the caller's thread, so that guards and watchers are not touched from the
    // pool.
    tree->AnnounceTreeEnd();
    // The four sizes are added: 19999 records are freed before this returns, 20000 go to the pool.
    if (tree->INDIviduals.size() + tree->FAMilies.size() + tree->SOURces.size() + tree->TASKs.size() <
        kFreeApartFrom) {
        delete tree;
        return;
    }
    // From here on the pool owns the tree, and the caller must not use it any more.
    freeingPool().start([tree] { delete tree; });
}

void WaitForFreedTrees()
{
    freeingPool().waitForDone();
}

bool TFamTree::HasDuplicateNotes() const
{
    QSet<QStringList> seen;
    seen.reserve(Notes.size());
    for (const TNote *n : Notes) {
        if (!n) continue;
        // Texts are compared line by line and exactly; two notes without text count as duplicates
        // too. The first repeat ends the search.
        if (seen.contains(n->Text)) return true;
        seen.insert(n->Text);
    }
    return false;
}

namespace
{

void dropNoteFromName(TName *name, TNote *n)
{
    name->DropNote(n);
    if (!name->extension) return;
    for (TSourceCit *c : name->extension->FSourceCits)
        c->DropNote(n);
    // Name variants are names themselves, with notes, citations and possibly variants of their
    // own, hence the recursion.
    for (TName *v : name->extension->FRomanized)
        dropNoteFromName(v, n);
    for (TName *v : name->extension->FPhonetic)
        dropNoteFromName(v, n);
}

void dropNoteWithCitations(TRecordWithMMandNotesAndSources *rec, TNote *n)
{
    rec->DropNote(n);
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        rec->SourceCit(i)->DropNote(n);
}

void dropNoteWithEvents(TRecordWithEvents *rec, TNote *n)
{
    dropNoteWithCitations(rec, n);
    // Events carry notes and citations just as their person or family does, so they get the same
    // treatment.
    for (TEvent *ev : rec->Events())
        dropNoteWithCitations(ev, n);
}

void dropMediumFromName(TName *name, TMultimedia *m)
{
    // Unlike the note version, this takes nothing from the name itself: media are reached through
    // its citations and those of its variants.
    if (!name->extension) return;
    for (TSourceCit *c : name->extension->FSourceCits)
        c->DropMedium(m);
    for (TName *v : name->extension->FRomanized)
        dropMediumFromName(v, m);
    for (TName *v : name->extension->FPhonetic)
        dropMediumFromName(v, m);
}

void dropMediumWithCitations(TRecordWithMMandNotesAndSources *rec, TMultimedia *m)
{
    rec->DropMedium(m);
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        rec->SourceCit(i)->DropMedium(m);
}

void dropMediumWithEvents(TRecordWithEvents *rec, TMultimedia *m)
{
    dropMediumWithCitations(rec, m);
    for (TEvent *ev : rec->Events())
        dropMediumWithCitations(ev, m);
}

} // namespace

void TFamTree::DropNote(TNote *n)
{
    // This detaches the note but neither frees it nor takes it out of Notes; both are left to the
    // caller.
    if (!n) return;
    // Every holder kind, citations and name variants included: a holder left
    // out would keep a pointer to a note its caller is about to free.
    for (TIndividual *indi : INDIviduals) {
        dropNoteWithEvents(indi, n);
        for (TName *name : indi->FNames)
            dropNoteFromName(name, n);
    }
    for (TFamily *fam : FAMilies)
        dropNoteWithEvents(fam, n);
    for (TSource *s : SOURces)
        s->DropNote(n);
    for (TRepository *r : REPOsitories)
        r->DropNote(n);
    for (TLocation *l : Locations)
        dropNoteWithCitations(l, n);
    for (TTask *t : TASKs)
        t->DropNote(n);
    for (TSubmitter *s : SUBMitters)
        s->DropNote(n);
}

void TFamTree::DropMedium(TMultimedia *m)
{
    if (!m) return;
    for (TIndividual *indi : INDIviduals) {
        dropMediumWithEvents(indi, m);
        for (TName *name : indi->FNames)
            dropMediumFromName(name, m);
    }
    for (TFamily *fam : FAMilies)
        dropMediumWithEvents(fam, m);
    for (TSource *s : SOURces)
        s->DropMedium(m);
    for (TLocation *l : Locations)
        dropMediumWithCitations(l, m);
    for (TSubmitter *s : SUBMitters)
        s->DropMedium(m);
    // Unlike DropNote, this frees its argument, and last, once the holders above have let go of
    // it. The caller's pointer is invalid afterwards.
    delete m;
}

void TFamTree::MergeRepository(TRepository *KeepRepository, TRepository *DeleteRepository)
{
    MergeRepositories({{KeepRepository, DeleteRepository}});
}

void TFamTree::MergeRepositories(const QList<std::pair<TRepository *, TRepository *>> &merges)
{
    QHash<const TRepository *, TRepository *> into; // each merged one's kept one
    QSet<const TRepository *> kept;
    QList<TRepository *> merged;
    for (const auto &[keep, gone] : merges) {
        // Skips nil and self merges and pairs that would form a chain. After {A, B}, the pair {B,
        // C} is refused because B is going, and {C, A} because A is kept. So a kept repository is
        // never freed here, and one lookup finds the final target.
        if (!keep || !gone || keep == gone || into.contains(gone) || into.contains(keep) ||
            kept.contains(gone))
            continue;
        into.insert(gone, keep);
        kept.insert(keep);
        merged.append(gone);
        // The notes move to the kept repository; the loop ends because DropNote shortens the list
        // it counts.
        while (gone->NotesCount() > 0) {
            TNote *n = gone->Note(gone->NotesCount() - 1);
            keep->AddNote(n);
            gone->DropNote(n);
        }
    }
    if (merged.isEmpty()) return;
    for (TSource *s : std::as_const(SOURces))
        if (s->Repository) s->Repository = into.value(s->Repository, s->Repository);
    for (TTask *t : std::as_const(TASKs))
        if (t->Repository) t->Repository = into.value(t->Repository, t->Repository);
    // Nothing names them now: freeing them searches no source or task.
    FreeListedRecords(REPOsitories, merged);
}

void TFamTree::ClearAllTagsForExport()
{
    // PrepareForExport mostly sets tags and seldom clears them, so tags left from an earlier run
    // would widen the next export. Persons are reset through FinishExport, the other records by
    // their flag.
    for (TIndividual *indi : INDIviduals) {
        indi->FinishExport();
        for (TEvent *ev : indi->Events())
            ev->export_tag = false;
    }
    for (TFamily *fam : FAMilies) {
        fam->export_tag = false;
        for (TEvent *ev : fam->Events())
            ev->export_tag = false;
    }
    for (TNote *n : Notes)
        n->data.export_tag = false;
    for (TMultimedia *m : Multimedias)
        m->export_tag = false;
    for (TSource *s : SOURces)
        s->export_tag = false;
    for (TRepository *r : REPOsitories)
        r->export_tag = false;
    for (TLocation *l : Locations)
        l->export_tag = false;
}

namespace
{

// The export marking of PrepareForExport with its options.
class TExportMarker
{
public:
    TExportMarker(const TLocations &locations, bool withSources, bool withNotes,
                  TMediaExportOption media, bool withConfidentialData)
        : WithSources(withSources), WithNotes(withNotes), Media(media),
          WithConfidentialData(withConfidentialData)
    {
        // The first place of each name, as TLocations::Find would give it.
        placeByName.reserve(locations.size());
        // Built once, so that looking up the place of each event does not search the list again.
        // When two places share a name the first one stays.
        for (TLocation *l : locations)
            if (!placeByName.contains(l->name)) placeByName.insert(l->name, l);
    }

    bool allowed(TRestrictionNotice r) const
    {
        // Confidential and privacy entries need the option; any other restriction value passes.
        return WithConfidentialData || (r != resConfidential && r != resPrivacy);
    }

    void markNotes(const TRecordWithNotes *rec) const
    {
        if (!WithNotes) return;
        for (int i = 0; i < rec->NotesCount(); ++i)
            if (TNote *n = rec->Note(i); allowed(n->data.restriction)) n->data.export_tag = true;
    }

    void markMedia(const TRecordWithMMandNotes *rec) const
    {
        if (Media == meoNone) return;
        for (int i = 0; i < rec->MediaCount(); ++i) {
            TMultimedia *m = rec->Medium(i);
            // Any option besides meoNone and meoAll marks just the media whose format is "URL".
            if (Media == meoAll || m->format == QLatin1String("URL")) m->export_tag = true;
        }
    }

    void markCitations(const TRecordWithMMandNotesAndSources *rec) const
    {
        if (!WithSources) return;
        for (int i = 0; i < rec->SourceCitsCount(); ++i) {
            TSourceCit *c = rec->SourceCit(i);
            // The source is tagged here, but its own notes, media and repository wait for the
            // source pass of PrepareForExport.
            if (c->source()) c->source()->export_tag = true;
            markNotes(c);
            markMedia(c);
        }
    }

    // Events, places, notes, media and citations of a person or family.
    void markDetails(TRecordWithEvents *rec) const
    {
        // Collects the events that passed the restriction test, so a withheld event adds no place,
        // note, medium or citation to the export.
        QList<TEvent *> marked;
        for (TEvent *ev : rec->Events()) {
            if (!allowed(ev->restriction)) continue;
            ev->export_tag = true;
            marked.append(ev);
            // Only places that exist: an export must not add records to the tree.
            if (TLocation *l = placeByName.value(ev->place.name)) l->export_tag = true;
        }
        markNotes(rec);
        for (TEvent *ev : marked)
            markNotes(ev);
        markMedia(rec);
        for (TEvent *ev : marked)
            markMedia(ev);
        markCitations(rec);
        for (TEvent *ev : marked)
            markCitations(ev);
    }

    const bool WithSources;
    const bool WithNotes;
    const TMediaExportOption Media;
    const bool WithConfidentialData;

private:
    QHash<QString, TLocation *> placeByName;
};

} // namespace

void TFamTree::PrepareForExport(bool WithLivingEvents, bool WithSources, bool WithNotes,
                                TMediaExportOption Media, bool WithConfidentialData)
{
    const bool wasModified = Ftouched;
    const TExportMarker marker(Locations, WithSources, WithNotes, Media, WithConfidentialData);

    // A living person stays in the export but, without WithLivingEvents, brings no events, notes,
    // media or citations along.
    for (TIndividual *indi : INDIviduals)
        if (indi->IsExporting() && (WithLivingEvents || !indi->living())) marker.markDetails(indi);

    for (TFamily *fam : FAMilies) {
        TIndividual *h = fam->Husband;
        TIndividual *w = fam->wife;
        bool details = false;
        if (h && w) {
            // One chosen partner is enough to export the family, while its details need both to be
            // dead or WithLivingEvents. A chosen dead husband with a living wife gives a family
            // without events.
            if (h->IsExporting() || w->IsExporting()) {
                fam->export_tag = true;
                details = WithLivingEvents || (!h->living() && !w->living());
            }
        } else if (h) {
            fam->export_tag = h->IsExporting();
            details = WithLivingEvents || !h->living();
        } else if (w) {
            fam->export_tag = w->IsExporting();
            details = WithLivingEvents || !w->living();
        }
        // A family without partners reaches this with its tag unchanged and details false, so
        // nothing is marked for it.
        if (fam->export_tag && details) marker.markDetails(fam);
    }

    if (WithSources) {
        // Must follow the persons and families, whose citations tag the sources. Repositories are
        // tagged in turn here, so their notes come in the loop after this one.
        for (TSource *s : SOURces) {
            if (!s->export_tag) continue;
            if (s->Repository) s->Repository->export_tag = true;
            marker.markNotes(s);
            marker.markMedia(s);
        }
        for (TRepository *r : REPOsitories)
            if (r->export_tag) marker.markNotes(r);
    }

    // Places were tagged by the events above; a place that no exported event names is left out
    // unless it was tagged before.
    for (TLocation *l : Locations) {
        if (!l->export_tag) continue;
        marker.markNotes(l);
        marker.markMedia(l);
    }

    // Marking touches nothing, but a tree that was unmodified must stay so.
    if (!wasModified) Ftouched = false;
}
