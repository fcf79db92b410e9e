#pragma once

// The citation, note and media lists of the editors: one widget each, the same
// in every editor that has such a page. A list shows what its holder record
// has, adds, opens and removes, and takes drops of notes, media and sources
// from other windows. The holder comes from the editor at every use (nil when
// there is none or it went); rows keep a key of their item and find it again
// in the holder at use, so a list built before a change elsewhere never acts
// on an item that is gone.

#include "controls/QuorListBox.h"

#include <QWidget>

#include <functional>

class QMenu;
class QVBoxLayout;
class QMimeData;
class QTabWidget;
class QToolButton;
class TEvent;
class TIndividual;
class TMultimedia;
class TNote;
class TRecord;
class TRecordWithMMandNotes;
class TRecordWithMMandNotesAndSources;
class TRecordWithNotes;
class TSource;
class TSourceCit;
struct TRecordDrag;

// What an editor tells its attachment lists.
struct TAttachmentHost {
    // The window caption, for the windows a list opens.
    std::function<QString()> caption;
    // Before a command changes the holder: the editor writes its fields back (and
    // an open person editor its own). create: the holder must exist afterwards.
    std::function<void(bool create)> writeBack;
    // After a list changed its holder.
    std::function<void()> changed;
};

// A list box whose rows are dragged out as records.
class TEmptyTextList : public TQuorListBox
{
    Q_OBJECT
public:
    using TQuorListBox::TQuorListBox;
    // The data of a drag of the selected row; none: the row is not dragged out.
    std::function<QMimeData *(QListWidgetItem *item)> DragData;

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
};

class TAttachmentList : public QWidget
{
    Q_OBJECT
public:
    ~TAttachmentList() override;

    virtual void Build() = 0;
    virtual void AddClick() = 0;
    // Edit or open the selected row.
    virtual void EditClick() = 0;
    virtual void DeleteClick() = 0;
    // Whether a drag from another window is one this list takes, and taking it.
    virtual bool Accepts(const TRecordDrag &drag) const = 0;
    virtual bool Drop(const TRecordDrag &drag) = 0;

    // The buttons follow the selection, and the tab of the page that holds the
    // list shows whether the list is empty.
    void UpdateButtons();
    // Whether a row shows the item with this key (RecordKey of a note, medium or citation).
    bool HasRowFor(const void *record) const;
    // Brings the tab page that holds the list to the front.
    void ShowPage();

    TAttachmentHost host;
    // Also list the items of the holder's events (a person or a family), each
    // behind "<text EventPrefix> <event>: "; 0 lists the holder's own items only.
    // Commands act on the owner of the selected row.
    int EventPrefix = 0;
    TEmptyTextList *List = nullptr;
    QToolButton *AddButton = nullptr;
    QToolButton *EditButton = nullptr;
    QToolButton *DeleteButton = nullptr;

protected:
    TAttachmentList(QWidget *parent, const QString &name, int emptyText);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    // A drag of the list's own rows onto itself; false when the list has none.
    virtual bool DropOwnRow(const QPoint &) { return false; }
    // The key of the selected row, 0 for none.
    quintptr CurrentKey() const;
    // Selects the row of key held by owner (an item may be listed under several
    // owners), else the first of key, else the first; the buttons follow.
    void SelectRow(quintptr key, quintptr owner = 0);
    // owner: the key of the event (or name) that holds item; nil for the holder.
    void AddRow(const QString &text, const void *item, const void *owner = nullptr);
    // The key of the selected row's owner, 0 for the holder itself.
    quintptr CurrentOwnerKey() const;
    // The events whose items follow the holder's own (none without EventPrefix).
    QList<TEvent *> ListedEvents(TRecord *holder) const;
    // The listed event with the key, nil when it is not (any more) one of them.
    TEvent *ListedEvent(TRecord *holder, quintptr key) const;
    // The prefix of an event's rows.
    QString EventPrefixText(const TEvent *ev) const;
    QString Caption() const;
    void WriteBack(bool create);
    void Changed();
    virtual void UpdateMoreButtons() {}
    // The tab picture of the page (the main window's image numbers): while
    // empty, and with rows.
    void SetPagePictures(int empty, int full);
    QVBoxLayout *buttons = nullptr;

private:
    // The tab widget and index of the page that holds the list; nil when none.
    QTabWidget *PageTab(int *index) const;
    void UpdatePagePicture();
    int emptyPicture = -1;
    int fullPicture = -1;
};

class TNoteList : public TAttachmentList
{
    Q_OBJECT
public:
    explicit TNoteList(QWidget *parent = nullptr);
    std::function<TRecordWithNotes *()> holder;
    // Asked before a note only this holder uses is freed; unset,
    // AttachmentConfirmDeleteNote or the confirmation question.
    std::function<bool()> confirmDelete;

    void Build() override;
    // A new note in the note editor, linked to the holder on OK.
    void AddClick() override;
    void EditClick() override;
    // A note that other records use too is only taken off; one used only here
    // is freed after asking.
    void DeleteClick() override;
    bool Accepts(const TRecordDrag &drag) const override;
    bool Drop(const TRecordDrag &drag) override;
    TNote *CurrentNote() const;

private:
    void FollowNoteEditor(QWidget *editor);
    // The record that holds the selected row's note: the holder or one of its events.
    TRecordWithNotes *CurrentOwner() const;
};

class TCitationList : public TAttachmentList
{
    Q_OBJECT
public:
    explicit TCitationList(QWidget *parent = nullptr);
    std::function<TRecordWithMMandNotesAndSources *()> holder;

    void Build() override;
    // A source from the chooser gets a new citation, opened in the source editor.
    void AddClick() override;
    void EditClick() override;
    // Asks nothing.
    void DeleteClick() override;
    bool Accepts(const TRecordDrag &drag) const override;
    // A new citation of the dragged source, even when the holder cites it already.
    bool Drop(const TRecordDrag &drag) override;
    TSourceCit *CurrentCitation() const;
    // A person's list: the citations of the person's names follow, without prefix.
    bool WithNameCitations = false;

private:
    // Where the selected row's citation is: held by rec (the holder or one of its
    // events), or by name nameno of the person indi.
    struct TPlace {
        TRecordWithMMandNotesAndSources *rec = nullptr;
        TIndividual *indi = nullptr;
        int nameno = -1;
        TSourceCit *cit = nullptr;
    };
    TPlace CurrentPlace() const;
};

class TMediaList : public TAttachmentList
{
    Q_OBJECT
public:
    explicit TMediaList(QWidget *parent = nullptr);
    std::function<TRecordWithMMandNotes *()> holder;

    void Build() override;
    // Media from files, attached to the holder.
    void AddClick() override;
    // Opens the selected medium.
    void EditClick() override;
    // Takes the medium off the holder (asks nothing); a medium no record uses
    // any more is freed.
    void DeleteClick() override;
    bool Accepts(const TRecordDrag &drag) const override;
    bool Drop(const TRecordDrag &drag) override;
    // Moves the selected medium by one place (-1 up, +1 down).
    void Move(int by);
    // Moves the medium of row from to row to by exchanges with its neighbours.
    void MoveTo(int from, int to);
    // Shows the media as icons or as a list, in every media list.
    void SetIcons(bool icons);
    TMultimedia *CurrentMedium() const;
    // Selects the row of m (of the holder's own rows first); nothing when it has none.
    void SelectMedium(const TMultimedia *m);
    // The popup menu: open, remove, move up and down, List and Icons; with
    // MenuWithAdd an add entry first.
    QMenu *BuildMenu();
    bool MenuWithAdd = false;

    QToolButton *UpButton = nullptr;
    QToolButton *DownButton = nullptr;

protected:
    void UpdateMoreButtons() override;
    bool DropOwnRow(const QPoint &pos) override;

private:
    TRecordWithMMandNotes *CurrentOwner() const;
    // The holder's own media come first in the list; only they are moved.
    int OwnCount() const;
};

// Gives a media list its look: icons with thumbnails, or rows with the icon of
// their kind. The program installs it; without one the rows are plain.
extern std::function<void(QListWidget *list, bool icons)> MediaListDecorator;
// Asked before a note only one record uses is freed; unset, the confirmation
// question asks.
extern std::function<bool()> AttachmentConfirmDeleteNote;

// Lets window take drags of notes, media and sources anywhere on it: each goes
// to the first of lists that accepts it, whose page comes to the front.
void AcceptAttachmentDrops(QWidget *window, const QList<TAttachmentList *> &lists);
// The same for a drop event an editor handles itself; true when a list took it.
bool DropOnAttachmentLists(const QMimeData *data, const QList<TAttachmentList *> &lists);
bool AttachmentListsAccept(const QMimeData *data, const QList<TAttachmentList *> &lists);
