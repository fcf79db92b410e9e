#include "model/StringTools.h"

#include <QVarLengthArray>

#include "platform/TempFiles.h"

#include <QIODevice>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

// ---- temporary folder and files

QString GetTempDir()
{
    return zolt::userTempDir();
}

QString MakeTempFileName()
{
    return zolt::createTempFile(QStringLiteral("~"));
}

// ---- block and line reading

TLineReader::TLineReader()
{
    block.resize(BlockSize);
}

void TLineReader::Reset(QIODevice *device)
{
    file = device;
    eof = false;
    failed = false;
    blockCount = 0;
    position = 0;
    percent = 0;
}

void ReadNextBlock(TLineReader &c)
{
    if (c.block.size() != TLineReader::BlockSize) c.block.resize(TLineReader::BlockSize);
    qint64 n = 0;
    if (c.file) {
        n = c.file->read(c.block.data(), TLineReader::BlockSize);
        if (n < 0) {
            c.failed = true;
            throw std::runtime_error(
                QStringLiteral("Read error: %1").arg(c.file->errorString()).toStdString());
        }
    }
    c.blockCount = int(n);
    c.eof = n == 0;
    c.position = 0;
    const qint64 size = c.file ? c.file->size() : 0;
    if (size > 0) {
        const double pct = std::nearbyint(double(c.file->pos()) * 100.0 / double(size));
        c.percent = quint8(std::clamp(pct, 0.0, 100.0));
    } else {
        c.percent = 0;
    }
}

const char *FindLineEnd(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (hits) return p + std::countr_zero(unsigned(hits));
        p += 16;
    }
#endif
    // Most bytes are above CR, so one comparison usually settles a byte.
    while (p != end && (static_cast<unsigned char>(*p) > '\r' || (*p != '\r' && *p != '\n')))
        ++p;
    return p;
}

bool ReadLine(TLineReader &c, QByteArray &line)
{
    if (c.position >= c.blockCount) {
        ReadNextBlock(c);
        if (c.eof) return false;
    }
    bool first = true;
    for (;;) {
        const char *buf = c.block.constData();
        const char *start = buf + c.position;
        const char *end = buf + c.blockCount;
        const char *p = FindLineEnd(start, end);
        // One resize per piece: the line's buffer keeps its memory from line to line.
        const qsizetype had = first ? 0 : line.size();
        first = false;
        if (had + (p - start) > TLineReader::MaxLineLength) {
            c.failed = true;
            throw std::runtime_error(
                QStringLiteral("A line is longer than %1 bytes; this is no GEDCOM file")
                    .arg(TLineReader::MaxLineLength)
                    .toStdString());
        }
        line.resize(had + (p - start));
        if (p != start) std::memcpy(line.data() + had, start, size_t(p - start));
        c.position = int(p - buf);
        if (p != end) break;
        ReadNextBlock(c);
        if (c.eof) return true; // the file ends inside the line
    }
    // Pass over the run of line ends, also across blocks.
    for (;;) {
        const char *buf = c.block.constData();
        int pos = c.position;
        while (pos < c.blockCount && (buf[pos] == '\r' || buf[pos] == '\n'))
            ++pos;
        c.position = pos;
        if (pos < c.blockCount) break;
        ReadNextBlock(c);
        if (c.eof) break;
    }
    return true;
}

// ---- line splitting

namespace
{
inline bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}
} // namespace

namespace
{
// For an id at the start of a level-0 line's tag with blanks in it, as some programs
// write ids ("@I 1@ INDI"): the end of the id after its closing "@", which comes
// before a blank; else nil. Short, as ids are.
char *idWithBlanksEnd(char *id)
{
    constexpr ptrdiff_t kLongest = 24;
    if (*id != '@') return nullptr;
    char *p = id + 1;
    bool blank = false;
    while (*p && *p != '@' && p - id < kLongest) {
        blank = blank || *p == ' ';
        ++p;
    }
    if (!blank || *p != '@' || p[1] != ' ' || id[1] == ' ' || p[-1] == ' ') return nullptr;
    return p + 1;
}
} // namespace

void SplitGEDCOMLine(char *line, int &level, char *&tag, char *&rest)
{
    char *p = line;
    if (!*p) {
        level = 0;
        tag = rest = p;
        return;
    }
    while (*p == ' ')
        ++p;
    // GEDCOM levels go up to 99; a third digit makes the line no record line.
    const bool hasLevel = isDigit(p[0]) && !(isDigit(p[1]) && isDigit(p[2]));
    if (!hasLevel) {
        level = kNoLevel;
        rest = p;
        tag = p + std::strlen(p);
        return;
    }
    int lv = *p++ - '0';
    if (isDigit(*p)) lv = lv * 10 + (*p++ - '0');
    level = lv;
    while (*p == ' ')
        ++p;
    tag = p;
    if (char *close = level == 0 ? idWithBlanksEnd(p) : nullptr)
        p = close;
    else
        while (*p && *p != ' ')
            ++p;
    if (*p == ' ') {
        *p = '\0';
        rest = p + 1;
    } else {
        rest = p;
    }
    if (level == 0 && tag[0] == '@') std::swap(tag, rest);
}

// ---- Latin-1 case maps

namespace
{

struct CaseTables {
    std::array<char16_t, 256> upper{};
    std::array<char16_t, 256> lower{};
    constexpr CaseTables()
    {
        for (int c = 0; c < 256; ++c) {
            upper[c] = lower[c] = char16_t(c);
            if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
                upper[c] = char16_t(c - 32);
            if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
                lower[c] = char16_t(c + 32);
        }
    }
};

constexpr CaseTables caseTables;

inline char16_t toUpper1(char16_t c)
{
    return c < 256 ? caseTables.upper[c] : c;
}
inline char16_t toLower1(char16_t c)
{
    return c < 256 ? caseTables.lower[c] : c;
}
inline bool isProperLetter(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
}

} // namespace

QString UpperCaseLatin1(const QString &s)
{
    QString r = s;
    for (QChar &ch : r)
        ch = QChar(toUpper1(ch.unicode()));
    return r;
}

QString LowerCaseLatin1(const QString &s)
{
    QString r = s;
    for (QChar &ch : r)
        ch = QChar(toLower1(ch.unicode()));
    return r;
}

QString ProperCaseLatin1(const QString &s)
{
    QString r = s;
    char16_t prev = 0;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        r[i] = QChar(i == 0 || !isProperLetter(prev) ? toUpper1(c) : toLower1(c));
        prev = c;
    }
    return r;
}

// ---- wildcard match

bool WildcardMatch(const QString &text, const QString &pattern)
{
    return TWildcardPattern(pattern).Matches(text);
}

TWildcardPattern::TWildcardPattern(const QString &pattern)
{
    FAll = pattern == QLatin1String("*");
    FNone = pattern.isEmpty();
    if (FAll || FNone) return;
    FPattern = UpperCaseLatin1(pattern);
    if (!FPattern.endsWith(QLatin1Char('*')) && !FPattern.endsWith(QLatin1Char('.'))) FPattern += QLatin1Char('*');
    const auto wild = [](QChar c) { return c == u'?' || c == u'*' || c == u'.'; };
    FPrefix = std::none_of(FPattern.cbegin(), FPattern.cend() - 1, wild);
}

bool TWildcardPattern::Matches(QStringView text) const
{
    if (FAll) return true;
    if (FNone) return false;
    const qsizetype n = text.size();
    if (FPrefix) {
        // Most words of a name search differ at the first letter.
        const qsizetype letters = FPattern.size() - 1;
        if (n < letters) return false;
        for (qsizetype i = 0; i < letters; ++i)
            if (toUpper1(text.at(i).unicode()) != FPattern.at(i).unicode()) return false;
        return true;
    }

    // reach[i]: the pattern so far can end with the text position at i. A "?"
    // may step past the end of the text, which counts like the end itself.
    // One pass per pattern character keeps the cost at text × pattern length.
    QVarLengthArray<char, 256> buffer(2 * (n + 1));
    char *reach = buffer.data();
    char *next = reach + n + 1;
    std::fill(reach, next, 0);
    reach[0] = 1;
    for (const QChar pc : std::as_const(FPattern)) {
        std::fill(next, next + n + 1, 0);
        bool any = false;
        if (pc == QLatin1Char('?')) {
            for (qsizetype i = 0; i <= n; ++i)
                if (reach[i]) next[std::min(i + 1, n)] = 1;
        } else if (pc == QLatin1Char('*') || pc == QLatin1Char('.')) {
            char seen = 0;
            for (qsizetype i = 0; i <= n; ++i) {
                seen |= reach[i];
                next[i] = seen;
            }
        } else {
            for (qsizetype i = 0; i < n; ++i)
                if (reach[i] && toUpper1(text.at(i).unicode()) == pc.unicode()) next[i + 1] = 1;
        }
        for (qsizetype i = 0; i <= n; ++i)
            any |= next[i] != 0;
        if (!any) return false;
        std::swap(reach, next);
    }
    return reach[n] != 0;
}
