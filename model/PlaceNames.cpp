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
#include <array>
#include <chrono>
#include <future>
#include <limits>

namespace
{
// So many names are no help.
constexpr int kTooManyNames = 20;
} // namespace

// A gathering in parts. The records are those of the tree when it began; one freed
// since is passed over unread: persons, families and place records announce their end
// by their own address, which the lists hold. The walk only notes the names met (a
// name shared with the one before once); a worker makes them ready for completion, as
// they come, and sorts them.
struct TPlaceNameIndex::TRun {
    QList<TIndividual *> persons;
    QList<TFamily *> families;
    QList<TLocation *> locations;
    QSet<const void *> ended;
    template <class T> bool Ended(const T *record) const
    {
        return !ended.isEmpty() && ended.contains(static_cast<const void *>(record));
    }
    int phase = 0; // persons, families, place records, made ready on the worker
    qsizetype next = 0;
    std::vector<QString> met;
    // The texts met lately, by address: a file's reader shares one text among the
    // events that name a place alike.
    std::array<std::pair<const QChar *, qsizetype>, 1024> recent{};
    std::future<TNames> ready;
};

TPlaceNameIndex::TPlaceNameIndex() = default;
TPlaceNameIndex::~TPlaceNameIndex()
{
    // The worker holds only texts of its own.
    if (FRun && FRun->ready.valid()) FRun->ready.wait();
}

void TPlaceNameIndex::Reset()
{
    if (FRun && FRun->ready.valid()) FRun->ready.wait();
    FRun.reset();
    FLate.clear();
    FTree = nullptr;
    FGathered = false;
    FNames = {};
}

bool TPlaceNameIndex::Sorting() const
{
    return FRun && FRun->phase == 3;
}

void TPlaceNameIndex::RecordEnding(const void *record)
{
    if (FRun && FRun->phase < 3) FRun->ended.insert(record);
}

void TPlaceNameIndex::TNames::Add(const QString &name)
{
    const QString shown = PlaceDisplayText(name);
    const QString key = shown.toCaseFolded();
    if (folded.contains(key)) return;
    folded.insert(key, 0);
    sorted.emplace_back(UpperCaseLatin1(shown), shown);
    stored.insert(shown, name);
}

void TPlaceNameIndex::AddName(const TFamTree *tree, const QString &stored)
{
    if (!FGathered || !tree || tree != FTree || stored.isEmpty()) return;
    if (FRun) {
        FLate.append(stored);
        return;
    }
    const qsizetype before = qsizetype(FNames.sorted.size());
    FNames.Add(stored);
    if (qsizetype(FNames.sorted.size()) == before) return;
    // Into its place among the sorted names.
    auto entry = std::move(FNames.sorted.back());
    FNames.sorted.pop_back();
    const auto at = std::upper_bound(FNames.sorted.begin(), FNames.sorted.end(), entry.first,
                                     [](const QString &key, const auto &e) { return key < e.first; });
    FNames.sorted.insert(at, std::move(entry));
}

bool TPlaceNameIndex::BeginGather(const TFamTree *tree)
{
    if (!tree || (FGathered && FTree == tree)) return false;
    Reset();
    FTree = tree;
    FGathered = true;
    WatchTree(const_cast<TFamTree *>(tree));
    FRun = std::make_unique<TRun>();
    FRun->persons = tree->INDIviduals;
    FRun->families = tree->FAMilies;
    FRun->locations = tree->Locations;
    FRun->met.reserve(size_t(tree->INDIviduals.size() + tree->FAMilies.size()));
    return true;
}

bool TPlaceNameIndex::GatherStep(int budgetMs)
{
    if (!FRun) return true;
    TRun &run = *FRun;
    const bool atOnce = budgetMs == std::numeric_limits<int>::max();
    QElapsedTimer clock;
    clock.start();
    auto take = [&](const QString &stored) {
        auto &slot = run.recent[(quintptr(stored.constData()) >> 4) % run.recent.size()];
        if (slot.first == stored.constData() && slot.second == stored.size()) return;
        run.met.push_back(stored);
        slot = {stored.constData(), stored.size()};
    };
    auto spent = [&] { return (run.next & 255) == 0 && clock.elapsed() >= budgetMs; };
    auto walk = [&](const auto &records) {
        while (run.next < records.size()) {
            const auto *rec = records.at(run.next++);
            if (rec && !run.Ended(rec))
                for (int e = 0; e < rec->EventCount(); ++e)
                    if (const TEvent *ev = rec->Event(e); ev && !ev->place.name.isEmpty()) take(ev->place.name);
            if (spent()) return false;
        }
        ++run.phase;
        run.next = 0;
        return true;
    };
    // A text freed between two parts may leave a new one at its address.
    run.recent.fill({nullptr, -1});
    if (run.phase == 0 && !walk(run.persons)) return false;
    if (run.phase == 1 && !walk(run.families)) return false;
    if (run.phase == 2) {
        while (run.next < run.locations.size()) {
            const TLocation *l = run.locations.at(run.next++);
            if (l && !run.Ended(l)) {
                take(l->name);
                for (const QString &n : l->morenames) take(n);
            }
            if (spent()) return false;
        }
        run.phase = 3;
        run.persons = {};
        run.families = {};
        run.locations = {};
        run.ended = {};
        // Texts only: each stored name is made ready once, in the order met, so the
        // spelling met first is the one offered.
        run.ready = std::async(std::launch::async, [met = std::move(run.met)]() mutable {
            TNames names;
            {
                QSet<QString> seen;
                for (const QString &stored : met)
                    if (!seen.contains(stored)) {
                        seen.insert(stored);
                        names.Add(stored);
                    }
            }
            met = {};
            std::stable_sort(names.sorted.begin(), names.sorted.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            return names;
        });
        if (!atOnce) return false;
    }
    if (!atOnce && run.ready.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    FNames = run.ready.get();
    FRun.reset();
    const QStringList late = std::exchange(FLate, {});
    for (const QString &name : late) AddName(FTree, name);
    return true;
}

void TPlaceNameIndex::gather(const TFamTree *tree)
{
    Reset();
    if (!tree) {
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
    auto it = std::lower_bound(FNames.sorted.cbegin(), FNames.sorted.cend(), up,
                               [](const auto &entry, const QString &key) { return entry.first < key; });
    QStringList found;
    for (; it != FNames.sorted.cend() && it->first.startsWith(up); ++it) {
        if (found.size() + 1 >= kTooManyNames) return {};
        found.append(it->second);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(found.begin(), found.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return found;
}

QString TPlaceNameIndex::StoredName(const TFamTree *tree, const QString &shown)
{
    if (!FGathered || !tree || tree != FTree) return shown;
    if (FRun) GatherStep(std::numeric_limits<int>::max());
    return FNames.stored.value(shown, shown);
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
    // About 8 ms a turn keeps the editor answering keys meanwhile; the sort on the
    // worker is looked at now and then.
    TPlaceNameIndex &index = EditorPlaceNames();
    if (index.GatherStep(8)) return;
    gatherScheduled = true;
    QTimer::singleShot(index.Sorting() ? 20 : 0, QCoreApplication::instance(), gatherEditorPlaceNamesStep);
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
