#pragma once

// The chart of how two persons are related: both, their ancestors up to the closest
// family they share, and a partner of either when the link runs through the partner.

#include "output/GraphTree.h"

#include <QSet>

class TCousinsTree : public TGraphTree
{
public:
    TCousinsTree(TIndividual *_startindi, TIndividual *_startindi2);

    void Build() override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;
    // Holds both persons, so that the chart can be made again.
    std::unique_ptr<TBookmark> CreateBookmark() override;

    // The path from family F up to the linking family L, made on the way back; returns
    // the frame of F (of L when F is L), nullptr when no path leads to L.
    TFamRep *FindLinkPath(TFamily *F, TFamily *L, int depth, qint64 k_int, qint64 k_nr,
                          const QString &prefix);
    enum TSide { husbandSide, wifeSide };
    // The couple of F in generation g with a new frame, linked down from frame H above.
    TFamRep *AddCouple(TFamily *F, int g, TFamRep *H, qint64 k_int, qint64 k_nr,
                       const QString &prefix, TSide side);

    TIndividual *startindi2;
    // Calls of FindLinkPath in the last build: how much searching it took.
    qint64 linkPathSteps = 0;

private:
    TIndiRep *newBox(TIndividual *indi, int g);
    void linkPerson(TIndividual *person, int gen, TIndiRep *&box, const QString &prefix);
    // The search state of one build: the families on the current path, and those from
    // which the linking family cannot be reached.
    QSet<const TFamily *> onPath, deadEnds;
    bool pathCut = false;
    TFamily *linkFamily = nullptr;
};

// Registers the creator of the cousins chart.
void RegisterCousinsTree();
