#pragma once

// Ancestors as half rings around the start person: at most six generations, each
// ancestor in the sector of its ancestor number, boxes turned along the radius.

#include "output/AncDescTree.h"

#include <vector>

class TAncFanChart : public TAncDescTree
{
public:
    static constexpr int MaxRings = 6;

    explicit TAncFanChart(TIndividual *_startindi);

    void Build() override;
    void PreparePage(int PreparePage) override;
    QString caption(int page) override;
    QList<TRenderContents *> UsedContentsList() override;

    // Thickens rings 1..n by x in total, the thinnest first.
    void SpreadRings(int n, double x);

    // Per ring: thickness, box height, inner and outer radius (mm), from the last layout.
    std::vector<double> A, B, C, D;
};

// Registers the creator of the fan chart.
void RegisterAncFanChart();
