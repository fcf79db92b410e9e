/*
 * Moves the program's settings between the settings store and the global variables the rest of the
 * program works with. LoadSettings fills the globals, replacing missing or out-of-range values
 * with defaults, and LoadWindowDimensions does the same for the window positions. SaveSettings
 * writes the globals back as they stand, so both loads have to come before it, or defaults would
 * overwrite what was stored. Saving does nothing while HandsOff or InstalledFromCommandLine is
 * set. Task checks travel through a separate storage object and are written only when that reports
 * a change.
 */
#include "shell/MainSettings.h"

#include "controls/LanguageForms.h"
#include "controls/RegistryFuncs.h"
#include "model/DateDisplaySettings.h"
#include "model/Language.h"
#include "model/ShellServices.h"
#include "model/ShellSettings.h"
#include "platform/SettingsStore.h"
#include "shell/CommandLine.h"
#include "templates/ParserObjects.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

namespace
{

const QString kMain;
const QString kTaskCheck = QStringLiteral("TaskCheck");
const QString kWindows = QStringLiteral("Windows");

// "Never stored" for the task checks; a count above kMaxTaskChecks is damage.
constexpr int kTaskChecksNeverStored = 65535;
constexpr int kMaxTaskChecks = 1000;
// Marks a window value that is absent or not a number. A stored -32767 can't be told apart from
// it.
constexpr int kMissing = -32767;
constexpr int kMaxMRUfiles = 20;
constexpr int kMaxMRUmediaFolders = 10;

// Indexed by CurrentLanguage, so the order has to match the language codes; the last entry stands
// for a language read from a file.
const char *const kLanguageValues[3] = {"Deutsch", "English", "<extern>"};

// Ties a key to the global it belongs to. Loading and saving run over the same table, so one new
// row covers both directions.
struct FlagSetting {
    const char *key;
    bool *value;
};

// The nine never-ask-again choices with their keys, in the order they are written.
const FlagSetting kConfirmFlags[] = {
    {"ConfirmIndividualDelete", &ConfirmIndividualDelete},
    {"ConfirmMultipleIndividualDelete", &ConfirmMultipleIndiDelete},
    {"ConfirmPartnerDelete", &ConfirmPartnerDelete},
    {"ConfirmParentChildDelete", &ConfirmParentChildDelete},
    {"ConfirmIndividualUnkownSex", &ConfirmUnknownSexBox},
    {"ConfirmDeleteSource", &ConfirmSourceDelete},
    {"ConfirmDeleteSourceCitation", &ConfirmSourceCitDelete},
    {"ConfirmDeleteRepository", &ConfirmRepositoryDelete},
    {"ConfirmDeleteTask", &ConfirmTaskDelete},
};

// The position is the bit number in SlideshowMedia: "Slideshow.Ole" at index 2 belongs to the bit
// with value 4.
const char *const kSlideshowKeys[4] = {"Slideshow.Images", "Slideshow.Sound", "Slideshow.Ole",
                                       "Slideshow.Video"};

QString key(const char *name)
{
    return QLatin1String(name);
}

// Any stored number but 0 counts as true, so a 2 is true here and false in exactlyOne.
bool nonZero(const char *name, int defaultValue)
{
    return ReadSettingInteger(kMain, key(name), defaultValue) != 0;
}

bool exactlyOne(const char *name, int defaultValue)
{
    return ReadSettingInteger(kMain, key(name), defaultValue) == 1;
}

// The witness tag is mapped here directly and doesn't go through the general tag lookup.
TEventCode taskEventCode(const QString &tag)
{
    return tag == u"_WTN" ? evWITN : EventCodeFromTag(tag);
}

QString defaultPersonalDir()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder the folder of the executable serves instead.
    return documents.isEmpty() ? QFileInfo(zolt::settings::executablePath()).absolutePath() : documents;
}

void readQuickEvents()
{
    // These apply only to slots with no stored value. Keys count from 1, so the first entry
    // belongs to "indi.event1".
    static const char *const indiDefaults[8] = {"BIRT", "CHR", "DEAT", "BURI", "", "", "", ""};
    static const char *const famDefaults[4] = {"MARR", "DIV", "", ""};
    for (int i = 0; i < 8; ++i)
        IndiQuickEvents[i] = EventCodeFromTag(ReadSettingString(
            kMain, QStringLiteral("indi.event%1").arg(i + 1), QLatin1String(indiDefaults[i])));
    for (int i = 0; i < 4; ++i)
        FamQuickEvents[i] = EventCodeFromTag(ReadSettingString(
            kMain, QStringLiteral("fam.event%1").arg(i + 1), QLatin1String(famDefaults[i])));
}

// Gaps are closed while reading: values under 0 and 2 with nothing under 1 give a list of two.
QStringList readRecent(const char *prefix, int max)
{
    QStringList list;
    for (int i = 0; i < max; ++i) {
        const QString v = ReadSettingString(kMain, key(prefix) + QString::number(i), QString());
        if (!v.isEmpty()) list.append(v);
    }
    return list;
}

void writeRecent(const char *prefix, const QStringList &list, int max)
{
    const int n = std::min<int>(list.size(), max);
    for (int i = 0; i < n; ++i)
        WriteSettingString(kMain, key(prefix) + QString::number(i), list[i]);
    // Removes what a longer list left behind; otherwise readRecent would bring the old entries
    // back. With three entries and a maximum of 10, keys 0 to 2 are written and 3 to 9 deleted.
    for (int i = int(list.size()); i < max; ++i)
        DeleteSettingKey(kMain, key(prefix) + QString::number(i));
}

// Builds the key prefix from the zero-based index as upper-case hexadecimal with at least two
// digits: 10 gives "0A.", 256 gives "100.". Reading and writing both rely on it.
QString taskPrefix(int k)
{
    return QStringLiteral("%1.").arg(k, 2, 16, QLatin1Char('0')).toUpper();
}

void readTaskChecks()
{
    TTaskCheckStorage *storage = TaskCheckStorage();
    if (!storage) return; // the stored list stays as it is
    const int count = ReadSettingInteger(kTaskCheck, QStringLiteral("Count"), kTaskChecksNeverStored);
    // Nothing was ever stored, so the storage keeps its present checks. A count of 0 is different:
    // it goes on and hands over an empty list.
    if (count == kTaskChecksNeverStored) return;
    if (count < 0 || count > kMaxTaskChecks) {
        qWarning("Settings TaskCheck/Count holds %d, not a number of task checks; the built-in checks "
                 "are used",
                 count);
        return;
    }
    QList<TTaskCheckSetting> checks;
    // Checks stored without an ID are numbered above this and above every stored ID, so the first
    // new one is 2000 at the lowest.
    int maxId = 1999;
    for (int k = 0; k < count; ++k) {
        const QString p = taskPrefix(k);
        const auto integer = [&](const char *name) {
            return ReadSettingInteger(kTaskCheck, p + key(name), 0);
        };
        TTaskCheckSetting c;
        c.ID = integer("ID");
        c.Type = integer("Type");
        c.Date1 = integer("Date1");
        c.Date1event = taskEventCode(ReadSettingString(kTaskCheck, p + key("Date1event"), QString()));
        c.Date2 = integer("Date2");
        c.Date2event = taskEventCode(ReadSettingString(kTaskCheck, p + key("Date2event"), QString()));
        // The cast keeps the low 16 bits, so a stored 65535 is read as -1.
        c.AddY = qint16(integer("AddY"));
        c.AddM = qint16(integer("AddM"));
        c.AddD = qint16(integer("AddD"));
        c.Severe = integer("Severe") == 1;
        maxId = std::max(maxId, c.ID);
        checks.append(c);
    }
    // Needs its own pass, because the highest ID is known only after all checks are read. Stored
    // IDs 0, 2005 and 0 become 2006, 2005 and 2007.
    for (TTaskCheckSetting &c : checks)
        if (c.ID == 0) c.ID = ++maxId;
    storage->LoadSettings(checks);
}

void writeTaskChecks()
{
    TTaskCheckStorage *storage = TaskCheckStorage();
    // Unchanged checks are not written, so a store without a count stays that way and the built-in
    // checks remain in use.
    if (!storage || !storage->Modified()) return;
    const QList<TTaskCheckSetting> checks = storage->Settings();
    // Reading stops at this count, so entries of a formerly longer list are ignored.
    WriteSettingInteger(kTaskCheck, QStringLiteral("Count"), int(checks.size()));
    for (int k = 0; k < checks.size(); ++k) {
        const TTaskCheckSetting &c = checks[k];
        const QString p = taskPrefix(k);
        VisitTaskCheckValues(
            c, [&](const char *name, int v) { WriteSettingInteger(kTaskCheck, p + key(name), v); },
            [&](const char *name, const QString &tag) {
                // A deleted key reads back as an empty tag, the same as the one saved here.
                if (tag.isEmpty())
                    DeleteSettingKey(kTaskCheck, p + key(name));
                else
                    WriteSettingString(kTaskCheck, p + key(name), tag);
            });
    }
}

// Splits at the first "," each time; the seventh value takes the rest.
std::array<int, 7> windowValues(const QString &text)
{
    // Always yields seven values. "10,20,300,200" gives these four and then kMissing three times,
    // while an eighth number spoils the seventh: "7,8" is not a number and becomes kMissing.
    std::array<int, 7> values;
    QString rest = text;
    for (int i = 0; i < 7; ++i) {
        QString piece = rest;
        if (i < 6) {
            const qsizetype comma = rest.indexOf(u',');
            piece = comma < 0 ? rest : rest.left(comma);
            rest = comma < 0 ? QString() : rest.mid(comma + 1);
        }
        bool ok = false;
        const int v = piece.toInt(&ok);
        values[i] = ok ? v : kMissing;
    }
    return values;
}

bool writesAllowed()
{
    return !HandsOff && !InstalledFromCommandLine;
}

} // namespace

// Each global gets a value on every call except the date format, which changes only if an override
// is switched on. The order matters for the folders, as the layout folder falls back on the
// personal one.
void LoadSettings()
{
    LastGedcomFile = ReadSettingPath(kMain, key("LastGedcomFile"), QString());
    TaskAdvisor = nonZero("TaskAdvisor", 1);
    TasksCheckOnOpen = nonZero("TasksCheckOnOpen", 1);
    DontShowWelcomeForm = nonZero("DontShowWelcomeForm", 0);
    TasksSortOrder = ReadSettingInteger(kMain, key("TasksSortOrder"), 0);
    TasksShowDone = nonZero("TasksShowDone", 0);
    for (const FlagSetting &f : kConfirmFlags)
        *f.value = nonZero(f.key, 0);

    DateDisplaySettings.YearConvert = exactlyOne("Date.TwoDigitYearConvert", 1);
    DateOverrideSystemFormat = exactlyOne("Date.OverrideSystemFormat", 0);
    if (DateOverrideSystemFormat) {
        const QString format =
            ReadSettingString(kMain, key("Date.OverrideFormat"), DateDisplaySettings.Setting);
        // An empty format would leave dates without a pattern, so the current one is kept.
        if (!format.isEmpty()) SetDateFormat(format);
    }
    ShowMediaIcons = nonZero("ShowMediaIcons", 0);
    readQuickEvents();

    PersonalDir = ReadSettingPath(kMain, key("PersonalDir"), QString());
    // Has to be settled before the next line, which uses it as the default for the layout folder.
    if (PersonalDir.isEmpty()) PersonalDir = defaultPersonalDir();
    UserLayoutDir = ReadSettingPath(kMain, key("LayoutDir"), PersonalDir);

    const int exceptions = ReadSettingInteger(kMain, key("ExceptionsToNotes"), 0);
    // Only 0, 1 and 2 are accepted; a stored 3 or -1 turns into 0.
    ExceptionsToNotes = exceptions >= 0 && exceptions <= 2 ? quint8(exceptions) : 0;
    DefaultReportLayout = ReadSettingString(kMain, key("DefaultReportLayout"), QString());
    // Tested after reading, so that a value stored as empty gets the same default as a missing
    // one.
    if (DefaultReportLayout.isEmpty()) DefaultReportLayout = QStringLiteral("Standard");
    DefaultChartLayout = ReadSettingString(kMain, key("DefaultChartLayout"), QString());
    if (DefaultChartLayout.isEmpty()) DefaultChartLayout = QStringLiteral("Standard");
    DefaultMapType = ReadSettingInteger(kMain, key("DefaultMapType"), 0);
    if (DefaultMapType < 0 || DefaultMapType > 5) DefaultMapType = 0;
    MapTileTemplate = ReadSettingString(kMain, key("MapTileTemplate"), QString());
    LDSSupport = exactlyOne("LDS Support", 0);
    SlideshowDelay = ReadSettingInteger(kMain, key("SlideshowDelay"), 5);
    SlideshowTextDelay = ReadSettingInteger(kMain, key("SlideshowTextDelay"), 3);
    // Built up from nothing, one bit per key. With no keys stored all four bits are set, which
    // gives 15; with only the images switched off it is 14.
    SlideshowMedia = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (exactlyOne(kSlideshowKeys[bit], 1)) SlideshowMedia |= quint8(1 << bit);
    MRUmediaFolders = readRecent("MRUmediaFolders", kMaxMRUmediaFolders);
    MRUfiles = readRecent("MRUfiles", kMaxMRUfiles);

    for (int q = 0; q < qlCount; ++q) {
        const auto which = TQueryList(q);
        // Emptied first, so that loading again doesn't add to the queries already there.
        SavedQueries(which).Clear();
        ReadSettingQueries(SavedQueriesSection(which), SavedQueriesPrefix(which), SavedQueries(which));
    }
    readTaskChecks();
}

void LoadWindowDimensions()
{
    WindowDimensions.clear();
    for (const auto &[name, value] : zolt::settings::sectionEntries(kWindows)) {
        if (value.isEmpty()) continue;
        const std::array<int, 7> v = windowValues(value);
        // An entry is dropped only if its first number, the left edge, is unreadable. Other
        // unreadable numbers stay in the list as kMissing, so users of WindowDimensions must
        // expect that value.
        if (v[0] == kMissing) continue;
        WindowDimensions.append(TWindowDimension{name, v[0], v[1], v[2], v[3], {v[4], v[5], v[6]}});
    }
}

// Returns an empty string on success, and also when writing isn't allowed; otherwise the text of
// the failure.
QString SaveSettings()
{
    if (!writesAllowed()) return {};
    // Throws away a failure left over from earlier writes, which would otherwise be reported as
    // one of this save.
    TakeSettingsWriteFailure();
    // One store at the end rather than one per value.
    zolt::settings::WriteBatch batch;

    // The file the next start opens (PrepareToClose sets it from the open tree).
    WriteSettingPath(kMain, key("LastGedcomFile"), LastGedcomFile);
    // The limit of 2 keeps the index inside the table, so every higher language code is stored as
    // "<extern>".
    WriteSettingString(kMain, key("Language"), QLatin1String(kLanguageValues[std::min<int>(CurrentLanguage, 2)]));
    if (CurrentLanguage == lngEXTERNAL) WriteSettingString(kMain, key("LanguageFile"), LanguageFileName);
    WriteSettingPath(kMain, key("LayoutDir"), UserLayoutDir);
    WriteSettingPath(kMain, key("PersonalDir"), PersonalDir);
    for (const TWindowDimension &d : std::as_const(WindowDimensions))
        WriteSettingString(kWindows, d.name,
                           QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                               .arg(d.left)
                               .arg(d.top)
                               .arg(d.width)
                               .arg(d.height)
                               .arg(d.splitters[0])
                               .arg(d.splitters[1])
                               .arg(d.splitters[2]));
    writeRecent("MRUmediaFolders", MRUmediaFolders, kMaxMRUmediaFolders);
    writeRecent("MRUfiles", MRUfiles, kMaxMRUfiles);
    for (int q = 0; q < qlCount; ++q) {
        const auto which = TQueryList(q);
        WriteSettingQueries(SavedQueriesSection(which), SavedQueriesPrefix(which), SavedQueries(which));
    }
    // An unused slot is written as "----" and not left out, because a missing value would bring
    // back the default, such as BIRT in slot 1.
    const auto tagOf = [](TEventCode c) {
        return c == evNONE ? QStringLiteral("----") : QLatin1String(EventTag(c));
    };
    for (int i = 0; i < 8; ++i)
        WriteSettingString(kMain, QStringLiteral("indi.event%1").arg(i + 1), tagOf(IndiQuickEvents[i]));
    for (int i = 0; i < 4; ++i)
        WriteSettingString(kMain, QStringLiteral("fam.event%1").arg(i + 1), tagOf(FamQuickEvents[i]));
    WriteSettingString(kMain, key("DefaultReportLayout"), DefaultReportLayout);
    WriteSettingString(kMain, key("DefaultChartLayout"), DefaultChartLayout);
    WriteSettingInteger(kMain, key("DefaultMapType"), DefaultMapType);
    if (!MapTileTemplate.isEmpty()) WriteSettingString(kMain, key("MapTileTemplate"), MapTileTemplate);
    WriteSettingInteger(kMain, key("LDS Support"), LDSSupport ? 1 : 0);
    WriteSettingInteger(kMain, key("ShowMediaIcons"), ShowMediaIcons ? 1 : 0);
    WriteSettingInteger(kMain, key("TaskAdvisor"), TaskAdvisor ? 1 : 0);
    WriteSettingInteger(kMain, key("TasksCheckOnOpen"), TasksCheckOnOpen ? 1 : 0);
    WriteSettingInteger(kMain, key("TasksSortOrder"), TasksSortOrder);
    WriteSettingInteger(kMain, key("TasksShowDone"), TasksShowDone ? 1 : 0);
    writeTaskChecks();
    WriteSettingInteger(kMain, key("DontShowWelcomeForm"), DontShowWelcomeForm ? 1 : 0);
    WriteSettingInteger(kMain, key("ExceptionsToNotes"), ExceptionsToNotes);
    for (const FlagSetting &f : kConfirmFlags)
        WriteSettingInteger(kMain, key(f.key), *f.value ? 1 : 0);
    WriteSettingInteger(kMain, key("Date.TwoDigitYearConvert"), DateDisplaySettings.YearConvert ? 1 : 0);
    WriteSettingInteger(kMain, key("Date.OverrideSystemFormat"), DateOverrideSystemFormat ? 1 : 0);
    WriteSettingString(kMain, key("Date.OverrideFormat"), DateDisplaySettings.Setting);
    WriteSettingInteger(kMain, key("SlideshowDelay"), SlideshowDelay);
    WriteSettingInteger(kMain, key("SlideshowTextDelay"), SlideshowTextDelay);
    // Takes the mask apart the way LoadSettings puts it together: 6 stores 0 for images, 1 for
    // sound, 1 for OLE and 0 for video.
    for (int bit = 0; bit < 4; ++bit)
        WriteSettingInteger(kMain, key(kSlideshowKeys[bit]), (SlideshowMedia >> bit) & 1);
    // Collected before the batch is finished. A failure of the final store takes precedence over
    // one from a single value.
    const QString failure = TakeSettingsWriteFailure();
    QString stored;
    if (!batch.finish(&stored)) return stored;
    return failure;
}

// Stores this one path without a batch and leaves the global LastGedcomFile as it is, so a later
// SaveSettings writes the global's value over it.
void SaveLastGedcomFile(const QString &fileName)
{
    if (!writesAllowed()) return;
    WriteSettingPath(kMain, key("LastGedcomFile"), fileName);
}
