#include "model/GEDCOMclassesImport.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"

thread_local TRecordBuiltAhead *RecordBuildingAhead = nullptr;

TStringHashTableEntry *RegisterImportRecord(TStringHashTable *table, const QByteArray &id,
                                            TRecord *record)
{
    // The empty key would be the trie's root, which carries no payload.
    if (!table || id.isEmpty()) return nullptr;
    if (TRecordBuiltAhead *ahead = RecordBuildingAhead) {
        // A later record of the same id takes the entry over: only the reading
        // thread knows which comes last so far.
        TStringHashTableEntry *entry = table->Add(id, 0);
        if (record) ahead->ownIds.emplace_back(entry, record);
        return entry;
    }
    return table->AddPointer(id, record);
}

TStringHashTableEntry *RegisterImportReference(TStringHashTable *table, const QByteArray &id)
{
    if (!table || id.isEmpty()) return nullptr;
    return table->Add(id, 0);
}

void AddImportReference(std::unique_ptr<THashList> &list, TStringHashTable *table,
                        const QByteArray &id)
{
    if (!list) list = std::make_unique<THashList>();
    list->append(RegisterImportReference(table, id));
}

void UnregisterImportRecord(TStringHashTableEntry *entry, const void *record)
{
    // With a repeated id the entry may hold a later record by now.
    if (entry && entry->ptr() == record) entry->setPtr(nullptr);
}

bool IsValidXRefID(const QString &id)
{
    if (id.isEmpty()) return false;
    for (const QChar c : id)
        if (c == u'@' || c.isSpace() || c.category() == QChar::Other_Control) return false;
    return true;
}

namespace
{

template <class List> void resetTrie(List &list)
{
    list.IDhashTable.reset();
    list.HashPrepare();
}

void releaseCitations(const TRecordWithMMandNotesAndSources *rec)
{
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        rec->SourceCit(i)->XREFdone();
}

void releaseName(TName *name)
{
    if (!name->extension) return;
    name->extension->FIDhashNotes.reset();
    for (TSourceCit *c : std::as_const(name->extension->FSourceCits))
        c->XREFdone();
    for (TName *v : std::as_const(name->extension->FRomanized))
        releaseName(v);
    for (TName *v : std::as_const(name->extension->FPhonetic))
        releaseName(v);
}

void releaseEvents(const TRecordWithEvents *rec)
{
    releaseCitations(rec);
    for (TEvent *ev : rec->Events()) {
        ev->XREFdone();
        releaseCitations(ev);
    }
}

// Import records hold entries of the tries; they go before the tries do. A read
// that broke off leaves them behind on every kind. Persons and families are passed
// over when their links were resolved (each let go of its import records then): a
// walk over every name, event and citation of a large tree only to find none costs
// more than the linking itself.
void releaseImportRecords(TFamTree &tree, bool personsAndFamilies = true)
{
    if (personsAndFamilies) {
        for (TIndividual *indi : std::as_const(tree.INDIviduals)) {
            indi->FinishImport();
            for (TName *name : std::as_const(indi->FNames))
                releaseName(name);
            releaseEvents(indi);
        }
        for (TFamily *fam : std::as_const(tree.FAMilies)) {
            fam->XREFdone();
            releaseEvents(fam);
        }
    }
    for (TSource *s : std::as_const(tree.SOURces))
        s->XREFdone();
    for (TRepository *r : std::as_const(tree.REPOsitories))
        r->XREFdone();
    for (TLocation *l : std::as_const(tree.Locations)) {
        l->XREFdone();
        releaseCitations(l);
    }
    for (TTask *t : std::as_const(tree.TASKs))
        t->XREFdone();
    for (TSubmitter *s : std::as_const(tree.SUBMitters))
        s->HASHnotes.reset();
    tree.HASHhomeIndividual = nullptr;
}

} // namespace

void PrepareImportTries(TFamTree &tree)
{
    tree.isloading = true;
    releaseImportRecords(tree);
    resetTrie(tree.INDIviduals);
    resetTrie(tree.FAMilies);
    resetTrie(tree.Notes);
    resetTrie(tree.Multimedias);
    resetTrie(tree.SOURces);
    resetTrie(tree.REPOsitories);
    resetTrie(tree.Locations);
}

void FreeImportTries(TFamTree &tree, bool linked)
{
    releaseImportRecords(tree, !linked);
    tree.INDIviduals.IDhashTable.reset();
    tree.FAMilies.IDhashTable.reset();
    tree.Notes.IDhashTable.reset();
    tree.Multimedias.IDhashTable.reset();
    tree.SOURces.IDhashTable.reset();
    tree.REPOsitories.IDhashTable.reset();
    tree.Locations.IDhashTable.reset();
    tree.isloading = false;
}

void AttachResolvedNotes(TRecordWithNotes *rec, const THashList *refs)
{
    if (!refs) return;
    for (const TStringHashTableEntry *e : *refs)
        rec->AddNote(ResolvedPointer<TNote>(e));
}

void AttachResolvedMedia(TRecordWithMMandNotes *rec, const THashList *refs)
{
    if (!refs) return;
    for (const TStringHashTableEntry *e : *refs)
        rec->AddMedium(ResolvedPointer<TMultimedia>(e));
}
