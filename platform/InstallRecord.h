#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What an installation leaves in the user's configuration: the record of the
// installed version, folder and language, and the manifest of every file it
// created with its size and SHA-256, so that uninstalling removes only what
// is unchanged.
namespace zolt::install
{

struct Record {
    QString version;
    QString installDir;
    QString language;
    QString layoutDir; // empty: the program's folder
};

// The record's file (a settings file "Quor/ZoltInstall" of the user) and the
// manifest beside it.
QString recordPath();
QString manifestPath();

std::optional<Record> readRecord();
bool writeRecord(const Record &record, QString *error);
// Removes record and manifest; missing ones are no error.
bool removeRecord(QString *error);

struct ManifestEntry {
    QString path;
    qint64 size = 0;
    QByteArray sha256; // lower-case hex
};

// The manifest's entries; empty when there is none. Lines that cannot be read
// are skipped.
QList<ManifestEntry> readManifest();
bool writeManifest(const QList<ManifestEntry> &entries, QString *error);
// Adds the file as it is now, replacing an entry of the same path; false when
// it cannot be read or the manifest cannot be written.
bool addToManifest(QList<ManifestEntry> &entries, const QString &path);
// The same on the stored manifest (the updater's files); does nothing when no
// installation is recorded.
bool appendToManifest(const QString &path, QString *error);

// Values the manifest keeps besides its files (the default program for GEDCOM
// files before the installation); writeManifest leaves them as they are.
std::optional<QString> readManifestValue(const QString &key);
bool writeManifestValue(const QString &key, const QString &value, QString *error);

} // namespace zolt::install
