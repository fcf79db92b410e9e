#include "gedcom/GEDCOMfileXref.h"

void StripXref(QString &text)
{
    text = text.trimmed();
    if (text.startsWith(u'@')) text.remove(0, 1);
    if (text.endsWith(u'@')) text.chop(1);
}

bool IsGEDCOMPointer(QStringView value)
{
    const QStringView v = value.trimmed();
    if (!(v.size() > 2 && v.startsWith(u'@') && v.endsWith(u'@') && v[1] != u'#' &&
          v.indexOf(u'@', 1) == v.size() - 1))
        return false;
    // Some programs write ids with blanks in them ("@I 1@"); the record lines' ids are
    // read so too by the line splitters.
    return !v.contains(u' ') ||
           (v.size() <= 25 && v[1] != u' ' && v[v.size() - 2] != u' ');
}

void StripXrefInPlace(QByteArray &text)
{
    if (text.startsWith('@')) text.remove(0, 1);
    if (text.endsWith('@')) text.chop(1);
}

QByteArray XrefKey(QStringView value)
{
    QByteArray key;
    XrefKey(value, key);
    return key;
}

namespace
{
// value.trimmed(), without the library call for a value whose ends are plainly no
// blanks, as ids nearly always are.
QStringView trimmedId(QStringView value)
{
    const auto plain = [](QChar c) { return c.unicode() > u' ' && c.unicode() < 0x80; };
    if (value.isEmpty() || (plain(value.front()) && plain(value.back()))) return value;
    return value.trimmed();
}
} // namespace

const QByteArray &XrefKey(QStringView value, QByteArray &buffer)
{
    QStringView v = trimmedId(value);
    if (v.startsWith(u'@')) v = v.sliced(1);
    if (v.endsWith(u'@')) v.chop(1);
    v = trimmedId(v);
    // Ids are nearly always ASCII: copied unit by unit, without a converter.
    buffer.resize(v.size());
    char *out = buffer.data();
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        if (c >= 0x80) {
            buffer = v.toUtf8();
            break;
        }
        out[i] = char(c);
    }
    return buffer;
}
