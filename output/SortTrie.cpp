#include "output/SortTrie.h"

#include <QCollator>
#include <algorithm>
#include <unordered_map>

TSortTrie::TSortTrie()
{
    nodes.emplace_back();
}

void TSortTrie::Reserve(size_t n)
{
    // A key costs a payload, a node for its unique end plus a few where keys part, and
    // the units of its tail (names and dates: a few dozen).
    payloads.reserve(payloads.size() + n);
    nodes.reserve(nodes.size() + 2 * n);
    tails.reserve(tails.size() + 32 * n);
}

uint32_t TSortTrie::newNode(uint32_t parent, char16_t c)
{
    const uint32_t child = uint32_t(nodes.size());
    Node fresh;
    fresh.c = c;
    nodes.push_back(fresh);
    Node &p = nodes[parent];
    if (p.last) nodes[p.last].next = child;
    else p.down = child;
    p.last = child;
    return child;
}

void TSortTrie::pushDownTail(uint32_t n)
{
    const uint32_t off = nodes[n].tailOff;
    const uint16_t len = nodes[n].tailLen;
    const uint32_t m = newNode(n, tails[off]);
    nodes[m].tailOff = off + 1;
    nodes[m].tailLen = uint16_t(len - 1);
    nodes[m].payload = nodes[n].payload;
    nodes[n].payload = -1;
    nodes[n].tailLen = 0;
}

void TSortTrie::Add(const QString &key, void *payload)
{
    uint32_t n = 0;
    const qsizetype size = key.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(key.constData());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        uint32_t child = nodes[n].down;
        while (child && nodes[child].c != c) child = nodes[child].next;
        if (!child) {
            child = newNode(n, c);
            // A new branch keeps the rest of the key as its tail (very long rests are
            // spelt out node by node).
            const qsizetype rest = size - i - 1;
            if (rest > 0 && rest <= 65535) {
                nodes[child].tailOff = uint32_t(tails.size());
                nodes[child].tailLen = uint16_t(rest);
                tails.insert(tails.end(), units + i + 1, units + size);
                n = child;
                break;
            }
        } else if (nodes[child].tailLen > 0) {
            // The key continues or ends here: the tail moves one node down.
            pushDownTail(child);
        }
        n = child;
    }
    const int32_t p = int32_t(payloads.size());
    payloads.push_back({payload, -1, p});
    Node &node = nodes[n];
    if (node.payload < 0) {
        node.payload = p;
    } else {
        Payload &head = payloads[size_t(node.payload)];
        payloads[size_t(head.last)].next = p;
        head.last = p;
    }
}

void TSortTrie::Sort()
{
    // Rank every distinct unit once; comparing single characters at every node would
    // cost a collator call per sibling pair.
    std::vector<char16_t> chars;
    {
        std::vector<bool> seen(65536, false);
        for (size_t i = 1; i < nodes.size(); ++i)
            if (!seen[nodes[i].c]) {
                seen[nodes[i].c] = true;
                chars.push_back(nodes[i].c);
            }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto isControl = [](char16_t c) { return c < 0x20; };
    auto less = [&](char16_t a, char16_t b) {
        if (isControl(a) || isControl(b)) {
            if (isControl(a) && isControl(b)) return a < b;
            return isControl(a);
        }
        return collator.compare(QString(QChar(a)), QString(QChar(b))) < 0;
    };
    std::stable_sort(chars.begin(), chars.end(), less);
    std::vector<uint32_t> rank(65536, 0);
    uint32_t r = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && less(chars[i - 1], chars[i])) ++r;
        rank[chars[i]] = r;
    }
    std::vector<uint32_t> kids;
    for (Node &node : nodes) {
        if (!node.down || !nodes[node.down].next) continue;
        kids.clear();
        for (uint32_t k = node.down; k; k = nodes[k].next) kids.push_back(k);
        // Children are chained in first-added order; equal ranks keep it.
        std::stable_sort(kids.begin(), kids.end(),
                         [&](uint32_t a, uint32_t b) { return rank[nodes[a].c] < rank[nodes[b].c]; });
        node.down = kids.front();
        for (size_t i = 0; i + 1 < kids.size(); ++i) nodes[kids[i]].next = kids[i + 1];
        nodes[kids.back()].next = 0;
        node.last = kids.back();
    }
}
