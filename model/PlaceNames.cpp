#include "model/PlaceNames.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/StringTools.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace
{
// So many names are no help.
constexpr int kTooManyNames = 20;
} // namespace

void TPlaceNameIndex::Reset()
{
    FTree = nullptr;
    FGathered = false;
    FNames.clear();
    FStored.clear();
    FFolded.clear();
}

void TPlaceNameIndex::add(const QString &stored)
{
    const QString shown = PlaceDisplayText(stored);
    const QString folded = shown.toCaseFolded();
    if (FFolded.contains(folded)) return;
    FFolded.insert(folded, 0);
    FNames.emplace_back(UpperCaseLatin1(shown), shown);
    FStored.insert(shown, stored);
}

void TPlaceNameIndex::AddName(const TFamTree *tree, const QString &stored)
{
    if (!FGathered || !tree || tree != FTree || stored.isEmpty()) return;
    const qsizetype before = qsizetype(FNames.size());
    add(stored);
    if (qsizetype(FNames.size()) == before) return;
    // Into its place among the sorted names.
    auto entry = std::move(FNames.back());
    FNames.pop_back();
    const auto at = std::upper_bound(FNames.begin(), FNames.end(), entry.first,
                                     [](const QString &key, const auto &e) { return key < e.first; });
    FNames.insert(at, std::move(entry));
}

void TPlaceNameIndex::gather(const TFamTree *tree)
{
    Reset();
    FTree = tree;
    FGathered = true;
    WatchTree(const_cast<TFamTree *>(tree));
    if (!tree) return;
    // Most events share few names: each stored name is looked at once.
    QSet<QString> seen;
    auto take = [&](const QString &stored) {
        if (seen.contains(stored)) return;
        seen.insert(stored);
        add(stored);
    };
    auto events = [&](const auto &records) {
        for (int i = 0; i < records.Count(); ++i) {
            const TRecordWithEvents *rec = records.GetItem(i);
            if (!rec) continue;
            for (int e = 0; e < rec->EventCount(); ++e)
                if (const TEvent *ev = rec->Event(e); ev && !ev->place.name.isEmpty()) take(ev->place.name);
        }
    };
    events(tree->INDIviduals);
    events(tree->FAMilies);
    for (int i = 0; i < tree->Locations.Count(); ++i) {
        const TLocation *l = tree->Locations.GetItem(i);
        if (!l) continue;
        take(l->name);
        for (const QString &n : l->morenames) take(n);
    }
    std::stable_sort(FNames.begin(), FNames.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
}

QStringList TPlaceNameIndex::Complete(const TFamTree *tree, const QString &text)
{
    if (!tree || text.size() <= 2) return {};
    if (!FGathered || FTree != tree) gather(tree);
    const QString up = UpperCaseLatin1(text);
    auto it = std::lower_bound(FNames.cbegin(), FNames.cend(), up,
                               [](const auto &entry, const QString &key) { return entry.first < key; });
    QStringList found;
    for (; it != FNames.cend() && it->first.startsWith(up); ++it) {
        if (found.size() + 1 >= kTooManyNames) return {};
        found.append(it->second);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(found.begin(), found.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return found;
}

QString TPlaceNameIndex::StoredName(const TFamTree *tree, const QString &shown) const
{
    if (!FGathered || !tree || tree != FTree) return shown;
    return FStored.value(shown, shown);
}

TPlaceNameIndex &EditorPlaceNames()
{
    static TPlaceNameIndex index;
    return index;
}

QStringList CollectPlaceNames(const TFamTree *tree, const QString &text)
{
    TPlaceNameIndex index;
    return index.Complete(tree, text);
}

void CollectPlaceNames(QStringList &list, const QString &text, const TFamTree *tree)
{
    list.append(CollectPlaceNames(tree, text));
}
