#pragma once

#include <QString>
#include <QStringView>

class TSource;
enum TChildRelation : quint8;
struct TGedReadContext;

// The child relation a word of _FREL or _MREL names (or a digit of the program's
// own files); csUnknown for none.
TChildRelation GEDCOMChildRelation(QStringView value);

// Reads the FAM record whose line is current into a new family of the tree being read;
// every family read cites mergeSource when one is given.
void ReadGEDCOMFamily(TGedReadContext &context, TSource *mergeSource);
// Reads a level-0 place record (_LOC, PLAC, _PLAC, _PLAC_DEFN) into a new location.
void ReadGEDCOMPlace(TGedReadContext &context);
