#include "model/GEDCOMclassesImport.h"

#include "model/GEDCOMclassesIndividual.h"

TStringHashTableEntry *RegisterImportRecord(TStringHashTable *table, const QByteArray &id,
                                            TRecord *record)
{
    // The empty key would be the trie's root, which carries no payload.
    if (!table || id.isEmpty()) return nullptr;
    return table->AddPointer(id, record);
}

TStringHashTableEntry *RegisterImportReference(TStringHashTable *table, const QByteArray &id)
{
    if (!table || id.isEmpty()) return nullptr;
    return table->Add(id, 0);
}

void AddImportReference(THashList *&list, TStringHashTable *table, const QByteArray &id)
{
    if (!list) list = new THashList;
    list->append(RegisterImportReference(table, id));
}

void UnregisterImportRecord(TStringHashTableEntry *entry, const void *record)
{
    // With a repeated id the entry may hold a later record by now.
    if (entry && entry->ptr() == record) entry->setPtr(nullptr);
}

namespace
{

template <class List> void resetTrie(List &list)
{
    list.IDhashTable.reset();
    list.HashPrepare();
}

// Import records hold entries of the tries; they go before the tries do.
void releaseImportRecords(TFamTree &tree)
{
    for (TIndividual *indi : std::as_const(tree.INDIviduals))
        indi->FinishImport();
    for (TFamily *fam : std::as_const(tree.FAMilies))
        fam->XREFdone();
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

void FreeImportTries(TFamTree &tree)
{
    releaseImportRecords(tree);
    tree.INDIviduals.IDhashTable.reset();
    tree.FAMilies.IDhashTable.reset();
    tree.Notes.IDhashTable.reset();
    tree.Multimedias.IDhashTable.reset();
    tree.SOURces.IDhashTable.reset();
    tree.REPOsitories.IDhashTable.reset();
    tree.Locations.IDhashTable.reset();
    tree.isloading = false;
}
