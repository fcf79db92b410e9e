/*
 * Shows the notes, source citations and media attached to a record as list rows with buttons, hot
 * keys and drag and drop. Rows hold numeric keys instead of pointers: a command takes the key of
 * the current row and of its owner, finds the living item again among the record's present
 * attachments, changes the record and rebuilds the rows. The host window supplies the record
 * through holder and gets two calls, one to write back its own fields beforehand and one to hear
 * of the change afterwards. The last part lets a whole window take drops and hand them to the
 * first list that accepts them.
 */
#include "controls/AttachmentLists.h"

#include "model/ShellServices.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/RecordDrag.h"
#include "controls/SetupConfirm.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/RecordWatch.h"
#include "model/ShellSettings.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Run by TMediaList::Build after the rows exist, to set up how they look; while it is unset the
// list falls back to plain list mode.
std::function<void(QListWidget *list, bool icons)> MediaListDecorator;
// Second choice for the question before a note is deleted: a list's own confirmDelete goes first,
// and ConfirmDeleteNote is used when neither is set.
std::function<bool()> AttachmentConfirmDeleteNote;

namespace
{
// The key a row keeps of its item, and of the event or name that holds it (0: the holder).
constexpr int KeyRole = Qt::UserRole + 41;
constexpr int OwnerRole = Qt::UserRole + 42;
// The medium of a media row, for the decorator only (it runs while the list is built).
constexpr int MediumRole = Qt::UserRole + 40;

// A hint of 0 means that the button gets no hint text.
QToolButton *listButton(QWidget *parent, const QString &name, const QString &text, int hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    if (hint) SetHintText(b, hint);
    return b;
}

// Goes through RecordKey, as the callers of AddRow do, so that a key computed here compares equal
// to the one stored in a row.
template <class T> quintptr keyOf(const T *item)
{
    return reinterpret_cast<quintptr>(RecordKey(item));
}

// The item of the holder with this key, nil for none.
template <class T, class Get> T *findByKey(quintptr key, int count, Get item)
{
    // CurrentKey gives 0 when no row is current. The key itself is not dereferenced, just compared
    // with the keys of items the holder has now, so a row whose item is gone yields nullptr.
    if (!key) return nullptr;
    for (int i = 0; i < count; ++i)
        if (T *x = item(i); x && keyOf(x) == key) return x;
    return nullptr;
}

void rebuildWindow(TShellWindowKind kind)
{
    if (IShellWindow *w = ShellWindow(kind)) w->Rebuild(rbAll);
}
} // namespace

// ------------------------------------------------------------------ the list

QStringList TEmptyTextList::mimeTypes() const
{
    return {QLatin1String(kRecordDragMimeType)};
}

QMimeData *TEmptyTextList::mimeData(const QList<QListWidgetItem *> &items) const
{
    // Qt starts no drag when it gets no data, so a list without DragData, or a row whose item is
    // gone, cannot be dragged.
    if (items.isEmpty() || !DragData) return nullptr;
    return DragData(items.first());
}

// The base constructor leaves UpdateButtons to the derived constructors, which call it last, when
// the buttons they add exist and their own UpdateMoreButtons can be reached.
TAttachmentList::TAttachmentList(QWidget *parent, const QString &name, int emptyText) : QWidget(parent)
{
    setObjectName(name + QStringLiteral("Page"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    List = new TEmptyTextList(this);
    List->setObjectName(name);
    List->SetNoItemsTag(emptyText);
    List->OnHotkeyAdd = [this](TQuorListBox *) { AddClick(); };
    List->OnHotkeyDelete = [this](TQuorListBox *) {
        // The hot key works without a selection too, unlike the button, which is disabled then;
        // hence the test for a current row here.
        if (List->currentRow() >= 0) DeleteClick();
    };
    List->OnHotkeyEdit = [this](TQuorListBox *) {
        if (List->currentRow() >= 0) EditClick();
    };
    List->setAcceptDrops(true);
    List->viewport()->setAcceptDrops(true);
    // Drag events arrive at the viewport and key presses at the list itself, so the filter has to
    // sit on both.
    List->viewport()->installEventFilter(this);
    List->installEventFilter(this);
    row->addWidget(List, 1);
    // Kept as a member because TMediaList puts its two move buttons into the same column.
    buttons = new QVBoxLayout;
    AddButton = listButton(this, name + QStringLiteral("Add"), QStringLiteral("+"), 0);
    EditButton = listButton(this, name + QStringLiteral("Edit"), QStringLiteral("..."), 0);
    DeleteButton = listButton(this, name + QStringLiteral("Delete"), QStringLiteral("\u2212"), 0);
    buttons->addWidget(AddButton);
    buttons->addWidget(EditButton);
    buttons->addWidget(DeleteButton);
    buttons->addStretch(1);
    row->addLayout(buttons);
    connect(AddButton, &QToolButton::clicked, this, [this] { AddClick(); });
    connect(EditButton, &QToolButton::clicked, this, [this] { EditClick(); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteClick(); });
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    connect(List, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
}

TAttachmentList::~TAttachmentList() = default;

// Besides the buttons this refreshes the tab picture, which depends on the number of rows and not
// on the selection.
void TAttachmentList::UpdateButtons()
{
    const bool selected = List->currentRow() >= 0;
    EditButton->setEnabled(selected);
    DeleteButton->setEnabled(selected);
    UpdateMoreButtons();
    UpdatePagePicture();
}

void TAttachmentList::SetPagePictures(int empty, int full)
{
    emptyPicture = empty;
    fullPicture = full;
    UpdatePagePicture();
}

// The queued call runs once control is back in the event loop, and Qt drops it if this list is
// destroyed before that.
bool TAttachmentList::event(QEvent *e)
{
    // The tab is made after the page is given its parent.
    if (e->type() == QEvent::ParentChange)
        QMetaObject::invokeMethod(this, [this] { UpdatePagePicture(); }, Qt::QueuedConnection);
    return QWidget::event(e);
}

void TAttachmentList::UpdatePagePicture()
{
    // A negative fullPicture stands for a list without tab pictures.
    if (fullPicture < 0 || !MainWindow()) return;
    int index = -1;
    if (QTabWidget *tabs = PageTab(&index))
        tabs->setTabIcon(index, MainWindow()->RibbonImage(List->count() > 0 ? fullPicture : emptyPicture));
}

// Compares item keys alone, so a row that belongs to an event or a name counts as well. The
// pointer must be the one RecordKey gives, since that is what the rows store.
bool TAttachmentList::HasRowFor(const void *record) const
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->data(KeyRole).value<quintptr>() == reinterpret_cast<quintptr>(record)) return true;
    return false;
}

// QTabWidget keeps its pages in an inner QStackedWidget, so the page is the ancestor whose parent
// is such a stack and whose grandparent is the tab widget. The walk starts at this list and stops
// at the innermost tab widget. Without one the result is nullptr and index keeps the caller's
// value.
QTabWidget *TAttachmentList::PageTab(int *index) const
{
    // A list on a tab page: the page of the tab widget that holds it.
    for (const QWidget *w = this; w && w->parentWidget(); w = w->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
                *index = tabs->indexOf(const_cast<QWidget *>(w));
                return *index >= 0 ? tabs : nullptr;
            }
    return nullptr;
}

void TAttachmentList::ShowPage()
{
    int index = -1;
    if (QTabWidget *tabs = PageTab(&index)) tabs->setCurrentIndex(index);
}

// Restores the selection after a rebuild. A note held by both the record and an event has two rows
// with one key: with rows A/0, B/0, A/E, asking for A and E remembers row 0 at first and then
// settles on row 2. If the event's row has gone, row 0 remains the answer. With no match at all
// the first row is taken.
void TAttachmentList::SelectRow(quintptr key, quintptr owner)
{
    int row = -1;
    for (int i = 0; i < List->count(); ++i) {
        const QListWidgetItem *item = List->item(i);
        if (item->data(KeyRole).value<quintptr>() != key) continue;
        if (item->data(OwnerRole).value<quintptr>() == owner) {
            row = i;
            break;
        }
        if (row < 0) row = i;
    }
    row = std::max(row, 0);
    if (List->count() > 0) List->setCurrentRow(row);
    // Called directly because currentRowChanged stays silent when the list is empty or the current
    // row keeps its number.
    UpdateButtons();
}

quintptr TAttachmentList::CurrentKey() const
{
    const QListWidgetItem *item = List->currentItem();
    return item ? item->data(KeyRole).value<quintptr>() : 0;
}

// The item adds itself to List, which owns it from then on. Both pointers are stored as plain
// numbers, and a null owner becomes 0, the mark for a row of the holder itself.
void TAttachmentList::AddRow(const QString &text, const void *item, const void *owner)
{
    auto *row = new QListWidgetItem(text, List);
    row->setData(KeyRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    row->setData(OwnerRole, QVariant::fromValue(reinterpret_cast<quintptr>(owner)));
    // Record texts are never markup.
    row->setToolTip(PlainToolTip(text));
}

quintptr TAttachmentList::CurrentOwnerKey() const
{
    const QListWidgetItem *item = List->currentItem();
    return item ? item->data(OwnerRole).value<quintptr>() : 0;
}

// Events are listed only where EventPrefix is set. A null holder, or one that has no events, gives
// an empty list, so callers need no test of their own.
QList<TEvent *> TAttachmentList::ListedEvents(TRecord *holder) const
{
    QList<TEvent *> events;
    if (!EventPrefix) return events;
    if (const auto *rec = dynamic_cast<TRecordWithEvents *>(holder))
        for (int i = 0; i < rec->EventCount(); ++i)
            if (TEvent *ev = rec->Event(i)) events.append(ev);
    return events;
}

// Searches the events the holder has now, so the key of an event removed since the last Build
// gives nullptr.
TEvent *TAttachmentList::ListedEvent(TRecord *holder, quintptr key) const
{
    if (!key) return nullptr;
    for (TEvent *ev : ListedEvents(holder))
        if (keyOf(ev) == key) return ev;
    return nullptr;
}

// Needs a non-zero EventPrefix, which holds for the events that ListedEvents returns.
QString TAttachmentList::EventPrefixText(const TEvent *ev) const
{
    return GetText(EventPrefix) + u' ' + ev->Description() + QStringLiteral(": ");
}

QString TAttachmentList::Caption() const
{
    return host.caption ? host.caption() : window()->windowTitle();
}

// Commands that attach something pass true, those that open, move or remove pass false. The host
// may change its record in here, so look up the holder and the current item after this call and
// keep no earlier pointer across it.
void TAttachmentList::WriteBack(bool create)
{
    if (host.writeBack) host.writeBack(create);
}

void TAttachmentList::Changed()
{
    if (host.changed) host.changed();
}

bool TAttachmentList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == List && event->type() == QEvent::KeyPress) {
        // Add and delete come from the list's hot keys; Enter and F2 edit as well.
        const auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        // Control with one of these keys is left to others, and without a current row the key goes
        // on to the list as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) &&
            !(ke->modifiers() & Qt::ControlModifier) && List->currentRow() >= 0) {
            EditClick();
            return true;
        }
        // Handing the key on is what lets the list's own hot keys for add and delete still work.
        return false;
    }
    if (watched != List->viewport()) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        const auto drag = ReadRecordDrag(e->mimeData());
        // For a drag that began in this list, the point (-1, -1) merely asks whether own rows may
        // be moved. A drag from elsewhere needs readable record data of a kind this list accepts.
        if ((e->source() == List && DropOwnRow(QPoint(-1, -1))) || (e->source() != List && drag && Accepts(*drag)))
            e->acceptProposedAction();
        else
            e->ignore();
        // Refused drags are consumed as well, so the view's built-in drag handling does not see
        // them.
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        if (e->source() == List) {
            if (DropOwnRow(e->position().toPoint())) e->acceptProposedAction();
        } else if (const auto drag = ReadRecordDrag(e->mimeData()); drag && Accepts(*drag)) {
            // Reported as a copy, because the source of a drag may remove its item after a move,
            // while the record stays where it was and is merely attached here too.
            e->setDropAction(Qt::CopyAction);
            e->accept();
            Drop(*drag);
        }
        return true;
    }
    default: return false;
    }
}

// ------------------------------------------------------------------ notes

TNoteList::TNoteList(QWidget *parent) : TAttachmentList(parent, QStringLiteral("Notes"), 5209)
{
    SetPagePictures(3, 49);
    SetHintText(AddButton, 4270);
    List->setDragEnabled(true);
    // The item passed in is not used: the note is looked up by the current row, and a null result
    // keeps the drag from starting.
    List->DragData = [this](QListWidgetItem *) -> QMimeData * {
        TNote *n = CurrentNote();
        return n ? NewRecordDragData(dkNote, n) : nullptr;
    };
    UpdateButtons();
}

// Owner key 0 means the row is the holder's own. For another key the event is looked up again, and
// the result is null if it has gone, so a note is not dropped from the wrong record.
TRecordWithNotes *TNoteList::CurrentOwner() const
{
    TRecordWithNotes *rec = holder ? holder() : nullptr;
    const quintptr owner = CurrentOwnerKey();
    return owner ? ListedEvent(rec, owner) : rec;
}

TNote *TNoteList::CurrentNote() const
{
    TRecordWithNotes *rec = CurrentOwner();
    return rec ? findByKey<TNote>(CurrentKey(), rec->NotesCount(), [rec](int i) { return rec->Note(i); }) : nullptr;
}

// The selected keys are read before clear() removes the rows that hold them. The holder's own
// notes come first, then those of its events, each with the event's description in front.
void TNoteList::Build()
{
    const quintptr was = CurrentKey(), wasOwner = CurrentOwnerKey();
    List->clear();
    if (TRecordWithNotes *rec = holder ? holder() : nullptr) {
        for (int i = 0; i < rec->NotesCount(); ++i)
            if (TNote *n = rec->Note(i)) AddRow(n->shorttext(), RecordKey(n));
        for (TEvent *ev : ListedEvents(rec))
            for (int i = 0; i < ev->NotesCount(); ++i)
                if (TNote *n = ev->Note(i)) AddRow(EventPrefixText(ev) + n->shorttext(), RecordKey(n), RecordKey(ev));
    }
    SelectRow(was, wasOwner);
}

void TNoteList::AddClick()
{
    WriteBack(true);
    TRecordWithNotes *rec = holder ? holder() : nullptr;
    if (!rec || !MainWindow()) return;
    FollowNoteEditor(MainWindow()->AddNewNote(rec, Caption()));
}

// The connection has this list as its context, so an editor that outlives the list calls nothing.
void TNoteList::FollowNoteEditor(QWidget *editor)
{
    // The list shows what the editor did once it is gone, whatever it was told.
    if (editor) connect(editor, &QObject::destroyed, this, [this] { Build(); });
}

void TNoteList::EditClick()
{
    TNote *n = CurrentNote();
    if (!n || !MainWindow()) return;
    FollowNoteEditor(MainWindow()->EditExistingNote(n, Caption()));
}

// Detaches a note that is used elsewhere, and deletes one that is not. The entries of this record
// are counted and compared with the total: usage 3 with 1 entry here just drops the note without a
// question, while usage 1 with 1 entry asks first and then frees it.
void TNoteList::DeleteClick()
{
    WriteBack(false);
    TRecordWithNotes *rec = CurrentOwner();
    TNote *n = CurrentNote();
    if (!rec || !n) return Build();
    int here = 0;
    for (int i = 0; i < rec->NotesCount(); ++i)
        if (rec->Note(i) == n) ++here;
    if (n->data.usage > here) {
        rec->DropNote(n);
    } else {
        const TConfirmSubjectScope about(n->shorttext());
        const bool yes = confirmDelete                ? confirmDelete()
                         : AttachmentConfirmDeleteNote ? AttachmentConfirmDeleteNote()
                                                       : ConfirmDeleteNote();
        if (!yes) return;
        // The question can let other things happen before it is answered, so owner and note are
        // looked up afresh. If the selection no longer leads to the same note, the rows are
        // rebuilt and nothing is deleted.
        rec = CurrentOwner();
        if (!rec || CurrentNote() != n) return Build();
        rec->DropNote(n);
        delete n;
    }
    // From here on n may be freed; the record is still needed, for its tree.
    rec->Touch();
    MarkTreeModified(rec->Tree());
    rebuildWindow(TShellWindowKind::NotesList);
    Build();
    Changed();
}

bool TNoteList::Accepts(const TRecordDrag &drag) const
{
    return drag.kind == dkNote && holder;
}

// Attaches an existing note, without copying it. The dragged note is resolved a second time after
// the write-back, in case that removed it, and a note of another tree is refused.
bool TNoteList::Drop(const TRecordDrag &drag)
{
    TNote *n = DraggedNote(drag);
    if (!n) return false;
    WriteBack(true);
    TRecordWithNotes *rec = holder ? holder() : nullptr;
    if (!rec || rec->Tree() != n->Tree() || DraggedNote(drag) != n) return false;
    ShowPage();
    // A note the record already has is not attached twice and leaves the tree unmodified; the page
    // is still shown and the drop counts as done.
    if (!rec->HasNote(n)) {
        rec->AddNote(n);
        rec->Touch();
        MarkTreeModified(rec->Tree());
        rebuildWindow(TShellWindowKind::NotesList);
    }
    Build();
    Changed();
    return true;
}

// ------------------------------------------------------------------ citations

TCitationList::TCitationList(QWidget *parent) : TAttachmentList(parent, QStringLiteral("SourceCits"), 5159)
{
    SetPagePictures(43, 51);
    UpdateButtons();
}

// Finds who holds the current citation. A row of the record or of an event fills rec, a row of a
// name fills indi and nameno and leaves rec null. The citation is null when the row, its owner or
// the citation itself cannot be found, so callers test cit first.
TCitationList::TPlace TCitationList::CurrentPlace() const
{
    TPlace place;
    TRecordWithMMandNotesAndSources *rec = holder ? holder() : nullptr;
    const quintptr key = CurrentKey();
    if (!rec || !key) return place;
    const quintptr owner = CurrentOwnerKey();
    if (!owner) {
        place.rec = rec;
    } else if (TEvent *ev = ListedEvent(rec, owner)) {
        place.rec = ev;
    } else if (auto *indi = WithNameCitations ? dynamic_cast<TIndividual *>(rec) : nullptr) {
        // The owner key of such a row is that of the name, so its index has to be searched for; it
        // may have shifted since the rows were built.
        for (int i = 0; i < indi->NameCount(); ++i)
            if (keyOf(indi->NameGet(i)) == owner) {
                place.indi = indi;
                place.nameno = i;
                place.cit = findByKey<TSourceCit>(key, indi->NameSourceCitsCount(i),
                                                  [indi, i](int j) { return indi->NameSourceCit(i, j); });
                return place;
            }
        return place;
    } else {
        return place;
    }
    place.cit = findByKey<TSourceCit>(key, place.rec->SourceCitsCount(),
                                      [r = place.rec](int i) { return r->SourceCit(i); });
    return place;
}

TSourceCit *TCitationList::CurrentCitation() const
{
    return CurrentPlace().cit;
}

namespace
{
// A record's citations, in the order of their texts.
QList<std::pair<QString, TSourceCit *>> sortedCitations(const TRecordWithMMandNotesAndSources *rec)
{
    QList<std::pair<QString, TSourceCit *>> rows;
    for (int i = 0; i < rec->SourceCitsCount(); ++i)
        if (TSourceCit *c = rec->SourceCit(i)) rows.append({c->shorttext(), c});
    // Equal texts keep the order they have in the record, so rows do not swap places between
    // rebuilds.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    return rows;
}
} // namespace

// Three groups of rows: the record's citations and then those of each event, sorted by text within
// their holder, and last those of the person's names, in stored order. The owner key in each row
// is what CurrentPlace later uses to tell the groups apart.
void TCitationList::Build()
{
    const quintptr was = CurrentKey(), wasOwner = CurrentOwnerKey();
    List->clear();
    if (TRecordWithMMandNotesAndSources *rec = holder ? holder() : nullptr) {
        for (const auto &[text, c] : sortedCitations(rec)) AddRow(text, RecordKey(c));
        for (TEvent *ev : ListedEvents(rec))
            for (const auto &[text, c] : sortedCitations(ev)) AddRow(EventPrefixText(ev) + text, RecordKey(c), RecordKey(ev));
        if (auto *indi = WithNameCitations ? dynamic_cast<TIndividual *>(rec) : nullptr)
            for (int i = 0; i < indi->NameCount(); ++i)
                for (int j = 0; j < indi->NameSourceCitsCount(i); ++j)
                    if (TSourceCit *c = indi->NameSourceCit(i, j))
                        AddRow(c->shorttext(), RecordKey(c), RecordKey(indi->NameGet(i)));
    }
    SelectRow(was, wasOwner);
}

namespace
{
// The record owns the new citation once it is added and frees it when it is dropped. Both callers
// check beforehand that source and record belong to the same tree.
TSourceCit *addCitation(TRecordWithMMandNotesAndSources *rec, TSource *source)
{
    auto *c = new TSourceCit(rec->Tree());
    c->SetSource(source);
    rec->AddSourceCit(c);
    rec->Touch();
    MarkTreeModified(rec->Tree());
    return c;
}

template <class T> void selectKey(QListWidget *list, const T *item)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(KeyRole).value<quintptr>() == keyOf(item)) list->setCurrentRow(i);
}
} // namespace

// The source is chosen before anything is written back, so cancelling the choice leaves the record
// as it was. The tree is compared afterwards, with the holder as it is then.
void TCitationList::AddClick()
{
    if (!MainWindow()) return;
    TSource *source = MainWindow()->ChooseSource(window());
    if (!source) return;
    WriteBack(true);
    TRecordWithMMandNotesAndSources *rec = holder ? holder() : nullptr;
    if (!rec || source->Tree() != rec->Tree()) return;
    TSourceCit *c = addCitation(rec, source);
    Build();
    // The place of the new row depends on the sorting, so it is found by its key and not taken to
    // be the last.
    selectKey(List, c);
    Changed();
    MainWindow()->ShowSource(source, c);
}

void TCitationList::EditClick()
{
    WriteBack(false);
    TSourceCit *c = CurrentCitation();
    if (!c || !c->source() || !MainWindow()) return;
    MainWindow()->ShowSource(c->source(), c);
}

// Removes the citation without a question; the source it refers to stays.
void TCitationList::DeleteClick()
{
    WriteBack(false);
    TRecordWithMMandNotesAndSources *rec = holder ? holder() : nullptr;
    const TPlace place = CurrentPlace();
    TSourceCit *c = place.cit;
    if (!rec || !c) return Build();
    // Read before the drop, because c is freed by it and the source is still needed for the last
    // call.
    TSource *source = c->source();
    // Each citation has one holder, which frees it: a name of the person, an
    // event or the record itself.
    if (place.indi)
        place.indi->NameDropSourceCit(place.nameno, c);
    else
        place.rec->DropSourceCit(c);
    // An event that held the citation is marked as touched in addition to the record. For a name
    // rec is null, and touching the person below is enough.
    if (place.rec && place.rec != rec) place.rec->Touch();
    rec->Touch();
    MarkTreeModified(rec->Tree());
    Build();
    Changed();
    if (source && MainWindow()) MainWindow()->SourceChanged(source);
}

bool TCitationList::Accepts(const TRecordDrag &drag) const
{
    return drag.kind == dkSource && holder;
}

// Unlike a note or a medium, a source may be dropped repeatedly: each drop makes a new citation,
// even if the record cites that source already.
bool TCitationList::Drop(const TRecordDrag &drag)
{
    TSource *source = DraggedSource(drag);
    if (!source) return false;
    WriteBack(true);
    TRecordWithMMandNotesAndSources *rec = holder ? holder() : nullptr;
    if (!rec || rec->Tree() != source->Tree() || DraggedSource(drag) != source) return false;
    ShowPage();
    TSourceCit *c = addCitation(rec, source);
    Build();
    selectKey(List, c);
    Changed();
    if (MainWindow()) MainWindow()->SourceChanged(source);
    return true;
}

// ------------------------------------------------------------------ media

TMediaList::TMediaList(QWidget *parent) : TAttachmentList(parent, QStringLiteral("Documents"), 0)
{
    SetPagePictures(4, 50);
    SetHintText(AddButton, 4280);
    SetHintText(EditButton, 4281);
    SetHintText(DeleteButton, 4282);
    UpButton = listButton(this, QStringLiteral("DocumentsUp"), QStringLiteral("\u2191"), 1926);
    DownButton = listButton(this, QStringLiteral("DocumentsDown"), QStringLiteral("\u2193"), 1927);
    // Below the other three, above the stretch.
    buttons->insertWidget(3, UpButton);
    buttons->insertWidget(4, DownButton);
    connect(UpButton, &QToolButton::clicked, this, [this] { Move(-1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { Move(1); });
    List->setDragEnabled(true);
    List->setDragDropMode(QAbstractItemView::DragDrop);
    // Dragging a row within the list means moving it; eventFilter carries that out through
    // DropOwnRow.
    List->setDefaultDropAction(Qt::MoveAction);
    List->DragData = [this](QListWidgetItem *) -> QMimeData * {
        TMultimedia *m = CurrentMedium();
        return m ? NewRecordDragData(dkMedium, nullptr, m) : nullptr;
    };
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(List, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu's commands work on the current row, so the row under the pointer has to become
        // current before the menu is built.
        if (QListWidgetItem *item = List->itemAt(pos)) List->setCurrentItem(item);
        QMenu *menu = BuildMenu();
        menu->popup(List->viewport()->mapToGlobal(pos));
    });
    UpdateButtons();
}

TRecordWithMMandNotes *TMediaList::CurrentOwner() const
{
    TRecordWithMMandNotes *rec = holder ? holder() : nullptr;
    const quintptr owner = CurrentOwnerKey();
    return owner ? ListedEvent(rec, owner) : rec;
}

// Build puts the holder's own media first, so a row number below this count is also the index of
// the medium in the record. The move commands rely on that.
int TMediaList::OwnCount() const
{
    TRecordWithMMandNotes *rec = holder ? holder() : nullptr;
    return rec ? rec->MediaCount() : 0;
}

TMultimedia *TMediaList::CurrentMedium() const
{
    TRecordWithMMandNotes *rec = CurrentOwner();
    return rec ? findByKey<TMultimedia>(CurrentKey(), rec->MediaCount(), [rec](int i) { return rec->Medium(i); })
               : nullptr;
}

// Null, or a medium without a row, leaves the selection alone.
void TMediaList::SelectMedium(const TMultimedia *m)
{
    for (int i = 0; m && i < List->count(); ++i)
        if (List->item(i)->data(KeyRole).value<quintptr>() == keyOf(m)) {
            List->setCurrentRow(i);
            List->scrollToItem(List->item(i));
            return;
        }
}

// A medium without a title is shown by its file name. The view mode is left to the decorator if
// there is one, which is told whether icons are wanted.
void TMediaList::Build()
{
    const quintptr was = CurrentKey(), wasOwner = CurrentOwnerKey();
    List->clear();
    auto add = [this](TMultimedia *m, const QString &prefix, const void *owner) {
        AddRow(prefix + (m->title.isEmpty() ? m->filename : m->title), RecordKey(m), owner);
        // AddRow has just appended the row, so it is the last one.
        List->item(List->count() - 1)->setData(MediumRole, QVariant::fromValue<void *>(m));
    };
    if (TRecordWithMMandNotes *rec = holder ? holder() : nullptr) {
        for (int i = 0; i < rec->MediaCount(); ++i)
            if (TMultimedia *m = rec->Medium(i)) add(m, QString(), nullptr);
        for (TEvent *ev : ListedEvents(rec))
            for (int i = 0; i < ev->MediaCount(); ++i)
                if (TMultimedia *m = ev->Medium(i)) add(m, EventPrefixText(ev), RecordKey(ev));
    }
    if (MediaListDecorator)
        MediaListDecorator(List, ShowMediaIcons);
    else
        List->setViewMode(QListView::ListMode);
    // The rows are moved by the list's own commands, never by the view.
    List->setMovement(QListView::Static);
    // The raw pointers are taken out again once the decorator has run, so that no row keeps one to
    // a medium that may be deleted later.
    for (int i = 0; i < List->count(); ++i) List->item(i)->setData(MediumRole, QVariant());
    SelectRow(was, wasOwner);
}

// Media of events cannot be moved from here. With 3 own media and 5 rows, row 0 can go down, row 1
// both ways, row 2 up, and rows 3 and 4 neither way.
void TMediaList::UpdateMoreButtons()
{
    const int row = List->currentRow();
    const int own = OwnCount();
    UpButton->setEnabled(row > 0 && row < own);
    DownButton->setEnabled(row >= 0 && row < own - 1);
}

void TMediaList::AddClick()
{
    WriteBack(true);
    TRecordWithMMandNotes *rec = holder ? holder() : nullptr;
    if (!rec || !MainWindow()) return;
    const QList<TMultimedia *> added = MainWindow()->AddMediumWithWizard(rec, window());
    Build();
    // Several media can be added in one go; the last one gets selected.
    if (!added.isEmpty()) selectKey(List, added.last());
    Changed();
}

void TMediaList::EditClick()
{
    WriteBack(false);
    TMultimedia *m = CurrentMedium();
    if (!m || !MainWindow()) return;
    MainWindow()->OpenMedium(m, window());
    Changed();
}

// The medium outlives its removal from the record, and what remains of its usage decides its fate:
// at 0 it is deleted, otherwise the media window is rebuilt to show the change. Owner and medium
// are looked up after the write-back.
void TMediaList::DeleteClick()
{
    WriteBack(false);
    TRecordWithMMandNotes *rec = CurrentOwner();
    TMultimedia *m = CurrentMedium();
    if (!rec || !m) return Build();
    rec->DropMedium(m);
    rec->Touch();
    MarkTreeModified(rec->Tree());
    if (m->usage <= 0) {
        // Its viewers close first.
        if (MainWindow()) MainWindow()->MediaChanged(m);
        delete m;
    } else {
        rebuildWindow(TShellWindowKind::MediaList);
    }
    Build();
    Changed();
}

// Needs no range check, since MoveTo does nothing for a row outside the holder's own media.
void TMediaList::Move(int by)
{
    const int row = List->currentRow();
    MoveTo(row, row + by);
}

// Both positions are row numbers and media indexes at once, which holds only while the rows match
// the record. If they have drifted apart, the list is rebuilt and nothing is moved.
void TMediaList::MoveTo(int from, int to)
{
    TRecordWithMMandNotes *rec = holder ? holder() : nullptr;
    if (!rec || from < 0 || to < 0 || from >= rec->MediaCount() || to >= rec->MediaCount() || from == to) return;
    // The first rows must still be the holder's media in order.
    for (int i = 0; i < rec->MediaCount(); ++i)
        if (i >= List->count() || List->item(i)->data(OwnerRole).value<quintptr>() != 0 ||
            List->item(i)->data(KeyRole).value<quintptr>() != keyOf(rec->Medium(i)))
            return Build();
    // The write-back may change the record, so holder and limits are checked a second time before
    // the exchange.
    WriteBack(false);
    rec = holder ? holder() : nullptr;
    if (!rec || from >= rec->MediaCount() || to >= rec->MediaCount()) return Build();
    TMultimedia *moved = rec->Medium(from);
    // Moves by swapping neighbours, which keeps the other media in order. From 0 to 2, A B C
    // becomes B A C and then B C A; from 2 to 0 it becomes A C B and then C A B.
    for (int i = from; i != to; i += to > from ? 1 : -1) rec->ExchangeMedia(i, to > from ? i + 1 : i - 1);
    rec->Touch();
    MarkTreeModified(rec->Tree());
    Build();
    selectKey(List, moved);
    rebuildWindow(TShellWindowKind::MediaList);
    Changed();
}

// Returns true even when MoveTo finds nothing to move, for instance when a row is dropped on
// itself.
bool TMediaList::DropOwnRow(const QPoint &pos)
{
    if (pos == QPoint(-1, -1)) return true; // asked whether own drags are taken
    const int from = List->currentRow();
    QListWidgetItem *target = List->itemAt(pos);
    // Below the last row: to the end.
    const int to = target ? List->row(target) : List->count() - 1;
    MoveTo(from, to);
    return true;
}

// The flag has to be set before Build, which passes it on to the decorator.
void TMediaList::SetIcons(bool icons)
{
    ShowMediaIcons = icons;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Build();
    if (MainWindow()) MainWindow()->MediaChanged(nullptr);
    QApplication::restoreOverrideCursor();
}

// Built anew for each use, so the enabled and checked states are those of the moment. Select the
// row first: the states follow the current row.
QMenu *TMediaList::BuildMenu()
{
    auto *menu = new QMenu(this);
    // The menu frees itself when it closes, so a caller shows it and does not keep the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = List->currentRow();
    const int own = OwnCount();
    if (MenuWithAdd) {
        QAction *add = menu->addAction(GetText(4280), this, [this] { AddClick(); });
        add->setObjectName(QStringLiteral("AddMedium"));
        menu->addSeparator();
    }
    QAction *open = menu->addAction(GetText(4281), this, [this] { EditClick(); });
    QAction *remove = menu->addAction(GetText(4282), this, [this] { DeleteClick(); });
    open->setEnabled(row >= 0);
    remove->setEnabled(row >= 0);
    menu->addSeparator();
    QAction *up = menu->addAction(GetText(1926), this, [this] { Move(-1); });
    QAction *down = menu->addAction(GetText(1927), this, [this] { Move(1); });
    // The same limits as in UpdateMoreButtons; change both together.
    up->setEnabled(row > 0 && row < own);
    down->setEnabled(row >= 0 && row < own - 1);
    menu->addSeparator();
    QAction *list = menu->addAction(GetText(1928), this, [this] { SetIcons(false); });
    QAction *icons = menu->addAction(GetText(1929), this, [this] { SetIcons(true); });
    list->setCheckable(true);
    icons->setCheckable(true);
    // The two entries are not in an action group. Their marks come from the flag, and choosing one
    // closes this menu, so the next menu shows the new state.
    list->setChecked(!ShowMediaIcons);
    icons->setChecked(ShowMediaIcons);
    return menu;
}

bool TMediaList::Accepts(const TRecordDrag &drag) const
{
    return drag.kind == dkMedium && holder;
}

bool TMediaList::Drop(const TRecordDrag &drag)
{
    TMultimedia *m = DraggedMedium(drag);
    if (!m) return false;
    WriteBack(true);
    TRecordWithMMandNotes *rec = holder ? holder() : nullptr;
    if (!rec || RecordTreeOf(m) != rec->Tree() || DraggedMedium(drag) != m) return false;
    ShowPage();
    // A medium that is already attached is just selected, without touching the record or marking
    // the tree as modified.
    if (!rec->HasMedium(m)) {
        rec->AddMedium(m);
        rec->Touch();
        MarkTreeModified(rec->Tree());
        rebuildWindow(TShellWindowKind::MediaList);
    }
    Build();
    selectKey(List, m);
    Changed();
    return true;
}

// ------------------------------------------------------------------ drops on a window

bool AttachmentListsAccept(const QMimeData *data, const QList<TAttachmentList *> &lists)
{
    const auto drag = ReadRecordDrag(data);
    if (!drag) return false;
    return std::any_of(lists.begin(), lists.end(), [&](TAttachmentList *l) { return l && l->Accepts(*drag); });
}

// The order of the lists matters if more than one accepts the same kind: the first takes the drop,
// and its result is returned even when it fails.
bool DropOnAttachmentLists(const QMimeData *data, const QList<TAttachmentList *> &lists)
{
    const auto drag = ReadRecordDrag(data);
    if (!drag) return false;
    for (TAttachmentList *l : lists)
        if (l && l->Accepts(*drag)) return l->Drop(*drag);
    return false;
}

namespace
{
// Watches a window for record drags and passes them to its lists. As a child of the window it is
// destroyed together with it.
class TAttachmentDropFilter : public QObject
{
public:
    TAttachmentDropFilter(QWidget *window, const QList<TAttachmentList *> &lists) : QObject(window)
    {
        // Stored as QPointer, which turns null when a list is destroyed before the window.
        for (TAttachmentList *l : lists) FLists.append(l);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        QList<TAttachmentList *> lists;
        // The living lists are gathered anew for each event, so a list that has gone is left out.
        for (const auto &l : FLists)
            if (l) lists.append(l);
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            if (AttachmentListsAccept(e->mimeData(), lists)) {
                e->acceptProposedAction();
                return true;
            }
            // A drag that no list accepts goes on to the window's own handling, unlike in a list's
            // viewport, where it is consumed.
            return false;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            if (!AttachmentListsAccept(e->mimeData(), lists)) return false;
            e->setDropAction(Qt::CopyAction);
            e->accept();
            // The event is already accepted as a copy at this point, so a list that refuses the
            // record after all does not change what the source is told.
            DropOnAttachmentLists(e->mimeData(), lists);
            return true;
        }
        default: return false;
        }
    }

private:
    QList<QPointer<TAttachmentList>> FLists;
};
} // namespace

// Call it once the lists exist, since later ones are not picked up. The window keeps the filter,
// so the caller has nothing to free.
void AcceptAttachmentDrops(QWidget *window, const QList<TAttachmentList *> &lists)
{
    window->setAcceptDrops(true);
    window->installEventFilter(new TAttachmentDropFilter(window, lists));
}
