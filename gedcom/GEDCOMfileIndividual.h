#pragma once

class TNote;
class TSource;
struct TGedReadContext;

// The note "Earliest Ancestor" that the EARL Y lines of one read share, made at its
// first use. The reader driver sets it to none before every read.
extern TNote *EarliestAncestorNote;

// Reads the INDI record (or level-0 _WITN record) whose line is current into a new
// person of the current tree; every person read cites mergeSource when one is given.
// Pushes back the first line after the record.
void ReadGEDCOMIndividual(TGedReadContext &context, TSource *mergeSource);
