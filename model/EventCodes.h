#pragma once

#include <QtGlobal>
#include <bitset>

// The 52 kinds of events and attributes. The UI name of code c is text 9100 + c,
// its plural ("Births (all)") text 9400 + c.
enum TEventCode : quint8 {
    evNONE, evEVEN, evCENS, evADOP, evBIRT, evBLES, evBURI, evBAPM, evBARM, evBASM,
    evCHR, evCHRA, evCONF, evCREM, evDEAT, evEMIG, evFCOM, evGRAD, evIMMI, evNATU,
    evORDN, evPROB, evRETI, evWILL, evCAST, evDSCR, evEDUC, evIDNO, evNATI, evNCHI,
    evNMR, evOCCU, evPROP, evRELI, evRESI, evSSN, evTITL, evANUL, evDIV, evDIVF,
    evENGA, evMARB, evMARC, evMARL, evMARR, evMARS, evWITN, evBAPL, evCONL, evENDL,
    evSLGC, evSLGS
};

constexpr int EventCodeCount = 52;

using TEventCodeSet = std::bitset<EventCodeCount>;

// GEDCOM tags in code order; "----" and "---2" are no GEDCOM tags.
extern const char *const EventTags[EventCodeCount];

// Rank that orders events of the same day, smaller first.
extern const quint8 EventSameDayRank[EventCodeCount];

inline const char *EventTag(TEventCode c) { return EventTags[c]; }
