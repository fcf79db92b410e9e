#pragma once

// Dates typed with a month word, and numeric dates, under the three orders of day,
// month and year: what a save must write for each when the date dialog that a text
// not understood opens is cancelled. A month word is the month wherever it stands,
// in every order and either UI language.

#include "common/TypedDateCases.h"
#include "model/DateDisplaySettings.h"
#include "model/Language.h"

#include <string>

namespace zolt::test
{

// Formats of the three orders: MDY, DMY, YMD.
inline const char *const DateOrderFormats[] = {"M/d/yyyy", "dd.MM.yyyy", "yyyy-MM-dd"};

// The same in every order.
inline const TTypedDateCase MonthWordDateCases[] = {
    {"12 Mar 1985", "12 MAR 1985", true},
    {"Mar 12, 1985", "12 MAR 1985", true},
    {"March 12, 1985", "12 MAR 1985", true},
    {"12. März 1985", "12 MAR 1985", true},
    {"12 MAR 1985", "12 MAR 1985", true},
    {"12 mar. 1985", "12 MAR 1985", true},
    {"1985 Mar 12", "12 MAR 1985", true},
    {"Mai 1850", "MAY 1850", true},
    {"vor 3 Okt 1850", "BEF 3 OCT 1850", true},
    {"12 Mar 1985 or so", "(12 Mar 1985 or so)", false},
    {"Mar 12 Apr 1985", "(Mar 12 Apr 1985)", false},
    {"12 Mar 1985 10", "(12 Mar 1985 10)", false},
    {"12th March 1985", "12 MAR 1985", true},
    {"March 12th, 1985", "12 MAR 1985", true},
    {"1st Mar 1985", "1 MAR 1985", true},
    {"12 Maerz 1985", "12 MAR 1985", true},
    {"12. Maerz 1985", "12 MAR 1985", true},
};

struct TOrderDateCase {
    const char *format; // one of DateOrderFormats
    TTypedDateCase date;
    // The date the dialog opens on (GEDCOM form) when the text is not understood.
    QByteArray offered = {};
};

// Numeric dates: a part of three or four digits is the year wherever it stands, a
// year first is followed by month and day, the two others follow the order. A
// number that cannot be the month swaps with the day when that makes a date, which
// the dialog offers for confirmation; Cancel keeps the text as typed.
inline const TOrderDateCase NumericDateCases[] = {
    {"M/d/yyyy", {"3/12/1985", "12 MAR 1985", true}},
    {"M/d/yyyy", {"3/1985", "MAR 1985", true}},
    {"M/d/yyyy", {"1985-03-12", "12 MAR 1985", true}},
    {"M/d/yyyy", {"1985/03/12", "12 MAR 1985", true}},
    {"M/d/yyyy", {"12.03.1985", "3 DEC 1985", true}},
    {"M/d/yyyy", {"13/12/1985", "(13/12/1985)", false}, "13 DEC 1985"},
    {"M/d/yyyy", {"25/12/1985", "(25/12/1985)", false}, "25 DEC 1985"},
    {"M/d/yyyy", {"2/30/1985", "(2/30/1985)", false}, "FEB 1985"},
    {"dd.MM.yyyy", {"12.3.1985", "12 MAR 1985", true}},
    {"dd.MM.yyyy", {"03.1985", "MAR 1985", true}},
    {"dd.MM.yyyy", {"1985-03-12", "12 MAR 1985", true}},
    {"dd.MM.yyyy", {"1985.03.12", "12 MAR 1985", true}},
    {"dd.MM.yyyy", {"12/03/1985", "12 MAR 1985", true}},
    {"dd.MM.yyyy", {"19850312", "12 MAR 1985", true}},
    {"dd.MM.yyyy", {"31.04.1985", "(31.04.1985)", false}, "APR 1985"},
    {"dd.MM.yyyy", {"03/25/1985", "(03/25/1985)", false}, "25 MAR 1985"},
    {"dd.MM.yyyy", {"3.30.1985", "(3.30.1985)", false}, "30 MAR 1985"},
    {"yyyy-MM-dd", {"1985-03-12", "12 MAR 1985", true}},
    {"yyyy-MM-dd", {"1985-03", "MAR 1985", true}},
    {"yyyy-MM-dd", {"12/03/1985", "3 DEC 1985", true}},
    {"yyyy-MM-dd", {"12.03.1985", "3 DEC 1985", true}},
    {"yyyy-MM-dd", {"3/12/1985", "12 MAR 1985", true}},
    {"yyyy-MM-dd", {"1985-13-12", "(1985-13-12)", false}, "13 DEC 1985"},
    {"yyyy-MM-dd", {"25/12/1985", "(25/12/1985)", false}, "25 DEC 1985"},
};

// Calls check(trace) under each UI language and each order, trace naming both; the
// caller restores the language and the date settings (EnglishTexts does).
template <class F> void ForEachDateLocale(F check)
{
    for (const TLanguages lang : {lngENGLISH, lngGERMAN})
        for (const char *format : DateOrderFormats) {
            LoadLanguageFile(lang, {});
            SetDateFormat(QString::fromLatin1(format));
            check(std::string(format) + (lang == lngGERMAN ? " German" : " English"), format);
        }
}

} // namespace zolt::test
