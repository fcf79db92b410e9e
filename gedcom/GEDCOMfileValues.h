#pragma once

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesRecord.h"

#include <QString>
#include <QStringView>

struct TGedReadContext;

// Values of lines that depend on nothing but their own text. The worker threads of
// a large file's read work them out ahead, so that the thread building the records
// in file order only takes them; any other read works them out in place. Both give
// the same values, messages and log lines.

// A _UID value checked: the UID, or why it is refused.
struct TGEDCOMUIDValue {
    enum TResult : quint8 { Valid, Empty, BadCharacter, BadLength, BadChecksum };
    TResult result = Empty;
    QChar badCharacter;
    TGedUID uid{};
    QString digits; // the digits read, for the log line of a refused UID
};
TGEDCOMUIDValue ParseGEDCOMUID(QStringView value);

// What one line's value holds, read ahead.
struct TGEDCOMParsedValue {
    quint8 tagCode = 0; // the line's tag code; tells which of the values below are set
    // DATE: the value as TDate::ReadGEDstr reads its Windows-1252 bytes into a date
    // without parts (hasDate), and as GEDStrToDate reads its Latin-1 bytes for a change
    // date (hasChangeDate).
    bool hasDate = false;
    bool hasChangeDate = false;
    TDate date;
    double changeDate = 0;
    // _UID
    TGEDCOMUIDValue uid;
    // NAME of a person: the value split into its parts (hasName).
    bool hasName = false;
    TIndividual::TSplitName name;
};
// Whether lines of tagCode have a value worth reading ahead.
bool ReadsGEDCOMValueAhead(quint8 tagCode);
// Reads value (as ReadGEDCOMLine gives it, "@@" undone) of a line of tagCode ahead.
// parentCode: the tag code of the line's parent, 0 when not known; a date is read
// only in the forms its parent asks for.
void ParseGEDCOMLineValue(quint8 tagCode, quint8 parentCode, QStringView value,
                          TGEDCOMParsedValue &parsed);

// The value read ahead for value when value is the value of the line ReadGEDCOMLine
// gave last and the workers read it; else none.
const TGEDCOMParsedValue *ParsedGEDCOMValue(const TGedReadContext &context, QStringView value);

// A DATE value into date, as date.ReadGEDstr(Windows1252Bytes(context, value)).
void ReadGEDCOMDateValue(TGedReadContext &context, QStringView value, TDate &date);
// Whether a further DATE value would replace what date holds: date holds a date
// that the value does not give again.
bool GEDCOMDateReplaced(TGedReadContext &context, QStringView value, const TDate &date);
// A change date's DATE value, as GEDStrToDate(Latin1Bytes(context, value)).
double GEDCOMChangeDateValue(TGedReadContext &context, QStringView value);
