#pragma once

// Events and attributes of persons and families, and their attendees.

#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesRecord.h"

class TAge;
class TIndividual;

enum TRestrictionNotice : quint8 { resNone, resConfidential, resLocked, resPrivacy };

enum TWitnessCode : quint8 { wiNone, wiOther, wiGodParent, wiMarriageWitness };

struct TPlace {
    QString name;
};

// One attendee of an event. Its witness event sits in the attendee's own events
// and points back to the attended event.
class TWitnessRecord
{
public:
    TIndividual *indi = nullptr;
    TEvent *witnessevent = nullptr;
    TRecord *witnessedrec = nullptr; // owner of the attended event
    TWitnessCode code = wiNone;
    QString witnesstype;
};

ZOLT_COUNTED_NAME(TEvent)

class TEvent : public TRecordWithMMandNotesAndSources,
               private zolt::TInstanceCounter<zolt::counted_name::TEvent>
{
public:
    TEvent() = default;
    ~TEvent() override;

    // A witness event is never empty; agency, ages and restriction do not count.
    bool Empty() override;

    TDate *date() { return &FDate; }
    const TDate *date() const { return &FDate; }
    const QString &Agency() const { return FAgency; }
    void SetAgency(const QString &text);
    const QString &Cause() const { return FCause; }
    void SetCause(const QString &text);

    void AttendantsAlloc();
    int AttendantsCount() const { return attendants ? attendants->Count() : 0; }
    // For a witness event: its attendee record in the attended event.
    TWitnessRecord *FindWitnessRec() const;

    // Small fields first: no padding between them.
    TDate FDate;
    TEventCode code = evNONE;
    TRestrictionNotice restriction = resNone;
    bool isprimary = false;
    bool export_tag = false;
    int entrynum = 0; // the event's place in the order of entry
    TPlace place;
    QString eventtype;
    QByteArray temple;
    QString FAgency;
    QString FCause;
    TAge *Age = nullptr; // owned, as are the other two ages and the address
    TAge *HusbAge = nullptr;
    TAge *WifeAge = nullptr;
    TAddress *address = nullptr;
    TWitnesses *attendants = nullptr; // owned with its records
    TEvent *witnessed = nullptr;      // for a witness event: the attended event
};
