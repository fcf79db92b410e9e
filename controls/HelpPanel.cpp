/*
 * Shows help topics written in a small HTML dialect, lets them be edited, and turns them back into
 * that markup or into RTF. Topics come in through OnTopicRequest and go out through OnTopicSave;
 * in between a topic is a QTextDocument plus a TLinkList, which keeps link targets as character
 * ranges outside the document. Edits must therefore be carried over to that list, which
 * BodyChanged does by comparing the new plain text with FOldText. FLoading silences the change
 * handlers while the panel itself writes text, and FTouched records that there is something to
 * save.
 */
#include "controls/HelpPanel.h"

#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "platform/FileReplace.h"
#include "platform/KeyToggles.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QUrl>

// ------------------------------------------------------------------ link list

QString helppanel::TLinkList::GetRefFromPos(int p) const
{
    // The end is exclusive: start 5 with length 3 covers positions 5, 6 and 7. Where ranges
    // overlap, the first in the list wins.
    for (const TLink &l : FList)
        if (l.start <= p && p < l.start + l.length) return l.href;
    return {};
}

void helppanel::TLinkList::Change(int AStart, int ALength)
{
    // For a link at 10 with length 5, an insertion at 12 makes it longer, one at 10 moves it
    // whole, and one at 15 leaves it alone, so text typed directly before or after a link does not
    // join it.
    for (TLink &l : FList) {
        if (l.start < AStart && l.start + l.length > AStart) l.length += ALength;
        else if (l.start >= AStart) l.start += ALength;
    }
}

void helppanel::TLinkList::Remove(int AStart, int ACount)
{
    if (ACount <= 0) return;
    const int end = AStart + ACount;
    for (auto it = FList.begin(); it != FList.end();) {
        // Both ends are taken before the entry is altered, as the tests below need the old values.
        const int s = it->start, e = it->start + it->length;
        // Length of the overlap between link and removed range. Removing 4 characters at 8 from a
        // link at 10 with length 5 loses 2, so it ends up at 8 with length 3.
        const int lost = std::max(0, std::min(e, end) - std::max(s, AStart));
        it->length -= lost;
        if (s >= end) it->start -= ACount;
        else if (s > AStart) it->start = AStart;
        // A link whose text is wholly gone is dropped, so no empty ranges stay behind.
        if (it->length <= 0) it = FList.erase(it);
        else ++it;
    }
}

// ------------------------------------------------------------------ reader

namespace
{
// The formatting in force at one nesting level. Each element changes its own copy and passes that
// inward, so nothing has to be undone when the element ends.
struct TMiniAttr {
    qreal size = 9;
    bool bold = false;
    bool italic = false;
    QColor color;
    QString face;
    Qt::Alignment align = Qt::AlignLeft;
    bool bullet = false;
};

// Nesting beyond this reads the rest as text; a hostile text cannot exhaust the stack.
constexpr int kMaxNesting = 32;
// Longer than any tag name the reader knows.
constexpr qsizetype kMaxTagName = 8;

// Makes a single pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<". The "&" in "R&D" stays, because no semicolon follows the letters.
QString decodeEntities(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'&') {
            out += s[i];
            continue;
        }
        // The search stops after ten name characters, so a long word after "&" is not scanned to
        // its end.
        qsizetype j = i + 1;
        while (j < s.size() && j - i <= 10 && (s[j].isLetterOrNumber() || s[j] == u'#')) ++j;
        // An "&" that starts no entity is text.
        if (j == i + 1 || j >= s.size() || s[j] != u';') {
            out += s[i];
            continue;
        }
        const QString name = s.mid(i + 1, j - i - 1);
        if (name.compare(QLatin1String("nbsp"), Qt::CaseInsensitive) == 0) out += u' ';
        else if (name == u"lt") out += u'<';
        else if (name == u"gt") out += u'>';
        else if (name == u"amp") out += u'&';
        else if (name == u"quot") out += u'"';
        // Any other entity is dropped.
        i = j;
    }
    return out;
}

// Reads recursively: Parse handles one range of the markup and calls itself for the content of an
// element. Plain text collects in pending and reaches the document through Flush. The reader keeps
// references to the link list and the caption function, so both must outlive it.
class TMiniReader
{
public:
    TMiniReader(QTextDocument *doc, helppanel::TLinkList &links, const TTopicCaption &caption)
        : cursor(doc), links(links), caption(caption)
    {
    }

    // Every search stays inside [from, to) or moves forward through the text
    // once, and no tag is copied before its name is known: the reader is
    // linear in its text, however many "<" it holds.
    void Parse(const QString &s, qsizetype from, qsizetype to, const TMiniAttr &a, int depth)
    {
        const QStringView all(s);
        // Starts at 0, so positions found in it are also positions in s, and stops at to, so an
        // inner element cannot find a closing tag beyond the one around it.
        const QStringView range = all.first(to);
        qsizetype i = from;
        while (i < to) {
            if (s[i] != u'<' || depth > kMaxNesting) {
                // Too deep, the whole rest of the range becomes one piece of text and no further
                // call is made.
                qsizetype j = depth > kMaxNesting ? -1 : range.indexOf(u'<', i + 1);
                if (j < 0) j = to;
                Text(all.sliced(i, j - i));
                if (j == to) {
                    // Alignment and bullets belong to a paragraph, not to characters, so once the
                    // last text of the range is in, they are set on the paragraph that holds the
                    // cursor. Earlier paragraphs got theirs from Break.
                    Flush(a);
                    BlockFormat(a);
                }
                i = j;
                continue;
            }
            // Digits count only after the first letter, which admits "H1" and leaves "<12>" to the
            // number case. A name cut off at the limit matches nothing, since the known names are
            // all shorter.
            qsizetype n = i + 1;
            while (n < to && n - i <= kMaxTagName &&
                   ((s[n].toUpper() >= u'A' && s[n].toUpper() <= u'Z') || (n > i + 1 && s[n].isDigit())))
                ++n;
            const QString name = all.sliced(i + 1, n - i - 1).toString().toUpper();
            const bool number = i + 1 < to && s[i + 1].isDigit();
            const bool divRight = name == u"DIV" &&
                                  range.sliced(i).startsWith(QLatin1String("<DIV ALIGN=RIGHT"), Qt::CaseInsensitive);
            static const QStringList known{QStringLiteral("FOCUS"), QStringLiteral("BR"), QStringLiteral("A"),
                                           QStringLiteral("B"),     QStringLiteral("I"),  QStringLiteral("SMALL"),
                                           QStringLiteral("CENTER"), QStringLiteral("LI"), QStringLiteral("H1")};
            if (!number && !divRight && !known.contains(name)) {
                // Unknown: the "<" is text, and reading goes on right after it.
                Text(all.sliced(i, 1));
                i += 1;
                continue;
            }
            // Waiting text belongs to the format outside the tag and must be in the document
            // before anything else is inserted, or the order of text and the link positions would
            // be wrong.
            Flush(a);
            const qsizetype gt = NextGt(s, i);
            // tagEnd lies one past the ">"; a tag that is never closed runs to the end of the
            // range.
            const qsizetype tagEnd = gt < 0 || gt >= to ? to : gt + 1;
            const QString tag = s.mid(i, tagEnd - i);
            // Reads the content with the inner format and returns the position after the closing
            // tag. The first closing tag found ends the element, even if one of the same name was
            // opened inside; without one the element runs to the end of the range.
            auto element = [&](const QString &close, const TMiniAttr &inner) {
                qsizetype c = range.indexOf(close, tagEnd, Qt::CaseInsensitive);
                if (c < 0) c = to;
                Parse(s, tagEnd, c, inner, depth + 1);
                return c >= to ? to : c + close.size();
            };
            if (name == u"FOCUS") {
                // The tag itself is shown as the link text, and its target is topic 1.
                AppendLink(tag, QStringLiteral("1"), a);
                i = tagEnd;
            } else if (name == u"BR") {
                Break(a);
                i = tagEnd;
            } else if (name == u"A") {
                // The attribute text is what follows "A "; HREF="..." gives the target.
                QString attr = tag.mid(3);
                if (attr.endsWith(u'>')) attr.chop(1);
                // Without HREF the whole attribute text is the target, so "<A 12>more</A>" links
                // to topic 12.
                QString href = attr;
                const qsizetype h = attr.indexOf(QLatin1String("HREF=\""), 0, Qt::CaseInsensitive);
                if (h >= 0) {
                    // The 6 is the length of HREF=" with its quote. If the closing quote is
                    // missing, the rest of the attribute is taken.
                    const qsizetype q = attr.indexOf(u'"', h + 6);
                    href = attr.mid(h + 6, q < 0 ? attr.size() - h - 6 : q - h - 6);
                }
                qsizetype c = range.indexOf(QLatin1String("</A>"), tagEnd, Qt::CaseInsensitive);
                if (c < 0) c = to;
                // The content goes in as plain text after its entities are decoded; tags inside a
                // link are not read as tags.
                AppendLink(decodeEntities(s.mid(tagEnd, c - tagEnd)), href, a);
                i = c >= to ? to : c + 4;
            } else if (name == u"B") {
                TMiniAttr in = a;
                in.bold = true;
                i = element(QStringLiteral("</B>"), in);
            } else if (name == u"I") {
                TMiniAttr in = a;
                in.italic = true;
                i = element(QStringLiteral("</I>"), in);
            } else if (name == u"SMALL") {
                TMiniAttr in = a;
                // Nested SMALL elements take off 2 each time, and the floor keeps the point size
                // positive.
                in.size = std::max<qreal>(1, a.size - 2);
                i = element(QStringLiteral("</SMALL>"), in);
            } else if (name == u"CENTER") {
                TMiniAttr in = a;
                in.align = Qt::AlignHCenter;
                i = element(QStringLiteral("</CENTER>"), in);
            } else if (name == u"LI") {
                TMiniAttr in = a;
                in.bullet = true;
                i = element(QStringLiteral("</LI>"), in);
            } else if (divRight) {
                TMiniAttr in = a;
                in.align = Qt::AlignRight;
                i = element(QStringLiteral("</DIV>"), in);
            } else if (name == u"H1") {
                TMiniAttr in = a;
                in.size = a.size + 2;
                in.bold = true;
                // A heading starts its own paragraph, unless the current one is still empty and
                // can serve.
                if (!cursor.document()->isEmpty() && !cursor.block().text().isEmpty()) Break(a);
                i = element(QStringLiteral("</H1>"), in);
                // A line break in the markup right after the heading makes the new paragraph
                // itself, so a second one here would leave an empty line.
                if (i < to && s[i] != u'\r' && s[i] != u'\n') Break(a);
            } else {
                QString digits = tag.mid(1);
                if (digits.endsWith(u'>')) digits.chop(1);
                bool ok = false;
                const int id = digits.toInt(&ok);
                // The caption is inserted as text and not parsed, so markup characters in it have
                // no effect and it cannot lead to further captions. Without a caption function, or
                // if the tag is not a clean number, what stands between the brackets is shown.
                Append(caption && ok ? caption(id, digits) : digits, a);
                i = tagEnd;
            }
        }
        // Must happen before returning, because the caller would insert the remaining text with
        // its own outer format.
        Flush(a);
    }

    void Finish()
    {
        // Leaves the document ending in an empty paragraph: "abc" is read as "abc" plus an empty
        // one.
        if (!cursor.block().text().isEmpty()) cursor.insertBlock();
    }

    QTextCursor cursor;

private:
    QTextCharFormat Format(const TMiniAttr &a) const
    {
        // Every property but colour and face is set outright, so nothing carries over from the
        // text before. Underline must be off here, since SaveMiniHTML looks for links only in
        // underlined text.
        QTextCharFormat f;
        f.setFontPointSize(a.size);
        f.setFontWeight(a.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(a.italic);
        f.setFontUnderline(false);
        if (a.color.isValid()) f.setForeground(a.color);
        if (!a.face.isEmpty()) f.setFontFamilies({a.face});
        return f;
    }

    void BlockFormat(const TMiniAttr &a)
    {
        QTextBlockFormat bf = cursor.blockFormat();
        bf.setAlignment(a.align);
        cursor.setBlockFormat(bf);
        // The test keeps a paragraph that already has its bullet, from Break or an inner element,
        // from being put into a second list.
        if (a.bullet && !cursor.currentList()) cursor.createList(QTextListFormat::ListDisc);
    }

    // Text of one run is gathered and inserted at once; every other insertion
    // flushes it first.
    void Text(QStringView raw) { pending += raw; }

    void Flush(const TMiniAttr &a)
    {
        if (pending.isEmpty()) return;
        // Decoding waits until the tags have been found, so a "&lt;" turns into a visible "<" and
        // never starts a tag.
        const QString text = decodeEntities(pending);
        pending.clear();
        Append(text, a);
    }

    // The first ">" at or after i; the reader only moves forward, so one search
    // serves every "<" before it.
    qsizetype NextGt(const QString &s, qsizetype i)
    {
        if (nextGt != kNotSearched && (nextGt < 0 || nextGt >= i)) return nextGt;
        nextGt = s.indexOf(u'>', i);
        return nextGt;
    }

    void Append(QString text, const TMiniAttr &a)
    {
        if (text.isEmpty()) return;
        // Unlike in HTML, a line break in the markup starts a new paragraph; all three line-ending
        // styles count as one break each.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        const QStringList lines = text.split(u'\n');
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (k > 0) Break(a);
            cursor.insertText(lines[k], Format(a));
        }
    }

    void AppendLink(const QString &text, const QString &href, const TMiniAttr &a)
    {
        // An empty link would be a range of length 0 that no position could hit.
        if (text.isEmpty()) return;
        const int start = cursor.position();
        QTextCharFormat f = Format(a);
        f.setFontUnderline(true);
        f.setForeground(QColor(0, 0, 255));
        // Line breaks become blanks, so the link stays within one paragraph.
        cursor.insertText(QString(text).replace(u'\r', u' ').replace(u'\n', u' '), f);
        links.Add(start, cursor.position() - start, href);
    }

    // The paragraph that ends keeps its format; the new one takes the current one.
    void Break(const TMiniAttr &a)
    {
        cursor.insertBlock();
        // insertBlock copies the format of the paragraph before it, including its place in a list.
        // A fresh format removes that, so a paragraph after a bullet gets a bullet only if the
        // attributes ask for one.
        QTextBlockFormat bf;
        bf.setAlignment(a.align);
        cursor.setBlockFormat(bf);
        if (a.bullet) cursor.createList(QTextListFormat::ListDisc);
        cursor.setCharFormat(Format(a));
    }

    helppanel::TLinkList &links;
    const TTopicCaption &caption;
    QString pending;
    // Must differ from -1, which indexOf gives when no ">" lies ahead; that answer stays true for
    // the rest of the text and is kept.
    static constexpr qsizetype kNotSearched = -2;
    qsizetype nextGt = kNotSearched;
};

QString escaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u'<') out += QLatin1String("&lt;");
        else if (c == u'>') out += QLatin1String("&gt;");
        else if (c == u'&') out += QLatin1String("&amp;");
        else out += c;
    }
    return out;
}
} // namespace

// Replaces document and links together, because link positions are valid only for the text they
// were read with. The caller has to keep its change handlers quiet meanwhile, as LoadTopic does
// with FLoading.
void LoadMiniHTML(QTextDocument *doc, const QString &markup, const QFont &font, const QColor &color,
                  helppanel::TLinkList &links, const TTopicCaption &caption)
{
    doc->clear();
    doc->setDefaultFont(font);
    links.Clear();
    TMiniAttr a;
    // A font set in pixels reports a point size of -1, hence the fallback.
    a.size = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    a.bold = font.bold();
    a.italic = font.italic();
    a.color = color;
    a.face = font.family();
    TMiniReader reader(doc, links, caption);
    reader.cursor.setCharFormat(QTextCharFormat());
    // One edit block: without it every insertion lays out its whole paragraph
    // again to place the cursor, and a paragraph of many tags reads in square time.
    // Nor is what was read a step that undo takes back.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    reader.cursor.beginEditBlock();
    reader.Parse(markup, 0, markup.size(), a, 0);
    reader.Finish();
    reader.cursor.endEditBlock();
    doc->setUndoRedoEnabled(undo);
}

QString SaveMiniHTML(const QTextDocument *doc, const helppanel::TLinkList &links)
{
    QString out;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QString para;
        // Runs end where bold, italic, underline, size or the link change.
        struct Run {
            QString text;
            bool bold, italic, underline;
            qreal size;
            QString href;
        };
        QList<Run> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            const QTextCharFormat f = frag.charFormat();
            const QString text = frag.text();
            // Goes by character, because two adjoining links have the same format and so may share
            // one fragment; only the link list tells where one target ends and the next begins.
            for (int k = 0; k < text.size(); ++k) {
                const QString href = f.fontUnderline() ? links.GetRefFromPos(frag.position() + k) : QString();
                const bool bold = f.fontWeight() >= QFont::Bold;
                if (runs.isEmpty() || runs.last().bold != bold || runs.last().italic != f.fontItalic() ||
                    runs.last().underline != f.fontUnderline() || runs.last().size != f.fontPointSize() ||
                    runs.last().href != href)
                    runs.append({QString(), bold, f.fontItalic(), f.fontUnderline(), f.fontPointSize(), href});
                runs.last().text += text[k];
            }
        }
        for (const Run &r : runs) {
            // Escaping must come before any tag is added, or the tags themselves would be escaped.
            QString t = escaped(QString(r.text).replace(QChar::LineSeparator, u' '));
            if (r.underline && !r.href.isEmpty() && !r.href[0].isDigit() &&
                !r.text.startsWith(QLatin1String("http://")) && !r.text.startsWith(QLatin1String("mailto:")))
                t = QStringLiteral("<A HREF=\"") + QString(r.href).replace(u'"', QLatin1String("&quot;")) +
                    QStringLiteral("\">") + t + QStringLiteral("</A>");
            if (r.bold) t = QStringLiteral("<B>") + t + QStringLiteral("</B>");
            if (r.italic) t = QStringLiteral("<I>") + t + QStringLiteral("</I>");
            para += t;
        }
        // The last paragraph gets no <br>, since <br> stands between paragraphs: "abc" followed by
        // an empty paragraph is written as "abc<br>" and reads back as the same two.
        if (!block.next().isValid()) {
            out += para;
            break;
        }
        if (block.textList()) para = QStringLiteral("<LI>") + para + QStringLiteral("</LI>");
        // The mask drops the vertical alignment bits, leaving only what the two tests below look
        // at.
        const Qt::Alignment al = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (al & Qt::AlignHCenter) para = QStringLiteral("<CENTER>") + para + QStringLiteral("</CENTER>");
        else if (al & Qt::AlignRight) para = QStringLiteral("<DIV ALIGN=RIGHT>") + para + QStringLiteral("</DIV>");
        out += para + QStringLiteral("<br>");
    }
    return out;
}

// Writes bold, italic, underline and horizontal alignment; colours, sizes, bullets and link
// targets are not carried over.
QByteArray DocumentToRtf(const QTextDocument *doc)
{
    QByteArray out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 ";
    // Braces, the backslash and the semicolon have a meaning inside the RTF font table, so they
    // are left out of the name, as is anything beyond printable ASCII.
    for (QChar c : doc->defaultFont().family())
        if (c.unicode() >= 32 && c.unicode() < 127 && c != u'\\' && c != u'{' && c != u'}' && c != u';')
            out += char(c.unicode());
    out += ";}}\n";
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment al = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        // Resets the paragraph settings, as otherwise the alignment of the paragraph before would
        // go on.
        out += "\\pard";
        if (al & Qt::AlignHCenter) out += "\\qc";
        else if (al & Qt::AlignRight) out += "\\qr";
        out += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            const QTextCharFormat f = frag.charFormat();
            QByteArray words;
            if (f.fontWeight() >= QFont::Bold) words += "\\b";
            if (f.fontItalic()) words += "\\i";
            if (f.fontUnderline()) words += "\\ul";
            // The blank ends the control words; without them it would be text.
            out += '{' + words + (words.isEmpty() ? "" : " ");
            for (QChar c : frag.text()) {
                const ushort u = c.unicode();
                if (c == u'\\' || c == u'{' || c == u'}') out += '\\' + QByteArray(1, char(u));
                else if (u == QChar::LineSeparator) out += "\\line ";
                else if (u >= 32 && u < 128) out += char(u);
                else if (u >= 128) out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
            out += '}';
        }
        out += block.next().isValid() ? "\\par\n" : "\n";
    }
    out += "}\n";
    return out;
}

// ------------------------------------------------------------------ body

THelpRichEdit::THelpRichEdit(QWidget *parent) : QTextEdit(parent)
{
    setDocument(new TSafeTextDocument(this));
    setAcceptRichText(false);
    // Without tracking, move events arrive only while a button is held, and hovering over a link
    // would go unnoticed.
    viewport()->setMouseTracking(true);
}

QString THelpRichEdit::HrefAt(const QPoint &pos) const
{
    // The mouse position is relative to the visible part, while the layout counts from the top of
    // the document, so the scroll offsets are added.
    const QPointF docPos(pos.x() + horizontalScrollBar()->value(), pos.y() + verticalScrollBar()->value());
    // ExactHit gives -1 off the text, so the blank space beside a link does not count as the link.
    const int p = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
    return p < 0 ? QString() : FLinkList.GetRefFromPos(p);
}

void THelpRichEdit::keyPressEvent(QKeyEvent *e)
{
    // Insert alone switches between inserting and overtyping; Shift+Insert pastes.
    if (e->key() == Qt::Key_Insert && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A read-only body ignores the key but still consumes it.
        if (!isReadOnly()) setOverwriteMode(!overwriteMode());
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void THelpRichEdit::mouseMoveEvent(QMouseEvent *e)
{
    const QString href = HrefAt(e->position().toPoint());
    // The handler hears only of changes: a new target on entering a link, an empty string on
    // leaving it.
    if (href != FMouseOverHREF) {
        FMouseOverHREF = href;
        if (OnMouseOverLink) OnMouseOverLink(this, href);
    }
    viewport()->setCursor(href.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    QTextEdit::mouseMoveEvent(e);
}

void THelpRichEdit::mousePressEvent(QMouseEvent *e)
{
    // Forgets a press whose release never arrived, so that a later release cannot open the old
    // link.
    FPressedHREF.clear();
    if (e->button() == Qt::LeftButton && OnHyperlink) {
        const QString href = HrefAt(e->position().toPoint());
        if (!href.isEmpty()) {
            FPressedHREF = href;
            // The base class does not see a press on a link, so clicking it neither moves the
            // cursor nor starts a selection. The link opens on release.
            return;
        }
    }
    QTextEdit::mousePressEvent(e);
}

void THelpRichEdit::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && !FPressedHREF.isEmpty()) {
        // Copied and cleared before the call, because the handler may load another topic into this
        // very widget.
        const QString href = FPressedHREF;
        FPressedHREF.clear();
        if (OnHyperlink) OnHyperlink(this, href);
        return;
    }
    QTextEdit::mouseReleaseEvent(e);
}

void THelpRichEdit::leaveEvent(QEvent *e)
{
    if (!FMouseOverHREF.isEmpty()) {
        FMouseOverHREF.clear();
        if (OnMouseOverLink) OnMouseOverLink(this, QString());
    }
    viewport()->setCursor(Qt::IBeamCursor);
    QTextEdit::leaveEvent(e);
}

bool THelpRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void THelpRichEdit::insertFromMimeData(const QMimeData *source)
{
    // Pasted and dropped content is plain text: no markup, no pictures, no files.
    if (source->hasText()) insertPlainText(source->text());
}

void THelpRichEdit::dragEnterEvent(QDragEnterEvent *e)
{
    // Accepts the drag without passing it on, here and in the two handlers below, so the drop ends
    // in this widget and inserts nothing.
    if (SwallowDrops) return e->acceptProposedAction();
    QTextEdit::dragEnterEvent(e);
}

void THelpRichEdit::dragMoveEvent(QDragMoveEvent *e)
{
    if (SwallowDrops) return e->acceptProposedAction();
    QTextEdit::dragMoveEvent(e);
}

void THelpRichEdit::dropEvent(QDropEvent *e)
{
    if (SwallowDrops) return e->acceptProposedAction();
    QTextEdit::dropEvent(e);
}

// ------------------------------------------------------------------ panel

THelpPanel::THelpPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HelpPanel"));
    setAutoFillBackground(true);
    FTopicFont = font();
    FTopicFont.setBold(true);
    FTopicEdit = new QLineEdit(this);
    FTopicEdit->setObjectName(QStringLiteral("TopicEdit"));
    FTopicEdit->setGeometry(2, 2, 100, 20);
    FTopicEdit->setFrame(false);
    FTopicEdit->setFont(FTopicFont);
    FTopicEdit->hide();
    FTopicLabel = NewPlainLabel(QStringLiteral("Topic"), this);
    FTopicLabel->setObjectName(QStringLiteral("Topic"));
    FTopicLabel->setWordWrap(true);
    FTopicLabel->setFont(FTopicFont);
    FTopicLabel->move(2, 2);
    FRichEdit = new THelpRichEdit(this);
    FRichEdit->setObjectName(QStringLiteral("Text"));
    FRichEdit->setFrameShape(QFrame::NoFrame);
    FRichEdit->setReadOnly(true);
    FRichEdit->setPlainText(QStringLiteral("Text"));
    FRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FBevel = new QFrame(this);
    FBevel->setObjectName(QStringLiteral("Bevel"));
    FBevel->setFrameShape(QFrame::HLine);
    FBevel->setFrameShadow(QFrame::Sunken);
    FBevel->hide();
    // Has to match the body before textChanged is connected below, since BodyChanged measures the
    // first edit against it.
    FOldText = FRichEdit->toPlainText();
    SetColor(palette().color(QPalette::ToolTipBase));
    // Read again after SetColor; a copy taken earlier would put the old background back in
    // setPalette.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    setPalette(pal);

    FRichEdit->OnHyperlink = [this](QObject *, const QString &target) { HyperlinkClicked(target); };
    FRichEdit->OnMouseOverLink = [this](QObject *, const QString &target) {
        if (OnMouseOverLink) OnMouseOverLink(this, target);
    };
    connect(FRichEdit, &QTextEdit::textChanged, this, &THelpPanel::BodyChanged);
    connect(FRichEdit, &QTextEdit::selectionChanged, this, &THelpPanel::BodySelectionChanged);
    // Moving the cursor without a selection emits only this signal, while selectionChanged covers
    // changes of the selection, so the handler needs both.
    connect(FRichEdit, &QTextEdit::cursorPositionChanged, this, &THelpPanel::BodySelectionChanged);
    connect(FTopicEdit, &QLineEdit::textChanged, this, &THelpPanel::TitleChanged);
    // Moving the focus is enough: the event filter sees the title lose it, ends title editing, and
    // then handles the body's gain.
    connect(FTopicEdit, &QLineEdit::returnPressed, this, [this] { FRichEdit->setFocus(); });
    FRichEdit->installEventFilter(this);
    FTopicEdit->installEventFilter(this);
    FTopicLabel->installEventFilter(this);
    LayoutControls();
    zolt::WatchKeyToggles();
    // The key state found now counts as inserting; GetInsertMode compares against it.
    FInitialInsertState = zolt::InsertKeyToggled();
}

void THelpPanel::SetColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    setPalette(pal);
    for (QWidget *w : {static_cast<QWidget *>(FTopicEdit), static_cast<QWidget *>(FRichEdit)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, c);
        w->setPalette(p);
    }
}

QColor THelpPanel::GetColor() const
{
    return palette().color(QPalette::Window);
}

void THelpPanel::SetTopicFont(const QFont &f)
{
    FTopicFont = f;
    FTopicLabel->setFont(f);
    FTopicEdit->setFont(f);
    LayoutControls();
}

void THelpPanel::SetPanelFont(const QFont &f)
{
    setFont(f);
    FRichEdit->setFont(f);
    FRichEdit->document()->setDefaultFont(f);
    LayoutControls();
}

void THelpPanel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    LayoutControls();
}

void THelpPanel::LayoutControls()
{
    const int w = width();
    if (FCloseButton) FCloseButton->setGeometry(w - 2 - 16, 2, 16, 16);
    // With a width of 200 and a close button, 176 is left for the title and the button starts at
    // 182. The minimum keeps sizes positive in a very narrow panel.
    const int inner = std::max(10, w - 6 - (FCloseButton ? 18 : 0));
    FTopicLabel->setFixedWidth(inner);
    FTopicLabel->setFixedHeight(FTopicLabel->heightForWidth(inner) > 0 ? FTopicLabel->heightForWidth(inner)
                                                                        : FTopicLabel->sizeHint().height());
    FTopicEdit->setGeometry(2, 2, inner, 6 + QFontMetrics(FTopicFont).height());
    // Until the panel is shown its children are not visible, so isVisible alone would give the
    // title no room; a title edit that is explicitly hidden means the label is the one in use.
    const int labelBottom = FTopicLabel->isVisible() || FTopicEdit->isHidden() ? FTopicLabel->geometry().bottom() : 0;
    const int editBottom = FTopicEdit->isVisible() ? FTopicEdit->geometry().bottom() : 0;
    // bottom() is the last row inside a rectangle, hence the extra 1. A label 20 high at 2 ends at
    // 21, so the body starts at 26 and the bevel lies at 22.
    const int top = std::max(labelBottom, editBottom) + 1 + 4;
    FRichEdit->setGeometry(2, top, std::max(10, w - 6), std::max(10, height() - top - 4));
    FBevel->setGeometry(0, top - 4, w, 2);
}

// Leaves FTouched as it is; SetTopicID and the focus-out branch of eventFilter clear it after
// calling this.
void THelpPanel::SaveTopic()
{
    if (FTouched && OnTopicSave) OnTopicSave(this, FTopicID, GetCaption(), GetText());
}

void THelpPanel::LoadTopic(const QString &text)
{
    // The handlers would otherwise take the new text for typing and shift the links just read.
    // FTouched is not changed here, as reloading a topic is no edit.
    FLoading = true;
    LoadMiniHTML(FRichEdit->document(), text, FRichEdit->font(), palette().color(QPalette::ToolTipText),
                 *FRichEdit->LinkList(), [this](int id, const QString &initial) {
                     // Captions for number tags come from the same request as whole topics; the
                     // body is thrown away, and the digits stay if the handler does not set a
                     // caption.
                     QString caption = initial, body;
                     if (OnTopicRequest) OnTopicRequest(this, id, caption, body);
                     return caption;
                 });
    QTextCursor c(FRichEdit->document());
    c.movePosition(QTextCursor::Start);
    FRichEdit->setTextCursor(c);
    FMarked = false;
    FOldText = FRichEdit->toPlainText();
    FSelStart = FSelLength = 0;
    FLoading = false;
}

void THelpPanel::SetTopicID(int AId)
{
    // Must come before FTopicID changes, or the edited text would be saved under the new topic's
    // number.
    SaveTopic();
    FTopicID = AId;
    // Stand in when no handler fills them. "<Text 7>" shows up literally, since the reader does
    // not know that tag.
    QString caption = QStringLiteral("<Topic ") + QString::number(AId) + u'>';
    QString text = QStringLiteral("<Text ") + QString::number(AId) + u'>';
    if (OnTopicRequest) OnTopicRequest(this, AId, caption, text);
    // Keeps TitleChanged from treating the new caption as something the user typed.
    FLoading = true;
    FTopicLabel->setText(caption);
    FTopicEdit->setText(caption);
    FLoading = false;
    LayoutControls();
    FTouched = false;
    LoadTopic(text);
}

QString THelpPanel::GetCaption() const
{
    return FTopicLabel->text();
}

QString THelpPanel::GetText() const
{
    return SaveMiniHTML(FRichEdit->document(), *FRichEdit->LinkList());
}

bool THelpPanel::SaveToFile(const QString &Filename) const
{
    QString error;
    // The content is RTF whatever the file name says; a failure is logged and reported as false.
    if (zolt::writeFileSafely(Filename, DocumentToRtf(FRichEdit->document()), zolt::SpecialTarget::WriteInto, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

void THelpPanel::InsertText(const QString &s)
{
    FRichEdit->textCursor().insertText(s);
}

void THelpPanel::InsertLink(const QString &s, const QString &href)
{
    if (s.isEmpty()) return;
    QTextCursor c = FRichEdit->textCursor();
    const QTextCharFormat plain = c.charFormat();
    QTextCharFormat link = plain;
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 0, 255));
    const QString text = QString(s).replace(u'\n', u' ').replace(u'\r', u' ');
    c.insertText(text, link);
    // Counted back from the end, because the insertion may have replaced a selection: a text of 3
    // characters that ends at 8 starts at 5.
    const int start = c.position() - int(text.size());
    // The text change shifted the links already; the new one joins them.
    FRichEdit->LinkList()->Add(start, int(text.size()), href);
    // Text typed next must not look like part of the link, so underline and link colour are
    // switched off for it.
    QTextCharFormat after = plain;
    after.setFontUnderline(false);
    after.setForeground(palette().color(QPalette::ToolTipText));
    c.setCharFormat(after);
    FRichEdit->setTextCursor(c);
    FRichEdit->setCurrentCharFormat(after);
}

void THelpPanel::InsertTitle(const QString &s)
{
    FTopicEdit->insert(s);
}

void THelpPanel::MarkMatches(const QString &searchfor)
{
    if (searchfor.isEmpty()) return;
    QTextDocument *doc = FRichEdit->document();
    QTextCharFormat mark;
    mark.setFontWeight(QFont::Bold);
    mark.setFontUnderline(true);
    mark.setForeground(Qt::red);
    const bool was = FLoading;
    // Marks are only formatting: with FLoading set, neither the links nor FTouched nor the stored
    // selection change. The earlier value is restored in case a load is under way.
    FLoading = true;
    QTextCursor hit = doc->find(searchfor, 0);
    while (!hit.isNull()) {
        hit.mergeCharFormat(mark);
        // Starts one character after the last hit began, so overlapping matches are marked too
        // ("ana" twice in "banana") and the search still moves on each time.
        hit = doc->find(searchfor, hit.selectionStart() + 1);
    }
    FLoading = was;
    // Makes the event filter reload the topic when the body gets the focus, before the marks can
    // be edited and saved as bold text.
    FMarked = true;
}

void THelpPanel::HyperlinkClicked(const QString &target)
{
    // A handler takes over completely. Otherwise a leading digit means a topic number, then
    // OpenTarget gets the rest, and only without it is a web or mail address opened.
    if (OnHyperlink) return OnHyperlink(this, target);
    if (target.isEmpty()) return;
    if (target[0].isDigit()) return SetTopicID(target.toInt());
    if (OpenTarget) return OpenTarget(target);
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    // Targets come from the topic text, so schemes such as file are ignored instead of being
    // handed to the system.
    if (scheme != u"http" && scheme != u"https" && scheme != u"mailto") return;
    if (MainWindow()) MainWindow()->OpenUrl(url);
}

void THelpPanel::BodyChanged()
{
    const QString now = FRichEdit->toPlainText();
    // Formatting changes also emit textChanged; the text is then the same and the links stay where
    // they are.
    if (FLoading || now == FOldText) {
        FOldText = now;
        return;
    }
    // Where the text changed: the common beginning, no further than the
    // selection before the change, and the common end.
    const QString &old = FOldText;
    int p = 0;
    const int shortest = int(std::min(old.size(), now.size()));
    while (p < shortest && old[p] == now[p]) ++p;
    // Repeated letters hide the place of an edit. With "aaa" and an "a" typed at 1, the common
    // beginning is 3 long; the limit brings p to 1, the common end is then 2, and the result is 0
    // removed and 1 added at 1.
    p = std::min(p, FSelStart);
    int s = 0;
    while (s < shortest - p && old[old.size() - 1 - s] == now[now.size() - 1 - s]) ++s;
    const int removed = int(old.size()) - p - s;
    const int added = int(now.size()) - p - s;
    helppanel::TLinkList *links = FRichEdit->LinkList();
    // A replacement is treated as a removal followed by an insertion at the same place, so the
    // order matters: the second call expects positions from which the old text is already gone.
    links->Remove(p, removed);
    links->Change(p, added);
    FOldText = now;
    const QTextCursor c = FRichEdit->textCursor();
    // Kept for the next change, which needs the selection as it was before that change.
    FSelStart = c.selectionStart();
    FSelLength = c.selectionEnd() - c.selectionStart();
    FTouched = true;
    if (OnSelectionChange) OnSelectionChange(FRichEdit);
    if (OnTextChange) OnTextChange(FRichEdit);
}

void THelpPanel::BodySelectionChanged()
{
    if (FLoading) return;
    // Returning here leaves FSelStart at its value from before the edit, which BodyChanged still
    // needs to locate it.
    if (FRichEdit->toPlainText() != FOldText) return; // the text change follows
    const QTextCursor c = FRichEdit->textCursor();
    FSelStart = c.selectionStart();
    FSelLength = c.selectionEnd() - c.selectionStart();
    if (OnSelectionChange) OnSelectionChange(FRichEdit);
}

void THelpPanel::TitleChanged()
{
    if (FLoading) return;
    const QString t = FTopicEdit->text();
    // Also ends the call made when the title loses the focus without having been altered.
    if (t == FTopicLabel->text()) return;
    FTopicLabel->setText(t);
    FTouched = true;
    if (OnTitleChange) OnTitleChange(FTopicEdit);
}

void THelpPanel::SetEditMode(TEditMode mode)
{
    if (mode == FEditmode) return;
    // Set before the focus moves below, because setFocus runs the event filter, which may call
    // back here. The repeated call then returns at once, and the body's focus-out does not undo
    // title mode.
    FEditmode = mode;
    switch (mode) {
    case emNotEditing:
        FTopicLabel->show();
        FTopicEdit->hide();
        break;
    case emEditTitle:
        FLoading = true;
        FTopicEdit->setText(FTopicLabel->text());
        FLoading = false;
        FTopicEdit->show();
        FTopicEdit->setFocus();
        FTopicLabel->hide();
        break;
    case emEditText:
        if (!FRichEdit->hasFocus()) FRichEdit->setFocus();
        break;
    }
    FBevel->setVisible(mode != emNotEditing);
    LayoutControls();
    if (OnEditing) OnEditing(this, mode);
}

void THelpPanel::SetBrowserMode(TBrowserMode mode)
{
    FBrowserMode = mode;
    // Must precede the interaction flags below, which are chosen by isReadOnly; setReadOnly also
    // sets such flags itself and would overwrite them if called later.
    FRichEdit->setReadOnly(mode == bmBrowseOnly || mode == bmReadOnly || mode == bmEditTitle);
    FTopicEdit->setReadOnly(!(mode == bmEditTitle || mode == bmEditBoth));
    FTopicLabel->setCursor(mode == bmBrowseOnly || mode == bmEditText ? Qt::ArrowCursor : Qt::IBeamCursor);
    // Links are still clicked in a read-only body.
    FRichEdit->setTextInteractionFlags(FRichEdit->isReadOnly() ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                               : Qt::TextEditorInteraction);
}

bool THelpPanel::GetInsertMode() const
{
    // An even number of presses since the panel was made means inserting, an odd number
    // overtyping.
    return zolt::InsertKeyToggled() == FInitialInsertState;
}

void THelpPanel::SetInsertMode(bool on)
{
    if (on == GetInsertMode() || !FRichEdit->hasFocus()) return;
    // As if the user pressed Insert once in the body.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    // sendEvent delivers before it returns, so events on the stack will do. The press reaches
    // keyPressEvent, which does the switching.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier);
    QCoreApplication::sendEvent(FRichEdit, &press);
    QCoreApplication::sendEvent(FRichEdit, &release);
}

void THelpPanel::SetOLEDrop(bool on)
{
    FOLEdrop = on;
    FRichEdit->SwallowDrops = on;
}

void THelpPanel::SetShowCloseButton(bool on)
{
    // Makes repeated calls harmless: no second button is created and none is deleted twice.
    if (on == (FCloseButton != nullptr)) return;
    if (on) {
        FCloseButton = new QToolButton(this);
        FCloseButton->setObjectName(QStringLiteral("HelpPanelCloseButton"));
        FCloseButton->setFixedSize(16, 16);
        // A child added to a window already on screen stays hidden until it is shown explicitly.
        FCloseButton->show();
    } else {
        delete FCloseButton;
        // LayoutControls tests this pointer to decide whether to keep room for the button.
        FCloseButton = nullptr;
    }
    LayoutControls();
}

bool THelpPanel::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == FTopicLabel && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::LeftButton && FBrowserMode != bmBrowseOnly && !FTopicEdit->isReadOnly()) {
            // The press already switches; a release that still arrives finds the mode set and
            // changes nothing.
            SetEditMode(emEditTitle);
            return true;
        }
    } else if (watched == FTopicEdit && e->type() == QEvent::FocusOut) {
        TitleChanged();
        SetEditMode(emNotEditing);
    } else if (watched == FRichEdit && e->type() == QEvent::FocusIn) {
        if (FMarked) {
            // The marks go: the topic is asked for again and shown without them.
            QString caption = GetCaption();
            QString text = QStringLiteral("<Text ") + QString::number(FTopicID) + u'>';
            if (OnTopicRequest) OnTopicRequest(this, FTopicID, caption, text);
            LoadTopic(text);
        }
        // In browse-only mode the body gives the focus straight back, though links in it can still
        // be clicked.
        if (FBrowserMode == bmBrowseOnly) FRichEdit->clearFocus();
        else if (!FRichEdit->isReadOnly()) SetEditMode(emEditText);
    } else if (watched == FRichEdit && e->type() == QEvent::FocusOut) {
        SaveTopic();
        // Cleared only if a handler took the text; without one the edit stays marked as unsaved.
        // Clearing it also keeps SetTopicID from saving the same text again.
        if (FTouched && OnTopicSave) FTouched = false;
        if (FEditmode == emEditText) SetEditMode(emNotEditing);
    }
    // The focus events are only observed: they go on to the widget, which needs them for its
    // cursor.
    return QFrame::eventFilter(watched, e);
}
