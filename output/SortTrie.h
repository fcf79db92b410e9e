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
    struct Node {
        uint32_t down = 0, next = 0, last = 0; // last: the last child, for appending
        int32_t payload = -1;
        char16_t c = 0;
    };
    struct Payload {
        void *ptr;
        int32_t next;
        int32_t last;
    };
    std::vector<Node> nodes;
    std::vector<Payload> payloads;
};
