/*
 * Looks up numbered UI texts, either in two tables read from resources on first use or in the
 * entries of a language file, and keeps the active language in plain global variables that the
 * lookups read. InitLanguage sets those globals at start from stored settings or the locale, and
 * LoadLanguageFile changes them later. GetText and GetHintText pick the table by CurrentLanguage,
 * and a language file that lacks an id falls back to the English table. Whichever way a language
 * becomes current, the date display and the Qt translations are refreshed last, once the globals
 * are set. ReadLanguageFileHeader stands apart: it reads a language file without touching the
 * globals.
 */
#include "model/Language.h"

#include "platform/InstallRecord.h"

#include "model/CodePages.h"
#include "model/DateDisplaySettings.h"
#include "model/QtTranslations.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>
#include <algorithm>
#include <optional>

// The tables are compiled into the static model library; naming the
// initialiser here makes every program that looks a text up link them.
static void initTextResources()
{
    // The macro declares a global function, so it must not be used inside a namespace; that is why
    // this wrapper stands before the unnamed one.
    Q_INIT_RESOURCE(texts);
}

TLanguages CurrentLanguage = lngENGLISH;
QString LanguageFileName;
QString LanguageName = QStringLiteral("English");
QString InstalledVersion;
QString LayoutDir;
QString ProgramVersion;
QString PersonalDir;
QList<TLangString> ExternalTexts;

// Adjacent literals join into one string, so only the commas separate the two pictures, indexed by
// lngGERMAN and lngENGLISH. Each joined string has to hold 15 x 9 = 135 characters.
const char *const LanguageFlags[2] = {
    "000000000000000000000000000000000000000000000"
    "999999999999999999999999999999999999999999999"
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
    "CCF9FCF9FCF9FCCCCCF9FF9FF9FCCCCCCCF9F9F9FCCCCFFFFFF999FFFFFF999999999999999FFFFFF999FFFFFF"
    "CCCCF9F9F9FCCCCCCCF9FF9FF9FCCCCCF9FCF9FCF9FCC",
};

namespace
{

// The registry spellings of the languages, in the order of TLanguages.
const char *const kLanguageValues[3] = {"Deutsch", "English", "<extern>"};
// Same order as kLanguageValues, because InitLanguage uses one index for both. The third entry
// only holds the place: the name of a language file is its own text 2.
const char *const kLanguageNames[3] = {"German", "English", "<extern>"};

using TextTable = QHash<int, QString>;

// "id=text" lines; "#" starts a comment line, "\n" in a text is a line break
// and "\\" a backslash. The first line of an id wins.
TextTable readTable(const QString &resource)
{
    TextTable table;
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("UI text table %s is missing", qPrintable(resource));
        // An empty table is a valid result: lookups then find nothing and show "<id>" or a blank.
        return table;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        bool ok = false;
        // A line without "=" or with nothing before it leaves ok false and is reported below with
        // its number, counted from 1.
        const int id = eq > 0 ? line.left(eq).toInt(&ok) : 0;
        if (!ok) {
            qWarning("UI text table %s, line %lld: no id=text line", qPrintable(resource),
                     static_cast<long long>(n + 1));
            continue;
        }
        // Only the first "=" separates, so "7=a=b" gives id 7 the text "a=b".
        const QString raw = QString::fromUtf8(line.mid(eq + 1));
        QString text;
        text.reserve(raw.size());
        // Going left to right and consuming both characters of an escape keeps a doubled backslash
        // followed by "n" as a backslash and an "n"; two separate replacements could turn it into
        // a line break. A lone backslash at the end, or one before another character, stays as it
        // is.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == u'\\' && i + 1 < raw.size() && raw[i + 1] == u'n') {
                text += u'\n';
                ++i;
            } else if (raw[i] == u'\\' && i + 1 < raw.size() && raw[i + 1] == u'\\') {
                text += u'\\';
                ++i;
            } else {
                text += raw[i];
            }
        }
        if (!table.contains(id)) table.insert(id, text);
    }
    return table;
}

// Both tables are read together, once, on the first call. Braced initialisers run in order, so the
// resources are registered before either file is opened. Every value other than lngGERMAN gets the
// English table.
const TextTable &builtInTable(TLanguages lang)
{
    static const TextTable tables[2] = {
        (initTextResources(), readTable(QStringLiteral(":/texts/de.txt"))),
        readTable(QStringLiteral(":/texts/en.txt")),
    };
    return tables[lang == lngGERMAN ? 0 : 1];
}

QString unknownText(int id)
{
    return u'<' + QString::number(id) + u'>';
}

// A text of just "-" stands for an intentionally empty one. The id still counts as found, so in a
// language file "-" shows nothing instead of bringing up the English text.
QString storedText(const QString &s)
{
    return s == u"-" ? QString() : s;
}

// The date fields of the person editor and of the source events show the
// expected date form in their hints.
QString withDatePattern(int id, QString text)
{
    // The pattern is read at each call, so a hint follows a changed date setting without reloading
    // any table.
    if ((id >= 6041 && id <= 6046) || id == 5411)
        text += QStringLiteral("\r\n ") + DateDisplaySettings.Show + u' ';
    return text;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// The order of the values is the order of precedence that fileEncoding applies with std::max;
// moving one changes which Encoding line wins.
enum class Encoding { SystemCodePage, Utf8, Cp1250, Cp1251, Cp1253 };

// Several Encoding lines: CP1253 over CP1251 over CP1250 over UTF-8.
Encoding fileEncoding(const QList<QPair<QString, QByteArray>> &lines)
{
    Encoding e = Encoding::SystemCodePage;
    for (const auto &[name, value] : lines) {
        if (name.compare(u"Encoding", Qt::CaseInsensitive) != 0) continue;
        const QString v = QString::fromLatin1(value).trimmed();
        // An unrecognised value counts as the lowest rank, so it cannot displace an encoding found
        // on another line. UTF-8 and CP1250 together give Cp1250, whichever comes first.
        Encoding found = Encoding::SystemCodePage;
        if (v.compare(u"UTF-8", Qt::CaseInsensitive) == 0)
            found = Encoding::Utf8;
        else if (v.compare(u"CP1250", Qt::CaseInsensitive) == 0)
            found = Encoding::Cp1250;
        else if (v.compare(u"CP1251", Qt::CaseInsensitive) == 0)
            found = Encoding::Cp1251;
        else if (v.compare(u"CP1253", Qt::CaseInsensitive) == 0)
            found = Encoding::Cp1253;
        e = std::max(e, found);
    }
    return e;
}

QString decodeText(const QByteArray &bytes, Encoding e)
{
    switch (e) {
    case Encoding::Utf8:
        return QString::fromUtf8(bytes);
    case Encoding::Cp1250:
        return DecodeCodePage(TCodePage::Windows1250, bytes);
    case Encoding::Cp1251:
        return DecodeCodePage(TCodePage::Windows1251, bytes);
    case Encoding::Cp1253:
        return DecodeCodePage(TCodePage::Windows1253, bytes);
    case Encoding::SystemCodePage:
        break;
    }
    // Files without Encoding were written in the ANSI code page of a German or
    // English system.
    return DecodeCodePage(TCodePage::Windows1252, bytes);
}

// The second test finds a settings file that exists but holds no values. Callers turn the
// fallbacks off first, since allKeys would otherwise also list keys from the wider scopes.
bool keyExists(QSettings &key)
{
    return !key.allKeys().isEmpty() || QFileInfo::exists(key.fileName());
}

QString stringValue(QSettings &key, const QString &name)
{
    const QVariant v = key.value(name);
    return v.isValid() ? v.toString() : QString();
}

} // namespace

// Any ".." is refused, even inside a name such as "a..b.lng".
bool LanguageFileNameAllowed(const QString &fileName)
{
    return !fileName.isEmpty() && !fileName.contains(u'/') && !fileName.contains(u'\\') &&
           !fileName.contains(QStringLiteral(".."));
}

// A file in the program folder hides one of the same name in the data folders. When neither has
// it, the result is still the path beside the program, so the caller learns of the missing file
// only on opening it.
QString LanguageFilePath(const QString &fileName)
{
    if (!LanguageFileNameAllowed(fileName)) return {};
    const QString beside = QDir(programFolder()).filePath(fileName);
    if (QFileInfo::exists(beside)) return beside;
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::AppDataLocation)) {
        const QString path = QDir(dir).filePath(fileName);
        if (QFileInfo::exists(path)) return path;
    }
    return beside;
}

QString GetBuiltInText(TLanguages lang, int id, bool showUnknown)
{
    const TextTable &table = builtInTable(lang);
    const auto it = table.constFind(id);
    if (it != table.constEnd()) return storedText(*it);
    return showUnknown ? unknownText(id) : QStringLiteral(" ");
}

// Scans in line order, so the first line of an id wins, as in readTable. The fallback asks for
// unknown ids to be shown: one that both tables lack gives "<id>".
QString GetExternalText(int id)
{
    for (const TLangString &t : std::as_const(ExternalTexts))
        if (t.id == id) return storedText(t.s);
    return GetBuiltInText(lngENGLISH, id, true);
}

QString GetText(int id)
{
    return withDatePattern(id, CurrentLanguage == lngEXTERNAL
                                   ? GetExternalText(id)
                                   : GetBuiltInText(CurrentLanguage, id, true));
}

QString GetHintText(int id)
{
    return withDatePattern(id, CurrentLanguage == lngEXTERNAL
                                   ? GetExternalText(id)
                                   : GetBuiltInText(CurrentLanguage, id, false));
}

// Event names take the ids from 9100 up: code 3 shows text 9103.
QString EventTypeName(TEventCode code)
{
    return GetText(9100 + int(code));
}

bool LoadLanguageFile(TLanguages lang, const QString &fileName)
{
    if (lang == lngEXTERNAL && !LanguageFileNameAllowed(fileName)) {
        // The name comes from the settings, which another copy may have written.
        qWarning("Language file name refused (a bare file name is needed): %s", qPrintable(fileName));
        return false;
    }
    // Cleared only after the name check, so a refused call keeps the previous texts.
    ExternalTexts.clear();
    if (lang == lngEXTERNAL) {
        const QString path = LanguageFilePath(fileName);
        zolt::IniFile ini;
        QString error;
        if (!ini.load(path, &error))
            qWarning("Language file not loaded, English texts are shown: %s", qPrintable(error));
        const auto lines = ini.sectionValues(QStringLiteral("Customizer"));
        // The Encoding line may stand anywhere in the section, so it is looked for before the
        // first text is decoded.
        const Encoding encoding = fileEncoding(lines);
        ExternalTexts.reserve(lines.size());
        for (const auto &[name, value] : lines) {
            bool ok = false;
            const int id = name.toInt(&ok);
            // Lines whose key is no number, Encoding among them, are kept with id 0, so the list
            // has one entry per line.
            ExternalTexts.append({ok ? id : 0, decodeText(value, encoding)});
        }
        CurrentLanguage = lngEXTERNAL;
        LanguageFileName = fileName;
        // Needs ExternalTexts filled and CurrentLanguage already set to lngEXTERNAL; otherwise
        // GetText would take the name from a built-in table.
        LanguageName = GetText(2);
    } else {
        CurrentLanguage = lang;
        // The name follows the language, so a switch back from a language file
        // does not keep that file's name (manual names are built from it).
        LanguageName = QString::fromLatin1(kLanguageNames[lang == lngGERMAN ? 0 : 1]);
    }
    RefreshDateDisplaySettings();
    LoadQtTranslations();
    return true;
}

void InitLanguage()
{
    // Marks that nothing has been chosen yet. The locale check near the end tests for it, so every
    // path that finds no usable choice must leave it in place.
    CurrentLanguage = lngNOTCHOSEN;
    DateDisplaySettings.Setting.clear();
    LayoutDir.clear();

    // The user's installation record, then the machine-wide key of the older
    // product name.
    QString product;
    const std::optional<zolt::install::Record> record = zolt::install::readRecord();
    if (record) {
        product = QStringLiteral("Zolt");
        InstalledVersion = record->version.isEmpty() ? QStringLiteral("1.03") : record->version;
        LayoutDir = record->layoutDir.isEmpty() ? programFolder() : record->layoutDir;
    } else {
        QSettings machine(QSettings::SystemScope, QStringLiteral("Quor"), QStringLiteral("Kindrel"));
        // Without this, values stored for the whole organisation would make the product's key look
        // present.
        machine.setFallbacksEnabled(false);
        if (keyExists(machine)) {
            product = QStringLiteral("Kindrel");
            InstalledVersion.clear();
        }
    }
    // Has to come before the user keys are searched, since that search may fill product although
    // nothing is installed.
    if (product.isEmpty()) InstalledVersion = QStringLiteral("1.01");

    // The user's key of the same product holds the choice; without an
    // installation key (a program that was never installed system-wide, the
    // usual case here) the user's key of either product name does.
    std::optional<QSettings> user;
    // With a known product only its own name is tried; otherwise "Zolt" comes before "Kindrel" and
    // the first existing key decides product. QSettings cannot be copied, hence the emplace.
    for (const char *name : {"Zolt", "Kindrel"}) {
        if (!product.isEmpty() && product != QLatin1String(name)) continue;
        user.emplace(QSettings::UserScope, QStringLiteral("Quor"), QLatin1String(name));
        user->setFallbacksEnabled(false);
        if (keyExists(*user)) {
            if (product.isEmpty()) product = QLatin1String(name);
            break;
        }
        // Leaves user empty when no key exists, which is what the branches below test.
        user.reset();
    }
    // Sets the language when the stored value equals one of kLanguageValues exactly, case
    // included; any other value changes nothing. The file name comes as a callable, so it is read
    // only for "<extern>". LoadLanguageFile returns false only for a refused name, so an
    // unreadable file still counts as chosen.
    auto choose = [](const QString &language, const auto &languageFile) {
        for (int l = 0; l < 3; ++l) {
            if (language != QLatin1String(kLanguageValues[l])) continue;
            // A refused file name leaves the choice to the locale.
            if (l == lngEXTERNAL && !LoadLanguageFile(lngEXTERNAL, languageFile())) continue;
            CurrentLanguage = TLanguages(l);
            LanguageName = QLatin1String(kLanguageNames[l]);
            if (l == lngEXTERNAL) LanguageName = GetText(2);
        }
    };
    // Exactly one source is asked: the portable settings, the user's key, the installation record
    // or the machine-wide key. If its value is unusable, the next source is not tried; the locale
    // decides. The record supplies no file name, so "<extern>" there is refused and also ends at
    // the locale.
    if (zolt::settings::portableMode()) {
        // A portable copy keeps its choice in its own settings file.
        choose(zolt::settings::readString({}, QStringLiteral("Language")).value_or(QString()), [] {
            return zolt::settings::readString({}, QStringLiteral("LanguageFile")).value_or(QString());
        });
    } else if (user) {
        choose(stringValue(*user, QStringLiteral("Language")),
               [&] { return stringValue(*user, QStringLiteral("LanguageFile")); });
    } else if (record) {
        // The language chosen while installing, until the user picks one.
        choose(record->language, [] { return QString(); });
    } else if (!product.isEmpty()) {
        // Reached only with the machine-wide "Kindrel" key and no user key. The key is opened
        // again because the first object ended with its block.
        QSettings machine(QSettings::SystemScope, QStringLiteral("Quor"), product);
        machine.setFallbacksEnabled(false);
        choose(stringValue(machine, QStringLiteral("Language")),
               [&] { return stringValue(machine, QStringLiteral("LanguageFile")); });
    }

    if (CurrentLanguage == lngNOTCHOSEN) {
        // Only the language counts, not the country: de_AT gives German as de_DE does. Everything
        // that is not German gets English.
        const bool german = zolt::userLocale().language() == QLocale::German;
        CurrentLanguage = german ? lngGERMAN : lngENGLISH;
        LanguageName = QLatin1String(kLanguageNames[CurrentLanguage]);
    }
    // Only LoadLanguageFile has refreshed these so far; the built-in choices merely set the
    // globals.
    RefreshDateDisplaySettings();
    LoadQtTranslations();
}

bool ReadLanguageFileHeader(const QString &path, TLanguageFileHeader &header)
{
    // Emptied first, so a failed read cannot leave the fields of a file read before.
    header = {};
    zolt::IniFile ini;
    QString error;
    if (!ini.load(path, &error)) {
        qWarning("Language file %s not read: %s", qPrintable(path), qPrintable(error));
        return false;
    }
    const auto lines = ini.sectionValues(QStringLiteral("Customizer"));
    const Encoding encoding = fileEncoding(lines);
    for (const auto &[name, value] : lines) {
        // Keys are compared as text here, so "01" is not taken for text 1, although
        // LoadLanguageFile would read it as id 1.
        QString *field = name == u"1"   ? &header.name
                         : name == u"3" ? &header.author
                         : name == u"5" ? &header.version
                                        : nullptr;
        // The first line of a key wins, as for the texts.
        if (field && field->isEmpty()) *field = decodeText(value, encoding).trimmed();
    }
    // The flag has its own section but is decoded with the Encoding found in [Customizer]; the
    // first Pixels line is taken.
    for (const auto &[name, value] : ini.sectionValues(QStringLiteral("Flag")))
        if (name.compare(u"Pixels", Qt::CaseInsensitive) == 0) {
            header.flag = decodeText(value, encoding).trimmed();
            break;
        }
    return true;
}
