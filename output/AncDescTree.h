#pragma once

// The classic tree charts built by walking the family links: ancestors, descendants,
// both (hourglass), one family, all relatives, and the father's or mother's line. Each
// person gets its ancestor (Kekule) or descendant (Saragossa) number; the layout's
// condition, generation limits and implex handling decide what is shown.

#include "output/GraphTree.h"

#include <QElapsedTimer>
#include <unordered_map>

enum TAddType : quint8 {
    atAncestors,
    atDescendants,
    atAncAndDesc,
    atSingleFamily,
    atFullFamily,
    atFathersOnly,
    atMothersOnly,
    atNone
};

class TAncDescTree : public TGraphTree
{
public:
    TAncDescTree(TIndividual *_startindi, TAddType typ);

    void Build() override;
    QString caption(int page) override;
    // A full family can keep boxes moving for ever.
    int BalancerPassLimit() const override { return starttyp == atFullFamily ? 100 : 1000; }

    void AddAncestorsOf(TIndiRep *rep, TAddType typ, bool createFamilyFrames,
                        bool primaryFamilyOnly);
    void AddDescendentsOf(TIndiRep *rep, TAddType typ);

    TAddType starttyp;

protected:
    // A new box of the person in generation g, not yet in any list; nullptr outside the
    // generation lists, past the budget, or when the condition refuses it (unless
    // unconditional).
    TIndiRep *newIndiRep(TIndividual *indi, int g, bool unconditional = false);

private:
    bool startDescendantsWalked = false;
    // The place of rep in row, searched from where the last search in that row ended:
    // the walk meets the boxes of a row from the left, and a row can hold thousands.
    qsizetype placeInRow(const TRepList &row, const TRep *rep);
    std::unordered_map<const TRepList *, qsizetype> lastPlaces;
    void addSiblings();
    void addGenerationHeaders();
    int ancLimit() const;
    int descLimit() const;
};

// Registers the creators of the ancestor, descendant, hourglass, family and preview charts.
void RegisterAncDescTrees();
