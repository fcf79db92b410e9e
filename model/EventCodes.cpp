#include "model/EventCodes.h"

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
