#pragma once

// Name words for name searches: splitting a text into words, the phonetic key
// of a word, and dropping search words that other words already match.

#include "model/StringTools.h"

#include <QString>
#include <QByteArrayView>
#include <QStringList>
#include <QVarLengthArray>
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
