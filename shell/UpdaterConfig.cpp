/*
 * Keeps the updater's settings in one shared object, which holds the struct's defaults until
 * LoadUpdaterConfig overwrites every field.
 */
#include "shell/Updater.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QStandardPaths>

#ifndef ZOLT_UPDATE_URL
// This macro and the key below must expand to quoted strings, because the Literal wrappers join
// them at compile time.
#define ZOLT_UPDATE_URL ""
#endif
#ifndef ZOLT_UPDATE_PUBLIC_KEY
#define ZOLT_UPDATE_PUBLIC_KEY ""
#endif

TUpdaterConfig &UpdaterConfig()
{
    static TUpdaterConfig config;
    return config;
}

void LoadUpdaterConfig()
{
    TUpdaterConfig &c = UpdaterConfig();
    c.baseUrl = zolt::settings::readString({}, QStringLiteral("UpdateURL")).value_or(QStringLiteral(ZOLT_UPDATE_URL));
    c.publicKey = QByteArrayLiteral(ZOLT_UPDATE_PUBLIC_KEY);
    c.timeoutMs = 30000;
    c.downloadFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    c.programFolder = QCoreApplication::applicationDirPath();
}
