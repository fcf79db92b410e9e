#include "output/LineRouter.h"

#include "output/Connector.h"
#include "output/GraphTree.h"
#include "templates/Layout.h"

#include <QtGlobal>
#include <algorithm>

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

void TLineRouter::Route(TRouteType routetype)
{
    rows = 0;
    const int n = int(blocks.size());
    if (!n) return;
    for (const auto &b : blocks) b->row = 0;

    // The stretches stay as they are: find the overlapping pairs once. later[i] holds the
    // blocks after i (in list order) whose stretch overlaps block i's.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return blocks[size_t(a)]->leftx < blocks[size_t(b)]->leftx;
    });
    std::vector<std::vector<int>> later(static_cast<size_t>(n));
    for (size_t k = 0; k < order.size(); ++k) {
        const TRouterblock &a = *blocks[size_t(order[k])];
        for (size_t m = k + 1; m < order.size(); ++m) {
            const TRouterblock &b = *blocks[size_t(order[m])];
            if (b.leftx >= a.rightx) break;
            if (a.leftx < b.rightx && b.leftx < a.rightx) {
                const int lo = std::min(order[k], order[m]), hi = std::max(order[k], order[m]);
                later[size_t(lo)].push_back(hi);
            }
        }
    }
    for (auto &v : later) std::sort(v.begin(), v.end());

    auto centresInside = [](const TRouterblock &of, const TRouterblock &in) {
        int count = 0;
        for (const TLayoutRep *r : of.linkedreps) {
            const float m = centreOf(r);
            if (m >= in.leftx && m <= in.rightx) ++count;
        }
        return count;
    };
    const bool topDown = routetype == rtTopDown;
    for (;;) {
        rows += topDown ? 1 : -1;
        for (const auto &b : blocks) b->colliding = false;
        for (int i = 0; i + 1 < n; ++i) {
            TRouterblock &b = *blocks[size_t(i)];
            for (int j : later[size_t(i)]) {
                if (b.row != 0 || b.colliding) break;
                TRouterblock &c = *blocks[size_t(j)];
                if (c.row != 0 || c.colliding) continue;
                const int nb = centresInside(b, c), nc = centresInside(c, b);
                bool bGives;
                if (nc < nb) bGives = (routetype == rtBottomUp) != MainRepIsTop;
                else if (nb < nc) bGives = (routetype == rtTopDown) != MainRepIsTop;
                else
                    bGives = (c.rightx - c.leftx) / float(std::max<qsizetype>(c.connectors.size(), 1)) <=
                             (b.rightx - b.leftx) / float(std::max<qsizetype>(b.connectors.size(), 1));
                (bGives ? b : c).colliding = true;
            }
        }
        int gaveWay = 0, placed = 0;
        for (const auto &b : blocks) {
            if (b->row != 0) continue;
            if (b->colliding) {
                ++gaveWay;
                b->colliding = false;
            } else {
                b->row = rows;
                ++placed;
            }
        }
        // Every decision leaves one of two open blocks in place, so each round places one.
        Q_ASSERT(placed > 0);
        if (!gaveWay || !placed) break;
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

    // The lines that leave their pair of rows, from the top row down.
    QList<TConnectorRep *> unusualLines;
    for (int g = genmax; g >= genmin; --g)
        for (TRep *r : Connectors(g))
            if (auto *c = static_cast<TConnectorRep *>(r); c->unusual) unusualLines.append(c);
    auto generationOf = [](const TLayoutRep *r) {
        if (auto *ir = dynamic_cast<const TIndiRep *>(r)) return ir->generation;
        if (auto *fr = dynamic_cast<const TFamRep *>(r)) return fr->generation;
        return MaxGeneration + 1;
    };
    auto isPartnerLine = [](const TConnectorRep *c) {
        return c->linktype == ltHusbandFamily || c->linktype == ltWifeFamily;
    };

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
        for (TRep *r : Connectors(i)) {
            auto *c = static_cast<TConnectorRep *>(r);
            c->routerblock = nullptr;
            if (c->unusual) continue;
            if (isPartnerLine(c)) A.Add(c, c->rep2, c->rep1);
            else B.Add(c, c->rep1, c->rep2);
        }
        for (TConnectorRep *c : unusualLines) {
            c->routerblock = nullptr;
            const int g1 = generationOf(c->rep1), g2 = generationOf(c->rep2);
            if (isPartnerLine(c)) {
                if (g1 == i) A.Add(c, c->rep1, nullptr);
                else if (g2 == i) A.Add(c, c->rep2, nullptr);
            } else if (c->linktype == ltFamilyChild || c->linktype == ltFatherChild ||
                       c->linktype == ltMotherChild) {
                if (g1 == i) B.Add(c, c->rep1, nullptr);
                else if (g2 == i - 1) B.Add(c, c->rep2, nullptr);
            }
        }
        A.JoinByLinkedRep();
        A.Route(rtTopDown);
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
