#include "gedcom/GEDCOMfileFamily.h"

#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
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
#include "model/StringHashTable.h"

#include <algorithm>
#include <array>

QString ChildStatusTexts[10];

int ChildStatusNumber(const QString &text)
{
    if (text.size() < 3) return 0;
    bool ok = false;
    const int n = QStringView(text).mid(2, text.size() - 3).toInt(&ok);
    if (!ok) return 0;
    return std::clamp(n, 0, 9);
}

namespace
{

constexpr int kLevels = 100; // levels have at most two digits; 10 also marks continuation text

// The tags a family (like a person) reads as events.
constexpr std::array<bool, 256> kEventTags = [] {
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
}();

const QString kFamTagUnknown = QStringLiteral("FAM Tag unknown:");
const QString kImplicitMarriage = QStringLiteral("implicit declaration of MARR");
const QString kLocationTagUnknown = QStringLiteral("Tag not supported in extended locations:");

// The trie key of a reference value, built in a reused buffer: HUSB, WIFE and CHIL
// lines make up much of a large file.
const QByteArray &referenceKey(QStringView value)
{
    static QByteArray buffer;
    return XrefKey(value, buffer);
}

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

TChildRelation childRelation(QStringView value)
{
    if (const int d = singleDigit(value, csUnsecured); d >= 0) return TChildRelation(d);
    if (isWordInCapitals(value, "LEIBLICH") || isWordInCapitals(value, "NATURAL")) return csGenetic;
    if (isWordInCapitals(value, "ADOPTIERT") || isWordInCapitals(value, "ADOPTED"))
        return csAdoptive;
    if (isWordInCapitals(value, "FOSTER")) return csFoster;
    if (isWordInCapitals(value, "STIEFKIND") || isWordInCapitals(value, "STEP")) return csStep;
    if (isWordInCapitals(value, "UNCERTAIN")) return csUnsecured;
    return csUnknown;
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
    if (const TEventXREF *x = ev->xrec) {
        if (hasEntries(x->HASHnotes) || hasEntries(x->HASHmultimedias) ||
            hasEntries(x->HASHwitnesses) || !x->IDlocation.isEmpty() || x->GEDlatitude > -1000 ||
            x->GEDlongitude > -1000 || !x->GEDpostcode.isEmpty())
            return true;
    }
    return !ev->Agency().isEmpty() || ev->Age || ev->HusbAge || ev->WifeAge ||
           ev->restriction != resNone;
}

struct TFamilyReader {
    TFamilyReader(TGedReadContext &c, TFamily *f) : context(c), family(f), x(f->xrec.get()) {}

    TGedReadContext &context;
    TFamily *family;
    TFamilyXREF *x;
    TFamilyChildXref *child = nullptr; // made by the last CHIL line
    TEvent *religiousMarriage = nullptr;

    TStringHashTable *persons() const
    {
        TFamTree *tree = CurrentTree();
        return tree ? tree->INDIviduals.IDhashTable.get() : nullptr;
    }

    void add(TEvent *ev)
    {
        ev->entrynum = family->EventCount();
        family->AddEvent(ev);
    }
    TEvent *newEvent(TEventCode code)
    {
        auto *ev = new TEvent;
        ev->code = code;
        ev->XREFprepare();
        add(ev);
        return ev;
    }
    // An event of the tag of the current line, read by the event reader and added.
    TEvent *readEvent(TEventCode code)
    {
        TEvent *ev = ReadGEDCOMEvent(context, family);
        ev->code = code;
        add(ev);
        return ev;
    }
    TEvent *readEvent(TEventCode code, const QString &type)
    {
        TEvent *ev = readEvent(code);
        ev->eventtype = type;
        return ev;
    }
    // A marriage for a witness line without one; the implicit marriage is logged.
    TEvent *implicitMarriage(const TGEDCOMLine &line)
    {
        WriteImportLog(2, kImplicitMarriage, line, context, family, false);
        return newEvent(evMARR);
    }
    void addWitness(TEvent *ev, QStringView id)
    {
        ev->XREFprepare();
        AddImportReference(ev->xrec->HASHwitnesses, persons(), referenceKey(id));
        ev->xrec->GEDwitnessfunc.append(QStringLiteral("WITNESS_OF_MARRIAGE"));
    }
    TAddress *residenceAddress()
    {
        TEvent *ev = family->FindPrimary(evRESI);
        if (!ev) ev = newEvent(evRESI);
        if (!ev->address) ev->address = new TAddress;
        return ev->address;
    }

    // text: the child-status text the CSTA line names.
    void childStatus(const QString &text);
    void otherEvent();
    void otherLine(const TGEDCOMLine &line, quint8 parent, int levelBelowRecord);
};

void TFamilyReader::childStatus(const QString &text)
{
    if (isWordInCapitals(text, "ADOPTIERT")) {
        child->frel = child->mrel = csAdoptive;
    } else if (isWordInCapitals(text, "PFLEGEKIND")) {
        child->frel = child->mrel = csFoster;
    } else if (child->shortnote) {
        // A second status of the same child joins the note of the first.
        child->shortnote->Text.append(text);
    } else {
        child->shortnote = new TNote;
        child->shortnote->Text.append(text);
    }
}

// An event line: the status conventions of other programs hide in the types "Y",
// "N" and "NOT MARRIED" of marriages and divorces.
void TFamilyReader::otherEvent()
{
    TEvent *ev = ReadGEDCOMEvent(context, family);
    ev->entrynum = family->EventCount();
    bool statusOnly = true;
    if (ev->code == evMARR && ev->eventtype == u"Y") {
        family->MarriageStatus = msMarried;
    } else if (ev->code == evMARR && ev->eventtype == u"NOT MARRIED") {
        family->MarriageStatus = msUnmarried;
    } else if (ev->code == evDIV && ev->eventtype == u"N") {
        family->MarriageStatus = msMarried;
        // A kept event of this kind must not make the family divorced on resolution.
        x->notDivorced = true;
    } else if (ev->code == evDIV && ev->eventtype == u"Y") {
        family->MarriageStatus = msDivorced;
        x->notDivorced = false;
    } else {
        statusOnly = false;
        if (ev->code == evDIV) x->notDivorced = false;
    }
    if (statusOnly) {
        // What else the file gives with such a line (a date, notes, citations) stays.
        ev->eventtype.clear();
        if (!carriesData(ev)) {
            delete ev;
            return;
        }
    }
    family->AddEvent(ev);
}

// A line without a row of its own: an event, a custom event tag of the file, or
// the change and creation dates of other programs; else it is logged.
void TFamilyReader::otherLine(const TGEDCOMLine &line, quint8 parent, int levelBelowRecord)
{
    if (kEventTags[line.tagCode]) {
        otherEvent();
        return;
    }
    if (FamSchemaTags.Count() > 0) {
        if (const TSchemaTag *custom = FamSchemaTags.Find(line.tag)) {
            const QString label = custom->taglabel;
            readEvent(evEVEN, label);
            return;
        }
    }
    if (levelBelowRecord == 1 && line.tag == "_UPD") {
        family->SetModification(ParseGEDCOMDateTime(line.value.toString()));
    } else if (line.tagCode == tagDATE && parent == tag_CREAT) {
        family->SetCreation(GEDStrToDate(Windows1252Bytes(context, line.value)));
    } else {
        WriteImportLog(2, kFamTagUnknown, line, context, family, true);
    }
}

} // namespace

void ReadGEDCOMFamily(TGedReadContext &context, TSource *mergeSource)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int recordLevel = first.level;
    // "@F5@FAM": an id running into the record tag ends at the "@" that remains.
    QByteArray id = XrefKey(first.value);
    if (const qsizetype at = id.indexOf('@'); at >= 0) id.truncate(at);

    auto *family = new TFamily;
    family->XREFprepare(id);
    if (mergeSource) {
        auto *cit = new TSourceCit;
        cit->SetSource(mergeSource);
        family->AddSourceCit(cit);
    }

    TFamTree *tree = CurrentTree();
    const bool proGen = tree && tree->GEDSource.internal.startsWith(u"PRO-GEN");
    TFamilyReader r(context, family);
    TFamilyXREF *x = family->xrec.get();

    // The tag code of the last line at each level.
    quint8 tags[kLevels] = {};
    const int topLevel = std::clamp(recordLevel, 0, kLevels - 2);
    tags[topLevel] = tagFAM;
    int lastLevel = topLevel;

    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= recordLevel) break;
        const int lv = std::min(line.level, kLevels - 1);
        for (int i = lastLevel + 1; i < lv; ++i)
            tags[i] = tagUnknown;
        tags[lv] = line.tagCode;
        lastLevel = lv;
        const quint8 parent = tags[lv - 1];

        switch (line.tagCode) {
        case tagHUSB:
            x->HASHhusband = RegisterImportReference(r.persons(), referenceKey(line.value));
            break;
        case tagWIFE:
            x->HASHwife = RegisterImportReference(r.persons(), referenceKey(line.value));
            break;
        case tagCHIL: {
            auto *link = new TFamilyChildXref;
            link->hashchild = RegisterImportReference(r.persons(), referenceKey(line.value));
            link->frel = link->mrel = csGenetic;
            if (!x->HASHchildren)
                x->HASHchildren = std::make_unique<TOwningList<TFamilyChildXref>>();
            x->HASHchildren->append(link);
            r.child = link;
            break;
        }
        case tagPEDI:
            if (r.child && isWordInCapitals(line.value, "BIOLOGICAL"))
                r.child->frel = r.child->mrel = csGenetic;
            break;
        case tag_FREL:
            if (r.child) r.child->frel = childRelation(line.value);
            break;
        case tag_MREL:
            if (r.child) r.child->mrel = childRelation(line.value);
            break;
        case tagCSTA: {
            // Without a child it describes nothing; a status no CSTA record defined
            // would be an empty note.
            const QString &text = ChildStatusTexts[ChildStatusNumber(line.value.toString())];
            if (r.child && !text.isEmpty())
                r.childStatus(text);
            else
                WriteImportLog(2, kFamTagUnknown, line, context, family, true);
            break;
        }
        case tag_MSTAT:
        case tag_STAT:
            family->MarriageStatus = marriageStatus(line.value);
            break;
        case tag_VWMAST: {
            const QStringView v = line.value;
            if (v == u"1")
                family->MarriageStatus = msMarried;
            else if (v == u"2" || v == u"5" || v == u"7" || v == u"8")
                family->MarriageStatus = msUnmarried;
            else if (v == u"4")
                family->MarriageStatus = msDivorced;
            else
                WriteImportLog(2, kFamTagUnknown, line, context, family, true);
            break;
        }
        case tagUTYP: {
            const QStringView v = line.value;
            if (v == u"1" || v == u"2")
                family->MarriageStatus = msMarried;
            else if (v == u"3")
                family->MarriageStatus = msDivorced;
            else if (v == u"4" || v == u"5")
                family->MarriageStatus = msUnmarried;
            else
                WriteImportLog(2, QStringLiteral("FAM UTYP value unknown:"), line, context, family,
                               true);
            break;
        }
        case tagUMAR:
            family->MarriageStatus = msUnmarried;
            break;
        case tag_MARR:
            if (line.value == u"N") family->MarriageStatus = msUnmarried;
            break;
        case tag_NAME:
            x->MarriedName = line.value.trimmed().toString();
            break;
        case tag_RMARR:
            r.religiousMarriage = r.readEvent(evMARR);
            break;
        case tag_RWITN:
            if (!r.religiousMarriage) r.religiousMarriage = r.implicitMarriage(line);
            r.addWitness(r.religiousMarriage, line.value);
            break;
        case tag_MWITN: {
            TEvent *ev = family->FindPrimary(evMARR);
            if (ev && ev == r.religiousMarriage) ev = family->FindNth(evMARR, 2);
            if (!ev) ev = r.implicitMarriage(line);
            r.addWitness(ev, line.value);
            break;
        }
        case tag_WITN: {
            TEvent *ev = family->FindPrimary(evMARR);
            if (!ev) ev = r.implicitMarriage(line);
            r.addWitness(ev, line.value);
            break;
        }
        case tagORDI:
            if (proGen)
                r.readEvent(evMARR);
            else
                WriteImportLog(2, kFamTagUnknown, line, context, family, true);
            break;
        case tagCLAW:
            r.readEvent(evEVEN, QStringLiteral("Standesamtliche Eheschließung"));
            break;
        case tag_LIV:
            r.readEvent(evEVEN, QStringLiteral("Lebensgemeinschaft"));
            break;
        case tagADDR: {
            TAddress *address = ReadGEDCOMAddress(context);
            r.newEvent(evRESI)->address = address;
            break;
        }
        case tagPHON:
            r.residenceAddress()->phones.append(line.value.toString());
            break;
        case tagEMAL:
            r.residenceAddress()->eMail.append(line.value.trimmed().toString());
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
                               ReadGEDCOMObject(context));
            break;
        case tagRIN:
            family->SetAutomatedRecordID(line.value.trimmed().toString());
            break;
        case tagREFN:
            family->AddUserReferenceNumber(line.value.trimmed().toString(), QString());
            break;
        case tagRFN: {
            const QString number = line.value.trimmed().toString();
            WriteImportLog(
                1, QStringLiteral("RFN tag not supported in in FAMily. Converting to REFN:"), line,
                context, family, true);
            family->AddUserReferenceNumber(number, QStringLiteral("RFN"));
            break;
        }
        case tagTYPE:
            if (tags[topLevel + 1] == tagREFN)
                family->SetLastUserReferenceNumberType(line.value.trimmed().toString());
            else
                WriteImportLog(2, QStringLiteral("TYPE tag not supported in this context:"), line,
                               context, family, true);
            break;
        case tag_UID:
            ReadGEDCOMUID(context, family, line.value);
            break;
        case tagCHAN:
            family->SetModification(ReadGEDCOMChange(context));
            break;
        case tagCREA:
            family->SetCreation(ReadGEDCOMChange(context));
            break;
        case tag_CREAT:
            family->SetCreation(
                GEDStrToDate(Windows1252Bytes(context, line.value)));
            break;
        case tag_PREF:
            break;
        default:
            r.otherLine(line, parent, lv - recordLevel);
            break;
        }
    }
    PushBackGEDCOMLine(context);
}

void ReadGEDCOMPlace(TGedReadContext &context)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int recordLevel = first.level;
    auto *place = new TLocation;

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

    TFamTree *tree = CurrentTree();
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= recordLevel) break;
        switch (line.tagCode) {
        case tagNAME:
        case tagPLAC:
        case tagTITL:
            place->name = line.value.trimmed().toString();
            break;
        case tagABBR:
            if (line.value.trimmed() != place->name)
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            break;
        case tagPOST:
            place->zipcode = line.value.trimmed().toString();
            break;
        case tagLATI:
            place->latitude = float(ParseGEDCOMCoordinate(line.value.toString()));
            break;
        case tagLONG:
            place->longitude = float(ParseGEDCOMCoordinate(line.value.toString()));
            break;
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
            if (line.value != u"DEGREE" || place->latitude == TLocation::NotSet ||
                place->longitude == TLocation::NotSet)
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            break;
        case tagNOTE:
            ReadGEDCOMNote(context, place);
            break;
        case tagOBJE:
            AddImportReference(place->xrec->HASHmultimedias,
                               tree ? tree->Multimedias.IDhashTable.get() : nullptr,
                               ReadGEDCOMObject(context));
            break;
        case tagSOUR:
            if (TSourceCit *cit = ReadSourceCitation(context)) place->AddSourceCit(cit);
            break;
        default:
            if (line.tag == "_POST")
                place->zipcode = line.value.trimmed().toString();
            else
                WriteImportLog(2, kLocationTagUnknown, line, context, place, true);
            break;
        }
    }
    PushBackGEDCOMLine(context);
}
