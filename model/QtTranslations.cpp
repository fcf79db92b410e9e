#include "model/QtTranslations.h"

#include "model/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <QtDebug>

#include <memory>

namespace
{
std::unique_ptr<QTranslator> &installedTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

QString &installedCode()
{
    static QString code;
    return code;
}
} // namespace

QString QtTranslationCode()
{
    switch (CurrentLanguage) {
    case lngGERMAN: return QStringLiteral("de");
    case lngEXTERNAL: {
        // The language file names its language (text 6); only a plain code such
        // as "pl" or "pt_BR" becomes part of a file name.
        static const QRegularExpression plain(QStringLiteral("^[a-z]{2,3}(_[A-Z]{2})?$"));
        const QString code = GetText(6).trimmed();
        return plain.match(code).hasMatch() ? code : QString();
    }
    default: return QString();
    }
}

QLocale LanguageLocale()
{
    const QString code = QtTranslationCode();
    const QLocale locale(code);
    return code.isEmpty() || locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                             : locale;
}

QStringList QtTranslationFolders()
{
    // Qt's own catalogues, then a folder beside the program for a copy that
    // brings its own.
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
}

bool LoadQtTranslations()
{
    if (!QCoreApplication::instance()) return false;
    const QString code = QtTranslationCode();
    auto &translator = installedTranslator();
    if (translator && code == installedCode()) return true;
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
        installedCode().clear();
    }
    // English is Qt's own language: nothing to load.
    if (code == u"en" || (code.isEmpty() && CurrentLanguage == lngENGLISH)) return true;
    if (code.isEmpty()) return false;
    auto next = std::make_unique<QTranslator>();
    for (const QString &folder : QtTranslationFolders()) {
        if (next->load(QStringLiteral("qtbase_") + code, folder)) {
            // Installing sends every widget a LanguageChange event: Qt's own
            // dialogs and standard buttons take the new texts at once.
            QCoreApplication::installTranslator(next.get());
            translator = std::move(next);
            installedCode() = code;
            return true;
        }
    }
    qInfo("Zolt!: no Qt translation for \"%s\"; Qt's own buttons and dialogs stay English",
          qPrintable(code));
    return false;
}
