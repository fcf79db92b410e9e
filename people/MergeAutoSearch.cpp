#include "people/MergeAutoSearch.h"

#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/NameWords.h"

#include <QHash>
#include <array>
#include <algorithm>
#include <cmath>

namespace
{

// The words of the first name record's part followed by those of every name
// record, upper-cased for comparing.
QStringList nameWords(const TIndividual *p, bool lastnames, bool phonetic)
{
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
    const TIndividuals *list = a->DistinctFrom();
    return list && list->contains(b);
}

int midpoint(const TIndividual *p)
{
    const TIndividualTempExport *t = p->TempProcessing();
    return (int(t->estimatedbirthyearmin) + int(t->estimatedbirthyearmax)) / 2;
}

void add(TNameWordsResult &sum, const TNameWordsResult &r)
{
    sum.matches += r.matches;
    sum.comparisons += r.comparisons;
}

struct TBucketEntry {
    QString word;
    TIndividual *indi;
};

} // namespace

TNameWordsResult CompareNameWords(const TIndividual *X, const TIndividual *Y, bool phonetic, bool withlastnames)
{
    TNameWordsResult r;
    if (!X || !Y) return r;
    if (withlastnames && !X->GetLastName().isEmpty() && !Y->GetLastName().isEmpty()) {
        ++r.comparisons;
        const QStringList xs = nameWords(X, true, phonetic), ys = nameWords(Y, true, phonetic);
        if (std::any_of(xs.begin(), xs.end(), [&ys](const QString &w) { return ys.contains(w); })) ++r.matches;
    }
    if (!X->GetFirstName().isEmpty() && !Y->GetFirstName().isEmpty()) {
        ++r.comparisons;
        const QStringList xs = nameWords(X, false, phonetic), ys = nameWords(Y, false, phonetic);
        const auto w = std::count_if(xs.begin(), xs.end(), [&ys](const QString &s) { return ys.contains(s); });
        if (double(w) >= double(std::min(xs.size(), ys.size())) / 2) ++r.matches;
    }
    return r;
}

int ScorePair(const QString &keyA, const QString &keyB, TIndividual *A, bool allowsiblings, bool phonetic,
              TIndividual *B)
{
    if (!A || !B) return 0;
    const TGender sa = A->sex_code(), sb = B->sex_code();
    if ((sa == female && sb == male) || (sa == male && sb == female)) return 0;
    if (!allowsiblings && A->IsSiblingOf(B)) return 0;
    if (distinctFrom(A, B) || distinctFrom(B, A)) return 0;
    int base = 0;
    const bool bothKeys = !keyA.isEmpty() && !keyB.isEmpty();
    if (bothKeys) {
        if (keyA != keyB) return 0;
        base = 1;
    }
    if (A->TempProcessing() && B->TempProcessing()) {
        if (std::abs(midpoint(A) - midpoint(B)) >= 10) return 0;
        base = base == 1 ? 2 : 1;
    }
    if (base == 0) return 0;

    TNameWordsResult sum{base, base};
    add(sum, CompareNameWords(A, B, phonetic, false));
    if (sum.matches < 2) return 0;
    TIndividual *fa = A->father(), *fb = B->father();
    if (fa && fb) {
        if (fa == fb)
            add(sum, {1, 1});
        else
            add(sum, CompareNameWords(fa, fb, phonetic, true));
    }
    TIndividual *ma = A->mother(), *mb = B->mother();
    if (ma && mb) add(sum, CompareNameWords(ma, mb, phonetic, true));
    for (int i = 0; i < A->MarriageCount(); ++i) {
        TIndividual *pa = A->married_to(i);
        if (!pa) continue;
        for (int j = 0; j < B->MarriageCount(); ++j)
            if (TIndividual *pb = B->married_to(j)) add(sum, CompareNameWords(pa, pb, phonetic, true));
    }
    int m = sum.matches;
    const int c = sum.comparisons;
    if (c < 3) m = 0;
    if (c <= 0 || m <= 0 || double(m) / c < 0.75) return 0;
    if (A->IsDescendentOf(B, 10) || B->IsDescendentOf(A, 10)) return 0;
    return int(std::nearbyint(100.0 * m / c));
}

void FindIdenticalUIDs(TMergeCouples &list, const TFamTree *tree)
{
    if (!tree) return;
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
    for (TIndividual *p : tree->INDIviduals) {
        QStringList words;
        for (int i = 0; i < p->NameCount(); ++i) SplitNameWords(p->NameGet(i)->Lastname(), words, 0);
        if (words.size() >= 2) words.removeIf([](const QString &w) { return w.size() < 4; });
        // The same word twice (two names with one surname) is one bucket entry.
        words.removeDuplicates();
        bool any = false;
        for (const QString &w : std::as_const(words)) {
            if (w.size() <= 1 || w.at(0).unicode() > 255) continue;
            buckets[w.at(0).unicode()].append({w, p});
            any = true;
        }
        if (!any) buckets[0].append({QString(), p});
        p->PrepareForProcessing();
        int lo = 0, hi = 0;
        p->EstimateBirthRange(nullptr, lo, hi);
        if (TIndividualTempExport *t = p->TempProcessing()) {
            t->estimatedbirthyearmin = qint16(std::clamp(lo, -9999, 9999));
            t->estimatedbirthyearmax = qint16(std::clamp(hi, -9999, 9999));
        }
    }
    if (progress) progress(10);

    auto score = [&list](const TBucketEntry &a, const TBucketEntry &b) {
        const int s = ScorePair(a.word, b.word, a.indi, true, false, b.indi);
        if (s > 74) list.append(TMergeCouple{a.indi, b.indi, 4 * s - 300, methodSIM, a.indi->IsSiblingOf(b.indi)});
    };
    const QList<TBucketEntry> &none = buckets[0];
    for (int b = 0; b < 256; ++b) {
        QList<TBucketEntry> &bucket = buckets[size_t(b)];
        if (b == 0) {
            for (qsizetype i = 0; i < bucket.size(); ++i)
                for (qsizetype j = i + 1; j < bucket.size(); ++j)
                    if (bucket[i].indi != bucket[j].indi) score(bucket[i], bucket[j]);
        } else {
            // Entries with different words never score: only runs of one word are
            // compared. The stable sort keeps tree order within a run.
            std::stable_sort(bucket.begin(), bucket.end(),
                             [](const TBucketEntry &x, const TBucketEntry &y) { return x.word < y.word; });
            for (qsizetype start = 0; start < bucket.size();) {
                qsizetype end = start + 1;
                while (end < bucket.size() && bucket[end].word == bucket[start].word) ++end;
                for (qsizetype i = start; i < end; ++i)
                    for (qsizetype j = i + 1; j < end; ++j)
                        if (bucket[i].indi != bucket[j].indi) score(bucket[i], bucket[j]);
                start = end;
            }
            for (const TBucketEntry &e : std::as_const(bucket))
                for (const TBucketEntry &n : none)
                    if (e.indi != n.indi) score(e, n);
        }
        if (progress) {
            const int pos = b <= 64 ? 10 + int(std::nearbyint(b / 6.4))
                            : b <= 90 ? 20 + 2 * (b - 64)
                                      : 70 + int(std::nearbyint((b - 91) / 6.0));
            progress(pos);
        }
    }
    for (TIndividual *p : tree->INDIviduals) p->FinishProcessing();
}

void SortMergeCouples(TMergeCouples &list)
{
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
    list.removeIf([indi](const TMergeCouple &c) { return c.keepindi == indi || c.mergeindi == indi; });
}
