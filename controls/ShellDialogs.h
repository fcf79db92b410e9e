#pragma once

#include <QString>

#include <functional>
#include <optional>

class QUrl;
class QWidget;

// The file dialogs of the main window, replaceable in tests. Filters come in
// the form "description|mask;mask|description|mask"; the chosen filter is
// reported by its number counted from 1.
struct TFileChoice {
    QString fileName;
    int filterIndex = 1;
};

class IShellFileDialogs
{
public:
    virtual ~IShellFileDialogs() = default;
    // Empty for Cancel.
    virtual std::optional<TFileChoice> Open(QWidget *parent, const QString &filter, const QString &folder) = 0;
    virtual std::optional<TFileChoice> Save(QWidget *parent, const QString &filter, const QString &folder,
                                            const QString &defaultSuffix) = 0;
};

// Opens a local file with the desktop's program for it; false when that failed.
class IDesktopOpener
{
public:
    virtual ~IDesktopOpener() = default;
    virtual bool OpenFile(const QString &fileName) = 0;
    // The same, for callers that tell the user: failed runs, at once or later on
    // this thread, when nothing could show the file.
    virtual void Open(const QString &fileName, std::function<void()> failed)
    {
        if (!OpenFile(fileName) && failed) failed();
    }
};

// Hands a local file or an address to the desktop's opener, as one argument and
// without a shell, and does not wait for it. failed runs on this thread when the
// opener could not start or ended with a failure (no program for the type) while
// it was watched; one still running then is taken to show the file, as on desktops
// where it lasts as long as the viewer. False when it failed at once.
bool LaunchWithDesktop(const QUrl &url, std::function<void()> failed);
// The same for an address or folder the user chose: when nothing could show it,
// a message over parent (while it lives) names it.
bool LaunchWithDesktopOrTell(const QUrl &url, QWidget *parent);

// The folder a file dialog for one kind of file starts in: the folder last
// used for that kind, else the folder of the open tree's file, else the
// personal (documents) folder; never the program's working folder. Only
// folders that exist count.
QString DialogStartFolder(const QString &kind);
// Keeps the folder of a file (or the folder itself) chosen in a dialog of that
// kind for the next dialog of the kind.
void RememberDialogFolder(const QString &kind, const QString &chosen);
// The kinds of files whose dialogs keep their own folder.
inline constexpr char DialogFolderTree[] = "Tree";     // trees and GEDCOM files
inline constexpr char DialogFolderMedia[] = "Media";   // pictures, sounds, scanned folders
inline constexpr char DialogFolderExport[] = "Export"; // PDF, map and text files written

// "desc|*.a;*.b|all|*.*" in Qt's form "desc (*.a *.b);;all (*)"; a description
// that already names its masks in brackets is not given them twice.
QString QtFileFilter(const QString &barFilter);

// The name a save dialog gives back: a name whose extension is one of the filter's
// types stays as typed; any other gets the first mask of the chosen type appended,
// so that the chosen type decides ("kchart2" with "*.bmp" chosen: "kchart2.bmp").
// chosen counts from 1; a chosen type without an extension of its own ("*.*")
// appends fallbackSuffix, when given.
QString SaveNameWithType(const QString &name, const QString &barFilter, int chosen,
                         const QString &fallbackSuffix = QString());

// QFileDialog and QDesktopServices.
class TQtFileDialogs : public IShellFileDialogs
{
public:
    std::optional<TFileChoice> Open(QWidget *parent, const QString &filter, const QString &folder) override;
    std::optional<TFileChoice> Save(QWidget *parent, const QString &filter, const QString &folder,
                                    const QString &defaultSuffix) override;
};

class TQtDesktopOpener : public IDesktopOpener
{
public:
    // Only a regular file that is not executable is handed on. OpenFile tells
    // only whether the opener started.
    bool OpenFile(const QString &fileName) override;
    void Open(const QString &fileName, std::function<void()> failed) override;
};
