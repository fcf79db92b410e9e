/*
 * Holds the points where the application shell plugs into the model: a handler for yes/no
 * questions, a task check runner and a task check list. A setter puts each into file-level state.
 * ConfirmYesNo passes a question to the handler, which can fetch the current subject through
 * ConfirmSubject while it runs.
 */
#include "model/ShellServices.h"

#include <utility>

quint8 ExceptionsToNotes = 0;

namespace
{
// A function-local static is built on first use, so a setter that runs during static
// initialization still finds a constructed handler.
TConfirmYesNoHandler &confirmHandler()
{
    static TConfirmYesNoHandler handler;
    return handler;
}
QString confirmSubject;
TTaskCheckRunner *taskCheckRunner = nullptr;
TTaskCheckStorage *taskCheckStorage = nullptr;
} // namespace

bool ConfirmYesNo(int textId)
{
    const TConfirmYesNoHandler &handler = confirmHandler();
    // Calling an empty std::function would throw, hence the test.
    return handler ? handler(textId) : false;
}

bool ConfirmYesNo(int textId, const QString &subject)
{
    const TConfirmSubjectScope about(subject);
    return ConfirmYesNo(textId);
}

// Each scope keeps the subject it replaced, so scopes nest and must end in reverse order.
TConfirmSubjectScope::TConfirmSubjectScope(const QString &subject) : outer(std::exchange(confirmSubject, subject)) {}

TConfirmSubjectScope::~TConfirmSubjectScope()
{
    confirmSubject = outer;
}

QString ConfirmSubject()
{
    return confirmSubject;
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

void VisitTaskCheckValues(const TTaskCheckSetting &c,
                          const std::function<void(const char *name, int value)> &integer,
                          const std::function<void(const char *name, const QString &tag)> &event)
{
    const auto tag = [](TEventCode code) {
        if (code == evNONE) return QString();
        // evWITN is written as _WTN instead of the tag EventTag gives.
        return code == evWITN ? QStringLiteral("_WTN") : QString::fromLatin1(EventTag(code));
    };
    integer("ID", c.ID);
    integer("Type", c.Type);
    integer("Date1", c.Date1);
    event("Date1event", tag(c.Date1event));
    integer("Date2", c.Date2);
    event("Date2event", tag(c.Date2event));
    integer("AddY", c.AddY);
    integer("AddM", c.AddM);
    integer("AddD", c.AddD);
    integer("Severe", c.Severe ? 1 : 0);
}
