// Balancing of a tree chart: family frames between their partners, parents over the
// middle of their children and children under their parents, without overlaps; then
// the chart closes up to the left edge and wide empty stretches shrink.

#include "output/TreeBalancer.h"

#include "output/AncDescTree.h"
#include "output/Connector.h"
#include "output/GraphTree.h"
#include "templates/Layout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <unordered_map>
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
    for (TRep *r : *rep->connectors) {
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

struct TBalanceCache {
    struct Frame {
        TIndiRep *husband = nullptr, *wife = nullptr;
        bool unusual = false;
        bool husbandSeveral = false, wifeSeveral = false;
        std::vector<TIndiRep *> children; // not unusual, not reached twice
    };
    std::vector<std::vector<Frame>> frames;       // per generation, as GenerationFam
    std::vector<std::vector<TIndiRep *>> parents; // per generation, as Generation
    std::unordered_map<const TIndiRep *, std::vector<TIndiRep *>> singleChildren;
    // Per generation, the widths of the first k boxes of the row summed: widths do not
    // change while balancing, so the room between two boxes comes at once.
    std::vector<std::vector<double>> widthSums;
    // For parents of many children: each child's parents and its place among their
    // children, so that moving a child updates their ordered positions.
    std::unordered_map<const TIndiRep *, std::vector<std::pair<const TIndiRep *, int>>> kidOf;
};

namespace
{
constexpr size_t kManyChildren = 32;
}

void TBalanceCacheDeleter::operator()(TBalanceCache *c) const
{
    delete c;
}

namespace
{
std::unique_ptr<TBalanceCache, TBalanceCacheDeleter> makeBalanceCache(TGraphTree &tree)
{
    std::unique_ptr<TBalanceCache, TBalanceCacheDeleter> cache(new TBalanceCache);
    cache->frames.resize(TGraphTree::GenerationCount);
    cache->parents.resize(TGraphTree::GenerationCount);
    cache->widthSums.resize(TGraphTree::GenerationCount);
    for (int gen = tree.genmin; gen <= tree.genmax; ++gen) {
        const size_t k = size_t(gen - TGraphTree::MinGeneration);
        for (TRep *fr : tree.GenerationFam(gen)) {
            auto *F = static_cast<TFamRep *>(fr);
            TBalanceCache::Frame f;
            if (F->connectors)
                for (TRep *r : *F->connectors) {
                    auto *line = static_cast<TConnectorRep *>(r);
                    if (line->rep2 == F &&
                        (line->linktype == ltHusbandFamily || line->linktype == ltWifeFamily)) {
                        auto *partner = dynamic_cast<TIndiRep *>(line->rep1);
                        if (line->linktype == ltHusbandFamily) f.husband = partner;
                        else f.wife = partner;
                        if (line->unusual) f.unusual = true;
                    } else if (line->rep1 == F && line->linktype == ltFamilyChild && !line->unusual) {
                        auto *child = dynamic_cast<TIndiRep *>(line->rep2);
                        if (child && !zolt::HasSeveralParentLinks(child)) f.children.push_back(child);
                    }
                }
            f.husbandSeveral = zolt::HasSeveralPartnerLinks(f.husband);
            f.wifeSeveral = zolt::HasSeveralPartnerLinks(f.wife);
            cache->frames[k].push_back(std::move(f));
        }
        std::vector<double> &sums = cache->widthSums[k];
        sums.push_back(0);
        for (TRep *r : tree.Generation(gen)) {
            sums.push_back(sums.back() + static_cast<TLayoutRep *>(r)->dx);
            auto *R = dynamic_cast<TIndiRep *>(r);
            TIndiRep *P = R ? SingleParentRep(R) : nullptr;
            cache->parents[k].push_back(P);
            if (P && !cache->singleChildren.count(P)) {
                std::vector<TIndiRep *> &kids = cache->singleChildren[P];
                for (TRep *l : *P->connectors) {
                    auto *c = static_cast<TConnectorRep *>(l);
                    if (c->rep1 == P && isSingleParentLink(c->linktype))
                        if (auto *child = dynamic_cast<TIndiRep *>(c->rep2)) kids.push_back(child);
                }
                if (kids.size() > kManyChildren)
                    for (size_t i = 0; i < kids.size(); ++i) cache->kidOf[kids[i]].push_back({P, int(i)});
            }
        }
    }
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
    balanceCache.reset();
    balancingCount = passes;
    BalancerCleanup();
}

bool TGraphTree::BalanceGeneration(int gen)
{
    // Called on its own, the step reads the links for itself.
    std::unique_ptr<TBalanceCache, TBalanceCacheDeleter> ownCache;
    if (!balanceCache) ownCache = makeBalanceCache(*this);
    const TBalanceCache &cache = balanceCache ? *balanceCache : *ownCache;
    const size_t genIndex = size_t(gen - MinGeneration);
    const Geometry geo = geometryOf(*rendersettings);
    const double g = geo.gap;
    bool changed = false;

    // Phase 1: the family frames.
    const Steady::time_point t0 = Steady::now();
    bool famChanged = false;
    TFamRep *prev = nullptr;
    double c = 0, d = 0;
    const TRepList &famRow = GenerationFam(gen);
    const std::vector<TBalanceCache::Frame> &frames = cache.frames[genIndex];
    for (qsizetype fi = 0; fi < famRow.size(); ++fi) {
        auto *F = static_cast<TFamRep *>(famRow.at(fi));
        const TBalanceCache::Frame &links = frames[size_t(fi)];
        TIndiRep *husband = links.husband, *wife = links.wife, *leftChild = nullptr;
        const bool unusual = links.unusual;
        double minChildX = 1e10, maxChildRight = -1e10, target = -1e10;
        for (TIndiRep *child : links.children) {
            if (!leftChild || child->posx < leftChild->posx) leftChild = child;
            minChildX = std::min(minChildX, child->posx);
            maxChildRight = std::max(maxChildRight, rightEdge(child));
        }
        TIndiRep *leftP = husband && (!wife || husband->posx < wife->posx) ? husband : wife;
        TIndiRep *rightP = leftP == husband ? wife : husband;

        // Place the frame.
        if (husband && wife && links.husbandSeveral && !links.wifeSeveral) {
            F->posx = wife->CenterX() - F->dx / 2;
        } else if (husband && wife && links.wifeSeveral && !links.husbandSeveral) {
            F->posx = husband->CenterX() - F->dx / 2;
        } else if (!unusual && leftP && rightP) {
            if (rightEdge(leftP) + g < rightP->posx && leftP->connectors &&
                leftP->connectors->size() == 1)
                leftP->posx = rightP->posx - leftP->dx - g;
            target = (husband->CenterX() + wife->CenterX()) / 2;
            F->posx = target - F->dx / 2;
        } else if (!unusual && leftP) {
            // One known partner: the frame goes under that partner.
            target = leftP->CenterX();
            F->posx = target - F->dx / 2;
        } else {
            F->posx = -10;
        }
        double shift = F->posx < geo.leftEdge ? geo.leftEdge - F->posx : 0;
        if (prev && prev->posx < rightEdge(F) && F->posx < rightEdge(prev) + g)
            shift = rightEdge(prev) + g - F->posx;
        if (shift > 0) F->posx += shift;

        if (target > 0 && F->CenterX() > target + 0.01 && leftP) {
            leftP->posx += F->CenterX() - target;
            famChanged = true;
        }
        double u = minChildX >= d ? (minChildX + maxChildRight) / 2 - F->CenterX() : 0;
        if (leftP && leftP->posx < c) u = 0;
        if (u > 0.01 && !unusual && leftP) {
            leftP->posx += u;
            famChanged = true;
        }
        if (u < -0.01 && leftChild) {
            leftChild->posx += -u;
            maxChildRight += -u;
            famChanged = true;
        }
        d = std::max(d, maxChildRight);
        if (TIndiRep *right = rightP ? rightP : leftP) c = std::max(c, rightEdge(right));
        prev = F;
    }
    if (famChanged) {
        RemoveOverlaps2(gen, 0);
        if (ValidGeneration(gen - 1)) RemoveOverlaps2(gen - 1, 0);
        changed = true;
    }
    const Steady::time_point t1 = Steady::now();
    time_famsum += days(t1 - t0);

    // Phase 2: persons with a single parent line.
    bool indiChanged = false;
    const bool hasUpper = ValidGeneration(gen + 1);
    TRepList *upper = hasUpper ? &Generation(gen + 1) : nullptr;
    TRepList &row = Generation(gen);
    const std::vector<TIndiRep *> &parents = cache.parents[genIndex];
    // The leftmost and rightmost child of a parent of many children come from positions
    // kept in order (equal positions: the earlier line first), updated as boxes move.
    struct Ordered {
        std::set<std::pair<double, int>> lo, hi; // (posx, i) and (-posx, i)
    };
    std::unordered_map<const TIndiRep *, Ordered> ordered;
    auto extremes = [&](const TIndiRep *P, TIndiRep *&Lc, TIndiRep *&Rc) {
        const std::vector<TIndiRep *> &kids = cache.singleChildren.at(P);
        Lc = Rc = nullptr;
        if (kids.size() <= kManyChildren) {
            for (TIndiRep *kid : kids) {
                if (!Lc || kid->posx < Lc->posx) Lc = kid;
                if (!Rc || kid->posx > Rc->posx) Rc = kid;
            }
            return;
        }
        auto it = ordered.find(P);
        if (it == ordered.end()) {
            it = ordered.emplace(P, Ordered{}).first;
            for (size_t i = 0; i < kids.size(); ++i) {
                it->second.lo.insert({kids[i]->posx, int(i)});
                it->second.hi.insert({-kids[i]->posx, int(i)});
            }
        }
        Lc = kids[size_t(it->second.lo.begin()->second)];
        Rc = kids[size_t(it->second.hi.begin()->second)];
    };
    auto move = [&](TIndiRep *X, double by) {
        const double old = X->posx;
        X->posx += by;
        auto k = cache.kidOf.find(X);
        if (k == cache.kidOf.end()) return;
        for (const auto &[P, i] : k->second) {
            auto it = ordered.find(P);
            if (it == ordered.end()) continue;
            it->second.lo.erase({old, i});
            it->second.hi.erase({-old, i});
            it->second.lo.insert({X->posx, i});
            it->second.hi.insert({-X->posx, i});
        }
    };
    for (size_t k = 0; k < parents.size(); ++k) {
        TIndiRep *P = parents[k];
        if (!P) continue;
        TIndiRep *Lc, *Rc;
        extremes(P, Lc, Rc);
        if (!Lc) continue;
        double l = (Lc->CenterX() + Rc->CenterX()) / 2 - P->CenterX();
        if (l > 0.01) {
            const int i = upper ? indexIn(P, *upper) : -1;
            l = std::min(l, upper ? FreeSpace(gen + 1, i, i + 1) : 0.0);
            move(P, l);
            indiChanged = true;
        } else if (l < -0.01) {
            const int iL = indexIn(Lc, row), iR = indexIn(Rc, row);
            const double o = FreeSpace(gen, iL, iR < 0 ? -1 : iR + 1);
            if (-l > o) l = -o;
            move(Lc, -l);
            indiChanged = true;
        }
    }
    if (indiChanged) {
        if (hasUpper) RemoveOverlaps2(gen + 1, 0);
        RemoveOverlaps2(gen, 0);
        changed = true;
    }
    time_indisum += days(Steady::now() - t1);
    return changed;
}

double TGraphTree::FreeSpace(int g, int i, int n)
{
    if (i < 0 || n < 0) return 0;
    const TRepList &list = Generation(g);
    const int count = int(list.size());
    if (i >= count || i + 1 >= count || n >= count) return 1000;
    if (n <= i) return 0;
    const double gap = geometryOf(*rendersettings).gap;
    if (balanceCache) {
        // The positions in the sum cancel out but for the two ends.
        const std::vector<double> &sums = balanceCache->widthSums[size_t(g - MinGeneration)];
        if (sums.size() == size_t(count) + 1)
            return static_cast<TLayoutRep *>(list.at(n))->posx -
                   static_cast<TLayoutRep *>(list.at(i))->posx - (sums[size_t(n)] - sums[size_t(i)]) -
                   (n - i) * gap;
    }
    double sum = 0;
    for (int k = i; k < n; ++k) {
        auto *a = static_cast<TLayoutRep *>(list.at(k));
        auto *b = static_cast<TLayoutRep *>(list.at(k + 1));
        sum += b->posx - a->posx - a->dx - gap;
    }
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
