#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

// Encoding of a GEDCOM file.
enum class TCharacterSet : quint8 {
    Some8bit, // 8-bit, not yet named by the header
    ASCII,
    ANSEL,
    ANSI,
    MACRoman,
    DOS,
    UnicodeHL, // UTF-16, high byte first
    UnicodeLH, // UTF-16, low byte first
    UTF8,
};

// The user's private temporary folder, with a trailing "/". Throws
// std::runtime_error when none can be made.
QString GetTempDir();
// A new, empty, uniquely named file ("~...") in the temporary folder.
QString MakeTempFileName();

// State of the 8-bit block reader: the file is read in blocks of 64 KB and split
// into lines in place. The device is not owned; it must be open for reading.
struct TLineReader {
    static constexpr int BlockSize = 65536;
    // Longest line accepted; a longer one means the file is no text file.
    static constexpr qsizetype MaxLineLength = qsizetype(64) * 1024 * 1024;

    QIODevice *file = nullptr;
    bool eof = false;
    int blockCount = 0; // bytes of block filled
    int position = 0;   // next unread byte in block
    quint8 percent = 0; // share of the file read, 0..100
    bool failed = false; // a read error or an overlong line ended the reading
    QByteArray block;   // BlockSize bytes

    TLineReader();
    // Attaches a device and resets the state; no block is read yet.
    void Reset(QIODevice *device);
};

// Reads the next block; sets eof when it is empty. Throws std::runtime_error on
// read errors.
void ReadNextBlock(TLineReader &context);
// Delivers the next line without its line end into line (reused, so no
// allocation per line once it is large enough) and skips the run of CR/LF
// after it, so empty lines are passed over. Lines are kept whole. Returns
// false, leaving line untouched, when the file was already at its end; after
// the last line eof is set. Throws std::runtime_error on read errors and for a
// line longer than MaxLineLength.
bool ReadLine(TLineReader &context, QByteArray &line);

// The first CR or LF in [p, end), or end.
const char *FindLineEnd(const char *p, const char *end);

// Whether text begins with prefix, compared in place: the library's startsWith is an
// out-of-line call, too dear to make for every line of a large file.
template <qsizetype N> inline bool BeginsWith(QStringView text, const char16_t (&prefix)[N])
{
    constexpr qsizetype length = N - 1;
    if (text.size() < length) return false;
    for (qsizetype i = 0; i < length; ++i)
        if (text[i].unicode() != prefix[i]) return false;
    return true;
}

// The level the splitters give a line that does not start with one.
constexpr int kNoLevel = 10;

// Splits a zero-terminated GEDCOM line in place: level, tag and rest point into
// line (terminators are written into it). A line that does not start with a
// level gets kNoLevel, an empty tag and the whole line as rest; a level-0 line
// "@ID@ TAG ..." gives the id as rest and "TAG ..." as tag. Levels have one or
// two digits.
void SplitGEDCOMLine(char *line, int &level, char *&tag, char *&rest);

// Case maps of Latin-1 letters; other characters stay as they are.
QString UpperCaseLatin1(const QString &s);
QString LowerCaseLatin1(const QString &s);
// First letter of every word upper case, the others lower case.
QString ProperCaseLatin1(const QString &s);

// Filter-box match, case-insensitive: "?" is one character, "*" and "." any
// run; a pattern not ending in "*" or "." matches prefixes.
bool WildcardMatch(const QString &text, const QString &pattern);

// A WildcardMatch pattern made ready once for many texts: matching then allocates
// nothing for texts of usual length.
class TWildcardPattern
{
public:
    explicit TWildcardPattern(const QString &pattern);
    bool Matches(QStringView text) const;

private:
    QString FPattern; // upper case, with the "*" a prefix match adds
    bool FAll = false;
    bool FNone = false;
    // Letters and a closing "*" or ".": the text need only begin with the letters.
    bool FPrefix = false;
};
