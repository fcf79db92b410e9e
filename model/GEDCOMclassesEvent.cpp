#include "model/GEDCOMclassesEvent.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "model/StringTools.h"

#include <QtDebug>
#include <exception>

TEventXREF::~TEventXREF()
{
    delete HASHnotes;
    delete HASHmultimedias;
    delete HASHwitnesses;
}

namespace
{

// Each step of freeing an event runs even when an earlier one failed, so that no
// record is left pointing at the freed event.
template <class F> void freeingStep(const char *what, F &&step) noexcept
{
    try {
        step();
    } catch (const std::exception &e) {
        qWarning("Freeing an event: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("Freeing an event: %s failed", what);
    }
}

} // namespace

TEvent::~TEvent()
{
    // Each attendee leaves the list before its witness event goes, so that the
    // witness event finds no record of its own to free a second time.
    if (attendants) {
        while (!attendants->isEmpty()) {
            TWitnessRecord *w = attendants->takeLast();
            freeingStep("removing a witness event from its attendee", [w] {
                if (w->indi && w->witnessevent) w->indi->RemoveEvent(w->witnessevent);
            });
            delete w->witnessevent;
            delete w;
        }
        delete attendants;
        attendants = nullptr;
    }
    delete Age;
    delete HusbAge;
    delete WifeAge;
    delete address;
    XREFdone();
    freeingStep("taking the attendee out of the attended event", [this] {
        if (TWitnessRecord *w = FindWitnessRec()) {
            witnessed->attendants->RemoveItem(w);
            delete w;
        }
    });
}

bool TEvent::Empty()
{
    if (code == evWITN || happened) return false;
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

// Descriptions

namespace
{

// Last name, ", " and first names without call-name marks.
QString personName(const TIndividual *indi)
{
    return indi->GetLastName() + QStringLiteral(", ") + StripCallNameMarks(indi->GetFirstName());
}

// First names and last name without marks.
QString personNameFirstLast(const TIndividual *indi)
{
    const TName *name = indi->NameGet(0);
    return name ? name->FullnamePlain() : QString();
}

QString familyNames(const TFamily *fam)
{
    const QString unknown = GetText(8100);
    return (fam->Husband ? personName(fam->Husband) : unknown) + QStringLiteral(" & ") +
           (fam->wife ? personName(fam->wife) : unknown);
}

} // namespace

QString TEvent::GetDescription() const
{
    QString s = FDate.Str();
    if (!s.isEmpty()) s += QStringLiteral(": ");
    if (code == evEVEN) {
        s += eventtype;
    } else if (code == evWITN) {
        s = witnessed ? witnessed->FDate.Str() : QString();
        if (!s.isEmpty()) s += QStringLiteral(": ");
        s = (s + GetWitnessedDescription()).trimmed();
    } else {
        s += EventTypeName(code);
        if (!eventtype.isEmpty()) s += QStringLiteral(": ") + eventtype;
    }
    s = s.trimmed();
    if (!place.name.isEmpty() && code != evWITN) s += u' ' + GetText(5049) + u' ' + place.name;
    return s;
}

QString TEvent::GetWitnessedDescription() const
{
    const TWitnessRecord *w = FindWitnessRec();
    if (!w) return QString();
    QString s;
    switch (w->code) {
    case wiOther:
        s = w->witnesstype + u' ';
        break;
    case wiGodParent:
        s = GetText(w->indi && w->indi->sex() == u"F" ? 9202 : 9201) + u' ' + GetText(8204) + u' ';
        break;
    case wiMarriageWitness:
        s = GetText(9203) + u' ' + GetText(8204) + u' ';
        break;
    case wiNone:
        break;
    }
    if (const auto *indi = dynamic_cast<const TIndividual *>(w->witnessedrec))
        s += personNameFirstLast(indi);
    else if (const auto *fam = dynamic_cast<const TFamily *>(w->witnessedrec))
        s += familyNames(fam);
    return s;
}

// Import

void TEvent::XREFprepare()
{
    if (!xrec) xrec = new TEventXREF;
}

void TEvent::XREFdone()
{
    delete xrec;
    xrec = nullptr;
}

QString CutTaggedElement(const QString &tag, QString &text)
{
    const QString open = u'<' + tag + u'>';
    const QString close = QStringLiteral("</") + tag + u'>';
    const qsizetype start = text.indexOf(open);
    if (start < 0) return QString();
    // A closing tag before the opening one closes nothing.
    const qsizetype end = text.indexOf(close, start + open.size());
    if (end < 0) return QString();
    const QString value = text.mid(start + open.size(), end - start - open.size());
    text.remove(start, end + close.size() - start);
    return value;
}

namespace
{

TWitnessCode witnessCodeOf(const QString &role)
{
    if (role == u"GODPARENT") return wiGodParent;
    const QString upper = UpperCaseLatin1(role);
    if (upper == u"TAUFPATE" || upper == u"TAUFPATIN") return wiGodParent;
    if (role == u"WITNESS_OF_MARRIAGE") return wiMarriageWitness;
    return wiOther;
}

// "<DESC><HAIR>brown</HAIR>...</DESC>" in the type text of a physical description
// becomes "Hair:brown ...".
void unpackPhysicalDescription(QString &eventtype)
{
    if (!eventtype.contains(QStringLiteral("<DESC>"))) return;
    QString rest = eventtype;
    QString desc = CutTaggedElement(QStringLiteral("DESC"), rest);
    const QString hair = CutTaggedElement(QStringLiteral("HAIR"), desc);
    const QString eyes = CutTaggedElement(QStringLiteral("EYES"), desc);
    const QString height = CutTaggedElement(QStringLiteral("HEIGHT"), desc);
    const QString weight = CutTaggedElement(QStringLiteral("WEIGHT"), desc);
    const QString description = CutTaggedElement(QStringLiteral("DESCRIPTION"), desc);
    QString s = rest + u' ' + desc;
    if (!hair.isEmpty()) s += QStringLiteral(" Hair:") + hair;
    if (!eyes.isEmpty()) s += QStringLiteral(" Eyes:") + eyes;
    if (!height.isEmpty()) s += QStringLiteral(" Height:") + height;
    if (!weight.isEmpty()) s += QStringLiteral(" Weight:") + weight;
    if (!description.isEmpty()) s += u' ' + description;
    eventtype = s.trimmed();
}

} // namespace

void TEvent::XRef(TRecord *parentrec)
{
    RemoveDuplicateUserReferenceNumbers();
    if (!xrec) return;

    for (int i = 0; i < SourceCitsCount(); ++i)
        SourceCit(i)->XRef(this);
    if (FSourceCits) CleanUpSourceCits(*FSourceCits);
    if (xrec->HASHnotes)
        for (const TStringHashTableEntry *e : std::as_const(*xrec->HASHnotes))
            AddNote(ResolvedPointer<TNote>(e));
    if (xrec->HASHmultimedias)
        for (const TStringHashTableEntry *e : std::as_const(*xrec->HASHmultimedias))
            AddMedium(ResolvedPointer<TMultimedia>(e));

    // Attendees; nobody attends his own event.
    if (xrec->HASHwitnesses) {
        for (qsizetype i = 0; i < xrec->HASHwitnesses->size(); ++i) {
            TIndividual *attendee = ResolvedRecord<TIndividual>(xrec->HASHwitnesses->at(i));
            if (!attendee || static_cast<TRecord *>(attendee) == parentrec) continue;
            const QString role = xrec->GEDwitnessfunc.value(i);
            auto *w = new TWitnessRecord;
            w->indi = attendee;
            w->code = witnessCodeOf(role);
            if (w->code == wiOther) w->witnesstype = role;
            auto *we = new TEvent;
            we->code = evWITN;
            we->witnessed = this;
            attendee->AddEvent(we);
            w->witnessedrec = parentrec;
            w->witnessevent = we;
            AttendantsAlloc();
            attendants->append(w);
        }
    }

    // The place record named by id, or the place of the event's place name, takes
    // the coordinates and the postal code.
    const bool hasLatitude = xrec->GEDlatitude > -1000;
    const bool hasLongitude = xrec->GEDlongitude > -1000;
    if (!xrec->IDlocation.isEmpty() || hasLatitude || hasLongitude ||
        !xrec->GEDpostcode.isEmpty()) {
        TFamTree *tree = CurrentTree();
        TLocation *location = nullptr;
        if (tree && tree->Locations.IDhashTable && !xrec->IDlocation.isEmpty())
            location = dynamic_cast<TLocation *>(
                static_cast<TRecord *>(tree->Locations.IDhashTable->GetPointer(xrec->IDlocation)));
        if (location) {
            if (place.name.isEmpty()) place.name = location->name;
        } else if (tree && !place.name.isEmpty()) {
            location = tree->Locations.GetItemByName(place.name);
        }
        if (location) {
            if (hasLatitude) location->latitude = float(xrec->GEDlatitude);
            if (hasLongitude) location->longitude = float(xrec->GEDlongitude);
            if (!xrec->GEDpostcode.isEmpty()) location->zipcode = xrec->GEDpostcode;
        } else if (hasLatitude || hasLongitude || !xrec->GEDpostcode.isEmpty()) {
            // A place without a name would be a blank entry in every place list.
            qWarning("Coordinates or postal code of a %s event without a place name dropped",
                     EventTags[code < EventCodeCount ? code : evNONE]);
        }
    }

    if (code == evDSCR) unpackPhysicalDescription(eventtype);

    XREFdone();
}
