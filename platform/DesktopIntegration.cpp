/*
 * Registers the program with the user's desktop by writing menu entries, a MIME type and icons
 * below the user's data folder, then running the desktop's own tools to take them up. install
 * builds the entry text first and stops if there is none; otherwise it writes the files, refreshes
 * the databases and makes the program the default for GEDCOM files. installedPaths names the same
 * files, so both must change together. The default can also be read and edited directly in
 * mimeapps.list. Failures come back as texts.
 */
#include "platform/DesktopIntegration.h"

#include "platform/FileInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zolt::desktop
{

namespace
{

constexpr int kToolTimeoutMs = 20000;

QString homeFolder()
{
    return QDir::homePath();
}

QString appsFolder()
{
    return dataHome() + QStringLiteral("/applications");
}

QString mimeFolder()
{
    return dataHome() + QStringLiteral("/mime");
}

QString mimePackagePath()
{
    return mimeFolder() + QStringLiteral("/packages/zolt-gedcom.xml");
}

QString appIconPath()
{
    return dataHome() + QStringLiteral("/icons/hicolor/scalable/apps/zolt.svg");
}

QString fileIconPath()
{
    return dataHome() + QStringLiteral("/icons/hicolor/scalable/mimetypes/application-x-gedcom.svg");
}

// A path enters written only after its file is in place, so the list stays exact when another
// write fails. Both lists must be non-null.
bool writeOne(const QString &path, const QByteArray &bytes, QStringList *written, QStringList *problems)
{
    QString error;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        problems->append(QStringLiteral("Cannot create the folder of ") + path);
        return false;
    }
    if (!writeFileReplacing(path, bytes, &error)) {
        problems->append(error);
        return false;
    }
    written->append(path);
    return true;
}

} // namespace

QString dataHome()
{
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored: with XDG_DATA_HOME set to "share" the result is still
    // .local/share below the home folder.
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) return QDir::cleanPath(env);
    return homeFolder() + QStringLiteral("/.local/share");
}

QString desktopFolder()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt can give the home folder itself when there is no separate desktop folder. An entry must
    // not land there, so the answer is then empty, as for a folder that does not exist.
    if (d.isEmpty() || QDir::cleanPath(d) == QDir::cleanPath(homeFolder()) || !QFileInfo(d).isDir()) return {};
    return d;
}

// This covers only the quoting of the Exec command; desktopFile runs escapeValue over the result
// as a second layer. An argument a$b becomes "a\$b" here, quotes included, and "a\\$b" after
// escapeValue.
QString quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        if (reserved.contains(c)) quote = true;
    QString out;
    if (quote) out += u'"';
    for (QChar c : argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) out += u'\\';
        // A percent sign starts a field code such as %f, so it is doubled whether or not the
        // argument is quoted: 50%off becomes 50%%off.
        if (c == u'%') out += u'%';
        out += c;
    }
    if (quote) out += u'"';
    return out;
}

QString escapeValue(const QString &value)
{
    QString out;
    for (QChar c : value) {
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\t') out += QStringLiteral("\\t");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else out += c;
    }
    return out;
}

QByteArray desktopFile(const Entry &entry)
{
    if (entry.program.contains(u'\n') || entry.program.contains(u'\r')) return {};
    const QString exec = escapeValue(quoteExecArgument(entry.program));
    auto plain = [](const QString &s) { return escapeValue(QString(s).replace(u'\n', u' ')); };
    QString t;
    t += QStringLiteral("[Desktop Entry]\n");
    t += QStringLiteral("Type=Application\n");
    t += QStringLiteral("Version=1.4\n");
    t += QStringLiteral("Name=") + plain(entry.name) + u'\n';
    t += QStringLiteral("Comment=") + plain(entry.comment) + u'\n';
    t += QStringLiteral("Exec=") + exec + QStringLiteral(" %f\n");
    t += QStringLiteral("Icon=zolt\n");
    t += QStringLiteral("Terminal=false\n");
    t += QStringLiteral("Categories=Office;\n");
    t += QStringLiteral("MimeType=application/x-gedcom;\n");
    t += QStringLiteral("Actions=Uninstall;\n");
    t += QStringLiteral("\n[Desktop Action Uninstall]\n");
    t += QStringLiteral("Name=") + plain(entry.uninstallName) + u'\n';
    t += QStringLiteral("Exec=") + exec + QStringLiteral(" -uninstall\n");
    return t.toUtf8();
}

// The icon name must match the file name in fileIconPath without .svg, and the type name the one
// in desktopFile's MimeType line.
QByteArray mimePackage()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-gedcom\">\n"
        "    <comment>GEDCOM family tree</comment>\n"
        "    <icon name=\"application-x-gedcom\"/>\n"
        "    <glob pattern=\"*.ged\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n");
}

QStringList installedPaths()
{
    QStringList paths{appsFolder() + u'/' + QLatin1String(kDesktopFileName), mimePackagePath(), appIconPath(),
                      fileIconPath()};
    const QString desk = desktopFolder();
    if (!desk.isEmpty()) paths.append(desk + u'/' + QLatin1String(kDesktopFileName));
    return paths;
}

// error is set only on failure and may be null, as may output, which is filled even when the tool
// ends with a failing code. The timeout counts separately for the start and the run, so a call can
// block for about twice timeoutMs, plus a second after a kill.
bool runTool(const QString &program, const QStringList &arguments, int timeoutMs, QString *error,
             QByteArray *output)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        if (error) *error = program + QStringLiteral(" was not found");
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, arguments);
    if (!p.waitForStarted(timeoutMs)) {
        if (error) *error = program + QStringLiteral(": ") + p.errorString();
        return false;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        if (error) *error = program + QStringLiteral(" did not end in time");
        return false;
    }
    const QByteArray out = p.readAll();
    if (output) *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(" failed (%1): ").arg(p.exitCode()) +
                     QString::fromLocal8Bit(out).trimmed().left(300);
        return false;
    }
    return true;
}

QString mimeAppsPath()
{
    const QString env = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString config =
        !env.isEmpty() && QDir::isAbsolutePath(env) ? QDir::cleanPath(env) : homeFolder() + QStringLiteral("/.config");
    return config + QStringLiteral("/mimeapps.list");
}

namespace
{

bool isGroupLine(const QByteArray &line)
{
    return line.trimmed().startsWith('[');
}

bool isDefaultsGroup(const QByteArray &line)
{
    return line.trimmed() == "[Default Applications]";
}

// The value when line is the GEDCOM type's key line.
std::optional<QByteArray> gedcomValue(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || line.left(eq).trimmed() != kMimeType) return std::nullopt;
    return line.mid(eq + 1).trimmed();
}

} // namespace

// Nothing comes back for a file that is missing, unreadable or without the key; a key with nothing
// after its equals sign gives an empty string instead.
std::optional<QString> defaultApplication()
{
    QFile f(mimeAppsPath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    bool inDefaults = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (isGroupLine(line)) inDefaults = isDefaultsGroup(line);
        else if (inDefaults)
            if (const auto value = gedcomValue(line)) return QString::fromUtf8(*value);
    }
    return std::nullopt;
}

// Without a value, the GEDCOM lines of the default group are removed; with one, the first is
// replaced and further ones are dropped. Other lines keep their order, and the file stays
// untouched when there is nothing to remove.
bool setDefaultApplication(const std::optional<QString> &value, QString *error)
{
    const QString path = mimeAppsPath();
    QByteArray text;
    {
        QFile f(path);
        // An existing file that cannot be read ends the call, since going on with empty text would
        // wipe the user's other defaults.
        if (f.exists() && !f.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("Cannot read ") + path;
            return false;
        }
        if (f.isOpen()) text = f.readAll();
        else if (!value) return true;
    }
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QByteArray entry = value ? QByteArray(kMimeType) + '=' + value->toUtf8() : QByteArray();
    QList<QByteArray> out;
    bool inDefaults = false, changed = false, placed = false;
    qsizetype groupEnd = -1; // where a new line of the group goes
    for (const QByteArray &line : std::as_const(lines)) {
        if (isGroupLine(line)) {
            inDefaults = isDefaultsGroup(line);
            if (inDefaults) groupEnd = out.size() + 1;
        } else if (inDefaults) {
            if (gedcomValue(line)) {
                // The new value takes the place of the first such line.
                changed = true;
                if (value && !placed) {
                    out.append(entry);
                    placed = true;
                }
                continue;
            }
            // Blank lines do not move the insertion point, so a new line lands before the gap to
            // the next group. For a header, one entry, a blank and another header, groupEnd goes
            // from 1 to 2 and stays there.
            if (!line.trimmed().isEmpty()) groupEnd = out.size() + 1;
        }
        out.append(line);
    }
    if (value && !placed) {
        // Without a default group one is added at the end, behind a blank line unless the file is
        // empty or already ends with one.
        if (groupEnd < 0) {
            if (!out.isEmpty() && !out.last().trimmed().isEmpty()) out.append(QByteArray());
            out.append("[Default Applications]");
            out.append(entry);
        } else {
            out.insert(groupEnd, entry);
        }
        changed = true;
    }
    if (!changed) return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileReplacing(path, out.join('\n') + '\n', error);
}

// Each tool runs only when its folder exists; a missing folder means nothing to do, not a problem.
void refresh(QStringList *problems)
{
    QString error;
    if (QFileInfo(mimeFolder() + QStringLiteral("/packages")).isDir() &&
        !runTool(QStringLiteral("update-mime-database"), {mimeFolder()}, kToolTimeoutMs, &error))
        problems->append(error);
    if (QFileInfo(appsFolder()).isDir() &&
        !runTool(QStringLiteral("update-desktop-database"), {appsFolder()}, kToolTimeoutMs, &error))
        problems->append(error);
}

// The result covers the written files alone: a failing tool only adds to problems. Files already
// written stay when another one fails.
bool install(const Entry &entry, QStringList *written, QStringList *problems)
{
    const QByteArray desktop = desktopFile(entry);
    if (desktop.isEmpty()) {
        problems->append(QStringLiteral("The program's path cannot be written into a menu entry: ") + entry.program);
        return false;
    }
    bool ok = writeOne(appsFolder() + u'/' + QLatin1String(kDesktopFileName), desktop, written, problems);
    const QString desk = desktopFolder();
    // The call stands left of "&& ok" so that each file is still tried after an earlier failure.
    if (!desk.isEmpty()) ok = writeOne(desk + u'/' + QLatin1String(kDesktopFileName), desktop, written, problems) && ok;
    ok = writeOne(mimePackagePath(), mimePackage(), written, problems) && ok;
    ok = writeOne(appIconPath(), entry.appIcon, written, problems) && ok;
    ok = writeOne(fileIconPath(), entry.fileIcon, written, problems) && ok;
    refresh(problems);
    QString error;
    if (!runTool(QStringLiteral("xdg-mime"),
                 {QStringLiteral("default"), QLatin1String(kDesktopFileName), QLatin1String(kMimeType)},
                 kToolTimeoutMs, &error))
        problems->append(error);
    return ok;
}

} // namespace zolt::desktop
