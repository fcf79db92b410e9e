/*
 * Loads, queries, edits and saves INI text, from bytes in memory where the text alone matters and
 * in a temporary folder where the disk does. The rule behind most checks is that an edit changes
 * only the lines it concerns, while comments, blank lines, line endings and even junk come out as
 * they went in. Section and key names match without regard to case. A save that fails must report
 * it and leave its target as it was.
 */
#include "platform/IniFile.h"

#include "common/TestData.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>

using zolt::IniFile;
using zolt::test::fixture;

namespace
{

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; a failed open is
// recorded and the read then gives no bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A failed ASSERT leaves only this helper, and the calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

IniFile fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    ini.setBytes(bytes);
    return ini;
}

} // namespace

TEST(IniFile, UnchangedFileSavesByteForByte)
{
    const QString source = fixture(QStringLiteral("roundtrip.ini"));
    const QByteArray original = readAll(source);
    // With an empty fixture the comparisons below would hold without showing anything.
    ASSERT_FALSE(original.isEmpty());

    IniFile ini;
    QString error;
    ASSERT_TRUE(ini.load(source, &error)) << error.toStdString();
    EXPECT_FALSE(ini.isModified());
    EXPECT_EQ(ini.bytes(), original);

    // Setting a value to what it already is changes nothing either.
    ini.setValue(QStringLiteral("main"), QStringLiteral("PATH"),
                 QStringLiteral("C:\\Ahnen\\=Daten="));
    // The names were given as "main" and "PATH" but the file spells them "Main" and "Path", so the
    // existing key was found and its equal value left the flag clear.
    EXPECT_FALSE(ini.isModified());

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.ini"));
    ASSERT_TRUE(ini.save(copy, &error)) << error.toStdString();
    EXPECT_EQ(readAll(copy), original);
}

TEST(IniFile, ReadsValuesAsWindowsDoes)
{
    IniFile ini;
    ASSERT_TRUE(ini.load(fixture(QStringLiteral("roundtrip.ini"))));
    const QString main = QStringLiteral("MAIN");

    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"MAIN", "name", "  Anna Maria  "},       // quotes keep the blanks inside
        {"main", "Path", "C:\\Ahnen\\=Daten="},   // split at the first "="
        {"Main", "INDENTED", "value with tab"},   // blanks and tabs around both trimmed
        {"Umlaute", "Straße", "Grüße"},           // UTF-8 names and values
        {"umlaute", "single", "quoted"},          // single quotes as well
        {"Umlaute", "Last", "no line end"},       // last line without ending
        {"Main", "line without equals sign", ""}, // not a key
        {"Main", "# a comment", ""},              // comment lines are no keys
        {"Main", "orphan", ""},                   // keys before any section belong nowhere
        {"Missing", "Name", ""},
    };
    // No default is passed, so a key that is not found gives an empty string, the same as a key
    // with an empty value.
    for (const Case &c : cases)
        EXPECT_EQ(ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;

    EXPECT_EQ(ini.value(main, QStringLiteral("nothing"), QStringLiteral("dflt")), u"dflt");
    // Keys come in file order and spelling, and a repeated one is not merged: "Name" and "name"
    // are both listed although a lookup matches either.
    EXPECT_EQ(ini.keyNames(main),
              (QStringList{QStringLiteral("Name"), QStringLiteral("Path"),
                           QStringLiteral("Indented"), QStringLiteral("name")}));
    EXPECT_EQ(ini.sectionNames(), (QStringList{QStringLiteral("Main"), QStringLiteral("Empty"),
                                               QStringLiteral("Umlaute")}));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("empty")));
    EXPECT_TRUE(ini.sectionValues(QStringLiteral("Empty")).isEmpty());
    EXPECT_EQ(ini.intValue(QStringLiteral("Umlaute"), QStringLiteral("Count")), 42);
}

TEST(IniFile, IntegerValues)
{
    // The whole trimmed value has to be a number that fits an int; otherwise the default comes
    // back. So "12abc" gives -1 here and not 12, just like the empty E and the absent G.
    const IniFile ini = fromBytes("[S]\nA=17\nB= -3 \nC=+5\nD=12abc\nE=\nF=99999999999\n");
    const QString s = QStringLiteral("S");
    EXPECT_EQ(ini.intValue(s, QStringLiteral("A"), -1), 17);
    EXPECT_EQ(ini.intValue(s, QStringLiteral("B"), -1), -3);
    EXPECT_EQ(ini.intValue(s, QStringLiteral("C"), -1), 5);
    EXPECT_EQ(ini.intValue(s, QStringLiteral("D"), -1), -1);
    EXPECT_EQ(ini.intValue(s, QStringLiteral("E"), -1), -1);
    EXPECT_EQ(ini.intValue(s, QStringLiteral("F"), -1), -1); // out of range, not wrapped
    EXPECT_EQ(ini.intValue(s, QStringLiteral("G"), -1), -1);
}

TEST(IniFile, ChangesTouchOnlyTheirLines)
{
    // The last line has no line ending on purpose: adding a key after "z=3" must first end that
    // line, or the two would run together.
    IniFile ini = fromBytes("; head\r\n[A]\r\nx=1\r\nY = 2\r\n\r\n; about B\r\n[B]\r\nz=3");
    // What stands up to the equals sign is kept and the rest replaced, so "Y = 2" becomes "Y =20"
    // without the blank after the sign.
    ini.setValue(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("20"));
    ini.setValue(QStringLiteral("A"), QStringLiteral("w"), QStringLiteral("new"));
    // Reading trims outer blanks, so this value has to be written in quotes to keep its own.
    ini.setValue(QStringLiteral("B"), QStringLiteral("v"), QStringLiteral("  padded  "));
    ini.setIntValue(QStringLiteral("C"), QStringLiteral("n"), -7);
    EXPECT_TRUE(ini.isModified());
    // The key keeps its spelling, new keys follow the last key of their section,
    // line endings follow the file, and a new section goes to the end.
    EXPECT_EQ(ini.bytes(), QByteArray("; head\r\n[A]\r\nx=1\r\nY =20\r\nw=new\r\n\r\n; about B\r\n"
                                      "[B]\r\nz=3\r\nv=\"  padded  \"\r\n\r\n[C]\r\nn=-7\r\n"));
    // What was written reads back as written.
    const IniFile again = fromBytes(ini.bytes());
    EXPECT_EQ(again.value(QStringLiteral("B"), QStringLiteral("v")), u"  padded  ");
    EXPECT_EQ(again.value(QStringLiteral("A"), QStringLiteral("y")), u"20");
    EXPECT_EQ(again.intValue(QStringLiteral("C"), QStringLiteral("N")), -7);
}

TEST(IniFile, NewFileAndRemovals)
{
    IniFile ini;
    // Reading takes off one outer pair of quotes, so a value with quotes of its own is written
    // with a second pair: "q" is stored as ""q"" and reads back as "q".
    ini.setValue(QStringLiteral("First"), QStringLiteral("a"), QStringLiteral("\"q\""));
    ini.setValue(QStringLiteral("Second"), QStringLiteral("b"), QStringLiteral("2"));
    ini.setValue(QStringLiteral("Second"), QStringLiteral("c"), QStringLiteral("3"));
    EXPECT_EQ(ini.bytes(), QByteArray("[First]\na=\"\"q\"\"\n\n[Second]\nb=2\nc=3\n"));
    EXPECT_EQ(ini.value(QStringLiteral("First"), QStringLiteral("a")), u"\"q\"");

    IniFile dup = fromBytes("[S]\nk=1\nK=2\nm=3\n[T]\nk=4\n");
    // Removes both spellings, "k" and "K", from section S, while the "k" of section T stays.
    dup.removeKey(QStringLiteral("s"), QStringLiteral("k"));
    EXPECT_EQ(dup.bytes(), QByteArray("[S]\nm=3\n[T]\nk=4\n"));
    dup.removeSection(QStringLiteral("S"));
    EXPECT_EQ(dup.bytes(), QByteArray("[T]\nk=4\n"));
}

// Each refused text would read back as something else: a line break would start a new line, "k=v"
// with the value x would become key "k" with the value "v=x", and "S]" would end its header early.
TEST(IniFile, RefusesTextThatWouldBreakTheFile)
{
    IniFile ini;
    EXPECT_THROW(ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\nb")),
                 std::runtime_error);
    EXPECT_THROW(ini.setValue(QStringLiteral("S"), QStringLiteral("k=v"), QStringLiteral("x")),
                 std::runtime_error);
    EXPECT_THROW(ini.setValue(QStringLiteral("S]"), QStringLiteral("k"), QStringLiteral("x")),
                 std::runtime_error);
    // The checks come before any change: not even the header of section S was added by the failed
    // calls.
    EXPECT_TRUE(ini.bytes().isEmpty());
}

TEST(IniFile, FailedReadsAndWritesAreReported)
{
    QTemporaryDir dir;
    IniFile ini;
    QString error;
    EXPECT_FALSE(ini.load(dir.filePath(QStringLiteral("missing.ini")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.ini"))) << error.toStdString();

    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    // Cleared so that the message of the previous failure cannot pass for a new one.
    error.clear();
    EXPECT_FALSE(ini.save(dir.filePath(QStringLiteral("no/such/folder/x.ini")), &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder in the way of the target stays a folder.
    const QString blocked = dir.filePath(QStringLiteral("blocked.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("blocked.ini")));
    error.clear();
    EXPECT_FALSE(ini.save(blocked, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(IniFile, FailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("settings.ini"));
    writeAll(target, "[S]\r\nk=old\r\n");

    IniFile ini;
    ASSERT_TRUE(ini.load(target));
    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QString(100000, u'x'));

    // A file size limit makes the write fail part way, as a full disk would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 4096;
    // By default this signal ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved = ini.save(target, &error);
    // The limit holds for the whole process, so it is lifted before the checks, whose output may
    // itself go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(target), QByteArray("[S]\r\nk=old\r\n"));
    // No partly written file may stay beside the target either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.ini")});
}

TEST(IniFile, OddInputDoesNotDerail)
{
    // Binary junk, a header without "]", NUL bytes and an empty key name.
    static const char raw[] = "\x00\xff\xfe\n[Broken\n=nameless\n\x00k\x00=v\n[Ok]\nk=1";
    // The length is given because the text starts with a NUL, at which a plain C string would end;
    // the 1 taken off is the NUL the compiler adds.
    const QByteArray junk(raw, sizeof(raw) - 1);
    const IniFile ini = fromBytes(junk);
    EXPECT_EQ(ini.bytes(), junk);
    EXPECT_EQ(ini.value(QStringLiteral("Ok"), QStringLiteral("k")), u"1");
    // A header without "]" still opens its section, and a line starting with the equals sign is a
    // key with an empty name.
    EXPECT_EQ(ini.value(QStringLiteral("Broken"), QString()), u"nameless");
}
