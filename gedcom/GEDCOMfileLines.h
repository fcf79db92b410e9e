#pragma once

#include "model/StringTools.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <unordered_set>

class QIODevice;

// Values that repeat across a file (place names, event types) as strings that share
// one buffer: a large file names the same few thousand places hundreds of thousands
// of times. The pool stops taking new texts once it is full, so a file of only
// distinct values costs no more than a bounded table.
class TSharedTexts
{
public:
    QString get(QStringView text);
    void clear() { texts.clear(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept { return qHash(s); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    std::unordered_set<QString, Hash, Equal> texts;
};

// One GEDCOM line as the readers see it. The views point into the buffers of the read
// context and stay valid until the next ReadGEDCOMLine that reads a new line.
struct TGEDCOMParsedValue;

struct TGEDCOMLine {
    int level = 0;      // kNoLevel for a line without level (continuation text)
    quint8 tagCode = 0; // row of GEDCOMTags, 0 for an unknown tag
    QByteArrayView tag; // the tag as read; UTF-8 for UTF-16 files. On a level-0 line
                        // with an id, the rest of the line ("INDI", "NOTE first line").
    QStringView value;  // decoded value; the id ("@I1@") of a level-0 record line
    // The value as the workers read it ahead (GEDCOMfileValues.h); none for most lines
    // and for every line of a read on one thread. Valid as long as the views.
    const TGEDCOMParsedValue *parsed = nullptr;
    // What decoding the value met that it does not show (see DecodeGEDCOMLineText):
    // ill-formed UTF-8 parts read as Windows-1252, NUL bytes dropped (with the control
    // bytes dropped from the level, id and tag). Set only when the line is first read,
    // so that it is logged once.
    int notUtf8 = 0;
    int nul = 0;
    // The value began with "@@", the first "@" taken off: a text, no pointer.
    bool escaped = false;
};

// The lines of one record held in memory, given to its reader on a worker thread
// that builds the record ahead of the reading thread (see GEDCOMfileParallel.h).
class IGEDCOMLineFeed
{
public:
    virtual ~IGEDCOMLineFeed() = default;
    // The next line of the record; after its last line a level-0 line stands for the
    // next record.
    virtual void Next(TGEDCOMLine &line) = 0;
    // As GEDCOMConcAhead tells it for the line after the one given last.
    virtual int NextIsConc(int level) const = 0;
    // The level of the line after the one given last, when it is a line of the record
    // whose reading logs nothing; -1 otherwise.
    virtual int NextLevel() const { return -1; }
};

struct TGedReadContext; // the state of one read, in GEDCOMfileReadContext.h

// The encoding of a file by its first bytes, and how many bytes of a byte-order mark
// to skip before the first line.
TCharacterSet DetectGEDCOMEncoding(QByteArrayView firstBytes, int &skip);
// Attaches an open file (not owned) positioned at its start, takes its encoding from
// its first bytes, passes over a byte-order mark and resets the line state.
void BeginGEDCOMRead(TGedReadContext &context, QIODevice *file);

// Counts lines that were read elsewhere (a record built ahead) as read here.
void PassGEDCOMLines(TGedReadContext &context, int count);
// The next line, or the line pushed back. After the last line of the file every call
// gives a level-0 TRLR line. Throws std::runtime_error on read errors.
const TGEDCOMLine &ReadGEDCOMLine(TGedReadContext &context);
// The same with tag and value copied.
void ReadGEDCOMLineText(TGedReadContext &context, int &level, QByteArray &tag, quint8 &tagCode,
                        QString &value);
// The next read gives the line just returned once more; a second push-back before
// that read has no further effect.
void PushBackGEDCOMLine(TGedReadContext &context);
int LastGEDCOMLineLevel(const TGedReadContext &context);
// The tag code of the parent of a line at level just read (0 at level 0).
quint8 parentCodeOf(const TGedReadContext &context, int level);
// Whether a line directly below the current line has one of the tag codes and a value
// (other than ignoredValue, which counts as none). The lines are read ahead and given
// again by the following reads; the current line stays.
bool GEDCOMStructureHolds(TGedReadContext &context, std::initializer_list<quint8> tagCodes,
                          QStringView ignoredValue = {});
// Whether a line stands directly or further below the current line, read ahead and
// given again as GEDCOMStructureHolds does.
bool GEDCOMLinesBelow(TGedReadContext &context);
// True when the line after the current one is known, without reading it, to stand no
// deeper than the current line (false also when that is not known).
bool GEDCOMNothingBelow(const TGedReadContext &context);

// A value as QString::toLatin1 or as Windows-1252 (EncodeCodePage) gives it, in a
// buffer of the context that the next call overwrites: dates and numbers of every
// line are read without a string of their own.
const QByteArray &Latin1Bytes(TGedReadContext &context, QStringView text);
// The same into a buffer of the caller's.
void ToLatin1Bytes(QStringView text, QByteArray &out);
void ToWindows1252Bytes(QStringView text, QByteArray &out);
const QByteArray &Windows1252Bytes(TGedReadContext &context, QStringView text);

// One 8-bit line split in place: level, tag (into the line) with its code, and the
// undecoded rest.
struct TSplit8BitLine {
    int level = 0;
    quint8 tagCode = 0;
    QByteArrayView tag;
    const char *rest = nullptr;
    qsizetype restLength = 0;
    qsizetype dropped = 0; // control bytes dropped from the level, id and tag, stray
                           // bytes before a record line
};
// Splits raw (one line without its line end) as the reader does; the views point
// into raw, which gets terminators written into it. Control bytes in the line's head
// (before and in its level, id and tag) are dropped from raw first, and a byte the
// encoding reads as a blank parts the head as a blank does.
TSplit8BitLine Split8BitLine(QByteArray &raw, TCharacterSet encoding);
// The same for size bytes at text, with a zero after them.
TSplit8BitLine Split8BitLine(char *text, qsizetype size, TCharacterSet encoding);

// Splits a UTF-16 line: the rules of SplitGEDCOMLine, except that the tag of a level-0
// line with an id starts after all blanks that follow the id.
void SplitUTF16GEDCOMLine(QStringView line, int &level, QStringView &tag, QStringView &value);

// Where reading and writing show their progress (a progress bar, the splash screen,
// the taskbar button).
class IGEDCOMProgress
{
public:
    // position: 0..100. show: the work has taken more than 0.3 seconds, so a control
    // that is still hidden may appear.
    virtual void SetGEDCOMProgress(int position, bool show) = 0;

protected:
    ~IGEDCOMProgress() = default;
};

// A value continued in CONC lines is joined before it is trimmed: blanks at the end
// of one part belong between it and the next ("a " + "separate"). Appends part to
// text behind the blanks held in tail; the blanks then at the end of text move to
// tail, so text stays trimmed at its end.
void AppendConcPart(QString &text, QString &tail, QStringView part);
// The blanks at the end of value, as tail for AppendConcPart.
QString TrailingBlanks(QStringView value);
// Takes the blanks off the end of text (a value joined from CONC lines whose last
// parts were blanks).
void ChopTrailingBlanks(QString &text);
// Whether the bytes from p (the start of the next line) begin a CONC line at level,
// looking no further than end: 0 no, 1 perhaps, -1 not known before end.
int GEDCOMConcAhead(const char *p, const char *end, int level);
// Whether the line at p is a CONC line at level, exactly as the splitter reads it:
// 1 yes, 0 no, -1 not before end.
int GEDCOMConcLineAt(const char *p, const char *end, int level);
// The level of a CONC line that continues a split line.
int GEDCOMConcLevelAfter(const TSplit8BitLine &split);
// The bytes at the end of a split 8-bit line's text (its value; on a record line with an
// id the rest after the id) that begin a character the line does not end
// (GEDCOMCharacterCutAtEnd); 0 for none.
qsizetype GEDCOMCutCharacterAtEnd(TCharacterSet encoding, const TSplit8BitLine &split);
// The same, at once for the line that ends in ASCII.
inline qsizetype GEDCOMCutCharacter(TCharacterSet encoding, const TSplit8BitLine &split)
{
    // Only a byte beyond ASCII can begin a character: nearly every line ends in none.
    const bool inTag = split.level == 0 && split.rest < split.tag.data();
    const qsizetype size = inTag ? split.tag.size() : split.restLength;
    const char *text = inTag ? split.tag.data() : split.rest;
    if (size == 0 || quint8(text[size - 1]) < 0x80) return 0;
    return GEDCOMCutCharacterAtEnd(encoding, split);
}
// Takes those cut bytes off the line into carry, to go before the next CONC line's value.
void TakeGEDCOMCutCharacter(TSplit8BitLine &split, qsizetype cut, QByteArray &carry);
// Joins the CONC lines directly below the line ReadGEDCOMLine just returned to its
// value, as AppendConcPart joins them. The line stays the current line, with the
// joined value in the views ReadGEDCOMLine returned, and the line after the CONC
// lines comes next. Lines are only read ahead when the next one may be a CONC line.
void JoinGEDCOMConcLines(TGedReadContext &context);
// The same, answering the joined value.
QString ReadGEDCOMConcValue(TGedReadContext &context);

// Shows percent (0..100) on control (none: nothing is shown) and on taskbar; the
// control may appear once the work has run more than 0.3 seconds since start (days
// since 1899-12-30, as zolt::Clock::now()).
void ReportGEDCOMProgress(IGEDCOMProgress *control, IGEDCOMProgress *taskbar, double start,
                          float percent);
// One progress step of a read, on the context's controls.
void ReportGEDCOMProgress(const TGedReadContext &context, float percent);

