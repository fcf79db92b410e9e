#if defined(ZOLT_TEST_ZOLT_APP)
#include "shell/ZoltApplication.h"
#elif defined(ZOLT_TEST_WIDGETS)
#include <QApplication>
#elif defined(ZOLT_TEST_GUI_APP)
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include "common/NoMachineServices.h"
#include "common/PrivateHome.h"
#include "common/QuietBrowser.h"
#if defined(ZOLT_TEST_INSTALL_OUTPUT)
#include "output/InstallOutput.h"
#endif
#if defined(ZOLT_TEST_OWN_DISPLAY)
#include "common/OwnDisplay.h"
#endif

#if defined(__SANITIZE_THREAD__)
// Output work runs on threads of the sanitizer build's own pool, which stay; tests
// that run a checker program fork beside them and the child only starts the program.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

// Every test program gets a QCoreApplication so that posted events, locale
// and resource lookups behave as in the program; programs that draw and load
// fonts get a QGuiApplication, programs that test windows a QApplication
// (offscreen platform), the program that tests the application object that object.
int main(int argc, char **argv)
{
    // The program's own home comes first: no test may reach the user's settings,
    // folders or services, also none whose fixture forgets to give it its own.
    QTemporaryDir privateHome;
    if (!privateHome.isValid()) {
        std::fprintf(stderr, "Cannot make a home folder for the tests (%s); the tests would use the user's own.\n",
                     qPrintable(privateHome.errorString()));
        return 1;
    }
    zolt::test::UseProgramHome(privateHome.path());
    zolt::test::UseNoMachineServices(privateHome.path());
    // Each test program (and each shard of it) gets a temporary folder of its
    // own: import logs, downloads and the like are named after their files in
    // the user's temporary folder, and the shards run at the same time.
    QTemporaryDir privateTemp;
    if (privateTemp.isValid()) qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
    // A web engine a test starts (the map page) runs quiet, without its sandbox and GPU.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", zolt::test::webEngineTestFlags());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#if defined(ZOLT_TEST_OWN_DISPLAY)
    const zolt::test::OwnDisplay display;
#endif
#if defined(ZOLT_TEST_ZOLT_APP)
    TZoltApplication app(argc, argv);
#elif defined(ZOLT_TEST_WIDGETS)
    QApplication app(argc, argv);
#elif defined(ZOLT_TEST_GUI_APP)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
#if defined(ZOLT_TEST_INSTALL_OUTPUT)
    InstallOutput();
#endif
    // test.sh collects every shard's results (which tests skipped as root);
    // one file per program and shard, since the shards run at the same time.
    const QByteArray results = qgetenv("ZOLT_TEST_RESULTS");
    if (!results.isEmpty()) {
        const QByteArray shard = qgetenv("GTEST_SHARD_INDEX");
        ::testing::GTEST_FLAG(output) =
            "xml:" + results.toStdString() + "/" +
            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString() + "-" +
            (shard.isEmpty() ? std::string("all") : shard.toStdString()) + ".xml";
    }
    // The data paths compiled in are relative to the program's folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
