/*
 * Keeps a QTextEdit to one line and converts between underlined runs and text with marks around
 * the call name. SetCallNameText strips the marks, shows the text and underlines the ranges;
 * CallNameText gathers the underlined fragments and has the marks put back. CallNameText and
 * IsUnderlined read only the first block, so Enter and pasted line breaks are kept out of the
 * document.
 */
#include "controls/RichEditLine.h"

#include "model/GEDCOMclassesText.h"
#include "model/Language.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

namespace
{
// A line edit's own limit; a longer paste is cut here rather than slowing the edit down.
constexpr int kMaxLength = 32767;

// The pair goes first, so that a carriage return with its line feed becomes one blank and not two.
QString oneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : s)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::ParagraphSeparator ||
            c == QChar::LineSeparator)
            c = u' ';
    return s;
}
} // namespace

TRichEditLine::TRichEditLine(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
}

QSize TRichEditLine::sizeHint() const
{
    // With a font height of 16, the margin of 2 and a frame of 1 this gives 16 + 4 + 2 + 2 = 24.
    const int h = fontMetrics().height() + 2 * int(document()->documentMargin()) + 2 * frameWidth() + 2;
    return {200, h};
}

QSize TRichEditLine::minimumSizeHint() const
{
    return {40, sizeHint().height()};
}

// The base class does not get to see Enter, as it would start a second paragraph.
void TRichEditLine::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore(); // lets a dialog's default button see it
        emit returnPressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool TRichEditLine::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void TRichEditLine::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText()) return;
    QString s = oneLine(source->text());
    // The paste replaces the selection, so its length counts as free: 32760 characters with 10
    // selected leave room for 17.
    const int room = kMaxLength - int(toPlainText().size()) + int(textCursor().selectedText().size());
    if (room <= 0) return;
    if (s.size() > room) s.truncate(room);
    textCursor().insertText(s);
}

void TRichEditLine::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    emit editingFinished();
}

bool TRichEditLine::IsUnderlined(int start, int length) const
{
    if (length <= 0) return false;
    const QTextBlock block = document()->firstBlock();
    const int end = start + length;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int fs = f.position(), fe = f.position() + f.length();
        // Fragments that only touch the range do not count: for start 2 and length 3, one covering
        // 0 to 2 ends at start and is skipped.
        if (fe <= start || fs >= end) continue;
        if (!f.charFormat().fontUnderline()) return false;
    }
    return true;
}

void TRichEditLine::SetUnderline(int start, int length, bool on)
{
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    // Only the underline is set in this format, so merging it leaves other attributes alone.
    QTextCharFormat f;
    f.setFontUnderline(on);
    c.mergeCharFormat(f);
}

QString TRichEditLine::CallNameText() const
{
    QList<TCallNameRange> ranges;
    const QTextBlock block = document()->firstBlock();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.charFormat().fontUnderline()) continue;
        // One underlined run may be split into several fragments. Adjoining ones are joined, so 0
        // to 3 and 3 to 5 give one range of length 5.
        if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == f.position())
            ranges.last().length += f.length();
        else
            ranges.append({f.position(), f.length()});
    }
    return CallNameFromUnderlines(toPlainText(), ranges);
}

// Signals are blocked, so that handlers of textChanged do not take filling the edit for typing.
void TRichEditLine::SetCallNameText(const QString &marked)
{
    const QSignalBlocker block(this);
    setPlainText(oneLine(StripCallNameMarks(marked)));
    // New text can take on the format at the old caret, so the underline is cleared everywhere
    // before the ranges are set.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFontUnderline(false);
    all.setCharFormat(plain);
    for (const TCallNameRange &r : CallNameUnderlines(marked))
        SetUnderline(r.start, r.length, true);
    QTextCursor c(document());
    c.setPosition(0);
    setTextCursor(c);
    // The next typed character must not continue an underline at the caret.
    setCurrentCharFormat(plain);
    // Otherwise Undo could take back the underlining just set.
    document()->clearUndoRedoStacks();
}

void SetRichEditCallName(TRichEditLine *edit, const QString &s)
{
    if (edit) edit->SetCallNameText(s);
}

QString GetRichEditCallName(const TRichEditLine *edit)
{
    return edit ? edit->CallNameText() : QString();
}

// The enabled states are read once, here, so the menu has to be built right before it is shown.
// Neither pointer may be null.
void AddEditActions(QMenu *menu, TRichEditLine *edit)
{
    QAction *undo = menu->addAction(GetText(30400), edit, &QTextEdit::undo);
    undo->setEnabled(edit->document()->isUndoAvailable());
    menu->addSeparator();
    const bool sel = edit->textCursor().hasSelection();
    QAction *cut = menu->addAction(GetText(30401), edit, &QTextEdit::cut);
    QAction *copy = menu->addAction(GetText(30402), edit, &QTextEdit::copy);
    QAction *paste = menu->addAction(GetText(30403), edit, &QTextEdit::paste);
    QAction *del = menu->addAction(GetText(30404), edit, [edit] { edit->textCursor().removeSelectedText(); });
    cut->setEnabled(sel);
    copy->setEnabled(sel);
    del->setEnabled(sel);
    paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    menu->addSeparator();
    QAction *all = menu->addAction(GetText(30405), edit, &QTextEdit::selectAll);
    const QTextCursor c = edit->textCursor();
    // An empty edit counts as fully selected, 0 to 0 with size 0, which disables the entry too.
    all->setEnabled(!(c.selectionStart() == 0 && c.selectionEnd() == int(edit->toPlainText().size())));
}
