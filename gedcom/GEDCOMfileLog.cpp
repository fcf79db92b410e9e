#include "gedcom/GEDCOMfileLog.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellServices.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace
{

constexpr int kUnknownDataQuestion = 8530;
constexpr int kUnknownDataCount = 8531;

bool hasNoLevel(const TGEDCOMLine &line)
{
    return line.level == kNoLevel && line.tag.isEmpty();
}

// Appends text as the log's 8-bit form (UTF-8 here); plain ASCII needs no
// intermediate string.
void appendLocal8Bit(QByteArray &out, QStringView text)
{
    // One pass over the ASCII run a log line nearly always is.
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    const qsizetype at = out.size();
    out.resize(at + n);
    char *dst = out.data() + at;
    qsizetype ascii = 0;
    for (; ascii < n && p[ascii] < 0x80; ++ascii)
        dst[ascii] = char(p[ascii]);
    if (ascii < n) {
        out.resize(at + ascii);
        out.append(text.sliced(ascii).toLocal8Bit());
    }
}

// Copies text to dst and moves dst past it, as long as it is ASCII; false at the
// first character beyond, with dst left anywhere.
bool copyAscii(char *&dst, QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80) return false;
        dst[i] = char(p[i]);
    }
    dst += n;
    return true;
}

void writeLogLine(TGedReadContext &context, const QString &message, QStringView tag,
                  QStringView value)
{
    if (!context.importLog && !context.feed) return;
    QByteArray &bytes = context.logBuffer;
    const bool numbered = context.GEDCOMLineNumber > 0 && !context.feed;
    {
        // A line of ASCII, as nearly all are, goes straight into the buffer's room.
        const qsizetype room = 32 + message.size() + tag.size() + value.size();
        if (bytes.size() < room) bytes.resize(room);
        char *const begin = bytes.data();
        char *p = begin;
        if (numbered) {
            std::memcpy(p, "Line #", 6);
            p = std::to_chars(p + 6, p + 26, context.GEDCOMLineNumber).ptr;
            *p++ = ':';
        }
        if (copyAscii(p, message) && (*p++ = ' ', copyAscii(p, tag)) &&
            (*p++ = ' ', copyAscii(p, value))) {
            *p++ = '\r';
            *p++ = '\n';
            const qsizetype length = p - begin;
            if (context.feed) {
                context.ahead.log.append({context.GEDCOMLineNumber, QByteArray(begin, length)});
                return;
            }
            if (context.importLog->write(begin, length) != length)
                throw std::runtime_error(QStringLiteral("Cannot write the import log: %1")
                                             .arg(context.importLog->errorString())
                                             .toStdString());
            return;
        }
    }
    bytes.resize(0);
    // A record built ahead keeps its log lines with their line numbers in the record;
    // the reading thread writes them in their place.
    if (numbered) {
        char number[16];
        const auto r = std::to_chars(number, number + sizeof number, context.GEDCOMLineNumber);
        bytes.append("Line #", 6).append(number, r.ptr - number).append(':');
    }
    appendLocal8Bit(bytes, message);
    bytes.append(' ');
    appendLocal8Bit(bytes, tag);
    bytes.append(' ');
    appendLocal8Bit(bytes, value);
    bytes.append("\r\n", 2);
    if (context.feed) {
        context.ahead.log.append({context.GEDCOMLineNumber, bytes});
        return;
    }
    if (context.importLog->write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("Cannot write the import log: %1")
                                     .arg(context.importLog->errorString())
                                     .toStdString());
}

// Whether a line of record (a record, an event or a citation) at level stands below a
// level the file skipped: no parent line to go with.
bool belowSkippedLevel(const TGedReadContext &context, const TRecordWithNotes *record, int level)
{
    return record && level >= 2 && level < TGedReadContext::PathLevels &&
           context.levelTagCodes[level - 1] == TGedReadContext::NoLineAtLevel;
}

// The answer about unknown data as the reader acts on it. A record built ahead that
// acts on the answer being unset is taken over only while the read's is unset too.
quint8 unknownDataAnswer(TGedReadContext &context)
{
    if (context.feed && context.UnknownDataAnswer == 0) context.ahead.usedUnsetAnswer = true;
    return context.UnknownDataAnswer;
}

// Whether unknown data becomes notes: for good, or until the question is answered.
bool unknownDataToNotes(TGedReadContext &context)
{
    const quint8 answer = unknownDataAnswer(context);
    return answer == 1 || answer == 3;
}

bool hasKeepPlace(const TGedReadContext &context, const TRecordWithNotes *record, int level);

TNote *newUnknownDataNote(TGedReadContext &context, TRecordWithNotes *record, const QString &firstLine)
{
    auto *note = new TNote({}, context.tree);
    ++context.UnknownDataNotes;
    // A line of no tag and no value gives no line: a note read from a file has no
    // empty first line either, so the lines below begin the text.
    if (!QStringView(firstLine).trimmed().isEmpty()) note->Text.append(firstLine);
    if (record) record->AddNote(note);
    if (unknownDataAnswer(context) == 3) {
        TPendingUnknownNote pending;
        if (context.feed) {
            pending.aheadNote = note;
            pending.aheadHolder = record;
        } else {
            pending.note = note;
            pending.holder = record;
        }
        pending.held = record != nullptr;
        context.PendingUnknownNotes.append(std::move(pending));
    }
    return note;
}

// The pending note's data kept as lines too, as the answer No keeps them: in place
// now, where the readers that follow find them as they find any kept line. False when
// note is no pending note (the lines are then the caller's to forget).
bool placePending(TGedReadContext &context, TNote *note, TKeptLines *into, const QString &anchorTag,
                  const QString &anchorValue, TKeptLines &&kept)
{
    QList<TPendingUnknownNote> &pending = context.PendingUnknownNotes;
    for (qsizetype i = pending.size() - 1; i >= 0; --i) {
        TPendingUnknownNote &p = pending[i];
        if (p.note.get() != note && p.aheadNote != note) continue;
        if (!into) {
            ForgetKeptTargets(&kept);
            return true;
        }
        // From here on every line is this note's, the anchor too when one is appended.
        const qsizetype from = into->size();
        if (!anchorTag.isEmpty()) AppendKeptAnchor(context, *into, anchorTag, anchorValue);
        into->append(std::move(kept));
        p.into = into;
        for (qsizetype j = from; j < into->size(); ++j) {
            TKeptLine &line = (*into)[j];
            // Text of its own, so that the copy names this line alone.
            line.tag.detach();
            line.value.detach();
            p.placed.append(line);
        }
        return true;
    }
    return false;
}

// A kept line by the text it holds: a line and its copies share it.
std::pair<const void *, const void *> textOf(const TKeptLine &line)
{
    return {line.tag.constData(), line.value.constData()};
}

} // namespace

QString GEDCOMTagText(const TGedReadContext &context, QByteArrayView tag)
{
    // As a value is: a byte of a UTF-8 file that is no UTF-8 is read as Windows-1252, not
    // replaced, so that a kept line goes back with what it had.
    QString text(tag.size() + 1, Qt::Uninitialized); // the decoder ends with a zero
    TLineDecodeFaults faults;
    text.resize(DecodeGEDCOMLineText(context.encoding, tag.data(),
                                     reinterpret_cast<char16_t *>(text.data()), tag.size(),
                                     faults));
    return text;
}

bool IsDamagedGEDCOMLine(const TGEDCOMLine &line)
{
    return line.tag.isEmpty() && !line.value.trimmed().isEmpty();
}

void WriteImportLog(int severity, const QString &message, QStringView tag, QStringView value,
                    TGedReadContext &context, TRecordWithNotes *record, bool skip)
{
    writeLogLine(context, message, tag, value);
    // A line of no tag and only blanks the line reader does not take for blanks
    // (no-break spaces) holds nothing a line or a note could give back: the log names it.
    if (skip && tag.trimmed().isEmpty() && !value.isEmpty() && value.trimmed().isEmpty()) return;

    if (severity >= 1 && context.UnknownDataAnswer == 0 && record)
        AskConvertUnknownToNotes(context);

    TNote *note = nullptr;
    // A note of the holder whatever the answer about unknown data.
    const auto plainNote = [&](const QString &text) {
        note = new TNote({}, context.tree);
        note->Text.append(text);
        if (record) record->AddNote(note);
    };
    if (skip && (record || context.line.level == 0) && IsDamagedGEDCOMLine(context.line)) {
        // A damaged line (no level, no tag: a bad byte or a NUL where they stood) has
        // no line form to be kept in: any tag written for it would give it a meaning
        // it did not have. Its text becomes a note of the holder (a record line's, a
        // note of its own), and so reads back as it was saved.
        plainNote(context.line.value.trimmed().toString());
    } else if (record && (!tag.isEmpty() || !value.isEmpty())) {
        // A structure with no place among the kept lines is a note too, rather than
        // lost; so is a line below a level the file skipped: kept as a line, it would
        // stand below another line (or, right below the record's or the event's, take
        // a meaning it did not have).
        const bool noPlace = skip && !hasKeepPlace(context, record, context.line.level);
        if (noPlace || unknownDataToNotes(context)) {
            const QString text = tag.trimmed().toString() + u' ' + value.trimmed().toString();
            if (noPlace && unknownDataAnswer(context) != 1)
                plainNote(text);
            else
                note = newUnknownDataNote(context, record, text);
        }
    }

    if (skip) SkipUnknownGEDCOMStructure(context, record, note);
}

void LogGEDCOMLineFaults(TGedReadContext &context)
{
    const TGEDCOMLine &line = context.line;
    // Read before logging: the log uses the buffers the line points into.
    const QString tag = GEDCOMTagText(context, line.tag);
    const QString value = line.value.toString();
    if (line.notUtf8 > 0)
        writeLogLine(context,
                     QStringLiteral("%1 byte sequences not valid UTF-8, read as Windows-1252:")
                         .arg(line.notUtf8),
                     tag, value);
    if (line.nul > 0)
        writeLogLine(context, QStringLiteral("%1 NUL, control or stray bytes dropped:").arg(line.nul), tag,
                     value);
}

void WriteImportLog(int severity, const QString &message, const TGEDCOMLine &line,
                    TGedReadContext &context, TRecordWithNotes *record, bool skip)
{
    // The value is used before skipping reads further lines into the buffers it
    // points into.
    WriteImportLog(severity, message, GEDCOMTagText(context, line.tag), line.value, context, record,
                   skip);
}

namespace
{

// The line as it was read (the value of a text with "@@" at its start holds one "@";
// the writer doubles it again).
TKeptLine keptLine(TGedReadContext &context, int level, const TGEDCOMLine &line)
{
    return MakeKeptLine(context, level, GEDCOMTagText(context, line.tag), line.value.toString());
}

// record as a T (an event, a citation or a source), or nil. Most holders of unknown
// lines are persons and families, told by their exact type: a search of the class
// tree for one costs more than keeping the line.
template <class T> const T *holderAs(const TRecordWithNotes *record)
{
    if (!record) return nullptr;
    const std::type_info &type = typeid(*record);
    if (type == typeid(T)) return static_cast<const T *>(record);
    if (type == typeid(TIndividual) || type == typeid(TFamily)) return nullptr;
    return dynamic_cast<const T *>(record);
}

// Whether a line at level stands directly below the line of record, so that it can
// go back below the record's line of a save: a record's own line is at level 0, an
// event's or a citation's is the parent line, unless that parent is one of the
// structures they hold (a place, a date, an address...).
bool directlyBelow(const TGedReadContext &context, const TRecordWithNotes *record, int level)
{
    if (level < 1 || level >= TGedReadContext::PathLevels) return false;
    const quint8 parent = context.levelTagCodes[level - 1];
    if (holderAs<TSourceCit>(record)) return parent == tagSOUR;
    if (!holderAs<TEvent>(record)) return level == 1;
    // A continuation line right below the event's line of a save would continue that
    // line's value, its type at the next read: one whose line was not kept has no place.
    if (const quint8 code = context.levelTagCodes[level]; code == tagCONT || code == tagCONC)
        return false;
    switch (parent) {
    case tagDATE: case tagPLAC: case tagADDR: case tagHUSB: case tagWIFE: case tagAGE:
    case tagMAP: case tagDATA: case tagNAME: case tagFAMC: case tagOBJE: case tagNOTE:
    case tagCHAN: case tagFILE: case tagFORM: case tagTYPE: case tagASSO: case tag_ASSO:
    case tagSOUR: case tagCONC: case tagCONT: case tagROLE: case tagTEXT: case tagPAGE:
    case tagRELA: case tagCAUS: case tagAGNC: case tagREPO: case tagCHIL: case tagFAMS:
        return false;
    case tag_SHAR:
    case tag_WTN:
    case tag_WITN:
    case tag_DEP:
    case tag_GODP:
        // Below an attendee given by a pointer: kept below its link instead; below one
        // given as text, a note's, which kept below the event would be the event's.
        return false;
    default:
        return level >= 2;
    }
}

// For a line two below the line of record, whose parent the writer writes itself (a
// link, the place of an event, the change date, the data of a source): the tag and
// value of the anchor the line is kept below. False for any other line.
bool anchorAbove(const TGedReadContext &context, const TRecordWithNotes *record, int level,
                 QString &tag, QString &value)
{
    if (level < 2 || level >= TGedReadContext::PathLevels) return false;
    const quint8 parent = context.levelTagCodes[level - 1];
    const quint8 grand = context.levelTagCodes[level - 2];
    const bool event = holderAs<TEvent>(record);
    const bool citation = holderAs<TSourceCit>(record);
    // The record's own line is the grandparent: level 0 for a record, the event's or
    // the citation's line. An event's own line may be another program's tag that no
    // event code has.
    const bool belowRecord = event      ? IsEventTag(grand) || level - 2 == context.eventLevel
                             : citation ? grand == tagSOUR
                                        : level == 2;
    if (!belowRecord || parent == 0) return false;
    if (context.linkLevel == level - 1 && context.linkCode == parent) {
        value = context.linkValue;
    } else if (citation) {
        return false;
    } else {
        switch (parent) {
        case tagCHAN: case tagCREA:
            break;
        case tagPLAC:
        case tagDATE: // another program's TIME of the day, say
            if (!event) return false;
            break;
        case tagDATA:
            if (!holderAs<TSource>(record)) return false;
            break;
        default:
            return false;
        }
    }
    tag = QString::fromLatin1(GEDCOMTags[parent].tag);
    return true;
}

// Where lines nobody takes are kept: below the record (levels from 1 on), or, for a
// level-0 record of its own, in the tree's list with the file's levels.
TKeptLines *keepTarget(TGedReadContext &context, TRecordWithNotes *record, int level,
                       quint8 tagCode)
{
    if (record) return directlyBelow(context, record, level) ? &record->KeptLinesToFill() : nullptr;
    if (level == 0 && tagCode != tagTRLR && context.tree) return &context.tree->KeptRecords;
    return nullptr;
}

// Whether the lines of the current line's structure have a place among the kept lines
// of record (as skipStructure finds it); a line below one the writer makes itself and
// keeps nothing under (a date, a map) or below a level the file skipped has none.
bool hasKeepPlace(const TGedReadContext &context, const TRecordWithNotes *record, int level)
{
    if (belowSkippedLevel(context, record, level)) return false;
    if (const auto *below = context.unknownBelow; below && level == below->level)
        return below->into != nullptr;
    if (directlyBelow(context, record, level)) return true;
    QString tag, value;
    return anchorAbove(context, record, level, tag, value);
}

void skipStructure(TGedReadContext &context, TRecordWithNotes *record, TNote *note, bool keep,
                   TKeptLines *keepHeader = nullptr)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = first.level;
    const quint8 firstCode = first.tagCode;
    const int firstLine = context.GEDCOMLineNumber;
    const QString tag = GEDCOMTagText(context, first.tag);
    const QString value = first.value.toString();
    // Lines no note takes are kept as they came, to be written back in place.
    TKeptLines kept;
    // Settled before the lines below are read, while the parents are the line's own.
    TKeptLines *into = keepHeader;
    QString anchorTag, anchorValue;
    int shift = record ? 1 - level : 0;
    if (const auto *below = context.unknownBelow; !keepHeader && below && level == below->level) {
        // Below a link whose reader said where its lines go.
        into = below->into;
        shift = below->keptLevel - level;
        anchorTag = below->anchorTag;
        anchorValue = below->anchorValue;
    } else if (!keepHeader) {
        into = keepTarget(context, record, level, firstCode);
    }
    // The tree's own kept lines are the reading thread's.
    if (context.feed && context.tree && into == &context.tree->KeptRecords) throw TBuildAheadStop();
    if (!into && record && !keepHeader && anchorAbove(context, record, level, anchorTag, anchorValue)) {
        into = &record->KeptLinesToFill();
        shift = 2 - level;
    }
    // A record line of its own ("0 @E1@ _EVENT_DEFN") keeps its id as it is.
    kept.append(level + shift > 0 ? MakeKeptLine(context, level + shift, tag, value)
                                  : TKeptLine{level + shift, tag, value});

    // A damaged line has no level: it is taken to stand one level above the first line
    // after it that has one (at level 1 at least), and the lines deeper than that go
    // with it. Read below the line before it, they would take the places of what that
    // line holds (a death's date in place of the birth's).
    const bool damaged = note && hasNoLevel(first) && IsDamagedGEDCOMLine(first);
    int below = damaged ? -1 : level;
    int skipped = 0;
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (below < 0) below = hasNoLevel(line) ? level : std::max(1, line.level - 1);
        if (line.level <= below) break;
        if (skipped == 0 && keep) {
            if (context.UnknownDataAnswer == 0) AskConvertUnknownToNotes(context);
            if (unknownDataToNotes(context) && !note)
                note = newUnknownDataNote(context, record, tag + u' ' + value);
        }
        ++skipped;
        // A blank line (or one of control characters or no-break spaces only) holds
        // nothing: as a line of the note it would be lost at the next read, or grow a blank.
        if (note && (!line.tag.isEmpty() || !line.value.trimmed().isEmpty()))
            note->Text.append(GEDCOMTagText(context, line.tag) + u' ' + line.value.toString());
        // While the question waits, the lines are kept too, for the answer No.
        if (!note || unknownDataAnswer(context) == 3)
            kept.append(keptLine(context, line.level + shift, line));
    }
    PushBackGEDCOMLine(context);
    context.SkippedLineCount += skipped;
    NoteGEDCOMNoteBelowLink(context, record, note, firstLine);
    if (note && unknownDataAnswer(context) == 3 &&
        placePending(context, note, into, anchorTag, anchorValue, std::move(kept)))
        return;
    // Lines that go nowhere but into a note reserve no ids of links to nothing.
    if (note || !into) {
        ForgetKeptTargets(&kept);
        return;
    }
    if (!anchorTag.isEmpty()) AppendKeptAnchor(context, *into, anchorTag, anchorValue);
    into->append(std::move(kept));
}

} // namespace

void KeepGEDCOMHeaderStructure(TGedReadContext &context)
{
    skipStructure(context, nullptr, nullptr, false,
                  context.tree ? &context.tree->KeptHeaderLines : nullptr);
}

namespace
{
} // namespace

void SkipUnknownGEDCOMStructure(TGedReadContext &context, TRecordWithNotes *record, TNote *note)
{
    skipStructure(context, record, note, true);
}

void SkipGEDCOMStructure(TGedReadContext &context)
{
    skipStructure(context, nullptr, nullptr, false);
}

void AskConvertUnknownToNotes(TGedReadContext &context)
{
    quint8 &answer = context.UnknownDataAnswer;
    if (context.feed && answer == 0) context.ahead.askedUnknownData = true;
    if (ExceptionsToNotes == 2)
        answer = 2;
    else if (ExceptionsToNotes == 1)
        answer = 1;
    // Asked once the read knows how much there is (SettleUnknownDataQuestion).
    if (answer == 0) answer = 3;
}

void SettleUnknownDataQuestion(TGedReadContext &context)
{
    if (context.UnknownDataAnswer != 3) return;
    QList<TPendingUnknownNote> pending = std::move(context.PendingUnknownNotes);
    context.PendingUnknownNotes.clear();
    // Notes given up meanwhile (their lines went back with a record kept as read) are
    // not counted.
    const auto live = std::count_if(pending.cbegin(), pending.cend(),
                                    [](const TPendingUnknownNote &p) { return p.note.get(); });
    const bool yes = ConfirmYesNo(kUnknownDataQuestion, GetText(kUnknownDataCount).arg(live));
    context.UnknownDataAnswer = yes ? 1 : 2;
    if (!yes) {
        // The notes go from their holders and from the tree, each list gone through
        // once: one note at a time, each would search its holder's notes and the tree's.
        QList<TNote *> notes;
        QSet<const TNote *> dropped;
        QList<TRecordWithNotes *> holders;
        QSet<const TRecordWithNotes *> seen;
        for (const TPendingUnknownNote &p : std::as_const(pending)) {
            TNote *note = p.note.get();
            if (!note || dropped.contains(note)) continue;
            notes.append(note);
            dropped.insert(note);
            TRecordWithNotes *holder = p.holder.get();
            if (holder && !seen.contains(holder)) {
                seen.insert(holder);
                holders.append(holder);
            }
        }
        for (TRecordWithNotes *holder : std::as_const(holders))
            holder->DropNotes(dropped);
        if (context.tree) {
            context.tree->Notes.RemoveItems(dropped);
            for (TNote *note : std::as_const(notes))
                FreeUnlistedRecord(note);
        } else {
            qDeleteAll(notes);
        }
        return;
    }
    // The lines go again, in each list at once. A list whose holder has gone went with it.
    QHash<TKeptLines *, QSet<std::pair<const void *, const void *>>> placed;
    for (const TPendingUnknownNote &p : std::as_const(pending))
        if (p.into && !(p.held && !p.holder.get()))
            for (const TKeptLine &line : p.placed) placed[p.into].insert(textOf(line));
    // The links kept until they resolve, by the list they go into.
    QHash<const TKeptLines *, QList<TPendingKeptLink *>> linksOf;
    for (TPendingKeptLink &link : context.PendingKeptLinks)
        if (const TRecord *holder = link.holder.get())
            if (const TKeptLines *into = holder->KeptLines(); into && placed.contains(const_cast<TKeptLines *>(into)))
                linksOf[into].append(&link);
    for (auto it = placed.cbegin(); it != placed.cend(); ++it) {
        TKeptLines &lines = *it.key();
        const qsizetype size = lines.size();
        TKeptLines kept, gone;
        kept.reserve(size);
        // Per line, whether it stays. From the end, so that an anchor knows whether
        // lines of other data stand below it.
        QList<bool> stays(size);
        for (qsizetype i = size - 1; i >= 0; --i) {
            TKeptLine &line = lines[i];
            stays[i] = !it.value().contains(textOf(line)) ||
                       (IsKeptAnchor(line) && !kept.isEmpty() && kept.last().level > 1);
            (stays[i] ? kept : gone).append(std::move(line));
        }
        std::reverse(kept.begin(), kept.end());
        lines = std::move(kept);
        ForgetKeptTargets(&gone);
        // The links kept until they resolve go where they would have gone among the
        // lines that stay.
        const QList<TPendingKeptLink *> links = linksOf.value(&lines);
        if (links.isEmpty()) continue;
        QList<qsizetype> before(size + 1, 0);
        for (qsizetype i = 0; i < size; ++i) before[i + 1] = before[i] + (stays[i] ? 1 : 0);
        for (TPendingKeptLink *link : links)
            link->at = before[std::clamp<qsizetype>(link->at, 0, size)];
    }
}

QString ImportLogFileName(const QString &fileName)
{
    return GetTempDir() + QFileInfo(fileName).completeBaseName() + QStringLiteral("-import.log");
}

std::unique_ptr<QFile> CreateImportLog(const QString &logFileName, QString *error)
{
    auto file = std::make_unique<QFile>(logFileName);
    // The folder is private to the user. Removing takes away a link itself, never
    // its target, and NewOnly creates exclusively, so the log is always a fresh
    // file of ours.
    QFile::remove(logFileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error) *error = file->errorString();
        return nullptr;
    }
    return file;
}
