#include "gedcom/GEDCOMfileEvents.h"

#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileXref.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileValues.h"
#include "model/CodePages.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "model/StringTools.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace
{

constexpr int kLevels = 100; // levels have at most two digits

const QString kUnknownTag = QStringLiteral("unknown tag in EVENT: ");

constexpr std::array<bool, 256> eventTagTable()
{
    std::array<bool, 256> t{};
    for (const quint8 code :
         {tag_ADR, tagADOP, tagANUL, tagBAPL, tagBAPM, tagBARM, tagBASM, tagBIRT, tagBLES,
          tagBURI, tagCAST, tagCENS, tagCHR,  tagCHRA, tagCONF, tagCONL, tagCREM, tagDEAT,
          tagDIV,  tagDIVF, tagDSCR, tagEDUC, tagENGA, tagEMIG, tagENDL, tagEVEN, tagFCOM,
          tagGRAD, tagIDNO, tagIMMI, tagMARB, tagMARC, tagMARL, tagMARR, tagMARS, tagNATI,
          tagNATU, tagNCHI, tagNMR,  tagOCCU, tagORDN, tagPROB, tagPROP, tagRELI, tagRESI,
          tagRETI, tagSLGC, tagSLGS, tagSSN,  tagTITL, tagWILL})
        t[code] = true;
    return t;
}

// Church-book fields of German programs: church, book and register number, which
// become citations of inline sources.
struct TChurchBook {
    QString church;
    QString book;
    QString number;

    bool pending() const { return !church.isEmpty() || !book.isEmpty() || !number.isEmpty(); }
    QString title() const
    {
        return church.isEmpty() && book.isEmpty() ? QString() : (church + u' ' + book).trimmed();
    }
    void clear()
    {
        church.clear();
        book.clear();
        number.clear();
    }
};

// A whole number, 0 for anything else.
int wholeNumber(QStringView s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Minutes and seconds move a coordinate away from zero, so that west and south
// values written with a negative degree stay on their side.
void addToCoordinate(double &coordinate, double part)
{
    const double base = coordinate <= -1000 ? 0 : coordinate;
    coordinate = base < 0 ? base - part : base + part;
}

TNote *newEventNote(TEvent *ev, const QString &text)
{
    auto *note = new TNote({}, ev->Tree());
    note->Text.append(text);
    ev->AddNote(note);
    return note;
}

// Appends part to the place name; no separator before the first part.
void appendToPlace(TEvent *ev, const QString &separator, QStringView part)
{
    // Trimmed, as the place the save writes is read: an empty part adds nothing, not
    // a separator that the next read would drop.
    part = part.trimmed();
    if (part.isEmpty()) return;
    if (ev->place.name.isEmpty()) {
        ev->place.name = part.toString();
    } else {
        ev->place.name += separator;
        ev->place.name += part;
    }
}

TAddress *addressOf(TEvent *ev)
{
    if (!ev->address()) ev->SetAddress(new TAddress);
    return ev->address();
}

void setLastRole(TEvent *ev, const QString &role)
{
    if (!ev->xrec()->GEDwitnessfunc.isEmpty()) ev->xrec()->GEDwitnessfunc.last() = role;
}

// Makes an event of a kind its owner cannot have a generic event named after it. The
// name is the UI's: the event goes back under its own tag with the file's type.
void makeGeneric(TEvent *ev)
{
    const QString fileType = ev->eventtype;
    ev->eventtype = (EventTypeName(ev->code) + u' ' + ev->eventtype).trimmed();
    TKeptLines &kept = ev->KeptLinesToFill();
    if (KeptEventTag(&kept).isEmpty()) {
        SetKeptEventTag(kept, QString::fromLatin1(EventTags[ev->code]));
        SetKeptEventType(kept, ev->eventtype, fileType);
    }
    ev->code = evEVEN;
}

bool familyKeepsCode(TEventCode c)
{
    return c == evEVEN || c == evCENS || c == evRESI || (c >= evANUL && c <= evMARS) || c == evSLGS;
}

bool personKeepsCode(TEventCode c)
{
    return c <= evTITL || c == evBAPL || c == evCONL || c == evENDL || c == evSLGC;
}

} // namespace

const std::array<bool, 256> GEDCOMEventTags = eventTagTable();

QString QualityNoteText(const QString &value)
{
    static const int ids[] = {5193, 5192, 5191, 5194};
    const QString v = value.trimmed();
    if (v.size() == 1 && v.at(0) >= u'1' && v.at(0) <= u'4')
        return GetText(ids[v.at(0).unicode() - u'1']);
    return QStringLiteral("QUAY: ") + value;
}

void MergeGEDCOMAddress(TAddress *&target, TAddress *read)
{
    if (!read) return;
    if (!target) {
        target = read;
        return;
    }
    // One text of lines, each once, as a read of the saved text gives it.
    for (const QString &line : std::as_const(read->postal))
        if (!std::any_of(target->postal.cbegin(), target->postal.cend(),
                         [&line](const QString &l) { return l.compare(line, Qt::CaseInsensitive) == 0; }))
            target->postal.append(line);
    target->phones += read->phones;
    target->fax += read->fax;
    target->eMail += read->eMail;
    target->WebURL += read->WebURL;
    target->structure += read->structure;
    target->structureText += read->structureText;
    target->postalAsRead += read->postalAsRead;
    delete read;
}

void MergeGEDCOMAddress(TEvent &event, TAddress *read)
{
    if (TAddress *target = event.address())
        MergeGEDCOMAddress(target, read);
    else
        event.SetAddress(read);
}

TNote *GiveGEDCOMNoteToPlace(TFamTree &tree, const QString &name, TNote *note)
{
    TLocation *place = tree.Locations.GetItemByName(name, &tree);
    for (int i = 0; i < place->NotesCount(); ++i)
        if (TNote *kept = place->Note(i); kept->Text == note->Text) return kept;
    place->AddNote(note);
    return nullptr;
}

TSourceCit *MakeInlineCitation(TFamTree *tree, const QString &title, const QString &page)
{
    auto *source = new TSource(tree);
    source->XREFprepare(QByteArray());
    source->title.append(title);
    auto *cit = new TSourceCit(tree);
    cit->XREFprepare();
    cit->SetSource(source);
    cit->page = page;
    return cit;
}

namespace
{

// Reads one event structure; one method per group of tags.
class TEventReader
{
public:
    TEventReader(TGedReadContext &c, TRecordWithEvents *o, TEvent *into)
        : context(c), tree(c.tree), owner(o), person(RecordAs<TIndividual>(o)),
          family(person ? nullptr : RecordAs<TFamily>(o)),
          program(tree ? tree->GEDSource.internal : QString()),
          guard(into ? nullptr : std::make_unique<TEvent>(context.tree)), ev(into ? into : guard.get())
    {
    }

    TEvent *read()
    {
        PushBackGEDCOMLine(context);
        start(ReadGEDCOMLine(context));
        // The event's level while its lines are read; the enclosing one's after.
        struct TLevelScope {
            int &at;
            const int outer;
            ~TLevelScope() { at = outer; }
        } scope{context.eventLevel, context.eventLevel};
        context.eventLevel = level;
        TGedReadContext::TUnknownBelowScope belowScope(context, context.unknownBelow);
        for (;;) {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            if (line.level <= level) break;
            lv = line.level;
            if (placeLinkBelow && lv < placeLinkBelow->level) {
                placeLinkBelow.reset();
                belowScope.set(nullptr);
            }
            parent = tags[lv - 1];
            tags[lv] = line.tagCode;
            std::fill(tags + lv + 1, tags + kLevels, quint8(0));
            if (line.tagCode == tagCONT && parent != tag_GODP && parent != tag_DEP &&
                program == u"AHNENWIN-4.0")
                break; // that program ends its events with such a line
            handle(line);
        }
        finish();
        PushBackGEDCOMLine(context);
        return guard ? guard.release() : ev;
    }

private:
    // The event line: code, type and a note reference in its value.
    void start(const TGEDCOMLine &first)
    {
        level = std::min(first.level, kNoLevel);
        tags[level] = first.tagCode;
        ev->XREFprepareLazily();

        const QStringView firstValue = first.value;
        context.eventValueTail.clear();
        valueTail.clear();
        ev->happened = firstValue == u"Y";
        ev->code =
            EventCodeFromTagOrAlias(QByteArray::fromRawData(first.tag.data(), first.tag.size()));
        if (ev->code == evNONE) {
            ev->code = evEVEN;
            ev->eventtype = GEDCOMTagText(context, first.tag);
            // Written back with its own tag, not as EVEN.
            ownTag = ev->eventtype;
            SetKeptEventTag(ev->KeptLinesToFill(), ownTag);
            ownTagValue = firstValue.toString();
        } else if (!ev->happened || ev->code == evEVEN || ev->code == evDIV || ev->code == evMARR ||
                   (ev->code >= evCAST && ev->code <= evTITL)) {
            // An attribute's "Y" is its value.
            const QStringView type = firstValue.trimmed();
            if (!type.isEmpty()) ev->eventtype = context.sharedTexts.get(type);
            // Blanks at its end go between it and a CONC line's part.
            if (!type.isEmpty()) valueTail = TrailingBlanks(firstValue);
        }
        if (tree && ev->code == evMARC) (context.feed ? context.ahead.marc : tree->GEDSource.hasMARC) = true;
        if (tree && ev->code == evMARS) (context.feed ? context.ahead.mars : tree->GEDSource.hasMARS) = true;
        // "@@N1@" is the text "@N1@" (an event value once a link to nothing), no note.
        if (IsGEDCOMPointer(firstValue) && !first.escaped)
            AddImportReference(links()->HASHnotes, tree ? tree->Notes.IDhashTable.get() : nullptr,
                               XrefKey(firstValue));

        lds = ev->code >= evBAPL && ev->code <= evSLGS;
        ftwAttribute = ev->code >= evCAST && ev->code <= evTITL && program == u"FTW";
    }

    // A line of the place's coordinates or postal code, kept for an event that gets
    // no place for them (keepPlaceFacts).
    void takePlaceFact(const TGEDCOMLine &line)
    {
        // Most events name their place first: nothing to keep then.
        if (!ev->place.name.isEmpty()) return;
        if (placeFacts.isEmpty()) placeFactsLine = context.GEDCOMLineNumber;
        // Below the place: the map's lines below the map.
        const int at = parent == tagMAP && line.tagCode != tagMAP ? 3 : 2;
        placeFacts.append({at, KeptGEDCOMTagText(context, line.tag), line.value.toString()});
    }

    // Coordinates and a postal code read while the event got no place name and no
    // place link: no place takes them, so they go back below an empty place line (or
    // become a note) rather than being dropped.
    void keepPlaceFacts()
    {
        TEventXREF *x = ev->xrec();
        if (placeFacts.isEmpty() || !x || !ev->place.name.isEmpty() || !x->IDlocation.isEmpty())
            return;
        if (x->GEDlatitude <= -1000 && x->GEDlongitude <= -1000 && x->GEDpostcode.isEmpty()) return;
        x->GEDlatitude = -1000;
        x->GEDlongitude = -1000;
        x->GEDpostcode.clear();
        context.eventsWithPlaceFacts.append(ev);
        KeepGEDCOMLinesTakenIn(context, ev, ev->KeptLinesToFill(), QStringLiteral("PLAC"), placeFacts,
                               QStringLiteral("place facts of an event without a place:"),
                               placeFactsLine);
    }

    void finish()
    {
        keepPlaceFacts();
        // The value of a line of its own tag, which no reader of a known tag takes: a
        // tag read as a known one it begins with ("OCCUX Smith") would lose it.
        if (!ownTag.isEmpty() && ev->detail().isEmpty()) {
            const QString v = (ownTagValue + context.eventValueTail).trimmed();
            if (!v.isEmpty() && !IsGEDCOMPointer(v) && v != u"Y" && v != ev->eventtype) ev->SetDetail(v);
        }
        // A value or type of blanks alone (a CONC line of a blank below the event
        // line) holds nothing, as an empty TYPE holds nothing: the next read of its
        // save would drop it.
        if (!ev->eventtype.isEmpty() && QStringView(ev->eventtype).trimmed().isEmpty())
            ev->eventtype.clear();
        // Nor do blanks a CONC line left at its end: the line the save writes of a
        // short value is read without them.
        ChopTrailingBlanks(ev->eventtype);
        if (!ev->detail().isEmpty() && QStringView(ev->detail()).trimmed().isEmpty())
            ev->SetDetail({});
        for (TNote *note : {witnessNote, godparentNote, qualityNote})
            dropBlankEnd(note);
        if (churchBook.pending())
            ev->AddSourceCit(MakeInlineCitation(ev->Tree(), churchBook.title(), churchBook.number));
        if (family && !familyKeepsCode(ev->code) && ev->code >= evCAST && ev->code <= evTITL) {
            // A person's attribute under a family (NCHI): a generic event that keeps
            // its own tag, its value and its TYPE, so that it goes back as it came.
            const QString own = QString::fromLatin1(EventTags[ev->code]);
            const QString value = ev->eventtype;
            const QString type = ev->detail().isEmpty() ? own : ev->detail();
            ev->code = evEVEN;
            ev->eventtype = context.sharedTexts.get(type);
            ev->SetDetail(value);
            SetKeptEventTag(ev->KeptLinesToFill(), own);
        } else if ((family && !familyKeepsCode(ev->code)) ||
                   (person && !personKeepsCode(ev->code))) {
            makeGeneric(ev);
        }
    }

    // The event's import links, made when the first one arrives.
    TEventXREF *links()
    {
        ev->XREFprepare();
        return ev->xrec();
    }

    void logUnknown(const TGEDCOMLine &line, const QString &message = kUnknownTag)
    {
        WriteImportLog(2, message, line, context, ev, true);
    }

    // The event holds one agency: a further one (AGNC, another program's SITE) is kept
    // as read or as a note.
    void readAgency(const TGEDCOMLine &line)
    {
        if (ev->Agency().isEmpty() || ev->Agency() == line.value)
            ev->SetAgencyQuietly(line.value.toString());
        else
            logUnknown(line);
    }

    // Dispatch

    // Values the writer continues in CONC lines, which are joined before the value
    // is read (a date is read whole; a type may go to the type or the detail).
    static bool readWhole(quint8 code)
    {
        switch (code) {
        case tagAGNC:
        case tagDATE:
        case tagEMAIL:
        case tag_EMAIL:
        case tagEMAL:
        case tag_EML:
        case tagFAX:
        case tagPHON:
        case tagRELA:
        case tagTYPE:
        case tagURL:
        case tagWWW:
            return true;
        default:
            return false;
        }
    }

    // Lines of the event's own fields, which below an attendee's line (a link, a
    // witness's or godparent's text) are the attendee's and no part of the event.
    static bool eventField(quint8 code)
    {
        switch (code) {
        case tagADDR: case tagEMAIL: case tag_EMAIL: case tagEMAL: case tag_EML: case tagFAX:
        case tagPHON: case tagURL: case tagWWW: case tagAGNC: case tagCAUS: case tagCHAN:
        case tagCREA: case tag_CHUR: case tag_STAM: case tag_REGNR: case tag_CONFIDENTIAL:
        case tagRESN: case tagDATE: case tagSTAT: case tagQUAY: case tag_COU: case tag_SIC:
        case tagPLAC: case tagPOST: case tag_LOC: case tag_LAD: case tag_LAM: case tag_LAS:
        case tag_LOD: case tag_LOM: case tag_LOS: case tagLATI: case tagLONG: case tagMAP:
        case tagDIV: case tagFAMC: case tagOBJE: case tag_PRI: case tagRELI: case tagTEMP:
        case tagREFN: case tag_UID: case tagHUSB: case tagWIFE: case tag_COR:
            return true;
        default:
            return false;
        }
    }

    // A line of one value, such as a fax number or a cause, whose lines below are no
    // fields of the event.
    static bool singleValue(quint8 code)
    {
        switch (code) {
        case tagEMAIL: case tag_EMAIL: case tagEMAL: case tag_EML: case tagFAX: case tagPHON:
        case tagURL: case tagWWW: case tagAGNC: case tagCAUS: case tagAGE: case tagTYPE:
        case tagRELA: case tagROLE: case tagRELI: case tagTEMP: case tag_PRI: case tagRESN:
        case tag_CONFIDENTIAL: case tag_UID: case tagQUAY: case tagDIV: case tag_COU:
        case tag_SIC: case tagPOST: case tagLATI: case tagLONG: case tag_CHUR: case tag_STAM:
        case tag_REGNR: case tagREFN: case tagDATE:
            return true;
        default:
            return false;
        }
    }

    // Lines that stand below a place line for the place: its parts, its coordinates and
    // postal code, a link to its record.
    static bool placePart(quint8 code)
    {
        switch (code) {
        case tag_COU: case tag_SIC: case tagPLAC: case tagPOST: case tag_LOC: case tag_LAD:
        case tag_LAM: case tag_LAS: case tag_LOD: case tag_LOM: case tag_LOS: case tagLATI:
        case tagLONG: case tagMAP: case tagOBJE:
            return true;
        default:
            return false;
        }
    }

    // Whether the line, a field of an event, stands below a line that holds no such
    // field (an attendee's, a value's): it is that line's, and read as the event's
    // it would take the place of the event's own (a date below a fax number).
    bool fieldBelowOther(quint8 code) const
    {
        if (lv == level + 2 && eventField(code) &&
            (isAttendeeLink(parent) || parent == tag_DEP || parent == tag_GODP))
            return true;
        // Below the place only what says more of the place: the save writes the event's
        // other fields after the place, and the next read would take one kept below it
        // in their stead (an agency below the place of an event with an agency).
        if (lv > level + 1 && (parent == tagPLAC || parent == tagMAP) &&
            (eventField(code) || code == tagAGE || code == tagTYPE) && !placePart(code))
            return true;
        if (lv < level + 2 || !singleValue(parent) ||
            !(eventField(code) || code == tagAGE || code == tagTYPE))
            return false;
        // A reference number's type, a date's status or quality.
        return !(parent == tagREFN && code == tagTYPE) &&
               !(parent == tagDATE && (code == tagSTAT || code == tagQUAY));
    }

    // An attendee's line (a link, a witness's or godparent's text) below another line
    // of the event is that line's: the save writes it there (below an attendee's link,
    // a godparent's link of the person), and read as an attendee of the event it would
    // go to the event's own lines at the next save.
    bool attendeeBelowOther(quint8 code) const
    {
        return lv > level + 1 && (isAttendeeLink(code) || code == tag_GODP || code == tag_DEP);
    }

    void handle(const TGEDCOMLine &line)
    {
        // What stands below a place link the event does not take is that link's: read as
        // the event's, a map or a note would go to the place the event does take.
        if (fieldBelowOther(line.tagCode) || belowFurtherPlaceLink() || attendeeBelowOther(line.tagCode)) {
            logUnknown(line);
            return;
        }
        if (readWhole(line.tagCode)) JoinGEDCOMConcLines(context);
        // The line's value; a string is made only where one is kept.
        const QStringView value = line.value;
        switch (line.tagCode) {
        case tagADDR:
            MergeGEDCOMAddress(*ev, ReadGEDCOMAddress(context, ev));
            break;
        case tagEMAIL:
        case tag_EMAIL:
        case tagEMAL:
        case tag_EML:
        case tagFAX:
        case tagPHON:
        case tagURL:
        case tagWWW:
            readContact(line.tagCode, value);
            break;
        case tagAGE:
            readAGE(line);
            break;
        case tagAGNC:
            readAgency(line);
            break;
        case tagCAUS:
            // The event holds one cause, temple and age of each: a further, other one
            // goes back as read, not in the place of the first.
            if (!ev->Cause().isEmpty() && ev->Cause() != value)
                logUnknown(line);
            else
                readCAUS(value);
            break;
        case tagASSO:
        case tag_ASSO:
        case tag_SHAR:
        case tag_WTN:
            addWitness(line);
            break;
        case tagRELA:
        case tagTYPE:
            readRoleOrType(line);
            break;
        case tag_GODP:
            // A godparent's record is an attendee's; a name alone stays a note.
            if (IsGEDCOMPointer(value.trimmed())) {
                addWitness(line);
                setLastRole(ev, QStringLiteral("GODPARENT"));
                roleRead = true;
                godparentLink = true;
                break;
            }
            godparentLink = false;
            [[fallthrough]];
        case tag_DEP:
            // Lines below the name that its note has no room for: the whole line goes
            // back as read (or becomes the event's note), so none of them moves.
            // The look ahead moves the line's text: it is asked for again.
            if (GEDCOMNamedAttendeeHoldsOther(context))
                logUnknown(line);
            else
                readWitnessNote(line.tagCode, line.value);
            break;
        case tagCHAN:
            ev->SetModification(ReadGEDCOMChange(context, ev, ev->Modification()));
            break;
        case tagCREA:
        case tag_CREAT:
            if (lv == level + 1)
                ev->SetCreation(ReadGEDCOMCreation(context, ev->KeptLinesToFill(), ev->Creation()));
            else
                logUnknown(line);
            break;
        case tag_CHUR:
        case tag_STAM:
        case tag_REGNR:
            readChurchBook(line.tagCode, value);
            break;
        case tagSOUR:
            readSOUR();
            break;
        case tagCOMM:
        case tag_COM:
        case tagNOTE:
        case tagLABL:
            readNote(line.tagCode, value);
            break;
        case tagCONC:
            readCONC(line);
            break;
        case tagCONT:
            readCONT(line);
            break;
        case tag_CONFIDENTIAL:
        case tagRESN:
            readRestriction(line);
            break;
        case tagMAP:
            takePlaceFact(line);
            break; // its lines below belong to the event
        case tag_COR:
        case tagHUSB:
        case tagWIFE:
            break; // their lines below belong to the event
        case tagDATE:
        case tagSTAT:
        case tagQUAY:
            readDate(line);
            break;
        case tag_COU:
        case tag_SIC:
        case tagPLAC:
        case tagPOST:
        case tag_LOC:
        case tag_LAD:
        case tag_LAM:
        case tag_LAS:
        case tag_LOD:
        case tag_LOM:
        case tag_LOS:
        case tagLATI:
        case tagLONG:
            readPlace(line);
            break;
        case tagDIV:
            if (value.trimmed() == u"Y" && family && lv == level + 1) {
                // The family's status; the line goes back below the event while the
                // family is divorced.
                family->MarriageStatus = msDivorced;
                AppendKeptAnchor(context, ev->KeptLinesToFill(), QStringLiteral("DIV"), value.toString());
            } else {
                logUnknown(line);
            }
            break;
        case tagFAMC:
            if (addParentFamily(value)) {
                // The link itself goes back below the event, with what it holds.
                ReadGEDCOMStructureInto(context, ev->KeptLinesToFill());
            } else {
                logUnknown(line, QStringLiteral("event tag FAMC not supported in this context "));
            }
            break;
        case tagOBJE: {
            const QByteArray id = ReadGEDCOMObject(context, ev);
            AddImportReference(links()->HASHmultimedias,
                               tree ? tree->Multimedias.IDhashTable.get() : nullptr, id);
            break;
        }
        case tag_PRI:
            ev->isprimary = true;
            break;
        case tagRELI:
            addReligion(value.trimmed().toString());
            break;
        case tagTEMP:
            if (!ev->temple().isEmpty() && ev->temple() != value.toLatin1())
                logUnknown(line);
            else
                ev->SetTemple(value.toLatin1());
            break;
        case tagREFN:
            // As the writer writes them: an event's reference numbers with their types.
            ev->AddUserReferenceNumber(value.trimmed().toString(), QString());
            break;
        case tag_UID:
            ReadGEDCOMUID(context, ev, line);
            break;
        default:
            readOther(line);
            break;
        }
    }

    // Details

    void readAGE(const TGEDCOMLine &line)
    {
        TAge *(TEvent::*get)() const = &TEvent::Age;
        void (TEvent::*set)(TAge *) = &TEvent::SetAge;
        if (parent == tagHUSB) {
            get = &TEvent::HusbAge;
            set = &TEvent::SetHusbAge;
        } else if (parent == tagWIFE) {
            get = &TEvent::WifeAge;
            set = &TEvent::SetWifeAge;
        } else if (parent == tagASSO || parent == tag_ASSO || parent == tag_SHAR ||
                   parent == tag_WTN || witnessLinkAbove()) {
            // An attendee's age, not the event's: kept below the attendee's link.
            logUnknown(line, QStringLiteral("AGE not supported in ASSO context"));
            return;
        }
        auto read = std::make_unique<TAge>();
        read->SetGEDstrQuietly(line.value.toLatin1());
        // A text that is no age goes back as read (the age would write nothing), and
        // takes no place of an age after it.
        if (read->GetGEDstr().isEmpty()) {
            if (!line.value.trimmed().isEmpty()) logUnknown(line);
            return;
        }
        if (const TAge *held = (ev->*get)()) {
            if (read->GetGEDstr() != held->GetGEDstr()) logUnknown(line);
            return;
        }
        (ev->*set)(read.release());
    }

    void readCAUS(QStringView value)
    {
        if (lds)
            WriteImportLog(2,
                           QStringLiteral("CAUSe not supported in ") +
                               QString::fromLatin1(EventTag(ev->code)) + QStringLiteral(" EVENT: "),
                           GetText(5430), value, context, ev, true);
        else
            ev->SetCauseQuietly(value.toString());
    }

    void readRestriction(const TGEDCOMLine &line)
    {
        const QStringView value = line.value;
        TRestrictionNotice read = resConfidential;
        const bool known = line.tagCode == tag_CONFIDENTIAL ? value.trimmed() == u"Y"
                                                             : GEDCOMRestriction(value, read);
        // A further, other restriction goes back as read.
        if (!known || (ev->restriction != resNone && ev->restriction != read))
            logUnknown(line);
        else
            ev->restriction = read;
    }

    void readContact(quint8 code, QStringView value)
    {
        switch (code) {
        case tagFAX:
            addressOf(ev)->fax.append(value.trimmed().toString());
            break;
        case tagPHON:
            addressOf(ev)->phones.append(value.toString());
            break;
        case tagURL:
        case tagWWW:
            addressOf(ev)->WebURL.append(value.trimmed().toString());
            break;
        default:
            addressOf(ev)->eMail.append(value.trimmed().toString());
            break;
        }
    }

    // Witnesses, roles, godparents

    // The current line stands below a _WITN line that named its witness by a pointer.
    bool witnessLinkAbove() const { return parent == tag_WITN && witnessLink; }
    // The same for a _GODP line, whose tag gave the attendee's role.
    bool godparentLinkAbove() const { return parent == tag_GODP && godparentLink; }

    // The current line stands right below an attendee's link.
    bool belowAttendeeLink() const
    {
        return context.linkLevel == lv - 1 && context.linkCode == parent && isAttendeeLink(parent);
    }

    static bool isAttendeeLink(quint8 code)
    {
        return code == tagASSO || code == tag_ASSO || code == tag_SHAR || code == tag_WTN ||
               code == tag_WITN;
    }

    void addWitness(const TGEDCOMLine &line)
    {
        const QStringView value = line.value;
        // Lines below the link that no reader takes go back below the attendee's link.
        context.linkLevel = lv;
        context.linkCode = line.tagCode;
        context.linkValue = value.trimmed().toString();
        ev->XREFprepare();
        AddImportReference(ev->xrec()->HASHwitnesses,
                           tree ? tree->INDIviduals.IDhashTable.get() : nullptr, XrefKey(value));
        KeepGEDCOMAttendeeLink(ev, value);
        context.AttendeeLinks = true;
        ev->xrec()->GEDwitnessfunc.append(QString());
        roleRead = false;
    }

    void readRoleOrType(const TGEDCOMLine &line)
    {
        const QStringView value = line.value;
        if (line.tagCode == tagRELA) {
            // Below any attendee's link the role, as below the link a save writes. An
            // attendee has one role: a further one (below a godparent's link, whose tag
            // gave it) stays below the link as read.
            const bool attendee = parent == tagASSO || parent == tag_ASSO || parent == tag_WTN ||
                                  parent == tag_SHAR || witnessLinkAbove();
            if (attendee && !roleRead) {
                setLastRole(ev, value.toString());
                roleRead = true;
            } else if (attendee && !ev->xrec()->GEDwitnessfunc.isEmpty()) {
                logUnknown(line);
            } else if (!roleOfWitnessText(line))
                logUnknown(line, QStringLiteral("tag not supported in this context "));
            return;
        }
        if (roleOfWitnessText(line)) {
            return;
        } else if (parent == tagREFN) {
            ev->SetLastUserReferenceNumberType(value.trimmed().toString());
        } else if (parent == tag_WTN || witnessLinkAbove()) {
            setLastRole(ev, value.toString());
        } else if (value.trimmed().isEmpty()) {
            // An empty type holds nothing: it neither clears the type read before nor
            // makes it the event's value.
            return;
        } else if (isAttendeeLink(parent) || godparentLinkAbove()) {
            // "INDI" names the kind of record the link names, which says nothing more;
            // any other type below an attendee's link is no type of the event: it stays
            // below the link.
            if (value.trimmed().compare(u"INDI", Qt::CaseInsensitive) != 0) logUnknown(line);
        } else if (value.trimmed() != u"Lebenslauf" || ev->eventtype.isEmpty()) {
            // A value and a type both stay: an attribute keeps its value, an event
            // its type.
            const bool attribute = ev->code >= evCAST && ev->code <= evTITL;
            // A TYPE that only repeats the tag of an attribute without value is no value:
            // "1 RESI" with "2 TYPE RESI" is not "1 RESI RESI".
            if (attribute && ev->eventtype.isEmpty() &&
                value.trimmed().compare(QLatin1StringView(EventTag(ev->code)), Qt::CaseInsensitive) == 0) {
                ev->SetDetail(value.toString());
            } else if (ev->eventtype.isEmpty() || ev->eventtype == value ||
                (!ownTag.isEmpty() && ev->eventtype == ownTag)) {
                ev->eventtype = context.sharedTexts.get(value);
            } else if (attribute) {
                ev->SetDetail(value.toString());
            } else {
                ev->SetDetail(ev->eventtype);
                ev->eventtype = context.sharedTexts.get(value);
            }
        } else if (parent != tagASSO) {
            // The mark of a life story below an event that has its type already: kept as
            // read or as a note.
            logUnknown(line);
        }
    }

    // A role (TYPE, ROLE, RELA) below a witness, deponent or godparent given as text: it goes
    // with that text, in parentheses, and is no type of the event. True when it was one.
    bool roleOfWitnessText(const TGEDCOMLine &line)
    {
        if (witnessLinkAbove() || godparentLinkAbove() ||
            (parent != tag_WITN && parent != tag_DEP && parent != tag_GODP))
            return false;
        TNote *note = parent == tag_GODP ? godparentNote : witnessNote;
        const QStringView role = line.value.trimmed();
        if (!note || note->Text.isEmpty())
            logUnknown(line);
        else if (!role.isEmpty())
            note->Text.last().append(u" (").append(role).append(u')');
        return true;
    }

    // Blank lines that CONT lines gave the end of a witness's, godparent's or quality's
    // note are dropped when the note is done, as the note reader drops them from the
    // note the save writes.
    static void dropBlankEnd(TNote *note)
    {
        while (note && note->Text.size() > 1 && QStringView(note->Text.last()).trimmed().isEmpty())
            note->Text.removeLast();
    }

    void readWitnessNote(quint8 code, QStringView value)
    {
        dropBlankEnd(witnessNote);
        dropBlankEnd(godparentNote);
        if (code == tag_DEP)
            witnessNote = newEventNote(ev, GetText(9203) + QStringLiteral(": ") + value.toString());
        else
            godparentNote = newEventNote(ev, GetText(9201) + u'/' + GetText(9202) +
                                                 QStringLiteral(": ") + value.toString());
    }

    // Church books and citations

    void readChurchBook(quint8 code, QStringView value)
    {
        if (code == tag_CHUR) {
            if (!churchBook.church.isEmpty()) {
                ev->AddSourceCit(MakeInlineCitation(ev->Tree(), churchBook.church, churchBook.number));
                churchBook.church.clear();
                churchBook.number.clear();
            }
            if (program.startsWith(u"PRO-GEN"))
                ev->SetAgencyQuietly(value.toString());
            else
                churchBook.church = value.toString();
        } else if (code == tag_STAM) {
            if (!churchBook.book.isEmpty()) {
                ev->AddSourceCit(MakeInlineCitation(ev->Tree(), churchBook.book, churchBook.number));
                churchBook.book.clear();
                churchBook.number.clear();
            }
            churchBook.book = value.toString();
        } else {
            if (!churchBook.number.isEmpty()) {
                ev->AddSourceCit(MakeInlineCitation(ev->Tree(), churchBook.title(), churchBook.number));
                churchBook.clear();
            }
            churchBook.number = value.toString();
        }
    }

    void readSOUR()
    {
        if (belowAttendeeLink()) {
            // The attendee's citation, which the event's attendees cannot hold: made the
            // event's, it would cite the event. It goes back below the attendee's link.
            KeepGEDCOMStructureBelow(context, ev->KeptLinesToFill(),
                                     QString::fromLatin1(GEDCOMTags[parent].tag), context.linkValue);
            return;
        }
        const bool belowPlace = parent == tagPLAC;
        TSourceCit *cit = ReadSourceCitation(context);
        if (!cit) return;
        cit->belowPlace = belowPlace;
        if (!churchBook.number.isEmpty()) cit->page = churchBook.number;
        const QString extra = churchBook.title();
        if (!extra.isEmpty()) {
            if (TSource *source = cit->source()) {
                if (source->title.isEmpty())
                    source->title.append(extra);
                else
                    source->title.last() = (source->title.last() + u' ' + extra).trimmed();
                source->Abbr = (source->Abbr + u' ' + extra).trimmed();
            } else {
                // A source named by id is not there yet: the church and book keep
                // a citation of their own rather than being lost.
                ev->AddSourceCit(MakeInlineCitation(ev->Tree(), extra, QString()));
            }
        }
        churchBook.clear();
        ev->AddSourceCit(cit);
    }

    // Notes and continued text

    void readNote(quint8 code, QStringView value)
    {
        if (code != tagLABL && belowAttendeeLink()) {
            // An attendee's note: the event's attendees hold none, and the event has
            // not made it its own. It goes back below the attendee's link.
            KeepGEDCOMStructureBelow(context, ev->KeptLinesToFill(),
                                     QString::fromLatin1(GEDCOMTags[parent].tag), context.linkValue);
            return;
        }
        if (code == tagLABL || parent != tagPLAC)
            ReadGEDCOMNote(context, ev);
        else if (program.startsWith(u"Pro-S-Ahn"))
            appendToPlace(ev, QStringLiteral(", "), value);
        else if (program.startsWith(u"GESW2010"))
            giveNoteToPlace(ReadGEDCOMNote(context, nullptr));
        else
            // The event's note, shown with it, goes back below the place.
            ReadGEDCOMNoteBelow(context, ev, ev->KeptLinesToFill(), QStringLiteral("PLAC"), QString());
    }

    // The note of a place's NOTE line in files of GESW2010 goes to the place record;
    // an equal note there already makes the new one redundant.
    void giveNoteToPlace(TNote *note)
    {
        if (!note) return;
        if (!tree || ev->place.name.isEmpty()) {
            ev->AddNote(note);
            return;
        }
        if (context.feed) {
            // The tree's places are the reading thread's.
            context.ahead.placeNotes.append(
                {note, ev->place.name, int(context.PendingUnknownNotes.size())});
            return;
        }
        if (TNote *kept = GiveGEDCOMNoteToPlace(*tree, ev->place.name, note)) {
            // Citations found inside the redundant note now travel with the kept one.
            for (TNoteSourceLink &link : context.NoteSourceLinks)
                if (link.note == note) link.note = kept;
            delete note;
        }
    }

    void readCONC(const TGEDCOMLine &line)
    {
        const QStringView value = line.value;
        if (parent == tagPLAC) {
            if (ftwAttribute) {
                ev->eventtype += value.trimmed();
            } else {
                // Appended in place: a copy to append to would copy the whole name
                // for every line.
                AppendConcPart(ev->place.name, placeTail, value);
            }
        } else if (parent == tagCAUS && !lds) {
            ev->AppendCauseQuietly(value);
        } else if (parent == tagPOST && postLevel == lv - 1) {
            // A postal code going on, as every value may: the code, and its line
            // kept while no place has taken it.
            TEventXREF *x = links();
            x->GEDpostcode = (x->GEDpostcode + value.toString()).trimmed();
            if (!placeFacts.isEmpty() && placeFacts.last().tag == u"POST") placeFacts.last().value += value;
        } else if (parent == tag_GODP) {
            if (godparentNote) godparentNote->Text.last() += value;
        } else if (parent == tag_DEP || parent == tag_WITN) {
            if (witnessNote) witnessNote->Text.last() += value;
        } else if (parent == tagQUAY && qualityNote) {
            qualityNote->Text.last() += value;
        } else if (lv == level + 1 && !ownTag.isEmpty()) {
            context.eventValueTail += value;
        } else if (lv == level + 1) {
            // Blanks before the first text hold nothing: the line a save writes of the
            // value is read without them.
            qsizetype from = 0;
            while (ev->eventtype.isEmpty() && from < value.size() && value[from].isSpace())
                ++from;
            AppendConcPart(ev->eventtype, valueTail, value.sliced(from));
        } else {
            logUnknown(line);
        }
    }

    void readCONT(const TGEDCOMLine &line)
    {
        const QStringView value = line.value;
        if (parent == tag_GODP) {
            if (godparentNote) godparentNote->Text.append(value.toString());
        } else if (parent == tag_DEP || (parent == tag_WITN && !witnessLink)) {
            if (witnessNote) witnessNote->Text.append(value.toString());
        } else if (parent == tagQUAY && qualityNote) {
            qualityNote->Text.append(value.toString());
        } else if (lv == level + 1 && !ownTag.isEmpty()) {
            context.eventValueTail += u' ';
            context.eventValueTail += value.trimmed();
        } else if (lv == level + 1) {
            valueTail.clear();
            if (ev->eventtype.isEmpty()) {
                ev->eventtype = value.trimmed().toString();
            } else {
                ev->eventtype += u' ';
                ev->eventtype += value.trimmed();
            }
        } else {
            logUnknown(line);
        }
    }

    // Date

    void readDate(const TGEDCOMLine &line)
    {
        const QStringView value = line.value;
        switch (line.tagCode) {
        case tagDATE:
            if (parent == tagCHAN)
                ev->SetModification(GEDStrToDate(Windows1252Bytes(context, value)));
            else if (value.trimmed() == u"NOT MARRIED")
                ev->eventtype = value.trimmed().toString();
            else if (GEDCOMDateReplaced(context, value, ev->FDate))
                // The event holds one date (a DATE line, or FROM and TO lines): a
                // further one goes back as it came, with its lines below.
                logUnknown(line);
            else
                ReadGEDCOMDateValue(context, value, ev->FDate);
            break;
        case tagSTAT: {
            if (parent != tagDATE) {
                // The status of an ordinance, with its date, goes back as it came.
                if (lv == level + 1) ReadGEDCOMStructureInto(context, ev->KeptLinesToFill());
                break;
            }
            const QStringView s = value.trimmed();
            if (!dateTakesStatus()) {
                // The date has a qualifier, a second date or words of its own: the
                // status would replace or bend them. It goes back as it came.
                if (s != u"!") logUnknown(line);
            } else if (s == u"c" || s == u"u")
                ev->FDate.relation = rel_about;
            else if (s == u"n")
                ev->FDate.relation = rel_after;
            else if (s == u"v")
                ev->FDate.relation = rel_before;
            else if (s == u"?")
                ev->FDate.relation = rel_estimated;
            else if (s == u"R")
                ev->FDate.relation = rel_calculated;
            else if (s != u"!")
                logUnknown(line);
            break;
        }
        default: // QUAY
            if (!program.startsWith(u"GESW")) {
                // Its CONT and CONC lines go on with the note.
                dropBlankEnd(qualityNote);
                qualityNote = newEventNote(ev, QualityNoteText(value.toString()));
            } else if (value.trimmed() == u"r" && dateTakesStatus()) {
                ev->FDate.relation = rel_calculated;
            } else if (value.trimmed() == u"u" && dateTakesStatus()) {
                ev->FDate.relation = rel_about;
            } else {
                logUnknown(line);
            }
            break;
        }
    }

    // Whether a status below the date ("?" for estimated) can qualify it: a plain
    // date without a qualifier, a second date or words of its own.
    bool dateTakesStatus() const { return ev->FDate.relation == rel_none && ev->FDate.phrase.isEmpty(); }

    // "TO" after a date: the end of a range, or a date of its own. FROM and TO lines
    // are read as the DATE line that is written for them, so that the saved date reads
    // back as the same date; a text not in the program's own form is kept as read. A
    // date before the TO line begins the range, with all its words (ABT 1850 TO 1860).
    void readDateTo(QStringView value)
    {
        const QByteArray before = ev->FDate.GetGEDstrAsRead();
        const QByteArray to = Windows1252Bytes(context, value);
        ev->FDate.ReadGEDstrGeneral(before.isEmpty() ? "TO " + to : before + " TO " + to);
    }

    // "FROM" begins a range; a TO line read before it ends the range, and a date read
    // before it stays with it.
    void readDateFrom(QStringView value)
    {
        const QByteArray before = ev->FDate.GetGEDstrAsRead();
        const QByteArray from = "FROM " + Windows1252Bytes(context, value);
        if (before.isEmpty())
            ev->FDate.ReadGEDstrGeneral(from);
        else if (ev->FDate.relation == rel_to)
            ev->FDate.ReadGEDstrGeneral(from + ' ' + before);
        else
            ev->FDate.ReadGEDstrGeneral(before + ' ' + from);
    }

    // Place and coordinates

    void readPlace(const TGEDCOMLine &line)
    {
        const QStringView value = line.value;
        switch (line.tagCode) {
        case tagPOST: case tag_LAD: case tag_LAM: case tag_LAS: case tag_LOD: case tag_LOM:
        case tag_LOS: case tagLATI: case tagLONG:
            takePlaceFact(line);
            break;
        default:
            break;
        }
        switch (line.tagCode) {
        case tagPLAC: {
            const QStringView place = value.trimmed();
            if (ftwAttribute) {
                ev->eventtype = context.sharedTexts.get(place);
            } else if (keepFurtherPlaceLink(line)) {
                break;
            } else if (placeRead && place != ev->place.name) {
                // The event has one place: a further one ("PLAC Berlin" then "PLAC
                // Potsdam") would replace the first.
                logUnknown(line, QStringLiteral("further place of the event:"));
                break;
            } else if (line.escaped || !IsGEDCOMPointer(place)) {
                // A name saved with its "@" doubled ("@@L1@") is a name, not a link.
                ev->place.name = context.sharedTexts.get(place);
            } else {
                links()->IDlocation = XrefKey(place);
                links()->IDlocationLine = 1;
            }
            placeRead = placeRead || !place.isEmpty();
            placeTail = TrailingBlanks(value);
            break;
        }
        case tag_COU:
            appendToPlace(ev, QStringLiteral(", "), value);
            break;
        case tag_SIC:
            if (parent == tagPLAC && !value.isEmpty())
                appendToPlace(ev, QStringLiteral(" "), value);
            else
                logUnknown(line);
            break;
        case tagPOST:
            // Trimmed as a place record's postal code is, which it becomes.
            links()->GEDpostcode = value.trimmed().toString();
            postLevel = lv;
            break;
        case tag_LOC:
            if (keepFurtherPlaceLink(line)) break;
            links()->IDlocation = XrefKey(value);
            links()->IDlocationLine = IsGEDCOMPointer(value.trimmed()) ? 2 : 0;
            // Lines below the place's link go back below it.
            placeLinkBelow.emplace(TGedReadContext::TUnknownBelow{
                &ev->KeptLinesToFill(), lv + 1, 2, u"_LOC"_qs, value.trimmed().toString()});
            context.unknownBelow = &*placeLinkBelow;
            break;
        case tag_LAD:
            links()->GEDlongitude = wholeNumber(value);
            break;
        case tag_LAM:
            addToCoordinate(links()->GEDlongitude, wholeNumber(value) / 60.0);
            break;
        case tag_LAS:
            addToCoordinate(links()->GEDlongitude, wholeNumber(value) / 3600.0);
            break;
        case tag_LOD:
            links()->GEDlatitude = wholeNumber(value);
            break;
        case tag_LOM:
            addToCoordinate(links()->GEDlatitude, wholeNumber(value) / 60.0);
            break;
        case tag_LOS:
            addToCoordinate(links()->GEDlatitude, wholeNumber(value) / 3600.0);
            break;
        case tagLATI:
            links()->GEDlatitude = ParseGEDCOMCoordinate(value.toString());
            break;
        default: // LONG
            links()->GEDlongitude = ParseGEDCOMCoordinate(value.toString());
            break;
        }
    }

    bool belowFurtherPlaceLink() const
    {
        return placeLinkBelow && placeLinkBelow->anchorTag.isEmpty() && lv == placeLinkBelow->level;
    }

    // The event holds one place link: a further one ("PLAC @P4@" and "_LOC @L7@") goes
    // back as read with the lines below it, naming the same record after the save.
    bool keepFurtherPlaceLink(const TGEDCOMLine &line)
    {
        const QStringView value = line.value.trimmed();
        const TEventXREF *x = ev->xrec();
        // A place line after the one the event took is a further one, a link below a
        // place name ("PLAC Kiel" with "_LOC @L1@") is that place's.
        const bool linked = x && x->IDlocationLine != 0;
        if (line.escaped || !IsGEDCOMPointer(value) || !(linked || (placeRead && line.tagCode == tagPLAC))) return false;
        TKeptLines &kept = ev->KeptLinesToFill();
        const QString tag = GEDCOMTagText(context, line.tag);
        kept.append(MakeKeptLine(context, 1, tag, value.toString()));
        WriteImportLog(1, QStringLiteral("further place link kept as read"), line, context, nullptr, false);
        placeLinkBelow.emplace(TGedReadContext::TUnknownBelow{&kept, lv + 1, 2, {}, {}});
        context.unknownBelow = &*placeLinkBelow;
        return true;
    }

    // Relatives

    // FAMC below a birth, christening or adoption: the family is a parent family of
    // the person, with the kind of relation the event tells.
    bool addParentFamily(QStringView value)
    {
        const TEventCode code = ev->code;
        TIndividualTempImport *imp = person ? person->TempImport() : nullptr;
        if (!imp || (code != evADOP && code != evBIRT && code != evCHR)) return false;
        TStringHashTable *families = tree ? tree->FAMilies.IDhashTable.get() : nullptr;
        const QByteArray id = XrefKey(value);
        TStringHashTableEntry *entry = RegisterImportReference(families, id);
        if (!imp->HASHfirstparents)
            imp->HASHfirstparents = entry;
        else
            AddImportReference(imp->HASHmoreparents, families, id);
        auto *asso = new TAssoTemp;
        asso->HASHobject = entry;
        // Implied by the event: a PEDI line of the person's own link to the family says
        // more, and wins (the link goes back below the event, which must not undo it).
        asso->relation = code == evADOP ? QStringLiteral("EVENT:ADOPTED") : QStringLiteral("EVENT:BIRTH");
        if (!imp->Asso) imp->Asso = std::make_unique<TOwningList<TAssoTemp>>();
        imp->Asso->append(asso);
        context.Associations = true;
        return true;
    }

    void addReligion(const QString &religion)
    {
        if (!owner) return;
        if (!family) {
            for (int i = 0; i < owner->EventCount(); ++i) {
                const TEvent *e = owner->Event(i);
                if (e->code == evRELI || e->eventtype == religion) return;
            }
        }
        auto *religious = new TEvent(context.tree);
        religious->code = evRELI;
        religious->eventtype = religion;
        owner->AddEvent(religious);
    }

    // Tags of other programs, compared as written.
    void readOther(const TGEDCOMLine &line)
    {
        const QByteArrayView tag = line.tag;
        const QStringView value = line.value;
        if (tag == "_TYPE" && parent == tagPHON && ev->address() && !ev->address()->phones.isEmpty()) {
            ev->address()->phones.last() += QStringLiteral(" (") + value.toString() + u')';
        } else if (tag == "SITE" || tag == "_SITE") {
            readAgency(line);
        } else if (tag == "_ZUS") {
            ev->place.name = (value.toString() + u' ' + ev->place.name).trimmed();
        } else if (tag == "_MAIDENHEAD") {
            double lon = 0, lat = 0;
            if (LocatorToLatLon(value.toString(), lon, lat)) {
                takePlaceFact(line);
                links()->GEDlongitude = lon;
                links()->GEDlatitude = lat;
            } else {
                // No locator: another program's text, kept as read or as a note.
                logUnknown(line);
            }
        } else if (tag == "_WITN" && IsGEDCOMPointer(value)) {
            // A witness given by a pointer is an attendee, as with ASSO.
            addWitness(line);
            witnessLink = true;
        } else if (tag == "_WITN" && value.trimmed().isEmpty()) {
            // A witness of no name holds nothing a note could show: as read, with the
            // lines below it.
            witnessLink = false;
            dropBlankEnd(std::exchange(witnessNote, nullptr));
            logUnknown(line);
        } else if (tag == "_WITN") {
            witnessLink = false;
            dropBlankEnd(witnessNote);
            if (ev->code == evMARR)
                witnessNote =
                    newEventNote(ev, GetText(9203) + QStringLiteral(": ") + value.toString());
            else if (ev->code == evCHR)
                witnessNote =
                    newEventNote(ev, GetText(9201) + QStringLiteral(": ") + value.toString());
            else
                witnessNote = newEventNote(ev, value.toString());
        } else if (tag == "ROLE" && roleOfWitnessText(line)) {
        } else if ((tag == "ROLE" && (parent == tag_SHAR || witnessLinkAbove())) ||
                   (tag == "_WGFM" && parent == tagASSO)) {
            setLastRole(ev, value.toString());
        } else if (tag == "FROM") {
            readDateFrom(value);
        } else if (tag == "TO") {
            readDateTo(value);
        } else if (tag.isEmpty() && lv == kNoLevel && value.startsWith(u"NOTE ")) {
            TNote *note = newEventNote(ev, value.mid(5).toString());
            // The note's CONT and CONC lines are its own, whatever level they have: read
            // below the event they would go on the line before it (a type, a place).
            for (;;) {
                const TGEDCOMLine &next = ReadGEDCOMLine(context);
                if (next.level <= level || (next.tagCode != tagCONT && next.tagCode != tagCONC)) {
                    PushBackGEDCOMLine(context);
                    break;
                }
                if (next.tagCode == tagCONT)
                    note->Text.append(next.value.toString());
                else
                    note->Text.last() += next.value;
            }
        } else if (tag == "RIN") {
            ev->SetAutomatedRecordID(value.trimmed().toString());
        } else {
            logUnknown(line);
        }
    }

    TGedReadContext &context;
    TFamTree *const tree;
    TRecordWithEvents *const owner;
    TIndividual *const person;
    TFamily *const family;
    const QString program; // the writing program, as the header named it

    // Owned here until it is returned, so that an error while reading frees it.
    std::unique_ptr<TEvent> guard;
    TEvent *const ev;

    int level = 0;             // of the event line
    int lv = 0;                // of the current line
    quint8 parent = 0;         // the tag code of the current line's parent
    quint8 tags[kLevels] = {}; // the tag code of the last line at each level
    bool lds = false;
    bool ftwAttribute = false;
    TChurchBook churchBook;
    bool placeRead = false; // a place line with a name or a link was taken
    int postLevel = -1;     // of the postal code line read last
    QString placeTail; // blanks at the end of the place name read so far, see AppendConcPart
    QString valueTail; // the same of the event line's value
    TNote *godparentNote = nullptr;
    TNote *witnessNote = nullptr; // of _DEP or _WITN
    TNote *qualityNote = nullptr; // of the last QUAY
    bool witnessLink = false;     // the last _WITN line gave a pointer
    bool godparentLink = false;   // the last _GODP line gave a pointer
    bool roleRead = false;        // the last attendee's link was given its role
    // Where the lines below the place's link go while they are read.
    std::optional<TGedReadContext::TUnknownBelow> placeLinkBelow;
    TKeptLines placeFacts; // the lines of coordinates and postal code read, see takePlaceFact
    int placeFactsLine = 0;
    QString ownTag; // the tag of an event line no event code has
    QString ownTagValue; // the value of that line
};

} // namespace

TEvent *ReadGEDCOMEvent(TGedReadContext &context, TRecordWithEvents *owner, TEvent *into)
{
    return TEventReader(context, owner, into).read();
}

bool GEDCOMRestriction(QStringView value, TRestrictionNotice &restriction)
{
    const QString r = UpperCaseLatin1(value.trimmed().toString());
    if (r == u"CONFIDENTIAL")
        restriction = resConfidential;
    else if (r == u"LOCKED")
        restriction = resLocked;
    else if (r == u"PRIVACY")
        restriction = resPrivacy;
    else
        return false;
    return true;
}

void KeepEventLineValue(TGedReadContext &context, TEvent *ev, const QString &value)
{
    const QString v = (value + std::exchange(context.eventValueTail, QString())).trimmed();
    if (v.isEmpty() || IsGEDCOMPointer(v) || v == u"Y" || v == ev->eventtype || v == ev->detail()) return;
    // An event that keeps its own tag keeps the value as the line's value, as an EVEN
    // line with TYPE does.
    if (ev->code == evEVEN && ev->detail().isEmpty() && !KeptEventTag(ev->KeptLines()).isEmpty()) {
        ev->SetDetail(v);
        return;
    }
    auto *note = new TNote({}, ev->Tree());
    note->Text.append(v);
    ev->AddNote(note);
}

TEvent *AddImportedEvent(TRecordWithEvents *owner, TEventCode code, const QString &type)
{
    auto *ev = new TEvent(owner->Tree());
    ev->code = code;
    ev->eventtype = type;
    ev->XREFprepare();
    owner->AddEvent(ev);
    return ev;
}
