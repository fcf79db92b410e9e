#pragma once

// The person editor: one person at a time, edited in place in the records.
// There is no copy and no Cancel; the fields are written back into the
// records when a field is left, the window is deactivated or closed, before a
// language change, before another person is shown and before commands.

#include "controls/QuorListBox.h"
#include "controls/ShellWindows.h"
#include "model/EventCodes.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/RecordWatch.h"

#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>

enum class TLinkCheck; // people/FamilyEdit.h

class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QTabWidget;
class QToolButton;
class TCitationList;
class TEvent;
class TFamTree;
class TFamily;
class TIndividual;
class TMediaList;
class TMultimedia;
class TNoteList;
class TQuorSmartEdit;
class TRecordWithEvents;
class TRichEditLine;
class TTask;
struct TRecordDrag;
class TTaskAdvisorBar;

// One quick event row: caption, date, place, type, detail button and the "in" label.
struct TEventEditorRow {
    QLabel *Caption = nullptr;
    QLineEdit *Date = nullptr;
    TQuorSmartEdit *Place = nullptr;
    TQuorSmartEdit *Type = nullptr;
    QToolButton *Detail = nullptr;
    QLabel *In = nullptr;
    // The texts the fields were given from the records: a field still showing its
    // text is not written back, so what it cannot show stays as it is.
    QString LoadedDate, LoadedPlace, LoadedType;
};

// The lists of the editor whose items are dragged within themselves. A drag carries
// the list kind and the row under our own MIME type; anything else is refused.
enum TIndiListKind { ilParents = 1, ilMarriages = 2, ilChildren = 3 };
extern const char *const IndiListMimeType;

class TIndiListWidget : public TQuorListBox
{
    Q_OBJECT
public:
    TIndiListWidget(TIndiListKind kind, QWidget *parent = nullptr);
    TIndiListKind kind;
    // Which other list kinds may drop here (besides the list itself).
    QList<TIndiListKind> alsoAccepts;
    // The drop: the list kind it came from, the row it came from and the target row.
    std::function<void(TIndiListKind from, int fromRow, int toRow)> OnDrop;
    // The list kind and row a drag of this MIME data carries; false when it is not ours.
    static bool Decode(const QMimeData *data, TIndiListKind &kind, int &row);
    static QMimeData *Encode(TIndiListKind kind, int row);
    // The row a drop at pos goes to: the item there, else the last one.
    int DropRow(const QPoint &pos) const;

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool accepts(const QMimeData *data) const;
};

// Item data of the partner and children lists.
constexpr int IndiItemRecordRole = Qt::UserRole;          // the family or the child
constexpr int IndiItemHtmlRole = Qt::UserRole + 1;        // the mini-HTML drawn
constexpr int IndiItemUncertainRole = Qt::UserRole + 2;   // drawn in red
constexpr int IndiItemPictureRole = Qt::UserRole + 3;     // picture index, 0 none

class TIndiForm : public QWidget, public IShellWindow, private TRecordWatcher
{
    Q_OBJECT
public:
    explicit TIndiForm(QWidget *parent = nullptr);
    ~TIndiForm() override;

    void SetIndividual(TIndividual *indi, TFamily *selectfamily);
    void GetIndividual();
    // Shows the person again from the records, without writing the fields back
    // first: for a caller that wrote them back and then changed the records.
    void ReloadIndividual();
    // The same with fam selected when it is one of the person's families.
    void ReloadIndividualWith(TFamily *fam);
    void SetupEventEditor(int indifam, int num);
    // The event editor on the person's (the selected partnership's) first event of
    // the code; a new one when there is none, added when it is saved with content.
    void EditFirstEvent(TEventCode code);
    void EditFirstMarriageEvent(TEventCode code);
    TFamily *currentMarr() const;

    // The shell's view of the editor.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    TRecord *EditedRecord() const override;
    // The person rec, with the partnership selected when selected is one of its families.
    void ShowRecord(TRecord *rec, TRecord *selected = nullptr) override;
    void WriteBack() override { GetIndividual(); }
    void Reload() override { ReloadIndividual(); }
    TIndividual *Individual() const override { return currentindi; }
    void SetIndividual(TIndividual *indi) override { SetIndividual(indi, nullptr); }

    TIndividual *currentindi = nullptr;
    std::array<TEventEditorRow, 8> IndiEventEditors;
    std::array<TEventEditorRow, 4> FamEventEditors;
    bool firstnamechanged = false;
    // The names as the fields were given them; see TEventEditorRow.
    QString loadedLastName, loadedFirstName;
    bool closing = false;
    // The person rows the layout reserves room for (at least 4), the highest used family row.
    int NumIndiEventEditors = 4;
    int NumFamEventEditors = 2;
    // The width of the row labels' column.
    int LabelColumnWidth = 58;

    // The portrait: the file wanted, the file whose picture is held ("junk" at first,
    // the name with "*broken" appended when it could not be read) and the picture.
    QString neededportraitfilename;
    QString PortraitFileName = QStringLiteral("junk");
    QImage Portrait;

    // Panels of the layout.
    QWidget *Panel1 = nullptr;
    QWidget *PersonPanel = nullptr;
    QWidget *MarriagePanel = nullptr;
    QWidget *ChildrenPanel = nullptr;
    QWidget *FatherPanel = nullptr;
    QWidget *MotherPanel = nullptr;
    QWidget *SheetData = nullptr;
    QWidget *SheetMDates = nullptr;
    QWidget *NamesBox = nullptr;
    QLabel *LabelPerson = nullptr;
    QLabel *LabelMarriages = nullptr;
    QLabel *LabelChildren = nullptr;
    QLabel *MoreParentsArrow = nullptr;
    QToolButton *MainImageButton = nullptr;
    TTaskAdvisorBar *InfoBar = nullptr;

    TQuorSmartEdit *Lastname = nullptr;
    TRichEditLine *FirstName = nullptr;
    QToolButton *PersonButton = nullptr;
    QMenu *PersonMenu = nullptr;
    QToolButton *EditMainNameButton = nullptr;
    QToolButton *ButtonUnderlineName = nullptr;
    QLabel *LabelChangeDate = nullptr;
    QTabWidget *IndiPageControl = nullptr;
    QListWidget *IndiEvents = nullptr;
    QTabWidget *MarriagePageControl = nullptr;
    QMenu *MenuDateEdit = nullptr;

    // The list pages of the person and of the selected partnership. The event
    // lists keep the key of each event and find it again at use.
    QWidget *SheetFacts = nullptr;
    QToolButton *IndiAddEvent = nullptr;
    QToolButton *IndiEditEvent = nullptr;
    QToolButton *IndiDeleteEvent = nullptr;
    TCitationList *IndiSources = nullptr;
    TNoteList *IndiNotes = nullptr;
    TMediaList *IndiDocuments = nullptr;
    QWidget *SheetMFacts = nullptr;
    QListWidget *MarriageEvents = nullptr;
    QToolButton *MarriageAddEvent = nullptr;
    QToolButton *MarriageEditEvent = nullptr;
    QToolButton *MarriageDeleteEvent = nullptr;
    TCitationList *MarrSources = nullptr;
    TNoteList *MarriageNotes = nullptr;
    TMediaList *MarriageDocuments = nullptr;

    // Parents.
    QLabel *LabelFather = nullptr;
    QLabel *Father = nullptr; // the name, a link
    QLabel *FatherRelation = nullptr;
    QLabel *FatherToHome = nullptr;
    QToolButton *ButtonFather = nullptr;
    QMenu *FatherMenu = nullptr;
    QLabel *LabelMother = nullptr;
    QLabel *Mother = nullptr;
    QLabel *MotherRelation = nullptr;
    QLabel *MotherToHome = nullptr;
    QToolButton *ButtonMother = nullptr;
    QMenu *MotherMenu = nullptr;
    QToolButton *MoreParents = nullptr;
    TIndiListWidget *OtherParents = nullptr;
    QToolButton *AddParents = nullptr;
    QToolButton *DeleteParents = nullptr;
    QMenu *MenuOtherParents = nullptr;

    // Partners.
    TIndiListWidget *Marriages = nullptr;
    QToolButton *ButtonAddMarriage = nullptr;
    QToolButton *ButtonDeleteMarriage = nullptr;
    QToolButton *ButtonGotoMarried = nullptr;
    QMenu *MenuEditMarriages = nullptr;
    QLabel *LabelMarriageStatus = nullptr;
    QToolButton *MarriageStatus = nullptr;
    QMenu *MarriageStatusMenu = nullptr;

    // Children.
    TIndiListWidget *Children = nullptr;
    QLabel *NumChildren = nullptr;
    QToolButton *ButtonAddChild = nullptr;
    QToolButton *ButtonDeleteChild = nullptr;
    QToolButton *ButtonGotoChild = nullptr;
    QMenu *MenuEditChildren = nullptr;

    // Handlers, public for the tests.
    void DayExit(QLineEdit *sender);
    void LocationExit();
    void LastnameExit();
    void FirstNameExit();
    void MaleClick();
    void FemaleClick();
    void UnknownClick();
    void SetasHomePerson1Click();
    void ButtonUnderlineNameClick();
    // Opens the name editor on the person.
    void EditMainNameButtonClick();
    void PreLanguageChange();
    void PostLanguageChange();
    // The field menu's date editor on a date field.
    void DateEditorClick(QLineEdit *field);
    void LocationDetailsClick(QLineEdit *field);
    // The field menu's "Add Task": the new task, opened in the task editor.
    TTask *AddTaskClick(QWidget *field);
    void ShowFirstNameMenu(const QPoint &globalPos);
    // The person picture's image index: 141 male, 142 female, 143 otherwise.
    int PersonImageIndex() const;
    int NamesButtonImageIndex() const;

    // Parents.
    void SetParents(int index, TIndividual *father, TIndividual *mother, TChildRelation frel, TChildRelation mrel);
    void CoSelectParent(int parents_idx);
    void ButtonSelectFatherClick();
    void ButtonSelectMotherClick();
    void ButtonDeleteFatherClick();
    void ButtonDeleteMotherClick();
    void FatherRelationMenuClick(TChildRelation rel);
    void MotherRelationMenuClick(TChildRelation rel);
    void GotoFatherClick();
    void GotoMotherClick();
    void MoreParentsClick();
    void OtherParentsClick();
    void AddParentsClick();
    void DeleteParentsClick();
    void ParentsMoveUpClick();
    void ParentsMoveDownClick();
    // The parent family selected in OtherParents, -1 when none.
    int SelectedParents() const;

    // Partners.
    void SetMarriages(TFamily *selectfamily);
    void SetMarriage();
    TFamily *CreateMarriage(TIndividual *partner1, TIndividual *partner2);
    void CoSelectKids(TFamily *newparents);
    void ButtonAddMarriageClick();
    void ButtonDeleteMarriageClick();
    void ButtonGotoMarriedClick();
    void MarriageStatusMenuClick(TMarriageStatus status);
    void MarriageMoveUpClick();
    void MarriageMoveDownClick();
    void MarkPartnerForMerge(bool left);

    // Children.
    void SetChildren(TIndividual *select);
    void ButtonAddChildClick();
    void ButtonDeleteChildClick();
    void ButtonGotoChildClick();
    void MoveChildUpClick();
    void MoveChildDownClick();
    void MarkChildForMerge(bool left);
    TIndividual *SelectedChild() const;

    // The portrait: wanted from the person's first medium, drawn, and asked of the
    // loader when another picture is wanted than the one held.
    void StartPortrait();
    void UpdatePortrait();
    // A decoded picture (null: it could not be read); used only when still wanted.
    void PortraitDecoded(const QString &path, const QImage &image);
    // Opens the first medium, or adds one when the person has none.
    void MainImageButtonClick();

    // The task bar after a load, a children refill or a write-back.
    void CheckTasks();
    TTask *RecentlyShownTask() const;

    // Layout: the panels on every resize, the rows after every translation.
    void DoAlign();
    void AlignRows(bool family);
    void AlignNames();
    // The distance between two person rows.
    int RowPitch() const;
    // The text id of a row part for an event code: kind 0 label, 1 date edit,
    // 2 place edit, 3 detail button.
    static int EventRowTextId(TEventCode code, int kind);

    // Paints the date fields of the least plausible events red; raises the status.
    void DateCheck(bool GetInfoFirst);
    // Whether the quick row's date field is painted red.
    bool DateFieldRed(int indifam, int num) const;

    // The list pages, rebuilt from the records (the shell's rebuild calls too).
    void RebuildNotes();
    void RebuildNotesIndi();
    void RebuildNotesFam();
    void RebuildSources();
    void RebuildSourcesIndi();
    void RebuildSourcesFam();
    void RebuildMedia();
    // select: the medium to select, nil for the one selected before.
    void RebuildMediaIndi(TMultimedia *select = nullptr);
    void RebuildMediaFam();
    void RebuildEvents();

    // The event lists; family: the partnership's list.
    TEvent *SelectedEvent(bool family) const;
    void SelectEvent(bool family, const TEvent *ev);
    void IndiAddEventClick();
    void IndiEventsDblClick();
    void IndiDeleteEventClick();
    void MarriageAddEventClick();
    void MarriageEventsDblClick();
    void MarriageDeleteEventClick();
    // The event list's menu, its entries enabled for the selection.
    QMenu *MenuIndiEventsPopup(bool family);
    // "Make Event Primary" is offered for the selected event.
    bool CanMakePrimary(bool family) const;
    void MenuIndiSetPrimaryEventClick();
    void MenuMarrSetPrimaryEventClick();
    // A task for the selected event (none for an attendance entry), opened in
    // the task editor unless TaskEditorSuppressed.
    TTask *MenuIndiAddTaskClick();
    TTask *MenuMarrAddTaskClick();
    void MenuIndiGotoWitnessedClick();

    // Drops from other windows, in the record drag format: on the person's side
    // (notes, media, sources, names and event values), on the partnership's side
    // (notes, media, sources) and on a place field (places; anything else goes to
    // the side of the field). True when taken.
    bool IndiDragAccepts(const QMimeData *data) const;
    bool MarriageDragAccepts(const QMimeData *data) const;
    bool LocationDragAccepts(QLineEdit *field, const QMimeData *data) const;
    bool IndiDragDrop(const QMimeData *data);
    bool MarriageDragDrop(const QMimeData *data);
    bool LocationDragDrop(QLineEdit *field, const QMimeData *data);

    // Drops within the lists (from: the list kind the drag came from).
    void ParentsDrop(TIndiListKind from, int fromRow, int toRow);
    void MarriagesDrop(TIndiListKind from, int fromRow, int toRow);
    void ChildrenDrop(TIndiListKind from, int fromRow, int toRow);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool LayoutEventFilter(QObject *watched, QEvent *event);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The place a quick row's place field stands for, where stored is the place now.
    QString TypedPlace(const TEventEditorRow &row, const QString &stored) const;
    void BuildRows(QWidget *page, bool family);
    // The four list pages of a side, added to its tab widget.
    void BuildPages(bool family);
    QWidget *BuildEventPage(bool family);
    void FillEvents(bool family);
    void UpdateEventButtons(bool family);
    void EditEvent(bool family);
    void DeleteEvent(bool family);
    void MakePrimary(bool family);
    TTask *AddEventTask(bool family);
    void AddEvent(bool family);
    // What the event lists show, to tell whether a write-back changed it.
    QString EventsSignature() const;
    void RebuildPages();
    // The side of the form a point lies on (a drop without a field of its own).
    bool OnFamilySide(const QPoint &pos) const;
    // Routes drags over the form's fields and lists; nil: not one of ours.
    bool RouteDrag(QWidget *target, QEvent *event);
    void RouteRecordDrops();
    // Which of the two sides a field or list belongs to, or a place field.
    QLineEdit *PlaceFieldOf(QWidget *w) const;
    bool FamilyWidget(QWidget *w) const;
    bool DropOnPerson(const TRecordDrag &drag);
    bool DropOnFamily(const TRecordDrag &drag);
    void SetSex(const QString &sex);
    void FillEventList();
    void UpdateChangeDate();
    void ShowFieldMenu(QLineEdit *field, const QPoint &globalPos);
    bool StillInTree() const;
    void RecordEnding(const void *record) override;
    void TreeEnding() override;
    // Empties the window without writing back: nothing is shown any more.
    void ClearShown();
    // Drops every item that points at a record, before a record ends.
    void DropRecordItems();
    void LoadParents();
    void ShowParentLabels(int index);
    void UpdateStatusButton();
    // Message boxes of the editor (caption "Zolt!"): a question, and a refusal of
    // what the user asked for, which shows the warning icon.
    QMessageBox::StandardButton Ask(const QString &text, QMessageBox::StandardButtons buttons);
    void Refuse(const QString &text);
    void RefuseLink(int why);
    // The message for a parent chosen for person that the check refused.
    void RefuseParent(TLinkCheck check, const TIndividual *person, const TIndividual *chosen);
    QString PersonNames() const;
    // The records shown in the lists and labels, by key.
    QSet<const void *> shownKeys;
    bool reloadPending = false;
    TRecordRef<TIndividual> shownIndi;
    TRecordRef<TFamily> shownFamily;
    // The home person's ancestors, for the children's pictures.
    QSet<const TIndividual *> homeAncestors;
    TRecordWithEvents *RowRecord(int indifam) const;
    TEventCode RowCode(int indifam, int num) const;

    TFamTree *currenttree = nullptr;
    bool aligning = false;
    bool alignAgain = false;
    bool alignPending = false;
    void SetRowTexts();
    void SetButtonPictures();
    // Counts loads, so that a deferred date dialog knows whether its person is still shown.
    quint64 loadSerial = 0;
    int personImage = 143;
    int namesImage = 20;
};

// The one person editor, nil when none is open.
extern TIndiForm *IndiForm;
// The editor, made when missing.
TIndiForm *OpenIndiForm();

// Tests set it so that a new task is not opened in the task editor.
extern bool TaskEditorSuppressed;

// The editor's message boxes; tests answer them here (the buttons given, the answer
// returned).
extern std::function<QMessageBox::StandardButton(const QString &text, QMessageBox::StandardButtons)> IndiMessageHook;

// A record's change stamp (days since 30 Dec 1899) as the editor shows it, with
// the month's name in the interface's language; empty for none.
QString ChangeStampText(double t);

// Extends the selection to whole words and toggles their underline (the call name).
void ToggleCallNameUnderline(TRichEditLine *edit);
