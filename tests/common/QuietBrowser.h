#pragma once
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <utility>

namespace zolt::test {

// Switches for every browser the tests start (the headless browser and the web
// engine behind the map page): no test reaches beyond the machine. The browser's
// own background traffic (its maker's update, sign-in, sync, metrics, time and
// safe-browsing services) is turned off as far as switches do it, and whatever
// is left goes to a proxy on a closed local port, which refuses it before any
// name is looked up. Loopback addresses bypass the proxy, as always, so pages
// a test serves on this machine still load.
inline QStringList quietBrowserSwitches()
{
    return {QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"),
            QStringLiteral("--metrics-recording-only"),
            QStringLiteral("--disable-default-apps"),
            QStringLiteral("--no-first-run"),
            QStringLiteral("--no-default-browser-check"),
            QStringLiteral("--disable-domain-reliability"),
            QStringLiteral("--disable-breakpad"),
            QStringLiteral("--disable-client-side-phishing-detection"),
            QStringLiteral("--disable-extensions"),
            QStringLiteral("--disable-component-extensions-with-background-pages"),
            QStringLiteral("--disable-features=OptimizationHints,OptimizationHintsFetching,"
                           "OptimizationGuideModelDownloading,MediaRouter,Translate,"
                           "AutofillServerCommunication,NetworkTimeServiceQuerying"),
            QStringLiteral("--no-pings"),
            QStringLiteral("--proxy-server=127.0.0.1:9")};
}

// The program and arguments that start a headless browser on local files in a
// network namespace of its own, which has no interface at all: what the switches
// leave (its route probe, a UDP connect() to a public address) then fails in the
// kernel. User namespaces let root and other users alike make one; where the
// system allows none, the browser starts as it is, with the switches alone.
inline std::pair<QString, QStringList> offlineBrowserCommand(const QString &browser, const QStringList &args)
{
    static const QStringList wrapper = [] {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) return QStringList{};
        for (const QString &how : {QStringLiteral("-rn"), QStringLiteral("-n")}) {
            QProcess probe;
            probe.start(unshare, {how, QStringLiteral("true")});
            if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return QStringList{unshare, how, QStringLiteral("--")};
        }
        return QStringList{};
    }();
    if (wrapper.isEmpty()) return {browser, args};
    return {wrapper.first(), wrapper.mid(1) + QStringList{browser} + args};
}

// For the web engine inside the test programs, which reads its switches from
// the environment before it starts. Its sandbox does not run as root and the
// offscreen platform has no GPU: both are off too.
inline QByteArray webEngineTestFlags()
{
    const QStringList flags = QStringList{QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                          QStringLiteral("--disable-gpu-compositing")} +
                              quietBrowserSwitches();
    return flags.join(u' ').toUtf8();
}

} // namespace zolt::test
