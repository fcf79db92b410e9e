#pragma once

// The order of list entries: a character trie over UTF-16 units whose siblings are
// ordered by the locale's case-insensitive collation of their single characters.
// Characters that collate equal ('a' and 'A') keep separate branches in the order they
// were first added, so keys differing only in case stay in separate groups. U+0000 (the
// key separator) comes first, then the other control characters by code, then the rest.

#include <QString>
#include <cstdint>
#include <vector>

class TSortTrie
{
public:
    TSortTrie();
    // Adds the payload under the key; a key added twice keeps both, in adding order.
    void Add(const QString &key, void *payload);
    // Room for about n keys, so that a list of every person does not copy the trie
    // while it grows.
    void Reserve(size_t n);
    // Orders the siblings; call once before walking.
    void Sort();
    // Calls walk(payload) depth first, a key before its extensions.
    template <typename F> void Walk(F &&walk) const
    {
        std::vector<uint32_t> stack;
        if (nodes[0].down) stack.push_back(nodes[0].down);
        while (!stack.empty()) {
            const uint32_t n = stack.back();
            stack.pop_back();
            const Node &node = nodes[n];
            if (node.next) stack.push_back(node.next);
            if (node.down) stack.push_back(node.down);
            for (int32_t p = node.payload; p >= 0; p = payloads[size_t(p)].next)
                walk(payloads[size_t(p)].ptr);
        }
    }
    int Count() const { return int(payloads.size()); }
    int NodeCount() const { return int(nodes.size()); }

private:
    // A node without children may carry the rest of its key as a tail (in tails), so
    // that the unique end of each key (its numbers) costs one node, not one per unit.
    struct Node {
        uint32_t down = 0, next = 0, last = 0; // last: the last child, for appending
        int32_t payload = -1;
        uint32_t tailOff = 0;
        uint16_t tailLen = 0;
        char16_t c = 0;
    };
    uint32_t newNode(uint32_t parent, char16_t c);
    // Moves the first unit of n's tail into a child of its own.
    void pushDownTail(uint32_t n);
    struct Payload {
        void *ptr;
        int32_t next;
        int32_t last;
    };
    std::vector<Node> nodes;
    std::vector<Payload> payloads;
    std::vector<char16_t> tails;
};
