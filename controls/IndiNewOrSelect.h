#pragma once

// The person chooser: picks persons of the current tree that satisfy a condition,
// sorted as the user's language sorts names, or creates a new person.

#include "model/GEDCOMclassesDate.h"
#include "model/NameWords.h"
#include "platform/HeapGrowth.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class TQuorSmartEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TConditionEditorFrame;
class TFamTree;
class TIndividual;
class TIndividuals;
class TParserObjects;
class TParserTree;
class TPersonListModel;

// The role of a person row's mini-HTML (name and life span), which the list draws.
constexpr int PersonListHtmlRole = Qt::UserRole + 10;

enum TSelectMode { modeBoth, modeNew, modeSelect, modeBothMulti, modeSelectMulti };
enum TNewGender { genderMale, genderFemale, genderDontCare };

// One entry of the sorted list: the person and the sort key of its display name.
struct TLocaleSortNode {
    TIndividual *Fobject = nullptr;
    QCollatorSortKey Fsortkey;
};

// Persons with the sort keys of their names under one collation.
class TLocaleSortList
{
public:
    explicit TLocaleSortList(const QCollator &collator = QCollator());

    void Add(const QString &text, TIndividual *object);
    const QCollatorSortKey &getSortKey(int i) const { return FList[size_t(i)].Fsortkey; }
    TIndividual *getObject(int i) const { return FList[size_t(i)].Fobject; }
    int getCount() const { return int(FList.size()); }
    int IndexOfObject(const TIndividual *object) const;
    // Stable, so equal entries keep the order they were added in.
    void Sort();
    void Clear() { FList.clear(); }
    void Reserve(int n) { FList.reserve(size_t(n)); }
    void Append(const TLocaleSortNode &node) { FList.push_back(node); }
    void Adopt(std::vector<TLocaleSortNode> &&nodes) { FList = std::move(nodes); }
    std::vector<TLocaleSortNode> Take() { return std::exchange(FList, {}); }
    const TLocaleSortNode &Node(int i) const { return FList[size_t(i)]; }

private:
    QCollator Fcollator;
    std::vector<TLocaleSortNode> FList;
};

// The entry order: sort keys first, then the first date (birth, christening,
// marriage); a person without such a date comes first. Negative when a is first.
int CompareSortNodes(const TLocaleSortNode &a, const TLocaleSortNode &b);

// True when the condition yields true for the person. A condition that fails to
// evaluate counts as false; nothing is thrown.
bool PersonPassesCondition(TParserTree *condition, TIndividual *indi);

// What sorting the persons of a tree needs, read from the records on the UI thread
// (in parts: ReadStep), so that the sort itself (Sort) may run on a worker that never
// touches a record. Only the person pointers travel, as opaque values.
struct TPersonSortJob {
    TPersonSortJob(TFamTree *tree, const QCollator &collator);
    // Reads names and first dates for at most budgetMs milliseconds; true when all
    // are read.
    bool ReadStep(int budgetMs);
    bool AllRead() const { return read == persons.size(); }
    // Makes the sort keys (long lists in parts on several threads) and sorts. Stops
    // early when cancel is set.
    void Sort();
    // For a worker: Sort, then Finished.
    void Run();
    void Finished();
    // Blocks until Finished was called.
    void Wait();
    bool IsDone();

    // The collator's settings; each thread makes a collator of its own from them.
    QLocale locale;
    Qt::CaseSensitivity caseSensitivity;
    bool numericMode;
    bool ignorePunctuation;
    std::vector<TIndividual *> persons;
    std::vector<QString> names;
    // The texts a name search looks at per person (its names, its partners' surnames,
    // its children's surnames and its titles), as UTF-8 one after another: person i's
    // run ends at wordTextEnd[i]. A worker indexes them while it sorts.
    QByteArray wordTexts;
    std::vector<qsizetype> wordTextEnd;
    std::vector<TDate> dates; // the first date (year, month, day, era) where dated[i]
    std::vector<quint8> dated;
    size_t read = 0;
    // Reading in parts over at least this many persons has the heap's fresh pages made
    // resident ahead.
    static inline size_t PrefaultFromPersons = 50000;
    std::atomic<bool> cancel{false};
    std::atomic<int> keysMade{0};
    // The result in list order: persons with their sort keys, and their upper-cased
    // names. What was read is freed by then, on the thread that sorted.
    std::vector<TLocaleSortNode> sorted;
    std::vector<QString> upperNames;
    // The name words of the persons, numbered in list order.
    std::shared_ptr<TNameWordIndex> nameWords;

private:
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false;
    std::optional<zolt::THeapPrefault> prefault;
};

// The list of one dialog: all persons sorted once, then filtered by conditions in
// slices that keep that order. A new Start cancels a fill that is still running.
class TPersonFilter
{
public:
    TPersonFilter();
    ~TPersonFilter();
    // Sorts the persons of tree (none without a tree) under collator.
    void Prepare(TFamTree *tree, const QCollator &collator);
    // Prepare in parts: BeginPrepare empties the list and returns the job; the caller
    // reads and sorts it (on a worker, if it likes) and hands it to FinishPrepare.
    std::shared_ptr<TPersonSortJob> BeginPrepare(TFamTree *tree, const QCollator &collator);
    void FinishPrepare(TPersonSortJob &job);
    int AllCount() const { return all.getCount(); }
    const TLocaleSortList &All() const { return all; }

    // Starts a fill with a condition text; empty text or one that does not parse lets
    // every person pass.
    void Start(const QString &conditionCode);
    // Evaluates persons for at most budgetMs milliseconds (at least one person);
    // true when the fill is complete.
    bool Step(int budgetMs);
    bool Running() const { return running; }
    int Examined() const { return pos; }
    // The persons listed by the last complete fill.
    const QList<TIndividual *> &Listed() const { return listed; }
    // Upper-cased name of a listed person, for type-ahead.
    const QString &UpperName(int listIndex) const { return upperNames[size_t(listedAll[listIndex])]; }
    int IndexOf(const TIndividual *indi) const;

    // First listed index from start whose upper-cased name begins with text; with
    // wrap the search continues from the top. -1 when none.
    int FindText(const QString &text, int start, bool wrap) const;

private:
    TLocaleSortList all;
    std::vector<QString> upperNames; // per entry of all
    std::unique_ptr<TParserTree> condition;
    // A condition that is a name search alone is looked up in the name words of the
    // persons, indexed once when they were sorted, on a worker that reads nothing else.
    std::optional<TNameWordSearch> nameSearch;
    std::shared_ptr<const TNameWordIndex> nameWords;
    struct TNameQuery;
    std::shared_ptr<TNameQuery> nameQuery;
    bool takeNameQuery(int budgetMs);
    // Empties the lists; those of a large tree are freed on a worker.
    void releaseLists();
    QList<TIndividual *> building;
    QList<int> buildingAll;
    QList<TIndividual *> listed;
    QList<int> listedAll;
    int pos = 0;
    bool running = false;
    mutable QHash<const TIndividual *, int> index;
    mutable bool indexDirty = true;
    static constexpr int kScansBeforeIndex = 16;
    mutable int scansSinceFill = 0;
};

// Flag bits per person of MarkRelatives.
enum : quint8 { mkUpDone = 1, mkDownDone = 2, mkMarked = 4, mkAttendee = 8 };

// Marks start and its relatives in flags (indexed by indexOf, which gives -1 for a
// person that is not listed): up follows parents, descendant and familyOfAncestors
// follow partners and children, attendees takes in the attendees of every event
// reached. Uses a work list, so any depth or loop of a damaged file ends.
void MarkRelatives(TIndividual *start, bool up, bool attendees, bool familyOfAncestors,
                   bool descendant, std::vector<quint8> &flags,
                   const std::function<int(const TIndividual *)> &indexOf);

// Surnames of the tree beginning with text (at least three characters), sorted and
// distinct; empty when none or twenty and more match.
QStringList BuildLastNameSuggestions(TFamTree *tree, const QString &text);

// The persons with an event at a place of that name (compared without case and
// surrounding blanks).
QList<TIndividual *> PersonsAtLocation(const QList<TIndividual *> &persons, const QString &place);
// How many events of the person and its partnerships are at the place.
int LocationUseCount(const TIndividual *indi, const QString &place);
// Whether a person satisfies a location filter: comparisons of LOCATIONUSE[place]
// with a number, joined by AND, OR and NOT; anything else is false.
class TFilter;
bool LocationFilterMatches(const TFilter &filter, const TIndividual *indi);

// Makes indi the tree's home person and marks the tree modified.
void SetHomePerson(TFamTree *tree, TIndividual *indi);

class QSpacerItem;

class TIndiNewOrSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TIndiNewOrSelectForm(TSelectMode mode, QWidget *parent = nullptr);
    ~TIndiNewOrSelectForm() override;

    // Selected persons in list order; on entry the preselection.
    QList<TIndividual *> selected;
    QString genderstore = QStringLiteral("?");
    TSelectMode mode;
    TNewGender newgender = genderDontCare;
    // A person the caller would refuse: without a preselection the first row is
    // selected only when it is not one.
    std::function<bool(const TIndividual *)> refused;

    void Setup(const QString &caption, TNewGender sex, const QString &query,
               const QString &lastname, const QList<TIndividual *> &preselected);
    void Done();

    // Parts, public for the tests.
    TConditionEditorFrame *Frame = nullptr;
    QListView *List = nullptr;
    TPersonListModel *ListModel = nullptr;
    QPushButton *SelectButton = nullptr;
    QPushButton *MarkButton = nullptr;
    QPushButton *CreateButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QToolButton *MaleButton = nullptr;
    QToolButton *FemaleButton = nullptr;
    QToolButton *UnknownButton = nullptr;
    TQuorSmartEdit *LastName = nullptr;
    QLineEdit *FirstNames = nullptr;
    QLabel *CountLabel = nullptr;
    QProgressBar *Progress = nullptr;
    QMenu *MarkMenu = nullptr;
    QWidget *SearchPanel = nullptr;
    QWidget *CreatePanel = nullptr;
    QTimer *FillTimer = nullptr;
    TPersonFilter filter;
    int ProgressPercent = 0;
    bool isfirst = false;
    // It got its remembered size and place: its mode then sets only the least height.
    bool placed = false;

    // Trees with more persons are read and sorted in the background once the window
    // shows; smaller ones at once in Setup.
    static inline int PrepareAtOnceLimit = 2000;

    bool MultiSelect() const { return mode == modeBothMulti || mode == modeSelectMulti; }
    // Whether the persons are still being read and sorted (large trees, after Setup).
    bool Preparing() const { return sortJob != nullptr; }
    // Ends the preparation at once (waiting for its worker).
    void FinishPreparingNow();
    // Starts a fill with the frame's condition; with now it runs to its end at once.
    void FillListBox(bool now = false);
    // Mark menu entries: 0 ancestors, 1 descendants, 2 all relatives, 3 with attendees.
    void MarkFamily(int kind);
    void MarkAll();
    void InvertSelection();
    // Selects the listed persons the filter (LOCATIONUSE[place]>=1) matches.
    void MarkByLocation(const QString &place);
    // The SQL condition of the last location filter (empty when it has none).
    QString LocationSQL;
    void SetAsHome();
    // Enter, OK, a double-click, the list keys of a name field and the marking of all,
    // the inverse or a place act on the condition as typed: a fill that waits for the
    // typing to pause, or is still running, is done at once.
    void ApplyTypedCondition();
    void ChooseSelected();
    // Keeps its place while it is still on the screen.
    void done(int r) override;
    void CreatePerson();
    QList<TIndividual *> SelectedInList() const;
    // The window's heights, minimum and default button for its mode.
    void ApplyModeSize();
    // On activation: the first selected item becomes the focused one; in modeNew
    // the surname field takes the focus the first time.
    void Activated();
    bool DoFocus = true;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FillSlice();
    void PrepareSlice();
    void FillListBoxDone();
    void PreselectIndividuals();
    void SelectionChanged();
    void SetSexButton(const QString &sex);

    // The preparation of a large tree: read in slices, sorted on a worker.
    std::shared_ptr<TPersonSortJob> sortJob;
    bool sortStarted = false;
    QTimer *sliceTimer = nullptr;
    QSpacerItem *BelowSearch = nullptr;
    TFamTree *tree = nullptr;
};

// The person chosen or created, or nothing on cancel. refused names persons the
// caller will not take; the first row is then not selected in advance.
TIndividual *SelectIndividual(TSelectMode mode, const QString &caption, TNewGender sex,
                              const QString &query, const QString &lastname,
                              TIndividual *preselected,
                              const std::function<bool(const TIndividual *)> &refused = {});
// A new list the caller owns: chosen persons in list order, the single new person or
// nothing on cancel.
TIndividuals *SelectIndividuals(TSelectMode mode, const QString &caption, TNewGender sex,
                                const QString &lastname, TIndividuals *preselected);

// Starts building what a condition of the chooser may name, for the current language,
// unless built already: a large catalogue, made ahead a part per turn of the event
// loop so that the chooser's first opening does not wait for it.
void PreparePersonCatalogue();

// The dialog's hook for tests: when set, SelectIndividuals calls it with the form
// after setting it up, in place of showing it modally, and returns its result.
extern std::function<int(TIndiNewOrSelectForm *)> IndiSelectRunHook;
