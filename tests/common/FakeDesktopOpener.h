#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace zolt::test
{

// The desktop's opener (xdg-open) replaced, first on PATH, by a script that
// records the arguments of each call and ends with exitCode, as xdg-open does
// without a program for the type (3). PATH is restored when it goes.
class FakeDesktopOpener
{
public:
    explicit FakeDesktopOpener(int exitCode) : m_path(qgetenv("PATH"))
    {
        QCoreApplication::instance()->installEventFilter(&m_ends);
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> \"${0%/*}/calls\"\nexit " +
                         QByteArray::number(exitCode) + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~FakeDesktopOpener()
    {
        QCoreApplication::instance()->removeEventFilter(&m_ends);
        qputenv("PATH", m_path);
    }
    FakeDesktopOpener(const FakeDesktopOpener &) = delete;
    FakeDesktopOpener &operator=(const FakeDesktopOpener &) = delete;

    // The arguments of each call, in order.
    QList<QStringList> Calls() const
    {
        QFile f(m_dir.filePath(QStringLiteral("calls")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QList<QByteArray> parts = f.readAll().split('\0');
        QList<QStringList> calls;
        for (qsizetype i = 0; i + 1 < parts.size();) {
            const int n = parts[i++].toInt();
            QStringList args;
            for (int k = 0; k < n && i < parts.size(); ++k) args.append(QFile::decodeName(parts[i++]));
            calls.append(args);
        }
        return calls;
    }

    // The openers whose end the program has taken in: their process is let go once
    // its exit code was looked at (and a failure passed on).
    int Ended() const { return m_ends.count; }

private:
    struct EndWatch : QObject {
        int count = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::DeferredDelete && qobject_cast<QProcess *>(o)) ++count;
            return false;
        }
    } m_ends;
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace zolt::test
