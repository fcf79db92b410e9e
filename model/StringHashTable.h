#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// A character trie for 8-bit keys (despite the name, no hashing is involved):
// one node per key character, siblings chained through `next`, children below
// through `down`. Keys compare byte by byte, case-sensitive.
//
// A node can be referenced before it carries a payload: Add(key, 0) makes the
// path and returns its end node; a later Add(key, value) stores the value in
// that same node. Node references stay valid until Clear or destruction.

struct TStringHashTableEntry {
    TStringHashTableEntry *next = nullptr; // next sibling
    TStringHashTableEntry *down = nullptr; // first child
    // The payload: one storage seen as an integer or as a pointer; 0 = none.
    std::intptr_t payload = 0;
    unsigned char character = 0;
    bool isinpool = false;

    int num() const { return static_cast<int>(payload); }
    void *ptr() const { return reinterpret_cast<void *>(payload); }
    void setNum(int v) { payload = v; }
    void setPtr(void *p) { payload = reinterpret_cast<std::intptr_t>(p); }
};

using pStringHashTableEntry = TStringHashTableEntry *;

// Signatures of the walk procedures (any callable of this shape is accepted).
using TWalkFunc = void (*)(int);
using TWalkPointerFunc = void (*)(void *);

class TStringHashTable
{
public:
    TStringHashTable();
    ~TStringHashTable();
    TStringHashTable(const TStringHashTable &) = delete;
    TStringHashTable &operator=(const TStringHashTable &) = delete;

    // Drops every node; references handed out before become invalid. Pool nodes
    // already used are not handed out again.
    void Clear();
    // One block for numentries nodes, used before the heap. Call once, right after
    // construction.
    void ReserveMemoryPool(int numentries);

    // Makes sure the path of s exists and returns its end node. A non-zero num
    // (non-null ptr) becomes the payload; 0 (null) keeps an existing one. The empty
    // key returns the root and stores nothing.
    pStringHashTableEntry Add(const QByteArray &s, int num);
    pStringHashTableEntry AddPointer(const QByteArray &s, void *ptr);
    // Makes sure the path exists and clears its payload.
    void SetNull(const QByteArray &s);

    // Payload of exactly the key s; 0 / null when absent or empty.
    int Get(const QByteArray &s) const;
    void *GetPointer(const QByteArray &s) const;
    // Zero-terminated form: follows the characters of s as far as the trie has them
    // and answers the payload of the last node reached ("BIRTH" finds "BIRT"); 0 when
    // the first character is unknown. Note that a string literal picks this form.
    int Get(const char *s) const;
    // True when the whole path of s exists, with or without payload.
    bool HasHash(const QByteArray &s) const;

    // While set, adds and look-ups above may run on several threads at once: threads
    // that build records ahead of a read enter ids while the reading thread looks
    // them up. Nodes are then linked in with compare-and-swap, so no thread waits for
    // another. Sort, Clear and the walks must not run meanwhile. Nodes never move, so
    // the last path kept for the unshared adds stays valid across a shared spell.
    void SetShared(bool shared) { FShared = shared; }

    // Orders the siblings under every node by a locale-aware, case-insensitive
    // comparison of their characters (Windows-1252).
    void Sort();

    // Calls walk once per node with a payload, a key before its extensions and
    // siblings in chain order.
    template <typename F> void Walk(F &&walk) const
    {
        using Fn = std::remove_reference_t<F>;
        walkNodes(
            [](void *ctx, std::intptr_t v) { (*static_cast<Fn *>(ctx))(static_cast<int>(v)); },
            const_cast<void *>(static_cast<const void *>(std::addressof(walk))));
    }
    template <typename F> void WalkPointer(F &&walk) const
    {
        using Fn = std::remove_reference_t<F>;
        walkNodes([](void *ctx,
                     std::intptr_t v) { (*static_cast<Fn *>(ctx))(reinterpret_cast<void *>(v)); },
                  const_cast<void *>(static_cast<const void *>(std::addressof(walk))));
    }

    // Calls walk(key, node) once per node, with or without payload, key being the
    // characters from the root to node.
    template <typename F> void WalkKeys(F &&walk) const
    {
        std::vector<std::pair<const TStringHashTableEntry *, qsizetype>> pending;
        QByteArray key;
        if (root->down) pending.emplace_back(root->down, 0);
        while (!pending.empty()) {
            const auto [node, depth] = pending.back();
            pending.pop_back();
            key.truncate(depth);
            key.append(char(node->character));
            walk(std::as_const(key), node);
            if (node->next) pending.emplace_back(node->next, depth);
            if (node->down) pending.emplace_back(node->down, depth + 1);
        }
    }
    // Number of nodes with a payload.
    int Count() const;
    // Nodes made since construction or the last Clear, the root included.
    int NodeCount() const { return ct; }

private:
    using WalkThunk = void (*)(void *, std::intptr_t);
    void walkNodes(WalkThunk thunk, void *ctx) const;
    pStringHashTableEntry newNode(unsigned char c);
    pStringHashTableEntry insertPath(const QByteArray &s);
    pStringHashTableEntry insertShared(const QByteArray &s);
    pStringHashTableEntry findPath(const QByteArray &s) const;
    void freeHeapNodes();
    void setPayload(pStringHashTableEntry node, std::intptr_t payload) const;
    std::intptr_t payloadOf(const TStringHashTableEntry *node) const;

    struct TThreadSlot;
    TThreadSlot &threadSlot();

    pStringHashTableEntry root = nullptr;
    int ct = 0;
    bool FShared = false;
    // Tells this table's nodes from those of an earlier table or of before Clear in
    // the per-thread caches of the shared mode.
    std::uint64_t FGeneration = 0;
    // Guards heapChunks while threads take nodes in the shared mode.
    std::mutex FChunkLock;

    // The key inserted last and its nodes (lastPath[i]: the node after i characters).
    // Keys come in runs that share a prefix (I1, I2, ... or the ids one record names),
    // so the next insert starts where the two keys part. A copy of the bytes: callers
    // pass keys over buffers they reuse.
    std::string lastKey;
    std::vector<pStringHashTableEntry> lastPath;

    // The reserved pool: the next free node and the end of the block.
    TStringHashTableEntry *poolNext = nullptr;
    TStringHashTableEntry *poolEnd = nullptr;

    QList<TStringHashTableEntry *> poolBlocks;
    // Nodes outside the pool come from chunks of growing size, freed together.
    QList<TStringHashTableEntry *> heapChunks;
    TStringHashTableEntry *chunkNext = nullptr;
    TStringHashTableEntry *chunkEnd = nullptr;
    int nextChunkSize = 32;
};

// An ordered list of node references; it owns nothing.
class THashList : public QList<pStringHashTableEntry>
{
public:
    pStringHashTableEntry GetEntry(qsizetype index) const { return at(index); }
    void SetEntry(qsizetype index, pStringHashTableEntry entry) { (*this)[index] = entry; }
    int GetItem(qsizetype index) const
    {
        const pStringHashTableEntry e = at(index);
        return e ? e->num() : 0;
    }
    void *GetPointer(qsizetype index) const
    {
        const pStringHashTableEntry e = at(index);
        return e ? e->ptr() : nullptr;
    }
};
