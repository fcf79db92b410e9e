/*
 * Checks how the list of temple codes is loaded, saved and edited, and what callers are told when
 * its file cannot be written. The tests share the global TempleList: they load it, change it
 * through the save, set and delete calls, and then compare it with the bytes and keys found in the
 * file. Loading fills the list from the file's section or else from the built-in temples, so a
 * test that has put a new file in place frees the list and loads again before looking at it.
 */
#include "model/TempleFile.h"

#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// The user's data folder lives in a fresh home folder per test, so that no test
// touches the real one and tests running side by side do not meet.
class TempleFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // HOME has to be replaced before the write path is asked for, since that path is expected
        // to lie under it. The old value is kept because the environment belongs to the whole
        // process.
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        // A fatal failure in SetUp keeps gtest from running the test body, so no test writes a
        // file while the path still points outside the temporary folder.
        ASSERT_TRUE(TempleCodesWritePath().startsWith(home.path())) << path().toStdString();
        // The list is a global and would otherwise carry over from a test run earlier in the same
        // process.
        FreeTempleCodes();
    }
    void TearDown() override
    {
        FreeTempleCodes();
        QStandardPaths::setTestModeEnabled(false);
        qputenv("HOME", savedHome);
    }

    static QString path() { return TempleCodesWritePath(); }

    // Replaces the whole file. The folder is made first because QFile does not create missing
    // folders, and the data is flushed when f closes at the end of the function.
    static void writeFile(const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that is missing or cannot be opened gives empty bytes, the same as an empty file.
    static QByteArray readFile()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Parses the bytes on disk instead of asking TempleList, so it shows what was really written,
    // in file order.
    static QStringList fileCodes()
    {
        zolt::IniFile ini;
        ini.setBytes(readFile());
        return ini.keyNames(TempleCodesSection);
    }
    // Copies the texts, so the result can still be compared after FreeTempleCodes has run. A null
    // list gives an empty result.
    static QList<QPair<QString, QString>> listed()
    {
        QList<QPair<QString, QString>> out;
        if (TempleList)
            for (const TLDSTemple *t : std::as_const(*TempleList))
                out.append({t->abbr, t->name});
        return out;
    }

    QTemporaryDir home;
    QByteArray savedHome;
};

TEST_F(TempleFileTest, BuiltInTemplesWithoutFile)
{
    // The order matters as well as the content: the user's own file comes first, then the one
    // beside the program.
    EXPECT_EQ(TempleCodesReadPaths(),
              QStringList({path(), QDir(QCoreApplication::applicationDirPath())
                                       .filePath(QStringLiteral("TempleCodesLDS.ini"))}));
    ASSERT_FALSE(QFileInfo::exists(path()));
    LoadTempleCodes();
    ASSERT_NE(TempleList, nullptr);
    ASSERT_EQ(TempleList->size(), 128);

    EXPECT_EQ(TempleList->first()->abbr, "ABA");
    EXPECT_EQ(TempleList->first()->name, "Aba, Nigeria");
    EXPECT_EQ(TempleList->last()->abbr, "WINTE");
    QMap<QString, QString> names;
    for (const TLDSTemple *t : std::as_const(*TempleList))
        names.insert(t->abbr, t->name);
    const char *const cases[][2] = {
        {"APIA", "Apia, Samoa"},
        {"BAIRE", "Buenos Aires, Argentinia"},
        {"CIUJU", "Ciudad Juárez, Mexico"},
        {"EHOUS", "Endowment House"},
        {"MERID", "Mérida, Mexico"},
        {"NAUVO", "Nauvoo, Illinois (original)"},
        {"NAUV2", "Nauvoo, Illinois (new)"},
        {"NUKUA", "Nuku'alofa, Tonga"},
        {"POFFI", "President's Office"},
        {"SEATT", "Seattle, Washington "}, // with its trailing blank
        {"SPAUL", "São Paulo, Brazil"},
        {"SWISS", "Bern, Switzerland"},
        {"WINTE", "Winter Quarters, Nebraska"},
    };
    // The names are compared as UTF-8, which is what toStdString gives, so the accented letters
    // count too.
    for (const auto &c : cases)
        EXPECT_EQ(names.value(QString::fromLatin1(c[0])).toStdString(), c[1]) << c[0];
    // ASUNC comes before APIA, as in the list it was taken from.
    EXPECT_EQ(TempleList->at(6)->abbr, "ASUNC");
    EXPECT_EQ(TempleList->at(7)->abbr, "APIA");
    QSet<QString> codes;
    for (const TLDSTemple *t : std::as_const(*TempleList)) {
        EXPECT_TRUE(t->abbr.size() >= 3 && t->abbr.size() <= 5) << t->abbr.toStdString();
        EXPECT_EQ(t->abbr, t->abbr.toUpper());
        codes.insert(t->abbr);
    }
    // A set drops duplicates, so 128 codes from 128 entries means that no code occurs twice.
    EXPECT_EQ(codes.size(), 128);

    FreeTempleCodes();
    EXPECT_EQ(TempleList, nullptr);
}

TEST_F(TempleFileTest, TheFileSectionReplacesTheBuiltInTemples)
{
    writeFile("; mine\n[LDS Temple Codes]\nXYZ=My Temple\n");
    LoadTempleCodes();
    EXPECT_EQ(listed(), (QList<QPair<QString, QString>>{{"XYZ", "My Temple"}}));
    FreeTempleCodes();

    // A file from the old program, in the Windows code page.
    writeFile("[LDS Temple Codes]\r\nMERID=M\xE9rida, Mexico\r\nSPAUL=S\xE3o Paulo\r\n");
    // The single bytes E9 and E3 are not valid UTF-8 where they stand here, so these names come
    // out right only if the file is read in the code page.
    LoadTempleCodes();
    EXPECT_EQ(listed(), (QList<QPair<QString, QString>>{{"MERID", "Mérida, Mexico"},
                                                        {"SPAUL", "São Paulo"}}));
    FreeTempleCodes();

    writeFile("[LDS Temple Codes]\n; nothing yet\n[Other]\nA=B\n");
    LoadTempleCodes();
    // A section holding nothing but a comment counts as no list at all, and the key of the other
    // section is not taken for a temple.
    EXPECT_EQ(TempleList->size(), 128);
}

TEST_F(TempleFileTest, SaveWritesTheListAndReadsItBack)
{
    LoadTempleCodes();
    const auto builtIn = listed();
    ASSERT_TRUE(SaveTempleCodes());
    const QByteArray first = readFile();
    EXPECT_TRUE(first.startsWith(';'));
    EXPECT_TRUE(first.contains("\n[LDS Temple Codes]\nABA=Aba, Nigeria\nACCRA=Accra, Ghana\n"));
    EXPECT_EQ(fileCodes().size(), 128);

    FreeTempleCodes();
    LoadTempleCodes();
    EXPECT_EQ(listed(), builtIn); // names exactly, blanks at their ends included

    // Saving again rewrites the section only.
    writeFile("; kept\n[Other]\nkey=value\n" + first.mid(first.indexOf('[')));
    // The list holds plain pointers and takeAt only hands one out, hence the delete. Dropping ABA
    // and appending NEW leaves 128 - 1 + 1 = 128 entries, so it is the first and last codes below
    // that prove the change.
    delete TempleList->takeAt(0);
    TempleList->append(new TLDSTemple(QStringLiteral("NEW"), QStringLiteral("New Temple")));
    ASSERT_TRUE(SaveTempleCodes());
    const QByteArray second = readFile();
    EXPECT_TRUE(second.startsWith("; kept\n[Other]\nkey=value\n")) << second.left(80).data();
    const QStringList codes = fileCodes();
    EXPECT_EQ(codes.size(), 128);
    EXPECT_EQ(codes.first(), "ACCRA");
    EXPECT_EQ(codes.last(), "NEW");
}

TEST_F(TempleFileTest, SingleEditsKeepTheRestOfTheList)
{
    // The first edit without a file writes the whole list, not just that temple.
    LoadTempleCodes();
    // An empty old code means a new temple: 128 built-in entries plus this one make 129.
    ASSERT_TRUE(SetTempleCode({}, QStringLiteral("ABC"), QStringLiteral("Somewhere")));
    QStringList codes = fileCodes();
    EXPECT_EQ(codes.size(), 129);
    EXPECT_TRUE(codes.contains("ABA"));

    // With an old code given, the entry is replaced: ABC goes and ABD is there once. The count
    // stays 129, so deleting ABA below brings it to 128.
    ASSERT_TRUE(SetTempleCode(QStringLiteral("ABC"), QStringLiteral("ABD"),
                              QStringLiteral("Somewhere else")));
    codes = fileCodes();
    EXPECT_FALSE(codes.contains("ABC"));
    EXPECT_EQ(codes.count("ABD"), 1);
    ASSERT_TRUE(DeleteTempleCode(QStringLiteral("ABA")));
    codes = fileCodes();
    EXPECT_FALSE(codes.contains("ABA"));
    EXPECT_EQ(codes.size(), 128);

    FreeTempleCodes();
    LoadTempleCodes();
    EXPECT_EQ(TempleList->last()->abbr, "ABD");
    EXPECT_EQ(TempleList->last()->name, "Somewhere else");

    // Codes that would not read back as written are refused and change nothing.
    const QByteArray before = readFile();
    // In an ini file "=" ends the key, "[" opens a section, ";" starts a comment and a line break
    // ends the entry.
    for (const char *bad : {"", "A=B", " AB", "[AB", ";AB", "A\nB"}) {
        SCOPED_TRACE(bad);
        QString error;
        EXPECT_FALSE(SetTempleCode({}, QString::fromLatin1(bad), QStringLiteral("x"), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_FALSE(SetTempleCode({}, QStringLiteral("AB"), QStringLiteral("two\nlines"), &error));
    // Comparing the bytes after all seven refused calls shows that none of them wrote even a part.
    EXPECT_EQ(readFile(), before);
}

TEST_F(TempleFileTest, FailingWritesAreReported)
{
    // The list is loaded before the way is blocked, so the calls below have something to write and
    // fail only on the file.
    LoadTempleCodes();
    const QString folder = QFileInfo(path()).absolutePath();
    struct Case {
        const char *what;
        bool folderIsFile; // else the file's own name is taken by a folder
    };
    for (const Case c : {Case{"file name taken", false}, Case{"folder taken", true}}) {
        SCOPED_TRACE(c.what);
        // Either kind of obstacle may be left from the round before, so both a folder and a plain
        // file of this name are cleared away.
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        if (c.folderIsFile) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
            QFile f(folder);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            // Makes a folder with the file's own name, which cannot then be opened for writing.
            ASSERT_TRUE(QDir().mkpath(path()));
        }

        QString error;
        EXPECT_FALSE(SaveTempleCodes(&error));
        EXPECT_FALSE(error.isEmpty());
        // Cleared between the calls so that each must set its own message.
        error.clear();
        EXPECT_FALSE(SetTempleCode({}, QStringLiteral("ABC"), QStringLiteral("x"), &error));
        EXPECT_FALSE(error.isEmpty());
        error.clear();
        EXPECT_FALSE(DeleteTempleCode(QStringLiteral("ABA"), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QFile::remove(folder);
}

} // namespace
