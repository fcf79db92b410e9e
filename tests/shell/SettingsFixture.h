#pragma once

#include "common/PrivateHome.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "platform/SettingsStore.h"
#include "shell/CommandLine.h"
#include "shell/MainSettings.h"
#include "shell/ZoltApplication.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zolt::test
{

// Each test gets its own settings folder and a program in a temporary folder
// that lies on a "drive" mounted at that folder, so that tests start from no
// settings and leave none behind for the next.
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test mode alone puts the data folders under ~/.qttest, which tests
        // running in parallel would share.
        m_savedHome = qgetenv("HOME");
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("home"));
        qputenv("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        // The desktop's tools that tests run find their folders here too.
        for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            m_savedXdg.append({var, qgetenv(var)});
            const QString sub = QStringLiteral("home/xdg/") + QString::fromLatin1(var).mid(4).toLower();
            QDir(m_dir.path()).mkpath(sub);
            qputenv(var, QFile::encodeName(m_dir.filePath(sub)));
        }
        QStandardPaths::setTestModeEnabled(true);
        QDir(m_dir.path()).mkpath(QStringLiteral("drive/bin"));
        QDir(m_dir.path()).mkpath(QStringLiteral("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("user")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                           m_dir.filePath(QStringLiteral("machine")));
        zolt::settings::setExecutablePath(m_dir.filePath(QStringLiteral("drive/bin/zolt")),
                                          m_dir.filePath(QStringLiteral("drive")));
    }

    void TearDown() override
    {
        zolt::settings::setExecutablePath({});
        QStandardPaths::setTestModeEnabled(false);
        qputenv("HOME", m_savedHome);
        for (const auto &[var, value] : std::as_const(m_savedXdg)) {
            if (value.isNull()) qunsetenv(var);
            else qputenv(var, value);
        }
        m_savedXdg.clear();
        UseProgramSettingsPaths();
    }

    // The program's start as main() makes it, without the splash, with fresh
    // settings and no command line, in English.
    static void StartProgramAsMainDoes()
    {
        qputenv("ZOLT_NO_SPLASH", "1");
        ResetShellSettings();
        HandsOff = InstalledFromCommandLine = false;
        StartFile.clear();
        InitZoltProgram();
        LoadLanguageFile(lngENGLISH, QString());
    }

    QString drive() const { return m_dir.filePath(QStringLiteral("drive")); }
    QString portableFile() const { return m_dir.filePath(QStringLiteral("drive/bin/zolt.MobileSettings")); }
    QString userFile(const char *product = "Zolt") const
    {
        return m_dir.filePath(QStringLiteral("user/Quor/%1.conf").arg(QLatin1String(product)));
    }

    void setPortable(bool on)
    {
        if (on)
            ASSERT_TRUE(zolt::settings::createPortableFile());
        else
            QFile::remove(portableFile());
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QByteArray m_savedHome;
    QList<QPair<const char *, QByteArray>> m_savedXdg;
};

} // namespace zolt::test
