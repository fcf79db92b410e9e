#pragma once

// The notes window: every note of the tree with a search, the records that use
// the selected note, linking it to further persons, unlinking and deleting.

#include "controls/QuorListBox.h"
#include "controls/ShellWindows.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QSplitter;
class QTimer;
class QToolButton;
class TFamTree;
class TNote;

// Drags of a note from the notes list: a record drag of the note kind
// (controls/RecordDrag.h).
QMimeData *NoteMimeData(TNote *note);
// The dragged note when it is still a note of the current tree, else nil.
TNote *NoteFromMimeData(const QMimeData *data);

// One record that uses a note: the text shown and the record (a person,
// source, place, repository or task).
struct TNoteUser {
    QString text;
    TRecord *rec = nullptr;
};
// The records that use the note, each once, sorted by text.
QList<TNoteUser> NoteUsers(TFamTree *tree, TNote *note);
// Takes the note off a record that uses it: a person also loses it from its
// names, events, citations and partnerships; a source from its citations too.
void UnlinkNote(TFamTree *tree, TNote *note, TRecord *rec);

class TRecordFollower;

class TNotesForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TNotesForm(QWidget *parent = nullptr);
    ~TNotesForm() override;

    void Rebuild();
    // A search typed but not yet applied (it waits for the typing to pause) is
    // applied at once.
    void ApplyTypedSearch();

    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned) override { Rebuild(); }
    void Close() override { close(); }
    QWidget *Widget() override { return this; }

    TNote *SelectedNote() const;
    void SelectNote(TNote *note);
    QList<TNote *> ListedNotes() const;
    QList<TNoteUser> Users() const { return FUsers; }

    // Commands, public for the tests.
    void AddClick();
    void EditClick();
    void DeleteClick();
    void GoToClick();
    void AddPeopleClick();
    void RemoveClick();
    void ShowUsers();

    bool setup = false;
    QLabel *TitleLabel = nullptr;
    QLineEdit *SearchEdit = nullptr;
    TQuorListBox *NotesList = nullptr;
    QToolButton *AddButton = nullptr;
    QToolButton *EditButton = nullptr;
    QToolButton *DeleteButton = nullptr;
    QLabel *UsersLabel = nullptr;
    QListWidget *UsersList = nullptr;
    QToolButton *GoToButton = nullptr;
    QToolButton *AddPeopleButton = nullptr;
    QToolButton *RemoveButton = nullptr;
    QSplitter *Splitter = nullptr;
    QTimer *FillTimer = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateButtons();
    void PostLanguageChange();
    QList<TNote *> FNotes;
    QList<TNoteUser> FUsers;
    // Rows of a note or user that goes are hidden and their pointers dropped.
    bool LetGo(const void *record);
    TRecordFollower *follower = nullptr;
    bool FClosed = false;
};

// The one notes window, nil when none is open.
extern TNotesForm *NotesForm;
TNotesForm *OpenNotesForm();
