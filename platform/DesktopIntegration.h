#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The program's place in the user's desktop: the menu entry (with an Uninstall
// action), the GEDCOM file type with its icons, and the program that opens
// *.ged files. Everything goes below the user's own XDG folders; nothing needs
// elevation.
namespace zolt::desktop
{

// $XDG_DATA_HOME, or ~/.local/share.
QString dataHome();
// The user's desktop folder when there is one (never the home folder itself).
QString desktopFolder();

// One argument of an Exec line: quoted by the desktop-entry rules when it holds
// a reserved character, with "%" doubled. Not yet escaped as a string value.
QString quoteExecArgument(const QString &argument);
// A string value of a desktop file: backslashes, tabs and line ends escaped.
QString escapeValue(const QString &value);

struct Entry {
    QString program;      // absolute path of the installed program
    QString name;         // "Zolt!"
    QString comment;      // one line about the program
    QString uninstallName; // caption of the Uninstall action
    QByteArray appIcon;   // SVG
    QByteArray fileIcon;  // SVG of the GEDCOM file type
};

inline constexpr const char *kDesktopFileName = "zolt.desktop";
inline constexpr const char *kMimeType = "application/x-gedcom";

// The text of zolt.desktop; empty when the program path cannot be written into
// an Exec line (a line break in it).
QByteArray desktopFile(const Entry &entry);
QByteArray mimePackage();

// Writes the menu entry (and its copy on the desktop), the MIME package and the
// icons, then runs the desktop's tools and makes zolt.desktop the default for
// GEDCOM files. written gets every file written; problems every step that
// failed. False when a file could not be written.
bool install(const Entry &entry, QStringList *written, QStringList *problems);

// Runs the desktop's tools again after files were removed; problems as above.
void refresh(QStringList *problems);

// The user's mimeapps.list ($XDG_CONFIG_HOME, or ~/.config), where the desktop
// keeps the program that opens each file type.
QString mimeAppsPath();
// The value of the GEDCOM type's line in the [Default Applications] group of
// mimeapps.list; nullopt when there is no such line.
std::optional<QString> defaultApplication();
// Sets that line to value, or removes it for nullopt, leaving every other line
// as it is; a file that would only get the line removed is left alone.
bool setDefaultApplication(const std::optional<QString> &value, QString *error);

// The paths install() writes (for removal by name).
QStringList installedPaths();

// Runs program with arguments (no shell), waiting at most timeoutMs. False with
// a reason when it cannot start, times out (it is then killed) or fails;
// output gets what it printed.
bool runTool(const QString &program, const QStringList &arguments, int timeoutMs, QString *error,
             QByteArray *output = nullptr);

} // namespace zolt::desktop
