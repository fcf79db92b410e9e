/*
 * Makes labels, tooltips, message boxes and window titles show foreign text literally, and turns
 * text with a few permitted marks into mini-HTML. The plain helpers either fix the text format or
 * escape what Qt would take for markup. MarkedUpText escapes everything and then restores the
 * known marks, while SafeMiniHtml walks through the tags and decides on each one.
 * TSafeTextDocument covers text that is rendered as rich text, by answering resource requests
 * itself.
 */
#include "controls/PlainText.h"

#include <QImage>
#include <QLabel>
#include <QRegularExpression>

QLabel *PlainLabel(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *NewPlainLabel(const QString &text, QWidget *parent)
{
    // A new QLabel starts with Qt::AutoText, so the format is set before the text; the text is
    // then never examined for markup.
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel *NewPlainLabel(QWidget *parent)
{
    return NewPlainLabel(QString(), parent);
}

QLabel *NewRichLabel(const QString &html, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    return label;
}

QString HtmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString PlainToolTip(const QString &text)
{
    return PlainAutoText(text);
}

QString PlainAutoText(const QString &text)
{
    // Most text passes unchanged; only what Qt would guess to be rich text needs the detour
    // through HTML.
    if (!Qt::mightBeRichText(text)) return text;
    QString html = text.toHtmlEscaped();
    // "\r\n" has to go first: if lone "\r" were replaced before it, each Windows line end would
    // become two breaks.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // The paragraph tag makes Qt treat the result as rich text, so the escapes are shown as
    // characters again; pre-wrap keeps line breaks and runs of spaces.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + html + QStringLiteral("</p>");
}

QMessageBox::StandardButton PlainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                            const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, PlainWindowTitle(caption), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

QString PlainWindowTitle(const QString &text)
{
    QString title = text;
    // Qt shows a doubled placeholder as one literal "[*]", so "a[*]b" is passed on as "a[*][*]b"
    // and appears as typed.
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString MarkedUpText(const QString &text)
{
    // Matched against text that is already escaped, so "<b>A & B</b>" becomes "&lt;b&gt;A &amp;
    // B&lt;/b&gt;" and then "<b>A &amp; B</b>". A mark with an attribute does not match and stays
    // visible as text.
    static const QRegularExpression mark(QStringLiteral("&lt;(/?[biu]|br\\s*/?)&gt;"),
                                         QRegularExpression::CaseInsensitiveOption);
    return text.toHtmlEscaped().replace(mark, QStringLiteral("<\\1>"));
}

QString SafeMiniHtml(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z]+)(\\s[^<>]*)?\\s*/?>"));
    // The link must have href as its sole attribute. Just one of the three groups (double-quoted,
    // single-quoted, bare) can match, so joining them later gives the target.
    static const QRegularExpression href(
        QStringLiteral("^\\s+href\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'<>]+))\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    const auto text = [](const QString &part) {
        QString out;
        out.reserve(part.size());
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QChar c = part[i];
            // Escapes one stretch of text. An ampersand stays only if a complete entity starts
            // exactly there: "&amp;" is kept, "A & B" becomes "A &amp; B".
            if (c == u'<') out += QLatin1String("&lt;");
            else if (c == u'>') out += QLatin1String("&gt;");
            else if (c == u'"') out += QLatin1String("&quot;");
            else if (c == u'&' && !entity.match(part, i, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption)
                                          .hasMatch())
                out += QLatin1String("&amp;");
            else out += c;
        }
        return out;
    };
    QString out;
    qsizetype from = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += text(html.mid(from, m.capturedStart() - from));
        from = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString attributes = m.captured(3);
        // A br may carry attributes, but they are dropped, and "</br>" is written as "<br>". For
        // b, i and u an attribute sends the tag on to be escaped.
        if (name == u"br" || ((name == u"b" || name == u"i" || name == u"u") && attributes.trimmed().isEmpty())) {
            out += closing && name != u"br" ? QStringLiteral("</%1>").arg(name) : QStringLiteral("<%1>").arg(name);
            continue;
        }
        if (name == u"a" && closing) {
            out += QLatin1String("</a>");
            continue;
        }
        if (name == u"a") {
            const auto h = href.match(attributes);
            if (h.hasMatch()) {
                QString target = h.captured(1) + h.captured(2) + h.captured(3);
                // A single-quoted target may contain a double quote, which would end the attribute
                // early in the double-quoted form written below.
                target.replace(u'"', QLatin1String("&quot;")).replace(u'<', QLatin1String("&lt;"));
                out += QStringLiteral("<a href=\"%1\">").arg(target);
                continue;
            }
        }
        out += text(m.captured());
    }
    out += text(html.mid(from));
    return out;
}

TSafeTextDocument::TSafeTextDocument(QObject *parent) : QTextDocument(parent) {}

QVariant TSafeTextDocument::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(name);
    // A null picture would make Qt try the file itself, so give an empty one.
    if (type == QTextDocument::ImageResource) {
        static const QImage blank = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
    // Other resources, such as style sheets, come back as an empty string; the base class, which
    // would read files, is not called.
    return QString();
}
