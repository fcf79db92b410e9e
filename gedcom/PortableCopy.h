#pragma once

#include "gedcom/ExportSelection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// A portable copy of the program: the program file, its plug-ins, language files
// and manuals, the selection as a GEDCOM file, the media files when asked, and the
// settings file that makes the copy run in portable mode, in a folder on a drive.

// What the copy takes from this installation.
struct TPortableSources {
    QString programFile;     // copied under its own name, executable
    QStringList pluginFiles; // the loaded plug-ins (.so)
    QStringList dataFolders; // the program's folder, then the user's data folder
};

// The sources of the running program.
TPortableSources RunningProgramSources(const QStringList &pluginFiles);

// One file to copy (a target that exists is replaced).
struct TCopyStep {
    QString source;
    QString target;
    bool executable = false;
};

// What WritePortableCopy did and what is left to copy.
struct TPortablePlan {
    QString folder;      // the target folder, with a trailing "/"
    QString gedcomFile;  // the written GEDCOM file
    QStringList log;     // the lines of the steps done so far
    QList<TCopyStep> steps;
};

// Free bytes on the file system of a path; tests replace it to simulate a full disk.
using TFreeSpaceFunc = std::function<qint64(const QString &path)>;
qint64 FreeSpaceOf(const QString &path);

// The settings file's name beside a program file: its extension (if any) replaced
// by ".MobileSettings".
QString PortableSettingsFileName(const QString &programFile);

// The text of the portable settings file: the section "[Zolt]" with the shell's
// current settings, the folders as "*:/" + subFolder, and "[TaskCheck]" when the
// task checks were changed. UTF-8, CR LF.
QByteArray PortableSettingsText(const QString &gedcomName, const QString &subFolder);

// Export names for the media files the copy takes along: the stored name without
// folder, made unique against each other and against reserved (the files the copy
// writes itself), without case; a web address keeps its name. Returns the copy
// steps of the export-marked media files into folder; relative stored names are
// taken against the tree file's folder.
QList<TCopyStep> AssignMediaExportNames(TFamTree &tree, const QString &folder,
                                        QStringList *log = nullptr,
                                        const QStringList &reserved = {});

// On the UI thread: checks the target (writable, enough room), creates
// root/subFolder, writes the selection as "<tree name> To Go.ged" and the settings
// file, and returns the files still to copy (CopyPortableFiles). The tree's
// modified flag is as it was. Throws std::runtime_error with the reason; files
// written so far stay.
TPortablePlan WritePortableCopy(TFamTree &tree, const QString &root, const QString &subFolder,
                                const TExportOptions &options, const TPortableSources &sources,
                                const TFreeSpaceFunc &freeSpace = {});

// Copies one file through a new file beside the target; false with the reason.
bool CopyFileLogged(const TCopyStep &step, QString *error);

// The result of the copies.
struct TCopyResult {
    int copied = 0;
    QStringList failures; // "file: reason"
    bool cancelled = false;
};
// Copies step after step (a failure is reported and the next step follows);
// progress gets the step's number and log line before and "... failed" after a
// failed one. Runs in any thread; touches no records.
TCopyResult CopyPortableFiles(const QList<TCopyStep> &steps,
                              const std::function<void(int step, const QString &line)> &progress,
                              const std::atomic_bool *cancel = nullptr);
