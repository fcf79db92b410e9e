#include "common/NoMachineServices.h"
#include "common/PrivateHome.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

// The test main's backstop for every test that does not think of it: before any test
// runs, the program's home, its settings and the machine's services are the test
// program's own, never the user's.
TEST(TestMain, TestsRunInTheProgramsOwnHome)
{
    const QString home = zolt::test::programHome();
    ASSERT_FALSE(home.isEmpty()) << "the test main gave the program no home of its own";
    ASSERT_TRUE(QFileInfo(home).isDir());
    const QString below = home + u'/';
    EXPECT_EQ(QDir::homePath(), home);
    for (const auto location : {QStandardPaths::HomeLocation, QStandardPaths::ConfigLocation,
                                QStandardPaths::GenericConfigLocation, QStandardPaths::AppDataLocation,
                                QStandardPaths::GenericDataLocation, QStandardPaths::CacheLocation,
                                QStandardPaths::AppLocalDataLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        EXPECT_TRUE(path == home || path.startsWith(below)) << path.toStdString();
    }
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
        const QSettings settings(QSettings::NativeFormat, scope, QStringLiteral("Quor"), QStringLiteral("Zolt"));
        EXPECT_TRUE(settings.fileName().startsWith(below)) << settings.fileName().toStdString();
    }
    // The services' addresses lead to a socket nothing listens on.
    const QByteArray socket = QFile::encodeName(zolt::test::noServiceSocket(home));
    EXPECT_FALSE(QFileInfo::exists(zolt::test::noServiceSocket(home)));
    for (const char *var : {"CUPS_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE", "DBUS_SESSION_BUS_ADDRESS",
                            "DBUS_SYSTEM_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"})
        EXPECT_TRUE(qgetenv(var).endsWith(socket)) << var << "=" << qgetenv(var).constData();
    EXPECT_EQ(qgetenv("JACK_DEFAULT_SERVER"), "zolt-tests-no-service");
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).startsWith(below));
}
