#include "gedcom/GEDCOMfileLines.h"

#include "gedcom/GEDCOMfileReadContext.h"

#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileParallel.h"
#include "gedcom/GEDCOMfileTags.h"
#include "gedcom/GEDCOMfileXref.h"
#include "model/CodePages.h"
#include "model/StringTools.h"
#include "platform/Clock.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>


namespace
{

constexpr int kProgressLineStep = 8192;
// Longest UTF-16 line accepted; a longer one means the file is no text file.
constexpr qsizetype kMaxUtf16Line = TLineReader::MaxLineLength / 2;

const TGEDCOMLine kTrailer = {0, tagTRLR, QByteArrayView("TRLR"), QStringView()};

inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Makes room for n + 1 code units without giving memory back.
char16_t *reserveUnits(QString &buffer, qsizetype n)
{
    if (buffer.size() < n + 1) buffer.resize(std::max<qsizetype>(n + 1, buffer.size() * 2));
    return reinterpret_cast<char16_t *>(buffer.data());
}

} // namespace

quint8 parentCodeOf(const TGedReadContext &c, int level)
{
    return level > 0 && level <= TGedReadContext::PathLevels ? c.levelTagCodes[level - 1] : 0;
}

namespace
{

// A record's line ends the lines of the record before: they are no parents of the
// lines after it. Within a record a line that skips a level keeps the parent an
// earlier line left there, as it continues that line's text more often than not.
Q_ALWAYS_INLINE void setLevelTagCode(TGedReadContext &c, int level, quint8 code)
{
    if (level == 0 && c.levelTagTop > 0) {
        std::fill(c.levelTagCodes + 1, c.levelTagCodes + c.levelTagTop + 1, quint8(0));
        c.levelTagTop = 0;
    }
    c.levelTagCodes[level] = code;
    c.levelTagTop = std::max(c.levelTagTop, level);
}

} // namespace

namespace
{

inline bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

// Whether bytes holds a byte below 0x20 or 0x7F.
bool hasControlByte(const char *bytes, qsizetype size)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const auto eight = [&](qsizetype at) {
        quint64 x;
        std::memcpy(&x, bytes + at, 8);
        const quint64 del = x ^ (ones * 0x7F);
        // A byte below 0x20, or a zero byte of del, sets its high bit here.
        return ((((x - ones * 0x20) & ~x) | ((del - ones) & ~del)) & highs) != 0;
    };
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i)
            if (isControl(char16_t(quint8(bytes[i])))) return true;
        return false;
    }
    for (qsizetype i = 0; i + 8 <= size; i += 8)
        if (eight(i)) return true;
    return size % 8 != 0 && eight(size - 8); // the last bytes, overlapping
}

// Drops the control characters (NUL included) from the head of a line: before its
// level, among its digits and blanks, and inside its id and tag. No tag or id holds
// one, so such a character is damage, and where the line would otherwise lose its
// level or its tag it would leave its record (a NUL before the level made a record
// line of it) or take another meaning. A tab that parts the level, the id and the
// tag is a blank. The value keeps what it has. Compacts text in place; the number
// dropped.
template <typename Char> qsizetype dropHeadControls(Char *text, qsizetype &size)
{
    Char *const end = text + size;
    // Nearly every line has no control character at all: then nothing below would be
    // dropped, and a scan of eight bytes at a time finds that out cheaply.
    if constexpr (sizeof(Char) == 1) {
        if (!hasControlByte(reinterpret_cast<const char *>(text), size)) return 0;
    }
    Char *p = text;
    Char *o = nullptr; // where the next kept character goes, once one was dropped
    qsizetype dropped = 0;
    // A line of plain text, as nearly all are, is only walked.
    const auto code = [&] { return char16_t(std::make_unsigned_t<Char>(*p)); };
    const auto drop = [&] {
        if (!o) o = p;
        ++dropped;
        ++p;
    };
    const auto keep = [&] {
        if (o) *o++ = *p;
        ++p;
    };
    const auto blanks = [&] {
        bool blank = false;
        bool tab = false;
        while (p != end) {
            const char16_t c = code();
            if (c == u' ') {
                blank = true;
                keep();
            } else if (isControl(c)) {
                tab = tab || c == u'\t';
                drop();
            } else {
                break;
            }
        }
        if (tab && !blank) { // room for it: the tab was dropped
            *o++ = Char(' ');
            --dropped;
        }
    };
    const auto token = [&](auto &&stay, bool tabEnds = false) {
        while (p != end) {
            const char16_t c = code();
            if (c == u'\t' && tabEnds)
                break;
            else if (isControl(c))
                drop();
            else if (stay(c))
                keep();
            else
                break;
        }
    };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto nonBlank = [](char16_t c) { return c != u' '; };
    blanks();
    const Char *digits = o ? o : p;
    token(digit);
    qsizetype levelDigits = (o ? o : p) - digits;
    if (levelDigits == 0 && dropped > 0 && o == digits && p != end && *p == Char('@')) {
        // A control character in place of the level of a record line ("@I2@ INDI"): no
        // other line begins with an id. Read without a level, the record's lines would
        // go into the one before.
        *o++ = Char('0');
        levelDigits = 1;
    }
    if (levelDigits > 0 && levelDigits <= 2) {
        const bool levelZero = levelDigits == 1 && *digits == Char('0');
        blanks();
        if (levelZero && p != end && *p == Char('@')) { // an id up to its closing "@"
            keep();
            token([](char16_t c) { return c != u' ' && c != u'@'; });
            token(nonBlank, true);
            blanks();
        }
        token(nonBlank);
    }
    if (!o) return 0;
    const qsizetype rest = end - p;
    std::memmove(o, p, size_t(rest) * sizeof(Char));
    size = (o - text) + rest;
    return dropped;
}

// A few stray bytes before a line's level ("\xEF\xBB\xBF0 @I2@ INDI" where two files were
// joined, a no-break space, a byte of something else): read without a level, a record
// line's lines would go into the one before, and a deeper line ("1 HUSB @I1@") would be
// text going on the line before. Dropped only where a line follows them: on a record
// line an id and a tag ("0 @I2@ INDI") or the trailer; on a deeper line a tag, after
// bytes that are no text (a letter or a sign would be the words of a note going on).
// The number dropped.
template <typename Char> qsizetype dropJunkBeforeLine(Char *text, qsizetype &size)
{
    constexpr qsizetype kMostJunk = 4;
    const auto unit = [&](qsizetype at) { return char16_t(std::make_unsigned_t<Char>(text[at])); };
    const auto digit = [&](qsizetype at) { return unit(at) >= u'0' && unit(at) <= u'9'; };
    const auto tagStart = [&](qsizetype at) {
        return (unit(at) >= u'A' && unit(at) <= u'Z') || unit(at) == u'_';
    };
    if (size < 3 || digit(0) || unit(0) == u' ') return 0;
    qsizetype at = 0;
    bool textLike = false;
    while (at < size && at < kMostJunk && !digit(at) && unit(at) != u' ') {
        // Bytes of an 8-bit line are parts of characters: only plain ASCII tells text.
        textLike = textLike || (unit(at) < 0x80 && unit(at) != 0x7F) ||
                   (sizeof(Char) == 2 && QChar::isLetter(unit(at)));
        ++at;
    }
    qsizetype level = at;
    while (level < size && unit(level) == u' ')
        ++level;
    qsizetype head = level;
    while (head < size && digit(head) && head - level < 3)
        ++head;
    if (head == level || head - level > 2 || head + 1 >= size || unit(head) != u' ') return 0;
    qsizetype rest = head + 1;
    if (head - level == 1 && unit(level) == u'0') {
        bool record = size - rest == 4 && unit(rest) == u'T' && unit(rest + 1) == u'R' &&
                      unit(rest + 2) == u'L' && unit(rest + 3) == u'R';
        if (!record && size - rest > 3 && unit(rest) == u'@') {
            qsizetype close = rest + 1;
            while (close < size && unit(close) != u'@')
                ++close;
            record = close > rest + 1 && close + 2 < size && unit(close + 1) == u' ' &&
                     tagStart(close + 2);
        }
        if (!record) return 0;
    } else {
        if (textLike) return 0;
        if (unit(rest) == u'@') { // a line with an id of its own
            qsizetype close = rest + 1;
            while (close < size && unit(close) != u'@' && unit(close) != u' ')
                ++close;
            if (close + 2 >= size || unit(close) != u'@' || unit(close + 1) != u' ') return 0;
            rest = close + 2;
        }
        if (!tagStart(rest)) return 0;
        qsizetype tagEnd = rest;
        while (tagEnd < size && (tagStart(tagEnd) || digit(tagEnd)))
            ++tagEnd;
        if (tagEnd - rest < 2 || (tagEnd < size && unit(tagEnd) != u' ')) return 0;
    }
    std::memmove(text, text + level, size_t(size - level) * sizeof(Char));
    size -= level;
    return level;
}

} // namespace

namespace
{

// Moves the unread bytes of the block to its front and fills the rest from the file,
// so that the next line's head can be seen without losing them.
void refillBlock(TLineReader &r)
{
    if (r.eof || r.position == 0 || !r.file) return;
    const int left = r.blockCount - r.position;
    std::memmove(r.block.data(), r.block.constData() + r.position, size_t(left));
    r.position = 0;
    r.blockCount = left;
    const qint64 n = r.file->read(r.block.data() + left, TLineReader::BlockSize - left);
    if (n > 0) r.blockCount += int(n);
}

bool read8BitLine(TGedReadContext &c)
{
    if (!ReadLine(c.reader, c.rawLine)) return false;
    TSplit8BitLine split = Split8BitLine(c.rawLine, c.encoding);
    // A character cut in two by the CONC line after this one is decoded whole there.
    const bool carried = !c.concCarry.isEmpty();
    if (carried) {
        c.concCarry.append(split.rest, split.restLength);
        split.rest = c.concCarry.constData();
        split.restLength = c.concCarry.size();
    }
    if (const qsizetype cut = GEDCOMCutCharacter(c.encoding, split)) {
        TLineReader &r = c.reader;
        const auto concAhead = [&] {
            return GEDCOMConcLineAt(r.block.constData() + r.position,
                                    r.block.constData() + r.blockCount,
                                    GEDCOMConcLevelAfter(split));
        };
        int conc = concAhead();
        if (conc < 0) {
            refillBlock(r);
            conc = concAhead();
        }
        if (conc == 1) TakeGEDCOMCutCharacter(split, cut, c.concCarryNext);
    }
    char16_t *value = reserveUnits(c.valueBuffer, split.restLength);
    TLineDecodeFaults faults;
    const qsizetype n =
        DecodeGEDCOMLineText(c.encoding, split.rest, value, split.restLength, faults);
    if (carried) c.concCarry.resize(0);
    if (!c.concCarryNext.isEmpty()) c.concCarry.swap(c.concCarryNext);
    c.line.notUtf8 = int(faults.notUtf8);
    c.line.nul = int(faults.nul + split.dropped);
    c.line.level = split.level;
    c.line.tag = split.tag;
    c.line.tagCode = split.tagCode;
    c.line.value = QStringView(value, n);
    return true;
}

// Reads the next UTF-16 line into c.utf16Line. Line ends are CR and LF; the run of them
// after a line is passed over, so the end-of-file flag is set once the last line is in.
bool readUtf16Units(TGedReadContext &c)
{
    TLineReader &r = c.reader;
    const bool highFirst = c.encoding == TCharacterSet::UnicodeHL;
    qsizetype len = 0;
    char16_t *out = reserveUnits(c.utf16Line, 256);
    bool complete = false; // a line end after at least one character was met

    // Takes one code unit; false when it belongs to the next line and stays unread.
    const auto take = [&](char16_t u) {
        if (u == u'\r' || u == u'\n') {
            if (len > 0 && !complete) {
                // A line that begins with U+00FF is padding, not data.
                if (out[0] == 0x00FF)
                    len = 0;
                else
                    complete = true;
            }
            return true;
        }
        if (complete) return false;
        if (len + 1 >= c.utf16Line.size()) {
            if (len >= kMaxUtf16Line) {
                c.reader.failed = true;
                throw std::runtime_error("A line is longer than " + std::to_string(kMaxUtf16Line) +
                                         " characters; this is no GEDCOM file");
            }
            out = reserveUnits(c.utf16Line, len * 2);
        }
        out[len++] = u;
        return true;
    };

    while (!r.eof) {
        if (r.position >= r.blockCount) {
            ReadNextBlock(r);
            if (r.eof) break;
        }
        const auto *block = reinterpret_cast<const quint8 *>(r.block.constData());
        const quint8 *p = block + r.position;
        const quint8 *end = block + r.blockCount;
        if (c.pendingByte >= 0) {
            const auto first = quint8(c.pendingByte);
            const char16_t u = highFirst ? char16_t(first << 8 | *p) : char16_t(*p << 8 | first);
            if (!take(u)) break;
            c.pendingByte = -1;
            ++r.position;
            continue;
        }
        bool stopped = false;
        while (end - p >= 2) {
            const char16_t u = highFirst ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
            if (!take(u)) {
                stopped = true;
                break;
            }
            p += 2;
        }
        if (!stopped && p < end) { // a code unit split by the block end
            c.pendingByte = *p++;
        }
        r.position = int(p - block);
        if (stopped) break;
    }
    if (len > 0 && !complete && out[0] == 0x00FF) len = 0;
    c.utf16Length = len;
    return len > 0;
}

void appendUtf8(QByteArray &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else {
            // Rare in tags: let Qt encode the rest, surrogate pairs included.
            out.append(text.mid(i).toUtf8());
            return;
        }
    }
}

// Turns each no-break space in a line's head (level, id, tag) into one blank: there it
// parts what a blank parts. A tag read with one inside would be saved with a blank
// there and read apart the next time, and a record line's id read with one after it
// would make the record no person, family or note at all. The value is left alone,
// where it is text, and so is what stands before the level, which is bytes before the
// line (see dropJunkBeforeLine). blankAt gives the length of a no-break space at an
// index, 0 for none. Compacts text in place.
template <typename Char, typename BlankAt> void blanksInHead(Char *text, qsizetype &size, BlankAt blankAt)
{
    int words = 0;
    int headWords = 2; // level and tag; a record line's id makes three
    qsizetype wordStart = -1;
    qsizetype level = 0;
    const auto digit = [&](qsizetype at) { return text[at] >= Char('0') && text[at] <= Char('9'); };
    while (level < size && level < 8 && !digit(level))
        ++level;
    if (level == size || !digit(level)) return; // no line's head
    for (qsizetype i = level; i < size; ++i) {
        if (const qsizetype blank = blankAt(i)) {
            text[i] = Char(' ');
            std::memmove(text + i + 1, text + i + blank, size_t(size - i - blank) * sizeof(Char));
            size -= blank - 1;
        }
        if (text[i] == Char(' ')) {
            if (wordStart >= 0) {
                if (words == 0 && i - wordStart == 1 && text[wordStart] == Char('0') && i + 1 < size &&
                    text[i + 1] == Char('@'))
                    headWords = 3;
                if (++words == headWords) return;
            }
            wordStart = -1;
        } else if (wordStart < 0) {
            wordStart = i;
        }
    }
}

// The same for a line of an 8-bit file, whose set tells the bytes of a no-break space
// (a Mac file's 0xCA reads as a plain blank even in a value). A UTF-8 line reads a byte
// 0xA0 that no character's lead byte comes before as Windows-1252 does: as one, too;
// so does a file whose set the header has not yet named.
void blanksInHead(TCharacterSet encoding, char *text, qsizetype &size)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(text);
    quint8 single = 0;
    switch (encoding) {
    case TCharacterSet::MACRoman: single = 0xCA; break;
    case TCharacterSet::ANSI:
    case TCharacterSet::ASCII: single = 0xA0; break;
    case TCharacterSet::DOS: single = 0xFF; break;
    case TCharacterSet::UTF8:
    case TCharacterSet::Some8bit:
        if (!std::memchr(text, 0xA0, size_t(size))) return;
        blanksInHead(text, size, [&](qsizetype i) -> qsizetype {
            if (bytes[i] == 0xC2 && i + 1 < size && bytes[i + 1] == 0xA0) return 2;
            return bytes[i] == 0xA0 && (i == 0 || bytes[i - 1] < 0x80) ? 1 : 0;
        });
        return;
    default: return;
    }
    if (!std::memchr(text, single, size_t(size))) return;
    blanksInHead(text, size, [&](qsizetype i) -> qsizetype { return bytes[i] == single ? 1 : 0; });
}

// Whether the unread bytes of a UTF-16 file begin a CONC line at level, as
// GEDCOMConcLineAt answers for 8-bit text.
int utf16ConcAhead(const TGedReadContext &c, int level)
{
    const TLineReader &r = c.reader;
    const bool highFirst = c.encoding == TCharacterSet::UnicodeHL;
    const auto *p = reinterpret_cast<const quint8 *>(r.block.constData()) + r.position;
    const auto *end = reinterpret_cast<const quint8 *>(r.block.constData()) + r.blockCount;
    // The units as ASCII; any other character matches no part of a CONC line's head.
    char head[64];
    qsizetype n = 0;
    const auto put = [&](char16_t u) { head[n++] = u < 0x80 ? char(u) : '\x01'; };
    if (c.pendingByte >= 0) {
        if (p == end) return -1;
        const auto first = quint8(c.pendingByte);
        put(highFirst ? char16_t(first << 8 | *p) : char16_t(*p << 8 | first));
        ++p;
    }
    for (; end - p >= 2 && n < qsizetype(sizeof head); p += 2)
        put(highFirst ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]));
    const int conc = GEDCOMConcLineAt(head, head + n, level);
    return conc < 0 && n == qsizetype(sizeof head) ? 0 : conc;
}

bool read16BitLine(TGedReadContext &c)
{
    if (!readUtf16Units(c)) return false;
    int level = 0;
    QStringView tag;
    QStringView value;
    auto *units = reinterpret_cast<char16_t *>(c.utf16Line.data());
    qsizetype dropped = dropHeadControls(units, c.utf16Length);
    blanksInHead(units, c.utf16Length, [&](qsizetype i) -> qsizetype { return units[i] == 0xA0 ? 1 : 0; });
    dropped += dropJunkBeforeLine(units, c.utf16Length);
    if (c.utf16Length == 0) // nothing but control characters: no line of a record
        level = kNoLevel;
    else
        SplitUTF16GEDCOMLine(QStringView(c.utf16Line.constData(), c.utf16Length), level, tag,
                             value);
    // A surrogate pair cut in two by a CONC line is joined: the first half goes before
    // the CONC line's value, as the first bytes of a cut character of an 8-bit file.
    if (const char16_t carried = std::exchange(c.utf16Carry, 0)) {
        c.utf16Joined.resize(0);
        c.utf16Joined.append(QChar(carried)).append(value);
        value = QStringView(c.utf16Joined.data(), c.utf16Joined.size());
    }
    // The text a CONC line goes on: the value, or on a record line with an id the rest
    // after the id ("NOTE first words"), which the splitter hands out as the tag.
    const bool textInTag = level == 0 && !tag.isEmpty() && !value.isEmpty() &&
                           tag.utf16() > value.utf16() && value.startsWith(u'@');
    QStringView &text = textInTag ? tag : value;
    if (!text.isEmpty() && QChar::isHighSurrogate(text.back().unicode())) {
        const quint8 code = GEDCOMTagCode(tag.toString().toUtf8().constData());
        const int concLevel = !textInTag && (code == tagCONC || code == tagCONT) ? level : level + 1;
        int conc = utf16ConcAhead(c, concLevel);
        if (conc < 0) {
            refillBlock(c.reader);
            conc = utf16ConcAhead(c, concLevel);
        }
        if (conc == 1) {
            c.utf16Carry = text.back().unicode();
            text.chop(1);
        }
    }
    c.tagBuffer.resize(0);
    appendUtf8(c.tagBuffer, tag);
    c.line.level = level;
    c.line.tag = QByteArrayView(c.tagBuffer.constData(), c.tagBuffer.size());
    c.line.tagCode = GEDCOMTagCode(c.tagBuffer.constData());
    c.line.notUtf8 = 0;
    c.line.nul = 0;
    if (value.contains(QChar(0))) {
        // NUL characters are dropped, as NUL bytes of 8-bit files are.
        auto *units = const_cast<char16_t *>(value.utf16());
        qsizetype o = 0;
        for (const QChar ch : value)
            if (ch.unicode() != 0) units[o++] = ch.unicode();
        c.line.nul = int(value.size() - o);
        value = value.first(o);
    }
    c.line.nul += int(dropped);
    c.line.value = value;
    return true;
}

} // namespace

namespace
{

// The code of a tag with bytes beyond ASCII, told by its characters as a save writes
// them: an ANSEL mark stands before its letter and is saved after it, so that
// "DAT\xE2" "E" read by its bytes would be no tag and its save "DATE\xCC\x81" a date.
quint8 tagCodeAsSaved(TCharacterSet encoding, QByteArrayView tag, quint8 code)
{
    qsizetype end = 0;
    bool beyond = false;
    for (; end < tag.size() && tag[end] != ' '; ++end)
        beyond = beyond || quint8(tag[end]) >= 0x80;
    if (!beyond) return code;
    QString text(end + 1, Qt::Uninitialized); // the decoder ends with a zero
    TLineDecodeFaults faults;
    text.resize(DecodeGEDCOMLineText(encoding, tag.data(), reinterpret_cast<char16_t *>(text.data()), end, faults));
    return GEDCOMTagCode(text.toUtf8().constData());
}

} // namespace

TSplit8BitLine Split8BitLine(QByteArray &raw, TCharacterSet encoding)
{
    return Split8BitLine(raw.data(), raw.size(), encoding);
}

TSplit8BitLine Split8BitLine(char *text, qsizetype size, TCharacterSet encoding)
{
    TSplit8BitLine out;
    if (size > 0) {
        out.dropped = dropHeadControls(text, size);
        blanksInHead(encoding, text, size);
        out.dropped += dropJunkBeforeLine(text, size);
        text[size] = '\0';
        if (size == 0) { // nothing but control bytes: no line of a record
            out.level = kNoLevel;
            out.tag = QByteArrayView(text, 0);
            out.rest = text;
            return out;
        }
    }
    const char *end = text + size;
    char *tag = nullptr;
    char *rest = nullptr;
    SplitGEDCOMLine(text, out.level, tag, rest);

    // The splitter ends the tag (or the id of a record line) with a zero; the other
    // part runs to the end of the line.
    qsizetype tagLength;
    if (rest < tag && out.level == 0) { // id and rest of a record line, swapped
        out.restLength = qsizetype(std::strlen(rest));
        tagLength = end - tag;
    } else if (rest < tag) { // no level: the whole line is the value
        out.restLength = end - rest;
        tagLength = 0;
    } else {
        // A blank that ended the tag is now its terminator.
        tagLength = rest > tag && rest[-1] == '\0' ? rest - 1 - tag : rest - tag;
        out.restLength = end - rest;
    }
    out.tag = QByteArrayView(tag, tagLength);
    out.tagCode = GEDCOMTagCode(tag);
    if (encoding != TCharacterSet::UTF8) out.tagCode = tagCodeAsSaved(encoding, out.tag, out.tagCode);
    out.rest = rest;
    return out;
}

QString TSharedTexts::get(QStringView text)
{
    // Long texts rarely repeat; a full pool keeps what it has.
    constexpr qsizetype kLongest = 200;
    constexpr size_t kMostTexts = 1 << 16;
    if (text.isEmpty() || text.size() > kLongest) return text.toString();
    const auto found = texts.find(text);
    if (found != texts.end()) return *found;
    if (texts.size() >= kMostTexts) return text.toString();
    return *texts.insert(text.toString()).first;
}

TCharacterSet DetectGEDCOMEncoding(QByteArrayView firstBytes, int &skip)
{
    skip = 0;
    if (firstBytes.size() < 2) return TCharacterSet::Some8bit;
    const auto b0 = quint8(firstBytes[0]);
    const auto b1 = quint8(firstBytes[1]);
    if (b0 == 0x00 && b1 == 0x30) return TCharacterSet::UnicodeHL;
    if (b0 == 0x30 && b1 == 0x00) return TCharacterSet::UnicodeLH;
    if (b0 == 0xFE && b1 == 0xFF) {
        skip = 2;
        return TCharacterSet::UnicodeHL;
    }
    if (b0 == 0xFF && b1 == 0xFE) {
        skip = 2;
        return TCharacterSet::UnicodeLH;
    }
    if (b0 == 0xEF && b1 == 0xBB) {
        skip = 3;
        return TCharacterSet::UTF8;
    }
    return TCharacterSet::Some8bit;
}

void BeginGEDCOMRead(TGedReadContext &context, QIODevice *file)
{
    int skip = 0;
    context.encoding = DetectGEDCOMEncoding(file->peek(3), skip);
    if (skip > 0) file->skip(skip);
    context.reader.Reset(file);
    context.GEDCOMLineNumber = 0;
    context.pushedBack = false;
    context.line = TGEDCOMLine();
    context.utf16Length = 0;
    context.pendingByte = -1;
    context.trailerMadeUp = false;
    context.concCarry.resize(0);
    context.concCarryNext.resize(0);
    context.utf16Carry = 0;
}

namespace
{

// A line of a tag whose value can only be a link, with a value that has an "@" and is
// no pointer ("@I1@ and more", "@F2", "\x03@F1@", or as saved, "@@I1@ and more"): no
// link the model could hold gives it back, so its readers take it as a line of an
// unknown tag, kept as it was read. Blanks around a pointer leave it one; a value
// without "@" is the readers' to take (a repository's or an alias's name), except that
// a family link or a family's member link of words is no id either, nor is an
// association or attendee given by name (a witness or godparent by name is read as one).
bool isDamagedLink(const TGEDCOMLine &line)
{
    bool member = false;
    bool person = false;
    switch (line.tagCode) {
    case tagHUSB:
    case tagWIFE:
    case tagCHIL:
    case tagFAMS:
    case tagFAMC:
        member = true;
        break;
    case tagASSO:
    case tag_ASSO:
    case tag_SHAR:
    case tag_WTN:
        person = true;
        break;
    case tagALIA:
    case tagSUBM:
    case tagSUBN:
    case tagREPO:
    case tagOBJE:
    case tag_PHOTO:
        break;
    default:
        return false;
    }
    if (line.level < 1) return false;
    const QStringView v = line.value.trimmed();
    // "@" and "@@" are empty pointers, which the readers tell of.
    if (IsGEDCOMPointer(v) || v == u"@" || v == u"@@" || v.startsWith(u"@#")) return false;
    // An association by name ("1 ASSO Karl Roth") is no pointer: it goes back as read.
    if (person && !v.isEmpty() && !v.contains(u'@')) return true;
    return v.contains(u'@') || (member && v.contains(u' '));
}

} // namespace

const TGEDCOMLine &ReadGEDCOMLine(TGedReadContext &context)
{
    if (context.pushedBack) {
        context.pushedBack = false;
        return context.line;
    }
    if (context.replayAt < context.replay.size()) {
        TGedReadContext::TStoredLine &stored = context.replayed;
        stored = std::move(context.replay[context.replayAt++]);
        if (context.replayAt == context.replay.size()) {
            context.replay.clear();
            context.replayAt = 0;
        }
        context.GEDCOMLineNumber = stored.lineNumber;
        context.line.level = stored.level;
        context.line.tagCode = stored.tagCode;
        context.line.tag = QByteArrayView(stored.tag);
        context.line.value = QStringView(stored.value);
        context.line.parsed = nullptr;
        context.line.notUtf8 = context.line.nul = 0; // logged when first read
        context.line.escaped = stored.escaped;
        // Lines read ahead have since set other parents; the line's own come back.
        if (stored.level < TGedReadContext::PathLevels) {
            setLevelTagCode(context, stored.level, stored.tagCode);
            if (stored.level > 0) context.levelTagCodes[stored.level - 1] = stored.parentCode;
            context.levelTagCodesSet = stored.level;
        }
        return context.line;
    }
    ++context.GEDCOMLineNumber;
    if (context.GEDCOMLineNumber % kProgressLineStep == 0 && context.ProgressControl)
        ReportGEDCOMProgress(context, float(context.reader.percent * 0.9));

    bool got = false;
    context.line.parsed = nullptr;
    if (context.feed) {
        context.feed->Next(context.line);
        got = true;
    } else if (context.lineSource) {
        // Lines split and decoded ahead by other threads, as long as the encoding they
        // were decoded in holds; after a change the bytes are read here again.
        const int taken = context.lineSource->Next(context.encoding, context.line, context.reader);
        if (taken >= 0) {
            got = taken == 1;
            if (!got) context.reader.eof = true;
            // The start of a cut character the line reader held went to the first of
            // these lines (TGEDCOMLineSource): once one is taken, nothing is held here.
            if (!context.concCarry.isEmpty()) context.concCarry.resize(0);
        } else {
            // The reader takes up the bytes with the blocks it would have had.
            TLineReader &reader = context.reader;
            const qint64 at = context.lineSource->ResumeOffset();
            const qint64 blockStart =
                at - (at - context.lineSource->BlockBase()) % TLineReader::BlockSize;
            context.lineSource = nullptr;
            reader.file->seek(blockStart);
            reader.Reset(reader.file);
            ReadNextBlock(reader);
            reader.position = int(at - blockStart);
        }
    }
    if (!context.lineSource && !got && !context.reader.eof) {
        const bool utf16 = context.encoding == TCharacterSet::UnicodeHL ||
                           context.encoding == TCharacterSet::UnicodeLH;
        got = utf16 ? read16BitLine(context) : read8BitLine(context);
    }
    if (!got) {
        context.line = kTrailer;
        context.trailerMadeUp = true;
    } else if (context.line.notUtf8 > 0 || context.line.nul > 0) {
        LogGEDCOMLineFaults(context);
    }
    if (got && isDamagedLink(context.line)) context.line.tagCode = 0;
    // A value that begins with "@" and is no pointer is written with the "@" doubled.
    context.line.escaped = got && BeginsWith(context.line.value, u"@@");
    if (context.line.escaped) context.line.value = context.line.value.sliced(1);
    if (const int level = context.line.level; level >= 0 && level < TGedReadContext::PathLevels) {
        // The levels skipped down to this line: the codes of lines read before must
        // not pass for its parents. A line without a level of its own is no step.
        if (!context.line.tag.isEmpty()) {
            for (int d = context.levelTagCodesSet + 1; d < level; ++d)
                context.levelTagCodes[d] = TGedReadContext::NoLineAtLevel;
            context.levelTagCodesSet = level;
        }
        setLevelTagCode(context, level, context.line.tagCode);
    }
    return context.line;
}

void PassGEDCOMLines(TGedReadContext &context, int count)
{
    const int before = context.GEDCOMLineNumber;
    context.GEDCOMLineNumber += count;
    if (context.ProgressControl &&
        before / kProgressLineStep != context.GEDCOMLineNumber / kProgressLineStep)
        ReportGEDCOMProgress(context, float(context.reader.percent * 0.9));
}

void ReadGEDCOMLineText(TGedReadContext &context, int &level, QByteArray &tag, quint8 &tagCode,
                        QString &value)
{
    const TGEDCOMLine &line = ReadGEDCOMLine(context);
    level = line.level;
    tag = line.tag.toByteArray();
    tagCode = line.tagCode;
    value = line.value.toString();
}

namespace
{

// The level of the next line in the byte reader's block when it is a plain line there
// whole ("1 TAG value" of printable ASCII), which every reading splits alike and logs
// nothing of; -1 otherwise.
int plainLevelAhead(const TGedReadContext &c)
{
    if (c.encoding == TCharacterSet::UnicodeHL || c.encoding == TCharacterSet::UnicodeLH ||
        !c.concCarry.isEmpty())
        return -1;
    const TLineReader &r = c.reader;
    const char *p = r.block.constData() + r.position;
    const char *const end = r.block.constData() + r.blockCount;
    if (r.position >= r.blockCount || !isDigit(*p)) return -1;
    int level = *p++ - '0';
    if (p < end && isDigit(*p)) level = level * 10 + (*p++ - '0');
    const auto tagStart = [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch == '@';
    };
    if (end - p < 2 || p[0] != ' ' || !tagStart(p[1])) return -1;
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n') return level;
        if (quint8(*p) < 0x20 || quint8(*p) > 0x7E) return -1;
    }
    return -1; // the line goes on in the next block
}

} // namespace

bool GEDCOMNothingBelow(const TGedReadContext &context)
{
    if (context.pushedBack || context.replayAt < context.replay.size()) return false;
    const int next = context.feed         ? context.feed->NextLevel()
                     : context.lineSource ? context.lineSource->NextLevel(context.encoding)
                                          : plainLevelAhead(context);
    return next >= 0 && next <= context.line.level;
}

namespace
{

// Reads lines after the current one for walk (walk(level, next): level is the current
// line's, next() reads one more line) and gives them again by the following reads;
// the current line stays. What walk returns.
template <typename Walk> bool lookAhead(TGedReadContext &context, Walk &&walk)
{
    PushBackGEDCOMLine(context);
    QList<TGedReadContext::TStoredLine> ahead;
    const auto store = [&](const TGEDCOMLine &l) -> const TGEDCOMLine & {
        ahead.append({l.level, l.tagCode, l.tag.toByteArray(), l.value.toString(),
                      context.GEDCOMLineNumber, parentCodeOf(context, l.level), l.escaped});
        return l;
    };
    const int level = store(ReadGEDCOMLine(context)).level;
    const bool result = walk(level, [&]() -> const TGEDCOMLine & { return store(ReadGEDCOMLine(context)); });
    // Lines read ahead earlier and not given yet follow these.
    ahead.append(context.replay.mid(context.replayAt));
    context.replay = std::move(ahead);
    context.replayAt = 0;
    // The first line is the current line again, as before the look ahead.
    ReadGEDCOMLine(context);
    return result;
}

} // namespace

bool GEDCOMStructureHolds(TGedReadContext &context, std::initializer_list<quint8> tagCodes,
                          QStringView ignoredValue)
{
    // Most such lines hold nothing: then nothing need be read ahead and given again.
    if (GEDCOMNothingBelow(context)) return false;
    return lookAhead(context, [&](int level, auto &&next) {
        bool holds = false;
        // A damaged line (no level, no tag) stands one level above the first line after
        // it that has one, and takes the lines deeper than that, as the readers take
        // them: none of those is the structure's own.
        bool damaged = false;
        int damagedBelow = kNoLevel;
        for (;;) {
            const TGEDCOMLine &l = next();
            if (l.level <= level) break;
            if (l.level == kNoLevel && l.tag.isEmpty()) {
                // One among the lines another takes is one of them.
                if (!l.value.trimmed().isEmpty() && damagedBelow == kNoLevel) damaged = true;
                continue;
            }
            if (damaged) {
                damagedBelow = std::max(1, l.level - 1);
                damaged = false;
            }
            if (l.level > damagedBelow) continue;
            damagedBelow = kNoLevel;
            // An empty line holds nothing: the save of what it made would write no such line.
            if (l.level == level + 1 &&
                std::find(tagCodes.begin(), tagCodes.end(), l.tagCode) != tagCodes.end()) {
                const QStringView value = l.value.trimmed();
                if (!value.isEmpty() && (ignoredValue.isEmpty() || value != ignoredValue)) holds = true;
            }
        }
        return holds;
    });
}

bool GEDCOMLinesBelow(TGedReadContext &context)
{
    if (GEDCOMNothingBelow(context)) return false;
    return lookAhead(context, [](int level, auto &&next) {
        const TGEDCOMLine &l = next();
        return l.level != kNoLevel && l.level > level;
    });
}

void PushBackGEDCOMLine(TGedReadContext &context)
{
    context.pushedBack = true;
}

int LastGEDCOMLineLevel(const TGedReadContext &context)
{
    return context.line.level;
}

void ToLatin1Bytes(QStringView text, QByteArray &out)
{
    out.resize(text.size());
    char *p = out.data();
    for (const QChar c : text)
        *p++ = c.unicode() < 0x100 ? char(c.unicode()) : '?';
}

void ToWindows1252Bytes(QStringView text, QByteArray &out)
{
    // Never more bytes than characters: written in place, no append per byte.
    const qsizetype n = text.size();
    out.resize(n);
    char *d = out.data();
    const char16_t *s = text.utf16();
    qsizetype o = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = s[i];
        if (ch < 0x80) {
            d[o++] = char(ch);
            continue;
        }
        const int b = CodePageByte(TCodePage::Windows1252, ch);
        if (b >= 0) {
            d[o++] = char(b);
            continue;
        }
        d[o++] = '?';
        // A character beyond the BMP is one '?', not two.
        if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) ++i;
    }
    out.resize(o);
}

const QByteArray &Latin1Bytes(TGedReadContext &context, QStringView text)
{
    ToLatin1Bytes(text, context.byteBuffer);
    return context.byteBuffer;
}

const QByteArray &Windows1252Bytes(TGedReadContext &context, QStringView text)
{
    ToWindows1252Bytes(text, context.byteBuffer);
    return context.byteBuffer;
}

namespace
{

// As the 8-bit splitter reads an id with blanks ("@I 1@ INDI"): the index after its
// closing "@", or -1.
qsizetype idWithBlanksEnd(QStringView line, qsizetype at)
{
    constexpr qsizetype kLongest = 24;
    const qsizetype n = line.size();
    if (at >= n || line[at] != u'@') return -1;
    qsizetype p = at + 1;
    bool blank = false;
    while (p < n && line[p] != u'@' && p - at < kLongest) {
        blank = blank || line[p] == u' ';
        ++p;
    }
    if (!blank || p + 1 >= n || line[p] != u'@' || line[p + 1] != u' ' || line[at + 1] == u' ' ||
        line[p - 1] == u' ')
        return -1;
    return p + 1;
}

} // namespace

void SplitUTF16GEDCOMLine(QStringView line, int &level, QStringView &tag, QStringView &value)
{
    tag = QStringView();
    value = QStringView();
    level = 0;
    const qsizetype n = line.size();
    if (n == 0) return;
    const auto at = [&](qsizetype i) { return i < n ? line[i].unicode() : char16_t(0); };
    qsizetype i = 0;
    while (i < n && line[i] == u' ')
        ++i;
    // One or two digits; a third makes the line no record line.
    if (!isDigit(at(i)) || (isDigit(at(i + 1)) && isDigit(at(i + 2)))) {
        level = kNoLevel;
        value = line.mid(i);
        return;
    }
    level = at(i++) - u'0';
    if (isDigit(at(i))) level = level * 10 + (at(i++) - u'0');
    while (i < n && line[i] == u' ')
        ++i;
    const qsizetype tagStart = i;
    if (const qsizetype close = level == 0 ? idWithBlanksEnd(line, i) : -1; close > 0)
        i = close;
    else
        while (i < n && line[i] != u' ')
            ++i;
    tag = line.mid(tagStart, i - tagStart);
    if (i < n) value = line.mid(i + 1);
    if (level == 0 && tag.startsWith(u'@')) {
        value = tag;
        while (i < n && line[i] == u' ')
            ++i;
        tag = line.mid(i);
    }
}

void ReportGEDCOMProgress(IGEDCOMProgress *control, IGEDCOMProgress *taskbar, double start,
                          float percent)
{
    if (!control) return;
    const int position = int(std::nearbyint(percent));
    const bool show = zolt::Clock::now() - start > 0.3 / 86400.0;
    control->SetGEDCOMProgress(position, show);
    if (taskbar) taskbar->SetGEDCOMProgress(position, true);
}

void ReportGEDCOMProgress(const TGedReadContext &context, float percent)
{
    ReportGEDCOMProgress(context.ProgressControl, context.ProgressTaskbar,
                         context.ProgressStartTime, percent);
}


QString TrailingBlanks(QStringView value)
{
    qsizetype end = value.size();
    while (end > 0 && value[end - 1].isSpace())
        --end;
    return value.sliced(end).toString();
}

void ChopTrailingBlanks(QString &text)
{
    qsizetype end = text.size();
    // Read through a const view: a text shared among many events stays shared.
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (end < text.size()) text.truncate(end);
}

void AppendConcPart(QString &text, QString &tail, QStringView part)
{
    text += tail;
    text += part;
    tail = TrailingBlanks(text);
    text.chop(tail.size());
}

namespace
{

// Whether the line after the current one is a CONC line at level, told from the
// bytes not read yet: 0 no, 1 yes, -1 not without reading it (a line read ahead or
// pushed back, a line at the end of the block, UTF-16).
int nextIsConc(const TGedReadContext &c, int level)
{
    if (c.pushedBack || c.replayAt < c.replay.size()) return -1;
    if (c.feed) return c.feed->NextIsConc(level);
    if (c.lineSource) return c.lineSource->NextIsConc(c.encoding, level);
    if (c.encoding == TCharacterSet::UnicodeHL ||
        c.encoding == TCharacterSet::UnicodeLH)
        return -1;
    const TLineReader &r = c.reader;
    return GEDCOMConcAhead(r.block.constData() + r.position, r.block.constData() + r.blockCount,
                           level);
}

TGedReadContext::TStoredLine storedLine(const TGedReadContext &c)
{
    return {c.line.level, c.line.tagCode, c.line.tag.toByteArray(), c.line.value.toString(),
            c.GEDCOMLineNumber, parentCodeOf(c, c.line.level), c.line.escaped};
}

} // namespace

int GEDCOMConcLineAt(const char *p, const char *end, int level)
{
    while (p < end && *p == ' ')
        ++p;
    int n = 0;
    const char *digits = p;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 3)
        n = n * 10 + (*p++ - '0');
    if (p == end) return -1;
    if (p == digits || n != level || *p != ' ') return 0;
    while (p < end && *p == ' ')
        ++p;
    for (const char letter : {'C', 'O', 'N', 'C'}) {
        if (p == end) return -1;
        if (*p++ != letter) return 0;
    }
    if (p == end) return -1;
    return *p == ' ' || *p == '\r' || *p == '\n' ? 1 : 0;
}

namespace
{

// The text of a split line that a CONC line goes on: the value, or on a record line
// with an id the rest after the id ("NOTE first words").
bool textInTag(const TSplit8BitLine &split)
{
    return split.level == 0 && split.rest < split.tag.data();
}

} // namespace

int GEDCOMConcLevelAfter(const TSplit8BitLine &split)
{
    // A CONC or CONT line is continued by a CONC line beside it.
    return split.tagCode == tagCONC || split.tagCode == tagCONT ? split.level : split.level + 1;
}

qsizetype GEDCOMCutCharacterAtEnd(TCharacterSet encoding, const TSplit8BitLine &split)
{
    if (split.level >= 10) return 0;
    return textInTag(split)
               ? GEDCOMCharacterCutAtEnd(encoding, split.tag.data(), split.tag.size())
               : GEDCOMCharacterCutAtEnd(encoding, split.rest, split.restLength);
}

void TakeGEDCOMCutCharacter(TSplit8BitLine &split, qsizetype cut, QByteArray &carry)
{
    if (textInTag(split)) {
        const qsizetype keep = split.tag.size() - cut;
        carry = split.tag.sliced(keep).toByteArray();
        // Zero-terminated, as a tag split in place is; the bytes are the line's own.
        const_cast<char *>(split.tag.data())[keep] = '\0';
        split.tag = split.tag.first(keep);
    } else {
        split.restLength -= cut;
        carry = QByteArray(split.rest + split.restLength, cut);
    }
}

int GEDCOMConcAhead(const char *p, const char *end, int level)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    // A control byte in the head is dropped by the splitter: the line may still be one.
    const auto no = [](char c) { return isControl(char16_t(quint8(c))) ? 1 : 0; };
    const char *digits = p;
    int n = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 3)
        n = n * 10 + (*p++ - '0');
    if (p == end) return -1;
    if (p == digits || n != level || *p != ' ') return no(*p);
    while (p < end && *p == ' ')
        ++p;
    for (const char letter : {'C', 'O', 'N', 'C'}) {
        if (p == end) return -1;
        if (*p != letter) return no(*p);
        ++p;
    }
    if (p == end) return -1;
    return *p == ' ' || *p == '\r' || *p == '\n' ? 1 : no(*p);
}

void JoinGEDCOMConcLines(TGedReadContext &context)
{
    const int level = context.line.level;
    if (nextIsConc(context, level + 1) == 0) return;
    TGedReadContext::TStoredLine joined = storedLine(context);
    QString tail = TrailingBlanks(joined.value);
    joined.value.chop(tail.size());
    QList<TGedReadContext::TStoredLine> ahead;
    for (;;) {
        const TGEDCOMLine &next = ReadGEDCOMLine(context);
        if (next.level != level + 1 || next.tagCode != tagCONC) break;
        AppendConcPart(joined.value, tail, next.value);
    }
    joined.value += tail; // a value without CONC lines comes back as it was
    ahead.append(std::move(joined));
    ahead.append(storedLine(context));
    // Lines read ahead earlier and not given yet follow these.
    ahead.append(context.replay.mid(context.replayAt));
    context.replay = std::move(ahead);
    context.replayAt = 0;
    ReadGEDCOMLine(context); // the joined line is the current line again
}

QString ReadGEDCOMConcValue(TGedReadContext &context)
{
    JoinGEDCOMConcLines(context);
    return context.line.value.toString();
}
