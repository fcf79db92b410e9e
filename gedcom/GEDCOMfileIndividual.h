#pragma once

class TFamTree;
class TNote;
class TSource;
struct TGedReadContext;

// Reads the INDI record (or level-0 _WITN record) whose line is current into a new
// person of the tree being read; every person read cites mergeSource when one is given.
// Pushes back the first line after the record.
void ReadGEDCOMIndividual(TGedReadContext &context, TSource *mergeSource);

// The note "Earliest Ancestor" that the EARL Y lines of a read share, made at its first
// use; without tree: the stand-in a person built ahead holds in its place.
TNote *MakeEarliestAncestorNote(TFamTree *tree);
