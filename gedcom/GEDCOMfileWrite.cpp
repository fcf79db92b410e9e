#include "gedcom/GEDCOMfileWrite.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileWriteRecords.h"
#include "model/CachedFiles.h"
#include "model/GEDCOMclassesDate.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "platform/Clock.h"
#include "platform/FileReplace.h"

#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <typeinfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

constexpr qsizetype MaxLineText = 250;
constexpr qsizetype ConcPiece = 245;
constexpr qsizetype WrapWidth = 70;

TBaseCachedFileStream *OutputStream = nullptr;
TCharacterSet OutputEncoding = TCharacterSet::UTF8;
QByteArray LineBuffer; // reused for every line

bool isBlank(QChar c)
{
    return c == u' ';
}

bool splitsPair(QStringView text, qsizetype p)
{
    return text.at(p - 1).isHighSurrogate() && text.at(p).isLowSurrogate();
}

// Characters [0, n) of text, moved back by one when n would split a surrogate pair.
qsizetype safeCut(QStringView text, qsizetype n)
{
    if (n <= 0 || n >= text.size()) return std::min(n, text.size());
    if (n > 1 && splitsPair(text, n)) return n - 1;
    return n;
}

// A cut of a CONC split at most n characters in, moved back so that neither piece
// has a blank at the cut (readers drop blanks at line ends) and no surrogate pair
// is split. A text that offers no such place up to n is cut at n.
qsizetype concCut(QStringView text, qsizetype n)
{
    if (n >= text.size()) return text.size();
    const qsizetype fixed = safeCut(text, n);
    for (qsizetype p = fixed; p > 1; --p)
        if (!isBlank(text.at(p - 1)) && !isBlank(text.at(p)) && !splitsPair(text, p)) return p;
    return fixed;
}

// Room for one UTF-8 line: the level, a blank, the text (no UTF-16 unit takes more
// than 3 bytes, a pair 4 for 2 units) and CR LF.
constexpr qsizetype MaxLineBytes = 16 + 3 * MaxLineText + 2;

// Writes text as UTF-8 at out, which has room for 3 bytes per UTF-16 unit, and
// answers the end. Most text is ASCII, which is copied without further tests.
char *encodeUtf8(char *out, QStringView text)
{
    const char16_t *s = text.utf16();
    const char16_t *const end = s + text.size();
    while (s < end) {
#ifdef __SSE2__
        // Eight ASCII units at a time: 8 bytes of output where 24 are free.
        while (end - s >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
            s += 8;
            out += 8;
        }
        if (s == end) break;
#endif
        char32_t c = *s++;
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s)) {
            c = QChar::surrogateToUcs4(char16_t(c), *s++);
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD; // a lone half of a pair has no UTF-8 form
        }
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Writes Latin-1 text as UTF-8 at out, which has room for 2 bytes per character.
char *encodeUtf8(char *out, QLatin1StringView text)
{
    for (const char ch : text) {
        const auto c = quint8(ch);
        if (c < 0x80) {
            *out++ = char(c);
        } else {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void writeRaw(const char *bytes, qsizetype size)
{
    if (!OutputStream) throw std::runtime_error("GEDCOM output is not open");
    if (OutputStream->Write(bytes, size) != size)
        throw std::runtime_error("Could not write the GEDCOM file");
}

// Lines gather here and go to the stream a record at a time (FlushGEDCOMOutput) or
// when the room runs out: one stream call per record instead of one per line.
constexpr qsizetype PendingCapacity = 32768;
char Pending[PendingCapacity];
qsizetype PendingSize = 0;

// The file of a whole write, whose disk may start early on what it got (see
// flushPending); invalid outside WriteGEDCOMFile.
zolt::FileHandle WritebackFile;
constexpr qint64 WritebackStep = 8 << 20;
qint64 HandedOver = 0;

void flushPending()
{
    // Emptied first: after a refusal nothing is handed over twice.
    const qsizetype n = std::exchange(PendingSize, 0);
    if (n <= 0) return;
    writeRaw(Pending, n);
    // The closing sync of a large file then has only the last few megabytes to wait for.
    if (HandedOver / WritebackStep != (HandedOver + n) / WritebackStep)
        zolt::fileStartWriteback(WritebackFile);
    HandedOver += n;
}

// Room for size bytes at the end of the pending lines (size <= PendingCapacity).
char *reservePending(qsizetype size)
{
    if (!OutputStream) throw std::runtime_error("GEDCOM output is not open");
    if (PendingSize + size > PendingCapacity) flushPending();
    return Pending + PendingSize;
}

void commitPending(const char *end)
{
    PendingSize = end - Pending;
}

void appendPending(const char *bytes, qsizetype size)
{
    if (size > PendingCapacity) {
        flushPending();
        writeRaw(bytes, size);
        return;
    }
    char *p = reservePending(size);
    std::memcpy(p, bytes, size_t(size));
    commitPending(p + size);
}

// The length of the next piece of a text line wrapped at width 70: the whole rest
// when it is shorter than 70, otherwise at most 69 characters, cut inside a word so
// that the piece neither ends nor the rest begins with a blank.
qsizetype wrapPiece(QStringView rest)
{
    if (rest.size() < WrapWidth) return rest.size();
    return concCut(rest, WrapWidth - 1);
}

} // namespace

TCharacterSet ReduceGEDCOMOutputEncoding(TCharacterSet requested)
{
    switch (requested) {
    case TCharacterSet::ANSEL:
        return TCharacterSet::ANSEL;
    case TCharacterSet::UnicodeHL:
    case TCharacterSet::UnicodeLH:
    case TCharacterSet::UTF8:
        return TCharacterSet::UTF8;
    default:
        return TCharacterSet::ANSI;
    }
}

void BeginGEDCOMOutput(TBaseCachedFileStream *stream, TCharacterSet encoding)
{
    OutputStream = stream;
    OutputEncoding = ReduceGEDCOMOutputEncoding(encoding);
    PendingSize = 0;
    HandedOver = 0;
    LineBuffer.reserve(1024);
}

void FlushGEDCOMOutput()
{
    flushPending();
}

void EndGEDCOMOutput()
{
    if (!OutputStream) return;
    struct TDetach {
        ~TDetach()
        {
            OutputStream = nullptr;
            PendingSize = 0;
        }
    } detach;
    flushPending();
}

TCharacterSet GEDCOMOutputEncoding()
{
    return OutputEncoding;
}

void WriteGEDCOMLine(int level, QStringView text)
{
    text = text.left(safeCut(text, MaxLineText));
    if (OutputEncoding == TCharacterSet::UTF8) {
        char *p = reservePending(MaxLineBytes);
        p = std::to_chars(p, p + 12, level).ptr;
        *p++ = ' ';
        p = encodeUtf8(p, text);
        *p++ = '\r';
        *p++ = '\n';
        commitPending(p);
        return;
    }
    QByteArray &line = LineBuffer;
    line.resize(0); // keeps the capacity for the next line
    char digits[12];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, level);
    line.append(digits, end - digits);
    line.append(' ');
    if (OutputEncoding == TCharacterSet::ANSEL)
        line.append(UnicodeToAnsel(text.toString()));
    else
        line.append(UnicodeToAnsi(text.toString()));
    line.append("\r\n", 2);
    appendPending(line.constData(), line.size());
}

void WriteGEDCOMLineParts(int level, std::initializer_list<TGEDCOMLinePart> parts)
{
    qsizetype total = 0;
    bool joinable = true;
    for (const TGEDCOMLinePart &part : parts) {
        total += part.size();
        // A pair split between two parts is one character only in the joined text.
        if (!part.isLatin1() && part.size() > 0 && part.text().back().isHighSurrogate())
            joinable = false;
    }
    if (OutputEncoding != TCharacterSet::UTF8 || total > MaxLineText || !joinable) {
        QString joined;
        joined.reserve(total);
        for (const TGEDCOMLinePart &part : parts) {
            if (part.isLatin1())
                joined.append(part.latin1Text());
            else
                joined.append(part.text());
        }
        WriteGEDCOMLine(level, joined);
        return;
    }
    char *p = reservePending(MaxLineBytes);
    p = std::to_chars(p, p + 12, level).ptr;
    *p++ = ' ';
    for (const TGEDCOMLinePart &part : parts)
        p = part.isLatin1() ? encodeUtf8(p, part.latin1Text()) : encodeUtf8(p, part.text());
    *p++ = '\r';
    *p++ = '\n';
    commitPending(p);
}

void WriteGEDCOMValue(int level, QStringView tag, QStringView value)
{
    if (value.isEmpty()) {
        WriteGEDCOMLine(level, tag);
        return;
    }
    qsizetype p = concCut(value, std::max<qsizetype>(1, MaxLineText - 1 - tag.size()));
    WriteGEDCOMLineParts(level, {tag, u" ", value.left(p)});
    value = value.mid(p);
    while (!value.isEmpty()) {
        p = concCut(value, ConcPiece);
        WriteGEDCOMLineParts(level + 1, {u"CONC ", value.left(p)});
        value = value.mid(p);
    }
}

void WriteWrappedLine(int firstLevel, int continuationLevel, QStringView tag, QStringView text)
{
    if (text.isEmpty()) {
        WriteGEDCOMLine(firstLevel, tag);
        return;
    }
    qsizetype p = wrapPiece(text);
    WriteGEDCOMLineParts(firstLevel, {tag, u" ", text.left(p)});
    text = text.mid(p);
    while (!text.isEmpty()) {
        p = wrapPiece(text);
        WriteGEDCOMLineParts(continuationLevel, {u"CONC ", text.left(p)});
        text = text.mid(p);
    }
}

void WriteGEDCOMText(int level, QStringView tag, const QStringList &lines)
{
    if (lines.isEmpty()) return;
    bool blank = true;
    for (const QString &l : lines) {
        if (!QStringView(l).trimmed().isEmpty()) {
            blank = false;
            break;
        }
    }
    if (blank) return;
    WriteWrappedLine(level, level + 1, tag, lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i)
        WriteWrappedLine(level + 1, level + 1, u"CONT", lines.at(i));
}

void WriteGEDCOMDecimal(int level, QStringView tag, double number)
{
    // Room for the largest double written out in full.
    char digits[400];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, 2);
    QString text = tag.toString();
    text.append(u' ');
    if (ec == std::errc())
        text.append(QLatin1StringView(digits, end - digits));
    else
        text.append(u"0.00");
    WriteGEDCOMLine(level, text);
}

void WriteStreamByte(quint8 byte)
{
    const char c = char(byte);
    appendPending(&c, 1);
}

// ------------------------------------------------------------------ whole file

TGEDCOMProducer GEDCOMProducer;

namespace
{

constexpr int OutputCacheSize = 65536;
constexpr int ProgressStep = 1000;

TGEDCOMOutputStreamFactory OutputStreamFactory;

std::unique_ptr<TWriteCachedFileStream> makeOutputStream(const QString &fileName,
                                                         zolt::FileHandle handle)
{
    if (OutputStreamFactory) return OutputStreamFactory(fileName, handle, OutputCacheSize);
    return std::make_unique<TWriteCachedFileStream>(fileName, OutputCacheSize, handle);
}

// "@" kind n "@", made in one allocation: a write makes one per record.
QByteArray numberedId(char kind, int n)
{
    char text[16] = {'@', kind};
    char *end = std::to_chars(text + 2, text + sizeof text - 1, n).ptr;
    *end++ = '@';
    return QByteArray(text, end - text);
}

// The passes over the record lists visit objects spread over the heap, one cache
// miss each; asking for the next ones ahead lets the misses overlap.
constexpr qsizetype PrefetchAhead = 8;

// Inlined by force: as a call of its own, the compiler takes it for a function
// without effect and drops it.
template <class List>
[[gnu::always_inline]] inline void prefetchRecord(const List &list, qsizetype i)
{
    if (i >= list.size()) return;
    const char *p = reinterpret_cast<const char *>(list.at(i));
    using T = std::remove_pointer_t<typename List::value_type>;
    for (size_t line = 0; line < sizeof(T); line += 64)
        __builtin_prefetch(p + line);
}

// Gives every record that is written its id, kind by kind in list order, and
// returns the progress total.
int assignIds(TFamTree &tree, bool WholeTree)
{
    int total = 1;
    int n = 0;
    const TIndividuals &persons = tree.INDIviduals;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        prefetchRecord(persons, i + PrefetchAhead);
        TIndividual *indi = persons.at(i);
        if (!WholeTree && !indi->IsExporting()) continue;
        indi->PrepareForExport();
        indi->TempExport()->xref_id = numberedId('I', ++n);
    }
    total += n;
    n = 0;
    const TFamilies &families = tree.FAMilies;
    for (qsizetype i = 0; i < families.size(); ++i) {
        prefetchRecord(families, i + PrefetchAhead);
        TFamily *fam = families.at(i);
        if (WholeTree || fam->export_tag) {
            fam->XREFprepare({});
            fam->xrec->export_id = numberedId('F', ++n);
        } else {
            fam->XREFdone();
        }
    }
    total += n;
    n = 0;
    for (TNote *note : std::as_const(tree.Notes))
        note->data.export_id = WholeTree || note->data.export_tag ? numberedId('N', ++n)
                                                                  : QByteArray();
    total += n;
    n = 0;
    for (TMultimedia *m : std::as_const(tree.Multimedias)) {
        if (m->xref_id == "@TEMPORARY@") continue; // a medium still being added
        m->xref_id = numberedId('O', ++n);
    }
    total += n;
    n = 0;
    for (TSource *src : std::as_const(tree.SOURces)) {
        if (WholeTree || src->export_tag) {
            src->XREFprepare({});
            src->xrec->xref_id = numberedId('S', ++n);
        } else if (src->xrec) {
            src->xrec->xref_id.clear();
        }
    }
    total += n;
    n = 0;
    for (TRepository *repo : std::as_const(tree.REPOsitories)) {
        if (WholeTree || repo->export_tag) {
            repo->XREFprepare({});
            repo->xrec->export_id = numberedId('R', ++n);
        } else if (repo->xrec) {
            repo->xrec->export_id.clear();
        }
    }
    total += n;
    n = 0;
    for (TLocation *place : std::as_const(tree.Locations)) {
        if (WholeTree || place->export_tag) {
            place->XREFprepare({});
            place->xrec->export_id = numberedId('L', ++n);
            place->usageflag = false; // set by the events that name the place
        } else if (place->xrec) {
            place->xrec->export_id.clear();
        }
    }
    total += n;
    return total + int(tree.TASKs.size());
}

// Ends what the ids of individuals and families need during a write.
void releaseWriteIds(TFamTree &tree)
{
    const TIndividuals &persons = tree.INDIviduals;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        prefetchRecord(persons, i + PrefetchAhead);
        persons.at(i)->FinishExport();
    }
    const TFamilies &families = tree.FAMilies;
    for (qsizetype i = 0; i < families.size(); ++i) {
        prefetchRecord(families, i + PrefetchAhead);
        families.at(i)->XREFdone();
    }
}

class TProgressCounter
{
public:
    explicit TProgressCounter(int total) : total(std::max(total, 1)) {}
    void step()
    {
        if (++count % ProgressStep == 0) ReportGEDCOMProgress(float(qint64(count) * 100 / total));
    }

private:
    int total;
    int count = 1;
};

// Writes one record body; a plain std::runtime_error from inside stops the write
// with a message that names the record. label is asked only then.
template <class Body, class Label>
void writeGuarded(const char *prefix, Label &&label, Body &&body)
{
    try {
        body();
        FlushGEDCOMOutput(); // a refusal is reported with the record it belongs to
    } catch (const std::runtime_error &e) {
        if (typeid(e) != typeid(std::runtime_error)) throw;
        throw std::runtime_error(std::string(prefix) + '"' + QString(label()).toStdString() +
                                 "\" :" + e.what());
    }
}

// "tag value", or the tag alone for an empty value.
void writeTagged(int level, QStringView tag, QStringView value)
{
    if (value.isEmpty()) {
        WriteGEDCOMLine(level, tag);
        return;
    }
    QString text = tag.toString();
    text.append(u' ').append(value);
    WriteGEDCOMLine(level, text);
}

void writeHeader(const TFamTree &tree, const QString &fileName)
{
    const TGEDCOMProducer &producer = GEDCOMProducer;
    const double now = zolt::Clock::now();
    WriteGEDCOMLine(0, u"HEAD");
    WriteGEDCOMLine(1, u"SOUR ZOLT");
    writeTagged(2, u"VERS", ProgramVersion);
    WriteGEDCOMLine(2, u"NAME Zolt!");
    writeTagged(2, u"CORP", producer.Company);
    if (!producer.Street.isEmpty() || !producer.PostcodeTown.isEmpty() ||
        !producer.Country.isEmpty()) {
        writeTagged(3, u"ADDR", producer.Street);
        if (!producer.PostcodeTown.isEmpty()) writeTagged(4, u"CONT", producer.PostcodeTown);
        if (!producer.Country.isEmpty()) writeTagged(4, u"CONT", producer.Country);
    }
    if (!producer.WebAddress.isEmpty()) writeTagged(3, u"WWW", producer.WebAddress);
    WriteGEDCOMLine(1, u"DEST ZOLT");
    writeTagged(1, u"DATE", QString::fromLatin1(DateToGEDStr(now)));
    writeTagged(2, u"TIME", TimeToStr(now));
    switch (GEDCOMOutputEncoding()) {
    case TCharacterSet::ANSEL:
        WriteGEDCOMLine(1, u"CHAR ANSEL");
        break;
    case TCharacterSet::ANSI:
        WriteGEDCOMLine(1, u"CHAR ANSI");
        break;
    default:
        WriteGEDCOMLine(1, u"CHAR UTF-8");
        break;
    }
    WriteGEDCOMLine(1, u"SUBM @SUBM@");
    writeTagged(1, u"FILE", QFileInfo(fileName).fileName());
    WriteGEDCOMLine(1, u"GEDC");
    WriteGEDCOMLine(2, u"VERS 5.5.1");
    WriteGEDCOMLine(2, u"FORM LINEAGE-LINKED");
    if (TIndividual *home = tree.HomeIndividual; home && home->TempExport())
        writeTagged(1, u"_HOME", QString::fromUtf8(home->TempExport()->xref_id));

    WriteGEDCOMLine(0, u"@SUBM@ SUBM");
    TSubmitter *sub = tree.FileSubmitter;
    if (sub && !sub->Name.trimmed().isEmpty())
        writeTagged(1, u"NAME", sub->Name);
    else
        WriteGEDCOMLine(1, u"NAME unknown");
    if (!sub) return;
    if (sub->address) WriteGEDCOMAddress(1, sub->address);
    if (const QString rin = sub->AutomatedRecordID(); !rin.isEmpty()) writeTagged(1, u"RIN", rin);
    if (const QString rfn = sub->RecordFileNumber(); !rfn.isEmpty()) writeTagged(1, u"RFN", rfn);
    for (int i = 0; i < sub->UIDCount(); ++i)
        writeTagged(1, u"_UID", QString::fromLatin1(sub->GetUIDHex(i)));
}

bool taskIsWritten(const TTask *task, bool WholeTree)
{
    if (WholeTree || !task->automatic) return true;
    if (const auto *indi = dynamic_cast<const TIndividual *>(task->autocheckrec))
        return indi->IsExporting();
    if (const auto *fam = dynamic_cast<const TFamily *>(task->autocheckrec))
        return fam->export_tag;
    return false;
}

void writeRecords(TFamTree &tree, const TGEDCOMWriteOptions &options, TProgressCounter &progress)
{
    const bool whole = options.WholeTree;
    // Index loops: a body may add to other lists (a UID, a note) but never to these.
    for (qsizetype i = 0; i < tree.INDIviduals.size(); ++i) {
        prefetchRecord(tree.INDIviduals, i + 2);
        TIndividual *indi = tree.INDIviduals.at(i);
        if (!indi->TempExport()) continue;
        writeGuarded(
            "Error writing individual record for ", [indi] { return indi->namefirstlast(); },
            [&] { WriteGEDCOMIndividual(indi, options); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.FAMilies.size(); ++i) {
        prefetchRecord(tree.FAMilies, i + 2);
        // The partners' ids of the next family, which is at hand by now.
        if (i + 1 < tree.FAMilies.size()) {
            const TFamily *next = tree.FAMilies.at(i + 1);
            if (next->Husband) __builtin_prefetch(&next->Husband->tempptr);
            if (next->wife) __builtin_prefetch(&next->wife->tempptr);
            if (next->Children) __builtin_prefetch(next->Children.get());
        }
        TFamily *fam = tree.FAMilies.at(i);
        if (!fam->xrec || fam->xrec->export_id.isEmpty()) continue;
        writeGuarded(
            "Error writing family record for ", [fam] { return fam->Names(); },
            [&] { WriteGEDCOMFamily(fam, options); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.Notes.size(); ++i) {
        TNote *note = tree.Notes.at(i);
        if (note->data.export_id.isEmpty()) continue;
        writeGuarded(
            "Error writing note record ", [note] { return note->Text.join(u' ').left(30); },
            [&] { WriteGEDCOMNoteRecord(note, options); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.Multimedias.size(); ++i) {
        TMultimedia *m = tree.Multimedias.at(i);
        if (m->xref_id == "@TEMPORARY@" || !(whole || m->export_tag)) continue;
        writeGuarded(
            "Error writing media record ", [m] { return m->title; },
            [&] { WriteGEDCOMMediaRecord(m, options); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.SOURces.size(); ++i) {
        TSource *src = tree.SOURces.at(i);
        if (!src->xrec || src->xrec->xref_id.isEmpty()) continue;
        writeGuarded(
            "Error writing source record ", [src] { return src->Abbr; },
            [&] { WriteGEDCOMSourceRecord(src, options); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.REPOsitories.size(); ++i) {
        TRepository *repo = tree.REPOsitories.at(i);
        if (!repo->xrec || repo->xrec->export_id.isEmpty()) continue;
        writeGuarded(
            "Error writing repository record ", [repo] { return repo->name; },
            [&] { WriteGEDCOMRepositoryRecord(repo, options); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.Locations.size(); ++i) {
        TLocation *place = tree.Locations.at(i);
        if (!place->xrec || place->xrec->export_id.isEmpty() || !place->usageflag) continue;
        writeGuarded(
            "Error writing location record ", [place] { return place->name; },
            [&] { WriteGEDCOMPlaceRecord(place, options); });
        progress.step();
    }
    for (qsizetype i = 0; i < tree.TASKs.size(); ++i) {
        TTask *task = tree.TASKs.at(i);
        if (taskIsWritten(task, whole))
            writeGuarded(
                "Error writing task record ", [task] { return task->title; },
                [&] { WriteGEDCOMTaskRecord(task, options); });
        progress.step();
    }
}

// The new file beside the target until it replaces the target: a failure on the way
// closes and deletes it.
class TNewVersion
{
public:
    explicit TNewVersion(const QString &target) : file(zolt::createSiblingFile(target)) {}
    ~TNewVersion()
    {
        if (file.handle.isValid()) zolt::fileClose(file.handle);
        if (file.path.isEmpty()) return;
        if (const int err = zolt::fileRemove(file.path))
            qWarning("Cannot delete %s: %s", qUtf8Printable(file.path),
                     qUtf8Printable(zolt::systemErrorText(err)));
    }
    TNewVersion(const TNewVersion &) = delete;
    TNewVersion &operator=(const TNewVersion &) = delete;

    const QString &path() const { return file.path; }
    zolt::FileHandle handle() const { return file.handle; }

    // Brings the data to the disk and closes the file, so that no error can come
    // after the rename.
    void close()
    {
        const zolt::FileHandle h = std::exchange(file.handle, zolt::FileHandle{});
        const int syncError = zolt::fileSync(h);
        const bool closed = zolt::fileClose(h);
        const int err = syncError ? syncError : closed ? 0 : zolt::lastFileError();
        if (err)
            throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                         .arg(file.path, zolt::systemErrorText(err))
                                         .toStdString());
    }
    // The file is in its place: nothing to delete any more.
    void committed() { file.path.clear(); }

private:
    zolt::SiblingFile file;
};

// Resets the state of a write however it ends.
struct TWriteState {
    TFamTree &tree;
    bool idsReleased = false;
    // Once: each pass visits every record of the tree.
    void releaseIds()
    {
        if (!std::exchange(idsReleased, true)) releaseWriteIds(tree);
    }
    ~TWriteState()
    {
        // A write that failed leaves its pending lines unwritten: the file goes anyway.
        PendingSize = 0;
        OutputStream = nullptr;
        WritebackFile = {};
        releaseIds();
        ProgressControl = nullptr;
        ProgressTaskbar = nullptr;
    }
};

} // namespace

void SetGEDCOMOutputStreamFactory(TGEDCOMOutputStreamFactory factory)
{
    OutputStreamFactory = std::move(factory);
}

TGEDCOMFileHold WriteGEDCOMFile(const QString &fileName, IGEDCOMProgress *progressControl,
                                IGEDCOMProgress *progressTaskbar, bool WholeTree,
                                bool PrivacyForLiving, bool KeepPrivateNames,
                                bool UseExportMediaNames, bool KeepLocked,
                                TCharacterSet encoding)
{
    TFamTree *tree = CurrentTree();
    if (!tree) throw std::runtime_error("There is no family tree to save");
    if (fileName.isEmpty()) throw std::runtime_error("No file name to save the family tree as");
    TGEDCOMWriteOptions options;
    options.WholeTree = WholeTree;
    options.PrivacyForLiving = PrivacyForLiving;
    options.KeepPrivateNames = KeepPrivateNames;
    options.UseExportMediaNames = UseExportMediaNames;

    TWriteState state{*tree};
    TProgressCounter progress(assignIds(*tree, WholeTree));
    ProgressControl = progressControl;
    ProgressTaskbar = progressTaskbar;
    ProgressStartTime = zolt::Clock::now();

    qint64 size = 0;
    TNewVersion newVersion(fileName);
    {
        std::unique_ptr<TWriteCachedFileStream> stream =
            makeOutputStream(newVersion.path(), newVersion.handle());
        BeginGEDCOMOutput(stream.get(), encoding);
        WritebackFile = newVersion.handle();
        if (GEDCOMOutputEncoding() == TCharacterSet::UTF8) {
            WriteStreamByte(0xEF);
            WriteStreamByte(0xBB);
            WriteStreamByte(0xBF);
        }
        writeHeader(*tree, fileName);
        FlushGEDCOMOutput();
        writeRecords(*tree, options, progress);
        WriteGEDCOMLine(0, u"TRLR");
        EndGEDCOMOutput();
        size = stream->GetFileSize();
        stream->Close();
    }
    newVersion.close();

    // Linux lets a held file be renamed, so the hold on the old version stays
    // until the new one is in place; a failed replacement leaves it as it was.
    // Without KeepLocked a held target is held again afterwards, lest the hold
    // stay on the old version, which is now the backup.
    const bool targetHeld =
        IsGEDCOMFileLocked() && QFileInfo(HeldGEDCOMFileName).absoluteFilePath() ==
                                    QFileInfo(fileName).absoluteFilePath();
    zolt::replaceFileKeepingBackup(newVersion.path(), fileName,
                                   fileName + QStringLiteral(".backup"));
    newVersion.committed();

    if (WholeTree) {
        tree->GEDfilesize = qint32(std::min<qint64>(size, std::numeric_limits<qint32>::max()));
        tree->FileCreationDate = zolt::Clock::now();
    }
    state.releaseIds();

    TGEDCOMFileHold hold = TGEDCOMFileHold::NotAsked;
    if (KeepLocked || targetHeld) {
        // Releases whatever was held, the old version included.
        if (HoldGEDCOMFile(fileName)) {
            hold = TGEDCOMFileHold::Held;
        } else {
            hold = TGEDCOMFileHold::NotHeld;
            qWarning("Saved %s, but cannot hold it against other writers",
                     qUtf8Printable(fileName));
        }
    }
    ReportGEDCOMProgress(100);
    return hold;
}
