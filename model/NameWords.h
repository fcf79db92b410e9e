#pragma once

// Name words for name searches: splitting a text into words, the phonetic key
// of a word, and dropping search words that other words already match.

#include "model/StringTools.h"

#include <QString>
#include <QByteArrayView>
#include <QStringList>
#include <QHash>
#include <QVarLengthArray>
#include <atomic>
#include <vector>

class TStringHashTable;

// The phonetic rules: upper-cased Windows-1252 keys ("$" is the end of the
// word) to the replacement character; 1 means the key is deleted. Built on
// first use, they live for the process.
const TStringHashTable &PhoneticTable1(); // the basic rules
const TStringHashTable &PhoneticTable2(); // the extended rules, modes 2 and 3

// Appends every word of text to list. Words are the runs between blanks,
// '"', '(', ')', ',', '-' and '_'. Mode 0 appends the words as they stand,
// any other mode their phonetic keys (NormaliseWordPhonetic).
void SplitNameWords(const QString &text, QStringList &list, int mode);

// The phonetic key of one word, upper case. Modes 0 and 1 use the basic
// rules, 2 adds the extended ones, 3 also repeats the whole normalisation on
// its own result until it no longer changes.
QString NormaliseWordPhonetic(const QString &word, int mode);

// Deletes every search word that matches at least one of words as a
// WildcardMatch pattern (so a search word matches the words it begins).
void RemoveMatchingWords(const QStringList &words, QStringList &searchwords);

// The search words of one search (split as SplitNameWords does in mode 0) that no
// word of the texts given so far matched, as RemoveMatchingWords leaves them: for
// checking many texts against one search without allocating for every word.
class TNameWordSearch
{
public:
    explicit TNameWordSearch(const QString &search);
    // Drops the search words that a word of text matches.
    void Remove(QStringView text);
    bool AllMatched() const { return FOpen.empty(); }

private:
    friend class TNameWordMatch;
    friend class TNameWordIndex;
    std::vector<TWildcardPattern> FOpen;
};

// One text holder's check against a search prepared once (which must outlive it):
// the words still open are marks, so that a million checks copy nothing.
class TNameWordMatch
{
public:
    explicit TNameWordMatch(const TNameWordSearch &search);
    // Drops the search words that a word of text matches.
    void Remove(QStringView text);
    // The same for text kept as UTF-8, as names are.
    void RemoveUtf8(QByteArrayView text);
    bool AllMatched() const { return FLeft == 0; }

private:
    const std::vector<TWildcardPattern> &FWords;
    QVarLengthArray<bool, 16> FOpen;
    qsizetype FLeft = 0;
};

// The name words of many entries (persons in list order, say), indexed once so that a
// search checks each distinct word instead of every entry. Built entry by entry, then
// renumbered into the order the entries are listed in; afterwards it is read only and
// may be searched from any thread.
class TNameWordIndex
{
public:
    // The texts added from now on belong to a new entry, numbered from 0 up.
    void BeginEntry();
    // Adds the words of a text kept as UTF-8, or of a text.
    void AddText(QByteArrayView utf8);
    void AddText(QStringView text);
    // Ends the building: entry order[k] becomes entry k (order holds every entry once).
    void Finish(const std::vector<int> &order);
    int EntryCount() const { return FEntries; }
    int WordCount() const { return int(FWords.size()); }
    // The entries whose words match every word of search (each word of the search
    // needs one word of the entry it matches), ascending. Every entry without search
    // words. Stops early, with an empty result, when cancel turns true.
    std::vector<int> Find(const TNameWordSearch &search, const std::atomic<bool> *cancel = nullptr) const;

private:
    int FEntries = 0;
    // While building: the ids of the words per entry (an entry's run starts at
    // FEntryStart[e]) and the words by their UTF-8 bytes.
    std::vector<int> FEntryStart;
    std::vector<int> FEntryWords;
    QHash<QByteArray, int> FIds;
    // Once finished: each distinct word and the entries that have it, ascending.
    std::vector<QString> FWords;
    std::vector<std::vector<int>> FPostings;
};
