#include "model/EventCodes.h"

#include "model/CodePages.h"
#include "model/StringHashTable.h"

#include <QByteArray>
#include <QString>
#include <memory>

const char *const EventTags[EventCodeCount] = {
    "----", "EVEN", "CENS", "ADOP", "BIRT", "BLES", "BURI", "BAPM", "BARM", "BASM",
    "CHR",  "CHRA", "CONF", "CREM", "DEAT", "EMIG", "FCOM", "GRAD", "IMMI", "NATU",
    "ORDN", "PROB", "RETI", "WILL", "CAST", "DSCR", "EDUC", "IDNO", "NATI", "NCHI",
    "NMR",  "OCCU", "PROP", "RELI", "RESI", "SSN",  "TITL", "ANUL", "DIV",  "DIVF",
    "ENGA", "MARB", "MARC", "MARL", "MARR", "MARS", "---2", "BAPL", "CONL", "ENDL",
    "SLGC", "SLGS"};

const quint8 EventSameDayRank[EventCodeCount] = {
    0, 7, 7, 2, 1, 7, 10, 2, 4, 4,  //
    2, 7, 4, 10, 9, 7, 3, 6, 7, 7,  //
    7, 10, 8, 8, 1, 7, 5, 7, 7, 7,  //
    7, 7, 7, 7, 7, 7, 7, 9, 9, 8,   //
    1, 2, 3, 4, 5, 8, 7, 3, 3, 3,   //
    3, 4};

const char *const MonthWordsGregorian[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char *const MonthWordsHebrew[13] = {"TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS",
                                          "NSN", "IYR", "SVN", "TMZ", "AAV", "ELL"};
const char *const MonthWordsFrench[13] = {"VEND", "BRUM", "FRIM", "NIVO", "PLUV", "VENT", "GERM",
                                          "FLOR", "PRAI", "MESS", "THER", "FRUC", "COMP"};

namespace {

TStringHashTable *buildEventTagTrie()
{
    auto *t = new TStringHashTable;
    for (int code = 0; code < EventCodeCount; ++code)
        t->Add(EventTags[code], code); // code 0 makes the path only
    return t;
}

TStringHashTable *buildMonthWordTrie()
{
    auto *t = new TStringHashTable;
    for (int m = 0; m < 12; ++m)
        t->Add(MonthWordsGregorian[m], m + 1);
    // German words; 0xC4 is the Windows-1252 byte of the capital A with diaeresis.
    t->Add("M\xC4R", 3);
    t->Add("MAI", 5);
    t->Add("OKT", 10);
    t->Add("DEZ", 12);
    t->Add("FEBR", 2);
    // Month names in full, English and German.
    static const char *const full[] = {
        "JANUARY", "FEBRUARY", "MARCH",  "APRIL",   "JUNE",     "JULY",    "AUGUST",
        "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER", "JANUAR", "FEBRUAR", "M\xC4RZ",
        "JUNI",    "JULI",     "OKTOBER", "DEZEMBER", "SEPT"};
    static const int fullMonth[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 6, 7, 10, 12, 9};
    for (size_t i = 0; i < std::size(full); ++i)
        t->Add(full[i], fullMonth[i]);
    for (int m = 0; m < 13; ++m)
        t->Add(MonthWordsHebrew[m], 101 + m);
    for (int m = 0; m < 13; ++m)
        t->Add(MonthWordsFrench[m], 201 + m);
    return t;
}

} // namespace

// Built once and kept for the life of the process; static initialisation of a
// local makes the first use thread-safe.
const TStringHashTable &EventTagTrie()
{
    static const std::unique_ptr<TStringHashTable> trie(buildEventTagTrie());
    return *trie;
}

const TStringHashTable &MonthWordTrie()
{
    static const std::unique_ptr<TStringHashTable> trie(buildMonthWordTrie());
    return *trie;
}

TEventCode EventCodeFromTag(const QByteArray &tag)
{
    const int code = EventTagTrie().Get(tag);
    return code > 0 && code < EventCodeCount ? TEventCode(code) : evNONE;
}

TEventCode EventCodeFromTag(const QString &tag)
{
    // Every event tag is ASCII: a text with other characters is no tag. Asked once per
    // info path of every box, so short tags are looked up without a heap copy.
    char buf[32];
    const qsizetype n = tag.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = tag[i].unicode();
        if (c > 0x7F) return evNONE;
        if (i < qsizetype(sizeof buf)) buf[i] = char(c);
    }
    if (n > qsizetype(sizeof buf)) return EventCodeFromTag(tag.toLatin1());
    return EventCodeFromTag(QByteArray::fromRawData(buf, n));
}

int MonthWordValue(const QByteArray &word)
{
    return MonthWordTrie().Get(word);
}

int MonthWordValue(const QString &word)
{
    bool lossless = true;
    const QByteArray bytes = EncodeCodePage(TCodePage::Windows1252, word, &lossless);
    return lossless ? MonthWordValue(bytes) : 0;
}
