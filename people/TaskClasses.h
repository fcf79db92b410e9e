#pragma once

// Automatic task checks: plausibility rules over the persons of a tree. A rule
// that fails for a person raises (or refreshes) an automatic research task
// linked to the rule and the person; once the rule passes again the task is
// completed and, unless the user asked to keep it, removed.

#include "model/EventCodes.h"
#include "model/ShellServices.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TDate;
class TEvent;
class TFamily;
class TFamTree;
class TIndividual;
class TRecord;
class TTask;

enum TTaskCheckType : quint8 {
    ctDateCompare,
    ctAgeCompare,
    ctDateExists,
    ctBiologicalFatherIsMale,
    ctBiologicalMotherIsFemale,
    ctSameNameSibling,
    ctMultipleEventOccurrance
};
constexpr int TaskCheckTypeCount = 7;

// The kind of a date operand. The last four take an event code; the fixed kinds
// 1, 2 and 4 to 10 are older forms that map onto them.
enum TTaskCheckdate : quint8 {
    cdNone,
    cdIndiBirth,
    cdIndiDeath,
    cdIndiFirstKnownDate,
    cdMothersBirth,
    cdMothersDeath,
    cdFathersBirth,
    cdFathersDeath,
    cdMarriagedate,
    cdWitnessedEvent,
    cdOlderSiblingBirth,
    cdIndiEvent,
    cdMothersEvent,
    cdFathersEvent,
    cdOlderSiblingEvent
};
constexpr int TaskCheckdateCount = 15;

// Years, months and days added to every date of the second operand.
struct TTaskCheckOffset {
    int years = 0;
    int months = 0;
    int days = 0;
    bool IsSet() const { return years != 0 || months != 0 || days != 0; }
};

// A copy of date moved by the offset in 30-day months, or date unchanged when it
// has no year. A missing day or month is borrowed like any value below 1.
TDate AddTaskCheckOffset(const TDate &date, const TTaskCheckOffset &offset);

// What the settings store of a check: plain values, as written and read back.
struct TTaskCheckData {
    int checktype = ctDateCompare;
    int id = 0;
    int date1 = cdNone;
    int date1eventcode = evNONE;
    int date2 = cdNone;
    int date2eventcode = evNONE;
    int addYears = 0;
    int addMonths = 0;
    int addDays = 0;
    bool severe = false;
    friend bool operator==(const TTaskCheckData &, const TTaskCheckData &) = default;
};

class TTaskCheckList;

class TTaskCheck
{
public:
    // Operands of the fixed kinds (event codes evNONE).
    TTaskCheck(TTaskCheckType ACheckType, bool Asevere, int AaddD, int AaddM, int AaddY,
               TTaskCheckdate Adate2, TTaskCheckdate Adate1, int AId);
    TTaskCheck(TTaskCheckType ACheckType, bool Asevere, int AaddD, int AaddM, int AaddY,
               TEventCode Aevent2, TTaskCheckdate Arec2, TEventCode Aevent1, TTaskCheckdate Arec1,
               int AId);

    // The task of a failure (found again or created in rec's tree), or nil when the
    // check passes or rec is no person.
    TTask *Run(TRecord *rec);

    // The task title (caption) and description (text) of a failure. person1 and
    // person2 are the persons remembered by the failing comparison, event the one
    // remembered by an age check.
    void CreateText(QString &caption, QString &text, const TEvent *event, TIndividual *person2,
                    TIndividual *person1, TRecord *record) const;
    // The rule as a sentence; with setuplinks the variable parts are links whose
    // HREF names the part (DATE1, DATE2, TIMESPAN, TIMEUNITS).
    QString GetText(bool setuplinks) const;
    // The name of operand 1 or 2.
    QString GetDateText(int no) const;
    // Maps both operands of the fixed kinds onto the event kinds.
    void ConvertFromOldFormat();

    TTaskCheckData Data() const;

    TTaskCheckType checktype = ctDateCompare;
    int id = 0;
    TTaskCheckdate date1 = cdNone;
    TEventCode date1eventcode = evNONE;
    TTaskCheckdate date2 = cdNone;
    TEventCode date2eventcode = evNONE;
    TTaskCheckOffset date2add;
    bool severe = false;

private:
    friend class TTaskCheckList;
    TTaskCheckList *owner = nullptr;
    // The sentence of the description, kept while the owner checks a whole tree.
    mutable QString FRunSentence;
    mutable quint64 FRunSentenceStamp = 0;
};

// What the windows do when the checks change tasks. The task window, the person
// editor's task bar and the task editor install them; empty ones do nothing.
struct TTaskCheckHooks {
    // A task was added to the tree's list, or removed with a rebuild asked for: the
    // task window, when shown, rebuilds its list.
    std::function<void()> TaskWindowRebuild;
    // The task is about to be freed: the task bar hides and forgets it, an open task
    // editor on it closes. The task is out of the tree's list already.
    std::function<void(TTask *)> TaskBarForget;
    std::function<void(TTask *)> TaskEditorClose;
};

class TTaskCheckList : public TTaskCheckRunner, public TTaskCheckStorage
{
public:
    TTaskCheckList();
    ~TTaskCheckList() override;
    TTaskCheckList(const TTaskCheckList &) = delete;
    TTaskCheckList &operator=(const TTaskCheckList &) = delete;

    int Count() const { return int(FItems.size()); }
    TTaskCheck *Item(int i) const;
    TTaskCheck *FindByID(int id) const;

    // Appends the 25 default checks and clears modified.
    void LoadDefaults();
    void Clear();
    // A new check with the highest id plus one: a date comparison of no operands.
    TTaskCheck *AddCheck();
    // Removes and frees the check.
    void Remove(TTaskCheck *check);

    // The checks as the settings store them, in list order.
    QList<TTaskCheckData> ExportChecks() const;
    // Replaces the list by stored checks and clears modified. A row with an unknown
    // type, operand kind or event code, or an id already taken, is dropped with a
    // log line; offsets are limited to +-9999. The number of rows taken.
    int ImportChecks(const QList<TTaskCheckData> &rows);

    // The settings' view of the list: written only when modified; read checks are
    // converted from the older stored form.
    bool Modified() const override { return modified; }
    QList<TTaskCheckSetting> Settings() const override;
    void LoadSettings(const QList<TTaskCheckSetting> &checks) override;

    // True when the check passes for rec, or when there is no such check or no rec.
    bool RunById(int id, TRecord *rec);
    // Re-checks an automatic task: false while its check still fails (the texts are
    // refreshed); true when it passed: the task is completed and, when autodelete is
    // set, taken out of the tree and freed.
    bool RunAgain(TTask *task, bool updateTaskForm);
    // The first task the checks produce for the person, in list order.
    TTask *RunForIndividual(TIndividual *indi);
    // No family checks exist: always nil.
    TTask *RunForFamily(TFamily *fam);
    // Every person of the current tree, then every open automatic task once; sets the
    // tree's hasnewtasks. True when any person produced a task.
    bool RunForTree();
    void RunForTree(TFamTree *tree) override;
    // The whole-tree run in parts. Between parts the tree may change: each part
    // finds the tree's tasks afresh, and a freed tree ends the run.
    void BeginTreeRun(TFamTree *tree) override;
    bool StepTreeRun(int budgetMs) override;
    void CancelTreeRun() override;
    int TreeRunPercent() const override;
    bool TreeRunPending() const { return FTreeRun != nullptr; }
    // A run in parts over at least this many persons has the heap's fresh pages made
    // resident ahead of it.
    static inline int PrefaultFromPersons = 50000;

    bool modified = false;
    TTaskCheckHooks hooks;

private:
    friend class TTaskCheck;
    class TAutoTaskIndex;
    class TTreeRun;
    class TLookup;

    TTask *findAutoTask(TFamTree *tree, int id, const TRecord *rec) const;
    // The index kept from the last whole-tree run when it still holds the tasks of
    // tree as they are; nil otherwise (then the tasks are scanned).
    TAutoTaskIndex *lookupFor(const TFamTree *tree) const;
    void keepLookup(TTreeRun &run);
    void taskAdded(TFamTree *tree, TTask *task);
    bool runForTree(TFamTree *tree);
    // Runs the next part of run for at most budgetMs milliseconds (no limit when
    // negative); true when the run is complete.
    bool stepTreeRun(TTreeRun &run, int budgetMs);

    QList<TTaskCheck *> FItems;
    // The tree of the running whole-tree check, nil otherwise.
    TFamTree *FRunTree = nullptr;
    bool FTasksAdded = false;
    quint64 FRunStamp = 0; // counts whole-tree runs
    // Tasks by (check, record) while the whole tree is checked.
    std::unique_ptr<TAutoTaskIndex> FIndex;
    // Tasks RunAgain is freeing; a hook that re-enters for one of them finds it passed.
    QList<TTask *> FFreeing;
    // The run in parts, nil when none is going.
    std::unique_ptr<TTreeRun> FTreeRun;
    // After a whole-tree run: its index, for the checks of single persons.
    mutable std::unique_ptr<TLookup> FLookup;
};

// The process-wide checks, nil before InstallTaskChecks. Install makes them with
// the defaults and hands them to the model as its task check runner and to the
// settings as the stored list; Free takes them back from both.
TTaskCheckList *TaskChecks();
void InstallTaskChecks();
void FreeTaskChecks();
