#pragma once

#include <QApplication>

#include <functional>

// The application object. An exception that leaves an event handler is shown
// and logged, and the event loop goes on.
class TZoltApplication : public QApplication
{
public:
    TZoltApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs handler; an exception it throws is logged and shown through show
// (the error box when none is given) and gives false.
bool RunGuarded(const std::function<bool()> &handler,
                const std::function<void(const QString &)> &show = {});

// The start-up of the program's services, in the order the windows need them.
void InitZoltProgram();
// Runs the program as main() does; the exit code.
int RunZoltProgram();
