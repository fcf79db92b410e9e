/*
 * Stores byte keys in a character trie and finds, sorts and walks them. A plain add resumes from
 * the path of the key before it; in the shared mode each thread keeps such a path of its own and
 * links nodes in by compare-and-swap. Nodes live in blocks that are released as a whole, which is
 * why node pointers and kept paths stay usable between adds. Construction and Clear draw a new
 * generation number, by which a thread's kept path is recognised as outdated.
 */
#include "model/StringHashTable.h"

#include "model/CodePages.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>
#include <vector>

namespace
{

// Counted in nodes: chunks grow 32, 64, 128 and so on up to this limit.
constexpr int MaxChunkSize = 4096;
// Nodes a thread takes at a time in the shared mode.
constexpr int SharedBatchSize = 256;

// Starts at 1 because generation 0 marks a thread slot that was never used.
std::atomic<std::uint64_t> NextGeneration{1};

using TLink = TStringHashTableEntry *;

// The acquire pairs with the release of the exchange in insertShared: whoever reaches a node
// through its link also sees its character. atomic_ref needs a non-const object, hence the cast.
TLink loadLink(const TLink &link)
{
    return std::atomic_ref<TLink>(const_cast<TLink &>(link)).load(std::memory_order_acquire);
}

// Sort ranks of the 256 key characters: equal ranks compare equal. The
// comparison is the user's collation, case-insensitive, on the Windows-1252
// character of each byte.
std::array<int, 256> characterRanks()
{
    thread_local QString cachedLocale;
    thread_local std::array<int, 256> cached{};
    thread_local bool valid = false;

    const QLocale locale;
    // The ranks are kept per thread and built again only when the default locale's name has
    // changed.
    if (valid && cachedLocale == locale.name()) return cached;

    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::array<QString, 256> texts;
    for (int b = 0; b < 256; ++b)
        texts[b] = QString(QChar(CodePageChar(TCodePage::Windows1252, quint8(b))));
    std::array<int, 256> order;
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(texts[a], texts[b]) < 0; });
    int rank = 0;
    for (int i = 0; i < 256; ++i) {
        // The rank rises only where two neighbours in sorted order differ. If a and A compare
        // equal, both get the same rank and the next different character gets one more.
        if (i > 0 && collator.compare(texts[order[i - 1]], texts[order[i]]) != 0) ++rank;
        cached[order[i]] = rank;
    }
    cachedLocale = locale.name();
    valid = true;
    return cached;
}

} // namespace

// What one thread keeps of one table in the shared mode: the key it entered last
// with its nodes, and the nodes it has taken but not yet linked in.
struct TStringHashTable::TThreadSlot {
    std::uint64_t generation = 0;
    std::string lastKey;
    // Holds one node more than lastKey has characters; entry 0 is the root.
    std::vector<pStringHashTableEntry> lastPath;
    TStringHashTableEntry *batchNext = nullptr;
    TStringHashTableEntry *batchEnd = nullptr;
};

TStringHashTable::TStringHashTable()
{
    FGeneration = NextGeneration.fetch_add(1, std::memory_order_relaxed);
    root = newNode(0);
    lastPath.assign(1, root);
}

TStringHashTable::~TStringHashTable()
{
    // Pool blocks are released only here, since Clear keeps them.
    freeHeapNodes();
    for (TStringHashTableEntry *block : std::as_const(poolBlocks))
        delete[] block;
}

void TStringHashTable::freeHeapNodes()
{
    for (TStringHashTableEntry *chunk : std::as_const(heapChunks))
        delete[] chunk;
    heapChunks.clear();
    chunkNext = chunkEnd = nullptr;
    nextChunkSize = 32;
}

void TStringHashTable::Clear()
{
    freeHeapNodes();
    // Thread slots may still point into the chunks just freed; the new generation keeps them from
    // being used again.
    FGeneration = NextGeneration.fetch_add(1, std::memory_order_relaxed);
    ct = 0;
    // The root must be made after the old nodes are freed and ct is zeroed; newNode counts it, so
    // NodeCount is 1 after Clear.
    root = newNode(0);
    lastKey.clear();
    lastPath.assign(1, root);
}

void TStringHashTable::ReserveMemoryPool(int numentries)
{
    if (numentries <= 0) return;
    // Nodes still free in an earlier pool are given up; its used nodes stay valid.
    TStringHashTableEntry *block = new TStringHashTableEntry[numentries];
    poolBlocks.append(block);
    poolNext = block;
    poolEnd = block + numentries;
}

// Takes the next node from the reserved pool, then from the current heap chunk, and allocates a
// new chunk when both are used up.
pStringHashTableEntry TStringHashTable::newNode(unsigned char c)
{
    TStringHashTableEntry *node;
    bool inPool = false;
    if (poolNext != poolEnd) {
        node = poolNext++;
        inPool = true;
    } else {
        if (chunkNext == chunkEnd) {
            TStringHashTableEntry *chunk = new TStringHashTableEntry[nextChunkSize];
            heapChunks.append(chunk);
            chunkNext = chunk;
            chunkEnd = chunk + nextChunkSize;
            nextChunkSize = std::min(nextChunkSize * 2, MaxChunkSize);
        }
        node = chunkNext++;
    }
    *node = TStringHashTableEntry{};
    node->character = c;
    node->isinpool = inPool;
    ++ct;
    return node;
}

// Skips the prefix shared with the last key and walks or builds only the rest. After I12, the key
// I13 shares two characters: the walk resumes at lastPath[2], the path is cut to three nodes, and
// only the node for 3 is looked up or made.
pStringHashTableEntry TStringHashTable::insertPath(const QByteArray &s)
{
    const qsizetype size = s.size();
    const qsizetype shorter = std::min<qsizetype>(size, qsizetype(lastKey.size()));
    qsizetype at = 0;
    while (at < shorter && s[at] == lastKey[size_t(at)])
        ++at;
    pStringHashTableEntry node = lastPath[size_t(at)];
    lastPath.resize(size_t(at) + 1);
    for (; at < size; ++at) {
        const auto c = static_cast<unsigned char>(s[at]);
        pStringHashTableEntry child = node->down;
        pStringHashTableEntry last = nullptr;
        while (child && child->character != c) {
            last = child;
            child = child->next;
        }
        if (!child) {
            child = newNode(c);
            // A new sibling goes to the end of the chain, so chains keep the order of first
            // insertion until Sort.
            if (last)
                last->next = child;
            else
                node->down = child;
        }
        node = child;
        lastPath.push_back(node);
    }
    lastKey.assign(s.constData(), size_t(size));
    return node;
}

// The empty key answers null here although adding it returns the root, so look-ups treat it as
// absent.
pStringHashTableEntry TStringHashTable::findPath(const QByteArray &s) const
{
    if (s.isEmpty()) return nullptr;
    pStringHashTableEntry node = root;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        pStringHashTableEntry child = FShared ? loadLink(node->down) : node->down;
        while (child && child->character != c)
            child = FShared ? loadLink(child->next) : child->next;
        if (!child) return nullptr;
        node = child;
    }
    return node;
}

// In the shared mode the release store pairs with the acquire load in payloadOf, so a thread that
// reads a pointer also sees what was written behind it before it was stored.
void TStringHashTable::setPayload(pStringHashTableEntry node, std::intptr_t payload) const
{
    if (FShared)
        std::atomic_ref<std::intptr_t>(node->payload).store(payload, std::memory_order_release);
    else
        node->payload = payload;
}

std::intptr_t TStringHashTable::payloadOf(const TStringHashTableEntry *node) const
{
    if (!FShared) return node->payload;
    return std::atomic_ref<std::intptr_t>(const_cast<std::intptr_t &>(node->payload))
        .load(std::memory_order_acquire);
}

TStringHashTable::TThreadSlot &TStringHashTable::threadSlot()
{
    // A few tables are filled at once (persons, families, sources...); the slot of a
    // table no longer in use is taken over by the next one.
    constexpr int SlotCount = 8;
    thread_local std::array<TThreadSlot, SlotCount> threadSlots;
    thread_local int nextVictim = 0;
    for (TThreadSlot &slot : threadSlots)
        if (slot.generation == FGeneration) return slot;
    // Slots are given up in turn, not by last use. A table that loses its slot loses only the kept
    // path and the unused rest of its batch.
    TThreadSlot &slot = threadSlots[size_t(nextVictim)];
    nextVictim = (nextVictim + 1) % SlotCount;
    slot.generation = FGeneration;
    slot.lastKey.clear();
    slot.lastPath.assign(1, root);
    // These nodes belong to the chunks of the slot's former table, which frees them itself; they
    // must not be linked into this one.
    slot.batchNext = slot.batchEnd = nullptr;
    return slot;
}

// Works like insertPath, but on the calling thread's own slot and with atomic links. Nodes come
// from the thread's batch, not from the reserved pool.
pStringHashTableEntry TStringHashTable::insertShared(const QByteArray &s)
{
    TThreadSlot &slot = threadSlot();
    const qsizetype size = s.size();
    const qsizetype shorter = std::min<qsizetype>(size, qsizetype(slot.lastKey.size()));
    qsizetype at = 0;
    while (at < shorter && s[at] == slot.lastKey[size_t(at)])
        ++at;
    pStringHashTableEntry node = slot.lastPath[size_t(at)];
    slot.lastPath.resize(size_t(at) + 1);
    for (; at < size; ++at) {
        const auto c = static_cast<unsigned char>(s[at]);
        // Siblings are only ever appended, each by one successful exchange of a null
        // link: a thread that loses the exchange goes on from the node that won.
        TLink *link = &node->down;
        pStringHashTableEntry child = loadLink(*link);
        for (;;) {
            while (child && child->character != c) {
                link = &child->next;
                child = loadLink(*link);
            }
            if (child) break;
            if (slot.batchNext == slot.batchEnd) {
                // The lock covers taking a new batch, so a thread needs it once per
                // SharedBatchSize nodes it links.
                const std::lock_guard<std::mutex> guard(FChunkLock);
                TStringHashTableEntry *chunk = new TStringHashTableEntry[SharedBatchSize];
                heapChunks.append(chunk);
                slot.batchNext = chunk;
                slot.batchEnd = chunk + SharedBatchSize;
            }
            TStringHashTableEntry *fresh = slot.batchNext;
            *fresh = TStringHashTableEntry{};
            fresh->character = c;
            TLink expected = nullptr;
            // On failure, expected holds the node that won. If A and B are added under the same
            // empty parent and A wins, B goes on from A and tries A's next link. If both add the
            // same character, the loser uses the winner's node, so no sibling appears twice.
            if (std::atomic_ref<TLink>(*link).compare_exchange_strong(
                    expected, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
                // The node leaves the batch only once it is linked; after a lost exchange the next
                // attempt wipes and reuses it.
                ++slot.batchNext;
                std::atomic_ref<int>(ct).fetch_add(1, std::memory_order_relaxed);
                child = fresh;
                break;
            }
            child = expected; // another thread appended first: look on from its node
        }
        node = child;
        slot.lastPath.push_back(node);
    }
    slot.lastKey.assign(s.constData(), size_t(size));
    return node;
}

pStringHashTableEntry TStringHashTable::Add(const QByteArray &s, int num)
{
    pStringHashTableEntry node = FShared ? insertShared(s) : insertPath(s);
    // Skipping the root keeps the empty key without a payload.
    if (num != 0 && node != root) setPayload(node, num);
    return node;
}

pStringHashTableEntry TStringHashTable::AddPointer(const QByteArray &s, void *ptr)
{
    pStringHashTableEntry node = FShared ? insertShared(s) : insertPath(s);
    if (ptr && node != root) setPayload(node, reinterpret_cast<std::intptr_t>(ptr));
    return node;
}

// Add treats 0 as "keep the payload", so clearing needs this separate way.
void TStringHashTable::SetNull(const QByteArray &s)
{
    pStringHashTableEntry node = FShared ? insertShared(s) : insertPath(s);
    if (node != root) setPayload(node, 0);
}

int TStringHashTable::Get(const QByteArray &s) const
{
    const pStringHashTableEntry node = findPath(s);
    // The payload is cut to int, so entries made by AddPointer must be read with GetPointer.
    return node ? static_cast<int>(payloadOf(node)) : 0;
}

void *TStringHashTable::GetPointer(const QByteArray &s) const
{
    const pStringHashTableEntry node = findPath(s);
    return node ? reinterpret_cast<void *>(payloadOf(node)) : nullptr;
}

int TStringHashTable::Get(const char *s) const
{
    if (!s) return 0;
    pStringHashTableEntry node = root;
    for (; *s; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        pStringHashTableEntry child = FShared ? loadLink(node->down) : node->down;
        while (child && child->character != c)
            child = FShared ? loadLink(child->next) : child->next;
        if (!child) break;
        node = child;
    }
    // Only the last node reached counts, with no step back to a shorter key. With A = 5 and ABC =
    // 7 stored, ABX stops at AB, which has no payload, and answers 0 rather than 5.
    return node == root ? 0 : static_cast<int>(payloadOf(node));
}

// Prefixes count too: once BIRT is added, BI is also found.
bool TStringHashTable::HasHash(const QByteArray &s) const
{
    return findPath(s) != nullptr;
}

// Only relinks nodes, so references and the kept last path stay valid. Keys added later go to the
// end of their chains, unsorted until the next call.
void TStringHashTable::Sort()
{
    const std::array<int, 256> rank = characterRanks();
    std::vector<pStringHashTableEntry> pending{root};
    std::array<pStringHashTableEntry, 256> kids;
    while (!pending.empty()) {
        const pStringHashTableEntry node = pending.back();
        pending.pop_back();
        int n = 0;
        // Siblings differ in their byte, so 256 entries hold a whole chain.
        for (pStringHashTableEntry c = node->down; c && n < 256; c = c->next)
            kids[n++] = c;
        if (n == 0) continue;
        // The exchange sort of the original order: not stable, and kept as it is
        // because the order of equal characters is visible in walks.
        for (int i = 0; i < n - 1; ++i)
            for (int j = i + 1; j < n; ++j)
                if (rank[kids[j]->character] < rank[kids[i]->character])
                    std::swap(kids[i], kids[j]);
        node->down = kids[0];
        for (int i = 0; i < n; ++i) {
            // The last sibling must get a null link; its old one could lead back into the chain.
            kids[i]->next = i + 1 < n ? kids[i + 1] : nullptr;
            pending.push_back(kids[i]);
        }
    }
}

void TStringHashTable::walkNodes(WalkThunk thunk, void *ctx) const
{
    // Pre-order without recursion: keys may be long enough to exhaust the stack.
    std::vector<const TStringHashTableEntry *> pending;
    if (root->down) pending.push_back(root->down);
    while (!pending.empty()) {
        const TStringHashTableEntry *node = pending.back();
        pending.pop_back();
        if (node->payload != 0) thunk(ctx, node->payload);
        // The sibling is pushed before the child, so the child is popped first: A, AB and C are
        // visited in that order.
        if (node->next) pending.push_back(node->next);
        if (node->down) pending.push_back(node->down);
    }
}

// Walks the whole trie on every call. Pointer payloads count too, as the test for 0 comes before
// the cut to int.
int TStringHashTable::Count() const
{
    int n = 0;
    Walk([&n](int) { ++n; });
    return n;
}
