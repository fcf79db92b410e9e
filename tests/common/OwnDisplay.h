#pragma once

// A display of its own with a real window manager (Xvfb and openbox) for the test
// program of the windows' places: without a window manager a window has no frame,
// and what a frame does to a window's place does not show. The window manager can
// be exchanged (icewm) or ended while the program runs.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zolt::test
{

// Why the display could not be started; empty when it runs.
inline QString &OwnDisplayProblem()
{
    static QString problem;
    return problem;
}

class OwnDisplay
{
public:
    // Starts both before the application object exists and points DISPLAY and
    // Qt's platform at them.
    OwnDisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            OwnDisplayProblem() = QStringLiteral("Xvfb or openbox is not installed (tools/install-deps.sh installs them)");
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            OwnDisplayProblem() = QStringLiteral("no pipe for Xvfb's display number");
            return;
        }
        // Xvfb picks a free display and writes its number to the pipe.
        m_server = spawn({xvfb.toStdString(), "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp"});
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (m_server <= 0 || number.empty()) {
            OwnDisplayProblem() = QStringLiteral("Xvfb did not start");
            return;
        }
        const QByteArray display = ":" + QByteArray::fromStdString(number);
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        // openbox runs its start command once it manages the screen.
        const QString ready = m_dir.filePath(QStringLiteral("ready"));
        m_manager = spawn({openbox.toStdString(), "--sm-disable", "--startup", "touch " + ready.toStdString()});
        for (int i = 0; i < 200 && !QFile::exists(ready); ++i)
            QThread::msleep(50);
        if (!QFile::exists(ready))
            OwnDisplayProblem() = QStringLiteral("openbox did not start on display ") + QString::fromLatin1(display);
        else
            current() = this;
    }

    // Ends the window manager running and starts the one named ("openbox", "icewm";
    // empty: none). False when it is not installed. A window shown from then on
    // tells when the new one manages the screen: it gets a frame.
    static bool UseWindowManager(const QString &name)
    {
        OwnDisplay *d = current();
        if (!d) return false;
        const QString program = name.isEmpty() ? QString() : QStandardPaths::findExecutable(name);
        if (!name.isEmpty() && program.isEmpty()) return false;
        if (d->m_manager > 0) {
            kill(d->m_manager, SIGTERM);
            waitpid(d->m_manager, nullptr, 0);
            d->m_manager = -1;
        }
        if (name == u"openbox")
            d->m_manager = spawn({program.toStdString(), "--sm-disable"});
        else if (!name.isEmpty())
            d->m_manager = spawn({program.toStdString()});
        return true;
    }

    ~OwnDisplay()
    {
        current() = nullptr;
        for (pid_t pid : {m_manager, m_server}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    OwnDisplay(const OwnDisplay &) = delete;
    OwnDisplay &operator=(const OwnDisplay &) = delete;

private:
    static OwnDisplay *&current()
    {
        static OwnDisplay *display = nullptr;
        return display;
    }

    // The child ends with the test program, however that ends.
    static pid_t spawn(const std::vector<std::string> &args)
    {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    QTemporaryDir m_dir;
    pid_t m_server = -1;
    pid_t m_manager = -1;
};

} // namespace zolt::test
