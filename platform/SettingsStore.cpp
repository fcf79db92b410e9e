/*
 * Keeps each setting in one of two places, the user's QSettings or an INI file beside the
 * executable. A single read or write looks first for an open WriteBatch, then tests for the
 * portable file, and otherwise uses the user's settings. Outside a batch each call opens its place
 * afresh and a write is stored before it returns; in a batch the calls share one BatchState,
 * stored by finish. The overrides and the batch pointer are process-wide statics without a lock,
 * so calls must not overlap between threads.
 */
#include "platform/SettingsStore.h"

#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zolt::settings
{

namespace
{

QString &executableOverride()
{
    static QString path;
    return path;
}

QString &mountRootOverride()
{
    static QString root;
    return root;
}

const QString kPortableSection = QStringLiteral("Zolt");

// The INI file has no entries outside a section here, so an empty section becomes "Zolt". In that
// file "" and "Zolt" are therefore the same place, while in QSettings they are the top level and a
// group.
QString portableSection(const QString &section)
{
    return section.isEmpty() ? kPortableSection : section;
}

// QSettings hands back a value with commas as a list when the file was
// written by hand; the stored text is the list joined again.
std::optional<QString> variantText(const QVariant &v)
{
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
    return v.toString();
}

// Spaces around the number are allowed, so " 42 " gives 42; "4x", an empty text or a number beyond
// int gives nothing instead of 0.
std::optional<int> integerText(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    bool ok = false;
    const int n = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// A settings file without keys still counts as existing, so removing the last key does not bring
// the older product's values back.
bool productKeyExists(QSettings &s)
{
    return !s.allKeys().isEmpty() || QFileInfo::exists(s.fileName());
}

// The user's settings of the product, opened at the section; nothing when
// neither product has the key or section.
std::optional<QString> userValue(const QString &section, const QString &name)
{
    for (const char *product : {"Zolt", "Kindrel"}) {
        QSettings s(QSettings::UserScope, QStringLiteral("Quor"), QLatin1String(product));
        // Without this QSettings would also search the organisation-wide and system-wide settings,
        // and productKeyExists would count their keys.
        s.setFallbacksEnabled(false);
        if (!productKeyExists(s)) continue;
        if (!section.isEmpty()) {
            if (!s.childGroups().contains(section)) continue;
            s.beginGroup(section);
        }
        // The first product that has the section ends the search, even when the name is missing in
        // it. With section "A" in both products and the name only in "Kindrel", the result is
        // nothing.
        return variantText(s.value(name));
    }
    return std::nullopt;
}

bool syncUser(QSettings &s, QString *error)
{
    // An explicit sync is what brings a write failure out while it can still be reported; the
    // destructor of QSettings would store the values silently.
    s.sync();
    if (s.status() == QSettings::NoError) return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2")
                     .arg(s.fileName(), s.status() == QSettings::AccessError
                                            ? QStringLiteral("the file or its folder is not writable")
                                            : QStringLiteral("the file is damaged"));
    return false;
}

// Writes go to "Zolt" only and leave the older product as it is. A section first created here is
// from then on read from "Zolt", as userValue stops at the first product that has it.
template <typename Change>
bool changeUser(const QString &section, Change change, QString *error)
{
    QSettings s(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("Zolt"));
    s.setFallbacksEnabled(false);
    if (!section.isEmpty()) s.beginGroup(section);
    change(s);
    return syncUser(s, error);
}

template <typename Change>
bool changePortable(Change change, QString *error)
{
    const QString path = portableFilePath();
    IniFile ini;
    QString reason;
    // A file that exists but cannot be loaded stops the change, as saving would replace its
    // contents with this one entry. A file that has vanished since the mode was tested does not
    // stop it.
    if (!ini.load(path, &reason) && QFileInfo::exists(path)) {
        if (error) *error = reason;
        return false;
    }
    // An exception from the change becomes an ordinary failure, and the file on disk stays as it
    // was.
    try {
        change(ini);
    } catch (const std::exception &e) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    // An unmodified document is not saved, so such a call succeeds even where the file is
    // read-only.
    if (!ini.isModified()) return true;
    return ini.save(path, error);
}

// Only one of the two copies is in use: user is set when portable is false and stays null
// otherwise, when ini holds the entries.
struct BatchState {
    bool portable = false;
    std::unique_ptr<QSettings> user;
    IniFile ini;
    QString path;
    QString error;           // the first failure
    bool unreadable = false; // the portable file exists but could not be read
};

// Null means that no batch is open. The reference lets the constructor set the pointer and finish
// clear it.
BatchState *&batch()
{
    static BatchState *state = nullptr;
    return state;
}

// Needs an open batch that is not portable. The one QSettings object serves every section, so the
// group left by the previous call is closed first; otherwise "B" after "A" would end up as "A/B".
QSettings &batchUser(const QString &section)
{
    QSettings &s = *batch()->user;
    while (!s.group().isEmpty())
        s.endGroup();
    if (!section.isEmpty()) s.beginGroup(section);
    return s;
}

// Applies a change to the open copy of a batch; false when there is no batch.
template <typename UserChange, typename IniChange>
bool inBatch(UserChange user, IniChange ini, const QString &section)
{
    BatchState *b = batch();
    if (!b) return false;
    if (!b->portable) {
        user(batchUser(section));
        return true;
    }
    try {
        ini(b->ini);
    } catch (const std::exception &e) {
        // Only the first failure is kept. The caller still gets true, since the batch has taken
        // the change; finish reports the error.
        if (b->error.isEmpty())
            b->error = QStringLiteral("Cannot write %1: %2").arg(b->path, QString::fromUtf8(e.what()));
    }
    return true;
}

std::optional<QString> portableValue(const QString &section, const QString &name)
{
    IniFile ini;
    if (!ini.load(portableFilePath())) return std::nullopt;
    const QString s = portableSection(section);
    // hasKey tells a missing entry from one stored with an empty value.
    if (!ini.hasKey(s, name)) return std::nullopt;
    return ini.value(s, name);
}

} // namespace

// Both overrides are replaced together: leaving out mountRoot clears an earlier one, and an empty
// path restores the running program.
void setExecutablePath(const QString &path, const QString &mountRoot)
{
    executableOverride() = path;
    mountRootOverride() = mountRoot;
}

QString executablePath()
{
    const QString &p = executableOverride();
    return p.isEmpty() ? QCoreApplication::applicationFilePath() : p;
}

QString portableFilePath()
{
    const QFileInfo exe(executablePath());
    QString name = exe.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes, so "zolt.exe" gives "zolt.MobileSettings". A leading dot is
    // part of the name: ".zolt" gives ".zolt.MobileSettings".
    if (dot > 0) name.truncate(dot);
    return exe.dir().filePath(name + QStringLiteral(".MobileSettings"));
}

bool portableMode()
{
    return QFileInfo(portableFilePath()).isFile();
}

bool createPortableFile(QString *error)
{
    const QString path = portableFilePath();
    if (QFileInfo::exists(path)) return true;
    QFile f(path);
    // NewOnly makes the open fail if the file has appeared since the test above, so existing
    // settings are never truncated.
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("Cannot create %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QString portableDriveRoot()
{
    QString root = mountRootOverride();
    if (root.isEmpty()) root = QStorageInfo(QFileInfo(executablePath()).absolutePath()).rootPath();
    // Trailing slashes go because encodePortablePath adds its own: "/media/stick/" becomes
    // "/media/stick". A lone "/" survives the loop and is returned as empty.
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root == u"/" ? QString() : root;
}

QString encodePortablePath(const QString &path)
{
    const QString root = portableDriveRoot();
    if (root.isEmpty()) return path;
    if (path == root) return QStringLiteral("*:");
    // The added slash keeps a sibling out: with root "/media/stick", "/media/stick/a.txt" becomes
    // "*:/a.txt" but "/media/stick2/a.txt" stays.
    if (path.startsWith(root + u'/')) return QStringLiteral("*:") + path.mid(root.size());
    return path;
}

QString decodePortablePath(const QString &value)
{
    if (!value.startsWith(QStringLiteral("*:"))) return value;
    const QString root = portableDriveRoot();
    QString rest = value.mid(2);
    // Backslashes are converted only after the "*:" test, so other values keep theirs. With root
    // "/media/stick", "*:\docs\a" gives "/media/stick/docs/a", and so does "*:docs\a" through the
    // slash put in front below.
    rest.replace(u'\\', u'/');
    if (rest.isEmpty() || rest == u"/") return root.isEmpty() ? QStringLiteral("/") : root;
    if (!rest.startsWith(u'/')) rest.prepend(u'/');
    return root + rest;
}

std::optional<QString> readString(const QString &section, const QString &name)
{
    // The open copy is read first so that a batch sees its own unsaved writes; userValue with its
    // older product is not asked.
    if (BatchState *b = batch()) {
        if (!b->portable) return variantText(batchUser(section).value(name));
        const QString s = portableSection(section);
        return b->ini.hasKey(s, name) ? std::optional<QString>(b->ini.value(s, name)) : std::nullopt;
    }
    return portableMode() ? portableValue(section, name) : userValue(section, name);
}

std::optional<int> readInteger(const QString &section, const QString &name)
{
    return integerText(readString(section, name));
}

bool writeString(const QString &section, const QString &name, const QString &value, QString *error)
{
    // Both changes are passed, but inBatch runs only the one for the batch's place. True means
    // that the batch took the value, not that it is stored.
    if (inBatch([&](QSettings &s) { s.setValue(name, value); },
                [&](IniFile &ini) { ini.setValue(portableSection(section), name, value); }, section))
        return true;
    if (portableMode())
        return changePortable([&](IniFile &ini) { ini.setValue(portableSection(section), name, value); },
                              error);
    return changeUser(section, [&](QSettings &s) { s.setValue(name, value); }, error);
}

bool writeInteger(const QString &section, const QString &name, int value, QString *error)
{
    if (inBatch([&](QSettings &s) { s.setValue(name, value); },
                [&](IniFile &ini) { ini.setIntValue(portableSection(section), name, value); }, section))
        return true;
    if (portableMode())
        return changePortable(
            [&](IniFile &ini) { ini.setIntValue(portableSection(section), name, value); }, error);
    return changeUser(section, [&](QSettings &s) { s.setValue(name, value); }, error);
}

bool deleteKey(const QString &section, const QString &name, QString *error)
{
    if (inBatch([&](QSettings &s) { s.remove(name); },
                [&](IniFile &ini) { ini.removeKey(portableSection(section), name); }, section))
        return true;
    if (portableMode())
        return changePortable([&](IniFile &ini) { ini.removeKey(portableSection(section), name); },
                              error);
    QSettings probe(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("Zolt"));
    probe.setFallbacksEnabled(false);
    if (!section.isEmpty()) probe.beginGroup(section);
    if (!probe.contains(name)) return true; // nothing to write, nothing to fail
    return changeUser(section, [&](QSettings &s) { s.remove(name); }, error);
}

WriteBatch::WriteBatch()
{
    // The assertion acts in debug builds only; the caller must see to it that no second batch
    // starts.
    Q_ASSERT(!batch());
    auto *b = new BatchState;
    b->portable = portableMode();
    b->path = portableFilePath();
    if (b->portable) {
        QString reason;
        // The batch starts even when the file is unreadable. Writes are still accepted, and finish
        // then fails with this reason.
        if (!b->ini.load(b->path, &reason) && QFileInfo::exists(b->path)) {
            b->error = reason;
            b->unreadable = true;
        }
    } else {
        b->user = std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Quor"),
                                              QStringLiteral("Zolt"));
        b->user->setFallbacksEnabled(false);
    }
    batch() = b;
}

// A failure here has nowhere to go, so a caller that needs the result must call finish first; the
// destructor then finds no batch.
WriteBatch::~WriteBatch()
{
    if (batch()) finish();
}

bool WriteBatch::finish(QString *error)
{
    // The pointer is cleared before storing, so later calls go straight to the settings again, and
    // the state is freed on every return. A second finish finds nothing and returns true.
    std::unique_ptr<BatchState> b(std::exchange(batch(), nullptr));
    if (!b) return true;
    // A change that failed earlier does not hold back the others: they are still saved, but the
    // result is false with that first reason.
    QString failure = b->error;
    if (b->portable) {
        QString reason;
        // A file that could not be read is not overwritten with the batch alone.
        if (!b->unreadable && b->ini.isModified() && !b->ini.save(b->path, &reason) && failure.isEmpty())
            failure = reason;
    } else if (!syncUser(*b->user, &failure) && failure.isEmpty()) {
        failure = QStringLiteral("Cannot write %1").arg(b->user->fileName());
    }
    if (!failure.isEmpty() && error) *error = failure;
    return failure.isEmpty();
}

QList<QPair<QString, QString>> sectionEntries(const QString &section)
{
    QList<QPair<QString, QString>> entries;
    if (portableMode()) {
        IniFile ini;
        if (!ini.load(portableFilePath())) return entries;
        for (const auto &[name, raw] : ini.sectionValues(section))
            entries.append({name, QString::fromUtf8(raw)});
        return entries;
    }
    QSettings s(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("Zolt"));
    s.setFallbacksEnabled(false);
    // Only top-level groups are listed by childGroups, so an empty or nested section name gives no
    // entries.
    if (!s.childGroups().contains(section)) return entries;
    s.beginGroup(section);
    for (const QString &key : s.childKeys())
        entries.append({key, variantText(s.value(key)).value_or(QString())});
    return entries;
}

} // namespace zolt::settings
