#pragma once

// The output class of every list, report and page-oriented output: a builder fills one
// flat list of boxes in order; this cuts it into pages (incrementally, one page per
// idle step), answers hit tests and writes it to a canvas, PDF, HTML, plain text and
// RTF. It also holds the steps the builders share: sort keys from the layout's sort
// list, the ordered emission with sub-headers and running numbers.

#include "output/BlockLayout.h"
#include "output/GraphOutput.h"
#include "output/GraphReps.h"
#include "output/SortTrie.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>


class TGraphList : public TGraphOutput
{
public:
    // Sort values longer than this are cut: a long note as a key of 100,000 entries
    // would need gigabytes of trie.
    static constexpr int MaxSortValueLength = 255;
    // From this many person boxes on, their sort values and display lists are made on
    // several threads ahead of the steps that use them; below, the threads would cost
    // more than they save. Tests lower and raise it to compare both ways.
    static inline qsizetype AheadMinBoxes = 2000;

    TGraphList();
    ~TGraphList() override;

    void Throw() override;
    void ThrowDisplayLists() override;
    void PreparePage(int PreparePage) override;
    void Render(double zoom, bool showselection, bool hideshadows) override;
    void RenderSVG(QIODevice &) override {}
    void RenderHTML(QIODevice &outstream) override;
    // The container of one page in HTML: positioned and of the paper's size, so that
    // the page's boxes, placed from its top, follow the pages before it as on paper.
    void WriteHTMLPageStart(QIODevice &outstream) const;
    void RenderTXT(QIODevice &outstream) override;
    void RenderRTF(QIODevice &outstream, const QStringList &fonts, const QStringList &colors) override;
    void RenderPDF(zolt::TPrintPDF &PDF, const QStringList &fonts) override;
    bool RenderPDFPageOnWorker(zolt::TPrintPDF &PDF, int page) const override;
    void SelectIndi(TIndividual *indi) override { selectedindi = indi; }
    TLayoutRep *RepAt(int pg, double x, double y) override;
    void RepsIn(int pg, double ax, double ay, double adx, double ady, QList<TLayoutRep *> &repl,
                QList<TRenderFont *> &fontl, QList<TRenderContents *> &fontcontentsl) override;
    QList<TRenderContents *> UsedContentsList() override;
    TIndividuals *GetIndexList() override;
    std::unique_ptr<TBookmark> CreateBookmark() override;
    const TRepList *PagedReps() const override { return &replist; }

    // The raw values of the sort entries of many boxes, looked up ahead on several
    // threads where the entry's path reads only the record (see PathReadsOnlyRecord).
    struct TSortValuesAhead {
        int entries = 0;
        std::vector<char> known;     // per entry
        std::vector<QString> values; // entries per box, boxes in the order given
        // When every entry is known: each box's key, made with its index as number.
        std::vector<QString> keys;
        std::vector<char> skips;
        const QString *row(size_t k) const { return &values[k * size_t(entries)]; }
    };
    // For plain person boxes only; empty when too few or no entry qualifies.
    static TSortValuesAhead SortValuesAhead(const TSortList &sortlist, const QList<TIndiRep *> &reps);
    // Frees the values on several threads.
    static void ReleaseSortValuesAhead(TSortValuesAhead &ahead);

    // The sort key of one box (skip: the box is dropped for an empty value). ahead,
    // aheadrow: the box's values looked up ahead (SortValuesAhead, box aheadrow, which
    // is identno), or nullptr.
    void MakeSortString(TSortList &sortlist, TRep *r, quint32 identno, QString &sortstring,
                        bool &skip, const TSortValuesAhead *ahead = nullptr, qsizetype aheadrow = -1);
    // The page's header, footer and background boxes, measured and placed.
    void CreateHeaderAndFooter(int page, double &HeaderDY, double &FooterDY);

    // The first person box of the list that shows the person.
    TIndiRep *inlistrec(TIndividual *indi) const;
    bool inlist(TIndividual *indi) const { return inlistrec(indi) != nullptr; }

    // Ordered emission: the trie walk hands each box to one of these.
    void EmitSortedRep(TLayoutRep *rep);
    void EmitSortedFamRep(TFamRep *rep);
    void InsertSortedRep(TLayoutRep *rep);
    // Adds the box to trie under its key unless skipped or refused by the condition, in
    // which case it is freed. True when added.
    bool AddSorted(TSortTrie &trie, TSortList &sortlist, TLayoutRep *rep, quint32 identno,
                   bool testCondition = true, const TSortValuesAhead *ahead = nullptr,
                   qsizetype aheadrow = -1);
    // Walks the sorted trie with the emission of SortList (numbers from 1).
    void EmitTrie(TSortTrie &trie, bool families = false);
    // A person box whose key was made ahead (SortValuesAhead with keys): the trie of
    // EmitTrieAhead holds these, and the sub-headers come from the box's row.
    struct TAheadEntry {
        TLayoutRep *rep = nullptr;
        qsizetype row = 0;
    };
    // Adds the entry's box under its key made ahead unless the condition refuses it or
    // its key is skipped, in which case the box is freed.
    void AddSortedAhead(TSortTrie &trie, TAheadEntry &entry, const TSortValuesAhead &ahead);
    void EmitTrieAhead(TSortTrie &trie, const TSortValuesAhead &ahead);
    // Every box's list is replist; the list is unpaginated.
    void FinishBuild();

    bool IsPageBlock(const TRenderContents *c) const;
    // Every box page pg shows, in the order they are drawn; false when no such page is
    // laid out. An output that keeps its pages in its own way gives them here, so that
    // the screen, printing, files and the workers that draw PDF pages all find them.
    virtual bool VisitPage(int pg, const std::function<void(TLayoutRep *)> &fn) const;
    // Whether a box is drawn without its empty lines (as it was measured).
    virtual bool DrawnWithoutEmptyLines(const TLayoutRep *rep) const
    {
        (void)rep;
        return true;
    }
    // The event codes of an event list (bookmarks); empty for other lists.
    virtual TEventCodeSet startcodes() const { return {}; }

    TRepList replist;
    int genmax = 0;
    int insertpos = 0; // where InsertSortedRep puts the next box

protected:
    // The last body box the lay-out gave a page; nil before the first.
    TLayoutRep *lastplaced = nullptr;
    // A box dropped after its key was made.
    void ForgetSortValues(const TRep *rep) { subheadervalues.remove(rep); }
    // Room for the sub-header values of n boxes about to get keys from SortList, so that
    // a list of every person does not grow the table step by step.
    void ReserveSortValues(qsizetype n);
    int runningnumber = 0;

private:
    struct PageInfo {
        TOutputRep *bg = nullptr, *hdr = nullptr, *ftr = nullptr;
        qsizetype start = 0; // index of the page's first body box when it was placed
        int bgcount = 0;     // page backgrounds at the head of the list at that time
    };
    void freeAll();
    std::vector<PageInfo> pages;
    bool placedany = false;   // a body box was placed in the output
    bool pagehasbody = false; // the current page holds a body box
    QString rawSortValue(const TSortEntry &e, int entryindex, TRep *r);
    // The key of the raw values of every entry; pure, so any thread.
    static void composeSortKey(const TSortList &sortlist, const QString *raws, quint32 identno,
                               QString &sortstring, bool &skip);
    static QString subheaderValue(const TSortEntry &e, const QString &raw);
    static QString keyValue(const TSortEntry &e, const QString &raw);
    // The raw values of the sub-header entries per box, from making its key until it
    // is emitted.
    QHash<const TRep *, QStringList> subheadervalues;
    // The indent and preset width the builder gave a box, for lay-outs after the first.
    QHash<const TRep *, std::pair<double, double>> presets;
    void emitSubheaders(TRep *rep);
    // The raw sort values of the box being emitted, when made ahead (EmitTrieAhead).
    const QString *emitrow = nullptr;
    // connector: rep is a connector box (the caller has already asked).
    void measureRep(TLayoutRep *rep, bool connector, double w, double bodyheight, double &mdx,
                    TPrebuiltList *prebuilt = nullptr);
    // The display lists of the plain person boxes from replist[from] on, built on several
    // threads before a long run of pages is laid out; the layout takes them in order.
    struct TAhead {
        std::vector<const TRep *> reps;
        std::vector<TPrebuiltList> lists;
        TAheadMeasure measure;
        size_t next = 0;
    };
    // The workers lay the boxes out too, at the width and height the layout would give.
    void buildListsAhead(qsizetype from, double bodywidth, double bodyheight);
    TAhead ahead;
    TConditionCache sortexpressions;
};

// Boxes of one kind in list order, made once per build for a text asked for on every
// page (a header naming the page's first person or family). A lay-out gives pages in
// list order, so such a text is found by halving over the boxes laid out so far
// instead of a walk of the whole list per page.
struct TPagedBoxes {
    std::vector<TLayoutRep *> boxes;
    QHash<const TRep *, qsizetype> upTo; // of every body box of the list: boxes up to it
    bool built = false;
    void build(const TRepList &list, const std::function<bool(const TRep *)> &keep);
    void clear() { *this = {}; }
    // How many of the boxes the lay-out has passed, last being the last box it placed
    // (nil: none); -1 when last is not a box of the list as built.
    qsizetype reached(const TLayoutRep *last) const;
    // The first of boxes [0, end) whose page is p or later, boxes without a page passed
    // over; end when there is none.
    qsizetype firstFrom(int p, qsizetype end) const;
};

// Registers the creators of the list types.
void RegisterGraphLists();
