#pragma once

#include "model/EventCodes.h"
#include "model/GEDCOMclassesRecord.h"

#include <QString>
#include <QStringView>

#include <array>

class TAddress;
class TEvent;
class TFamTree;
class TRecordWithEvents;
class TSourceCit;
struct TGedReadContext;

// Whether a tag of a person's or family's line starts an event (BIRT, OCCU, MARR ...),
// by tag code.
extern const std::array<bool, 256> GEDCOMEventTags;
inline bool IsEventTag(quint8 tagCode)
{
    return GEDCOMEventTags[tagCode];
}

// Reads the event or attribute structure of owner (a person or a family) whose line is
// current into a new event, and pushes back the first line after it. The caller adds
// the event to owner.
// into: an event made for lines before its own line (a godparent before the christening),
// which the event's line then fills; it is returned.
TEvent *ReadGEDCOMEvent(TGedReadContext &context, TRecordWithEvents *owner, TEvent *into = nullptr);

// The restriction a RESN value names; false for a value that names none.
bool GEDCOMRestriction(QStringView value, TRestrictionNotice &restriction);

// The event reader names an event of a tag it does not know after the tag and has no
// place for the line's value; the value is kept as a note of the event.
// The value goes on with the CONC and CONT lines the event reader found below it.
void KeepEventLineValue(TGedReadContext &context, TEvent *ev, const QString &value);

// A new event of code and type with its import record, added to owner.
TEvent *AddImportedEvent(TRecordWithEvents *owner, TEventCode code, const QString &type = {});
// Gives note to the place record of the name, which is made when missing, unless that
// has a note of equal text already: then that one, and note is the caller's to free.
TNote *GiveGEDCOMNoteToPlace(TFamTree &tree, const QString &name, TNote *note);
// A new citation of a new source (import links prepared, no id) with this title line
// and page; church-book fields of other programs become such citations.
TSourceCit *MakeInlineCitation(TFamTree *tree, const QString &title, const QString &page);

// The note text of a QUAY value: the wording of the quality levels 1 to 4, else
// "QUAY: " and the value.
QString QualityNoteText(const QString &value);

// Adds the lines of a further address structure (read, freed here) to target, or makes
// it target when there is none yet, so that lines read before it are kept.
void MergeGEDCOMAddress(TAddress *&target, TAddress *read);
void MergeGEDCOMAddress(TEvent &event, TAddress *read);
