#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace zolt::test
{

// The test program's own home folder: its settings, data, cache and desktop
// folders. The test main makes it before anything else runs, so that no test,
// whether or not its fixture thinks of it, reads or writes the user's own.
inline QString &programHome()
{
    static QString home;
    return home;
}

// Points the settings' user and machine paths at the program's home (after a
// test that moved them to a folder of its own).
inline void UseProgramSettingsPaths()
{
    const QString config = programHome() + QStringLiteral("/.config");
    const QString machine = programHome() + QStringLiteral("/machine");
    for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(f, QSettings::UserScope, config);
        QSettings::setPath(f, QSettings::SystemScope, machine);
    }
}

// Makes home the program's home: HOME, the desktop's user folders and the
// settings' paths point below it.
inline void UseProgramHome(const QString &home)
{
    programHome() = home;
    const struct {
        const char *var, *sub;
    } folders[] = {{"XDG_CONFIG_HOME", "/.config"},
                   {"XDG_DATA_HOME", "/.local/share"},
                   {"XDG_CACHE_HOME", "/.cache"},
                   {"XDG_STATE_HOME", "/.local/state"}};
    qputenv("HOME", QFile::encodeName(home));
    for (const auto &f : folders) {
        const QString path = home + QLatin1String(f.sub);
        QDir().mkpath(path);
        qputenv(f.var, QFile::encodeName(path));
    }
    UseProgramSettingsPaths();
}

// A settings folder of a test's own for as long as it lives; the program's
// settings paths afterwards.
class OwnSettingsFolder
{
public:
    OwnSettingsFolder()
    {
        for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(f, QSettings::UserScope, m_dir.filePath(QStringLiteral("user")));
            QSettings::setPath(f, QSettings::SystemScope, m_dir.filePath(QStringLiteral("machine")));
        }
    }
    ~OwnSettingsFolder() { UseProgramSettingsPaths(); }
    OwnSettingsFolder(const OwnSettingsFolder &) = delete;
    OwnSettingsFolder &operator=(const OwnSettingsFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The user's settings file of the product.
    QString userFile(const char *product = "Zolt") const
    {
        return m_dir.filePath(QStringLiteral("user/Quor/%1.conf").arg(QLatin1String(product)));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace zolt::test
