#pragma once

// How well the dates of a person's birth, christening, death and burial and of one
// partnership's marriage and divorce fit together. Each pair of events adds -1 to
// both scores per bound kept and +10 per bound broken; the events with the highest
// score above 0 are the suspicious ones.

#include "model/GEDCOMclassesFamily.h"

#include <array>

class TDate;
class TEvent;
class TRecordWithEvents;

enum TDateCheckSlot { dcBIRT, dcCHR, dcDEAT, dcBURI, dcMARR, dcDIV, dcCount };

struct TDateCheckResult {
    std::array<int, dcCount> score{};
    // The largest of 1 and the scores: a date whose score equals it is shown red.
    int highest = 1;
    // The family's status after the check: a divorce makes it divorced, a marriage
    // married, unless the user said otherwise.
    TMarriageStatus status = msUnknown;
    bool Suspicious(TDateCheckSlot slot) const { return score[size_t(slot)] == highest; }
};

// The primary events of person and of family (either may be nil).
TDateCheckResult CheckDates(const TRecordWithEvents *person, const TFamily *family);
// The scores from the events themselves (nil for a missing one), in slot order.
TDateCheckResult CheckEventDates(const std::array<const TEvent *, dcCount> &events,
                                 TMarriageStatus status);
// The date moved by years (B.C. counted astronomically), kept within the years a date
// can hold; a date without a year stays as it is.
TDate ShiftDateYears(const TDate &date, int years);
