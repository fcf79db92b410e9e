#include "gedcom/GEDCOMfileWriteLines.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "model/CachedFiles.h"
#include "platform/FileReplace.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace
{

constexpr qsizetype MaxLineText = 250;
constexpr qsizetype ConcPiece = 245;
constexpr qsizetype WrapWidth = 70;

// Room for one UTF-8 line: the level, a blank, the text (no UTF-16 unit takes more
// than 3 bytes, a pair 4 for 2 units) and CR LF.
constexpr qsizetype MaxLineBytes = 16 + 3 * MaxLineText + 2;

// The disk may start on what a large file got every so many bytes, so that the
// closing sync has only the last few megabytes to wait for.
constexpr qint64 WritebackStep = 8 << 20;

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

TGEDCOMOutput::TGEDCOMOutput(TBaseCachedFileStream &stream, TCharacterSet encoding,
                             zolt::FileHandle writeback)
    : OutputStream(&stream), OutputEncoding(ReduceGEDCOMOutputEncoding(encoding)),
      writeback(writeback)
{
    lineBuffer.reserve(1024);
}

void TGEDCOMOutput::writeRaw(const char *bytes, qsizetype size)
{
    if (!OutputStream) throw std::runtime_error("GEDCOM output is not open");
    if (OutputStream->Write(bytes, size) != size)
        throw std::runtime_error("Could not write the GEDCOM file");
}

void TGEDCOMOutput::flushPending()
{
    // Emptied first: after a refusal nothing is handed over twice.
    const qsizetype n = std::exchange(pendingSize, 0);
    if (n > 0) handOver(pending, n);
}

void TGEDCOMOutput::handOver(const char *bytes, qsizetype size)
{
    writeRaw(bytes, size);
    if (handedOver / WritebackStep != (handedOver + size) / WritebackStep)
        zolt::fileStartWriteback(writeback);
    handedOver += size;
}

void TGEDCOMOutput::WriteFormatted(QByteArrayView lines)
{
    appendPending(lines.data(), lines.size());
}

// Room for size bytes at the end of the pending lines (size <= PendingCapacity).
char *TGEDCOMOutput::reservePending(qsizetype size)
{
    if (!OutputStream) throw std::runtime_error("GEDCOM output is not open");
    if (pendingSize + size > PendingCapacity) flushPending();
    return pending + pendingSize;
}

void TGEDCOMOutput::appendPending(const char *bytes, qsizetype size)
{
    if (size > PendingCapacity) {
        flushPending();
        handOver(bytes, size);
        return;
    }
    char *p = reservePending(size);
    std::memcpy(p, bytes, size_t(size));
    commitPending(p + size);
}

void TGEDCOMOutput::Flush()
{
    flushPending();
}

void TGEDCOMOutput::End()
{
    if (!OutputStream) return;
    struct TDetach {
        TGEDCOMOutput &output;
        ~TDetach()
        {
            output.OutputStream = nullptr;
            output.pendingSize = 0;
        }
    } detach{*this};
    flushPending();
}

QString TGEDCOMOutput::recordName() const
{
    return recordLabel ? (*recordLabel)() : QStringLiteral("HEAD");
}

void TGEDCOMOutput::noteCut(QStringView text, QStringView kept)
{
    if (report.Cut++ > 0) return;
    // A record line begins with the record's id: the tag follows it.
    qsizetype at = 0;
    if (text.startsWith(u'@')) {
        const qsizetype blank = text.indexOf(u' ');
        at = blank < 0 ? text.size() : blank + 1;
    }
    const qsizetype blank = text.indexOf(u' ', at);
    const qsizetype end = blank < 0 ? text.size() : blank;
    report.FirstCutTag = text.mid(at, end - at).toString();
    report.FirstCutRecord = recordName();
    // What the user loses is told in characters of the value, not of the line.
    report.FirstCutKept = std::max<qsizetype>(0, kept.size() - std::min(kept.size(), end + 1));
}

// Finds the first character of text that the set cannot hold.
void TGEDCOMOutput::noteUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = i + 1 < text.size() && splitsPair(text, i + 1) ? 2 : 1;
        const QString c = text.mid(i, n).toString();
        qsizetype lost = 0;
        if (OutputEncoding == TCharacterSet::ANSEL)
            UnicodeToAnsel(c, &lost);
        else
            UnicodeToAnsi(c, &lost);
        if (lost > 0) {
            report.FirstUnencodable = c;
            report.FirstUnencodableRecord = recordName();
            return;
        }
        i += n - 1;
    }
}

TGEDCOMWriteReport TGEDCOMOutput::Report() const
{
    TGEDCOMWriteReport r = report;
    r.Unencodable = unencodable;
    return r;
}

TGEDCOMWriteReport TGEDCOMOutput::TakeReport()
{
    TGEDCOMWriteReport r = std::exchange(report, {});
    r.Unencodable = std::exchange(unencodable, 0);
    return r;
}

void TGEDCOMOutput::AddReport(const TGEDCOMWriteReport &later)
{
    if (later.Cut > 0 && report.Cut == 0) {
        report.FirstCutTag = later.FirstCutTag;
        report.FirstCutRecord = later.FirstCutRecord;
    }
    report.Cut += later.Cut;
    if (report.FirstUnencodable.isEmpty() && !later.FirstUnencodable.isEmpty()) {
        report.FirstUnencodable = later.FirstUnencodable;
        report.FirstUnencodableRecord = later.FirstUnencodableRecord;
    }
    unencodable += later.Unencodable;
}

void TGEDCOMOutput::WriteGEDCOMLine(int level, QStringView text, bool whole)
{
    if (text.size() > MaxLineText && !whole) {
        const QStringView whole = text;
        // Without the blanks at the cut, which a reader drops: a second save of what
        // was read writes the same line.
        text = text.left(safeCut(text, MaxLineText));
        while (text.endsWith(u' '))
            text.chop(1);
        noteCut(whole, text);
    }
    if (OutputEncoding == TCharacterSet::UTF8 && text.size() <= MaxLineText) {
        char *p = reservePending(MaxLineBytes);
        p = std::to_chars(p, p + 12, level).ptr;
        *p++ = ' ';
        p = UnicodeToUTF8(text, p);
        *p++ = '\r';
        *p++ = '\n';
        commitPending(p);
        return;
    }
    QByteArray &line = lineBuffer;
    line.resize(0); // keeps the capacity for the next line
    char digits[12];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, level);
    line.append(digits, end - digits);
    line.append(' ');
    const qsizetype lostBefore = unencodable;
    if (OutputEncoding == TCharacterSet::UTF8)
        line.append(text.toUtf8());
    else if (OutputEncoding == TCharacterSet::ANSEL)
        line.append(UnicodeToAnsel(text.toString(), &unencodable));
    else
        line.append(UnicodeToAnsi(text.toString(), &unencodable));
    if (unencodable != lostBefore && report.FirstUnencodable.isEmpty()) noteUnencodable(text);
    line.append("\r\n", 2);
    appendPending(line.constData(), line.size());
}

void TGEDCOMOutput::WriteGEDCOMLineParts(int level, std::initializer_list<TGEDCOMLinePart> parts)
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
        p = part.isLatin1() ? Latin1ToUTF8(part.latin1Text(), p) : UnicodeToUTF8(part.text(), p);
    *p++ = '\r';
    *p++ = '\n';
    commitPending(p);
}

namespace
{

// The blank between tag and value, with a second "@" when the value begins with one:
// read back, such a value would be a pointer.
QStringView atEscape(QStringView value)
{
    return value.startsWith(u'@') ? QStringView(u" @") : QStringView(u" ");
}

} // namespace

void TGEDCOMOutput::WriteGEDCOMValue(int level, QStringView tag, QStringView value)
{
    // A tag longer than a line (another program's, kept as read) is not cut: cut, it
    // would lose its end and the value's first characters at every save.
    if (value.isEmpty()) {
        WriteGEDCOMLine(level, tag, true);
        return;
    }
    const qsizetype at = value.startsWith(u'@') ? 1 : 0;
    if (tag.size() + 1 + at >= MaxLineText) { // the line goes whole, its value not parted from it
        WriteGEDCOMLine(level, tag.toString() + atEscape(value).toString() + value.toString(), true);
        return;
    }
    qsizetype p = concCut(value, MaxLineText - 1 - at - tag.size());
    WriteGEDCOMLineParts(level, {tag, atEscape(value), value.left(p)});
    value = value.mid(p);
    while (!value.isEmpty()) {
        p = concCut(value, ConcPiece - (value.startsWith(u'@') ? 1 : 0));
        WriteGEDCOMLineParts(level + 1, {u"CONC", atEscape(value), value.left(p)});
        value = value.mid(p);
    }
}

void TGEDCOMOutput::WriteGEDCOMLineAsRead(int level, QStringView text, qsizetype head)
{
    if (text.size() <= MaxLineText) {
        WriteGEDCOMLine(level, text);
        return;
    }
    head = std::min(head, text.size());
    if (head >= MaxLineText) { // a tag longer than a line: the line goes whole
        WriteGEDCOMLine(level, text, true);
        return;
    }
    const qsizetype p = head + concCut(text.mid(head), std::max<qsizetype>(1, MaxLineText - head));
    WriteGEDCOMLine(level, text.left(p), true);
    QStringView value = text.mid(p);
    while (!value.isEmpty()) {
        const qsizetype piece = concCut(value, ConcPiece - (value.startsWith(u'@') ? 1 : 0));
        WriteGEDCOMLineParts(std::min(level + 1, 99), {u"CONC", atEscape(value), value.left(piece)});
        value = value.mid(piece);
    }
}

void TGEDCOMOutput::WriteWrappedLine(int firstLevel, int continuationLevel, QStringView tag,
                                     QStringView text)
{
    if (text.isEmpty()) {
        WriteGEDCOMLine(firstLevel, tag);
        return;
    }
    qsizetype p = wrapPiece(text);
    WriteGEDCOMLineParts(firstLevel, {tag, atEscape(text), text.left(p)});
    text = text.mid(p);
    while (!text.isEmpty()) {
        p = wrapPiece(text);
        WriteGEDCOMLineParts(continuationLevel, {u"CONC", atEscape(text), text.left(p)});
        text = text.mid(p);
    }
}

void TGEDCOMOutput::WriteGEDCOMText(int level, QStringView tag, const QStringList &lines)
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

void TGEDCOMOutput::WriteGEDCOMDecimal(int level, QStringView tag, double number)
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

void TGEDCOMOutput::WriteStreamByte(quint8 byte)
{
    const char c = char(byte);
    appendPending(&c, 1);
}
