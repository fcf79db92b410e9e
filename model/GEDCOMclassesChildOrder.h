#pragma once

// Birth order of a family's children.

class TChildren;
class TDate;
class TIndividual;

// The date a child is ordered by: its primary birth date, else its primary
// christening date; nil when neither gives a date.
const TDate *ChildOrderDate(const TIndividual *indi);
// Every dated child is in order with the dated child before it (undated ones skipped).
bool ChildrenCheckOrder(const TChildren &children);
// Moves children that are out of order in front of their predecessor until the
// list is in order. Undated children keep their relative places.
void ChildrenForceOrder(TChildren &children);
// Sorts by date (then entry number) when the list is not in order.
void ChildrenSortByDate(TChildren &children);
