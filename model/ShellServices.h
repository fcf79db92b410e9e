#pragma once

// What the record model and the GEDCOM code take from the application shell:
// settings values it loads at start, the confirmation dialog and the automatic
// task checks. The shell installs the real dialog and checks; until then the
// defaults below answer. The running program's version and the user's folder
// (ProgramVersion, PersonalDir) are values of the language unit (Language.h).
//
// The tree's notification receiver (TFamTree::FormNotificationHandle) is any
// QObject; it receives zolt::ZoltEvent::UpdateTitle (platform/ZoltEvents.h).

#include <QtGlobal>
#include <functional>

class TFamTree;

// Unknown GEDCOM elements: 0 ask once per read whether they become notes,
// 1 always keep them as notes, 2 never keep them.
extern quint8 ExceptionsToNotes;

// Asks a yes/no question whose text is the UI text of textId; true for Yes.
// Without an installed dialog the answer is No.
bool ConfirmYesNo(int textId);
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
};

// The installed checks (not owned), or nil before the task window's unit installs them.
TTaskCheckRunner *TaskCheckRunner();
void SetTaskCheckRunner(TTaskCheckRunner *runner);
