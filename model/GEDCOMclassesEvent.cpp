/*
 * Carries out the work of an event record: it owns seldom-used data, ties the event to its
 * attendees, resolves links gathered on import, and answers or changes values named by text paths.
 * Optional parts live in one block, rare, which is made on demand and which XREFdone() drops again
 * when nothing is left in it. An attendance has two ends: a TWitnessRecord in the attended event's
 * list and an evWITN event in the attendee's own events, and the destructor must undo both. On
 * import, XREFprepare() or its lazy form comes first, then XRef() turns the links into records and
 * ends with XREFdone(). Path reading runs from GetInfo() to infoValueX(), and a witness event
 * takes date and place from the event it attends.
 */
#include "model/GEDCOMclassesEvent.h"

#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesText.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/StringTools.h"

#include <QHash>
#include <QtDebug>
#include <climits>
#include <exception>
#include <type_traits>

using namespace Qt::StringLiterals;

TEventXREF::~TEventXREF() = default;

namespace
{

// Each step of freeing an event runs even when an earlier one failed, so that no
// record is left pointing at the freed event.
template <class F> void freeingStep(const char *what, F &&step) noexcept
{
    // Nothing may escape from here: the function is noexcept and serves a destructor, so an
    // exception passing through would end the process. The failure is logged under the step's name
    // and the caller carries on.
    try {
        step();
    } catch (const std::exception &e) {
        qWarning("Freeing an event: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("Freeing an event: %s failed", what);
    }
}

} // namespace

// Constructor and destructor are defined here because the block owns objects through unique
// pointers, whose destruction needs the complete classes.
TEvent::TRareParts::TRareParts() = default;
TEvent::TRareParts::~TRareParts() = default;

// Allocates the block on first use, so code that merely wants to read tests rare first. The
// reference lasts until XREFdone() decides to free the block.
TEvent::TRareParts &TEvent::rareParts()
{
    if (!rare) rare = std::make_unique<TRareParts>();
    return *rare;
}

// The static object outlives the call, so its reference stays valid where one to a temporary would
// dangle.
const QString &TEvent::emptyText()
{
    static const QString none;
    return none;
}

const QByteArray &TEvent::emptyBytes()
{
    static const QByteArray none;
    return none;
}

// Works in both directions: as an attended event it frees its attendees' witness events, and as a
// witness event it takes its own record out of the attended event's list.
TEvent::~TEvent()
{
    // Announced first, while the fields and links of the event are still in place.
    AnnounceRecordEnd(Tree(), this);
    // Each attendee leaves the list before its witness event goes, so that the
    // witness event finds no record of its own to free a second time.
    if (TWitnesses *attendants = this->attendants()) {
        while (!attendants->isEmpty()) {
            TWitnessRecord *w = attendants->takeLast();
            freeingStep("removing a witness event from its attendee", [w] {
                // Unlinks the witness event from the person before it is deleted below; otherwise
                // the person's list would keep a dangling pointer. Both pointers are tested
                // because an attendee may have no event yet.
                if (w->indi && w->witnessevent) w->indi->RemoveEvent(w->witnessevent);
            });
            AnnounceRecordEnd(Tree(), w);
            // Runs this same destructor for the witness event, which searches the attendants list
            // of the event being freed here. With three attendees, the first one deleted finds a
            // list of two, neither of which matches.
            delete w->witnessevent;
            delete w;
        }
        // Released after the loop, since the nested destructors above still look into the list.
        rare->attendants.reset();
    }
    // May free the whole rare block, but a set witnessed pointer keeps it alive, so the search in
    // the next step still has what it needs.
    XREFdone();
    freeingStep("taking the attendee out of the attended event", [this] {
        // Applies when a witness event is deleted by itself. The attended event stays and merely
        // loses this attendee; for other events FindWitnessRec() gives null and nothing happens.
        if (TWitnessRecord *w = FindWitnessRec()) {
            AnnounceRecordEnd(Tree(), w);
            witnessed()->attendants()->RemoveItem(w);
            delete w;
        }
    });
}

// Tells whether the event carries nothing worth keeping. A witness event counts as filled whatever
// its fields hold, and so does one marked as happened, even without date or place. An address
// object counts only if it has content itself.
bool TEvent::Empty()
{
    if (code == evWITN || happened) return false;
    if (!place.name.isEmpty() || !eventtype.isEmpty() || !Cause().isEmpty() ||
        !temple().isEmpty() || NotesCount() != 0 || MediaCount() != 0 ||
        AttendantsCount() != 0 || SourceCitsCount() != 0 || (address() && !address()->Empty()))
        return false;
    // A date with a number always shows; only a bare qualifier needs the display text,
    // which is dear enough to matter when a whole file is read.
    const TDate &d = FDate;
    // With a year of 1900 and the other parts 0 this returns at once; with six zeros the display
    // text decides.
    if (d.day || d.month || d.year || d.day2 || d.month2 || d.year2) return false;
    return FDate.Str().isEmpty();
}

// Marks the tree as modified, unlike SetAgencyQuietly(). An equal text returns first, so writing
// back the same value does not make the tree look changed.
void TEvent::SetAgency(const QString &text)
{
    if (text == Agency()) return;
    SetAgencyQuietly(text);
    MarkTreeModified(Tree());
}

void TEvent::SetCause(const QString &text)
{
    if (text == Cause()) return;
    SetCauseQuietly(text);
    MarkTreeModified(Tree());
}

// An empty text makes no block; one there already takes it.
void TEvent::SetAgencyQuietly(const QString &text)
{
    if (rare || !text.isEmpty()) rareParts().agency = text;
}

void TEvent::SetCauseQuietly(const QString &text)
{
    if (rare || !text.isEmpty()) rareParts().cause = text;
}

// Joins the text on without a separator, so the caller must include a blank or line break where
// one is wanted.
void TEvent::AppendCauseQuietly(QStringView text)
{
    if (rare || !text.isEmpty()) rareParts().cause += text;
}

// The parameter hides the event's own member code; inside this method code means the temple text.
void TEvent::SetTemple(const QByteArray &code)
{
    if (rare || !code.isEmpty()) rareParts().temple = code;
}

void TEvent::SetDetail(const QString &text)
{
    if (rare || !text.isEmpty()) rareParts().detail = text;
}

// Shared by the three age setters: slot is a pointer to the member of TAges to fill. The event
// takes ownership of age and frees the one held before, so age must not be the object already in
// that slot. Null clears the slot.
void TEvent::setAge(std::unique_ptr<TAge> TAges::*slot, TAge *age)
{
    // Clearing an age that cannot exist must not allocate the blocks just to store a null.
    if (!age && (!rare || !rare->ages)) return;
    TRareParts &parts = rareParts();
    if (!parts.ages) parts.ages = std::make_unique<TAges>();
    ((*parts.ages).*slot).reset(age);
    // Once the last of the three ages is gone, TAges goes too, because XREFdone() takes its mere
    // presence as a reason to keep the rare block.
    const TAges &a = *parts.ages;
    if (!a.Age && !a.HusbAge && !a.WifeAge) parts.ages.reset();
}

void TEvent::SetAge(TAge *age)
{
    setAge(&TAges::Age, age);
}

void TEvent::SetHusbAge(TAge *age)
{
    setAge(&TAges::HusbAge, age);
}

void TEvent::SetWifeAge(TAge *age)
{
    setAge(&TAges::WifeAge, age);
}

// Takes ownership of the address and frees the former one; null removes it without creating a
// block.
void TEvent::SetAddress(TAddress *addr)
{
    if (rare || addr) rareParts().address.reset(addr);
}

// Stores a plain link to the attended event, not ownership: freeing a witness event leaves the
// attended event alive. FindWitnessRec() depends on this link.
void TEvent::SetWitnessed(TEvent *event)
{
    if (rare || event) rareParts().witnessed = event;
}

// For adding attendees: makes the list if there is none. Reading goes through attendants(), which
// can be null.
TWitnesses &TEvent::AttendantsAlloc()
{
    TRareParts &parts = rareParts();
    if (!parts.attendants) parts.attendants = std::make_unique<TWitnesses>();
    return *parts.attendants;
}

// Follows the link to the attended event and searches its list for the record pointing back here.
// The record belongs to that list. Null comes back for other kinds of events, without an attended
// event, or when no record matches.
TWitnessRecord *TEvent::FindWitnessRec() const
{
    const TEvent *witnessed = this->witnessed();
    if (code != evWITN || !witnessed || !witnessed->attendants()) return nullptr;
    const TWitnesses &list = *witnessed->attendants();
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
    // A person may have no name entry at all; that gives an empty text rather than a null access.
    return name ? name->FullnamePlain() : QString();
}

// A missing partner is replaced by text 8100, so a family with just a husband John Smith reads
// "Smith, John & " followed by that text.
QString familyNames(const TFamily *fam)
{
    const QString unknown = GetText(8100);
    return (fam->Husband ? personName(fam->Husband) : unknown) + QStringLiteral(" & ") +
           (fam->wife ? personName(fam->wife) : unknown);
}

} // namespace

// Builds a one-line description from date, kind and place. For an evEVEN event whose date shows as
// 1900, with eventtype Move and a place shown as Bonn, the result is "1900: Move", then text 5049,
// then "Bonn".
QString TEvent::GetDescription() const
{
    QString s = FDate.Str();
    if (!s.isEmpty()) s += QStringLiteral(": ");
    if (code == evEVEN) {
        s += eventtype;
    } else if (code == evWITN) {
        // Assigns instead of appending: the witness event's own date, put into s above, is
        // discarded for that of the attended event.
        s = witnessed() ? witnessed()->FDate.Str() : QString();
        if (!s.isEmpty()) s += QStringLiteral(": ");
        s = (s + GetWitnessedDescription()).trimmed();
    } else {
        s += EventTypeName(code);
        if (!eventtype.isEmpty()) s += QStringLiteral(": ") + eventtype;
    }
    s = s.trimmed();
    // Witness events are left out here because their description names the attended person or
    // family, not a place.
    if (const QString shown = PlaceDisplayText(place.name); !shown.isEmpty() && code != evWITN)
        s += u' ' + GetText(5049) + u' ' + shown;
    return s;
}

// Puts the attendee's role in front of the name of the person or couple whose event is attended.
// Without a witness record the text is empty.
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
        // Sex "F" selects text 9202; a different sex or a missing person selects 9201. RoleText()
        // makes the same choice.
        s = GetText(w->indi && w->indi->sex() == "F"_L1 ? 9202 : 9201) + u' ' + GetText(8204) + u' ';
        break;
    case wiMarriageWitness:
        s = GetText(9203) + u' ' + GetText(8204) + u' ';
        break;
    case wiNone:
        break;
    }
    // The attended event may belong to a person or to a family, and the casts find out which. If
    // witnessedrec is null or neither of these, the role text stands alone.
    if (const auto *indi = dynamic_cast<const TIndividual *>(w->witnessedrec))
        s += personNameFirstLast(indi);
    else if (const auto *fam = dynamic_cast<const TFamily *>(w->witnessedrec))
        s += familyNames(fam);
    return s;
}

// Import

namespace
{

// The links of every event marked by XREFprepareLazily: shared, empty and never
// written, since XREFprepare replaces it before anything is added.
TEventXREF *noImportLinks()
{
    static TEventXREF none;
    return &none;
}

} // namespace

// Gives the event a links object of its own that may be written to. It must run before links are
// added, because after XREFprepareLazily() xrec() returns the shared empty one.
void TEvent::XREFprepare()
{
    importLinksLazy = false;
    TRareParts &parts = rareParts();
    if (!parts.xrec) parts.xrec = std::make_unique<TEventXREF>();
}

void TEvent::XREFprepareLazily()
{
    // Does nothing if links exist already. The flag lets XRef() tell an imported event without
    // links, which it still processes, from one not being imported, for which xrec() is null, and
    // it costs no allocation.
    if (!xrec()) importLinksLazy = true;
}

// Ends the import state of the event; a pointer from xrec() or a reference from rareParts() must
// not be used afterwards. It may be called repeatedly and without any block.
void TEvent::XREFdone()
{
    importLinksLazy = false;
    if (!rare) return;
    rare->xrec.reset();
    // Most events that had import links have no other rare part: the block goes with
    // them rather than stay with the tree.
    const TRareParts &r = *rare;
    // This test has to cover each field of TRareParts that can hold data. A field added there but
    // not here would be lost with the block whenever it is the only one filled.
    if (!r.ages && !r.address && !r.attendants && !r.witnessed && r.temple.isEmpty() &&
        r.agency.isEmpty() && r.cause.isEmpty() && r.detail.isEmpty())
        rare.reset();
}

TEventXREF *TEvent::xrec() const
{
    // Real links win over the lazy mark, so the shared object appears only as long as the event
    // has none of its own.
    if (rare && rare->xrec) return rare->xrec.get();
    return importLinksLazy ? noImportLinks() : nullptr;
}

// Returns the content of the first such element and removes it, tags included, from text. With tag
// HAIR, "a<HAIR>brown</HAIR>b" yields "brown" and leaves "ab". If either tag is missing, text
// stays unchanged and the result is empty.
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

// GODPARENT and WITNESS_OF_MARRIAGE must match exactly, while the two German words match in upper
// or lower case: "Taufpate" gives wiGodParent, but "godparent" gives wiOther. For wiOther, XRef()
// keeps the role text itself.
TWitnessCode witnessCodeOf(const QString &role)
{
    if (role == "GODPARENT"_L1) return wiGodParent;
    const QString upper = UpperCaseLatin1(role);
    if (upper == "TAUFPATE"_L1 || upper == "TAUFPATIN"_L1) return wiGodParent;
    if (role == "WITNESS_OF_MARRIAGE"_L1) return wiMarriageWitness;
    return wiOther;
}

// "<DESC><HAIR>brown</HAIR>...</DESC>" in the type text of a physical description
// becomes "Hair:brown ...".
void unpackPhysicalDescription(QString &eventtype)
{
    if (!eventtype.contains(QStringLiteral("<DESC>"))) return;
    QString rest = eventtype;
    // The later cuts work on desc, so tags standing outside the DESC element are left as they are.
    // Without a closing DESC tag nothing is cut and rest keeps the whole text.
    QString desc = CutTaggedElement(QStringLiteral("DESC"), rest);
    const QString hair = CutTaggedElement(QStringLiteral("HAIR"), desc);
    const QString eyes = CutTaggedElement(QStringLiteral("EYES"), desc);
    const QString height = CutTaggedElement(QStringLiteral("HEIGHT"), desc);
    const QString weight = CutTaggedElement(QStringLiteral("WEIGHT"), desc);
    const QString description = CutTaggedElement(QStringLiteral("DESCRIPTION"), desc);
    // Text around the element and untagged text inside it are kept in front of the labelled parts.
    // "tall<DESC><EYES>blue</EYES></DESC>" leaves rest as "tall" and desc empty, and the result
    // ends in "Eyes:blue".
    QString s = rest + u' ' + desc;
    if (!hair.isEmpty()) s += QStringLiteral(" Hair:") + hair;
    if (!eyes.isEmpty()) s += QStringLiteral(" Eyes:") + eyes;
    if (!height.isEmpty()) s += QStringLiteral(" Height:") + height;
    if (!weight.isEmpty()) s += QStringLiteral(" Weight:") + weight;
    if (!description.isEmpty()) s += u' ' + description;
    eventtype = s.trimmed();
}

} // namespace

// Completes an attendance whose record is already in the attended event's list: it creates the
// evWITN event, hands it to the attendee and stores it in the record. The record's indi must be
// set. linking may be null and otherwise supplies the stamp for the constructor.
void MakeWitnessEvent(TEvent *attended, TWitnessRecord *attendee, const TLinking *linking)
{
    auto *we = linking ? new TEvent(attendee->indi->Tree(), linking->stamp)
                       : new TEvent(attendee->indi->Tree());
    // Code and attended event are set before the person receives the event, so it arrives there as
    // a complete witness event.
    we->code = evWITN;
    we->SetWitnessed(attended);
    attendee->indi->AddEvent(we);
    attendee->witnessevent = we;
}

// Writes the facts into the place record, found earlier by id or else looked up by name. False
// means that there were coordinates or a postal code but no record to take them; nothing to store
// counts as success.
bool TLinking::TPlaceFacts::Apply(TFamTree *tree)
{
    if (!location && tree && !name.isEmpty()) location = tree->Locations.GetItemByName(name, tree);
    if (location) {
        // -1000 stands for "not given". It lies outside the range of real coordinates, so 0
        // remains a usable latitude or longitude and an absent value does not overwrite a stored
        // one.
        if (latitude > -1000) location->latitude = float(latitude);
        if (longitude > -1000) location->longitude = float(longitude);
        if (!postcode.isEmpty()) location->zipcode = postcode;
    }
    // A place without a name would be a blank entry in every place list.
    return location || (latitude <= -1000 && longitude <= -1000 && postcode.isEmpty());
}

// Turns the links gathered on import into records. parentrec is the person or family that has the
// event. Without linking everything is applied at once; with it, changes to attendees and places
// are queued there instead.
void TEvent::XRef(TRecord *parentrec, TLinking *linking)
{
    RemoveDuplicateUserReferenceNumbers();
    TEventXREF *xrec = this->xrec();
    // Null means the event has no import pending, for instance because an earlier call already
    // ended with XREFdone().
    if (!xrec) return;

    XRefSourceCits(this, linking);
    AttachResolvedNotes(this, xrec->HASHnotes);
    AttachResolvedMedia(this, xrec->HASHmultimedias);

    // Attendees; nobody attends his own event.
    if (xrec->HASHwitnesses) {
        for (qsizetype i = 0; i < xrec->HASHwitnesses->size(); ++i) {
            // Links that resolve to no person are skipped. The index i also finds the matching
            // role, so both lists must be kept in step when links are added.
            TIndividual *attendee = ResolvedRecord<TIndividual>(xrec->HASHwitnesses->at(i));
            if (!attendee || static_cast<TRecord *>(attendee) == parentrec) continue;
            const QString role = xrec->GEDwitnessfunc.value(i);
            auto *w = new TWitnessRecord;
            w->indi = attendee;
            w->code = witnessCodeOf(role);
            if (w->code == wiOther) w->witnesstype = role;
            w->witnessedrec = parentrec;
            // From here on the record belongs to this event's list, and the destructor frees it
            // even if no witness event is ever made.
            AttendantsAlloc().append(w);
            // With a linking object the attendee's own events are not touched here; the pair is
            // just put in the queue.
            if (linking)
                linking->attended.emplace_back(this, w);
            else
                MakeWitnessEvent(this, w);
        }
    }

    // The place record named by id, or the place of the event's place name, takes
    // the coordinates and the postal code.
    if (!xrec->IDlocation.isEmpty() || xrec->GEDlatitude > -1000 || xrec->GEDlongitude > -1000 ||
        !xrec->GEDpostcode.isEmpty()) {
        TFamTree *tree = Tree();
        TLinking::TPlaceFacts facts{nullptr, {}, xrec->GEDpostcode, xrec->GEDlatitude,
                                    xrec->GEDlongitude, code, this,
                                    xrec->IDlocation, xrec->IDlocationLine};
        // The dynamic cast gives null if the id belongs to another kind of record; the place name
        // then remains as the second way to the record.
        if (tree && tree->Locations.IDhashTable && !xrec->IDlocation.isEmpty())
            facts.location = dynamic_cast<TLocation *>(
                static_cast<TRecord *>(tree->Locations.IDhashTable->GetPointer(xrec->IDlocation)));
        // Must come before the name is copied into the facts. An event that refers to its place by
        // id alone takes over the record's name, as the later path queries find the place by name.
        if (facts.location && place.name.isEmpty()) place.name = facts.location->name;
        facts.name = place.name;
        if (linking)
            linking->places.push_back(std::move(facts));
        else if (!facts.Apply(tree))
            qWarning("Coordinates or postal code of a %s event without a place name dropped",
                     EventTags[code < EventCodeCount ? code : evNONE]);
    }

    if (code == evDSCR) unpackPhysicalDescription(eventtype);

    // Comes last, because the local xrec pointer used up to this point is invalid afterwards.
    XREFdone();
}

// Info interface

namespace
{

// Persons answer paths and offer their schema once their class does; until then the
// attendee's names below stand in and INDI and PERSON carry no sub-schema.
template <class P> TInfoObject *personInfo(P *p)
{
    if constexpr (std::is_base_of_v<TInfoObject, P>)
        return p;
    else
        return nullptr;
}

template <class P>
TParserObjects *personSchema(TOptionalFields optionalfields, const TEventCodeSet &single,
                             const TEventCodeSet &multiple, bool allowarrays, bool allowfam,
                             bool allowattendants)
{
    // Checked while compiling. As P is a template parameter, the branch not chosen is not
    // instantiated, so the call need not exist in the person class.
    if constexpr (requires(TOptionalFields o, TEventCodeSet s, bool b) {
                      P::getProperties(o, s, s, s, s, b, b, b);
                  })
        return P::getProperties(optionalfields, single, multiple, TEventCodeSet(), TEventCodeSet(),
                                allowarrays, allowfam, allowattendants);
    else
        return nullptr;
}

// The attendee's name fields as the person schema offers them (last name, first names
// as stored with their call-name marks).
bool attendeeNameField(const TIndividual *indi, const QString &field, QString &answer)
{
    // The result says whether the field is one of the two names, not whether a name was found:
    // without a person it is still true and answer is empty. False sends the caller on to the
    // person's own info.
    if (field == "LASTNAME"_L1) {
        answer = indi ? indi->GetLastName() : QString();
        return true;
    }
    if (field == "FIRSTNAMES"_L1) {
        answer = indi ? indi->GetFirstName() : QString();
        return true;
    }
    return false;
}

// Codes whose type text is part of their name: user events, attributes, marriage.
bool hasTypeText(TEventCode code)
{
    // Depends on the order of the enumeration: a code inserted between evCAST and evTITL counts as
    // having a type text.
    return code == evEVEN || (code >= evCAST && code <= evTITL) || code == evMARR;
}

bool isLDSOrdinance(TEventCode code)
{
    return code == evBAPL || code == evCONL || code == evENDL || code == evSLGC || code == evSLGS;
}

// Builds a new list on each call, so that every age item in the schema gets its own.
TParserObjects *ageSchema()
{
    auto *v = new TParserObjects;
    v->AddItem(QStringLiteral("YEARS"), vtNumeric, 5923);
    v->AddItem(QStringLiteral("MONTHS"), vtNumeric, 5924);
    v->AddItem(QStringLiteral("DAYS"), vtNumeric, 5925);
    return v;
}

// Path names as values for the switches in infoValueX() and InfoCount(). A new readable name needs
// an entry in the table of eventName() and a case there; SetInfo() compares the texts itself.
enum class EventName {
    Unknown,
    Exists,
    Date,
    Year,
    Month,
    Day,
    Year2,
    Month2,
    Day2,
    DateRelation,
    SerialDate,
    Location,
    Name,
    Type,
    Agency,
    Cause,
    Primary,
    Age,
    HusbAge,
    WifeAge,
    CalcAge,
    Notes,
    Address,
    Phone,
    Fax,
    Email,
    Www,
    Pictures,
    Picture,
    Attendants,
    NumberOfAttendants,
    Sources
};

EventName eventName(const QString &head)
{
    // Asked for every value of every event: a scan that mostly compares lengths is
    // cheaper here than hashing the name.
    static constexpr std::pair<QLatin1StringView, EventName> names[] = {
        {"EXISTS"_L1, EventName::Exists},
        {"DATE"_L1, EventName::Date},
        {"YEAR"_L1, EventName::Year},
        {"MONTH"_L1, EventName::Month},
        {"DAY"_L1, EventName::Day},
        {"YEAR2"_L1, EventName::Year2},
        {"MONTH2"_L1, EventName::Month2},
        {"DAY2"_L1, EventName::Day2},
        {"DATERELATION"_L1, EventName::DateRelation},
        {"SERIALDATE"_L1, EventName::SerialDate},
        {"LOCATION"_L1, EventName::Location},
        {"NAME"_L1, EventName::Name},
        {"TYPE"_L1, EventName::Type},
        {"AGENCY"_L1, EventName::Agency},
        {"CAUSE"_L1, EventName::Cause},
        {"PRIMARY"_L1, EventName::Primary},
        {"AGE"_L1, EventName::Age},
        {"HUSB_AGE"_L1, EventName::HusbAge},
        {"WIFE_AGE"_L1, EventName::WifeAge},
        {"CALCAGE"_L1, EventName::CalcAge},
        {"NOTES"_L1, EventName::Notes},
        {"ADDRESS"_L1, EventName::Address},
        {"PHONE"_L1, EventName::Phone},
        {"FAX"_L1, EventName::Fax},
        {"EMAIL"_L1, EventName::Email},
        {"WWW"_L1, EventName::Www},
        {"PICTURES"_L1, EventName::Pictures},
        {"PICTURE"_L1, EventName::Picture},
        {"ATTENDANTS"_L1, EventName::Attendants},
        {"NUMBER_OF_ATTENDANTS"_L1, EventName::NumberOfAttendants},
        {"SOURCES"_L1, EventName::Sources},
    };
    // The comparison is exact, so a path name in lower case ends up as Unknown and reads as empty.
    for (const auto &[name, value] : names)
        if (head == name) return value;
    return EventName::Unknown;
}

// Points into the address, so the list must not be used after the address is replaced. Null means
// there is no address or the name is not one of the four contact kinds.
const QStringList *contactList(const TAddress *address, EventName name)
{
    if (!address) return nullptr;
    switch (name) {
    case EventName::Phone:
        return &address->phones;
    case EventName::Fax:
        return &address->fax;
    case EventName::Email:
        return &address->eMail;
    case EventName::Www:
        return &address->WebURL;
    default:
        return nullptr;
    }
}

// A number written by path: 0 when the text is no number; false (with a log line)
// when it is one but lies outside min..max, so that no field takes a cut-off value.
bool readNumber(const QString &value, qint64 min, qint64 max, const char *what, int &number)
{
    // With bounds 0 and 12, " 7 " gives 7, "abc" gives 0, and "13" is refused with number left
    // untouched.
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok, 10);
    if (!ok) {
        number = 0;
        return true;
    }
    if (n < min || n > max) {
        qWarning("Event info: %s %lld refused, it must lie between %lld and %lld", what,
                 static_cast<long long>(n), static_cast<long long>(min),
                 static_cast<long long>(max));
        return false;
    }
    // The cast keeps the value as long as callers choose bounds within the range of int, as those
    // in SetInfo() are.
    number = int(n);
    return true;
}

} // namespace

// Describes which paths can be offered for the given set of event codes. One single code gets the
// fields fitting it; a mixed set gets NAME to tell its events apart and the age fields that at
// least one of its codes calls for.
TParserObjects *TEvent::getProperties(const TEventCodeSet &eventcodes, bool hasIndiPointer,
                                      const TEventCodeSet &indievents_single,
                                      const TEventCodeSet &indievents_multiple, bool allowarrays,
                                      bool allowattendants)
{
    int count = 0;
    TEventCode single = evNONE;
    bool personAge = false, coupleAge = false;
    for (int c = 0; c < EventCodeCount; ++c) {
        if (!eventcodes.test(c)) continue;
        ++count;
        // Holds the last code seen, which has a meaning only when it is the sole one; after the
        // loop it is set back to evNONE otherwise. The code ranges below rely on the order of the
        // enumeration.
        single = TEventCode(c);
        personAge =
            personAge || c == evEVEN || (c >= evADOP && c <= evRELI) || c == evSSN || c == evTITL;
        coupleAge = coupleAge || c == evEVEN || (c >= evANUL && c <= evMARS);
    }
    if (count != 1) single = evNONE;

    auto *v = new TParserObjects;
    if (count > 1) v->AddItem(QStringLiteral("NAME"), vtString, 5401);
    // The caption number is derived from the code: 9100 plus its value.
    if (count == 1 && hasTypeText(single))
        v->AddItem(QStringLiteral("TYPE"), vtString, 9100 + single);
    v->AddItem(QStringLiteral("DATE"), vtString, 5410);
    v->AddItem(QStringLiteral("LOCATION"), vtString, 5101);
    if (!isLDSOrdinance(single)) v->AddItem(QStringLiteral("CAUSE"), vtString, 5430);
    v->AddItem(QStringLiteral("AGENCY"), vtString, 5420);
    v->AddItem(QStringLiteral("ADDRESS"), vtString, 5440);
    v->AddItem(QStringLiteral("PRIMARY"), vtBoolean, 1923);
    if (hasIndiPointer)
        v->AddItem(QStringLiteral("INDI"), vtNull, 5010,
                   personSchema<TIndividual>({}, indievents_single, indievents_multiple,
                                             allowarrays, true, allowattendants));
    if (single == evRESI && allowarrays) {
        v->AddItem(QStringLiteral("PHONE"), vtArray, 5853);
        v->AddItem(QStringLiteral("FAX"), vtArray, 5854);
        v->AddItem(QStringLiteral("EMAIL"), vtArray, 5855);
        v->AddItem(QStringLiteral("WWW"), vtArray, 5856);
    }
    // An age at one's own birth says nothing, so birth alone offers none. In a mixed set single is
    // evNONE and the fields stay, for the sake of the other events.
    if (personAge && single != evBIRT) {
        v->AddItem(QStringLiteral("AGE"), vtNull, 8160, ageSchema());
        v->AddItem(QStringLiteral("CALCAGE"), vtNull, 8166, ageSchema());
    }
    if (coupleAge) {
        v->AddItem(QStringLiteral("HUSB_AGE"), vtNull, 8170, ageSchema());
        v->AddItem(QStringLiteral("WIFE_AGE"), vtNull, 8180, ageSchema());
    }

    // The date parts form a group of their own, yet they are read as plain heads such as YEAR, not
    // below DATE.
    auto *dateParts = new TParserObjects;
    dateParts->AddItem(QStringLiteral("YEAR"), vtNumeric, 5920);
    dateParts->AddItem(QStringLiteral("MONTH"), vtNumeric, 5921);
    dateParts->AddItem(QStringLiteral("DAY"), vtNumeric, 5922);
    dateParts->AddItem(QStringLiteral("DATERELATION"), vtString, 5926);
    dateParts->AddItem(QStringLiteral("YEAR2"), vtNumeric, 5927);
    dateParts->AddItem(QStringLiteral("MONTH2"), vtNumeric, 5928);
    dateParts->AddItem(QStringLiteral("DAY2"), vtNumeric, 5929);
    dateParts->AddItem(QStringLiteral("SERIALDATE"), vtNumeric, 5941);
    v->AddItem(QString(), vtNull, 5410, dateParts);

    auto *attendee = new TParserObjects;
    attendee->AddItem(QStringLiteral("ROLE"), vtString, 5510);
    // The nested person is asked for without attendants, which limits how deep persons and events
    // can contain each other. In the other case two name fields are enough.
    if (allowattendants) {
        attendee->AddItem(QStringLiteral("PERSON"), vtNull, 5501,
                          personSchema<TIndividual>({ofIndiNo}, indievents_single,
                                                    indievents_multiple, false, false, false));
    } else {
        attendee->AddItem(QStringLiteral("PERSON.LASTNAME"), vtString, 5011);
        attendee->AddItem(QStringLiteral("PERSON.FIRSTNAMES"), vtString, 5012);
    }
    v->AddItem(QStringLiteral("ATTENDANTS"), vtArray, 5500, attendee);

    // LOCATION is listed a second time on purpose: above as a plain text, here with the fields of
    // the place record. infoValueX() tells the two apart by whether anything follows the name.
    v->AddItem(QStringLiteral("LOCATION"), vtNull, 5101, TLocation::getProperties());
    AddSourcesNotesPictures(v, allowarrays);
    return v;
}

// Gives the event whose date and place count for this one. SetInfo() uses it too, so setting DATE
// or LOCATION on a witness event changes the attended event.
TEvent *TEvent::dateEvent()
{
    return code == evWITN && witnessed() ? witnessed() : this;
}

QString TEvent::GetInfo(const QString &Info, TRepList *parentlist)
{
    // No person is passed on, so CALCAGE is empty by this way; GetInfoX() with a person gives it.
    return GetInfoX(Info, parentlist, nullptr);
}

QString TEvent::GetInfoX(const QString &Info, TRepList *parentlist, TRecord *parentobject)
{
    const TInfoPath path(Info);
    // Line breaks, expressions and quoted texts are dealt with before the head is taken as a name,
    // since eventName() would not know them.
    if (path.IsNewline()) return path.head;
    // Names in the expression are read in the same context as the path itself.
    if (path.IsExpression())
        return EvaluateExpressionWith(path.ExpressionText(), [&](const QString &identifier) {
            return GetInfoX(identifier, parentlist, parentobject);
        });
    if (path.IsQuoted()) return path.QuotedText();
    return infoValueX(path, parentlist, parentobject);
}

QString TEvent::InfoValue(const TInfoPath &path, TRepList *parentlist)
{
    return infoValueX(path, parentlist, nullptr);
}

QString TEvent::infoValueX(const TInfoPath &path, TRepList *parentlist, TRecord *parentobject)
{
    const bool witness = code == evWITN;
    // Date and place are read from dated, the remaining values from this event itself.
    const TEvent *dated = dateEvent();
    const TDate &d = dated->FDate;
    const EventName name = eventName(path.head);
    switch (name) {
    case EventName::Unknown:
        return QString();
    case EventName::Exists:
        return QStringLiteral("TRUE");
    case EventName::Date:
        return d.Str();
    case EventName::Year:
        return PadLeft(d.year, 4);
    case EventName::Month:
        return PadLeft(d.month, 2);
    case EventName::Day:
        return PadLeft(d.day, 2);
    case EventName::Year2:
        return PadLeft(d.year2, 4);
    case EventName::Month2:
        return PadLeft(d.month2, 2);
    case EventName::Day2:
        return PadLeft(d.day2, 2);
    case EventName::DateRelation:
        return d.GetRelationStr();
    case EventName::SerialDate:
        return d.SerialDateString();
    case EventName::Location: {
        const QString &placeName = dated->place.name;
        // LOCATION alone gives the display text. With a further part, the place record is looked
        // up by the stored name and asked for that part.
        if (path.rest.isEmpty()) return PlaceDisplayText(placeName);
        TFamTree *tree = dated->Tree();
        if (!tree || placeName.isEmpty()) return QString();
        return SubInfo(tree->Locations.Find(placeName), path.rest, parentlist);
    }
    case EventName::Name:
        if (code == evEVEN) return eventtype;
        if (witness) return GetWitnessedDescription();
        if (hasTypeText(code)) return EventTypeName(code) + u' ' + eventtype;
        return EventTypeName(code);
    case EventName::Type:
        return hasTypeText(code) ? eventtype : QString();
    case EventName::Agency:
        // A witness event reports no agency or cause, matching SetInfo(), which refuses to store
        // them there.
        return witness ? QString() : Agency();
    case EventName::Cause:
        return witness ? QString() : Cause();
    case EventName::Primary:
        return isprimary ? QStringLiteral("1") : QString();
    case EventName::Age:
    case EventName::HusbAge:
    case EventName::WifeAge: {
        const TAge *age = name == EventName::Age       ? Age()
                          : name == EventName::HusbAge ? HusbAge()
                                                       : WifeAge();
        return age && !witness ? age->GetInfo(path.rest, parentlist) : QString();
    }
    case EventName::CalcAge: {
        // Works out the age from the person's birth, or from the christening if no birth is
        // recorded, to the date of this event, or of the attended one for a witness event. Without
        // a person or either starting event the result is empty.
        const auto *indi = dynamic_cast<const TIndividual *>(parentobject);
        if (!indi) return QString();
        const TEvent *birth = indi->FindPrimary(evBIRT);
        if (!birth) birth = indi->FindPrimary(evCHR);
        if (!birth) return QString();
        TAge age;
        age.CalcDiff(birth->FDate, d);
        return age.GetInfo(path.rest, parentlist);
    }
    case EventName::Notes:
        return ListInfo(
            path, NotesCount(), [this](int i) { return Note(i); }, parentlist);
    case EventName::Address:
        return address() ? LinesText(address()->postal) : QString();
    case EventName::Phone:
    case EventName::Fax:
    case EventName::Email:
    case EventName::Www: {
        const QStringList *list = contactList(address(), name);
        // Path numbers start at 1, list positions at 0. QStringList::value() returns an empty text
        // for a position outside the list, so no range test is needed.
        return list ? list->value(path.Number() - 1) : QString();
    }
    case EventName::Pictures:
        return ListInfo(
            path, PictureCount(), [this](int i) { return Picture(i); }, parentlist);
    case EventName::Picture:
        return SubInfo(Picture(0), path.rest, parentlist);
    case EventName::Attendants:
        return ListInfo(
            path, AttendantsCount(), [this](int i) { return attendants()->at(i); }, parentlist);
    case EventName::NumberOfAttendants:
        return QString::number(AttendantsCount());
    case EventName::Sources: {
        const int n = path.Number();
        // Numbers run from 1 to the count; the test must precede the access with n - 1.
        if (n < 1 || n > SourceCitsCount()) return QString();
        if (path.rest == "INDEX"_L1) return QString::number(n);
        return SubInfo(SourceCit(n - 1), path.rest, parentlist);
    }
    }
    // Each case above returns. The switch has no default, so a compiler can warn when a new name
    // is left without a case.
    return QString();
}

// Tells how many values a path stands for. Single values count as 1 even if their text is empty.
int TEvent::InfoCount(const TInfoPath &path)
{
    const EventName name = eventName(path.head);
    switch (name) {
    case EventName::Date:
    case EventName::Year:
    case EventName::Month:
    case EventName::Day:
    case EventName::Name:
    case EventName::Agency:
    case EventName::Cause:
    case EventName::Address:
        return 1;
    case EventName::Location: {
        // The place record answers the count of its own lists.
        if (path.rest.isEmpty()) return 1;
        const TEvent *dated = dateEvent();
        const QString &placeName = dated->place.name;
        TFamTree *tree = dated->Tree();
        if (!tree || placeName.isEmpty()) return 0;
        return SubCount(tree->Locations.Find(placeName), path.rest);
    }
    case EventName::Notes:
        return ListCount(path, NotesCount(), [this](int i) { return Note(i); });
    case EventName::Pictures:
        return ListCount(path, PictureCount(), [this](int i) { return Picture(i); });
    case EventName::Attendants:
        return ListCount(path, AttendantsCount(), [this](int i) { return attendants()->at(i); });
    case EventName::Sources: {
        // The bare name stands for the whole list. With three citations it gives 3, number 2 gives
        // 1 and number 4 gives 0; a further part is counted by the citation itself.
        if (path.IsAll() || (path.index.isEmpty() && path.rest.isEmpty())) return SourceCitsCount();
        const int n = path.Number();
        if (n < 1 || n > SourceCitsCount()) return 0;
        if (path.rest.isEmpty() || path.rest == "INDEX"_L1) return 1;
        return SourceCit(n - 1)->GetInfoCount(path.rest);
    }
    case EventName::Phone:
    case EventName::Fax:
    case EventName::Email:
    case EventName::Www: {
        const QStringList *list = contactList(address(), name);
        return list ? int(list->size()) : 0;
    }
    default:
        return 0;
    }
}

// Writes a value by path. Most branches first compare with the stored value and return if it is
// the same, so that Touch() marks real changes. Date and place go to the dated event, which is
// then the one touched. Unknown names are ignored.
void TEvent::SetInfo(const QString &Info, const QString &value)
{
    const TInfoPath path(Info);
    const QString &head = path.head;
    TEvent *dated = dateEvent();
    TDate &d = dated->FDate;

    if (head == "DATE"_L1) {
        // Compares the GEDCOM form before and after, not the typed text, so another spelling that
        // leads to the same stored date is no change.
        const QByteArray before = d.GetGEDstr();
        d.SetStrQuietly(value);
        if (d.GetGEDstr() != before) dated->Touch();
        return;
    }
    if (head == "DAY"_L1 || head == "MONTH"_L1 || head == "YEAR"_L1) {
        const bool isDay = head == "DAY"_L1, isMonth = head == "MONTH"_L1;
        // The French Republican calendar has its extra days after twelve months, and Hebrew leap
        // years have a thirteenth month, hence 13. The year is bounded by the 16 bits of its
        // field.
        const int max = isDay     ? 31
                        : isMonth ? (d.calendar == calFrench || d.calendar == calHebrew ? 13 : 12)
                                  : 0xFFFF;
        int n = 0;
        if (!readNumber(value, 0, max, isDay ? "day" : isMonth ? "month" : "year", n)) return;
        quint16 &part = isDay ? d.day : isMonth ? d.month : d.year;
        if (part == quint16(n)) return;
        part = quint16(n);
        dated->Touch();
        return;
    }
    if (head == "AGE"_L1) {
        const QString &part = path.rest;
        // Checked, like the number below, before an age is created, so a wrong part name or a
        // refused value leaves no empty TAge behind.
        if (part != "YEARS"_L1 && part != "MONTHS"_L1 && part != "DAYS"_L1) return;
        int n = 0;
        if (!readNumber(value, 0, INT_MAX, "age", n)) return;
        if (!Age()) SetAge(new TAge);
        TAge *age = Age();
        int &field = part == "YEARS"_L1 ? age->years : part == "MONTHS"_L1 ? age->months : age->days;
        if (field == n) return;
        field = n;
        Touch();
        return;
    }
    if (head == "LOCATION"_L1) {
        if (dated->place.name == value) return;
        dated->place.name = value;
        dated->Touch();
        return;
    }
    if (head == "NAME"_L1) {
        if (eventtype == value) return;
        eventtype = value;
        Touch();
        return;
    }
    if (head == "AGENCY"_L1 || head == "CAUSE"_L1) {
        // Ignored without a message, since reading these two from a witness event gives an empty
        // text as well.
        if (code == evWITN) return;
        const bool agency = head == "AGENCY"_L1;
        if ((agency ? Agency() : Cause()) == value) return;
        if (agency)
            SetAgency(value);
        else
            SetCause(value);
        Touch();
        return;
    }
    if (head == "NOTES"_L1) {
        const int n = path.Number();
        // ADD asks for a new note outright; a number for which Note() returns null leads to a new
        // one too. It is attached to the event before its value is set.
        TNote *note = path.index == "ADD"_L1 ? nullptr : Note(n - 1);
        if (!note) {
            note = new TNote({}, Tree());
            AddNote(note);
        }
        note->SetInfo(path.rest, value);
        Touch();
        return;
    }
    if (head == "SOURCES"_L1) {
        const int n = path.Number();
        TSourceCit *cit = path.index == "ADD"_L1 ? nullptr : SourceCit(n - 1);
        if (!cit) {
            cit = new TSourceCit(Tree());
            AddSourceCit(cit);
        }
        cit->SetInfo(path.rest, value);
        // The citation does not mark anything itself.
        Touch();
        return;
    }
}

// TWitnessRecord

QString TWitnessRecord::RoleText() const
{
    // The role without the name of the attended person, unlike GetWitnessedDescription(). wiOther
    // returns the text taken over on import, and wiNone ends in an empty one.
    switch (code) {
    case wiOther:
        return witnesstype;
    case wiGodParent:
        return GetText(indi && indi->sex() == "F"_L1 ? 9202 : 9201);
    case wiMarriageWitness:
        return GetText(9203);
    case wiNone:
        break;
    }
    return QString();
}

QString TWitnessRecord::GetInfo(const QString &Info, TRepList *parentlist)
{
    const TInfoPath path(Info);
    if (path.IsNewline()) return path.head;
    if (path.IsQuoted()) return path.QuotedText();
    if (path.head == "ROLE"_L1) return RoleText();
    if (path.head == "PERSON"_L1) {
        QString answer;
        // The two names are answered here first, so they work even where personInfo() returns
        // null.
        if (attendeeNameField(indi, path.rest, answer)) return answer;
        return SubInfo(personInfo(indi), path.rest, parentlist);
    }
    return QString();
}

int TWitnessRecord::GetInfoCount(const QString &)
{
    return 1;
}

// Representations

namespace
{
// Stays null until SetEventRepFactory() is called. There is one slot, so a later call replaces the
// earlier factory.
TEventRepFactory eventRepFactory = nullptr;
}

void SetEventRepFactory(TEventRepFactory factory)
{
    eventRepFactory = factory;
}

TRep *TEvent::createRep(TRecord *belongsto, TRenderContents *contents, TGraphOutput *parentoutput,
                        TRepList *parentlist, TGraphOutput *indexedoutput)
{
    // Without a factory this logs a warning and returns null, so callers must be prepared to get
    // no box.
    if (!eventRepFactory) {
        qWarning("No event box made: output generation is not installed");
        return nullptr;
    }
    return eventRepFactory(this, belongsto, contents, parentoutput, parentlist, indexedoutput);
}
