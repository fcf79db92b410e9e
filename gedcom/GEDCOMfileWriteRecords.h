#pragma once

#include <memory>

class TAddress;
class TEvent;
class TFamily;
class TIndividual;
class TLocation;
class TMultimedia;
class TName;
class TNote;
class TRecord;
class TRepository;
class TSource;
class TSourceCit;
class TTask;
class QString;
struct TGEDCOMPlaceIndex;

// The bodies of the GEDCOM records and their shared structures, written with the
// line writers of GEDCOMfileWrite.h during a write whose ids are assigned.
//
// A record is written when it got an id in this write and, unless WholeTree is set,
// carries its export mark; a pointer line is written only when the record it points
// to is written. The writers pass over records and structures that are left out, so
// the caller may hand them every record of the tree.

// What shapes the records of one write. Make one for each write: it caches the
// places by name on first use.
struct TGEDCOMWriteOptions {
    bool WholeTree = true;
    bool PrivacyForLiving = false;
    bool KeepPrivateNames = false;
    bool UseExportMediaNames = false;
    mutable std::shared_ptr<TGEDCOMPlaceIndex> placeIndex;
};

void WriteGEDCOMIndividual(TIndividual *person, const TGEDCOMWriteOptions &options);
void WriteGEDCOMFamily(TFamily *family, const TGEDCOMWriteOptions &options);
void WriteGEDCOMNoteRecord(TNote *note, const TGEDCOMWriteOptions &options);
void WriteGEDCOMMediaRecord(TMultimedia *medium, const TGEDCOMWriteOptions &options);
void WriteGEDCOMSourceRecord(TSource *source, const TGEDCOMWriteOptions &options);
void WriteGEDCOMRepositoryRecord(TRepository *repository, const TGEDCOMWriteOptions &options);
// With WholeTree every place that got an id; otherwise the marked places that a
// written event named (the event writer sets their usage mark), so the places are
// written after the persons and families.
void WriteGEDCOMPlaceRecord(TLocation *place, const TGEDCOMWriteOptions &options);
void WriteGEDCOMTaskRecord(TTask *task, const TGEDCOMWriteOptions &options);

// Shared structures, at level (the level of their first line). isProtected: the
// name belongs to a person written in protected form.
void WriteGEDCOMName(int level, const QString &tag, TName *name, const TGEDCOMWriteOptions &options,
                     bool isProtected);
void WriteGEDCOMEvent(int level, TEvent *event, const TGEDCOMWriteOptions &options);
void WriteGEDCOMCitation(int level, TSourceCit *citation, const TGEDCOMWriteOptions &options);
void WriteGEDCOMAddress(int level, TAddress *address);
