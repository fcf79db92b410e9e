#include "model/GEDCOMclassesEvent.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesIndividual.h"

TEvent::~TEvent()
{
    // Attendees: each witness event leaves its attendee's events with its record.
    if (attendants) {
        while (!attendants->isEmpty()) {
            TWitnessRecord *w = attendants->takeLast();
            if (w->indi && w->witnessevent) w->indi->RemoveEvent(w->witnessevent);
            delete w->witnessevent; // finds no record of its own any more
            delete w;
        }
        delete attendants;
        attendants = nullptr;
    }
    delete Age;
    delete HusbAge;
    delete WifeAge;
    delete address;
    // A witness event takes its attendee record out of the attended event.
    if (TWitnessRecord *w = FindWitnessRec()) {
        witnessed->attendants->RemoveItem(w);
        delete w;
    }
}

bool TEvent::Empty()
{
    if (code == evWITN) return false;
    return FDate.Str().isEmpty() && place.name.isEmpty() && eventtype.isEmpty() &&
           FCause.isEmpty() && temple.isEmpty() && NotesCount() == 0 && MediaCount() == 0 &&
           AttendantsCount() == 0 && SourceCitsCount() == 0 && (!address || address->Empty());
}

void TEvent::SetAgency(const QString &text)
{
    if (text == FAgency) return;
    FAgency = text;
    MarkTreeModified();
}

void TEvent::SetCause(const QString &text)
{
    if (text == FCause) return;
    FCause = text;
    MarkTreeModified();
}

void TEvent::AttendantsAlloc()
{
    if (!attendants) attendants = new TWitnesses;
}

TWitnessRecord *TEvent::FindWitnessRec() const
{
    if (code != evWITN || !witnessed || !witnessed->attendants) return nullptr;
    const TWitnesses &list = *witnessed->attendants;
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i)->witnessevent == this) return list.at(i);
    return nullptr;
}
