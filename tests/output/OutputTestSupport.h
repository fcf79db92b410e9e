#pragma once

#include "output/FontMetrics.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QString>

#include <gtest/gtest.h>

namespace zolt::test
{

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString dejaVuSansPath()
{
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

// Hands the same font bytes to every family while it lives.
class ScopedFontBytes
{
public:
    explicit ScopedFontBytes(QByteArray bytes)
    {
        class Source : public TFontSource
        {
        public:
            QByteArray data;
            std::optional<TFontFile> find(const QString &family, bool, bool) override
            {
                if (family == QLatin1String(TFontMetrics::kFallbackFamily))
                    return std::nullopt;
                TFontFile f;
                f.family = family;
                f.data = data;
                return f;
            }
        };
        auto s = std::make_unique<Source>();
        s->data = std::move(bytes);
        TFontMetrics::instance().setSource(std::move(s));
    }
    ~ScopedFontBytes() { TFontMetrics::instance().resetSource(); }
    ScopedFontBytes(const ScopedFontBytes &) = delete;
    ScopedFontBytes &operator=(const ScopedFontBytes &) = delete;
};

// The path of a tool that tools/install-deps.sh installs; empty, with a test
// failure that names it, when it is missing.
inline QString requireTool(const QString &tool)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        ADD_FAILURE() << tool.toStdString() << " is not installed (tools/install-deps.sh installs it)";
    return exe;
}

// Runs qpdf --check on a written file; an empty text means it passed. A missing
// tool, a missing or empty file, or a warning all count as failures.
inline QString qpdfCheck(const QString &path)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return QStringLiteral("qpdf is not installed (tools/install-deps.sh installs it)");
    if (QFileInfo(path).size() <= 0)
        return QStringLiteral("no PDF to check: %1 is missing or empty").arg(path);
    QProcess p;
    p.start(qpdf, {QStringLiteral("--check"), path});
    // Only a guard against a hung checker: a check of thousands of pages on a busy
    // machine takes minutes.
    if (!p.waitForFinished(600000))
        return QStringLiteral("qpdf did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return {};
}

#define EXPECT_QPDF_OK(path)                                                                       \
    do {                                                                                           \
        const QString qpdfMessage_ = ::zolt::test::qpdfCheck(path);                                \
        EXPECT_TRUE(qpdfMessage_.isEmpty()) << qpdfMessage_.toStdString();                         \
    } while (0)

// Runs a program and gives its standard output. A missing program or one that
// fails adds a test failure (and gives what it wrote, possibly nothing).
inline QString runTool(const QString &tool, const QStringList &args)
{
    const QString exe = requireTool(tool);
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << tool.toStdString() << " did not finish";
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Checks a file with xmllint (as HTML when html is set); an empty text means it
// is well-formed. Missing tools and empty files count as failures.
inline QString xmllintCheck(const QString &path, bool html = false)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (exe.isEmpty())
        return QStringLiteral("xmllint is not installed (tools/install-deps.sh installs it)");
    if (QFileInfo(path).size() <= 0)
        return QStringLiteral("nothing to check: %1 is missing or empty").arg(path);
    QStringList args{QStringLiteral("--noout"), QStringLiteral("--nonet")};
    if (html) args << QStringLiteral("--html");
    args << path;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    const QByteArray err = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !err.trimmed().isEmpty())
        return QString::fromLocal8Bit(err.left(4000));
    return {};
}

} // namespace zolt::test
