#include "output/LineRouter.h"

#include "output/Connector.h"
#include "output/GraphTree.h"
#include "output/OutputHost.h"
#include "templates/Layout.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>

TLineRouter::~TLineRouter()
{
    for (const auto &b : blocks)
        for (TConnectorRep *c : b->connectors)
            if (c->routerblock == b.get()) c->routerblock = nullptr;
}

namespace
{
void grow(TRouterblock &b, float l, float r)
{
    b.leftx = std::min(b.leftx, l);
    b.rightx = std::max(b.rightx, r);
}

float centreOf(const TLayoutRep *r)
{
    return float(r->posx + r->dx / 2);
}
} // namespace

void TLineRouter::Add(TConnectorRep *conn, TLayoutRep *mainrep, TLayoutRep *LinkedRep)
{
    TRouterblock *b = byMain.value(mainrep);
    if (b) {
        grow(*b, float(mainrep->posx), float(mainrep->posx + mainrep->dx));
    } else {
        blocks.push_back(std::make_unique<TRouterblock>());
        b = blocks.back().get();
        b->mainrep = mainrep;
        byMain.insert(mainrep, b);
        if (LinkedRep) {
            b->leftx = float(mainrep->posx);
            b->rightx = float(mainrep->posx + mainrep->dx);
        } else {
            b->leftx = b->rightx = centreOf(mainrep);
        }
    }
    if (LinkedRep) {
        grow(*b, float(LinkedRep->posx), float(LinkedRep->posx + LinkedRep->dx));
        b->linkedreps.append(LinkedRep);
    } else {
        const float m = centreOf(mainrep);
        grow(*b, m - kReserve, m + kReserve);
    }
    b->connectors.append(conn);
    conn->routerblock = b;
}

void TLineRouter::JoinByLinkedRep()
{
    const int n = int(blocks.size());
    // For each linked box, the blocks holding it in order; a block merged away is dead.
    QHash<const TLayoutRep *, std::vector<int>> holders;
    for (int i = 0; i < n; ++i)
        for (TLayoutRep *l : blocks[size_t(i)]->linkedreps) {
            std::vector<int> &v = holders[l];
            if (v.empty() || v.back() != i) v.push_back(i);
        }
    std::vector<char> alive(static_cast<size_t>(n), 1);
    auto firstAfter = [&](const TLayoutRep *l, int i) {
        const std::vector<int> &v = holders[l];
        for (auto it = std::upper_bound(v.begin(), v.end(), i); it != v.end(); ++it)
            if (alive[size_t(*it)]) return *it;
        return -1;
    };
    auto merge = [&](TRouterblock &b, int j, TLayoutRep *shared) {
        TRouterblock &c = *blocks[size_t(j)];
        grow(b, c.leftx, c.rightx);
        b.joinedby = shared;
        b.linkedreps.append(c.linkedreps);
        for (TConnectorRep *line : c.connectors) {
            b.connectors.append(line);
            line->routerblock = &b;
        }
        alive[size_t(j)] = 0;
    };
    for (int i = 0; i < n; ++i) {
        if (!alive[size_t(i)]) continue;
        TRouterblock &b = *blocks[size_t(i)];
        if (!b.joinedby) {
            // The earliest later block sharing any of b's boxes; the shared box is the
            // first of b's that it holds.
            int best = -1;
            for (TLayoutRep *l : b.linkedreps) {
                const int j = firstAfter(l, i);
                if (j >= 0 && (best < 0 || j < best)) best = j;
            }
            if (best < 0) continue;
            TLayoutRep *shared = nullptr;
            for (TLayoutRep *l : b.linkedreps)
                if (blocks[size_t(best)]->linkedreps.contains(l)) {
                    shared = l;
                    break;
                }
            merge(b, best, shared);
        }
        for (int j; (j = firstAfter(b.joinedby, i)) >= 0;) merge(b, j, b.joinedby);
    }
    std::vector<std::unique_ptr<TRouterblock>> kept;
    for (int i = 0; i < n; ++i)
        if (alive[size_t(i)]) kept.push_back(std::move(blocks[size_t(i)]));
    blocks = std::move(kept);
    byMain.clear();
    for (const auto &b : blocks)
        if (!byMain.contains(b->mainrep)) byMain.insert(b->mainrep, b.get());
}

namespace
{
// The blocks of a router in list order, as a tree of their stretches: the least left
// end and the greatest right end under each node, so that the next block overlapping a
// stretch is found without walking past every block in between. A placed block leaves.
class TOverlapTree
{
public:
    TOverlapTree(const std::vector<float> &left, const std::vector<float> &right)
    {
        count = int(left.size());
        while (size < count) size *= 2;
        lo.assign(size_t(2 * size), INFINITY);
        hi.assign(size_t(2 * size), -INFINITY);
        std::copy(left.begin(), left.end(), lo.begin() + size);
        std::copy(right.begin(), right.end(), hi.begin() + size);
        for (int k = size - 1; k >= 1; --k) update(k);
    }
    void remove(int i)
    {
        int k = size + i;
        lo[size_t(k)] = INFINITY;
        hi[size_t(k)] = -INFINITY;
        for (k /= 2; k >= 1; k /= 2) update(k);
    }
    int next(int from, float l, float r) const { return from < count ? find(1, 0, size, from, l, r) : -1; }

private:
    int find(int node, int nodeLo, int nodeHi, int from, float l, float r) const
    {
        if (nodeHi <= from || lo[size_t(node)] >= r || hi[size_t(node)] <= l) return -1;
        if (nodeHi - nodeLo == 1) return nodeLo;
        const int mid = (nodeLo + nodeHi) / 2;
        const int k = find(2 * node, nodeLo, mid, from, l, r);
        return k >= 0 ? k : find(2 * node + 1, mid, nodeHi, from, l, r);
    }
    void update(int k)
    {
        lo[size_t(k)] = std::min(lo[size_t(2 * k)], lo[size_t(2 * k + 1)]);
        hi[size_t(k)] = std::max(hi[size_t(2 * k)], hi[size_t(2 * k + 1)]);
    }
    int count = 0, size = 1;
    std::vector<float> lo, hi;
};

// The open blocks, once every one overlaps every other, as a tree of bounds on what the
// blocks under each node could bring to a meeting: their stretches, the centres of their
// linked boxes, how many of those each has, and their width per line. A search for the
// first block that beats a champion passes over every node that can hold none.
class TBoundsTree
{
public:
    struct Bounds {
        float minLeft = INFINITY, maxLeft = -INFINITY, minRight = INFINITY, maxRight = -INFINITY;
        float minCentre = INFINITY, maxCentre = -INFINITY, minPerLine = INFINITY;
        int minCount = std::numeric_limits<int>::max(), maxCount = -1; // -1: no block
    };

    explicit TBoundsTree(int count) : count(count)
    {
        while (size < count) size *= 2;
        node.resize(size_t(2 * size));
    }
    Bounds &leaf(int i) { return node[size_t(size + i)]; }
    void build()
    {
        for (int k = size - 1; k >= 1; --k) join(k);
    }
    void remove(int i)
    {
        node[size_t(size + i)] = Bounds();
        for (int k = (size + i) / 2; k >= 1; k /= 2) join(k);
    }
    // The first block from `from` on for which wins(i) holds, visiting only nodes for
    // which may(bounds) holds; -1 when there is none.
    template <typename May, typename Wins> int first(int from, const May &may, const Wins &wins) const
    {
        return from < count ? find(1, 0, size, from, may, wins) : -1;
    }

private:
    template <typename May, typename Wins>
    int find(int k, int lo, int hi, int from, const May &may, const Wins &wins) const
    {
        if (hi <= from || !may(node[size_t(k)])) return -1;
        if (hi - lo == 1) return wins(lo) ? lo : -1;
        const int mid = (lo + hi) / 2;
        const int r = find(2 * k, lo, mid, from, may, wins);
        return r >= 0 ? r : find(2 * k + 1, mid, hi, from, may, wins);
    }
    void join(int k)
    {
        const Bounds &a = node[size_t(2 * k)], &b = node[size_t(2 * k + 1)];
        Bounds &r = node[size_t(k)];
        r.minLeft = std::min(a.minLeft, b.minLeft);
        r.maxLeft = std::max(a.maxLeft, b.maxLeft);
        r.minRight = std::min(a.minRight, b.minRight);
        r.maxRight = std::max(a.maxRight, b.maxRight);
        r.minCentre = std::min(a.minCentre, b.minCentre);
        r.maxCentre = std::max(a.maxCentre, b.maxCentre);
        r.minPerLine = std::min(a.minPerLine, b.minPerLine);
        r.minCount = std::min(a.minCount, b.minCount);
        r.maxCount = std::max(a.maxCount, b.maxCount);
    }
    int count = 0, size = 1;
    std::vector<Bounds> node;
};
} // namespace

void TLineRouter::Route(TRouteType routetype)
{
    rows = 0;
    const int n = int(blocks.size());
    if (!n) return;
    for (const auto &b : blocks) b->row = 0;

    // What the decisions read stays as it is while routing: the stretches, the width per
    // line, and the centres of the linked boxes in rising order.
    struct Info {
        float left, right, perLine, centre; // centre: the only one, when there is one
        int firstCentre, centreCount;
    };
    std::vector<Info> info(static_cast<size_t>(n));
    std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    std::vector<float> centres;
    bool finite = true; // no NaN, which would make the bounds below unsound
    for (int i = 0; i < n; ++i) {
        const TRouterblock &b = *blocks[size_t(i)];
        Info &f = info[size_t(i)];
        f.left = left[size_t(i)] = b.leftx;
        f.right = right[size_t(i)] = b.rightx;
        f.perLine = (b.rightx - b.leftx) / float(std::max<qsizetype>(b.connectors.size(), 1));
        f.firstCentre = int(centres.size());
        for (const TLayoutRep *r : b.linkedreps) centres.push_back(centreOf(r));
        for (auto c = centres.begin() + f.firstCentre; c != centres.end(); ++c) finite = finite && !std::isnan(*c);
        finite = finite && !std::isnan(f.left) && !std::isnan(f.right) && !std::isnan(f.perLine);
        f.centreCount = int(centres.size()) - f.firstCentre;
        std::sort(centres.begin() + f.firstCentre, centres.end());
        f.centre = f.centreCount ? centres[size_t(f.firstCentre)] : 0;
    }
    // How many of the linked boxes of block `of` have their centre inside block in's stretch.
    auto centresInside = [&](const Info &of, const Info &in) __attribute__((always_inline)) {
        const float l = in.left, r = in.right;
        if (of.centreCount == 1) return int(of.centre >= l && of.centre <= r);
        const float *from = centres.data() + of.firstCentre, *to = from + of.centreCount;
        if (to - from <= 8) {
            int count = 0;
            for (; from != to; ++from)
                if (*from >= l && *from <= r) ++count;
            return count;
        }
        return int(std::upper_bound(from, to, r) - std::lower_bound(from, to, l));
    };
    auto overlap = [&](const Info &a, const Info &b) __attribute__((always_inline)) {
        return a.left < b.right && b.left < a.right;
    };
    // Whether block i, met by the later block j, gives way.
    const bool moreOfMineLoses = (routetype == rtBottomUp) != MainRepIsTop;
    auto givesWay = [&](int i, int j) __attribute__((always_inline)) {
        const Info &a = info[size_t(i)], &b = info[size_t(j)];
        const int nb = centresInside(a, b), nc = centresInside(b, a);
        if (nc < nb) return moreOfMineLoses;
        if (nb < nc) return !moreOfMineLoses;
        return b.perLine <= a.perLine;
    };

    // Each round, every open block in list order meets the later open blocks whose
    // stretch overlaps its own, nearest first, until it gives way; a block that gave way
    // sits the round out. The blocks that never gave way take the round's row.
    const bool topDown = routetype == rtTopDown;
    std::vector<char> gives(static_cast<size_t>(n), 0); // gave way this round
    std::vector<int> open(static_cast<size_t>(n)), place(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) open[size_t(i)] = place[size_t(i)] = i;
    std::vector<int> still;
    still.reserve(open.size());
    TOverlapTree tree(left, right);
    // The meetings of a round in order. The next round meets the same pairs in the same
    // way up to the first meeting with a block placed since, so it takes over those
    // meetings' outcomes and goes on from there.
    struct Meeting {
        int i, j, loser;
    };
    std::vector<Meeting> meetings;
    bool clique = false;
    for (;;) {
        if (pacer && pacer->Tick(percent)) break;
        rows += topDown ? 1 : -1;
        const int m = int(open.size());
        if (finite && m > 1) {
            float maxLeft = -INFINITY, minRight = INFINITY;
            for (int i : open) {
                maxLeft = std::max(maxLeft, info[size_t(i)].left);
                minRight = std::min(minRight, info[size_t(i)].right);
            }
            if (maxLeft < minRight) {
                clique = true;
                break;
            }
        }
        // The next open block from place q of the open list on that overlaps block i and
        // has not given way: the next few places are tried first, as neighbours mostly
        // overlap, then the tree.
        auto nextRival = [&](int i, int q) __attribute__((always_inline)) {
            constexpr int kNear = 8;
            const Info &a = info[size_t(i)];
            for (const int end = std::min(m, q + kNear); q < end; ++q) {
                const int k = open[size_t(q)];
                if (overlap(a, info[size_t(k)]) && !gives[size_t(k)]) return k;
            }
            if (q >= m) return -1;
            for (int k = open[size_t(q)]; (k = tree.next(k, a.left, a.right)) >= 0; ++k)
                if (!gives[size_t(k)]) return k;
            return -1;
        };
        // Block i meets its rivals after block j.
        auto meet = [&](int i, int j) {
            while (!gives[size_t(i)] && (j = nextRival(i, place[size_t(j)] + 1)) >= 0) {
                const int loser = givesWay(i, j) ? i : j;
                gives[size_t(loser)] = 1;
                meetings.push_back({i, j, loser});
            }
        };
        int p = 0;
        if (!meetings.empty()) {
            for (const Meeting &e : meetings) gives[size_t(e.loser)] = 1;
            const Meeting &last = meetings.back();
            if (last.loser != last.i) meet(last.i, last.j);
            p = place[size_t(last.i)] + 1;
        }
        for (; p < m; ++p) {
            const int i = open[size_t(p)];
            if (!gives[size_t(i)]) meet(i, i);
        }
        int gaveWay = 0, placed = 0;
        still.clear();
        for (int i : open) {
            if (gives[size_t(i)]) {
                ++gaveWay;
                gives[size_t(i)] = 0;
                place[size_t(i)] = int(still.size());
                still.push_back(i);
            } else {
                blocks[size_t(i)]->row = rows;
                tree.remove(i);
                ++placed;
            }
        }
        open.swap(still);
        size_t same = 0;
        while (same < meetings.size() && blocks[size_t(meetings[same].i)]->row == 0 &&
               blocks[size_t(meetings[same].j)]->row == 0)
            ++same;
        meetings.resize(same);
        // Every decision leaves one of two open blocks in place, so each round places one.
        Q_ASSERT(placed > 0);
        if (!gaveWay || !placed) break;
    }
    if (clique) {
        // Every open block overlaps every other, so a round is a chain of champions: the
        // first open block meets each later one in turn until one beats it, that one goes
        // on, and the last champion alone takes the row. The chain up to the block before
        // the winner stays the same in the next round; beater[q] is the first later open
        // block that beats the block at place q of the open list (-1: none; -2: not yet
        // looked for), and it stays right as long as that block is open.
        const int m = int(open.size());
        TBoundsTree bounds(m);
        for (int q = 0; q < m; ++q) {
            const Info &f = info[size_t(open[size_t(q)])];
            TBoundsTree::Bounds &b = bounds.leaf(q);
            b.minLeft = b.maxLeft = f.left;
            b.minRight = b.maxRight = f.right;
            b.minPerLine = f.perLine;
            b.minCount = b.maxCount = f.centreCount;
            if (f.centreCount) {
                b.minCentre = centres[size_t(f.firstCentre)];
                b.maxCentre = centres[size_t(f.firstCentre + f.centreCount - 1)];
            }
        }
        bounds.build();
        // How many centres of the block lie in l..r.
        auto countIn = [&](const Info &of, float l, float r) {
            if (!(l <= r)) return 0;
            const float *from = centres.data() + of.firstCentre, *to = from + of.centreCount;
            return int(std::upper_bound(from, to, r) - std::lower_bound(from, to, l));
        };
        std::vector<char> alive(static_cast<size_t>(m), 1);
        std::vector<int> beater(static_cast<size_t>(m), -2), chain;
        // The first open block from place `from` on that beats the block at place q.
        auto findBeater = [&](int q, int from) {
            const int c = open[size_t(q)];
            const Info &ci = info[size_t(c)];
            // Bounds on what a block under the node finds in a meeting with c: how many of
            // c's centres lie in its stretch (nb) and of its centres in c's stretch (nc).
            auto may = [&](const TBoundsTree::Bounds &s) {
                if (s.maxCount < 0) return false;
                const int nbLo = countIn(ci, s.maxLeft, s.minRight), nbHi = countIn(ci, s.minLeft, s.maxRight);
                int ncLo = 0, ncHi = s.maxCount;
                if (s.minCentre > ci.right || s.maxCentre < ci.left) ncHi = 0;
                else if (s.minCentre >= ci.left && s.maxCentre <= ci.right) ncLo = s.minCount;
                if (moreOfMineLoses ? ncLo < nbHi : nbLo < ncHi) return true;
                return std::max(nbLo, ncLo) <= std::min(nbHi, ncHi) && s.minPerLine <= ci.perLine;
            };
            return bounds.first(from, may, [&](int k) { return givesWay(c, open[size_t(k)]); });
        };
        int first = 0;
        for (int left = m; left > 0; --left) {
            if (left < m) {
                if (pacer && pacer->Tick(percent)) break;
                rows += topDown ? 1 : -1;
            }
            if (chain.empty()) chain.push_back(first);
            for (;;) {
                const int q = chain.back();
                int &b = beater[size_t(q)];
                if (b == -2 || (b >= 0 && !alive[size_t(b)])) b = findBeater(q, b == -2 ? q + 1 : b + 1);
                if (b < 0) break;
                chain.push_back(b);
            }
            const int w = chain.back();
            chain.pop_back();
            blocks[size_t(open[size_t(w)])]->row = rows;
            alive[size_t(w)] = 0;
            bounds.remove(w);
            while (first < m && !alive[size_t(first)]) ++first;
        }
    }
    if (!topDown) {
        rows = -rows;
        for (const auto &b : blocks) b->row += rows + 1;
    }
}

void TGraphTree::Router()
{
    const TRenderSettings &rs = *rendersettings;
    auto frameOf = [](const std::unique_ptr<TRenderContents> &c) -> const TRenderFrame * {
        return c ? c->basicframe.get() : nullptr;
    };
    const TRenderFrame *bg = frameOf(rs.BackgroundContents);
    const TRenderFrame *indi = frameOf(rs.IndiContents);
    const TRenderFrame *fam = frameOf(rs.MarriageContents);
    const int indiBottom = indi ? indi->MarginBottom() : 0, indiTop = indi ? indi->MarginTop() : 0;
    const int famBottom = fam ? fam->MarginBottom() : 0, famTop = fam ? fam->MarginTop() : 0;
    constexpr float kChannel = 3;

    auto generationOf = [](const TLayoutRep *r) {
        if (auto *ir = dynamic_cast<const TIndiRep *>(r)) return ir->generation;
        if (auto *fr = dynamic_cast<const TFamRep *>(r)) return fr->generation;
        return MaxGeneration + 1;
    };
    auto isPartnerLine = [](const TConnectorRep *c) {
        return c->linktype == ltHusbandFamily || c->linktype == ltWifeFamily;
    };
    // The lines that leave their pair of rows, from the top row down, filed under each
    // generation whose routing takes them, with their box there: a partner line in the
    // rows of both its boxes, a child line in its parent's row and above its child.
    struct Unusual {
        TConnectorRep *line;
        TLayoutRep *box;
    };
    std::vector<std::vector<Unusual>> unusualAt(size_t(genmax - genmin + 1));
    auto file = [&](int g, TConnectorRep *c, TLayoutRep *box) {
        if (g >= genmin && g <= genmax) unusualAt[size_t(g - genmin)].push_back({c, box});
    };
    for (int g = genmax; g >= genmin; --g)
        for (TRep *r : Connectors(g)) {
            auto *c = static_cast<TConnectorRep *>(r);
            if (!c->unusual) continue;
            c->routerblock = nullptr;
            const int g1 = generationOf(c->rep1), g2 = generationOf(c->rep2);
            if (isPartnerLine(c)) {
                file(g1, c, c->rep1);
                if (g2 != g1) file(g2, c, c->rep2);
            } else if (c->linktype == ltFamilyChild || c->linktype == ltFatherChild ||
                       c->linktype == ltMotherChild) {
                file(g1, c, c->rep1);
                if (g2 + 1 != g1) file(g2 + 1, c, c->rep2);
            }
        }

    float y = float((bg ? bg->PaddingTop() : 0) + rs.TopMargin + (headerrep ? headerrep->dy : 0));
    for (int i = genmax; i >= genmin; --i) {
        // Routing is the work from 80 to 95 percent.
        if (pacer.Step(80 + (genmax - i) * 15 / std::max(genmax - genmin + 1, 1))) return;
        float bottom = y;
        for (TRep *r : Generation(i)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            rep->posy = y;
            bottom = std::max(bottom, float(y + rep->dy + indiBottom));
        }
        TLineRouter A(false), B(true);
        A.pacer = B.pacer = &pacer;
        A.percent = B.percent = 80 + (genmax - i) * 15 / std::max(genmax - genmin + 1, 1);
        for (TRep *r : Connectors(i)) {
            auto *c = static_cast<TConnectorRep *>(r);
            c->routerblock = nullptr;
            if (c->unusual) continue;
            if (isPartnerLine(c)) A.Add(c, c->rep2, c->rep1);
            else B.Add(c, c->rep1, c->rep2);
        }
        for (const Unusual &u : unusualAt[size_t(i - genmin)])
            (isPartnerLine(u.line) ? A : B).Add(u.line, u.box, nullptr);
        A.JoinByLinkedRep();
        A.Route(rtTopDown);
        if (pacer.Cancelled()) return;
        for (int k = 0; k < A.Count(); ++k) {
            const TRouterblock &b = *A.Block(k);
            const float liney = bottom + float(b.row - 1) * kChannel;
            for (TConnectorRep *c : b.connectors) {
                if (c->unusual && dynamic_cast<TFamRep *>(c->rep2) && generationOf(c->rep2) == i)
                    c->hinty2 = liney;
                else
                    c->hinty = liney;
            }
        }
        const float famY = bottom + float(std::max(A.rows - 1, 0)) * kChannel + float(famTop);
        for (TRep *r : GenerationFam(i)) {
            auto *rep = static_cast<TLayoutRep *>(r);
            rep->posy = famY;
            bottom = std::max(bottom, float(famY + rep->dy + famBottom));
        }
        B.Route(rtBottomUp);
        if (pacer.Cancelled()) return;
        for (int k = 0; k < B.Count(); ++k) {
            const TRouterblock &b = *B.Block(k);
            const float liney = bottom + float(b.row - 1) * kChannel;
            for (TConnectorRep *c : b.connectors) {
                if (c->unusual && dynamic_cast<TIndiRep *>(c->rep2) && generationOf(c->rep2) == i - 1)
                    c->hinty2 = liney;
                else
                    c->hinty = liney;
            }
        }
        y = bottom + float(std::max(B.rows - 1, 0)) * kChannel + float(indiTop);
    }
    CalcConnectorPoints(0, 0);
    CalcTreeSize(0, 0);
}
