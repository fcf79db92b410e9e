#include "platform/InstallRecord.h"

#include "platform/FileInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace zolt::install
{

namespace
{
constexpr qint64 kMaxManifest = 4 * 1024 * 1024;
} // namespace

QString recordPath()
{
    QSettings s(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("ZoltInstall"));
    return s.fileName();
}

QString manifestPath()
{
    return QFileInfo(recordPath()).absolutePath() + QStringLiteral("/ZoltInstall.manifest");
}

std::optional<Record> readRecord()
{
    if (!QFileInfo(recordPath()).isFile()) return std::nullopt;
    QSettings s(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("ZoltInstall"));
    s.setFallbacksEnabled(false);
    if (s.allKeys().isEmpty()) return std::nullopt;
    Record r;
    r.version = s.value(QStringLiteral("Version")).toString();
    r.installDir = s.value(QStringLiteral("InstallDir")).toString();
    r.language = s.value(QStringLiteral("Language")).toString();
    r.layoutDir = s.value(QStringLiteral("LayoutDir")).toString();
    return r;
}

bool writeRecord(const Record &record, QString *error)
{
    QSettings s(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("ZoltInstall"));
    s.setFallbacksEnabled(false);
    s.setValue(QStringLiteral("Version"), record.version);
    s.setValue(QStringLiteral("InstallDir"), record.installDir);
    s.setValue(QStringLiteral("Language"), record.language);
    s.sync();
    if (s.status() != QSettings::NoError) {
        if (error) *error = QStringLiteral("Cannot write ") + s.fileName();
        return false;
    }
    return true;
}

bool removeRecord(QString *error)
{
    bool ok = true;
    for (const QString &p : {recordPath(), manifestPath()})
        if (QFileInfo::exists(p) && !QFile::remove(p)) {
            ok = false;
            if (error) *error = QStringLiteral("Cannot remove ") + p;
        }
    return ok;
}

QList<ManifestEntry> readManifest()
{
    QList<ManifestEntry> entries;
    QFile f(manifestPath());
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxManifest) return entries;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3) continue;
        bool ok = false;
        ManifestEntry e;
        e.sha256 = parts[0];
        e.size = parts[1].toLongLong(&ok);
        e.path = QString::fromUtf8(parts[2]);
        if (!ok || e.sha256.size() != 64 || !QDir::isAbsolutePath(e.path)) continue;
        entries.append(e);
    }
    return entries;
}

bool writeManifest(const QList<ManifestEntry> &entries, QString *error)
{
    QByteArray text;
    for (const ManifestEntry &e : entries)
        text += e.sha256 + '\t' + QByteArray::number(e.size) + '\t' + e.path.toUtf8() + '\n';
    QDir().mkpath(QFileInfo(manifestPath()).absolutePath());
    return writeFileReplacing(manifestPath(), text, error);
}

bool addToManifest(QList<ManifestEntry> &entries, const QString &path)
{
    ManifestEntry e;
    e.path = QFileInfo(path).absoluteFilePath();
    if (!fileDigest(e.path, &e.size, &e.sha256)) return false;
    for (ManifestEntry &old : entries)
        if (old.path == e.path) {
            old = e;
            return true;
        }
    entries.append(e);
    return true;
}

bool appendToManifest(const QString &path, QString *error)
{
    if (!readRecord()) return true;
    QList<ManifestEntry> entries = readManifest();
    if (!addToManifest(entries, path)) {
        if (error) *error = QStringLiteral("Cannot read ") + path;
        return false;
    }
    return writeManifest(entries, error);
}

} // namespace zolt::install
