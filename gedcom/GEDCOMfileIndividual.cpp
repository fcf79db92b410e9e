#include "gedcom/GEDCOMfileIndividual.h"

#include "gedcom/GEDCOMfileLog.h"

TNote *EarliestAncestorNote = nullptr;

// Placeholder until the individual reader lands: the record is passed over.
void ReadGEDCOMIndividual(TGedReadContext &context, TSource *)
{
    SkipGEDCOMStructure(context);
}
