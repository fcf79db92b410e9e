#include "gedcom/GEDCOMfileFamily.h"

#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileXref.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/CodePages.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/StringHashTable.h"

#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace
{

constexpr int kLevels = 100; // levels have at most two digits; kNoLevel marks continuation text

const QString kFamTagUnknown = QStringLiteral("FAM Tag unknown:");
const QString kImplicitMarriage = QStringLiteral("implicit declaration of MARR");
// The family is kept as it stands, so that the user can mend it.
const QString kSameHusbandAndWife = QStringLiteral("FAM with one person as husband and wife:");
const QString kLocationTagUnknown = QStringLiteral("Tag not supported in extended locations:");

// Compares text in Latin-1 capitals with an upper-case ASCII word, without
// building the capitalised text.
bool isWordInCapitals(QStringView text, const char *word)
{
    qsizetype i = 0;
    for (; word[i]; ++i) {
        if (i >= text.size()) return false;
        char16_t c = text[i].unicode();
        if (c >= 0x80) return false; // Latin-1 capitals of other letters are not ASCII
        if (c >= u'a' && c <= u'z') c -= 32;
        if (c != char16_t(word[i])) return false;
    }
    return i == text.size();
}

// The digit 0..max when text is exactly one such digit, else -1.
int singleDigit(QStringView text, int max)
{
    if (text.size() != 1) return -1;
    const int d = text[0].unicode() - u'0';
    return d >= 0 && d <= max ? d : -1;
}

// The status words of other programs, compared exactly.
TMarriageStatus marriageStatus(QStringView value)
{
    if (const int d = singleDigit(value, msUnsecured); d >= 0) return TMarriageStatus(d);
    if (value == u"Verheiratet (2)" || value == u"MARRIED") return msMarried;
    if (value == u"UNMARRIED" || value == u"Befreundet (3)" ||
        value == u"In eheähnlicher Gemeinschaft (1)" || value == u"NOT MARRIED" ||
        value == u"NEVER MARRIED")
        return msUnmarried;
    if (value == u"DIVORCED") return msDivorced;
    if (value == u"UNCERTAIN") return msUnsecured;
    return msUnknown;
}

bool hasEntries(const std::unique_ptr<THashList> &list)
{
    return list && !list->isEmpty();
}

// Whether an event whose type only told the marriage status has more to keep. The
// status now records that the event took place; the links still waiting for
// resolution count, as do agency, cause, ages and restriction.
bool carriesData(TEvent *ev)
{
    const bool happened = ev->happened;
    ev->happened = false;
    const bool empty = ev->Empty();
    ev->happened = happened;
    if (!empty) return true;
    if (const TEventXREF *x = ev->xrec()) {
        if (hasEntries(x->HASHnotes) || hasEntries(x->HASHmultimedias) ||
            hasEntries(x->HASHwitnesses) || !x->IDlocation.isEmpty() || x->GEDlatitude > -1000 ||
            x->GEDlongitude > -1000 || !x->GEDpostcode.isEmpty())
            return true;
    }
    return !ev->Agency().isEmpty() || ev->Age() || ev->HusbAge() || ev->WifeAge() ||
           ev->restriction != resNone || ev->UIDCount() > 0;
}

// Reads one FAM record; one method per group of tags.
class TFamilyReader
{
public:
    TFamilyReader(TGedReadContext &c, TSource *source)
        : context(c), tree(c.tree), mergeSource(source),
          persons(tree ? tree->INDIviduals.IDhashTable.get() : nullptr),
          proGen(tree && tree->GEDSource.internal.startsWith(u"PRO-GEN"))
    {
    }

    void read()
    {
        PushBackGEDCOMLine(context);
        start(ReadGEDCOMLine(context));
        for (;;) {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            if (line.level <= recordLevel) break;
            lv = std::min(line.level, kLevels - 1);
            for (int i = lastLevel + 1; i < lv; ++i)
                tags[i] = tagUnknown;
            tags[lv] = line.tagCode;
            lastLevel = lv;
            parent = tags[lv - 1];
            handle(line);
        }
        family->ReserveImportLinks();
        PushBackGEDCOMLine(context);
    }

private:
    // The record line: the family with its id, citing the merge source.
    void start(const TGEDCOMLine &first)
    {
        recordLevel = first.level;
        // "@F5@FAM": an id running into the record tag ends at the "@" that remains.
        QByteArray id = XrefKey(first.value);
        if (const qsizetype at = id.indexOf('@'); at >= 0) id.truncate(at);

        family = new TFamily(context.tree);
        family->XREFprepare(id);
        x = family->xrec.get();
        if (mergeSource) {
            auto *cit = new TSourceCit(context.tree);
            cit->SetSource(mergeSource);
            family->AddSourceCit(cit);
        }
        topLevel = std::clamp(recordLevel, 0, kLevels - 2);
        tags[topLevel] = tagFAM;
        lastLevel = topLevel;
    }

    void logUnknown(const TGEDCOMLine &line, const QString &message = kFamTagUnknown)
    {
        WriteImportLog(2, message, line, context, family, true);
    }

    // Dispatch

    void handle(const TGEDCOMLine &line)
    {
        if (lv - recordLevel == 1) {
            witnessEvent = nullptr;
            witnessNote = nullptr;
        }
        if (readWitnessRole(line)) return;
        if (lv - recordLevel == 2 && belowMemberLink(line)) {
            // Kept below the link (another program's mark, a note of the link).
            logUnknown(line);
            return;
        }
        // Values of one line that other programs continue in CONC lines are read whole.
        switch (lv - recordLevel == 1 ? line.tagCode : 0) {
        case tag_NAME: case tagREFN: case tagRFN: case tagRIN: case tagPHON: case tagEMAL:
            JoinGEDCOMConcLines(context);
            break;
        default:
            break;
        }
        switch (line.tagCode) {
        case tagHUSB:
        case tagWIFE:
        case tagCHIL:
        case tagPEDI:
        case tag_FREL:
        case tag_MREL:
        case tagCSTA:
            readMember(line);
            break;
        case tag_MSTAT:
        case tag_STAT:
        case tag_VWMAST:
        case tagUTYP:
        case tagUMAR:
        case tag_MARR:
            readMarriageStatus(line);
            break;
        case tag_NAME:
            x->MarriedName = line.value.trimmed().toString();
            break;
        case tag_RMARR:
        case tag_RWITN:
        case tag_MWITN:
        case tag_WITN:
        case tagORDI:
        case tagCLAW:
        case tag_LIV:
            readMarriage(line);
            break;
        case tagADDR:
        case tagPHON:
        case tagEMAL:
            readResidence(line);
            break;
        case tagCOMM:
        case tag_COMM:
        case tagCONT:
        case tagLABL:
        case tagNOTE:
            ReadGEDCOMNote(context, family);
            break;
        case tagSOUR:
            if (TSourceCit *cit = ReadSourceCitation(context)) family->AddSourceCit(cit);
            break;
        case tagOBJE:
            AddImportReference(x->HASHmultimedias,
                               tree ? tree->Multimedias.IDhashTable.get() : nullptr,
                               ReadGEDCOMObject(context, family));
            break;
        case tagRESN:
        case tagRIN:
        case tagREFN:
        case tagRFN:
        case tagTYPE:
        case tag_UID:
        case tagCHAN:
        case tagCREA:
        case tag_CREAT:
        case tag_PREF:
            readRecordData(line);
            break;
        default:
            readOther(line);
            break;
        }
    }

    // Partners and children

    // Whether the current line stands below a partner's or child's link and is none
    // the model takes there; such a line is kept below the link.
    bool belowMemberLink(const TGEDCOMLine &line) const
    {
        if (context.linkLevel != lv - 1 || context.linkCode != parent) return false;
        switch (parent) {
        case tagHUSB:
        case tagWIFE:
            return true;
        case tagCHIL:
            switch (line.tagCode) {
            case tagPEDI:
            case tag_FREL:
            case tag_MREL:
            case tagCSTA:
                return false;
            default:
                return !IsEventTag(line.tagCode);
            }
        default:
            return false;
        }
    }

    // A second CHIL link to the same child: the model holds one. The repeat goes back
    // with its lines after that one while it stays (an anchor "CHIL+" for the child).
    void keepRepeatedChild(const TGEDCOMLine &line)
    {
        const QString value = line.value.trimmed().toString();
        TKeptLines below;
        ReadGEDCOMStructureInto(context, below);
        TKeptLines &kept = family->KeptLinesToFill();
        kept.append(MakeKeptLine(context, 1, QStringLiteral("CHIL+"), value, true));
        for (qsizetype i = 1; i < below.size(); ++i)
            kept.append(std::move(below[i]));
        child = nullptr;
        context.linkLevel = -1;
    }

    void markLink(const TGEDCOMLine &line)
    {
        context.linkLevel = line.level;
        context.linkCode = line.tagCode;
        context.linkValue = line.value.trimmed().toString();
    }

    void readPartner(const TGEDCOMLine &line)
    {
        const bool husband = line.tagCode == tagHUSB;
        TStringHashTableEntry *&partner = husband ? x->HASHhusband : x->HASHwife;
        TStringHashTableEntry *entry = RegisterImportReference(persons, XrefKey(line.value, keyBuffer));
        if (!entry) return;
        if (entry == (husband ? x->HASHwife : x->HASHhusband))
            WriteImportLog(0, kSameHusbandAndWife, line, context, nullptr, false);
        if (!partner && !x->morePartners) {
            partner = entry;
            if (!husband && !x->HASHhusband) x->wifeFirst = true;
        } else {
            // Which of them take the places is known once the file is read.
            if (!x->morePartners) {
                x->morePartners = std::make_unique<std::vector<TFamilyXREF::TPartnerLink>>();
                if (x->HASHhusband) x->morePartners->push_back({x->HASHhusband, true});
                if (x->HASHwife)
                    x->morePartners->insert(x->wifeFirst ? x->morePartners->begin()
                                                         : x->morePartners->end(),
                                            {x->HASHwife, false});
            }
            x->morePartners->push_back({entry, husband});
        }
    }

    void readMember(const TGEDCOMLine &line)
    {
        // A child's relation or status tells of the child whose link it stands below;
        // elsewhere (on the family, below a partner) it is unknown data.
        if (line.tagCode != tagHUSB && line.tagCode != tagWIFE && line.tagCode != tagCHIL &&
            (!child || parent != tagCHIL)) {
            logUnknown(line, QLatin1String(GEDCOMTags[line.tagCode].tag) +
                                 QStringLiteral(" not supported in this context."));
            return;
        }
        switch (line.tagCode) {
        case tagHUSB:
        case tagWIFE:
            readPartner(line);
            markLink(line);
            break;
        case tagCHIL: {
            TStringHashTableEntry *entry = RegisterImportReference(persons, XrefKey(line.value, keyBuffer));
            // A child line of another level is a link all the same, and so is its repeat,
            // whose lines (a relation too) go back as read: the model holds the first.
            if (entry && childLinks.Seen(entry)) {
                keepRepeatedChild(line);
                break;
            }
            auto *link = new TFamilyChildXref;
            link->hashchild = entry;
            link->frel = link->mrel = csGenetic;
            if (!x->HASHchildren)
                x->HASHchildren = std::make_unique<TOwningList<TFamilyChildXref>>();
            x->HASHchildren->append(link);
            child = link;
            // Lines below the link the model does not take (a sealing) are kept below it.
            markLink(line);
            break;
        }
        case tagPEDI:
            JoinGEDCOMConcLines(context); // as a save writes a long one
            if (isWordInCapitals(line.value, "BIOLOGICAL")) child->frel = child->mrel = csGenetic;
            child->readBelow.append({QStringLiteral("PEDI"), line.value.trimmed().toString()});
            break;
        case tag_FREL:
        case tag_MREL:
            // A relation going on in CONC lines is read whole, as a save writes a long
            // one; else its CONC lines would become notes at the next read.
            JoinGEDCOMConcLines(context);
            (line.tagCode == tag_FREL ? child->frel : child->mrel) = GEDCOMChildRelation(line.value);
            keepRelationAsRead(line);
            break;
        default: { // CSTA
            // The texts are those of the CSTA records read so far. Built ahead, those
            // the reading thread had when the build began: it takes the record only
            // if it has the same ones when it comes to it.
            const QByteArray id = XrefKey(line.value);
            const QString text = context.ChildStatusTexts.value(id);
            if (context.feed) context.ahead.childStatusTexts.append({id, text});
            // A status no CSTA record defined would be an empty note.
            if (!text.isEmpty()) {
                if (!context.feed) context.ChildStatusesUsed.insert(id);
                childStatus(text);
                child->readBelow.append({QStringLiteral("CSTA"), line.value.trimmed().toString()});
            } else {
                if (!context.feed) context.ChildStatusesMissed.insert(id);
                logUnknown(line);
            }
            break;
        }
        }
    }

    // A relation line directly below the child's link goes back in its own words
    // while the relation is unchanged: an anchor below the link's anchor.
    void keepRelationAsRead(const TGEDCOMLine &line)
    {
        if (parent != tagCHIL || context.linkCode != tagCHIL || line.level != context.linkLevel + 1)
            return;
        TKeptLines &kept = family->KeptLinesToFill();
        AppendKeptAnchor(context, kept, QStringLiteral("CHIL"), context.linkValue);
        kept.append(MakeKeptLine(context, 2, KeptGEDCOMTagText(context, line.tag),
                                 line.value.trimmed().toString(), true));
    }

    // text: the child-status text the CSTA line names.
    void childStatus(const QString &text)
    {
        if (isWordInCapitals(text, "ADOPTIERT")) {
            child->frel = child->mrel = csAdoptive;
        } else if (isWordInCapitals(text, "PFLEGEKIND")) {
            child->frel = child->mrel = csFoster;
        } else if (child->shortnote) {
            // A second status of the same child joins the note of the first.
            child->shortnote->Text.append(text);
        } else {
            child->shortnote = new TNote({}, context.tree);
            child->shortnote->Text.append(text);
        }
    }

    // Marriage status

    void readMarriageStatus(const TGEDCOMLine &line)
    {
        // The save writes the status in a line of its own, with nothing below it, and
        // not where it was read: a status line with lines below it (a date, a source, a
        // note) goes back whole as read (or as a note), and gives no status, which
        // would otherwise change places with the other status lines at the next read.
        if (GEDCOMLinesBelow(context)) {
            logUnknown(line, QStringLiteral("FAM Status with lines below kept:"));
            return;
        }
        const QStringView v = line.value;
        switch (line.tagCode) {
        case tag_VWMAST:
            if (v == u"1")
                family->MarriageStatus = msMarried;
            else if (v == u"2" || v == u"5" || v == u"7" || v == u"8")
                family->MarriageStatus = msUnmarried;
            else if (v == u"4")
                family->MarriageStatus = msDivorced;
            else
                logUnknown(line);
            break;
        case tagUTYP:
            if (v == u"1" || v == u"2")
                family->MarriageStatus = msMarried;
            else if (v == u"3")
                family->MarriageStatus = msDivorced;
            else if (v == u"4" || v == u"5")
                family->MarriageStatus = msUnmarried;
            else
                logUnknown(line, QStringLiteral("FAM UTYP value unknown:"));
            break;
        case tagUMAR:
            family->MarriageStatus = msUnmarried;
            break;
        case tag_MARR:
            if (v.trimmed() == u"N") {
                family->MarriageStatus = msUnmarried;
            } else if (v.trimmed() != u"Y") {
                logUnknown(line);
                return;
            }
            break;
        default: { // _MSTAT, _STAT
            const TMarriageStatus status = marriageStatus(v);
            // A word the program does not know goes back as read (or as a note); the
            // status the other lines give stays.
            if (status == msUnknown && singleDigit(v, 0) < 0) {
                logUnknown(line);
                return;
            }
            family->MarriageStatus = status;
            // A status unknown is none the save writes: the events still say it.
            if (status == msUnknown) return;
            break;
        }
        }
        statusLineRead = true;
    }

    // Marriages and their witnesses

    void readMarriage(const TGEDCOMLine &line)
    {
        switch (line.tagCode) {
        case tag_RMARR:
            religiousMarriage = readEvent(evMARR, takeEventAhead("_RMARR"));
            break;
        case tag_RWITN:
            if (!religiousMarriage) religiousMarriage = eventAhead("_RMARR");
            if (!religiousMarriage) religiousMarriage = implicitMarriage(line);
            addWitness(religiousMarriage, line.value);
            break;
        case tag_MWITN: {
            TEvent *ev = family->FindPrimary(evMARR);
            if (ev && ev == religiousMarriage) ev = family->FindNth(evMARR, 2);
            if (!ev) ev = eventAhead("MARR");
            if (!ev) ev = implicitMarriage(line);
            addWitness(ev, line.value);
            break;
        }
        case tag_WITN: {
            TEvent *ev = family->FindPrimary(evMARR);
            if (!ev) ev = eventAhead("MARR");
            if (!ev) ev = implicitMarriage(line);
            addWitness(ev, line.value);
            break;
        }
        case tagORDI:
            if (proGen)
                readEvent(evMARR);
            else
                logUnknown(line);
            break;
        case tagCLAW:
            givenType(readEvent(evEVEN, QStringLiteral("Standesamtliche Eheschließung")));
            break;
        default: // _LIV
            givenType(readEvent(evEVEN, QStringLiteral("Lebensgemeinschaft")));
            break;
        }
    }

    // The type the tag gives is no text of the file: a save writes the tag alone.
    static void givenType(TEvent *ev)
    {
        if (ev && !KeptEventTag(ev->KeptLines()).isEmpty())
            SetKeptEventType(ev->KeptLinesToFill(), ev->eventtype, QString());
    }

    // The marriage that a line of tag further on in the record gives, for a witness
    // line before it: made now and filled when its line is read (takeEventAhead),
    // rather than a second marriage of its own. None when the record gives none.
    TEvent *eventAhead(QByteArrayView tag)
    {
        if (lv - recordLevel != 1) return nullptr;
        for (const auto &[ev, t] : std::as_const(eventsAhead))
            if (t == tag && family->Events().indexOf(ev) >= 0) return ev;
        const TKeptLines rest = PeekGEDCOMStructure(context, nullptr, true);
        for (qsizetype i = 1; i < rest.size(); ++i)
            if (rest.at(i).level == 1 && rest.at(i).tag == QLatin1StringView(tag)) {
                TEvent *ev = newEvent(evMARR);
                eventsAhead.append({ev, tag.toByteArray()});
                return ev;
            }
        return nullptr;
    }

    // The event made ahead for the line of tag, taken off the family's events (the
    // line's place gives it its place among them); none if none was.
    TEvent *takeEventAhead(QByteArrayView tag)
    {
        for (qsizetype i = 0; i < eventsAhead.size(); ++i) {
            TEvent *ev = eventsAhead.at(i).first;
            if (eventsAhead.at(i).second != tag || family->Events().indexOf(ev) < 0) continue;
            eventsAhead.removeAt(i);
            family->RemoveEvent(ev);
            return ev;
        }
        return nullptr;
    }

    // A marriage for a witness line without one; the implicit marriage is logged.
    TEvent *implicitMarriage(const TGEDCOMLine &line)
    {
        WriteImportLog(2, kImplicitMarriage, line, context, family, false);
        return newEvent(evMARR);
    }

    void addWitness(TEvent *ev, QStringView id)
    {
        if (!IsGEDCOMPointer(id) && !id.trimmed().isEmpty()) {
            // A witness by name (or a pointer with more text after it) names no person:
            // a note of the marriage, as a witness by name below the marriage's own line.
            witnessNote = new TNote({}, context.tree);
            witnessNote->Text.append(GetText(9203) + QStringLiteral(": ") + id.trimmed().toString());
            ev->AddNote(witnessNote);
            return;
        }
        ev->XREFprepare();
        AddImportReference(ev->xrec()->HASHwitnesses, persons, XrefKey(id, keyBuffer));
        KeepGEDCOMAttendeeLink(ev, id);
        context.AttendeeLinks = true;
        ev->xrec()->GEDwitnessfunc.append(QStringLiteral("WITNESS_OF_MARRIAGE"));
        witnessEvent = ev;
    }

    // A TYPE, ROLE or RELA line directly below a witness line names the witness's role,
    // as RELA below ASSO does; true when it did.
    bool readWitnessRole(const TGEDCOMLine &line)
    {
        if (parent != tag_WITN && parent != tag_MWITN && parent != tag_RWITN) return false;
        if (lv - recordLevel != 2 || (!witnessEvent && !witnessNote)) return false;
        if (line.tagCode != tagTYPE && line.tagCode != tagROLE && line.tagCode != tagRELA)
            return false;
        const QString role = line.value.trimmed().toString();
        if (witnessNote) {
            // The role of a witness by name goes into its note, in parentheses.
            if (!role.isEmpty()) witnessNote->Text.last().append(QStringLiteral(" (") + role + u')');
            return true;
        }
        if (!witnessEvent->xrec()) return false;
        if (role.isEmpty() || witnessEvent->xrec()->GEDwitnessfunc.isEmpty()) return false;
        witnessEvent->xrec()->GEDwitnessfunc.last() = role;
        return true;
    }

    // Residence

    void readResidence(const TGEDCOMLine &line)
    {
        switch (line.tagCode) {
        case tagADDR: {
            TEvent *residence = newEvent(evRESI);
            residence->SetAddress(ReadGEDCOMAddress(context, residence));
            break;
        }
        case tagPHON:
            residenceAddress()->phones.append(line.value.toString());
            break;
        default: // EMAL
            residenceAddress()->eMail.append(line.value.trimmed().toString());
            break;
        }
    }

    TAddress *residenceAddress()
    {
        TEvent *ev = family->FindPrimary(evRESI);
        if (!ev) ev = newEvent(evRESI);
        if (!ev->address()) ev->SetAddress(new TAddress);
        return ev->address();
    }

    // Record numbers and dates

    void readRecordData(const TGEDCOMLine &line)
    {
        switch (line.tagCode) {
        case tagRESN:
            if (lv - recordLevel != 1 || !GEDCOMRestriction(line.value, family->restriction))
                logUnknown(line);
            break;
        case tagRIN:
            // The model holds one: a further, other one is kept as read or as a note.
            if (family->AutomatedRecordID().isEmpty() || family->AutomatedRecordID() == line.value.trimmed())
                family->SetAutomatedRecordID(line.value.trimmed().toString());
            else
                logUnknown(line, QStringLiteral("only one RIN per family allowed."));
            break;
        case tagREFN:
            family->AddUserReferenceNumber(line.value.trimmed().toString(), QString());
            break;
        case tagRFN: {
            const QString number = line.value.trimmed().toString();
            WriteImportLog(
                1, QStringLiteral("RFN tag not supported in in FAMily. Converting to REFN:"), line,
                context, family, false); // not kept as well: it goes back once, as REFN
            family->AddUserReferenceNumber(number, QStringLiteral("RFN"));
            break;
        }
        case tagTYPE:
            if (tags[topLevel + 1] == tagREFN)
                family->SetLastUserReferenceNumberType(line.value.trimmed().toString());
            else
                logUnknown(line, QStringLiteral("TYPE tag not supported in this context:"));
            break;
        case tag_UID:
            ReadGEDCOMUID(context, family, line);
            break;
        case tagCHAN:
            family->SetModification(ReadGEDCOMChange(context, family, family->Modification()));
            break;
        case tagCREA:
        case tag_CREAT:
            if (lv - recordLevel == 1)
                family->SetCreation(ReadGEDCOMCreation(context, family->KeptLinesToFill(), family->Creation()));
            else
                logUnknown(line);
            break;
        default: // _PREF
            // Another program's mark of the family: nothing here uses it, it goes back.
            if (lv - recordLevel == 1) ReadGEDCOMStructureInto(context, family->KeptLinesToFill());
            break;
        }
    }

    // Events

    void add(TEvent *ev)
    {
        ev->entrynum = family->EventCount();
        family->AddEvent(ev);
    }
    TEvent *newEvent(TEventCode code)
    {
        auto *ev = new TEvent(context.tree);
        ev->code = code;
        ev->XREFprepare();
        add(ev);
        return ev;
    }
    // An event of the tag of the current line, read by the event reader (into one made
    // ahead, if given) and added.
    TEvent *readEvent(TEventCode code, TEvent *into = nullptr)
    {
        TEvent *ev = ReadGEDCOMEvent(context, family, into);
        ev->code = code;
        add(ev);
        return ev;
    }
    // The type names the event; the line's own value stays, as with a person's events.
    TEvent *readEvent(TEventCode code, const QString &type)
    {
        const QString value = context.line.value.toString();
        TEvent *ev = readEvent(code);
        ev->eventtype = type;
        KeepEventLineValue(context, ev, value);
        return ev;
    }

    // An event line: the status conventions of other programs hide in the types
    // "Y", "N" and "NOT MARRIED" of marriages and divorces.
    // A status type ("NOT MARRIED", a divorce's "N") below a line of "Y", which the TYPE
    // left as the event's value: the event did not happen.
    static void notHappened(TEvent *ev)
    {
        ev->happened = false;
        if (ev->detail() == u"Y") ev->SetDetail({});
    }

    void otherEvent()
    {
        TEvent *const ahead = takeEventAhead(context.line.tag);
        TEvent *ev = ReadGEDCOMEvent(context, family, ahead);
        ev->entrynum = family->EventCount();
        std::optional<TMarriageStatus> status;
        // A value the status type moved aside can be a status word too ("2 TYPE NOT
        // MARRIED" before "2 TYPE Y"): it becomes the type, which the save writes and the
        // next read takes as the status, so it is taken as that here already.
        for (bool again = true; again;) {
            const std::optional<TMarriageStatus> before = status;
            if (ev->code == evMARR && ev->eventtype == u"Y") {
                status = msMarried;
            } else if (ev->code == evMARR && ev->eventtype == u"NOT MARRIED") {
                // The status wins over a "Y" on the line ("1 MARR Y" with "2 TYPE NOT
                // MARRIED"), which the save would otherwise write again, making the family
                // married.
                status = msUnmarried;
                notHappened(ev);
            } else if (ev->code == evDIV && ev->eventtype == u"N") {
                status = msMarried;
                notHappened(ev);
                // A kept event of this kind must not make the family divorced on resolution.
                x->notDivorced = true;
            } else if (ev->code == evDIV && ev->eventtype == u"Y") {
                status = msDivorced;
                x->notDivorced = false;
            } else {
                if (ev->code == evDIV && !status) x->notDivorced = false;
                break;
            }
            if (before)
                WriteImportLog(1, QStringLiteral("two marriage statuses of one event, the first taken:"),
                               u"TYPE", ev->eventtype, context, nullptr, false);
            // What else the file gives with such a line (a date, notes, citations) stays.
            // A value the status type moved aside ("1 MARR civil" with "2 TYPE NOT
            // MARRIED") is the type again, as the line the save writes reads back.
            ev->eventtype = ev->detail();
            ev->SetDetail({});
            ChopTrailingBlanks(ev->eventtype);
            again = !ev->eventtype.isEmpty();
        }
        if (status) {
            // An event made ahead (for a witness line before it) stays.
            const bool stays = ahead || carriesData(ev) || HoldsUnknownData(context, ev);
            // An event that stays says the status only where no status line (as a save
            // writes before the events) said it: the save writes its "Y" or "N" again.
            if (!stays || !statusLineRead) family->MarriageStatus = *status;
            if (!stays) {
                delete ev;
                return;
            }
        }
        family->AddEvent(ev);
    }

    // A line without a row of its own: an event, a custom event tag of the file, or
    // the change and creation dates of other programs; else it is logged.
    void readOther(const TGEDCOMLine &line)
    {
        if (IsEventTag(line.tagCode)) {
            // An ordinance below a child's line (a sealing to parents) is the child's,
            // not the family's: it goes back below that line.
            if (parent == tagCHIL && context.linkCode == tagCHIL && context.linkLevel == lv - 1) {
                WriteImportLog(0, kFamTagUnknown, line, context, nullptr, false);
                KeepGEDCOMStructureBelow(context, family->KeptLinesToFill(), QStringLiteral("CHIL"),
                                         context.linkValue);
                return;
            }
            otherEvent();
            return;
        }
        const TSchemaTags &custom = context.FamSchemaTags;
        if (custom.Count() > 0) {
            if (const TSchemaTag *tag = custom.Find(line.tag)) {
                const QString label = tag->taglabel;
                readEvent(evEVEN, label);
                return;
            }
        }
        if (lv - recordLevel == 1 && line.tag == "_UPD" &&
            TakeGEDCOMUpdateTime(context, *family, line.value.toString())) {
            // taken as the time of change; one that is no time is unknown data
        } else if (lv - recordLevel == 1 && line.tag.startsWith('_') &&
                   GEDCOMStructureHolds(context, {tagDATE, tagPLAC, tagTYPE}, u"Lebenslauf")) {
            // Another program's event (one that says its type too, as a save writes an
            // event of a tag of another program): a generic event named after its tag.
            const QString value = line.value.toString();
            TEvent *ev = ReadGEDCOMEvent(context, family);
            KeepEventLineValue(context, ev, value);
            add(ev);
        } else {
            logUnknown(line);
        }
    }

    TGedReadContext &context;
    TFamTree *const tree;
    TSource *const mergeSource;
    TStringHashTable *const persons; // the id trie of the tree's persons
    const bool proGen;

    TFamily *family = nullptr;
    TFamilyXREF *x = nullptr;
    TFamilyChildXref *child = nullptr; // made by the last CHIL line
    TEvent *religiousMarriage = nullptr;
    QList<std::pair<TEvent *, QByteArray>> eventsAhead; // see eventAhead
    TEvent *witnessEvent = nullptr; // of the witness line the current line stands below
    TNote *witnessNote = nullptr;   // of the witness by name the current line stands below
    bool statusLineRead = false;    // a line of the family's status (_STAT) was read
    TSeenLinks childLinks; // named by the CHIL lines so far
    QByteArray keyBuffer; // the key of the last HUSB, WIFE or CHIL line

    int recordLevel = 0;
    int topLevel = 0;          // the record's level as an index of tags
    int lastLevel = 0;         // the deepest level set in tags
    int lv = 0;                // of the current line
    quint8 parent = 0;         // the tag code of the current line's parent
    quint8 tags[kLevels] = {}; // the tag code of the last line at each level
};

} // namespace

TChildRelation GEDCOMChildRelation(QStringView value)
{
    if (const int d = singleDigit(value, csUnsecured); d >= 0) return TChildRelation(d);
    if (isWordInCapitals(value, "LEIBLICH") || isWordInCapitals(value, "NATURAL") ||
        isWordInCapitals(value, "BIRTH"))
        return csGenetic;
    if (isWordInCapitals(value, "ADOPTIERT") || isWordInCapitals(value, "ADOPTED"))
        return csAdoptive;
    if (isWordInCapitals(value, "FOSTER")) return csFoster;
    if (isWordInCapitals(value, "STIEFKIND") || isWordInCapitals(value, "STEP")) return csStep;
    if (isWordInCapitals(value, "UNCERTAIN")) return csUnsecured;
    return csUnknown;
}

void ReadGEDCOMFamily(TGedReadContext &context, TSource *mergeSource)
{
    TFamilyReader(context, mergeSource).read();
}

void ReadGEDCOMPlace(TGedReadContext &context)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int recordLevel = first.level;
    auto *place = new TLocation(context.tree);

    QByteArray id;
    const QStringView value = first.value.trimmed();
    if (value.startsWith(u'@')) {
        // A record line with an id; text after its tag word is the name
        // ("0 @P1@ _PLAC Berlin").
        id = XrefKey(value);
        const qsizetype blank = first.tag.indexOf(' ');
        if (blank >= 0) place->name = GEDCOMTagText(context, first.tag.sliced(blank + 1)).trimmed();
    } else if (first.tagCode == tag_PLAC) {
        place->name = value.toString();
    } else {
        id = XrefKey(value);
    }
    place->XREFprepare(id);

    TFamTree *tree = context.tree;
    quint8 top = 0; // the tag code of the last line directly below the record line
    bool nameLineRead = false;
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= recordLevel) break;
        if (line.level == recordLevel + 1) {
            top = line.tagCode;
        } else if (!(top == tagMAP && (line.tagCode == tagLATI || line.tagCode == tagLONG))) {
            // A line below the name, the postal code or the map that the model does not
            // take goes back below the same line, the name's while the name is the same.
            const bool name = top == tagNAME || top == tagPLAC || top == tagTITL;
            if (line.level == recordLevel + 2 && (name || top == tagPOST || top == tagMAP)) {
                KeepGEDCOMStructureBelow(context, place->KeptLinesToFill(),
                                         name ? QStringLiteral("NAME")
                                              : QString::fromLatin1(GEDCOMTags[top].tag),
                                         name ? place->name : QString());
            } else {
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            }
            continue;
        }
        switch (line.tagCode) {
        case tagNAME:
        case tagPLAC:
        case tagTITL:
            // A further name line takes no place of the first: it goes back as read (or
            // becomes a note), and an ABBR the same as the first name stays so.
            if (nameLineRead && !place->name.isEmpty()) {
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
                break;
            }
            nameLineRead = true;
            // A long name goes on in CONC lines.
            place->name = ReadGEDCOMConcValue(context).trimmed();
            break;
        case tagABBR:
            if (line.value.trimmed() != place->name)
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            else // says nothing new, but goes back as it came
                ReadGEDCOMStructureInto(context, place->KeptLinesToFill());
            break;
        // One postal code and coordinate each: a further, other one goes back as read.
        case tagPOST:
            if (const QString post = line.value.trimmed().toString();
                place->zipcode.isEmpty() || place->zipcode == post)
                place->zipcode = post;
            else
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            break;
        case tagLATI:
        case tagLONG: {
            float &held = line.tagCode == tagLATI ? place->latitude : place->longitude;
            const float read = float(ParseGEDCOMCoordinate(line.value.toString()));
            if (held == TLocation::NotSet || !std::isfinite(held) || held == read) {
                held = read;
            } else if (line.level == recordLevel + 2) {
                // Below the map line, where it goes back.
                WriteImportLog(2, kLocationTagUnknown, line, context, nullptr, false);
                KeepGEDCOMStructureBelow(context, place->KeptLinesToFill(), QStringLiteral("MAP"), QString());
            } else {
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            }
            break;
        }
        case tagMAP: {
            const QString map = line.value.trimmed().toString();
            if (map.isEmpty()) break;
            const qsizetype blank = map.indexOf(u' ');
            if (blank < 0) {
                WriteImportLog(
                    2, QStringLiteral("Map information not supported in extended locations:"), line,
                    context, place, true);
                break;
            }
            QString lat = map.left(blank);
            QString lon = map.mid(blank + 1).trimmed();
            // "52.5N 13.4E": the hemisphere letter goes in front, where the parser wants it.
            const auto letterToFront = [](QString &s, char16_t a, char16_t b) {
                if (s.endsWith(a) || s.endsWith(b)) s = s.right(1) + s.chopped(1);
            };
            letterToFront(lat, u'N', u'S');
            letterToFront(lon, u'E', u'W');
            place->latitude = float(ParseGEDCOMCoordinate(lat));
            place->longitude = float(ParseGEDCOMCoordinate(lon));
            break;
        }
        case tagTYPE:
            // "DEGREE" (what the coordinates are) too: it goes back after them as read.
            WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            break;
        case tagCREA:
        case tag_CREAT:
            place->SetCreation(ReadGEDCOMCreation(context, place->KeptLinesToFill(), place->Creation()));
            break;
        case tagNOTE:
            ReadGEDCOMNote(context, place);
            break;
        case tagOBJE:
            if (tree) KeepGEDCOMLinkUntilResolved(context, place, tree->Multimedias.IDhashTable.get());
            AddImportReference(place->xrec->HASHmultimedias,
                               tree ? tree->Multimedias.IDhashTable.get() : nullptr,
                               ReadGEDCOMObject(context));
            break;
        case tagSOUR:
            if (TSourceCit *cit = ReadSourceCitation(context)) place->AddSourceCit(cit);
            break;
        default:
            if (line.tag == "_POST") {
                place->zipcode = line.value.trimmed().toString();
                top = tagPOST;
            } else
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            break;
        }
    }
    PushBackGEDCOMLine(context);
}
