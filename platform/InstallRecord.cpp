/*
 * Keeps two files in one folder: a settings file with the installed version, folder and language,
 * and a text manifest beside it. The manifest mixes value lines with file lines of digest, size
 * and path separated by tabs. Both kinds are rewritten as one whole file, so each writer first
 * reads the present manifest and carries the other kind over: writeManifest() keeps the value
 * lines, writeManifestValue() the file lines. Reading goes through manifestLines(), which gives an
 * empty list for a file it cannot open.
 */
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

// A value line: "=" key TAB value; file lines have three parts and never start so.
QList<QByteArray> manifestLines()
{
    QFile f(manifestPath());
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxManifest) return {};
    // The '\n' that ends the file yields one empty element at the end, which the users of this
    // list have to pass over.
    return f.readAll().split('\n');
}

QByteArray valueLines()
{
    QByteArray text;
    for (const QByteArray &line : manifestLines())
        if (line.startsWith('=')) text += line + '\n';
    return text;
}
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
    // Without this QSettings would also search the system-wide files, and their keys could pass
    // for an installation of this user.
    s.setFallbacksEnabled(false);
    if (s.allKeys().isEmpty()) return std::nullopt;
    Record r;
    r.version = s.value(QStringLiteral("Version")).toString();
    r.installDir = s.value(QStringLiteral("InstallDir")).toString();
    r.language = s.value(QStringLiteral("Language")).toString();
    r.layoutDir = s.value(QStringLiteral("LayoutDir")).toString();
    return r;
}

// LayoutDir is read by readRecord() but not written here; a value already in the file stays.
bool writeRecord(const Record &record, QString *error)
{
    QSettings s(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("ZoltInstall"));
    s.setFallbacksEnabled(false);
    s.setValue(QStringLiteral("Version"), record.version);
    s.setValue(QStringLiteral("InstallDir"), record.installDir);
    s.setValue(QStringLiteral("Language"), record.language);
    // QSettings writes later on its own; sync() forces it now so that status() can report a
    // failure.
    s.sync();
    if (s.status() != QSettings::NoError) {
        if (error) *error = QStringLiteral("Cannot write ") + s.fileName();
        return false;
    }
    return true;
}

bool removeRecord(QString *error)
{
    // A failure on the record does not stop the attempt on the manifest. If both fail, the error
    // names the manifest.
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
    for (const QByteArray &line : manifestLines()) {
        const QList<QByteArray> parts = line.split('\t');
        // Drops the empty last element and ordinary value lines, which have two parts.
        if (parts.size() != 3) continue;
        bool ok = false;
        ManifestEntry e;
        e.sha256 = parts[0];
        e.size = parts[1].toLongLong(&ok);
        e.path = QString::fromUtf8(parts[2]);
        // A SHA-256 is 32 bytes, so 64 hex digits. Relative paths are refused because they would
        // depend on the current folder.
        if (!ok || e.sha256.size() != 64 || !QDir::isAbsolutePath(e.path)) continue;
        entries.append(e);
    }
    return entries;
}

bool writeManifest(const QList<ManifestEntry> &entries, QString *error)
{
    // Has to be read before the file is replaced, or the values would be lost.
    QByteArray text = valueLines();
    for (const ManifestEntry &e : entries)
        text += e.sha256 + '\t' + QByteArray::number(e.size) + '\t' + e.path.toUtf8() + '\n';
    QDir().mkpath(QFileInfo(manifestPath()).absolutePath());
    return writeFileReplacing(manifestPath(), text, error);
}

// Changes only the list in memory; the caller stores it with writeManifest(). If the file cannot
// be read, the list stays as it was.
bool addToManifest(QList<ManifestEntry> &entries, const QString &path)
{
    ManifestEntry e;
    // The absolute form is what readManifest() accepts and what makes the comparison with older
    // entries work.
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

std::optional<QString> readManifestValue(const QString &key)
{
    // The tab belongs to the search text, so the key "ab" does not match a line of "abc".
    const QByteArray head = '=' + key.toUtf8() + '\t';
    for (const QByteArray &line : manifestLines())
        if (line.startsWith(head)) return QString::fromUtf8(line.mid(head.size()));
    return std::nullopt;
}

bool writeManifestValue(const QString &key, const QString &value, QString *error)
{
    const QByteArray head = '=' + key.toUtf8() + '\t';
    // A line break in the value would start a new manifest line, so it becomes a blank. The new
    // line goes first and older lines of the same key are left out below, which keeps one line per
    // key.
    QByteArray text = head + value.toUtf8().replace('\n', ' ') + '\n';
    for (const QByteArray &line : manifestLines())
        if (!line.isEmpty() && !line.startsWith(head)) text += line + '\n';
    QDir().mkpath(QFileInfo(manifestPath()).absolutePath());
    return writeFileReplacing(manifestPath(), text, error);
}

} // namespace zolt::install
