#include "gedcom/GEDCOMfileWriteRecords.h"

// Placeholder bodies; the record writers replace them.
void WriteGEDCOMIndividual(TIndividual *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMFamily(TFamily *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMNoteRecord(TNote *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMMediaRecord(TMultimedia *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMSourceRecord(TSource *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMRepositoryRecord(TRepository *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMPlaceRecord(TLocation *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMTaskRecord(TTask *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMName(int, const QString &, TName *, const TGEDCOMWriteOptions &, bool) {}
void WriteGEDCOMEvent(int, TEvent *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMCitation(int, TSourceCit *, const TGEDCOMWriteOptions &) {}
void WriteGEDCOMAddress(int, TAddress *) {}
