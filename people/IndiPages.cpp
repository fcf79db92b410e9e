// The person editor's list pages: events, sources, notes and media of the person
// and of the selected partnership, their commands and menus, and what other
// windows drop onto the editor.

#include "people/Indi.h"

#include "controls/AttachmentLists.h"
#include "controls/EventNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RecordDrag.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "people/EditTask.h"
#include "people/NamesForm.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The key an event row keeps of its event.
constexpr int EventKeyRole = Qt::UserRole;

// The key is a number so that a row can keep it in a QVariant; the code here only compares it and
// does not turn it back into a pointer.
quintptr eventKey(const TEvent *ev)
{
    return reinterpret_cast<quintptr>(RecordKey(ev));
}

// Looks a key up among the events rec has now. A key kept across a save or reload therefore gives
// null, not a stale pointer, once its event has left the record. A null record or a zero key skips
// the loop, and empty slots are passed over.
TEvent *eventByKey(const TRecordWithEvents *rec, quintptr key)
{
    for (int i = 0; rec && key && i < rec->EventCount(); ++i)
        if (TEvent *ev = rec->Event(i); ev && eventKey(ev) == key) return ev;
    return nullptr;
}

// The hint is a text number: the event page passes the same numbers that MenuIndiEventsPopup gives
// to GetText for its entries, so button and menu entry share their wording.
QToolButton *pageButton(QWidget *parent, const QString &name, const QString &text, int hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    SetHintText(b, hint);
    return b;
}

// The caption the event editor gets for an owner.
QString ownerCaption(const TRecord *owner)
{
    // The concrete type decides the caption, and a record that is neither person nor partnership
    // gets an empty one.
    if (const auto *indi = dynamic_cast<const TIndividual *>(owner)) return indi->namefirstlast();
    if (const auto *fam = dynamic_cast<const TFamily *>(owner)) return fam->Names();
    return {};
}

// Null either without a main window or when that window returns no event editor, so callers test
// the result before use.
IShellWindow *eventEditor()
{
    return MainWindow() ? MainWindow()->Window(TShellWindowKind::EventEditor) : nullptr;
}
} // namespace

// ------------------------------------------------------------------ building

QWidget *TIndiForm::BuildEventPage(bool family)
{
    // Made without a parent: addTab in BuildPages hands the page over to the tab widget, which
    // then owns it.
    auto *page = new QWidget;
    page->setObjectName(family ? QStringLiteral("SheetMFacts") : QStringLiteral("SheetFacts"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    auto *list = new TEmptyTextList(page);
    list->setObjectName(family ? QStringLiteral("MarriageEvents") : QStringLiteral("IndiEvents"));
    list->SetNoItemsTag(5409);
    // With this policy a right click emits customContextMenuRequested, connected below; under the
    // default policy the signal would not come.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses in the list reach eventFilter this way, which turns Insert, Delete, Return,
    // Enter and F2 into event commands.
    list->installEventFilter(this);
    row->addWidget(list, 1);
    auto *buttons = new QVBoxLayout;
    const QString prefix = family ? QStringLiteral("Marriage") : QStringLiteral("Indi");
    auto *add = pageButton(page, prefix + QStringLiteral("AddEvent"), QStringLiteral("+"), 4260);
    auto *edit = pageButton(page, prefix + QStringLiteral("EditEvent"), QStringLiteral("..."), 4261);
    auto *del = pageButton(page, prefix + QStringLiteral("DeleteEvent"), QStringLiteral("\u2212"), 4262);
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(del);
    buttons->addStretch(1);
    row->addLayout(buttons);
    // The list and buttons go into the members of their side, and from here on the family flag
    // picks between the two sets. UpdateEventButtons reads these members, so they are filled
    // before the row signal is connected.
    if (family) {
        MarriageEvents = list;
        MarriageAddEvent = add;
        MarriageEditEvent = edit;
        MarriageDeleteEvent = del;
        connect(add, &QToolButton::clicked, this, &TIndiForm::MarriageAddEventClick);
        connect(edit, &QToolButton::clicked, this, &TIndiForm::MarriageEventsDblClick);
        connect(del, &QToolButton::clicked, this, &TIndiForm::MarriageDeleteEventClick);
        connect(list, &QListWidget::itemDoubleClicked, this, &TIndiForm::MarriageEventsDblClick);
    } else {
        IndiEvents = list;
        IndiAddEvent = add;
        IndiEditEvent = edit;
        IndiDeleteEvent = del;
        connect(add, &QToolButton::clicked, this, &TIndiForm::IndiAddEventClick);
        connect(edit, &QToolButton::clicked, this, &TIndiForm::IndiEventsDblClick);
        connect(del, &QToolButton::clicked, this, &TIndiForm::IndiDeleteEventClick);
        connect(list, &QListWidget::itemDoubleClicked, this, &TIndiForm::IndiEventsDblClick);
    }
    // Follows the user's moves through the list. FillEvents blocks this signal while it refills
    // and updates the buttons itself.
    connect(list, &QListWidget::currentRowChanged, this, [this, family] { UpdateEventButtons(family); });
    connect(list, &QWidget::customContextMenuRequested, this, [this, family, list](const QPoint &p) {
        // The point comes in viewport coordinates while popup wants global ones. popup returns at
        // once, so the menu has to free itself when it closes.
        MenuIndiEventsPopup(family)->popup(list->viewport()->mapToGlobal(p));
    });
    return page;
}

// Builds the four tabs of one side in the order events, sources, notes, media. The rebuild methods
// use the lists of both sides without a null test, so this must have run for the person and for
// the partnership before the first rebuild.
void TIndiForm::BuildPages(bool family)
{
    QTabWidget *tabs = family ? MarriagePageControl : IndiPageControl;
    QWidget *facts = BuildEventPage(family);
    (family ? SheetMFacts : SheetFacts) = facts;
    tabs->addTab(facts, GetText(5050));

    auto *sources = new TCitationList;
    auto *notes = new TNoteList;
    auto *media = new TMediaList;
    sources->setObjectName(family ? QStringLiteral("SheetMSources") : QStringLiteral("SheetSources"));
    notes->setObjectName(family ? QStringLiteral("SheetMNotes") : QStringLiteral("SheetNotes"));
    media->setObjectName(family ? QStringLiteral("SheetMMedia") : QStringLiteral("SheetMedia"));
    sources->List->setObjectName(family ? QStringLiteral("MarrSources") : QStringLiteral("IndiSources"));
    notes->List->setObjectName(family ? QStringLiteral("MarriageNotes") : QStringLiteral("IndiNotes"));
    media->List->setObjectName(family ? QStringLiteral("MarriageDocuments") : QStringLiteral("IndiDocuments"));
    // Event rows: "of <event>: ..." (the two texts differ in some languages).
    sources->EventPrefix = 8202;
    notes->EventPrefix = family ? 8202 : 8201;
    media->EventPrefix = family ? 8201 : 8202;
    sources->WithNameCitations = !family;
    media->MenuWithAdd = true;

    TAttachmentHost host;
    // The caption is worked out at each call, so it follows the person or partnership shown at
    // that moment and not the one shown when the tabs were built.
    host.caption = [this, family] {
        if (!currentindi) return QString();
        if (!family) return currentindi->namefirstlast();
        const TFamily *fam = currentMarr();
        return fam ? fam->Names() : QString();
    };
    // Runs the same GetIndividual step that the event commands take before they change anything;
    // the flag the list passes is not used.
    host.writeBack = [this](bool) { GetIndividual(); };
    // A list changed the person or partnership: every page shows it as it is now.
    host.changed = [this] { ReloadIndividual(); };
    for (TAttachmentList *l : std::initializer_list<TAttachmentList *>{sources, notes, media}) l->host = host;
    if (family) {
        // The holder is a function, not a fixed pointer: it gives the partnership selected at the
        // time of the call, and null as soon as StillInTree fails.
        auto fam = [this]() -> TFamily * { return StillInTree() ? currentMarr() : nullptr; };
        sources->holder = fam;
        notes->holder = fam;
        media->holder = fam;
        MarrSources = sources;
        MarriageNotes = notes;
        MarriageDocuments = media;
    } else {
        auto indi = [this]() -> TIndividual * { return StillInTree() ? currentindi : nullptr; };
        sources->holder = indi;
        notes->holder = indi;
        media->holder = indi;
        IndiSources = sources;
        IndiNotes = notes;
        IndiDocuments = media;
    }
    tabs->addTab(sources, GetText(5150));
    tabs->addTab(notes, GetText(5200));
    tabs->addTab(media, GetText(5300));
}

// ------------------------------------------------------------------ rebuilding

void TIndiForm::FillEventList()
{
    FillEvents(false);
}

// Refills one side's event list from the record and keeps the selection where it can. Without a
// record, or when the person has left the tree, the list is left empty and the buttons are updated
// to match.
void TIndiForm::FillEvents(bool family)
{
    QListWidget *list = family ? MarriageEvents : IndiEvents;
    TRecordWithEvents *rec = nullptr;
    // The cast gives both branches of the choice the common base type. A null partnership stays
    // null through it and leads to an empty list.
    if (StillInTree()) rec = family ? static_cast<TRecordWithEvents *>(currentMarr()) : currentindi;
    const QListWidgetItem *was = list->currentItem();
    // Read before clear() below, which deletes the items and would leave was dangling.
    const quintptr selected = was ? was->data(EventKeyRole).value<quintptr>() : 0;
    {
        // Without the blocker, clear and setCurrentItem would emit currentRowChanged and run
        // UpdateEventButtons against a half-filled list.
        const QSignalBlocker b(list);
        list->clear();
        if (rec) {
            // Runs before the rows are made because the loop below reads isprimary to choose the
            // bold font.
            rec->Primarycheck();
            for (int i = 0; i < rec->EventCount(); ++i) {
                const TEvent *ev = rec->Event(i);
                if (!ev) continue;
                auto *item = new QListWidgetItem(ev->Description(), list);
                // Stored as quintptr and read back with value<quintptr>(); both ends must keep the
                // same type, or the key comes back as zero or altered.
                item->setData(EventKeyRole, QVariant::fromValue(eventKey(ev)));
                item->setToolTip(PlainToolTip(item->text()));
                if (ev->isprimary) {
                    QFont f = list->font();
                    f.setBold(true);
                    item->setFont(f);
                }
                // Finds the former selection by key, since the old items are gone. If its event
                // was removed, no row is made current here.
                if (eventKey(ev) == selected) list->setCurrentItem(item);
            }
        }
    }
    // The row signal was blocked above, so the buttons have to be brought up to date by hand.
    UpdateEventButtons(family);
}

// Edit and Delete need an event that SelectedEvent can still find in the record, not merely a
// highlighted row. Add needs only an owner, so it also works on an empty list.
void TIndiForm::UpdateEventButtons(bool family)
{
    const bool selected = SelectedEvent(family) != nullptr;
    (family ? MarriageEditEvent : IndiEditEvent)->setEnabled(selected);
    (family ? MarriageDeleteEvent : IndiDeleteEvent)->setEnabled(selected);
    (family ? MarriageAddEvent : IndiAddEvent)->setEnabled(family ? currentMarr() != nullptr : currentindi != nullptr);
}

void TIndiForm::RebuildEvents()
{
    FillEvents(false);
    FillEvents(true);
}

void TIndiForm::RebuildNotesIndi()
{
    IndiNotes->Build();
}

void TIndiForm::RebuildNotesFam()
{
    MarriageNotes->Build();
}

void TIndiForm::RebuildNotes()
{
    RebuildNotesIndi();
    RebuildNotesFam();
}

void TIndiForm::RebuildSourcesIndi()
{
    IndiSources->Build();
}

void TIndiForm::RebuildSourcesFam()
{
    MarrSources->Build();
}

void TIndiForm::RebuildSources()
{
    RebuildSourcesIndi();
    RebuildSourcesFam();
}

// select may be null, as RebuildMedia passes it: then no medium is picked, but the buttons and the
// portrait are still refreshed.
void TIndiForm::RebuildMediaIndi(TMultimedia *select)
{
    IndiDocuments->Build();
    if (select) IndiDocuments->SelectMedium(select);
    IndiDocuments->UpdateButtons();
    // The portrait follows the first medium.
    StartPortrait();
}

void TIndiForm::RebuildMediaFam()
{
    MarriageDocuments->Build();
}

void TIndiForm::RebuildMedia()
{
    RebuildMediaIndi(nullptr);
    RebuildMediaFam();
}

// Refreshes the pages without asking whether a person is shown, unlike Rebuild. FillEvents copes
// with that by leaving its lists empty.
void TIndiForm::RebuildPages()
{
    RebuildEvents();
    RebuildNotes();
    RebuildSources();
    RebuildMedia();
}

// Packs the events of both records into one string, so two signatures differ when an event is
// added, removed, reordered, reworded or made primary. A person with one primary event of key 1f
// described as Born 1900, and no partnership, gives |1f*Born 1900, a line break and a closing |.
// The bar is written for a missing record too, which keeps the two sides apart.
QString TIndiForm::EventsSignature() const
{
    QString sig;
    for (const TRecordWithEvents *rec : {static_cast<const TRecordWithEvents *>(currentindi),
                                         static_cast<const TRecordWithEvents *>(currentMarr())}) {
        sig += u'|';
        for (int i = 0; rec && i < rec->EventCount(); ++i)
            if (const TEvent *ev = rec->Event(i))
                sig += QString::number(eventKey(ev), 16) + (ev->isprimary ? u'*' : u' ') + ev->Description() + u'\n';
    }
    return sig;
}

// Events are refreshed whatever parts holds, while the other pages wait for rbAll or their own
// flag; sources also answer to rbCitations. Without a person in the tree nothing is touched, so
// the pages keep what they show.
void TIndiForm::Rebuild(unsigned parts)
{
    if (!currentindi || !StillInTree()) return;
    RebuildEvents();
    if (parts & (rbAll | rbNotes)) RebuildNotes();
    if (parts & (rbAll | rbMedia)) RebuildMedia();
    if (parts & (rbAll | rbSources | rbCitations)) RebuildSources();
}

// ------------------------------------------------------------------ event commands

TEvent *TIndiForm::SelectedEvent(bool family) const
{
    // Tested before anything else, because the lines below go on to read the events of the person
    // or partnership.
    if (!StillInTree()) return nullptr;
    const QListWidget *list = family ? MarriageEvents : IndiEvents;
    const QListWidgetItem *item = list->currentItem();
    if (!item) return nullptr;
    const TRecordWithEvents *rec = family ? static_cast<TRecordWithEvents *>(currentMarr()) : currentindi;
    // The row holds just a key, so the event is looked up in the record as it is now. A row whose
    // event has gone meanwhile gives null.
    return eventByKey(rec, item->data(EventKeyRole).value<quintptr>());
}

// Goes by key and leaves the current row alone when nothing matches. Signals are not blocked here,
// so a change of row also updates the buttons.
void TIndiForm::SelectEvent(bool family, const TEvent *ev)
{
    QListWidget *list = family ? MarriageEvents : IndiEvents;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(EventKeyRole).value<quintptr>() == eventKey(ev)) list->setCurrentRow(i);
}

void TIndiForm::AddEvent(bool family)
{
    // Comes before the owner is read: the person and the partnership are taken from the form after
    // this step, and both are tested again.
    GetIndividual();
    IMainWindow *main = MainWindow();
    if (!currentindi || !main) return;
    TRecordWithEvents *owner = family ? static_cast<TRecordWithEvents *>(currentMarr()) : currentindi;
    if (!owner) return;
    // The last argument is true here and false in EditEvent, which is how a new event is told from
    // one the owner already has.
    main->ShowEventEditor(NewEventOf(owner, evEVEN), true, ownerCaption(owner), owner, true);
}

void TIndiForm::IndiAddEventClick()
{
    AddEvent(false);
}

void TIndiForm::MarriageAddEventClick()
{
    AddEvent(true);
}

void TIndiForm::EditEvent(bool family)
{
    // The key is taken before GetIndividual and the event looked up after it, so no event pointer
    // is held across a call that may change the record. With nothing selected the lookup ends in
    // null and the method returns.
    const quintptr key = eventKey(SelectedEvent(family));
    GetIndividual();
    IMainWindow *main = MainWindow();
    TRecordWithEvents *owner = family ? static_cast<TRecordWithEvents *>(currentMarr()) : currentindi;
    TEvent *ev = eventByKey(owner, key);
    if (!ev || !main) return;
    if (ev->code == evWITN) {
        // An attendance: the attended event, with its own owner.
        const TWitnessRecord *w = ev->FindWitnessRec();
        if (w && ev->witnessed() && w->witnessedrec)
            main->ShowEventEditor(ev->witnessed(), true, ownerCaption(w->witnessedrec), w->witnessedrec, false);
        return;
    }
    main->ShowEventEditor(ev, true, ownerCaption(owner), owner, false);
}

void TIndiForm::IndiEventsDblClick()
{
    EditEvent(false);
}

void TIndiForm::MarriageEventsDblClick()
{
    EditEvent(true);
}

// Removes the selected event from its owner and frees it. Between the steps other code may run, so
// the event is carried as a key and looked up again after GetIndividual and after the editor
// closes; either lookup may come back empty and ends the command.
void TIndiForm::DeleteEvent(bool family)
{
    const quintptr key = eventKey(SelectedEvent(family));
    if (!key) return;
    GetIndividual();
    // The partnership is remembered: closing the event editor may show the person again.
    TFamily *fam = currentMarr();
    // Asked anew before each use, so that a person who has left the tree meanwhile yields null.
    // The partnership comes from fam and not from currentMarr(), whose answer may have changed by
    // then.
    auto owner = [this, family, fam]() -> TRecordWithEvents * {
        if (!StillInTree()) return nullptr;
        return family ? static_cast<TRecordWithEvents *>(fam) : currentindi;
    };
    TEvent *ev = eventByKey(owner(), key);
    if (!ev) return;
    // An editor open on this very event is closed first, since it would otherwise go on holding an
    // event that is about to be freed.
    if (IShellWindow *editor = eventEditor(); editor && editor->EditedEvent() == ev) editor->Close();
    ev = eventByKey(owner(), key);
    TRecordWithEvents *rec = owner();
    if (!ev || !rec) return;
    // Taken out of the owner before the delete, so the owner's list does not keep a pointer to
    // freed memory. From here on ev must not be used.
    rec->RemoveEvent(ev);
    delete ev;
    MarkTreeModified(rec->Tree());
    // An attendance taken away leaves the attended event's editor with one attendee less.
    if (IShellWindow *editor = eventEditor()) editor->Rebuild(rbAll);
    // Hands over the remembered partnership, so that the reload knows which one the command worked
    // on.
    ReloadIndividualWith(fam);
}

void TIndiForm::IndiDeleteEventClick()
{
    DeleteEvent(false);
}

void TIndiForm::MarriageDeleteEventClick()
{
    DeleteEvent(true);
}

// True when the choice would mean something: the event is not primary yet and the record has
// another one of the same code. With events of codes A, A and B, where the first A is primary, the
// second A qualifies; B has no rival and does not. Attendances are ruled out.
bool TIndiForm::CanMakePrimary(bool family) const
{
    const TEvent *ev = SelectedEvent(family);
    if (!ev || ev->isprimary || ev->code == evWITN) return false;
    const TRecordWithEvents *rec = family ? static_cast<TRecordWithEvents *>(currentMarr()) : currentindi;
    for (int i = 0; rec && i < rec->EventCount(); ++i)
        if (const TEvent *other = rec->Event(i); other && other != ev && other->code == ev->code) return true;
    return false;
}

void TIndiForm::MakePrimary(bool family)
{
    const quintptr key = eventKey(SelectedEvent(family));
    GetIndividual();
    TFamily *fam = currentMarr();
    TRecordWithEvents *rec = family ? static_cast<TRecordWithEvents *>(fam) : currentindi;
    TEvent *ev = eventByKey(rec, key);
    if (!ev || ev->code == evWITN) return;
    // One pass sets the chosen event and clears its rivals. Three events of one code with flags 1,
    // 0, 0 become 0, 0, 1 when the third is chosen; events of other codes keep their flags.
    for (int i = 0; i < rec->EventCount(); ++i)
        if (TEvent *other = rec->Event(i); other && other->code == ev->code) other->isprimary = other == ev;
    rec->Touch();
    MarkTreeModified(rec->Tree());
    ReloadIndividualWith(fam);
    SelectEvent(family, ev);
}

void TIndiForm::MenuIndiSetPrimaryEventClick()
{
    MakePrimary(false);
}

void TIndiForm::MenuMarrSetPrimaryEventClick()
{
    MakePrimary(true);
}

// Makes a task for the code of the selected event, not for the event object itself. Gives null
// when no event is selected, when it is an attendance, or when no task could be made; in these
// cases the tree is not marked as modified.
TTask *TIndiForm::AddEventTask(bool family)
{
    const quintptr key = eventKey(SelectedEvent(family));
    GetIndividual();
    TFamily *fam = currentMarr();
    TRecordWithEvents *rec = family ? static_cast<TRecordWithEvents *>(fam) : currentindi;
    const TEvent *ev = eventByKey(rec, key);
    if (!ev || ev->code == evWITN) return nullptr;
    // fam or currentindi cannot be null here, because eventByKey found ev in that record and finds
    // nothing in a null one.
    TTask *task = family ? CreateFamilyTask(fam, ev->code) : CreateIndiTask(currentindi, ev->code);
    if (!task) return nullptr;
    MarkTreeModified(currenttree);
    // TaskEditorSuppressed only keeps the editor shut; the task exists and is returned either way.
    if (!TaskEditorSuppressed) OpenTaskEditor(task);
    return task;
}

TTask *TIndiForm::MenuIndiAddTaskClick()
{
    return AddEventTask(false);
}

TTask *TIndiForm::MenuMarrAddTaskClick()
{
    return AddEventTask(true);
}

void TIndiForm::MenuIndiGotoWitnessedClick()
{
    const TEvent *ev = SelectedEvent(false);
    if (!ev || ev->code != evWITN || !MainWindow()) return;
    const TWitnessRecord *w = ev->FindWitnessRec();
    if (!w || !w->witnessedrec) return;
    TRecord *rec = w->witnessedrec;
    // ShowObject gets a person here, so an attended partnership is stood for by the husband or,
    // without one, the wife. With neither, rec becomes null, the cast below yields null and
    // nothing is shown.
    if (auto *fam = dynamic_cast<TFamily *>(rec)) rec = fam->Husband ? fam->Husband : fam->wife;
    if (auto *indi = dynamic_cast<TIndividual *>(rec)) MainWindow()->ShowObject(indi);
}

// Built afresh for each request, so what is enabled fits the selection at that moment. The
// handlers capture only the side and find the event again when they run, so ev does not have to
// outlive this method.
QMenu *TIndiForm::MenuIndiEventsPopup(bool family)
{
    auto *menu = new QMenu(this);
    // The form is the menu's parent, so without this attribute each right click would leave one
    // more menu alive until the form goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(family ? QStringLiteral("MenuMarrEvents") : QStringLiteral("MenuIndiEvents"));
    const TEvent *ev = SelectedEvent(family);
    const bool hasOwner = family ? currentMarr() != nullptr : currentindi != nullptr;
    auto entry = [menu](int text, const QString &name, bool enabled, auto handler) {
        QAction *a = menu->addAction(GetText(text), handler);
        a->setObjectName(name);
        a->setEnabled(enabled);
        return a;
    };
    entry(4260, QStringLiteral("AddEvent"), hasOwner, [this, family] { AddEvent(family); });
    entry(4261, QStringLiteral("EditEvent"), ev != nullptr, [this, family] { EditEvent(family); });
    entry(4262, QStringLiteral("DeleteEvent"), ev != nullptr, [this, family] { DeleteEvent(family); });
    menu->addSeparator();
    entry(1923, QStringLiteral("SetPrimaryEvent"), CanMakePrimary(family), [this, family] { MakePrimary(family); });
    entry(1919, QStringLiteral("AddTask"), ev && ev->code != evWITN, [this, family] { AddEventTask(family); });
    if (!family)
        entry(4200, QStringLiteral("GotoWitnessed"), ev && ev->code == evWITN,
              [this] { MenuIndiGotoWitnessedClick(); });
    return menu;
}

// ------------------------------------------------------------------ drops

namespace
{
// The kinds must match the cases of DropOnPerson: one listed only here would be offered during the
// drag and refused on the drop. Places are missing because they go to a place field through
// LocationDragAccepts.
bool personKind(int kind)
{
    return kind == dkNote || kind == dkMedium || kind == dkSource || kind == dkName || kind == dkEventValue;
}

// Names and event values belong to one person, so a partnership takes only these three, the same
// ones DropOnFamily handles.
bool familyKind(int kind)
{
    return kind == dkNote || kind == dkMedium || kind == dkSource;
}
} // namespace

// Looks only at the kind of the drag and the state of the form. The content is judged on the drop,
// so a name of nothing but blanks is accepted here and refused in DropOnPerson.
bool TIndiForm::IndiDragAccepts(const QMimeData *data) const
{
    const auto drag = ReadRecordDrag(data);
    return drag && currentindi && StillInTree() && personKind(drag->kind);
}

bool TIndiForm::MarriageDragAccepts(const QMimeData *data) const
{
    const auto drag = ReadRecordDrag(data);
    return drag && currentindi && StillInTree() && currentMarr() && familyKind(drag->kind);
}

// Gives the field back only if the widget is the place field of one of the event rows, on either
// side; for other widgets the result is null, which RouteDrag reads as no place.
QLineEdit *TIndiForm::PlaceFieldOf(QWidget *w) const
{
    for (const TEventEditorRow &row : IndiEventEditors)
        if (row.Place == w) return row.Place;
    for (const TEventEditorRow &row : FamEventEditors)
        if (row.Place == w) return row.Place;
    return nullptr;
}

// Climbs the parents from the widget up to the form. A list inside a tab of MarriagePageControl
// reaches that control on the way and counts as family; a widget that meets none of the three does
// not, nor does null.
bool TIndiForm::FamilyWidget(QWidget *w) const
{
    for (QWidget *p = w; p && p != this; p = p->parentWidget())
        if (p == MarriagePageControl || p == Marriages || p == Children) return true;
    return false;
}

// Decides by position, for drags over the bare form. The area is the bounding box of the visible
// widgets, so gaps count too: boxes at (0, 100) sized 50 by 20 and at (200, 160) sized 80 by 20
// take in the point (120, 140). With none visible the area is empty and contains nothing.
bool TIndiForm::OnFamilySide(const QPoint &pos) const
{
    QRect area;
    for (QWidget *w : std::initializer_list<QWidget *>{Marriages, MarriagePageControl, Children, ButtonAddMarriage,
                                                      ButtonGotoMarried, ButtonAddChild, ButtonGotoChild, NumChildren})
        if (w && w->isVisible()) area |= QRect(w->mapTo(this, QPoint(0, 0)), w->size());
    return area.contains(pos);
}

// A place is taken only by a place field. Any other record dropped on a field is judged as a drop
// on the side where the field lies.
bool TIndiForm::LocationDragAccepts(QLineEdit *field, const QMimeData *data) const
{
    const auto drag = ReadRecordDrag(data);
    if (!drag) return false;
    if (drag->kind == dkPlace) return PlaceFieldOf(field) && currentindi && StillInTree();
    return FamilyWidget(field) ? MarriageDragAccepts(data) : IndiDragAccepts(data);
}

bool TIndiForm::IndiDragDrop(const QMimeData *data)
{
    const auto drag = ReadRecordDrag(data);
    // RouteDrag passes a drop on without testing it first, so an unsuitable one is turned away
    // here.
    if (!drag || !IndiDragAccepts(data)) return false;
    return DropOnPerson(*drag);
}

bool TIndiForm::MarriageDragDrop(const QMimeData *data)
{
    const auto drag = ReadRecordDrag(data);
    if (!drag || !MarriageDragAccepts(data)) return false;
    return DropOnFamily(*drag);
}

bool TIndiForm::LocationDragDrop(QLineEdit *field, const QMimeData *data)
{
    const auto drag = ReadRecordDrag(data);
    if (!drag || !field) return false;
    if (drag->kind == dkPlace) {
        if (!LocationDragAccepts(field, data) || drag->text.isEmpty()) return false;
        // setText emits no editingFinished, so LocationExit is called directly to follow up the
        // new text.
        field->setText(drag->text);
        LocationExit();
        return true;
    }
    return FamilyWidget(field) ? MarriageDragDrop(data) : IndiDragDrop(data);
}

// Notes, media and sources go to their lists. Names and event values are handled here, and both
// call GetIndividual before the person is changed and reload afterwards.
bool TIndiForm::DropOnPerson(const TRecordDrag &drag)
{
    switch (drag.kind) {
    case dkNote: return IndiNotes->Drop(drag);
    case dkMedium: return IndiDocuments->Drop(drag);
    case dkSource: return IndiSources->Drop(drag);
    case dkName: {
        const QString text = drag.text.trimmed();
        // The text was trimmed, so blanks alone count as empty; modes other than last and first
        // names are refused before anything is changed.
        if (text.isEmpty() || (drag.mode != emLastnames && drag.mode != emFirstnames)) return false;
        GetIndividual();
        if (!currentindi) return false;
        const int names = currentindi->NameCount();
        if (drag.mode == emLastnames)
            currentindi->AddLastName(text);
        else
            currentindi->AddFirstName(text);
        // The count tells whether a name was really added: going from 2 to 3 marks the tree,
        // staying at 2 does not. The person is reloaded in both cases.
        if (currentindi->NameCount() != names) MarkTreeModified(currenttree);
        ReloadIndividual();
        if (IShellWindow *list = MainWindow() ? MainWindow()->Window(ValueListKind(drag.mode)) : nullptr)
            list->Rebuild(rbAll);
        return true;
    }
    case dkEventValue: {
        // The mode arrives as a plain number, so its range is tested before the cast to TEditMode.
        // A value outside it becomes evNONE and the drop is refused.
        const TEventCode code = drag.mode > emUnknown && drag.mode < EditModeCount
                                    ? EditModeEventCode(TEditMode(drag.mode))
                                    : evNONE;
        if (code == evNONE || drag.text.isEmpty()) return false;
        // The events page comes to the front before the search for a duplicate, so the user sees
        // the event even if it was there already.
        IndiPageControl->setCurrentWidget(SheetFacts);
        GetIndividual();
        if (!currentindi) return false;
        // An event with the same code and exactly the same type text makes the drop count as done,
        // without a second event or a modified tree.
        for (int i = 0; i < currentindi->EventCount(); ++i)
            if (const TEvent *ev = currentindi->Event(i); ev && ev->code == code && ev->eventtype == drag.text)
                return true;
        currentindi->AddTypedEvent(code, drag.text);
        MarkTreeModified(currenttree);
        ReloadIndividual();
        if (IShellWindow *list = MainWindow() ? MainWindow()->Window(ValueListKind(drag.mode)) : nullptr)
            list->Rebuild(rbAll);
        return true;
    }
    default: return false;
    }
}

bool TIndiForm::DropOnFamily(const TRecordDrag &drag)
{
    switch (drag.kind) {
    case dkNote: return MarriageNotes->Drop(drag);
    case dkMedium: return MarriageDocuments->Drop(drag);
    case dkSource: return MarrSources->Drop(drag);
    default: return false;
    }
}

// Answers for a widget whose events the form filters. True means the event is used up here; false
// lets the widget handle it itself, as with drags that carry no record.
bool TIndiForm::RouteDrag(QWidget *target, QEvent *event)
{
    // Drag enter and drag move events derive from QDropEvent, so one cast serves the three types
    // that eventFilter sends here.
    auto *e = static_cast<QDropEvent *>(event);
    if (!IsRecordDrag(e->mimeData())) return false;
    // A media list reorders its own rows itself.
    for (TMediaList *l : {IndiDocuments, MarriageDocuments})
        if (e->source() == l->List && target == l->List) return false;
    QLineEdit *place = PlaceFieldOf(target);
    // Enter and move only answer whether a drop would be taken; nothing in the tree changes before
    // the drop itself.
    if (event->type() != QEvent::Drop) {
        const bool ok = place                  ? LocationDragAccepts(place, e->mimeData())
                        : FamilyWidget(target) ? MarriageDragAccepts(e->mimeData())
                                               : IndiDragAccepts(e->mimeData());
        if (ok)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    // Set to copy so that a source which removes what was moved keeps its row. accept() is used
    // because acceptProposedAction() would put the proposed action back.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (place)
        LocationDragDrop(place, e->mimeData());
    else if (FamilyWidget(target))
        MarriageDragDrop(e->mimeData());
    else
        IndiDragDrop(e->mimeData());
    return true;
}

void TIndiForm::dragEnterEvent(QDragEnterEvent *e)
{
    dragMoveEvent(e);
}

// Reached for drags over parts of the form without a filtered widget, hence the choice of side by
// position and not by widget.
void TIndiForm::dragMoveEvent(QDragMoveEvent *e)
{
    const bool ok = OnFamilySide(e->position().toPoint()) ? MarriageDragAccepts(e->mimeData())
                                                          : IndiDragAccepts(e->mimeData());
    if (ok)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TIndiForm::dropEvent(QDropEvent *e)
{
    const bool family = OnFamilySide(e->position().toPoint());
    // Tested before the action is set, so the source of an unsuitable drop sees it ignored and not
    // copied.
    if (!(family ? MarriageDragAccepts(e->mimeData()) : IndiDragAccepts(e->mimeData()))) return e->ignore();
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (family)
        MarriageDragDrop(e->mimeData());
    else
        IndiDragDrop(e->mimeData());
}

bool TIndiForm::eventFilter(QObject *watched, QEvent *e)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Watched objects that are not widgets can be neither event lists nor drop targets, so the
    // layout filter gets them straight away.
    if (!w) return LayoutEventFilter(watched, e);
    // Hot keys of the event lists.
    if (e->type() == QEvent::KeyPress && (w == IndiEvents || w == MarriageEvents)) {
        const bool family = w == MarriageEvents;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Insert) {
            AddEvent(family);
            return true;
        }
        // Delete, like the edit keys below, needs an event that is still there; without one the
        // key goes on to the list. Insert has no such condition.
        if (key == Qt::Key_Delete && SelectedEvent(family)) {
            DeleteEvent(family);
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && SelectedEvent(family)) {
            EditEvent(family);
            return true;
        }
        // False hands keys such as the arrows to the list. LayoutEventFilter does not see key
        // presses of these two lists.
        return false;
    }
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // A list's viewport stands for its list.
        QWidget *target = w;
        // Qt delivers drags over a scroll area to its viewport, whereas RouteDrag compares with
        // the lists and fields themselves.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            target = area;
        return RouteDrag(target, e);
    }
    default: return LayoutEventFilter(watched, e);
    }
}

// Every field and list that takes drops of its own hands drags of records to
// the editor; the rest of the form takes them itself.
void TIndiForm::RouteRecordDrops()
{
    // Reaches only the children that exist when it runs, so the pages have to be built first.
    // Widgets that take no drops are skipped: Qt offers their drags to the parent, and so in the
    // end to the form.
    setAcceptDrops(true);
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!w->acceptDrops()) continue;
        // For a scroll area the filter must sit on the viewport, where the drag events arrive. The
        // viewport also turns up in this loop as a child of its own; the second condition leaves
        // it out, as its area takes care of it.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            area->viewport()->installEventFilter(this);
            area->viewport()->setAcceptDrops(true);
        } else if (!qobject_cast<QAbstractScrollArea *>(w->parentWidget())) {
            w->installEventFilter(this);
        }
    }
}
