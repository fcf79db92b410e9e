#pragma once

#include "gedcom/GEDCOMfileReadContext.h"

#include <QString>

class TSource;

// The HEAD.SOUR identifier of the GEDCOM export of the online family-tree
// service whose custom tags the reader knows; empty disables that dialect.
extern QString OnlineServiceSourceID;

// Reads the HEAD record whose line is current: the character set of the rest of
// the file, the writing program (GEDSource of the tree read into), the file's date,
// submitter and home person, the custom tags of the writing program. Data-source
// lines go to importSource, which is created when it is none.
void ReadGEDCOMHeader(TGedReadContext &context, TSource *&importSource);
// Reads a _SCHEMA structure whose line is current into the custom tags of the read.
void ReadGEDCOMSchema(TGedReadContext &context);
