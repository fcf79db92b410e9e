#include "gedcom/GEDCOMfileLog.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileEvents.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileParallel.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/LargeListRoom.h"
#include "model/ShellServices.h"
#include "platform/HeapGrowth.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <charconv>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace
{

constexpr int kUnknownDataQuestion = 8530;
constexpr int kUnknownDataCount = 8531;
constexpr int kHolderGone = -2; // TPendingUnknownNote::holder once its holder has gone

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
                AppendAheadLogLine(context.ahead.log, context.GEDCOMLineNumber,
                                   std::string_view(begin, size_t(length)));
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
        AppendAheadLogLine(context.ahead.log, context.GEDCOMLineNumber,
                           std::string_view(bytes.constData(), size_t(bytes.size())));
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

// Whether unknown data becomes notes: for good, or until the question is answered.
bool unknownDataToNotes(TGedReadContext &context)
{
    const quint8 answer = context.UnknownDataAnswer;
    return answer == 1 || answer == 3;
}

bool hasKeepPlace(const TGedReadContext &context, const TRecordWithNotes *record, int level);

// The tag and value the log gave for unknown data whose lines wait for the answer.
struct TLoggedUnknown {
    QStringView tag;
    QStringView value;
};
void skipStructure(TGedReadContext &context, TRecordWithNotes *record, TNote *note, bool keep,
                   TKeptLines *keepHeader = nullptr, const TLoggedUnknown *logged = nullptr);

TNote *newUnknownDataNote(TGedReadContext &context, TRecordWithNotes *record, const QString &firstLine)
{
    auto *note = new TNote({}, context.tree);
    ++context.UnknownDataNotes;
    // A line of no tag and no value gives no line: a note read from a file has no
    // empty first line either, so the lines below begin the text. Most such notes
    // keep that one line: room for it alone.
    if (!QStringView(firstLine).trimmed().isEmpty()) note->Text = QStringList{firstLine};
    if (record) record->AddNote(note);
    return note;
}

int pendingHolder(TGedReadContext &context, TRecordWithNotes *holder)
{
    return context.PendingHolders.Add(holder);
}

// Unknown data of record (none: a note of its own) that waits for the answer: its
// lines went into into from from on (none: nowhere, text then holding the note's
// lines), and lineNumber is the file's line of its first line. The lines get its mark.
void addPending(TGedReadContext &context, TRecordWithNotes *record, TKeptLines *into,
                qsizetype from, TPendingUnknownNote &&p, int lineNumber)
{
    p.into = into;
    p.from = int(from);
    p.holderList = record && into && record->KeptLines() == into;
    if (record) {
        if (context.feed)
            p.aheadHolder = record; // the tree's guards are the reading thread's
        else
            p.holder = pendingHolder(context, record);
        p.holderNotes = record->NotesCount();
    }
    if (context.feed)
        p.treeNotes = RecordBuildingAhead ? int(RecordBuildingAhead->made.size()) : 0;
    else
        p.treeNotes = context.tree ? int(context.tree->Notes.size()) : 0;
    p.belowLink = lineNumber > 0 ? GEDCOMLinkAbove(context, record, lineNumber) : -1;
    ++context.UnknownDataNotes;
    MakeRoomApartForLargeList(context.PendingUnknownNotes);
    context.PendingUnknownNotes.append(std::move(p));
    if (!into) return;
    const auto number = quint32(context.PendingUnknownNotes.size());
    for (qsizetype i = from; i < into->size(); ++i)
        (*into)[i].pending = number;
}

// Whether trimming text would change it; cheaper than trimming to see.
bool hasOuterBlank(QStringView text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

// Whether text holds blanks at most, as trimming would find.
bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// "tag value", as a line of a note made of unknown data.
QString noteLine(QStringView tag, QStringView value)
{
    QString line;
    line.reserve(tag.size() + 1 + value.size());
    return line.append(tag).append(u' ').append(value);
}

// The line of a note that a kept line of unknown data gives, the first with its tag
// and value trimmed. It takes the line's value: made in the room the read left before
// the value (valueWithRoom), the line costs no new string.
QString takeNoteLine(TKeptLine &line, bool trimmed)
{
    const QStringView tag = KeptLineTag(line);
    QString text = std::move(line.value);
    if (trimmed && (hasOuterBlank(tag) || hasOuterBlank(text)))
        return noteLine(tag.trimmed(), QStringView(text).trimmed());
    // Tag and blank in one step: each step into the room is a call of its own.
    char16_t head[32];
    if (tag.size() >= qsizetype(std::size(head))) return text.prepend(u' ').prepend(tag);
    std::copy(tag.utf16(), tag.utf16() + tag.size(), head);
    head[tag.size()] = u' ';
    return text.prepend(QStringView(head, tag.size() + 1));
}

// A kept line that holds nothing (no tag, a value of blanks at most) gives no line of a
// note, as skipStructure makes them.
bool blankKeptLine(const TKeptLine &line)
{
    return KeptLineTag(line).isEmpty() && isBlank(line.value);
}

// The text of a note of unknown data, line by line. A CONT or CONC line right below the
// line before goes on with that line's text, as the lines of a note do: as a line
// "CONC ..." of its own, a word a writer cut in two would stay cut. Any other line is
// "tag value".
class TUnknownNoteText
{
public:
    // text ends with the note line of the structure's first line, at level (none: -1);
    // tail: the blanks that line's value ended in, which its note line may have lost.
    TUnknownNoteText(QStringList &text, int level, QString tail)
        : text(text), above(text.isEmpty() ? -1 : level), tail(std::move(tail))
    {
    }

    // Whether the line goes on with the text; else it is for the caller to add as a line
    // of its own.
    bool continued(int level, QStringView tag, QString &value)
    {
        const bool conc = tag == u"CONC";
        if ((conc || tag == u"CONT") && above >= 0 && level == above + 1 && !text.isEmpty()) {
            // A CONC line's part goes on behind the blanks the value ended in.
            if (conc && !tail.isEmpty() && !text.last().endsWith(tail)) text.last() += tail;
            tail.clear();
            if (conc)
                text.last() += value;
            else
                text.append(isBlank(value) ? QString() : std::move(value));
            return true;
        }
        tail.clear();
        // A line without a tag (a damaged one) has no lines going on with it.
        above = isBlank(tag) ? -1 : level;
        return false;
    }

    // A CONT line of blanks at the end holds nothing: the next read drops it.
    void finish()
    {
        while (!text.isEmpty() && isBlank(text.constLast()))
            text.removeLast();
    }

private:
    QStringList &text;
    int above; // the level of the line CONT and CONC lines go on with; -1 for none
    QString tail;
};

// The lines of the note that lines (a structure's first line and those below it, no
// anchor) give, the first with its text given or trimmed or as it is. Takes the lines'
// values.
QStringList noteLinesOf(TKeptLine *lines, qsizetype count, const QString *first,
                        bool trimmedFirst)
{
    QStringList text;
    if (count == 0) return text;
    // Most such notes have one line: a list grown by appending would have room for two.
    text.reserve(count);
    const QString tail = TrailingBlanks(lines[0].value);
    QString line = first ? *first : takeNoteLine(lines[0], trimmedFirst);
    if (!isBlank(line)) text.append(std::move(line));
    TUnknownNoteText noteText(text, lines[0].level, tail);
    for (qsizetype i = 1; i < count; ++i)
        if (!blankKeptLine(lines[i]) &&
            !noteText.continued(lines[i].level, KeptLineTag(lines[i]), lines[i].value))
            text.append(takeNoteLine(lines[i], false));
    noteText.finish();
    return text;
}

// A value with room for a tag and a blank before it: kept as unknown data while the
// question waits, the answer Yes makes the line of its note there (takeNoteLine).
QString valueWithRoom(QStringView value, qsizetype room)
{
    if (value.isEmpty()) return QString();
    QString text(room + value.size(), Qt::Uninitialized);
    std::copy(value.begin(), value.end(), text.data() + room);
    // The room stays free before the value.
    return text.remove(0, room);
}

} // namespace

void DropPendingUnknownNotes(TGedReadContext &context, const TRecordWithNotes *holder)
{
    QList<TPendingUnknownNote> &pending = context.PendingUnknownNotes;
    const auto holds = [&](const TPendingUnknownNote &p) {
        return context.feed ? p.aheadHolder == holder
                            : p.holder >= 0 && context.PendingHolders.Live(p.holder) == holder;
    };
    for (qsizetype i = pending.size() - 1; i >= 0 && holds(pending.at(i)); --i)
        pending[i].noNote = true;
    // Its data kept below it comes from further back.
    if (const TKeptLines *kept = holder ? holder->KeptLines() : nullptr)
        for (const TKeptLine &line : *kept)
            if (line.pending > 0 && line.pending <= pending.size() &&
                pending.at(line.pending - 1).into == kept)
                pending[line.pending - 1].noNote = true;
}

bool HoldsUnknownData(const TGedReadContext &context, const TRecordWithNotes *holder)
{
    if (!holder) return false;
    if (const TKeptLines *kept = holder->KeptLines(); kept && !kept->isEmpty()) return true;
    // What waits for it was met last.
    const QList<TPendingUnknownNote> &pending = context.PendingUnknownNotes;
    if (pending.isEmpty()) return false;
    const TPendingUnknownNote &p = pending.constLast();
    return context.feed ? p.aheadHolder == holder
                        : p.holder >= 0 && context.PendingHolders.Live(p.holder) == holder;
}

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

QString KeptGEDCOMTagText(TGedReadContext &context, QByteArrayView tag)
{
    char16_t text[32];
    if (tag.size() > qsizetype(std::size(text))) return GEDCOMTagText(context, tag);
    for (qsizetype i = 0; i < tag.size(); ++i) {
        const auto c = quint8(tag[i]);
        // Printable ASCII reads alike in every encoding.
        if (c < 0x21 || c > 0x7E) return GEDCOMTagText(context, tag);
        text[i] = c;
    }
    return context.sharedTexts.get(QStringView(text, tag.size()));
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
        // A line of blanks only (a tag of no-break spaces) gives a note no text: made
        // one, it would be an empty note, which the next read drops. It is kept as read.
        const bool blank = isBlank(tag) && isBlank(value);
        if (!blank && (noPlace || unknownDataToNotes(context))) {
            const quint8 answer = context.UnknownDataAnswer;
            if (answer == 3 && !noPlace) {
                // Kept as lines until the answer; a line that goes no further is the
                // note's only line.
                if (skip) {
                    const TLoggedUnknown logged{tag, value};
                    skipStructure(context, record, nullptr, true, nullptr, &logged);
                    return;
                }
                const QString text = noteLine(tag.trimmed(), value.trimmed());
                TPendingUnknownNote p;
                if (!QStringView(text).trimmed().isEmpty())
                    p.text.reset(new QStringList{text});
                addPending(context, record, nullptr, 0, std::move(p), 0);
                return;
            }
            const QString text = noteLine(tag.trimmed(), value.trimmed());
            if (noPlace && answer != 1)
                plainNote(text);
            else
                note = newUnknownDataNote(context, record, text);
        }
    }

    if (skip) SkipUnknownGEDCOMStructure(context, record, note);
}

void KeepGEDCOMLinesTakenIn(TGedReadContext &context, TRecordWithNotes *record, TKeptLines &into,
                            const QString &anchorTag, const TKeptLines &lines,
                            const QString &message, int lineNumber)
{
    if (lines.isEmpty()) return;
    const int current = std::exchange(context.GEDCOMLineNumber, lineNumber);
    for (const TKeptLine &line : lines)
        writeLogLine(context, message, KeptLineTag(line), line.value);
    context.GEDCOMLineNumber = current;
    if (context.UnknownDataAnswer == 0) AskConvertUnknownToNotes(context);
    if (context.UnknownDataAnswer == 1) {
        // The note the answer Yes gives them (see TSettleYes::settleList).
        // The lines are not kept: a copy gives its values to the note.
        TKeptLines copy = lines;
        TNote *note = newUnknownDataNote(context, record, QString());
        note->Text = noteLinesOf(copy.data(), copy.size(), nullptr, true);
        return;
    }
    const qsizetype from = into.size();
    AppendKeptAnchor(context, into, anchorTag, QString());
    const bool anchored = into.size() > from;
    into.append(lines);
    if (context.UnknownDataAnswer != 3) return;
    TPendingUnknownNote p;
    p.anchored = anchored;
    p.trimmedFirst = true;
    addPending(context, record, &into, from, std::move(p), 0);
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

// A kept line whose tag KeptGEDCOMTagText gave: shared already, unless the line points
// to a record (MakeKeptLine numbers such a line's tag).
TKeptLine keptLineWithTag(TGedReadContext &context, int level, QString tag, QString value)
{
    if (context.tree && IsGEDCOMPointer(value)) return MakeKeptLine(context, level, tag, value);
    return {level, std::move(tag), std::move(value)};
}

// The line as it was read (the value of a text with "@@" at its start holds one "@";
// the writer doubles it again); with room, its value has room for its note's line.
TKeptLine keptLine(TGedReadContext &context, int level, const TGEDCOMLine &line, bool room)
{
    QString tag = KeptGEDCOMTagText(context, line.tag);
    QString value = room ? valueWithRoom(line.value, tag.size() + 1) : line.value.toString();
    return keptLineWithTag(context, level, std::move(tag), std::move(value));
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
    case tagLABL: case tagCOMM: case tag_COM: // the event's notes, as NOTE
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
        // Below the event's own line; below a value of the event the writer writes
        // itself (a fax number, a religion), a line kept below the event would become
        // the event's own at the next read.
        return level >= 2 &&
               (context.eventLevel >= 0 ? level - 1 == context.eventLevel : IsEventTag(parent));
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
            // A continuation line kept right below the place or date of a save would
            // continue its value at the next read.
            if (const quint8 code = context.levelTagCodes[level]; code == tagCONT || code == tagCONC)
                return false;
            break;
        // An event's values the writer writes as lines of their own: what stood below
        // one goes back below it, but for a CONC line, which would go on with the value
        // at the next read.
        case tagCAUS: case tagAGNC: case tagAGE: case tagTEMP: case tagTYPE: case tagFAX:
        case tagPHON:
            if (!event || context.levelTagCodes[level] == tagCONC) return false;
            break;
        case tagEMAIL: case tag_EMAIL: case tagEMAL: case tag_EML:
            if (!event || context.levelTagCodes[level] == tagCONC) return false;
            tag = QStringLiteral("EMAIL"); // as the writer writes them
            return true;
        case tagURL: case tagWWW:
            if (!event || context.levelTagCodes[level] == tagCONC) return false;
            tag = QStringLiteral("WWW");
            return true;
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
                   TKeptLines *keepHeader, const TLoggedUnknown *logged)
{
    PushBackGEDCOMLine(context);
    const TGEDCOMLine &first = ReadGEDCOMLine(context);
    const int level = first.level;
    const quint8 firstCode = first.tagCode;
    const int firstLine = context.GEDCOMLineNumber;
    const QString tag = KeptGEDCOMTagText(context, first.tag);
    // Unknown data that may wait for the answer keeps room in its values for the lines
    // of its note.
    const quint8 answer = context.UnknownDataAnswer;
    const bool mayWait = keep && (logged || answer == 3 ||
                                  (answer == 0 && ExceptionsToNotes != 1 && ExceptionsToNotes != 2));
    const QString value =
        mayWait ? valueWithRoom(first.value, tag.size() + 1) : first.value.toString();
    TPendingUnknownNote p;
    if (logged) {
        // The log's text for the note's first line, unless it is this line's own,
        // trimmed. Taken now: the log's text points into the line read.
        if (!(logged->tag.trimmed() == QStringView(tag).trimmed() &&
              logged->value.trimmed() == QStringView(value).trimmed()))
            p.text.reset(new QStringList{noteLine(logged->tag.trimmed(), logged->value.trimmed())});
        p.trimmedFirst = true;
    }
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
    kept.append(level + shift > 0 ? keptLineWithTag(context, level + shift, tag, value)
                                  : TKeptLine{level + shift, tag, value});

    // While the question waits, unknown data is kept as lines, as the answer No keeps
    // it, and marked: the answer Yes makes the note of them then.
    bool pending = logged;
    // A damaged line has no level: it is taken to stand one level above the first line
    // after it that has one (at level 1 at least), and the lines deeper than that go
    // with it. Read below the line before it, they would take the places of what that
    // line holds (a death's date in place of the birth's).
    const bool damaged = note && hasNoLevel(first) && IsDamagedGEDCOMLine(first);
    int below = damaged ? -1 : level;
    int skipped = 0;
    // A damaged line kept among the lines goes back as the continuation of the line
    // before it. When it takes (as above) lines that would stand right below the first
    // line, they go back below it: at their own levels they would be the first line's
    // own, and make it another thing at the next read (an event with that place).
    int damagedAt = -1;          // the kept level of the last damaged line, until the next line
    int damagedBelow = kNoLevel; // the lines deeper than this go with it
    int damagedShift = 0;
    // The note's text (made now or by the caller) ends with the first line's.
    std::optional<TUnknownNoteText> noteText;
    const QString tail = TrailingBlanks(value);
    if (note) noteText.emplace(note->Text, level, tail);
    for (;;) {
        const TGEDCOMLine &line = ReadGEDCOMLine(context);
        if (below < 0) below = hasNoLevel(line) ? level : std::max(1, line.level - 1);
        if (line.level <= below) break;
        if (skipped == 0 && keep) {
            if (context.UnknownDataAnswer == 0) AskConvertUnknownToNotes(context);
            if (note || pending) {
            } else if (context.UnknownDataAnswer == 3) {
                pending = true;
            } else if (unknownDataToNotes(context)) {
                note = newUnknownDataNote(context, record, noteLine(tag, value));
                noteText.emplace(note->Text, level, tail);
            }
        }
        ++skipped;
        // A blank line (or one of control characters or no-break spaces only) holds
        // nothing: as a line of the note it would be lost at the next read, or grow a blank.
        if (note && (!line.tag.isEmpty() || !line.value.trimmed().isEmpty())) {
            const QString lineTag = GEDCOMTagText(context, line.tag);
            QString lineValue = line.value.toString();
            if (!noteText->continued(line.level, lineTag, lineValue))
                note->Text.append(lineTag + u' ' + lineValue);
        }
        if (note) continue;
        int keptLevel = line.level + shift;
        if (hasNoLevel(line)) {
            // At the level it goes back at; one in the lines another takes is one of them.
            if (IsDamagedGEDCOMLine(line)) {
                keptLevel = kept.constLast().level + 1;
                if (damagedBelow == kNoLevel && damagedAt < 0) damagedAt = keptLevel;
            }
        } else {
            if (damagedAt >= 0) {
                damagedBelow = std::max(1, line.level - 1);
                damagedShift = damagedBelow <= level ? damagedAt - (damagedBelow + shift) : 0;
                damagedAt = -1;
            }
            if (line.level > damagedBelow)
                keptLevel += damagedShift;
            else
                damagedBelow = kNoLevel;
        }
        kept.append(keptLine(context, keptLevel, line, pending));
    }
    PushBackGEDCOMLine(context);
    if (noteText) noteText->finish();
    context.SkippedLineCount += skipped;
    NoteGEDCOMNoteBelowLink(context, record, note, firstLine);
    // Lines that go nowhere but into a note reserve no ids of links to nothing.
    if (note || !into) {
        if (pending) {
            QStringList text = noteLinesOf(kept.data(), kept.size(),
                                           p.text ? &p.text->constFirst() : nullptr, p.trimmedFirst);
            p.text.reset(new QStringList(std::move(text)));
            addPending(context, record, nullptr, 0, std::move(p), firstLine);
        }
        ForgetKeptTargets(&kept);
        // The list made for lines that all went into a note would stay empty: in a file
        // of other programs' exports nearly every person and citation made one.
        if (record && into && into == record->KeptLines() && context.anchorList != into)
            record->FreeKeptLinesWhenEmpty();
        return;
    }
    const qsizetype from = into->size();
    if (!anchorTag.isEmpty()) AppendKeptAnchor(context, *into, anchorTag, anchorValue);
    p.anchored = into->size() > from;
    into->append(std::move(kept));
    if (pending) addPending(context, record, into, from, std::move(p), firstLine);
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

void TakePendingUnknownNote(TGedReadContext &context, TPendingUnknownNote &&p, quint32 mark,
                            int treeNotes, int linksBefore)
{
    if (TRecordWithNotes *holder = std::exchange(p.aheadHolder, nullptr))
        p.holder = pendingHolder(context, holder);
    p.treeNotes = treeNotes;
    if (p.belowLink >= 0) p.belowLink += linksBefore;
    TKeptLines *into = p.into;
    const qsizetype from = p.from;
    MakeRoomApartForLargeList(context.PendingUnknownNotes);
    context.PendingUnknownNotes.append(std::move(p));
    if (!into) return;
    const auto number = quint32(context.PendingUnknownNotes.size());
    // A line put before them since (an event's own tag) moved them further on.
    for (qsizetype i = from; i < into->size(); ++i)
        if (into->at(i).pending == mark) (*into)[i].pending = number;
}

namespace
{

// While it lives, the notes the calling thread makes stay out of their tree's list: the
// thread counts as building ahead. The settling enters them in file order afterwards.
class TNotesMadeApart
{
public:
    explicit TNotesMadeApart(double stamp) : outer(RecordBuildingAhead)
    {
        made.stamp = stamp;
        RecordBuildingAhead = &made;
    }
    ~TNotesMadeApart() { RecordBuildingAhead = outer; }
    TNotesMadeApart(const TNotesMadeApart &) = delete;
    TNotesMadeApart &operator=(const TNotesMadeApart &) = delete;
    // The list of the notes made is of no use: the settling keeps its own.
    void forget() { made.made.clear(); }

private:
    TRecordBuiltAhead made;
    TRecordBuiltAhead *const outer;
};

// A note to go among its holder's, after the notes the holder had then (holderNotes);
// it counts the holder already.
struct TNoteOfHolder {
    TRecordWithNotes *holder;
    TNote *note;
    int holderNotes;
};

// Inserts notes, those of a holder together and in file order, among their holders'.
void insertNotesOfHolders(const std::vector<TNoteOfHolder> &notes)
{
    // The holders lie all over the heap: each is asked for well before its turn, so
    // that the misses overlap.
    constexpr size_t kAhead = 8;
    const auto prefetch = [&](size_t i) {
        if (i < notes.size()) notes[i].holder->PrefetchNotes();
    };
    for (size_t i = 0; i < kAhead; ++i)
        prefetch(i);
    QList<std::pair<int, TNote *>> notesOfHolder;
    for (size_t i = 0; i < notes.size();) {
        TRecordWithNotes *holder = notes[i].holder;
        notesOfHolder.clear();
        for (; i < notes.size() && notes[i].holder == holder; ++i, prefetch(i + kAhead - 1))
            notesOfHolder.append(
                {std::max(notes[i].holderNotes, notesOfHolder.isEmpty() ? 0 : notesOfHolder.constLast().first),
                 notes[i].note});
        holder->InsertNotes(notesOfHolder);
    }
}

// The work of the answer Yes over the pending data, in shares that several threads take.
struct TSettleYes {
    TGedReadContext &context;
    QList<TPendingUnknownNote> &pending;
    // The notes, by the data they are made of; each data's by the one thread that
    // goes through its list.
    std::vector<TNote *> made;
    // The links kept until they resolve, by the list they go into (sorted by it).
    std::vector<std::pair<const TKeptLines *, TPendingKeptLink *>> linksOf;
    // The holders with data outside their own list, whose notes are gathered once all
    // are made. Those of the others are gathered with their list.
    QSet<const TRecordWithNotes *> spread;
    double stamp = 0;

    static bool live(const TPendingUnknownNote &p) { return p.holder != kHolderGone; }

    // The number of a line's data, when the line is where that data put it; else 0.
    quint32 owner(const TKeptLine &line, const TKeptLines *list) const
    {
        const quint32 n = line.pending;
        return n > 0 && n <= quint32(pending.size()) && pending.at(n - 1).into == list &&
                       live(pending.at(n - 1))
                   ? n
                   : 0;
    }

    void makeNote(qsizetype i, QStringList &&text)
    {
        if (TNote *note = made[size_t(i)]) {
            note->Text.append(std::move(text));
            return;
        }
        auto *note = new TNote({}, context.tree);
        note->Text = std::move(text);
        made[size_t(i)] = note;
    }

    // Takes the data's lines out of one list and makes their notes. Lines that named
    // records go to targets, to be forgotten. A list left empty is freed when it is a
    // holder's own: no other thread looks at that holder's list meanwhile. texts is room
    // the calling thread reuses.
    void settleList(TKeptLines &lines, std::vector<bool> &stays, TKeptLines &targets,
                    std::vector<std::pair<quint32, QStringList>> &texts,
                    std::vector<TNoteOfHolder> &ofHolders)
    {
        const TKeptLines *list = &lines;
        const qsizetype size = lines.size();
        // Per line, whether it stays. From the end, so that an anchor knows whether
        // lines of other data stand below it.
        stays.assign(size_t(size), false);
        qsizetype staying = 0;
        int levelBelow = 0; // of the next line that stays; 0 for none
        for (qsizetype i = size - 1; i >= 0; --i) {
            const TKeptLine &line = lines.at(i);
            const bool stay = !owner(line, list) || (IsKeptAnchor(line) && levelBelow > 1);
            stays[size_t(i)] = stay;
            if (stay) {
                levelBelow = line.level;
                ++staying;
            }
        }
        // The lines of the notes, in one pass: each data's lines stand together.
        TKeptLines kept;
        kept.reserve(staying);
        TRecordWithNotes *listHolder = nullptr;
        texts.clear();
        const auto keepOrDrop = [&](qsizetype i) {
            if (stays[size_t(i)])
                kept.append(std::move(lines[i]));
            else if (KeptTargetNumber(lines.at(i)) >= 0)
                targets.append(std::move(lines[i]));
        };
        for (qsizetype i = 0; i < size;) {
            const quint32 n = owner(lines.at(i), list);
            if (!n) {
                keepOrDrop(i++);
                continue;
            }
            qsizetype end = i + 1;
            while (end < size && lines.at(end).pending == n)
                ++end;
            const TPendingUnknownNote &p = pending.at(n - 1);
            if (p.holderList) listHolder = p.aheadHolder;
            const qsizetype at = p.anchored ? i + 1 : i;
            if (!p.noNote && at < end)
                texts.emplace_back(n - 1, noteLinesOf(lines.data() + at, end - at,
                                                      p.text ? &p.text->constFirst() : nullptr,
                                                      p.trimmedFirst));
            for (; i < end; ++i) {
                lines[i].pending = 0;
                keepOrDrop(i);
            }
        }
        // The links kept until they resolve go where they would have gone among the
        // lines that stay.
        const auto links = std::equal_range(
            linksOf.cbegin(), linksOf.cend(), std::pair(list, nullptr),
            [](const auto &a, const auto &b) { return std::less<>()(a.first, b.first); });
        if (links.first != links.second) {
            QList<qsizetype> before(size + 1, 0);
            for (qsizetype i = 0; i < size; ++i)
                before[i + 1] = before[i] + (stays[size_t(i)] ? 1 : 0);
            // A link's place is counted after the marks, which stay.
            const qsizetype marks = KeptMarksAtStart(lines);
            for (auto link = links.first; link != links.second; ++link)
                link->second->at = before[std::clamp<qsizetype>(link->second->at + marks, 0, size)] - marks;
        }
        // The lines go before the notes come: the notes take the memory the lines had.
        lines = std::move(kept);
        // A holder whose lines all became notes keeps no list, as with "always".
        if (lines.isEmpty() && listHolder) listHolder->FreeKeptLinesWhenEmpty();
        for (auto &[n, text] : texts)
            makeNote(n, std::move(text));
        // The holder's notes, together and in file order, when all its data was here.
        if (!listHolder || texts.empty() || spread.contains(listHolder)) return;
        std::sort(texts.begin(), texts.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t t = 0; t < texts.size(); ++t) {
            const quint32 n = texts[t].first;
            if (t > 0 && texts[t - 1].first == n) continue; // one note of two runs of lines
            // Data in its holder's own list: that holder, whose data all stood here.
            if (const TPendingUnknownNote &p = pending.at(n);
                p.holderList && p.aheadHolder == listHolder) {
                ++made[n]->data.usage;
                ofHolders.push_back({listHolder, made[n], p.holderNotes});
            }
        }
    }
};

} // namespace

void SettleUnknownDataQuestion(TGedReadContext &context, int threads)
{
    if (context.UnknownDataAnswer != 3) return;
    QList<TPendingUnknownNote> pending = std::exchange(context.PendingUnknownNotes, {});
    // Each data's holder in place of its index. Data whose holder has gone went with
    // it (its lines too).
    for (TPendingUnknownNote &p : pending)
        if (p.holder >= 0) {
            p.aheadHolder = context.PendingHolders.Live(p.holder);
            if (!p.aheadHolder) p.holder = kHolderGone;
        }
    context.PendingHolders.Clear();
    const auto live = &TSettleYes::live;
    // The data kept nowhere, and the holders with data outside their own list.
    std::vector<quint32> nowhere;
    QSet<const TRecordWithNotes *> spread;
    const TRecordWithNotes *spreadLast = nullptr;
    qsizetype notes = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const TPendingUnknownNote &p = pending.at(i);
        if (!live(p) || p.noNote) continue;
        ++notes;
        if (!p.into) nowhere.push_back(quint32(i));
        // A holder's data comes together: its holder goes in once.
        if (!p.holderList && p.aheadHolder && p.aheadHolder != spreadLast)
            spread.insert(spreadLast = p.aheadHolder);
    }
    const bool yes = ConfirmYesNo(kUnknownDataQuestion, GetText(kUnknownDataCount).arg(notes));
    context.UnknownDataAnswer = yes ? 1 : 2;
    // The lists the data's lines went into, each once.
    std::vector<TKeptLines *> lists;
    for (const TPendingUnknownNote &p : std::as_const(pending))
        if (p.into && live(p) && (lists.empty() || lists.back() != p.into)) lists.push_back(p.into);
    threads = std::max(threads, 1);
    SortUniqueOnThreads(lists, threads);
    // A few shares per thread, so that a thread slowed down holds up little.
    const auto sharesOf = [threads](size_t count) {
        return std::clamp<size_t>(count, 1, size_t(threads) * 4);
    };
    const auto cut = [](size_t count, size_t shares, size_t share) {
        return std::pair(count * share / shares, count * (share + 1) / shares);
    };
    // A large settling makes more notes than the memory its lines give back on the
    // thread's own heap: the heap would grow a page at a time as the notes come, each
    // page a fault (on a virtual machine a trip through the host), and the threads wait
    // on each other's growth. A share that needs much grows it once, in large pages.
    const auto reserveHeapFor = [](size_t bytes) {
        constexpr size_t kWorthIt = size_t(4) << 20;
        // Below the size the allocator maps on its own, which would go back at once.
        constexpr size_t kMost = size_t(24) << 20;
        if (bytes >= kWorthIt) zolt::reserveThreadHeap(std::min(bytes, kMost), true);
    };
    // What a note made of unknown data takes besides its lines' text: the note and its
    // list of lines.
    constexpr size_t kNoteBytes = sizeof(TNote) + 64;
    if (!yes) {
        // The lines stay as they are.
        const size_t shares = sharesOf(lists.size());
        RunGEDCOMShares(threads, shares, [&](size_t share) {
            const auto [from, to] = cut(lists.size(), shares, share);
            for (size_t l = from; l < to; ++l)
                for (TKeptLine &line : *lists[l])
                    line.pending = 0;
        });
        return;
    }
    TSettleYes settle{context, pending, std::vector<TNote *>(size_t(pending.size()), nullptr), {},
                      std::move(spread)};
    {
        // The holders lie all over the heap: looked at on several threads.
        TPendingKeptLink *const links = context.PendingKeptLinks.data();
        const size_t count = size_t(context.PendingKeptLinks.size());
        const size_t shares = sharesOf(count);
        std::vector<decltype(settle.linksOf)> found(shares);
        RunGEDCOMShares(threads, shares, [&](size_t share) {
            const auto [from, to] = cut(count, shares, share);
            for (size_t i = from; i < to; ++i)
                if (const TRecord *holder = links[i].holder.get(); holder && holder->KeptLines())
                    found[share].emplace_back(holder->KeptLines(), &links[i]);
        });
        for (const auto &share : found)
            settle.linksOf.insert(settle.linksOf.end(), share.cbegin(), share.cend());
        // Each link once: no repeats to drop.
        SortUniqueOnThreads(settle.linksOf, threads);
    }
    settle.stamp = context.tree ? context.tree->LoadingStamp() : 0;
    // The notes of the lists, each list on one thread, then those of the data kept nowhere.
    // The notes the lists' holders get, by share: a holder's together.
    std::vector<std::vector<TNoteOfHolder>> ofHolders;
    {
        const size_t shares = sharesOf(lists.size());
        std::vector<TKeptLines> targets(shares);
        ofHolders.resize(shares);
        // No anchor found before is looked for in a list that goes.
        context.anchorList = nullptr;
        // The lists in address order: the threads take shares far apart, in other
        // heaps, so that they free into and take from the same heap seldom at once.
        const size_t perThread = shares / size_t(threads);
        const auto spreadShare = [&](size_t share) {
            return shares == perThread * size_t(threads)
                       ? share % size_t(threads) * perThread + share / size_t(threads)
                       : share;
        };
        // On several threads a holder gets its notes as its list is settled, while it is
        // at hand; on one, in a pass of its own after, which keeps the peak lower.
        const bool atHand = threads > 1;
        RunGEDCOMShares(threads, shares, [&](size_t taken) {
            TNotesMadeApart apart(settle.stamp);
            std::vector<bool> stays;
            std::vector<std::pair<quint32, QStringList>> texts;
            const size_t share = spreadShare(taken);
            const auto [from, to] = cut(lists.size(), shares, share);
            if (to > from) reserveHeapFor(size_t(notes) * (to - from) / lists.size() * kNoteBytes);
            for (size_t l = from; l < to; ++l) {
                // The lists, their lines and the lines' values lie all over the heap:
                // each is asked for a few lists ahead, once its address is known.
                if (l + 8 < to) __builtin_prefetch(lists[l + 8]);
                if (l + 4 < to) __builtin_prefetch(lists[l + 4]->constData());
                if (l + 2 < to)
                    for (const TKeptLine &line : std::as_const(*lists[l + 2]))
                        __builtin_prefetch(line.value.constData());
                settle.settleList(*lists[l], stays, targets[share], texts, ofHolders[share]);
                apart.forget();
                if (atHand) {
                    insertNotesOfHolders(ofHolders[share]);
                    ofHolders[share].clear();
                }
            }
        });
        for (const TKeptLines &lines : targets)
            ForgetKeptTargets(&lines);
    }
    if (!nowhere.empty()) {
        const size_t shares = sharesOf(nowhere.size());
        RunGEDCOMShares(threads, shares, [&](size_t share) {
            TNotesMadeApart apart(settle.stamp);
            const auto [from, to] = cut(nowhere.size(), shares, share);
            for (size_t i = from; i < to; ++i) {
                TPendingUnknownNote &p = pending[nowhere[i]];
                settle.makeNote(nowhere[i], p.text ? std::move(*p.text) : QStringList());
                apart.forget();
            }
        });
    }
    // Each note goes where the answer "always" would have put it: among its holder's
    // notes, the tree's and those below a link. What that takes of the data, in file
    // order; the data itself goes first, so that the notes' lists take its memory.
    std::vector<TNote *> made = std::exchange(settle.made, {});
    std::vector<int> treeNotesOf; // of the notes made, in file order, then in made
    std::vector<TNoteOfHolder> ofSpread;
    {
        treeNotesOf.reserve(size_t(std::count_if(made.cbegin(), made.cend(), [](TNote *n) { return n; })));
        int treeNotes = 0;
        // Whether the note of data was gathered with its list. A holder's data comes
        // together: its holder is looked up once.
        const TRecordWithNotes *lastHolder = nullptr;
        bool lastSpread = false;
        const auto insertedWithList = [&](const TPendingUnknownNote &p) {
            if (!p.holderList || !p.aheadHolder) return false;
            if (p.aheadHolder != lastHolder) {
                lastHolder = p.aheadHolder;
                lastSpread = settle.spread.contains(lastHolder);
            }
            return !lastSpread;
        };
        for (qsizetype i = 0; i < pending.size(); ++i) {
            TNote *note = made[size_t(i)];
            if (!note) continue;
            const TPendingUnknownNote &p = pending.at(i);
            // Among the tree's notes, no note goes before the one made before it.
            treeNotes = std::max(p.treeNotes, treeNotes);
            made[treeNotesOf.size()] = note;
            treeNotesOf.push_back(treeNotes);
            if (p.holder >= 0 && p.aheadHolder && !insertedWithList(p)) {
                ++note->data.usage;
                ofSpread.push_back({p.aheadHolder, note, p.holderNotes});
            }
            if (p.belowLink >= 0 && p.belowLink < context.PendingKeptLinks.size())
                context.PendingKeptLinks[p.belowLink].notesBelow.append(TRecordRef<TNote>(note));
        }
        made.resize(treeNotesOf.size());
    }
    pending = {};
    // Each holder's notes on one thread: the lists' holders by the share that gathered
    // them, the others (their data came in several places) on this one, gathered.
    std::stable_sort(ofSpread.begin(), ofSpread.end(),
                     [](const TNoteOfHolder &a, const TNoteOfHolder &b) {
                         return std::less<>()(a.holder, b.holder);
                     });
    RunGEDCOMShares(threads, ofHolders.size() + 1, [&](size_t share) {
        std::vector<TNoteOfHolder> &notes = share < ofHolders.size() ? ofHolders[share] : ofSpread;
        // A holder's list of notes grows by a pointer per note, one list per holder at most.
        reserveHeapFor(notes.size() * 64);
        insertNotesOfHolders(notes);
        notes = {};
    });
    if (TFamTree *tree = context.tree; tree && !made.empty()) {
        // The new notes are not in the list yet: it grows by them, and from its end the
        // notes it had move up to make room where the new ones go.
        QList<TNote *> &list = tree->Notes;
        const qsizetype had = list.size();
        qsizetype old = had;
        list.reserve(had + qsizetype(made.size()));
        list.resize(had + qsizetype(made.size()));
        TNote **const notes = list.data();
        qsizetype to = list.size();
        for (size_t i = made.size(); i-- > 0;) {
            // Its place: after the notes the tree had then, before the next new one.
            const qsizetype before = std::min<qsizetype>(treeNotesOf[i], had);
            while (old > before)
                notes[--to] = notes[--old];
            notes[--to] = made[i];
        }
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

void AppendAheadLogLine(std::string &log, int line, std::string_view text)
{
    const qint32 header[2] = {qint32(line), qint32(text.size())};
    log.append(reinterpret_cast<const char *>(header), sizeof header);
    log.append(text);
}
