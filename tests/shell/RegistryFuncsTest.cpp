/*
 * Runs the settings functions against their two stores, the per-user settings and a portable file,
 * and checks that what is written comes back. The fixture chooses the store through setPortable
 * and gives access to the raw files, so a test can look at stored bytes as well as at returned
 * values. The functions take no store argument: each call has to find the current one itself, and
 * several tests switch it between calls. A failed write is not returned to the caller but kept
 * until TakeSettingsWriteFailure collects it, which also clears it.
 */
#include "controls/RegistryFuncs.h"

#include "SettingsFixture.h"
#include "templates/ParserObjects.h"

using zolt::test::SettingsFixture;

namespace
{

// Flattens a list into plain pairs so that EXPECT_EQ can compare names, queries and order in one
// step. Each entry must carry an object, since it is dereferenced without a null check.
QList<QPair<QString, QString>> pairs(const TStringObjectList &list)
{
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < list.Count(); ++i)
        out.append({list.Strings(i), list.Objects(i)->Astring});
    return out;
}

// Clears the list first, so one list can serve several writes without entries from the previous
// one. Each name gets its own newly allocated object for its query.
void fill(TStringObjectList &list, const QList<QPair<QString, QString>> &items)
{
    list.Clear();
    for (const auto &[name, query] : items) {
        auto *o = new TStringObject;
        o->Astring = query;
        list.AddObject(name, o);
    }
}

} // namespace

class RegistryFuncsTest : public SettingsFixture
{
};

// The same behaviour from both back ends.
TEST_F(RegistryFuncsTest, BothBackEndsKeepValues)
{
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable file" : "user settings");
        setPortable(portable);

        EXPECT_EQ(ReadSettingString({}, QStringLiteral("Missing"), QStringLiteral("dflt")), u"dflt");
        EXPECT_EQ(ReadSettingInteger(QStringLiteral("S"), QStringLiteral("Missing"), 42), 42);

        // The commas matter: QSettings reads an unquoted comma in an INI value as a list
        // separator, so this text has to come back as one string with its spacing intact.
        WriteSettingString({}, QStringLiteral("Name"), QStringLiteral("a, b,c"));
        WriteSettingInteger(QStringLiteral("S"), QStringLiteral("Number"), -7);
        WriteSettingString(QStringLiteral("S"), QStringLiteral("Text"), QStringLiteral("x"));
        EXPECT_EQ(ReadSettingString({}, QStringLiteral("Name"), {}), u"a, b,c");
        EXPECT_EQ(ReadSettingInteger(QStringLiteral("S"), QStringLiteral("Number"), 0), -7);
        // Text where a number is expected gives the default.
        EXPECT_EQ(ReadSettingInteger(QStringLiteral("S"), QStringLiteral("Text"), 5), 5);

        // Long values are kept whole (saved queries easily exceed 255 characters).
        for (const int length : {255, 256, 5000}) {
            const QString value(length, u'q');
            // The same key is overwritten with a longer value each time, so a read that returned
            // an earlier or shortened value would fail the comparison.
            WriteSettingString({}, QStringLiteral("Long"), value);
            EXPECT_EQ(ReadSettingString({}, QStringLiteral("Long"), {}), value) << length;
        }

        // Deleting an entry that does not exist changes nothing.
        const QByteArray before = readFile(portable ? portableFile() : userFile());
        DeleteSettingKey(QStringLiteral("S"), QStringLiteral("NoSuchKey"));
        DeleteSettingKey(QStringLiteral("NoSuchSection"), QStringLiteral("NoSuchKey"));
        // Comparing raw bytes also catches changes that reading values would not show, such as an
        // empty section left behind by the delete.
        EXPECT_EQ(readFile(portable ? portableFile() : userFile()), before);
        DeleteSettingKey(QStringLiteral("S"), QStringLiteral("Number"));
        // The default 1 differs from the stored -7, so getting 1 proves the entry is gone.
        EXPECT_EQ(ReadSettingInteger(QStringLiteral("S"), QStringLiteral("Number"), 1), 1);

        // Query lists: pairs with an empty part are skipped, a shorter list
        // written later bounds the reading.
        TStringObjectList list;
        fill(list, {{QStringLiteral("a"), QStringLiteral("qa")},
                    {QString(), QStringLiteral("qb")},
                    {QStringLiteral("c"), QStringLiteral("qc")}});
        WriteSettingQueries(QStringLiteral("Q"), QStringLiteral("Indi"), list);
        TStringObjectList back;
        ReadSettingQueries(QStringLiteral("Q"), QStringLiteral("Indi"), back);
        EXPECT_EQ(pairs(back), (QList<QPair<QString, QString>>{{QStringLiteral("a"), QStringLiteral("qa")},
                                                              {QStringLiteral("c"), QStringLiteral("qc")}}));
        fill(list, {{QStringLiteral("1"), QStringLiteral("q1")}, {QStringLiteral("2"), QStringLiteral("q2")},
                    {QStringLiteral("3"), QStringLiteral("q3")}, {QStringLiteral("4"), QStringLiteral("q4")},
                    {QStringLiteral("5"), QStringLiteral("q5")}});
        // Five entries are stored first so that the following two-entry write has something longer
        // to replace. The read must then give x and y, with nothing left of 3, 4 and 5.
        WriteSettingQueries(QStringLiteral("Q"), QStringLiteral("Indi"), list);
        fill(list, {{QStringLiteral("x"), QStringLiteral("qx")}, {QStringLiteral("y"), QStringLiteral("qy")}});
        WriteSettingQueries(QStringLiteral("Q"), QStringLiteral("Indi"), list);
        back.Clear();
        ReadSettingQueries(QStringLiteral("Q"), QStringLiteral("Indi"), back);
        EXPECT_EQ(pairs(back), (QList<QPair<QString, QString>>{{QStringLiteral("x"), QStringLiteral("qx")},
                                                              {QStringLiteral("y"), QStringLiteral("qy")}}));
        // A damaged count cannot make the start read for ever.
        WriteSettingInteger(QStringLiteral("Q"), QStringLiteral("IndiCount"), 2000000000);
        // Emptied so that the next count reflects this read alone. The entries x and y were not
        // deleted, yet 0 is expected: an absurd count discards the list instead of being cut down
        // to a limit.
        back.Clear();
        ReadSettingQueries(QStringLiteral("Q"), QStringLiteral("Indi"), back);
        EXPECT_EQ(back.Count(), 0);

        // Checked inside the loop, so a failed write is reported under the store that caused it.
        EXPECT_TRUE(TakeSettingsWriteFailure().isEmpty());
    }
}

TEST_F(RegistryFuncsTest, PortableFileCreatedBetweenTwoCallsSwitchesTheStore)
{
    WriteSettingString({}, QStringLiteral("Where"), QStringLiteral("user"));
    setPortable(true);
    // The portable store does not fall back to the user settings: "user" exists there, but the
    // default is returned.
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("Where"), QStringLiteral("none")), u"none");
    WriteSettingString({}, QStringLiteral("Where"), QStringLiteral("portable"));
    EXPECT_TRUE(readFile(portableFile()).contains("[Zolt]"));
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("Where"), {}), u"portable");
    setPortable(false);
    // The user value has survived the portable write to the same key, so the two stores stay
    // separate.
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("Where"), {}), u"user");
}

TEST_F(RegistryFuncsTest, OlderProductIsReadOnlyWhereTheKeyIsMissing)
{
    {
        // The inner scope destroys this object before the first read, and its destructor writes
        // pending values to disk.
        QSettings old(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("Kindrel"));
        old.setValue(QStringLiteral("Main"), QStringLiteral("old main"));
        old.setValue(QStringLiteral("Other"), QStringLiteral("old other"));
        old.setValue(QStringLiteral("S/Value"), QStringLiteral("old s"));
        old.setValue(QStringLiteral("T/Value"), QStringLiteral("old t"));
    }
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("Main"), {}), u"old main");
    EXPECT_EQ(ReadSettingString(QStringLiteral("S"), QStringLiteral("Value"), {}), u"old s");

    // These two writes create the top level and section S in the new place, but not T. From here
    // on the lookup in the old place is decided separately for each of them.
    WriteSettingString({}, QStringLiteral("Main"), QStringLiteral("new main"));
    WriteSettingString(QStringLiteral("S"), QStringLiteral("Other"), QStringLiteral("new"));
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("Main"), {}), u"new main");
    // The new key exists, so a value it lacks is not looked up in the old one...
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("Other"), QStringLiteral("dflt")), u"dflt");
    EXPECT_EQ(ReadSettingString(QStringLiteral("S"), QStringLiteral("Value"), QStringLiteral("dflt")), u"dflt");
    // ...while a section the new key does not have yet still is.
    EXPECT_EQ(ReadSettingString(QStringLiteral("T"), QStringLiteral("Value"), {}), u"old t");
    // Writers never touch the old key.
    QSettings old(QSettings::UserScope, QStringLiteral("Quor"), QStringLiteral("Kindrel"));
    EXPECT_FALSE(old.contains(QStringLiteral("S/Other")));
}

TEST_F(RegistryFuncsTest, PathsOnTheProgramsDriveAreStoredWithAStar)
{
    const QString d = drive();
    // With a drive of /mnt/usb, for example, /mnt/usb/Family/tree.ged is stored as
    // *:/Family/tree.ged in the portable file, while /mnt/usbx/y.ged stays as it is because the
    // match must end at a folder boundary.
    struct Case {
        QString written;
        QString storedPortable;
    } const cases[] = {
        {d + QStringLiteral("/Family/tree.ged"), QStringLiteral("*:/Family/tree.ged")},
        {d, QStringLiteral("*:")},
        {QStringLiteral("/elsewhere/x.ged"), QStringLiteral("/elsewhere/x.ged")},
        {d + QStringLiteral("x/y.ged"), d + QStringLiteral("x/y.ged")}, // a sibling folder, not below it
        {QStringLiteral("C:"), QStringLiteral("C:")},
    };
    for (const bool portable : {false, true}) {
        setPortable(portable);
        for (const Case &c : cases) {
            WriteSettingPath({}, QStringLiteral("Path"), c.written);
            // Reading as a plain string shows the stored form: starred in the portable file,
            // unchanged in the user settings. ReadSettingPath must then restore the full path from
            // either.
            EXPECT_EQ(ReadSettingString({}, QStringLiteral("Path"), {}), portable ? c.storedPortable : c.written)
                << c.written.toStdString();
            EXPECT_EQ(ReadSettingPath({}, QStringLiteral("Path"), {}), c.written) << c.written.toStdString();
        }
    }
    // Values a copy on another system wrote.
    for (const char *stored : {"*:", "*:\\"}) {
        // Written as a plain string so that the star form reaches the store unconverted. The
        // portable store is still active from the last pass above. A trailing backslash must not
        // leave a separator after the drive.
        WriteSettingString({}, QStringLiteral("Path"), QLatin1String(stored));
        EXPECT_EQ(ReadSettingPath({}, QStringLiteral("Path"), {}), d) << stored;
    }
    WriteSettingString({}, QStringLiteral("Path"), QStringLiteral("*:\\Family\\tree.ged"));
    EXPECT_EQ(ReadSettingPath({}, QStringLiteral("Path"), {}), d + QStringLiteral("/Family/tree.ged"));
}

TEST_F(RegistryFuncsTest, DamagedOrUnwritablePlacesGiveDefaultsAndReportTheFailure)
{
    // A repeatable byte pattern: 7919 is odd, so each run of 256 bytes contains every byte value
    // once, including zeros and line breaks.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 256));
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable file" : "user settings");
        // Putting a file at the portable path is enough to make that store the active one, so
        // setPortable(true) is not needed here.
        writeFile(portable ? portableFile() : userFile(), garbage);
        EXPECT_EQ(ReadSettingString({}, QStringLiteral("Name"), QStringLiteral("dflt")), u"dflt");
        EXPECT_EQ(ReadSettingInteger(QStringLiteral("Windows"), QStringLiteral("Main"), 3), 3);
        setPortable(false);
    }

    // A settings folder that cannot be made.
    writeFile(m_dir.filePath(QStringLiteral("blocker")), "a file");
    // "blocker" is a regular file, so no folder can be created beneath it, whatever the user's
    // permissions. setPath affects only QSettings objects created afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("blocker/user")));
    WriteSettingString({}, QStringLiteral("A"), QStringLiteral("1"));
    WriteSettingString({}, QStringLiteral("B"), QStringLiteral("2"));
    // Two writes failed, but one call collects everything: the message names the place, and the
    // next call returns an empty string.
    const QString failure = TakeSettingsWriteFailure();
    EXPECT_TRUE(failure.contains(QStringLiteral("blocker"))) << failure.toStdString();
    EXPECT_TRUE(TakeSettingsWriteFailure().isEmpty());
    // The value that could not be saved must not be served from memory either.
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("A"), QStringLiteral("dflt")), u"dflt");

    // The portable file takes no line breaks; the value is refused, not cut.
    setPortable(true);
    WriteSettingString({}, QStringLiteral("Query"), QStringLiteral("line 1\nline 2"));
    // The earlier failure was already collected, so a message here can only come from this write.
    EXPECT_FALSE(TakeSettingsWriteFailure().isEmpty());
    EXPECT_EQ(ReadSettingString({}, QStringLiteral("Query"), QStringLiteral("dflt")), u"dflt");
}
