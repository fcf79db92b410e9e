/*
 * Edits the text and the confidential mark of one note in a window of its own. DoEditNOTE loads
 * the note; OKClick writes back what changed and links the note to the record or name the editor
 * was opened for. CancelClick frees a note that is still new, and Abandon lets go of the note
 * untouched. These paths end in Finish, whose done flag keeps the close that follows from
 * cancelling again. Open editors sit in one shared list, so that code about to free a note can
 * first call AbandonNoteEditors.
 */
#include "people/EditNote.h"

#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordFollower.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// The list does not own the windows: the constructor appends each one, and Finish or the
// destructor removes it.
QList<TEditNoteForm *> &editors()
{
    static QList<TEditNoteForm *> list;
    return list;
}

bool citationsHold(const TRecordWithMMandNotesAndSources *rec, const TRecord *target)
{
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        if (static_cast<const TRecord *>(rec->SourceCit(i)) == target) return true;
    return false;
}

bool eventsHold(const TRecordWithEvents *rec, const TRecord *target)
{
    if (rec == target || citationsHold(rec, target)) return true;
    for (int i = 0; i < rec->EventCount(); ++i) {
        const TEvent *ev = rec->Event(i);
        if (ev == target || citationsHold(ev, target)) return true;
    }
    return false;
}
} // namespace

// The search compares addresses and does not dereference rec. Persons and families match by
// themselves, their events and the citations on either; locations by themselves and their own
// citations; sources, repositories and tasks only by themselves.
bool NoteHolderInTree(const TFamTree *tree, const TRecord *rec)
{
    if (!tree || !rec) return false;
    for (const TIndividual *p : tree->INDIviduals)
        if (eventsHold(p, rec)) return true;
    for (const TFamily *f : tree->FAMilies)
        if (eventsHold(f, rec)) return true;
    for (const TSource *s : tree->SOURces)
        if (s == rec) return true;
    for (const TRepository *r : tree->REPOsitories)
        if (r == rec) return true;
    for (const TLocation *l : tree->Locations)
        if (l == rec || citationsHold(l, rec)) return true;
    for (const TTask *t : tree->TASKs)
        if (t == rec) return true;
    return false;
}

TEditNoteForm::TEditNoteForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EditNoteForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    follower = new TRecordFollower(this);
    follower->Orphaned = [this] { return currentnote.Lost(); };
    resize(420, 300);
    auto *top = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    top->addWidget(Memo, 1);
    auto *bottom = new QHBoxLayout;
    Confidential = new QCheckBox(GetText(5450), this);
    Confidential->setProperty("Tag", 5450);
    OKButton = new QPushButton(GetText(3000), this);
    OKButton->setProperty("Tag", 3000);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(GetText(3001), this);
    CancelButton->setProperty("Tag", 3001);
    bottom->addWidget(Confidential);
    bottom->addStretch(1);
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);
    top->addLayout(bottom);
    connect(OKButton, &QPushButton::clicked, this, &TEditNoteForm::OKClick);
    connect(CancelButton, &QPushButton::clicked, this, &TEditNoteForm::CancelClick);
    // Blanks count as text here: two spaces enable OK, and OKClick then trims them and treats a
    // new note as cancelled.
    connect(Memo, &QPlainTextEdit::textChanged, this,
            [this] { OKButton->setEnabled(!Memo->document()->isEmpty()); });
    editors().append(this);
}

TEditNoteForm::~TEditNoteForm()
{
    editors().removeAll(this);
}

void TEditNoteForm::DoEditNOTE(TNote *n, const QString &cap, bool isnew, TRecord *ALinkto, TName *ALinkName)
{
    currentnote = n;
    follower->Follow(n ? n->Tree() : nullptr);
    isnewnote = isnew;
    linkto = ALinkto;
    linkname = ALinkName;
    setFont(DialogFont());
    TranslateForm(this);
    setWindowTitle(PlainWindowTitle(cap.isEmpty() ? GetText(5201)
                                                   : GetText(5201) + u' ' + GetText(8201) + u' ' + cap));
    Memo->setPlainText(n ? n->Text.join(u'\n') : QString());
    Confidential->setChecked(n && n->data.restriction == resConfidential);
    // The baseline is taken after the controls are filled; taken earlier, the loading itself would
    // count as an edit by the user.
    fields.Clear();
    fields.Take({Memo, Confidential});
    OKButton->setEnabled(!Memo->document()->isEmpty());
    RestoreFormDimensions(QStringLiteral("EditNote"), this);
    show();
    Memo->setFocus();
    Memo->moveCursor(QTextCursor::Start);
}

void TEditNoteForm::OKClick()
{
    if (done) return;
    // A note whose tree was closed meanwhile is gone with it.
    if (!NoteAlive()) {
        Abandon();
        return;
    }
    TNote *note = currentnote;
    TFamTree *tree = note->Tree();
    const QString text = Memo->toPlainText();
    if (text.trimmed().isEmpty() && isnewnote) {
        CancelClick();
        return;
    }
    // Only what the user changed is written: an untouched text keeps the lines as
    // they were stored, an untouched box the restriction.
    const QStringList lines = text.split(u'\n');
    // Typing a letter and deleting it again gives the same lines, so the second test keeps the
    // tree from being marked as modified.
    if (fields.Edited(Memo) && lines != note->Text) {
        note->Text = lines;
        MarkTreeModified(tree);
    }
    const bool wasConfidential = note->data.restriction == resConfidential;
    // A note with some other restriction shows an unticked box and keeps its value, unless the
    // user ticks the box and OK writes resConfidential.
    if (fields.Edited(Confidential) && wasConfidential != Confidential->isChecked()) {
        note->data.restriction = Confidential->isChecked() ? resConfidential : resNone;
        MarkTreeModified(tree);
    }
    // A holder deleted while the editor was open gets nothing.
    // (checked by address before the record is touched)
    TRecordWithNotes *holder = linkto && NoteHolderInTree(tree, linkto)
                                   ? dynamic_cast<TRecordWithNotes *>(linkto.get())
                                   : nullptr;
    // A linkto that is no TRecordWithNotes gives null from the cast, just as a vanished one does,
    // and the name is tried next.
    if (holder) {
        holder->AddNote(note);
        MarkTreeModified(tree);
    } else if (linkname && tree) {
        // The name may be a romanized or phonetic variant of one of the names.
        const auto holds = [this](const TName *n) {
            if (!n) return false;
            if (n == linkname.get()) return true;
            return n->extension && (n->extension->FRomanized.contains(linkname.get()) ||
                                    n->extension->FPhonetic.contains(linkname.get()));
        };
        // Once found is true the inner loop ends at once for the remaining persons, so a later
        // name cannot overwrite the hit.
        bool found = false;
        for (TIndividual *p : tree->INDIviduals)
            for (int i = 0; i < p->NameCount() && !found; ++i)
                found = holds(p->NameGet(i));
        if (found) linkname->AddNote(note);
    }
    isnewnote = false;
    if (MainWindow()) MainWindow()->NoteChanged(note);
    Finish();
}

void TEditNoteForm::CancelClick()
{
    if (done) return;
    // The reference is cleared before the note is freed, so a call of AbandonNoteEditors during
    // the delete would no longer match this editor. An existing note is not freed; cancelling only
    // drops what was typed.
    if (isnewnote && NoteAlive()) {
        TNote *note = currentnote;
        currentnote = nullptr;
        delete note;
    }
    Finish();
}

// Membership is tested in the current tree, so a note whose tree is no longer the current one
// counts as gone too.
bool TEditNoteForm::NoteAlive() const
{
    TFamTree *tree = CurrentTree();
    return currentnote && tree && tree->Notes.contains(currentnote.get());
}

void TEditNoteForm::Abandon()
{
    currentnote = nullptr;
    isnewnote = false;
    Finish();
}

void TEditNoteForm::Finish()
{
    // This must come before close(), because closeEvent calls CancelClick while done is false. The
    // window also leaves the list here, since deletion on close is deferred and NoteEditors would
    // report a closed editor until then.
    done = true;
    SaveFormDimensions(QStringLiteral("EditNote"), this);
    editors().removeAll(this);
    close();
}

void TEditNoteForm::closeEvent(QCloseEvent *e)
{
    // The close box cancels.
    if (!done) CancelClick();
    QWidget::closeEvent(e);
}

void TEditNoteForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        CancelClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

TEditNoteForm *AddNewNote(TRecord *linkto, const QString &caption, TName *linkName)
{
    TFamTree *tree = CurrentTree();
    if (!tree) return nullptr;
    // From here the editor decides the note's fate: passing isnew as true is what lets CancelClick
    // free it.
    auto *note = new TNote(QByteArrayLiteral("@NEWNOTE@"), tree);
    auto *form = new TEditNoteForm;
    form->DoEditNOTE(note, caption, true, linkto, linkName);
    return form;
}

TEditNoteForm *EditExistingNote(TNote *note, const QString &caption)
{
    if (!note) return nullptr;
    auto *form = new TEditNoteForm;
    // With no holder and no name passed, OK writes the changes and adds no link.
    form->DoEditNOTE(note, caption, false, nullptr);
    return form;
}

QList<TEditNoteForm *> NoteEditors()
{
    return editors();
}

void AbandonNoteEditors(TNote *note)
{
    // The loop runs over a copy because Abandon removes the editor from the shared list through
    // Finish.
    for (TEditNoteForm *f : QList<TEditNoteForm *>(editors()))
        if (f->currentnote == note) f->Abandon();
}
