#pragma once

// What the record model and the GEDCOM code take from the application shell:
// settings values it loads at start, the confirmation dialog and the automatic
// task checks. The shell installs the real dialog and checks; until then the
// defaults below answer. The running program's version and the user's folder
// (ProgramVersion, PersonalDir) are values of the language unit (Language.h).
//
// The tree's notification receiver (TFamTree::FormNotificationHandle) is any
// QObject; it receives zolt::ZoltEvent::UpdateTitle (platform/ZoltEvents.h).

#include "model/EventCodes.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class TFamTree;

// Unknown GEDCOM elements: 0 ask once per read whether they become notes,
// 1 always keep them as notes, 2 never keep them.
extern quint8 ExceptionsToNotes;

// Asks a yes/no question whose text is the UI text of textId; true for Yes.
// Without an installed dialog the answer is No.
bool ConfirmYesNo(int textId);
// The same question about one thing (a place by its name): the dialog shows
// subject below the question. Handlers get textId as always and can read the
// subject from ConfirmSubject while they run.
bool ConfirmYesNo(int textId, const QString &subject);
QString ConfirmSubject();
// While it lives, every question asked (whichever dialog or hook answers it) is
// about subject: a person's name, a note's first line, a source's title.
class TConfirmSubjectScope
{
public:
    explicit TConfirmSubjectScope(const QString &subject);
    ~TConfirmSubjectScope();
    TConfirmSubjectScope(const TConfirmSubjectScope &) = delete;
    TConfirmSubjectScope &operator=(const TConfirmSubjectScope &) = delete;

private:
    QString outer;
};
using TConfirmYesNoHandler = std::function<bool(int textId)>;
// An empty handler restores the default.
void SetConfirmYesNoHandler(TConfirmYesNoHandler handler);

// The automatic task checks, as far as the model and the status window use them.
class TTaskCheckRunner
{
public:
    virtual ~TTaskCheckRunner() = default;
    // Runs every check on every person of the tree and sets tree->hasnewtasks
    // to whether a task was created.
    virtual void RunForTree(TFamTree *tree) = 0;
    // The same run in parts, so that a window stays responsive on a large tree:
    // BeginTreeRun, then StepTreeRun until it answers true. A new Begin or a whole
    // run drops a run in parts that is still going; the tasks made so far stay.
    // Without parts of its own a runner does the whole run at Begin.
    virtual void BeginTreeRun(TFamTree *tree) { RunForTree(tree); }
    // Checks for about budgetMs milliseconds (0: one person or task); true when no
    // run is left.
    virtual bool StepTreeRun(int budgetMs)
    {
        Q_UNUSED(budgetMs);
        return true;
    }
    virtual void CancelTreeRun() {}
    // How far the run in parts is, 0 to 100.
    virtual int TreeRunPercent() const { return 100; }
};

// The installed checks (not owned), or nil before the task window's unit installs them.
TTaskCheckRunner *TaskCheckRunner();
void SetTaskCheckRunner(TTaskCheckRunner *runner);

// One automatic task check as the settings keep it.
struct TTaskCheckSetting {
    int ID = 0;
    int Type = 0;  // TTaskCheckType
    int Date1 = 0; // TTaskCheckdate
    TEventCode Date1event = evNONE;
    int Date2 = 0;
    TEventCode Date2event = evNONE;
    qint16 AddY = 0;
    qint16 AddM = 0;
    qint16 AddD = 0;
    bool Severe = false;
};

// The stored values of one check in the order they are written: the numbers, and the
// two event fields as their tags (empty for no event).
void VisitTaskCheckValues(const TTaskCheckSetting &c,
                          const std::function<void(const char *name, int value)> &integer,
                          const std::function<void(const char *name, const QString &tag)> &event);

// The list of automatic task checks as the settings read and write it.
class TTaskCheckStorage
{
public:
    virtual ~TTaskCheckStorage() = default;
    // Whether the list changed since it was loaded; only then it is written.
    virtual bool Modified() const = 0;
    virtual QList<TTaskCheckSetting> Settings() const = 0;
    // Replaces the list by checks made from the stored ones, each converted
    // from the older stored form, and clears the modified mark.
    virtual void LoadSettings(const QList<TTaskCheckSetting> &checks) = 0;
};

// The installed list (not owned), or nil: the stored checks are then left as they are.
TTaskCheckStorage *TaskCheckStorage();
void SetTaskCheckStorage(TTaskCheckStorage *storage);
