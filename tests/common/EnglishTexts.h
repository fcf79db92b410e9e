#pragma once

// English texts for as long as the object lives: a member of a fixture gives them to
// every test of it. Loading a language also re-derives the date display settings, so
// those come back with the language, its file's texts and names.

#include "model/DateDisplaySettings.h"
#include "model/Language.h"

namespace zolt::test
{

class EnglishTexts
{
public:
    EnglishTexts()
        : language(CurrentLanguage), fileName(LanguageFileName), name(LanguageName),
          external(ExternalTexts), dates(DateDisplaySettings)
    {
        LoadLanguageFile(lngENGLISH, {});
    }
    ~EnglishTexts()
    {
        CurrentLanguage = language;
        LanguageFileName = fileName;
        LanguageName = name;
        ExternalTexts = external;
        DateDisplaySettings = dates;
    }
    EnglishTexts(const EnglishTexts &) = delete;
    EnglishTexts &operator=(const EnglishTexts &) = delete;

private:
    TLanguages language;
    QString fileName;
    QString name;
    QList<TLangString> external;
    TDateDisplaySettings dates;
};

} // namespace zolt::test
