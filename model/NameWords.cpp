/*
 * Splits names into words, turns words into phonetic keys by two rule tables, and tests the words
 * of a search as wildcard patterns against the words of names. TNameWordSearch holds the patterns
 * and can use them up itself; TNameWordMatch only marks them, so one search serves many checks.
 * TNameWordIndex reverses the work: it tests each distinct word once per pattern and reaches the
 * entries through lists kept per word. It is filled with BeginEntry and AddText and closed with
 * Finish, and only then can Find be used. All of them share one set of separators, so a search and
 * a name split alike.
 */
#include "model/NameWords.h"

#include "model/CodePages.h"
#include "model/StringHashTable.h"
#include "model/StringTools.h"

#include <memory>
#include <utility>

namespace
{

// Deletion needs a code of its own because lookup takes a 0 from the table to mean that the key is
// absent.
constexpr int Deleted = 1;

struct TPhoneticRule {
    const char16_t *key;
    char16_t result;
};

// Keys as upper-cased text; "ß" has no upper case and stays.
constexpr TPhoneticRule Rules1[] = {
    {u"B", u'P'},      {u"C", u'S'},      {u"D", u'T'},  {u"F", u'V'},  {u"G", u'K'},
    {u"H", Deleted},   {u"J", u'I'},      {u"Q", u'K'},  {u"Z", u'S'},  {u"\u00C4", u'E'},
    {u"\u00DC", u'Y'}, {u"\u00DF", u'S'}, {u"CH", u'C'}, {u"CK", u'K'}, {u"N", u'M'},
    {u"W", u'V'},      {u"SCH", u'C'},    {u"SZ", u'C'}, {u"CZ", u'C'}, {u"SS", u'S'},
    {u"EE", u'E'},     {u"TH", u'T'},     {u"FF", u'F'}, {u"IE", u'I'},
};

// Asked only when Rules1 has no entry for the key. "ER$" matches just the last two letters of a
// word.
constexpr TPhoneticRule Rules2[] = {
    {u"E", u'I'},  {u"DS", u'S'}, {u"TS", u'S'}, {u"ER$", u'A'},
    {u"LM", u'M'}, {u"IA", u'A'}, {u"NN", u'N'}, {u"EA", u'A'},
};

// The 8-bit form of a key; false when a character has no byte, so that no
// rule can match it.
bool toKey(QStringView s, QByteArray &key)
{
    // Shrinking to 0 keeps the allocated memory, so the caller's buffer serves many lookups. After
    // a false return the key is incomplete and must not be used.
    key.resize(0);
    for (const QChar c : s) {
        const int b = CodePageByte(TCodePage::Windows1252, c.unicode());
        if (b < 0) return false;
        key.append(char(b));
    }
    return true;
}

// The caller owns the returned table. Keys are upper-cased the same way as the words, so that both
// meet in the same form.
template <size_t N> TStringHashTable *buildTable(const TPhoneticRule (&rules)[N])
{
    auto *table = new TStringHashTable;
    QByteArray key;
    for (const TPhoneticRule &rule : rules) {
        const QString upper = UpperCaseLatin1(QString::fromUtf16(rule.key));
        if (toKey(upper, key)) table->Add(key, int(rule.result));
    }
    return table;
}

// Negative, so it can be neither a replacement character nor Deleted.
constexpr int NoRule = -1;

// Replacement code of a key (with "$" for the end of the word), NoRule when no
// rule has it. bytes is scratch space, reused across lookups.
int lookup(QStringView key, bool atEnd, int mode, QByteArray &bytes)
{
    if (!toKey(key, bytes)) return NoRule;
    if (atEnd) bytes.append('$');
    int r = PhoneticTable1().Get(bytes);
    if (r == 0 && mode >= 2) r = PhoneticTable2().Get(bytes);
    return r == 0 ? NoRule : r;
}

QString normaliseOnce(const QString &s, int mode)
{
    const QStringView v(s);
    const qsizetype n = s.size();
    QString result;
    result.reserve(n);
    QByteArray bytes;
    for (qsizetype i = 0; i < n; ++i) {
        int found = NoRule;
        qsizetype skip = 0;
        if (i + 3 <= n) {
            found = lookup(v.mid(i, 3), false, mode, bytes);
            if (found != NoRule) skip = 2;
        }
        // A doubled letter stands for itself, without a lookup.
        if (found == NoRule && i == n - 2) {
            // The letter is kept unchanged, so "BB" gives B while a single "B" gives P.
            if (s.at(i) == s.at(i + 1))
                found = s.at(i).unicode();
            else
                found = lookup(v.mid(i, 2), true, mode, bytes);
            if (found != NoRule) skip = 1;
        }
        // Also runs for the last two letters when their key with "$" had no rule, so the plain
        // pair still gets its turn.
        if (found == NoRule && i < n - 1) {
            if (s.at(i) == s.at(i + 1))
                found = s.at(i).unicode();
            else
                found = lookup(v.mid(i, 2), false, mode, bytes);
            if (found != NoRule) skip = 1;
        }
        if (found == NoRule) {
            found = lookup(v.mid(i, 1), false, mode, bytes);
            if (found == NoRule) {
                result += s.at(i);
                continue;
            }
        }
        if (found != Deleted) result += QChar(char16_t(found));
        // Skips the further letters of the key; the loop itself steps over the first.
        i += skip;
    }
    return result;
}

// TNameWordIndex::AddText splits raw UTF-8 bytes with this test, so a separator outside ASCII
// would not work there.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'"':
    case u'(':
    case u')':
    case u',':
    case u'-':
    case u'_':
        return true;
    default:
        return false;
    }
}

} // namespace

const TStringHashTable &PhoneticTable1()
{
    static const std::unique_ptr<TStringHashTable> table(buildTable(Rules1));
    return *table;
}

const TStringHashTable &PhoneticTable2()
{
    static const std::unique_ptr<TStringHashTable> table(buildTable(Rules2));
    return *table;
}

QString NormaliseWordPhonetic(const QString &word, int mode)
{
    QString s = UpperCaseLatin1(word);
    QString r = normaliseOnce(s, mode);
    // Mode 3 goes on with the result: "SCHMIDT" becomes "CMITT", then "SMIT", and the next pass
    // changes nothing.
    if (mode < 3) return r;
    // A pass never lengthens the word and settles once no rule shortens it,
    // so this ends within a few passes; the bound only guards the loop.
    for (qsizetype pass = 0; r != s && pass <= word.size() + 2; ++pass) {
        s = r;
        r = normaliseOnce(s, mode);
    }
    return r;
}

namespace
{
// Calls each(word) for the words of text in order while it returns true.
template <class Each> void forEachNameWord(QStringView text, Each &&each)
{
    // The views point into text and are never empty: a run of separators counts as one, and
    // trailing ones give no word. "Meyer-Smith (Ann)" gives Meyer, Smith and Ann.
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isSeparator(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !isSeparator(text.at(i)))
            ++i;
        if (i > start && !each(text.mid(start, i - start))) return;
    }
}
} // namespace

void SplitNameWords(const QString &text, QStringList &list, int mode)
{
    forEachNameWord(text, [&](QStringView view) {
        const QString word = view.toString();
        // A phonetic key can be empty, as for the word "H", and is appended all the same.
        list.append(mode == 0 ? word : NormaliseWordPhonetic(word, mode));
        return true;
    });
}

void RemoveMatchingWords(const QStringList &words, QStringList &searchwords)
{
    // Runs backwards so that a removal does not shift the entries still to be checked. The break
    // is needed because pattern refers to the removed entry.
    for (qsizetype i = searchwords.size() - 1; i >= 0; --i) {
        const QString &pattern = searchwords.at(i);
        for (const QString &w : words)
            if (WildcardMatch(w, pattern)) {
                searchwords.removeAt(i);
                break;
            }
    }
}

// A search without any words leaves FOpen empty, so AllMatched is true from the start.
TNameWordSearch::TNameWordSearch(const QString &search)
{
    QStringList words;
    SplitNameWords(search, words, 0);
    FOpen.reserve(size_t(words.size()));
    for (const QString &w : std::as_const(words)) FOpen.emplace_back(w);
}

// Erases the matched patterns for good. TNameWordMatch and TNameWordIndex::Find read the same
// list, so a search used here no longer offers them all its words.
void TNameWordSearch::Remove(QStringView text)
{
    if (FOpen.empty()) return;
    forEachNameWord(text, [this](QStringView word) {
        std::erase_if(FOpen, [&](const TWildcardPattern &p) { return p.Matches(word); });
        return !FOpen.empty();
    });
}

// FWords refers to the patterns inside search, and the marks in FOpen go by position. Calling
// search.Remove while this object is in use would therefore break the pairing. FLeft counts the
// marks still true.
TNameWordMatch::TNameWordMatch(const TNameWordSearch &search)
    : FWords(search.FOpen), FOpen(qsizetype(search.FOpen.size()), true), FLeft(qsizetype(search.FOpen.size()))
{
}

void TNameWordMatch::Remove(QStringView text)
{
    if (FLeft == 0) return;
    // One word may close several patterns, so the inner loop does not stop at the first match.
    forEachNameWord(text, [this](QStringView word) {
        for (qsizetype i = 0; i < FOpen.size(); ++i)
            if (FOpen[i] && FWords[size_t(i)].Matches(word)) {
                FOpen[i] = false;
                --FLeft;
            }
        return FLeft != 0;
    });
}

void TNameWordMatch::RemoveUtf8(QByteArrayView text)
{
    if (FLeft == 0 || text.isEmpty()) return;
    // Plain ASCII, the common case, widens without a string of its own.
    QVarLengthArray<char16_t, 128> wide(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            // The first byte beyond ASCII drops what was widened so far, and the whole text is
            // decoded instead.
            Remove(QString::fromUtf8(text));
            return;
        }
        wide[i] = char16_t(b);
    }
    Remove(QStringView(wide.constData(), wide.size()));
}

// Stores where the entry's words begin. An entry that gets no text has an empty run, since the
// next start is the same.
void TNameWordIndex::BeginEntry()
{
    FEntryStart.push_back(int(FEntryWords.size()));
    ++FEntries;
}

void TNameWordIndex::AddText(QByteArrayView utf8)
{
    if (FEntries == 0) BeginEntry();
    // The separators are ASCII, so the words split the same on the bytes as on the text.
    const auto separator = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 && isSeparator(QChar(char16_t(b)));
    };
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && separator(utf8[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !separator(utf8[i]))
            ++i;
        if (i == start) continue;
        // Points into the caller's buffer, so looking up a known word allocates nothing.
        const QByteArray key = QByteArray::fromRawData(utf8.data() + start, i - start);
        auto it = FIds.constFind(key);
        // The stored key is a real copy because FIds outlives the text. The size before the
        // insertion is the new id, so ids run from 0 without gaps, and Finish uses them as
        // indexes.
        if (it == FIds.constEnd()) it = FIds.insert(QByteArray(key.constData(), key.size()), int(FIds.size()));
        FEntryWords.push_back(it.value());
    }
}

void TNameWordIndex::AddText(QStringView text)
{
    if (!text.isEmpty()) AddText(QByteArrayView(text.toUtf8()));
}

void TNameWordIndex::Finish(const std::vector<int> &order)
{
    // The extra end mark gives the last entry an end too: entry e has the words from
    // FEntryStart[e] up to FEntryStart[e + 1].
    FEntryStart.push_back(int(FEntryWords.size()));
    FWords.assign(size_t(FIds.size()), QString());
    for (auto it = FIds.cbegin(); it != FIds.cend(); ++it) FWords[size_t(it.value())] = QString::fromUtf8(it.key());
    FIds = {};
    std::vector<int> counts(FWords.size(), 0);
    for (const int w : FEntryWords) ++counts[size_t(w)];
    FPostings.assign(FWords.size(), {});
    for (size_t w = 0; w < FWords.size(); ++w) FPostings[w].reserve(size_t(counts[w]));
    // An entry that has a word twice is listed under it once.
    std::vector<int> lastEntry(FWords.size(), -1);
    // An order of any other length is ignored, and the entries keep their numbers. With order {2,
    // 0, 1}, entry 2 becomes entry 0.
    const bool reordered = order.size() == size_t(FEntries);
    for (int k = 0; k < FEntries; ++k) {
        const int e = reordered ? order[size_t(k)] : k;
        if (e < 0 || e >= FEntries) continue;
        for (int i = FEntryStart[size_t(e)]; i < FEntryStart[size_t(e) + 1]; ++i) {
            const int w = FEntryWords[size_t(i)];
            // Stores k as the word's latest entry and tells whether it was so already. Since k
            // only rises, each list comes out ascending.
            if (std::exchange(lastEntry[size_t(w)], k) != k) FPostings[size_t(w)].push_back(k);
        }
    }
    FEntryStart = {};
    FEntryWords = {};
}

std::vector<int> TNameWordIndex::Find(const TNameWordSearch &search, const std::atomic<bool> *cancel) const
{
    std::vector<int> result;
    const std::vector<TWildcardPattern> &patterns = search.FOpen;
    // Without patterns every entry matches, numbered in the finished order.
    if (patterns.empty()) {
        result.resize(size_t(FEntries));
        for (int e = 0; e < FEntries; ++e) result[size_t(e)] = e;
        return result;
    }
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // reached[e] counts the search words met so far in a row: an entry counts search
    // word p only when it met all before it, so each ends at the number it met.
    std::vector<int> reached(size_t(FEntries), 0);
    for (size_t p = 0; p < patterns.size(); ++p) {
        bool any = false;
        for (size_t w = 0; w < FWords.size(); ++w) {
            // Asked once per 1024 words, to keep the cost low. The flag guards no other data, so a
            // relaxed load is enough.
            if ((w & 1023) == 0 && cancelled()) return {};
            if (!patterns[p].Matches(FWords[w])) continue;
            any = true;
            // A second matching word of the same entry finds reached already at p + 1 and does not
            // count again.
            for (const int e : FPostings[w])
                if (reached[size_t(e)] == int(p)) reached[size_t(e)] = int(p) + 1;
        }
        // A search word that no indexed word matches rules out every entry, so the remaining
        // patterns need no test.
        if (!any) return {};
    }
    const int all = int(patterns.size());
    for (int e = 0; e < FEntries; ++e)
        if (reached[size_t(e)] == all) result.push_back(e);
    return result;
}
