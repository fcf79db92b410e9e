#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// Qt's own texts (standard buttons, file and print dialogs) follow the current
// UI language: its "qtbase_<code>.qm" from Qt's translations folder is
// installed, the one before removed. LoadLanguageFile and InitLanguage call it.
// False when the language has no Qt catalogue (Qt then speaks English) or no
// application object exists yet.
bool LoadQtTranslations();
// The code of that catalogue: "de" for German, text 6 of a language file when
// it is a plain code such as "pl" or "pt_BR", empty for English.
QString QtTranslationCode();
QStringList QtTranslationFolders();
// The locale of the UI language, for the names of days and months that windows
// show: the interface speaks its language, whatever the system locale is.
// English when the language names no code Qt knows.
QLocale LanguageLocale();
