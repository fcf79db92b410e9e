#pragma once

// Queries over the lines of a box that balancing needs, and the stretches of the x axis
// that person boxes cover.

class TConnectorRep;
class TIndiRep;
class TLayoutRep;

// The one father-to-child or mother-to-child line ending at the box; nullptr when
// there is none or more than one.
TConnectorRep *SingleParentConnector(const TIndiRep *rep);
// The person at the upper end of that line.
TIndiRep *SingleParentRep(const TIndiRep *rep);
// Among the children below the box through father- or mother-to-child lines, the one
// furthest left (right); on equal positions the first line wins.
TIndiRep *LeftmostChild(const TLayoutRep *rep);
TIndiRep *RightmostChild(const TLayoutRep *rep);

struct TOccupiedspace {
    double x1 = 0, x2 = 0;
};
int CompareOccupiedSpaces(const TOccupiedspace &a, const TOccupiedspace &b);
