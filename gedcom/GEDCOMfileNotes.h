#pragma once

#include "gedcom/GEDCOMfileReadContext.h"

#include <QByteArray>

#include <cstddef>

class TIndividual;
class TName;
class TNote;
class TRecord;

// Readers of notes and media objects, as records and inside other structures.

// What a note structure belongs to: a record, a name, or nothing.
struct TNoteOwner {
    TNoteOwner() = default;
    TNoteOwner(std::nullptr_t) {}
    TNoteOwner(TRecord *r) : record(r) {}
    TNoteOwner(TName *n) : name(n) {}

    TRecord *record = nullptr;
    TName *name = nullptr;
};

// Reads a NOTE record (level 0, also COMM, _COM, _COMM, LABL) or a NOTE structure
// of owner whose line is current. A reference is queued as a pending note link of
// the owner. Returns the new note, or none for a reference or a note that ended
// up empty.
TNote *ReadGEDCOMNote(TGedReadContext &context, TNoteOwner owner = {});
// Reads an OBJE record or link whose line is current and returns the object's id
// (of the reference, or of the object made) for the caller to link.
// With holder, the lines below a link to a media record (a note of the link) are kept
// in holder's lines, below an anchor of the link, to go back below it on save.
QByteArray ReadGEDCOMObject(TGedReadContext &context, TRecord *holder = nullptr);
// The id of the next media object made from a line (prefix and the object's number in
// the file). In a record built ahead the number is the reading thread's to give: the
// id is a key of the build's own, which no id of a file can be, for the same object.
QByteArray NextInlineObjectId(TGedReadContext &context, const char *prefix);
// Reads a _DIVERSES structure into generic events of person.
void ReadTitledEntries(TGedReadContext &context, TIndividual *person);
