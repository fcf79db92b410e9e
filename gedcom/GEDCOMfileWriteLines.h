#pragma once

#include "model/StringTools.h"
#include "platform/FileHandle.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringList>
#include <QStringView>
#include <initializer_list>

class TBaseCachedFileStream;

// The line writers of GEDCOM files: lines in ANSEL, ANSI (Windows-1252) or UTF-8.

// The encoding a requested character set is written in: ANSEL, ANSI or UTF8.
TCharacterSet ReduceGEDCOMOutputEncoding(TCharacterSet requested);

// A piece of a line: UTF-16 text, or Latin-1 text (ids, dates, numbers). It only
// refers to the text, which must live until the line is written.
class TGEDCOMLinePart
{
public:
    TGEDCOMLinePart(QStringView text) : utf16(text.utf16()), length(text.size()) {}
    TGEDCOMLinePart(const QString &text) : TGEDCOMLinePart(QStringView(text)) {}
    template <qsizetype N>
    TGEDCOMLinePart(const char16_t (&literal)[N]) : TGEDCOMLinePart(QStringView(literal))
    {
    }
    TGEDCOMLinePart(QLatin1StringView text) : latin1(text.data()), length(text.size()) {}

    qsizetype size() const { return length; }
    bool isLatin1() const { return latin1 != nullptr; }
    QStringView text() const { return {utf16, length}; }
    QLatin1StringView latin1Text() const { return {latin1, length}; }

private:
    const char16_t *utf16 = nullptr;
    const char *latin1 = nullptr;
    qsizetype length = 0;
};

// What a write had to change in the values it wrote, for the caller to tell the
// user: values cut to the one line GEDCOM allows their tag, characters the encoding
// cannot hold (written as "?"). The records are named as the write's error messages
// name them (a person's name, a source's title).
struct TGEDCOMWriteReport {
    qsizetype Cut = 0;      // lines cut to 250 characters
    QString FirstCutTag;    // the tag of the first
    QString FirstCutRecord; // the record that holds it
    qsizetype FirstCutKept = 0; // the characters of its value that are kept
    qsizetype Unencodable = 0;
    QString FirstUnencodable; // the first such character (two code units beyond the BMP)
    QString FirstUnencodableRecord;
};

// Names the record being written; asked only when one of its lines goes into the
// report. Refers to the callable, which must live while it is set on an output.
class TGEDCOMRecordLabel
{
public:
    template <class F>
    explicit TGEDCOMRecordLabel(const F &label)
        : object(&label),
          call([](const void *o) { return QString((*static_cast<const F *>(o))()); })
    {
    }
    QString operator()() const { return call(object); }

private:
    const void *object;
    QString (*call)(const void *);
};

// The output of one write: its stream, its encoding and the lines gathered for the
// stream. The lines go to the stream in blocks: Flush hands over what is gathered,
// End does so too and ends the output; both, and the line writers when the block
// is full, throw std::runtime_error when the stream refuses the lines. Lines still
// gathered when the output goes without End are dropped (a failed write).
class TGEDCOMOutput
{
public:
    // Writes to stream (not owned) in the reduction of encoding. writeback: the file
    // under the stream, which is asked to start writing to disk every few megabytes;
    // none for other streams.
    TGEDCOMOutput(TBaseCachedFileStream &stream, TCharacterSet encoding,
                  zolt::FileHandle writeback = {});
    TGEDCOMOutput(const TGEDCOMOutput &) = delete;
    TGEDCOMOutput &operator=(const TGEDCOMOutput &) = delete;

    TCharacterSet Encoding() const { return OutputEncoding; }
    // Characters written as "?" because the output's set cannot hold them.
    qsizetype Unencodable() const { return unencodable; }
    // What the lines so far lost: cuts and characters the set cannot hold.
    TGEDCOMWriteReport Report() const;
    // What the lines since the last call lost, starting afresh: a write on several
    // threads takes the report of each piece it formats.
    TGEDCOMWriteReport TakeReport();
    // Counts what lines formatted elsewhere lost, written after the lines so far.
    void AddReport(const TGEDCOMWriteReport &later);
    // Lines formatted by another output, handed over after those gathered.
    void WriteFormatted(QByteArrayView lines);
    // The record the next lines belong to (none: the header).
    void SetRecordLabel(const TGEDCOMRecordLabel *label) { recordLabel = label; }
    void Flush();
    void End();

    // One line: level, blank, text (cut to 250 characters, which the report counts,
    // unless whole), CR LF.
    void WriteGEDCOMLine(int level, QStringView text, bool whole = false);
    // The parts joined into one line, written as WriteGEDCOMLine writes the joined
    // text, without building it.
    void WriteGEDCOMLineParts(int level, std::initializer_list<TGEDCOMLinePart> parts);
    // A tagged value of any length, split into CONC lines of 245 characters.
    void WriteGEDCOMValue(int level, QStringView tag, QStringView value);
    // A line as it was read (text: its head of head characters, then its value) of any
    // length: what does not fit goes on in CONC lines of 245 characters, and a head
    // longer than a line is not cut.
    void WriteGEDCOMLineAsRead(int level, QStringView text, qsizetype head);
    // A multi-line text: the first line under tag, the others as CONT, each wrapped
    // at width 70 with CONC. Nothing when the text is blank.
    void WriteGEDCOMText(int level, QStringView tag, const QStringList &lines);
    // One text line wrapped at width 70, never cut next to a blank.
    void WriteWrappedLine(int firstLevel, int continuationLevel, QStringView tag, QStringView text);
    // Tag, blank and the number with two decimals and "." as separator.
    void WriteGEDCOMDecimal(int level, QStringView tag, double number);
    // One raw byte (the byte-order mark).
    void WriteStreamByte(quint8 byte);

private:
    static constexpr qsizetype PendingCapacity = 32768;

    void writeRaw(const char *bytes, qsizetype size);
    // Counts a cut line; kept is what of it is written.
    void noteCut(QStringView text, QStringView kept);
    void noteUnencodable(QStringView text);
    QString recordName() const;
    void flushPending();
    void handOver(const char *bytes, qsizetype size);
    char *reservePending(qsizetype size);
    void commitPending(const char *end) { pendingSize = end - pending; }
    void appendPending(const char *bytes, qsizetype size);

    TBaseCachedFileStream *OutputStream;
    TCharacterSet OutputEncoding;
    qsizetype unencodable = 0;
    TGEDCOMWriteReport report; // the cuts and the first character lost
    const TGEDCOMRecordLabel *recordLabel = nullptr;
    zolt::FileHandle writeback;
    qint64 handedOver = 0; // bytes given to the stream
    QByteArray lineBuffer; // the line in ANSEL or ANSI, reused for every line
    qsizetype pendingSize = 0;
    char pending[PendingCapacity];
};
