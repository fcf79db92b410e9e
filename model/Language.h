#pragma once

#include "model/EventCodes.h"

#include <QList>
#include <QString>

// Numbered UI texts: built-in German and English tables, and a third language
// from a language file ("*.lng": an INI file whose [Customizer] section holds
// id=text lines and the key Encoding).

enum TLanguages : quint8 { lngGERMAN, lngENGLISH, lngEXTERNAL };

// CurrentLanguage holds this only while InitLanguage runs.
constexpr TLanguages lngNOTCHOSEN = TLanguages(255);

struct TLangString {
    int id;
    QString s;
};

extern TLanguages CurrentLanguage;
// Name of the language file, relative to the program folder.
extern QString LanguageFileName;
// English name of the active language: "German", "English" or text 2 of the language file.
extern QString LanguageName;
// Version of the installation, "1.01" without installation key.
extern QString InstalledVersion;
// The default layout folder of the installation.
extern QString LayoutDir;
// Set by the main window: the running program's version and the user's folder.
extern QString ProgramVersion;
extern QString PersonalDir;
// The texts of the language file in its line order.
extern QList<TLangString> ExternalTexts;

// Flag pictures of the built-in languages: 15 x 9 pixels, row by row, one
// character of the 16-colour palette ("0" black ... "F" white) per pixel.
extern const char *const LanguageFlags[2];

// The text of an id in the current language; an unknown id gives "<id>".
QString GetText(int id);
// The same for hints: an id the built-in table lacks gives a single blank.
QString GetHintText(int id);
QString GetBuiltInText(TLanguages lang, int id, bool showUnknown);
// Looks in the language file's texts, then in the English table.
QString GetExternalText(int id);
// The UI name of an event kind.
QString EventTypeName(TEventCode code);

// Makes a language current; for lngEXTERNAL reads the file, which is looked for
// in the program folder and then in the user's data folder. A file that cannot
// be read leaves an empty table, so the English texts show. A file name with
// "/", "\" or ".." is refused with a log line: false, and nothing changes.
bool LoadLanguageFile(TLanguages lang, const QString &fileName);
// Chooses the language at start from the stored settings or the user's locale.
void InitLanguage();

// A language file is named by its bare file name: no folders, no "..".
bool LanguageFileNameAllowed(const QString &fileName);
// Full path of a language file name, as LoadLanguageFile resolves it; empty
// for a name that is not allowed.
QString LanguageFilePath(const QString &fileName);

// What the language list shows of a language file: texts 1 (name), 3 (author)
// and 5 (version) of [Customizer] and the flag string (key Pixels of [Flag]),
// decoded by the file's Encoding. An unreadable file or a missing section
// leaves the fields empty; false when the file could not be read at all.
struct TLanguageFileHeader {
    QString name;
    QString author;
    QString version;
    QString flag;
};
bool ReadLanguageFileHeader(const QString &path, TLanguageFileHeader &header);
