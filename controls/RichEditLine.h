#pragma once

#include <QTextEdit>

class QMenu;

// A single-line rich edit: one paragraph, no wrapping, plain text in, with
// underline as the only attribute the program uses (the call name in first names).
class TRichEditLine : public QTextEdit
{
    Q_OBJECT
public:
    explicit TRichEditLine(QWidget *parent = nullptr);

    QString Text() const { return toPlainText(); }
    // The text with "_" around each underlined run, and back.
    QString CallNameText() const;
    void SetCallNameText(const QString &marked);
    // Whether every character of [start, start + length) is underlined.
    bool IsUnderlined(int start, int length) const;
    void SetUnderline(int start, int length, bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Pasted and dropped text: line breaks become blanks, the length stays bounded.
    void insertFromMimeData(const QMimeData *source) override;

signals:
    // Enter was pressed; the text stays one line.
    void returnPressed();
    // The edit lost the focus.
    void editingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void focusOutEvent(QFocusEvent *event) override;
};

// Shows the first names s (call name between "_") with the call name underlined,
// caret at the start.
void SetRichEditCallName(TRichEditLine *edit, const QString &s);
// The text of the edit with its underlined runs marked by "_".
QString GetRichEditCallName(const TRichEditLine *edit);

// The edit entries of a field menu for edit: Undo, Cut, Copy, Paste, Delete and
// Select All, each enabled only when it can act.
void AddEditActions(QMenu *menu, TRichEditLine *edit);
