#include "model/PlaceNames.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesTree.h"
#include "model/StringTools.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>

namespace
{
// So many names are no help.
constexpr int kTooManyNames = 20;
} // namespace

// A gathering in parts. The records are those of the tree when it began, each with
// its key taken while it lived; one freed since is passed over. The names are made
// ready on the way; they are sorted on a worker at the end.
struct TPlaceNameIndex::TRun {
    QList<TIndividual *> persons;
    QList<TFamily *> families;
    QList<TLocation *> locations;
    QList<const void *> personKeys, familyKeys, locationKeys;
    QSet<const void *> ended;
    int phase = 0; // persons, families, place records, sorting
    qsizetype next = 0;
    QSet<QString> seen;
    std::future<std::vector<std::pair<QString, QString>>> sorted;
};

TPlaceNameIndex::TPlaceNameIndex() = default;
TPlaceNameIndex::~TPlaceNameIndex()
{
    // A sort under way holds only its own copy of the names.
    if (FRun && FRun->sorted.valid()) FRun->sorted.wait();
}

void TPlaceNameIndex::Reset()
{
    if (FRun && FRun->sorted.valid()) FRun->sorted.wait();
    FRun.reset();
    FLate.clear();
    FTree = nullptr;
    FGathered = false;
    FNames.clear();
    FStored.clear();
    FFolded.clear();
}

void TPlaceNameIndex::RecordEnding(const void *record)
{
    if (FRun && FRun->phase < 3) FRun->ended.insert(record);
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
    if (FRun) {
        FLate.append(stored);
        return;
    }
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

bool TPlaceNameIndex::BeginGather(const TFamTree *tree)
{
    if (!tree || (FGathered && FTree == tree)) return false;
    Reset();
    FTree = tree;
    FGathered = true;
    WatchTree(const_cast<TFamTree *>(tree));
    FRun = std::make_unique<TRun>();
    TRun &run = *FRun;
    run.persons = tree->INDIviduals;
    run.families = tree->FAMilies;
    run.locations = tree->Locations;
    run.personKeys.reserve(run.persons.size());
    for (const TIndividual *p : std::as_const(run.persons)) run.personKeys.append(RecordKey(p));
    run.familyKeys.reserve(run.families.size());
    for (const TFamily *f : std::as_const(run.families)) run.familyKeys.append(RecordKey(f));
    run.locationKeys.reserve(run.locations.size());
    for (const TLocation *l : std::as_const(run.locations)) run.locationKeys.append(RecordKey(l));
    return true;
}

bool TPlaceNameIndex::GatherStep(int budgetMs)
{
    if (!FRun) return true;
    TRun &run = *FRun;
    QElapsedTimer clock;
    clock.start();
    // Most events share few names: each stored name is looked at once.
    auto take = [&](const QString &stored) {
        if (run.seen.contains(stored)) return;
        run.seen.insert(stored);
        add(stored);
    };
    auto spent = [&] { return (run.next & 63) == 0 && clock.elapsed() >= budgetMs; };
    auto walk = [&](const auto &records, const QList<const void *> &keys) {
        while (run.next < records.size()) {
            const qsizetype i = run.next++;
            const TRecordWithEvents *rec = records.at(i);
            if (rec && !(!run.ended.isEmpty() && run.ended.contains(keys.at(i))))
                for (int e = 0; e < rec->EventCount(); ++e)
                    if (const TEvent *ev = rec->Event(e); ev && !ev->place.name.isEmpty()) take(ev->place.name);
            if (spent()) return false;
        }
        ++run.phase;
        run.next = 0;
        return true;
    };
    if (run.phase == 0 && !walk(run.persons, run.personKeys)) return false;
    if (run.phase == 1 && !walk(run.families, run.familyKeys)) return false;
    if (run.phase == 2) {
        while (run.next < run.locations.size()) {
            const qsizetype i = run.next++;
            const TLocation *l = run.locations.at(i);
            if (l && !(!run.ended.isEmpty() && run.ended.contains(run.locationKeys.at(i)))) {
                take(l->name);
                for (const QString &n : l->morenames) take(n);
            }
            if (spent()) return false;
        }
        run.phase = 3;
        run.persons = {};
        run.families = {};
        run.locations = {};
        run.seen = {};
        run.ended = {};
        // Sorting a million names takes a while: the worker sorts a list of its own.
        run.sorted = std::async(std::launch::async, [names = std::move(FNames)]() mutable {
            std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            return std::move(names);
        });
        FNames.clear();
        if (budgetMs != std::numeric_limits<int>::max()) return false;
    }
    if (budgetMs != std::numeric_limits<int>::max() &&
        run.sorted.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    finishRun();
    return true;
}

void TPlaceNameIndex::finishRun()
{
    FNames = FRun->sorted.get();
    FRun.reset();
    const QStringList late = std::exchange(FLate, {});
    for (const QString &name : late) AddName(FTree, name);
}

void TPlaceNameIndex::gather(const TFamTree *tree)
{
    Reset();
    if (!tree) {
        FTree = nullptr;
        FGathered = true;
        return;
    }
    BeginGather(tree);
    GatherStep(std::numeric_limits<int>::max());
}

QStringList TPlaceNameIndex::Complete(const TFamTree *tree, const QString &text)
{
    if (!tree || text.size() <= 2) return {};
    if (!FGathered || FTree != tree) gather(tree);
    if (FRun) GatherStep(std::numeric_limits<int>::max());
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

namespace
{
bool gatherScheduled = false;

void gatherEditorPlaceNamesStep()
{
    gatherScheduled = false;
    // About 8 ms a turn keeps the editor answering keys meanwhile.
    if (EditorPlaceNames().GatherStep(8)) return;
    gatherScheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), gatherEditorPlaceNamesStep);
}
} // namespace

void GatherEditorPlaceNamesAhead(const TFamTree *tree)
{
    TPlaceNameIndex &index = EditorPlaceNames();
    if (!index.BeginGather(tree) && !index.Gathering()) return;
    if (!QCoreApplication::instance()) {
        index.GatherStep(std::numeric_limits<int>::max());
        return;
    }
    if (std::exchange(gatherScheduled, true)) return;
    QTimer::singleShot(0, QCoreApplication::instance(), gatherEditorPlaceNamesStep);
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
