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

class QByteArray;
class QString;
class TStringHashTable;

// The event tags with their codes ("----" matches nothing), built on first use.
const TStringHashTable &EventTagTrie();
// Exact, case-sensitive tag lookup: "BIRT" gives evBIRT, "birt", "BIRTH" and
// "" give evNONE, "---2" gives evWITN.
TEventCode EventCodeFromTag(const QString &tag);
TEventCode EventCodeFromTag(const QByteArray &tag);

// Month words of the GEDCOM date forms in capitals and Windows-1252 ("M\xC4R"),
// built on first use. A value 1..12 is a Gregorian month, 101..113 the Hebrew
// month v - 100 and 201..213 the French month v - 200; 0 is no month word.
const TStringHashTable &MonthWordTrie();
// Exact lookup of a word already in capitals; the text form encodes it with
// Windows-1252 whatever the system's code page.
int MonthWordValue(const QByteArray &word);
int MonthWordValue(const QString &word);

// The month words of the GEDCOM output form, by month number - 1.
extern const char *const MonthWordsGregorian[12];
extern const char *const MonthWordsHebrew[13];
extern const char *const MonthWordsFrench[13];
