#include "gedcom/GEDCOMfileWriteRecords.h"

#include "gedcom/GEDCOMfileFamily.h"
#include "gedcom/GEDCOMfileKept.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileWriteLines.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/CodePages.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>

// What an event needs of the place it names.
struct TGEDCOMPlaceEntry {
    TLocation *place = nullptr;
    bool empty = true;
    // LATI and LONG lines without level, empty when not set.
    QString latitude;
    QString longitude;
};

// The first place of each name in the tree's place list, as TLocations::Find gives
// it, with its coordinate lines made once: a tree has many events, and a linear
// search per event would cost seconds.
struct TGEDCOMPlaceIndex {
    // Place names are short; FNV-1a hashes them several times faster than qHash.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(QStringView name) const noexcept
        {
            size_t h = 14695981039346656037ull;
            for (const QChar c : name)
                h = (h ^ c.unicode()) * 1099511628211ull;
            return h;
        }
    };

    const void *data = nullptr;
    qsizetype size = -1;
    std::unordered_map<QString, TGEDCOMPlaceEntry, NameHash, std::equal_to<>> byName;
};

namespace
{

// Ids

const QByteArray *validId(const QByteArray &id)
{
    return id.isEmpty() ? nullptr : &id;
}

// Each answers the id when the record is written in this write, else nil.
const QByteArray *personId(const TIndividual *p)
{
    const TIndividualTempExport *t = p ? p->TempExport() : nullptr;
    return t ? validId(t->xref_id) : nullptr;
}

const QByteArray *familyId(const TFamily *f, const TGEDCOMWriteOptions &o)
{
    if (!f || !f->xrec || !(o.WholeTree || f->export_tag)) return nullptr;
    return validId(f->xrec->export_id);
}

const QByteArray *noteId(const TNote *n, const TGEDCOMWriteOptions &o)
{
    if (!n || !(o.WholeTree || n->data.export_tag)) return nullptr;
    return validId(n->data.export_id);
}

const QByteArray *mediumId(const TMultimedia *m, const TGEDCOMWriteOptions &o)
{
    if (!m || !(o.WholeTree || m->export_tag) || m->xref_id == "@TEMPORARY@") return nullptr;
    return validId(m->xref_id);
}

const QByteArray *sourceId(const TSource *s, const TGEDCOMWriteOptions &o)
{
    if (!s || !s->xrec || !(o.WholeTree || s->export_tag)) return nullptr;
    return validId(s->xrec->xref_id);
}

const QByteArray *repositoryId(const TRepository *r, const TGEDCOMWriteOptions &o)
{
    if (!r || !r->xrec || !(o.WholeTree || r->export_tag)) return nullptr;
    return validId(r->xrec->export_id);
}

const QByteArray *placeId(const TLocation *l, const TGEDCOMWriteOptions &o)
{
    if (!l || !l->xrec || !(o.WholeTree || l->export_tag)) return nullptr;
    return validId(l->xrec->export_id);
}

// Lines. The line writer joins the parts of a line as it encodes them, so the common
// lines build no text of their own.

void writeLine(TGEDCOMOutput &out, int level, QStringView text)
{
    out.WriteGEDCOMLine(level, text);
}

// tag (with its blank) and text, as one line.
void writeLine(TGEDCOMOutput &out, int level, QStringView tag, QStringView text)
{
    out.WriteGEDCOMLineParts(level, {tag, text});
}

void writeLine(TGEDCOMOutput &out, int level, QStringView tag, QLatin1StringView text)
{
    out.WriteGEDCOMLineParts(level, {tag, text});
}

void writeNumber(TGEDCOMOutput &out, int level, QStringView tag, qint64 n)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    writeLine(out, level, tag, QLatin1StringView(digits, r.ptr - digits));
}

void writePointer(TGEDCOMOutput &out, int level, QStringView tag, const QByteArray &id)
{
    writeLine(out, level, tag, QLatin1StringView(id));
}

void writeValue(TGEDCOMOutput &out, int level, QStringView tag, QStringView value)
{
    out.WriteGEDCOMValue(level, tag, value);
}

// A date text is Windows-1252; the words of a date phrase may go beyond ASCII.
void writeDate(TGEDCOMOutput &out, int level, const QByteArray &date)
{
    for (const char c : date)
        if (static_cast<unsigned char>(c) >= 0x80) {
            writeValue(out, level, u"DATE", DecodeCodePage(TCodePage::Windows1252, date));
            return;
        }
    if (date.size() > 200)
        writeValue(out, level, u"DATE", QString::fromLatin1(date));
    else
        writeLine(out, level, u"DATE ", QLatin1StringView(date));
}

// The record line: id, blank and tag.
void writeRecordLine(TGEDCOMOutput &out, const QByteArray &id, QStringView tag)
{
    out.WriteGEDCOMLineParts(0, {QLatin1StringView(id), tag});
}

bool isBlank(const QStringList &lines)
{
    for (const QString &l : lines)
        if (!QStringView(l).trimmed().isEmpty()) return false;
    return true;
}

// Tags of the event codes as texts; "----" (no code) is written as EVEN.
const QString &eventTag(TEventCode code)
{
    static const std::array<QString, EventCodeCount> tags = [] {
        std::array<QString, EventCodeCount> t;
        for (int i = 0; i < EventCodeCount; ++i)
            t[i] = QString::fromLatin1(EventTags[i]);
        t[evNONE] = QStringLiteral("EVEN");
        return t;
    }();
    return tags[code < EventCodeCount ? code : evEVEN];
}

bool isAttribute(TEventCode code)
{
    return code >= evCAST && code <= evTITL;
}

// Events whose line value is read as their type (or a family's status), not as "Y".
bool isStatusCode(TEventCode code)
{
    return code == evEVEN || code == evMARR || code == evDIV;
}

// A divorce the family's events write as "DIV N": the family is not divorced.
bool divorceWrittenNo(TEvent *ev)
{
    return ev && ev->code == evDIV && !ev->happened && ev->eventtype.isEmpty() &&
           ev->detail().isEmpty();
}

// An event line that would hold no line below it: read again, a status word on it is
// all it says.
bool holdsNothing(TEvent *ev)
{
    const TKeptLines *kept = ev->KeptLines();
    return ev->Empty() && (!kept || kept->isEmpty()) && ev->Agency().isEmpty() && !ev->Age() &&
           !ev->HusbAge() && !ev->WifeAge() && ev->restriction == resNone && ev->UIDCount() == 0 &&
           ev->GetUserReferenceCount() == 0 && ev->AutomatedRecordID().isEmpty();
}

// Shared parts of records

// Answers how many were written. One pass over the reference numbers: a record
// holds them in one list with its other numbers.
int writeUIDs(TGEDCOMOutput &out, int level, const TRecord *rec)
{
    const TReferenceNumbers *numbers = rec->ReferenceNumbers();
    if (!numbers) return 0;
    int n = 0;
    for (const TReferenceNumber *r : *numbers) {
        if (r->refclass != rnUID) continue;
        char hex[UIDHexLength];
        UIDToHex(static_cast<const TUIDReferenceNumber *>(r)->UID, hex);
        writeLine(out, level, u"_UID ", QLatin1StringView(hex, UIDHexLength));
        ++n;
    }
    return n;
}

void writeRestriction(TGEDCOMOutput &out, int level, TRestrictionNotice restriction)
{
    switch (restriction) {
    case resConfidential:
        writeLine(out, level, u"RESN confidential");
        break;
    case resLocked:
        writeLine(out, level, u"RESN locked");
        break;
    case resPrivacy:
        writeLine(out, level, u"RESN privacy");
        break;
    default:
        break;
    }
}

// REFN with TYPE.
void writeRefns(TGEDCOMOutput &out, int level, const TRecord *rec)
{
    const int n = rec->GetUserReferenceCount();
    for (int i = 0; i < n; ++i) {
        writeLine(out, level, u"REFN ", rec->UserReferenceNumber(i));
        const QString type = rec->UserReferenceType(i);
        if (!type.isEmpty()) writeLine(out, level + 1, u"TYPE ", type);
    }
}

// RIN, then REFN with TYPE.
void writeRinAndRefns(TGEDCOMOutput &out, int level, const TRecord *rec)
{
    if (!rec->ReferenceNumbers()) return;
    const QString rin = rec->AutomatedRecordID();
    if (!rin.isEmpty()) writeLine(out, level, u"RIN ", rin);
    writeRefns(out, level, rec);
}

// Each note mark kept below an anchor of lines for the line (tag, and target for a
// link), with its index and the record it names, until fn answers false.
template <class Fn>
void forEachNoteMark(const TKeptLines *lines, QStringView tag, const TRecord *target, Fn fn)
{
    if (!lines) return;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const TKeptLine &anchor = lines->at(i);
        if (!IsKeptAnchor(anchor) || KeptLineTag(anchor) != tag) continue;
        TRecord *r = nullptr;
        TMultimedia *m = nullptr;
        KeptTargetOf(KeptTargetNumber(anchor), r, m);
        if (r != target) continue;
        for (qsizetype j = i + 1; j < lines->size() && lines->at(j).level > anchor.level; ++j) {
            if (!IsKeptNoteMark(lines->at(j))) continue;
            KeptTargetOf(KeptTargetNumber(lines->at(j)), r, m);
            if (!fn(j, r)) return;
        }
    }
}

// The notes of rec that were read below the line an anchor of lines stands for
// (tag, and target for a link), and that rec still has, in rec's order.
QList<const TNote *> notesReadBelow(const TRecordWithNotes *rec, const TKeptLines *lines,
                                    QStringView tag, const TRecord *target)
{
    QList<const TNote *> marked;
    forEachNoteMark(lines, tag, target, [&marked](qsizetype, const TRecord *r) {
        if (auto *note = dynamic_cast<const TNote *>(r)) marked.append(note);
        return true;
    });
    if (marked.isEmpty()) return marked;
    QList<const TNote *> held;
    for (int i = 0; i < rec->NotesCount(); ++i)
        if (marked.contains(rec->Note(i)) && !held.contains(rec->Note(i))) held.append(rec->Note(i));
    return held;
}

// Whether a kept line's guard names a note, which goes back through its holder's notes;
// a link to nothing or to another kind of record goes back as a line of its own.
bool namesNote(const TKeptLine &line)
{
    TRecord *r = nullptr;
    TMultimedia *m = nullptr;
    const int number = KeptTargetNumber(line);
    KeptTargetOf(number, r, m);
    return !KeptTargetUnresolved(number) && !m && (!r || dynamic_cast<TNote *>(r));
}

} // namespace

// Kept lines

const QByteArray *TGEDCOMRecordWriter::keptTargetId(int number) const
{
    if (number < 0) return nullptr;
    TRecord *r = nullptr;
    TMultimedia *m = nullptr;
    KeptTargetOf(number, r, m);
    if (m) return mediumId(m, options);
    if (!r) return nullptr;
    if (auto *p = dynamic_cast<TIndividual *>(r)) return personId(p);
    if (auto *f = dynamic_cast<TFamily *>(r)) return familyId(f, options);
    if (auto *n = dynamic_cast<TNote *>(r)) return noteId(n, options);
    if (auto *s = dynamic_cast<TSource *>(r)) return sourceId(s, options);
    if (auto *rp = dynamic_cast<TRepository *>(r)) return repositoryId(rp, options);
    if (auto *l = dynamic_cast<TLocation *>(r)) return placeId(l, options);
    if (r == tree.FileSubmitter) {
        static const QByteArray submitter = QByteArrayLiteral("@SUBM@");
        return &submitter;
    }
    return nullptr;
}

bool TGEDCOMRecordWriter::isSaveId(const QString &value)
{
    if (!saveIds) {
        saveIds = std::make_unique<QSet<QByteArray>>();
        const auto add = [this](const QByteArray *id) {
            if (id) saveIds->insert(*id);
        };
        for (const TIndividual *p : std::as_const(tree.INDIviduals))
            add(personId(p));
        for (const TFamily *f : std::as_const(tree.FAMilies))
            add(familyId(f, options));
        for (const TNote *n : std::as_const(tree.Notes))
            add(noteId(n, options));
        for (const TSource *s : std::as_const(tree.SOURces))
            add(sourceId(s, options));
        for (const TRepository *r : std::as_const(tree.REPOsitories))
            add(repositoryId(r, options));
        for (const TMultimedia *m : std::as_const(tree.Multimedias))
            add(mediumId(m, options));
        for (const TLocation *l : std::as_const(tree.Locations))
            add(placeId(l, options));
        saveIds->insert(QByteArrayLiteral("@SUBM@"));
    }
    return saveIds->contains(value.toUtf8());
}

void TGEDCOMRecordWriter::writeKept(int level, int shift, const TKeptLines &lines,
                                    qsizetype from, qsizetype to, bool records)
{
    bool first = true;
    int leftOut = -1; // the level of a line left out, whose lines below go with it
    int before = level; // the level the line before was written at
    QString text;
    for (qsizetype i = from; i < to; ++i) {
        const TKeptLine &line = lines.at(i);
        if (leftOut >= 0 && line.level > leftOut) continue;
        leftOut = -1;
        // In a record's own list level 0 marks the tag of an event line, and an
        // anchor goes with the link the record writes itself.
        if (!records && line.level < 1) continue;
        if (!records && IsKeptAnchor(line)) {
            leftOut = line.level;
            continue;
        }
        const bool pointer = IsGEDCOMPointer(line.value);
        const QByteArray *id = nullptr;
        if (pointer && line.level > 0 && !keptIds.contains(line.value)) {
            const int number = KeptTargetNumber(line);
            id = keptTargetId(number);
            // A link to nothing goes back as it was read, unless a record of this
            // save has that id; one whose record has gone since goes.
            if (!id && !(KeptTargetUnresolved(number) && !isSaveId(line.value))) {
                leftOut = line.level;
                continue;
            }
        }
        // Level 0 only in the tree's list of records. The first line opens the
        // structure; below it levels go as they were read, skipped levels included:
        // closing a gap would give a line a parent it did not have.
        const int lowest = line.level == 0 ? level - 1 : level;
        const QStringView tag = KeptLineTag(line);
        // A line read without a level goes as the continuation of the line before it,
        // one level below that line, not at the level it was given.
        // No deeper than a level of two digits, which is all a read takes for a level:
        // a line of level 100 would read back as text without a level.
        const int at = std::min(first                                    ? lowest
                                : tag.isEmpty() && !line.value.isEmpty() ? before + 1
                                                                         : std::max(line.level + shift, lowest),
                                99);
        first = false;
        before = at;
        text.resize(0);
        qsizetype head = 0; // the characters before the value
        if (at == 0 && line.value.startsWith(u'@') && !line.value.contains(u' ')) {
            // A record line with its id as it was read, a blank one too: "0 @X1@ TAG".
            // A value with blanks stood after the tag, as a stray byte after the level
            // leaves it: so it reads back.
            text.append(line.value).append(u' ').append(tag);
            head = text.size();
        } else {
            // A line of a level alone stays one; a text without a tag (a line
            // without a level read as the one before's continuation) goes as CONT.
            text.append(tag.isEmpty() && !line.value.isEmpty() ? QStringView(u"CONT") : tag);
            if (id) {
                text.append(u' ').append(QLatin1StringView(*id));
            } else if (!line.value.isEmpty()) {
                text.append(u' ');
                // A text that begins with "@" was read from "@@".
                if (line.value.startsWith(u'@') && !pointer && !line.value.startsWith(u"@#"))
                    text.append(u'@');
                head = text.size();
                text.append(line.value);
            }
        }
        // An id as read is not cut, however long: cut, it would read back as a text.
        // Nor is a longer text: what does not fit goes on in CONC lines, and a tag
        // longer than a line stays whole. A record line goes whole: below another
        // program's record line a CONC line would make the record a note.
        if ((pointer && !id) || at == 0)
            out.WriteGEDCOMLine(at, text, true);
        else
            out.WriteGEDCOMLineAsRead(at, text, head > 0 ? head : text.size());
    }
}

void TGEDCOMRecordWriter::WriteKeptLines(int level, const TKeptLines *lines)
{
    if (lines) writeKept(level, level - 1, *lines, 0, lines->size(), false);
}

void TGEDCOMRecordWriter::WriteKeptRecords(bool first)
{
    const TKeptLines &lines = tree.KeptRecords;
    const qsizetype split = std::clamp<qsizetype>(tree.KeptRecordsFirst, 0, lines.size());
    if (first)
        writeKept(1, 0, lines, 0, split, true);
    else
        writeKept(1, 0, lines, split, lines.size(), true);
}

bool TGEDCOMRecordWriter::WriteSubmitterAsRead(const TSubmitter *submitter)
{
    const TKeptLines *lines = submitter ? submitter->KeptLines() : nullptr;
    if (!lines) return false;
    const QString key = GEDCOMSubmitterKey(*submitter);
    const bool asRead = std::any_of(lines->cbegin(), lines->cend(), [&key](const TKeptLine &l) {
        return l.level == 1 && IsKeptAnchor(l) && KeptLineTag(l) == u"SUBM" && l.value == key;
    });
    if (!asRead) return false;
    // Each line keeps the level it was read at, the first of a structure too: a line
    // at a level the file skipped (a NOTE with CONT lines below it) would read back,
    // one level higher, as the submitter's own note.
    for (const qsizetype i : anchorsTagged(*lines, u"SUBM")) {
        const TKeptLine &anchor = lines->at(i);
        if (anchor.value != key) continue;
        qsizetype end = i + 1;
        while (end < lines->size() && lines->at(end).level > anchor.level)
            ++end;
        for (qsizetype from = i + 1; from < end;) {
            qsizetype to = from + 1;
            while (to < end && lines->at(to).level > lines->at(from).level)
                ++to;
            writeKept(lines->at(from).level - anchor.level, -anchor.level, *lines, from, to, false);
            from = to;
        }
    }
    return true;
}

void TGEDCOMRecordWriter::writeAnchored(int level, const TKeptLines *lines, QStringView tag,
                                        const TRecord *record, const TMultimedia *medium,
                                        QStringView leaveOut, QStringView value, int linkNumber,
                                        bool andFurther)
{
    if (!lines) return;
    for (const qsizetype i : anchorsTagged(*lines, tag)) {
        const TKeptLine &anchor = lines->at(i);
        qsizetype end = i + 1;
        while (end < lines->size() && lines->at(end).level > anchor.level)
            ++end;
        const int number = KeptTargetNumber(anchor);
        TRecord *r = nullptr;
        TMultimedia *m = nullptr;
        KeptTargetOf(number, r, m);
        const bool structure =
            number < 0 && !record && !medium && (value.isNull() || anchor.value == value);
        const auto numbered = [&] {
            if (linkNumber < 0) return true;
            const int n = KeptAttendeeLinkNumber(anchor);
            return n == linkNumber || (andFurther && n > linkNumber);
        };
        if (structure || (m && m == medium) || (r && r == record && numbered())) {
            for (qsizetype from = i + 1; from < end;) {
                qsizetype to = from + 1;
                while (to < end && lines->at(to).level > lines->at(from).level)
                    ++to;
                if (leaveOut.isEmpty() || lines->at(from).level != anchor.level + 1 ||
                    KeptLineTag(lines->at(from)) != leaveOut || !namesNote(lines->at(from)))
                    writeKept(level, level - anchor.level - 1, *lines, from, to, false);
                from = to;
            }
        }
    }
}

void TGEDCOMRecordWriter::writeBelowLinksToNothing(int level, const TKeptLines &lines, QStringView tag,
                                                   bool withLine)
{
    // The lines read below a link to a record not in the file, or below a line of that
    // tag that named no record: the link the holder has now is the one they go below,
    // or they would be lost with the id. withLine: the holder has no link, and they go
    // below a line of the tag without the id (which no record of the save has).
    for (const qsizetype i : anchorsTagged(lines, tag)) {
        const TKeptLine &anchor = lines.at(i);
        const int number = KeptTargetNumber(anchor);
        TRecord *r = nullptr;
        TMultimedia *m = nullptr;
        KeptTargetOf(number, r, m);
        if (r || m) continue;
        qsizetype end = i + 1;
        while (end < lines.size() && lines.at(end).level > anchor.level)
            ++end;
        if (end == i + 1) continue;
        if (withLine) {
            if (IsGEDCOMPointer(anchor.value) || anchor.value.isEmpty())
                writeLine(out, level - 1, tag);
            else
                writeValue(out, level - 1, tag, anchor.value);
        }
        for (qsizetype from = i + 1; from < end;) {
            qsizetype to = from + 1;
            while (to < end && lines.at(to).level > lines.at(from).level)
                ++to;
            writeKept(level, level - anchor.level - 1, lines, from, to, false);
            from = to;
        }
    }
}

QList<qsizetype> TGEDCOMRecordWriter::anchorsTagged(const TKeptLines &lines, QStringView tag)
{
    const auto find = [&lines, tag] {
        QList<qsizetype> at;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const TKeptLine &anchor = lines.at(i);
            if (!IsKeptAnchor(anchor) || KeptLineTag(anchor) != tag) continue;
            at.append(i);
            while (i + 1 < lines.size() && lines.at(i + 1).level > anchor.level)
                ++i;
        }
        return at;
    };
    // A few lines are looked through at once.
    if (lines.size() <= 32) return find();
    if (anchorLines != &lines || anchorData != lines.constData() || anchorSize != lines.size()) {
        anchorLines = &lines;
        anchorData = lines.constData();
        anchorSize = lines.size();
        anchorsByTag.clear();
    }
    const QString key = tag.toString();
    if (const auto it = anchorsByTag.constFind(key); it != anchorsByTag.cend()) return *it;
    return anchorsByTag.insert(key, find()).value();
}

void TGEDCOMRecordWriter::writeRepeatedLinks(int level, const TKeptLines *lines, QStringView tag,
                                             const TRecord *target, const QByteArray &id)
{
    if (!lines || !target) return;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const TKeptLine &anchor = lines->at(i);
        if (anchor.level != 1 || !IsKeptAnchor(anchor)) continue;
        const QStringView t = KeptLineTag(anchor);
        if (t.size() != tag.size() + 1 || !t.startsWith(tag) || !t.endsWith(u'+')) continue;
        qsizetype end = i + 1;
        while (end < lines->size() && lines->at(end).level > anchor.level)
            ++end;
        TRecord *r = nullptr;
        TMultimedia *m = nullptr;
        KeptTargetOf(KeptTargetNumber(anchor), r, m);
        if (r == target) {
            QString head = tag.toString();
            head += u' ';
            writePointer(out, level, head, id);
            writeKept(level + 1, level - anchor.level, *lines, i + 1, end, false);
        }
        i = end - 1;
    }
}

bool TGEDCOMRecordWriter::hasAnchor(const TKeptLines *lines, QStringView tag, bool toNothing)
{
    if (!lines) return false;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const TKeptLine &l = lines->at(i);
        if (!IsKeptAnchor(l) || KeptLineTag(l) != tag) continue;
        if (!toNothing) {
            if (KeptTargetNumber(l) < 0) return true;
            continue;
        }
        // An anchor of a link to nothing (or of no pointer) with lines below it.
        TRecord *r = nullptr;
        TMultimedia *m = nullptr;
        KeptTargetOf(KeptTargetNumber(l), r, m);
        if (!r && !m && i + 1 < lines->size() && lines->at(i + 1).level > l.level) return true;
    }
    return false;
}

void TGEDCOMRecordWriter::writeChange(int level, double modification, const TKeptLines *lines)
{
    const bool kept = hasAnchor(lines, u"CHAN");
    // Another program's own line for the time, while the time is the one read.
    if (const QStringList updates = modification == 0 ? QStringList() : KeptUpdateTimes(lines, modification);
        !updates.isEmpty()) {
        for (const QString &update : updates)
            writeLine(out, level, u"_UPD ", update);
        if (!kept) return;
    }
    if (modification == 0 && !kept) return;
    writeLine(out, level, u"CHAN");
    if (modification != 0) {
        writeLine(out, level + 1, u"DATE ", QLatin1StringView(DateToGEDStr(modification)));
        // A time read below the second goes back as it came while the model's time, to
        // the second, is still that one. The first time kept is the date's own as read;
        // further times (a file may give several) go back after it, as read.
        QString time = TimeToStr(modification);
        qsizetype own = -1;     // the date's own kept time
        qsizetype written = -1; // the same, written as the date's
        QList<qsizetype> further;
        if (kept) {
            const auto seconds = [](double t) {
                return qint64(std::nearbyint(std::fabs(t - std::trunc(t)) * 86400.0));
            };
            for (qsizetype i = 0; i < lines->size(); ++i) {
                const TKeptLine &anchor = lines->at(i);
                if (!IsKeptAnchor(anchor) || KeptLineTag(anchor) != u"CHAN") continue;
                for (qsizetype j = i + 1; j < lines->size() && lines->at(j).level > anchor.level; ++j) {
                    if (lines->at(j).level != anchor.level + 1 || KeptLineTag(lines->at(j)) != u"TIME")
                        continue;
                    if (own >= 0) {
                        // One naming a record goes back with the change line's other
                        // lines (below), as a link does.
                        if (namesNote(lines->at(j))) further.append(j);
                        continue;
                    }
                    own = j;
                    if (seconds(StrToTimeValue(lines->at(j).value)) == seconds(modification)) {
                        time = lines->at(j).value.trimmed();
                        written = j;
                    }
                }
            }
        }
        writeLine(out, level + 2, u"TIME ", time);
        for (const qsizetype j : std::as_const(further)) {
            qsizetype to = j + 1;
            while (to < lines->size() && lines->at(to).level > lines->at(j).level)
                ++to;
            writeKept(level + 2, level + 2 - lines->at(j).level, *lines, j, to, false);
        }
        // The lines read below the date's own time go no further than that time: below
        // the change line, where a read of a time it does not keep puts them. A time
        // below the time written stays below it, as read: below the change line it
        // would be a time of the date, which the next read keeps as a further one.
        if (own >= 0)
            for (const bool timesBelowWritten : {true, false}) {
                const TKeptLine &t = lines->at(own);
                for (qsizetype from = own + 1; from < lines->size() && lines->at(from).level > t.level;) {
                    qsizetype to = from + 1;
                    while (to < lines->size() && lines->at(to).level > lines->at(from).level)
                        ++to;
                    if (timesBelowWritten == (own == written && KeptLineTag(lines->at(from)) == u"TIME")) {
                        const int at = timesBelowWritten ? level + 3 : level + 1;
                        writeKept(at, at - t.level - 1, *lines, from, to, false);
                    }
                    from = to;
                }
            }
    }
    // The times kept for the date written; without one, a time the file gave alone.
    writeAnchored(level + 1, lines, u"CHAN", nullptr, nullptr,
                  modification != 0 ? QStringView(u"TIME") : QStringView());
}

void TGEDCOMRecordWriter::writeMediaLinks(int level, const TRecordWithMMandNotes *rec)
{
    const int n = rec->MediaCount();
    for (int i = 0; i < n; ++i)
        if (const QByteArray *id = mediumId(rec->Medium(i), options)) {
            writePointer(out, level, u"OBJE ", *id);
            writeAnchored(level + 1, rec->KeptLines(), u"OBJE", nullptr, rec->Medium(i));
        }
}

namespace
{

bool coordinateSet(float degrees)
{
    return std::isfinite(degrees) && degrees != TLocation::NotSet;
}

TGEDCOMPlaceEntry placeEntry(TLocation *place)
{
    TGEDCOMPlaceEntry e;
    e.place = place;
    e.empty = place->Empty();
    if (coordinateSet(place->latitude))
        e.latitude = QStringLiteral("LATI ") + FormatGEDCOMCoordinate(u'S', u'N', place->latitude);
    if (coordinateSet(place->longitude))
        e.longitude =
            QStringLiteral("LONG ") + FormatGEDCOMCoordinate(u'W', u'E', place->longitude);
    return e;
}

// MAP with LATI and LONG, when either is set.
void writeMap(TGEDCOMOutput &out, int level, const TGEDCOMPlaceEntry &e)
{
    if (e.latitude.isEmpty() && e.longitude.isEmpty()) return;
    writeLine(out, level, u"MAP");
    if (!e.latitude.isEmpty()) writeLine(out, level + 1, e.latitude);
    if (!e.longitude.isEmpty()) writeLine(out, level + 1, e.longitude);
}

// The words of child relations after _FREL and _MREL.
QStringView relationWord(TChildRelation rel)
{
    switch (rel) {
    case csGenetic:
        return u"BIRTH";
    case csAdoptive:
        return u"ADOPTED";
    case csFoster:
        return u"FOSTER";
    case csStep:
        return u"STEP";
    case csUnsecured:
        return u"UNCERTAIN";
    default:
        return {};
    }
}

// The _FREL and _MREL lines read below a family's child links, by child: the tag
// with its blank, and the value; other: further lines were kept below a link.
struct TRelationsRead {
    QString fatherTag, father, motherTag, mother;
    bool other = false;
    bool repeated = false; // the family named the child more than once
};

QHash<const TRecord *, TRelationsRead> relationsRead(const TKeptLines *lines)
{
    QHash<const TRecord *, TRelationsRead> read;
    if (!lines) return read;
    TRecord *child = nullptr;
    for (const TKeptLine &l : *lines) {
        if (l.level <= 1) {
            TMultimedia *medium = nullptr;
            child = nullptr;
            if (IsKeptAnchor(l) && KeptLineTag(l) == u"CHIL")
                KeptTargetOf(KeptTargetNumber(l), child, medium);
            if (IsKeptAnchor(l) && KeptLineTag(l) == u"CHIL+") {
                TRecord *repeated = nullptr;
                KeptTargetOf(KeptTargetNumber(l), repeated, medium);
                if (repeated) read[repeated].repeated = true;
            }
            continue;
        }
        if (!child) continue;
        const QStringView tag = KeptLineTag(l);
        const bool father = tag.compare(u"_FREL", Qt::CaseInsensitive) == 0;
        if (l.level != 2 || !IsKeptAnchor(l) ||
            (!father && tag.compare(u"_MREL", Qt::CaseInsensitive) != 0)) {
            read[child].other = true;
            continue;
        }
        TRelationsRead &r = read[child];
        QString &value = father ? r.father : r.mother;
        if (!value.isEmpty()) continue; // the first link's words
        value = l.value;
        (father ? r.fatherTag : r.motherTag) = tag.toString() + u' ';
    }
    return read;
}

void writeChildRelation(TGEDCOMOutput &out, int level, TChildRelation f, TChildRelation m)
{
    if (f == csUnknown && m == csUnknown) return;
    if (f == m) {
        switch (f) {
        case csGenetic:
            writeLine(out, level, u"PEDI birth");
            return;
        case csAdoptive:
            writeLine(out, level, u"PEDI adopted");
            return;
        case csFoster:
            writeLine(out, level, u"PEDI foster");
            return;
        case csUnsecured:
            writeLine(out, level, u"STAT challenged");
            return;
        default:
            break;
        }
    }
    if (f != csUnknown) writeLine(out, level, u"_FREL ", relationWord(f));
    if (m != csUnknown) writeLine(out, level, u"_MREL ", relationWord(m));
}

QStringView nameTypeWord(TNameCode code)
{
    switch (code) {
    case namCalled:
        return u"called";
    case namAlias:
        return u"aka";
    case namMarried:
        return u"married";
    case namWrittenVersion:
        return u"variant";
    case romanPinyin:
        return u"pinyin";
    case romanRomaji:
        return u"romaji";
    case romanWadegiles:
        return u"wadegiles";
    case phonHangul:
        return u"hangul";
    case phonKana:
        return u"kana";
    default:
        return {};
    }
}

QStringView mediaTypeWord(TSourceMediaType type)
{
    static constexpr const char16_t *words[] = {
        u"",         u"AUDIO",      u"BOOK", u"CARD",      u"ELECTRONIC", u"FICHE",     u"FILM",
        u"MAGAZINE", u"MANUSCRIPT", u"MAP",  u"NEWSPAPER", u"PHOTO",      u"TOMBSTONE", u"VIDEO"};
    return type < std::size(words) ? QStringView(words[type]) : QStringView();
}

// T(a + " " + b) appended to out: the ends of the joined text trimmed, the inside
// kept as it is.
void appendJoinedTrimmed(QString &out, QStringView a, QStringView b)
{
    const QStringView ta = a.trimmed();
    const QStringView tb = b.trimmed();
    if (ta.isEmpty()) {
        out.append(tb);
    } else if (tb.isEmpty()) {
        out.append(ta);
    } else {
        out.append(a.sliced(ta.data() - a.data()))
            .append(u' ')
            .append(b.first(tb.data() - b.data() + tb.size()));
    }
}

} // namespace

TGEDCOMRecordWriter::TGEDCOMRecordWriter(TGEDCOMOutput &output, TFamTree &tree,
                                         const TGEDCOMWriteOptions &options)
    : out(output), tree(tree), options(options)
{
    for (const TKeptLine &line : std::as_const(tree.KeptRecords))
        if (line.level == 0 && line.value.startsWith(u'@')) keptIds.insert(line.value);
}

TGEDCOMRecordWriter::~TGEDCOMRecordWriter() = default;

void TGEDCOMRecordWriter::writeCitations(int level, const TRecordWithMMandNotesAndSources *rec,
                                         bool placeWritten)
{
    const int n = rec->SourceCitsCount();
    for (int i = 0; i < n; ++i) {
        TSourceCit *c = rec->SourceCit(i);
        if ((!placeWritten || !c->belowPlace) && !citesNoteOf(rec, c)) WriteGEDCOMCitation(level, c);
    }
}

bool TGEDCOMRecordWriter::citesNoteOf(const TRecordWithMMandNotesAndSources *rec,
                                      const TSourceCit *citation)
{
    if (!citation->KeptLines()) return false; // most citations: no lookup
    const TNote *note = KeptCitationNote(citation);
    if (!note || !noteId(note, options)) return false;
    for (int i = 0, n = rec->NotesCount(); i < n; ++i)
        if (rec->Note(i) == note) return true;
    return false;
}

void TGEDCOMRecordWriter::writeNotePointers(int level, const TRecordWithNotes *rec,
                                            const QList<const TNote *> &elsewhere)
{
    const int n = rec->NotesCount();
    for (int i = 0; i < n; ++i) {
        const TNote *note = rec->Note(i);
        if (!elsewhere.isEmpty() && elsewhere.contains(note)) continue;
        if (const QByteArray *id = noteId(note, options)) {
            writePointer(out, level, u"NOTE ", *id);
            writeAnchored(level + 1, rec->KeptLines(), u"NOTE", note);
        }
    }
}

void TGEDCOMRecordWriter::writeNotesOf(int level, const QList<const TNote *> &notes,
                                       const TKeptLines *lines, QStringView anchorTag,
                                       const TRecord *target)
{
    for (const TNote *note : notes)
        if (const QByteArray *id = noteId(note, options)) {
            writePointer(out, level, u"NOTE ", *id);
            writeBelowNoteMark(level + 1, lines, anchorTag, target, note);
        }
}

void TGEDCOMRecordWriter::writeBelowNoteMark(int level, const TKeptLines *lines,
                                             QStringView anchorTag, const TRecord *target,
                                             const TNote *note)
{
    forEachNoteMark(lines, anchorTag, target, [&](qsizetype j, const TRecord *r) {
        if (r != note) return true;
        const int markLevel = lines->at(j).level;
        qsizetype end = j + 1;
        while (end < lines->size() && lines->at(end).level > markLevel)
            ++end;
        if (end > j + 1) writeKept(level, level - markLevel - 1, *lines, j + 1, end, false);
        return false;
    });
}

void TGEDCOMRecordWriter::writeNotesWithCitations(int level,
                                                  const TRecordWithMMandNotesAndSources *rec,
                                                  const QList<const TNote *> &elsewhere,
                                                  const QList<const TNote *> *notes,
                                                  QStringView markedBelow)
{
    const int count = notes ? int(notes->size()) : rec->NotesCount();
    const int cits = rec->SourceCitsCount();
    for (int i = 0; i < count; ++i) {
        const TNote *note = notes ? notes->at(i) : rec->Note(i);
        if (!notes && !elsewhere.isEmpty() && elsewhere.contains(note)) continue;
        const QByteArray *id = noteId(note, options);
        if (!id) continue;
        writePointer(out, level, u"NOTE ", *id);
        writeAnchored(level + 1, rec->KeptLines(), u"NOTE", note);
        if (!markedBelow.isEmpty())
            writeBelowNoteMark(level + 1, rec->KeptLines(), markedBelow, nullptr, note);
        for (int c = 0; c < cits; ++c) {
            TSourceCit *cit = rec->SourceCit(c);
            if (cit->KeptLines() && KeptCitationNote(cit) == note) WriteGEDCOMCitation(level + 1, cit);
        }
    }
}

const TGEDCOMPlaceEntry *TGEDCOMRecordWriter::findPlace(const QString &name)
{
    // Built again when the list changed since (a medium or a task may add a place).
    const TLocations &list = tree.Locations;
    std::unique_ptr<TGEDCOMPlaceIndex> &index = placeIndex;
    if (!index || index->data != list.constData() || index->size != list.size()) {
        index = std::make_unique<TGEDCOMPlaceIndex>();
        index->data = list.constData();
        index->size = list.size();
        index->byName.reserve(list.size());
        for (TLocation *l : list)
            if (l && !index->byName.contains(l->name))
                index->byName.emplace(l->name, placeEntry(l));
    }
    const auto it = index->byName.find(QStringView(name));
    return it == index->byName.end() ? nullptr : &it->second;
}

// A name part decoded into buffer, which keeps its memory from name to name.
QStringView TGEDCOMRecordWriter::decodeNamePart(QString &buffer, const QByteArray &utf8)
{
    buffer.resize(0);
    bool ascii = true;
    for (const char c : utf8)
        if (quint8(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        buffer.append(QLatin1StringView(utf8));
    } else {
        buffer.resize(utf8.size()); // UTF-8 never takes fewer bytes than UTF-16 code units
        const QChar *end = utf8Decoder.appendToBuffer(buffer.data(), utf8);
        buffer.resize(end - buffer.constData());
    }
    return buffer;
}

// Individuals

void TGEDCOMRecordWriter::WriteGEDCOMIndividual(TIndividual *person)
{
    const QByteArray *id = personId(person);
    if (!id) return;
    const bool isProtected = options.PrivacyForLiving && person->living();

    writeRecordLine(out, *id, u" INDI");
    if (writeUIDs(out, 1, person) == 0) {
        person->CreateUID();
        writeUIDs(out, 1, person);
    }

    const int names = isProtected ? std::min(1, person->NameCount()) : person->NameCount();
    for (int i = 0; i < names; ++i) {
        TName *name = person->NameGet(i);
        if (!name) continue;
        // Made again by the part lines of a name written as read.
        if (!isProtected && madeByNameAsRead(person, i)) continue;
        if (i > 0 && name->FMarriedNameLine && name->code() == namMarried &&
            name->FFirstName.isEmpty() && !name->FLastName.isEmpty() && !name->extension) {
            writeValue(out, 2, u"_MARNM", decodeNamePart(lastBuffer, name->FLastName));
            if (!isProtected)
                writeAnchored(3, person->KeptLines(), u"NAME", nullptr, nullptr, {},
                              QString::number(i) + u"/_MARNM"_qs);
            continue;
        }
        if (i > 0 && name->FNickLine && name->code() == namCalled && name->FLastName.isEmpty() &&
            !name->FFirstName.isEmpty() && !name->extension) {
            writeValue(out, 2, u"NICK", decodeNamePart(lastBuffer, name->FFirstName));
            continue;
        }
        furtherName = i > 0;
        if (!isProtected && person->KeptLines()) {
            nameKept = person->KeptLines();
            nameAnchor = QString::number(i) + u'/';
        }
        WriteGEDCOMName(1, QStringLiteral("NAME"), name, isProtected);
        furtherName = false;
        nameKept = nullptr;
        nameAnchor.clear();
        if (name->HasRomanized())
            for (TName *v : std::as_const(name->extension->FRomanized))
                WriteGEDCOMName(2, QStringLiteral("ROMN"), v, isProtected);
        if (name->HasPhonetic())
            for (TName *v : std::as_const(name->extension->FPhonetic))
                WriteGEDCOMName(2, QStringLiteral("FONE"), v, isProtected);
    }

    if (!isProtected && person->DistinctFrom()) {
        for (const TIndividual *other : *person->DistinctFrom()) {
            const QByteArray *otherId = personId(other);
            if (!otherId) continue;
            writePointer(out, 1, u"ASSO ", *otherId);
            writeLine(out, 2, u"RELA DISTINCT_FROM");
            writeAnchored(2, person->KeptLines(), u"ASSO", other);
        }
    }

    if (person->ReferenceNumbers()) {
        for (const auto &[cls, tag] :
             {std::pair{rnAFN, u"AFN "}, std::pair{rnRIN, u"RIN "}, std::pair{rnRFN, u"RFN "}}) {
            const QString number = person->GetReferenceNumber(cls);
            if (!number.isEmpty()) writeLine(out, 1, tag, number);
        }
        writeRefns(out, 1, person);
    }

    if (!isProtected || options.KeepPrivateNames) {
        if (person->sex_code() == female)
            writeLine(out, 1, u"SEX F");
        else if (person->sex_code() == male)
            writeLine(out, 1, u"SEX M");
    }
    writeRestriction(out, 1, person->restriction);

    for (int i = 0; i < person->ChildOfFamilies.Count(); ++i) {
        const QByteArray *famId = familyId(person->ChildOfFamilies.at(i), options);
        if (!famId) continue;
        writePointer(out, 1, u"FAMC ", *famId);
        writeChildRelation(out, 2, person->GetFatherRel(i), person->GetMotherRel(i));
        writeAnchored(2, person->KeptLines(), u"FAMC", person->ChildOfFamilies.at(i));
        writeRepeatedLinks(1, person->KeptLines(), u"FAMC", person->ChildOfFamilies.at(i), *famId);
    }
    for (int i = 0; i < person->MarriageCount(); ++i)
        if (const QByteArray *famId = familyId(person->GetMarriage(i), options)) {
            writePointer(out, 1, u"FAMS ", *famId);
            writeAnchored(2, person->KeptLines(), u"FAMS", person->GetMarriage(i));
            writeRepeatedLinks(1, person->KeptLines(), u"FAMS", person->GetMarriage(i), *famId);
        }

    writeCitations(1, person);
    writeNotesWithCitations(1, person);
    writeMediaLinks(1, person);
    if (const TKeptLines *kept = person->KeptLines(); kept && person->MediaCount() > 0)
        for (const TKeptLine &l : *kept) {
            if (l.level != 1 || !IsKeptAnchor(l) || KeptLineTag(l) != u"_PHOTO") continue;
            TRecord *r = nullptr;
            TMultimedia *m = nullptr;
            KeptTargetOf(KeptTargetNumber(l), r, m);
            if (m && m == person->Medium(0))
                if (const QByteArray *id = mediumId(m, options)) writePointer(out, 1, u"_PHOTO ", *id);
            break;
        }
    for (TEvent *ev : person->Events())
        if (ev->code != evWITN) WriteGEDCOMEvent(1, ev);
    // Before the kept lines: read again, these links are kept among them.
    if (!isProtected) writeAssociationLines(person);
    WriteKeptLines(1, person->KeptLines());
    writeChange(1, person->Modification(), person->KeptLines());
}

// Families

void TGEDCOMRecordWriter::WriteGEDCOMFamily(TFamily *family)
{
    const QByteArray *id = familyId(family, options);
    if (!id) return;
    writeRecordLine(out, *id, u" FAM");
    writeUIDs(out, 1, family);
    writeRinAndRefns(out, 1, family);
    writeRestriction(out, 1, family->restriction);
    // The lines read below a partner's link go back below it, also when the partners
    // changed places by their sex.
    const auto partner = [&](QStringView head, QStringView tag, QStringView other,
                             const TIndividual *person, const TIndividual *beside) {
        const QByteArray *id = personId(person);
        if (!id) return;
        writePointer(out, 1, head, *id);
        writeAnchored(2, family->KeptLines(), tag, person);
        if (person != beside) writeAnchored(2, family->KeptLines(), other, person);
    };
    partner(u"HUSB ", u"HUSB", u"WIFE", family->Husband, family->wife);
    partner(u"WIFE ", u"WIFE", u"HUSB", family->wife, family->Husband);
    if (family->MarriageStatus == msUnmarried)
        writeLine(out, 1, u"_STAT NOT MARRIED");
    else if (family->MarriageStatus == msUnsecured)
        writeLine(out, 1, u"_STAT UNCERTAIN");
    if (const TChildren *children = family->Children.get()) {
        const QHash<const TRecord *, TRelationsRead> read = relationsRead(family->KeptLines());
        for (const TChildRecord *c : children->flist)
            if (const QByteArray *childId = personId(c->indi)) {
                writePointer(out, 1, u"CHIL ", *childId);
                // Also here, where other programs look for them; the person's FAMC
                // line gives them as well. The words read go back while they still
                // say what the link holds.
                const TRelationsRead r = read.value(c->indi);
                const bool fatherRead =
                    !r.father.isEmpty() && GEDCOMChildRelation(r.father) == c->frel;
                const bool motherRead =
                    !r.mother.isEmpty() && GEDCOMChildRelation(r.mother) == c->mrel;
                // A link without them is a child by birth: an unknown relation beside
                // another is said as well ("UNKNOWN"), as the link of a person's FAMC
                // alone is, which its family does not list.
                const bool own = c->frel != csGenetic || c->mrel != csGenetic;
                const auto word = [](TChildRelation rel) {
                    return rel == csUnknown ? QStringView(u"UNKNOWN") : relationWord(rel);
                };
                if (fatherRead)
                    writeLine(out, 2, r.fatherTag, r.father);
                else if (own)
                    writeLine(out, 2, u"_FREL ", word(c->frel));
                if (motherRead)
                    writeLine(out, 2, r.motherTag, r.mother);
                else if (own)
                    writeLine(out, 2, u"_MREL ", word(c->mrel));
                // Only links with lines of their own: a walk over all kept lines each.
                if (r.other) writeAnchored(2, family->KeptLines(), u"CHIL", c->indi);
                if (r.repeated) writeRepeatedLinks(1, family->KeptLines(), u"CHIL", c->indi, *childId);
            }
    }
    notDivorced = family->MarriageStatus != msDivorced;
    // Only there would a bare divorce line make the family divorced when read again.
    bareDivorceDivorces =
        family->MarriageStatus == msUnknown || family->MarriageStatus == msMarried;
    // A bare divorce line before a divorce said not to have been ("1 DIV" then "1 DIV N"
    // with a date) leaves the family married when read again, as it did: it goes back
    // bare, since a "DIV N" that holds nothing would be read as the status alone and go.
    const TEvents &events = family->Events();
    qsizetype lastNo = -1;
    if (bareDivorceDivorces)
        for (qsizetype i = events.size() - 1; i >= 0 && lastNo < 0; --i)
            if (divorceWrittenNo(events[i])) lastNo = i;
    for (qsizetype i = 0; i < events.size(); ++i) {
        bareDivorceKept = i < lastNo && holdsNothing(events[i]);
        WriteGEDCOMEvent(1, events[i]);
    }
    notDivorced = false;
    bareDivorceDivorces = false;
    bareDivorceKept = false;
    const bool married =
        family->MarriageStatus == msMarried || family->MarriageStatus == msDivorced;
    if (married && !family->FindPrimary(evMARR)) writeLine(out, 1, u"MARR Y");
    if (family->MarriageStatus == msDivorced && !family->FindPrimary(evDIV))
        writeLine(out, 1, u"DIV Y");
    writeCitations(1, family);
    writeNotesWithCitations(1, family);
    writeMediaLinks(1, family);
    WriteKeptLines(1, family->KeptLines());
    writeChange(1, family->Modification(), family->KeptLines());
}

// Notes

void TGEDCOMRecordWriter::WriteGEDCOMNoteRecord(TNote *note)
{
    const QByteArray *id = noteId(note, options);
    if (!id) return;
    QString head = QString::fromLatin1(*id);
    head.append(u" NOTE");
    if (isBlank(note->Text)) {
        writeLine(out, 0, head);
    } else if (note->data.restriction == resConfidential) {
        QStringList lines = note->Text;
        lines.first().prepend(u'~');
        out.WriteGEDCOMText(0, head, lines);
    } else {
        out.WriteGEDCOMText(0, head, note->Text);
    }
    writeUIDs(out, 1, note);
    writeRinAndRefns(out, 1, note);
    WriteKeptLines(1, note->KeptLines());
    writeChange(1, note->Modification(), note->KeptLines());
}

// Media objects

QString WrittenMediaName(const QString &name, const QString &treeFolder, const QString &fileFolder)
{
    if (name.isEmpty() || fileFolder.isEmpty()) return name;
    const bool drive = name.size() >= 2 && name[1] == u':' && name[0].isLetter();
    if (drive || name.contains(QStringLiteral("://"))) return name;
    QString path = name;
    if (!QDir::isAbsolutePath(path)) {
        // Relative to the tree's folder; without one there is nothing to rebase.
        if (treeFolder.isEmpty() || QDir::cleanPath(treeFolder) == QDir::cleanPath(fileFolder)) return name;
        path = QDir(treeFolder).filePath(QString(name).replace(u'\\', u'/'));
    }
    path = QDir::cleanPath(path);
    const QString folder = QDir::cleanPath(fileFolder);
    const QString head = folder.endsWith(u'/') ? folder : folder + u'/';
    if (path.startsWith(head) && path.size() > head.size()) return path.mid(head.size());
    return path;
}

void TGEDCOMRecordWriter::WriteGEDCOMMediaRecord(TMultimedia *medium)
{
    const QByteArray *id = mediumId(medium, options);
    if (!id) return;
    writeRecordLine(out, *id, u" OBJE");
    // Values, not lines: a long file name or title goes on in CONC lines, not cut.
    // A link keeps its address; the other names are written from the new file's folder.
    const bool link = medium->format.compare(u"URL", Qt::CaseInsensitive) == 0;
    writeValue(out, 1, u"FILE",
               options.UseExportMediaNames ? medium->exportfilename
               : link                      ? medium->filename
                                           : WrittenMediaName(medium->filename, options.TreeFolder, options.FileFolder));
    writeValue(out, 2, u"FORM", medium->format);
    writeAnchored(3, &medium->KeptLines, u"FORM", nullptr);
    writeValue(out, 2, u"TITL", medium->title);
    writeAnchored(2, &medium->KeptLines, u"FILE", nullptr);
    WriteKeptLines(1, &medium->KeptLines);
    writeChange(1, medium->Modification, &medium->KeptLines);
}

// Sources

void TGEDCOMRecordWriter::WriteGEDCOMSourceRecord(TSource *source)
{
    const QByteArray *id = sourceId(source, options);
    if (!id) return;
    writeRecordLine(out, *id, u" SOUR");
    writeRinAndRefns(out, 1, source);
    writeUIDs(out, 1, source);
    if (!source->Abbr.isEmpty()) writeValue(out, 1, u"ABBR", source->Abbr);
    out.WriteGEDCOMText(1, u"AUTH", source->Author);

    if (!source->DataAgency.isEmpty() || !source->DataEvents.isEmpty() ||
        hasAnchor(source->KeptLines(), u"DATA")) {
        writeLine(out, 1, u"DATA");
        for (const TSourceEvent *e : source->DataEvents) {
            writeLine(out, 2, u"EVEN ", eventTag(e->eventcode));
            const QByteArray date = e->dateperiod.GetGEDstrAsRead();
            if (!date.isEmpty()) writeDate(out, 3, date);
            if (!e->place.name.isEmpty()) writeValue(out, 3, u"PLAC", e->place.name);
        }
        if (!source->DataAgency.isEmpty()) writeValue(out, 2, u"AGNC", source->DataAgency);
        writeAnchored(2, source->KeptLines(), u"DATA", nullptr);
    }

    out.WriteGEDCOMText(1, u"PUBL", source->PublicationFacts);
    if (!isBlank(source->title))
        out.WriteGEDCOMText(1, u"TITL", source->title);
    else if (!source->Abbr.isEmpty())
        out.WriteGEDCOMText(1, u"TITL", QStringList(source->Abbr)); // as the title it reads back as
    out.WriteGEDCOMText(1, u"TEXT", source->Text);

    QList<const TNote *> repositoryNotes;
    if (TRepository *repo = source->Repository) {
        // A repository left out of a selection gets no pointer, which would dangle;
        // the call numbers stay, under a REPO without pointer.
        const QByteArray *repoId = repositoryId(repo, options);
        const bool hasCallNumbers = source->CallNumbers && !source->CallNumbers->isEmpty();
        if (repoId)
            writePointer(out, 1, u"REPO ", *repoId);
        else if (hasCallNumbers)
            writeLine(out, 1, u"REPO");
        if (repoId || hasCallNumbers) {
            if (source->CallNumbers) {
                for (const TSourceCallNumber *c : *source->CallNumbers) {
                    writeLine(out, 2, u"CALN ", c->number);
                    if (c->mediatype != smtUnknown)
                        writeLine(out, 3, u"MEDI ", mediaTypeWord(c->mediatype));
                    else if (!c->mediaword.isEmpty())
                        writeValue(out, 3, u"MEDI", c->mediaword);
                }
            }
        }
        if (repoId) {
            writeAnchored(2, source->KeptLines(), u"REPO", repo, nullptr, u"NOTE");
            repositoryNotes = notesReadBelow(source, source->KeptLines(), u"REPO", repo);
            writeNotesOf(2, repositoryNotes, source->KeptLines(), u"REPO", repo);
        }
    }
    writeNotePointers(1, source, repositoryNotes);
    writeMediaLinks(1, source);
    WriteKeptLines(1, source->KeptLines());
    writeChange(1, source->Modification(), source->KeptLines());
}

// Repositories

void TGEDCOMRecordWriter::WriteGEDCOMRepositoryRecord(TRepository *repository)
{
    const QByteArray *id = repositoryId(repository, options);
    if (!id) return;
    writeRecordLine(out, *id, u" REPO");
    writeUIDs(out, 1, repository);
    writeRinAndRefns(out, 1, repository);
    // A value, not a line: the reader joins CONC lines, so a long name is not cut.
    if (!repository->name.isEmpty()) writeValue(out, 1, u"NAME", repository->name);
    if (repository->address) WriteGEDCOMAddress(1, repository->address);
    writeNotePointers(1, repository);
    WriteKeptLines(1, repository->KeptLines());
    writeChange(1, repository->Modification(), repository->KeptLines());
}

// Places

void TGEDCOMRecordWriter::WriteGEDCOMPlaceRecord(TLocation *place)
{
    const QByteArray *id = placeId(place, options);
    if (!id) return;
    // Every place of the tree is saved, also one no event names yet: a save must not
    // drop the user's places. A selection takes the places its events use.
    if (!options.WholeTree && !place->usageflag) return;
    writeRecordLine(out, *id, u" _LOC");
    writeValue(out, 1, u"NAME", place->name);
    const TKeptLines *kept = place->KeptLines();
    writeAnchored(2, kept, u"NAME", nullptr, nullptr, {}, place->name);
    // Lines read below a postal code or a map go back below an empty one when the
    // place has none (any more), rather than being lost with it.
    if (!place->zipcode.isEmpty())
        writeLine(out, 1, u"POST ", place->zipcode);
    else if (hasAnchor(kept, u"POST"))
        writeLine(out, 1, u"POST");
    writeAnchored(2, kept, u"POST", nullptr);
    const TGEDCOMPlaceEntry map = placeEntry(place);
    writeMap(out, 1, map);
    if (map.latitude.isEmpty() && map.longitude.isEmpty() && hasAnchor(kept, u"MAP")) writeLine(out, 1, u"MAP");
    writeAnchored(2, kept, u"MAP", nullptr);
    writeCitations(1, place);
    writeNotesWithCitations(1, place);
    writeMediaLinks(1, place);
    WriteKeptLines(1, place->KeptLines());
    writeChange(1, place->Modification(), place->KeptLines());
}

// Research tasks

void TGEDCOMRecordWriter::WriteGEDCOMTaskRecord(TTask *task)
{
    if (!task) return;
    auto *recPerson = dynamic_cast<TIndividual *>(task->autocheckrec);
    auto *recFamily = dynamic_cast<TFamily *>(task->autocheckrec);
    if (!options.WholeTree && task->automatic && !(recFamily && recFamily->export_tag) &&
        !(recPerson && recPerson->IsExporting()))
        return;

    writeLine(out, 0, u"_TASK");
    writeUIDs(out, 1, task);
    if (!task->title.isEmpty()) writeValue(out, 1, u"TITL", task->title);
    out.WriteGEDCOMText(1, u"TEXT", task->Description);
    if (task->automatic && task->autocheckrec) {
        writeNumber(out, 1, u"_AUTO ", task->autochecknum);
        // The record's id in this write, whatever its export mark.
        const QByteArray *recId = nullptr;
        if (recPerson)
            recId = personId(recPerson);
        else if (recFamily && recFamily->xrec)
            recId = validId(recFamily->xrec->export_id);
        if (recId) writePointer(out, 2, u"_REC ", *recId);
        if (task->autotext) writeLine(out, 2, u"_AUTOTEXT 1");
        if (task->autodelete) writeLine(out, 2, u"_AUTODELETE 1");
    }
    if (task->progress > 0) writeLine(out, 1, u"_PERC ", QString::number(task->progress));
    writeLine(out, 1, u"_PRIO ", QString::number(task->priority));
    if (const QByteArray *repoId = repositoryId(task->Repository, options))
        writePointer(out, 1, u"REPO ", *repoId);
    if (task->date != 0) writeLine(out, 1, u"DATE ", QLatin1StringView(DateToGEDStr(task->date)));
    writeNotePointers(1, task);
    if (task->expenses != 0) out.WriteGEDCOMDecimal(1, u"_EXP", task->expenses);
    WriteKeptLines(1, task->KeptLines());
}

// Names

void TGEDCOMRecordWriter::WriteGEDCOMName(int level, const QString &tag, TName *name,
                                          bool isProtected)
{
    if (!name) return;
    const bool surnameForm = isProtected && !options.KeepPrivateNames;
    const TNameExtension *ext = name->extension.get();
    const QString npfx = ext ? QString::fromUtf8(ext->FNPFX) : QString();
    const QString spfx = ext ? QString::fromUtf8(ext->FSPFX) : QString();
    const QString nsfx = ext ? QString::fromUtf8(ext->FNSFX) : QString();
    // Call-name marks only where there are some: most names have none. The plain
    // first names with the call name beside them are written when a reader can put
    // the marks back from the two; other marks (underscores inside words, marks around
    // nothing) go out as they are, so that a save never changes the name.
    bool marked = name->FFirstName.contains('_');
    const bool hasMarks = marked;
    QString plain, callName;
    if (marked) {
        plain = name->FirstNamePlain();
        callName = name->Rufname();
        if (FirstNamesWithCallName(plain, callName) != name->Firstname()) {
            plain = name->Firstname();
            marked = false;
        }
    }
    const QStringView givn =
        hasMarks ? QStringView(plain) : decodeNamePart(firstBuffer, name->FFirstName);
    const QStringView surn = decodeNamePart(lastBuffer, name->FLastName);

    QString &v = valueBuffer;
    v.resize(0);
    QStringView value;
    if (surnameForm) {
        v.append(u'/');
        appendJoinedTrimmed(v, spfx, surn);
        v.append(u'/');
        value = v;
    } else if (name->CulturalOrder() == namFirstLast &&
               !(QStringView(npfx).trimmed().isEmpty() && givn.trimmed().isEmpty())) {
        // (A name with nothing before its surname goes as in the other order: a read
        // takes what follows the surname of such a line for given names either way.)
        appendJoinedTrimmed(v, npfx, givn);
        v.append(u" /");
        appendJoinedTrimmed(v, spfx, surn);
        v.append(u"/ ").append(QStringView(nsfx).trimmed());
        value = QStringView(v).trimmed();
    } else if (!QStringView(npfx).trimmed().isEmpty()) {
        v.append(QStringView(npfx).trimmed()).append(u" /");
        appendJoinedTrimmed(v, spfx, surn);
        v.append(u"/ ");
        appendJoinedTrimmed(v, givn, nsfx);
        value = QStringView(v).trimmed();
    } else {
        v.append(u'/');
        appendJoinedTrimmed(v, spfx, surn);
        v.append(u'/');
        appendJoinedTrimmed(v, givn, nsfx);
        value = v;
    }
    // A name another program cut in its own way goes back as read while unchanged.
    const auto [asReadFrom, asReadTo] = nameAsRead(name);
    if (asReadFrom < asReadTo) value = nameKept->at(asReadFrom).value;
    writeValue(out, level, tag, value);

    const int sub = level + 1;
    // Lines kept below a name go back after the line they followed.
    const bool kept = nameKept && !nameAnchor.isEmpty();
    QList<QStringView> written;
    const auto after = [&](QStringView line) {
        if (!kept) return;
        written.append(line);
        writeKeptBelowName(sub, line);
    };
    after(u"");
    if (asReadFrom < asReadTo) {
        for (qsizetype i = asReadFrom + 1; i < asReadTo; ++i) {
            const TKeptLine &part = nameKept->at(i);
            writeValue(out, sub, part.tag, part.value);
            after(part.tag);
        }
    } else {
    if (!npfx.isEmpty()) {
        writeValue(out, sub, u"NPFX", npfx);
        after(u"NPFX");
    }
    if (!givn.isEmpty() && !surnameForm) {
        writeValue(out, sub, u"GIVN", givn);
        after(u"GIVN");
    }
    if (!spfx.isEmpty()) {
        writeValue(out, sub, u"SPFX", spfx);
        after(u"SPFX");
    }
    if (!surn.isEmpty()) {
        writeValue(out, sub, u"SURN", surn);
        after(u"SURN");
    }
    if (!nsfx.isEmpty() && !surnameForm) {
        writeValue(out, sub, u"NSFX", nsfx);
        after(u"NSFX");
    }
    }
    if (!isProtected) {
        // A further name without type would read back as an alias.
        const QStringView type = name->code() == namUnspecified && furtherName
                                     ? QStringView(u"other")
                                     : nameTypeWord(name->code());
        if (!type.isEmpty()) {
            writeLine(out, sub, u"TYPE ", type);
            after(u"TYPE");
        }
    }
    if (marked && !surnameForm && !callName.isEmpty()) {
        writeValue(out, sub, u"_RUFNAME", callName);
        after(u"_RUFNAME");
    }
    if (ext) {
        // Only a person's names have lines kept below their notes.
        const QString noteAnchor =
            kept ? NameNoteAnchorTag(QStringView(nameAnchor).chopped(1).toInt()) : QString();
        for (const TNote *n : ext->FNotes)
            if (const QByteArray *id = noteId(n, options)) {
                writePointer(out, sub, u"NOTE ", *id);
                if (kept) writeAnchored(sub + 1, nameKept, noteAnchor, n);
            }
        if (!ext->FNotes.isEmpty()) after(u"NOTE");
        for (TSourceCit *c : ext->FSourceCits)
            WriteGEDCOMCitation(sub, c);
        if (!ext->FSourceCits.isEmpty()) after(u"SOUR");
    }
    if (kept) writeKeptBelowNameRest(sub, written);
}

std::pair<qsizetype, qsizetype> TGEDCOMRecordWriter::nameAsRead(const TName *name)
{
    if (!nameKept || nameAnchor.isEmpty()) return {0, 0};
    // "2/" names the lines kept below the third name, "2=" its lines as read.
    return nameAsRead(*nameKept, QStringView(nameAnchor).chopped(1), name);
}

std::pair<qsizetype, qsizetype> TGEDCOMRecordWriter::nameAsRead(const TKeptLines &lines,
                                                                QStringView prefix,
                                                                const TName *name)
{
    const TKeptLines *nameKept = &lines;
    QString key;
    for (qsizetype i = 0; i < nameKept->size(); ++i) {
        const TKeptLine &anchor = nameKept->at(i);
        if (anchor.level != 1 || !IsKeptAnchor(anchor) || KeptLineTag(anchor) != u"NAME") continue;
        const QStringView v = anchor.value;
        if (!v.startsWith(prefix) || v.size() <= prefix.size() || v[prefix.size()] != u'=') continue;
        if (key.isNull()) key = GEDCOMNameKey(*name);
        if (v.sliced(prefix.size() + 1) != key) continue;
        qsizetype end = i + 1;
        while (end < nameKept->size() && nameKept->at(end).level > 1)
            ++end;
        if (end > i + 1) return {i + 1, end};
    }
    return {0, 0};
}

void TGEDCOMRecordWriter::writeAssociationLines(const TIndividual *person)
{
    // The lines read below an association that the model holds in another form (a
    // godparent, a child's relation to a family) go back below a link of their own.
    const TKeptLines *lines = person->KeptLines();
    if (!lines) return;
    QList<const TRecord *> written;
    for (const TKeptLine &anchor : *lines) {
        if (anchor.level != 1 || !IsKeptAnchor(anchor) || KeptLineTag(anchor) != u"ASSO") continue;
        TRecord *target = nullptr;
        TMultimedia *medium = nullptr;
        KeptTargetOf(KeptTargetNumber(anchor), target, medium);
        const auto *other = dynamic_cast<const TIndividual *>(target);
        if (!other || written.contains(other)) continue;
        written.append(other);
        if (person->DistinctFrom() && person->DistinctFrom()->contains(other)) continue;
        const QByteArray *id = personId(other);
        if (!id) continue;
        writePointer(out, 1, u"ASSO ", *id);
        writeAnchored(2, lines, u"ASSO", other);
    }
}

bool TGEDCOMRecordWriter::madeByNameAsRead(const TIndividual *person, int index)
{
    const TKeptLines *lines = person->KeptLines();
    if (!lines) return false;
    const QString prefix = QString::number(index) + u'~';
    for (const TKeptLine &l : *lines) {
        if (l.level != 1 || !IsKeptAnchor(l) || !l.value.startsWith(prefix) ||
            KeptLineTag(l) != u"NAME")
            continue;
        const QStringView rest = QStringView(l.value).sliced(prefix.size());
        const qsizetype mark = rest.indexOf(u'~');
        if (mark < 0) continue;
        bool ok = false;
        const int maker = rest.first(mark).toInt(&ok);
        if (!ok || maker >= index || rest.sliced(mark + 1) != GEDCOMNameKey(*person->NameGet(index)))
            continue;
        const QString makerPrefix = QString::number(maker);
        const auto [from, to] = nameAsRead(*lines, makerPrefix, person->NameGet(maker));
        if (from < to) return true;
    }
    return false;
}

void TGEDCOMRecordWriter::writeKeptBelowName(int level, QStringView after)
{
    const QString value = nameAnchor + after.toString();
    writeAnchored(level, nameKept, u"NAME", nullptr, nullptr, {}, value);
}

// Lines that followed a line of the name that is not written now go back at its end.
void TGEDCOMRecordWriter::writeKeptBelowNameRest(int level, const QList<QStringView> &written)
{
    QStringList rest;
    for (const TKeptLine &l : *nameKept) {
        if (l.level != 1 || !IsKeptAnchor(l) || KeptLineTag(l) != u"NAME" ||
            !l.value.startsWith(nameAnchor))
            continue;
        const QStringView after = QStringView(l.value).sliced(nameAnchor.size());
        if (!written.contains(after) && !rest.contains(l.value)) rest.append(l.value);
    }
    for (const QString &value : std::as_const(rest))
        writeAnchored(level, nameKept, u"NAME", nullptr, nullptr, {}, value);
}

// Events

void TGEDCOMRecordWriter::WriteGEDCOMEvent(int level, TEvent *event)
{
    // A witness event is written through the attended event's _ASSO line.
    if (!event || event->code == evWITN) return;
    if (!options.WholeTree && !event->export_tag) return;
    const int sub = level + 1;
    // A generic event keeps the tag it came with (another program's, or FACT); the
    // name it shows under when the file gave no TYPE is that tag.
    const QString ownTag = event->code == evEVEN ? KeptEventTag(event->KeptLines()) : QString();
    const QString &tag = ownTag.isEmpty() ? eventTag(event->code) : ownTag;
    QString fileType;
    const QString given = ownTag.isEmpty() ? QString() : KeptEventType(event->KeptLines(), fileType);
    const QStringView type = !given.isEmpty() && event->eventtype == given ? QStringView(fileType)
                             : !ownTag.isEmpty() && event->eventtype == ownTag
                                 ? QStringView()
                                 : QStringView(event->eventtype);
    const QByteArray date = event->FDate.GetGEDstrAsRead();

    // Lines read below one of the event's values go back below its line, or below an
    // empty one when the value is gone, rather than being lost.
    const auto writeBelowValue = [&](QStringView valueTag, bool written) {
        if (!hasAnchor(event->KeptLines(), valueTag)) return;
        if (!written) writeLine(out, sub, valueTag);
        writeAnchored(sub + 1, event->KeptLines(), valueTag, nullptr);
    };

    bool typeLine = !type.isEmpty();
    if (isAttribute(event->code)) {
        writeValue(out, level, tag, event->eventtype);
        typeLine = !event->detail().isEmpty();
        if (typeLine) writeValue(out, sub, u"TYPE", event->detail());
    } else if (!event->detail().isEmpty()) {
        writeValue(out, level, tag, event->detail());
        if (!type.isEmpty()) writeValue(out, sub, u"TYPE", type);
    } else if (event->happened &&
               (type.isEmpty() || !isStatusCode(event->code) || !ownTag.isEmpty())) {
        // "Y" as it came: the event is known to have happened. Under a tag of its own
        // ("1 FACT Y") the line's value is no type.
        writeLine(out, level, tag, u" Y");
        if (!type.isEmpty()) writeValue(out, sub, u"TYPE", type);
    } else if (event->code == evDIV && bareDivorceDivorces && !bareDivorceKept &&
               event->eventtype.isEmpty()) {
        // A divorce line of a family that is not divorced said "N" ("1 DIV N").
        writeLine(out, level, tag, u" N");
        typeLine = false;
    } else {
        writeValue(out, level, tag, {}); // a tag of its own longer than a line is not cut
        if (!type.isEmpty()) writeValue(out, sub, u"TYPE", type);
    }
    writeBelowValue(u"TYPE", typeLine);

    writeRestriction(out, sub, event->restriction);
    writeUIDs(out, sub, event);
    writeRinAndRefns(out, sub, event);
    if (!date.isEmpty())
        writeDate(out, sub, date);
    else if (hasAnchor(event->KeptLines(), u"DATE"))
        writeLine(out, sub, u"DATE");
    writeAnchored(sub + 1, event->KeptLines(), u"DATE", nullptr);

    QList<const TNote *> placeNotes;
    // Lines read below a place line or its link while the event has no place name go
    // back below an empty place line, or they would be lost with the place.
    // (Notes and citations read below the place go below the event then, as their own.)
    const auto keptBelowPlace = [](const TKeptLines *lines) {
        if (!lines) return false;
        for (qsizetype i = 0; i < lines->size(); ++i) {
            const TKeptLine &anchor = lines->at(i);
            if (!IsKeptAnchor(anchor) || KeptLineTag(anchor) != u"PLAC" || KeptTargetNumber(anchor) >= 0)
                continue;
            for (qsizetype j = i + 1; j < lines->size() && lines->at(j).level > anchor.level; ++j) {
                const TKeptLine &l = lines->at(j);
                if (l.level == anchor.level + 1 && !(KeptLineTag(l) == u"NOTE" && namesNote(l)))
                    return true;
            }
        }
        return false;
    };
    // A place link that named no place goes back as read: as the place line's value
    // or below an empty one (an anchor that holds the link), naming the record it named.
    const auto linkToNothing = [](const TKeptLines *lines) -> const TKeptLine * {
        if (lines)
            for (const TKeptLine &l : *lines)
                if (l.level == 1 && IsKeptAnchor(l) &&
                    (KeptLineTag(l) == u"PLAC" || KeptLineTag(l) == u"_LOC") && IsGEDCOMPointer(l.value))
                    return &l;
        return nullptr;
    };
    const TKeptLine *placeLink = event->place.name.isEmpty() ? linkToNothing(event->KeptLines()) : nullptr;
    QString placeLinkValue;
    bool placeValueNamesRecord = false;
    if (placeLink) {
        const QByteArray *id = keptTargetId(KeptTargetNumber(*placeLink));
        placeLinkValue = id ? QString::fromLatin1(*id) : placeLink->value;
        placeValueNamesRecord = id != nullptr;
    }
    const bool placeLine = !event->place.name.isEmpty() || placeLink ||
                           keptBelowPlace(event->KeptLines()) || hasAnchor(event->KeptLines(), u"_LOC", true);
    if (event->place.name.isEmpty() && placeLine) {
        const bool belowLink = placeLink && KeptLineTag(*placeLink) == u"_LOC";
        // Whole, as long as it is: a link cut short would be a place name at the next read.
        if (placeLink && !belowLink)
            out.WriteGEDCOMLine(sub, u"PLAC "_qs + placeLinkValue, true);
        else
            writeLine(out, sub, u"PLAC");
        if (belowLink) out.WriteGEDCOMLine(sub + 1, u"_LOC "_qs + placeLinkValue, true);
        // Those of a link to a record of another kind: the lines to nothing leave them out.
        if (placeValueNamesRecord) {
            const TKeptLines &lines = *event->KeptLines();
            const qsizetype at = placeLink - lines.constData();
            qsizetype end = at + 1;
            while (end < lines.size() && lines.at(end).level > 1)
                ++end;
            const int level = belowLink ? sub + 2 : sub + 1;
            writeKept(level, level - 2, lines, at + 1, end, false);
        }
        // The lines read below the link go below it.
        if (event->KeptLines()) writeBelowLinksToNothing(sub + 2, *event->KeptLines(), u"_LOC", !belowLink);
    }
    if (placeLine) {
        // A value, not a line: the reader joins CONC lines, so a long name is not cut.
        if (!event->place.name.isEmpty()) writeValue(out, sub, u"PLAC", event->place.name);
        const TGEDCOMPlaceEntry *e = event->place.name.isEmpty() ? nullptr : findPlace(event->place.name);
        // The link to an empty place record goes only where lines were read below it.
        const auto linesBelowLink = [](const TKeptLines *lines) {
            return lines && std::any_of(lines->cbegin(), lines->cend(), [](const TKeptLine &l) {
                       return IsKeptAnchor(l) && KeptLineTag(l) == u"_LOC";
                   });
        };
        // A further place link kept as read must not read as the event's own link when
        // the event's place goes by its name alone: the event's link goes first.
        const auto furtherLink = [](const TKeptLines *lines) {
            return lines && std::any_of(lines->cbegin(), lines->cend(), [](const TKeptLine &l) {
                       return l.level == 1 && !IsKeptAnchor(l) && IsGEDCOMPointer(l.value) &&
                              (KeptLineTag(l) == u"PLAC" || KeptLineTag(l) == u"_LOC");
                   });
        };
        bool linked = event->place.name.isEmpty(); // the lines went below an empty place
        if (!linked && e &&
            (!e->empty || linesBelowLink(event->KeptLines()) || furtherLink(event->KeptLines()))) {
            if (!e->empty) writeMap(out, sub + 1, *e);
            if (const QByteArray *id = placeId(e->place, options)) {
                writePointer(out, sub + 1, u"_LOC ", *id);
                writeAnchored(sub + 2, event->KeptLines(), u"_LOC", e->place);
                if (event->KeptLines()) writeBelowLinksToNothing(sub + 2, *event->KeptLines(), u"_LOC");
                linked = true;
            }
            // Left alone once set: writers on several threads then only read it.
            if (!e->place->usageflag) e->place->usageflag = true;
        }
        if (!linked && event->KeptLines())
            writeBelowLinksToNothing(sub + 2, *event->KeptLines(), u"_LOC", true);
        writeAnchored(sub + 1, event->KeptLines(), u"PLAC", nullptr, nullptr, u"NOTE");
        placeNotes = notesReadBelow(event, event->KeptLines(), u"PLAC", nullptr);
        writeNotesWithCitations(sub + 1, event, {}, &placeNotes, u"PLAC");
        for (int i = 0; i < event->SourceCitsCount(); ++i)
            if (event->SourceCit(i)->belowPlace) WriteGEDCOMCitation(sub + 1, event->SourceCit(i));
    }

    if (!event->Cause().isEmpty()) writeValue(out, sub, u"CAUS", event->Cause());
    writeBelowValue(u"CAUS", !event->Cause().isEmpty());
    if (!event->temple().isEmpty()) writeLine(out, sub, u"TEMP ", QLatin1StringView(event->temple()));
    writeBelowValue(u"TEMP", !event->temple().isEmpty());
    if (!event->Agency().isEmpty()) writeValue(out, sub, u"AGNC", event->Agency());
    writeBelowValue(u"AGNC", !event->Agency().isEmpty());
    WriteGEDCOMAddress(sub, event->address(), event->KeptLines());

    bool ageLine = false;
    if (event->Age()) {
        const QByteArray age = event->Age()->GetGEDstr();
        ageLine = !age.isEmpty();
        if (ageLine) writeLine(out, sub, u"AGE ", QLatin1StringView(age));
    }
    writeBelowValue(u"AGE", ageLine);
    for (const auto &[age, partner] :
         {std::pair{event->HusbAge(), u"HUSB"}, std::pair{event->WifeAge(), u"WIFE"}}) {
        if (!age) continue;
        const QByteArray text = age->GetGEDstr();
        if (text.isEmpty()) continue;
        writeLine(out, sub, partner);
        writeLine(out, sub + 1, u"AGE ", QLatin1StringView(text));
    }

    if (event->attendants()) {
        const auto &attendants = *event->attendants();
        // A person's further links to the event each take their own lines; the last
        // takes any left over.
        QHash<const TIndividual *, std::pair<int, int>> links; // seen so far, in all
        if (attendants.size() > 1)
            for (const TWitnessRecord *w : attendants)
                ++links[w->indi].second;
        for (const TWitnessRecord *w : attendants) {
            int linkNumber = 0;
            bool last = true;
            if (!links.isEmpty()) {
                auto &[seen, all] = links[w->indi];
                linkNumber = seen++;
                last = seen == all;
            }
            const QByteArray *id = personId(w->indi);
            if (!id) continue;
            writePointer(out, sub, u"_ASSO ", *id);
            switch (w->code) {
            case wiOther:
                if (const QStringView role = QStringView(w->witnesstype).trimmed(); !role.isEmpty())
                    writeLine(out, sub + 1, u"RELA ", role);
                break;
            case wiGodParent:
                writeLine(out, sub + 1, u"RELA GODPARENT");
                break;
            case wiMarriageWitness:
                writeLine(out, sub + 1, u"RELA WITNESS_OF_MARRIAGE");
                break;
            default:
                break;
            }
            if (event->KeptLines())
                for (const QStringView tag : {u"ASSO", u"_ASSO", u"_SHAR", u"_WTN", u"_WITN", u"_GODP"})
                    writeAnchored(sub + 1, event->KeptLines(), tag, w->indi, nullptr, {}, {},
                                  linkNumber, last);
        }
    }

    writeCitations(sub, event, placeLine);
    writeMediaLinks(sub, event);
    writeNotesWithCitations(sub, event, placeNotes);
    if (event->isprimary) writeLine(out, sub, u"_PRI");
    // A family's divorce read below one of its events goes back there while the family
    // is divorced.
    if (!notDivorced && event->KeptLines())
        for (const qsizetype i : anchorsTagged(*event->KeptLines(), u"DIV")) {
            writeLine(out, sub, u"DIV ", event->KeptLines()->at(i).value);
            break;
        }
    WriteKeptLines(sub, event->KeptLines());
    writeChange(sub, event->Modification(), event->KeptLines());
}

// Citations

void TGEDCOMRecordWriter::WriteGEDCOMCitation(int level, TSourceCit *citation)
{
    if (!citation) return;
    // A citation without source has no mark to test; it is written in every export,
    // so that its page and text go along with the record that holds it.
    if (const TSource *source = citation->source()) {
        const QByteArray *id = sourceId(source, options);
        if (!id) return;
        writePointer(out, level, u"SOUR ", *id);
    } else {
        // One that named a record of another kind names it again.
        int guard = -1;
        const QString asRead = KeptCitationTarget(citation->KeptLines(), guard);
        if (const QByteArray *id = keptTargetId(guard); id && !asRead.isEmpty())
            writePointer(out, level, u"SOUR ", *id);
        else
            writeLine(out, level, u"SOUR");
    }
    const int sub = level + 1;
    writeRinAndRefns(out, sub, citation);
    if (!citation->page.isEmpty()) writeValue(out, sub, u"PAGE", citation->page);
    if (citation->Quality != 0 || citation->QualityGiven)
        writeNumber(out, sub, u"QUAY ", citation->Quality);
    writeMediaLinks(sub, citation);

    // The role below the event, or, read without one, below the citation itself.
    const bool event = citation->eventcode != evNONE;
    if (event) writeLine(out, sub, u"EVEN ", eventTag(citation->eventcode));
    {
        const int at = event ? sub + 1 : sub;
        // The roles GEDCOM names, in the order of TSourceCitRole; others in parentheses.
        static constexpr const char16_t *roleLines[] = {nullptr,      u"ROLE CHIL", u"ROLE HUSB",
                                                        u"ROLE WIFE", u"ROLE MOTH", u"ROLE FATH",
                                                        u"ROLE SPOU"};
        const auto role = qsizetype(citation->role);
        if (role > 0 && role < qsizetype(std::size(roleLines)))
            writeLine(out, at, QStringView(roleLines[role]));
        else if (!citation->rolestring().isEmpty())
            // A role read without parentheses goes back as it came.
            writeValue(out, at, u"ROLE",
                       citation->roleBare ? citation->rolestring()
                                          : u'(' + citation->rolestring() + u')');
    }

    // Whether there is a date is the file's matter, not the display language's.
    const QByteArray date = citation->recordingdate().GetGEDstrAsRead();
    // A text of blank lines writes no TEXT line: a DATA line alone would not read back.
    if (!isBlank(citation->Text) || !date.isEmpty()) {
        writeLine(out, sub, u"DATA");
        if (!date.isEmpty()) writeDate(out, sub + 1, date);
        out.WriteGEDCOMText(sub + 1, u"TEXT", citation->Text);
    }
    if (!citation->link().isEmpty()) writeValue(out, sub, u"_LINK", citation->link());
    writeNotePointers(sub, citation);
    WriteKeptLines(sub, citation->KeptLines());
}

// Addresses

void TGEDCOMRecordWriter::WriteGEDCOMAddress(int level, TAddress *address, const TKeptLines *kept)
{
    if (!address) {
        // Lines read below a contact of an event whose address is gone since.
        for (const QStringView tag : {u"PHON", u"EMAIL", u"FAX", u"WWW"})
            if (hasAnchor(kept, tag)) {
                writeLine(out, level, tag);
                writeAnchored(level + 1, kept, tag, nullptr);
            }
        return;
    }
    const bool asRead = !address->structureText.isEmpty() && address->postal == address->postalAsRead;
    out.WriteGEDCOMText(level, u"ADDR", asRead ? address->structureText : address->postal);
    // The parts of a structured address go along while the text still holds them: an
    // address changed since it was read has only its text.
    for (const QString &part : std::as_const(address->structure)) {
        const qsizetype blank = part.indexOf(u' ');
        if (blank <= 0) continue;
        const QStringView value = QStringView(part).mid(blank + 1);
        if (asRead || address->postal.contains(value, Qt::CaseInsensitive))
            writeValue(out, level + 1, QStringView(part).left(blank), value);
    }
    for (const auto &[list, tag] :
         {std::pair{&address->phones, u"PHON"}, std::pair{&address->eMail, u"EMAIL"},
          std::pair{&address->fax, u"FAX"}, std::pair{&address->WebURL, u"WWW"}}) {
        bool written = false;
        for (const QString &v : std::as_const(*list))
            if (!v.isEmpty()) {
                writeValue(out, level, tag, v);
                written = true;
            }
        // Lines read below an event's contact go back below its last line.
        if (hasAnchor(kept, tag)) {
            if (!written) writeLine(out, level, tag);
            writeAnchored(level + 1, kept, tag, nullptr);
        }
    }
}
