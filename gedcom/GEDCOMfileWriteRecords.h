#pragma once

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

// The bodies of the GEDCOM records and their shared structures, written with the
// line writers of GEDCOMfileWrite.h during a write whose ids are assigned.

// What shapes the records of one write.
struct TGEDCOMWriteOptions {
    bool WholeTree = true;
    bool PrivacyForLiving = false;
    bool KeepPrivateNames = false;
    bool UseExportMediaNames = false;
};

void WriteGEDCOMIndividual(TIndividual *person, const TGEDCOMWriteOptions &options);
void WriteGEDCOMFamily(TFamily *family, const TGEDCOMWriteOptions &options);
void WriteGEDCOMNoteRecord(TNote *note, const TGEDCOMWriteOptions &options);
void WriteGEDCOMMediaRecord(TMultimedia *medium, const TGEDCOMWriteOptions &options);
void WriteGEDCOMSourceRecord(TSource *source, const TGEDCOMWriteOptions &options);
void WriteGEDCOMRepositoryRecord(TRepository *repository, const TGEDCOMWriteOptions &options);
void WriteGEDCOMPlaceRecord(TLocation *place, const TGEDCOMWriteOptions &options);
void WriteGEDCOMTaskRecord(TTask *task, const TGEDCOMWriteOptions &options);

// Shared structures, at level (the level of their first line).
void WriteGEDCOMName(int level, const QString &tag, TName *name, const TGEDCOMWriteOptions &options,
                     bool isProtected);
void WriteGEDCOMEvent(int level, TEvent *event, const TGEDCOMWriteOptions &options);
void WriteGEDCOMCitation(int level, TSourceCit *citation, const TGEDCOMWriteOptions &options);
void WriteGEDCOMAddress(int level, TAddress *address);
