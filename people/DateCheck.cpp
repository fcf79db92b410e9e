/*
 * Scores how well the dates of a person's and a family's events fit together. CheckDates gathers
 * the primary events into slots, CheckEventDates runs checkSpan over a table of event pairs, and
 * each pair adds the same amount to the scores of both its events. A pair with a missing event is
 * skipped and leaves the scores untouched.
 */
#include "people/DateCheck.h"

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesRecord.h"

#include <algorithm>
#include <limits>

namespace
{

// A scratch copy of the event's date as an exact date; it never marks a tree.
TDate exactCopy(const TDate &d)
{
    TDate out;
    out.notreetouch = true;
    out.SetGEDstrQuietly(d.GetGEDstr());
    out.relation = rel_none;
    return out;
}

void checkSpan(const TEvent *from, const TEvent *to, int years, int &scoreTo, int &scoreFrom)
{
    if (!from || !to) return;
    const TDate lo = exactCopy(*from->date());
    const TDate hi = ShiftDateYears(lo, years);
    const TDate *d = to->date();
    const int first = DatesInOrder(&lo, d) ? -1 : 10;
    const int second = DatesInOrder(d, &hi) ? -1 : 10;
    // With both bounds kept the pair adds -2 to each event; with one broken it adds 10 - 1 = 9, so
    // a single break outweighs several good pairs.
    scoreTo += first + second;
    scoreFrom += first + second;
}

} // namespace

TDate ShiftDateYears(const TDate &date, int years)
{
    TDate out;
    out.notreetouch = true;
    out.Assign(date);
    if (out.year == 0) return out;
    constexpr int maxYear = std::numeric_limits<quint16>::max();
    // 1 B.C. counts as 0, since the calendar has no year 0: 5 B.C. becomes -4, and ten years later
    // is 6 A.D.
    int y = out.isbc ? 1 - int(out.year) : int(out.year);
    y += years;
    if (y > 0) {
        out.year = quint16(std::min(y, maxYear));
        out.isbc = false;
    } else {
        out.year = quint16(std::min(1 - y, maxYear));
        out.isbc = true;
    }
    return out;
}

TDateCheckResult CheckEventDates(const std::array<const TEvent *, dcCount> &ev, TMarriageStatus status)
{
    TDateCheckResult r;
    r.status = status;
    if (ev[dcDIV] && r.status < msDivorced) r.status = msDivorced;
    // A status the divorce line has just set is neither unknown nor unmarried, so the marriage
    // does not undo it.
    if (ev[dcMARR] && (r.status == msUnknown || r.status == msUnmarried)) r.status = msMarried;

    struct Pair {
        TDateCheckSlot from, to;
        int years;
    };
    static constexpr Pair pairs[] = {
        {dcBIRT, dcCHR, 120},  {dcBIRT, dcDEAT, 120}, {dcBIRT, dcBURI, 120}, {dcCHR, dcDEAT, 120},
        {dcCHR, dcBURI, 120},  {dcDEAT, dcBURI, 1},   {dcBIRT, dcMARR, 120}, {dcMARR, dcDEAT, 100},
        {dcMARR, dcBURI, 100}, {dcBIRT, dcDIV, 120},  {dcDIV, dcDEAT, 100},  {dcDIV, dcBURI, 100},
        {dcMARR, dcDIV, 100},
    };
    for (const Pair &p : pairs)
        checkSpan(ev[size_t(p.from)], ev[size_t(p.to)], p.years, r.score[size_t(p.to)], r.score[size_t(p.from)]);
    // At least 1, so that with no score above 0 no event equals it and none is suspicious.
    r.highest = std::max(1, *std::max_element(r.score.begin(), r.score.end()));
    return r;
}

TDateCheckResult CheckDates(const TRecordWithEvents *person, const TFamily *family)
{
    std::array<const TEvent *, dcCount> ev{};
    if (person) {
        ev[dcBIRT] = person->FindPrimary(evBIRT);
        ev[dcCHR] = person->FindPrimary(evCHR);
        ev[dcDEAT] = person->FindPrimary(evDEAT);
        ev[dcBURI] = person->FindPrimary(evBURI);
    }
    if (family) {
        ev[dcMARR] = family->FindPrimary(evMARR);
        ev[dcDIV] = family->FindPrimary(evDIV);
    }
    return CheckEventDates(ev, family ? family->MarriageStatus : msUnknown);
}
