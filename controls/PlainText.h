#pragma once

#include <QMessageBox>
#include <QTextDocument>

class QLabel;
class QWidget;

// Text from records, files, pictures, plug-ins and language files is shown as
// it stands. Qt treats text that looks like markup as rich text in labels and
// tooltips, and rich text reads any local file named in <img src> whole
// (/dev/zero included), so every such widget goes through these helpers.

// Sets Qt::PlainText; returns the label for use where it is made.
QLabel *PlainLabel(QLabel *label);
// A new label that shows text as it stands.
QLabel *NewPlainLabel(const QString &text = {}, QWidget *parent = nullptr);
QLabel *NewPlainLabel(QWidget *parent);
// A label for mini-HTML the program builds on purpose, from escaped texts only.
QLabel *NewRichLabel(const QString &html, QWidget *parent = nullptr);

// A tooltip that shows text as it stands: text Qt would take for rich text is
// escaped and wrapped so that it is shown literally, line breaks kept.
QString PlainToolTip(const QString &text);

// The same for any place Qt shows with Qt::AutoText (input dialog prompts).
QString PlainAutoText(const QString &text);

// A message box whose text is shown as it stands; the button pressed.
QMessageBox::StandardButton PlainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                            const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// A window title that shows text as it stands: "[*]" is no placeholder.
QString PlainWindowTitle(const QString &text);

// Escapes text for mini-HTML built on purpose (links, bold captions).
QString HtmlEscaped(const QString &text);

// Mini-HTML of a UI text that carries simple marks (<b>, <i>, <u>, <br>):
// everything else is escaped, so a language file cannot add tags or attributes.
QString MarkedUpText(const QString &text);

// Mini-HTML read from a file (task descriptions): links (<a href>), line
// breaks and <b>, <i>, <u> stay markup, entities stay as they are; any other
// tag, and every attribute but a link's href, is escaped and so shown as text.
QString SafeMiniHtml(const QString &html);

// A document for rich text drawn by the program (item delegates, text edits):
// it never loads a resource; every picture it names is an empty 1x1 image.
class TSafeTextDocument : public QTextDocument
{
public:
    explicit TSafeTextDocument(QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
