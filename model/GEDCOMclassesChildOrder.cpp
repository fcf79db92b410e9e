#include "model/GEDCOMclassesChildOrder.h"

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/SafeSort.h"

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
    // The date order is not transitive (and a range may end before it starts),
    // so moves can cycle; the bound keeps this from running forever.
    const qsizetype n = children.flist.size();
    qsizetype movesLeft = n * n + 1;
    int index = 0, previous = 0;
    while (movesLeft-- > 0 && findDisorder(children, index, previous))
        children.flist.move(index, previous);
}

void ChildrenSortByDate(TChildren &children)
{
    if (ChildrenCheckOrder(children)) return;
    zolt::SafeSort(children.flist, [](const TChildRecord *a, const TChildRecord *b) {
        const TDate *da = ChildOrderDate(a->indi);
        const TDate *db = ChildOrderDate(b->indi);
        if (da && db)
            if (const int c = CompareDates(da, db); c != 0) return c;
        return int(a->entrynum) - int(b->entrynum);
    });
    if (!ChildrenCheckOrder(children)) ChildrenForceOrder(children);
}
