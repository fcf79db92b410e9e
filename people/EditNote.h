#pragma once

// The note editor: one note's text and its confidential mark. Several may be
// open. A new note made for an editor is linked to its record on OK and freed
// on Cancel, so an empty new note is never kept.

#include "model/RecordWatch.h"

#include "controls/LoadedFields.h"

#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TFamTree;
class TName;
class TNote;
class TRecord;
class TRecordFollower;

class TEditNoteForm : public QWidget
{
    Q_OBJECT
public:
    explicit TEditNoteForm(QWidget *parent = nullptr);
    ~TEditNoteForm() override;

    // Fills and shows the editor. linkto is a TRecordWithNotes or nothing;
    // linkName a name record that gets the note instead.
    void DoEditNOTE(TNote *n, const QString &cap, bool isnew, TRecord *ALinkto, TName *ALinkName = nullptr);

    void OKClick();
    void CancelClick();
    // Closes without touching the note: it is about to be freed.
    void Abandon();

    // Guarded: the editor closes without writing when its note goes, and links the
    // note to no holder that went.
    TRecordRef<TNote> currentnote;
    bool isnewnote = false;
    TRecordRef<TRecord> linkto;
    TRecordRef<TName> linkname;

    QPlainTextEdit *Memo = nullptr;
    QCheckBox *Confidential = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Finish();
    bool NoteAlive() const;
    TRecordFollower *follower = nullptr;
    bool done = false;
    // The text and the box as loaded: only what the user changed is written.
    TLoadedFields fields;
};

// Creates a note in the current tree and opens an editor on it as a new note,
// linked to linkto (a TRecordWithNotes) on OK.
TEditNoteForm *AddNewNote(TRecord *linkto, const QString &caption, TName *linkName = nullptr);
TEditNoteForm *EditExistingNote(TNote *note, const QString &caption);
// The open note editors.
QList<TEditNoteForm *> NoteEditors();
// Closes, without saving, every editor on the note (which is about to be freed).
void AbandonNoteEditors(TNote *note);
// Whether rec is still a record of the tree (or an event or citation of one):
// a record deleted while an editor was open is never linked to.
bool NoteHolderInTree(const TFamTree *tree, const TRecord *rec);
