/*
 * Runs the text lookup, the loading of language files and the choice of language at program start
 * against known results. A test puts a language file into a temporary data folder or values into
 * temporary settings, calls LoadLanguageFile or InitLanguage, and then reads the outcome through
 * GetText, GetHintText and the global variables those calls set. Because these globals outlive a
 * test, the fixture saves them before each test and puts them back afterwards. Language files are
 * passed by bare name, so languageFile or installed has to place them in the data folder before
 * they are loaded.
 */
#include "model/Language.h"

#include "common/TestData.h"
#include "model/DateDisplaySettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zolt::test::fixture;

namespace
{

// Every test gets its own settings folders below one folder that lives as
// long as the program, so nothing reaches the user's real settings.
QString freshSettingsFolder()
{
    // Both statics are shared by all calls: the folder is deleted when the program ends, and the
    // counter gives the subfolders 1, 2, 3 and so on, so no call sees values stored after an
    // earlier one.
    static QTemporaryDir root;
    static int count = 0;
    const QString dir = root.filePath(QString::number(++count));
    // A path set here applies to QSettings objects constructed afterwards, so this has to run
    // before store or InitLanguage opens the settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       dir + QStringLiteral("/user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       dir + QStringLiteral("/machine"));
    return dir;
}

// id=text lines of a built-in table, as the program reads them.
QMap<int, QString> tableLines(const QString &resource, QStringList *problems)
{
    QMap<int, QString> table;
    QFile f(resource);
    // An unreadable table is reported once and comes back empty; the caller then also lists the
    // ids of the other table as lacking a counterpart.
    if (!f.open(QIODevice::ReadOnly)) {
        problems->append(QStringLiteral("missing ") + resource);
        return table;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString &line : lines) {
        // The split leaves an empty last item behind the final newline, which is skipped here like
        // a blank line or a comment.
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        bool ok = false;
        // For a line without "=", section returns the whole line, so "12" alone would pass as a
        // number; the check for "=" below rejects it. The text runs from the first "=" to the end
        // of the line, so "12=a=b" gives id 12 and text "a=b".
        const int id = line.section(u'=', 0, 0).toInt(&ok);
        if (!ok || !line.contains(u'='))
            problems->append(resource + QStringLiteral(": bad line ") + line);
        else if (table.contains(id))
            problems->append(resource + QStringLiteral(": id twice ") + QString::number(id));
        else
            table.insert(id, line.section(u'=', 1));
    }
    return table;
}

} // namespace

// Keeps the tests independent of each other and of the machine they run on. SetUp and TearDown
// mirror each other: a further global that a test changes needs a line in both, or its value leaks
// into the tests that follow.
class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_language = CurrentLanguage;
        m_fileName = LanguageFileName;
        m_name = LanguageName;
        m_installed = InstalledVersion;
        m_layoutDir = LayoutDir;
        m_external = ExternalTexts;
        m_dates = DateDisplaySettings;
        freshSettingsFolder();
        // With a fixed locale the language picked at start and the date pattern do not depend on
        // the machine; tests that need another locale set it themselves.
        zolt::setUserLocale(QLocale(QStringLiteral("en_US")));
        // qgetenv gives a null array for a variable that is not set, which TearDown tells apart
        // from one set to an empty value, so that it removes the variable or restores it
        // accordingly.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        // QStandardPaths takes the data folder from this variable on Linux, so it has to be set
        // before dataFolder is first called in a test.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    }

    void TearDown() override
    {
        CurrentLanguage = m_language;
        LanguageFileName = m_fileName;
        LanguageName = m_name;
        InstalledVersion = m_installed;
        LayoutDir = m_layoutDir;
        ExternalTexts = m_external;
        DateDisplaySettings = m_dates;
        zolt::setUserLocale(std::nullopt);
        if (m_dataHome.isNull()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", m_dataHome);
    }

    static void store(QSettings::Scope scope, const char *product, const QString &key,
                      const QString &value)
    {
        QSettings s(scope, QStringLiteral("Quor"), QLatin1String(product));
        // The value is written out when s goes out of scope at the end of this function, so it is
        // in place before the test calls InitLanguage.
        s.setValue(key, value);
    }

    // Language files are named by their bare names and found in the user's
    // data folder, which lives in a temporary folder as long as the test.
    static QString dataFolder()
    {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // writableLocation only names the folder and does not create it; mkpath makes it with its
        // parents and also succeeds if it is already there.
        QDir().mkpath(dir);
        return dir;
    }
    // Writes the bytes unchanged, without text mode, so that line ends and bytes above 7F reach
    // the loader as given. Each call in a test gets a new name, test1.lng, then test2.lng, and the
    // file is closed when f is destroyed on return.
    QString languageFile(const QByteArray &bytes)
    {
        const QString name = QStringLiteral("test%1.lng").arg(++m_files);
        QFile f(QDir(dataFolder()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
    static QString installed(const QString &source)
    {
        const QString name = QFileInfo(source).fileName();
        // QFile::copy refuses to overwrite, so a copy left by an earlier call in the same test has
        // to go first. When there is none, remove fails and the result is ignored.
        QFile::remove(QDir(dataFolder()).filePath(name));
        EXPECT_TRUE(QFile::copy(source, QDir(dataFolder()).filePath(name)));
        return name;
    }

    // Deleted with the fixture object, which happens after TearDown has pointed XDG_DATA_HOME
    // elsewhere.
    QTemporaryDir m_data;
    int m_files = 0;

private:
    TLanguages m_language;
    QByteArray m_dataHome;
    QString m_fileName, m_name, m_installed, m_layoutDir;
    QList<TLangString> m_external;
    TDateDisplaySettings m_dates;
};

TEST_F(LanguageTest, BuiltInTextsByLanguage)
{
    // Two kinds of id without words must stay distinct: an id that the table lacks comes back in
    // angle brackets, 123456 as <123456>, while an entry of "-" such as 2000 gives an empty text.
    struct Case {
        TLanguages lang;
        int id;
        const char *text; // UTF-8
    } cases[] = {
        {lngENGLISH, 3000, "&OK"},
        {lngGERMAN, 3000, "OK"},
        {lngENGLISH, 2000, ""}, // "-" in the table
        {lngGERMAN, 2000, ""},
        {lngENGLISH, 123456, "<123456>"},
        {lngGERMAN, 123456, "<123456>"},
        {lngENGLISH, 5016, "<5016>"},
        {lngENGLISH, 1, "English"},
        {lngGERMAN, 1, "Deutsch"},
        {lngENGLISH, 6, "en"},
        {lngGERMAN, 6, "de"},
        {lngGERMAN, 8096, "v.Chr."},
        {lngGERMAN, 5120, "ö.L."},
        {lngENGLISH, 8500, "Confirm Operation"},
        {lngGERMAN, 8530,
         "Die Datei enthält unbekannte Elemente. Sollen diese in Notizen umgewandelt werden?"},
    };
    for (const Case &c : cases) {
        LoadLanguageFile(c.lang, QString());
        EXPECT_EQ(GetText(c.id), QString::fromUtf8(c.text)) << int(c.lang) << " " << c.id;
        // The language passed as an argument has to give the same text as the lookup through the
        // current language.
        EXPECT_EQ(GetBuiltInText(c.lang, c.id, true), QString::fromUtf8(c.text));
    }
    for (TLanguages lang : {lngENGLISH, lngGERMAN}) {
        LoadLanguageFile(lang, QString());
        // Hints differ from texts for an unknown id: with a built-in language they give a single
        // blank instead of <123456>. An entry of "-" stays empty, and an ordinary text is the same
        // in both.
        EXPECT_EQ(GetHintText(123456), u" ");
        EXPECT_EQ(GetHintText(2000), QString());
        EXPECT_EQ(GetHintText(3001), GetText(3001));
    }
}

// Event names are texts numbered by event code: 9100 + code for the name and 9400 + code for the
// form with "(all)". The result <9146> for evWITN shows the first rule at work, with code 46.
TEST_F(LanguageTest, EventNamesFollowTheLanguage)
{
    LoadLanguageFile(lngENGLISH, QString());
    EXPECT_EQ(EventTypeName(evBIRT), u"Birth");
    EXPECT_EQ(EventTypeName(evMARR), u"Wedding");
    EXPECT_EQ(GetText(9400 + evBIRT), u"Births (all)");
    LoadLanguageFile(lngGERMAN, QString());
    EXPECT_EQ(EventTypeName(evCENS), u"Volkszählung");
    EXPECT_EQ(EventTypeName(evWITN), u"<9146>"); // witness events have no name
}

TEST_F(LanguageTest, TablesAreWellFormedAndComplete)
{
    GetText(0); // registers the built-in resources
    QStringList problems;
    const QMap<int, QString> en = tableLines(QStringLiteral(":/texts/en.txt"), &problems);
    const QMap<int, QString> de = tableLines(QStringLiteral(":/texts/de.txt"), &problems);
    // The tables are compared in both directions, since either one may have an id that the other
    // lacks. Problems are gathered and shown together at the end, so one run lists them all.
    for (auto it = en.cbegin(); it != en.cend(); ++it)
        if (!de.contains(it.key()))
            problems << QStringLiteral("no German text for ") + QString::number(it.key());
    for (auto it = de.cbegin(); it != de.cend(); ++it)
        if (!en.contains(it.key()))
            problems << QStringLiteral("no English text for ") + QString::number(it.key());
    for (int code = 0; code < EventCodeCount; ++code) {
        if (code == evWITN) continue;
        // value returns an empty string for an absent id, so a missing name and an empty one are
        // both reported. evWITN is left out above because it has no name in either table.
        for (int id : {9100 + code, 9400 + code})
            if (en.value(id).isEmpty() || de.value(id).isEmpty())
                problems << QStringLiteral("no event name ") + QString::number(id);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // Tables that lack the same ids in both languages would pass the comparison above; this lower
    // bound catches a large loss of that kind.
    EXPECT_GT(en.size(), 1000);
}

// The pattern is appended in the letters of the current language: dd.MM.yyyy becomes DD.MM.YYYY in
// English and TT.MM.JJJJ in German. It follows a line break and is framed by blanks, in GetText as
// well as in GetHintText.
TEST_F(LanguageTest, DateFieldHintsShowTheDatePattern)
{
    DateDisplaySettings.Setting = QStringLiteral("dd.MM.yyyy");
    LoadLanguageFile(lngENGLISH, QString());
    EXPECT_EQ(GetText(6041), u"Birthday\r\n DD.MM.YYYY ");
    EXPECT_EQ(GetHintText(6046), u"Day of Divorce\r\n DD.MM.YYYY ");
    EXPECT_TRUE(GetText(5411).endsWith(u"\r\n DD.MM.YYYY "));
    // An id without a text stays a plain <6040>, with no pattern appended.
    EXPECT_EQ(GetText(6040), u"<6040>");
    LoadLanguageFile(lngGERMAN, QString());
    EXPECT_EQ(GetText(6041), u"Geburtstag\r\n TT.MM.JJJJ ");
}

TEST_F(LanguageTest, Utf8LanguageFileKeepsFullUnicode)
{
    const QString path = installed(fixture(QStringLiteral("polish-utf8.lng")));
    LoadLanguageFile(lngEXTERNAL, path);
    EXPECT_EQ(CurrentLanguage, lngEXTERNAL);
    // The bare name is kept as it was passed, not the full path at which the file was found.
    EXPECT_EQ(LanguageFileName, path);
    EXPECT_EQ(LanguageName, u"Polish");

    EXPECT_EQ(GetText(5000), u"Ojciec");
    EXPECT_EQ(GetText(5201), u"Notatka"); // blanks around values go
    EXPECT_EQ(GetText(5209), QString());
    // No single-byte code page holds Ł and the Japanese characters together, so this text survives
    // only if the file is kept as Unicode from reading to lookup.
    EXPECT_EQ(GetText(9210), QString::fromUtf8("Przydomek Ł 日本"));
    // Ids the file lacks come from the English table, hints included.
    EXPECT_EQ(GetText(5001), u"Mother");
    EXPECT_EQ(GetHintText(2000), QString());
    EXPECT_EQ(GetText(123456), u"<123456>");
    // With a language file loaded, the hint for an unknown id is the bracketed number, not the
    // single blank that the built-in languages give.
    EXPECT_EQ(GetHintText(123456), u"<123456>");

    // Every line of the section is an entry in line order; the Encoding line has id 0.
    ASSERT_EQ(ExternalTexts.size(), 12);
    // The size is asserted first, so a short list ends the test instead of being indexed past its
    // end.
    EXPECT_EQ(ExternalTexts[0].id, 0);
    EXPECT_EQ(ExternalTexts[0].s, u"UTF-8");
    EXPECT_EQ(ExternalTexts[1].id, 1);
    // Since the Encoding line is stored under id 0, asking for text 0 returns its value.
    EXPECT_EQ(GetText(0), u"UTF-8");
}

// The first letter of the Russian word for father is byte CE in Windows-1251, which Windows-1252
// would show as Î, so the Cyrillic texts appear only if the right code page is used.
TEST_F(LanguageTest, CodePageLanguageFile)
{
    LoadLanguageFile(lngEXTERNAL, installed(fixture(QStringLiteral("russian-cp1251.lng"))));
    EXPECT_EQ(GetText(5000), QString::fromUtf8("Отец"));
    EXPECT_EQ(GetText(5001), QString::fromUtf8("Мать"));
    EXPECT_EQ(LanguageName, u"Russian");
}

// Several Encoding lines are ranked, not taken by position. CP1251 followed by CP1250 gives
// CP1251, so the last line does not simply win; CP1251 followed by cp1253 gives CP1253, so neither
// does the first. Upper and lower case and blanks around "=" make no difference.
TEST_F(LanguageTest, EncodingLinesDecideTheCodePage)
{
    // Byte C0 is a different letter in every candidate encoding.
    struct Case {
        // Each of these lines brings its own newline, because the text line is joined on directly
        // behind them.
        const char *encodingLines;
        char16_t expected;
    } cases[] = {
        {"", 0x00C0},                                   // Windows-1252
        {"Encoding=KOI8-R\n", 0x00C0},                  // unknown: as without
        {"ENCODING = utf-8\n", 0xFFFD},                 // not valid UTF-8
        {"Encoding=UTF-8\nEncoding=CP1250\n", 0x0154},  // CP1250 over UTF-8
        {"Encoding=CP1251\nEncoding=CP1250\n", 0x0410}, // CP1251 over CP1250
        {"Encoding=CP1251\nEncoding=cp1253\n", 0x0390}, // CP1253 over CP1251
    };
    for (const Case &c : cases) {
        // A hex escape takes in all hex digits that follow it, so the byte has to stand directly
        // before the newline escape; a letter such as "a" behind it would change the value.
        const QByteArray file =
            QByteArray("[Customizer]\n") + c.encodingLines + QByteArray("5000=\xC0\n");
        LoadLanguageFile(lngEXTERNAL, languageFile(file));
        EXPECT_EQ(GetText(5000), QString(QChar(c.expected))) << c.encodingLines;
    }
}

TEST_F(LanguageTest, LanguageFileWithOneText)
{
    // The lines end in CR LF, and the exact comparison with "Okay" shows that the CR does not stay
    // in the text.
    LoadLanguageFile(lngEXTERNAL, languageFile("[Customizer]\r\n3000=Okay\r\n"));
    EXPECT_EQ(GetText(3000), u"Okay");
    EXPECT_EQ(GetText(3001), u"&Cancel");
    EXPECT_EQ(LanguageName, u"English"); // text 2 from the English table
}

// A permitted name whose file does not exist still switches to lngEXTERNAL. The list of texts is
// then empty, so lookups fall through to the English table.
TEST_F(LanguageTest, MissingLanguageFileShowsEnglish)
{
    LoadLanguageFile(lngEXTERNAL, QStringLiteral("gone.lng"));
    EXPECT_EQ(CurrentLanguage, lngEXTERNAL);
    EXPECT_TRUE(ExternalTexts.isEmpty());
    EXPECT_EQ(GetText(3000), u"&OK");
    EXPECT_EQ(LanguageName, u"English");
}

TEST_F(LanguageTest, SwitchingBackDropsTheLanguageFile)
{
    LoadLanguageFile(lngEXTERNAL, installed(fixture(QStringLiteral("polish-utf8.lng"))));
    LoadLanguageFile(lngGERMAN, QString());
    EXPECT_EQ(CurrentLanguage, lngGERMAN);
    EXPECT_TRUE(ExternalTexts.isEmpty());
    // LanguageName holds the English word for the language, German, while text 1 of the same table
    // is Deutsch.
    EXPECT_EQ(LanguageName, u"German");
    EXPECT_EQ(GetText(5000), u"Vater");
}

TEST_F(LanguageTest, StartLanguageFollowsSettingsThenLocale)
{
    // The file is installed once for all cases: freshSettingsFolder changes only the settings
    // paths and leaves the data folder alone.
    const QString polish = installed(fixture(QStringLiteral("polish-utf8.lng")));
    // A stored language beats the locale, and the user's value beats the installation's. The
    // stored word has to match exactly: "english" is not recognised, so the German locale decides.
    // Without a usable value de_DE and de_CH both give German, while fr_FR gives English.
    struct Case {
        const char *name;
        const char *locale;
        const char *userLanguage;    // nullptr: not stored
        const char *machineLanguage; // nullptr: not stored
        TLanguages expected;
        const char *languageName;
    } cases[] = {
        {"locale de_DE", "de_DE", nullptr, nullptr, lngGERMAN, "German"},
        {"locale de_CH", "de_CH", nullptr, nullptr, lngGERMAN, "German"},
        {"locale en_US", "en_US", nullptr, nullptr, lngENGLISH, "English"},
        {"locale fr_FR", "fr_FR", nullptr, nullptr, lngENGLISH, "English"},
        {"user English", "de_DE", "English", nullptr, lngENGLISH, "English"},
        {"user Deutsch", "en_US", "Deutsch", nullptr, lngGERMAN, "German"},
        {"wrong case", "de_DE", "english", nullptr, lngGERMAN, "German"},
        {"machine only", "en_US", nullptr, "Deutsch", lngGERMAN, "German"},
        {"user beats machine", "en_US", "English", "Deutsch", lngENGLISH, "English"},
        {"language file", "de_DE", "<extern>", nullptr, lngEXTERNAL, "Polish"},
    };
    for (const Case &c : cases) {
        // Without new folders, a language stored for one case would still be found in the next
        // one.
        freshSettingsFolder();
        zolt::setUserLocale(QLocale(QLatin1String(c.locale)));
        if (c.machineLanguage)
            store(QSettings::UserScope, "ZoltInstall", QStringLiteral("Language"),
                  QLatin1String(c.machineLanguage)); // the installation's record
        if (c.userLanguage) {
            store(QSettings::UserScope, "Zolt", QStringLiteral("Language"),
                  QLatin1String(c.userLanguage));
            // The file name is stored along with every user language, yet it takes effect only
            // with "<extern>"; the "user English" case stays English in spite of it.
            store(QSettings::UserScope, "Zolt", QStringLiteral("LanguageFile"), polish);
        }
        InitLanguage();
        EXPECT_EQ(CurrentLanguage, c.expected) << c.name;
        EXPECT_EQ(LanguageName, QLatin1String(c.languageName)) << c.name;
    }
}

TEST_F(LanguageTest, StartReadsInstallationValues)
{
    // No installation key at all.
    InitLanguage();
    // Three states of the installation record give three versions: no record gives 1.01, a record
    // without a version gives 1.03, and the older product's key alone gives an empty one.
    EXPECT_EQ(InstalledVersion, u"1.01");
    EXPECT_TRUE(LayoutDir.isEmpty());

    // The installation record without values.
    freshSettingsFolder();
    store(QSettings::UserScope, "ZoltInstall", QStringLiteral("Other"), QStringLiteral("x"));
    InitLanguage();
    EXPECT_EQ(InstalledVersion, u"1.03");
    // The program's own folder stands in for the layout folder only if the record exists but names
    // none; without a record the folder stays empty.
    EXPECT_EQ(LayoutDir, QCoreApplication::applicationDirPath());

    freshSettingsFolder();
    store(QSettings::UserScope, "ZoltInstall", QStringLiteral("Version"), QStringLiteral("2.2"));
    store(QSettings::UserScope, "ZoltInstall", QStringLiteral("LayoutDir"), QStringLiteral("/srv/l"));
    InitLanguage();
    EXPECT_EQ(InstalledVersion, u"2.2");
    EXPECT_EQ(LayoutDir, u"/srv/l");

    // Only the key of the older product name: no version, no layout folder,
    // but its language counts.
    freshSettingsFolder();
    store(QSettings::SystemScope, "Kindrel", QStringLiteral("Language"), QStringLiteral("Deutsch"));
    InitLanguage();
    EXPECT_TRUE(InstalledVersion.isEmpty());
    EXPECT_TRUE(LayoutDir.isEmpty());
    // SetUp left the locale at en_US, so German can only come from the older key's Language value.
    EXPECT_EQ(CurrentLanguage, lngGERMAN);
}

TEST_F(LanguageTest, StartDerivesTheDatePatternInTheChosenLanguage)
{
    DateDisplaySettings.Setting = QStringLiteral("yyyy-MM-dd"); // cleared by the start
    zolt::setUserLocale(QLocale(QStringLiteral("de_DE")));
    InitLanguage();
    // The pattern comes from the locale's short date, with two year digits, while the form to show
    // has four. Its letters T and J are German, so the language has to be settled before the
    // pattern is built.
    EXPECT_EQ(DateDisplaySettings.Setting, u"dd.MM.yy");
    EXPECT_EQ(DateDisplaySettings.Show, u"TT.MM.JJJJ");
}

// A language file is named by its bare name: a name with folders or ".." is
// refused, at start and when chosen, and the language stays as it was.
TEST_F(LanguageTest, LanguageFileNamesWithFoldersAreRefused)
{
    const QString polish = installed(fixture(QStringLiteral("polish-utf8.lng")));
    // The full path of a file that does exist, so its refusal is due to the name and not to a
    // missing file.
    const QString inData = QDir(dataFolder()).filePath(polish);
    // German is loaded first so that an unchanged language can be told from a fall back to
    // English.
    LoadLanguageFile(lngGERMAN, QString());
    // The backslash is refused on every platform, also where it is an ordinary character in file
    // names. The empty name is refused too.
    for (const QString &name : {QStringLiteral("../polish-utf8.lng"), QStringLiteral("sub/polish-utf8.lng"),
                                QStringLiteral("sub\\polish-utf8.lng"), QStringLiteral(".."), inData, QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(LanguageFileNameAllowed(name));
        EXPECT_TRUE(LanguageFilePath(name).isEmpty());
        EXPECT_FALSE(LoadLanguageFile(lngEXTERNAL, name));
        EXPECT_EQ(CurrentLanguage, lngGERMAN);
        EXPECT_EQ(GetText(5000), u"Vater");
    }
    // The same file loads under its bare name, which shows that it was there all along.
    EXPECT_TRUE(LoadLanguageFile(lngEXTERNAL, polish));
    EXPECT_EQ(GetText(5000), u"Ojciec");

    // A stored name with a folder leaves the choice to the locale.
    freshSettingsFolder();
    zolt::setUserLocale(QLocale(QStringLiteral("de_DE")));
    store(QSettings::UserScope, "Zolt", QStringLiteral("Language"), QStringLiteral("<extern>"));
    store(QSettings::UserScope, "Zolt", QStringLiteral("LanguageFile"), inData);
    InitLanguage();
    // Polish was still loaded before the start, so German shows that InitLanguage made a new
    // choice and did not just keep the old language.
    EXPECT_EQ(CurrentLanguage, lngGERMAN);
    EXPECT_EQ(LanguageName, u"German");
}
