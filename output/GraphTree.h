#pragma once

// The output class of every tree chart: its boxes per generation (start person 0,
// ancestors up, descendants down), laid out as one sheet with header, footer and
// background, hit-tested, drawn on a canvas and written as SVG, HTML body and PDF.

#include "output/Connector.h"
#include "output/GraphOutput.h"
#include "output/GraphReps.h"
#include "output/OutputHost.h"

#include <array>
#include <memory>
#include <vector>

struct TBalanceCache;
struct TPrebuiltList;
struct TBalanceCacheDeleter {
    void operator()(TBalanceCache *c) const;
};

class TGraphTree : public TGraphOutput
{
public:
    static constexpr int MinGeneration = -1000;
    static constexpr int MaxGeneration = 1000;
    static constexpr int GenerationCount = MaxGeneration - MinGeneration + 1;

    TGraphTree();
    ~TGraphTree() override;

    void Throw() override;
    void ThrowDisplayLists() override;
    void PreparePage(int PreparePage) override;
    void SelectIndi(TIndividual *indi) override { selectedindi = indi; }
    TLayoutRep *RepAt(int pg, double x, double y) override;
    void RepsIn(int pg, double ax, double ay, double adx, double ady, QList<TLayoutRep *> &repl,
                QList<TRenderFont *> &fontl, QList<TRenderContents *> &fontcontentsl) override;
    QList<TRenderContents *> UsedContentsList() override;
    TIndividuals *GetIndexList() override;
    // The start person alone, the graph type and the layout as a bookmark writes it.
    std::unique_ptr<TBookmark> CreateBookmark() override;
    void Render(double zoom, bool showselection, bool hideshadows) override;
    void RenderSVG(QIODevice &outstream) override;
    void RenderHTML(QIODevice &outstream) override;
    void RenderTXT(QIODevice &) override {}
    void RenderRTF(QIODevice &, const QStringList &, const QStringList &) override {}
    void RenderPDF(zolt::TPrintPDF &PDF, const QStringList &fonts) override;

    // A walk that would make more person boxes than this stops (circular data or deep
    // implex copied out in full grows as 2^generations).
    static constexpr int DefaultBoxBudget = 250000;
    int boxBudget = DefaultBoxBudget;
    // The last Build ran out of its box budget.
    bool budgetExhausted = false;
    // Paces building and laying out: progress, pending events, and the user's Cancel,
    // after which no more boxes are made and the layout stops where it is. The caller
    // throws such a chart away; Reset the pacer before building again.
    zolt::TProgressPacer pacer;

    static bool ValidGeneration(int g) { return g >= MinGeneration && g <= MaxGeneration; }
    // A new box of the person in generation g, not yet in any list nor counted; nullptr
    // outside the generation lists, past the budget or after a cancel.
    TIndiRep *NewPersonBox(TIndividual *indi, int g);
    // A new frame of the couple, filed in generation g; nullptr outside the generation lists.
    TFamRep *NewFamilyFrame(TFamily *fam, TIndiRep *husb, TIndiRep *wife, int g);
    // The lists of generation g, which must be valid.
    TRepList &Generation(int g) { return generations[size_t(g - MinGeneration)]; }
    TRepList &GenerationFam(int g) { return generationfam[size_t(g - MinGeneration)]; }
    TRepList &Connectors(int g) { return connectors[size_t(g - MinGeneration)]; }
    // Widens genmin..genmax to take g.
    void UseGeneration(int g);

    // The first box of the person (family) in this tree, from genmin up and each row
    // from the left; nullptr when absent.
    TIndiRep *findintree(TIndividual *indi) const;
    TFamRep *findfamintree(TFamily *fam) const;
    bool intree(TIndividual *indi) const { return findintree(indi) != nullptr; }

    // A line from rep1 (bottom centre) down to rep2 (top centre), filed under generation.
    // With CheckForDoubles an equal line already there is not added again. nullptr when
    // nothing was added.
    TConnectorRep *AddConnector(int generation, TLayoutRep *rep1, TLayoutRep *rep2,
                                TConnectorLinkType linktype, bool CheckForDoubles);

    // Layout steps of PreparePage.
    void CreateHeaderAndFooter();
    void CheckCrosslinks();
    virtual void Balancer();
    virtual void Router();
    // Balancing (TreeBalancer.cpp): one step for one generation, true when anything
    // moved; pushing the boxes of a row apart from startat on; the room to the right of
    // boxes i..n-1 of generation g (1000 for no limit); closing the chart up.
    bool BalanceGeneration(int gen);
    void RemoveOverlaps2(int gen, int startat);
    double FreeSpace(int g, int i, int n);
    void BalancerCleanup();
    // Passes after which balancing gives up.
    virtual int BalancerPassLimit() const { return 1000; }
    void CalcConnectorPoints(double arccenterx, double arccentery);
    void CalcTreeSize(double minwidth, double minheight);

    std::unique_ptr<TOutputRep> headerrep, footerrep, backgroundrep;
    int genmin = 0, genmax = 0;
    int indiCount = 0;
    int balancingCount = 0;

    // From this many person boxes on, their display lists are built on several threads
    // before they are measured; below, the threads would cost more than they save.
    // Tests lower and raise it to compare both ways.
    static inline qsizetype AheadMinBoxes = 2000;

protected:
    // Measures the box by its block, sizes it to what the block needs. prebuilt: the
    // box's display list built ahead (taken over), or nullptr.
    void measure(TRenderContents &contents, TLayoutRep *rep, bool removeEmptyLines,
                 TPrebuiltList *prebuilt = nullptr);

private:
    // Where the reps of a large chart lie across the sheet, in vertical strips, so that
    // drawing a small region does not visit every rep. Made at the first drawing after a
    // layout; a layout or a throw forgets it.
    struct TDrawIndex {
        double x0 = 0, strip = 100;
        std::vector<TLayoutRep *> reps;            // in drawing order
        std::vector<std::vector<int>> strips;      // places in reps, rising
        std::vector<int> always;                   // drawn wherever the region is
    };
    std::unique_ptr<TDrawIndex> drawIndex;
    void makeDrawIndex();
    // The reps to try for the visible region in drawing order; false when the region
    // covers most of the sheet and a plain walk serves better.
    bool drawCandidates(std::vector<TLayoutRep *> &out) const;
    // The lines and boxes that meet pdfpiece.
    void renderPDFPiece(zolt::TPrintPDF &PDF);
    // The chart's lines joined (JoinConnectorSteps) in strips as drawIndex, for the
    // pages of a chart cut onto paper, so that each page draws a line shared by many
    // connectors once and only what meets it. Empty (joined false) where some line
    // reaches beyond its points' box (arcs); made and forgotten with drawIndex.
    struct TLineIndex {
        bool joined = false;
        std::vector<zolt::TLinePiece> pieces;
        std::vector<TLayoutRep *> boxes; // in drawing order
        double x0 = 0, strip = 100;
        // Places in pieces and in boxes per strip, rising; boxes drawn wherever the
        // page is.
        std::vector<std::vector<int>> strips, boxStrips;
        std::vector<int> always;
    };
    std::unique_ptr<TLineIndex> lineIndex;
    void makeLineIndex();
    // Who is linked to whom, read once per balancing run: the lines do not change while
    // boxes move.
    std::unique_ptr<TBalanceCache, TBalanceCacheDeleter> balanceCache;
    // RemoveOverlaps2(gen, 0) for the boxes moved since the row was last pushed apart.
    void pushApart(TBalanceCache &cache, int gen);
    // FreeSpace with the positions of a balancing cache, or of the boxes without one.
    double freeSpace(int g, int i, int n, const TBalanceCache *positions);
    std::array<TRepList, GenerationCount> generations;
    std::array<TRepList, GenerationCount> generationfam;
    std::array<TRepList, GenerationCount> connectors;
};
