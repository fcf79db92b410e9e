#pragma once

// The source editor: one source in the upper half, every citation of it in the
// tree in the lower half. There is no Cancel; the fields are written into the
// records when the window is deactivated or closed and before every command,
// and only the values that changed.

#include "controls/LoadedFields.h"
#include "controls/QuorListBox.h"
#include "controls/ShellWindows.h"
#include "model/EventCodes.h"
#include "controls/ShellWindows.h"
#include "model/RecordWatch.h"
#include "platform/HeapGrowth.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TFamTree;
class TMediaList;
class TNoteList;
class TName;
class TRecordWithMMandNotes;
class TRecordWithMMandNotesAndSources;
class TRepository;
class TSource;
class TSourceCit;

// One row of the citation list: the citation and the person, family or place
// that holds it (itself, in an event or in a name).
struct TSourceCitRef {
    TRecordRef<TSourceCit> scit;
    TRecordRef<TRecordWithMMandNotesAndSources> obj;
};

// Where a citation sits, as the walk over the tree reports it.
enum class TCitHolder { Own, Name, Event };

// Calls fn for every citation of the tree held by a person (itself, its names with
// their romanized and phonetic variants, its events), a family (itself, its
// events) or a place. code is the event's code for TCitHolder::Event.
void ForEachSourceCit(
    TFamTree *tree,
    const std::function<void(TSourceCit *cit, TRecordWithMMandNotesAndSources *owner,
                             TCitHolder holder, TEventCode code)> &fn);
// A citation as the walk over the tree meets it: the source it cites and the
// record that holds it.
struct TCitationUse {
    const TSource *source;
    TRecordWithMMandNotesAndSources *owner;
};
// Every citation of the tree that names a source, in the order ForEachSourceCit
// meets them. Only reads the tree: large trees are walked in parts on several
// threads while the caller waits.
std::vector<TCitationUse> CollectCitationUses(TFamTree *tree);
// The same walk in parts on the UI thread: Step walks records for about budgetMs
// milliseconds (at least a few) and gives true when all are walked; uses then holds
// what CollectCitationUses gives. The tree must not lose records between steps.
class TCitationUseCollector
{
public:
    explicit TCitationUseCollector(TFamTree *tree) : tree(tree) {}
    bool Step(int budgetMs);
    // How much of the records is walked, 0 to 100.
    int Percent() const;
    std::vector<TCitationUse> uses;

private:
    TFamTree *tree;
    int list = 0; // persons, families, places
    qsizetype next = 0;
    // The list grows by many megabytes: its fresh pages are made resident ahead by a
    // thread of their own, not by the first write within a step.
    zolt::THeapPrefault prefault;
};
// Removes and frees cit wherever owner holds it: itself, its events, its names and
// their variants.
void DropCitationFrom(TRecordWithMMandNotesAndSources *owner, TSourceCit *cit);
// Removes and frees every citation of source held by owner in the same places.
void DropSourceFrom(TRecordWithMMandNotesAndSources *owner, const TSource *source);

class TEditSourceForm : public QWidget, public IShellWindow, private TRecordWatcher
{
    Q_OBJECT
public:
    explicit TEditSourceForm(QWidget *parent = nullptr);
    ~TEditSourceForm() override;

    // The shell's view of the editor.
    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }
    void ShowRecord(TRecord *rec, TRecord *selected = nullptr) override;
    TRecord *EditedRecord() const override;
    void WriteBack() override { GetData(); }

    void Build();
    void BuildSourceCits();
    void BuildSourceCit();
    void BuildCitEventCode();
    void BuildNotes();
    void BuildMedia();
    void BuildCitNotes();
    void BuildCitMedia();
    void GetData();
    void GetCitData();

    // Handlers, public for the tests.
    void CitationSelected();
    void AddCitationsClick();
    void DeleteCitationsClick();
    void MoveCitationClick();
    void GoToCitationClick();
    void EventCodeActivated();
    void RoleActivated();
    void RoleTextEdited();
    void RecordingDateExit();
    void RecordingDateButtonClick();
    void AddRepositoryClick();
    void RemoveRepositoryClick();
    void EditRepositoryClick();
    void CallNumbersButtonClick();
    void AddCallNumberClick();
    void EditCallNumberClick();
    void DeleteCallNumberClick();
    void AddRecordedEventClick();
    void DeleteRecordedEventClick();
    // A finished edit of a recorded events cell (column 0 place, 2 period).
    void RecordedEventCellEdited(int row, int column);
    // A kind chosen in column 1.
    void RecordedEventKindActivated(int row);
    // The button of the current cell: the place (column 0) is opened, the period
    // (column 2) edited in the time range dialog.
    void RecordedEventButtonClick();
    void UpdateCaption();

    // Guarded: a source or citation freed elsewhere answers nil here and is never
    // written; the editor closes when its source goes.
    TRecordRef<TSource> src;
    TRecordRef<TSourceCit> scit;
    bool SrcChanged = false;
    int oldheight = 0;
    QList<TSourceCitRef> citRefs; // one per row of SourceCits

    QSplitter *Splitter = nullptr;
    QTabWidget *SourcePages = nullptr;
    QPlainTextEdit *Title = nullptr;
    QLineEdit *Abbreviation = nullptr;
    QPlainTextEdit *Author = nullptr;
    QPlainTextEdit *Publication = nullptr;
    QPlainTextEdit *SourceText = nullptr;
    QLabel *RepositoryLabel = nullptr;
    QToolButton *AddRepository = nullptr;
    QToolButton *RemoveRepository = nullptr;
    QToolButton *EditRepository = nullptr;
    QPushButton *CallNumbersButton = nullptr;
    QPushButton *OKButton = nullptr;
    QListWidget *CallNumbers = nullptr;
    QToolButton *AddCallNumber = nullptr;
    QToolButton *EditCallNumber = nullptr;
    QToolButton *DeleteCallNumber = nullptr;
    QTableWidget *RecordedEvents = nullptr;
    QToolButton *AddRecordedEvent = nullptr;
    QToolButton *DeleteRecordedEvent = nullptr;
    QToolButton *RecordedEventButton = nullptr;
    QLineEdit *Agency = nullptr;
    TNoteList *SourceNotes = nullptr;
    TMediaList *SourceMedia = nullptr;

    TQuorListBox *SourceCits = nullptr;
    QToolButton *AddCitations = nullptr;
    QToolButton *DeleteCitations = nullptr;
    QToolButton *MoveCitation = nullptr;
    QToolButton *GoToCitation = nullptr;
    QTabWidget *CitPages = nullptr;
    QLineEdit *Page = nullptr;
    QPlainTextEdit *CitText = nullptr;
    QLineEdit *RecordingDate = nullptr;
    QToolButton *RecordingDateButton = nullptr;
    QComboBox *CitEventCode = nullptr;
    QLabel *RoleLabel = nullptr;
    QComboBox *Role = nullptr;
    QLineEdit *RoleText = nullptr;
    QButtonGroup *Quality = nullptr;
    TNoteList *CitNotes = nullptr;
    TMediaList *CitMedia = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Translate();
    void FillRoles();
    bool SourceAlive() const;
    bool CitAlive(const TSourceCit *cit) const;
    void UpdateRoleControls();
    // The source, made (in the tree) when there is none yet.
    TSource *EnsureSource();
    TSourceCitRef *CurrentRef();
    // The notes and media lists of the source (cit false) or of the citation.
    void SetupAttachments(TNoteList *notes, TMediaList *media, bool cit);

    void RecordEnding(const void *record) override;
    void TreeEnding() override;
    void followLater();

    TFamTree *tree = nullptr;
    bool followPosted = false;
    bool setup = false;
    bool closing = false;
    bool loaded = false; // the fields show src (or a new source)
    // The fields as loaded: only those the user changed are written back.
    TLoadedFields fields;
    int loadedQuality = -1;
    void TakeSourceFields();
    void TakeCitFields();
};

// The one source editor, nil when none is open.
extern TEditSourceForm *EditSourceForm;

// A new editor without source; the source is made at the first write-back.
TEditSourceForm *NewSource();
// A new editor on source with cit (or none) selected, in front.
TEditSourceForm *ShowSource(TSource *source, TSourceCit *cit);
// Closes the editor of source, removes every citation of it from persons (their
// names and events), families (their events) and places, takes it out of the
// tree, announces it and frees it.
void DeleteSourceWithCitations(TSource *source);
// The same without touching citations (after they were moved elsewhere).
void DeleteSource(TSource *source);

// Questions of the source windows by UI text (8513, 8514, 8515); tests answer
// them here. Unset, the confirmation dialogs ask.
extern std::function<bool(int textId)> SourcesConfirmHook;
bool AskSourcesQuestion(int textId);
// The source and repository choosers; tests replace them. None for Cancel.
extern std::function<TSource *(QWidget *parent)> SelectSourceHook;
extern std::function<TRepository *(QWidget *parent)> SelectRepositoryHook;
// The call-number dialog: true on OK with the number and media type changed.
extern std::function<bool(QWidget *parent, QString &number, int &mediatype)> EditCallNumberHook;
// The records that get new citations when citations are added: by default
// ChooseCitationTargets.
extern std::function<QList<TRecordWithMMandNotesAndSources *>(QWidget *parent)>
    ChooseCitationTargetsHook;
// The person chooser, then the event chooser for each chosen person: the ticked
// events, persons and partnerships, and events created there.
QList<TRecordWithMMandNotesAndSources *> ChooseCitationTargets(QWidget *parent);
