/*
 * Finds persons who may be duplicates, either by a shared UID or by a score over birth years and
 * the names of the persons, their parents and partners. The similarity search first gives each
 * person of the tree a processing record with estimated birth years and a cache index, and files
 * the person under the words of the surname. Only pairs with the same word, or with a person who
 * has none, and with close birth years are scored. The records live on the persons themselves, so
 * they are made anew before scoring and released at the end.
 */
#include "people/MergeAutoSearch.h"

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/NameWords.h"

#include <QHash>
#include <array>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The words of the first name record's part followed by those of every name
// record, upper-cased for comparing.
QStringList nameWords(const TIndividual *p, bool lastnames, bool phonetic)
{
    // The primary name's words come in twice, once from the first call and once from the loop, and
    // so weigh double where words are counted.
    QStringList words;
    const int mode = phonetic ? 1 : 0;
    auto part = [lastnames](const TName *n) { return lastnames ? n->Lastname() : n->FirstNamePlain(); };
    if (p->NameCount() > 0) SplitNameWords(part(p->NameGet(0)), words, mode);
    for (int i = 0; i < p->NameCount(); ++i) SplitNameWords(part(p->NameGet(i)), words, mode);
    for (QString &w : words) w = w.toUpper();
    return words;
}

bool distinctFrom(const TIndividual *a, const TIndividual *b)
{
    // No list means that the person was never marked as distinct from anyone.
    const TIndividuals *list = a->DistinctFrom();
    return list && list->contains(b);
}

int midpoint(const TIndividual *p)
{
    // Needs a processing record. The division drops the half: 1840 and 1861 give 1850.
    const TIndividualTempExport *t = p->TempProcessing();
    return (int(t->estimatedbirthyearmin) + int(t->estimatedbirthyearmax)) / 2;
}

void add(TNameWordsResult &sum, const TNameWordsResult &r)
{
    sum.matches += r.matches;
    sum.comparisons += r.comparisons;
}

// The upper-cased name words of the persons of one search, made on first use:
// the search compares the same persons many times. A person's index is kept in
// its processing record; persons outside the search get none.
class TWordCache
{
public:
    // Sized once and never grown, so references handed out by words stay valid while others are
    // added.
    explicit TWordCache(qsizetype persons) : entries(size_t(persons)) {}

    const QStringList &words(const TIndividual *p, bool lastnames, QStringList &scratch)
    {
        const TIndividualTempExport *t = p->TempProcessing();
        // The ids count from 1, so 0 means that the person has no place in this search. The words
        // then go into the caller's scratch list.
        if (!t || t->processid <= 0 || size_t(t->processid) > entries.size()) {
            scratch = nameWords(p, lastnames, false);
            return scratch;
        }
        TEntry &e = entries[size_t(t->processid - 1)];
        QStringList &list = lastnames ? e.last : e.first;
        bool &made = lastnames ? e.lastMade : e.firstMade;
        if (!made) {
            list = nameWords(p, lastnames, false);
            made = true;
        }
        return list;
    }

private:
    struct TEntry {
        QStringList first, last;
        bool firstMade = false, lastMade = false;
    };
    std::vector<TEntry> entries;
};

// The primary name has the part (without converting it).
bool hasPart(const TIndividual *p, QByteArray TName::*part)
{
    return p->NameCount() > 0 && !(p->NameGet(0)->*part).isEmpty();
}

TNameWordsResult compareNameWords(TWordCache *cache, const TIndividual *X, const TIndividual *Y, bool phonetic,
                                  bool withlastnames)
{
    TNameWordsResult r;
    if (!X || !Y) return r;
    // One scratch list for each person, since both word lists are in use at the same time.
    QStringList sx, sy;
    auto words = [&](const TIndividual *p, bool last, QStringList &scratch) -> const QStringList & {
        // The cache holds plain words only, so phonetic ones are made anew on each call.
        if (cache && !phonetic) return cache->words(p, last, scratch);
        scratch = nameWords(p, last, phonetic);
        return scratch;
    };
    // A part missing on either side adds no comparison, so it neither raises nor lowers the score.
    if (withlastnames && hasPart(X, &TName::FLastName) && hasPart(Y, &TName::FLastName)) {
        ++r.comparisons;
        const QStringList &xs = words(X, true, sx);
        const QStringList &ys = words(Y, true, sy);
        // One common surname word is enough, however many there are.
        if (std::any_of(xs.begin(), xs.end(), [&ys](const QString &w) { return ys.contains(w); })) ++r.matches;
    }
    if (hasPart(X, &TName::FFirstName) && hasPart(Y, &TName::FFirstName)) {
        ++r.comparisons;
        const QStringList &xs = words(X, false, sx);
        const QStringList &ys = words(Y, false, sy);
        const auto w = std::count_if(xs.begin(), xs.end(), [&ys](const QString &s) { return ys.contains(s); });
        // At least half of the shorter list must be found. With ANNA, MARIA, ANNA, MARIA against
        // ANNA, ANNA, two words are found and one is needed.
        if (double(w) >= double(std::min(xs.size(), ys.size())) / 2) ++r.matches;
    }
    return r;
}

// Returns 0 for a pair that is ruled out, otherwise matches per hundred comparisons, from 75 to
// 100. The cheap exclusions come first.
int scorePair(TWordCache *cache, const QString &keyA, const QString &keyB, TIndividual *A, bool allowsiblings,
              bool phonetic, TIndividual *B)
{
    if (!A || !B) return 0;
    const TGender sa = A->sex_code(), sb = B->sex_code();
    // Only female against male rules a pair out; any other combination goes on.
    if ((sa == female && sb == male) || (sa == male && sb == female)) return 0;
    if (!allowsiblings && A->IsSiblingOf(B)) return 0;
    if (distinctFrom(A, B) || distinctFrom(B, A)) return 0;
    // Counts what speaks for the pair before names are compared: one for an equal surname word,
    // one for birth midpoints less than 10 years apart.
    int base = 0;
    if (!keyA.isEmpty() && !keyB.isEmpty()) {
        if (keyA != keyB) return 0;
        base = 1;
    }
    if (A->TempProcessing() && B->TempProcessing()) {
        if (std::abs(midpoint(A) - midpoint(B)) >= 10) return 0;
        base = base == 1 ? 2 : 1;
    }
    if (base == 0) return 0;

    // The base counts both as matches and as comparisons. Word, years and first names agreeing
    // give 3 of 3.
    TNameWordsResult sum{base, base};
    add(sum, compareNameWords(cache, A, B, phonetic, false));
    // With a base of 1 the first names have to match; with 2 the pair goes on even if they differ.
    if (sum.matches < 2) return 0;
    TIndividual *fa = A->father(), *fb = B->father();
    if (fa && fb) {
        // The same father counts as one match, without comparing his names with themselves.
        if (fa == fb)
            add(sum, {1, 1});
        else
            add(sum, compareNameWords(cache, fa, fb, phonetic, true));
    }
    TIndividual *ma = A->mother(), *mb = B->mother();
    if (ma && mb) add(sum, compareNameWords(cache, ma, mb, phonetic, true));
    // Each partner of A meets each partner of B, so several marriages add many comparisons, and
    // partners with unlike names pull the ratio down.
    for (int i = 0; i < A->MarriageCount(); ++i) {
        TIndividual *pa = A->married_to(i);
        if (!pa) continue;
        for (int j = 0; j < B->MarriageCount(); ++j)
            if (TIndividual *pb = B->married_to(j)) add(sum, compareNameWords(cache, pa, pb, phonetic, true));
    }
    int m = sum.matches;
    const int c = sum.comparisons;
    // Fewer than three comparisons say too little: an equal word and close years alone, 2 of 2,
    // score 0.
    if (c < 3) m = 0;
    if (c <= 0 || m <= 0 || double(m) / c < 0.75) return 0;
    // Asked last, so that the walk through the generations is spared for pairs that failed
    // already.
    if (A->IsDescendentOf(B, 10) || B->IsDescendentOf(A, 10)) return 0;
    // For example 6 matches in 7 comparisons give 86.
    return int(std::nearbyint(100.0 * m / c));
}

// A person has one entry for each usable surname word, or a single one with an empty word.
struct TBucketEntry {
    QString word;
    TIndividual *indi;
};

} // namespace

TNameWordsResult CompareNameWords(const TIndividual *X, const TIndividual *Y, bool phonetic, bool withlastnames)
{
    // Without a cache the words are made on each call, and no processing record is needed.
    return compareNameWords(nullptr, X, Y, phonetic, withlastnames);
}

int ScorePair(const QString &keyA, const QString &keyB, TIndividual *A, bool allowsiblings, bool phonetic,
              TIndividual *B)
{
    return scorePair(nullptr, keyA, keyB, A, allowsiblings, phonetic, B);
}

void FindIdenticalUIDs(TMergeCouples &list, const TFamTree *tree)
{
    if (!tree) return;
    // Remembers the first person in tree order for each UID. Three persons A, B and C sharing one
    // give the couples B-A and C-A.
    QHash<QByteArray, TIndividual *> seen;
    for (TIndividual *p : tree->INDIviduals) {
        for (int i = 0; i < p->UIDCount(); ++i) {
            const QByteArray uid = p->GetUIDHex(i);
            auto it = seen.constFind(uid);
            if (it == seen.constEnd()) {
                seen.insert(uid, p);
            } else if (it.value() != p) {
                list.append(TMergeCouple{p, it.value(), 100, methodGUID, false});
            }
        }
    }
}

void FindSimilarPersons(TMergeCouples &list, const TFamTree *tree, const std::function<void(int)> &progress)
{
    if (!tree) return;
    std::array<QList<TBucketEntry>, 256> buckets;
    TWordCache cache(tree->INDIviduals.size());
    qint32 index = 0;
    for (TIndividual *p : tree->INDIviduals) {
        QStringList words;
        for (int i = 0; i < p->NameCount(); ++i) SplitNameWords(p->NameGet(i)->Lastname(), words, 0);
        // With several words the short ones go, so that "van der Berg" is filed under Berg alone.
        // A single short surname is kept.
        if (words.size() >= 2) words.removeIf([](const QString &w) { return w.size() < 4; });
        // The same word twice (two names with one surname) is one bucket entry.
        words.removeDuplicates();
        bool any = false;
        for (const QString &w : std::as_const(words)) {
            // Single letters and words starting beyond Latin-1 have no bucket. A person left
            // without a word goes to bucket 0 and is compared with the others by years.
            if (w.size() <= 1 || w.at(0).unicode() > 255) continue;
            buckets[w.at(0).unicode()].append({w, p});
            any = true;
        }
        if (!any) buckets[0].append({QString(), p});
        // A state left by another walk is not ours to read.
        p->FinishProcessing();
        p->PrepareForProcessing();
        int lo = 0, hi = 0;
        p->EstimateBirthRange(nullptr, lo, hi);
        if (TIndividualTempExport *t = p->TempProcessing()) {
            // The limits keep the years within qint16.
            t->estimatedbirthyearmin = qint16(std::clamp(lo, -9999, 9999));
            t->estimatedbirthyearmax = qint16(std::clamp(hi, -9999, 9999));
            // Counted from 1, because the word cache takes 0 as no place.
            t->processid = ++index;
        }
    }
    if (progress) progress(10);

    auto score = [&list, &cache](const TBucketEntry &a, const TBucketEntry &b) {
        const int s = scorePair(&cache, a.word, b.word, a.indi, true, false, b.indi);
        // Spreads scores from 75 to 100 over 0 to 100: 75 becomes 0, 86 becomes 44.
        if (s > 74) list.append(TMergeCouple{a.indi, b.indi, 4 * s - 300, methodSIM, a.indi->IsSiblingOf(b.indi)});
    };
    // Pairs whose birth midpoints lie 10 or more years apart never score: each run
    // is sorted by midpoint and only pairs inside that window are scored, the
    // earlier entry (tree order) first as before.
    using TByMid = std::vector<std::pair<int, qsizetype>>;
    auto byMid = [](const QList<TBucketEntry> &bucket, qsizetype start, qsizetype end) {
        TByMid v;
        v.reserve(size_t(end - start));
        for (qsizetype k = start; k < end; ++k) v.emplace_back(midpoint(bucket[k].indi), k);
        std::sort(v.begin(), v.end());
        return v;
    };
    auto pairsWithin = [&score, &byMid](const QList<TBucketEntry> &bucket, qsizetype start, qsizetype end) {
        const TByMid v = byMid(bucket, start, end);
        for (size_t a = 0; a < v.size(); ++a)
            for (size_t b = a + 1; b < v.size() && v[b].first - v[a].first < 10; ++b) {
                // The order matters: the first person becomes the one to keep, and the first-name
                // test counts that person's words.
                const qsizetype i = std::min(v[a].second, v[b].second), j = std::max(v[a].second, v[b].second);
                if (bucket[i].indi != bucket[j].indi) score(bucket[i], bucket[j]);
            }
    };
    const QList<TBucketEntry> &none = buckets[0];
    // Holds positions in bucket 0, which stay right because that bucket is never sorted.
    const TByMid noneByMid = byMid(none, 0, none.size());
    for (int b = 0; b < 256; ++b) {
        QList<TBucketEntry> &bucket = buckets[size_t(b)];
        if (b == 0) {
            pairsWithin(bucket, 0, bucket.size());
        } else {
            // Entries with different words never score: only runs of one word are
            // compared. The stable sort keeps tree order within a run.
            std::stable_sort(bucket.begin(), bucket.end(),
                             [](const TBucketEntry &x, const TBucketEntry &y) { return x.word < y.word; });
            for (qsizetype start = 0; start < bucket.size();) {
                qsizetype end = start + 1;
                while (end < bucket.size() && bucket[end].word == bucket[start].word) ++end;
                pairsWithin(bucket, start, end);
                start = end;
            }
            for (const TBucketEntry &e : std::as_const(bucket)) {
                const int mid = midpoint(e.indi);
                // Whole years less than 10 apart differ by at most 9, so for 1850 the midpoints
                // 1841 to 1859 are taken.
                auto it = std::lower_bound(noneByMid.begin(), noneByMid.end(), std::pair<int, qsizetype>(mid - 9, 0));
                for (; it != noneByMid.end() && it->first <= mid + 9; ++it)
                    if (const TBucketEntry &n = none[it->second]; e.indi != n.indi) score(e, n);
            }
        }
        if (progress) {
            // The codes 65 to 90, A to Z, move the bar by two each, the others by far less. Code
            // 64 gives 20 and code 255 gives 97.
            const int pos = b <= 64 ? 10 + int(std::nearbyint(b / 6.4))
                            : b <= 90 ? 20 + 2 * (b - 64)
                                      : 70 + int(std::nearbyint((b - 91) / 6.0));
            progress(pos);
        }
    }
    // Midpoints and cache need the records up to here; they are released so that no later walk
    // finds them.
    for (TIndividual *p : tree->INDIviduals) p->FinishProcessing();
}

void SortMergeCouples(TMergeCouples &list)
{
    // Keeps the names beside the couple, so that they are made once and not in each comparison.
    struct TKeyed {
        TMergeCouple couple;
        QString keep, merge;
    };
    QList<TKeyed> keyed;
    keyed.reserve(list.size());
    for (const TMergeCouple &c : std::as_const(list))
        keyed.append({c, c.keepindi ? c.keepindi->nameanddates() : QString(),
                      c.mergeindi ? c.mergeindi->nameanddates() : QString()});
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed &a, const TKeyed &b) {
        if (a.couple.method != b.couple.method) return a.couple.method == methodGUID;
        // Siblings come after the others even when they are more alike: a similarity of 20 without
        // the flag stands before 90 with it.
        if (a.couple.siblings != b.couple.siblings) return !a.couple.siblings;
        if (a.couple.similarity != b.couple.similarity) return a.couple.similarity > b.couple.similarity;
        if (const int c = QString::compare(a.keep, b.keep, Qt::CaseSensitive)) return c < 0;
        return QString::compare(a.merge, b.merge, Qt::CaseSensitive) < 0;
    });
    list.clear();
    for (const TKeyed &k : std::as_const(keyed)) list.append(k.couple);
}

void DropCouplesWith(TMergeCouples &list, const TIndividual *indi)
{
    // Compares pointers only, so the person may already be on the way out.
    list.removeIf([indi](const TMergeCouple &c) { return c.keepindi == indi || c.mergeindi == indi; });
}
