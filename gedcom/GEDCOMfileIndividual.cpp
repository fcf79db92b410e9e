#include "gedcom/GEDCOMfileIndividual.h"

#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLabelled.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileSources.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileValues.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesText.h"
#include "model/Language.h"
#include "model/StringTools.h"

#include <QAnyStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace
{

constexpr int kLevels = TGedReadContext::PathLevels;
constexpr int kNoLine = -1; // a level the record skipped

// The reader is not re-entrant, so this buffer is shared by all calls on a thread.
thread_local QByteArray keyBuffer;

const QString &msgUnknown()
{
    static const QString s = QStringLiteral("INDI Tag unknown:");
    return s;
}

// The key of an id in the id tries, in the shared buffer.
const QByteArray &xrefKey(QStringView value)
{
    return XrefKey(value, keyBuffer);
}

void assign(QString &buffer, QStringView v)
{
    buffer.resize(0);
    buffer.append(v);
}

bool equalsUtf8(const QByteArray &utf8, QStringView v)
{
    return QAnyStringView::equal(QUtf8StringView(utf8.constData(), utf8.size()), v);
}

// The same without case: files give "/Kennedy/" with "SURN KENNEDY".
bool equalsUtf8IgnoringCase(const QByteArray &utf8, QStringView v)
{
    if (equalsUtf8(utf8, v)) return true;
    return QString::fromUtf8(utf8).compare(v, Qt::CaseInsensitive) == 0;
}

// A whole number, 0 for anything else.
int number(QStringView s)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// v occurs in text as a whole word: at its ends or between blanks.
bool containsWord(QStringView text, QStringView v)
{
    if (v.isEmpty()) return false;
    for (qsizetype at = text.indexOf(v); at >= 0; at = text.indexOf(v, at + 1)) {
        const qsizetype end = at + v.size();
        if ((at == 0 || text[at - 1] == u' ') && (end == text.size() || text[end] == u' '))
            return true;
    }
    return false;
}

// An affix found at the start (end) of a name part only counts when it ends (begins)
// there: "Dr" is no prefix of "Drusilla", while "d'" is one of "d'Artagnan".
bool beginsWithAffix(QStringView text, QStringView v)
{
    if (v.isEmpty() || !text.startsWith(v)) return false;
    return text.size() == v.size() || text[v.size()] == u' ' || !v.back().isLetterOrNumber();
}

bool endsWithAffix(QStringView text, QStringView v)
{
    if (v.isEmpty() || !text.endsWith(v)) return false;
    const qsizetype before = text.size() - v.size() - 1;
    return before < 0 || text[before] == u' ' || !v.front().isLetterOrNumber();
}

// "45 Jahre + 3 Mon." and "7 Mon."; false for a text with neither word.
bool parseAge(QStringView v, int &years, int &months)
{
    years = months = 0;
    if (const qsizetype j = v.indexOf(u"Jahre"); j >= 0) {
        years = number(v.left(j));
        QStringView rest = v.sliced(j + 5);
        if (const qsizetype plus = rest.indexOf(u'+'); plus >= 0) rest = rest.sliced(plus + 1);
        if (const qsizetype m = rest.indexOf(u"Mo"); m >= 0) months = number(rest.left(m));
        return true;
    }
    if (const qsizetype m = v.indexOf(u"Mon."); m >= 0) {
        months = number(v.left(m));
        return true;
    }
    return false;
}

// The format of a media file from its extension, as the media reader finds it.
QString mediaFormat(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype folder = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (dot <= folder) return {};
    const QString format = UpperCaseLatin1(name.mid(dot + 1).trimmed());
    return format == u"JPEG" ? QStringLiteral("JPG") : format;
}

// A cause joins one already given rather than replacing it.
QString joinedCause(const QString &old, const QString &text)
{
    if (old.isEmpty() || old == text) return text;
    if (text.isEmpty()) return old;
    return old + QStringLiteral("; ") + text;
}

class TIndividualReader
{
public:
    TIndividualReader(TGedReadContext &c, TSource *source)
        : context(c), mergeSource(source), tree(c.tree), nameText(c.nameText), givnText(c.givnText),
          unknownTags(c.unknownTags)
    {
    }

    void read()
    {
        context.eventsWithPlaceFacts.clear();
        PushBackGEDCOMLine(context);
        const TGEDCOMLine &first = ReadGEDCOMLine(context);
        recordLevel = first.level;
        path[0] = first.tagCode;

        if (tree) {
            families = tree->FAMilies.IDhashTable.get();
            individuals = tree->INDIviduals.IDhashTable.get();
            media = tree->Multimedias.IDhashTable.get();
            const TGedSourceInfo &info = tree->GEDSource;
            easyTree = info.Software == u"EasyTree";
            genDaWin = info.internal.startsWith(u"GenDaWin(c)");
            genMaster = info.internal == u"GEN-Master-3.0";
            chronicle = info.internal == u"Familienchronik" ||
                        info.internal == u"Ahnen-Chronik-3" || info.internal == u"Ahnen-Chronik-4";
        }

        person = new TIndividual(context.tree);
        sexRead = false;
        // "0 @I5@INDI" hands over "@I5@INDI": the id ends at the next "@".
        xrefKey(first.value);
        if (const qsizetype at = keyBuffer.indexOf('@'); at >= 0) keyBuffer.truncate(at);
        person->PrepareForImport(keyBuffer);
        imp = person->TempImport();
        nameText.resize(0);
        givnText.resize(0);
        givnName = nullptr;

        if (mergeSource) {
            auto *cit = new TSourceCit(context.tree);
            cit->SetSource(mergeSource);
            person->AddSourceCit(cit);
        }

        for (;;) {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            if (line.level <= recordLevel) break;
            enter(line);
            // CONT lines between a name's CONC lines take nothing of the name text.
            if (continuedName &&
                ((line.tagCode != tagCONC && line.tagCode != tagCONT) || parent() != tagNAME))
                nameContinued();
            handle(line);
        }
        if (continuedName) nameContinued();
        close();
        person->ReserveImportLinks();
        PushBackGEDCOMLine(context);
    }

private:
    // Tag path

    void enter(const TGEDCOMLine &line)
    {
        depth = std::min(line.level - recordLevel, kLevels - 1);
        for (int d = deepest + 1; d < depth; ++d)
            path[d] = kNoLine;
        deepest = depth;
        path[depth] = line.tagCode;
        if (line.tagCode == tagUnknown) unknownTags[depth] = line.tag.toByteArray();
    }

    int parent() const { return path[depth - 1]; }

    // The tags of the levels above the line, each followed by ".", and the line's tag.
    QString tagPath(const TGEDCOMLine &line) const
    {
        const QString tag = GEDCOMTagText(context, line.tag);
        if (tag.startsWith(QStringLiteral("GP."))) return tag;
        QString p;
        for (int d = 1; d < depth; ++d) {
            if (path[d] == kNoLine) continue;
            p += path[d] == tagUnknown ? GEDCOMTagText(context, unknownTags[d])
                                       : QString::fromLatin1(GEDCOMTags[path[d]].tag);
            p += u'.';
        }
        return p.isEmpty() ? tag : p + tag;
    }

    // The name that a line's name parts go to, by its parent.
    TName *targetName() const
    {
        switch (parent()) {
        case tagNAME:
            return currentName;
        case tagROMN:
            return currentRomanized;
        case tagFONE:
            return currentPhonetic;
        default:
            return nullptr;
        }
    }

    // Logging

    // Logged with its sub-structure passed over (kept as a note when the user wants).
    void logSkipped(const QString &message, const TGEDCOMLine &line)
    {
        WriteImportLog(2, message, line, context, person, true);
    }
    // Logged only; the line's sub-lines are read on.
    void logOnly(int severity, const QString &message, const TGEDCOMLine &line)
    {
        WriteImportLog(severity, message, line, context, nullptr, false);
    }

    // Dispatch

    void handle(const TGEDCOMLine &line)
    {
        if (depth == 1) {
            inLink = false;
            linkAnchored = false;
            nameLineBefore = nameLineLast = kNoLine;
            closeNameAsRead();
        } else if (depth == 2 && path[1] == tagNAME) {
            nameLineBefore = nameLineLast;
            nameLineLast = line.tagCode;
        }
        if (depth == 2 && inLink && keepBelowLink(line)) return;
        if (const int married = depth == 3 && path[1] == tagNAME && path[2] == tag_MARNM
                                    ? nameIndex(marriedBelowName)
                                    : -1;
            married >= 0) {
            // The married name written as a line of the name has no room for lines of
            // its own: they go back below that line as read.
            WriteImportLog(2, msgUnknown(), tagPath(line), line.value.trimmed(), context, nullptr, false);
            KeepGEDCOMStructureBelow(context, person->KeptLinesToFill(), QStringLiteral("NAME"),
                                     QString::number(married) + u"/_MARNM"_qs);
            return;
        }
        if (IsEventTag(line.tagCode)) {
            TEvent *ev = ReadGEDCOMEvent(context, person, takeEventAhead(line));
            if (ev->code == evBAPM && genDaWin) ev->code = evCHR;
            addEvent(ev, true);
            return;
        }
        // Values of one line that other programs continue in CONC lines are read whole.
        switch (depth == 1 ? line.tagCode : 0) {
        case tagRIN: case tagAFN: case tagRFN: case tagREFN: case tagFAX: case tagPHON:
        case tagEMA: case tagEMAI: case tagEMAIL: case tag_EMAIL: case tagEMAL: case tag_EML:
            JoinGEDCOMConcLines(context);
            break;
        default:
            break;
        }
        switch (line.tagCode) {
        case tagNAME:
        case tagROMN:
        case tagFONE:
        case tagGIVN:
        case tagSURN:
        case tag_SURN:
        case tagNPFX:
        case tagNSFX:
        case tagSPFX:
        case tag_RUFNAME:
        case tagNAMS:
        case tagSURB:
        case tag_MARNM:
        case tag_AKAN:
        case tagALIA:
        case tag_AKA:
        case tag_ALIA:
        case tagNICK:
        case tagSECG:
        case tagTYPE:
        case tagCONC:
            handleName(line);
            break;
        case tagFAMC:
        case tagFAMS:
        case tagPEDI:
        case tagSTAT:
        case tag_FREL:
        case tag_MREL:
        case tagASSO:
        case tagRELA:
            handleRelatives(line);
            break;
        case tagSEX:
        case tagRESN:
        case tagRIN:
        case tagAFN:
        case tagRFN:
        case tagREFN:
        case tag_UID:
        case tagCHAN:
        case tagCREA:
        case tag_CREAT:
        case tag_MODIF:
        case tag_ROOT:
        case tag_STP:
            handleRecordData(line);
            break;
        case tagSOUR:
        case tagOBJE:
        case tagNOTE:
        case tagNOTP:
        case tagCOMM:
        case tag_COMM:
        case tagCONT:
        case tagLABL:
        case tagMEDI:
        case tagAUDIO:
        case tagDOC:
        case tagPHOTO:
        case tag_PHOTO:
        case tag_TITRE:
        case tag_TODO:
            handleNotesAndMedia(line);
            break;
        case tagADDR:
        case tagADR1:
        case tagADR2:
        case tagADR3:
        case tagADR4:
        case tagEMA:
        case tagEMAI:
        case tagEMAIL:
        case tag_EMAIL:
        case tagEMAL:
        case tag_EML:
        case tagFAX:
        case tagPHON:
        case tagPLAC:
            handleResidence(line);
            break;
        case tagFACT:
        case tag_HEIM:
        case tagAGE:
        case tagCAUS:
        case tag_DCAUSE:
        case tag_GODF:
        case tag_CWITN:
        case tag_GODP:
            handleEventLine(line);
            break;
        default:
            readOther(line);
            break;
        }
    }

    void handleName(const TGEDCOMLine &line)
    {
        // A name line is read whole: a long name goes on in CONC lines, and a part
        // of it would not be found among the others (a spare name, a call name put
        // in front of the given names).
        if (line.tagCode != tagTYPE && line.tagCode != tagCONC) JoinGEDCOMConcLines(context);
        const bool part = depth == 2 && parent() == tagNAME && noteNamePartAsRead(line);
        const int names = person->NameCount();
        struct TMadeNames { // the names a part line read as it came makes
            TIndividualReader &r;
            const bool part;
            const int before;
            ~TMadeNames()
            {
                if (part && r.asReadName)
                    for (int i = before; i < r.person->NameCount(); ++i)
                        r.asReadMade.append(r.person->NameGet(i));
            }
        } made{*this, part, names};
        switch (line.tagCode) {
        case tagNAME:
            readNAME(line.value);
            if (depth == 1) openNameAsRead(line.value);
            break;
        case tagROMN:
        case tagFONE:
            readVariant(line);
            break;
        case tagGIVN:
            readGIVN(line.value.trimmed());
            break;
        case tagSURN:
        case tag_SURN:
            readSURN(line.value);
            break;
        case tagNPFX:
        case tagNSFX:
        case tagSPFX:
            readAffix(line.tagCode, line.value.trimmed());
            break;
        case tag_RUFNAME:
            // Below ROMN or FONE the call name is the variant's.
            if (TName *target = targetName()) target->SetRufname(line.value.toString());
            break;
        case tagTYPE:
            readTYPE(line);
            break;
        case tagCONC:
            readCONC(line);
            break;
        default: // NAMS, SURB, _MARNM, _AKAN, ALIA, _AKA, _ALIA, NICK, SECG
            readFurtherName(line);
            break;
        }
    }

    void handleRelatives(const TGEDCOMLine &line)
    {
        switch (line.tagCode) {
        case tagFAMC:
            if (depth == 1 && xrefKey(line.value).isEmpty()) {
                // No family to link to, nor text to keep as a link to nothing: the line
                // and those below it are unknown data, not lost with the link.
                WriteImportLog(2, QStringLiteral("empty family pointer"), line, context, person, true);
                break;
            }
            if (depth == 1 && keepRepeatedLink(famcLinks)) break;
            readFAMC(line.value);
            if (depth == 1) {
                assign(linkValue, line.value.trimmed()); // the buffer keeps its memory
                inLink = true;
            }
            break;
        case tagFAMS:
            if (xrefKey(line.value).isEmpty()) {
                logOnly(1, QStringLiteral("empty marriage pointer"), line);
            } else if (keepRepeatedLink(famsLinks)) { // a marriage link of any level
                break;
            } else {
                addEntry(imp->HASHmarriages, RegisterImportReference(families, keyBuffer));
                if (depth == 1) {
                    assign(linkValue, line.value.trimmed());
                    inLink = true;
                }
            }
            break;
        case tagASSO:
            if (depth == 1 && !knownAssociation()) {
                // A relation the model does not know stays a link with all it holds.
                ReadGEDCOMStructureInto(context, person->KeptLinesToFill());
                break;
            }
            if (depth == 1) KeepGEDCOMLinkUntilResolved(context, person, individuals, true);
            addAsso(RegisterImportReference(individuals, xrefKey(line.value)), QString());
            if (depth == 1) {
                assign(linkValue, line.value.trimmed());
                inLink = true;
            }
            break;
        case tagRELA:
            if (parent() == tagASSO && imp->Asso && !imp->Asso->isEmpty())
                imp->Asso->last()->relation = line.value.toString();
            else
                // Kept as read or a note, with its lines below (a godparent's role given
                // below the link, which the christening's attendee takes as "GODPARENT").
                WriteImportLog(
                    1, QStringLiteral("Tag RELA not inside ASSO structure. ") + person->name(),
                    line, context, person, true);
            break;
        default: // PEDI, STAT, _FREL, _MREL
            readPedigree(line);
            break;
        }
    }

    void handleRecordData(const TGEDCOMLine &line)
    {
        switch (line.tagCode) {
        case tagSEX:
            // One sex: a further, other one is kept as read and logged. An unknown sex
            // ("U"), which the save does not write, gives way.
            if (sexRead && person->sex_code() != sexunknown) {
                // The same as the first, as read or as a save writes it ("M" after "Male"):
                // kept, it would be dropped at the next read of the save.
                const QStringView further = line.value.trimmed();
                if (further.compare(QStringView(sexValue).trimmed(), Qt::CaseInsensitive) != 0 &&
                    further.compare(person->sex(), Qt::CaseInsensitive) != 0)
                    readOther(line);
                break;
            }
            sexRead = true;
            sexValue.resize(0); // its room stays for the next person's
            sexValue.append(line.value);
            // Read at once; no copy of the value is needed.
            person->SetSexFast(QString::fromRawData(line.value.data(), line.value.size()));
            break;
        case tagRESN:
            if (depth == 2 && path[1] == tagNAME && currentName)
                keepBelowName(); // the name's own restriction goes back with it
            else if (depth != 1 || !GEDCOMRestriction(line.value, person->restriction))
                readOther(line);
            break;
        case tagRIN:
        case tagAFN:
        case tagRFN:
            readRecordNumber(line);
            break;
        case tagREFN:
            person->AddUserReferenceNumber(line.value.trimmed().toString(), QString());
            break;
        case tag_UID:
            ReadGEDCOMUID(context, person, line);
            break;
        case tagCHAN:
            person->SetModification(ReadGEDCOMChange(context, person, person->Modification()));
            break;
        case tagCREA:
        case tag_CREAT:
            if (depth == 1)
                person->SetCreation(ReadGEDCOMCreation(context, person->KeptLinesToFill(), person->Creation()));
            else
                readOther(line);
            break;
        case tag_MODIF:
            person->SetModification(GEDStrToDate(Latin1Bytes(context, line.value)));
            break;
        default: // _ROOT, _STP
            if (context.feed)
                context.ahead.homePerson = person;
            else if (tree)
                tree->SetHomeIndividual(person);
            break;
        }
    }

    void handleNotesAndMedia(const TGEDCOMLine &line)
    {
        switch (line.tagCode) {
        case tagSOUR:
            readSOUR();
            break;
        case tagOBJE: {
            const QByteArray id = ReadGEDCOMObject(context, person);
            AddImportReference(imp->HASHmultimedias, media, id);
            break;
        }
        case tagAUDIO:
        case tagDOC:
        case tagPHOTO:
            readMediaLine(line.value);
            break;
        case tag_PHOTO:
            photoId = line.value.trimmed().toString();
            // Goes back as it came while the photo still leads the person's media; a
            // link to no medium goes back as read, as other programs' links do.
            if (depth == 1) {
                KeepGEDCOMLinkUntilResolved(context, person, media);
                AppendKeptAnchor(context, person->KeptLinesToFill(), QStringLiteral("_PHOTO"),
                                 photoId);
            }
            break;
        case tag_TITRE:
            if (lastMedia)
                lastMedia->title = line.value.toString();
            else
                readOther(line);
            break;
        case tag_TODO:
            ReadGEDCOMTask(context, person);
            break;
        default: // NOTE, NOTP, COMM, _COMM, CONT, LABL, MEDI
            readNote(line);
            break;
        }
    }

    void handleResidence(const TGEDCOMLine &line)
    {
        // Below a contact or a place ("1 PHON 123" with "2 PLAC Rome") a line is that
        // line's, no part of the residence; an address below an e-mail line is its text.
        switch (depth >= 2 ? parent() : 0) {
        case tagEMA: case tagEMAI: case tagEMAIL: case tag_EMAIL: case tagEMAL: case tag_EML:
        case tagFAX: case tagPHON: case tagPLAC:
            if (line.tagCode == tagADDR && depth == 2 && parent() == tagEMAI) break;
            logSkipped(msgUnknown(), line);
            return;
        default:
            break;
        }
        switch (line.tagCode) {
        case tagADDR:
            if (depth == 2 && parent() == tagEMAI) {
                appendTrimmed(residenceAddress()->eMail, line.value);
            } else {
                TEvent *ev = newEvent(evRESI);
                MergeGEDCOMAddress(*ev, ReadGEDCOMAddress(context, ev));
            }
            break;
        case tagADR1:
        case tagADR2:
        case tagADR3:
        case tagADR4:
            // Trimmed, as the address reader takes its lines.
            if (const QStringView v = line.value.trimmed(); !v.isEmpty())
                residenceAddress()->postal.append(v.toString());
            break;
        case tagFAX:
            appendTrimmed(residenceAddress()->fax, line.value);
            break;
        case tagPHON:
            if (!line.value.trimmed().isEmpty())
                residenceAddress()->phones.append(line.value.toString());
            break;
        case tagPLAC: {
            const QStringView place = line.value.trimmed();
            if (place.isEmpty()) break;
            TEvent *ev = residence();
            // Another place does not take the place of the residence's: it is one more.
            // Nor does a place join the coordinates or postal code of no place the
            // residence kept: the save would give them to it.
            if ((!ev->place.name.isEmpty() && ev->place.name != place) ||
                (ev->xrec() && !ev->xrec()->IDlocation.isEmpty()) ||
                (ev->place.name.isEmpty() && context.eventsWithPlaceFacts.contains(ev))) {
                ev = newEvent(evRESI);
                ev->XREFprepare();
            }
            if (IsGEDCOMPointer(place) && !line.escaped) {
                ev->xrec()->IDlocation = xrefKey(place);
                ev->xrec()->IDlocationLine = 1;
            } else {
                // Trimmed as an event's place is: the place of the save reads back so.
                ev->place.name = place.toString();
            }
            break;
        }
        default: // EMA, EMAI, EMAIL, _EMAIL, EMAL, _EML
            appendTrimmed(residenceAddress()->eMail, line.value);
            break;
        }
    }

    // Lines that make an event or add to one.
    void handleEventLine(const TGEDCOMLine &line)
    {
        switch (line.tagCode) {
        case tagFACT: {
            const QString value = line.value.toString();
            // Logged only: the event holds the fact and writes it back as FACT, so a
            // note of it would be one more at every read.
            logOnly(1, QStringLiteral("INDI.FACT converted to INDI.EVEN:"), line);
            readEventAs(value, QString(), true, true);
            break;
        }
        case tag_HEIM:
            readEventAs(line.value.toString(), QStringLiteral("Bürgerort"), true, true);
            break;
        case tagAGE:
            readAGE(line);
            break;
        case tagCAUS:
        case tag_DCAUSE:
            readCAUS(line.value.toString());
            break;
        default: // _GODF, _CWITN, _GODP
            readGodparent(line);
            break;
        }
    }

    // Names

    bool hasNameParts() const
    {
        const TName *primary = person->NameGet(0);
        return primary && (!primary->FFirstName.isEmpty() || !primary->FLastName.isEmpty());
    }

    void readNAME(QStringView value)
    {
        struct Prefix {
            QStringView text;
            TNameCode code;
        };
        static const Prefix prefixes[] = {
            {u"a.k.a. ", namAlias}, {u"marr. ", namMarried}, {u"VARIATION ", namWrittenVersion}};
        QString copy; // the line's value, should lines be read ahead
        for (const Prefix &p : prefixes) {
            if (!value.startsWith(p.text)) continue;
            copy = value.toString();
            value = copy;
            if (partHoldsPrefix(p.text)) break;
            // The name text leaves the prefix out, so that CONC lines extend the name.
            assign(nameText, value.sliced(p.text.size()));
            currentName = person->NameAdd(p.code, nameText);
            return;
        }
        assign(nameText, value);
        const bool firstNameLine = !nameLineRead;
        nameLineRead = true;
        // The first NAME line gives the primary name also after names other lines gave
        // (a NICK, a married name): it goes before them.
        if (firstNameLine && person->NameCount() > 0 &&
            person->NameGet(0)->code() != namUnspecified) {
            currentName = person->NameAdd(namUnspecified, nameText);
            for (int i = person->NameCount() - 1; i > 0; --i)
                person->ExchangeNames(i, i - 1);
            return;
        }
        // After "//", as an empty primary name is written, a NAME is a further name.
        if (firstNameLine) slashesOnly = value.trimmed() == u"//";
        TName *name = nullptr;
        if (!hasNameParts() && !(slashesOnly && !firstNameLine)) {
            const bool named = person->NameCount() > 0;
            if (!value.isEmpty()) {
                // A large file's workers split the name ahead.
                const TGEDCOMParsedValue *parsed = ParsedGEDCOMValue(context, value);
                name = parsed && parsed->tagCode == tagNAME && parsed->hasName
                           ? person->SetNameFast(parsed->name)
                           : person->SetNameFast(nameText);
            }
            // A NAME without name parts after a name without them either ("//", as an
            // empty NAME is written) is a further name, as an empty one is.
            if (named && !hasNameParts()) name = nullptr;
            // A NAME without name parts still names the person, so that its GIVN and
            // SURN lines have a name to fill.
            if (!name && person->NameCount() == 0) name = person->NameAdd(namUnspecified, nameText);
        }
        currentName = name ? name : person->NameAdd(namAlias, nameText);
    }

    // Whether a name part below the current NAME line begins with prefix, a word that
    // marks a kind of name before the name: it is part of the name then ("GIVN a.k.a.
    // Jo", as a save writes a nickname that begins so), which must read back as it was.
    bool partHoldsPrefix(QStringView prefix)
    {
        const QStringView word = prefix.trimmed();
        for (const TKeptLine &l : PeekGEDCOMStructure(context))
            if (l.level == 2 && (l.tag == u"GIVN" || l.tag == u"NPFX" || l.tag == u"_RUFNAME") &&
                QStringView(l.value).trimmed().startsWith(word))
                return true;
        return false;
    }

    // A NAME line of the record with more than one pair of slashes, with a SPFX, or with
    // a SURN, NPFX or NSFX of several parts given with commas (which the NAME line gives
    // with blanks) is kept as read, with its part lines:
    // the writer gives them back while the name keeps the parts read (GEDCOMNameKey),
    // as the model's form would cut the name anew.
    void openNameAsRead(QStringView value)
    {
        asReadName = currentName;
        assign(asReadValue, value); // the buffers keep their memory from name to name
        asReadCount = 0;
        asReadOdd = value.count(u'/') > 2;
        asReadMade.clear();
    }

    // Whether the line is a part line of the name read as it came.
    bool noteNamePartAsRead(const TGEDCOMLine &line)
    {
        if (!asReadName) return false;
        const quint8 code = line.tagCode;
        if (code == tagCONC || code == tagCONT) {
            asReadName = nullptr; // the name line goes on: the model's form it is
            return false;
        }
        if (code != tagGIVN && code != tagSURN && code != tagNPFX && code != tagNSFX &&
            code != tagSPFX)
            return false;
        if (asReadCount == qsizetype(std::size(asReadParts))) {
            asReadName = nullptr;
            return false;
        }
        asReadTags[asReadCount] = code;
        assign(asReadParts[asReadCount++], line.value);
        const bool listed = code == tagSURN || code == tagNPFX || code == tagNSFX;
        asReadOdd = asReadOdd || code == tagSPFX || (listed && line.value.contains(u','));
        return true;
    }

    void closeNameAsRead()
    {
        TName *name = std::exchange(asReadName, nullptr);
        if (!name || !asReadOdd) return;
        TNameAsRead &read = namesAsRead.emplace_back();
        read.name = name;
        read.made = asReadMade;
        read.lines.append({2, QStringLiteral("NAME"), asReadValue});
        for (qsizetype i = 0; i < asReadCount; ++i)
            read.lines.append({2, QString::fromLatin1(GEDCOMTags[asReadTags[i]].tag), asReadParts[i]});
    }

    // Once the record is read: what a name holds now is what the kept lines stand for.
    void keepNamesAsRead()
    {
        closeNameAsRead();
        const auto indexOf = [this](const TName *name) {
            int i = person->NameCount() - 1;
            while (i >= 0 && person->NameGet(i) != name)
                --i;
            return i;
        };
        for (const TNameAsRead &read : std::as_const(namesAsRead)) {
            const int i = indexOf(read.name);
            if (i < 0) continue;
            TKeptLines &kept = person->KeptLinesToFill();
            kept.append({1, KeptAnchorMark + u"NAME"_qs,
                         QString::number(i) + u'=' + GEDCOMNameKey(*read.name)});
            kept.append(read.lines);
            // A further name its part lines made is made again by them: "3~1~key", name
            // 3 made by name 1's lines, is not written while it holds what was read.
            for (const TName *made : read.made)
                if (const int j = indexOf(made); j > i)
                    kept.append({1, KeptAnchorMark + u"NAME"_qs,
                                 QString::number(j) + u'~' + QString::number(i) + u'~' +
                                     GEDCOMNameKey(*made)});
        }
        namesAsRead.clear();
    }

    void readVariant(const TGEDCOMLine &line)
    {
        const bool romanized = line.tagCode == tagROMN;
        if (depth != 2 || parent() != tagNAME || !currentName) {
            logSkipped(romanized ? QStringLiteral("ROMN Tag out of context:")
                                 : QStringLiteral("FONE Tag out of context:"),
                       line);
            return;
        }
        auto *name = new TName(context.tree);
        name->FCode = romanized ? romanOther : phonOther;
        name->SetGEDname(line.value.toString());
        if (romanized) {
            currentName->Romanized().append(name);
            currentRomanized = name;
        } else {
            currentName->Phonetic().append(name);
            currentPhonetic = name;
        }
    }

    void readGIVN(QStringView given)
    {
        // Commas separate the given names ("Joseph, Patrick"), unless the name line
        // holds them so.
        QString separated;
        QStringView v = given;
        if (given.contains(u',') && !person->GetFirstName().contains(given)) {
            separated = given.toString().replace(u',', u' ').simplified();
            v = separated;
        }
        assign(givnText, v);
        if (v.isEmpty()) return; // an empty given name neither clears nor adds one
        TName *target = targetName();
        givnName = target;
        if (target && target->FFirstName.isEmpty()) {
            // "/Meier/ Hans jr." with GIVN Hans: Hans is the first name. A name line that
            // gave first names keeps them: a suffix that begins with the same word (James
            // /Stewart/ James IV) is no given name.
            const QString suffix = target->NameSuffix();
            if (suffix.startsWith(v)) {
                target->SetNameSuffix(suffix.mid(v.size()).trimmed());
                target->SetCulturalOrder(namLastFirst);
            }
            target->SetFirstname(givnText);
        }
        const TName *primary = person->NameGet(0);
        if (primary && equalsUtf8(primary->FFirstName, v)) return;
        // Below a further name the given name is that name's; a GIVN outside any
        // name structure becomes a variant like a SURN there.
        if (target && (person->NameCount() > 1 || parent() != tagNAME)) return;
        if (containsWord(StripCallNameMarks(person->GetFirstName()), v)) return;
        if (!target && primary && !hasNameParts()) {
            // A NAME line that gave no name parts is filled, as a later NAME line fills
            // it: read back, its name then holds the given name already.
            person->NameGet(0)->SetFirstname(givnText);
            return;
        }
        person->NameAdd(namWrittenVersion, givnText + QStringLiteral("//"));
    }

    void readSURN(QStringView value)
    {
        TName *target = targetName();
        surnHadTarget = target != nullptr;
        const TName *primary = person->NameGet(0);
        if (equalsUtf8IgnoringCase(primary ? primary->FLastName : QByteArray(), value.trimmed()))
            return;
        // A surname never holds the slashes that delimit it in a NAME; a stray one
        // would be written inside them and break the name apart on the next read.
        QStringView v = value.trimmed();
        while (v.startsWith(u'/'))
            v = v.mid(1).trimmed();
        while (v.endsWith(u'/'))
            v = v.chopped(1).trimmed();
        if (v.isEmpty()) return;
        QString inner;
        if (v.contains(u'/')) {
            // Slashes inside cannot be written back between the delimiting ones: the
            // NAME line's own surname stands; otherwise the slashes become blanks.
            if (target && !target->FLastName.isEmpty()) return;
            inner = v.toString().replace(u'/', u' ').simplified();
            v = inner;
        }
        if (!target && primary && !hasNameParts()) {
            // As for a GIVN line outside the name.
            person->NameGet(0)->SetLastname(v.toString());
        } else if (!target) {
            person->NameAdd(namWrittenVersion, u'/' + v.toString() + u'/');
        } else if (target->FLastName.isEmpty()) {
            target->SetLastname(v.toString());
        } else {
            const QString last = target->Lastname();
            if (!last.contains(v, Qt::CaseInsensitive))
                target->SetLastname((last + u' ' + v.toString()).trimmed());
        }
    }

    void readAffix(quint8 code, QStringView v)
    {
        if (v.isEmpty()) return;
        const QString affix = v.toString();
        TName *target = targetName();
        if (!target) {
            const QString text = code == tagNPFX   ? affix + QStringLiteral("//")
                                 : code == tagNSFX ? QStringLiteral("//") + affix
                                                   : u'/' + affix + u'/';
            currentName = person->NameAdd(namUnspecified, text);
            return;
        }
        // First names that a GIVN line of this name gave as they stand are the given
        // names whole: an affix that repeats them ("Maria" with NPFX Maria) is not cut
        // from them.
        const QString first = target->Firstname();
        const bool given = givnName == target && !givnText.isEmpty() && first == givnText;
        if (code == tagNPFX) {
            if (!given && beginsWithAffix(first, v))
                target->SetFirstname(first.mid(v.size()).trimmed());
            target->SetNamePrefix(affix);
        } else if (code == tagNSFX) {
            target->SetNameSuffix(affix);
            if (!given && endsWithAffix(first, v))
                target->SetFirstname(first.chopped(v.size()).trimmed());
        } else {
            const QString last = target->Lastname();
            if (beginsWithAffix(last, v)) target->SetLastname(last.mid(v.size()).trimmed());
            target->SetSurnamePrefix(affix);
        }
    }

    // Name lines that add a name of their own. Empty values add no empty names.
    void readFurtherName(const TGEDCOMLine &line)
    {
        const QStringView v = line.value.trimmed();
        if (v.isEmpty()) return;
        const QString value = line.value.toString();
        // Other programs write these as a surname alone or as a NAME value
        // ("Mary /Smith/", "/Smith/"); the slashes say which.
        const QString asName = v.contains(u'/') ? value : u'/' + value + u'/';
        switch (line.tagCode) {
        case tagNAMS:
            if (person->GetLastName() != value)
                person->NameAdd(namUnspecified,
                                v.contains(u'/') ? value : u'/' + v.toString() + u'/');
            break;
        case tagSURB: {
            const QString old = person->GetLastName();
            if (old == value) break;
            if (!old.isEmpty()) person->NameAdd(namMarried, u'/' + old + u'/');
            person->SetLastName(value);
            break;
        }
        case tag_MARNM: {
            TName *married = person->NameAdd(namMarried, asName);
            married->FMarriedNameLine = true;
            marriedBelowName = depth == 2 ? married : nullptr;
            if (depth == 1) {
                // The lines below are the married name's, as below a NAME line: its
                // parts, citations, notes and what goes back below it.
                currentName = married;
                assign(nameText, asName);
                path[1] = tagNAME;
            }
            break;
        }
        case tag_AKAN:
            person->NameAdd(namWrittenVersion, asName);
            break;
        case tagALIA:
            // A pointer to another person's record has no place here.
            if (value.contains(u'@'))
                logSkipped(msgUnknown(), line);
            else
                person->NameAdd(namAlias, value);
            break;
        case tag_AKA:
        case tag_ALIA:
            person->NameAdd(namAlias, value);
            break;
        case tagNICK:
            person->NameAdd(namCalled, value)->FNickLine = depth == 2 && path[1] == tagNAME;
            break;
        case tagSECG: {
            // A further given name, unless the first names hold it as a word already.
            const QString first = person->GetFirstName();
            if (!containsWord(StripCallNameMarks(first), v))
                person->SetFirstName(first + u' ' + v.toString());
            break;
        }
        default:
            break;
        }
    }

    void readTYPE(const TGEDCOMLine &line)
    {
        const int top = path[1];
        const int up = parent();
        const QStringView v = line.value.trimmed();
        if (top == tagNICK) {
            if (!v.isEmpty()) person->NameAdd(namCalled, line.value.toString());
            return;
        }
        if (top == tagREFN) {
            person->SetLastUserReferenceNumberType(v.toString());
            return;
        }
        if (top == tagNAME) {
            if (up == tagNAME && currentName) {
                if (v == u"aka")
                    currentName->SetCode(namAlias);
                else if (v == u"variant")
                    currentName->SetCode(namWrittenVersion);
                else if (v == u"married")
                    currentName->SetCode(namMarried);
                else if (v == u"called")
                    currentName->SetCode(namCalled);
                else if (v == u"other")
                    currentName->SetCode(namUnspecified);
                else
                    keepBelowName(); // another type goes back below the same name
                return; // other name types are no error
            }
            if (up == tagROMN && currentRomanized) {
                if (v == u"pinyin")
                    currentRomanized->SetCode(romanPinyin);
                else if (v == u"romaji")
                    currentRomanized->SetCode(romanRomaji);
                else if (v == u"wadegiles")
                    currentRomanized->SetCode(romanWadegiles);
                else
                    logSkipped(msgUnknown(), line);
                return;
            }
            if (up == tagFONE && currentPhonetic) {
                if (v == u"hangul")
                    currentPhonetic->SetCode(phonHangul);
                else if (v == u"kana")
                    currentPhonetic->SetCode(phonKana);
                else
                    logSkipped(msgUnknown(), line);
                return;
            }
            if (up == tagGIVN && v == u"RUF" && currentName) {
                currentName->SetRufname(givnText);
                return;
            }
        }
        logSkipped(msgUnknown(), line);
    }

    // The name that CONC lines continued takes their text.
    void nameContinued()
    {
        std::exchange(continuedName, nullptr)->SetGEDname(nameText);
    }

    void readCONC(const TGEDCOMLine &line)
    {
        const int up = parent();
        if (up == tagNAME) {
            nameText += line.value;
            // The name is split once its last CONC line was read (nameContinued).
            if (currentName)
                continuedName = currentName;
            else
                logSkipped(QStringLiteral("Concatenation of Name failed"), line);
        } else if (up == tagSURN) {
            // The name itself came with its NAME line.
            if (!surnHadTarget) logSkipped(QStringLiteral("Concatenation of Name failed"), line);
        } else if (up == tagCAUS || up == tag_DCAUSE) {
            if (!causeToDeath) {
                pendingCause += line.value;
            } else if (TEvent *death = person->FindPrimary(evDEAT)) {
                death->AppendCauseQuietly(line.value); // in place: linear in the lines
            }
        } else if (up == tag_TITL2 && titl2) {
            titl2->eventtype += line.value;
        } else if (up == tag_TITL3 && titl3) {
            titl3->eventtype += line.value;
        } else {
            logSkipped(QStringLiteral("INDI Tag not supported in this context:"), line);
        }
    }

    // Families and associations

    // Whether the association of the current line names a relation the model keeps:
    // a godparent, a person known to be another, or a child's relation to a family.
    bool knownAssociation()
    {
        const TKeptLines lines = PeekGEDCOMStructure(context);
        QString relation;
        for (const TKeptLine &l : lines)
            if (l.level == 2 && l.tag == u"RELA") relation = l.value;
        static const QStringList godparents = {
            QStringLiteral("GODFATHER"), QStringLiteral("PATE"), QStringLiteral("TAUFPATE"),
            QStringLiteral("TAUFPATIN")};
        static const QStringList exact = {
            QStringLiteral("DISTINCT_FROM"),   QStringLiteral("ADOPTED"),
            QStringLiteral("FOSTER"),          QStringLiteral("BIRTH"),
            QStringLiteral("UNCERTAIN"),       QStringLiteral("FATHER-BIRTH"),
            QStringLiteral("FATHER-FOSTER"),   QStringLiteral("FATHER-ADOPTED"),
            QStringLiteral("FATHER-STEP"),     QStringLiteral("FATHER-UNCERTAIN"),
            QStringLiteral("MOTHER-BIRTH"),    QStringLiteral("MOTHER-FOSTER"),
            QStringLiteral("MOTHER-ADOPTED"),  QStringLiteral("MOTHER-STEP"),
            QStringLiteral("MOTHER-UNCERTAIN")};
        return exact.contains(relation) || godparents.contains(UpperCaseLatin1(relation));
    }

    // The number of name among the person's names; -1 for none.
    int nameIndex(const TName *name) const
    {
        for (int i = 0; i < person->NameCount(); ++i)
            if (person->NameGet(i) == name) return i;
        return -1;
    }

    // The current line and the lines below it, kept below the current name: the anchor
    // names the name by its number among the person's names, and the line of the name
    // the kept one followed ("0/GIVN"; "0/" for none), where it goes back.
    void keepBelowName()
    {
        for (int i = 0; i < person->NameCount(); ++i)
            if (person->NameGet(i) == currentName) {
                QString anchor = QString::number(i) + u'/';
                if (nameLineBefore != kNoLine && nameLineBefore != tagUnknown)
                    anchor += QLatin1StringView(GEDCOMTags[nameLineBefore].tag);
                KeepGEDCOMStructureBelow(context, person->KeptLinesToFill(), QStringLiteral("NAME"),
                                         anchor);
                nameLineLast = nameLineBefore; // a kept line is no place to go back after
                return;
            }
    }

    // A line below a FAMC or FAMS link, or below an association the model knows, that
    // the model does not take (a note of the link, another program's mark) is kept
    // below that link; true when it was.
    bool keepBelowLink(const TGEDCOMLine &line)
    {
        const quint8 link = quint8(parent());
        if (link != tagFAMC && link != tagFAMS && link != tagASSO) return false;
        switch (line.tagCode) {
        case tagRELA:
            if (link == tagASSO) return false;
            break;
        case tagPEDI:
        case tagSTAT:
        case tag_FREL:
        case tag_MREL:
            if (link == tagFAMC) return false;
            break;
        default:
            break;
        }
        keepLineBelowLink(link);
        return true;
    }

    // The current line and those below it, below the anchor of the link above (link).
    void keepLineBelowLink(quint8 link)
    {
        TKeptLines below;
        ReadGEDCOMStructureInto(context, below);
        TKeptLines &kept = person->KeptLinesToFill();
        if (!linkAnchored) {
            kept.append(MakeKeptLine(context, 1, QString::fromLatin1(GEDCOMTags[link].tag),
                                     linkValue, true));
            linkAnchored = true;
        }
        for (TKeptLine &l : below) {
            ++l.level;
            kept.append(std::move(l));
        }
    }

    // A second FAMC or FAMS link of the person to the same family: the model holds one.
    // The repeat goes back with its lines after that one while it stays (an anchor
    // "FAMC+" or "FAMS+" for the family); true when the current line was one.
    bool keepRepeatedLink(TSeenLinks &seen)
    {
        const TGEDCOMLine &line = context.line;
        TStringHashTableEntry *entry = RegisterImportReference(families, xrefKey(line.value));
        if (!entry) return false;
        if (!seen.Seen(entry)) return false;
        const QString tag = GEDCOMTagText(context, line.tag) + u'+';
        const QString value = line.value.trimmed().toString();
        // A repeat that tells the child's relation is read as a link: the model takes it.
        if (line.tagCode == tagFAMC)
            for (const TKeptLine &l : PeekGEDCOMStructure(context))
                if (l.level == 2 && (l.tag == u"PEDI" || l.tag == u"STAT" || l.tag == u"_FREL" ||
                                     l.tag == u"_MREL"))
                    return false;
        TKeptLines below;
        ReadGEDCOMStructureInto(context, below);
        TKeptLines &kept = person->KeptLinesToFill();
        kept.append(MakeKeptLine(context, 1, tag, value, true));
        for (qsizetype i = 1; i < below.size(); ++i)
            kept.append(std::move(below[i]));
        return true;
    }

    static void addEntry(std::unique_ptr<THashList> &list, TStringHashTableEntry *entry)
    {
        if (!list) list = std::make_unique<THashList>();
        list->append(entry);
    }

    void addAsso(TStringHashTableEntry *entry, const QString &relation)
    {
        auto *asso = new TAssoTemp;
        asso->HASHobject = entry;
        asso->relation = relation;
        if (!imp->Asso) imp->Asso = std::make_unique<TOwningList<TAssoTemp>>();
        imp->Asso->append(asso);
        context.Associations = true;
    }

    void readFAMC(QStringView value)
    {
        famcEntry = RegisterImportReference(families, xrefKey(value));
        // A FAMC below a birth may have named the first parent family already.
        if (!imp->HASHfirstparents)
            imp->HASHfirstparents = famcEntry;
        else
            addEntry(imp->HASHmoreparents, famcEntry);
    }

    void readPedigree(const TGEDCOMLine &line)
    {
        const bool underFAMC = depth == 2 && parent() == tagFAMC;
        if (!underFAMC) {
            // Kept as read or a note, as unknown data is.
            WriteImportLog(2,
                           QLatin1String(GEDCOMTags[line.tagCode].tag) +
                               QStringLiteral(" not supported in this context."),
                           line, context, person, true);
            return;
        }
        // A value going on in CONC lines is read whole, as a save writes a long one.
        JoinGEDCOMConcLines(context);
        // A kind the model does not know goes back as read below the link (the
        // family still holds the person as a child).
        const auto keepAsRead = [&](const QString &message) {
            if (inLink) {
                logOnly(2, message, line);
                keepLineBelowLink(tagFAMC);
            } else {
                WriteImportLog(2, message, line, context, person, true);
            }
        };
        switch (line.tagCode) {
        case tagPEDI: {
            const QString v = UpperCaseLatin1(line.value.trimmed().toString());
            if (v == u"ADOPTED" || v == u"BIRTH" || v == u"FOSTER")
                addAsso(famcEntry, v);
            else
                keepAsRead(QStringLiteral("PEDI type not supported."));
            break;
        }
        case tagSTAT:
            if (UpperCaseLatin1(line.value.trimmed().toString()) == u"CHALLENGED")
                addAsso(famcEntry, QStringLiteral("UNCERTAIN"));
            else
                keepAsRead(QStringLiteral("STAT type not supported."));
            break;
        case tag_FREL:
            addAsso(famcEntry, QStringLiteral("FATHER-") + line.value.toString());
            break;
        default:
            addAsso(famcEntry, QStringLiteral("MOTHER-") + line.value.toString());
            break;
        }
    }

    // Reference numbers

    void readRecordNumber(const TGEDCOMLine &line)
    {
        const TReferenceNumberClass cls = line.tagCode == tagRIN   ? rnRIN
                                          : line.tagCode == tagAFN ? rnAFN
                                                                   : rnRFN;
        if (person->GetReferenceNumber(cls).isEmpty()) {
            person->SetReferenceNumber(cls, line.value.trimmed().toString());
            return;
        }
        const char *name = cls == rnRIN ? "RIN" : cls == rnAFN ? "AFN" : "RFN";
        // The model holds one: a further one is kept as read or as a note.
        WriteImportLog(2,
                       QStringLiteral("only one ") + QLatin1String(name) +
                           QStringLiteral(" per individual allowed."),
                       line, context, person, true);
    }

    // Citations, notes and media

    void readSOUR()
    {
        // The citation of a NAME structure belongs to that structure's name, one
        // below its ROMN or FONE to that variant.
        const int up = parent();
        TName *target = nullptr;
        if (!easyTree && ((depth == 2 && up == tagNAME) || (depth == 3 && (up == tagROMN || up == tagFONE))))
            target = targetName();
        TSourceCit *cit = ReadSourceCitation(context);
        if (!cit) return;
        if (target)
            target->AddSourceCit(cit);
        else
            person->AddSourceCit(cit);
    }

    void readNote(const TGEDCOMLine &line)
    {
        const QStringView value = line.value;
        if (value.startsWith(u'\t')) {
            struct NameLine {
                QStringView prefix;
                TNameCode code;
            };
            static const NameLine nameLines[] = {{u"1  NAME VARIATION", namWrittenVersion},
                                                 {u"1  NAME marr.", namMarried},
                                                 {u"1  NAME a.k.a.", namAlias}};
            const QStringView rest = value.sliced(1);
            for (const NameLine &n : nameLines)
                if (rest.startsWith(n.prefix)) {
                    person->NameAdd(n.code, rest.sliced(n.prefix.size()).trimmed().toString());
                    return;
                }
        }
        if (chronicle && value.trimmed().startsWith(u"Geburtsname: ")) {
            // The NAME held the married name; the note gives the birth name.
            const QString birthName = value.trimmed().sliced(13).trimmed().toString();
            const QString last = person->GetLastName();
            if (!last.isEmpty()) person->NameAdd(namMarried, u'/' + last + u'/');
            person->SetLastName(birthName);
            return;
        }
        const bool confidential = line.tagCode == tagNOTP;
        TName *target = targetName();
        // Lines below a name's note pointer that the note reader does not take go back
        // below the pointer.
        std::optional<TGedReadContext::TUnknownBelow> below;
        TGedReadContext::TUnknownBelowScope scope(context, context.unknownBelow);
        if (const QStringView v = value.trimmed(); target && target == currentName &&
                                                   v.size() > 2 && v.startsWith(u'@') &&
                                                   v.endsWith(u'@')) {
            const int index = nameIndex(target);
            if (index >= 0) {
                below.emplace(
                    TGedReadContext::TUnknownBelow{&person->KeptLinesToFill(), line.level + 1, 2,
                                                   NameNoteAnchorTag(index), v.toString()});
                scope.set(&*below);
            }
        }
        TNote *note = target ? ReadGEDCOMNote(context, target) : ReadGEDCOMNote(context, person);
        // Only a note of the person itself: the conversion may take it off the person
        // and free it, which a name holding it would not learn of.
        if (genMaster && !target) ConvertCodedPersonNote(*tree, person, note);
        if (confidential && note) note->data.restriction = resConfidential;
    }

    void readMediaLine(QStringView value)
    {
        // The file name follows a word naming the medium's kind ("PHOTO Bild C:\a.jpg",
        // "PHOTO Foto: a.jpg"), which the tag names too. A first word that begins with a
        // drive or holds a folder is the path's own ("PHOTO C:\My Pictures\a.jpg"), as a
        // value's only word is.
        const QStringView text = value.trimmed();
        const qsizetype blank = text.indexOf(u' ');
        const QStringView word = text.first(blank < 0 ? 0 : blank);
        const bool drive = word.size() >= 2 && word[1] == u':' && word[0].isLetter();
        const bool kindWord =
            blank > 0 && !drive && !word.contains(u'\\') && !word.contains(u'/');
        const QString file = (kindWord ? text.sliced(blank + 1).trimmed() : text).toString();
        const QByteArray id = NextInlineObjectId(context, "PHOTO");
        auto *object = new TMultimedia(id, context.tree);
        object->filename = file;
        object->format = mediaFormat(file);
        AddImportReference(imp->HASHmultimedias, media, id);
        lastMedia = object;
    }

    // Events

    void addEvent(TEvent *ev, bool numbered)
    {
        person->AddEvent(ev);
        if (numbered) ev->entrynum = person->EventCount();
    }

    // A title of another program's tag, once its CONC lines are read: blanks around it
    // hold nothing, as around a TITL line's value, whose read trims them. Else the
    // save's TITL line would lose them at the next read.
    static void settleTitle(TEvent *title)
    {
        if (title && !title->eventtype.isEmpty()) title->eventtype = title->eventtype.trimmed();
    }

    // A new event of the code with its import record, added to the person.
    TEvent *newEvent(TEventCode code, const QString &type = QString())
    {
        return AddImportedEvent(person, code, type);
    }

    // Reads the event of the current line as a generic event; type replaces the name
    // the event reader gave it unless empty.
    void readEventAs(const QString &value, const QString &type, bool numbered, bool keepValue,
                     bool fixedType = true)
    {
        TEvent *ev = ReadGEDCOMEvent(context, person);
        ev->code = evEVEN;
        if (!type.isEmpty()) {
            ev->eventtype = type;
            // A type the tag gives whatever the file's header says (in the UI language
            // for some) is no text of the file: a save writes the tag alone. A schema
            // tag's type goes into the file: the next read has no schema for it.
            if (fixedType && !KeptEventTag(ev->KeptLines()).isEmpty())
                SetKeptEventType(ev->KeptLinesToFill(), type, QString());
        }
        if (keepValue) KeepEventLineValue(context, ev, value);
        addEvent(ev, numbered);
    }

    TEvent *residence()
    {
        TEvent *ev = person->FindPrimary(evRESI);
        if (!ev) return newEvent(evRESI);
        ev->XREFprepare();
        return ev;
    }

    TAddress *residenceAddress()
    {
        TEvent *ev = residence();
        if (!ev->address()) ev->SetAddress(new TAddress);
        return ev->address();
    }

    static void appendTrimmed(QStringList &list, QStringView value)
    {
        const QStringView v = value.trimmed();
        if (!v.isEmpty()) list.append(v.toString());
    }

    TEvent *death()
    {
        TEvent *ev = person->FindPrimary(evDEAT);
        if (!ev) ev = eventAhead(evDEAT);
        return ev ? ev : newEvent(evDEAT);
    }

    // The christening, or the baptism of one who has no christening; one the record
    // gives further on too.
    TEvent *christening()
    {
        TEvent *ev = person->FindPrimary(evCHR);
        if (!ev) ev = eventAhead(evCHR);
        if (!ev) ev = person->FindPrimary(evBAPM);
        if (!ev) ev = eventAhead(evBAPM);
        if (ev) {
            ev->XREFprepare();
            return ev;
        }
        WriteImportLog(2, QStringLiteral("implicit declaration of CHR"), QString(), QString(),
                       context, person, false);
        return newEvent(evCHR);
    }

    // The event of code that a line of the record further on gives, for a line before
    // it that adds to it (a godparent before the christening, an age before the death):
    // made now and filled when its line is read (takeEventAhead), rather than a second
    // event of its own. None when the record gives none.
    TEvent *eventAhead(TEventCode code)
    {
        if (!tree) return nullptr;
        const TKeptLines rest = PeekGEDCOMStructure(context, nullptr, true);
        for (qsizetype i = 1; i < rest.size(); ++i) {
            const TKeptLine &l = rest.at(i);
            if (l.level != 1 || EventCodeFromTagOrAlias(l.tag.toLatin1()) != code) continue;
            TEvent *ev = newEvent(code);
            eventsAhead.append(ev);
            return ev;
        }
        return nullptr;
    }

    // The event made ahead for the event line line, taken off the person's events
    // (the line's place gives it its place among them); none if none was.
    TEvent *takeEventAhead(const TGEDCOMLine &line)
    {
        if (eventsAhead.isEmpty()) return nullptr;
        const TEventCode code =
            EventCodeFromTagOrAlias(QByteArray::fromRawData(line.tag.data(), line.tag.size()));
        for (qsizetype i = 0; i < eventsAhead.size(); ++i) {
            TEvent *ev = eventsAhead.at(i);
            if (ev->code != code || person->Events().indexOf(ev) < 0) continue;
            eventsAhead.removeAt(i);
            person->RemoveEvent(ev);
            return ev;
        }
        return nullptr;
    }

    void readAGE(const TGEDCOMLine &line)
    {
        int years = 0, months = 0;
        if (!parseAge(line.value, years, months)) {
            logSkipped(msgUnknown(), line);
            return;
        }
        auto *age = new TAge;
        age->years = years;
        age->months = months;
        TEvent *ev = death();
        ev->SetAge(age);
    }

    void readCAUS(const QString &value)
    {
        TEvent *ev = person->FindPrimary(evDEAT);
        causeToDeath = ev != nullptr;
        if (ev)
            ev->SetCause(joinedCause(ev->Cause(), value));
        else
            pendingCause = joinedCause(pendingCause, value);
    }

    void readGodparent(const TGEDCOMLine &line)
    {
        // A pointer with more text after it ("@I4@x") names no person: it is a name.
        const bool pointer = IsGEDCOMPointer(line.value.trimmed());
        if (!pointer && GEDCOMNamedAttendeeHoldsOther(context)) {
            // Lines below the name that a godparent's note has no room for: the whole
            // structure goes back as read (or becomes the person's note), so that no
            // line of it moves to the christening.
            logSkipped(msgUnknown(), line);
            return;
        }
        TEvent *chr = christening();
        if (!pointer) {
            readGodparentByName(line, chr);
            return;
        }
        AddImportReference(chr->xrec()->HASHwitnesses, individuals, xrefKey(line.value));
        KeepGEDCOMAttendeeLink(chr, line.value);
        context.AttendeeLinks = true;
        chr->xrec()->GEDwitnessfunc.append(QStringLiteral("GODPARENT"));
        // The lines below the link are the christening's attendee's, as below a link
        // in the christening: a note is the christening's, any other line goes back
        // below the link (or becomes a note of the christening).
        const int level = line.level;
        const TGedReadContext::TUnknownBelow below{&chr->KeptLinesToFill(), level + 1, 2, u"_GODP"_qs,
                                                   line.value.trimmed().toString()};
        TGedReadContext::TUnknownBelowScope scope(context, &below);
        for (;;) {
            const TGEDCOMLine &next = ReadGEDCOMLine(context);
            if (next.level <= level) break;
            if (next.level == level + 1 && next.tagCode == tagNOTE)
                ReadGEDCOMNote(context, chr);
            else
                WriteImportLog(2, msgUnknown(), next, context, chr, true);
        }
        PushBackGEDCOMLine(context);
    }

    // A godparent given by name only: a note of the christening that names the role, as
    // one given below the christening reads, with the role its lines give in
    // parentheses and its text continued. A note below it is the christening's; any
    // other line is unknown data of the christening.
    void readGodparentByName(const TGEDCOMLine &line, TEvent *chr)
    {
        const int level = line.level;
        auto *note = new TNote({}, context.tree);
        note->Text.append((line.tagCode == tag_GODF ? GetText(9201) : GetText(9201) + u'/' + GetText(9202)) +
                          u": "_qs + line.value.toString());
        chr->AddNote(note);
        for (;;) {
            const TGEDCOMLine &below = ReadGEDCOMLine(context);
            if (below.level <= level) break;
            const quint8 code = below.tagCode;
            if (below.level == level + 1 && (code == tagRELA || code == tagROLE || code == tagTYPE)) {
                if (const QStringView role = below.value.trimmed(); !role.isEmpty())
                    note->Text.last().append(u" (").append(role).append(u')');
            } else if (below.level == level + 1 && code == tagCONT) {
                note->Text.append(below.value.toString());
            } else if (below.level == level + 1 && code == tagCONC) {
                note->Text.last() += below.value;
            } else if (below.level == level + 1 && code == tagNOTE) {
                ReadGEDCOMNote(context, chr);
            } else {
                WriteImportLog(2, msgUnknown(), below, context, chr, true);
            }
        }
        PushBackGEDCOMLine(context);
        // Blank lines at its end are dropped, as the note reader drops them from the note
        // the save writes.
        while (note->Text.size() > 1 && QStringView(note->Text.last()).trimmed().isEmpty())
            note->Text.removeLast();
    }

    // Other tags: custom tags, tags of other programs, and the rest

    void readOther(const TGEDCOMLine &line)
    {
        const QByteArrayView tag = line.tag;
        // Most such lines are only logged and kept: the value is copied where it is held.
        // The views are the current line's, and lines read ahead may move it: below
        // GEDCOMStructureHolds only line itself is asked.
        const QStringView v = line.value;
        const auto value = [v] { return v.toString(); };
        if (const TSchemaTag *custom = context.IndiSchemaTags.Find(tag)) {
            readEventAs(value(), custom->taglabel, false, true, false);
            return;
        }
        const QString p = tagPath(line);
        // Told apart by length first: most such lines are none of these.
        const auto is = [&p](QStringView path) { return QStringView(p) == path; };
        const QStringView trimmed = v.trimmed();

        if (tag == "_MILI") {
            const QString kept = value();
            TEvent *ev = ReadGEDCOMEvent(context, person);
            KeepEventLineValue(context, ev, kept);
            addEvent(ev, true);
        } else if ((tag == "_LEBENSORT" || tag == "_BUERGERORT") && IsGEDCOMPointer(trimmed)) {
            // A link is no place name: kept as read, or a note, as other unknown lines are.
            WriteImportLog(2, msgUnknown(), p, trimmed, context, person, true);
        } else if (tag == "_LEBENSORT") {
            newEvent(evRESI, QStringLiteral("Lebensort"))->place.name = trimmed.toString();
        } else if (tag == "_BUERGERORT") {
            newEvent(evEVEN, QStringLiteral("Bürgerort"))->place.name = trimmed.toString();
        } else if (tag == "_DIVERSES") {
            ReadTitledEntries(context, person);
        } else if (is(u"_TITL2") || is(u"_TITL3")) {
            TEvent *&title = is(u"_TITL2") ? titl2 : titl3;
            settleTitle(title);
            title = newEvent(evTITL, value());
        } else if ((is(u"ANCI") || is(u"DESI")) && v.startsWith(u'@')) {
            // A link to the submitter interested in the person's ancestors or
            // descendants: not a note. It goes back as it came.
            ReadGEDCOMStructureInto(context, person->KeptLinesToFill());
        } else if (is(u"MILI") && v.startsWith(u'@')) {
            ReadGEDCOMNote(context, newEvent(evEVEN, QStringLiteral("Military")));
        } else if (easyTree && p.startsWith(u'_') && v.startsWith(u'@')) {
            ReadGEDCOMNote(context, newEvent(evEVEN, p));
        } else if (is(u"EARL") && trimmed == u"Y") {
            TNote *&earliest = context.EarliestAncestorNote;
            if (context.feed && context.tree) {
                // The read's note is the reading thread's to make or find: the person
                // holds a stand-in in its place, which the reading thread replaces.
                TGedDeferred::TAhead &ahead = context.ahead;
                if (!ahead.earliestStandIn) {
                    ahead.earliestStandIn = MakeEarliestAncestorNote(nullptr);
                    ahead.earliestHolder = person;
                    ahead.earliestMade = int(RecordBuildingAhead->made.size());
                    ahead.earliestPending = int(context.PendingUnknownNotes.size());
                }
                person->AddNote(ahead.earliestStandIn);
            } else {
                if (!earliest) earliest = MakeEarliestAncestorNote(context.tree);
                person->AddNote(earliest);
            }
        } else if (is(u"EMPL") || is(u"HONO")) {
            const bool german = CurrentLanguage == lngGERMAN;
            const QString type =
                is(u"EMPL")
                    ? (german ? QStringLiteral("Beschäftigung") : QStringLiteral("Employment"))
                    : (german ? QStringLiteral("Ehrung") : QStringLiteral("Honor"));
            readEventAs(value(), type, true, true);
        } else if (is(u"EYES") && !trimmed.isEmpty()) {
            newEvent(evDSCR, QStringLiteral("Eyes: ") + trimmed.toString());
        } else if (is(u"_UPD") && TakeGEDCOMUpdateTime(context, *person, value())) {
            // taken as the time of change; one that is no time is unknown data
        } else if (is(u"NAME._FORMERNAME") || is(u"NAME._RNAME")) {
            currentName = person->NameAdd(namUnspecified, value());
            auto *note = new TNote({}, person->Tree());
            note->Text.append(is(u"NAME._RNAME") ? QStringLiteral("religious name")
                                                  : QStringLiteral("former name"));
            currentName->AddNote(note);
        } else if (depth == 1 && tag.startsWith('_') &&
                   GEDCOMStructureHolds(context, {tagDATE, tagPLAC, tagTYPE}, u"Lebenslauf")) {
            // Another program's event (one that says its type too, as a save writes an
            // event of a tag of another program): a generic event named after its tag.
            // The mark of a life story is no type such an event takes: alone, it would
            // make an event that the next read does not see as one.
            readEventAs(line.value.toString(), QString(), true, true);
        } else if (depth == 2 && path[1] == tagNAME && currentName && !IsDamagedGEDCOMLine(line)) {
            // Logged, and kept below the name where it stood rather than as a note.
            WriteImportLog(2, msgUnknown(), p, line.value.trimmed(), context, nullptr, false);
            keepBelowName();
        } else {
            WriteImportLog(2, msgUnknown(), p, line.value.trimmed(), context, person, true);
        }
    }

    // Closing

    void close()
    {
        keepNamesAsRead();
        if (!photoId.isEmpty()) {
            // The primary photo leads the person's media.
            TStringHashTableEntry *entry = RegisterImportReference(media, XrefKey(photoId));
            if (entry) {
                if (!imp->HASHmultimedias) imp->HASHmultimedias = std::make_unique<THashList>();
                THashList &list = *imp->HASHmultimedias;
                const qsizetype at = list.indexOf(entry);
                if (at > 0)
                    list.move(at, 0);
                else if (at < 0)
                    list.prepend(entry);
            }
        }
        for (TEvent *title : {titl2, titl3})
            settleTitle(title);
        if (!pendingCause.isEmpty()) {
            if (TEvent *ev = person->FindPrimary(evDEAT)) {
                ev->SetCause(joinedCause(ev->Cause(), pendingCause));
            } else {
                WriteImportLog(2, QStringLiteral("implicit declaration of DEAT"), QString(),
                               QString(), context, person, false);
                newEvent(evDEAT)->SetCause(pendingCause);
            }
        }
    }

    TGedReadContext &context;
    TSource *mergeSource;
    TFamTree *const tree;
    QString &nameText; // see TGedReadContext
    QString &givnText;
    const TName *givnName = nullptr; // the name the GIVN text was read for
    QByteArray *unknownTags;
    TStringHashTable *families = nullptr;
    TStringHashTable *individuals = nullptr;
    TStringHashTable *media = nullptr;
    bool easyTree = false;
    bool genDaWin = false;
    bool genMaster = false;
    bool chronicle = false; // programs whose notes carry the birth name

    TIndividual *person = nullptr;
    bool sexRead = false; // the person's SEX line, whose value is sexValue
    QString sexValue;
    TIndividualTempImport *imp = nullptr;

    int recordLevel = 0;
    TName *marriedBelowName = nullptr; // of the last _MARNM line below a name
    int depth = 0;        // the current line's level below the record
    int deepest = 0;      // the deepest level set in path
    qint16 path[kLevels]; // set as lines arrive (see enter)

    TName *currentName = nullptr;
    bool nameLineRead = false;
    bool slashesOnly = false; // the first NAME line was "//"
    TName *continuedName = nullptr; // its CONC lines not yet taken (nameContinued)
    TName *currentRomanized = nullptr;
    TName *currentPhonetic = nullptr;
    bool surnHadTarget = false;
    // The NAME line read as it came (openNameAsRead).
    TName *asReadName = nullptr;
    QString asReadValue;
    QString asReadParts[8];
    quint8 asReadTags[8] = {};
    qsizetype asReadCount = 0;
    bool asReadOdd = false;
    QList<const TName *> asReadMade; // further names its part lines made
    struct TNameAsRead {
        TName *name = nullptr;
        TKeptLines lines;
        QList<const TName *> made;
    };
    QList<TNameAsRead> namesAsRead;
    TStringHashTableEntry *famcEntry = nullptr;
    // The families the record's own FAMC and FAMS lines named so far.
    TSeenLinks famcLinks, famsLinks;
    QString linkValue;         // the pointer of the current FAMC or FAMS line
    // The tags of the current name's lines (depth 2) before the current one and of
    // the current one; kNoLine for none.
    int nameLineBefore = kNoLine, nameLineLast = kNoLine;
    bool inLink = false;       // the current line of level 1 is such a link
    bool linkAnchored = false; // lines below it were kept already
    TMultimedia *lastMedia = nullptr;
    QString photoId;
    TEvent *titl2 = nullptr;
    TEvent *titl3 = nullptr;
    QString pendingCause;      // causes read before any death event
    QList<TEvent *> eventsAhead; // see eventAhead
    bool causeToDeath = false; // the last cause went to the death event
};

} // namespace

void ReadGEDCOMIndividual(TGedReadContext &context, TSource *mergeSource)
{
    TIndividualReader(context, mergeSource).read();
}

TNote *MakeEarliestAncestorNote(TFamTree *tree)
{
    auto *note = new TNote(tree ? QByteArrayLiteral("@EARL_Y@") : QByteArray(), tree);
    note->Text.append(QStringLiteral("Earliest Ancestor"));
    return note;
}
