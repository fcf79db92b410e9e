/*
 * Shows the notes of the current tree in a window, sorted and filtered, and below them the records
 * that use the selected one. The free functions search the tree for users, remove a note from one
 * user and pack or read note drags; the window calls them. Rebuild fills the upper list, a row
 * change there leads to ShowUsers, which fills the lower one. FNotes and FUsers run parallel to
 * the rows of the two lists, so a row number is the index into them. Commands change the tree,
 * mark it modified and then rebuild, while setup holds Rebuild back during such steps.
 */
#include "people/NotesForm.h"

#include "controls/RecordDrag.h"
#include "controls/DialogFonts.h"
#include "controls/EventNewOrSelect.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorListBox.h"
#include "controls/RecordFollower.h"
#include "controls/SearchFieldKeys.h"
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
#include "model/StringTools.h"
#include "people/EditNote.h"
#include "people/Indi.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

TNotesForm *NotesForm = nullptr;

namespace
{
QIcon mainImage(int index)
{
    // Without a main window the icon is null, which Qt accepts, so the form can be built without
    // the shell.
    QIcon icon = MainWindow() ? MainWindow()->RibbonImage(index) : QIcon();
    // The image list has no "go to" picture; the style's arrow stands in.
    if (icon.isNull() && index == 11) icon = QApplication::style()->standardIcon(QStyle::SP_ArrowForward);
    return icon;
}

// The notes list drags the note it shows.
class TNoteListWidget : public TQuorListBox
{
public:
    using TQuorListBox::TQuorListBox;

protected:
    QStringList mimeTypes() const override { return {QLatin1String(kRecordDragMimeType)}; }
    // Drags the first of the items. For an empty list the null result makes Qt start no drag.
    // Rebuild stored the pointer as void* from a TNote*, so it has to be cast back to exactly that
    // type.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty()) return nullptr;
        return NoteMimeData(static_cast<TNote *>(items.first()->data(Qt::UserRole).value<void *>()));
    }
};

// Appends the source of each matching citation to sources. A source cited twice with the note is
// appended twice; NoteUsers sorts out the repeats.
bool citationsHaveNote(const TRecordWithMMandNotesAndSources *rec, const TNote *note, QList<TSource *> *sources)
{
    bool any = false;
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        if (TSourceCit *c = rec->SourceCit(i); c && c->HasNote(note)) {
            any = true;
            if (sources && c->source()) sources->append(c->source());
        }
    return any;
}

// Whether the record or one of its events has the note itself; citations
// carrying it report their sources.
bool eventsHaveNote(const TRecordWithEvents *rec, const TNote *note, QList<TSource *> &sources)
{
    // A note found in a citation does not set the result. If it hangs just on a citation of a
    // birth event, for instance, the person is not reported, but the cited source is.
    bool has = rec->HasNote(note);
    citationsHaveNote(rec, note, &sources);
    for (int i = 0; i < rec->EventCount(); ++i) {
        const TEvent *ev = rec->Event(i);
        if (ev->HasNote(note)) has = true;
        citationsHaveNote(ev, note, &sources);
    }
    return has;
}

// Takes the note out of the citations of one record. With only given, citations of other sources
// keep it; null means no such limit.
void dropFromCitations(TRecordWithMMandNotesAndSources *rec, TNote *note, const TSource *only = nullptr)
{
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        if (TSourceCit *c = rec->SourceCit(i); c && (!only || c->source() == only)) c->DropNote(note);
}

// Clears the places eventsHaveNote looks at: the record, its events and the citations of both. A
// new place for notes has to be added to both functions, or a user would stay listed after
// removal.
void dropFromEvents(TRecordWithEvents *rec, TNote *note)
{
    rec->DropNote(note);
    dropFromCitations(rec, note);
    for (int i = 0; i < rec->EventCount(); ++i) {
        TEvent *ev = rec->Event(i);
        ev->DropNote(note);
        dropFromCitations(ev, note);
    }
}
} // namespace

QMimeData *NoteMimeData(TNote *note)
{
    return NewRecordDragData(dkNote, note);
}

// Yields null unless the data is a note drag and the note belongs to the tree that is current now,
// so a note cannot be linked into a different tree.
TNote *NoteFromMimeData(const QMimeData *data)
{
    const auto drag = ReadRecordDrag(data);
    TNote *note = drag ? DraggedNote(*drag) : nullptr;
    TFamTree *tree = CurrentTree();
    return note && tree && note->Tree() == tree ? note : nullptr;
}

// Walks the tree once and collects who uses the note, sorted by text. The result is empty without
// a tree or note, which ShowUsers relies on when nothing is selected.
QList<TNoteUser> NoteUsers(TFamTree *tree, TNote *note)
{
    QList<TNoteUser> users;
    if (!tree || !note) return users;
    QList<TRecord *> seen;
    // Lists a record once, with the text it was first added under. A person who has the note
    // personally and also through a family gets one row.
    auto add = [&](TRecord *rec, const QString &text) {
        if (!rec || seen.contains(rec)) return;
        seen.append(rec);
        users.append({text, rec});
    };
    QList<TSource *> sources;
    for (TIndividual *p : std::as_const(tree->INDIviduals)) {
        // Runs before the names are checked and without a shortcut, because it also gathers the
        // sources of the citations.
        bool has = eventsHaveNote(p, note, sources);
        for (int i = 0; i < p->NameCount() && !has; ++i) has = p->NameGet(i)->HasNote(note);
        if (has) add(p, p->name());
    }
    // A family has no row of its own; its partners stand for it. Either may be missing, and a
    // family with neither adds nothing.
    for (TFamily *f : std::as_const(tree->FAMilies))
        if (eventsHaveNote(f, note, sources)) {
            if (f->Husband) add(f->Husband, f->Husband->name());
            if (f->wife) add(f->wife, f->wife->name());
        }
    // Sources that hold the note themselves join those found through citations. They are added
    // after the walk over persons and families, when the list is complete.
    for (TSource *s : std::as_const(tree->SOURces))
        if (s->HasNote(note)) sources.append(s);
    for (TSource *s : std::as_const(sources)) add(s, GetText(5151) + QStringLiteral(": ") + s->Name());
    for (TLocation *l : std::as_const(tree->Locations))
        if (l->HasNote(note)) add(l, GetText(5101) + QStringLiteral(": ") + l->name);
    for (TRepository *r : std::as_const(tree->REPOsitories))
        if (r->HasNote(note)) add(r, GetText(5131) + QStringLiteral(": ") + r->name);
    for (TTask *t : std::as_const(tree->TASKs))
        if (t->HasNote(note)) add(t, GetText(5351) + QStringLiteral(": ") + t->title);
    // Ignores case. Being stable, it keeps rows with equal text in the order they were added:
    // persons, sources, locations, repositories, tasks.
    std::stable_sort(users.begin(), users.end(), [](const TNoteUser &a, const TNoteUser &b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    return users;
}

// Undoes what made NoteUsers list rec, so each branch clears the places searched for that kind of
// record. Persons and sources are tested before the general branch, which would clear the record
// alone and leave the row in place.
void UnlinkNote(TFamTree *tree, TNote *note, TRecord *rec)
{
    if (!tree || !note || !rec) return;
    if (auto *p = dynamic_cast<TIndividual *>(rec)) {
        dropFromEvents(p, note);
        for (int i = 0; i < p->NameCount(); ++i) p->NameGet(i)->DropNote(note);
        // A person can be listed because of a family, so the families are cleared too. With a note
        // on the family of A and B, removing A also takes away B's row, unless B carries the note
        // elsewhere.
        for (int i = 0; i < p->MarriageCount(); ++i)
            if (TFamily *f = p->GetMarriage(i)) dropFromEvents(f, note);
    } else if (auto *s = dynamic_cast<TSource *>(rec)) {
        s->DropNote(note);
        // The citations of the source that carry the note are what listed it.
        for (TIndividual *p : std::as_const(tree->INDIviduals)) {
            dropFromCitations(p, note, s);
            for (int i = 0; i < p->EventCount(); ++i) dropFromCitations(p->Event(i), note, s);
        }
        for (TFamily *f : std::as_const(tree->FAMilies)) {
            dropFromCitations(f, note, s);
            for (int i = 0; i < f->EventCount(); ++i) dropFromCitations(f->Event(i), note, s);
        }
    } else if (auto *l = dynamic_cast<TLocation *>(rec)) {
        l->DropNote(note);
    } else if (auto *r = dynamic_cast<TRecordWithNotes *>(rec)) {
        r->DropNote(note);
    }
    MarkTreeModified(tree);
}

// ------------------------------------------------------------------ window

TNotesForm::TNotesForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("NotesForm"));
    // Closing destroys the window, so the global pointer must be reset by then; closeEvent and the
    // destructor both see to it.
    setAttribute(Qt::WA_DeleteOnClose);
    follower = new TRecordFollower(this);
    follower->Follow(CurrentTree());
    // LetGo forgets pointers to a record that goes, and Refresh fills the lists again from the
    // tree.
    follower->LetGo = [this](const void *record) { return LetGo(record); };
    follower->Refresh = [this] { Rebuild(); };
    follower->CloseWithTree = false;
    setWindowTitle(PlainWindowTitle(GetText(5200)));
    setProperty("Tag", 5200);
    resize(420, 560);

    auto *top = new QVBoxLayout(this);
    Splitter = new QSplitter(Qt::Vertical, this);
    top->addWidget(Splitter, 1);

    // The image numbers are repeated in PostLanguageChange, which loads the icons again; change
    // them in both places.
    auto makeButton = [](QWidget *parent, const char *name, int image) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QLatin1String(name));
        b->setIcon(mainImage(image));
        b->setAutoRaise(true);
        return b;
    };

    auto *upper = new QWidget(Splitter);
    auto *uv = new QVBoxLayout(upper);
    uv->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    TitleLabel = NewPlainLabel(GetText(5200), upper);
    TitleLabel->setProperty("Tag", 5200);
    TitleLabel->setFont(DialogHeadingFont());
    SearchEdit = new QLineEdit(upper);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(GetText(5599));
    SearchEdit->setClearButtonEnabled(true);
    head->addWidget(TitleLabel);
    head->addStretch(1);
    head->addWidget(SearchEdit, 1);
    uv->addLayout(head);
    auto *ub = new QHBoxLayout;
    NotesList = new TNoteListWidget(upper);
    NotesList->setObjectName(QStringLiteral("NotesList"));
    NotesList->setProperty("Tag", 2);
    NotesList->setDragEnabled(true);
    // Notes can be dragged out of the list, but nothing can be dropped into it.
    NotesList->setDragDropMode(QAbstractItemView::DragOnly);
    NotesList->SetNoItemsTag(5209);
    ub->addWidget(NotesList, 1);
    auto *ubuttons = new QVBoxLayout;
    AddButton = makeButton(upper, "AddButton", 16);
    EditButton = makeButton(upper, "EditButton", 20);
    DeleteButton = makeButton(upper, "DeleteButton", 17);
    ubuttons->addWidget(AddButton);
    ubuttons->addStretch(1);
    ubuttons->addWidget(EditButton);
    ubuttons->addStretch(1);
    ubuttons->addWidget(DeleteButton);
    ub->addLayout(ubuttons);
    uv->addLayout(ub, 1);

    auto *lower = new QWidget(Splitter);
    auto *lv = new QVBoxLayout(lower);
    lv->setContentsMargins(0, 0, 0, 0);
    UsersLabel = NewPlainLabel(GetText(5900), lower);
    UsersLabel->setProperty("Tag", 5900);
    UsersLabel->setFont(DialogHeadingFont());
    lv->addWidget(UsersLabel);
    auto *lb = new QHBoxLayout;
    UsersList = new QListWidget(lower);
    UsersList->setObjectName(QStringLiteral("UsersList"));
    lb->addWidget(UsersList, 1);
    auto *lbuttons = new QVBoxLayout;
    GoToButton = makeButton(lower, "GoToButton", 11);
    AddPeopleButton = makeButton(lower, "AddPeopleButton", 16);
    RemoveButton = makeButton(lower, "RemoveButton", 17);
    lbuttons->addWidget(GoToButton);
    lbuttons->addWidget(AddPeopleButton);
    lbuttons->addWidget(RemoveButton);
    lbuttons->addStretch(1);
    lb->addLayout(lbuttons);
    lv->addLayout(lb, 1);

    FillTimer = new QTimer(this);
    // Each edit restarts the timer, so a search runs 300 ms after the last one. Keys at 0, 200 and
    // 400 ms give a single Rebuild at 700 ms.
    FillTimer->setInterval(300);
    FillTimer->setSingleShot(true);

    connect(AddButton, &QToolButton::clicked, this, &TNotesForm::AddClick);
    connect(EditButton, &QToolButton::clicked, this, &TNotesForm::EditClick);
    connect(DeleteButton, &QToolButton::clicked, this, &TNotesForm::DeleteClick);
    connect(GoToButton, &QToolButton::clicked, this, &TNotesForm::GoToClick);
    connect(AddPeopleButton, &QToolButton::clicked, this, &TNotesForm::AddPeopleClick);
    connect(RemoveButton, &QToolButton::clicked, this, &TNotesForm::RemoveClick);
    connect(NotesList, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    // Also runs for row changes made by code; setup does not hold it back.
    connect(NotesList, &QListWidget::currentRowChanged, this, [this] { ShowUsers(); });
    connect(UsersList, &QListWidget::itemDoubleClicked, this, [this] { GoToClick(); });
    connect(UsersList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // textEdited is emitted for the user's typing and not for setText, so text set by code starts
    // no search.
    connect(SearchEdit, &QLineEdit::textEdited, FillTimer, qOverload<>(&QTimer::start));
    connect(FillTimer, &QTimer::timeout, this, [this] { Rebuild(); });
    new TSearchFieldKeys(SearchEdit, NotesList, [this] { ApplyTypedSearch(); }, [this] { EditClick(); });

    // OpenNotesForm discards the result of new and returns this pointer, so it has to be set here.
    NotesForm = this;
    RestoreFormDimensions(QStringLiteral("Notes"), this);
}

// A window deleted without being closed still has to report to the main window. After closeEvent,
// FClosed prevents a second report.
TNotesForm::~TNotesForm()
{
    if (NotesForm == this) NotesForm = nullptr;
    if (MainWindow() && !FClosed) MainWindow()->WindowClosed(this);
}

// Returns the one open window or makes it, but does not show it. The lists stay empty until it is
// visible, since Rebuild returns early before that.
TNotesForm *OpenNotesForm()
{
    if (!NotesForm) new TNotesForm;
    return NotesForm;
}

// Null without a current row, and also for a row whose note LetGo has dropped.
TNote *TNotesForm::SelectedNote() const
{
    const int row = NotesList->currentRow();
    return row >= 0 && row < FNotes.size() ? FNotes[row] : nullptr;
}

// A note that is not listed, for example because the search filters it out, leaves the selection
// as it was.
void TNotesForm::SelectNote(TNote *note)
{
    const int row = int(FNotes.indexOf(note));
    if (row >= 0) NotesList->setCurrentRow(row);
}

// May contain null entries between LetGo and the next Rebuild.
QList<TNote *> TNotesForm::ListedNotes() const
{
    return FNotes;
}

void TNotesForm::Rebuild()
{
    TFamTree *tree = CurrentTree();
    // Comes before the early return, so that a hidden window follows the current tree as well.
    follower->Follow(tree);
    if (!tree || !isVisible() || setup) return;
    // Paired with the restore at the end. A return added in between would leave the wait cursor
    // on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int index = NotesList->currentRow();
    NotesList->clear();
    UsersList->clear();
    FUsers.clear();
    // Adds a star at each end that lacks one, so the text is found anywhere in a line: SMI and
    // SMI* both become *SMI*. An empty field means no filter.
    QString pattern = UpperCaseLatin1(SearchEdit->text().trimmed());
    if (!pattern.isEmpty()) {
        if (!pattern.startsWith(u'*')) pattern.prepend(u'*');
        if (!pattern.endsWith(u'*')) pattern.append(u'*');
    }
    QList<std::pair<QString, TNote *>> entries;
    for (TNote *n : std::as_const(tree->Notes)) {
        if (!pattern.isEmpty()) {
            bool match = false;
            // One matching line is enough. A note without lines matches no pattern and is listed
            // just when the search is empty.
            for (const QString &line : n->Text)
                if (WildcardMatch(line, pattern)) {
                    match = true;
                    break;
                }
            if (!match) continue;
        }
        // The first line serves as row text and sort key. For a note without lines value(0) gives
        // an empty string, which sorts to the top.
        entries.append({n->Text.value(0), n});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    FNotes.clear();
    for (const auto &[text, note] : entries) {
        FNotes.append(note);
        auto *item = new QListWidgetItem(text, NotesList);
        item->setData(Qt::UserRole, QVariant::fromValue<void *>(note));
    }
    setup = true;
    // Keeps the row number, not the note. If row 5 was current and three notes remain, row 0 is
    // selected.
    if (NotesList->count()) NotesList->setCurrentRow(index >= 0 && index < NotesList->count() ? index : 0);
    setup = false;
    // Needed for an empty list, where no row gets selected: it clears the users and disables the
    // buttons.
    ShowUsers();
    QApplication::restoreOverrideCursor();
}

// Runs a search still waiting for the timer at once, so that a command acts on the list as typed.
// Does nothing when no search is pending.
void TNotesForm::ApplyTypedSearch()
{
    if (!FillTimer->isActive()) return;
    FillTimer->stop();
    Rebuild();
}

void TNotesForm::ShowUsers()
{
    UsersList->clear();
    // Rows are added in the order of FUsers, because GoToClick and RemoveClick use the row as
    // index into it.
    FUsers = NoteUsers(CurrentTree(), SelectedNote());
    for (const TNoteUser &u : std::as_const(FUsers)) {
        auto *item = new QListWidgetItem(u.text, UsersList);
        if (auto *p = dynamic_cast<TIndividual *>(u.rec)) item->setToolTip(PlainToolTip(p->InfoTip()));
    }
    UpdateButtons();
}

// Drops the pointers to a record, or to all of them when record is null, and tells whether there
// were any. Entries become null and rows are hidden instead of removed, which keeps row numbers
// and indexes in step until the next Rebuild.
bool TNotesForm::LetGo(const void *record)
{
    // Keeps the row handlers from running while the lists are half cleared; ShowUsers would search
    // the tree at that moment.
    const QSignalBlocker blockNotes(NotesList), blockUsers(UsersList);
    bool held = false;
    for (int i = 0; i < FNotes.size(); ++i)
        if (!record || RecordKey(FNotes[i]) == record) {
            FNotes[i] = nullptr;
            if (QListWidgetItem *item = NotesList->item(i)) item->setHidden(true);
            held = true;
        }
    for (int i = 0; i < FUsers.size(); ++i)
        if (!record || RecordKey(FUsers[i].rec) == record) {
            FUsers[i].rec = nullptr;
            if (QListWidgetItem *item = UsersList->item(i)) item->setHidden(true);
            held = true;
        }
    return held;
}

void TNotesForm::UpdateButtons()
{
    const bool note = SelectedNote() != nullptr;
    // A freshly filled users list has no current row, so these buttons stay off until a user is
    // picked.
    const bool user = UsersList->currentRow() >= 0;
    EditButton->setEnabled(note);
    DeleteButton->setEnabled(note);
    AddPeopleButton->setEnabled(note);
    GoToButton->setEnabled(user);
    RemoveButton->setEnabled(user);
}

// ------------------------------------------------------------------ commands

void TNotesForm::AddClick()
{
    AddNewNote(nullptr, QString());
}

void TNotesForm::EditClick()
{
    if (TNote *n = SelectedNote()) EditExistingNote(n, QString());
}

// The order matters: editors let go of the note, it leaves the tree, the other windows are told,
// and then it is freed. NoteChanged gets the pointer, so the delete has to come after it.
void TNotesForm::DeleteClick()
{
    TNote *n = SelectedNote();
    TFamTree *tree = CurrentTree();
    if (!n || !tree) return;
    const int row = NotesList->currentRow();
    if (IndiForm) IndiForm->GetIndividual();
    AbandonNoteEditors(n);
    tree->DropNote(n);
    // Makes a Rebuild of this window triggered by NoteChanged return at once; the list is built
    // below, after the note is gone.
    setup = true;
    if (MainWindow()) MainWindow()->NoteChanged(n);
    setup = false;
    // Must precede the delete, or SelectedNote could hand out a freed note.
    FNotes.removeAll(n);
    delete n;
    MarkTreeModified(tree);
    Rebuild();
    // Deleting the last of five notes (row 4) leaves four; Rebuild falls back to row 0, and min(4,
    // 3) then selects the new last row, 3.
    if (NotesList->count()) NotesList->setCurrentRow(std::min(row, NotesList->count() - 1));
}

void TNotesForm::GoToClick()
{
    const int row = UsersList->currentRow();
    // LetGo hides a row without removing it, so the current row may hold a null record.
    if (row < 0 || row >= FUsers.size() || !FUsers[row].rec || !MainWindow()) return;
    MainWindow()->ShowObject(FUsers[row].rec);
}

// Asks for persons, then for the records of theirs that are to get the note. Cancelling or
// choosing nothing at either step leaves the tree unmodified.
void TNotesForm::AddPeopleClick()
{
    TNote *n = SelectedNote();
    TFamTree *tree = CurrentTree();
    if (!n || !tree) return;
    // The returned list belongs to this method and is freed on each way out.
    std::unique_ptr<TIndividuals> chosen(SelectIndividuals(modeSelectMulti, QString(), genderDontCare, {}, nullptr));
    if (!chosen || chosen->isEmpty()) return;
    QList<TIndividual *> persons;
    // Passes on just the persons found in the current tree.
    for (TIndividual *p : std::as_const(*chosen))
        if (tree->INDIviduals.contains(p)) persons.append(p);
    const QList<TRecord *> targets = ChooseEventsOfPersons(persons, true, {}, true);
    if (targets.isEmpty()) return;
    // Targets that cannot hold notes are skipped, and so are those that already have this one,
    // which avoids linking it twice.
    for (TRecord *rec : targets)
        if (auto *r = dynamic_cast<TRecordWithNotes *>(rec); r && !r->HasNote(n)) r->AddNote(n);
    MarkTreeModified(tree);
    Rebuild();
    if (MainWindow()) MainWindow()->NoteChanged(n);
}

// Takes the note away from the selected user; the note itself stays in the tree. The record is
// used before Rebuild, which replaces FUsers.
void TNotesForm::RemoveClick()
{
    TNote *n = SelectedNote();
    const int row = UsersList->currentRow();
    if (!n || row < 0 || row >= FUsers.size() || !FUsers[row].rec) return;
    UnlinkNote(CurrentTree(), n, FUsers[row].rec);
    if (MainWindow()) MainWindow()->NoteChanged(n);
    Rebuild();
}

// ------------------------------------------------------------------ events

void TNotesForm::PostLanguageChange()
{
    AddButton->setIcon(mainImage(16));
    EditButton->setIcon(mainImage(20));
    DeleteButton->setIcon(mainImage(17));
    AddPeopleButton->setIcon(mainImage(16));
    RemoveButton->setIcon(mainImage(17));
    GoToButton->setIcon(mainImage(11));
    SearchEdit->setPlaceholderText(GetText(5599));
}

bool TNotesForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        PostLanguageChange();
        return true;
    }
    return QWidget::event(e);
}

void TNotesForm::showEvent(QShowEvent *e)
{
    // Done on the first show only, with a dynamic property as the marker. The splitter is halved
    // here because it needs the height the window really has.
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        setup = true;
        setFont(DialogFont());
        TranslateForm(this);
        Splitter->setSizes({height() / 2, height() / 2});
        setup = false;
    }
    QWidget::showEvent(e);
    // Qt marks the widget visible before this event, so Rebuild passes its check. Changes made
    // while the window was hidden show up here.
    Rebuild();
}

void TNotesForm::closeEvent(QCloseEvent *e)
{
    SaveFormDimensions(QStringLiteral("Notes"), this);
    // FNotes is emptied before the widgets, so a row change caused by clearing them finds no note
    // selected.
    FNotes.clear();
    FUsers.clear();
    NotesList->clear();
    UsersList->clear();
    // Qt deletes the closed window later, from the event loop. Resetting the pointer now lets
    // OpenNotesForm make a new window in the meantime.
    if (NotesForm == this) NotesForm = nullptr;
    FClosed = true;
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

// Gets the keys the focused child did not use, so Delete pressed in the search field edits the
// text there.
void TNotesForm::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Insert: AddClick(); return;
    case Qt::Key_Delete: DeleteClick(); return;
    case Qt::Key_F2:
        // Pressed in the search field right after typing: the note as typed.
        ApplyTypedSearch();
        EditClick();
        return;
    default: break;
    }
    QWidget::keyPressEvent(e);
}
