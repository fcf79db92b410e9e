/*
 * Turns strings and bytes into forms that fit inside XML, CSS, RTF and base64 output. The two XML
 * functions share one loop and differ in whether quotes become entities; the other functions stand
 * alone and keep no state.
 */
#include "output/OutputEscape.h"

#include "templates/LayoutText.h"

#include <QBuffer>

namespace
{

QByteArray xmlEscape(const QString &s, bool attr)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A valid pair is copied whole and the index steps over its second half, which the
            // low-surrogate test below would otherwise drop.
            if (i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                out += c;
                out += s[++i];
            }
            continue;
        }
        if (c.isLowSurrogate()) continue;
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF) continue;
        switch (u) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += attr ? u"&quot;" : u"\""; break;
        case u'\'': out += attr ? u"&apos;" : u"'"; break;
        default: out += c;
        }
    }
    return out.toUtf8();
}

} // namespace

QByteArray XmlText(const QString &s) { return xmlEscape(s, false); }
QByteArray XmlAttr(const QString &s) { return xmlEscape(s, true); }

QString CssFontFamily(const QString &family)
{
    QString kept;
    for (const QChar c : family)
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_') kept += c;
    return u'\'' + kept + u'\'';
}

QByteArray RtfText(const QString &s)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    WriteRTFText(buf, s);
    return bytes;
}

QByteArray Base64Lines(const QByteArray &data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // Room for the line breaks too: 100 characters make lines of 76 and 24 with one break, and 100
    // + 100 / 76 * 2 reserves 102.
    out.reserve(b.size() + b.size() / 76 * 2);
    for (qsizetype i = 0; i < b.size(); i += 76) {
        if (i) out += "\r\n";
        out += b.mid(i, 76);
    }
    return out;
}
