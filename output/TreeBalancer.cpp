// Balancing of a tree chart: family frames between their partners, parents over the
// middle of their children and children under their parents, without overlaps; then
// the chart closes up to the left edge and wide empty stretches shrink.

#include "output/TreeBalancer.h"

#include "model/PointerIndex.h"
#include "output/AncDescTree.h"
#include "output/Connector.h"
#include "output/GraphTree.h"
#include "output/ParallelFor.h"
#include "templates/Layout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{

const TRepList *linesOf(const TLayoutRep *rep)
{
    if (auto *ir = dynamic_cast<const TIndiRep *>(rep)) return ir->connectors.get();
    if (auto *fr = dynamic_cast<const TFamRep *>(rep)) return fr->connectors.get();
    return nullptr;
}

bool isSingleParentLink(TConnectorLinkType t)
{
    return t == ltFatherChild || t == ltMotherChild;
}

// Phase times are far below the clock's millisecond: they are measured with the steady
// clock and kept, like the other times, in days.
using Steady = std::chrono::steady_clock;
double days(Steady::duration d)
{
    return std::chrono::duration<double>(d).count() / 86400.0;
}

double rightEdge(const TLayoutRep *r)
{
    return r->posx + r->dx;
}

struct Geometry {
    double gap = 0;      // between neighbouring boxes
    double leftEdge = 0; // of the chart
};

Geometry geometryOf(const TRenderSettings &rs)
{
    Geometry g;
    const TRenderFrame *indi = rs.IndiContents ? rs.IndiContents->basicframe.get() : nullptr;
    const TRenderFrame *bg = rs.BackgroundContents ? rs.BackgroundContents->basicframe.get() : nullptr;
    if (indi) g.gap = std::max(indi->MarginLeft(), indi->MarginRight());
    g.leftEdge = (bg ? bg->PaddingLeft() : 0) + rs.LeftMargin;
    return g;
}

TIndiRep *extremeChild(const TLayoutRep *rep, bool leftmost)
{
    const TRepList *lines = rep ? linesOf(rep) : nullptr;
    if (!lines) return nullptr;
    TIndiRep *best = nullptr;
    for (TRep *r : *lines) {
        auto *c = static_cast<TConnectorRep *>(r);
        if (c->rep1 != rep || !isSingleParentLink(c->linktype)) continue;
        auto *child = dynamic_cast<TIndiRep *>(c->rep2);
        if (!child) continue;
        if (!best || (leftmost ? child->posx < best->posx : child->posx > best->posx)) best = child;
    }
    return best;
}

constexpr size_t kManyChildren = 32;

// The place of the box in a row list, when it stands in that list.
int indexIn(const TLayoutRep *rep, const TRepList &list)
{
    return rep && rep->parentlist == &list ? zolt::RepPosition(rep) : -1;
}

} // namespace

TConnectorRep *SingleParentConnector(const TIndiRep *rep)
{
    if (!rep || !rep->connectors) return nullptr;
    TConnectorRep *found = nullptr;
    for (TRep *r : std::as_const(*rep->connectors)) {
        auto *c = static_cast<TConnectorRep *>(r);
        if (c->rep2 != rep || !isSingleParentLink(c->linktype)) continue;
        if (found) return nullptr;
        found = c;
    }
    return found;
}

TIndiRep *SingleParentRep(const TIndiRep *rep)
{
    TConnectorRep *c = SingleParentConnector(rep);
    return c ? dynamic_cast<TIndiRep *>(c->rep1) : nullptr;
}

TIndiRep *LeftmostChild(const TLayoutRep *rep)
{
    return extremeChild(rep, true);
}

TIndiRep *RightmostChild(const TLayoutRep *rep)
{
    return extremeChild(rep, false);
}

int CompareOccupiedSpaces(const TOccupiedspace &a, const TOccupiedspace &b)
{
    return a.x1 < b.x1 ? -1 : a.x1 > b.x1 ? 1 : 0;
}

// Who is linked to whom, read once per balancing run (the lines do not change while
// boxes move), and what each step saw the last time it ran. Boxes are numbered: the
// rows from genmin up, each from the left, then boxes that stand in no row. Every move
// stamps the box and lowers the first frame of each frame row that may have to be
// placed anew, so that a pass skips what would come out the same, and a row is pushed
// apart only from its first moved box. Positions live here while balancing runs, in
// arrays that stay in the cache where the boxes themselves would not; writeBack() hands
// them to the boxes.
struct TBalanceCache {
    std::vector<TLayoutRep *> box;
    std::vector<double> x, w; // each box's posx and dx, kept beside the box for quick reads
    // Each box's last move, on a clock that ticks at every placed frame and every push:
    // a frame must be placed anew when one of its boxes moved since it was last placed.
    // Stamps rather than marks on the frames, as pushes move boxes in great numbers.
    std::vector<std::uint64_t> movedAt;
    std::uint64_t clock = 1;
    TPointerIndex<int> idOf;
    std::vector<int> rowOf, placeOf; // generation index and place in it; -1: no row
    std::vector<std::vector<int>> rowIds; // per generation index, the numbers of its boxes

    struct Frame {
        int husband = -1, wife = -1;
        bool unusual = false;
        bool husbandSeveral = false, wifeSeveral = false;
        bool husbandAlone = false, wifeAlone = false; // the partner has this one line
        int firstChild = 0, endChild = 0; // in children: not unusual, not reached twice
        double w = 0, x = 0;              // the frame's dx and its posx as last placed
        // What the frame saw when it was last placed without moving a box: the frame
        // before it, which side of c its left partner stood and of d its children, and
        // what it adds to c and d.
        bool seen = false;
        std::uint64_t placedAt = 0;
        bool belowC = false, pastD = false, addsC = false;
        int leftP = -1;
        double inPrevX = 0, minChildX = 0, ownC = 0, ownD = 0;
        double cIn = 0, dIn = 0; // c and d as the frame was last reached
    };
    std::vector<Frame> frames;     // the rows of GenerationFam, one after the other
    std::vector<TLayoutRep *> frameBox; // beside frames
    std::vector<int> frameStart;   // per generation index, its first frame
    // Per generation index, no frame of its row before this one (in frames) saw a box
    // move since it was last placed.
    std::vector<int> firstDirtyFrame;
    bool frameMoved(const Frame &f) const
    {
        const std::uint64_t since = f.placedAt;
        if (f.husband >= 0 && movedAt[size_t(f.husband)] >= since) return true;
        if (f.wife >= 0 && movedAt[size_t(f.wife)] >= since) return true;
        for (int k = f.firstChild; k < f.endChild; ++k)
            if (movedAt[size_t(children[size_t(k)])] >= since) return true;
        return false;
    }
    std::vector<int> children;
    // Per generation, the groups of its boxes from the left, as runs of one group and
    // their length; boxes without a group are left out.
    std::vector<std::vector<std::pair<int, int>>> groupRuns;
    // A parent with father- or mother-to-child lines and the children at their lower
    // ends. A group is clean when neither the parent nor a child moved since it was
    // last looked at and it then wanted no move.
    struct Group {
        int parent = -1;
        std::vector<int> kids;
        bool dirty = true, still = false;
        bool extremesKnown = false;
        int leftmost = -1, rightmost = -1;
    };
    std::vector<Group> groups;
    std::vector<int> groupOfParent;
    // What reads a box: per frame row its first frame there, and the groups it is a
    // child in; box id's list runs from first[id] to first[id + 1].
    struct FrameRowFirst {
        int row, frame;
    };
    std::vector<int> framesOfFirst, kidInFirst, kidIn;
    std::vector<FrameRowFirst> framesOf;
    // The same per box side by side, as a move reads them all.
    struct Links {
        int framesFirst, framesEnd, kidFirst, kidEnd, group, row, place;
    };
    std::vector<Links> links;
    // Per generation index, for each frame row reading its boxes, the first frame there
    // reading a box at or after each place; a push marks from its first moved box.
    struct RowReaders {
        int frameRow;
        std::vector<int> firstFrameFrom;
    };
    std::vector<std::vector<RowReaders>> readersOf;
    // Per generation index, the places of boxes that groups read.
    std::vector<std::vector<int>> groupPlaces;
    // Per generation, the widths of the first k boxes of the row summed: widths do not
    // change while balancing, so the room between two boxes comes at once.
    std::vector<std::vector<double>> widthSums;
    // Per generation, the boxes moved since the row was last pushed apart; initially all.
    std::vector<std::vector<char>> moved;
    std::vector<int> firstMoved, lastMoved;

    int idFor(TLayoutRep *r)
    {
        if (!r) return -1;
        if (const int *known = idOf.find(r)) return *known;
        const int id = int(box.size());
        idOf.insert(r, id);
        box.push_back(r);
        x.push_back(r->posx);
        w.push_back(r->dx);
        movedAt.push_back(0);
        rowOf.push_back(-1);
        placeOf.push_back(-1);
        groupOfParent.push_back(-1);
        return id;
    }
    TIndiRep *indi(int id) const { return id < 0 ? nullptr : static_cast<TIndiRep *>(box[size_t(id)]); }
    void writeBack() const
    {
        for (size_t i = 0; i < box.size(); ++i) box[i]->posx = x[i];
        for (size_t i = 0; i < frames.size(); ++i) frameBox[i]->posx = frames[i].x;
    }

    void markGroups(const Links &l)
    {
        for (int k = l.kidFirst; k < l.kidEnd; ++k) {
            groups[size_t(kidIn[size_t(k)])].dirty = true;
            groups[size_t(kidIn[size_t(k)])].extremesKnown = false;
        }
        if (l.group >= 0) groups[size_t(l.group)].dirty = true;
    }
    // Moves the box; marks the steps reading it and the row.
    __attribute__((always_inline)) void set(int id, double to)
    {
        const double old = x[size_t(id)];
        x[size_t(id)] = to;
        if (old == to) return;
        movedAt[size_t(id)] = clock;
        const Links &l = links[size_t(id)];
        for (int f = l.framesFirst; f < l.framesEnd; ++f) {
            int &first = firstDirtyFrame[size_t(framesOf[size_t(f)].row)];
            first = std::min(first, framesOf[size_t(f)].frame);
        }
        markGroups(l);
        if (l.row >= 0) {
            moved[size_t(l.row)][size_t(l.place)] = 1;
            firstMoved[size_t(l.row)] = std::min(firstMoved[size_t(l.row)], l.place);
            lastMoved[size_t(l.row)] = std::max(lastMoved[size_t(l.row)], l.place);
        }
    }
};

void TBalanceCacheDeleter::operator()(TBalanceCache *c) const
{
    delete c;
}

namespace
{
std::unique_ptr<TBalanceCache, TBalanceCacheDeleter> makeBalanceCache(TGraphTree &tree)
{
    std::unique_ptr<TBalanceCache, TBalanceCacheDeleter> cache(new TBalanceCache);
    TBalanceCache &C = *cache;
    C.frameStart.assign(TGraphTree::GenerationCount, 0);
    std::vector<std::vector<int>> framesOf, kidIn;
    std::vector<int> frameRow; // per frame, its generation index
    C.groupRuns.resize(TGraphTree::GenerationCount);
    C.widthSums.resize(TGraphTree::GenerationCount);
    C.moved.resize(TGraphTree::GenerationCount);
    C.firstMoved.assign(TGraphTree::GenerationCount, 0);
    C.lastMoved.assign(TGraphTree::GenerationCount, -1);
    C.rowIds.resize(TGraphTree::GenerationCount);
    for (int gen = tree.genmin; gen <= tree.genmax; ++gen) {
        const size_t k = size_t(gen - TGraphTree::MinGeneration);
        const TRepList &row = tree.Generation(gen);
        for (qsizetype i = 0; i < row.size(); ++i) {
            const int id = C.idFor(static_cast<TLayoutRep *>(row.at(i)));
            C.rowIds[k].push_back(id);
            if (C.rowOf[size_t(id)] < 0) {
                C.rowOf[size_t(id)] = int(k);
                C.placeOf[size_t(id)] = int(i);
            }
        }
        C.moved[k].assign(size_t(row.size()), 1);
        C.firstMoved[k] = 0;
        C.lastMoved[k] = int(row.size()) - 1;
    }
    // What the lines of each box in a row say, read on several threads: the lines do
    // not change while balancing, and reading them box by box (each list and line a
    // miss of the cache) was most of making the cache.
    struct Facts {
        TIndiRep *singleParent = nullptr;
        bool severalParents = false, severalPartners = false, alone = false;
    };
    auto factsOf = [](TIndiRep *R) {
        Facts f;
        if (!R) return f;
        f.singleParent = SingleParentRep(R);
        f.severalParents = zolt::HasSeveralParentLinks(R);
        f.severalPartners = zolt::HasSeveralPartnerLinks(R);
        f.alone = R->connectors && R->connectors->size() == 1;
        return f;
    };
    std::vector<Facts> facts(C.box.size());
    zolt::ParallelFor(qsizetype(facts.size()), 1024, [&](qsizetype b, qsizetype e) {
        for (qsizetype i = b; i < e; ++i) facts[size_t(i)] = factsOf(dynamic_cast<TIndiRep *>(C.box[size_t(i)]));
    });
    // Boxes that stand in no row are read here.
    auto factsFor = [&](TIndiRep *R) {
        const int *id = R ? C.idOf.find(R) : nullptr;
        return id && size_t(*id) < facts.size() ? facts[size_t(*id)] : factsOf(R);
    };
    auto indiId = [&](TIndiRep *r) { return r ? C.idFor(r) : -1; };
    auto grow = [&] {
        framesOf.resize(C.box.size());
        kidIn.resize(C.box.size());
    };
    for (int gen = tree.genmin; gen <= tree.genmax; ++gen) {
        const size_t k = size_t(gen - TGraphTree::MinGeneration);
        C.frameStart[k] = int(C.frames.size());
        for (TRep *fr : tree.GenerationFam(gen)) {
            auto *F = static_cast<TFamRep *>(fr);
            TBalanceCache::Frame f;
            f.w = F->dx;
            f.x = F->posx;
            f.firstChild = int(C.children.size());
            TIndiRep *husband = nullptr, *wife = nullptr;
            if (F->connectors)
                for (TRep *r : std::as_const(*F->connectors)) {
                    auto *line = static_cast<TConnectorRep *>(r);
                    if (line->rep2 == F &&
                        (line->linktype == ltHusbandFamily || line->linktype == ltWifeFamily)) {
                        auto *partner = dynamic_cast<TIndiRep *>(line->rep1);
                        if (line->linktype == ltHusbandFamily) husband = partner;
                        else wife = partner;
                        if (line->unusual) f.unusual = true;
                    } else if (line->rep1 == F && line->linktype == ltFamilyChild && !line->unusual) {
                        auto *child = dynamic_cast<TIndiRep *>(line->rep2);
                        if (child && !factsFor(child).severalParents) C.children.push_back(indiId(child));
                    }
                }
            f.husband = indiId(husband);
            f.wife = indiId(wife);
            f.endChild = int(C.children.size());
            const Facts hf = factsFor(husband), wf = factsFor(wife);
            f.husbandSeveral = hf.severalPartners;
            f.wifeSeveral = wf.severalPartners;
            f.husbandAlone = hf.alone;
            f.wifeAlone = wf.alone;
            grow();
            const int at = int(C.frames.size());
            for (int id : {f.husband, f.wife})
                if (id >= 0) framesOf[size_t(id)].push_back(at);
            for (int c = f.firstChild; c < f.endChild; ++c) framesOf[size_t(C.children[size_t(c)])].push_back(at);
            C.frames.push_back(f);
            C.frameBox.push_back(F);
            frameRow.push_back(int(k));
        }
        std::vector<double> &sums = C.widthSums[k];
        sums.push_back(0);
        const TRepList &row = tree.Generation(gen);
        for (qsizetype i = 0; i < row.size(); ++i) {
            TRep *r = row.at(i);
            sums.push_back(sums.back() + static_cast<TLayoutRep *>(r)->dx);
            TIndiRep *P = facts[size_t(C.rowIds[k][size_t(i)])].singleParent;
            if (!P) continue;
            const int pid = C.idFor(P);
            int g = C.groupOfParent[size_t(pid)];
            if (g < 0) {
                g = int(C.groups.size());
                C.groupOfParent[size_t(pid)] = g;
                TBalanceCache::Group group;
                group.parent = pid;
                for (TRep *l : std::as_const(*P->connectors)) {
                    auto *c = static_cast<TConnectorRep *>(l);
                    if (c->rep1 == P && isSingleParentLink(c->linktype))
                        if (auto *child = dynamic_cast<TIndiRep *>(c->rep2)) group.kids.push_back(C.idFor(child));
                }
                grow();
                for (int kid : group.kids)
                    if (kidIn[size_t(kid)].empty() || kidIn[size_t(kid)].back() != g) kidIn[size_t(kid)].push_back(g);
                C.groups.push_back(std::move(group));
            }
            std::vector<std::pair<int, int>> &runs = C.groupRuns[k];
            if (!runs.empty() && runs.back().first == g) ++runs.back().second;
            else runs.push_back({g, 1});
        }
    }
    grow();
    auto flatten = [](const std::vector<std::vector<int>> &lists, std::vector<int> &first, std::vector<int> &flat) {
        first.assign(1, 0);
        for (const std::vector<int> &l : lists) {
            flat.insert(flat.end(), l.begin(), l.end());
            first.push_back(int(flat.size()));
        }
    };
    // A box's frames come in frame order, so the first of each frame row is the first
    // seen there.
    C.framesOfFirst.assign(1, 0);
    for (const std::vector<int> &l : framesOf) {
        const size_t begin = C.framesOf.size();
        for (int f : l) {
            const int r = frameRow[size_t(f)];
            bool known = false;
            for (size_t e = begin; e < C.framesOf.size(); ++e)
                if (C.framesOf[e].row == r) {
                    C.framesOf[e].frame = std::min(C.framesOf[e].frame, f);
                    known = true;
                }
            if (!known) C.framesOf.push_back({r, f});
        }
        C.framesOfFirst.push_back(int(C.framesOf.size()));
    }
    flatten(kidIn, C.kidInFirst, C.kidIn);
    C.firstDirtyFrame.assign(TGraphTree::GenerationCount, std::numeric_limits<int>::max());
    for (int gen = tree.genmin; gen <= tree.genmax; ++gen) {
        const size_t k = size_t(gen - TGraphTree::MinGeneration);
        if (!tree.GenerationFam(gen).isEmpty()) C.firstDirtyFrame[k] = C.frameStart[k];
    }
    C.readersOf.resize(TGraphTree::GenerationCount);
    C.groupPlaces.resize(TGraphTree::GenerationCount);
    for (size_t k = 0; k < C.rowIds.size(); ++k) {
        const std::vector<int> &ids = C.rowIds[k];
        std::vector<TBalanceCache::RowReaders> &readers = C.readersOf[k];
        for (size_t p = 0; p < ids.size(); ++p) {
            const int id = ids[p];
            for (int e = C.framesOfFirst[size_t(id)]; e < C.framesOfFirst[size_t(id) + 1]; ++e) {
                const TBalanceCache::FrameRowFirst ff = C.framesOf[size_t(e)];
                auto it = std::find_if(readers.begin(), readers.end(),
                                       [&](const TBalanceCache::RowReaders &r) { return r.frameRow == ff.row; });
                if (it == readers.end()) {
                    readers.push_back({ff.row, std::vector<int>(ids.size() + 1, std::numeric_limits<int>::max())});
                    it = readers.end() - 1;
                }
                it->firstFrameFrom[p] = std::min(it->firstFrameFrom[p], ff.frame);
            }
            if (C.kidInFirst[size_t(id)] < C.kidInFirst[size_t(id) + 1] || C.groupOfParent[size_t(id)] >= 0)
                C.groupPlaces[k].push_back(int(p));
        }
        for (TBalanceCache::RowReaders &r : readers)
            for (size_t p = ids.size(); p-- > 0;)
                r.firstFrameFrom[p] = std::min(r.firstFrameFrom[p], r.firstFrameFrom[p + 1]);
    }
    C.links.resize(C.box.size());
    for (size_t id = 0; id < C.box.size(); ++id)
        C.links[id] = {C.framesOfFirst[id], C.framesOfFirst[id + 1], C.kidInFirst[id], C.kidInFirst[id + 1],
                       C.groupOfParent[id], C.rowOf[id], C.placeOf[id]};
    return cache;
}
} // namespace

void TGraphTree::Balancer()
{
    time_famsum = 0;
    time_indisum = 0;
    balanceCache = makeBalanceCache(*this);
    const int limit = BalancerPassLimit();
    int passes = 0;
    // Balancing is the work from 30 to 80 percent; a pass takes one percent of it.
    auto tick = [&] { return pacer.Step(30 + std::min(passes, 50)); };
    for (int i = 0; i < limit; ++i) {
        ++passes;
        bool changed = false;
        for (int gen = genmin; gen <= genmax && !tick(); ++gen) changed = BalanceGeneration(gen) || changed;
        if (changed && i < limit - 5)
            for (int gen = genmax; gen >= genmin && !tick(); --gen) changed = BalanceGeneration(gen) || changed;
        if (!changed || pacer.Cancelled()) break;
    }
    balanceCache->writeBack();
    balanceCache.reset();
    balancingCount = passes;
    BalancerCleanup();
}

bool TGraphTree::BalanceGeneration(int gen)
{
    // Called on its own, the step reads the links for itself.
    std::unique_ptr<TBalanceCache, TBalanceCacheDeleter> ownCache;
    if (!balanceCache) ownCache = makeBalanceCache(*this);
    TBalanceCache &cache = balanceCache ? *balanceCache : *ownCache;
    const size_t genIndex = size_t(gen - MinGeneration);
    const Geometry geo = geometryOf(*rendersettings);
    const double g = geo.gap;
    bool changed = false;

    // Phase 1: the family frames. A frame none of whose boxes moved since it was last
    // placed, reached with the frame before it in the same place and c and d on the same
    // side of its boxes, comes out as it did then and moves nothing.
    const Steady::time_point t0 = Steady::now();
    bool famChanged = false;
    const TRepList &famRow = GenerationFam(gen);
    TBalanceCache::Frame *frames = cache.frames.data() + cache.frameStart[genIndex];
    const std::vector<double> &X = cache.x, &W = cache.w;
    auto at = [](const std::vector<double> &v, int id) { return v[size_t(id)]; };
    // Frames before the first one that may have seen a box move are reached as before,
    // so each comes out as it did, and c and d reach that one as they did then.
    const qsizetype frameCount = famRow.size();
    int &firstDirty = cache.firstDirtyFrame[genIndex];
    const qsizetype from =
        firstDirty == std::numeric_limits<int>::max()
            ? frameCount
            : std::clamp<qsizetype>(firstDirty - cache.frameStart[genIndex], 0, frameCount);
    firstDirty = std::numeric_limits<int>::max();
    double c = from < frameCount ? frames[from].cIn : 0, d = from < frameCount ? frames[from].dIn : 0;
    for (qsizetype fi = from; fi < frameCount; ++fi) {
        TBalanceCache::Frame &links = frames[fi];
        links.cIn = c;
        links.dIn = d;
        const TBalanceCache::Frame *prev = fi ? &frames[fi - 1] : nullptr;
        const double prevX = prev ? prev->x : 0;
        if (links.seen && links.inPrevX == prevX && links.pastD == (links.minChildX >= d) &&
            links.belowC == (links.leftP >= 0 && at(X, links.leftP) < c) && !cache.frameMoved(links)) {
            d = std::max(d, links.ownD);
            if (links.addsC) c = std::max(c, links.ownC);
            continue;
        }
        links.placedAt = ++cache.clock;
        links.seen = true;
        links.inPrevX = prevX;
        const int husband = links.husband, wife = links.wife;
        int leftChild = -1;
        const bool unusual = links.unusual;
        double minChildX = 1e10, maxChildRight = -1e10, target = -1e10;
        for (int k = links.firstChild; k < links.endChild; ++k) {
            const int child = cache.children[size_t(k)];
            if (leftChild < 0 || at(X, child) < at(X, leftChild)) leftChild = child;
            minChildX = std::min(minChildX, at(X, child));
            maxChildRight = std::max(maxChildRight, at(X, child) + at(W, child));
        }
        const int leftP = husband >= 0 && (wife < 0 || at(X, husband) < at(X, wife)) ? husband : wife;
        const int rightP = leftP == husband ? wife : husband;
        const bool leftAlone = leftP == husband ? links.husbandAlone : links.wifeAlone;
        auto centre = [&](int id) { return at(X, id) + at(W, id) / 2; };

        // Place the frame.
        const double fw = links.w;
        double fx;
        if (husband >= 0 && wife >= 0 && links.husbandSeveral && !links.wifeSeveral) {
            fx = centre(wife) - fw / 2;
        } else if (husband >= 0 && wife >= 0 && links.wifeSeveral && !links.husbandSeveral) {
            fx = centre(husband) - fw / 2;
        } else if (!unusual && leftP >= 0 && rightP >= 0) {
            if (at(X, leftP) + at(W, leftP) + g < at(X, rightP) && leftAlone)
                cache.set(leftP, at(X, rightP) - at(W, leftP) - g);
            target = (centre(husband) + centre(wife)) / 2;
            fx = target - fw / 2;
        } else if (!unusual && leftP >= 0) {
            // One known partner: the frame goes under that partner.
            target = centre(leftP);
            fx = target - fw / 2;
        } else {
            fx = -10;
        }
        double shift = fx < geo.leftEdge ? geo.leftEdge - fx : 0;
        if (prev && prev->x < fx + fw && fx < prev->x + prev->w + g) shift = prev->x + prev->w + g - fx;
        if (shift > 0) fx += shift;
        links.x = fx;
        const double frameCentre = fx + fw / 2;

        if (target > 0 && frameCentre > target + 0.01 && leftP >= 0) {
            cache.set(leftP, at(X, leftP) + (frameCentre - target));
            famChanged = true;
        }
        links.pastD = minChildX >= d;
        links.belowC = leftP >= 0 && at(X, leftP) < c;
        links.minChildX = minChildX;
        links.leftP = leftP;
        double u = links.pastD ? (minChildX + maxChildRight) / 2 - frameCentre : 0;
        if (links.belowC) u = 0;
        if (u > 0.01 && !unusual && leftP >= 0) {
            cache.set(leftP, at(X, leftP) + u);
            famChanged = true;
        }
        if (u < -0.01 && leftChild >= 0) {
            cache.set(leftChild, at(X, leftChild) + -u);
            maxChildRight += -u;
            famChanged = true;
        }
        d = std::max(d, maxChildRight);
        links.ownD = maxChildRight;
        const int right = rightP >= 0 ? rightP : leftP;
        links.addsC = right >= 0;
        if (links.addsC) {
            links.ownC = at(X, right) + at(W, right);
            c = std::max(c, links.ownC);
        }
    }
    if (famChanged) {
        pushApart(cache, gen);
        if (ValidGeneration(gen - 1)) pushApart(cache, gen - 1);
        changed = true;
    }
    const Steady::time_point t1 = Steady::now();
    time_famsum += days(t1 - t0);

    // Phase 2: persons with a single parent line. A group that wanted no move and of
    // which nothing moved since wants none now.
    bool indiChanged = false;
    const bool hasUpper = ValidGeneration(gen + 1);
    TRepList *upper = hasUpper ? &Generation(gen + 1) : nullptr;
    TRepList &row = Generation(gen);
    // The leftmost and rightmost child (equal positions: the earlier line first); kept
    // for a parent of many children until one of them moves.
    auto extremes = [&](TBalanceCache::Group &G, TIndiRep *&Lc, TIndiRep *&Rc) {
        if (!G.extremesKnown) {
            G.leftmost = G.rightmost = -1;
            for (int kid : G.kids) {
                const double x = at(X, kid);
                if (G.leftmost < 0 || x < at(X, G.leftmost)) G.leftmost = kid;
                if (G.rightmost < 0 || x > at(X, G.rightmost)) G.rightmost = kid;
            }
            G.extremesKnown = G.kids.size() > kManyChildren;
        }
        Lc = cache.indi(G.leftmost);
        Rc = cache.indi(G.rightmost);
    };
    // A group is looked at once per box of the row it holds; nothing but its own step
    // changes it between two of its boxes in a row, so a run ends once it is clean.
    for (const auto &[group, count] : cache.groupRuns[genIndex]) {
        TBalanceCache::Group &G = cache.groups[size_t(group)];
        for (int n = 0; n < count && (G.dirty || !G.still); ++n) {
            G.dirty = false;
            G.still = false;
            TIndiRep *P = cache.indi(G.parent);
            TIndiRep *Lc, *Rc;
            extremes(G, Lc, Rc);
            if (!Lc) continue;
            auto centre = [&](int id) { return at(X, id) + at(W, id) / 2; };
            double l = (centre(G.leftmost) + centre(G.rightmost)) / 2 - centre(G.parent);
            if (l > 0.01) {
                const int i = upper ? indexIn(P, *upper) : -1;
                l = std::min(l, upper ? freeSpace(gen + 1, i, i + 1, &cache) : 0.0);
                cache.set(G.parent, at(X, G.parent) + l);
                indiChanged = true;
            } else if (l < -0.01) {
                const int iL = indexIn(Lc, row), iR = indexIn(Rc, row);
                const double o = freeSpace(gen, iL, iR < 0 ? -1 : iR + 1, &cache);
                if (-l > o) l = -o;
                cache.set(G.leftmost, at(X, G.leftmost) + -l);
                indiChanged = true;
            } else {
                G.still = true;
            }
        }
    }
    if (indiChanged) {
        if (hasUpper) pushApart(cache, gen + 1);
        pushApart(cache, gen);
        changed = true;
    }
    time_indisum += days(Steady::now() - t1);
    if (ownCache) ownCache->writeBack();
    return changed;
}

double TGraphTree::FreeSpace(int g, int i, int n)
{
    return freeSpace(g, i, n, balanceCache.get());
}

double TGraphTree::freeSpace(int g, int i, int n, const TBalanceCache *positions)
{
    if (i < 0 || n < 0) return 0;
    const TRepList &list = Generation(g);
    const int count = int(list.size());
    if (i >= count || i + 1 >= count || n >= count) return 1000;
    if (n <= i) return 0;
    const double gap = geometryOf(*rendersettings).gap;
    if (!positions) {
        double sum = 0;
        for (int k = i; k < n; ++k) {
            auto *a = static_cast<TLayoutRep *>(list.at(k));
            auto *b = static_cast<TLayoutRep *>(list.at(k + 1));
            sum += b->posx - a->posx - a->dx - gap;
        }
        return sum;
    }
    const TBalanceCache &C = *positions;
    const std::vector<int> &ids = C.rowIds[size_t(g - MinGeneration)];
    auto x = [&](int k) { return C.x[size_t(ids[size_t(k)])]; };
    // In a balancing run the positions in the sum cancel out but for the two ends.
    const std::vector<double> &sums = C.widthSums[size_t(g - MinGeneration)];
    if (positions == balanceCache.get() && sums.size() == size_t(count) + 1)
        return x(n) - x(i) - (sums[size_t(n)] - sums[size_t(i)]) - (n - i) * gap;
    double sum = 0;
    for (int k = i; k < n; ++k) sum += x(k + 1) - x(k) - C.w[size_t(ids[size_t(k)])] - gap;
    return sum;
}

void TGraphTree::RemoveOverlaps2(int gen, int startat)
{
    const TRepList &list = Generation(gen);
    if (startat < 0 || startat >= list.size()) return;
    const double gap = geometryOf(*rendersettings).gap;
    double x = rightEdge(static_cast<TLayoutRep *>(list.at(startat))) + gap;
    for (qsizetype k = startat + 1; k < list.size(); ++k) {
        auto *r = static_cast<TLayoutRep *>(list.at(k));
        if (r->posx < x) r->posx = x;
        x = rightEdge(r) + gap;
    }
}

void TGraphTree::pushApart(TBalanceCache &cache, int gen)
{
    // The same as RemoveOverlaps2(gen, 0): after a push every box stands clear of the one
    // before it, so the push starts before the first box moved since, and ends past the
    // last one where a box did not have to move.
    const size_t k = size_t(gen - MinGeneration);
    const TRepList &list = Generation(gen);
    int &first = cache.firstMoved[k], &last = cache.lastMoved[k];
    std::vector<char> &moved = cache.moved[k];
    if (first > last || list.isEmpty()) return;
    const double gap = geometryOf(*rendersettings).gap;
    const int start = std::max(first - 1, 0);
    const std::vector<int> &ids = cache.rowIds[k];
    std::vector<double> &X = cache.x;
    const std::vector<double> &W = cache.w;
    std::uint64_t *movedAt = cache.movedAt.data();
    const std::uint64_t pushedAt = ++cache.clock;
    int firstPushed = int(ids.size()), lastPushed = -1;
    bool prevMoved = moved[size_t(start)];
    double x = X[size_t(ids[size_t(start)])] + W[size_t(ids[size_t(start)])] + gap;
    for (int i = start + 1; i < int(ids.size()); ++i) {
        if (i > last && !prevMoved) break;
        const int id = ids[size_t(i)];
        bool now = moved[size_t(i)];
        if (X[size_t(id)] < x) {
            X[size_t(id)] = x;
            movedAt[size_t(id)] = pushedAt;
            firstPushed = std::min(firstPushed, i);
            lastPushed = i;
            now = true;
        }
        x = X[size_t(id)] + W[size_t(id)] + gap;
        prevMoved = now;
        if (!now && i < last) {
            // Up to the next moved box the boxes stand where they stood, clear of each
            // other; the last one marked is moved.
            const auto *next = static_cast<const char *>(std::memchr(moved.data() + i + 1, 1, size_t(last - i)));
            const int j = int(next - moved.data());
            if (j - 1 > i) {
                i = j - 1;
                x = X[size_t(ids[size_t(i)])] + W[size_t(ids[size_t(i)])] + gap;
            }
        }
    }
    std::fill(moved.begin() + first, moved.begin() + last + 1, 0);
    first = int(list.size());
    last = -1;
    if (lastPushed < 0) return;
    // What reads the pushed boxes, marked once for the push.
    for (const TBalanceCache::RowReaders &r : cache.readersOf[k]) {
        int &firstDirty = cache.firstDirtyFrame[size_t(r.frameRow)];
        firstDirty = std::min(firstDirty, r.firstFrameFrom[size_t(firstPushed)]);
    }
    const std::vector<int> &groupPlaces = cache.groupPlaces[k];
    for (auto p = std::lower_bound(groupPlaces.begin(), groupPlaces.end(), firstPushed);
         p != groupPlaces.end() && *p <= lastPushed; ++p) {
        const int id = ids[size_t(*p)];
        if (movedAt[size_t(id)] == pushedAt) cache.markGroups(cache.links[size_t(id)]);
    }
}

void TGraphTree::BalancerCleanup()
{
    const Geometry geo = geometryOf(*rendersettings);
    auto forBoxes = [&](auto &&f) {
        for (int gen = genmin; gen <= genmax; ++gen) {
            for (TRep *r : Generation(gen)) f(static_cast<TLayoutRep *>(r), false);
            for (TRep *r : GenerationFam(gen)) f(static_cast<TLayoutRep *>(r), true);
        }
    };

    float x0 = INFINITY;
    for (int gen = genmin; gen <= genmax; ++gen) {
        if (!Generation(gen).isEmpty())
            x0 = std::min(x0, float(static_cast<TLayoutRep *>(Generation(gen).first())->posx));
        if (!GenerationFam(gen).isEmpty())
            x0 = std::min(x0, float(static_cast<TLayoutRep *>(GenerationFam(gen).first())->posx));
    }
    if (std::isinf(x0)) return;
    const double shift = x0 - geo.leftEdge;
    if (std::abs(shift) > 0.01) forBoxes([&](TLayoutRep *r, bool) { r->posx -= shift; });

    // The stretches the person boxes cover: the connected parts of the union of their
    // extents, from the left.
    std::vector<TOccupiedspace> boxes;
    forBoxes([&](TLayoutRep *r, bool fam) {
        if (!fam) boxes.push_back({float(r->posx), float(r->posx + r->dx)});
    });
    std::sort(boxes.begin(), boxes.end(),
              [](const TOccupiedspace &a, const TOccupiedspace &b) { return CompareOccupiedSpaces(a, b) < 0; });
    std::vector<TOccupiedspace> spaces;
    for (const TOccupiedspace &b : boxes) {
        if (!spaces.empty() && b.x1 <= spaces.back().x2) spaces.back().x2 = std::max(spaces.back().x2, b.x2);
        else spaces.push_back(b);
    }
    if (spaces.size() < 2) return;

    // Gaps wider than 2 g shrink to 2 g. Everything in or after stretch k moves left by
    // the excess of the gaps before it.
    std::vector<double> moved(spaces.size(), 0);
    double total = 0;
    for (size_t k = 1; k < spaces.size(); ++k) {
        const float e = float(spaces[k].x1 - spaces[k - 1].x2 - 2 * geo.gap);
        if (spaces[k].x1 - spaces[k - 1].x2 > 2 * geo.gap) total += e;
        moved[k] = total;
    }
    if (total == 0) return;
    forBoxes([&](TLayoutRep *r, bool fam) {
        // A person box moves with the stretch it lies in (the last whose x2 it passes);
        // a frame with the last stretch starting at or before it.
        const double x = r->posx;
        size_t k;
        if (fam) {
            auto it = std::upper_bound(spaces.begin(), spaces.end(), x,
                                       [](double v, const TOccupiedspace &s) { return v < s.x1; });
            k = size_t(it - spaces.begin());
            if (k == 0) return;
            --k;
        } else {
            auto it = std::lower_bound(spaces.begin(), spaces.end(), x,
                                       [](const TOccupiedspace &s, double v) { return s.x2 < v; });
            k = size_t(it - spaces.begin());
            if (k >= spaces.size()) k = spaces.size() - 1;
        }
        r->posx -= moved[k];
    });
}
