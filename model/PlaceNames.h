#pragma once

#include "model/RecordWatch.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TFamTree;

// The place names of a tree for completing place fields, as those fields show
// them (PlaceDisplayText: without empty levels). Gathered once per tree, at the
// first completion asked for, since a large tree holds millions of events; names
// the editors store later are added with AddName.
class TPlaceNameIndex : private TRecordWatcher
{
public:
    // Forgets what was gathered; the next Complete gathers again.
    void Reset();
    // A name stored in tree, offered from now on (when tree is the one gathered from).
    void AddName(const TFamTree *tree, const QString &stored);
    // Names beginning with text in any case (Latin-1 case map): event places of
    // all persons, of all families, then the names and other names of all place
    // records; sorted without regard to case, each once, spelled as met first.
    // Texts of 2 characters or fewer, and 20 or more matches, give nothing.
    QStringList Complete(const TFamTree *tree, const QString &text);
    // The stored name of a place that a field shows as shown (its first one met),
    // so that picking a shown name names that place; shown itself when no name
    // gathered from tree shows so.
    QString StoredName(const TFamTree *tree, const QString &shown);

    // Gathering ahead, so that the first completion finds the names ready: Begin
    // starts gathering tree's names unless they are gathered or being gathered (true
    // when it started); each Step does a part of about budgetMs and is true once all
    // are gathered. AddName goes on as ever meanwhile; Complete and StoredName finish a
    // gathering under way at once.
    bool BeginGather(const TFamTree *tree);
    bool GatherStep(int budgetMs);
    bool Gathering() const { return FRun != nullptr; }
    // The gathered names are being sorted on a worker.
    bool Sorting() const;

    TPlaceNameIndex();
    ~TPlaceNameIndex() override;

    // The names made ready for completion.
    struct TNames {
        // (Latin-1 upper-case form, shown name), ordered by the first.
        std::vector<std::pair<QString, QString>> sorted;
        QHash<QString, QString> stored; // shown name -> stored name
        QHash<QString, int> folded;     // case-folded shown names
        // Offers stored unless a name shown alike in any case is offered; appends.
        void Add(const QString &stored);
    };

private:
    struct TRun;
    void gather(const TFamTree *tree);
    // Names are held as texts, not records: a freed record leaves nothing to drop.
    // Only a gathering under way passes over the records freed since it began.
    void RecordEnding(const void *record) override;
    void TreeEnding() override { Reset(); }

    const TFamTree *FTree = nullptr;
    bool FGathered = false;
    std::unique_ptr<TRun> FRun;
    QStringList FLate; // names stored while gathering
    TNames FNames;
};

// The index the editors' place fields share: the names of the tree last asked for.
TPlaceNameIndex &EditorPlaceNames();

// Gathers the names of tree into EditorPlaceNames ahead, a part per turn of the event
// loop: an editor with place fields calls it when it opens.
void GatherEditorPlaceNamesAhead(const TFamTree *tree);

// Completion of a place field without keeping the names (see TPlaceNameIndex).
QStringList CollectPlaceNames(const TFamTree *tree, const QString &text);
// The same, appended to list.
void CollectPlaceNames(QStringList &list, const QString &text, const TFamTree *tree);
