#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>

class TIndividual;
class TName;
class TNote;
class TRecord;
class TSourceCit;
struct TGedReadContext;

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

// A citation found inside a note whose holder cannot take it; the reader driver
// hands it to the records that use the note after the last line.
struct TNoteSourceLink {
    TNote *note = nullptr;
    TSourceCit *sourcecit = nullptr; // owned until it is handed to a holder
    int lineno = 0;                  // the citation's last line, for the log
    int holders = 0;                 // holders the citation was handed to

    // The citation for one more holder: the citation itself for the first, a copy
    // for every further one, since a citation belongs to exactly one holder.
    TSourceCit *CitationForHolder();
};

// The citations of this read's notes, in file order; the driver empties the list
// with FreeNoteSourceLinks before and after the read.
extern QList<TNoteSourceLink> NoteSourceLinks;
// Frees the citations no holder took and empties the list.
void FreeNoteSourceLinks();

// Numbers the inline media objects of one read; the reader driver sets it to 1.
extern int InlineObjectNumber;

// Reads a NOTE record (level 0, also COMM, _COM, _COMM, LABL) or a NOTE structure
// of owner whose line is current. A reference is queued as a pending note link of
// the owner. Returns the new note, or none for a reference or a note that ended
// up empty.
TNote *ReadGEDCOMNote(TGedReadContext &context, TNoteOwner owner = {});
// Reads an OBJE record or link whose line is current and returns the object's id
// (of the reference, or of the object made) for the caller to link.
QByteArray ReadGEDCOMObject(TGedReadContext &context);
// Reads a _DIVERSES structure into generic events of person.
void ReadTitledEntries(TGedReadContext &context, TIndividual *person);
