/*
 * Reads, edits and writes INI text as a list of lines, each holding its raw bytes and ending
 * beside the parsed kind, name and value. setBytes() cuts the text into lines, parseLine()
 * classifies them, and bytes() joins raw and ending again, so an untouched line comes back exactly
 * as it was. Lookups go through findSection(), then sectionEnd() or findKey(); the indexes they
 * return into m_lines hold only until a line is inserted or removed. Edits change raw and value
 * together, because lookups read value while bytes() writes raw.
 */
#include "platform/IniFile.h"

#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>
#include <stdexcept>

namespace zolt
{

namespace
{

// INI files are small; anything larger is not one and is refused rather than held.
constexpr qint64 kMaxIniSize = 64 * 1024 * 1024;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

QByteArray unquote(const QByteArray &v)
{
    // A lone quote character is both first and last byte; the size check keeps it as the value.
    // Quotes that do not match stay too.
    if (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front()) return v.mid(1, v.size() - 2);
    return v;
}

// A value that the reader would change (blanks at its ends, a pair of quotes
// around it) is written in quotes so that it reads back as written.
QByteArray quoteForWrite(const QByteArray &v)
{
    // front() and back() need at least one byte, so the empty value leaves first. Reading strips a
    // single pair, so "a" with its quotes is written as ""a"" and reads back as "a".
    if (v.isEmpty()) return v;
    const bool blanks = QChar::isSpace(uchar(v.front())) || QChar::isSpace(uchar(v.back()));
    const bool quoted = v.size() >= 2 && isQuote(v.front()) && v.back() == v.front();
    return (blanks || quoted) ? '"' + v + '"' : v;
}

// A value or name has to fit on one line: text after a '\n' would be read back as a line of its
// own, perhaps as another key or section.
void checkNoLineBreak(const QByteArray &text, const char *what)
{
    if (text.contains('\n') || text.contains('\r'))
        throw std::runtime_error(std::string("INI ") + what + " holds a line break");
}

} // namespace

IniFile::Line IniFile::parseLine(const QByteArray &raw, const QByteArray &eol)
{
    Line line;
    line.raw = raw;
    line.eol = eol;
    // Only this working copy is trimmed and loses the byte order mark; raw keeps them for writing.
    QByteArray t = raw.trimmed();
    if (t.startsWith("\xEF\xBB\xBF")) // byte order mark of a UTF-8 file
        t = t.mid(3).trimmed();
    if (t.isEmpty() || t.front() == ';' || t.front() == '#') return line;
    if (t.front() == '[') {
        const qsizetype close = t.indexOf(']');
        line.kind = Kind::Section;
        // A header without its closing bracket still counts: "[ab" and "[ab]" both give "ab". Text
        // after the bracket is ignored here but survives in raw.
        line.name = QString::fromUtf8(t.mid(1, close < 0 ? -1 : close - 1).trimmed());
        return line;
    }
    const qsizetype eq = t.indexOf('=');
    // Without a "=" the line stays Kind::Other: written back, but not seen by lookups.
    if (eq < 0) return line;
    line.kind = Kind::Key;
    line.name = QString::fromUtf8(t.left(eq).trimmed());
    line.value = unquote(t.mid(eq + 1).trimmed());
    return line;
}

bool IniFile::load(const QString &path, QString *error)
{
    m_lines.clear();
    m_modified = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    if (f.size() > kMaxIniSize) {
        if (error) *error = QStringLiteral("Cannot read %1: the file is too large").arg(path);
        return false;
    }
    const QByteArray data = f.readAll();
    // readAll() returns whatever it got before a failure. Parsing that would pass a cut-off file
    // for the whole one, and a later save could then lose the rest.
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    setBytes(data);
    return true;
}

void IniFile::setBytes(const QByteArray &bytes)
{
    m_lines.clear();
    m_modified = false;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        // The last line has no ending and gets an empty eol. Text that does end in '\n' leaves the
        // loop through its condition instead, so no extra empty line appears.
        if (nl < 0) {
            m_lines.append(parseLine(bytes.mid(pos), {}));
            break;
        }
        // The '\r' goes into eol, not raw, so text appended to raw by an edit lands before it.
        // Endings are kept per line, and a file may mix both kinds.
        const bool crlf = nl > pos && bytes.at(nl - 1) == '\r';
        const qsizetype end = crlf ? nl - 1 : nl;
        m_lines.append(parseLine(bytes.mid(pos, end - pos), crlf ? "\r\n" : "\n"));
        pos = nl + 1;
    }
}

QByteArray IniFile::bytes() const
{
    QByteArray out;
    for (const Line &l : m_lines)
        out += l.raw + l.eol;
    return out;
}

// Being const, this leaves the modified flag set; load() and setBytes() clear it.
bool IniFile::save(const QString &path, QString *error) const
{
    // A save would put a new file in the place of a device or FIFO.
    if (isSpecialFile(path)) {
        if (error) *error = QStringLiteral("Cannot write %1: it is a device, pipe or socket, not a file").arg(path);
        return false;
    }
    QSaveFile f(path);
    const QByteArray data = bytes();
    // A write can fall short and an error can show as late as commit(), so each step is checked.
    // The target is replaced only in commit().
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
        f.cancelWriting();
        return false;
    }
    return true;
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, section)) return i;
    return -1;
}

// Gives the index one past the section's last line: the next header, or m_lines.size(). Comments
// and blank lines above the next header count as part of this section.
int IniFile::sectionEnd(int headerIndex) const
{
    int i = headerIndex + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

int IniFile::findKey(int headerIndex, const QString &key) const
{
    // Accepts the -1 of findSection(), so callers can chain the two calls. Keys above the first
    // header belong to no section and are not found.
    if (headerIndex < 0) return -1;
    const int end = sectionEnd(headerIndex);
    for (int i = headerIndex + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key && sameName(m_lines[i].name, key)) return i;
    return -1;
}

// New lines take the first ending found in the file, so a "\r\n" file stays one; text without any
// ending gets "\n".
QByteArray IniFile::newline() const
{
    for (const Line &l : m_lines)
        if (!l.eol.isEmpty()) return l.eol;
    return "\n";
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const Line &l : m_lines)
        if (l.kind == Kind::Section) names << l.name;
    return names;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

QStringList IniFile::keyNames(const QString &section) const
{
    QStringList names;
    for (const auto &kv : sectionValues(section))
        names << kv.first;
    return names;
}

QList<QPair<QString, QByteArray>> IniFile::sectionValues(const QString &section) const
{
    QList<QPair<QString, QByteArray>> out;
    // Only the first section of this name is read; keys under a repeated header do not appear.
    const int h = findSection(section);
    if (h < 0) return out;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key) out.append({m_lines[i].name, m_lines[i].value});
    return out;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

QByteArray IniFile::rawValue(const QString &section, const QString &key,
                             const QByteArray &defaultValue) const
{
    const int i = findKey(findSection(section), key);
    return i < 0 ? defaultValue : m_lines[i].value;
}

QString IniFile::value(const QString &section, const QString &key,
                       const QString &defaultValue) const
{
    const int i = findKey(findSection(section), key);
    return i < 0 ? defaultValue : QString::fromUtf8(m_lines[i].value);
}

int IniFile::intValue(const QString &section, const QString &key, int defaultValue) const
{
    const int i = findKey(findSection(section), key);
    if (i < 0) return defaultValue;
    const QByteArray &v = m_lines[i].value;
    const char *first = v.constData();
    const char *last = first + v.size();
    // from_chars() accepts a minus but no plus, so a leading plus is skipped by hand.
    if (first != last && *first == '+') ++first;
    int n = 0;
    const auto [ptr, ec] = std::from_chars(first, last, n);
    // The whole value has to be a number within int: "+7" gives 7, while "12abc", "99999999999"
    // and an empty value give the default.
    return (ec == std::errc() && ptr == last && first != last) ? n : defaultValue;
}

void IniFile::setRawValue(const QString &section, const QString &key, const QByteArray &value)
{
    // All checks run before the first change, so an exception leaves the lines and the modified
    // flag as they were. A "=" in the key or a "]" in the section would end the name early on
    // reading.
    const QByteArray keyBytes = key.trimmed().toUtf8();
    const QByteArray sectionBytes = section.trimmed().toUtf8();
    checkNoLineBreak(value, "value");
    checkNoLineBreak(keyBytes, "key name");
    checkNoLineBreak(sectionBytes, "section name");
    if (keyBytes.contains('=')) throw std::runtime_error("INI key name holds \"=\"");
    if (sectionBytes.contains(']')) throw std::runtime_error("INI section name holds \"]\"");

    const QByteArray written = quoteForWrite(value);
    int h = findSection(section);
    const int k = findKey(h, key);
    // With "Key = old" and the new value "new" the line becomes "Key =new": the blanks after the
    // "=" go with the old value.
    if (k >= 0) {
        Line &l = m_lines[k];
        // Compared without quotes, so setting the same value neither rewrites the line nor marks
        // the file as modified.
        if (l.value == value) return;
        // Keep the line's own spelling and indentation up to the "=".
        l.raw = l.raw.left(l.raw.indexOf('=') + 1) + written;
        l.value = value;
        m_modified = true;
        return;
    }

    const QByteArray nl = newline();
    if (h < 0) {
        if (!m_lines.isEmpty()) {
            // Without an ending on the last line the new header would be joined to it. A blank
            // line is then put between them unless one is already there.
            if (m_lines.last().eol.isEmpty()) m_lines.last().eol = nl;
            if (!m_lines.last().raw.trimmed().isEmpty()) m_lines.append(parseLine({}, nl));
        }
        m_lines.append(parseLine('[' + sectionBytes + ']', nl));
        h = m_lines.size() - 1;
    }
    // After the last key of the section, so comments and blank lines that
    // separate it from the next section stay where they are.
    int at = h + 1;
    // With the lines [a], x=1, ;note, blank, [b] at 0 to 4, the last key is at 1 and the new one
    // goes to 2, above the note. A section without keys gets it right below its header.
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key) at = i + 1;
    if (m_lines[at - 1].eol.isEmpty()) m_lines[at - 1].eol = nl;
    // Going through parseLine() gives the new line the same kind, name and value as a reload
    // would.
    m_lines.insert(at, parseLine(keyBytes + '=' + written, nl));
    m_modified = true;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    setRawValue(section, key, value.toUtf8());
}

void IniFile::setIntValue(const QString &section, const QString &key, int value)
{
    setRawValue(section, key, QByteArray::number(value));
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    const int h = findSection(section);
    // Each removal shifts the following lines, so the search starts again. The header lies above
    // them and h stays valid.
    for (int k = findKey(h, key); k >= 0; k = findKey(h, key)) {
        m_lines.removeAt(k);
        m_modified = true;
    }
}

// Removes the first section of this name; a repeated one further down stays and is found from then
// on.
void IniFile::removeSection(const QString &section)
{
    const int h = findSection(section);
    if (h < 0) return;
    m_lines.remove(h, sectionEnd(h) - h);
    m_modified = true;
}

} // namespace zolt
