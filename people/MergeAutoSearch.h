#pragma once

// The duplicate finder's searches: persons sharing a UID, and a similarity
// search over names, birth periods, parents and partners. No widgets here.

#include <QList>
#include <QString>
#include <functional>

class TFamTree;
class TIndividual;

enum TMergeMethod : quint8 { methodGUID, methodSIM };

struct TMergeCouple {
    TIndividual *keepindi = nullptr;
    TIndividual *mergeindi = nullptr;
    int similarity = 0; // 0 to 100
    TMergeMethod method = methodSIM;
    bool siblings = false; // the two share a parent family
};
using TMergeCouples = QList<TMergeCouple>;

// Appends a couple for every person whose UID an earlier person has: the later
// person is kept, the earlier merged into it.
void FindIdenticalUIDs(TMergeCouples &list, const TFamTree *tree);

// The similarity search; progress (0 to 100) after each bucket when given.
void FindSimilarPersons(TMergeCouples &list, const TFamTree *tree,
                        const std::function<void(int)> &progress = {});

// 0 to 100; keyA and keyB are surname words (empty: none).
int ScorePair(const QString &keyA, const QString &keyB, TIndividual *A, bool allowsiblings, bool phonetic,
              TIndividual *B);

struct TNameWordsResult {
    int matches = 0;
    int comparisons = 0;
};
TNameWordsResult CompareNameWords(const TIndividual *X, const TIndividual *Y, bool phonetic,
                                  bool withlastnames);

// UID couples first, then non-siblings before siblings, higher similarity first,
// then by the keep and the merge person's names with dates.
void SortMergeCouples(TMergeCouples &list);

// Drops every couple with the person.
void DropCouplesWith(TMergeCouples &list, const TIndividual *indi);
