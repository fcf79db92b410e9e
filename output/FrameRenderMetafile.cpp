/*
 * Turns metafile bytes into a picture by piping them through a separate helper program and parsing
 * the drawing it prints. The helper is looked up anew for each conversion, a path set beforehand
 * going first, and the running conversion gets one time budget that grows with the input. An empty
 * picture comes back when there is no helper, it does not start, runs too long, prints too much or
 * exits badly.
 */
#include "output/FrameRender.h"

#include "platform/HelperProgram.h"

#include <QProcess>
#include <QStandardPaths>
#include <QElapsedTimer>

#include <algorithm>

namespace zolt
{

namespace
{

// A small picture converts in a blink; one that takes seconds is one the helper
// will not manage, and waiting for it freezes the window.
constexpr int kHelperTimeoutMs = 10000;
constexpr int kHelperMinTimeoutMs = 2000;

// A picture of 1 MB gets 2000 + 4096 = 6096 ms; from about 2 MB on the upper limit holds.
int helperTimeout(qsizetype inputSize)
{
    // 2 s, and one more for every 256 KB of picture.
    return int(std::min<qint64>(kHelperTimeoutMs, kHelperMinTimeoutMs + qint64(inputSize) / 256));
}
constexpr qint64 kMaxHelperOutput = 64 * 1024 * 1024;
const char *const kHelperName = "zolt-metafile";

QString &helperPath()
{
    static QString path;
    return path;
}

QString findHelper()
{
    if (!helperPath().isEmpty())
        return helperPath();
    const QString beside = zolt::FindHelperProgram(QLatin1String(kHelperName));
    return beside.isEmpty() ? QStandardPaths::findExecutable(QLatin1String(kHelperName)) : beside;
}

} // namespace

void SetMetafileHelperPath(const QString &path)
{
    helperPath() = path;
}

TPicture MetafileToPicture(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > kMaxHelperOutput)
        return {};
    const QString program = findHelper();
    if (program.isEmpty())
        return {};
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    const int timeout = helperTimeout(data.size());
    process.start(program, {});
    if (!process.waitForStarted(timeout))
        return {};
    process.write(data);
    // Takes effect once the data is written; the helper then sees the end of its input.
    process.closeWriteChannel();
    QByteArray svg;
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = timeout - timer.elapsed();
        if (left <= 0 || svg.size() > kMaxHelperOutput) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
        // Slices of at most 200 ms, so that both limits are checked again even while nothing
        // arrives.
        process.waitForReadyRead(int(std::min<qint64>(left, 200)));
        svg += process.readAllStandardOutput();
    }
    // Picks up what arrived between the last read and the exit.
    svg += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || svg.size() > kMaxHelperOutput)
        return {};
    return TPicture::fromData(svg);
}

} // namespace zolt
