#pragma once

#include <QString>

#include <optional>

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
};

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
    // Only a regular file that is not executable is handed on.
    bool OpenFile(const QString &fileName) override;
};
