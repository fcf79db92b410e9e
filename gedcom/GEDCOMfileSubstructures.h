#pragma once

#include "model/EventCodes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

class TAddress;
class TRecord;
class TRecordWithNotes;
class TSourceCit;
struct TGEDCOMLine;
struct TGedReadContext;
struct TKeptLine;
using TKeptLines = QList<TKeptLine>;
enum TSourceMediaType : quint8;

// Readers of the small structures many GEDCOM records share. Each is called while
// its first line is the current line and pushes back the first line that no
// longer belongs to it.

// A new address from an ADDR structure; lines it does not know become a note of
// holder (an event), when given.
TAddress *ReadGEDCOMAddress(TGedReadContext &context, TRecordWithNotes *holder = nullptr);
// The date and time of a CHAN or CREA structure; before (the date an earlier one of the
// record gave) when it names no date. Lines the model does not hold (a note, a time
// below the second, a time without a date) are kept below the structure in holder's
// kept lines, or without a holder in keptLines, when given.
double ReadGEDCOMChange(TGedReadContext &context, TRecord *holder = nullptr, double before = 0,
                        TKeptLines *keptLines = nullptr);
// The date and time of a creation structure: CREA with a DATE and TIME below, or
// another program's "_CREAT" with the date as its value or in a DATE below. The model
// writes no creation date of its own (it would have to make one up for records that
// had none), so the structure goes into lines as read, with every line below it, and
// a save gives it back in the file's own form. Returns before when it names no date.
double ReadGEDCOMCreation(TGedReadContext &context, TKeptLines &lines, double before);
// A GEDCOM date, a blank and a time ("12 MAY 2009 14:05:33").
double ParseGEDCOMDateTime(const QString &text);
// Degrees of a LATI or LONG value ("N53.5", "S12,25", "-7.1"); -1000 when empty.
double ParseGEDCOMCoordinate(const QString &text);
// The LATI or LONG value of degrees: the letter and the absolute value ("W7.25"),
// always in fixed notation. A value that is exactly a single-precision number (the
// model keeps coordinates so) gets the shortest digits that read back to it; any
// other value gets at most 10 significant digits.
QString FormatGEDCOMCoordinate(QChar negativeLetter, QChar positiveLetter, double degrees);
// Checks a _UID value and adds the UID to record; faults go to the log.
void ReadGEDCOMUID(TGedReadContext &context, TRecord *record, QStringView value);
// The same for the current _UID line of holder, but a value no UID of the model holds
// (another program's id of another form) is kept as read, or a note, as unknown data is.
void ReadGEDCOMUID(TGedReadContext &context, TRecordWithNotes *holder, const TGEDCOMLine &line);
// A new citation from a SOUR line below a record or event.
TSourceCit *ReadSourceCitation(TGedReadContext &context);
// The event code of one of the 52 tags or of a long form of the tag table
// ("BIRTH"); evNONE for anything else.
TEventCode EventCodeFromTagOrAlias(const QByteArray &tag);
// The media type of an upper-case word ("BOOK"); smtUnknown when unknown.
TSourceMediaType SourceMediaTypeFromText(const QString &word);
// A number with "." as decimal separator; 0 when the text is no number.
double ParseGEDCOMDecimal(QStringView text);
