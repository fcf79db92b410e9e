#include "gedcom/GEDCOMfileSubstructures.h"

#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileValues.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesRecord.h"
#include "model/GEDCOMclassesSource.h"
#include "model/StringHashTable.h"
#include "model/StringTools.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

namespace
{

// Digits as one number, exactly as written.
double digitsValue(const QByteArray &digits, bool fraction)
{
    if (digits.isEmpty()) return 0;
    const QByteArray text = fraction ? "0." + digits : digits;
    double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

bool isAddressPart(quint8 tagCode)
{
    switch (tagCode) {
    case tagADR1: case tagADR2: case tagADR3: case tagCITY: case tagSTAE: case tagPOST:
    case tagCTRY:
        return true;
    default:
        return false;
    }
}

// A line of the address text itself is always one more line ("Paris / 1 Rue X /
// PARIS"); a value of a part is one only where the text does not show it yet.
void addPostalLine(TAddress *address, const QString &line, bool textLine = false)
{
    if (line.isEmpty()) return;
    if (!textLine)
        for (const QString &l : std::as_const(address->postal))
            if (l.compare(line, Qt::CaseInsensitive) == 0) return;
    address->postal.append(line);
}

// A line of a way to reach the addressee, with one value.
bool isContact(quint8 tagCode)
{
    switch (tagCode) {
    case tagEMA: case tagEMAI: case tagEMAIL: case tag_EMAIL: case tagEMAL: case tag_EML:
    case tagFAX: case tagPHON: case tagWWW: case tag_WWW:
        return true;
    default:
        return false;
    }
}

} // namespace

TAddress *ReadGEDCOMAddress(TGedReadContext &context, TRecordWithNotes *holder)
{
    // Owned here until it is whole: a line below it may stop a record built ahead.
    auto owned = std::make_unique<TAddress>();
    TAddress *address = owned.get();
    PushBackGEDCOMLine(context);
    const int level = ReadGEDCOMLine(context).level;
    PushBackGEDCOMLine(context);
    QString tail; // blanks at the end of the last postal line, see AppendConcPart
    // An address given as text and structure both shows the structure's values among
    // its lines; the text itself is kept apart, so that a save writes it as it came and
    // the structure beside it (not the values once more as lines of the text).
    bool freeText = false;
    QVarLengthArray<qsizetype, 8> fromStructure; // the postal lines the structure added, by index
    for (bool first = true;; first = false) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (!first && line.level <= level) break;
        // A line below a contact (a date below a fax number) is that line's: taken
        // as the address's, it would become a line of its text or a number of its own.
        if (line.level > level + 1 && line.level <= TGedReadContext::PathLevels &&
            isContact(context.levelTagCodes[line.level - 1])) {
            WriteImportLog(2, QStringLiteral("ADDR-Tag unknown:"), line, context, holder, true);
            continue;
        }
        // A part's or a contact's long value that a save split goes on in CONC lines
        // below it.
        if (line.level == level + 1 && (isAddressPart(line.tagCode) || isContact(line.tagCode)))
            JoinGEDCOMConcLines(context);
        const QString value = line.value.trimmed().toString();
        if (line.tagCode != tagCONC) tail = TrailingBlanks(line.value);
        if ((first && !value.isEmpty()) ||
            (line.level == level + 1 && (line.tagCode == tagCONT || line.tagCode == tagCONC)))
            freeText = true;
        switch (line.tagCode) {
        case tagADDR:
        case tagADR1:
        case tagADR2:
        case tagADR3:
        case tagCITY:
        case tagCONT:
        case tagCTRY:
        case tagGIVN:
        case tagPLAC:
        case tag_PLZ:
        case tagPOST:
        case tagSTAE:
        case tag_STR:
        case tagSURN:
            if (line.level == level + 1 && isAddressPart(line.tagCode) && !value.isEmpty()) {
                const QString tag = GEDCOMTagText(context, line.tag);
                QString part;
                part.reserve(tag.size() + 1 + value.size());
                address->structure.append(part.append(tag).append(u' ').append(value));
                const qsizetype before = address->postal.size();
                addPostalLine(address, value);
                if (address->postal.size() > before) fromStructure.append(before);
                break;
            }
            addPostalLine(address, value,
                          first ||
                              (line.level == level + 1 && line.tagCode == tagCONT));
            break;
        case tagCONC:
            if (address->postal.isEmpty()) address->postal.append(QString());
            AppendConcPart(address->postal.last(), tail, line.value);
            break;
        case tagEMA:
        case tagEMAI:
        case tagEMAIL:
        case tag_EMAIL:
        case tagEMAL:
        case tag_EML:
            address->eMail.append(value);
            break;
        case tagFAX:
            address->fax.append(value);
            break;
        case tagPHON:
            address->phones.append(value);
            break;
        case tagWWW:
        case tag_WWW:
            address->WebURL.append(value);
            break;
        default:
            WriteImportLog(2, QStringLiteral("ADDR-Tag unknown:"), line, context, holder, true);
            break;
        }
    }
    PushBackGEDCOMLine(context);
    // Lists grown line by line keep room for more; most addresses have a line or two
    // in a few of them, and a file has as many addresses as residences.
    for (QStringList *list : {&address->postal, &address->phones, &address->fax, &address->eMail,
                              &address->WebURL, &address->structure})
        list->squeeze();
    if (freeText && !address->structure.isEmpty()) {
        address->postalAsRead = address->postal;
        if (const qsizetype textLines = address->postal.size() - fromStructure.size(); textLines > 0)
            address->structureText.reserve(textLines);
        // By place, not by value: a line of the text may equal a part's value ("89" as
        // a line and as the postal code).
        for (qsizetype i = 0; i < address->postal.size(); ++i)
            if (std::find(fromStructure.cbegin(), fromStructure.cend(), i) == fromStructure.cend())
                address->structureText.append(address->postal.at(i));
    }
    return owned.release();
}

double ReadGEDCOMChange(TGedReadContext &context, TRecord *holder, double before,
                        TKeptLines *keptLines)
{
    const int level = LastGEDCOMLineLevel(context);
    const quint8 code = level >= 0 && level < TGedReadContext::PathLevels
                            ? context.levelTagCodes[level]
                            : quint8(tagCHAN);
    // The holder's list is made once a line goes into it: most change dates keep none.
    const bool kept = holder || keptLines;
    const auto keptList = [&]() -> TKeptLines & {
        return holder ? holder->KeptLinesToFill() : *keptLines;
    };
    const auto keep = [&] {
        KeepGEDCOMStructureBelow(context, keptList(), QString::fromLatin1(GEDCOMTags[code].tag),
                                 QString());
    };
    double result = 0;
    double timeBeforeDate = 0;
    bool dated = false;
    bool timed = false;
    QString ownTime;      // the date's time, the first TIME line
    bool ownKept = false; // ... kept as read
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (line.level <= level) break;
        // One date: a further one, or one that names no day, is no part of it and goes
        // back as it came, with its time; so does a time without a date before it.
        const double date =
            line.tagCode == tagDATE && !dated ? GEDCOMChangeDateValue(context, line.value) : 0;
        if (date != 0) {
            result = DateAtTime(date, std::exchange(timeBeforeDate, 0));
            dated = true;
        } else if (line.tagCode == tagTIME && !timed) {
            // One time: a further one would be added to it.
            timed = true;
            const QString time = ownTime = line.value.toString();
            // A time before the date is its time; without a date it is no change date
            // (which would be the day of the serial's zero) and goes back as it came.
            if (dated)
                result = DateAtTime(result, TimeOfDay(result) + StrToTimeValue(time));
            else
                timeBeforeDate += StrToTimeValue(time);
            // The model holds whole seconds and writes the hour without a leading
            // zero: a time given otherwise goes back as it came while the change date
            // is the same (see the writer).
            const QStringView t = QStringView(time).trimmed();
            const bool zeroHour = t.size() > 1 && t[0] == u'0' && t[1].isDigit();
            ownKept = kept && (!dated || t.contains(u'.') || zeroHour);
            if (ownKept) keep();
        } else if (kept) {
            // A further time goes back after the date's, which is kept before it so
            // that the writer tells the two apart.
            if (line.tagCode == tagTIME && !std::exchange(ownKept, true)) {
                const QString tag = QString::fromLatin1(GEDCOMTags[code].tag);
                TKeptLines &into = keptList();
                AppendKeptAnchor(context, into, tag, QString());
                into.append(MakeKeptLine(context, 2, QStringLiteral("TIME"), ownTime));
            }
            WriteImportLog(1, QStringLiteral("CHANge Tag unknown:"), line, context, nullptr, false);
            keep();
        } else {
            WriteImportLog(1, QStringLiteral("CHANge Tag unknown:"), line, context, nullptr, true);
        }
    }
    PushBackGEDCOMLine(context);
    // A change line that gives no date (a repeat of it, say) leaves the date read before.
    return result != 0 ? result : before;
}

double ReadGEDCOMCreation(TGedReadContext &context, TKeptLines &lines, double before)
{
    TKeptLines read;
    ReadGEDCOMStructureInto(context, read);
    double result = ParseGEDCOMDateTime(read.first().value.trimmed());
    for (qsizetype i = 1; result == 0 && i < read.size(); ++i) {
        if (read.at(i).level != 2 || KeptLineTag(read.at(i)) != u"DATE") continue;
        result = GEDCOMChangeDateValue(context, read.at(i).value);
        for (qsizetype j = i + 1; result != 0 && j < read.size() && read.at(j).level > 2; ++j)
            if (read.at(j).level == 3 && KeptLineTag(read.at(j)) == u"TIME") {
                // The first time is the date's; the lines go back as read.
                result = DateAtTime(result, TimeOfDay(result) + StrToTimeValue(read.at(j).value));
                break;
            }
    }
    lines.append(std::move(read));
    return result != 0 ? result : before;
}

double ParseGEDCOMDateTime(const QString &text)
{
    if (text.isEmpty()) return 0;
    qsizetype blank = -1;
    for (int n = 0; n < 3; ++n) {
        blank = text.indexOf(u' ', blank + 1);
        if (blank < 0) break;
    }
    if (blank < 0) return GEDStrToDate(text.toLatin1());
    return DateAtTime(GEDStrToDate(text.left(blank).toLatin1()), StrToTimeValue(text.mid(blank + 1)));
}

double ParseGEDCOMCoordinate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return -1000;
    double sign = 1;
    qsizetype i = 0;
    switch (t.at(0).toUpper().unicode()) {
    case u'+':
    case u'E':
    case u'N':
        i = 1;
        break;
    case u'-':
    case u'S':
    case u'W':
        sign = -1;
        i = 1;
        break;
    default:
        break;
    }
    // Every run of digits after a separator counts from the first decimal place
    // again; all other characters (degree and minute signs) are passed over.
    QByteArray whole;
    QByteArray fraction;
    bool inFraction = false;
    double value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c == u'.' || c == u',') {
            if (inFraction) value += digitsValue(fraction, true);
            fraction.clear();
            inFraction = true;
        } else if (c >= u'0' && c <= u'9') {
            (inFraction ? fraction : whole).append(char(c));
        }
    }
    value += digitsValue(whole, false) + digitsValue(fraction, true);
    return sign * value;
}

QString FormatGEDCOMCoordinate(QChar negativeLetter, QChar positiveLetter, double degrees)
{
    // The reader knows no exponent: "1e-05" would come back as 105.
    const double magnitude = std::fabs(degrees);
    char buf[400]; // fixed notation of the largest single-precision number fits
    char *end = buf;
    if (!std::isfinite(magnitude)) {
        *end++ = '0';
    } else if (const float single = float(magnitude); double(single) == magnitude) {
        end = std::to_chars(buf, buf + sizeof buf, single, std::chars_format::fixed).ptr;
    } else {
        // 10 significant digits: round in scientific form, then place the point.
        char sci[32];
        const auto r =
            std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 9);
        const char *e = std::find(sci, r.ptr, 'e');
        int exponent = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
        char digits[10];
        int n = 0;
        for (const char *p = sci; p < e; ++p)
            if (*p != '.') digits[n++] = *p;
        if (exponent < 0) {
            *end++ = '0';
            *end++ = '.';
            for (int i = -1; i > exponent; --i)
                *end++ = '0';
            end = std::copy(digits, digits + n, end);
        } else {
            for (int i = 0; i <= exponent; ++i)
                *end++ = i < n ? digits[i] : '0';
            if (exponent + 1 < n) {
                *end++ = '.';
                end = std::copy(digits + exponent + 1, digits + n, end);
            }
        }
        if (std::find(buf, end, '.') != end) {
            while (end[-1] == '0')
                --end;
            if (end[-1] == '.') --end;
        }
    }
    return (degrees >= 0 ? positiveLetter : negativeLetter) + QString::fromLatin1(buf, end - buf);
}

namespace
{

const TGEDCOMUIDValue &readUID(TGedReadContext &context, QStringView value,
                               TGEDCOMUIDValue &own)
{
    const TGEDCOMParsedValue *ahead = ParsedGEDCOMValue(context, value);
    if (ahead && ahead->tagCode == tag_UID) return ahead->uid;
    own = ParseGEDCOMUID(value);
    return own;
}

// Why uid is none the model can hold; empty for a valid one.
QString uidFault(const TGEDCOMUIDValue &uid)
{
    switch (uid.result) {
    case TGEDCOMUIDValue::Valid:
        break;
    case TGEDCOMUIDValue::Empty:
        return QStringLiteral("UID is empty");
    case TGEDCOMUIDValue::BadCharacter:
        return QStringLiteral("UID contains an invalid character ") + uid.badCharacter;
    case TGEDCOMUIDValue::BadLength:
        return QStringLiteral("UID must have 32 or 36 characters");
    case TGEDCOMUIDValue::BadChecksum:
        return QStringLiteral("UID checksum failure");
    }
    return {};
}

} // namespace

void ReadGEDCOMUID(TGedReadContext &context, TRecord *record, QStringView value)
{
    TGEDCOMUIDValue own;
    const TGEDCOMUIDValue &uid = readUID(context, value, own);
    if (uid.result == TGEDCOMUIDValue::Valid) {
        if (record) record->AddUID(uid.uid);
        return;
    }
    WriteImportLog(1, uidFault(uid) + QStringLiteral(" - ignored"), u"_UID",
                   uid.result == TGEDCOMUIDValue::Empty ? QStringView() : QStringView(uid.digits),
                   context, nullptr, false);
}

void ReadGEDCOMUID(TGedReadContext &context, TRecordWithNotes *holder, const TGEDCOMLine &line)
{
    TGEDCOMUIDValue own;
    const TGEDCOMUIDValue &uid = readUID(context, line.value, own);
    if (uid.result == TGEDCOMUIDValue::Valid || uid.result == TGEDCOMUIDValue::Empty) {
        ReadGEDCOMUID(context, holder, line.value);
        return;
    }
    // Another program's id of another form: kept as it came.
    WriteImportLog(1, uidFault(uid) + u':', line, context, holder, true);
}

namespace
{

TSource *newInlineSource(TGedReadContext &context, const QString &title)
{
    auto *src = new TSource(context.tree);
    if (context.feed && context.tree) {
        // Numbered in file order: by the reading thread when it takes the record.
        src->XREFprepare(QByteArray());
        context.ahead.inlineSources.append(src);
    } else {
        src->XREFprepare("INLINESOURCE" + QByteArray::number(context.InlineSourceNumber++));
    }
    src->title.append(title);
    src->Abbr = title;
    return src;
}

void addTextLine(TSourceCit *cit, const QString &line)
{
    cit->Text.append(line);
}

void readRole(TSourceCit *cit, const QString &value)
{
    static const struct {
        const char16_t *word;
        TSourceCitRole role;
    } kRoles[] = {{u"CHIL", scrCHIL}, {u"HUSB", scrHUSB}, {u"WIFE", scrWIFE},
                  {u"MOTH", scrMOTH}, {u"FATH", scrFATH}, {u"SPOU", scrSPOU}};
    const QString upper = UpperCaseLatin1(value.trimmed());
    for (const auto &r : kRoles)
        if (upper == QStringView(r.word)) {
            cit->role = r.role;
            return;
        }
    cit->role = scrOther;
    QString text = value.trimmed();
    cit->roleBare = !(text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')'));
    if (!cit->roleBare) text = text.mid(1, text.size() - 2).trimmed();
    cit->SetRolestring(text);
}

} // namespace

TSourceCit *ReadSourceCitation(TGedReadContext &context)
{
    TFamTree *tree = context.tree;
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = first.level;
    // Freed should the read stop inside the citation (a record built ahead stops so).
    auto owned = std::make_unique<TSourceCit>(context.tree);
    TSourceCit *cit = owned.get();
    cit->XREFprepare();
    TSource *inlineSource = nullptr;

    const QStringView head = first.value.trimmed(); // the current line's, not kept
    QString titleTail = TrailingBlanks(first.value); // see AppendConcPart
    // A text that only begins as a pointer ("@S1@ page 3") describes a source.
    if (IsGEDCOMPointer(head)) {
        if (tree) {
            QByteArray key = XrefKey(head);
            TStringHashTableEntry *entry = RegisterImportReference(tree->SOURces.IDhashTable, key);
            cit->xrec->HASHsource = entry;
            // Not a source read so far: it may name a record of another kind. Built
            // ahead, only the reading thread knows which sources are read so far.
            if (context.feed) {
                if (entry) context.ahead.citedSourceIds.append({entry, std::move(key)});
            } else if (entry && !entry->ptr() && !context.CitedSourceIds.contains(entry)) {
                context.CitedSourceIds.insert(entry, std::move(key));
            }
        }
    } else if (!head.isEmpty()) {
        inlineSource = newInlineSource(context, head.toString());
        cit->SetSource(inlineSource);
    }

    std::array<quint8, 100> parents{};
    if (level >= 0 && level < int(parents.size())) parents[level] = first.tagCode;
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        // An age inside a citation belongs to the event around it.
        if (line.level <= level || line.tagCode == tagAGE) break;
        const quint8 parent = parents[line.level - 1];
        for (qsizetype l = line.level; l < qsizetype(parents.size()); ++l)
            parents[l] = 0;
        parents[line.level] = line.tagCode;
        // Values the writer continues in CONC lines are read whole.
        if (line.tagCode == tagDATE || line.tagCode == tagROLE || line.tag == "_LINK")
            JoinGEDCOMConcLines(context);
        // Copied only where the citation keeps it: most lines are read as they stand.
        const QStringView v = line.value;
        const auto value = [v] { return v.toString(); };

        switch (line.tagCode) {
        case tag_ABBR:
            addTextLine(cit, QStringLiteral("Short Title: ") + value());
            continue;
        case tagDATA:
            continue;
        case tagCONC:
            if (parent == tag_ORI || parent == tagTEXT) {
                if (cit->Text.isEmpty())
                    cit->Text.append(value());
                else
                    cit->Text.last() += v;
            } else if (parent == tagPAGE) {
                // The writer continues pages longer than a line.
                cit->page += v;
            } else if (parent == tagSOUR && inlineSource) {
                if (inlineSource->title.isEmpty()) inlineSource->title.append(QString());
                AppendConcPart(inlineSource->title.last(), titleTail, v);
                inlineSource->Abbr = inlineSource->title.first();
            } else {
                SkipUnknownGEDCOMStructure(context, cit, nullptr);
            }
            continue;
        case tagCONT:
            if (parent == tag_ORI || parent == tagTEXT) {
                cit->Text.append(value());
            } else if (parent == tagSOUR) {
                if (!inlineSource) {
                    inlineSource = newInlineSource(context, value());
                    cit->SetSource(inlineSource);
                } else {
                    inlineSource->title.append(value());
                }
            }
            continue;
        case tagDATE:
            // A further date would replace the one read: it is kept as read below.
            if (GEDCOMDateReplaced(context, v, cit->recordingdate())) break;
            cit->RecordingDateToFill().ReadGEDstr(Latin1Bytes(context, v));
            continue;
        case tagEVEN: {
            // The first event the model knows is the citation's. An event it does not
            // know goes back as it came, with its role, and a further one as unknown
            // data; the same one again is read as one. Taken in the first one's place,
            // the save (which writes the citation's own first) would read back to
            // another event.
            const TEventCode code = EventCodeFromTagOrAlias(v.trimmed().toLatin1());
            if (code != evNONE && cit->eventcode == evNONE)
                cit->eventcode = code;
            else if (code != evNONE && code != cit->eventcode)
                break; // a further, other event: unknown data, logged
            else if (code == evNONE && !v.trimmed().isEmpty())
                ReadGEDCOMStructureInto(context, cit->KeptLinesToFill());
            continue;
        }
        case tag_FOOT:
            addTextLine(cit, QStringLiteral("Footnote: ") + value());
            continue;
        case tagNOTE:
            if (inlineSource) {
                const bool proSAhn = tree && tree->GEDSource.internal.startsWith(u"Pro-S-Ahn");
                if (proSAhn && inlineSource->title.size() == 1 &&
                    inlineSource->title.first() == inlineSource->Abbr)
                    inlineSource->title = QStringList{value()};
                else
                    ReadGEDCOMNote(context, inlineSource);
            } else {
                ReadGEDCOMNote(context, cit);
            }
            continue;
        case tagOBJE: {
            // A link of the citation keeps its lines below it; one of an inline source
            // goes with the source.
            const QByteArray id = ReadGEDCOMObject(context, inlineSource ? nullptr : cit);
            if (!tree) continue;
            std::unique_ptr<THashList> &media = inlineSource && inlineSource->xrec
                                                    ? inlineSource->xrec->HASHmultimedias
                                                    : cit->xrec->HASHmultimedias;
            AddImportReference(media, tree->Multimedias.IDhashTable, id);
            continue;
        }
        case tag_ORI:
        case tagTEXT:
            addTextLine(cit, value());
            continue;
        case tagPAGE:
            // One page and quality: a further, other one is kept as read below.
            if (!cit->page.isEmpty() && cit->page != v) break;
            cit->page = value();
            continue;
        case tagQUAY:
            if (cit->QualityGiven && QString::number(cit->Quality) != v.trimmed()) break;
            cit->Quality = v.trimmed().toInt();
            cit->QualityGiven = !v.trimmed().isEmpty();
            if ((cit->Quality == 1 || cit->Quality == 3) && tree) {
                if (context.feed)
                    context.ahead.quay1or3 = true;
                else
                    tree->GEDSource.hasQUAY1or3 = true;
            }
            continue;
        case tagROLE:
            readRole(cit, value());
            continue;
        case tagSTAT:
            if (inlineSource)
                inlineSource->Abbr += QStringLiteral(" (") + v.trimmed().toString() + u')';
            else
                WriteImportLog(2, QStringLiteral("SOURce Citation-Tag unknown:"), line, context,
                               cit, true);
            continue;
        case tag_ZUS:
            cit->page = (value() + u' ' + cit->page).trimmed();
            continue;
        case tagRIN:
            cit->SetAutomatedRecordID(value().trimmed());
            continue;
        default:
            if (line.tag == "_LINK") {
                cit->SetLink(value().trimmed());
                continue;
            }
            break;
        }
        if (inlineSource)
            WriteImportLog(2, QStringLiteral("SOURce Tag unknown:"), line, context, inlineSource,
                           true);
        else
            WriteImportLog(2, QStringLiteral("SOURce Citation Tag unknown:"), line, context, cit,
                           true);
    }
    PushBackGEDCOMLine(context);
    cit->Text.squeeze(); // most texts are one line, in a list grown for more
    return owned.release();
}

TEventCode EventCodeFromTagOrAlias(const QByteArray &tag)
{
    const TEventCode code = EventCodeFromTag(tag);
    if (code != evNONE || tag.isEmpty()) return code;
    if (!GEDCOMTagTrie) InitGEDCOMTagTrie();
    const int row = GEDCOMTagTrie->Get(tag);
    if (row <= 0 || row >= GEDCOMTagCount) return evNONE;
    const TEventCode byRow = EventCodeFromTag(QByteArray(GEDCOMTags[row].tag));
    return byRow <= evMARS ? byRow : evNONE;
}

TSourceMediaType SourceMediaTypeFromText(const QString &word)
{
    static const struct {
        const char16_t *word;
        TSourceMediaType type;
    } kTypes[] = {
        {u"AUDIO", smtAudio},       {u"BOOK", smtBook},
        {u"CARD", smtCard},         {u"ELECTRONIC", smtElectronic},
        {u"FICHE", smtFiche},       {u"FILM", smtFilm},
        {u"MAGAZINE", smtMagazine}, {u"MANUSCRIPT", smtManuscript},
        {u"MAP", smtMap},           {u"NEWSPAPER", smtNewspaper},
        {u"PHOTO", smtPhoto},       {u"TOMBSTONE", smtTombstone},
        {u"VIDEO", smtVideo},
    };
    for (const auto &t : kTypes)
        if (word == QStringView(t.word)) return t.type;
    return smtUnknown;
}

double ParseGEDCOMDecimal(QStringView text)
{
    QByteArray s = text.trimmed().toLatin1();
    if (s.startsWith('+')) s.remove(0, 1);
    if (s.isEmpty()) return 0;
    double v = 0;
    const auto r = std::from_chars(s.constData(), s.constData() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.constData() + s.size() || !std::isfinite(v)) return 0;
    return v;
}
