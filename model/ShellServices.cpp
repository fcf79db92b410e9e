#include "model/ShellServices.h"

quint8 ExceptionsToNotes = 0;

namespace
{
TConfirmYesNoHandler &confirmHandler()
{
    static TConfirmYesNoHandler handler;
    return handler;
}
TTaskCheckRunner *taskCheckRunner = nullptr;
TTaskCheckStorage *taskCheckStorage = nullptr;
} // namespace

bool ConfirmYesNo(int textId)
{
    const TConfirmYesNoHandler &handler = confirmHandler();
    return handler ? handler(textId) : false;
}

void SetConfirmYesNoHandler(TConfirmYesNoHandler handler)
{
    confirmHandler() = std::move(handler);
}

TTaskCheckRunner *TaskCheckRunner()
{
    return taskCheckRunner;
}

void SetTaskCheckRunner(TTaskCheckRunner *runner)
{
    taskCheckRunner = runner;
}

TTaskCheckStorage *TaskCheckStorage()
{
    return taskCheckStorage;
}

void SetTaskCheckStorage(TTaskCheckStorage *storage)
{
    taskCheckStorage = storage;
}
