#include "model/GEDCOMclassesChildOrder.h"

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/SafeSort.h"

#include <vector>

namespace
{

const TDate *eventDate(const TIndividual *indi, TEventCode code)
{
    const TEvent *ev = indi->FindPrimary(code);
    return ev && !ev->date()->Empty() ? ev->date() : nullptr;
}

// Position of the first dated child that is out of order with the dated child
// before it, and that predecessor's position; false when all are in order.
bool findDisorder(const TChildren &children, int &index, int &previous)
{
    const TDate *prevDate = nullptr;
    int prevIndex = -1;
    for (int i = 0; i < children.count(); ++i) {
        const TDate *d = ChildOrderDate(children.GetIndi(i));
        if (!d) continue;
        if (prevDate && !DatesInOrder(prevDate, d)) {
            index = i;
            previous = prevIndex;
            return true;
        }
        prevDate = d;
        prevIndex = i;
    }
    return false;
}

} // namespace

const TDate *ChildOrderDate(const TIndividual *indi)
{
    if (!indi) return nullptr;
    // A birth event that names only a place does not hide the christening date.
    if (const TDate *d = eventDate(indi, evBIRT)) return d;
    return eventDate(indi, evCHR);
}

bool ChildrenCheckOrder(const TChildren &children)
{
    int index = 0, previous = 0;
    return !findDisorder(children, index, previous);
}

void ChildrenForceOrder(TChildren &children)
{
    // An insertion sort: each dated child that is out of order with the dated child
    // before it moves in front of that one, again and again until it is in order.
    // The date order is not transitive and a range may end before it starts, so a
    // child may be out of order with the one it just passed, both ways round: the
    // two would then swap back and forth for good. The number of moves is bounded
    // as ever, and the pair ends the way that bound leaves it.
    QList<TChildRecord *> &list = children.flist;
    const qsizetype n = list.size();
    qsizetype movesLeft = n * n + 1;
    const auto dateAt = [&list](qsizetype i) { return ChildOrderDate(list.at(i)->indi); };
    // Positions of the dated children before the scan position, all in order; they
    // stay put while a child moves in front of the last of them.
    std::vector<qsizetype> ordered;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const TDate *d = dateAt(i);
        if (!d) continue;
        if (ordered.empty() || DatesInOrder(dateAt(ordered.back()), d)) {
            ordered.push_back(i);
            continue;
        }
        qsizetype at = i;
        while (!ordered.empty() && !DatesInOrder(dateAt(ordered.back()), d)) {
            if (movesLeft-- <= 0) return;
            list.move(at, ordered.back());
            at = ordered.back();
            ordered.pop_back();
        }
        // The child just passed is now right behind it.
        if (!DatesInOrder(d, dateAt(at + 1))) {
            if (movesLeft % 2 != 0) list.move(at + 1, at);
            return;
        }
        ordered.push_back(at);
        i = at;
    }
}

void ChildrenSortByDate(TChildren &children)
{
    // A family's children are sorted as it is read: one child needs no look at its dates.
    if (children.count() < 2 || ChildrenCheckOrder(children)) return;
    zolt::SafeSort(children.flist, [](const TChildRecord *a, const TChildRecord *b) {
        const TDate *da = ChildOrderDate(a->indi);
        const TDate *db = ChildOrderDate(b->indi);
        if (da && db)
            if (const int c = CompareDates(da, db); c != 0) return c;
        return int(a->entrynum) - int(b->entrynum);
    });
    if (!ChildrenCheckOrder(children)) ChildrenForceOrder(children);
}
