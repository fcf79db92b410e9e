#pragma once

// Channels for the connector lines between two rows of a tree chart. The lines of one
// box form a block; blocks whose horizontal runs overlap get different rows, 3 mm
// apart.

#include <QHash>
#include <QList>
#include <memory>
#include <vector>

class TConnectorRep;
class TLayoutRep;
namespace zolt
{
class TProgressPacer;
}

struct TRouterblock {
    TLayoutRep *mainrep = nullptr;
    QList<TLayoutRep *> linkedreps;
    QList<TConnectorRep *> connectors;
    TLayoutRep *joinedby = nullptr;
    float leftx = 0, rightx = 0;
    int row = 0;
};

enum TRouteType { rtTopDown, rtBottomUp };

class TLineRouter
{
public:
    // Width reserved on each side of the centre of a box whose line has no other end.
    static constexpr float kReserve = 15;

    explicit TLineRouter(bool AMainRepIsTop) : MainRepIsTop(AMainRepIsTop) {}
    // The lines forget their block.
    ~TLineRouter();
    TLineRouter(const TLineRouter &) = delete;
    TLineRouter &operator=(const TLineRouter &) = delete;

    // Enters the line into the block of its main box (the first one, made when missing).
    void Add(TConnectorRep *conn, TLayoutRep *mainrep, TLayoutRep *LinkedRep);
    // Merges blocks that share a linked box into the earlier one.
    void JoinByLinkedRep();
    // Gives every block a row, 1..rows.
    void Route(TRouteType routetype);

    int Count() const { return int(blocks.size()); }
    TRouterblock *Block(int i) const { return blocks[size_t(i)].get(); }

    int rows = 0;
    bool MainRepIsTop;
    // Asked between rounds, at this percent; a cancel ends routing with blocks left
    // without a row.
    zolt::TProgressPacer *pacer = nullptr;
    int percent = 0;

private:
    std::vector<std::unique_ptr<TRouterblock>> blocks;
    QHash<const TLayoutRep *, TRouterblock *> byMain;
};
