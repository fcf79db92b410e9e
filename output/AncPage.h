#pragma once

// The ancestor chart cut into pages of a few generations each: the start person at
// the left of the first page, its ancestors in columns to the right. Every ancestor
// in the last column of a page who has parents opens a further page on which he or
// she stands at the left again. Pages are decided while building; preparing a page
// places its boxes in generation columns and vertical slots. The list's drawing, page
// writers, hit tests, text and RTF writers, index list and bookmark serve it through
// VisitPage.

#include "output/Connector.h"
#include "output/GraphList.h"
#include "output/GraphReps.h"

#include <QHash>

#include <array>
#include <memory>
#include <vector>

class TAncPage : public TGraphList
{
public:
    // Generations per page, the page's root included.
    static constexpr int MinGenerationsPerPage = 3;
    static constexpr int MaxGenerationsPerPage = 10;
    // A build that would open more pages than this stops (circular data).
    static constexpr int DefaultPageBudget = 5000;

    explicit TAncPage(TIndividual *_startindi);
    ~TAncPage() override;

    void Build() override;
    void PreparePage(int PreparePage) override;
    void Throw() override;
    void ThrowDisplayLists() override;
    QString caption(int page) override;
    void RenderSVG(QIODevice &outstream) override;
    // The page's background, header and footer, then its boxes: the list's drawing,
    // writing and hit tests go through this.
    bool VisitPage(int pg, const std::function<void(TLayoutRep *)> &fn) const override;
    // Boxes keep their empty lines, which hold their place in the slot.
    bool DrawnWithoutEmptyLines(const TLayoutRep *rep) const override;
    QList<TRenderContents *> UsedContentsList() override;

    // The generations per page in use (the template's value, clamped).
    int GenerationsPerPage() const { return FGenerationsPerPage; }
    // The reps of page p (1-based) in list order.
    QList<TLayoutRep *> PageReps(int p) const;
    // The header, footer and background of a prepared page; nullptr otherwise.
    TOutputRep *PageHeader(int p) const;
    TOutputRep *PageFooter(int p) const;
    TOutputRep *PageBackground(int p) const;

    int FNumInterleaved = 1;
    int pageBudget = DefaultPageBudget;
    bool budgetExhausted = false;

private:
    struct PageFrame {
        std::unique_ptr<TOutputRep> header, footer, background;
    };
    TIndiRep *newIndiRep(TIndividual *indi, TRenderContents *contents, TRepList *list);
    void addConnector(int page, qsizetype connectorPos, TLayoutRep *rep1, TConnectorHotspot h1, double xoff1,
                      TLayoutRep *rep2, TConnectorHotspot h2, double xoff2, TConnectorLinkType type);
    void layoutPage(int p);
    void measure(TRenderContents &contents, TLayoutRep *rep, double maxdx, double maxdy, bool removeEmptyLines,
                 double forcedx = -1);
    void freeQueue();

    int FGenerationsPerPage = 5;
    int FPageCount = 0;
    std::vector<qsizetype> FPageStart; // index in replist of each page's root
    std::vector<PageFrame> FFrames;    // per prepared page
    // Slot of each person on its page: the root 0, a child's parents 2s and 2s + 1.
    QHash<const TIndiRep *, int> FSlot;
    QList<TIndiRep *> FQueue; // roots of pages still to build; owned until taken
};

// Registers the creator of the ancestor page.
void RegisterAncPage();
