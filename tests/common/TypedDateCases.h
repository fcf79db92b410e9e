#pragma once

// Dates as users type them into the date fields of the editors, and what a save must
// write for each when the date dialog that a text not understood opens is cancelled:
// the date meant, or the text as typed as a date phrase, never only its year.

#include <QByteArray>

namespace zolt::test
{

struct TTypedDateCase {
    const char *typed;
    QByteArray gedcom; // the date as written to the file
    bool understood;   // false: the date dialog opens
};

inline const TTypedDateCase TypedDateCases[] = {
    // GEDCOM keywords in any case, with or without a dot
    {"ABT 1950", "ABT 1950", true},
    {"abt 1950", "ABT 1950", true},
    {"Abt. 1950", "ABT 1950", true},
    {"BEF 1900", "BEF 1900", true},
    {"bef 1900", "BEF 1900", true},
    {"aft 1800", "AFT 1800", true},
    {"AFT. 3 Mar 1800", "AFT 3 MAR 1800", true},
    {"est 1850", "EST 1850", true},
    {"cal 1850", "CAL 1850", true},
    {"Calc. 1850", "CAL 1850", true},
    {"bet 1850 and 1860", "BET 1850 AND 1860", true},
    {"FROM 1850 TO 1860", "FROM 1850 TO 1860", true},
    {"from 1850", "FROM 1850", true},
    {"to 1860", "TO 1860", true},
    {"INT 1850 (from the census)", "INT 1850 (from the census)", true},
    // the words accepted so far
    {"about 1950", "ABT 1950", true},
    {"ca. 1950", "ABT 1950", true},
    {"between 1850 and 1860", "BET 1850 AND 1860", true},
    // German words and abbreviations
    {"um 1950", "ABT 1950", true},
    {"vor 1900", "BEF 1900", true},
    {"nach 1800", "AFT 1800", true},
    {"gesch. 1850", "EST 1850", true},
    {"err. 1850", "CAL 1850", true},
    {"zw. 1850 und 1860", "BET 1850 AND 1860", true},
    {"von 1850 bis 1860", "FROM 1850 TO 1860", true},
    {"ab 1850", "FROM 1850", true},
    // not understood: kept as typed
    {"abt 19x0", "(abt 19x0)", false},
    {"spring 1850", "(spring 1850)", false},
    {"12 Mar 1850 or so", "(12 Mar 1850 or so)", false},
    {"between 1850", "(between 1850)", false},
    {"(in the winter)", "(in the winter)", true},
};

} // namespace zolt::test
