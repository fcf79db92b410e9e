/*
 * Checks that shell settings held in global variables survive a trip through storage, both in the
 * user settings and in the portable file. A test writes raw keys or sets globals, calls
 * LoadSettings or SaveSettings, and then looks at the other side. Because the globals outlive a
 * test, the fixture sets them aside and resets them around each one, and some tests reset them
 * again halfway so that a value can only have come back from storage. Task checks take a separate
 * way, through an installed storage object that one test replaces with a fake.
 */
#include "shell/MainSettings.h"

#include "SettingsFixture.h"
#include "controls/LanguageForms.h"
#include "controls/RegistryFuncs.h"
#include "model/DateDisplaySettings.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "shell/CommandLine.h"
#include "templates/ParserObjects.h"

using zolt::test::SettingsFixture;

namespace
{

// Holds the task checks in memory in place of the installed list. A test sets modified by hand to
// make a save write the list, and reads loads to tell a load that was skipped from one that
// delivered the same checks again.
class FakeTaskChecks : public TTaskCheckStorage
{
public:
    bool Modified() const override { return modified; }
    QList<TTaskCheckSetting> Settings() const override { return checks; }
    void LoadSettings(const QList<TTaskCheckSetting> &c) override
    {
        checks = c;
        // Freshly loaded checks match what is stored, so a save right after a load has nothing to
        // write for them.
        modified = false;
        ++loads;
    }
    QList<TTaskCheckSetting> checks;
    bool modified = false;
    int loads = 0;
};

} // namespace

class MainSettingsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The tests give the settings a task check list of their own, or none; the
        // installed one is left as it is for the tests after them.
        m_taskChecks = TaskCheckStorage();
        // With no list installed, loading and saving in the other tests cannot reach the checks
        // set aside above.
        SetTaskCheckStorage(nullptr);
        m_dates = DateDisplaySettings;
        m_language = CurrentLanguage;
        m_personal = PersonalDir;
        restore();
    }
    void TearDown() override
    {
        SetTaskCheckStorage(m_taskChecks);
        DateDisplaySettings = m_dates;
        CurrentLanguage = m_language;
        PersonalDir = m_personal;
        restore();
        SettingsFixture::TearDown();
    }
    // Besides running before and after each test, this is called between a save and a load to wipe
    // the values in memory. Without that, a load that did nothing would still pass.
    static void restore()
    {
        ResetShellSettings();
        ExceptionsToNotes = 0;
        HandsOff = InstalledFromCommandLine = false;
        WindowDimensions.clear();
        for (int q = 0; q < qlCount; ++q)
            SavedQueries(TQueryList(q)).Clear();
    }

    TTaskCheckStorage *m_taskChecks = nullptr;
    TDateDisplaySettings m_dates;
    TLanguages m_language;
    QString m_personal;
};

TEST_F(MainSettingsTest, NothingStoredGivesTheDefaults)
{
    // These three start out different from their defaults, so the checks below prove that loading
    // assigns a default and does not merely leave the variable alone.
    TaskAdvisor = false;
    SlideshowMedia = 0;
    DefaultChartLayout.clear();
    LoadSettings();
    EXPECT_TRUE(TaskAdvisor);
    EXPECT_TRUE(TasksCheckOnOpen);
    EXPECT_TRUE(DateDisplaySettings.YearConvert);
    EXPECT_EQ(SlideshowMedia, 0b1111);
    EXPECT_FALSE(DontShowWelcomeForm || TasksShowDone || ShowMediaIcons || LDSSupport ||
                 DateOverrideSystemFormat || ConfirmIndividualDelete || ConfirmTaskDelete);
    EXPECT_EQ(DefaultChartLayout, u"Standard");
    EXPECT_EQ(DefaultReportLayout, u"Standard");
    EXPECT_EQ(SlideshowDelay, 5);
    EXPECT_EQ(SlideshowTextDelay, 3);
    EXPECT_TRUE(LastGedcomFile.isEmpty());
    EXPECT_TRUE(MRUfiles.isEmpty());
    EXPECT_EQ(IndiQuickEvents, (std::array<TEventCode, 8>{evBIRT, evCHR, evDEAT, evBURI, evNONE, evNONE,
                                                           evNONE, evNONE}));
    EXPECT_EQ(FamQuickEvents, (std::array<TEventCode, 4>{evMARR, evDIV, evNONE, evNONE}));
    EXPECT_FALSE(PersonalDir.isEmpty());
    // With no layout folder of its own stored, the personal folder serves instead; the round trip
    // test below covers the case where UserLayoutDir is set.
    EXPECT_EQ(LayoutFolder(), PersonalDir);
}

TEST_F(MainSettingsTest, StoredOddValuesAreMended)
{
    WriteSettingString({}, QStringLiteral("DefaultChartLayout"), QString());
    // 7 is outside the accepted range and falls back to 0, while the 2 used in the round trip test
    // is kept.
    WriteSettingInteger({}, QStringLiteral("ExceptionsToNotes"), 7);
    // The key counts from 1 and the array from 0, so indi.event3 fills IndiQuickEvents[2]. An
    // unknown tag becomes evNONE.
    WriteSettingString({}, QStringLiteral("indi.event3"), QStringLiteral("XYZ"));
    WriteSettingInteger({}, QStringLiteral("TaskAdvisor"), 5); // any non-zero
    WriteSettingInteger({}, QStringLiteral("LDS Support"), 5); // only exactly 1
    LoadSettings();
    EXPECT_EQ(DefaultChartLayout, u"Standard");
    EXPECT_EQ(ExceptionsToNotes, 0);
    EXPECT_EQ(IndiQuickEvents[2], evNONE);
    EXPECT_TRUE(TaskAdvisor);
    EXPECT_FALSE(LDSSupport);
    // Saving writes the mended value back: the stored XYZ is replaced by the four dashes that
    // stand for evNONE.
    EXPECT_TRUE(SaveSettings().isEmpty());
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("indi.event3"), {}), u"----");
}

TEST_F(MainSettingsTest, WrittenSettingsReadBackInBothPlaces)
{
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable file" : "user settings");
        setPortable(portable);
        // Clears what the first pass left in memory, such as its query and window entry, which
        // would otherwise be counted twice in the second.
        restore();
        CurrentLanguage = lngGERMAN;
        PersonalDir = drive() + QStringLiteral("/Documents");
        UserLayoutDir = QStringLiteral("/srv/layouts");
        TasksSortOrder = 3;
        ConfirmPartnerDelete = ConfirmTaskDelete = true;
        DefaultMapType = 2;
        LDSSupport = true;
        SlideshowMedia = 0b0101;
        SlideshowDelay = 9;
        ExceptionsToNotes = 2;
        IndiQuickEvents[5] = evOCCU;
        FamQuickEvents[0] = evENGA;
        MRUmediaFolders = {QStringLiteral("/m1"), QStringLiteral("/m2")};
        // Stores more files than are kept: of the entries 0 to 24 the first 20 come back, so the
        // last one is 19.ged.
        for (int i = 0; i < 25; ++i)
            MRUfiles.append(QStringLiteral("/trees/%1.ged").arg(i));
        auto *query = new TStringObject;
        query->Astring = QStringLiteral("SEX=\"F\"");
        SavedQueries(qlFam).AddObject(QStringLiteral("women"), query);
        WindowDimensions.append({QStringLiteral("Main"), 10, 20, 800, 600, {150, 0, 0}});
        EXPECT_TRUE(SaveSettings().isEmpty());
        SaveLastGedcomFile(drive() + QStringLiteral("/trees/a.ged"));

        // From here on the values must come from storage. PersonalDir is emptied separately
        // because restore() does not set it itself.
        restore();
        PersonalDir.clear();
        LoadSettings();
        LoadWindowDimensions();
        EXPECT_EQ(ReadSettingString({}, QStringLiteral("Language"), {}), u"Deutsch");
        EXPECT_EQ(PersonalDir, drive() + QStringLiteral("/Documents"));
        EXPECT_EQ(LayoutFolder(), u"/srv/layouts");
        EXPECT_EQ(LastGedcomFile, drive() + QStringLiteral("/trees/a.ged"));
        // The portable file stores "*:" in place of the drive, and loading puts the current drive
        // back, which is why LastGedcomFile above still begins with drive().
        if (portable) {
            EXPECT_EQ(ReadSettingString({}, QStringLiteral("LastGedcomFile"), {}), u"*:/trees/a.ged");
        }
        EXPECT_EQ(TasksSortOrder, 3);
        EXPECT_TRUE(ConfirmPartnerDelete && ConfirmTaskDelete);
        EXPECT_FALSE(ConfirmIndividualDelete);
        EXPECT_EQ(DefaultMapType, 2);
        EXPECT_TRUE(LDSSupport);
        EXPECT_EQ(SlideshowMedia, 0b0101);
        EXPECT_EQ(SlideshowDelay, 9);
        EXPECT_EQ(ExceptionsToNotes, 2);
        EXPECT_EQ(IndiQuickEvents[5], evOCCU);
        EXPECT_EQ(FamQuickEvents[0], evENGA);
        EXPECT_EQ(MRUmediaFolders, (QStringList{QStringLiteral("/m1"), QStringLiteral("/m2")}));
        ASSERT_EQ(MRUfiles.size(), 20);
        EXPECT_EQ(MRUfiles.last(), u"/trees/19.ged");
        ASSERT_EQ(SavedQueries(qlFam).Count(), 1);
        EXPECT_EQ(SavedQueries(qlFam).Objects(0)->Astring, u"SEX=\"F\"");
        EXPECT_EQ(SavedQueries(qlIndi).Count(), 0);
        ASSERT_EQ(WindowDimensions.size(), 1);
        EXPECT_EQ(WindowDimensions[0].width, 800);
        EXPECT_EQ(WindowDimensions[0].splitters[0], 150);

        // Fewer recent files later: the slots behind them are removed.
        MRUfiles = {QStringLiteral("/only.ged")};
        EXPECT_TRUE(SaveSettings().isEmpty());
        // The slots count from 0, so a single file leaves MRUfiles1 unused. Getting the fallback
        // text back shows that the key itself is absent.
        EXPECT_EQ(ReadSettingString({}, QStringLiteral("MRUfiles1"), QStringLiteral("gone")), u"gone");
    }
}

// Either flag alone must stop both SaveSettings and SaveLastGedcomFile. The whole file is compared
// byte for byte, so an added key would show up as well as a changed one.
TEST_F(MainSettingsTest, HandsOffLeavesEverySettingAsItWas)
{
    for (const bool silentInstall : {false, true}) {
        WriteSettingString({}, QStringLiteral("LastGedcomFile"), QStringLiteral("/old.ged"));
        const QByteArray before = readFile(userFile());
        (silentInstall ? InstalledFromCommandLine : HandsOff) = true;
        TaskAdvisor = false;
        EXPECT_TRUE(SaveSettings().isEmpty());
        SaveLastGedcomFile(QStringLiteral("/new.ged"));
        EXPECT_EQ(readFile(userFile()), before);
        // Both flags go back to false so that the second pass tests the other flag by itself.
        HandsOff = InstalledFromCommandLine = false;
    }
}

TEST_F(MainSettingsTest, SaveReportsTheFirstFailedWrite)
{
    // An ordinary file stands where the settings path needs a folder, so nothing can be created
    // below it and the write must fail.
    writeFile(m_dir.filePath(QStringLiteral("blocker")), "a file");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("blocker/user")));
    const QString failure = SaveSettings();
    EXPECT_TRUE(failure.contains(QStringLiteral("blocker"))) << failure.toStdString();
    // SaveSettings has already collected the failure it returned, so none is left over to be
    // blamed on a later write.
    EXPECT_TRUE(TakeSettingsWriteFailure().isEmpty());

    // The portable file refuses a query of several lines; the rest is still stored.
    setPortable(true);
    auto *query = new TStringObject;
    query->Astring = QStringLiteral("line 1\nline 2");
    SavedQueries(qlEvent).AddObject(QStringLiteral("two lines"), query);
    TasksSortOrder = 4;
    EXPECT_FALSE(SaveSettings().isEmpty());
    EXPECT_EQ(ReadSettingInteger({}, QStringLiteral("TasksSortOrder"), 0), 4);
}

// Two different languages are tried in turn, so the result cannot just be the language that was
// active at the start. TearDown puts back only the CurrentLanguage variable, hence the
// LoadLanguageFile call at the end with the language remembered here.
TEST_F(MainSettingsTest, PortableCopyKeepsItsLanguage)
{
    const TLanguages language = CurrentLanguage;
    setPortable(true);
    WriteSettingString({}, QStringLiteral("Language"), QStringLiteral("Deutsch"));
    InitLanguage();
    EXPECT_EQ(CurrentLanguage, lngGERMAN);
    WriteSettingString({}, QStringLiteral("Language"), QStringLiteral("English"));
    InitLanguage();
    EXPECT_EQ(CurrentLanguage, lngENGLISH);
    LoadLanguageFile(language, {});
}

TEST_F(MainSettingsTest, TaskChecksGoThroughTheInstalledList)
{
    // Without a list the stored section stays as it was.
    WriteSettingInteger(QStringLiteral("TaskCheck"), QStringLiteral("Count"), 1);
    WriteSettingInteger(QStringLiteral("TaskCheck"), QStringLiteral("00.ID"), 77);
    LoadSettings();
    EXPECT_TRUE(SaveSettings().isEmpty());
    EXPECT_EQ(ReadSettingInteger(QStringLiteral("TaskCheck"), QStringLiteral("00.ID"), 0), 77);

    FakeTaskChecks list;
    // The storage now points to a local object, so TearDown has to install the former list before
    // anything uses the storage again.
    SetTaskCheckStorage(&list);
    // One entry has an ID of its own and two have 0. Loading keeps 1005 and numbers the others
    // upwards from 2000 in their stored order, giving 2000 and 2001.
    struct Stored {
        int id;
        const char *event1;
        int addY;
    } const stored[] = {{1005, "BIRT", 0}, {0, "_WTN", -3}, {0, "", 70000}};
    WriteSettingInteger(QStringLiteral("TaskCheck"), QStringLiteral("Count"), 3);
    for (int k = 0; k < 3; ++k) {
        const QString p = QStringLiteral("0%1.").arg(k);
        WriteSettingInteger(QStringLiteral("TaskCheck"), p + QStringLiteral("ID"), stored[k].id);
        WriteSettingString(QStringLiteral("TaskCheck"), p + QStringLiteral("Date1event"),
                           QLatin1String(stored[k].event1));
        WriteSettingInteger(QStringLiteral("TaskCheck"), p + QStringLiteral("AddY"), stored[k].addY);
    }
    LoadSettings();
    ASSERT_EQ(list.checks.size(), 3);
    EXPECT_EQ(list.checks[0].ID, 1005);
    EXPECT_EQ(list.checks[1].ID, 2000);
    EXPECT_EQ(list.checks[2].ID, 2001);
    EXPECT_EQ(list.checks[0].Date1event, evBIRT);
    EXPECT_EQ(list.checks[1].Date1event, evWITN);
    EXPECT_EQ(list.checks[2].Date1event, evNONE);
    EXPECT_EQ(list.checks[1].AddY, -3);
    // 70000 does not fit into 16 bits and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(list.checks[2].AddY, qint16(70000)); // a 16-bit value

    // Written only when changed; an event of none removes its key.
    list.modified = true;
    // Eleven entries are needed to reach index 10, whose key prefix is "0A.": the two digits are
    // hexadecimal, which the first ten entries would not reveal.
    list.checks.resize(11);
    list.checks[10].ID = 2100;
    EXPECT_TRUE(SaveSettings().isEmpty());
    EXPECT_EQ(ReadSettingInteger(QStringLiteral("TaskCheck"), QStringLiteral("0A.ID"), 0), 2100);
    EXPECT_EQ(ReadSettingString(QStringLiteral("TaskCheck"), QStringLiteral("01.Date1event"), {}), u"_WTN");
    EXPECT_EQ(ReadSettingString(QStringLiteral("TaskCheck"), QStringLiteral("02.Date1event"), QStringLiteral("gone")),
              u"gone");

    // A damaged count leaves the built-in checks.
    for (const int count : {65535, 1001, -1}) {
        WriteSettingInteger(QStringLiteral("TaskCheck"), QStringLiteral("Count"), count);
        // The counter must stand still, meaning the list is not even handed an empty set of checks
        // when the count is refused.
        const int loads = list.loads;
        LoadSettings();
        EXPECT_EQ(list.loads, loads) << count;
    }
}

TEST_F(MainSettingsTest, WindowEntriesThatAreNoNumbersAreDropped)
{
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable file" : "user settings");
        setPortable(portable);
        // The numbers are left, top, width, height and then three splitters, so this entry has
        // height 4 and splitters 5, 6 and 7.
        WriteSettingString(QStringLiteral("Windows"), QStringLiteral("Main"), QStringLiteral("1,2,3,4,5,6,7"));
        WriteSettingString(QStringLiteral("Windows"), QStringLiteral("Bad"), QStringLiteral("left,2,3,4,5,6,7"));
        // A list that ends early is kept: left is 9, top is 8, and the missing width reads as
        // -32767.
        WriteSettingString(QStringLiteral("Windows"), QStringLiteral("Short"), QStringLiteral("9,8"));
        WriteSettingString(QStringLiteral("Windows"), QStringLiteral("Empty"), QString());
        // The second pass still expects two entries although those of the first are in memory, so
        // loading has to replace the list and not append to it.
        LoadWindowDimensions();
        ASSERT_EQ(WindowDimensions.size(), 2);
        // The entries are picked by name because the test does not rely on the order in which they
        // are loaded.
        const TWindowDimension &main = WindowDimensions[0].name == u"Main" ? WindowDimensions[0] : WindowDimensions[1];
        const TWindowDimension &shortOne = WindowDimensions[0].name == u"Main" ? WindowDimensions[1] : WindowDimensions[0];
        EXPECT_EQ(main.splitters, (std::array<int, 3>{5, 6, 7}));
        EXPECT_EQ(shortOne.top, 8);
        EXPECT_EQ(shortOne.width, -32767);
    }
    // A list that a person typed into the user settings by hand.
    setPortable(false);
    // QSettings reads unquoted commas in an INI file as a list of strings, not as one string. The
    // fourth number arriving as the height shows that this form is understood too, spaces
    // included.
    writeFile(userFile(), "[Windows]\nMain=1, 2, 3, 4, 5, 6, 7\n");
    LoadWindowDimensions();
    ASSERT_EQ(WindowDimensions.size(), 1);
    EXPECT_EQ(WindowDimensions[0].height, 4);
}
