#pragma once

#include <QString>

class TStringObjectList;

// The settings store: one entry per call, in the user's settings or, when the
// portable file beside the program exists, in that file. An empty section is
// the program's main key. Reads give the default when nothing can be read.
QString ReadSettingString(const QString &section, const QString &name, const QString &defaultValue);
int ReadSettingInteger(const QString &section, const QString &name, int defaultValue);
void WriteSettingString(const QString &section, const QString &name, const QString &value);
// In portable mode a path on the program's own drive is stored with "*:".
void WriteSettingPath(const QString &section, const QString &name, const QString &value);
void WriteSettingInteger(const QString &section, const QString &name, int value);
void DeleteSettingKey(const QString &section, const QString &name);
// A path as stored, with "*:" turned back into the program's drive.
QString ReadSettingPath(const QString &section, const QString &name, const QString &defaultValue);

// Writes never stop the caller; the first failed one is kept (file and
// reason) until it is taken, so a caller can warn once after many writes.
QString TakeSettingsWriteFailure();

// Query lists: P + "Count", then P + i + ".Name" and P + i + ".Query".
void WriteSettingQueries(const QString &section, const QString &prefix, const TStringObjectList &list);
// Appends the stored pairs with both parts non-empty; a damaged count over
// 10,000 counts as no list.
void ReadSettingQueries(const QString &section, const QString &prefix, TStringObjectList &list);

// The saved person searches and the saved conditions per record kind.
enum TQueryList : int {
    qlSearchIndi,
    qlIndi,
    qlFam,
    qlOutput,
    qlSubheader,
    qlEvent,
    qlSource,
    qlLocation,
    qlTask,
    qlToc,
    qlCount
};
TStringObjectList &SavedQueries(TQueryList which);
QString SavedQueriesSection(TQueryList which);
QString SavedQueriesPrefix(TQueryList which);
