#pragma once

#include "output/FontMetrics.h"

#include <QByteArray>
#include <QFile>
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

// Runs qpdf --check on a written file when qpdf is installed; an empty text
// means it passed (or qpdf is missing).
inline QString qpdfCheck(const QString &path)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return {};
    QProcess p;
    p.start(qpdf, {QStringLiteral("--check"), path});
    if (!p.waitForFinished(60000))
        return QStringLiteral("qpdf did not finish");
    if (p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return {};
}

#define EXPECT_QPDF_OK(path)                                                                       \
    do {                                                                                           \
        const QString qpdfMessage_ = ::zolt::test::qpdfCheck(path);                                \
        EXPECT_TRUE(qpdfMessage_.isEmpty()) << qpdfMessage_.toStdString();                         \
    } while (0)

// Runs a program and gives its standard output; empty when it is not installed.
inline QString runTool(const QString &tool, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

} // namespace zolt::test
